// Collision and hit responses. See responses.h.
#include "world/responses.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/combat.h"
#include "ai/docking.h"
#include "screens/bridge.h"
#include "script/symbols.h"
#include "script/worldlink.h"
#include "system/crand.h"
#include "system/frameclock.h"
#include "system/sound.h"
#include "ui/hud.h"
#include "ui/shiplog.h"
#include "view/cameras.h"
#include "view/colourtables.h"
#include "view/explosions.h"
#include "view/markerlights.h"
#include "view/particles.h"
#include "view/viewstart.h"
#include "world/damage.h"
#include "world/collisions.h"
#include "world/itemmessages.h"
#include "world/messagehandler.h"
#include "world/messages.h"
#include "world/pools.h"
#include "world/scenelist.h"
#include "world/shrapnel.h"
#include "world/universe.h"

// Raised each time CollidePlanet runs for an item below the surface. ResetSimulation sets it back
// to zero for the next mission.
int32_t gCrashCount = 0;
// Set only when the player's ship touches a device. DeleteSceneItem and ResetSceneList clear it,
// so it never keeps naming a deleted item.
SceneItem* gCurrentLagrangeDevice;

namespace {

constexpr float kLeastClosingSpeed = 1000.0f; // touching at rest hurts as closing at this
constexpr float kPushTime = 1.2f;             // frames of closing speed pushed apart
// Upper bound on CollideShips' damage factor f. It is reached at a closing speed of 300000 with
// divisor 30000, or 600000 with divisor 60000.
constexpr float kMostDamageFactor = 10.0f;
constexpr float kBodyDamageDivisor = 70.0f; // impacts of bodies without a ShipInfo
// Example: a 3500-mass body at f 0.2 deals 3500 × 0.2 / 70 = 10. No amount passes this cap,
// however heavy the body.
constexpr int32_t kBodyDamageCap = 1000;
constexpr int32_t kBodyArmour = 40;
// Between ships, the armour posted is this share of the striker's armour: armour 50 posts 35.
constexpr float kArmourShare = 0.7f;
constexpr int32_t kBounceSound = 8;
constexpr int32_t kBounceSoundSpread = 2000;
constexpr uint8_t kBounceFlash = 127;
constexpr uint8_t kSinkFlash = 160;
constexpr float kNearSurface = 0.015f; // of the surface radius
// While a ship is inside a planet's radius, its top speed is ten times its base. A base of 300
// becomes 3000.
constexpr float kPlanetTopSpeedFactor = 10.0f;
constexpr int16_t kLogCrash = 6;
constexpr int32_t kDisruptReference = 11700; // radius braked for 2000 hundredths
constexpr int32_t kDisruptMost = 3000;
constexpr int32_t kDisruptLeast = 200;
constexpr int32_t kDisruptorHitAmount = 250;
constexpr uint32_t kDisruptGlowTimed = 0x1000012; // dies with its life
// The glow's sparks: a whole large record, each spark living about half a
// second as it flies out from the hull; with no points and no rate the
// record drew nothing and was removed on its first frame.
constexpr int32_t kDisruptGlowPoints = 250;
constexpr int32_t kDisruptGlowPointLife = 200;
constexpr int32_t kDisruptGlowRate = 150;
constexpr int32_t kDebrisLife = 600;
constexpr float kBreakApparentSize = 25.0f; // radius x 900 / distance above which pieces break off

// Returns true only for the first response of a pair to call it. That caller sets the shared word
// to 1, so the partner's call returns false.
bool TakeHandled(int16_t* handled)
{
    if (*handled == 1)
        return false;
    *handled = 1;
    return true;
}

void Post(SceneItem* from, SceneItem* to, int32_t delay, uint16_t kind)
{
    PostItemMessage(from->receiver, to->receiver, delay, kind, 0, nullptr);
}

Vector3 Difference(const WorldPosition& a, const WorldPosition& b)
{
    return {static_cast<float>(a.x - b.x), static_cast<float>(a.y - b.y), static_cast<float>(a.z - b.z)};
}

void Move(WorldPosition& p, const Vector3& d, float by)
{
    p.x += d.x * by;
    p.y += d.y * by;
    p.z += d.z * by;
}

void AddScaled(Vector3& v, const Vector3& d, float by)
{
    v.x += d.x * by;
    v.y += d.y * by;
    v.z += d.z * by;
}

// The unit vector from `from` to `to`; coincident centres give a fixed axis.
Vector3 UnitBetween(const WorldPosition& to, const WorldPosition& from)
{
    // VecNormalise's result is used as the length of the vector before scaling. Zero means the
    // centres coincide, which would leave no direction.
    Vector3 n = Difference(to, from);
    if (VecNormalise(n) == 0.0f)
        n = {0.0f, 0.0f, 1.0f};
    return n;
}

// The amount and armour of the impact `striker` deals `struck` in a bounce.
// Between bodies without both ShipInfos the amount comes from `bodyMass`:
// the mass of the item whose response runs, whichever way the damage goes.
// `caused` says whether the striker drove into the struck item: a collision
// the player's ship did not cause names no attacker, so it is no kill of
// the player's.
void PostBounceImpact(SceneItem* striker, SceneItem* struck, float f, float bodyMass, bool caused)
{
    const ShipInfo* a = striker->sim->shipInfo;
    const ShipInfo* b = struck->sim->shipInfo;
    int32_t amount;
    int32_t armour;
    if (a && b) {
        // Example: striker hull 1000, struck hull 200, f 0.2 and no bonus. The hull is min(1000,
        // 800) = 800, so the amount is 160. A weak target caps what a strong hull deals.
        const float hull = std::min(static_cast<float>(a->damage.maximumHull),
                                    4.0f * static_cast<float>(b->damage.maximumHull));
        amount = static_cast<int32_t>(f * (hull + static_cast<float>(a->damage.collisionBonus)));
        armour = static_cast<int32_t>(kArmourShare * static_cast<float>(a->damage.armour));
    } else {
        amount = static_cast<int32_t>(
            std::min(static_cast<float>(kBodyDamageCap), f * bodyMass / kBodyDamageDivisor));
        armour = kBodyArmour;
    }
    // An uncaused collision of the player's ship is posted without an attacker, so it cannot count
    // as the player's kill.
    if (striker == gPlayerItem && !caused)
        PostUnattributedImpact(striker, struck, armour, amount);
    else
        PostImpactMessage(striker, struck, armour, amount);
}

// Whether `a` drove into `b`: its speed toward `b` exceeds `b`'s toward it.
bool DroveInto(const Sim& a, const Sim& b)
{
    const Vector3 toB = UnitBetween(b.position, a.position);
    // Compares the two approach speeds along the line of centres. If a closes at 50 and b at 30, a
    // caused it. At most one of a pair can be the cause, and equal speeds name neither.
    return VecDot(a.velocity, toB) > -VecDot(b.velocity, toB);
}

void PlayBounceSound(SceneItem* item)
{
    int32_t volume = 0;
    int32_t pan = 0;
    // SoundPlaceObject fills in the volume and pan for the item before the varied bounce sound
    // plays.
    SoundPlaceObject(item, &volume, &pan);
    SoundPlayVaried(kBounceSound, volume, 0, pan, 0, kBounceSoundSpread);
}

HitPayload ReadHit(const void* hitRecord)
{
    // A null record reads as all zeroes: no mass, no velocity and no point.
    HitPayload record{};
    if (hitRecord)
        std::memcpy(&record, hitRecord, sizeof record);
    return record;
}

float HitMass(const HitPayload& record) { return record.mass; }

Vector3 HitVelocity(const HitPayload& record)
{
    return {record.velocity[0], record.velocity[1], record.velocity[2]};
}

// A debris copy of the item takes its place and bursts in a colour ramp
// from a fifteenth of the colour up to it, and goes after six seconds; the
// item goes at once.
void BurstIntoDebris(SceneItem* item, bool green)
{
    SceneItem* copy = MakeDebrisItem(item);
    // The original is deleted even when no copy could be made.
    Post(item, item, 0, kMsgDelete);
    if (!copy)
        return;
    const int32_t g = green ? 255 : 0;
    AddColouredExplosion(copy, 255, g, 0, 15, green ? 15 : 0, 0);
    // The copy ends after kDebrisLife hundredths, which is six seconds.
    Post(copy, copy, kDebrisLife, kMsgDelete);
}

float CameraDistance(const SceneItem* item)
{
    const SceneItem* camera = gPlayerCamera;
    // With no camera the distance is 0, and BreakOffOnHit takes that as close enough to break.
    if (!camera || !camera->sim)
        return 0.0f;
    const Vector3 d = Difference(item->sim->position, camera->sim->position);
    return VecLength(d);
}

} // namespace

void CollideShips(SceneItem* self, TDP*, SceneItem* other, TDP*, int16_t* handled, const Vector3*)
{
    if (!TakeHandled(handled))
        return;
    Sim& a = *self->sim;
    Sim& b = *other->sim;
    // Causes are decided from the approach velocities before this response changes either
    // velocity.
    const bool selfCaused = DroveInto(a, b), otherCaused = DroveInto(b, a);
    // n points from the other item's centre toward this one's, so adding it to a's velocity pushes
    // a away.
    const Vector3 n = UnitBetween(a.position, b.position);
    Vector3 w{a.velocity.x - b.velocity.x, a.velocity.y - b.velocity.y, a.velocity.z - b.velocity.z};
    // s is the relative speed, and w becomes its direction.
    const float s = VecNormalise(w);
    // At rest the two are pushed apart along the line of their centres.
    if (s == 0.0f)
        w = {-n.x, -n.y, -n.z};
    const float closing = std::max(s, kLeastClosingSpeed);
    // Example: a relative speed of 500 is raised to 1000. At 0.02 frame seconds the push is 1000 ×
    // 0.02 × 1.2 = 24, but never more than the two radii together.
    const float push = std::min(a.radius + b.radius, closing * gFrameClock.frameSeconds * kPushTime);

    Vector3 toOther;
    Vector3 toSelf;
    const Vector3 apart = Difference(b.position, a.position);
    // Each item's offset to the other is turned into that item's own axes before the torque is
    // applied.
    VecMulMat3T(toOther, apart, a.matrix);
    const Vector3 back{-apart.x, -apart.y, -apart.z};
    VecMulMat3T(toSelf, back, b.matrix);
    ApplyCollisionTorque(self, other, &toOther);
    ApplyCollisionTorque(other, self, &toSelf);

    // Both items step apart along the relative motion, one back and one forward.
    Move(a.position, w, -push);
    Move(b.position, w, push);

    const float mass = a.mass + b.mass;
    // Each item takes the other's share of the mass. With masses 100 and 300 and closing 1000, k1
    // = 750 and k2 = 250, so the lighter item bounces harder. Zero total mass gives no bounce.
    const float k1 = mass != 0.0f ? b.mass / mass * closing : 0.0f;
    const float k2 = mass != 0.0f ? a.mass / mass * closing : 0.0f;

    // An item is spared damage when its partner is a hard-bouncing item that spares others, or
    // when it scatters itself.
    const bool otherSpared = ((a.flags & kSimHardBounce) && (a.flags & kSimSparesOthers)) ||
                             (b.flags & kSimScattering);
    const bool selfSpared = ((b.flags & kSimHardBounce) && (b.flags & kSimSparesOthers)) ||
                            (a.flags & kSimScattering);
    // A hard bounce doubles the velocity change and flashes the screen if either item is the one
    // controlled.
    if ((a.flags | b.flags) & kSimHardBounce) {
        for (SceneItem* item : {self, other}) {
            if (item == gControlledItem) {
                PlayBounceSound(item);
                gScreenClearColour = kBounceFlash;
                break;
            }
        }
        AddScaled(a.velocity, n, k1 * 2.0f);
        AddScaled(b.velocity, n, -k2 * 2.0f);
        // A hard bounce in which neither item is spared ends here, without damage.
        if (!otherSpared && !selfSpared)
            return;
    }
    // No damage is dealt between two items both engaged by LDS, or when collision damage is off.
    if (((a.flags & kSimLdsEngaged) && (b.flags & kSimLdsEngaged)) || !gCollisionDamage)
        return;
    float divisor = 60000.0f;
    // With a spared item there is no second bounce and the divisor stays 60000. A closing speed of
    // 6000 then gives f 0.1 instead of 0.2.
    if (!otherSpared && !selfSpared) {
        AddScaled(a.velocity, n, k1);
        AddScaled(b.velocity, n, -k2);
        divisor = 30000.0f;
    }
    const float f = std::min(closing / divisor, kMostDamageFactor);
    if (!otherSpared)
        PostBounceImpact(self, other, f, a.mass, selfCaused);
    if (!selfSpared)
        PostBounceImpact(other, self, f, a.mass, otherCaused);
}

void CrushOnContact(SceneItem* self, TDP*, SceneItem* other, TDP*, int16_t* handled, const Vector3*)
{
    if (TakeHandled(handled))
        PostImpactMessage(self, other, 100, 100000000);
}

void DeleteSelfOnContact(SceneItem* self, TDP*, SceneItem*, TDP*, int16_t*, const Vector3*)
{
    // This response ignores the handled word, so it acts even after the partner has claimed the
    // pair.
    Post(self, self, 0, kMsgDelete);
}

void ForwardContactAsHit(SceneItem* self, TDP* ownPart, SceneItem* other, TDP* otherPart,
                         int16_t* handled, const Vector3*)
{
    if (!TakeHandled(handled))
        return;
    HitPayload record{};
    // The point is the offset from this piece's part centre to the other's part centre.
    record.point[0] = otherPart->worldCentre.x - ownPart->worldCentre.x;
    record.point[1] = otherPart->worldCentre.y - ownPart->worldCentre.y;
    record.point[2] = otherPart->worldCentre.z - ownPart->worldCentre.z;
    record.velocity[0] = other->sim->velocity.x;
    record.velocity[1] = other->sim->velocity.y;
    record.velocity[2] = other->sim->velocity.z;
    record.mass = other->sim->mass;
    record.attacker = ItemHandle(other);
    PostItemMessage(self->receiver, self->receiver, 0, kMsgHit, record);
    // Clearing the collision response makes a piece forward a touch only once.
    self->avatar->collision = nullptr;
}

void CollideLagrangeDevice(SceneItem* self, TDP*, SceneItem* other, TDP*, int16_t* handled,
                           const Vector3*)
{
    if (other == gPlayerItem) {
        gCurrentLagrangeDevice = self;
        const int16_t system = self->avatar->deviceSystem;
        if (gAlienDevicesEnabled && system != 0 && system != gLagrangeDestination.system) {
            gLagrangeDestination.system = system;
            gLagrangeDestination.body = FindBody(system, "L4");
            char text[160];
            // The %.60s bound keeps a long star name from overrunning the 160-byte text.
            std::snprintf(text, sizeof text, "Alien device has selected %.60s as destination system.",
                          LookUpStarName(system));
            AddShipLogText(gScriptVars.missionClock, text);
        }
    }
    *handled = 1;
    // No jump is flagged until a destination system and its L4 body are known.
    if (gLagrangeDestination.system == 0 || !gLagrangeDestination.body)
        return;
    const ShipInfo* info = other->sim->shipInfo;
    // An item without a ShipInfo may always jump. A ship needs a nonzero capsule rating and must
    // lack the capsule-drive capability.
    const bool drive = !info || (CapsuleRating(info->flightModel) != 0.0f &&
                                 !(info->damage.capabilities & kCapCapsuleDrive));
    if (drive && self->ownerWord != 21 && self->ownerWord != 26)
        other->flags |= kItemJumpCheck;
}

void CollidePlanet(SceneItem* self, TDP*, SceneItem* other, TDP*, int16_t* handled, const Vector3*)
{
    if (!TakeHandled(handled))
        return;
    Sim* sim = other->sim;
    ShipInfo* info = sim->shipInfo;
    // Only items with neither an in-use avatar nor a ShipInfo are ignored.
    if (!(other->avatar->flags & kAvatarInUse) && !info)
        return;
    // Distances are taken from the avatars' translations, not the sims' positions.
    const float* planet = &self->avatar->matrix.m[12];
    const float* item = &other->avatar->matrix.m[12];
    Vector3 d{planet[0] - item[0], planet[1] - item[1], planet[2] - item[2]};
    const float distance = VecLength(d);
    const float radius = self->sim->radius;
    if (distance > radius)
        return;
    if (info)
        info->flightModel.topSpeed = kPlanetTopSpeedFactor * info->baseFlightModel.topSpeed;
    const float surface = radius / kPlanetRadiusDivisor;
    const float altitude = distance - surface;
    // Example: radius 2000 puts the surface at 1000 from the centre. The item is flagged near
    // below an altitude of 15 and crashes below 0.
    if (altitude < surface * kNearSurface)
        other->flags |= kItemNearSurface;
    // The item is marked destroyed and sent a hit naming the planet as attacker. A ship's crash is
    // logged.
    if (altitude < 0.0f) {
        HitPayload record{};
        record.attacker = ItemHandle(self);
        NoteItemDestroyed(other, &record);
        PostItemMessage(self->receiver, other->receiver, 0, kMsgHit, record);
        if (info)
            AddShipLogEntry(kLogCrash, info->name, nullptr);
        ++gCrashCount;
    }
    sim->altitude = altitude;
    sim->planet = self;
    // planetDirection is the unit vector from the item toward the planet's centre. A zero distance
    // falls back to +z.
    if (distance > 0.0f)
        sim->planetDirection = {d.x / distance, d.y / distance, d.z / distance};
    else
        sim->planetDirection = {0.0f, 0.0f, 1.0f};
    other->flags |= kItemNearPlanet;
}

void CollideLdsField(SceneItem* self, TDP* ownPart, SceneItem* other, TDP* otherPart,
                     int16_t* handled, const Vector3*)
{
    if (!TakeHandled(handled))
        return;
    const Vector3 s = Difference(other->sim->position, self->sim->position);
    // Deep inside the field, an item whose hull truly overlaps gives the handled word back, so its
    // own response still runs.
    if (VecLength(s) < ownPart->radius / 6.0f &&
        CollideHullBounds(otherPart, other->sim->matrix, ownPart, self->sim->matrix, s))
        *handled = 0;
    // Parts flagged as moving points are never towed, and their own response may still run.
    if (otherPart->flags & kTdpMovingPoint) {
        *handled = 0;
        return;
    }
    other->sim->towLink = self;
    other->sim->flags |= kSimTowed;
    if (!(self->avatar->pendingHitEffects & kArmedByHit))
        return;
    // An armed field strikes every item coupled to it, once.
    HitPayload record{};
    record.attacker = ItemHandle(self);
    // Each coupled partner gets one hit. The field is then disarmed, so later touches only tow.
    for (SceneItem* member : CoupledPartners(self))
        PostItemMessage(self->receiver, member->receiver, 0, kMsgHit, record);
    self->avatar->pendingHitEffects = 0;
}

void CollideSink(SceneItem* self, TDP* ownPart, SceneItem* other, TDP* otherPart, int16_t* handled,
                 const Vector3* contact)
{
    // The player's ship and any touch on an unarmed sink get the ship bounce, which claims the
    // handled word itself.
    if (other == gPlayerItem || !(self->avatar->pendingHitEffects & kArmedByHit)) {
        CollideShips(self, ownPart, other, otherPart, handled, contact);
        return;
    }
    if (!TakeHandled(handled))
        return;
    Post(self, other, 0, kMsgDelete);
    gScreenClearColour = kSinkFlash;
    // Disarming means only the first touch after arming deletes anything.
    self->avatar->pendingHitEffects = 0;
}

void AttachProbeToHull(SceneItem* self, TDP*, SceneItem* other, TDP*, int16_t* handled, const Vector3*)
{
    if (!TakeHandled(handled))
        return;
    TDP* probe = self->avatar->root;
    TDP* hull = other->avatar->root;
    if (!probe || !hull)
        return;
    // Where the probe is, in the struck item's axes, turned as the probe.
    const Matrix4& axes = other->sim->matrix;
    Vector3 offset;
    // Multiplying by the transpose of the hull's axes turns the world offset into the hull's local
    // frame.
    VecMulMat3T(offset, Difference(self->sim->position, other->sim->position), axes);
    const Matrix4& own = self->sim->matrix;
    Vector3 forward;
    Vector3 up;
    VecMulMat3T(forward, Vector3{own.m[8], own.m[9], own.m[10]}, axes);
    VecMulMat3T(up, Vector3{own.m[4], own.m[5], own.m[6]}, axes);
    // The probe's forward and up rows, in hull axes, rebuild its local matrix. The offset is then
    // written in as the translation.
    MatIdentity(probe->local);
    MatLookDir(forward, &up, probe->local);
    probe->local.m[12] = offset.x;
    probe->local.m[13] = offset.y;
    probe->local.m[14] = offset.z;
    probe->offset = offset;

    // The probe becomes the last child of the hull's root.
    TDP** slot = &hull->firstChild;
    while (*slot)
        slot = &(*slot)->nextSibling;
    *slot = probe;
    // The moved parts belong to the struck item now.
    SetTDPTreeOwner(probe, other);
    // DeleteSceneItem frees the tree under avatar->root. Clearing the root keeps the moved parts
    // alive after the probe item goes.
    self->avatar->root = nullptr;
    Post(self, self, 0, kMsgDelete);
    other->avatar->flags |= kAvatarLongTrail;
}

void DestroyOnFlareContact(SceneItem* self, TDP*, SceneItem* other, TDP*, int16_t* handled,
                           const Vector3* contact)
{
    if (!TakeHandled(handled))
        return;
    const uint32_t sense = other->avatar->classFlags;
    // Only a projectile that is not a missile is destroyed.
    if (!(sense & kSenseProjectile) || (sense & kSenseMissile))
        return;
    Post(self, other, 0, kMsgDelete);
    Vector3 direction{};
    // With no contact point the offset stays zero, and the flash is placed at the flare's centre.
    if (contact) {
        const WorldPosition& p = self->sim->position;
        direction = {static_cast<float>(contact->x - p.x), static_cast<float>(contact->y - p.y),
                     static_cast<float>(contact->z - p.z)};
        VecNormalise(direction);
    }
    const float r = self->sim->radius;
    const Vector3 offset{direction.x * r, direction.y * r, direction.z * r};
    SetFlashPoint(self, 0, 60, &offset);
}

void AttachDisruptorGlow(SceneItem* ship, uint32_t flags, int32_t life)
{
    TDP* tdp = AttachParticleEmitter(ship, nullptr, 2, flags, life, kDisruptGlowPoints, kDisruptGlowPointLife, 0.0f,
                                     kDisruptGlowRate, 0.0f);
    // Without a ramp lookup table the emitter keeps its own colours.
    if (tdp && tdp->emitter && gRampLookup)
        BuildColourRamp(gRampLookup, tdp->emitter->ramp, 190, 200, 255, 190, 200, 255);
}

void BrakeShipFor(SceneItem* ship, int32_t ticks)
{
    ship->sim->flags |= kSimBraked;
    // Pending unbrake messages are delayed first, so an earlier brake's release cannot end this
    // one early.
    DelayItemMessages(ship, ticks, kMsgUnbrake);
    Post(ship, ship, ticks, kMsgUnbrake);
    AttachDisruptorGlow(ship, kDisruptGlowTimed, ticks);
}

void DisruptOnContact(SceneItem* self, TDP*, SceneItem* other, TDP*, int16_t* handled, const Vector3*)
{
    if (!TakeHandled(handled))
        return;
    if (other->sim->shipInfo) {
        const float radius = other->sim->radius;
        // Example: radius 11700 gives 2000 hundredths and radius 5850 gives 4000, capped to 3000.
        // Radius 117000 gives 200, which is not above kDisruptLeast, so no brake is applied.
        const float t = radius > 0.0f ? kDisruptReference / radius * 2000.0f : kDisruptMost;
        const int32_t braked = static_cast<int32_t>(std::min(t, static_cast<float>(kDisruptMost)));
        if (braked > kDisruptLeast) {
            BrakeShipFor(other, braked);
        }
        if (other == gPlayerItem)
            gLastHitAmount = kDisruptorHitAmount;
    }
    Post(self, self, 0, kMsgDelete);
}

void BreakOffOnHit(SceneItem* item, const void* hitRecord)
{
    HitPayload record = ReadHit(hitRecord);
    TDP* root = item->avatar->root;
    const uint32_t sense = item->avatar->classFlags;
    bool breaks = item == gPlayerItem;
    if (!breaks && root && !(sense & (kSenseMissile | kSenseProjectile))) {
        const float distance = CameraDistance(item);
        // Example: radius 100 at a distance of 3000 appears 100 × 900 / 3000 = 30 and breaks. At
        // 4000 it appears 22.5 and bursts into debris. Missiles, projectiles and rootless items
        // always burst.
        breaks = distance <= 0.0f || root->radius * 900.0f / distance > kBreakApparentSize;
    }
    if (!breaks) {
        BurstIntoDebris(item, true);
        return;
    }
    // A large item whose root is not breakable is left unchanged.
    if (!root || !(root->flags & kTdpBreakable))
        return;
    Vector3 direction{record.point[0], record.point[1], record.point[2]};
    VecNormalise(direction);
    // The piece is sought three quarters of the radius out from the centre, in the direction of
    // the hit point.
    const float reach = 0.75f * root->radius;
    const Vector3 at{direction.x * reach, direction.y * reach, direction.z * reach};
    if (SceneItem* piece = kqzBreakNearest(item, root, 9, at.x, at.y, at.z, 3.0f)) {
        float hitMass = HitMass(record);
        if (hitMass == 0.0f)
            hitMass = 1.0f;
        // A massless hit counts as mass 1. Example: hit mass 1 on a piece of mass 9 gives e = 0.1
        // of the hit's velocity.
        const float e = hitMass / (hitMass + piece->sim->mass);
        const Vector3 hitVelocity = HitVelocity(record);
        // The piece starts with the item's velocity, then takes its share of the hit's.
        piece->sim->velocity = item->sim->velocity;
        AddScaled(piece->sim->velocity, hitVelocity, e);
        StartChainExplosion(piece);
        DirectorOfferShot(piece, nullptr, kShotPlayerShip);
        piece->sim->radius = item->sim->radius;
    }
    // Projectiles break without the ship-destruction explosion.
    if (!(sense & kSenseProjectile))
        AddShipDestructionExplosion(item, &record, item);
    // Clearing the collision response stops the broken item from answering further touches.
    item->avatar->collision = nullptr;
}

void BurstFlareIntoDebris(SceneItem* item, const void*) { BurstIntoDebris(item, false); }

void HitAsteroid(SceneItem* item, const void* hitRecord)
{
    // A zero belt anchor marks a rock outside any field, which breaks as the default.
    if (item->avatar->params[kParamBeltAnchor] == 0) {
        BreakOffOnHit(item, hitRecord);
        return;
    }
    const HitPayload record = ReadHit(hitRecord);
    ShatterSceneItem(item, Vector3{record.point[0], record.point[1], record.point[2]}, 255);
}

void ShatterSceneItem(SceneItem* item, const Vector3& hitPoint, uint8_t split)
{
    TDP* root = item->avatar->root;
    if (!root || !(root->flags & kTdpBreakable))
        return;
    // The spin demands come from CRand() % 50 less 25: −25 to 24 for a non-negative draw.
    item->pitchDemand = static_cast<float>(CRand() % 50 - 25);
    item->yawDemand = static_cast<float>(CRand() % 50 - 25);
    const ShrapnelBreak request{item, root, 5, hitPoint.x, hitPoint.y, hitPoint.z, 3.0f, split, 0};
    kqzBreakNearestIntoSceneItems(&request);
    // The shattered item answers no further touches.
    item->avatar->collision = nullptr;
}
