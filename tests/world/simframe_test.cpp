// The simulation frame: the order of its steps and passes, seen through the
// recorded calls, and the filters that hold items still.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ai/combathelpers.h"
#include "ai/docking.h"
#include "screens/bridge.h"
#include "screens/frontend.h"
#include "screens/objectives.h"
#include "system/calltrace.h"
#include "system/frameclock.h"
#include "system/input.h"
#include "tests/support/world_fixture.h"
#include "ui/contacts.h"
#include "view/cameras.h"
#include "view/viewstart.h"
#include "world/messages.h"
#include "world/playerinput.h"
#include "world/pools.h"
#include "world/profiler.h"
#include "world/scenelist.h"
#include "view/asteroids.h"
#include "world/simframe.h"
#include "world/universe.h"

using worldtest::MakeItem;
using worldtest::MakeShip;
using worldtest::WorldTest;

namespace {

// Routines of test items A and B that record themselves.
template <char Id>
struct Recorder {
    // Each array is built per instantiation, so Recorder<'A'> gets names such as "msg A". The
    // space before the id is what ItemTrace keys on, and the final 0 ends the string.
    static constexpr char kMessage[] = {'m', 's', 'g', ' ', Id, 0};
    static constexpr char kControl[] = {'c', 't', 'l', ' ', Id, 0};
    static constexpr char kSim[] = {'s', 'i', 'm', ' ', Id, 0};
    static constexpr char kSync[] = {'s', 'y', 'n', 'c', ' ', Id, 0};
    // Each routine ignores its item and only appends its name to the call trace, so the trace
    // shows the order in which the frame invoked the routines.
    static void Message(SceneItem*) { RecordCall(kMessage); }
    static void Control(SceneItem*) { RecordCall(kControl); }
    static void Sim(SceneItem*) { RecordCall(kSim); }
    static void Sync(SceneItem*) { RecordCall(kSync); }
};

// Gives the item Recorder<Id>'s simulation, control and message routines (MakeItem takes them in
// that order) plus its flags, such as kItemLateControl.
template <char Id>
SceneItem* Recorded(int16_t flags = 0)
{
    using R = Recorder<Id>;
    SceneItem* item = MakeItem(R::Sim, R::Control, R::Message, flags);
    // Render sync is set on the avatar afterwards because MakeItem takes no sync routine.
    item->avatar->renderSync = R::Sync;
    return item;
}

std::vector<std::string> Trace()
{
    return RecordedCalls();
}

// The calls of the test items only.
std::vector<std::string> ItemTrace()
{
    std::vector<std::string> calls = Trace();
    // Keeps only names whose second-to-last character is a space, such as "sim A". Strings shorter
    // than two characters are dropped before that index is read, so the test items' calls are
    // separated from any others in the trace.
    std::erase_if(calls, [](const std::string& c) { return c.size() < 2 || c[c.size() - 2] != ' '; });
    return calls;
}

using Calls = std::vector<std::string>;

} // namespace

TEST_F(WorldTest, AFrameRunsItsStepsAndPassesInOrder)
{
    SceneItem* a = Recorded<'A'>();
    Recorded<'B'>();
    gPlayerItem = gControlledItem = a;
    a->flags |= kItemNearSurface;        // the collision frame clears it...
    a->avatar->obstacleCloseness = 1.0f; // ...and the collision pass resets this
    MakeShip(a)->side = 3;
    gSideCounts[0] = 9;          // last frame's count
    AddAsteroidBelt(0.0f, a, 1); // a wide belt the player sits in
    ParseObjectives("goal");
    // Clearing here means the trace holds only calls made during RunSimulationFrame.
    ClearCallTrace();
    RunSimulationFrame();
    ResetAsteroidBelts();
    EXPECT_TRUE(a->flags & 0x400);     // the belt membership was updated
    EXPECT_EQ(gObjectives.current, 0); // the current objective was chosen
    ParseObjectives("");
    // Side 0 started at 9 and ends at 0, so the counts are rebuilt each frame, not added to.
    EXPECT_EQ(gSideCounts[3], 1); // the ships are counted by side
    EXPECT_EQ(gSideCounts[0], 0);
    // Each pass runs over every item in list order before the next pass starts. Render sync
    // appears twice per item: once after the simulation pass and once more in a later pass.
    EXPECT_EQ(Trace(), (Calls{
                           "msg A", "msg B", "ctl A", "ctl B", "sim A", "sim B",
                           "sync A", "sync B", "sync A", "sync B"}));
    EXPECT_EQ(a->flags & kItemNearSurface, 0);
    // A value of 2000000.0f after starting from 1.0f shows the collision pass ran and reset it.
    EXPECT_EQ(a->avatar->obstacleCloseness, 2000000.0f);
}

TEST_F(WorldTest, RenderSyncAnimatesTheTdpTreesOfEligibleItems)
{
    SceneItem* a = Recorded<'A'>();
    SceneItem* late = Recorded<'B'>(kItemLateControl);
    for (SceneItem* item : {a, late}) {
        // With this attribute and params[0] = 12, the render sync writes 12.0f into element 12 of
        // the root's local matrix, which is what the first check reads.
        AddTDPAttribute(item->avatar->root, 3, 0);
        item->avatar->params[0] = 12;
    }
    RunSimulationFrame();
    EXPECT_EQ(a->avatar->root->local.m[12], 12.0f);
    EXPECT_EQ(late->avatar->root->local.m[12], 0.0f); // late items are not animated
    // With the full-screen view set, the sync stops animating, so changing the parameter to 20
    // leaves the matrix at 12.
    gFullScreenView = 255;
    a->avatar->params[0] = 20;
    RunSimulationFrame();
    EXPECT_EQ(a->avatar->root->local.m[12], 12.0f);
}

TEST_F(WorldTest, AnEmptySceneSkipsTheSceneServices)
{
    // The director still runs: its shot's hold counts down by the frame.
    CurrentStation = 2;
    gDirectorOn = 255;
    // After one frame the hold has dropped by exactly one frame step, so the director ran even
    // though no items exist.
    gCameras.director.hold = 100;
    gSideCounts[2] = 5;
    // A refresh time equal to the current game clock makes the contact list due in this very
    // frame.
    gContacts.nextRefresh = gFrameClock.gameClock;
    ParseObjectives("goal");
    RunSimulationFrame();
    EXPECT_EQ(gObjectives.current, 0); // the objectives are still followed
    ParseObjectives("");
    // With no items, no pass records anything.
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(gCameras.director.hold, 100 - gFrameClock.frameTicks);
    EXPECT_EQ(gSideCounts[2], 0);
    EXPECT_EQ(gContacts.refreshed, 255); // the contact list's tick ran and refreshed
    ResetCameras();
}

// The control routine of the input test: the roll input as the control
// pass saw it.
float gRollSeenByControl;
// Stores the roll input as the control routine sees it. Comparing it with the final
// gTurnInputs.roll shows the input was read before the control pass and not changed after it.
void NoteRollInput(SceneItem*) { gRollSeenByControl = gTurnInputs.roll; }

TEST_F(WorldTest, ThePlayersInputIsReadBeforeTheControlPass)
{
    SceneItem* player = MakeItem(nullptr, NoteRollInput);
    gPlayerItem = gControlledItem = player;
    gTurnInputs = {};
    gRollSeenByControl = 0;
    GetKeyStateBlock()[0x4D] = 255; // keypad 6 pushes the roll input down
    RunSimulationFrame();
    // A negative value can only come from the key, so input handling must have run before control.
    EXPECT_LT(gRollSeenByControl, 0.0f);
    EXPECT_EQ(gRollSeenByControl, gTurnInputs.roll);
    GetKeyStateBlock()[0x4D] = 0;
    gTurnInputs = {};
}

TEST_F(WorldTest, FrozenWorldOnlyCountsTheTimeLimit)
{
    Recorded<'A'>();
    // Countdown 3 ends at -2, so the fixture's frame step is 5, and it is taken even while the
    // view is frozen.
    gMissionTimeLimit = {255, 3, 0};
    gScriptWaitCountdown = 50;
    PostItemMessage(0x10000, 7, 0, 1, 0, nullptr); // stale: would die at the frame end
    gFreezeView = 255;
    ClearCallTrace();
    RunSimulationFrame();
    EXPECT_EQ(Trace(), Calls{});
    EXPECT_EQ(gMissionTimeLimit.countdown, -2);
    // The limit went below zero, so the end of the mission is requested.
    EXPECT_EQ(gLoopFlags.endOfMissionRequest, 255);
    // The wait countdown is not decremented while the world is frozen.
    EXPECT_EQ(gScriptWaitCountdown, 50);
    // The stale message still holds its bytes, showing that the end-of-frame purge is skipped
    // while frozen.
    EXPECT_EQ(GetMessageStats().bytesUsed, 24);
}

TEST_F(WorldTest, TheTimeLimitOfAFrontEndMissionRequestsTheNextMission)
{
    // Differs from the frozen test only in its last field, which here makes expiry set
    // gStartMissionRequest instead of endOfMissionRequest.
    gMissionTimeLimit = {255, 5, 255};
    gStartMissionRequest = 0;
    // The first frame takes 5 to 0, which does not fire. The second takes it to -5, which does.
    RunSimulationFrame();
    EXPECT_EQ(gStartMissionRequest, 0); // at 0, not yet below
    RunSimulationFrame();
    EXPECT_EQ(gStartMissionRequest, 255);
    EXPECT_EQ(gLoopFlags.endOfMissionRequest, 0);
    gStartMissionRequest = 0;
}

TEST_F(WorldTest, TimersOfTheScriptAndTheStockDialogue)
{
    gScriptWaitCountdown = 3;
    gScriptCountdown = 1003;
    gStockDialogueTimer = 4;
    RunSimulationFrame();
    // 3 minus the step of 5 gives -2; this countdown is allowed to go negative.
    EXPECT_EQ(gScriptWaitCountdown, -2);
    // 1003 minus 5 is 998.
    EXPECT_EQ(gScriptCountdown, 998);
    EXPECT_EQ(gScriptCountdownSeconds, 9);
    // The dialogue timer of 4 runs out within one step of 5 and stops at 0 rather than going
    // negative. It raises a request whose number is either 5 or 6.
    EXPECT_EQ(gStockDialogueRequest, 255);
    EXPECT_TRUE(gStockDialogueNumber == 5 || gStockDialogueNumber == 6);
    EXPECT_EQ(gStockDialogueTimer, 0);
    gSimHold = 255; // the hold stops the script countdown
    RunSimulationFrame();
    EXPECT_EQ(gScriptCountdown, 998);
    gSimHold = 0;
    gScriptCountdown = 0;
    gScriptCountdownSeconds = 4;
    RunSimulationFrame();
    // The seconds value is recomputed from the countdown each frame, so a countdown of 0
    // overwrites the 4.
    EXPECT_EQ(gScriptCountdownSeconds, 0);
}

TEST_F(WorldTest, OnTheEngineeringStationItemsMoveHalfAsFar)
{
    // These are static because a lambda passed as a plain routine cannot capture locals.
    static int32_t seenTicks;
    static float seenSeconds;
    SceneItem* a = MakeItem([](SceneItem*) {
        seenTicks = gFrameClock.frameTicks;
        seenSeconds = gFrameClock.frameSeconds;
    });
    a->sim->countdown = 100;
    gFrameClock.frameTicks = 11;
    gFrameClock.frameSeconds = 0.11f;
    gFrameClock.gameClock = 500;
    CurrentStation = 4;
    RunSimulationFrame();
    // On station 4, 11 ticks halve to 5 (integer division drops the remainder) and 0.11 seconds to
    // 0.055. The countdown therefore falls by 5, from 100 to 95.
    EXPECT_EQ(seenTicks, 5);
    EXPECT_FLOAT_EQ(seenSeconds, 0.055f);
    EXPECT_EQ(a->sim->countdown, 95);
    // The halving lasts only for the passes; the global clock is restored afterwards, and the game
    // clock stays at 500.
    EXPECT_EQ(gFrameClock.frameTicks, 11);
    EXPECT_FLOAT_EQ(gFrameClock.frameSeconds, 0.11f);
    EXPECT_EQ(gFrameClock.gameClock, 500u);
    gDirectorOn = 255; // with the director running, full steps
    RunSimulationFrame();
    EXPECT_EQ(seenTicks, 11);
}

TEST_F(WorldTest, TheHoldMovesOnlyTheControlledItemAndRunsNoMessages)
{
    Recorded<'A'>();
    SceneItem* b = Recorded<'B'>();
    gControlledItem = b;
    gSimHold = 255;
    // With the exception set, the hold lets the controlled item B run control, simulation and its
    // first sync. No item runs its message routine.
    gSimHoldException = 255;
    ClearCallTrace();
    RunSimulationFrame();
    EXPECT_EQ(ItemTrace(), (Calls{"ctl B", "sim B", "sync B", "sync A", "sync B"}));

    gSimHoldException = 0;
    ClearCallTrace();
    RunSimulationFrame();
    // Without the exception, only the later sync pass runs for every item.
    EXPECT_EQ(ItemTrace(), (Calls{"sync A", "sync B"})); // only the late pass
}

TEST_F(WorldTest, ViewFiltersStopControlSimulationAndRenderSync)
{
    Recorded<'A'>();
    // Each entry pairs a name for SCOPED_TRACE with a setter. Every filter is switched on for one
    // frame and then off again, so each is tested alone.
    struct Filter {
        const char* name;
        void (*set)(bool on);
    } const filters[] = {
        {"full-screen view", [](bool on) { gFullScreenView = on ? 255 : 0; }},
        {"suspend", [](bool on) { gSimSuspend = on ? 255 : 0; }},
        {"director hold", [](bool on) { gDirectorHold = on ? 1 : 0; }},
    };
    for (const Filter& f : filters) {
        SCOPED_TRACE(f.name);
        f.set(true);
        ClearCallTrace();
        RunSimulationFrame();
        // Messages and the later sync still run; control, simulation and the first sync do not.
        EXPECT_EQ(ItemTrace(), (Calls{"msg A", "sync A"}));
        f.set(false);
    }
}

// A carrier that moves ahead in its own simulation step.
void MoveAhead(SceneItem* item)
{
    // A move of 1000 makes it visible whether the follower read the carrier's position before or
    // after this step.
    item->sim->position.z += 1000.0;
}

TEST_F(WorldTest, ACoupledShipMovesAfterEveryOtherItem)
{
    // Created first, so a plain walk in list order would move it before the carrier.
    SceneItem* follower = MakeItem(); // first in the list
    SceneItem* carrier = MakeItem(MoveAhead);
    MakeShip(follower);
    MakeShip(carrier);
    AddDockPoint(carrier, kDockFree, 1, 0, 0, 0, 0, 0, 0, 50);
    AddDockPoint(follower, kDockFree, 1, 0, 0, 0, 0, 0, 0, 10);
    // A successful coupling returns 1 and installs UpdateCoupledShip as the follower's per-frame
    // routine.
    ASSERT_EQ(CoupleAtDockPoints(carrier, follower, NthDockPoint(carrier, 0, nullptr), NthDockPoint(follower, 0, nullptr), 0), 1);
    ASSERT_EQ(follower->perFrame, UpdateCoupledShip);
    RunSimulationFrame();
    EXPECT_EQ(carrier->sim->position.z, 1000.0);
    // The follower matches the carrier's new z, so its update ran after the carrier's simulation
    // step.
    EXPECT_EQ(follower->sim->position.z, carrier->sim->position.z) << "it rode the carrier's new place";
    // It follows its carrier even while the filters hold everything else.
    gFullScreenView = 255;
    // The carrier is moved by hand because its own simulation is held by the filter.
    carrier->sim->position.z = 5000.0;
    RunSimulationFrame();
    EXPECT_EQ(follower->sim->position.z, 5000.0);
}

TEST_F(WorldTest, ACoupledLighterShipFliesOnThePartnersLimits)
{
    static FlightModel* seen;
    // The control routine records the flight model it is handed; the static lets the captureless
    // lambda reach it.
    SceneItem* light = MakeItem(nullptr, [](SceneItem* s) { seen = s->sim->flightModel; });
    SceneItem* heavy = MakeItem();
    ShipInfo* info = worldtest::MakeShip(light);
    worldtest::MakeShip(heavy);
    light->sim->mass = 10;
    heavy->sim->mass = 1000;
    // A free port first, then the one docked to the heavy ship (which
    // rides along: the light one keeps its own routine).
    AddDockPoint(light, kDockFree, 1, 0, 0, 0, 0, 0, 0, 10);
    DockPoint* own = AddDockPoint(light, kDockFree, 1, 0, 0, 0, 0, 0, 0, 10);
    ASSERT_EQ(CoupleAtDockPoints(light, heavy, own, AddDockPoint(heavy, kDockFree, 1, 0, 0, 0, 0, 0, 0, 1), 0), 1);
    RunSimulationFrame();
    // While coupled to the heavier partner (10 against 1000), control sees the partner's flight
    // model.
    EXPECT_EQ(seen, heavy->sim->flightModel);
    // After the frame the item points at its own ship's model again, so the swap lasts only during
    // the pass.
    EXPECT_EQ(light->sim->flightModel, &info->flightModel);
    light->sim->mass = 5000; // the heavier side keeps its own
    RunSimulationFrame();
    EXPECT_EQ(seen, &info->flightModel);
    light->sim->mass = 10; // undocked, it flies on its own again
    UnlinkDockPoints(own);
    RunSimulationFrame();
    EXPECT_EQ(seen, &info->flightModel);
}

TEST_F(WorldTest, TheStopFlagAbandonsTheSimulationPass)
{
    // The first item's simulation raises the stop flag, so B, which follows it, is not visited.
    MakeItem([](SceneItem*) { gStopSimulationPass = 255; });
    SceneItem* b = Recorded<'B'>();
    b->sim->matrix.m[12] = 42;
    RunSimulationFrame();
    // The flag is cleared for the next frame, and the pass counter shows the pass ran once.
    EXPECT_EQ(gStopSimulationPass, 0);
    EXPECT_EQ(gSimulationPassCount, 1);
    EXPECT_EQ(CountRecordedCalls("sim B"), 0u);
    // B's previousMatrix stays 0 instead of copying the 42, which proves the pass never reached
    // it.
    EXPECT_EQ(b->sim->previousMatrix.m[12], 0.0f); // not visited at all
}

TEST_F(WorldTest, AMessageFunctionMayDeleteItsOwnItem)
{
    // The item deletes itself during the message pass, and B still gets all its calls.
    MakeItem(nullptr, nullptr, [](SceneItem* self) { DeleteSceneItem(self); });
    Recorded<'B'>();
    RunSimulationFrame();
    EXPECT_EQ(ItemTrace(), (Calls{"msg B", "ctl B", "sim B", "sync B", "sync B"}));
    // Only B is left: both links of the list head point to the same item.
    EXPECT_EQ(gSceneList.next, gSceneList.prev);
}

TEST_F(WorldTest, AMessageFunctionMayDeleteTheFollowingItem)
{
    // Static so the captureless message lambda can reach it. It is cleared after use so the
    // deletion happens once.
    static SceneItem* victim;
    MakeItem(nullptr, nullptr, [](SceneItem*) {
        if (victim)
            DeleteSceneItem(victim);
        victim = nullptr;
    });
    victim = Recorded<'B'>();
    Recorded<'C'>();
    ClearCallTrace();
    RunSimulationFrame();
    // B is deleted before its turn and records nothing, while C still gets every call.
    EXPECT_EQ(ItemTrace(), (Calls{"msg C", "ctl C", "sim C", "sync C", "sync C"}));
}

// The first item's message function takes out items around it, once; every
// other item still gets its turn, once, and the frame ends.
TEST_F(WorldTest, AVisitThatTakesOutTheFollowingItemSkipsNoOtherItem)
{
    using Visit = void (*)(SceneItem * self, SceneItem * next);
    // Statics read by the captureless message lambda below.
    static Visit visit;
    static SceneItem* next;
    const struct {
        const char* what;
        Visit visit;
        Calls calls;
    } cases[] = {
        {"parks the next", [](SceneItem*, SceneItem* n) { ParkSceneItem(n, 0, 0, 0); }, {"msg C", "msg D"}},
        {"deletes itself and the next",
         [](SceneItem* self, SceneItem* n) {
             DeleteSceneItem(self);
             DeleteSceneItem(n);
         },
         {"msg C", "msg D"}},
        {"deletes the next and itself",
         [](SceneItem* self, SceneItem* n) {
             DeleteSceneItem(n);
             DeleteSceneItem(self);
         },
         {"msg C", "msg D"}},
        {"parks itself and the next",
         [](SceneItem* self, SceneItem* n) {
             ParkSceneItem(self, 0, 0, 0);
             ParkSceneItem(n, 0, 0, 0);
         },
         {"msg C", "msg D"}},
        {"deletes the next and the one after it",
         [](SceneItem*, SceneItem* n) {
             SceneItem* after = n->next;
             DeleteSceneItem(n);
             DeleteSceneItem(after);
         },
         {"msg D"}},
        {"moves the next to the tail group", [](SceneItem*, SceneItem* n) { MoveSceneItemToTailGroup(n); }, {"msg C", "msg D", "msg B"}},
    };
    // Each case resets the simulation and builds a fresh list: the visiting item, then B, C and D.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSimulation();
        visit = c.visit;
        MakeItem(nullptr, nullptr, [](SceneItem* self) {
            if (visit)
                visit(self, next);
            // Clearing the visit keeps the action to a single time even if the routine is called
            // again.
            visit = nullptr;
        });
        next = Recorded<'B'>();
        Recorded<'C'>();
        Recorded<'D'>();
        ClearCallTrace();
        RunSimulationFrame();
        Calls messages = ItemTrace();
        // Keeps only message calls, matched by their "msg " prefix.
        std::erase_if(messages, [](const std::string& call) { return call.rfind("msg ", 0) != 0; });
        // Parking or deleting B loses only B's message. Deleting B and C loses both. Moving B to
        // the tail group moves its message after D, still once.
        EXPECT_EQ(messages, c.calls);
    }
}

TEST_F(WorldTest, LateControlRunsAfterTheSimulation)
{
    SceneItem* late = Recorded<'A'>(kItemLateControl);
    Recorded<'B'>();
    // The flag asks the frame to place the item near the body named L4, which here sits at z 1e6.
    late->sim->flags |= kSimPlaceNearL4;
    late->sim->matrix.m[13] = 9;
    // The body item named "L4" that the item is placed near.
    SceneItem* l4 = MakeItem();
    l4->avatar->classFlags = kClassNamedBody;
    // The body takes the current scene generation so that it counts as part of this scene.
    l4->sceneGeneration = gCurrentSceneGeneration;
    l4->sim->position.z = 1e6;
    std::strcpy(gBodies[0].name, "L4");
    gBodies[0].sceneItem = l4;
    gBodyCount = 1;
    gSystemBodyList[0].body = &gBodies[0];
    gSystemBodyCount = 1;
    ClearCallTrace();
    RunSimulationFrame();
    // The late item's message and simulation run in the normal passes; its control and first sync
    // run after B's sync.
    EXPECT_EQ(ItemTrace(), (Calls{"msg A", "msg B", "ctl B", "sim A", "sim B", "sync B",
                                  "ctl A", "sync A", "sync B"}));
    const WorldPosition& p = late->sim->position;
    // The item was placed 100000 units from L4, and the flag below is cleared once that is done.
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + (p.z - 1e6) * (p.z - 1e6)), 100000.0, 1.0);
    EXPECT_EQ(late->sim->flags & kSimPlaceNearL4, 0u);
    // The simulation pass copied matrix element 13 (9) into previousMatrix.
    EXPECT_EQ(late->sim->previousMatrix.m[13], 9.0f);
    // Clears the body tables so that later tests see no L4.
    gSystemBodyList[0] = SystemBodyEntry{};
    gSystemBodyCount = 0;
    gBodies[0] = SystemBody{};
    gBodyCount = 0;
}

TEST_F(WorldTest, TheRebuildFlagSkipsCollisionsInputMessagesAndControl)
{
    SceneItem* a = Recorded<'A'>();
    gPlayerItem = gControlledItem = a;
    a->avatar->obstacleCloseness = 1.0f;
    gTurnInputs = {};
    GetKeyStateBlock()[0x4D] = 255; // would push the roll input
    gRebuild3D = 255;
    ClearCallTrace();
    RunSimulationFrame();
    // Closeness still 1.0f means the collision pass did not run.
    EXPECT_EQ(a->avatar->obstacleCloseness, 1.0f); // no collision pass
    // Only simulation and both syncs remain.
    EXPECT_EQ(ItemTrace(), (Calls{"sim A", "sync A", "sync A"}));
    EXPECT_EQ(gTurnInputs.roll, 0.0f);
    GetKeyStateBlock()[0x4D] = 0;
}

TEST_F(WorldTest, TheFrameMarksItsPhasesInTheProfiler)
{
    FrameProfiler* profiler = AllocFrameProfiler();
    // Allocating installs the global profiler the frame writes into.
    ASSERT_EQ(profiler, gFrameProfiler);
    StartProfileFrame(profiler);
    RunSimulationFrame();
    EXPECT_STREQ(profiler->names[0], "COLLISIONS");
    EXPECT_STREQ(profiler->names[1], "CONTROL");
    EXPECT_STREQ(profiler->names[2], "SIMULATION");
    // Three phase names were written into slots 0 to 2, so the current slot points at the next
    // free one.
    EXPECT_EQ(profiler->currentSlot, 3);
}

TEST_F(WorldTest, TheFrameClearsTheCouplingMarkersAndPurgesStaleMessages)
{
    int marker;
    // A local's address serves only as some non-null value; the frame must null both markers.
    gCoupledShipMarker = &marker;
    gRemoteLinkMarker = &marker;
    PostItemMessage(0x10000, 0, 0, 1, 0, nullptr);
    RunSimulationFrame();
    EXPECT_EQ(gCoupledShipMarker, nullptr);
    EXPECT_EQ(gRemoteLinkMarker, nullptr);
    // The stale message posted above is purged at the end of the frame.
    EXPECT_EQ(GetMessageStats().bytesUsed, 0);
}

TEST_F(WorldTest, TheControlAndSimulationPassesCheckPositionsForNaN)
{
    // The first item's simulation writes -NaN into m[13]; the second item's control writes
    // +infinity into m[14].
    MakeItem([](SceneItem* s) { s->sim->matrix.m[13] = -std::numeric_limits<float>::quiet_NaN(); });
    MakeItem(nullptr, [](SceneItem* s) { s->sim->matrix.m[14] = std::numeric_limits<float>::infinity(); });
    RunSimulationFrame();
    // The control pass finds the second item; the simulation pass both.
    EXPECT_EQ(worldtest::FatalStops(),
              (std::vector<std::string>{"Infinity Error +", "Infinity Error -", "Infinity Error +"}));
}
