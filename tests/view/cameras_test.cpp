// The cameras: the director's table of events and its hold and cycling,
// the geometry of each behaviour, the remote link and the weapon label.
#include "tests/support/world_fixture.h"

#include "ai/docking.h"
#include "screens/bridge.h"
#include "script/keywords.h"
#include "script/shiptypes.h"
#include "script/configstatements.h"
#include "script/symbols.h"
#include "system/crand.h"
#include "system/display.h"
#include "system/frameclock.h"
#include "system/res/resman.h"
#include "system/settings.h"
#include "system/trace.h"
#include "ui/hud.h"
#include "ui/windows.h"
#include "view/cameras.h"
#include "view/skyandlights.h"
#include "view/viewwindows.h"
#include "world/behaviours.h"
#include "world/playerinput.h"
#include "world/scenelist.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using worldtest::MakeItem;
using worldtest::MakeShip;

// Pairs of a text-table index, written as a string, and the text stored there. SetUp installs each
// pair into gTextTable and TearDown clears the same entries, so the code under test has these
// texts to look up. Messages() compares its output against these texts, e.g. index "2" gives
// "LINKED".
const char* const kTexts[][2] = {
    {"1", "NOT REMOTE"},
    {"2", "LINKED"},
    {"3", "RELEASED"},
    {"4", "OUT OF REACH"},
    {"30", "COCKPIT"},
    {"31", "CONTACT"},
    {"32", "TRACK"},
    {"33", "CHASE"},
    {"34", "DRIFT"},
};

// Each test starts from the same arrangement: a player ship of radius 500 at the origin, which is
// also the controlled item, and a separate camera item as gPlayerCamera. The camera has a minimum
// distance of 7500 and a lag of 900. Station is 2 and the external view is off.
class CameraTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ResetCameras();
        // A fixed seed makes any random draw in the code under test repeat from run to run. The
        // viewpoint and shot-length tests depend on this.
        CRandSeed(11);
        for (const auto& t : kTexts)
            gTextTable[std::stoi(t[0])] = t[1];
        player = Ship(0, 0, 0, 500.0f);
        gPlayerItem = gControlledItem = player;
        camera = MakeItem();
        // The chase and contact tests depend on this 7500. With a player radius of 100 or 500, two
        // radii fall below it, so the camera sits 7500 behind.
        camera->avatar->cameraMinimumDistance = 7500;
        camera->avatar->cameraLag = 900;
        gPlayerCamera = camera;
        CurrentStation = 2;
        gExternalView = 0;
        gRemoteLinkMarker = nullptr;
        // Tests switch gSettings.director on. The copy taken here is written back in TearDown, so
        // the switch does not carry into the next test.
        savedSettings = gSettings;
    }
    void TearDown() override
    {
        gSettings = savedSettings;
        for (const auto& t : kTexts)
            gTextTable[std::stoi(t[0])] = nullptr;
        // A test that called CaptureMessages leaves a temporary file open. It is closed here and
        // the pointer is cleared, so later code sees no trace file.
        if (gTraceFile) {
            std::fclose(gTraceFile);
            gTraceFile = nullptr;
        }
        // The director, shake timer, external view, mission state and remote link are all reset,
        // so nothing one test leaves running can affect the next.
        ResetCameras();
        gPlayerCamera = nullptr;
        gScreenShake[0] = gScreenShake[1] = 0;
        gExternalView = 0;
        gDebriefAtFlightEnd = 0;
        MissionEndState = 0;
        gRemoteLinkItem = nullptr;
        WorldTest::TearDown();
    }

    // Builds a ship item at a given point with a given radius. MakeShip comes before Place, so the
    // placement is written onto the finished ship.
    static SceneItem* Ship(double x, double y, double z, float radius)
    {
        SceneItem* item = MakeItem();
        MakeShip(item);
        Place(item, x, y, z);
        item->sim->radius = radius;
        return item;
    }
    // Writes both the double world position and the float translation row (m[12..14]) of the
    // matrix. Code under test may read either one, and the tests check both.
    static void Place(SceneItem* item, double x, double y, double z)
    {
        item->sim->position = {x, y, z};
        item->sim->matrix.m[12] = float(x);
        item->sim->matrix.m[13] = float(y);
        item->sim->matrix.m[14] = float(z);
    }
    // Returns row r of the matrix's 3×3 part. The tests read row 0 as the side axis, row 1 as up
    // and row 2 as forward, so Row(camera, 2) == (0,0,1) means the camera looks along +z.
    static Vector3 Row(const SceneItem* item, int r)
    {
        const float* m = item->sim->matrix.m;
        return {m[4 * r], m[4 * r + 1], m[4 * r + 2]};
    }
    // Euclidean distance computed in doubles straight from the world positions, not from the float
    // matrices.
    static double Distance(const SceneItem* a, const SceneItem* b)
    {
        const WorldPosition& p = a->sim->position;
        const WorldPosition& q = b->sim->position;
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    }
    // Sets the frame step and moves the game clock by the same number of ticks. Timers counted per
    // frame and times measured on the clock then agree.
    static void Advance(int32_t ticks)
    {
        worldtest::SetFrameStep(ticks);
        gFrameClock.gameClock += uint32_t(ticks);
    }
    // Message-line texts shown since the capture started, one a line.
    void CaptureMessages() { gTraceFile = std::tmpfile(); }
    // Rewinds the trace file and, from each line containing `message "`, keeps the text after
    // those 9 characters up to the line's last quote, ending each with ";". For example, a line
    // holding message "LINKED" adds "LINKED;". A fresh temporary file then replaces the old one,
    // so the next call returns only newer messages.
    std::string Messages()
    {
        std::string all, line;
        std::rewind(gTraceFile);
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, gTraceFile)) {
            line = buffer;
            if (const auto at = line.find("message \""); at != std::string::npos)
                all += line.substr(at + 9, line.rfind('"') - at - 9) + ";";
        }
        std::fclose(gTraceFile);
        gTraceFile = std::tmpfile();
        return all;
    }

    SceneItem* player = nullptr;
    SceneItem* camera = nullptr;
    Settings savedSettings;
};

// Checks the three components separately against one tolerance. The do/while(0) wrapper makes the
// macro behave as a single statement after an if.
#define EXPECT_VEC(v, ex, ey, ez, tol) \
    do { \
        EXPECT_NEAR((v).x, (ex), (tol)); \
        EXPECT_NEAR((v).y, (ey), (tol)); \
        EXPECT_NEAR((v).z, (ez), (tol)); \
    } while (0)

// ---- The director ------------------------------------------------------------------------

TEST_F(CameraTest, OnlyEventsOfModeOneOrTwoOnThePlayerStartTheAutomaticDirector)
{
    // A ship that is not the player, used to show that events on other ships never start the
    // director.
    SceneItem* other = Ship(5000, 0, 0, 100);
    // Without the "director" switch no event starts it.
    for (int event = 0; event < kDirectorEventCount; ++event)
        DirectorOfferShot(player, nullptr, event);
    // With gSettings.director still 0, no event from the table starts the director.
    EXPECT_EQ(gDirectorOn, 0);
    gSettings.director = 1;
    for (int event = 0; event < kDirectorEventCount; ++event) {
        // Resetting before each event tests every offer against a stopped director, so an earlier
        // event cannot leave it running.
        ResetCameras();
        DirectorOfferShot(other, nullptr, event);
        EXPECT_EQ(gDirectorOn, 0) << "another ship, event " << event;
        DirectorOfferShot(player, nullptr, event);
        // The director starts exactly when the event's table entry has a nonzero mode. When it
        // does, the camera takes that entry's behaviour and the external view turns on.
        EXPECT_EQ(gDirectorOn != 0, DirectorEvent[event].mode != 0) << "event " << event;
        if (gDirectorOn) {
            EXPECT_EQ(gCameras.director.event, event);
            EXPECT_EQ(gCameras.director.subject.Get(), player);
            EXPECT_EQ(camera->control, DirectorEvent[event].camera);
            EXPECT_EQ(gExternalView, 255);
            EXPECT_EQ(gStarFieldReset, 255) << "the star pass starts its trails afresh";
        }
    }
    // A mode-0 event cuts once the director runs.
    ResetCameras();
    // With the director started directly, even event 6, a mode-0 event, cuts to the offered
    // subject and switches the camera to chase.
    StartDirector();
    DirectorOfferShot(other, player, 6);
    EXPECT_EQ(gCameras.director.subject.Get(), other);
    EXPECT_EQ(camera->control, &CAM_CHASE);
    // Starting again, the first offer cuts even right after a stronger shot.
    DirectorOfferShot(other, nullptr, kShotScripted);
    // A scripted shot was just offered. After a stop and a new start, the player-ship offer below
    // must still cut, so the restart forgets the earlier shot's priority and timing.
    StopDirector();
    StartDirector();
    DirectorOfferShot(player, nullptr, kShotPlayerShip);
    EXPECT_EQ(gCameras.director.subject.Get(), player);
}

TEST_F(CameraTest, AShotStaysAgainstNoHigherPriorityWithinTheMinimumTimeExceptEventTwelve)
{
    gSettings.director = 1;
    // first is offered on the player and second on another ship after `after` ticks. cuts records
    // whether the subject must switch to the other ship.
    struct Case {
        int first, second;
        int32_t after;
        bool cuts;
    } const cases[] = {
        {1, 2, 100, false}, // equal priority, too soon
        {1, 8, 100, false}, // lower priority, too soon
        {1, 8, 250, true},  // the minimum time has passed
        {1, 5, 10, true},   // higher priority
        {12, 12, 10, true}, // event 12 always cuts
        {12, 5, 10, false},
    };
    SceneItem* other = Ship(9000, 0, 0, 100);
    for (const Case& c : cases) {
        ResetCameras();
        DirectorOfferShot(player, nullptr, c.first);
        ASSERT_EQ(gCameras.director.event, c.first);
        // The minimum time is measured over this advance. For event 1, 100 ticks is too soon and
        // 250 is long enough.
        Advance(c.after);
        DirectorOfferShot(other, nullptr, c.second);
        // For example, in {1, 5, 10, true} event 5 outranks event 1, so it cuts after only 10
        // ticks.
        EXPECT_EQ(gCameras.director.subject.Get() == other, c.cuts) << c.first << " then " << c.second;
        EXPECT_EQ(gCameras.director.event, c.cuts ? c.second : c.first);
        // The offer renews the hold either way.
        EXPECT_EQ(gCameras.director.hold, DirectorEvent[c.second].holdTicks);
    }
}

TEST_F(CameraTest, AHoldingShotOnThePlayerRefusesCutsAndRenewsWithANewViewpoint)
{
    gSettings.director = 1;
    SceneItem* other = Ship(9000, 0, 0, 100);
    // The comment gives the docking shot mode 2 and a hold of 300. Even after 1000 ticks a
    // scripted offer on another ship is refused while this shot holds.
    DirectorOfferShot(player, nullptr, kShotDocking); // mode 2, hold 300
    Advance(1000);
    DirectorOfferShot(other, nullptr, kShotScripted);
    EXPECT_EQ(gCameras.director.subject.Get(), player);
    EXPECT_EQ(gCameras.director.event, kShotDocking);

    const WorldPosition before = camera->sim->position;
    // Three frames of 100 ticks would use up a 300-tick hold. The expectations show the hold
    // renewed to 300 and the camera moved, so the shot restarts from a new viewpoint.
    for (int frame = 0; frame < 3; ++frame) {
        Advance(100);
        DirectorUpdate();
    }
    EXPECT_EQ(gCameras.director.hold, 300);
    EXPECT_EQ(gDirectorOn, 255);
    EXPECT_EQ(gCameras.director.subject.Get(), player);
    const WorldPosition& after = camera->sim->position;
    EXPECT_TRUE(after.x != before.x || after.y != before.y || after.z != before.z);
}

TEST_F(CameraTest, TheHoldRunsOutIntoTheSavedView)
{
    gSettings.director = 1;
    // The control saved here is what the director returns to when the hold runs out.
    player->sim->shipInfo = nullptr; // nothing to cycle to
    camera->control = CAM_PLAYER;
    DirectorOfferShot(player, nullptr, 1); // mode 1, hold 200
    ASSERT_EQ(gDirectorOn, 255);
    EXPECT_EQ(gExternalView, 255);
    EXPECT_EQ(camera->control, &CAM_TRACK);
    Advance(100);
    DirectorUpdate();
    EXPECT_EQ(gDirectorOn, 255);
    Advance(100);
    DirectorUpdate();
    // After two frames of 100 ticks the 200-tick hold is spent. The director stops and the saved
    // view comes back: external view off and CAM_PLAYER in control.
    EXPECT_EQ(gDirectorOn, 0);
    EXPECT_EQ(gCameras.director.hold, 0);
    EXPECT_EQ(gExternalView, 0);
    EXPECT_EQ(camera->control, &CAM_PLAYER);
}

TEST_F(CameraTest, CyclingChasesTheNextShipOfThePlayersSystemForFourToSixHundredTicks)
{
    // This ship's scene generation differs from the player's. The walk must skip it, just as it
    // skips the plain item that has no ship.
    SceneItem* elsewhere = Ship(1000, 0, 0, 100);
    elsewhere->sceneGeneration = 3;
    MakeItem(); // no ship
    SceneItem* from = Ship(2000, 0, 0, 100);
    StartDirector();
    DirectorOfferShot(from, nullptr, kShotScripted);
    // 300 ticks into the scripted shot, the update moves on to the next ship. It wraps past the
    // end of the list and lands on the player.
    Advance(300);
    DirectorUpdate();
    // The walk goes on past the end of the list to the player's ship.
    EXPECT_EQ(gCameras.director.subject.Get(), player);
    EXPECT_EQ(camera->control, &CAM_CHASE);
    EXPECT_EQ(gCameras.director.event, kShotCycling);
    // The shot length must lie between 400 and 650 ticks, and the hold must be at least 100 ticks
    // longer than the shot.
    EXPECT_GE(gCameras.director.shotLength, 400);
    EXPECT_LT(gCameras.director.shotLength, 650);
    EXPECT_GE(gCameras.director.hold, gCameras.director.shotLength + 100);
    // Not again before the shot's length has passed.
    DirectorOfferShot(from, nullptr, kShotScripted);
    // The scripted offer has just cut back to `from`. Only 5 ticks later the update must not cycle
    // again, because the shot's length has not passed.
    Advance(5);
    DirectorUpdate();
    EXPECT_EQ(gCameras.director.subject.Get(), from);
}

TEST_F(CameraTest, TheDriftingTrackMovesBeforeItTurns)
{
    // The watched ship is at (1000,0,1000). The drifting camera starts at the origin, moving at
    // 1000 units along x.
    SceneItem* watched = Ship(1000, 0, 1000, 100);
    camera->avatar->linkItem = watched;
    SceneItem* drifting = MakeItem();
    drifting->avatar->linkItem = watched;
    drifting->sim->velocity = {1000, 0, 0};
    // At 100 ticks a frame, the 1000 velocity moves the camera 1000 units, so 100 ticks is one
    // second of velocity.
    worldtest::SetFrameStep(100);
    DriftingTrackCamera(drifting);
    EXPECT_DOUBLE_EQ(drifting->sim->position.x, 1000.0);
    EXPECT_FLOAT_EQ(drifting->sim->matrix.m[12], 1000.0f);
    // From the new point (1000,0,0) the watched ship lies straight ahead along +z. From the old
    // origin it would lie on a diagonal, so the camera must turn after it moves.
    EXPECT_VEC(Row(drifting, 2), 0, 0, 1, 1e-5);
}

TEST_F(CameraTest, AMissionsEndHandsTheViewToTheDirectorOnThePlayersShip)
{
    // The player is at station 0 with the camera 5000 behind. Ending the flight switches to
    // station 2 and starts the director.
    CurrentStation = 0;
    Place(camera, 0, 0, -5000);
    StartDirectorOnPlayer();
    EXPECT_EQ(MissionEndState, kMissionFlightOver);
    EXPECT_EQ(CurrentStation, 2);
    EXPECT_EQ(gDirectorOn, 255);
    // It stays on the player's ship, frame after frame.
    for (int frame = 0; frame < 200; ++frame) {
        Advance(10);
        DirectorUpdate();
        camera->control(camera);
    }
    // After 200 frames of 10 ticks, each running the update and the camera's control routine, the
    // director still watches the player. The camera's forward axis points at the ship to within a
    // dot product of 0.999.
    EXPECT_EQ(gDirectorOn, 255);
    EXPECT_EQ(gCameras.director.subject.Get(), player);
    Vector3 toShip{float(player->sim->position.x - camera->sim->position.x),
                   float(player->sim->position.y - camera->sim->position.y),
                   float(player->sim->position.z - camera->sim->position.z)};
    VecNormalise(toShip);
    EXPECT_GT(VecDot(toShip, Row(camera, 2)), 0.999f);

    StopDirector();
    // With the debrief switch set, the same call moves the mission into the debrief state instead
    // of flight over.
    gDebriefAtFlightEnd = 1;
    StartDirectorOnPlayer();
    EXPECT_EQ(MissionEndState, kMissionDebrief);
}

TEST_F(CameraTest, InTheSimulationFrameTheViewCameraFollowsTheShipAfterTheMissionsEnd)
{
    // A camera item made through CreateCameraItem stands in for the player's camera. The player
    // flies at 500 along z under BallisticStep, so whole simulation frames move it.
    SceneItem* eye = CreateCameraItem(player, CAM_PLAYER);
    ASSERT_NE(eye, nullptr);
    gPlayerCamera = eye;
    player->sim->velocity = {0, 0, 500};
    player->perFrame = BallisticStep;
    StartDirectorOnPlayer();
    EXPECT_EQ(MissionEndState, kMissionFlightOver);
    for (int frame = 0; frame < 50; ++frame)
        worldtest::RunFrame(5);
    EXPECT_EQ(gDirectorOn, 255);
    EXPECT_NE(eye->control, &CAM_PLAYER); // an outside shot
    // The ship has moved more than 1000 units over the 50 frames of 5 ticks. The camera therefore
    // kept facing a moving subject, not a fixed point.
    EXPECT_GT(player->sim->position.z, 1000.0);
    Vector3 toShip{float(player->sim->position.x - eye->sim->position.x),
                   float(player->sim->position.y - eye->sim->position.y),
                   float(player->sim->position.z - eye->sim->position.z)};
    VecNormalise(toShip);
    EXPECT_GT(VecDot(toShip, Row(eye, 2)), 0.999f);
    // What the view draws from: the camera's Avatar took its matrix.
    EXPECT_FLOAT_EQ(eye->avatar->matrix.m[10], eye->sim->matrix.m[10]);
}

// ---- Camera geometry --------------------------------------------------------------------------

TEST_F(CameraTest, TrackTurnsToTheWatchedItemAndKeepsItsAxesStraightUp)
{
    // The camera sits at the origin and the player is placed along an axis. For example, with the
    // player at +x, forward is (1,0,0), side turns to (0,0,-1) and up stays +y.
    struct Case {
        double x, y, z;
        Vector3 side, up, forward;
    } const cases[] = {
        {0, 0, 1000, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {1000, 0, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {0, 0, -1000, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    };
    // Each case starts from the orientation the previous case left behind. This matters for the
    // last loop, which relies on the last orientation staying.
    for (const Case& c : cases) {
        Place(player, c.x, c.y, c.z);
        CAM_TRACK(camera);
        EXPECT_VEC(Row(camera, 0), c.side.x, c.side.y, c.side.z, 1e-5);
        EXPECT_VEC(Row(camera, 1), c.up.x, c.up.y, c.up.z, 1e-5);
        EXPECT_VEC(Row(camera, 2), c.forward.x, c.forward.y, c.forward.z, 1e-5);
    }
    EXPECT_STREQ(gCameras.view.cameraName, "TRACK");
    // Straight up, and on the watched point: the last orientation stays.
    for (double y : {1000.0, -1000.0, 0.0}) {
        // With the player straight above, straight below or on the camera itself, the direction is
        // unusable. The camera keeps the last case's forward (0,0,-1) and produces no NaN.
        Place(player, 0, y, 0);
        CAM_TRACK(camera);
        EXPECT_VEC(Row(camera, 2), 0, 0, -1, 1e-5);
        EXPECT_FALSE(std::isnan(Row(camera, 0).x));
    }
}

TEST_F(CameraTest, ChaseSettlesTwoRadiiBehindWithItsLagAndNeverAhead)
{
    // 400 frames let the lagged camera settle at two radii, 10000, behind the ship at z = -10000.
    player->sim->radius = 5000.0f; // 2 radii = 10000, above the minimum 7500
    for (int frame = 0; frame < 400; ++frame)
        CAM_CHASE(camera);
    EXPECT_NEAR(camera->sim->position.z, -10000.0, 1.0);
    EXPECT_VEC(Row(camera, 2), 0, 0.0f, 1, 1e-3);
    EXPECT_STREQ(gCameras.view.cameraName, "CHASE");

    // The watched ship turns to face +x: the camera swings round with lag.
    MatIdentity(player->sim->matrix);
    // The ship turns 90 degrees about y. A single chase frame leaves the camera less than 5000
    // behind along the new forward, because the lag slows the swing.
    MatSetRotY(90, player->sim->matrix);
    const Vector3 forward = Row(player, 2);
    CAM_CHASE(camera);
    // How far behind the ship the camera stands, measured along the ship's new forward axis in the
    // x–z plane.
    const double behindNow = -(camera->sim->position.x * forward.x + camera->sim->position.z * forward.z);
    EXPECT_LT(behindNow, 5000.0); // not there yet
    for (int frame = 0; frame < 400; ++frame)
        CAM_CHASE(camera);
    // After 400 more frames the camera has settled 10000 behind along the new forward.
    EXPECT_NEAR(camera->sim->position.x, -forward.x * 10000.0, 1.0);
    EXPECT_NEAR(camera->sim->position.z, -forward.z * 10000.0, 1.0);

    // A small ship: the minimum distance. An offset ahead is flattened.
    MatIdentity(player->sim->matrix);
    // Two radii are now 200, below the 7500 minimum. The offset points ahead along z. The expected
    // (7500, 0) is the offset with its ahead part dropped, (10000,0,0), brought to the 7500
    // distance.
    player->sim->radius = 100.0f;
    camera->avatar->cameraOffset = {10000, 0, 20000};
    CAM_CHASE(camera);
    EXPECT_NEAR(camera->sim->position.x, 7500.0, 1e-3);
    EXPECT_NEAR(camera->sim->position.z, 0.0, 1e-3);
}

TEST_F(CameraTest, CockpitSitsAheadOfTheShipAndShakesWhileTheTimerRuns)
{
    // With radius 1000, the cockpit camera sits 1.01 radii, 1010 units, ahead: z = 300 + 1010 =
    // 1310.
    Place(player, 100, 200, 300);
    player->sim->radius = 1000.0f;
    CAM_PLAYER(camera);
    // Forward stays the ship's +z while no shake runs.
    EXPECT_VEC(camera->sim->position, 100, 200, 1310, 1e-6);
    EXPECT_VEC(Row(camera, 2), 0, 0, 1, 1e-6);
    EXPECT_STREQ(gCameras.view.cameraName, "COCKPIT");

    // gScreenShake[0] acts as the timer. A 5-tick frame takes it from 50 to 45, and the matrix
    // must now differ from the identity.
    gScreenShake[0] = 50;
    gScreenShake[1] = 100;
    worldtest::SetFrameStep(5);
    CAM_PLAYER(camera);
    EXPECT_EQ(gScreenShake[0], 45);
    const Vector3 shaken = Row(camera, 2);
    // Adds up how far the first 12 matrix entries stray from the identity. Entries 0, 5 and 10 (i
    // % 5 == 0) are the diagonal, where the identity holds 1.
    float turned = 0;
    for (int i = 0; i < 12; ++i)
        turned += std::fabs(camera->sim->matrix.m[i] - (i % 5 == 0 ? 1.0f : 0.0f));
    EXPECT_GT(turned, 1e-4f);
    // The shaken forward axis stays within a small cone around +z, given by the cosine bound.
    EXPECT_GT(shaken.z, std::cos(3.0f * 0.45f * 2.0f * 3.14159f / 180.0f)); // within the shake
    // The camera sits 1.01 radii along its own (shaken) forward axis.
    EXPECT_NEAR(camera->sim->position.x - 100, shaken.x * 1010, 1e-2);
    EXPECT_NEAR(camera->sim->position.z - 300, shaken.z * 1010, 1e-2);

    // A timer of 3 under a 5-tick step ends at 0, not below. With the timer spent, the camera
    // faces straight ahead again.
    gScreenShake[0] = 3;
    CAM_PLAYER(camera);
    EXPECT_EQ(gScreenShake[0], 0);
    EXPECT_VEC(Row(camera, 2), 0, 0, 1, 1e-6);
}

TEST_F(CameraTest, TargetCameraStandsBehindTheTargetOrBehindTheViewerUnderTheDirector)
{
    // The camera stands back from the target by the larger of 3000 and 2.5 target radii, unless
    // 0.75 of the distance is smaller still. For example, radius 2000 gives 5000, but at distance
    // 2000 it gives 1500.
    struct Case {
        double distance;
        float targetRadius;
        double back; // from the target
    } const cases[] = {
        {100000, 500, 3000},  // at least 3000
        {100000, 2000, 5000}, // 2.5 target radii
        {2000, 2000, 1500},   // 0.75 x the distance, below both
    };
    // The target ship links to the camera. The player at the origin is the viewer the camera
    // stands between.
    SceneItem* target = Ship(0, 0, 0, 0);
    camera->avatar->linkItem = target;
    for (const Case& c : cases) {
        Place(target, 0, 0, c.distance);
        target->sim->radius = c.targetRadius;
        TargetCamera(camera);
        EXPECT_VEC(camera->sim->position, 0, 0, c.distance - c.back, 1e-6);
        EXPECT_VEC(Row(camera, 2), 0, 0, 1, 1e-6);
    }
    // The panels' camera watches the player's ship: it looks at its target.
    camera->avatar->linkItem = player;
    // With the camera linked to the player, it watches the player's target instead. At radius 500
    // it stands 3000 back, at -97000, and the snap also writes the avatar's matrix.
    player->sim->target = target;
    target->sim->radius = 500.0f;
    Place(target, 0, 0, -100000);
    SnapTargetCamera(camera);
    EXPECT_VEC(camera->sim->position, 0, 0, -97000, 1e-6);
    EXPECT_FLOAT_EQ(camera->avatar->matrix.m[14], -97000.0f);
    EXPECT_VEC(Row(camera, 2), 0, 0, -1, 1e-6);

    // The director: two viewer radii behind the viewer, raised and aside.
    player->sim->radius = 100.0f;
    // Under the director the camera stands behind the viewer, not the target. Two player radii
    // (200) back, 50 up and 25 to the side give (25, 50, -200).
    Place(target, 0, 0, 10000);
    StartDirector();
    DirectorOfferShot(player, target, kShotScripted);
    TargetCamera(camera);
    EXPECT_VEC(camera->sim->position, 25, 50, -200, 1e-3);
    // With the target below, the camera's up axis tilts. Its expected height steps back g along
    // forward from the target and then moves 50 down the up axis and 25 along the side axis.
    Place(target, 0, -10000, 10000); // below the viewer: lowered
    TargetCamera(camera);
    const Vector3 up = Row(camera, 1);
    EXPECT_LT(up.y, 1.0f);
    const Vector3 forward = Row(camera, 2);
    const Vector3 side = Row(camera, 0);
    // g is the 200 behind the viewer plus the viewer-to-target distance, √2 × 10000, for a target
    // at (0,-10000,10000).
    const double g = 200.0 + std::sqrt(2.0) * 10000.0;
    EXPECT_NEAR(camera->sim->position.y, -10000 - forward.y * g - up.y * 50 + side.y * 25, 1e-2);
}

TEST_F(CameraTest, TargetCameraLooksStraightUpAlongTheViewersSide)
{
    // A target straight above the viewer leaves the usual up axis unusable. The camera looks along
    // +y, takes the viewer's -right as its side axis, and stands 3000 back at y = 97000.
    SceneItem* target = Ship(0, 100000, 0, 500);
    camera->avatar->linkItem = target;
    TargetCamera(camera);
    EXPECT_VEC(Row(camera, 2), 0, 1, 0, 1e-6);
    EXPECT_VEC(Row(camera, 0), -1, 0, 0, 1e-6); // the viewer's -right axis
    EXPECT_VEC(Row(camera, 1), 0, 0, 1, 1e-6);
    EXPECT_VEC(camera->sim->position, 0, 97000, 0, 1e-6);
}

TEST_F(CameraTest, ContactCameraWatchesTheSelectedContactOrChasesWithoutOne)
{
    // With no target selected, the contact camera acts as chase. A radius of 500 gives two radii
    // of 1000, below 7500, so the camera sits at the minimum, z = -7500.
    CAM_CONTACT(camera);
    EXPECT_STREQ(gCameras.view.cameraName, "CHASE");
    EXPECT_NEAR(camera->sim->position.z, -7500.0, 1e-3);

    // A selected contact at 50000 with radius 500 is watched from 3000 back, at 47000, and becomes
    // the camera's link item.
    SceneItem* contact = Ship(0, 0, 50000, 500);
    player->sim->target = contact;
    CAM_CONTACT(camera);
    EXPECT_STREQ(gCameras.view.cameraName, "CONTACT");
    EXPECT_EQ(camera->avatar->linkItem.Get(), contact);
    EXPECT_VEC(camera->sim->position, 0, 0, 47000, 1e-6);
}

TEST_F(CameraTest, WeaponCameraRidesAheadAimsSmoothlyOrLooksAlongTheMount)
{
    // A port mount (direction code 3) at (-20, 5, 10). With the option off, the camera sits at the
    // mount and looks along -x.
    Weapon mount{};
    mount.directionCode = 3; // port
    mount.mountPosition = {-20, 5, 10};
    player->sim->weapons = &mount;
    player->sim->radius = 100.0f;
    SceneItem* weapons = MakeItem();

    // The gunner's view: the first mount's direction, at the mount.
    gWeaponViewOption = 0;
    // The mount the view settles on is published in gWeaponViewMount, which the test clears again
    // at the end.
    WeaponCameraStep(weapons);
    EXPECT_EQ(gWeaponViewMount, &mount);
    EXPECT_VEC(Row(weapons, 2), -1, 0, 0, 1e-5);
    EXPECT_VEC(weapons->sim->position, -20, 5, 10, 1e-6);

    // The option on: the viewed ship's axes, 1.2 radii ahead.
    gWeaponViewOption = 1;
    // With the option on, the camera takes the ship's axes and sits 1.2 radii, 120 units, ahead.
    WeaponCameraStep(weapons);
    EXPECT_VEC(Row(weapons, 2), 0, 0, 1, 1e-6);
    EXPECT_VEC(weapons->sim->position, 0, 0, 120, 1e-6);

    // With smoothing, the aim point moves 15% of the way to the target.
    gCameras.view.weaponTargetSmoothing = 1;
    // The aim point starts at (0,0,1000) and the target is at (1000,0,1000). A 15% step gives
    // (150,0,1000), and the camera looks along that point's direction.
    gCameras.view.smoothedTarget = {0, 0, 1000};
    SceneItem* target = Ship(1000, 0, 1000, 10);
    player->sim->target = target;
    WeaponCameraStep(weapons);
    EXPECT_VEC(gCameras.view.smoothedTarget, 150, 0, 1000, 1e-3);
    Vector3 aim{150, 0, 1000};
    VecNormalise(aim);
    EXPECT_VEC(Row(weapons, 2), aim.x, aim.y, aim.z, 1e-5);
    gWeaponViewOption = 0;
    gWeaponViewMount = nullptr;
}

// The gunner's view at the weapons station: the steering demands turn it
// within the mount's arc at 60 degrees a second, and the mount fires along
// it; away from the station the demands steer the ship, not the gunner.
TEST_F(CameraTest, TheGunnersViewTurnsWithinTheArcAndTheMountFiresAlongIt)
{
    Weapon mount{};
    // The ahead mount's arc is 29 degrees each way. At 60 degrees a second, 25 ticks (a quarter
    // second) turn 15 degrees. A pitch demand of -50, half of 100, aims at half the arc, -14.5.
    mount.directionCode = 1; // ahead; the narrowest arc class: 29 degrees each way
    player->sim->weapons = &mount;
    SceneItem* weapons = MakeItem();
    gWeaponViewOption = 0;
    CurrentStation = 3;
    player->yawDemand = 100.0f;
    player->pitchDemand = -50.0f;
    // These 25 ticks reach the step below through the frame step and the clock.
    Advance(25); // a quarter second: 15 degrees
    WeaponCameraStep(weapons);
    EXPECT_NEAR(gCameras.view.gunnerYaw, 15.0f, 1e-4);
    // Another 100 ticks would turn yaw past 29 degrees, so it stops at the edge of the arc. Pitch
    // is already at its half-arc value.
    EXPECT_NEAR(gCameras.view.gunnerPitch, -14.5f, 1e-4) << "half the demand: half the arc";
    Advance(100);
    WeaponCameraStep(weapons);
    EXPECT_NEAR(gCameras.view.gunnerYaw, 29.0f, 1e-4) << "held at the arc's edge";
    EXPECT_NEAR(gCameras.view.gunnerPitch, -14.5f, 1e-4);
    // The mount aims through a pointer to the gunner's aim, which equals the camera's forward
    // axis. Its x part is sin 29° × cos 14.5°.
    ASSERT_EQ(mount.aimReference, &gCameras.view.gunnerAim);
    const Vector3 forward = Row(weapons, 2);
    EXPECT_VEC(*mount.aimReference, forward.x, forward.y, forward.z, 1e-6);
    EXPECT_NEAR(std::fabs(forward.x), std::sin(29.0 * 3.14159265 / 180) * std::cos(14.5 * 3.14159265 / 180), 1e-4);

    // Away from the weapons station (3), the yaw demand no longer turns the gunner's view, so yaw
    // stays at 29.
    CurrentStation = 2;
    player->yawDemand = -100.0f;
    WeaponCameraStep(weapons);
    EXPECT_NEAR(gCameras.view.gunnerYaw, 29.0f, 1e-4);
    player->yawDemand = player->pitchDemand = 0.0f;
    gWeaponViewMount = nullptr;
}

// The weapon view on: of the player's mounts, the one facing the target
// becomes current; with none of the group able to bear, the current stays.
TEST_F(CameraTest, TheWeaponViewMakesTheMountFacingTheTargetCurrent)
{
    // The player carries two chained mounts, ahead and port, with ahead current. The target at x =
    // -5000 lies to port.
    Weapon ahead{}, port{};
    ahead.directionCode = 1;
    port.directionCode = 3;
    ahead.next = &port;
    player->sim->weapons = &ahead;
    player->sim->currentWeapon = &ahead;
    SceneItem* weapons = MakeItem();
    CurrentStation = 3;
    gWeaponViewOption = 1;
    // With the weapon view on at the weapons station, the port mount, which faces the target,
    // becomes both current and the viewed mount.
    player->sim->target = Ship(-5000, 0, 0, 10);
    WeaponCameraStep(weapons);
    EXPECT_EQ(player->sim->currentWeapon, &port);
    EXPECT_EQ(gWeaponViewMount, &port);

    // Both mounts are reloading and the target moves ahead. Since neither can fire, the current
    // mount stays port.
    port.reloadTimer = 50.0f;
    ahead.reloadTimer = 50.0f;
    player->sim->target = Ship(0, 0, 5000, 10);
    WeaponCameraStep(weapons);
    EXPECT_EQ(player->sim->currentWeapon, &port) << "none ready: no choice";
    gWeaponViewOption = 0;
    gWeaponViewMount = nullptr;
    player->sim->currentWeapon = nullptr;
}

TEST_F(CameraTest, JumpingPutsThePlayerJustBehindTheItem)
{
    // The player lands two of its own radii (200) plus two of the item's radii (1000) short of the
    // item, along z. The float matrix gets the same z.
    player->sim->radius = 100.0f;
    SceneItem* ship = Ship(0, 0, 1e6, 500);
    JumpPlayerToObject(ship);
    EXPECT_VEC(player->sim->position, 0, 0, 1e6 - 200 - 1000, 1e-6);
    EXPECT_FLOAT_EQ(player->sim->matrix.m[14], float(1e6 - 1200));
    // A planet's radius counts at its real size: over the planet scale (2).
    SceneItem* planet = Ship(0, 0, 2e6, 4000);
    // As a planet, the 4000 radius counts as 2000 under the planet scale. Two of those make the
    // 4000 in the expected position.
    planet->avatar->classFlags |= SenseFlag(kw::SN_PLANET);
    JumpPlayerToObject(planet);
    EXPECT_VEC(player->sim->position, 0, 0, 2e6 - 200 - 4000, 1e-6);
}

TEST_F(CameraTest, TheDirectorsViewpointLiesOutsideTheSubjectFacingIt)
{
    // The expected distance is two radii above 1100, otherwise radius + 1100: 2000 gives 4000 and
    // 500 gives 1600. Twenty viewpoints per radius all keep the distance and face the subject.
    for (float radius : {2000.0f, 500.0f}) {
        Place(player, 1e6, 0, 0);
        player->sim->radius = radius;
        for (int i = 0; i < 20; ++i) {
            PlaceDirectorCamera();
            const double expected = radius > 1100 ? 2.0 * radius : radius + 1100.0;
            EXPECT_NEAR(Distance(camera, player), expected, 1e-2) << radius;
            Vector3 toSubject{float(player->sim->position.x - camera->sim->position.x),
                              float(player->sim->position.y - camera->sim->position.y),
                              float(player->sim->position.z - camera->sim->position.z)};
            VecNormalise(toSubject);
            EXPECT_GT(VecDot(toSubject, Row(camera, 2)), 0.9999f);
        }
    }
}

TEST_F(CameraTest, WeaponLabelNamesTheDirectionAndTheWeapon)
{
    // With no current weapon the label is an empty string, not null.
    EXPECT_STREQ(FormatWeaponLabel(), "");
    Weapon mount{};
    mount.kind = 5;
    player->sim->currentWeapon = &mount;
    // Direction words indexed by the low 4 bits of the code. Codes 9 through 15, like 0, read
    // "FULL RNG".
    const char* const words[16] = {"FULL RNG", "FWD", "FWD PORT", "PORT", "AFT PORT", "AFT",
                                   "AFT STBD", "STBD", "FWD STBD", "FULL RNG", "FULL RNG", "FULL RNG",
                                   "FULL RNG", "FULL RNG", "FULL RNG", "FULL RNG"};
    for (int16_t code = 0; code < 16; ++code) {
        // OR-ing in 0x30 sets higher bits that must not change the word. Weapon kind 5 always adds
        // " MAG - SEEKER".
        mount.directionCode = int16_t(code | 0x30); // only the low 4 bits count
        EXPECT_EQ(std::string(FormatWeaponLabel()), std::string(words[code]) + " MAG - SEEKER") << code;
    }
    player->sim->currentWeapon = nullptr;
}

// The label window's text follows the current weapon from frame to frame.
TEST_F(CameraTest, TheWeaponLabelWindowFollowsTheCurrentWeapon)
{
    // Even with no weapon the window gets a non-null empty text.
    WindowHandle window{};
    UpdateWeaponLabelWindow(&window);
    ASSERT_NE(window.text, nullptr);
    EXPECT_STREQ(window.text, "");
    Weapon mount{};
    mount.kind = 5;
    mount.directionCode = 7;
    player->sim->currentWeapon = &mount;
    // Direction code 7 reads "STBD". Clearing the weapon afterwards empties the text again.
    UpdateWeaponLabelWindow(&window);
    EXPECT_STREQ(window.text, "STBD MAG - SEEKER");
    player->sim->currentWeapon = nullptr;
    UpdateWeaponLabelWindow(&window);
    EXPECT_STREQ(window.text, "");
}

// ---- Views and the remote link ---------------------------------------------------------------

TEST_F(CameraTest, ViewSwitchesResetTheOrbitAndTheCockpitTakesThePlayerCamera)
{
    // Switching out of the cockpit from station 0 turns the external view on, moves to station 2
    // and resets the orbit, so m[0] returns to the identity's 1.
    CurrentStation = 0;
    gCameras.view.orbitOn = 1;
    gCameras.view.orbit.m[0] = 5;
    // Orbit state is reset on the view switch itself, not only when the orbit is used later.
    ToggleExternalView();
    EXPECT_EQ(gExternalView, 255);
    EXPECT_EQ(CurrentStation, 2);
    EXPECT_EQ(gCameras.view.orbitOn, 0);
    EXPECT_EQ(gCameras.view.orbit.m[0], 1.0f);
    camera->control = CAM_TRACK;
    // Saving the TRACK view, going back to the cockpit (CAM_PLAYER) and restoring brings both the
    // external view and TRACK back.
    SaveCameraView();
    ToggleExternalView();
    EXPECT_EQ(gExternalView, 0);
    EXPECT_EQ(camera->control, &CAM_PLAYER);
    RestoreCameraView();
    EXPECT_EQ(gExternalView, 255);
    EXPECT_EQ(camera->control, &CAM_TRACK);

    // Stopping a director that never ran (as every move to another star
    // system does) restores nothing: the camera keeps its behaviour.
    camera->control = CAM_CHASE;
    // The director never ran, so stopping it changes neither the view nor the camera's behaviour.
    StopDirector();
    EXPECT_EQ(gExternalView, 255);
    EXPECT_EQ(camera->control, &CAM_CHASE);
}

TEST_F(CameraTest, RemoteLinkRefusesLinksReleasesAndEndsOutOfReach)
{
    // The remote palette is registered under the script symbol "REMPalette" with entry 20 red set
    // to 200. A blank palette is current, so the switch can be seen in both gCurrentPalette and
    // the display.
    InitializeScriptSystem();
    GamePalette remote{};
    remote.entries[20].red = 200;
    Resource record{};
    record.data = &remote;
    record.type = ResType::PcxPalette;
    // The symbol's value and type are set by hand to point at the stack record.
    ScriptSymbol* symbol = AddScriptSymbol("REMPalette", nullptr, 0);
    symbol->value = &record;
    symbol->type = kSymbolResource;
    GamePalette own{};
    gCurrentPalette = own.entries;

    CaptureMessages();
    SceneItem* probe = Ship(1000, 0, 0, 50);
    SceneItem* rock = MakeItem();
    rock->sim->flags |= kSimRemoteControllable;
    // Three refusals follow: the rock has no ShipInfo, the probe is not remotely controllable, and
    // a set link marker bars it this frame. Each shows its message and control stays with the
    // player.
    ToggleRemoteLink(player, rock);  // no ShipInfo
    ToggleRemoteLink(player, probe); // not remotely controllable
    probe->sim->flags |= kSimRemoteControllable;
    // A non-null marker alone is what bars the link this frame.
    gRemoteLinkMarker = &record; // barred this frame
    ToggleRemoteLink(player, probe);
    EXPECT_EQ(Messages(), "NOT REMOTE;NOT REMOTE;OUT OF REACH;");
    EXPECT_EQ(gControlledItem, player);

    gRemoteLinkMarker = nullptr;
    // Linking gives the probe the player's CONTROL_MAIN and gives the player RemoteLinkControl.
    // The remote palette becomes current and reaches the display.
    player->control = CONTROL_MAIN;
    probe->control = nullptr;
    // The probe's control is cleared first, so its CONTROL_MAIN afterwards can only come from the
    // link.
    ToggleRemoteLink(player, probe);
    EXPECT_EQ(Messages(), "LINKED;");
    EXPECT_EQ(gControlledItem, probe);
    EXPECT_EQ(gRemoteLinkItem, probe);
    EXPECT_EQ(probe->avatar->remoteLinked, 1);
    EXPECT_EQ(probe->control, &CONTROL_MAIN);
    EXPECT_EQ(player->control, &RemoteLinkControl);
    // The display's copy shows the palette swap, not just the pointer.
    EXPECT_EQ(gCurrentPalette, remote.entries);
    EXPECT_EQ(DisplayLastPalette()[20].red, 200);

    // The AI flag set before releasing must be cleared by the release. The probe's control goes
    // back to null and the own palette returns.
    probe->sim->flags |= kSimAiControl;
    ToggleRemoteLink(player, probe);
    EXPECT_EQ(Messages(), "RELEASED;");
    EXPECT_EQ(gControlledItem, player);
    EXPECT_EQ(gRemoteLinkItem, nullptr);
    EXPECT_EQ(probe->control, nullptr);
    EXPECT_EQ(player->control, &CONTROL_MAIN);
    EXPECT_EQ(probe->sim->flags & kSimAiControl, 0u);
    EXPECT_EQ(gCurrentPalette, own.entries);
    EXPECT_EQ(DisplayLastPalette()[20].red, 0);

    // Out of reach: the controller's routine ends the link.
    ToggleRemoteLink(player, probe);
    // Relinks, then drains the LINKED message, so the next check sees only the out-of-reach text.
    Messages();
    // 12,000,000 units away is still within reach. One unit more, and the player's
    // RemoteLinkControl ends the link itself.
    Place(probe, 12'000'000, 0, 0);
    player->control(player);
    EXPECT_EQ(gCameras.remote.linked, 1);
    // Past the limit the link ends with the out-of-reach message and CONTROL_MAIN restored.
    Place(probe, 12'000'001, 0, 0);
    player->control(player);
    EXPECT_EQ(gCameras.remote.linked, 0);
    EXPECT_EQ(Messages(), "OUT OF REACH;");
    EXPECT_EQ(player->control, &CONTROL_MAIN);

    // The coupling code's call ends a link, and the cockpit view does too.
    ToggleRemoteLink(player, probe);
    // ReleaseRemoteLink and entering the cockpit view each end a link. The cockpit path also
    // restores the own palette.
    ReleaseRemoteLink(player);
    EXPECT_EQ(gControlledItem, player);
    ToggleRemoteLink(player, probe);
    EnterCockpitView();
    EXPECT_EQ(gRemoteLinkItem, nullptr);
    EXPECT_EQ(gCurrentPalette, own.entries);
    // The palette pointer and the symbol's value point at this test's stack objects. They are
    // cleared before those objects go out of scope.
    gCurrentPalette = nullptr;
    symbol->value = nullptr;
    ResetMissionScript();
}

} // namespace
