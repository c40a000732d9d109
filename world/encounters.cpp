// The Lagrange gate and the encounter sources. See encounters.h.
#include "world/encounters.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "ai/combathelpers.h"
#include "ai/docking.h"
#include "script/vitalobjects.h"
#include "system/frameclock.h"
#include "ui/hud.h"
#include "view/cameras.h"
#include "view/explosions.h"
#include "view/skyandlights.h"
#include "world/actions.h"
#include "world/floatingorigin.h"
#include "world/pools.h"
#include "world/scenelist.h"
#include "world/simframe.h"
#include "world/universe.h"

// Singly linked list of encounter sources in the order they were added; AddEncounterSource appends
// at the tail and EncounterStep walks it round-robin.
EncounterSource* gEncounterSources = nullptr;
// The source that launched last. EncounterStep starts its search at the one after it, and
// RemoveEncounterSource clears it when that source goes, so the next search starts at the head.
EncounterSource* gEncounterCursor = nullptr;
// EncounterStep does nothing while gCountedItems is at or above this count.
int32_t gEncounterLimit = 4;

namespace {

// FindClearPosition moves the item at most 32 times. The place reached by the last move is kept
// without being tested.
constexpr int kClearPositionTries = 32;
constexpr int kGateDepartureEvent = 11;

double Distance(const WorldPosition& a, const WorldPosition& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The gate's members: the items docked at its dock points (a mission
// couples each member to the gate with DOCK).
std::vector<SceneItem*> GateMembers(SceneItem* gate)
{
    // Only partners with an avatar are kept, so callers may read member->avatar->colour without a
    // check.
    std::vector<SceneItem*> members;
    for (SceneItem* member : CoupledPartners(gate))
        if (member->avatar)
            members.push_back(member);
    return members;
}

// The absolute position of the item named "L4", or the origin.
WorldPosition L4Position()
{
    // The offset is added so that positions taken before and after a system move can be compared.
    // With no L4 or no sim, the result is the zero position.
    SceneItem* l4 = FindNamedSceneItem("L4");
    if (!l4 || !l4->sim)
        return {};
    return {l4->sim->position.x + gWorldOriginOffset.x, l4->sim->position.y + gWorldOriginOffset.y,
            l4->sim->position.z + gWorldOriginOffset.z};
}

} // namespace

// Any colour other than 9, 10 and 12 gives false. SIM_STARGATE then only sets gStopSimulationPass.
bool GateDestination(int colour, const char** system, const char** arrival)
{
    // clang-format off
    switch (colour) {
    case 9: *system = "21"; *arrival = "WeakL4"; return true;
    case 10: *system = "1"; *arrival = "L4"; return true;
    case 12: *system = "26"; *arrival = "L4"; return true;
    default: return false;
    }
    // clang-format on
}

void ScrambleGateColours(SceneItem* gate)
{
    static constexpr uint8_t kColours[3] = {9, 10, 12};
    for (SceneItem* member : GateMembers(gate)) {
        // Index example: a = 5 and b = 14 give (5 + 2) % 3 = 1, so the member gets colour 10.
        const uint32_t a = ShiftRegisterRandom();
        const uint32_t b = ShiftRegisterRandom();
        // The colour cycle's step, so the member's lights show the colour.
        member->avatar->colour = kColours[(a + b / 7) % 3];
        StepMarkerColour(member);
    }
}

void SIM_STARGATE(SceneItem* gate)
{
    const std::vector<SceneItem*> members = GateMembers(gate);
    if (members.empty() || !gate->avatar)
        return;
    // The gate's shown state lives in this avatar parameter. The texture is set only when the
    // state changes, not on every frame.
    int32_t& state = gate->avatar->params[kParamSize];
    uint8_t colour = members[0]->avatar->colour;
    // An unset first colour scrambles every member, and this pass compares the other members
    // against 12.
    if (colour == 0) {
        ScrambleGateColours(gate);
        colour = 12;
    }
    // One member out of step with the first sets the disagree state and texture once, then returns
    // before any jump.
    for (size_t i = 1; i < members.size(); ++i) {
        if (members[i]->avatar->colour != colour) {
            if (state != kGateDisagrees) {
                state = kGateDisagrees;
                SetStarGateTexture(gate, kGateDisagrees);
            }
            return;
        }
    }
    if (colour != state) {
        SetStarGateTexture(gate, colour);
        state = colour;
    }
    if (colour == kGateDisagrees || !gPlayerItem || !gPlayerItem->sim || !gate->sim)
        return;
    if (Distance(gPlayerItem->sim->position, gate->sim->position) >= kGateReach)
        return;

    // Taken before MoveToSystem so that the shift between the two L4s can go to PurgeOtherSystems.
    // An old L4 at (100,0,0) and a new one at (40,0,0) pass (60,0,0).
    const WorldPosition oldL4 = L4Position();
    const char* system;
    const char* arrival;
    if (!GateDestination(colour, &system, &arrival)) {
        gStopSimulationPass = 255;
        return;
    }
    // When the gate leads to the current system, no move is made, but the flash, the director shot
    // and the scramble still happen.
    if (gCurrentSystemNumber != std::atoi(system)) {
        MoveToSystem(system, arrival);
        const WorldPosition newL4 = L4Position();
        PurgeOtherSystems(gCurrentSystemNumber,
                          {oldL4.x - newL4.x, oldL4.y - newL4.y, oldL4.z - newL4.z});
    }
    if (gPlayerItem) {
        AddDepartureFlash(gPlayerItem);
        DirectorOfferShot(gPlayerItem, nullptr, kGateDepartureEvent);
    }
    // The colours are scrambled again after a jump, so the gate must agree anew before the next
    // one.
    ScrambleGateColours(gate);
    gStopSimulationPass = 255;
}

// ---- Encounter sources -------------------------------------------------------------

void AddEncounterSource(SceneItem* item, uint32_t kindMask)
{
    if (!item)
        return;
    // If the allocation fails, nothing is added and the item's flag stays unset.
    auto* source = static_cast<EncounterSource*>(AllocMemory(sizeof(EncounterSource)));
    if (!source)
        return;
    // Only the low six kind bits are kept. Mask 0x4B becomes 0x0B, which gives a kindCount of 3.
    source->kindMask = static_cast<uint8_t>(kindMask & 0x3F);
    source->item = item;
    source->group = item->sceneGeneration;
    source->kindCount = static_cast<uint8_t>(__builtin_popcount(kindMask & 0x3F));
    // Walking to the tail keeps insertion order. Adding one item twice makes two sources.
    EncounterSource** slot = &gEncounterSources;
    while (*slot)
        slot = &(*slot)->next;
    *slot = source;
    item->flags |= kItemEncounterSource;
}

void RemoveEncounterSource(SceneItem* item)
{
    // Only the first source for the item is removed.
    for (EncounterSource** slot = &gEncounterSources; *slot; slot = &(*slot)->next) {
        EncounterSource* source = *slot;
        if (source->item != item)
            continue;
        *slot = source->next;
        if (gEncounterCursor == source)
            gEncounterCursor = nullptr;
        FreeMemory(source);
        return;
    }
}

void ClearEncounterSources()
{
    while (EncounterSource* source = gEncounterSources) {
        gEncounterSources = source->next;
        FreeMemory(source);
    }
    gEncounterCursor = nullptr;
}

void EncounterStep()
{
    if (gSimHold || gCountedItems >= gEncounterLimit || !gEncounterSources || !gPlayerItem ||
        !gPlayerItem->sim)
        return;
    // The draw is 0 to 2499, and the step goes on only when it is at most frameTicks. With
    // frameTicks = 25 that is 26 chances in 2500 per call, so longer frames give proportionally
    // more launches.
    if (static_cast<int32_t>(ShiftRegisterRandom() % 2500) > gFrameClock.frameTicks)
        return;
    // The search begins just after the cursor and wraps to the head. It ends after one full
    // circle, so each source is looked at once and only the first within reach launches.
    EncounterSource* start = gEncounterCursor ? gEncounterCursor->next : gEncounterSources;
    if (!start)
        start = gEncounterSources;
    EncounterSource* source = start;
    do {
        if (source->item && source->item->sim &&
            Distance(source->item->sim->position, gPlayerItem->sim->position) < kEncounterReach) {
            gEncounterCursor = source;
            LaunchEncounter(source);
            return;
        }
        source = source->next ? source->next : gEncounterSources;
    } while (source != start);
}

SceneItem* PickEncounterSource(SceneItem* ship, SceneItem* current)
{
    // Bit 0x40 is always included. A ship with no avatar therefore matches only sources of that
    // class.
    const uint32_t classBits = ((ship && ship->avatar) ? ship->avatar->classFlags & 0x1FC0 : 0) | 0x40;
    SceneItem* nearest = FindNearestItemByFlags(0x1000000, 0, ship, 1e30f);
    // There is a 2 in 10 chance to take the nearest flagged item outright when it differs from
    // current.
    if (nearest && nearest != current && ShiftRegisterRandom() % 10 < 2)
        return nearest;
    std::vector<SceneItem*> candidates;
    for (EncounterSource* s = gEncounterSources; s; s = s->next)
        if (s->item && s->item != current && s->item->avatar && (s->item->avatar->classFlags & classBits))
            candidates.push_back(s->item);
    if (!candidates.empty())
        return candidates[ShiftRegisterRandom() % candidates.size()];
    // When no source matches, the nearest flagged item is used, or else current as given.
    return nearest ? nearest : current;
}

void FindClearPosition(SceneItem* reference, SceneItem* item)
{
    if (!reference || !reference->sim || !item || !item->sim)
        return;
    const WorldPosition origin = reference->sim->position;
    // Components are drawn from -500 to 499, a zero vector is drawn again, and the result is
    // scaled to unit length.
    auto randomDirection = [] {
        double v[3];
        double length = 0;
        do {
            for (double& c : v)
                c = static_cast<double>(static_cast<int32_t>(ShiftRegisterRandom() % 1000) - 500);
            length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        } while (length == 0);
        return WorldPosition{v[0] / length, v[1] / length, v[2] / length};
    };
    // The ship stays where its placement put it when that is clear;
    // otherwise it moves out along the line from the reference. Clear means
    // clear of the planets and moons and of every other ship: two encounter
    // ships placed on one spot would otherwise ram each other apart.
    WorldPosition place = item->sim->position;
    double distance = Distance(origin, place);
    WorldPosition out = randomDirection();
    // The item is pushed out along the line from the reference to where it already stands. If it
    // sits on the reference, a random line is used, starting at the two radii apart.
    if (distance > 0)
        out = {(place.x - origin.x) / distance, (place.y - origin.y) / distance, (place.z - origin.z) / distance};
    else
        distance = reference->sim->radius + item->sim->radius;
    for (int tries = 0; tries < kClearPositionTries; ++tries) {
        bool clear = true;
        for (SceneItem* other = gSceneList.next; other != &gSceneList; other = other->next) {
            if (other == item || !other->sim || !other->avatar)
                continue;
            // Only bodies and ships count as obstacles. Other items may overlap the chosen place.
            if (!(other->avatar->flags & kAvatarBody) && !other->sim->shipInfo)
                continue;
            if (Distance(other->sim->position, place) < other->sim->radius + item->sim->radius) {
                clear = false;
                break;
            }
        }
        if (clear)
            break;
        // Each failed test pushes the place 1.5 times farther: 1000, then 1500, then 2250. A
        // random sideways jitter of up to a quarter of that distance is added.
        distance *= 1.5;
        const WorldPosition jitter = randomDirection();
        const double j = distance / 4 * (ShiftRegisterRandom() % 1000) / 1000.0;
        place = {origin.x + out.x * distance + jitter.x * j, origin.y + out.y * distance + jitter.y * j,
                 origin.z + out.z * distance + jitter.z * j};
    }
    // The matrix translation cells are written along with the position, cast to float, so both
    // hold the new place.
    item->sim->position = place;
    item->sim->matrix.m[12] = static_cast<float>(place.x);
    item->sim->matrix.m[13] = static_cast<float>(place.y);
    item->sim->matrix.m[14] = static_cast<float>(place.z);
}
