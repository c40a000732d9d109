// The README's way of fighting, flown in the two missions where friendly
// ships stand near the fight, under ten seeds each: at WEP, T for the
// nearest hostile, G twice for the turret, then Enter again and again with
// T every ten seconds. A kill empties the target; the gunner's auto-select
// then fires at the nearest enemy on the contact list, never at whatever
// lies ahead of the nose, so no friendly ship is ever hit by the player.
// In mission 7 the probe is launched first (M, Enter, the link) so that the
// raiders come out of the rocks.
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr long kObjectivesClosed = 610; // the briefing is over by then
constexpr uint32_t kSeeds = 10;

struct Flight {
    GameRun run;
    WalkLines lines;
};

// The runs of one table under seeds 1..kSeeds, four at a time.
std::vector<Flight> FlySeeds(const ScratchFolder& scratch, const char* mission, const std::string& table)
{
    std::vector<Flight> flights(kSeeds);
    constexpr uint32_t kAtOnce = 4;
    for (uint32_t first = 0; first < kSeeds; first += kAtOnce) {
        std::vector<std::thread> runs;
        for (uint32_t i = first; i < std::min(kSeeds, first + kAtOnce); ++i)
            runs.emplace_back([&, i] {
                const fs::path folder = scratch / ("seed" + std::to_string(i + 1));
                CopyDemoData(folder);
                std::ofstream(folder / "table.txt") << table;
                flights[i].run = RunGame({"-w", mission}, WalkEnvironment(folder, false, i + 1), folder);
                flights[i].lines = ReadWalkLines(flights[i].run.output);
            });
        for (std::thread& run : runs)
            run.join();
    }
    return flights;
}

// Every reported line of each friend: never hit, never destroyed, by the
// player. Answers how many seeds saw every hostile destroyed.
int CheckFriends(const std::vector<Flight>& flights, const std::vector<std::string>& friends,
                 const std::vector<std::string>& hostiles)
{
    int won = 0;
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        EXPECT_EQ(f.run.hung, "") << f.run.output;
        EXPECT_FALSE(f.lines.ships.empty()) << f.run.output;
        for (const std::string& name : friends) {
            SCOPED_TRACE(name);
            const auto track = f.lines.Track(name);
            EXPECT_FALSE(track.empty());
            for (const auto& [pass, line] : track) {
                EXPECT_EQ(line.hits, 0) << pass << ": hit by the player";
                EXPECT_FALSE(line.destroyed) << pass << ": destroyed by the player";
            }
        }
        bool all = !f.lines.ships.empty();
        for (const std::string& name : hostiles) {
            const auto track = f.lines.Track(name);
            all = all && !track.empty() && (track.rbegin()->second.destroyed || track.rbegin()->second.gone);
        }
        won += all ? 1 : 0;
    }
    return won;
}

} // namespace

TEST(FriendlyFire, MissionThreesRecipeNeverHitsTheEscortOrTheOutpost)
{
    ScratchFolder scratch{"friendlyfire_three"};
    constexpr long kLast = kObjectivesClosed + 150 * 20;
    const std::string table = SortedByPass("610 click CMDObjv\n620 key F3\n630 key T\n640 key G\n646 key G\n" +
                                           FightTable(660, kLast, 50) + std::to_string(kLast) + " quit\n");
    const std::vector<Flight> flights = FlySeeds(scratch, "mission03.scr", table);
    const int won = CheckFriends(flights, {"Escort", "Outpost"}, {"Raider Lead"});
    RecordProperty("SeedsWithTheLeadDestroyed", won);
}

TEST(FriendlyFire, MissionSevensRecipeNeverHitsTheOutpostOrItsPicket)
{
    ScratchFolder scratch{"friendlyfire_seven"};
    constexpr long kLast = 2600; // the breach comes after the raiders die
    std::string table = "610 click CMDObjv\n640 key F2\n710 key F1\n1150 click CmComButA\n1200 key F3\n1220 key M\n"
                        "1240 key Return\n";
    for (long pass = 1260; pass <= 1290; pass += 4)
        table += std::to_string(pass) + " key =\n";
    table += "1400 click REMLink\n1420 key F3\n1430 key T\n1440 key G\n1446 key G\n";
    table += FightTable(1460, kLast, 50) + std::to_string(kLast) + " quit\n";
    const std::vector<Flight> flights = FlySeeds(scratch, "mission07.scr", SortedByPass(table));
    const int won = CheckFriends(flights, {"Skarn Outpost", "Picket"}, {"Raider One", "Raider Two"});
    EXPECT_GE(won, 8) << "the raiders fall to the recipe";
}
