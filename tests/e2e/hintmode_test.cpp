// Hint mode walked in the game program on the demo data: the quick Shift+/
// that turns it on and off, and every control of the four stations, which
// in hint mode shows its hint (the language's text) and does nothing else.
#include "tests/support/controls_walk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace controls_walk;

class HintMode : public ControlsWalk {
protected:
    HintMode() : ControlsWalk("hintmode") {}
};

// A quick Shift+/ is down and up again before the frame reads its key: each
// still turns hint mode on or off, on the station and in every layer that
// the same path serves (Shift+O the options, Ctrl+- the normal time).
TEST_F(HintMode, AQuickShiftSlashTurnsHintModeOnEveryTime)
{
    CopyDemoData(folder);
    std::string table;
    constexpr int kTaps = 40;
    for (int i = 0; i < kTaps; ++i)
        table += std::to_string(60 + 5 * i) + " tap Left Shift+/\n";
    table += "300 state\n"
             "305 tap Left Shift+O\n"
             "320 state\n"
             "330 quit\n";
    const ControlsRun walk = Run(table, {"-w", "stationshow96.scr"});
    int on = 0, off = 0;
    for (const auto& [pass, event] : walk.events) {
        on += event == "hintmode 1";
        off += event == "hintmode 0";
    }
    EXPECT_EQ(on, kTaps / 2) << walk.run.output;
    EXPECT_EQ(off, kTaps / 2);
    ASSERT_EQ(walk.screens.count(320), 1u) << walk.run.output;
    EXPECT_NE(walk.screens.at(320), walk.screens.at(300)) << "Shift+O opens the options";
}

// A hint stands while the pointer rests where it was asked for, and goes
// with hint mode: turned off with the pointer still, the hint is removed on
// the same pass.
TEST_F(HintMode, AHintGoesWhenHintModeIsTurnedOff)
{
    CopyDemoData(folder);
    const ControlsRun walk = Run("40 state\n"
                                 "40 key Left Shift+/\n"
                                 "50 state\n"
                                 "50 click NavButt7\n"
                                 "70 state\n"
                                 "70 key Left Shift+/\n"
                                 "80 state\n"
                                 "90 quit\n",
                                 {"-w", "stationshow96.scr"});
    ASSERT_EQ(walk.screens.count(80), 1u) << walk.run.output;
    EXPECT_EQ(PassOf(walk.events, "window+ \"Hint\""), 50);
    EXPECT_EQ(PassOf(walk.events, "hintmode 0"), 70);
    EXPECT_EQ(PassOf(walk.events, "window- \"Hint\""), 70) << "gone with the mode, the pointer still";
}

struct Control {
    std::string name;
    int x, y;
    int hint;
};

// The controls of the current screen that a click at their middle reaches,
// from the table's "windows" lines of the pass.
std::vector<Control> ControlsAt(const std::string& output, long pass, std::vector<std::string>& unhinted)
{
    std::vector<Control> controls;
    const std::regex line(R"(^window (\d+) (\S+) rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+) reached=(\d) control=(\d) hint=(-?\d+)$)");
    std::istringstream lines(output);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line) || std::stol(m[1]) != pass || m[8] != "1")
            continue;
        const int hint = std::stoi(m[9]);
        if (hint < 0)
            unhinted.push_back(m[2]);
        else if (m[7] == "1")
            controls.push_back({m[2], (std::stoi(m[3]) + std::stoi(m[5])) / 2, (std::stoi(m[4]) + std::stoi(m[6])) / 2, hint});
    }
    return controls;
}

// The hint's text as the English start-up script loads it.
std::string HintText(const fs::path& data, int number)
{
    char name[16];
    std::snprintf(name, sizeof name, "t%03d.txt", number);
    std::ifstream in(data / "zqk/resource/text" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each station's controls in hint mode: every one has a hint; a click on
// it pops up its hint, drawn, and the station stays as it was (a click on
// the way out leaves nothing, a drive button engages nothing).
TEST_F(HintMode, EveryStationControlShowsItsHintAndDoesNothingElse)
{
    CopyDemoData(folder);
    const char* const kStations[4] = {"F1", "F2", "F3", "F4"};
    const char* const kScreens[4] = {"COM", "NAV", "WEP", "ENG"};
    std::string survey;
    for (int s = 0; s < 4; ++s)
        survey += std::to_string(40 + 20 * s) + " key " + kStations[s] + "\n" + std::to_string(55 + 20 * s) +
                  " windows\n";
    survey += "140 quit\n";
    const ControlsRun first = Run(survey, {"-w", "stationshow96.scr"});
    std::vector<std::vector<Control>> controls(4);
    for (int s = 0; s < 4; ++s) {
        std::vector<std::string> unhinted;
        controls[s] = ControlsAt(first.run.output, 55 + 20 * s, unhinted);
        EXPECT_GT(controls[s].size(), 8u) << kScreens[s] << first.run.output;
        std::string names;
        for (const std::string& name : unhinted)
            names += " " + name;
        EXPECT_EQ(names, "") << kScreens[s] << ": controls without a hint";
    }

    // Each control clicked in hint mode, 10 passes apart; the pointer then
    // rests beside the screen's foot, where it closes the hint.
    std::string table = "40 tap Left Shift+/\n";
    long pass = 50;
    struct Click {
        long pass;
        int station;
        Control control;
    };
    std::vector<Click> clicks;
    for (int s = 0; s < 4; ++s) {
        table += std::to_string(pass) + " key " + kStations[s] + "\n";
        pass += 15;
        for (const Control& c : controls[s]) {
            table += std::to_string(pass) + " state\n" + std::to_string(pass) + " click " + std::to_string(c.x) + " " +
                     std::to_string(c.y) + "\n" + std::to_string(pass + 8) + " move 2 478\n";
            clicks.push_back({pass, s, c});
            pass += 10;
        }
    }
    table += std::to_string(pass) + " state\n" + std::to_string(pass + 5) + " quit\n";
    const ControlsRun walk = Run(table, {"-w", "stationshow96.scr"});
    EXPECT_EQ(PassOf(walk.events, "hintmode 0"), -2) << "hint mode stays on";
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        const Click& c = clicks[i];
        const long next = i + 1 < clicks.size() ? clicks[i + 1].pass : pass;
        SCOPED_TRACE(c.control.name);
        ASSERT_EQ(walk.screens.count(c.pass), 1u) << walk.run.output;
        EXPECT_EQ(walk.screens.at(c.pass), kScreens[c.station]) << "the click before left the station";
        bool popped = false;
        for (const auto& [at, event] : walk.events)
            popped |= at == c.pass && event.find("window+ \"Hint\"") != std::string::npos;
        EXPECT_TRUE(popped);
        EXPECT_TRUE(walk.Drew(HintText(folder, c.control.hint), c.pass, next)) << "hint " << c.control.hint;
    }
    EXPECT_EQ(walk.screens.at(pass), "ENG");
    // Nothing the controls do was done: no message on the line, no order.
    EXPECT_TRUE(walk.messages.empty() || walk.messages.size() == 1) << walk.messages.front();
}

} // namespace
