// The ship's documents on COM, walked in the game itself (mission 5, the
// dummy drivers, a fixed frame time and an input table): the page's words
// keep clear of the scroll arrows and the panel's border, a click on an
// arrow moves the page a whole line, and a held button keeps it scrolling.
// Judged by the words' places in the trace and by a captured frame of a
// page of our own.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The document panel (COM's 3D view) and its down arrow's middle.
constexpr int kPanelLeft = 36, kPanelTop = 52, kPanelRight = 497, kPanelBottom = 235;
constexpr int kDownArrowX = kPanelRight - 16, kDownArrowY = kPanelBottom - 19;

// Where the trace has the frame draw the word: its pen line and its font's
// height; -1 when the pass did not draw it.
struct Word {
    int y = -1, height = -1;
};
Word WordAt(const std::string& trace, long state, const std::string& word)
{
    const long pass = FrameOfState(trace, state);
    const std::regex text(R"re(^(\d+) text (-?\d+) (-?\d+) -?\d+ (\d+) "(.*)"$)re");
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, text) && std::stol(m[1]) == pass && m[5] == word && std::stoi(m[2]) < kPanelRight)
            return {std::stoi(m[3]), std::stoi(m[4])};
    }
    return {};
}

} // namespace

TEST(DocumentBrowser, WordsKeepClearOfTheArrowsAndAClickScrollsALineAndAHeldButtonMore)
{
    ScratchFolder scratch{"documents_walk"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    const std::string arrow = std::to_string(kDownArrowX) + " " + std::to_string(kDownArrowY);
    // The corvette's page made a paragraph of short words, so that its lines
    // fill the panel's width to the last pixel the words may take.
    std::string words;
    for (int i = 0; i < 200; ++i)
        words += "mm ";
    std::ofstream(folder / "zqk/resource/text/docs/corvette.htm")
        << "<HTML>\n<BODY>\n<H2>The corvette</H2>\n<P>\npatrol " << words << "\n</P>\n</BODY>\n</HTML>\n";
    std::ofstream(folder / "table.txt") << "610 click CMDObjv\n650 click CMDDoc\n700 click 80 219\n720 state\n722 shot "
                                        << (folder / "page.pgm").string() << "\n730 click "
                                        << arrow << "\n760 state\n770 press " << arrow << "\n800 release " << arrow
                                        << "\n815 state\n820 quit\n";
    const GameRun run = RunGame({"-w", "mission05.scr"}, WalkEnvironment(folder, true), folder);
    ASSERT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string trace = Slurp(folder / "trace.txt");

    // The page's first word, in the pages' regular font.
    const Word before = WordAt(trace, 720, "patrol"), clicked = WordAt(trace, 760, "patrol"),
               held = WordAt(trace, 815, "patrol");
    ASSERT_GT(before.height, 0) << trace;
    EXPECT_LE(clicked.y, before.y - before.height) << "a click moves the page a line at least";
    EXPECT_LE(held.y, clicked.y - 3 * before.height) << "a held button keeps scrolling";

    // Right of the words' column lie only the arrows (and the page's rules,
    // drawn across it): nothing else lit between the arrows' left and the
    // panel's border.
    const std::string page = FrameIndices(folder / "page.pgm");
    ASSERT_FALSE(page.empty());
    const auto litAt = [&](int x, int y) { return page[static_cast<std::size_t>(y) * 640 + x] != 0; };
    int lit = 0;
    for (int y = kPanelTop + 1; y < kPanelBottom; ++y) {
        bool rule = true;
        for (int x = kPanelLeft + 12; x <= kPanelRight - 12 && rule; ++x)
            rule = litAt(x, y);
        if (rule)
            continue;
        for (int x = kPanelRight - 26; x < kPanelRight; ++x) {
            const bool arrow = x >= kPanelRight - 22 && x <= kPanelRight - 10 &&
                               ((y >= kPanelTop + 10 && y <= kPanelTop + 16) ||
                                (y >= kPanelBottom - 22 && y <= kPanelBottom - 16));
            lit += !arrow && litAt(x, y);
        }
    }
    EXPECT_EQ(lit, 0) << "pixels of the page's words beside the arrows";
}
