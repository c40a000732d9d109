// The star map: its state, selection, zoom, camera and transits, drawing
// on the canvas, and the panel's bindings. See starmap.h.
#include "world/starmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "screens/bridge.h"
#include "screens/comstation.h"
#include "screens/vesselorders.h"
#include "system/canvas.h"
#include "system/crand.h"
#include "system/display.h"
#include "system/input.h"
#include "system/frameclock.h"
#include "system/res/resman.h"
#include "system/text.h"
#include "ui/messagelog.h"
#include "ui/screens.h"
#include "ui/windows.h"
#include "world/universe.h"

// Holds the star map's state in gStarMap and drives it from the command screen's SolarMap panel.
// SetUpStarMap picks one star to represent each system and wires the links between them. While the
// map is open, the panel's draw routine feeds drag input, steps the camera with
// UpdateStarMapCamera and calls DrawStarMap every frame. Entering a system moves the mode from 'G'
// to 'T' and then to 'S' when the camera move ends; leaving moves it from 'S' to 'I' and back to
// 'G', and zoom is refused while either transit runs. Clicks and letter keys pick stars or bodies,
// with ProjectMapPoint used for hit testing, and a picked Lagrange or mission body becomes the
// pending jump target. Entering shifts every star so the chosen one sits at the origin, and the
// return to 'G' with a map star shifts them so star 0 does.
uint8_t gStarMapOpen = 0;
Resource* gStarMapIcons[kStarMapIcons];
StarMapState gStarMap;

namespace {

// Where the panel last drew the map: the whole screen until it has drawn
// it in the mission.
constexpr ClipRect kUndrawnStarMapRect{0, 0, 639, 479};
ClipRect gStarMapRect = kUndrawnStarMapRect;

// The links between systems, in the order the map draws them.
// clang-format off
constexpr uint8_t kLinks[kStarLinkCount][2] = {
    {13, 16}, {16, 9},  {9, 6},   {6, 1},   {1, 5},   {5, 11},  {12, 19}, {19, 5},
    {5, 4},   {4, 18},  {18, 8},  {8, 17},  {17, 14}, {14, 8},  {6, 3},   {3, 4},
    {4, 20},  {20, 2},  {2, 10},  {10, 22}, {22, 20}, {2, 22},  {4, 5},   {1, 4},
    {5, 23},  {23, 25}, {25, 18}, {18, 7},  {7, 25},
};
// clang-format on

// Set-1 scan codes of the letters a..z.
// clang-format off
constexpr uint8_t kLetterScanCodes[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};
// clang-format on

constexpr double kGalaxyZoomOutLimit = 1.2e17, kSystemZoomOutLimit = 4e14;
constexpr double kGalaxyZoomInLimit = 1.8e15, kSystemZoomInLimit = 4e8;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool InSystemMode() { return gStarMap.mode == 'S' || gStarMap.mode == 'T'; }

// Starts an animated camera move to the point over `time` units.
void MoveCameraTo(const Vector3& to, float time)
{
    gStarMap.moveTime = time;
    // Velocity is per time unit, and UpdateStarMapCamera never steps past the remaining time, so
    // the move lands exactly on the point; a gap of 500 over time 500 moves 1 per unit.
    gStarMap.moveVelocity = {(to.x - gStarMap.camera.x) / time, (to.y - gStarMap.camera.y) / time,
                             (to.z - gStarMap.camera.z) / time};
}

// The focus is the translation part of gStarMap.matrix; its rotation part orients the orbit around
// it.
Vector3 Focus() { return {gStarMap.matrix.m[12], gStarMap.matrix.m[13], gStarMap.matrix.m[14]}; }

void SetFocus(const Vector3& p)
{
    gStarMap.matrix.m[12] = p.x;
    gStarMap.matrix.m[13] = p.y;
    gStarMap.matrix.m[14] = p.z;
}

void FocusMapOnBody(SystemBody* body)
{
    gStarMap.focusedBody = body;
    // The body is focused even without a position, and in that case the focus point stays where it
    // was.
    if (body && body->position)
        SetFocus({static_cast<float>(body->position->x), static_cast<float>(body->position->y),
                  static_cast<float>(body->position->z)});
}

} // namespace

void ForgetStarMap()
{
    // Byte-wise, so that no padding keeps what an earlier map held.
    std::memset(&gStarMap, 0, sizeof gStarMap);
    gCurrentStar = nullptr;
    gStarMapRect = kUndrawnStarMapRect;
    // So does a jump destination picked on it and not jumped to.
    gPendingJumpBody = nullptr;
    gPendingJumpSystem = 0;
}

void SetUpStarMap()
{
    StarMapState& m = gStarMap;
    ForgetStarMap();
    // The camera set here is replaced on the first camera update, which rebuilds it from distance,
    // azimuth and height because no move is pending after the reset.
    m.mode = 'G';
    m.starFilter = 0x82;
    m.bodyFilter = 0x42;
    m.outlineCount = kGlobeCircles;
    MatIdentity(m.matrix);
    MatRotX(-12, m.matrix);
    MatIdentity(m.globeTilt);
    m.distance = 4e12;
    m.camera = {0, 6e9f, -9e18f};
    m.zoomSpeed = 1;
    // The first named star of each system represents it.
    for (int i = 0; i < gStarsLoaded; ++i) {
        Star& s = gStars[i];
        // Unnamed stars and systems outside 1..kMapSystems are skipped, and later stars of a
        // system that is already represented are not flagged.
        if (s.system >= 1 && s.system <= kMapSystems && s.name[0] && !m.systemStars[s.system]) {
            m.systemStars[s.system] = &s;
            s.flags |= kStarRepresentsSystem;
        }
    }
    // A link whose system has no representative gets a null end, and the drawing loop skips such
    // links.
    for (int i = 0; i < kStarLinkCount; ++i) {
        m.links[i].a = m.systemStars[kLinks[i][0]];
        m.links[i].b = m.systemStars[kLinks[i][1]];
    }
    // A system's first body may carry its star's name after a bar.
    for (int i = 0; i < gBodyCount; ++i) {
        SystemBody& b = gBodies[i];
        // Only a system's first body is checked: id n*kBodiesPerSystem belongs to system n+1.
        if (b.id % kBodiesPerSystem != 0)
            continue;
        const int system = b.id / kBodiesPerSystem + 1;
        if (system < 1 || system > kMapSystems || !m.systemStars[system])
            continue;
        // The bar is overwritten with a terminator, so the body keeps the part before it, and the
        // star's name points at the rest inside the body's name buffer.
        if (char* bar = std::strchr(b.name, '|')) {
            *bar = 0;
            m.systemStars[system]->namePointer = bar + 1;
        }
    }
    gCurrentStar = gStarsLoaded ? &gStars[0] : nullptr;
    m.mapStar = gCurrentStar;
    m.selectedStar = gCurrentStar;
}

void ToggleStarMap()
{
    // The universe is created on first use in the mission, whether the call opens or closes the
    // map.
    if (!UniverseInThisMission())
        CreateUniverse();
    gStarMapOpen = gStarMapOpen ? 0 : 255;
    if (gStarMapOpen) {
        // One overlay at a time on the command screen.
        gDocsViewOpen = 0;
        gObjectivesViewOpen = 0;
        gLocalViewOpen = 0;
        gStarMap.redraw = 255;
    }
}

void CloseStarMap() { gStarMapOpen = 0; }

// Selectable when the star shares any bit with the filter; the filter buttons toggle these bits.
bool StarSelectable(const Star* star) { return star && (star->flags & gStarMap.starFilter); }

bool BodySelectable(const SystemBody* body) { return body && (body->classFlags & gStarMap.bodyFilter); }

void SelectMapItemByLetter(int scanCode)
{
    char letter = 0;
    // Only the low byte of the code is compared; an unknown code leaves letter at 0 and nothing
    // happens.
    for (int i = 0; i < 26; ++i)
        if (kLetterScanCodes[i] == (scanCode & 0xFF))
            letter = static_cast<char>('a' + i);
    if (!letter)
        return;
    if (gStarMap.mode == 'G' && gStarMap.selectedStar && gStarsLoaded) {
        const int from = static_cast<int>(gStarMap.selectedStar - gStars);
        // Searches forward from the selection with wrap-around and never rechecks the selected
        // star, so pressing the same letter again steps to the next matching star.
        for (int k = 1; k < gStarsLoaded; ++k) {
            Star& s = gStars[(from + k) % gStarsLoaded];
            if (StarSelectable(&s) && Lower(s.namePointer[0]) == letter) {
                gStarMap.selectedStar = gStarMap.mapStar = &s;
                FocusMapOnStar(&s);
                return;
            }
        }
    } else if (gStarMap.mode == 'S' && gStarMap.focusedBody && gSystemBodyCount) {
        // Unlike clicking, letter selection in a system ignores the body filter; if the focused
        // body is not listed, the search starts after entry 0.
        int from = 0;
        for (int i = 0; i < gSystemBodyCount; ++i)
            if (gSystemBodyList[i].body == gStarMap.focusedBody)
                from = i;
        for (int k = 1; k < gSystemBodyCount; ++k) {
            SystemBody* b = gSystemBodyList[(from + k) % gSystemBodyCount].body;
            if (Lower(b->name[0]) == letter) {
                FocusMapOnBody(b);
                return;
            }
        }
    }
}

void FocusMapOnStar(Star* star)
{
    if (!star)
        return;
    SetFocus(star->position);
    float x = gStarMap.camera.x - star->position.x;
    float y = gStarMap.camera.y - star->position.y;
    float z = gStarMap.camera.z - star->position.z;
    // Skews the offset in the x-z plane, and the second line uses the x already changed; for
    // example x 0 and z 4 become x -2 and z 3.
    x = x - z / 2;
    z = z + x / 2;
    const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    double scale = 1;
    // The camera ends at half the scaled offset, so between 3.5e16 and 1.5e17 from the star; a
    // close camera also sets the orbit distance to 2e16.
    if (length < 7e16) {
        scale = length > 0 ? 7e16 / length : 1;
        gStarMap.distance = 2e16;
    } else if (length > 3e17) {
        scale = 3e17 / length;
    }
    x = static_cast<float>(x * scale);
    y = static_cast<float>(y * scale);
    z = static_cast<float>(z * scale);
    // Keeps the orbit height within 18% of the distance either way.
    const double limit = 0.18 * gStarMap.distance;
    if (gStarMap.height > limit)
        gStarMap.height = limit;
    if (gStarMap.height < -limit)
        gStarMap.height = -limit;
    // A 500-unit move; when it ends, UpdateStarMapCamera derives distance, height and azimuth from
    // where the camera landed.
    MoveCameraTo({star->position.x + x / 2, star->position.y + y / 2, star->position.z + z / 2}, 500);
}

void ResetStarMapSelection()
{
    gStarMap.focusedBody = nullptr;
    gPendingJumpBody = nullptr;
    gPendingJumpSystem = 0;
    gStarMap.destinationStar = nullptr;
}

void ClearStarLinkMarks()
{
    // Clears kStarLinkEnd on both ends of every link; each link's marked flag is left as it is.
    for (StarLink& link : gStarMap.links) {
        if (link.a)
            link.a->flags &= ~kStarLinkEnd;
        if (link.b)
            link.b->flags &= ~kStarLinkEnd;
    }
}

void StarMapZoomOut()
{
    if (gStarMap.transit)
        return;
    const double limit = InSystemMode() ? kSystemZoomOutLimit : kGalaxyZoomOutLimit;
    // Distance and zoom speed are multiplied by 1.8 while under the limit, then the distance alone
    // is clamped; a galaxy distance of 1e17 becomes 1.8e17 and is cut to 1.2e17.
    if (gStarMap.distance < limit) {
        gStarMap.distance *= 1.8;
        gStarMap.zoomSpeed *= 1.8f;
    }
    if (gStarMap.distance > limit)
        gStarMap.distance = limit;
}

void StarMapZoomIn()
{
    if (gStarMap.transit)
        return;
    const double limit = InSystemMode() ? kSystemZoomInLimit : kGalaxyZoomInLimit;
    // The mirror of zooming out: divided by 1.8 while above the limit, then the distance is
    // clamped up to it.
    if (gStarMap.distance > limit) {
        gStarMap.distance /= 1.8;
        gStarMap.zoomSpeed /= 1.8f;
    }
    if (gStarMap.distance < limit)
        gStarMap.distance = limit;
}

void StarMapEnterSystem()
{
    Star* star = gStarMap.mapStar;
    if (gStarMap.mode != 'G' || !star)
        return;
    gStarMap.mode = 'T';
    // Copied before the loop because the star itself is among the stars being shifted.
    const Vector3 origin = star->position;
    for (int i = 0; i < gStarsLoaded; ++i) {
        gStars[i].position.x -= origin.x;
        gStars[i].position.y -= origin.y;
        gStars[i].position.z -= origin.z;
    }
    // The camera is shifted by the same amount, so the view is unchanged at the moment of the
    // switch.
    gStarMap.camera = {gStarMap.camera.x - origin.x, gStarMap.camera.y - origin.y,
                       gStarMap.camera.z - origin.z};
    SetFocus({0, 0, 0});
    // The reach below is at least 27 times 1e8, or 27 times the largest child orbit among the
    // listed bodies.
    double largest = 1e8;
    if (star->system) {
        // The outline count grows by the number of bodies listed for the system.
        gStarMap.outlineCount = 48 + BuildSystemBodyList(star->system, nullptr);
        for (int i = 0; i < gSystemBodyCount; ++i)
            largest = std::max<double>(largest, gSystemBodyList[i].body->largestChildOrbit);
    }
    // The globe is drawn again around the star, tilted at random.
    MatIdentity(gStarMap.globeTilt);
    MatRotX(static_cast<float>(ScreenRand() % 91), gStarMap.globeTilt);
    MatRotY(static_cast<float>(ScreenRand() % 91), gStarMap.globeTilt);
    gStarMap.transit = 1;
    gStarMap.transitTime = 0;
    Vector3 dir = gStarMap.camera;
    VecNormalise(dir);
    const float reach = static_cast<float>(27 * largest);
    // With a largest orbit of 1e10 the reach is 2.7e11, so the camera moves along its current
    // direction from the star to that distance, lifted by 1.62e11, over 600 units.
    MoveCameraTo({dir.x * reach, dir.y * reach + 0.6f * reach, dir.z * reach}, 600);
}

void StarMapLeaveSystem()
{
    if (gStarMap.mode != 'S')
        return;
    // Re-centres on the selected star, which may differ from the star whose system was shown.
    gStarMap.mapStar = gStarMap.selectedStar;
    gStarMap.transit = 1;
    gStarMap.transitTime = 0;
    FocusMapOnStar(gStarMap.mapStar);
    gStarMap.mode = 'I';
}

void StarMapSelectDestination()
{
    StarMapState& m = gStarMap;
    // In a system only the focused body can be chosen, and only if it is a Lagrange point; the
    // destination name comes from the selected star.
    if (m.mode == 'S') {
        SystemBody* b = m.focusedBody;
        if (b && (b->classFlags & kBodyLagrange)) {
            gPendingJumpBody = b;
            gPendingJumpSystem = static_cast<int16_t>(b->id / kBodiesPerSystem + 1);
            m.destinationStar = m.selectedStar ? m.selectedStar->namePointer : "";
        }
        return;
    }
    if (m.mode != 'G' || !m.selectedStar || !m.selectedStar->system)
        return;
    const int system = m.selectedStar->system;
    const bool mission = m.selectedStar->flags & kStarMission;
    SystemBody* candidates[kBodiesPerSystem];
    int count = 0, current = -1;
    for (int i = 0; i < gBodyCount && count < kBodiesPerSystem; ++i) {
        SystemBody& b = gBodies[i];
        // Takes ids strictly above (system-1)*kBodiesPerSystem and below 100 past it, so the
        // system's first body is never a candidate.
        if (b.id <= (system - 1) * kBodiesPerSystem || b.id >= (system - 1) * kBodiesPerSystem + 100)
            continue;
        // Mission stars offer their mission bodies; other stars offer their Lagrange points.
        if (mission ? (b.classFlags & kBodyMission) : (b.classFlags & kBodyLagrange)) {
            if (&b == gPendingJumpBody)
                current = count;
            candidates[count++] = &b;
        }
    }
    if (!count)
        return;
    // Cycles through the candidates: with no current pick, current is -1 and the first is taken;
    // with count 3 and current 2 it wraps to 0.
    gPendingJumpBody = candidates[(current + 1) % count];
    gPendingJumpSystem = static_cast<int16_t>(system);
    m.destinationStar = m.selectedStar->namePointer;
}

bool ProjectMapPoint(const Vector3& point, int width, int height, float* sx, float* sy, float* depth)
{
    Vector3 rel{point.x - gStarMap.camera.x, point.y - gStarMap.camera.y, point.z - gStarMap.camera.z};
    // The camera looks at the focus: its axes from the direction to it.
    Vector3 forward{gStarMap.matrix.m[12] - gStarMap.camera.x, gStarMap.matrix.m[13] - gStarMap.camera.y,
                    gStarMap.matrix.m[14] - gStarMap.camera.z};
    Matrix4 view;
    MatIdentity(view);
    // When the camera sits on the focus, the identity view is used.
    if (VecNormalise(forward) > 0)
        MatLookDir(forward, nullptr, view);
    Vector3 v;
    // The transposed multiply puts the point into view axes, so positive z is in front of the
    // camera.
    VecMulMat3T(v, rel, view);
    *depth = v.z;
    if (v.z <= 0)
        return false;
    // For a width of 640, f is about 413.7, so a point with v.x equal to v.z lands about 413.7
    // pixels right of the centre at 320.
    const float f = static_cast<float>(width) / 1.547005f;
    *sx = width / 2.0f + f * v.x / v.z;
    *sy = height / 2.0f - f * v.y / v.z;
    return true;
}

void StarMapPress(int x, int y)
{
    gStarMap.dragging = 1;
    gStarMap.pressAtX = x;
    gStarMap.pressAtY = y;
    gStarMap.dragX = gStarMap.dragY = 0;
}

void StarMapDrag(int x, int y, int width, int height, bool held)
{
    StarMapState& m = gStarMap;
    if (!m.dragging)
        return;
    // A release or a zero-sized panel ends the drag and zeroes the offsets, so the camera eases
    // out.
    if (!held || width <= 0 || height <= 0) {
        m.dragging = 0;
        m.dragX = m.dragY = 0;
        return;
    }
    // The offset is a fraction of the panel, clamped to ±0.5; 160 pixels right on a 640-pixel
    // panel gives 0.25.
    m.dragX = std::clamp(static_cast<float>(x - m.pressAtX) / static_cast<float>(width), -0.5f, 0.5f);
    m.dragY = std::clamp(static_cast<float>(y - m.pressAtY) / static_cast<float>(height), -0.5f, 0.5f);
}

void StarMapClick(int x, int y, int width, int height)
{
    // Picks by Manhattan pixel distance, which must be under 1000; stars behind the camera or
    // filtered out are skipped.
    float best = 1000;
    if (gStarMap.mode == 'G') {
        Star* chosen = nullptr;
        for (int i = 0; i < gStarsLoaded; ++i) {
            Star& s = gStars[i];
            float sx, sy, depth;
            if (!StarSelectable(&s) || !ProjectMapPoint(s.position, width, height, &sx, &sy, &depth))
                continue;
            const float d = std::fabs(sx - x) + std::fabs(sy - y);
            if (d < best) {
                best = d;
                chosen = &s;
            }
        }
        if (chosen) {
            gStarMap.selectedStar = gStarMap.mapStar = chosen;
            FocusMapOnStar(chosen);
        }
    } else if (gStarMap.mode == 'S') {
        SystemBody* chosen = nullptr;
        for (int i = 0; i < gSystemBodyCount; ++i) {
            SystemBody* b = gSystemBodyList[i].body;
            const WorldPosition& p = gSystemBodyList[i].position;
            float sx, sy, depth;
            if (!BodySelectable(b) ||
                !ProjectMapPoint({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)},
                                 width, height, &sx, &sy, &depth))
                continue;
            float d = std::fabs(sx - x) + std::fabs(sy - y);
            // Lagrange points score a quarter of their distance, so one 40 pixels away scores 10
            // and beats a body 12 pixels away.
            if (b->classFlags & kBodyLagrange)
                d /= 4;
            if (d < best) {
                best = d;
                chosen = b;
            }
        }
        if (chosen)
            FocusMapOnBody(chosen);
    }
}

void UpdateStarMapCamera(float ticks)
{
    StarMapState& m = gStarMap;
    if (m.transit)
        m.transitTime += ticks;
    if (m.moveTime > 0) {
        // Never steps past the remaining move time, so the camera stops exactly on its target.
        const float step = ticks < m.moveTime ? ticks : m.moveTime;
        m.camera.x += m.moveVelocity.x * step;
        m.camera.y += m.moveVelocity.y * step;
        m.camera.z += m.moveVelocity.z * step;
        m.moveTime -= step;
        // While the move runs, the drag and orbit speeds are ignored.
        if (m.moveTime > 0)
            return;
        // The orbit goes on from where the move left the camera.
        const Vector3 focus = Focus();
        const Vector3 offset{m.camera.x - focus.x, m.camera.y - focus.y, m.camera.z - focus.z};
        Vector3 local;
        // Putting the offset into the orbit frame lets distance, height and azimuth rebuild this
        // exact camera point on the next orbit update.
        VecMulMat3T(local, offset, m.matrix);
        const double length = std::sqrt(double(local.x) * local.x + double(local.y) * local.y +
                                        double(local.z) * local.z);
        if (length > 0) {
            m.distance = length;
            m.height = local.y;
            m.azimuth = static_cast<float>(std::atan2(local.z, local.x) / 0.017453292);
        }
        if (m.mode == 'T') {
            m.mode = 'S';
            m.transit = 0;
            // Arriving in the system equal to gListedSystem with a jump body pending focuses on
            // that body.
            if (m.mapStar && m.mapStar->system == gListedSystem && gPendingJumpBody)
                FocusMapOnBody(gPendingJumpBody);
        } else if (m.mode == 'I') {
            m.mode = 'G';
            m.transit = 0;
            m.outlineCount = kGlobeCircles;
            MatIdentity(m.globeTilt);
            if (m.mapStar) {
                // Back to galaxy coordinates: star 0 sits at the origin.
                const Vector3 back = gStars[0].position;
                for (int i = 0; i < gStarsLoaded; ++i) {
                    gStars[i].position.x -= back.x;
                    gStars[i].position.y -= back.y;
                    gStars[i].position.z -= back.z;
                }
                m.camera = {m.camera.x - back.x, m.camera.y - back.y, m.camera.z - back.z};
                SetFocus(m.mapStar->position);
            }
        }
        return;
    }
    if (m.dragging) {
        // The cursor's offset from where the button went down turns the
        // camera; the speeds follow it smoothly.
        const float azimuth = m.dragX * 70 * ticks * 0.01f;
        const float height = static_cast<float>(m.dragY * m.distance * 0.005 * ticks);
        m.azimuthSpeed = 0.4f * azimuth + 0.6f * m.azimuthSpeed;
        m.heightSpeed = 0.4f * height + 0.6f * m.heightSpeed;
    } else {
        // The factor is 0.04925 per tick: 0.4925 at 10 ticks and 0.985 at 20, capped at 1 from
        // about 20.3 ticks.
        const float decay = 0.985f * 5 * ticks * 0.01f;
        m.azimuthSpeed *= decay < 1 ? decay : 1;
        m.heightSpeed *= decay < 1 ? decay : 1;
    }
    m.azimuth += m.azimuthSpeed;
    m.height += m.heightSpeed;
    // Keeping the height within 90% of the distance keeps r below real and above zero.
    if (m.height > 0.9 * m.distance)
        m.height = 0.9 * m.distance;
    if (m.height < -0.9 * m.distance)
        m.height = -0.9 * m.distance;
    const double r = std::sqrt(m.distance * m.distance - m.height * m.height);
    const double a = m.azimuth * 0.017453292;
    Vector3 local{static_cast<float>(std::cos(a) * r), static_cast<float>(m.height),
                  static_cast<float>(std::sin(a) * r)};
    Vector3 turned;
    VecMulMat3(turned, local, m.matrix);
    const Vector3 focus = Focus();
    m.camera = {focus.x + turned.x, focus.y + turned.y, focus.z + turned.z};
}

// ---- Drawing ---------------------------------------------------------------------------

namespace {

// Refilled by BuildSystemBodyList every time DrawStarMap draws a system.
OrbitOutline gOutlines[kBodiesPerSystem];

constexpr int kGlobePoints = 32;

struct Projected {
    float x, y, depth;
    bool front;
};

// Projects at the rect's size and then offsets by its corner; a point behind the camera gets front
// false and its depth, and its x and y are then just the corner.
Projected ProjectInto(const Vector3& p, const ClipRect& rect)
{
    Projected out{};
    const int width = rect.right - rect.left + 1, height = rect.bottom - rect.top + 1;
    out.front = ProjectMapPoint(p, width, height, &out.x, &out.y, &out.depth);
    out.x += rect.left;
    out.y += rect.top;
    return out;
}

// Holds screen coordinates within ±30000, so points far off screen still fit the int16_t arguments
// of the line and sprite calls.
int16_t Clamp16(float v) { return static_cast<int16_t>(v < -30000 ? -30000 : v > 30000 ? 30000
                                                                                       : v); }

uint32_t Grey(float brightness)
{
    // 0.5 gives 127 in each of the three low bytes, which is 0x7F7F7F.
    const uint32_t v = static_cast<uint32_t>(std::clamp(brightness, 0.0f, 1.0f) * 255);
    return v | v << 8 | v << 16;
}

uint32_t Scale(uint32_t rgb, float s)
{
    // Each byte is scaled separately; the caller here passes at most 1, so each product stays
    // within its byte.
    const auto c = [&](int shift) { return static_cast<uint32_t>(((rgb >> shift) & 0xFF) * s) << shift; };
    return c(0) | c(8) | c(16);
}

// One closed ring of points drawn with anti-aliased segments, the near side brighter.
void DrawRing(const Canvas& canvas, const ClipRect& rect, const Vector3* points, int count, int strength,
              uint32_t rgb, const uint8_t* table)
{
    if (!table || strength <= 0)
        return;
    Projected p[kGlobePoints];
    float nearest = 1e38f, farthest = -1e38f;
    for (int i = 0; i < count; ++i) {
        p[i] = ProjectInto(points[i], rect);
        nearest = std::min(nearest, p[i].depth);
        farthest = std::max(farthest, p[i].depth);
    }
    // The span is twice the depth range, so the farthest segment keeps half brightness; at
    // strength 100 with depths 10..30, the segment starting at 30 gets 0.5.
    const float span = farthest > nearest ? 2 * (farthest - nearest) : 1;
    for (int i = 0; i < count; ++i) {
        const Projected& a = p[i];
        const Projected& b = p[(i + 1) % count];
        // A segment with either end behind the camera is dropped.
        if (!a.front || !b.front)
            continue;
        const float brightness = (1 - (a.depth - nearest) / span) * strength / 100.0f;
        CanvasLineAAClipped(canvas, Clamp16(a.x), Clamp16(a.y), Clamp16(b.x), Clamp16(b.y), rect,
                            rgb ? Scale(rgb, brightness) : Grey(brightness), table);
    }
}

// The 24 globe circles around the focus: 12 through the poles, 12 parallels.
void DrawGlobe(const Canvas& canvas, const ClipRect& rect, int strength, const uint8_t* table)
{
    const Vector3 focus = Focus();
    // The globe's radius is half the orbit distance, so it scales with zoom.
    const float radius = static_cast<float>(gStarMap.distance * 0.5);
    Vector3 ring[kGlobePoints];
    for (int c = 0; c < kGlobeCircles; ++c) {
        // Circles 0-11 pass through the poles 15 degrees apart; 12-23 are parallels.
        const bool meridian = c < kGlobeCircles / 2;
        // Parallel latitudes are (c-17.5)/6.5 of a right angle: about -76 degrees at c=12 and +76
        // at c=23; meridians run 0 to 165 degrees.
        const double angle = meridian ? c * 15 * 0.017453292 : (c - 12 - 5.5) / 6.5 * 1.5707963;
        for (int k = 0; k < kGlobePoints; ++k) {
            const double a = k * 6.28318530718 / kGlobePoints;
            const double x = std::cos(a) * std::cos(angle);
            const double y = meridian ? std::sin(a) : std::sin(angle);
            const double z = meridian ? std::cos(a) * std::sin(angle) : std::sin(a) * std::cos(angle);
            const Vector3 local{static_cast<float>(x * radius), static_cast<float>(y * radius),
                                static_cast<float>(z * radius)};
            Vector3 turned;
            VecMulMat3(turned, local, gStarMap.globeTilt);
            ring[k] = {focus.x + turned.x, focus.y + turned.y, focus.z + turned.z};
        }
        DrawRing(canvas, rect, ring, kGlobePoints, strength, 0, table);
    }
}

// The icon that marks the star under the cursor ("gsv_stl").
constexpr int kCursorStarIcon = 5;

void DrawIcon(const Canvas& canvas, const ClipRect& rect, int icon, const Projected& at)
{
    Resource* r = gStarMapIcons[icon];
    const Bitmap* bitmap = r ? static_cast<const Bitmap*>(r->data) : nullptr;
    if (!bitmap || !bitmap->pixels || !at.front)
        return;
    // Sprite runs are built on the first draw of each icon and kept for later draws.
    static std::vector<uint8_t> runs[kStarMapIcons];
    if (runs[icon].empty()) {
        runs[icon].resize(SpriteRunsSize(*bitmap, 0));
        if (SpriteBuildRuns(*bitmap, runs[icon], 0) == 0)
            return;
    }
    SpriteDrawClipped(canvas, *bitmap, Clamp16(at.x), Clamp16(at.y), runs[icon].data(), rect);
}

// A label of the map on a dark ground of its own, so that the lines of the
// globe and the orbits beneath it never run through its letters.
void DrawMapLabel(const Canvas& canvas, const ClipRect& rect, int x, int y, const char* text, const RasterFont* font)
{
    if (!text || !font)
        return;
    const auto at = [](int v) { return static_cast<int16_t>(std::clamp(v, -30000, 30000)); };
    int16_t width = 0, height = 0;
    TextMeasure(text, font, width, height);
    // The ground spans the measured width plus one pixel either side, from y - font height + 1
    // down to y + 2.
    CanvasFillRectClipped(canvas, 0, rect, at(x - 1), at(y - font->height + 1), at(x + width + 1), at(y + 2));
    int16_t tx = at(x), ty = at(y);
    CanvasTextWrap(canvas, tx, ty, text, font, rect);
}

void DrawGalaxyStars(const Canvas& canvas, const ClipRect& rect, int strength, const StarMapDrawing& d)
{
    StarMapState& m = gStarMap;
    for (int i = 0; i < gStarsLoaded; ++i) {
        Star& s = gStars[i];
        if (!s.name[0])
            continue;
        const Projected p = ProjectInto(s.position, rect);
        // The projected point is stored on every named star each frame, even when it is behind the
        // camera.
        s.map[0] = p.x;
        s.map[1] = p.y;
        s.map[2] = p.depth;
        if (!p.front)
            continue;
        // The colour index is the catalogue value plus 26, held to 26..47; 5 gives 31 and -40
        // gives 26.
        const uint8_t colour = static_cast<uint8_t>(std::clamp(static_cast<int>(s.catalogueValue + 26), 26, 47));
        const int16_t x = Clamp16(p.x), y = Clamp16(p.y);
        CanvasPlotClipped(canvas, colour, x, y, rect);
        if (s.flags & kStarNear) {
            CanvasPlotClipped(canvas, colour, x + 1, y, rect);
            CanvasPlotClipped(canvas, colour, x, y + 1, rect);
            CanvasPlotClipped(canvas, colour, x + 1, y + 1, rect);
        }
        constexpr int kCursorReach = 4;
        // The cursor icon appears when the cursor is within 4 pixels on both axes.
        if (m.mode == 'G' && d.cursorShown && std::abs(x - d.cursorX) <= kCursorReach &&
            std::abs(y - d.cursorY) <= kCursorReach)
            DrawIcon(canvas, rect, kCursorStarIcon, p);
        if ((m.mode == 'G' && StarSelectable(&s)) || &s == m.selectedStar || &s == m.mapStar)
            DrawMapLabel(canvas, rect, x + 5, y, s.namePointer, d.font);
    }
    for (const StarLink& link : m.links) {
        // Only marked links are drawn, at strength/255 brightness, and a link is kept when at
        // least one end is in front.
        if (!link.a || !link.b || !link.marked || !d.inverseTable)
            continue;
        const Projected a = ProjectInto(link.a->position, rect), b = ProjectInto(link.b->position, rect);
        if (!a.front && !b.front)
            continue;
        CanvasLineAAClipped(canvas, Clamp16(a.x), Clamp16(a.y), Clamp16(b.x), Clamp16(b.y), rect,
                            Grey(strength / 255.0f), d.inverseTable);
    }
    if (m.mode == 'G') {
        // Drawn before the map star's icon, so when both are the same star the map star's icon
        // lies on top.
        if (m.selectedStar)
            DrawIcon(canvas, rect, 3, ProjectInto(m.selectedStar->position, rect));
        if (m.mapStar)
            DrawIcon(canvas, rect, 2, ProjectInto(m.mapStar->position, rect));
    }
}

void DrawSystemBodies(const Canvas& canvas, const ClipRect& rect, const StarMapDrawing& d)
{
    for (int i = 0; i < gSystemBodyCount; ++i) {
        SystemBody* b = gSystemBodyList[i].body;
        const WorldPosition& w = gSystemBodyList[i].position;
        const Projected p = ProjectInto({static_cast<float>(w.x), static_cast<float>(w.y), static_cast<float>(w.z)}, rect);
        if (!p.front)
            continue;
        const int16_t x = Clamp16(p.x), y = Clamp16(p.y);
        CanvasFillRectClipped(canvas, 160, rect, x, y, static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1));
        // Lagrange points get icon 1 when focused and 0 otherwise; a body with children gets icon
        // 4 only when farther than 460 times its largest child orbit.
        if (b->classFlags & kBodyLagrange)
            DrawIcon(canvas, rect, b == gStarMap.focusedBody ? 1 : 0, p);
        else if (b->firstChild && b->largestChildOrbit * 460 < p.depth)
            DrawIcon(canvas, rect, 4, p);
        // Top-level bodies are always labelled; a selectable child is labelled only when over 50
        // pixels across or 12 up or down from its parent, so crowded moons stay unlabelled.
        bool named = !b->parent || b->parent == b;
        if (!named && BodySelectable(b) && b->parent->position) {
            const WorldPosition& q = *b->parent->position;
            const Projected pp =
                ProjectInto({static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)}, rect);
            named = std::fabs(pp.x - p.x) > 50 || std::fabs(pp.y - p.y) > 12;
        }
        if (named)
            DrawMapLabel(canvas, rect, x + 5, y, b->name, d.font);
    }
}

} // namespace

void StarMapStatusLine(int line, int language, char* out, int size)
{
    const StarMapState& m = gStarMap;
    const auto name = [](const Star* s) { return s ? s->namePointer : ""; };
    static const char* const kDestination[3][2] = {
        {"JUMP DESTINATION: %s (%s)", "NO JUMP DESTINATION"},
        {"DESTINATION DU SAUT: %s (%s)", "PAS DE DESTINATION DE SAUT"},
        {"SPRUNGZIEL: %s (%s)", "KEIN SPRUNGZIEL"},
    };
    // An unknown language falls back to 0; only the destination line is translated.
    const int l = language >= 0 && language < 3 ? language : 0;
    switch (line) {
    // The system the ship is in, not the star the map is centred on: a
    // star picked on the map is only the selected one until the jump.
    case 0: std::snprintf(out, size, "CURRENT STAR SYSTEM: %s", name(gCurrentStar ? gCurrentStar : m.mapStar)); break;
    case 1: std::snprintf(out, size, "SELECTED STAR: %s", name(m.selectedStar)); break;
    case 2:
        if (m.focusedBody)
            std::snprintf(out, size, "FOCUS: %s", m.focusedBody->name);
        else
            std::snprintf(out, size, "NO FOCUS");
        break;
    default:
        if (gPendingJumpBody)
            std::snprintf(out, size, kDestination[l][0], gPendingJumpBody->name,
                          m.destinationStar ? m.destinationStar : "");
        else
            std::snprintf(out, size, "%s", kDestination[l][1]);
        break;
    }
}

void DrawStarMap(const Canvas& canvas, const ClipRect& rect, const StarMapDrawing& d)
{
    StarMapState& m = gStarMap;
    CanvasFillRectClipped(canvas, 0, rect, rect.left, rect.top, rect.right, rect.bottom);
    // Transit time drives the fades; leaving ('I') at t=400 gives globe 50 and stars 56, and
    // entering ('T') gives globe 50 and stars 200.
    const int t = static_cast<int>(m.transitTime);
    int globe = 100, stars = 255;
    if (m.mode == 'I') {
        globe = 100 - t / 8;
        stars = std::max(0, 256 - t / 2);
    } else if (m.mode == 'T') {
        globe = t / 8;
        stars = std::min(255, t / 2);
    } else if (m.mode == 'S') {
        globe = 0;
        stars = 0;
    }
    if (m.mode != 'S')
        DrawGlobe(canvas, rect, globe, d.inverseTable);
    DrawGalaxyStars(canvas, rect, stars, d);
    if (m.mode == 'S' || m.mode == 'T') {
        // The outlines are rebuilt from the map star's system on every draw.
        const int count = BuildSystemBodyList(m.mapStar ? m.mapStar->system : 0, gOutlines);
        for (int i = 0; i < count; ++i) {
            const uint32_t rgb = BodySelectable(gOutlines[i].entry->body) ? 0x50FF50 : 0xA0A0A0;
            DrawRing(canvas, rect, gOutlines[i].points, kOutlinePoints, 100, rgb, d.inverseTable);
        }
        if (m.mode == 'S')
            DrawSystemBodies(canvas, rect, d);
    }
    // The status lines ten pixels apart, or a font's height apart when the
    // map's font is taller, so that no line runs into the next.
    char line[128];
    const int step = std::max(10, d.font ? d.font->height + 1 : 10);
    for (int i = 0; i < 4; ++i) {
        StarMapStatusLine(i, d.language, line, sizeof line);
        DrawMapLabel(canvas, rect, rect.left + 24, rect.top + 18 + step * i, line, d.font);
    }
    // Blinks, showing while frameCount modulo 100 is 51 to 99.
    if (m.transit && d.frameCount % 100 > 50) {
        // Above the row of filter buttons at the map's foot.
        DrawMapLabel(canvas, rect, (rect.left + rect.right) / 2 - 40, rect.bottom - 40, "TRANSITING", d.font);
    }
}

namespace {

// The filter buttons: each toggles one bit of the star or the body filter
// and is lit while its bit is set. They lie over the map's foot and are
// shown, and take clicks, only while the map is open.
struct FilterButton {
    const char* name;
    // A pointer to the StarMapState member whose bit the button toggles.
    int32_t StarMapState::*filter;
    int32_t bit;
};
constexpr FilterButton kFilterButtons[] = {
    {"BtNavStarSystem", &StarMapState::starFilter, 0x10},
    {"BtNavStarCapsule", &StarMapState::starFilter, 0x80},
    {"BtNavStarOuter", &StarMapState::starFilter, 0x8},
    {"BtNavPlanetStar", &StarMapState::bodyFilter, 1},
    {"BtNavPlanetPlanet", &StarMapState::bodyFilter, 2},
    {"BtNavPlanetMoon", &StarMapState::bodyFilter, 4},
};

const FilterButton* FilterOf(const WindowHandle* window)
{
    // An index out of range yields null, so the button toggles nothing and stays unlit.
    const int index = window->auxShort;
    return index >= 0 && index < static_cast<int>(std::size(kFilterButtons)) ? &kFilterButtons[index] : nullptr;
}

void ToggleFilter(WindowHandle* window)
{
    if (const FilterButton* b = FilterOf(window))
        gStarMap.*b->filter ^= b->bit;
}

void DrawFilterButton(WindowHandle* window)
{
    const FilterButton* b = FilterOf(window);
    guiDrawLampButton(window, b && (gStarMap.*b->filter & b->bit));
}

} // namespace

void CreateSolarMapWindow()
{
    struct Button {
        const char* name;
        WindowRoutine action;
    };
    static const Button kButtons[] = {
        {"BtNavSolar", [](WindowHandle*) { StarMapEnterSystem(); }},
        {"BtNavGalaxy", [](WindowHandle*) { StarMapLeaveSystem(); }},
        {"BtNavZoomin", [](WindowHandle*) { StarMapZoomIn(); }},
        {"BtNavZoomout", [](WindowHandle*) { StarMapZoomOut(); }},
        {"BtNavSelect", [](WindowHandle*) { StarMapSelectDestination(); }},
        {"BtCapsule", [](WindowHandle* w) { ExecutePendingJump(w); }},
    };
    for (const Button& b : kButtons)
        guiBindClick(b.name, b.action);
    for (int i = 0; i < static_cast<int>(std::size(kFilterButtons)); ++i) {
        // A button missing from the screen gets no index, draw routine or binding.
        WindowHandle* w = guiBindClick(kFilterButtons[i].name, ToggleFilter);
        if (!w)
            continue;
        w->auxShort = static_cast<int16_t>(i);
        w->draw = DrawFilterButton;
        // Shown while the open flag's byte is not 0.
        w->flags |= kWindowBound;
        w->boundText = reinterpret_cast<const char*>(&gStarMapOpen);
    }
    guiBindDraw("SolarMap", [](WindowHandle* window) {
        // Closed, the map leaves the command screen alone; open, it moves
        // every frame.
        if (!gStarMapOpen)
            return;
        // Keeps redrawCount at least 1, so the panel is drawn again next frame.
        window->redrawCount = gWindows.redrawValue > 0 ? gWindows.redrawValue : 1;
        const Canvas screen = ScreenCanvas();
        if (!screen.pixels)
            return;
        // The anti-aliased lines need the inverse table of the palette in
        // use: rebuilt when the palette changes.
        static std::vector<uint8_t> table(kInverseColourTableSize);
        static PaletteEntry tablePalette[256];
        static bool tableBuilt = false;
        const PaletteEntry* palette = DisplayLastPalette();
        // Compares the whole 256-entry palette every frame and rebuilds the table only when it
        // differs.
        if (!tableBuilt || std::memcmp(palette, tablePalette, sizeof tablePalette) != 0) {
            std::memcpy(tablePalette, palette, sizeof tablePalette);
            BuildInverseColourTable(tablePalette, table.data());
            tableBuilt = true;
        }
        StarMapDrawing d{};
        d.font = gFontV; // the "VFont" symbol's font, taken at start-up
        d.inverseTable = table.data();
        d.frameCount = gFrameClock.gameClock;
        d.cursorShown = 1;
        d.cursorX = gMouse.x;
        d.cursorY = gMouse.y;
        // Without a window rect nothing is drawn, and gStarMapRect keeps its last value.
        if (!guiWindowRect(window, nullptr, nullptr))
            return;
        gStarMapRect = {window->rect[0], window->rect[1], window->rect[2], window->rect[3]};
        const ClipRect& r = gStarMapRect;
        // Uses panel-relative cursor coordinates and the pressed flag, so letting go anywhere ends
        // the drag.
        StarMapDrag(gMouse.x - r.left, gMouse.y - r.top, r.right - r.left + 1, r.bottom - r.top + 1,
                    (window->flags & kWindowPressed) != 0);
        // The camera steps by the frame's ticks before drawing, so the map shows this frame's
        // position.
        UpdateStarMapCamera(static_cast<float>(gFrameClock.frameTicks));
        DrawStarMap(screen, gStarMapRect, d);
    });
    // A press starts a drag of the camera; a release near where the button
    // went down is a click that selects, one farther away only ends the drag.
    guiBindPress("SolarMap", [](WindowHandle*) { StarMapPress(gMouse.x - gStarMapRect.left, gMouse.y - gStarMapRect.top); });
    WindowHandle* map = guiBindClick("SolarMap", [](WindowHandle*) {
        const ClipRect& r = gStarMapRect;
        const int x = gMouse.x - r.left, y = gMouse.y - r.top;
        // A release more than kStarMapDragPixels from the press on either axis only ends the drag.
        if (std::abs(x - gStarMap.pressAtX) > kStarMapDragPixels || std::abs(y - gStarMap.pressAtY) > kStarMapDragPixels)
            return;
        StarMapClick(x, y, r.right - r.left + 1, r.bottom - r.top + 1);
    });
    // Closed, the map takes no clicks either: the view beneath it has them.
    if (map)
        map->hitTest = [](WindowHandle* w, int32_t x, int32_t y) { return gStarMapOpen && guiHitTestRect(w, x, y); };
}
