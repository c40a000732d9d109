// Ship orders: the eight order slots of a ship, their evaluators, the order
// table that scripts look names up in, the choice of the enemy a ship
// fights, and the player's wing.
//
// What an order does is the AI state it starts (ai/aistate.h runs the
// states); this module only decides which order is current. The threat
// rating and the dock reservations belong to the hit and docking modules.
#include "ai/orders.h"

#include <cmath>
#include <cstring>

#include "ai/aistate.h"
#include "ai/combat.h"
#include "ai/combathelpers.h"
#include "ai/docking.h"
#include "ai/movementstates.h"
#include "script/configstatements.h"
#include "script/shiptypes.h"
#include "system/crand.h"
#include "system/frameclock.h"
#include "ui/messagelog.h"
#include "view/cameras.h"
#include "world/pools.h"
#include "world/scenelist.h"

// The order table, in the order scripts have always known it: a name
// found twice takes the last row.
const OrderProgram OrderProgramTable[kOrderProgramCount + 1] = {
    {"WaitForFurtherOrders", EvalDefault, 61, {0, 0, 0}},
    {"SelfPreservation", EvalSelfPreservation, 34, {0, 0, 0}},
    {"SentryDuty", EvalSentryDuty, 61, {0, 0, 0}},
    {"AcquireIndieShip", EvalAcquire, 60, {260, 8, 50000000}},
    {"AcquireNavyShip", EvalAcquire, 60, {132, 8, 50000000}},
    {"AcquireIndieBase", EvalAcquire, 60, {264, 0, 50000000}},
    {"AcquireNavyBase", EvalAcquire, 60, {136, 0, 50000000}},
    {"SeekAndDestroy2", EvalSeekAndDestroy, 19, {0, 0, 0}},
    {"DestroyIfTarget", EvalDestroyIfTarget, 19, {0, 0, 0}},
    {"SeekAndDestroy", EvalSeekAndDestroy, 24, {0, 0, 0}},
    {"PullOut", EvalPullOut, 58, {0, 0, 0}},
    {"RunAway", EvalDefault, 58, {0, 0, 0}},
    {"NavyGunPlatform", EvalDefault, 22, {4, 1216, 0}},
    {"IndieGunPlatform", EvalDefault, 22, {640, 0, 0}},
    {"AntiAlliedPlatform", EvalDefault, 22, {4096, 0, 0}},
    {"BlackGunPlatform", EvalDefault, 22, {4, 576, 0}},
    {"GunPlatform", EvalDefault, 22, {4, 0, 0}},
    {"IndieDefNetGun", EvalDefault, 23, {132, 0, 0}},
    {"DefendObject", EvalDefendObject, 26, {0, 0, 0}},
    {"WaitForTrouble", EvalWaitForTrouble, 49, {150000, 0, 0}},
    {"Escort", EvalDefault, 49, {70000, 0, 0}},
    {"Aproach", EvalDefault, 47, {70000, 0, 0}},
    {"Lagrange", EvalDefault, 17, {0, 1, 0}},
    {"MatchVel", EvalDefault, 18, {10000, 0, 0}},
    {"StayNear", EvalStayNear, 49, {600000, 0, 0}},
    {"UnDock", EvalDefault, 12, {0, 0, 0}},
    {"GoAndDock", EvalDefault, 13, {0, 0, 0}},
    {"DockWhenClose", EvalDockWhenClose, 13, {0, 0, 0}},
    {"DockAndDemolish", EvalDefault, 14, {0, 0, 0}},
    {"SortLDAIndie", EvalDefault, 41, {132, 0, 0}},
    {"CheckLDA", EvalCheckLDA, 41, {132, 0, 0}},
    {"LDSToNavTarget", EvalDefault, 67, {0, 0, 0}},
    {"HiSpeedWeaponsPass", EvalDefault, 35, {0, 0, 0}},
    {"StopAbsolute", EvalDefault, 10, {0, 0, 0}},
    {"StopRelative", EvalDefault, 11, {0, 0, 0}},
    {"StopDead", EvalDefault, 65, {0, 0, 0}},
    {"BigBomb", EvalDefault, 36, {0, 0, 0}},
    {"DroneTargetRun", EvalDefault, 37, {100000, 0, 0}},
    {"DroneMovingTarget", EvalDefault, 38, {100000, 0, 0}},
    {"DroneChasingTarget", EvalDefault, 39, {100000, 0, 0}},
    {"OrbitalAttack", EvalDefault, 40, {0, 0, 0}},
    {"LDADeff2Indie", EvalDefault, 28, {132, 0, 0}},
    {"Watch", EvalDefault, 75, {0, 0, 0}},
    {"SeekOrbitalSpeed", EvalDefault, 73, {782004, 150, 0}},
    {"Capsule", EvalDefault, 50, {0, 0, 0}},
    {"FixedAttack", EvalDefault, 33, {0, 0, 0}},
    {"AmbushAttack", EvalDockWhenClose, 33, {0, 0, 0}},
    {"ProvokedAttack", EvalProvokedAttack, 33, {0, 0, 0}},
    {"HarpoonTarget", EvalPullOut, 74, {0, 0, 0}},
    {"Follower", EvalDefault, 42, {0, 0, 0}},
    {"FollowPlayer", EvalDefault, 43, {0, 0, 0}},
    {"SeekerMissile", EvalDefault, 64, {0, 0, 0}},
    {"ForcedTailBiting", EvalDefault, 30, {50000, 0, 0}},
    {"BusDriver", EvalDefault, 52, {0, 0, 0}},
    {"BusDriverNotStopping", EvalDefault, 53, {0, 0, 0}},
    {"DefendMothership", EvalDefendMothership, 27, {0, 0, 0}},
    {"ConstantFire", EvalDefault, 25, {100, 0, 0}},
    {"Loiter", EvalDefault, 54, {0, 0, 0}},
    {"SafeLoiter", EvalWaitForTrouble, 54, {0, 0, 0}},
    {"StraightLDS", EvalDefault, 72, {0, 0, 0}},
    {"Drift", EvalDefault, 62, {0, 0, 0}},
    {nullptr, nullptr, 0, {0, 0, 0}},
};

// The player's wing, one slot per wingman. An empty slot holds a null item. PruneWingmen empties
// slots whose item is no longer live, and AddWingman fills the first empty one.
WingSlot gWingSlots[kWingSlotCount] = {};
// The last reply built by WingmanReply, through CopyReply or FormatWingReply, and always
// NUL-terminated within kWingReplySize. LogWingReply later puts the wingman names into its first
// %s and logs it.
char gWingReply[kWingReplySize] = {};
// Where CommandNextWingman starts its search. It is set to one past the slot it picks, so repeated
// calls walk round the wing in turn.
int32_t gNextWingman = 0;

namespace {

// States that dock: leaving one gives up the dock points it reserved.
bool IsDockingState(int32_t state) { return state == 13 || state == 14 || state == 15; }

// A blocked slot scores 0 in EvaluateOrderSlot. UpdateOrders sets this bit when the slot's time
// limit runs out, and ClearOrderSlots resets it along with the rest of the slot.
constexpr uint32_t kFlagBlocked = 0x1;
// Marks a slot done. It lets later slots that name this one as their prerequisite become eligible.
// ActivateOrder clears it on the slot it starts.
constexpr uint32_t kFlagFinished = 0x2;
// UpdateOrders scores one slot per period, so with kOrderSlots slots each one is rescored only
// once every kOrderSlots periods.
constexpr int32_t kScoringPeriod = 50; // ticks between two scorings

// An item counts as live only when it is non-null, flagged in use and has a sim. The evaluators
// test this before they read a position or a hull.
bool Live(const SceneItem* item) { return item && (item->flags & kItemInUse) && item->sim; }

// Order and state parameters carry items as int32 handle words. This turns such a word back into
// an item.
SceneItem* ItemOf(int32_t word) { return ItemFromHandle(static_cast<SceneItemHandle>(word)); }

// Gives null for a missing ShipInfo or an index outside 0..kOrderSlots-1, so callers may pass
// unchecked numbers such as currentOrder or a prerequisite.
OrderSlot* SlotOf(ShipInfo* shipInfo, int32_t slot)
{
    return shipInfo && slot >= 0 && slot < kOrderSlots ? &shipInfo->orders[slot] : nullptr;
}

// Straight-line distance between two items' positions.
double Distance(const SceneItem* a, const SceneItem* b)
{
    const double dx = a->sim->position.x - b->sim->position.x;
    const double dy = a->sim->position.y - b->sim->position.y;
    const double dz = a->sim->position.z - b->sim->position.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// value as a percentage of `of`, cut at 100; nothing fits in a share of 0
// or less, so that counts as the full 100.
int32_t Percentage(double value, double of)
{
    // Written as !(of > 0.0) so that a NaN share also gives 100. For example, value 30000 of 60000
    // gives 50, and value 90000 of 60000 is cut to 100.
    if (!(of > 0.0))
        return 100;
    const double p = value * 100.0 / of;
    return p >= 100.0 ? 100 : p <= 0.0 ? 0
                                       : static_cast<int32_t>(p);
}

// Clamps to 0..100 and then truncates, so 99.9 becomes 99.
int32_t Clamp100(double score) { return score >= 100.0 ? 100 : score <= 0.0 ? 0
                                                                            : static_cast<int32_t>(score); }

// The item an evaluator watches: the one its word names, or the ship itself
// when the word is 0 (a dead one reads as null).
SceneItem* WatchedItem(SceneItem* item, int32_t word) { return word ? ItemOf(word) : item; }

// How far a hull percentage lies above a threshold, as a share of what is
// left above it: 0 below the threshold or with none left.
int32_t HullShareAbove(int32_t hull, int32_t threshold)
{
    // For example, hull 75 above threshold 50 gives (25 * 100) / 50 = 50. A threshold of 100 or
    // more leaves nothing above it, and the guard also keeps the divisor positive.
    if (threshold >= 100 || hull < threshold)
        return 0;
    return Clamp100((hull - threshold) * 100.0 / (100 - threshold));
}

// Items other than `self` whose class flags pass the test, in the scene list.
template <typename Test>
int32_t CountItems(const SceneItem* self, Test test)
{
    // Walks the circular scene list from its gSceneList head until it comes back to the head or
    // reaches null. Items without an avatar are skipped before the test runs, so a test may read
    // other->avatar.
    int32_t n = 0;
    for (SceneItem* other = gSceneList.next; other && other != &gSceneList; other = other->next)
        if (other != self && other->avatar && test(other))
            ++n;
    return n;
}

} // namespace

// ---- Slots ------------------------------------------------------------------

void ClearOrderSlots(ShipInfo* shipInfo)
{
    if (!shipInfo)
        return;
    for (OrderSlot& slot : shipInfo->orders) {
        // The names stay: a slot keeps the name it was last given.
        const char* name = slot.name;
        // Value-initialising resets every other field, including flags, evaluator, scores, delays
        // and saved targets.
        slot = OrderSlot{};
        slot.name = name;
    }
    // Slot 1 is marked current without being activated, and scoring starts from slot 1, so slot 0
    // is reached only after the round wraps.
    shipInfo->currentOrder = 1;
    shipInfo->roundRobin = 1;
    // Ships set up together score on different frames.
    shipInfo->tickAccumulator = CRand() % 100;
}

// Sets the scoring side of a slot only. Its name and the state it runs (SetOrderState) are left as
// they are. An invalid slot is ignored.
void SetOrderSlot(ShipInfo* shipInfo, int32_t slot, int32_t prerequisite, int32_t startDelay, int32_t timeLimit, int32_t weight, OrderEvaluator evaluator, int32_t parameter1, int32_t parameter2)
{
    OrderSlot* order = SlotOf(shipInfo, slot);
    if (!order)
        return;
    // Narrowed to int8_t, so a value outside -128..127 does not keep its value.
    order->prerequisite = static_cast<int8_t>(prerequisite);
    order->startDelay = startDelay;
    order->timeLimit = timeLimit;
    order->weight = weight;
    order->evaluator = evaluator;
    order->parameter1 = parameter1;
    order->parameter2 = parameter2;
}

// The state stored here and its three parameters are what ActivateOrder copies into the bottom
// frame of the state stack.
void SetOrderState(ShipInfo* shipInfo, int32_t slot, int32_t stateId, int32_t parameter1, int32_t parameter2, int32_t parameter3)
{
    OrderSlot* order = SlotOf(shipInfo, slot);
    if (!order)
        return;
    order->stateId = stateId;
    order->stateParameters[0] = parameter1;
    order->stateParameters[1] = parameter2;
    order->stateParameters[2] = parameter3;
}

// A slot counts as free when it has no evaluator. The search starts at 1, so the standing order in
// slot 0 is never handed out here. With no free slot the result is 0.
int32_t FindFreeOrderSlot(ShipInfo* shipInfo, const char* name)
{
    if (!shipInfo)
        return 0;
    for (int32_t n = 1; n < kOrderSlots; ++n) {
        if (!shipInfo->orders[n].evaluator) {
            // Only the pointer is stored, so the name string must outlive its use by the slot.
            shipInfo->orders[n].name = name;
            return n;
        }
    }
    return 0;
}

// Compares names with strcmp across all slots, slot 0 included, and the first match wins. It
// returns -1 when there is no match or no name.
int32_t FindOrderSlotByName(ShipInfo* shipInfo, const char* name)
{
    if (!shipInfo || !name)
        return -1;
    for (int32_t n = 0; n < kOrderSlots; ++n)
        if (shipInfo->orders[n].name && std::strcmp(shipInfo->orders[n].name, name) == 0)
            return n;
    return -1;
}

// Reuses the slot that already carries the name. Otherwise it claims and names a free slot, giving
// 0 if there is none.
int32_t FindOrAddOrderSlot(ShipInfo* shipInfo, const char* name)
{
    const int32_t n = FindOrderSlotByName(shipInfo, name);
    return n >= 0 ? n : FindFreeOrderSlot(shipInfo, name);
}

// Switches the ship to a slot's order. It saves the outgoing order's target and leader, ends
// approach exemptions, resets the state stack, and seeds the bottom frame from the slot. It then
// restores the slot's saved targets.
void ActivateOrder(SceneItem* item, int32_t slot)
{
    ShipInfo* shipInfo = ShipInfoOf(item);
    OrderSlot* next = SlotOf(shipInfo, slot);
    if (!next)
        return;
    Sim* sim = item->sim;
    if (OrderSlot* current = SlotOf(shipInfo, shipInfo->currentOrder)) {
        // Read before the next line overwrites savedTarget. Reservations are released only when
        // the docking order had already saved a target earlier and the call really switches to
        // another slot.
        const bool hadSavedTarget = current->savedTarget.Get() != nullptr;
        current->savedTarget = sim->target.Get();
        current->savedLeader = sim->secondTarget.Get();
        if (IsDockingState(current->stateId) && hadSavedTarget && slot != shipInfo->currentOrder)
            ReleaseDockReservations(sim->target, shipInfo);
    }

    // The exemptions are found by reading the stack's frames, so this has to run before
    // ResetStateStack clears them.
    EndApproachExemptions(item);
    ResetStateStack(shipInfo);
    next->flags &= ~kFlagFinished;
    shipInfo->currentOrder = static_cast<int16_t>(slot);
    AIStateFrame& bottom = shipInfo->stateStack[0];
    bottom.stateId = next->stateId;
    bottom.subState = 0;
    bottom.parameter1 = next->stateParameters[0];
    bottom.parameter2 = next->stateParameters[1];
    bottom.parameter3 = next->stateParameters[2];

    // Only non-null saved values replace the current target and leader, so a slot with nothing
    // saved keeps the ship's present targets.
    if (SceneItem* target = next->savedTarget)
        sim->target = target;
    if (SceneItem* leader = next->savedLeader)
        sim->secondTarget = leader;
    DirectorOfferShot(item, nullptr, 6);
}

// Runs each frame. It counts down start delays and the current order's time limit by the frame's
// ticks, then scores one slot in turn each time the scoring period passes.
void UpdateOrders(SceneItem* item, ShipInfo* shipInfo)
{
    if (!item || !item->sim || !shipInfo)
        return;
    // A player hostile to all is every ship's one concern: the standing
    // order turns on the player, and nothing else is weighed meanwhile.
    if (gPlayerItem && gPlayerItem->avatar && (gPlayerItem->avatar->classFlags & kSenseLeper)) {
        // The rename makes the strcmp fail on later frames, so the switch happens once. With
        // EvalDefault and p1 70 the order scores 70 times weight 100. Either way, the early return
        // stops all countdowns and scoring while the player is a leper.
        OrderSlot& standing = shipInfo->orders[0];
        if (standing.name && std::strcmp(standing.name, "SelfPreservation") == 0) {
            standing.name = "ExecutePlayer";
            SetOrderSlot(shipInfo, 0, 0, 0, 0, 100, EvalDefault, 70, 0);
            SetOrderState(shipInfo, 0, 33, 0, 0, 0);
            item->sim->secondTarget = gPlayerItem;
            ActivateOrder(item, 0);
        }
        return;
    }

    const int32_t ticks = gFrameClock.frameTicks;
    // Only positive delays count down, so a delay stops at or just below 0. A slot is eligible
    // once its delay is 0 or less.
    for (OrderSlot& slot : shipInfo->orders)
        if (slot.startDelay > 0)
            slot.startDelay -= ticks;

    // Only the running order's limit counts down, and a limit of 0 or less means there is none.
    if (OrderSlot* current = SlotOf(shipInfo, shipInfo->currentOrder); current && current->timeLimit > 0) {
        current->timeLimit -= ticks;
        if (current->timeLimit <= 0) {
            // Out of time: blocked and finished, and scored next so that
            // another order takes over at once.
            current->timeLimit = 0;
            current->flags |= kFlagBlocked | kFlagFinished;
            current->lastScore = 0;
            // The blocked slot is scored next and gets 0. Any slot with a positive lastScore then
            // beats the bar of 1.1 times 0 and takes over.
            shipInfo->roundRobin = shipInfo->currentOrder;
        }
    }

    shipInfo->tickAccumulator += ticks;
    // A slot is scored only once the count passes 50, and the remainder is kept. For example, 48
    // plus 10 ticks gives 58: one slot is scored and 8 is carried over. At most one slot is scored
    // per call.
    if (shipInfo->tickAccumulator <= kScoringPeriod)
        return;
    shipInfo->tickAccumulator -= kScoringPeriod;
    if (shipInfo->roundRobin < 0 || shipInfo->roundRobin >= kOrderSlots)
        shipInfo->roundRobin = 0;
    EvaluateOrderSlot(item, shipInfo, shipInfo->roundRobin);
    shipInfo->roundRobin = static_cast<int16_t>((shipInfo->roundRobin + 1) % kOrderSlots);
}

// An ineligible slot (blocked, finished, delayed, or with an unfinished prerequisite) gets
// lastScore 0. Otherwise lastScore is the evaluator's result times the slot's weight. Other slots
// are compared by the lastScore they kept from their own last scoring.
void EvaluateOrderSlot(SceneItem* item, ShipInfo* shipInfo, int32_t n)
{
    OrderSlot* slot = SlotOf(shipInfo, n);
    if (!slot || !slot->evaluator)
        return;
    // A prerequisite outside the slots names none.
    const OrderSlot* before = slot->prerequisite > 0 ? SlotOf(shipInfo, slot->prerequisite) : nullptr;
    const bool eligible = !(slot->flags & (kFlagBlocked | kFlagFinished)) && slot->startDelay <= 0 &&
                          (!before || (before->flags & kFlagFinished));
    const int32_t score = eligible ? slot->evaluator(item, slot->parameter1, slot->parameter2, slot) : 0;
    slot->lastScore = score * slot->weight;

    const int32_t current = shipInfo->currentOrder;
    if (n == current) {
        // Another order must beat this one by more than a tenth.
        const double bar = 1.1 * slot->lastScore;
        // Every slot over the bar is activated in index order, so the last one wins. For example,
        // with the current order at 5000 the bar is 5500; slots 2 (5600) and 4 (6000) both fire,
        // and slot 4 ends up current.
        for (int32_t i = 0; i < kOrderSlots; ++i)
            if (i != n && shipInfo->orders[i].lastScore > bar)
                ActivateOrder(item, i);
        return;
    }
    const OrderSlot* running = SlotOf(shipInfo, current);
    // Switches when the running order falls below 0.9 times this score. For example, this slot at
    // 4000 takes over from a running 3500, which is under 3600. A currentOrder out of range always
    // gives way.
    if (!running || running->lastScore < 0.9 * slot->lastScore)
        ActivateOrder(item, n);
}

// ---- Enemies ------------------------------------------------------------------

uint32_t EnemyClassMask(SceneItem* item)
{
    const ShipInfo* shipInfo = ShipInfoOf(item);
    // Side 1 gets one mask, sides 2, 3, 5 and 6 share another, and every other side, including a
    // ship with no ShipInfo, gets a third.
    switch (shipInfo ? shipInfo->side : 0) {
    case 1: return 0x40001B04;
    case 2:
    case 3:
    case 5:
    case 6: return 0x40000084;
    default: return 0x40000044;
    }
}

namespace {

// The include and exclude masks of the enemies of each side.
struct SideMasks {
    // A candidate must carry at least one of these class bits.
    uint32_t include;
    // A candidate carrying any of these bits is not an enemy.
    uint32_t exclude;
};
// Indexed by side 0..6; a side outside that range uses row 0.
constexpr SideMasks kEnemySideMasks[7] = {
    {0, 0x40},
    {0x1B00, 0},
    {0x80, 0},
    {0x80, 0},
    {0, 0x40},
    {0x80, 0},
    {0x80, 0x1040},
};

// An item carrying one faction bit treats items of the other faction as enemies and excludes its
// own (see EnemyMasksOf).
constexpr uint32_t kFactionA = 0x10000000;
constexpr uint32_t kFactionB = 0x20000000;
// An item locked onto this ship with a lockedAmount above this counts as an enemy even when the
// masks do not match.
constexpr int32_t kAttackHeatThatCounts = 50;

// The masks of the item's enemies: its side's, with the other faction
// added and its own faction left out.
SideMasks EnemyMasksOf(SceneItem* item)
{
    const ShipInfo* shipInfo = ShipInfoOf(item);
    const int side = shipInfo ? shipInfo->side : 0;
    SideMasks masks = side >= 0 && side < 7 ? kEnemySideMasks[side] : kEnemySideMasks[0];
    // Needs item->avatar to be non-null; both callers check it first.
    const uint32_t own = item->avatar->classFlags;
    if (own & kFactionB)
        masks.include |= kFactionA;
    if (own & kFactionA)
        masks.include |= kFactionB;
    // The exclude mask is replaced, not added to. For example, a side 6 item with kFactionA gets
    // include 0x80 | kFactionB and exclude kFactionA only, dropping 0x1040. An item with both bits
    // excludes kFactionB.
    if (own & kFactionB)
        masks.exclude = kFactionB;
    else if (own & kFactionA)
        masks.exclude = kFactionA;
    return masks;
}

bool IsEnemyByMasks(const SceneItem* other, const SideMasks& masks)
{
    // An enemy must carry kClassMarked, share an include bit and have no exclude bit.
    const uint32_t flags = other->avatar->classFlags;
    return (flags & kClassMarked) && (flags & masks.include) && !(flags & masks.exclude);
}

} // namespace

bool IsEnemyOf(SceneItem* item, SceneItem* other)
{
    // Only items with a ShipInfo can be enemies, and never the item itself.
    if (!item || !item->avatar || !other || other == item || !other->avatar || !ShipInfoOf(other))
        return false;
    return IsEnemyByMasks(other, EnemyMasksOf(item));
}

// The candidates are mask enemies plus the current attacker. Only a rating above 0 counts, and the
// first of equal ratings is kept.
SceneItem* PickBestEnemyRatedBy(SceneItem* item, ThreatRater rate)
{
    if (!item || !item->sim || !item->avatar)
        return nullptr;
    const SideMasks masks = EnemyMasksOf(item);
    const SceneItem* attacker =
        item->avatar->lockedAmount > kAttackHeatThatCounts ? item->avatar->lockedOn.Get() : nullptr;
    SceneItem* best = nullptr;
    float bestRating = 0.0f;
    for (SceneItem* other = gSceneList.next; other && other != &gSceneList; other = other->next) {
        if (other == item || IsIgnoredItem(other) || !other->avatar || !ShipInfoOf(other))
            continue;
        if (!IsEnemyByMasks(other, masks) && other != attacker)
            continue;
        const float rating = rate(item, other, masks.include);
        if (rating > bestRating) {
            bestRating = rating;
            best = other;
        }
    }
    // Set even when nothing qualified, so a failed pick clears the leader.
    item->sim->secondTarget = best;
    return best;
}

SceneItem* PickBestEnemy(SceneItem* item) { return PickBestEnemyRatedBy(item, ThreatRating); }

// ---- Evaluators -------------------------------------------------------------------

int32_t EvalDefault(SceneItem*, int32_t p1, int32_t, OrderSlot*) { return p1 < 40 ? 40 : p1 > 100 ? 100
                                                                                                  : p1; }

// p1 is the other item's handle and p2 the range. The score is 100 at contact and 0 at p2 or
// beyond; for example, 25000 away with p2 100000 gives 75. A p2 of 0 or less always gives 0.
int32_t EvalDockWhenClose(SceneItem* item, int32_t p1, int32_t p2, OrderSlot*)
{
    SceneItem* other = ItemOf(p1);
    if (!Live(other) || !Live(item))
        return 0;
    return 100 - Percentage(Distance(item, other), p2);
}

// The same closeness score, measured to the ship's leader (secondTarget) instead.
int32_t EvalPullOut(SceneItem* item, int32_t, int32_t p2, OrderSlot*)
{
    SceneItem* leader = item && item->sim ? item->sim->secondTarget.Get() : nullptr;
    if (!Live(leader))
        return 0;
    return 100 - Percentage(Distance(item, leader), p2);
}

// Rises with distance from the leader and reaches 100 at p2 or farther.
int32_t EvalSeekAndDestroy(SceneItem* item, int32_t, int32_t p2, OrderSlot*)
{
    SceneItem* leader = item && item->sim ? item->sim->secondTarget.Get() : nullptr;
    if (!Live(leader))
        return 0;
    return Percentage(Distance(item, leader), p2);
}

// Rises as the ship gets farther from p1's item, reaching 100 at p2.
int32_t EvalStayNear(SceneItem* item, int32_t p1, int32_t p2, OrderSlot*)
{
    SceneItem* other = ItemOf(p1);
    if (!Live(other) || !Live(item))
        return 0;
    return Percentage(Distance(item, other), p2);
}

// p1 is a hull threshold and p2 the watched item's handle, where 0 means the ship itself. The
// score is 100 when the watched item is gone, its hull is below the threshold, or something holds
// a lock stronger than 10.
int32_t EvalSelfPreservation(SceneItem* item, int32_t p1, int32_t p2, OrderSlot*)
{
    SceneItem* watched = WatchedItem(item, p2);
    if (!Live(watched) || !Live(item))
        return 100;
    // A ship set to fight hard holds on longer.
    const double threshold = (item->sim->flags & (0x400 | 0x1000)) ? 0.8 * p1 : p1;
    // For example, with p1 50 a ship with 0x400 or 0x1000 set gives 100 only below hull 40.
    if (watched->sim->hull < threshold)
        return 100;
    const Avatar* avatar = item->avatar;
    if (avatar && avatar->lockedOn.Get() && avatar->lockedAmount > 10)
        return 100;
    return 0;
}

// With p1 60: hull 100 gives 0, hull 80 gives 100 - 50 = 50, and hull 60 gives 100. Below 60 the
// score drops to 0, and a watched item that is gone gives 100.
int32_t EvalProvokedAttack(SceneItem* item, int32_t p1, int32_t p2, OrderSlot*)
{
    SceneItem* watched = WatchedItem(item, p2);
    if (!Live(watched))
        return 100;
    if (p1 >= 100 || watched->sim->hull < p1)
        return 0;
    return 100 - HullShareAbove(watched->sim->hull, p1);
}

int32_t EvalAcquire(SceneItem* item, int32_t, int32_t, OrderSlot*)
{
    // Scores 100 only while the ship has no live leader, so once one is set it gives way to other
    // orders.
    return item && item->sim && Live(item->sim->secondTarget) ? 0 : 100;
}

int32_t EvalDefendObject(SceneItem* item, int32_t p1, int32_t p2, OrderSlot*)
{
    SceneItem* object = ItemOf(p1);
    // The defended item is recorded every time this is scored, whatever the score, and is null
    // when the handle gives none.
    if (item && item->avatar)
        item->avatar->defended = object;
    if (!Live(object) || !object->avatar)
        return 0;
    const int32_t hull = object->sim->hull;
    // Scores 100 only while the object's hull is above 0 and below p2 and a live item is locked
    // onto it.
    return hull > 0 && hull < p2 && Live(object->avatar->lockedOn) ? 100 : 0;
}

int32_t EvalSentryDuty(SceneItem* item, int32_t p1, int32_t, OrderSlot*)
{
    if (!Live(item))
        return 0;
    // kClassMarked is stripped so that the mark bit alone does not make an item count.
    const uint32_t mask = EnemyClassMask(item) & ~kClassMarked;
    // p1 is in hundreds; for example, p1 1500 gives a reach of 150000.
    const double reach = static_cast<double>(p1) * 100.0;
    SceneItem* found = nullptr;
    const int32_t n = CountItems(item, [&](SceneItem* other) {
        const uint32_t flags = other->avatar->classFlags;
        if (!(flags & mask) || (flags & (0x20 | 0x40)) || !other->sim || !(Distance(item, other) < reach))
            return false;
        found = other;
        return true;
    });
    // Exactly one nearby match becomes the leader. The score is 100 only when there is none.
    if (n == 1)
        item->sim->secondTarget = found;
    return n == 0 ? 100 : 0;
}

int32_t EvalDestroyIfTarget(SceneItem* item, int32_t p1, int32_t, OrderSlot*)
{
    SceneItem* leader = item && item->sim ? item->sim->secondTarget.Get() : nullptr;
    // Scores 100 exactly when the leader is p1's item. Without a leader it scores 0.
    return leader && ItemOf(p1) == leader ? 100 : 0;
}

// p1 is used as a class mask and p2 as the count of marked matches that counts as trouble. A p2 of
// 0 or less scores 0.
int32_t EvalWaitForTrouble(SceneItem* item, int32_t p1, int32_t p2, OrderSlot*)
{
    if (p2 <= 0 || !Live(item))
        return 0;
    const uint32_t mask = static_cast<uint32_t>(p1);
    const int32_t n = CountItems(item, [&](SceneItem* other) {
        const uint32_t flags = other->avatar->classFlags;
        return (flags & mask) && (flags & kClassMarked) && !(flags & 0x20);
    });
    const int32_t hull = item->sim->hull;
    // Hull 100 adds nothing to b and hull 80 adds 60. Hull 0 is treated as adding nothing.
    int32_t b = hull == 0 ? 0 : 300 - 3 * hull;
    // For example, with hull 95 and no matches b is 15, giving 85. With hull 90, p2 2 and 3
    // matches, b is 30 + 2 * 100 / 2 = 130, giving 0.
    if (n >= p2)
        b += (n - p2 + 1) * 100 / p2;
    return b > 100 ? 0 : Clamp100(100 - b);
}

int32_t EvalCheckLDA(SceneItem* item, int32_t, int32_t, OrderSlot*)
{
    const ShipInfo* shipInfo = ShipInfoOf(item);
    if (!shipInfo)
        return 0;
    // Never reads past kHardPoints, whatever hardPointCount says.
    const int count = shipInfo->hardPointCount < kHardPoints ? shipInfo->hardPointCount : kHardPoints;
    int32_t score = 0;
    for (int i = 0; i < count; ++i)
        if (!Live(shipInfo->hardPoints[i].target))
            score += 35;
    // 35 per hard point without a live target, so three idle points reach the 100 cap.
    return score > 100 ? 100 : score;
}

int32_t EvalDefendMothership(SceneItem*, int32_t p1, int32_t, OrderSlot*)
{
    // With no mother named the score is 100. Otherwise it is 100 while the mother is live, has an
    // avatar and lacks class bit 0x4000000.
    if (!p1)
        return 100;
    SceneItem* mother = ItemOf(p1);
    if (!Live(mother) || !mother->avatar || (mother->avatar->classFlags & 0x4000000))
        return 0;
    return 100;
}

int32_t EvalHullAbove(SceneItem* item, int32_t p1, int32_t p2, OrderSlot*)
{
    SceneItem* other = WatchedItem(item, p2);
    // The score is HullShareAbove of the watched item's hull (p2, 0 meaning the ship itself) over
    // threshold p1, and 0 when that item is not live.
    return Live(other) ? HullShareAbove(other->sim->hull, p1) : 0;
}

int32_t EvalNearestHostile(SceneItem* item, int32_t p1, int32_t p2, OrderSlot* slot)
{
    constexpr double kReach = 5000000.0;
    if (!Live(item))
        return 0;
    SceneItem* nearest =
        FindNearestItemByFlags(nullptr, static_cast<uint32_t>(p1), static_cast<uint32_t>(p2), item, 0.0f);
    if (!Live(nearest))
        return 0;
    const double d = Distance(item, nearest);
    if (!(d < kReach))
        return 0;
    // The handle goes into the state's first parameter, so when ActivateOrder starts this slot the
    // state begins against the item found.
    if (slot)
        slot->stateParameters[0] = static_cast<int32_t>(ItemHandle(nearest));
    // Linear within the reach: 1,250,000 away gives 75.
    return Clamp100((1.0 - d / kReach) * 100.0);
}

// ---- The player's wing --------------------------------------------------------------

namespace {

// What each command type answers with, and what it needs of the commander.
// The docking reply is text 8: text 18 is the flight HUD's tracking line
// ("TRACKING %i"), which would answer a docking order with a number's
// format.
struct WingReplyRow {
    // The GameText id of the reply for this command type.
    int16_t text;
    // Set when the command needs the commander's navigation target (CommandersTarget).
    uint8_t needsTarget;
    // Set when the command needs the commander's selected target (CommandersLeader).
    uint8_t needsLeader;
    // Set when the reply is formatted with the name of the target or leader. Rows without it reply
    // with fixed text and are always accepted.
    uint8_t namesSubject;
};
constexpr int kWingCommandCount = 9;
// The row index is the command type, 0..8.
constexpr WingReplyRow kWingReplies[kWingCommandCount] = {
    {17, 0, 0, 0},
    {9, 0, 0, 0},
    {10, 0, 1, 1},
    {11, 1, 0, 1},
    {12, 1, 0, 1},
    {13, 0, 0, 0},
    {14, 0, 0, 0},
    {15, 0, 0, 0},
    {8, 1, 0, 1},
};

void CopyReply(const char* text)
{
    // strncpy leaves the copy unterminated when the text fills the buffer, so the last byte is set
    // to NUL by hand.
    std::strncpy(gWingReply, text, kWingReplySize - 1);
    gWingReply[kWingReplySize - 1] = '\0';
}

// While gPlayerShipLost is nonzero, every wing command and AddWingman does nothing.
bool WingFrozen() { return gPlayerShipLost != 0; }

// What a commander (the player's ship) hands on to its wing: its selected
// target is the leader the wing attacks or defends against, its navigation
// target the target it escorts, guards or docks with. (An AI ship keeps its
// leader beside its target; the player's selected target stands in for it.)
} // namespace

SceneItem* CommandersLeader(const SceneItem* commander) { return commander->sim->target.Get(); }

// Refuses only when both items have a ShipInfo and share a side, so a null leader or one without a
// ShipInfo passes.
bool WingMayFight(SceneItem* wingman, SceneItem* chosen)
{
    const ShipInfo* own = ShipInfoOf(wingman);
    const ShipInfo* other = ShipInfoOf(chosen);
    return !(own && other && other->side == own->side);
}

namespace {

SceneItem* CommandersTarget(const SceneItem* commander) { return commander->sim->secondTarget.Get(); }

// The wing's reply with the names put in, on the message log.
void LogWingReply(const char* names)
{
    // 512 more bytes than the reply, matching the names buffers the callers pass.
    char text[kWingReplySize + 512];
    FormatWingReply(text, sizeof text, gWingReply, names, nullptr);
    guiAddMessageLogText(text, 0);
}

// Gives the order and notes it as the wingman's last command on acceptance.
bool OrderWingman(SceneItem* commander, WingSlot& slot, int32_t type)
{
    // A negative result means the wingman refused. Only an accepted command is recorded as the
    // slot's last one.
    if (GiveWingmanOrder(commander, slot.item, type) < 0)
        return false;
    slot.lastCommandType = static_cast<int16_t>(type);
    slot.lastCommandTime = gFrameClock.gameClock;
    return true;
}

bool CrewDamaged(SceneItem* item)
{
    const ShipInfo* shipInfo = ShipInfoOf(item);
    // Wingmen with capability bit 0x80 damaged are skipped by CommandSelectedWingmen and
    // CommandNextWingman, but not by CommandWingmen.
    return shipInfo && (shipInfo->damage.capabilities & 0x80);
}

// CommandWingmen over the slots that pass `take`.
template <typename Take>
void CommandWingmenWhere(SceneItem* commander, int32_t type, Take take)
{
    if (WingFrozen())
        return;
    PruneWingmen();
    // When no wingman takes the order, the refusal the reply holds ("No
    // target selected.") is what the player hears: without it the order
    // would go unanswered. (A wingman without a ShipInfo refuses without a
    // word.)
    bool accepted = false, refused = false;
    for (WingSlot& slot : gWingSlots) {
        // A wingman whose last command was already type 8 is not given type 8 again.
        if (!slot.item || !take(slot) || (type == 8 && slot.lastCommandType == 8))
            continue;
        if (OrderWingman(commander, slot, type))
            accepted = true;
        else
            refused = refused || ShipInfoOf(slot.item);
    }
    // With no wingman, or only wingmen without a ShipInfo, nothing is logged. After a refusal the
    // log shows the refusal text WingmanReply left in gWingReply.
    if (!accepted && !refused)
        return;
    char names[512];
    ListWingmenNames(names, sizeof names);
    LogWingReply(names);
}

} // namespace

void PruneWingmen()
{
    for (WingSlot& slot : gWingSlots)
        if (slot.item && !Live(slot.item))
            slot.item = nullptr;
}

void AddWingman(SceneItem* item)
{
    if (WingFrozen() || !item)
        return;
    PruneWingmen();
    // An item already in the wing is not added twice. When every slot is taken the item is not
    // added.
    for (const WingSlot& slot : gWingSlots)
        if (slot.item == item)
            return;
    for (WingSlot& slot : gWingSlots) {
        if (!slot.item) {
            slot.item = item;
            slot.selected = 0;
            return;
        }
    }
}

// A small formatter. Each %s takes first, then second, and a null argument or a third %s inserts
// nothing. Any other % is copied as it is. Output stops at capacity - 1 and the length written is
// returned; for example, "%s ready" with "Alpha" gives "Alpha ready", length 11.
size_t FormatWingReply(char* out, size_t capacity, const char* format, const char* first, const char* second)
{
    if (!out || capacity == 0)
        return 0;
    size_t length = 0;
    auto put = [&](char c) {
        if (length + 1 < capacity)
            out[length++] = c;
    };
    const char* arguments[2] = {first ? first : "", second ? second : ""};
    int used = 0;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') { // a literal %, copied as it stands
            put(*p++);
            put(*p);
            continue;
        }
        if (p[0] == '%' && p[1] == 's') {
            for (const char* a = used < 2 ? arguments[used] : ""; *a; ++a)
                put(*a);
            ++used;
            ++p;
            continue;
        }
        put(*p);
    }
    // length stays below capacity, so the terminator always fits.
    out[length] = '\0';
    return length;
}

int16_t WingReplyText(int32_t type)
{
    return type >= 0 && type < kWingCommandCount ? kWingReplies[type].text : int16_t{-1};
}

// Builds the reply in gWingReply and returns whether the wingman takes the command. Type 2 is
// refused when the leader is on the wingman's side; type 3 is refused when it is on another side.
bool WingmanReply(SceneItem* commander, SceneItem* wingman, int32_t type)
{
    const ShipInfo* wing = ShipInfoOf(wingman);
    if (!wing || !commander || !commander->sim || type < 0 || type >= kWingCommandCount)
        return false;
    SceneItem* leader = CommandersLeader(commander);
    SceneItem* target = CommandersTarget(commander);
    const ShipInfo* leaderInfo = ShipInfoOf(leader);
    if (type == 2 && !WingMayFight(wingman, leader)) {
        CopyReply(GameText(kTextWingOwnSideLeader));
        return false;
    }
    if (type == 3 && leaderInfo && leaderInfo->side != wing->side) {
        CopyReply(GameText(kTextWingOtherSideLeader));
        return false;
    }
    const WingReplyRow& row = kWingReplies[type];
    if (!row.namesSubject) {
        CopyReply(GameText(row.text));
        return true;
    }
    if (row.needsTarget && !target) {
        CopyReply(GameText(kTextWingNoTarget));
        return false;
    }
    if (row.needsLeader && !leader) {
        CopyReply(GameText(kTextWingNoLeader));
        return false;
    }
    const ShipInfo* subject = ShipInfoOf(row.needsTarget ? target : leader);
    const char* name = subject ? subject->name : wingman->avatar ? wingman->avatar->label
                                                                 : nullptr;
    // With no name to hand, the command is accepted and gWingReply is left unchanged.
    if (!name)
        return true;
    // The reply text is the format: its first %s is replaced by "%s", kept for LogWingReply to
    // fill with the wingman names, and a second %s by the subject's name.
    FormatWingReply(gWingReply, kWingReplySize, GameText(row.text), "%s", name);
    return true;
}

// Returns the slot index used, or -1 on refusal. Every type except 7 undocks the wingman first.
int32_t GiveWingmanOrder(SceneItem* commander, SceneItem* wingman, int32_t type)
{
    if (!WingmanReply(commander, wingman, type))
        return -1;
    if (type != 7)
        UndockItem(wingman);
    ShipInfo* shipInfo = ShipInfoOf(wingman);
    Sim* sim = wingman->sim;
    // With no slot named FollowPlayer and none free this yields 0, the standing order's slot.
    const int32_t n = FindOrAddOrderSlot(shipInfo, "FollowPlayer");
    // EvalDefault with p1 5 clamps up to 40, so once scored the slot holds 40 * 100 = 4000.
    SetOrderSlot(shipInfo, n, 0, 0, 0, 100, EvalDefault, 5, 0);
    OrderSlot& slot = shipInfo->orders[n];
    // A lastScore set ahead of scoring, so this order starts with a score rather than 0.
    slot.lastScore = 100;
    SceneItem* target = CommandersTarget(commander);
    SceneItem* leader = CommandersLeader(commander);
    switch (type) {
    case 1: SetOrderState(shipInfo, n, 43, static_cast<int32_t>(ItemHandle(commander)), 0, 0); break;
    case 2:
        SetOrderState(shipInfo, n, 45, 0, 0, 0);
        sim->secondTarget = leader;
        sim->target = leader;
        // The same bits make EvalSelfPreservation hold on until hull drops to 0.8 of its
        // threshold.
        sim->flags |= 0x400 | 0x1000;
        break;
    case 3:
        SetOrderState(shipInfo, n, 27, 0, 0, 0);
        if (wingman->avatar)
            wingman->avatar->defended = target;
        break;
    case 4:
        // A target with a ShipInfo is escorted by handle through state 42. Any other target is
        // approached as the ship's target through state 49.
        if (ShipInfoOf(target)) {
            SetOrderState(shipInfo, n, 42, static_cast<int32_t>(ItemHandle(target)), 0, 0);
        } else {
            SetOrderState(shipInfo, n, 49, 0, 0, 0);
            sim->target = target;
        }
        break;
    case 5: SetOrderState(shipInfo, n, 61, 0, 0, 0); break;
    case 6:
        SetOrderState(shipInfo, n, 33, 0, 0, 0);
        if (target)
            sim->target = target;
        // Fight it as a leader does (0x1000 alone would be the flight style).
        sim->flags = (sim->flags & ~kStyleMask) | kStyleLeader;
        break;
    case 7:
        // Weight 0 makes the slot's next scoring 0, so on that scoring any order with a positive
        // score takes over.
        slot.weight = 0;
        SetOrderState(shipInfo, n, 61, 0, 0, 0);
        break;
    case 8:
        SetOrderState(shipInfo, n, 13, 0, 0, 0);
        if (target)
            sim->target = target;
        break;
    default: break;
    }
    // Activated at once rather than waiting for the next scoring.
    ActivateOrder(wingman, n);
    return n;
}

// For example, two wingmen give "Alpha, Beta ", with a trailing space. With no wingman that has a
// ShipInfo the result is empty, and it is truncated to fit capacity.
void ListWingmenNames(char* out, size_t capacity)
{
    if (!out || capacity == 0)
        return;
    out[0] = '\0';
    size_t length = 0;
    auto append = [&](const char* text) {
        for (; *text && length + 1 < capacity; ++text)
            out[length++] = *text;
        out[length] = '\0';
    };
    bool first = true;
    for (const WingSlot& slot : gWingSlots) {
        const ShipInfo* shipInfo = ShipInfoOf(slot.item);
        if (!shipInfo)
            continue;
        if (!first)
            append(", ");
        append(shipInfo->name ? shipInfo->name : "");
        first = false;
    }
    if (!first)
        append(" ");
}

void CommandWingmen(SceneItem* commander, int32_t type)
{
    // Every wing slot is offered the command.
    CommandWingmenWhere(commander, type, [](const WingSlot&) { return true; });
}

void CommandSelectedWingmen(SceneItem* commander, int32_t type)
{
    // Only selected wingmen whose crew capability is undamaged are offered the command.
    CommandWingmenWhere(commander, type,
                        [](const WingSlot& slot) { return slot.selected && !CrewDamaged(slot.item); });
}

// Recomputes each wingman's reply to its last command without reissuing it, so only the last
// wingman's reply remains in gWingReply, and it is logged once.
void RegroupWingmen(SceneItem* commander)
{
    if (WingFrozen())
        return;
    PruneWingmen();
    bool any = false;
    for (const WingSlot& slot : gWingSlots) {
        if (!slot.item)
            continue;
        WingmanReply(commander, slot.item, slot.lastCommandType);
        any = true;
    }
    if (!any)
        return;
    char names[512];
    ListWingmenNames(names, sizeof names);
    LogWingReply(names);
}

void CommandNextWingman(SceneItem* commander, int32_t type)
{
    if (WingFrozen())
        return;
    PruneWingmen();
    for (int step = 0; step < kWingSlotCount; ++step) {
        // Adding kWingSlotCount keeps the index non-negative. For example, with 4 slots and
        // gNextWingman -1, step 0 gives slot 3.
        const int32_t i = ((gNextWingman % kWingSlotCount) + kWingSlotCount + step) % kWingSlotCount;
        WingSlot& slot = gWingSlots[i];
        if (!slot.item || CrewDamaged(slot.item))
            continue;
        // Advanced before the order is given, so a refusal still moves on. Only the first usable
        // wingman is tried, and a refusal logs nothing.
        gNextWingman = (i + 1) % kWingSlotCount;
        if (OrderWingman(commander, slot, type)) {
            const ShipInfo* shipInfo = ShipInfoOf(slot.item);
            char name[128];
            // Logs this wingman's name followed by a space as the names filling the reply.
            FormatWingReply(name, sizeof name, "%s ", shipInfo->name, nullptr);
            LogWingReply(name);
        }
        return;
    }
}
