// The last of the ships' orders flown: small missions of tests/e2e/flights
// on a copy of the demo tree, headless (script_run -f), judged by the ship
// lines.
#include "tests/support/script_run_program.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The targets of a ship's hard points on each of its lines, in order.
std::vector<std::string> PointTargets(const std::string& out, const std::string& ship)
{
    std::vector<std::string> targets;
    const std::regex line("^\\d+ " + ship + " at .* points (.*)$");
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);)
        if (std::smatch m; std::regex_match(text, m, line))
            targets.push_back(m[1]);
    return targets;
}

} // namespace

// "SortLDAIndie" gives each fitted hard point an enemy of its half: the
// lower point the raider below the ship, the upper point the raider above.
TEST(Ai82Flights, SortingHardPointsGivesEachPointTheEnemyOnItsSide)
{
    const ProgramRun run = FlyFlight("flight_ai82_deflector.scr", 900);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(FlightWon(run)) << run.out;
    const std::vector<std::string> targets = PointTargets(run.out, "keeper");
    ASSERT_FALSE(targets.empty()) << run.out;
    for (const std::string& t : targets)
        EXPECT_EQ(t, "lower upper") << run.out;
}
