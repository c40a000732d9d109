// The energy shares shifted from the keys, seen on the NAV scope's hex
// gauge: Ctrl with keypad 8 moves power to the first share, which turns the
// gauge from its even colour to the first share's.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// A captured frame's palette indices (a ".pgm" shot); empty when missing.
// Pixels of the NAV scope (its window on the station screen) whose index
// lies in [low, high].
int ScopePixels(const std::string& frame, int low, int high)
{
    int n = 0;
    for (int y = 50; y < 215; ++y)
        for (int x = 340; x < 500; ++x) {
            const int index = static_cast<unsigned char>(frame[static_cast<size_t>(y * 640 + x)]);
            n += index >= low && index <= high;
        }
    return n;
}

} // namespace

// Mission 2 at NAV with the scope set to show the gauge (S twice): even
// shares draw it in colour 79; three presses of Ctrl+keypad 8 give the
// first share the most power, and the gauge is drawn in that share's
// colours (143 down to 131 as the others keep some) instead.
TEST(EnergyShares, CtrlKeypadEightShiftsPowerToTheFirstShareAndTheGaugeShowsIt)
{
    ScratchFolder scratch{"energyshares"};
    const fs::path data = CopyDemoData(scratch.Path());
    std::ofstream(data / "table.txt") << "610 click CMDObjv\n650 key F2\n660 key S\n670 key S\n"
                                      << "681 shot " << (data / "even.pgm").string() << "\n"
                                      << "700 key Left Ctrl+Keypad 8\n704 key Left Ctrl+Keypad 8\n"
                                      << "708 key Left Ctrl+Keypad 8\n"
                                      << "720 shot " << (data / "shifted.pgm").string() << "\n730 quit\n";
    const GameRun run = RunGame({"-w", "mission02.scr"},
                                WalkEnvironment(data),
                                data);
    ASSERT_EQ(run.hung, "") << run.output;
    const std::string even = FrameIndices(data / "even.pgm"), shifted = FrameIndices(data / "shifted.pgm");
    ASSERT_FALSE(even.empty() || shifted.empty()) << run.output;
    EXPECT_GT(ScopePixels(even, 79, 79), 100) << "the even gauge";
    EXPECT_EQ(ScopePixels(even, 131, 143), 0);
    EXPECT_GT(ScopePixels(shifted, 131, 143), 100) << "the first share's gauge";
    EXPECT_EQ(ScopePixels(shifted, 79, 79), 0);
}
