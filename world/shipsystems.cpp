// The player's ship-systems model. See shipsystems.h.
//
// The static table holds two DUMMY records and the 35 systems. The second
// DUMMY is the supply: its output is the average of the six power grids,
// recomputed every frame. Rules "relax toward X at rate k": level += (X -
// level) x k x dt, with dt the frame time in seconds, taken as the exact
// easing (EaseToward) so that no frame time, however compressed, carries a
// level or a temperature past its target; a decay relaxes toward 0.
#include "world/shipsystems.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "screens/bridge.h"
#include "system/crand.h"
#include "system/frameclock.h"
#include "system/gamemath.h"
#include "system/settings.h"
#include "system/sound.h"
#include "ui/shiplog.h"
#include "world/damage.h"
#include "world/itemmessages.h"
#include "world/messages.h"
#include "world/pools.h"

// Shared by every function here: the holder item and sim whose list carries the systems, the
// repair order and its saved copy, the saved rows, the four repair teams, the sliders and the
// flags that gate re-sorting and repairs.
ShipSystemsModel gShipSystems;

namespace {

// Table rows, in registration order after the two DUMMY records.
enum SystemIndex : int8_t {
    // Marks an empty link slot; FillTable turns it into a null link pointer.
    kNone = -1,
    kDummy = 0,
    // The second DUMMY row; DriveFlightModel sets its output to the mean of the six power grids
    // after all the rules have run, so the rules read the previous frame's supply.
    kSupply,
    kHullArmour,
    kAftPbc,
    kFwdPbc,
    kPortMag,
    kStbdMag,
    kUpperLda,
    kLowerLda,
    kYawThrs,
    kPitchThrs,
    kRollThrs,
    kTransThrs,
    kDockPorts,
    kPlasmaGrid,
    kMainThrs,
    kLdsDrive,
    kWHeatArray,
    kCoolantSys,
    kCoolantTank,
    kCapsuleDrv,
    kPowerGrid0,
    // The six grids take consecutive rows, kPowerGrid0 to kPowerGrid0 + 5, so the enumerators that
    // follow go on after the sixth grid.
    kPowerGrid5 = kPowerGrid0 + 5,
    kAccumulators,
    kEmergAcc,
    kReactor,
    kRing,
    kTarget,
    kInjector,
    kFuelTanks,
    kAmInjector,
    kAmSupply,
    kHullStruct,
    kTableSize,
};
// Keeps the enum in step with kRows: its rows plus the two DUMMY records must fill the table
// exactly.
static_assert(kTableSize == 2 + kShipSystemCount);

// Rows 2 and up are copied from kRows at the same position plus two, so kRows[0] is
// gTable[kHullArmour].
ShipSystem gTable[kTableSize];
// Each warning formats into this buffer and overwrites the last one's text.
char gMessage[128]; // the one text buffer of the warnings

// The temperature every system starts at and cools back toward.
constexpr float kCold = 273.0f;
// ReactorRule runs its reactor up at a supply of exactly 0.15 (>=); the ring and the injector need
// more than 0.15.
constexpr float kSupplyThreshold = 0.15f;
constexpr float kEmergencyOutput = 0.499f;
constexpr float kPbcOverheat = 12500.0f;
constexpr float kMeltdown = 15000.0f;
constexpr int32_t kMessageTime = 200;
constexpr int32_t kRecorderPeriod = 20;
constexpr int16_t kShipLogCoolant = 3;
constexpr int32_t kSoundCritical = 16;

float Dt()
{
    return gFrameClock.frameSeconds;
}

float Out(int index)
{
    return gTable[index].output;
}

float Supply()
{
    return gTable[kSupply].output;
}

const char* Name(const ShipSystem* s)
{
    // Any language setting outside 0 to 2 falls back to the first name column.
    const uint16_t language = gSettings.language < 3 ? gSettings.language : 0;
    return s->names[language];
}

void Relax(ShipSystem* s, float toward, float rate)
{
    s->level = EaseToward(s->level, toward, rate, Dt());
}

void Decay(ShipSystem* s, float rate)
{
    s->level = EaseToward(s->level, 0.0f, rate, Dt());
}

// Output of a thruster or weapon that the emergency accumulators hold up.
float EmergencyFloor(float output)
{
    // The floor holds only while the emergency accumulator has output; an output of 0.2 becomes
    // 0.499 then, while 0.6 stays 0.6.
    return output < kEmergencyOutput && Out(kEmergAcc) > 0.0f ? kEmergencyOutput : output;
}

// Temperatures crossed upward from old to new: the highest crossing is the
// one left in the buffer and shown.
void TemperatureWarnings(const ShipSystem* s, float before, float after)
{
    static constexpr struct {
        float threshold;
        const char* format;
    } kWarnings[] = {
        {2000.0f, "ENG: %s TEMP WARNING %dK"},
        {5000.0f, "ENG: %s TEMP URGENT WARNING %dK"},
        {10000.0f, "ENG: %s TEMP CRITICAL WARNING %dK"},
    };
    bool crossed = false;
    // Every threshold is checked, so a jump from 1000 K to 12000 K formats all three warnings in
    // turn, leaves the critical text in the buffer, plays the critical sound once and shows one
    // message.
    for (const auto& warning : kWarnings) {
        if (before < warning.threshold && after >= warning.threshold) {
            // 2.0e9 lies below the largest int, so the conversion stays in range however far the
            // temperature runs.
            const int kelvin = static_cast<int>(std::min(after, 2.0e9f)); // a runaway stays printable
            std::snprintf(gMessage, sizeof gMessage, warning.format, Name(s), kelvin);
            crossed = true;
            if (warning.threshold == 10000.0f)
                SoundPlay(kSoundCritical, 0, 0, 0, 0);
        }
    }
    if (crossed)
        guiDisplayMessage(gMessage, kMessageTime);
}

// Heating of a weapon system by its shots since the last frame, then its
// cooling. A frame of no time, or a slider at 0 (no heat base), heats
// nothing; the shots then wait for the next frame.
void HeatByShots(ShipSystem* s, float heatBase)
{
    const float dt = Dt();
    if (s->shots > 0 && dt > 0.0f && heatBase > 0.0f) {
        // The shots raise the temperature by a factor: 5 shots in a 0.05 s frame with a heat base
        // of 25 give 5 / 0.05 / 25 + 1 = 5, taking 273 K to 1365 K.
        s->temperature *= static_cast<float>(s->shots) / dt / heatBase + 1.0f;
    }
    // With no time passed the shots stay counted for the next frame's heating.
    if (dt > 0.0f)
        s->shots = 0;
    // Cooling toward 273 K comes after the heating, within the same frame.
    s->temperature = EaseToward(s->temperature, kCold, 0.9f, dt);
}

// ---- Update rules ---------------------------------------------------------

void ReactorRule(ShipSystem* s, SceneItem*)
{
    // The systems update in row order, so the reactor reads the ring's output from the previous
    // frame; the level moves by the gap between the ring's output and its own, times 0.05 per
    // second, and with too little supply falls in proportion to its own output.
    if (Supply() >= kSupplyThreshold)
        s->level += (Out(kRing) - s->output) * 0.05f * Dt();
    else
        s->level -= s->output * 0.05f * Dt();
    // TARGET's output gates the reactor: at 0 the reactor gives nothing, whatever its level.
    s->output = Out(kTarget) > 0.0f ? s->level * s->health : 0.0f;
    // The reactor shows the coolant system's temperature rather than one of its own.
    s->temperature = gTable[kCoolantSys].temperature;
}

void RingRule(ShipSystem* s, SceneItem*)
{
    if (s->switchedOn && Supply() > kSupplyThreshold)
        Relax(s, Out(kInjector) + 1.8f * Out(kAmInjector), 0.2f);
    else
        Decay(s, 0.1f);
    s->output = s->level * s->health;
}

void PlasmaGridRule(ShipSystem* s, SceneItem*)
{
    // The plasma grid's row comes before the reactor's, so it copies the reactor output of the
    // previous frame.
    s->level = Out(kReactor);
    s->output = s->level * s->health;
}

void PowerGridRule(ShipSystem* s, SceneItem*)
{
    if (!s->switchedOn) {
        // Switching a grid off freezes its output at its last value until it is switched on again.
        s->level = 0.0f; // the output keeps its value
        return;
    }
    Relax(s, Out(kReactor), 0.2f);
    // The accumulators hold each running grid up to at least their own output, which is their
    // health.
    s->output = std::max(s->level * s->health, Out(kAccumulators));
}

void AlwaysOnRule(ShipSystem* s, SceneItem*)
{
    s->output = 1.0f;
}

void AccumulatorsRule(ShipSystem* s, SceneItem*)
{
    s->level = 1.0f;
    s->output = s->health;
}

void EmergencyRule(ShipSystem* s, SceneItem*)
{
    // The flag is cleared every frame and set again below only while the accumulator is not fed.
    gShipSystems.emergencyPower = 0;
    auto pbcUp = [](int i) { return gTable[i].temperature > kPbcOverheat || Out(i) > kEmergencyOutput; };
    // Fed means each PBC is either overheated or above 0.499 output, and the five thrusters listed
    // are all above 0.499.
    bool fed = pbcUp(kFwdPbc) && pbcUp(kAftPbc);
    for (int i : {kYawThrs, kPitchThrs, kRollThrs, kTransThrs, kMainThrs})
        fed = fed && Out(i) > kEmergencyOutput;
    if (fed) {
        // A reactor output of 0.8 gives m = 0.3 and charges toward 1 at rate 0.06; an output of
        // 0.3 gives m = -0.2 and drains toward 0 at rate 0.002.
        const float m = Out(kReactor) - 0.5f;
        if (m > 0.0f)
            s->level = EaseToward(s->level, 1.0f, m * 0.2f, Dt());
        else
            s->level = EaseToward(s->level, 0.0f, -m * 0.01f, Dt());
    } else {
        // Unfed, the level drains linearly: from 1 to 0 in 30 seconds, never below 0.
        s->level = std::max(0.0f, s->level - Dt() / 30.0f);
        gShipSystems.emergencyPower = 255;
    }
    s->output = s->level;
}

void CoolantRule(ShipSystem* s, SceneItem* ship)
{
    if (s->switchedOn)
        Relax(s, 1.0f, 0.1f);
    else
        Decay(s, 0.1f);
    s->output = s->level * s->health;
    const float before = s->temperature;
    float t = before;
    // The cooling rate is the system's output over 3 times the heat array's output, so a broken
    // heat array stops all cooling.
    t = EaseToward(t, kCold, s->output / 3.0f * Out(kWHeatArray), Dt());
    // The reactor heats multiplicatively: reactor output 1 in a 0.05 s frame multiplies the
    // temperature by 1.00625.
    t = (Out(kReactor) / 8.0f * Dt() + 1.0f) * t;
    s->temperature = t;
    TemperatureWarnings(s, before, t);
    // No meltdown at or below 15000 K, nor without a ship to hit.
    if (t <= kMeltdown || !ship)
        return;
    // The log notes the meltdown once, when it begins; the ship takes the
    // hit every frame while it lasts.
    if (before <= kMeltdown) {
        const ShipInfo* info = ship->sim ? ship->sim->shipInfo : nullptr;
        AddShipLogEntry(kShipLogCoolant, info ? info->name : nullptr, nullptr);
    }
    // A zeroed hit from the ship to itself, posted every frame the meltdown lasts.
    HitPayload hit{};
    hit.attacker = ItemHandle(ship);
    PostItemMessage(ship->receiver, ship->receiver, 0, kMsgHit, hit);
}

void HeatArrayRule(ShipSystem* s, SceneItem*)
{
    s->output = s->health;
    // Like the reactor, the heat array shows the coolant system's temperature.
    s->temperature = gTable[kCoolantSys].temperature;
}

void InjectorRule(ShipSystem* s, SceneItem*)
{
    // The fuel tanks' rule keeps their output at 1, so that test fails only if something else
    // zeroes it.
    if (s->switchedOn && Out(kFuelTanks) > 0.0f && Supply() > kSupplyThreshold)
        Relax(s, 1.0f, 0.2f);
    else
        Decay(s, 0.1f);
    s->output = s->level * s->health;
}

void AmInjectorRule(ShipSystem* s, SceneItem*)
{
    if (s->switchedOn && Out(kAmSupply) > 0.0f)
        Relax(s, 1.0f, 0.2f);
    else
        Decay(s, 0.05f);
    s->output = s->level * s->health;
}

// The output is the antimatter left; a broken supply (health 0) loses it.
void AmSupplyRule(ShipSystem* s, SceneItem*)
{
    if (s->output > 0.0f && s->health > 0.0f)
        s->output = std::max(0.0f, s->output - Out(kAmInjector) * 5.0f / s->health * Dt());
    else
        s->output = 0.0f;
}

void PbcRule(ShipSystem* s, SceneItem*)
{
    const float slider = gShipSystems.pbcSlider;
    // A slider at 100 gives a heat base of 25; a slider at 0 gives 0, and the shots then heat
    // nothing.
    HeatByShots(s, 25.0f * slider / 100.0f);
    // The message is repeated on every frame the temperature stays at or above 12500 K.
    if (s->temperature >= kPbcOverheat) {
        std::snprintf(gMessage, sizeof gMessage, "ENG: %s OVERHEAT", Name(s));
        guiDisplayMessage(gMessage, kMessageTime);
    }
    if (s->temperature > kPbcOverheat) {
        s->temperature = std::min(s->temperature, 20000.0f);
        // The previous output is scaled by (20000 - T) / 10000 + 0.25, which is 0.75 at 15000 K
        // and 0.25 at 20000 K, and again on each further overheated frame.
        s->output *= std::max(0.0f, 20000.0f - s->temperature) / 10000.0f + 0.25f;
        return;
    }
    // The emergency floor applies before the slider, so a slider at 50 turns a floored 0.499 into
    // about 0.25 times health.
    const float power = EmergencyFloor(Supply() != 0.0f ? Out(kRing) : 0.0f);
    s->output = slider / 100.0f * power * s->health;
}

void LdaRule(ShipSystem* s, SceneItem* ship)
{
    const float slider = gShipSystems.ldaSlider;
    float h = s->health;
    // Damage above 0 costs at most a quarter of the output; health 0 stays 0.
    if (h > 0.0f && h < 0.75f)
        h = 0.75f;
    s->output = Supply() != 0.0f ? h : 0.0f;
    HeatByShots(s, 17.5f * slider / 100.0f);
    // The heat factor is 1.0 at 273 K, 0.625 at 10273 K and 0.25 from 20273 K up.
    s->output *= std::max(0.0f, 20273.0f - s->temperature) * 0.75f / 20000.0f + 0.25f;
    s->output = EmergencyFloor(s->output);
    ShipInfo* info = ship && ship->sim ? ship->sim->shipInfo : nullptr;
    if (info) {
        // The upper LDA drives hard point 0, the lower LDA hard point 1.
        const int slot = s == &gTable[kUpperLda] ? 0 : 1;
        // A slider at 100 caps the condition at 90, so output 1 gives condition 90; the cap of 100
        // keeps the value within int8_t.
        const float limit = std::min(slider * 90.0f / 100.0f, 100.0f);
        info->hardPoints[slot].condition = static_cast<int8_t>(s->output * limit);
    }
}

void ThrusterRule(ShipSystem* s, SceneItem*)
{
    // The slider fraction times the plasma grid's output times health, then held up by the
    // emergency floor.
    s->output = EmergencyFloor(gShipSystems.thrusterSlider / 100.0f * Out(kPlasmaGrid) * s->health);
}

void WorkingRule(ShipSystem* s, SceneItem*)
{
    // Any health from 0.1 up counts as fully working.
    s->output = s->health >= 0.1f ? 1.0f : 0.0f;
}

void SuppliedRule(ShipSystem* s, SceneItem*)
{
    s->output = Supply() != 0.0f && s->health >= 0.1f ? 1.0f : 0.0f;
}

void LdsDriveRule(ShipSystem* s, SceneItem*)
{
    // Scales with both the supply and health; supply 0.5 at health 0.8 gives 0.4.
    s->output = Supply() * s->health;
}

void HullStructRule(ShipSystem* s, SceneItem* ship)
{
    if (ship && ship->sim)
        ship->sim->hull = static_cast<int32_t>(s->health * 100.0f);
}

// ---- The table ------------------------------------------------------------

struct SystemRow {
    const char* names[3];
    int16_t group;
    int16_t repairClass;
    int16_t priority;
    float level;
    int16_t repairTime;
    uint32_t damageBit;
    // Up to kSystemLinks links to other rows; FillTable turns them into pointers.
    SystemIndex links[kSystemLinks];
    ShipSystemRule rule;
};

// Spread by LINKS into the four link slots of each row that uses them.
constexpr SystemIndex kPbcLinks[] = {kSupply, kRing, kEmergAcc, kNone};
constexpr SystemIndex kLdaLinks[] = {kSupply, kEmergAcc, kNone, kNone};
constexpr SystemIndex kThrusterLinks[] = {kSupply, kPlasmaGrid, kEmergAcc, kNone};
constexpr SystemIndex kGridLinks[] = {kReactor, kAccumulators, kEmergAcc, kNone};

// clang-format off
#define LINKS(a) {a[0], a[1], a[2], a[3]}
// Stringizes n into the names and uses it as the priority, so the grids sort by number within
// repair class 2.
#define GRID(n, french)                                                                         \
    {{"POWER GRID " #n, french, "NETZWERK " #n}, 5, 2, n, 1.0f, 10, 0, LINKS(kGridLinks),      \
     PowerGridRule}

// Rows 1 to 35; names English, French, German in code page 1252, each
// short enough for the engineering station's columns.
const SystemRow kRows[kShipSystemCount] = {
    {{"HULL ARMOUR", "CUIRASSE", "RUMPFPANZER"}, 0, 5, 1, 1.0f, 60, 0, {kNone, kNone, kNone, kNone}, nullptr},
    {{"AFT PBC", "CP ARR", "HINT TSK"}, 0, 4, 1, 1.0f, 10, 0, LINKS(kPbcLinks), PbcRule},
    {{"FWD PBC", "CP AVT", "VORD TSK"}, 0, 4, 0, 1.0f, 10, 0, LINKS(kPbcLinks), PbcRule},
    {{"PORT MAG", "MAG BAB", "MAG LINKS"}, 0, 4, 2, 1.0f, 10, 0x4, {kSupply, kNone, kNone, kNone}, SuppliedRule},
    {{"STBD MAG", "MAG TRIB", "MAG RECHTS"}, 0, 4, 3, 1.0f, 10, 0x4, {kSupply, kNone, kNone, kNone}, WorkingRule},
    {{"UPPER LDA", "LDA SUP", "OBERES LDA"}, 1, 4, 4, 1.0f, 10, 0x8, LINKS(kLdaLinks), LdaRule},
    {{"LOWER LDA", "LDA INF", "UNTERES LDA"}, 1, 4, 5, 1.0f, 10, 0x10, LINKS(kLdaLinks), LdaRule},
    {{"YAW THRS", "PROP LACET", "GIER ANTR"}, 2, 3, 4, 1.0f, 10, 0x1, LINKS(kThrusterLinks), WorkingRule},
    {{"PITCH THRS", "PROP TANGAGE", "NICK ANTR"}, 2, 3, 5, 1.0f, 10, 0x1, LINKS(kThrusterLinks), ThrusterRule},
    {{"ROLL THRS", "PROP ROULIS", "ROLL ANTR"}, 2, 3, 6, 1.0f, 10, 0x1, LINKS(kThrusterLinks), ThrusterRule},
    {{"TRANS THRS", "PROP TRANSF", "\334BERS ANTR"}, 2, 3, 7, 1.0f, 10, 0x1, LINKS(kThrusterLinks), ThrusterRule},
    {{"DOCK PORTS", "SAS AMARRAGE", "ANDOCK LUKEN"}, 3, 5, 2, 1.0f, 10, 0x400, {kSupply, kNone, kNone, kNone}, SuppliedRule},
    {{"PLASMA GRID", "GRILLE PLASMA", "PLASMALEITUNG"}, 3, 3, 0, 1.0f, 10, 0, {kSupply, kReactor, kEmergAcc, kNone}, PlasmaGridRule},
    {{"MAIN THRS", "PROP PRINC", "HAUPT ANTR"}, 3, 3, 1, 1.0f, 10, 0x2, LINKS(kThrusterLinks), ThrusterRule},
    {{"LDS DRIVE", "PIL LDS", "LDS ANTRIEB"}, 4, 3, 2, 1.0f, 10, 0x20, {kSupply, kNone, kNone, kNone}, LdsDriveRule},
    {{"W HEAT ARRAY", "RADIATEURS", "W\304RMEABFUHR"}, 4, 1, 7, 1.0f, 10, 0, {kSupply, kNone, kNone, kNone}, HeatArrayRule},
    {{"COOLANT SYS", "SYS REFROID", "K\334HL SYS"}, 5, 1, 8, 1.0f, 10, 0, {kSupply, kCoolantTank, kWHeatArray, kReactor}, CoolantRule},
    {{"COOLANT TANK", "R\311S REFROID", "K\334HLTANK"}, 5, 1, 9, 4000.0f, 10, 0, {kSupply, kNone, kNone, kNone}, nullptr},
    {{"CAPSULE DRV", "PIL CAPSULE", "HYPER ANTR"}, 5, 3, 3, 1.0f, 10, 0x40, {kSupply, kNone, kNone, kNone}, SuppliedRule},
    GRID(0, "GRILLE \311NER 0"),
    GRID(1, "GRILLE \311NER 1"),
    GRID(2, "GRILLE \311NER 2"),
    GRID(3, "GRILLE \311NER 3"),
    GRID(4, "GRILLE \311NER 4"),
    GRID(5, "GRILLE \311NER 5"),
    {{"ACCUMULATORS", "ACCUMULATEURS", "AKKUS"}, 5, 2, 6, 0.2f, 10, 0, {kReactor, kNone, kNone, kNone}, AccumulatorsRule},
    {{"EMERG ACC", "ACC SECOURS", "NOTAKKU"}, 5, 2, 6, 1.0f, 10, 0x10, {kReactor, kNone, kNone, kNone}, EmergencyRule},
    {{"REACTOR", "R\311ACTEUR", "REAKTOR"}, 6, 1, 3, 1.0f, 10, 0, {kSupply, kTarget, kRing, kCoolantSys}, ReactorRule},
    {{"RING", "ANNEAU", "RING"}, 6, 1, 2, 1.0f, 60, 0x200, {kSupply, kInjector, kAmInjector, kEmergAcc}, RingRule},
    {{"TARGET", "CIBLE", "ZIEL"}, 6, 1, 4, 1.0f, 10, 0, {kReactor, kNone, kNone, kNone}, AlwaysOnRule},
    {{"INJECTOR", "INJECTEUR", "INJEKTOR"}, 6, 1, 5, 1.0f, 10, 0, {kSupply, kFuelTanks, kRing, kNone}, InjectorRule},
    {{"FUEL TANKS", "R\311S CARBURANT", "TREIBSTOFFTANK"}, 6, 1, 1, 1.0f, 10, 0, {kInjector, kNone, kNone, kNone}, AlwaysOnRule},
    {{"AM INJECTOR", "INJECTEUR AM", "AM INJEKTOR"}, 7, 1, 6, 0.0f, 10, 0, {kSupply, kAmSupply, kNone, kNone}, AmInjectorRule},
    {{"AM SUPPLY", "R\311SERVE AM", "AM VERSORGUNG"}, 7, 1, 0, 500.0f, 10, 0, {kAmInjector, kNone, kNone, kNone}, AmSupplyRule},
    {{"HULL STRUCT", "STRUCTURE", "STRUKTUR"}, 8, 5, 0, 1.0f, 575, 0, {kNone, kNone, kNone, kNone}, HullStructRule},
};
// clang-format on

#undef GRID
#undef LINKS

// Systems that start switched off.
bool StartsOff(int index)
{
    return index == kReactor || index == kCoolantTank || index == kAmInjector || index == kAmSupply;
}

// REACTOR, RING and TARGET are of kind 0, the others 1.
int32_t KindFlag(int index)
{
    return index == kReactor || index == kRing || index == kTarget ? 0 : 1;
}

// Resets the whole table and sets names, links, health and switches; the levels, outputs and list
// links come later from RegisterShipSystem.
void FillTable()
{
    for (ShipSystem& s : gTable)
        s = ShipSystem{};
    for (int i : {int{kDummy}, int{kSupply}}) {
        gTable[i].names[0] = gTable[i].names[1] = gTable[i].names[2] = "DUMMY";
        // Both DUMMY rows start at 1, so the supply reads full before the first DriveFlightModel.
        gTable[i].output = gTable[i].level = gTable[i].health = 1.0f;
    }
    for (int row = 0; row < kShipSystemCount; ++row) {
        const SystemRow& def = kRows[row];
        const int index = row + 2;
        ShipSystem& s = gTable[index];
        std::copy(std::begin(def.names), std::end(def.names), s.names);
        s.kindFlag = KindFlag(index);
        for (int l = 0; l < kSystemLinks; ++l)
            s.links[l] = def.links[l] == kNone ? nullptr : &gTable[def.links[l]];
        s.health = 1.0f;
        // The switch is a byte, 0 for off and 255 for on.
        s.switchedOn = StartsOff(index) ? 0 : 255;
        s.update = def.rule;
        s.repairTime = def.repairTime;
        s.one = 1;
        s.damageBit = def.damageBit;
    }
}

// Registers one system on the holder's list and in the repair order.
void RegisterShipSystem(ShipSystem* s, const SystemRow& def)
{
    ShipSystemsModel& m = gShipSystems;
    // Past kMaxShipSystems further systems are left out of both the list and the order, with no
    // message.
    if (m.holderSim.systemCount >= kMaxShipSystems)
        return;
    s->next = nullptr;
    s->group = def.group;
    s->repairClass = def.repairClass;
    s->priority = def.priority;
    // Starts from the row's level, so the coolant tank starts at 4000, the antimatter supply at
    // 500, the antimatter injector at 0 and the accumulators at 0.2.
    s->output = s->level = def.level;
    s->temperature = kCold;
    s->repairStrength = 0;
    s->repairTeam = nullptr;
    s->noRepair = 0;
    s->recorder = AllocValueRecorder();
    // Without a recorder the system still registers but has no samples.
    if (s->recorder)
        InitValueRecorder(s->recorder, &s->output, 0.0f, def.level, kRecorderPeriod);
    ShipSystem** tail = &m.holderSim.systems;
    // Appending at the tail keeps the list in row order, which is the order the rules run in.
    while (*tail)
        tail = &(*tail)->next;
    *tail = s;
    m.order[m.holderSim.systemCount++] = s;
}

ShipInfo* ShipOf(SceneItem* item)
{
    return item && item->sim ? item->sim->shipInfo : nullptr;
}

void SortRepairOrder()
{
    ShipSystemsModel& m = gShipSystems;
    // Priorities stay below 100, so the repair class decides first: class 1 priority 8 gives 108,
    // ahead of class 3 priority 0 at 300.
    auto key = [](const ShipSystem* s) { return s->repairClass * 100 + s->priority; };
    // Stable, so equal keys keep registration order; the accumulators and the emergency
    // accumulator both give 206.
    std::stable_sort(m.order, m.order + m.holderSim.systemCount,
                     [&](const ShipSystem* a, const ShipSystem* b) { return key(a) < key(b); });
}

RepairTeam* FreeRepairTeam()
{
    for (RepairTeam& team : gShipSystems.teams)
        if (!team.system)
            return &team;
    return nullptr;
}

void Assign(RepairTeam* team, ShipSystem* s)
{
    team->system = s;
    // A system worked by two teams points at the last team assigned to it.
    s->repairTeam = team;
}

void Release(RepairTeam& team)
{
    // Leaves the system's back pointer alone when it points at another team on the same system.
    if (team.system && team.system->repairTeam == &team)
        team.system->repairTeam = nullptr;
    team.system = nullptr;
    gShipSystems.teamFixed[team.index] = 0;
}

void RunRepairTeams()
{
    ShipSystemsModel& m = gShipSystems;
    const int count = m.holderSim.systemCount;
    for (int i = 0; i < count; ++i) {
        ShipSystem* s = m.order[i];
        s->repairStrength = 0;
        // The first pass gives each damaged system without a team and not barred from repair one
        // free team, in repair order.
        if (s->health < 1.0f && !s->repairTeam && !s->noRepair)
            if (RepairTeam* team = FreeRepairTeam())
                Assign(team, s);
    }
    // Teams still free double up on what is left, in the same order.
    for (int i = 0; i < count; ++i) {
        ShipSystem* s = m.order[i];
        // With four teams and damaged systems A and B, the first pass puts a team on each and this
        // pass one more on each.
        if (s->health < 1.0f && !s->noRepair)
            if (RepairTeam* team = FreeRepairTeam())
                Assign(team, s);
    }
    for (RepairTeam& team : m.teams) {
        ShipSystem* s = team.system;
        if (!s)
            continue;
        // A team whose system is repaired or barred goes free; it is not moved on this frame.
        if (s->health >= 1.0f || s->noRepair) {
            Release(team);
            continue;
        }
        const float before = s->health;
        // A repair time of 0 is taken as 1, so the division below never divides by 0.
        const float time = s->repairTime > 0 ? s->repairTime : 1.0f;
        // One team of strength 1 on a repair time of 10 adds 0.005 per 0.05 s frame, a full repair
        // in 10 seconds; two teams take 5.
        s->health = std::min(1.0f, before + team.strength * Dt() / time);
        NotifySystemHealth(before, s->health, s);
        s->repairStrength = static_cast<int16_t>(s->repairStrength + team.strength);
    }
    // With no team on it, the estimate is what one team would take.
    for (int i = 0; i < count; ++i) {
        ShipSystem* s = m.order[i];
        const float teams = s->repairStrength > 0 ? s->repairStrength : 1.0f;
        // Health 0.5 with a repair time of 10 and two teams gives 2 seconds, truncated to int16_t.
        s->estimatedRepairTime = static_cast<int16_t>((1.0f - s->health) * s->repairTime / teams);
    }
}

void SetDisplayColours()
{
    for (ShipSystem* s = gShipSystems.holderSim.systems; s; s = s->next) {
        // Only systems bound to a display element get a colour.
        if (!s->displayColour)
            continue;
        int16_t colour = 36;
        // Four bands: at most 0.2, at most 0.5, below 1, and full health.
        if (s->health <= 0.2f)
            colour = 54;
        else if (s->health <= 0.5f)
            colour = 64;
        else if (s->health < 1.0f)
            colour = 160;
        *s->displayColour = colour;
    }
}

void DriveFlightModel(SceneItem* ship)
{
    ShipInfo* info = ShipOf(ship);
    const FlightModel& c = gShipSystems.classModel;
    // The sim's own flight model comes first, then the ship info's; ship->sim is not null here
    // because UpdateShipSystems checked it.
    FlightModel* inUse = ship->sim->flightModel;
    if (!inUse && info)
        inUse = &info->flightModel;
    if (inUse) {
        FlightModel& f = *inUse;
        // Each rate is the class value scaled by the output of its thruster row.
        f.acceleration = c.acceleration * Out(kMainThrs);
        f.secondThrust = c.secondThrust * Out(kTransThrs);
        f.yawRate = c.yawRate * Out(kYawThrs);
        f.pitchRate = c.pitchRate * Out(kPitchThrs);
        f.rollRate = c.rollRate * Out(kRollThrs);
        CapsuleRating(f) = CapsuleRating(c) * Out(kCapsuleDrv);
    }
    float grids = 0.0f;
    for (int i = kPowerGrid0; i <= kPowerGrid5; ++i)
        grids += Out(i);
    // The supply is computed even when the ship has no flight model to drive.
    gTable[kSupply].output = grids / 6.0f;
    if (!inUse)
        return;
    // The LDS top speed falls off geometrically with the drive's output,
    // down to 1e5 at no output. A class without an LDS drive keeps none.
    const float lds = Out(kLdsDrive);
    // A drive at full output, or a class top speed of 0 or less, keeps the class value, and the
    // logarithm below never sees 0.
    if (lds >= 1.0f || c.ldsTopSpeed <= 0.0f)
        inUse->ldsTopSpeed = c.ldsTopSpeed;
    else
        inUse->ldsTopSpeed =
            std::pow(10.0f, (std::log10(c.ldsTopSpeed) - 5.0f) * lds + 5.0f);
}

void DriveWeapons(SceneItem* ship)
{
    const ShipInfo* info = ShipOf(ship);
    // Only ship infos of kind 0 have their weapons driven.
    if (!info || info->kind != 0)
        return;
    for (int index : {kFwdPbc, kAftPbc, kPortMag, kStbdMag}) {
        ShipSystem* s = &gTable[index];
        for (Weapon* w = ship->sim->weapons; w; w = w->next) {
            // Only beam weapons bound to this system and without their own power follow its
            // output.
            if (w->system != s || !(w->flags & kWeaponBeam) || (w->flags & kWeaponOwnPower))
                continue;
            // Output 1 gives charge 150 and power 200000; output 0.5 gives half of each.
            w->charge = static_cast<int32_t>(s->output * 150.0f);
            w->power = s->output * 200000.0f;
            // Health from 0.2 up leaves the weapon ready; below 0.2 it is disabled, and the two
            // flags never stay set together.
            if (s->health >= 0.2f)
                w->flags = (w->flags | kWeaponReady) & ~uint32_t{kWeaponDisabled};
            else
                w->flags = (w->flags | kWeaponDisabled) & ~uint32_t{kWeaponReady};
        }
    }
}

// The four repair teams free and not fixed anywhere, the emergency
// accumulator not discharging.
void ResetCrew(ShipSystemsModel& m)
{
    for (int16_t i = 0; i < kRepairTeams; ++i) {
        // Field by field, so that the record's padding stays as it was and
        // not a temporary's.
        m.teams[i].index = i;
        m.teams[i].strength = 1;
        m.teams[i].system = nullptr;
        m.teamFixed[i] = 0;
    }
    m.emergencyPower = 0;
}

} // namespace

void InitShipSystems()
{
    ShipSystemsModel& m = gShipSystems;
    // The holder item's sim owns the system list; ships take it over by pointer in
    // ResetShipSystems.
    m.holder = SceneItem{};
    m.holderSim = Sim{};
    m.holder.sim = &m.holderSim;
    m.systemsShip = nullptr;
    std::fill(std::begin(m.order), std::end(m.order), nullptr);
    std::fill(std::begin(m.savedOrder), std::end(m.savedOrder), nullptr);
    ResetCrew(m);
    ResetValueRecorders();
    for (ShipSystem& s : m.saved)
        s = ShipSystem{};
    // Set so that the first update sorts the repair order.
    m.resort = 255;
    m.repairsEnabled = 255;
    m.ldaSlider = m.thrusterSlider = m.pbcSlider = 100.0f;
    // FillTable must come first: it clears every row, which would undo the registration.
    FillTable();
    for (int row = 0; row < kShipSystemCount; ++row)
        RegisterShipSystem(&gTable[row + 2], kRows[row]);
    // The freshly built state becomes the saved one that ResetShipSystems restores.
    SaveShipSystems();
}

void SaveShipSystems()
{
    ShipSystemsModel& m = gShipSystems;
    for (int i = 0; i < m.holderSim.systemCount; ++i)
        m.saved[i] = gTable[i + 2];
    std::copy(std::begin(m.order), std::end(m.order), m.savedOrder);
}

void RestoreShipSystems()
{
    ShipSystemsModel& m = gShipSystems;
    // The engineering page's elements stay bound to their systems.
    for (int i = 0; i < m.holderSim.systemCount; ++i) {
        int16_t* colour = gTable[i + 2].displayColour;
        gTable[i + 2] = m.saved[i];
        // The display binding is kept from the live row instead of the saved copy.
        gTable[i + 2].displayColour = colour;
    }
    std::copy(std::begin(m.savedOrder), std::end(m.savedOrder), m.order);
    // The restored order is sorted again on the next update.
    m.resort = 255;
}

void ResetShipSystems(SceneItem* ship)
{
    ShipSystemsModel& m = gShipSystems;
    m.ldaSlider = m.thrusterSlider = m.pbcSlider = 100.0f;
    std::fill(std::begin(m.engineeringCounters), std::end(m.engineeringCounters), 0);
    // Full supply for the first frame, before DriveFlightModel has averaged the grids.
    gTable[kSupply].output = 1.0f;
    // The systems come back as saved, without a team on them: the teams
    // come back free too, not at the systems of the last mission.
    ResetCrew(m);
    // Both this and the sim's list pointer below must hold for CarriesShipSystems to accept the
    // ship.
    m.systemsShip = ship;
    if (ship && ship->sim) {
        if (const FlightModel* model = ship->sim->flightModel)
            m.classModel = *model;
        else if (const ShipInfo* info = ship->sim->shipInfo)
            m.classModel = info->flightModel;
        ship->sim->systems = m.holderSim.systems;
        ship->sim->systemCount = m.holderSim.systemCount;
    }
    RestoreShipSystems();
    ResetShipLog();
}

void CopySimCounters(SceneItem* from, SceneItem* to)
{
    if (!from || !to || !from->sim || !to->sim)
        return;
    // Shares the list pointer: both sims then point at the same system records.
    to->sim->systems = from->sim->systems;
    to->sim->systemCount = from->sim->systemCount;
}

bool CarriesShipSystems(const SceneItem* item)
{
    const ShipSystemsModel& m = gShipSystems;
    // Other items may point at the same list through CopySimCounters; only the bound ship passes.
    return item && item == m.systemsShip && item->sim && m.holderSim.systems &&
           item->sim->systems == m.holderSim.systems;
}

ShipSystem* FindShipSystem(const char* name)
{
    if (!name)
        return nullptr;
    for (ShipSystem* s = gShipSystems.holderSim.systems; s; s = s->next)
        if (std::strcmp(s->names[0], name) == 0)
            return s;
    return nullptr;
}

void DamageShipSystemsRandomly()
{
    const SceneItem* ship = gShipSystems.systemsShip;
    if (!CarriesShipSystems(ship))
        return;
    for (ShipSystem* s = ship->sim->systems; s; s = s->next) {
        // A CRand value of 16384 takes 0.125 off health; the floor keeps it at 0 or above.
        const float loss = static_cast<float>(CRand()) / 32768.0f * 0.25f;
        s->health = std::max(0.0f, s->health - loss);
    }
}

void ReleaseRepairTeams()
{
    for (RepairTeam& team : gShipSystems.teams)
        if (!gShipSystems.teamFixed[team.index])
            Release(team);
}

void UpdateShipSystems(SceneItem* item)
{
    if (!item || !item->sim)
        return;
    for (ShipSystem* s = item->sim->systems; s; s = s->next) {
        // The pre-update hook runs only while its enable byte is set, before the system's rule.
        if (s->preUpdate && s->preUpdateEnabled)
            s->preUpdate(s, item);
        if (s->update)
            s->update(s, item);
    }
    ShipSystemsModel& m = gShipSystems;
    // The rules run for any item with a system list; repairs, colours, flight model, weapons and
    // samples only for the bound ship.
    if (!CarriesShipSystems(item))
        return;
    // The sort runs once per setting of the flag, not every frame.
    if (m.resort) {
        m.resort = 0;
        SortRepairOrder();
    }
    if (m.repairsEnabled)
        RunRepairTeams();
    SetDisplayColours();
    // Also averages the grids into the supply that the next frame's rules read.
    DriveFlightModel(item);
    DriveWeapons(item);
    // Sampled last, so the recorders hold this frame's outputs.
    SampleValueRecorders();
}
