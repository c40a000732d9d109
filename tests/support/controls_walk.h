// A walk of the game program driven by an input table of clicks and keys,
// read back from its trace (the texts drawn between the table's passes, the
// message line, the logs, clips and films opened, the windows made and
// removed), its state and ship lines and its captured frames.
#pragma once

#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace controls_walk {

namespace fs = std::filesystem;

// A text the trace says was drawn, with the last pass the table marked
// before it (-1 before the first).
struct DrawnText {
    long pass;
    int x, y;
    std::string text;
};

struct ControlsRun {
    GameRun run;
    std::map<long, std::string> screens;            // by pass: the screen then current
    std::map<std::pair<long, std::string>, int> ai; // by pass and ship name: the AI state running
    std::vector<DrawnText> texts;
    std::vector<std::string> messages; // the message line's texts, in order
    // By pass: the lines the message log was given, the clips and the
    // films opened.
    std::vector<std::pair<long, std::string>> logs, clips, films, clipboard;
    // By pass: the hint mode's switches, the windows made and removed, the
    // message line's texts and the hard points' targets, each its trace
    // line after the frame number.
    std::vector<std::pair<long, std::string>> events;

    // Whether the text was drawn after the table marked pass `from` (a
    // "state" line) and before it marked pass `to`,
    // within the rectangle (inclusive).
    bool Drew(const std::string& text, long from, long to, int left = 0, int top = 0, int right = 639,
              int bottom = 479) const
    {
        for (const DrawnText& t : texts)
            if (t.pass >= from && t.pass < to && t.text == text && t.x >= left && t.x <= right && t.y >= top &&
                t.y <= bottom)
                return true;
        return false;
    }
    // The last text drawn in the rectangle before pass `to`.
    std::string LastIn(long to, int left, int top, int right, int bottom) const
    {
        std::string last;
        for (const DrawnText& t : texts)
            if (t.pass < to && t.x >= left && t.x <= right && t.y >= top && t.y <= bottom)
                last = t.text;
        return last;
    }
};

class ControlsWalk : public ::testing::Test {
protected:
    explicit ControlsWalk(const std::string& name) : scratch{name} {}

    ControlsRun Run(const std::string& table, const std::vector<std::string>& args = {"-w"})
    {
        std::ofstream(folder / "table.txt") << table;
        const fs::path trace = folder / "trace.txt";
        fs::remove(trace);
        ControlsRun walk;
        walk.run = RunGame(args,
                           {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "KELVANDRIST_UNPACED=1",
                            "KELVANDRIST_FRAME_SECONDS=0.05", "KELVANDRIST_INPUT=" + (folder / "table.txt").string(),
                            "KELVANDRIST_TRACE=" + trace.string()},
                           folder);
        const std::regex state(R"(state (\d+) screen=(\S*) )");
        const std::regex ship(R"(^ship (\d+) (.+) destroyed=\d hits=\d+ hull=-?\d+ at=\S+ lds=\d ai=(\d+))");
        std::istringstream lines(walk.run.output);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, state))
                walk.screens[std::stol(m[1])] = m[2];
            else if (std::regex_search(line, m, ship))
                walk.ai[{std::stol(m[1]), m[2]}] = std::stoi(m[3]);
        }
        const std::regex pass(R"(^\d+ pass (\d+)$)");
        const std::regex message(R"re(^\d+ message "(.*)"$)re");
        const std::regex event(R"re(^\d+ (log|clip|film|clipboard) "(.*)"$)re");
        const std::regex text(R"re(^\d+ text (-?\d+) (-?\d+) -?\d+ -?\d+ "(.*)"$)re");
        const std::regex windowEvent(R"(^\d+ ((hintmode|window\+|window-|message|hardpoint) .*)$)");
        std::ifstream in(trace, std::ios::binary);
        long at = -1;
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_match(line, m, pass))
                at = std::stol(m[1]);
            else if (std::regex_match(line, m, text))
                walk.texts.push_back({at, std::stoi(m[1]), std::stoi(m[2]), Unquoted(m[3])});
            else if (std::regex_match(line, m, message))
                walk.messages.push_back(Unquoted(m[1]));
            else if (std::regex_match(line, m, event))
                (m[1] == "log"         ? walk.logs
                 : m[1] == "clip"      ? walk.clips
                 : m[1] == "clipboard" ? walk.clipboard
                                       : walk.films)
                    .emplace_back(at, Unquoted(m[2]));
            if (std::regex_match(line, m, windowEvent))
                walk.events.emplace_back(at, m[1]);
        }
        return walk;
    }

    static std::string Unquoted(const std::string& quoted)
    {
        std::string out;
        for (std::size_t i = 0; i < quoted.size(); ++i) {
            if (quoted[i] == '\\' && i + 1 < quoted.size())
                ++i, out += quoted[i] == 'n' ? '\n' : quoted[i];
            else
                out += quoted[i];
        }
        return out;
    }

    ScratchFolder scratch;
    const fs::path& folder = scratch.Path();
};

// How many pixels of the rectangle differ between two frames.
inline int Changed(const std::string& a, const std::string& b, int left, int top, int right, int bottom)
{
    int changed = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * 640 + x;
            changed += a.size() > at && b.size() > at && a[at] != b[at];
        }
    return changed;
}

// The pass (the last one the table marked) at which the first event of the
// list holding the text was traced; -2 when there is none.
inline long PassOf(const std::vector<std::pair<long, std::string>>& events, const std::string& part)
{
    for (const auto& [pass, text] : events)
        if (text.find(part) != std::string::npos)
            return pass;
    return -2;
}

} // namespace controls_walk
