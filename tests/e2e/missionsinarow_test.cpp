// Missions flown one after another in one run of the game, as a player who
// plays again without restarting flies them: the end of each mission ends
// the 3D framework and frees its pixelmaps, and the next mission's start
// must make again whatever it needs of them. The game program runs on the
// dummy drivers under the sanitizers, so a mission that reads what the last
// one freed ends the run with a report.
//
// A mission flown after another must be the mission flown alone: with the
// same seed and the same inputs from its launch, a fresh run of the game
// and a run that flew other missions first show the same ships in the same
// places, the same texts on the bridge and the summary (clock, score,
// rating, HUD lines), the same frames (sky, planets, palette), and record
// the mission's own score in the career.
#include "tests/support/career_file.h"
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/mission_recipes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The screen each "state" line of the table names, by pass, and the number
// of ships each "ships" line lists.
struct Walk {
    GameRun run;
    std::map<long, std::string> screens;
    std::map<long, int> ships;
};

Walk RunWalk(const fs::path& folder, const std::string& table)
{
    std::ofstream(folder / "table.txt") << table;
    Walk walk;
    walk.run = RunGame({"-w"}, WalkEnvironment(folder), folder);
    const std::regex state(R"(state (\d+) screen=(\S*))"), ship(R"(^ship (\d+) )");
    std::istringstream lines(walk.run.output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, state))
            walk.screens[std::stol(m[1])] = m[2];
        else if (std::regex_search(line, m, ship))
            ++walk.ships[std::stol(m[1])];
    }
    return walk;
}

} // namespace

// Instant Action flown three times from the home screen: each flight has
// its ships, ends on the home screen, and the run ends cleanly.
TEST(MissionsInARow, InstantActionFlownThreeTimesInOneRun)
{
    ScratchFolder scratch{"missionsinarow"};
    const fs::path folder = CopyDemoData(scratch.Path());
    std::string table = "100 state\n";
    const long starts[] = {120, 620, 1120};
    for (const long start : starts) {
        const auto at = [start](long after, const char* what) {
            return std::to_string(start + after) + " " + what + "\n";
        };
        table += at(0, "click FrActSq") + at(180, "state") + at(180, "ships") + at(280, "key Q") +
                 at(380, "key Q") + at(480, "state");
    }
    table += "1700 quit\n";
    Walk walk = RunWalk(folder, table);
    ASSERT_EQ(walk.run.hung, "") << walk.run.output;
    EXPECT_EQ(walk.run.exitCode, 0) << walk.run.output;
    EXPECT_EQ(walk.screens.at(100), "FrontHome") << walk.run.output;
    for (const long start : starts) {
        SCOPED_TRACE(start);
        EXPECT_EQ(walk.screens.at(start + 180), "COM") << walk.run.output;
        EXPECT_EQ(walk.ships[start + 180], 3) << "the corvette and the first wave";
        EXPECT_EQ(walk.screens.at(start + 480), "FrontHome");
    }
    EXPECT_EQ(walk.run.output.find("AddressSanitizer"), std::string::npos) << walk.run.output;
}

namespace {

constexpr uint32_t kSeed = 3;
constexpr long kShipsStep = 50;

// Where a mission is launched from, and where its end leads.
enum class Front {
    Home,
    Timeline
};

// One mission of a walk. Its passes count from its launch (the click on
// "Instant Action" on the home screen or "Play" on the timeline), which
// comes `pick` passes after the front end is reached, after the lines of
// the `prelude` (passes from the front end reached: a mission chosen on
// the timeline's list). The flight's "ships" lines are printed every
// kShipsStep passes from `reportFrom` to `reportTo`; at each look the
// texts drawn and a captured frame are kept. `length` passes after the
// launch the front end it ends on is ready for the next click.
struct Leg {
    std::string name;
    Front from = Front::Timeline;
    std::string prelude;
    long pick = 0;
    std::string flight;
    long reportFrom = 0, reportTo = 0;
    std::vector<long> looks;
    long length = 0;
    Front endsOn = Front::Timeline;
    const char* button = nullptr; // the launch's own: "Instant Action" or "Play" when none
};

// What one leg of a walk showed, by pass from its launch.
struct LegSeen {
    std::map<long, std::vector<std::string>> ships; // the "ships" and "player" lines, without their pass
    std::map<long, std::string> states;             // the "state" lines, without their pass
    std::map<long, std::vector<std::string>> texts; // each look's drawn texts, without their frame
    std::map<long, std::string> frames;             // each look's captured frame (PPM)
    std::vector<std::string> systems;               // the star systems entered
    int hintsStanding = 0;                          // hint windows shown and not yet removed
    std::vector<std::string> events;                // the trace's events but texts, by frame from the first screen
};

struct WalkSeen {
    GameRun run;
    std::vector<LegSeen> legs;
    std::string slot; // the captain's career file at the end
};

// "<pass> <event>" lines.
std::string At(long pass, const std::string& event)
{
    return std::to_string(pass) + " " + event + "\n";
}

// The input lines of a leg's flight shifted by `by` passes.
std::string Shifted(const std::string& lines, long by)
{
    std::string shifted;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        long pass = 0;
        words >> pass;
        std::string rest;
        std::getline(words, rest);
        shifted += std::to_string(pass + by) + rest + "\n";
    }
    return shifted;
}


// A career file's total score and the score of one mission.
int32_t I32(const std::string& bytes, std::size_t at)
{
    if (bytes.size() < at + 4)
        return -9999;
    return static_cast<int32_t>(uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                                uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24);
}
int32_t CareerTotal(const std::string& slot) { return I32(slot, 30); }
int32_t CareerScore(const std::string& slot, int mission) { return I32(slot, 1040 + 4 * mission); }

// Flies the legs one after another in one run of the game, from its home
// screen, with the career given (none when empty), and reads back what
// each leg showed.
WalkSeen FlyLegs(const fs::path& folder, const std::vector<Leg>& legs, const std::string& career,
                 const HangGuard& guard = {})
{
    CopyDemoData(folder);
    if (!career.empty())
        std::ofstream(folder / "zqk/slot0.sav", std::ios::binary) << career;
    std::string table = At(100, "state");
    long pass = 120;
    Front at = Front::Home;
    std::vector<long> starts, launches;
    for (std::size_t i = 0; i < legs.size(); ++i) {
        const Leg& leg = legs[i];
        starts.push_back(pass);
        if (leg.from == Front::Timeline && at == Front::Home) {
            table += At(pass, "click FrRosSq") + At(pass + 140, "click RosSlot");
            pass += 430;
        } else if (leg.from == Front::Home && at == Front::Timeline) {
            // Esc twice: the timeline to the roster, the roster home.
            table += At(pass, "key Escape") + At(pass + 150, "key Escape");
            pass += 430;
        }
        pass += 30;
        table += Shifted(leg.prelude, pass);
        const long launch = pass + leg.pick;
        launches.push_back(launch);
        // The pointer comes from the same place for every launch (a button
        // it already rests on takes the click a frame sooner), and the
        // launch waits for the same phase of the game clock, which the
        // HUD's blinking follows.
        table += At(launch - 20, "move 1 1") + At(launch - 10, "align 200");
        const char* button = leg.button ? leg.button : leg.from == Front::Home ? "click FrActSq"
                                                                               : "click TimPlayMN";
        table += At(launch, button) + At(launch, "state");
        table += Shifted(leg.flight, launch);
        for (long p = leg.reportFrom; p <= leg.reportTo; p += kShipsStep)
            table += At(launch + p, "ships") + At(launch + p, "state");
        for (const long look : leg.looks) {
            const fs::path shot = folder / ("shot" + std::to_string(i) + "_" + std::to_string(look) + ".ppm");
            table += At(launch + look, "state") + At(launch + look + 1, "shot " + shot.string()) +
                     At(launch + look + 2, "state");
        }
        pass = launch + leg.length;
        at = leg.endsOn;
    }
    table += At(pass, "quit");
    std::ofstream(folder / "table.txt") << SortedByPass(table);

    WalkSeen seen;
    seen.run = RunGame({"-w"}, WalkEnvironment(folder, true, kSeed), folder, guard);
    seen.legs.resize(legs.size());
    // The leg a pass belongs to, and the pass from its launch.
    constexpr std::size_t kNoLeg = static_cast<std::size_t>(-1);
    const auto legOf = [&](long p) {
        if (starts.empty() || p < starts[0])
            return kNoLeg;
        std::size_t i = 0;
        while (i + 1 < starts.size() && p >= starts[i + 1])
            ++i;
        return i;
    };
    std::istringstream output(seen.run.output);
    const std::regex report(R"(^(ship|player|state) (\d+) (.*)$)");
    for (std::string line; std::getline(output, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, report))
            continue;
        const long p = std::stol(m[2]);
        const std::size_t i = legOf(p);
        if (i == kNoLeg)
            continue;
        // The launch's own line marks where the leg's trace begins; the
        // front end it shows is not the mission's.
        if (m[1] == "state" && p != launches[i])
            seen.legs[i].states[p - launches[i]] = m[3];
        else if (m[1] == "state")
            continue;
        else
            seen.legs[i].ships[p - launches[i]].push_back(std::string(m[1]) + " " + std::string(m[3]));
    }
    // A leg's events are taken from the mission's first screen (what the
    // front end shows as the launch is clicked is no part of it) up to the
    // frame of its last look or report.
    std::istringstream trace(Slurp(folder / "trace.txt"));
    long marked = -1;
    std::vector<long> firstFrames(legs.size(), -1), lastFrames(legs.size(), -1);
    const auto lastLook = [&](std::size_t i) {
        long last = legs[i].reportFrom <= legs[i].reportTo ? legs[i].reportTo : 0;
        for (const long look : legs[i].looks)
            last = std::max(last, look + 2);
        return launches[i] + last;
    };
    for (std::string line; std::getline(trace, line);) {
        std::istringstream words(line);
        long frame = 0;
        std::string event;
        words >> frame >> event;
        std::string fields;
        std::getline(words, fields);
        if (event == "pass") {
            marked = std::stol(fields);
            const std::size_t i = legOf(marked);
            if (i != kNoLeg && marked == lastLook(i) && lastFrames[i] < 0)
                lastFrames[i] = frame;
            continue;
        }
        const std::size_t i = legOf(marked);
        if (i == kNoLeg)
            continue;
        if (event == "screen" && marked >= launches[i] && firstFrames[i] < 0)
            firstFrames[i] = frame;
        if (event != "text" && firstFrames[i] >= 0 && (lastFrames[i] < 0 || frame <= lastFrames[i]))
            seen.legs[i].events.push_back(std::to_string(frame - firstFrames[i]) + " " + event + fields);
        const long look = marked - launches[i];
        if (event == "system")
            seen.legs[i].systems.push_back(fields);
        else if ((event == "window+" || event == "window-") && fields.find("\"Hint\"") != std::string::npos)
            seen.legs[i].hintsStanding += event == "window+" ? 1 : -1;
        // The texts of a look's two frames; an empty one is the message
        // log's blinking cursor, which follows the frame count.
        else if (event == "text" && fields.find("\"\"") == std::string::npos &&
                 std::find(legs[i].looks.begin(), legs[i].looks.end(), look) != legs[i].looks.end())
            seen.legs[i].texts[look].push_back(fields);
    }
    for (std::size_t i = 0; i < legs.size(); ++i)
        for (const long look : legs[i].looks)
            seen.legs[i].frames[look] =
                Slurp(folder / ("shot" + std::to_string(i) + "_" + std::to_string(look) + ".ppm"));
    seen.slot = Slurp(folder / "zqk/slot0.sav");
    return seen;
}

// A walk to fly: its legs, the career it starts from, and what it saw.
struct Flown {
    std::string name;
    std::vector<Leg> legs;
    std::string career;
    WalkSeen seen;
};

// Flies the walks side by side, each in a scratch folder of its own.
void FlyAll(const ScratchFolder& scratch, std::vector<Flown>& walks)
{
    std::vector<std::thread> runs;
    for (Flown& walk : walks)
        runs.emplace_back([&] { walk.seen = FlyLegs(scratch / walk.name, walk.legs, walk.career); });
    for (std::thread& run : runs)
        run.join();
}

// The run ended cleanly: no hang, no sanitizer report, exit code 0.
void ExpectCleanRun(const Flown& walk)
{
    SCOPED_TRACE(walk.name);
    EXPECT_EQ(walk.seen.run.hung, "") << walk.seen.run.output;
    EXPECT_EQ(walk.seen.run.output.find("Sanitizer"), std::string::npos) << walk.seen.run.output;
    EXPECT_EQ(walk.seen.run.output.find("runtime error"), std::string::npos) << walk.seen.run.output;
    EXPECT_EQ(walk.seen.run.exitCode, 0) << walk.seen.run.output;
}

// The texts that one list holds and the other does not, as many times as
// the one holds them more: "a b | c" for a and b only in the first, c only
// in the second; empty when the lists hold the same.
std::string Unmatched(const std::vector<std::string>& first, const std::vector<std::string>& second)
{
    std::multiset<std::string> a(first.begin(), first.end()), b(second.begin(), second.end());
    std::string onlyA, onlyB;
    for (const std::string& text : a)
        if (a.count(text) > b.count(text) && onlyA.find(text) == std::string::npos)
            onlyA += text + " ";
    for (const std::string& text : b)
        if (b.count(text) > a.count(text) && onlyB.find(text) == std::string::npos)
            onlyB += text + " ";
    return onlyA.empty() && onlyB.empty() ? "" : onlyA + "| " + onlyB;
}

// The texts in the HUD's colour (its clock, lines and counters, COM's game
// clock) and those of the summary panel, which draws in the fonts' own
// colours (-1); the bridge's other panels blink and redraw by their own
// counts, which run on from program start.
std::vector<std::string> HudTexts(const std::vector<std::string>& texts)
{
    std::vector<std::string> kept;
    for (const std::string& text : texts) {
        std::istringstream fields(text);
        std::string x, y;
        int colour = 0;
        fields >> x >> y >> colour;
        if (colour == 64 || colour == -1)
            kept.push_back(text);
    }
    return kept;
}

// How many pixels of two captured frames (PPM files of one size) differ.
std::size_t PixelsApart(const std::string& a, const std::string& b)
{
    std::size_t apart = 0;
    for (std::size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        apart += a.compare(i, 3, b, i, 3) != 0;
    return apart;
}

// Every text drawn, for a comparison of all that a player reads.
std::vector<std::string> AllTexts(const std::vector<std::string>& texts)
{
    return texts;
}

// Mission B flown after others is B flown alone: ships, places, screens,
// texts (those that `compared` keeps), frames and star systems, pass by
// pass from its launch.
void ExpectSameFlight(const LegSeen& after, const LegSeen& alone,
                      std::vector<std::string> (*compared)(const std::vector<std::string>&) = HudTexts)
{
    ASSERT_FALSE(alone.ships.empty()) << "the mission was flown alone";
    EXPECT_EQ(after.states, alone.states);
    for (const auto& [pass, lines] : alone.ships) {
        SCOPED_TRACE("ships at pass " + std::to_string(pass));
        ASSERT_TRUE(after.ships.count(pass));
        EXPECT_EQ(after.ships.at(pass), lines);
    }
    for (const auto& [look, texts] : alone.texts) {
        SCOPED_TRACE("texts at pass " + std::to_string(look));
        ASSERT_TRUE(after.texts.count(look));
        EXPECT_EQ(Unmatched(compared(after.texts.at(look)), compared(texts)), "")
            << "drawn after another mission | drawn alone";
    }
    for (const auto& [look, frame] : alone.frames) {
        SCOPED_TRACE("frame at pass " + std::to_string(look));
        ASSERT_FALSE(frame.empty()) << "the frame was captured";
        ASSERT_TRUE(after.frames.count(look) && after.frames.at(look).size() == frame.size());
        EXPECT_LT(PixelsApart(after.frames.at(look), frame), frame.size() / 3 / 20)
            << "the same sky, planets, ships and palette";
    }
    EXPECT_EQ(after.systems, alone.systems);
    // The same events on the same frames from the launch: screens, films,
    // sounds, windows, log lines.
    const std::size_t common = std::min(after.events.size(), alone.events.size());
    std::size_t first = 0;
    while (first < common && after.events[first] == alone.events[first])
        ++first;
    EXPECT_EQ(first, alone.events.size()) << "the first event apart: "
                                          << (first < after.events.size() ? after.events[first] : "none") << " | "
                                          << (first < alone.events.size() ? alone.events[first] : "none");
    EXPECT_EQ(after.events.size(), alone.events.size());
}

// Q in flight ends the flight, the second Q the mission (not won); the
// timeline or the home screen is ready 300 passes after the second.
std::string LeaveAt(long pass)
{
    return At(pass, "key Q") + At(pass + 100, "key Q");
}

// The README's fight from the objectives closed: WEP, T, the turret (G
// twice), then Enter again and again and T now and then, up to `last`.
std::string Fight(long from, long last)
{
    return ReadmeFight(from, last, 1000);
}

// The first Q, its summary looked at 50 passes later, and the mission left.
constexpr long kLeave = 1100;

// A campaign mission flown only to look: the objectives closed, NAV, the
// bridge looked at, and left with Q (its summary looked at too).
Leg LookedAt(const std::string& name)
{
    Leg leg;
    leg.name = name;
    leg.flight = At(kObjectivesClosed, "click CMDObjv") + At(kObjectivesClosed + 30, "key F2") + LeaveAt(kLeave);
    leg.reportFrom = kObjectivesClosed + 40;
    leg.reportTo = kLeave;
    leg.looks = {kObjectivesClosed + 100, kLeave - 20, kLeave + 50};
    leg.length = kLeave + 400;
    return leg;
}

// Instant Action from the home screen: the README's fight for half a
// minute (a raider or two fall), then left with Q.
Leg InstantAction()
{
    Leg leg;
    leg.name = "Instant Action";
    leg.from = leg.endsOn = Front::Home;
    constexpr long kEnd = 720;
    leg.flight = Fight(20, kEnd - 20) + LeaveAt(kEnd);
    leg.reportFrom = 100;
    leg.reportTo = kEnd;
    leg.looks = {60, 400, kEnd - 20, kEnd + 50};
    leg.length = kEnd + 400;
    return leg;
}

// Mission 7 flown to the separation: the objectives closed, NAV, Shift+S
// twice; the command section draws clear, and the mission is left with Q.
Leg LastStandSeparated()
{
    Leg leg = LookedAt("Last Stand, separated");
    leg.flight = At(kObjectivesClosed, "click CMDObjv") + At(kObjectivesClosed + 30, "key F2") +
                 At(kObjectivesClosed + 100, "key Left Shift+S") + At(kObjectivesClosed + 120, "key Left Shift+S") +
                 LeaveAt(kLeave);
    return leg;
}

// Mission 7 by its briefing up to the breach, and left with Q in the
// breach's minute while the HUD counts it down: the outpost's call
// answered, the probe out and linked back, the raiders fought (they fall
// at about 1550 passes after the launch, and the reactor is breached).
constexpr long kBreachLook = 1850, kBreachLeave = 1900;
Leg LastStandLeftInTheBreach()
{
    Leg leg;
    leg.name = "Last Stand, left in the breach";
    leg.flight = At(kObjectivesClosed, "click CMDObjv") + At(640, "key F2") + At(710, "key F1") +
                 At(1150, "click CmComButB") + At(1200, "key F3") + At(1220, "key M") + At(1240, "key Return");
    for (long pass = 1260; pass <= 1290; pass += 4)
        leg.flight += At(pass, "key =");
    leg.flight += At(1400, "click REMLink") + Fight(1420, kBreachLook - 10) + LeaveAt(kBreachLeave);
    leg.reportFrom = 1450;
    leg.reportTo = kBreachLeave;
    leg.looks = {kBreachLook};
    leg.length = kBreachLeave + 400;
    return leg;
}

// Mission 1 won by the README: the raider falls some 800 passes after the
// launch and the flight ends on its summary and debrief; Escape leads on to
// the timeline.
Leg PatrolWon()
{
    Leg leg;
    leg.name = "Patrol, won";
    constexpr long kEnd = 1300;
    leg.flight = At(kObjectivesClosed, "click CMDObjv") + Fight(640, kEnd - 20) + At(kEnd, "key Escape");
    leg.reportFrom = 700;
    leg.reportTo = kEnd;
    leg.length = kEnd + 500;
    return leg;
}

// Mission 3 fought for a while and left with Q.
Leg StrikeGroupLeft()
{
    Leg leg;
    leg.name = "Strike Group, left";
    leg.flight = At(kObjectivesClosed, "click CMDObjv") + Fight(640, 1000) + LeaveAt(1050);
    leg.reportFrom = 700;
    leg.reportTo = 1050;
    leg.length = 1050 + 400;
    return leg;
}

// Mission 6 won by the README: the star map's jump to Tarsis and NAV's
// approach to the courier; Q twice: the debrief, the timeline.
Leg FarPassageWon()
{
    Leg leg;
    leg.name = "Far Passage, won";
    const long at = kObjectivesClosed;
    leg.flight = At(at, "click CMDObjv") + At(at + 40, "click CMDGlobal") + At(at + 90, "key T") +
                 At(at + 110, "click BtNavSelect") + At(at + 130, "click BtCapsule") + At(at + 150, "click CMDGlobal") +
                 At(at + 170, "key F2") + At(at + 190, "key 2") + At(2300, "key Q") + At(2400, "key Q");
    leg.reportFrom = 700;
    leg.reportTo = 2300;
    leg.length = 2400 + 300;
    return leg;
}

// Mission 3 looked at, with its star map open over COM for the first
// seconds of its opening sweep.
Leg StrikeGroupWithTheMap()
{
    Leg leg = LookedAt("Strike Group, the map looked at");
    const long at = kObjectivesClosed;
    leg.flight = At(at, "click CMDObjv") + At(at + 20, "click CMDGlobal") + At(at + 70, "click CMDGlobal") +
                 At(at + 90, "key F2") + LeaveAt(kLeave);
    leg.looks = {at + 24, at + 40, at + 60, at + 100, 800, 950, kLeave - 20, kLeave + 50};
    return leg;
}

// Mission 7 picked from the timeline's list below mission 3, and left at
// NAV with hint mode on and the hint of the separation's button standing
// (the pointer rests where it asked for it).
Leg LastStandLeftWithAHint()
{
    Leg leg = LookedAt("Last Stand, left with a hint");
    leg.prelude = At(0, "click 295 375");
    leg.pick = 60;
    const long at = kObjectivesClosed;
    leg.flight = At(at, "click CMDObjv") + At(at + 30, "key F2") + At(at + 50, "key Left Shift+/") +
                 At(at + 60, "click NavButt7") + LeaveAt(kLeave);
    return leg;
}

// Mission 1 launched from the timeline and, once its objectives are
// closed, replaced by mission 3's script dropped on the window; left with
// Q, its summary looked at.
Leg PatrolReplacedByStrikeGroup()
{
    Leg leg = LookedAt("Patrol, replaced by a dropped Strike Group");
    leg.flight = At(kObjectivesClosed, "click CMDObjv") +
                 At(kObjectivesClosed + 20, "drop zqk/resource/scripts/missions/mission03.scr") + LeaveAt(kLeave);
    return leg;
}

// A mission left at once: Q while its briefing plays.
Leg LeftAtOnce(const std::string& name)
{
    Leg leg;
    leg.name = name + ", left at once";
    leg.flight = LeaveAt(20);
    leg.length = 20 + 400;
    return leg;
}

// Whether a look's texts hold one that contains `part`.
bool Shows(const LegSeen& leg, long look, const std::string& part)
{
    if (!leg.texts.count(look))
        return false;
    for (const std::string& text : leg.texts.at(look))
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}

// Whether the last "ships" report of the leg lists a ship of that name.
bool Lists(const LegSeen& leg, const std::string& name)
{
    if (leg.ships.empty())
        return false;
    for (const std::string& line : leg.ships.rbegin()->second)
        if (line.starts_with("ship " + name + " "))
            return true;
    return false;
}

// Whether the player flies the ship of that name at the leg's last report.
bool Flies(const LegSeen& leg, const std::string& name)
{
    if (leg.ships.empty())
        return false;
    for (const std::string& line : leg.ships.rbegin()->second)
        if (line.starts_with("player " + name + " "))
            return true;
    return false;
}

} // namespace

// The pairs of missions a player flies in one evening, each mission B
// compared with B flown alone in a fresh run: Instant Action twice, then
// mission 8; mission 8 after mission 3; mission 2 after mission 1 won;
// mission 6 won after Instant Action, then mission 7 twice, separating the
// command section in both; mission 7 after mission 7 left in the breach or
// left at once; mission 3, its star map opened, after mission 7 left with
// a hint standing; mission 2 after mission 2 left at once; and mission 1
// replaced by mission 3's script dropped on the window.
// The second separation reads no model the first mission's end freed, no
// HUD text or clock, no sky, star map, hint or score carries into the next
// mission, the events come on the same frames, and the career keeps each
// mission's own score.
TEST(MissionsInARow, AMissionFlownAfterAnotherIsTheMissionFlownAlone)
{
    ScratchFolder scratch{"missionsinarow_pairs"};
    const Leg instant = InstantAction(), escort = LookedAt("Escort"), gate = LookedAt("Lagrange Gate"),
              lastStand = LastStandSeparated(), strikeWithTheMap = StrikeGroupWithTheMap();
    Leg gatePicked = gate;
    // The timeline's list holds mission 3 and, below it, mission 8.
    gatePicked.prelude = At(0, "click 295 375");
    gatePicked.pick = 60;
    const std::string allBefore8 = CareerWithMissionsCompleted({1, 2, 3, 4, 5, 6, 7}), allBefore7 = CareerWithMissionsCompleted({1, 2, 3, 4, 5, 6});
    enum Walked {
        InstantAlone,
        InstantInstantGate,
        GateAlone,
        StrikeGate,
        PatrolEscort,
        EscortAlone,
        ToTheLastStand,
        LastStandAlone,
        BreachLastStand,
        LeftLastStand,
        LastStandStrike,
        StrikeAlone,
        LeftEscort,
        PatrolDropped
    };
    std::vector<Flown> walks = {
        {"instant", {instant}, "", {}},
        {"instant_instant_gate", {instant, instant, gate}, allBefore8, {}},
        {"gate", {gate}, allBefore8, {}},
        {"strike_gate", {StrikeGroupLeft(), gatePicked}, CareerWithMissionsCompleted({1, 2, 4, 5, 6, 7}), {}},
        {"patrol_escort", {PatrolWon(), escort}, CareerWithMissionsCompleted({}), {}},
        {"escort", {escort}, CareerWithMissionsCompleted({1}), {}},
        {"instant_farpassage_laststand_laststand", {instant, FarPassageWon(), lastStand, lastStand}, CareerWithMissionsCompleted({1, 2, 3, 4, 5}), {}},
        {"laststand", {lastStand}, allBefore7, {}},
        {"breach_laststand", {LastStandLeftInTheBreach(), lastStand}, allBefore7, {}},
        {"left_laststand", {LeftAtOnce("Last Stand"), lastStand}, allBefore7, {}},
        {"laststand_strike", {LastStandLeftWithAHint(), strikeWithTheMap}, CareerWithMissionsCompleted({1, 2, 4, 5, 6}), {}},
        {"strike", {strikeWithTheMap}, CareerWithMissionsCompleted({1, 2, 4, 5, 6}), {}},
        {"left_escort", {LeftAtOnce("Escort"), escort}, CareerWithMissionsCompleted({1}), {}},
        {"patrol_dropped", {PatrolReplacedByStrikeGroup()}, CareerWithMissionsCompleted({}), {}},
    };
    FlyAll(scratch, walks);
    for (const Flown& walk : walks)
        ExpectCleanRun(walk);
    const auto leg = [&](Walked walk, std::size_t i) -> const LegSeen& {
        static const LegSeen none;
        return i < walks[walk].seen.legs.size() ? walks[walk].seen.legs[i] : none;
    };

    // Each walk flew the missions it meant to.
    EXPECT_TRUE(Lists(leg(StrikeGate, 0), "Raider Lead"));
    EXPECT_TRUE(Lists(leg(StrikeGate, 1), "Ring One")) << "mission 8 picked from the timeline's list";
    EXPECT_TRUE(Lists(leg(PatrolEscort, 1), "Hauler")) << "mission 1 won, mission 2 comes next";
    EXPECT_TRUE(Lists(leg(ToTheLastStand, 2), "Skarn Outpost")) << "mission 6 won, mission 7 comes next";
    EXPECT_TRUE(Shows(leg(BreachLastStand, 0), kBreachLook, "BREACH: ")) << "left in the breach's minute";
    for (const std::size_t i : {2, 3})
        EXPECT_TRUE(Flies(leg(ToTheLastStand, i), "Com Module")) << "the command section separated, leg " << i;

    struct Pair {
        const char* name;
        Walked after;
        std::size_t leg;
        Walked alone;
    };
    for (const Pair& pair : {Pair{"Instant Action after Instant Action", InstantInstantGate, 1, InstantAlone},
                             Pair{"mission 8 after Instant Action", InstantInstantGate, 2, GateAlone},
                             Pair{"mission 8 after mission 3", StrikeGate, 1, GateAlone},
                             Pair{"mission 2 after mission 1 won", PatrolEscort, 1, EscortAlone},
                             Pair{"mission 7 after mission 6 won", ToTheLastStand, 2, LastStandAlone},
                             Pair{"mission 7 after mission 7 separated", ToTheLastStand, 3, LastStandAlone},
                             Pair{"mission 7 after mission 7 left in the breach", BreachLastStand, 1, LastStandAlone},
                             Pair{"mission 7 after mission 7 left at once", LeftLastStand, 1, LastStandAlone},
                             Pair{"mission 3 after mission 7 left with a hint", LastStandStrike, 1, StrikeAlone},
                             Pair{"mission 2 after mission 2 left at once", LeftEscort, 1, EscortAlone}}) {
        SCOPED_TRACE(pair.name);
        ExpectSameFlight(leg(pair.after, pair.leg), leg(pair.alone, 0));
        // The HUD's clock is the mission's own: under a minute at the
        // first look, whatever flew before.
        const long first = pair.after == InstantInstantGate && pair.leg == 1 ? 60 : kObjectivesClosed + 100;
        EXPECT_TRUE(Shows(leg(pair.after, pair.leg), first, "\"T: 0:")) << "the mission's clock";
        EXPECT_FALSE(Shows(leg(pair.after, pair.leg), first, "BREACH")) << "no countdown of the last mission";
    }

    // A hint left standing over NAV as mission 7 ended went with the
    // flight: mission 3 starts without it.
    EXPECT_EQ(leg(LastStandStrike, 0).hintsStanding, 0) << "the hint asked for went with the flight";
    EXPECT_EQ(leg(LastStandStrike, 1).hintsStanding, 0);

    // A mission script dropped on the window is that mission: its summary
    // is titled with its own name, not the one it replaced.
    EXPECT_TRUE(Shows(leg(PatrolDropped, 0), kLeave + 50, "Strike Group"));
    EXPECT_FALSE(Shows(leg(PatrolDropped, 0), kLeave + 50, "Patrol"));
    EXPECT_TRUE(Lists(leg(PatrolDropped, 0), "Raider Lead")) << "mission 3's ships";

    // The career keeps mission 6's own score, which Instant Action's kills
    // before it do not swell.
    const std::string& slot = walks[ToTheLastStand].seen.slot;
    EXPECT_EQ(CareerScore(slot, 6), 1000);
    EXPECT_EQ(CareerTotal(slot), 5 * 400 + 1000);
}

namespace {

// Mission 3 watched from NAV for a minute and a half after its objectives
// close (its raiders fall on the corvette and the outpost), then left.
Leg StrikeGroupWatched()
{
    Leg leg;
    leg.name = "Strike Group, watched";
    constexpr long kEnd = 2400;
    leg.flight = At(kObjectivesClosed, "click CMDObjv") + At(kObjectivesClosed + 30, "key F2") + LeaveAt(kEnd);
    leg.reportFrom = kObjectivesClosed + 40;
    leg.reportTo = kEnd;
    leg.looks = {kObjectivesClosed + 100, kEnd - 20};
    leg.length = kEnd + 400;
    return leg;
}

// Mission 3 launched from the timeline, replaced by a mission script
// dropped on the window (a file of the walk's missions folder), which is
// flown for a while and left.
Leg StrikeGroupReplacedBy(const std::string& script)
{
    Leg leg;
    leg.name = "Strike Group, replaced by " + script;
    leg.flight = At(100, "drop zqk/resource/scripts/missions/" + script) + LeaveAt(700);
    leg.reportFrom = leg.reportTo = 650;
    leg.length = 700 + 400;
    return leg;
}

// Writes a mission script into the walk's missions folder (before the walk
// copies the demo data beside it).
void PutMission(const fs::path& walk, const std::string& name, const std::string& script)
{
    const fs::path missions = walk / "zqk/resource/scripts/missions";
    fs::create_directories(missions);
    std::ofstream(missions / name, std::ios::binary) << script;
}

} // namespace

// Mission 3 flown from the timeline after a mission that was dropped on its
// flight and left: mission 1 with one line that has its raider ignored by
// every target search (IGNORE_WEP), and the suite's statement mission,
// which writes every state of the script's statements that lives outside
// the item pools. Mission 3 is the mission flown alone: ships, texts,
// events; its raiders take on the corvette and the outpost as they do
// alone, whatever took the slot of the ship ignored before.
TEST(MissionsInARow, AMissionAfterOneWhoseScriptIgnoredAShipOrSetEveryStatementsStateIsTheMissionFlownAlone)
{
    ScratchFolder scratch{"missionsinarow_statements"};
    const std::string patrol = PatrolIgnoringItsRaider(), statements = StatementMission();
    ASSERT_FALSE(patrol.empty()) << "mission 1 gives its raider's attack order";
    ASSERT_FALSE(statements.empty());

    const Leg strike = StrikeGroupWatched();
    const std::string career = CareerWithMissionsCompleted({1, 2, 4, 5, 6});
    std::vector<Flown> walks = {
        {"strike", {strike}, career, {}},
        {"ignoring_strike", {StrikeGroupReplacedBy("ignoring.scr"), strike}, career, {}},
        {"statements_strike", {StrikeGroupReplacedBy("statements.scr"), strike}, career, {}},
    };
    PutMission(scratch / "ignoring_strike", "ignoring.scr", patrol);
    PutMission(scratch / "statements_strike", "statements.scr", statements);
    FlyAll(scratch, walks);
    for (const Flown& walk : walks)
        ExpectCleanRun(walk);
    const auto leg = [&](std::size_t walk, std::size_t i) -> const LegSeen& {
        static const LegSeen none;
        return i < walks[walk].seen.legs.size() ? walks[walk].seen.legs[i] : none;
    };
    for (const std::size_t walk : {1, 2}) {
        SCOPED_TRACE(walks[walk].name);
        EXPECT_TRUE(Lists(leg(walk, 0), "Raider") && !Lists(leg(walk, 0), "Raider Lead"))
            << "the dropped mission replaced mission 3";
        EXPECT_TRUE(Lists(leg(walk, 1), "Raider Lead")) << "mission 3 flown";
        ExpectSameFlight(leg(walk, 1), leg(0, 0));
    }
}

namespace {

// A flight of the evening as a leg of a walk, with the looks at what a
// player reads on the way: the first minute, each mission's glances at NAV
// (its order line) and at the star map (the star selected and the jump
// destinations offered), mission 7's breach as the HUD counts it down, and
// the won mission's debrief. Its ships and states are reported every 50
// passes up to the win.
Leg EveningLeg(const EveningFlight& flight)
{
    Leg leg;
    leg.name = flight.name;
    leg.from = leg.endsOn = flight.launch == EveningLaunch::InstantAction ? Front::Home : Front::Timeline;
    leg.prelude = flight.pick;
    leg.pick = flight.pickedBy;
    if (flight.launch == EveningLaunch::PlayAgain)
        leg.button = "click TimPlayMA";
    leg.flight = flight.flight;
    leg.length = flight.length;
    if (flight.mission == 99) {
        leg.reportFrom = 100;
        leg.reportTo = 720;
        leg.looks = {60, 400, 700, 770};
        return leg;
    }
    leg.reportFrom = kObjectivesClosed + 40;
    leg.reportTo = flight.wonBy;
    leg.looks = {kObjectivesClosed + 50, flight.wonBy};
    switch (flight.mission) {
    case 5:
        leg.looks.push_back(715);
        break;
    case 6:
        leg.looks.insert(leg.looks.end(), {705, 725, 785});
        break;
    case 7:
        for (const long step : kLastStandMapSteps)
            leg.looks.push_back(step + 20);
        leg.looks.insert(leg.looks.end(), {1850, kLastStandSeparation - 20});
        break;
    case 8:
        leg.looks.push_back(kGateFirstPress + 3 * kGatePressStep + 3 * kGateShotStep + 45);
        break;
    }
    return leg;
}

// A leg's "ships" and "player" lines read back as a walk's lines, by pass
// from its launch.
WalkLines LinesOf(const LegSeen& leg)
{
    std::string output;
    for (const auto& [pass, lines] : leg.ships)
        for (const std::string& line : lines) {
            const std::size_t blank = line.find(' ');
            output += line.substr(0, blank) + " " + std::to_string(pass) + line.substr(blank) + "\n";
        }
    return ReadWalkLines(output);
}

// Whether the leg's "state" line at the pass shows the debrief: the
// mission won.
bool DebriefAt(const LegSeen& leg, long pass)
{
    const auto at = leg.states.find(pass);
    return at != leg.states.end() && at->second.find(" end=2") != std::string::npos;
}

} // namespace

// The evening a player plays, in runs of the game each flying its part of
// it through the front end: Instant Action fought and left, missions 1 to 8
// each won by the README's recipe in order, mission 7 played again from
// the timeline's completed list and won again, and Instant Action again.
// Each flight after a won mission is the same mission flown alone (a run's
// first flight, or a run of its own) with the same seed and inputs from its
// launch: ships, states, screens and events on the same frames, and what a
// player reads at each look, the breach countdown, the star map's
// selectable stars and jump destinations and NAV's order line included.
TEST(MissionsInARow, EachMissionOfAnEveningWonInOrderIsTheMissionFlownAlone)
{
    ScratchFolder scratch{"missionsinarow_evening"};
    // Mission 8's rings are looked at first: their colours and which ring
    // each press of "." picks make its recipe.
    Leg gateLook;
    gateLook.name = "Lagrange Gate, looked at";
    gateLook.flight = GateLook();
    gateLook.length = kGateLookEnd + 100;
    const WalkSeen look =
        FlyLegs(scratch / "gatelook", {gateLook}, CareerWithMissionsOneTo(7));
    ASSERT_EQ(look.run.hung, "") << look.run.output;
    ASSERT_EQ(look.legs.size(), 1u);
    const std::vector<EveningRun> evening = EveningRuns(LinesOf(look.legs[0]));

    // The runs of the evening, and a run alone for each mission that no
    // run flies first.
    std::vector<Flown> walks;
    std::map<int, std::pair<std::size_t, std::size_t>> alone; // mission: walk, leg
    for (const EveningRun& run : evening) {
        Flown walk{run.name, {}, CareerWithMissionsCompleted(run.completed), {}};
        for (const EveningFlight& flight : run.flights)
            walk.legs.push_back(EveningLeg(flight));
        alone.emplace(run.flights[0].mission, std::pair{walks.size(), std::size_t{0}});
        walks.push_back(walk);
    }
    for (const EveningRun& run : evening)
        for (const EveningFlight& flight : run.flights)
            if (!alone.count(flight.mission)) {
                alone.emplace(flight.mission, std::pair{walks.size(), std::size_t{0}});
                walks.push_back({std::string("alone_") + std::to_string(flight.mission),
                                 {EveningLeg(flight)},
                                 CareerWithMissionsOneTo(static_cast<int16_t>(flight.mission - 1)),
                                 {}});
            }
    // A run flies for some minutes under the sanitizers.
    HangGuard guard;
    guard.limitSeconds = 1500;
    FourAtATime(static_cast<uint32_t>(walks.size()), [&](uint32_t i) {
        walks[i].seen = FlyLegs(scratch / walks[i].name, walks[i].legs, walks[i].career, guard);
    });
    for (const Flown& walk : walks)
        ExpectCleanRun(walk);

    for (std::size_t r = 0; r < evening.size(); ++r)
        for (std::size_t i = 0; i < evening[r].flights.size(); ++i) {
            const EveningFlight& flight = evening[r].flights[i];
            const LegSeen none;
            const LegSeen& after = i < walks[r].seen.legs.size() ? walks[r].seen.legs[i] : none;
            const auto [aloneWalk, aloneLeg] = alone.at(flight.mission);
            const LegSeen& first = walks[aloneWalk].seen.legs.size() > aloneLeg ? walks[aloneWalk].seen.legs[aloneLeg] : none;
            SCOPED_TRACE(evening[r].name + ": " + flight.name);
            // Each flight flew what it meant to: a won mission shows its
            // debrief, mission 7 its breach countdown.
            if (flight.wonBy > 0) {
                EXPECT_TRUE(DebriefAt(after, flight.wonBy)) << "the mission is won";
            }
            if (flight.mission == 7) {
                EXPECT_TRUE(Shows(after, 1850, " S - NAV, SHIFT+S TWICE")) << "the breach's countdown";
            }
            if (i == 0)
                continue;
            ExpectSameFlight(after, first, AllTexts);
        }
}
