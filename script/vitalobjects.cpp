// Vital objects, encounter launching and the stock dialogue runner. See
// vitalobjects.h.
#include "script/vitalobjects.h"

#include <string>

#include "ai/combathelpers.h"
#include "script/interpreter.h"
#include "script/missionoutcome.h"
#include "script/operands.h"
#include "script/scriptbase.h"
#include "script/symbols.h"
#include "system/crand.h"
#include "system/frameclock.h"
#include "system/gamemath.h"
#include "system/res/slab.h"
#include "system/settings.h"
#include "ui/messagelog.h"
#include "view/cameras.h"
#include "view/explosions.h"
#include "world/behaviours.h"
#include "world/encounters.h"
#include "world/pools.h"
#include "world/records.h"
#include "world/scenelist.h"

#include <cstdio>
#include <cstring>

// Zeroed by ClearVitalObjects for each mission; counted holds 255 once CountEncounterScripts has
// run, and launched is what LaunchEncounter returns.
EncounterCounts gEncounterCounts;
SceneItem* gDialogueShip = nullptr;

namespace {

struct VitalSlot {
    ScriptSymbol* symbol; // null: free
    VitalTest test;
    float argument;
};

// One set of ten slots shared by the add, remove, poll and hit functions; nextPoll is a gameClock
// value, and polling does nothing until the clock reaches it.
struct VitalState {
    VitalSlot slots[kVitalSlots];
    uint32_t interval = kVitalPollInterval;
    uint32_t nextPoll = 0;
};
VitalState gVital;

// clang-format off
constexpr const char* kKindPatterns[kEncounterKinds] = {
    "DRONE_%i", "FIGHTER_%i", "ARMED_%i", "CARGO_%i", "FREIGHTER_%i", "MOTHERSHIP_%i",
};
// clang-format on
enum EncounterKind : int {
    kDrone = 1,
    kFighter = 2,
    kArmed = 3,
    kCargo = 4,
    kMothershipKind = 6
};

// The SceneItem flag of a ship a script made; an encounter ship drops it.
constexpr int16_t kItemStockShipFlag = 0x10;
// Carrier search and launch values used only on the order-3 path of PlaceEncounterShip;
// kLineClearance is added to the source's radius on the other path.
constexpr uint32_t kClassLagrangeCarrier = 0x1000000;
constexpr float kCarrierSearchRange = 30000000.0f;
constexpr float kCarrierLaunchSpeed = 50000.0f;
constexpr float kLineClearance = 50000.0f;
constexpr int32_t kDirectorEncounter = 11;
// More ships than this with ship info in the scene list makes fighters and armed kinds take order
// 4 instead of order 1.
constexpr int32_t kBusyShipTotal = 350;
// Sense bits that TakeSide sets when the source has no ship info, matching side 1 or side 2.
constexpr uint32_t kSenseSide1 = 0x80;
constexpr uint32_t kSenseSide2 = 0x100;

// The position of a defined label, or kNoScriptPosition.
uint32_t LabelPosition(const char* name)
{
    // A symbol that is only referenced, never defined as a label, counts as missing, and so does a
    // stored position at or past the token cursor.
    const ScriptSymbol* label = FindScriptSymbol(name);
    if (!label || !label->labelDefined)
        return kNoScriptPosition;
    const auto target = static_cast<uint32_t>(ReadSymbolInt(label));
    return target < gScriptBuffers.tokenCursor ? target : kNoScriptPosition;
}

uint32_t NumberedLabel(const char* pattern, int number)
{
    char name[40];
    // snprintf truncates names longer than 39 characters, so a very long pattern or number looks
    // up a shortened label.
    std::snprintf(name, sizeof name, pattern, number);
    return LabelPosition(name);
}

// Runs a stock script from the label to its END (not per frame).
int32_t RunFrom(uint32_t position)
{
    // Position is a local copy, so the caller's value is not moved by RunScript.
    return RunScript(&position, false);
}

bool ObjectInUse(const SceneItem* item)
{
    return item && (item->flags & kItemInUse);
}

int32_t ShipTotal()
{
    int32_t total = 0;
    for (const SceneItem* item = gSceneList.next; item && item != &gSceneList; item = item->next)
        if (item->sim && item->sim->shipInfo)
            ++total;
    return total;
}

// The (r+1)-th set bit of the mask, as a kind counted from 1.
int NthKind(uint32_t mask, int r)
{
    // r counts down only on set bits. For example, with mask 0b101101 (kinds 1, 3, 4 and 6) and r
    // = 2, kinds 1 and 3 use up r and kind 4 is returned.
    for (int kind = 1; kind <= kEncounterKinds; ++kind)
        if ((mask & (1u << (kind - 1))) && r-- == 0)
            return kind;
    return 0;
}

int CountSetBits(uint32_t mask)
{
    int count = 0;
    for (int kind = 0; kind < kEncounterKinds; ++kind)
        count += (mask >> kind) & 1;
    return count;
}

float RandomDegrees()
{
    return static_cast<float>(CRand() % 360);
}

// Places the new ship: out of a nearby L-point carrier for order 3, else on
// the line from the source toward the player, turned at random.
void PlaceEncounterShip(SceneItem* ship, SceneItem* source, int order)
{
    Sim* sim = ship->sim;
    // With no carrier in range, order 3 falls through to the line placement below. Only the
    // carrier path skips the random turn.
    if (order == 3) {
        if (SceneItem* carrier = FindNearestItemByFlags(kClassLagrangeCarrier, 0, source,
                                                        kCarrierSearchRange);
            carrier && carrier->sim) {
            sim->position = carrier->sim->position;
            sim->matrix = carrier->sim->matrix;
            const float* z = &sim->matrix.m[8];
            sim->velocity = {z[0] * kCarrierLaunchSpeed, z[1] * kCarrierLaunchSpeed, z[2] * kCarrierLaunchSpeed};
            AddArrivalFlash(ship);
            return;
        }
    }
    // Without a player ship, the position is left as the stock script set it, but the ship is
    // still turned.
    if (gPlayerItem && gPlayerItem->sim && source->sim)
        PlaceOnLineBetween(ship, source, gPlayerItem, source->sim->radius + kLineClearance);
    MatRotY(RandomDegrees(), sim->matrix);
    MatRotX(RandomDegrees(), sim->matrix);
    MatRotZ(RandomDegrees(), sim->matrix);
}

void TakeSide(SceneItem* ship, SceneItem* source)
{
    ShipInfo* info = ship->sim->shipInfo;
    const ShipInfo* sourceInfo = source->sim ? source->sim->shipInfo : nullptr;
    uint32_t& sense = ship->avatar->classFlags;
    // A source with ship info passes on its side and replaces the ship's side and faction sense
    // bits. Otherwise a coin flip picks side 1 or 2, and its bit is ORed in without clearing any
    // others.
    if (sourceInfo) {
        if (info)
            info->side = sourceInfo->side;
        sense = (sense & ~kSenseSidesAndFactions) | (source->avatar->classFlags & kSenseSidesAndFactions);
        return;
    }
    const bool even = (CRand() & 1) == 0;
    if (info)
        info->side = even ? 1 : 2;
    sense |= even ? kSenseSide1 : kSenseSide2;
}

} // namespace

void ClearVitalObjects()
{
    std::memset(gVital.slots, 0, sizeof gVital.slots);
    gVital.interval = kVitalPollInterval;
    // Setting nextPoll to the current clock makes the first poll of the mission run at once.
    gVital.nextPoll = gFrameClock.gameClock;
    gScriptMission.vitalLossCountdown = 0;
    // The stock scripts are compiled with each mission, so their labels are
    // counted again for it.
    gEncounterCounts = {};
}

uint8_t AddVitalObject(ScriptSymbol* symbol, VitalTest test, float argument)
{
    for (VitalSlot& slot : gVital.slots) {
        // A slot already holding the symbol is overwritten with the new test and argument, so
        // adding twice never uses two slots.
        if (slot.symbol == symbol || !slot.symbol) {
            slot = {symbol, test, argument};
            return 255;
        }
    }
    return 0;
}

uint8_t RemoveVitalObject(const ScriptSymbol* symbol)
{
    for (VitalSlot& slot : gVital.slots) {
        // A null symbol never matches, although free slots hold null.
        if (symbol && slot.symbol == symbol) {
            slot = {};
            return 255;
        }
    }
    return 0;
}

ScriptSymbol* PollVitalObjects()
{
    if (gFrameClock.gameClock < gVital.nextPoll)
        return nullptr;
    gVital.nextPoll = gFrameClock.gameClock + gVital.interval;
    ScriptSymbol* lost = nullptr;
    for (VitalSlot& slot : gVital.slots) {
        if (!slot.symbol)
            continue;
        // An object no longer in use frees its slot. An object whose test comes true keeps its
        // slot, so it is reported again on every later poll.
        SceneItem* item = SymbolObject(slot.symbol);
        if (ObjectInUse(item)) {
            if (slot.test && slot.test(item, slot.argument))
                lost = slot.symbol;
            continue;
        }
        // When several are lost in one poll, only the one in the highest slot is returned.
        lost = slot.symbol;
        slot = {};
    }
    return lost;
}

void CountVitalHit(const SceneItem* item)
{
    if (!item)
        return;
    for (const VitalSlot& slot : gVital.slots) {
        // The return stops the count at one per hit, even when the item is watched in more than
        // one slot.
        if (slot.symbol && SymbolObject(slot.symbol) == item) {
            ++gScriptVars.vitalHits;
            return;
        }
    }
}

void FailMissionOnVitalLoss()
{
    TypeTextTableLine(kTextMissionFailed);
    gScriptMission.missionFailed = 255;
    gScriptMission.missionSucceeded = 0;
    gScriptMission.vitalLossCountdown = kVitalLossCountdown;
}

void CountEncounterScripts()
{
    for (int kind = 0; kind < kEncounterKinds; ++kind) {
        int32_t count = 0;
        // Counting stops at the first missing number. For example, DRONE_0, DRONE_1 and DRONE_3
        // give a count of 2, so DRONE_3 is never launched.
        while (NumberedLabel(kKindPatterns[kind], count) != kNoScriptPosition)
            ++count;
        gEncounterCounts.perKind[kind] = count;
    }
    gEncounterCounts.counted = 255;
}

int LaunchEncounter(EncounterSource* source)
{
    if (!source || !source->item)
        return gEncounterCounts.launched;
    const uint8_t placementMode = gInterpreter.placementMode;
    if (!gEncounterCounts.counted)
        CountEncounterScripts();
    // A source without kinds has nothing to launch (no division by zero).
    const int kinds = CountSetBits(source->kindMask);
    if (kinds == 0)
        return gEncounterCounts.launched;
    int kind = NthKind(source->kindMask, CRand() % kinds);
    // Fighters become cargo in missions below 5 or above 90, except mission 99. For example,
    // mission 3 launches cargo and mission 99 keeps the fighter.
    if (kind == kFighter && gScriptVars.missionNumber != 99 &&
        (gScriptVars.missionNumber < 5 || gScriptVars.missionNumber > 90))
        kind = kCargo;
    const int32_t stock = gEncounterCounts.perKind[kind - 1];
    ScriptSymbol* mothercraft = FindScriptSymbol("MOTHERCRAFT");
    ScriptSymbol* stockShip = FindScriptSymbol("STOCKSHIP");
    if (stock == 0 || !mothercraft || !stockShip)
        return gEncounterCounts.launched;

    const int32_t savedGroup = gInterpreter.currentGroup;
    // Each encounter takes a fresh group number. Both exits after this point call restore, which
    // puts back the caller's group and placement mode.
    gInterpreter.currentGroup = gInterpreter.groupCounter++;
    auto restore = [&] {
        gInterpreter.currentGroup = savedGroup;
        gInterpreter.placementMode = placementMode;
    };

    // The game fills these two: they name objects whatever the stock
    // scripts first made of them.
    mothercraft->type |= kSymbolSceneItem;
    stockShip->type |= kSymbolSceneItem;
    SceneItem* mother = source->item;
    SetSymbolObject(mothercraft, mother);
    // STOCKSHIP is cleared before the run, so a stock script that makes no ship is caught by the
    // check below.
    SetSymbolObject(stockShip, nullptr);
    RunFrom(NumberedLabel(kKindPatterns[kind - 1], CRand() % stock));
    SceneItem* ship = SymbolObject(stockShip);
    if (!ship || !ship->sim || !ship->avatar) {
        restore();
        return gEncounterCounts.launched;
    }
    ship->flags = static_cast<int16_t>(ship->flags & ~kItemStockShipFlag);

    // Order 3 makes the ship target the source and, in PlaceEncounterShip, leave a nearby carrier.
    int order = 3;
    if (kind == kFighter || kind == kArmed)
        order = ShipTotal() > kBusyShipTotal ? 4 : 1;
    if (order == 3)
        ship->sim->target = mother;
    // An ORDER_n label is optional; without one, the ship keeps whatever orders the stock script
    // gave it.
    const uint32_t orderLabel = NumberedLabel("ORDER_%i", order);
    if (orderLabel != kNoScriptPosition)
        RunFrom(orderLabel);

    PlaceEncounterShip(ship, mother, order);
    DirectorOfferShot(ship, nullptr, kDirectorEncounter);
    MarkCounted(ship);
    FindClearPosition(mother, ship);
    // Kinds 1, 2, 3 and 6 take sides, so a fighter remapped to cargo above gets none.
    if (kind <= kArmed || kind == kMothershipKind)
        TakeSide(ship, mother);
    if (order == 1 && ship->sim->shipInfo) {
        ShipInfo* info = ship->sim->shipInfo;
        // Order 1 gets the source's handle as its second parameter, but the ship switches to that
        // order only when it has an evaluator.
        info->orders[1].parameter2 = static_cast<int32_t>(ItemHandle(mother));
        if (info->orders[1].evaluator)
            info->currentOrder = 1;
    }
    ++gEncounterCounts.launched;
    restore();
    return gEncounterCounts.launched;
}

int32_t RunStockDialogue(int32_t number)
{
    ScriptSymbol* ship = FindScriptSymbol("DIALOGUESHIP");
    const uint32_t label = NumberedLabel("STOCKDIALOGUE_%i", number);
    if (!ship || label == kNoScriptPosition)
        return -1;
    ship->type |= kSymbolSceneItem;
    SetSymbolObject(ship, gDialogueShip);
    return RunFrom(label);
}

void ReplaceTextFolder(char* path, const char* letters)
{
    const size_t length = std::strlen(path);
    if (length < 8)
        return;
    // Only matches starting at or before length minus 8 are replaced. For example, in
    // "data/text/a.txt" (length 15), "text" at offset 5 becomes "data/frn_/a.txt".
    for (size_t at = 0; at + 4 <= length - 4; ++at)
        if (std::memcmp(path + at, "text", 4) == 0)
            std::memcpy(path + at, letters, 4);
}

const char* LanguageTextLetters()
{
    switch (gSettings.language) {
    case 1:
        return "frn_";
    case 2:
        return "ger_";
    default:
        return nullptr;
    }
}

std::FILE* OpenTextInLanguage(const char* path, uint32_t* size)
{
    if (const char* letters = LanguageTextLetters()) {
        std::string translated = path;
        ReplaceTextFolder(translated.data(), letters);
        // The paths differ only when a "text" was replaced. Otherwise the language library is
        // skipped and the plain "text" library is tried.
        if (translated != path)
            if (std::FILE* file = SlabOpen(letters, translated.c_str(), size))
                return file;
    }
    return SlabOpen("text", path, size);
}

PresentationState gPresentation = {};
