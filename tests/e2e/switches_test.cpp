// The command-line switches a player or a tester gives the game, each
// judged against the same walk of mission 1 without it: the game program on
// the dummy drivers, an input table, the trace of what it drew and logged.
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The briefing, the objectives closed at pass 610, F4 (ENG) at 640, a look
// at 650, then NAV.
constexpr const char* kTable = "100 state\n"
                               "610 click CMDObjv\n"
                               "640 key F4\n"
                               "650 state\n"
                               "660 key F2\n"
                               "700 state\n"
                               "720 quit\n";

struct SwitchWalk {
    GameRun run;
    std::string trace;

    std::string ScreenAt(long pass) const
    {
        std::smatch m;
        const std::regex state("state " + std::to_string(pass) + R"( screen=(\S*) )");
        return std::regex_search(run.output, m, state) ? m[1].str() : std::string();
    }
    bool Logged(const std::string& line) const { return trace.find(" log \"" + line) != std::string::npos; }
    // The HUD's mission clock ("T: m:ss") was drawn.
    bool DrewClock() const { return std::regex_search(trace, std::regex(R"re( text -?\d+ -?\d+ -?\d+ -?\d+ "T: \d+:\d\d")re")); }
};

SwitchWalk Walk(const std::string& name, const std::vector<std::string>& switches)
{
    ScratchFolder scratch{"switches_" + name};
    const fs::path folder = CopyDemoData(scratch.Path());
    std::ofstream(folder / "table.txt") << kTable;
    std::vector<std::string> args = {"-w"};
    args.insert(args.end(), switches.begin(), switches.end());
    args.push_back("mission01.scr");
    SwitchWalk walk;
    walk.run = RunGame(args, WalkEnvironment(folder, true, 1), folder);
    std::ifstream in(folder / "trace.txt", std::ios::binary);
    walk.trace.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return walk;
}

constexpr const char* kBriefingLine = "Captain, a raider was seen near the outpost.";
constexpr const char* kOutpostLine = "0:00 Outpost: Vorn, you are clear of the station.";

// Without a switch: the briefing holds COM and is logged, the outpost has
// its word, F4 opens ENG, and the HUD shows the mission clock. Each switch
// takes away its one thing.
TEST(Switches, EachSwitchTakesAwayWhatItNames)
{
    const SwitchWalk plain = Walk("plain", {});
    ASSERT_EQ(plain.run.exitCode, 0) << plain.run.output;
    ASSERT_EQ(plain.ScreenAt(100), "COM");
    ASSERT_TRUE(plain.Logged(kBriefingLine));
    ASSERT_TRUE(plain.Logged(kOutpostLine));
    ASSERT_EQ(plain.ScreenAt(650), "ENG");
    ASSERT_TRUE(plain.DrewClock());

    // "nohud": no HUD, so no clock; the rest as before.
    const SwitchWalk noHud = Walk("nohud", {"-nohud"});
    EXPECT_FALSE(noHud.DrewClock());
    EXPECT_EQ(noHud.ScreenAt(650), "ENG");

    // "nobrief": no briefing, so the flight starts at once at NAV.
    const SwitchWalk noBrief = Walk("nobrief", {"-nobrief"});
    EXPECT_EQ(noBrief.ScreenAt(100), "NAV");
    EXPECT_FALSE(noBrief.Logged(kBriefingLine));

    // "nodialogue": the scripts skip what is said, the briefing's lines
    // and the outpost's word alike.
    const SwitchWalk noDialogue = Walk("nodialogue", {"-nodialogue"});
    EXPECT_FALSE(noDialogue.Logged(kBriefingLine));
    EXPECT_FALSE(noDialogue.Logged(kOutpostLine));
    EXPECT_TRUE(noDialogue.DrewClock());

    // "engoff": no engineering station, so F4 leaves the player at COM.
    const SwitchWalk engOff = Walk("engoff", {"-engoff"});
    EXPECT_EQ(engOff.ScreenAt(650), "COM");
    EXPECT_EQ(engOff.ScreenAt(700), "NAV");
}

} // namespace
