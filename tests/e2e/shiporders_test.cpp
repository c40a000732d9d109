// The last of the ships' orders flown: small missions of tests/e2e/flights
// on a copy of the demo tree, headless (script_run -f), judged by the ship
// lines; and mission 2 walked in the game, judged by its "ships" lines and
// its trace.
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/script_run_program.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <fstream>
#include <iterator>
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

// Pixels of the NAV scope (its window on the station screen) of a captured
// frame (a ".pgm" shot) whose palette index lies in [low, high]; -1 when
// the shot is missing.
int ScopePixels(const std::filesystem::path& shot, int low, int high)
{
    std::ifstream in(shot, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string header = "P5\n640 480\n255\n";
    if (bytes.size() != header.size() + 640 * 480 || bytes.compare(0, header.size(), header) != 0)
        return -1;
    int n = 0;
    for (int y = 50; y < 215; ++y)
        for (int x = 340; x < 500; ++x) {
            const int index = static_cast<unsigned char>(bytes[header.size() + static_cast<size_t>(y * 640 + x)]);
            n += index >= low && index <= high;
        }
    return n;
}

} // namespace

// "SortLDAIndie" gives each fitted hard point an enemy of its half: the
// lower point the raider below the ship, the upper point the raider above.
TEST(ShipOrderFlights, SortingHardPointsGivesEachPointTheEnemyOnItsSide)
{
    const ProgramRun run = FlyFlight("flight_hardpoints_deflector.scr", 900);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(FlightWon(run)) << run.out;
    const std::vector<std::string> targets = PointTargets(run.out, "keeper");
    ASSERT_FALSE(targets.empty()) << run.out;
    for (const std::string& t : targets)
        EXPECT_EQ(t, "lower upper") << run.out;
}

// "SeekAndDestroy2" goes round its cycle: the hunter closes in on its
// prey, then fires at will, then closes in again, and destroys it (the
// closing step used to hold the ship for good, so the burst never came).
TEST(ShipOrderFlights, TheOffensiveCycleClosesInAndFiresAtWill)
{
    const ProgramRun run = FlyFlight("flight_attacks.scr", 7000);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(FlightWon(run)) << run.out;
    const std::regex state("\\n\\d+ hunter at \\S+ \\S+ \\S+ hull \\d+ state (\\d+) ");
    std::vector<std::string> states;
    for (std::sregex_iterator m(run.out.begin(), run.out.end(), state), end; m != end; ++m)
        if (states.empty() || states.back() != (*m)[1])
            states.push_back((*m)[1]);
    // Closing (20), firing (21), closing again.
    const auto firing = std::find(states.begin(), states.end(), "21");
    ASSERT_NE(firing, states.end()) << run.out;
    EXPECT_NE(std::find(firing, states.end(), "20"), states.end()) << run.out;
}

// The probe launcher puts out recon probes: each a drone of its own under
// remote control, that meets other ships as a ship does and carries a
// dock point of its own.
TEST(ShipOrderFlights, TheProbeLauncherPutsOutRemoteControlledProbes)
{
    const ProgramRun run = FlyFlight("flight_probelauncher.scr", 400, true);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(FlightWon(run)) << run.out;
    const std::regex probe(R"(ship - kind 12 \(Drone\) name "RECON PROBE" short "PROBE"\n)"
                           R"(  [^\n]*\n  sense \S+ item \S+ sim 0x1\S* [^\n]* collision CollideShips [^\n]*\n)"
                           R"((?:  [^\n]*\n)*?  dock 0 flags)");
    EXPECT_TRUE(std::regex_search(run.out, probe)) << run.out;
}

// Mission 2 fought with the forward guns alone (WEP, T, then Enter again
// and again, T every ten seconds): under seed 9 a hit sends Raider Two
// running from the hauler, on past 300 000 units, where it would wait for
// its crew's repairs for longer than the walk lasts (the mission was not
// won in it). Once it has been out beyond 300 000 for half a minute it has
// left the fight, and with Raider One gone the hauler docks and the
// mission is won.
TEST(ShipOrderWalks, MissionTwosRaiderThatRunsFarOffHasLeftTheFight)
{
    ScratchFolder scratch{"shiporders_mission2"};
    const std::filesystem::path folder = CopyDemoData(scratch.Path());
    constexpr long kLast = 610 + 200 * 20;
    const std::string table =
        "610 click CMDObjv\n620 key F3\n630 key T\n" + FightTable(650, kLast, 50) + std::to_string(kLast) + " quit\n";
    std::ofstream(folder / "table.txt") << table;
    const GameRun run = RunGame({"-w", "mission02.scr"}, WalkEnvironment(folder, true, 9), folder);
    ASSERT_EQ(run.hung, "") << run.output;
    std::ifstream in(folder / "trace.txt");
    const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(trace.find("log \"Mission complete.\\n\""), std::string::npos) << run.output;

    const WalkLines lines = ReadWalkLines(run.output);
    const auto hauler = lines.Track("Hauler"), raider = lines.Track("Raider Two");
    ASSERT_FALSE(raider.empty()) << run.output;
    double farthest = 0;
    for (const auto& [pass, line] : raider)
        if (line.hull >= 0 && hauler.count(pass)) {
            const ShipLine& h = hauler.at(pass);
            farthest = std::max(farthest, std::hypot(line.x - h.x, line.y - h.y, line.z - h.z));
        }
    EXPECT_GT(farthest, 300000.0) << "it ran far off";
    const ShipLine& last = raider.rbegin()->second;
    EXPECT_TRUE(last.gone) << "it has left the fight";
    EXPECT_FALSE(last.destroyed) << "not by the corvette's hand";
    const ShipLine one = lines.Track("Raider One").rbegin()->second;
    EXPECT_TRUE(one.destroyed || one.gone) << "Raider One is out of the fight";
}

// Power shifted to each of the three shares in turn (Ctrl with keypad 8,
// then 4, then 6) leaves all three with some: the smallest is then taken
// from each, so the last share holds the most, and the NAV scope's gauge
// turns from its even colour (79) to that share's (110).
TEST(ShipOrderWalks, PowerShiftedToEachShareInTurnLeavesTheLastOneAhead)
{
    ScratchFolder scratch{"shiporders_shares"};
    const std::filesystem::path folder = CopyDemoData(scratch.Path());
    std::ofstream(folder / "table.txt") << "610 click CMDObjv\n650 key F2\n660 key S\n670 key S\n"
                                        << "681 shot " << (folder / "even.pgm").string() << "\n"
                                        << "700 key Left Ctrl+Keypad 8\n704 key Left Ctrl+Keypad 4\n"
                                        << "708 key Left Ctrl+Keypad 6\n"
                                        << "720 shot " << (folder / "shifted.pgm").string() << "\n730 quit\n";
    const GameRun run = RunGame({"-w", "mission02.scr"}, WalkEnvironment(folder), folder);
    ASSERT_EQ(run.hung, "") << run.output;
    EXPECT_GT(ScopePixels(folder / "even.pgm", 79, 79), 100) << run.output;
    EXPECT_GT(ScopePixels(folder / "shifted.pgm", 104, 111), 100) << "the last share's gauge";
    EXPECT_EQ(ScopePixels(folder / "shifted.pgm", 79, 79), 0);
}
