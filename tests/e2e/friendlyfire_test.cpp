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
#include "tests/support/mission_recipes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSeeds = 10;

std::string At(long pass, const std::string& event) { return std::to_string(pass) + " " + event + "\n"; }

// Mission 8's look, ended once its last shot has struck.
std::string GateLookFlight() { return GateLook() + At(kGateLookEnd, "quit"); }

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
    {"MissionTwo", "mission02.scr", EscortRecipe, 1700, {"Hauler", "Outpost"}, {"Raider One", "Raider Two"}, true, 10},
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
    {"MissionEight", "mission08.scr", GateRecipe, 2000, {"Picket", "Sol Outpost"}, {}, true, 10, GateLookFlight},
};

// A row by its name, in test names and messages.
void PrintTo(const Recipe& recipe, std::ostream* out) { *out << recipe.name; }

struct Flight {
    GameRun run;
    WalkLines lines;
    std::string trace;
};

// A flight of the mission in `folder` by the table, under the seed; with
// a text, the mission is that text, written among the demo's missions.
Flight Fly(const fs::path& folder, const char* mission, const std::string& table, uint32_t seed,
           const std::string& missionText = {})
{
    fs::create_directories(folder);
    CopyDemoData(folder);
    if (!missionText.empty())
        std::ofstream(folder / "zqk/resource/scripts/missions" / mission) << missionText;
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

// The wing told to follow (F6) while the player's weapons and navigation
// target is our own gun, and the corvette sent to approach it (NAV 2): the
// wing flies along and fires no shot at the gun, which stays whole and
// never fires back. A follower took the commander's target as its enemy
// whatever its side, and shot the gun to pieces.
TEST(FriendlyFire, AWingFollowingThePlayerNeverFiresOnTheFriendThePlayerPicked)
{
    ScratchFolder scratch{"friendlyfire_wingfollowsfriend"};
    constexpr long kLast = 1600;
    std::string table = At(100, "key F2") + At(120, "key F6") + At(300, "key 2");
    for (long pass = 100; pass < kLast; pass += 10)
        table += At(pass, "ships");
    table = SortedByPass(table + At(kLast, "quit"));
    const std::string mission = Slurp(fs::path(KV_SOURCE_DIR) / "tests/e2e/flights/flight_wing_follow_friend.scr");
    std::vector<Flight> flights(2);
    FourAtATime(2, [&](uint32_t i) {
        flights[i] = Fly(scratch / ("seed" + std::to_string(i + 1)), "wingfollow.scr", table, i + 1, mission);
    });
    const std::regex shot("hit shot \"(Blue One|Blue Two|Picket Gun)\" \"(Blue One|Blue Two|Picket Gun)\"");
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        std::smatch hit;
        EXPECT_FALSE(std::regex_search(f.trace, hit, shot)) << hit.str();
        const auto gun = f.lines.Track("Picket Gun"), corvette = f.lines.Track("Vorn");
        ASSERT_GT(gun.size(), 100u) << f.run.output;
        for (const char* name : {"Picket Gun", "Blue One", "Blue Two"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(f.lines.Track(name).rbegin()->second.hull, 100);
        }
        // The wing came along: the corvette went most of the way to the gun.
        const ShipLine &a = corvette.rbegin()->second, &b = gun.rbegin()->second;
        EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), 150000.0);
    }
}

namespace {

// A wingman told to form on a ship (W 5, the wing's command 4: state 42,
// CombatFollower): the corvette with its wing of one, and the ship the
// corvette has selected ahead of it (its weapons and its navigation
// target: the wing forms on the latter), of our side or the raiders',
// unarmed and sturdy, at rest, drifting straight on, or turning a quarter
// round every six seconds.
const char* const kFollowMission = R"(// The wing forms on the selected ship.
ABSOLUTE
SCENEITEM hero blue1 lead
REGISTER corvette "zqk\resource\shapes\CorvAsm.lwo" LWO2HXM
REGISTER fighter "zqk\resource\shapes\fighter.lwo" LWO2HXM
GROUP 1
CREATE_SHIP hero corvette "Vorn" CORVETTE NAVY 0 0 0
ENGINE hero 3000 300 150 2000000000 45 30 30 200
SHINFO hero 60 3000
PLAYER hero
WEAPON hero BEAMCANN ARC_FWD ARC_60 ARC_NORM 0 0 40
WEAPON hero HEAVYBEAMCANN ARC_COMPLETE ARC_60 ARC_FULL 0 8 -10
CREATE_SHIP blue1 fighter "Blue One" SFIGHTER NAVY 12000 0 -4000
ENGINE blue1 8000 600 0 0 120 90 90 350
SHINFO blue1 40 900
WEAPON blue1 BEAMCANN ARC_FWD ARC_60 ARC_NORM 2 0 20
WEAPON blue1 BEAMCANN ARC_FWD ARC_60 ARC_NORM -2 0 20
ORDER 1 0 blue1 "WaitForFurtherOrders" 0 0 50 0 0
GROUP 0
CREATE_SHIP lead fighter "Leader" SFIGHTER SIDE 0 0 100000
CONTROL lead CONTROL_NULL
SHINFO lead 40 1000000
TARGET hero lead
NAVTARGET hero lead ON
MOTION
wait:
WAIT_TIME 100
BRA wait
)";

struct FollowFlight {
    const char* name;
    const char* side;   // NAVY or BLACK
    const char* motion; // the leader's lines
};

constexpr const char* kStill = "";
constexpr const char* kStraightOn = "VEL lead 1000 0 3000";
constexpr const char* kTurning = "turn:\nVEL lead 3000 0 0\nWAIT_TIME 600\nVEL lead 0 0 3000\nWAIT_TIME 600\n"
                                 "VEL lead -3000 0 0\nWAIT_TIME 600\nVEL lead 0 0 -3000\nWAIT_TIME 600\nBRA turn";
const FollowFlight kFollowFlights[] = {
    {"StillFriend", "NAVY", kStill},
    {"StillHostile", "BLACK", kStill},
    {"MovingFriend", "NAVY", kStraightOn},
    {"MovingHostile", "BLACK", kStraightOn},
    {"TurningFriend", "NAVY", kTurning},
    {"TurningHostile", "BLACK", kTurning},
};

void PrintTo(const FollowFlight& flight, std::ostream* out) { *out << flight.name; }

std::string FollowMissionText(const FollowFlight& flight)
{
    std::string text = kFollowMission;
    text.replace(text.find("SIDE"), 4, flight.side);
    text.replace(text.find("MOTION"), 6, flight.motion);
    return text;
}

double Apart(const ShipLine& a, const ShipLine& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class FollowFlights : public testing::TestWithParam<FollowFlight> {};

} // namespace

// W 5 with the leader selected: the wingman flies to its station off the
// leader and keeps it as the leader stays, flies on or turns, never
// ramming it. The player then fires at the leader, so that the leader's
// attacker is the player: the wingman, which fires at whoever attacks its
// leader when that is an enemy, never fires on the player. The player's
// weapons target stays the one the player chose.
TEST_P(FollowFlights, TheWingmanHoldsStationOffItsLeaderAndNeverFiresOnThePlayer)
{
    const FollowFlight& flight = GetParam();
    ScratchFolder scratch{std::string("friendlyfire_follow") + flight.name};
    constexpr long kOrdered = 60, kHeld = 300, kFire = 300, kLast = 1000;
    std::string table = At(40, "key W") + At(46, "key 5") + At(kFire - 30, "key F3") + At(kFire - 20, "key G") +
                        At(kFire - 14, "key G");
    for (long pass = kFire; pass < kFire + 200; pass += 8)
        table += At(pass, "key Return");
    for (long pass = 50; pass < kLast; pass += 5)
        table += At(pass, "ships");
    table = SortedByPass(table + At(kLast, "quit"));
    const std::string mission = FollowMissionText(flight);
    std::vector<Flight> flights(kSeeds);
    FourAtATime(kSeeds, [&](uint32_t i) {
        flights[i] = Fly(scratch / ("seed" + std::to_string(i + 1)), "follow.scr", table, i + 1, mission);
    });
    double nearestOfAll = 1e18, farthestHeld = 0, nearestHeld = 1e18;
    int playerHits = 0;
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        EXPECT_EQ(f.run.exitCode, 0) << f.run.output;
        const auto blue = f.lines.Track("Blue One"), leader = f.lines.Track("Leader");
        ASSERT_FALSE(blue.empty()) << f.run.output;
        EXPECT_NE(f.trace.find("log \"Blue One : escorting Leader.\""), std::string::npos) << "W 5 given";
        double nearest = 1e18;
        for (const auto& [pass, line] : blue) {
            SCOPED_TRACE(pass);
            ASSERT_TRUE(leader.count(pass));
            const ShipLine& lead = leader.at(pass);
            ASSERT_FALSE(line.gone || lead.gone);
            EXPECT_EQ(line.hull, 100) << "nothing struck the wingman";
            EXPECT_EQ(line.hits, 0);
            if (pass < kOrdered)
                continue;
            const double apart = Apart(line, lead);
            nearest = std::min(nearest, apart);
            if (pass >= kHeld) {
                nearestHeld = std::min(nearestHeld, apart);
                farthestHeld = std::max(farthestHeld, apart);
            }
        }
        // Its station is twice the two radii plus 50 000 (some 54 800):
        // it never comes within 50 000, far clear of both hulls.
        EXPECT_GT(nearest, 50000.0);
        nearestOfAll = std::min(nearestOfAll, nearest);
        const int hits = leader.rbegin()->second.hits;
        EXPECT_GT(hits, 0) << "the leader's attacker was the player";
        playerHits += hits;
        for (const auto& [pass, player] : f.lines.player) {
            EXPECT_NE(player.attacker, "Blue One") << pass << ": the wingman hit the player";
            EXPECT_EQ(player.target, "Leader") << pass << ": the player's weapons target changed";
        }
    }
    RecordProperty("NearestApart", static_cast<int>(nearestOfAll));
    RecordProperty("HeldApartFrom", static_cast<int>(nearestHeld));
    RecordProperty("HeldApartTo", static_cast<int>(farthestHeld));
    RecordProperty("PlayerHitsOnLeader", playerHits);
    // Once in station it holds it: after the first 15 seconds the wingman
    // keeps within 5 000 of its station, whatever the leader does.
    EXPECT_GT(nearestHeld, 50000.0);
    EXPECT_LT(farthestHeld, 60000.0);
}

namespace {

// The wing told to form on a raider (W 5) that the mission then destroys,
// with a second raider, sturdy, some 120 000 off it. Neither raider is
// armed and the player does not fire: nothing but a collision can harm the
// wingman.
const char* const kLeaderLostMission = R"(// The wing forms on a raider that is then destroyed.
ABSOLUTE
SCENEITEM hero blue1 first second
REGISTER corvette "zqk\resource\shapes\CorvAsm.lwo" LWO2HXM
REGISTER fighter "zqk\resource\shapes\fighter.lwo" LWO2HXM
GROUP 1
CREATE_SHIP hero corvette "Vorn" CORVETTE NAVY 0 0 0
ENGINE hero 3000 300 150 2000000000 45 30 30 200
SHINFO hero 60 3000
PLAYER hero
CREATE_SHIP blue1 fighter "Blue One" SFIGHTER NAVY 12000 0 -4000
ENGINE blue1 8000 600 0 0 120 90 90 350
SHINFO blue1 40 900
WEAPON blue1 BEAMCANN ARC_FWD ARC_60 ARC_NORM 2 0 20
WEAPON blue1 BEAMCANN ARC_FWD ARC_60 ARC_NORM -2 0 20
ORDER 1 0 blue1 "WaitForFurtherOrders" 0 0 50 0 0
GROUP 0
CREATE_SHIP first fighter "Raider" SFIGHTER BLACK 0 0 150000
CONTROL first CONTROL_NULL
SHINFO first 40 900
CREATE_SHIP second fighter "Sturdy Raider" SFIGHTER BLACK 60000 0 250000
CONTROL second CONTROL_NULL
SHINFO second 40 1000000
TARGET hero first
NAVTARGET hero first ON
WAIT_TIME 2000
DESTROY first
wait:
WAIT_TIME 100
BRA wait
)";

} // namespace

// W 5 on a raider, which the mission destroys 20 seconds on: the wingman,
// its leader gone, fights the sturdy raider near it. It closes to its
// fighting range and holds it, never flying into the raider, under every
// seed; its hull stays whole, as no gun is fired at it.
TEST(FriendlyFire, TheWingmanWhoseLeaderIsDestroyedFightsTheNextRaiderWithoutRammingIt)
{
    ScratchFolder scratch{"friendlyfire_leaderlost"};
    constexpr long kDestroyed = 400, kLast = 1400;
    std::string table = At(40, "key W") + At(46, "key 5");
    for (long pass = 50; pass < kLast; pass += 5)
        table += At(pass, "ships");
    table = SortedByPass(table + At(kLast, "quit"));
    std::vector<Flight> flights(kSeeds);
    FourAtATime(kSeeds, [&](uint32_t i) {
        flights[i] = Fly(scratch / ("seed" + std::to_string(i + 1)), "leaderlost.scr", table, i + 1, kLeaderLostMission);
    });
    double nearestOfAll = 1e18;
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        EXPECT_EQ(f.run.exitCode, 0) << f.run.output;
        EXPECT_NE(f.trace.find("log \"Blue One : escorting Raider.\""), std::string::npos) << "W 5 given";
        const auto blue = f.lines.Track("Blue One"), raider = f.lines.Track("Raider"),
                   sturdy = f.lines.Track("Sturdy Raider");
        ASSERT_FALSE(blue.empty()) << f.run.output;
        ASSERT_FALSE(raider.empty());
        EXPECT_TRUE(raider.rbegin()->second.gone) << "the leader destroyed";
        double nearest = 1e18, last = 0;
        for (const auto& [pass, line] : blue) {
            SCOPED_TRACE(pass);
            EXPECT_FALSE(line.gone) << "the wingman destroyed";
            ASSERT_TRUE(sturdy.count(pass));
            if (line.gone)
                break;
            EXPECT_GE(line.hull, 90) << "struck by no gun";
            if (pass < kDestroyed)
                continue;
            last = Apart(line, sturdy.at(pass));
            nearest = std::min(nearest, last);
        }
        // Its fighting range is twice the two radii plus 50 000 (some
        // 54 000): it never comes within 25 000, far clear of both hulls,
        // and ends the flight near that range, fighting.
        EXPECT_GT(nearest, 25000.0);
        EXPECT_LT(last, 80000.0) << "it closed on the raider";
        nearestOfAll = std::min(nearestOfAll, nearest);
        for (const auto& [pass, player] : f.lines.player)
            EXPECT_NE(player.attacker, "Blue One") << pass << ": the wingman hit the player";
    }
    RecordProperty("NearestApart", static_cast<int>(nearestOfAll));
}

namespace {

// A wing of two told to form on their tender (W 5), which the mission
// destroys 15 seconds on; ahead of them two raiders, an armed one coming
// to attack the tender and a sturdy unarmed one at rest. Once the armed
// raider is destroyed, no gun but the wing's own is left.
const char* const kTenderLostMission = R"(// A wing of two forms on its tender, which is then destroyed.
ABSOLUTE
SCENEITEM hero green1 green2 tender armed unarmed
REGISTER corvette "zqk\resource\shapes\CorvAsm.lwo" LWO2HXM
REGISTER fighter "zqk\resource\shapes\fighter.lwo" LWO2HXM
REGISTER freighter "zqk\resource\shapes\freighter.lwo" LWO2HXM
GROUP 1
CREATE_SHIP hero corvette "Vorn" CORVETTE NAVY 0 0 0
ENGINE hero 3000 300 150 2000000000 45 30 30 200
SHINFO hero 60 3000
PLAYER hero
CREATE_SHIP green1 fighter "Green One" SFIGHTER NAVY 12000 0 -4000
ENGINE green1 8000 600 0 0 120 90 90 350
SHINFO green1 40 900
WEAPON green1 BEAMCANN ARC_FWD ARC_60 ARC_NORM 2 0 20
WEAPON green1 BEAMCANN ARC_FWD ARC_60 ARC_NORM -2 0 20
ORDER 1 0 green1 "WaitForFurtherOrders" 0 0 50 0 0
CREATE_SHIP green2 fighter "Green Two" SFIGHTER NAVY -12000 0 -4000
ENGINE green2 8000 600 0 0 120 90 90 350
SHINFO green2 40 900
WEAPON green2 BEAMCANN ARC_FWD ARC_60 ARC_NORM 2 0 20
WEAPON green2 BEAMCANN ARC_FWD ARC_60 ARC_NORM -2 0 20
ORDER 1 0 green2 "WaitForFurtherOrders" 0 0 50 0 0
GROUP 0
CREATE_SHIP tender freighter "Tender" FREIGHTER NAVY 0 0 120000
CONTROL tender CONTROL_NULL
SHINFO tender 40 3000
CREATE_SHIP armed fighter "Armed Raider" SFIGHTER BLACK 40000 0 700000
ENGINE armed 8000 600 0 0 120 90 90 350
SHINFO armed 40 600
WEAPON armed BEAMCANN ARC_FWD ARC_60 ARC_NORM 2 0 20
ORDER 1 0 armed "FixedAttack" 0 0 50 tender 0
ORDER_PARAMS 1 armed 0 tender 0
CREATE_SHIP unarmed fighter "Unarmed Raider" SFIGHTER BLACK -60000 0 300000
CONTROL unarmed CONTROL_NULL
SHINFO unarmed 40 1000000
TARGET hero tender
NAVTARGET hero tender ON
WAIT_TIME 1500
DESTROY tender
wait:
WAIT_TIME 100
BRA wait
)";

// A blow of the trace's "hit" lines, in the order they landed.
struct Blow {
    std::string kind, by, struck;
};

std::vector<Blow> TracedBlows(const std::string& trace)
{
    std::vector<Blow> blows;
    const std::regex hit(R"re(^\d+ hit (\S+) ("(?:[^"\\]|\\.)*") ("(?:[^"\\]|\\.)*") -?\d+$)re");
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, hit))
            blows.push_back({m[1], TraceUnquote(m[2]), TraceUnquote(m[3])});
    }
    return blows;
}

} // namespace

// The wing formed on its tender fights on when the tender is destroyed:
// it destroys the armed raider, then fights the unarmed one. From then on
// nothing can harm a wingman but its mate: neither loses any hull (its
// repairs may raise it), under every seed, and no shot of either ever
// strikes the other or the player's ship.
TEST(FriendlyFire, TheWingWhoseTenderIsDestroyedNeverStrikesItsOwnMate)
{
    ScratchFolder scratch{"friendlyfire_tenderlost"};
    constexpr long kLast = 2400;
    std::string table = At(40, "key W") + At(46, "key 5");
    for (long pass = 50; pass < kLast; pass += 5)
        table += At(pass, "ships");
    table = SortedByPass(table + At(kLast, "quit"));
    std::vector<Flight> flights(kSeeds);
    FourAtATime(kSeeds, [&](uint32_t i) {
        flights[i] = Fly(scratch / ("seed" + std::to_string(i + 1)), "tenderlost.scr", table, i + 1, kTenderLostMission);
    });
    const std::set<std::string> wing = {"Green One", "Green Two"}, ours = {"Green One", "Green Two", "Vorn"};
    long latestArmedGone = 0;
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        EXPECT_EQ(f.run.exitCode, 0) << f.run.output;
        EXPECT_NE(f.trace.find("log \"Green One, Green Two : escorting Tender.\""), std::string::npos) << "W 5 given";
        EXPECT_TRUE(f.lines.Track("Tender").rbegin()->second.gone) << "the tender destroyed";
        // The first pass the armed raider is gone: from there no armed
        // enemy is left.
        long armedGone = 0;
        for (const auto& [pass, line] : f.lines.Track("Armed Raider"))
            if (line.gone && !armedGone)
                armedGone = pass;
        ASSERT_GT(armedGone, 0) << "the wing destroyed the armed raider";
        latestArmedGone = std::max(latestArmedGone, armedGone);
        for (const std::string& name : wing) {
            SCOPED_TRACE(name);
            const auto track = f.lines.Track(name);
            ASSERT_TRUE(track.count(armedGone));
            int hull = track.at(armedGone).hull;
            for (auto at = track.find(armedGone); at != track.end(); ++at) {
                EXPECT_GE(at->second.hull, hull) << at->first << ": hull lost with no armed enemy left";
                hull = at->second.hull;
            }
        }
        // The wing fights on: blows after the armed raider's last land on
        // the unarmed one. None of the wing's shots lands on its own side.
        const std::vector<Blow> blows = TracedBlows(f.trace);
        std::size_t lastOnArmed = 0;
        for (std::size_t k = 0; k < blows.size(); ++k) {
            const Blow& b = blows[k];
            EXPECT_FALSE(b.kind != "impact" && wing.count(b.by) && ours.count(b.struck))
                << b.by << "'s shot struck " << b.struck;
            if (b.struck == "Armed Raider")
                lastOnArmed = k;
        }
        EXPECT_TRUE(std::any_of(blows.begin() + lastOnArmed, blows.end(), [&](const Blow& b) {
            return wing.count(b.by) && b.struck == "Unarmed Raider";
        })) << "the wing fought the unarmed raider";
    }
    RecordProperty("LatestArmedRaiderGone", static_cast<int>(latestArmedGone));
}

namespace {

// Mission 5 with the wing told to form on a net gun: the objectives
// closed, T for the nearest hostile (a net gun: the depot is off the
// contacts), W 5; with `fly`, NAV and "=" six times, straight ahead past
// the net, so that the drone's strike brings the net down.
std::string FormOnANetGun(bool fly, long last)
{
    std::string table = At(kObjectivesClosed, "click CMDObjv") + At(700, "key T") + At(710, "key W") +
                        At(712, "key 5");
    if (fly) {
        table += At(720, "key F2");
        for (long pass = 730; pass <= 750; pass += 4)
            table += At(pass, "key =");
    }
    for (long pass = 760; pass < last; pass += 10)
        table += At(pass, "ships");
    return SortedByPass(table + At(last, "quit"));
}

constexpr uint32_t kNetSeeds = 4;

std::vector<Flight> FlyFormOnANetGun(const char* name, bool fly, long last)
{
    ScratchFolder scratch{std::string("friendlyfire_") + name};
    const std::string table = FormOnANetGun(fly, last);
    std::vector<Flight> flights(kNetSeeds);
    FourAtATime(kNetSeeds, [&](uint32_t i) {
        flights[i] = Fly(scratch / ("seed" + std::to_string(i + 1)), "mission05.scr", table, i + 1);
    });
    return flights;
}

} // namespace

// Mission 5 with the corvette at rest and the wing formed on a net gun:
// the wingmen, holding the follower's state, face the gun and fire on it
// as they close, and a gun's hull falls within 15 seconds (none of the
// player's doing: the player never fires). A wingman that only fought
// back through an order of its own (a provoked attack, once the gun had
// hit it) does not count.
TEST(FriendlyFire, TheWingFormedOnAHostileGunFiresOnIt)
{
    // The states of a fight of the wingman's own: the offensive and its
    // steps, the combat states and their manoeuvres, a single combat.
    const std::set<int> kFightStates = {19, 20, 21, 24, 30, 31, 32, 33, 34, 35, 44, 45};
    const std::vector<Flight> flights = FlyFormOnANetGun("formonagun", false, 1400);
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        EXPECT_NE(f.trace.find(": escorting Net Gun.\""), std::string::npos) << "W 5 given";
        // The first line with a net gun struck.
        long struck = 0;
        for (const auto& [pass, fleet] : f.lines.ships) {
            for (const ShipLine& ship : fleet)
                if (ship.name == "Net Gun") {
                    EXPECT_FALSE(ship.destroyed) << pass << ": not the player's kill";
                    if (!struck && (ship.gone || ship.hull < 100))
                        struck = pass;
                }
        }
        EXPECT_GT(struck, 0) << "the wing fired on the gun";
        if (!struck)
            continue;
        // Its cannons reach the gun as it closes (the order at 712).
        EXPECT_LT(struck, 1000) << "the wing fired on the gun as it came";
        for (const char* name : {"Blue One", "Blue Two"})
            for (const auto& [pass, line] : f.lines.Track(name))
                if (pass <= struck) {
                    EXPECT_EQ(kFightStates.count(line.ai), 0u)
                        << name << " in state " << line.ai << " at " << pass << ", until the gun was struck at " << struck;
                }
    }
}

// Mission 5 with the wing formed on a net gun and the corvette flown on
// past the net: the net comes down (the wing's guns or the drone's strike),
// and the wingmen, their leader gone, take on the raider depot in its mine
// field. They fight it from range: neither comes near its hull, and the
// depot stays where it stands.
TEST(FriendlyFire, TheWingWhoseNetGunIsDownTakesOnTheDepotWithoutRammingIt)
{
    constexpr long kLast = 2400;
    const std::vector<Flight> flights = FlyFormOnANetGun("netdown", true, kLast);
    for (std::size_t i = 0; i < flights.size(); ++i) {
        const Flight& f = flights[i];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        ASSERT_EQ(f.run.hung, "") << f.run.output;
        const auto depot = f.lines.Track("Raider Depot");
        ASSERT_FALSE(depot.empty()) << f.run.output;
        // The net down: no net gun left at the end.
        for (const ShipLine& ship : f.lines.ships.rbegin()->second)
            EXPECT_FALSE(ship.name == "Net Gun" && !ship.gone) << "the net is down";
        const ShipLine& start = depot.begin()->second;
        for (const char* name : {"Blue One", "Blue Two"}) {
            SCOPED_TRACE(name);
            double nearest = 1e18;
            for (const auto& [pass, line] : f.lines.Track(name))
                if (!line.gone && depot.count(pass))
                    nearest = std::min(nearest, Apart(line, depot.at(pass)));
            // The depot's radius and a fighter's add up to some 11 000; the
            // wingman fights from some 72 000 (a wingman hit hard may run
            // past nearer) and never comes within 20 000.
            EXPECT_GT(nearest, 20000.0) << "it kept off the depot";
        }
        for (const auto& [pass, line] : depot)
            EXPECT_LT(Apart(line, start), 1000.0) << pass << ": the depot was struck away";
    }
}

INSTANTIATE_TEST_SUITE_P(FriendlyFire, FollowFlights, testing::ValuesIn(kFollowFlights),
                         [](const testing::TestParamInfo<FollowFlight>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(FriendlyFire, Recipes, testing::ValuesIn(kRecipes),
                         [](const testing::TestParamInfo<Recipe>& info) { return std::string(info.param.name); });
