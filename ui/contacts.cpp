// The contact list and targeting.
//
// The refresh walks the scene list every refresh interval: each object with
// a contact class passes the detection test (UpdateContact) or loses its
// row; the rows of the filter class then form the visible list, sorted by
// insertion (CompareContacts is not a strict order: a strength share
// depends on the pair, so a library sort could run off the list's end).
// Selection, stepping and the hostile searches read the rows; targeting
// writes the player's target and the player's Sim targets.
#include "ui/contacts.h"

#include <cmath>
#include <limits>

#include "ai/orders.h"
#include "system/frameclock.h"
#include "ui/hud.h"
#include "ui/hudframe.h"
#include "ui/windows.h"
#include "view/viewstate.h"
#include "view/viewwindows.h"
#include "world/messages.h"
#include "world/rayqueries.h"
#include "world/scenelist.h"
#include "world/simframe.h"

// ResetContactList returns this state to its start values for a new flight; UpdateContactList
// rebuilds the rows and the visible list from it every refresh interval.
ContactListState gContacts{};

namespace {

// Game-clock ticks between refreshes, used whenever refreshInterval is 0.
constexpr int32_t kRefreshTicks = 50;
// Least detection range: range is max(radius * 1000, 1e7), so a radius of 5000 still gives 1e7.
constexpr float kRangeFloor = 1e7f;
// Signal is log10(max(signature * scale / d², 1)), so it is 0 once d² passes signature * scale;
// with signature 1 that is beyond about 1.2e6.
constexpr double kSignalScale = 1.429e12;
// The distance an emptied threat slot holds after a reset or a refresh.
constexpr float kThreatFar = 1e8f;
// Indexed by classFilterIndex; objects of classes other than 4 and 7 whose class flags share no
// bit with the entry lose their row. Index 5, or any index outside 0..7 (TableAt's fallback),
// removes all of them.
constexpr uint32_t kClassFilterBits[8] = {0xffffffff, 0x40, 0x80, 0x100, 0x600, 0, 0xffffff, 0xff000000};
// Near range as a share of the detection range, by ShipInfo type.
constexpr float kNearShare[] = {0.15f, 0.5f, 0.15f, 0.1f, 0.1f, 0.5f, 0.5f};
// The relative-strength sort's weight of a ShipInfo kind.
constexpr int32_t kKindWeight[] = {1, 2, 6, 5, 4, 3};

// Contact classes by Avatar class flags, first match winning.
struct ClassRule {
    uint32_t flag;
    int32_t contactClass;
};
// First match wins: an avatar with both 0x4 and 0x10 gets class 0, not 1. No match gives -1, and
// the refresh skips the object.
constexpr ClassRule kClassRules[] = {{0x4, 0}, {0x10, 1}, {0x8, 0}, {0x1, 2}, {0x400000, 7}, {0x1000000, 4}};

// The filter class a selected item brings, later rules winning; -1 keeps it.
constexpr ClassRule kSelectRules[] = {{0x400000, 7}, {0x30, 1}, {0x4, 0}};

// Classes a picked target must belong to (by Avatar class flag).
constexpr uint32_t kFilterClassFlag[3] = {0x4, 0x10, 0x1};

// Target and player with equal bits here count as one side, and SelectTargetAhead then falls back
// to the nearest hostile contact.
constexpr uint32_t kSideBits = 0x1fc0;
// SelectNextOtherSideContact stops at the first row whose kept class flags differ from the
// player's in these bits.
constexpr uint32_t kOtherSideBits = 0x780;
// Class flags that keep a row out of FindNearestHostileContact and FindNextHostileContact.
constexpr uint32_t kHostileExcluded = 0x70;
// The exclusion used by the wide hostile search instead.
constexpr uint32_t kWideExcluded = 0x24;
// Cleared on the player's Sim only when SelectTargetAhead changes its target.
constexpr uint32_t kSimNewTarget = 0x10000;

// Refresh stamps compare against this with a signed difference, so they survive the clock
// wrapping.
uint32_t Now() { return gFrameClock.gameClock; }

bool Alive(const SceneItem* item) { return item && (item->flags & kItemInUse); }

// The position is held in elements 12 to 14 of the Sim's matrix.
Vector3 Translation(const SceneItem* item)
{
    const Matrix4& m = item->sim->matrix;
    return {m.m[12], m.m[13], m.m[14]};
}

template <typename T, std::size_t N>
T TableAt(const T (&table)[N], int32_t index, T fallback)
{
    // Out-of-range indices take the fallback: a ShipInfo kind of 9 gives kNearShare's 0.5.
    return index >= 0 && index < int32_t(N) ? table[index] : fallback;
}

// The HUD's bracket closes in on a newly chosen contact from the view's edges.
void StartBracketSlide()
{
    const ViewRect& v = gView.hudViewport;
    gHud.bracketRect[0] = int16_t(v.left);
    gHud.bracketRect[1] = int16_t(v.top);
    gHud.bracketRect[2] = int16_t(v.right);
    gHud.bracketRect[3] = int16_t(v.bottom);
    // The bracket starts as the whole HUD viewport; contactFlash marks the new choice.
    gHud.contactFlash = 1;
}

// Moves the window top by the least amount that shows the index.
void KeepInWindow(int32_t index)
{
    // With windowTop 0, index kContactLines moves the top to 1, and index 0 afterwards moves it
    // back to 0.
    if (index < gContacts.windowTop)
        gContacts.windowTop = int16_t(index);
    else if (index >= gContacts.windowTop + kContactLines)
        gContacts.windowTop = int16_t(index - (kContactLines - 1));
}

void MakeCurrent(int32_t index)
{
    // The caller must pass the index of a filled visible slot; it is not checked here.
    gContacts.current = gContacts.visible[index];
    gContacts.currentIndex = int16_t(index);
    StartBracketSlide();
    KeepInWindow(index);
}

// The visible index of the current contact, or -1.
int32_t CurrentVisibleIndex()
{
    // The scan may stop at the first null slot, because BuildVisibleContacts nulls every slot past
    // the list.
    for (int32_t i = 0; i < kContactRows && gContacts.visible[i]; ++i)
        if (gContacts.visible[i] == gContacts.current)
            return i;
    return -1;
}

Contact* AddContact(int32_t contactClass, SceneItem* item)
{
    // The player and avatars flagged kAvatarNoContact get no row, and the caller gets nullptr.
    if (item == gPlayerItem || (item->avatar->flags & kAvatarNoContact))
        return nullptr;
    // An item keeps the row it already has; otherwise it takes the first unused one. With the
    // table full it gets nullptr.
    Contact* row = FindContactRow(item);
    if (!row)
        for (Contact& r : gContacts.rows)
            if (!(r.rowFlags & kContactUsed)) {
                row = &r;
                break;
            }
    if (!row)
        return nullptr;
    row->contactClass = int16_t(contactClass);
    // Only a row taking a new item is reset and linked back from the item's Sim. A kept row keeps
    // its highlight and class flags. Writing rowFlags drops kContactVisible until
    // BuildVisibleContacts sets it again.
    if (row->item != item) {
        row->highlight = 0;
        row->classFlags = 1024;
        row->rowFlags = kContactUsed;
        row->item = item;
        item->sim->contact = row;
    }
    return row;
}

// The detection test of one object of a contact class.
void UpdateContact(int32_t contactClass, SceneItem* item)
{
    // A row the player may hold is dropped, and the player is never listed.
    if (item == gPlayerItem) {
        RemoveContact(item);
        return;
    }
    const Sim* sim = item->sim;
    const uint32_t flags = item->avatar->classFlags;
    const float range = std::max(sim->radius * 1000.0f, kRangeFloor);
    const Vector3 a = Translation(item), p = Translation(gPlayerItem);
    const float d = VecFastLength({a.x - p.x, a.y - p.y, a.z - p.z});
    // Without ShipInfo the near range is half the detection range; for kind 3 and a range of 1e7
    // it is 1e6.
    const float nearRange = sim->shipInfo ? range * TableAt(kNearShare, sim->shipInfo->kind, 0.5f) : range * 0.5f;
    float signal = 0;
    // Classes 7 and 4 skip the class filter and the signal test, so their signal stays 0.
    if (contactClass != 7 && contactClass != 4) {
        if (!(flags & TableAt(kClassFilterBits, gContacts.classFilterIndex, 0u))) {
            RemoveContact(item);
            return;
        }
        // At distance 0 the signal is the strongest there is.
        const double s = d > 0 ? double(sim->signature) * kSignalScale / (double(d) * d)
                               : double(std::numeric_limits<float>::max());
        // The signal never goes below 0; at d = 0 it is log10 of FLT_MAX, about 38.5.
        signal = float(std::log10(std::max(s, 1.0)));
        // Lying within range or having any signal keeps the object; showAll keeps every object.
        if (!gContacts.showAll && d > range && signal == 0) {
            RemoveContact(item);
            return;
        }
    }
    if (contactClass == 7 && !gContacts.showAll) {
        const bool hidden = flags & 0x2000000;
        // Without showAll, a class-7 object is dropped beyond 9e12, when flagged 0x2000000, or at
        // a radius of at least 6.5e9 unless cockpit option bit 0x10 is set.
        if (d > 9e12f || hidden || (!(gCockpitDisplayOption & 0x10) && sim->radius >= 6.5e9f)) {
            RemoveContact(item);
            return;
        }
    }
    // The class is counted before a row is sought, so it is counted even when no row is free.
    ++gContacts.classCounts[contactClass];
    Contact* row = AddContact(contactClass, item);
    if (!row)
        return;
    if (row->contactClass == gContacts.filterClass) {
        // This running count only holds until BuildVisibleContacts sets visibleCount from the rows
        // it lists.
        ++gContacts.visibleCount;
        const Sim* player = gPlayerItem->sim;
        // During a reselect, the player's target takes the current row over any earlier choice;
        // the second target takes it only while nothing is current.
        if (gContacts.reselect && player->target.Get() == item)
            gContacts.current = row;
        else if (gContacts.reselect && !gContacts.current && player->secondTarget.Get() == item)
            gContacts.current = row;
    }
    // The row keeps the sides and factions; only a real change blinks.
    const uint32_t kept = flags & kContactClassMask;
    // The row's flags take the new class flags with a blink only when the object lies within the
    // near range. Under showAll they take them silently, and otherwise a distant change waits.
    if (d < nearRange && kept != row->classFlags) {
        row->classFlags = kept;
        row->highlight = kContactHighlightTicks;
    } else if (gContacts.showAll) {
        row->classFlags = kept;
    }
    row->distance = d;
    row->speed = sim->speed;
    row->signal = signal;
    ++gContacts.rowsUpdated;
    // Missiles aimed at the player, other than belt ships, enter the threat list.
    if ((flags & kClassMissile) && !(item->flags & kItemBeltShip) && sim->target.Get() == gPlayerItem)
        AddThreat(item, d);
}

// Sorts the listed rows by insertion: stable, and safe with any comparator.
void SortVisible(int32_t count)
{
    // Slot i moves up only while the comparator says it goes before its neighbour. Equal rows keep
    // their order, and reads stay within slots 0..i whatever the comparator answers.
    for (int32_t i = 1; i < count; ++i) {
        Contact* row = gContacts.visible[i];
        int32_t j = i;
        for (; j > 0 && CompareContacts(row, gContacts.visible[j - 1]); --j)
            gContacts.visible[j] = gContacts.visible[j - 1];
        gContacts.visible[j] = row;
    }
}

void ShowLine(WindowHandle* window, const Contact* row)
{
    window->subject.kind = WindowSubject::Kind::ContactRow;
    // The subject names a row by its place in gContacts.rows; -1 shows a blank line.
    window->subject.row = row ? int32_t(row - gContacts.rows) : -1;
}

void BuildVisibleContacts()
{
    // The top is clamped to between 0 and the count gathered this refresh minus 7.
    gContacts.windowTop = int16_t(std::max(0, std::min<int32_t>(gContacts.windowTop, gContacts.visibleCount - 7)));
    gContacts.linesInUse = 0;
    int32_t count = 0;
    // Rows are listed in table order; every row's visible flag is cleared first, so rows of other
    // classes lose it.
    for (Contact& row : gContacts.rows) {
        row.rowFlags &= ~kContactVisible;
        if ((row.rowFlags & kContactUsed) && row.contactClass == gContacts.filterClass) {
            row.rowFlags |= kContactVisible;
            gContacts.visible[count++] = &row;
            if (gContacts.linesInUse < kContactLines)
                ++gContacts.linesInUse;
        }
    }
    // Sort mode 0 keeps table order.
    if (gContacts.sortMode != 0 && count > 1)
        SortVisible(count);
    gContacts.visibleCount = int16_t(count);
    // currentIndex stays -1 unless the current row made the list.
    gContacts.currentIndex = -1;
    for (int32_t i = 0; i < count; ++i) {
        gContacts.visible[i]->visiblePosition = int16_t(i);
        if (gContacts.visible[i] == gContacts.current)
            gContacts.currentIndex = int16_t(i);
    }
    // CurrentVisibleIndex relies on these nulls to end its scan.
    for (int32_t i = count; i < kContactRows; ++i)
        gContacts.visible[i] = nullptr;
    // Line windows past the lines in use are blanked and redrawn.
    for (int32_t line = gContacts.linesInUse; line < kContactLines; ++line)
        if (WindowHandle* w = gContacts.lineWindows[line]) {
            ShowLine(w, nullptr);
            guiRedrawOverlapping(w);
        }
    if (gContacts.currentIndex >= 0)
        KeepInWindow(gContacts.currentIndex);
    // With nothing current, the first listed row is chosen and the window scrolls to the top.
    if (!gContacts.current && count > 0) {
        gContacts.current = gContacts.visible[0];
        gContacts.currentIndex = 0;
        gContacts.windowTop = 0;
    }
    for (WindowHandle* w : gContacts.lineWindows) {
        if (!w)
            continue;
        // A line window's value holds its line number, and it shows visible slot windowTop + line.
        const int32_t line = int32_t(w->value);
        if (line < 0 || line >= gContacts.linesInUse)
            continue;
        const int32_t index = gContacts.windowTop + line;
        ShowLine(w, index < kContactRows ? gContacts.visible[index] : nullptr);
        guiRedrawWindowAndChildren(w);
    }
}

// Whether a listed item is an enemy under the mask and not one of the
// excluded kinds.
bool Matches(const Contact& row, uint32_t mask, uint32_t excluded)
{
    // Unused rows and rows without an item or avatar never match.
    if (!(row.rowFlags & kContactUsed) || !row.item || !row.item->avatar)
        return false;
    const uint32_t flags = row.item->avatar->classFlags;
    return (flags & mask) && !(flags & excluded);
}

SceneItem* NearestMatching(uint32_t mask, uint32_t excluded)
{
    SceneItem* best = nullptr;
    // The key starts at 1e9, so only rows nearer than 1e11 can win; on a tie the earlier row in
    // the table wins.
    float bestKey = 1e9f;
    for (const Contact& row : gContacts.rows)
        if (Matches(row, mask, excluded) && row.distance / 100 < bestKey) {
            bestKey = row.distance / 100;
            best = row.item;
        }
    return best;
}

// Bit 4 is taken out of the enemy mask. A null item gives 0, and a 0 mask matches nothing.
uint32_t HostileMask(SceneItem* item) { return item ? EnemyClassMask(item) & ~uint32_t(4) : 0; }

// Every component of the model: the boxes of the root part's hull bounds.
template <typename Visit>
void ForEachComponent(SceneItem* target, Visit visit)
{
    // The walk goes through each hull bounds of the root part in list order, and each box of it in
    // turn.
    const TDP* root = target->avatar ? target->avatar->root : nullptr;
    for (const HullBounds* hull = root ? root->hullBounds : nullptr; hull; hull = hull->next)
        for (HullBox* box = hull->boxes; box; box = box->next)
            visit(box);
}

// Bits 8 to 16 of a box's flags; 0 means the box has no kind and is never chosen.
int32_t ComponentKind(const HullBox* box) { return int32_t((box->flags >> 8) & 0x1ff); }

} // namespace

void ResetContactList()
{
    for (Contact& row : gContacts.rows)
        row = Contact{};
    for (int i = 0; i < kContactRows; ++i)
        gContacts.visible[i] = nullptr;
    gContacts.visibleCount = 0;
    gContacts.linesInUse = 0;
    gContacts.filterClass = 0;
    // Sort mode 1 sorts by distance, as does every mode but 2.
    gContacts.sortMode = 1;
    gContacts.refreshInterval = kRefreshTicks;
    // Due at once: a stamp of the last flight's clock would hold the next
    // flight's first refresh back by as long as that flight ran.
    gContacts.nextRefresh = 0;
    gContacts.refreshed = 0;
    // Nor are the last flight's counts of its last refresh kept until the
    // first refresh of this one.
    gContacts.rowsUpdated = 0;
    for (int16_t& count : gContacts.classCounts)
        count = 0;
    gContacts.current = nullptr;
    gContacts.currentIndex = 0;
    gContacts.windowTop = 0;
    gContacts.lastSeen = nullptr;
    gContacts.threatCount = 0;
    for (int i = 0; i < kContactThreats; ++i) {
        gContacts.threats[i] = nullptr;
        gContacts.threatDistances[i] = kThreatFar;
    }
    gContacts.selectedComponent = nullptr;
    gContacts.componentSelected = 0;
    gContacts.aimPoint = {};
    gContacts.reselect = 0;
    // The targets and the panel's line windows were the last flight's; the
    // next flight's panel records its own lines as it draws them.
    gContacts.playerTarget = nullptr;
    gContacts.navTarget = nullptr;
    for (WindowHandle*& line : gContacts.lineWindows)
        line = nullptr;
    // Incoming missiles and the HUD frame are reset as well.
    ClearIncomingMissiles();
    ResetHudFrame();
}

void UpdateContactList()
{
    // Highlights count down by the frame's ticks while they are not negative; once below 0 they
    // stop.
    for (Contact& row : gContacts.rows)
        if ((row.rowFlags & kContactUsed) && row.highlight >= 0)
            row.highlight = int16_t(row.highlight - gFrameClock.frameTicks);
    gContacts.refreshed = 0;
    // With Now 5 and nextRefresh 0xFFFFFFF0, the difference is 21, so the refresh is due despite
    // the wrap.
    if (int32_t(Now() - gContacts.nextRefresh) < 0)
        return;
    gContacts.nextRefresh = Now() + uint32_t(gContacts.refreshInterval ? gContacts.refreshInterval : kRefreshTicks);
    // 255 marks this frame as a refresh frame; 1016 clears it every frame.
    gContacts.refreshed = 255;
    gContacts.threatCount = 0;
    for (int i = 0; i < kContactThreats; ++i) {
        gContacts.threats[i] = nullptr;
        gContacts.threatDistances[i] = kThreatFar;
    }
    gContacts.rowsUpdated = 0;
    gContacts.visibleCount = 0;
    // A current row whose item is no longer in use is dropped before the walk, so a reselect can
    // choose again.
    if (gContacts.current && !Alive(gContacts.current->item))
        gContacts.current = nullptr;
    for (int16_t& c : gContacts.classCounts)
        c = 0;
    // Without a player Sim, nothing is tested and the list is built from the rows as they stand.
    if (gPlayerItem && gPlayerItem->sim)
        ForEachSceneItem([](SceneItem* item) {
            const int32_t contactClass = ContactClassOf(item);
            if (contactClass >= 0 && item->sim)
                UpdateContact(contactClass, item);
            return true;
        });
    BuildVisibleContacts();
    if (gContacts.current != gContacts.lastSeen) {
        gContacts.lastSeen = gContacts.current;
        // Each time the current row changes, its line window's maximum is set to 0.
        if (gContacts.current && gContacts.current->lineWindow)
            gContacts.current->lineWindow->maximum = 0;
    }
    // A reselect request lasts for one refresh only.
    gContacts.reselect = 0;
}

void ForceContactRefresh() { gContacts.nextRefresh = Now(); }

// 255 for an item holding a row, 0 otherwise or for null.
uint8_t IsContact(SceneItem* item) { return item && FindContactRow(item) ? 255 : 0; }

void RemoveContact(SceneItem* item)
{
    if (!item)
        return;
    bool removed = false;
    // Every row holding the item is freed, and current is cleared if it was one of them.
    for (Contact& row : gContacts.rows)
        if ((row.rowFlags & kContactUsed) && row.item == item) {
            row.rowFlags = 0;
            row.item = nullptr;
            if (gContacts.current == &row)
                gContacts.current = nullptr;
            removed = true;
        }
    // A deleted item must not stay behind in the threat list either.
    for (int i = 0; i < kContactThreats; ++i)
        if (gContacts.threats[i] == item)
            gContacts.threats[i] = nullptr;
    if (removed && item->sim)
        item->sim->contact = nullptr;
    // Only a removal from the list sends message 100 to an item flagged kItemCounted.
    if (removed && (item->flags & kItemCounted))
        PostItemMessage(item->receiver, item->receiver, 100, 0, 0, nullptr);
    // Every call brings the next refresh forward to now, whether or not a row was freed.
    gContacts.nextRefresh = Now();
}

void FlagContactClassChange(SceneItem* item)
{
    Contact* row = FindContactRow(item);
    if (!row || !item->avatar)
        return;
    const uint32_t kept = item->avatar->classFlags & kContactClassMask;
    // Outside a refresh, any change of the kept class flags blinks, whatever the distance.
    if (kept != row->classFlags) {
        row->classFlags = kept;
        row->highlight = kContactHighlightTicks;
    }
}

void SelectContact(SceneItem* item)
{
    if (!item || !item->avatar)
        return;
    // Later rules win: an avatar with 0x400000 and 0x4 ends with filter class 0. An avatar
    // matching none keeps the filter.
    for (const ClassRule& rule : kSelectRules)
        if (item->avatar->classFlags & rule.flag)
            gContacts.filterClass = rule.contactClass;
    // The list is rebuilt at once for the new filter; an item that is still not listed leaves
    // current unchanged.
    gContacts.nextRefresh = Now();
    UpdateContactList();
    for (int32_t i = 0; i < gContacts.visibleCount; ++i)
        if (gContacts.visible[i] && gContacts.visible[i]->item == item) {
            MakeCurrent(i);
            return;
        }
}

void SelectNextContact()
{
    const int32_t i = CurrentVisibleIndex();
    if (i < 0)
        return;
    // Stepping past the last entry wraps to the first; with nothing current, nothing moves.
    MakeCurrent(i + 1 >= gContacts.visibleCount ? 0 : i + 1);
    gContacts.nextRefresh = Now();
}

void SelectPreviousContact()
{
    const int32_t i = CurrentVisibleIndex();
    if (i < 0)
        return;
    int32_t previous = i - 1;
    // Stepping back from the first entry wraps to the last.
    if (previous < 0 || !gContacts.visible[previous])
        previous = gContacts.visibleCount - 1;
    MakeCurrent(previous);
    gContacts.nextRefresh = Now();
}

void SelectNextOtherSideContact()
{
    Contact* start = gContacts.current;
    if (!start)
        return;
    const uint32_t own = gPlayerItem && gPlayerItem->avatar ? gPlayerItem->avatar->classFlags : 0;
    // At most kContactRows + 1 steps are taken; the loop ends back at the start row or at a row of
    // another side. The player then targets the current item either way.
    for (int step = 0; step < kContactRows + 1; ++step) {
        SelectNextContact();
        if (gContacts.current == start || ((gContacts.current->classFlags ^ own) & kOtherSideBits))
            break;
    }
    SceneItem* item = gContacts.current->item;
    gContacts.playerTarget = item;
    if (gPlayerItem && gPlayerItem->sim)
        gPlayerItem->sim->target = item;
    gContacts.nextRefresh = Now();
}

SceneItem* SelectTargetAhead(TDP* aim, int32_t forced)
{
    SceneItem* player = gPlayerItem;
    if (!player || !player->sim || !player->avatar)
        return nullptr;
    Sim* sim = player->sim;
    SceneItem* old = gContacts.playerTarget;
    const int32_t filter = gContacts.filterClass;
    uint32_t bits = filter != 0 ? 2 : 14;
    if (filter == 1)
        bits |= 0x10;
    if (filter == 2)
        bits |= 1;
    uint32_t mask = 0x400000;
    if (!forced) {
        mask = (player->avatar->classFlags & 0x1f80) | 0x400040;
        if (filter == 0)
            bits &= ~uint32_t(0x10);
        if (filter == 1)
            bits &= ~uint32_t(0x0c);
    }
    float offset = 0;
    // The ray search gets bits set by the filter class and, unless forced, a mask built from the
    // player's side bits. A forced search first uses mask 0x400000 and then retries with mask 0.
    SceneItem* target = FindNearestItemOnRay(player, aim, bits, mask, &offset, nullptr);
    if (!target && forced)
        target = FindNearestItemOnRay(player, aim, bits, 0, &offset, nullptr);
    if (!target) {
        gContacts.playerTarget = nullptr;
        return nullptr;
    }
    if (!forced) {
        // A target on the player's own side gives way to the nearest hostile contact.
        if ((target->avatar->classFlags & kSideBits) == (player->avatar->classFlags & kSideBits))
            target = FindNearestHostileContact(player);
        // Filters 0 to 2 require their class flag on the target; other filters require none.
        const uint32_t need = TableAt(kFilterClassFlag, filter, 0u);
        if (!target || (need && !(target->avatar->classFlags & need))) {
            gContacts.playerTarget = nullptr;
            return nullptr;
        }
    }
    if (target != sim->target.Get()) {
        sim->flags &= ~kSimNewTarget;
        sim->target = target;
    }
    gContacts.playerTarget = target;
    // SelectContact makes the target current only if it is listed. If not, the old target comes
    // back on both the state and the Sim.
    SelectContact(target);
    if (CurrentContactItem() != target) {
        gContacts.playerTarget = old;
        sim->target = old;
    }
    // A player Sim not under AI control also takes the target as its second and navigation target.
    if (!(sim->flags & kSimAiControl)) {
        gContacts.navTarget = gContacts.playerTarget.Get();
        sim->secondTarget = gContacts.playerTarget.Get();
    }
    // Any change of target drops the component selection.
    if (gContacts.playerTarget.Get() != old)
        gContacts.componentSelected = 0;
    return gContacts.playerTarget;
}

int32_t SelectNextTargetComponent(SceneItem* target)
{
    if (!target)
        return 0;
    HullBox* selected = gContacts.selectedComponent;
    bool selectedListed = false;
    ForEachComponent(target, [&](HullBox* box) { selectedListed |= box == selected; });
    // A selected box that is not in this target counts as no selection.
    if (!selectedListed)
        selected = nullptr;
    // The first with a kind after the selected one, wrapping to the head;
    // back at the selected one, it stays chosen when it has a kind.
    HullBox* before = nullptr; // first candidate up to the selected one
    HullBox* after = nullptr;  // first candidate after it
    // With boxes k1, k2 (no kind), k3 and k1 selected, the walk chooses k3; with k3 selected it
    // wraps to k1; with nothing selected it chooses k1. A lone box with a kind stays chosen.
    bool passed = selected == nullptr;
    ForEachComponent(target, [&](HullBox* box) {
        if (passed && box != selected && !after && ComponentKind(box))
            after = box;
        if (!passed && !before && ComponentKind(box))
            before = box;
        if (box == selected)
            passed = true;
    });
    HullBox* chosen = after ? after : before;
    if (!chosen)
        return 0;
    gContacts.selectedComponent = chosen;
    gContacts.componentSelected = 1;
    // The aim point is the centre of the chosen box; the return value is its kind, or 0 when no
    // box has one.
    gContacts.aimPoint = {(chosen->minimum.x + chosen->maximum.x) / 2, (chosen->minimum.y + chosen->maximum.y) / 2,
                          (chosen->minimum.z + chosen->maximum.z) / 2};
    return ComponentKind(chosen);
}

void CommitPlayerTarget()
{
    // The state's player target becomes the Sim's first and second target and the navigation
    // target.
    SceneItem* target = gContacts.playerTarget;
    gContacts.navTarget = target;
    if (gPlayerItem && gPlayerItem->sim) {
        gPlayerItem->sim->target = target;
        gPlayerItem->sim->secondTarget = target;
    }
}

SceneItem* FindNearestHostileContact(SceneItem* item) { return NearestMatching(HostileMask(item), kHostileExcluded); }

SceneItem* FindNearestHostileContactWide(SceneItem* item)
{
    // The wide search adds class bit 0x40 to the enemy mask and uses its own exclusion.
    return NearestMatching(HostileMask(item) | 0x40, kWideExcluded);
}

SceneItem* FindNextHostileContact(SceneItem* item)
{
    const uint32_t mask = HostileMask(item);
    if (!gContacts.current || !Matches(*gContacts.current, mask, kHostileExcluded))
        return nullptr;
    // The search goes in table order, not visible order, from the row after the current one and
    // wrapping. It stops before reaching the current row again.
    const int32_t start = int32_t(gContacts.current - gContacts.rows);
    for (int32_t k = 1; k < kContactRows; ++k) {
        const Contact& row = gContacts.rows[(start + k) % kContactRows];
        if (Matches(row, mask, kHostileExcluded))
            return row.item;
    }
    return nullptr;
}

SceneItem* CurrentContactItem() { return gContacts.current ? gContacts.current->item : nullptr; }

Contact* FindContactRow(const SceneItem* item)
{
    if (!item)
        return nullptr;
    for (Contact& row : gContacts.rows)
        if ((row.rowFlags & kContactUsed) && row.item == item)
            return &row;
    return nullptr;
}

int32_t ContactClassOf(const SceneItem* item)
{
    // An item with flags 0 or without an avatar has no contact class.
    if (!item || item->flags == 0 || !item->avatar)
        return -1;
    for (const ClassRule& rule : kClassRules)
        if (item->avatar->classFlags & rule.flag)
            return rule.contactClass;
    return -1;
}

bool CompareContacts(const Contact* a, const Contact* b)
{
    // Outside sort mode 2, and always under filter class 7, nearer rows come first.
    if (gContacts.sortMode != 2 || gContacts.filterClass == 7)
        return a->distance < b->distance;
    const Sim* sa = a->item && a->item->sim ? a->item->sim : nullptr;
    const Sim* sb = b->item && b->item->sim ? b->item->sim : nullptr;
    float va = 0, vb = 0;
    if (sa && sb && sa->shipInfo && sb->shipInfo) {
        // The kind weight is added to each ship's strength share. The higher value comes first,
        // and on a tie the faster row comes first.
        const int32_t sum = sa->shipInfo->strength + sb->shipInfo->strength;
        va = float((sum ? sa->shipInfo->strength / sum : 0) + TableAt(kKindWeight, sa->shipInfo->kind, 0));
        vb = float((sum ? sb->shipInfo->strength / sum : 0) + TableAt(kKindWeight, sb->shipInfo->kind, 0));
    } else {
        // Otherwise each row gets its share of the two radii plus 1: radii 1 and 3 give 1.25 and
        // 1.75, so the larger comes first.
        const float ra = sa ? sa->radius : 0, rb = sb ? sb->radius : 0;
        const float sum = ra + rb;
        va = (sum != 0 ? ra / sum : 0) + 1;
        vb = (sum != 0 ? rb / sum : 0) + 1;
    }
    if (va == vb)
        return a->speed > b->speed;
    return va > vb;
}

void AddThreat(SceneItem* item, float distance)
{
    // The list fills in order up to kContactThreats entries.
    if (gContacts.threatCount < kContactThreats) {
        gContacts.threats[gContacts.threatCount] = item;
        gContacts.threatDistances[gContacts.threatCount] = distance;
        ++gContacts.threatCount;
        return;
    }
    // When the list is full, the first slot farther than the new threat is replaced, not the
    // farthest: with 5, 9 and 7, a threat at 6 replaces 9. A threat farther than every slot is
    // dropped.
    for (int i = 0; i < kContactThreats; ++i)
        if (gContacts.threatDistances[i] > distance) {
            gContacts.threats[i] = item;
            gContacts.threatDistances[i] = distance;
            return;
        }
}
