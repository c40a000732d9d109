// The screen on SDL2: a renderer and a streaming texture on the main window.
// See display.h.
#include "platform/display.h"

#include "platform/window.h"

#include <SDL.h>

#include <bit>
#include <cstring>

namespace platform {
namespace {

SDL_Renderer* gRenderer = nullptr;
SDL_Texture* gTexture = nullptr;
int gWidth = 0;
int gHeight = 0;
PresentHook gPresentHook = nullptr;
// The last 8-bit frame, for a change of palette alone, and the palette it
// was shown through.
std::vector<uint8_t> gLastFrame;
bool gHaveFrame = false;
PaletteColour gLastPalette[256] = {};
// The last 16-bit frame, while the screen shows one.
std::vector<uint16_t> gLast565;
// True while the screen shows exactly the last frame through the last
// palette: a present of the same again then has nothing to do. The game
// presents every frame, though most of the front end's frames are the same
// picture; scaling it to a large screen each time would keep a core busy.
bool gShownCurrent = false;
uint64_t gShownFrames = 0;

// The classic desktop's 20 static colours: entries 0-9 and 246-255.
// clang-format off
constexpr PaletteColour kSystemLow[10] = {
    {0, 0, 0, 0},     {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0}, {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
};
// clang-format on
// clang-format off
constexpr PaletteColour kSystemHigh[10] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0}, {255, 255, 255, 0},
};
// clang-format on

bool Show()
{
    SDL_RenderClear(gRenderer);
    SDL_RenderCopy(gRenderer, gTexture, nullptr, nullptr);
    SDL_RenderPresent(gRenderer);
    gShownCurrent = true;
    ++gShownFrames;
    return true;
}

// The window's pixels were lost or its size changed (uncovered, resized,
// full screen on or off): the texture, which still holds the last frame,
// is shown again at once, even while the game presents nothing (paused,
// waiting for a key), and the next present shows its frame whatever it is.
// Called by SDL as the window system's events arrive, on the thread that
// reads them, after the renderer has taken the window's new size.
int RepaintOnWindowChange(void*, SDL_Event* event)
{
    if (event->type != SDL_WINDOWEVENT || !gTexture)
        return 0;
    switch (event->window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        if (event->window.windowID != SDL_GetWindowID(static_cast<SDL_Window*>(NativeWindow())))
            break;
        gShownCurrent = false;
        if (gHaveFrame || !gLast565.empty())
            Show();
        gShownCurrent = false;
        break;
    default: break;
    }
    return 0;
}

// Expands a frame into the texture and shows it.
bool ShowIndexed(const uint8_t* pixels, int pitch, const PaletteColour* palette)
{
    void* target;
    int targetPitch;
    if (SDL_LockTexture(gTexture, nullptr, &target, &targetPitch) != 0)
        return false;
    ExpandIndexed(pixels, pitch, palette, gWidth, gHeight, static_cast<uint32_t*>(target), targetPitch);
    SDL_UnlockTexture(gTexture);
    return Show();
}

bool SetMode(SDL_Window* window, int width, int height, ScreenKind kind)
{
    if (kind == ScreenKind::FullScreen)
        return SetWindowFullScreen(true);
    if (!SetWindowFullScreen(false))
        return false;
    SDL_SetWindowSize(window, width, height);
    return true;
}

} // namespace

bool OpenScreen(int width, int height, ScreenKind kind)
{
    CloseScreen();
    auto* window = static_cast<SDL_Window*>(NativeWindow());
    if (!window || width <= 0 || height <= 0)
        return false;
    // The renderer first: making it may make the window anew where it
    // was first placed, which would undo a full screen's place.
    // SDL's software renderer, in a window and full screen alike: it draws
    // into the window's own surface (shared memory with the X server) and
    // scales the frame there, once for each frame that changed. An
    // accelerated one would first load the graphics driver (through Mesa
    // that is most of a start-up's time) and, on a host without a graphics
    // processor, scale every present through a rasteriser of its own, which
    // keeps a core busy on a screen that does not move.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    gRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!gRenderer)
        gRenderer = SDL_CreateRenderer(window, -1, 0);
    if (!gRenderer)
        return false;
    if (!SetMode(window, width, height, kind)) {
        CloseScreen();
        return false;
    }
    // The frame scaled to the window with its aspect kept; the renderer
    // maps the pointer's window pixels back to the frame's.
    SDL_RenderSetLogicalSize(gRenderer, width, height);
    gTexture = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!gTexture) {
        CloseScreen();
        return false;
    }
    gWidth = width;
    gHeight = height;
    gLastFrame.assign(static_cast<std::size_t>(width) * height, 0);
    gHaveFrame = false;
    gShownCurrent = false;
    gShownFrames = 0;
    SDL_AddEventWatch(RepaintOnWindowChange, nullptr);
    return true;
}

void CloseScreen()
{
    // Only a screen that was open gives the window back: a window opened
    // full screen keeps it until its first screen opens.
    const bool wasOpen = gRenderer != nullptr;
    SDL_DelEventWatch(RepaintOnWindowChange, nullptr);
    if (gTexture)
        SDL_DestroyTexture(gTexture);
    if (gRenderer)
        SDL_DestroyRenderer(gRenderer);
    gTexture = nullptr;
    gRenderer = nullptr;
    gWidth = gHeight = 0;
    gLastFrame.clear();
    gLast565.clear();
    gHaveFrame = false;
    gShownCurrent = false;
    if (wasOpen)
        SetWindowFullScreen(false);
}

bool ScreenIsOpen()
{
    return gTexture != nullptr;
}

uint64_t ShownFrameCount()
{
    return gShownFrames;
}

void ExpandIndexed(const uint8_t* pixels, int pitch, const PaletteColour* palette, int width, int height,
                   uint32_t* out, int outPitch)
{
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | (uint32_t{palette[i].red} << 16) | (uint32_t{palette[i].green} << 8) |
                     palette[i].blue;
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
        auto* to = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + static_cast<std::ptrdiff_t>(y) * outPitch);
        int x = 0;
        // Four indices a load (in memory order on a little-endian host): the
        // table lookups are the whole cost.
        if constexpr (std::endian::native == std::endian::little) {
            for (; x + 4 <= width; x += 4) {
                uint32_t four;
                std::memcpy(&four, from + x, sizeof four);
                to[x] = colours[four & 0xFF];
                to[x + 1] = colours[(four >> 8) & 0xFF];
                to[x + 2] = colours[(four >> 16) & 0xFF];
                to[x + 3] = colours[four >> 24];
            }
        }
        for (; x < width; ++x)
            to[x] = colours[from[x]];
    }
}

bool PresentIndexed(const uint8_t* pixels, int pitch, const PaletteColour* palette)
{
    if (!pixels || !palette || !gTexture)
        return false;
    if (gPresentHook)
        gPresentHook(pixels, gWidth, gHeight, pitch, 8, palette);
    bool same = gShownCurrent && gHaveFrame && std::memcmp(palette, gLastPalette, sizeof gLastPalette) == 0;
    for (int y = 0; y < gHeight; ++y) {
        uint8_t* kept = gLastFrame.data() + static_cast<std::size_t>(y) * gWidth;
        const uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
        if (same && std::memcmp(kept, row, static_cast<std::size_t>(gWidth)) == 0)
            continue;
        same = false;
        std::memcpy(kept, row, static_cast<std::size_t>(gWidth));
    }
    if (same)
        return true;
    gHaveFrame = true;
    gLast565.clear();
    std::memcpy(gLastPalette, palette, sizeof gLastPalette);
    return ShowIndexed(gLastFrame.data(), gWidth, palette);
}

bool PresentPalette(const PaletteColour* palette)
{
    if (!palette || !gTexture || !gHaveFrame)
        return false;
    if (gPresentHook)
        gPresentHook(gLastFrame.data(), gWidth, gHeight, gWidth, 8, palette);
    if (gShownCurrent && std::memcmp(palette, gLastPalette, sizeof gLastPalette) == 0)
        return true;
    std::memcpy(gLastPalette, palette, sizeof gLastPalette);
    return ShowIndexed(gLastFrame.data(), gWidth, palette);
}

bool Present565(const uint16_t* pixels, int pitch)
{
    if (!pixels || !gTexture)
        return false;
    if (gPresentHook)
        gPresentHook(pixels, gWidth, gHeight, pitch, 16, nullptr);
    const std::size_t rowBytes = static_cast<std::size_t>(gWidth) * sizeof(uint16_t);
    bool same = gShownCurrent && !gLast565.empty();
    gLast565.resize(static_cast<std::size_t>(gWidth) * gHeight);
    for (int y = 0; y < gHeight; ++y) {
        uint16_t* kept = gLast565.data() + static_cast<std::size_t>(y) * gWidth;
        const auto* row = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                            static_cast<std::ptrdiff_t>(y) * pitch);
        if (same && std::memcmp(kept, row, rowBytes) == 0)
            continue;
        same = false;
        std::memcpy(kept, row, rowBytes);
    }
    gHaveFrame = false;
    if (same)
        return true;
    void* target;
    int targetPitch;
    if (SDL_LockTexture(gTexture, nullptr, &target, &targetPitch) != 0)
        return false;
    for (int y = 0; y < gHeight; ++y) {
        const uint16_t* from = gLast565.data() + static_cast<std::size_t>(y) * gWidth;
        auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) + static_cast<std::ptrdiff_t>(y) * targetPitch);
        for (int x = 0; x < gWidth; ++x) {
            const PaletteColour c = Colour565(from[x]);
            to[x] = 0xFF000000u | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
        }
    }
    SDL_UnlockTexture(gTexture);
    return Show();
}

const PaletteColour* SystemPaletteColours()
{
    static const auto table = [] {
        static PaletteColour t[256] = {};
        for (int i = 0; i < 10; ++i) {
            t[i] = kSystemLow[i];
            t[246 + i] = kSystemHigh[i];
        }
        return t;
    }();
    return table;
}

bool ReadScreenPixels(std::vector<uint32_t>& out, int& width, int& height)
{
    out.clear();
    if (!gTexture)
        return false;
    // What the last present drew, drawn again into the renderer's target.
    SDL_RenderClear(gRenderer);
    SDL_RenderCopy(gRenderer, gTexture, nullptr, nullptr);
    if (SDL_GetRendererOutputSize(gRenderer, &width, &height) != 0 || width <= 0 || height <= 0)
        return false;
    out.resize(static_cast<std::size_t>(width) * height);
    if (SDL_RenderReadPixels(gRenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), width * 4) != 0) {
        out.clear();
        return false;
    }
    for (uint32_t& p : out)
        p &= 0xFFFFFF;
    return true;
}

PresentHook SetPresentHook(PresentHook hook)
{
    PresentHook old = gPresentHook;
    gPresentHook = hook;
    return old;
}

} // namespace platform
