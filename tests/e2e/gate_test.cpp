// Mission 8, "Lagrange Gate", as a new player flies it by the README: the
// game itself on the dummy drivers with a fixed frame time, a seed and an
// input table, judged by the ship lines (the rings' marker colours and the
// player's hits on them, the gate's state), the star systems the trace
// tells, the state file the mission's end writes, and captured frames.
//
// The rings' first colours come from the gate's scramble on its first
// frame, and which ring each press of "." on WEP makes the target follows
// from the contact list. So the mission is flown twice: a short look that
// reads the colours and fires one shot after each of three presses of ".",
// the hits telling which ring each press chose; then the flight, which
// gives each ring the shots that step it to orange, flies straight ahead
// into the gate and comes out at Sol.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kOrange = 10; // the colour that leads to Sol
constexpr int kDisagree = 13;
const std::array<std::string, 3> kRings = {"Ring One", "Ring Two", "Ring Three"};

// The passes of the walk: the objectives closed, the turret chosen on WEP,
// then for each press of "." (the next contact as target) room for two
// shots (the turret reloads in a second and a quarter).
constexpr long kObjectivesClosed = 610;
constexpr long kFirstPress = 740, kPressStep = 120, kShotStep = 40;
constexpr long kAfterShots = kFirstPress + 3 * kPressStep;

struct Walk {
    GameRun run;
    WalkLines lines;
    std::string trace;
    std::string state; // zqk/state.inf as the mission's end left it
};

Walk Fly(const fs::path& folder, const std::string& table, unsigned seed)
{
    CopyDemoData(folder);
    std::ofstream(folder / "table.txt") << table;
    Walk r;
    r.run = RunGame({"-w", "mission08.scr"}, WalkEnvironment(folder, true, seed), folder);
    r.lines = ReadWalkLines(r.run.output);
    r.trace = Slurp(folder / "trace.txt");
    r.state = Slurp(folder / "zqk/state.inf");
    return r;
}

std::string At(long pass, const std::string& event) { return std::to_string(pass) + " " + event + "\n"; }

// The start both runs share: the objectives closed, WEP, the turret.
std::string Start()
{
    return At(kObjectivesClosed, "click CMDObjv") + At(660, "key F3") + At(700, "key G") + At(710, "key G");
}

// A ship's line at a pass; a default line when there is none.
ShipLine LineOf(const WalkLines& lines, long pass, const std::string& name)
{
    const auto track = lines.Track(name);
    const auto at = track.find(pass);
    return at == track.end() ? ShipLine{} : at->second;
}

// The shots that step a marker colour to orange: 9 -> 10, 12 -> 9 -> 10.
int ShotsToOrange(int colour)
{
    if (colour == 9)
        return 1;
    return colour == 12 ? 2 : 0;
}

// The system events of a trace, in order.
std::vector<std::string> SystemsEntered(const std::string& trace)
{
    std::vector<std::string> systems;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t at = line.find(" system \""); at != std::string::npos)
            systems.push_back(line.substr(at + 9, line.size() - at - 10));
    return systems;
}

// Pixels of the gate frame's left bar, in the full-screen view from the
// start, whose palette entry lies in the art's ramp (29 shades from entry
// 10 a ramp: 2 orange, 7 violet).
int BarPixelsInRamp(const std::string& frame, int ramp)
{
    constexpr int kLeft = 182, kTop = 150, kRight = 214, kBottom = 330;
    int n = 0;
    for (int y = kTop; y < kBottom; ++y)
        for (int x = kLeft; x < kRight; ++x) {
            const int entry = static_cast<uint8_t>(frame[std::size_t(y) * 640 + std::size_t(x)]);
            n += entry >= 10 + 29 * ramp && entry < 10 + 29 * (ramp + 1);
        }
    return n;
}

constexpr std::size_t kStateSuccess = 12, kStateScore = 14;

// What the look tells: the rings' first colours, and the ring each press
// of "." chose.
struct Survey {
    std::array<int, 3> colour{};
    std::array<int, 3> ringOfPress{-1, -1, -1};
};

// The look: WEP, the turret, then three times "." and one shot, the ship
// lines after each telling which ring the shot struck.
void Look(const fs::path& folder, Survey* survey)
{
    std::string table = Start() + At(650, "ships");
    for (long i = 0; i < 3; ++i)
        table += At(kFirstPress + i * kPressStep, "key .") + At(kFirstPress + i * kPressStep + 20, "key Return") +
                 At(kFirstPress + i * kPressStep + 90, "ships");
    const Walk look = Fly(folder, SortedByPass(table + At(kAfterShots + 20, "quit")), 1);
    ASSERT_EQ(look.run.hung, "") << look.run.output;
    for (std::size_t r = 0; r < 3; ++r) {
        const ShipLine ring = LineOf(look.lines, 650, kRings[r]);
        EXPECT_EQ(ring.docked, "Lagrange Gate") << kRings[r];
        survey->colour[r] = ring.colour;
        ASSERT_TRUE(ring.colour == 9 || ring.colour == 10 || ring.colour == 12) << kRings[r] << look.run.output;
    }
    const std::array<int, 3>& c = survey->colour;
    EXPECT_EQ(LineOf(look.lines, 650, "Lagrange Gate").gate, c[0] == c[1] && c[1] == c[2] ? c[0] : kDisagree);
    for (std::size_t i = 0; i < 3; ++i) {
        const long before = i == 0 ? 650 : kFirstPress + long(i - 1) * kPressStep + 90;
        const long after = kFirstPress + long(i) * kPressStep + 90;
        for (int r = 0; r < 3; ++r)
            if (LineOf(look.lines, after, kRings[std::size_t(r)]).hits ==
                LineOf(look.lines, before, kRings[std::size_t(r)]).hits + 1)
                survey->ringOfPress[i] = r;
        ASSERT_GE(survey->ringOfPress[i], 0) << "press " << i << " struck a ring\n"
                                             << look.run.output;
    }
    std::array<int, 3> chosen = survey->ringOfPress;
    std::sort(chosen.begin(), chosen.end());
    ASSERT_EQ(chosen, (std::array<int, 3>{0, 1, 2})) << "the three presses chose the three rings";
}

// The flight's table: the look's presses of "." with each ring's shots,
// `extra` events, then NAV and speed straight ahead, the ship and state
// lines every 25 passes from `report` to `last`, and Q twice (the summary,
// then the debrief when won).
std::string FlightTable(const Survey& survey, const std::array<int, 3>& shots, const std::string& extra, long report,
                        long last)
{
    std::string table = Start() + extra;
    for (std::size_t i = 0; i < 3; ++i) {
        const long press = kFirstPress + long(i) * kPressStep;
        table += At(press, "key .");
        for (int shot = 0; shot < shots[std::size_t(survey.ringOfPress[i])]; ++shot)
            table += At(press + 20 + shot * kShotStep, "key Return");
    }
    table += At(report, "ships") + At(report + 40, "key F2");
    for (long i = 0; i < 6; ++i)
        table += At(report + 50 + 5 * i, "key =");
    for (long pass = report + 100; pass <= last; pass += 25)
        table += At(pass, "ships") + At(pass, "state");
    table += At(last + 50, "key Q") + At(last + 100, "state") + At(last + 150, "key Q") + At(last + 200, "state") +
             At(last + 300, "quit");
    return SortedByPass(table);
}

// The pass of the first ship line that shows the ring left behind.
long JumpPass(const Walk& f)
{
    for (const auto& [pass, line] : f.lines.Track("Ring One"))
        if (line.parked)
            return pass;
    return 0;
}

bool ReachedTheDebrief(const WalkLines& lines)
{
    return std::any_of(lines.states.begin(), lines.states.end(), [](const auto& st) { return st.second.end == 2; });
}

} // namespace

// The look finds the rings' colours and the ring each press of "." chooses;
// the flight shoots every ring to orange one shot at a time (a ring that
// starts orange is taken once round, orange, red, green, orange), each shot
// stepping its ring's colour once, until the gate agrees on orange and its
// frame turns from violet to orange; then NAV, `=` and straight ahead:
// within reach of the gate's middle the corvette is carried from Tarsis to
// Sol, with the departure's sweep, leaving the gate and its rings behind in
// Tarsis and meeting Sol's picket; the mission is won with both objectives
// scored.
TEST(LagrangeGate, RingsShotToOrangeOpenTheGateHomeToSolAndTheMissionIsWon)
{
    ScratchFolder scratch{"gate_home"};
    Survey survey;
    ASSERT_NO_FATAL_FAILURE(Look(scratch / "look", &survey));
    const std::array<int, 3>& colour = survey.colour;
    std::array<int, 3> shots{};
    for (std::size_t r = 0; r < 3; ++r)
        shots[r] = ShotsToOrange(colour[r]) + (colour[r] == kOrange ? 3 : 0);

    // The pilot's view of the gate from the start (NAV, full screen) before
    // the shots and after them.
    const fs::path start = scratch / "start.pgm", agreedShot = scratch / "agreed.pgm";
    const long agreed = kAfterShots + 3 * kShotStep;
    const std::string views = At(630, "key F11") + At(650, "shot " + start.string()) + At(655, "ships") +
                              At(agreed + 5, "key F2") + At(agreed + 15, "key F11") +
                              At(agreed + 30, "shot " + agreedShot.string());
    const Walk f = Fly(scratch / "flight", FlightTable(survey, shots, views, agreed, agreed + 1300), 1);
    ASSERT_EQ(f.run.hung, "") << f.run.output;
    EXPECT_EQ(f.run.exitCode, 0) << f.run.output;

    // The same first colours; every ring took its shots, one step of its
    // colour each, and all three, and the gate, show orange.
    for (std::size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(kRings[r]);
        EXPECT_EQ(LineOf(f.lines, 655, kRings[r]).colour, colour[r]);
        const ShipLine ring = LineOf(f.lines, agreed, kRings[r]);
        EXPECT_EQ(ring.hits, shots[r]);
        EXPECT_EQ(ring.colour, kOrange);
        EXPECT_EQ(ring.docked, "Lagrange Gate");
    }
    EXPECT_EQ(LineOf(f.lines, agreed, "Lagrange Gate").gate, kOrange) << f.run.output;

    // The frame as the player sees it: violet while the rings disagree,
    // orange once they agree on orange.
    const std::string before = FrameIndices(start), after = FrameIndices(agreedShot);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    if (!(colour[0] == colour[1] && colour[1] == colour[2])) {
        EXPECT_GT(BarPixelsInRamp(before, 7), 1000) << "the disagreeing gate's violet edge";
        EXPECT_LT(BarPixelsInRamp(before, 2), 100);
    }
    EXPECT_GT(BarPixelsInRamp(after, 2), 1000) << "the agreeing gate's orange edge";
    EXPECT_LT(BarPixelsInRamp(after, 7), 100);

    // Straight ahead into the gate's middle, and out at Sol with the
    // departure's sweep (its sound) at the arrival.
    EXPECT_EQ(SystemsEntered(f.trace), (std::vector<std::string>{"Tarsis", "Sol"}));
    const std::size_t arrival = f.trace.find(" system \"Sol\"");
    ASSERT_NE(arrival, std::string::npos);
    const std::size_t lineStart = f.trace.rfind('\n', arrival) + 1;
    const std::string arrivalPass = f.trace.substr(lineStart, arrival - lineStart);
    EXPECT_NE(f.trace.find("\n" + arrivalPass + " sound 26\n", arrival), std::string::npos)
        << "the sweep at the arrival";
    const long jumped = JumpPass(f);
    ASSERT_GT(jumped, agreed) << f.run.output;
    const ShipLine gate = LineOf(f.lines, jumped - 25, "Lagrange Gate");
    const ShipLine corvette = LineOf(f.lines, jumped - 25, "Vorn");
    EXPECT_NEAR(corvette.x, gate.x, 1.0) << "straight ahead along the gate's axis";
    EXPECT_NEAR(corvette.y, gate.y, 1.0);
    EXPECT_LT(corvette.z, gate.z);
    EXPECT_GT(corvette.z, gate.z - 100000) << "close to the gate a moment before";
    EXPECT_EQ(f.lines.Count(jumped - 25, "Picket"), 0) << "Sol's picket is met only at Sol";
    for (const std::string& name : {kRings[0], kRings[1], kRings[2], std::string("Lagrange Gate")})
        EXPECT_TRUE(LineOf(f.lines, jumped, name).parked) << name << " stays behind in Tarsis";
    EXPECT_EQ(LineOf(f.lines, jumped + 25, "Picket").hull, 100) << f.run.output;

    // Won with both objectives scored, to the picket's welcome.
    EXPECT_NE(f.trace.find("Picket: Welcome home, Vorn."), std::string::npos) << f.trace;
    EXPECT_TRUE(ReachedTheDebrief(f.lines)) << f.run.output;
    EXPECT_NE(I16(f.state, kStateSuccess), 0);
    EXPECT_EQ(I16(f.state, kStateScore), 1000);
    EXPECT_TRUE(RatedAsAPerfectWin(f.lines.LastRating())) << f.lines.LastRating().value_or(-1);
}

// Rings shot to green instead take the corvette to Corvane's weak Lagrange
// point: it comes out there, far from home, and the mission is lost, with
// no debrief and no picket met.
TEST(LagrangeGate, GreenRingsLeadToCorvaneWhereTheMissionIsLost)
{
    ScratchFolder scratch{"gate_astray"};
    Survey survey;
    ASSERT_NO_FATAL_FAILURE(Look(scratch / "look", &survey));
    std::array<int, 3> shots{};
    for (std::size_t r = 0; r < 3; ++r) // 10 -> 12 -> 9, 12 -> 9
        shots[r] = survey.colour[r] == 10 ? 2 : survey.colour[r] == 12 ? 1
                                                                       : 0;
    const long agreed = kAfterShots + 3 * kShotStep;
    const Walk f = Fly(scratch / "flight", FlightTable(survey, shots, "", agreed, agreed + 1300), 1);
    ASSERT_EQ(f.run.hung, "") << f.run.output;
    EXPECT_EQ(f.run.exitCode, 0) << f.run.output;
    for (const std::string& ring : kRings)
        EXPECT_EQ(LineOf(f.lines, agreed, ring).colour, 9) << ring;
    EXPECT_EQ(LineOf(f.lines, agreed, "Lagrange Gate").gate, 9);

    EXPECT_EQ(SystemsEntered(f.trace), (std::vector<std::string>{"Tarsis", "Corvane"}));
    ASSERT_GT(JumpPass(f), agreed) << f.run.output;
    for (const auto& [pass, fleet] : f.lines.ships)
        EXPECT_EQ(f.lines.Count(pass, "Picket"), 0) << pass;
    EXPECT_TRUE(std::any_of(f.lines.states.begin(), f.lines.states.end(),
                            [](const auto& st) { return st.second.end == 1; }))
        << "the flight is over" << f.run.output;
    EXPECT_FALSE(ReachedTheDebrief(f.lines));
    EXPECT_EQ(I16(f.state, kStateSuccess), 0);
}
