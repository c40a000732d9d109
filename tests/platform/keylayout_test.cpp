// The keys of a layout acting as US keys: by the sign they print, by their
// place where the US keyboard has no such sign, and in the place another
// key left. The layouts are given as SDL reports them under X for the
// French, German and Russian keyboards (a dead key prints no sign; the top
// row's keys print their digits).
#include "platform/keylayout.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

using platform::IsTypingKey;
using platform::KeysActing;
using platform::KeysActingOn;
using platform::LayoutSigns;

// The US signs with the layout's own at the places given.
LayoutSigns Layout(const std::vector<std::pair<int, char32_t>>& differences)
{
    LayoutSigns signs = platform::UsLayoutSigns();
    for (const auto& [place, sign] : differences)
        signs[place] = sign;
    return signs;
}

// clang-format off
const LayoutSigns kFrench = Layout({
    {0x29, U'\u00B2'}, {0x0C, U')'}, {0x10, U'a'}, {0x11, U'z'}, {0x1A, 0}, {0x1B, U'$'}, {0x1E, U'q'},
    {0x27, U'm'}, {0x28, U'\u00F9'}, {0x2B, U'*'}, {0x2C, U'w'}, {0x32, U','}, {0x33, U';'}, {0x34, U':'},
    {0x35, U'!'}, {0x56, U'<'}});
const LayoutSigns kGerman = Layout({
    {0x29, 0}, {0x0C, U'\u00DF'}, {0x0D, 0}, {0x15, U'z'}, {0x1A, U'\u00FC'}, {0x1B, U'+'}, {0x27, U'\u00F6'},
    {0x28, U'\u00E4'}, {0x2B, U'#'}, {0x2C, U'y'}, {0x35, U'-'}, {0x56, U'<'}});
// clang-format on

// Each US typing key is acted as by exactly one key of the layout.
void ExpectEveryKeyReachedOnce(const KeysActing& acting, const char* layout)
{
    std::map<int, int> reached;
    for (int place = 0; place < platform::kKeyPlaces; ++place) {
        EXPECT_EQ(acting[place] != 0, IsTypingKey(place)) << layout << " place " << place;
        if (acting[place])
            ++reached[acting[place]];
    }
    for (int place = 0; place < platform::kKeyPlaces; ++place)
        EXPECT_EQ(reached[place], IsTypingKey(place) ? 1 : 0) << layout << ": keys acting as US place " << place;
}

TEST(KeyLayout, OnTheUsLayoutEveryKeyActsAsItself)
{
    const KeysActing acting = KeysActingOn(platform::UsLayoutSigns());
    for (int place = 0; place < platform::kKeyPlaces; ++place)
        EXPECT_EQ(acting[place], IsTypingKey(place) ? place : 0) << place;
    EXPECT_FALSE(IsTypingKey(0x1C)) << "Enter";
    EXPECT_FALSE(IsTypingKey(0x39)) << "Space";
    EXPECT_FALSE(IsTypingKey(0x3B)) << "F1";
    EXPECT_TRUE(IsTypingKey(0x56)) << "the key beside the left Shift";
}

TEST(KeyLayout, LettersAndSignsActByWhatTheyPrintTheRestByTheirPlace)
{
    const KeysActing french = KeysActingOn(kFrench), german = KeysActingOn(kGerman);
    const struct {
        const KeysActing& acting;
        int place, actsAs;
        const char* what;
    } cases[] = {
        {french, 0x1E, 0x10, "AZERTY Q (at the US A) ends the mission as Q"},
        {french, 0x10, 0x1E, "AZERTY A"},
        {french, 0x27, 0x32, "AZERTY M (at the US ;) selects the next missile"},
        {french, 0x2C, 0x11, "AZERTY W (at the US Z) is the wing prefix"},
        {french, 0x32, 0x33, "AZERTY , (at the US M)"},
        {french, 0x33, 0x27, "AZERTY ; (at the US ,)"},
        {french, 0x34, 0x34, "AZERTY : keeps the place of the US ."},
        {french, 0x35, 0x35, "AZERTY ! keeps the place of the US /"},
        {french, 0x29, 0x29, "AZERTY \xC2\xB2 keeps its place"},
        {french, 0x1A, 0x1A, "AZERTY's dead ^ keeps its place"},
        {french, 0x0C, 0x0C, "AZERTY ) keeps the place of the US -"},
        {french, 0x03, 0x03, "the top row's 2 (printed with \xC3\xA9) stays 2"},
        {german, 0x15, 0x2C, "QWERTZ Z (at the US Y)"},
        {german, 0x2C, 0x15, "QWERTZ Y (at the US Z)"},
        {german, 0x35, 0x0C, "QWERTZ - (at the US /) acts as -"},
        {german, 0x0C, 0x35, "QWERTZ \xC3\x9F takes the place the - left: the US /"},
        {german, 0x0D, 0x0D, "QWERTZ's dead \xC2\xB4 keeps its place"},
        {german, 0x1A, 0x1A, "QWERTZ \xC3\x9C keeps its place"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.acting[c.place], c.actsAs) << c.what;
    ExpectEveryKeyReachedOnce(french, "French");
    ExpectEveryKeyReachedOnce(german, "German");
}

TEST(KeyLayout, ALayoutWithoutLatinLettersKeepsThePlacesAndASignOnTwoKeysActsTwice)
{
    // Cyrillic letters: no US key prints them, so every letter keeps its place.
    std::vector<std::pair<int, char32_t>> cyrillic;
    const char32_t letters[] = U"\u0439\u0446\u0443\u043A\u0435\u043D\u0433\u0448\u0449\u0437";
    for (int i = 0; i < 10; ++i)
        cyrillic.push_back({0x10 + i, letters[i]});
    const KeysActing russian = KeysActingOn(Layout(cyrillic));
    for (int place = 0x10; place < 0x1A; ++place)
        EXPECT_EQ(russian[place], place);
    ExpectEveryKeyReachedOnce(russian, "Russian");

    // \ printed beside the left Shift as well: both keys act as \.
    const KeysActing twice = KeysActingOn(Layout({{0x56, U'\\'}}));
    EXPECT_EQ(twice[0x2B], 0x2B);
    EXPECT_EQ(twice[0x56], 0x2B);
    // \ beside the left Shift and a dead key in the US \ place: the dead
    // key takes the place the \ key left.
    const KeysActing moved = KeysActingOn(Layout({{0x56, U'\\'}, {0x2B, 0}}));
    EXPECT_EQ(moved[0x56], 0x2B);
    EXPECT_EQ(moved[0x2B], 0x56);
    ExpectEveryKeyReachedOnce(moved, "moved");
}

} // namespace
