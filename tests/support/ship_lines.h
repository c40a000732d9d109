// The lines a walked game prints for its input table's "state" and "ships"
// events (game/inputscript.h), read back by pass: which screen and station
// were up, how far the mission's end had gone, the frames shown so far,
// each ship's tally, hull, place, AI state, velocity and the ship it is
// docked to, and the player's ship with its weapons target and its last
// attacker.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// A ship as a "ships" line printed it.
struct ShipLine {
    std::string name;
    bool destroyed = false; // by the player: the tally counts the player's kills
    bool gone = false;      // no longer there, destroyed otherwise
    bool parked = false;    // left behind in a star system the player left
    int hits = 0;           // the player's hits on it
    int hull = -1;          // percent; -1 once it is gone
    double x = 0, y = 0, z = 0;
    bool lds = false;
    int ai = 0;          // the state on top of its AI stack
    bool inBelt = false; // inside an asteroid belt of the star system
    double vx = 0, vy = 0, vz = 0;
    std::string docked;  // the ship it is coupled to; empty while it flies free
    std::string towed;   // the LDS field that tows it; empty outside any
    bool braked = false; // held by a disruptor
    int colour = 0;      // a gate member's marker colour; 0 for none
    int gate = -1;       // a gate's state: its members' colour, 13 while they disagree
    int screen[4] = {};  // left, top, right, bottom as last drawn, from the view's middle
};

// A "player" line: the ship the player flies, its weapons target and the
// last ship that hit it (empty for none).
struct PlayerLine {
    std::string name;
    double x = 0, y = 0, z = 0;
    std::string target, attacker;
};

// A "state" line, with the "shown" and "score" lines that follow it.
struct StateLine {
    std::string screen;
    int station = 0;
    int end = 0;     // 0 in flight, 1 the flight over, 2 the debrief
    long shown = -1; // the frames the host was given to show so far
    int score = 0;
    std::optional<int> rating; // the score in percent of the mission's maximum
};

struct WalkLines {
    std::map<long, StateLine> states;
    std::map<long, std::vector<ShipLine>> ships;
    std::map<long, PlayerLine> player;

    // Every line of the ship of that name, by pass (the first ship of the
    // name at each pass).
    std::map<long, ShipLine> Track(const std::string& name) const
    {
        std::map<long, ShipLine> track;
        for (const auto& [pass, fleet] : ships)
            for (const ShipLine& ship : fleet)
                if (ship.name == name) {
                    track.emplace(pass, ship);
                    break;
                }
        return track;
    }

    // The rating of the last "state" line: what the mission summary shows
    // of the score so far.
    std::optional<int> LastRating() const { return states.empty() ? std::nullopt : states.rbegin()->second.rating; }

    // How many ships of that name the line of that pass lists.
    int Count(long pass, const std::string& name) const
    {
        int count = 0;
        if (auto at = ships.find(pass); at != ships.end())
            for (const ShipLine& ship : at->second)
                count += ship.name == name;
        return count;
    }
};

// A won mission rates at most 100 %; a perfect run (every objective scored
// and every hostile ship destroyed) at least 90 %.
inline bool RatedAsAPerfectWin(std::optional<int> rating)
{
    return rating && *rating >= 90 && *rating <= 100;
}

inline WalkLines ReadWalkLines(const std::string& output)
{
    WalkLines walk;
    const std::regex state(R"(^state (\d+) screen=(\S*) station=(-?\d+) end=(-?\d+))"), shown(R"(^shown (\d+) (\d+))");
    const std::regex ship(R"(^ship (\d+) (.+?) destroyed=(\d) hits=(\d+)( gone| parked)?(?: hull=(-?\d+) )"
                          R"(at=(\S+),(\S+),(\S+) lds=(\d) ai=(\d+))?)");
    const std::regex velocity(R"( velocity=(\S+),(\S+),(\S+))"), docked(R"x( docked="([^"]*)")x"),
        towed(R"x( towed="([^"]*)")x");
    const std::regex screen(R"( screen=(-?\d+),(-?\d+),(-?\d+),(-?\d+))");
    const std::regex colour(R"( colour=(\d+))"), gate(R"( gate=(-?\d+))");
    const std::regex score(R"(^score (\d+) (-?\d+) rating=(-?\d+|none))");
    const std::regex player(R"(^player (\d+) (.+?) kind=-?\d+ at=(\S+),(\S+),(\S+) )");
    const std::regex target(R"x( target="([^"]*)")x"), attacker(R"x( attacker="([^"]*)")x");
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, player)) {
            PlayerLine p;
            p.name = m[2];
            p.x = std::stod(m[3]), p.y = std::stod(m[4]), p.z = std::stod(m[5]);
            std::smatch more;
            if (std::regex_search(line, more, target))
                p.target = more[1];
            if (std::regex_search(line, more, attacker))
                p.attacker = more[1];
            walk.player[std::stol(m[1])] = p;
        } else if (std::regex_search(line, m, state)) {
            StateLine& state = walk.states[std::stol(m[1])];
            state.screen = m[2];
            state.station = std::stoi(m[3]);
            state.end = std::stoi(m[4]);
        } else if (std::regex_search(line, m, shown)) {
            walk.states[std::stol(m[1])].shown = std::stol(m[2]);
        } else if (std::regex_search(line, m, score)) {
            StateLine& state = walk.states[std::stol(m[1])];
            state.score = std::stoi(m[2]);
            state.rating = m[3] == "none" ? std::nullopt : std::optional<int>(std::stoi(m[3]));
        } else if (std::regex_search(line, m, ship)) {
            ShipLine s;
            s.name = m[2];
            s.destroyed = m[3] == "1";
            s.hits = std::stoi(m[4]);
            s.gone = m[5] == " gone";
            s.parked = m[5] == " parked";
            if (m[6].matched) {
                s.hull = std::stoi(m[6]);
                s.x = std::stod(m[7]), s.y = std::stod(m[8]), s.z = std::stod(m[9]);
                s.lds = m[10] == "1";
                s.ai = std::stoi(m[11]);
                s.inBelt = line.size() >= 5 && line.compare(line.size() - 5, 5, " belt") == 0;
                std::smatch more;
                if (std::regex_search(line, more, velocity))
                    s.vx = std::stod(more[1]), s.vy = std::stod(more[2]), s.vz = std::stod(more[3]);
                if (std::regex_search(line, more, docked))
                    s.docked = more[1];
                if (std::regex_search(line, more, towed))
                    s.towed = more[1];
                s.braked = line.find(" braked") != std::string::npos;
                if (std::regex_search(line, more, colour))
                    s.colour = std::stoi(more[1]);
                if (std::regex_search(line, more, gate))
                    s.gate = std::stoi(more[1]);
                if (std::regex_search(line, more, screen))
                    for (int i = 0; i < 4; ++i)
                        s.screen[i] = std::stoi(more[i + 1]);
            }
            walk.ships[std::stol(m[1])].push_back(s);
        }
    }
    return walk;
}

// The pass at which the mission's "Mission complete." first showed (the
// trace's lines start with their pass); 0 when the mission was not won.
inline long WonAt(const std::string& trace)
{
    const std::size_t won = trace.find("\"Mission complete.");
    if (won == std::string::npos)
        return 0;
    const std::size_t line = trace.rfind('\n', won);
    return std::atol(trace.c_str() + (line == std::string::npos ? 0 : line + 1));
}

// The input table's pass at a frame of the trace: the trace counts frames
// from its own start and marks the pass of each "state" event ("<frame>
// pass <pass>"); a frame is as many passes on from the last mark before it
// (from the first mark when none is before it), or itself when there is
// no mark.
inline long PassAtTraceFrame(const std::string& trace, long frame)
{
    long pass = frame;
    bool marked = false;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        long at = 0, number = 0;
        char rest = 0;
        if (std::sscanf(line.c_str(), "%ld pass %ld%c", &at, &number, &rest) != 2)
            continue;
        if (at > frame && marked)
            break;
        pass = number + (frame - at);
        marked = true;
        if (at > frame)
            break;
    }
    return pass;
}

// An input table's lines sorted by pass, as the game reads them; lines of
// one pass keep their order.
inline std::string SortedByPass(const std::string& table)
{
    std::vector<std::string> rows;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const std::string& a, const std::string& b) { return std::stol(a) < std::stol(b); });
    std::string sorted;
    for (const std::string& row : rows)
        sorted += row + "\n";
    return sorted;
}

// Mission 6's way to Tarsis from pass `at` (the objectives closed): COM's
// star map, T for Tarsis (the one star marked), Select, Jump, the map
// closed again; with `fly`, NAV and its approach order (2) to the courier,
// the NAV target.
inline std::string FarPassageJump(long at, bool fly)
{
    std::string table = std::to_string(at) + " click CMDObjv\n" + std::to_string(at + 40) + " click CMDGlobal\n" +
                        std::to_string(at + 90) + " key T\n" + std::to_string(at + 110) + " click BtNavSelect\n" +
                        std::to_string(at + 130) + " click BtCapsule\n" + std::to_string(at + 150) +
                        " click CMDGlobal\n";
    if (fly)
        table += std::to_string(at + 170) + " key F2\n" + std::to_string(at + 190) + " key 2\n";
    return table;
}

// The README's way of fighting, as input table lines from `first` to before
// `last`: Enter (fire at the target) every fourth pass, T (the nearest
// hostile) every ten seconds, and the "ships" lines, with the "state" line
// when asked, every `report` passes.
inline std::string FightTable(long first, long last, long report, bool state = false)
{
    std::string table;
    for (long pass = first; pass < last; pass += 2) {
        if (pass % report == 0) {
            table += std::to_string(pass) + " ships\n";
            if (state)
                table += std::to_string(pass) + " state\n";
        } else if (pass % 200 == 2) {
            table += std::to_string(pass) + " key T\n";
        } else if (pass % 4 == 0) {
            table += std::to_string(pass) + " key Return\n";
        }
    }
    return table;
}
