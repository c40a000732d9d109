// lwobmake: writes the demo data's LightWave objects, or the seeds of the
// LightWave fuzz target, with our own LWOB writer (lwob_writer.h).
//
//   lwobmake <data root>        the shapes under <root>/zqk/resource/shapes
//   lwobmake --seeds <folder>   small objects, one a file
//
// The shapes are built in code from boxes, prisms and bumped spheres; the
// bumps come from the seeded 15-bit generator, so every run writes the same
// bytes. A folder that cannot be made or a file that cannot be written is
// named, and the run ends with 1.
#include "platform/files.h"
#include "system/crand.h"
#include "tools/lwob_writer.h"
#include "tools/schematic_shapes.h"
#include "tools/tool_usage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using lwob::Object;
using lwob::Surface;

constexpr const char* kUsage = "usage: lwobmake DATA_FOLDER | lwobmake --seeds FOLDER\n";

// Files that could not be written.
int gFailures = 0;

// Writes an object into its folder, which main has made.
void Save(const std::filesystem::path& path, const Object& object)
{
    std::vector<uint8_t> bytes = lwob::Write(object);
    if (platform::WriteFileAtomically(path.c_str(), bytes.data(), bytes.size()))
        return;
    std::fprintf(stderr, "lwobmake: cannot write %s\n", path.c_str());
    ++gFailures;
}

// Makes the folder the files go into; false, after naming it and why, when
// it cannot be made (a file in its place, a folder without permission).
bool MakeFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error)
        return true;
    std::fprintf(stderr, "lwobmake: cannot make the folder %s: %s\n", folder.c_str(), error.message().c_str());
    return false;
}

// The surfaces the demo ships share.
Surface Hull() { return {"Hull", {lwob::Colour(150, 150, 160), lwob::U16("FLAG", 4), lwob::Float("SMAN", 0.9f), lwob::U16("GLOS", 0x40)}}; }
Surface Trim(uint8_t r, uint8_t g, uint8_t b) { return {"Trim", {lwob::Colour(r, g, b), lwob::U16("GLOS", 0x10)}}; }
Surface Engine() { return {"Engine", {lwob::Colour(255, 140, 40), lwob::U16("LUMI", 220)}}; }
Surface Window() { return {"Window", {lwob::Colour(60, 60, 220), lwob::U16("LUMI", 160)}}; }

// A sphere of rings and segments, each point pushed out or in by up to
// `bump` of the radius.
void AddBumpySphere(Object& o, float radius, float bump, int rings, int segments, int16_t surface)
{
    constexpr float kPi = 3.14159265f;
    uint16_t top = o.Point(0, radius, 0);
    uint16_t first = static_cast<uint16_t>(o.points.size());
    for (int r = 1; r < rings; ++r) {
        float lat = kPi * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s < segments; ++s) {
            float lon = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            float k = radius * (1.0f + bump * (static_cast<float>(CRand() % 201) / 100.0f - 1.0f));
            o.Point(k * std::sin(lat) * std::cos(lon), k * std::cos(lat), k * std::sin(lat) * std::sin(lon));
        }
    }
    uint16_t bottom = o.Point(0, -radius, 0);
    auto at = [&](int r, int s) { return static_cast<uint16_t>(first + (r - 1) * segments + (s % segments)); };
    for (int s = 0; s < segments; ++s) {
        o.polygons.push_back({{top, at(1, s + 1), at(1, s)}, surface});
        o.polygons.push_back({{bottom, at(rings - 1, s), at(rings - 1, s + 1)}, surface});
        for (int r = 1; r + 1 < rings; ++r)
            o.polygons.push_back({{at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)}, surface});
    }
}

// A box-shaped collision part: its surface names what it is.
void AddHullBox(Object& boxes, const char* name, std::array<float, 3> lo, std::array<float, 3> hi)
{
    lwob::AddBox(boxes, lo, hi, boxes.AddSurface({name, {}}));
}

// The far (reduced) model of a ship: one box over its extent in its hull
// surface, drawn in place of the full model at a distance.
void LowDetail(const std::filesystem::path& dir, const char* name, std::array<float, 3> lo, std::array<float, 3> hi)
{
    Object low;
    lwob::AddBox(low, lo, hi, low.AddSurface(Hull()));
    Save(dir / name, low);
}

// The player's corvette: a long hull, a bridge, two engine pods, a weapon
// assembly on its back. Its boxes name the ship systems they hold.
void Corvette(const std::filesystem::path& dir)
{
    Object ship;
    int16_t hull = ship.AddSurface(Hull());
    int16_t trim = ship.AddSurface(Trim(90, 90, 110));
    int16_t engine = ship.AddSurface(Engine());
    int16_t window = ship.AddSurface(Window());
    lwob::AddProfile(ship, 8, -30, 5, 20, 3, hull, 0.6f);
    lwob::AddProfile(ship, 8, 20, 3, 32, 0, hull, 0.6f);
    lwob::AddBox(ship, {-3, 2, 8}, {3, 5, 18}, trim);
    lwob::AddBox(ship, {-2, 3.5f, 17}, {2, 4.5f, 18.5f}, window);
    lwob::AddProfile(ship, 6, -34, 2.5f, -20, 2.5f, trim);
    for (float x : {-8.0f, 8.0f}) {
        lwob::AddBox(ship, {x - 2, -2, -32}, {x + 2, 2, -16}, trim);
        lwob::AddBox(ship, {x - 1.5f, -1.5f, -33}, {x + 1.5f, 1.5f, -32}, engine);
    }
    Save(dir / "CorvAsm.lwo", ship);

    Object boxes;
    AddHullBox(boxes, "hull", {-5, -3, -30}, {5, 3, 32});
    AddHullBox(boxes, "SYS_1", {-3, 2, 8}, {3, 5, 18});           // the bridge
    AddHullBox(boxes, "SYS_2", {-10, -2, -32}, {-6, 2, -16});     // the port engine
    AddHullBox(boxes, "SYS_3", {6, -2.5f, -33}, {10, 2.5f, -15}); // the starboard engine
    AddHullBox(boxes, "SYS_4", {-4, 3, -10}, {4, 6, 2});          // the weapon assembly
    AddHullBox(boxes, "NEG_bay", {-2, -3, -5}, {2, -1, 5});       // the open bay under the hull
    Save(dir / "CorvAsm_BOX.lwo", boxes);
    LowDetail(dir, "CorvAsm_LOW.lwo", {-10, -3, -34}, {10, 5, 32});

    Object weapons;
    int16_t wtrim = weapons.AddSurface(Trim(110, 110, 120));
    lwob::AddBox(weapons, {-4, 3, -10}, {4, 6, 2}, wtrim);
    Save(dir / "CorvAsm_WEP.lwo", weapons);

    // The eight mount meshes: a barrel (PBC) or a launcher (MAG) on either
    // side, each also in its recoiled form (R).
    for (const char* side : {"Rt", "Lf"})
        for (const char* kind : {"PBC", "MAG"})
            for (bool recoiled : {false, true}) {
                Object mount;
                int16_t s = mount.AddSurface(Trim(120, 120, 130));
                float x = std::strcmp(side, "Rt") == 0 ? 3 : -3;
                float back = recoiled ? -1.0f : 0.0f;
                if (std::strcmp(kind, "PBC") == 0)
                    lwob::AddProfile(mount, 6, back, 0.4f, back + 6, 0.3f, s);
                else
                    lwob::AddBox(mount, {-0.8f, -0.8f, back}, {0.8f, 0.8f, back + 3}, s);
                for (auto& p : mount.points)
                    p[0] += x;
                char name[40];
                std::snprintf(name, sizeof name, "WEP_%s%s%s.lwo", side, kind, recoiled ? "R" : "");
                Save(dir / name, mount);
            }

    // After separation: the hull without its head, and the command section.
    Object head;
    int16_t hhull = head.AddSurface(Hull());
    lwob::AddProfile(head, 8, -30, 5, 8, 4, hhull, 0.6f);
    for (float x : {-8.0f, 8.0f})
        lwob::AddBox(head, {x - 2, -2, -32}, {x + 2, 2, -16}, hhull);
    Save(dir / "corvasm_sanshead.lwo", head);
    Object headBoxes;
    AddHullBox(headBoxes, "hull", {-5, -3, -30}, {5, 3, 8});
    Save(dir / "corvasm_sanshead_BOX.lwo", headBoxes);

    Object command;
    int16_t chull = command.AddSurface(Hull());
    int16_t cwin = command.AddSurface(Window());
    lwob::AddProfile(command, 8, 8, 4, 32, 0, chull, 0.6f);
    lwob::AddBox(command, {-2, 2, 17}, {2, 4, 18.5f}, cwin);
    Save(dir / "command_rto.lwo", command);
    Object commandBoxes;
    AddHullBox(commandBoxes, "hull", {-4, -3, 8}, {4, 4, 32});
    Save(dir / "command_rto_BOX.lwo", commandBoxes);
}

void OtherShips(const std::filesystem::path& dir)
{
    Object fighter;
    int16_t hull = fighter.AddSurface(Hull());
    int16_t engine = fighter.AddSurface(Engine());
    lwob::AddProfile(fighter, 6, -6, 1.5f, 8, 0, hull);
    lwob::AddBox(fighter, {-9, -0.3f, -5}, {9, 0.3f, 1}, hull); // the wings
    lwob::AddBox(fighter, {-1, -1, -7}, {1, 1, -6}, engine);
    Save(dir / "fighter.lwo", fighter);
    Object fighterBoxes;
    AddHullBox(fighterBoxes, "hull", {-1.5f, -1.5f, -7}, {1.5f, 1.5f, 8});
    AddHullBox(fighterBoxes, "wings", {-9, -0.4f, -5.5f}, {9, 0.4f, 1.5f});
    Save(dir / "fighter_BOX.lwo", fighterBoxes);
    LowDetail(dir, "fighter_LOW.lwo", {-9, -1.5f, -7}, {9, 1.5f, 8});

    Object freighter;
    int16_t fhull = freighter.AddSurface(Hull());
    int16_t cargo = freighter.AddSurface(Trim(140, 90, 50));
    int16_t fengine = freighter.AddSurface(Engine());
    lwob::AddBox(freighter, {-6, -6, 20}, {6, 6, 34}, fhull);
    for (int i = 0; i < 4; ++i) {
        float z = -30 + static_cast<float>(i) * 12;
        lwob::AddBox(freighter, {-9, -9, z}, {9, 9, z + 10}, cargo);
    }
    lwob::AddProfile(freighter, 8, -40, 4, -31, 4, fengine);
    Save(dir / "freighter.lwo", freighter);
    Object freighterBoxes;
    AddHullBox(freighterBoxes, "hull", {-6, -6, 20}, {6, 6, 34});
    AddHullBox(freighterBoxes, "cargo", {-9, -9, -30}, {9, 9, 18});
    Save(dir / "freighter_BOX.lwo", freighterBoxes);
    LowDetail(dir, "freighter_LOW.lwo", {-9, -9, -40}, {9, 9, 34});

    // Freighter hulls whose hits do more than wear the hull down. The
    // tender's whole hull is the crew deck by its gun mount and its hard
    // points: a hit there kills crew, knocks out the mount near it and
    // wears the hard points. The ore hulk's is a strained keel: a hit
    // there marks and opens up the structure.
    Save(dir / "tender.lwo", freighter);
    Object tenderBoxes;
    AddHullBox(tenderBoxes, "SYS_67", {-9, -9, -30}, {9, 9, 34});
    Save(dir / "tender_BOX.lwo", tenderBoxes);
    LowDetail(dir, "tender_LOW.lwo", {-9, -9, -40}, {9, 9, 34});
    Save(dir / "orehulk.lwo", freighter);
    Object hulkBoxes;
    AddHullBox(hulkBoxes, "SYS_384", {-9, -9, -30}, {9, 9, 34});
    Save(dir / "orehulk_BOX.lwo", hulkBoxes);
    LowDetail(dir, "orehulk_LOW.lwo", {-9, -9, -40}, {9, 9, 34});
    // A third: the drive barge's hull is its engine room, where the main
    // drive, the LDS drive and the capsule drive sit side by side; a hit
    // there weakens all three.
    Save(dir / "drivebarge.lwo", freighter);
    Object bargeBoxes;
    AddHullBox(bargeBoxes, "SYS_56", {-9, -9, -30}, {9, 9, 34});
    Save(dir / "drivebarge_BOX.lwo", bargeBoxes);
    LowDetail(dir, "drivebarge_LOW.lwo", {-9, -9, -40}, {9, 9, 34});

    Object station;
    int16_t shull = station.AddSurface(Hull());
    int16_t lights = station.AddSurface(Window());
    lwob::AddProfile(station, 12, -40, 30, 40, 30, shull);
    lwob::AddProfile(station, 12, 40, 12, 90, 12, shull);
    lwob::AddProfile(station, 12, -90, 12, -40, 12, shull);
    lwob::AddBox(station, {-35, -4, -4}, {35, 4, 4}, lights);
    Save(dir / "station.lwo", station);
    Object stationBoxes;
    AddHullBox(stationBoxes, "hull", {-30, -30, -40}, {30, 30, 40});
    AddHullBox(stationBoxes, "NEG_dock", {-8, -8, 30}, {8, 8, 41});
    Save(dir / "station_BOX.lwo", stationBoxes);
    LowDetail(dir, "station_LOW.lwo", {-35, -30, -90}, {35, 30, 90});

    Object missile;
    int16_t mhull = missile.AddSurface(Trim(200, 200, 200));
    int16_t flame = missile.AddSurface(Engine());
    lwob::AddProfile(missile, 6, -3, 0.4f, 3, 0.4f, mhull);
    lwob::AddProfile(missile, 6, 3, 0.4f, 4.2f, 0, mhull);
    lwob::AddProfile(missile, 6, -3.5f, 0.3f, -3, 0.4f, flame);
    Save(dir / "missile.lwo", missile);
}

// The munitions that launchers fire besides the missile: the LDS
// interdiction missile (longer, with a ring of fins), the probe (a small
// hull with a dish) and the spiked mine.
void Munitions(const std::filesystem::path& dir)
{
    Object ldsi;
    int16_t body = ldsi.AddSurface(Trim(220, 200, 60));
    int16_t flame = ldsi.AddSurface(Engine());
    lwob::AddProfile(ldsi, 6, -4, 0.5f, 4, 0.5f, body);
    lwob::AddProfile(ldsi, 6, 4, 0.5f, 5.5f, 0, body);
    lwob::AddBox(ldsi, {-1.5f, -0.1f, -4}, {1.5f, 0.1f, -2.5f}, body);
    lwob::AddBox(ldsi, {-0.1f, -1.5f, -4}, {0.1f, 1.5f, -2.5f}, body);
    lwob::AddProfile(ldsi, 6, -4.5f, 0.35f, -4, 0.5f, flame);
    Save(dir / "missile_LDSI.lwo", ldsi);

    Object probe;
    int16_t hull = probe.AddSurface(Trim(160, 170, 190));
    int16_t dish = probe.AddSurface(Window());
    lwob::AddBox(probe, {-1.5f, -1, -3}, {1.5f, 1, 3}, hull);
    lwob::AddProfile(probe, 8, 3, 0.3f, 4, 1.8f, dish);
    Save(dir / "reconprobe.lwo", probe);

    Object mine;
    int16_t shell = mine.AddSurface(Trim(90, 60, 60));
    AddBumpySphere(mine, 2.5f, 0.0f, 6, 10, shell);
    for (int axis = 0; axis < 3; ++axis) {
        std::array<float, 3> lo{-0.2f, -0.2f, -0.2f}, hi{0.2f, 0.2f, 0.2f};
        lo[axis] = -4.5f;
        hi[axis] = 4.5f;
        lwob::AddBox(mine, lo, hi, shell);
    }
    Save(dir / "SpikyMine.lwo", mine);
    Save(dir / "newmine2.lwo", mine); // the asteroid fields' mines
}

// A textured surface mapped straight down the y axis over a 20-unit rock.
Surface TopMapped(const char* name, const char* texture)
{
    return {name,
            {lwob::Colour(128, 80, 48), lwob::U16("FLAG", 4), lwob::Text("CTEX", "Planar Image Map"),
             lwob::Text("TIMG", texture), lwob::U16("TFLG", 2), lwob::Vector("TSIZ", 20, 20, 20),
             lwob::Vector("TCTR", 0, 0, 0)}};
}

// The rock's upper half takes the top map, its lower half the bottom map:
// far away the rock is drawn as a card of the two small maps.
void TopAndBottomMaps(Object& rock)
{
    const int16_t top = rock.AddSurface(TopMapped("INDEX_TOP", "rocktop.pix"));
    const int16_t bottom = rock.AddSurface(TopMapped("INDEX_BOT", "rockbot.pix"));
    for (lwob::Polygon& p : rock.polygons) {
        float y = 0;
        for (uint16_t i : p.points)
            y += rock.points[i][1];
        p.surface = y >= 0 ? top : bottom;
    }
}

void Asteroids(const std::filesystem::path& dir)
{
    CRandSeed(1997);
    const struct {
        const char* name;
        int rings, segments;
        float bump;
    } rocks[] = {
        {"SmallAsteroidBumpy.lwo", 6, 10, 0.25f},
        {"MediumAsteroidBumpy.lwo", 8, 14, 0.2f},
        {"LargeAsteroid_RTO.lwo", 12, 20, 0.12f},
    };
    for (const auto& r : rocks) {
        Object rock;
        int16_t s = rock.AddSurface({"Rock", {lwob::Colour(128, 80, 48), lwob::U16("FLAG", 4)}});
        AddBumpySphere(rock, 10, r.bump, r.rings, r.segments, s);
        if (std::strcmp(r.name, "LargeAsteroid_RTO.lwo") == 0)
            TopAndBottomMaps(rock);
        Save(dir / r.name, rock);
    }
    // A rock wrapped whole in the top map about its y axis: twice round,
    // once from pole to pole.
    Object wrapped;
    const int16_t wrap = wrapped.AddSurface(
        {"INDEX_WRAP",
         {lwob::Colour(128, 80, 48), lwob::U16("FLAG", 4), lwob::Text("CTEX", "Spherical Image Map"),
          lwob::Text("TIMG", "rocktop.pix"), lwob::U16("TFLG", 2), lwob::Vector("TSIZ", 20, 20, 20),
          lwob::Vector("TCTR", 0, 0, 0), lwob::Float("TFP0", 2), lwob::Float("TFP1", 1)}});
    AddBumpySphere(wrapped, 10, 0.2f, 8, 14, wrap);
    Save(dir / "WrappedAsteroid.lwo", wrapped);
}

// The sky sphere (seen from inside: its polygons turn inward), the ball of
// the antimatter release and a mission's own sun.
void SkyShapes(const std::filesystem::path& dir)
{
    CRandSeed(2001);
    Object sky;
    AddBumpySphere(sky, 10, 0.0f, 8, 16, sky.AddSurface({"NebulaSky", {lwob::Colour(120, 40, 160), lwob::U16("LUMI", 255)}}));
    for (auto& polygon : sky.polygons)
        std::reverse(polygon.points.begin(), polygon.points.end());
    Save(dir / "nebula.lwo", sky);

    Object ball;
    AddBumpySphere(ball, 10, 0.1f, 6, 12, ball.AddSurface({"Antimo", {lwob::Colour(200, 60, 255), lwob::U16("LUMI", 200)}}));
    Save(dir / "antimatter.lwo", ball);

    // The sun a mission places itself (PLANET ... ON): a glowing ball, which
    // the game makes a true sphere of the sun's size as it loads it, wrapped
    // round the y axis in the looping plasma film.
    Object sun;
    AddBumpySphere(sun, 10, 0.0f, 8, 16,
                   sun.AddSurface({"SunFace",
                                   {lwob::Colour(255, 220, 120), lwob::U16("LUMI", 255),
                                    lwob::Text("CTEX", "Spherical Image Map"), lwob::Text("TIMG", "sunface.pix"),
                                    lwob::U16("TFLG", 2), lwob::Vector("TSIZ", 20, 20, 20), lwob::Vector("TCTR", 0, 0, 0)}}));
    Save(dir / "quadsuntest.lwo", sun);
}

// Small objects that reach every reading of the loader.
void Seeds(const std::filesystem::path& dir)
{
    Object tri;
    tri.Point(0, 0, 0), tri.Point(1, 0, 0), tri.Point(0, 1, 0);
    tri.polygons.push_back({{0, 1, 2}, tri.AddSurface({"Hull", {lwob::Colour(200, 40, 40)}})});
    Save(dir / "triangle.lwo", tri);

    Object cube;
    lwob::AddBox(cube, {-1, -1, -1}, {1, 1, 1},
                 cube.AddSurface({"Hull", {lwob::U16("FLAG", 0x104), lwob::Float("SMAN", 1.6f), lwob::U16("GLOS", 0x400), lwob::U16("LUMI", 200), lwob::Text("TIMG", "C:\\a\\plate.iff")}}));
    Save(dir / "cube.lwo", cube);

    for (const char* kind : {"Planar Image Map", "Cylindrical Image Map", "Spherical Image Map"}) {
        Object mapped;
        lwob::AddProfile(mapped, 5, -1, 1, 1, 0.5f, 1);
        mapped.AddSurface({"Mapped",
                           {lwob::Text("CTEX", kind), lwob::U16("TFLG", 2), lwob::Vector("TSIZ", 2, 2, 2),
                            lwob::Vector("TCTR", 0, 0, 0), lwob::Float("TFP0", 2), lwob::Float("TFP1", 1)}});
        std::string name = std::string("mapped_") + kind[0] + ".lwo";
        Save(dir / name, mapped);
    }

    Object mixed;
    for (int i = 0; i < 6; ++i)
        mixed.Point(static_cast<float>(i), static_cast<float>(i % 2), 0);
    mixed.AddSurface({"NEG_a", {}});
    mixed.AddSurface({"SYS_3", {}});
    mixed.polygons.push_back({{0, 1, 2, 3, 4}, 1});
    mixed.polygons.push_back({{0}, 2});
    mixed.polygons.push_back({{0, 1, 2}, -1});
    mixed.polygons.push_back({{}, 0});
    mixed.polygons.push_back({{1, 2, 3}, 7});
    mixed.polygons.push_back({{3, 4, 5}, 2});
    Save(dir / "mixed.lwo", mixed);

    Object boxes;
    lwob::AddBox(boxes, {0, 0, 0}, {1, 1, 1}, boxes.AddSurface({"SYS_2", {}}));
    lwob::AddBox(boxes, {5, 6, 7}, {8, 9, 10}, boxes.AddSurface({"neg", {}}));
    Save(dir / "boxes.lwo", boxes);
}

// The tumbling corpse a wreck leaves: a charred, crumpled lump with a torn
// plate, the model the script symbol "CorpseMd" names.
void Corpse(const std::filesystem::path& dir)
{
    CRandSeed(2001);
    Object corpse;
    int16_t burnt = corpse.AddSurface({"Burnt", {lwob::Colour(70, 60, 55), lwob::U16("FLAG", 4)}});
    AddBumpySphere(corpse, 6, 0.45f, 6, 9, burnt);
    lwob::AddBox(corpse, {-1, -9, -0.5f}, {1, -5, 0.5f}, corpse.AddSurface(Trim(120, 110, 100)));
    Save(dir / "corpse.lwo", corpse);
}

// The raiders' net relay: a core block on a cross of four feed vanes, which
// carry power out to the defence net's guns. It is an LDS field in its
// mission, so its collision shape is the core alone: the core's surface
// "SYS_16" gives the box the hit-effect bit 0x1000, the trip that arms the
// field, and a ship that strikes the core trips it. The vanes give the
// model, and so the field, its reach.
void NetRelay(const std::filesystem::path& dir)
{
    Object relay;
    int16_t hull = relay.AddSurface(Hull());
    int16_t vane = relay.AddSurface(Trim(170, 60, 50));
    int16_t core = relay.AddSurface(Engine());
    lwob::AddBox(relay, {-12, -12, -12}, {12, 12, 12}, hull);
    lwob::AddBox(relay, {-4, -4, -13}, {4, 4, -12}, core);
    for (float side : {-1.0f, 1.0f}) {
        lwob::AddBox(relay, {side > 0 ? 12.0f : -60.0f, -1, -3}, {side > 0 ? 60.0f : -12.0f, 1, 3}, vane);
        lwob::AddBox(relay, {-1, side > 0 ? 12.0f : -60.0f, -3}, {1, side > 0 ? 60.0f : -12.0f, 3}, vane);
    }
    Save(dir / "netrelay.lwo", relay);
    Object boxes;
    AddHullBox(boxes, "SYS_16", {-12, -12, -12}, {12, 12, 12});
    Save(dir / "netrelay_BOX.lwo", boxes);
}

// The corvette's engineering schematic: one line shape a ship system.
void Schematics(const std::filesystem::path& dir)
{
    for (const schematic::SystemShape& shape : schematic::Corvette())
        Save(dir / shape.file, schematic::Object(shape));
}

// The fighter's sight, drawn over the pilot's view by the flight HUD: a
// ring round the aim, a bar with a drop tick either side and a caret above,
// in map units about the view's centre (y down). Written as the schematics
// are: a map point (mx, my) is the object's point (my, 0, -mx).
void FighterSight(const std::filesystem::path& dir)
{
    Object sight;
    const int16_t surface = sight.AddSurface({"Line", {lwob::Colour(80, 220, 80)}});
    auto stroke = [&](std::vector<std::pair<float, float>> points) {
        lwob::Polygon polygon{{}, surface};
        for (auto [x, y] : points)
            polygon.points.push_back(sight.Point(y, 0, -x));
        sight.polygons.push_back(std::move(polygon));
    };
    constexpr int kRingSides = 8;
    constexpr float kRing = 22;
    std::vector<std::pair<float, float>> ring;
    for (int i = 0; i < kRingSides; ++i) {
        const float a = (i + 0.5f) * 6.2831853f / kRingSides;
        ring.emplace_back(kRing * std::cos(a), kRing * std::sin(a));
    }
    stroke(ring);
    for (float side : {-1.0f, 1.0f}) {
        stroke({{side * 32, 0}, {side * 60, 0}});
        stroke({{side * 32, 0}, {side * 32, 4}});
    }
    stroke({{-6, -30}, {0, -36}});
    stroke({{0, -36}, {6, -30}});
    Save(dir / "FiHUD.lwo", sight);
}

} // namespace

// A Lagrange gate: a square frame 2000 across facing along z, its one
// surface "StarGate", mapped face-on with a ship texture until the gate's
// members agree on a colour and the view gives it that colour's edge.
void StarGate(const std::filesystem::path& dir)
{
    Object gate;
    const int16_t edge = gate.AddSurface(
        {"StarGate",
         {lwob::Colour(160, 160, 160), lwob::Text("CTEX", "Planar Image Map"), lwob::Text("TIMG", "cold.pix"),
          lwob::U16("TFLG", 4), lwob::Vector("TSIZ", 2000, 2000, 2000), lwob::Vector("TCTR", 0, 0, 0),
          lwob::U16("LUMI", 200)}});
    lwob::AddBox(gate, {-1000, 750, -100}, {1000, 1000, 100}, edge);
    lwob::AddBox(gate, {-1000, -1000, -100}, {1000, -750, 100}, edge);
    lwob::AddBox(gate, {-1000, -750, -100}, {-750, 750, 100}, edge);
    lwob::AddBox(gate, {750, -750, -100}, {1000, 750, 100}, edge);
    Save(dir / "stargate.lwo", gate);
    // Its collision boxes, the four bars, so that a ship flies through the
    // open middle and a bolt at a ring on the frame strikes the ring. The
    // box reader groups corners that share two coordinates into one box:
    // each bar's corners are set a unit apart from the others' so that no
    // two bars share any, and each stays a box of its own.
    Object boxes;
    AddHullBox(boxes, "top", {-1000, 750, -100}, {1000, 1000, 100});
    AddHullBox(boxes, "bottom", {-999, -1000, -99}, {999, -750, 99});
    AddHullBox(boxes, "left", {-998, -749, -98}, {-750, 749, 98});
    AddHullBox(boxes, "right", {751, -748, -97}, {997, 748, 97});
    Save(dir / "stargate_BOX.lwo", boxes);
}

// A gate's member ring: an octagonal plate 200 across round a raised hub,
// set face-on on the gate's frame; its marker lights ride its rim and show
// the colour it holds. Its one collision box lets bolts strike it.
void GateRing(const std::filesystem::path& dir)
{
    Object ring;
    const int16_t plate = ring.AddSurface({"GateRing", {lwob::Colour(110, 112, 125), lwob::U16("GLOS", 0x20)}});
    const int16_t hub = ring.AddSurface(Trim(70, 70, 80));
    lwob::AddProfile(ring, 8, -6, 100, 6, 100, plate);
    lwob::AddProfile(ring, 8, -14, 30, 14, 30, hub);
    Save(dir / "gatering.lwo", ring);
    Object boxes;
    AddHullBox(boxes, "hull", {-95, -95, -8}, {95, 95, 8});
    Save(dir / "gatering_BOX.lwo", boxes);
    LowDetail(dir, "gatering_LOW.lwo", {-100, -100, -6}, {100, 100, 6});
}

int main(int argc, char** argv)
{
    static constexpr const char* kOptions[] = {"--seeds", nullptr};
    tools::CheckCommandLine(argc, argv, 1, 2, kUsage, kOptions);
    const bool seeds = std::strcmp(argv[1], "--seeds") == 0;
    if (seeds != (argc == 3))
        tools::ExitWithUsage(kUsage, false);
    if (seeds) {
        if (!MakeFolder(argv[2]))
            return 1;
        Seeds(argv[2]);
        return gFailures ? 1 : 0;
    }
    std::filesystem::path shapes = std::filesystem::path(argv[1]) / "zqk" / "resource" / "shapes";
    if (!MakeFolder(shapes))
        return 1;
    Corvette(shapes);
    OtherShips(shapes);
    Munitions(shapes);
    Asteroids(shapes);
    SkyShapes(shapes);
    Corpse(shapes);
    NetRelay(shapes);
    Schematics(shapes);
    FighterSight(shapes);
    StarGate(shapes);
    GateRing(shapes);
    if (gFailures)
        return 1;
    std::printf("shapes written to %s\n", shapes.string().c_str());
    return 0;
}
