// The WEP, COM and ENG stations: the gun and missile choice with the rapid
// mode, the slots and their icons, the mount announcement and its safe
// format, the track and ripple switches; the contact filter and sort
// labels, the overlays closing one another and the star map, the contact
// rows, the target panel's refresh and the indicators; and the ship-system
// element callbacks of the engineering screens.
#include "screens/comstation.h"
#include "screens/engineering.h"
#include "screens/wepstation.h"

#include "../script/script_test_support.h"
#include "../ui/ui_canvas.h"
#include "ai/weapons.h"
#include "screens/bridge.h"
#include "screens/viewerpanel.h"
#include "script/configstatements.h"
#include "script/interpreter.h"
#include "script/symbols.h"
#include "script/vitalobjects.h"
#include "system/frameclock.h"
#include "system/res/resman.h"
#include "system/settings.h"
#include "tests/support/world_fixture.h"
#include "ui/contacts.h"
#include "ui/hud.h"
#include "ui/messagelog.h"
#include "ui/screens.h"
#include "ui/windows.h"
#include "view/cameras.h"
#include "world/scenelist.h"
#include "world/shipsystems.h"
#include "world/starmap.h"
#include "world/universe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace worldtest;

namespace {

// Builds a world with the script interpreter running, a fresh window pool, an empty contact list
// and a reset weapon station. The player's ship is the controlled item. CurrentStation 3 is the
// station at which ripple fire can be switched.
class StationsTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        BeginScriptTest();
        guiResetWindowPool();
        ResetContactList();
        ResetWeaponStation();
        gSettings.language = 0;
        // The overlays close one another when toggled, so every flag starts cleared, and a flag
        // left set by one test cannot change the next.
        gDocsViewOpen = gObjectivesViewOpen = gLocalViewOpen = 0;
        gStarMapOpen = 0;
        gUniverseCreated = 255; // the star map opens without building a universe
        ship = MakeItem();
        MakeShip(ship);
        gPlayerItem = gControlledItem = ship;
        CurrentStation = 3;
    }
    void TearDown() override
    {
        // Every symbol bound by Element loses its window, and text 40 (pointed at a static string
        // by one test) and the language are cleared, so later tests find no element or format left
        // from this one.
        for (const std::string& name : symbols_)
            if (ScriptSymbol* s = FindScriptSymbol(name))
                s->value = nullptr;
        gUniverseCreated = 0;
        gStarMapOpen = 0;
        gDocsViewOpen = gObjectivesViewOpen = gLocalViewOpen = 0;
        gSettings.language = 0;
        gTextTable[40] = nullptr;
        CurrentStation = 0;
        ResetContactList();
        ResetWeaponStation();
        gWeaponStation = {}; // the icons too: some tests give it their own
        EndScriptTest();
        WorldTest::TearDown();
    }

    // Creates a 64 x 16 window at (x, y) and binds it to the named script symbol as a window,
    // creating the symbol if it is missing. Setup routines such as guiSetupWepStation find
    // elements by these names and install their handlers. The window's elementName points at the
    // symbol's own copy of the name. The name is recorded so TearDown can unbind it.
    WindowHandle* Element(const char* name, int16_t x = 0, int16_t y = 0)
    {
        WindowHandle* w = guiCreateWindow(kAnchorTopLeft, nullptr, nullptr, guiTickWindow, nullptr, x, y, 64, 16, 0);
        ScriptSymbol* s = FindScriptSymbol(name);
        if (!s)
            s = AddScriptSymbol(name, nullptr, 0);
        s->type = kSymbolWindow;
        s->value = w;
        w->elementName = s->name;
        symbols_.push_back(name);
        return w;
    }

    // Adds a weapon to the test ship. The flags give its kind (gun or missile, plus modifiers) and
    // directionCode its mount position; the name pointer is stored as given, so only string
    // literals are passed.
    Weapon* Mount(uint32_t flags, int16_t position, const char* name)
    {
        Weapon* w = NewWeapon(ship);
        w->flags = flags;
        w->directionCode = position;
        w->name = name;
        return w;
    }
    Weapon* Current() const { return ship->sim->currentWeapon; }

    SceneItem* ship = nullptr;
    std::vector<std::string> symbols_;
};

// The scopes' two orbs keep the orb's radius and sit at their own
// distances in front of the eye: the stalks start on the scope's sphere.
TEST_F(StationsTest, TheCockpitOrbsKeepTheirRadiusAndSitAtTheirEyeDistances)
{
    BuildCockpitHud();
    ASSERT_TRUE(gCockpitOrbs[0] && gCockpitOrbs[1]);
    const int32_t expected[2][3] = {{1000, 1250, 6500}, {1000, 1250, 5500}};
    for (int i = 0; i < 2; ++i)
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(gCockpitOrbs[i]->params[p], expected[i][p]) << "orb " << i << " param " << p + 1;
    // The cockpit HUD is cleared so the orbs built here are gone before the next test.
    ClearHudList();
}

// ---- WEP -------------------------------------------------------------------------------

TEST_F(StationsTest, TheGunButtonFirstSetsRapidModeThenMovesToAGunAtAnotherPosition)
{
    // Two guns share position 1. The second one is passed over when the gun button moves on,
    // because the next gun must be at another position; the missile at 5 is passed over too.
    Weapon* fore = Mount(kMountGun, 1, "PBC A");
    Mount(kMountGun, 1, "PBC B"); // the same position: skipped
    Mount(kMountMissile, 5, "SEEKER");
    Weapon* aft = Mount(kMountGun, 5, "PBC C");
    ship->sim->currentWeapon = fore;

    // The first press only turns on rapid mode and keeps the current gun. The second press turns
    // it off and moves on, and also sets the weapon view's mount and the announcement.
    guiSelectNextGun(nullptr);
    EXPECT_TRUE(RapidMode);
    EXPECT_EQ(Current(), fore);
    guiSelectNextGun(nullptr);
    EXPECT_FALSE(RapidMode);
    EXPECT_EQ(Current(), aft);
    EXPECT_EQ(gWeaponViewMount, aft);
    EXPECT_STREQ(gWeaponStation.announcement, "AFT PBC C"); // no text 40: position word and name
    // The slots follow the position of each mount: position 1 fills slot 0 and position 5 fills
    // slot 2. Slot 3 stays empty.
    EXPECT_EQ(gWeaponStation.slots[0], fore);
    EXPECT_EQ(gWeaponStation.slots[2], aft);
    EXPECT_EQ(gWeaponStation.slots[3], nullptr);
    guiSelectNextGun(nullptr); // rapid again
    guiSelectNextGun(nullptr);
    EXPECT_EQ(Current(), fore); // round the list
}

// A launcher at the gun's own position is picked from that gun.
TEST_F(StationsTest, TheMissileButtonPicksALauncherAtTheGunsPosition)
{
    Weapon* gun = Mount(kMountGun, 1, "PBC");
    Weapon* probe = Mount(kMountMissile, 1, "PROBE");
    ship->sim->currentWeapon = gun;
    guiSelectNextMissile(nullptr);
    EXPECT_EQ(Current(), probe);
    guiSelectNextGun(nullptr);
    guiSelectNextGun(nullptr); // past the rapid mode
    EXPECT_EQ(Current(), gun);
}

TEST_F(StationsTest, FromMissilesTheGunButtonMovesAtOnceAndALoneMountNeverHangs)
{
    // A missile marked kMountUnusable is listed in the slots but is never made current, so SEEKER
    // is the only choice, and a second missile press keeps it.
    Weapon* gun = Mount(kMountGun, 1, "PBC");
    Weapon* seeker = Mount(kMountMissile, 2, "SEEKER");
    Weapon* flare = Mount(kMountMissile | kMountUnusable, 5, "FLARE"); // never chosen by the station
    ship->sim->currentWeapon = gun;

    guiSelectNextMissile(nullptr);
    EXPECT_TRUE(gWeaponStation.missilesSelected);
    EXPECT_EQ(Current(), seeker);
    EXPECT_EQ(gWeaponStation.slots[0], seeker);
    EXPECT_EQ(gWeaponStation.slots[1], flare); // the slots list the class
    guiSelectNextMissile(nullptr);             // the only usable missile: stays, and returns
    EXPECT_EQ(Current(), seeker);

    // From the missiles, the gun button goes straight to a gun without passing through rapid mode.
    // A lone gun marked kMountNoRapid stays current instead of looping forever.
    guiSelectNextGun(nullptr);
    EXPECT_FALSE(gWeaponStation.missilesSelected);
    EXPECT_FALSE(RapidMode);
    EXPECT_EQ(Current(), gun);
    // A gun without a rapid mode goes straight on; alone, it stays.
    gun->flags |= kMountNoRapid;
    guiSelectNextGun(nullptr);
    EXPECT_FALSE(RapidMode);
    EXPECT_EQ(Current(), gun);
}

TEST_F(StationsTest, TheAnnouncementFormatTakesOnlyTextConversions)
{
    // The format holds %d and %n next to two %s. Only the two %s are filled, with the position
    // word and the name. "%%" prints one '%', and the other conversions are copied as text, so no
    // argument is read for them.
    static const char kText40[] = "%s: %s %d%% %n";
    gTextTable[40] = kText40;
    Weapon* w = Mount(kMountGun, 7, "LASER");
    AnnounceMount(w);
    EXPECT_STREQ(gWeaponStation.announcement, "STBD: LASER %d% %n");
    struct Case {
        int32_t code;
        const char* word;
    } const cases[] = {{0, "FULL RNG"}, {3, "PORT"}, {8, "FWD STBD"}, {9, "FULL RNG"}, {12, "FULL RNG"}, {-1, "FULL RNG"}};
    for (const Case& c : cases)
        EXPECT_STREQ(MountPositionWord(c.code), c.word) << c.code;
    EXPECT_EQ(MountPositionClass(3), 2);
    EXPECT_EQ(MountPositionClass(7), 3);
    EXPECT_EQ(MountPositionClass(15), 0);
    // Output is cut to fit the buffer: with 6 bytes, "ABCDEFGH and X" keeps "ABCDE" plus the
    // terminator.
    char small[6];
    FormatWithTwoTexts(small, sizeof small, "%s and %s", "ABCDEFGH", "X");
    EXPECT_STREQ(small, "ABCDE");
}

// A mission's end forgets the station's modes and the mission's mounts in
// the slots, and keeps the icons loaded with the layout.
TEST_F(StationsTest, TheResetForgetsModesAndSlotsButKeepsTheIcons)
{
    // The icon is a local Resource whose pointer is only compared, so the test can check that the
    // reset leaves it.
    Resource icon{};
    gWeaponStation.slotIcons[0][1][0] = &icon;
    gWeaponStation.emptySlotIcon = &icon;
    ship->sim->currentWeapon = Mount(kMountGun, 5, "A");
    RefreshWeaponSlots();
    ASSERT_NE(gWeaponStation.slots[0], nullptr);
    // The flags are set to 255 so the reset can be seen zeroing them.
    gWeaponStation.ripple = gWeaponStation.missilesSelected = 255;
    RapidMode = 255;
    ResetWeaponStation();
    EXPECT_EQ(gWeaponStation.ripple, 0);
    EXPECT_EQ(gWeaponStation.missilesSelected, 0);
    EXPECT_EQ(RapidMode, 0);
    EXPECT_EQ(gWeaponStation.slots[0], nullptr);
    EXPECT_EQ(gWeaponStation.slotIcons[0][1][0], &icon);
    EXPECT_EQ(gWeaponStation.emptySlotIcon, &icon);
}

TEST_F(StationsTest, SlotIconsAreDrawnOnlyWhenTheSlotsChanged)
{
    MemoryScreen screen;
    // Each picture is a single palette index (77 normal, 88 selected, 99 empty), so one pixel
    // shows which icon a slot drew.
    std::vector<uint8_t> ink(16 * 16, 77), selected(16 * 16, 88), empty(16 * 16, 99);
    Bitmap normalPicture{ink.data(), 16, 16, 0, 0}, selectedPicture{selected.data(), 16, 16, 0, 0},
        emptyPicture{empty.data(), 16, 16, 0, 0};
    Resource normal{}, chosen{}, none{};
    normal.data = &normalPicture;
    chosen.data = &selectedPicture;
    none.data = &emptyPicture;
    gWeaponStation.slotIcons[0][1][0] = &normal;
    gWeaponStation.slotIcons[0][1][1] = &chosen;
    gWeaponStation.emptySlotIcon = &none;
    Weapon* a = Mount(kMountGun, 5, "A");
    Weapon* b = Mount(kMountGun, 4, "B");
    a->weaponClass = 0;
    // B's class 12 has no icons, so its slot falls back to the empty-slot picture.
    b->weaponClass = 12; // beyond the icon table
    ship->sim->currentWeapon = a;
    RefreshWeaponSlots();

    WindowHandle* icons = Element("WpIcons", 100, 50);
    guiSetupWepStation();
    gWeaponStation.emptySlotIcon = &none; // the set-up found no icon files
    gWeaponStation.slotIcons[0][1][0] = &normal;
    gWeaponStation.slotIcons[0][1][1] = &chosen;
    // A refresh is forced so the first draw below paints all four slots.
    gWeaponStation.slotRefresh = 255;
    // The slots are drawn 16 pixels apart from the element's corner at (100, 50): x = 100, 116,
    // 132 and 148.
    icons->draw(icons);
    EXPECT_EQ(screen.At(100, 50), 88); // slot 0: the current mount, aft
    EXPECT_EQ(screen.At(116, 50), 99); // slot 1: a kind without icons shows the empty one
    EXPECT_EQ(screen.At(132, 50), 99); // slots 2 and 3 empty
    EXPECT_EQ(screen.At(148, 50), 99);
    screen.Clear();
    icons->draw(icons);
    EXPECT_EQ(screen.At(100, 50), 0) << "nothing changed: not drawn again";
    guiSelectNextGun(nullptr); // rapid mode only
    icons->draw(icons);
    EXPECT_EQ(screen.At(100, 50), 0);
    guiSelectNextGun(nullptr); // to B: the slots are refreshed
    icons->draw(icons);
    // After the move to B, A is no longer current, so slot 0 is redrawn with the normal picture,
    // 77.
    EXPECT_EQ(screen.At(100, 50), 77);
}

TEST_F(StationsTest, TrackNeedsAutomaticWeaponsAndRippleTheWeaponsStation)
{
    // Track mode cannot be switched on while aiming is by hand. The first toggle of automatic
    // weapons clears kMountFiresAlong on each mount, after which track can be set. The second
    // toggle sets the flag again.
    Weapon* gun = Mount(kMountGun, 1, "PBC");
    guiToggleTrackMode(nullptr);
    EXPECT_FALSE(gWeaponStation.track);
    // Automatic aiming: the mounts aim at the target; by hand they fire
    // straight along the mount.
    guiToggleAutoWeapons(nullptr);
    EXPECT_FALSE(gun->flags & kMountFiresAlong);
    guiToggleTrackMode(nullptr);
    EXPECT_TRUE(gWeaponStation.track);
    guiToggleAutoWeapons(nullptr);
    EXPECT_TRUE(gun->flags & kMountFiresAlong);

    // Ripple fire switches only while CurrentStation is 3; at station 2 the toggle does nothing.
    CurrentStation = 2;
    guiToggleRippleFire(nullptr);
    EXPECT_FALSE(gWeaponStation.ripple);
    CurrentStation = 3;
    guiToggleRippleFire(nullptr);
    EXPECT_TRUE(gWeaponStation.ripple);

    // The setup installs the label's frame handler, which fills its text in the current language;
    // language 2 gives "WELLE".
    WindowHandle* label = Element("WEPBotR2");
    guiSetupWepStation();
    gSettings.language = 2;
    label->frameHandler(label);
    EXPECT_STREQ(label->text, "WELLE");
}

// ---- COM ---------------------------------------------------------------------------------

TEST_F(StationsTest, TheContactFilterCyclesThroughFourClassesAndTheLabelsFollowTheLanguage)
{
    struct Case {
        int32_t from, to;
    } const cases[] = {{0, 1}, {1, 2}, {2, 7}, {7, 0}, {5, 0}, {-3, 0}};
    for (const Case& c : cases) {
        gContacts.filterClass = c.from;
        CycleContactFilter(nullptr);
        EXPECT_EQ(gContacts.filterClass, c.to) << c.from;
    }
    gSettings.language = 1;
    EXPECT_STREQ(ContactSortLabel(0), "NON TRI\xC9");
    EXPECT_STREQ(ContactFilterLabel(0), "VAISS");
    gSettings.language = 2;
    EXPECT_STREQ(ContactFilterLabel(7), "KOORD");
    EXPECT_STREQ(ContactSortLabel(2), "BEDROH");
    // Indexes outside the label tables give an empty string instead of failing.
    EXPECT_STREQ(ContactFilterLabel(8), "");
    EXPECT_STREQ(ContactSortLabel(-1), "");
}

// The local view flies the viewer camera by the player's ship until it is
// turned off or the screen changes; a screen change also ends the grid.
TEST_F(StationsTest, TheLocalViewFliesTheViewerByUntilItClosesOrTheScreenChanges)
{
    // The viewer panel is reset first so the fly-by starts at 0.
    ResetViewerPanel();
    guiToggleLocalView(nullptr);
    EXPECT_GT(gViewer.flyBy, 0);
    EXPECT_EQ(ItemFromHandle(gViewer.watched), ship);
    guiToggleLocalView(nullptr);
    EXPECT_EQ(gViewer.flyBy, 0);

    guiToggleLocalView(nullptr);
    gViewer.ortho = 255;
    // The screen cleanup ends both the fly-by and the orthographic grid.
    guiCleanUpScreen();
    EXPECT_EQ(gViewer.flyBy, 0);
    EXPECT_EQ(gViewer.ortho, 0);
    gLocalViewOpen = 0;
    ResetViewerPanel();
}

TEST_F(StationsTest, EachOverlayClosesTheOthersAndTheStarMap)
{
    // The star map is open, and opening the objectives closes it.
    gStarMapOpen = 255;
    guiToggleObjectivesView(nullptr);
    EXPECT_TRUE(gObjectivesViewOpen);
    EXPECT_FALSE(gStarMapOpen);

    guiToggleLocalView(nullptr);
    EXPECT_TRUE(gLocalViewOpen);
    EXPECT_FALSE(gObjectivesViewOpen);

    guiToggleDocsView(nullptr);
    EXPECT_TRUE(gDocsViewOpen);
    EXPECT_FALSE(gLocalViewOpen);

    // The star map opening closes the document browser, the objectives and
    // the local view.
    gObjectivesViewOpen = gLocalViewOpen = 255;
    ToggleStarMap();
    EXPECT_TRUE(gStarMapOpen);
    EXPECT_FALSE(gDocsViewOpen);
    EXPECT_FALSE(gObjectivesViewOpen);
    EXPECT_FALSE(gLocalViewOpen);

    // The briefing button also closes the star map, and sets briefingRequested to 255 for the
    // mission script.
    gScriptMission.briefingRequested = 0;
    guiStartBriefing(nullptr);
    EXPECT_FALSE(gStarMapOpen);
    EXPECT_EQ(gScriptMission.briefingRequested, 255);
    guiToggleObjectivesView(nullptr);
    guiToggleObjectivesView(nullptr); // open, then closed
    EXPECT_FALSE(gObjectivesViewOpen);
}

TEST_F(StationsTest, TheBriefingButtonsHoldResumeAndStepThePresentation)
{
    // The briefing buttons only set request flags in this array, indexed by kBriefingHold,
    // kBriefingBack and kBriefingSkip, so all four are cleared first.
    uint8_t* requests = gScriptMission.briefingSections;
    for (int i = 0; i < 4; ++i)
        requests[i] = 0;
    // Pause toggles the hold flag; Play always clears it, even after a pause.
    guiBriefingPause(nullptr);
    EXPECT_EQ(requests[kBriefingHold], 255);
    guiBriefingPause(nullptr); // a second press resumes
    EXPECT_EQ(requests[kBriefingHold], 0);
    guiBriefingPause(nullptr);
    guiBriefingPlay(nullptr);
    EXPECT_EQ(requests[kBriefingHold], 0);

    // Back and forward empty the log before they step.
    const struct {
        void (*press)(WindowHandle*);
        int request;
    } steps[] = {{guiBriefingBack, kBriefingBack}, {guiBriefingForward, kBriefingSkip}};
    for (const auto& step : steps) {
        // The log gets text and a typed count of 8, the length of "BRIEFING", so that emptying it
        // can be seen.
        std::snprintf(gMessageLog.text, sizeof gMessageLog.text, "%s", "BRIEFING");
        gMessageLog.typed = 8;
        requests[step.request] = 0;
        step.press(nullptr);
        EXPECT_EQ(requests[step.request], 255) << step.request;
        EXPECT_EQ(gMessageLog.typed, 0) << step.request;
    }
}

// Three contacts of class flag 0x4 sit 1000, 2000 and 3000 units ahead. Setting nextRefresh to the
// game clock makes UpdateContactList rebuild the list at once. Seven row elements CdC0..CdC6, 20
// pixels apart, and the info panel CInfC are created before guiSetupComStation so it finds them by
// name.
class ComContactsTest : public StationsTest {
protected:
    void SetUp() override
    {
        StationsTest::SetUp();
        gFrameClock.gameClock = 1000;
        for (int i = 0; i < 3; ++i) {
            SceneItem* item = MakeItem();
            item->avatar->classFlags = 0x4;
            item->sim->position = {0, 0, 1000.0 * (i + 1)};
            // Element 14 of the matrix gets the same z as the position, so the two agree whichever
            // one the contact list reads.
            item->sim->matrix.m[14] = 1000.0f * static_cast<float>(i + 1);
            items.push_back(item);
        }
        gContacts.nextRefresh = gFrameClock.gameClock;
        UpdateContactList();
        ASSERT_EQ(gContacts.visibleCount, 3);
        for (int i = 0; i < 7; ++i)
            rows.push_back(Element(("CdC" + std::to_string(i)).c_str(), 10, static_cast<int16_t>(20 * i)));
        panel = Element("CInfC", 300, 10);
        guiSetupComStation();
    }
    std::vector<SceneItem*> items;
    std::vector<WindowHandle*> rows;
    WindowHandle* panel = nullptr;
};

TEST_F(ComContactsTest, TheRowsShowTheListAndAClickChoosesTheContactOrNone)
{
    for (WindowHandle* row : rows)
        row->frameHandler(row);
    for (int i = 0; i < 7; ++i) {
        // A row shows the index in gContacts.rows of the visible contact it stands for; rows 3 to
        // 6 have no contact and hold -1.
        const int32_t expected = i < 3 ? static_cast<int32_t>(gContacts.visible[i] - gContacts.rows) : -1;
        EXPECT_EQ(rows[i]->subject.row, expected) << i;
    }
    EXPECT_EQ(gContacts.visible[1]->lineWindow, rows[1]);
    rows[1]->clickHandler(rows[1]);
    EXPECT_EQ(gContacts.current, gContacts.visible[1]);
    // A click on a row without a contact clears the current contact.
    rows[5]->clickHandler(rows[5]);
    EXPECT_EQ(gContacts.current, nullptr);
}

TEST_F(ComContactsTest, ThePanelRefreshesEveryFiftyTicksAndAtOnceOnANewContact)
{
    gContacts.current = gContacts.visible[0];
    // The panel's value counts down by frameTicks from 50: 40, 30, 20, 10, 0. The next frame takes
    // it below 0, so the panel refreshes and restarts at 50.
    gFrameClock.frameTicks = 10;
    panel->frameHandler(panel);
    EXPECT_EQ(panel->subject.row, gContacts.visible[0] - gContacts.rows);
    EXPECT_EQ(panel->value, 50.0f);
    std::vector<float> countdown;
    for (int i = 0; i < 6; ++i) {
        panel->frameHandler(panel);
        countdown.push_back(panel->value);
    }
    EXPECT_EQ(countdown, (std::vector<float>{40, 30, 20, 10, 0, 50})); // below 0: refreshed
    // A change of the current contact refreshes the panel at once, without waiting for the
    // countdown; no current contact gives row -1.
    gContacts.current = gContacts.visible[2];
    panel->frameHandler(panel);
    EXPECT_EQ(panel->subject.row, gContacts.visible[2] - gContacts.rows) << "a new contact shows at once";
    EXPECT_EQ(panel->value, 50.0f);
    gContacts.current = nullptr;
    panel->frameHandler(panel);
    EXPECT_EQ(panel->subject.row, -1);
}

TEST_F(StationsTest, IndicatorsFollowTheirFlagAndRedrawOnAChange)
{
    MemoryScreen screen;
    std::vector<uint8_t> up(16, 11), down(16, 22);
    // The 4 x 4 up and down pictures are filled with 11 and 22, so one pixel tells which was
    // drawn.
    Bitmap upPicture{up.data(), 4, 4, 0, 0}, downPicture{down.data(), 4, 4, 0, 0};
    WindowHandle* docs = Element("CMDDoc", 200, 100);
    docs->bitmapUp = &upPicture;
    docs->bitmapDown = &downPicture;
    guiSetupComStation();
    EXPECT_EQ(docs->frameHandler, &guiIndicatorFrame);
    // The redraw count is zeroed so the first frame, with nothing changed, draws nothing.
    docs->redrawCount = 0;
    docs->frameHandler(docs);
    EXPECT_EQ(screen.At(200, 100), 0) << "unchanged: not drawn";
    // The click toggles the documents view; the next frame sees the flag change and draws the down
    // picture while lit, the up picture once it is off again.
    docs->clickHandler(docs);
    EXPECT_TRUE(gDocsViewOpen);
    docs->frameHandler(docs);
    EXPECT_EQ(screen.At(200, 100), 22); // lit
    docs->clickHandler(docs);
    docs->frameHandler(docs);
    EXPECT_EQ(screen.At(200, 100), 11);
}

// ---- ENG element callbacks -------------------------------------------------------------------

TEST_F(StationsTest, TheToggleAndPowerCallbacksInvertTheirValues)
{
    // guiToggleElement flips check between 0 and 255 and raises the parent's redraw count, so the
    // parent repaints.
    WindowHandle* parent = Element("EngParent");
    WindowHandle* box = guiCreateWindow(kAnchorTopLeft, parent, nullptr, guiTickWindow, nullptr, 0, 0, 8, 8, 0);
    parent->redrawCount = 0;
    guiToggleElement(box);
    EXPECT_EQ(box->check, 255);
    EXPECT_GT(parent->redrawCount, 0);
    guiToggleElement(box);
    EXPECT_EQ(box->check, 0);

    // guiToggleSystemPower flips the selected system's switchedOn and copies the new state into
    // the box's check. With no system selected, both stay as they were.
    ShipSystem system{};
    system.switchedOn = 255;
    gEngPanel.selectedSystem = &system;
    guiToggleSystemPower(box);
    EXPECT_EQ(system.switchedOn, 0);
    EXPECT_EQ(box->check, 0);
    guiToggleSystemPower(box);
    EXPECT_EQ(box->check, 255);
    gEngPanel.selectedSystem = nullptr;
    guiToggleSystemPower(box); // no selection: nothing
    EXPECT_EQ(box->check, 255);
}

TEST_F(StationsTest, TheSystemGaugesShowTheSelectedSystem)
{
    // Output and health are fractions shown out of 1000: 0.5 becomes 500 and 0.25 becomes 250.
    // Temperature is shown raw against a maximum of 2500, and level raw as well. The text is the
    // system's name in the current language, names[1] for language 1.
    ShipSystem system{};
    system.names[0] = "REACTOR";
    system.names[1] = "R\xC9"
                      "ACTEUR";
    system.output = 0.5f;
    system.health = 0.25f;
    system.temperature = 900;
    system.level = 1200;
    gEngPanel.selectedSystem = &system;
    WindowHandle* w = Element("EngGauge");
    gSettings.language = 1;
    guiSystemOutputDraw(w);
    EXPECT_EQ(w->value, 500.0f);
    EXPECT_EQ(w->maximum, 1000.0f);
    EXPECT_STREQ(w->text, "R\xC9"
                          "ACTEUR");
    // Drawing this system's output leaves gAmInjectorShown at 0.
    EXPECT_EQ(gAmInjectorShown, 0);
    guiSystemHealthDraw(w);
    EXPECT_EQ(w->value, 250.0f);
    guiSystemTemperatureDraw(w);
    EXPECT_EQ(w->value, 900.0f);
    EXPECT_EQ(w->maximum, 2500.0f);
    guiSystemLevelDraw(w);
    EXPECT_EQ(w->value, 1200.0f);
    gEngPanel.selectedSystem = nullptr;
}

TEST_F(StationsTest, TextScrollsByAPanelWidthToWordStartsAndStopsAtTheEnd)
{
    // The window's maximum field holds the offset where the shown text starts, and each press
    // moves it on.
    static char text[] = "ONE TWO THREE FOUR\nFIVE SIX";
    Resource resource{};
    resource.data = text;
    resource.type = ResType::Sized;
    WindowHandle* w = Element("EngText");
    w->textResource = &resource;
    w->width = 45; // five characters of the 8-pixel stand-in width plus one
    w->maximum = 0;
    std::vector<float> starts;
    for (int i = 0; i < 8; ++i) {
        guiTextScrollForward(w);
        starts.push_back(w->maximum);
    }
    // "ONE T" goes back to "TWO"; "THREE" fills the width exactly; the line
    // end is not counted and starts a word; the end stops the scroll.
    EXPECT_EQ(starts, (std::vector<float>{4, 8, 13, 14, 19, 24, 27, 27}));
    // Back from the end returns to 19, the start of FIVE. Back from offset 2 goes to 0 and no
    // further.
    guiTextScrollBack(w);
    EXPECT_EQ(w->maximum, 19.0f);
    w->maximum = 2;
    guiTextScrollBack(w);
    EXPECT_EQ(w->maximum, 0.0f);
}

} // namespace
