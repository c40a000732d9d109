// The back ends' frame buffer and its present. See display_surface.h.
#include "system/display_surface.h"

#include "platform/display.h"

#include <new>

namespace {
// The surface of the open back end, whose composed frame the shots read.
FrameSurface* gAttached = nullptr;
} // namespace

// Rejects a width or height of 0 or less. Any depth other than 16 becomes 8, and the pitch equals
// the width because each pixel is one index byte. Only 16 bits gets the presented and composed
// planes. If an allocation fails, Release empties every plane, so IsOpen is false again.
bool FrameSurface::Allocate(int frameWidth, int frameHeight, int colourDepth)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return false;
    width = frameWidth;
    height = frameHeight;
    depth = colourDepth == 16 ? 16 : 8;
    pitch = width;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    try {
        memory.assign(pixels, 0);
        if (depth == 16) {
            presented.assign(pixels, 0);
            composed.assign(pixels, 0);
        }
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    return true;
}

void FrameSurface::Attach(DisplayMode& mode, PresentRoutine present)
{
    frameBuffer = Pixels();
    mode.frameBuffer = &frameBuffer;
    mode.present = present;
    gAttached = this;
}

void FrameSurface::Release()
{
    // shrink_to_fit gives the capacity back as well, so a released surface holds no memory.
    for (auto* plane : {&memory, &presented}) {
        plane->clear();
        plane->shrink_to_fit();
    }
    composed.clear();
    composed.shrink_to_fit();
    frameBuffer = nullptr;
    // Only the attached surface clears the pointer; releasing any other surface leaves
    // DisplayShownFrame565 reading the attached one.
    if (gAttached == this)
        gAttached = nullptr;
}

void FrameSurface::ComposeAndShow(const PaletteEntry* palette)
{
    // The palette is converted to 565 once per call, and then each index is looked up. The pitch
    // is width * 2 because each 565 pixel takes two bytes.
    uint16_t shown[kPaletteEntries];
    for (int i = 0; i < kPaletteEntries; ++i)
        shown[i] = PaletteEntryTo565(palette[i]);
    for (std::size_t i = 0; i < composed.size(); ++i)
        composed[i] = shown[presented[i]];
    if (show565)
        show565(composed.data(), width * 2);
    else
        platform::Present565(composed.data(), width * 2);
}

void FrameSurface::Present(const PaletteEntry* palette)
{
    if (memory.empty())
        return;
    if (depth == 8) {
        platform::PresentIndexed(memory.data(), pitch, palette);
        return;
    }
    // The indices are copied here so that a later palette change recomposes this frame, not what
    // has been drawn into memory since.
    presented = memory;
    ComposeAndShow(palette);
}

void FrameSurface::ShowPalette(const PaletteEntry* palette)
{
    if (depth == 8) {
        platform::PresentPalette(palette);
        return;
    }
    // At 16 bits there is nothing to recompose until a frame exists and the screen is open.
    if (memory.empty() || !platform::ScreenIsOpen())
        return;
    ComposeAndShow(palette);
}

const uint16_t* DisplayShownFrame565()
{
    const FrameSurface* s = gAttached;
    // Null unless the attached surface is allocated at 16 bits.
    return s && s->depth == 16 && !s->composed.empty() ? s->composed.data() : nullptr;
}
