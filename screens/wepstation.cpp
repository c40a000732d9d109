// The weapons station "WEP" and the engineering station "ENG".
#include "screens/wepstation.h"

#include "ai/combat.h"
#include "ai/weapons.h"
#include "screens/bridge.h"
#include "screens/comstation.h"
#include "screens/engineering.h"
#include "screens/stationhints.h"
#include "script/symbols.h"
#include "script/configstatements.h"
#include "system/canvas.h"
#include "system/res/resman.h"
#include "system/settings.h"
#include "system/trace.h"
#include "ui/contacts.h"
#include "ui/drawtypes.h"
#include "ui/screens.h"
#include "ui/windows.h"
#include "view/cameras.h"
#include "view/vectoricons.h"
#include "view/viewstart.h"
#include "world/floatingorigin.h"
#include "world/playerinput.h"
#include "world/records.h"
#include "world/scenelist.h"
#include "world/shipsystems.h"

#include <cstdio>
#include <cstring>

// Shared state of the weapons station, zeroed at start; the slot frames, the draws and the buttons
// below all read and write it, and ResetWeaponStation rebuilds it while keeping the loaded icons.
WeaponStation gWeaponStation = {};
// A reference, not a copy: setting RapidMode to 255 or 0 writes gPlayerInput.componentAiming, so
// rapid fire and that input field are one and the same flag.
uint8_t& RapidMode = gPlayerInput.componentAiming;

namespace {

// The weapons target's line ("WEPTarget"), whose subject is the item it
// last showed; null until bound.
WindowHandle* gWeaponsTargetLine = nullptr;

// The display time handed to guiDisplayMessage for mount announcements and the rapid-fire notice.
constexpr int32_t kMessageTime = 200;
// Position codes come from the low four bits of directionCode (0..15); codes 10..15 fall outside
// the tables and are treated as code 0 by MountPositionWord and MountPositionClass.
constexpr int32_t kPositionCodes = 10;
constexpr int32_t kHardPointTargetMask = 260;
// Horizontal pixels between slot icons: slot 3 is blitted 48 pixels right of the window's left
// edge.
constexpr int32_t kSlotSpacing = 16;

// Indexed by position code; codes 0 and 9 both read "FULL RNG", and any code outside the table
// reads entry 0 too.
const char* const kPositionWords[kPositionCodes] = {
    "FULL RNG",
    "FWD",
    "FWD PORT",
    "PORT",
    "AFT PORT",
    "AFT",
    "AFT STBD",
    "STBD",
    "FWD STBD",
    "FULL RNG",
};
// Position class of each code, the middle index of slotIcons: codes 0-2, 8 and 9 give 0, the aft
// codes 4-6 give 1, code 3 gives 2 and code 7 gives 3.
constexpr int32_t kPositionClasses[kPositionCodes] = {0, 0, 0, 2, 1, 1, 1, 3, 0, 0};

// Row 0 while track is off, row 1 while on; columns follow Language(), in the same English,
// French, German order as the captions.
const char* const kTrackLabels[2][3] = {
    {"LOCKED", "VEROUILLE", "AUSRICHTEN"},
    {"TRACK", "LOCALISER", "FOLGEN"},
};
const char* const kRippleLabel[3] = {"RIPPLE", "SERIE", "WELLE"};
const char* const kRapidLabel[3] = {"RAPID", "RAPIDE", "SCHNELL"};

// The slot icons by mount kind and position class: normal and selected.
struct SlotIconName {
    int kind;
    int positionClass;
    const char* names[2];
};
// Read by LoadWeaponSlotIcons into slotIcons[kind][positionClass][picture]; only kinds 0, 3 and 4
// and classes 0 and 1 are listed, so every other entry stays null and guiDrawWeaponSlots falls
// back to the empty-slot icon for it.
constexpr SlotIconName kSlotIconNames[] = {
    {0, 0, {"wp_pbcf0", "wp_pbcf1"}},
    {0, 1, {"wp_pbca0", "wp_pbca1"}},
    {3, 0, {"wp_skf0", "wp_skf1"}},
    {3, 1, {"wp_ska0", "wp_ska1"}},
    {4, 0, {"wp_ldif0", "wp_ldif1"}},
    {4, 1, {"wp_ldia0", "wp_ldia1"}},
};

// Language values above 2 fall back to 0, so every three-column label table is indexed within
// bounds.
int Language() { return gSettings.language <= 2 ? gSettings.language : 0; }

Sim* ControlledSim() { return gControlledItem ? gControlledItem->sim : nullptr; }

// A null mount gives -1, which MountPositionWord and MountPositionClass map to entry 0.
int32_t PositionCode(const Weapon* mount) { return mount ? mount->directionCode & 0xF : -1; }

Resource* LoadIcon(const char* name)
{
    char path[96];
    // The 96-byte buffer truncates an overlong name instead of overflowing; a truncated path
    // simply fails the existence check.
    std::snprintf(path, sizeof path, "zqk\\resource\\art\\icons\\%s.bbm", name);
    // A missing file gives null rather than a failed load, and a null slot icon is drawn as the
    // empty-slot icon.
    return ResFileExists(path) ? ResLoadNamed(path, ResType::LbmRaster) : nullptr;
}

// The mount becomes current, is announced when it changed and gets the
// weapon view's firing arc.
void MakeCurrent(Sim* sim, Weapon* mount)
{
    // Compared before the assignment so that reselecting the same mount does not announce it
    // again; the view mount and firing arc are still set every time.
    const bool changed = sim->currentWeapon != mount;
    sim->currentWeapon = mount;
    if (changed)
        AnnounceMount(mount);
    gWeaponViewMount = mount;
    SetupFiringArc(&gWeaponViewArc, static_cast<int16_t>(PositionCode(mount)));
}

// The next usable mount of the class at another position than the current
// one of that class, searched cyclically once round the list: a ship with no
// other such mount keeps its current one. A mount of the other class does
// not bar its own position.
void SelectNextOfClass(uint32_t classBit)
{
    Sim* sim = ControlledSim();
    if (sim && sim->weapons) {
        Weapon* current = sim->currentWeapon;
        int32_t count = 0;
        // The list length bounds the search to a single pass, so the loop ends even when no mount
        // qualifies.
        for (Weapon* w = sim->weapons; w; w = w->next)
            ++count;
        // The search starts after the current mount only when it is of the wanted class and has a
        // successor; otherwise it starts at the list head. Example: current A (gun, code 1), list
        // A, B (missile), C (gun, code 1), D (gun, code 2): B is skipped for its class, C for
        // sharing A's position, and D is chosen.
        Weapon* w = current && (current->flags & classBit) && current->next ? current->next : sim->weapons;
        // Wraps from the tail back to the head so the pass is cyclic.
        for (int32_t step = 0; step < count; ++step, w = w->next ? w->next : sim->weapons) {
            if ((w->flags & kMountUnusable) || !(w->flags & classBit))
                continue;
            // Positions are compared only when the current mount is of the wanted class; switching
            // from a missile to guns takes the first usable gun found.
            if (current && (current->flags & classBit) && PositionCode(w) == PositionCode(current))
                continue;
            MakeCurrent(sim, w);
            break;
        }
    }
    // Run even when nothing changed or there is no sim, so the slots always match the mode just
    // chosen.
    RefreshWeaponSlots();
    UpdateViewModeFlag();
}

void SlotFrameCommon(WindowHandle* window) { guiTickWindow(window); }

Weapon* CurrentMount()
{
    const Sim* sim = ControlledSim();
    return sim ? sim->currentWeapon : nullptr;
}

void ChargeFrame(WindowHandle* window)
{
    if (const Weapon* w = CurrentMount()) {
        window->maximum = w->reload;
        // Shows how far the reload has progressed: with reload 50 and reloadTimer 20 the bar
        // stands at 30 of 50, full once the timer reaches 0.
        window->value = w->reload - w->reloadTimer;
    }
    SlotFrameCommon(window);
}

// Negative counts show as 0.
int32_t AtLeastZero(int32_t v) { return v < 0 ? 0 : v; }

void MagazinesFrame(WindowHandle* window)
{
    if (const Weapon* w = CurrentMount())
        window->value = static_cast<float>(AtLeastZero(w->magazines));
    SlotFrameCommon(window);
}

void RoundsFrame(WindowHandle* window)
{
    if (const Weapon* w = CurrentMount()) {
        // Missiles count their rounds alone; guns add full magazines: 12 rounds plus 3 magazines
        // of 20 gives 72.
        const int32_t rounds = (w->flags & kMountMissile) ? w->rounds : w->rounds + w->magazines * w->magazineSize;
        window->value = static_cast<float>(AtLeastZero(rounds));
    }
    SlotFrameCommon(window);
}

void SourceLevelFrame(WindowHandle* window)
{
    const Weapon* w = CurrentMount();
    // Output is scaled to 0..1000 against a maximum of 1000; with no mount or no feeding system
    // the bar shows full.
    window->value = w && w->system ? w->system->output * 1000.0f : 1000.0f;
    window->maximum = 1000.0f;
    SlotFrameCommon(window);
}

void AnnouncementFrame(WindowHandle* window)
{
    // The announcement is written into the same buffer each time: a new one
    // is drawn because it is new, not because the label's text changed.
    guiSetWindowText(window, gWeaponStation.announcement);
    // AnnounceMount sets this to 255; clearing it here means each announcement causes exactly one
    // redraw.
    if (gWeaponStation.announced) {
        gWeaponStation.announced = 0;
        guiRedrawWindowAndChildren(window);
    }
    SlotFrameCommon(window);
}

void TrackLabelFrame(WindowHandle* window)
{
    guiSetWindowText(window, kTrackLabels[gWeaponStation.track ? 1 : 0][Language()]);
    SlotFrameCommon(window);
}

void FireModeLabelFrame(WindowHandle* window)
{
    // Ripple takes precedence over rapid when both are set.
    if (gWeaponStation.ripple)
        guiSetWindowText(window, kRippleLabel[Language()]);
    else if (RapidMode)
        guiSetWindowText(window, kRapidLabel[Language()]);
    else
        guiSetWindowText(window, "NORMAL");
    SlotFrameCommon(window);
}

bool CurrentMountAims()
{
    const Weapon* w = CurrentMount();
    // With auto weapons on, guiToggleAutoWeapons clears kMountFiresAlong on every player mount, so
    // this tells whether auto aiming applies to the current mount.
    return w && !(w->flags & kMountFiresAlong);
}

void AutoFrame(WindowHandle* window)
{
    // The down picture while the current mount aims, otherwise the up picture; a redraw is
    // requested only when the wanted picture exists and differs from the shown one.
    Bitmap* wanted = CurrentMountAims() ? window->bitmapDown : window->bitmapUp;
    if (wanted && window->bitmap != wanted) {
        window->bitmap = wanted;
        guiRedrawWindowAndChildren(window);
    }
    SlotFrameCommon(window);
}

// "WpMd0" and "WpMd1": lit when the missile choice equals their value.
// "WEPAuto": its picture, which the frame chooses, or a lamp button when
// the layout gave it none.
void AutoDraw(WindowHandle* window)
{
    if (window->bitmapUp || window->bitmapDown)
        guiDrawRasterWindow(window);
    else
        guiDrawLampButton(window, CurrentMountAims());
}

void DrawModeLamp(WindowHandle* window)
{
    // missilesSelected (0 or 255) becomes 0 or 1 and is compared with the 0 or 1 that
    // guiSetupWepStation stores in each mode button's value.
    guiDrawLampButton(window, (gWeaponStation.missilesSelected ? 1 : 0) == static_cast<int32_t>(window->value));
}

// "WEPULDA", "WEPLLDA": each hard point takes the nearest ship of its
// classes on its side; traced, as nothing shows it until the arrays fire.
void AssignHardPoints(WindowHandle*)
{
    // All four hard points are assigned, whatever the ship's count; the rest of the routine only
    // traces the result.
    for (int32_t n = 0; n < 4; ++n)
        AssignHardPointTarget(gControlledItem, n, kHardPointTargetMask, 0);
    const Sim* sim = ControlledSim();
    const ShipInfo* info = sim ? sim->shipInfo : nullptr;
    if (!TraceOn() || !info)
        return;
    // Bounded by both the ship's own count and kHardPoints.
    for (int32_t n = 0; n < info->hardPointCount && n < kHardPoints; ++n) {
        const SceneItem* target = info->hardPoints[n].target.Get();
        const ShipInfo* targetInfo = target && target->sim ? target->sim->shipInfo : nullptr;
        char quoted[80];
        TraceLine("hardpoint", "%d %s", n,
                  TraceQuoted(targetInfo && targetInfo->name ? targetInfo->name : "", quoted, sizeof quoted));
    }
}

void WeaponsTargetFrame(WindowHandle* window)
{
    const Sim* sim = ControlledSim();
    SceneItem* target = sim ? sim->target.Get() : nullptr;
    if (target != guiViewedItems(window)) {
        // The line names the target only if it has a row in the contacts list; otherwise it names
        // no item.
        guiSetViewedItems(window, target && FindContactRow(target) ? target : nullptr);
        guiRedrawWindowAndChildren(window);
    }
    SlotFrameCommon(window);
}

// ENG gauges: a ship system's value by name, or the hull.
struct Gauge {
    const char* name;
    const char* system; // null: the controlled item's hull
    WindowRoutine draw;
    float scale;
    float (*read)(const ShipSystem* system);
};
// "Ess4" has no system and reads the controlled item's hull against 100, so its read routine is
// never called; the others look their system up by name every frame.
const Gauge kGauges[] = {
    {"Ess1", "REACTOR", guiDrawWarningBarWindow, 2500.0f, [](const ShipSystem* s) { return s->temperature; }},
    {"Ess2", "REACTOR", guiDrawLevelBarWindow, 1000.0f, [](const ShipSystem* s) { return s->output * 1000.0f; }},
    {"Ess3", "FUEL TANKS", guiDrawLevelBarWindow, 95000.0f, [](const ShipSystem* s) { return s->level; }},
    {"Ess4", nullptr, guiDrawLevelBarWindow, 100.0f, nullptr},
};

void GaugeFrame(WindowHandle* window)
{
    // An aux past the table's end falls back to the first gauge rather than reading beyond it.
    const Gauge& g = kGauges[window->aux < std::size(kGauges) ? window->aux : 0];
    window->maximum = g.scale;
    if (!g.system) {
        const Sim* sim = ControlledSim();
        window->value = sim ? static_cast<float>(sim->hull) : 0.0f;
    } else if (const ShipSystem* system = FindShipSystem(g.system)) {
        window->value = g.read(system);
    }
    guiTickWindow(window);
}

// "ENGSys": the panel's next ship system.
void NextSystemClick(WindowHandle*)
{
    NextSystem();
}

// The weapons and engineering stations' buttons; the track and fire-mode
// buttons show the texts their frames choose.
constexpr ElementCaption kWepCaptions[] = {
    {"WEPQuit", {"Leave", "Quitter", "Verlassen"}},
    {"WpMd0", {"Guns", "Canons", "Kanonen"}},
    {"WpMd1", {"Missiles", "Missiles", "Raketen"}},
    {"WEPAuto", {"Auto", "Auto", "Auto"}},
    {"WEPFire", {"Fire", "Feu", "Feuer"}},
    {"WEPULDA", {"Upper LDA", "LDA haut", "LDA oben"}},
    {"WEPLLDA", {"Lower LDA", "LDA bas", "LDA unten"}},
    {"WpComArmOut", {"Close", "Fermer", "Zu"}},
    {"WpComArmIn", {"Comms", "Comms", "Funk"}},
};
// Each caption lists English, French and German texts, the order Language() indexes.
constexpr ElementCaption kEngCaptions[] = {
    {"ENGQuit", {"Leave", "Quitter", "Verlassen"}},
    {"ENGSys", {"Next", "Suivant", "Weiter"}},
    {"Promote", {"Promote", "Priorit\xE9", "Vorziehen"}},
    {"EgComArmOut", {"Close", "Fermer", "Zu"}},
    {"EgComArmIn", {"Comms", "Comms", "Funk"}},
};

} // namespace

const char* MountPositionWord(int32_t code)
{
    return code >= 0 && code < kPositionCodes ? kPositionWords[code] : kPositionWords[0];
}

int32_t MountPositionClass(int32_t code) { return code >= 0 && code < kPositionCodes ? kPositionClasses[code] : 0; }

// A small formatter that handles only %s, filled by the first two texts, and %%; a third %s and
// any other specifier are copied literally. Null texts count as empty, and output stops at size -
// 1 characters. Example: "%s %s" with "FWD" and "Laser" gives "FWD Laser".
void FormatWithTwoTexts(char* out, int32_t size, const char* format, const char* first, const char* second)
{
    // A null buffer or a non-positive size writes nothing, not even a terminator.
    if (!out || size <= 0)
        return;
    const char* texts[2] = {first ? first : "", second ? second : ""};
    int32_t used = 0, next = 0;
    auto put = [&](char c) {
        if (used < size - 1)
            out[used++] = c;
    };
    for (const char* p = format ? format : ""; *p; ++p) {
        // A trailing lone '%' only reads the terminator in p[1] and is copied as an ordinary
        // character.
        if (p[0] == '%' && p[1] == 's' && next < 2) {
            for (const char* t = texts[next++]; *t; ++t)
                put(*t);
            // Skips the conversion letter after its text is written; the loop's own increment then
            // moves past it.
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            put('%');
            ++p;
        } else {
            put(*p);
        }
    }
    // used never exceeds size - 1, so the terminator always lands inside the buffer.
    out[used] = 0;
}

void ResetWeaponStation()
{
    // The icons stay: they are loaded once, with the station's layout.
    WeaponStation reset = {};
    std::memcpy(reset.slotIcons, gWeaponStation.slotIcons, sizeof reset.slotIcons);
    reset.emptySlotIcon = gWeaponStation.emptySlotIcon;
    // The emptied slots are drawn afresh, as when the station is set up.
    reset.slotRefresh = 255;
    gWeaponStation = reset;
    // This also clears gPlayerInput.componentAiming, through the alias.
    RapidMode = 0;
    // The target's line names no item of the last flight.
    if (gWeaponsTargetLine)
        guiSetViewedItems(gWeaponsTargetLine, nullptr);
}

void LoadWeaponSlotIcons()
{
    // Both pictures of each listed pair are loaded; entries not listed are left untouched.
    for (const SlotIconName& n : kSlotIconNames)
        for (int picture = 0; picture < 2; ++picture)
            gWeaponStation.slotIcons[n.kind][n.positionClass][picture] = LoadIcon(n.names[picture]);
    gWeaponStation.emptySlotIcon = LoadIcon("wp_null0");
}

void AnnounceMount(Weapon* mount)
{
    if (!mount)
        return;
    // Falls back to "%s %s" (position word, then mount name) when the text table has no entry.
    const char* format = gTextTable[kTextMountAnnouncement] ? gTextTable[kTextMountAnnouncement] : "%s %s";
    FormatWithTwoTexts(gWeaponStation.announcement, kAnnouncementSize, format,
                       MountPositionWord(PositionCode(mount)), mount->name);
    // Picked up by AnnouncementFrame, which redraws the label once.
    gWeaponStation.announced = 255;
    guiDisplayMessage(gWeaponStation.announcement, kMessageTime);
}

void guiSelectNextGun(WindowHandle*)
{
    if (!gWeaponStation.missilesSelected) {
        const Weapon* current = CurrentMount();
        // The first gun press while guns are shown and rapid is off only turns rapid on and
        // returns; the next press turns it off and moves to the next gun. Mounts flagged
        // kMountNoRapid skip the rapid step, and a press while missiles are shown changes the mode
        // without touching rapid.
        if (!RapidMode && !(current && (current->flags & kMountNoRapid))) {
            RapidMode = 255;
            guiDisplayMessage(kRapidLabel[Language()], kMessageTime);
            return;
        }
        RapidMode = 0;
    }
    gWeaponStation.missilesSelected = 0;
    SelectNextOfClass(kMountGun);
}

void guiSelectNextMissile(WindowHandle*)
{
    gWeaponStation.missilesSelected = 255;
    SelectNextOfClass(kMountMissile);
}

void guiSelectWeaponSlot(WindowHandle* window)
{
    // The slot index is the window value stored by guiSetupWepStation for "WpSlot<n>".
    const int32_t slot = window ? static_cast<int32_t>(window->value) : -1;
    Sim* sim = ControlledSim();
    // Clicks on an empty slot, or with no controlled sim, do nothing.
    if (!sim || slot < 0 || slot >= kWeaponSlots || !gWeaponStation.slots[slot])
        return;
    Weapon* mount = gWeaponStation.slots[slot];
    // Unlike MakeCurrent, the mount is announced even when it was already current.
    sim->currentWeapon = mount;
    AnnounceMount(mount);
    gWeaponViewMount = mount;
    SetupFiringArc(&gWeaponViewArc, static_cast<int16_t>(PositionCode(mount)));
    UpdateViewModeFlag();
    gWeaponStation.slotRefresh = 255;
}

void RefreshWeaponSlots()
{
    // Slots hold the mounts of the shown class in list order; mounts past kWeaponSlots are left
    // out and the remaining slots are nulled.
    const uint32_t classBit = gWeaponStation.missilesSelected ? kMountMissile : kMountGun;
    int slot = 0;
    const Sim* sim = ControlledSim();
    for (Weapon* w = sim ? sim->weapons : nullptr; w && slot < kWeaponSlots; w = w->next)
        if (w->flags & classBit)
            gWeaponStation.slots[slot++] = w;
    for (; slot < kWeaponSlots; ++slot)
        gWeaponStation.slots[slot] = nullptr;
    gWeaponStation.slotRefresh = 255;
}

void guiToggleAutoWeapons(WindowHandle*)
{
    // Flips between 0 and 255; the fires-along flags follow, on the player item's mounts.
    gWeaponStation.autoWeapons = gWeaponStation.autoWeapons ? 0 : 255;
    if (gPlayerItem && gPlayerItem->sim)
        for (Weapon* w = gPlayerItem->sim->weapons; w; w = w->next) {
            if (gWeaponStation.autoWeapons)
                w->flags &= ~kMountFiresAlong;
            else
                w->flags |= kMountFiresAlong;
        }
    // Set up again because the mounts' kMountFiresAlong flags have just changed.
    if (Weapon* current = CurrentMount())
        SetupFiringArc(&gWeaponViewArc, static_cast<int16_t>(PositionCode(current)));
}

void guiFireCurrentMount(WindowHandle*)
{
    if (CurrentMount())
        FirePlayerWeapon(gControlledItem);
}

void guiToggleTrackMode(WindowHandle*)
{
    // Track can be toggled only while auto weapons is on; otherwise the click is ignored.
    if (gWeaponStation.autoWeapons)
        gWeaponStation.track = gWeaponStation.track ? 0 : 255;
}

void guiToggleRippleFire(WindowHandle*)
{
    // Ripple toggles only while CurrentStation is 3.
    if (CurrentStation == 3)
        gWeaponStation.ripple = gWeaponStation.ripple ? 0 : 255;
}

void guiDrawWeaponSlots(WindowHandle* window)
{
    // Draws only when a slot refresh, a forced redraw or a global redraw was asked for.
    if (!gWeaponStation.slotRefresh && !gWeaponStation.forceRedraw && !gWindows.redrawAll)
        return;
    // Cleared before the rectangle check, so a window with no rectangle does not keep asking to be
    // drawn.
    gWeaponStation.slotRefresh = 0;
    gWeaponStation.forceRedraw = 0;
    if (!guiWindowRect(window, nullptr, nullptr))
        return;
    const Canvas canvas = ScreenCanvas();
    const Weapon* current = CurrentMount();
    for (int slot = 0; slot < kWeaponSlots; ++slot) {
        const Weapon* w = gWeaponStation.slots[slot];
        Resource* icon = gWeaponStation.emptySlotIcon;
        if (w && w->weaponClass >= 0 && w->weaponClass < kSlotIconKinds) {
            // The last index is 1 for the current mount, choosing its selected picture; a null
            // entry keeps the empty-slot icon.
            Resource* own = gWeaponStation.slotIcons[w->weaponClass][MountPositionClass(PositionCode(w))][w == current];
            if (own)
                icon = own;
        }
        const Bitmap* bitmap = icon ? static_cast<const Bitmap*>(icon->data) : nullptr;
        if (canvas.pixels && bitmap && bitmap->pixels)
            CanvasBlit(canvas, *bitmap, static_cast<int16_t>(window->rect[0] + slot * kSlotSpacing), window->rect[1]);
    }
}

namespace {

// The small view looks through the weapon camera and names the current
// weapon over it.
void WeaponViewFrame(WindowHandle* window)
{
    // The viewed item is reassigned only when it has changed.
    if (guiViewedItems(window) != gWeaponCamera)
        guiSetViewedItems(window, gWeaponCamera);
    UpdateWeaponLabelWindow(window);
}

} // namespace

namespace {

// The sight panel: the weapon sight's icon turned as the ship is turned,
// drawn again every frame on its cleared panel.
const VectorIcon kSightIcon{kSightIconPoints, 16, kSightIconSegments};
constexpr float kSightPanelScale = 36.0f; // the icon's 60 units in 22 pixels

void SightPanelDraw(WindowHandle* window)
{
    const Canvas screen = ScreenCanvas();
    // Clears the inside of the panel, one pixel in from each edge, so the border stays and the
    // previous icon is erased before redrawing.
    if (screen.pixels && guiWindowRect(window, nullptr, nullptr))
        CanvasFillRect(screen, 0, static_cast<int16_t>(window->rect[0] + 1), static_cast<int16_t>(window->rect[1] + 1),
                       static_cast<int16_t>(window->rect[2] - 1), static_cast<int16_t>(window->rect[3] - 1));
    guiDrawVectorIconWindow(window);
    // At least 1, so the panel is drawn again on the next frame as well.
    window->redrawCount = gWindows.redrawValue > 0 ? gWindows.redrawValue : 1;
}

} // namespace

void guiSetupWepStation()
{
    guiBindClick("WEPQuit", guiLeaveWepStation);
    CaptionElements(kWepCaptions);
    BindLocalView("WEPRealV", guiTickWindow);
    if (WindowHandle* w = guiBindDraw("WEPRealVR", guiDrawCockpitViewWindow)) {
        w->pressHandler = guiViewClick;
        w->frameHandler = WeaponViewFrame;
    }
    guiBindDraw("WpIcons", guiDrawWeaponSlots);
    if (WindowHandle* w = guiBindDraw("WSight", SightPanelDraw)) {
        w->subject.kind = WindowSubject::Kind::Icon;
        w->subject.icon = &kSightIcon;
        // value carries the icon's drawing scale.
        w->value = kSightPanelScale;
        w->hitTest = guiHitTestNever;
    }
    for (int slot = 0; slot < kWeaponSlots; ++slot) {
        char name[16];
        std::snprintf(name, sizeof name, "WpSlot%d", slot);
        // Each "WpSlot<n>" stores its index n for guiSelectWeaponSlot.
        if (WindowHandle* w = guiBindClick(name, guiSelectWeaponSlot))
            w->value = static_cast<float>(slot);
    }
    guiBindClick("WEPULDA", AssignHardPoints);
    guiBindClick("WEPLLDA", AssignHardPoints);
    static const WindowRoutine kModeClicks[2] = {guiSelectNextGun, guiSelectNextMissile};
    static const char* const kModeNames[2] = {"WpMd0", "WpMd1"};
    for (int i = 0; i < 2; ++i)
        if (WindowHandle* w = guiBindClick(kModeNames[i], kModeClicks[i])) {
            w->draw = DrawModeLamp;
            // 0 for the guns button and 1 for the missiles button, as DrawModeLamp compares.
            w->value = static_cast<float>(i);
        }
    if (WindowHandle* w = guiBindFrameHandler("WEPAuto", AutoFrame)) {
        w->clickHandler = guiToggleAutoWeapons;
        w->draw = AutoDraw;
    }
    guiBindClick("WEPFire", guiFireCurrentMount);

    struct Readout {
        const char* name;
        WindowRoutine frame;
    };
    // "WEPStatL" and "WEPTarget" get their frames here and their draws further down.
    static const Readout kReadouts[] = {
        {"WEPState", ChargeFrame},
        {"WEPStatR", ChargeFrame},
        {"WEPMags", MagazinesFrame},
        {"WEPShots", RoundsFrame},
        {"WEPMagR", RoundsFrame},
        {"WEPStatL", SourceLevelFrame},
        {"WEPMagL", AnnouncementFrame},
        {"WEPBotR1", TrackLabelFrame},
        {"WEPBotR2", FireModeLabelFrame},
        {"WMseX", guiMouseXFrame},
        {"WMseY", guiMouseYFrame},
        {"WEPTarget", WeaponsTargetFrame},
    };
    for (const Readout& r : kReadouts)
        guiBindFrameHandler(r.name, r.frame);
    guiBindDraw("WEPStatL", guiDrawLevelHBarWindow);
    // Kept so ResetWeaponStation can clear the item the line names.
    gWeaponsTargetLine = guiBindDraw("WEPTarget", guiDrawTargetNameWindow);
    // A contact's tag let go over the target's name makes it the target.
    guiBindDrop("WEPTarget", [](WindowHandle*, WindowHandle* dropped) {
        if (SceneItem* item = DroppedContactItem(dropped)) {
            TakeAsWeaponsTarget(item);
            SelectContact(item);
        }
    });
    guiBindClick("WEPBotR1", guiToggleTrackMode);
    guiBindClick("WEPBotR2", guiToggleRippleFire);

    BindStationContacts("W");
    if (WindowHandle* w = guiBindDraw("WOrb", guiDrawWeaponScopeWindow)) {
        RegisterViewWindow(w);
        // This scope fills slot 1 of gScopeWindows and is tied to cockpit orb 1.
        gScopeWindows[1] = w;
        guiSetHeldHudElement(w, gCockpitOrbs[1]);
    }
    BindStationComms("Wp");
    // Icons are loaded before the slots are filled; RefreshWeaponSlots sets slotRefresh so the
    // first draw paints every slot.
    LoadWeaponSlotIcons();
    RefreshWeaponSlots();
    GiveStationHints();
}

void guiSetupEngStation()
{
    guiBindClick("ENGQuit", guiLeaveEngStation);
    CaptionElements(kEngCaptions);
    guiBindFrameHandler("EMseX", guiMouseXFrame);
    guiBindFrameHandler("EMseY", guiMouseYFrame);
    // The schematic: drawn, picked by a press, back to the whole ship when
    // told.
    if (WindowHandle* w = guiBindDraw("ENGRealV", guiEngSchematicDraw))
        w->pressHandler = SelectSystemAtPoint;
    guiBindNotify("ENGRealV", ResetSchematicView);
    // The small schematic: the weapons layer of the same view.
    guiBindDraw("ENGSmallV", guiEngSmallSchematicDraw);
    if (WindowHandle* w = guiBindFrameHandler("ENGSys", guiTickWindow)) {
        w->clickHandler = NextSystemClick;
        // ENGSys starts with value 1.
        w->value = 1.0f;
    }
    // The cards and lists write in the station's console font where the
    // layout names none.
    const ScriptSymbol* console = FindScriptSymbol("ConsFont");
    // The font is taken only from a resource symbol that holds a pointer rather than value bytes;
    // otherwise it is null and windows without a font stay without one.
    Resource* consoleFont = console && console->value && (console->type & kSymbolResource) &&
                                    !SymbolHoldsValueBytes(console)
                                ? static_cast<Resource*>(console->value)
                                : nullptr;
    // A window the layout already gave a font keeps it; a null window is passed through.
    const auto withFont = [consoleFont](WindowHandle* w) {
        if (w && !w->font)
            w->font = consoleFont;
        return w;
    };
    for (int team = 0; team < 4; ++team) {
        char name[16];
        std::snprintf(name, sizeof name, "Team%d", team + 1);
        if (WindowHandle* w = withFont(guiBindDraw(name, guiDrawRepairTeamWindow))) {
            // Cards "Team1".."Team4" carry team indices 0..3, which the drop handler passes to
            // AssignSystemToTeam.
            w->value = static_cast<float>(team);
            // A system's name let go over the card sends the team to it.
            w->dropHandler = [](WindowHandle* card, WindowHandle* dropped) {
                if (dropped && dropped->subject.kind == WindowSubject::Kind::ShipSystem)
                    AssignSystemToTeam(static_cast<int32_t>(card->value), dropped->subject.system);
            };
        }
    }
    for (int layer = 0; layer < kEngLayers; ++layer) {
        char name[16];
        std::snprintf(name, sizeof name, "SysS%d", layer);
        // The layer buttons are labelled with game texts 70-74.
        gEngPanel.layerLabels[layer] = GameText(kTextEngLayerFirst + layer);
        // A click toggles the layer; each frame the button follows the mask.
        if (WindowHandle* w = guiBindDraw(name, guiDrawEngToggleWindow)) {
            w->value = static_cast<float>(layer);
            w->clickHandler = ToggleEngLayer;
            guiBindFrameHandler(name, guiEngLayerButtonFrame);
        }
        std::snprintf(name, sizeof name, "SysSX%d", layer);
        // A press picks the system of the row under the pointer.
        if (WindowHandle* w = withFont(guiBindDraw(name, guiDrawEngSystemListWindow))) {
            // The list's value is its layer plus 1, one more than the matching "SysS" toggle's
            // value.
            w->value = static_cast<float>(layer + 1);
            w->pressHandler = PickSystemFromList;
        }
    }
    if (WindowHandle* w = guiBindDraw("Promote", guiDrawEngTabMarkerWindow))
        w->clickHandler = [](WindowHandle*) { RaisePriorityGroup(); };
    for (uint8_t i = 0; i < std::size(kGauges); ++i)
        if (WindowHandle* w = guiBindFrameHandler(kGauges[i].name, GaugeFrame)) {
            w->draw = kGauges[i].draw;
            // aux is the gauge's index in kGauges, which GaugeFrame reads; maximum is set here so
            // the gauge has a scale before its first frame.
            w->aux = i;
            w->maximum = kGauges[i].scale;
        }
    BindStationComms("Eg");
    GiveStationHints();
}
