// The bridge key handler: a key's scan code, under the modifier held, is a
// command code of the key map that the key-binding scripts fill (Shift the
// second layer, Ctrl the third; Ctrl wins). Open panels take keys first:
// the star map its selecting letters, the document browser everything. The
// command table holds one row per command code.
//
// The end key walks the mission's end through MissionEndState: from flight
// (0) the director takes the player's ship (1); from 1 a won mission is
// debriefed and any other leaves for the end screen (2); from 2 the end
// screen follows (through the frame's end-of-mission request).
#include "screens/bridge.h"

#include "ai/combat.h"
#include "ai/docking.h"
#include "ai/orders.h"
#include "ai/weapons.h"
#include "screens/comstation.h"
#include "screens/engineering.h"
#include "screens/frontend.h"
#include "screens/objectives.h"
#include "screens/documents.h"
#include "screens/vesselorders.h"
#include "screens/viewerpanel.h"
#include "script/configstatements.h"
#include "script/interpreter.h"
#include "script/missionoutcome.h"
#include "script/symbols.h"
#include "script/vitalobjects.h"
#include "system/canvas.h"
#include "system/display.h"
#include "system/film.h"
#include "system/frameclock.h"
#include "system/input.h"
#include "system/res/resman.h"
#include "system/settings.h"
#include "system/sound.h"
#include "system/trace.h"
#include "ui/contacts.h"
#include "ui/hud.h"
#include "ui/messagelog.h"
#include "ui/screens.h"
#include "ui/shiplog.h"
#include "ui/windows.h"
#include "view/cameras.h"
#include "world/itemmessages.h"
#include "world/messagehandler.h"
#include "world/messages.h"
#include "world/playerinput.h"
#include "world/scenelist.h"
#include "world/shipsystems.h"
#include "world/starmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

// Turns a queued key code into a bridge command. guiBridgeKeyHandler takes the scan code from the
// key code's high byte and lets an open star map, the document browser or a running presentation
// claim or drop the key. It then picks the key-map layer from the modifiers recorded with the key
// and finds the command's row in kCommandIndex, which is built at compile time from kCommands.
// Each routine gets a KeyContext saying whether the wing-order prefix was set, and several
// routines send their order to the wingmen when it was. gKeptTimeBonus holds the early-finish
// bonus that EndMissionStep added, so that BackStep can take it away again.
int32_t gKeptTimeBonus = 0;

namespace {

constexpr uint8_t kScanEsc = 1;
constexpr uint8_t kScanQ = 16;
constexpr uint8_t kScanF1 = 59;
constexpr uint8_t kScanF4 = 62;
constexpr uint8_t kScanUp = 72;
constexpr uint8_t kScanDown = 80;
constexpr uint8_t kScanLeftShift = 42;
constexpr uint8_t kScanLeftCtrl = 29;
// The only two command codes still carried out once the flight has ended or the player's ship is
// lost.
constexpr int16_t kCommandEndMission = 142;
constexpr int16_t kCommandBack = 143;
// The accepted range of command codes; kLastCommand also sizes kCommandIndex, so no code above it
// can index the table.
constexpr int16_t kFirstCommand = 20;
constexpr int16_t kLastCommand = 200;
// Rows moved by one Up or Down press in the document browser.
constexpr int16_t kDocumentScrollStep = 4;
// How long guiDisplayMessage keeps this file's messages up.
constexpr int32_t kMessageTicks = 200;
// FasterTime doubles the compression up to this value, then wraps to 1: 1, 2, 4, 8, 16, 1.
constexpr float kMaxTimeCompression = 16.0f;
// Delay passed to PostItemMessage by DevEvent and DestroyContact.
constexpr int32_t kDevMessageDelay = 6;
constexpr uint16_t kMsgDevEvent = 50;

// The key being carried out.
struct KeyContext {
    // The high byte of the queued key code, also used to index the key map and the previous key
    // state block.
    uint8_t scan;
    bool prefix; // the wing prefix was set as the key arrived
};

// Gates the rows marked developer, and the unprefixed actions of JumpToContact, DebugPage and
// Profiler.
bool Developer()
{
    return gSettings.developerKeys != 0;
}

// While this holds, only keys that pass PassesBriefing reach a command.
bool PresentationRuns()
{
    return gScriptMission.briefingActive || gPresentation.running;
}

// Null when nothing is controlled or the controlled item has no sim; every caller checks for it.
Sim* ControlledSim()
{
    return gControlledItem ? gControlledItem->sim : nullptr;
}

// Adds to both the script's score and the mission score, so a negative value takes points from
// both; BackStep relies on this to undo the time bonus.
void AddToScore(int32_t points)
{
    gScriptVars.score += points;
    gMissionScore += points;
}

// The weapons target of the controlled item, and its navigation target
// unless it flies under an order.
void Adopt(SceneItem* target)
{
    Sim* sim = ControlledSim();
    if (!sim || !target)
        return;
    sim->target = target;
    gContacts.playerTarget = target;
    if (!(sim->flags & kSimAiControl)) {
        sim->secondTarget = target;
        gContacts.navTarget = target;
    }
}

// Clears the prefix even when there is no player item, so a prefixed key uses it up either way.
void Wing(int32_t order)
{
    if (gPlayerItem)
        CommandWingmen(gPlayerItem, order);
    WingOrderPrefix = 0;
}

void Regroup()
{
    if (gPlayerItem)
        RegroupWingmen(gPlayerItem);
    WingOrderPrefix = 0;
}

// --- End of mission and back step ------------------------------------------

void EndMissionStep(const KeyContext&)
{
    // A briefing or presentation is reset and any remote link is ended before the end state is
    // stepped.
    if (PresentationRuns())
        ResetPresentationState();
    if (gRemoteLinkItem)
        EndRemoteLink(0);
    switch (MissionEndState) {
    // Debrief state: the end-of-mission request is raised and the closing film for this mission
    // and outcome starts.
    case kMissionDebrief:
        gLoopFlags.endOfMissionRequest = 255;
        PlayClosingFilm(gScriptVars.missionNumber, gScriptMission.outcomeNumber);
        break;
    case kMissionFlightOver:
        if (gScriptMission.missionSucceeded) {
            SoundPauseAll();
            PlayDebriefSpeech(gScriptVars.missionNumber, gScriptMission.outcomeNumber);
            // BackStep clears this pause again when the player returns to flight.
            gInterpreter.missionPause = 255;
        } else {
            gLoopFlags.endOfMissionRequest = 255;
        }
        MissionEndState = kMissionDebrief;
        break;
    // In flight the key pays for time saved and hands the ship to the director; this routine does
    // not change MissionEndState in this case.
    default: {
        // Ended early: the time left before the target time earns its bonus.
        gKeptTimeBonus = 0;
        if (gScriptVars.targetTime > 0) {
            // The clock difference is divided by 100 to give seconds. For example, target 30000
            // and clock 24000 give 60 seconds, which at a timeScore of 5 earn 300 points. A clock
            // past the target gives no bonus.
            const int32_t seconds = (gScriptVars.targetTime - gScriptVars.missionClock) / 100;
            gKeptTimeBonus = seconds > 0 ? seconds * gScriptVars.timeScore : 0;
            AddToScore(gKeptTimeBonus);
        }
        StartDirectorOnPlayer();
        break;
    }
    }
}

void BackStep(const KeyContext&)
{
    // From the overview station Escape only goes to the nav station.
    if (CurrentStation == kStationOverview) {
        guiGoToNavStation();
        return;
    }
    // A flight that cannot go on (the mission failed, the ship is lost,
    // the debrief is under way) is left by Escape as by the end key: the
    // status panel says so.
    if (BackStepEndsMission()) {
        EndMissionStep(KeyContext{});
        return;
    }
    // Reached only when the flight is over but the mission has not failed and the ship is not
    // lost. The bonus added at the end is removed, the state goes back to flight and the pause is
    // lifted.
    if (MissionEndState == kMissionFlightOver) {
        // Back to flight from the end of a mission that has not failed.
        AddToScore(-gKeptTimeBonus);
        gKeptTimeBonus = 0;
        MissionEndState = kMissionInFlight;
        if (!gPlayerShipLost) {
            StopDirector();
            guiGoToNavStation();
            gDirectorOn = 0;
        }
        gInterpreter.missionPause = 0;
        return;
    }
    // An ordinary Escape ends only the first of these that applies: a presentation, a full-screen
    // film, or the current order. Every panel below is closed in any case.
    WingOrderPrefix = 0;
    if (PresentationRuns()) {
        guiClearMessageLog();
        ResetPresentationState();
    } else if (FullScreenFilmOpen()) {
        StopFilm();
        gLoopFlags.filmMode = 0;
    } else {
        guiCancelOrder(nullptr);
    }
    if (gStarMapOpen)
        ToggleStarMap();
    gObjectivesViewOpen = 0;
    gDocsViewOpen = 0;
    EndRemoteLink(0);
    // An orbit view that the key entered gives back the camera and station it saved.
    if (OrbitViewByKey && !gPlayerShipLost) {
        RestoreCameraView();
        RestoreStationScreen();
        OrbitViewByKey = 0;
    }
    if (StationSaved() && !gPlayerShipLost)
        RestoreStationScreen();
}

// --- Speed, drive and orders --------------------------------------------------

// A held key stops the setpoint at 0 rather than running through it.
bool HeldAtZero(const KeyContext& key)
{
    // Only a key that was already down in the previous key state block is stopped at a zero
    // setpoint. A fresh press still passes zero, so holding slow-down from 2 stops at 0, and a new
    // press goes on below it.
    const Sim* sim = ControlledSim();
    return sim && sim->ldsTargetSpeed == 0.0f && GetPreviousKeyStateBlock()[key.scan];
}

void SpeedUp(const KeyContext& key)
{
    if (!HeldAtZero(key))
        IncreaseSpeedSetpoint();
}

void SlowDown(const KeyContext& key)
{
    if (!HeldAtZero(key))
        DecreaseSpeedSetpoint();
}

void DriveOne(const KeyContext&)
{
    SelectDriveModeOne();
}

void DriveCycle(const KeyContext&)
{
    CycleDriveMode();
}

void Lds(const KeyContext&)
{
    guiToggleLds(nullptr);
}

void Undock(const KeyContext&)
{
    guiUndock(nullptr);
}

void Separate(const KeyContext&)
{
    guiSeparateCommandSection(nullptr);
}

void ExchangeAxes(const KeyContext&)
{
    // Flips between 0 and 1.
    AxisExchange = static_cast<int16_t>(1 - AxisExchange);
    gPlayerInput.axisSwap = AxisExchange ? 255 : 0; // what the flight control reads
}

void Damping(const KeyContext&)
{
    ToggleRotationDamping();
}

// Order keys 41-45: the player's own order, or with the prefix the wing's.
struct OrderKey {
    // Stored in CurrentOrderButton before the order is given.
    int16_t button;
    // The row passed to CommandOrder for the player's own order.
    int32_t row;
    int32_t wing; // -1: regroup
};
// Example: code 44 gives index 3; without the prefix it sets button 59 and orders row 3, and with
// the prefix it gives wing order 3.
constexpr OrderKey kOrderKeys[] = {
    {56, 0, -1}, // STOP / regroup
    {57, 1, 1},  // APPROACH
    {58, 2, 2},  // FORMATE
    {59, 3, 3},  // DOCK
    {61, 8, 4},  // MATCH VEL
};

template <int Index>
void OrderCommand(const KeyContext& key)
{
    const OrderKey& o = kOrderKeys[Index];
    if (key.prefix) {
        if (o.wing < 0)
            Regroup();
        else
            Wing(o.wing);
        return;
    }
    CurrentOrderButton = o.button;
    CommandOrder(o.row);
}

void CancelOrder(const KeyContext& key)
{
    // With the prefix the key does nothing here; the handler then clears the prefix.
    if (!key.prefix)
        guiCancelOrder(nullptr);
}

// Gives code 60 a row, so the key is accepted and nothing happens.
void Nothing(const KeyContext&) {}

// --- Contacts and targets ----------------------------------------------------

void Filter(const KeyContext&)
{
    CycleContactFilter(nullptr);
}

void PreviousContact(const KeyContext&)
{
    // At the engineering station the same keys step through ship systems instead of contacts.
    if (CurrentStation == kStationEng) {
        PrevSystem();
        return;
    }
    SelectPreviousContact();
    PointAtCurrentContact();
}

void NextContact(const KeyContext&)
{
    if (CurrentStation == kStationEng) {
        NextSystem();
        return;
    }
    SelectNextContact();
    PointAtCurrentContact();
}

void TargetOrComponent(const KeyContext&)
{
    SelectTargetOrComponent();
}

void TakePlayerTarget(const KeyContext&)
{
    SceneItem* t = gContacts.playerTarget.Get();
    Sim* sim = ControlledSim();
    // Needs a current contact, a player target and a controlled sim; the player target then
    // becomes the weapons target and the selected contact.
    if (!CurrentContactItem() || !t || !sim)
        return;
    TakeAsWeaponsTarget(t);
    SelectContact(t);
}

// Shared by codes 67, 69 and 70, which differ only in how Find picks the hostile contact from the
// controlled item. The contact found is both selected and adopted.
template <SceneItem* (*Find)(SceneItem*)>
void HostileCommand(const KeyContext&)
{
    if (!gControlledItem)
        return;
    if (SceneItem* t = Find(gControlledItem)) {
        SelectContact(t);
        Adopt(t);
    }
}

void AdoptContact(const KeyContext&)
{
    Adopt(CurrentContactItem());
}

template <void (*Step)()>
void EngOnly(const KeyContext&)
{
    // Away from engineering these keys do nothing.
    if (CurrentStation == kStationEng)
        Step();
}

// --- Weapons -------------------------------------------------------------------

void Fire(const KeyContext&)
{
    guiFireCurrentMount(nullptr);
}

void NextGun(const KeyContext&)
{
    guiSelectNextGun(nullptr);
}

void NextMissile(const KeyContext&)
{
    guiSelectNextMissile(nullptr);
}

void Ripple(const KeyContext&)
{
    // Codes 83 and 84 both run this, and only at the weapons station.
    if (CurrentStation == kStationWep)
        guiToggleRippleFire(nullptr);
}

void HardBounce(const KeyContext&)
{
    if (!gControlledItem || !gControlledItem->sim)
        return;
    Sim* sim = gControlledItem->sim;
    // A set flag is cleared at once. An unset one is not set here; a kMsgHardBounce message is
    // posted from the item's receiver to itself with no delay.
    if (sim->flags & kSimHardBounce)
        sim->flags &= ~kSimHardBounce;
    else
        PostItemMessage(gControlledItem->receiver, gControlledItem->receiver, 0, kMsgHardBounce, 0, nullptr);
}

void Ldsi(const KeyContext&)
{
    const Sim* sim = ControlledSim();
    // Fires only when the controlled sim has a weapons target.
    if (SceneItem* target = sim ? sim->target.Get() : nullptr)
        FireLdsiMissile(gControlledItem, target);
}

void Ecm(const KeyContext&)
{
    if (gControlledItem)
        FireEcmFlare(gControlledItem);
}

// --- Stations and views ----------------------------------------------------------

template <void (*Select)()>
void StationCommand(const KeyContext&)
{
    // Station keys are ignored while the director is on.
    if (!gDirectorOn)
        Select();
}

void Trails(const KeyContext&)
{
    TrailsHidden = static_cast<int16_t>(1 - TrailsHidden);
    // Starts at 1, so the first trail HUD is never hidden or shown by this key.
    for (int i = 1; i < kCockpitTrailHuds; ++i) {
        if (HUD* trail = gCockpitTrailHuds[i]) {
            if (TrailsHidden)
                trail->flags |= kHudHidden;
            else
                trail->flags &= ~kHudHidden;
        }
    }
}

void Hud(const KeyContext&)
{
    ToggleHud();
    // Whichever way the HUD toggles, the component box HUD ends up hidden.
    if (gComponentBoxHud)
        gComponentBoxHud->flags |= kHudHidden;
}

void TrackMode(const KeyContext&)
{
    guiToggleTrackMode(nullptr);
}

void ScopeMode(const KeyContext&)
{
    // Cycles 0, 1, 2, 0.
    ScopeDisplayMode = (ScopeDisplayMode + 1) % 3;
}

void ExternalView(const KeyContext&)
{
    // Ignored at the overview station. Elsewhere the view toggles only outside a film, a
    // presentation and director control, but the key-made orbit flag is cleared even when the
    // toggle is refused.
    if (CurrentStation == kStationOverview)
        return;
    if (!gLoopFlags.filmMode && !PresentationRuns() && !gDirectorOn)
        ToggleExternalView();
    OrbitViewByKey = 0;
}

void RemoteCamera(const KeyContext&)
{
    if (gExternalView && gBridgeRoot)
        guiCycleRemoteCamera(gBridgeRoot);
}

void DirectorCamera(const KeyContext&)
{
    PlaceDirectorCamera();
}

void OrbitView(const KeyContext&)
{
    // Three cases. With the director on, a key-made orbit is only forgotten. With no orbit, the
    // player goes to nav, the camera is saved and the external view is entered. Otherwise the
    // saved camera comes back.
    if (gDirectorOn && OrbitViewByKey) {
        OrbitViewByKey = 0;
    } else if (!OrbitViewByKey) {
        if (CurrentStation != kStationNav)
            guiGoToNavStation();
        SaveCameraView();
        EnterExternalView();
        OrbitViewByKey = 255;
    } else {
        RestoreCameraView();
        OrbitViewByKey = 0;
    }
}

void Objective(const KeyContext&)
{
    ShowCurrentObjective();
}

// Browse is ShipLogPrevious or ShipLogNext. A null line adds nothing; otherwise the line goes to
// the message log with the event flag Browse set.
template <const char* (*Browse)(uint8_t*)>
void ShipLog(const KeyContext&)
{
    uint8_t isEvent = 0;
    if (const char* line = Browse(&isEvent))
        guiAddMessageLogText(line, isEvent);
}

void ReplayFilm(const KeyContext&)
{
    // The film flag is raised only when PlayFilm succeeds.
    gLoopFlags.filmMode = PlayFilm(gFilmName.c_str()) ? 255 : 0;
}

// --- Repair teams and the wing ----------------------------------------------------

template <int Team>
void TeamOrWing(const KeyContext&)
{
    // At engineering, codes 120 to 123 assign the selected system to repair team 0 to 3. Elsewhere
    // team 0 regroups the wing and teams 1 to 3 are wing orders.
    if (CurrentStation == kStationEng) {
        AssignSystemToTeam(Team, gEngPanel.selectedSystem);
        return;
    }
    if (Team == 0)
        Regroup();
    else
        Wing(Team);
}

template <int Order>
void WingCommand(const KeyContext&)
{
    Wing(Order);
}

void TogglePrefix(const KeyContext&)
{
    // Pressing this while the prefix is unset sets it, and it survives to the next key because
    // key.prefix was false. Pressing it while set clears it, and the handler clears it again.
    WingOrderPrefix = WingOrderPrefix ? 0 : 255;
}

// --- Options, time and the key list ------------------------------------------------

void Options(const KeyContext&)
{
    if (CurrentStation == kStationOptions)
        LeaveOptionsScreen();
    else
        guiGoToOptions();
}

void FasterTime(const KeyContext&)
{
    float& t = gFrameClock.timeCompression;
    t *= 2.0f;
    if (t > kMaxTimeCompression)
        t = 1.0f;
}

void NormalTime(const KeyContext&)
{
    gFrameClock.timeCompression = 1.0f;
}

void KeyList(const KeyContext&)
{
    // Only in flight. ShowKeyList draws the picture only on the press that raises KeyListShown.
    if (MissionEndState != kMissionInFlight)
        return;
    KeyListShown = KeyListShown ? 0 : 255;
    if (KeyListShown) {
        ShowKeyList();
        // The game holds, the picture up, until a key is pressed (the
        // frame loop's pause, which any key ends while the list is up).
        gLoopFlags.pause = 255;
    }
}

// At a station in flight the ship's view alone over the whole screen, with
// the HUD, the target's card and the log; the same key brings the station
// back.
void MainViewOnly(const KeyContext&)
{
    if (gWindows.mainViewOnly)
        guiLeaveMainViewOnly();
    else if (CurrentStation >= kStationCom && CurrentStation <= kStationEng && !PresentationRuns())
        guiEnterMainViewOnly(gBridgeRoot);
}

// Hint mode: a click on a station's control shows what it does instead of
// doing it, until the same key ends the mode (or the flight ends).
void HintMode(const KeyContext&)
{
    static constexpr const char* kOn[3] = {"HINTS: CLICK A CONTROL", "AIDE : CLIQUEZ UNE COMMANDE",
                                           "HILFE: BEDIENELEMENT ANKLICKEN"};
    static constexpr const char* kOff[3] = {"HINTS OFF", "AIDE ARRETEE", "HILFE AUS"};
    guiSetHintMode(!gWindows.hintMode);
    // Any language index above 2 falls back to the first column.
    const unsigned language = gSettings.language <= 2 ? gSettings.language : 0;
    guiDisplayMessage(gWindows.hintMode ? kOn[language] : kOff[language], kMessageTicks);
}

void CommsArm(const KeyContext&)
{
    if (gCommsArmOpen)
        guiToggleCommsArm();
}

// --- Developer commands ----------------------------------------------------------

void DevEvent(const KeyContext&)
{
    if (!gPlayerItem)
        return;
    // The player's ship is offered to the director, and a message carrying 48 zero bytes is posted
    // to the player item after kDevMessageDelay.
    DirectorOfferShot(gPlayerItem, nullptr, kShotPlayerShip);
    const uint8_t zeros[48] = {};
    PostItemMessage(gPlayerItem->receiver, gPlayerItem->receiver, kDevMessageDelay, kMsgDevEvent, sizeof zeros,
                    zeros);
}

// The mission script's pending wait ends at once.
void SkipScriptWait(const KeyContext&)
{
    gScriptSkipRequest = 255;
}

void Indestructible(const KeyContext&)
{
    if (!gControlledItem || !gControlledItem->sim)
        return;
    Sim* sim = gControlledItem->sim;
    // XOR toggles the flag; the message below reads the flag after the toggle.
    sim->flags ^= kSimNoDamage;
    // The ship by its name (its script symbol's when it has none).
    const char* name = ItemDisplayName(gControlledItem);
    if (!name)
        name = "Ship";
    char text[128];
    std::snprintf(text, sizeof text, (sim->flags & kSimNoDamage) ? "%s now indestructible" : "%s now destructible",
                  name);
    guiDisplayMessage(text, kMessageTicks);
}

void Jump(const KeyContext&)
{
    StartPlayerJump();
}

void SystemDamage(const KeyContext&)
{
    DamageShipSystemsRandomly();
}

void ScreenshotSequence(const KeyContext&)
{
    gLoopFlags.screenshotRequest = gLoopFlags.screenshotRequest ? 0 : 255;
}

void Succeed(const KeyContext&)
{
    gScriptMission.missionSucceeded = 255;
    gScriptMission.outcomeNumber = 1;
    guiAddMessageLogText("Success!!!", 1);
}

void ContactDisplay(const KeyContext&)
{
    gContacts.showAll = gContacts.showAll ? 0 : 255;
}

void DockTarget(const KeyContext&)
{
    if (!gPlayerItem || !gPlayerItem->sim)
        return;
    // The navigation target is preferred, with the current contact as fallback.
    SceneItem* target = gPlayerItem->sim->secondTarget.Get();
    if (!target)
        target = CurrentContactItem();
    if (!target)
        return;
    DockPoint* theirs = NthDockPoint(target, 0, nullptr);
    if (!theirs)
        return;
    // The player's dock point depends on the sign of the target's first dock point's z: 0 when it
    // is zero or above, otherwise 1.
    DockPoint* ours = NthDockPoint(gPlayerItem, theirs->z >= 0.0f ? 0 : 1, nullptr);
    if (!ours)
        return;
    theirs->flags |= 0x10;
    ours->flags |= 0x10;
    CoupleAtDockPoints(target, gPlayerItem, theirs, ours, 0);
}

void DestroyContact(const KeyContext&)
{
    SceneItem* item = CurrentContactItem();
    if (!item || !item->sim)
        return;
    // The hit point is the contact's sim position cast to floats. The same payload goes to
    // NoteItemDestroyed and in the delayed kMsgDecoy message.
    HitPayload note{};
    note.point[0] = static_cast<float>(item->sim->position.x);
    note.point[1] = static_cast<float>(item->sim->position.y);
    note.point[2] = static_cast<float>(item->sim->position.z);
    NoteItemDestroyed(item, &note);
    DirectorOfferShot(item, nullptr, kShotPlayerShip);
    PostItemMessage(item->receiver, item->receiver, kDevMessageDelay, kMsgDecoy, note);
}

void MatchContact(const KeyContext&)
{
    SceneItem* item = CurrentContactItem();
    if (!item || !item->sim || !gPlayerItem || !gPlayerItem->sim)
        return;
    Sim* c = item->sim;
    Sim* p = gPlayerItem->sim;
    // Against a contact in LDS, the player joins LDS with the contact's orientation, x and y
    // thrust and speed. Otherwise only the velocity is copied.
    if (c->flags & kSimLdsEngaged) {
        p->flags |= kSimLdsEngaged;
        p->matrix = c->matrix;
        p->thrust.x = c->thrust.x;
        p->thrust.y = c->thrust.y;
        p->speed = c->speed;
    } else {
        p->velocity = c->velocity;
    }
}

void JumpToContact(const KeyContext& key)
{
    // These three rows are not marked developer: with the prefix anyone gets wing orders 8, 6 and
    // 5, and without it the developer check is made here.
    if (key.prefix)
        Wing(8);
    else if (Developer())
        JumpPlayerToObject(CurrentContactItem());
}

void DebugPage(const KeyContext& key)
{
    if (key.prefix)
        Wing(6);
    else if (Developer())
        HudDebugPage = static_cast<int16_t>((HudDebugPage + 1) % 3);
}

void Profiler(const KeyContext& key)
{
    if (key.prefix)
        Wing(5);
    else if (Developer())
        gProfilerShown = gProfilerShown ? 0 : 255;
}

void Pause(const KeyContext&)
{
    gInterpreter.missionPause = gInterpreter.missionPause ? 0 : 255;
}

// A shot that cannot be written is named on the message line, the first
// time only.
void Screenshot(const KeyContext&)
{
    if (!SaveScreenshot(ScreenCanvas()))
        if (const char* failure = TakeScreenshotFailure())
            guiDisplayMessage(failure, kMessageTicks);
}

void ReplayDialogue(const KeyContext&)
{
    ReplayNextDialogue();
}

void EnergyShares(const KeyContext&)
{
    ResetEnergyShares();
}

// One command: its code, whether it needs the developer powers, its routine.
struct CommandRow {
    int16_t code;
    // True rows run only with the developer keys on.
    bool developer;
    void (*run)(const KeyContext&);
};

// Every code must lie in 20 to 200. A code outside it would make the constexpr index fail to
// compile, and a repeated code would leave only the later row in the index.
constexpr CommandRow kCommands[] = {
    {20, false, SpeedUp},
    {21, false, SlowDown},
    {24, false, DriveOne},
    {25, false, DriveCycle},
    {26, false, Lds},
    {27, false, Undock},
    {28, false, Separate},
    {29, false, ExchangeAxes},
    {30, false, Damping},
    {41, false, OrderCommand<0>},
    {42, false, OrderCommand<1>},
    {43, false, OrderCommand<2>},
    {44, false, OrderCommand<3>},
    {45, false, OrderCommand<4>},
    {46, false, CancelOrder},
    {60, false, Nothing},
    {62, false, Filter},
    {63, false, PreviousContact},
    {64, false, NextContact},
    {65, false, TargetOrComponent},
    {66, false, TakePlayerTarget},
    {67, false, HostileCommand<FindNearestHostileContact>},
    {68, false, AdoptContact},
    {69, false, HostileCommand<FindNearestHostileContactWide>},
    {70, false, HostileCommand<FindNextHostileContact>},
    {71, false, EngOnly<PrevSystemInGroup>},
    {72, false, EngOnly<NextSystemInGroup>},
    {73, false, EngOnly<PrevGroupSystem>},
    {74, false, EngOnly<NextGroupSystem>},
    {80, false, Fire},
    {81, false, NextGun},
    {82, false, NextMissile},
    {83, false, Ripple},
    {84, false, Ripple},
    {86, false, HardBounce},
    {87, false, Ldsi},
    {88, false, Ecm},
    {100, false, StationCommand<guiSelectComStation>},
    {101, false, StationCommand<guiGoToNavStation>},
    {102, false, StationCommand<guiSelectWepStation>},
    {103, false, StationCommand<guiSelectEngStation>},
    {104, false, Trails},
    {105, false, Hud},
    {106, false, TrackMode},
    {107, false, ScopeMode},
    {108, false, ExternalView},
    {109, false, RemoteCamera},
    {110, false, DirectorCamera},
    {111, false, OrbitView},
    {112, false, Objective},
    {113, false, ShipLog<ShipLogPrevious>},
    {114, false, ReplayFilm},
    {115, false, ShipLog<ShipLogNext>},
    {120, false, TeamOrWing<0>},
    {121, false, TeamOrWing<1>},
    {122, false, TeamOrWing<2>},
    {123, false, TeamOrWing<3>},
    {124, false, WingCommand<4>},
    {125, false, WingCommand<5>},
    {126, false, WingCommand<6>},
    {127, false, WingCommand<8>},
    {128, false, TogglePrefix},
    {141, false, Options},
    {142, false, EndMissionStep},
    {143, false, BackStep},
    {144, true, FasterTime},
    {145, false, NormalTime},
    {146, false, KeyList},
    {147, false, MainViewOnly},
    {148, false, HintMode},
    {160, false, CommsArm},
    {180, true, DevEvent},
    {181, true, SkipScriptWait},
    {182, true, Indestructible},
    {183, true, Jump},
    {184, true, SystemDamage},
    {185, true, ScreenshotSequence},
    {186, true, Succeed},
    {187, true, ContactDisplay},
    {188, true, DockTarget},
    {189, true, DestroyContact},
    {190, true, MatchContact},
    {191, false, JumpToContact},
    {192, false, DebugPage},
    {193, false, Profiler},
    {194, true, Pause},
    {195, false, Screenshot},
    {196, true, ReplayDialogue},
    {200, false, EnergyShares},
};

// Command code -> its row, built once from the table.
struct CommandIndex {
    // Indices 0 to 200; a code with no row stays null, and the handler skips it.
    const CommandRow* rows[kLastCommand + 1] = {};
    constexpr CommandIndex()
    {
        for (const CommandRow& row : kCommands)
            rows[row.code] = &row;
    }
};
constexpr CommandIndex kCommandIndex;

bool PassesBriefing(uint8_t scan)
{
    // Only F1 to F4, Esc and Q pass.
    return (scan >= kScanF1 && scan <= kScanF4) || scan == kScanEsc || scan == kScanQ;
}

// The star map takes the letters that select a map item.
bool StarMapTakes(uint8_t scan)
{
    // Every key is offered to the map as a selection letter; it counts as taken only if the
    // selected star or focused body changed.
    const Star* star = gStarMap.selectedStar;
    const SystemBody* body = gStarMap.focusedBody;
    SelectMapItemByLetter(scan);
    return gStarMap.selectedStar != star || gStarMap.focusedBody != body;
}

// The document browser takes every key: Esc closes it, Up and Down scroll.
void DocumentBrowserKey(uint8_t scan)
{
    // Any other key is swallowed with no effect.
    if (scan == kScanEsc)
        guiToggleDocsView(nullptr);
    else if (scan == kScanUp && gDocuments.canScrollUp)
        gDocuments.scroll = static_cast<int16_t>(gDocuments.scroll - kDocumentScrollStep);
    else if (scan == kScanDown && gDocuments.canScrollDown)
        gDocuments.scroll = static_cast<int16_t>(gDocuments.scroll + kDocumentScrollStep);
}

} // namespace

bool BackStepEndsMission()
{
    // True in the debrief state, or when the flight is over and the mission failed or the ship was
    // lost. Escape then steps the mission's end like the end key.
    return MissionEndState == kMissionDebrief ||
           (MissionEndState == kMissionFlightOver && (gScriptMission.missionFailed || gPlayerShipLost));
}

void guiBridgeKeyHandler(uint16_t keyCode)
{
    // The prefix is read before any command runs, so a routine that clears or sets it does not
    // change how this key is treated.
    const KeyContext key{static_cast<uint8_t>(keyCode >> 8), WingOrderPrefix != 0};
    // A key the map takes goes no further; a key it does not take continues only if it would pass
    // a briefing.
    if (gStarMapOpen && (StarMapTakes(key.scan) || !PassesBriefing(key.scan)))
        return;
    // The browser owns the keyboard only at the COM station; elsewhere keys fall through to the
    // commands.
    if (gDocsViewOpen && CurrentStation == kStationCom) {
        DocumentBrowserKey(key.scan);
        return;
    }
    if (PresentationRuns() && !PassesBriefing(key.scan))
        return;
    // A modifier key alone is never a command.
    if (key.scan == kScanLeftShift || key.scan == kScanLeftCtrl)
        return;
    // The layer of the modifiers held when the key went down, whether or
    // not they are still held now that the frame hands it on.
    const uint8_t modifiers = KeyQueuePoppedModifiers();
    // Ctrl wins: Ctrl with Shift picks layer 2, Shift alone layer 1, neither layer 0.
    const int layer = (modifiers & kModifierLeftCtrl) ? 2 : (modifiers & kModifierLeftShift) ? 1
                                                                                             : 0;
    const int16_t command = gKeyMap[layer][key.scan];
    const bool ended = MissionEndState != kMissionInFlight || gPlayerShipLost;
    if (command >= kFirstCommand && command <= kLastCommand &&
        (!ended || command == kCommandEndMission || command == kCommandBack)) {
        const CommandRow* row = kCommandIndex.rows[command];
        if (row && (!row->developer || Developer())) {
            TraceLine("command", "%d", command);
            row->run(key);
        }
    }
    // Any key that gets this far uses up the prefix, even an unmapped or refused one. Keys claimed
    // by the star map or the browser, keys blocked by a presentation and bare modifiers return
    // earlier and leave it set.
    if (key.prefix)
        WingOrderPrefix = 0;
}

void ShowKeyList()
{
    // The key list is shown from the nav station when the player is on the overview.
    if (CurrentStation == kStationOverview)
        guiGoToNavStation();
    SoundPauseAll();
    DisplayLock(gScreenMode);
    // The key list picture of the player's language.
    constexpr const char* kKeyLists[3] = {"zqk\\resource\\art\\keylist.pcx", "zqk\\resource\\art\\keylist_frn.pcx",
                                          "zqk\\resource\\art\\keylist_ger.pcx"};
    // The picture for the player's language, falling back to the first for an index above 2.
    Resource* picture = ResRegister(kKeyLists[gSettings.language <= 2 ? gSettings.language : 0], ResType::PcxBackdrop);
    const Canvas screen = ScreenCanvas();
    // Without the resource or screen pixels nothing is copied, but the display is still presented.
    if (picture && ResGet(picture) && screen.pixels) {
        const uint8_t* backdrop = ResBackdropPixels();
        // Each row copies at most the screen's row length, and no more rows than the screen is
        // high. Source rows are kBackdropWidth apart and destination rows rowLength apart.
        const int width = std::min<int>(kBackdropWidth, screen.rowLength);
        for (int y = 0; y < kBackdropHeight && y < screen.height; ++y)
            std::memcpy(screen.pixels + static_cast<std::size_t>(y) * screen.rowLength,
                        backdrop + static_cast<std::size_t>(y) * kBackdropWidth, static_cast<std::size_t>(width));
    }
    DisplayPresent(gScreenMode);
}
