// The star map and the Lagrange gate in play. The map: mission 6 in the
// game itself on the dummy drivers with a fixed frame time and an input
// table that opens the map on COM, zooms, picks Tarsis, flies the view into
// its system, clicks a body and chooses it as the jump destination, zooms
// in on the system and flies back out to the galaxy; judged by the map's
// status lines in the trace and by the captured frames. The gate: a small
// test mission flown headless (script_run -f), judged by its outcome, the
// ship lines and the trace.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/script_run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A binary PPM frame.
struct Frame {
    int width = 0, height = 0;
    std::string rgb;
    bool Read(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::string magic;
        int maximum = 0;
        if (!(in >> magic >> width >> height >> maximum) || magic != "P6")
            return false;
        in.get();
        rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return rgb.size() == static_cast<size_t>(width) * height * 3;
    }
    // The pixels of the map's picture between its status lines and its row
    // of filter buttons that pass the test.
    template <typename Test>
    std::vector<std::pair<int, int>> InMap(Test test) const
    {
        std::vector<std::pair<int, int>> found;
        for (int y = 112; y < 214; ++y)
            for (int x = 36; x < 498; ++x) {
                const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (y * width + x) * 3;
                if (test(p[0], p[1], p[2]))
                    found.emplace_back(x, y);
            }
        return found;
    }
};

bool GlobeGrey(int r, int g, int b) { return r == g && g == b && r > 40; }
bool OutlineGreen(int r, int g, int b) { return g > 120 && g > r + 50 && g > b + 50; }

// The width of the box round the points.
int Spread(const std::vector<std::pair<int, int>>& points)
{
    if (points.empty())
        return 0;
    const auto [low, high] = std::minmax_element(points.begin(), points.end());
    return high->first - low->first;
}

// The pass of the last trace line that holds the text, or -1.
long LastPass(const std::string& trace, const std::string& text)
{
    long last = -1;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos)
            last = std::stol(line);
    return last;
}

// The texts the map drew above its filter buttons in the frame of the
// trace's "pass <pass>" line (the input table's `state` event, traced after
// the frame's drawing): text -> its x.
std::map<std::string, int> MapTextsAtPass(const std::string& trace, long pass)
{
    const std::string mark = " pass " + std::to_string(pass);
    long frame = -1;
    std::istringstream find(trace);
    for (std::string line; frame < 0 && std::getline(find, line);)
        if (line.size() > mark.size() && line.compare(line.size() - mark.size(), mark.size(), mark) == 0)
            frame = std::stol(line);
    std::map<std::string, int> texts;
    const std::regex text("^(\\d+) text (-?\\d+) (-?\\d+) -1 -?\\d+ \"(.*)\"$");
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, text) && std::stol(m[1]) == frame) {
            const int x = std::stoi(m[2]), y = std::stoi(m[3]);
            if (x >= 36 && x < 498 && y >= 52 && y < 214)
                texts[m[4]] = x;
        }
    }
    return texts;
}

} // namespace

// Mission 6 (its briefing over by pass 610): COM's "Star map", zoom in and
// out, T for Tarsis, "System" into Tarsis, a click on its L5 point,
// "Select", zoom in three times, "Galaxy" back out.
TEST(StarMap, TheMapZoomsEntersASystemChoosesABodyAndLeavesAgain)
{
    ScratchFolder scratch{"starmap_walk"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const auto shot = [&](const char* name) { return (folder / name).string(); };
    std::ofstream(folder / "table.txt") << "610 click CMDObjv\n"
                                           "650 click CMDGlobal\n"
                                           "680 shot "
                                        << shot("galaxy.ppm")
                                        << "\n"
                                           "690 click BtNavZoomin\n"
                                           "700 click BtNavZoomin\n"
                                           "730 click BtNavZoomout\n"
                                           "750 key T\n"
                                           "770 click BtNavSolar\n"
                                           "900 shot "
                                        << shot("system.ppm")
                                        << "\n"
                                           "910 click 260 140\n"
                                           "930 click BtNavSelect\n"
                                           "960 click BtNavZoomin\n"
                                           "970 click BtNavZoomin\n"
                                           "980 click BtNavZoomin\n"
                                           "1000 shot "
                                        << shot("near.ppm")
                                        << "\n"
                                           "1010 click BtNavGalaxy\n"
                                           "1150 shot "
                                        << shot("back.ppm")
                                        << "\n"
                                           "1160 state\n"
                                           "1170 quit\n";
    const GameRun run = RunGame({"-w", "mission06.scr"},
                                WalkEnvironment(folder, true, 1),
                                folder);
    ASSERT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("state 1160 screen=COM"), std::string::npos) << run.output;
    const std::string trace = Slurp(folder / "trace.txt");

    // The status lines, in the order the walk makes them.
    const long sol = FirstPassWith(trace, "\"CURRENT STAR SYSTEM: Sol\""),
               tarsis = FirstPassWith(trace, "\"SELECTED STAR: Tarsis\""),
               transit = FirstPassWith(trace, "\"TRANSITING\""), focus = FirstPassWith(trace, "\"FOCUS: L5\""),
               destination = FirstPassWith(trace, "\"JUMP DESTINATION: L5 (Tarsis)\"");
    ASSERT_GT(sol, 0) << trace;
    EXPECT_GT(tarsis, sol);
    EXPECT_GT(transit, tarsis);
    EXPECT_GT(focus, transit) << "the click on the system's L5 point focused it";
    EXPECT_GT(destination, focus) << "and Select made it the destination";
    EXPECT_EQ(trace.find(" system \"Tarsis\""), std::string::npos) << "the map alone does not jump";
    // Tarsis picked and its system shown, the ship is still in Sol.
    EXPECT_EQ(trace.find("\"CURRENT STAR SYSTEM: Tarsis\""), std::string::npos);

    Frame galaxy;
    ASSERT_TRUE(galaxy.Read(folder / "galaxy.ppm"));
    // The four status lines of one frame: a font's height apart at least,
    // each on a dark ground of its own (no globe line runs along the box
    // round its letters).
    struct Line {
        int x, y, height;
        std::string text;
    };
    std::vector<Line> status;
    const std::regex text("^(\\d+) text (-?\\d+) (-?\\d+) -1 (\\d+) \"(.*)\"$");
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, text) && std::stol(m[1]) == sol &&
            std::regex_search(m[5].str(), std::regex("^(CURRENT STAR SYSTEM|SELECTED STAR|NO FOCUS|FOCUS|NO JUMP|JUMP)")))
            status.push_back({std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), m[5]});
    }
    ASSERT_EQ(status.size(), 4u) << trace;
    for (std::size_t i = 1; i < status.size(); ++i)
        EXPECT_GE(status[i].y - status[i - 1].y, status[i].height) << status[i].text;
    int lit = 0;
    for (const Line& l : status) {
        const auto at = [&](int x, int y) {
            const auto* p = reinterpret_cast<const unsigned char*>(galaxy.rgb.data()) + (y * galaxy.width + x) * 3;
            return p[0] + p[1] + p[2];
        };
        const int top = l.y - l.height + 1, right = l.x + 6 * static_cast<int>(l.text.size());
        for (int y = top; y <= l.y + 2; ++y)
            lit += at(l.x - 1, y) != 0;
        for (int x = l.x - 1; x <= right; ++x)
            lit += at(x, top) != 0;
    }
    EXPECT_EQ(lit, 0) << "pixels lit round the status lines";

    Frame system, near, back;
    ASSERT_TRUE(system.Read(folder / "system.ppm"));
    ASSERT_TRUE(near.Read(folder / "near.ppm"));
    ASSERT_TRUE(back.Read(folder / "back.ppm"));
    // The galaxy is drawn inside its grey globe; the system, its transit
    // over, without the globe and with its orbits in green (planets pass
    // the body filter); back out, the globe again.
    EXPECT_GT(galaxy.InMap(GlobeGrey).size(), 1000u);
    EXPECT_LT(system.InMap(GlobeGrey).size(), 1000u);
    EXPECT_GT(system.InMap(OutlineGreen).size(), 10u);
    EXPECT_GT(back.InMap(GlobeGrey).size(), 1000u);
    EXPECT_EQ(back.InMap(OutlineGreen).size(), 0u);
    // Zoomed in, the orbits spread wider.
    EXPECT_GT(Spread(near.InMap(OutlineGreen)), 2 * Spread(system.InMap(OutlineGreen)) + 10);
}

// Mission 6 again: the star map's filter buttons, in a row at its foot,
// show and take clicks only while the map is open, each lit while its bit
// is set: "Systems" names the stars with a system in the galaxy, "Planets"
// greys the planets' orbits. A drag across the map turns its camera round
// the focused star, which stays where it is; the release ends the drag and
// selects nothing.
TEST(StarMap, TheFilterButtonsShowWithTheMapAndADragTurnsItsCamera)
{
    ScratchFolder scratch{"starmap_filters"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const auto shot = [&](const char* name) { return (folder / name).string(); };
    std::ofstream(folder / "table.txt") << "610 click CMDObjv\n"
                                           "650 click CMDGlobal\n"
                                           "690 shot "
                                        << shot("galaxy.ppm")
                                        << "\n"
                                           "700 state\n"
                                           "710 click BtNavStarSystem\n"
                                           "730 shot "
                                        << shot("systems.ppm")
                                        << "\n"
                                           "732 state\n"
                                           "734 state\n"
                                           "740 press 200 150\n"
                                           "744 move 240 150\n"
                                           "748 move 300 150\n"
                                           "790 release 300 150\n"
                                           "820 state\n"
                                           "860 click BtNavSolar\n"
                                           "1000 shot "
                                        << shot("system.ppm")
                                        << "\n"
                                           "1010 click BtNavPlanetPlanet\n"
                                           "1030 shot "
                                        << shot("planetsoff.ppm")
                                        << "\n"
                                           "1040 click CMDGlobal\n"
                                           "1080 state\n"
                                           "1090 quit\n";
    const GameRun run = RunGame({"-w", "mission06.scr"},
                                WalkEnvironment(folder, true, 1),
                                folder);
    ASSERT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string trace = Slurp(folder / "trace.txt");

    // The buttons' captions come and go with the map's status lines.
    const long opened = FirstPassWith(trace, "\"CURRENT STAR SYSTEM:"), closed = LastPass(trace, "\"CURRENT STAR SYSTEM:");
    ASSERT_GT(opened, 0) << trace;
    for (const char* caption : {"\"Systems\"", "\"Mission\"", "\"Near\"", "\"Suns\"", "\"Planets\"", "\"Moons\""}) {
        EXPECT_EQ(FirstPassWith(trace, caption), opened) << caption;
        EXPECT_EQ(LastPass(trace, caption), closed) << caption;
    }

    // "Systems" lights and names more stars.
    const auto before = MapTextsAtPass(trace, 700), after = MapTextsAtPass(trace, 732);
    ASSERT_TRUE(before.count("Sol")) << trace;
    EXPECT_GE(after.size(), before.size() + 2);
    Frame galaxy, systems, system, planetsOff;
    ASSERT_TRUE(galaxy.Read(folder / "galaxy.ppm"));
    ASSERT_TRUE(systems.Read(folder / "systems.ppm"));
    ASSERT_TRUE(system.Read(folder / "system.ppm"));
    ASSERT_TRUE(planetsOff.Read(folder / "planetsoff.ppm"));
    const auto lit = [](const Frame& frame, int x) {
        const auto* p = reinterpret_cast<const unsigned char*>(frame.rgb.data()) + (220 * frame.width + x) * 3;
        return p[0] > 200 && p[1] < 60 && p[2] < 60;
    };
    // Systems, Mission, Near; Suns, Planets, Moons: the mission stars and
    // the planets at first.
    const std::vector<bool> first{lit(galaxy, 45), lit(galaxy, 120), lit(galaxy, 200),
                                  lit(galaxy, 280), lit(galaxy, 360), lit(galaxy, 430)};
    EXPECT_EQ(first, (std::vector<bool>{false, true, false, false, true, false}));
    EXPECT_TRUE(lit(systems, 45));
    EXPECT_TRUE(lit(system, 360));
    EXPECT_FALSE(lit(planetsOff, 360));
    // Planets off: their orbits grey.
    EXPECT_LT(planetsOff.InMap(OutlineGreen).size() * 2, system.InMap(OutlineGreen).size());

    // Still, the map stands; the drag turns it round Sol, which stays.
    const auto still = MapTextsAtPass(trace, 734), dragged = MapTextsAtPass(trace, 820);
    ASSERT_TRUE(still.count("Sol") && dragged.count("Sol")) << trace;
    EXPECT_EQ(still, after) << "nothing moves the map without a drag";
    EXPECT_EQ(dragged.at("Sol"), still.at("Sol"));
    int moved = 0;
    for (const auto& [name, x] : still)
        if (dragged.count(name) && std::abs(dragged.at(name) - x) > 20)
            ++moved;
    EXPECT_GE(moved, 2) << "the stars round Sol turned with the camera";
    EXPECT_TRUE(dragged.count("SELECTED STAR: Sol")) << "a drag selects nothing";
}

// A gate with one ring docked to it agrees on the ring's colour from its
// first frame; the player's corvette flying at it is sent on only once it
// comes within 5000 of the gate, to the star of that colour, where the
// mission finds it beside the arrival point (named by its body number).
TEST(StarGate, ACorvetteFlyingIntoAnAgreeingGateIsSentToItsStar)
{
    ScratchFolder scratch{"stargate_flight"};
    const fs::path data = FlightTree(scratch, "flight_map5_gate.scr");
    const ProgramRun run = RunScriptRun(data, "-f -k 60 -n 3000 flight_map5_gate.scr",
                                        "KELVANDRIST_TRACE='" + (scratch.Path() / "trace.txt").string() + "' ");
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_TRUE(FlightWon(run)) << run.out;
    const std::string trace = Slurp(scratch.Path() / "trace.txt");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(trace, m, std::regex("(\\d+) system \"([^\"]+)\""))) << trace;
    const long jump = std::stol(m[1]);
    const std::string star = m[2];
    EXPECT_TRUE(star == "Corvane" || star == "Sol" || star == "Ashkelar") << star;

    // Each ship's z by frame, from the ship lines.
    std::map<std::string, std::map<long, double>> z;
    const std::regex line("(\\d+) (\\w+) at \\S+ \\S+ (\\S+) ");
    std::istringstream lines(run.out);
    for (std::string text; std::getline(lines, text);)
        if (std::regex_search(text, m, line) && m.position(0) == 0)
            z[m[2]][std::stol(m[1])] = std::stod(m[3]);
    ASSERT_FALSE(z["hero"].empty()) << run.out;
    // The last lines before the jump: the corvette still out of reach,
    // having come in from 60000.
    const auto hero = z["hero"].lower_bound(jump), gate = z["gate"].lower_bound(jump);
    ASSERT_NE(hero, z["hero"].begin());
    ASSERT_NE(gate, z["gate"].begin());
    const double apart = std::fabs(std::prev(hero)->second - std::prev(gate)->second);
    EXPECT_GT(apart, 5000) << run.out;
    EXPECT_LT(apart, 20000) << run.out;
    EXPECT_GT(std::fabs(z["hero"].begin()->second - z["gate"].begin()->second), 50000);
}
