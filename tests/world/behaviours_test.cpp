// Object behaviours: each routine stepped a number of frames against the
// position, velocity or state worked out by hand, and the messages it
// leaves in the buffer.
#include <cmath>

#include <gtest/gtest.h>

#include "ai/docking.h"
#include "framework/scene.h"
#include "script/operands.h"
#include "script/symbols.h"
#include "system/calltrace.h"
#include "system/frameclock.h"
#include "tests/support/world_fixture.h"
#include "ui/contacts.h"
#include "ui/hud.h"
#include "world/tally.h"
#include "world/behaviours.h"
#include "framework/scene.h"
#include "world/itemmessages.h"
#include "world/messages.h"
#include "world/physics.h"
#include "world/playerinput.h"
#include "world/pools.h"
#include "world/scenelist.h"
#include "world/simframe.h"

using worldtest::MakeItem;
using worldtest::MakeShip;
using worldtest::SetFrameStep;
using worldtest::WorldTest;

namespace {

// Does nothing with the item. MakeItem gets it as the third routine, and the tests read the item's
// messages themselves through Kinds.
void NoMessages(SceneItem*) {}

// An item with a receiver (whose messages the test reads) at a place.
SceneItem* At(double x, double y, double z, ItemFunction perFrame = nullptr, ItemFunction control = nullptr)
{
    // The place is written twice, as doubles and as the float translation column of the matrix
    // (m[12] to m[14]), so routines that read either one see the same point.
    SceneItem* item = MakeItem(perFrame, control, NoMessages);
    item->sim->position = {x, y, z};
    item->sim->matrix.m[12] = static_cast<float>(x);
    item->sim->matrix.m[13] = static_cast<float>(y);
    item->sim->matrix.m[14] = static_cast<float>(z);
    return item;
}

// Narrows the handle to int32_t because the tests store handles in avatar params slots, where
// routines look up anchors, shooters, layers and next waypoints.
int32_t Handle(const SceneItem* item) { return static_cast<int32_t>(ItemHandle(item)); }

// The kinds of the messages waiting for the item, in order.
std::vector<int> Kinds(SceneItem* item, ItemMessage* last = nullptr)
{
    // Fetches until FetchItemMessage reports none left, so the queue is emptied and a second call
    // sees only messages posted or falling due since. last ends as the final message fetched. A
    // message with a later due time stays behind until gFrameClock.gameClock reaches it, as the
    // belt-rock test shows.
    std::vector<int> kinds;
    ItemMessage m;
    while (FetchItemMessage(item->receiver, &m)) {
        kinds.push_back(m.kind);
        if (last)
            *last = m;
    }
    return kinds;
}

// The impacts (kind 7, due at once) posted to the items.
size_t Impacts(std::initializer_list<SceneItem*> items)
{
    // Goes through Kinds, so every listed item's queue is drained as a side effect, whatever kinds
    // it held.
    size_t n = 0;
    for (SceneItem* item : items)
        for (int kind : Kinds(item))
            n += kind == kMsgImpact;
    return n;
}

double Distance(const SceneItem* a, const SceneItem* b)
{
    // Straight-line distance from the double positions, not from the float matrix.
    const WorldPosition& p = a->sim->position;
    const WorldPosition& q = b->sim->position;
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

void Step(SceneItem* item, ItemFunction routine, int frames, int32_t ticks)
{
    // The frame step is set once for all frames, and the game clock moves before each call, so
    // routines that time themselves by the clock see it advance. The tests count 100 ticks to a
    // second: 300 frames of 5 ticks are the flare's fifteen seconds, and a 400-tick frame is four
    // seconds.
    SetFrameStep(ticks);
    for (int i = 0; i < frames; ++i) {
        gFrameClock.gameClock += static_cast<uint32_t>(ticks);
        routine(item);
    }
}

// Radians per degree, used to turn asin results back into degrees.
constexpr float kDegree = 3.14159265f / 180;

} // namespace

TEST_F(WorldTest, FreeBodiesMoveAndSpinByTheirRates)
{
    // Each case sets the pitch and yaw demands as spin rates and reads the turn back from the
    // matrix after 100 frames of one tick.
    struct Case {
        ItemFunction routine;
        float spinY, spinX;
        float turnedY, turnedX; // degrees after one second of 1-tick frames
        // Whether the routine moves the double position along with the matrix translation.
        // DriftStep moves only the matrix and does not turn at all, despite its rates of 10.
        bool doublePosition;
    } const cases[] = {
        {BallisticStep, 10, 0, 10, 0, true},
        {BallisticStep, 0, -20, 0, -20, true},
        {TumbleStep, 0.05f, 0, 5.05f, 0, true}, // a further 0.05 a frame
        {DriftStep, 10, 10, 0, 0, false},
    };
    for (const Case& c : cases) {
        SceneItem* item = At(0, 0, 0);
        item->pitchDemand = c.spinY;
        item->yawDemand = c.spinX;
        // At velocity (100, 0, -50), one second of flight puts the matrix translation at x 100 and
        // z -50 for every routine.
        item->sim->velocity = {100, 0, -50};
        Step(item, c.routine, 100, 1);
        const Matrix4& m = item->sim->matrix;
        // The sine of each turn is read from one matrix entry. fabs drops the sign, so the -20
        // case compares with 20.
        EXPECT_NEAR(std::asin(std::fabs(m.m[8])) / kDegree, std::fabs(c.turnedY), 0.02f);
        EXPECT_NEAR(std::asin(std::fabs(m.m[6])) / kDegree, std::fabs(c.turnedX), 0.02f);
        EXPECT_NEAR(m.m[12], 100.0f, 1e-3f);
        EXPECT_NEAR(m.m[14], -50.0f, 1e-3f);
        EXPECT_NEAR(item->sim->position.x, c.doublePosition ? 100.0 : 0.0, 1e-3);
        // Deleted so that the next case starts from a fresh item.
        DeleteSceneItem(item);
    }
}

TEST_F(WorldTest, AnEcmFlareGrowsForFifteenSecondsThenShrinksToNothing)
{
    SceneItem* flare = At(0, 0, 0);
    // 300 frames of 5 ticks are 1500 ticks, or fifteen seconds. A radius of 15000 means growth of
    // 1000 a second.
    Step(flare, EcmFlareBehaviour, 300, 5);
    EXPECT_NEAR(flare->sim->radius, 15000.0f, 1.0f);
    // The model's root radius follows the simulation radius.
    EXPECT_EQ(flare->avatar->root->radius, flare->sim->radius);
    // Five more seconds shrink it by 5000, the same 1000 a second.
    Step(flare, EcmFlareBehaviour, 100, 5);
    EXPECT_NEAR(flare->sim->radius, 10000.0f, 1.0f);
    // Twenty seconds more would carry it far below zero, but it stops at 0.
    Step(flare, EcmFlareBehaviour, 400, 5);
    EXPECT_EQ(flare->sim->radius, 0.0f);

    // With frames of 4 seconds the chance step / 400 is a certainty: each
    // frame the flare tells the missiles that it stands for its shooter
    // (close by), naming the shooter first.
    SceneItem* shooter = At(1000, 0, 0);
    // params[3] holds the shooter's handle. The missile, 50,000 away, is marked as a missile by
    // the 0x10 class flag.
    flare->avatar->params[3] = Handle(shooter);
    SceneItem* missile = At(50000, 0, 0);
    missile->avatar->classFlags |= 0x10; // a missile
    // Two frames of 400 ticks give two decoy messages, one per frame.
    Step(flare, EcmFlareBehaviour, 2, 400);
    ItemMessage last{};
    EXPECT_EQ(Kinds(missile, &last), (std::vector<int>{kMsgDecoy, kMsgDecoy}));
    // The decoy body names the shooter as the ship to protect and the flare as the decoy.
    const DecoyBody decoy = MessageBody<DecoyBody>(last);
    EXPECT_EQ(decoy.protectedShip, ItemHandle(shooter));
    EXPECT_EQ(decoy.flare, ItemHandle(flare));
}

TEST_F(WorldTest, APlasmaBallGrowsByItsGrowingGrowthAndIsSmallAtTheEnd)
{
    SceneItem* ball = At(0, 0, 0);
    // params[8] is the growth. One frame of 100 ticks sets the radius to 1000 and raises the
    // growth to 1200.
    ball->sim->countdown = 1000;
    ball->avatar->params[8] = 1000;
    Step(ball, PlasmaBallStep, 1, 100);
    EXPECT_EQ(ball->sim->radius, 1000.0f);
    EXPECT_EQ(ball->avatar->params[8], 1200);
    // The root model is scaled by radius times 0.02, so a radius of 1000 gives 20.
    EXPECT_NEAR(ball->avatar->root->local.m[0], 20.0f, 1e-4f); // 1000 x 0.02
    // With the countdown down to 200, a 5-tick frame leaves a radius of 1.
    ball->sim->countdown = 200;
    Step(ball, PlasmaBallStep, 1, 5);
    EXPECT_EQ(ball->sim->radius, 1.0f);
}

TEST_F(WorldTest, TheInhibitorPulsesEveryTwoSecondsToEveryItemWithinItsRadius)
{
    // params[9] is the pulse radius of 50,000. The near item at 49,000 is inside it and the far
    // one at 51,000 is outside.
    SceneItem* inhibitor = At(0, 0, 0, nullptr, LdsInhibitorBehaviour);
    inhibitor->avatar->params[9] = 50000;
    SceneItem* near = At(0, 49000, 0);
    SceneItem* far = At(0, 51000, 0);
    // 39 frames of 5 ticks are 195 ticks, short of the two-second (200-tick) pulse. The 40th frame
    // reaches it.
    Step(inhibitor, LdsInhibitorBehaviour, 39, 5);
    EXPECT_TRUE(Kinds(near).empty());
    Step(inhibitor, LdsInhibitorBehaviour, 1, 5);
    EXPECT_EQ(Kinds(near), std::vector<int>{kMsgInterdiction});
    EXPECT_EQ(Kinds(inhibitor), std::vector<int>{kMsgInterdiction}); // itself included
    EXPECT_TRUE(Kinds(far).empty());
    // params[4] is back at 0 after the pulse.
    EXPECT_EQ(inhibitor->avatar->params[4], 0);
}

TEST_F(WorldTest, TheInterdictionJoltStaysWithinFiveTimesItsDraws)
{
    SceneItem* ship = At(0, 0, 0);
    ship->sim->thrust.z = 1e9f;
    ship->sim->mass = 1;
    ship->sim->radius = 1; // both limits huge: the kick factor caps at 5
    // Fifty jolts sample the random draws. Turn rates are zeroed before each one so that every
    // check reads a single jolt. With the factor at 5, the bounds allow draws of at most 100 on x
    // and 50 on y and z.
    for (int i = 0; i < 50; ++i) {
        ship->sim->turnRates = {};
        InterdictionJolt(ship);
        EXPECT_LE(std::fabs(ship->sim->turnRates.x), 500.0f);
        EXPECT_LE(std::fabs(ship->sim->turnRates.y), 250.0f);
        EXPECT_LE(std::fabs(ship->sim->turnRates.z), 250.0f);
    }
    ship->sim->radius = 54000; // 540000 / r = 10: the factor 0.1
    ship->sim->turnRates = {};
    InterdictionJolt(ship);
    // At factor 0.1, an x draw of at most 100 gives at most 10.
    EXPECT_LE(std::fabs(ship->sim->turnRates.x), 10.0f);
}

TEST_F(WorldTest, AnLdsInterdictorMissileChasesInLdsAndBecomesAnInhibitor)
{
    SceneItem* missile = MakeItem(SIM_MAIN, SteerLdsiMissile);
    InitFlightModel(&MakeShip(missile)->flightModel, 100, 10, 200, 1e8f, 30, 30, 30, 100);
    SceneItem* target = MakeItem();
    target->sim->position = {0, 0, 5e6};
    missile->sim->target = target;
    // A nonzero ldsSpool holds the drive back, so this first call must not engage it.
    missile->sim->ldsSpool = 50;
    SteerLdsiMissile(missile);
    EXPECT_EQ(missile->sim->flags & kSimLdsEngaged, 0u); // spooling: nothing yet
    // With the spool at 0, the call engages the drive toward the target 5,000,000 away, sets a
    // target speed and keeps the same control routine.
    missile->sim->ldsSpool = 0;
    SteerLdsiMissile(missile);
    EXPECT_NE(missile->sim->flags & kSimLdsEngaged, 0u);
    EXPECT_GT(missile->sim->ldsTargetSpeed, 0.0f);
    EXPECT_EQ(missile->control, SteerLdsiMissile);
    EXPECT_GT(missile->sim->ldsSpool, 0); // engaging spools the drive up
    // A further call while the drive spools again leaves the control routine as it is.
    SteerLdsiMissile(missile);
    EXPECT_EQ(missile->control, SteerLdsiMissile);
    missile->sim->ldsSpool = 0;
    target->sim->position = {0, 0, 9e5}; // within 1,000,000
    // Once the target is inside 1,000,000, the missile hands control to LdsInhibitorBehaviour,
    // with a pulse radius in params[9] of at least 2,500,000.
    SteerLdsiMissile(missile);
    EXPECT_EQ(missile->control, LdsInhibitorBehaviour);
    EXPECT_GE(missile->avatar->params[9], 2500000);
}

TEST_F(WorldTest, TheMissileFuseBurstsOnlyArmedAndClose)
{
    // Each case gives the armed state, the distance passed to the fuse and whether it bursts. The
    // bursting threshold lies between 9999 and 15000.
    struct Case {
        bool armed;
        float distance;
        bool bursts;
    } const cases[] = {{true, 25000, false}, {true, 15000, false}, {true, 9999, true}, {false, 5000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        SceneItem* missile = At(10, 20, 30);
        missile->sim->velocity = {1, 2, 3};
        // Either kClassArmed alone or no class flags at all.
        missile->avatar->classFlags = c.armed ? static_cast<uint32_t>(kClassArmed) : 0u;
        SceneItem* target = At(0, 0, 0);
        // The flash is global, so it is zeroed before each case to see this burst alone.
        gScreenFlash = 0;
        CheckMissileFuse(missile, target, c.distance);
        ItemMessage m{};
        // A burst posts one impact-with-torque message to the target and a delete message to the
        // missile itself, and sets the screen flash to 64.
        EXPECT_EQ(Kinds(target, &m), c.bursts ? std::vector<int>{kMsgImpactTorque} : std::vector<int>{});
        EXPECT_EQ(Kinds(missile), c.bursts ? std::vector<int>{kMsgDelete} : std::vector<int>{});
        EXPECT_EQ(gScreenFlash, c.bursts ? 64 : 0);
        if (c.bursts) {
            const auto body = MessageBody<ImpactTorqueBody>(m);
            // The 36-byte body carries the missile's position (z 30), its velocity (y 2), a mass
            // of 1000 and two words. The point and velocity come from the missile set up at (10,
            // 20, 30) moving at (1, 2, 3).
            EXPECT_EQ(m.BodyLength(), 36);
            EXPECT_EQ(body.point[2], 30.0f);
            EXPECT_EQ(body.velocity[1], 2.0f);
            EXPECT_EQ(body.mass, 1000.0f);
            EXPECT_EQ(body.words[0], 180);
            EXPECT_EQ(body.words[1], 65);
        }
        DeleteSceneItem(missile);
        DeleteSceneItem(target);
    }
}

// A missile that bursts on the player's ship costs the score its damage
// figure but is no missile hit of the player's (the status panel read 200 %
// with one missile fired and two taken); the player's own missile bursting
// on its target is one.
TEST_F(WorldTest, OnlyThePlayersOwnMissileCountsAsItsHitAndOneOnItsShipCostsItsDamage)
{
    SceneItem* player = At(0, 0, 0);
    SceneItem* raider = At(0, 0, 5);
    gPlayerItem = player;
    // The launcher's damage of 120 is what each missile hit on the player costs the score.
    Weapon launcher{};
    launcher.damage = 120;
    gScriptVars.score = 1000;
    gTallyCounters.flaggedHits = 0;
    // Each burst uses a fresh armed missile carrying the launcher and the shooter, at a fuse
    // distance of 100, inside the bursting range.
    const auto burst = [&](SceneItem* shooter, SceneItem* target) {
        SceneItem* missile = At(0, 0, 100);
        missile->avatar->classFlags = kClassArmed;
        missile->avatar->weapon = &launcher;
        missile->avatar->shooter = shooter;
        CheckMissileFuse(missile, target, 100);
    };
    burst(raider, player);
    burst(raider, player);
    // Two raider missiles on the player give 1000 - 2 x 120 = 760, and no flagged hit.
    EXPECT_EQ(gTallyCounters.flaggedHits, 0);
    EXPECT_EQ(gScriptVars.score, 760);
    // The player's own missile on the raider adds one flagged hit and leaves the score at 760.
    burst(player, raider);
    EXPECT_EQ(gTallyCounters.flaggedHits, 1);
    EXPECT_EQ(gScriptVars.score, 760);
    // The globals are put back so later tests start clear.
    gPlayerItem = nullptr;
    gScriptVars.score = 0;
}

TEST_F(WorldTest, AHomingMissileWhoseTargetDiedFliesOnBallistic)
{
    SceneItem* missile = At(0, 0, 0);
    // ldsSpool serves as the missile's fuel here.
    missile->sim->ldsSpool = 5000;
    SceneItem* target = At(0, 0, 100000);
    MakeShip(missile);
    missile->sim->target = target;
    // Two frames of 5 ticks burn 10, taking the fuel from 5000 to 4990.
    Step(missile, SteerHomingMissile, 2, 5);
    EXPECT_GT(missile->sim->thrust.z, 0.0f); // it flies at the target ahead
    EXPECT_EQ(missile->sim->ldsSpool, 4990); // fuel burns
    DeleteSceneItem(target);
    // The new item reuses the dead target's records, so the missile's pointer leads to a live item
    // that is not its target. The step must still find the target gone.
    At(5, 5, 5); // the dead target's records are taken again
    // Thrust and pitch demand are set nonzero, so the step must clear them itself.
    missile->sim->thrust = {0, 0, 500};
    missile->pitchDemand = 50;
    // Clears the call trace so the count below covers only this step.
    ClearCallTrace();
    Step(missile, SteerHomingMissile, 1, 5);
    // No steering toward a point, no target, no thrust and no pitch demand: the missile flies on
    // ballistic.
    EXPECT_EQ(CountRecordedCalls("SteerToPoint"), 0u);
    EXPECT_EQ(missile->sim->target, nullptr);
    EXPECT_EQ(missile->sim->thrust.z, 0.0f);
    EXPECT_EQ(missile->pitchDemand, 0.0f);
}

// A homing missile turns toward a target off its nose on every frame, not
// only on its first: its control step frees the frame's turn.
TEST_F(WorldTest, AHomingMissileTurnsTowardItsTargetEveryFrame)
{
    SceneItem* missile = At(0, 0, 0);
    missile->sim->ldsSpool = 5000;
    MakeShip(missile);
    // The target at (100000, 30000, 0) lies off the missile's nose, so steering must give some
    // turn demand.
    missile->sim->target = At(100000, 30000, 0);
    for (int frame = 0; frame < 3; ++frame) {
        // All three demands are zeroed before each frame, so a nonzero one afterwards comes from
        // that frame's step.
        missile->pitchDemand = missile->yawDemand = missile->rollDemand = 0.0f;
        Step(missile, SteerHomingMissile, 1, 5);
        EXPECT_TRUE(missile->pitchDemand != 0.0f || missile->yawDemand != 0.0f || missile->rollDemand != 0.0f)
            << "frame " << frame;
    }
}

TEST_F(WorldTest, MissilesAimedAtThePlayersShipAreListedWithTheirRangesAndTheAlarmFollowsTheNearer)
{
    // The threat list and the alarm countdown are global, so both are cleared here and again at
    // the end.
    for (ProximityThreat& t : gProximityThreats)
        t = {};
    gProximityAlarmCountdown = 0;
    SceneItem* player = At(0, 0, 0);
    gPlayerItem = player;
    // With the player at the origin, the missiles' ranges are their z values: 500,000 and 300,000.
    // The missile called elsewhere, at 100,000, is aimed at other.
    SceneItem* other = At(0, 0, -50000);
    SceneItem* far = At(0, 0, 500000);
    SceneItem* near = At(0, 0, 300000);
    SceneItem* elsewhere = At(0, 0, 100000);
    for (SceneItem* missile : {far, near, elsewhere}) {
        MakeShip(missile);
        missile->sim->ldsSpool = 5000;
        missile->sim->target = player;
    }
    elsewhere->sim->target = other; // not at the player: not listed
    SetFrameStep(5);
    for (SceneItem* missile : {far, near, elsewhere})
        SteerHomingMissile(missile);
    // The list holds one entry per missile, in the order first seen. far's second step changes its
    // entry in place.
    SteerHomingMissile(far); // a second frame updates its entry
    EXPECT_EQ(gProximityThreats[0].item, far);
    EXPECT_EQ(gProximityThreats[0].distance, 500000.0f);
    EXPECT_EQ(gProximityThreats[1].item, near);
    EXPECT_EQ(gProximityThreats[1].distance, 300000.0f);
    // There are only two entries, so the third slot stays empty.
    EXPECT_EQ(gProximityThreats[2].item, nullptr);

    // A frame sets the alarm countdown from the nearer missile: 300,000 / 100 = 3000.
    worldtest::RunFrame(5);
    EXPECT_EQ(gProximityAlarmCountdown, 3000); // the nearer's range / 100
    DeleteSceneItem(near);                     // a deleted missile leaves the list
    // The remaining entry moves up to the first slot.
    EXPECT_EQ(gProximityThreats[0].item, far);
    EXPECT_EQ(gProximityThreats[1].item, nullptr);
    for (ProximityThreat& t : gProximityThreats)
        t = {};
    gPlayerItem = nullptr;
}

TEST_F(WorldTest, AGuidedMissileBurstsNearAnEnemyOrOutOfFuel)
{
    struct Case {
        int32_t fuel;
        // 0x80 is an enemy of the missile's 0x40 side, and 0x40 is a ship of its own side.
        uint32_t shipSide;
        double shipDistance;
        int impacts; // three for every ship within 250,000
    } const cases[] = {
        {100, 0x80, 40000, 3}, // an enemy within 50,000
        {100, 0x40, 40000, 0}, // a ship of its own side
        {100, 0x80, 60000, 0}, // an enemy beyond 50,000
        {0, 0x40, 200000, 3},  // out of fuel: every ship near
        {0, 0x40, 260000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shipDistance);
        SceneItem* missile = At(0, 0, 0, GuidedMissileStep);
        // The missile's side.
        missile->avatar->classFlags = 0x40;
        // ldsSpool is the fuel, and 0 means empty.
        missile->sim->ldsSpool = c.fuel;
        SceneItem* ship = At(c.shipDistance, 0, 0);
        MakeShip(ship);
        ship->avatar->classFlags = c.shipSide;
        ClearCallTrace();
        Step(missile, GuidedMissileStep, 1, 5);
        EXPECT_EQ(Impacts({ship}), static_cast<size_t>(c.impacts));
        // The missile bursts when it hits an enemy or runs dry, even with no ship near. It then
        // gets a hit message and its per-frame routine falls back to SIM_MAIN.
        const bool burst = c.impacts > 0 || c.fuel == 0;
        EXPECT_EQ(Kinds(missile), burst ? std::vector<int>{kMsgHit} : std::vector<int>{});
        EXPECT_EQ(missile->perFrame == SIM_MAIN, burst);
        DeleteSceneItem(missile);
        DeleteSceneItem(ship);
    }
}

TEST_F(WorldTest, AMineBlastsMarkedEnemiesInRangeButNeverItsLayer)
{
    SceneItem* layer = At(0, 0, -500000);
    MakeShip(layer)->kind = 7;
    layer->avatar->classFlags = 0x100 | kClassMarked;
    // The layer's leader takes one impact from every blast, besides the three on the victim.
    SceneItem* leader = At(0, 0, -600000);
    layer->sim->shipInfo->leader = leader;
    // The player at 700,000 is within 800,000 of the mine, so every blast flashes the screen.
    gPlayerItem = At(0, 0, 700000);
    struct Case {
        bool isLayer;
        uint32_t flags;
        double distance;
        int impacts;         // three on the victim, one on the layer's leader
        bool docked = false; // coupled to a ship: it rides along, no AI of its own
    } const cases[] = {
        {true, kClassMarked, 1000, 0},
        {false, kClassMarked, 149000, 4},
        {false, kClassMarked, 149000, 4, true},
        {false, kClassMarked, 151000, 0},
        {false, 0, 1000, 0},                   // not marked
        {false, kClassMarked | 0x10, 1000, 0}, // a missile
    };
    // Each case builds a fresh mine whose params[3] holds the layer's handle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        SceneItem* mine = At(0, 0, 0, nullptr, RunProximityMine);
        MakeShip(mine);
        mine->avatar->params[3] = Handle(layer);
        SceneItem* victim = layer;
        if (!c.isLayer) {
            victim = At(0, 0, c.distance);
            MakeShip(victim);
            victim->avatar->classFlags = c.flags;
        }
        SceneItem* carrier = nullptr;
        // In the docked case, mine and carrier are coupled through one free dock point on each,
        // and the coupling call must report 1.
        if (c.docked) {
            carrier = At(0, 0, 1000);
            MakeShip(carrier);
            ASSERT_EQ(CoupleAtDockPoints(mine, carrier, AddDockPoint(mine, kDockFree, 16, 0, 0, 0, 0, 0, 4.5f, 5),
                                         AddDockPoint(carrier, kDockFree, 16, 0, 0, 0, 0, 0, 0, 50), 0),
                      1);
        }
        // The victim is handed to the mine as its obstacle.
        mine->avatar->obstacle = victim;
        gScreenFlash = 0;
        ClearCallTrace();
        RunProximityMine(mine);
        // The AI's order step ran, unless the mine rides a ship.
        EXPECT_EQ(mine->sim->shipInfo->tickAccumulator, c.docked ? 0 : gFrameClock.frameTicks);
        // A victim at 149,000 is blasted and one at 151,000 is not. Unmarked ships, missiles and
        // the layer itself are spared.
        EXPECT_EQ(Impacts({victim, leader}), static_cast<size_t>(c.impacts));
        EXPECT_EQ(Kinds(mine), c.impacts ? std::vector<int>{kMsgDelete} : std::vector<int>{});
        EXPECT_EQ(gScreenFlash, c.impacts ? 170 : 0); // the player is within 800,000
        // After every run the mine holds 0x100 within the 0x1FC0 bits and kind 7, as the layer
        // does.
        EXPECT_EQ(mine->avatar->classFlags & 0x1FC0, 0x100u);
        EXPECT_EQ(mine->sim->shipInfo->kind, 7);
        DeleteSceneItem(mine);
        if (victim != layer)
            DeleteSceneItem(victim);
        if (carrier)
            DeleteSceneItem(carrier);
    }
}

TEST_F(WorldTest, ABeltRockBeyondItsRangeWrapsAroundItsAnchor)
{
    SceneItem* anchor = At(1e6, 0, 0);
    SceneItem* rock = At(1e6, 0, 40000, nullptr, KeepNearAnchor);
    // params[0] is the range of 50,000 and params[9] the anchor's handle. The rock starts 40,000
    // from the anchor.
    rock->avatar->params[0] = 50000;
    rock->avatar->params[9] = Handle(anchor);
    KeepNearAnchor(rock);
    EXPECT_EQ(rock->sim->position.z, 40000.0); // within range: left alone
    // At 60,000 the rock is beyond range. Afterwards it is 40,000 from the anchor again, marked as
    // scattering, with its matrix translation matching its position.
    rock->sim->position.z = 60000;
    KeepNearAnchor(rock);
    EXPECT_NEAR(Distance(rock, anchor), 40000.0, 1.0);
    EXPECT_NE(rock->sim->flags & kSimScattering, 0u);
    EXPECT_EQ(rock->sim->matrix.m[12], static_cast<float>(rock->sim->position.x));
    // The rock's unscatter message falls due later: it is not fetched now, but it is once the
    // clock moves 700 ticks on.
    ItemMessage m{};
    EXPECT_EQ(Kinds(rock, &m), std::vector<int>{}); // not due yet
    gFrameClock.gameClock += 700;
    EXPECT_EQ(Kinds(rock, &m), std::vector<int>{kMsgUnscatter});

    // A fast anchor finds its rocks ahead of it.
    rock->sim->flags &= ~kSimScattering;
    // With the anchor moving along +z at 30,000, twenty random scatterings all land at positive z,
    // ahead of it.
    anchor->sim->velocity = {0, 0, 30000};
    for (int i = 0; i < 20; ++i) {
        rock->sim->position = {0, 0, 0};
        ScatterAroundAnchor(rock);
        EXPECT_GT(rock->sim->position.z, 0.0);
    }
}

TEST_F(WorldTest, ATetheredItemKeepsItsTetherLengthFromItsAnchor)
{
    SceneItem* anchor = At(0, 0, 0);
    SceneItem* towed = At(0, 300000, 0, KeepTetherDistance);
    // params[3] is the anchor's handle. params[4] is the tether length, which is 0 at first.
    towed->avatar->params[3] = Handle(anchor);
    // At 300,000 out with no length set, the towed item is pulled in along its line to 100,000.
    KeepTetherDistance(towed);
    EXPECT_NEAR(towed->sim->position.y, 100000.0, 1e-6); // the default length
    // With a length of 25,000 and a moved anchor, the towed item ends 25,000 from the anchor and
    // takes the anchor's velocity.
    towed->avatar->params[4] = 25000;
    anchor->sim->position = {1000, 0, 0};
    anchor->sim->velocity = {7, 0, 0};
    KeepTetherDistance(towed);
    EXPECT_NEAR(Distance(towed, anchor), 25000.0, 1e-3);
    EXPECT_EQ(towed->sim->velocity.x, 7.0f);
    DeleteSceneItem(anchor);
    // With the anchor deleted, the handle finds nothing and the position stays.
    const WorldPosition before = towed->sim->position;
    KeepTetherDistance(towed); // an anchor that is gone holds nothing
    EXPECT_EQ(towed->sim->position.y, before.y);
}

TEST_F(WorldTest, WaypointsAreReachedInTurnAndCountDown)
{
    SceneItem* first = At(0, 0, 100000, nullptr, RunWaypoint);
    SceneItem* second = At(0, 0, 200000, nullptr, RunWaypoint);
    SceneItem* hidden = At(0, 0, 0, nullptr, RunWaypoint); // no cube
    second->avatar->classFlags |= kClassNamedBody;         // listed among the bodies
    ResetContactList();
    // The contacts are reset so the current contact comes from this test. Each cube HUD is also
    // stored in its waypoint's root model slot.
    HUD* cubes[2] = {InitCubeHud(AllocHUD(), "A", first, 0), InitCubeHud(AllocHUD(), "B", second, 0)};
    first->avatar->root->model = reinterpret_cast<hx_model*>(cubes[0]);
    second->avatar->root->model = reinterpret_cast<hx_model*>(cubes[1]);
    // params[2] holds the next waypoint's handle.
    first->avatar->params[2] = Handle(second);
    gPlayerItem = At(0, 0, 0);
    // Two waypoints are left to reach. The mission clock is set to 999 so that its restart shows.
    gScriptVars.waypointCount = gScriptVars.waypointStartCount = 2;
    gScriptVars.missionClock = 999;

    // Every waypoint steps once, the hidden one without a cube.
    for (SceneItem* w : {first, second, hidden})
        RunWaypoint(w);
    EXPECT_EQ(gScriptVars.waypointCount, 2); // the first is 100,000 away

    // At z 61,000 the player is 39,000 from the first waypoint, which counts as reached.
    gPlayerItem->sim->position.z = 61000;
    RunWaypoint(first);
    // The reached cube shows its diagonal; the next one does not yet.
    EXPECT_EQ(cubes[0]->flags & 0x800, 0x800u);
    // The reached cube draws 13 segments, one more than the 12 of a cube without its diagonal.
    EXPECT_EQ(cubes[0]->segmentCount, 13);
    EXPECT_EQ(cubes[1]->flags & 0x800, 0u);
    EXPECT_EQ(cubes[1]->segmentCount, 12);
    EXPECT_EQ(gScriptVars.waypointCount, 1);
    EXPECT_EQ(gScriptVars.missionClock, 0); // the course's clock starts
    // Reaching the first waypoint aims the player at the next one and makes it the current
    // contact, with contact filter class 7.
    EXPECT_EQ(gPlayerItem->sim->target, second);
    EXPECT_EQ(CurrentContactItem(), second); // the next one is the current contact
    EXPECT_EQ(gContacts.filterClass, 7);
    RunWaypoint(first); // reached once only
    EXPECT_EQ(gScriptVars.waypointCount, 1);

    // The second rides on a carrier toward the player.
    SceneItem* carrier = At(0, 0, 0);
    carrier->sim->velocity = {0, 0, -200000};
    // The second waypoint rides its carrier. 50 ticks are half a second, so at -200,000 a second
    // it moves from 200,000 to 100,000.
    second->sim->secondTarget = carrier;
    SetFrameStep(50);
    RunWaypoint(second);
    EXPECT_EQ(second->sim->position.z, 100000.0);
    // There the player at 61,000 is 39,000 away, so the second waypoint is reached and the count
    // falls to 0.
    EXPECT_EQ(gScriptVars.waypointCount, 0);
    // The script variables are reset for later tests.
    gScriptVars = ScriptVariables{};
}

TEST_F(WorldTest, AnAttachedWaypointSitsBehindItsReferenceItem)
{
    SceneItem* reference = At(0, 0, 50000);
    reference->sim->radius = 3000;
    // The expected place uses whatever nose MatRotY leaves in matrix entries 8 to 10.
    MatRotY(90, reference->sim->matrix);
    SceneItem* waypoint = At(0, 0, 0, PlaceWaypoint);
    ScriptSymbol symbol{};
    symbol.type = kSymbolSceneItem;
    waypoint->sim->followSymbol = &symbol; // as ATTACH_WAYPT keeps it
    PlaceWaypoint(waypoint);               // an empty symbol: nothing
    EXPECT_EQ(waypoint->sim->position.z, 0.0);
    // Once the symbol holds the reference item, the waypoint sits one reference radius (3000)
    // behind it along its nose and takes that radius.
    SetSymbolObject(&symbol, reference);
    PlaceWaypoint(waypoint);
    const Vector3 nose{reference->sim->matrix.m[8], reference->sim->matrix.m[9], reference->sim->matrix.m[10]};
    EXPECT_NEAR(waypoint->sim->position.x, -3000.0 * nose.x, 1e-2);
    EXPECT_NEAR(waypoint->sim->position.z, 50000.0 - 3000.0 * nose.z, 1e-2);
    EXPECT_EQ(waypoint->sim->radius, 3000.0f);
}

TEST_F(WorldTest, PlacementBetweenTwoItemsOnAndAcrossTheLine)
{
    SceneItem* a = At(0, 0, 0);
    SceneItem* b = At(100000, 0, 0);
    // Radii of 10,000 and 20,000 leave free space from x 10,000 to x 80,000 between the surfaces.
    a->sim->radius = 10000;
    b->sim->radius = 20000;
    SceneItem* item = At(5, 5, 5);
    // A distance of 30,000 puts the item 30,000 along the line from a, facing toward b.
    PlaceOnLineBetween(item, a, b, 30000);
    EXPECT_NEAR(item->sim->position.x, 30000.0, 1e-3);
    EXPECT_NEAR(item->sim->matrix.m[8], 1.0f, 1e-5f); // facing along a to b
    // With distance 0 the place is random between the surfaces, so twenty tries check the bounds.
    for (int i = 0; i < 20; ++i) {
        PlaceOnLineBetween(item, a, b, 0);
        EXPECT_GE(item->sim->position.x, 10000.0);
        EXPECT_LE(item->sim->position.x, 80000.0);
        // Across the line, the item lands 7,000 from a in the plane through a square to the line,
        // where x is 0.
        PlaceAcrossLineBetween(item, a, b, 7000);
        EXPECT_NEAR(item->sim->position.x, 0.0, 1e-2);
        EXPECT_NEAR(Distance(item, a), 7000.0, 1e-2);
    }
}

TEST_F(WorldTest, CarriedItemsRideEitherSideAndFlyFreeWhenReleased)
{
    SceneItem* carrier = At(0, 0, 0, BallisticStep, AlignCarrierToPair);
    SceneItem* left = At(-40000, 0, 0, RideOnCarrier);
    SceneItem* right = At(40000, 0, 0, RideOnCarrier);
    carrier->sim->target = left; // first, but on the wrong side: swapped
    carrier->sim->secondTarget = right;
    left->avatar->linkItem = right->avatar->linkItem = carrier;
    // After aligning, the carrier's target is the right rider and its x axis (m[0] of 1) runs
    // along world x, from left to right.
    AlignCarrierToPair(carrier);
    EXPECT_EQ(carrier->sim->target, right);
    EXPECT_NEAR(carrier->sim->matrix.m[0], 1.0f, 1e-6f);
    // The carrier moves to z 1000 and carries 17 in params[2]. Each rider keeps its side offset,
    // follows the carrier's z and copies params[2].
    carrier->sim->position = {0, 0, 1000};
    carrier->avatar->params[2] = 17;
    RideOnCarrier(left);
    RideOnCarrier(right);
    EXPECT_NEAR(right->sim->position.x, 40000.0, 1e-3);
    EXPECT_NEAR(left->sim->position.x, -40000.0, 1e-3);
    EXPECT_EQ(left->sim->position.z, 1000.0);
    EXPECT_EQ(left->avatar->params[2], 17);
    // With its link cleared, the rider is released and its per-frame routine falls back to
    // SIM_MAIN.
    left->avatar->linkItem = nullptr;
    RideOnCarrier(left);
    EXPECT_EQ(left->perFrame, SIM_MAIN);
}

TEST_F(WorldTest, TheChaosRoutineHalvesTheHullWhenThePlayerStandsInTheWay)
{
    SceneItem* chaos = At(0, 0, 0, SIM_CHAOS);
    ShipInfo* info = MakeShip(chaos);
    // Maximum hull 400 and hull 100, with the target 100,000 ahead.
    info->damage.maximumHull = 400;
    chaos->sim->hull = 100;
    chaos->sim->target = At(0, 0, 100000);
    gPlayerItem = At(20000, 0, 60000); // more than half way
    // With the player at (20000, 0, 60000), the hull stays at 100.
    SIM_CHAOS(chaos);
    EXPECT_EQ(chaos->sim->hull, 100);
    // At (1000, 0, 40000), the hull is halved to 50 and the hull damage is set to 200, half the
    // maximum.
    gPlayerItem->sim->position = {1000, 0, 40000};
    SIM_CHAOS(chaos);
    EXPECT_EQ(chaos->sim->hull, 50);
    EXPECT_EQ(info->damage.hullDamage, 200);
}

TEST_F(WorldTest, AMarkLightsItsModelAndItselfWhileThePlayerIsNear)
{
    hx_model model{};
    SceneItem* mark = At(0, 0, 0, nullptr, NearPlayerMark);
    // The mark's root holds a local model so that its flag 8 can be checked.
    mark->avatar->root->model = &model;
    gPlayerItem = At(0, 0, 40000);
    // Beyond 37,500, inside it, and out again.
    const struct {
        double z;
        bool lit;
    } steps[] = {{40000, false}, {37500, false}, {30000, true}, {37499, true}, {50000, false}};
    for (const auto& step : steps) {
        gPlayerItem->sim->position.z = step.z;
        NearPlayerMark(mark);
        EXPECT_EQ((model.flags & 8) != 0, step.lit) << step.z;
        EXPECT_EQ((mark->flags & 0x40) != 0, step.lit) << step.z;
        EXPECT_EQ(gPlayerItem->flags & 0x40, 0) << step.z; // the player is not marked
    }
    // Without a player nothing is near.
    gPlayerItem->sim->position.z = 0;
    NearPlayerMark(mark);
    gPlayerItem = nullptr;
    NearPlayerMark(mark);
    EXPECT_EQ(model.flags & 8, 0);
}
