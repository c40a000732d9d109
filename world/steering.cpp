// Steering and approach routines: angle extraction, per-axis steering,
// turning toward directions and frames, thrusting toward velocities,
// braking, speed profiles and collision avoidance. The AI's own steering
// (SteerToPoint and the like) lives in ai/steering.cpp and calls these.
#include "world/steering.h"

#include <cmath>

#include "ai/docking.h"
#include "system/frameclock.h"
#include "system/gamemath.h"
#include "world/physics.h"
#include "world/records.h"

namespace {

constexpr float kDegreesPerRadian = 57.29578f;
// The time a turn about an axis without a rate is taken to need.
constexpr float kNoRateTurnTime = 36000.0f;

// Sim flags of the AI that collision avoidance reads and sets.
constexpr uint32_t kSimCloseStance = 0x400;
constexpr uint32_t kSimWideStance = 0x1000;
constexpr uint32_t kSimAvoidingSecondTarget = 0x40000000;
// The SceneItem flag under which avoidance watches the second target.
constexpr int16_t kItemWatchesSecondTarget = 0x200;

// Set by TurnTowardDirection. Once it is set, every turning routine here that checks it returns 0
// and leaves the demands as they are, so only the first such turn in a frame counts.
bool TurningDone(const SceneItem* item) { return (item->sim->flags & kSimTurnOncePerFrame) != 0; }

// A null model falls back to the ship's own.
const FlightModel* ModelFor(const SceneItem* item, const FlightModel* model)
{
    return model ? model : item->sim->flightModel;
}

// Keeps asin's argument in range.
float Clamp1(float s) { return s > 1.0f ? 1.0f : s < -1.0f ? -1.0f
                                                           : s; }

// Normalises the pair (s, c) in its plane; a zero pair stays zero.
void NormalisePair(float& s, float& c)
{
    const float length = std::sqrt(s * s + c * c);
    if (length > 0.0f) {
        s /= length;
        c /= length;
    }
}

Vector3 Normalised(Vector3 v)
{
    VecNormalise(v);
    return v;
}

Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Scale(const Vector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
// The nose is the matrix's third row; the fourth row holds the translation.
Vector3 Forward(const Matrix4& m) { return {m.m[8], m.m[9], m.m[10]}; }
Vector3 Translation(const Matrix4& m) { return {m.m[12], m.m[13], m.m[14]}; }

// Zero counts as positive.
float Sign100(float angle) { return angle >= 0.0f ? 100.0f : -100.0f; }

// The angles of the two ways to turn the nose onto a direction: roll it
// into the pitch plane (y-z) and pitch, or roll it into the yaw plane
// (x-z) and yaw. Each roll takes the shorter way (at most 90 degrees).
struct TurnPlan {
    float pitchRoll, pitch;
    float yawRoll, yaw;
};

// Example: straight up (0,1,0) gives across 1, px 0 and py 1: pitchRoll 0 and pitch -90, or
// yawRoll -90 and yaw 90. Straight ahead leaves across at 0, and every angle is 0.
TurnPlan PlanTurn(const Vector3& direction)
{
    const Vector3 d = Normalised(direction);
    const float across = std::sqrt(d.x * d.x + d.y * d.y);
    float px = 0.0f, py = 0.0f;
    if (across > 0.0f) {
        px = d.x / across;
        py = d.y / across;
    }
    TurnPlan plan;
    plan.pitchRoll = SmallAimAngle(py >= 0.0f ? px : -px, py);
    plan.pitch = AimAngle(py >= 0.0f ? across : -across, d.z);
    plan.yawRoll = -SmallAimAngle(px >= 0.0f ? py : -py, px);
    plan.yaw = -AimAngle(px >= 0.0f ? across : -across, d.z);
    return plan;
}

// A zero rate makes that part of a way cost kNoRateTurnTime, so the other way wins unless it also
// lacks a rate.
float TurnTime(float angle, float rate) { return rate > 0.0f ? std::fabs(angle) / rate : kNoRateTurnTime; }

// A vector in world axes, turned into the ship's axes.
Vector3 IntoShipAxes(const Vector3& v, const Matrix4& m)
{
    Vector3 out;
    VecMulMat3T(out, v, m);
    return out;
}

bool IsLive(const SceneItem* item) { return item && (item->flags & kItemInUse) && item->sim; }

// The velocity a ship's motion is judged against: its carrier's while it is
// coupled to one, else rest.
Vector3 ReferenceVelocity(const SceneItem* item)
{
    const SceneItem* carrier = FindDockedItem(item, nullptr);
    return IsLive(carrier) ? carrier->sim->velocity : Vector3{};
}

// Snaps velocity to the reference when it is within 1000 of it, and drops thrust under 300. Each
// snap adds 0.5, so the result is 0, 0.5 or 1. Example: 400 off the reference with thrust 500
// gives 0.5.
float ZeroSmallMotionAgainst(SceneItem* item, const Vector3& reference)
{
    Sim* sim = item->sim;
    float rest = 0.0f;
    if (VecLength(Sub(sim->velocity, reference)) < 1000.0f) {
        sim->velocity = reference;
        rest += 0.5f;
    }
    if (VecLength(sim->thrust) < 300.0f) {
        sim->thrust = {};
        rest += 0.5f;
    }
    return rest;
}

float StandOff(const SceneItem* item) { return static_cast<float>(item->avatar->params[5]); }

// The speed from which a deceleration of 0.4 * acceleration stops within the distance (v*v =
// 0.8*a*d). Example: a 100 and distance 5000 give sqrt(400000), about 632. A zero or negative
// distance gives 0.
float Root(float acceleration, float distance)
{
    const float square = 0.8f * acceleration * distance;
    return square > 0.0f ? std::sqrt(square) : 0.0f;
}

// Unit vector and distance from one world position to another.
Vector3 Toward(const WorldPosition& from, const WorldPosition& to, double& distance)
{
    const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Coincident points give a zero vector and distance 0; callers check the distance.
    if (distance <= 0.0)
        return {};
    return {static_cast<float>(dx / distance), static_cast<float>(dy / distance),
            static_cast<float>(dz / distance)};
}

} // namespace

// ---- Angles ------------------------------------------------------------------

float AimAngleToAxis(float s, float c)
{
    // In front (c > 0) the result is -asin(s) in degrees; on or behind the side plane it saturates
    // at 90, with the sign opposite to s. Example: s 0.5, c 0.87 gives -30; s 0.5, c -0.87 gives
    // -90.
    s = Clamp1(s);
    if (c > 0.0f)
        return -std::asin(s) * kDegreesPerRadian;
    return s >= 0.0f ? -90.0f : 90.0f;
}

float AimAngle(float s, float c)
{
    // A dead zone: nearly ahead counts as aligned. Straight behind (c at -0.05 or below) with a
    // small s still gets 90, as -90 when s is not negative.
    if (std::fabs(s) < 0.07f && c > -0.05f)
        return 0.0f;
    return AimAngleToAxis(s, c);
}

float SmallAimAngle(float s, float c)
{
    // Unlike AimAngle, the sign is not flipped and the sign of c is ignored; the result is 0 only
    // when both s and c are tiny.
    if (std::fabs(s) >= 0.05f || std::fabs(c) >= 0.05f)
        return std::asin(Clamp1(s)) * kDegreesPerRadian;
    return 0.0f;
}

// ---- Per-axis steering -----------------------------------------------------------

namespace {
// Pitch and yaw: the demand goes halfway to +-100, times f^2.
float SteerAxis(SceneItem* item, float& demand, float& remaining, float angle, float factor)
{
    if (TurningDone(item))
        return 0.0f;
    remaining = angle;
    // Each call moves the demand halfway from its last value to +-100, then scales it by factor
    // squared. Example: from 0 with factor 1 it goes 50, 75, 87.5 toward 100; factor 0.5 quarters
    // it.
    demand = (demand + Sign100(angle)) / 2 * factor * factor;
    // The alignment is (1 - |angle|/90) squared times factor: 45 degrees gives 0.25 * factor, 90
    // gives 0.
    const float share = 1.0f - std::fabs(angle) / 90.0f;
    return share * share * factor;
}
} // namespace

// The flight model is not read. factor is usually a roll's alignment, so the axis holds back while
// the roll is large.
float SteerPitch(SceneItem* item, float angle, const FlightModel*, float factor)
{
    return SteerAxis(item, item->pitchDemand, item->pitchRemaining, angle, factor);
}

float SteerYaw(SceneItem* item, float angle, const FlightModel*, float factor)
{
    return SteerAxis(item, item->yawDemand, item->yawRemaining, angle, factor);
}

float SteerRoll(SceneItem* item, float angle, const FlightModel*)
{
    if (TurningDone(item))
        return 0.0f;
    item->rollRemaining = angle;
    float demand = (item->rollDemand + Sign100(angle)) / 2;
    // Below 30 degrees the demand shrinks in proportion, so 15 degrees halves it and the roll
    // eases onto its target.
    if (std::fabs(angle) < 30.0f)
        demand *= std::fabs(angle) / 30.0f;
    item->rollDemand = demand;
    // Cubed, so a roll holds back pitch or yaw more steeply: 45 degrees gives 0.125.
    const float share = 1.0f - std::fabs(angle) / 90.0f;
    return share * share * share;
}

// Clears all demands and remaining angles without checking the turn-once flag.
void ClearControlDemands(SceneItem* item)
{
    item->pitchDemand = item->yawDemand = item->rollDemand = 0.0f;
    item->pitchRemaining = item->yawRemaining = item->rollRemaining = 0.0f;
}

// ---- Turning -------------------------------------------------------------------

float SteerToDirection(SceneItem* item, const Matrix4& target)
{
    if (TurningDone(item))
        return 0.0f;
    // target is read as a frame in the ship's axes: yaw from its X row's z against x, roll from
    // its X row's y against x, and pitch from its Z row's y against z.
    const float* m = target.m;
    float s = m[2], c = m[0]; // X.z, X.x
    NormalisePair(s, c);
    const float yaw = AimAngle(s, c);
    s = m[1];
    c = m[0]; // X.y, X.x
    NormalisePair(s, c);
    const float roll = AimAngle(s, c);
    s = m[9];
    c = m[10]; // Z.y, Z.z
    NormalisePair(s, c);
    const float pitch = AimAngle(s, c);

    // Each axis waits on the ones before it: the roll demand is scaled by yaw's share, the pitch
    // demand by both shares, and the return also multiplies in pitch's share. Example: yaw 45 with
    // no roll or pitch gives 0.5. Demands are set outright here rather than averaged, and the
    // turn-once flag is not set.
    const float yawShare = 1.0f - std::fabs(yaw) / 90.0f;
    const float rollShare = yawShare * (1.0f - std::fabs(roll) / 90.0f);
    item->yawRemaining = yaw;
    item->yawDemand = Sign100(yaw);
    item->rollRemaining = roll;
    item->rollDemand = Sign100(roll) * yawShare;
    item->pitchRemaining = pitch;
    item->pitchDemand = Sign100(pitch) * rollShare;
    return (1.0f - std::fabs(pitch) / 90.0f) * rollShare;
}

float TurnTowardDirection(SceneItem* item, const Vector3& direction, const FlightModel* model)
{
    model = ModelFor(item, model);
    if (TurningDone(item) || !model)
        return 0.0f;
    // direction is in ship axes. The pitch way is taken unless it needs more than 1.5 times the
    // yaw way. Example: straight up with every rate at 90 makes the pitch way 1 and the yaw way 2,
    // so the ship pitches.
    const TurnPlan plan = PlanTurn(direction);
    const float pitchWay = TurnTime(plan.pitch, model->pitchRate) + TurnTime(plan.pitchRoll, model->rollRate);
    const float yawWay = TurnTime(plan.yaw, model->yawRate) + TurnTime(plan.yawRoll, model->rollRate);
    float alignment;
    if (pitchWay < 1.5f * yawWay)
        alignment = SteerPitch(item, plan.pitch, model, SteerRoll(item, plan.pitchRoll, model));
    else
        alignment = SteerYaw(item, plan.yaw, model, SteerRoll(item, plan.yawRoll, model));
    // Set here so that later turning routines in the same frame do nothing.
    item->sim->flags |= kSimTurnOncePerFrame;
    return alignment;
}

float TurnTowardVector(SceneItem* item, const Vector3& direction, const FlightModel* model)
{
    model = ModelFor(item, model);
    if (TurningDone(item) || !model)
        return 0.0f;
    const TurnPlan plan = PlanTurn(direction);
    // Always the yaw way. The roll demand is set even when the call returns 0 because the roll
    // still exceeds 10 degrees.
    const float factor = SteerRoll(item, plan.yawRoll, model);
    if (std::fabs(plan.yawRoll) >= 10.0f)
        return 0.0f;
    return SteerYaw(item, plan.yaw, model, factor);
}

float SteerToMatchFrame(SceneItem* item, float x, float y, float z, const FlightModel* model)
{
    if (TurningDone(item))
        return 0.0f;
    const Vector3 d = Normalised({x, y, z});
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        return 0.0f; // no direction to match
    // Yaw comes from x against z, then pitch from y against z with yaw's alignment as its factor;
    // the model is passed on but not read.
    const float factor = SteerYaw(item, -AimAngleToAxis(d.x, d.z), model, 1.0f);
    const float alignment = SteerPitch(item, AimAngleToAxis(d.y, d.z), model, factor);
    CheckFloatSanity(alignment);
    return alignment;
}

float EstimateTurnTimeToDirection(const FlightModel* model, const Vector3& direction)
{
    if (!model)
        return 0.0f;
    const TurnPlan plan = PlanTurn(direction);
    // Rates are floored at 1, so a missing rate cannot divide by zero. The faster way is taken
    // with no bias, unlike the 1.5 in TurnTowardDirection.
    const float roll = std::fmax(model->rollRate, 1.0f);
    const float pitch = std::fmax(model->pitchRate, 1.0f);
    const float yaw = std::fmax(model->yawRate, 1.0f);
    const float pitchFirst = std::fabs(plan.pitch) / pitch + std::fabs(plan.pitchRoll) / roll;
    const float yawFirst = std::fabs(plan.yaw) / yaw + std::fabs(plan.yawRoll) / roll;
    return std::fmin(pitchFirst, yawFirst);
}

float EstimateTurnTime(SceneItem* item, const Vector3& point)
{
    const Matrix4& m = item->sim->matrix;
    // The point is measured from the matrix's float translation and turned into ship axes.
    return EstimateTurnTimeToDirection(item->sim->flightModel,
                                       IntoShipAxes(Sub(point, Translation(m)), m));
}

// Rotates without the transpose, from ship axes into world axes, then normalises; the second
// overload only swaps the argument order.
void RotateDirection(Vector3& out, const Matrix4& matrix, const Vector3& vector)
{
    VecMulMat3(out, vector, matrix);
    VecNormalise(out);
}

void RotateDirection(Vector3& out, const Vector3& vector, const Matrix4& matrix)
{
    RotateDirection(out, matrix, vector);
}

// ---- Thrust --------------------------------------------------------------------

float SteerWithThrust(SceneItem* item, const Vector3& demand, const FlightModel* model,
                      const Vector3& facing)
{
    model = ModelFor(item, model);
    Sim* sim = item->sim;
    Vector3 d = demand;
    // A null model gives a limit of 0, so the thrust is zero. A longer demand is scaled down to
    // the limit: length 300 with acceleration 100 is scaled by 1/3.
    const float limit = model ? std::fmax(model->acceleration, 0.0f) : 0.0f;
    const float length = VecLength(d);
    if (length > limit)
        d = Scale(d, limit / length);
    Vector3 localFacing = Normalised(IntoShipAxes(facing, sim->matrix));
    // A zero facing means straight ahead, which plans no turn.
    if (localFacing.x == 0.0f && localFacing.y == 0.0f && localFacing.z == 0.0f)
        localFacing = {0, 0, 1};
    TurnTowardDirection(item, localFacing, model);
    // The turn is steered before the thrust is stored in ship axes; the turn does nothing if one
    // was already steered this frame.
    sim->thrust = IntoShipAxes(d, sim->matrix);
    return 1.0f;
}

float SteerToVelocity(SceneItem* item, const Vector3& velocity, const FlightModel* model)
{
    const Sim* sim = item->sim;
    const Vector3 difference = Sub(velocity, sim->velocity);
    // Faces the wanted velocity unless it is nearly zero, in which case the current nose is kept.
    const Vector3 facing = VecLength(velocity) > 0.1f ? velocity : Forward(sim->matrix);
    SteerWithThrust(item, difference, model, facing);
    const float gap = VecLength(difference);
    // Closeness to the wanted velocity: a gap of 500 gives 0.75, and 2000 or more gives 0.
    return gap > 2000.0f ? 0.0f : (2000.0f - gap) / 2000.0f;
}

float StopInPlace(SceneItem* item)
{
    Sim* sim = item->sim;
    // Motion is judged against the carrier while the ship is coupled.
    const Vector3 local = IntoShipAxes(Sub(sim->velocity, ReferenceVelocity(item)), sim->matrix);
    const FlightModel* model = sim->flightModel;
    const float a = model ? std::fmax(model->acceleration, 0.0f) : 0.0f;
    const float dt = gFrameClock.frameSeconds;
    auto brake = [dt](float v, float limit) {
        if (dt <= 0.0f)
            return 0.0f;
        const float wanted = -v / dt;
        return std::fmax(-limit, std::fmin(limit, wanted));
    };
    // Each axis cancels its velocity within one frame where it can; sideways and vertical thrust
    // are capped at 0.75 * a, forward thrust at a. Example: 50 along z with dt 0.1 and a 200 wants
    // -500 and gets -200. A zero frame time gives no thrust.
    sim->thrust = {brake(local.x, 0.75f * a), brake(local.y, 0.75f * a), brake(local.z, a)};
    // Returns the relative speed before this frame's braking.
    return VecLength(local);
}

float ZeroSmallMotion(SceneItem* item) { return ZeroSmallMotionAgainst(item, {}); }

float ZeroSmallRelativeMotion(SceneItem* item, SceneItem* target)
{
    // A target that is not live is judged as at rest.
    return ZeroSmallMotionAgainst(item, IsLive(target) ? target->sim->velocity : Vector3{});
}


void PredictRelativePosition(Vector3& out, const Vector3& ownPosition, const Vector3& ownVelocity,
                             const Vector3& targetPosition, const Vector3& targetVelocity,
                             float time)
{
    // Extrapolates both positions along straight lines to time, then subtracts own from target.
    out = {(targetPosition.x + targetVelocity.x * time) - (ownPosition.x + ownVelocity.x * time),
           (targetPosition.y + targetVelocity.y * time) - (ownPosition.y + ownVelocity.y * time),
           (targetPosition.z + targetVelocity.z * time) - (ownPosition.z + ownVelocity.z * time)};
}

// ---- Speed profiles ------------------------------------------------------------------

float ApproachSpeed(SceneItem*, FlightModel* model, float distance)
{
    // item is not read; model must not be null.
    return std::fmin(Root(model->acceleration, distance), model->topSpeed);
}

float ApproachSpeedProfile(SceneItem* item, FlightModel* model, float distance)
{
    return ApproachSpeed(item, model, distance);
}

float ApproachSpeedMin500(SceneItem* item, FlightModel* model, float distance)
{
    // Never below 500, even at distance 0.
    return std::fmax(ApproachSpeed(item, model, distance), 500.0f);
}

float SignedApproachSpeed(SceneItem* item, FlightModel* model, float distance)
{
    // Inside the stand-off the speed turns negative, backing away by the same rule. Example:
    // stand-off 1000 and distance 600 give -sqrt(0.8 * a * 400), capped at -topSpeed.
    const float gap = distance - StandOff(item);
    if (gap > 0.0f)
        return std::fmin(Root(model->acceleration, gap), model->topSpeed);
    return std::fmax(-Root(model->acceleration, -gap), -model->topSpeed);
}

float ApproachSpeedWithStandoff(SceneItem* item, FlightModel* model, float distance)
{
    const float standOff = StandOff(item);
    // Beyond the stand-off the ship approaches as over the remaining gap; within half of it, it
    // backs off at full speed; between the two it holds at 0.
    if (distance > standOff)
        return ApproachSpeed(item, model, distance - standOff);
    if (distance <= standOff / 2)
        return -model->topSpeed;
    return 0.0f;
}

// ---- Collision avoidance -----------------------------------------------------------

void AvoidCollision(SceneItem* item)
{
    Sim* sim = item->sim;
    Avatar* avatar = item->avatar;
    SceneItem* obstacle = avatar->obstacle;
    // Skips a missing or dead obstacle and the ship itself.
    if (!IsLive(obstacle) || obstacle == item)
        return;
    const Sim* other = obstacle->sim;
    // Also skips the escort, a coupled ship, an obstacle with under a third of the ship's mass,
    // and the ship's own target while a close or wide stance is flagged.
    if (obstacle == avatar->escort || obstacle->perFrame == UpdateCoupledShip ||
        sim->mass > 3.0f * other->mass)
        return;
    if ((sim->flags & (kSimCloseStance | kSimWideStance)) && obstacle == sim->target)
        return;

    double distance;
    // n points from the ship toward the obstacle.
    const Vector3 n = Toward(sim->position, other->position, distance);
    const float radii = sim->radius + other->radius;
    const float dt = gFrameClock.frameSeconds;

    if (sim->flags & kSimLdsEngaged) {
        // In LDS the ship is pushed sideways off the obstacle's path.
        double e = 10.0 * radii - distance;
        if (e <= 0.0 || distance <= 0.0)
            return;
        // Caps e at 500000, since 0.2 * e above 100000 is the same as e above 500000.
        if (0.2 * e > 100000.0)
            e = 500000.0;
        // Eased out toward ten radii: a long frame never throws the ship
        // past them.
        const double push = -e * EaseShare(0.2f, dt);
        // The push is negative along n, so the ship moves away; the position changes directly, not
        // through thrust.
        sim->position.x += n.x * push;
        sim->position.y += n.y * push;
        sim->position.z += n.z * push;
        return;
    }

    const Vector3 relative = Sub(sim->velocity, other->velocity);
    const float speed = VecLength(relative);
    if (speed <= 0.0f || distance <= 0.0 || radii <= 0.0f)
        return;
    const Vector3 r = Scale(relative, 1.0f / speed);
    // k is the cosine between the way to the obstacle and the direction of the closing motion.
    const float k = VecDot(n, r);
    // Head-on (k = 1), f is distance over four radii; moving away (k below 0), it is distance over
    // two radii. Above 1 there is no avoidance. Example: radii 100, distance 300, head-on gives f
    // = 0.75.
    float f = static_cast<float>(k >= 0.0f ? distance / ((2 * k + 2) * radii) : distance / (2 * radii));
    if (f > 1.0f)
        return;
    if (IsLive(avatar->escort)) {
        double escortDistance;
        const Vector3 toEscort = Toward(sim->position, avatar->escort->sim->position, escortDistance);
        const float along = VecDot(toEscort, n);
        // An escort nearer than the obstacle and lying toward it raises f to the escort's
        // alignment with n, which softens the avoidance.
        if (escortDistance < distance && along > 0.0f)
            f = std::fmax(f, along);
    }
    const FlightModel* model = sim->flightModel;
    const float a = model ? std::fmax(model->acceleration, 0.0f) : 0.0f;
    // Below f 0.5 strength is 0 and m is 2a; at f 1 m falls to 0. Example: f 0.75 gives strength
    // 0.5 and m = a.
    const float strength = f >= 0.5f ? 2 * (f - 0.5f) : 0.0f;
    float m = (1 - strength) * 2 * a;

    // The flag is only set here, never cleared; the check uses m before it is capped at a.
    if ((item->flags & kItemWatchesSecondTarget) && sim->secondTarget == obstacle && sim->speed <= k * m)
        sim->flags |= kSimAvoidingSecondTarget;

    // Steers along r - n, sideways off the line to the obstacle; when that is nearly zero, the
    // ship heads straight away from the obstacle instead.
    Vector3 u = Sub(r, n);
    if (VecLength(u) < 0.05f)
        u = Scale(n, -1.0f);
    u = IntoShipAxes(Normalised(u), sim->matrix);
    m = std::fmin(m, a);
    Vector3 thrust = Scale(u, m);
    const float previous = VecLength(sim->thrust);
    // When avoidance leaves some budget, the previous thrust is kept, shortened to at most a - m,
    // so the sum never exceeds a in length.
    if (m < a && previous > 0.0f) {
        const Vector3 kept = Scale(sim->thrust, std::fmin(previous, a - m) / previous);
        thrust = {thrust.x + kept.x, thrust.y + kept.y, thrust.z + kept.z};
    }
    sim->thrust = thrust;
    CheckFloatSanity(sim->thrust.z);
}
