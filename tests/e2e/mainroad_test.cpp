// The game's main road walked as a player walks it, the program itself on
// the dummy drivers with a fixed frame time and an input table of keys and
// clicks: a career made on the front end, mission 1 launched, briefed,
// flown at the stations and fought to its debrief, the career saved; a
// mission lost; Instant Action from the home screen; each step checked by
// the screen and the ships the game reports and by its captured frames.
#include "tests/support/career_file.h"
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A ship as a "ships" line of the table printed it.
struct ShipLine {
    std::string name;
    bool destroyed = false; // by the player: the tally counts the player's kills
    bool gone = false;      // no longer there, destroyed otherwise
    int hits = 0;
    int hull = -1; // -1 once it is gone
    double x = 0, y = 0, z = 0;
    bool lds = false;
    int ai = 0;
    int left = 0, top = 0, right = 0, bottom = 0; // where its model was last drawn
};

// What the game printed for each "state" and "ships" line of the table, by
// pass.
struct Walk {
    GameRun run;
    std::map<long, std::string> screens;
    std::map<long, int> stations;
    std::map<long, int> ends;
    std::map<long, std::vector<ShipLine>> ships;

    // The ship of that name at that pass; a test failure when there is none.
    ShipLine Ship(long pass, const std::string& name) const
    {
        const auto at = ships.find(pass);
        if (at != ships.end())
            for (const ShipLine& ship : at->second)
                if (ship.name == name)
                    return ship;
        ADD_FAILURE() << "no ship " << name << " at pass " << pass;
        return {};
    }
};

// A captured frame: one byte a pixel, the palette index (a ".pgm" shot).
struct Indices {
    std::string pixels;
    int At(int x, int y) const { return static_cast<uint8_t>(pixels[static_cast<std::size_t>(y) * 640 + x]); }
    bool Empty() const { return pixels.size() != 640u * 480u; }
};

// The COM station's local 3D view ("CMDRealV"), whose drawing origin is
// its centre: where a ship's drawn rectangle lands on the screen.
constexpr int kViewLeft = 36, kViewTop = 52, kViewRight = 497, kViewBottom = 235;
constexpr int kViewOriginX = (kViewLeft + kViewRight) / 2, kViewOriginY = (kViewTop + kViewBottom) / 2;

// The message log's box, where the briefing is typed.
constexpr int kLogLeft = 38, kLogTop = 372, kLogRight = 308, kLogBottom = 468;

class MainRoad : public ::testing::Test {
protected:
    Walk Run(const std::string& table, const std::vector<std::string>& args = {"-w"})
    {
        std::ofstream(folder / "table.txt") << table;
        Walk walk;
        walk.run = RunGame(args,
                           {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "KELVANDRIST_UNPACED=1",
                            "KELVANDRIST_FRAME_SECONDS=0.05", "KELVANDRIST_INPUT=" + (folder / "table.txt").string()},
                           folder);
        const std::regex state(R"(state (\d+) screen=(\S*) station=(-?\d+) end=(-?\d+))");
        const std::regex ship(R"(ship (\d+) (.+) destroyed=(\d) hits=(\d+)( gone)?(?: hull=(-?\d+) at=(\S+),(\S+),(\S+) )"
                              R"(lds=(\d) ai=(\d+)(?: screen=(-?\d+),(-?\d+),(-?\d+),(-?\d+))?(?: velocity=\S+)?)"
                              R"x((?: docked="[^"]*")?)?)x");
        std::istringstream lines(walk.run.output);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, state)) {
                walk.screens[std::stol(m[1])] = m[2];
                walk.stations[std::stol(m[1])] = std::stoi(m[3]);
                walk.ends[std::stol(m[1])] = std::stoi(m[4]);
            } else if (std::regex_match(line, m, ship)) {
                ShipLine s;
                s.name = m[2];
                s.destroyed = m[3] == "1";
                s.hits = std::stoi(m[4]);
                s.gone = m[5].matched;
                if (m[6].matched) {
                    s.hull = std::stoi(m[6]);
                    s.x = std::stod(m[7]), s.y = std::stod(m[8]), s.z = std::stod(m[9]);
                    s.lds = m[10] == "1";
                    s.ai = std::stoi(m[11]);
                }
                if (m[12].matched)
                    s.left = std::stoi(m[12]), s.top = std::stoi(m[13]), s.right = std::stoi(m[14]),
                    s.bottom = std::stoi(m[15]);
                walk.ships[std::stol(m[1])].push_back(s);
            }
        }
        return walk;
    }

    // The captured frame's pixels (RGB), empty when it was not written.
    std::string Frame(const char* name)
    {
        std::ifstream in(folder / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string header = "P6\n640 480\n255\n";
        return bytes.compare(0, header.size(), header) == 0 ? bytes.substr(header.size()) : std::string();
    }

    // The captured frame's palette indices, empty when it was not written.
    Indices IndexFrame(const char* name)
    {
        std::ifstream in(folder / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string header = "P5\n640 480\n255\n";
        return {bytes.compare(0, header.size(), header) == 0 ? bytes.substr(header.size()) : std::string()};
    }

    // How many pixels of the frame's rectangle differ between two frames.
    static int Changed(const std::string& a, const std::string& b, int left, int top, int right, int bottom)
    {
        int changed = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * 640 + x) * 3;
                changed += a.size() == b.size() && a.size() > at + 2 && a.compare(at, 3, b, at, 3) != 0;
            }
        return changed;
    }

    // How many colours the frame's rectangle holds.
    static std::size_t Colours(const std::string& frame, int left, int top, int right, int bottom)
    {
        std::set<std::string> colours;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * 640 + x) * 3;
                if (frame.size() > at + 2)
                    colours.insert(frame.substr(at, 3));
            }
        return colours.size();
    }

    // How many pixels of the frame differ from its top-left pixel.
    static int Drawn(const std::string& frame)
    {
        int drawn = 0;
        for (std::size_t i = 0; i + 2 < frame.size(); i += 3)
            drawn += frame.compare(i, 3, frame, 0, 3) != 0;
        return drawn;
    }

    // The index the view shows most: its sky.
    static int Sky(const Indices& frame)
    {
        std::map<int, int> counts;
        for (int y = kViewTop; y < kViewBottom; ++y)
            for (int x = kViewLeft; x < kViewRight; ++x)
                ++counts[frame.At(x, y)];
        return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })
            ->first;
    }

    // The share of a ship's drawn rectangle (within the view) that is not
    // the sky in the frame; 0 for an empty rectangle.
    static double ShipCover(const Indices& frame, const ShipLine& ship, int sky)
    {
        int drawn = 0, all = 0;
        for (int y = std::max(kViewTop, kViewOriginY + ship.top); y <= std::min(kViewBottom - 1, kViewOriginY + ship.bottom);
             ++y)
            for (int x = std::max(kViewLeft, kViewOriginX + ship.left);
                 x <= std::min(kViewRight - 1, kViewOriginX + ship.right); ++x) {
                ++all;
                drawn += frame.At(x, y) != sky;
            }
        return all ? static_cast<double>(drawn) / all : 0.0;
    }

    // How many pixels of the rectangle differ between two frames.
    static int IndicesChanged(const Indices& a, const Indices& b, int left, int top, int right, int bottom)
    {
        int changed = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                changed += a.At(x, y) != b.At(x, y);
        return changed;
    }

    // Pixels of the rectangle that are not `background`.
    static int Inked(const Indices& frame, int background, int left, int top, int right, int bottom)
    {
        int inked = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                inked += frame.At(x, y) != background;
        return inked;
    }

    std::string Shot(long pass, const std::string& file) const
    {
        return std::to_string(pass) + " shot " + (folder / file).string() + "\n";
    }

    ScratchFolder scratch{"mainroad"};
    const fs::path& folder = scratch.Path();
};

// A little-endian int32 of a career file; -9999 past its end.
int32_t I32(const std::string& bytes, std::size_t at)
{
    if (bytes.size() < at + 4)
        return -9999;
    return static_cast<int32_t>(uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                                uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24);
}
// The captain's slot: completed count, each mission's state and score; the
// state file: the last mission's success and score, each mission's best score.
constexpr std::size_t kCaptainFileSize = 1840;
constexpr std::size_t kSlotTotal = 30, kSlotCount = 38, kSlotState = 40, kSlotOrder = 840, kSlotScore = 1040;
constexpr std::size_t kStateSuccess = 12, kStateScore = 14, kStateBest = 20;

// The main road as a player walks it: a new career from the home screen,
// mission 1 launched from the timeline, its briefing, the stations, a fight
// at the weapons station until the raider is destroyed, the mission's end
// on its summary and debrief, Q to the end screen, and back on the
// timeline with the mission completed and the career saved.
TEST_F(MainRoad, FromTheHomeScreenThroughAFightToTheDebriefAndTheCareerSaved)
{
    constexpr long kFirstView = 1240, kLastView = 1290, kFightEnd = 5000;
    CopyDemoData(folder);
    std::string table = "100 state\n"
                        "120 click FrRosSq\n"
                        "250 state\n"
                        "260 click RosSlot\n"
                        "400 state\n"
                        "410 click TimName\n";
    // The new career's name is replaced by the player's.
    for (int i = 0; i < 20; ++i)
        table += std::to_string(420 + 3 * i) + " key Backspace\n";
    table += "500 text TESTER\n"
             "510 key Return\n"
             "520 key Up\n" +
             Shot(530, "timeline.pgm") +
             "540 move 1 1\n"
             "550 click TimPlayMN\n"
             "600 state\n" +
             // The briefing's two sections, then the objectives view.
             Shot(700, "brief1.pgm") + Shot(800, "brief2.pgm") +
             Shot(1150, "objectives.pgm") +
             "1200 state\n"
             "1210 click CMDObjv\n";
    // The local view at COM, a frame every fifth pass.
    for (long pass = kFirstView; pass <= kLastView; pass += 5)
        table += std::to_string(pass) + " ships\n" + Shot(pass, "com" + std::to_string(pass) + ".pgm");
    // NAV: the nearest hostile as target, the LDS drive on and off,
    // APPROACH ordered and then cancelled; the corvette then holds still for
    // its turret.
    table += "1300 key F2\n"
             "1310 key T\n"
             "1320 key L\n"
             "1330 state\n"
             "1345 ships\n"
             "1390 key L\n"
             "1450 ships\n"
             "1460 key 2\n"
             "1470 ships\n"
             "1490 key 6\n";
    // ENG, then WEP: the third gun (the turret), fired until the raider is
    // gone.
    table += "1520 key F4\n"
             "1526 state\n" +
             Shot(1526, "eng.pgm") +
             "1530 key F3\n"
             "1540 key G\n"
             "1546 key G\n"
             "1550 state\n";
    // A disarmed raider runs until it is repaired, then comes back: the
    // fight can take a while, and the guns are changed now and then, as the
    // raider may be ahead of the forward guns or behind them.
    for (long pass = 1560; pass < kFightEnd; pass += 4)
        table += std::to_string(pass) + (pass % 120 ? " key Return\n" : " key G\n");
    for (long pass = 1555; pass <= kFightEnd; pass += 15)
        table += std::to_string(pass) + " ships\n";
    // The won mission has ended on its summary and debrief: Q gives the end
    // screen and the timeline; back to the roster and home, and Shift+Q
    // quits.
    const auto at = [&](long after, const std::string& event) {
        return std::to_string(kFightEnd + after) + " " + event + "\n";
    };
    table += at(50, "state") + at(100, "key Q") + at(250, "state") + at(400, "state") +
             Shot(kFightEnd + 400, "timeline_after.pgm") +
             at(410, "key Escape") + at(500, "state") + at(510, "key Escape") + at(600, "state") +
             at(610, "key Left Shift+Q") + at(800, "state");
    const Walk walk = Run(table);
    EXPECT_EQ(walk.run.hung, "") << walk.run.output;
    EXPECT_EQ(walk.run.exitCode, 0) << walk.run.output;
    EXPECT_EQ(walk.screens.at(100), "FrontHome") << walk.run.output;
    EXPECT_EQ(walk.screens.at(250), "FrontRoster");
    EXPECT_EQ(walk.screens.at(400), "FrontTime");
    // Mission 1 launched: its first station is COM.
    EXPECT_EQ(walk.screens.at(600), "COM");
    EXPECT_EQ(walk.stations.at(600), 1);

    // The briefing types its first section, then its second, in the log.
    const Indices brief1 = IndexFrame("brief1.pgm"), brief2 = IndexFrame("brief2.pgm");
    ASSERT_FALSE(brief1.Empty());
    ASSERT_FALSE(brief2.Empty());
    const int logPaper = brief1.At(kLogRight - 3, kLogBottom - 3);
    EXPECT_GT(Inked(brief1, logPaper, kLogLeft, kLogTop, kLogRight, kLogBottom), 300) << "the first section";
    EXPECT_GT(IndicesChanged(brief1, brief2, kLogLeft, kLogTop, kLogRight, kLogBottom), 300) << "the second section";

    // The briefing ends on the objectives, listed in the view with their
    // status boxes.
    const Indices objectives = IndexFrame("objectives.pgm");
    ASSERT_FALSE(objectives.Empty());
    EXPECT_GT(Inked(objectives, 0, kViewLeft + 40, kViewTop + 55, kViewRight - 40, kViewTop + 150), 400)
        << "the objectives' texts";

    // In flight the local view, looking along the corvette's nose, shows
    // the raider closing in where it is drawn (the outpost lies astern, out
    // of the view). The corvette turns under the raider's hits, so not
    // every frame looks at it.
    int raiderSeen = 0, moved = 0;
    Indices last;
    for (long pass = kFirstView; pass <= kLastView; pass += 5) {
        const Indices frame = IndexFrame(("com" + std::to_string(pass) + ".pgm").c_str());
        ASSERT_FALSE(frame.Empty()) << pass;
        const int sky = Sky(frame);
        raiderSeen += ShipCover(frame, walk.Ship(pass, "Raider"), sky) > 0.5;
        moved += !last.Empty() && IndicesChanged(last, frame, kViewLeft, kViewTop, kViewRight, kViewBottom) > 50;
        last = frame;
    }
    EXPECT_GT(raiderSeen, 0);
    EXPECT_GT(moved, 0) << "the scene moves";
    EXPECT_NE(walk.Ship(kFirstView, "Raider").z, walk.Ship(kLastView, "Raider").z) << "the raider flies";

    // NAV: the LDS drive goes on and off again; the approach is flown by
    // the autopilot.
    EXPECT_EQ(walk.screens.at(1330), "NAV");
    EXPECT_TRUE(walk.Ship(1345, "Vorn").lds);
    EXPECT_FALSE(walk.Ship(1450, "Vorn").lds);
    EXPECT_NE(walk.Ship(1470, "Vorn").ai, walk.Ship(1450, "Vorn").ai) << "APPROACH runs an order";
    EXPECT_EQ(walk.screens.at(1526), "ENG");
    EXPECT_EQ(walk.stations.at(1526), 4);
    // ENG shows the corvette's schematic: its systems' outlines in the
    // colour of a sound system (36), over the grid.
    const Indices eng = IndexFrame("eng.pgm");
    ASSERT_FALSE(eng.Empty());
    int healthy = 0;
    for (int y = kViewTop; y < kViewBottom - 30; ++y)
        for (int x = kViewLeft; x < kViewRight; ++x)
            healthy += eng.At(x, y) == 36;
    EXPECT_GT(healthy, 500);
    EXPECT_EQ(walk.screens.at(1550), "WEP");

    // The fight: the raider manoeuvres under its AI, and the corvette's
    // turret destroys it; the tally counts its hits.
    long killed = 0;
    std::set<int> raiderStates;
    for (const auto& [pass, ships] : walk.ships) {
        if (pass < 1555)
            continue;
        for (const ShipLine& ship : ships) {
            if (ship.name == "Raider" && !ship.destroyed)
                raiderStates.insert(ship.ai);
            if (ship.name == "Raider" && ship.destroyed && !killed)
                killed = pass;
        }
    }
    ASSERT_GT(killed, 0) << "the raider is destroyed" << walk.run.output;
    EXPECT_GE(walk.Ship(killed, "Raider").hits, 2);
    // (The turret wins this fight before the raider's one gun has told on
    // the corvette's hull; missionone_test sees its hits when nobody fights
    // back.)
    EXPECT_FALSE(raiderStates.empty());
    EXPECT_EQ(raiderStates.count(61), 0u) << "the raider is never idle";

    // The mission is won and ends by itself in its debrief; Q gives the end
    // screen and the timeline.
    EXPECT_EQ(walk.ends.at(kFightEnd + 50), 2);
    EXPECT_EQ(walk.screens.at(kFightEnd + 250), "FrontTime");
    EXPECT_EQ(walk.screens.at(kFightEnd + 400), "FrontTime");
    EXPECT_GT(IndicesChanged(IndexFrame("timeline.pgm"), IndexFrame("timeline_after.pgm"), 130, 130, 460, 440), 100)
        << "the timeline lists the mission completed";
    EXPECT_EQ(walk.screens.at(kFightEnd + 500), "FrontRoster");
    EXPECT_EQ(walk.screens.at(kFightEnd + 600), "FrontHome");
    EXPECT_EQ(walk.screens.count(kFightEnd + 800), 0u) << "Shift+Q quits";

    // The career: the name entered, one mission completed with its score;
    // the state file: the mission won, with its score as the best.
    const std::string slot = Slurp(folder / "zqk/slot0.sav"), state = Slurp(folder / "zqk/state.inf");
    EXPECT_EQ(slot.compare(0, 7, std::string("TESTER\0", 7)), 0);
    EXPECT_EQ(I16(slot, kSlotCount), 1);
    EXPECT_EQ(I16(slot, kSlotState + 2 * 1), -1) << "mission 1 completed";
    EXPECT_EQ(I16(slot, kSlotOrder), 1);
    const int32_t score = I32(slot, kSlotScore + 4 * 1);
    EXPECT_GT(score, 0);
    EXPECT_NE(I16(state, kStateSuccess), 0);
    EXPECT_EQ(I16(state, kStateScore), score);
    EXPECT_EQ(I32(state, kStateBest + 4 * 1), score);
}


// Mission 3 launched from the timeline, the corvette flown into the raider
// group and destroyed: the bridge shows NAV, takes only the end and back
// keys, and the end key leaves for the timeline with no debrief; the career
// is saved again unchanged, which leaves its file as it was.
TEST_F(MainRoad, LosingTheCorvetteInMissionThreeEndsWithoutADebriefAndKeepsTheCareer)
{
    CopyDemoData(folder);
    const std::string career = CareerWithMissionsCompleted({1, 2});
    std::ofstream(folder / "zqk/slot0.sav", std::ios::binary) << career;
    // Dated a day back, so that a write would show.
    const fs::file_time_type before = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(folder / "zqk/slot0.sav", before);
    std::string table = "100 state\n"
                        "120 click FrRosSq\n"
                        "260 click RosSlot\n"
                        "400 state\n"
                        "550 click TimPlayMN\n"
                        "700 ships\n"
                        "1210 click CMDObjv\n"
                        "1300 key F2\n";
    for (int i = 0; i < 5; ++i)
        table += std::to_string(1310 + 4 * i) + " key =\n";
    table += "3300 state\n"
             "3300 ships\n"
             "3310 key F3\n"
             "3320 key F1\n"
             "3330 state\n"
             "3340 key Q\n"
             "3400 state\n"
             "3410 quit\n";
    const Walk walk = Run(table);
    EXPECT_EQ(walk.run.hung, "") << walk.run.output;
    EXPECT_EQ(walk.run.exitCode, 0) << walk.run.output;
    EXPECT_EQ(walk.screens.at(400), "FrontTime") << walk.run.output;
    EXPECT_EQ(walk.Ship(700, "Raider Lead").hull, 100) << "mission 3 flies";

    // The corvette is gone: the flight is over on NAV, the mission failed.
    // The tally counts the player's kills only, so its line says "gone"
    // rather than "destroyed". The player never hit the outpost.
    EXPECT_EQ(walk.Ship(3300, "Vorn").hull, -1) << walk.run.output;
    EXPECT_TRUE(walk.Ship(3300, "Vorn").gone) << walk.run.output;
    EXPECT_FALSE(walk.Ship(3300, "Vorn").destroyed);
    EXPECT_EQ(walk.Ship(3300, "Outpost").hits, 0) << walk.run.output;
    EXPECT_EQ(walk.screens.at(3300), "NAV");
    EXPECT_EQ(walk.ends.at(3300), 1);
    // The station keys do nothing now; the end key ends the mission at once.
    EXPECT_EQ(walk.screens.at(3330), "NAV");
    EXPECT_EQ(walk.ends.at(3330), 1);
    EXPECT_EQ(walk.screens.at(3400), "FrontTime") << "no debrief";

    const std::string state = Slurp(folder / "zqk/state.inf");
    EXPECT_EQ(I16(state, kStateSuccess), 0) << "the mission failed";
    EXPECT_EQ(Slurp(folder / "zqk/slot0.sav"), career) << "the career is unchanged";
    EXPECT_EQ(fs::last_write_time(folder / "zqk/slot0.sav"), before) << "the same bytes are not written again";
}

// Instant Action is launched from the home screen's square and leaves for
// the home screen when it ends.
TEST_F(MainRoad, InstantActionStartsFromTheHomeScreenAndEndsThere)
{
    CopyDemoData(folder);
    const std::string table = "100 state\n"
                              "120 click FrActSq\n"
                              "300 state\n"
                              "300 ships\n"
                              "400 key Q\n"
                              "450 state\n"
                              "500 key Q\n"
                              "600 state\n"
                              "610 quit\n";
    const Walk walk = Run(table);
    EXPECT_EQ(walk.run.hung, "") << walk.run.output;
    EXPECT_EQ(walk.screens.at(100), "FrontHome") << walk.run.output;
    EXPECT_EQ(walk.screens.at(300), "COM");
    EXPECT_EQ(walk.ships.at(300).size(), 3u) << "the corvette and the first wave";
    EXPECT_EQ(walk.ends.at(450), 1) << "Q ends the flight: the director";
    EXPECT_EQ(walk.screens.at(600), "FrontHome");
    // The window's title names the mission while it is flown, and no
    // longer once the home screen is back.
    EXPECT_NE(walk.run.output.find("title 300 Vorn - Mission 99 - Instant Action\n"), std::string::npos);
    EXPECT_NE(walk.run.output.find("title 600 Vorn\n"), std::string::npos) << walk.run.output;
}

// A mission started from the command line: its briefing runs on COM and
// ends on the objectives view, which the player closes; then the local
// view shows the scene in flight, and the station keys go to NAV and WEP.
TEST_F(MainRoad, MissionOneBriefsThenFliesWithTheSceneDrawnAtEachStation)
{
    CopyDemoData(folder);
    const std::string table = "100 state\n"
                              "600 state\n"
                              "610 click CMDObjv\n"
                              "700 state\n"
                              "700 shot " +
                              (folder / "com1.ppm").string() +
                              "\n"
                              "760 shot " +
                              (folder / "com2.ppm").string() +
                              "\n"
                              "770 key F2\n"
                              "850 state\n"
                              "870 key F3\n"
                              "950 state\n"
                              "960 quit\n";
    const Walk walk = Run(table, {"-w", "mission01.scr"});
    EXPECT_EQ(walk.run.hung, "") << walk.run.output;
    EXPECT_EQ(walk.run.exitCode, 0) << walk.run.output;
    EXPECT_EQ(walk.screens.at(100), "COM") << walk.run.output;
    EXPECT_EQ(walk.screens.at(700), "COM") << walk.run.output;
    EXPECT_EQ(walk.screens.at(850), "NAV") << walk.run.output;
    EXPECT_EQ(walk.stations.at(850), 2) << walk.run.output;
    EXPECT_EQ(walk.screens.at(950), "WEP") << walk.run.output;
    EXPECT_EQ(walk.stations.at(950), 3) << walk.run.output;

    // The local view (the layout's "CMDRealV") shows the scene, which moves.
    const std::string first = Frame("com1.ppm"), second = Frame("com2.ppm");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_GE(Colours(first, 36, 52, 497, 323), 8) << "the view is drawn: sky, ships, the HUD";
    EXPECT_GT(Changed(first, second, 36, 52, 497, 323), 50) << "the scene moves from frame to frame";
}

} // namespace
