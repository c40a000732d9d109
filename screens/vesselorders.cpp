// The player's orders to the controlled ship and the pending jump.
#include "screens/vesselorders.h"

#include "ai/docking.h"
#include "ai/orders.h"
#include "screens/navstation.h"
#include "system/frameclock.h"
#include "ui/contacts.h"
#include "ui/shiplog.h"
#include "view/bodyrender.h"
#include "world/pools.h"
#include "world/records.h"
#include "world/responses.h"
#include "world/scenelist.h"
#include "world/universe.h"

#include "script/symbols.h"
#include "script/worldlink.h"

// Holds the star number to jump to; ExecutePendingJump compares it with the player's
// sceneGeneration and runs only while both this and gPendingJumpBody are set.
int16_t gPendingJumpSystem = 0;
SystemBody* gPendingJumpBody = nullptr;
// RunCurrentOrder indexes kCommandOrderTable with this, so a value outside 0..8 makes it do
// nothing.
int16_t CurrentOrderIndex = 0;
uint32_t gOrdersGiven = 0;
// Passed truncated to whole units by FORMATE, PURSUE and MATCH VEL.
float gEscortRange = 80000.0f;

namespace {

// The AI states the orders fly.
enum : int32_t {
    kStateDockingBase = 13,
    kStateLagrange = 17,
    kStateMatchVel = 18,
    kStateLdaDefence = 28,
    kStateSimplePursuit = 46,
    kStateAchieveRange = 47,
    kStateEscort = 49,
    kStateFlee = 59,
    kStateFullStop = 65,
    kStateFullStopRelative = 66,
    kStateLdsEscort = 70,
};
constexpr int32_t kOrderSlot = 1;
constexpr int32_t kOrderPriority = 80;
constexpr int32_t kLdsEscortRange = 1500000;
// An avatar classFlags bit: an APPROACH to such a target flies kStateLagrange instead of
// kStateAchieveRange.
constexpr uint32_t kClassLagrangePoint = 0x1000000;
// The capsule drive's damaged-capability bit: no jump while it is set.
constexpr int16_t kCapsuleDriveDamaged = 0x40;

// The controlled ship's second target is its navigation target; CommandOrder fills it from the
// current contact when a row needs one.
SceneItem* NavTarget()
{
    return gControlledItem && gControlledItem->sim ? gControlledItem->sim->secondTarget.Get() : nullptr;
}

int32_t Handle(const SceneItem* item) { return static_cast<int32_t>(ItemHandle(item)); }

// Slot 1 of the controlled ship gets the name, the default evaluator and
// the state, and becomes current.
void FlyOrder(const char* name, int32_t state, int32_t a, int32_t b, int32_t c)
{
    // Without a ShipInfo nothing is flown, though CommandOrder has already set the AI-control flag
    // and counted the order.
    if (!gControlledItem || !gControlledItem->sim || !gControlledItem->sim->shipInfo)
        return;
    ShipInfo* info = gControlledItem->sim->shipInfo;
    info->orders[kOrderSlot].name = name;
    SetOrderSlot(info, kOrderSlot, 0, 0, 0, kOrderPriority, EvalDefault, kOrderPriority, 0);
    SetOrderState(info, kOrderSlot, state, a, b, c);
    ActivateOrder(gControlledItem, kOrderSlot);
}

// Truncates toward zero, e.g. 80000.9f gives 80000.
int32_t EscortRange() { return static_cast<int32_t>(gEscortRange); }

bool LdsEngaged(const SceneItem* item) { return item && item->sim && (item->sim->flags & kSimLdsEngaged); }

} // namespace

const CommandOrderRow kCommandOrderTable[kCommandOrders] = {
    {"STOP", 0, OrderStop, nullptr},
    {"APPROACH", 255, OrderApproach, OrderApproach},
    {"FORMATE", 255, OrderFormate, OrderLdsEscort},
    {"DOCK", 255, OrderDock, nullptr},
    {"STOP REL", 255, OrderStopRelative, nullptr},
    {"PURSUE", 255, OrderPursue, OrderLdsEscort},
    {"EVADE", 0, OrderEvade, nullptr},
    {"LDA DEF", 0, OrderLdaDefence, nullptr},
    {"MATCH VEL", 255, OrderMatchVelocity, nullptr},
};

// Leaves any pending jump as it is.
void ResetVesselOrders()
{
    CurrentOrderIndex = 0;
    gEscortRange = 80000.0f;
    gOrdersGiven = 0;
}

void CommandOrder(int32_t row)
{
    if (row < 0 || row >= kCommandOrders || !gControlledItem || !gControlledItem->sim)
        return;
    const CommandOrderRow& order = kCommandOrderTable[row];
    Sim* sim = gControlledItem->sim;
    // Rows with needsTarget 255 (APPROACH, FORMATE, DOCK, STOP REL, PURSUE, MATCH VEL) take the
    // current contact, which also becomes the contact list's navigation target so both agree.
    if (order.needsTarget && !sim->secondTarget.Get()) {
        SceneItem* contact = CurrentContactItem();
        if (!contact)
            return;
        sim->secondTarget = contact;
        gContacts.navTarget = contact;
    }
    // Under LDS, a row with no LDS routine needs the wind-down to start; if it cannot, the row,
    // count and flags stay unchanged, but a target taken just above stays set.
    if ((sim->flags & kSimLdsEngaged) && !order.lds && !BeginLdsDisengage())
        return;
    // Set before RunCurrentOrder, which reads it to pick the row.
    CurrentOrderIndex = static_cast<int16_t>(row);
    sim->flags |= kSimAiControl;
    ++gOrdersGiven;
    RunCurrentOrder();
}

void RunCurrentOrder()
{
    if (CurrentOrderIndex < 0 || CurrentOrderIndex >= kCommandOrders)
        return;
    const CommandOrderRow& order = kCommandOrderTable[CurrentOrderIndex];
    // Under LDS a row without an LDS routine flies its normal one: a STOP
    // given under LDS stops once the wind-down has begun.
    if (LdsEngaged(gControlledItem) && order.lds)
        order.lds();
    else if (order.normal)
        order.normal();
}

void OrderStop() { FlyOrder("STOP", kStateFullStop, 0, 0, 0); }

void OrderApproach()
{
    SceneItem* target = NavTarget();
    // A Lagrange point goes in the first state argument with 3 in the second; any other target's
    // handle goes in the second.
    if (target && target->avatar && (target->avatar->classFlags & kClassLagrangePoint))
        FlyOrder("APPROACH", kStateLagrange, Handle(target), 3, 0);
    else
        FlyOrder("APPROACH", kStateAchieveRange, 0, Handle(target), 0);
}

void OrderFormate() { FlyOrder("FORMATE", kStateEscort, EscortRange(), Handle(NavTarget()), 0); }

void OrderDock()
{
    SceneItem* target = NavTarget();
    // Only a target with a ShipInfo can be docked with; otherwise a line goes to the ship's log at
    // the mission clock and no order is flown.
    if (!target || !target->sim || !target->sim->shipInfo) {
        AddShipLogText(gScriptVars.missionClock, "NavTarget not suitable for docking");
        return;
    }
    FlyOrder("DOCK", kStateDockingBase, Handle(target), 0, 0);
}

void OrderStopRelative() { FlyOrder("STOP REL", kStateFullStopRelative, 0, 0, 0); }

void OrderPursue() { FlyOrder("PURSUE", kStateSimplePursuit, EscortRange(), 0, 0); }

void OrderEvade() { FlyOrder("EVADE", kStateFlee, 0, 0, 0); }

// Shown as an approach: the defence flies toward the LDA.
void OrderLdaDefence() { FlyOrder("APPROACH", kStateLdaDefence, 260, 0, 0); }

void OrderMatchVelocity()
{
    SceneItem* target = NavTarget();
    // No velocity match with a target flying under LDS.
    if (LdsEngaged(target))
        return;
    FlyOrder("MATCH VEL", kStateMatchVel, EscortRange(), Handle(target), 0);
}

// FORMATE and PURSUE fly this under LDS, at the fixed 1500000 range rather than gEscortRange.
void OrderLdsEscort() { FlyOrder("LDS On", kStateLdsEscort, kLdsEscortRange, 0, 0); }

void ExecutePendingJump(WindowHandle*)
{
    if (gPendingJumpSystem == 0 || !gPendingJumpBody)
        return;
    SceneItem* player = gPlayerItem;
    if (!player || !player->sim)
        return;
    // A ship whose per-frame routine is UpdateCoupledShip jumps even with the capsule drive
    // damaged.
    if (player->perFrame != UpdateCoupledShip) {
        const ShipInfo* info = player->sim->shipInfo;
        if (info && (info->damage.capabilities & kCapsuleDriveDamaged))
            return;
    }
    SceneItem* gate = gCurrentLagrangeDevice;
    // The gate's position before and after the move gives the shift handed to PurgeOtherSystems;
    // with no gate both are zero and so is the shift.
    const WorldPosition before = gate && gate->sim ? gate->sim->position : WorldPosition{};
    if (gPendingJumpSystem == player->sceneGeneration) {
        PlaceAtBody(player, gPendingJumpBody);
    } else {
        MoveToSystem(LookUpStarName(gPendingJumpSystem), gPendingJumpBody->name);
        const WorldPosition after = gate && gate->sim ? gate->sim->position : WorldPosition{};
        PurgeOtherSystems(player->sceneGeneration, {before.x - after.x, before.y - after.y, before.z - after.z});
    }
    RefreshPlanetDetail();
    // Clearing the destination stops the frame loop from jumping again next frame.
    gPendingJumpBody = nullptr;
    gPendingJumpSystem = 0;
    gAlienDevicesEnabled = 0;
}
