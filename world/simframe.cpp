// The simulation frame and its passes over the scene list.
#include "world/simframe.h"

#include <algorithm>
#include <cstring>

#include "ai/combathelpers.h"
#include "ai/docking.h"
#include "screens/bridge.h"
#include "screens/frontend.h"
#include "screens/objectives.h"
#include "script/interpreter.h"
#include "script/vitalobjects.h"
#include "system/crand.h"
#include "system/frameclock.h"
#include "system/sound.h"
#include "ui/dialogue.h"
#include "ui/contacts.h"
#include "view/asteroids.h"
#include "view/cameras.h"
#include "view/skyandlights.h"
#include "view/viewstart.h"
#include "world/collisions.h"
#include "world/encounters.h"
#include "world/floatingorigin.h"
#include "world/messages.h"
#include "world/physics.h"
#include "world/playerinput.h"
#include "world/profiler.h"
#include "world/records.h"
#include "world/scenelist.h"
#include "world/shipsystems.h"
#include "world/starmap.h"

// Runs one simulation frame. RunSimulationFrame first counts down the mission, script, dialogue
// and alarm timers. It then walks the scene list through ForEachSceneItem in a fixed order of
// passes: messages, control, simulation, render sync, late control and positional sound.
// IsItemEligible gates most per-item work on the hold, suspend, full-screen and director flags.
// RegisterIncomingMissile fills the proximity-threat table, and ProximityAlarm reads it once a
// frame to turn the nearest threat's distance into the alarm countdown. When the frame step is
// halved for the passes, it is put back in gFrameClock before the function returns.
MissionTimeLimit gMissionTimeLimit;
int32_t gScriptWaitCountdown;
int32_t gScriptCountdown;
int32_t gScriptCountdownSeconds;
int32_t gStockDialogueTimer;
uint8_t gStockDialogueRequest;
int32_t gStockDialogueNumber;
uint8_t gSimHold;
uint8_t gSimHoldException;
uint8_t gSimSuspend;
int32_t gDirectorHold;
uint8_t gStopSimulationPass;
int32_t gSimulationPassCount;
uint8_t gEngineSoundEnabled = 255;
ProximityThreat gProximityThreats[kProximityThreats];
int32_t gProximityAlarmCountdown;

namespace {

// Passes the item's matrix to CheckPositionSanity after a pass that may have moved it; items
// without a sim are skipped.
void CheckTranslation(const SceneItem* item)
{
    if (item->sim)
        CheckPositionSanity(item->sim->matrix);
}

// A ship coupled to a heavier partner flies on the partner's limits for its
// own turn; the guard puts its own back afterwards.
class CoupledFlightModel {
public:
    // Swaps only when the item has a sim and the docked partner found by FindDockedItem has a sim
    // and is strictly heavier; with equal masses, or no partner, sim_ stays null and the
    // destructor does nothing.
    explicit CoupledFlightModel(SceneItem* item)
    {
        Sim* sim = item->sim;
        const SceneItem* partner = FindDockedItem(item, nullptr);
        if (sim && partner && partner->sim && sim->mass < partner->sim->mass) {
            sim_ = sim;
            saved_ = sim->flightModel;
            sim->flightModel = partner->sim->flightModel;
        }
    }
    // Restores on scope exit, so the borrowed model stays in force until the enclosing lambda
    // returns, including the CheckTranslation call after control or perFrame.
    ~CoupledFlightModel()
    {
        if (sim_)
            sim_->flightModel = saved_;
    }
    // Copying is deleted so that exactly one guard owns each restore.
    CoupledFlightModel(const CoupledFlightModel&) = delete;
    CoupledFlightModel& operator=(const CoupledFlightModel&) = delete;

private:
    Sim* sim_ = nullptr;
    FlightModel* saved_ = nullptr;
};

// Checks only gSimHold, so unlike the later passes it ignores the controlled item's hold exception
// and the suspend, full-screen and director flags.
void MessagePass()
{
    ForEachSceneItem([](SceneItem* item) {
        if (!gSimHold && item->message)
            item->message(item);
        return true;
    });
}

void ControlPass()
{
    ForEachSceneItem([](SceneItem* item) {
        if (!IsItemEligible(item))
            return true;
        // The countdown is a 16-bit field lowered by the frame step while positive, so it can land
        // below 0 (5 minus a 10-tick step gives -5) and is then left alone.
        if (item->sim && item->sim->countdown > 0)
            item->sim->countdown = static_cast<int16_t>(item->sim->countdown - gFrameClock.frameTicks);
        // Taken before control so that the heavier partner's flight model is in force during the
        // call.
        CoupledFlightModel coupled(item);
        // Late-control items are skipped here; LatePass drives them after render sync.
        if (!(item->flags & kItemLateControl) && item->control)
            item->control(item);
        CheckTranslation(item);
        return true;
    });
}

void SimulationPass()
{
    // Counts how many items the walk reached before gStopSimulationPass cut it short.
    gSimulationPassCount = 0;
    ForEachSceneItem([](SceneItem* item) {
        // Returning false ends the walk; the flag is cleared after the walk, so the next frame's
        // pass runs in full.
        if (gStopSimulationPass)
            return false;
        ++gSimulationPassCount;
        Sim* sim = item->sim;
        if (sim) {
            // Saved for every item with a sim, eligible or not, before its perFrame can move it.
            sim->previousMatrix = sim->matrix;
            // A one-shot request: placement starts from a radius of 100000, and the flag is
            // cleared so that it happens only once.
            if (sim->flags & kSimPlaceNearL4) {
                float radius = 100000.0f;
                PlaceItemNearL4(item, &radius, 255);
                sim->flags &= ~kSimPlaceNearL4;
            }
        }
        if (IsItemEligible(item)) {
            CoupledFlightModel coupled(item);
            // UpdateCoupledShip is held back for the second walk below, so that carriers have
            // already moved.
            if (item->perFrame && item->perFrame != UpdateCoupledShip)
                item->perFrame(item);
            CheckTranslation(item);
        }
        return true;
    });
    gStopSimulationPass = 0;
    // Coupled ships follow their carriers after everything else has moved.
    ForEachSceneItem([](SceneItem* item) {
        // This walk checks neither eligibility nor gStopSimulationPass, so coupled ships are
        // updated even when the first walk was stopped early.
        if (item->perFrame == UpdateCoupledShip) {
            UpdateCoupledShip(item);
            CheckTranslation(item);
        }
        return true;
    });
}

void RenderSyncPass()
{
    ForEachSceneItem([](SceneItem* item) {
        // Late-control items are synced only after their control has run in LatePass.
        if (!IsItemEligible(item) || (item->flags & kItemLateControl))
            return true;
        Avatar* avatar = item->avatar;
        if (avatar->renderSync)
            avatar->renderSync(item);
        // The avatar's part tree is animated only for eligible, non-late items.
        AnimateTDPTree(avatar->params, avatar->root);
        return true;
    });
}

void LatePass()
{
    ForEachSceneItem([](SceneItem* item) {
        // Runs whatever the item's eligibility, and then calls renderSync for every item that has
        // one, late or not.
        if ((item->flags & kItemLateControl) && item->control)
            item->control(item);
        if (item->avatar->renderSync)
            item->avatar->renderSync(item);
        return true;
    });
}

bool PositionalSoundSilenced()
{
    // Any one of these silences the slots: full-screen view, director hold 2, a positive mute
    // count, or an active conversation.
    return gFullScreenView || gDirectorHold == 2 || gSoundMuteCount > 0 || IsInConversation(nullptr);
}

// Each item with a sound slot is heard at its place; a slot shared by
// several items belongs to the nearest.
void PositionalSoundPass()
{
    ForEachSceneItem([](SceneItem* item) {
        SoundSlot* slot = item->avatar ? item->avatar->soundSlot : nullptr;
        if (!slot)
            return true;
        int32_t volume = platform::kAudioSilent;
        int32_t pan = 0;
        const float distance = SoundPlaceObject(item, &volume, &pan);
        // A slot owned by another item passes to this one only when this one is strictly nearer;
        // the owner itself always refreshes its distance.
        if (slot->owner && slot->owner != item && distance >= slot->ownerDistance)
            return true;
        slot->owner = item;
        slot->ownerDistance = distance;
        // Doubles the volume from SoundPlaceObject, held at kAudioSilent if doubling goes below
        // it; for example, -1200 becomes -2400 unless that is below silent.
        volume = std::max(volume * 2, platform::kAudioSilent);
        // Ownership is still taken when silenced, so the nearest item keeps the slot once sound
        // returns.
        if (PositionalSoundSilenced()) {
            SoundSetVolume(slot, platform::kAudioSilent);
            return true;
        }
        SoundSetVolume(slot, volume);
        // Pan and frequency are updated only while the slot is audible; the frequency starts from
        // the slot's stored value and is adjusted by SoundDoppler.
        if (volume > platform::kAudioSilent) {
            SoundSetPan(slot, pan);
            int32_t frequency = slot->frequency;
            SoundDoppler(item, &frequency, 0.5f);
            SoundSetFrequency(slot, frequency);
        }
        return true;
    });
}

// The alarm sounds when its countdown runs out; the nearest threat within
// 1,000,000 sets the countdown to its distance in hundredths.
void ProximityAlarm(int32_t step)
{
    if (gProximityAlarmCountdown > 0) {
        gProximityAlarmCountdown -= step;
        // A step past 0 counts as reaching it: the alarm must not fall
        // silent for good because the frame step jumped over 0.
        if (gProximityAlarmCountdown <= 0) {
            gProximityAlarmCountdown = 0;
            SoundPlay(44, 0, 0, 0, 0);
        }
    }
    // Only distances strictly below 1000000 can replace nearest, so threats at that range or
    // farther never set the countdown.
    float nearest = 1000000.0f;
    bool found = false;
    for (const ProximityThreat& t : gProximityThreats) {
        if (t.item && t.distance < nearest) {
            nearest = t.distance;
            found = true;
        }
    }
    if (!found)
        return;
    // A threat at 25000 gives 250; a running countdown is only ever shortened, so a nearer threat
    // makes the alarm sound sooner.
    const int32_t countdown = static_cast<int32_t>(nearest / 100.0f);
    if (gProximityAlarmCountdown == 0 || gProximityAlarmCountdown > countdown)
        gProximityAlarmCountdown = countdown;
}

// Only lowers positive counters, which can end below 0 by up to one step.
void CountDown(int32_t& counter, int32_t step)
{
    if (counter > 0)
        counter -= step;
}

} // namespace

// Updates the distance if the missile is already listed, or else fills the first empty entry; when
// the table is full, the missile is not recorded.
void RegisterIncomingMissile(SceneItem* missile, float distance)
{
    ProximityThreat* free = nullptr;
    for (ProximityThreat& t : gProximityThreats) {
        if (t.item == missile) {
            t.distance = distance;
            return;
        }
        if (!t.item && !free)
            free = &t;
    }
    if (free)
        *free = {missile, distance};
}

void ClearIncomingMissiles()
{
    for (ProximityThreat& t : gProximityThreats)
        t = {};
}

// Clears every entry for the missile, so from the next frame the alarm no longer counts it.
void ForgetIncomingMissile(const SceneItem* missile)
{
    for (ProximityThreat& t : gProximityThreats)
        if (t.item == missile)
            t = {};
}

// A hold spares only the controlled item, and only while gSimHoldException is set; suspend,
// full-screen view and any nonzero director hold stop every item.
bool IsItemEligible(const SceneItem* item)
{
    bool held = gSimHold && !(item == gControlledItem && gSimHoldException);
    return !held && !gSimSuspend && !gFullScreenView && gDirectorHold == 0;
}

bool SimulationRuns()
{
    // False while the front end, a briefing, the docs, objectives or star-map view is up, or while
    // the interpreter pauses the mission.
    return !gFrontEndActive && !gScriptMission.briefingActive && !gDocsViewOpen && !gObjectivesViewOpen &&
           !gStarMapOpen && !gInterpreter.missionPause;
}

int32_t RunSimulationFrame()
{
    const int32_t step = gFrameClock.frameTicks;
    // Once a frame, whatever changed the list since the last one.
    CheckSceneListIntegrity();

    // Once the limit runs out, the request is raised again every frame it stays running: the
    // start-mission request if frontEnd is set, otherwise the end-of-mission request.
    if (gMissionTimeLimit.running) {
        gMissionTimeLimit.countdown -= step;
        if (gMissionTimeLimit.countdown < 0) {
            if (gMissionTimeLimit.frontEnd)
                gStartMissionRequest = 255;
            else
                gLoopFlags.endOfMissionRequest = 255;
        }
    }
    // The engine slot is silenced first and turned back up below only when its conditions hold;
    // the ambient slot is fixed at -3000.
    SoundSetVolume(&gSoundSlots[kEngineSoundSlot], platform::kAudioSilent);
    SoundSetVolume(&gSoundSlots[kAmbientSoundSlot], -3000);
    // A frozen view stops here, after the mission limit but before script timers and scene work,
    // with the engine slot already silenced.
    if (gFreezeView)
        return 0;

    CountDown(gScriptWaitCountdown, step);
    CountDown(gTargetSearchIgnoreTicks, step);
    SelectCurrentObjective();

    if (gStockDialogueTimer > 0 && !gFullScreenView) {
        gStockDialogueTimer -= step;
        if (gStockDialogueTimer < 1) {
            gStockDialogueRequest = 255;
            // Picks stock dialogue 5 or 6 at random; the request stays set until the scene list is
            // non-empty and plays it.
            gStockDialogueNumber = 5 + (CRand() & 1);
            gStockDialogueTimer = 0;
        }
    }

    if (gEngineSoundEnabled && !gPlayerShipLost && !gFullScreenView && gDirectorHold != 2 &&
        !IsInConversation(nullptr))
        SoundSetVolume(&gSoundSlots[kEngineSoundSlot], gEngineVolume);

    // The countdown pauses under a hold and is zeroed with its seconds once at or below 0; seconds
    // are hundredths of ticks, so 1234 shows 12.
    if (gScriptCountdown < 1) {
        gScriptCountdown = 0;
        gScriptCountdownSeconds = 0;
    } else if (!gSimHold) {
        gScriptCountdown -= step;
        gScriptCountdownSeconds = gScriptCountdown / 100;
    }

    gRemoteLinkMarker = nullptr;
    gCoupledShipMarker = nullptr;

    // The scene list is circular with a head node, so next pointing back at the head means it is
    // empty.
    if (gSceneList.next != &gSceneList) {
        UpdateBeltMembership();
        EncounterStep();
        if (gStockDialogueRequest) {
            RunStockDialogue(gStockDialogueNumber);
            gStockDialogueRequest = 0;
        }
        UpdateSceneLights();
    }
    DirectorUpdate();
    if (gPlayerItem)
        UpdateShipSystems(gPlayerItem);

    // When the director is off and CurrentStation is 4, the passes and the alarm see half the
    // step; the full step is restored after them.
    const int32_t savedTicks = gFrameClock.frameTicks;
    const float savedSeconds = gFrameClock.frameSeconds;
    if (!gDirectorOn && CurrentStation == 4) {
        gFrameClock.frameTicks /= 2;
        gFrameClock.frameSeconds /= 2;
    }

    // While gRebuild3D is set, collisions, input, messages and control are skipped, but
    // simulation, sync, sound and the alarm still run.
    if (!gRebuild3D) {
        CountShipsByType();
        UpdateContactList();
        PrepareCollisionFrame();
        TestAllCollisions();
        MarkProfileSection(gFrameProfiler, "COLLISIONS");
        ReadPlayerInput();
        MessagePass();
        ControlPass();
        MarkProfileSection(gFrameProfiler, "CONTROL");
    }
    SimulationPass();
    MarkProfileSection(gFrameProfiler, "SIMULATION");
    RenderSyncPass();
    LatePass();
    PositionalSoundPass();
    ProximityAlarm(gFrameClock.frameTicks);

    gFrameClock.frameTicks = savedTicks;
    gFrameClock.frameSeconds = savedSeconds;
    PurgeStaleMessages();
    return 0;
}
