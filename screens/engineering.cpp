// The engineering panel: the ship's systems as a vector schematic that the
// player picks from, steps through, layers and promotes, the repair teams'
// assignments, the ship-system elements' callbacks, the link of an element
// to its system, and the spinning SIM_ENG object.
#include "screens/engineering.h"

#include "framework/pixelmap.h"
#include "screens/comstation.h"
#include "screens/vectormap.h"
#include "script/symbols.h"
#include "system/canvas.h"
#include "system/frameclock.h"
#include "system/gamemath.h"
#include "system/rasterfont.h"
#include "system/res/resman.h"
#include "system/settings.h"
#include "system/text.h"
#include "ui/drawtypes.h"
#include "ui/hud.h"
#include "ui/hudframe.h"
#include "ui/messagelog.h"
#include "ui/screens.h"
#include "ui/windows.h"
#include "view/lwoloader.h"
#include "view/viewstart.h"
#include "view/viewstate.h"
#include "world/records.h"
#include "world/shipsystems.h"

#include <algorithm>
#include <cstring>

namespace {

// Ticks that guiToggleElement hands to guiCloseWindow as the delay before the check box's dialogue
// closes, so the flipped box is drawn first.
constexpr int32_t kToggledDialogCloseTicks = 10;

} // namespace

// If "REACTOR" is not found the selection becomes null. Clearing initialised makes the next
// EnsureSelectedSystem rebuild the group table and, with no selection, fall back to the ship's
// first system.
void SelectReactorSystem()
{
    gEngPanel.selectedSystem = FindShipSystem("REACTOR");
    gEngPanel.initialised = 0;
}

// Returns the element it was given so the call can be chained; a null element gives null. A name
// that FindShipSystem cannot find leaves the element unbound and its value untouched.
WindowHandle* guiLinkShipSystemElement(WindowHandle* element, const char* systemName)
{
    if (!element)
        return nullptr;
    // Bound on first use: the element keeps its system from then on.
    if (element->subject.kind != WindowSubject::Kind::ShipSystem && systemName) {
        if (ShipSystem* system = FindShipSystem(systemName)) {
            element->subject.kind = WindowSubject::Kind::ShipSystem;
            element->subject.system = system;
        }
    }
    // Runs on every call, even with a null systemName, so a bound element's value keeps following
    // the switch: 1 when the system is on, 0 when it is off.
    if (element->subject.kind == WindowSubject::Kind::ShipSystem && element->subject.system)
        element->value = element->subject.system->switchedOn ? 1.0f : 0.0f;
    return element;
}

// Acts on the panel's selected system, not on any system bound to the window, so one switch serves
// whichever system is picked. With no selection it does nothing.
void guiToggleSystemPower(WindowHandle* window)
{
    ShipSystem* system = gEngPanel.selectedSystem;
    if (!system || !window)
        return;
    // Any nonzero state becomes 0 and 0 becomes 255. The window's check copies it so the switch is
    // drawn in the new state.
    system->switchedOn = system->switchedOn ? 0 : 255;
    window->check = system->switchedOn;
    guiRedrawWindowAndChildren(window);
}

// A dialogue's check box: flipped, and the dialogue it belongs to closes
// shortly after (time for the flip to be seen).
void guiToggleElement(WindowHandle* window)
{
    if (!window)
        return;
    window->check = window->check ? 0 : 255;
    // The parent is redrawn when there is one, so the whole dialogue shows the flipped box, not
    // the box alone.
    guiRedrawWindowAndChildren(window->parent ? window->parent : window);
    if (window->parent)
        guiCloseWindow(window->parent, kToggledDialogCloseTicks);
}

namespace {

// The text a text element shows, or null.
const char* ElementText(const WindowHandle* window)
{
    // Null when the element has no text resource; ScrolledTextWindow uses that to tell text
    // windows from bare arrows.
    return window->textResource ? static_cast<const char*>(ResGet(window->textResource)) : nullptr;
}

// The text window a scroll arrow moves: the arrow's own text, else its
// parent's (a dialogue's arrows are children of its text window).
WindowHandle* ScrolledTextWindow(WindowHandle* arrow)
{
    // A null arrow comes back as null; an arrow that has text of its own is its own text window.
    if (!arrow || ElementText(arrow))
        return arrow;
    return arrow->parent && ElementText(arrow->parent) ? arrow->parent : nullptr;
}

// The panel width in characters' pixels: each glyph's advance plus one.
int32_t CharacterWidth(const RasterFont* font, char c)
{
    // The glyph index goes through uint8_t so characters above 127 stay in range. With no font
    // each character costs 8 + 1 = 9 pixels.
    return (font ? font->widths[static_cast<uint8_t>(c)] : 8) + 1;
}

bool LineEnd(char c) { return c == '\n' || c == '\r'; }
// A word starts after a blank or a line end.
bool Blank(char c) { return c == ' ' || LineEnd(c); }

// Null when the element has no font or the font has no data; CharacterWidth then uses its fixed
// width.
const RasterFont* ElementFont(const WindowHandle* window)
{
    return window->font && window->font->data ? static_cast<const RasterFont*>(window->font->data) : nullptr;
}

// The draw callbacks below set the reading in value and the scale it is out of in maximum.
void SetSystemValue(WindowHandle* window, float value, float scale)
{
    window->value = value;
    window->maximum = scale;
}

} // namespace

uint8_t gAmInjectorShown = 0;

// The text window's maximum holds the index of the first shown character. This walks back from it,
// adding character widths (line ends cost nothing) until a panel width is used, then moves on back
// to a word start. Example: start 40, width 100, no font: each character costs 9, so 12 steps use
// 108 and stop at 28.
void guiTextScrollBack(WindowHandle* arrow)
{
    WindowHandle* window = ScrolledTextWindow(arrow);
    const char* text = window ? ElementText(window) : nullptr;
    if (!text)
        return;
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    // The float is truncated and clamped to the text, so a start beyond the end (the text changed)
    // still scrolls from the end.
    int32_t at = std::clamp(static_cast<int32_t>(window->maximum), 0, length);
    for (int32_t used = 0; at > 0 && used < window->width; --at)
        if (!LineEnd(text[at - 1]))
            used += CharacterWidth(ElementFont(window), text[at - 1]);
    // Moving back to a word start can take the start more than one width back.
    while (at > 0 && !Blank(text[at - 1]))
        --at;
    window->maximum = static_cast<float>(at);
    guiRedrawWindowAndChildren(window);
}

// Walks forward one panel width from the current start. If text remains, the cut moves back to the
// start of the word that crosses the edge. When that word began at the old start (one word wider
// than the panel), the cut stays mid-word so the scroll still moves on.
void guiTextScrollForward(WindowHandle* arrow)
{
    WindowHandle* window = ScrolledTextWindow(arrow);
    const char* text = window ? ElementText(window) : nullptr;
    if (!text)
        return;
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    const int32_t from = std::clamp(static_cast<int32_t>(window->maximum), 0, length);
    int32_t at = from;
    for (int32_t used = 0; at < length && used < window->width; ++at)
        if (!LineEnd(text[at]))
            used += CharacterWidth(ElementFont(window), text[at]);
    // A walk that reached the end leaves the start at the text's end.
    if (at < length) {
        int32_t word = at;
        while (word > from && !Blank(text[word - 1]))
            --word;
        if (word > from)
            at = word;
    }
    window->maximum = static_cast<float>(at);
    guiRedrawWindowAndChildren(window);
}

// Each draw follows the selection: the name pointer, gAmInjectorShown, the power switch's check
// and the output as thousandths, e.g. 0.75 shows 750 of 1000.
void guiSystemOutputDraw(WindowHandle* window)
{
    if (!window)
        return;
    if (const ShipSystem* system = gEngPanel.selectedSystem) {
        // A language setting above 2 falls back to the first name.
        const unsigned language = gSettings.language <= 2 ? gSettings.language : 0;
        // Another system picked: its name is shown at once.
        if (window->text != system->names[language]) {
            window->text = system->names[language];
            guiRedrawWindowAndChildren(window);
        }
        gAmInjectorShown = system == FindShipSystem("AM INJECTOR") ? 255 : 0;
        // The power switch shows whether the system is on.
        if (window->clickHandler == guiToggleSystemPower && window->check != system->switchedOn) {
            window->check = system->switchedOn;
            guiRedrawWindowAndChildren(window);
        }
        SetSystemValue(window, system->output * 1000.0f, 1000.0f);
    }
    // The window ticks even with no system selected; it then keeps its last value.
    guiTickWindow(window);
}

void guiSystemHealthDraw(WindowHandle* window)
{
    if (!window)
        return;
    if (const ShipSystem* system = gEngPanel.selectedSystem)
        SetSystemValue(window, system->health * 1000.0f, 1000.0f);
    guiTickWindow(window);
}

void guiSystemTemperatureDraw(WindowHandle* window)
{
    if (!window)
        return;
    // Temperature and level go in raw, against a scale of 2500, unlike output and health, which
    // are multiplied by 1000.
    if (const ShipSystem* system = gEngPanel.selectedSystem)
        SetSystemValue(window, system->temperature, 2500.0f);
    guiTickWindow(window);
}

void guiSystemLevelDraw(WindowHandle* window)
{
    if (!window)
        return;
    if (const ShipSystem* system = gEngPanel.selectedSystem)
        SetSystemValue(window, system->level, 2500.0f);
    guiTickWindow(window);
}

void guiSelectedSystemDraw(WindowHandle* window)
{
    if (window)
        guiTickWindow(window);
}

// Redrawn on every tick, unlike the system elements, which redraw only on a change.
void guiPlainElementDraw(WindowHandle* window)
{
    if (!window)
        return;
    guiRedrawWindowAndChildren(window);
    guiTickWindow(window);
}

// The members not named here take their default initialisers: layer bits 1 to 16, not initialised,
// group 1 current, and every group entry -1.
EngineeringPanel gEngPanel = {.selectedSystem = nullptr, .layerMask = 0, .selectedTab = 1, .layerLabels = {}};

namespace {

constexpr float kSpinDegrees = 30.0f; // a turn rate of 100 % a second
// The energy gauge's box on the ENG station and the gauge itself.
constexpr int16_t kGaugeBox[4] = {443, 11, 536, 79};
constexpr int32_t kGaugeSize = 34, kGaugeX = 492, kGaugeY = 46;

ShipSystemsModel& Model()
{
    return gShipSystems;
}

// Clamped so a bad count in the model never indexes order past kMaxShipSystems.
int32_t SystemCount()
{
    return std::clamp<int32_t>(Model().holderSim.systemCount, 0, kMaxShipSystems);
}

// The first system in the ship's storage, which need not be order[0]; Select falls back to it.
ShipSystem* FirstShipSystem()
{
    return Model().holderSim.systems;
}

// The system's position in the ordered list, or -1.
int32_t PositionOf(const ShipSystem* system)
{
    for (int32_t i = 0; i < SystemCount(); ++i)
        if (Model().order[i] == system)
            return i;
    return -1;
}

ShipSystem* AtPosition(int32_t position)
{
    // Out of range gives null, and Select then takes FirstShipSystem.
    return position >= 0 && position < SystemCount() ? Model().order[position] : nullptr;
}

bool ValidGroup(int32_t group)
{
    // A group counts only when BuildEngGroupTable found at least one system of it.
    return group >= 1 && group <= kEngGroups && gEngPanel.groupFirst[group] >= 0;
}

// The selected system (or the ship's first when the step found none).
void Select(ShipSystem* system)
{
    gEngPanel.selectedSystem = system ? system : FirstShipSystem();
}

// Depth-first: each shape is checked before its children, and its children before its next
// sibling, so the first match in that order wins.
VectorShape* FindShape(VectorShape* shape, const ShipSystem* system)
{
    for (; shape; shape = shape->nextSibling) {
        if (shape->system == system)
            return shape;
        if (VectorShape* below = FindShape(shape->firstChild, system))
            return below;
    }
    return nullptr;
}

// The view target back to the whole ship at the schematic's zoom.
void ResetView()
{
    gVectorMap.targetX = gVectorMap.targetY = 0.0f;
    gVectorMap.targetZoom = kEngSchematicZoom;
    gVectorMap.focusPending = 0;
}

// The mouse as map units of the panel's current view.
void MouseToMap(WindowHandle* window, float& x, float& y)
{
    // The mouse's offset from the window's centre is scaled by zoom / width on both axes, so map
    // units stay square. Example: width 200, zoom 300, mouse 50 pixels right of centre gives
    // centreX + 75. A zero width is treated as 1.
    int32_t left = 0, top = 0;
    guiWindowRect(window, &left, &top);
    const float width = window->width > 0 ? window->width : 1.0f;
    const float centreX = left + window->width / 2;
    const float centreY = top + window->height / 2;
    x = gVectorMap.centreX + (gWindows.mouseX - centreX) * gVectorMap.zoom / width;
    y = gVectorMap.centreY + gVectorMap.zoom * (gWindows.mouseY - centreY) / width;
}

constexpr int32_t kSchematicLogWidth = 360, kSchematicLogHeight = 80;

// One schematic: the map of the current view into the window's pixel maps,
// the view's smoothing, the message log and interference over it.
void DrawSchematic(WindowHandle* window, float zoom, int16_t logX, int16_t logY, bool gauge)
{
    // Runs first, so the panel is initialised and a system is selected before anything is drawn;
    // the first top-level shape stands in for a missing map selection.
    EnsureSelectedSystem();
    if (!gVectorMap.selected)
        gVectorMap.selected = gVectorMap.root.firstChild;
    if (!AllocViewPixelmaps(window))
        return;
    ViewWindowRecord* record = FindViewWindowRecord(window);
    // Colour is cleared to 0 and depth to 0xFFFF, the largest 16-bit value, each frame before the
    // grid and shapes are drawn.
    HxPixelmapFill(record->colour, 0);
    HxPixelmapFill(record->depth, 0xFFFF);
    gVectorMap.target = record->colour;
    DrawVectorMapGrid(gVectorMap.centreX, gVectorMap.centreY, gVectorMap.zoom);
    guiDrawVectorShapes(gVectorMap.root.firstChild, gVectorMap.centreX, gVectorMap.centreY, gVectorMap.zoom, true,
                        -1);
    // The colour map is the map's target only while the grid and shapes are drawn; it is freed at
    // the end of this draw.
    gVectorMap.target = nullptr;
    UpdateVectorMapView();
    // The log's box where it fits in the view (not on a small strip).
    if (gMessageLog.active && logX + kSchematicLogWidth <= window->width &&
        logY + kSchematicLogHeight <= window->height)
        guiDrawMessageLog(record->left + logX, record->top + logY, kSchematicLogWidth, kSchematicLogHeight);
    guiRedrawOverlapping(window);
    const Canvas screen = ScreenCanvas();
    // The row jitter grows with the last hit, a tenth of it capped at 255: a hit amount of 1200
    // jitters by 120.
    if (gLastHitAmount > 0)
        CanvasJitterRows(screen, static_cast<uint8_t>(std::min(gLastHitAmount / 10, 255)),
                         static_cast<int16_t>(record->left), static_cast<int16_t>(record->top),
                         static_cast<int16_t>(record->left + window->width - 1),
                         static_cast<int16_t>(record->top + window->height - 1));
    if (gauge) {
        CanvasFillRect(screen, 0, kGaugeBox[0], kGaugeBox[1], kGaugeBox[2], kGaugeBox[3]);
        DrawHexGauge(kGaugeSize, kGaugeX, kGaugeY);
    }
    // The pixel maps are allocated and freed on every draw.
    FreeViewPixelmaps(window);
}

} // namespace

void EnsureSelectedSystem()
{
    // The table is built before the first-system fallback, and the flag is set afterwards whether
    // or not a system was found.
    if (!gEngPanel.initialised)
        BuildEngGroupTable();
    if (!gEngPanel.selectedSystem)
        gEngPanel.selectedSystem = FirstShipSystem();
    gEngPanel.initialised = 1;
}

// The panel opens afresh: a system chosen at its next draw, and the
// schematic told to show the whole ship.
void ResetEngPanel()
{
    gEngPanel.initialised = 0;
    // The notify reaches ResetSchematicView, which takes the view target back to the whole ship.
    guiNotifyElement("ENGRealV");
}

// Index 0 is unused. Null systems and repair classes outside 1..5 are left out. Example: classes
// 1, 1, 2, 1 in order give group 1 first 0, last 3, and group 2 first 2, last 2. Positions between
// a group's first and last can belong to other groups.
void BuildEngGroupTable()
{
    for (int g = 0; g <= kEngGroups; ++g)
        gEngPanel.groupFirst[g] = gEngPanel.groupLast[g] = -1;
    for (int32_t i = 0; i < SystemCount(); ++i) {
        const ShipSystem* system = Model().order[i];
        const int g = system ? system->repairClass : 0;
        if (g < 1 || g > kEngGroups)
            continue;
        if (gEngPanel.groupFirst[g] < 0)
            gEngPanel.groupFirst[g] = static_cast<int16_t>(i);
        gEngPanel.groupLast[g] = static_cast<int16_t>(i);
    }
}

VectorShape* SystemShape(const ShipSystem* system)
{
    return system ? FindShape(gVectorMap.root.firstChild, system) : nullptr;
}

void guiEngSchematicDraw(WindowHandle* window)
{
    DrawSchematic(window, kEngSchematicZoom, 11, 23, true);
}

void guiEngSmallSchematicDraw(WindowHandle* window)
{
    // Only the fifth layer on the small schematic.
    const int16_t mask = gVectorMap.layerMask;
    // 16 is the fifth layer's bit. The mask is saved and restored around the draw so the main
    // schematic's layers are untouched.
    gVectorMap.layerMask = 16;
    DrawSchematic(window, kEngSmallSchematicZoom, 4, 10, false);
    gVectorMap.layerMask = mask;
}

// Each part is a box at the shape's position plus the part's offset, edges included. The smallest
// area wins, so a small part inside a larger one is found. Example: parts of 10x10 and 40x20 under
// the point give 100 against 800, so the first wins.
ShipSystem* SystemAtMapPoint(float x, float y)
{
    ShipSystem* best = nullptr;
    float bestArea = 0.0f;
    for (int32_t i = 0; i < SystemCount(); ++i) {
        ShipSystem* system = Model().order[i];
        const VectorShape* shape = SystemShape(system);
        if (!shape || !(shape->layerMask & gVectorMap.layerMask) || !shape->segments)
            continue;
        const WireShape* set = shape->segments;
        for (int32_t p = 0; p < set->partCount; ++p) {
            const SegmentPart& part = set->parts[p];
            const float px = x - shape->x - part.x;
            const float py = y - shape->y - part.y;
            if (px < 0 || py < 0 || px > part.width || py > part.height)
                continue;
            const float area = part.width * part.height;
            // The strict < keeps the earlier system in the order on equal areas.
            if (!best || area < bestArea) {
                best = system;
                bestArea = area;
            }
        }
    }
    return best;
}

// A miss only resets the view; the selection stays as it was. A hit always has a shape, because
// SystemAtMapPoint skips systems without one, and the focus offset is the point relative to the
// shape's origin.
void SelectSystemAtPoint(WindowHandle* window)
{
    float x = 0, y = 0;
    MouseToMap(window, x, y);
    ShipSystem* system = SystemAtMapPoint(x, y);
    if (!system) {
        ResetView();
        return;
    }
    gEngPanel.selectedSystem = system;
    VectorShape* shape = SystemShape(system);
    gVectorMap.selected = shape;
    FocusVectorMap(shape, x - shape->x, y - shape->y);
}

void ResetSchematicView(WindowHandle*)
{
    ResetView();
}

void FocusSelectedSystem()
{
    // Without a shape the selection stays but the map's selected shape and focus do not move.
    if (VectorShape* shape = SystemShape(gEngPanel.selectedSystem)) {
        gVectorMap.selected = shape;
        FocusVectorMap(shape, 0, 0);
    }
}

void NextSystem()
{
    // Past the last system the list starts again at its first (not at the
    // ship's first-made system, which would cycle between two names).
    const int32_t at = PositionOf(gEngPanel.selectedSystem);
    // A system that is not in the list (position -1) steps to position 0.
    Select(AtPosition(at + 1 < SystemCount() ? at + 1 : 0));
    FocusSelectedSystem();
}

void PrevSystem()
{
    const int32_t at = PositionOf(gEngPanel.selectedSystem);
    // At position 0, or for a system not in the list, this steps to the last position. With an
    // empty list Select takes FirstShipSystem.
    Select(at > 0 ? AtPosition(at - 1) : AtPosition(SystemCount() - 1));
    FocusSelectedSystem();
}

namespace {

// Steps by `step` inside the selected system's group, wrapping.
void StepInGroup(int32_t step)
{
    const ShipSystem* system = gEngPanel.selectedSystem;
    const int32_t at = PositionOf(system);
    if (!system || at < 0 || !ValidGroup(system->repairClass))
        return;
    const int32_t first = gEngPanel.groupFirst[system->repairClass];
    const int32_t last = gEngPanel.groupLast[system->repairClass];
    // Example: group first 3, last 6; a step forward from 6 gives 7, past the end, so the step
    // wraps to 3.
    int32_t next = at + step;
    if (next > last)
        next = first;
    if (next < first)
        next = last;
    Select(AtPosition(next));
}

// The same place in the group `step` away (wrapping 1..5), held at its end.
void StepGroup(int32_t step)
{
    const ShipSystem* system = gEngPanel.selectedSystem;
    const int32_t at = PositionOf(system);
    if (!system || at < 0 || !ValidGroup(system->repairClass))
        return;
    const int32_t group = system->repairClass;
    // Maps 1..5 onto itself with wrapping: group 5 with step 1 gives (4 + 1 + 5) % 5 + 1 = 1;
    // group 1 with step -1 gives (0 - 1 + 5) % 5 + 1 = 5.
    const int32_t other = (group - 1 + step + kEngGroups) % kEngGroups + 1;
    if (!ValidGroup(other))
        return;
    const int32_t offset = at - gEngPanel.groupFirst[group];
    // Example: offset 3 in this group, target group first 10, last 11: min(13, 11) gives 11.
    Select(AtPosition(std::min<int32_t>(gEngPanel.groupFirst[other] + offset, gEngPanel.groupLast[other])));
}

} // namespace

void NextSystemInGroup()
{
    StepInGroup(1);
}

void PrevSystemInGroup()
{
    StepInGroup(-1);
}

void NextGroupSystem()
{
    StepGroup(1);
}

void PrevGroupSystem()
{
    StepGroup(-1);
}

void RaisePriorityGroup()
{
    // Works on currentGroup, which PickSystemFromList sets, not on the selected system's group.
    const int16_t group = gEngPanel.currentGroup;
    if (group <= 1 || group > kEngGroups)
        return;
    const int16_t above = static_cast<int16_t>(group - 1);
    // One pass swaps the numbers both ways: with group 3, systems in 3 become 2 and those in 2
    // become 3.
    for (int32_t i = 0; i < SystemCount(); ++i) {
        ShipSystem* system = Model().order[i];
        if (system && system->repairClass == group)
            system->repairClass = above;
        else if (system && system->repairClass == above)
            system->repairClass = group;
    }
    // The positions do not move, so swapping the table entries matches what a rebuild would give.
    // layerBits is indexed from 0, hence group - 1.
    std::swap(gEngPanel.groupFirst[group], gEngPanel.groupFirst[above]);
    std::swap(gEngPanel.groupLast[group], gEngPanel.groupLast[above]);
    std::swap(gEngPanel.layerBits[group - 1], gEngPanel.layerBits[above - 1]);
    gEngPanel.currentGroup = above;
    guiRequestFullRedraw();
}

// An out-of-range team or a null system changes nothing. Otherwise the team is marked fixed, and
// its old system loses the team only if it still points to this slot.
void AssignSystemToTeam(int32_t team, ShipSystem* system)
{
    if (team < 0 || team >= kRepairTeams || !system)
        return;
    RepairTeam& slot = Model().teams[team];
    Model().teamFixed[team] = 255;
    if (slot.system && slot.system->repairTeam == &slot)
        slot.system->repairTeam = nullptr;
    slot.system = system;
    system->repairTeam = &slot;
}

void guiEngLayerButtonFrame(WindowHandle* window)
{
    gEngPanel.layerMask = gVectorMap.layerMask;
    // The button's value holds its layer index; an index outside 0..4 leaves the check as it is.
    const int32_t layer = static_cast<int32_t>(window->value);
    if (layer >= 0 && layer < kEngLayers)
        window->check = (gVectorMap.layerMask & gEngPanel.layerBits[layer]) ? 255 : 0;
    guiTickWindow(window);
}

void ToggleEngLayer(WindowHandle* window)
{
    const int32_t layer = static_cast<int32_t>(window->value);
    if (layer < 0 || layer >= kEngLayers)
        return;
    // XOR flips only that layer's bit: mask 5 with bit 2 gives 7, and again gives 5.
    gVectorMap.layerMask = static_cast<int16_t>(gVectorMap.layerMask ^ gEngPanel.layerBits[layer]);
    gEngPanel.layerMask = gVectorMap.layerMask;
    window->check = (gVectorMap.layerMask & gEngPanel.layerBits[layer]) ? 255 : 0;
}

void PickSystemFromList(WindowHandle* window)
{
    int32_t left = 0, top = 0;
    guiWindowRect(window, &left, &top);
    const int32_t group = static_cast<int32_t>(window->value);
    // The row comes from the mouse's height within the list window; a negative row means no row
    // was hit.
    const int32_t row = SystemListRowAt(gWindows.mouseY - top);
    if (row < 0)
        return;
    int32_t seen = 0;
    for (int32_t i = 0; i < SystemCount(); ++i) {
        ShipSystem* system = Model().order[i];
        if (!system || system->repairClass != group)
            continue;
        // The count is compared before it rises, so row 0 is the group's first system in order. A
        // row past the group's size selects nothing.
        if (seen++ != row)
            continue;
        gEngPanel.selectedSystem = system;
        // Setting currentGroup makes a following Promote act on the list the player picked from.
        gEngPanel.currentGroup = static_cast<int16_t>(group);
        FocusSelectedSystem();
        ShowSystemLabel(system, gWindows.mouseX, gWindows.mouseY);
        return;
    }
}

void ShowSystemLabel(const ShipSystem* system, int32_t mouseX, int32_t mouseY)
{
    // A language above 2 uses the third name; a null name shows as empty.
    const char* name = system->names[std::min<uint16_t>(gSettings.language, 2)];
    if (!name)
        name = "";
    const ScriptSymbol* symbol = FindScriptSymbol("BFont");
    // The font is used only when "BFont" holds a resource pointer. Without it the width stays 0
    // and the label is 4 pixels wide.
    Resource* font = symbol && symbol->value && !SymbolHoldsValueBytes(symbol) ? static_cast<Resource*>(symbol->value)
                                                                               : nullptr;
    int16_t width = 0, height = 0;
    if (const auto* raster = font ? static_cast<const RasterFont*>(ResGet(font)) : nullptr)
        TextMeasure(name, raster, width, height);
    // The label's corner is placed 4 pixels up and left of the mouse, and the label is 12 pixels
    // high.
    WindowHandle* w = guiCreateWindow(kAnchorTopLeft, nullptr, nullptr, guiTickWindow, guiDrawButtonWindow,
                                      static_cast<int16_t>(mouseX - 4), static_cast<int16_t>(mouseY - 4),
                                      static_cast<int16_t>(width + 4), 12, 0);
    if (!w)
        return;
    w->font = font;
    w->text = name;
    // The name is carried to a repair team's card.
    w->subject.kind = WindowSubject::Kind::ShipSystem;
    w->subject.system = const_cast<ShipSystem*>(system);
    guiCarryLabel(w);
}

// The translation is saved, zeroed, and restored around the turns, so the item turns about its own
// origin and keeps its place. The turns are applied Z, then X, then Y. startTime is set to the
// game clock on each call.
void SIM_ENG(SceneItem* item)
{
    Sim* sim = item->sim;
    sim->startTime = gFrameClock.gameClock;
    Matrix4& m = sim->matrix;
    const float x = m.m[12], y = m.m[13], z = m.m[14];
    m.m[12] = m.m[13] = m.m[14] = 0.0f;
    // Scales each turn rate by the frame time: a rate of 100 in a 0.05 s frame gives 100 × 0.05 ×
    // 30 / 100 = 1.5 a frame, or 30 a second.
    const float turn = gFrameClock.frameSeconds * kSpinDegrees / 100.0f;
    MatRotZ(sim->turnRates.z * turn, m);
    MatRotX(sim->turnRates.x * turn, m);
    MatRotY(sim->turnRates.y * turn, m);
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
}
