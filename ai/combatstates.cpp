// The AI combat states. Each call drives the ship a step and answers through
// its step record. Sub-state 0 (a fresh order) is taken as 1; a sub-state a
// state does not know answers value 0 and resumes at 1.
#include "ai/statesteps.h"
#include "ai/combatstates.h"

#include <algorithm>
#include <cmath>

#include "ai/combathelpers.h"
#include "ai/orders.h"
#include "ai/steering.h"
#include "ai/weapons.h"
#include "system/crand.h"
#include "system/frameclock.h"
#include "world/lds.h"
#include "world/pools.h"
#include "world/scenelist.h"
#include "world/steering.h"

namespace {

// State numbers: the ones this file pushes as children, and 30, 31 and 32 (kAchieveRangeState),
// which are compared with PlanAttackRun's answer so that a manoeuvre goes on only while the
// planner still picks it.
constexpr int32_t kTailBiting = 30;
constexpr int32_t kFaceAttack = 31;
constexpr int32_t kCombatState = 33;
constexpr int32_t kOffClose = 20;
constexpr int32_t kOffFireAtWill = 21;
constexpr int32_t kRetaliation = 26;
constexpr int32_t kPlayerFollower = 43;
constexpr int32_t kCombatOnce = 44;
constexpr int32_t kAchieveRange = 47;
constexpr int32_t kFlee = 59;
constexpr int32_t kLdsFlight = 71;
// The same bits as kStyleMask in the helpers: Fight alone is kStyleClose, and Fight with Once
// (0x1400) is kStyleLeader, the style CombatOnce sets.
constexpr uint32_t kSimStances = 0x400 | 0x800 | 0x1000;
constexpr uint32_t kSimStanceFight = 0x400;
constexpr uint32_t kSimStanceOnce = 0x1000;
// Set by esc_Flee on the frames it steers the ship to a halt.
constexpr uint32_t kSimTurnedThisFrame = 0x2000;
// A ship with this bit neither leaves by LDS from esc_Flee nor, as a target, draws an LDSI missile
// in CombatAchieveRange.
constexpr uint32_t kSimLdsBarredFlag = 0x100;
constexpr float kTailDistance = 150000.0f; // behind the enemy, beyond its radius
constexpr float kFaceRange = 200000.0f;    // beyond both radii
// esc_Flee brakes only while its target is farther than this, as measured by VecFastLength.
constexpr float kFleeBrakeBeyond = 1050000.0f;
// Hull damage over maximum hull at or above which esc_Flee keeps running: 300 of 1000 gives 0.3,
// which ends the flight unless the planner still picks fleeing.
constexpr float kFleeDamageRatio = 0.4f;
// Gun_lead_motion thrusts in proportion to distance up to this: at 50000 it uses half the
// acceleration, and from 100000 on it uses all of it.
constexpr float kFullThrustFrom = 100000.0f;
// Shots per burst in off_FireAtWill.
constexpr int32_t kFireAtWillShots = 4;
// Counted in gFrameClock.frameTicks: off_Close's time spent closing in, and off_FireAtWill's
// patience with a mount that will not bear.
constexpr int32_t kCloseTicks = 126;
constexpr int32_t kAchieveRangeState = 32;
// The range CombatAchieveRange gives the avatar only for the length of its steering call.
constexpr float kAchieveWeaponsRange = 200000.0f;
constexpr int32_t kAchieveChecksEvery = 12; // calls between LDS checks
constexpr int32_t kAchieveTicks = 250;      // before the planner is asked again
// TurnTowardDirection's answer above which a weapons pass may thrust.
constexpr float kPassAligned = 0.9f;
// Speed below which a weapons pass stops braking and lines up again.
constexpr float kPassBrakeUntil = 2500.0f;

using aistep::Pop;
using aistep::Push;
using aistep::Stay;
using aistep::Unknown;


// A null item, one no longer in use or one without a Sim counts as gone; every state checks its
// target through this before it reads the target's Sim.
bool Live(const SceneItem* other) { return other && (other->flags & kItemInUse) && other->sim; }

// Parameter 0 means no item; a handle whose item is gone also gives null, so a stale handle leaves
// the Sim's targets as they were.
SceneItem* ItemParameter(int32_t parameter)
{
    SceneItem* other = parameter ? ItemFromHandle(static_cast<SceneItemHandle>(parameter)) : nullptr;
    return Live(other) ? other : nullptr;
}

// The enemy of a manoeuvre: the given item (made leader) or the leader; an
// attacker fought while the attack heat lasts.
SceneItem* ManoeuvreEnemy(SceneItem* item, int32_t parameter)
{
    Sim* sim = item->sim;
    // A valid given item becomes the leader for good, not just for this call; the attacker below
    // overrides it only in the answer.
    if (SceneItem* given = ItemParameter(parameter))
        sim->secondTarget = given;
    SceneItem* enemy = sim->secondTarget;
    SceneItem* attacker = item->avatar->lockedOn;
    // A locked-on amount above zero is the attack heat; an attacker that is the ship itself is
    // never fought.
    if (item->avatar->lockedAmount > 0 && Live(attacker) && attacker != item)
        enemy = attacker;
    return Live(enemy) ? enemy : nullptr;
}

// The difference is taken in the positions' own type and narrowed to float only afterwards.
Vector3 Offset(const SceneItem* from, const SceneItem* to)
{
    const WorldPosition& a = from->sim->position;
    const WorldPosition& b = to->sim->position;
    return {static_cast<float>(b.x - a.x), static_cast<float>(b.y - a.y), static_cast<float>(b.z - a.z)};
}

// A world offset in the ship's own axes.
Vector3 Local(const SceneItem* item, const Vector3& world)
{
    Vector3 local;
    VecMulMat3T(local, world, item->sim->matrix);
    return local;
}

// The matrix's third row is the nose direction: the enemy's heading for TailBitingState, and
// off_Close's fallback when the target does not move.
Vector3 Forward(const Matrix4& m) { return {m.m[8], m.m[9], m.m[10]}; }

// Turns the mount onto the local offset and fires at the target when it
// bears; answers whether it fired.
bool AimAndFire(SceneItem* item, SceneItem* target, Weapon* mount, const Vector3& local)
{
    // Without a mount the ship neither turns nor fires; with one it turns on every call, and fires
    // only once the target lies in the mount's arc.
    if (!mount)
        return false;
    Matrix4 frame;
    Vector3 forward = local, up{0.0f, 1.0f, 0.0f}, right;
    BuildMountFrame(mount->directionCode, &frame, &forward, &up, &right);
    SteerToDirection(item, frame);
    if (!WeaponInFiringArc(item, local.x, local.y, local.z, mount->directionCode, mount))
        return false;
    FireWeapon(target, local.x, local.y, local.z, item, mount);
    return true;
}

// Fires the mount nearest the target's direction when it bears (no turn).
void FireWhatBears(SceneItem* item, SceneItem* target)
{
    const Vector3 local = Local(item, Offset(item, target));
    Weapon* mount = ChooseAnyMountForDirection(local.x, local.y, local.z, item->sim->weapons);
    if (!mount)
        return;
    // The chosen mount becomes current even when it cannot fire this frame.
    item->sim->currentWeapon = mount;
    if (WeaponInFiringArc(item, local.x, local.y, local.z, mount->directionCode, mount))
        FireWeapon(target, local.x, local.y, local.z, item, mount);
}

float FlightAcceleration(const SceneItem* item)
{
    // A ship without a flight model gets no thrust from the states that use this.
    return item->sim->flightModel ? item->sim->flightModel->acceleration : 0.0f;
}

// The run loop of CombatState and SelfPreservationState.
AIStateResult* PlanAndPush(AIStateResult* result, SceneItem* item)
{
    Sim* sim = item->sim;
    // A ship with no style bits would get its own state back from the planner; the fight stance
    // makes it plan a real attack run.
    if (!(sim->flags & kSimStances))
        sim->flags |= kSimStanceFight;
    const int32_t run = PlanAttackRun(item, nullptr);
    // The run comes back to sub-state 1, so each finished run is followed by a fresh plan; an
    // answer of 0 or -1 holds the ship still and plans again on the next call.
    if (run > 0)
        return Push(result, run, 0, 0, 0, 1);
    StopInPlace(item);
    return Stay(result, 1);
}

} // namespace

AIStateResult* CombatState(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t*, int32_t, int32_t parameter2, int32_t)
{
    // A valid enemy handle becomes both target and leader.
    if (SceneItem* enemy = ItemParameter(parameter2))
        item->sim->secondTarget = item->sim->target = enemy;
    if (subState > 1)
        return Unknown(result);
    return PlanAndPush(result, item);
}

AIStateResult* SelfPreservationState(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t*, int32_t, int32_t, int32_t)
{
    if (subState > 1)
        return Unknown(result);
    // With no enemy found, the old target and leader stay.
    if (SceneItem* enemy = PickBestEnemy(item))
        item->sim->secondTarget = item->sim->target = enemy;
    return PlanAndPush(result, item);
}

AIStateResult* TailBitingState(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t* timers, int32_t parameter1, int32_t parameter2, int32_t)
{
    // Sub-state 1 starts a random clock, 2 sits behind the enemy's tail and fires, and 3 asks
    // whether to go on.
    SceneItem* enemy = ManoeuvreEnemy(item, parameter2);
    if (!enemy)
        return Pop(result, 0.0f);
    const Sim& e = *enemy->sim;
    // Parameter1 sets the distance behind; 0 uses the enemy's radius plus 150000, so a radius of
    // 50000 gives 200000.
    const float behind = parameter1 ? static_cast<float>(parameter1) : e.radius + kTailDistance;
    switch (subState) {
    case 0:
    case 1:
        // A start of 0..149 shortens only the first round (a start of 100 leaves 50 ticks), which
        // spreads out when ships reassess; later rounds start at 0 and last the full 150.
        timers[0] = CRand() % 150;
        [[fallthrough]];
    case 2: {
        const Vector3 nose = Forward(e.matrix);
        SteerToPoint(item, static_cast<float>(e.position.x) - nose.x * behind, static_cast<float>(e.position.y) - nose.y * behind,
                     static_cast<float>(e.position.z) - nose.z * behind, &e.velocity, nullptr, nullptr);
        FireAtWorldPoint(item, static_cast<float>(e.position.x), static_cast<float>(e.position.y), static_cast<float>(e.position.z), enemy);
        timers[0] += gFrameClock.frameTicks;
        return Stay(result, timers[0] <= 149 ? 2 : 3);
    }
    case 3:
        // An enemy named by parameter keeps the manoeuvre going without asking the planner.
        if (parameter2 || PlanAttackRun(item, nullptr) == kTailBiting) {
            timers[0] = 0;
            return Stay(result, 2);
        }
        return Pop(result, 0.0f);
    default:
        return Unknown(result);
    }
}

AIStateResult* FaceAttackState(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t* timers, int32_t parameter1, int32_t parameter2, int32_t)
{
    SceneItem* enemy = ManoeuvreEnemy(item, parameter2);
    if (!enemy)
        return Pop(result, 0.0f);
    const Sim& e = *enemy->sim;
    // Parameter1 sets the range; 0 uses both radii plus 200000, so radii of 30000 and 20000 give
    // 250000. The range is stored on the avatar on every call.
    const float range = parameter1 ? static_cast<float>(parameter1) : e.radius + kFaceRange + item->sim->radius;
    item->avatar->range = range;
    switch (subState) {
    case 0:
    case 1:
        // As in TailBitingState, the random start shortens only the first 250-tick round.
        timers[0] = CRand() % 250;
        [[fallthrough]];
    case 2: {
        const Vector3 offset = Offset(item, enemy);
        // Beyond range the ship closes in; within it, the ship only turns its nose to the enemy,
        // and it fires either way.
        if (VecLength(offset) > range)
            SteerToPoint(item, static_cast<float>(e.position.x), static_cast<float>(e.position.y), static_cast<float>(e.position.z), &e.velocity, nullptr, nullptr);
        else
            TurnTowardDirection(item, Local(item, offset), item->sim->flightModel);
        FireAtWorldPoint(item, static_cast<float>(e.position.x), static_cast<float>(e.position.y), static_cast<float>(e.position.z), enemy);
        timers[0] += gFrameClock.frameTicks;
        return Stay(result, timers[0] <= 249 ? 2 : 3);
    }
    case 3:
        if (parameter2 || PlanAttackRun(item, nullptr) == kFaceAttack) {
            timers[0] = 0;
            return Stay(result, 2);
        }
        return Pop(result, 0.0f);
    default:
        return Unknown(result);
    }
}

AIStateResult* esc_Flee(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t* timers, int32_t, int32_t, int32_t parameter3)
{
    Sim* sim = item->sim;
    ShipInfo* info = sim->shipInfo;
    // Leave by LDS instead, when the caller asked for that and the drive works.
    if (parameter3 == kFleeByLds && info && info->flightModel.ldsTopSpeed > 0.0f && !(sim->flags & kSimLdsBarredFlag))
        return Pop(result, 0.0f);
    switch (subState) {
    case 0:
    case 1:
        timers[0] = CRand() % 250;
        [[fallthrough]];
    case 2: {
        const FlightModel* model = sim->flightModel;
        // Full acceleration until top speed and none after; a missing flight model gives none.
        sim->thrust.z = model && sim->speed < model->topSpeed ? model->acceleration : 0.0f;
        SceneItem* target = sim->target;
        // Far enough from its target, the ship brakes toward zero velocity and marks that it
        // turned this frame.
        if (target && VecFastLength(Offset(item, target)) > kFleeBrakeBeyond) {
            sim->flags |= kSimTurnedThisFrame;
            SteerToVelocity(item, Vector3{0.0f, 0.0f, 0.0f}, info ? &info->flightModel : model);
        }
        if (target)
            FireWhatBears(item, target);
        timers[0] += gFrameClock.frameTicks;
        return Stay(result, timers[0] > 250 ? 3 : 2);
    }
    case 3: {
        timers[0] = 0;
        const DamageBlock& damage = info->damage;
        // A hull without points counts as wrecked.
        const float ratio = damage.maximumHull > 0 ? static_cast<float>(damage.hullDamage) / damage.maximumHull : 1.0f;
        // The planner answers a ship without a combat style with the state it
        // is in, this flight: that is no reason to keep running.
        const bool planned = PlanAttackRun(item, nullptr) == kFlee && (sim->flags & kStyleMask);
        // Damage of 0.4 or more, or a flee still planned under a style, runs another round.
        if (ratio >= kFleeDamageRatio || planned)
            return Stay(result, 2);
        sim->thrust.z = 0.0f; // the run is over: no more thrust on its account
        return Pop(result, 0.0f);
    }
    default:
        return Unknown(result);
    }
}

AIStateResult* EscapeState(AIStateResult* result, SceneItem*, int16_t subState, float, int32_t*, int32_t, int32_t, int32_t parameter3)
{
    // Any sub-state above 1 settles at 2 with no push, so the order flees once and then idles;
    // parameter3 passes through to the pushed flee state.
    if (subState <= 1)
        return Push(result, kFlee, 0, 0, parameter3, 2);
    return Stay(result, 2);
}

AIStateResult* GenericOffensiveState(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t*, int32_t, int32_t parameter2, int32_t)
{
    if (SceneItem* enemy = ItemParameter(parameter2))
        item->sim->secondTarget = item->sim->target = enemy;
    // The cycle: close in (back at 2), fire at will (back at 3), then start over at 1.
    switch (subState) {
    case 0:
    case 1: return Push(result, kOffClose, 0, 0, 0, 2);
    case 2: return Push(result, kOffFireAtWill, 0, 0, 0, 3);
    case 3: return Stay(result, 1);
    default: return Unknown(result);
    }
}

AIStateResult* off_Close(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t* timers, int32_t, int32_t, int32_t)
{
    SceneItem* target = item->sim->target;
    if (!Live(target))
        return Pop(result, 0.0f);
    const Sim& t = *target->sim;
    switch (subState) {
    case 0:
    case 1:
        // A target that calls for LDS is flown to first, with ten times its radius as the second
        // parameter; the push returns to 1, so the check is made again afterwards.
        if (WantsLdsToTarget(item, target))
            return Push(result, kLdsFlight, static_cast<int32_t>(ItemHandle(target)), static_cast<int32_t>(10.0f * t.radius), 1, 1);
        timers[0] = 0;
        return Stay(result, 2);
    case 2: {
        timers[0] += gFrameClock.frameTicks;
        // Closed in for its time: back to the offensive's cycle, which fires
        // at will next (going round again here would close in for good and
        // never give the burst its turn).
        if (timers[0] >= kCloseTicks)
            return Pop(result, 1.0f);
        // Behind the target along its motion.
        Vector3 motion = t.velocity;
        // A target at rest gives no motion direction, so its nose stands in.
        if (VecNormalise(motion) == 0.0f)
            motion = Forward(t.matrix);
        // An own radius of 10000 and a target radius of 5000 give 20000 + 20000 + 35000 = 75000
        // behind.
        const float behind = 2.0f * item->sim->radius + 20000.0f + 7.0f * t.radius;
        SteerToPoint(item, static_cast<float>(t.position.x) - motion.x * behind, static_cast<float>(t.position.y) - motion.y * behind,
                     static_cast<float>(t.position.z) - motion.z * behind, &t.velocity, nullptr, nullptr);
        const Vector3 local = Local(item, Offset(item, target));
        Weapon* mount = ChooseAnyMountForDirection(local.x, local.y, local.z, item->sim->weapons);
        if (mount) {
            item->sim->currentWeapon = mount;
            if (WeaponInFiringArc(item, local.x, local.y, local.z, mount->directionCode, mount))
                FireWeapon(target, local.x, local.y, local.z, item, mount);
        }
        return Stay(result, 2);
    }
    default:
        return Unknown(result);
    }
}

AIStateResult* off_FireAtWill(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t* timers, int32_t, int32_t, int32_t)
{
    SceneItem* target = item->sim->target;
    if (!Live(target))
        return Pop(result, 0.0f);
    switch (subState) {
    case 0:
    case 1: {
        // A target radius of 10000 and an own radius of 5000 give 140000 + 20000 + 400000 =
        // 560000; beyond that, the burst is given up.
        const float reach = 14.0f * target->sim->radius + 4.0f * item->sim->radius + 400000.0f;
        if (VecLength(Offset(item, target)) > reach)
            return Pop(result, 1.0f);
        timers[0] = kFireAtWillShots;
        [[fallthrough]];
    }
    case 2:
        // Each shot reselects the mount and resets the time spent failing to fire.
        item->sim->currentWeapon = PreferReadyMount(item->sim->weapons);
        timers[1] = 0;
        [[fallthrough]];
    case 3: {
        const Vector3 local = Local(item, Offset(item, target));
        if (!AimAndFire(item, target, item->sim->currentWeapon, local)) {
            // A target that will not come into the arc (out of the gun's
            // reach, or passed by) is closed on again rather than aimed at
            // for ever while the ship coasts away from it.
            timers[1] += gFrameClock.frameTicks;
            return timers[1] >= kCloseTicks ? Pop(result, 0.0f) : Stay(result, 3);
        }
        // After the last shot, sub-state 1 rechecks reach and arms another burst, so the state
        // ends only out of reach, on a target gone, or after missing for kCloseTicks.
        const bool more = --timers[0] > 0;
        return Stay(result, more ? 2 : 1);
    }
    default:
        return Unknown(result);
    }
}

AIStateResult* Gun_lead_motion(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t*, int32_t, int32_t, int32_t)
{
    SceneItem* target = item->sim->target;
    if (!Live(target))
        return Pop(result, 0.0f);
    if (subState > 1)
        return Unknown(result);
    const Vector3 offset = Offset(item, target);
    const Vector3 local = Local(item, offset);
    Weapon* mount = ChooseAnyMountForDirection(local.x, local.y, local.z, item->sim->weapons);
    item->sim->currentWeapon = mount;
    // With no mount the ship neither turns nor fires, but it still thrusts.
    AimAndFire(item, target, mount, local);
    item->sim->thrust.z = FlightAcceleration(item) * std::min(1.0f, VecLength(offset) / kFullThrustFrom);
    return Stay(result, 1);
}

AIStateResult* OrbitalAttack(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t*, int32_t parameter1, int32_t, int32_t)
{
    Sim* sim = item->sim;
    if (SceneItem* given = ItemParameter(parameter1))
        sim->target = sim->secondTarget = given;
    SceneItem* enemy = sim->secondTarget;
    SceneItem* attacker = item->avatar->lockedOn;
    if (attacker && attacker != item && item->avatar->lockedAmount > 0)
        enemy = attacker;
    // Sub-states above 1 answer unknown even when there is an enemy; a gone enemy pops.
    if (!Live(enemy) || subState > 1)
        return subState > 1 ? Unknown(result) : Pop(result, 0.0f);
    // Beside the enemy, twice its radius off its centre along the ship's x axis.
    const Vector3 side{sim->matrix.m[0], sim->matrix.m[1], sim->matrix.m[2]};
    const float off = 2.0f * enemy->sim->radius;
    const Vector3 offset = Offset(item, enemy);
    const Vector3 aim = Local(item, Vector3{offset.x - side.x * off, offset.y - side.y * off, offset.z - side.z * off});
    // The aim point is taken along the ship's own x axis, so it shifts as the ship turns; thrust
    // is full on every call.
    TurnTowardVector(item, aim, sim->flightModel);
    sim->thrust.z = FlightAcceleration(item);
    sim->currentWeapon = PreferReadyMount(sim->weapons);
    if (Weapon* mount = sim->currentWeapon)
        if (WeaponInFiringArc(item, aim.x, aim.y, aim.z, mount->directionCode, mount))
            FireWeapon(enemy, aim.x, aim.y, aim.z, item, mount);
    return Stay(result, 1);
}

AIStateResult* CombatOnce(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t*, int32_t parameter1, int32_t, int32_t)
{
    Sim* sim = item->sim;
    if (SceneItem* given = ItemParameter(parameter1))
        sim->secondTarget = given;
    switch (subState) {
    case 0:
    case 1:
        // Clears any style and sets Fight with Once, which stays after the order ends; only
        // kSimFightOnce is cleared at sub-state 2.
        sim->flags &= ~kSimStances;
        sim->flags |= kSimStanceFight | kSimStanceOnce | kSimFightOnce;
        // Sub-state 2 is reached when the pushed combat state ends.
        return Push(result, kCombatState, 0, 0, 0, 2);
    case 2:
        sim->flags &= ~kSimFightOnce;
        return Pop(result, 1.0f);
    default:
        return Unknown(result);
    }
}

// Fights the one enemy, then rejoins the commander: the wing is the
// player's, so the follower is given the player's ship. With the player's
// ship gone there is no one to rejoin and the order ends (a follower
// without a commander pops at once, and pushing it again would spin).
AIStateResult* WingmanCombatOnce(AIStateResult* result, SceneItem* item, int16_t subState, float childResult, int32_t* timers, int32_t parameter1, int32_t parameter2, int32_t parameter3)
{
    if (subState == 2) {
        item->sim->flags &= ~kSimFightOnce;
        if (!Live(gPlayerItem))
            return Pop(result, 0.0f);
        // The follower returns to 2, so each time it ends, the player's ship is checked again.
        return Push(result, kPlayerFollower, static_cast<int32_t>(ItemHandle(gPlayerItem)), 0, 0, 2);
    }
    return CombatOnce(result, item, subState, childResult, timers, parameter1, parameter2, parameter3);
}

AIStateResult* Retaliation(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t*, int32_t, int32_t, int32_t)
{
    switch (subState) {
    case 0:
    case 1: {
        SceneItem* defended = item->avatar->defended;
        // The attacker is whatever has locked on to the defended ship; none, or a defended ship
        // that is gone, ends the order.
        SceneItem* attacker = Live(defended) && defended->avatar ? defended->avatar->lockedOn.Get() : nullptr;
        if (!Live(attacker))
            return Pop(result, 0.0f);
        item->sim->secondTarget = item->sim->target = attacker;
        item->sim->flags |= kSimKeepsTarget;
        [[fallthrough]];
    }
    // After the fight the state returns to 1 to find the defended ship's current attacker.
    case 2: return Push(result, kCombatOnce, 0, 0, 0, 3);
    case 3: return Stay(result, 1, 0.0f);
    default: return Unknown(result);
    }
}

AIStateResult* DefendMothership(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t*, int32_t parameter1, int32_t, int32_t)
{
    // A valid handle changes the defended ship for this call and later ones.
    if (SceneItem* given = ItemParameter(parameter1))
        item->avatar->defended = given;
    switch (subState) {
    case 0:
    // The cycle: retaliate, then approach with the defended ship's handle as parameter2, then
    // repeat.
    case 1: return Push(result, kRetaliation, 0, 0, 0, 2);
    case 2: return Push(result, kAchieveRange, 0, static_cast<int32_t>(ItemHandle(item->avatar->defended)), 0, 3);
    case 3: return Stay(result, 1);
    default: return Unknown(result);
    }
}

AIStateResult* AcquireTarget(AIStateResult* result, SceneItem* item, int16_t, float, int32_t*, int32_t parameter1, int32_t parameter2, int32_t parameter3)
{
    // The parameters are include bits, exclude bits and range (0: no limit); a miss clears both
    // target and leader. Every sub-state is treated alike.
    SceneItem* found = FindNearestItemByFlags(static_cast<uint32_t>(parameter1), static_cast<uint32_t>(parameter2), item, static_cast<float>(parameter3));
    item->sim->secondTarget = item->sim->target = found;
    return Stay(result, 1);
}

AIStateResult* CombatAchieveRange(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t* timers, int32_t, int32_t, int32_t)
{
    Sim* sim = item->sim;
    SceneItem* target = sim->target;
    if (!Live(target))
        return Pop(result, 0.0f);
    switch (subState) {
    case 0:
    case 1: {
        // The player's own ship waits here until its LDS is engaged.
        if (item == gPlayerItem && !(sim->flags & kSimLdsEngaged))
            return Stay(result, 1);
        const Sim& t = *target->sim;
        // A target in LDS that is not barred, and whose spool is at or below 0, draws an LDSI
        // missile first.
        if ((t.flags & kSimLdsEngaged) && !(t.flags & kSimLdsBarredFlag) && t.ldsSpool <= 0)
            FireLdsiMissile(item, target);
        timers[0] = 0;
        timers[1] = 0;
        if (WantsLdsToTarget(item, target))
            return Push(result, kLdsFlight, static_cast<int32_t>(ItemHandle(target)), 0, 1, 2);
        return Stay(result, 2);
    }
    case 2: {
        // Every 12 calls the state goes back to 1 to check LDS again, which also restarts both
        // counters.
        if (++timers[0] >= kAchieveChecksEvery)
            return Stay(result, 1);
        const Sim& t = *target->sim;
        const float range = item->avatar->range;
        // The avatar's range is swapped for the weapons range only around the steering call, then
        // restored.
        item->avatar->range = kAchieveWeaponsRange;
        SteerToPoint(item, static_cast<float>(t.position.x), static_cast<float>(t.position.y), static_cast<float>(t.position.z), &t.velocity, nullptr, nullptr);
        item->avatar->range = range;
        timers[1] += gFrameClock.frameTicks;
        return Stay(result, timers[1] >= kAchieveTicks ? 3 : 2);
    }
    case 3:
        // The approach continues only while the planner still picks it.
        if (PlanAttackRun(item, nullptr) == kAchieveRangeState) {
            timers[1] = 0;
            return Stay(result, 2);
        }
        return Pop(result, 0.0f);
    default:
        return Unknown(result);
    }
}

AIStateResult* WeaponsPassState(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t*, int32_t parameter1, int32_t parameter2, int32_t parameter3)
{
    Sim* sim = item->sim;
    SceneItem* enemy = ManoeuvreEnemy(item, parameter1);
    // All thrust is cleared on every call; only the sub-states below set it again.
    sim->thrust = {0.0f, 0.0f, 0.0f};
    if (!enemy)
        return Pop(result, 0.0f);
    const float passDistance = static_cast<float>(parameter2);
    Vector3 offset = Offset(item, enemy);
    const bool within = VecFastLength(offset) < passDistance;
    // Outside the pass distance the ship aims beside the enemy, two enemy radii along its own x
    // axis; inside it, at the enemy itself.
    if (!within) {
        // Beside the enemy, along the ship's own right axis.
        const float off = 2.0f * enemy->sim->radius;
        offset = {offset.x + sim->matrix.m[0] * off, offset.y + sim->matrix.m[1] * off, offset.z + sim->matrix.m[2] * off};
    }
    const Vector3 local = Local(item, offset);
    const FlightModel* model = sim->flightModel;
    const float thrust = model ? model->acceleration : 0.0f;
    switch (subState) {
    case 0:
    case 1: {
        const float aligned = TurnTowardDirection(item, local, model);
        // Half thrust is given only when nearly lined up and slower than parameter3.
        if (aligned > kPassAligned && sim->speed < static_cast<float>(parameter3))
            sim->thrust.z = thrust / 2.0f;
        return Stay(result, within ? 2 : 1);
    }
    case 2:
        sim->currentWeapon = PreferReadyMount(sim->weapons);
        AimAndFire(item, enemy, sim->currentWeapon, local);
        // Fires while inside the pass distance, and brakes once past it.
        return Stay(result, within ? 2 : 3);
    case 3: {
        Vector3 velocity;
        VecMulMat3T(velocity, sim->velocity, sim->matrix);
        sim->localVelocity = velocity;
        // Braking opposes the local velocity, capped sideways at two thirds of the acceleration
        // (300 gives 200) and along the nose at all of it; below kPassBrakeUntil the pass starts
        // over.
        const float side = thrust * 2.0f / 3.0f;
        sim->thrust = {std::clamp(-velocity.x, -side, side), std::clamp(-velocity.y, -side, side), std::clamp(-velocity.z, -thrust, thrust)};
        return Stay(result, sim->speed >= kPassBrakeUntil ? 3 : 1);
    }
    default:
        return Unknown(result);
    }
}

AIStateResult* ConstantFire(AIStateResult* result, SceneItem* item, int16_t subState, float, int32_t* timers, int32_t parameter1, int32_t, int32_t)
{
    // Its leader, else the target the mission gave it: no script statement
    // sets a leader, so a ship a mission puts on this order would never fire.
    SceneItem* leader = Live(item->sim->secondTarget) ? item->sim->secondTarget.Get() : item->sim->target.Get();
    if (subState > 1)
        return Unknown(result);
    // At most parameter1 shots per order, counted in timers[0]; there is no arc test and no
    // turning, and a missing mount leaves the count as it is.
    if (Live(leader) && timers[0] < parameter1) {
        Weapon* mount = item->sim->currentWeapon ? item->sim->currentWeapon : PreferReadyMount(item->sim->weapons);
        if (mount) {
            const Vector3 local = Local(item, Offset(item, leader));
            FireWeaponConstant(leader, local.x, local.y, local.z, item, mount);
            ++timers[0];
        }
    }
    return Stay(result, 1);
}
