// The texts the flight HUD writes over a station's 3D view keep to the view
// and to places of their own, walked in the game itself (the dummy
// drivers, a fixed frame time and an input table) and judged by the trace:
// NAV's speed readouts stay inside its view when the scale's top lies above
// it, and the remote link's caption has COM's status place to itself.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct DrawnText {
    long pass;
    int x, y;
    std::string text;
};

std::vector<DrawnText> TextsOf(const std::string& trace)
{
    std::vector<DrawnText> texts;
    const std::regex text(R"re(^(\d+) text (-?\d+) (-?\d+) -?\d+ \d+ "(.*)"$)re");
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, text))
            texts.push_back({std::stol(m[1]), std::stoi(m[2]), std::stoi(m[3]), m[4]});
    }
    return texts;
}

std::string Walk(const fs::path& folder, const std::string& table, const std::vector<std::string>& args)
{
    std::ofstream(folder / "table.txt") << table;
    const GameRun run = RunGame(args, WalkEnvironment(folder, true), folder);
    EXPECT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return Slurp(folder / "trace.txt");
}

} // namespace

// Mission 1 at NAV, the speed set up: the scale's top lies above NAV's
// view (52 to 251), and its readout boxes, set and actual speed, are drawn
// inside the view all the same.
TEST(ViewTexts, NavsSpeedReadoutsStayInsideItsView)
{
    ScratchFolder scratch{"viewtexts_nav"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    const std::string trace =
        Walk(folder, "610 click CMDObjv\n640 key F2\n660 key =\n662 key =\n700 state\n710 quit\n", {"-w", "mission01.scr"});
    const long frame = FrameOfState(trace, 700);
    ASSERT_GT(frame, 0) << trace;
    int readouts = 0;
    for (const DrawnText& t : TextsOf(trace))
        if (t.pass == frame && t.x >= 36 && t.x < 120 && std::regex_match(t.text, std::regex("-?\\d+"))) {
            ++readouts;
            EXPECT_GT(t.y, 52) << t.text << " at " << t.x << "," << t.y;
            EXPECT_LT(t.y, 251) << t.text;
        }
    EXPECT_GE(readouts, 1);
}

// Mission 7: the recon probe launched from WEP is flown from COM by the
// remote link, and once the log is quiet the link's caption stands in the
// view's top left corner, where no destination line is written under it.
// While the log still speaks, COM's view names its destination, and the
// small remote view (510, 204 to 629, 271), whose HUD is the probe's, does
// not.
TEST(ViewTexts, TheRemoteLinksCaptionHasItsPlaceToItself)
{
    ScratchFolder scratch{"viewtexts_remote"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    const std::string trace = Walk(folder,
                                   "610 click CMDObjv\n640 key F1\n1150 click CmComButA\n1200 key F3\n1220 key M\n"
                                   "1240 key Return\n1300 state\n1390 state\n1400 quit\n",
                                   {"-w", "mission07.scr"});
    const long speaking = FrameOfState(trace, 1300);
    ASSERT_GT(speaking, 0) << trace;
    int comDestination = 0, remoteDestination = 0;
    for (const DrawnText& t : TextsOf(trace))
        if (t.pass == speaking && t.text == "NO DEST LP") {
            comDestination += t.x < 120 && t.y < 90;
            remoteDestination += t.x >= 510 && t.x <= 629 && t.y >= 204 && t.y <= 271;
        }
    EXPECT_EQ(comDestination, 1);
    EXPECT_EQ(remoteDestination, 0);
    const long frame = FrameOfState(trace, 1390);
    ASSERT_GT(frame, 0) << trace;
    bool caption = false, destination = false;
    for (const DrawnText& t : TextsOf(trace))
        if (t.pass == frame && t.x < 120 && t.y < 90) {
            caption = caption || t.text.rfind("REMOTE LINK - ", 0) == 0;
            destination = destination || t.text == "NO DEST LP" || t.text.rfind("LP DEST: ", 0) == 0;
        }
    EXPECT_TRUE(caption);
    EXPECT_FALSE(destination) << "drawn under the caption";
}
