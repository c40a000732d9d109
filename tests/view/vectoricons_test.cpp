// Vector icons drawn on the screen, the hull points of collision records,
// and the generated shade tables.
#include <cmath>
#include <string>
#include <vector>

#include "ai/weapons.h"
#include "screens/bridge.h"
#include "system/canvas.h"
#include "system/frameclock.h"
#include "system/settings.h"
#include "ui/contacts.h"
#include "ui/hud.h"
#include "tests/view/view_fixture.h"
#include "view/vectoricons.h"
#include "view/viewstart.h"
#include "world/pools.h"

using viewtest::ViewTest;

namespace {

// The whole 640 x 480 frame as a clip rectangle; right and bottom are the last column and row, so
// the bounds are inclusive.
constexpr ClipRect kScreen = {0, 0, viewtest::kWidth - 1, viewtest::kHeight - 1};

// Adds cleanup on top of the shared view fixture. The plain shade-table test turns on the global
// noFill setting, and TearDown puts it back so that later tests start with it off.
class VectorIcons : public ViewTest {
protected:
    void TearDown() override
    {
        // gSettings is global and outlives the test, so the flag must be cleared here or the next
        // test's shade tables would be built with it on.
        gSettings.noFill = 0;
        ViewTest::TearDown();
    }
    // The square crop of the screen round (cx, cy), '#' where drawn.
    std::vector<std::string> Crop(int cx, int cy, int half) const
    {
        // Rows run from cy - half to cy + half inclusive, so the crop is 2 x half + 1 square; half
        // = 31 gives 63 x 63. Nothing checks the bounds, so the caller must keep the square inside
        // the frame.
        std::vector<std::string> rows;
        for (int y = cy - half; y <= cy + half; ++y) {
            std::string row;
            for (int x = cx - half; x <= cx + half; ++x)
                row += pixels[size_t(y) * viewtest::kWidth + size_t(x)] ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    // Reads one byte of a shade table laid out as one row per level, row_bytes apart, with the
    // colour as the column. For example, Entry(table, 8, 180) reads byte 8 x row_bytes + 180.
    static uint8_t Entry(hx_pixelmap* table, int level, int colour)
    {
        return static_cast<const uint8_t*>(table->pixels)[level * table->row_bytes + colour];
    }
};

// A registered model of the points (one face on the first three).
hx_model* PointModel(const char* name, const std::vector<hx_vector3>& points)
{
    // Asks for one face only when there are at least three points, so the empty and two-point
    // cases allocate no faces.
    hx_model* m = HxModelAllocate(name, int(points.size()), points.size() >= 3 ? 1 : 0);
    for (size_t i = 0; i < points.size(); ++i)
        m->vertices[i].p = points[i];
    if (points.size() >= 3) {
        // Only corners 1 and 2 of the face are set; corner 0 keeps whatever the allocation gave
        // it.
        m->faces[0].vertices[1] = 1;
        m->faces[0].vertices[2] = 2;
    }
    m->flags = HX_MODF_DONT_WELD | HX_MODF_KEEP_ORIGINAL;
    return HxModelAdd(m);
}

} // namespace

// DrawVectorIcon's return value counts the index entries it read, including the terminating -1.
TEST_F(VectorIcons, AnEmptySegmentListDrawsNothing)
{
    // A list holding only the terminator: one entry read and no segment drawn.
    const int16_t none[] = {-1};
    EXPECT_EQ(DrawVectorIcon(320, 240, 100, kSightIconPoints, none, 97, kScreen), 1);
    // Checks every pixel of the frame, not just near the icon, so a stray pixel anywhere fails the
    // test.
    for (uint8_t p : frame)
        ASSERT_EQ(p, 0);
    // The sight reads its 24 indices and the end.
    EXPECT_EQ(DrawVectorIcon(320, 240, 100, kSightIconPoints, kSightIconSegments, 97, kScreen), 25);
}

// The two icons of the weapon sight at scale 100, drawn about (100, 100).
TEST_F(VectorIcons, TheSightIconsAtFullScale)
{
    DrawVectorIcon(100, 100, 100, kSightIconPoints, kSightIconSegments, 97, kScreen);
    // Column 70 is 30 left of the centre, column 1 of the crop below, where the horizontal tick
    // starts.
    EXPECT_EQ(pixels[100 * viewtest::kWidth + 70], 97) << "the left tick's tip, in the colour";
    const std::vector<std::string> sight = {
        "...............................................................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        ".....................#####################.....................",
        "....................#.....................#....................",
        "...................#.......................#...................",
        "..................#.........................#..................",
        ".................#...........................#.................",
        "................#.............................#................",
        "...............#...............................#...............",
        "..............#.................................#..............",
        ".............#...................................#.............",
        "............#.....................................#............",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        ".###########.......................................###########.",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "...........#.......................................#...........",
        "............#.....................................#............",
        ".............#...................................#.............",
        "..............#.................................#..............",
        "...............#...............................#...............",
        "................#.............................#................",
        ".................#...........................#.................",
        "..................#.........................#..................",
        "...................#.......................#...................",
        "....................#.....................#....................",
        ".....................#####################.....................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................#...............................",
        "...............................................................",
    };
    // The 63 x 63 crop covers (69, 69) to (131, 131). Its middle row holds the side ticks and its
    // middle column the vertical ones.
    EXPECT_EQ(Crop(100, 100, 31), sight);

    // Drawing only adds pixels, so the frame is zeroed before each icon is drawn alone.
    std::fill(frame.begin(), frame.end(), 0);
    DrawVectorIcon(100, 100, 100, kInArcIconPoints, kInArcIconSegments, 64, kScreen);
    const std::vector<std::string> inArc = {
        "...........................................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        "....................#.#....................",
        "...................#...#...................",
        "..................#.....#..................",
        ".................#.......#.................",
        "................#.........#................",
        "...............#...........#...............",
        "..............#.............#..............",
        ".............#...............#.............",
        "............#.................#............",
        ".###########...................###########.",
        "............#.................#............",
        ".............#...............#.............",
        "..............#.............#..............",
        "...............#...........#...............",
        "................#.........#................",
        ".................#.......#.................",
        "..................#.....#..................",
        "...................#...#...................",
        "....................#.#....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        ".....................#.....................",
        "...........................................",
    };
    // At scale 100 the diamond's corners lie 10 from the centre and its spokes reach 20. Half = 21
    // leaves a blank border round them.
    EXPECT_EQ(Crop(100, 100, 21), inArc);

    // Clipped to the screen: drawn at a corner it stays inside.
    std::fill(frame.begin(), frame.end(), 0);
    // Drawn about the corner (0, 0), only the right and lower spokes fall on screen. (20, 0) is
    // the right spoke's tip and (0, 10) is the inner end of the lower spoke.
    DrawVectorIcon(0, 0, 100, kInArcIconPoints, kInArcIconSegments, 64, kScreen);
    EXPECT_EQ(pixels[20], 64);
    EXPECT_EQ(pixels[10 * viewtest::kWidth], 64);

    // Clipped to a window: the diamond's right half about (100, 100) only.
    std::fill(frame.begin(), frame.end(), 0);
    // The window's left edge is column 100, through the icon's centre, so the vertical spokes in
    // column 100 may still be drawn. Every column left of it must stay empty.
    DrawVectorIcon(100, 100, 100, kInArcIconPoints, kInArcIconSegments, 64, ClipRect{100, 0, 200, 200});
    EXPECT_EQ(pixels[100 * viewtest::kWidth + 120], 64) << "the right spoke's tip";
    for (int y = 0; y < viewtest::kHeight; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(pixels[size_t(y) * viewtest::kWidth + size_t(x)], 0) << x << "," << y;
}

// BuildHullPoints is given a model with no origin vertex. The test checks that point 0 is still
// the origin, that points 1 to 8 are the eight distinct corners, and that the remaining points
// repeat corners.
TEST_F(VectorIcons, HullPointsAreSpreadOverTheModel)
{
    // A cube: the origin, its eight corners, then repeats of them.
    std::vector<hx_vector3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back({i & 1 ? 10.f : -10.f, i & 2 ? 20.f : -20.f, i & 4 ? 30.f : -30.f});
    hx_model* cube = PointModel("cube", corners);
    HullBounds hull{};
    BuildHullPoints(cube, &hull);
    // 12 = the origin + the 8 corners + 3 repeats. Every later check relies on this count.
    ASSERT_EQ(hull.pointCount, 12);
    EXPECT_EQ(hull.points[0].x, 0.0f);
    std::vector<int> seen(8, 0);
    for (int i = 1; i < 12; ++i) {
        int match = -1;
        // The corners are all distinct, so at most one c can match and match ends up as that
        // corner's index.
        for (int c = 0; c < 8; ++c)
            if (hull.points[i].x == corners[size_t(c)].x && hull.points[i].y == corners[size_t(c)].y &&
                hull.points[i].z == corners[size_t(c)].z)
                match = c;
        ASSERT_GE(match, 0) << i;
        ++seen[size_t(match)];
        // Only points 1 to 8 must be distinct; points 9 to 11 may land on corners already seen.
        if (i <= 8) {
            EXPECT_EQ(seen[size_t(match)], 1) << "the first eight are the eight corners";
        }
    }
    // One box of the model's bounds, flag 8; the radius the longer corner.
    ASSERT_NE(hull.boxes, nullptr);
    EXPECT_EQ(hull.boxes->flags, 8u);
    EXPECT_EQ(hull.boxes->maximum.z, cube->bounds.max.z);
    EXPECT_EQ(hull.minimum.y, cube->bounds.min.y);
    // The radius is the distance to the farthest corner: sqrt(10^2 + 20^2 + 30^2) = sqrt(1400),
    // about 37.42.
    EXPECT_NEAR(hull.radius, std::sqrt(100.f + 400.f + 900.f), 0.01f);
    // The box list was allocated by BuildHullPoints and the test owns it, so it frees it here.
    FreeMemory(hull.boxes);

    // No vertices: twelve copies of the origin.
    HullBounds empty{};
    // The radius is set beforehand to show that a model with no vertices leaves it as it was.
    empty.radius = 5;
    BuildHullPoints(PointModel("empty", {}), &empty);
    EXPECT_EQ(empty.pointCount, 12);
    // Summing the coordinates checks all three at once for points expected to be the origin.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(empty.points[i].x + empty.points[i].y + empty.points[i].z, 0.0f);
    EXPECT_EQ(empty.radius, 5.0f) << "a radius already set stays";
    // Even with no vertices a box list is built, which this test then frees.
    FreeMemory(empty.boxes);
}

TEST_F(VectorIcons, AComponentBoxGivesItsBitsToTheNearestPoint)
{
    // Two vertices lie 100 out on the x axis and one lies 50 out on z. Only (100, 0, 0) is near
    // the component box at x 80 to 90.
    hx_model* line = PointModel("line", {{100, 0, 0}, {-100, 0, 0}, {0, 0, 50}});
    // The third field links boxes into a list: plain leads to component. The component's flags are
    // 0x10310; the plain box lacks bit 0x10.
    HullBox component{{80, -5, -5}, {90, 5, 5}, nullptr, 0x10 | 0x10300};
    HullBox plain{{-90, -5, -5}, {-80, 5, 5}, &component, 0x10000}; // no flag 0x10: no bits
    HullBounds hull{};
    hull.boxes = &plain;
    // A non-zero value placed in an entry beyond the built points. The test shows BuildHullPoints
    // clears it, since the OR below must come out as exactly 0x10300.
    hull.pointFlags[15] = 0xFF; // cleared
    BuildHullPoints(line, &hull);
    // The list is passed in with boxes already present, so BuildHullPoints uses it rather than
    // replacing it. The boxes live on the stack and are not freed.
    EXPECT_EQ(hull.boxes, &plain) << "boxes it has are kept";
    uint32_t all = 0;
    for (int i = 0; i < kHullBoundsPoints; ++i) {
        if (hull.pointFlags[i]) {
            EXPECT_EQ(hull.points[i].x, 100.0f) << i;
        }
        all |= hull.pointFlags[i];
    }
    // Bit 0x10 itself is not handed on; only the component's other bits, 0x10300, reach points,
    // and only points at x = 100 receive them.
    EXPECT_EQ(all, 0x10300u);
    // (100, 0, 0) and (-100, 0, 0) are both 100 out; the test expects the first of them at index
    // 1.
    EXPECT_EQ(hull.points[1].x, 100.0f) << "the farthest vertex from the origin comes first";
    EXPECT_EQ(hull.pointFlags[1], 0x10300u);
}

TEST_F(VectorIcons, TheBandedShadeTablesOfTheGame)
{
    // The table is 256 colours wide and 64 shade levels high. Band -1 is the case where colours
    // 240 to 244 take the values listed below at level 0.
    hx_pixelmap* table = BuildShadeTable(-1, 8);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->width, 256);
    EXPECT_EQ(table->height, 64);
    const uint8_t special[5] = {54, 240, 242, 244, 244};
    for (int q = 240; q <= 244; ++q)
        EXPECT_EQ(Entry(table, 0, q), special[q - 240]) << q;

    // BuildShadeTable returns the same pixelmap each time and rewrites it, so the pointer from the
    // first call now shows band 176's values.
    EXPECT_EQ(BuildShadeTable(176, 31), table) << "one table, rewritten";
    EXPECT_EQ(Entry(table, 0, 20), 179);
    // 8 x 14 x 31 = 3472, and 3472 / 256 = 13 in integer division, so the entry is 189.
    EXPECT_EQ(Entry(table, 0, 240), 176 + 8 * 14 * 31 / 256);
    // Band 176 is drawn with band 16's colours at the middle levels: level 8
    // (r = 0) gives the band start, level 49 its top of 47 steps.
    EXPECT_EQ(Entry(table, 8, 180), 16);
    // At level 8, colour 180 (position 4 of band 176) gives 16, the start of band 16, and colour
    // 60 gives 48.
    EXPECT_EQ(Entry(table, 8, 60), 48);
    // The sampled colours at both ends of the palette map to themselves at every level, whatever
    // the band and second argument.
    for (int level = 0; level < 64; ++level)
        for (int q : {0, 7, 15, 245, 250, 255})
            ASSERT_EQ(Entry(table, level, q), q) << level << " " << q;

    // The table is registered under this name once, by the first build; a rebuild must not add a
    // second entry.
    EXPECT_EQ(HxMapCount("shades_generated"), 1);
    BuildShadeTable(48, 14);
    EXPECT_EQ(HxMapCount("shades_generated"), 1) << "refreshed, not registered again";
}

TEST_F(VectorIcons, ThePlainShadeTableRampsWithinEachBand)
{
    // Band 0 is built with noFill off and band 48 with it on; both must give the same plain ramps
    // checked below.
    for (int band : {0, 48}) {
        SCOPED_TRACE(band);
        gSettings.noFill = uint8_t(band != 0); // "nofill" forces plain ramps
        hx_pixelmap* table = BuildShadeTable(int16_t(band), 14);
        ASSERT_NE(table, nullptr);
        for (int level = 0; level < 64; ++level)
            for (int q : {0, 15, 240, 244, 245, 255})
                ASSERT_EQ(Entry(table, level, q), q) << level << " " << q;
        // Colour 60: band 48, position 12. Level 0 the band's darkest, level
        // 32 the colour itself, level 63 12 + 31 x 15 / 32 = 14 steps up.
        EXPECT_EQ(Entry(table, 0, 60), 48);
        // 16 x 12 / 32 = 6, so level 16 gives 54, halfway from the band's start (48) to the colour
        // itself (60).
        EXPECT_EQ(Entry(table, 16, 60), 48 + 16 * 12 / 32);
        EXPECT_EQ(Entry(table, 32, 60), 60);
        // 31 x 15 / 32 = 465 / 32 = 14, so level 63 gives 74.
        EXPECT_EQ(Entry(table, 63, 60), 60 + 31 * 15 / 32);
        // Colour 78: position 30, two from the band's top.
        EXPECT_EQ(Entry(table, 63, 78), 78 + 31 * 1 / 32);
    }
}

TEST_F(VectorIcons, TheGreyShadeTable)
{
    // The grey table stores signed results as bytes, so a negative value v reads back as 256 + v:
    // -64 reads as 192.
    hx_pixelmap* grey = BuildGreyShadeTable();
    ASSERT_NE(grey, nullptr);
    for (int q : {0, 15, 245, 255})
        EXPECT_EQ(Entry(grey, 40, q), 192) << q;
    for (int level : {0, 4})
        EXPECT_EQ(Entry(grey, level, 100), 192) << level;
    // Colour 32: position 16 in its band, centred 0: the curve's middle, -64.
    EXPECT_EQ(Entry(grey, 20, 32), 192);
    // Colour 47 (centred 15) at level 20: index 15 x 16 / 16 + 64 = 79,
    // sqrt(15 x 64) / 4 - 64 = -56.25, stored as the byte 200.
    EXPECT_EQ(Entry(grey, 20, 47), 200);
    // Colour 16 (centred -16): index 48, -sqrt(16 x 64) / 4 - 64 = -72: 184.
    EXPECT_EQ(Entry(grey, 20, 16), 184);
    // The special colours: 242 (b = 2) at level 10 below 28 - 6: 10 x 16 / 22 + 48.
    EXPECT_EQ(Entry(grey, 10, 242), 10 * 16 / 22 + 48);
    // (25 + 6 - 28) / 3 = 1, giving 49.
    EXPECT_EQ(Entry(grey, 25, 242), (25 + 6 - 28) / 3 + 48);
    // 35 x 3 / 28 = 105 / 28 = 3, so the entry is 2 + 3 + 48 = 53.
    EXPECT_EQ(Entry(grey, 63, 242), 2 + 35 * 3 / 28 + 48);
}

namespace {

// The sight of a ship at the origin looking along +z, drawn about the
// screen's centre (319, 239) with a projection distance of 100.
class WeaponSightTest : public VectorIcons {
protected:
    // The full-frame viewport puts the sight's centre at (319, 239). A projection distance of 100
    // makes a direction (x, y, 1) land 100 x pixels out.
    void SetUp() override
    {
        VectorIcons::SetUp();
        ship = worldtest::MakeItem();
        ship->sim->currentWeapon = &mount;
        // The avatar is given the ship's own matrix, so the view is taken from the ship.
        ship->avatar->matrix = ship->sim->matrix; // the eye: the ship's own
        gControlledItem = ship;
        gView.viewer = nullptr;
        gView.viewport = {0, 0, viewtest::kWidth - 1, viewtest::kHeight - 1};
        // The global projection distance is saved so that TearDown can restore it for other tests.
        savedDistance = gProjectionDistance;
        gProjectionDistance = 100;
        // Station 3 is the one where the sight draws; a test below shows that station 2 only
        // updates the arc test.
        CurrentStation = 3;
        // A frame time of zero; the jump test sets its own frame timing.
        gFrameClock.frameSeconds = 0;
        sight.mount = &mount;
        sight.iconScale = 100;
    }
    // The globals set in SetUp are cleared before the base TearDown resets the world and shuts
    // down the view.
    void TearDown() override
    {
        CurrentStation = 0;
        gControlledItem = nullptr;
        gContacts.playerTarget = nullptr;
        gProjectionDistance = savedDistance;
        VectorIcons::TearDown();
    }
    // A target at z, made the player's and (unless new) the mount's.
    SceneItem* Target(float z, bool isNew = false)
    {
        SceneItem* target = worldtest::MakeItem();
        // m[14] is the z translation, the same slot Place writes, so the target sits z along the
        // ship's line of sight.
        target->sim->matrix.m[14] = z;
        gContacts.playerTarget = target;
        // A new target is the player's but not yet the mount's; DrawWeaponSight then sees the two
        // differ, which the jump test relies on.
        if (!isNew)
            mount.target = target;
        return target;
    }
    // Reads through pixels as a byte, taking the place of the base fixture's At, which returns
    // uint32_t.
    uint8_t At(int x, int y) const { return pixels[size_t(y) * viewtest::kWidth + size_t(x)]; }
    int Count(uint8_t colour) const
    {
        int n = 0;
        for (uint8_t p : frame)
            n += p == colour;
        return n;
    }
    SceneItem* ship = nullptr;
    // The ship's current weapon and the sight both point at this member, so it must outlive every
    // draw in the test.
    Weapon mount{};
    WeaponSightElement sight{};
    float savedDistance = 0;
};

} // namespace

// A test of which icon is drawn and what inArc is set to, for each mount and target case.
TEST_F(WeaponSightTest, TheInArcIconShowsOnlyForATargetInTheArcOrAnAllRoundMount)
{
    // (cx + 10, cy) lies on the in-arc diamond only; (cx - 30, cy) on the
    // sight's left tick only.
    struct Case {
        float targetZ; // 0: no target
        uint32_t mountFlags;
        uint8_t inArc;
        uint8_t diamond, tick;
    } cases[] = {
        {0, 0, 1, 0, 97},      // ahead, but neither a target nor an all-round mount
        {0, 0x200, 1, 64, 0},  // an all-round mount
        {10000, 0, 1, 64, 0},  // a target ahead
        {-10000, 0, 0, 0, 97}, // a target behind: outside the arc
    };
    for (const Case& c : cases) {
        std::fill(frame.begin(), frame.end(), 0);
        mount.flags = c.mountFlags;
        if (c.targetZ != 0)
            Target(c.targetZ);
        else
            gContacts.playerTarget = mount.target = nullptr;
        DrawWeaponSight(&sight);
        EXPECT_EQ(sight.inArc, c.inArc) << c.targetZ << " " << c.mountFlags;
        // 329 = 319 + 10, the diamond's right corner at scale 100; 289 = 319 - 30, a point on the
        // left tick.
        EXPECT_EQ(At(329, 239), c.diamond) << c.targetZ << " " << c.mountFlags;
        EXPECT_EQ(At(289, 239), c.tick) << c.targetZ << " " << c.mountFlags;
    }
}

TEST_F(WeaponSightTest, ANewTargetMakesTheIconJumpThenRelaxTowardFullScale)
{
    // The jump is drawn whole; each 0.05 s of game time after it leaves
    // e^(-8 x 0.05) of the way to 100, however many draws it takes.
    gFrameClock.frameTicks = 5;
    gFrameClock.frameSeconds = 0.05f;
    gFrameClock.gameClock = 1000;
    SceneItem* target = Target(10000, true);
    DrawWeaponSight(&sight);
    EXPECT_EQ(mount.target.Get(), target) << "the mount keeps the new target";
    // At scale 100 the diamond's corner is 10 out, so at 1000 it is 100 out, at (419, 239).
    EXPECT_EQ(At(319 + 100, 239), 64) << "drawn at 1000: the diamond's right corner 100 out";
    DrawWeaponSight(&sight);
    // The game clock has not moved, so a second draw leaves the scale where it is.
    EXPECT_FLOAT_EQ(sight.iconScale, 1000.0f) << "drawn again in the same frame";
    gFrameClock.gameClock += 5;
    DrawWeaponSight(&sight);
    // One frame, 0.05 s: 100 + 900 x e^-0.4, about 703.3.
    EXPECT_NEAR(sight.iconScale, 100.0f + 900.0f * std::exp(-0.4f), 0.01f);
    DrawWeaponSight(&sight);
    EXPECT_NEAR(sight.iconScale, 100.0f + 900.0f * std::exp(-0.4f), 0.01f) << "drawn again in the same frame";
    gFrameClock.gameClock += 15; // two frames with no draw, then one
    DrawWeaponSight(&sight);
    // Three frames, 0.15 s more, a further e^-1.2, so e^-1.6 in all: 100 + 900 x 0.2019, about
    // 281.7.
    EXPECT_NEAR(sight.iconScale, 100.0f + 900.0f * std::exp(-1.6f), 0.01f);

    // A target no longer in use is dropped.
    target->flags &= ~1u;
    DrawWeaponSight(&sight);
    EXPECT_EQ(gContacts.playerTarget.Get(), nullptr);
    EXPECT_EQ(mount.target.Get(), nullptr);
}

TEST_F(WeaponSightTest, AwayFromTheWeaponsStationOnlyTheArcIsTestedAndWithoutAMountNothing)
{
    // Away from station 3, inArc is still worked out (0 for a target behind), but nothing is
    // drawn.
    CurrentStation = 2;
    Target(-10000);
    sight.inArc = 1;
    DrawWeaponSight(&sight);
    EXPECT_EQ(sight.inArc, 0);
    EXPECT_EQ(Count(0), int(frame.size())) << "nothing drawn";

    CurrentStation = 3;
    // With no mount the draw returns before touching inArc, so the preset 1 remains.
    sight.mount = nullptr;
    sight.inArc = 1;
    DrawWeaponSight(&sight);
    EXPECT_EQ(sight.inArc, 1) << "untouched";
    EXPECT_EQ(Count(0), int(frame.size()));

    sight.mount = &mount;
    sight.off = 1;
    DrawWeaponSight(&sight);
    EXPECT_EQ(Count(0), int(frame.size())) << "the sight switched off";
}

// The four cone corners are joined in order 0-1, 1-2, 2-3, 3-0, so two of the lines cross the
// centre. An edge with z = 0 is treated as behind the viewer.
TEST_F(WeaponSightTest, TheConeEdgesAreJoinedInTurnAndAnEdgeAtDepthZeroCountsAsBehind)
{
    // Corners at 45 degrees: (left, upper), (right, upper), (left, lower),
    // (right, lower), 50 pixels out each way.
    const Vector3 edges[4] = {{-0.5f, 0.5f, 1}, {0.5f, 0.5f, 1}, {-0.5f, -0.5f, 1}, {0.5f, -0.5f, 1}};
    std::copy(std::begin(edges), std::end(edges), sight.edges);
    DrawWeaponSight(&sight);
    // Corners project to 319 +/- 50 and 239 +/- 50; edge 0 to 1 runs along row 289.
    EXPECT_EQ(At(300, 289), 96) << "edge 0 to 1";
    // Edge 1 to 2 runs from (369, 289) to (269, 189); at x = 344 that is y = 289 - 25 = 264.
    EXPECT_EQ(At(344, 264), 96) << "edge 1 to 2, across";
    EXPECT_EQ(At(300, 189), 96) << "edge 2 to 3";
    // Edge 3 to 0 runs from (369, 189) to (269, 289); at x = 344 that is y = 189 + 25 = 214.
    EXPECT_EQ(At(344, 214), 96) << "edge 3 to 0, across";

    std::fill(frame.begin(), frame.end(), 0);
    // With every edge at depth 0 no line has an end in front, so none is drawn.
    for (Vector3& e : sight.edges)
        e.z = 0;
    DrawWeaponSight(&sight);
    EXPECT_EQ(Count(96), 0) << "no end in front: no line";
    EXPECT_GT(Count(97), 0) << "the icon still";
}

// The cone's edges of a wide arc fall far outside a small view: the lines,
// the icon and the target's name stop at the view's edges.
TEST_F(WeaponSightTest, EverythingTheSightDrawsStaysInsideTheView)
{
    const ViewRect view = {300, 220, 340, 260};
    gView.viewport = view;
    // Edges at +/- 4 project 400 pixels out, far beyond the 41 x 41 view. Scale 1000 makes the
    // icon's spokes reach 200 out.
    const Vector3 edges[4] = {{-4, 4, 1}, {4, 4, 1}, {-4, -4, 1}, {4, -4, 1}};
    std::copy(std::begin(edges), std::end(edges), sight.edges);
    sight.iconScale = 1000;
    DrawWeaponSight(&sight);
    int inside = 0;
    for (int y = 0; y < viewtest::kHeight; ++y)
        for (int x = 0; x < viewtest::kWidth; ++x) {
            // The view's bounds are inclusive on all four sides, like the clip rectangles above.
            const bool within = x >= view.left && x <= view.right && y >= view.top && y <= view.bottom;
            if (!within) {
                ASSERT_EQ(At(x, y), 0) << "drawn outside the view at " << x << "," << y;
            }
            // At least one pixel inside the view must be drawn, so an empty frame does not pass.
            inside += within && At(x, y) != 0;
        }
    EXPECT_GT(inside, 0) << "the sight is drawn within it";
}
