// The resource manager: registration, lookup, the pool with its mark, the
// loaders behind each conversion type, texts per language and the backdrop.
#include "tests/res/res_fixture.h"

#include "system/raster.h"
#include "system/rasterfont.h"
#include "system/res/font.h"
#include "system/res/iff.h"
#include "system/res/loaders.h"
#include "system/res/resman.h"
#include "system/sound.h"
#include "system/wav.h"
#include "tests/support/sound_fixture.h"

#include <cstring>

using restest::Bytes;
using restest::gFatals;
using restest::gMessages;
using restest::PcxFile;

namespace {

// Gives pixel values: 7 on the diagonal, otherwise `x + 10 * y`. So (1,0) is 1, (0,1) is 10 and
// (1,1) is 7. In a 4-wide picture, index 5 is (1,1), which is why several checks expect 7 there.
uint8_t Diagonal(int x, int y) { return static_cast<uint8_t>(x == y ? 7 : x + 10 * y); }

// Each test starts with a fresh data tree and a freshly initialised resource manager. Teardown
// runs in the reverse order, shutting the manager down before the tree is removed.
class Resman : public restest::DataTree {
protected:
    void SetUp() override
    {
        DataTree::SetUp();
        // `ResInit` answers with the pool capacity, and the tests rely on that capacity when they
        // fill the pool.
        ASSERT_EQ(ResInit(), kResPoolCap);
    }
    void TearDown() override
    {
        ResShutdown();
        DataTree::TearDown();
    }
    void WritePcx(const std::string& path, int width, int height)
    {
        // The row stride equals the width, and the body is the plain encoding of the `Diagonal`
        // pixels.
        Write(path, PcxFile(width, height, width, restest::PcxPlainBody(width, height, Diagonal)));
    }
};

} // namespace

TEST_F(Resman, RegistrationFindsTheSameRecordByNameIgnoringCaseAndBackslash)
{
    // The record keeps the name exactly as it was registered.
    Resource* a = ResRegister("zqk\\resource\\art\\a.pcx", ResType::PcxRaster);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "zqk\\resource\\art\\a.pcx");
    // A leading backslash, other letter case or forward slashes all lead back to the same record.
    EXPECT_EQ(ResRegister("\\ZQK\\Resource\\Art\\A.PCX", ResType::PcxRaster), a);
    EXPECT_EQ(ResRegister("zqk/resource/art/a.pcx", ResType::PcxRaster), a);
    // The same name under another type is a separate record, which is why the count below is 2,
    // not 1.
    EXPECT_NE(ResRegister("zqk\\resource\\art\\a.pcx", ResType::PcxPalette), a);
    EXPECT_EQ(ResRecordCount(), 2);

    // Bitmap fonts always get a record of their own.
    Resource* f1 = ResRegister("zqk\\f.fnt", ResType::FntFont);
    // The second registration of the same font name gets a new record instead of the first one.
    Resource* f2 = ResRegister("zqk\\f.fnt", ResType::FntFont);
    EXPECT_NE(f1, f2);
    EXPECT_NE(ResRegister("zqk\\f.fon", ResType::FonFont), ResRegister("zqk\\f.fon", ResType::FonFont));
}

TEST_F(Resman, NamesWithEqualHashesGetTheirOwnRecords)
{
    // A name and its reverse have the same weight sum and the same sum of
    // neighbouring products, so they always hash alike.
    const char* name = "ab\\pic.pcx";
    const char* reversed = "xcp.cip\\ba";
    // The test only proves something if the hashes really collide, so the collision is asserted
    // first.
    ASSERT_EQ(ResNameHash(name), ResNameHash(reversed));
    Resource* a = ResRegister(name, ResType::PcxRaster);
    Resource* b = ResRegister(reversed, ResType::PcxRaster);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Registering the reversed name again returns `b`, not `a`, so records that share a hash are
    // still told apart by their full names.
    EXPECT_EQ(ResRegister(reversed, ResType::PcxRaster), b);
}

// The lookup index hashes the ends of names: names alike there but not
// before, and names alike only without case, must still be told apart.
TEST_F(Resman, NamesThatDifferOnlyFarFromTheirEndsGetTheirOwnRecords)
{
    // Every name shares this long tail, so the only differences are in the short folder part near
    // the start.
    const std::string tail = "\\missions\\briefings\\pictures\\first_contact.pcx";
    std::vector<Resource*> records;
    for (const char* folder : {"zqk\\a", "zqk\\b", "zqk\\aa", "zqk\\ab"}) {
        records.push_back(ResRegister((folder + tail).c_str(), ResType::Video));
        ASSERT_NE(records.back(), nullptr);
    }
    EXPECT_EQ(ResRecordCount(), 4);
    // `ZQK/A` must reach `zqk\a` and not `zqk\aa` or `zqk\ab`, which differ from it by one letter
    // only.
    EXPECT_EQ(ResRegister(("ZQK/A" + tail).c_str(), ResType::Video), records[0]);
    EXPECT_EQ(ResRegister(("zqk\\B" + tail).c_str(), ResType::Video), records[1]);
    EXPECT_EQ(ResRegister(("\\zqk\\AB" + tail).c_str(), ResType::Video), records[3]);
    EXPECT_EQ(ResRegister(("zqk\\aa" + tail).c_str(), ResType::Video), records[2]);
    // Looking names up again took no new records.
    EXPECT_EQ(ResRecordCount(), 4);
}

TEST_F(Resman, NameLengthAndTypeLimitsAreReportedNotOverrun)
{
    // 127 characters is the longest name accepted, and it is stored whole with no message.
    std::string longest(127, 'n');
    Resource* r = ResRegister(longest.c_str(), ResType::Text);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->name), longest);
    EXPECT_TRUE(gMessages.empty());

    std::string tooLong(128, 'n');
    // One more character is refused with a message starting `RESMAN error: `, and no record is
    // taken.
    EXPECT_EQ(ResRegister(tooLong.c_str(), ResType::Text), nullptr);
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0].rfind("RESMAN error: ", 0), 0u);

    // Each of these values counts as an unknown type: it gives null and a fatal report. The record
    // count stays at 1 afterwards.
    for (int type : {0, 13, 20, -1}) {
        gFatals.clear();
        EXPECT_EQ(ResRegister("zqk\\x.scr", static_cast<ResType>(type)), nullptr) << type;
        EXPECT_FALSE(gFatals.empty()) << type;
    }
    EXPECT_EQ(ResRecordCount(), 1);
}

TEST_F(Resman, RunningOutOfRecordsStopsWithoutWritingPastTheTable)
{
    // Registration continues until every record in the table is taken, and filling the table
    // exactly raises no fatal report.
    for (int i = ResRecordCount(); i < kResRecords; ++i) {
        std::string name = "zqk\\n" + std::to_string(i) + ".txt";
        ASSERT_NE(ResRegister(name.c_str(), ResType::Video), nullptr);
    }
    EXPECT_TRUE(gFatals.empty());
    // With the table full, both registration and `ResAllocSized` need a record, so each fails with
    // one fatal report, giving 2 in all.
    EXPECT_EQ(ResRegister("zqk\\one_more.txt", ResType::Video), nullptr);
    EXPECT_EQ(ResAllocSized(0, 16), nullptr);
    EXPECT_EQ(gFatals.size(), 2u);
    EXPECT_EQ(ResRecordCount(), kResRecords);
    // Names already registered are still found.
    EXPECT_NE(ResRegister("zqk\\n0.txt", ResType::Video), nullptr);
}

// A lookup tells whether registering a name would take a record, and
// takes none itself; what the release to the mark freed is not found.
TEST_F(Resman, FindHandsBackWhatRegistrationWouldWithoutTakingARecord)
{
    // Looking up a name that is not registered gives null and takes no record.
    EXPECT_EQ(ResFind("zqk\\shapes\\a.lwo", ResType::LwoModel), nullptr);
    EXPECT_EQ(ResRecordCount(), 0);
    Resource* a = ResRegister("zqk\\shapes\\a.lwo", ResType::LwoModel);
    ResRegister("zqk\\f.fnt", ResType::FntFont);
    ResMark();
    // At the mark, two records exist: the model and the font.
    EXPECT_EQ(ResMarkedRecordCount(), 2);
    Resource* b = ResRegister("zqk\\shapes\\b.lwo", ResType::LwoModel);
    const int count = ResRecordCount();
    EXPECT_EQ(ResFind("\\ZQK\\Shapes\\A.LWO", ResType::LwoModel), a);
    EXPECT_EQ(ResFind("zqk/shapes/b.lwo", ResType::LwoModel), b);
    EXPECT_EQ(ResFind("zqk\\shapes\\a.lwo", ResType::LwoWire), nullptr) << "another type is another record";
    EXPECT_EQ(ResFind("zqk\\f.fnt", ResType::FntFont), nullptr) << "a bitmap font always takes a new record";
    // A 200-character name is over the length limit and is not found.
    EXPECT_EQ(ResFind(std::string(200, 'x').c_str(), ResType::LwoModel), nullptr);
    EXPECT_EQ(ResRecordCount(), count);

    // Releasing to the mark drops `b`, which was registered after it. `a` is still found, and the
    // marked count stays 2, so the mark remains in place after a release.
    ResReleaseToMark();
    EXPECT_EQ(ResFind("zqk\\shapes\\b.lwo", ResType::LwoModel), nullptr);
    EXPECT_EQ(ResFind("zqk\\shapes\\a.lwo", ResType::LwoModel), a);
    EXPECT_EQ(ResMarkedRecordCount(), 2);
}

TEST_F(Resman, ReleaseToMarkRestoresRecordCountAndPoolTop)
{
    WritePcx("zqk\\art\\a.pcx", 5, 3);
    Write("zqk\\text\\t.txt", "hello");
    ASSERT_NE(ResGet(ResRegister("zqk\\art\\a.pcx", ResType::PcxRaster)), nullptr);
    ResMark();
    const int count = ResRecordCount();
    const std::size_t used = ResPoolUsed();

    // These two loads and the allocation below all come after the mark, so they are what the
    // release must undo.
    ASSERT_NE(ResGet(ResRegister("zqk\\art\\a.pcx", ResType::PcxPalette)), nullptr);
    ASSERT_NE(ResGet(ResRegister("zqk\\text\\t.txt", ResType::Text)), nullptr);
    // Takes a record and 1000 bytes of pool. The record is flagged 255, and its data starts on a
    // `kResPoolAlign` boundary.
    Resource* sized = ResAllocSized(3, 1000);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->modelFlag, 255);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sized->data) % kResPoolAlign, 0u);
    // The count grows by three: the palette, the text and the sized block.
    EXPECT_EQ(ResRecordCount(), count + 3);
    // The pool grew by more than 1000 bytes, because the palette and the text also took space.
    EXPECT_GT(ResPoolUsed(), used + 1000);

    ResReleaseToMark();
    EXPECT_EQ(ResRecordCount(), count);
    EXPECT_EQ(ResPoolUsed(), used);
    // The released records are free again and load afresh.
    Resource* again = ResRegister("zqk\\text\\t.txt", ResType::Text);
    // One record existed at the mark (`a.pcx` as a raster, at slot 0), so the first record
    // registered after the release reuses slot 1.
    EXPECT_EQ(again - ResRegister("zqk\\art\\a.pcx", ResType::PcxRaster), 1);
    // The reused record starts with no data, and `ResGet` reads the file again.
    EXPECT_EQ(again->data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(ResGet(again)), "hello");
}

TEST_F(Resman, PoolBlocksAreAlignedAndAFullPoolGivesNull)
{
    Resource* a = ResAllocSized(0, 3);
    Resource* b = ResAllocSized(0, 5);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The 3-byte block is rounded up to 16, so the 5-byte block starts 16 bytes later. The pool
    // then counts 16 + 5 = 21 bytes, because only the last block is not yet rounded.
    EXPECT_EQ(static_cast<uint8_t*>(b->data) - static_cast<uint8_t*>(a->data), 16);
    EXPECT_EQ(ResPoolUsed(), 16u + 5u);
    // With 21 bytes already used, asking for the whole capacity fails. Neither the pool nor the
    // record count changes.
    EXPECT_EQ(ResAllocSized(0, static_cast<int32_t>(kResPoolCap)), nullptr);
    EXPECT_EQ(ResPoolUsed(), 16u + 5u);
    EXPECT_EQ(ResRecordCount(), 2);
}

TEST_F(Resman, MissingFilesAreReportedAndGiveNull)
{
    EXPECT_EQ(ResGet(nullptr), nullptr);
    Resource* r = ResRegister("\\zqk\\art\\none.pcx", ResType::PcxRaster);
    // A name whose file is missing still registers, but with size 0.
    EXPECT_EQ(r->size, 0);
    EXPECT_EQ(ResGet(r), nullptr);
    ASSERT_EQ(gMessages.size(), 1u);
    // The message shows the name without its leading backslash.
    EXPECT_EQ(gMessages[0], "RESMAN error: Could not find resource 'zqk\\art\\none.pcx'");

    // A text missing from both the language library and the disk.
    WriteSlab("text", {{"\\other.txt", Bytes("x")}});
    // The text library exists but does not hold this name, and there is no loose file, so the load
    // fails and adds a second message.
    EXPECT_EQ(ResGet(ResRegister("zqk\\resource\\text\\none.txt", ResType::Text)), nullptr);
    EXPECT_EQ(gMessages.size(), 2u);
    EXPECT_FALSE(ResFileExists("\\zqk\\art\\none.pcx"));
}

TEST_F(Resman, EachConversionTypeLoadsFromALooseFile)
{
    GamePalette palette{};
    // Each entry's red value equals its index, which is what the check on entry 200 relies on.
    for (int i = 0; i < 256; ++i)
        palette.entries[i] = {static_cast<uint8_t>(i), 1, 2, 0};
    const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    // Builds a 3-by-2 picture with offsets 1 and -2 and the palette, so that one file serves both
    // the LBM palette and the LBM raster loads.
    Write("zqk\\art\\p.bbm", IffBuildPbm(pixels, 3, 2, 1, -2, &palette, true));
    WritePcx("zqk\\art\\p.pcx", 4, 2);
    // Every byte of the colour map is 9, so the last byte of a 65536-byte map can be checked.
    Write("zqk\\art\\c.cm", std::vector<uint8_t>(kColourMapSize, 9));
    Write("zqk\\text\\t.txt", "text");

    RasterFont font{};
    Raster glyph = {const_cast<uint8_t*>(pixels), 2, 3, 0, 2};
    for (Raster*& g : font.glyphs)
        g = &glyph;
    font.height = 5;
    ASSERT_TRUE(FontSaveFnt("zqk\\f.fnt", &font));
    ASSERT_TRUE(FontSave("zqk\\f.fon", &font));
    std::string vector;
    for (int i = 0; i < 128; ++i)
        vector += std::to_string(i) + ",1\nD1,2\n";
    Write("zqk\\v.rvf", vector);
    // Mono, 8-bit, 11025 samples per second. The first three pixel bytes are saved as the samples.
    WaveFormat pcm = {1, 1, 11025, 11025, 1, 8, 0};
    ASSERT_EQ(WavSave("zqk\\s.wav", 3, 3, &pcm, pixels), kWavOk);

    auto* lbmPalette = static_cast<GamePalette*>(ResGet(ResRegister("zqk\\art\\p.bbm", ResType::LbmPalette)));
    ASSERT_NE(lbmPalette, nullptr);
    EXPECT_EQ(lbmPalette->entries[200].red, 200);
    auto* lbm = static_cast<Raster*>(ResGet(ResRegister("zqk\\art\\p.bbm", ResType::LbmRaster)));
    ASSERT_NE(lbm, nullptr);
    EXPECT_EQ(lbm->width, 3);
    EXPECT_EQ(lbm->yOffset, -2);
    EXPECT_EQ(lbm->pixels[5], 6);
    auto* header = static_cast<Raster*>(ResGet(ResRegister("zqk\\art\\p.pcx", ResType::RasterHeader)));
    EXPECT_NE(header, nullptr);
    auto* pcxPalette = static_cast<GamePalette*>(ResGet(ResRegister("zqk\\art\\p.pcx", ResType::PcxPalette)));
    ASSERT_NE(pcxPalette, nullptr);
    EXPECT_EQ(pcxPalette->entries[3].green, 252);
    Resource* pcxRecord = ResRegister("zqk\\art\\p.pcx", ResType::PcxRaster);
    // The size is already known at registration: the raster header plus 4 × 2 = 8 pixel bytes.
    EXPECT_EQ(pcxRecord->size, static_cast<int32_t>(sizeof(Raster) + 8));
    auto* pcx = static_cast<Raster*>(ResGet(pcxRecord));
    ASSERT_NE(pcx, nullptr);
    // The pixels sit directly after the header in the same block. Index 4 + 1 is (1,1), which
    // `Diagonal` makes 7.
    EXPECT_EQ(pcx->pixels, reinterpret_cast<uint8_t*>(pcx + 1));
    EXPECT_EQ(pcx->pixels[4 + 1], 7);
    auto* backdrop = static_cast<Raster*>(ResGet(ResRegister("zqk\\art\\p.pcx", ResType::PcxBackdrop)));
    ASSERT_NE(backdrop, nullptr);
    // A backdrop's pixels live in the shared backdrop buffer, not in the record's own pool block.
    EXPECT_EQ(backdrop->pixels, ResBackdropPixels());
    auto* map = static_cast<uint8_t*>(ResGet(ResRegister("zqk\\art\\c.cm", ResType::ColourMap)));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[65535], 9);
    auto* fnt = static_cast<RasterFont*>(ResGet(ResRegister("zqk\\f.fnt", ResType::FntFont)));
    ASSERT_NE(fnt, nullptr);
    EXPECT_EQ(fnt->widths['x'], 3);
    auto* fon = static_cast<RasterFont*>(ResGet(ResRegister("zqk\\f.fon", ResType::FonFont)));
    ASSERT_NE(fon, nullptr);
    EXPECT_EQ(fon->glyphs['x']->pixels[5], 6);
    auto* strokes = static_cast<StrokeFont*>(ResGet(ResRegister("zqk\\v.rvf", ResType::VectorFont)));
    ASSERT_NE(strokes, nullptr);
    EXPECT_EQ(strokes->strokes[127][0], 2 * 16 + 2);
    Resource* text = ResRegister("zqk\\text\\t.txt", ResType::Text);
    EXPECT_EQ(text->size, 5);
    EXPECT_STREQ(static_cast<const char*>(ResGet(text)), "text");
    {
        // The sound is loaded and started while `output` is in scope, so playback can be checked
        // as running.
        CapturedSound output;
        auto* sound = static_cast<SoundSlot*>(ResGet(ResRegister("zqk\\s.wav", ResType::Sound)));
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->length, 3u);
        EXPECT_EQ(sound->format->samplesPerSec, 11025u);
        EXPECT_EQ(sound->data[2], 3);
        SoundStart(sound, 0, 0, 0, 0);
        EXPECT_TRUE(SoundIsPlaying(sound));
    }
    EXPECT_TRUE(gMessages.empty());

    // Films are registered but never loaded.
    Resource* video = ResRegister("zqk\\film.smk", ResType::Video);
    // A film gives null but, unlike a missing file, adds no message.
    EXPECT_EQ(ResGet(video), nullptr);
    EXPECT_TRUE(gMessages.empty());
}

TEST_F(Resman, SoundsGiveNullWithSoundOffAndLeaveThePoolAsItWas)
{
    const uint8_t samples[4] = {1, 2, 3, 4};
    WaveFormat pcm = {1, 1, 22050, 22050, 1, 8, 0};
    ASSERT_EQ(WavSave("zqk\\s.wav", 4, 4, &pcm, samples), kWavOk);
    // With sound off the load gives null and takes no pool space.
    gSettings.sound = 0;
    std::size_t used = ResPoolUsed();
    EXPECT_EQ(ResGet(ResRegister("zqk\\s.wav", ResType::Sound)), nullptr);
    EXPECT_EQ(ResPoolUsed(), used);
}

TEST_F(Resman, ModelTypesRegisterButReportThatTheyCannotLoadYet)
{
    // The file holds only four bytes.
    Write("zqk\\resource\\shapes\\ship.lwo", "FORM");
    // These two types register but report an error instead of loading. Their model flag can still
    // be set to 255 and cleared to 0.
    for (ResType type : {ResType::AscModel, ResType::DatModel}) {
        gMessages.clear();
        Resource* r = ResRegister("zqk\\resource\\shapes\\ship.lwo", type);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(ResGet(r), nullptr);
        ASSERT_EQ(gMessages.size(), 1u);
        EXPECT_EQ(gMessages[0].rfind("RESMAN error: ", 0), 0u);
        EXPECT_EQ(r->modelFlag, 0);
        ResSetModelFlag(r);
        EXPECT_EQ(r->modelFlag, 255);
        ResClearModelFlag(r);
        EXPECT_EQ(r->modelFlag, 0);
    }
    // LightWave shapes load through their own loader (tests/view): a file
    // shorter than its header is no shape, and no model flag is set.
    for (ResType type : {ResType::LwoModel, ResType::LwoWire}) {
        Resource* r = ResRegister("zqk\\resource\\shapes\\ship.lwo", type);
        ASSERT_NE(r, nullptr);
        // The registered size is 0 because the file is shorter than a shape header.
        EXPECT_EQ(r->size, 0);
        EXPECT_EQ(ResGet(r), nullptr);
        EXPECT_EQ(r->modelFlag, 0);
    }
}

TEST_F(Resman, TextsComeFromTheLanguageLibraryUnlessNoSlab)
{
    // One library per language: `text` for English, whose entry has a leading backslash, plus
    // `frn_` and `ger_`. The German entry is upper case, so entry names ignore case and a leading
    // backslash. The loose files only appear when `noSlab` is 255.
    WriteSlab("text", {{"\\brief.txt", Bytes("english brief")}});
    WriteSlab("frn_", {{"brief.txt", Bytes("briefing francais")}});
    WriteSlab("ger_", {{"BRIEF.TXT", Bytes("deutsch")}});
    Write("zqk\\resource\\text\\brief.txt", "loose");
    Write("zqk\\resource\\text\\frn_brief.txt", "loose fr");

    struct Case {
        uint16_t language;
        uint8_t noSlab;
        const char* path;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "zqk\\resource\\text\\brief.txt", "english brief"},
        {1, 0, "zqk\\resource\\text\\frn_brief.txt", "briefing francais"},
        {2, 0, "zqk\\resource\\text\\ger_brief.txt", "deutsch"},
        {0, 255, "zqk\\resource\\text\\brief.txt", "loose"},
        {1, 255, "zqk\\resource\\text\\frn_brief.txt", "loose fr"},
    };
    for (const Case& c : cases) {
        // Restarting per case means each registration reads the settings set for that case, not a
        // record left from an earlier one.
        ResInit();
        gSettings.language = c.language;
        gSettings.noSlab = c.noSlab;
        Resource* r = ResRegister(c.path, ResType::Text);
        ASSERT_NE(r, nullptr);
        // The size counts the text plus its terminator: for example, `deutsch` is 7 bytes, so the
        // size is 8.
        EXPECT_EQ(r->size, static_cast<int32_t>(std::strlen(c.text) + 1)) << c.path;
        const char* text = static_cast<const char*>(ResGet(r));
        ASSERT_NE(text, nullptr) << c.path;
        EXPECT_STREQ(text, c.text);
    }
    EXPECT_TRUE(gMessages.empty());
}

TEST_F(Resman, TextsKeepCodePage1252Bytes)
{
    // The bytes `0xE9`, `0x80` and `0xFF` must come back unchanged, with a zero byte appended
    // after them.
    const std::vector<uint8_t> bytes = {'c', 'a', 'f', 0xE9, ' ', 0x80, 0xFF};
    Write("zqk\\resource\\text\\cafe.txt", bytes);
    const auto* text = static_cast<const uint8_t*>(ResGet(ResRegister("zqk\\resource\\text\\cafe.txt", ResType::Text)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(text, text + bytes.size() + 1),
              (std::vector<uint8_t>{'c', 'a', 'f', 0xE9, ' ', 0x80, 0xFF, 0}));
}

TEST_F(Resman, TheBackdropDecodesOnlyWhenAnotherPictureWasShownBetween)
{
    WritePcx("zqk\\art\\one.pcx", 4, 2);
    WritePcx("zqk\\art\\two.pcx", 2, 2);
    Resource* one = ResRegister("zqk\\art\\one.pcx", ResType::PcxBackdrop);
    Resource* two = ResRegister("zqk\\art\\two.pcx", ResType::PcxBackdrop);
    auto* raster = static_cast<Raster*>(ResGet(one));
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->width, 4);
    // Index 5 of the 4-by-2 picture is (1,1), so the value 7 comes from `Diagonal`.
    EXPECT_EQ(ResBackdropPixels()[5], 7);
    EXPECT_EQ(ResBackdropPalette().entries[9].red, 9);

    // Change the file: asking again does not decode again...
    Write("zqk\\art\\one.pcx", PcxFile(4, 2, 4, std::vector<uint8_t>(8, 33)));
    // The same record asked again returns the same raster, and the old pixels remain despite the
    // new file.
    EXPECT_EQ(ResGet(one), raster);
    EXPECT_EQ(ResBackdropPixels()[5], 7);
    // ...but after another backdrop it does.
    ASSERT_NE(ResGet(two), nullptr);
    EXPECT_EQ(raster->width, 4); // each record keeps its own header
    ASSERT_NE(ResGet(one), nullptr);
    EXPECT_EQ(ResBackdropPixels()[5], 33);
}

TEST_F(Resman, BackdropsLargerThanTheScreenAreClipped)
{
    Write("zqk\\art\\big.pcx", PcxFile(700, 500, 700, std::vector<uint8_t>(700 * 500 / 63 * 2 + 40, 0xFF)));
    auto* raster = static_cast<Raster*>(ResGet(ResRegister("zqk\\art\\big.pcx", ResType::PcxBackdrop)));
    ASSERT_NE(raster, nullptr);
    // A 700-by-500 picture is clipped to 640 by 480.
    EXPECT_EQ(raster->width, 640);
    EXPECT_EQ(raster->height, 480);
}

TEST_F(Resman, DroppedDataLoadsAgainExceptModelsAndSounds)
{
    Write("zqk\\text\\t.txt", "one");
    Resource* text = ResRegister("zqk\\text\\t.txt", ResType::Text);
    ASSERT_NE(ResGet(text), nullptr);
    Write("zqk\\text\\t.txt", "two");
    // Dropping clears the data, so the next `ResGet` reads the file again and sees `two`.
    ResDropData(text);
    EXPECT_EQ(text->data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(ResGet(text)), "two");

    Resource* sized = ResAllocSized(kResRowSounds, 8);
    ResDropData(sized);
    // A block allocated in the sounds row keeps its data when dropped.
    EXPECT_NE(sized->data, nullptr);
}

// A record from before the mark keeps its data when dropped; one whose
// data was loaded only after the mark (a start-up record never asked for
// until a mission) forgets it at the release, so that no record points into
// the space given back, and loads it again when asked.
TEST_F(Resman, NoRecordFromBeforeTheMarkPointsIntoTheSpaceTheReleaseGivesBack)
{
    Write("zqk\\text\\early.txt", "early");
    Write("zqk\\text\\late.txt", "late");
    Write("zqk\\text\\mission.txt", std::string(100, 'm'));
    Resource* early = ResRegister("zqk\\text\\early.txt", ResType::Text);
    ASSERT_NE(ResGet(early), nullptr);
    Resource* late = ResRegister("zqk\\text\\late.txt", ResType::Text);
    ResMark();
    // Saved so the test can show that dropping `early`, registered and loaded before the mark,
    // leaves its data where it was.
    const void* earlyData = early->data;

    ResDropData(early);
    EXPECT_EQ(early->data, earlyData);
    ASSERT_NE(ResGet(late), nullptr);
    ResReleaseToMark();
    // `late` was registered before the mark but loaded after it, so the release clears its data.
    EXPECT_EQ(late->data, nullptr);
    // The next mission's block takes the space given back.
    ASSERT_NE(ResGet(ResRegister("zqk\\text\\mission.txt", ResType::Text)), nullptr);
    // The mission text has taken the space given back, yet `early` still reads `early`, so its
    // block was not inside that space.
    EXPECT_STREQ(static_cast<const char*>(ResGet(early)), "early");
    EXPECT_STREQ(static_cast<const char*>(ResGet(late)), "late");
}

// Within a hold the next read of the file just read is served from the first
// (what a registration's size query and its load share); a read of another
// file, or one after the outermost hold ends, goes to the disk again.
TEST_F(Resman, AHeldReadServesTheNextReadOfTheSameFileOnly)
{
    std::vector<uint8_t> bytes;
    Write("zqk\\a.bin", "first");
    Write("zqk\\b.bin", "other");
    {
        const ResFileReadHold outer;
        ASSERT_TRUE(ResReadFile("zqk\\a.bin", bytes));
        Write("zqk\\a.bin", "changed");
        {
            const ResFileReadHold inner;
            // A leading backslash names the same file, so the inner read is served from the outer
            // read and sees `first`, not the changed file.
            ASSERT_TRUE(ResReadFile("\\zqk\\a.bin", bytes));
            EXPECT_EQ(bytes, Bytes("first"));
        }
        // The held bytes serve only one read, so this read goes to the disk and sees `changed`.
        ASSERT_TRUE(ResReadFile("zqk\\a.bin", bytes)); // served once: this one reads
        EXPECT_EQ(bytes, Bytes("changed"));
        ASSERT_TRUE(ResReadFile("zqk\\b.bin", bytes));
        Write("zqk\\b.bin", "other, longer");
        // The file is now 13 bytes, over the limit of 3, so the read is refused.
        EXPECT_FALSE(ResReadFile("zqk\\b.bin", bytes, 3)); // over the limit: read, and refused
    }
    Write("zqk\\a.bin", "after");
    // After the outermost hold has ended, reads go to the disk every time.
    ASSERT_TRUE(ResReadFile("zqk\\a.bin", bytes));
    EXPECT_EQ(bytes, Bytes("after"));
}
