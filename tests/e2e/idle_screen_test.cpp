// The idle front end, run as the real program on the dummy display, in a
// window and full screen: a picture that does not move (the options screen
// in a window) is given to the host to scale and show once, not again every
// frame; the home screen's film is shown as often as it changes the
// picture, not at every frame; a change of screen is shown at once.
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(IdleScreen, AStillScreenIsShownOnceAndAMovingOneAsOftenAsItChanges)
{
    for (const bool window : {true, false}) {
        SCOPED_TRACE(window ? "in a window" : "full screen");
        ScratchFolder scratch{window ? "idle_window" : "idle_full"};
        const fs::path folder = CopyDemoData(scratch.Path());
        std::ofstream(folder / "table.txt") << "100 state\n"
                                               "400 state\n"
                                               "410 click FrSysSq\n"
                                               "500 state\n"
                                               "800 state\n"
                                               "810 quit\n";
        const GameRun run = RunGame(window ? std::vector<std::string>{"-w"} : std::vector<std::string>{},
                                    WalkEnvironment(folder), folder);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const WalkLines lines = ReadWalkLines(run.output);
        ASSERT_EQ(lines.states.size(), 4u) << run.output;
        auto shown = [&](long pass) { return lines.states.at(pass).shown; };
        EXPECT_GT(shown(100), 0) << "the home screen was shown";
        // Its film moves the picture at the film's own rate, slower than
        // the frames run.
        EXPECT_GT(shown(400), shown(100));
        EXPECT_LT(shown(400) - shown(100), 300) << "300 frames of the home screen";
        EXPECT_GT(shown(500), shown(400)) << "the options screen is shown";
        // In a window nothing on it moves; full screen, one of its rows
        // changes every other frame or so.
        if (window)
            EXPECT_EQ(shown(800), shown(500)) << "300 frames of the still options screen";
        else
            EXPECT_LT(shown(800) - shown(500), 300) << "300 frames of the options screen";
    }
}
