// The frame buffer that the full-screen, window and framework device back
// ends draw into, and how it reaches the screen. Only the back ends include
// this.
//
// The frame is one plane of palette indices at either depth: everything the
// game draws (panels, pictures, text, the HUD and the 3D view) is palette
// art. At 8 bits the plane is shown through the palette; at 16 bits each
// present composes the 565 frame from it, every index through the palette
// shown.
#pragma once

#include "system/display.h"
#include "system/palette.h"

#include <cstdint>
#include <vector>

struct FrameSurface {
    std::vector<uint8_t> memory; // the palette indices
    int width = 0;
    int height = 0;
    int depth = 8;
    int pitch = 0; // bytes a row of the plane

    uint8_t* frameBuffer = nullptr; // the variable the mode's pixel reference names
    // 16 bits: what shows a composed frame (`pitch` bytes a row); null for
    // the platform's screen.
    using Show565 = void (*)(const uint16_t* pixels, int pitch);
    Show565 show565 = nullptr;

    // False when the memory cannot be had.
    bool Allocate(int frameWidth, int frameHeight, int colourDepth);
    bool IsOpen() const { return !memory.empty(); }
    uint8_t* Pixels() { return memory.empty() ? nullptr : memory.data(); }
    // Points the mode at the plane and installs its present routine; the
    // surface becomes the one whose frame DisplayShownFrame565 gives.
    void Attach(DisplayMode& mode, PresentRoutine present);
    // Gives the memory back (the back end closes its screen).
    void Release();
    // Shows the frame with the palette (the entries as shown, gamma and all).
    void Present(const PaletteEntry* palette);
    // Shows the last presented frame again through another palette.
    void ShowPalette(const PaletteEntry* palette);

private:
    // 16 bits: the indices as last presented and the frame composed from
    // them.
    std::vector<uint8_t> presented;
    std::vector<uint16_t> composed;
    void ComposeAndShow(const PaletteEntry* palette);

    friend const uint16_t* DisplayShownFrame565();
};
