// The particle effects as a player sees them: the effects show flight
// (tests/e2e/flights/flight_effects.scr) flown by the game itself on the
// dummy drivers with a fixed frame time, from the navigation station. Each
// effect is judged against a run of the same flight without what starts it:
// inside the box round the ship that carries the effect, the pixels where
// the two runs differ are the effect's. (Screen-only effects draw from their
// own random sequence, so taking one away never moves a ship; the boxes
// keep clear of the other effects, whose sparks it does shift.)
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr const char* kFlight = "flight_effects.scr";

// The navigation station's main view ("NAVRealV"), and its middle, which
// the ship lines' screen rectangles are relative to.
constexpr int kViewLeft = 36, kViewTop = 52, kViewRight = 335, kViewBottom = 251;
constexpr int kMiddleX = (kViewLeft + kViewRight) / 2, kMiddleY = (kViewTop + kViewBottom) / 2;

// The passes captured: every fourth from the bridge's opening to the end
// of the flight.
constexpr long kFirstPass = 60, kLastPass = 204, kPassStep = 4;
constexpr long kShipsPass = 200;

// A rectangle relative to the view's middle, inclusive.
struct Box {
    int left, top, right, bottom;
    Box Grown(int x, int y) const { return {left - x, top - y, right + x, bottom + y}; }
    bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The grey band of the palette.
bool Grey(int index)
{
    return index >= 16 && index < 48;
}

// One run of the flight: its captured frames (palette indices) by pass,
// and its output.
struct Flight {
    std::map<long, std::string> frames;
    std::string output;

    int At(long pass, int x, int y) const
    {
        const std::string& f = frames.at(pass);
        return static_cast<uint8_t>(f[std::size_t(kMiddleY + y) * kScreenWidth + std::size_t(kMiddleX + x)]);
    }
    // The rectangle a ship was drawn in at the ships pass (all 0 when none).
    Box ShipBox(const std::string& name) const
    {
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (!line.starts_with("ship " + std::to_string(kShipsPass) + " " + name + " "))
                continue;
            Box box{};
            const std::size_t at = line.find(" screen=");
            if (at != std::string::npos)
                std::sscanf(line.c_str() + at, " screen=%d,%d,%d,%d", &box.left, &box.top, &box.right, &box.bottom);
            return box;
        }
        return {};
    }
};

// What differs between two frames inside a box (clipped to the view).
struct Difference {
    int pixels = 0; // that differ
    int grey = 0;   // of them, in the grey band in the first frame
};

Difference Compare(const Flight& a, long passA, const Flight& b, long passB, const Box& box)
{
    Difference d;
    for (int y = std::max(box.top, kViewTop - kMiddleY); y <= std::min(box.bottom, kViewBottom - kMiddleY); ++y)
        for (int x = std::max(box.left, kViewLeft - kMiddleX); x <= std::min(box.right, kViewRight - kMiddleX); ++x) {
            const int first = a.At(passA, x, y);
            if (first == b.At(passB, x, y))
                continue;
            ++d.pixels;
            d.grey += Grey(first);
        }
    return d;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Flies the flight with each of the lines in `drop` taken out of it
// (replaced by the text after "=>" when there is one).
Flight Fly(const std::vector<std::string>& drop = {})
{
    ScratchFolder scratch{"effects"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    std::string mission = ReadFile(fs::path(KV_SOURCE_DIR) / "tests/e2e/flights" / kFlight);
    for (const std::string& change : drop) {
        const std::size_t arrow = change.find("=>");
        const std::string line = change.substr(0, arrow) + "\n";
        const std::string with = arrow == std::string::npos ? "" : change.substr(arrow + 2) + "\n";
        const std::size_t at = mission.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        if (at != std::string::npos)
            mission.replace(at, line.size(), with);
    }
    std::ofstream(folder / "zqk/resource/scripts/missions" / kFlight) << mission;

    std::string table = std::to_string(kShipsPass) + " ships\n";
    for (long pass = kFirstPass; pass <= kLastPass; pass += kPassStep)
        table += std::to_string(pass) + " shot " + (folder / ("shot" + std::to_string(pass) + ".pgm")).string() + "\n";
    table += std::to_string(kLastPass + 2) + " quit\n";
    std::ofstream(folder / "table.txt") << table;

    const GameRun run = RunGame({"-w", kFlight}, WalkEnvironment(folder), folder);
    EXPECT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    Flight flight;
    flight.output = run.output;
    const std::string header = "P5\n640 480\n255\n";
    for (long pass = kFirstPass; pass <= kLastPass; pass += kPassStep) {
        const std::string bytes = ReadFile(folder / ("shot" + std::to_string(pass) + ".pgm"));
        EXPECT_EQ(bytes.size(), header.size() + std::size_t(kScreenWidth) * kScreenHeight) << "the shot of pass " << pass;
        flight.frames[pass] = bytes.size() == header.size() + std::size_t(kScreenWidth) * kScreenHeight
                                  ? bytes.substr(header.size())
                                  : std::string(std::size_t(kScreenWidth) * kScreenHeight, '\0');
    }
    return flight;
}

class EffectsWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() { full_ = new Flight(Fly()); }
    static void TearDownTestSuite()
    {
        delete full_;
        full_ = nullptr;
    }
    static const Flight& Full() { return *full_; }

private:
    static inline Flight* full_ = nullptr;
};

} // namespace

// The ion gunship's plasma cloud: sparks circling it, and a stream of
// points running between it and its target, the player. Against a run in
// which it carries a plain gun the box round it holds the cloud in every
// frame, in colour; the cloud moves, frame to frame, as its sparks circle;
// and the stream's points, flying from the ship toward the eye, streak out
// over the right of the view beyond the cloud's box.
TEST_F(EffectsWalk, TheIonGunshipsCloudCirclesItInColour)
{
    const Flight plain = Fly({"WEAPON ion CHAOS ARC_FWD ARC_30 ARC_NORM 0 0 40=>WEAPON ion BEAMCANN ARC_FWD ARC_30 ARC_NORM 0 0 40"});
    const Box ion = Full().ShipBox("Ion");
    ASSERT_GT(ion.right, ion.left) << Full().output;
    const Box cloud = ion.Grown(45, 40);
    for (long pass = 80; pass <= kLastPass; pass += 20) {
        const Difference d = Compare(Full(), pass, plain, pass, cloud);
        EXPECT_GT(d.pixels, 800) << "the cloud in the frame of pass " << pass;
        EXPECT_LT(d.grey, d.pixels / 10) << "in colour in the frame of pass " << pass;
    }
    EXPECT_GT(Compare(Full(), 100, Full(), 120, cloud).pixels, 500) << "the sparks circle";

    // Right of the middle, outside the cloud and the arrival flash below it.
    const Box flash = Full().ShipBox("Newcomer").Grown(20, 20);
    int streaks = 0;
    for (long pass = 80; pass <= kLastPass; pass += kPassStep)
        for (int y = kViewTop - kMiddleY; y <= kViewBottom - kMiddleY; ++y)
            for (int x = 0; x <= kViewRight - kMiddleX; ++x)
                streaks += !cloud.Holds(x, y) && !flash.Holds(x, y) && Full().At(pass, x, y) != plain.At(pass, x, y);
    EXPECT_GT(streaks, 300) << "the stream's streaks";
}

// A freighter announced beside the player arrives in its flash: a sweep of
// light over its hull that lasts a second and a half. Against a run in
// which it appears unannounced, its box holds the flash as it arrives and
// nothing of it some seconds later.
TEST_F(EffectsWalk, AnAnnouncedShipArrivesInAFlashThatFades)
{
    const Flight plain = Fly({"ANNOUNCE newcomer"});
    const Box newcomer = Full().ShipBox("Newcomer");
    ASSERT_GT(newcomer.right, newcomer.left) << Full().output;
    const Box around = newcomer.Grown(20, 20);
    int most = 0;
    for (long pass = kFirstPass; pass <= 160; pass += kPassStep)
        most = std::max(most, Compare(Full(), pass, plain, pass, around).pixels);
    EXPECT_GT(most, 500) << "the flash over the hull";
    for (long pass = 180; pass <= kLastPass; pass += kPassStep)
        EXPECT_LT(Compare(Full(), pass, plain, pass, around).pixels, 100) << "gone by the frame of pass " << pass;
}

// The rock's low on the left: 5000 left of and 3000 below the nose, 25000
// ahead.
constexpr Box kRock = {-95, -20, -15, 45};

// The rock is wrapped whole in the rock map (a spherical image map): before
// the gunner opens fire its box holds the map's band (112-143) in several
// of its entries, where a plain rock in its place holds none of it.
TEST_F(EffectsWalk, TheRockIsDrawnWrappedInItsMap)
{
    const Flight plain = Fly({"REGISTER wrapped \"zqk\\resource\\shapes\\WrappedAsteroid.lwo\" LWO2HXM=>"
                              "REGISTER wrapped \"zqk\\resource\\shapes\\SmallAsteroidBumpy.lwo\" LWO2HXM"});
    for (long pass = kFirstPass; pass <= 76; pass += kPassStep) {
        std::map<int, int> entries;
        for (int y = kRock.top; y <= kRock.bottom; ++y)
            for (int x = kRock.left; x <= kRock.right; ++x) {
                const int index = Full().At(pass, x, y);
                if (index != plain.At(pass, x, y) && index >= 112 && index < 144)
                    ++entries[index];
            }
        int pixels = 0;
        for (const auto& [index, count] : entries)
            pixels += count;
        EXPECT_GT(pixels, 150) << "the map on the rock in the frame of pass " << pass;
        EXPECT_GE(entries.size(), 3u) << "a map, not one colour, in the frame of pass " << pass;
    }
}

// The gunner opens fire on the rock after three seconds: its bolts burst
// on it in colour and break it. Against a run in which the gunner holds its
// fire, the rock's box is the same until then, and afterwards holds the
// bursts.
TEST_F(EffectsWalk, TheGunnersBoltsBurstOnTheRockInColour)
{
    const Flight plain = Fly({"ORDER 1 0 gunner \"ConstantFire\" 0 0 50 0 0"});
    for (long pass = kFirstPass; pass <= 76; pass += kPassStep)
        EXPECT_EQ(Compare(Full(), pass, plain, pass, kRock).pixels, 0) << "nothing yet in the frame of pass " << pass;
    int bursts = 0, grey = 0;
    for (long pass = 80; pass <= 108; pass += kPassStep) {
        const Difference d = Compare(Full(), pass, plain, pass, kRock);
        bursts += d.pixels;
        grey += d.grey;
    }
    EXPECT_GT(bursts, 1000) << "the bursts on the rock";
    EXPECT_LT(grey, bursts / 10) << "in colour";
}

// The Ashkelar system's nebula flashes: while the player waits there the
// sky is the flash palette's dull brown (more red than green, more green
// than blue, over the whole view); moved on to Sol's L4 point, the sky is
// Sol's blue nebula again (more blue than red), not left in the flash.
TEST(EffectsSky, LeavingTheFlashingSystemGivesTheSkyItsSystemsColoursAgain)
{
    ScratchFolder scratch{"flashsky"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    const std::string flight = "flight_flashsky.scr";
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/e2e/flights" / flight,
                  folder / "zqk/resource/scripts/missions" / flight);
    auto shot = [&](long pass) { return folder / ("sky" + std::to_string(pass) + ".ppm"); };
    std::ofstream(folder / "table.txt") << "60 shot " << shot(60).string() << "\n150 shot " << shot(150).string()
                                        << "\n152 quit\n";
    const GameRun run = RunGame({"-w", flight}, WalkEnvironment(folder, true), folder);
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string trace = ReadFile(folder / "trace.txt");
    ASSERT_NE(trace.find(" system \"Ashkelar\""), std::string::npos) << trace;
    ASSERT_NE(trace.find(" system \"Sol\""), std::string::npos) << trace;

    // The mean colour over the view.
    auto mean = [&](long pass) {
        const std::string bytes = ReadFile(shot(pass));
        const std::string header = "P6\n640 480\n255\n";
        std::vector<double> sum(3, 0.0);
        if (bytes.size() != header.size() + std::size_t(kScreenWidth) * kScreenHeight * 3) {
            ADD_FAILURE() << "no shot of pass " << pass;
            return sum;
        }
        const int pixels = (kViewRight - kViewLeft + 1) * (kViewBottom - kViewTop + 1);
        for (int y = kViewTop; y <= kViewBottom; ++y)
            for (int x = kViewLeft; x <= kViewRight; ++x)
                for (int k = 0; k < 3; ++k)
                    sum[std::size_t(k)] +=
                        static_cast<uint8_t>(bytes[header.size() + (std::size_t(y) * kScreenWidth + std::size_t(x)) * 3 + std::size_t(k)]) / double(pixels);
        return sum;
    };
    const std::vector<double> flashing = mean(60), sol = mean(150);
    EXPECT_GT(flashing[0], flashing[1] + 5) << "the flash sky: red over green";
    EXPECT_GT(flashing[1], flashing[2] + 5) << "green over blue";
    EXPECT_GT(sol[2], sol[0] + 5) << "Sol's sky: blue over red";
}

// Under the fixed blue sky (and the flash sky, which forces it) the scene
// shades through the grey table: a textured asteroid ahead, whose surfaces
// shade through the generated table (the switch "shades"), is drawn in the
// sky's own ramp (176-207, with 48-52 for the special colours), where
// under the third row most of it keeps its texture's colours. The two runs
// differ only in the row, so the pixels where their frames differ are the
// asteroid's.
TEST(EffectsSky, UnderTheBlueSkyATexturedHullIsDrawnInTheSkysRamp)
{
    auto fly = [](const std::string& row) {
        ScratchFolder scratch{"greysky" + row};
        const fs::path& folder = scratch.Path();
        CopyDemoData(folder);
        std::string flight = ReadFile(fs::path(KV_SOURCE_DIR) / "tests/e2e/flights/flight_greysky.scr");
        flight.replace(flight.find("ON ROW"), 6, "ON " + row);
        std::ofstream(folder / "zqk/resource/scripts/missions/flight_greysky.scr") << flight;
        const fs::path shot = folder / "sky.pgm";
        std::ofstream(folder / "table.txt") << "60 shot " << shot.string() << "\n62 quit\n";
        const GameRun run = RunGame({"-w", "-shades", "flight_greysky.scr"}, WalkEnvironment(folder), folder);
        EXPECT_EQ(run.hung, "") << run.output;
        return FrameIndices(shot);
    };
    const std::string grey = fly("-2"), plain = fly("3");
    ASSERT_EQ(grey.size(), std::size_t(kScreenWidth) * kScreenHeight);
    ASSERT_EQ(plain.size(), grey.size());
    const auto inSkyRamp = [](uint8_t c) { return (c >= 176 && c <= 207) || (c >= 48 && c <= 52); };
    int differing = 0, greyInRamp = 0, plainInRamp = 0;
    for (int y = kViewTop; y <= kViewBottom; ++y)
        for (int x = kViewLeft; x <= kViewRight; ++x) {
            const std::size_t at = std::size_t(y) * kScreenWidth + std::size_t(x);
            if (grey[at] == plain[at])
                continue;
            ++differing;
            greyInRamp += inSkyRamp(static_cast<uint8_t>(grey[at]));
            plainInRamp += inSkyRamp(static_cast<uint8_t>(plain[at]));
        }
    EXPECT_GT(differing, 1000) << "the asteroid fills part of the view";
    EXPECT_EQ(greyInRamp, differing) << "all of it in the sky's ramp";
    EXPECT_LT(plainInRamp, differing * 3 / 4) << "under the third row, much of it in its own colours";
}
