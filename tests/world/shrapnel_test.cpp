// Break-up into shrapnel: boxes of known faces cut into pieces, checked by
// the faces and areas that come out, the inner skin, the motion the pieces
// get, reproducibility from the seed, and the piece models' lifetime.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/scene.h"
#include "system/crand.h"
#include "system/settings.h"
#include "tools/gridbox.h"
#include "tests/framework/hx_fixture.h"
#include "tests/support/world_fixture.h"
#include "world/behaviours.h"
#include "world/itemmessages.h"
#include "world/messagehandler.h"
#include "world/messages.h"
#include "world/pools.h"
#include "world/scenelist.h"
#include "view/skyandlights.h"
#include "world/shrapnel.h"
#include "world/floatingorigin.h"

using worldtest::MakeItem;
using worldtest::MakeShip;
using worldtest::WorldTest;

namespace {

// Gets a triangle's area as half the length of the cross product of its two edges from corner 0.
// For example, corners (0,0,0), (10,0,0) and (0,10,0) give edges (10,0,0) and (0,10,0), a cross
// product of (0,0,100) and an area of 50.
float FaceArea(const hx_model* m, const hx_face& face)
{
    const hx_vector3& a = m->vertices[face.vertices[0]].p;
    const hx_vector3& b = m->vertices[face.vertices[1]].p;
    const hx_vector3& c = m->vertices[face.vertices[2]].p;
    Vector3 ab{b.x - a.x, b.y - a.y, b.z - a.z}, ac{c.x - a.x, c.y - a.y, c.z - a.z}, n;
    VecCross(ab, ac, n);
    return 0.5f * VecLength(n);
}

// Sums only the first `faces` faces. For a piece, callers pass nfaces / 2, so the inner skin in
// the second half is left out and the pieces' total can be compared with the source's area.
float OuterArea(const hx_model* m, int faces)
{
    float area = 0;
    for (int i = 0; i < faces; ++i)
        area += FaceArea(m, m->faces[i]);
    return area;
}

// The pieces hanging under a debris holder, in order.
std::vector<TDP*> Pieces(const SceneItem* holder)
{
    std::vector<TDP*> out;
    // Walks the root part's first child and then each next sibling, so only direct children of the
    // holder's root are returned.
    for (TDP* t = holder->avatar->root->firstChild; t; t = t->nextSibling)
        out.push_back(t);
    return out;
}

// Collects, in scene-list order, every item whose flags carry 0x200, walking the circular list
// until it comes back to the gSceneList head. The tests use this to find the items a break into
// scene items created.
std::vector<SceneItem*> ShrapnelItems()
{
    std::vector<SceneItem*> out;
    for (SceneItem* s = gSceneList.next; s != &gSceneList; s = s->next)
        if (s->flags & 0x200)
            out.push_back(s);
    return out;
}

// Records the kind of each message fetched from the item's receiver until a fetch fails. The tests
// compare the result with exactly {kMsgDelete} or with an empty list.
std::vector<int> Kinds(const SceneItem* item)
{
    std::vector<int> kinds;
    ItemMessage m;
    while (FetchItemMessage(item->receiver, &m))
        kinds.push_back(m.kind);
    return kinds;
}

// Every piece model: a first half that is a copy of some of the source's
// faces and a second half that is the inner skin, the same faces wound the
// other way on their own vertices, in "carbon".
void ExpectInnerSkin(const hx_model* piece, int outerFaces, const hx_material* carbon)
{
    // The inner copy of vertex i sits at i + nv. Say nv is 8 and the outer face is (0,1,2): the
    // inner face must be (10,9,8), the same corners in the reverse order.
    const int nv = piece->nvertices / 2;
    for (int i = 0; i < outerFaces; ++i) {
        const hx_face& outer = piece->faces[i];
        const hx_face& inner = piece->faces[outerFaces + i];
        EXPECT_EQ(inner.vertices[0], outer.vertices[2] + nv);
        EXPECT_EQ(inner.vertices[1], outer.vertices[1] + nv);
        EXPECT_EQ(inner.vertices[2], outer.vertices[0] + nv);
        EXPECT_EQ(inner.material, carbon);
        // Inner smoothing groups are the outer ones doubled: an outer group of 3 gives 6.
        EXPECT_EQ(inner.smoothing, outer.smoothing * 2);
        for (int c = 0; c < 3; ++c) {
            const hx_vertex& a = piece->vertices[outer.vertices[c]];
            // Because the winding is reversed, inner corner 2 - c is the copy of outer corner c,
            // so their positions must match exactly.
            const hx_vertex& b = piece->vertices[inner.vertices[2 - c]];
            EXPECT_EQ(a.p.x, b.p.x);
            EXPECT_EQ(a.p.y, b.p.y);
            EXPECT_EQ(a.p.z, b.p.z);
            EXPECT_LT(b.index, 191);
            EXPECT_GE(b.map.x, 0.0f);
            EXPECT_LE(b.map.x, 1.0f);
        }
    }
}

// Each test starts with diagnostics routed to HxDiagLog, the Hx library begun, a "carbon" material
// registered and the random generator seeded, so the results of a break can be repeated.
class Shrapnel : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        HxDiagLog::Clear();
        HxDiagHandlerSet(HxDiagLog::Handler());
        ASSERT_EQ(HxBegin(), HX_OK);
        // Kept so ExpectInnerSkin can check by pointer that inner faces use this very material.
        carbon = HxMaterialAdd(HxMaterialAllocate("carbon"));
        // The fixed seed makes the turn words in the first break test come out nonzero, which that
        // test asserts.
        CRandSeed(1234);
    }
    void TearDown() override
    {
        // The world goes first: it gives back the models its parts own.
        ResetSimulation();
        // Reached only after the world is reset, so any piece model left by any test fails here.
        EXPECT_EQ(HxModelCount("Shrapnel*"), 0);
        HxEnd();
        HxDiagHandlerSet(nullptr);
        WorldTest::TearDown();
    }
    // A ship item whose root part draws the model.
    SceneItem* Ship(hx_model* model)
    {
        // Every test ship has radius 20, mass 1000, velocity (1,2,3) and position (5000,0,0). The
        // piece checks below rely on these numbers: a position within 40 of 5000, a mass of 500,
        // and a relative velocity found by subtracting (1,2,3).
        SceneItem* item = MakeItem(nullptr, nullptr, HandleItemMessages);
        MakeShip(item);
        item->avatar->root->model = model;
        item->avatar->root->materialName = "hull";
        item->sim->radius = 20;
        item->sim->mass = 1000;
        item->sim->velocity = {1, 2, 3};
        item->sim->position = {5000, 0, 0};
        return item;
    }
    hx_material* carbon = nullptr;
};

TEST_F(Shrapnel, NearestSeedsSendEveryVertexToItsNearestSeedAndEveryFaceToOnePiece)
{
    hx_model* box = GridBox("box", 2);
    // Two seeds on the x axis, so each vertex's piece depends only on the sign of its x.
    const Vector3 seeds[2] = {{5, 0, 0}, {-5, 0, 0}};
    ShrapnelAssignment a;
    AssignFacesToNearestSeeds(box, 2, seeds, &a);
    ASSERT_EQ(a.faces, box->nfaces);
    for (int v = 0; v < box->nvertices; ++v) {
        float x = box->vertices[v].p.x;
        EXPECT_EQ(a.vertexPiece[v], x >= 0 ? 0 : 1) << v; // the tie at x = 0 goes to the first seed
    }
    for (const ShrapnelFace& row : a.rows) {
        const hx_face& f = box->faces[row.face];
        int on0 = 0;
        for (uint16_t c : f.vertices)
            on0 += a.vertexPiece[c] == 0;
        ASSERT_LT(row.piece, 2);
        // A face whose three corners share one piece gets border 0. A face with mixed corners gets
        // 255, and its piece is only checked to be below 2.
        EXPECT_EQ(row.border, on0 == 0 || on0 == 3 ? 0 : 255);
        if (on0 == 0 || on0 == 3) {
            // All three corners on piece 0 (on0 == 3) means piece 0; none (on0 == 0) means piece
            // 1.
            EXPECT_EQ(row.piece, on0 ? 0 : 1);
        }
    }
    HxModelFree(box);
}

TEST_F(Shrapnel, ThePlaneSplitsAboveFromBelow)
{
    hx_model* box = GridBox("box", 1);
    ShrapnelAssignment a;
    // The plane has normal +z through the origin. Vertices with z > 0 go to piece 0, and those at
    // or below it, z = 0 included, go to piece 1.
    AssignFacesToPlane(box, {0, 0, 1}, 0, &a);
    EXPECT_EQ(a.pieces, 2);
    for (int v = 0; v < box->nvertices; ++v)
        EXPECT_EQ(a.vertexPiece[v], box->vertices[v].p.z > 0 ? 0 : 1);
    HxModelFree(box);
}

TEST_F(Shrapnel, BreakNearestHangsEveryFaceOfTheModelInExactlyOnePieceWithItsInnerSkin)
{
    hx_model* box = HxModelAdd(GridBox("ship", 3));
    const float sourceArea = OuterArea(box, box->nfaces);
    SceneItem* ship = Ship(box);
    // Nine seeds with exponent 3.0. The result may have fewer pieces than seeds, which is why only
    // the range 2 to 9 is checked.
    SceneItem* holder = kqzBreakNearest(ship, ship->avatar->root, 9, 0, 0, 0, 3.0f);
    ASSERT_NE(holder, nullptr);

    std::vector<TDP*> pieces = Pieces(holder);
    ASSERT_GE(pieces.size(), 2u);
    ASSERT_LE(pieces.size(), 9u);
    // Each piece owns exactly one model whose name matches "Shrapnel*".
    EXPECT_EQ(HxModelCount("Shrapnel*"), static_cast<int>(pieces.size()));
    int faces = 0;
    float area = 0;
    for (TDP* t : pieces) {
        const hx_model* m = t->model;
        ASSERT_NE(m, nullptr);
        // Both counts are even because each piece is its outer faces followed by an inner skin of
        // the same size on its own copied vertices.
        EXPECT_EQ(m->nfaces % 2, 0);
        EXPECT_EQ(m->nvertices % 2, 0);
        const int outer = m->nfaces / 2;
        faces += outer;
        area += OuterArea(m, outer);
        ExpectInnerSkin(m, outer, carbon);
        EXPECT_TRUE(t->flags & kTdpOwnsModels);
        EXPECT_TRUE(t->flags & kTdpInScene);
        EXPECT_FALSE(t->flags & kTdpNew);
        EXPECT_STREQ(t->materialName, "hull");
        EXPECT_EQ(m->flags & (HX_MODF_KEEP_ORIGINAL | HX_MODF_GENERATE_TAGS),
                  HX_MODF_KEEP_ORIGINAL | HX_MODF_GENERATE_TAGS);
        // Centred on its own mean, hung at its old place, flying outward.
        double mx = 0;
        for (int v = 0; v < m->nvertices; ++v)
            mx += m->vertices[v].p.x;
        EXPECT_NEAR(mx / m->nvertices, 0.0, 1e-3);
        const Vector3& o = t->offset;
        const Vector3& vel = t->offsetVelocity;
        EXPECT_GT(o.x * vel.x + o.y * vel.y + o.z * vel.z, 0.0f);
        EXPECT_NEAR(VecLength(vel), 2e8f / 35000.0f, 1.0f); // the radius 20 counts as 35,000
    }
    // With the face count equal to the source's and the outer area matching within 1e-5 of it,
    // every face landed in exactly one piece.
    EXPECT_EQ(faces, box->nfaces);
    EXPECT_NEAR(area, sourceArea, sourceArea * 1e-5f);

    // The holder takes the ship's place and motion; the ship ends itself.
    EXPECT_EQ(holder->sim->position.x, 5000.0);
    EXPECT_EQ(holder->sim->velocity.z, 3.0f);
    EXPECT_EQ(holder->perFrame, DriftStep);
    EXPECT_EQ(holder->avatar->debrisFaceCount, box->nfaces);
    // The holder's two turn words make its pieces tumble: their attributes
    // read parameter values 3 and 4.
    const int32_t turnA = holder->avatar->params[kParamDebrisTurnA];
    const int32_t turnB = holder->avatar->params[kParamDebrisTurnB];
    EXPECT_TRUE(turnA >= -3 && turnA <= 2 && turnB >= -3 && turnB <= 2) << turnA << " " << turnB;
    ASSERT_TRUE(turnA != 0 || turnB != 0) << "this seed should turn the pieces";
    // Compares the first nine floats of the piece's local matrix before and after one animation
    // step driven by the holder's parameters.
    const Matrix4 before = pieces[0]->local;
    AnimateTDPTree(holder->avatar->params, holder->avatar->root);
    EXPECT_NE(std::memcmp(before.m, pieces[0]->local.m, 9 * sizeof(float)), 0) << "the piece did not turn";
    EXPECT_EQ(ship->perFrame, nullptr);
    EXPECT_EQ(Kinds(ship), std::vector<int>{kMsgDelete});

    DeleteSceneItem(holder);
    EXPECT_EQ(HxModelCount("Shrapnel*"), 0);
    // Deleting the holder frees every piece model, but the source model stays registered under its
    // own name.
    EXPECT_EQ(HxModelFind("ship"), box); // the broken model is not the pieces'
}

TEST_F(Shrapnel, TheSameSeedGivesTheSamePieces)
{
    hx_model* box = HxModelAdd(GridBox("ship", 3));
    // The generator is reseeded at the start of each call, so both calls start from the same
    // random state, including the refused break before the real one.
    auto shape = [&] {
        CRandSeed(77);
        SceneItem* holder = kqzBreakNearest(Ship(box), nullptr, 9, 0, 0, 0, 3.0f);
        EXPECT_EQ(holder, nullptr); // no TDP: nothing breaks
        SceneItem* ship = Ship(box);
        holder = kqzBreakNearest(ship, ship->avatar->root, 9, 1, 2, 3, 3.0f);
        std::vector<float> out;
        for (TDP* t : Pieces(holder)) {
            // Per piece, records the face count, two offset coordinates and whether the attributes
            // are negated. Any difference between two runs with the same seed changes the vector.
            out.push_back(t->model->nfaces);
            out.push_back(t->offset.x);
            out.push_back(t->offset.z);
            out.push_back(static_cast<float>(t->flags & kTdpNegatedAttributes));
        }
        DeleteSceneItem(holder);
        return out;
    };
    std::vector<float> first = shape();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(shape(), first);
}

TEST_F(Shrapnel, AModelWithFewerFacesThanSeedsGivesOnlyPiecesWithFacesAndDegenerateFacesAreSkipped)
{
    // Two good triangles and three bad ones: a repeated corner, a corner
    // out of range, and three corners on one line.
    hx_model* m = HxModelAllocate("scrap", 6, 5);
    const hx_vector3 p[6] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {20, 0, 0}, {30, 0, 0}};
    // Faces 2 to 4 are the bad ones: {1,1,2} repeats corner 1, {0,1,9} points past the 6 vertices,
    // and {0,4,5} lies entirely on the x axis.
    const uint16_t f[5][3] = {{0, 1, 2}, {0, 2, 3}, {1, 1, 2}, {0, 1, 9}, {0, 4, 5}};
    for (int i = 0; i < 6; ++i)
        m->vertices[i].p = p[i];
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 3; ++c)
            m->faces[i].vertices[c] = f[i][c];
    SceneItem* ship = Ship(m);
    SceneItem* holder = kqzBreakNearest(ship, ship->avatar->root, 9, 0, 0, 0, 3.0f);
    ASSERT_NE(holder, nullptr);
    int faces = 0;
    for (TDP* t : Pieces(holder)) {
        ASSERT_GT(t->model->nfaces, 0);
        faces += t->model->nfaces / 2;
    }
    // Only the two good triangles end up in pieces; each piece still has at least one face.
    EXPECT_EQ(faces, 2);

    // One face, five seeds: one piece item.
    m->nfaces = 1;
    ShrapnelBreak request{Ship(m), nullptr, 5, 0, 0, 0, 3.0f, 0, 0};
    // The part is set after construction because the ship is made inside the same initializer.
    request.tdp = request.item->avatar->root;
    // With a single face left, only one of the five seeds can own any face, so one item comes out.
    EXPECT_EQ(kqzBreakNearestIntoSceneItems(&request), 1);
    EXPECT_EQ(ShrapnelItems().size(), 1u);
    HxModelFree(m);
}

TEST_F(Shrapnel, AMissingItemOrAPartOutsideItsTreeBreaksNothing)
{
    hx_model* box = HxModelAdd(GridBox("ship", 1));
    SceneItem* ship = Ship(box);
    SceneItem* other = Ship(box);
    // The part belongs to another ship's tree, so the break must be refused with no holder, no
    // message to the ship and no piece model.
    EXPECT_EQ(kqzBreakNearest(ship, other->avatar->root, 3, 0, 0, 0, 3.0f), nullptr);
    ShrapnelBreak request{ship, other->avatar->root, 5, 0, 0, 0, 3.0f, 0, 0};
    EXPECT_EQ(kqzBreakNearestIntoSceneItems(&request), 0);
    EXPECT_TRUE(Kinds(ship).empty());
    EXPECT_EQ(kqzBreakNearest(nullptr, nullptr, 3, 0, 0, 0, 3.0f), nullptr);
    request.item = nullptr;
    EXPECT_EQ(kqzBreakNearestIntoSceneItems(&request), 0);
    // The four refused calls together leave exactly these two recorded stops, in this order.
    EXPECT_EQ(worldtest::FatalStops(),
              (std::vector<std::string>{"kqzBreakNearest", "kqzBreakNearestIntoSceneItems"}));
    EXPECT_EQ(HxModelCount("Shrapnel*"), 0);
}

TEST_F(Shrapnel, PieceCountsAreCutBackToTheLimit)
{
    hx_model* box = HxModelAdd(GridBox("ship", 6)); // 432 faces
    SceneItem* ship = Ship(box);
    // 500 seeds on 432 faces. The piece count is bounded by kMaxShrapnelPieces, not by the seed
    // count.
    SceneItem* holder = kqzBreakNearest(ship, ship->avatar->root, 500, 0, 0, 0, 1.0f);
    ASSERT_NE(holder, nullptr);
    EXPECT_LE(Pieces(holder).size(), static_cast<size_t>(kMaxShrapnelPieces));
}

TEST_F(Shrapnel, AFractionalExponentStillSpreadsTheSeedsOfPieceItems)
{
    hx_model* box = HxModelAdd(GridBox("ship", 4));
    SceneItem* ship = Ship(box);
    // The seed centre is off the origin at (-5,-5,-5) and the exponent is not a whole number. The
    // break must still give at least two items.
    ShrapnelBreak request{ship, ship->avatar->root, 5, -5, -5, -5, 2.5f, 0, 0};
    EXPECT_GE(kqzBreakNearestIntoSceneItems(&request), 2);
}

TEST_F(Shrapnel, PiecesAsSceneItemsFlyFromTheShipsPlaceAsShipsOfTheirOwn)
{
    hx_model* box = HxModelAdd(GridBox("ship", 3));
    SceneItem* ship = Ship(box);
    // The pieces must come out with a break depth one lower, 1.
    ship->avatar->breakDepth = 2;
    ship->pitchDemand = 7;
    ship->yawDemand = -4;
    // Orders and a running stack: the pieces keep the orders alone.
    ShipInfo* own = ship->sim->shipInfo;
    ASSERT_NE(own, nullptr);
    own->orders[2].stateId = 33;
    own->currentOrder = 2;
    own->stateStack[0].stateId = 33;
    own->stateStack[1].stateId = 32;
    own->currentFrame = 1;
    // This pointer only marks the list as non-empty; it is never followed here, and it is cleared
    // again once the pieces are gone.
    DockPoint* const dockList = reinterpret_cast<DockPoint*>(own); // any non-null list head
    own->dockPoints = dockList;
    own->flags |= kShipGroupLeader | kShipRepairPending;
    ShrapnelBreak request{ship, ship->avatar->root, 5, 0, 0, 0, 3.0f, 0, 1};
    const int made = kqzBreakNearestIntoSceneItems(&request);
    std::vector<SceneItem*> items = ShrapnelItems();
    ASSERT_EQ(made, static_cast<int>(items.size()));
    ASSERT_GE(made, 2);
    int faces = 0;
    for (SceneItem* s : items) {
        const hx_model* m = s->avatar->root->model;
        faces += m->nfaces / 2;
        ExpectInnerSkin(m, m->nfaces / 2, carbon);
        EXPECT_EQ(s->perFrame, BallisticStep);
        EXPECT_TRUE(s->flags & kItemTailGroup);
        // Each piece's mass is 500, against the ship's 1000.
        EXPECT_EQ(s->sim->mass, 500.0f);
        EXPECT_EQ(s->avatar->breakDepth, 1);
        ASSERT_NE(s->sim->shipInfo, nullptr);
        EXPECT_EQ(s->sim->shipInfo->damage.capabilities, -1);
        EXPECT_EQ(s->sim->shipInfo->damage.maximumHull, 10);
        // The orders and the current order are copied into the piece. The state stack, the frame,
        // the dock list and both flags are not.
        EXPECT_EQ(s->sim->shipInfo->orders[2].stateId, 33);
        EXPECT_EQ(s->sim->shipInfo->currentOrder, 2);
        EXPECT_EQ(s->sim->shipInfo->stateStack[0].stateId, 0);
        EXPECT_EQ(s->sim->shipInfo->stateStack[1].stateId, 0);
        EXPECT_EQ(s->sim->shipInfo->currentFrame, 0);
        EXPECT_EQ(s->sim->shipInfo->dockPoints, nullptr);
        EXPECT_EQ(s->sim->shipInfo->flags & (kShipGroupLeader | kShipRepairPending), 0u);
        EXPECT_EQ(s->sim->hull, 0) << "the hull value of a light body";
        // Pitch demand must land in [0, 7] and yaw demand in [0, 4], against the ship's 7 and -4.
        EXPECT_GE(s->pitchDemand, 0.0f);
        EXPECT_LE(s->pitchDemand, 7.0f);
        EXPECT_GE(s->yawDemand, 0.0f);
        EXPECT_LE(s->yawDemand, 4.0f);
        // Pushed out no further than twice the ship's radius.
        EXPECT_LE(std::fabs(s->sim->position.x - 5000.0), 40.0 + 1e-3);
        EXPECT_EQ(DelayItemMessages(s, 0, kMsgHit), 1); // the delayed hit, not due yet
        // Flying apart: the velocity relative to the ship points away from it.
        const double dx = s->sim->position.x - 5000.0, dy = s->sim->position.y, dz = s->sim->position.z;
        // Subtracting the ship's velocity (1,2,3) gives the piece's motion relative to the ship. A
        // positive dot product with the offset from (5000,0,0) means it moves away.
        EXPECT_GT(dx * (s->sim->velocity.x - 1) + dy * (s->sim->velocity.y - 2) + dz * (s->sim->velocity.z - 3), 0.0);
    }
    EXPECT_EQ(faces, box->nfaces);
    EXPECT_EQ(Kinds(ship), std::vector<int>{kMsgDelete});
    for (SceneItem* s : items)
        DeleteSceneItem(s);
    own->dockPoints = nullptr;
    EXPECT_EQ(HxModelCount("Shrapnel*"), 0);
}

TEST_F(Shrapnel, ASplitGivesTwoHalvesWithClosedCutsThatPointAtEachOther)
{
    hx_model* box = HxModelAdd(GridBox("ship", 2));
    SceneItem* ship = Ship(box);
    // The break centre is (0,0,10), straight along z. This request gives exactly two halves, each
    // linked to the other.
    ShrapnelBreak request{ship, ship->avatar->root, 5, 0, 0, 10, 3.0f, 1, 0};
    ASSERT_EQ(kqzBreakNearestIntoSceneItems(&request), 2);
    std::vector<SceneItem*> halves = ShrapnelItems();
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_EQ(halves[0]->avatar->otherHalf, halves[1]);
    EXPECT_EQ(halves[1]->avatar->otherHalf, halves[0]);
    int outer = 0;
    for (SceneItem* s : halves) {
        const hx_model* m = s->avatar->root->model;
        EXPECT_EQ(m->nvertices % 2, 1); // the cap's centre
        EXPECT_EQ(m->vertices[m->nvertices - 1].index, 191);
        // Outer faces, inner skin and at least one cap face.
        int caps = 0;
        for (int i = 0; i < m->nfaces; ++i)
            caps += m->faces[i].vertices[2] == m->nvertices - 1;
        EXPECT_GT(caps, 0);
        // The remaining faces are outer plus inner in equal numbers. For example, 40 faces with 8
        // caps give 16 outer faces.
        outer += (m->nfaces - caps) / 2;
        // The split spins by the break depth: |demand| <= 2 x 3.
        EXPECT_LE(std::fabs(s->pitchDemand), 6.0f);
    }
    EXPECT_EQ(outer, box->nfaces);
    // The plane contains the y axis and the centre's direction (z): the
    // halves lie either side of x = 0.
    EXPECT_LT((halves[0]->sim->position.x - 5000.0) * (halves[1]->sim->position.x - 5000.0), 0.0);
}

TEST_F(Shrapnel, ColourJitterLeavesShrapnelAloneAndMovesOthersByMinusThreeToFour)
{
    hx_model* box = HxModelAdd(GridBox("ship", 2));
    // Every colour index starts at 100, so each offset seen afterwards is just the index minus
    // 100.
    for (int v = 0; v < box->nvertices; ++v)
        box->vertices[v].index = 100;
    JitterModelColours(box);
    std::map<int, int> seen;
    for (int v = 0; v < box->nvertices; ++v)
        ++seen[box->vertices[v].index - 100];
    EXPECT_GE(seen.begin()->first, -3);
    EXPECT_LE(seen.rbegin()->first, 4);
    // More than four distinct offsets within [-3, 4] show the jitter really spreads the values
    // rather than applying one shift.
    EXPECT_GT(seen.size(), 4u);

    SceneItem* ship = Ship(box);
    SceneItem* holder = kqzBreakNearest(ship, ship->avatar->root, 3, 0, 0, 0, 3.0f);
    hx_model* piece = Pieces(holder)[0]->model;
    std::vector<uint8_t> before;
    for (int v = 0; v < piece->nvertices; ++v)
        before.push_back(piece->vertices[v].index);
    // The piece's indexes are saved first, so any change made by the jitter shows up vertex by
    // vertex.
    JitterModelColours(piece);
    for (int v = 0; v < piece->nvertices; ++v)
        EXPECT_EQ(piece->vertices[v].index, before[v]);
}

TEST_F(Shrapnel, ThePartTreeDumpIndentsChildrenAndListsSiblingsAtTheirDepth)
{
    SceneItem* item = MakeItem();
    TDP* root = item->avatar->root;
    // Builds a tree of root, child and grandchild, plus a sibling of the child with flags 0x14, so
    // the dump covers depths 0, 1, 2 and a return to 1.
    TDP* child = AddChildTDP(root, nullptr, 0, 0, 0);
    AddChildTDP(child, nullptr, 0, 0, 0);
    AddSiblingTDP(child, nullptr, 0, 0, 0)->flags = 0x14;
    // Set before the dump, which is captured from stderr.
    gSettings.debuggerOutput = 1;
    ::testing::internal::CaptureStderr();
    DumpTDPTree(0, root);
    const std::string dump = ::testing::internal::GetCapturedStderr();
    // Depth by dashes: the root, its child, the grandchild, then the child's
    // sibling back at depth 1.
    std::vector<std::string> depths;
    std::vector<std::string> flags;
    // For each part marker, the text from the start of its line up to the marker is its dash
    // prefix, and the token after "Flags " is its flags.
    for (size_t at = 0; (at = dump.find(" pt3DP & ", at)) != std::string::npos; ++at) {
        const size_t line = dump.rfind('\n', at) + 1;
        depths.push_back(dump.substr(line, at - line));
        const size_t f = dump.find("Flags ", at) + 6;
        flags.push_back(dump.substr(f, dump.find(' ', f) - f));
    }
    EXPECT_EQ(depths, (std::vector<std::string>{"", "-", "--", "-"}));
    EXPECT_EQ(flags.back(), "14");
    EXPECT_EQ(flags.front(), "11"); // in use, takes part in collisions
    size_t children = 0;
    for (size_t at = 0; (at = dump.find("\n Children :", at)) != std::string::npos; ++at)
        ++children;
    // One "Children :" line per part, four in all.
    EXPECT_EQ(children, 4u);
}

TEST_F(Shrapnel, FiftyShipsBrokenOverAMissionLeaveNoModelsBehind)
{
    hx_model* box = HxModelAdd(GridBox("ship", 2));
    // Created before the baseline count so that model does not count as a leak in any round.
    CreateParticleDummyModel(); // made once a framework run, for the sparks' emitters
    const int models = HxModelCount("*");
    for (int round = 0; round < 50; ++round) {
        SceneItem* ship = Ship(box);
        // Odd rounds break under a holder. Even rounds break into scene items, and rounds 0, 4, 8
        // and so on request the split.
        if (round % 2) {
            SceneItem* holder = kqzBreakNearest(ship, ship->avatar->root, 9, 0, 0, 0, 3.0f);
            ASSERT_NE(holder, nullptr);
            // The ship is gone only after frames run and it handles its own deletion message.
            worldtest::RunFrame(5); // the ship's own deletion message ends it
            EXPECT_FALSE(ship->flags & kItemInUse);
            DeleteSceneItem(holder);
        } else {
            ShrapnelBreak request{ship, ship->avatar->root, 5, 0, 0, 0, 3.0f, round % 4 == 0, 0};
            ASSERT_GT(kqzBreakNearestIntoSceneItems(&request), 0);
            worldtest::RunFrame(5);
            EXPECT_FALSE(ship->flags & kItemInUse);
            for (SceneItem* s : ShrapnelItems())
                DeleteSceneItem(s);
        }
        // Any model a round leaves behind breaks the equality, and the round number is reported.
        ASSERT_EQ(HxModelCount("*"), models) << round;
    }
}

} // namespace

TEST_F(Shrapnel, DeletingAPieceFreesItsReducedModelToo)
{
    const int models = HxModelCount("*");
    hx_model* piece = HxModelAdd(GridBox("Shrapnel.7", 1));
    hx_model* reduced = HxModelAdd(GridBox("Simplest", 1));
    SceneItem* item = MakeItem();
    TDP* root = item->avatar->root;
    // The piece fills both the model slot and lod[0], and a separate reduced model sits in lod[1].
    // Because the part owns its models, deleting the item must free both.
    root->model = root->lod[0] = piece;
    root->lod[1] = reduced;
    root->flags |= kTdpOwnsModels;
    ASSERT_EQ(HxModelCount("*"), models + 2);
    DeleteSceneItem(item);
    EXPECT_EQ(HxModelCount("*"), models);
    // The deletion also clears the reduced slot.
    EXPECT_EQ(root->lod[1], nullptr);

    // A piece that is its own reduced model is freed once.
    hx_model* alone = HxModelAdd(GridBox("Shrapnel.8", 1));
    SceneItem* other = MakeItem();
    other->avatar->root->model = alone;
    // The model and every reduced slot point to the same model. The count returning to the
    // baseline shows that one model is released by the deletion.
    for (hx_model*& lod : other->avatar->root->lod)
        lod = alone;
    other->avatar->root->flags |= kTdpOwnsModels;
    DeleteSceneItem(other);
    EXPECT_EQ(HxModelCount("*"), models);
}
