// Actions: attachment order and the count of a firing, the pool running
// out, checked indices, each built-in callback and a film Action on the
// events that fire them, and the Actions of a destroyed item going back to
// their pool.
#include <cstring>
#include <fstream>

#include "ai/docking.h"
#include "screens/bridge.h"
#include "system/calltrace.h"
#include "system/datalocation.h"
#include "system/film.h"
#include "system/frameclock.h"
#include "system/res/resman.h"
#include "tests/support/effects_probe.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/world_fixture.h"
#include "tools/film_fixtures.h"
#include "ui/hud.h"
#include "view/markerlights.h"
#include "world/actions.h"
#include "world/behaviours.h"
#include "world/itemmessages.h"
#include "world/messagehandler.h"
#include "world/messages.h"
#include "world/pools.h"
#include "world/responses.h"
#include "world/scenelist.h"

using worldtest::FatalStops;
using worldtest::MakeItem;
using worldtest::MakeShip;
using worldtest::WorldTest;

namespace {

// Attaches built-in callback number index under key. Only the address of this parameter is passed,
// and it lives only for this call, so AddAction must read the index before it returns.
bool AddBuiltIn(SceneItem* item, uint32_t key, int16_t index)
{
    return AddAction(item, key, kActionCallback, &index);
}

// Walks the item's singly linked Action list from sim->actions.
int CountActions(const SceneItem* item)
{
    int n = 0;
    for (const Action* a = item->sim->actions; a; a = a->next)
        ++n;
    return n;
}

// Counts the records in use by drawing the pool dry. For example, with 3 records attached,
// kMaxActions - 3 allocations succeed before the first null, so the result is 3.
int ActionsInUse()
{
    // The pool hands out records until it is full: count what is left.
    int free = 0;
    std::vector<Action*> taken;
    while (Action* a = AllocAction()) {
        taken.push_back(a);
        ++free;
    }
    for (Action* a : taken)
        a->flags = 0;
    // The final failing allocation may have logged a fatal stop; clearing it keeps the callers'
    // FatalStops checks to their own stops.
    worldtest::ClearFatalStops();
    return kMaxActions - free;
}

// Builds a hit payload that carries only a point; every other field stays zeroed.
HitPayload HitAt(float x, float y, float z)
{
    HitPayload hit{};
    hit.point[0] = x;
    hit.point[1] = y;
    hit.point[2] = z;
    return hit;
}

// Writes elements 8 to 10 of the matrix, which these tests use as the item's z axis.
void SetZAxis(SceneItem* item, float x, float y, float z)
{
    item->sim->matrix.m[8] = x;
    item->sim->matrix.m[9] = y;
    item->sim->matrix.m[10] = z;
}

// Makes two ships whose messages go to HandleItemMessages, so posted messages can be handled
// directly. The player's ship is both gPlayerItem and gControlledItem.
class ActionsTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        player_ = MakeItem(nullptr, nullptr, HandleItemMessages);
        MakeShip(player_);
        gPlayerItem = gControlledItem = player_;
        ship_ = MakeItem(nullptr, nullptr, HandleItemMessages);
        MakeShip(ship_);
        // Both globals are checked by the tests, so every test starts with them at 0.
        gDockingAligned = 0;
        gScreenFlash = 0;
    }

    SceneItem* player_ = nullptr;
    SceneItem* ship_ = nullptr;
};

} // namespace

TEST_F(ActionsTest, ActionsOfAKeyFireInTheOrderAddedAndAreCounted)
{
    // Colour cycles: two on key 7 step the colour twice (9, then 10); the
    // one on key 8 stays quiet.
    ASSERT_TRUE(AddBuiltIn(ship_, 7, kActionColourCycle));
    ASSERT_TRUE(AddBuiltIn(ship_, 8, kActionColourCycle));
    ASSERT_TRUE(AddBuiltIn(ship_, 7, kActionColourCycle));
    EXPECT_EQ(CountActions(ship_), 3);
    // New Actions are appended: the first key 7 stays at the head, and key 8 follows it.
    EXPECT_EQ(ship_->sim->actions->key, 7u);
    EXPECT_EQ(ship_->sim->actions->next->key, 8u);
    // FireActions returns how many Actions matched: both key 7 entries, in the order they were
    // added.
    EXPECT_EQ(FireActions(ship_, 7, nullptr), 2);
    EXPECT_EQ(ship_->avatar->colour, 10);
    // An unmatched key fires nothing and leaves the colour at 10.
    EXPECT_EQ(FireActions(ship_, 99, nullptr), 0);
    EXPECT_EQ(ship_->avatar->colour, 10);
    // Actions belong to one item: the player has none on key 7.
    EXPECT_EQ(FireActions(player_, 7, nullptr), 0);
}

TEST_F(ActionsTest, AnEmptyPoolOrABadIndexAttachesNothing)
{
    // Out of range are -1, kBuiltInActionCount (one past the last) and 0x7FFF; each is refused.
    for (int16_t bad : {int16_t{-1}, int16_t{kBuiltInActionCount}, int16_t{0x7FFF}})
        EXPECT_FALSE(AddBuiltIn(ship_, 0, bad)) << bad;
    // A callback Action with no index data is refused as well.
    EXPECT_FALSE(AddAction(ship_, 0, kActionCallback, nullptr));
    EXPECT_EQ(ship_->sim->actions, nullptr);
    // Refused adds take nothing from the pool.
    EXPECT_EQ(ActionsInUse(), 0);

    for (int i = 0; i < kMaxActions; ++i)
        ASSERT_TRUE(AddBuiltIn(ship_, 1, kActionColourCycle));
    // Once the ship holds every record, the next add fails and raises exactly one fatal stop.
    EXPECT_FALSE(AddBuiltIn(player_, 1, kActionColourCycle));
    EXPECT_EQ(FatalStops(), std::vector<std::string>{"Exceeded max Actions"});
    EXPECT_EQ(player_->sim->actions, nullptr);
    EXPECT_EQ(CountActions(ship_), kMaxActions);
}

TEST_F(ActionsTest, ADestroyedItemsActionsGoBackToThePool)
{
    for (int i = 0; i < kMaxActions; ++i)
        ASSERT_TRUE(AddBuiltIn(ship_, 1, kActionColourCycle));
    // Deleting through the message path must return every Action the item held.
    PostItemMessage(ship_->receiver, ship_->receiver, 0, kMsgDelete, 0, nullptr);
    HandleItemMessages(ship_);
    ASSERT_FALSE(ship_->flags & kItemInUse);
    EXPECT_EQ(ActionsInUse(), 0);
    // The pool hands out records again after the delete.
    EXPECT_TRUE(AddBuiltIn(player_, 1, kActionColourCycle));
}

TEST_F(ActionsTest, AHullRuptureOpensAtTheHitPointOnAHit)
{
    ASSERT_TRUE(AddBuiltIn(ship_, kEventHit, kActionHullRupture));
    // An empty hit response leaves the rupture Action as the only source of a rupture effect.
    ship_->avatar->hitResponse = [](SceneItem*, const void*) {};
    const HitPayload hit = HitAt(1, 2, 3);
    PostItemMessage(ship_->receiver, ship_->receiver, 0, kMsgHit, hit);
    HandleItemMessages(ship_);
    EXPECT_EQ(effectsprobe::Count(ship_, effectsprobe::kHullRupture), 1);
    // Fired without a hit record there is no point: nothing.
    EXPECT_EQ(FireActions(ship_, kEventHit, nullptr), 1);
    EXPECT_EQ(effectsprobe::Count(ship_, effectsprobe::kHullRupture), 1);
}

TEST_F(ActionsTest, APlasmaBallGrowsAtTheItemThatFiredIt)
{
    struct Case {
        int16_t index;
        int32_t growth;
    };
    CapturedSound sound;
    // Slot 38 is loaded so that the ball's sound can be captured and checked.
    sound.LoadSlots({38});
    // The two variants differ only in the growth stored in params[kParamName].
    for (const Case c : {Case{kActionPlasmaBall, 120000}, Case{kActionLongPlasmaBall, 1800000}}) {
        SCOPED_TRACE(c.index);
        SceneItem* source = MakeItem(nullptr, nullptr, HandleItemMessages);
        // The source stands at x 500, in both its matrix and its position; the ball must start
        // there.
        source->sim->matrix.m[12] = 500.0f;
        source->sim->position = {500.0, 0.0, 0.0};
        ASSERT_TRUE(AddBuiltIn(source, 2, c.index));
        // With the clock at 1000 and a countdown of 550, the ball is due for deletion at 1550.
        gFrameClock.gameClock = 1000;
        EXPECT_EQ(FireActions(source, 2, nullptr), 1);

        // Firing changes the source itself too: its contact handler, its root radius and the
        // screen flash.
        EXPECT_EQ(source->avatar->collision, DeleteSelfOnContact);
        EXPECT_EQ(source->avatar->root->radius, 100000.0f);
        EXPECT_EQ(gScreenFlash, 175);
        EXPECT_TRUE(CapturedSound::TakePlay(38));
        SceneItem* ball = nullptr;
        // The scene list is circular with gSceneList as its sentinel. The ball is recognised by
        // its per-frame step.
        for (SceneItem* s = gSceneList.next; s != &gSceneList; s = s->next)
            if (s->perFrame == PlasmaBallStep)
                ball = s;
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(ball->message, HandleItemMessages);
        EXPECT_EQ(ball->avatar->collision, CrushOnContact);
        EXPECT_EQ(ball->avatar->params[kParamName], c.growth);
        EXPECT_EQ(ball->sim->mass, 1850.0f);
        EXPECT_EQ(ball->sim->radius, 30.0f);
        EXPECT_EQ(ball->sim->hull, 2000000000);
        EXPECT_EQ(ball->sim->countdown, 550);
        EXPECT_EQ(ball->sim->matrix.m[12], 500.0f);
        EXPECT_EQ(ball->avatar->position.x, 500.0);
        EXPECT_TRUE(ball->avatar->root->flags & 0x8014);
        // Its life: a delete after 550.
        gFrameClock.gameClock = 1549;
        // At 1549, one tick short of 1000 + 550, the ball is still in use.
        HandleItemMessages(ball);
        EXPECT_TRUE(ball->flags & kItemInUse);
        gFrameClock.gameClock = 1550;
        HandleItemMessages(ball);
        EXPECT_FALSE(ball->flags & kItemInUse);
        // The flash is reset so the second case's 175 comes from its own firing.
        gScreenFlash = 0;
    }
}

TEST_F(ActionsTest, DockingAlignmentCouplesOnlyThePlayersShipWhenNearlyParallel)
{
    ASSERT_TRUE(AddBuiltIn(ship_, kEventDocked, kActionDockingAlignment));
    SceneItem* other = MakeItem(nullptr, nullptr, HandleItemMessages);
    MakeShip(other);
    for (SceneItem* item : {ship_, player_, other})
        AddDockPoint(item, 0, 1, 0, 0, 0, 0, 0, 0, 50);
    struct Case {
        SceneItem* who;
        Vector3 axis; // of the other item; the ship's z axis is (0, 0, 1)
        bool docks;
    };
    // Whether a case docks depends on the z component of the other item's axis. 0.9 docks and 0.8
    // does not, with the sign ignored since -1 docks. A parallel axis on a ship that is not the
    // player's never docks.
    const Case cases[] = {
        {player_, {0.0f, 0.0f, 1.0f}, true},
        {player_, {0.0f, 0.43f, 0.9f}, true},
        {player_, {0.0f, 0.0f, -1.0f}, true},
        {player_, {0.0f, 0.6f, -0.8f}, false},
        {player_, {0.0f, 0.6f, 0.8f}, false},
        {other, {0.0f, 0.0f, 1.0f}, false},
    };
    for (const Case& c : cases) {
        // The trace and the flag are reset per case, so each case is judged on its own.
        ClearCallTrace();
        gDockingAligned = 0;
        SetZAxis(c.who, c.axis.x, c.axis.y, c.axis.z);
        // The Action fires once whether or not the coupling happens.
        EXPECT_EQ(FireActions(ship_, kEventDocked, c.who), 1);
        EXPECT_EQ(FindDockedItem(ship_, c.who), c.docks ? c.who : nullptr) << c.axis.y << " " << c.axis.z;
        EXPECT_EQ(gDockingAligned, c.docks ? 255 : 0);
        // The dock is undone so the next case starts undocked.
        UnlinkDockPoints(NthDockPoint(ship_, 0, nullptr));
    }
}

TEST_F(ActionsTest, TheColourCycleStepsTheMarkerAndTheRootsEmitter)
{
    ASSERT_TRUE(AddBuiltIn(ship_, 3, kActionColourCycle));
    // Without an emitter only the marker colour steps.
    const uint8_t steps[] = {9, 10, 12, 9};
    for (uint8_t expected : steps) {
        FireActions(ship_, 3, nullptr);
        EXPECT_EQ(ship_->avatar->colour, expected);
    }
    ParticleEmitter* emitter = AllocSmallParticleEmitter();
    ASSERT_NE(emitter, nullptr);
    // Only the first three points are in use. Point 3 is the check that nothing beyond pointCount
    // is written.
    emitter->pointCount = 3;
    ship_->avatar->root->emitter = emitter;
    // The fifth firing continues the cycle from 9 to 10.
    FireActions(ship_, 3, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(emitter->points[i].colour, 10);
        EXPECT_EQ(emitter->points[i].brightness, 64);
    }
    // Point 3 lies beyond pointCount and keeps its zero brightness.
    EXPECT_EQ(emitter->points[3].brightness, 0);
}

// A ship drawn with a model has no emitter of its own on its root: its
// marker lights show the colour instead, every one of them at each step.
TEST_F(ActionsTest, TheColourCycleColoursTheMarkerLightsOfAShipWithAModel)
{
    ASSERT_TRUE(AddBuiltIn(ship_, kEventHullDamage, kActionColourCycle));
    ASSERT_EQ(ship_->avatar->root->emitter, nullptr);
    const Vector3 left{-40, 0, 0}, right{40, 0, 0};
    ASSERT_EQ(AddMarkerLight(ship_, &left, 1.5f, 4, 90, 10, 0), 2);
    ASSERT_EQ(AddMarkerLight(ship_, &right, 1.5f, 4, 90, 10, 0), 3);
    // The loop below checks points 0 to 2 of this set's emitter at every step.
    const TDP* lights = MarkerSetOf(ship_);
    ASSERT_NE(lights, nullptr);
    const HitPayload hit = HitAt(0, 0, 0);
    for (int expected : {9, 10, 12, 9}) {
        EXPECT_EQ(FireActions(ship_, kEventHullDamage, &hit), 1);
        EXPECT_EQ(ship_->avatar->colour, expected);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(lights->emitter->points[i].colour, expected) << i;
            EXPECT_EQ(lights->emitter->points[i].brightness, 64) << i;
        }
    }
}

TEST_F(ActionsTest, AFilmActionPlaysItsFilmWhenItsEventFires)
{
    // The film in a video folder of the test's own, written by our Smacker writer.
    ScratchFolder video{"actions_video"};
    const std::vector<uint8_t> bytes = smk::Write(smk::MakeFixtureFilm({64, 32, 2}));
    std::ofstream(video / "dock.smk", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The video folder is redirected to the scratch folder and restored at the end of the test.
    const std::string savedFolder = gVideoFolder;
    gVideoFolder = video.Path().string();

    Resource film{};
    std::strcpy(film.name, "zqk\\resource\\video\\dock.smk");
    ASSERT_TRUE(AddAction(ship_, kEventDocked, kActionFilm, &film));
    // The Action keeps a pointer to the stack Resource itself. The later in-place rename therefore
    // changes which film it plays, and the Resource must outlive the Action.
    EXPECT_EQ(ship_->sim->actions->scriptRecord, &film);
    // A dock message from the player raises the docked event, which fires the film Action.
    PostItemMessage(ship_->receiver, ship_->receiver, 0, kMsgDock, ItemBody{ItemHandle(player_)});
    HandleItemMessages(ship_);
    EXPECT_TRUE(FullScreenFilmOpen());
    EXPECT_EQ(gLoopFlags.filmMode, 255);
    StopFilm();
    EXPECT_EQ(gLoopFlags.filmMode, 0);

    // A film that is not there starts nothing: film mode stays off.
    std::strcpy(film.name, "zqk\\resource\\video\\gone.smk");
    // Film mode is preset to 255 so the test can show that a failed start turns it off.
    gLoopFlags.filmMode = 255;
    PostItemMessage(ship_->receiver, ship_->receiver, 0, kMsgDock, ItemBody{ItemHandle(player_)});
    HandleItemMessages(ship_);
    EXPECT_FALSE(FullScreenFilmOpen());
    EXPECT_EQ(gLoopFlags.filmMode, 0);
    gVideoFolder = savedFolder;
}
