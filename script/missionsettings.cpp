// The settings a mission's statements change, kept at the mark and put
// back by every mission reset. See missionsettings.h.
#include "script/missionsettings.h"

#include "ai/weapons.h"
#include "script/configstatements.h"
#include "script/shipstatements.h"
#include "script/worldlink.h"
#include "ui/hud.h"
#include "view/viewstart.h"
#include "world/lds.h"
#include "world/shipsystems.h"
#include "world/simframe.h"
#include "world/universe.h"

#include <algorithm>
#include <iterator>

namespace {

struct MissionSettings {
    const char* texts[kTextTableEntries];
    uint8_t rapidFire;
    uint8_t fixedAsteroids;
    int32_t maxEncounterExtras;
    uint8_t ldsSwitchedOff;
    float sideValues[kSideValueCount];
    float lodThresholds[3];
    LagrangeDestination lagrangeDestination;
    uint8_t exportSystemOutlines;
    uint8_t alienDevicesEnabled;
    uint8_t repairsEnabled;
    const uint8_t* colourMap;
};
MissionSettings gMarked{};

} // namespace

void KeepMarkedMissionSettings()
{
    MissionSettings& m = gMarked;
    std::copy(std::begin(gTextTable), std::end(gTextTable), std::begin(m.texts));
    m.rapidFire = gRapidFire;
    m.fixedAsteroids = gFixedAsteroids;
    m.maxEncounterExtras = gMaxEncounterExtras;
    m.ldsSwitchedOff = gLdsSwitchedOff;
    std::copy(std::begin(gSideValues), std::end(gSideValues), std::begin(m.sideValues));
    std::copy(std::begin(gLodThresholds), std::end(gLodThresholds), std::begin(m.lodThresholds));
    m.lagrangeDestination = gLagrangeDestination;
    m.exportSystemOutlines = gExportSystemOutlines;
    m.alienDevicesEnabled = gAlienDevicesEnabled;
    m.repairsEnabled = gShipSystems.repairsEnabled;
    m.colourMap = gCurrentColourMap;
}

void RestoreMarkedMissionSettings()
{
    const MissionSettings& m = gMarked;
    // A mission's STRING points its slot at a text of the mission's, which
    // its end releases; the start-up's texts lie below the mark and stay.
    std::copy(std::begin(m.texts), std::end(m.texts), std::begin(gTextTable));
    gRapidFire = m.rapidFire;
    gFixedAsteroids = m.fixedAsteroids;
    gMaxEncounterExtras = m.maxEncounterExtras;
    gLdsSwitchedOff = m.ldsSwitchedOff;
    std::copy(std::begin(m.sideValues), std::end(m.sideValues), std::begin(gSideValues));
    std::copy(std::begin(m.lodThresholds), std::end(m.lodThresholds), std::begin(gLodThresholds));
    gLagrangeDestination = m.lagrangeDestination;
    gExportSystemOutlines = m.exportSystemOutlines;
    gAlienDevicesEnabled = m.alienDevicesEnabled;
    gShipSystems.repairsEnabled = m.repairsEnabled;
    gCurrentColourMap = m.colourMap;
    // The HUD's counter (HUD_STRING), its tracked object and the FTL beacon
    // (FTLSOURCE) name the mission's texts, records and ships; the script's
    // timers and the time limit are the mission's own.
    gHudStringNumber = 0;
    gHudWatchedNumber = 0;
    gHudTrackedObject = nullptr;
    gFtlSource = nullptr;
    gScriptCountdown = 0;
    gScriptCountdownSeconds = 0;
    gScriptWaitCountdown = 0;
    gMissionTimeLimit = MissionTimeLimit{};
    // A stock dialogue that the last mission's end left asked for is not
    // spoken in the next one.
    gStockDialogueRequest = 0;
    gStockDialogueTimer = 0;
}
