// The resource, definition and configuration statements: each one's effect
// on symbols, resources, the text table, the key map, options and folders,
// run from script text over a scratch data tree.
#include "interp_fixture.h"

#include "script/configstatements.h"
#include "script/keywords.h"
#include "system/calltrace.h"
#include "system/canvas.h"
#include "system/datalocation.h"
#include "system/display.h"
#include "system/res/font.h"
#include "system/res/pcx.h"
#include "system/res/resman.h"
#include "system/settings.h"
#include "system/text.h"
#include "tools/lwob_writer.h"
#include "ui/screens.h"
#include "ui/windows.h"
#include "view/lwoloader.h"
#include "view/viewstart.h"
#include "world/playerinput.h"
#include "world/responses.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class ConfigStatementTest : public InterpTest {
protected:
    void SetUp() override
    {
        InterpTest::SetUp();
        ResInit();
        saved_ = gSettings;
        savedGamma_ = gDisplayGamma;
        savedVideo_ = gVideoFolder;
        savedSpeech_ = gSpeechFolder;
        // Arrays cannot be assigned, so the three level-of-detail thresholds are copied as bytes;
        // TearDown copies them back the same way.
        std::memcpy(savedLod_, gLodThresholds, sizeof savedLod_);
        // The same file name sits in the English, French and German text folders with a different
        // word in each, so the word a statement loads shows which folder gSettings.language chose
        // (0, 1 and 2 in RegloadTakesTheLanguageTextFolderForTexts).
        WriteFile("zqk/resource/text/hello.txt", "Hello");
        WriteFile("zqk/resource/frn_/hello.txt", "Bonjour");
        WriteFile("zqk/resource/ger_/hello.txt", "Hallo");
    }
    void TearDown() override
    {
        gSettings = saved_;
        gDisplayGamma = savedGamma_;
        gVideoFolder = savedVideo_;
        gSpeechFolder = savedSpeech_;
        std::memcpy(gLodThresholds, savedLod_, sizeof savedLod_);
        // The text table and key map are cleared rather than restored from a copy. The two flight
        // keys are set to fixed values because the key-script test zeroes the whole flight-key
        // array.
        std::memset(gTextTable, 0, sizeof gTextTable);
        std::memset(gKeyMap, 0, sizeof gKeyMap);
        gFlightKeys[kKeyForward] = 0x39;
        gFlightKeys[kKeyReverse] = 0x36;
        ResShutdown();
        InterpTest::TearDown();
    }

    // Runs `text` and checks that it ran through to its end.
    void Run(const std::string& text)
    {
        // The base Run returns where the script stopped. If that token is not END, a statement
        // stopped the script early, and the failing text is printed with the check.
        EXPECT_EQ(ScriptTokenAt(InterpTest::Run(text)).id, kw::END) << text;
    }

    // A resource symbol holding a new zeroed block of that many bytes.
    static Resource* GiveBlock(const char* name, std::size_t size)
    {
        // The name must already be a declared symbol, for example through RESOURCE; otherwise
        // FindScriptSymbol finds nothing, the check fails and the block is returned without being
        // attached.
        Resource* record = ResAllocSized(0, static_cast<int32_t>(size));
        ScriptSymbol* symbol = FindScriptSymbol(name);
        EXPECT_NE(symbol, nullptr) << name;
        if (symbol && record)
            symbol->value = record;
        return record;
    }

    // An 8 x 6 picture resource: pixel (x, y) is y * 8 + x, 0 down the
    // left column (the transparent colour).
    static Raster* GivePicture(const char* name)
    {
        // The pixels go straight after the Raster header inside the block RasterBlockSize(8, 6)
        // sizes. Pixel i takes the value i unless i % 8 == 0, so (1, 1) holds 9 and (0, 2) holds
        // 0.
        Resource* record = GiveBlock(name, RasterBlockSize(8, 6));
        auto* picture = static_cast<Raster*>(record->data);
        picture->pixels = reinterpret_cast<uint8_t*>(picture + 1);
        picture->width = 8;
        picture->height = 6;
        for (int i = 0; i < 48; ++i)
            picture->pixels[i] = static_cast<uint8_t>(i % 8 == 0 ? 0 : i);
        return picture;
    }

    // A font resource whose every character is a 1 x 1 blank except "A",
    // a 2 x 2 glyph of ink 40, 0 / 100, 200.
    static RasterFont* GiveFont(const char* name)
    {
        // The block holds the RasterFont header, then two Raster headers, each followed by 8 bytes
        // of room for its pixels: one header for the shared blank and one for 'A'.
        Resource* record = GiveBlock(name, sizeof(RasterFont) + 2 * (sizeof(Raster) + 8));
        auto* font = static_cast<RasterFont*>(record->data);
        auto* blank = reinterpret_cast<Raster*>(font + 1);
        // 'A' starts after the blank's header and the blank's 8 pixel bytes, so the two glyphs
        // never overlap.
        auto* a = reinterpret_cast<Raster*>(reinterpret_cast<uint8_t*>(blank) + sizeof(Raster) + 8);
        *blank = {reinterpret_cast<uint8_t*>(blank + 1), 1, 1, 0, 0};
        *a = {reinterpret_cast<uint8_t*>(a + 1), 2, 2, 0, 1};
        const uint8_t ink[] = {40, 0, 100, 200};
        std::memcpy(a->pixels, ink, sizeof ink);
        // Every character except 'A' points at the same blank raster. 'A' is 3 wide and every
        // other character is 2 wide.
        for (int c = 0; c < kFontChars; ++c) {
            font->glyphs[c] = c == 'A' ? a : blank;
            font->widths[c] = c == 'A' ? 3 : 2;
        }
        font->height = 4;
        return font;
    }

    // A path that cannot be opened leaves the stream failed, and the result is then an empty
    // vector.
    static std::vector<uint8_t> ReadBytes(const char* path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static Resource* SymbolResource(const char* name)
    {
        // Returns null only when the name is not a symbol. The value is cast to a Resource
        // whatever the symbol's type.
        const ScriptSymbol* symbol = FindScriptSymbol(name);
        return symbol ? static_cast<Resource*>(symbol->value) : nullptr;
    }

    Settings saved_;
    float savedGamma_ = 1.0f;
    std::string savedVideo_, savedSpeech_;
    float savedLod_[3] = {};
};

TEST_F(ConfigStatementTest, DefinitionsGiveEverySymbolOnTheLineItsType)
{
    // Each definition word may name several symbols on its line. DEFINE takes name and quoted-text
    // pairs and stores the text as the symbol's value.
    Run("MODEL ma mb\nSCENEITEM sa\n3DP pa\nVAR va vb\nWINDOW wa\nRESOURCE ra\nORDERNAME oa\n2DMODEL da\n"
        "DEFINE ta \"some words\" tb \"more\"");
    const struct {
        const char* name;
        uint32_t type;
    } rows[] = {{"ma", kSymbolModel}, {"mb", kSymbolModel}, {"sa", kSymbolSceneItem}, {"pa", kSymbol3dPart}, {"va", kSymbolNumber}, {"vb", kSymbolNumber}, {"wa", kSymbolWindow}, {"ra", kSymbolResource}, {"oa", kSymbolOrderName}, {"da", kSymbol2dModel}, {"ta", kSymbolData}, {"tb", kSymbolData}};
    for (const auto& row : rows) {
        const ScriptSymbol* symbol = FindScriptSymbol(row.name);
        ASSERT_NE(symbol, nullptr) << row.name;
        EXPECT_EQ(symbol->type, row.type) << row.name;
    }
    // A scene item is only declared here, so its value stays null until something is placed in it.
    EXPECT_EQ(FindScriptSymbol("sa")->value, nullptr);
    EXPECT_STREQ(static_cast<const char*>(FindScriptSymbol("ta")->value), "some words");
    EXPECT_STREQ(static_cast<const char*>(FindScriptSymbol("tb")->value), "more");
}

TEST_F(ConfigStatementTest, AnObjectDeclaredAnythingElseForgetsItsHandle)
{
    Run("SCENEITEM held");
    ScriptSymbol* symbol = FindScriptSymbol("held");
    ASSERT_NE(symbol, nullptr);
    // The value is set by hand so that there is a non-null handle for the RESOURCE redeclaration
    // to clear.
    symbol->value = reinterpret_cast<void*>(uintptr_t{0x5F40002}); // a scene item's handle
    Run("RESOURCE held");
    EXPECT_EQ(symbol->type, kSymbolResource);
    // A cleared value keeps the old handle from being read as a resource record.
    EXPECT_EQ(symbol->value, nullptr);
    EXPECT_EQ(SymbolResource("held"), nullptr);
}

TEST_F(ConfigStatementTest, RegloadTakesTheLanguageTextFolderForTexts)
{
    const struct {
        uint16_t language;
        const char* text;
    } rows[] = {{0, "Hello"}, {1, "Bonjour"}, {2, "Hallo"}};
    for (const auto& row : rows) {
        // Each round starts the resource manager again and ends with ResetMissionScript, so
        // "greeting" is declared and loaded afresh for each language.
        ResInit();
        gSettings.language = row.language;
        Run(R"(REGLOAD greeting "zqk\resource\text\hello.txt" TXT2TXT)");
        Resource* record = SymbolResource("greeting");
        ASSERT_NE(record, nullptr) << row.language;
        EXPECT_STREQ(static_cast<const char*>(record->data), row.text);
        // The built-in last-resource symbol follows the record REGLOAD made.
        EXPECT_EQ(gBuiltinSymbols.lastResource->value, record);
        EXPECT_EQ(FindScriptSymbol("greeting")->type, kSymbolResource);
        ResetMissionScript();
    }
}

// REGISTER takes the language's own text when there is one, and the
// English one when the language has none; UNLOAD, LOAD and LOCK work on it.
TEST_F(ConfigStatementTest, RegisterTakesTheLanguagesTextWhenThereIsOneAndUnloadLockWork)
{
    // Language 2 has no english.txt in its folder, so REGISTER falls back to the English text
    // folder.
    gSettings.language = 2;
    WriteFile("zqk/resource/text/english.txt", "Only English");
    Run(R"(REGISTER only "zqk\resource\text\english.txt" TXT2TXT)");
    ASSERT_NE(SymbolResource("only"), nullptr);
    EXPECT_STREQ(static_cast<const char*>(ResGet(SymbolResource("only"))), "Only English");
    Run(R"(REGISTER greeting "zqk\resource\text\hello.txt" TXT2TXT)");
    Resource* record = SymbolResource("greeting");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(static_cast<const char*>(record->data), "Hallo");
    // UNLOAD frees the data but keeps the record. LOAD later refills that same record, which is
    // why the pointer from before stays valid.
    Run("UNLOAD greeting");
    EXPECT_EQ(record->data, nullptr);
    Run("LOAD greeting\nLOCK greeting");
    EXPECT_STREQ(static_cast<const char*>(record->data), "Hallo");
    // LOCK sets modelFlag to 255 and UNLOCK sets it back to 0.
    EXPECT_EQ(record->modelFlag, 255);
    Run("UNLOCK greeting");
    EXPECT_EQ(record->modelFlag, 0);
}

// What start-up loaded lies below the resource mark and stays for the run:
// a mission that unloads it (as a modder's UNLOAD RFont does) is told so
// and the data stays where it was, however the mission locks, unlocks and
// loads it, so the record never points into the space that the mission's
// end gives back to the next mission's resources.
TEST_F(ConfigStatementTest, AResourceLoadedAtStartUpStaysLoadedWhateverAMissionDoesWithIt)
{
    WriteFile("zqk/resource/text/startup.txt", "From start-up");
    WriteFile("zqk/resource/text/mission.txt", std::string(300, 'm'));
    // "Early" is registered before ResMark, so its data lies below the mark, as start-up data
    // does.
    Run("RESOURCE Early\n"
        R"(REGISTER Early "zqk\resource\text\startup.txt" TXT2TXT)");
    Resource* record = SymbolResource("Early");
    ASSERT_NE(record, nullptr);
    const void* data = record->data;
    ASSERT_NE(data, nullptr);
    // ResMark fixes the point that ResReleaseToMark gives space back to. Everything loaded after
    // it counts as the mission's.
    ResMark();
    for (int mission = 0; mission < 2; ++mission) {
        SCOPED_TRACE(mission);
        ::testing::internal::CaptureStderr();
        Run("UNLOAD Early\nLOCK Early\nUNLOCK Early\nLOAD Early");
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("UNLOAD Early not done: zqk\\resource\\text\\startup.txt was loaded at start-up"),
                  std::string::npos)
            << said;
        EXPECT_EQ(record->data, data);
        // The mission's end, as the end screen has it; the next mission's
        // text then takes the space given back.
        ReleaseMissionResources();
        // The mission's end is replayed in this order: mission resources are released first, then
        // the space above the mark is given back.
        ResReleaseToMark();
        // The 300-byte text is loaded into the space just given back. If Early's data had been
        // moved above the mark, this text would overwrite it.
        Run(R"(REGISTER Later "zqk\resource\text\mission.txt" TXT2TXT)");
        EXPECT_EQ(ResGet(record), data);
        EXPECT_STREQ(static_cast<const char*>(ResGet(record)), "From start-up");
        // Giving the space back again lets the second round start from the same mark.
        ResReleaseToMark();
    }
}

TEST_F(ConfigStatementTest, AMissionsWireframeIsFreedWithItsResourcesMissionAfterMission)
{
    // A one-triangle LWOB object is written into the scratch tree for LWO2WRI to load.
    lwob::Object triangle;
    const int16_t surface = triangle.AddSurface({"Hull", {}});
    triangle.polygons.push_back({{triangle.Point(0, 0, 0), triangle.Point(1, 0, 0), triangle.Point(0, 1, 0)}, surface});
    const std::vector<uint8_t> bytes = lwob::Write(triangle);
    WriteFile("zqk/resource/shapes/wire.lwo", std::string(bytes.begin(), bytes.end()));
    ResMark();
    for (int mission = 0; mission < 2; ++mission) {
        Run(R"(REGISTER wire "zqk\resource\shapes\wire.lwo" LWO2WRI)");
        Resource* record = SymbolResource("wire");
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->data, nullptr);
        // The triangle's three sides give three edges.
        EXPECT_EQ(static_cast<WireShape*>(record->data)->edgeCount, 3);
        // The mission's end, as the end screen has it.
        ResetMissionScript();
        ResReleaseToMark();
    }
    // A wireframe left unfreed is reported by LeakSanitizer as the test
    // program ends.
}

TEST_F(ConfigStatementTest, StringFillsTheTextTableAndChecksItsIndex)
{
    gSettings.language = 1;
    // The index 209.7 is truncated to 209. Language 1 makes the French text fill that entry.
    Run(R"(STRING 209.7 "zqk\resource\text\hello.txt" TXT2TXT)");
    ASSERT_NE(gTextTable[209], nullptr);
    EXPECT_STREQ(gTextTable[209], "Bonjour");

    // -1, 512 and 99999999 are all refused with a syntax error, while 209 is accepted.
    for (const char* bad : {"-1", "512", "99999999"}) {
        const ScriptStop stop =
            RunUntilStop(std::string("STRING ") + bad + R"( "zqk\resource\text\hello.txt" TXT2TXT)");
        EXPECT_EQ(stop.title, "SCRIPT Syntax Error") << bad;
        EXPECT_NE(stop.text.find("STRING number out of range"), std::string::npos) << bad;
    }
    // STRING reports an unknown method under REGLOAD's name, and REGISTER reports it under its
    // own.
    EXPECT_NE(RunUntilStop(R"(STRING 3 "zqk\resource\text\hello.txt" ON)").text.find("REGLOAD Unrecognized METHOD"),
              std::string::npos);
    EXPECT_NE(RunUntilStop(R"(REGISTER r "zqk\resource\text\hello.txt" OFF)").text.find("REGISTER Unrecognized METHOD"),
              std::string::npos);
}

TEST_F(ConfigStatementTest, GenesisStartsTheSurfaceImpactCountAgain)
{
    // The count is set non-zero first, so that the reset to 0 can be seen even though GENESIS then
    // fails.
    gCrashCount = 5;
    // The fixture's tree has no universe: the count starts again before
    // the universe is looked for.
    EXPECT_EQ(RunUntilStop("GENESIS").text, "Can't load planetary systems...");
    EXPECT_EQ(gCrashCount, 0);
}

// Each demo key-binding script, saved without the line feed at the end of
// its last line (as many editors save), binds what the whole file binds;
// without its last line it would not.
TEST_F(ConfigStatementTest, AKeyScriptWithoutItsLastLineFeedBindsWhatTheWholeFileBinds)
{
    for (const char* name : {"keybind.scr", "keybind2.scr"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::filesystem::path(KV_SOURCE_DIR) / "data/zqk/resource/scripts/init" / name,
                         std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The test only means something when the file as stored ends with a line feed.
        ASSERT_EQ(whole.back(), '\n');
        // Bindings is a snapshot of the whole key map and the flight keys, compared byte by byte.
        struct Bindings {
            int16_t keys[kKeyMapLayers][kKeyMapScanCodes];
            uint8_t flight[kFlightKeyCount];
            bool operator==(const Bindings& o) const
            {
                return std::memcmp(keys, o.keys, sizeof keys) == 0 && std::memcmp(flight, o.flight, sizeof flight) == 0;
            }
        };
        // Both tables are zeroed before each run, so the snapshot holds only what this text binds.
        // If tokenising fails, the position check fails.
        auto bind = [&](const std::string& text) {
            std::memset(gKeyMap, 0, sizeof gKeyMap);
            std::memset(gFlightKeys, 0, sizeof gFlightKeys);
            WriteFile("zqk/resource/scripts/init/keys.scr", text);
            uint32_t position = kNoScriptPosition;
            if (ScriptToken* start = TokeniseScript("zqk\\resource\\scripts\\init\\keys.scr"))
                position = static_cast<uint32_t>(start - gScriptBuffers.tokens);
            EXPECT_NE(position, kNoScriptPosition);
            RunScript(&position, false);
            Bindings b;
            std::memcpy(b.keys, gKeyMap, sizeof b.keys);
            std::memcpy(b.flight, gFlightKeys, sizeof b.flight);
            return b;
        };
        const Bindings asWhole = bind(whole);
        // Dropping only the final line feed must give the same bindings.
        EXPECT_TRUE(bind(whole.substr(0, whole.size() - 1)) == asWhole);
        // rfind from size - 2 finds the line feed that ends the next-to-last line. For "A\nB\n",
        // size 4, it finds index 1, so substr keeps "A\n" and the whole last line is dropped.
        EXPECT_FALSE(bind(whole.substr(0, whole.rfind('\n', whole.size() - 2) + 1)) == asWhole);
    }
}

TEST_F(ConfigStatementTest, BindKeyBindsInItsLayerAndRefusesIndicesOffTheMap)
{
    // The optional third number on BINDKEY is the layer, and without it layer 0 is used.
    // BINDKEYTHR sets the forward key and then the reverse key.
    Run("BINDKEY 30 5\nBINDKEY 30 6 2\nBINDKEY 255 7 1\nBINDKEYTHR 42 43");
    EXPECT_EQ(gKeyMap[0][30], 5);
    EXPECT_EQ(gKeyMap[2][30], 6);
    EXPECT_EQ(gKeyMap[1][255], 7);
    EXPECT_EQ(gFlightKeys[kKeyForward], 42);
    EXPECT_EQ(gFlightKeys[kKeyReverse], 43);
    // Key 255 and layer 2 are accepted; key 256, a negative key and layers 3 and -1 are refused.
    EXPECT_NE(RunUntilStop("BINDKEYTHR 42 256").text.find("BINDKEYTHR key out of range"), std::string::npos);
    for (const char* bad : {"BINDKEY 256 1", "BINDKEY -1 1", "BINDKEY 10 1 3", "BINDKEY 10 1 -1"}) {
        const ScriptStop stop = RunUntilStop(bad);
        EXPECT_NE(stop.text.find("BINDKEY key or layer out of range"), std::string::npos) << bad;
    }
}

TEST_F(ConfigStatementTest, SettingsLanguageFoldersGammaAndDetail)
{
    // ENGINEERING and CONSOLE flip their settings bitwise, so the values before the run are kept
    // to compare against their complements.
    const uint8_t engineering = gSettings.engineering;
    const uint8_t console = gSettings.console;
    Run("GERMAN\nGAMMA 1.5\nLOD_SWAP 12 30\nENGINEERING\nCONSOLE\n"
        R"(VIDEODIR "D:zqk\resource\video")"
        "\n"
        R"(DIALOGUEDIR "speech")");
    EXPECT_EQ(gSettings.language, 2);
    EXPECT_FLOAT_EQ(gDisplayGamma, 1.5f);
    EXPECT_FLOAT_EQ(gLodThresholds[0], 12.0f);
    EXPECT_FLOAT_EQ(gLodThresholds[1], 30.0f);
    // With only two LOD_SWAP numbers given, the third threshold becomes 0.
    EXPECT_FLOAT_EQ(gLodThresholds[2], 0.0f); // absent third
    EXPECT_EQ(gSettings.engineering, static_cast<uint8_t>(~engineering));
    EXPECT_EQ(gSettings.console, static_cast<uint8_t>(~console));
    // The folder texts are stored as written, backslashes and drive prefix included.
    EXPECT_EQ(gVideoFolder, "D:zqk\\resource\\video");
    EXPECT_EQ(gSpeechFolder, "speech");
    Run("FRENCH\nLOD_SWAP 1 2 3");
    EXPECT_EQ(gSettings.language, 1);
    EXPECT_FLOAT_EQ(gLodThresholds[2], 3.0f);
    Run("ENGLISH");
    EXPECT_EQ(gSettings.language, 0);
}

TEST_F(ConfigStatementTest, PlacementModeWords)
{
    // RELATIVE sets the placement mode to 0 even when it is followed by a name; ABSOLUTE sets it
    // to 255.
    Run("RELATIVE nobody");
    EXPECT_EQ(gInterpreter.placementMode, 0);
    Run("ABSOLUTE");
    EXPECT_EQ(gInterpreter.placementMode, 255);
}

TEST_F(ConfigStatementTest, GrabRastCutsAPictureWithItsRunListUnlessOff)
{
    Run("RESOURCE pic");
    const Raster* picture = GivePicture("pic");
    // "part" cuts x 0, y 1, 3 wide and 2 high, which gives rows 0 9 10 and 0 17 18. "flat" cuts
    // from (6, 4) and gives 38 39 46 47.
    Run("GRABRAST part pic 0 1 3 2\nGRABRAST flat pic 6 4 2 2 OFF");

    Resource* partRecord = SymbolResource("part");
    ASSERT_NE(partRecord, nullptr);
    EXPECT_EQ(gBuiltinSymbols.lastResource->value, SymbolResource("flat"));
    const auto* part = static_cast<const Raster*>(partRecord->data);
    ASSERT_EQ(part->width, 3);
    ASSERT_EQ(part->height, 2);
    EXPECT_EQ(part->pixels, reinterpret_cast<const uint8_t*>(part + 1));
    EXPECT_EQ(std::vector<uint8_t>(part->pixels, part->pixels + 6), (std::vector<uint8_t>{0, 9, 10, 0, 17, 18}));
    // The run list behind the pixels is the one the sprite code builds.
    std::vector<uint8_t> runs(SpriteRunsSize(*part, 0));
    ASSERT_GT(SpriteBuildRuns(*part, runs, 0), 0u);
    // The run list stored in the record starts 8 bytes past the start of the pixels, after the 6
    // pixel bytes.
    const uint8_t* stored = part->pixels + 8;
    EXPECT_EQ(std::vector<uint8_t>(stored, stored + runs.size()), runs);

    const auto* flat = static_cast<const Raster*>(SymbolResource("flat")->data);
    EXPECT_EQ(std::vector<uint8_t>(flat->pixels, flat->pixels + 4), (std::vector<uint8_t>{38, 39, 46, 47}));
    // OFF leaves the run list out, so that record is smaller.
    EXPECT_LT(SymbolResource("flat")->size, partRecord->size);
    EXPECT_EQ(picture->pixels[9], 9); // the source is left alone

    // No source data, or an empty size: nothing is made.
    void* last = gBuiltinSymbols.lastResource->value;
    Run("RESOURCE none\nGRABRAST a none 0 0 2 2\nGRABRAST b pic 0 0 0 3");
    EXPECT_EQ(gBuiltinSymbols.lastResource->value, last);
    EXPECT_NE(SymbolResource("a"), SymbolResource("flat"));
}

TEST_F(ConfigStatementTest, SaveRastWritesThePictureAsPcx)
{
    // A 1 x 1 picture with a known palette (i * 5, wrapping at 256) is saved as the art folder's
    // klvstd.pcx. The palette check after SAVERAST shows the saved picture's palette matches this
    // file's.
    uint8_t standard[768];
    for (int i = 0; i < 768; ++i)
        standard[i] = static_cast<uint8_t>(i * 5);
    const uint8_t one = 0;
    std::filesystem::create_directories("zqk/resource/art");
    PcxImage* klv = PcxFromPixels(nullptr, 0, &one, 1, 1, standard);
    const bool written = PcxSave("zqk\\resource\\art\\klvstd.pcx", klv);
    PcxFree(klv);
    ASSERT_TRUE(written);

    Run("RESOURCE pic\nRESOURCE none");
    const Raster* picture = GivePicture("pic");
    Run("SAVERAST pic \"pic.pcx\"\nSAVERAST none \"none.pcx\"");
    PcxImage* saved = PcxLoad("pic.pcx");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->width, 8);
    EXPECT_EQ(saved->height, 6);
    EXPECT_EQ(std::vector<uint8_t>(saved->pixels, saved->pixels + 48),
              std::vector<uint8_t>(picture->pixels, picture->pixels + 48));
    EXPECT_EQ(saved->palette[30], standard[30]);
    PcxFree(saved);
    // A resource with no data writes no file.
    EXPECT_FALSE(std::filesystem::exists("none.pcx"));
}

TEST_F(ConfigStatementTest, SaveFntWritesTheFontAndMapFntRecoloursIt)
{
    Run("RESOURCE font\nRESOURCE pal\nRESOURCE inverse");
    RasterFont* font = GiveFont("font");
    auto* palette = static_cast<PaletteEntry*>(GiveBlock("pal", 256 * sizeof(PaletteEntry))->data);
    // The grey palette makes colour i equal to red, green and blue i, so the inverse table finds a
    // colour for any mix.
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    auto* inverse = static_cast<uint8_t*>(GiveBlock("inverse", kInverseColourTableSize)->data);
    BuildInverseColourTable(palette, inverse);

    Run("SAVEFNT font \"plain.fon\"");
    const std::vector<uint8_t> saved = ReadBytes("plain.fon");
    // SAVEFNT writes exactly the bytes FontFileBytes gives for the Fon format.
    EXPECT_EQ(saved, FontFileBytes(*font, FontFile::Fon));
    ASSERT_FALSE(saved.empty());

    // Half the red, full green and blue: the grey ink moves to the colour
    // the inverse table gives for it; background stays.
    std::vector<uint8_t> expected(4);
    // Ink of 16 or below is treated as background and kept. Other ink is looked up with red ink /
    // 2 and full green and blue, packed red low, so ink 100 looks up (50, 100, 100).
    for (int i = 0; i < 4; ++i) {
        const uint8_t ink = font->glyphs['A']->pixels[i];
        expected[static_cast<std::size_t>(i)] =
            ink <= 16 ? ink : inverse[InverseColourIndex(static_cast<uint32_t>(ink / 2) | ink << 8 | ink << 16)];
    }
    Run("MAPFNT font pal inverse 128 256 256");
    const uint8_t* a = font->glyphs['A']->pixels;
    EXPECT_EQ(std::vector<uint8_t>(a, a + 4), expected);
    // The 200 ink must move, which shows MAPFNT changed the glyph and not only reproduced it.
    EXPECT_NE(expected[3], 200);

    // Without a font nothing is written.
    Run("RESOURCE nofont\nSAVEFNT nofont \"none.fon\"");
    EXPECT_FALSE(std::filesystem::exists("none.fon"));
}

TEST_F(ConfigStatementTest, TransTabBuildsTheBlendTablesInAColourMapSizedBlock)
{
    // One RESOURCE line declares all four names; "none" is given no block.
    Run("RESOURCE tables small pal none");
    uint8_t* tables = static_cast<uint8_t*>(GiveBlock("tables", kBlendTablesSize)->data);
    GiveBlock("small", kBlendTablesSize - 1);
    GiveBlock("pal", 256 * sizeof(PaletteEntry));
    const GlowTables saved = gGlowTables;
    // The 0xAA fill means an unbuilt table cannot pass the check.
    std::memset(tables, 0xAA, kBlendTablesSize);
    // Level 15 of table 9 leaves every colour as it is once built.
    auto built = [&] {
        // Each table holds 16 levels of 256 bytes, so table 9, level 15 starts at (9 * 16 + 15) *
        // 256 = 40704.
        for (int q = 0; q < 256; ++q)
            if (tables[(9 * 16 + 15) * 256 + q] != q)
                return false;
        return true;
    };
    // No palette data, or a block smaller than the tables: nothing is built.
    Run("TRANSTAB tables none\nTRANSTAB small pal");
    EXPECT_FALSE(built());
    // The glow tables keep their old blend pointer until a build succeeds; after that they point
    // into the given block.
    EXPECT_EQ(gGlowTables.blend, saved.blend);
    Run("TRANSTAB tables pal");
    EXPECT_TRUE(built());
    EXPECT_EQ(gGlowTables.blend, tables);
    // Restoring the saved tables keeps later tests from using this test's block.
    gGlowTables = saved;
}

TEST_F(ConfigStatementTest, WinHelpGivesTheWindowItsHelpNumber)
{
    Run("WINDOW helpWin emptyWin");
    // The window lives on the stack, so the symbol's value is cleared before the test returns.
    WindowHandle window{};
    FindScriptSymbol("helpWin")->value = &window;
    // 17.9 becomes 17. emptyWin has no window, and Run's END check shows that the statement leaves
    // it alone without stopping the script.
    Run("WINHELP helpWin 17.9\nWINHELP emptyWin 3");
    EXPECT_EQ(window.messageText, 17);
    Run("WINHELP helpWin -1");
    EXPECT_EQ(window.messageText, -1);
    FindScriptSymbol("helpWin")->value = nullptr;
}

// A screen whose set-up binds nothing.
void NoScreenSetup() {}

TEST_F(ConfigStatementTest, BriefingYieldsOneFrameThenRequestsADeclaredBriefing)
{
    uint32_t position = Compile("BRIEFING 0\nBRF_DECLARE\nBRF_BEGIN\nBRF_END\nEND\n");
    // The station starts at 0 and a COM screen is registered, so the change to station 1 and to
    // that screen can be seen after the briefing request.
    CurrentStation = 0;
    guiResetWindowPool();
    guiRegisterScreen("COM", NoScreenSetup, nullptr);
    // The first run yields a frame and leaves the position on BRIEFING with nothing requested. The
    // second run moves past it and makes the request.
    EXPECT_EQ(RunScript(&position, false), kStopWaiting);
    EXPECT_EQ(ScriptTokenAt(position).id, kw::BRIEFING);
    EXPECT_EQ(gScriptMission.briefingRequested, 0);
    EXPECT_EQ(RunScript(&position, false), kStopWaiting);
    EXPECT_NE(ScriptTokenAt(position).id, kw::BRIEFING);
    EXPECT_EQ(gScriptMission.briefingRequested, 255);
    EXPECT_EQ(gScriptMission.briefingNumber, 0);
    EXPECT_EQ(CurrentStation, 1);
    EXPECT_EQ(gScreens.current, guiFindScreen("COM"));
    guiResetWindowPool();

    // An undeclared briefing costs its frame and asks for nothing; the
    // no-briefing switch skips the statement.
    ResetMissionScript();
    // A fresh compile under another script name, after the reset, holds no BRF_DECLARE.
    position = Compile("BRIEFING 3\nEND\n", "other.scr");
    EXPECT_EQ(RunScript(&position, false), kStopWaiting);
    EXPECT_EQ(RunScript(&position, false), kStopWaiting);
    EXPECT_EQ(gScriptMission.briefingRequested, 0);
    EXPECT_EQ(gScriptMission.briefingNumber, 3);
    // With the no-briefing switch on, the number is still stored but nothing is requested, and
    // Run's END check shows that no frame was waited.
    gSettings.noBrief = 255;
    Run("BRIEFING 2");
    EXPECT_EQ(gScriptMission.briefingNumber, 2);
    EXPECT_EQ(gScriptMission.briefingRequested, 0);
}

TEST_F(ConfigStatementTest, PlayAviWithoutAFilmLeavesFilmModeOff)
{
    gWindows.fullRedrawRequest = 0;
    // A missing film leaves film mode off but still asks once for a full redraw.
    Run("PLAYAVI \"zqk\\resource\\video\\missing.avi\"");
    EXPECT_EQ(gLoopFlags.filmMode, 0);
    EXPECT_EQ(gWindows.fullRedrawRequest, 1);
}

} // namespace
