// Start-up and shutdown. See startup.h.
#include "game/startup.h"

#include "game/frameloop.h"
#include "game/statedump.h"

#include "ai/aistate.h"
#include "ai/docking.h"
#include "ai/orders.h"
#include "ai/weapons.h"
#include "platform/files.h"
#include "platform/joystick.h"
#include "platform/window.h"
#include "screens/comstation.h"
#include "screens/engineering.h"
#include "screens/frontend.h"
#include "screens/navstation.h"
#include "screens/objectives.h"
#include "screens/vesselorders.h"
#include "screens/viewerpanel.h"
#include "screens/wepstation.h"
#include "script/configstatements.h"
#include "script/interpreter.h"
#include "script/operands.h"
#include "script/scriptbase.h"
#include "script/scriptfiles.h"
#include "script/shiptypes.h"
#include "script/symbols.h"
#include "script/tokenise.h"
#include "system/calltrace.h"
#include "system/canvas.h"
#include "system/datalocation.h"
#include "system/display.h"
#include "system/errors.h"
#include "system/frameclock.h"
#include "system/input.h"
#include "system/joystick.h"
#include "system/mainwindow.h"
#include "system/res/font.h"
#include "system/res/loaders.h"
#include "system/res/resman.h"
#include "system/res/slab.h"
#include "system/settings.h"
#include "system/sound.h"
#include "system/text.h"
#include "screens/bridge.h"
#include "screens/documents.h"
#include "system/film.h"
#include "system/gamemath.h"
#include "ui/contacts.h"
#include "ui/dialogue.h"
#include "ui/drawtypes.h"
#include "ui/shiplog.h"
#include "ui/messagelog.h"
#include "system/trace.h"
#include "ui/screens.h"
#include "ui/windows.h"
#include "view/cameras.h"
#include "view/colourtables.h"
#include "view/markerlights.h"
#include "view/renderpasses.h"
#include "view/skyandlights.h"
#include "view/viewstart.h"
#include "world/playerinput.h"
#include "world/pools.h"
#include "world/collisions.h"
#include "world/messages.h"
#include "world/records.h"
#include "world/scenelist.h"
#include "world/shipsystems.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr const char* kDemoMission = "zqk\\resource\\scripts\\missions\\demo00.scr";
constexpr const char* kConfigScript = "Kelvandrist.ini";
constexpr const char* kInitScripts[] = {
    "zqk\\resource\\scripts\\init\\init.scr",
    "zqk\\resource\\scripts\\init\\init_frn.scr",
    "zqk\\resource\\scripts\\init\\init_ger.scr",
};
constexpr const char* kLayoutScripts[] = {
    "zqk\\resource\\scripts\\gui\\test0_x.gui",
    "zqk\\resource\\scripts\\gui\\test0_x_frn.gui",
    "zqk\\resource\\scripts\\gui\\test0_x_ger.gui",
};
constexpr const char* kOldKeyScript = "zqk\\resource\\scripts\\init\\keybind.scr";
constexpr const char* kKeyScript = "zqk\\resource\\scripts\\init\\keybind2.scr";
constexpr const char* kGamePalette = "zqk\\resource\\art\\klvstd.pcx";
constexpr const char* kGameColourMap = "zqk\\resource\\art\\klvstd.cmp";
constexpr const char* kStockScript = "zqk\\resource\\scripts\\init\\stock.scr";
constexpr const char* kLoadingScreen = "zqk\\resource\\art\\loadscrn.pcx";
constexpr const char* kEndScreen = "zqk\\resource\\art\\endscrn.pcx";
constexpr const char* kBuildDate = "Mon Oct 20 14:02:32 1997";
constexpr uint8_t kBuildDateColour = 247;
constexpr int16_t kBuildDateX = 20;
constexpr int16_t kBuildDateY = 470;
constexpr int32_t kEngineLoopVolume = -3000;
constexpr int16_t kNavStation = 2;
constexpr const char* kSmallFontPictures = "zqk\\resource\\fonts\\smallfnt";
constexpr const char* kTinyFont = "zqk\\resource\\fonts\\tiny.fnt";

// The UI's font slots and the font symbols they are taken from, in the
// order they are taken; the A2 fonts are not looked up in demo mode.
struct FontSlot {
    const char* symbol;
    RasterFont** slot;
    bool notInDemo;
};
// clang-format off
constexpr FontSlot kFontSlots[] = {
    {"RFont", &gFontR, false},         {"BFont", &gFontB, false},        {"GFont", &gFontG, false},
    {"MidFont", &gFontMid, false},     {"ConsFont", &gFontCons, false},  {"ConsFont1", &gFontCons1, false},
    {"ConsFont2", &gFontCons2, false}, {"HFont", &gFontH, false},        {"DimFont", &gFontDim, false},
    {"A2Font", &gFontA2, true},        {"A2DimFont", &gFontA2Dim, true}, {"VFont", &gFontV, false},
};
// clang-format on

// The language's index into the per-language tables: any other value is
// English.
int LanguageIndex()
{
    return gSettings.language <= 2 ? gSettings.language : 0;
}

// The rule a mission named on the command line follows: it is looked up in
// the "scripts" library or the missions folder by its name alone.
constexpr const char* kMissionNameRule =
    "; a mission is named by its file's name alone (mission01.scr), and its file lies in "
    "zqk\\resource\\scripts\\missions";

// Why a mission named on the command line with a path is not flown (the
// rule follows it); null for a bare name, or for a data path in the game's
// own spelling that stays in the data folder (the demo switch names its
// mission so).
const char* CommandLineMissionRefusal(std::string_view name)
{
    if (name.find_first_of("\\/") == std::string_view::npos)
        return nullptr;
    if (name.starts_with("zqk\\") && name.find('/') == std::string_view::npos &&
        !platform::DataPathLeavesDataFolder(name))
        return nullptr;
    const std::string given(name);
    const bool absolute = given[0] == '/';
    const std::string asDataPath = absolute ? platform::DataPathOfHostFile(given.c_str()) : ScriptFilePath(given.c_str());
    if (platform::DataPathLeavesDataFolder(asDataPath))
        return "it lies outside the game's data folder";
    if (!absolute && platform::DataPathLeavesDataFolder(name))
        return "it lies outside the missions folder";
    return "it is a path, not a name";
}

// A start-up script that must exist: missing, empty or refused, it ends
// the program with a line naming it rather than silently. One whose last
// line lacks its line feed is run whole; a dropped last line of one
// character is named by the tokeniser and the rest runs.
bool RunRequiredScript(const char* name)
{
    const char* failure = ScriptFileFailure(name);
    if (!failure) {
        if (ScriptToken* start = TokeniseScript(name)) {
            uint32_t position = static_cast<uint32_t>(start - gScriptBuffers.tokens);
            RunScript(&position, false);
            return true;
        }
    }
    if (!failure || std::strcmp(failure, platform::kDataFileNotFound) == 0)
        DebugPrintf("Kelvandrist: cannot find the script %s\n", name);
    else
        ReportDataFileFailure(ScriptFilePath(name).c_str(), failure);
    return false;
}

// The scripts may open the display with the video-mode statement; when
// none did, the default mode opens here, so that nothing draws into an
// unopened display.
bool EnsureDisplayOpen()
{
    if (ScreenCanvas().pixels)
        return true;
    gScreenMode.width = 640;
    gScreenMode.height = 480;
    gScreenMode.depth = static_cast<int16_t>(gSettings.colourDepth);
    if (DisplayOpen(gScreenMode)) {
        DisplayInitPalette(gCurrentPalette);
        return true;
    }
    DebugMessageBox("Could not open the default video mode", "STARTUP ERROR!!!");
    return false;
}

// The 3D view and the stock definitions that every mission may use: what
// each start of a mission sets up before the mission's own script runs.
void BeginMissionView()
{
    InitializeP3D();
    if (!RunScriptFile(kStockScript))
        ReportScriptIfNotFound(kStockScript);
}

// A mission started outside the front end (named on the command line or
// dropped on the window) is flown from the NAV station. The screen is
// entered even when the replaced mission was on it: the 3D view began
// afresh, and entering counts the screen's view windows again.
void GoToNavStation()
{
    guiForgetCurrentScreen();
    guiGotoScreen("NAV");
    CurrentStation = kNavStation;
}

// Decodes a screen picture into the screen canvas (cleared to 0 first) and
// makes its palette the display's. False when the picture cannot be read.
bool ShowPicture(const char* name, const Canvas& screen)
{
    CanvasClear(screen, 0);
    static GamePalette palette;
    bool withPalette = false;
    if (!DecodeScreenPicture(name, screen.pixels, screen.rowLength, screen.height, &palette, &withPalette))
        return false;
    if (withPalette)
        DisplaySetPalette(palette.entries);
    return true;
}

// The introduction's film list: "D:\intro.avi" with the letter of the
// first CD-ROM drive that holds it.
char gIntroFilm[] = "D:\\intro.avi";
const char* gIntroFilms[] = {gIntroFilm, nullptr};

// The display opens for the introduction alone; the films play in the film
// window. 0 when no drive holds the film: the program ends as asked, as
// after the last film (the quit request), not for a failure.
int StartIntro()
{
    gScreenMode.depth = static_cast<int16_t>(gSettings.colourDepth);
    DisplayOpen(gScreenMode);
    DisplayLock(gScreenMode);
    CanvasClear(ScreenCanvas(), 0);
    DisplayPresent(gScreenMode);
    DisplayLock(gScreenMode);
    FindCdDrives();
    for (int i = 0; i < gCdDrives.count; ++i) {
        gIntroFilm[0] = gCdDrives.letters[static_cast<size_t>(i)];
        if (platform::DataFileExists(gIntroFilm)) {
            PlayFilmList(gIntroFilms);
            gLoopFlags.filmMode = 255;
            return -1;
        }
    }
    gLoopFlags.quitRequest = 255;
    return 0;
}

} // namespace

bool RunScriptFile(const char* name)
{
    ScriptToken* start = TokeniseScript(name);
    if (!start)
        return false;
    uint32_t position = static_cast<uint32_t>(start - gScriptBuffers.tokens);
    RunScript(&position, false);
    return true;
}

void CheckVideoFolder()
{
    if (platform::DataFileExists((gVideoFolder + "\\navarmin.smk").c_str()))
        return;
    // Only a drive that exists can hold the films.
    const char letter = gCdDrives.first;
    if (!letter)
        return;
    if (gVideoFolder.size() >= 2 && gVideoFolder[1] == ':')
        gVideoFolder[0] = letter;
    else
        gVideoFolder = std::string(1, letter) + ":" + gVideoFolder;
}

namespace {

// Whether a command-line name names a mission script: one ending ".scr"
// (in any case), the extension the missions folder is found by.
bool IsMissionScriptName(const std::string& name)
{
    return name.size() > 4 && platform::SameNameIgnoringCase(std::string_view(name).substr(name.size() - 4), ".scr");
}

// Keeps the loading screen up for $KELVANDRIST_LOADING_HOLD_MS (for tests).
void HoldLoadingScreen()
{
    const char* value = std::getenv(kLoadingHoldVariable);
    const long milliseconds = value ? std::strtol(value, nullptr, 10) : 0;
    if (milliseconds <= 0)
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(milliseconds, 600000L));
    while (std::chrono::steady_clock::now() < until) {
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

void ShowLoadingScreen()
{
    // In full screen the picture goes into both buffers of the flip chain.
    const int buffers = gDisplayDriver == &kFullScreenDisplay ? 2 : 1;
    for (int i = 0; i < buffers; ++i) {
        if (i > 0)
            DisplayLock(gScreenMode);
        const Canvas screen = ScreenCanvas();
        if (!screen.pixels)
            return;
        ShowPicture(kLoadingScreen, screen);
        if (gFontB) {
            const std::string text = std::string("Build Date ") + kBuildDate;
            int16_t x = kBuildDateX, y = kBuildDateY;
            CanvasDrawText(screen, x, y, text.c_str(), gFontB, kBuildDateColour, CanvasBounds(screen));
        }
        DisplayPresent(gScreenMode);
        PumpMessages();
    }
}

void TakeFontSlots()
{
    for (const FontSlot& f : kFontSlots) {
        if (f.notInDemo && gSettings.demo)
            continue;
        const ScriptSymbol* symbol = FindScriptSymbol(f.symbol);
        const bool holdsResource = symbol && symbol->value && (symbol->type & kSymbolResource) &&
                                   !SymbolHoldsValueBytes(symbol) && !(symbol->type & kSymbolSceneItem);
        *f.slot = holdsResource ? static_cast<RasterFont*>(ResGet(static_cast<Resource*>(symbol->value))) : nullptr;
    }
    gMessageLogFont = gFontB;
}

bool MakeTinyFont()
{
    const auto font = std::make_unique<RasterFont>();
    const int unusable = BuildPictureFont(font.get(), kSmallFontPictures);
    if (unusable > 0) {
        // A font missing glyphs its pictures were meant to give is no font to keep.
        DebugPrintf("Kelvandrist: no font made: %d glyph picture%s in %s cannot be used\n", unusable,
                    unusable == 1 ? "" : "s", kSmallFontPictures);
        return false;
    }
    if (!font->glyphs[' ']) {
        DebugPrintf("Kelvandrist: no font made: %s holds no picture of the space (c032.bbm)\n", kSmallFontPictures);
        return false;
    }
    if (FontSaveFnt(kTinyFont, font.get()))
        return true;
    DebugPrintf("Kelvandrist: cannot write %s\n", kTinyFont);
    return false;
}

// The mission number: the two characters six before the end of the name
// ("%2d"), read from the start of a shorter name; 0 when none is read or
// the number lies outside 0..99.
int32_t MissionNumberOf(const std::string& name)
{
    const size_t at = name.size() >= 6 ? name.size() - 6 : 0;
    int number = 0;
    if (std::sscanf(name.c_str() + at, "%2d", &number) != 1 || number < 0 || number > 99)
        return 0;
    return number;
}

void ConnectLowerLayers()
{
    gLoadingScreenPump = PumpMessages;
    gDroppedFileHandler = HandleDroppedFile;
    gStartFlightHook = StartFlight;
}

int StartGame()
{
    TraceStart();
    ConnectLowerLayers();
    if (gSettings.demo) {
        gSettings.noCommandLineMission = 0;
        gSettings.missionName = kDemoMission;
    }

    InitJoystick();
    if (!ResInit()) {
        DebugPrint("Kelvandrist: no memory for the resource pool\n");
        return 0;
    }
    SoundInit();
    InitMessageBuffer();
    InitializeScriptSystem();
    FindCdDrives();

    if (gSettings.intro)
        return StartIntro();
    return StartFullGame();
}

int StartFullGame()
{
    ReadOptionTable();
    LoadAIStateTable(); // before any ship runs
    LocateVideoFolder();
    // An options save cut off (a crash, a kill) left its temporary beside
    // the file: the file is as the last whole save left it.
    platform::RemoveLeftoverTemporaries(kConfigScript);
    RunScriptFile(kConfigScript);
    CheckVideoFolder();

    if (Resource* palette = ResRegisterLoad(kGamePalette, ResType::PcxPalette); palette && !gCurrentPalette)
        gCurrentPalette = static_cast<const PaletteEntry*>(palette->data);

    if (!RunRequiredScript(kInitScripts[LanguageIndex()]))
        return 0;
    // The palette's RGB lookup, unless the configuration or the
    // initialisation chose a video mode with one: every colour ramp of the point effects is found in it.
    if (Resource* map = ResRegisterLoad(kGameColourMap, ResType::ColourMap); map && !gCurrentColourMap)
        gCurrentColourMap = static_cast<const uint8_t*>(map->data);
    gRampLookup = gCurrentColourMap;
    if (!RunRequiredScript(gSettings.oldKeys ? kOldKeyScript : kKeyScript))
        return 0;
    if (!EnsureDisplayOpen())
        return 0;

    TakeFontSlots();

    ShowLoadingScreen();
    gLoadingScreenUp = 1;
    HoldLoadingScreen();
    BuildRowTable();
    // The font maker's run fails as a whole when its font is not made.
    if (gSettings.fontMake && !MakeTinyFont())
        return 0;

    ResetSceneList();
    guiResetWindowPool();
    InitScreensAndIcons();
    InitShipSystems();
    ResetContactList();
    SoundPreload();
    gSoundMissionMarker = 255;
    if (gSettings.engineering)
        SelectReactorSystem();
    ReadStateFile();
    ReadCaptainSlot();
    LoadFrontEndPalette();

    // A layout in error (a file damaged, a script error) is named and the
    // screens it did not make are missing; the game goes on, and the front
    // end tells the player why a screen or a button is missing.
    const char* layouts = kLayoutScripts[LanguageIndex()];
    bool opened = true;
    const uint32_t namedBefore = ProblemsNamed().count;
    RunForgivingScriptErrors([&] { return opened = RunScriptFile(layouts); });
    if (!opened)
        ReportScriptIfNotFound(layouts);
    if (ProblemsNamed().count != namedBefore)
        TellFileTrouble(layouts, "Screens damaged: " + ProblemsNamed().last);

    MarkScriptBase();
    ResetMissionScript();
    ResMark();
    ResReleaseToMark();
    gMissionScriptPosition = kNoScriptPosition;

    if (!gSettings.missionName.empty() && !gSettings.noCommandLineMission) {
        // Looked up where the script is compiled from (its folder follows
        // from its extension), so that a mission that is there runs. One
        // that is not there leads to the front end; one that is there but
        // cannot be flown (empty, not a file, unreadable) ends the run.
        const char* failure = ScriptFileFailure(gSettings.missionName.c_str());
        if (const char* refusal = CommandLineMissionRefusal(gSettings.missionName)) {
            ReportDataFileFailure(gSettings.missionName.c_str(), (std::string(refusal) + kMissionNameRule).c_str());
            QuitProgram(kExitFailure);
        } else if (!IsMissionScriptName(gSettings.missionName)) {
            // A settings file or any other script would fly an empty mission.
            ReportDataFileFailure(gSettings.missionName.c_str(), "not a mission script (a .scr file)");
            QuitProgram(kExitFailure);
        } else if (failure && std::strcmp(failure, platform::kDataFileNotFound) == 0) {
            ReportDataFileFailure(ScriptFilePath(gSettings.missionName.c_str()).c_str(),
                                  "not found; the front end starts instead");
            gSettings.noCommandLineMission = 255;
        } else if (failure) {
            ReportDataFileFailure(ScriptFilePath(gSettings.missionName.c_str()).c_str(), failure);
            DebugMessageBox("Can't find your command-line script", "STARTUP ERROR!!!");
            QuitProgram(kExitFailure);
        }
    }

    // Every mission of the run starts its random numbers from here, where
    // a mission named on the command line starts.
    KeepMissionStartRandom();
    if (gSettings.missionName.empty() || gSettings.noCommandLineMission) {
        guiGotoScreen("FrontHome");
        gFrontEndActive = 255;
    } else {
        StartMissionClock();
        // As at a launch from the front end or a dropped script's start
        // (here it finds them where they were kept).
        SeedMissionRandom();
        BeginMissionView();
        ScriptToken* start = TokeniseScript(gSettings.missionName.c_str());
        if (!start) {
            DebugMessageBox("Can't find your command-line script", "STARTUP ERROR!!!");
            QuitProgram(kExitFailure);
        }
        gMissionScriptPosition = static_cast<uint32_t>(start - gScriptBuffers.tokens);
        EnterCommandLineMission(MissionNumberOf(gSettings.missionName));
        LeaveFrontEndPalette();
        RunScript(&gMissionScriptPosition, false);
        if (PlayFilm("zqk\\resource\\video\\navsit.smk"))
            gLoopFlags.filmMode = 1;
        GoToNavStation();
        StartFlight();
    }

    if (const Canvas screen = ScreenCanvas(); screen.pixels) {
        CanvasClear(screen, 0);
        DisplayPresent(gScreenMode);
    }
    gLoadingScreenUp = 0;
    guiClearMessageLog();
    return -1;
}

void ShutDown()
{
    if (!gSettings.intro) {
        WriteCaptainSlot();
        WriteStateFile();
    }
    SoundShutdown();
    FFRelease();
    platform::JoystickClose();
    DisplayClose();
    platform::CloseWindow();
    TraceStop();
}

namespace {

constexpr uint32_t kSimFlagModelChanged = 0x20;

// The front end's notice of a dropped file that was not used.
constexpr const char* kDroppedFileNotice = "dropped file";
constexpr int32_t kDroppedFileMessageTicks = 800;

// A dropped file that was not used is named where the player looks: the
// front end's notice along its foot, or in flight the message line.
void TellDroppedFileTrouble(const std::string& text)
{
    if (gFrontEndActive)
        TellFileTrouble(kDroppedFileNotice, text);
    else
        guiDisplayMessage(text.c_str(), kDroppedFileMessageTicks);
}

// The resource records a mission takes above the mark at most, with room
// to spare, which dropped models never take. The demo's largest, mission 8,
// holds 40 at its peak (the stock definitions' models and texts, its own
// models, schematics and texts, the stations' pictures and the star map's
// icons); twice that leaves room for a modded mission's few more and for
// the document pictures and speech that a flight may load late.
constexpr int kMissionResourceRecords = 80;

// Records that dropped models have taken since the resources were last
// released to the mark: on the front end, or in the flight.
int gDroppedModelRecords = 0;

// Why a dropped model is not used when the table has no room for it.
constexpr const char* kNoRoomForModels = "too many models dropped";

// Whether a dropped model may be loaded. One already registered takes no
// record. A new one takes one only when the records left after it still
// hold what a mission may take beside the drops (the mission flown counts
// what it holds already, the drops aside), so that no number of drops ends
// the game for want of a record, on the front end or in flight.
bool RoomForDroppedModel(const char* name)
{
    if (ResFind(name, ResType::LwoModel))
        return true;
    const int missionHolds = ResRecordCount() - ResMarkedRecordCount() - gDroppedModelRecords;
    const int missionMayTake = std::max(0, kMissionResourceRecords - missionHolds);
    return ResRecordCount() + 1 + missionMayTake <= kResRecords;
}

// A LightWave object dropped on the window (its data path) becomes the
// model of the player's ship. Its record lives until the resources are
// released to the mark: at the flight's end, or, dropped on the front end,
// when the next mission starts. In flight, one that cannot be loaded (its
// loader names why) is named on the message line, and the ship keeps its
// shape.
void DropModel(const char* name)
{
    const int recordsBefore = ResRecordCount();
    Resource* r = ResRegisterLoad(name, ResType::LwoModel);
    gDroppedModelRecords += ResRecordCount() - recordsBefore;
    auto* model = static_cast<hx_model*>(r ? r->data : nullptr);
    if (!gPlayerItem)
        return;
    if (!model) {
        TellDroppedFileTrouble("Not used (cannot be loaded): " + FileLeafOf(name));
        return;
    }
    SetItemModel(gPlayerItem, model);
    // The bounds follow the new model: the parts' radii and then the item's
    // are computed again.
    if (TDP* root = gPlayerItem->avatar ? gPlayerItem->avatar->root : nullptr) {
        root->radius = 0.0f;
        InitTDPRadius(root);
    }
    if (gPlayerItem->sim) {
        gPlayerItem->sim->radius = 0.0f;
        SetSceneItemRadius(gPlayerItem);
        gPlayerItem->sim->flags |= kSimFlagModelChanged;
    }
}

// The mission's teardown that the end screen and a dropped script share:
// conversations, sounds, the world, the contacts, the mission's script and
// resources and the 3D worlds. The document browser goes with the
// resources: its media items hold records that the release gives back, and
// that the next mission's loads take over. The bridge's state of the flight
// goes too (the message line, the viewer panel's items and models, the
// vessel orders' choice, NAV's order record, the weapons station's modes
// and slots, the comms arm's talk and the station it remembers, what the
// stations' contact rows and target panels show, where the scrolling texts
// stood), so that the next mission starts with none of it.
void TearDownMission()
{
    // The command screen's overlays and the briefing close with the flight.
    ClearCommandOverlays();
    ResetDialogue();
    SoundReleaseMission();
    ResetSimulation();
    ResetContactList();
    ReleaseMissionResources();
    ResetMissionScript();
    ResetDocuments();
    ResetMessageLine();
    ResetMessageLog();
    ResetCommsSpeaker();
    ForgetStationScreen();
    ResetStationContacts();
    ResetViewerPanel();
    ResetVesselOrders();
    ResetNavStation();
    ResetWeaponStation();
    // A turn held or a hat pressed as one flight ended is not carried into
    // the next, nor hint mode with the hint it shows.
    ResetPlayerInput();
    guiSetHintMode(false);
    guiRestartScrollingTexts();
    // The remote link's docking alignment and the wing's last reply were
    // the last flight's.
    gDockAlignment = 0.0f;
    std::memset(gWingReply, 0, sizeof gWingReply);
    // The next mission's first spot draws the spots' jitter afresh from the
    // screen's sequence, as the run's first mission does.
    ForgetJitterTable();
    ResReleaseToMark();
    gDroppedModelRecords = 0;
    gMissionScriptPosition = kNoScriptPosition;
    FreeP3DWorlds();
    ForgetLightEffects();
    ForgetStarField();
    ForgetMarkerStartPhase();
}

// The scene item of the named object symbol, or null.
SceneItem* SymbolItem(const char* name)
{
    const ScriptSymbol* symbol = FindScriptSymbol(name);
    return symbol && (symbol->type & kSymbolSceneItem) ? SymbolObject(symbol) : nullptr;
}

// Why a file named from outside the data folder is not used.
constexpr const char* kOutsideDataFolder = "it lies outside the game's data folder, and the game reads only files in it";

// Whether a host path is longer than the file system takes, as a whole or
// in one of its parts.
bool PathTooLongForFiles(std::string_view path)
{
    if (path.size() >= PATH_MAX)
        return true;
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        if (end - at > NAME_MAX)
            return true;
        at = end + 1;
    }
    return false;
}

// Whether the path ends in the three letters, ignoring case.
bool EndsWith(const char* path, const char* ending)
{
    const size_t length = std::strlen(path);
    return length >= 3 && platform::SameNameIgnoringCase(std::string_view(path + length - 3, 3), ending);
}

} // namespace

void ShowEndScreen()
{
    gLoopFlags.endOfMissionRequest = 0;
    RecordCall("ShowEndScreen");
    gMissionResult = {gScriptMission.missionSucceeded, gScriptMission.outcomeNumber, gMissionScore};
    // A mission named on the command line ends the program at its end.
    if (!gSettings.missionName.empty() && !gSettings.noCommandLineMission)
        gLoopFlags.quitRequest = 1;
    DumpShipLog();
    LoadFrontEndPalette();
    gFrontEndActive = 255;
    gDirectorOn = 0;
    RecordMissionResult();
    CloseCommsFilms();
    // The front end is no mission: the caption that named the flown one goes.
    SetMainWindowCaption(kMainWindowCaption);
    ReturnToFrontEnd();
    TearDownMission();
    ResetShipLog();
    ShutdownP3D();
    if (gSettings.demo) {
        if (const Canvas screen = ScreenCanvas(); screen.pixels) {
            CanvasClear(screen, 0);
            DisplayPresent(gScreenMode);
            DisplayLock(gScreenMode);
            ShowPicture(kEndScreen, ScreenCanvas());
            DisplayPresent(gScreenMode);
            // The picture waits for a key even when the mission's end also
            // ends the program; closing the window still ends the wait.
            const uint8_t endsProgram = gLoopFlags.quitRequest;
            gLoopFlags.quitRequest = 0;
            while (KeyQueueCount() == 0 && !gLoopFlags.quitRequest)
                PumpMessages();
            gLoopFlags.quitRequest |= endsProgram;
            DisplayLock(gScreenMode);
            CanvasClear(ScreenCanvas(), 0);
            DisplayPresent(gScreenMode);
        }
    }
}

void StartFlight()
{
    gInterpreter.missionPause = 0;
    // The notice of a dropped file that was not used was about the flight or
    // front end that the player has left.
    EndFileTrouble(kDroppedFileNotice);
    // The mission's start released the resources to the mark, the front
    // end's dropped models with them.
    gDroppedModelRecords = 0;
    // Engineering opens on the reactor in every flight, as in the first.
    if (gSettings.engineering)
        SelectReactorSystem();
    ResetCameras();
    gExternalView = 0;
    gFreezeView = 0;
    InitTDPRadii();
    InitSceneItemRadii();
    // The mission's cameras: the player's eye, and the weapons camera with
    // its step and its empty second routine.
    gPlayerCamera = SymbolItem("CamPly");
    gWeaponCamera = SymbolItem("CamWep");
    if (SceneItem* weapons = gWeaponCamera) {
        weapons->control = WeaponCameraStep;
        weapons->perFrame = NullCameraStep;
    }
    gTargetCamera = CreateCameraItem(gPlayerItem, TargetCamera);
    Weapon* mount = gPlayerItem && gPlayerItem->sim ? gPlayerItem->sim->currentWeapon : nullptr;
    if (mount) {
        gWeaponViewMount = mount;
        SetupFiringArc(&gWeaponViewArc, mount->directionCode);
    }
    BuildCockpitHud();
    guiClearMessageLog();
    SoundPlay(0, kEngineLoopVolume, 0, 0, 1);
    SoundPlay(2, platform::kAudioSilent, 0, 0, 1);
    MarkFlightStartForStateDump();
}

void HandleDroppedFile(const char* path)
{
    if (!path)
        return;
    const bool object = EndsWith(path, "LWO"), film = EndsWith(path, "SMK"), mission = EndsWith(path, "SCR");
    if (!object && !film && !mission)
        return;
    // A file the game cannot use is named with why, and the mission being
    // flown goes on: one whose path the file system cannot take, one from
    // outside the game's data folder (every data path is read below it),
    // a mission script that cannot be read or compiled, or a model that
    // would leave the resource table too few records for a mission. The
    // script is compiled aside before anything of the flight goes, so that
    // one with an error leaves the flight as it was.
    const std::string name = platform::DataPathOfHostFile(path);
    const char* kind = object ? "object" : film ? "film"
                                                : "mission";
    const bool tooLong = PathTooLongForFiles(path);
    const bool outside = !tooLong && platform::DataPathLeavesDataFolder(name);
    const char* failure = tooLong   ? "its path is too long for the file system"
                          : outside ? kOutsideDataFolder
                          : mission ? ScriptFileFailure(name.c_str())
                                    : nullptr;
    if (!failure && object && !RoomForDroppedModel(name.c_str()))
        failure = kNoRoomForModels;
    if (failure) {
        DebugPrintf("Kelvandrist: cannot use the dropped %s %s: %s; the mission flown goes on\n", kind, path, failure);
        TellDroppedFileTrouble(std::string("Not used (") +
                               (tooLong ? "path too long" : outside ? "outside the data folder"
                                                                    : failure) +
                               "): " + FileLeafOf(path));
        return;
    }
    if (mission) {
        if (const std::string fault = CheckScriptCompiles(name.c_str(), kStockScript); !fault.empty()) {
            DebugPrintf("Kelvandrist: cannot use the dropped %s %s: %s; the mission flown goes on\n", kind, path,
                        fault.c_str());
            TellDroppedFileTrouble("Not flown: " + FileLeafOf(fault));
            return;
        }
    }
    // A file that is used ends the notice of one that was not.
    EndFileTrouble(kDroppedFileNotice);
    if (object) {
        DropModel(name.c_str());
    } else if (film) {
        if (PlayFilm(name.c_str()))
            gLoopFlags.filmMode = 1;
    } else {
        EndFileTrouble(kMissionScriptNotice);
        // The mission flown ends as at its end screen, less its result and
        // the front end: its films, its world and script, and the 3D view.
        // The dropped one then starts as a mission named on the command
        // line does: a fresh 3D view, the stock definitions, the game's
        // palette, its script to its first wait, the NAV station. Dropped
        // on the front end, it is flown as well.
        CloseCommsFilms();
        ForgetLastFilm();
        TearDownMission();
        ShutdownP3D();
        EnterMissionOutsideCareer(MissionNumberOf(name));
        SeedMissionRandom();
        // The drop comes between frames, and the last frame's time was not
        // the mission's: nothing of it counts at the mission's start (its
        // clock in its scripts' first runs, its contacts' blinks), as
        // nothing does at the start of a mission named on the command line,
        // before the first frame. The next frame times itself afresh.
        gFrameClock.frameTicks = 0;
        gFrameClock.rawFrameTicks = 0;
        gFrameClock.frameSeconds = 0.0f;
        BeginMissionView();
        LeaveFrontEndPalette();
        // Compiled for real, the script may still meet what the check could
        // not see (the file changed since): the flight is gone by then, so
        // the mission ends at once, to the front end, where its fault is
        // named. On a run that ends with its mission (one named on the
        // command line) the run ends with it, as a failure: the error's box
        // has named it, as a command-line mission's error is named.
        ScriptToken* start = nullptr;
        std::string fault;
        const uint32_t namedBefore = ProblemsNamed().count;
        bool boxed = true;
        if (!RunForgivingScriptErrors([&] { return (start = TokeniseScript(name.c_str())) != nullptr; })) {
            boxed = ProblemsNamed().count != namedBefore;
            fault = boxed ? ProblemsNamed().last : name + ": cannot be read";
            DebugPrintf("Kelvandrist: cannot fly the dropped mission %s: %s\n", path, fault.c_str());
        } else {
            gMissionScriptPosition = static_cast<uint32_t>(start - gScriptBuffers.tokens);
            RunMissionScriptStep([] { RunScript(&gMissionScriptPosition, false); });
        }
        GoToNavStation();
        StartFlight();
        gFrontEndActive = 0;
        if (!fault.empty()) {
            TellFileTrouble(kDroppedFileNotice, "Not flown: " + FileLeafOf(fault));
            gLoopFlags.endOfMissionRequest = 255;
            if (!gSettings.missionName.empty() && !gSettings.noCommandLineMission) {
                if (!boxed)
                    DebugMessageBox(("Not flown: " + fault).c_str(), "Dropped mission");
                FailRun();
            }
        }
    }
}

bool LookAtTarget(SceneItem* object)
{
    Sim* sim = object ? object->sim : nullptr;
    SceneItem* target = sim ? sim->target.Get() : nullptr;
    if (!target || !target->sim)
        return false;
    const WorldPosition& own = sim->position;
    const WorldPosition& aim = target->sim->position;
    Vector3 forward{static_cast<float>(aim.x - own.x), static_cast<float>(aim.y - own.y),
                    static_cast<float>(aim.z - own.z)};
    if (VecNormalise(forward) == 0.0f)
        return false; // on the target: no direction to face
    Vector3 side{};
    VecCross(forward, Vector3{0.0f, -1.0f, 0.0f}, side);
    if (VecNormalise(side) == 0.0f) {
        // Straight up or down: the side axis is taken from world X instead.
        VecCross(forward, Vector3{1.0f, 0.0f, 0.0f}, side);
        VecNormalise(side);
    }
    Vector3 up{};
    VecCross(forward, side, up);
    const Vector3 rows[3] = {side, up, forward};
    for (int r = 0; r < 3; ++r) {
        sim->matrix.m[r * 4] = rows[r].x;
        sim->matrix.m[r * 4 + 1] = rows[r].y;
        sim->matrix.m[r * 4 + 2] = rows[r].z;
    }
    return true;
}
