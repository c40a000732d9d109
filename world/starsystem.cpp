// The star system the player is in: the list of its bodies with their
// positions and orbit outlines, their scene items, re-centring on a body,
// travel to another system and the removal of other systems' items; the
// pool of three full planet models. See universe.h.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/docking.h"
#include "platform/files.h"
#include "script/interpreter.h"
#include "system/errors.h"
#include "system/trace.h"
#include "ui/contacts.h"
#include "ui/hud.h"
#include "view/asteroids.h"
#include "view/bodyrender.h"
#include "view/cameras.h"
#include "view/lwoloader.h"
#include "view/planets.h"
#include "view/skyandlights.h"
#include "world/floatingorigin.h"
#include "world/pools.h"
#include "world/responses.h"
#include "world/scenelist.h"
#include "world/starmap.h"
#include "world/universe.h"

// Set by MoveToSystem, together with the scene generation, to the number of the system it enters.
int16_t gCurrentSystemNumber = 0;
// The star last travelled to; MoveToSystem touches the star map only when the target differs from
// it.
Star* gCurrentStar = nullptr;
// MoveToSystem sets it to 255 after each completed move; nothing here clears it.
uint8_t gWorldChanged = 0;

// One entry per body of the listed system. Each listed body's position field points at its entry's
// position, so entries must not be overwritten while a body still points into them.
SystemBodyEntry gSystemBodyList[kBodiesPerSystem];
int gSystemBodyCount = 0;
// The system the list holds; BuildSystemBodyList rebuilds only when asked for another. System n
// covers body ids (n-1)*kBodiesPerSystem to n*kBodiesPerSystem-1, so 0 names no bodies and goes
// with an empty list.
int gListedSystem = 0;

// A one-shot request: the next BuildSystemBodyList call that is given outlines writes them to a
// file and clears this.
uint8_t gExportSystemOutlines = 0;
const char* gSystemExportFolder = "R:\\Objects\\SolarSystems";

// Full planet models shared by all bodies; AcquirePlanetModel lends each slot to one part at a
// time, by priority.
PlanetModelSlot gPlanetModelSlots[kPlanetModelSlots];
// How many slots AcquirePlanetModel may search, capped at kPlanetModelSlots; ForgetPlanetModels
// restores the full count.
int gPlanetModelSlotsInUse = kPlanetModelSlots;
// When zero, SetPlanetModelFlag turns the material flag off whatever it is asked.
uint8_t gPlanetDetail = 255;

namespace {

// State kept across calls. reference ties listed positions to scene positions (scene = (listed -
// reference) * 10), and sun is the first star item of the last build. The load marks let the
// texture and sun loads run once until ForgetPlanetModels clears them.
struct SolarSystemState {
    uint8_t created[kCreatedMarks]; // per system: built once (its L points are parked)
    WorldPosition reference;        // where PlaceAtBody measures from
    SceneItem* sun;
    uint8_t poolReady;
    uint8_t starDummyMade;
    hx_model* sunModel;
    uint8_t sunModelLoaded;
};
SolarSystemState gSolar;
// Makes the sphere models for empty pool slots; while it is null, InitPlanetModelPool leaves slots
// without a model.
PlanetSphereLoader gSphereLoader = nullptr;

// Planet textures of bodies with a number (number - 1 modulo 20).
// clang-format off
constexpr const char* kPlanetTextures[20] = {
    "earth",  "mars",   "venus",  "mercury", "jupiter", "saturn", "uranus",
    "neptune", "pluto", "moon",   "io",      "europa",  "ganymede", "callisto",
    "titan",  "triton", "ice",    "lava",    "desert",  "ocean",
};
// clang-format on

// Seed of a generated surface: the sum of a value per character of the name.
int32_t NameSeed(const char* name)
{
    // Characters are read unsigned, so bytes above 127 add positive values. The sum ignores order:
    // "AB" and "BA" get the same seed. Example: 'A' is 65, and (65*7+3)%101 = 458%101 = 54.
    int32_t seed = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        seed += (*p * 7 + 3) % 101;
    return seed;
}

// A body's root part is drawn on the planet layer, which touches on radii
// alone. A Lagrange point's stays out of the contact test; every other
// body's takes part with its surface as its reach and answers a touch as a
// planet does (CollidePlanet, before the ship's own response): a ship that
// comes below the surface crashes. A sun's glow is drawn on a part of its
// own that stays out of the test, so the glow's reach is no body's.
void PutOnPlanetLayer(TDP* part)
{
    part->flags |= uint32_t{kTdpInScene} | uint32_t{kTdpPlanetLayer};
    // Clearing the collide bit keeps the part out of the contact test until one of the two
    // functions below sets it again.
    part->flags &= ~uint32_t{kTdpCollides};
}

void TakePartInContactTest(SceneItem* item, TDP* root, float surface)
{
    root->flags |= uint32_t{kTdpCollides};
    root->radius = surface;
    item->avatar->collision = CollidePlanet;
    item->avatar->responseOrder = kBodyResponseOrder;
}

// Ties the divisor CreateSolarSystem uses for a body's contact reach to the scale it uses for the
// Sim radius and sphere, so the reach lands on the drawn surface.
static_assert(kPlanetScale == kPlanetRadiusDivisor, "one planet scale: the drawn size and the surface agree");

// An L point is an alien device: the ship that touches it in the contact
// test may select it, as one placed by the LAGRANGE statement.
void TakePartAsLagrangeDevice(SceneItem* item, TDP* root)
{
    root->flags |= uint32_t{kTdpCollides};
    // Copies the Sim radius, so it must run after that radius is set; CreateSolarSystem gives
    // every L point 600000.
    root->radius = item->sim->radius;
    item->avatar->collision = CollideLagrangeDevice;
    item->avatar->responseOrder = kLagrangeResponseOrder;
}

// Keeps the double-precision position and the float translation in the matrix together; moving an
// item through only one of them would leave the two disagreeing.
void SetItemPosition(SceneItem* item, const WorldPosition& p)
{
    item->sim->position = p;
    item->sim->matrix.m[12] = static_cast<float>(p.x);
    item->sim->matrix.m[13] = static_cast<float>(p.y);
    item->sim->matrix.m[14] = static_cast<float>(p.z);
}

// A folder and a name made safe to write: blanks become '_', and nothing
// that would leave the folder or upset a file system stays.
std::string ExportFileName(const char* folder, const char* name)
{
    std::string safe;
    // Stops at the first '|' or after 64 characters. Every character other than letters, digits,
    // '-' and '_' becomes '_', dots and slashes included. Example: "Alpha Cen.2|x" gives
    // "Alpha_Cen_2".
    for (const char* p = name; *p && *p != '|' && safe.size() < 64; ++p) {
        const char c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        safe += ok ? c : '_';
    }
    // A name that is empty or starts with '|' still gets a file name.
    if (safe.empty())
        safe = "system";
    return std::string(folder) + "\\" + safe + ".asc";
}

// Writes all outlines as one text tri-mesh. Each outline point becomes a vertex scaled by 1e-6,
// and each outline becomes a fan of 30 faces around its first point, which is why the header's
// face count is count * 30.
void ExportOutlines(const OrbitOutline* outlines, int count)
{
    std::string text;
    char line[160];
    std::snprintf(line, sizeof line, "Named object: \"Box\"  \nTri-mesh, Vertices: %i    Faces: %i\t\nVertex list:\n",
                  count * kOutlinePoints, count * 30);
    text += line;
    int vertex = 0;
    for (int b = 0; b < count; ++b)
        for (const Vector3& v : outlines[b].points) {
            std::snprintf(line, sizeof line, "Vertex %i:", vertex++);
            text += line;
            std::snprintf(line, sizeof line, " X: %.4f", v.x * 1e-6);
            text += line;
            std::snprintf(line, sizeof line, " Y: %.4f", v.y * 1e-6);
            text += line;
            std::snprintf(line, sizeof line, " Z: %.4f \n", v.z * 1e-6);
            text += line;
        }
    text += "\nFace List:\n";
    int face = 0;
    for (int b = 0; b < count; ++b) {
        // Vertex index of this outline's first point; the fan uses points f to f + 31.
        const int f = b * kOutlinePoints;
        auto add = [&](int a, int bb, int c, const char* edges) {
            std::snprintf(line, sizeof line, "Face %i:", face++);
            text += line;
            std::snprintf(line, sizeof line, " A:%i B:%i C:%i %s\n", a, bb, c, edges);
            text += line;
        };
        // Every face shows its BC edge, the rim between neighbouring points. The first face also
        // shows AB and the last shows CA, so of the spokes only the two outer ones are visible.
        add(f, f + 1, f + 2, "AB:1 BC:1 CA:0");
        for (int k = 2; k <= 29; ++k)
            add(f, f + k, f + k + 1, "AB:0 BC:1 CA:0");
        add(f, f + 30, f + 31, "AB:0 BC:1 CA:1");
    }
    // The file is named after the first listed body. A failed write is only logged, and the caller
    // has already cleared the request.
    const std::string path = ExportFileName(gSystemExportFolder, gSystemBodyList[0].body->name);
    if (!platform::WriteFileAtomically(path.c_str(), text.data(), text.size()))
        DebugPrintf("Could not write %s\n", path.c_str());
}

// The body scene items that no longer exist are forgotten.
void ForgetDeletedBodyItems()
{
    // A pointer is dropped when its item is no longer in use or is linked in no list; items parked
    // with their system stay linked and keep theirs.
    for (int i = 0; i < gBodyCount; ++i) {
        SceneItem* item = gBodies[i].sceneItem;
        if (item && (!(item->flags & kItemInUse) || item->linked == kInNoList))
            gBodies[i].sceneItem = nullptr;
    }
}

} // namespace

// ---- The body list -----------------------------------------------------------------------

int BuildSystemBodyList(int system, OrbitOutline* outlines)
{
    // Rebuilds only for a new system. The old bodies' position pointers are cleared first, because
    // they point into the entries about to be overwritten.
    if (system != gListedSystem) {
        for (int i = 0; i < gSystemBodyCount; ++i)
            gSystemBodyList[i].body->position = nullptr;
        gSystemBodyCount = 0;
        const int low = system * kBodiesPerSystem - kBodiesPerSystem;
        // Bodies are taken in gBodies order, at most kBodiesPerSystem of them.
        for (int i = 0; i < gBodyCount && gSystemBodyCount < kBodiesPerSystem; ++i) {
            SystemBody* body = &gBodies[i];
            if (body->id < low || body->id > low + kBodiesPerSystem - 1)
                continue;
            SystemBodyEntry& entry = gSystemBodyList[gSystemBodyCount++];
            entry.body = body;
            entry.position = {};
            // A non-null position marks a body as listed; PlaceAtBody and MoveToSystem refuse
            // bodies without one.
            body->position = &entry.position;
        }
        gListedSystem = system;
    }
    // Runs on every call, so positions and outlines are refreshed even when the list was kept.
    for (int i = 0; i < gSystemBodyCount; ++i) {
        SystemBodyEntry& entry = gSystemBodyList[i];
        SystemBody* body = entry.body;
        if (outlines) {
            OrbitOutline& o = outlines[i];
            for (int k = 0; k < kOutlinePoints; ++k) {
                // Point k is the body's place at k/kOutlinePoints of its period, so the points
                // trace one full orbit.
                const WorldPosition p = BodyOrbitalPosition(body, body->period / kOutlinePoints * k, 10);
                o.points[k] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
            }
        }
        // The listed position is the place at time zero, so a scene built from it does not follow
        // the orbits.
        entry.position = BodyOrbitalPosition(body, 0, 10);
        if (outlines) {
            OrbitOutline& o = outlines[i];
            o.entry = &entry;
            o.marker[0] = 'x';
            o.marker[1] = 255;
            // 255 for every body except an L point, 0 for an L point.
            o.notLagrange = (body->classFlags & kBodyLagrange) ? 0 : 255;
        }
    }
    if (gExportSystemOutlines && outlines && gSystemBodyCount > 0) {
        // Cleared before writing, so a failed write is not retried.
        gExportSystemOutlines = 0;
        ExportOutlines(outlines, gSystemBodyCount);
    }
    // Zero means the system has no bodies; MoveToSystem then stays where it is.
    return gSystemBodyCount;
}

// ---- Building the system ------------------------------------------------------------------

void CreateSolarSystem(const WorldPosition& arrival)
{
    // Builds from whatever list BuildSystemBodyList made last, so that call must have run for this
    // system first. Each body lands at (listed - arrival) * 10, which puts the body at arrival at
    // the scene origin.
    ConsolePrint("CREATING SOLAR SYSTEM...\n");
    // Frees every pool slot, so no part keeps a planet model from the last system.
    InitPlanetModelPool();
    gSolar.sun = nullptr;
    gSolar.reference = arrival;
    const int system = gListedSystem;
    // A system number outside the created marks always counts as new, so its L points are made
    // again on each visit.
    const bool builtBefore = system >= 0 && system < kCreatedMarks && gSolar.created[system];
    bool beltsGenerated = false;

    for (int i = 0; i < gSystemBodyCount; ++i) {
        SystemBody* body = gSystemBodyList[i].body;
        const WorldPosition& bp = gSystemBodyList[i].position;
        const bool lagrange = body->classFlags & kBodyLagrange;
        if (lagrange && builtBefore)
            continue; // its item from the first visit waits in the parked list

        // A belt gets no scene item of its own. It needs its parent's item, which exists only when
        // the parent is listed before the belt.
        if (body->classFlags & kBodyBelt) {
            SceneItem* centre = body->parent ? body->parent->sceneItem : nullptr;
            if (!centre || !centre->sim)
                continue;
            float radius = body->orbitRadius * 100.0f;
            // Around a body with no parent of its own, the radius grows by (kPlanetScale - 1)
            // times the centre's Sim radius; around any other body it shrinks by the centre's Sim
            // radius divided by kPlanetScale.
            if (!body->parent->parent)
                radius += centre->sim->radius * static_cast<float>(kPlanetScale - 1);
            else
                radius -= centre->sim->radius / static_cast<float>(kPlanetScale);
            // GenerateAsteroidBelts runs once per build, before the first belt is added.
            if (!beltsGenerated) {
                GenerateAsteroidBelts(gPlayerItem, 25);
                beltsGenerated = true;
            }
            AddAsteroidBelt(radius, centre, 0);
            continue;
        }

        SceneItem* item = NewSceneItem();
        // A failed allocation ends the build here: later bodies get no items, and the system is
        // not marked as created.
        if (!item)
            return;
        Sim* sim = AttachSim(item, nullptr);
        if (!sim)
            return;
        SetAvatarCallbacks(item, CopySimToAvatar, UpdatePlanetRender);
        sim->mass = body->mass;
        body->sceneItem = item;
        // PurgeOtherSystems and PlaceAtBody sort items by this scene generation.
        item->sceneGeneration = static_cast<int16_t>(system);
        SetItemPosition(item, {(bp.x - arrival.x) * 10, (bp.y - arrival.y) * 10, (bp.z - arrival.z) * 10});
        if (lagrange) {
            // PurgeOtherSystems parks such items rather than deleting them and shifts them back on
            // the next visit, which is why later builds skip L points.
            item->flags |= kItemParkedWithSystem;
            SceneItem* parentItem = body->parent ? body->parent->sceneItem : nullptr;
            if (parentItem && parentItem->sim) {
                // The L point is turned to face its parent when the parent's item was made
                // earlier; a zero offset leaves its matrix as it is.
                Vector3 towards{static_cast<float>(parentItem->sim->position.x - sim->position.x),
                                static_cast<float>(parentItem->sim->position.y - sim->position.y),
                                static_cast<float>(parentItem->sim->position.z - sim->position.z)};
                const Vector3 up{0, 1, 0};
                if (VecNormalise(towards) > 0)
                    MatLookDir(towards, &up, sim->matrix);
            }
        }

        // A star's value is replaced below by its glow radius; every other body's contact reach is
        // derived from this value.
        sim->radius = lagrange ? 600000.0f
                               : static_cast<float>(body->radius * 1e5 * kPlanetScale * 2);
        const float size = std::fabs(body->radius) * 2.0f;
        // The size parameter is the diameter truncated to an int. Below 1, or at 2e9 and above, it
        // falls back to 1, which keeps it in int32 range. Example: radius 0.3 gives 0.6, so 1;
        // radius 6 gives 12.
        item->avatar->params[kParamSize] = size >= 1 && size < 2e9f ? static_cast<int32_t>(size) : 1;
        TDP* root = AttachRootTDP(item);
        // Without a root part the body is still inserted and gets a HUD, but no model, texture or
        // contact reach.
        if (root)
            PutOnPlanetLayer(root);
        item->avatar->classFlags |= kClassNamedBody;
        // A planet: placement and the LDS keep clear of it. (Its class flags
        // stay without SN_PLANET: the contact list hides a body with that
        // bit, and the bodies filter lists the system's planets.)
        if (body->classFlags & (kBodyGasGiant | kBodyPlanet | kBodyMoon))
            item->avatar->flags |= kAvatarBody;
        InsertSceneItem(item, 4096);

        // L points get no HUD.
        if (!lagrange) {
            if (HUD* hud = AllocHUD()) {
                InitCubeHud(hud, body->name, item, 0);
                RegisterHud(hud);
            }
        }
        // Runs after the Sim radius is set, because the device's reach copies it.
        if (lagrange && root)
            TakePartAsLagrangeDevice(item, root);
        if (lagrange || !root)
            continue;

        std::string log = std::string("CREATING BODY: ") + body->name + "\n";
        ConsolePrint(log.c_str());
        TDP* model = AddChildTDP(root, nullptr, 0, 0, 0);
        // A numbered body takes a fixed texture: number n picks entry (n-1) mod 20. The added
        // 20000 keeps the index non-negative for numbers down to -19979. Example: 21 gives (20 +
        // 20000) % 20 = 0, "earth".
        if (body->number != 0) {
            root->materialName = kPlanetTextures[(body->number - 1 + 20000) % 20];
        } else {
            // An unnumbered body gets a generated surface: kind 0 for a gas giant, 1 for a nonzero
            // value, 3 when the class flags are exactly kBodyPlanet, and 2 otherwise. The seed
            // comes from the name, so the surface is the same on every visit.
            root->materialName = "random";
            int32_t kind = 2;
            if (body->classFlags & kBodyGasGiant)
                kind = 0;
            else if (body->value != 0)
                kind = 1;
            else if (body->classFlags == kBodyPlanet)
                kind = 3;
            item->avatar->params[kParamSurfaceKind] = kind;
            item->avatar->params[kParamSurfaceSeed] = NameSeed(body->name);
        }

        float modelRadius;
        if (body->classFlags & kBodyStar) {
            // A star is its glow, drawn by the star dummy's own routine in
            // the sun's colour: no sphere for it.
            gSolar.starDummyMade = 1;
            // Only the first star becomes the sun; planets built after it are turned relative to
            // it.
            if (!gSolar.sun)
                gSolar.sun = item;
            // The glow radius is radius * 5e5. It replaces the star's Sim radius, so the star's
            // contact reach follows the glow.
            modelRadius = static_cast<float>(body->radius / 2 * 100000.0 * 10);
            sim->radius = modelRadius;
            item->avatar->colour = SunColour(body->number);
            root->materialName = nullptr;
            ShowAsStarGlow(model, modelRadius, item->avatar->colour);
        } else {
            // This is radius * 1e5 * kPlanetScale, half of the Sim radius set above.
            modelRadius = static_cast<float>(body->radius / 2 * 100000.0 * kPlanetScale * 2);
            // Only bodies listed after the sun are turned: the nose points away from it, then
            // MatRotY(60) is applied.
            if (gSolar.sun) {
                const WorldPosition& s = gSolar.sun->sim->position;
                Vector3 away{static_cast<float>(sim->position.x - s.x),
                             static_cast<float>(sim->position.y - s.y),
                             static_cast<float>(sim->position.z - s.z)};
                if (VecNormalise(away) > 0) {
                    MatLookDir(away, nullptr, sim->matrix);
                    MatRotY(60, sim->matrix);
                }
            }
        }
        // The child may be null; the contact reach below is set on the root either way.
        if (model)
            model->radius = modelRadius;
        // The part that shows the body's sphere measures its seen size by
        // the body's radius; it is also the body's reach in the contact test,
        // out to its surface (half its Sim radius).
        TakePartInContactTest(item, root, sim->radius / kPlanetRadiusDivisor);
    }
    // Marked only after every body is built.
    if (system >= 0 && system < kCreatedMarks)
        gSolar.created[system] = 255;
}

// Puts the item at the scene origin, still and facing as the body's item faces. It then shifts
// other items by the body's offset, so the scene is re-centred on the body. Items that share the
// item's nonzero scene generation keep their places; all others move, generation 0 included.
void PlaceAtBody(SceneItem* item, SystemBody* body)
{
    // The body must be in the current list, which is what gives it a position.
    if (!body || !body->position || !item || !item->sim)
        return;
    Sim* sim = item->sim;
    if (body->sceneItem && body->sceneItem->sim)
        sim->matrix = body->sceneItem->sim->matrix;
    // Only the orientation is copied. The translation and all motion are cleared, and the avatar
    // is updated before the other items move.
    sim->matrix.m[12] = sim->matrix.m[13] = sim->matrix.m[14] = 0;
    sim->position = {};
    sim->velocity = {};
    sim->localVelocity = {};
    sim->speed = 0;
    sim->thrust = {};
    CopySimToAvatar(item);
    const WorldPosition& bp = *body->position;
    // The body's scene place relative to the current origin. Example: a body 3 units along x from
    // the reference, with no origin offset, gives offset x = 30, and each shifted item moves 30
    // back along x.
    const WorldPosition offset{(bp.x - gSolar.reference.x) * 10 - gWorldOriginOffset.x,
                               (bp.y - gSolar.reference.y) * 10 - gWorldOriginOffset.y,
                               (bp.z - gSolar.reference.z) * 10 - gWorldOriginOffset.z};
    const int16_t group = item->sceneGeneration;
    ForEachSceneItem([&](SceneItem* other) {
        if (other == item || !other->sim)
            return true;
        if (group && other->sceneGeneration && other->sceneGeneration == group)
            return true;
        WorldPosition p = other->sim->position;
        SetItemPosition(other, {p.x - offset.x, p.y - offset.y, p.z - offset.z});
        CopySimToAvatar(other);
        return true;
    });
    // Later calls measure from this body.
    gSolar.reference = bp;
    ForceContactRefresh();
}

// Deletes every item that belongs neither to system nor to the kept-across-systems group. Items
// parked with their system are parked instead and taken out of the contact list. The items parked
// earlier for system are then moved by shift.
void PurgeOtherSystems(int system, const WorldPosition& shift)
{
    ForEachSceneItem([&](SceneItem* item) {
        if (item->sceneGeneration == system || (item->flags & kItemKeptAcrossSystems))
            return true;
        if (item->flags & kItemParkedWithSystem) {
            RemoveContact(item);
            ParkSceneItem(item, 0, 0, 0);
        } else {
            DeleteSceneItem(item);
        }
        return true;
    });
    // Gathered in one pass over the parked list before any of them is shifted.
    std::vector<SceneItem*> returning;
    for (SceneItem* p = gParkedList.next; p && p != &gParkedList; p = p->next)
        if (p->sceneGeneration == system)
            returning.push_back(p);
    for (SceneItem* p : returning)
        ShiftSceneItem(p, shift.x, shift.y, shift.z);
    // Runs after the deletions, so no body keeps a pointer to a deleted item; parked items stay
    // linked and are kept.
    ForgetDeletedBodyItems();
    RemoveOtherSystemHuds();
    // The origin offset starts again from zero for the new scene.
    gWorldOriginOffset = {};
}

// ---- Travel ------------------------------------------------------------------------------------

int MoveToSystem(const char* target, const char* arrival)
{
    // Returns 0 only when the target star is unknown, after FatalError. Every other exit returns
    // 255, including the early ones that enter no system.
    Star* star = FindStar(target, gNamedStarCount);
    if (!star) {
        FatalError("MoveToSystem could not identify target star");
        return 0;
    }
    if (star != gCurrentStar) {
        gCurrentStar = star;
        gStarMap.centre = star->position;
        // In map mode 'G' the map is refocused and travel goes on. In mode 'S' it is refocused and
        // switched to 'I'. In any other mode the call ends here, with the map reset but the system
        // not entered.
        if (gStarMap.mode == 'G') {
            FocusMapOnStar(star);
        } else {
            gStarMap.redraw = 255;
            gStarMap.zoom = 0;
            if (gStarMap.mode != 'S')
                return 255;
            FocusMapOnStar(star);
            gStarMap.mode = 'I';
        }
    }
    // Lists the target's bodies without outlines; a system without bodies is not entered.
    if (BuildSystemBodyList(star->system, nullptr) == 0)
        return 255;
    SystemBody* body = FindBody(star->system, arrival);
    // The arrival body must be one of the listed bodies.
    if (!body || !body->position)
        return 255;

    gCurrentSystemNumber = star->system;
    gCurrentSceneGeneration = star->system;
    if (TraceOn()) {
        char quoted[64];
        TraceLine("system", "%s", TraceQuoted(star->namePointer, quoted, sizeof quoted));
    }
    // Puts the arrival body at the scene origin.
    CreateSolarSystem(*body->position);
    gStarMap.selectedStar = star;

    if (gPlayerItem) {
        // The player and its coupled partners join the new generation, so PurgeOtherSystems keeps
        // them and PlaceAtBody leaves the partners where they are.
        gPlayerItem->sceneGeneration = star->system;
        for (SceneItem* partner : CoupledPartners(gPlayerItem))
            partner->sceneGeneration = star->system;
        // The player is placed at the arrival body only when that body got a scene item.
        if (body->sceneItem && gPlayerItem->sim) {
            PlaceAtBody(gPlayerItem, body);
            Sim* sim = gPlayerItem->sim;
            sim->matrix.m[12] = static_cast<float>(sim->position.x);
            sim->matrix.m[13] = static_cast<float>(sim->position.y);
            sim->matrix.m[14] = static_cast<float>(sim->position.z);
        }
    }
    ForceContactRefresh();
    ResetStarMapSelection();
    ClearStarLinkMarks();
    gWorldChanged = 255;
    SetSkyPaletteForSystem(star->system);
    StopDirector();
    // The mission hears of the arrival: its handler for the system makes
    // the ships met there.
    RaiseArrival(star->system);
    return 255;
}

void MissionifyStar(const char* name)
{
    // Searches gStarsLoaded stars, where MoveToSystem searches gNamedStarCount; a miss is only
    // logged.
    Star* star = FindStar(name, gStarsLoaded);
    if (!star) {
        DebugPrint("MissionifyStar failure\n");
        return;
    }
    star->flags |= kStarMission;
}

void MissionifyPlanet(const char* bodyName, const char* starName)
{
    Star* star = FindStar(starName, gStarsLoaded);
    // The body is looked up in the named star's system; an unknown star or body is only logged.
    SystemBody* body = star ? FindBody(star->system, bodyName) : nullptr;
    if (!body) {
        DebugPrint("MissionifyPlanet failure\n");
        return;
    }
    body->classFlags |= kBodyMission;
}

// Returns the module to its start: pool slots free, no listed or created systems, no body items
// and no sun. Models, loaded textures and the sun model are kept.
void ResetSolarSystemState()
{
    for (PlanetModelSlot& slot : gPlanetModelSlots) {
        slot.user = nullptr;
        slot.priority = 0;
    }
    // Position pointers are cleared before the list is wiped, while the list still says which
    // bodies hold them.
    for (int i = 0; i < gSystemBodyCount; ++i)
        gSystemBodyList[i].body->position = nullptr;
    for (int i = 0; i < gBodyCount; ++i)
        gBodies[i].sceneItem = nullptr;
    // The whole list, so that no entry past the next system's bodies keeps
    // a place or a body of the last one.
    std::memset(gSystemBodyList, 0, sizeof gSystemBodyList);
    gSystemBodyCount = 0;
    gListedSystem = 0;
    // With the marks cleared, the next build of any system makes its L points again.
    std::memset(gSolar.created, 0, sizeof gSolar.created);
    gSolar.sun = nullptr;
    gSolar.reference = {};
    gSolar.starDummyMade = 0;
    ResetAsteroidBelts();
}

// ---- The planet model pool ---------------------------------------------------------------------

void SetPlanetSphereLoader(PlanetSphereLoader loader) { gSphereLoader = loader; }

// Loads the two planet textures once, until ForgetPlanetModels. Fills empty slots from the sphere
// loader. On each call it frees every slot but keeps the slot's model and priority.
void InitPlanetModelPool()
{
    if (!gSolar.poolReady) {
        LoadTexturePixelmap("INDEX_PLANET2", "zqk\\resource\\art\\textures\\planets\\earth2.pix");
        LoadTexturePixelmap("INDEX_PLANET3", "zqk\\resource\\art\\textures\\planets\\earth3.pix");
        gSolar.poolReady = 1;
    }
    for (PlanetModelSlot& slot : gPlanetModelSlots) {
        if (!slot.model && gSphereLoader)
            slot.model = gSphereLoader();
        slot.user = nullptr;
    }
}

// Returns the model the part already holds, or else lends it the lowest-priority slot. A free slot
// counts as -1 and wins, a slot at 1e25 or above is never taken, and a held slot goes only to a
// strictly higher priority, after DropPlanetModel for its user. Example: priorities 5, 2, 8 and a
// request at 3 take the slot at 2; a request at 2 gets null.
hx_model* AcquirePlanetModel(TDP* planet, float priority, const char* textureName)
{
    const int slots = gPlanetModelSlotsInUse < kPlanetModelSlots ? gPlanetModelSlotsInUse : kPlanetModelSlots;
    for (int i = 0; i < slots; ++i)
        if (gPlanetModelSlots[i].user == planet) {
            gPlanetModelSlots[i].priority = priority;
            return gPlanetModelSlots[i].model;
        }
    PlanetModelSlot* lowest = nullptr;
    for (int i = 0; i < slots; ++i) {
        PlanetModelSlot& s = gPlanetModelSlots[i];
        const float p = s.user ? s.priority : -1.0f;
        if (p < 1e25f && (!lowest || p < (lowest->user ? lowest->priority : -1.0f)))
            lowest = &s;
    }
    if (!lowest || (lowest->user && priority <= lowest->priority))
        return nullptr;
    if (lowest->user)
        DropPlanetModel(lowest->user);
    lowest->user = planet;
    lowest->priority = priority;
    const char* name = textureName ? textureName : "";
    // Textures are set again only when the slot last showed another name; a null name counts as
    // empty.
    if (std::strncmp(lowest->textureName, name, kBodyFieldSize) != 0) {
        SetPlanetTextures(planet ? planet->owner : nullptr, lowest->model, name, &lowest->materials[0],
                          &lowest->materials[1], static_cast<int32_t>(lowest - gPlanetModelSlots));
        std::snprintf(lowest->textureName, sizeof lowest->textureName, "%s", name);
    }
    return lowest->model;
}

void SetPlanetModelPriority(TDP* planet, float priority)
{
    // Changes only a slot the part holds; a null part changes nothing, even on free slots.
    for (PlanetModelSlot& s : gPlanetModelSlots)
        if (s.user == planet && planet)
            s.priority = priority;
}

void SetPlanetModelFlag(TDP* planet, int on)
{
    // Reaches both materials of the part's slot; with gPlanetDetail at zero the flag is always
    // turned off.
    for (PlanetModelSlot& s : gPlanetModelSlots)
        if (s.user == planet && planet)
            for (hx_material* m : s.materials)
                if (m)
                    TogglePlanetMaterialFlag(m, gPlanetDetail ? on : 0);
}

void LoadSunModel()
{
    // The loaded mark is set before loading, so a failed load is not retried until
    // ForgetPlanetModels.
    if (gSolar.sunModelLoaded)
        return;
    gSolar.sunModelLoaded = 1;
    int32_t size = 0;
    gSolar.sunModel = LWO2HXM("zqk\\resource\\shapes\\quadsuntest.lwo", nullptr, &size);
    // Only a loaded model is spherified, to 5e7.
    if (gSolar.sunModel)
        SpherifyPlanetModel(gSolar.sunModel, 5e7f);
}

void ForgetPlanetModels()
{
    // Only forgets: nothing is freed here, and the slot models stay, so InitPlanetModelPool does
    // not reload them.
    gSolar.sunModel = nullptr;
    gSolar.sunModelLoaded = 0;
    gSolar.poolReady = 0;
    gPlanetModelSlotsInUse = kPlanetModelSlots;
}

hx_model* SunModel()
{
    // Null until LoadSunModel succeeds, and again after ForgetPlanetModels.
    return gSolar.sunModel;
}
