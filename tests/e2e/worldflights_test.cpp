// The world's munitions, contacts and control routines, flown: the small
// test missions of tests/e2e/flights on a copy of the demo tree, headless
// (script_run -f), judged by the outcome, the ship lines and the field dump.
#include "tests/support/script_run_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

// A flags word of a ship's sense line in the field dump ("sense", "item"
// or "sim"); -1 when the ship is not there.
long DumpFlags(const std::string& out, const std::string& ship, const std::string& field)
{
    const std::regex line("ship " + ship + R"( kind [^\n]*\n(?:  [^\n]*\n)*?  (sense [^\n]*))");
    std::smatch m;
    if (!std::regex_search(out, m, line))
        return -1;
    const std::string sense = m[1];
    std::smatch word;
    if (!std::regex_search(sense, word, std::regex(field + " (0x[0-9a-f]+)")))
        return -1;
    return std::strtol(word[1].str().c_str(), nullptr, 16);
}

long SimFlags(const std::string& out, const std::string& ship) { return DumpFlags(out, ship, "sim"); }

// A ship's hull (percent) on its last ship line; -1 when it has none.
int LastHull(const std::string& out, const std::string& ship)
{
    const std::regex line("\\n\\d+ " + ship + " at \\S+ \\S+ \\S+ hull (\\d+) ");
    int hull = -1;
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        hull = std::stoi((*it)[1]);
    return hull;
}

// A ship's z on its last ship line.
double LastZ(const std::string& out, const std::string& ship)
{
    const std::regex line("\\n\\d+ " + ship + " at \\S+ \\S+ (\\S+) ");
    double z = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        z = std::stod((*it)[1]);
    return z;
}

constexpr long kBraked = 0x2000000;

} // namespace

// Each launcher kind at work: the tanker's countermeasure flares carry it
// through twenty seconds of seekers (the mission is won only then), the
// disruptor's shots keep the freighter braked, the remote missile's burst
// hurts the ship beside it, the ship the script braked for three seconds
// is free again at the end, the hunted group leader is gone, and the hull
// that drifted into a ship at rest has pushed it away.
TEST(WorldFlights, LaunchersFlaresAndTheDisruptorEachLeaveTheirMark)
{
    const ProgramRun run = FlyFlight("flight_world5_launchers.scr", 3000, true);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(FlightWon(run)) << run.out;
    EXPECT_EQ(SimFlags(run.out, "braked") & kBraked, kBraked) << run.out;
    const long tester = SimFlags(run.out, "tester");
    ASSERT_GE(tester, 0) << run.out;
    EXPECT_EQ(tester & kBraked, 0) << run.out;
    const int mark = LastHull(run.out, "mark");
    EXPECT_GE(mark, 0) << run.out;
    EXPECT_LT(mark, 100) << run.out;
    EXPECT_EQ(SimFlags(run.out, "lead"), -1) << run.out;
    EXPECT_GE(SimFlags(run.out, "wing"), 0) << run.out;
    EXPECT_LT(LastZ(run.out, "bump1"), -10000.0) << run.out;
}

// The player's fighter in a rock field, under a raider's seekers: the
// seekers home on it and strike, and the field's six rocks keep their
// places (each within the field's reach of the centre).
TEST(WorldFlights, SeekersStrikeThePlayerInARockField)
{
    const ProgramRun run = FlyFlight("flight_world7_field.scr", 1500, true);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(FlightWon(run)) << run.out;
    const int hull = LastHull(run.out, "hero");
    EXPECT_GE(hull, 0) << run.out;
    EXPECT_LT(hull, 100) << run.out;
    const std::regex rock(R"(\nitem \S+ control KeepInField position (\S+) (\S+) (\S+) )");
    int rocks = 0;
    for (std::sregex_iterator it(run.out.begin(), run.out.end(), rock), end; it != end; ++it) {
        ++rocks;
        const double x = std::stod((*it)[1]), y = std::stod((*it)[2]), z = std::stod((*it)[3]);
        EXPECT_LT(std::sqrt(x * x + y * y + z * z), 400000.0) << it->str();
    }
    EXPECT_EQ(rocks, 6) << run.out;
}

// A carrier that emits drones and traders near the player: the stock
// scripts of the flight make them, up to the encounter limit of four, each
// moved clear of the others; the carrier, destroyed, is gone.
TEST(WorldFlights, ACarrierSendsOutEncountersUpToTheLimitEachClearOfTheOthers)
{
    const ProgramRun run = FlyFlight("flight_world7_encounters.scr", 7000, true);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(FlightWon(run)) << run.out;
    EXPECT_EQ(SimFlags(run.out, "carrier"), -1) << run.out;
    const std::regex ship(R"(\nship STOCKSHIP kind \d+ \(([^)]*)\)[^\n]*\n(?:  [^\n]*\n)*?  position (\S+) (\S+) (\S+) )");
    struct Place {
        double x, y, z;
    };
    std::vector<Place> places;
    for (std::sregex_iterator it(run.out.begin(), run.out.end(), ship), end; it != end; ++it) {
        const std::string kind = (*it)[1];
        EXPECT_TRUE(kind == "Drone" || kind == "Freighter") << kind;
        places.push_back({std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    }
    ASSERT_EQ(places.size(), 4u) << run.out;
    for (size_t i = 0; i < places.size(); ++i)
        for (size_t j = i + 1; j < places.size(); ++j) {
            const double dx = places[i].x - places[j].x, dy = places[i].y - places[j].y, dz = places[i].z - places[j].z;
            EXPECT_GT(std::sqrt(dx * dx + dy * dy + dz * dz), 100.0) << i << " " << j;
        }
}

// A friendly freighter the fighter fired on is destroyed after the fighter
// became the player's ship: the kill is the player's, worth more than the
// side forgives, so the player's ship is hostile to all and the mission
// sees the player disloyal (the flight is won only then).
TEST(WorldFlights, AFriendlyKillPastTheLimitMakesThePlayerHostileToAll)
{
    const ProgramRun run = FlyFlight("flight_world7_renegade.scr", 1500, true);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(FlightWon(run)) << run.out;
    EXPECT_EQ(SimFlags(run.out, "friend"), -1) << run.out;
    const long sense = DumpFlags(run.out, "hero", "sense");
    ASSERT_GE(sense, 0) << run.out;
    EXPECT_EQ(sense & 0x40000000, 0x40000000) << run.out; // hostile to all
    EXPECT_EQ(sense & 0x30001FC0, 0) << run.out;          // no side left
}

// A capsule ship jumps out of Sol and waits, parked, with system 2's ships;
// brought in again it is back in the scene beside Sol's L4 point, where
// the move to Sol put the origin (the flight is won only when it is back
// in Sol).
TEST(WorldFlights, AParkedCapsuleShipIsBroughtBackBesideL4)
{
    const ProgramRun run = FlyFlight("flight_world7_bringin.scr", 3000, true);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(FlightWon(run)) << run.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m,
                                  std::regex(R"(\nship capsule kind [^\n]*\n(?:  [^\n]*\n)*?  position (\S+) (\S+) (\S+) )")))
        << run.out;
    const double x = std::stod(m[1]), y = std::stod(m[2]), z = std::stod(m[3]);
    EXPECT_LT(std::sqrt(x * x + y * y + z * z), 400000.0) << m[0];
}

// A star system's planets take part in the contact test: the fighter that
// dives at Earth flies in unharmed (its hull is whole on every line) until
// it comes below the surface, where it crashes and is gone.
TEST(WorldFlights, AShipThatDivesIntoASystemPlanetCrashes)
{
    const ProgramRun run = FlyFlight("flight_world_planetcrash.scr", 3000, true);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(FlightWon(run)) << run.out;
    EXPECT_EQ(LastHull(run.out, "diver"), 100) << run.out;
    EXPECT_EQ(SimFlags(run.out, "diver"), -1) << run.out;
}

// NAVTARGET gives the runner its second target: the interdiction that winds
// its LDS drive down leaves it with the courier's velocity, so on its last
// lines it keeps pace with the courier sideways and goes no further ahead.
TEST(WorldFlights, AnLdsWindDownTakesTheNavigationTargetsVelocity)
{
    const ProgramRun run = FlyFlight("flight_navtarget_winddown.scr", 3000);
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_TRUE(FlightWon(run)) << run.out;
    const auto lastTwo = [&run](const std::string& ship) {
        const std::regex line("\\n\\d+ " + ship + " at (\\S+) \\S+ (\\S+) ");
        std::vector<std::pair<double, double>> at;
        for (std::sregex_iterator it(run.out.begin(), run.out.end(), line), end; it != end; ++it)
            at.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
        EXPECT_GE(at.size(), 2u) << ship;
        return at.size() < 2 ? std::pair<double, double>{}
                             : std::pair<double, double>{at.back().first - at[at.size() - 2].first,
                                                         at.back().second - at[at.size() - 2].second};
    };
    const auto runner = lastTwo("runner");
    const auto courier = lastTwo("courier");
    EXPECT_GT(courier.first, 0.0) << run.out;
    EXPECT_NEAR(runner.first, courier.first, 1.0) << run.out;
    EXPECT_NEAR(runner.second, 0.0, 1.0) << run.out;
}
