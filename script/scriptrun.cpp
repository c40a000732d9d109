// Headless traced script runs. See scriptrun.h.
#include "script/scriptrun.h"

#include "ai/aistate.h"
#include "ai/combat.h"
#include "ai/docking.h"
#include "ai/orders.h"
#include "framework/scene.h"
#include "screens/bridge.h"
#include "script/interpreter.h"
#include "script/keywords.h"
#include "script/operands.h"
#include "script/shiptypes.h"
#include "script/scriptbase.h"
#include "script/scriptdump.h"
#include "script/scriptfiles.h"
#include "script/symbols.h"
#include "script/tokenise.h"
#include "system/crand.h"
#include "system/frameclock.h"
#include "system/res/resman.h"
#include "view/viewstart.h"
#include "world/behaviours.h"
#include "world/playerinput.h"
#include "world/responses.h"
#include "world/scenelist.h"
#include "world/shipsystems.h"
#include "world/simframe.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Points at the caller's trace string only while a TraceScope lives; while it is null,
// TraceStatement writes nothing.
std::string* gTrace = nullptr;
// The frame number of the run in progress, printed at the head of each trace line and by the
// closing lines.
int gFrame = 0;

// Returns a pointer into the same string just past the last '\' or '/', or the whole string when
// there is none: "zqk\resource\scripts\missions\m1.scr" gives "m1.scr".
const char* BaseName(const char* path)
{
    const char* base = path;
    for (const char* at = path; *at; ++at)
        if (*at == '\\' || *at == '/')
            base = at + 1;
    return base;
}

// Called by the interpreter for each statement it reaches; ids that KeywordName does not name, and
// line markers, add no line.
void TraceStatement(uint32_t position, uint32_t id)
{
    const char* keyword = KeywordName(id);
    if (!gTrace || !keyword || id == kw::LINE)
        return;
    // Every source line ends with its marker, so the first marker at or after the statement ends
    // its line; marker[1] is the marker's second pair, whose value is the file name's offset, and
    // the 0-based line index gets + 1.
    const ScriptToken* marker = FindLineEndMarker(position);
    const char* file = marker ? BaseName(ScriptNameAt(marker[1].value)) : "?";
    const unsigned line = marker ? marker->value + 1 : 0;
    char text[160];
    // snprintf cuts any line longer than 159 characters; a statement the interpreter has no
    // handler for is flagged at the end of its line.
    std::snprintf(text, sizeof text, "%d %s(%u) %s%s\n", gFrame, file, line, keyword,
                  FindStatementHandler(id) ? "" : " (no handler)");
    *gTrace += text;
}

// Ends the trace's hold on the interpreter however the run ends.
struct TraceScope {
    // gTrace is set before the hook goes in, so the very first call already has somewhere to
    // write.
    explicit TraceScope(std::string& trace)
    {
        gTrace = &trace;
        SetStatementTraceHook(TraceStatement);
    }
    ~TraceScope()
    {
        // The hook is removed and gTrace cleared, so no later statement writes into a caller's
        // string that may no longer exist.
        SetStatementTraceHook(nullptr);
        gTrace = nullptr;
    }
};

// What a run's mission holds, taken as a mission takes it and handed back
// at the end of the run. The mission's shapes load into the 3D framework,
// begun headless (its scene layer only: no renderer, no display), and each
// shape's collision shape is read with it. What the mission registers with
// the resource manager is released at the end, as a mission's end releases
// it, before the framework frees the models those records point at: the
// next run loads its own.
struct MissionScope {
    // Whether HxBegin succeeded; only then are the find hooks installed and HxEnd called.
    bool begun = false;
    MissionScope()
    {
        // The resource mark is taken before the framework starts, so everything the run registers
        // lies above it.
        ResMark();
        begun = HxBegin() == HX_OK;
        if (begun)
            InstallFindHooks();
    }
    ~MissionScope()
    {
        ResReleaseToMark();
        if (begun)
            HxEnd();
    }
    // Not copyable: a copy's destructor would release to the mark and end the framework a second
    // time.
    MissionScope(const MissionScope&) = delete;
    MissionScope& operator=(const MissionScope&) = delete;
};

// Ticks are hundredths of a second: 5 ticks gives frameSeconds 0.05 and adds 5 to the game clock.
// Raw and adjusted ticks are set equal, and the clock is set before BeginScriptFrame, so that call
// sees the new frame's values.
void StartFrame(int32_t ticks)
{
    ++gFrameClock.frameCounter;
    gFrameClock.rawFrameTicks = ticks;
    gFrameClock.frameTicks = ticks;
    gFrameClock.frameSeconds = static_cast<float>(ticks) / 100.0f;
    gFrameClock.gameClock += static_cast<uint32_t>(ticks);
    BeginScriptFrame();
}

// Names of the routines a ship or a field rock can hold, for the dump.
template <typename Function>
struct NamedRoutine {
    Function function;
    const char* name;
};

// Looks the routine up by pointer in the table: "none" for a null routine, "other" for one the
// table lacks.
template <typename Function, size_t N>
const char* RoutineName(Function function, const NamedRoutine<Function> (&table)[N])
{
    if (!function)
        return "none";
    for (const auto& row : table)
        if (row.function == function)
            return row.name;
    return "other";
}

// The control routines a scene item's control pointer is matched against; kResponses and
// kEvaluators below do the same for collision responses and order evaluators.
const NamedRoutine<ItemFunction> kControlRoutines[] = {
    {CONTROL_AI, "CONTROL_AI"},
    {CONTROL_MAIN, "CONTROL_MAIN"},
    {CONTROL_FREE, "CONTROL_FREE"},
    {KeepInField, "KeepInField"},
};
const NamedRoutine<CollisionResponse> kResponses[] = {
    {CollideShips, "CollideShips"},
    {ProjectileHit, "ProjectileHit"},
};
const NamedRoutine<OrderEvaluator> kEvaluators[] = {
    {EvalDefault, "EvalDefault"},
    {EvalSelfPreservation, "EvalSelfPreservation"},
    {EvalDockWhenClose, "EvalDockWhenClose"},
    {EvalPullOut, "EvalPullOut"},
    {EvalSeekAndDestroy, "EvalSeekAndDestroy"},
    {EvalStayNear, "EvalStayNear"},
    {EvalProvokedAttack, "EvalProvokedAttack"},
    {EvalAcquire, "EvalAcquire"},
    {EvalDefendObject, "EvalDefendObject"},
    {EvalSentryDuty, "EvalSentryDuty"},
    {EvalDestroyIfTarget, "EvalDestroyIfTarget"},
    {EvalWaitForTrouble, "EvalWaitForTrouble"},
    {EvalCheckLDA, "EvalCheckLDA"},
    {EvalDefendMothership, "EvalDefendMothership"},
    {EvalHullAbove, "EvalHullAbove"},
    {EvalNearestHostile, "EvalNearestHostile"},
};

// A dash stands in when the item, its symbol or the symbol's name is missing, so each dump field
// still holds a word.
const char* SymbolName(const SceneItem* item)
{
    return item && item->symbol && item->symbol->name ? item->symbol->name : "-";
}

} // namespace

// The first pass dumps in full only the items whose sim carries a shipInfo; the second gives every
// other simulated item one line, so all ships come first.
void AppendShipDump(std::string& out)
{
    ForEachSceneItem([&](SceneItem* item) {
        const ShipInfo* info = item->sim ? item->sim->shipInfo : nullptr;
        if (!info)
            return true;
        const Sim& sim = *item->sim;
        const Avatar& avatar = *item->avatar;
        // A kind outside the ship-type table prints "?" rather than being used as an index.
        const char* row = info->kind >= 0 && info->kind < kShipTypeCount ? kShipTypes[info->kind].displayName : "?";
        AppendListing(out, "ship %s kind %d (%s) name \"%s\" short \"%s\"\n", SymbolName(item), info->kind, row,
                      info->name ? info->name : "", info->shortName ? info->shortName : "");
        AppendListing(out, "  side %d group %d leader %s leaderflag %d rank %d skill %d\n", info->side, info->group,
                      SymbolName(info->leader), (info->flags & kShipGroupLeader) ? 1 : 0, info->rank, info->skill);
        AppendListing(out,
                      "  sense 0x%08x item 0x%04x sim 0x%08x tail %d control %s collision %s byte %d marker %d\n",
                      avatar.classFlags, static_cast<uint16_t>(item->flags), sim.flags,
                      (item->flags & kItemTailGroup) ? 1 : 0, RoutineName(item->control, kControlRoutines),
                      RoutineName(avatar.collision, kResponses), static_cast<int>(avatar.responseOrder),
                      static_cast<int>(avatar.colour));
        AppendListing(out, "  position %.1f %.1f %.1f drift %.1f %.1f spool %d clock %d %d\n", sim.position.x,
                      sim.position.y, sim.position.z, static_cast<double>(item->pitchDemand),
                      static_cast<double>(item->yawDemand), sim.ldsSpool, sim.countdown, sim.clockPeriod);
        // Prints the first three entries of each of the first three groups of four in the matrix,
        // leaving out m[3], m[7], m[11] and the last group.
        AppendListing(out, "  axes %.3f %.3f %.3f / %.3f %.3f %.3f / %.3f %.3f %.3f\n", sim.matrix.m[0], sim.matrix.m[1],
                      sim.matrix.m[2], sim.matrix.m[4], sim.matrix.m[5], sim.matrix.m[6], sim.matrix.m[8],
                      sim.matrix.m[9], sim.matrix.m[10]);
        AppendListing(out, "  armour %d hull %d mass %.1f lds %.0f %.0f\n", info->damage.armour,
                      info->damage.maximumHull, static_cast<double>(sim.mass), static_cast<double>(info->ldsReach[0]),
                      static_cast<double>(info->ldsReach[1]));
        // A sim without its own flight model falls back to the ship's; "own" is printed only when
        // the sim points at the ship's own model.
        const FlightModel& flight = sim.flightModel ? *sim.flightModel : info->flightModel;
        AppendListing(out, "  flight %s accel %.3f rates %.3f %.3f %.3f\n",
                      sim.flightModel == &info->flightModel ? "own" : "other", static_cast<double>(flight.acceleration),
                      static_cast<double>(flight.rollRate), static_cast<double>(flight.pitchRate),
                      static_cast<double>(flight.yawRate));
        AppendListing(out, "  orders current %d\n", info->currentOrder);
        for (int i = 0; i < kOrderSlots; ++i) {
            const OrderSlot& slot = info->orders[i];
            // A slot with neither name nor evaluator is skipped, and the number printed is still
            // the slot's index.
            if (!slot.name && !slot.evaluator)
                continue;
            AppendListing(out, "    slot %d \"%s\" weight %d %s %d %d state %d %d %d %d\n", i, slot.name ? slot.name : "",
                          slot.weight, RoutineName(slot.evaluator, kEvaluators), slot.parameter1, slot.parameter2,
                          slot.stateId, slot.stateParameters[0], slot.stateParameters[1], slot.stateParameters[2]);
        }
        AppendListing(out, "  targets %s %s\n", SymbolName(sim.target.Get()), SymbolName(sim.secondTarget.Get()));
        int n = 1;
        // Walks the weapon list by next pointers, numbering from 1; a weapon with no system, or
        // whose system has no first name, prints "-".
        for (const Weapon* w = sim.weapons; w; w = w->next, ++n)
            AppendListing(out, "  weapon %d kind %d flags 0x%x load %d %d %d charges %.1f system %s\n", n, w->kind,
                          w->flags, w->rounds, w->magazineSize, w->magazines, static_cast<double>(w->charges),
                          w->system && w->system->names[0] ? w->system->names[0] : "-");
        n = 0; // dock points are numbered from 0, mounts from 1, as the statements number them
        for (const DockPoint* p = info->dockPoints; p; p = p->next, ++n)
            AppendListing(out, "  dock %d flags 0x%x mask %u kind %d model %s partner %s\n", n, p->flags, p->mask,
                          p->kind, p->mergeModel ? "yes" : "none", SymbolName(p->partnerItem.Get()));
        return true;
    });
    // The other simulated items (planets, waypoints, wrecks, shots), one line
    // each after the ships.
    ForEachSceneItem([&](SceneItem* item) {
        // Skips items without a sim, and the ships that the first pass listed.
        if (!item->sim || item->sim->shipInfo)
            return true;
        const Sim& sim = *item->sim;
        AppendListing(out, "item %s control %s position %.1f %.1f %.1f radius %.1f\n", SymbolName(item),
                      RoutineName(item->control, kControlRoutines), sim.position.x, sim.position.y, sim.position.z,
                      static_cast<double>(sim.radius));
        return true;
    });
}

bool TraceScriptRun(const ScriptRunOptions& options, std::string& trace)
{
    // The global state the script reads is reset first, so each run starts from the same state.
    ResetSimulation();
    ResetMissionScript();
    gFrameClock = FrameClock{};
    gLoopFlags = LoopFlags{};
    gScriptSkipRequest = 0;
    // Made after the resets and before tokenising, so whatever compiling the mission registers is
    // released when the run ends, even when the compile fails and false is returned.
    MissionScope mission;

    const ScriptToken* start = TokeniseScript(options.name);
    if (!start)
        return false;
    // The index of the start pair in the token buffer; RunScript advances it in place from frame
    // to frame.
    uint32_t position = static_cast<uint32_t>(start - gScriptBuffers.tokens);

    // An arrival needs the player's ship.
    if (options.arrivalFrame >= 0) {
        // The player ship is made only when an arrival is asked for, and before the first frame;
        // if NewSceneItem gives nothing, the run goes on without one.
        SceneItem* player = NewSceneItem();
        if (player) {
            InsertSceneItem(player, 0);
            AttachSim(player, nullptr);
            gPlayerItem = player;
        }
    }

    // Tracing starts only here, so tokenising adds nothing to the trace; no simulation frame runs
    // in this loop, only the script.
    TraceScope scope(trace);
    int32_t stop = 0;
    for (gFrame = 0; gFrame < options.frames; ++gFrame) {
        StartFrame(options.ticks);
        // On each listed frame the skip request is raised before the script runs for that frame.
        if (std::find(options.skipFrames.begin(), options.skipFrames.end(), gFrame) != options.skipFrames.end())
            gScriptSkipRequest = 255;
        if (gFrame == options.arrivalFrame) {
            // The arrival is posted before RunScript on its frame, so the script sees it that same
            // frame.
            gScriptMission.arrivalPending = 255;
            gScriptMission.arrivalSystem = options.arrivalSystem;
        }
        // Only the last frame's stop value is kept, for the closing line.
        stop = RunScript(&position, true);
    }
    char text[96];
    // gFrame here equals options.frames when that is positive, and 0 otherwise.
    std::snprintf(text, sizeof text, "end %d stop %d depth %d\n", gFrame, static_cast<int>(stop),
                  static_cast<int>(gInterpreter.depth));
    trace += text;
    if (options.dumpShips)
        AppendShipDump(trace);
    return true;
}

namespace {

// One trace line per ship: name, position, hull, the top AI state with its
// parameters, while it is coupled the item it is docked to, the weapons'
// charges, and for a ship with hard points each
// fitted point's target ("-" for none).
void AppendFlightTrace(std::string& out, int frame)
{
    ForEachSceneItem([&](SceneItem* item) {
        const ShipInfo* info = item->sim ? item->sim->shipInfo : nullptr;
        if (!info)
            return true;
        const Sim& sim = *item->sim;
        // A current frame outside the stack is read as frame 0, so an out-of-range index never
        // reaches the array.
        const int32_t current = info->currentFrame >= 0 && info->currentFrame < kAIStackFrames ? info->currentFrame : 0;
        const AIStateFrame& top = info->stateStack[current];
        AppendListing(out, "%d %s at %.1f %.1f %.1f hull %d state %d %d %d %d", frame, SymbolName(item),
                      sim.position.x, sim.position.y, sim.position.z, sim.hull, top.stateId, top.parameter1,
                      top.parameter2, top.parameter3);
        if (const SceneItem* partner = FindDockedItem(item, nullptr))
            AppendListing(out, " docked %s", SymbolName(partner));
        out += " weapons";
        for (const Weapon* w = sim.weapons; w; w = w->next)
            AppendListing(out, " %d", w->charge);
        if (info->hardPointCount > 0) {
            out += " points";
            // At most kHardPoints points are printed, whatever hardPointCount holds.
            for (int32_t n = 0; n < std::min<int32_t>(info->hardPointCount, kHardPoints); ++n)
                AppendListing(out, " %s", SymbolName(info->hardPoints[n].target.Get()));
        }
        out += "\n";
        return true;
    });
}

} // namespace

bool FlyScriptRun(const ScriptRunOptions& options, std::string& out)
{
    ResetSimulation();
    ResetMissionScript();
    gFrameClock = FrameClock{};
    gLoopFlags = LoopFlags{};
    gScriptSkipRequest = 0;
    // Seeded before the AI table is loaded and the mission compiled, so nothing in the run draws
    // before the seed is set.
    CRandSeed(options.seed);
    LoadAIStateTable();
    MissionScope mission;

    const ScriptToken* start = TokeniseScript(options.name);
    if (!start)
        return false;
    uint32_t position = static_cast<uint32_t>(start - gScriptBuffers.tokens);
    // Runs once, after the mission is compiled and before frame 0 starts.
    if (options.afterSetUp)
        options.afterSetUp();
    // Statement tracing is optional here, and its lines go into the same string as the flight
    // lines, in the order they happen.
    std::optional<TraceScope> statements;
    if (options.traceStatements)
        statements.emplace(out);

    // Whole ticks a frame, the fraction carried, so that the clock keeps the
    // fixed frame time on average.
    const double hundredths = options.frameSeconds > 0.0f ? options.frameSeconds * 100.0 : 0.0;
    // Only the carry's whole part is spent each frame: at 0.025 s, 2.5 hundredths, frames
    // alternate 2 and 3 ticks, 5 every two frames. A frameSeconds of zero or less gives 0 ticks.
    double carry = 0.0;
    const char* outcome = nullptr;
    // The loop stops after the frame on which the mission succeeds or fails, leaving gFrame one
    // past that frame.
    for (gFrame = 0; gFrame < options.frames && !outcome; ++gFrame) {
        carry += hundredths;
        const auto ticks = static_cast<int32_t>(carry);
        carry -= ticks;
        StartFrame(ticks);
        if (options.eachFrame)
            options.eachFrame(gFrame);
        // Each frame runs the clock, the eachFrame hook, the script, the simulation when
        // SimulationRuns allows it, and then the drawn positions, which the next frame's
        // conditions read.
        RunScript(&position, true);
        if (SimulationRuns())
            RunSimulationFrame();
        // What the view would draw: the conditions read drawn positions.
        ForEachSceneItem([](SceneItem* item) {
            if (item->avatar && item->avatar->renderSync)
                item->avatar->renderSync(item);
            return true;
        });
        // With a positive traceEvery, frame 0 is traced and then every traceEvery-th frame after
        // it.
        if (options.traceEvery > 0 && gFrame % options.traceEvery == 0)
            AppendFlightTrace(out, gFrame);
        // Success is checked first, so a frame that sets both flags counts as SUCCESS.
        if (gScriptMission.missionSucceeded)
            outcome = "SUCCESS";
        else if (gScriptMission.missionFailed)
            outcome = "FAILURE";
    }
    // The dump comes before the outcome, so the outcome or the "running" line is always the last
    // line.
    if (options.dumpShips)
        AppendShipDump(out);
    if (outcome) {
        out += outcome;
        out += "\n";
    } else {
        char text[48];
        // With no outcome, gFrame is the number of frames run.
        std::snprintf(text, sizeof text, "running at frame %d\n", gFrame);
        out += text;
    }
    return true;
}
