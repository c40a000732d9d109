// The planet and the sun a mission places itself, as a player sees them:
// mission 3 run by the game on the dummy drivers with a fixed frame time and
// an input table, its frame captured from the pilot's view once the
// briefing is closed, and the same flight with the two bodies taken out of
// its script for the sky they stand in front of.
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr int kSkyFirst = 176, kSkyLast = 207;

// A frame as palette indices (".pgm") and as the colours shown (".ppm").
struct Frame {
    std::string indices, colours;
    std::string later; // the palette indices half a second on
    bool Whole() const
    {
        return indices.size() == std::size_t(kScreenWidth) * kScreenHeight &&
               colours.size() == std::size_t(kScreenWidth) * kScreenHeight * 3;
    }
    int Index(int x, int y) const { return uint8_t(indices[std::size_t(y) * kScreenWidth + std::size_t(x)]); }
    bool Sky(int x, int y) const { return Index(x, y) >= kSkyFirst && Index(x, y) <= kSkyLast; }
    // Whether the pixel shows a hue rather than a grey.
    bool Hued(int x, int y) const
    {
        const std::size_t at = (std::size_t(y) * kScreenWidth + std::size_t(x)) * 3;
        const auto [low, high] = std::minmax({uint8_t(colours[at]), uint8_t(colours[at + 1]), uint8_t(colours[at + 2])});
        return high - low > 40;
    }
};

// What a region of the frame shows: its pixels, those of the sky, those in
// a hue, and the palette indices that cover more than a fiftieth of it.
struct Region {
    int pixels = 0, sky = 0, hued = 0, colours = 0;
};

template <class Inside>
Region Look(const Frame& frame, int left, int top, int right, int bottom, Inside inside)
{
    Region r;
    std::vector<int> counts(256, 0);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            if (!inside(x, y))
                continue;
            ++r.pixels;
            r.sky += frame.Sky(x, y);
            r.hued += frame.Hued(x, y);
            ++counts[std::size_t(frame.Index(x, y))];
        }
    r.colours = int(std::count_if(counts.begin(), counts.end(), [&](int n) { return n > r.pixels / 50; }));
    return r;
}

// The planet, up and to the left of the line ahead, fills the lower left of
// the pilot's view; the sun's sphere lies right of the middle, some 33
// pixels across its radius, its glow ringing it out to some 55.
constexpr int kPlanetLeft = 40, kPlanetTop = 140, kPlanetRight = 150, kPlanetBottom = 215;
constexpr int kSunX = 229, kSunY = 165, kSunRadius = 20, kCoronaInner = 40, kCoronaOuter = 50;
constexpr int kYellowFirst = 112, kYellowLast = 143; // the glow's ramp band
constexpr int kOrangeFirst = 80, kOrangeLast = 111;  // the flare's ghosts' band
constexpr int kViewLeft = 36, kViewTop = 52, kViewMiddleX = 185, kViewBottom = 251;

class ScriptBodies : public ::testing::Test {
protected:
    // A copy of the demo data in its own folder under the scratch folder.
    fs::path DataCopy(const std::string& name)
    {
        const fs::path folder = scratch.Path() / name;
        fs::create_directories(folder);
        CopyDemoData(folder);
        return folder;
    }

    // Runs the game on the copy with the input table; it must end cleanly.
    static void Play(const fs::path& folder, const std::vector<std::string>& args, const std::string& table)
    {
        std::ofstream(folder / "table.txt") << table;
        const GameRun run = RunGame(args,
                                    {"SDL_VIDEODRIVER=dummy",
                                     "SDL_AUDIODRIVER=dummy", "KELVANDRIST_UNPACED=1", "KELVANDRIST_FRAME_SECONDS=0.05",
                                     "KELVANDRIST_INPUT=" + (folder / "table.txt").string()},
                                    folder);
        EXPECT_EQ(run.hung, "") << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }

    // Mission 3 from the pilot's view on the navigation station once the
    // objectives are closed; with `bare` the script places no planet or sun.
    Frame PilotsView(bool bare)
    {
        const fs::path folder = DataCopy(bare ? "bare" : "shipped");
        if (bare) {
            const fs::path script = folder / "zqk" / "resource" / "scripts" / "missions" / "mission03.scr";
            std::ifstream in(script);
            std::stringstream kept;
            int dropped = 0;
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("PLANET ", 0) == 0) {
                    ++dropped;
                    continue;
                }
                kept << line << '\n';
            }
            in.close();
            EXPECT_EQ(dropped, 2) << "the mission places a planet and a sun";
            std::ofstream(script) << kept.str();
        }
        Play(folder, {"-w", "mission03.scr"},
             "610 click CMDObjv\n650 key F2\n660 shot " + (folder / "view.pgm").string() + "\n661 shot " +
                 (folder / "view.ppm").string() + "\n670 shot " + (folder / "later.pgm").string() + "\n672 quit\n");
        return {Body(folder / "view.pgm", "P5\n640 480\n255\n"), Body(folder / "view.ppm", "P6\n640 480\n255\n"),
                Body(folder / "later.pgm", "P5\n640 480\n255\n")};
    }

    // The palette indices of the frame at pass 40 of the planets' show
    // flight, run with the extra switches.
    std::string ShowFlightFrame(const std::string& name, const std::vector<std::string>& switches)
    {
        const fs::path folder = DataCopy(name);
        std::vector<std::string> args{"-w"};
        args.insert(args.end(), switches.begin(), switches.end());
        args.push_back("planetshow95.scr");
        Play(folder, args, "40 shot " + (folder / "view.pgm").string() + "\n42 quit\n");
        return Body(folder / "view.pgm", "P5\n640 480\n255\n");
    }

    static std::string Body(const fs::path& path, const std::string& header)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.compare(0, header.size(), header) == 0 ? bytes.substr(header.size()) : std::string();
    }

    ScratchFolder scratch{"planets"};
};

// Mission 3's raiders wait beside a planet of a generated surface with a sun
// far beyond them. The planet covers the lower left of the view in its
// texture's many hued colours where the same flight without it shows the
// sky; the sun's sphere covers its disc, which without it is sky too, its
// film running across it half a second later, and its glow rings the
// sphere in the yellow band (on the side away from the planet, whose
// texture has yellows of its own); its flare's ghosts lie across the middle
// of the view from it, orange spots in the view's left half.
TEST_F(ScriptBodies, ThePlanetAndTheSunAMissionPlacesAreDrawnWhereTheyStand)
{
    const Frame shipped = PilotsView(false);
    const Frame bare = PilotsView(true);
    ASSERT_TRUE(shipped.Whole());
    ASSERT_TRUE(bare.Whole());

    const auto everywhere = [](int, int) { return true; };
    const Region planet = Look(shipped, kPlanetLeft, kPlanetTop, kPlanetRight, kPlanetBottom, everywhere);
    const Region planetSky = Look(bare, kPlanetLeft, kPlanetTop, kPlanetRight, kPlanetBottom, everywhere);
    EXPECT_GT(planetSky.sky, planetSky.pixels * 8 / 10) << "without the planet: the sky";
    EXPECT_LT(planet.sky, planet.pixels / 20) << "the planet covers its place";
    EXPECT_GT(planet.hued, planet.pixels / 2) << "in its texture's hues, not in greys";
    EXPECT_GE(planet.colours, 6) << "the generated texture's many colours, not one flat one";

    const auto disc = [](int x, int y) {
        return (x - kSunX) * (x - kSunX) + (y - kSunY) * (y - kSunY) <= kSunRadius * kSunRadius;
    };
    const Region sun = Look(shipped, kSunX - kSunRadius, kSunY - kSunRadius, kSunX + kSunRadius, kSunY + kSunRadius, disc);
    const Region sunSky = Look(bare, kSunX - kSunRadius, kSunY - kSunRadius, kSunX + kSunRadius, kSunY + kSunRadius, disc);
    EXPECT_GT(sunSky.sky, sunSky.pixels * 8 / 10) << "without the sun: the sky";
    EXPECT_LT(sun.sky, sun.pixels / 10) << "the sun's sphere covers its disc";
    EXPECT_GT(sun.hued, sun.pixels / 2) << "in its film's colours";
    ASSERT_EQ(shipped.later.size(), shipped.indices.size());
    int moved = 0;
    for (int y = kSunY - kSunRadius; y <= kSunY + kSunRadius; ++y)
        for (int x = kSunX - kSunRadius; x <= kSunX + kSunRadius; ++x) {
            const std::size_t at = std::size_t(y) * kScreenWidth + std::size_t(x);
            moved += disc(x, y) && shipped.indices[at] != shipped.later[at];
        }
    EXPECT_GT(moved, sun.pixels / 5) << "the film runs on the sun's face";

    const auto yellowCorona = [](const Frame& frame) {
        int ring = 0, yellow = 0;
        for (int y = kSunY - kCoronaOuter; y <= kSunY + kCoronaOuter; ++y)
            for (int x = kSunX + 1; x <= kSunX + kCoronaOuter; ++x) {
                const int d2 = (x - kSunX) * (x - kSunX) + (y - kSunY) * (y - kSunY);
                if (d2 < kCoronaInner * kCoronaInner || d2 > kCoronaOuter * kCoronaOuter)
                    continue;
                ++ring;
                yellow += frame.Index(x, y) >= kYellowFirst && frame.Index(x, y) <= kYellowLast;
            }
        return std::pair{yellow, ring};
    };
    const auto [glow, ring] = yellowCorona(shipped);
    EXPECT_GT(glow, ring / 3) << "the glow rings the sun";
    EXPECT_LT(yellowCorona(bare).first, ring / 50) << "without the sun: no yellow there";

    const auto orangeLeft = [](const Frame& frame) {
        int n = 0;
        for (int y = kViewTop; y <= kViewBottom; ++y)
            for (int x = kViewLeft; x < kViewMiddleX; ++x)
                n += frame.Index(x, y) >= kOrangeFirst && frame.Index(x, y) <= kOrangeLast;
        return n;
    };
    EXPECT_GT(orangeLeft(shipped), orangeLeft(bare) + 300) << "the flare's ghosts across the view from the sun";
}

// A mission's two planets share the planet pool's one slot: the far planet
// straight ahead is drawn as its disc while the other lies far off; once
// the other is moved in close on the left it is drawn there, and the far
// one has dropped to a point, the sky showing where its disc was.
TEST_F(ScriptBodies, TheNearerPlanetTakesThePoolsSlotAndTheFarOneDropsToAPoint)
{
    const fs::path folder = DataCopy("pool");
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/e2e/planets/planet_pool.scr",
                  folder / "zqk/resource/scripts/missions/planet_pool.scr");
    const auto shot = [&](long pass) { return (folder / ("view" + std::to_string(pass) + ".pgm")).string(); };
    Play(folder, {"-w", "planet_pool.scr"}, "50 key V\n60 shot " + shot(60) + "\n100 shot " + shot(100) + "\n102 quit\n");
    const std::string header = "P5\n640 480\n255\n";
    const std::string before = Body(shot(60), header), after = Body(shot(100), header);
    ASSERT_EQ(before.size(), std::size_t(kScreenWidth) * kScreenHeight);
    ASSERT_EQ(after.size(), before.size());
    const auto sky = [](const std::string& frame, int x, int y) {
        const int index = uint8_t(frame[std::size_t(y) * kScreenWidth + std::size_t(x)]);
        return index >= kSkyFirst && index <= kSkyLast;
    };
    // The far planet's disc round the middle of the navigation view, and a
    // box of its left part where the near planet comes.
    constexpr int kMiddleX = 185, kMiddleY = 151, kDisc = 10;
    int disc = 0, discSkyBefore = 0, discSkyAfter = 0;
    for (int y = kMiddleY - kDisc; y <= kMiddleY + kDisc; ++y)
        for (int x = kMiddleX - kDisc; x <= kMiddleX + kDisc; ++x)
            if ((x - kMiddleX) * (x - kMiddleX) + (y - kMiddleY) * (y - kMiddleY) <= kDisc * kDisc) {
                ++disc;
                discSkyBefore += sky(before, x, y);
                discSkyAfter += sky(after, x, y);
            }
    int box = 0, boxSkyBefore = 0, boxSkyAfter = 0;
    for (int y = 100; y < 200; ++y)
        for (int x = 40; x < 120; ++x) {
            ++box;
            boxSkyBefore += sky(before, x, y);
            boxSkyAfter += sky(after, x, y);
        }
    EXPECT_LT(discSkyBefore, disc / 10) << "the far planet ahead is drawn";
    EXPECT_GT(boxSkyBefore, box * 9 / 10) << "nothing yet on the left";
    EXPECT_LT(boxSkyAfter, box / 10) << "the near planet is drawn on the left";
    EXPECT_GT(discSkyAfter, disc * 7 / 10) << "the far planet is a point: the sky where its disc was";
}

// With the developer switch "display_shades" every frame shows the shade
// table the sky and the planets shade through across the top of the
// screen: 64 rows of 256 entries, each entry two pixels wide, in many
// colours; without it the screen there is the bridge's own.
TEST_F(ScriptBodies, TheShadeTableSwitchShowsTheTableOverTheTopOfTheScreen)
{
    const std::string shown = ShowFlightFrame("shades", {"-display_shades"});
    const std::string plain = ShowFlightFrame("plain", {});
    ASSERT_EQ(shown.size(), std::size_t(kScreenWidth) * kScreenHeight);
    ASSERT_EQ(plain.size(), shown.size());
    constexpr int kRows = 64, kEntries = 256;
    int pairs = 0, differs = 0;
    std::vector<bool> colours(256, false);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < 2 * kEntries; x += 2) {
            const std::size_t at = std::size_t(y) * kScreenWidth + std::size_t(x);
            pairs += shown[at] == shown[at + 1];
            differs += shown[at] != plain[at];
            colours[uint8_t(shown[at])] = true;
        }
    EXPECT_EQ(pairs, kRows * kEntries) << "each entry two pixels wide";
    EXPECT_GT(std::count(colours.begin(), colours.end(), true), 128) << "the table's many shades";
    EXPECT_GT(differs, kRows * kEntries / 2) << "over what the screen shows without the switch";
}

} // namespace
