// The options screen's "Close" beside its "Back", walked in the game itself
// (the dummy drivers, a fixed frame time and an input table): from the
// front end it leads home as "Back" does, and in flight it goes back to the
// station the options were opened from.
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

TEST(OptionScreen, CloseLeavesItFromTheFrontEndAndInFlight)
{
    ScratchFolder scratch{"optionscreen_close"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    // Each walk: its switches, its table, the screen before Close and the
    // screen after it.
    const std::vector<std::pair<std::vector<std::string>, std::string>> walks = {
        {{"-w"}, "100 click FrSysSq\n250 state\n260 click SystemExit\n400 state\n410 quit\n"},
        {{"-w", "mission01.scr"}, "100 key F2\n120 key Left Shift+O\n150 state\n160 click SystemExit\n200 state\n210 quit\n"},
    };
    const std::pair<std::pair<long, std::string>, std::pair<long, std::string>> expected[] = {
        {{250, "OptionScreen"}, {400, "FrontHome"}},
        {{150, "OptionScreen"}, {200, "NAV"}},
    };
    for (std::size_t i = 0; i < walks.size(); ++i) {
        SCOPED_TRACE(walks[i].second);
        std::ofstream(folder / "table.txt") << walks[i].second;
        const GameRun run = RunGame(walks[i].first, WalkEnvironment(folder), folder);
        ASSERT_EQ(run.hung, "") << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const WalkLines lines = ReadWalkLines(run.output);
        const auto& [before, after] = expected[i];
        ASSERT_TRUE(lines.states.count(before.first) && lines.states.count(after.first)) << run.output;
        EXPECT_EQ(lines.states.at(before.first).screen, before.second) << run.output;
        EXPECT_EQ(lines.states.at(after.first).screen, after.second) << run.output;
    }
}
