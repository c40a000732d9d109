// The gun platform, follower, escort, defence and test states on a
// view-backed world (their shots are real bolts): each takes its targets
// and fires at them.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "ai/aistate.h"
#include "ai/statesteps.h"
#include "ai/weapons.h"
#include "script/operands.h"
#include "script/symbols.h"
#include "tests/script/script_test_support.h"
#include "ui/hud.h"
#include "system/crand.h"
#include "tests/support/world_fixture.h"
#include "tests/view/view_fixture.h"
#include "world/messages.h"
#include "world/pools.h"
#include "world/scenelist.h"

using worldtest::MakeItem;
using worldtest::MakeShip;
using worldtest::SetFrameStep;

namespace {

class GuardStatesTest : public viewtest::ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        LoadAIStateTable();
        CRandSeed(3);
    }
    static SceneItem* ShipAt(float x, float z, uint32_t classFlags)
    {
        SceneItem* item = MakeItem();
        MakeShip(item)->skill = 100;
        item->sim->position = {x, 0.0, z};
        item->sim->matrix.m[12] = x;
        item->sim->matrix.m[14] = z;
        item->avatar->classFlags = classFlags;
        item->flags |= kItemObstacle; // solid, as every ship is
        return item;
    }
    // Runs the item's state stack for a few frames.
    static void Step(SceneItem* item, int frames)
    {
        while (frames-- > 0) {
            item->sim->flags &= ~kSimTurnOncePerFrame;
            RunAIStateStack(item, item->sim->shipInfo);
        }
    }
    // Turns the item a quarter round about y: its nose points along +x.
    static void FaceAlongX(SceneItem* item)
    {
        float* m = item->sim->matrix.m;
        m[0] = 0, m[1] = 0, m[2] = -1; // x axis
        m[8] = 1, m[9] = 0, m[10] = 0; // z axis (the nose)
    }
    // A forward PBC on the item, made its current mount as the script's
    // WEAPON statement does.
    static Weapon* ForwardGun(SceneItem* item)
    {
        const WeaponKindRow* row = WeaponKindTable;
        while (row->construct && std::strcmp(row->name, "PBC") != 0)
            ++row;
        Weapon* mount = row->construct ? row->construct(item, 0, 0, 0, row->name, 1) : nullptr;
        item->sim->currentWeapon = item->sim->weapons;
        return mount;
    }
    // Starts the state on the item's stack with the parameters.
    static void StartState(SceneItem* item, int16_t id, int32_t p1, int32_t p2)
    {
        ShipInfo* info = item->sim->shipInfo;
        ResetStateStack(info);
        info->stateStack[0].stateId = id;
        info->stateStack[0].parameter1 = p1;
        info->stateStack[0].parameter2 = p2;
        info->stateStack[0].subState = 1;
        info->stateStack[0].timerSlot = 5;
    }
    // Runs the item's state stack and mounts for up to `frames` frames, until
    // a shot is out; answers the shots.
    static int RunUntilAShot(SceneItem* item, int frames)
    {
        while (Shots() == 0 && frames-- > 0) {
            item->sim->flags &= ~kSimTurnOncePerFrame;
            RunAIStateStack(item, item->sim->shipInfo);
            UpdateWeaponMounts(item->sim->weapons, item);
        }
        return Shots();
    }
    // The shots out at the target.
    static int ShotsAt(const SceneItem* target)
    {
        int shots = 0;
        ForEachSceneItem([&](SceneItem* item) {
            shots += item->avatar->weapon != nullptr && item->sim->target.Get() == target;
            return true;
        });
        return shots;
    }
    static int Shots()
    {
        int shots = 0;
        ForEachSceneItem([&](SceneItem* item) {
            shots += item->avatar->weapon != nullptr;
            return true;
        });
        return shots;
    }
};

} // namespace

// The platform stands away from the world's origin and faces along +x, so
// that its own frame and the world's differ: its forward gun bears on the
// indie ship ahead of it, not on the navy ship behind it.
TEST_F(GuardStatesTest, ANavyGunPlatformFiresAtAnIndieShipComingAtIt)
{
    constexpr float kX = 300000.0f, kZ = 50000.0f;
    SceneItem* platform = ShipAt(kX, kZ, 0x4);
    FaceAlongX(platform);
    Weapon* mount = ForwardGun(platform);
    ASSERT_NE(mount, nullptr);
    SceneItem* indie = ShipAt(kX + 60000.0f, kZ, 0x4);
    SceneItem* navy = ShipAt(kX - 60000.0f, kZ, 0x4 | 0x400); // excluded by the navy's mask

    StartState(platform, 22, 4, 1216); // "NavyGunPlatform": include 4, exclude 1216
    EXPECT_GE(RunUntilAShot(platform, 200), 1);
    EXPECT_EQ(mount->target.Get(), indie);
    EXPECT_NE(mount->target.Get(), navy);
}

// A bolt carries its shooter's side bits, so it meets an indie platform's
// include mask; it is still no target: the gun takes the ship that fired.
TEST_F(GuardStatesTest, AnIndieGunPlatformAimsAtTheShipNotAtItsBolt)
{
    SceneItem* platform = ShipAt(0, 0, 0x4);
    Weapon* mount = ForwardGun(platform);
    ASSERT_NE(mount, nullptr);
    SceneItem* shooter = ShipAt(0, 80000.0f, 0x4 | 0x80);
    SceneItem* bolt = MakeItem(); // no SceneItem flag 0x200: a shot
    bolt->sim->position = {0.0, 0.0, 20000.0};
    bolt->sim->matrix.m[14] = 20000.0f;
    bolt->avatar->classFlags = 0x80 | 0x20;

    StartState(platform, 22, 640, 0); // "IndieGunPlatform": include 640
    Step(platform, 2);
    EXPECT_EQ(mount->target.Get(), shooter);
    EXPECT_NE(mount->target.Get(), bolt);
}

// Without masks in the order a platform leaves its own side alone: the
// masks follow its side, whatever kind of ship it is.
TEST_F(GuardStatesTest, APlatformWithDefaultMasksLeavesItsOwnSideAlone)
{
    struct Case {
        const char* name;
        int16_t kind, side;
        uint32_t friendBits, foeBits;
    };
    const Case cases[] = {
        {"side 1 freighter", 0, 1, 0x80, 0x100},
        {"side 0 station", 2, 0, 0x40, 0x100},
        {"side 1 station", 3, 1, 0x80, 0x200},
        {"alien platform", 4, 4, 0x400, 0x100},
        {"exercise platform", 4, 5, 0x800, 0x100},
        {"alliance platform", 4, 6, 0x1000, 0x100},
    };
    float x = 0.0f; // each case far from the others
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 1e7f;
        SceneItem* platform = ShipAt(x, 0, 0x4);
        platform->sim->shipInfo->kind = c.kind;
        platform->sim->shipInfo->side = c.side;
        Weapon* mount = ForwardGun(platform);
        ASSERT_NE(mount, nullptr);
        SceneItem* own = ShipAt(x, 20000.0f, 0x4 | c.friendBits);
        SceneItem* foe = ShipAt(x, 80000.0f, 0x4 | c.foeBits);
        StartState(platform, 22, 0, 0);
        Step(platform, 2);
        EXPECT_EQ(mount->target.Get(), foe);
        EXPECT_NE(mount->target.Get(), own);
    }
}

// The seeker leaves out excluded ships in its search, so an excluded ship
// nearer than a valid one does not leave it without prey.
TEST_F(GuardStatesTest, ASeekerPassesOverANearerExcludedShip)
{
    SceneItem* missile = ShipAt(0, 0, 0x10);
    SceneItem* excluded = ShipAt(0, 30000.0f, 0x8004 | 0x40);
    ForwardGun(excluded);
    SceneItem* prey = ShipAt(0, 90000.0f, 0x8004);
    ForwardGun(prey);
    StartState(missile, 64, 0, 0);
    Step(missile, 3);
    EXPECT_EQ(missile->sim->target.Get(), prey);
    EXPECT_EQ(missile->sim->secondTarget.Get(), prey);
}

// A wingman told to follow (state 43, the commander in parameter 1) keeps
// the order, and fires at whoever attacks the commander when that attacker
// lies ahead of it in its own frame, which differs from the world's.
TEST_F(GuardStatesTest, AFollowerKeepsItsCommanderAndFiresAtItsAttackerAhead)
{
    constexpr float kX = -200000.0f, kZ = 400000.0f;
    SceneItem* follower = ShipAt(kX, kZ, 0x4);
    FaceAlongX(follower);
    ASSERT_NE(ForwardGun(follower), nullptr);
    SceneItem* commander = ShipAt(kX - 40000.0f, kZ, 0x4);
    SceneItem* enemy = ShipAt(kX + 60000.0f, kZ, 0x4 | 0x400);
    commander->avatar->lockedOn = enemy;
    commander->avatar->lockedAmount = 1000;

    StartState(follower, 43, aistep::ItemParam(commander), 0);
    EXPECT_GE(RunUntilAShot(follower, 100), 1);
    const ShipInfo* info = follower->sim->shipInfo;
    EXPECT_EQ(info->stateStack[info->currentFrame].stateId, 43) << "the order stands: it has its commander";
}

// A wingman (state 43) flying in its commander's wake, both at the same
// velocity: close by it keeps station and only matches that velocity; left
// far behind (after a fight) it thrusts to close up again, though the
// commander lies well inside its weapons range.
TEST_F(GuardStatesTest, AFollowerFarBehindClosesUpAndOneCloseByKeepsStation)
{
    const struct {
        float behind;
        bool closes;
    } cases[] = {{20000.0f, false}, {150000.0f, true}, {400000.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behind);
        SceneItem* commander = ShipAt(0, c.behind, 0x4);
        SceneItem* follower = ShipAt(0, 0, 0x4);
        for (SceneItem* ship : {commander, follower})
            ship->sim->velocity = {0.0f, 0.0f, 50.0f};
        follower->sim->shipInfo->flightModel.turnTime = 0.5f; // a nimble fighter: a wide reach
        StartState(follower, 43, aistep::ItemParam(commander), 0);
        follower->sim->thrust = {};
        RunAIStateStack(follower, follower->sim->shipInfo);
        EXPECT_EQ(follower->sim->thrust.z > 0.0f, c.closes) << follower->sim->thrust.z;
        EXPECT_GT(follower->avatar->range, 150000.0f) << "its reach for an enemy stays wide";
        DeleteSceneItem(commander);
        DeleteSceneItem(follower);
    }
}

// A combat follower (state 42) of the navy forming on the ship named in
// parameter 1 fires at that ship's attacker ahead of it when the attacker
// is an enemy of the navy, and at the leader itself, off its nose, when
// the leader is one; never at a ship of its own side, nor at the player's
// ship, whatever its side (the player shooting the hostile the wing was
// told to follow).
TEST_F(GuardStatesTest, ACombatFollowerFiresAtTheEnemiesAtItsLeaderNeverAtThePlayer)
{
    constexpr float kX = 700000.0f, kZ = -300000.0f;
    constexpr uint32_t kNavy = 0x4 | 0x80, kBlack = 0x4 | 0x100;
    const struct {
        const char* attacker;
        uint32_t leaderFlags, attackerFlags;
        bool player, atAttacker, atLeader;
    } cases[] = {
        {"a ship of its own side", kNavy, kNavy, false, false, false},
        {"the player's ship", kBlack, kNavy, true, false, true},
        {"the player's ship of a side the navy fights", kBlack, kBlack, true, false, true},
        {"an enemy", kNavy, kBlack, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attacker);
        SceneItem* follower = ShipAt(kX, kZ, kNavy);
        follower->sim->shipInfo->side = 1;
        FaceAlongX(follower);
        ASSERT_NE(ForwardGun(follower), nullptr);
        SceneItem* leader = ShipAt(kX + 40000.0f, kZ + 15000.0f, c.leaderFlags);
        SceneItem* attacker = ShipAt(kX + 60000.0f, kZ, c.attackerFlags);
        gPlayerItem = c.player ? attacker : nullptr;
        leader->avatar->lockedOn = attacker;
        leader->avatar->lockedAmount = 1000;

        StartState(follower, 42, aistep::ItemParam(leader), 0);
        for (int frame = 0; frame < 200; ++frame) {
            leader->avatar->lockedAmount = 1000; // the attack goes on
            Step(follower, 1);
            UpdateWeaponMounts(follower->sim->weapons, follower);
        }
        EXPECT_EQ(ShotsAt(attacker) > 0, c.atAttacker) << ShotsAt(attacker);
        EXPECT_EQ(ShotsAt(leader) > 0, c.atLeader) << ShotsAt(leader);
        const ShipInfo* info = follower->sim->shipInfo;
        EXPECT_EQ(info->stateStack[info->currentFrame].stateId, 42);
        gPlayerItem = nullptr;
        ForEachSceneItem([](SceneItem* item) {
            if (item->avatar->weapon)
                DeleteSceneItem(item);
            return true;
        });
        for (SceneItem* ship : {follower, leader, attacker})
            DeleteSceneItem(ship);
    }
}

// A combat follower keeps station at twice the sum of the radii plus 50 000
// from its leader, moving with it: far off it closes, nearer than that it
// backs off, never flying at the leader itself.
TEST_F(GuardStatesTest, ACombatFollowerClosesToItsStationAndBacksOffInsideIt)
{
    const struct {
        float ahead;
        bool closes;
    } cases[] = {{20000.0f, false}, {45000.0f, false}, {80000.0f, true}, {400000.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ahead);
        SceneItem* leader = ShipAt(0, c.ahead, 0x4);
        SceneItem* follower = ShipAt(0, 0, 0x4);
        for (SceneItem* ship : {leader, follower}) {
            ship->sim->radius = 1000.0f;
            ship->sim->velocity = {0.0f, 0.0f, 50.0f};
        }
        StartState(follower, 42, aistep::ItemParam(leader), 0);
        follower->sim->thrust = {};
        RunAIStateStack(follower, follower->sim->shipInfo);
        EXPECT_EQ(follower->avatar->params[kParamSize], 54000);
        EXPECT_EQ(follower->sim->thrust.z > 0.0f, c.closes) << follower->sim->thrust.z;
        EXPECT_EQ(follower->sim->thrust.z < 0.0f, !c.closes) << follower->sim->thrust.z;
        DeleteSceneItem(leader);
        DeleteSceneItem(follower);
    }
}

// A combat follower whose leader is gone fights the best enemy, picked
// every 1.5 seconds, and tells the rest of its group (kind 5): at once,
// then when the enemy changes or 30 seconds on; never ships of other
// groups, nor the player's ship in its own group.
TEST_F(GuardStatesTest, ALeaderlessCombatFollowerTellsItsGroupWhomItFights)
{
    SetFrameStep(10);
    SceneItem* follower = ShipAt(0, 0, 0x4 | 0x80);
    follower->sim->shipInfo->side = 1;
    follower->sim->shipInfo->group = 3;
    SceneItem* mate = ShipAt(-30000.0f, 0, 0x4 | 0x80);
    mate->sim->shipInfo->group = 3;
    SceneItem* stranger = ShipAt(30000.0f, 0, 0x4 | 0x80);
    stranger->sim->shipInfo->group = 4;
    // The player's ship in the group: its weapons target is the player's
    // choice, never told.
    SceneItem* player = ShipAt(0, -30000.0f, 0x4 | 0x80);
    player->sim->shipInfo->group = 3;
    gPlayerItem = player;
    SceneItem* enemy = ShipAt(0, 80000.0f, 0x4 | 0x100);
    for (SceneItem* ship : {follower, mate, stranger, player})
        ship->receiver = AllocReceiver();
    StartState(follower, 42, 0, 0);

    Step(follower, 1);
    EXPECT_EQ(follower->sim->secondTarget.Get(), enemy);
    EXPECT_EQ(ReceiverPendingCount(mate->receiver), 1);
    EXPECT_EQ(ReceiverPendingCount(stranger->receiver), 0);
    EXPECT_EQ(ReceiverPendingCount(follower->receiver), 0);
    EXPECT_EQ(ReceiverPendingCount(player->receiver), 0);
    // The same enemy picked again within 30 seconds: nothing more to tell.
    Step(follower, 298);
    EXPECT_EQ(ReceiverPendingCount(mate->receiver), 1);
    Step(follower, 2);
    EXPECT_EQ(ReceiverPendingCount(mate->receiver), 2);
    // A new enemy, nearer and attacking: told at its next pick.
    SceneItem* raider = ShipAt(0, 40000.0f, 0x4 | 0x100);
    follower->avatar->lockedOn = raider;
    follower->avatar->lockedAmount = 1000;
    Step(follower, 15);
    EXPECT_EQ(follower->sim->secondTarget.Get(), raider);
    EXPECT_EQ(ReceiverPendingCount(mate->receiver), 3);
    EXPECT_EQ(ReceiverPendingCount(player->receiver), 0);
    gPlayerItem = nullptr;
}

// A defence-net gun, as its order starts, marks the base the mission names
// as "INDIEBase" on the HUD, once; without that base it marks nothing.
TEST_F(GuardStatesTest, ADefenceNetGunMarksTheIndieBaseOnTheHudAsItStarts)
{
    BeginScriptTest();
    ClearHudList();
    SceneItem* gun = ShipAt(50000, 0, 0x104);
    StartState(gun, 23, 132, 0);
    gun->sim->shipInfo->stateStack[0].subState = 0;
    RunAIStateStack(gun, gun->sim->shipInfo);
    EXPECT_EQ(gHud.count, 0) << "no base named";

    SceneItem* base = ShipAt(0, 300000, 0x104);
    ScriptSymbol* symbol = AddScriptSymbol("INDIEBase", nullptr, 0);
    ASSERT_NE(symbol, nullptr);
    symbol->type = kSymbolSceneItem;
    SetSymbolObject(symbol, base);
    StartState(gun, 23, 132, 0);
    gun->sim->shipInfo->stateStack[0].subState = 0;
    for (int frame = 0; frame < 3; ++frame)
        RunAIStateStack(gun, gun->sim->shipInfo);
    ASSERT_EQ(gHud.count, 1);
    EXPECT_EQ(gHud.list[0]->subject, base);
    EXPECT_EQ(gHud.list[0]->segmentCount, 9) << "the position marker's nine lines";
    ClearHudList();
    EndScriptTest();
}

// The test state (9) turns its first mount onto its target and fires once
// the target is in the mount's arc: a target dead ahead is fired at, one
// off to the side is turned toward first.
TEST_F(GuardStatesTest, TheTestingStateTurnsItsMountOntoTheTargetAndFiresWhenItBears)
{
    SceneItem* shooter = ShipAt(0, 0, 0x4);
    Weapon* mount = ForwardGun(shooter);
    ASSERT_NE(mount, nullptr);
    SceneItem* side = ShipAt(60000, 0, 0x4);
    shooter->sim->target = side;
    StartState(shooter, 9, 0, 0);
    shooter->sim->flags &= ~kSimTurnOncePerFrame;
    RunAIStateStack(shooter, shooter->sim->shipInfo);
    EXPECT_EQ(Shots(), 0) << "the target lies outside the arc";
    EXPECT_NE(shooter->yawDemand, 0.0f) << "it turns toward it";

    SceneItem* ahead = ShipAt(0, 60000, 0x4);
    shooter->sim->target = ahead;
    EXPECT_GE(RunUntilAShot(shooter, 20), 1);
}

// The aggressive escort (51) turns toward the leader its parameter 2 names
// even when it keeps station close by, and once aligned fires at whoever
// attacks that leader. Its turn used to come after the station keeping,
// whose own turn had spent the frame's one turn: it never turned.
TEST_F(GuardStatesTest, AnAggressiveEscortTurnsTowardItsLeaderAndFiresAtTheLeadersAttackerWhenAnEnemy)
{
    constexpr int16_t kSide = 2;        // fights ships of class 0x80
    constexpr uint32_t kEnemy = 0x80;   // a ship of a side it fights
    constexpr uint32_t kFriend = 0x400; // one it does not
    SceneItem* escort = ShipAt(0, 0, 0x4);
    escort->sim->shipInfo->side = kSide;
    ASSERT_NE(ForwardGun(escort), nullptr);
    SceneItem* leader = ShipAt(50000, 0, 0x4); // off to the side, within range
    StartState(escort, 51, 0, aistep::ItemParam(leader));
    escort->sim->flags &= ~kSimTurnOncePerFrame;
    EXPECT_EQ(RunAIStateStack(escort, escort->sim->shipInfo), 51);
    EXPECT_EQ(escort->sim->secondTarget.Get(), leader);
    EXPECT_TRUE(escort->yawDemand != 0.0f || escort->pitchDemand != 0.0f || escort->rollDemand != 0.0f);

    // Dead ahead: aligned, it fires at the leader's attacker beyond it when
    // that is an enemy, and holds its fire on a friend who struck the
    // leader by mischance.
    SceneItem* ahead = ShipAt(0, 50000, 0x4);
    SceneItem* attacker = ShipAt(0, 90000, 0x4 | kFriend);
    ahead->avatar->lockedOn = attacker;
    ahead->avatar->lockedAmount = 1000;
    escort->sim->secondTarget = nullptr;
    StartState(escort, 51, 0, aistep::ItemParam(ahead));
    EXPECT_EQ(RunUntilAShot(escort, 20), 0) << "a friend";
    attacker->avatar->classFlags = 0x4 | kEnemy;
    EXPECT_GE(RunUntilAShot(escort, 20), 1) << "an enemy";
}

// The rotating defence (29) gives its two hard points enemy targets and
// fires one stream at the first, its aim swept round the ship's X axis a
// degree a tick.
TEST_F(GuardStatesTest, TheRotatingDefenceSweepsOneStreamOfFireAtItsHardPointsTarget)
{
    SceneItem* keeper = ShipAt(0, 0, 0x4);
    ASSERT_NE(ForwardGun(keeper), nullptr);
    ShipInfo* info = keeper->sim->shipInfo;
    info->hardPointCount = 2;
    info->hardPoints[0].condition = info->hardPoints[1].condition = 100;
    SceneItem* raider = ShipAt(0, 60000, 0x4 | 0x40000000);
    SetFrameStep(10);
    StartState(keeper, 29, 0, 0);
    EXPECT_GE(RunUntilAShot(keeper, 20), 1);
    EXPECT_EQ(info->hardPoints[0].target.Get(), raider);
    const int32_t swept = info->stateStack[0].timers[0];
    EXPECT_GT(swept, 0);
    keeper->sim->flags &= ~kSimTurnOncePerFrame;
    RunAIStateStack(keeper, info);
    EXPECT_EQ(info->stateStack[0].timers[0], (swept + 10) % 360);
}
