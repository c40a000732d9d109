// The README's recipe for each mission with friendly ships in it, flown
// under ten seeds: the recipe wins as the README says, and no friendly ship
// is ever hit by the player.
//
// The fights follow the README's way: at WEP, T for the nearest hostile, G
// twice for the turret, then Enter again and again with T every ten
// seconds. A kill empties the target; the gunner's auto-select then fires
// at the nearest enemy on the contact list, never at whatever lies ahead of
// the nose. The flights that do not fight (the wing led to the beacon, the
// jump to Tarsis) fly past or beside friends with the guns silent.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

constexpr long kObjectivesClosed = 610; // the briefing is over by then
constexpr uint32_t kSeeds = 10;

std::string At(long pass, const std::string& event) { return std::to_string(pass) + " " + event + "\n"; }

// The README's fight from `first`: WEP, T, G twice, then Enter and T.
std::string Fight(long first, long last)
{
    return At(first, "key F3") + At(first + 10, "key T") + At(first + 20, "key G") + At(first + 26, "key G") +
           FightTable(first + 40, last, 50);
}

// Mission 2: the fight from the moment the objectives close.
std::string EscortRecipe(long last, const WalkLines&) { return At(kObjectivesClosed, "click CMDObjv") + Fight(620, last); }

// Mission 3: the same, the raiders coming at once.
std::string StrikeGroupRecipe(long last, const WalkLines& look) { return EscortRecipe(last, look); }

// Mission 4: stay put at WEP from the start; the raiders come once the
// hauler has loaded.
std::string SupplyRunRecipe(long last, const WalkLines& look) { return EscortRecipe(last, look); }

// Mission 5: F6 for the wing to follow, NAV, "=" six times, straight ahead.
std::string WingLeaderRecipe(long last, const WalkLines&)
{
    std::string table = At(kObjectivesClosed, "click CMDObjv") + At(700, "key F6") + At(710, "key F2");
    for (long pass = 720; pass <= 740; pass += 4)
        table += At(pass, "key =");
    for (long pass = 750; pass < last; pass += 50)
        table += At(pass, "ships");
    return table;
}

// Mission 6: COM's star map, T for Tarsis, Select, Jump, the map closed;
// NAV and 2 approach the courier.
std::string FarPassageRecipe(long last, const WalkLines&)
{
    std::string table = At(kObjectivesClosed, "click CMDObjv") + At(650, "click CMDGlobal") + At(700, "key T") +
                        At(720, "click BtNavSelect") + At(740, "click BtCapsule") + At(760, "click CMDGlobal") +
                        At(780, "key F2") + At(800, "key 2");
    for (long pass = 650; pass < last; pass += 50)
        table += At(pass, "ships");
    return table;
}

// Mission 7: the picket sent along, the probe launched so that the raiders
// come out of the rocks, then the fight.
std::string LastStandRecipe(long last, const WalkLines&)
{
    std::string table = "610 click CMDObjv\n640 key F2\n710 key F1\n1150 click CmComButA\n1200 key F3\n"
                        "1220 key M\n1240 key Return\n";
    for (long pass = 1260; pass <= 1290; pass += 4)
        table += At(pass, "key =");
    table += "1400 click REMLink\n" + Fight(1420, last);
    return table;
}

// Mission 8: WEP, the turret, then "." for a ring and Enter for a shot
// until each ring shows orange; then NAV, "=" six times and straight ahead
// into the gate. A player sees the colours; the walk looks first: a short
// flight that presses "." three times with one shot after each, whose ship
// lines tell the rings' first colours and which ring each press chose.
constexpr long kFirstPress = 740, kPressStep = 120, kShotStep = 40;
const char* const kRings[] = {"Ring One", "Ring Two", "Ring Three"};

std::string GateStart()
{
    return At(kObjectivesClosed, "click CMDObjv") + At(660, "key F3") + At(700, "key G") + At(710, "key G");
}

std::string GateLook()
{
    std::string table = GateStart() + At(650, "ships");
    for (long i = 0; i < 3; ++i)
        table += At(kFirstPress + i * kPressStep, "key .") + At(kFirstPress + i * kPressStep + 20, "key Return") +
                 At(kFirstPress + i * kPressStep + 90, "ships");
    return table + At(kFirstPress + 3 * kPressStep + 20, "quit");
}

// A ring's line in the look at a pass: its hits, and its colour (9 green,
// 10 orange, 12 red); -1 when there is none.
int HitsAt(const WalkLines& look, long pass, const char* ring)
{
    const auto track = look.Track(ring);
    const auto at = track.find(pass);
    return at == track.end() ? -1 : at->second.hits;
}

int ColourAt(const WalkLines& look, long pass, const char* ring)
{
    const auto track = look.Track(ring);
    const auto at = track.find(pass);
    return at == track.end() ? -1 : at->second.colour;
}

std::string GateRecipe(long last, const WalkLines& look)
{
    std::string table = GateStart();
    for (long i = 0; i < 3; ++i) {
        const long press = kFirstPress + i * kPressStep, before = i == 0 ? 650 : press - kPressStep + 90;
        table += At(press, "key .");
        for (const char* ring : kRings) {
            if (HitsAt(look, press + 90, ring) != HitsAt(look, before, ring) + 1)
                continue;
            // A shot steps green to orange, orange to red, red to green.
            const int colour = ColourAt(look, 650, ring), shots = colour == 9 ? 1 : colour == 12 ? 2
                                                                                                 : 0;
            for (int shot = 0; shot < shots; ++shot)
                table += At(press + 20 + shot * kShotStep, "key Return");
        }
    }
    const long agreed = kFirstPress + 3 * kPressStep + 3 * kShotStep;
    table += At(agreed + 40, "key F2");
    for (long i = 0; i < 6; ++i)
        table += At(agreed + 50 + 5 * i, "key =");
    for (long pass = 650; pass < last; pass += 50)
        table += At(pass, "ships");
    return table;
}

struct Recipe {
    const char* name;
    const char* mission;
    std::string (*table)(long last, const WalkLines& look);
    long last; // the pass the flight ends at, soon after the latest win
    std::vector<std::string> friends;
    std::vector<std::string> hostiles; // destroyed or gone in a win
    bool complete;                     // a win ends the mission as won
    int wins;                          // the seeds of ten that must win
    std::string (*look)() = nullptr;   // a first flight whose lines the table reads
};

const Recipe kRecipes[] = {
    {"MissionTwo", "mission02.scr", EscortRecipe, 1200, {"Hauler", "Outpost"}, {"Raider One", "Raider Two"}, true, 10},
    // A raider badly hit runs from the fight; the mission counts one a
    // million units off, or beyond 300 000 for half a minute, as gone.
    {"MissionThree",
     "mission03.scr",
     StrikeGroupRecipe,
     2000,
     {"Escort", "Outpost"},
     {"Raider Lead"},
     true,
     10},
    {"MissionFour",
     "mission04.scr",
     SupplyRunRecipe,
     2400,
     {"Hauler", "Depot", "Outpost", "Wreck", "Salvage Tug"},
     {},
     true,
     10},
    {"MissionFive",
     "mission05.scr",
     WingLeaderRecipe,
     1600,
     {"Blue One", "Blue Two", "Picket Gun", "Beacon", "Drone"},
     {},
     true,
     10},
    {"MissionSix", "mission06.scr", FarPassageRecipe, 1100, {"Picket", "Sol Outpost", "Courier"}, {}, true, 10},
    // The breach comes after the raiders die, so the win here is the fight's.
    {"MissionSeven",
     "mission07.scr",
     LastStandRecipe,
     2600,
     {"Skarn Outpost", "Picket"},
     {"Raider One", "Raider Two"},
     false,
     8},
    // The rings are neither friend nor foe: shooting them is the recipe.
    {"MissionEight", "mission08.scr", GateRecipe, 2000, {"Picket", "Sol Outpost"}, {}, true, 10, GateLook},
};

// A row by its name, in test names and messages.
void PrintTo(const Recipe& recipe, std::ostream* out) { *out << recipe.name; }

struct Flight {
    GameRun run;
    WalkLines lines;
    std::string trace;
};

// A flight of the mission in `folder` by the table, under the seed.
Flight Fly(const fs::path& folder, const char* mission, const std::string& table, uint32_t seed)
{
    fs::create_directories(folder);
    CopyDemoData(folder);
    std::ofstream(folder / "table.txt") << table;
    Flight flight;
    flight.run = RunGame({"-w", mission}, WalkEnvironment(folder, true, seed), folder);
    flight.lines = ReadWalkLines(flight.run.output);
    flight.trace = Slurp(folder / "trace.txt");
    return flight;
}

// The recipe's flights under seeds 1..kSeeds, four at a time, each after
// its look when the recipe has one, ended at the recipe's last pass.
std::vector<Flight> FlySeeds(const ScratchFolder& scratch, const Recipe& recipe)
{
    std::vector<Flight> flights(kSeeds);
    FourAtATime(kSeeds, [&](uint32_t i) {
        const fs::path folder = scratch / ("seed" + std::to_string(i + 1));
        WalkLines look;
        if (recipe.look)
            look = Fly(folder / "look", recipe.mission, SortedByPass(recipe.look()), i + 1).lines;
        const std::string table = SortedByPass(recipe.table(recipe.last, look) + At(recipe.last, "quit"));
        flights[i] = Fly(folder, recipe.mission, table, i + 1);
    });
    return flights;
}

// The pass at which the mission's "Mission complete." first showed (the
// trace's lines start with their pass); 0 when the mission was not won.
long WonAt(const std::string& trace)
{
    const std::size_t won = trace.find("\"Mission complete.");
    if (won == std::string::npos)
        return 0;
    const std::size_t line = trace.rfind('\n', won);
    return std::atol(trace.c_str() + (line == std::string::npos ? 0 : line + 1));
}

double ChildCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The ships the tally counts as the player's kills that were last seen
// more than 300 000 from the player's ship: a raider the mission lets go
// as having left the fight (a million units off, or beyond 300 000 for half
// a minute) is gone, never the player's kill, however the player grazed
// it before it ran. Ships are told apart by their place in the lines (the
// tally's order), as several share a name.
std::vector<std::string> FarKills(const WalkLines& lines)
{
    std::vector<std::string> far;
    const auto player = lines.Track("Vorn");
    std::map<std::size_t, std::pair<long, ShipLine>> lastSeen;
    for (const auto& [pass, fleet] : lines.ships)
        for (std::size_t k = 0; k < fleet.size(); ++k) {
            const ShipLine& ship = fleet[k];
            if (ship.hull >= 0) {
                lastSeen[k] = {pass, ship};
                continue;
            }
            const auto seen = lastSeen.find(k);
            const auto at = seen == lastSeen.end() ? player.end() : player.find(seen->second.first);
            if (!ship.destroyed || at == player.end())
                continue;
            const ShipLine& last = seen->second.second;
            const double dx = last.x - at->second.x, dy = last.y - at->second.y, dz = last.z - at->second.z;
            if (std::sqrt(dx * dx + dy * dy + dz * dz) > 300000.0)
                far.push_back(ship.name + " at " + std::to_string(pass));
            lastSeen.erase(seen);
        }
    return far;
}

class Recipes : public testing::TestWithParam<Recipe> {};

} // namespace

TEST_P(Recipes, WinWithNoFriendHitByThePlayer)
{
    const Recipe& recipe = GetParam();
    ScratchFolder scratch{std::string("friendlyfire_") + recipe.name};
    const double cpuBefore = ChildCpuSeconds();
    const std::vector<Flight> flights = FlySeeds(scratch, recipe);
    RecordProperty("CpuSeconds", std::to_string(ChildCpuSeconds() - cpuBefore));

    int won = 0;
    long latest = 0;
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        EXPECT_EQ(f.run.hung, "") << f.run.output;
        EXPECT_FALSE(f.lines.ships.empty()) << f.run.output;
        for (const std::string& name : recipe.friends) {
            SCOPED_TRACE(name);
            const auto track = f.lines.Track(name);
            EXPECT_FALSE(track.empty());
            for (const auto& [pass, line] : track) {
                EXPECT_EQ(line.hits, 0) << pass << ": hit by the player";
                EXPECT_FALSE(line.destroyed) << pass << ": destroyed by the player";
            }
        }
        EXPECT_EQ(FarKills(f.lines), std::vector<std::string>{});
        bool all = !f.lines.ships.empty();
        for (const std::string& name : recipe.hostiles) {
            const auto track = f.lines.Track(name);
            all = all && !track.empty() && (track.rbegin()->second.destroyed || track.rbegin()->second.gone);
        }
        const long wonAt = WonAt(f.trace);
        if (recipe.complete)
            all = all && wonAt > 0;
        latest = std::max(latest, wonAt);
        won += all ? 1 : 0;
    }
    RecordProperty("SeedsWon", won);
    RecordProperty("LatestWinPass", static_cast<int>(latest));
    EXPECT_GE(won, recipe.wins) << "the recipe wins";
}

// Mission 5 with the corvette stopped: F6 for the wing to follow, T for a
// net gun, W 3 to send the wing at it once. The wingmen destroy the gun and
// fall back in on the corvette: they keep their station off it, never
// flying into it, under every seed.
TEST(FriendlyFire, TheWingSentAtAGunRejoinsItsStoppedLeaderWithoutRammingIt)
{
    ScratchFolder scratch{"friendlyfire_wingrejoins"};
    constexpr long kLast = 1800; // the wing back in station by 1500
    std::string table = At(kObjectivesClosed, "click CMDObjv") + At(700, "key F6") + At(720, "key T") +
                        At(730, "key W") + At(732, "key 3");
    for (long pass = 740; pass < kLast; pass += 5)
        table += At(pass, "ships");
    table = SortedByPass(table + At(kLast, "quit"));
    std::vector<Flight> flights(kSeeds);
    FourAtATime(kSeeds, [&](uint32_t i) {
        flights[i] = Fly(scratch / ("seed" + std::to_string(i + 1)), "mission05.scr", table, i + 1);
    });
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        EXPECT_EQ(f.run.hung, "") << f.run.output;
        // A net gun destroyed: the wing went out and came back.
        const auto guns = f.lines.ships.rbegin()->second;
        EXPECT_TRUE(std::any_of(guns.begin(), guns.end(), [](const ShipLine& s) { return s.name == "Net Gun" && s.gone; }));
        for (const char* name : {"Blue One", "Blue Two"}) {
            SCOPED_TRACE(name);
            const auto track = f.lines.Track(name);
            ASSERT_FALSE(track.empty());
            // The corvette stays at the origin, its station some 55 000 off
            // (the wing starts nearer): the nearest the wingman came after it
            // went out toward the guns.
            double nearest = 1e18;
            bool wentOut = false;
            for (const auto& [pass, line] : track) {
                ASSERT_FALSE(line.gone) << pass;
                const double distance = std::sqrt(line.x * line.x + line.y * line.y + line.z * line.z);
                wentOut = wentOut || distance > 100000.0;
                if (wentOut)
                    nearest = std::min(nearest, distance);
            }
            EXPECT_TRUE(wentOut);
            EXPECT_GT(nearest, 25000.0);
        }
        EXPECT_EQ(f.trace.find("destroyed a friendly ship"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(FriendlyFire, Recipes, testing::ValuesIn(kRecipes),
                         [](const testing::TestParamInfo<Recipe>& info) { return std::string(info.param.name); });
