// The 3D view's start-up: standard materials, the find hooks, the 15-bit
// conversion of textures, a second start-up, the face reader, and the
// view windows' registration and sub-pixelmaps.
#include "tests/view/view_fixture.h"

#include <string>

#include "world/floatingorigin.h"

namespace {

using viewtest::ViewTest;

// One row of expected values for a standard material. The first test checks the material found by
// this row's name against gView.materials at the row's own position, so the order of kRows
// matters.
struct MaterialRow {
    const char* name;
    const char* texture; // under "hexmire\dat", or null
    // These are compared with EXPECT_FLOAT_EQ against the material's ka, kd, ks and power.
    float ka, kd, ks, power;
    // Compared exactly. The bits 0x3000 also decide the expected opacity in the first test.
    uint32_t flags;
    // Compared with the material's index_base and index_range.
    uint8_t base, range;
};
// clang-format off
const MaterialRow kRows[] = {
    {"standard",         nullptr,       0,    0.67f, 0.75f, 96, 0x5,    16,  31},
    {"nebula_purple",    nullptr,       0,    1.0f,  0,     20, 0x6,    176, 31},
    {"laser_tex_navy",   "beamnav.pix", 0,    0.7f,  0.05f, 30, 0x1000, 176, 31},
    {"laser_tex_indy",   "beamind.pix", 0,    0.7f,  0.05f, 30, 0x1000, 176, 31},
    {"laser_tex_aln",    "beamaln.pix", 0,    0.7f,  0.05f, 30, 0x1000, 176, 31},
    {"laser_tex_newal",  "beamnl.pix",  0,    0.7f,  0.05f, 30, 0x1000, 176, 31},
    {"Antimo",           "antimo.pix",  0,    0.7f,  0.05f, 30, 0,      176, 31},
    {"explo_1",          "explo_1.pix", 0,    0.7f,  0.05f, 30, 0x2000, 176, 31},
    {"explo_2",          nullptr,       0,    0.7f,  0.05f, 30, 0x2000, 176, 31},
    {"plasmaball",       nullptr,       0,    1.0f,  0,     20, 0x6,    144, 31},
    {"plasmavid",        "plasma.pix",  0,    0.7f,  0.05f, 30, 0x6,    48,  16},
    {"carbon",           nullptr,       0.05f, 0.62f, 0.75f, 96, 0x5,   48,  31},
    {"black",            nullptr,       0.05f, 0.62f, 0.75f, 96, 0x2,   48,  31},
    {"grey_flat",        nullptr,       0.05f, 0.62f, 0.75f, 20, 0,     30,  1},
    {"laser_tex_orange", "beamora.pix", 0,    0.7f,  0.05f, 30, 0x1000, 176, 31},
    {"planet1",          nullptr,       0.05f, 0.62f, 0.75f, 96, 0x5,   16,  31},
    {"planet2",          nullptr,       0.05f, 0.62f, 0.75f, 96, 0x5,   16,  31},
    {"planet3",          nullptr,       0.05f, 0.62f, 0.75f, 96, 0x5,   16,  31},
    {"planet4",          nullptr,       0.05f, 0.62f, 0.75f, 96, 0x5,   16,  31},
    {"planet5",          nullptr,       0.05f, 0.62f, 0.75f, 96, 0x5,   16,  31},
    {"planet6",          nullptr,       0.05f, 0.62f, 0.75f, 96, 0x5,   16,  31},
};
// clang-format on

// The data tree of the standard textures (each 2 x 2 of its own index),
// the shade table and a material file.
class StartUp : public ViewTest {
protected:
    // Writes one 2 x 2 pixelmap for each textured row, plus the shade table. Eight rows have a
    // texture, which is where the test's textureTotal of 8 * 4 comes from.
    void WriteFixtures() override
    {
        // Rises only on textured rows, so the eight files are filled with 100 to 107 and no two
        // are alike.
        uint8_t index = 100;
        for (const MaterialRow& row : kRows) {
            if (row.texture) {
                // The same backslash path is later compared with colour_map->identifier, so the
                // separator must match exactly.
                const std::string path = std::string("hexmire\\dat\\") + row.texture;
                WritePixelmap(path.c_str(), 2, 2, std::vector<uint8_t>(4, index++));
            }
        }
        // The shade table is 256 x 4 = 1024 bytes, all 9. The test finds it again through
        // HxTableFind under this exact name.
        WritePixelmap("zqk\\resource\\art\\textures\\ships\\klvstd.tab", 256, 4, std::vector<uint8_t>(1024, 9));
    }
};

TEST_F(StartUp, EveryStandardMaterialHasItsTableRowAndTexture)
{
    // 21 is the number of rows in kRows. A row added to the table must be counted here too.
    for (int i = 0; i < 21; ++i) {
        const MaterialRow& row = kRows[i];
        SCOPED_TRACE(row.name);
        hx_material* m = HxMaterialFind(row.name);
        ASSERT_NE(m, nullptr);
        // The find hook must return the very object held in the view's array, not an equal copy.
        EXPECT_EQ(m, gView.materials[i]);
        EXPECT_FLOAT_EQ(m->ka, row.ka);
        EXPECT_FLOAT_EQ(m->kd, row.kd);
        EXPECT_FLOAT_EQ(m->ks, row.ks);
        EXPECT_FLOAT_EQ(m->power, row.power);
        EXPECT_EQ(m->flags, row.flags);
        EXPECT_EQ(m->index_base, row.base);
        EXPECT_EQ(m->index_range, row.range);
        EXPECT_EQ(m->colour, 0u);
        // Beams and explosion cards are laid over the picture (translucent,
        // through the blend tables once they exist); every other one is solid.
        const bool laidOver = (row.flags & 0x3000u) != 0;
        // Worked through: laser_tex_navy has flags 0x1000, which meets the 0x3000 mask, so opacity
        // 0. Antimo (flags 0) and plasmavid (0x6) miss it, so 255.
        EXPECT_EQ(m->opacity, laidOver ? 0 : 255);
        EXPECT_EQ(m->map_transform.m[0][0], 1.0f);
        EXPECT_EQ(m->map_transform.m[1][1], 1.0f);
        EXPECT_EQ(m->map_transform.m[2][0], 0.0f);
        if (row.texture) {
            ASSERT_NE(m->colour_map, nullptr);
            EXPECT_EQ(std::string(m->colour_map->identifier), std::string("hexmire\\dat\\") + row.texture);
            // Textures keep their 8-bit indexed type after loading on this fixture's screen.
            EXPECT_EQ(m->colour_map->type, HX_PMT_INDEX_8);
        } else {
            EXPECT_EQ(m->colour_map, nullptr);
        }
    }
    // Rows 15 to 20 are planet1 to planet6, so gPlanetMaterials must point at exactly those six
    // array slots.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(gPlanetMaterials[i], gView.materials[15 + i]);
    ASSERT_NE(gView.shadeTable, nullptr);
    // The cached pixel pointer must be the table's own buffer, not a separate copy.
    EXPECT_EQ(gView.shadePixels, gView.shadeTable->pixels);
    EXPECT_EQ(HxTableFind("zqk\\resource\\art\\textures\\ships\\klvstd.tab"), gView.shadeTable);
    // Eight textured rows, each 2 x 2 pixels, give 32.
    EXPECT_EQ(gView.textureTotal, 8 * 4);
}

TEST_F(StartUp, TheFindHooksLoadFilesAndAnswerNullWhenAbsent)
{
    WritePixelmap("maps\\extra.pix", 3, 1, {1, 2, 3});
    WritePixelmap("tables\\extra.tab", 2, 1, {4, 5});
    // index_base is set to 77 so that the value read back from the file can be told apart from a
    // fresh material's.
    hx_material* saved = HxMaterialAllocate("shiny");
    saved->index_base = 77;
    ASSERT_EQ(HxMaterialSave((scratch / "shiny.mat").string().c_str(), saved), 1);
    // The in-memory material is freed, so a later find by name can only get 77 by loading
    // shiny.mat.
    HxMaterialFree(saved);

    hx_pixelmap* map = HxMapFind("maps\\extra.pix");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(std::string(map->identifier), "maps\\extra.pix");
    EXPECT_EQ(map->width, 3);
    // A second find returns the same pointer: the first load registered the map and nothing is
    // read again.
    EXPECT_EQ(HxMapFind("maps\\extra.pix"), map); // registered: loaded once
    hx_pixelmap* table = HxTableFind("tables\\extra.tab");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::string(table->identifier), "tables\\extra.tab");
    hx_material* material = HxMaterialFind("shiny.mat");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(std::string(material->identifier), "shiny.mat");
    EXPECT_EQ(material->index_base, 77);

    // Each hook answers null for a file that does not exist rather than failing.
    EXPECT_EQ(HxMapFind("maps\\missing.pix"), nullptr);
    EXPECT_EQ(HxTableFind("tables\\missing.tab"), nullptr);
    EXPECT_EQ(HxMaterialFind("missing.mat"), nullptr);
}

TEST_F(StartUp, ASecondStartUpAddsNothingToAnyRegistry)
{
    // Registry sizes are taken before the second start-up so any addition shows as a difference.
    const int models = HxModelCount(nullptr), materials = HxMaterialCount(nullptr);
    const int maps = HxMapCount(nullptr), tables = HxTableCount(nullptr);
    hx_pixelmap* screen = gView.screen;
    // Per-mission fields are set to non-default values so that the reset done by the start-up can
    // be seen.
    gView.flashMode = 255;
    gView.viewWindowCount = 3;
    gRebuild3D = 0;
    InitializeP3D();
    EXPECT_EQ(HxModelCount(nullptr), models);
    EXPECT_EQ(HxMaterialCount(nullptr), materials);
    EXPECT_EQ(HxMapCount(nullptr), maps);
    EXPECT_EQ(HxTableCount(nullptr), tables);
    EXPECT_EQ(gView.screen, screen);
    EXPECT_EQ(HxMaterialFind("standard"), gView.materials[0]);
    // The per-mission state is reset.
    EXPECT_EQ(gView.flashMode, 0);
    EXPECT_EQ(gView.viewWindowCount, 0);
    // Start-up sets gRebuild3D to 255, the opposite of the 0 set just before it.
    EXPECT_EQ(gRebuild3D, 255);
    EXPECT_EQ(gView.stretchEnable, 255);
    // Still 32: the textures are not loaded a second time.
    EXPECT_EQ(gView.textureTotal, 8 * 4); // nothing loaded again
}

TEST_F(StartUp, AModelShipsHitFindsItsNearestFace)
{
    // The reader is cleared first, so a working face lookup proves that InitializeP3D installed it
    // again.
    SetModelMeshReader(nullptr);
    InitializeP3D(); // installs the reader of the framework's models
    // A cube of edge 100 at the origin, whose +z face lies at z = 50.
    SceneItem* ship = Show(Cube("hull", 100, nullptr), 0, 0, 0, 87);
    Vector3 centre{}, normal{};
    // FindHitFace returns 255 on success. From (0, 0, 200), the nearest face is the +z face, whose
    // centre is at z = 50.
    ASSERT_EQ(FindHitFace(ship, Vector3{0, 0, 200}, &centre, &normal), 255);
    EXPECT_NEAR(centre.z, 50.0f, 1e-3f);
    // fabs leaves the normal's sign open; only its axis is checked.
    EXPECT_NEAR(std::fabs(normal.z), 1.0f, 1e-3f); // the +z face, nearest the point
}

// Without the shade table the start-up goes on and the table is null.
class StartUpWithoutData : public ViewTest {};

TEST_F(StartUpWithoutData, MissingFilesLeaveTexturesAndTheShadeTableNull)
{
    EXPECT_EQ(gView.shadeTable, nullptr);
    EXPECT_EQ(gView.shadePixels, nullptr);
    ASSERT_NE(HxMaterialFind("laser_tex_navy"), nullptr);
    EXPECT_EQ(HxMaterialFind("laser_tex_navy")->colour_map, nullptr);
    // No texture file was written, so nothing was counted.
    EXPECT_EQ(gView.textureTotal, 0);
}

// On a 16-bit screen a texture keeps its palette indices: the view draws
// through the shade tables as at 8 bits, and the display gives the colours.
class StartUp16 : public ViewTest {
protected:
    int Depth() const override { return 16; }
    // Indices 10 to 13, laid out row by row in a 2 x 2 map.
    void WriteFixtures() override { WritePixelmap("maps\\two.pix", 2, 2, {10, 11, 12, 13}); }
};

TEST_F(StartUp16, AnIndexedMapKeepsItsIndices)
{
    hx_pixelmap* map = HxMapFind("maps\\two.pix");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->type, HX_PMT_INDEX_8);
    // Pixel i sits at column i % 2 and row i / 2. The query takes coordinates relative to the
    // origin, so the origin is subtracted: i = 3 gives (1, 1), which must read 13.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(HxPixelmapPixelQuery(map, i % 2 - map->origin_x, i / 2 - map->origin_y), uint32_t(10 + i))
            << "pixel " << i;
}

// ---- view windows ----------------------------------------------------------------------

TEST_F(StartUp, AWindowIsCountedOnceWhileItHoldsSubPixelmaps)
{
    // The window is 200 x 100 at (100, 50). Creating it already counts it once.
    WindowHandle* w = ViewWindow(nullptr, 100, 50, 200, 100);
    EXPECT_EQ(ViewWindowCount(), 1);
    ASSERT_TRUE(AllocViewPixelmaps(w));
    // Registering a window that already has a record does not count it again.
    RegisterViewWindow(w);
    EXPECT_EQ(ViewWindowCount(), 1);
    const ViewWindowRecord* record = FindViewWindowRecord(w);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->colour, nullptr);
    EXPECT_EQ(record->colour->width, 200);
    // The sub-pixelmap's origin is half the window's size (100, 50), so its (0, 0) is the window's
    // centre.
    EXPECT_EQ(record->colour->origin_x, 100);
    EXPECT_EQ(record->colour->origin_y, 50);
    EXPECT_EQ(record->depth->origin_x, 100);
    // The colour sub-pixelmap's centre is the window's centre on the screen.
    HxPixelmapPixelSet(record->colour, 0, 0, 33);
    // The window's corner (100, 50) plus the origin (100, 50) puts local (0, 0) at screen (200,
    // 100).
    EXPECT_EQ(At(200, 100), 33u);
    FreeViewPixelmaps(w);
    // Freeing clears the record's pointer, which must not be left dangling.
    EXPECT_EQ(record->colour, nullptr);
    // A deleted window's record is free again, and it is counted no more.
    WindowHandle second{};
    // A zeroed handle given only a size is enough to register.
    second.width = second.height = 50;
    RegisterViewWindow(&second);
    EXPECT_EQ(ViewWindowCount(), 2);
    ASSERT_TRUE(AllocViewPixelmaps(&second));
    // Unregistering frees the record together with its sub-pixelmaps.
    UnregisterViewWindow(&second);
    EXPECT_EQ(FindViewWindowRecord(&second), nullptr) << "its sub-pixelmaps freed with it";
    EXPECT_EQ(ViewWindowCount(), 1);
    // A second unregister of the same window must leave the count unchanged.
    UnregisterViewWindow(&second);
    EXPECT_EQ(ViewWindowCount(), 1) << "a window without a record is not counted off twice";
    UnregisterViewWindow(w);
    EXPECT_EQ(ViewWindowCount(), 0);
}

TEST_F(StartUp, AWindowOffTheScreenGetsNoSubPixelmap)
{
    // The window starts at x 700, past the frame's width, so no sub-pixelmap can be cut from the
    // screen.
    WindowHandle* w = ViewWindow(nullptr, 700, 0, 100, 100);
    EXPECT_FALSE(AllocViewPixelmaps(w));
    const ViewWindowRecord* record = FindViewWindowRecord(w);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->colour, nullptr);
    EXPECT_EQ(record->depth, nullptr);
    // Drawing a window without targets must neither draw nor free anything.
    RenderViewWindow(w); // draws nothing, frees nothing
    EXPECT_EQ(RowSpan(10, 0), 0);
}

} // namespace
