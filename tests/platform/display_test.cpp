// Frames reach the screen: 8-bit frames through their palette and 16-bit
// frames, seen through the present hook, on SDL's dummy driver.
#include "platform/display.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct Seen {
    int width = 0, height = 0, pitch = 0, depth = 0;
    std::vector<uint8_t> bytes;
    uint8_t paletteRed7 = 0;
} gSeen;

void Capture(const void* pixels, int width, int height, int pitch, int depth, const platform::PaletteColour* palette)
{
    gSeen = {width, height, pitch, depth, {}, palette ? palette[7].red : uint8_t(0)};
    const auto* p = static_cast<const uint8_t*>(pixels);
    gSeen.bytes.assign(p, p + static_cast<std::size_t>(pitch) * height);
}

TEST(Screen, PresentsIndexedAnd565FramesThroughTheHook)
{
    ASSERT_TRUE(platform::VideoAvailable());
    ASSERT_TRUE(platform::OpenWindow("Vorn", 640, 480));
    std::vector<uint8_t> frame(640 * 480, 0);
    platform::PaletteColour palette[256] = {};
    palette[7] = {200, 100, 50, 0};
    EXPECT_FALSE(platform::PresentIndexed(frame.data(), 640, palette)); // no screen yet

    ASSERT_TRUE(platform::OpenScreen(640, 480, platform::ScreenKind::Window));
    platform::SetPresentHook(Capture);
    frame[641] = 7;
    EXPECT_TRUE(platform::PresentIndexed(frame.data(), 640, palette));
    EXPECT_EQ(gSeen.width, 640);
    EXPECT_EQ(gSeen.height, 480);
    EXPECT_EQ(gSeen.depth, 8);
    EXPECT_EQ(gSeen.paletteRed7, 200);
    EXPECT_EQ(gSeen.bytes[641], 7);

    std::vector<uint16_t> wide(640 * 480, 0xF800);
    EXPECT_TRUE(platform::Present565(wide.data(), 640 * 2));
    EXPECT_EQ(gSeen.depth, 16);
    EXPECT_EQ(gSeen.bytes.size(), 640u * 2 * 480);

    platform::SetPresentHook(nullptr);
    platform::CloseScreen();
    EXPECT_FALSE(platform::ScreenIsOpen());
    platform::VideoShutdown();
}

// A window opened full screen is full screen from the first; closing a
// screen that was never open leaves it so (the game closes its screen
// before opening one), and only closing the screen that opened gives the
// window back.
TEST(Screen, AWindowOpenedFullScreenStaysSoUntilItsScreenCloses)
{
    ASSERT_TRUE(platform::VideoAvailable());
    ASSERT_TRUE(platform::OpenWindow("Vorn", 640, 480, true));
    EXPECT_TRUE(platform::WindowIsFullScreen());
    platform::CloseScreen();
    EXPECT_TRUE(platform::WindowIsFullScreen());
    ASSERT_TRUE(platform::OpenScreen(640, 480, platform::ScreenKind::FullScreen));
    EXPECT_TRUE(platform::WindowIsFullScreen());
    platform::CloseScreen();
    EXPECT_FALSE(platform::WindowIsFullScreen());
    platform::VideoShutdown();
}

// A still screen is not scaled and shown again frame after frame: a
// present of the very picture on screen gives the host nothing, while any
// change of pixel or palette, or a frame of the other depth, is shown, and
// the screen then reads back the new colours.
TEST(Screen, ShowsAFrameAgainOnlyWhenItsPictureChanged)
{
    ASSERT_TRUE(platform::VideoAvailable());
    ASSERT_TRUE(platform::OpenWindow("Vorn", 64, 48));
    ASSERT_TRUE(platform::OpenScreen(64, 48, platform::ScreenKind::Window));
    std::vector<uint8_t> frame(64 * 48, 1);
    platform::PaletteColour palette[256] = {};
    palette[1] = {10, 20, 30, 0};
    palette[2] = {200, 0, 0, 0};
    std::vector<uint16_t> wide(64 * 48, 0x001F);
    auto centre = [] {
        std::vector<uint32_t> shown;
        int width = 0, height = 0;
        EXPECT_TRUE(platform::ReadScreenPixels(shown, width, height));
        return shown.empty() ? 0u : shown[static_cast<std::size_t>(height / 2) * width + width / 2];
    };

    struct Step {
        const char* what;
        std::function<bool()> present;
        bool shown;
        uint32_t centreColour;
    };
    const Step steps[] = {
        {"the first frame", [&] { return platform::PresentIndexed(frame.data(), 64, palette); }, true, 0x0A141E},
        {"the same frame", [&] { return platform::PresentIndexed(frame.data(), 64, palette); }, false, 0x0A141E},
        {"one pixel changed", [&] { frame[5] = 2; return platform::PresentIndexed(frame.data(), 64, palette); }, true,
         0x0A141E},
        {"the same again", [&] { return platform::PresentIndexed(frame.data(), 64, palette); }, false, 0x0A141E},
        {"another palette", [&] { palette[1] = {0, 255, 0, 0}; return platform::PresentIndexed(frame.data(), 64, palette); },
         true, 0x00FF00},
        {"the palette alone, unchanged", [&] { return platform::PresentPalette(palette); }, false, 0x00FF00},
        {"the palette alone, changed", [&] { palette[1] = {0, 0, 255, 0}; return platform::PresentPalette(palette); },
         true, 0x0000FF},
        {"a 16-bit frame", [&] { return platform::Present565(wide.data(), 64 * 2); }, true, 0x0000FF},
        {"the same 16-bit frame", [&] { return platform::Present565(wide.data(), 64 * 2); }, false, 0x0000FF},
        {"a 16-bit pixel changed", [&] { wide[24 * 64 + 32] = 0xF800; return platform::Present565(wide.data(), 64 * 2); },
         true, 0xFF0000},
        {"the 8-bit frame after the 16-bit one", [&] { return platform::PresentIndexed(frame.data(), 64, palette); }, true,
         0x0000FF},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const uint64_t before = platform::ShownFrameCount();
        EXPECT_TRUE(step.present());
        EXPECT_EQ(platform::ShownFrameCount() - before, step.shown ? 1u : 0u);
        EXPECT_EQ(centre(), step.centreColour);
    }
    platform::CloseScreen();
    platform::VideoShutdown();
}

} // namespace
