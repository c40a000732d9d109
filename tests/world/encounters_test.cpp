// The Lagrange gate and the encounter sources.
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ai/docking.h"
#include "framework/fw.h"
#include "framework/pixelmap.h"
#include "framework/resource.h"
#include "framework/scene.h"
#include "system/calltrace.h"
#include "system/frameclock.h"
#include "view/markerlights.h"
#include "tests/support/effects_probe.h"
#include "tests/support/universe_fixture.h"
#include "tests/support/world_fixture.h"
#include "script/interpreter.h"
#include "script/keywords.h"
#include "script/scriptbase.h"
#include "script/symbols.h"
#include "script/vitalobjects.h"
#include "world/encounters.h"
#include "world/pools.h"
#include "world/scenelist.h"
#include "world/simframe.h"
#include "world/starmap.h"
#include "world/universe.h"

using namespace worldtest;

namespace {

// Each row's parent column names the body it hangs from, and each star names itself. The tests
// read gBodies by row order: Sol is gBodies[0] and WeakL4, the sixth row, is gBodies[5].
const char* kSystems =
    "id,name,parent,class,number,value,mass,radius,orbit,period,longitude,ecc,incl\n"
    "0,Sol,0,S,0,0,0,0,0,0,0,0,0\n"
    "1,Earth,0,P,0,0,0,0,1e8,0,0,0,0\n"
    "2,L4,1,L4,0,0,0,0,0,0,0,0,0\n"
    "2000,Corvane,2000,S,0,0,0,0,0,0,0,0,0\n"
    "2001,Corvane II,2000,P,0,0,0,0,1e8,0,0,0,0\n"
    "2002,WeakL4,2001,L4,0,0,0,0,0,0,0,0,0\n";

class EncounterTest : public WorldTest {
protected:
    // The order matters: sources are cleared before the universe loads, and the call trace is
    // enabled and emptied last, so each test starts with no sources and an empty trace. TearDown
    // undoes the same steps in reverse.
    void SetUp() override
    {
        WorldTest::SetUp();
        ClearEncounterSources();
        // Sol gets system number 1 and Corvane 21. The gate tests check gCurrentSystemNumber
        // against these after a jump.
        LoadTestUniverse(kSystems, {{"Sol", 1, 0, {0, 0, 0}}, {"Corvane", 21, 0, {0, 0, 0}}});
        player = MakeItem();
        // One item is both the player and the controlled item, so the gate's tests and the sweep
        // count both refer to it.
        gPlayerItem = gControlledItem = player;
        EnableCallTrace(true);
        ClearCallTrace();
    }
    void TearDown() override
    {
        ClearEncounterSources();
        ResetUniverse();
        EnableCallTrace(false);
        WorldTest::TearDown();
    }

    // A gate whose members, docked at its dock points, show the colours.
    SceneItem* MakeGate(std::initializer_list<uint8_t> colours)
    {
        // Each colour adds a member ship, coupled at a fresh pair of dock points. The expectation
        // checks that the coupling returned 1. The gates here have at most three members, within
        // the four slots of members.
        SceneItem* gate = MakeItem(SIM_STARGATE);
        MakeShip(gate);
        int i = 0;
        for (uint8_t c : colours) {
            SceneItem* member = MakeItem();
            MakeShip(member);
            member->avatar->colour = c;
            DockPoint* own = AddDockPoint(gate, kDockFree, 1, 0, 0, 0, 0, 0, 0, 10);
            DockPoint* theirs = AddDockPoint(member, kDockFree, 1, 0, 0, 0, 0, 0, 0, 1);
            EXPECT_EQ(CoupleAtDockPoints(gate, member, own, theirs, 0), 1);
            members[i++] = member;
        }
        return gate;
    }

    // A stock script of every kind (a no-op statement, then END) for every
    // launch to run; the number of launches is the number of its runs.
    void AddStockScripts()
    {
        // The static local runs InitializeScriptSystem once per process. Later calls only reset
        // the mission script.
        static const bool started = [] {
            InitializeScriptSystem();
            return true;
        }();
        (void)started;
        ResetMissionScript();
        // The cursor is taken before BEGIN and END are emitted, so every label defined below
        // points at that two-token script. Each label gets the four bytes of the offset and is
        // marked defined.
        const auto at = static_cast<int32_t>(gScriptBuffers.tokenCursor);
        EmitKeywordToken(kw::BEGIN);
        EmitKeywordToken(kw::END);
        for (const char* label : {"DRONE_0", "FIGHTER_0", "ARMED_0", "CARGO_0", "FREIGHTER_0", "MOTHERSHIP_0"})
            AddScriptSymbol(label, &at, 4)->labelDefined = true;
        AddScriptSymbol("MOTHERCRAFT", nullptr, 0);
        AddScriptSymbol("STOCKSHIP", nullptr, 0);
        stockRuns = 0;
        // Each launch runs the stub once and passes its BEGIN statement here, so stockRuns counts
        // launches. stockRuns is static, so the lambda can reach it without a capture.
        SetStatementTraceHook([](uint32_t, uint32_t id) { stockRuns += id == kw::BEGIN; });
    }
    static void EndStockScripts()
    {
        // The hook is removed before the reset, so later tests count nothing.
        SetStatementTraceHook(nullptr);
        ResetMissionScript();
    }
    static inline size_t stockRuns = 0;

    SceneItem* player = nullptr;
    SceneItem* members[4]{};
};

// The position and the matrix translation m[12] are set together, so code that reads either one
// sees the same place.
void Place(SceneItem* item, double x)
{
    item->sim->position = {x, 0, 0};
    item->sim->matrix.m[12] = static_cast<float>(x);
}

} // namespace

// All three colours agree and the gate is 4000 away. The player is sent to system 21, the target's
// bodies are built, the pass is stopped with 255, and one sweep effect plays.
TEST_F(EncounterTest, AnAgreeingGateSendsANearPlayerToItsSystem)
{
    SceneItem* gate = MakeGate({9, 9, 9});
    Place(gate, 4000);
    SIM_STARGATE(gate);
    EXPECT_EQ(gCurrentSystemNumber, 21);
    EXPECT_EQ(player->sceneGeneration, 21);
    EXPECT_NE(gBodies[5].sceneItem, nullptr); // WeakL4 was built
    EXPECT_EQ(gStopSimulationPass, 255);
    EXPECT_EQ(effectsprobe::Sweeps(player, -1), 1);
    // The members were scrambled to gate colours.
    for (int i = 0; i < 3; ++i) {
        const uint8_t c = members[i]->avatar->colour;
        EXPECT_TRUE(c == 9 || c == 10 || c == 12) << int(c);
    }
}

TEST_F(EncounterTest, DisagreeingOrFarGatesSendNobody)
{
    // The gate shows its state on the material "StarGate".
    ASSERT_EQ(HxBegin(), HX_OK);
    // HxBegin is needed before the pixelmap and the material exist. The gate finds the disagree
    // state's map by the identifier "GateEdge4" and sets it on the material "StarGate".
    hx_pixelmap* disagree = HxMapAdd(HxPixelmapAllocate(HX_PMT_INDEX_8, 4, 4, nullptr, 0));
    disagree->identifier = HxResStrDup(disagree, "GateEdge4");
    hx_material* material = HxMaterialAdd(HxMaterialAllocate("StarGate"));
    SceneItem* gate = MakeGate({9, 10, 9});
    Place(gate, 100);
    SIM_STARGATE(gate);
    // Colours {9, 10, 9} disagree. The state is stored in params[kParamSize] and nobody is sent.
    EXPECT_EQ(gate->avatar->params[kParamSize], kGateDisagrees);
    EXPECT_EQ(gCurrentSystemNumber, 0);
    EXPECT_EQ(material->colour_map, disagree);
    material->colour_map = nullptr;
    // The state has not changed, so the second step leaves colour_map alone. The test clears it to
    // catch any write.
    SIM_STARGATE(gate); // the state is shown once
    EXPECT_EQ(material->colour_map, nullptr);
    HxEnd();

    SceneItem* far = MakeGate({10, 10});
    Place(far, 5000);
    SIM_STARGATE(far);
    EXPECT_EQ(far->avatar->params[kParamSize], 10); // the state agrees with the colour
    EXPECT_EQ(gCurrentSystemNumber, 0);
}

TEST_F(EncounterTest, AGateToTheCurrentSystemOnlyScramblesItsColours)
{
    // With system 1 already current, the agreeing gate builds nothing: gBodies[0] stays null. It
    // still plays one sweep and stops the pass.
    gCurrentSystemNumber = 1;
    SceneItem* gate = MakeGate({10, 10, 10});
    SIM_STARGATE(gate);
    EXPECT_EQ(gCurrentSystemNumber, 1);
    EXPECT_EQ(gBodies[0].sceneItem, nullptr); // nothing was built
    EXPECT_EQ(effectsprobe::Sweeps(player, -1), 1);
    EXPECT_EQ(gStopSimulationPass, 255);
}

TEST_F(EncounterTest, AGateOnItsFirstFrameScramblesAndTakesTwelve)
{
    // The gate is placed 1e6 away and its members start at colour 0. After the first step every
    // member has a non-zero colour.
    SceneItem* gate = MakeGate({0, 0});
    Place(gate, 1e6);
    SIM_STARGATE(gate);
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(members[i]->avatar->colour, 0);
    const char* system;
    const char* arrival;
    ASSERT_TRUE(GateDestination(12, &system, &arrival));
    EXPECT_STREQ(system, "26");
    EXPECT_STREQ(arrival, "L4");
    EXPECT_FALSE(GateDestination(13, &system, &arrival));
}

// A member drawn with a model shows the gate's colours on the marker
// lights hung on it: the scramble on the gate's first frame colours every
// light with the member's new colour, as a hit's colour cycle does.
TEST_F(EncounterTest, ScrambledMembersShowTheirColoursOnTheirLights)
{
    // Two lights are hung on each member, at x = -40 and x = 40. AddMarkerLight returns a positive
    // value on success.
    SceneItem* gate = MakeGate({0, 0, 0});
    Place(gate, 1e6);
    for (int i = 0; i < 3; ++i)
        for (float x : {-40.0f, 40.0f}) {
            const Vector3 at{x, 0, 0};
            ASSERT_GT(AddMarkerLight(members[i], &at, 1.5f, 4, 90, 10, 0), 0);
        }
    SIM_STARGATE(gate);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TDP* lights = MarkerSetOf(members[i]);
        ASSERT_NE(lights, nullptr);
        // The emitter has three points: the flash anchor and the two lights. After the scramble
        // all three carry the member's new colour, at brightness 64.
        ASSERT_EQ(lights->emitter->pointCount, 3); // the flash anchor and the two lights
        const uint8_t colour = members[i]->avatar->colour;
        EXPECT_TRUE(colour == 9 || colour == 10 || colour == 12) << int(colour);
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(lights->emitter->points[p].colour, colour);
            EXPECT_EQ(lights->emitter->points[p].brightness, 64);
        }
    }
}

TEST_F(EncounterTest, SourcesNearThePlayerAreUsedRoundRobin)
{
    AddStockScripts();
    SceneItem* a = MakeItem();
    SceneItem* far = MakeItem();
    SceneItem* b = MakeItem();
    Place(far, 2e7);
    // The list keeps the order of adding: a, far, b. kindCount is the number of set bits in the
    // mask, so 0x5 gives 2 and 0x3F gives 6.
    AddEncounterSource(a, 0x5);
    AddEncounterSource(far, 0x1);
    AddEncounterSource(b, 0x3F);
    EXPECT_TRUE(a->flags & kItemEncounterSource);
    EXPECT_EQ(gEncounterSources->kindCount, 2);
    EXPECT_EQ(gEncounterSources->next->next->kindCount, 6);
    // The source 2e7 away is never picked, so the cursor alternates a, b, a, b. Each step launches
    // once.
    SetFrameStep(2500); // every frame tries
    std::vector<SceneItem*> used;
    for (int i = 0; i < 4; ++i) {
        EncounterStep();
        used.push_back(gEncounterCursor->item);
    }
    EXPECT_EQ(used, (std::vector<SceneItem*>{a, b, a, b}));
    EXPECT_EQ(stockRuns, 4u);

    // After b is removed, only a remains. Clearing the sources nulls both the list head and the
    // cursor.
    RemoveEncounterSource(b);
    EncounterStep();
    EXPECT_EQ(gEncounterCursor->item, a);
    ClearEncounterSources();
    EXPECT_EQ(gEncounterSources, nullptr);
    EXPECT_EQ(gEncounterCursor, nullptr);
    EndStockScripts();
}

TEST_F(EncounterTest, NoEncounterAtTheLimitOrOnHold)
{
    AddStockScripts();
    AddEncounterSource(MakeItem(), 1);
    SetFrameStep(2500);
    SceneItem* counted[4];
    for (SceneItem*& ship : counted) {
        ship = MakeItem();
        // Four counted ships block a launch. Deleting one brings gCountedItems to 3, which allows
        // the next launch once gSimHold is back to 0.
        MarkCounted(ship);
    }
    EncounterStep();
    EXPECT_EQ(stockRuns, 0u) << "four counted ships stop a launch";
    DeleteSceneItem(counted[0]);
    EXPECT_EQ(gCountedItems, 3);
    gSimHold = 255;
    EncounterStep();
    gSimHold = 0;
    EXPECT_EQ(stockRuns, 0u) << "no launch on hold";
    EncounterStep();
    EXPECT_EQ(stockRuns, 1u) << "deleting one allows the next";
    EndStockScripts();
}

TEST_F(EncounterTest, AtAStepOfFiveHundredthsAboutOneFrameInFiveHundredTries)
{
    AddStockScripts();
    AddEncounterSource(MakeItem(), 1);
    // At a step of 5, 50000 steps at one launch in 500 expect about 100 launches. The bounds 60 to
    // 150 leave room for the randomness.
    SetFrameStep(5);
    for (int i = 0; i < 50000; ++i)
        EncounterStep();
    const size_t launched = stockRuns;
    EndStockScripts();
    EXPECT_GT(launched, 60u);
    EXPECT_LT(launched, 150u);
}

TEST_F(EncounterTest, LoiteringShipsPickAnotherMatchingSource)
{
    SceneItem* ship = MakeItem();
    // Ship, here and match share class 0x80, and other has 0x100. Leaving out here and the
    // mismatched class, match is the only choice on all 20 tries. With no sources at all, the call
    // returns here.
    ship->avatar->classFlags = 0x80;
    SceneItem* here = MakeItem();
    SceneItem* match = MakeItem();
    SceneItem* other = MakeItem();
    here->avatar->classFlags = match->avatar->classFlags = 0x80;
    other->avatar->classFlags = 0x100;
    AddEncounterSource(here, 1);
    AddEncounterSource(match, 1);
    AddEncounterSource(other, 1);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(PickEncounterSource(ship, here), match);
    ClearEncounterSources();
    EXPECT_EQ(PickEncounterSource(ship, here), here);
}

TEST_F(EncounterTest, LoiteringShipsSometimesTakeTheNearestCarrier)
{
    SceneItem* ship = MakeItem();
    ship->avatar->classFlags = 0x80;
    SceneItem* here = MakeItem();
    SceneItem* match = MakeItem();
    here->avatar->classFlags = match->avatar->classFlags = 0x80;
    AddEncounterSource(here, 1);
    AddEncounterSource(match, 1);
    // The carrier is not a source and lies 1e9 away. It is picked by its class 0x1000000. Over 500
    // tries at two in ten, about 100 picks are expected, checked loosely as 50 to 150.
    SceneItem* carrier = MakeItem();
    carrier->avatar->classFlags = 0x1000000;
    carrier->sim->position.z = 1e9;
    int carriers = 0;
    for (int i = 0; i < 500; ++i) {
        SceneItem* picked = PickEncounterSource(ship, here);
        carriers += picked == carrier ? 1 : 0;
        EXPECT_TRUE(picked == carrier || picked == match);
    }
    // Two chances in ten.
    EXPECT_GT(carriers, 50);
    EXPECT_LT(carriers, 150);
}

TEST_F(EncounterTest, NewShipsAreMovedClearOfBodies)
{
    SceneItem* station = MakeItem();
    station->sim->radius = 1000;
    SceneItem* body = MakeItem();
    // The body is marked with kAvatarBody, sits at the origin and has radius 1e6. The 50-radius
    // ship must end at least 1e6 + 50 from the origin, and its matrix translation must follow its
    // position.
    body->avatar->flags |= kAvatarBody;
    body->sim->radius = 1e6;
    SceneItem* ship = MakeItem();
    ship->sim->radius = 50;
    FindClearPosition(station, ship);
    const WorldPosition& p = ship->sim->position;
    const double d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    EXPECT_GE(d, 1e6 + 50);
    EXPECT_FLOAT_EQ(ship->sim->matrix.m[12], static_cast<float>(p.x));
    // Nowhere clear: it gives up after a bounded number of tries.
    body->sim->radius = 1e30f;
    FindClearPosition(station, ship);
    EXPECT_TRUE(std::isfinite(ship->sim->position.x));
}
