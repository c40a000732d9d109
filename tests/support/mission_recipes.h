// The README's way to win each demo mission, as input-table lines whose
// passes count from the mission's launch (its briefing's objectives are up
// by kObjectivesClosed), and the evening a player plays through the front
// end with them. The walks that fly a mission alone from the command line
// and those that fly the evening in one run share them from here.
#pragma once

#include "tests/support/career_file.h"
#include "tests/support/files.h"
#include "tests/support/ship_lines.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

constexpr long kObjectivesClosed = 610;

// Mission 1 as a modder might change it: one line added after its raider's
// attack order has every target search ignore the raider (IGNORE_WEP).
// Empty when mission 1 no longer gives that order.
inline std::string PatrolIgnoringItsRaider()
{
    std::string patrol =
        Slurp(std::filesystem::path(KV_SOURCE_DIR) / "data/zqk/resource/scripts/missions/mission01.scr");
    const std::string order = "ORDER 1 0 raider \"FixedAttack\" 0 0 50 hero 0\n";
    const std::size_t at = patrol.find(order);
    if (at == std::string::npos)
        return {};
    return patrol.insert(at + order.size(), "IGNORE_WEP raider\n");
}

// The suite's statement mission: mission 1's scene with every script
// statement whose state lives outside the item pools.
inline std::string StatementMission()
{
    return Slurp(std::filesystem::path(KV_SOURCE_DIR) / "tests/e2e/missions/statements.scr");
}

inline std::string RecipeLine(long pass, const std::string& event)
{
    return std::to_string(pass) + " " + event + "\n";
}

// The README's fight from `first`: WEP, T, G twice (the turret), then Enter
// again and again and T now and then, with "ships" lines every `report`
// passes, up to `last`.
inline std::string ReadmeFight(long first, long last, long report = 50)
{
    return RecipeLine(first, "key F3") + RecipeLine(first + 10, "key T") + RecipeLine(first + 20, "key G") +
           RecipeLine(first + 26, "key G") + FightTable(first + 40, last, report);
}

// "ships" lines every 50 passes from `first` up to `last`.
inline std::string ShipsEvery50(long first, long last)
{
    std::string table;
    for (long pass = first; pass < last; pass += 50)
        table += RecipeLine(pass, "ships");
    return table;
}

// Mission 1: the objectives closed, the fight; the raider falls some 800
// passes after the launch.
inline std::string PatrolRecipe(long last, const WalkLines&)
{
    return RecipeLine(kObjectivesClosed, "click CMDObjv") + ReadmeFight(640, last);
}

// Mission 2: the fight from the moment the objectives close.
inline std::string EscortRecipe(long last, const WalkLines&)
{
    return RecipeLine(kObjectivesClosed, "click CMDObjv") + ReadmeFight(620, last);
}

// Mission 3: the same, the raiders coming at once.
inline std::string StrikeGroupRecipe(long last, const WalkLines& look) { return EscortRecipe(last, look); }

// Mission 4: stay put at WEP from the start; the raiders come once the
// hauler has loaded.
inline std::string SupplyRunRecipe(long last, const WalkLines& look) { return EscortRecipe(last, look); }

// Mission 5: F6 for the wing to follow, NAV, "=" six times, straight ahead.
inline std::string WingLeaderRecipe(long last, const WalkLines&)
{
    std::string table = RecipeLine(kObjectivesClosed, "click CMDObjv") + RecipeLine(700, "key F6") +
                        RecipeLine(710, "key F2");
    for (long pass = 720; pass <= 740; pass += 4)
        table += RecipeLine(pass, "key =");
    return table + ShipsEvery50(750, last);
}

// Mission 6: COM's star map, T for Tarsis, Select, Jump, the map closed;
// NAV and 2 approach the courier.
inline std::string FarPassageRecipe(long last, const WalkLines&)
{
    const std::string table = RecipeLine(kObjectivesClosed, "click CMDObjv") +
                              RecipeLine(650, "click CMDGlobal") + RecipeLine(700, "key T") +
                              RecipeLine(720, "click BtNavSelect") + RecipeLine(740, "click BtCapsule") +
                              RecipeLine(760, "click CMDGlobal") + RecipeLine(780, "key F2") +
                              RecipeLine(800, "key 2");
    return table + ShipsEvery50(650, last);
}

// Mission 7: the picket sent along, the probe launched so that the raiders
// come out of the rocks, then the fight.
inline std::string LastStandRecipe(long last, const WalkLines&)
{
    std::string table = RecipeLine(kObjectivesClosed, "click CMDObjv") + RecipeLine(640, "key F2") +
                        RecipeLine(710, "key F1") + RecipeLine(1150, "click CmComButA") +
                        RecipeLine(1200, "key F3") + RecipeLine(1220, "key M") + RecipeLine(1240, "key Return");
    for (long pass = 1260; pass <= 1290; pass += 4)
        table += RecipeLine(pass, "key =");
    return table + RecipeLine(1400, "click REMLink") + ReadmeFight(1420, last);
}

// Mission 7 won: the fight up to the breach's minute, then NAV and Shift+S
// twice; the command section draws clear of the hull, which blows, and the
// mission is won. The raiders fall by about pass 1650 and the breach
// follows them.
constexpr long kLastStandSeparation = 2300;
inline std::string LastStandWonRecipe(long last, const WalkLines& look)
{
    const long s = kLastStandSeparation;
    return LastStandRecipe(s - 20, look) + RecipeLine(s, "key F2") + RecipeLine(s + 20, "key Left Shift+S") +
           RecipeLine(s + 40, "key Left Shift+S") + ShipsEvery50(s + 50, last);
}

// Mission 8: WEP, the turret, then "." for a ring and Enter for a shot
// until each ring shows orange; then NAV, "=" six times and straight ahead
// into the gate. A player sees the colours; a walk looks first: a short
// flight that presses "." three times with one shot after each, whose ship
// lines tell the rings' first colours and which ring each press chose.
constexpr long kGateFirstPress = 740, kGatePressStep = 120, kGateShotStep = 40;
inline const char* const kGateRings[] = {"Ring One", "Ring Two", "Ring Three"};

inline std::string GateStart()
{
    return RecipeLine(kObjectivesClosed, "click CMDObjv") + RecipeLine(660, "key F3") + RecipeLine(700, "key G") +
           RecipeLine(710, "key G");
}

// The look's lines; the flight may end at the pass it returns.
constexpr long kGateLookEnd = kGateFirstPress + 3 * kGatePressStep + 20;
inline std::string GateLook()
{
    std::string table = GateStart() + RecipeLine(650, "ships");
    for (long i = 0; i < 3; ++i)
        table += RecipeLine(kGateFirstPress + i * kGatePressStep, "key .") +
                 RecipeLine(kGateFirstPress + i * kGatePressStep + 20, "key Return") +
                 RecipeLine(kGateFirstPress + i * kGatePressStep + 90, "ships");
    return table;
}

// A ring's line in the look at a pass: its hits, and its colour (9 green,
// 10 orange, 12 red); -1 when there is none.
inline int GateRingHitsAt(const WalkLines& look, long pass, const char* ring)
{
    const auto track = look.Track(ring);
    const auto at = track.find(pass);
    return at == track.end() ? -1 : at->second.hits;
}

inline int GateRingColourAt(const WalkLines& look, long pass, const char* ring)
{
    const auto track = look.Track(ring);
    const auto at = track.find(pass);
    return at == track.end() ? -1 : at->second.colour;
}

inline std::string GateRecipe(long last, const WalkLines& look)
{
    std::string table = GateStart();
    for (long i = 0; i < 3; ++i) {
        const long press = kGateFirstPress + i * kGatePressStep, before = i == 0 ? 650 : press - kGatePressStep + 90;
        table += RecipeLine(press, "key .");
        for (const char* ring : kGateRings) {
            if (GateRingHitsAt(look, press + 90, ring) != GateRingHitsAt(look, before, ring) + 1)
                continue;
            // A shot steps green to orange, orange to red, red to green.
            const int colour = GateRingColourAt(look, 650, ring);
            const int shots = colour == 9 ? 1 : colour == 12 ? 2
                                                             : 0;
            for (int shot = 0; shot < shots; ++shot)
                table += RecipeLine(press + 20 + shot * kGateShotStep, "key Return");
        }
    }
    const long agreed = kGateFirstPress + 3 * kGatePressStep + 3 * kGateShotStep;
    table += RecipeLine(agreed + 40, "key F2");
    for (long i = 0; i < 6; ++i)
        table += RecipeLine(agreed + 50 + 5 * i, "key =");
    return table + ShipsEvery50(650, last);
}

// A walk's lines from a flight's launch on: the passes of its "state",
// "ships" and "player" lines made to count from `launch`, those before it
// left out.
inline WalkLines FromLaunch(const WalkLines& lines, long launch)
{
    WalkLines from;
    const auto shift = [launch](const auto& byPass, auto& into) {
        for (const auto& [pass, value] : byPass)
            if (pass >= launch)
                into[pass - launch] = value;
    };
    shift(lines.states, from.states);
    shift(lines.ships, from.ships);
    shift(lines.player, from.player);
    return from;
}

// The evening a player plays in one run, through the front end: Instant
// Action fought for half a minute and left, missions 1 to 8 each won by
// its recipe in order (each "Play" on the timeline launching the next),
// mission 7 played again from the timeline's completed list and won again,
// and Instant Action again from the home screen.
enum class EveningLaunch {
    InstantAction, // "Instant Action" on the home screen (the timeline left for it)
    Play,          // "Play" on the timeline: the career's next mission
    PlayAgain      // a completed mission picked on the timeline, "Play again"
};

struct EveningFlight {
    const char* name = "";
    int mission = 0; // the number of its script; 99 Instant Action
    EveningLaunch launch = EveningLaunch::Play;
    std::string pick; // for "Play again": the lines that pick it, passes from the timeline reached
    long pickedBy = 0;
    std::string flight; // from its launch
    long wonBy = 0;     // the pass from its launch by which a win shows its debrief; 0 when not won
    long length = 0;    // the pass from its launch at which the front end is ready for the next click
};

// A won flight's recipe up to `wonBy`, its debrief looked at there, and
// Esc to the timeline, ready 500 passes later.
inline EveningFlight WonFlight(const char* name, int mission, EveningLaunch launch, const std::string& recipe,
                               long wonBy)
{
    EveningFlight flight;
    flight.name = name;
    flight.mission = mission;
    flight.launch = launch;
    flight.flight = recipe + RecipeLine(wonBy + 20, "key Escape");
    flight.wonBy = wonBy;
    flight.length = wonBy + 520;
    return flight;
}

// Instant Action: the README's fight for half a minute (a raider or two
// fall), then Q twice (the summary, the home screen).
inline EveningFlight InstantActionFoughtAndLeft()
{
    constexpr long kLeave = 720;
    EveningFlight flight;
    flight.name = "Instant Action";
    flight.mission = 99;
    flight.launch = EveningLaunch::InstantAction;
    flight.flight = ReadmeFight(20, kLeave - 20, 1000) + RecipeLine(kLeave, "key Q") +
                    RecipeLine(kLeave + 100, "key Q");
    flight.length = kLeave + 400;
    return flight;
}

// The passes by which each recipe has won from the front end under the
// evening's seed, with room to spare: the debrief is up by then.
constexpr long kPatrolWonBy = 1300, kEscortWonBy = 1300, kStrikeGroupWonBy = 2100, kSupplyRunWonBy = 2500,
               kWingLeaderWonBy = 1700, kFarPassageWonBy = 1300, kLastStandWonBy = 3100, kGateWonBy = 2100;

// Mission 7's star map looked at on COM before the outpost's call: the map
// opened, T, then Select three times (the jump destinations it offers in
// turn, none of them taken), and the map closed. Each step shows by the
// pass after it plus 20.
constexpr long kLastStandMapSteps[] = {800, 830, 860, 890};
inline std::string LastStandMapLook()
{
    return RecipeLine(760, "click CMDGlobal") + RecipeLine(kLastStandMapSteps[0], "key T") +
           RecipeLine(kLastStandMapSteps[1], "click BtNavSelect") + RecipeLine(kLastStandMapSteps[2], "click BtNavSelect") +
           RecipeLine(kLastStandMapSteps[3], "click BtNavSelect") + RecipeLine(930, "click CMDGlobal");
}

// The evening's flights, mission 8's recipe made from the look at it.
inline std::vector<EveningFlight> Evening(const WalkLines& gateLook)
{
    const WalkLines none;
    const auto won = [&](const char* name, int mission, std::string (*recipe)(long, const WalkLines&), long wonBy,
                         const WalkLines& look = WalkLines{}) {
        return WonFlight(name, mission, EveningLaunch::Play, recipe(wonBy - 20, look), wonBy);
    };
    const std::string lastStand = LastStandMapLook() + LastStandWonRecipe(kLastStandWonBy - 20, none);
    const EveningFlight lastStandWon = WonFlight("Last Stand", 7, EveningLaunch::Play, lastStand, kLastStandWonBy);
    EveningFlight lastStandAgain = WonFlight("Last Stand again", 7, EveningLaunch::PlayAgain, lastStand, kLastStandWonBy);
    // The completed list ends on mission 8; Left steps back along it.
    lastStandAgain.pick = RecipeLine(0, "key Left") + RecipeLine(20, "key Left");
    lastStandAgain.pickedBy = 60;
    return {InstantActionFoughtAndLeft(),
            won("Patrol", 1, PatrolRecipe, kPatrolWonBy),
            won("Escort", 2, EscortRecipe, kEscortWonBy),
            won("Strike Group", 3, StrikeGroupRecipe, kStrikeGroupWonBy),
            won("Supply Run", 4, SupplyRunRecipe, kSupplyRunWonBy),
            won("Wing Leader", 5, WingLeaderRecipe, kWingLeaderWonBy),
            won("Far Passage", 6, FarPassageRecipe, kFarPassageWonBy),
            lastStandWon,
            won("Lagrange Gate", 8, GateRecipe, kGateWonBy, gateLook),
            lastStandAgain,
            InstantActionFoughtAndLeft()};
}

// The evening split over runs short enough for a walk's time: each run
// starts from a career that has the missions before its first flight
// completed, and every run's first flight but the evening's own Instant
// Action is a mission the run before it won, flown again, so that every
// flight of the evening comes after a won mission.
struct EveningRun {
    std::string name;
    std::vector<int16_t> completed; // the career it starts from
    std::vector<EveningFlight> flights;
};

inline std::vector<EveningRun> EveningRuns(const WalkLines& gateLook)
{
    const std::vector<EveningFlight> f = Evening(gateLook);
    return {{"evening1", {}, {f[0], f[1], f[2], f[3]}},
            {"evening2", {1, 2}, {f[3], f[4], f[5]}},
            {"evening3", {1, 2, 3, 4}, {f[5], f[6], f[7]}},
            {"evening4", {1, 2, 3, 4, 5, 6}, {f[7], f[8], f[9], f[10]}}};
}
