// The flight HUD frame: the readout texts and tape marks as tables, and
// the frame drawn over a rendered main view, read back by palette index in
// crops. The test font draws each character as a column whose height
// follows its code, so the pixels in a crop tell which text stands there.
#include <cstring>
#include <string>
#include <vector>

#include "ai/combat.h"
#include "ai/weapons.h"
#include "screens/bridge.h"
#include "screens/comstation.h"
#include "screens/wepstation.h"
#include "script/configstatements.h"
#include "script/interpreter.h"
#include "script/symbols.h"
#include "system/calltrace.h"
#include "system/datatext.h"
#include "system/frameclock.h"
#include "system/input.h"
#include "system/rasterfont.h"
#include "system/settings.h"
#include "tests/view/view_fixture.h"
#include "ui/contacts.h"
#include "ui/hud.h"
#include "ui/hudframe.h"
#include "ui/messagelog.h"
#include "world/shipsystems.h"
#include "world/simframe.h"

namespace {

using viewtest::kHeight;
using viewtest::kWidth;

// The palette index every crop counts as HUD ink; Count and Band compare each pixel against it.
constexpr uint8_t kHud = 64;

// Pixels a character of the test font lights: a column of (code % 7) + 1.
int Weight(const std::string& text)
{
    // Each non-space character adds its glyph's column height from TestFont. For example, "T:
    // 0:00" adds 1 for 'T', 3 for each ':' and 7 for each '0', which is 28. The space adds
    // nothing.
    int n = 0;
    for (char c : text)
        if (c != ' ')
            n += (static_cast<unsigned char>(c) % 7) + 1;
    return n;
}

// Every one of the 256 codes gets a one-pixel-wide raster whose height is (code % 7) + 1. All of
// them share one buffer of lit bytes. The tallest column is 7, so the eight bytes cover every
// glyph.
struct TestFont {
    RasterFont font{};
    Raster glyphs[256]{};
    uint8_t pixels[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    TestFont()
    {
        // Font height 8 makes each text line eight rows, which is why the crops span eight rows,
        // such as band to band + 7.
        font.height = 8;
        for (int c = 0; c < 256; ++c) {
            glyphs[c] = {pixels, 1, int16_t(c % 7 + 1), 0, int16_t(c % 7)}; // standing on the line
            font.glyphs[c] = &glyphs[c];
            // An advance of 6 keeps the one-pixel columns apart. It also sizes the crops: 8 + 6 *
            // 11 is wide enough for the eleven characters of "LDS INHIBIT".
            font.widths[c] = 6;
        }
    }
};

TEST(HudFrameTables, ReadoutsShortenLargeNumbersAndRoundSmallOnes)
{
    struct Case {
        float value;
        const char* text;
    } const cases[] = {{150000, "1.5E5"}, {-0.5f, "0"}, {1e10f, "1E10"}, {99999, "99999"}, {-10000, "-1E4"}, {-12345, "-1.2E4"}, {0.99f, "0"}, {-9999, "-9999"}, {2.5e20f, "2.5E20"}};
    for (const Case& c : cases) {
        char text[32];
        FormatReadout(c.value, text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

// y points ahead and x to the side, so (1, 0) is a quarter turn of 90 degrees. Straight behind is
// 180, not -180. The origin, which has no direction, is expected to give 0 rather than fail.
TEST(HudFrameTables, BearingsTurnFromAheadAndTheOriginIsNoTurn)
{
    struct Case {
        float x, y, degrees;
    } const cases[] = {{1, 0, 90}, {1, 1, 45}, {-1, 1, -45}, {-1, -1, -135}, {0, 1, 0}, {0, -1, 180}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(BearingDegrees(c.x, c.y), c.degrees, 0.01) << c.x << "," << c.y;
}

// Marks fall every 10 degrees and every third one (a multiple of 30) is labelled. The tape is
// centred on the negated bearing: at 45 the zero offset lies between -50 and -40. Offsets grow
// faster than the angle (10 degrees is 18, 40 degrees is 84). Labels wrap from 180 to -170. Each
// case expects nine marks, reaching out to the third argument, 100.
TEST(HudFrameTables, TapeMarksFollowTheBearingAndWrapTheirLabels)
{
    struct Mark {
        int32_t offset, degrees;
        bool labelled;
    };
    struct Case {
        float bearing;
        std::vector<Mark> marks;
    } const cases[] = {
        {0, {{-84, -40, 0}, {-58, -30, 1}, {-36, -20, 0}, {-18, -10, 0}, {0, 0, 1}, {18, 10, 0}, {36, 20, 0}, {58, 30, 1}, {84, 40, 0}}},
        {45, {{-100, -90, 1}, {-70, -80, 0}, {-47, -70, 0}, {-27, -60, 1}, {-9, -50, 0}, {9, -40, 0}, {27, -30, 1}, {47, -20, 0}, {70, -10, 0}}},
        {-170, {{-84, 130, 0}, {-58, 140, 0}, {-36, 150, 1}, {-18, 160, 0}, {0, 170, 0}, {18, 180, 1}, {36, -170, 0}, {58, -160, 0}, {84, -150, 1}}},
    };
    for (const Case& c : cases) {
        TapeMark marks[kMaxTapeMarks];
        // The returned count comes first, so the loop below compares only marks that were actually
        // filled.
        const int n = TapeMarks(c.bearing, 38.5f, 100, marks);
        ASSERT_EQ(n, int(c.marks.size())) << c.bearing;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(marks[i].offset, c.marks[i].offset) << c.bearing << " mark " << i;
            EXPECT_EQ(marks[i].degrees, c.marks[i].degrees) << c.bearing << " mark " << i;
            EXPECT_EQ(marks[i].labelled, c.marks[i].labelled) << c.bearing << " mark " << i;
        }
    }
}

// One share well ahead of the others picks that share's colour, with a different index for a clear
// but partial lead: 131 for a full first share against 138 at 0.6. Near-equal shares (0.4, 0.3,
// 0.3) fall back to the same 79 as all zeros.
TEST(HudFrameTables, TheGaugeTakesTheColourOfTheDominantShare)
{
    struct Case {
        float a, b, c;
        uint8_t colour;
    } const cases[] = {{1, 0, 0, 131}, {0.6f, 0.1f, 0.1f, 138}, {0, 1, 0, 63}, {0, 0.5f, 0.25f, 75}, {0, 0, 1, 95}, {0.1f, 0.1f, 0.6f, 104}, {0.4f, 0.3f, 0.3f, 79}, {0, 0, 0, 79}};
    for (const Case& c : cases)
        EXPECT_EQ(HexGaugeColour(c.a, c.b, c.c), c.colour) << c.a << " " << c.b << " " << c.c;
}

// Each test renders the whole main view around a player ship at the origin, using the column font.
// SetUp first lets ViewTest build the frame, then swaps the font and resets every global the HUD
// reads: visibility, fade, clocks, waypoints, time limit, mouse button and setpoint grab. Without
// this reset, one test would leak its state into the next. TearDown puts back the font and the
// globals that the tests change.
class HudFrameView : public viewtest::ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // The font is saved before it is replaced, so TearDown can restore whatever the view
        // fixture had set.
        savedFont = gFontV;
        gFontV = &font.font;
        player = worldtest::MakeItem();
        worldtest::MakeShip(player);
        Place(player, 0, 0, 0);
        gPlayerItem = gControlledItem = player;
        mainView = ViewWindow(player);
        ResetContactList();
        gHud.visible = 255;
        gHud.fadeDirection = 0;
        gSettings.noHud = 0;
        gLastHitAmount = 0;
        gFrameClock.gameClock = 0;
        gFrameClock.timeCompression = 1;
        gScriptVars.waypointCount = gScriptVars.waypointStartCount = -1;
        gMissionTimeLimit.running = 0;
        GetKeyStateBlock()[kStateMouseLeft] = 0;
        gHudFrame.setpointGrabbed = 0;
        worldtest::SetFrameStep(5);
    }
    void TearDown() override
    {
        gFontV = savedFont;
        gFrameClock.timeCompression = 1;
        GetKeyStateBlock()[kStateMouseLeft] = 0;
        gShipSystems.emergencyPower = 0;
        ResetContactList();
        ViewTest::TearDown();
    }
    void Draw()
    {
        // Clearing to 0 before each render means a crop counts only what this frame drew, never
        // pixels left from an earlier Draw.
        std::fill(frame.begin(), frame.end(), 0);
        RenderViewWindow(mainView);
    }
    int Count(uint8_t index, int left, int top, int right, int bottom) const
    {
        int n = 0;
        // Bounds are inclusive and clamped to the view, so (0, 0, 30, 30) covers 31 by 31 pixels,
        // and a crop running past the edge is simply cut.
        for (int y = std::max(top, 0); y <= std::min(bottom, kHeight - 1); ++y)
            for (int x = std::max(left, 0); x <= std::min(right, kWidth - 1); ++x)
                n += At(x, y) == index;
        return n;
    }
    // The HUD-coloured pixels of a band of rows across the view.
    int Band(int top, int bottom) const { return Count(kHud, 0, top, kWidth - 1, bottom); }

    TestFont font;
    RasterFont* savedFont = nullptr;
    SceneItem* player = nullptr;
    WindowHandle* mainView = nullptr;
};

TEST_F(HudFrameView, CornersAndTheCentreCrossWithoutAContactAndTheContactsMarkWithOne)
{
    Draw();
    // Each corner mark has two arms of 16 that share the corner pixel, so 16 + 16 - 1 = 31.
    EXPECT_EQ(Count(kHud, 0, 0, 30, 30), 31);              // the top-left mark: two arms of 16
    EXPECT_EQ(Count(kHud, 609, 0, 639, 30), 31);           // the top-right mark
    EXPECT_EQ(Count(kHud, 0, 449, 30, 479), 31);           // the bottom-left mark
    // Four arms of five pixels plus the centre dot give 21.
    EXPECT_EQ(Count(kHud, 311, 231, 327, 247), 4 * 5 + 1); // the cross and its dot

    SceneItem* ship = worldtest::MakeItem();
    ship->avatar->classFlags = 0x4 | 0x80;
    // The ship is placed a million units straight ahead and then selected. The contact record's
    // class flags are then narrowed to 0x80, the class that draws in 133.
    Place(ship, 0, 0, 1e6f);
    SelectContact(ship);
    ASSERT_EQ(CurrentContactItem(), ship);
    gContacts.current->classFlags = 0x80;
    // An offset of 100 across and 0 down puts the contact to the right on the centre row, so its
    // mark lands on row 239 just right of the centre.
    gHud.contactOffset[0] = 100;
    gHud.contactOffset[1] = 0;
    Draw();
    EXPECT_EQ(Count(kHud, 311, 231, 327, 247), 0);          // no cross
    EXPECT_EQ(Count(133, 319 + 15, 239, 319 + 20, 239), 6); // the mark towards the contact, in its class colour
}

// The clock is the mission's own (MISSTIME), whatever the game clock, which
// counts from the program's start, has reached.
TEST_F(HudFrameView, TheMissionClockCountsMinutesAndSeconds)
{
    struct Case {
        int32_t ticks;
        const char* text;
    } const cases[] = {{0, "T: 0:00"}, {6000, "T: 1:00"}, {6000 * 12 + 5900, "T: 12:59"}};
    for (const Case& c : cases) {
        gScriptVars.missionClock = c.ticks;
        // The game clock is set to a different time, 7:12, so a clock drawn from it would fail the
        // count.
        gFrameClock.gameClock = 6000 * 7 + 1200;
        Draw();
        EXPECT_EQ(Count(kHud, 639 - 50, 479 - 17, 634, 479 - 8), Weight(c.text)) << c.text;
    }
    gScriptVars.missionClock = 0;
    gFrameClock.gameClock = 0;
}

TEST_F(HudFrameView, TheLinearScaleShowsTheSetpointAndTheDragSetsItWithinTheScale)
{
    int32_t x, y0;
    Draw();
    // The speed scale is 100 rows tall from y0. Forward top speed sits at y0, zero at y0 + 50 and
    // full reverse at y0 + 100, so each half of the scale spans 50 rows.
    SpeedScaleOrigin(x, y0);
    EXPECT_EQ(x, 76);
    EXPECT_EQ(y0, 239 - 110);
    Sim* sim = player->sim;
    const float top = sim->flightModel->topSpeed;
    EXPECT_EQ(At(x, y0 + 80), kHud);                             // the scale
    EXPECT_EQ(Count(kHud, x + 1, y0 + 50, x + 15, y0 + 50), 15); // the speed tick at zero
    sim->ldsTargetSpeed = top / 2;
    Draw();
    // Half of top speed lies 25 rows above zero, which is a quarter of the way down from y0.
    EXPECT_EQ(At(x + 6, y0 + 25), kHud); // the setpoint mark a quarter down

    // Grab beside the mark and drag: the height maps to the setpoint, kept on the scale.
    ClearCallTrace();
    GetKeyStateBlock()[kStateMouseLeft] = 255;
    gMouse.x = x - 20;
    gMouse.y = y0 + 25;
    // The press lands 20 pixels left of the scale, inside the grab box, which runs from x - 48 to
    // x - 5 according to the outline crop below.
    Draw();
    EXPECT_EQ(gHudFrame.setpointGrabbed, 1);
    struct Drag {
        int y;
        float setpoint;
    } const drags[] = {{y0 + 50, 0}, {y0 + 75, -top / 2}, {y0 - 60, top}, {y0 + 300, -top}};
    for (const Drag& d : drags) {
        gMouse.y = d.y;
        gMouse.x = 500; // held, the mark follows wherever the mouse goes
        Draw();
        EXPECT_FLOAT_EQ(sim->ldsTargetSpeed, d.setpoint) << d.y;
    }
    // In dock mode the drag is held within the dock mode's 2500.
    const int32_t mode = sim->assistMode;
    // Assist mode 2 caps the setpoint at 2500, even though the drag points above top speed.
    sim->assistMode = 2;
    gMouse.y = y0 - 60;
    Draw();
    EXPECT_FLOAT_EQ(sim->ldsTargetSpeed, 2500.0f);
    sim->assistMode = mode;
    gMouse.y = y0 + 300;
    Draw();
    EXPECT_GT(Count(47, x - 48, y0 - 15, x - 5, y0 + 115), 0); // grabbed boxes are outlined in 47
    GetKeyStateBlock()[kStateMouseLeft] = 0;
    gMouse.y = y0;
    Draw();
    // Releasing the button ends the grab but keeps the last setpoint, -top, and the outline in 47
    // disappears.
    EXPECT_EQ(gHudFrame.setpointGrabbed, 0);
    EXPECT_FLOAT_EQ(sim->ldsTargetSpeed, -top);
    EXPECT_EQ(Count(47, x - 48, y0 - 15, x - 5, y0 + 115), 0);

    // A press outside the box grabs nothing.
    GetKeyStateBlock()[kStateMouseLeft] = 255;
    gMouse.x = x + 30;
    Draw();
    EXPECT_EQ(gHudFrame.setpointGrabbed, 0);

    // Without a maximum speed the marks sit at the scale's top end.
    GetKeyStateBlock()[kStateMouseLeft] = 0;
    // With a top speed of 0 the marks cannot be scaled, and they sit at y0 whatever the velocity.
    sim->flightModel->topSpeed = 0;
    sim->localVelocity.z = 50;
    Draw();
    EXPECT_EQ(Count(kHud, x + 1, y0, x + 15, y0), 15);
}

TEST_F(HudFrameView, TheLdsScaleIsLogarithmicAndTheDragReachesAtMostTenToTheTen)
{
    Sim* sim = player->sim;
    sim->flags |= kSimLdsEngaged;
    sim->flightModel->ldsTopSpeed = 1e10f; // the drag is held within the drive's top speed
    // The scale runs one decade per 20 rows, from 1e5 at y0 + 100 up to 1e10 at y0. A speed of 1e7
    // is two decades above the bottom: 40 rows up, at y0 + 60.
    sim->thrust.z = 1e7f;                  // two decades up
    sim->ldsTargetSpeed = 1e3f;            // below the scale: at its bottom
    Draw();
    int32_t x, y0;
    SpeedScaleOrigin(x, y0);
    EXPECT_EQ(Count(kHud, x + 1, y0 + 60, x + 15, y0 + 60), 15); // the speed tick
    EXPECT_EQ(At(x + 6, y0 + 100), kHud);                        // the setpoint mark at the bottom
    // There are six decade ticks, at y0 + 100, y0 + 80 and so on up to y0.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(At(x + 4, y0 + 100 - 20 * k), kHud) << k;

    GetKeyStateBlock()[kStateMouseLeft] = 255;
    gMouse.x = x - 10;
    gMouse.y = y0 + 100;
    Draw();
    // Here y0 + 40 is three decades above the bottom, so the setpoint becomes 1e8.
    gMouse.y = y0 + 40;
    Draw();
    EXPECT_NEAR(sim->ldsTargetSpeed, 1e8f, 1e3f);
    // Row 0 lies above the scale, so the drag is held at the drive's top speed of 1e10.
    gMouse.y = 0;
    Draw();
    EXPECT_NEAR(sim->ldsTargetSpeed, 1e10f, 1e5f);

    sim->thrust.z = 0; // no LDS speed: the tick sits at the bottom
    GetKeyStateBlock()[kStateMouseLeft] = 0;
    Draw();
    EXPECT_EQ(Count(kHud, x + 1, y0 + 100, x + 15, y0 + 100), 15);
}

TEST_F(HudFrameView, TheStatusWordBlinksLdsInhibitAndShowsTheShield)
{
    player->sim->flags |= kSimLdsBarred;
    struct Case {
        uint32_t ticks;
        uint32_t flags;
        const char* text;
    } const cases[] = {{150, kSimLdsBarred, "LDS INHIBIT"}, {250, kSimLdsBarred, ""}, {250, kSimLdsBarred | 0x400000, "SHIELD"}};
    for (const Case& c : cases) {
        player->sim->flags = c.flags;
        gFrameClock.gameClock = c.ticks;
        Draw();
        EXPECT_EQ(Count(kHud, 8, 8, 8 + 6 * 11, 15), Weight(c.text)) << c.ticks;
    }
}

TEST_F(HudFrameView, EmergencyPowerBlinksAndHidesTheWaypointsTimeLimitAndFtlLines)
{
    InitShipSystems();
    ResetShipSystems(player);
    ShipSystem* emergency = FindShipSystem("EMERG ACC");
    ASSERT_NE(emergency, nullptr);
    // The emergency system is set to half its level, which the expected text reads as 10 seconds
    // left.
    emergency->level = 0.5f;
    gShipSystems.emergencyPower = 255;
    gScriptVars.waypointStartCount = 5;
    gScriptVars.waypointCount = 3;
    // The line sits in one eight-row band near the bottom. The waypoint, time limit, FTL and
    // emergency lines all share this band, so only one is counted at a time.
    const int band = 479 - 36 - 7;
    struct Case {
        uint32_t ticks;
        const char* text;
    } const cases[] = {{60, "ON EMERGENCY POWER: 10 SECONDS LEFT"}, {40, "Waypoints left: 3"}};
    for (const Case& c : cases) {
        gFrameClock.gameClock = c.ticks;
        Draw();
        EXPECT_EQ(Band(band, band + 7), Weight(c.text)) << c.ticks;
    }
    // When the waypoint count still equals the start count, the time limit line shows instead:
    // 6500 ticks reads as 1:05.
    gScriptVars.waypointCount = 5; // none reached yet: the time limit speaks
    gMissionTimeLimit.running = 1;
    gMissionTimeLimit.countdown = 6000 + 500;
    Draw();
    EXPECT_EQ(Band(band, band + 7), Weight("Time Left: 1:05"));
    gMissionTimeLimit.running = 0;

    SceneItem* beacon = worldtest::MakeItem();
    // A beacon 6e8 away gives a signal strength of 25.00%.
    Place(beacon, 0, 0, 6e8f);
    gFtlSource = beacon;
    Draw();
    EXPECT_EQ(Band(band, band + 7), Weight("FTL Signal Strength at 25.00%"));
    // Language 2 swaps in another text for the same line. Weight counts its bytes exactly as
    // written.
    gSettings.language = 2;
    Draw();
    EXPECT_EQ(Band(band, band + 7), Weight("FTL-Signal St\xE4rke: 25.00%"));
    gSettings.language = 0;
    gFrameClock.gameClock = 60; // the emergency line again
    Draw();
    // The emergency line's phase still wins over the FTL line.
    EXPECT_EQ(Band(band, band + 7), Weight("ON EMERGENCY POWER: 10 SECONDS LEFT"));
    gFtlSource = nullptr;
}

TEST_F(HudFrameView, OnlyFiveIncomingMissilesAreListedAndTheListEmpties)
{
    std::vector<SceneItem*> missiles;
    for (int i = 0; i < 6; ++i) {
        missiles.push_back(worldtest::MakeItem());
        // Six missiles are registered, one more than the list shows.
        RegisterIncomingMissile(missiles.back(), 5e8f);
    }
    Draw();
    int expected = 0;
    for (int i = 1; i <= 5; ++i)
        expected += Weight("MSL " + std::to_string(i));
    // The names MSL 1 to MSL 5 appear and the sixth is dropped. Each listed missile also gets a
    // range line; 5e8 is expected to read "R: 5.0KK".
    EXPECT_EQ(Count(kHud, 639 - 300, 0, 639 - 252, 479 - 20), expected);
    EXPECT_EQ(Count(kHud, 639 - 140, 479 - 24 - 60, 639 - 60, 479 - 25), 5 * Weight("R: 5.0KK"));
    // Drawing empties the threat table, so a missile stays listed only while it is registered
    // again before each frame.
    EXPECT_EQ(gProximityThreats[0].item, nullptr); // emptied
    Draw();
    EXPECT_EQ(Count(kHud, 639 - 300, 0, 639 - 252, 479 - 20), 0);
}

TEST_F(HudFrameView, AHitFlashesThePanelsARepairDoesNot)
{
    player->sim->hull = 80;
    Draw();
    // The first frame only records the hull. Repeating the same value, or raising it, sets no
    // flash.
    EXPECT_EQ(gLastHitAmount, 0); // the first frame only notes the hull
    Draw();
    EXPECT_EQ(gLastHitAmount, 0);
    player->sim->hull = 81; // repaired
    Draw();
    EXPECT_EQ(gLastHitAmount, 0);
    player->sim->hull = 70; // hit
    Draw();
    // A drop from 81 to 70 sets the flash to 200. It is cleared here because TearDown does not
    // reset it.
    EXPECT_EQ(gLastHitAmount, 200);
    gLastHitAmount = 0;
}

TEST_F(HudFrameView, TimeCompressionIsShownInTheLowerLeftCorner)
{
    Draw();
    // At compression 1 no label is drawn; only other values are shown.
    EXPECT_EQ(Count(kHud, 8, 479 - 17, 80, 479 - 10), 0);
    gFrameClock.timeCompression = 2;
    Draw();
    EXPECT_EQ(Count(kHud, 8, 479 - 17, 80, 479 - 10), Weight("TIME x2"));
}

TEST_F(HudFrameView, AReadoutBoxMovesDownToItsMinimumTop)
{
    Draw(); // leaves the main view set up for the box
    // Filling with 7 tells the box's cleared inside (0) apart from pixels the box never touched
    // (7).
    std::fill(frame.begin(), frame.end(), 7);
    // The box asks for top 100 and bottom 110 with a minimum top of 120. It moves down by 20 as a
    // whole, to rows 120 to 130, keeping its height.
    DrawReadoutBox(150000, 200, 100, 240, 110, 120);
    EXPECT_EQ(At(220, 120), kHud); // the outline moved down by 20
    EXPECT_EQ(At(220, 130), kHud);
    EXPECT_EQ(At(220, 100), 7);
    EXPECT_EQ(At(202, 122), 0); // the inside cleared
    // The text is the readout of 150000 formatted as in the table test.
    EXPECT_EQ(Count(kHud, 204, 121, 239, 129), Weight("1.5E5"));
}

TEST_F(HudFrameView, AFailedMissionBlinksItsTextInPlaceOfTheStatusWordExceptInTheTestMission)
{
    const char* saved = gTextTable[163];
    gTextTable[163] = "Mission failed.";
    gScriptMission.missionFailed = 255;
    player->sim->flags = 0x400000; // the shield's word gives way to it
    struct Case {
        int32_t mission;
        uint32_t ticks;
        const char* text;
    } const cases[] = {{1, 150, "Mission failed."}, {1, 250, ""}, {99, 150, "SHIELD"}};
    for (const Case& c : cases) {
        gScriptVars.missionNumber = c.mission;
        gFrameClock.gameClock = c.ticks;
        Draw();
        EXPECT_EQ(Count(kHud, 8, 8, 8 + 6 * 16, 15), Weight(c.text)) << c.mission << " " << c.ticks;
    }
    gScriptMission.missionFailed = 0;
    gScriptVars.missionNumber = 1;
    // The text table entry and the mission globals are put back, since TearDown leaves them alone.
    gTextTable[163] = saved;
    player->sim->flags = 0;
}

TEST_F(HudFrameView, ATrackedObjectShowsText18WithItsRecordsFirstNumberCentred)
{
    const char* saved = gTextTable[18];
    gTextTable[18] = "TRACKING %i";
    const int32_t record[2] = {42, 7};
    Draw();
    // The band already holds other HUD pixels, so the text is measured as the increase over this
    // count.
    const int before = Count(kHud, 100, 20, 540, 28);
    // Only the record's first number, 42, fills the %i.
    gHudTrackedObject = record;
    Draw();
    EXPECT_EQ(Count(kHud, 100, 20, 540, 28) - before, Weight("TRACKING 42"));
    // A text that does not take one number is shown as it stands.
    gTextTable[18] = "%s: docking with %s.";
    Draw();
    EXPECT_EQ(Count(kHud, 100, 20, 540, 28) - before, Weight("%s: docking with %s."));
    // A width of two thousand million is cut to a number's room.
    gTextTable[18] = "T%02147483647i";
    Draw();
    EXPECT_EQ(Count(kHud, 100, 20, 540, 28) - before, Weight("T" + std::string(kDataNumberRoom - 3, '0') + "42"));
    gHudTrackedObject = nullptr;
    gTextTable[18] = saved;
}

TEST_F(HudFrameView, TheReactorAndTheEmergencyChargeAreLevelBarsAtTheLowerLeft)
{
    // Without a systems ship, neither bar is drawn, even after a full render.
    gShipSystems.systemsShip = nullptr;
    Draw();
    EXPECT_EQ(Count(97, 13, 479 - 32, 13 + 44, 479 - 18), 0) << "no ship systems: no bars";
    InitShipSystems();
    ResetShipSystems(player);
    gShipSystems.systemsShip = player;
    // Level picks the bar colour: the full reactor draws in 97 and the low emergency charge in 64.
    FindShipSystem("REACTOR")->level = 1.0f;   // full: colour 97
    FindShipSystem("EMERG ACC")->level = 0.1f; // low: colour 64
    Draw();
    // Each bar: a frame of its level colour round its fill (45 x 6).
    EXPECT_GT(Count(97, 13, 479 - 23, 13 + 44, 479 - 18), 60) << "the reactor's bar";
    EXPECT_GT(Count(64, 13, 479 - 32, 13 + 44, 479 - 27), 30) << "the emergency charge's bar";
    // The emergency bar's rows hold no 97, so each bar keeps its own colour and row band.
    EXPECT_EQ(Count(97, 13, 479 - 32, 13 + 44, 479 - 27), 0);
    gShipSystems.systemsShip = nullptr;
    Draw();
    EXPECT_EQ(Count(97, 13, 479 - 23, 13 + 44, 479 - 18), 0) << "only for the player's own systems";
}

TEST_F(HudFrameView, TheSecondDebugPageNamesTheCurrentContactsOrderAndState)
{
    SceneItem* ship = worldtest::MakeItem();
    worldtest::MakeShip(ship);
    ship->sim->shipInfo->name = "Raider";
    ship->avatar->classFlags = 0x4 | 0x80;
    Place(ship, 0, 0, 1e6f);
    SelectContact(ship);
    ASSERT_EQ(CurrentContactItem(), ship);
    gContacts.current->classFlags = 0x80; // drawn in 133
    const int top = 16 - 7;
    // Page 0 draws nothing in 133 in these rows, so any ink later found there comes from page 2.
    HudDebugPage = 0;
    Draw();
    EXPECT_EQ(Count(133, 48, top, 300, top + 7), 0);
    HudDebugPage = 2;
    Draw();
    // The page is reset straight after drawing. The frame keeps the pixels, and later tests do not
    // inherit page 2.
    HudDebugPage = 0;
    EXPECT_GT(Count(133, 48, top, 300, top + 7), 0) << "its first line, the ship";
    // Lines sit 10 rows apart: the ship first, its state two lines down, and damage seven lines
    // down.
    EXPECT_EQ(Count(133, 48, top + 20, 300, top + 27), Weight("STATE: NONE")) << "no state on its stack";
    EXPECT_EQ(Count(133, 48, top + 70, 300, top + 77), Weight("DAMAGE: 0"));
}

TEST_F(HudFrameView, InRapidFireTheLeadMarkerShowsWhereAMovingTargetWillBe)
{
    SceneItem* target = worldtest::MakeItem();
    worldtest::MakeShip(target);
    Place(target, 0, 0, 1e6f);
    target->sim->radius = 100;
    // A sideways speed of 300000 at a range of a million puts the predicted point well right of
    // the target's box.
    target->sim->velocity = {300000, 0, 0}; // sideways: the lead lies off its box
    player->sim->target = target;
    Draw();
    const int cx = 319, cy = 239;
    // The count without rapid fire is the baseline, so only the marker's added pixels are judged.
    const int beside = Count(kHud, cx + 20, cy - 12, 639, cy + 12);
    RapidMode = 255;
    Draw();
    RapidMode = 0;
    EXPECT_GT(Count(kHud, cx + 20, cy - 12, 639, cy + 12), beside + 20) << "a diamond with wings beside the target";
    player->sim->target = nullptr;
}

TEST_F(HudFrameView, TheExternalViewShowsTheNavigationOrbAboutTheCentre)
{
    HUD orb{};
    orb.flags = 1;
    InitOrbHud(&orb, player, 0);
    // The orb is drawn only in the external view. The cockpit frame is kept to compare the two
    // renders pixel by pixel.
    orb.params[2] = 6500;
    gCockpitOrbs[0] = &orb;
    Draw();
    const std::vector<uint8_t> cockpit(frame.begin(), frame.end());
    gExternalView = 255;
    Draw();
    gExternalView = 0;
    gCockpitOrbs[0] = nullptr;
    // Its rings, shaded by depth, about the centre.
    int changed = 0;
    // Only a 201 by 201 square about the centre is compared, where the rings are drawn.
    for (int y = 239 - 100; y <= 239 + 100; ++y)
        for (int x = 319 - 100; x <= 319 + 100; ++x)
            changed += frame[std::size_t(y) * kWidth + x] != cockpit[std::size_t(y) * kWidth + x];
    EXPECT_GT(changed, 200) << "the orb's rings";
}

TEST_F(HudFrameView, InRapidFireAnAutoFireMountsAimIsMarkedKeptInsideTheView)
{
    Weapon mount{};
    mount.flags = 0x1 | 0x20; // auto-fire
    mount.directionCode = 2;  // forward and to port: far off the centre
    player->sim->currentWeapon = &mount;
    // Two 21 by 21 crops at the left and right edges of the centre rows catch the diamond wherever
    // it is pushed.
    auto edges = [&] { return Count(97, 0, 229, 20, 249) + Count(97, 619, 229, 639, 249); };
    Draw();
    EXPECT_EQ(edges(), 0) << "not in rapid fire";
    RapidMode = 255;
    Draw();
    EXPECT_GE(edges(), 12) << "a diamond held 7 pixels inside the view's edge, in 97 without a target";
    // Without flag 0x20 the same mount draws no mark, even in rapid fire.
    mount.flags = 0x1;
    Draw();
    RapidMode = 0;
    EXPECT_EQ(edges(), 0) << "a mount without auto-fire";
    player->sim->currentWeapon = nullptr;
}

} // namespace
