// The game on a 16-bit screen ("-16", and with "-b" through the 3D
// framework's own display) as a player sees it, against the same walk on an
// 8-bit screen: the front end, the briefing, the stations and the flight,
// captured as the colours shown. Each 8-bit frame, its colours taken to
// 565, is what the 16-bit frame shows everywhere, the 3D view included: a
// ship's hull in the many shades of its lit faces, a planet over the stars
// behind it. F12's screenshots are the frames shown.
#include "system/res/pcx.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct Box {
    int left, top, right, bottom; // inclusive
};

// A colour as a 565 pixel keeps it: what both screens can agree on.
struct Colour {
    int red, green, blue;
    Colour Reduced() const { return {red >> 3, green >> 2, blue >> 3}; }
    bool operator==(const Colour&) const = default;
    auto operator<=>(const Colour&) const = default;
    // A grey lighter than the sky's darkest: a star, or a grey hull's face.
    bool LitGrey() const
    {
        return std::max({red, green, blue}) - std::min({red, green, blue}) <= 16 && std::max({red, green, blue}) > 40;
    }
};

// A captured frame: the colours shown (a ".ppm" shot).
struct Frame {
    std::string rgb;
    bool Empty() const { return rgb.size() != std::size_t(kWidth) * kHeight * 3; }
    Colour At(int x, int y) const
    {
        const std::size_t i = (std::size_t(y) * kWidth + std::size_t(x)) * 3;
        return {uint8_t(rgb[i]), uint8_t(rgb[i + 1]), uint8_t(rgb[i + 2])};
    }
};

// The navigation station's 3D view (the layout's "NAVRealV") and its middle.
constexpr Box kNavView = {36, 52, 335, 251};
constexpr int kNavMiddleX = (kNavView.left + kNavView.right + 1) / 2;
constexpr int kNavMiddleY = (kNavView.top + kNavView.bottom + 1) / 2;

// The player's corvette at rest with another corvette close ahead, off to
// the side and a little above, where the navigation view shows it lit
// across many faces.
constexpr const char* kHullAheadMission = "SCENEITEM hero CamPly ahead\n"
                                          "REGISTER corvette \"zqk\\resource\\shapes\\CorvAsm.lwo\" LWO2HXM\n"
                                          "CREATE_SHIP hero corvette \"Vorn\" CORVETTE NAVY 0 0 0\n"
                                          "PLAYER hero\n"
                                          "CAMERA CamPly CAM_PLAYER hero 0 0 0\n"
                                          "CREATE_SHIP ahead corvette \"Ahead\" CORVETTE NAVY 150 100 1000\n"
                                          "WAIT_TIME 60000\n"
                                          "END\n";

class SixteenBit : public ::testing::Test {
protected:
    // Runs the table (its "@" standing for the shot folder) with the
    // arguments on a fresh copy of the demo data, which also holds the
    // mission above.
    GameRun Walk(const std::string& table, const std::vector<std::string>& args, const fs::path& shots)
    {
        fs::create_directories(shots);
        fs::remove_all(Data());
        CopyDemoData(Data());
        std::ofstream(Data() / "zqk/resource/scripts/missions/hullahead.scr") << kHullAheadMission;
        std::string filled = table;
        for (std::size_t at = filled.find('@'); at != std::string::npos; at = filled.find('@', at))
            filled.replace(at, 1, shots.string() + "/");
        std::ofstream(folder / "table.txt") << filled;
        GameRun run =
            RunGame(args, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "KELVANDRIST_UNPACED=1", "KELVANDRIST_FRAME_SECONDS=0.05", "KELVANDRIST_INPUT=" + (folder / "table.txt").string()},
                    Data());
        EXPECT_EQ(run.hung, "") << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run;
    }

    // The same table at 8 bits (shots in "8") and at 16 (in "16"), and
    // with the framework's display as well at each depth (in "8b" and
    // "16b"); the output of the first 16-bit run.
    std::string WalkAllDepths(const std::string& table, const std::vector<std::string>& args, bool frameworkDisplay)
    {
        Walk(table, args, folder / "8");
        std::vector<std::string> sixteen = args;
        sixteen.insert(sixteen.begin() + 1, "-16");
        const std::string output = Walk(table, sixteen, folder / "16").output;
        if (frameworkDisplay) {
            std::vector<std::string> eight = args;
            eight.insert(eight.begin() + 1, "-b");
            Walk(table, eight, folder / "8b");
            sixteen.insert(sixteen.begin() + 2, "-b");
            Walk(table, sixteen, folder / "16b");
        }
        return output;
    }

    fs::path Data() const { return folder / "data"; }

    Frame Shot(const std::string& depth, const std::string& name) const
    {
        std::ifstream in(folder / depth / (name + ".ppm"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string header = "P6\n640 480\n255\n";
        return {bytes.compare(0, header.size(), header) == 0 ? bytes.substr(header.size()) : std::string()};
    }

    // Every pixel of the frame as in the one expected (the 8-bit frame, or
    // the frame shown); the first that differs is named.
    static void ExpectSame(const Frame& expected, const Frame& frame, const std::string& name)
    {
        ASSERT_FALSE(expected.Empty()) << name;
        ASSERT_FALSE(frame.Empty()) << name;
        int differing = 0;
        std::string first;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (!(expected.At(x, y).Reduced() == frame.At(x, y).Reduced()) && differing++ == 0) {
                    const Colour a = expected.At(x, y), b = frame.At(x, y);
                    first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(b.red) + " " +
                            std::to_string(b.green) + " " + std::to_string(b.blue) + " for " +
                            std::to_string(a.red) + " " + std::to_string(a.green) + " " + std::to_string(a.blue);
                }
        EXPECT_EQ(differing, 0) << name << ": pixels unlike the frame expected, the first at " << first;
    }

    // The shades of grey that each cover at least 30 pixels of the box.
    static int GreyShades(const Frame& frame, const Box& box)
    {
        std::map<Colour, int> greys;
        for (int y = box.top; y <= box.bottom; ++y)
            for (int x = box.left; x <= box.right; ++x)
                if (frame.At(x, y).LitGrey())
                    ++greys[frame.At(x, y)];
        int shades = 0;
        for (const auto& [colour, pixels] : greys)
            shades += pixels >= 30;
        return shades;
    }

    // The screen rectangle the "ships" line of the pass gives the ship,
    // relative to the navigation view's middle, on the screen.
    static Box DrawnAt(const std::string& output, const std::string& pass, const std::string& name)
    {
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find(" screen=");
            Box b{};
            if (line.starts_with("ship " + pass + " " + name + " ") && at != std::string::npos &&
                std::sscanf(line.c_str() + at, " screen=%d,%d,%d,%d", &b.left, &b.top, &b.right, &b.bottom) == 4)
                return {kNavMiddleX + b.left, kNavMiddleY + b.top, kNavMiddleX + b.right, kNavMiddleY + b.bottom};
        }
        ADD_FAILURE() << "no line for " << name << " at " << pass << " in\n"
                      << output;
        return {};
    }

    ScratchFolder scratch{"sixteenbit"};
    const fs::path& folder = scratch.Path();
};

// The front end's home and roster screens: palette art and text only.
TEST_F(SixteenBit, TheFrontEndLooksAsAtEightBits)
{
    WalkAllDepths("100 shot @home.ppm\n120 click FrRosSq\n250 shot @roster.ppm\n260 quit\n", {"-w"}, false);
    for (const char* name : {"home", "roster"})
        ExpectSame(Shot("8", name), Shot("16", name), name);
}

// Mission 1 from its briefing through COM, NAV, ENG and WEP to the end of
// the flight: the briefing, the stations with the scene in their 3D views
// and the HUD over it, and the mission summary.
TEST_F(SixteenBit, TheBriefingStationsAndFlightLookAsAtEightBits)
{
    WalkAllDepths("400 shot @brief.ppm\n"
                  "610 click CMDObjv\n"
                  "640 shot @com.ppm\n"
                  "650 key F2\n"
                  "700 shot @nav.ppm\n"
                  "770 key F4\n"
                  "800 shot @eng.ppm\n"
                  "810 key F3\n"
                  "850 shot @wep.ppm\n"
                  "860 key Q\n"
                  "910 shot @summary.ppm\n"
                  "920 quit\n",
                  {"-w", "mission01.scr"}, false);
    for (const char* name : {"brief", "com", "nav", "eng", "wep", "summary"})
        ExpectSame(Shot("8", name), Shot("16", name), name);
}

// A corvette close ahead in the navigation view, on both 16-bit displays
// and on the framework's display at 8 bits: its lit faces in many shades
// of grey through the palette's ramps, as in the window at 8 bits, not its
// surfaces' flat colours.
TEST_F(SixteenBit, AShipsHullIsShadedAsAtEightBits)
{
    const std::string output = WalkAllDepths("40 shot @hull.ppm\n40 ships\n42 quit\n", {"-w", "hullahead.scr"}, true);
    const Box ship = DrawnAt(output, "40", "Ahead");
    ASSERT_GT(ship.right - ship.left, 60) << "the corvette is drawn large";
    for (const char* depth : {"16", "16b", "8b"}) {
        SCOPED_TRACE(depth);
        const Frame frame = Shot(depth, "hull");
        ASSERT_FALSE(frame.Empty());
        ExpectSame(Shot("8", "hull"), frame, "hull");
        EXPECT_GE(GreyShades(frame, ship), 4) << "the hull in the shades of its faces";
    }
}

// The planets' show flight from the external view, Earth's disc round the
// middle of the view: a ring of the disc (clear of the target marks at its
// middle) shows the planet's face and none of the stars behind it.
TEST_F(SixteenBit, ThePlanetAheadHidesTheStarsBehindIt)
{
    WalkAllDepths("60 key V\n70 shot @planet.ppm\n72 quit\n", {"-w", "planetshow95.scr"}, false);
    const Frame eight = Shot("8", "planet"), sixteen = Shot("16", "planet");
    ExpectSame(eight, sixteen, "planet");
    ASSERT_FALSE(sixteen.Empty());
    constexpr int kInner = 20, kOuter = 40;
    int ring = 0, stars = 0, hued = 0;
    for (int y = kNavMiddleY - kOuter; y <= kNavMiddleY + kOuter; ++y)
        for (int x = kNavMiddleX - kOuter; x <= kNavMiddleX + kOuter; ++x) {
            const int d2 = (x - kNavMiddleX) * (x - kNavMiddleX) + (y - kNavMiddleY) * (y - kNavMiddleY);
            if (d2 < kInner * kInner || d2 >= kOuter * kOuter)
                continue;
            ++ring;
            const Colour c = sixteen.At(x, y);
            stars += c.LitGrey();
            hued += std::max({c.red, c.green, c.blue}) - std::min({c.red, c.green, c.blue}) > 40;
        }
    EXPECT_GT(hued, ring / 2) << "the planet's face covers the ring";
    EXPECT_EQ(stars, 0) << "no star shows through the planet";
}

// A screenshot as the game writes it (a PCX picture of palette indices
// with the palette shown), as colours.
Frame ReadScreenshot(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::span<const uint8_t> file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    PcxInfo info{};
    GamePalette palette{};
    if (!PcxReadInfo(file, &info) || !PcxReadPalette(file, &palette) || info.width != kWidth ||
        info.height != kHeight)
        return {};
    std::vector<uint8_t> indices(std::size_t(kWidth) * kHeight);
    PcxDecodeBody(file, info, indices.data(), kWidth, kWidth, kHeight);
    Frame frame;
    for (uint8_t index : indices)
        frame.rgb += {char(palette.entries[index].red), char(palette.entries[index].green),
                      char(palette.entries[index].blue)};
    return frame;
}

// The game's screenshot of a 16-bit screen is the frame shown, pixel for
// pixel, the corvette's shaded hull in the 3D view included; F12 (a
// developer key) saves one each frame until it is pressed again, each
// showing the hull as drawn.
TEST_F(SixteenBit, TheGamesScreenshotsAreTheFramesShown)
{
    const GameRun run = Walk("36 key F12\n40 shot @hull.ppm\n40 shot @hull.pcx\n40 ships\n42 key F12\n46 quit\n",
                             {"-w", "-16", "-powers", "hullahead.scr"}, folder / "16");
    const Box ship = DrawnAt(run.output, "40", "Ahead");
    const Frame saved = ReadScreenshot(folder / "16" / "hull.pcx");
    ASSERT_FALSE(saved.Empty());
    ExpectSame(Shot("16", "hull"), saved, "the screenshot");
    EXPECT_GE(GreyShades(saved, ship), 4) << "the hull shaded in the screenshot";

    int screenshots = 0;
    for (const auto& entry : fs::directory_iterator(Data() / "zqk/resource/art/screens")) {
        const std::string name = entry.path().filename().string();
        if (name.size() != 10 || name[0] != 't' || !name.ends_with(".pcx"))
            continue;
        ++screenshots;
        const Frame frame = ReadScreenshot(entry.path());
        ASSERT_FALSE(frame.Empty()) << name;
        // The HUD's marks, which the developer keys add to, cover more of
        // the hull in some frames than in the one above.
        EXPECT_GE(GreyShades(frame, ship), 2) << name << ": the hull drawn, lit, in the screenshot";
    }
    EXPECT_GE(screenshots, 1) << "F12 saved the frames";
    EXPECT_LE(screenshots, 6) << "none once F12 ends the sequence";
}

} // namespace
