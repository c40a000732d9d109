// Missions flown one after another in one run of the game, as a player who
// plays again without restarting flies them: the end of each mission ends
// the 3D framework and frees its pixelmaps, and the next mission's start
// must make again whatever it needs of them. The game program runs on the
// dummy drivers under the sanitizers, so a mission that reads what the last
// one freed ends the run with a report.
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The screen each "state" line of the table names, by pass, and the number
// of ships each "ships" line lists.
struct Walk {
    GameRun run;
    std::map<long, std::string> screens;
    std::map<long, int> ships;
};

Walk RunWalk(const fs::path& folder, const std::string& table)
{
    std::ofstream(folder / "table.txt") << table;
    Walk walk;
    walk.run = RunGame({"-w"}, WalkEnvironment(folder), folder);
    const std::regex state(R"(state (\d+) screen=(\S*))"), ship(R"(^ship (\d+) )");
    std::istringstream lines(walk.run.output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, state))
            walk.screens[std::stol(m[1])] = m[2];
        else if (std::regex_search(line, m, ship))
            ++walk.ships[std::stol(m[1])];
    }
    return walk;
}

} // namespace

// Instant Action flown three times from the home screen: each flight has
// its ships, ends on the home screen, and the run ends cleanly.
TEST(MissionsInARow, InstantActionFlownThreeTimesInOneRun)
{
    ScratchFolder scratch{"missionsinarow"};
    const fs::path folder = CopyDemoData(scratch.Path());
    std::string table = "100 state\n";
    const long starts[] = {120, 620, 1120};
    for (const long start : starts) {
        const auto at = [start](long after, const char* what) {
            return std::to_string(start + after) + " " + what + "\n";
        };
        table += at(0, "click FrActSq") + at(180, "state") + at(180, "ships") + at(280, "key Q") +
                 at(380, "key Q") + at(480, "state");
    }
    table += "1700 quit\n";
    Walk walk = RunWalk(folder, table);
    ASSERT_EQ(walk.run.hung, "") << walk.run.output;
    EXPECT_EQ(walk.run.exitCode, 0) << walk.run.output;
    EXPECT_EQ(walk.screens.at(100), "FrontHome") << walk.run.output;
    for (const long start : starts) {
        SCOPED_TRACE(start);
        EXPECT_EQ(walk.screens.at(start + 180), "COM") << walk.run.output;
        EXPECT_EQ(walk.ships[start + 180], 3) << "the corvette and the first wave";
        EXPECT_EQ(walk.screens.at(start + 480), "FrontHome");
    }
    EXPECT_EQ(walk.run.output.find("AddressSanitizer"), std::string::npos) << walk.run.output;
}
