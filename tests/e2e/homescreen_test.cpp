// The home screen's four squares in a window, walked in the game itself
// (the dummy drivers, a fixed frame time and an input table) and judged by
// captured frames: one square at a time shows the corner brackets, the one
// under the mouse or the one the arrow keys moved to.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Square {
    const char* name;
    int x, y;
};
// The squares as the layout places them, 200 x 140 each.
constexpr Square kSquares[] = {{"roster", 100, 70}, {"action", 340, 70}, {"credits", 100, 230}, {"options", 340, 230}};
constexpr uint8_t kBracketColour = 64;

// The names of the squares that show brackets in the frame.
std::string Bracketed(const std::string& frame)
{
    std::string shown;
    for (const Square& s : kSquares) {
        int pixels = 0;
        for (int y = s.y; y < s.y + 140; ++y)
            for (int x = s.x; x < s.x + 200; ++x)
                pixels += static_cast<uint8_t>(frame[static_cast<std::size_t>(y) * 640 + x]) == kBracketColour;
        if (pixels > 0)
            shown += std::string(shown.empty() ? "" : " ") + s.name;
    }
    return shown;
}

} // namespace

TEST(HomeScreen, OneSquareAtATimeShowsItsBrackets)
{
    ScratchFolder scratch{"homescreen_brackets"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    const auto shot = [&](const char* name) { return (folder / name).string(); };
    std::ofstream(folder / "table.txt") << "100 move 200 140\n120 shot " << shot("first.pgm")
                                        << "\n130 move 420 300\n160 shot " << shot("moved.pgm")
                                        << "\n165 move 320 460\n170 key Left\n200 shot " << shot("keyed.pgm") << "\n210 quit\n";
    const GameRun run = RunGame({"-w"}, WalkEnvironment(folder), folder);
    ASSERT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string first = FrameIndices(folder / "first.pgm"), moved = FrameIndices(folder / "moved.pgm"),
                      keyed = FrameIndices(folder / "keyed.pgm");
    ASSERT_FALSE(first.empty() || moved.empty() || keyed.empty());
    EXPECT_EQ(Bracketed(first), "roster");
    EXPECT_EQ(Bracketed(moved), "options") << "the mouse moved on";
    EXPECT_EQ(Bracketed(keyed), "credits") << "the mouse off the squares, Left from the options";
}
