// NAV's approach order flown in the game: the corvette on its autopilot
// closes on its navigation target, stops within the range and holds there,
// and never touches the target on the way, however fast it was going. The
// scenes are tests/e2e/flights/flight_approach_*.scr; the walk reads the
// ship lines its table asks for every ten passes.
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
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

class Approach : public testing::TestWithParam<Row> {};

} // namespace

TEST_P(Approach, TheCorvetteStopsWithinRangeAndNeverTouchesItsTarget)
{
    const Row& row = GetParam();
    std::string table = At(100, "key F2");
    if (row.topSpeed)
        for (long pass = 110; pass <= 140; pass += 10)
            table += At(pass, "key =");
    table += At(kOrdered, "key 2");
    for (long pass = 100; pass < kLast; pass += 10)
        table += At(pass, "ships");
    table += At(kLast, "quit");

    std::vector<GameRun> runs(kSeeds);
    FourAtATime(kSeeds, [&](uint32_t i) {
        const ScratchFolder scratch{std::string("approach_") + row.name + "_" + std::to_string(i + 1)};
        const fs::path data = CopyDemoData(scratch.Path());
        fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/e2e/flights" / row.scene,
                      data / "zqk/resource/scripts/missions" / row.scene);
        std::ofstream(data / "table.txt") << table;
        runs[i] = RunGame({"-w", row.scene}, WalkEnvironment(data, false, i + 1), data);
    });
    for (uint32_t i = 0; i < kSeeds; ++i) {
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        const GameRun& run = runs[i];
        ASSERT_EQ(run.hung, "") << run.output;
        const WalkLines lines = ReadWalkLines(run.output);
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
