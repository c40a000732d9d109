// The flight HUD's markers as a player sees them (mission 1 flown from the
// command line at the stations, its frames captured as palette indices), and
// the briefing demonstration's spoken lines, read from the trace.
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The station's local view at NAV and WEP, where the flight HUD is drawn.
constexpr int kViewLeft = 36, kViewTop = 52, kViewRight = 335, kViewBottom = 251;
constexpr int kCentreX = (kViewLeft + kViewRight) / 2, kCentreY = (kViewTop + kViewBottom) / 2;
constexpr int kHostileColour = 160, kNoTargetColour = 97;

// A captured frame's palette indices (a ".pgm" shot); empty when missing.
struct Frame {
    std::string pixels;

    bool Empty() const { return pixels.size() != 640u * 480u; }
    int At(int x, int y) const { return static_cast<uint8_t>(pixels[std::size_t(y) * 640 + x]); }
};

Frame ReadFrame(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string header = "P5\n640 480\n255\n";
    return {bytes.compare(0, header.size(), header) == 0 ? bytes.substr(header.size()) : std::string()};
}

// A diamond's outline of half size 3 in one colour about a point whose own
// pixel is another: the aim marker's shape.
struct Diamond {
    int x, y, colour;
};

std::vector<Diamond> Diamonds(const Frame& frame)
{
    static constexpr int ring[12][2] = {{-3, 0}, {-2, -1}, {-1, -2}, {0, -3}, {1, -2}, {2, -1}, {3, 0}, {2, 1}, {1, 2}, {0, 3}, {-1, 2}, {-2, 1}};
    std::vector<Diamond> found;
    for (int y = kViewTop + 3; y <= kViewBottom - 3; ++y)
        for (int x = kViewLeft + 3; x <= kViewRight - 3; ++x) {
            const int c = frame.At(x - 3, y);
            bool whole = frame.At(x, y) != c;
            for (const auto& [dx, dy] : ring)
                whole = whole && frame.At(x + dx, y + dy) == c;
            if (whole)
                found.push_back({x, y, c});
        }
    return found;
}

// Pixels whose colour lies in [low, high] inside the rectangle, and, with
// an outer radius, inside the ring about its middle.
int Count(const Frame& frame, int low, int high, int left, int top, int right, int bottom, int inner = 0,
          int outer = 0)
{
    const int mx = (left + right) / 2, my = (top + bottom) / 2;
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const int r2 = (x - mx) * (x - mx) + (y - my) * (y - my);
            const bool inRing = outer == 0 || (r2 >= inner * inner && r2 <= outer * outer);
            n += inRing && frame.At(x, y) >= low && frame.At(x, y) <= high;
        }
    return n;
}

class HudMarkers : public ::testing::Test {
protected:
    // Mission 1 on a copy of the demo data with the table, a fixed frame
    // time and the trace.
    void Run(const std::string& table, const std::string& mission = "mission01.scr")
    {
        CopyDemoData(folder);
        std::ofstream(folder / "table.txt") << table;
        run = RunGame({"-w", mission},
                      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "KELVANDRIST_UNPACED=1",
                       "KELVANDRIST_FRAME_SECONDS=0.05", "KELVANDRIST_INPUT=" + (folder / "table.txt").string(),
                       "KELVANDRIST_TRACE=" + (folder / "trace.txt").string()},
                      folder);
    }

    std::string Shot(long pass) const
    {
        return std::to_string(pass) + " shot " + (folder / (std::to_string(pass) + ".pgm")).string() + "\n";
    }

    Frame At(long pass) const { return ReadFrame(folder / (std::to_string(pass) + ".pgm")); }

    ScratchFolder scratch{"hudmarkers"};
    const fs::path& folder = scratch.Path();
    GameRun run;
};

// The raider taken as target at NAV, then WEP: in normal fire no aim marker;
// once G has chosen rapid fire, the gun's aim point shows as a small diamond
// in the raider's class colour (a hostile's), where the gun looks: ahead, at
// the view's centre.
TEST_F(HudMarkers, InRapidFireTheGunsAimShowsAsADiamondInTheTargetsColour)
{
    std::string table = "610 click CMDObjv\n"
                        "770 key F2\n"
                        "830 key T\n"
                        "870 key F3\n" +
                        Shot(890) + Shot(900) + "910 key G\n" + Shot(930) + Shot(940) + Shot(950) + "960 quit\n";
    Run(table);
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto markers = [&](long pass) {
        const Frame frame = At(pass);
        EXPECT_FALSE(frame.Empty()) << pass;
        std::vector<Diamond> found;
        for (const Diamond& d : Diamonds(frame))
            if (d.colour == kHostileColour || d.colour == kNoTargetColour)
                found.push_back(d);
        return found;
    };
    for (long pass : {890, 900})
        EXPECT_TRUE(markers(pass).empty()) << "normal fire, pass " << pass;
    for (long pass : {930, 940, 950}) {
        const std::vector<Diamond> found = markers(pass);
        ASSERT_EQ(found.size(), 1u) << "rapid fire, pass " << pass;
        EXPECT_EQ(found[0].colour, kHostileColour) << pass;
        EXPECT_LE(std::abs(found[0].x - kCentreX), 3) << pass;
        EXPECT_LE(std::abs(found[0].y - kCentreY), 3) << pass;
    }
}

// V at NAV: the external view draws the navigation orb's rings about the
// view's centre and the energy-share gauge at the screen's lower right;
// the cockpit view before it draws neither.
TEST_F(HudMarkers, TheExternalViewShowsTheOrbAboutTheCentreAndTheEnergyGauge)
{
    Run("610 click CMDObjv\n"
        "770 key F2\n" +
        Shot(820) + "830 key V\n" + Shot(860) + Shot(870) + "880 quit\n");
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The rings (colour 141 shaded by depth) some 20 pixels about the
    // centre; the gauge's lines in the balanced shares' colour 79 about
    // (497, 448).
    auto rings = [](const Frame& f) {
        return Count(f, 120, 143, kCentreX - 30, kCentreY - 30, kCentreX + 31, kCentreY + 31, 10, 28);
    };
    auto gauge = [](const Frame& f) { return Count(f, 79, 79, 460, 420, 540, 470); };
    const Frame cockpit = At(820);
    ASSERT_FALSE(cockpit.Empty());
    EXPECT_LT(rings(cockpit), 20) << "a star or two of those colours at most";
    EXPECT_EQ(gauge(cockpit), 0);
    for (long pass : {860, 870}) {
        const Frame external = At(pass);
        ASSERT_FALSE(external.Empty()) << pass;
        EXPECT_GT(rings(external), 60) << pass;
        EXPECT_GT(gauge(external), 40) << pass;
    }
}

// The briefing demonstration's two lines are spoken. The first, with no
// mark, starts its speech as it is given to the message log; the next
// section waits until that speech is over, not only its typing. The second
// holds a '#' mark: its speech starts once the typing reaches the mark
// (after the first sentence), the mark itself is never shown, and the
// briefing ends (its log cleared) only once that speech is over too.
TEST_F(HudMarkers, TheBriefingsLinesAreSpokenAndTheBriefingWaitsForTheirSpeech)
{
    Run("400 quit\n", "briefdemo.scr");
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string first = "Captain, the convoy leaves the outpost today.";
    const std::string second = "Stay beside the freighter.";
    struct Speech {
        long frame = -1;
        int ticks = 0;
    };
    std::map<std::string, long> given;     // the frame a line was given to the log
    std::map<std::string, Speech> spoken;  // by the speech file's line
    std::map<std::string, long> lastDrawn; // the last frame a line was drawn
    bool markShown = false;
    std::ifstream in(folder / "trace.txt");
    const std::regex log(R"re((\d+) log "(.*)")re"), speech(R"re((\d+) speech ".*_(brfdemo\d)_0\.wav" (\d+))re"),
        text(R"re((\d+) text \S+ \S+ \S+ \S+ "(.*)")re");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, log))
            given.emplace(m[2].str().substr(0, 26), std::stol(m[1]));
        else if (std::regex_match(line, m, speech))
            spoken[m[2]] = {std::stol(m[1]), std::stoi(m[3])};
        else if (std::regex_match(line, m, text))
            for (const std::string& l : {first, second})
                if (m[2].str().rfind(l.substr(0, 20), 0) == 0) {
                    lastDrawn[l] = std::stol(m[1]);
                    markShown = markShown || m[2].str().find('#') != std::string::npos;
                }
    }
    constexpr int kTicksPerFrame = 5;
    ASSERT_TRUE(given.count(first.substr(0, 26)) && given.count(second.substr(0, 26)));
    ASSERT_TRUE(spoken.count("brfdemo1") && spoken.count("brfdemo2"));
    const Speech one = spoken["brfdemo1"], two = spoken["brfdemo2"];
    // The generator's 7 s and 5 s of speech, and 100 ticks more.
    EXPECT_EQ(one.ticks, 800);
    EXPECT_EQ(two.ticks, 600);
    EXPECT_EQ(one.frame, given[first.substr(0, 26)]) << "spoken as it is given";
    EXPECT_GE(given[second.substr(0, 26)], one.frame + one.ticks / kTicksPerFrame) << "the next line waits";
    // 27 characters at 4 ticks and the sentence's pause of 50 before the mark.
    const long typed = two.frame - given[second.substr(0, 26)];
    EXPECT_GE(typed, 20) << "spoken from the mark on";
    EXPECT_LE(typed, 45);
    EXPECT_FALSE(markShown);
    EXPECT_GE(lastDrawn[second], two.frame + two.ticks / kTicksPerFrame - 1) << "the briefing waits for the speech";
}

// O at COM a hundred and ten times, faster than the log blanks itself:
// each press adds the current objective to the message log, 30 bytes a
// time, far beyond the log's 3000. The oldest lines make room for each new
// one, so the log frame below the contact list keeps showing whole lines of
// the objective to the last press (a log that cannot drop a line could only
// take what fits of a text, and would show it cut).
TEST_F(HudMarkers, AnOverfullMessageLogDropsItsOldestLinesAndShowsTheNewOnesWhole)
{
    constexpr int kPresses = 110;
    std::string table = "610 click CMDObjv\n700 key F1\n";
    for (int i = 0; i < kPresses; ++i)
        table += std::to_string(720 + 4 * i) + " key O\n";
    table += "1180 quit\n";
    Run(table);
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string objective = "Objective: Destroy the raider";
    int given = 0;
    std::string last; // the log frame's text as last drawn
    std::ifstream in(folder / "trace.txt");
    const std::regex log(R"re(\d+ log "(.*)")re"), frame(R"re(\d+ text 40 (\d+) \S+ \S+ "(.*)")re");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, log))
            given += m[1] == objective;
        else if (std::regex_match(line, m, frame) && std::stoi(m[1]) > 372)
            last = m[2];
    }
    EXPECT_EQ(given, kPresses);
    ASSERT_FALSE(last.empty());
    // Whole lines only ("\n" is how the trace writes a line break).
    std::string rest = last;
    int lines = 0;
    for (std::size_t at; (at = rest.find("\\n")) != std::string::npos; rest.erase(0, at + 2), ++lines)
        EXPECT_EQ(rest.substr(0, at), objective) << last;
    EXPECT_EQ(rest, "") << last;
    EXPECT_GE(lines, 3) << last;
}

} // namespace
