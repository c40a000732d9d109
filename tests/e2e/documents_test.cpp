// The ship's documents on COM, walked in the game itself (mission 5, the
// dummy drivers, a fixed frame time and an input table): the page's words
// keep clear of the scroll arrows and the panel's border, only whole lines
// are drawn, a click on an arrow moves the page a whole line, and a held
// button keeps it scrolling; a film link plays and the page it was on comes
// back; the ship's log before any flight says that there is none yet; in
// French the French pages are shown. Judged by the words' places in the
// trace and by a captured frame of a page of our own.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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
// The words the pass of the state line drew in the panel, with their pens.
struct Drawn {
    int x, y, height;
    std::string word;
};
std::vector<Drawn> WordsOfState(const std::string& trace, long state)
{
    const long pass = FrameOfState(trace, state);
    const std::regex text(R"re(^(\d+) text (-?\d+) (-?\d+) -?\d+ (\d+) "(.*)"$)re");
    std::vector<Drawn> words;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, text) && std::stol(m[1]) == pass && std::stoi(m[2]) >= kPanelLeft &&
            std::stoi(m[2]) < kPanelRight && std::stoi(m[3]) > kPanelTop && std::stoi(m[3]) - std::stoi(m[4]) < kPanelBottom)
            words.push_back({std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), m[5]});
    }
    return words;
}

Word WordAt(const std::string& trace, long state, const std::string& word)
{
    for (const Drawn& d : WordsOfState(trace, state))
        if (d.word == word)
            return {d.y, d.height};
    return {};
}

bool Shows(const std::string& trace, long state, const std::string& word)
{
    return WordAt(trace, state, word).y >= 0;
}

std::string Words(const std::string& trace, long state)
{
    std::string all;
    for (const Drawn& d : WordsOfState(trace, state))
        all += d.word + " ";
    return all;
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
    // Only whole lines: none that the panel's edge would cut.
    for (const long state : {720, 760, 815})
        for (const Drawn& d : WordsOfState(trace, state)) {
            EXPECT_GE(d.y - d.height, kPanelTop) << d.word << " at " << d.y << ", state " << state;
            EXPECT_LE(d.y, kPanelBottom) << d.word << " at " << d.y << ", state " << state;
        }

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

// A page whose first word is a film link: the film plays full screen, and
// when it has ended the page is shown again (no click needed). A page whose
// first word is the log's link, with no flight flown yet, leads to the
// page that says so.
TEST(DocumentBrowser, AFilmLinkComesBackToItsPageAndTheLogBeforeAnyFlightSaysThereIsNone)
{
    ScratchFolder scratch{"documents_film"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    ASSERT_FALSE(fs::exists(folder / "zqk/resource/text/docs/test.htm"));
    const auto walk = [&](const std::string& link) {
        std::ofstream(folder / "zqk/resource/text/docs/home.htm")
            << "<HTML>\n<BODY>\n<A HREF=\"" << link << "\">first</A> marker\n</BODY>\n</HTML>\n";
        std::ofstream(folder / "table.txt") << "610 click CMDObjv\n650 click CMDDoc\n690 state\n700 click 46 64\n"
                                               "705 state\n1300 state\n1310 quit\n";
        const GameRun run = RunGame({"-w", "mission05.scr"}, WalkEnvironment(folder, true), folder);
        EXPECT_EQ(run.hung, "") << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return Slurp(folder / "trace.txt");
    };
    std::string trace = walk("corvtour.smf");
    const Word first = WordAt(trace, 690, "first");
    ASSERT_GT(first.height, 0) << Words(trace, 690);
    ASSERT_LT(first.y - first.height, 64);
    EXPECT_FALSE(Shows(trace, 705, "marker")) << "the film plays in place of the page";
    EXPECT_TRUE(Shows(trace, 1300, "marker")) << "the page is back once the film has ended: " << Words(trace, 1300);

    trace = walk("test.htm");
    EXPECT_TRUE(Shows(trace, 1300, "yet:")) << Words(trace, 1300);
}

// In French the documents are the French pages: the home page, and the
// ship's log's page with no flight flown yet, reached by the home page's
// own link (its place read from the trace of a first walk).
TEST(DocumentBrowser, InFrenchTheFrenchPagesAreShown)
{
    ScratchFolder scratch{"documents_french"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    std::ofstream(folder / "table.txt") << "610 click CMDObjv\n650 click CMDDoc\n690 state\n700 quit\n";
    GameRun run = RunGame({"-w", "-french", "mission05.scr"}, WalkEnvironment(folder, true), folder);
    ASSERT_EQ(run.hung, "") << run.output;
    std::string trace = Slurp(folder / "trace.txt");
    EXPECT_TRUE(Shows(trace, 690, "Bienvenue")) << Words(trace, 690);
    const std::vector<Drawn> home = WordsOfState(trace, 690);
    const auto journal = std::find_if(home.begin(), home.end(), [](const Drawn& d) { return d.word == "journal"; });
    ASSERT_NE(journal, home.end()) << Words(trace, 690);

    std::ofstream(folder / "table.txt") << "610 click CMDObjv\n650 click CMDDoc\n700 click " << journal->x + 2 << " "
                                        << journal->y - 3 << "\n740 state\n750 quit\n";
    run = RunGame({"-w", "-french", "mission05.scr"}, WalkEnvironment(folder, true), folder);
    ASSERT_EQ(run.hung, "") << run.output;
    trace = Slurp(folder / "trace.txt");
    EXPECT_TRUE(Shows(trace, 740, "encore")) << Words(trace, 740);
}
