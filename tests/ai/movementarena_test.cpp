// Whole journeys in the world's frame: ships flown by SIM_MAIN under
// CONTROL_AI in fixed 5-tick frames, their states run by the real stack.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "ai/aistate.h"
#include "ai/movementstates.h"
#include "ai/orders.h"
#include "system/crand.h"
#include "system/frameclock.h"
#include "tests/support/world_fixture.h"
#include "tests/support/world_digest.h"
#include "world/floatingorigin.h"
#include "world/lds.h"
#include "world/physics.h"
#include "world/pools.h"
#include "world/scenelist.h"

using worldtest::MakeItem;
using worldtest::MakeShip;
using worldtest::RunFrame;
using worldtest::WorldTest;

namespace {

class MovementArenaTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        LoadAIStateTable();
        CRandSeed(11);
    }

    // An AI ship with a growing LDS drive, facing +z.
    static SceneItem* AiShip(double z)
    {
        SceneItem* item = MakeItem(SIM_MAIN, CONTROL_AI);
        ShipInfo* info = MakeShip(item);
        InitFlightModel(&info->flightModel, 100, 10, 200, 1e8f, 30, 30, 30, 100);
        item->avatar->renderSync = CopySimToAvatar; // what the drive's tests read
        Place(item, z);
        item->sim->radius = 1000.0f;
        return item;
    }
    // A ship without control at z: it drifts on as it is set going.
    static SceneItem* DriftingShip(double z, float radius, const Vector3& velocity)
    {
        SceneItem* item = MakeItem(SIM_MAIN);
        MakeShip(item);
        item->avatar->renderSync = CopySimToAvatar;
        Place(item, z);
        item->sim->radius = radius;
        item->sim->velocity = velocity;
        return item;
    }
    // An AI ship at the origin on the corvette's engines, set going along z.
    static SceneItem* Corvette(float speed)
    {
        SceneItem* ship = AiShip(0.0);
        InitFlightModel(&ship->sim->shipInfo->flightModel, 3000, 300, 150, 2e9f, 45, 30, 30, 200);
        ship->sim->velocity = {0.0f, 0.0f, speed};
        return ship;
    }
    static void Place(SceneItem* item, double z)
    {
        item->sim->position = {0.0, 0.0, z};
        item->sim->matrix.m[14] = static_cast<float>(z);
    }
    static void Start(SceneItem* item, int32_t state, int32_t p1, int32_t p2, int32_t p3)
    {
        ShipInfo* info = item->sim->shipInfo;
        ResetStateStack(info);
        AIStateFrame& frame = info->stateStack[0];
        frame = AIStateFrame{};
        frame.stateId = state;
        frame.parameter1 = p1;
        frame.parameter2 = p2;
        frame.parameter3 = p3;
        frame.subState = 1;
        frame.timerSlot = 5;
    }
    static double Gap(const SceneItem* a, const SceneItem* b)
    {
        const WorldPosition& p = a->sim->position;
        const WorldPosition& q = b->sim->position;
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    }
};

} // namespace

TEST_F(MovementArenaTest, LdsFlightCrossesABillionAndTakesTheVelocityOnlyOfAShip)
{
    for (const bool targetIsShip : {false, true}) {
        SCOPED_TRACE(targetIsShip);
        ResetSimulation();
        SceneItem* ship = AiShip(0.0);
        SceneItem* target = MakeItem();
        if (targetIsShip)
            MakeShip(target);
        target->avatar->renderSync = CopySimToAvatar;
        target->sim->radius = 1000.0f;
        target->sim->position = {0.0, 0.0, 1e9};
        target->sim->matrix.m[14] = 1e9f;
        target->sim->velocity = {0.0f, 0.0f, 777.0f};
        ship->sim->target = target;
        Start(ship, 71, static_cast<int32_t>(ItemHandle(target)), 0, 0);

        bool engaged = false;
        int frames = 0;
        for (; frames < 40000 && ship->sim->shipInfo->stateStack[0].stateId == 71; ++frames) {
            RunFrame(5);
            engaged = engaged || (ship->sim->flags & kSimLdsEngaged);
        }
        EXPECT_TRUE(engaged);
        EXPECT_EQ(ship->sim->shipInfo->stateStack[0].stateId, 0) << frames;
        EXPECT_FALSE(ship->sim->flags & kSimLdsEngaged);
        // The turn time is 360 / (30 + 30) = 6 s: within 100000 x 6 plus
        // five radii.
        EXPECT_LT(Gap(ship, target), 100000.0 * 6 + 5 * 1000.0 + 10000.0);
        // (The frame of arrival still brakes the ship a little.)
        if (targetIsShip)
            EXPECT_NEAR(ship->sim->velocity.z, 777.0f, 20.0f);
        else
            EXPECT_NEAR(ship->sim->velocity.z, 0.0f, 20.0f);
    }
}

TEST_F(MovementArenaTest, AnEscortFollowsItsLeaderAndItsLeadersLdsTakesItIntoLdsEscort)
{
    SceneItem* leader = AiShip(100000.0);
    SceneItem* escort = AiShip(0.0);
    // The leader flies forwards at full thrust, on half the escort's.
    InitFlightModel(&leader->sim->shipInfo->flightModel, 50, 10, 200, 1e8f, 30, 30, 30, 100);
    Start(leader, 56, 0, 0, 0);
    escort->sim->target = leader;
    Start(escort, 49, 70000, static_cast<int32_t>(ItemHandle(leader)), 0);
    double farthest = 0.0;
    int frames = 0;
    for (; leader->sim->position.z < 1.1e6 && frames < 20000; ++frames) {
        RunFrame(5);
        if (frames > 1200)
            farthest = std::max(farthest, Gap(leader, escort));
    }
    EXPECT_GE(leader->sim->position.z, 1.1e6);
    EXPECT_GT(farthest, 0.0);
    EXPECT_LT(farthest, 70000.0);

    // The leader goes into LDS: the escort follows it there.
    ASSERT_TRUE(EngageLds(leader));
    int32_t top = 0;
    for (int i = 0; i < 400 && top != 70; ++i) {
        RunFrame(5);
        const ShipInfo* info = escort->sim->shipInfo;
        top = info->stateStack[info->currentFrame].stateId;
    }
    EXPECT_EQ(top, 70);
}

namespace {

// Puts the order table's row into a slot of the ship and makes it current,
// as the vessel orders do for the player's autopilot.
void GiveOrder(SceneItem* ship, const char* name)
{
    const OrderProgram* row = OrderProgramTable;
    while (row->name && std::strcmp(row->name, name) != 0)
        ++row;
    ASSERT_NE(row->name, nullptr) << name;
    ShipInfo* info = ship->sim->shipInfo;
    const int32_t slot = FindOrAddOrderSlot(info, name);
    SetOrderSlot(info, slot, 0, 0, 0, 100, row->evaluator, 0, 0);
    SetOrderState(info, slot, row->stateId, row->parameters[0], row->parameters[1], row->parameters[2]);
    ActivateOrder(ship, slot);
    ship->sim->flags |= kSimAiControl;
}

} // namespace

TEST_F(MovementArenaTest, ThePlayersAutopilotApproachesMatchesAndHandsBackControl)
{
    SceneItem* target = AiShip(400000.0);
    target->sim->velocity = {0.0f, 0.0f, 300.0f};
    SceneItem* player = AiShip(0.0);
    gPlayerItem = player;
    for (const char* order : {"Aproach", "MatchVel"}) {
        SCOPED_TRACE(order);
        player->sim->target = target; // handing back control commits the player's own target
        GiveOrder(player, order);
        int frames = 0;
        while ((player->sim->flags & kSimAiControl) && frames++ < 20000)
            RunFrame(5);
        EXPECT_FALSE(player->sim->flags & kSimAiControl);
        EXPECT_LT(Gap(player, target), 70000.0 + 20000.0);
    }
    EXPECT_NEAR(player->sim->velocity.z, target->sim->velocity.z, 100.0f);
    gPlayerItem = nullptr;
}

// The approach order's state on the corvette's engines (top speed 20000,
// a stop from it takes some 67000): a small target far ahead, with the
// ship at rest, already at top speed toward it, or the target drifting
// across; a larger one nearer; and one given a range so near its hull
// that collision avoidance, left to itself, would turn the ship away short
// of it. Each time
// the ship comes into the range, stops there with the target's motion, and
// hands back, never touching the target on the way. Steered at the target
// at top speed, it came into the range of a small target too fast to stop.
TEST_F(MovementArenaTest, AnApproachStopsWithinRangeAndNeverTouchesItsTarget)
{
    struct Case {
        const char* name;
        double distance;
        float targetRadius;
        float shipSpeed;   // toward the target, at the order
        float targetDrift; // across the line
        int32_t range;     // the order's; 0 for the default
    };
    const Case cases[] = {
        {"small, from rest", 1000000.0, 1000.0f, 0.0f, 0.0f, 0},
        {"small, from top speed", 1000000.0, 1000.0f, 20000.0f, 0.0f, 0},
        {"small, drifting across", 1000000.0, 1000.0f, 20000.0f, 3000.0f, 0},
        {"large, from rest", 600000.0, 20000.0f, 0.0f, 0.0f, 0},
        {"a range within avoidance", 1000000.0, 5000.0f, 20000.0f, 0.0f, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSimulation();
        SceneItem* target = DriftingShip(c.distance, c.targetRadius, {c.targetDrift, 0.0f, 0.0f});
        SceneItem* ship = Corvette(c.shipSpeed);
        ship->sim->target = target;
        Start(ship, 47, c.range, static_cast<int32_t>(ItemHandle(target)), 0);
        const double range = c.range ? c.range : DefaultApproachRange(ship, target);
        double nearest = Gap(ship, target);
        int frames = 0;
        for (; frames < 20000 && ship->sim->shipInfo->stateStack[0].stateId == 47; ++frames) {
            RunFrame(5);
            nearest = std::min(nearest, Gap(ship, target));
        }
        EXPECT_EQ(ship->sim->shipInfo->stateStack[0].stateId, 0) << "the approach is over";
        EXPECT_GT(nearest, std::max(0.8 * range, 1000.0 + c.targetRadius)) << "never nearer than most of the range";
        EXPECT_LE(Gap(ship, target), range);
        const Vector3 v = ship->sim->velocity, w = target->sim->velocity;
        EXPECT_LT(std::hypot(v.x - w.x, v.y - w.y, v.z - w.z), 1500.0) << "moving with the target";
    }
}

// An escort out of its band closes on it as an approach closes, from
// far off at top speed, across a drift or from too near: it comes to rest
// in the band, moving with the ship it forms on, and never touches it.
// Flown at the ship's middle at top speed, it rammed a small one.
TEST_F(MovementArenaTest, AnEscortComesIntoItsBandFromTopSpeedAndNeverTouchesTheShipItFormsOn)
{
    struct Case {
        const char* name;
        int32_t state;    // EscortState, or the aggressive escort
        double distance;  // at the start
        float shipSpeed;  // toward the other ship, at the start
        float otherDrift; // across the line
        double nearestAllowed;
    };
    constexpr int32_t kRange = 80000;
    const Case cases[] = {
        {"escort, from top speed", 49, 600000.0, 20000.0f, 0.0f, kRange / 2 * 0.8},
        {"escort, drifting across", 49, 600000.0, 20000.0f, 3000.0f, kRange / 2 * 0.8},
        {"escort, from too near", 49, 12000.0, 0.0f, 0.0f, 10000.0},
        {"aggressive escort, from top speed", 51, 600000.0, 20000.0f, 0.0f, 80000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSimulation();
        SceneItem* other = DriftingShip(c.distance, 5000.0f, {c.otherDrift, 0.0f, 0.0f});
        SceneItem* ship = Corvette(c.shipSpeed);
        ship->sim->target = other;
        ship->sim->secondTarget = other;
        Start(ship, c.state, kRange, static_cast<int32_t>(ItemHandle(other)), 1);
        double nearest = Gap(ship, other);
        for (int frames = 0; frames < 6000; ++frames) {
            RunFrame(5);
            nearest = std::min(nearest, Gap(ship, other));
        }
        EXPECT_EQ(ship->sim->shipInfo->stateStack[0].stateId, c.state);
        EXPECT_GT(nearest, c.nearestAllowed) << "never near the other ship";
        if (c.state == 49) {
            EXPECT_GT(Gap(ship, other), kRange / 2.0);
            EXPECT_LT(Gap(ship, other), kRange);
        }
        const Vector3 v = ship->sim->velocity, w = other->sim->velocity;
        EXPECT_LT(std::hypot(v.x - w.x, v.y - w.y, v.z - w.z), 1500.0) << "moving with the other ship";
    }
}

// While an approach flies, its target is the ship's collision exemption;
// the exemption goes with the approach, however the approach ends, and an
// exemption that some other state gave stays.
TEST_F(MovementArenaTest, TheApproachsCollisionExemptionEndsWhenTheApproachIsLeft)
{
    enum class Ending {
        ArrivesAtAShip,
        ArrivesAtABody,
        ReplacedByAnOrder,
        Cancelled
    };
    struct Case {
        const char* name;
        Ending ending;
    };
    const Case cases[] = {
        {"arrives at a ship", Ending::ArrivesAtAShip},
        {"arrives at a body", Ending::ArrivesAtABody},
        {"replaced by another order", Ending::ReplacedByAnOrder},
        {"cancelled", Ending::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetSimulation();
        SceneItem* target = DriftingShip(300000.0, 1000.0f, {});
        if (c.ending == Ending::ArrivesAtABody)
            target->avatar->flags |= kAvatarBody;
        SceneItem* ship = Corvette(0.0f);
        ship->sim->target = target;
        Start(ship, 47, 0, static_cast<int32_t>(ItemHandle(target)), 0);
        RunFrame(5);
        ASSERT_EQ(ship->avatar->escort.Get(), target) << "exempt while it approaches";
        switch (c.ending) {
        case Ending::ArrivesAtAShip:
        case Ending::ArrivesAtABody:
            for (int frames = 0; frames < 20000 && ship->sim->shipInfo->stateStack[0].stateId == 47; ++frames)
                RunFrame(5);
            ASSERT_EQ(ship->sim->shipInfo->stateStack[0].stateId, 0) << "arrived";
            break;
        case Ending::ReplacedByAnOrder:
            GiveOrder(ship, "StopDead");
            RunFrame(5);
            break;
        case Ending::Cancelled:
            EndApproachExemptions(ship);
            break;
        }
        EXPECT_EQ(ship->avatar->escort.Get(), nullptr);
    }

    // An exemption of another state's (the escort message's) outlives an
    // order that replaces a state other than the approach.
    ResetSimulation();
    SceneItem* partner = AiShip(100000.0);
    SceneItem* ship = AiShip(0.0);
    ship->avatar->escort = partner;
    Start(ship, 49, 80000, static_cast<int32_t>(ItemHandle(partner)), 0);
    RunFrame(5);
    GiveOrder(ship, "StopDead");
    RunFrame(5);
    EXPECT_EQ(ship->avatar->escort.Get(), partner);
}

TEST_F(MovementArenaTest, AMixedEncounterGivesTheSameDigestOnASecondRun)
{
    auto run = [this]() {
        ResetSimulation();
        gFrameClock = FrameClock{};
        CRandSeed(1234);
        SeedShiftRegisterRandom(99);
        SceneItem* leader = AiShip(300000.0);
        InitFlightModel(&leader->sim->shipInfo->flightModel, 50, 10, 200, 1e8f, 30, 30, 30, 100);
        Start(leader, 56, 0, 0, 0);
        SceneItem* escort = AiShip(0.0);
        escort->sim->target = leader;
        Start(escort, 49, 70000, static_cast<int32_t>(ItemHandle(leader)), 0);
        SceneItem* loiterer = AiShip(-2000000.0);
        Start(loiterer, 54, static_cast<int32_t>(ItemHandle(escort)), 0, 0);
        SceneItem* hunter = AiShip(-500000.0);
        hunter->sim->target = escort;
        Start(hunter, 4, 0, 0, 0);
        gPlayerItem = escort;
        SceneItem* drone = AiShip(-100000.0);
        Start(drone, 39, 100000, 500000, 0);
        for (int frame = 0; frame < 600; ++frame)
            RunFrame(5);
        gPlayerItem = nullptr;
        return WorldStateDigest();
    };
    const uint64_t first = run();
    EXPECT_EQ(run(), first);
}

TEST_F(MovementArenaTest, TheStopStatesBringAMovingShipToRestAndPop)
{
    // FullStop brakes where it is; MoveToStop comes back to where it was
    // told to stop.
    for (const int32_t state : {65, 10}) {
        SCOPED_TRACE(state);
        ResetSimulation();
        SceneItem* ship = AiShip(0.0);
        ship->sim->velocity = {0.0f, 0.0f, 2000.0f};
        Start(ship, state, 0, 0, 0);
        int frames = 0;
        while (ship->sim->shipInfo->stateStack[0].stateId == state && frames++ < 20000)
            RunFrame(5);
        EXPECT_EQ(ship->sim->shipInfo->stateStack[0].stateId, 0);
        EXPECT_LT(std::fabs(ship->sim->velocity.z), 100.0f);
        if (state == 10) {
            EXPECT_LT(std::fabs(ship->sim->position.z), 3 * 9000.0);
        }
    }
}

TEST_F(MovementArenaTest, LdsFlightSwitchesToLdsEscortWhenItsTargetEntersLds)
{
    SceneItem* ship = AiShip(0.0);
    // The target flies on its own drive, away from the ship.
    SceneItem* target = MakeItem(SIM_MAIN);
    InitFlightModel(&MakeShip(target)->flightModel, 100, 10, 200, 1e8f, 30, 30, 30, 100);
    target->avatar->renderSync = CopySimToAvatar;
    Place(target, 1e9);
    ship->sim->target = target;
    Start(ship, 71, static_cast<int32_t>(ItemHandle(target)), 0, 0);
    RunFrame(5);
    const ShipInfo* info = ship->sim->shipInfo;
    EXPECT_EQ(info->stateStack[info->currentFrame].stateId, 68);
    ASSERT_TRUE(EngageLds(target));
    int32_t top = 68;
    for (int i = 0; i < 200 && top != 70; ++i) {
        RunFrame(5);
        top = info->stateStack[info->currentFrame].stateId;
    }
    EXPECT_EQ(top, 70);
}

// The formation test state (57) brings a ship from far off to its slot
// beside its leader, a leader's width and its own to the leader's right,
// and turns it as the leader is turned.
TEST_F(MovementArenaTest, HoldingFormationBringsAShipToItsSlotBesideItsLeader)
{
    SceneItem* leader = AiShip(300000.0);
    // The leader faces along +x: its right is -z.
    float* m = leader->sim->matrix.m;
    m[0] = 0, m[1] = 0, m[2] = -1;
    m[8] = 1, m[9] = 0, m[10] = 0;
    SceneItem* ship = AiShip(0.0);
    ship->sim->secondTarget = leader;
    Start(ship, 57, 0, 0, 0);
    const double slotZ = 300000.0 - 2.0 * (1000.0 + 1000.0);
    auto gap = [&] {
        const WorldPosition& p = ship->sim->position;
        return std::sqrt(p.x * p.x + p.y * p.y + (p.z - slotZ) * (p.z - slotZ));
    };
    int frames = 0;
    while (gap() > 2000.0 && frames++ < 20000)
        RunFrame(5);
    EXPECT_LT(gap(), 2000.0) << frames;
    for (int i = 0; i < 200; ++i)
        RunFrame(5);
    EXPECT_LT(gap(), 5000.0) << "it holds the slot";
    EXPECT_EQ(ship->sim->shipInfo->stateStack[0].stateId, 57);
    EXPECT_GT(ship->sim->matrix.m[8], 0.95f) << "turned as its leader is";
}

// The two-array defence (28) holds its place and turns so that both hard
// points bear: slot 0 takes the raider below, slot 1 the one above, and the
// keeper rolls the pair apart and brings its tail round onto them (the one
// cone both arrays reach), rather than its nose.
TEST_F(MovementArenaTest, TheTwoArrayDefenceTurnsItsTailOntoThePairAndRollsThemApart)
{
    SceneItem* keeper = AiShip(0.0);
    ShipInfo* info = keeper->sim->shipInfo;
    info->hardPointCount = 2;
    info->hardPoints[0].condition = info->hardPoints[1].condition = 100;
    keeper->sim->velocity = {500.0f, 0.0f, 0.0f};
    // Both ahead and to the right, the one below farther right: the line
    // between them leans, and their middle lies 36 degrees off the nose.
    const Vector3 offsets[2] = {{40000.0f, -20000.0f, 40000.0f}, {20000.0f, 20000.0f, 40000.0f}};
    SceneItem* raiders[2];
    for (int n = 0; n < 2; ++n) {
        raiders[n] = MakeItem();
        raiders[n]->avatar->renderSync = CopySimToAvatar;
        raiders[n]->avatar->classFlags = 0x4;
        raiders[n]->sim->radius = 1000.0f;
        raiders[n]->sim->position = {offsets[n].x, offsets[n].y, offsets[n].z};
        raiders[n]->sim->matrix.m[12] = offsets[n].x;
        raiders[n]->sim->matrix.m[13] = offsets[n].y;
        raiders[n]->sim->matrix.m[14] = offsets[n].z;
    }
    Start(keeper, 28, 132, 0, 0);
    for (int frame = 0; frame < 400; ++frame)
        RunFrame(5);

    EXPECT_EQ(info->stateStack[0].stateId, 28);
    ASSERT_EQ(info->hardPoints[0].target.Get(), raiders[0]);
    ASSERT_EQ(info->hardPoints[1].target.Get(), raiders[1]);
    Vector3 local[2];
    for (int n = 0; n < 2; ++n) {
        const Vector3 offset = {static_cast<float>(raiders[n]->sim->position.x - keeper->sim->position.x),
                                static_cast<float>(raiders[n]->sim->position.y - keeper->sim->position.y),
                                static_cast<float>(raiders[n]->sim->position.z - keeper->sim->position.z)};
        VecMulMat3T(local[n], offset, keeper->sim->matrix);
        VecNormalise(local[n]);
    }
    Vector3 middle = {local[0].x + local[1].x, local[0].y + local[1].y, local[0].z + local[1].z};
    VecNormalise(middle);
    EXPECT_LT(middle.z, -0.95f) << middle.x << " " << middle.y;
    EXPECT_LT(local[0].y, 0.0f);
    EXPECT_GT(local[1].y, 0.0f);
    EXPECT_NEAR(local[0].x, local[1].x, 0.05f); // the pair stands upright
    EXPECT_LT(VecLength(keeper->sim->velocity), 50.0f);
}
