// The practice drones: each sets its thrust itself.
#include "ai/dronestates.h"

#include <algorithm>
#include <cmath>

#include "ai/statesteps.h"
#include "ai/steering.h"
#include "system/frameclock.h"
#include "world/behaviours.h"
#include "world/pools.h"
#include "world/rayqueries.h"
#include "world/scenelist.h"
#include "world/steering.h"

using namespace aistep;

namespace {

// DroneChasingTarget: the distance under which it slows its closing, its
// closing speed and the share of the acceleration used sideways.
constexpr float kDroneSlowDistance = 100000.0f;
constexpr float kDroneClosingSpeed = 125000.0f;
constexpr float kDroneSideShare = 2.0f / 3.0f;

} // namespace

// Flies straight on, accelerating up to the speed of parameter 1.
AIStateResult* DroneTarget(AIStateResult* r, SceneItem* item, int16_t sub, float, int32_t*, int32_t p1,
                           int32_t, int32_t)
{
    if (sub > 1)
        return Unknown(r);
    Sim* sim = item->sim;
    sim->thrust = {};
    if (sim->speed < static_cast<float>(p1) && sim->flightModel)
        sim->thrust.z = sim->flightModel->acceleration;
    return Stay(r, 1);
}

// Flies beside its leader (parameter 1 when it names a live item).
AIStateResult* DroneMovingTarget(AIStateResult* r, SceneItem* item, int16_t sub, float, int32_t*,
                                 int32_t p1, int32_t, int32_t)
{
    Sim* sim = item->sim;
    if (SceneItem* named = ParamItem(p1); IsLiveItem(named) && named != item) {
        sim->target = named;
        sim->secondTarget = named;
    }
    SceneItem* leader = sim->secondTarget;
    if (!leader || !leader->sim)
        return Pop(r, 0.0f);
    if (sub > 1)
        return Unknown(r);
    if (!IsLiveItem(leader) || !sim->flightModel)
        return Pop(r, 0.0f);
    const Vector3 aim = Sub(Translation(leader->sim), Scale(AxisX(sim->matrix), 2.0f * leader->sim->radius));
    const Vector3 local = IntoFrame(Sub(aim, Translation(sim)), sim->matrix);
    TurnTowardDirection(item, local, sim->flightModel);
    sim->thrust.z = sim->flightModel->acceleration;
    return Stay(r, 1);
}

// Waits at rest until the player's ship comes within parameter 2 (0: at
// once), then chases it to its proximity fuse.
AIStateResult* DroneChasingTarget(AIStateResult* r, SceneItem* item, int16_t sub, float, int32_t*,
                                  int32_t, int32_t p2, int32_t)
{
    Sim* sim = item->sim;
    SceneItem* player = gPlayerItem;
    sim->secondTarget = player;
    if (!player || !player->sim || !sim->flightModel)
        return Pop(r, 0.0f);
    if (item->avatar)
        item->avatar->escort = player;
    const float d = VecFastLength(Offset(sim->position, player->sim->position));
    switch (sub) {
    case 0:
    case 1:
        // Asleep it brakes to rest; the waking call already turns to chase.
        if (p2 != 0 && d > static_cast<float>(p2)) {
            SteerToVelocity(item, Vector3{}, sim->flightModel);
            return Stay(r, 1);
        }
        [[fallthrough]];
    case 2: {
        if (!(player->flags & kItemInUse))
            return Pop(r, 0.0f);
        const float accel = sim->flightModel->acceleration;
        const Vector3 toward = IntoFrame(Offset(sim->position, player->sim->position), sim->matrix);
        const float p = TurnTowardDirection(item, toward, sim->flightModel);
        const Vector3 rel = IntoFrame(Sub(sim->velocity, player->sim->velocity), sim->matrix);
        sim->localVelocity = rel;
        sim->thrust.x = Clamp(-rel.x, kDroneSideShare * accel);
        sim->thrust.y = Clamp(-rel.y, kDroneSideShare * accel);
        const float k = d > kDroneSlowDistance ? 1.0f : 0.1f + 0.9f * d / kDroneSlowDistance;
        sim->thrust.z = Clamp(kDroneClosingSpeed * k * p * p - rel.z, accel);
        CheckMissileFuse(item, player, d);
        return Stay(r, 2);
    }
    default:
        return Unknown(r);
    }
}
