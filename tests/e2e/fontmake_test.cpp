// "-fontmake" on the demo data tree: start-up builds the small font from
// the glyph pictures in fonts\smallfnt and writes it as fonts\tiny.fnt, a
// font the resource manager loads.
#include "system/rasterfont.h"
#include "system/res/resman.h"

#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;

namespace {

// The game does not quit by itself once the font is written, so it is launched without waiting,
// polled for the file, then stopped with SIGTERM and still expected to exit with code 0.
TEST(FontMake, StartUpWritesTheSmallFontOfTheDemoPictures)
{
    ScratchFolder scratch{"fontmake", true};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    // The font must be absent beforehand, so that its appearance proves this run wrote it.
    const fs::path tiny = folder / "zqk/resource/fonts/tiny.fnt";
    ASSERT_FALSE(fs::exists(tiny));

    const GameProcess game =
        LaunchGame({"-w,-fontmake"},
                   {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, folder);
    ASSERT_GT(game.pid, 0);
    // The file is checked every 20 ms for up to 240 s; on time-out the game is stopped anyway and
    // the existence assertion below fails with its output.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (!fs::exists(tiny) && std::chrono::steady_clock::now() < deadline)
        ::usleep(20000);
    ::kill(game.pid, SIGTERM);
    const GameRun run = FinishGame(game);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(fs::exists(tiny)) << run.output;

    // The written font is read back through the resource manager, by the backslashed path the game
    // itself uses, between ResInit and ResShutdown.
    ResInit();
    const auto* font =
        static_cast<const RasterFont*>(ResGet(ResRegister("zqk\\resource\\fonts\\tiny.fnt", ResType::FntFont)));
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->glyphs['A'], nullptr);
    EXPECT_EQ(font->glyphs['A']->width, 3);
    EXPECT_EQ(font->glyphs['A']->height, 5);
    EXPECT_NE(font->glyphs['A'], font->glyphs[' ']);
    // Glyphs without a picture share the space's glyph object, which is why the space's picture is
    // required.
    EXPECT_EQ(font->glyphs['~'], font->glyphs[' ']); // no picture: the blank
    ResShutdown();
}

TEST(FontMake, WithoutThePictureOfTheSpaceTheRunFailsNamingTheFolder)
{
    ScratchFolder scratch{"fontmake_none"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    // Without this one picture the whole run fails, not just one glyph, and its message names the
    // folder rather than the file.
    fs::remove(folder / "zqk/resource/fonts/smallfnt/c032.bbm");
    const GameRun run = RunGame({"-w,-fontmake"},
                                {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"},
                                folder);
    EXPECT_EQ(run.hung, "") << run.output;
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("no font made: zqk\\resource\\fonts\\smallfnt"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(folder / "zqk/resource/fonts/tiny.fnt"));
}

TEST(FontMake, ADamagedGlyphPictureIsNamedAndNoFontIsMade)
{
    ScratchFolder scratch{"fontmake_damaged"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    // The size is checked to exceed 30 bytes first, so that resizing to 30 really cuts the picture
    // short.
    const fs::path zero = folder / "zqk/resource/fonts/smallfnt/c048.bbm";
    ASSERT_GT(fs::file_size(zero), 30u);
    fs::resize_file(zero, 30);
    const GameRun run = RunGame({"-w,-fontmake"},
                                {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"},
                                folder);
    EXPECT_EQ(run.hung, "") << run.output;
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("cannot use the file zqk\\resource\\fonts\\smallfnt\\c048.bbm: cut short"),
              std::string::npos)
        << run.output;
    // The per-file message is followed by a summary counting the unusable pictures, and no font is
    // written.
    EXPECT_NE(run.output.find("no font made: 1 glyph picture in zqk\\resource\\fonts\\smallfnt cannot be used"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(folder / "zqk/resource/fonts/tiny.fnt"));
}

} // namespace
