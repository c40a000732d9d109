// The whole state a flight starts from. Every variable of static storage in
// the game's own code (the program and the libraries built with it: the
// game, the 3D framework, the platform layer), as the program lists it
// from its own symbol tables at a flight's first frame
// ($KELVANDRIST_STATE_DUMP, game/statedump.h), holds the same bytes
// whether the mission is flown first in a fresh run or after another
// mission ended: left at once with Q, left during its briefing, won, lost,
// replaced by a dropped mission file, or started from the command line.
// Addresses are compared by what they point at: a pool slot or a table row
// by its identity, a block of the heap by its size and its bytes.
//
// The values that belong to the whole run (the career, the universe,
// caches, clocks that run from the program's start, the host's window and
// devices, working buffers filled before each use) are each listed below
// with why; every other value is the mission's own and is compared. A
// value added later is compared at once: one that a mission leaves behind
// fails the check, named by its symbol, until it is reset at a mission's
// start or, when it truly belongs to the run, listed here with its reason.
#include "tests/support/career_file.h"
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/mission_recipes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// A value that belongs to the whole run, not to one mission. A key ending
// in '*' names every key that starts with the rest.
struct RunValue {
    const char* key;
    const char* why;
};

constexpr RunValue kRunValues[] = {
    // Clocks and counts that run from the program's start.
    {"gFrameClock", "the frame counter and the host's tick counts run from the program's start (the game clock starts with each mission)"},
    {"frameloop.cpp:(anonymous_namespace)::gFixedCounter", "the fixed frame time's counter, from the program's start"},
    {"errors.cpp:(anonymous_namespace)::gLastLoadingPresent", "when the loading screen was last shown, host clock"},
    {"display.cpp:platform::(anonymous_namespace)::gShownFrames", "the frames shown since the program started"},
    {"profiler.cpp:(anonymous_namespace)::gRecorders", "the profiler's timings, on the host's clock"},
    {"crand.cpp:(anonymous_namespace)::gDraws", "numbers drawn in the run; each mission's start seeds the generator"},
    {"gRandomDraws", "the world generator's draws in the run; each mission's start seeds it"},
    {"pools.cpp:(anonymous_namespace)::gItemSerial",
     "the item slots' serials run on through the run, so that a handle of an earlier mission reads as none; "
     "the dump writes each handle by what it names"},
    {"messages.cpp:(anonymous_namespace)::gPass", "the message pump's pass stamp, set back with the message buffer"},
    {"gScreens", "its count of screen changes in the run; the screens themselves are the layout's, made once"},
    {"statedump.cpp:(anonymous_namespace)::gFlightsDumped", "the dump's own count of flights"},
    {"gTraceFile", "the walk's trace file, written through the run"},
    {"gSettings", "the settings and the switches the run was started with"},
    {"CaptainSlot", "the captain's career, which each mission's end records"},
    {"gCompletedList", "the timeline's list of completed missions, made from the career"},
    {"gAvailableList", "the timeline's list of missions to fly, made from the career"},
    {"gFrontEnd", "the front end's selection: the timeline's entry picked and its missions to fly, made from the career and the player's clicks"},
    {"gFrontScreens", "the front end's screens: the play buttons follow the timeline's entry picked"},
    {"StateRecord", "the best scores and times and the last mission launched, kept in the state file"},
    // The host: window, display, sound device, input, files, settings.
    {"input.cpp:(anonymous_namespace)::gQueue", "the key queue's ring: empty at a flight's start, its places run on"},
    {"input.cpp:(anonymous_namespace)::gRead", "the key queue's ring: empty at a flight's start, its places run on"},
    {"input.cpp:(anonymous_namespace)::gWrite", "the key queue's ring: empty at a flight's start, its places run on"},
    {"input.cpp:(anonymous_namespace)::gLast", "the key queue's ring: empty at a flight's start, its places run on"},
    {"input.cpp:(anonymous_namespace)::gQueueModifiers", "the key queue's ring: empty at a flight's start, its places run on"},
    {"gMouse", "the pointer's events and place, as the host gave them"},
    {"inputscript.cpp:(anonymous_namespace)::gTable", "the walk's own input table"},
    {"window.cpp:platform::(anonymous_namespace)::gPending", "the window system's events not yet taken"},
    {"window.cpp:platform::(anonymous_namespace)::gTitle", "the window's caption, a string whose block grew with the longest"},
    {"host.cpp:platform::(anonymous_namespace)::gSdlLarge", "the host's blocks for the window system"},
    {"display.cpp:platform::(anonymous_namespace)::gRenderer", "the window system's renderer"},
    {"display.cpp:platform::(anonymous_namespace)::gTexture", "the window system's texture"},
    {"display.cpp:platform::(anonymous_namespace)::gLastFrame", "the frame last shown, kept for the window system"},
    {"display_window.cpp:(anonymous_namespace)::gWin", "the window's own place and size on the desktop"},
    {"canvas.cpp:(anonymous_namespace)::gRowTable", "the rows of the display's surface, made when it opens"},
    {"audio.cpp:platform::(anonymous_namespace)::gMixer", "the sound device's mixer, which its own thread runs by the host's clock"},
    {"registry.cpp:platform::(anonymous_namespace)::gStore", "the settings store, read once and counted per read"},
    {"profile.cpp:platform::(anonymous_namespace)::gParsed", "the profile file, read once and counted per read"},
    {"files.cpp:platform::(anonymous_namespace)::gFolderListings", "a cache of the data folders' listings"},
    {"files.cpp:platform::(anonymous_namespace)::gBatchCount", "a cache of the data folders' listings"},
    // Caches of what was loaded in the run.
    {"resman.cpp:(anonymous_namespace)::gRecords", "the resource registry: a file loaded in the run keeps its record"},
    {"resman.cpp:(anonymous_namespace)::gIndexHash", "the resource registry: a file loaded in the run keeps its record"},
    {"resman.cpp:(anonymous_namespace)::gNameLength", "the resource registry: a file loaded in the run keeps its record"},
    {"resman.cpp:(anonymous_namespace)::gChainNext", "the resource registry: a file loaded in the run keeps its record"},
    {"resman.cpp:(anonymous_namespace)::gPool", "the resource pool; a mission's loads are released to its mark"},
    {"gSoundSlots", "the game's own sounds, each loaded at its first play and kept for the run (a mission's own go with it, and how each slot last played is reset)"},
    {"gFilmName[abi:cxx11]", "the last film played in the run, the front end's included, which a developer key plays again"},
    {"bridge.cpp:(anonymous_namespace)::gArmPicture", "the comms arm's picture of the layout and its run list, made at its first draw"},
    // Working buffers, filled afresh before each use.
    {"lwoloader.cpp:(anonymous_namespace)::gLwo", "the model loader's working buffers"},
    {"lwoloader.cpp:ReadModelMesh(hx_model_const*,_MeshView*)::vertices", "the mesh reader's working buffer"},
    {"lwoloader.cpp:ReadModelMesh(hx_model_const*,_MeshView*)::faces", "the mesh reader's working buffer"},
    {"prepmesh.cpp:(anonymous_namespace)::scratch", "the mesh preparer's working buffers"},
    {"shrapnel.cpp:(anonymous_namespace)::shrapnel",
     "the break-up's working buffers, overwritten by each break, and the serial that keeps its pieces' model names apart"},
    {"bridge.cpp:SpeakerClipName(int,_int)::name", "the clip name made last, made each call"},
    {"viewerpanel.cpp:DrawItemWireframe(SceneItem*,_hx_model*,_int,_int,_SceneItem*,_int)::vertices",
     "the wire frame's working buffer"},
    {"viewwindows.cpp:(anonymous_namespace)::DrawPlanets()::planets", "the planets' drawing list, made each draw"},
    {"viewwindows.cpp:(anonymous_namespace)::DrawPlanets()::farSpheres", "the planets' drawing list, made each draw"},
    {"drawtypes.cpp:guiDrawTargetNameWindow(WindowHandle*)::line", "the line drawn last, made each draw"},
    {"drawtypes.cpp:guiDrawTargetLabelWindow(WindowHandle*)::line", "the line drawn last, made each draw"},
    {"hud.cpp:DrawSpaceGridHud(HUD*)::streaks", "the space grid's streaks, made each draw"},
    {"particles.cpp:(anonymous_namespace)::EmissionMatrix(TDP_const*,_Matrix4_const*)::identity",
     "a constant made at its first use"},
    {"collisions.cpp:(anonymous_namespace)::gPicked", "the collision pass's working list, made each pass"},
    {"collisions.cpp:(anonymous_namespace)::gPairTests", "the collision pass's count, made each pass"},
    {"collisions.cpp:(anonymous_namespace)::gContactCount", "the collision pass's count, made each pass"},
    {"gSceneItemCount", "the collision pass's count, made each pass"},
    {"gSimulationPassCount", "the simulation's passes in the frame, counted from 0 each frame"},
    {"gSideCounts", "the ships by side, counted afresh each time before they are read"},
    {"gSteerAgainstFacing", "by-products of the last steering call, written by every call"},
    {"gSteerPointDistance", "by-products of the last steering call, written by every call"},
    {"gOrientateAim", "a by-product of the last orientation toward a dock, written by every call"},
    {"gBoltViewCosines", "the last bolt drawn, written before each bolt is drawn"},
    {"gBodyRenderStats", "counts of bodies drawn, which the game never reads"},
    // (The stations' contact rows and target panels are written apart, as
    // "gWindows.CInfC" and so on, and compared.)
    {"gWindows", "the window pool: a screen's windows are made as it is entered, in slots the run's changes chose"},
    {"gMissionResult", "the last flight's result, written at each flight's end before it is read"},
    // Caches of what is drawn, each made again when what it is made from
    // changes.
    {"canvaslines.cpp:(anonymous_namespace)::gAa", "the anti-aliased lines' blend levels of the last colour and inverse table"},
    {"starmap.cpp:CreateSolarMapWindow()::*", "the star map's inverse colour table, made again when the palette changes"},
    {"starmap.cpp:(anonymous_namespace)::DrawIcon(Canvas_const&,_ClipRect_const&,_int,_(anonymous_namespace)::Projected_const&)::runs",
     "the star map icons' run lists, made from the icons' pictures at their first draw"},
    {"v1dbfile.cpp:(anonymous_namespace)::EulerOrders()::values", "a constant table made at its first use"},
    {"gamemath.cpp:(anonymous_namespace)::g_sinTable", "a constant table made at its first use"},
    {"gamemath.cpp:(anonymous_namespace)::g_cosTable", "a constant table made at its first use"},
    {"gamemath.cpp:(anonymous_namespace)::g_sinCosReady", "a constant table made at its first use"},
    // The universe: its catalogue is read once in the run, when a mission
    // or the star map first needs it. The star and body tables are written
    // field by field ("gStars.flags"), each row as it departs from the
    // catalogue as loaded, so they are compared, the catalogue aside; the
    // list of a system's bodies is the mission's and compared whole.
    {"gUniverseCreated", "whether the catalogue has been read in the run"},
    {"universe.cpp:(anonymous_namespace)::gUniverseDraws", "what reading the catalogue drew from the random sequences, which each mission that uses it draws again"},
    {"universe.cpp:(anonymous_namespace)::gCatalogueAsLoaded", "the catalogue as loaded, kept to give the tables back at each mission's end"},
    {"gStarsLoaded", "the count of the catalogue's stars, as loaded"},
    {"gNamedStarCount", "the count of the catalogue's named stars, as loaded"},
    {"gFaintStarCount", "the count of the catalogue's faint stars, as loaded"},
    {"gBodyCount", "the count of the catalogue's bodies, as loaded"},
    {"gSystemRoots", "the roots of the catalogue's systems, found as it is loaded and never written after"},
    {"gSystemRootCount", "the count of the catalogue's systems, as loaded"},
    // The 3D framework, begun afresh for each mission.
    {"fw", "the framework's data-file stack above its top keeps the last entries pushed"},
    {"v1db", "its tables differ only in the padding bytes between their fields"},
};

bool BelongsToTheRun(std::string_view key)
{
    for (const RunValue& value : kRunValues) {
        const std::string_view listed = value.key;
        if (listed.ends_with('*') ? key.starts_with(listed.substr(0, listed.size() - 1)) : key == listed)
            return true;
    }
    return false;
}

// A state dump: each variable's size and value by its key.
using StateDump = std::map<std::string, std::string>;

StateDump ReadStateDump(const fs::path& path)
{
    StateDump dump;
    std::istringstream lines(Slurp(path));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t blank = line.find(' ');
        if (blank != std::string::npos)
            dump[line.substr(0, blank)] = line.substr(blank + 1);
    }
    return dump;
}

// Where two values of one variable first differ: the whole values when
// they are short, else the block of bytes (of rows, for a field of the
// universe's tables) whose hashes differ.
std::string Difference(const std::string& key, const std::string& alone, const std::string& after)
{
    const std::size_t blocks = alone.find(" #");
    if (blocks == std::string::npos || (alone.size() < 200 && after.size() < 200))
        return "alone " + alone + ", after " + after;
    std::size_t at = 0;
    while (at < alone.size() && at < after.size() && alone[at] == after[at])
        ++at;
    const std::size_t blockSize = std::stoul(alone.substr(blocks + 2));
    const auto colons = static_cast<std::size_t>(std::count(alone.begin(), alone.begin() + at, ':'));
    const std::size_t block = colons > 0 ? colons - 1 : 0;
    const bool rows = key.starts_with("gStars.") || key.starts_with("gBodies.");
    return (rows ? "rows " : "bytes ") + std::to_string(block * blockSize) + " to " +
           std::to_string((block + 1) * blockSize - 1);
}

// The variables that hold other bytes after a mission than alone, with
// where they differ; those that belong to the run are not compared.
std::vector<std::pair<std::string, std::string>> Carried(const StateDump& alone, const StateDump& after)
{
    std::vector<std::pair<std::string, std::string>> carried;
    for (const auto& [key, value] : alone) {
        if (BelongsToTheRun(key))
            continue;
        const auto it = after.find(key);
        if (it == after.end())
            carried.emplace_back(key, "missing after the mission");
        else if (it->second != value)
            carried.emplace_back(key, Difference(key, value, it->second));
    }
    return carried;
}

// "<pass> <event>" lines.
std::string At(long pass, const std::string& event)
{
    return std::to_string(pass) + " " + event + "\n";
}

// How a flight of a walk starts.
enum class Launch {
    InstantAction, // "Instant Action" on the home screen (Esc twice leads there from the timeline)
    Play,          // "Play" on the timeline: the career's next mission
    PlayAgain,     // "Play again" on the timeline, for a completed mission picked there
    Dropped,       // its script dropped on the window during the last flight
    CommandLine    // named on the command line: the run's first flight
};

// One flight of a walk: how it starts (a dropped one: which script, and
// after how many passes of the last flight), the input lines of its flight
// (passes from its start), and after how many passes its end has led to a
// front end ready for the next click (a flight that a dropped script
// replaces has no lines and no length of its own).
struct Flight {
    Launch launch = Launch::Play;
    std::string flight;
    long length = 0;
    std::string dropped;
    long droppedAfter = 0;
    std::string pick; // "Play again": the lines that pick the mission, passes from the timeline reached
    long pickedBy = 0;
    long wonBy = 0; // a won flight: the pass by which its debrief shows
    // A file of the data tree dropped on the front end before a launch there.
    std::string droppedOnFrontEnd;
};

// Q in flight ends the flight, the second Q the mission (not won); the
// front end is ready 300 passes after the second.
Flight LeftWithQAt(Launch launch, long pass)
{
    Flight flight;
    flight.launch = launch;
    flight.flight = At(pass, "key Q") + At(pass + 100, "key Q");
    flight.length = pass + 400;
    return flight;
}

// A flight that a dropped script replaces.
Flight Replaced(Launch launch)
{
    Flight flight;
    flight.launch = launch;
    return flight;
}

// A walk: its command line, the career it starts with, its flights, and
// whether it writes its trace (folder/trace.txt).
struct Walk {
    std::string name;
    std::string commandLineMission; // empty: the front end starts
    std::string career;
    std::vector<Flight> flights;
    bool trace = false;
};

// Where a walk's flights began in its input table: each launch's pass, and
// for a won flight the pass at which its "state" line is to show the
// debrief (0 for others).
struct Passes {
    std::vector<long> starts, won;
};

// Flies the walk in a copy of the demo tree in `folder`, from the home
// screen, and returns the run; flight n's dump is folder/state.<n>.
GameRun FlyWalk(const fs::path& folder, const Walk& walk, Passes* passes = nullptr, const HangGuard& guard = {})
{
    CopyDemoData(folder);
    if (!walk.career.empty())
        std::ofstream(folder / "zqk/slot0.sav", std::ios::binary) << walk.career;
    const fs::path missions = folder / "zqk/resource/scripts/missions";
    std::string table;
    long pass = 120, lastStart = 0;
    bool onHome = true;
    for (const Flight& flight : walk.flights) {
        long start = pass;
        switch (flight.launch) {
        case Launch::CommandLine:
            start = 0;
            break;
        case Launch::Dropped:
            start = lastStart + flight.droppedAfter;
            table += At(start, "drop " + (missions / flight.dropped).string());
            break;
        case Launch::Play:
        case Launch::PlayAgain:
            if (onHome) {
                table += At(pass, "click FrRosSq") + At(pass + 140, "click RosSlot");
                pass += 430;
            }
            onHome = false;
            [[fallthrough]];
        case Launch::InstantAction: {
            if (flight.launch == Launch::InstantAction && !onHome) {
                table += At(pass, "key Escape") + At(pass + 150, "key Escape");
                pass += 430;
            }
            std::istringstream picks(flight.pick);
            for (std::string line; std::getline(picks, line);)
                table += std::to_string(pass + 30 + std::stol(line)) + line.substr(line.find(' ')) + "\n";
            start = pass + 30 + flight.pickedBy;
            // The launch waits for the same phase of the game clock, from
            // the same place of the pointer.
            const char* button = flight.launch == Launch::Play        ? "click TimPlayMN"
                                 : flight.launch == Launch::PlayAgain ? "click TimPlayMA"
                                                                      : "click FrActSq";
            if (!flight.droppedOnFrontEnd.empty())
                table += At(start - 30, "drop " + (folder / flight.droppedOnFrontEnd).string());
            table += At(start - 20, "move 1 1") + At(start - 10, "align 200") + At(start, button);
            if (flight.launch == Launch::InstantAction)
                onHome = true;
            break;
        }
        }
        if (flight.wonBy > 0)
            table += At(start + flight.wonBy, "state");
        if (passes) {
            passes->starts.push_back(start);
            passes->won.push_back(flight.wonBy > 0 ? start + flight.wonBy : 0);
        }
        std::istringstream lines(flight.flight);
        for (std::string line; std::getline(lines, line);)
            table += std::to_string(start + std::stol(line)) + line.substr(line.find(' ')) + "\n";
        pass = start + flight.length;
        lastStart = start;
    }
    table += At(pass, "quit");
    std::ofstream(folder / "table.txt") << SortedByPass(table);
    std::vector<std::string> env = WalkEnvironment(folder, walk.trace, 3);
    env.push_back("KELVANDRIST_STATE_DUMP=" + (folder / "state").string());
    std::vector<std::string> args = {"-w"};
    if (!walk.commandLineMission.empty())
        args.push_back(walk.commandLineMission);
    return RunGame(args, env, folder, guard);
}

// The missions of the demo by the number of their script; 99 is Instant
// Action.
constexpr int kMissions[] = {1, 2, 3, 4, 5, 6, 7, 8, 99};
constexpr int kInstantAction = 99;
// Passes after mission 6's launch by which the courier has left Tarsis
// when the corvette jumped there and stayed.
constexpr long kLostBy = 2900;

std::string ScriptOf(int mission)
{
    char name[16];
    std::snprintf(name, sizeof name, "mission%02d.scr", mission);
    return name;
}

// A career whose next mission is `mission`: every other mission of the
// first seven completed (past mission 8 the early ones close).
std::string CareerBefore(int mission)
{
    std::vector<int16_t> done;
    for (int16_t m = 1; m <= 7; ++m)
        if (m != mission)
            done.push_back(m);
    return CareerWithMissionsCompleted(done);
}

// How a flight of the mission starts in a walk from the home screen.
Launch LaunchOf(int mission)
{
    return mission == kInstantAction ? Launch::InstantAction : Launch::Play;
}

// A flight checked after another: the walk, the flight's number in it, and
// the mission's own flight alone.
struct Checked {
    std::string after;
    int flight;
    std::string alone;
    int aloneFlight;
};

// The walk's run ended cleanly, and every flight of it started: a launch
// that did not take would leave a later flight compared in its place.
void ExpectEveryFlightStarted(const GameRun& run, const fs::path& folder, const Walk& walk)
{
    EXPECT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(folder / ("state." + std::to_string(walk.flights.size()))));
    EXPECT_FALSE(fs::exists(folder / ("state." + std::to_string(walk.flights.size() + 1))));
}

// Each value that a checked flight holds otherwise than its mission alone,
// named once with the flights it was found in.
void ExpectNothingCarried(const ScratchFolder& scratch, const std::vector<Checked>& checked)
{
    const auto dumpOf = [&](const std::string& walk, int flight) {
        return ReadStateDump(scratch / walk / ("state." + std::to_string(flight)));
    };
    std::map<std::string, std::vector<std::string>> carried;
    for (const Checked& check : checked) {
        const std::string flight = check.after + " flight " + std::to_string(check.flight);
        const StateDump alone = dumpOf(check.alone, check.aloneFlight);
        const StateDump after = dumpOf(check.after, check.flight);
        EXPECT_FALSE(alone.empty() || after.empty()) << flight << ": both flights started";
        if (alone.empty() || after.empty())
            continue;
        for (const auto& [key, difference] : Carried(alone, after))
            carried[key].push_back(flight + ": " + difference);
    }
    for (const auto& [key, flights] : carried) {
        std::string where;
        for (const std::string& flight : flights)
            where += "\n  " + flight;
        ADD_FAILURE() << key << " differs at the first frame after another mission" << where;
    }
}

} // namespace

// Every demo mission and Instant Action, each after Instant Action left at
// once, after itself left during its briefing, after itself left at once,
// and after a mission that replaced it by a dropped file was left; Instant
// Action after a model was dropped on the front end; mission 2 after
// mission 1 won; mission 6 after itself lost; mission 1 after itself flown
// on the LDS drive and after itself left at WEP, with COM's and WEP's
// target panels drawing; mission 3 dropped on Instant Action started from
// the command line.
TEST(MissionStartState, EveryValueAtAFlightsFirstFrameIsTheSameAfterAnyMissionAsAlone)
{
    ScratchFolder scratch{"missionstartstate"};
    const Flight instantAtOnce = LeftWithQAt(Launch::InstantAction, 20);
    std::vector<Walk> walks;
    std::vector<Checked> checked;
    for (const int mission : kMissions) {
        const std::string name = std::to_string(mission);
        const Launch launch = LaunchOf(mission);
        const std::string career = CareerBefore(mission);
        walks.push_back({"alone_" + name, "", career, {LeftWithQAt(launch, 20)}});
        // The mission replaced by the next one's script, which is left.
        Flight dropped = LeftWithQAt(Launch::Dropped, 40);
        dropped.dropped = ScriptOf(mission == 8 || mission == kInstantAction ? 1 : mission + 1);
        dropped.droppedAfter = 60;
        walks.push_back({"after_" + name, "", career, {instantAtOnce, LeftWithQAt(launch, 300), LeftWithQAt(launch, 20), Replaced(launch), dropped, LeftWithQAt(launch, 20)}});
        for (const int flight : {2, 3, 4, 6})
            checked.push_back({"after_" + name, flight, "alone_" + name, 1});
    }
    // Instant Action after a model that it does not use was dropped on the
    // front end: the model's resource record went as the mission started.
    Flight afterModelDropped = LeftWithQAt(Launch::InstantAction, 20);
    afterModelDropped.droppedOnFrontEnd = "zqk/resource/shapes/netrelay.lwo";
    walks.push_back({"model_dropped_99", "", CareerBefore(kInstantAction), {afterModelDropped}});
    checked.push_back({"model_dropped_99", 1, "alone_99", 1});
    // Mission 1 won by the README's fight (the raider falls some 800 passes
    // after the launch; Escape leads from the debrief to the timeline),
    // then mission 2, which the win makes the next.
    Flight patrolWon;
    patrolWon.flight = PatrolRecipe(1280, {}) + At(1300, "key Escape");
    patrolWon.length = 1800;
    walks.push_back({"won_2", "", CareerWithMissionsCompleted({3, 4, 5, 6, 7}), {patrolWon, LeftWithQAt(Launch::Play, 20)}});
    checked.push_back({"won_2", 2, "alone_2", 1});
    // Mission 6 lost: the corvette jumps to Tarsis and waits there until the
    // courier has left; Q leaves for the timeline, whose Play flies mission
    // 6 again.
    Flight farPassageLost;
    farPassageLost.flight = FarPassageJump(610, false) + At(kLostBy, "state") + At(kLostBy + 10, "key Q") +
                            At(kLostBy + 110, "key Q");
    farPassageLost.length = kLostBy + 410;
    walks.push_back({"lost_6", "", CareerBefore(6), {farPassageLost, LeftWithQAt(Launch::Play, 20)}});
    checked.push_back({"lost_6", 2, "alone_6", 1});
    // Mission 1 flown on the LDS drive (NAV, L, "=" ten times for a million
    // a second), then again: its space grid and orb start at the finest
    // spacing, as alone.
    Flight ldsFlown;
    ldsFlown.flight = At(kObjectivesClosed, "click CMDObjv") + At(650, "key F2") + At(670, "key L");
    for (long pass = 700; pass < 740; pass += 4)
        ldsFlown.flight += At(pass, "key =");
    ldsFlown.flight += At(900, "key Q") + At(1000, "key Q");
    ldsFlown.length = 1300;
    walks.push_back({"lds_1", "", CareerBefore(1), {ldsFlown, LeftWithQAt(Launch::Play, 20)}});
    checked.push_back({"lds_1", 2, "alone_1", 1});
    // Mission 1 left at WEP after COM, a target picked (T) at each so that
    // both target panels draw and count down, then again: its panels and
    // contact rows start as alone.
    Flight panelsDrawn;
    panelsDrawn.flight = At(kObjectivesClosed, "click CMDObjv") + At(640, "key T") + At(700, "key F3") +
                         At(720, "key T") + At(777, "key Q") + At(877, "key Q");
    panelsDrawn.length = 1177;
    walks.push_back({"panels_1", "", CareerBefore(1), {panelsDrawn, LeftWithQAt(Launch::Play, 20)}});
    checked.push_back({"panels_1", 2, "alone_1", 1});
    // A mission started from the command line ends the run with it, so a
    // mission after it is one dropped on it, which starts as no mission
    // alone does: mission 3 dropped on Instant Action started from the
    // command line is compared with mission 3 dropped on itself started so.
    Flight droppedOnDirect = LeftWithQAt(Launch::Dropped, 40);
    droppedOnDirect.dropped = ScriptOf(3);
    droppedOnDirect.droppedAfter = 100;
    for (const int first : {3, kInstantAction})
        walks.push_back({"direct_" + std::to_string(first) + "_dropped_3", ScriptOf(first), "", {Replaced(Launch::CommandLine), droppedOnDirect}});
    checked.push_back({"direct_99_dropped_3", 2, "direct_3_dropped_3", 2});
    ASSERT_FALSE(checked.empty());
    std::vector<GameRun> runs(walks.size());
    FourAtATime(static_cast<uint32_t>(walks.size()),
                [&](uint32_t i) { runs[i] = FlyWalk(scratch / walks[i].name, walks[i]); });
    for (std::size_t i = 0; i < walks.size(); ++i) {
        SCOPED_TRACE(walks[i].name);
        ExpectEveryFlightStarted(runs[i], scratch / walks[i].name, walks[i]);
        if (walks[i].name == "lost_6") {
            const WalkLines lines = ReadWalkLines(runs[i].output);
            ASSERT_EQ(lines.states.size(), 1u) << runs[i].output;
            EXPECT_EQ(lines.states.begin()->second.end, 1) << "the flight is lost, with no debrief";
        }
    }
    const StateDump first = ReadStateDump(scratch / "alone_1" / "state.1");
    ASSERT_TRUE(first.count("gCurrentSceneGeneration")) << "the dump lists the game's variables";
    // Each value listed is one the build still has.
    for (const RunValue& value : kRunValues)
        EXPECT_TRUE(std::string_view(value.key).ends_with('*') || first.count(value.key))
            << value.key << " is listed but the build no longer has it";
    ExpectNothingCarried(scratch, checked);
}

// Mission 3 after the suite's statement mission (every state of the
// script's statements that lives outside the item pools written; its ships
// ignored by the target searches among them), dropped on mission 3's
// flight and left after a while, and after mission 1 with one line added
// that has its raider ignored: at its first frame mission 3 holds the same
// values as alone. Mission 3 makes a planet, which sets the impacts counted
// back before its first frame; mission 4 makes none, and is flown after the
// statement mission as well.
TEST(MissionStartState, AMissionAfterTheStatementMissionStartsAsAlone)
{
    ScratchFolder scratch{"missionstartstate_statements"};
    const std::string patrol = PatrolIgnoringItsRaider(), statements = StatementMission();
    ASSERT_FALSE(patrol.empty()) << "mission 1 gives its raider's attack order";
    ASSERT_FALSE(statements.empty());

    struct After {
        int mission;
        const char* name;
        const std::string& script;
    };
    const After drops[] = {{3, "statements.scr", statements}, {3, "ignoring.scr", patrol}, {4, "statements.scr", statements}};
    std::vector<Walk> walks;
    std::vector<Checked> checked;
    for (const int mission : {3, 4}) {
        const std::string alone = "alone_" + std::to_string(mission);
        walks.push_back({alone, "", CareerBefore(mission), {LeftWithQAt(Launch::Play, 20)}});
        for (const After& after : drops) {
            if (after.mission != mission)
                continue;
            Flight dropped = LeftWithQAt(Launch::Dropped, 600);
            dropped.dropped = after.name;
            dropped.droppedAfter = 60;
            const std::string walk = std::string("after_") + after.name + "_" + std::to_string(mission);
            walks.push_back({walk, "", CareerBefore(mission), {Replaced(Launch::Play), dropped, LeftWithQAt(Launch::Play, 20)}});
            checked.push_back({walk, 3, alone, 1});
            const fs::path missions = scratch / walk / "zqk/resource/scripts/missions";
            fs::create_directories(missions);
            std::ofstream(missions / after.name, std::ios::binary) << after.script;
        }
    }
    std::vector<GameRun> runs(walks.size());
    FourAtATime(static_cast<uint32_t>(walks.size()),
                [&](uint32_t i) { runs[i] = FlyWalk(scratch / walks[i].name, walks[i]); });
    for (std::size_t i = 0; i < walks.size(); ++i) {
        SCOPED_TRACE(walks[i].name);
        ExpectEveryFlightStarted(runs[i], scratch / walks[i].name, walks[i]);
    }
    ExpectNothingCarried(scratch, checked);
}

namespace {

// A flight of the evening as a flight of a walk.
Flight EveningWalkFlight(const EveningFlight& evening)
{
    Flight flight;
    flight.launch = evening.launch == EveningLaunch::InstantAction ? Launch::InstantAction
                    : evening.launch == EveningLaunch::Play        ? Launch::Play
                                                                   : Launch::PlayAgain;
    flight.flight = evening.flight;
    flight.length = evening.length;
    flight.pick = evening.pick;
    flight.pickedBy = evening.pickedBy;
    flight.wonBy = evening.wonBy;
    return flight;
}

} // namespace

// The evening a player plays, in runs of the game each flying its part of
// it through the front end: Instant Action fought and left, missions 1 to 8
// each won by the README's recipe in order, mission 7 played again from the
// timeline's completed list and won again, and Instant Action again. Every
// flight after the first of a run starts after a won mission, from the
// same values as its mission flown alone.
TEST(MissionStartState, EveryValueAtTheFirstFrameOfAnEveningsFlightsIsTheSameAsAlone)
{
    ScratchFolder scratch{"missionstartstate_evening"};
    // Mission 8's rings are looked at first: their colours and which ring
    // each press of "." picks make its recipe.
    Flight gateLook;
    gateLook.flight = GateLook();
    gateLook.length = kGateLookEnd + 100;
    Passes lookPasses;
    const GameRun look = FlyWalk(scratch / "gatelook", {"gatelook", "", CareerBefore(8), {gateLook}}, &lookPasses);
    ASSERT_EQ(look.hung, "") << look.output;
    ASSERT_EQ(lookPasses.starts.size(), 1u);
    const std::vector<EveningRun> evening = EveningRuns(FromLaunch(ReadWalkLines(look.output), lookPasses.starts[0]));

    // Each flight after a run's first is compared with its mission flown
    // alone, launched the same way from the career the evening has then,
    // and left at once.
    std::vector<Walk> walks;
    std::vector<Checked> checked;
    std::vector<Walk> alone;
    for (const EveningRun& run : evening) {
        Walk walk{run.name, "", CareerWithMissionsCompleted(run.completed), {}};
        std::vector<int16_t> completed = run.completed;
        for (std::size_t i = 0; i < run.flights.size(); ++i) {
            const EveningFlight& flight = run.flights[i];
            walk.flights.push_back(EveningWalkFlight(flight));
            if (i > 0) {
                const std::string name = "alone_" + run.name + "_" + std::to_string(i + 1);
                Flight left = LeftWithQAt(walk.flights.back().launch, 20);
                left.pick = flight.pick;
                left.pickedBy = flight.pickedBy;
                alone.push_back({name, "", CareerWithMissionsCompleted(completed), {left}});
                checked.push_back({run.name, static_cast<int>(i + 1), name, 1});
            }
            if (flight.wonBy > 0 && std::find(completed.begin(), completed.end(), flight.mission) == completed.end())
                completed.push_back(static_cast<int16_t>(flight.mission));
        }
        walks.push_back(walk);
    }
    walks.insert(walks.end(), alone.begin(), alone.end());
    std::vector<GameRun> runs(walks.size());
    std::vector<Passes> passes(walks.size());
    // A run of the evening flies for some minutes under the sanitizers.
    HangGuard guard;
    guard.limitSeconds = 1500;
    FourAtATime(static_cast<uint32_t>(walks.size()), [&](uint32_t i) {
        runs[i] = FlyWalk(scratch / walks[i].name, walks[i], &passes[i], guard);
    });
    for (std::size_t i = 0; i < walks.size(); ++i) {
        SCOPED_TRACE(walks[i].name);
        ExpectEveryFlightStarted(runs[i], scratch / walks[i].name, walks[i]);
        // Each won flight was won: its debrief shows.
        const WalkLines lines = ReadWalkLines(runs[i].output);
        for (std::size_t f = 0; f < passes[i].won.size(); ++f)
            if (passes[i].won[f] > 0) {
                const auto state = lines.states.find(passes[i].won[f]);
                EXPECT_TRUE(state != lines.states.end() && state->second.end == 2) << "flight " << f + 1 << " won";
            }
    }
    ExpectNothingCarried(scratch, checked);
}

namespace {

// The texts that the command screen draws over the galaxy map's picture
// in the trace from `from` until the flight's end leads to the timeline
// (the map's status lines and its stars' labels, the objectives), each
// once, in the order they first show.
std::vector<std::string> MapTexts(const std::string& trace, std::size_t from)
{
    std::vector<std::string> texts;
    std::istringstream lines(trace.substr(from, trace.find(" screen \"FrontTime\"", from) - from));
    for (std::string line; std::getline(lines, line);) {
        long pass = 0;
        int x = 0, y = 0;
        char quoted[200] = {};
        if (std::sscanf(line.c_str(), "%ld text %d %d -1 %*d \"%199[^\"]", &pass, &x, &y, quoted) != 4)
            continue;
        if (x >= 36 && x <= 498 && y >= 60 && y <= 222 && std::find(texts.begin(), texts.end(), quoted) == texts.end())
            texts.emplace_back(quoted);
    }
    return texts;
}

} // namespace

// Mission 6 won by the README (the star map's jump to Tarsis and NAV's
// approach to the courier; the debrief, then Q for the timeline), then
// mission 7, which the win makes the next: its first frame holds what it
// holds alone, and its galaxy map, looked at (T, then Select four times),
// shows the stars and offers the destinations it shows and offers alone:
// Ashkelar's Lagrange points, and nothing of mission 6's Tarsis.
TEST(MissionStartState, MissionSevenAfterMissionSixWonStartsAsAloneAndItsMapOffersItsOwnDestinations)
{
    ScratchFolder scratch{"missionstartstate_won6"};
    Flight farPassageWon;
    farPassageWon.flight = FarPassageJump(610, true) + At(2250, "state") + At(2300, "key Q");
    farPassageWon.length = 2600;
    Flight lastStandMap;
    lastStandMap.flight = At(610, "click CMDObjv") + At(650, "click CMDGlobal") + At(700, "key T");
    for (long pass = 720; pass <= 780; pass += 20)
        lastStandMap.flight += At(pass, "click BtNavSelect");
    lastStandMap.flight += At(800, "key Q") + At(900, "key Q");
    lastStandMap.length = 1200;
    const std::vector<Walk> walks = {
        {"won_6", "", CareerWithMissionsCompleted({1, 2, 3, 4, 5}), {farPassageWon, lastStandMap}, true},
        {"alone_7", "", CareerBefore(7), {lastStandMap}, true},
    };
    std::vector<GameRun> runs(walks.size());
    FourAtATime(static_cast<uint32_t>(walks.size()),
                [&](uint32_t i) { runs[i] = FlyWalk(scratch / walks[i].name, walks[i]); });
    std::vector<std::string> maps[2];
    for (std::size_t i = 0; i < walks.size(); ++i) {
        SCOPED_TRACE(walks[i].name);
        ASSERT_EQ(runs[i].hung, "") << runs[i].output;
        EXPECT_EQ(runs[i].output.find("Sanitizer"), std::string::npos) << runs[i].output;
        EXPECT_EQ(runs[i].output.find("runtime error"), std::string::npos) << runs[i].output;
        EXPECT_EQ(runs[i].exitCode, 0) << runs[i].output;
        const fs::path walk = scratch / walks[i].name;
        EXPECT_TRUE(fs::exists(walk / ("state." + std::to_string(walks[i].flights.size()))));
        EXPECT_FALSE(fs::exists(walk / ("state." + std::to_string(walks[i].flights.size() + 1))));
        const std::string trace = Slurp(walk / "trace.txt");
        const std::size_t lastStand = trace.find(" system \"Ashkelar\"");
        ASSERT_NE(lastStand, std::string::npos) << "mission 7 flown";
        maps[i] = MapTexts(trace, lastStand);
    }
    const WalkLines won = ReadWalkLines(runs[0].output);
    ASSERT_EQ(won.states.size(), 1u) << runs[0].output;
    EXPECT_EQ(won.states.begin()->second.end, 2) << "mission 6 won, its debrief shown";

    const std::vector<std::string>& after = maps[0];
    const std::vector<std::string>& alone = maps[1];
    for (const char* offered : {"JUMP DESTINATION: L4 (Ashkelar)", "JUMP DESTINATION: L5 (Ashkelar)",
                                "JUMP DESTINATION: Skarn L4 (Ashkelar)"})
        EXPECT_NE(std::find(alone.begin(), alone.end(), offered), alone.end()) << offered << " offered alone";
    EXPECT_EQ(after, alone);

    const StateDump aloneDump = ReadStateDump(scratch / "alone_7" / "state.1");
    const StateDump afterDump = ReadStateDump(scratch / "won_6" / "state.2");
    ASSERT_FALSE(aloneDump.empty() || afterDump.empty());
    for (const auto& [key, difference] : Carried(aloneDump, afterDump))
        ADD_FAILURE() << key << " differs at mission 7's first frame after mission 6 won: " << difference;
}
