// The options screen walked in the game itself (the dummy drivers, a fixed
// frame time and an input table): its "Close" beside its "Back" (from the
// front end it leads home as "Back" does, and in flight it goes back to the
// station the options were opened from), and its values shown at every
// opening in flight, also while a hit's interference disturbs the panels.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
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

namespace {

// The player's fighter braked by a disruptor at the start of the flight:
// the hit's interference disturbs the panels for as long as the brake
// holds, for good with `brakeTicks` 0; after a brake of a tenth of a second
// (10) it dies away in a few seconds.
std::string DisruptedFlight(int brakeTicks)
{
    return "ABSOLUTE\nSCENEITEM hero CamPly\n"
           "REGISTER fighter \"zqk\\resource\\shapes\\fighter.lwo\" LWO2HXM\n"
           "CREATE_SHIP hero fighter \"Dart\" CFIGHTER NAVY 0 0 0\nPLAYER hero\n"
           "CAMERA CamPly CAM_PLAYER hero 0 0 0\nDISRUPT hero " +
           std::to_string(brakeTicks) + "\nwait:\nWAIT_TIME 100\nBRA wait\n";
}

// A window's rectangle, its edges inside it.
struct Box {
    int left, top, right, bottom;
};

// The options screen's windows whose names begin with the prefix ("OptS_"
// the labels, "OptB_" the values), as the table's "windows" line placed
// them.
std::map<std::string, Box> OptionBoxes(const std::string& output, const std::string& prefix)
{
    std::map<std::string, Box> boxes;
    const std::regex line("^window \\d+ (" + prefix + R"(\w+) rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+))");
    std::istringstream lines(output);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (std::regex_search(text, m, line))
            boxes[m[1]] = {std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
    }
    return boxes;
}

// A captured frame's palette indices inside the boxes, box after box.
std::string Inside(const std::string& frame, const std::map<std::string, Box>& boxes)
{
    std::string pixels;
    for (const auto& [name, b] : boxes)
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x)
                if (const std::size_t at = static_cast<std::size_t>(y) * 640 + x; at < frame.size())
                    pixels += frame[at];
    return pixels;
}

// The frame shows every value: each switch its caption and each slider
// its groove and knob, where the screen is cleared to 0 behind them.
void ExpectValuesShown(const std::string& frame, const std::map<std::string, Box>& values)
{
    constexpr char kKnobOutline = static_cast<char>(154);
    ASSERT_EQ(values.size(), 14u);
    for (const auto& [name, box] : values) {
        const std::string pixels = Inside(frame, {{name, box}});
        EXPECT_GT(pixels.size() - std::count(pixels.begin(), pixels.end(), '\0'), 20u) << name << " is blank";
        if (name == "OptB_gamma" || name == "OptB_ship_detail" || name == "OptB_sound_level") {
            EXPECT_NE(pixels.find(kKnobOutline), std::string::npos) << name << " has no knob";
        }
    }
}

// The passes after Shift+O at which each opening is captured: every pass
// while the screen changes, and once more after the disturbed panels have
// been drawn again for a second.
constexpr int kFirstShots = 6;
constexpr int kLaterShot = 25;

// The pass whose shot holds the first frame shown with the options screen,
// for the opening whose Shift+O the table played at `key`: the first
// frame shown after the one whose frame took the key; -1 when none was.
long FirstOptionsFrame(const WalkLines& lines, long key)
{
    const auto& states = lines.states;
    for (long pass = key + 1; pass <= key + kFirstShots; ++pass) {
        if (!states.count(pass) || states.at(pass).screen != "OptionScreen")
            continue;
        for (long later = pass + 1; later <= key + kFirstShots; ++later)
            if (states.count(later) && states.at(later).shown > states.at(pass).shown)
                return later;
        return -1;
    }
    return -1;
}

// A way to the options screen in flight and back, in one of the
// languages: the table's lines of one opening by their pass after its
// Shift+O (before it when negative), and the trace's line that each
// opening's way there leaves.
struct Path {
    const char* name;
    const char* language; // the switch, none for English
    std::vector<std::pair<int, std::string>> steps;
    const char* traced;
};

// How many of the trace's lines read the text after their frame number.
long TraceLines(const std::string& trace, const std::string& text)
{
    long count = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        count += line.size() > text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0 &&
                 line[line.size() - text.size() - 1] == ' ';
    return count;
}

} // namespace

// The options screen opened in flight 20 times by each way a player comes
// to it (left by Esc or by Back and opened again; after clicks in hint
// mode; after the view alone and the key list), while the hit's
// interference disturbs the panels beneath: every opening shows every
// value at its first frame and still a second later. (The disturbed
// backdrop drawing itself again used to cover the values, which are drawn
// only when they change.)
TEST(OptionScreen, EveryOpeningInFlightShowsItsValues)
{
    const Path paths[] = {
        {"Esc", nullptr, {{30, "key Escape"}}, "screen \"NAV\""},
        {"Back", "-french", {{30, "click OptExit"}}, "screen \"NAV\""},
        {"hint-mode clicks",
         "-german",
         {{-20, "tap Left Shift+/"}, {-16, "click NvMd0"}, {-8, "click NavMd1"}, {30, "key Escape"}, {36, "tap Left Shift+/"}},
         "hintmode 1"},
        {"F11 then F10",
         nullptr,
         {{-18, "key F11"}, {-12, "key F10"}, {-6, "key Space"}, {30, "key Escape"}},
         "mainview 1"},
    };
    constexpr int kOpenings = 20, kSpan = 62, kFirstKey = 80;
    ScratchFolder scratch{"optionscreen_values"};
    std::vector<GameRun> runs(std::size(paths));
    FourAtATime(static_cast<uint32_t>(std::size(paths)), [&](uint32_t i) {
        const fs::path folder = CopyDemoData(scratch.Path() / std::to_string(i));
        std::ofstream(folder / "zqk/resource/scripts/missions/disrupted.scr") << DisruptedFlight(0);
        std::string table = "40 key F2\n";
        for (int opening = 0; opening < kOpenings; ++opening) {
            const long key = kFirstKey + static_cast<long>(opening) * kSpan;
            for (const auto& [after, line] : paths[i].steps)
                if (after < 0)
                    table += std::to_string(key + after) + " " + line + "\n";
            table += std::to_string(key) + " key Left Shift+O\n";
            for (int after = 1; after <= kFirstShots; ++after)
                table += std::to_string(key + after) + " state\n" + std::to_string(key + after) + " shot " +
                         std::to_string(key + after) + ".pgm\n";
            if (opening == 0)
                table += std::to_string(key + 10) + " windows\n";
            table += std::to_string(key + kLaterShot) + " state\n" + std::to_string(key + kLaterShot) + " shot " +
                     std::to_string(key + kLaterShot) + ".pgm\n";
            for (const auto& [after, line] : paths[i].steps)
                if (after > 0)
                    table += std::to_string(key + after) + " " + line + "\n";
        }
        table += std::to_string(kFirstKey + kOpenings * kSpan) + " quit\n";
        std::ofstream(folder / "table.txt") << SortedByPass(table);
        std::vector<std::string> words = {"-w", "disrupted.scr"};
        if (paths[i].language)
            words.insert(words.begin(), paths[i].language);
        runs[i] = RunGame(words, WalkEnvironment(folder, true), folder);
    });
    for (std::size_t i = 0; i < std::size(paths); ++i) {
        SCOPED_TRACE(paths[i].name);
        const fs::path folder = scratch.Path() / std::to_string(i);
        const GameRun& run = runs[i];
        ASSERT_EQ(run.hung, "") << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_GE(TraceLines(Slurp(folder / "trace.txt"), paths[i].traced), kOpenings) << paths[i].traced;
        const WalkLines lines = ReadWalkLines(run.output);
        const auto labels = OptionBoxes(run.output, "OptS_"), values = OptionBoxes(run.output, "OptB_");
        // The first opening's first frame shows every value; every frame
        // of every opening shows them as it does. The labels beneath the
        // interference shake from frame to frame.
        std::string expected;
        for (int opening = 0; opening < kOpenings; ++opening) {
            SCOPED_TRACE("opening " + std::to_string(opening + 1));
            const long key = kFirstKey + static_cast<long>(opening) * kSpan;
            const long first = FirstOptionsFrame(lines, key);
            ASSERT_GT(first, 0) << "no frame of the options screen shown\n"
                                << run.output;
            const std::string frame = FrameIndices(folder / (std::to_string(first) + ".pgm"));
            if (opening == 0) {
                ExpectValuesShown(frame, values);
                expected = Inside(frame, values);
            }
            EXPECT_EQ(Inside(frame, values), expected) << "the first frame, pass " << first;
            ASSERT_TRUE(lines.states.count(key + kLaterShot));
            EXPECT_EQ(lines.states.at(key + kLaterShot).screen, "OptionScreen");
            const std::string later = FrameIndices(folder / (std::to_string(key + kLaterShot) + ".pgm"));
            EXPECT_EQ(Inside(later, values), expected) << "a second later, pass " << key + kLaterShot;
            EXPECT_NE(Inside(later, labels), Inside(frame, labels)) << "the panels are not disturbed";
        }
    }
}

// The interference dies away while the options screen stands: the panels
// disturbed at its opening are drawn undisturbed again, and the values
// with them.
TEST(OptionScreen, ItsValuesStayWhenTheInterferenceDiesAwayUnderIt)
{
    ScratchFolder scratch{"optionscreen_fading"};
    const fs::path folder = CopyDemoData(scratch.Path());
    std::ofstream(folder / "zqk/resource/scripts/missions/disrupted.scr") << DisruptedFlight(10);
    constexpr long kKey = 50, kSettled = 150, kLast = 160;
    std::string table = "40 key F2\n" + std::to_string(kKey) + " key Left Shift+O\n";
    for (long pass = kKey + 1; pass <= kKey + kFirstShots; ++pass)
        table += std::to_string(pass) + " state\n" + std::to_string(pass) + " shot " + std::to_string(pass) + ".pgm\n";
    table += std::to_string(kKey + 10) + " windows\n" + std::to_string(kSettled) + " shot settled.pgm\n" +
             std::to_string(kLast) + " state\n" + std::to_string(kLast) + " shot last.pgm\n" +
             std::to_string(kLast + 10) + " quit\n";
    std::ofstream(folder / "table.txt") << table;
    const GameRun run = RunGame({"-w", "disrupted.scr"}, WalkEnvironment(folder), folder);
    ASSERT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const WalkLines lines = ReadWalkLines(run.output);
    const long first = FirstOptionsFrame(lines, kKey);
    ASSERT_GT(first, 0) << run.output;
    ASSERT_EQ(lines.states.at(kLast).screen, "OptionScreen") << run.output;
    const auto labels = OptionBoxes(run.output, "OptS_"), values = OptionBoxes(run.output, "OptB_");
    ASSERT_EQ(labels.size(), 14u) << run.output;
    const std::string opened = FrameIndices(folder / (std::to_string(first) + ".pgm"));
    const std::string settled = FrameIndices(folder / "settled.pgm"), last = FrameIndices(folder / "last.pgm");
    // The labels shook at the opening and stand still at the end.
    EXPECT_NE(Inside(opened, labels), Inside(last, labels)) << "disturbed at the opening";
    EXPECT_EQ(Inside(settled, labels), Inside(last, labels)) << "undisturbed at the end";
    ExpectValuesShown(opened, values);
    EXPECT_EQ(Inside(last, values), Inside(opened, values));
}
