// Lines on the canvas: plain, clipped, anti-aliased and ramp-blended; and the
// glow spots, rays and shaded triangles that blend through the 3D
// presentation's tables. See canvas.h.
#include "system/canvas.h"

#include "system/canvas_internal.h"
#include "system/crand.h"

#include <algorithm>
#include <cstdlib>

using namespace canvas_internal;

GlowTables gGlowTables;
uint8_t gSpotsOff = 0;

namespace {

// Offsets 0 to 511, in 8.8 fixed point. Spots use them to shift each row's start, and triangles
// add them to each row's shade.
int16_t gJitter[kJitterEntries];
bool gJitterReady = false;

// The single-pixel colour of each ramp, for spots too small to blend.
constexpr uint8_t kRampPixelColours[kBlendRamps] = {72, 136, 104, 64, 72, 242, 160, 47,
                                                    64, 128, 96, 160, 64, 242, 160, 47};

// The last colour and table the anti-aliased lines used, and its 16 levels
// from black (0) to the full colour (15).
struct AaCache {
    // False until the first anti-aliased line, and again after ForgetLineBlendLevels.
    bool valid = false;
    const uint8_t* table = nullptr;
    uint32_t rgb = 0;
    uint8_t levels[16] = {};
} gAa;

// Blends one pixel through level `level` of a ramp.
void BlendPixel(const Canvas& canvas, int x, int y, uint8_t ramp, int level)
{
    // The ramp is taken modulo 16 and the level clamped to 0 to 15, so the index stays within the
    // blend tables. Callers test gGlowTables.blend first. Example: ramp 2, level 5 and pixel 100
    // read entry (2 x 16 + 5) x 256 + 100 = 9572.
    if (!OnCanvas(canvas, x, y))
        return;
    level = std::clamp(level, 0, kBlendLevels - 1);
    uint8_t& pixel = canvas.pixels[static_cast<std::ptrdiff_t>(y) * canvas.rowLength + x];
    pixel = gGlowTables.blend[((ramp & (kBlendRamps - 1)) * kBlendLevels + level) * 256 + pixel];
}

void Plot(const Canvas& canvas, int x, int y, uint8_t colour)
{
    if (OnCanvas(canvas, x, y))
        canvas.pixels[static_cast<std::ptrdiff_t>(y) * canvas.rowLength + x] = colour;
}

// The pixels of a line in drawing order: plot(x, y) for each. Both ends are
// drawn; x-major lines step a row whenever the error turns positive, as
// y-major ones step a column, so every line ends on its end point.
template <class PlotFn>
void WalkLine(int x1, int y1, int x2, int y2, PlotFn plot)
{
    // Example: (0, 0) to (4, 1) has ax 4 and dy 1. The error turns positive after the first pixel,
    // giving (0, 0), (1, 1), (2, 1), (3, 1), (4, 1).
    int dx = x2 - x1, dy = y2 - y1;
    const int yStep = dy < 0 ? -1 : 1, xStep = dx < 0 ? -1 : 1;
    dy = std::abs(dy);
    const int ax = std::abs(dx);
    int x = x1, y = y1, error = 0;
    // Lines with equal |dx| and |dy| take the y-major branch.
    if (dy < ax) {
        for (int i = 0; i <= ax; ++i) {
            plot(x, y);
            x += xStep;
            error += dy;
            if (error > 0) {
                y += yStep;
                error -= ax;
            }
        }
    } else {
        for (int i = 0; i <= dy; ++i) {
            plot(x, y);
            y += yStep;
            error += ax;
            if (error > 0) {
                x += xStep;
                error -= dy;
            }
        }
    }
}

int LinePixels(int x1, int y1, int x2, int y2)
{
    // This matches the number of pixels WalkLine plots.
    return std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1;
}

int OutCode(int x, int y, const ClipRect& clip)
{
    // Bits 1, 2, 4 and 8 mark left of, right of, above and below the rectangle; zero means inside.
    return (x < clip.left ? 1 : 0) | (x > clip.right ? 2 : 0) | (y < clip.top ? 4 : 0) | (y > clip.bottom ? 8 : 0);
}

} // namespace

bool ClipLineToRect(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, const ClipRect& clip)
{
    int ax = x1, ay = y1, bx = x2, by = y2;
    // Each pass puts one end on an edge; four edges per end at most.
    for (int pass = 0; pass < 8; ++pass) {
        const int codeA = OutCode(ax, ay, clip), codeB = OutCode(bx, by, clip);
        if (!codeA && !codeB) {
            x1 = static_cast<int16_t>(ax), y1 = static_cast<int16_t>(ay);
            x2 = static_cast<int16_t>(bx), y2 = static_cast<int16_t>(by);
            return true;
        }
        // Both ends lie beyond the same edge, so the whole segment misses.
        if (codeA & codeB)
            return false;
        // End A is moved while it is outside, and end B after that.
        const int code = codeA ? codeA : codeB;
        int x, y;
        if (code & (4 | 8)) {
            y = (code & 4) ? clip.top : clip.bottom;
            // This end is past the top or bottom and the other end is not, because shared bits
            // returned above. So by differs from ay and the division has a non-zero divisor; the
            // same holds for bx and ax below.
            x = ax + (bx - ax) * (y - ay) / (by - ay);
        } else {
            x = (code & 1) ? clip.left : clip.right;
            y = ay + (by - ay) * (x - ax) / (bx - ax);
        }
        if (codeA)
            ax = x, ay = y;
        else
            bx = x, by = y;
    }
    // An end still outside after eight moves counts as a miss.
    return false;
}

void CanvasLine(const Canvas& canvas, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour)
{
    if (!canvas.pixels)
        return;
    if (OnCanvas(canvas, x1, y1) && OnCanvas(canvas, x2, y2)) {
        // Both ends on the canvas: so is every pixel between them.
        WalkLine(x1, y1, x2, y2, [&](int x, int y) {
            canvas.pixels[static_cast<std::ptrdiff_t>(y) * canvas.rowLength + x] = colour;
        });
        return;
    }
    // Otherwise each pixel is tested, so a line partly off the canvas draws its on-canvas part.
    WalkLine(x1, y1, x2, y2, [&](int x, int y) { Plot(canvas, x, y, colour); });
}

void CanvasLineClipped(const Canvas& canvas, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour,
                       const ClipRect& clip)
{
    if (ClipLineToRect(x1, y1, x2, y2, clip))
        CanvasLine(canvas, x1, y1, x2, y2, colour);
}

void ForgetLineBlendLevels() { gAa.valid = false; }

void CanvasLineAA(const Canvas& canvas, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint32_t rgb,
                  const uint8_t* table)
{
    if (!canvas.pixels || !table)
        return;
    // The nearest palette entry to the full colour, used for the start pixel and for straight or
    // diagonal lines.
    const uint8_t base = table[InverseColourIndex(rgb)];
    rgb &= 0xFFFFFF;
    // Levels are rebuilt only when the colour or the table's address changes, or after
    // ForgetLineBlendLevels.
    if (!gAa.valid || gAa.table != table || gAa.rgb != rgb) {
        // Level k - 1 scales each component by k/16 before the 5-5-6 index. Red 200 at k 8 gives
        // 200 x 8 >> 7 = 12, half of the full 25. At k 16 every component reaches its full index,
        // so level 15 equals base.
        const uint32_t red = rgb & 0xFF, green = (rgb >> 8) & 0xFF, blue = (rgb >> 16) & 0xFF;
        gAa.valid = true;
        gAa.table = table;
        gAa.rgb = rgb;
        // Level k is the colour at k/16 of its brightness; the lowest is black.
        for (uint32_t k = 1; k <= 16; ++k)
            gAa.levels[k - 1] = table[(red * k >> 7) << 11 | (green * k >> 7) << 6 | (blue * k >> 6)];
        // Level 0 becomes the table's entry at index 0, where all components are zero.
        gAa.levels[0] = table[0];
    }
    const uint8_t* L = gAa.levels;

    int dx = x2 - x1, dy = y2 - y1;
    // Horizontal, vertical and exact diagonal lines have no partial coverage, so they are drawn
    // solid in base.
    if (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) {
        CanvasLine(canvas, x1, y1, x2, y2, base);
        return;
    }
    // Swapping the ends so that y increases leaves dy non-negative for both branches below.
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        dx = -dx;
        dy = -dy;
    }
    // Only the start end is plotted at full colour; the loops run strictly between the ends.
    Plot(canvas, x1, y1, base);
    if (std::abs(dx) < dy) {
        // Steep: one row at a time, the pair of pixels across x.
        int64_t fx = (int64_t{x1} << 16) + 32768;
        const int64_t step = (int64_t{dx} << 16) / dy;
        for (int y = y1 + 1; y < y2; ++y) {
            fx += step;
            const int c = static_cast<int>(fx >> 16);
            const int fraction = static_cast<int>(fx & 0xFFFF), p = fraction >> 12;
            // Example: fraction 0x8000 (p 8) means the line crosses the centre of column c, so c
            // gets L[14] and c + 1 gets L[1]. Fraction 0 (p 0) lies halfway between c - 1 and c,
            // and both get L[8]. Every index used lies from 1 to 15.
            if (fraction >= 0x8000) {
                Plot(canvas, c, y, L[22 - p]);
                Plot(canvas, c + 1, y, L[p - 7]);
            } else {
                Plot(canvas, c, y, L[p + 8]);
                Plot(canvas, c - 1, y, L[8 - p]);
            }
        }
    } else {
        // Shallow: one column at a time, the pair of pixels across y.
        const int xStep = dx < 0 ? -1 : 1, columns = std::abs(dx);
        int64_t fy = (int64_t{y1} << 16) + 32768;
        // Here columns exceeds dy, so the line moves less than one row per column.
        const int64_t step = (int64_t{dy} << 16) / columns;
        int x = x1;
        for (int i = 1; i < columns; ++i) {
            x += xStep;
            fy += step;
            const int c = static_cast<int>(fy >> 16);
            const int fraction = static_cast<int>(fy & 0xFFFF), p = fraction >> 12;
            // The same split as the steep case, with rows in place of columns.
            if (fraction >= 0x8000) {
                Plot(canvas, x, c, L[22 - p]);
                Plot(canvas, x, c + 1, L[p - 7]);
            } else {
                Plot(canvas, x, c, L[p + 8]);
                Plot(canvas, x, c - 1, L[8 - p]);
            }
        }
    }
}

void CanvasLineAAClipped(const Canvas& canvas, int16_t x1, int16_t y1, int16_t x2, int16_t y2, const ClipRect& clip,
                         uint32_t rgb, const uint8_t* table)
{
    if (ClipLineToRect(x1, y1, x2, y2, clip))
        CanvasLineAA(canvas, x1, y1, x2, y2, rgb, table);
}

// ---- glow spots, rays and triangles ----------------------------------------------------

void BuildJitterTable()
{
    // Only the low nine bits are kept, giving 0 to 511.
    for (int16_t& j : gJitter)
        j = static_cast<int16_t>(ScreenRand() & 0x1FF);
    gJitterReady = true;
}

void ForgetJitterTable()
{
    std::fill(std::begin(gJitter), std::end(gJitter), int16_t{0});
    gJitterReady = false;
}

void CanvasRampLine(const Canvas& canvas, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t ramp)
{
    if (!canvas.pixels || !gGlowTables.blend)
        return;
    // n is at least 1, so the step never divides by zero.
    const int n = LinePixels(x1, y1, x2, y2);
    // The level, in 8.8 fixed point, climbs from 0x200 by about 0xC00 over the line. Twelve pixels
    // step by 256 and get levels 3 to 14; a one-pixel line gets 14.
    const int step = 0xC00 / n;
    int level = 0x200;
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
        level += step;
        BlendPixel(canvas, x, y, ramp, level >> 8);
    });
}

void CanvasRampLineClipped(const Canvas& canvas, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t ramp,
                           const ClipRect& clip)
{
    if (ClipLineToRect(x1, y1, x2, y2, clip))
        CanvasRampLine(canvas, x1, y1, x2, y2, ramp);
}

void CanvasDrawRays(const Canvas& canvas, uint8_t ramp, int16_t x, int16_t y, int16_t diameter)
{
    // Rays point at fixed places of the screen, shorter each time.
    constexpr int kTargets[4][2] = {{254, 200}, {112, 360}, {531, 97}, {7, 245}};
    const ClipRect screen = CanvasBounds(canvas);
    // The ray length starts at 1.2 times the diameter and shrinks by 0.8 each ray. Diameter 20
    // gives 24, 19, 15 and 12.
    int f = static_cast<int>(diameter * 1.2);
    for (int i = 0; i < 4 && f > 8; ++i) {
        const int dx = kTargets[i][0] - x, dy = kTargets[i][1] - y;
        // Manhattan distance: scaling by f / h makes |rx| + |ry| about f.
        const int h = std::abs(dx) + std::abs(dy);
        if (h != 0) {
            const int rx = dx * f / h, ry = dy * f / h;
            CanvasRampLineClipped(canvas, x, y, static_cast<int16_t>(x + rx), static_cast<int16_t>(y + ry), ramp,
                                  screen);
            // The first target also gets a ray in the opposite direction.
            if (i == 0)
                CanvasRampLineClipped(canvas, x, y, static_cast<int16_t>(x - rx), static_cast<int16_t>(y - ry),
                                      ramp, screen);
        }
        f = static_cast<int>(f * 0.8);
    }
}

void CanvasDrawSpot(const Canvas& canvas, int32_t brightness, uint8_t ramp, int32_t, int16_t x, int16_t y,
                    int16_t diameter, uint8_t rays, const ClipRect& clip)
{
    // Built before the off and brightness tests, so the first spot of a mission draws the table
    // even when it draws nothing.
    if (!gJitterReady)
        BuildJitterTable();
    if (gSpotsOff || brightness < 1 || !canvas.pixels)
        return;
    const int d = std::max<int>(diameter, 5);
    // Diameters of 5 or less become one pixel of the ramp's fixed colour at (x - 1, y - 1), moved
    // into the clip. This path needs no blend tables.
    if (d == 5) {
        const int px = std::clamp<int>(x - 1, clip.left, clip.right);
        const int py = std::clamp<int>(y - 1, clip.top, clip.bottom);
        Plot(canvas, px, py, kRampPixelColours[ramp & (kBlendRamps - 1)]);
        return;
    }
    // Ramps with bit 3 set use the second glow map and never draw rays.
    const uint8_t* map = gGlowTables.glowMaps[(ramp & 8) ? 1 : 0];
    if (!gGlowTables.blend || !map)
        return;
    brightness = std::max(brightness, 4);
    const int left = x - d / 2, top = y - d / 2;
    const int right = left + d - 1, bottom = top + d - 1;
    if (right < clip.left || left > clip.right || y < clip.top || y > clip.bottom)
        return;
    const ClipRect within = Intersect(clip, canvas);
    // Example: d 64 gives step 512, two texels per pixel, and the last row reads v = 63 x 512 >> 8
    // = 126.
    const int step = 32768 / d; // 8.8 texels a pixel: 128 across the spot
    int jitter = ScreenRand() % 200;
    for (int py = std::max<int>(top, within.top); py <= std::min<int>(bottom, within.bottom); ++py) {
        const int v = std::min(((py - top) * step) >> 8, kGlowMapSize - 1);
        // Each row starts up to 511 (about two texels) into the map, taken from the table at a
        // random starting place.
        const int start = gJitter[jitter++ % kJitterEntries];
        for (int px = std::max<int>(left, within.left); px <= std::min<int>(right, within.right); ++px) {
            const int u = std::min((start + (px - left) * step) >> 8, kGlowMapSize - 1);
            const int t = map[v * kGlowMapSize + u];
            // Texel values serve as blend levels. Zero is skipped, and so is any value above
            // brightness, so a lower brightness blends fewer texels.
            if (t != 0 && t <= brightness)
                BlendPixel(canvas, px, py, ramp, t);
        }
    }
    if (rays && d > 8 && !(ramp & 8))
        CanvasDrawRays(canvas, ramp, x, y, static_cast<int16_t>(d));
}

namespace {

struct Corner {
    int x, y, shade;
};

// One half of a shaded triangle: `rows` rows from the apex (downward when
// `direction` is 1, upward when -1), the span ending at the edge a-b.
void ShadeHalf(const Canvas& canvas, Corner apex, Corner a, Corner b, int rows, int direction, uint8_t ramp,
               int& jitter)
{
    if (rows <= 0)
        return;
    if (a.x > b.x)
        std::swap(a, b);
    // Values are in 24.8 fixed point. The span starts one pixel wide at the apex and moves toward
    // the a-to-b span row by row.
    int width = 256, left = apex.x * 256;
    int shadeLeft = apex.shade * 256, shadeRight = apex.shade * 256;
    const int widthStep = (b.x - a.x) * 256 / rows, leftStep = (a.x - apex.x) * 256 / rows;
    const int leftShadeStep = (a.shade - apex.shade) * 256 / rows;
    const int rightShadeStep = (b.shade - apex.shade) * 256 / rows;
    for (int r = 0; r < rows; ++r) {
        const int y = apex.y + direction * r;
        const int count = width >> 8, x0 = left >> 8;
        // The jitter's low 8 bits add just under one level as dither.
        int level = shadeLeft + (gJitter[jitter++ % kJitterEntries] & 0xFF);
        // Dividing by count + 1 keeps a zero-width row from dividing by zero.
        const int levelStep = (shadeRight - shadeLeft) / (count + 1);
        for (int i = 0; i < count; ++i) {
            level += levelStep;
            BlendPixel(canvas, x0 + i, y, ramp, level >> 8);
        }
        width += widthStep;
        left += leftStep;
        shadeLeft += leftShadeStep;
        shadeRight += rightShadeStep;
    }
}

} // namespace

void CanvasDrawTriangle(const Canvas& canvas, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                        int16_t shade1, int16_t shade2, int16_t shade3, uint8_t ramp)
{
    if (!OnCanvas(canvas, x1, y1) || !OnCanvas(canvas, x2, y2) || !OnCanvas(canvas, x3, y3) || !gGlowTables.blend)
        return;
    if (!gJitterReady)
        BuildJitterTable();
    Corner c[3] = {{x1, y1, shade1}, {x2, y2, shade2}, {x3, y3, shade3}};
    // A stable sort keeps corners of equal y in their given order.
    std::stable_sort(c, c + 3, [](const Corner& a, const Corner& b) { return a.y < b.y; });
    const Corner& top = c[0];
    const Corner& middle = c[1];
    const Corner& bottom = c[2];
    // Example: top (0, 0), middle (10, 5) and bottom (4, 10) give t 0.5, so the long-edge point is
    // (2, 5).
    const float t = bottom.y == top.y ? 0.0f : float(middle.y - top.y) / float(bottom.y - top.y);
    const Corner onLongEdge = {top.x + static_cast<int>(float(bottom.x - top.x) * t), middle.y,
                               top.shade + static_cast<int>(t * float(bottom.shade - top.shade))};
    int jitter = ScreenRand() % 200;
    // The upper half covers rows top.y to middle.y - 1. The lower half is drawn upward from the
    // bottom and includes middle's row, so that row is drawn once. With all three corners on one
    // row, nothing is drawn.
    ShadeHalf(canvas, top, middle, onLongEdge, middle.y - top.y, 1, ramp, jitter);
    if (bottom.y > middle.y)
        ShadeHalf(canvas, bottom, middle, onLongEdge, bottom.y - middle.y + 1, -1, ramp, jitter);
}
