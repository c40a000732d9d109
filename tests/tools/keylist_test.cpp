// The key list made from the key script: the demo key script binds every
// command a player uses, each binding becomes a line naming its key and
// command, and a line that cannot be listed is named.
#include "tools/keylist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

std::string DemoKeyScript()
{
    std::ifstream in(std::filesystem::path(KV_SOURCE_DIR) / "data/zqk/resource/scripts/init/keybind2.scr");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(KeyList, TheDemoKeyScriptBindsEveryCommandAPlayerUsesOnceEachKeyOnce)
{
    const std::string script = DemoKeyScript();
    std::vector<KeyListLine> lines;
    std::string error;
    for (int language = 0; language < 3; ++language) {
        ASSERT_TRUE(MakeKeyList(script, lines, error, language)) << error;
        std::set<std::string> words, keys;
        for (const KeyListLine& line : lines) {
            words.insert(line.words);
            EXPECT_TRUE(keys.insert(line.keys).second) << line.keys << " is bound twice";
        }
        for (const PlayerCommand& command : PlayerCommands())
            EXPECT_EQ(words.count(command.words[language]), 1u)
                << language << " " << command.command << " " << command.words[language];
    }
}

// Each language's list names the key its keyboard prints where the bound
// key is: letters by their letter, a sign the US keyboard has by that sign,
// and the keys whose sign it lacks by what they print in its place.
TEST(KeyList, TheFrenchAndGermanListsNameTheKeysOfThoseKeyboards)
{
    const std::string script = "BINDKEY 16 142\nBINDKEY 50 82\nBINDKEY 17 128\nBINDKEY 21 70\nBINDKEY 44 110\n"
                               "BINDKEY 12 21\nBINDKEY 13 20\nBINDKEY 53 148 1\nBINDKEY 51 63\nBINDKEY 52 64\n"
                               "BINDKEY 26 113\nBINDKEY 41 200\nBINDKEY 40 114\nBINDKEY 3 42\n";
    const std::vector<std::string> names[3] = {
        {"Q", "M", "W", "Y", "Z", "-", "=", "Shift+/", ",", ".", "[", "`", "'", "2"},
        {"Q", "M", "W", "Y", "Z", ")", "=", "Maj+!", ",", ":", "^", "\262", "\371", "2"},
        {"Q", "M", "W", "Y", "Z", "-", "\264", "Umschalt+\337", ",", ".", "\334", "^", "\304", "2"},
    };
    for (int language = 0; language < 3; ++language) {
        std::vector<KeyListLine> lines;
        std::string error;
        ASSERT_TRUE(MakeKeyList(script, lines, error, language)) << error;
        std::vector<std::string> keys;
        for (const KeyListLine& line : lines)
            keys.push_back(line.keys);
        EXPECT_EQ(keys, names[language]) << language;
    }
}

TEST(KeyList, EachBindingIsALineAndALineThatCannotBeListedIsNamed)
{
    std::vector<KeyListLine> lines;
    std::string error;
    ASSERT_TRUE(MakeKeyList("// a comment\nBINDKEY 59 100\nBINDKEY 63 124 1\nBINDKEY 20 69 2\nBINDKEYTHR 57 54\n",
                            lines, error))
        << error;
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].keys, "F1");
    EXPECT_EQ(lines[0].words, "COM station");
    EXPECT_EQ(lines[1].keys, "Shift+F5");
    EXPECT_EQ(lines[2].keys, "Ctrl+T");
    EXPECT_EQ(lines[3].keys, "Space");
    EXPECT_EQ(lines[4].keys, "Right Shift");
    // In German, the keys by a German keyboard's names.
    ASSERT_TRUE(MakeKeyList("BINDKEY 59 100\nBINDKEY 63 124 1\nBINDKEY 20 69 2\nBINDKEYTHR 57 54\n", lines, error, 2))
        << error;
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].words, "Station COM");
    EXPECT_EQ(lines[1].keys, "Umschalt+F5");
    EXPECT_EQ(lines[2].keys, "Strg+T");
    EXPECT_EQ(lines[3].keys, "Leertaste");

    const struct {
        const char* script;
        const char* error;
    } bad[] = {
        {"BINDKEY 59\n", "line 1: BINDKEY needs a scan code and a command"},
        {"\nBINDKEY 59 100 3\n", "line 2: the layer is 0, 1 (Shift) or 2 (Ctrl)"},
        {"BINDKEY 250 100\n", "line 1: a key without a name"},
        {"BINDKEY 59 189\n", "line 1: not a command a player uses"},
        {"BINDKEYTHR 57\n", "line 1: BINDKEYTHR needs two scan codes"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(MakeKeyList(b.script, lines, error)) << b.script;
        EXPECT_EQ(error, b.error);
    }
}

} // namespace
