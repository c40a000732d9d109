// The 2D canvas: the screen canvas and row table, the inverse colour table,
// plotting, fills and screen effects, image copies and run lists. Lines,
// spots and triangles are in canvaslines.cpp, saving in canvassave.cpp.
// See canvas.h.
#include "system/canvas.h"

#include "system/canvas_internal.h"
#include "system/crand.h"
#include "system/display.h"
#include "world/pools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Byte offset of each screen row, row y at y times the screen width. ScreenPlot rebuilds it
// whenever entry 1 no longer equals the screen's row length, so the table follows a change of
// display width.
int32_t gRowTable[kRowTableRows];

// The first and last palette entries the inverse table may choose.
constexpr int kFirstInverseEntry = 10;
constexpr int kLastInverseEntry = 246;
// Farther than any two colours of 6-bit components can be.
constexpr int32_t kInverseNoMatch = 20480;

// Swaps so that a is not greater than b, which lets rectangle corners be given in either order.
void Order(int16_t& a, int16_t& b)
{
    if (a > b)
        std::swap(a, b);
}

// Address of pixel (x, y) with no bounds test, so callers must clip first. The row offset is
// computed as ptrdiff_t before the multiply.
uint8_t* PixelAt(const Canvas& canvas, int x, int y)
{
    return canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.rowLength + x;
}

// The part of the rectangle with corners in either order that lies on the
// canvas; false when none does.
bool RectOnCanvas(const Canvas& canvas, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                  canvas_internal::Block& b)
{
    // Ordering first keeps the size below positive: corners (10, 5) and (2, 1) become a 9 x 5
    // block at (2, 1).
    Order(x1, x2);
    Order(y1, y2);
    // A canvas with null pixels counts as having no part on it, so every fill built on this does
    // nothing before the display is open.
    return canvas.pixels && canvas_internal::PlaceBlock(x1, y1, x2 - x1 + 1, y2 - y1 + 1, CanvasBounds(canvas), b);
}

} // namespace

namespace canvas_internal {

// A null pixel pointer makes every point count as off the canvas, as RectOnCanvas does.
bool OnCanvas(const Canvas& canvas, int x, int y)
{
    return canvas.pixels && x >= 0 && y >= 0 && x < canvas.rowLength && y < canvas.height;
}

bool Inside(const ClipRect& clip, int x, int y)
{
    return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
}

// Clamps the clip to the canvas. A clip wholly off the canvas comes out with left above right or
// top above bottom, and PlaceBlock then rejects it.
ClipRect Intersect(const ClipRect& clip, const Canvas& canvas)
{
    return {std::max<int16_t>(clip.left, 0), std::max<int16_t>(clip.top, 0),
            std::min<int16_t>(clip.right, static_cast<int16_t>(canvas.rowLength - 1)),
            std::min<int16_t>(clip.bottom, static_cast<int16_t>(canvas.height - 1))};
}

// Trims a block placed at (dstX, dstY) to the clip. It reports the visible top-left, that corner's
// offset within the block (the source offset to copy from) and the visible size. For example, dstX
// -3, width 10 and clip columns 0 to 639 give left 0, offset 3 and width 7, which covers columns 0
// to 6.
bool PlaceBlock(int dstX, int dstY, int width, int height, const ClipRect& clip, Block& out)
{
    int left = std::max<int>(dstX, clip.left), top = std::max<int>(dstY, clip.top);
    int right = std::min<int>(dstX + width - 1, clip.right), bottom = std::min<int>(dstY + height - 1, clip.bottom);
    // A zero or negative width or height also lands here, so such a block draws nothing.
    if (left > right || top > bottom)
        return false;
    out = {left, top, left - dstX, top - dstY, right - left + 1, bottom - top + 1};
    return true;
}

} // namespace canvas_internal

using namespace canvas_internal;

// A canvas with zero rows or columns gives a right or bottom of -1, an empty rectangle.
ClipRect CanvasBounds(const Canvas& canvas)
{
    return {0, 0, static_cast<int16_t>(canvas.rowLength - 1), static_cast<int16_t>(canvas.height - 1)};
}

Canvas ScreenCanvas()
{
    // A null frame-buffer pointer and a null buffer both give null pixels, which every operation
    // here treats as nothing to draw on.
    uint8_t* pixels = gScreenMode.frameBuffer ? *gScreenMode.frameBuffer : nullptr;
    return {pixels, gScreenMode.width, gScreenMode.height};
}

// ---- colour ----------------------------------------------------------------------

void BuildInverseColourTable(const PaletteEntry* palette, uint8_t* table)
{
    // Palette components are reduced to 6 bits. Only entries 10 to 246 are filled, and only those
    // are read below.
    int red[256], green[256], blue[256];
    for (int i = kFirstInverseEntry; i <= kLastInverseEntry; ++i) {
        red[i] = palette[i].red >> 2;
        green[i] = palette[i].green >> 2;
        blue[i] = palette[i].blue >> 2;
    }
    // The table is indexed red5 << 11 | green5 << 6 | blue6, the layout InverseColourIndex
    // produces. For red5 3, green5 1 and blue6 5, the entry is 6144 + 64 + 5 = 6213.
    for (int r5 = 0; r5 < 32; ++r5) {
        for (int g5 = 0; g5 < 32; ++g5) {
            // The red and green part of each entry's distance is worked out once per red-green
            // cell and reused for all 64 blues.
            int redGreen[256];
            for (int i = kFirstInverseEntry; i <= kLastInverseEntry; ++i) {
                // The 5-bit red and green are doubled to the 6-bit scale of the palette components
                // before the difference is taken.
                int dr = red[i] - 2 * r5, dg = green[i] - 2 * g5;
                redGreen[i] = dr * dr + dg * dg;
            }
            uint8_t* out = table + (r5 << 11 | g5 << 6);
            for (int b6 = 0; b6 < 64; ++b6) {
                // No two 6-bit colours are more than 3 x 63 x 63 = 11907 apart, so the first entry
                // tested always replaces this start value.
                int32_t best = kInverseNoMatch;
                int chosen = kFirstInverseEntry;
                // Strictly nearer only: the lowest index wins a tie.
                for (int i = kFirstInverseEntry; i <= kLastInverseEntry; ++i) {
                    int db = blue[i] - b6;
                    int32_t d = redGreen[i] + db * db;
                    if (d < best) {
                        best = d;
                        chosen = i;
                    }
                }
                out[b6] = static_cast<uint8_t>(chosen);
            }
        }
    }
    // The anti-aliased lines cache levels read from a table by its address. A table rebuilt in
    // place keeps that address, so their cache is dropped here.
    ForgetLineBlendLevels();
}

// ---- pixels and fills --------------------------------------------------------------

void BuildRowTable()
{
    for (int y = 0; y < kRowTableRows; ++y)
        gRowTable[y] = y * gScreenMode.width;
}

// Writes straight into the screen buffer through the row table rather than a multiply. Rows at or
// past kRowTableRows are not plotted, since the table has no entry for them.
void ScreenPlot(uint8_t colour, int16_t x, int16_t y)
{
    Canvas screen = ScreenCanvas();
    if (!OnCanvas(screen, x, y) || y >= kRowTableRows)
        return;
    if (gRowTable[1] != screen.rowLength) // built for another screen, or not yet
        BuildRowTable();
    screen.pixels[gRowTable[y] + x] = colour;
}

// Points off the canvas are dropped silently.
void CanvasPlot(const Canvas& canvas, uint8_t colour, int16_t x, int16_t y)
{
    if (OnCanvas(canvas, x, y))
        *PixelAt(canvas, x, y) = colour;
}

void CanvasPlotClipped(const Canvas& canvas, uint8_t colour, int16_t x, int16_t y, const ClipRect& clip)
{
    if (Inside(clip, x, y))
        CanvasPlot(canvas, colour, x, y);
}

// The colour is looked up in the inverse table by its 5-5-6 bit index, so the table must hold
// kInverseColourTableSize bytes.
void CanvasPlotRGB(const Canvas& canvas, uint32_t rgb, const uint8_t* table, int16_t x, int16_t y)
{
    CanvasPlot(canvas, table[InverseColourIndex(rgb)], x, y);
}

void CanvasPlotRGBClipped(const Canvas& canvas, uint32_t rgb, const uint8_t* table, int16_t x, int16_t y,
                          const ClipRect& clip)
{
    if (Inside(clip, x, y))
        CanvasPlotRGB(canvas, rgb, table, x, y);
}

// Clears rowLength x height bytes as one block, which relies on the rows being packed one after
// another.
void CanvasClear(const Canvas& canvas, uint8_t colour)
{
    if (canvas.pixels && canvas.rowLength > 0 && canvas.height > 0)
        std::memset(canvas.pixels, colour, static_cast<std::size_t>(canvas.rowLength) * canvas.height);
}

void CanvasFillRect(const Canvas& canvas, uint8_t colour, int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    Block b;
    if (!RectOnCanvas(canvas, x1, y1, x2, y2, b))
        return;
    // Each row of the trimmed block is one memset of its width.
    for (int y = b.y; y < b.y + b.height; ++y)
        std::memset(PixelAt(canvas, b.x, y), colour, static_cast<std::size_t>(b.width));
}

// The rectangle is first tested for any overlap with the clip. Its corners are then trimmed to the
// clip, and CanvasFillRect trims the rest to the canvas.
void CanvasFillRectClipped(const Canvas& canvas, uint8_t colour, const ClipRect& clip, int16_t x1, int16_t y1,
                           int16_t x2, int16_t y2)
{
    Order(x1, x2);
    Order(y1, y2);
    if (x2 < clip.left || x1 > clip.right || y2 < clip.top || y1 > clip.bottom)
        return;
    CanvasFillRect(canvas, colour, std::max(x1, clip.left), std::max(y1, clip.top), std::min(x2, clip.right),
                   std::min(y2, clip.bottom));
}

void CanvasFillNoise(const Canvas& canvas, uint8_t colour, int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    // The mask is drawn before the rectangle is tested, so every call advances CRand by one draw
    // even when nothing is filled.
    const uint32_t mask = CRand() % 7 == 6 ? 31 : 15;
    Block b;
    if (!RectOnCanvas(canvas, x1, y1, x2, y2, b))
        return;
    // Adding 16 before masking to a multiple of 32, and taking 16 off afterwards, puts the noise
    // in a band of 32 that starts 16 below a multiple of 32. Colour 40 gives band 32, so pixels
    // fall in 16 to 31 with mask 15, or 16 to 47 with mask 31.
    const uint32_t band = (colour + 16u) & 0xE0;
    for (int y = b.y; y < b.y + b.height; ++y) {
        uint8_t* row = PixelAt(canvas, b.x, y);
        for (int x = 0; x < b.width; ++x)
            row[x] = static_cast<uint8_t>((band | (mask & ShiftRegisterRandom())) - 16);
    }
}

// A count of zero or less swaps nothing. A pair may pick the same pixel twice, which leaves it
// unchanged.
void CanvasScramble(const Canvas& canvas, int32_t count, int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    Block b;
    if (!RectOnCanvas(canvas, x1, y1, x2, y2, b))
        return;
    for (int32_t i = 0; i < count; ++i) {
        // PlaceBlock only succeeds with a positive width and height, so these modulos never divide
        // by zero.
        int ax = b.x + CRand() % b.width, ay = b.y + CRand() % b.height;
        int bx = b.x + CRand() % b.width, by = b.y + CRand() % b.height;
        std::swap(*PixelAt(canvas, ax, ay), *PixelAt(canvas, bx, by));
    }
}

void CanvasJitterRows(const Canvas& canvas, uint8_t strength, int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    if (strength == 0)
        return;
    // Strength is capped at 10. With s at 10, a draw of 7 gives a shift of 7 - 5 = 2.
    const int s = std::min<int>(strength, 10);
    Order(x1, x2);
    Order(y1, y2);
    // Inside the one-pixel border; the bottom row of that is left alone.
    int left = std::max(x1 + 1, 0), right = std::min(x2 - 1, canvas.rowLength - 1);
    int top = std::max(y1 + 1, 0), bottom = std::min(y2 - 1, canvas.height - 1);
    int width = right - left + 1;
    // Spans of one column or a single row would not visibly move, so those cases return early.
    if (!canvas.pixels || width <= 1 || bottom - top + 1 <= 1)
        return;
    for (int y = top; y < bottom; ++y) {
        int shift = ScreenRand() % s - s / 2;
        uint8_t* row = PixelAt(canvas, left, y);
        // The shift is reduced modulo the span width so that rotate's middle iterator stays inside
        // the row.
        int n = std::abs(shift) % width;
        // A positive shift rotates the row left by n pixels, so pixel n becomes the first. A
        // negative shift rotates it right.
        if (shift > 0)
            std::rotate(row, row + n, row + width);
        else if (shift < 0)
            std::rotate(row, row + width - n, row + width);
    }
}

// ---- image copies --------------------------------------------------------------------

namespace {

// Copies a width x height block of source rows at (x, y) of the canvas,
// clipped to the rectangle (already within the canvas).
void CopyBlock(const Canvas& canvas, const uint8_t* source, int sourcePitch, int width, int height, int x, int y,
               const ClipRect& clip)
{
    Block b;
    if (!canvas.pixels || !source || !PlaceBlock(x, y, width, height, clip, b))
        return;
    // Each row copies b.width bytes from the source at (fromX, fromY + row), measured in the
    // source's pitch.
    for (int row = 0; row < b.height; ++row)
        std::memcpy(PixelAt(canvas, b.x, b.y + row),
                    source + static_cast<std::ptrdiff_t>(b.fromY + row) * sourcePitch + b.fromX,
                    static_cast<std::size_t>(b.width));
}

// The part of a width x height block at (srcX, srcY) of the image and
// (dstX, dstY) of the canvas that lies on both.
bool PlaceOnBoth(const Canvas& canvas, const Canvas& image, int dstX, int dstY, int srcX, int srcY, int width,
                 int height, Block& b)
{
    if (!canvas.pixels || !image.pixels)
        return false;
    // Cut the block to the image first, moving the destination alike.
    int left = std::max(srcX, 0), top = std::max(srcY, 0);
    // Example: srcX -2 and width 10 on an 8-wide image give left 0 and right 8. Eight columns are
    // kept, and the destination moves 2 to the right.
    int right = std::min(srcX + width, static_cast<int>(image.rowLength));
    int bottom = std::min(srcY + height, static_cast<int>(image.height));
    if (left >= right || top >= bottom)
        return false;
    dstX += left - srcX;
    dstY += top - srcY;
    if (!PlaceBlock(dstX, dstY, right - left, bottom - top, CanvasBounds(canvas), b))
        return false;
    // PlaceBlock's offsets are relative to the trimmed block; adding left and top turns them into
    // image coordinates.
    b.fromX += left;
    b.fromY += top;
    return true;
}

} // namespace

void CanvasBlit(const Canvas& canvas, const Bitmap& bitmap, int16_t x, int16_t y)
{
    // The bitmap's width serves as both row pitch and copy width, so its rows are taken as packed.
    CopyBlock(canvas, bitmap.pixels, bitmap.width, bitmap.width, bitmap.height, x, y, CanvasBounds(canvas));
}

void CanvasBlitClipped(const Canvas& canvas, const Bitmap& bitmap, const ClipRect& clip, int16_t x, int16_t y)
{
    // Subtracting the hot spot puts the bitmap's (xOffset, yOffset) at (x, y). The clip is first
    // reduced to the canvas, because CopyBlock takes it as already lying within.
    CopyBlock(canvas, bitmap.pixels, bitmap.width, bitmap.width, bitmap.height, x - bitmap.xOffset,
              y - bitmap.yOffset, Intersect(clip, canvas));
}

void CanvasBlitKeyed(const Canvas& canvas, const Canvas& image, int16_t dstX, int16_t dstY, int16_t srcX,
                     int16_t srcY, int16_t width, int16_t height)
{
    Block b;
    if (!PlaceOnBoth(canvas, image, dstX, dstY, srcX, srcY, width, height, b))
        return;
    for (int row = 0; row < b.height; ++row) {
        const uint8_t* from = PixelAt(image, b.fromX, b.fromY + row);
        uint8_t* to = PixelAt(canvas, b.x, b.y + row);
        for (int i = 0; i < b.width; ++i) {
            // Source colour 0 is the key: under those pixels the canvas is left as it was.
            if (from[i])
                to[i] = from[i];
        }
    }
}

void CanvasBlitShade(const Canvas& canvas, const Canvas& image, int16_t x, int16_t y, int16_t width,
                     int16_t height, uint8_t base)
{
    Block b;
    if (!PlaceOnBoth(canvas, image, x, y, x, y, width, height, b))
        return;
    for (int row = 0; row < b.height; ++row) {
        const uint8_t* from = PixelAt(image, b.fromX, b.fromY + row);
        uint8_t* to = PixelAt(canvas, b.x, b.y + row);
        for (int i = 0; i < b.width; ++i) {
            if (from[i]) {
                to[i] = from[i];
            } else {
                // Canvas pixels of 15 or less count as 0; above that, n is measured from 16.
                int n = to[i] > 15 ? to[i] - 16 : 0;
                // Example: canvas pixel 50 gives n 34, then (17 & 15) + (8 & 7) = 1, and the
                // result is base + 7. Over all n the result lies between base + 6 and base + 28.
                to[i] = static_cast<uint8_t>(((n >> 1) & 15) + ((n >> 2) & 7) + base + 6);
            }
        }
    }
}

void CanvasGrab(Bitmap& bitmap, const Canvas& canvas, int16_t x, int16_t y)
{
    if (!bitmap.pixels)
        return;
    // The bitmap is treated as a canvas of its own size so that PlaceOnBoth can trim the grab.
    // Here the bitmap is the destination at (0, 0), and the canvas is the source at (x, y).
    Canvas into = {bitmap.pixels, bitmap.width, bitmap.height};
    Block b;
    if (!PlaceOnBoth(into, canvas, 0, 0, x, y, bitmap.width, bitmap.height, b))
        return;
    for (int row = 0; row < b.height; ++row)
        std::memcpy(PixelAt(into, b.x, b.y + row), PixelAt(canvas, b.fromX, b.fromY + row),
                    static_cast<std::size_t>(b.width));
}

void CanvasCopyRect(const Canvas& dst, const Canvas& src, int16_t x, int16_t y, int16_t width, int16_t height)
{
    Block b;
    // The same rectangle is used on both canvases, trimmed to whichever is smaller.
    if (!PlaceOnBoth(dst, src, x, y, x, y, width, height, b))
        return;
    for (int row = 0; row < b.height; ++row)
        std::memcpy(PixelAt(dst, b.x, b.y + row), PixelAt(src, b.fromX, b.fromY + row),
                    static_cast<std::size_t>(b.width));
}

void ImageTo16Bit(const uint8_t* pixels, int16_t width, int16_t height, uint16_t* dst, int32_t dstPitch)
{
    if (!pixels || !dst || width <= 0 || height <= 0)
        return;
    // dstPitch counts bytes, so rows are addressed through a byte pointer.
    auto* out = reinterpret_cast<uint8_t*>(dst);
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = pixels + static_cast<std::ptrdiff_t>(y) * width;
        // Source row y fills destination rows 2y and 2y + 1.
        auto* first = reinterpret_cast<uint16_t*>(out + static_cast<std::ptrdiff_t>(2 * y) * dstPitch);
        // Multiplying by 257 copies the byte into both halves, so 0x12 becomes 0x1212.
        for (int x = 0; x < width; ++x)
            first[x] = static_cast<uint16_t>(from[x] * 257);
        // The odd row is a copy of the even row just written.
        std::memcpy(out + static_cast<std::ptrdiff_t>(2 * y + 1) * dstPitch, first,
                    static_cast<std::size_t>(width) * 2);
    }
}

// ---- run lists -------------------------------------------------------------------------

namespace {

// The header of a run list: the bitmap it describes and its size in bytes.
constexpr std::size_t kRunsBitmapAt = 0;
// The owner pointer sits at 0, then the 32-bit size, so the header is a pointer's size plus four
// bytes.
constexpr std::size_t kRunsSizeAt = sizeof(const Bitmap*);
constexpr std::size_t kRunsHeaderSize = kRunsSizeAt + sizeof(uint32_t);

// memcpy stores the value at any byte alignment, since pairs follow a header whose size depends on
// the pointer size.
void PutU16(uint8_t* at, uint16_t v)
{
    std::memcpy(at, &v, sizeof v);
}

uint16_t GetU16(const uint8_t* at)
{
    uint16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Walks a bitmap's rows as runs: onRow(count) before each row's pairs, then
// onPair(skip, run) for each.
template <class Row, class Pair>
void ScanRuns(const Bitmap& bitmap, uint8_t key, Row onRow, Pair onPair)
{
    for (int y = 0; y < bitmap.height; ++y) {
        const uint8_t* row = bitmap.pixels + static_cast<std::ptrdiff_t>(y) * bitmap.width;
        // Each row takes two passes: the first only counts pairs, so the count can be emitted
        // ahead of them.
        int pairs = 0;
        for (int x = 0; x < bitmap.width;) {
            while (x < bitmap.width && row[x] == key)
                ++x;
            // When only key pixels remain, the row ends here. Trailing key pixels therefore make
            // no pair, and an all-key row has a count of 0.
            if (x == bitmap.width)
                break;
            while (x < bitmap.width && row[x] != key)
                ++x;
            ++pairs;
        }
        onRow(pairs);
        for (int x = 0; x < bitmap.width;) {
            int skip = 0, run = 0;
            while (x < bitmap.width && row[x] == key)
                ++x, ++skip;
            if (x == bitmap.width)
                break;
            while (x < bitmap.width && row[x] != key)
                ++x, ++run;
            // Example: with key 0, the row 0 5 5 0 7 gives pairs (1, 2) and (1, 1).
            onPair(skip, run);
        }
    }
}

// Calls draw(x, y, run, source) for each opaque run of rows 0 to height - 2,
// relative to the bitmap's top-left. Nothing when the list is not this
// bitmap's.
template <class Draw>
void WalkRuns(const Bitmap& bitmap, const uint8_t* runs, Draw draw)
{
    if (!runs || !bitmap.pixels)
        return;
    const Bitmap* owner;
    uint32_t size;
    std::memcpy(&owner, runs + kRunsBitmapAt, sizeof owner);
    std::memcpy(&size, runs + kRunsSizeAt, sizeof size);
    // The list's first field must hold this bitmap's address. A list built for another bitmap, or
    // one whose header was zeroed by a failed build, draws nothing.
    if (owner != &bitmap)
        return;
    std::size_t p = kRunsHeaderSize;
    // The bitmap's bottom row is never drawn, because y stops at height - 2.
    for (int y = 0; y + 1 < bitmap.height; ++y) {
        // Every read is checked against the size stored in the header, so a short list stops
        // drawing rather than reading past its end.
        if (p + 2 > size)
            return;
        int pairs = GetU16(runs + p);
        p += 2;
        int x = 0;
        for (int i = 0; i < pairs; ++i) {
            if (p + 4 > size)
                return;
            // Skips count from the end of the previous run, so x accumulates across the row's
            // pairs.
            x += GetU16(runs + p);
            int run = GetU16(runs + p + 2);
            p += 4;
            // A run that would reach past the bitmap's width ends the walk.
            if (x + run > bitmap.width)
                return;
            draw(x, y, run, bitmap.pixels + static_cast<std::ptrdiff_t>(y) * bitmap.width + x);
            x += run;
        }
    }
}

// Draws one run at (x, y) of the canvas within the rectangle: copied from
// the source, or filled with the colour when there is no source.
void DrawRun(const Canvas& canvas, int x, int y, int run, const uint8_t* source, int colour, const ClipRect& clip)
{
    // A row outside the clip is dropped whole. Otherwise the run is trimmed, and the source is
    // advanced by left - x so the trimmed pixels are skipped.
    if (y < clip.top || y > clip.bottom)
        return;
    int left = std::max<int>(x, clip.left), right = std::min<int>(x + run - 1, clip.right);
    if (left > right)
        return;
    if (source)
        std::memcpy(PixelAt(canvas, left, y), source + (left - x), static_cast<std::size_t>(right - left + 1));
    else
        std::memset(PixelAt(canvas, left, y), colour, static_cast<std::size_t>(right - left + 1));
}

void DrawSprite(const Canvas& canvas, const Bitmap& bitmap, int x, int y, const uint8_t* runs, int colour,
                bool silhouette, const ClipRect& clip)
{
    if (!canvas.pixels)
        return;
    const ClipRect within = Intersect(clip, canvas);
    const int left = x - bitmap.xOffset, top = y - bitmap.yOffset;
    WalkRuns(bitmap, runs, [&](int rx, int ry, int run, const uint8_t* source) {
        // A silhouette passes no source, so DrawRun fills each opaque run with the colour instead
        // of copying.
        DrawRun(canvas, left + rx, top + ry, run, silhouette ? nullptr : source, colour, within);
    });
}

} // namespace

std::size_t SpriteRunsSize(const Bitmap& bitmap, uint8_t key)
{
    // Bitmaps with no pixels or no area need no list and give size 0.
    if (!bitmap.pixels || bitmap.width <= 0 || bitmap.height <= 0)
        return 0;
    std::size_t size = kRunsHeaderSize;
    // The size is the header, plus 2 bytes per row for its pair count, plus 4 per pair. The row 0
    // 5 5 0 7 with key 0 adds 2 + 2 x 4 = 10 bytes.
    ScanRuns(
        bitmap, key, [&](int) { size += 2; }, [&](int, int) { size += 4; });
    return size;
}

std::size_t SpriteBuildRuns(const Bitmap& bitmap, std::span<uint8_t> storage, uint8_t key)
{
    const std::size_t size = SpriteRunsSize(bitmap, key);
    // The size must fit both the storage and the header's 32-bit field.
    if (size == 0 || size > storage.size() || size > UINT32_MAX) {
        if (storage.size() >= kRunsHeaderSize)
            std::memset(storage.data(), 0, kRunsHeaderSize); // belongs to no bitmap
        return 0;
    }
    uint8_t* out = storage.data();
    const Bitmap* owner = &bitmap;
    const auto size32 = static_cast<uint32_t>(size);
    // The owner's address is stored so that draws can reject lists of other bitmaps. The bitmap
    // must therefore stay at this address while the list is in use.
    std::memcpy(out + kRunsBitmapAt, &owner, sizeof owner);
    std::memcpy(out + kRunsSizeAt, &size32, sizeof size32);
    std::size_t p = kRunsHeaderSize;
    // This pass fills exactly the bytes SpriteRunsSize counted, since both scan the same rows with
    // the same key.
    ScanRuns(
        bitmap, key, [&](int pairs) { PutU16(out + p, static_cast<uint16_t>(pairs)), p += 2; },
        [&](int skip, int run) {
            PutU16(out + p, static_cast<uint16_t>(skip));
            PutU16(out + p + 2, static_cast<uint16_t>(run));
            p += 4;
        });
    return size;
}

void SpriteDraw(const Canvas& canvas, const Bitmap& bitmap, int16_t x, int16_t y, const uint8_t* runs)
{
    DrawSprite(canvas, bitmap, x, y, runs, 0, false, CanvasBounds(canvas));
}

void SpriteDrawClipped(const Canvas& canvas, const Bitmap& bitmap, int16_t x, int16_t y, const uint8_t* runs,
                       const ClipRect& clip)
{
    DrawSprite(canvas, bitmap, x, y, runs, 0, false, clip);
}

void SpriteDrawSilhouette(const Canvas& canvas, const Bitmap& bitmap, uint8_t colour, int16_t x, int16_t y,
                          const uint8_t* runs)
{
    DrawSprite(canvas, bitmap, x, y, runs, colour, true, CanvasBounds(canvas));
}
