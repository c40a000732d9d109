// NAV's approach and formation orders flown in the game: the corvette on
// its autopilot closes on its navigation target, stops within the range
// (or the formation's band) and holds there, and never touches the target
// on the way, however fast it was going; an approach given up on the way
// leaves the gun it aimed at no exemption from collision avoidance. The
// scenes are tests/e2e/flights/flight_approach_*.scr; the walks read the
// ship lines their tables ask for every ten passes.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSeeds = 3;
constexpr long kOrdered = 300; // the pass of NAV's order 2
constexpr long kLast = 1700;   // the hold long settled
constexpr double kStart = 600000.0;

std::string At(long pass, const std::string& event) { return std::to_string(pass) + " " + event + "\n"; }

struct Row {
    const char* name;
    const char* scene;
    const char* target;
    bool topSpeed; // the corvette set to its top speed at NAV ("=" four times) before the order
    // Just above the default range, twice the two models' radii plus 50000:
    // the corvette holds within it, and never comes much nearer.
    double range;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row kRows[] = {
    {"GunFromRest", "flight_approach_gun.scr", "Picket Gun", false, 64500.0},
    {"GunFromTopSpeed", "flight_approach_gun.scr", "Picket Gun", true, 64500.0},
    {"StationFromRest", "flight_approach_station.scr", "Outpost", false, 78500.0},
};

double Gap(const ShipLine& a, const ShipLine& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }
double Speed(const ShipLine& s) { return std::hypot(s.vx, s.vy, s.vz); }

struct Flight {
    GameRun run;
    WalkLines lines;
    std::string trace;
};

// The scene flown by the table under seeds 1 to `seeds`, with the trace on.
std::vector<Flight> FlySeeds(const std::string& name, const char* scene, const std::string& table,
                             uint32_t seeds = 2)
{
    std::vector<Flight> flights(seeds);
    FourAtATime(seeds, [&](uint32_t i) {
        const ScratchFolder scratch{name + "_" + std::to_string(i + 1)};
        const fs::path data = CopyDemoData(scratch.Path());
        fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/e2e/flights" / scene,
                      data / "zqk/resource/scripts/missions" / scene);
        std::ofstream(data / "table.txt") << table;
        flights[i].run = RunGame({"-w", scene}, WalkEnvironment(data, true, i + 1), data);
        flights[i].lines = ReadWalkLines(flights[i].run.output);
        flights[i].trace = Slurp(data / "trace.txt");
    });
    return flights;
}

// NAV, the corvette set to its top speed ("=" four times) when asked, NAV's
// order key at kOrdered, and the ship lines every ten passes to kLast.
std::string OrderTable(const char* key, bool topSpeed)
{
    std::string table = At(100, "key F2");
    if (topSpeed)
        for (long pass = 110; pass <= 140; pass += 10)
            table += At(pass, "key =");
    table += At(kOrdered, std::string("key ") + key);
    for (long pass = 100; pass < kLast; pass += 10)
        table += At(pass, "ships");
    return table + At(kLast, "quit");
}

// The impacts between the two ships the trace's hit lines name, either way.
int Impacts(const std::string& trace, const std::string& a, const std::string& b)
{
    const std::regex line("hit impact \"([^\"]*)\" \"([^\"]*)\"");
    int count = 0;
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), line); it != std::sregex_iterator(); ++it)
        count += ((*it)[1] == a && (*it)[2] == b) || ((*it)[1] == b && (*it)[2] == a);
    return count;
}

class Approach : public testing::TestWithParam<Row> {};

} // namespace

TEST_P(Approach, TheCorvetteStopsWithinRangeAndNeverTouchesItsTarget)
{
    const Row& row = GetParam();
    const std::string table = OrderTable("2", row.topSpeed);

    const std::vector<Flight> flights = FlySeeds(std::string("approach_") + row.name, row.scene, table, kSeeds);
    for (uint32_t i = 0; i < kSeeds; ++i) {
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        const GameRun& run = flights[i].run;
        ASSERT_EQ(run.hung, "") << run.output;
        const WalkLines& lines = flights[i].lines;
        const auto corvette = lines.Track("Vorn"), target = lines.Track(row.target);
        ASSERT_EQ(corvette.size(), target.size()) << run.output;
        ASSERT_GT(corvette.size(), 100u) << run.output;

        double nearest = kStart;
        for (const auto& [pass, ship] : corvette) {
            const ShipLine& other = target.at(pass);
            ASSERT_EQ(ship.hull, 100) << pass << ": the corvette struck";
            ASSERT_EQ(other.hull, 100) << pass << ": the target was struck";
            nearest = std::min(nearest, Gap(ship, other));
        }
        EXPECT_GT(nearest, 0.8 * row.range) << "it stops short of the target";
        if (row.topSpeed) {
            EXPECT_GT(Speed(corvette.lower_bound(kOrdered)->second), 19000.0) << "ordered at top speed";
        }

        // Held at rest within the range, the order done.
        const ShipLine& last = corvette.rbegin()->second;
        EXPECT_LT(Gap(last, target.rbegin()->second), row.range);
        EXPECT_LT(Speed(last), 500.0);
        EXPECT_EQ(last.ai, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, Approach, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

// FORMATE (NAV 3) on the gun, ordered at the corvette's top speed: it
// comes into the formation's band (half the range to the range, 40 000 to
// 80 000) and holds there, never touching the gun. Flown at the gun's
// middle at top speed, it rammed it.
TEST(Formate, TheCorvetteFormsOnTheGunFromTopSpeedAndNeverTouchesIt)
{
    const std::vector<Flight> flights = FlySeeds("formate_gun", "flight_approach_gun.scr", OrderTable("3", true));
    for (std::size_t i = 0; i < flights.size(); ++i) {
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        const Flight& f = flights[i];
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        const auto corvette = f.lines.Track("Vorn"), gun = f.lines.Track("Picket Gun");
        ASSERT_EQ(corvette.size(), gun.size()) << f.run.output;
        ASSERT_GT(corvette.size(), 100u) << f.run.output;
        EXPECT_GT(Speed(corvette.lower_bound(kOrdered)->second), 9000.0) << "ordered at speed";
        double nearest = kStart;
        for (const auto& [pass, ship] : corvette) {
            ASSERT_EQ(ship.hull, 100) << pass << ": the corvette struck";
            ASSERT_EQ(gun.at(pass).hull, 100) << pass << ": the gun was struck";
            nearest = std::min(nearest, Gap(ship, gun.at(pass)));
        }
        EXPECT_EQ(Impacts(f.trace, "Vorn", "Picket Gun"), 0);
        EXPECT_GT(nearest, 32000.0) << "never much nearer than the band";
        const double held = Gap(corvette.rbegin()->second, gun.rbegin()->second);
        EXPECT_GT(held, 40000.0);
        EXPECT_LT(held, 80000.0);
        EXPECT_LT(Speed(corvette.rbegin()->second), 500.0);
    }
}

// The approach to the gun (NAV 2) given up when the navigation target
// becomes the outpost beyond it (NAV 3), against the formation alone: the
// corvette passes the gun on its way either way, and once the approach is
// given up the gun is no longer its exemption from collision avoidance, so
// the two ships fare no worse than under the formation alone. Kept exempt,
// the corvette rammed the gun and pushed it along for seconds.
TEST(GivenUpApproach, TheCorvetteAndTheGunFareNoWorseThanUnderTheFormationAlone)
{
    constexpr long kFormed = 560; // after the outpost became the navigation target
    constexpr long kEnd = 2000;
    std::string common = At(100, "key F2") + At(kFormed, "key 3");
    for (long pass = 100; pass < kEnd; pass += 10)
        common += At(pass, "ships");
    common += At(kEnd, "quit");
    const std::vector<Flight> givenUp =
        FlySeeds("approach_given_up", "flight_approach_given_up.scr", At(kOrdered, "key 2") + common);
    const std::vector<Flight> alone = FlySeeds("formation_alone", "flight_approach_given_up.scr", common);
    int worstAloneImpacts = 0, worstAloneCorvette = 100, worstAloneGun = 100;
    for (const Flight& f : alone) {
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        const auto corvette = f.lines.Track("Vorn"), gun = f.lines.Track("Picket Gun");
        ASSERT_GT(corvette.size(), 100u) << f.run.output;
        worstAloneImpacts = std::max(worstAloneImpacts, Impacts(f.trace, "Vorn", "Picket Gun"));
        worstAloneCorvette = std::min(worstAloneCorvette, corvette.rbegin()->second.hull);
        worstAloneGun = std::min(worstAloneGun, gun.rbegin()->second.hull);
    }
    RecordProperty("FormationAloneImpacts", worstAloneImpacts);
    for (std::size_t i = 0; i < givenUp.size(); ++i) {
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        const Flight& f = givenUp[i];
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        const auto corvette = f.lines.Track("Vorn"), gun = f.lines.Track("Picket Gun");
        ASSERT_GT(corvette.size(), 100u) << f.run.output;
        // The approach was flying when the formation was ordered.
        EXPECT_EQ(corvette.lower_bound(kFormed - 10)->second.ai, 47);
        EXPECT_LE(Impacts(f.trace, "Vorn", "Picket Gun"), std::max(worstAloneImpacts, 1));
        EXPECT_GE(corvette.rbegin()->second.hull, worstAloneCorvette);
        EXPECT_GE(gun.rbegin()->second.hull, worstAloneGun);
    }
}
