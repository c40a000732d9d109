// The ship's log: entry lines with the time, the entry limit and the full
// text pool, detail levels, the kinds' names in each language, browsing
// backwards and forwards, free texts and the page the dump writes.
#include "ui/shiplog.h"

#include "script/symbols.h"
#include "system/frameclock.h"
#include "system/settings.h"
#include "tests/support/log_font.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Every test starts from an empty log with logging on, detail level 2, language 0 (English) and
// both clocks at zero, and TearDown puts the same values back so that other suites find them
// unchanged. font_ lives as long as each test, because free texts are also checked in the message
// log's pending text.
class ShipLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitShipLog();
        gShipLog.off = 0;
        gShipLog.detail = 2;
        gSettings.language = 0;
        // Both clocks are cleared: entries are stamped from the mission clock, and the first test
        // sets the game clock apart to show that.
        gFrameClock.gameClock = 0;
        gScriptVars.missionClock = 0;
    }
    void TearDown() override
    {
        ResetShipLog();
        gShipLog.off = 0;
        gShipLog.detail = 2;
        gSettings.language = 0;
        gFrameClock.gameClock = 0;
        gScriptVars.missionClock = 0;
    }
    MessageLogFont font_;
};

TEST_F(ShipLogTest, AnEntryLineHoldsTheTimeTheSubjectTheKindAndTheText)
{
    struct Case {
        uint32_t clock;
        int16_t kind;
        const char* subject;
        const char* text;
        const char* line;
    };
    // The clock counts hundredths of a second and the stamp shows minutes and seconds, with
    // minutes going past 59: 123456 is 1234 s, so "20:34", and 6099 is 60.99 s, truncated to
    // "1:00".
    const Case cases[] = {
        {0, 0, "Osprey", nullptr, "0:00 Osprey arrived at Lagrange point"},
        {123456, 2, "Osprey", "Raider", "20:34 Osprey destroyed Raider"}, // minutes past 59
        {6099, 9, nullptr, nullptr, "1:00   activated LDS"},              // no subject: a blank
    };
    for (const Case& c : cases) {
        ResetShipLog();
        // Stamped with the mission's clock, not the game clock since start-up.
        gScriptVars.missionClock = static_cast<int32_t>(c.clock);
        // A stamp taken from the game clock would show 30000 more hundredths (five more minutes),
        // so it would be caught.
        gFrameClock.gameClock = c.clock + 30000;
        AddShipLogEntry(c.kind, c.subject, c.text);
        ASSERT_EQ(gShipLog.count, 1) << c.line;
        EXPECT_STREQ(gShipLog.entries[0].line, c.line);
        EXPECT_EQ(gShipLog.entries[0].time, static_cast<int32_t>(c.clock));
        // An entry made with a kind has event 1; free texts have event 0, as the last test checks.
        EXPECT_EQ(gShipLog.entries[0].event, 1);
    }
}

TEST_F(ShipLogTest, TheHundredAndFirstEntryIsDropped)
{
    // With one past the limit, the last kept entry is Ship99, and the extra Ship100 leaves no
    // trace.
    for (int i = 0; i < kShipLogEntries + 1; ++i)
        AddShipLogEntry(5, ("Ship" + std::to_string(i)).c_str(), nullptr);
    EXPECT_EQ(gShipLog.count, kShipLogEntries);
    EXPECT_STREQ(gShipLog.entries[kShipLogEntries - 1].line, "0:00 Ship99 undocked");
    // The count stays at the limit while the message log still gets the text.
    AddShipLogText(0, "one more"); // a free text is refused too...
    EXPECT_EQ(gShipLog.count, kShipLogEntries);
    EXPECT_STREQ(gMessageLogPendingText, "one more") << "...but still reaches the message log";
}

TEST_F(ShipLogTest, AFullPoolStillCountsEntriesWithoutLinesAndTheDumpSkipsThem)
{
    // home.htm is written so that the docs folder exists; without that folder the dump writes
    // nothing, as the next test shows.
    ScratchFolder folder("shiplog_dump", true);
    folder.Write("zqk/resource/text/docs/home.htm", "");
    const std::string name(200, 'n');
    int withLines = 0;
    for (int i = 0; i < 60; ++i) {
        // Each line is "0:00 " (5), the 200-byte name, " docked with " (13) and "Base" (4): 222
        // bytes plus the zero.
        AddShipLogEntry(4, name.c_str(), "Base");
        withLines += gShipLog.entries[i].line ? 1 : 0;
    }
    EXPECT_EQ(gShipLog.count, 60);
    // Integer division: the pool holds only whole lines, and every entry after them is counted
    // with a null line.
    EXPECT_EQ(withLines, kShipLogPoolSize / 223); // each line and its zero take 223 bytes
    EXPECT_EQ(gShipLog.entries[59].line, nullptr);
    EXPECT_EQ(gShipLog.entries[59].event, 0);

    DumpShipLog();
    std::ifstream in(folder / "zqk/resource/text/docs/test.htm", std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t lines = 0;
    // Each written line ends in "Base<BR>\n", so this count equals the number of lines kept, and
    // entries without a line add nothing to the page.
    for (size_t at = page.find("Base<BR>\n"); at != std::string::npos; at = page.find("Base<BR>\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, static_cast<size_t>(withLines));
}

TEST_F(ShipLogTest, TheDumpWritesTheLinesSinceTheResetAsAPage)
{
    ScratchFolder folder("shiplog_page", true);
    folder.Write("zqk/resource/text/docs/home.htm", "");
    // This entry comes before the reset and must not appear on the page.
    AddShipLogEntry(0, "Gone", nullptr);
    ResetShipLog();
    AddShipLogEntry(4, "Osprey", "Base");
    gFrameClock.gameClock = 6000;
    // The time argument stamps a free text: 6000 hundredths give "1:00".
    AddShipLogText(6000, "Osprey - Docking.");
    DumpShipLog();
    std::ifstream in(folder / "zqk/resource/text/docs/test.htm", std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The page is a fixed header, one "<BR>" line per entry in order, an extra "<BR>", a rule and
    // a link back to home.htm written with backslashes.
    EXPECT_EQ(page, "<HTML>\n<HEAD>\n<TITLE>TEST</TITLE>\n</HEAD>\n<BODY>\n<P ALIGN=center>\n<H1>Log file test</H1>\n"
                    "<HR>\n</P>\n<P>\n"
                    "0:00 Osprey docked with Base<BR>\n"
                    "1:00 Osprey - Docking.<BR>\n"
                    "<BR>\n<HR>\n<A HREF=\"zqk\\resource\\text\\docs\\home.htm\">Back</A><BR>\n</P>\n</BODY>\n</HTML>\n");

    // In French the page's heading and its link home are French.
    gSettings.language = 1;
    DumpShipLog();
    gSettings.language = 0;
    std::ifstream french(folder / "zqk/resource/text/docs/test.htm", std::ios::binary);
    const std::string frenchPage((std::istreambuf_iterator<char>(french)), std::istreambuf_iterator<char>());
    EXPECT_NE(frenchPage.find("<H1>Journal de bord</H1>"), std::string::npos) << frenchPage;
    EXPECT_NE(frenchPage.find("home.htm\">Retour</A>"), std::string::npos) << frenchPage;

    // Without its folder the page cannot be made: nothing happens.
    ScratchFolder bare("shiplog_bare", true);
    // The current folder is now a fresh scratch folder with no docs folder inside it, so the dump
    // has nowhere to write.
    DumpShipLog();
    EXPECT_FALSE(std::filesystem::exists(bare / "zqk"));
}

TEST_F(ShipLogTest, TheDetailLevelFiltersKindsAndLoggingOffKeepsNothing)
{
    struct Case {
        int16_t detail;
        int16_t kind;
        bool logged;
    };
    // From these cases: detail 0 logs kinds up to 2, detail 1 up to 6, and detail 2 up to 10.
    // Detail 5 still logs kind 8, and kinds 11 and -1 are never logged.
    const Case cases[] = {
        {0, 0, true}, {0, 2, true}, {0, 3, false}, {1, 6, true}, {1, 7, false}, {2, 10, true}, {5, 8, true}, {2, 11, false}, {2, -1, false}, // unknown kinds
    };
    for (const Case& c : cases) {
        ResetShipLog();
        gShipLog.detail = c.detail;
        AddShipLogEntry(c.kind, "S", nullptr);
        EXPECT_EQ(gShipLog.count, c.logged ? 1 : 0) << c.detail << " " << c.kind;
    }
    ResetShipLog();
    gShipLog.detail = 2;
    // Any nonzero value of off stops both entries and free texts.
    gShipLog.off = 255;
    AddShipLogEntry(0, "S", nullptr);
    AddShipLogText(0, "said");
    EXPECT_EQ(gShipLog.count, 0);
}

TEST_F(ShipLogTest, KindNamesFollowTheLanguageAndEachLineReadsAsASentence)
{
    struct Case {
        uint16_t language;
        int16_t kind;
        const char* name;
    };
    // The names are byte strings with hex escapes, and a literal is split where letters follow an
    // escape, because a hex escape would otherwise take the following "c" and "a" as more hex
    // digits.
    const Case cases[] = {
        {0, 6, "crashed"},
        {1, 6, "s'est \xE9"
               "cras\xE9"},
        {1, 2, "a d\xE9truit"},
        {2, 2, "zerst\xF6rt"},
        {2, 6, "ist abgest\xFCrzt"},
        {2, 7, "hat eine LDS-Blockier-Rakete abgefeuert"},
        {1, 10, "a d\xE9sactiv\xE9 LDS"},
    };
    for (const Case& c : cases) {
        gSettings.language = c.language;
        EXPECT_STREQ(ShipLogKindName(c.kind), c.name) << c.language << " " << c.kind;
    }
    // Each line reads as a sentence: the subject, the verb, the object (the
    // killer first, then the ship it destroyed).
    const Case lines[] = {
        {1, 1, "0:00 Osprey a quitt\xE9 le point Lagrange"},
        {1, 2, "0:00 Osprey a d\xE9truit Raider One"},
        {2, 2, "0:00 Osprey zerst\xF6rt Raider One"},
        {1, 4, "0:00 Osprey est amarr\xE9 \xE0 Raider One"},
        {2, 4, "0:00 Osprey hat angedockt an Raider One"},
        {2, 0, "0:00 Osprey ist am Lagrange-Punkt angekommen"},
    };
    for (const Case& c : lines) {
        ResetShipLog();
        gSettings.language = c.language;
        // Only kinds 2 and 4 take an object here; the others read as a sentence from the subject
        // and the kind's name alone.
        AddShipLogEntry(c.kind, "Osprey", c.kind == 2 || c.kind == 4 ? "Raider One" : nullptr);
        EXPECT_STREQ(gShipLog.entries[0].line, c.name);
    }
}

TEST_F(ShipLogTest, BrowsingWalksBackAndForthAndFindsNothingInAnEmptyLog)
{
    uint8_t event = 9;
    // An empty log gives null in both directions.
    EXPECT_EQ(ShipLogPrevious(&event), nullptr);
    EXPECT_EQ(ShipLogNext(&event), nullptr);

    AddShipLogEntry(0, "A", nullptr);
    AddShipLogText(100, "said");
    // With the cursor unset, the first step back lands on the newest line.
    ShipLogUnsetCursor();
    EXPECT_STREQ(ShipLogPrevious(&event), "0:01 said");
    EXPECT_EQ(event, 0);
    EXPECT_STREQ(ShipLogPrevious(&event), "0:00 A arrived at Lagrange point");
    EXPECT_EQ(event, 1);
    // At the oldest line, going back stays there rather than returning null.
    EXPECT_STREQ(ShipLogPrevious(&event), "0:00 A arrived at Lagrange point") << "not below the first";
    EXPECT_STREQ(ShipLogNext(&event), "0:01 said");
    // Stepping past the newest line gives null, and so does every further step forward.
    EXPECT_EQ(ShipLogNext(&event), nullptr) << "one past the newest";
    EXPECT_EQ(ShipLogNext(&event), nullptr);

    // After a reset the old entries are not shown again.
    ResetShipLog();
    // Browsing starts after the reset, so entries made before it are not found.
    EXPECT_EQ(ShipLogPrevious(&event), nullptr);
}

TEST_F(ShipLogTest, AFreeTextIsStampedAndTypedIntoTheMessageLog)
{
    AddShipLogText(123456, "Base - Welcome.");
    ASSERT_EQ(gShipLog.count, 1);
    EXPECT_STREQ(gShipLog.entries[0].line, "20:34 Base - Welcome.");
    // A free text has its own kind and event 0, and the message log gets the stamped line, not the
    // bare text.
    EXPECT_EQ(gShipLog.entries[0].kind, kShipLogFreeText);
    EXPECT_EQ(gShipLog.entries[0].event, 0);
    EXPECT_STREQ(gMessageLogPendingText, "20:34 Base - Welcome.");
}

} // namespace
