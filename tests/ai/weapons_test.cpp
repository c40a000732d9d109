// Weapon mounts and firing: every kind's settings against its table row,
// the arc test over direction codes, offsets and classes, FireWeapon's
// answers and reloads, the lead, the launch routines and automatic fire.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ai/combat.h"
#include "ai/docking.h"
#include "ai/weapons.h"
#include "view/markerlights.h"
#include "screens/bridge.h"
#include "ui/contacts.h"
#include "ui/shiplog.h"
#include "world/playerinput.h"
#include "script/configstatements.h"
#include "script/interpreter.h"
#include "system/calltrace.h"
#include "system/crand.h"
#include "system/frameclock.h"
#include "tests/support/effects_probe.h"
#include "tests/support/world_fixture.h"
#include "tests/view/view_fixture.h"
#include "view/cameras.h"
#include "world/behaviours.h"
#include "world/itemmessages.h"
#include "world/messages.h"
#include "world/physics.h"
#include "world/playerinput.h"
#include "world/pools.h"
#include "world/responses.h"
#include "world/scenelist.h"
#include "world/shipsystems.h"

using worldtest::MakeItem;
using worldtest::MakeShip;

namespace {

// The class bit a fired bolt carries: ABoltCarriesItsShooter expects the bolt's class flags to be
// its shooter's 0x100 bit joined with this one.
constexpr uint32_t kBolt = 0x20;

// The view runs (over a memory frame) so that shots and launchers get their
// emitters and parts as in the game.
class WeaponsTest : public viewtest::ViewTest {
protected:
    // Resets the globals that FireWeapon and the arc checks read (player input, cut-scene,
    // constant fire, station, the player's bolt-mount count), so no test starts from another's
    // values. It then gives each test one ship at skill 100; that skill is what lets WithSkill100
    // expect a shot exactly on the lead point.
    void SetUp() override
    {
        ViewTest::SetUp();
        gPlayerInput = PlayerInput{};
        gScriptMission.cutScene = 0;
        gConstantFire = 0;
        CurrentStation = 0;
        gPlayerBoltMounts = 0;
        // ship_ is the default owner for Mount and the shooter in most FireWeapon calls below.
        ship_ = MakeItem();
        MakeShip(ship_)->skill = 100;
    }
    void TearDown() override
    {
        // Several tests point these at items of their own, so they are cleared before the view
        // fixture tears down; the cut-scene flag and station go back to 0 as in SetUp.
        gPlayerItem = gControlledItem = nullptr;
        gScriptMission.cutScene = 0;
        CurrentStation = 0;
        ViewTest::TearDown();
    }
    // An item at a place, at rest.
    static SceneItem* ItemAt(float x, float y, float z)
    {
        SceneItem* item = MakeItem();
        // Both the position and the translation part of the matrix (elements 12 to 14) are set, so
        // the two agree wherever the place is read.
        item->sim->position = {x, y, z};
        item->sim->matrix.m[12] = x;
        item->sim->matrix.m[13] = y;
        item->sim->matrix.m[14] = z;
        return item;
    }
    // The items that fired shots left in the scene (class bolt or missile).
    static std::vector<SceneItem*> Shots()
    {
        std::vector<SceneItem*> shots;
        // Keeps each scene item whose avatar has a weapon set: fired bolts and launched munitions
        // carry the mount that made them, so this list is the shots in the scene.
        ForEachSceneItem([&](SceneItem* item) {
            if (item->avatar->weapon)
                shots.push_back(item);
            return true;
        });
        return shots;
    }
    // Makes a mount of the kind named in the kinds table.
    Weapon* Mount(const char* kind, int16_t code = 1, SceneItem* item = nullptr)
    {
        // Walks WeaponKindTable up to the row with no constructor that ends it, matching the kind
        // by exact name. The row's constructor builds the mount at offset 0, 0, 0 with the given
        // direction code, on the given item or on ship_ when none is given.
        for (const WeaponKindRow* row = WeaponKindTable; row->construct; ++row)
            if (std::strcmp(row->name, kind) == 0)
                return row->construct(item ? item : ship_, 0, 0, 0, row->name, code);
        // An unknown kind fails the test with its name and gives null, so a caller's ASSERT_NE
        // stops there.
        ADD_FAILURE() << kind;
        return nullptr;
    }
    SceneItem* ship_ = nullptr;
};

// ---- Kinds ------------------------------------------------------------------

TEST_F(WeaponsTest, EveryBoltKindTakesTheSettingsOfItsRow)
{
    // One row of expected settings for a bolt kind, compared field by field with what its
    // constructor sets.
    struct Row {
        const char* kind;
        int32_t damage, penetration;
        float reload, range, speed;
        int16_t life;
        int32_t colourVariant;
        uint32_t flags;
    };
    const Row rows[] = {
        {"PBC", 150, 55, 100, 200000, 600000, 400, 0, 0x30},
        {"PBC HEV", 270, 110, 125, 250000, 600000, 400, 1, 0x30},
        {"PBC LITE", 30, 25, 250, 300000, 600000, 400, 0, 0x30},
        {"PBC GTL", 180, 55, 50, 500000, 450000, 400, 3, 0x30},
        {"PBC FAR", 180, 55, 50, 500000, 750000, 800, 2, 0x30},
        {"PBC SLO", 315, 110, 1000, 250000, 900000, 400, 1, 0x30},
        {"PBC XL", 6470, 160, 125, 2750000, 900000, 400, 5, 0x5030},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        // Every kind is mounted with code 0x213, and the mount must keep that whole code, arc
        // classes included, in directionCode.
        Weapon* w = Mount(r.kind, 0x213);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->name, r.kind);
        // Bolt kinds are weapon class 0, with flags 0x30 for every kind in the table but the XL,
        // whose flags are 0x5030.
        EXPECT_EQ(w->weaponClass, 0);
        EXPECT_EQ(w->flags, r.flags);
        EXPECT_EQ(w->damage, r.damage);
        EXPECT_EQ(w->penetration, r.penetration);
        EXPECT_EQ(w->control0, 0);
        EXPECT_EQ(w->control3, 3);
        EXPECT_EQ(w->reload, r.reload);
        EXPECT_EQ(w->range, r.range);
        EXPECT_EQ(w->speed, r.speed);
        EXPECT_EQ(w->life, r.life);
        EXPECT_EQ(w->colourVariant, r.colourVariant);
        EXPECT_EQ(w->directionCode, 0x213);
        // A new mount starts with a 360-degree arc width, no aim reference, no reload pending, no
        // launch routine and no power system; with no system its reload counts at full power (see
        // the "full power" case).
        EXPECT_EQ(w->arcWidth, 360.0f);
        EXPECT_EQ(w->aimReference, nullptr);
        EXPECT_EQ(w->reloadTimer, 0.0f);
        EXPECT_EQ(w->launch, nullptr);
        EXPECT_EQ(w->system, nullptr);
    }
}

TEST_F(WeaponsTest, EveryLauncherKindTakesTheSettingsOfItsRow)
{
    struct Row {
        const char* kind;
        int16_t weaponClass;
        uint32_t flags;
        float reload, speed, magazineReload;
        int16_t rounds, size, magazines;
        float acceleration, secondThrust, yaw, pitch, roll;
        int16_t life;
        int32_t damage, penetration;
    };
    const Row rows[] = {
        {"MAG - SEEKER", 3, 0x8d0, 300, 20000, 400, 4, 4, 3, 36000, 24000, 0, 120, 800, 2000, 180, 65},
        {"MAG - DISRUPTOR", 3, 0x8d0, 300, 20000, 400, 1, 2, 4, 24000, 10, 0, 120, 800, 2000, 180, 65},
        {"MAG - ECM FLARE", 3, 0xc8d0, 100, 25000, 900, 2, 2, 3, 12000, 12000, 120, 120, 120, 2000, 180, 65},
        {"MAG - LDSI", 4, 0x1c8d0, 100, 4000, 600, 3, 3, 1, 24000, 10, 0, 800, 800, 6000, 180, 65},
        {"MAG - PROBE", 5, 0x8d0, 100, 15000, 600, 2, 2, 1, 12000, 12000, 120, 120, 120, 0, 180, 65},
        {"MAG - REC PROBE", 5, 0x8d0, 100, 75000, 600, 2, 2, 1, 24000, 24000, 120, 120, 120, 0, 180, 65},
        {"MAG - REM MISSILE", 5, 0x8d0, 100, 75000, 600, 2, 2, 1, 24000, 24000, 120, 120, 120, 0, 180, 65},
        {"MAG - MINE", 5, 0x108d0, 100, 15000, 600, 3, 3, 1, 12000, 12000, 120, 120, 120, 0, 180, 65},
        {"AM RELEASE", 6, 0x850, 100, 17000, 600, 1, 4, 4, 12000, 12000, 120, 120, 120, 2000, 800000, 160},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        // Launchers are mounted with code 5, the code SetupFiringArc turns to face astern.
        Weapon* w = Mount(r.kind, 5);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->name, r.kind);
        EXPECT_EQ(w->weaponClass, r.weaponClass);
        EXPECT_EQ(w->flags, r.flags);
        EXPECT_EQ(w->reload, r.reload);
        EXPECT_EQ(w->speed, r.speed);
        // A launcher keeps its magazine reload in the range field: the "magazine change" case in
        // ReloadsFollowPowerHandsAndMagazines sets range to 250 and gets a 250 reload timer.
        EXPECT_EQ(w->range, r.magazineReload);
        EXPECT_EQ(w->rounds, r.rounds);
        EXPECT_EQ(w->magazineSize, r.size);
        EXPECT_EQ(w->magazines, r.magazines);
        EXPECT_EQ(w->acceleration, r.acceleration);
        EXPECT_EQ(w->secondThrust, r.secondThrust);
        EXPECT_EQ(w->yawRate, r.yaw);
        EXPECT_EQ(w->pitchRate, r.pitch);
        EXPECT_EQ(w->rollRate, r.roll);
        EXPECT_EQ(w->life, r.life);
        EXPECT_EQ(w->damage, r.damage);
        EXPECT_EQ(w->penetration, r.penetration);
        EXPECT_EQ(w->directionCode, 5);
        // Every launcher kind in the table gets a launch routine except AM RELEASE, which is left
        // with none.
        EXPECT_EQ(w->launch == nullptr, std::strcmp(r.kind, "AM RELEASE") == 0);
    }
}

TEST_F(WeaponsTest, LaunchersTakeTheirMunitionsShapeLoadedOnce)
{
    // The munition shapes are copied from the source tree into zqk/resource/shapes under the view
    // fixture's scratch directory, so that building a launcher finds them.
    const std::filesystem::path shapes = std::filesystem::path(KV_SOURCE_DIR) / "data/zqk/resource/shapes";
    std::filesystem::create_directories(scratch / "zqk/resource");
    std::filesystem::copy(shapes, scratch / "zqk/resource/shapes");
    const Weapon* seeker = Mount("MAG - SEEKER");
    const Weapon* flare = Mount("MAG - ECM FLARE");
    ASSERT_NE(seeker->shape, nullptr);
    // Seeker and flare hold the same shape pointer: the missile shape is loaded once and handed to
    // both mounts.
    EXPECT_EQ(flare->shape, seeker->shape); // the same missile shape
    // Each of the other munitions has a shape of its own, distinct from the missile's and with at
    // least one face.
    for (const char* kind : {"MAG - LDSI", "MAG - PROBE", "MAG - MINE"}) {
        SCOPED_TRACE(kind);
        const Weapon* w = Mount(kind);
        ASSERT_NE(w->shape, nullptr);
        EXPECT_NE(w->shape, seeker->shape);
        EXPECT_GT(w->shape->nfaces, 0);
    }
}

TEST_F(WeaponsTest, MountsJoinTheListInOrderAndArmTheItem)
{
    // The ship is made the player's so that its PBC mount counts toward gPlayerBoltMounts.
    gPlayerItem = ship_;
    Weapon* a = Mount("PBC");
    Weapon* b = Mount("MAG - SEEKER");
    Weapon* c = Mount("PBC HEV");
    // Mounts are appended: the item's list head stays the first, each new mount links back to the
    // one before it, and gLastWeapon follows the newest.
    EXPECT_EQ(ship_->sim->weapons, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->previous, b);
    EXPECT_EQ(gLastWeapon, c);
    // Adding mounts sets bit 0x8000 in the owner's class flags.
    EXPECT_NE(ship_->avatar->classFlags & 0x8000, 0u);
    // Only the exact name "PBC" counts: the PBC HEV and the launcher leave the count at 1.
    EXPECT_EQ(gPlayerBoltMounts, 1); // "PBC" mounts of the player's ship only
}

TEST_F(WeaponsTest, AnIonCannonIsAPbcNamedPbcInAPlasmaCloud)
{
    // Row 9 is the PBC ION row, checked by name next; its constructor is called with offsets 1, 2,
    // 3 and code 1.
    Weapon* w = WeaponKindTable[9].construct(ship_, 1, 2, 3, "PBC ION", 1);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(WeaponKindTable[9].name, "PBC ION");
    // The mount takes the plain PBC name and the PBC row's damage of 150, and the owner's radius
    // is set to 9000.
    EXPECT_STREQ(w->name, "PBC");
    EXPECT_EQ(w->damage, 150);
    EXPECT_EQ(ship_->sim->radius, 9000.0f);
    int emitters = 0;
    // Counts the direct children of the owner's root part that have an emitter; the ion cannon
    // adds two.
    for (TDP* t = ship_->avatar->root->firstChild; t; t = t->nextSibling)
        emitters += t->emitter != nullptr;
    EXPECT_EQ(emitters, 2);
}

TEST_F(WeaponsTest, AnEcmFlareLauncherMarksItsOwnerAsCarryingCountermeasures)
{
    // Bit 8 of the owner's ShipInfo flags is clear on a new ship and set once the flare launcher
    // is mounted.
    EXPECT_EQ(ship_->sim->shipInfo->flags & 8u, 0u);
    Mount("MAG - ECM FLARE");
    EXPECT_NE(ship_->sim->shipInfo->flags & 8u, 0u);
}

TEST_F(WeaponsTest, AFullPoolAddsNoMount)
{
    // One mount is made first so the list has a head to compare against afterwards.
    Weapon* first = Mount("PBC");
    // Takes every free slot of the weapon pool; the loop ends when AllocWeapon returns null.
    while (AllocWeapon()) {
    }
    // The fixture's record of fatal stops is cleared before the refused mounts are tried.
    worldtest::ClearFatalStops();
    // With the pool empty both a bolt kind and a launcher kind give null and leave the list head,
    // its single link and gLastWeapon as they were.
    EXPECT_EQ(Mount("PBC"), nullptr);
    EXPECT_EQ(Mount("MAG - SEEKER"), nullptr);
    EXPECT_EQ(ship_->sim->weapons, first);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_EQ(gLastWeapon, first);
}

TEST_F(WeaponsTest, NthWeaponCountsFromOneAndStopsAtTheLast)
{
    // A null list gives null for any count.
    EXPECT_EQ(NthWeapon(nullptr, 1), nullptr);
    Weapon* a = Mount("PBC");
    Weapon* b = Mount("PBC");
    Weapon* c = Mount("PBC");
    // Counting starts at 1 and treats 0 as 1; any count past the end returns the last mount, never
    // null.
    EXPECT_EQ(NthWeapon(a, 0), a);
    EXPECT_EQ(NthWeapon(a, 1), a);
    EXPECT_EQ(NthWeapon(a, 2), b);
    EXPECT_EQ(NthWeapon(a, 3), c);
    EXPECT_EQ(NthWeapon(a, 9), c);
}

TEST_F(WeaponsTest, FreeItemWeaponsGivesEveryMountBack)
{
    Weapon* a = Mount("PBC");
    Weapon* b = Mount("MAG - SEEKER");
    // Each mount on the item's list, bolt and launcher alike, loses its in-use flag.
    FreeItemWeapons(ship_);
    EXPECT_EQ(a->flags & kWeaponInUse, 0u);
    EXPECT_EQ(b->flags & kWeaponInUse, 0u);
}

// ---- Codes and arcs ---------------------------------------------------------

TEST_F(WeaponsTest, DirectionTablesAndInvalidCodesReadAsAhead)
{
    // Code 3 points along −x at 85 degrees and code 7 sits at 275; code 9 has no forward part and
    // angle 0.
    EXPECT_EQ(DirectionCodeVector(3).x, -1.0f);
    EXPECT_EQ(DirectionCodeVector(9).z, 0.0f);
    EXPECT_EQ(DirectionAngle(3), 85.0f);
    EXPECT_EQ(DirectionAngle(7), 275.0f);
    EXPECT_EQ(DirectionAngle(9), 0.0f);
    // Codes 11, 15 and 0x40B (low bits 11) are outside the tables. They give a vector straight
    // ahead, angle 0, and distance 1 to sector 1 as code 0 does, and an arc that takes a point
    // ahead but not one to the left.
    for (int16_t code : {11, 15, 0x40B}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(DirectionCodeVector(code).z, 1.0f);
        EXPECT_EQ(DirectionAngle(code), 0.0f);
        EXPECT_EQ(SectorDistance(code, 1), 1);
        EXPECT_TRUE(WeaponInFiringArc(ship_, 0, 0, 1000, code, nullptr));
        EXPECT_FALSE(WeaponInFiringArc(ship_, -1000, 0, 0, code, nullptr));
    }
}

TEST_F(WeaponsTest, EachDirectionCodeAcceptsOnlyItsOwnSideAndAllRoundAcceptsEverything)
{
    // 707 on two axes makes an offset of about 1000 at 45 degrees, halfway between two main
    // directions.
    const float k = 707.0f;
    struct Offset {
        const char* name;
        float x, y, z;
    };
    const Offset offsets[] = {
        {"ahead", 0, 0, 1000},
        {"ahead left", -k, 0, k},
        {"left", -1000, 0, 0},
        {"behind left", -k, 0, -k},
        {"behind", 0, 0, -1000},
        {"behind right", k, 0, -k},
        {"right", 1000, 0, 0},
        {"ahead right", k, 0, k},
        {"up", 0, 1000, 0},
        {"down", 0, -1000, 0},
    };
    // Which offset each code accepts: code 0 and 1 ahead, 2..8 round to the
    // right, 9 every one.
    const int accepts[10] = {0, 0, 1, 2, 3, 4, 5, 6, 7, -1};
    for (int16_t code = 0; code <= 9; ++code) {
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(std::string("code ") + std::to_string(code) + ", " + offsets[i].name);
            const Offset& o = offsets[i];
            // A code accepts exactly its one offset, so each side refuses its neighbours 45
            // degrees away.
            const bool expected = accepts[code] < 0 || accepts[code] == i;
            // Passing no weapon applies no range limit, so only the arc decides.
            EXPECT_EQ(WeaponInFiringArc(ship_, o.x, o.y, o.z, code, nullptr), expected);
        }
    }
}

TEST_F(WeaponsTest, ArcClassesBoundTheSideAndVerticalSlopes)
{
    struct Case {
        const char* what;
        int16_t classes; // bits 4-11 of the code, direction ahead
        float x, y, z;
        bool accepted;
    };
    // Offsets such as 342, 940 lie about 20 degrees off the nose, 985, 174 about 80, and 35, 1000
    // about 2; the y cases test the vertical slope y/z against the vertical class.
    const Case cases[] = {
        {"20 degrees aside, 30-degree class", 0x000, 342, 0, 940, true},
        {"20 degrees aside, 15-degree class", 0x040, 342, 0, 940, false},
        {"20 degrees aside, 3-degree class", 0x030, 342, 0, 940, false},
        {"80 degrees aside, half-space class", 0x020, 985, 0, 174, true},
        {"80 degrees aside, 30-degree class", 0x000, 985, 0, 174, false},
        {"2 degrees aside, 3-degree class", 0x030, 35, 0, 1000, true},
        {"3-degree class, too steep", 0x030, 0, 100, 1000, false},
        {"slope 0.5, default vertical", 0x000, 0, 500, 1000, true},
        {"slope 0.5, 15-degree vertical", 0x400, 0, 500, 1000, false},
        {"slope -2, 75-degree vertical", 0x300, 0, -2000, 1000, true},
        {"slope -2, default vertical", 0x000, 0, -2000, 1000, false},
        {"up, upper half", 0x100, 0, 5000, 1, true},
        {"down, upper half", 0x100, 0, -1, 1000, false},
        {"down, lower half", 0x200, 0, -5000, 1, true},
        {"up, lower half", 0x200, 0, 1, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each class set is ORed with direction code 1, so only the arc classes differ between
        // cases.
        EXPECT_EQ(WeaponInFiringArc(ship_, c.x, c.y, c.z, static_cast<int16_t>(c.classes | 1), nullptr), c.accepted);
    }
}

TEST_F(WeaponsTest, AnAiBoltRefusesTwiceItsRangeButThePlayerAndConstantFireHaveNoLimit)
{
    // The PBC's range is 200,000 and an AI bolt is refused from twice that: 400,000 refused and
    // 399,990 accepted put the cut between them.
    Weapon* gun = Mount("PBC"); // range 200,000
    EXPECT_FALSE(WeaponInFiringArc(ship_, 0, 0, 400000, 1, gun));
    EXPECT_TRUE(WeaponInFiringArc(ship_, 0, 0, 399990, 1, gun));
    EXPECT_TRUE(WeaponInFiringArc(ship_, 0, 0, 400000, 1, nullptr)); // no weapon, no limit
    // Constant fire at 255 lifts the limit; it goes back to 0 before the controlled-item check.
    gConstantFire = 255;
    EXPECT_TRUE(WeaponInFiringArc(ship_, 0, 0, 400000, 1, gun));
    gConstantFire = 0;
    // The controlled item's shots have no range limit, even at 1e7.
    gControlledItem = ship_;
    EXPECT_TRUE(WeaponInFiringArc(ship_, 0, 0, 1.0e7f, 1, gun));
}

TEST_F(WeaponsTest, TheControlledItemAtTheWeaponsStationAimsOverTheWholeForwardHalf)
{
    // As controlled item but away from station 3, the ordinary arc holds: 80 degrees aside and a
    // slope of 3 are both refused.
    gControlledItem = ship_;
    EXPECT_FALSE(WeaponInFiringArc(ship_, 985, 0, 174, 1, nullptr));
    EXPECT_FALSE(WeaponInFiringArc(ship_, 0, 3000, 1000, 1, nullptr));
    // At station 3 the controlled item's arc opens to the forward half and takes both.
    CurrentStation = 3;
    EXPECT_TRUE(WeaponInFiringArc(ship_, 985, 0, 174, 1, nullptr));
    EXPECT_TRUE(WeaponInFiringArc(ship_, 0, 3000, 1000, 1, nullptr));
    EXPECT_FALSE(WeaponInFiringArc(ship_, 0, 0, -1000, 1, nullptr)); // still not behind
    // A second item, not controlled, keeps its ordinary arc at station 3.
    SceneItem* other = ItemAt(0, 0, 0);
    EXPECT_FALSE(WeaponInFiringArc(other, 985, 0, 174, 1, nullptr)); // the AI keeps its arc
}

TEST_F(WeaponsTest, TheArcLimitsComeFromTheCodesVerticalAndHorizontalClasses)
{
    // Expected limits in the order upper, lower, left, right, then four whole-degree limits; all
    // are compared exactly.
    struct Case {
        int16_t code;
        ArcLimits expected;
    } cases[] = {
        {0x121, {0.98f, 0.0f, -0.95f, 0.95f, {69, 0, 69, -69}}},
        {0x235, {0.0f, -0.98f, -0.052f, 0.052f, {0, -69, 3, -3}}},
        {0x341, {0.98f, -0.98f, -0.259f, 0.259f, {69, -69, 14, -14}}},
        {0x441, {0.259f, -0.259f, -0.259f, 0.259f, {14, -14, 14, -14}}},
        {0x001, {0.5f, -0.5f, -0.5f, 0.5f, {29, -29, 29, -29}}}, // the default classes
        {0x5f9, {0.5f, -0.5f, -0.5f, 0.5f, {29, -29, 29, -29}}}, // unknown classes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The default classes of 0x001 give 0.5 each way; the classes in 0x5f9 fall back to the
        // same values.
        const ArcLimits a = GetArcLimits(c.code);
        EXPECT_EQ(a.upper, c.expected.upper);
        EXPECT_EQ(a.lower, c.expected.lower);
        EXPECT_EQ(a.left, c.expected.left);
        EXPECT_EQ(a.right, c.expected.right);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(a.degrees[i], c.expected.degrees[i]) << i;
    }
}

TEST_F(WeaponsTest, TheArcOutlineTurnsWithTheMount)
{
    // Starts from a zeroed arc so every field read below was written by SetupFiringArc.
    FiringArc arc{};
    SetupFiringArc(&arc, 0x341); // ahead, 15 degrees each way, 75 up and down
    // limits[] takes the degree values GetArcLimits gives for 0x341: 69, −69, 14, −14.
    EXPECT_EQ(arc.limits[0], 69.0f);
    EXPECT_EQ(arc.limits[1], -69.0f);
    EXPECT_EQ(arc.limits[2], 14.0f);
    EXPECT_EQ(arc.limits[3], -14.0f);
    // corners[0] pairs the left limit −0.259 with the upper 0.98.
    EXPECT_NEAR(arc.corners[0].x, -0.259f, 1e-6);
    EXPECT_NEAR(arc.corners[0].y, 0.98f, 1e-6);
    // 0.259 and 0.98 reach beyond the unit sphere: the corner lies at z 0,
    // never at the square root of a negative.
    EXPECT_EQ(arc.corners[3].z, 0.0f);
    // With the default classes a corner is at ±0.5, ±0.5, and 1 − 0.25 − 0.25 leaves z = √0.5.
    SetupFiringArc(&arc, 1);
    EXPECT_NEAR(arc.corners[3].z, std::sqrt(0.5f), 1e-6);
    EXPECT_EQ(arc.corners[3].y, -0.5f);
    EXPECT_EQ(arc.centre.z, 1.0f);
    SetupFiringArc(&arc, 5); // astern
    // Code 5 turns the arc half round about y, so the centre goes to z −1 and the corner at x −0.5
    // lands at +0.5.
    EXPECT_NEAR(arc.centre.z, -1.0f, 1e-5);
    EXPECT_NEAR(arc.corners[0].x, 0.5f, 1e-3); // left and right swap sides
}

TEST_F(WeaponsTest, SpareGeometryTurnsByTheHeadingOfTheCode)
{
    float heading = 0, elevation = 0;
    // A direction along −x gives heading 90; (0, 1, 1) gives heading 0 and elevation 45.
    DirectionToAngles(-1, 0, 0, &heading, &elevation);
    EXPECT_NEAR(heading, 90.0f, 1e-4);
    DirectionToAngles(0, 1, 1, &heading, &elevation);
    EXPECT_NEAR(heading, 0.0f, 1e-4);
    EXPECT_NEAR(elevation, 45.0f, 1e-4);
    // +z turned by code 3's 85 degrees and by code 5's half turn.
    const Vector3 left = RotateByDirectionCode({0, 0, 1}, 3);
    EXPECT_NEAR(left.x, -std::sin(85.0f * 3.14159265f / 180.0f), 1e-4);
    const Vector3 back = RotateByDirectionCode({0, 0, 1}, 5);
    EXPECT_NEAR(back.z, -1.0f, 1e-5);
    // The empty weapon routine sends nothing and spawns nothing.
    const uint32_t posted = GetMessageStats().messagesPosted;
    int items = 0;
    ForEachSceneItem([&](SceneItem*) { return ++items, true; });
    WeaponNoOp();
    int after = 0;
    ForEachSceneItem([&](SceneItem*) { return ++after, true; });
    EXPECT_EQ(after, items);
    EXPECT_EQ(GetMessageStats().messagesPosted, posted);
}

TEST_F(WeaponsTest, SectorsAndTheirDistances)
{
    struct Case {
        float x, z;
        int32_t sector;
    };
    // Sector 1 is ahead, 3 left, 5 behind and 7 right, with the diagonals between. The zero vector
    // falls in 7, and (−0.3, 1) stays in sector 1 while (−0.5, 1) is already in 2.
    for (const Case& c : {Case{0, 1, 1}, Case{0, -1, 5}, Case{-1, 0, 3}, Case{1, 0, 7}, Case{-1, 1, 2},
                          Case{-1, -1, 4}, Case{1, -1, 6}, Case{1, 1, 8}, Case{0, 0, 7}, Case{-0.3f, 1, 1},
                          Case{-0.5f, 1, 2}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        EXPECT_EQ(DirectionSector(c.x, c.z), c.sector);
    }
    // Steps are counted the short way round the eight sectors: 1 to 7 is 2 and 8 to 1 is 1, not 6
    // and 7. Code 9 is 0 from sector 1 and code 0 is 1.
    EXPECT_EQ(SectorDistance(1, 1), 0);
    EXPECT_EQ(SectorDistance(1, 5), 4);
    EXPECT_EQ(SectorDistance(1, 7), 2);
    EXPECT_EQ(SectorDistance(8, 1), 1);
    EXPECT_EQ(SectorDistance(0, 1), 1);
    EXPECT_EQ(SectorDistance(9, 1), 0);
    // 0x31 counts as sector 1 by its low bits, two steps from 3.
    EXPECT_EQ(SectorDistance(0x31, 3), 2); // the arc classes play no part
}

TEST_F(WeaponsTest, TheMountNearestADirectionWinsAndTiesGoToTheReadierStrongerOne)
{
    // Mounts ahead, two to the left (the second heavier) and an LDSI launcher to the right.
    Weapon* ahead = Mount("PBC", 1);
    Weapon* left = Mount("PBC", 3);
    Weapon* left2 = Mount("PBC HEV", 3);
    Weapon* ldsi = Mount("MAG - LDSI", 7);
    // Left: both left mounts lie at distance 0; the heavier one replaces the
    // first only with a smaller reload timer.
    left->reloadTimer = 10;
    left->flags |= kWeaponReady;
    left2->reloadTimer = 10;
    // With equal timers of 10 the first left mount stays chosen; left2 wins only once its timer of
    // 5 is below left's.
    EXPECT_EQ(ChooseAnyMountForDirection(-1, 0, 0, ahead), left);
    left2->reloadTimer = 5;
    EXPECT_EQ(ChooseAnyMountForDirection(-1, 0, 0, ahead), left2);
    left2->flags &= ~kWeaponReady;
    // Once left2 is not ready it is passed over, though its timer is still the smaller.
    EXPECT_EQ(ChooseAnyMountForDirection(-1, 0, 0, ahead), left); // not ready: skipped
    // Right: the LDSI launcher is never chosen; the first mount stays.
    EXPECT_EQ(ChooseAnyMountForDirection(1, 0, 0, ahead), ahead);
    // The LDSI launcher is ready yet still not taken for the right.
    EXPECT_NE(ldsi->flags & kWeaponReady, 0u);
    // Behind, nothing nearer: the first mount, ready or not.
    ahead->flags &= ~kWeaponReady;
    left->flags &= ~kWeaponReady;
    // With neither ready mount nearer, the list's first mount is returned whatever its state.
    EXPECT_EQ(ChooseAnyMountForDirection(0, 0, -1, ahead), ahead);
}

TEST_F(WeaponsTest, AGroupsMountForADirectionMustBeUsableAndWithinTwoSteps)
{
    Weapon* ahead = Mount("PBC", 1);
    Weapon* left = Mount("PBC", 3);
    Weapon* other = Mount("PBC", 3);
    // kind is the group that the last argument of ChooseMountForDirection asks for; other is the
    // only group-2 mount.
    other->kind = 2;
    // Away from the weapons station every direction counts as ahead.
    EXPECT_EQ(ChooseMountForDirection(-1, 0, 0, ahead, 0), ahead);
    CurrentStation = 3;
    // At station 3 the request gives the left mount for group 0 and other for group 2.
    EXPECT_EQ(ChooseMountForDirection(-1, 0, 0, ahead, 0), left);
    EXPECT_EQ(ChooseMountForDirection(-1, 0, 0, ahead, 2), other);
    left->reloadTimer = 3;
    // left is reloading (timer 3), so ahead, two sectors from the left, is taken instead.
    EXPECT_EQ(ChooseMountForDirection(-1, 0, 0, ahead, 0), ahead); // two steps: still usable
    ahead->flags |= kWeaponDisabled;
    // With ahead disabled no usable mount lies within two steps, so the answer is null.
    EXPECT_EQ(ChooseMountForDirection(-1, 0, 0, ahead, 0), nullptr);
    ahead->flags &= ~kWeaponDisabled;
    // Astern, ahead is four sectors off, past the two-step limit.
    EXPECT_EQ(ChooseMountForDirection(0, 0, -1, ahead, 0), nullptr); // astern is four steps away
}

TEST_F(WeaponsTest, AMountFrameIsOrthonormalAndTurnedToTheMount)
{
    for (int16_t code : {1, 5, 3}) {
        SCOPED_TRACE(code);
        Matrix4 frame;
        // forward starts at length 2 and up not at right angles to it; BuildMountFrame must hand
        // them back unit and orthogonal.
        Vector3 forward{0, 0, 2}, up{0, 3, 0.5f}, right{};
        BuildMountFrame(code, &frame, &forward, &up, &right);
        EXPECT_NEAR(VecLength(forward), 1.0f, 1e-6);
        EXPECT_NEAR(VecDot(forward, up), 0.0f, 1e-6);
        EXPECT_NEAR(VecDot(forward, right), 0.0f, 1e-6);
        const Vector3 expected = RotateByDirectionCode({0, 0, 1}, code);
        // The frame's z row (elements 8 to 10) must lie along the mount's direction from
        // RotateByDirectionCode; either sign is accepted.
        EXPECT_NEAR(std::fabs(frame.m[8] * expected.x + frame.m[10] * expected.z), 1.0f, 1e-4);
        // A turn, not a mirror: X x Y is Z, so steering onto it does not
        // take a target dead ahead for one astern.
        const Vector3 x{frame.m[0], frame.m[1], frame.m[2]}, y{frame.m[4], frame.m[5], frame.m[6]};
        Vector3 z;
        VecCross(x, y, z);
        EXPECT_NEAR(z.x * frame.m[8] + z.y * frame.m[9] + z.z * frame.m[10], 1.0f, 1e-4);
    }
}

TEST_F(WeaponsTest, AimedAiShotsTakeTheMountNearestTheirAim)
{
    // Ship at x 1000 and target at x −50,000: far to its left.
    ship_->sim->position = {1000, 0, 0};
    Weapon* ahead = Mount("PBC", 1);
    Weapon* left = Mount("PBC", 3);
    SceneItem* target = ItemAt(-50000, 0, 0);
    // FireAtWorldPoint starts from the current mount; with none it fires nothing.
    FireAtWorldPoint(ship_, -50000, 0, 0, target); // no current mount: nothing
    EXPECT_TRUE(Shots().empty());
    ship_->sim->currentWeapon = ahead;
    FireAtWorldPoint(ship_, -50000, 0, 0, target);
    // It switches currentWeapon to the mount nearest the aim, the left one, and fires that.
    EXPECT_EQ(ship_->sim->currentWeapon, left);
    ASSERT_EQ(Shots().size(), 1u);
    EXPECT_EQ(Shots()[0]->avatar->weapon, left);
    // Out of range for the chosen cannon: it is chosen but holds fire.
    FireAlongDirection(ship_, 0, 0, 900000, target);
    EXPECT_EQ(ship_->sim->currentWeapon, ahead);
    EXPECT_EQ(Shots().size(), 1u);
}

TEST_F(WeaponsTest, TheLastReadyLdsiOrFlareLauncherFires)
{
    SceneItem* target = ItemAt(0, 0, 100000);
    // No LDSI mount: null and no launch.
    EXPECT_EQ(FireLdsiMissile(ship_, target), nullptr);
    Weapon* a = Mount("MAG - LDSI");
    Weapon* b = Mount("MAG - LDSI");
    Mount("PBC");
    ResetShipLog();
    // The last ready LDSI mount in the list, b, fires first; the PBC between is passed over. The
    // launch adds one ship-log entry.
    EXPECT_EQ(FireLdsiMissile(ship_, target), b);
    EXPECT_EQ(gShipLog.count, 1);                 // the launch is logged
    // b is now reloading, so a is the last ready one.
    EXPECT_EQ(FireLdsiMissile(ship_, target), a); // b reloads
    EXPECT_EQ(Shots().size(), 2u);

    Weapon* flare = Mount("MAG - ECM FLARE");
    FireEcmFlare(ship_);
    ASSERT_EQ(Shots().size(), 3u);
    EXPECT_EQ(Shots()[2]->avatar->weapon, flare);
    // The flare is launched with no target stored on its mount.
    EXPECT_EQ(flare->target.Get(), nullptr);
}

// ---- FireWeapon -------------------------------------------------------------

TEST_F(WeaponsTest, FireWeaponRefusesWithItsCodeAndChangesOnlyTheStoredTarget)
{
    SceneItem* ahead = ItemAt(0, 0, 100000);
    SceneItem* behind = ItemAt(0, 0, -100000);
    // Each case sets up one cause of refusal; the checks below require that refusing leaves flags,
    // reload timer and the ship's 0x10000 flag untouched and makes no shot.
    struct Case {
        const char* what;
        void (*prepare)(SceneItem* ship, Weapon* w);
        bool behindTarget;
        int16_t result;
    };
    const Case cases[] = {
        {"cut-scene", [](SceneItem*, Weapon*) { gScriptMission.cutScene = 1; }, false, kFireNotNow},
        {"disabled", [](SceneItem*, Weapon* w) { w->flags |= kWeaponDisabled; }, false, kFireDisabled},
        {"empty", [](SceneItem*, Weapon* w) { w->flags |= kWeaponEmpty; }, false, kFireNotNow},
        {"reloading", [](SceneItem*, Weapon* w) { w->reloadTimer = 0.5f; }, false, kFireReloading},
        {"AI, target out of the arc", [](SceneItem*, Weapon*) {}, true, kFireNoAim},
        {"LDS engaged", [](SceneItem* s, Weapon*) { s->sim->flags |= kSimLdsEngaged; }, false, kFireInLds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh PBC for each case: earlier mounts stay on the list but are not fired.
        Weapon* w = Mount("PBC");
        ship_->sim->currentWeapon = w;
        c.prepare(ship_, w);
        const uint32_t flags = w->flags;
        const float timer = w->reloadTimer;
        SceneItem* target = c.behindTarget ? behind : ahead;
        EXPECT_EQ(FireWeapon(target, 0, 0, 0, ship_, w), c.result);
        EXPECT_EQ(w->flags, flags);
        EXPECT_EQ(w->reloadTimer, timer);
        EXPECT_EQ(ship_->sim->flags & 0x10000u, 0u); // not marked as having fired
        EXPECT_TRUE(Shots().empty());
        // The stored target is set once the mount itself could fire.
        const bool stored = c.result == kFireNoAim || c.result == kFireInLds;
        EXPECT_EQ(w->target.Get(), stored ? target : nullptr);
        // Both global states are undone before the next case.
        gScriptMission.cutScene = 0;
        ship_->sim->flags &= ~kSimLdsEngaged;
    }
}

TEST_F(WeaponsTest, ATargetOnlyMountWithoutTargetStaysReady)
{
    // A mine fires only at a target; with none FireWeapon answers kFireNoAim, and the mount stays
    // ready with no shot made.
    Weapon* w = Mount("MAG - MINE");
    EXPECT_EQ(FireWeapon(nullptr, 0, 0, 0, ship_, w), kFireNoAim);
    EXPECT_NE(w->flags & kWeaponReady, 0u);
    EXPECT_TRUE(Shots().empty());
}

TEST_F(WeaponsTest, ThePlayersShotOutsideTheArcGoesStraightAlongTheMount)
{
    SceneItem* behind = ItemAt(0, 0, -100000);
    // As player and controlled item, a target behind a left mount lies outside its arc, yet the
    // shot is fired.
    gPlayerItem = gControlledItem = ship_;
    Weapon* w = Mount("PBC", 3);
    EXPECT_EQ(FireWeapon(behind, 0, 0, 0, ship_, w), kFired);
    ASSERT_EQ(Shots().size(), 1u);
    // Along the mount at the speed aimed with: the 100,000 to the target in
    // the shortest lead time, 0.2 s.
    const Vector3 v = Shots()[0]->sim->velocity;
    // Worked: 100,000 in 0.2 s is 500,000 a second, split along code 3's 85 degrees, so x =
    // −500,000·sin 85° and z = 500,000·cos 85°, each within 5.
    EXPECT_NEAR(v.x, -500000 * std::sin(85.0f * 3.14159265f / 180.0f), 5);
    EXPECT_NEAR(v.z, 500000 * std::cos(85.0f * 3.14159265f / 180.0f), 5);
    // A fired shot sets the ship's 0x10000 flag, which the refusal cases find still clear.
    EXPECT_NE(ship_->sim->flags & 0x10000u, 0u);
}

// With component aiming on, the player's shot goes to the selected
// component (its centre in the target's frame, turned by the target's
// matrix), not to the target's centre.
TEST_F(WeaponsTest, ThePlayersComponentAimGoesToTheSelectedComponent)
{
    SceneItem* target = ItemAt(0, 0, 100000);
    float* m = target->sim->matrix.m; // turned a quarter round about z: its y axis is the world's -x
    // The target's x axis becomes (0, 1, 0) and its y axis (−1, 0, 0).
    m[0] = 0, m[1] = 1, m[4] = -1, m[5] = 0;
    gPlayerItem = gControlledItem = ship_;
    Weapon* w = Mount("PBC", 1);
    // aimPoint is the selected component's centre in the target's own frame.
    gContacts.aimPoint = {0.0f, 20000.0f, 0.0f};
    gPlayerInput.componentAiming = 255;
    EXPECT_EQ(FireWeapon(target, 0, 0, 0, ship_, w), kFired);
    gPlayerInput.componentAiming = 0;
    gContacts.aimPoint = {};
    ASSERT_EQ(Shots().size(), 1u);
    const Vector3 v = Shots()[0]->sim->velocity;
    // Worked: (0, 20000, 0) turned by the matrix is (−20000, 0, 0), so the aim lies at (−20000, 0,
    // 100000) and x/z is −0.2, with no vertical part.
    EXPECT_NEAR(v.x / v.z, -0.2f, 1e-3f);
    EXPECT_NEAR(v.y, 0.0f, 1.0f);
}

TEST_F(WeaponsTest, AnLdsGroupMountFiresWhileTheDriveIsEngaged)
{
    SceneItem* ahead = ItemAt(0, 0, 100000);
    // With the drive engaged an ordinary PBC refuses with kFireInLds, and the same mount fires
    // once its kind is kGroupLdsi.
    ship_->sim->flags |= kSimLdsEngaged;
    Weapon* w = Mount("PBC");
    EXPECT_EQ(FireWeapon(ahead, 0, 0, 0, ship_, w), kFireInLds);
    w->kind = kGroupLdsi;
    EXPECT_EQ(FireWeapon(ahead, 0, 0, 0, ship_, w), kFired);
}

TEST_F(WeaponsTest, ReloadsFollowPowerHandsAndMagazines)
{
    struct Case {
        const char* what;
        const char* kind;
        bool player, straight;
        float level; // of the power system; negative: none
        void (*prepare)(Weapon* w);
        float timer;
        bool empty;
    };
    // Worked: the PBC's reload of 100 at half power gives 200; power 0 counts as 1 %, so reload 2
    // becomes 200; PBC SLO's 1000 is capped at 300. The player's straight shot takes a quarter
    // (25), and the player's launcher a third of 300 (100).
    const Case cases[] = {
        {"full power", "PBC", false, false, -1, nullptr, 100, false},
        {"half power", "PBC", false, false, 0.5f, nullptr, 200, false},
        {"power 0 counts as 1 %", "PBC", false, false, 0.0f, [](Weapon* w) { w->reload = 2; }, 200, false},
        {"capped at 300", "PBC SLO", false, false, -1, nullptr, 300, false},
        {"player, straight: a quarter", "PBC", true, true, -1, nullptr, 25, false},
        {"player, aimed: as the AI", "PBC", true, false, -1, nullptr, 100, false},
        {"last charge", "PBC", false, false, -1, [](Weapon* w) { w->flags |= kWeaponCharges; w->charges = 1; }, 100, true},
        {"charges left", "PBC", false, false, -1, [](Weapon* w) { w->flags |= kWeaponCharges; w->charges = 2; }, 100, false},
        {"AI launcher", "MAG - SEEKER", false, false, -1, nullptr, 300, false},
        {"player launcher: a third", "MAG - SEEKER", true, false, -1, nullptr, 100, false},
        {"magazine change", "MAG - SEEKER", false, false, -1, [](Weapon* w) { w->rounds = 1; w->range = 250; }, 250, false},
        {"last magazine spent", "MAG - SEEKER", false, false, -1, [](Weapon* w) { w->rounds = 1; w->magazines = 0; }, 0, true},
    };
    // One power system shared by all cases; its level is set for each case, and it is attached
    // only when that level is 0 or more.
    ShipSystem power{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // fireAhead marks the player's straight shot; the AI cases leave no controlled item.
        gControlledItem = c.player ? ship_ : nullptr;
        gPlayerInput.fireAhead = c.straight;
        Weapon* w = Mount(c.kind);
        w->system = c.level >= 0 ? &power : nullptr;
        power.level = c.level;
        if (c.prepare)
            c.prepare(w);
        const int16_t magazines = w->magazines;
        // A null target is enough for each kind here to fire.
        EXPECT_EQ(FireWeapon(nullptr, 0, 0, 0, ship_, w), kFired);
        EXPECT_FLOAT_EQ(w->reloadTimer, c.timer);
        EXPECT_EQ((w->flags & kWeaponEmpty) != 0, c.empty);
        // Each firing clears the ready flag, whatever the reload.
        EXPECT_EQ(w->flags & kWeaponReady, 0u);
        // The last round of a magazine: the timer takes the magazine reload held in range (250),
        // the rounds refill to the magazine size, and one magazine is used. With no magazines left
        // the mount goes empty with no timer.
        if (std::string(c.what) == "magazine change") {
            EXPECT_EQ(w->rounds, w->magazineSize);
            EXPECT_EQ(w->magazines, magazines - 1);
        }
    }
}

TEST_F(WeaponsTest, WithSkill100TheBoltFlysAtTheLeadPointWithoutError)
{
    // A target 60,000 ahead, crossing at 1000 a second along x.
    SceneItem* target = ItemAt(0, 0, 60000);
    target->sim->velocity = {1000, 0, 0};
    // Distance 60,000 at 600,000 a second: 0.1 s, raised to 0.2; the aim
    // speed is then 300,000 at the point the target reaches in 0.2 s.
    const float length = std::sqrt(200.0f * 200.0f + 60000.0f * 60000.0f);
    // Both seeds must give the same velocity: at skill 100 the random aim error plays no part.
    for (int seed : {1, 77}) {
        SCOPED_TRACE(seed);
        CRandSeed(static_cast<uint32_t>(seed));
        Weapon* w = Mount("PBC");
        ASSERT_EQ(FireWeapon(target, 0, 0, 0, ship_, w), kFired);
        SceneItem* bolt = Shots().back();
        // Worked: in 0.2 s the target moves 200 along x, so the shot points at (200, 0, 60000) and
        // flies that length over 0.2 s, about 300,000 a second, split along the line.
        EXPECT_NEAR(bolt->sim->velocity.x, 300000.0f * 200.0f / length, 0.05);
        EXPECT_NEAR(bolt->sim->velocity.z, 300000.0f * 60000.0f / length, 0.5);
        EXPECT_EQ(bolt->sim->velocity.y, 0.0f);
        // Deleted so that the next seed's bolt is the only shot in the scene.
        DeleteSceneItem(bolt);
    }
    // Without a ShipInfo the gunner is as good.
    SceneItem* drone = ItemAt(0, 0, 0);
    Weapon* w = Mount("PBC", 1, drone);
    ASSERT_EQ(FireWeapon(target, 0, 0, 0, drone, w), kFired);
    EXPECT_NEAR(Shots().back()->sim->velocity.x, 300000.0f * 200.0f / length, 0.05);
}

// A bolt at a target 60 000 ahead flies at 300 000 a second for 0.4 s:
// 120 000 in all. A ship of the shooter's own wing (group) in its way holds
// the shot (the mount stays ready), wherever along the way it stands,
// beyond the target too; one clear of the way, one behind the muzzle, one
// that crosses the way only after the shot has gone by, or a ship of
// another group in the way lets it fire. The player's shot is never held.
TEST_F(WeaponsTest, AnAiShotThatItsOwnWingStandsInTheWayOfIsHeld)
{
    // The shooter's group; the other ship takes it, or group 4 for the one case.
    constexpr int16_t kWing = 3;
    struct Case {
        const char* what;
        Vector3 at, velocity;
        int16_t group;
        bool controlled;
        int16_t result;
    } cases[] = {
        {"a mate between", {0, 0, 30000}, {}, kWing, false, kFireNoAim},
        {"a mate just off the line", {2000, 0, 30000}, {}, kWing, false, kFireNoAim},
        {"a mate beyond the target", {0, 0, 100000}, {}, kWing, false, kFireNoAim},
        {"a mate flying into the way", {12000, 0, 60000}, {-60000, 0, 0}, kWing, false, kFireNoAim},
        {"a mate aside", {20000, 0, 30000}, {}, kWing, false, kFired},
        {"a mate behind", {0, 0, -30000}, {}, kWing, false, kFired},
        {"a mate past the shot's reach", {0, 0, 150000}, {}, kWing, false, kFired},
        {"a mate crossing after the shot", {-60000, 0, 30000}, {60000, 0, 0}, kWing, false, kFired},
        {"another group between", {0, 0, 30000}, {}, 4, false, kFired},
        {"the player's shot", {0, 0, 30000}, {}, kWing, true, kFired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Target and other ship are made afresh for each case and deleted at its end, so each case
        // sees one other ship of radius 2000.
        SceneItem* target = ItemAt(0, 0, 60000);
        MakeShip(target);
        target->avatar->classFlags = 0x100;
        SceneItem* other = ItemAt(c.at.x, c.at.y, c.at.z);
        MakeShip(other)->group = c.group;
        other->sim->radius = 2000.0f;
        other->sim->velocity = c.velocity;
        ship_->sim->shipInfo->group = kWing;
        gControlledItem = c.controlled ? ship_ : nullptr;
        Weapon* w = Mount("PBC");
        const std::size_t before = Shots().size();
        // A held shot answers kFireNoAim, the same code as a target outside the arc.
        EXPECT_EQ(FireWeapon(target, 0, 0, 0, ship_, w), c.result);
        EXPECT_EQ(Shots().size(), before + (c.result == kFired ? 1u : 0u));
        EXPECT_EQ(w->reloadTimer > 0.0f, c.result == kFired) << "a held mount stays ready";
        DeleteSceneItem(other);
        DeleteSceneItem(target);
    }
}

TEST_F(WeaponsTest, ABoltCarriesItsShooterAndEndsFortyHundredthsAfterFiring)
{
    // The shooter's side and class flags, to see which of them the bolt takes.
    ship_->sim->shipInfo->side = 2;
    ship_->avatar->classFlags = 0x100 | 0x4;
    ship_->sim->velocity = {0, 0, 5000};
    // NewWeaponPbc is called directly with x offset 25, which the bolt's starting position takes.
    Weapon* w = NewWeaponPbc(ship_, 25, 0, 0, "PBC", 1);
    // The clock starts at 1000 so the bolt's life runs out at 1040.
    gFrameClock.gameClock = 1000;
    ASSERT_EQ(FireWeapon(nullptr, 0, 0, 0, ship_, w), kFired);
    SceneItem* bolt = Shots().at(0);
    // The bolt keeps the shooter's 0x100 bit, drops its 0x4 and adds kBolt.
    EXPECT_EQ(bolt->avatar->classFlags, 0x100u | kBolt);
    EXPECT_EQ(bolt->avatar->shooter.Get(), ship_);
    EXPECT_EQ(bolt->avatar->linkItem.Get(), ship_); // never tested against its source
    EXPECT_EQ(bolt->avatar->weapon, w);
    EXPECT_EQ(bolt->avatar->mountPosition, &w->mountPosition);
    EXPECT_EQ(bolt->avatar->travel, 0);
    EXPECT_EQ(bolt->avatar->collision, ProjectileHit);
    EXPECT_STREQ(bolt->avatar->root->materialName, "laser_tex_indy");
    EXPECT_EQ(bolt->perFrame, BallisticStep);
    // The radius equals the PBC's speed of 600,000, and the bolt has no mass.
    EXPECT_EQ(bolt->sim->radius, 600000.0f);
    EXPECT_EQ(bolt->sim->mass, 0.0f);
    EXPECT_EQ(bolt->sim->position.x, 25.0);
    // 600,000 plus the ship's 5000 along z.
    EXPECT_EQ(bolt->sim->velocity.z, 605000.0f); // its own speed plus the ship's
    // Worked: a life of 400 ms is 40 hundredths on the game clock, so at 1039 no message is
    // waiting and at 1040 the delete arrives.
    gFrameClock.gameClock = 1039;
    ItemMessage m;
    EXPECT_EQ(FetchItemMessage(bolt->receiver, &m), nullptr);
    gFrameClock.gameClock = 1040;
    ASSERT_NE(FetchItemMessage(bolt->receiver, &m), nullptr);
    EXPECT_EQ(m.kind, kMsgDelete);
}

TEST_F(WeaponsTest, AHeavyBoltTrailsParticlesAndABoltTakesItsCarriersMotion)
{
    // The XL's bolt has sim flag 0x4000 and one emitter child, its particle trail.
    Weapon* xl = Mount("PBC XL");
    ASSERT_EQ(FireWeapon(nullptr, 0, 0, 0, ship_, xl), kFired);
    SceneItem* bolt = Shots().at(0);
    EXPECT_NE(bolt->sim->flags & 0x4000u, 0u);
    int emitters = 0;
    for (TDP* t = bolt->avatar->root->firstChild; t; t = t->nextSibling)
        emitters += t->emitter != nullptr;
    EXPECT_EQ(emitters, 1);
    DeleteSceneItem(bolt);

    // Riding a carrier in LDS: the carrier's forward axis times its LDS speed.
    SceneItem* carrier = ItemAt(0, 0, 0);
    // The carrier is in LDS with a forward speed of 1,000,000 in thrust.z, and the ship is towed
    // by it.
    carrier->sim->flags |= kSimLdsEngaged;
    carrier->sim->thrust.z = 1.0e6f;
    ship_->sim->flags |= kSimTowed;
    ship_->sim->towLink = carrier;
    Weapon* gun = Mount("PBC");
    ASSERT_EQ(FireWeapon(nullptr, 0, 0, 0, ship_, gun), kFired);
    // Worked: the carrier's 1,000,000 along its forward axis plus the bolt's own 600,000.
    EXPECT_EQ(Shots().at(0)->sim->velocity.z, 1.6e6f);
    DeleteSceneItem(Shots().at(0));
    carrier->sim->flags &= ~kSimLdsEngaged;
    // Out of LDS the carrier's plain velocity passes to the bolt; the reload is cleared so the
    // same gun can fire again.
    carrier->sim->velocity = {0, 300, 0};
    gun->reloadTimer = 0;
    ASSERT_EQ(FireWeapon(nullptr, 0, 0, 0, ship_, gun), kFired);
    EXPECT_EQ(Shots().at(0)->sim->velocity.y, 300.0f);
    ship_->sim->flags &= ~kSimTowed;
    ship_->sim->towLink = nullptr;
}

TEST_F(WeaponsTest, ABoltAlongTheCockpitViewLightsItUp)
{
    // The camera sits 1000 behind the ship; with no turn it looks along +z, the way the bolts fly.
    SceneItem* camera = ItemAt(0, 0, -1000);
    gPlayerCamera = camera;
    struct Case {
        const char* what;
        float cameraYaw; // the camera's forward axis turned about y, degrees
        bool player;
        size_t fields;
    };
    const Case cases[] = {
        {"along the view", 0, false, 1},
        {"across the view", 90, false, 0},
        {"the player's own shot, away from the weapons station", 90, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatIdentity(camera->sim->matrix);
        MatRotY(c.cameraYaw, camera->sim->matrix);
        gControlledItem = c.player ? ship_ : nullptr;
        // Counts light fields over every shot in the scene, since earlier cases' shots remain;
        // only the difference matters.
        const auto fields = [] {
            int n = 0;
            for (SceneItem* shot : Shots())
                n += effectsprobe::Count(shot, effectsprobe::kLightField);
            return n;
        };
        const int before = fields();
        ASSERT_EQ(FireWeapon(nullptr, 0, 0, 0, ship_, Mount("PBC")), kFired);
        // Along the view one field is added, across it none, unless the shot is the controlled
        // item's own.
        EXPECT_EQ(fields() - before, static_cast<int>(c.fields));
    }
    // After the last, 90-degree case the value kept at index 1 is near 0, the cosine of 90
    // degrees.
    EXPECT_NEAR(gBoltViewCosines[1], 0.0f, 1e-6);
    gPlayerCamera = nullptr;
}

TEST_F(WeaponsTest, AFullScenePoolMakesNoShotAndLeavesTheMountReady)
{
    Weapon* w = Mount("PBC");
    // Takes every scene item slot, so a shot has no item to live in.
    while (AllocSceneItem()) {
    }
    worldtest::ClearFatalStops();
    // With no item for the shot FireWeapon answers kFireNotNow, and the mount stays ready with
    // timer 0, as if never fired.
    EXPECT_EQ(FireWeapon(nullptr, 0, 0, 0, ship_, w), kFireNotNow);
    EXPECT_NE(w->flags & kWeaponReady, 0u);
    EXPECT_EQ(w->reloadTimer, 0.0f);
}

// ---- Launches ---------------------------------------------------------------

TEST_F(WeaponsTest, AGuidedMunitionHomesWithTheMountsFlightValues)
{
    SceneItem* target = ItemAt(0, 0, 100000);
    // The ship's own target, which the missile must take as its target.
    ship_->sim->target = target;
    Weapon* w = Mount("MAG - SEEKER");
    // The mount sits 3 to the left of the ship's centre line.
    w->mountPosition = {-3, 0, 0};
    ClearCallTrace();
    ASSERT_EQ(FireWeapon(target, 0, 0, 0, ship_, w), kFired);
    SceneItem* m = Shots().at(0);
    EXPECT_EQ(m->avatar->classFlags & 0x30, 0x10u);
    EXPECT_EQ(m->control, SteerHomingMissile);
    EXPECT_EQ(m->perFrame, SIM_MAIN);
    EXPECT_EQ(m->sim->hull, 70);
    EXPECT_EQ(m->sim->ldsSpool, 5000);
    EXPECT_EQ(m->sim->target.Get(), target);
    const FlightModel* f = m->sim->flightModel;
    ASSERT_NE(f, nullptr);
    // The flight model takes the seeker row's values (36,000, 24,000, 0, 120, 800), with a top
    // speed of 30,000,000.
    EXPECT_EQ(f->acceleration, 36000.0f);
    EXPECT_EQ(f->secondThrust, 24000.0f);
    EXPECT_EQ(f->yawRate, 0.0f);
    EXPECT_EQ(f->pitchRate, 120.0f);
    EXPECT_EQ(f->rollRate, 800.0f);
    EXPECT_EQ(f->topSpeed, 30000000.0f);
    EXPECT_NEAR(m->sim->velocity.x, -2500.0f, 1.0f); // pushed away from the centre line
    // Forward at 20,000, the seeker's launch speed.
    EXPECT_NEAR(m->sim->velocity.z, 20000.0f, 1.0f);
    EXPECT_NE(MarkerSetOf(m), nullptr); // its light
    // Its life: 2000 ms.
    gFrameClock.gameClock += 200;
    ItemMessage msg;
    ASSERT_NE(FetchItemMessage(m->receiver, &msg), nullptr);
    EXPECT_EQ(msg.kind, kMsgDelete);
}

TEST_F(WeaponsTest, LaunchRoutinesGiveEachMunitionItsBehaviour)
{
    struct Case {
        const char* kind;
        void (*check)(SceneItem* m);
    };
    const Case cases[] = {
        {"MAG - DISRUPTOR", [](SceneItem* m) { EXPECT_EQ(m->avatar->collision, DisruptOnContact); }},
        {"MAG - LDSI",
         [](SceneItem* m) {
             EXPECT_EQ(m->control, SteerLdsiMissile);
             EXPECT_EQ(m->sim->ldsSpool, 200);
             EXPECT_NE(m->sim->flags & kSimLdsEngaged, 0u);
             EXPECT_EQ(m->sim->flightModel->ldsGrowth, 210.0f);
             EXPECT_EQ(m->sim->flightModel->ldsTopSpeed, 32000000000.0f);
         }},
        {"MAG - ECM FLARE",
         [](SceneItem* m) {
             EXPECT_EQ(m->control, nullptr);
             EXPECT_EQ(m->perFrame, EcmFlareBehaviour);
             EXPECT_EQ(m->sim->ldsSpool, 200);
             EXPECT_EQ(m->avatar->collision, DestroyOnFlareContact);
             EXPECT_EQ(m->avatar->hitResponse, BurstFlareIntoDebris);
             EXPECT_EQ(m->avatar->responseOrder, 95);
             EXPECT_NE(m->avatar->root->flags & 0x8000u, 0u);
         }},
        {"MAG - PROBE",
         [](SceneItem* m) {
             const ShipInfo* info = m->sim->shipInfo;
             ASSERT_NE(info, nullptr);
             EXPECT_STREQ(info->name, "RECON PROBE");
             EXPECT_STREQ(info->shortName, "PROBE");
             EXPECT_EQ(info->kind, 12);
             EXPECT_EQ(m->avatar->collision, CollideShips);
             EXPECT_EQ(m->control, ApplyFlightAssist);
             EXPECT_NE(m->sim->flags & 0x10000000u, 0u);
             EXPECT_EQ(m->avatar->classFlags & 0x34, 0x4u);
             gFrameClock.gameClock += 50;
             ItemMessage msg;
             ASSERT_NE(FetchItemMessage(m->receiver, &msg), nullptr);
             EXPECT_EQ(msg.kind, kMsgUnlink);
         }},
        {"MAG - REC PROBE",
         [](SceneItem* m) {
             EXPECT_STREQ(m->sim->shipInfo->name, "RECON PROBE");
             EXPECT_EQ(m->avatar->collision, AttachProbeToHull);
             EXPECT_EQ(m->sim->flightModel->topSpeed, 400000.0f);
             EXPECT_EQ(m->avatar->linkItem.Get(), m->sim->target.Get());
             EXPECT_NE(m->sim->target.Get(), nullptr);
             EXPECT_EQ(m->sim->secondTarget.Get(), m->sim->target.Get()) << "its leader is the target";
         }},
        {"MAG - REM MISSILE",
         [](SceneItem* m) {
             EXPECT_STREQ(m->sim->shipInfo->name, "GUIDED MISSILE");
             EXPECT_STREQ(m->sim->shipInfo->shortName, "MISSILE");
             EXPECT_EQ(m->perFrame, GuidedMissileStep);
             EXPECT_EQ(m->control, ApplyFlightAssist);
             EXPECT_EQ(m->sim->ldsSpool, 15000);
             EXPECT_EQ(m->avatar->responseOrder, 40);
         }},
        {"MAG - MINE",
         [](SceneItem* m) {
             EXPECT_EQ(m->sim->shipInfo, nullptr); // its target has no dock point
             EXPECT_EQ(m->avatar->classFlags & 0x24, 0x4u);
             gFrameClock.gameClock += 45;
             ItemMessage msg;
             ASSERT_NE(FetchItemMessage(m->receiver, &msg), nullptr);
             EXPECT_EQ(msg.kind, kMsgBlast);
         }},
    };
    // One target ship for all kinds, with a ShipInfo but no dock points.
    SceneItem* target = ItemAt(0, 0, 100000);
    MakeShip(target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Some checks move the clock on to see timed messages; it is put back after each kind, and
        // each munition is deleted.
        const uint32_t clock = gFrameClock.gameClock;
        Weapon* w = Mount(c.kind);
        ASSERT_EQ(FireWeapon(target, 0, 0, 0, ship_, w), kFired);
        SceneItem* m = Shots().back();
        c.check(m);
        DeleteSceneItem(m);
        gFrameClock.gameClock = clock;
    }
}

TEST_F(WeaponsTest, RemoteControlIsTakenOnlyWhenTheControlledItemLaunches)
{
    // A player's ship apart from ship_, thrusting 700 forward.
    SceneItem* player = ItemAt(0, 0, 0);
    gPlayerItem = player;
    player->sim->thrust = {0, 0, 700};
    for (const char* kind : {"MAG - PROBE", "MAG - REM MISSILE"}) {
        SCOPED_TRACE(kind);
        CurrentStation = 0;
        Weapon* w = Mount(kind);
        // An AI launch leaves both the station and the player's thrust as they were.
        ASSERT_EQ(FireWeapon(nullptr, 0, 0, 0, ship_, w), kFired); // an AI ship
        EXPECT_EQ(CurrentStation, 0) << "no remote link, so no move to the COM station";
        EXPECT_EQ(player->sim->thrust.z, 700.0f);

        // As controlled item at station 3, the launch moves the station to 1.
        gControlledItem = ship_;
        CurrentStation = 3;
        Weapon* mine = Mount(kind);
        ASSERT_EQ(FireWeapon(nullptr, 0, 0, 0, ship_, mine), kFired);
        EXPECT_EQ(CurrentStation, 1) << "the remote link is taken at the COM station";
        // The station was remembered: leaving the link comes back to it.
        RestoreStationScreen();
        EXPECT_EQ(CurrentStation, 3);
        EXPECT_EQ(player->sim->thrust.z, 0.0f);
        gControlledItem = nullptr;
        player->sim->thrust = {0, 0, 700};
    }
}

TEST_F(WeaponsTest, AMineLaidOnAShipWithDockPointsDocksAsAShipOfItsOwn)
{
    SceneItem* target = ItemAt(0, 0, 100000);
    ShipInfo* info = MakeShip(target);
    // The target's one dock point, taken: the mine frees it to dock there.
    alignas(16) static unsigned char dockPoint[sizeof(DockPoint)];
    info->dockPoints = reinterpret_cast<DockPoint*>(dockPoint);
    info->dockPoints->flags = 0;
    Weapon* w = Mount("MAG - MINE");
    ASSERT_EQ(FireWeapon(target, 0, 0, 0, ship_, w), kFired);
    SceneItem* mine = Shots().at(0);
    const ShipInfo* mineInfo = mine->sim->shipInfo;
    ASSERT_NE(mineInfo, nullptr);
    EXPECT_STREQ(mineInfo->name, "PROXIMITY MINE");
    EXPECT_STREQ(mineInfo->shortName, "MINE");
    EXPECT_EQ(mineInfo->kind, 11);
    EXPECT_EQ(mine->control, RunProximityMine);
    EXPECT_EQ(mine->avatar->collision, CollideShips);
    EXPECT_STREQ(mineInfo->orders[0].name, "NO PROGRAM");
    EXPECT_EQ(mineInfo->orders[0].stateId, 61);
    EXPECT_STREQ(mineInfo->orders[1].name, "Docking");
    EXPECT_EQ(mineInfo->orders[1].weight, 80);
    EXPECT_EQ(mineInfo->orders[1].stateId, 13);
    EXPECT_EQ(mineInfo->currentOrder, 1);
    EXPECT_EQ(mine->sim->secondTarget.Get(), target) << "its leader is the target";
    // The mine sets kDockFree on the target's dock point so it can dock there.
    EXPECT_EQ(info->dockPoints->flags & kDockFree, kDockFree);
    EXPECT_EQ(mineInfo->flightModel.acceleration, 12000.0f);
    // The target no longer points at the static storage once the test ends.
    info->dockPoints = nullptr;
}

TEST_F(WeaponsTest, AMissileAimedAtThePlayersShipIsAnnounced)
{
    gPlayerItem = ItemAt(0, 0, 100000);
    // Entry 21 supplies the announcement text and is cleared afterwards.
    gTextTable[21] = "Incoming missile";
    ship_->sim->target = gPlayerItem;
    Weapon* w = Mount("MAG - SEEKER");
    // The message line is reset so shown holds only this launch's text.
    ResetMessageLine();
    ASSERT_EQ(FireWeapon(gPlayerItem, 0, 0, 0, ship_, w), kFired);
    EXPECT_STREQ(gMessageLine.shown, "Incoming missile");
    gTextTable[21] = nullptr;
}

// ---- Automatic fire ---------------------------------------------------------

TEST_F(WeaponsTest, AnAiShipsCannonsFireOneShotAFrameAtTheNearestObstacleInsideTheArc)
{
    SceneItem* rock = ItemAt(0, 0, 50000);
    // Class 0x1 is one the cannons fire at; the "not a target class" case uses 0x4.
    rock->avatar->classFlags = 0x1;
    Weapon* disabled = Mount("PBC");
    // The list's first mount is disabled and not ready.
    disabled->flags = (disabled->flags & ~kWeaponReady) | kWeaponDisabled;
    Weapon* first = Mount("PBC");
    Weapon* second = Mount("PBC");
    // The avatar's obstacle is what UpdateWeaponMounts fires at.
    ship_->avatar->obstacle = rock;
    UpdateWeaponMounts(ship_->sim->weapons, ship_);
    ASSERT_EQ(Shots().size(), 1u);
    EXPECT_EQ(Shots()[0]->avatar->weapon, first); // a disabled cannon passes its turn
    EXPECT_EQ(first->target.Get(), rock);
    // Only one shot per call: second is still ready with no reload.
    EXPECT_EQ(second->reloadTimer, 0.0f);
    // The next call gives second its turn.
    UpdateWeaponMounts(ship_->sim->weapons, ship_);
    EXPECT_EQ(Shots().size(), 2u);
    EXPECT_EQ(Shots()[1]->avatar->weapon, second);

    struct Case {
        const char* what;
        float z;
        uint32_t classFlags;
        bool controlled;
    };
    for (const Case& c : {Case{"behind", -50000, 0x1, false}, Case{"not a target class", 50000, 0x4, false},
                          Case{"out of range", 500000, 0x1, false}, Case{"the controlled item", 50000, 0x1, true}}) {
        SCOPED_TRACE(c.what);
        for (SceneItem* shot : Shots())
            DeleteSceneItem(shot);
        // Each case starts with no shots and both cannons ready.
        first->reloadTimer = second->reloadTimer = 0;
        rock->sim->position.z = c.z;
        rock->avatar->classFlags = c.classFlags;
        gControlledItem = c.controlled ? ship_ : nullptr;
        UpdateWeaponMounts(ship_->sim->weapons, ship_);
        EXPECT_TRUE(Shots().empty());
    }
}

TEST_F(WeaponsTest, ReloadsCountDownAndAMountIsReadyOnlyIfNeitherDisabledNorEmpty)
{
    Weapon* a = Mount("PBC");
    Weapon* b = Mount("PBC");
    Weapon* c = Mount("PBC");
    for (Weapon* w : {a, b, c}) {
        w->flags &= ~kWeaponReady;
        w->reloadTimer = 12;
    }
    b->flags |= kWeaponDisabled;
    c->flags |= kWeaponEmpty;
    // Each call takes frameTicks off every mount's timer in the list from a.
    gFrameClock.frameTicks = 5;
    TickWeaponReloads(a);
    EXPECT_EQ(a->reloadTimer, 7.0f);
    EXPECT_EQ(a->flags & kWeaponReady, 0u);
    gFrameClock.frameTicks = 6;
    TickWeaponReloads(a); // 1 left: ready below 1 only
    EXPECT_EQ(a->reloadTimer, 1.0f);
    // Worked: 12 − 5 = 7, 7 − 6 = 1, and 1 − 6 stops at 0 rather than going negative.
    TickWeaponReloads(a);
    for (Weapon* w : {a, b, c})
        EXPECT_EQ(w->reloadTimer, 0.0f);
    // At 0 only a is ready; b stays not ready as disabled, c as empty.
    EXPECT_NE(a->flags & kWeaponReady, 0u);
    EXPECT_EQ(b->flags & kWeaponReady, 0u);
    EXPECT_EQ(c->flags & kWeaponReady, 0u);
}

} // namespace
