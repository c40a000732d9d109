// The star map and the Lagrange gate in play. The map: mission 6 in the
// game itself on the dummy drivers with a fixed frame time and an input
// table that opens the map on COM, zooms, picks Tarsis, flies the view into
// its system, clicks a body and chooses it as the jump destination, zooms
// in on the system and flies back out to the galaxy; judged by the map's
// status lines in the trace and by the captured frames. The gate: a small
// test mission flown headless (script_run -f), judged by its outcome, the
// ship lines and the trace.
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

std::string Slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
    // The pixels of the map's picture below its status lines that pass the test.
    template <typename Test>
    std::vector<std::pair<int, int>> InMap(Test test) const
    {
        std::vector<std::pair<int, int>> found;
        for (int y = 112; y < 236; ++y)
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

// The pass of the first trace line that holds the text, or -1.
long FirstPass(const std::string& trace, const std::string& text)
{
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos)
            return std::stol(line);
    return -1;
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
                                {"KELVANDRIST_LOCK_DIR=" + folder.string(), "SDL_VIDEODRIVER=dummy",
                                 "SDL_AUDIODRIVER=dummy", "KELVANDRIST_UNPACED=1", "KELVANDRIST_FRAME_SECONDS=0.05",
                                 "KELVANDRIST_SEED=1", "KELVANDRIST_INPUT=" + (folder / "table.txt").string(),
                                 "KELVANDRIST_TRACE=" + (folder / "trace.txt").string()},
                                folder);
    ASSERT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("state 1160 screen=COM"), std::string::npos) << run.output;
    const std::string trace = Slurp(folder / "trace.txt");

    // The status lines, in the order the walk makes them.
    const long sol = FirstPass(trace, "\"CURRENT STAR SYSTEM: Sol\""),
               tarsis = FirstPass(trace, "\"SELECTED STAR: Tarsis\""),
               transit = FirstPass(trace, "\"TRANSITING\""), focus = FirstPass(trace, "\"FOCUS: L5\""),
               destination = FirstPass(trace, "\"JUMP DESTINATION: L5 (Tarsis)\"");
    ASSERT_GT(sol, 0) << trace;
    EXPECT_GT(tarsis, sol);
    EXPECT_GT(transit, tarsis);
    EXPECT_GT(focus, transit) << "the click on the system's L5 point focused it";
    EXPECT_GT(destination, focus) << "and Select made it the destination";
    EXPECT_EQ(trace.find(" system \"Tarsis\""), std::string::npos) << "the map alone does not jump";

    Frame galaxy, system, near, back;
    ASSERT_TRUE(galaxy.Read(folder / "galaxy.ppm"));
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
