// Steering and approach routines: the angle tables, the per-axis steering
// with its fall-off, turning toward directions (flown headless through
// SIM_MAIN), the once-a-frame turn guard, thrust, braking, speed profiles,
// approaches that stop at the stand-off, and collision avoidance.
#include <cmath>

#include "ai/docking.h"
#include "system/frameclock.h"
#include "tests/support/world_fixture.h"
#include "world/physics.h"
#include "world/pools.h"
#include "world/scenelist.h"
#include "world/simframe.h"
#include "world/steering.h"

using worldtest::MakeItem;
using worldtest::MakeShip;
using worldtest::RunFrame;
using worldtest::WorldTest;

namespace {

// Multiplies radians into degrees; AngleBetween and the yaw check in the frame-matching test both
// use it to get degrees from inverse trig results.
constexpr float kDeg = 57.29578f;

// Builds a SIM_MAIN item with ship info. All three turn rates come from rate, and 10, 200 and 1e8f
// stay fixed. control is the per-frame function that RunFrame drives. Later tests read a back as
// the thrust ceiling, since MakeFlyer(100) gives thrust of length 100.
SceneItem* MakeFlyer(float a = 100, float rate = 30, float e = 100, ItemFunction control = nullptr)
{
    SceneItem* item = MakeItem(SIM_MAIN, control);
    ShipInfo* info = MakeShip(item);
    InitFlightModel(&info->flightModel, a, 10, 200, 1e8f, rate, rate, rate, e);
    return item;
}

// A ship whose flight model turns at these rates.
SceneItem* MakeTurner(float pitchRate, float yawRate, float rollRate)
{
    // Sets the rates after MakeFlyer so each axis can differ. A zero rate is one of the cases the
    // turn-choice tests use.
    SceneItem* ship = MakeFlyer();
    FlightModel* m = ship->sim->flightModel;
    m->pitchRate = pitchRate;
    m->yawRate = yawRate;
    m->rollRate = rollRate;
    return ship;
}

// Takes the matrix's third row as the forward axis. The goal frames' third rows are compared
// against it.
Vector3 Nose(const SceneItem* item)
{
    const float* m = item->sim->matrix.m;
    return {m[8], m[9], m[10]};
}

// The arguments are copies, so normalising them leaves the caller's vectors alone. Clamping the
// dot product keeps rounding from pushing acos outside [-1, 1], which would give NaN.
float AngleBetween(Vector3 a, Vector3 b)
{
    VecNormalise(a);
    VecNormalise(b);
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, VecDot(a, b)))) * kDeg;
}


} // namespace

// Each row feeds one angle function a pair of values. AimAngle(0.5, 0.8) gives -30 while
// SmallAimAngle(0.5, 0.8) gives +30, so the two differ in sign. AimAngleToAxis(0.05, 0.9) gives
// -asin(0.05) in degrees, which is -2.8659, with no dead zone. A small first value with a negative
// second value still yields a full -90 or +90 from AimAngle.
TEST(SteeringAngles, DeadZonesSignsAndTheBehindCase)
{
    struct Case {
        float (*angle)(float, float);
        float s, c, expected;
        // clang-format off
    } const cases[] = {
        {AimAngle, 0.05f, 0.9f, 0},          {AimAngle, 0.05f, -0.9f, -90},
        {AimAngle, 0.5f, 0.8f, -30},         {AimAngle, -0.5f, 0.8f, 30},
        {AimAngle, -0.06f, -0.04f, 0},       {AimAngle, -0.1f, -0.5f, 90},
        {AimAngle, 1.5f, 0.2f, -90},         {AimAngleToAxis, 0.05f, 0.9f, -2.8659f},
        {AimAngleToAxis, 0.0f, -1.0f, -90},  {SmallAimAngle, 0.5f, 0.8f, 30},
        {SmallAimAngle, 0.01f, 0.9f, 0.573f}, {SmallAimAngle, 0.01f, 0.02f, 0},
        {SmallAimAngle, -2.0f, 0.0f, -90},
    };
    // clang-format on
    for (const Case& c : cases) {
        // One loop covers every row, so the trace names the failing inputs.
        SCOPED_TRACE(testing::Message() << c.s << ", " << c.c);
        EXPECT_NEAR(c.angle(c.s, c.c), c.expected, 1e-3);
    }
}

// SteerRoll(0, 15) traces as target 100*15/30 = 50, halved from 0 to a demand of 25. Its factor is
// (1 - 15/90)^3 = 0.5787. The {100, 3} row expects a demand of 10 rather than the average of 100
// and 10.
TEST_F(WorldTest, PerAxisSteeringAveragesTheDemandAndFallsOff)
{
    SceneItem* ship = MakeFlyer();
    // Roll: halfway to +-100, times |a|/30 below 30 degrees; (1 - |a|/90)^3.
    struct RollCase {
        float previous, angle, demand, factor;
    } const rolls[] = {{0, 15, 25, 0.5787f}, {0, 45, 50, 0.125f}, {40, -30, -30, 0.2963f}, {100, 3, 10, 0.9033f}, {0, 0, 0, 1}};
    for (const RollCase& c : rolls) {
        SCOPED_TRACE(c.angle);
        ship->rollDemand = c.previous;
        EXPECT_NEAR(SteerRoll(ship, c.angle), c.factor, 1e-4);
        EXPECT_NEAR(ship->rollDemand, c.demand, 1e-4);
        EXPECT_EQ(ship->rollRemaining, c.angle);
    }
    // Pitch and yaw: halfway, times f^2; (1 - |a|/90)^2 f.
    ship->pitchDemand = 20;
    // Traced: |a| = 30 gives a target of -100. The average with the previous 20 is -40, and times
    // f^2 = 0.25 that is -10. The factor is (1 - 30/90)^2 * 0.5 = 2/9.
    EXPECT_NEAR(SteerPitch(ship, -30, nullptr, 0.5f), 2.0f / 9, 1e-5);
    EXPECT_NEAR(ship->pitchDemand, -10, 1e-5);
    EXPECT_EQ(ship->pitchRemaining, -30);
    ship->yawDemand = 0;
    // The average of 0 and 100 is 50, times f^2 = 1 that stays 50. The factor is (1 - 45/90)^2 =
    // 0.25.
    EXPECT_NEAR(SteerYaw(ship, 45, nullptr, 1), 0.25f, 1e-5);
    EXPECT_NEAR(ship->yawDemand, 50, 1e-5);
    // This clears both the demands and the remaining angles, which the next three checks confirm.
    ClearControlDemands(ship);
    EXPECT_EQ(ship->yawDemand, 0.0f);
    EXPECT_EQ(ship->yawRemaining, 0.0f);
    EXPECT_EQ(ship->pitchRemaining, 0.0f);
}

TEST_F(WorldTest, OneTurnAFrame)
{
    SceneItem* ship = MakeFlyer();
    // This is not a unit vector: it lies 45 degrees to the right of ahead.
    const Vector3 right{1, 0, 1};
    // The first turn of the frame acts and sets the guard flag.
    EXPECT_GT(TurnTowardDirection(ship, right, nullptr), 0.0f);
    EXPECT_TRUE(ship->sim->flags & kSimTurnOncePerFrame);
    // Snapshot the demands so the checks below can show the guarded calls changed nothing.
    const float yaw = ship->yawDemand, roll = ship->rollDemand, pitch = ship->pitchDemand;
    // Everything else that turns this frame does nothing and answers 0.
    Matrix4 frame;
    MatIdentity(frame);
    // The frame is pitched 40 degrees; its third row gives a forward axis that is off the nose.
    MatRotX(40, frame);
    EXPECT_EQ(TurnTowardDirection(ship, Vector3{0, 1, 0}, nullptr), 0.0f);
    EXPECT_EQ(TurnTowardVector(ship, Vector3{0, -1, 0}, nullptr), 0.0f);
    EXPECT_EQ(SteerToMatchFrame(ship, frame.m[8], frame.m[9], frame.m[10], nullptr), 0.0f);
    EXPECT_EQ(SteerToDirection(ship, frame), 0.0f);
    EXPECT_EQ(SteerRoll(ship, 50), 0.0f);
    EXPECT_EQ(SteerPitch(ship, 50, nullptr, 1), 0.0f);
    EXPECT_EQ(SteerYaw(ship, 50, nullptr, 1), 0.0f);
    EXPECT_EQ(ship->yawDemand, yaw);
    EXPECT_EQ(ship->rollDemand, roll);
    EXPECT_EQ(ship->pitchDemand, pitch);
    // ...but thrusting still works.
    EXPECT_EQ(SteerToVelocity(ship, Vector3{0, 0, 500}, nullptr), 0.75f);
    EXPECT_NEAR(ship->sim->thrust.z, 100, 1e-4);
}

TEST_F(WorldTest, TurnTowardDirectionChoosesTheQuickerWay)
{
    struct Case {
        const char* what;
        Vector3 direction;
        float pitchRate, yawRate, rollRate;
        // Pitch is negative for up in these cases; the "up" row expects -30.
        float pitch, yaw, roll; // remaining angles set
    } const cases[] = {
        {"up: pitch", {0, 0.5f, 0.8660254f}, 30, 30, 30, -30, 0, 0},
        {"right: yaw", {0.5f, 0, 0.8660254f}, 30, 30, 30, 0, 30, 0},
        // Without a yaw rate the yaw way takes 36,000 s: roll 90 and pitch.
        {"right, no yaw", {0.5f, 0, 0.8660254f}, 30, 0, 30, -30, 0, 90},
        // Up and to the right: roll 45 then pitch, or roll -45 then yaw.
        {"up-right, slow yaw", {0.5f, 0.5f, 0.7071068f}, 30, 10, 30, -45, 0, 45},
        {"up-right, slow pitch", {0.5f, 0.5f, 0.7071068f}, 10, 30, 30, 0, 45, -45},
        {"down-left: pitch", {-0.1f, -0.6f, 0.7937254f}, 30, 30, 30, 37.46f, 0, 9.46f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh simulation per case keeps ships and demands from earlier rows out of the way.
        ResetSimulation();
        SceneItem* ship = MakeTurner(c.pitchRate, c.yawRate, c.rollRate);
        // The return value is ignored; only the remaining angles it sets are checked.
        TurnTowardDirection(ship, c.direction, nullptr);
        EXPECT_NEAR(ship->pitchRemaining, c.pitch, 0.05);
        EXPECT_NEAR(ship->yawRemaining, c.yaw, 0.05);
        EXPECT_NEAR(ship->rollRemaining, c.roll, 0.05);
    }
}

namespace {
// This is the world direction read by TurnToGoal; each case sets it before creating the ship.
Vector3 gGoal;
// The AI's part in these runs: a fresh turn each frame toward a world
// direction.
void TurnToGoal(SceneItem* item)
{
    // Clearing the flag means a guard set by an earlier call cannot turn this frame's turn into a
    // no-op.
    item->sim->flags &= ~kSimTurnOncePerFrame;
    Vector3 local;
    // The transposed multiply takes the world goal into the ship's own axes. TurnTowardDirection
    // works in those axes, where {0, 0, 1} is ahead.
    VecMulMat3T(local, gGoal, item->sim->matrix);
    TurnTowardDirection(item, local, nullptr);
}
} // namespace

TEST_F(WorldTest, AShipTurnedEachFrameBringsItsNoseOntoTheDirection)
{
    // The goals are not normalised. They include one almost directly behind and one already ahead.
    const Vector3 goals[] = {{1, 0, 0}, {0, 1, 0.2f}, {-0.3f, -0.8f, 0.5f}, {0.05f, 0, -1}, {0, 0, 1}};
    for (const Vector3& goal : goals) {
        SCOPED_TRACE(testing::Message() << goal.x << " " << goal.y << " " << goal.z);
        ResetSimulation();
        gGoal = goal;
        SceneItem* ship = MakeFlyer(100, 60, 100, TurnToGoal);
        // The ship starts with an identity matrix, so the world goal is also its local direction
        // here.
        const float estimate = EstimateTurnTime(ship, goal);
        // The aim dead zone (|sine| below 0.07) ends the fine correction
        // within about 4 degrees.
        const float done = 4.1f;
        int frames = 0;
        // The cap keeps a turn that never converges from looping forever. The check after the loop
        // reports it.
        while (AngleBetween(Nose(ship), goal) > done && frames < 2000) {
            RunFrame(5);
            ++frames;
        }
        EXPECT_LT(frames, 2000);
        // Turning ramps up and winds down, so it takes longer than the
        // estimate at full rate, but not without bound.
        EXPECT_GE(frames * 0.05f + 0.05f, estimate);
        EXPECT_LT(frames * 0.05f, estimate * 4 + 3);
        // Another 100 frames check that the nose stays on the goal rather than drifting or
        // oscillating out.
        for (int f = 0; f < 100; ++f)
            RunFrame(5);
        EXPECT_LT(AngleBetween(Nose(ship), goal), done);
        // The matrix is checked for NaN and infinity, which repeated rotation could produce.
        EXPECT_TRUE(std::isfinite(ship->sim->matrix.m[0]));
    }
}

TEST_F(WorldTest, SteerToDirectionYawsFirstAndScalesTheRest)
{
    struct Case {
        float yaw, roll, pitch; // the target orientation, applied in this order
        float yawDemand, rollDemand, pitchDemand, alignment;
    } const cases[] = {
        {0, 0, 0, 100, 100, 100, 1},
        {30, 0, 0, 100, 66.667f, 66.667f, 0.6667f},
        {0, -45, 0, 100, -100, 50, 0.5f},
        {0, 0, 18, 100, 100, 100, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.roll << " " << c.pitch);
        ResetSimulation();
        SceneItem* ship = MakeFlyer();
        Matrix4 target;
        MatIdentity(target);
        MatRotZ(c.roll, target);
        MatRotX(c.pitch, target);
        MatRotY(c.yaw, target);
        EXPECT_NEAR(SteerToDirection(ship, target), c.alignment, 1e-3);
        EXPECT_NEAR(ship->yawRemaining, c.yaw, 1e-2);
        EXPECT_NEAR(ship->rollRemaining, c.roll, 1e-2);
        EXPECT_NEAR(ship->pitchRemaining, c.pitch, 1e-2);
        EXPECT_NEAR(ship->yawDemand, c.yawDemand, 1e-2);
        EXPECT_NEAR(ship->rollDemand, c.rollDemand, 1e-2);
        EXPECT_NEAR(ship->pitchDemand, c.pitchDemand, 1e-2);
    }
}

namespace {
// The target orientation in world axes, read by both frame-steering controls.
Matrix4 gGoalFrame;
// The target orientation's rows in the ship's own axes.
Matrix4 GoalInShipAxes(const SceneItem* item)
{
    Matrix4 local;
    MatIdentity(local);
    for (int row = 0; row < 3; ++row) {
        const float* g = &gGoalFrame.m[row * 4];
        Vector3 v;
        VecMulMat3T(v, Vector3{g[0], g[1], g[2]}, item->sim->matrix);
        local.m[row * 4] = v.x;
        local.m[row * 4 + 1] = v.y;
        local.m[row * 4 + 2] = v.z;
    }
    return local;
}
// Passes the whole orientation, so the up axis is steered as well.
void SteerToGoalFrame(SceneItem* item) { SteerToDirection(item, GoalInShipAxes(item)); }
// Only the third row, the forward axis, is passed, so up is left free. That is why its cases set
// upMatters false.
void MatchGoalFrame(SceneItem* item)
{
    const Matrix4 goal = GoalInShipAxes(item);
    SteerToMatchFrame(item, goal.m[8], goal.m[9], goal.m[10], item->sim->flightModel);
}
} // namespace

TEST_F(WorldTest, FlownEachFrameTheShipTakesTheOrientationAsked)
{
    struct Case {
        ItemFunction control;
        float yaw, pitch, roll;
        bool upMatters;
    } const cases[] = {
        {SteerToGoalFrame, 60, 0, 0, true},
        {SteerToGoalFrame, -30, 20, 40, true},
        {SteerToGoalFrame, 0, -50, -70, true},
        {MatchGoalFrame, 50, 30, 0, false},
        {MatchGoalFrame, -70, -20, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch << " " << c.roll);
        ResetSimulation();
        MatIdentity(gGoalFrame);
        MatRotZ(c.roll, gGoalFrame);
        MatRotX(c.pitch, gGoalFrame);
        MatRotY(c.yaw, gGoalFrame);
        SceneItem* ship = MakeFlyer(100, 60, 100, c.control);
        // 600 frames, about 30 s at 0.05 s each, leaves time for the slowest case here.
        for (int f = 0; f < 600; ++f)
            RunFrame(5);
        const Vector3 nose{gGoalFrame.m[8], gGoalFrame.m[9], gGoalFrame.m[10]};
        EXPECT_LT(AngleBetween(Nose(ship), nose), 6.0f); // within the dead zones
        if (c.upMatters) {
            const float* m = ship->sim->matrix.m;
            const float* g = gGoalFrame.m;
            // The second rows are compared, as the up axes, only when the whole frame was asked
            // for.
            EXPECT_LT(AngleBetween(Vector3{m[4], m[5], m[6]}, Vector3{g[4], g[5], g[6]}), 6.0f);
        }
    }
}

TEST_F(WorldTest, TurnTowardVectorRollsFirstThenYaws)
{
    SceneItem* ship = MakeFlyer();
    // Up and to the right: 45 degrees of roll first, no yaw yet.
    EXPECT_EQ(TurnTowardVector(ship, Vector3{0.5f, 0.5f, 0.7071f}, nullptr), 0.0f);
    EXPECT_NEAR(ship->rollRemaining, -45, 0.05);
    EXPECT_EQ(ship->yawDemand, 0.0f);
    // Nearly in the yaw plane: it yaws as well.
    const float alignment = TurnTowardVector(ship, Vector3{0.5f, 0.05f, 0.866f}, nullptr);
    EXPECT_GT(alignment, 0.0f);
    EXPECT_NEAR(ship->yawRemaining, 30, 0.3);
    // Straight ahead: fully aligned.
    ClearControlDemands(ship);
    EXPECT_NEAR(TurnTowardVector(ship, Vector3{0, 0, 1}, nullptr), 1.0f, 1e-6);
}

TEST_F(WorldTest, SteerToMatchFrameYawsThenPitchesOntoTheForwardAxis)
{
    SceneItem* ship = MakeFlyer();
    // 30 degrees right and 30 up of ahead.
    const float alignment = SteerToMatchFrame(ship, 0.5f, 0.5f, 0.7071f, nullptr);
    // The direction has length 1, so the yaw is asin(0.5) = 30 degrees, and the pitch is the same
    // angle with the up sign, -30.
    const float yaw = std::asin(0.5f / std::sqrt(1.0f)) * kDeg;
    EXPECT_NEAR(ship->yawRemaining, yaw, 1e-3);
    EXPECT_NEAR(ship->pitchRemaining, -yaw, 1e-3);
    const float yawFactor = (1 - yaw / 90) * (1 - yaw / 90);
    // Traced: each axis gives (1 - 30/90)^2 = 4/9, so the alignment is 16/81, about 0.1975.
    EXPECT_NEAR(alignment, (1 - yaw / 90) * (1 - yaw / 90) * yawFactor, 1e-5);
    // A zero direction asks for no turn at all.
    ClearControlDemands(ship);
    // With a zero direction there is no angle to take, so the call answers 0 and leaves both
    // demands at zero.
    EXPECT_EQ(SteerToMatchFrame(ship, 0, 0, 0, nullptr), 0.0f);
    EXPECT_EQ(ship->yawDemand, 0.0f);
    EXPECT_EQ(ship->pitchDemand, 0.0f);
}

TEST_F(WorldTest, EstimateTurnTimeTakesTheQuickerWay)
{
    struct Case {
        Vector3 point;
        float pitchRate, yawRate, rollRate, seconds;
    } const cases[] = {
        {{0.5f, 0, 0.8660254f}, 30, 30, 30, 1},   // yaw 30 at 30
        {{0, 0.5f, 0.8660254f}, 30, 10, 30, 1},   // pitch 30 at 30
        {{0.5f, 0, 0.8660254f}, 30, 0, 60, 2.5f}, // yaw rate taken as 1 (30 s): roll 90 at 60 + pitch 30 at 30
        {{0, 0, 1}, 30, 30, 30, 0},
        {{0.5f, 0.5f, 0.7071068f}, 45, 45, 90, 1.5f}, // roll 45 at 90 + 45 at 45
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        ResetSimulation();
        SceneItem* ship = MakeTurner(c.pitchRate, c.yawRate, c.rollRate);
        // The tolerance allows for the rounding of the trig in the rates' sums.
        EXPECT_NEAR(EstimateTurnTime(ship, c.point), c.seconds, 2e-3);
    }
}

TEST_F(WorldTest, RotateDirectionTurnsAndNormalises)
{
    Matrix4 m;
    MatIdentity(m);
    MatRotY(90, m);
    Vector3 out;
    // MatRotY(90) carries +z to +x. The length 5 comes out as 1.
    RotateDirection(out, m, Vector3{0, 0, 5});
    EXPECT_NEAR(out.x, 1, 1e-6);
    EXPECT_NEAR(out.z, 0, 1e-6);
    // The other argument order is another overload. The y axis is fixed by a rotation about y, so
    // only normalising shows.
    RotateDirection(out, Vector3{0, 3, 0}, m);
    EXPECT_NEAR(out.y, 1, 1e-6);
    RotateDirection(out, m, Vector3{0, 0, 0}); // zero stays zero, no NaN
    EXPECT_EQ(out.x, 0.0f);
}

// The world request (300, 400, 0) has length 500. Cut to the acceleration 100 it is (60, 80, 0).
// The nose lies along world x, so x lands on thrust z.
TEST_F(WorldTest, SteerWithThrustCutsTheDemandAndTurnsItIntoShipAxes)
{
    SceneItem* ship = MakeFlyer(100);
    MatRotY(90, ship->sim->matrix); // nose along world x
    EXPECT_EQ(SteerWithThrust(ship, Vector3{300, 400, 0}, nullptr, Vector3{1, 0, 0}), 1.0f);
    EXPECT_NEAR(ship->sim->thrust.z, 60, 1e-4); // world x is the nose
    EXPECT_NEAR(ship->sim->thrust.y, 80, 1e-4);
    EXPECT_NEAR(VecLength(ship->sim->thrust), 100, 1e-3);
    EXPECT_TRUE(ship->sim->flags & kSimTurnOncePerFrame);
    EXPECT_NEAR(ship->yawRemaining, 0, 1e-4); // already facing
    // Without acceleration there is no thrust at all.
    ship->sim->flightModel->acceleration = 0;
    // An acceleration of zero leaves nothing to scale the request to.
    SteerWithThrust(ship, Vector3{300, 400, 0}, nullptr, Vector3{});
    EXPECT_EQ(VecLength(ship->sim->thrust), 0.0f);
}

TEST_F(WorldTest, SteerToVelocityAnswersHowCloseTheVelocityIs)
{
    struct Case {
        Vector3 wanted, current;
        float closeness;
    } const cases[] = {{{0, 0, 500}, {0, 0, 0}, 0.75f}, {{0, 0, 0}, {0, 0, 0}, 1}, {{3000, 0, 0}, {0, 0, 0}, 0}, {{0, 0, 1000}, {0, 0, 2000}, 0.5f}, {{0, 0, 0}, {0, 2000, 0}, 0}};
    for (const Case& c : cases) {
        ResetSimulation();
        SceneItem* ship = MakeFlyer();
        ship->sim->velocity = c.current;
        EXPECT_NEAR(SteerToVelocity(ship, c.wanted, nullptr), c.closeness, 1e-6);
        // Thrust stays finite even when there is no difference to normalise.
        EXPECT_TRUE(std::isfinite(ship->sim->thrust.z));
    }
}

TEST_F(WorldTest, StopInPlaceBrakesWithinTheLimits)
{
    gFrameClock.frameSeconds = 0.05f;
    struct Case {
        Vector3 velocity, thrust;
    } const cases[] = {
        {{10, -1000, 50}, {-75, 75, -100}},
        {{1, 0, 2}, {-20, 0, -40}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    SceneItem* ship = MakeFlyer(100);
    for (const Case& c : cases) {
        ship->sim->velocity = c.velocity;
        StopInPlace(ship);
        EXPECT_NEAR(ship->sim->thrust.x, c.thrust.x, 1e-3);
        EXPECT_NEAR(ship->sim->thrust.y, c.thrust.y, 1e-3);
        EXPECT_NEAR(ship->sim->thrust.z, c.thrust.z, 1e-3);
    }
    // Coupled to a carrier, it brakes to the carrier's velocity.
    SceneItem* carrier = MakeFlyer();
    DockPoint* own = AddDockPoint(ship, kDockFree, 1, 0, 0, 0, 0, 0, 0, 10);
    // ASSERT stops the test here, so the braking checks never run on an uncoupled ship.
    ASSERT_EQ(CoupleAtDockPoints(ship, carrier, own, AddDockPoint(carrier, kDockFree, 1, 0, 0, 0, 0, 0, 0, 1), 0), 1);
    carrier->sim->velocity = {0, 0, 1};
    ship->sim->velocity = {0, 0, 2};
    StopInPlace(ship);
    // The braking is relative to the carrier: -(2 - 1) / 0.05 = -20.
    EXPECT_NEAR(ship->sim->thrust.z, -20, 1e-3);
    // Unlinking leaves the ship uncoupled for the zero-length frame check.
    UnlinkDockPoints(own);
    // A frame of no ticks asks for nothing.
    gFrameClock.frameSeconds = 0;
    // A frame of zero length must give zero thrust rather than a division by zero.
    StopInPlace(ship);
    EXPECT_EQ(ship->sim->thrust.z, 0.0f);
}

TEST_F(WorldTest, ZeroSmallMotionSettlesWhatIsNearlyAtRest)
{
    struct Case {
        Vector3 velocity, thrust;
        float rest;
        bool velocityZeroed, thrustZeroed;
    } const cases[] = {
        {{999, 0, 0}, {0, 299, 0}, 1, true, true},
        {{1000, 0, 0}, {0, 299, 0}, 0.5f, false, true},
        {{0, 0, 0}, {300, 0, 0}, 0.5f, true, false},
        {{700, 800, 0}, {300, 0, 1}, 0, false, false},
    };
    SceneItem* ship = MakeFlyer();
    for (const Case& c : cases) {
        ship->sim->velocity = c.velocity;
        ship->sim->thrust = c.thrust;
        EXPECT_EQ(ZeroSmallMotion(ship), c.rest);
        // Only x is compared. A velocity that was already zero counts as zeroed.
        EXPECT_EQ(ship->sim->velocity.x == 0, c.velocityZeroed || c.velocity.x == 0);
        EXPECT_EQ(VecLength(ship->sim->thrust) == 0, c.thrustZeroed);
    }
    // Relative to a target: within 1000 of its velocity takes its velocity.
    SceneItem* target = MakeFlyer();
    target->sim->velocity = {5000, 0, 0};
    ship->sim->target = target;
    ship->sim->velocity = {5500, 0, 0};
    ship->sim->thrust = {};
    EXPECT_EQ(ZeroSmallRelativeMotion(ship, target), 1.0f);
    EXPECT_EQ(ship->sim->velocity.x, 5000.0f);
    ship->sim->velocity = {3000, 0, 0};
    // A difference of 2000 is kept. The thrust is already zero, so half the motion counts as
    // settled.
    EXPECT_EQ(ZeroSmallRelativeMotion(ship, target), 0.5f);
    EXPECT_EQ(ship->sim->velocity.x, 3000.0f);
}

TEST(SteeringPrediction, RelativePositionAfterATime)
{
    Vector3 out;
    PredictRelativePosition(out, {1, 2, 3}, {10, 0, 0}, {100, 0, 0}, {0, 5, 0}, 2);
    // Traced: (100 + 0*2) - (1 + 10*2) = 79. The y values are 10 - 2 and the z values 0 - 3. Every
    // value is exact in float, so EXPECT_EQ is safe.
    EXPECT_EQ(out.x, 100 - 21.0f);
    EXPECT_EQ(out.y, 10 - 2.0f);
    EXPECT_EQ(out.z, -3.0f);
}

TEST_F(WorldTest, SpeedProfiles)
{
    SceneItem* ship = MakeFlyer(100, 30, 20); // top speed 2000
    FlightModel* m = ship->sim->flightModel;
    // params[5] is read as the stand-off by the stand-off profiles.
    ship->avatar->params[5] = 1000; // stand-off
    struct Case {
        SpeedProfile profile;
        float distance, speed;
        // clang-format off
    } const cases[] = {
        {ApproachSpeed, 5000, 632.456f},         {ApproachSpeed, 1e6f, 2000},
        {ApproachSpeed, -50, 0},                 {ApproachSpeedProfile, 5000, 632.456f},
        {ApproachSpeedMin500, 1, 500},           {ApproachSpeedMin500, 5000, 632.456f},
        {SignedApproachSpeed, 6000, 632.456f},   {SignedApproachSpeed, 0, -282.843f},
        {SignedApproachSpeed, 1000, 0},          {SignedApproachSpeed, -1e6f, -2000},
        {ApproachSpeedWithStandoff, 6000, 632.456f}, {ApproachSpeedWithStandoff, 500, -2000},
        {ApproachSpeedWithStandoff, 700, 0},     {ApproachSpeedWithStandoff, 1000, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(c.profile(ship, m, c.distance), c.speed, 1e-2);
    }
}

namespace {
// The item approached. It is made with default position, and the test measures distance from the
// origin.
SceneItem* gGoalItem;
// An approach: fly at the signed approach speed toward the goal item,
// stopping at the stand-off.
void ApproachGoal(SceneItem* item)
{
    item->sim->flags &= ~kSimTurnOncePerFrame;
    const WorldPosition& a = item->sim->position;
    const WorldPosition& b = gGoalItem->sim->position;
    // The difference is taken before narrowing to float, so large positions do not lose it.
    Vector3 d{static_cast<float>(b.x - a.x), static_cast<float>(b.y - a.y), static_cast<float>(b.z - a.z)};
    // VecNormalise returns the length it divided by, which is used as the distance.
    const float distance = VecNormalise(d);
    const float speed = SignedApproachSpeed(item, item->sim->flightModel, distance);
    // A negative speed inside the stand-off reverses the velocity, so the ship backs away.
    SteerToVelocity(item, Vector3{d.x * speed, d.y * speed, d.z * speed}, nullptr);
}
} // namespace

TEST_F(WorldTest, AnApproachStopsAtTheStandOff)
{
    struct Case {
        float acceleration, standOff;
        WorldPosition start;
    } const cases[] = {
        {100, 1000, {0, 0, -20000}}, {400, 5000, {30000, 20000, 0}}, {50, 200, {0, -8000, 3000}}, {200, 3000, {0, 0, 500}}, // inside: backs off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standOff);
        ResetSimulation();
        gGoalItem = MakeItem();
        SceneItem* ship = MakeFlyer(c.acceleration, 90, 1000, ApproachGoal);
        // The stand-off is stored as an int32, so only whole values are kept.
        ship->avatar->params[5] = static_cast<int32_t>(c.standOff);
        ship->sim->position = c.start;
        for (int f = 0; f < 4000; ++f)
            RunFrame(5);
        const WorldPosition& p = ship->sim->position;
        const double distance = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        EXPECT_NEAR(distance, c.standOff, 0.01 * c.standOff);
        // The bound is 5% of the signed speed the profile would give at twice the stand-off.
        EXPECT_LT(ship->sim->speed, 0.05f * std::sqrt(0.8f * c.acceleration * c.standOff));
    }
}

TEST_F(WorldTest, AvoidCollisionThrustsAwayByCloseness)
{
    // Head-on at 1000 a second toward an obstacle 300 ahead, radii 100 in
    // all: k = 1, f = 300 / (4 x 100) = 0.75, s = 0.5, push (1 - s) 2a = a.
    struct Case {
        const char* what;
        float distance, mass, obstacleMass;
        bool escort, stance;
        float thrustZ;
    } const cases[] = {
        {"near", 300, 10, 10, false, false, -100},
        {"touching", 150, 10, 10, false, false, -100},
        {"far", 500, 10, 10, false, false, 7},
        {"heavy", 300, 31, 10, false, false, 7},
        {"escort", 300, 10, 10, true, false, 7},
        {"its target in a close stance", 300, 10, 10, false, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetSimulation();
        SceneItem* ship = MakeFlyer(100);
        SceneItem* rock = MakeItem();
        ship->sim->radius = 50;
        rock->sim->radius = 50;
        ship->sim->mass = c.mass;
        rock->sim->mass = c.obstacleMass;
        rock->sim->position.z = c.distance;
        ship->sim->velocity = {0, 0, 1000};
        ship->sim->thrust = {0, 0, 7};
        // The obstacle is named directly instead of being found by a search.
        ship->avatar->obstacle = rock;
        if (c.escort)
            ship->avatar->escort = rock;
        if (c.stance) {
            ship->sim->flags |= 0x400;
            ship->sim->target = rock;
        }
        AvoidCollision(ship);
        EXPECT_NEAR(ship->sim->thrust.z, c.thrustZ, 1e-3);
        EXPECT_NEAR(ship->sim->thrust.x, 0, 1e-3);
    }
}

TEST_F(WorldTest, AvoidCollisionSidestepsAndKeepsSomeOfThePreviousThrust)
{
    // Passing sideways: r' = +x, n = +z, k = 0, so f = D / (2 x 100).
    SceneItem* ship = MakeFlyer(100);
    SceneItem* rock = MakeItem();
    ship->sim->radius = rock->sim->radius = 50;
    ship->sim->mass = rock->sim->mass = 1;
    ship->sim->velocity = {1000, 0, 0};
    ship->avatar->obstacle = rock;
    // D / (2 * 100) = 250 / 200 = 1.25, so the sidestep is not needed.
    rock->sim->position.z = 250; // f = 1.25: left alone
    ship->sim->thrust = {0, 0, 7};
    AvoidCollision(ship);
    EXPECT_EQ(ship->sim->thrust.z, 7.0f);
    // f = 0.75: s = 0.5, m = 2a (1 - s) = a along u = r' - n = (1, 0, -1) / sqrt 2.
    rock->sim->position.z = 150;
    // The previous forward thrust of 7 is replaced, not added to.
    AvoidCollision(ship);
    EXPECT_NEAR(ship->sim->thrust.x, 70.71f, 1e-2);
    EXPECT_NEAR(ship->sim->thrust.z, -70.71f, 1e-2);
    // f = 0.9: s = 0.8, m = 40, and up to 60 more of the previous demand.
    ship->sim->thrust = {0, 10, 0};
    rock->sim->position.z = 180;
    AvoidCollision(ship);
    EXPECT_NEAR(ship->sim->thrust.x, 40 / std::sqrt(2.0f), 1e-2);
    // The first 60 of the previous demand can stay, so all of the 10 on y survives.
    EXPECT_NEAR(ship->sim->thrust.y, 10, 1e-3); // all 10 of it kept
}

TEST_F(WorldTest, AvoidCollisionInLdsPushesThePositionAside)
{
    gFrameClock.frameSeconds = 0.1f;
    SceneItem* ship = MakeFlyer();
    SceneItem* body = MakeItem();
    ship->sim->radius = 1000;
    body->sim->radius = 9000;
    ship->sim->mass = body->sim->mass = 1;
    ship->sim->flags |= kSimLdsEngaged;
    ship->avatar->obstacle = body;
    body->sim->position.x = 60000;
    // e = 10 x 10,000 - 60,000 = 40,000: eased out at 0.2 a second, moved
    // by e (1 - e^(-0.2 dt)), about 0.2 e dt = 800, away.
    AvoidCollision(ship);
    // -expm1(-x) computes 1 - e^(-x) accurately for small x. Here 0.2 * 0.1 = 0.02 gives a move of
    // about 792 toward -x.
    EXPECT_NEAR(ship->sim->position.x, -40000 * -std::expm1(-0.02), 1e-2);
    // A large e is limited: 0.2 e beyond 100,000 becomes e = 500,000.
    body->sim->radius = 99000;
    // The small offset puts the body on +x, so the push goes toward -x as before.
    body->sim->position.x = 0.5;
    // Resetting the position keeps the first push out of this check.
    ship->sim->position.x = 0;
    AvoidCollision(ship);
    EXPECT_NEAR(ship->sim->position.x, -500000 * -std::expm1(-0.02), 1e-1);
    // A frame far longer than any that time compression makes pushes the
    // ship out to ten radii and no farther.
    body->sim->radius = 9000;
    ship->sim->position.x = 0;
    body->sim->position.x = 60000;
    gFrameClock.frameSeconds = 100.0f;
    AvoidCollision(ship);
    // At 100 s, 1 - e^(-20) is within rounding of 1, so the whole 40,000 is applied.
    EXPECT_NEAR(ship->sim->position.x, -40000, 1e-2);
}
