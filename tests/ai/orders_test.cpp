// Ship orders: the switching rule and its bounds, delays, prerequisites and
// time limits, the scoring cadence, the leper player, order activation, the
// order table and its evaluators, the enemy choice and the player's wing.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/log_font.h"

#include "ai/combathelpers.h"
#include "ai/docking.h"
#include "ai/orders.h"
#include "script/configstatements.h"
#include "system/calltrace.h"
#include "system/frameclock.h"
#include "tests/support/world_fixture.h"
#include "world/pools.h"
#include "world/scenelist.h"

using worldtest::MakeItem;
using worldtest::MakeShip;
using worldtest::SetFrameStep;
using worldtest::WorldTest;

namespace {

// Turns an item into the 32-bit handle that evaluators and order parameters take. A handle kept
// past DeleteSceneItem, as goneHandle below, stands for an item that has left the scene.
int32_t H(const SceneItem* item) { return static_cast<int32_t>(ItemHandle(item)); }

// Scores its first parameter as it stands.
int32_t ScoreP1(SceneItem*, int32_t p1, int32_t, OrderSlot*) { return p1; }

// Each test starts with one ship whose order slots are cleared, a zero tick accumulator, an empty
// wing and no ignored search item. TearDown clears the wing, the text entries and the globals the
// tests set, so no test sees what another left behind.
class OrdersTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ship_ = MakeItem();
        info_ = MakeShip(ship_);
        // A cleared slot has no evaluator, so only the slots a test fills take part in switching.
        ClearOrderSlots(info_);
        // The cadence test counts its first scoring from zero ticks: 60 ticks pass 50 at frame 6,
        // so a leftover count would shift every frame it expects.
        info_->tickAccumulator = 0;
        // The wing is global, so each test empties it and restarts the next-wingman turn at slot
        // 0.
        std::memset(gWingSlots, 0, sizeof gWingSlots);
        gNextWingman = 0;
        gTargetSearchIgnoredItem = nullptr;
    }
    void TearDown() override
    {
        std::memset(gWingSlots, 0, sizeof gWingSlots);
        // Texts() points these entries into this fixture's own array, which ends with the fixture;
        // they are nulled so no later test reads them.
        for (int n : kTexts)
            gTextTable[n] = nullptr;
        gTargetSearchIgnoredItem = nullptr;
        gPlayerItem = nullptr;
        WorldTest::TearDown();
    }
    // Slot n scores p1 through ScoreP1 and starts state `state`.
    void Slot(int32_t n, int32_t score, int32_t state = 0, int32_t weight = 1)
    {
        // FindOrderSlotByName compares names, so each filled slot gets one.
        info_->orders[n].name = "test";
        SetOrderSlot(info_, n, 0, 0, 0, weight, ScoreP1, score, 0);
        // Without a state the slot starts 100 + n with parameter1 n: activating slot 2 leaves
        // state 102 and parameter1 2 at the stack bottom, which shows which slot won.
        SetOrderState(info_, n, state ? state : 100 + n, n, 0, 0);
    }
    // The side goes on the ShipInfo, the class flags on the avatar and the distance on z alone,
    // which is all the enemy masks and range evaluators read here.
    SceneItem* Ship(int16_t side, uint32_t classFlags, double z = 0)
    {
        SceneItem* item = MakeItem();
        MakeShip(item)->side = side;
        item->avatar->classFlags = classFlags;
        item->sim->position.z = z;
        return item;
    }
    void Texts()
    {
        for (int n : kTexts)
            gTextTable[n] = kTextWords[n];
    }
    // Only these entries are filled; entries 6 and 0 to 4 stay null in the table.
    static constexpr int kTexts[] = {5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    // The %s places show which names a reply fills in: "on %sLdr" means the first place stayed
    // unfilled and the second took the leader's name.
    const char* kTextWords[18] = {nullptr, nullptr, nullptr, nullptr, nullptr, "own side",
                                  nullptr, "other side", "dock %s%s", "t9", "on %s%s", "def %s%s",
                                  "esc %s%s", "t13", "t14", "no target", "no leader", "t17"};
    SceneItem* ship_ = nullptr;
    ShipInfo* info_ = nullptr;
};

// ---- Switching

TEST_F(OrdersTest, AnotherOrderMustBeatTheCurrentByMoreThanATenth)
{
    struct Case {
        const char* what;
        int32_t scored;       // the slot scored now
        int32_t currentScore; // slot 1 is current
        int32_t otherScore;   // slot 2's score (scored now, or left from before)
        int32_t expected;     // the current order afterwards
    };
    // The cases bound the margin from both sides. Scoring the current slot at 100, a 110 elsewhere
    // keeps it and 111 wins. Scoring slot 2 at 100, a current of 90 keeps it and 89 loses.
    const Case cases[] = {
        {"all zero: the current stays", 1, 0, 0, 1},
        {"current 100, other exactly 110", 1, 100, 110, 1},
        {"current 100, other 111", 1, 100, 111, 2},
        {"other 100, current exactly 90", 2, 90, 100, 1},
        {"other 100, current 89", 2, 89, 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearOrderSlots(info_);
        Slot(1, c.currentScore);
        Slot(2, c.otherScore);
        info_->currentOrder = 1;
        info_->orders[1].lastScore = c.currentScore;
        info_->orders[2].lastScore = c.otherScore;
        // Only slot c.scored is scored now; the other slot competes with the lastScore written
        // just above.
        EvaluateOrderSlot(ship_, info_, c.scored);
        EXPECT_EQ(info_->currentOrder, c.expected);
        // A switch writes the winner's state and first parameter onto the cleared stack bottom.
        if (c.expected == 2) {
            EXPECT_EQ(info_->stateStack[0].stateId, 102);
            EXPECT_EQ(info_->stateStack[0].parameter1, 2);
        }
    }
    // Every slot that beats the current one is activated in turn: the last wins.
    ClearOrderSlots(info_);
    // Slot 1 is scored at 10 while slots 2 to 4 keep 50. Each of them beats it, and each is
    // activated in turn, so the last one ends as current.
    Slot(1, 10);
    for (int n = 2; n < 5; ++n) {
        Slot(n, 50);
        info_->orders[n].lastScore = 50;
    }
    info_->currentOrder = 1;
    EvaluateOrderSlot(ship_, info_, 1);
    EXPECT_EQ(info_->currentOrder, 4);
}

TEST_F(OrdersTest, DelaysPrerequisitesAndFlagsHoldASlotAtZero)
{
    Slot(1, 10);
    Slot(2, 100);
    info_->currentOrder = 1;
    info_->orders[1].lastScore = 10;

    // A start delay of 300 counts down with the frames.
    info_->orders[2].startDelay = 300;
    SetFrameStep(10);
    info_->tickAccumulator = -100000; // no scoring of its own meanwhile
    // 29 frames of 10 ticks make 290, still short of the 300 delay, so slot 2 scores 0. The
    // thirtieth frame reaches 300 and frees it.
    for (int i = 0; i < 29; ++i)
        UpdateOrders(ship_, info_);
    EvaluateOrderSlot(ship_, info_, 2);
    EXPECT_EQ(info_->orders[2].lastScore, 0);
    EXPECT_EQ(info_->currentOrder, 1);
    UpdateOrders(ship_, info_);
    EvaluateOrderSlot(ship_, info_, 2);
    EXPECT_EQ(info_->orders[2].lastScore, 100);
    EXPECT_EQ(info_->currentOrder, 2);

    // An unfinished prerequisite, then a finished one.
    ClearOrderSlots(info_);
    Slot(1, 10);
    Slot(2, 100);
    Slot(3, 0);
    // Slot 2 waits on slot 3, whatever slot 2 itself would score.
    info_->orders[2].prerequisite = 3;
    EvaluateOrderSlot(ship_, info_, 2);
    EXPECT_EQ(info_->orders[2].lastScore, 0);
    // 0x2 marks slot 3 finished, which lets slot 2 score its 100.
    info_->orders[3].flags = 0x2;
    EvaluateOrderSlot(ship_, info_, 2);
    EXPECT_EQ(info_->orders[2].lastScore, 100);

    // Blocked or finished slots score 0; a slot without evaluator is left alone.
    for (uint32_t flags : {0x1u, 0x2u}) {
        info_->orders[2].flags = flags;
        EvaluateOrderSlot(ship_, info_, 2);
        EXPECT_EQ(info_->orders[2].lastScore, 0);
    }
    // Slot 5 was never set and has no evaluator, so its stale 77 survives the call.
    info_->orders[5].lastScore = 77;
    EvaluateOrderSlot(ship_, info_, 5);
    EXPECT_EQ(info_->orders[5].lastScore, 77);
}

TEST_F(OrdersTest, AnExpiredLimitEndsTheOrderAndItIsScoredNext)
{
    Slot(1, 100);
    Slot(3, 50);
    info_->orders[3].lastScore = 50;
    ActivateOrder(ship_, 1);
    info_->orders[1].lastScore = 100;
    // With 10 ticks a frame the limit reads 15, then 5, then stops at 0 rather than -5. At 0 the
    // slot is flagged 0x3, scored 0 and queued as the next slot to score.
    info_->orders[1].timeLimit = 25;
    info_->roundRobin = 5;
    SetFrameStep(10);
    info_->tickAccumulator = 0;
    UpdateOrders(ship_, info_);
    UpdateOrders(ship_, info_);
    EXPECT_EQ(info_->orders[1].timeLimit, 5);
    EXPECT_EQ(info_->orders[1].flags, 0u);
    UpdateOrders(ship_, info_);
    EXPECT_EQ(info_->orders[1].timeLimit, 0);
    EXPECT_EQ(info_->orders[1].flags, 0x3u);
    EXPECT_EQ(info_->orders[1].lastScore, 0);
    EXPECT_EQ(info_->roundRobin, 1);
    // The next half-second tick scores it (0) and the other order takes over.
    for (int i = 0; i < 3; ++i)
        UpdateOrders(ship_, info_);
    EXPECT_EQ(info_->currentOrder, 3);
    EXPECT_EQ(info_->roundRobin, 2);
}

TEST_F(OrdersTest, OneSlotIsScoredEachHalfSecond)
{
    for (int n = 0; n < kOrderSlots; ++n)
        Slot(n, 0);
    // Starting at 6 shows the round robin wrapping after slot 7 back to 0.
    info_->roundRobin = 6;
    SetFrameStep(10);
    std::vector<int> scoredAt;
    for (int frame = 1; frame <= 30; ++frame) {
        const int before = info_->roundRobin;
        UpdateOrders(ship_, info_);
        if (info_->roundRobin != before)
            scoredAt.push_back(frame);
    }
    // 60 ticks to pass 50 the first time, then every 50.
    EXPECT_EQ(scoredAt, (std::vector<int>{6, 11, 16, 21, 26}));
    EXPECT_EQ(info_->roundRobin, 3); // 6, 7, 0, 1, 2 scored
}

TEST_F(OrdersTest, APlayerHostileToAllTurnsTheStandingOrderOnThePlayer)
{
    // The player needs no ship here; its leper flag alone rewrites slot 0.
    SceneItem* player = MakeItem();
    gPlayerItem = player;
    player->avatar->classFlags = kSenseLeper;
    info_->orders[0].name = "SelfPreservation";
    SetOrderSlot(info_, 0, 0, 0, 0, 100, EvalSelfPreservation, 79, 0);
    SetOrderState(info_, 0, 34, 0, 0, 0);
    // A start delay lets the test see whether the other slots still count down.
    Slot(2, 100);
    info_->orders[2].startDelay = 300;
    UpdateOrders(ship_, info_);
    EXPECT_STREQ(info_->orders[0].name, "ExecutePlayer");
    EXPECT_EQ(info_->orders[0].evaluator, EvalDefault);
    EXPECT_EQ(info_->orders[0].parameter1, 70);
    EXPECT_EQ(info_->orders[0].weight, 100);
    EXPECT_EQ(info_->currentOrder, 0);
    EXPECT_EQ(info_->stateStack[0].stateId, 33);
    EXPECT_EQ(ship_->sim->secondTarget.Get(), player);
    // Nothing else moves while the player stays a leper.
    for (int i = 0; i < 50; ++i)
        UpdateOrders(ship_, info_);
    EXPECT_EQ(info_->orders[2].startDelay, 300);
    EXPECT_EQ(info_->currentOrder, 0);
}

TEST_F(OrdersTest, ActivationKeepsTargetsPerSlotAndRestartsTheStack)
{
    SceneItem* a = MakeItem();
    SceneItem* b = MakeItem();
    SceneItem* c = MakeItem();
    MakeShip(a);
    // The port belongs to a, the item the docking order's target points at.
    DockPoint* port = AddDockPoint(a, kDockFree, 1, 0, 0, 0, 0, 0, 0, 50);
    Slot(1, 0, 13); // docking
    Slot(2, 0, 40);
    ActivateOrder(ship_, 1);
    // A deeper frame is faked so the test can show that activation clears it and drops back to
    // frame 0.
    info_->stateStack[3].stateId = 9;
    info_->currentFrame = 3;
    ship_->sim->target = a;
    ship_->sim->secondTarget = b;
    // Clearing the call trace leaves this switch as the only activation in it.
    ClearCallTrace();
    ActivateOrder(ship_, 2);
    EXPECT_EQ(info_->orders[1].savedTarget.Get(), a);
    EXPECT_EQ(info_->orders[1].savedLeader.Get(), b);
    EXPECT_EQ(info_->currentFrame, 0);
    EXPECT_EQ(info_->stateStack[3].stateId, 0);
    EXPECT_EQ(info_->stateStack[0].stateId, 40);
    EXPECT_EQ(info_->stateStack[0].subState, 0);
    EXPECT_EQ(info_->stateStack[0].parameter1, 2);
    // Slot 1 had no saved target before: no dock points to give up.
    port->flags |= kDockReserved;
    port->reservedBy = ship_;
    EXPECT_TRUE(port->flags & kDockReserved);

    // Back to slot 1: its target and leader return, and its finished flag goes.
    ship_->sim->target = c;
    // Activating slot 1 clears this finished flag, and the target c that slot 2 was using is saved
    // into slot 2.
    info_->orders[1].flags = 0x2;
    ActivateOrder(ship_, 1);
    EXPECT_EQ(ship_->sim->target.Get(), a);
    EXPECT_EQ(ship_->sim->secondTarget.Get(), b);
    EXPECT_EQ(info_->orders[1].flags, 0u);
    EXPECT_EQ(info_->orders[2].savedTarget.Get(), c);

    // Leaving the docking order with a saved target releases; staying does not.
    ActivateOrder(ship_, 1);
    EXPECT_TRUE(port->flags & kDockReserved);
    // Leaving slot 1, whose state is 13 and whose saved target is a, frees a's port and clears who
    // reserved it.
    ActivateOrder(ship_, 2);
    EXPECT_FALSE(port->flags & kDockReserved);
    EXPECT_EQ(port->reservedBy.Get(), nullptr);
}

TEST_F(OrdersTest, SlotLookUps)
{
    EXPECT_EQ(FindOrderSlotByName(info_, "Patrol"), -1);
    // An unknown name is added in slot 1, not in the free slot 0.
    EXPECT_EQ(FindOrAddOrderSlot(info_, "Patrol"), 1);
    SetOrderSlot(info_, 1, 0, 0, 0, 1, EvalDefault, 0, 0);
    EXPECT_EQ(FindOrAddOrderSlot(info_, "Patrol"), 1);
    // The lookup is case-sensitive.
    EXPECT_EQ(FindOrderSlotByName(info_, "patrol"), -1);
    // With every slot from 1 up filled, FindFreeOrderSlot falls back to 0.
    for (int n = 2; n < kOrderSlots; ++n)
        SetOrderSlot(info_, n, 0, 0, 0, 1, EvalDefault, 0, 0);
    EXPECT_EQ(FindFreeOrderSlot(info_, "More"), 0);
}

// ---- The table and the evaluators

TEST_F(OrdersTest, TheOrderTableHasItsSixtyOneRows)
{
    int rows = 0;
    // The table ends with a row whose name is null; the count before it must equal
    // kOrderProgramCount.
    while (OrderProgramTable[rows].name)
        ++rows;
    EXPECT_EQ(rows, kOrderProgramCount);
    struct Row {
        int index;
        const char* name;
        OrderEvaluator evaluator;
        int32_t state, p1, p2, p3;
    };
    // Rows are checked by index, so a row inserted or moved anywhere before one of them fails
    // here.
    for (const Row& r : {Row{0, "WaitForFurtherOrders", EvalDefault, 61, 0, 0, 0},
                         Row{3, "AcquireIndieShip", EvalAcquire, 60, 260, 8, 50000000},
                         Row{12, "NavyGunPlatform", EvalDefault, 22, 4, 1216, 0},
                         Row{43, "SeekOrbitalSpeed", EvalDefault, 73, 782004, 150, 0},
                         Row{46, "AmbushAttack", EvalDockWhenClose, 33, 0, 0, 0},
                         Row{58, "SafeLoiter", EvalWaitForTrouble, 54, 0, 0, 0},
                         Row{60, "Drift", EvalDefault, 62, 0, 0, 0}}) {
        const OrderProgram& p = OrderProgramTable[r.index];
        EXPECT_STREQ(p.name, r.name);
        EXPECT_EQ(p.evaluator, r.evaluator) << r.name;
        EXPECT_EQ(p.stateId, r.state) << r.name;
        EXPECT_EQ(p.parameters[0], r.p1) << r.name;
        EXPECT_EQ(p.parameters[1], r.p2) << r.name;
        EXPECT_EQ(p.parameters[2], r.p3) << r.name;
    }
}

TEST_F(OrdersTest, EachEvaluatorScoresItsSituation)
{
    Sim* sim = ship_->sim;
    SceneItem* other = Ship(0, 0x4, 500);
    SceneItem* gone = MakeItem();
    const int32_t goneHandle = H(gone);
    DeleteSceneItem(gone);
    // Every evaluator here is called with no order slot.
    auto eval = [&](OrderEvaluator e, int32_t p1, int32_t p2) { return e(ship_, p1, p2, nullptr); };

    // EvalDefault scores 40 for a first parameter of 5 and 70 for 70.
    EXPECT_EQ(eval(EvalDefault, 5, 0), 40);
    EXPECT_EQ(eval(EvalDefault, 70, 0), 70);

    // other sits 500 away. With p2 1000 both range evaluators score 50, while a handle to a
    // deleted item scores 0.
    EXPECT_EQ(eval(EvalDockWhenClose, goneHandle, 1000), 0);
    EXPECT_EQ(eval(EvalDockWhenClose, H(other), 1000), 50);
    EXPECT_EQ(eval(EvalDockWhenClose, H(other), 0), 0); // a zero divisor: nothing fits
    EXPECT_EQ(eval(EvalStayNear, H(other), 1000), 50);
    EXPECT_EQ(eval(EvalStayNear, H(other), 100), 100); // cut at 100
    EXPECT_EQ(eval(EvalStayNear, goneHandle, 1000), 0);

    // PullOut and SeekAndDestroy need a second target and score 0 without one; Acquire scores 100
    // only while there is none.
    EXPECT_EQ(eval(EvalPullOut, 0, 2000), 0); // no leader
    EXPECT_EQ(eval(EvalSeekAndDestroy, 0, 2000), 0);
    EXPECT_EQ(eval(EvalAcquire, 0, 0), 100);
    sim->secondTarget = other;
    // With other 500 away and p2 2000, PullOut gives 75 and SeekAndDestroy 25. With p2 0,
    // SeekAndDestroy gives 100.
    EXPECT_EQ(eval(EvalPullOut, 0, 2000), 75);
    EXPECT_EQ(eval(EvalSeekAndDestroy, 0, 2000), 25);
    EXPECT_EQ(eval(EvalSeekAndDestroy, 0, 0), 100);
    EXPECT_EQ(eval(EvalAcquire, 0, 0), 0);
    // DestroyIfTarget matches its handle against the second target: other matches, the ship itself
    // does not.
    EXPECT_EQ(eval(EvalDestroyIfTarget, H(other), 0), 100);
    EXPECT_EQ(eval(EvalDestroyIfTarget, H(ship_), 0), 0);
    sim->secondTarget = nullptr;
    EXPECT_EQ(eval(EvalDestroyIfTarget, 0, 0), 0); // no leader is no match for none

    // Self-preservation: hull below the threshold (80 % of it when fighting
    // hard), a gone watched item, or heavy fire.
    sim->hull = 70;
    EXPECT_EQ(eval(EvalSelfPreservation, 79, 0), 100);
    // With 0x400 set the threshold becomes 80 % of 79, about 63, and a hull of 70 is no longer
    // below it.
    sim->flags |= 0x400;
    EXPECT_EQ(eval(EvalSelfPreservation, 79, 0), 0);
    sim->flags &= ~0x400u;
    EXPECT_EQ(eval(EvalSelfPreservation, 79, goneHandle), 100);
    other->sim->hull = 90;
    // A live watched item at hull 90 keeps the score at 0 until that item locks on with heat above
    // 10; 11 gives 100 and 10 does not.
    EXPECT_EQ(eval(EvalSelfPreservation, 79, H(other)), 0);
    ship_->avatar->lockedOn = other;
    ship_->avatar->lockedAmount = 11;
    EXPECT_EQ(eval(EvalSelfPreservation, 79, H(other)), 100);
    ship_->avatar->lockedAmount = 10;
    EXPECT_EQ(eval(EvalSelfPreservation, 79, H(other)), 0);

    // Hull shares above a threshold; p1 of 100 or more scores 0.
    sim->hull = 75;
    // The hull of 75 is above 50, so HullAbove gives 50. Above 80 it is not, so 0, and a p1 of 100
    // gives 0 in any case.
    EXPECT_EQ(eval(EvalHullAbove, 50, 0), 50);
    EXPECT_EQ(eval(EvalHullAbove, 80, 0), 0);
    EXPECT_EQ(eval(EvalHullAbove, 100, 0), 0);
    EXPECT_EQ(eval(EvalHullAbove, 50, goneHandle), 0);
    EXPECT_EQ(eval(EvalProvokedAttack, 50, 0), 50);
    EXPECT_EQ(eval(EvalProvokedAttack, 80, 0), 0);
    EXPECT_EQ(eval(EvalProvokedAttack, 100, 0), 0);
    // A deleted watched item scores 100 for ProvokedAttack but 0 for HullAbove.
    EXPECT_EQ(eval(EvalProvokedAttack, 50, goneHandle), 100);

    // Defending an object under attack with its hull between 0 and p2.
    other->sim->hull = 40;
    // The first call scores 0 but still records other as the item defended.
    EXPECT_EQ(eval(EvalDefendObject, H(other), 50), 0);
    EXPECT_EQ(ship_->avatar->defended.Get(), other);
    // Once other is locked on, its hull of 40 under p2 50 scores 100. A p2 of 40 is not above the
    // hull, and a hull of 0 counts as no item to defend.
    other->avatar->lockedOn = ship_;
    EXPECT_EQ(eval(EvalDefendObject, H(other), 50), 100);
    EXPECT_EQ(eval(EvalDefendObject, H(other), 40), 0);
    other->sim->hull = 0;
    EXPECT_EQ(eval(EvalDefendObject, H(other), 50), 0);
    EXPECT_EQ(eval(EvalDefendObject, goneHandle, 50), 0);

    EXPECT_EQ(eval(EvalDefendMothership, 0, 0), 100);
    EXPECT_EQ(eval(EvalDefendMothership, H(other), 0), 100);
    EXPECT_EQ(eval(EvalDefendMothership, goneHandle, 0), 0);
    // Class flag 0x4000000 on the named item turns the score to 0.
    other->avatar->classFlags |= 0x4000000;
    EXPECT_EQ(eval(EvalDefendMothership, H(other), 0), 0);

    // Hard points whose item is missing or dead: 35 each, at most 100.
    info_->hardPointCount = 4;
    // With four hard points and only point 0 holding a live item, three count as missing: 3 × 35 =
    // 105, cut to 100. With two points, one is missing: 35.
    info_->hardPoints[0].target = other;
    EXPECT_EQ(eval(EvalCheckLDA, 0, 0), 100);
    info_->hardPointCount = 2;
    EXPECT_EQ(eval(EvalCheckLDA, 0, 0), 35);
}

TEST_F(OrdersTest, SentryDutyAndTroubleCountTheShipsAbout)
{
    // Side 2's enemies: 0x40000084 less 0x4.
    info_->side = 2;
    // With no ship about, sentry duty scores 100.
    EXPECT_EQ(EvalSentryDuty(ship_, 100, 0, nullptr), 100);
    SceneItem* far = Ship(0, 0x80, 20000);
    SceneItem* missile = Ship(0, 0x80 | 0x20, 100);
    EXPECT_EQ(EvalSentryDuty(ship_, 100, 0, nullptr), 100); // beyond 100 x 100; and a projectile
    SceneItem* near = Ship(0, 0x80, 5000);
    // near lies within 100 × 100 = 10000, so the score drops to 0 and near becomes the second
    // target.
    EXPECT_EQ(EvalSentryDuty(ship_, 100, 0, nullptr), 0);
    EXPECT_EQ(ship_->sim->secondTarget.Get(), near);
    ship_->sim->secondTarget = nullptr;
    // p1 300 widens the range to 30000 and takes in far as well. Two ships are found, so no second
    // target is set.
    EXPECT_EQ(EvalSentryDuty(ship_, 300, 0, nullptr), 0);
    EXPECT_EQ(ship_->sim->secondTarget.Get(), nullptr); // two found: no leader chosen
    (void)far;
    (void)missile;

    // Waiting for trouble: b = 300 - 3 x hull, plus (n - p2 + 1) x 100 / p2 with n >= p2.
    for (SceneItem* item : {far, missile, near})
        item->avatar->classFlags = 0x80 | 0x4;
    // The projectile flag keeps the missile out of the count even though it now carries the flags
    // searched for.
    missile->avatar->classFlags |= 0x20; // not counted
    struct Case {
        int32_t hull, p2, expected;
    };
    for (const Case c : {Case{100, 5, 100}, Case{90, 5, 70}, Case{90, 2, 20}, Case{90, 1, 0}, Case{0, 5, 100},
                         Case{50, 5, 0}, Case{90, 0, 0}}) {
        ship_->sim->hull = c.hull;
        EXPECT_EQ(EvalWaitForTrouble(ship_, 0x80, c.p2, nullptr), c.expected) << c.hull << " " << c.p2;
    }
}

TEST_F(OrdersTest, TheNearestHostileBecomesTheStatesFirstParameter)
{
    OrderSlot slot{};
    // With no hostile of mask 0x100 in range it scores 0 and writes no parameter.
    EXPECT_EQ(EvalNearestHostile(ship_, 0x100, 0, &slot), 0);
    SceneItem* foe = Ship(0, 0x100, 1000000);
    Ship(0, 0x100, 2500000);
    // The nearer of two foes, 1000000 away, scores 80, and its handle becomes the state's first
    // parameter.
    EXPECT_EQ(EvalNearestHostile(ship_, 0x100, 0, &slot), 80);
    EXPECT_EQ(slot.stateParameters[0], H(foe));
    // Once foe is moved to 6000000, the other one at 2500000 is nearest and scores 50.
    foe->sim->position.z = 6000000;
    slot = OrderSlot{};
    EXPECT_EQ(EvalNearestHostile(ship_, 0x100, 0, &slot), 50);
    EXPECT_EQ(EvalNearestHostile(ship_, 0x100, 0x100, &slot), 0);
}

// ---- Enemies

TEST_F(OrdersTest, EnemyMasksBySide)
{
    // One include-and-exclude mask per side, from 0 to 6; sides 1 and 4 differ from the rest.
    const uint32_t expected[7] = {0x40000044, 0x40001B04, 0x40000084, 0x40000084,
                                  0x40000044, 0x40000084, 0x40000084};
    for (int16_t side = 0; side < 7; ++side) {
        info_->side = side;
        EXPECT_EQ(EnemyClassMask(ship_), expected[side]) << side;
    }
}

// RateFromTable notes each candidate in the order it is rated and rates it from gRatings, 1.0 by
// default. gRated thus shows which items passed the masks.
std::map<const SceneItem*, float> gRatings;
std::vector<const SceneItem*> gRated;
float RateFromTable(SceneItem*, SceneItem* other, uint32_t)
{
    gRated.push_back(other);
    return gRatings.count(other) ? gRatings[other] : 1.0f;
}

TEST_F(OrdersTest, TheBestEnemyIsTheHighestRatedCandidate)
{
    gRatings.clear();
    gRated.clear();
    // Side 6: include 0x80, exclude 0x1040.
    info_->side = 6;
    // Of these only a and b are rated: notMarked lacks 0x4, excluded carries 0x1000, attacker
    // lacks 0x80, and noShip has no ship.
    SceneItem* a = Ship(0, 0x84);
    SceneItem* notMarked = Ship(0, 0x80);
    SceneItem* excluded = Ship(0, 0x84 | 0x1000);
    SceneItem* b = Ship(0, 0x84);
    SceneItem* attacker = Ship(0, 0x4);
    SceneItem* noShip = MakeItem();
    noShip->avatar->classFlags = 0x84;
    (void)notMarked;
    (void)excluded;

    gRatings = {{a, 3.0f}, {b, 3.0f}};
    // a and b tie at 3.0, and the first one rated wins.
    EXPECT_EQ(PickBestEnemyRatedBy(ship_, RateFromTable), a); // first on a tie
    EXPECT_EQ(ship_->sim->secondTarget.Get(), a);
    EXPECT_EQ(gRated, (std::vector<const SceneItem*>{a, b}));

    // The last attacker counts while the heat is above 50; the ignored item never.
    ship_->avatar->lockedOn = attacker;
    // A lock heat of exactly 50 leaves the attacker out of the candidates; 51 brings it in.
    ship_->avatar->lockedAmount = 50;
    gRated.clear();
    PickBestEnemyRatedBy(ship_, RateFromTable);
    EXPECT_EQ(gRated.size(), 2u);
    ship_->avatar->lockedAmount = 51;
    gRatings[attacker] = 5.0f;
    EXPECT_EQ(PickBestEnemyRatedBy(ship_, RateFromTable), attacker);
    // Even an attacker locked on above 50 is passed over once it is the ignored item.
    gTargetSearchIgnoredItem = attacker;
    EXPECT_EQ(PickBestEnemyRatedBy(ship_, RateFromTable), a);

    // Ratings of 0 or less never win: no leader then.
    gRatings = {{a, 0.0f}, {b, -1.0f}};
    // Both ratings are 0 or below, so no enemy is picked and the second target is cleared.
    EXPECT_EQ(PickBestEnemyRatedBy(ship_, RateFromTable), nullptr);
    EXPECT_EQ(ship_->sim->secondTarget.Get(), nullptr);
}

TEST_F(OrdersTest, FactionFlagsChooseTheOppositeFaction)
{
    gRatings.clear();
    // With no faction flag of its own, the ship rates neither faction's ship.
    info_->side = 4; // include nothing of its own, exclude 0x40
    SceneItem* sideB = Ship(0, 0x4 | 0x20000000);
    SceneItem* sideA = Ship(0, 0x4 | 0x10000000 | 0x40);
    gRated.clear();
    EXPECT_EQ(PickBestEnemyRatedBy(ship_, RateFromTable), nullptr);
    EXPECT_TRUE(gRated.empty());

    // Of faction B: faction A is the enemy, and the exclude mask becomes B
    // (so side 0x40 no longer excludes).
    ship_->avatar->classFlags = 0x20000000;
    EXPECT_EQ(PickBestEnemyRatedBy(ship_, RateFromTable), sideA);
    ship_->avatar->classFlags = 0x10000000;
    EXPECT_EQ(PickBestEnemyRatedBy(ship_, RateFromTable), sideB);
    // PickBestEnemy rates them by ThreatRating: the enemy faction's ship.
    EXPECT_EQ(PickBestEnemy(ship_), sideB);
}

// ---- The wing

TEST_F(OrdersTest, TheWingHoldsThirteenWhileThePlayersShipLives)
{
    std::vector<SceneItem*> ships;
    // Fourteen ships for a wing of kWingSlotCount, so ships[13] is left out at first.
    for (int i = 0; i < 14; ++i)
        ships.push_back(Ship(0, 0));
    for (SceneItem* s : ships)
        AddWingman(s);
    // A ship already in the wing does not take a second slot.
    AddWingman(ships[0]); // already in
    for (int i = 0; i < kWingSlotCount; ++i)
        EXPECT_EQ(gWingSlots[i].item, ships[i]);

    // A dead wingman is pruned and its slot taken again.
    gWingSlots[4].selected = 1;
    DeleteSceneItem(ships[4]);
    AddWingman(ships[13]);
    EXPECT_EQ(gWingSlots[4].item, ships[13]);
    EXPECT_EQ(gWingSlots[4].selected, 0);

    std::memset(gWingSlots, 0, sizeof gWingSlots);
    // While the player's ship is lost, AddWingman adds nothing.
    gPlayerShipLost = 255;
    AddWingman(ships[0]);
    EXPECT_EQ(gWingSlots[0].item, nullptr);
    gPlayerShipLost = 0;
}

TEST_F(OrdersTest, EachWingCommandSetsItsOrder)
{
    Texts();
    SceneItem* commander = Ship(0, 0);
    SceneItem* target = Ship(3, 0);
    target->sim->shipInfo->name = "Tgt";
    SceneItem* leader = Ship(2, 0);
    leader->sim->shipInfo->name = "Ldr";
    // The player's navigation target is what the wing escorts, defends or
    // docks with; its selected target the leader it attacks.
    commander->sim->secondTarget = target;
    commander->sim->target = leader;
    SceneItem* wing = Ship(3, 0);
    SceneItem* carrier = Ship(3, 0);
    AddDockPoint(carrier, kDockFree, 1, 0, 0, 0, 0, 0, 0, 50);
    // Both ends get a dock point so the wingman can be coupled to the carrier before each command.
    AddDockPoint(wing, kDockFree, 1, 0, 0, 0, 0, 0, 0, 10);

    struct Case {
        int32_t type;
        int32_t state;
        int32_t weight;
        const char* reply;
    };
    const Case cases[] = {
        {0, 0, 100, "t17"},
        {1, 43, 100, "t9"},
        {2, 45, 100, "on %sLdr"},
        {3, 27, 100, "def %sTgt"},
        {4, 42, 100, "esc %sTgt"},
        {5, 61, 100, "t13"},
        {6, 33, 100, "t14"},
        {7, 61, 0, "no target"},
        {8, 13, 100, "dock %sTgt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ClearOrderSlots(wing->sim->shipInfo);
        // Attacking takes a leader of another side, defending one of the own.
        leader->sim->shipInfo->side = c.type == 3 ? 3 : 2;
        // The style bits in 0x1C00 are reset so the flag checks below see only what this command
        // set.
        wing->sim->flags = kSimInUse | 0x800;
        wing->sim->target = nullptr;
        wing->sim->secondTarget = nullptr;
        // Every command but 7 undocks the wingman, so it is docked again before the next case.
        if (!FindDockedItem(wing, carrier)) {
            ASSERT_EQ(CoupleAtDockPoints(carrier, wing, NthDockPoint(carrier, 0, nullptr), NthDockPoint(wing, 0, nullptr), 0), 1);
        }
        ClearCallTrace();
        const int32_t n = GiveWingmanOrder(commander, wing, c.type);
        ASSERT_EQ(n, 1);
        const ShipInfo* w = wing->sim->shipInfo;
        EXPECT_STREQ(w->orders[1].name, "FollowPlayer");
        EXPECT_EQ(w->orders[1].evaluator, EvalDefault);
        EXPECT_EQ(w->orders[1].parameter1, 5);
        // Command 7 leaves the order at weight 0 with state 61.
        EXPECT_EQ(w->orders[1].weight, c.weight);
        EXPECT_EQ(w->currentOrder, 1);
        EXPECT_EQ(w->stateStack[0].stateId, c.state);
        EXPECT_STREQ(gWingReply, c.reply);
        // Every command but 7 takes the wingman off its carrier first.
        EXPECT_EQ(FindDockedItem(wing, carrier), c.type == 7 ? carrier : nullptr);
        switch (c.type) {
        case 1: EXPECT_EQ(w->stateStack[0].parameter1, H(commander)); break;
        case 2:
            EXPECT_EQ(wing->sim->secondTarget.Get(), leader);
            EXPECT_EQ(wing->sim->target.Get(), leader);
            EXPECT_EQ(wing->sim->flags & 0x1C00, 0x1C00u);
            break;
        case 3: EXPECT_EQ(wing->avatar->defended.Get(), target); break;
        case 4: EXPECT_EQ(w->stateStack[0].parameter1, H(target)); break;
        case 6:
            EXPECT_EQ(wing->sim->target.Get(), target);
            // The attack style, not the flight style (0x1000 alone).
            EXPECT_EQ(wing->sim->flags & 0x1C00, 0x1400u);
            break;
        case 8: EXPECT_EQ(wing->sim->target.Get(), target); break;
        default: break;
        }
    }

    // An escort of an item that is no ship.
    SceneItem* buoy = MakeItem();
    commander->sim->secondTarget = buoy;
    wing->avatar->label = "Wing";
    EXPECT_EQ(GiveWingmanOrder(commander, wing, 4), 1);
    EXPECT_EQ(wing->sim->shipInfo->stateStack[0].stateId, 49);
    EXPECT_EQ(wing->sim->target.Get(), buoy);
    EXPECT_STREQ(gWingReply, "esc %sWing");
}

TEST_F(OrdersTest, WingmenRefuseWhatTheyCannotDo)
{
    Texts();
    SceneItem* commander = Ship(0, 0);
    SceneItem* wing = Ship(3, 0);
    struct Case {
        const char* what;
        int16_t leaderSide; // -1: no leader
        bool target;
        int32_t type;
        const char* reply;
    };
    const Case cases[] = {
        {"attack the leader of the own side", 3, true, 2, "own side"},
        {"defend against another side", 2, true, 3, "other side"},
        {"no target to defend", 3, false, 3, "no target"},
        {"no target to dock with", -1, false, 8, "no target"},
        {"no leader to attack", -1, true, 2, "no leader"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh leader and target are made each case; a side of -1 means no leader at all.
        commander->sim->target = c.leaderSide >= 0 ? Ship(c.leaderSide, 0) : nullptr;
        commander->sim->secondTarget = c.target ? Ship(1, 0) : nullptr;
        ClearOrderSlots(wing->sim->shipInfo);
        EXPECT_EQ(GiveWingmanOrder(commander, wing, c.type), -1);
        EXPECT_STREQ(gWingReply, c.reply);
        // A refused command leaves slot 1 of the wingman without an evaluator.
        EXPECT_EQ(wing->sim->shipInfo->orders[1].evaluator, nullptr);
    }
    // A wingman without a ShipInfo refuses without a word.
    std::strcpy(gWingReply, "kept");
    // An item with no ShipInfo returns false and leaves the reply buffer as it was.
    EXPECT_FALSE(WingmanReply(commander, MakeItem(), 0));
    EXPECT_STREQ(gWingReply, "kept");
}

TEST_F(OrdersTest, CommandsGoToTheWingAndTheReplyNamesIt)
{
    // Replies go to the message log, which needs its font while it is set up.
    MessageLogFont font; // the replies go to the message log
    Texts();
    gTextTable[9] = "%sform up";
    SceneItem* commander = Ship(0, 0);
    SceneItem* a = Ship(0, 0);
    SceneItem* b = Ship(0, 0);
    a->sim->shipInfo->name = "A";
    b->sim->shipInfo->name = "B";
    AddWingman(a);
    AddWingman(b);
    char names[64];
    ListWingmenNames(names, sizeof names);
    // Names are joined with ", " and end with a single space.
    EXPECT_STREQ(names, "A, B ");

    // The game clock is the time stamped on each commanded slot.
    gFrameClock.gameClock = 1234;
    ClearCallTrace();
    CommandWingmen(commander, 1);
    EXPECT_EQ(gWingSlots[0].lastCommandType, 1);
    EXPECT_EQ(gWingSlots[1].lastCommandTime, 1234u);
    EXPECT_EQ(a->sim->shipInfo->stateStack[0].stateId, 43);
    EXPECT_STRNE(gMessageLogPendingText, "");

    // Selected wingmen only, and not one with a damaged crew.
    gWingSlots[0].selected = gWingSlots[1].selected = 1;
    // Crew damage 0x80 takes b out of the selected command, so b keeps its command type 1.
    b->sim->shipInfo->damage.capabilities = 0x80;
    CommandSelectedWingmen(commander, 5);
    EXPECT_EQ(gWingSlots[0].lastCommandType, 5);
    EXPECT_EQ(gWingSlots[1].lastCommandType, 1);

    // One at a time, in turn, past the damaged one.
    CommandNextWingman(commander, 6);
    EXPECT_EQ(gWingSlots[0].lastCommandType, 6);
    CommandNextWingman(commander, 0);
    EXPECT_EQ(gWingSlots[0].lastCommandType, 0);

    // A second docking command skips those already docking.
    commander->sim->secondTarget = Ship(0, 0);
    b->sim->shipInfo->damage.capabilities = 0;
    // b already carries a docking command, so a second docking order passes it by and its time
    // stays 0.
    gWingSlots[1].lastCommandType = 8;
    gWingSlots[1].lastCommandTime = 0;
    CommandWingmen(commander, 8);
    EXPECT_EQ(gWingSlots[0].lastCommandType, 8);
    EXPECT_EQ(gWingSlots[1].lastCommandTime, 0u);

    // Nothing while the player's ship is lost.
    guiClearMessageLog();
    gPlayerShipLost = 255;
    CommandWingmen(commander, 1);
    RegroupWingmen(commander);
    EXPECT_EQ(gWingSlots[0].lastCommandType, 8);
    EXPECT_STREQ(gMessageLogPendingText, "");
    gPlayerShipLost = 0;
    RegroupWingmen(commander);
    EXPECT_STRNE(gMessageLogPendingText, "");

    // An order that no wingman takes is answered with the refusal.
    gTextTable[15] = "No target selected.";
    commander->sim->secondTarget = nullptr;
    gWingSlots[0].lastCommandType = gWingSlots[1].lastCommandType = 1;
    guiClearMessageLog();
    CommandWingmen(commander, 3);
    EXPECT_EQ(gWingSlots[0].lastCommandType, 1);
    EXPECT_STREQ(gMessageLogPendingText, "No target selected.");
}

TEST_F(OrdersTest, TheReplyFormatterPutsOnlyTextsIntoItsPlaces)
{
    struct Case {
        const char* format;
        const char* first;
        const char* second;
        const char* expected;
    };
    // Only %s is filled, and only from the two texts: other conversions, %% and a lone trailing %
    // are copied as they stand. A %s inside a text is not expanded, and a missing text or format
    // gives an empty place.
    const Case cases[] = {
        {"%s, attacking %s", "%s", "Tgt", "%s, attacking Tgt"},
        {"%d %n %x %% %s%s%s", "A", "B", "%d %n %x %% AB"},
        {"trailing %", "A", "B", "trailing %"},
        {"100%%s %s", "A", "B", "100%%s A"},
        {"%s", nullptr, nullptr, ""},
        {nullptr, "A", "B", ""},
    };
    char out[64];
    for (const Case& c : cases)
        EXPECT_STREQ((FormatWingReply(out, sizeof out, c.format, c.first, c.second), out), c.expected) << c.expected;
    // Cut at the buffer.
    char small[6];
    // Cut to the buffer, it writes five characters plus the terminator and returns 5; the '!' is
    // lost.
    EXPECT_EQ(FormatWingReply(small, sizeof small, "%s!", "abcdefgh", nullptr), 5u);
    EXPECT_STREQ(small, "abcde");
}

} // namespace
