// The demo as a new player meets it by the README: the game itself on the
// dummy drivers with a fixed frame time, a seed and an input table, judged
// by the ships and states the game reports.
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr long kObjectivesClosed = 610; // the briefing is over by then
constexpr long kPassesPerSecond = 20;   // at the walk's fixed frame time

struct Flight {
    GameRun run;
    WalkLines lines;
};

Flight Fly(const fs::path& folder, const std::string& mission, const std::string& table, unsigned seed)
{
    CopyDemoData(folder);
    std::ofstream(folder / "table.txt") << table;
    Flight flight;
    flight.run = RunGame({"-w", mission}, WalkEnvironment(folder, false, seed), folder);
    flight.lines = ReadWalkLines(flight.run.output);
    return flight;
}

// The README's fight recipe from the moment the objectives close: WEP, T
// for the nearest hostile, G twice for the turret, then Enter again and
// again with T every ten seconds; ships and state lines every `step`.
std::string FightRecipe(long last, long step)
{
    return std::to_string(kObjectivesClosed) + " click CMDObjv\n" + std::to_string(kObjectivesClosed + 10) +
           " key F3\n" + std::to_string(kObjectivesClosed + 20) + " key T\n" +
           std::to_string(kObjectivesClosed + 30) + " key G\n" + std::to_string(kObjectivesClosed + 36) +
           " key G\n" + FightTable(kObjectivesClosed + 50, last, step, true) + std::to_string(last) + " quit\n";
}

} // namespace

// Mission 3, "Strike Group": the gunship and its four fighters come for the
// corvette at once. Fought by the README's recipe, the corvette outlasts the
// first minute whatever the seed (its hull once fell within ten seconds of
// the objectives closing, every time), and the fight is won in most seeds:
// all five raiders destroyed, most by the player over the fights won, and
// the debrief reached.
TEST(ReadmeMissions, StrikeGroupOutlastsAMinuteAndTheFightRecipeWinsIt)
{
    ScratchFolder scratch{"readme_strikegroup"};
    constexpr long kStep = 100, kMinute = kObjectivesClosed + 60 * kPassesPerSecond;
    constexpr long kLast = kObjectivesClosed + 240 * kPassesPerSecond;
    const std::string table = FightRecipe(kLast, kStep);
    constexpr unsigned kSeeds = 4;
    std::vector<Flight> flights(kSeeds);
    std::vector<std::thread> runs;
    for (unsigned i = 0; i < kSeeds; ++i)
        runs.emplace_back([&, i] {
            flights[i] = Fly(scratch / ("seed" + std::to_string(i + 1)), "mission03.scr", table, i + 1);
        });
    for (std::thread& run : runs)
        run.join();

    int won = 0, raidersInWins = 0, byPlayerInWins = 0;
    for (unsigned i = 0; i < kSeeds; ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        EXPECT_EQ(f.run.exitCode, 0) << f.run.output;
        const auto vorn = f.lines.Track("Vorn");
        const long minute = (kMinute / kStep + 1) * kStep;
        ASSERT_TRUE(vorn.count(minute)) << f.run.output;
        EXPECT_GT(vorn.at(minute).hull, 0) << "the corvette outlasts the first minute";

        const bool debrief = std::any_of(f.lines.states.begin(), f.lines.states.end(),
                                         [](const auto& s) { return s.second.end == 2; });
        if (!debrief)
            continue;
        ++won;
        const auto& last = f.lines.ships.rbegin()->second;
        int raidersDestroyed = 0, byPlayer = 0;
        for (const ShipLine& ship : last) {
            raidersDestroyed += ship.name.rfind("Raider", 0) == 0 && (ship.destroyed || ship.gone);
            byPlayer += ship.name.rfind("Raider", 0) == 0 && ship.destroyed;
        }
        EXPECT_EQ(raidersDestroyed, 5) << "won with the gunship and all four fighters destroyed";
        EXPECT_GE(byPlayer, 1) << "the player's gun takes part";
        EXPECT_TRUE(RatedAsAPerfectWin(f.lines.LastRating())) << f.lines.LastRating().value_or(-1);
        raidersInWins += raidersDestroyed;
        byPlayerInWins += byPlayer;
    }
    EXPECT_GE(won, 3) << "the recipe wins in three seeds of four";
    // The escort shoots too, so one fight may fall mostly to it; over the
    // fights won, most raiders fall to the player's gun.
    EXPECT_GT(2 * byPlayerInWins, raidersInWins) << "most of the raiders by the player's gun";
}
