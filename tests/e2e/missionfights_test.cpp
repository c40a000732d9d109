// The demo missions' fights as a new player meets them: the game itself on
// the dummy drivers with a fixed frame time, a seed and an input table,
// judged by the ships the game reports. In mission 1, left alone, the
// corvette holds out against the raider for well over a minute and a half;
// flown by the README's recipe after a minute spent reading the screens
// (WEP, T for the raider, G twice for the turret, Enter pressed again and
// again) the raider is destroyed, and no friendly ship is lost or even hit
// by the player, whatever the seed. In mission 3 the player's turret never
// strikes the escort or the outpost either. Instant Action gives the
// corvette a minute against its first wave, and the same recipe wins it.
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/controls_walk.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One ship of a "ships" line.
struct Ship {
    bool destroyed = false; // by the player
    bool gone = false;      // no longer there, whoever destroyed it
    int hits = 0;           // the player's hits on it
    int hull = -1;          // percent, -1 once it is gone
};

// A run: its output and its ships by pass and name.
struct Flight {
    GameRun run;
    std::string trace; // the game's trace
    std::map<long, std::map<std::string, Ship>> ships;

    // The first pass at which the ship is reported destroyed by the player;
    // 0 when never.
    long KilledAt(const std::string& name) const
    {
        for (const auto& [pass, fleet] : ships)
            if (auto s = fleet.find(name); s != fleet.end() && s->second.destroyed)
                return pass;
        return 0;
    }
};

constexpr long kObjectivesClosed = 610; // the briefing is over by then
constexpr long kPassesPerSecond = 20;   // at the fixed frame time below
constexpr long kLastPass = kObjectivesClosed + 140 * kPassesPerSecond;

std::string ShipsEvery(long from, long step)
{
    std::string table;
    for (long pass = from; pass < kLastPass; pass += step)
        table += std::to_string(pass) + " ships\n";
    return table + std::to_string(kLastPass) + " quit\n";
}

Flight Fly(const fs::path& folder, const char* mission, const std::string& table, uint32_t seed)
{
    CopyDemoData(folder);
    std::ofstream(folder / "table.txt") << table;
    Flight flight;
    flight.run = RunGame({"-w", mission},
                         {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                          "KELVANDRIST_UNPACED=1", "KELVANDRIST_FRAME_SECONDS=0.05",
                          "KELVANDRIST_SEED=" + std::to_string(seed),
                          "KELVANDRIST_INPUT=" + (folder / "table.txt").string(),
                          "KELVANDRIST_TRACE=" + (folder / "trace.txt").string()},
                         folder);
    std::ostringstream trace;
    trace << std::ifstream(folder / "trace.txt").rdbuf();
    flight.trace = trace.str();
    const std::regex line(R"(ship (\d+) (.+) destroyed=(\d) hits=(\d+)( gone)?(?: hull=(-?\d+) .*)?)");
    std::istringstream lines(flight.run.output);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line))
            continue;
        Ship& s = flight.ships[std::stol(m[1])][m[2]];
        s.destroyed = m[3] == "1";
        s.hits = std::stoi(m[4]);
        s.gone = m[5].matched;
        s.hull = m[6].matched ? std::stoi(m[6]) : -1;
    }
    return flight;
}

// The runs of one table under each seed, four at a time.
std::vector<Flight> FlySeeds(const ScratchFolder& scratch, const char* mission, const std::string& table,
                             uint32_t seeds)
{
    std::vector<Flight> flights(seeds);
    FourAtATime(seeds, [&](uint32_t i) {
        flights[i] = Fly(scratch / ("seed" + std::to_string(i + 1)), mission, table, i + 1);
    });
    return flights;
}

const char* const kFriends[] = {"Escort", "Outpost"};

// Instant Action won: the log gives the time the two waves took.
bool InstantActionWon(const std::string& trace)
{
    return std::regex_search(trace, std::regex(R"(log "Both waves destroyed in \d+:\d\d\.)"));
}

} // namespace

// Nobody at the keys: the raider attacks the corvette from the moment the
// objectives close, and the corvette is still there 90 seconds later.
TEST(MissionOne, LeftAloneTheCorvetteHoldsOutForNinetySeconds)
{
    ScratchFolder scratch{"missionone_alone"};
    const long ninetySeconds = kObjectivesClosed + 90 * kPassesPerSecond;
    const std::vector<Flight> flights =
        FlySeeds(scratch, "mission01.scr", "610 click CMDObjv\n" + ShipsEvery(kObjectivesClosed, 100), 3);
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        ASSERT_TRUE(f.ships.count(ninetySeconds)) << f.run.output;
        const Ship corvette = f.ships.at(ninetySeconds).at("Vorn");
        EXPECT_FALSE(corvette.gone) << f.run.output;
        EXPECT_GT(corvette.hull, 0);
        EXPECT_LT(corvette.hull, 100) << "the raider fires and hits";
        EXPECT_FALSE(f.ships.at(ninetySeconds).at("Raider").gone) << "the raider keeps at it";
    }
}

// The README's recipe after a minute of reading: the raider is destroyed
// and the escort and the outpost are never hit by the corvette's gun, in
// every one of ten seeds.
TEST(MissionOne, TheReadmesRecipeWinsWithNoFriendHit)
{
    ScratchFolder scratch{"missionone_recipe"};
    const long start = kObjectivesClosed + 60 * kPassesPerSecond;
    std::string table = "610 click CMDObjv\n" + std::to_string(start) + " key F3\n" + std::to_string(start + 20) +
                        " key T\n" + std::to_string(start + 30) + " key G\n" + std::to_string(start + 36) +
                        " key G\n";
    for (long pass = start + 50; pass < start + 90 * kPassesPerSecond; pass += 4)
        table += std::to_string(pass) + " key Return\n";
    table += ShipsEvery(kObjectivesClosed, 50) + std::to_string(kLastPass - 1) + " state\n";
    const std::vector<Flight> flights = FlySeeds(scratch, "mission01.scr", table, 10);
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        const long killed = f.KilledAt("Raider");
        ASSERT_GT(killed, start) << "the raider is destroyed by the corvette" << f.run.output;
        const auto& last = f.ships.rbegin()->second;
        EXPECT_FALSE(last.at("Vorn").gone);
        for (const char* name : kFriends) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(last.at(name).gone) << "no friendly ship is lost";
            EXPECT_EQ(last.at(name).hits, 0) << "nor hit by the player";
        }
        const std::optional<int> rating = ReadWalkLines(f.run.output).LastRating();
        EXPECT_TRUE(RatedAsAPerfectWin(rating)) << rating.value_or(-1);
    }
}

// Mission 3 fought at WEP from the start, the nearest hostile taken as
// target every ten seconds: whether the corvette wins or falls to the five
// raiders, its turret never strikes the escort or the outpost.
TEST(MissionThree, ThePlayersTurretNeverStrikesAFriend)
{
    ScratchFolder scratch{"missionthree"};
    std::string table = "610 click CMDObjv\n620 key F3\n630 key T\n640 key G\n646 key G\n";
    for (long pass = 660; pass < kObjectivesClosed + 60 * kPassesPerSecond; pass += 4)
        table += std::to_string(pass) + (pass % 200 ? " key Return\n" : " key T\n");
    table += ShipsEvery(kObjectivesClosed, 50);
    const std::vector<Flight> flights = FlySeeds(scratch, "mission03.scr", table, 4);
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        ASSERT_FALSE(f.ships.empty()) << f.run.output;
        for (const auto& [pass, fleet] : f.ships)
            for (const char* name : kFriends) {
                ASSERT_TRUE(fleet.count(name)) << pass << " " << name;
                EXPECT_EQ(fleet.at(name).hits, 0) << pass << " " << name << " hit by the player";
                // (The raiders may destroy it: that is the fight, not the turret.)
                EXPECT_FALSE(fleet.at(name).destroyed) << pass << " " << name << " destroyed by the player";
            }
    }
}

// Mission 2 fought by the README's recipe from the moment the objectives
// close: the raiders go for the hauler and fight near it (in the Sol system,
// where the sun's glow once pushed every ship off backwards), the corvette
// is never put on emergency power by a stray hit, and both raiders are
// destroyed, the one that runs away disarmed once it comes back mended.
TEST(MissionTwo, TheRaidersFightNearTheHaulerAndTheRecipeWins)
{
    ScratchFolder scratch{"missiontwo"};
    constexpr long kLast = kObjectivesClosed + 200 * kPassesPerSecond;
    const std::string table = "610 click CMDObjv\n620 key F3\n630 key T\n640 key G\n646 key G\n" +
                              FightTable(650, kLast, 50, true) + std::to_string(kLast) + " quit\n";
    const std::vector<Flight> flights = FlySeeds(scratch, "mission02.scr", table, 3);
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        const WalkLines lines = ReadWalkLines(f.run.output);
        const auto hauler = lines.Track("Hauler");
        ASSERT_FALSE(hauler.empty()) << f.run.output;
        for (const char* name : {"Raider One", "Raider Two"}) {
            SCOPED_TRACE(name);
            const auto raider = lines.Track(name);
            ASSERT_FALSE(raider.empty());
            for (const auto& [pass, line] : raider) {
                if (line.hull < 0 || !hauler.count(pass))
                    continue;
                const ShipLine& h = hauler.at(pass);
                const double apart = std::sqrt((line.x - h.x) * (line.x - h.x) + (line.y - h.y) * (line.y - h.y) +
                                               (line.z - h.z) * (line.z - h.z));
                // Fighting, its runs and turns keep it well within a million
                // of the hauler; run off disarmed (esc_Flee), it brakes a
                // million out and comes back once mended.
                constexpr int kFleeing = 59;
                EXPECT_LT(apart, line.ai == kFleeing ? 2500000.0 : 1000000.0) << pass << " ai " << line.ai;
            }
        }
        EXPECT_EQ(f.trace.find("ON EMERGENCY POWER"), std::string::npos) << "the corvette falls to emergency power";
        for (const auto& [pass, line] : lines.Track("Vorn"))
            EXPECT_GT(line.hull, 50) << pass;
        EXPECT_NE(f.trace.find("log \"Mission complete.\\n\""), std::string::npos) << f.run.output;
        EXPECT_GT(f.KilledAt("Raider One"), 0);
        EXPECT_GT(f.KilledAt("Raider Two"), 0);
        EXPECT_TRUE(RatedAsAPerfectWin(lines.LastRating())) << lines.LastRating().value_or(-1);
    }
}

// Instant Action has no briefing: left alone, the corvette still holds out
// for a minute against the first wave; fought from the start at WEP with
// the turret, the nearest raider taken again every ten seconds, both waves
// are destroyed and the mission is won. (Seeds 1 to 20 all win.)
TEST(InstantAction, TheCorvetteHoldsOutForAMinuteAndTheRecipeWins)
{
    ScratchFolder scratchAlone{"instantaction_alone"}, scratchRecipe{"instantaction_recipe"};
    constexpr long kMinute = 60 * kPassesPerSecond;
    std::string alone;
    for (long pass = 100; pass <= kMinute; pass += 100)
        alone += std::to_string(pass) + " ships\n";
    alone += std::to_string(kMinute + 10) + " quit\n";
    for (const Flight& f : FlySeeds(scratchAlone, "mission99.scr", alone, 3)) {
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        ASSERT_TRUE(f.ships.count(kMinute)) << f.run.output;
        EXPECT_FALSE(f.ships.at(kMinute).at("Vorn").gone) << f.run.output;
        // Hit, though its crew may have mended it by the end.
        int lowest = 100;
        for (const auto& [pass, fleet] : f.ships)
            lowest = std::min(lowest, fleet.at("Vorn").hull);
        EXPECT_LT(lowest, 100) << "the raiders fire and hit";
    }

    std::string recipe = "10 key F3\n20 key T\n30 key G\n36 key G\n";
    for (long pass = 50; pass < 3 * kMinute; pass += 4)
        recipe += std::to_string(pass) + (pass % 200 == 2 ? " key T\n" : " key Return\n");
    for (long pass = 100; pass < 3 * kMinute; pass += 20)
        recipe += std::to_string(pass) + " ships\n";
    recipe += std::to_string(3 * kMinute - 1) + " state\n" + std::to_string(3 * kMinute) + " quit\n";
    const std::vector<Flight> flights = FlySeeds(scratchRecipe, "mission99.scr", recipe, 3);
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        ASSERT_FALSE(f.ships.empty()) << f.run.output;
        // Both waves, two raiders and then three, destroyed by the corvette.
        EXPECT_TRUE(InstantActionWon(f.trace)) << f.run.output;
        // The raiders share a name: count the lines of each report; the
        // last one shows at least four of the five destroyed.
        std::map<long, int> killed;
        const std::regex kill(R"(ship (\d+) Raider destroyed=1 .*)");
        std::istringstream lines(f.run.output);
        for (std::string text; std::getline(lines, text);)
            if (std::smatch m; std::regex_match(text, m, kill))
                ++killed[std::stol(m[1])];
        ASSERT_FALSE(killed.empty()) << f.run.output;
        EXPECT_GE(killed.rbegin()->second, 4) << f.run.output;
        const std::optional<int> rating = ReadWalkLines(f.run.output).LastRating();
        EXPECT_TRUE(RatedAsAPerfectWin(rating)) << rating.value_or(-1);
    }

    // Under seed 30 a hit knocks the turret out during the fight (the
    // corvette used to be lost with it): the armourers bring it back, and
    // the recipe still wins.
    const Flight knocked = Fly(scratchRecipe / "seed30", "mission99.scr", recipe, 30);
    ASSERT_EQ(knocked.run.hung, "") << knocked.run.output;
    EXPECT_NE(knocked.trace.find("message \"Weapon disabled\""), std::string::npos) << "the turret was knocked out";
    EXPECT_TRUE(InstantActionWon(knocked.trace)) << knocked.run.output;

    // Under seed 14 the last raider, its turning shot away, brakes some
    // 340 000 out and sits there as a gun platform, beyond the turret's
    // reach, mended by its crew (the corvette used to be worn down and lost
    // to it): after half a minute out there it has left the fight, and the
    // recipe wins.
    const Flight parked = Fly(scratchRecipe / "seed14", "mission99.scr", recipe, 14);
    ASSERT_EQ(parked.run.hung, "") << parked.run.output;
    EXPECT_TRUE(InstantActionWon(parked.trace)) << parked.run.output;
}

// Instant Action's disruptor: at WEP, T and M then Enter launch it at the
// nearest raider (G twice leaves it for the forward guns), and F11, V and X put the
// contact camera on the raider. The raider it strikes is braked: the crew
// does nothing and the ship, rather than flying on under the thrust it last
// gave, loses speed; after half a minute (a fighter is braked for the
// longest time) it is free and flies again. For the first half of the
// brake a pale glow sparks off its hull: the glow's colours fill its box in
// the frames, where the same flight without the launch shows next to none,
// and they are gone once the glow is spent. Without the launch no ship is
// ever braked.
TEST(InstantAction, TheDisruptorBrakesAndLightsTheRaiderItStrikesForHalfAMinute)
{
    ScratchFolder scratch{"instantaction_disruptor"};
    constexpr long kReport = 10, kEnd = 800;
    constexpr long kGlowFrom = 120, kGlowTo = 280, kSpentFrom = 380, kSpentTo = 560;
    auto table = [&](const fs::path& folder, bool launch) {
        std::string lines = "10 key F3\n14 key T\n18 key M\n";
        lines += launch ? "22 key Return\n" : "";
        lines += "26 key G\n30 key G\n34 key F11\n38 key V\n42 key X\n";
        for (long pass = 20; pass < kEnd; pass += kReport)
            lines += std::to_string(pass) + " ships\n";
        for (long pass = kGlowFrom; pass <= kSpentTo; pass += kReport)
            lines += std::to_string(pass) + " shot " + (folder / (std::to_string(pass) + ".pgm")).string() + "\n";
        return lines + std::to_string(kEnd) + " quit\n";
    };
    const fs::path hitFolder = scratch / "hit", noneFolder = scratch / "none";
    const Flight hit = Fly(hitFolder, "mission99.scr", table(hitFolder, true), 1);
    const Flight none = Fly(noneFolder, "mission99.scr", table(noneFolder, false), 1);
    ASSERT_EQ(hit.run.hung, "") << hit.run.output;
    ASSERT_EQ(none.run.hung, "") << none.run.output;
    EXPECT_EQ(none.run.output.find(" braked"), std::string::npos) << "nothing brakes a ship without the disruptor";

    // The struck raider by its place in each report (both are "Raider").
    const WalkLines lines = ReadWalkLines(hit.run.output);
    long first = 0, last = 0;
    size_t struck = 0;
    for (const auto& [pass, fleet] : lines.ships)
        for (size_t i = 0; i < fleet.size(); ++i)
            if (fleet[i].braked) {
                if (!first)
                    first = pass, struck = i;
                EXPECT_EQ(i, struck) << pass << ": one raider braked";
                EXPECT_EQ(fleet[i].name, "Raider");
                last = pass;
            }
    ASSERT_GT(first, 0) << hit.run.output;
    EXPECT_LE(first, 60) << "the disruptor strikes within two seconds of its launch";
    // Braked without a break for 30 s (600 passes), to within a report.
    for (const auto& [pass, fleet] : lines.ships) {
        if (pass >= first && pass <= last && struck < fleet.size()) {
            EXPECT_TRUE(fleet[struck].braked) << pass;
        }
    }
    EXPECT_GE(last - first, 600 - 2 * kReport);
    EXPECT_LE(last - first, 600 + kReport);
    ASSERT_LT(last + 3 * kReport, kEnd);
    ASSERT_GT(first, kGlowFrom - 100);
    ASSERT_LT(kSpentTo, last);

    // The distance a report apart: it falls while the raider is braked, and
    // it flies again once free.
    auto step = [&](long pass) {
        const auto& a = lines.ships.at(pass)[struck];
        const auto& b = lines.ships.at(pass + kReport)[struck];
        return std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
    };
    const double early = step(first + kReport), late = step(last - 2 * kReport);
    EXPECT_LT(late, early * 0.5) << "braked, the raider loses speed";
    EXPECT_FALSE(lines.ships.at(last + 2 * kReport)[struck].braked);
    EXPECT_GT(step(last + 3 * kReport), late) << "free again, it flies";

    // The glow's sparks are drawn in its ramp's band of the palette (113 to
    // 136; 128 left out, a colour of the HUD's marks). Counted in the
    // raider's box (relative to the middle of the full-screen view, a few
    // pixels larger) in each frame; the median of a stretch of frames, as
    // hits on the corvette now and then shake a frame.
    auto glow = [&](const fs::path& folder, long from, long to) {
        std::vector<int> counts;
        for (long pass = from; pass <= to; pass += kReport) {
            const std::string frame = FrameIndices(folder / (std::to_string(pass) + ".pgm"));
            EXPECT_FALSE(frame.empty()) << pass;
            const ShipLine& raider = lines.ships.at(pass)[struck];
            const auto& box = raider.screen;
            int n = 0;
            for (int y = std::max(0, 240 + box[1] - 4); y <= std::min(479, 240 + box[3] + 4); ++y)
                for (int x = std::max(0, 320 + box[0] - 4); x <= std::min(639, 320 + box[2] + 4); ++x) {
                    const int index = frame.size() == 640u * 480u ? static_cast<uint8_t>(frame[size_t(y) * 640 + x]) : 0;
                    n += index > 112 && index <= 136 && index != 128;
                }
            counts.push_back(n);
        }
        std::nth_element(counts.begin(), counts.begin() + long(counts.size() / 2), counts.end());
        return counts[counts.size() / 2];
    };
    const int lit = glow(hitFolder, kGlowFrom, kGlowTo), dark = glow(noneFolder, kGlowFrom, kGlowTo);
    EXPECT_GT(lit, 30) << "the glow sparks off the braked raider's hull";
    EXPECT_GT(lit, 4 * dark) << "the same flight without the launch: " << dark;
    EXPECT_LT(glow(hitFolder, kSpentFrom, kSpentTo), lit / 3) << "the glow is spent, the raider still braked";
}
