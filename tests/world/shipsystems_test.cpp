// The ship-systems model: its table in three languages, the repair order,
// the update rules with their heat and warnings, the repair teams, and what
// the outputs do to the player's flight model and weapons.
#include <cmath>
#include <cstring>
#include <string>

#include "screens/bridge.h"
#include "system/calltrace.h"
#include "system/crand.h"
#include "system/frameclock.h"
#include "system/settings.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/world_fixture.h"
#include "ui/shiplog.h"
#include "world/damage.h"
#include "world/messages.h"
#include "world/pools.h"
#include "world/scenelist.h"
#include "world/shipsystems.h"
#include "world/simframe.h"

using worldtest::MakeItem;
using worldtest::MakeShip;
using worldtest::WorldTest;

namespace {

// Gives the ship a receiver, so that messages sent to it can be counted.
void NoMessages(SceneItem*) {}

class ShipSystemsTest : public WorldTest {
protected:
    // The model is set up before the ship is made; the ship then gets nonzero flight-model values
    // so that tests can see the outputs scale them down, and it is made both player and controlled
    // item before ResetShipSystems binds the model to it.
    void SetUp() override
    {
        WorldTest::SetUp();
        gSettings.language = 0;
        InitShipSystems();
        ship_ = MakeItem(nullptr, nullptr, NoMessages);
        info_ = MakeShip(ship_);
        info_->name = "Kelva";
        info_->damage.maximumHull = 1000;
        info_->flightModel.ldsTopSpeed = 1e6f;
        CapsuleRating(info_->flightModel) = 100.0f;
        gPlayerItem = gControlledItem = ship_;
        ResetShipSystems(ship_);
    }

    void TearDown() override
    {
        // Tests switch the language, so teardown puts it back to English.
        gSettings.language = 0;
        WorldTest::TearDown();
    }

    static ShipSystem* S(const char* name)
    {
        // A failed lookup records a test failure naming the system and returns null.
        ShipSystem* s = FindShipSystem(name);
        EXPECT_NE(s, nullptr) << name;
        return s;
    }

    // Each call is one model frame; tests set gFrameClock.frameSeconds beforehand to choose its
    // length.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            UpdateShipSystems(ship_);
    }

    SceneItem* ship_ = nullptr;
    ShipInfo* info_ = nullptr;
};

TEST_F(ShipSystemsTest, TheTableRegistersThirtyFiveSystemsWithThreeNames)
{
    EXPECT_EQ(ship_->sim->systemCount, kShipSystemCount);
    int listed = 0;
    // The ship's systems form a null-terminated list, and HULL ARMOUR heads it.
    for (const ShipSystem* s = ship_->sim->systems; s; s = s->next)
        ++listed;
    EXPECT_EQ(listed, kShipSystemCount);
    EXPECT_EQ(ship_->sim->systems, S("HULL ARMOUR"));

    struct Names {
        const char* english;
        const char* french;
        const char* german;
    };
    // clang-format off
    const Names table[] = {
        {"HULL STRUCT", "STRUCTURE", "STRUKTUR"},
        {"TRANS THRS", "PROP TRANSF", "\334BERS ANTR"},
        {"W HEAT ARRAY", "RADIATEURS", "W\304RMEABFUHR"},
        {"POWER GRID 4", "GRILLE \311NER 4", "NETZWERK 4"},
        {"EMERG ACC", "ACC SECOURS", "NOTAKKU"},
    };
    // clang-format on
    for (const Names& n : table) {
        const ShipSystem* s = S(n.english);
        ASSERT_NE(s, nullptr);
        // Index 1 holds the French name and index 2 the German one; the lookup takes the English
        // name.
        EXPECT_STREQ(s->names[1], n.french);
        EXPECT_STREQ(s->names[2], n.german);
    }
    EXPECT_EQ(FindShipSystem("hull struct"), nullptr); // case-sensitive
    EXPECT_EQ(FindShipSystem("DUMMY"), nullptr);
    EXPECT_EQ(S("RING")->repairTime, 60);
    EXPECT_EQ(S("HULL STRUCT")->repairTime, 575);
    EXPECT_EQ(S("COOLANT TANK")->output, 4000.0f);
    // The antimatter injector and the reactor start switched off, and the ring starts switched on.
    EXPECT_EQ(S("AM INJECTOR")->switchedOn, 0);
    EXPECT_EQ(S("REACTOR")->switchedOn, 0);
    EXPECT_NE(S("RING")->switchedOn, 0);
}

TEST_F(ShipSystemsTest, TheRepairOrderSortsByClassAndPriorityKeepingEqualKeysInOrder)
{
    // One frame builds gShipSystems.order.
    Frames(1);
    // The key assumes priorities below 100, so the class outweighs any priority.
    auto key = [](const ShipSystem* s) { return s->repairClass * 100 + s->priority; };
    for (int i = 1; i < kShipSystemCount; ++i)
        EXPECT_LE(key(gShipSystems.order[i - 1]), key(gShipSystems.order[i])) << i;
    EXPECT_EQ(gShipSystems.order[0], S("AM SUPPLY"));
    // ACCUMULATORS and EMERG ACC share class 2, priority 6.
    int accumulators = -1, emergency = -1;
    for (int i = 0; i < kShipSystemCount; ++i) {
        // Each index keeps the last position at which its system matched.
        accumulators = gShipSystems.order[i] == S("ACCUMULATORS") ? i : accumulators;
        emergency = gShipSystems.order[i] == S("EMERG ACC") ? i : emergency;
    }
    // Of equal keys, the one first in the table stays first, so the sort is stable.
    EXPECT_EQ(emergency, accumulators + 1);
}

TEST_F(ShipSystemsTest, WithoutPowerGridsTheSupplyDiesButSomeSystemsStillWork)
{
    // Switches off and empties all six grids, POWER GRID 0 to 5.
    for (int n = 0; n < 6; ++n) {
        ShipSystem* grid = S(("POWER GRID " + std::to_string(n)).c_str());
        grid->switchedOn = 0;
        grid->output = 0.0f;
    }
    Frames(2);
    for (const char* name : {"PORT MAG", "CAPSULE DRV", "DOCK PORTS", "LDS DRIVE"})
        EXPECT_EQ(S(name)->output, 0.0f) << name;
    for (const char* name : {"STBD MAG", "YAW THRS"})
        EXPECT_EQ(S(name)->output, 1.0f) << name;
    // Without supply, the ring and injector levels keep falling frame by frame.
    const float ring = S("RING")->level;
    const float injector = S("INJECTOR")->level;
    Frames(1);
    EXPECT_LT(S("RING")->level, ring);
    EXPECT_LT(S("INJECTOR")->level, injector);

    S("YAW THRS")->health = 0.05f;
    Frames(1);
    EXPECT_EQ(S("YAW THRS")->output, 0.0f);
    // Below its working health the yaw thruster's output drops to 0, and the flight model's yaw
    // rate with it.
    EXPECT_EQ(info_->flightModel.yawRate, 0.0f);
}

TEST_F(ShipSystemsTest, TheRingFirstRunsOnTheFuelInjectorAlone)
{
    gFrameClock.frameSeconds = 0.5f;
    // 200 frames of 0.5 s give the ring 100 s to settle.
    Frames(200);
    EXPECT_EQ(S("AM INJECTOR")->output, 0.0f);
    // With the antimatter injector off, the supply is never drawn on and stays at 500.
    EXPECT_EQ(S("AM SUPPLY")->output, 500.0f);
    EXPECT_NEAR(S("RING")->output, 1.0f, 0.01f);
    // Switched on, the antimatter injector lifts the ring toward 2.8 and
    // burns the supply.
    S("AM INJECTOR")->switchedOn = 255;
    Frames(100);
    EXPECT_GT(S("RING")->output, 2.5f);
    EXPECT_LT(S("AM SUPPLY")->output, 500.0f);
}

TEST_F(ShipSystemsTest, TemperatureWarningsShowTheHighestCrossingInTheLanguage)
{
    ShipSystem* coolant = S("COOLANT SYS");
    coolant->switchedOn = 0;
    coolant->level = 0.0f; // no cooling: the reactor's heat alone counts
    coolant->temperature = 1999.0f;
    // Here the reactor's heat multiplies the coolant's temperature: 1999 × 2.5625 ≈ 5122.4, shown
    // as 5122K, past the urgent mark of 5000.
    S("REACTOR")->output = 250.0f; // x 2.5625 at 0.05 s
    CapturedSound sound;
    // Loads sound slot 16 so that a play of it can be seen.
    sound.LoadSlots({16});
    ResetMessageLine();
    Frames(1);
    EXPECT_STREQ(gMessageLine.shown, "ENG: COOLANT SYS TEMP URGENT WARNING 5122K");
    // The urgent warning does not play the sound.
    EXPECT_FALSE(CapturedSound::TakePlay(16));

    gSettings.language = 2;
    coolant->temperature = 4000.0f;
    S("REACTOR")->output = 400.0f; // x 3.5: past 5000 and 10000
    ClearCallTrace();
    Frames(1);
    // In German only the system's name changes; 4000 × 3.5 = 14000 passes both 5000 and 10000, and
    // the highest crossing, CRITICAL, is shown.
    EXPECT_STREQ(gMessageLine.shown, "ENG: K\334HL SYS TEMP CRITICAL WARNING 14000K");
    EXPECT_TRUE(CapturedSound::TakePlay(16)); // the critical warning's sound
}

TEST_F(ShipSystemsTest, AMeltdownHitsTheShipEveryFrameAndIsLoggedOnce)
{
    ShipSystem* coolant = S("COOLANT SYS");
    coolant->switchedOn = 0;
    coolant->level = 0.0f;
    coolant->temperature = 14000.0f;
    ResetShipLog();
    for (int i = 0; i < 3; ++i) {
        // The reactor's output is set again before each frame, so every frame adds the same heat.
        S("REACTOR")->output = 100.0f;
        Frames(1);
    }
    EXPECT_GT(coolant->temperature, 15000.0f);
    ASSERT_EQ(gShipLog.count, 1);
    EXPECT_EQ(gShipLog.entries[0].kind, 3); // exploded
    // Each of the three melting frames sends a hit to the ship, while the log holds one entry.
    EXPECT_EQ(ReceiverPendingCount(ship_->receiver), 3);
}

// Time compression x16 makes a frame of up to 3.2 s: a hot gun and the
// coolant cool toward the cold over it, never past it, and the levels
// relax toward their targets without swinging round them.
TEST_F(ShipSystemsTest, ACompressedFrameCoolsAndRelaxesWithoutPassingTheTarget)
{
    Frames(1);
    ShipSystem* pbc = S("FWD PBC");
    ShipSystem* coolant = S("COOLANT SYS");
    gFrameClock.frameSeconds = 3.2f;
    for (int frame = 0; frame < 20; ++frame) {
        // Each frame starts from the same hot state, so each one tests a full 3.2 s step alone.
        pbc->temperature = 5000.0f;
        coolant->temperature = 5000.0f;
        S("REACTOR")->output = 0.0f; // no heat from the reactor this frame
        Frames(1);
        EXPECT_TRUE(pbc->temperature >= 273.0f && pbc->temperature < 5000.0f) << frame << ": " << pbc->temperature;
        EXPECT_TRUE(coolant->temperature >= 273.0f && coolant->temperature <= 5000.0f)
            << frame << ": " << coolant->temperature;
        for (const char* name : {"RING", "INJECTOR", "COOLANT SYS", "EMERG ACC"})
            EXPECT_TRUE(S(name)->level >= 0.0f && S(name)->level <= 3.0f) << name << ": " << S(name)->level;
    }
}

TEST_F(ShipSystemsTest, AnOverheatedPbcLosesOutputEveryFrameUntilItCools)
{
    ShipSystem* pbc = S("FWD PBC");
    Frames(1);
    const float cool = pbc->output;
    EXPECT_GT(cool, 0.0f);
    pbc->temperature = 19000.0f;
    float last = cool;
    int hotFrames = 0;
    for (;;) {
        // Every hot frame shows the warning again; the cooled one does not.
        ResetMessageLine();
        Frames(1);
        // The frame that brings the gun down to 12500 or below shows the idle text, not the
        // warning.
        if (pbc->temperature <= 12500.0f) {
            EXPECT_STREQ(gMessageLine.shown, kIdleMessageText);
            break;
        }
        EXPECT_STREQ(gMessageLine.shown, "ENG: FWD PBC OVERHEAT");
        EXPECT_LT(pbc->output, last);
        last = pbc->output;
        ++hotFrames;
    }
    EXPECT_GT(hotFrames, 5);
    // Cooled, it runs on the ring again.
    EXPECT_NEAR(pbc->output, S("RING")->output, 1e-3f);

    // Ten shots in a 0.05 s frame at full slider heat it ninefold.
    pbc->temperature = 273.0f;
    pbc->shots = 10;
    Frames(1);
    // With the full slider, ten shots set a heat target of 273 × 9 = 2457, and the expected value
    // is 2457 − 2184 × (1 − e^−0.045) ≈ 2457 − 96 ≈ 2361.
    EXPECT_NEAR(pbc->temperature, 273.0f * 9 + (273.0f - 273.0f * 9) * (1.0f - std::exp(-0.045f)), 0.5f);
    // The frame uses up the shot count.
    EXPECT_EQ(pbc->shots, 0);
    // With the slider at 0 there is no heat base: shots heat nothing.
    gShipSystems.pbcSlider = 0.0f;
    pbc->temperature = 273.0f;
    pbc->shots = 10;
    Frames(1);
    EXPECT_EQ(pbc->temperature, 273.0f);
    // With the slider at 0, the gun's output is also 0.
    EXPECT_EQ(pbc->output, 0.0f);
}

TEST_F(ShipSystemsTest, ALightlyDamagedLdaWorksAsIfAtThreeQuarters)
{
    ShipSystem* lda = S("UPPER LDA");
    lda->health = 0.75f;
    Frames(1);
    const float atThreeQuarters = lda->output;
    lda->health = 0.3f;
    Frames(1);
    // Health 0.3 still gives the output of health 0.75.
    EXPECT_EQ(lda->output, atThreeQuarters);
    // The hard point's condition is the output times 90, cut to an int8_t.
    EXPECT_EQ(info_->hardPoints[0].condition, static_cast<int8_t>(lda->output * 90.0f));
    lda->health = 0.0f;
    Frames(1);
    EXPECT_LT(lda->output, atThreeQuarters);
}

TEST_F(ShipSystemsTest, DisplayColoursFollowHealth)
{
    struct Case {
        const char* name;
        float health;
        int16_t colour;
    };
    const Case cases[] = {
        {"RING", 0.2f, 54},
        {"REACTOR", 0.5f, 64},
        {"TARGET", 0.99f, 160},
        {"HULL ARMOUR", 1.0f, 36},
    };
    int16_t colours[4] = {};
    for (int i = 0; i < 4; ++i) {
        ShipSystem* s = S(cases[i].name);
        // The model writes each system's colour through this pointer every frame.
        s->displayColour = &colours[i];
        s->health = cases[i].health;
        // noRepair keeps repair teams from changing the health before the colour is read.
        s->noRepair = 1;
    }
    Frames(1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colours[i], cases[i].colour) << cases[i].health;
    // A fresh model for a new player keeps the page's bindings.
    ResetShipSystems(ship_);
    EXPECT_EQ(S("RING")->displayColour, &colours[0]);
    EXPECT_EQ(S("RING")->health, 1.0f);
}

TEST_F(ShipSystemsTest, TheEmergencyAccumulatorsHoldUpAStarvingThrusterUntilTheyAreEmpty)
{
    Frames(1);
    EXPECT_EQ(gShipSystems.emergencyPower, 0);
    ShipSystem* accumulators = S("EMERG ACC");
    EXPECT_EQ(accumulators->output, 1.0f);
    // Repairs are off, so the thruster's health stays at 0.
    gShipSystems.repairsEnabled = 0;
    S("MAIN THRS")->health = 0.0f;
    gFrameClock.frameSeconds = 1.0f;
    Frames(2);
    // The accumulators hold the dead thruster at 0.499 and raise the emergency flag.
    EXPECT_EQ(S("MAIN THRS")->output, 0.499f);
    EXPECT_EQ(gShipSystems.emergencyPower, 255);
    // The accumulators drain 1/30 of their level per second, so two 1 s frames leave 1 − 2/30 and
    // they are empty after 30 s, well within the next 40 frames.
    EXPECT_NEAR(accumulators->level, 1.0f - 2.0f / 30.0f, 1e-5f);
    Frames(40);
    EXPECT_EQ(accumulators->output, 0.0f);
    EXPECT_EQ(S("MAIN THRS")->output, 0.0f);
}

TEST_F(ShipSystemsTest, OutputsScaleTheFlightModel)
{
    const FlightModel base = gShipSystems.classModel;
    S("MAIN THRS")->health = 0.6f;
    S("ROLL THRS")->health = 0.75f;
    S("CAPSULE DRV")->health = 0.05f;
    S("LDS DRIVE")->health = 0.5f;
    gShipSystems.repairsEnabled = 0;
    Frames(1);
    const FlightModel& f = info_->flightModel;
    EXPECT_FLOAT_EQ(f.acceleration, base.acceleration * S("MAIN THRS")->output);
    // The main thruster's output is its health times the plasma grid's output.
    EXPECT_FLOAT_EQ(S("MAIN THRS")->output, 0.6f * S("PLASMA GRID")->output);
    EXPECT_FLOAT_EQ(f.rollRate, base.rollRate * 0.75f * S("PLASMA GRID")->output);
    // The yaw thruster is undamaged, so the yaw rate keeps its class value.
    EXPECT_EQ(f.yawRate, base.yawRate);
    EXPECT_EQ(CapsuleRating(f), 0.0f);
    // At drive health 0.5, the top speed becomes 10^5.5, about 316228, whatever the ship held
    // before.
    EXPECT_FLOAT_EQ(f.ldsTopSpeed, std::pow(10.0f, 5.5f));

    // Below the emergency floor the accumulators hold a thruster at 0.499.
    S("MAIN THRS")->health = 0.1f;
    Frames(1);
    EXPECT_FLOAT_EQ(S("MAIN THRS")->output, 0.499f);

    // A class without an LDS drive keeps none, whatever the drive's output.
    gShipSystems.classModel.ldsTopSpeed = 0.0f;
    Frames(1);
    EXPECT_EQ(f.ldsTopSpeed, 0.0f);
}

TEST_F(ShipSystemsTest, WeaponsFollowTheirSystemsOnACorvette)
{
    // kind 0 is a corvette, whose weapons follow the model.
    info_->kind = 0;
    Weapon* gun = AllocWeapon();
    gun->flags |= kWeaponBeam;
    gun->system = S("FWD PBC");
    Weapon* own = AllocWeapon();
    own->flags |= kWeaponBeam | kWeaponOwnPower;
    own->system = S("FWD PBC");
    // Both weapons hang on the ship's weapon list, with own ahead of gun.
    own->next = gun;
    ship_->sim->weapons = own;
    gShipSystems.repairsEnabled = 0;
    Frames(1);
    const float output = S("FWD PBC")->output;
    // A beam weapon's charge is the system's output times 150, cut to an int32_t, and its power is
    // the output times 200000.
    EXPECT_EQ(gun->charge, static_cast<int32_t>(output * 150.0f));
    EXPECT_FLOAT_EQ(gun->power, output * 200000.0f);
    EXPECT_EQ(gun->flags & (kWeaponReady | kWeaponDisabled), kWeaponReady);
    // The weapon flagged kWeaponOwnPower gets no charge from the system.
    EXPECT_EQ(own->charge, 0);

    S("FWD PBC")->health = 0.1f;
    Frames(1);
    EXPECT_EQ(gun->flags & (kWeaponReady | kWeaponDisabled), kWeaponDisabled);

    info_->kind = 1; // only corvettes' weapons follow the model
    S("FWD PBC")->health = 1.0f;
    Frames(1);
    // For kind 1 the model leaves the weapon's flags alone, so it stays disabled at full health.
    EXPECT_EQ(gun->flags & (kWeaponReady | kWeaponDisabled), kWeaponDisabled);
}

TEST_F(ShipSystemsTest, RepairTeamsMendOverTheRepairTimeAndClearTheBit)
{
    ShipSystem* ring = S("RING"); // 60 s
    ring->health = 0.5f;
    // The ring's capability bit stands for it being damaged, and the repair clears it.
    info_->damage.capabilities = kCapRing;
    gFrameClock.frameSeconds = 0.1f;
    CapturedSound sound;
    sound.LoadSlots({18});
    ClearCallTrace();
    Frames(1);
    int repairedSounds = CapturedSound::TakePlay(18);
    // One team takes it, a second doubles up on it in the same frame.
    EXPECT_EQ(gShipSystems.teams[0].system, ring);
    EXPECT_EQ(gShipSystems.teams[1].system, ring);
    EXPECT_EQ(ring->repairStrength, 2);
    // Two teams at 0.1 s over a 60 s repair time add 2 × 0.1 / 60 to the health.
    EXPECT_NEAR(ring->health, 0.5f + 2 * 0.1f / 60.0f, 1e-6f);
    // The estimate is the missing health times the repair time, over the team strength, cut to an
    // int16_t.
    EXPECT_EQ(ring->estimatedRepairTime, static_cast<int16_t>((1.0f - ring->health) * 60 / 2));
    int frames = 1;
    while (ring->health < 1.0f && frames < 2000) {
        Frames(1);
        repairedSounds += CapturedSound::TakePlay(18);
        ++frames;
    }
    // Four teams at most: about 60 x 0.5 / 4 seconds.
    EXPECT_GT(frames, 70);
    EXPECT_LT(frames, 90);
    EXPECT_EQ(info_->damage.capabilities, 0);
    EXPECT_EQ(repairedSounds, 1); // the repaired system's sound, once
    // The frame after the repair frees every team.
    Frames(1);
    for (const RepairTeam& team : gShipSystems.teams)
        EXPECT_EQ(team.system, nullptr);
}

TEST_F(ShipSystemsTest, RepairsOffAndNoRepairSystemsStayDamaged)
{
    ShipSystem* ring = S("RING");
    ShipSystem* tank = S("FUEL TANKS");
    ring->health = 0.5f;
    tank->health = 0.5f;
    tank->noRepair = 255;
    gShipSystems.repairsEnabled = 0;
    Frames(10);
    EXPECT_EQ(ring->health, 0.5f);
    gShipSystems.repairsEnabled = 255;
    Frames(1);
    EXPECT_GT(ring->health, 0.5f);
    EXPECT_EQ(tank->health, 0.5f);
    // A system marked noRepair is never given a team.
    EXPECT_EQ(tank->repairTeam, nullptr);
}

TEST_F(ShipSystemsTest, AHitReleasesTheTeamsThePlayerHasNotFixed)
{
    S("RING")->health = 0.5f;
    S("REACTOR")->health = 0.5f;
    Frames(1);
    ASSERT_NE(gShipSystems.teams[0].system, nullptr);
    ASSERT_NE(gShipSystems.teams[1].system, nullptr);
    // Marks team 1 as fixed by the player, so the release leaves it on its system.
    gShipSystems.teamFixed[1] = 255;
    ShipSystem* fixedOn = gShipSystems.teams[1].system;
    ReleaseRepairTeams();
    EXPECT_EQ(gShipSystems.teams[0].system, nullptr);
    EXPECT_EQ(gShipSystems.teams[1].system, fixedOn);
}

TEST_F(ShipSystemsTest, TheSimulationFrameRunsTheModelAndSamplesItsRecordersByPeriod)
{
    ShipSystem* ring = S("RING");
    ASSERT_NE(ring->recorder, nullptr);
    gFrameClock.gameClock = 100;
    RunSimulationFrame();
    // The recorder samples the ring's output into its first slot.
    EXPECT_EQ(ring->recorder->writePosition, 1);
    EXPECT_EQ(ring->recorder->samples[0], ring->output);
    // The recorder samples only once 20 clock units have passed since the last sample, so 110
    // gives no sample and 120 gives the next one.
    gFrameClock.gameClock = 110; // within the period of 20
    RunSimulationFrame();
    EXPECT_EQ(ring->recorder->writePosition, 1);
    gFrameClock.gameClock = 120;
    RunSimulationFrame();
    EXPECT_EQ(ring->recorder->writePosition, 2);
    // The frame keeps the ship's hull as its HULL STRUCT system.
    S("HULL STRUCT")->health = 0.5f;
    RunSimulationFrame();
    // The hull follows HULL STRUCT's health as a percentage: 0.5 gives 50.
    EXPECT_EQ(ship_->sim->hull, 50);
}

TEST_F(ShipSystemsTest, TheTestCommandDamagesEverySystemByAtMostAQuarter)
{
    // A fixed seed makes the random damage the same on every run.
    CRandSeed(1);
    DamageShipSystemsRandomly();
    int damaged = 0;
    for (const ShipSystem* s = ship_->sim->systems; s; s = s->next) {
        EXPECT_GE(s->health, 0.75f);
        EXPECT_LE(s->health, 1.0f);
        damaged += s->health < 1.0f;
    }
    // More than 25 of the systems come out below full health.
    EXPECT_GT(damaged, 25);
}

} // namespace
