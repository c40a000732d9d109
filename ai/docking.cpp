// Dock points, coupling and undocking: the port list of a ShipInfo, the
// pair reservation, the coupling and its undoing, the coupled child's ride,
// and the player's ship parting into a drifting hull and a flying command
// section, whose docking again merges the two into one item.
// Not here: the AI states that steer a ship to a port.
#include "ai/docking.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "ai/aistate.h"
#include "ai/orders.h"
#include "ai/weapons.h"
#include "script/operands.h"
#include "script/symbols.h"
#include "script/vitalobjects.h"
#include "ui/contacts.h"
#include "ui/shiplog.h"
#include "view/cameras.h"
#include "view/lwoloader.h"
#include "view/markerlights.h"
#include "view/renderpasses.h"
#include "system/frameclock.h"
#include "world/actions.h"
#include "world/behaviours.h"
#include "world/collisions.h"
#include "world/floatingorigin.h"
#include "world/itemmessages.h"
#include "world/messagehandler.h"
#include "world/messages.h"
#include "world/physics.h"
#include "world/playerinput.h"
#include "world/pools.h"
#include "world/responses.h"
#include "world/scenelist.h"
#include "world/shipsystems.h"

// Written by UpdateCoupledShip each frame the controlled item rides as a follower, holding its
// carrier; nothing in this file clears it.
void* gCoupledShipMarker = nullptr;
// Written by UpdateCoupledShip when the controlled item's carrier has kItemCarriesDocked, the flag
// SetupCommandModule gives the command section; nothing here clears it.
void* gRemoteLinkMarker = nullptr;
// The last score DockAlignment gave inside TryDockOnContact, reset to zero at each call, so it
// stays zero when no port pair came within kCoupleDistance; with orthonormal rows it lies between
// one third and one.
float gDockAlignment = 0.0f;
int32_t gScriptDocking = 0;

namespace {

// TryDockOnContact compares the straight-line distance between the two ports' world positions
// against this, strictly below.
constexpr float kCoupleDistance = 3200.0f; // ports closer than this may couple
constexpr float kCoupleAlignment = 0.9f;   // and lined up better than this
constexpr uint16_t kDockDamage = 0x400;    // damaged capability: dock ports
constexpr float kPushMinimum = 1000.0f;    // undocking push, speed bounds
constexpr float kPushMaximum = 12000.0f;
// Both UndockItem and SeparateCommandSection post kMsgUnlink to each of the two items with this
// delay.
constexpr int32_t kUndockLinkDelay = 50; // hundredths before the kind-8 message
constexpr int32_t kJumpAlongDelay = 6;   // hundredths before the docked ships jump
constexpr int16_t kLogDocked = 4;
constexpr int16_t kLogUndocked = 5;
// UndockItem returns without unlinking anything when the item's sim carries this flag.
constexpr uint32_t kSimLinkLocked = 0x8000000;
constexpr uint32_t kSimSentHome = 0x20000000; // goes home once it docks
constexpr int32_t kSoundDocked = 30;
constexpr int32_t kSoundUndocked = 42;
constexpr int32_t kSoundSpread = 2000;
constexpr int16_t kHomeRounds = 4; // rounds, magazine size and magazines of a refill
constexpr int32_t kHomeSlot = 1;
constexpr int32_t kHomePriority = 80; // the weight and the evaluator's score
constexpr int32_t kLagrangeState = 17;

// The command section: the hull left behind and the section's own shape,
// each loaded once; the section's make-up.
constexpr const char* kHullShape = "zqk\\resource\\shapes\\corvasm_sanshead.lwo";
constexpr const char* kCommandShape = "zqk\\resource\\shapes\\command_rto.lwo";
constexpr int16_t kPlayerShipKind = 0;
constexpr int16_t kCommandKind = 2;
constexpr int16_t kItemCarriesDocked = 0x2; // a controlled item coupled to it counts as docked
constexpr uint32_t kCommandAvatarFlags = 0x20006;
constexpr uint32_t kSidesAndFactions = 0x30001FC0;
constexpr float kCommandMass = 1200.0f;
constexpr float kCommandAhead = 8000.0f;         // placed this far ahead of the ship
constexpr float kCommandPush = 1000.0f;          // and this much faster along its axis
constexpr float kSeparationShotSpeed = 50000.0f; // the director watches slower partings
constexpr int32_t kOrderSlot = 1;
constexpr int32_t kStopState = 65;
constexpr int32_t kDriftState = 62;
constexpr int32_t kIdleState = 61;
constexpr int32_t kHullRejoinPoint = 2; // the hull's third port takes the section back

// A section's shape, loaded once in the 3D framework's life: the loader
// finds a model it made before in the framework's model registry. The
// game keeps no pointer of its own, since the framework frees its models
// at every mission's end and the next mission's separation needs them anew.
hx_model* LoadSectionShape(const char* path)
{
    // The loader fills the size out-parameter, which is dropped; only the model pointer is
    // returned.
    int32_t size = 0;
    return LWO2HXM(path, nullptr, &size);
}

// Gives order slot 1 the named order (its priority, which weighs the
// evaluator's score, and the state it runs) and makes it current.
void SetStandingOrder(SceneItem* item, const char* name, int32_t priority, int32_t state)
{
    ShipInfo* info = item->sim->shipInfo;
    info->orders[kOrderSlot].name = name;
    SetOrderSlot(info, kOrderSlot, 0, 0, 0, priority, EvalDefault, 0, 0);
    SetOrderState(info, kOrderSlot, state, 0, 0, 0);
    ActivateOrder(item, kOrderSlot);
}

// Points the script symbol (when there is one) at the item, both ways.
void GiveSymbol(ScriptSymbol* symbol, SceneItem* item)
{
    if (!symbol)
        return;
    SetSymbolObject(symbol, item);
    // Both directions are set; MergeDockedParts and SeparateCommandSection clear the old item's
    // field before calling this, so only one item holds the symbol.
    item->symbol = symbol;
}

DockPoint* FirstPoint(const SceneItem* item)
{
    // Null for any item without a sim or ship info, so every list walk here does nothing for such
    // items.
    return item && item->sim && item->sim->shipInfo ? item->sim->shipInfo->dockPoints : nullptr;
}

bool DockingOut(const SceneItem* item)
{
    // A set dock-damage capability bit blocks both CoupleAtDockPoints and UndockItem for either
    // ship of the pair.
    return item->sim && item->sim->shipInfo && (item->sim->shipInfo->damage.capabilities & kDockDamage);
}

// The point's position in world axes (item position + turned offset).
Vector3d PortWorldPosition(const SceneItem* item, const DockPoint* point)
{
    // Offsets are stored already multiplied by 100 by AddDockPoint; the sum is done in the double
    // precision of the world position.
    Vector3 turned;
    MatRotateVec(item->sim->matrix, Vector3{point->x, point->y, point->z}, turned);
    const WorldPosition& p = item->sim->position;
    return {p.x + turned.x, p.y + turned.y, p.z + turned.z};
}

// Present, free, neither engaged nor reserved: a point a reservation may take.
bool Reservable(const DockPoint* point)
{
    // Unlike DockPointsFree, this test looks at the reservation bit and ignores kDockFollows.
    return point && (point->flags & kDockFree) && !(point->flags & (kDockEngaged | kDockReserved));
}

// The n-th point, or null past the end of the list (n < 0 too).
DockPoint* ExactPoint(const SceneItem* item, int32_t n)
{
    // Unlike NthDockPoint, which stops on the last point: with three points, n = 5 gives null here
    // but the third point there.
    if (n < 0)
        return nullptr;
    DockPoint* point = FirstPoint(item);
    for (; point && n > 0; --n)
        point = point->next;
    return point;
}

void DropStaleReservations(const SceneItem* item)
{
    // A reservation whose handle no longer yields the reserving item is cleared, so a vanished
    // ship cannot keep ports blocked.
    for (DockPoint* point = FirstPoint(item); point; point = point->next)
        if ((point->flags & kDockReserved) && !point->reservedBy.Get()) {
            point->flags &= ~kDockReserved;
            point->reservedBy = nullptr;
        }
}

// Saves the item's control and per-frame routines before MakeFollower or HandOverControl overwrite
// them; UnlinkDockPoints restores from these fields. Both points of a pair are engaged, each
// naming the other.
void EngagePoint(DockPoint* own, SceneItem* item, DockPoint* partner, SceneItem* partnerItem)
{
    own->flags |= kDockEngaged;
    own->savedControl = item->control;
    own->savedPerFrame = item->perFrame;
    own->partnerPoint = partner;
    own->partnerItem = partnerItem;
}

// Only the per-frame routine changes; the follower's control routine stays. UpdateCoupledShip
// finds the carrier through ownDockPoint.
void MakeFollower(SceneItem* item, DockPoint* point)
{
    point->flags |= kDockFollows;
    item->perFrame = UpdateCoupledShip;
    item->avatar->ownDockPoint = point;
}

// Control hand-over: `taker` flies on with the giver's saved routines and
// the giver rides along as the follower.
void HandOverControl(SceneItem* taker, DockPoint* takerPoint, SceneItem* giver, DockPoint* giverPoint)
{
    // The giver's saved routines are its own from before the coupling, since EngagePoint took them
    // first, so the taker flies as the giver flew.
    taker->control = giverPoint->savedControl;
    taker->perFrame = giverPoint->savedPerFrame;
    if (giver == gPlayerItem)
        gControlledItem = taker;
    // The taker may have been made the follower moments earlier by MakeFollower; that state is
    // undone here.
    takerPoint->flags &= ~kDockFollows;
    taker->avatar->ownDockPoint = nullptr;
    giverPoint->flags |= kDockFollows;
    // Unlike MakeFollower, the giver loses its control routine as well as its per-frame one.
    giver->control = UpdateCoupledShip;
    giver->perFrame = UpdateCoupledShip;
    giver->avatar->ownDockPoint = giverPoint;
}

// kDockFree and mergeModel are kept, so the port can couple again and still carries its merge
// model.
void ClearDockLink(DockPoint* point)
{
    point->flags &= ~(kDockEngaged | kDockFollows | kDockReserved);
    point->partnerPoint = nullptr;
    point->partnerItem = nullptr;
    point->savedControl = nullptr;
    point->savedPerFrame = nullptr;
    point->reservedBy = nullptr;
}

// Two parts become one: c, whose point carries the whole model, takes it
// and the player's identity when d had it; d goes.
void MergeDockedParts(SceneItem* c, DockPoint* point, SceneItem* d)
{
    // The contact removed is c's when d is the controlled item, otherwise d's.
    RemoveContact(d == gControlledItem ? c : d);
    if (d == gControlledItem)
        gControlledItem = c;
    // c becomes both player and controlled item when it already carries the ship systems or when d
    // was the player's item.
    const bool systems = CarriesShipSystems(c);
    if (systems || d == gPlayerItem) {
        gControlledItem = gPlayerItem = c;
        if (!systems) {
            // Read before CopySimCounters runs; when d carried the systems, the systems ship moves
            // to c along with the counters.
            const bool carried = CarriesShipSystems(d);
            CopySimCounters(d, c);
            if (carried)
                gShipSystems.systemsShip = c;
        }
        // What c flies with once the link ends.
        point->savedControl = CONTROL_MAIN;
        point->savedPerFrame = SIM_MAIN;
        // d's field is cleared before the symbol moves, so the RemoveVitalObject check below finds
        // nothing for d and the player's symbol is not removed with d.
        ScriptSymbol* symbol = d->symbol;
        d->symbol = nullptr;
        GiveSymbol(symbol, c);
        for (ScriptSymbol* player : {gBuiltinSymbols.kelvaBody, gBuiltinSymbols.kelvaHead})
            if (player)
                SetSymbolObject(player, c);
    }
    // Done on every merge, player or not: c takes the model the point kept, such as the whole ship
    // model SeparateCommandSection stores on the hull's rejoin point.
    SetItemModel(c, point->mergeModel);
    if (d->symbol)
        RemoveVitalObject(d->symbol);
    PostItemMessage(d->receiver, d->receiver, 0, kMsgDelete, 0, nullptr);
}

const char* NameOf(const SceneItem* item)
{
    // Items without a sim, ship info or name are logged with an empty name.
    return item->sim && item->sim->shipInfo && item->sim->shipInfo->name ? item->sim->shipInfo->name : "";
}

} // namespace

int32_t CountSetBits(uint32_t word)
{
    // A mask of 0b1011 gives 3; ReserveDockPointPair sums two of these to rank port pairs.
    return std::popcount(word);
}

Matrix4 DockPointWorldFrame(const Matrix4& partnerMatrix, const DockPoint* ownPoint, const DockPoint* partnerPoint)
{
    // From the partner's axes, turns to the partner port's direction (yaw, then pitch), turns 180
    // degrees so the result faces back into that port, then undoes the own port's pitch and yaw in
    // reverse order: the orientation the own item needs for its port to face the partner port.
    // With all four angles zero it is the partner matrix turned 180 degrees about Y.
    Matrix4 frame = partnerMatrix;
    MatRotY(partnerPoint->yaw, frame);
    MatRotX(partnerPoint->pitch, frame);
    MatRotY(180.0f, frame);
    MatRotX(-ownPoint->pitch, frame);
    MatRotY(-ownPoint->yaw, frame);
    return frame;
}

float DockAlignment(const Matrix4& a, const Matrix4& b)
{
    // Row r's first three entries, one axis of the matrix.
    auto row = [](const Matrix4& m, int r) { return Vector3{m.m[r * 4], m.m[r * 4 + 1], m.m[r * 4 + 2]}; };
    // The first two row pairs count by absolute dot product, the third with its sign, plus 3, over
    // 6: identical axes give (1+1+1+3)/6 = 1; a 180-degree roll flips rows 0 and 1 and still gives
    // 1; opposite third rows with the others matching give (1+1-1+3)/6 ≈ 0.67, below
    // kCoupleAlignment.
    return (std::fabs(VecDot(row(a, 0), row(b, 0))) + std::fabs(VecDot(row(a, 1), row(b, 1))) +
            VecDot(row(a, 2), row(b, 2)) + 3.0f) /
           6.0f;
}

// Returns null without a ship info or when allocation fails. Zeroing leaves partner, reservation,
// saved routines, merge model and next empty; flags hold only what the caller passes.
DockPoint* AddDockPoint(SceneItem* item, uint32_t flags, uint32_t mask, float yaw, float pitch, int32_t kind, float x, float y, float z, int32_t priority)
{
    if (!item || !item->sim || !item->sim->shipInfo)
        return nullptr;
    auto* point = static_cast<DockPoint*>(AllocMemory(sizeof(DockPoint)));
    if (!point)
        return nullptr;
    std::memset(point, 0, sizeof *point);
    // Offsets arrive in units a hundredth of the stored ones: y = -13 is stored as -1300.
    point->x = x * 100.0f;
    point->y = y * 100.0f;
    point->z = z * 100.0f;
    point->pitch = pitch;
    point->yaw = yaw;
    point->kind = kind;
    point->mask = mask;
    point->flags = flags;
    point->priority = priority;
    // Appended at the tail, so a point's index in ExactPoint and NthDockPoint is its order of
    // adding.
    DockPoint** tail = &item->sim->shipInfo->dockPoints;
    while (*tail)
        tail = &(*tail)->next;
    *tail = point;
    // Without a model root yet, the bounds wait for AttachDockPointsToModel.
    if (item->avatar && item->avatar->root)
        AddHullBoundsPoint(item->avatar->root, Vector3{point->x, point->y, point->z});
    return point;
}

void AttachDockPointsToModel(SceneItem* item)
{
    // For ships whose points were added before their model root existed: every point's offset goes
    // into the root's hull bounds.
    if (!item || !item->avatar || !item->avatar->root)
        return;
    for (DockPoint* point = FirstPoint(item); point; point = point->next)
        AddHullBoundsPoint(item->avatar->root, Vector3{point->x, point->y, point->z});
}

// n <= 0 gives the first point; an n past the end stops on the last point rather than null;
// predecessor receives the point before the result, null for the first. An empty list gives null.
DockPoint* NthDockPoint(SceneItem* item, int32_t n, DockPoint** predecessor)
{
    DockPoint* before = nullptr;
    DockPoint* point = FirstPoint(item);
    for (; point && point->next && n > 0; --n) {
        before = point;
        point = point->next;
    }
    if (predecessor)
        *predecessor = before;
    return point;
}

// Through NthDockPoint's clamping, an index past the end frees the last point; DisableDockPoint
// below behaves the same.
void EnableDockPoint(SceneItem* item, int32_t n)
{
    if (DockPoint* point = NthDockPoint(item, n, nullptr))
        point->flags |= kDockFree;
}

void DisableDockPoint(SceneItem* item, int32_t n)
{
    if (DockPoint* point = NthDockPoint(item, n, nullptr))
        point->flags &= ~kDockFree;
}

int32_t CountDockPoints(const SceneItem* item)
{
    int32_t n = 0;
    for (const DockPoint* point = FirstPoint(item); point; point = point->next)
        ++n;
    return n;
}

SceneItem* FindDockedItem(const SceneItem* ship, const SceneItem* other)
{
    // With other null, returns the partner of the first engaged point, which is null if that
    // partner's handle no longer yields an item, even when later points have partners.
    for (DockPoint* point = FirstPoint(ship); point; point = point->next) {
        if (!(point->flags & kDockEngaged))
            continue;
        SceneItem* partner = point->partnerItem.Get();
        if (!other)
            return partner;
        if (partner == other)
            return partner;
    }
    return nullptr;
}

std::vector<SceneItem*> CoupledPartners(SceneItem* item)
{
    std::vector<SceneItem*> partners;
    // Engaged points whose partner handle yields nothing are left out, so the vector may be
    // shorter than the number of engaged points.
    for (DockPoint* point = FirstPoint(item); point; point = point->next)
        if (SceneItem* partner = (point->flags & kDockEngaged) ? point->partnerItem.Get() : nullptr)
            partners.push_back(partner);
    return partners;
}

int32_t DockPointsFree(SceneItem* a, SceneItem* b, int32_t i, int32_t j)
{
    // Reservations are not looked at here, only the free, engaged and following bits; a negative
    // or past-end index gives 0. The result is 255 or 0.
    auto free = [](const DockPoint* p) { return p && (p->flags & kDockFree) && !(p->flags & (kDockEngaged | kDockFollows)); };
    return free(ExactPoint(a, i)) && free(ExactPoint(b, j)) ? 255 : 0;
}

void ReserveDockPointPair(SceneItem* a, SceneItem* b, int32_t* i, int32_t* j)
{
    // Indices are in and out: on entry a wanted pair, on return the reserved pair or -1 and -1.
    if (!a || !b || !a->sim || !b->sim || !a->sim->shipInfo || !b->sim->shipInfo) {
        *i = *j = -1;
        return;
    }
    // Stale reservations go first so ports held by vanished ships count as reservable.
    DropStaleReservations(a);
    DropStaleReservations(b);
    // A wanted pair is reserved only when both ports pass Reservable; their masks are not compared
    // on this path. Otherwise the search below runs over all ports.
    if (*i >= 0 && *j >= 0) {
        DockPoint* pa = ExactPoint(a, *i);
        DockPoint* pb = ExactPoint(b, *j);
        const bool okA = Reservable(pa), okB = Reservable(pb);
        if (okA && okB) {
            pa->flags |= kDockReserved;
            pb->flags |= kDockReserved;
            pa->reservedBy = b;
            pb->reservedBy = a;
            return;
        }
        if (!okA)
            *i = -1;
        if (!okB)
            *j = -1;
    }
    *i = *j = -1;
    DockPoint *bestA = nullptr, *bestB = nullptr;
    // The search keeps the pair with the fewest set mask bits in total, the most specific match;
    // strict < keeps the first found on ties. Masks 0b1 and 0b11 (3 bits) win over 0b11 and 0b11
    // (4). Starting at 64, two all-ones masks (32 + 32) are never picked.
    int32_t best = 64;
    int32_t n = 0;
    for (DockPoint* pa = FirstPoint(a); pa; pa = pa->next, ++n) {
        int32_t m = 0;
        for (DockPoint* pb = FirstPoint(b); pb; pb = pb->next, ++m) {
            if (!Reservable(pa) || !Reservable(pb) || !(pa->mask & pb->mask))
                continue;
            const int32_t bits = CountSetBits(pa->mask) + CountSetBits(pb->mask);
            if (bits < best) {
                best = bits;
                bestA = pa;
                bestB = pb;
                *i = n;
                *j = m;
            }
        }
    }
    // No pair shares a mask bit: both indices stay -1 and nothing is reserved.
    if (!bestA)
        return;
    bestA->flags |= kDockReserved;
    bestB->flags |= kDockReserved;
    // Each point records the other item as its reserver.
    bestA->reservedBy = b;
    bestB->reservedBy = a;
}

void ReleaseDockReservations(SceneItem* item, ShipInfo* shipInfo)
{
    if (!item || !item->sim || !item->sim->shipInfo)
        return;
    (void)shipInfo;
    // Only item's own ports are cleared: those reserved by a ship whose ship info is shipInfo, and
    // those whose reserver no longer exists; other reservations stay.
    for (DockPoint* point = item->sim->shipInfo->dockPoints; point; point = point->next) {
        if (!(point->flags & kDockReserved))
            continue;
        SceneItem* by = point->reservedBy.Get();
        const bool mine = by && by->sim && by->sim->shipInfo == shipInfo;
        if (!by || mine) {
            point->flags &= ~kDockReserved;
            point->reservedBy = nullptr;
        }
    }
}

int32_t CoupleAtDockPoints(SceneItem* a, SceneItem* b, DockPoint* pa, DockPoint* pb, int32_t bias)
{
    // Reservations are not checked, so a port reserved for a third ship can still couple here.
    if (!a || !b || !pa || !pb || a == b || !a->avatar || !b->avatar || !a->sim || !b->sim)
        return 0;
    if (DockingOut(a) || DockingOut(b) || !(pa->mask & pb->mask))
        return 0;
    auto free = [](const DockPoint* p) { return (p->flags & kDockFree) && !(p->flags & kDockEngaged); };
    if (!free(pa) || !free(pb))
        return 0;
    // When the player's ship couples to an item under a remote link, that link is released first.
    if ((a == gPlayerItem && b->avatar->remoteLinked) || (b == gPlayerItem && a->avatar->remoteLinked))
        ReleaseRemoteLink(gPlayerItem);
    // The controlled ship leaves AI control and its target is committed before the coupling takes
    // over its routines.
    if (a == gControlledItem || b == gControlledItem) {
        gControlledItem->sim->flags &= ~kSimAiControl;
        CommitPlayerTarget();
    }
    // Both points save their routines before MakeFollower or HandOverControl replace any.
    EngagePoint(pa, a, pb, b);
    EngagePoint(pb, b, pa, a);
    SceneItem* follower = a;
    // b follows when its priority is below a's plus bias, else a does, ties included: pa 70, pb
    // 50, bias 0 makes b follow; pa 20, pb 40, bias 30 makes b follow too, since 40 < 50.
    if (pb->priority < pa->priority + bias) {
        MakeFollower(b, pb);
        follower = b;
    } else {
        MakeFollower(a, pa);
    }
    a->avatar->dockPartner = b;
    b->avatar->dockPartner = a;
    // When the hands-control port's side has the higher priority, the other side takes its
    // routines and it rides as follower instead; with equal sums neither branch runs.
    if ((pb->flags & kDockHandsControl) && pa->priority + bias < pb->priority) {
        HandOverControl(a, pa, b, pb);
        follower = b;
    } else if ((pa->flags & kDockHandsControl) && pb->priority < pa->priority + bias) {
        HandOverControl(b, pb, a, pa);
        follower = a;
    }
    // The item whose point holds a merge model is c and stays; the other is merged away. When both
    // points hold one, b's wins.
    if (pb->mergeModel || pa->mergeModel)
        MergeDockedParts(pb->mergeModel ? b : a, pb->mergeModel ? pb : pa, pb->mergeModel ? a : b);
    // The follower is placed at once and its avatar matrix copied from the new sim matrix, so the
    // coupled pose shows from this frame.
    UpdateCoupledShip(follower);
    std::memcpy(&follower->avatar->matrix, &follower->sim->matrix, sizeof(Matrix4));
    // Each side flagged kSimSentHome gets its going-home order, with the other as the carrier
    // whose guided weapons are refilled.
    if (a->sim->flags & kSimSentHome)
        SendItemHome(a, b);
    if (b->sim->flags & kSimSentHome)
        SendItemHome(b, a);
    AddShipLogEntry(kLogDocked, NameOf(a), NameOf(b));
    // Each side's deletion depends only on its own point's delete bits, either of the two.
    const bool deleteA = pa->flags & (kDockDeleteA | kDockDeleteB);
    const bool deleteB = pb->flags & (kDockDeleteA | kDockDeleteB);
    if (deleteA)
        DeleteSceneItem(a);
    if (deleteB)
        DeleteSceneItem(b);
    return 1;
}

int32_t TryDockOnContact(SceneItem* a, SceneItem* b)
{
    gDockAlignment = 0.0f;
    if (!a || !b || !a->sim || !b->sim)
        return 0;
    // A pair is tried only when masks share a bit and neither port is engaged; reservations are
    // not looked at.
    for (DockPoint* p = FirstPoint(a); p; p = p->next) {
        for (DockPoint* r = FirstPoint(b); r; r = r->next) {
            if (!(p->mask & r->mask) || (p->flags & kDockEngaged) || (r->flags & kDockEngaged))
                continue;
            const Vector3d wp = PortWorldPosition(a, p), wr = PortWorldPosition(b, r);
            const double dx = wr.x - wp.x, dy = wr.y - wp.y, dz = wr.z - wp.z;
            // Ports 3000 apart pass; 3200 or more do not.
            if (std::sqrt(dx * dx + dy * dy + dz * dz) >= kCoupleDistance)
                continue;
            // Compares a's actual axes with the axes a would need for port p to face port r; above
            // 0.9 the coupling is tried with no bias, and the first success ends the search.
            gDockAlignment = DockAlignment(a->sim->matrix, DockPointWorldFrame(b->sim->matrix, p, r));
            if (gDockAlignment > kCoupleAlignment && CoupleAtDockPoints(a, b, p, r, 0)) {
                PlayItemSound(a, kSoundDocked, kSoundSpread);
                return 1;
            }
        }
    }
    return 0;
}

void UnlinkDockPoints(DockPoint* point)
{
    // Either point of a pair may be passed; a point without a partner does nothing.
    if (!point || !point->partnerPoint)
        return;
    // p is the follower's own point, q the leader's; each item is read from the other side's
    // point, so a side whose handle yields nothing is skipped.
    DockPoint* p = (point->flags & kDockFollows) ? point : point->partnerPoint; // follower's
    DockPoint* q = p->partnerPoint;                                             // leader's
    SceneItem* follower = q->partnerItem.Get();
    SceneItem* leader = p->partnerItem.Get();
    if (leader) {
        // Each side gets back the routines it had at coupling, which undoes a hand-over's swap;
        // for MergeDockedParts' c these are main control and simulation.
        leader->control = q->savedControl;
        leader->perFrame = q->savedPerFrame;
        leader->avatar->dockPartner = nullptr;
        leader->avatar->ownDockPoint = nullptr;
    }
    if (follower) {
        follower->control = p->savedControl;
        follower->perFrame = p->savedPerFrame;
        follower->avatar->dockPartner = nullptr;
        follower->avatar->ownDockPoint = nullptr;
        if (leader)
            follower->sim->velocity = leader->sim->velocity;
    }
    // When the pair is the player's item and the controlled item, control returns to the player's
    // item, undoing a hand-over's switch.
    if ((leader == gPlayerItem && follower == gControlledItem) || (follower == gPlayerItem && leader == gControlledItem))
        gControlledItem = gPlayerItem;
    // Both points are cleared but stay free for the next coupling.
    ClearDockLink(p);
    ClearDockLink(q);
}

void UndockItem(SceneItem* item)
{
    // Only the first engaged point is undone; an item coupled at more ports stays coupled at the
    // others.
    DockPoint* point = FirstPoint(item);
    while (point && !(point->flags & kDockEngaged))
        point = point->next;
    if (!point || (item->sim->flags & kSimLinkLocked))
        return;
    SceneItem* other = point->partnerItem.Get();
    DockPoint* otherPoint = point->partnerPoint;
    // Damaged ports on either ship block the undocking.
    if (DockingOut(item) || (other && DockingOut(other)))
        return;
    if (other && (item->avatar->remoteLinked || other->avatar->remoteLinked))
        ReleaseRemoteLink(gPlayerItem);
    UnlinkDockPoints(point);
    if (other) {
        // item's ship info exists here, since FirstPoint found a port on it.
        const float accelItem = item->sim->shipInfo->flightModel.acceleration;
        const float accelOther = other->sim->shipInfo ? other->sim->shipInfo->flightModel.acceleration : 0.0f;
        // The ship with the higher acceleration is pushed, item on ties; a partner without ship
        // info counts as zero.
        SceneItem* pushed = accelOther > accelItem ? other : item;
        SceneItem* still = pushed == item ? other : item;
        const DockPoint* pushedPoint = pushed == item ? point : otherPoint;
        // The pushed port's local +Z is turned by its pitch, then its yaw, then into world axes,
        // and the velocity changes against that direction.
        Vector3 direction{0.0f, 0.0f, 1.0f}, local, world;
        VecRotX(local, pushedPoint->pitch, direction);
        VecRotY(local, pushedPoint->yaw, local);
        MatRotateVec(pushed->sim->matrix, local, world);
        const float acceleration = pushed->sim->shipInfo ? pushed->sim->shipInfo->flightModel.acceleration : 0.0f;
        // The still ship's radius / 10 plus the pushed ship's acceleration, kept within
        // 1000..12000: radius 5000 and acceleration 800 give 1300; radius 200 and acceleration 300
        // give 320, raised to 1000.
        const float speed = std::clamp(still->sim->radius / 10.0f + acceleration, kPushMinimum, kPushMaximum);
        pushed->sim->velocity.x -= speed * world.x;
        pushed->sim->velocity.y -= speed * world.y;
        pushed->sim->velocity.z -= speed * world.z;
        // Each item gets kMsgUnlink naming the other after kUndockLinkDelay.
        PostItemMessage(item->receiver, item->receiver, kUndockLinkDelay, kMsgUnlink, ItemBody{ItemHandle(other)});
        PostItemMessage(other->receiver, other->receiver, kUndockLinkDelay, kMsgUnlink, ItemBody{ItemHandle(item)});
    }
    // With the partner gone there is no push and no message, but the log entry, actions and
    // director shot still run, with other null.
    AddShipLogEntry(kLogUndocked, NameOf(item), "");
    FireActions(item, kEventUndocked, other);
    DirectorOfferShot(item, other, kShotUndocking);
    if (item == gControlledItem)
        PlayItemSound(item, kSoundUndocked, kSoundSpread);
}

void SendItemHome(SceneItem* item, SceneItem* carrier)
{
    if (!item || !item->sim || !item->sim->shipInfo)
        return;
    // The carrier's guided weapons are refilled to 4 rounds, a magazine size of 4 and 4 magazines,
    // whatever they held.
    if (carrier && carrier->sim)
        for (Weapon* w = carrier->sim->weapons; w; w = w->next)
            if (w->flags & kWeaponGuided) {
                w->rounds = kHomeRounds;
                w->magazineSize = kHomeRounds;
                w->magazines = kHomeRounds;
            }
    // Cleared so a later coupling does not send the item home again.
    item->sim->flags &= ~kSimSentHome;
    ShipInfo* info = item->sim->shipInfo;
    info->orders[kHomeSlot].name = "Going home";
    SetOrderSlot(info, kHomeSlot, 0, 0, 0, kHomePriority, EvalDefault, kHomePriority, 0);
    // State kLagrangeState receives the handle of the item's second target; priority and evaluator
    // score are both 80.
    SetOrderState(info, kHomeSlot, kLagrangeState, static_cast<int32_t>(ItemHandle(item->sim->secondTarget)), 1, 0);
    ActivateOrder(item, kHomeSlot);
}

void FreeDockPoints(SceneItem* item)
{
    for (DockPoint* point = FirstPoint(item); point; point = point->next) {
        // Unlinking clears the partner's point too and restores both sides' routines; the in-use
        // bit is then cleared on every point, engaged or not.
        if (point->flags & kDockEngaged)
            UnlinkDockPoints(point);
        point->flags &= ~kDockInUse;
    }
}

void ReleaseDockPointList(ShipInfo* shipInfo)
{
    // next is read before the node is freed; points are freed without unlinking, and the list is
    // left empty.
    for (DockPoint* point = shipInfo->dockPoints; point;) {
        DockPoint* next = point->next;
        FreeMemory(point);
        point = next;
    }
    shipInfo->dockPoints = nullptr;
}

void JumpDockedItems(SceneItem* item, int32_t systemNumber)
{
    // The body carries the system number negated, 3 becoming -3; each coupled partner gets the
    // jump start from item after kJumpAlongDelay.
    const JumpStartBody body{-systemNumber};
    for (SceneItem* partner : CoupledPartners(item))
        PostItemMessage(item->receiver, partner->receiver, kJumpAlongDelay, kMsgJumpStart, body);
}

void UpdateCoupledShip(SceneItem* item)
{
    // Without an own point, a carrier that still exists or a partner point, the item falls back to
    // SIM_MAIN for good and runs it once now, so it does not miss this frame's step.
    DockPoint* own = item->avatar ? item->avatar->ownDockPoint : nullptr;
    SceneItem* carrier = own ? own->partnerItem.Get() : nullptr;
    if (!carrier || !own->partnerPoint) {
        item->perFrame = SIM_MAIN;
        SIM_MAIN(item);
        return;
    }
    Sim& sim = *item->sim;
    const Sim& base = *carrier->sim;
    if (item == gControlledItem)
        gCoupledShipMarker = carrier; // the item the controlled one is docked to
    // When the controlled item is towed by this carrier, or is itself this towed follower, the
    // follower stands still and is marked towed by the carrier; otherwise it takes the carrier's
    // velocity and speed.
    if ((gControlledItem && (gControlledItem->sim->flags & kSimTowed) && gControlledItem->sim->towLink.Is(carrier)) ||
        (item == gControlledItem && (sim.flags & kSimTowed))) {
        sim.velocity = {};
        sim.speed = 0.0f;
        sim.flags |= kSimTowed;
        sim.towLink = carrier;
    } else {
        sim.velocity = base.velocity;
        sim.speed = base.speed;
    }
    // The orientation must be written before ownOffset below, which turns the own port's offset by
    // the new axes.
    const Matrix4 frame = DockPointWorldFrame(base.matrix, own, own->partnerPoint);
    // The first 12 entries are the three axis rows; the translation row is written after the
    // position.
    for (int k = 0; k < 12; ++k)
        sim.matrix.m[k] = frame.m[k];
    Vector3 partnerOffset, ownOffset;
    MatRotateVec(base.matrix, Vector3{own->partnerPoint->x, own->partnerPoint->y, own->partnerPoint->z}, partnerOffset);
    MatRotateVec(sim.matrix, Vector3{own->x, own->y, own->z}, ownOffset);
    // Carrier position plus the partner port's turned offset, minus the own port's turned offset,
    // puts both ports on one spot: carrier at the origin, partner offset (0,0,500) and own offset
    // (0,0,-300) give (0,0,800).
    sim.position.x = base.position.x + partnerOffset.x - ownOffset.x;
    sim.position.y = base.position.y + partnerOffset.y - ownOffset.y;
    sim.position.z = base.position.z + partnerOffset.z - ownOffset.z;
    sim.matrix.m[12] = static_cast<float>(sim.position.x);
    sim.matrix.m[13] = static_cast<float>(sim.position.y);
    sim.matrix.m[14] = static_cast<float>(sim.position.z);
    // The marker lights' flash runs down half as fast again while docked.
    int32_t& flash = item->avatar->params[kParamEngineCountdown];
    if (flash > 0)
        flash -= gFrameClock.frameTicks * 3 / 2;
    // The controlled item docked to a carrier that counts as such (the
    // command section): no remote link this frame.
    if (item == gControlledItem && (carrier->flags & kItemCarriesDocked))
        gRemoteLinkMarker = carrier;
}

void AttachPairToCarrier(SceneItem* a, SceneItem* b, SceneItem* carrier)
{
    if (!a || !b || !carrier || !carrier->sim || !a->avatar || !b->avatar)
        return;
    // The carrier steers by AlignCarrierToPair and moves by BallisticStep with a and b as its two
    // targets; each rider keeps its control routine, only its per-frame routine changes.
    carrier->control = AlignCarrierToPair;
    carrier->perFrame = BallisticStep;
    carrier->sim->target = a;
    carrier->sim->secondTarget = b;
    for (SceneItem* rider : {a, b}) {
        rider->perFrame = RideOnCarrier;
        rider->avatar->linkItem = carrier;
        rider->avatar->dockPartner = carrier;
    }
}

void TetherToItem(SceneItem* a, SceneItem* b)
{
    if (!a || !b || !a->avatar || !b->avatar || a == b)
        return;
    // Partner links go both ways, but only a links to b, and only b gets KeepTetherDistance, with
    // a's handle and the default length in its two anchor parameters.
    a->avatar->dockPartner = b;
    b->avatar->dockPartner = a;
    a->avatar->linkItem = b;
    b->perFrame = KeepTetherDistance;
    b->avatar->params[kParamTetherAnchor] = static_cast<int32_t>(ItemHandle(a));
    b->avatar->params[kParamTetherAnchor + 1] = static_cast<int32_t>(kDefaultTetherLength);
}

void SetupCommandModule(SceneItem* item)
{
    if (!item || !item->sim || !item->avatar || !item->sim->shipInfo)
        return;
    Sim* sim = item->sim;
    ShipInfo* info = sim->shipInfo;
    info->kind = kCommandKind;
    // The sim points into the ship info's flight model, which is then copied as the base.
    sim->flightModel = &info->flightModel;
    InitFlightModel(&info->flightModel, 7000, 500, 0, 0, 90, 90, 90, 700);
    info->baseFlightModel = info->flightModel;
    ClearOrderSlots(info);
    sim->target = nullptr;
    info->ldsReach[0] = 15000000.0f;
    info->ldsReach[1] = 1500000.0f;
    info->name = "Com Module";
    item->avatar->classFlags |= kCommandAvatarFlags;
    // This flag makes UpdateCoupledShip set gRemoteLinkMarker when the controlled item rides this
    // one.
    item->flags |= kItemCarriesDocked;
    item->avatar->collision = CollideShips;
    info->damage.armour = 50;
    info->damage.maximumHull = 350;
    sim->hull = 100;
    // The first table row named "PBC LITE" builds the gun, made current with its row as kind;
    // without such a row the section gets no current weapon here.
    for (int row = 0; row < kWeaponKindCount; ++row) {
        if (std::strcmp(WeaponKindTable[row].name, "PBC LITE") != 0)
            continue;
        if (Weapon* gun = WeaponKindTable[row].construct(item, 0, 0, 1500, "PBC", 0x41)) {
            gun->kind = static_cast<int16_t>(row);
            sim->currentWeapon = gun;
        }
        break;
    }
}

void SeparateCommandSection()
{
    SceneItem* ship = gPlayerItem;
    // Only a player's item of kind 0 can separate; the section gets kind 2, so it cannot separate
    // again.
    if (!ship || !ship->sim || !ship->avatar || !ship->sim->shipInfo || ship->sim->shipInfo->kind != kPlayerShipKind)
        return;
    SceneItem* n = NewSceneItem();
    if (!n)
        return;
    // The item enters the scene before its attachments; if the sim, root or ship info is missing
    // it is deleted again.
    InsertSceneItem(n, 0);
    ShipInfo* info = AllocShipInfo();
    if (!AttachSim(n, SIM_MAIN) || !AttachRootTDP(n) || !info) {
        DeleteSceneItem(n);
        return;
    }

    // The hull drifts on under the AI, in the shape of a hull without its head.
    ship->control = CONTROL_AI;
    ship->perFrame = SIM_MAIN;
    // Kept before the hull shape replaces it; the rejoin point below stores it to restore the
    // whole ship on rejoining.
    hx_model* wholeModel = ship->avatar->root ? ship->avatar->root->model : nullptr;
    SetItemModel(ship, LoadSectionShape(kHullShape));
    // With ldsSpool equal to 1 the hull gets a STOP order at priority 80, else a drift order at
    // priority 1.
    if (ship->sim->ldsSpool == 1)
        SetStandingOrder(ship, "STOP", 80, kStopState);
    else
        SetStandingOrder(ship, "NO PROGRAM", 1, kDriftState);

    // The section: a ship of its own.
    SetMessageFunction(n, ship->message);
    // The section shares the ship's message function.
    SetControlFunction(n, CONTROL_MAIN);
    SetAvatarCallbacks(n, CopySimToAvatar, SyncAvatarTdps);
    TDP* root = n->avatar->root;
    root->flags |= kTdpInScene;
    AttachTdpToScene(root, LoadSectionShape(kCommandShape), 0);
    n->avatar->collision = CollideShips;
    n->sim->shipInfo = info;
    info->kind = kCommandKind;
    ClearOrderSlots(info);
    SetStandingOrder(n, "NO PROGRAM", 1, kIdleState);
    InitTDPRadius(root);
    SetSceneItemRadius(n);
    SetupCommandModule(n);

    // Side and faction bits come from the ship, so the section keeps its allegiance.
    n->avatar->classFlags |= ship->avatar->classFlags & kSidesAndFactions;
    info->side = ship->sim->shipInfo->side;
    n->sim->mass = kCommandMass;
    n->sim->speed = 0.0f;
    const Vector3 leftLight{-1200, 0, -400}, rightLight{1200, 0, -400};
    AddMarkerLight(n, &leftLight, 0.25f, 4, 10, 75, 0);
    AddMarkerLight(n, &rightLight, 0.25f, 2, 10, 75, 0);

    // Ahead of the ship, a little faster along its axis.
    const Sim& s = *ship->sim;
    // Row 2 is the forward axis: a ship at the origin facing +Z moving at (0,0,2000) gives a
    // section at (0,0,8000) moving at (0,0,3000).
    const Vector3 forward{s.matrix.m[8], s.matrix.m[9], s.matrix.m[10]};
    n->sim->matrix = s.matrix;
    n->sim->position = {s.position.x + kCommandAhead * forward.x, s.position.y + kCommandAhead * forward.y,
                        s.position.z + kCommandAhead * forward.z};
    n->sim->matrix.m[12] = static_cast<float>(n->sim->position.x);
    n->sim->matrix.m[13] = static_cast<float>(n->sim->position.y);
    n->sim->matrix.m[14] = static_cast<float>(n->sim->position.z);
    // The previous matrix equals the current one, so the first frame starts from the new pose.
    n->sim->previousMatrix = n->sim->matrix;
    n->sim->velocity = {s.velocity.x + kCommandPush * forward.x, s.velocity.y + kCommandPush * forward.y,
                        s.velocity.z + kCommandPush * forward.z};

    // One port, free and handing control, mask 1, yaw 180, priority 70, offset stored as
    // (0,-100,-1300).
    AddDockPoint(n, kDockHandsControl | kDockFree, 1, 180, 0, 0, 0, -1, -13, 70);
    // The two are marked partners with no engaged ports; the unlink messages follow as after an
    // undocking.
    n->avatar->dockPartner = ship;
    ship->avatar->dockPartner = n;
    PostItemMessage(n->receiver, n->receiver, kUndockLinkDelay, kMsgUnlink, ItemBody{ItemHandle(ship)});
    PostItemMessage(ship->receiver, ship->receiver, kUndockLinkDelay, kMsgUnlink, ItemBody{ItemHandle(n)});

    // The section is the player's ship now; the hull waits to take it back.
    gControlledItem = gPlayerItem = n;
    ScriptSymbol* symbol = ship->symbol;
    ship->symbol = nullptr;
    GiveSymbol(symbol, n);
    if (gBuiltinSymbols.kelvaHead)
        SetSymbolObject(gBuiltinSymbols.kelvaHead, n);
    if (gBuiltinSymbols.kelvaBody)
        SetSymbolObject(gBuiltinSymbols.kelvaBody, ship);
    // A hull without ports has none to take the section back.
    if (DockPoint* rejoin = FirstPoint(ship) ? NthDockPoint(ship, kHullRejoinPoint, nullptr) : nullptr) {
        rejoin->flags |= kDockFree;
        rejoin->mergeModel = wholeModel;
    }
    PlayItemSound(n, kSoundUndocked, kSoundSpread);
    if (ship->sim->speed < kSeparationShotSpeed)
        DirectorOfferShot(n, ship, kShotUndocking);
}
