// Data texts filled with whole numbers: the conversions a text may hold,
// and widths and precisions however large a modder spells them, cut to the
// room of one number.
#include "system/datatext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kCut(kDataNumberRoom - 1, '0'); // a number's room, zero-filled

TEST(DataText, ConversionsFillTheNumbersInOrderAndKeepTheRestAsWritten)
{
    const int values[2] = {7, -42};
    struct Case {
        const char* text;
        std::string out;
    } const cases[] = {
        {"%i:%02d", "7:-42"},
        {"%5d|%-4u|", "    7|-42 |"},
        {"%.3d %+.3i", "007 -042"},
        {"100%% %d", "100% 7"},
        {"%s %d %d %d", "%s 7 -42 %d"}, // a text conversion, and one beyond the values
        {"%ld %d", "%ld 7"},
        {"%-+ 0#-+ 0#d", "%-+ 0#-+ 0#d"}, // flags past any use
        {"%", "%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatWholeNumbers(c.text, values), c.out) << c.text;
    EXPECT_EQ(FormatWholeNumbers(nullptr, values), "");
}

// A width such as 2147483647 once had the formatting count through every
// character it asked for, the game standing still for seconds: now every
// width and precision past a number's room is cut to it.
TEST(DataText, AHugeWidthOrPrecisionIsCutToTheRoomOfOneNumber)
{
    const int values[1] = {7};
    struct Case {
        const char* text;
        std::string out;
    } const cases[] = {
        {"<%02147483647d>", "<" + kCut.substr(1) + "7>"},
        {"<%.2147483647d>", "<" + kCut.substr(1) + "7>"},
        {"<%-99999999999999999999999i>", "<7" + std::string(kDataNumberRoom - 2, ' ') + ">"},
        {"<%4000000000.4000000000d>", "<" + kCut.substr(1) + "7>"},
        {"<%47d>", "<" + std::string(kDataNumberRoom - 2, ' ') + "7>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatWholeNumbers(c.text, values), c.out) << c.text;
}

} // namespace
