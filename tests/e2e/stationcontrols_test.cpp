// The stations' remaining controls walked in the game program as a player
// walks them: a dialogue window's scroll arrows and check box, the
// engineering schematic told to show the whole ship when the station opens
// again, the vessel orders under LDS, the weapons station's slots and
// defence arrays, and a document's film clip.
#include "tests/support/controls_walk.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>

namespace {

using namespace controls_walk;

class StationControls : public ControlsWalk {
protected:
    StationControls() : ControlsWalk("stationcontrols") {}

    // Copies a walk's mission script from the source tree into the demo
    // data's missions.
    void AddMission(const std::string& source)
    {
        const fs::path name = fs::path(source).filename();
        fs::copy_file(fs::path(KV_SOURCE_DIR) / source, folder / "zqk/resource/scripts/missions" / name,
                      fs::copy_options::overwrite_existing);
    }
};

// The texts drawn with their top left at (x, y) after pass `from` and
// before pass `to`, in order.
std::vector<std::string> DrawnAt(const ControlsRun& walk, long from, long to, int x, int y)
{
    std::vector<std::string> texts;
    for (const DrawnText& t : walk.texts)
        if (t.pass >= from && t.pass < to && t.x == x && t.y == y)
            texts.push_back(t.text);
    return texts;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// A mission's dialogue window (its text at (280, 300), 150 x 60, the check
// box and the two arrows at its right): the down arrow moves the text on to
// a later word, the up arrow back to its start, and the check box closes
// the dialogue shortly after; the plain text window beside it stays.
TEST_F(StationControls, ADialoguesArrowsScrollItsTextAndItsCheckBoxClosesIt)
{
    CopyDemoData(folder);
    AddMission("tests/e2e/hud/hud_windows.scr");
    const ControlsRun walk = Run("60 state\n"
                                 "70 click 440 352\n" // the down arrow
                                 "100 state\n"
                                 "110 click 440 320\n" // the up arrow
                                 "140 state\n"
                                 "150 click 440 306\n" // the check box
                                 "200 state\n"
                                 "230 state\n"
                                 "240 quit\n",
                                 {"-w", "hud_windows.scr"});
    ASSERT_EQ(walk.run.exitCode, 0) << walk.run.output;
    const std::vector<std::string> before = DrawnAt(walk, -1, 60, 280, 300);
    ASSERT_FALSE(before.empty()) << walk.run.output;
    EXPECT_TRUE(StartsWith(before.back(), "1:Destroy the raider")) << before.back();
    const std::vector<std::string> scrolled = DrawnAt(walk, 60, 100, 280, 300);
    ASSERT_FALSE(scrolled.empty());
    EXPECT_TRUE(StartsWith(scrolled.back(), "raider\n2:Bring the corvette home")) << scrolled.back();
    const std::vector<std::string> back = DrawnAt(walk, 100, 140, 280, 300);
    ASSERT_FALSE(back.empty());
    EXPECT_TRUE(StartsWith(back.back(), "1:Destroy the raider")) << back.back();
    // Closed: neither its text nor its box is drawn any more; the text
    // window at (100, 300) still is.
    EXPECT_TRUE(DrawnAt(walk, 200, 230, 280, 300).empty());
    EXPECT_FALSE(DrawnAt(walk, 200, 230, 100, 300).empty());
}

// Pixels of the rectangle (inclusive) in the colour, in a frame's indices.
int CountColour(const std::string& frame, uint8_t colour, int left, int top, int right, int bottom)
{
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            count += frame.size() == 640u * 480u && static_cast<uint8_t>(frame[static_cast<std::size_t>(y) * 640 + x]) == colour;
    return count;
}

// The left and right edges of what the ENG schematic draws below its log
// (neither the background nor the grid's colour 24).
std::pair<int, int> SchematicExtent(const std::string& frame)
{
    int left = 640, right = -1;
    for (int y = 100; y <= 257 && frame.size() == 640u * 480u; ++y)
        for (int x = 36; x <= 435; ++x) {
            const auto c = static_cast<uint8_t>(frame[static_cast<std::size_t>(y) * 640 + x]);
            if (c != 0 && c != 24) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return {left, right};
}

// ENG: a press on the schematic focuses a system (the view moves in); once
// the captain leaves and comes back, the station opens on the whole ship
// again, as it first showed it.
TEST_F(StationControls, TheEngineeringSchematicShowsTheWholeShipEachTimeTheStationOpens)
{
    CopyDemoData(folder);
    const ControlsRun walk = Run("30 key F4\n"
                                 "100 state\n"
                                 "100 shot " +
                                     (folder / "first.pgm").string() +
                                     "\n"
                                     "110 click 300 150\n"
                                     "200 state\n"
                                     "200 shot " +
                                     (folder / "focused.pgm").string() +
                                     "\n"
                                     "210 key F1\n"
                                     "250 key F4\n"
                                     "330 state\n"
                                     "330 shot " +
                                     (folder / "again.pgm").string() +
                                     "\n"
                                     "340 quit\n",
                                 {"-w", "stationshow96.scr"});
    ASSERT_EQ(walk.screens.at(100), "ENG") << walk.run.output;
    ASSERT_EQ(walk.screens.at(330), "ENG");
    const auto [firstLeft, firstRight] = SchematicExtent(FrameIndices(folder / "first.pgm"));
    const auto [focusedLeft, focusedRight] = SchematicExtent(FrameIndices(folder / "focused.pgm"));
    const auto [againLeft, againRight] = SchematicExtent(FrameIndices(folder / "again.pgm"));
    ASSERT_GT(firstRight - firstLeft, 200) << "the whole ship across the view";
    EXPECT_GT(std::abs((focusedRight - focusedLeft) - (firstRight - firstLeft)), 50) << "the press moved the view";
    EXPECT_NEAR(againLeft, firstLeft, 4);
    EXPECT_NEAR(againRight, firstRight, 4);
}

// NAV: the formate order flies the escort state, and under LDS the LDS
// escort state, which keeps pace only with a target that is itself in LDS:
// the trader, the navigation target, is not, so that order is over at once
// (no state left); the order's ship is read back from the ship lines.
TEST_F(StationControls, TheFormateOrderFliesTheLdsEscortUnderLds)
{
    struct Case {
        bool lds;
        int state;
    };
    for (const Case c : {Case{false, 49}, Case{true, 0}}) {
        CopyDemoData(folder);
        AddMission("tests/e2e/stations/station_controls.scr");
        const ControlsRun walk = Run(std::string("20 key Tab\n") + (c.lds ? "30 click NvMd0\n" : "") +
                                         "80 ships\n"
                                         "90 click NvMd6\n"
                                         "120 ships\n"
                                         "130 state\n"
                                         "140 quit\n",
                                     {"-w", "station_controls.scr"});
        ASSERT_EQ(walk.screens.at(130), "NAV") << walk.run.output;
        std::smatch drive;
        ASSERT_TRUE(std::regex_search(walk.run.output, drive, std::regex("ship 80 Vorn [^\\n]* lds=(\\d)")));
        EXPECT_EQ(drive[1], c.lds ? "1" : "0");
        EXPECT_EQ(walk.ai.at({120, "Vorn"}), c.state) << "LDS " << c.lds;
    }
}

// NAV: the order row's arrow steps to an order and its "go" button flies
// it: with the trader as contact and target (Tab), STOP REL, PURSUE, EVADE
// and LDA DEF each run their AI state. Once the order is cancelled the
// drive mode's button steps the mode, and the HUD buttons hide and show the
// view's HUD (its mission clock).
TEST_F(StationControls, NavsOrderRowFliesEachOrderAndItsButtonsStepTheModeAndTheHud)
{
    CopyDemoData(folder);
    AddMission("tests/e2e/stations/station_controls.scr");
    std::string table = "36 key Tab\n"
                        "40 click NAuto1\n50 click NAuto1\n60 click NAuto1\n70 click NAuto1\n"; // to STOP REL
    const long kOrders[] = {80, 115, 150, 185};
    for (long pass : kOrders)
        table += std::to_string(pass) + " click NAutoX\n" + std::to_string(pass + 20) + " ships\n" +
                 std::to_string(pass + 25) + " click NAuto1\n";
    table += "215 click NvMd8\n"
             "224 state\n"
             "226 click NavMd2\n"
             "240 state\n"
             "242 click NavButt5\n"
             "250 state\n"
             "265 state\n"
             "270 click NavButt4\n"
             "275 state\n"
             "290 state\n"
             "295 quit\n";
    const ControlsRun walk = Run(table, {"-w", "station_controls.scr"});
    ASSERT_EQ(walk.screens.at(290), "NAV") << walk.run.output;
    // The relative stop beside a trader at rest is done at once and ends the
    // order (the pursuit's walk below sees it fly); then pursuit, flee and
    // LDA defence.
    const int kStates[] = {0, 46, 59, 28};
    for (std::size_t i = 0; i < std::size(kOrders); ++i)
        EXPECT_EQ(walk.ai.at({kOrders[i] + 20, "Vorn"}), kStates[i]) << "order " << i;
    const auto modeLabel = [&](long to) { return walk.LastIn(to, 510, 256, 629, 273); };
    EXPECT_EQ(modeLabel(224), "TAXI");
    EXPECT_EQ(modeLabel(240), "FREE");
    const auto clockShown = [&](long from, long to) {
        for (const DrawnText& t : walk.texts)
            if (t.pass >= from && t.pass < to && t.x == 285 && t.y == 243 && StartsWith(t.text, "T: "))
                return true;
        return false;
    };
    EXPECT_TRUE(clockShown(224, 245));
    EXPECT_FALSE(clockShown(250, 265)) << "hidden";
    EXPECT_TRUE(clockShown(275, 290)) << "shown again";
}

// NAV's "go" button hands the ship to its autopilot: with the trader as
// target (Tab), PURSUE flies the corvette off its mark to the trader and
// keeps it there; STOP REL then brings it to rest beside it, and the order
// ends.
TEST_F(StationControls, NavsGoButtonFliesThePursuitAndTheRelativeStop)
{
    CopyDemoData(folder);
    AddMission("tests/e2e/stations/station_controls.scr");
    std::string table = "36 key Tab\n";
    const auto stepRows = [&](long from, int steps) {
        for (int i = 0; i < steps; ++i)
            table += std::to_string(from + 5 * i) + " click NAuto1\n";
    };
    stepRows(40, 5); // STOP to PURSUE
    table += "70 click NAutoX\n";
    for (long pass = 100; pass <= 600; pass += 100)
        table += std::to_string(pass) + " ships\n";
    stepRows(605, 7); // on round to STOP REL
    table += "645 click NAutoX\n"
             "665 ships\n"
             "760 ships\n"
             "800 ships\n"
             "810 quit\n";
    const ControlsRun walk = Run(table, {"-w", "station_controls.scr"});
    const WalkLines lines = ReadWalkLines(walk.run.output);
    const std::map<long, ShipLine> vorn = lines.Track("Vorn");
    ASSERT_EQ(vorn.size(), 9u) << walk.run.output;
    const auto fromTrader = [](const ShipLine& s) { return std::hypot(s.x, s.y - 4000, s.z - 9000); };
    for (long pass = 100; pass <= 600; pass += 100)
        EXPECT_EQ(vorn.at(pass).ai, 46) << pass;
    EXPECT_GT(std::hypot(vorn.at(400).x, vorn.at(400).y, vorn.at(400).z), 5000.0) << "flown off its mark";
    for (long pass = 300; pass <= 600; pass += 100)
        EXPECT_LT(fromTrader(vorn.at(pass)), 12000.0) << "kept by the trader at " << pass;
    EXPECT_EQ(vorn.at(665).ai, 66);
    EXPECT_EQ(vorn.at(800).ai, 0) << "the stop is done and the order over";
    EXPECT_NEAR(vorn.at(800).x, vorn.at(760).x, 1.0);
    EXPECT_NEAR(vorn.at(800).y, vorn.at(760).y, 1.0);
    EXPECT_NEAR(vorn.at(800).z, vorn.at(760).z, 1.0);
}

// NAV: a press on the speed readout beside the HUD's setpoint mark grabs
// the mark, and the pointer's height sets the setpoint (here a little below
// zero): the readout follows and the ship backs away.
TEST_F(StationControls, APressOnTheHudsSetpointMarkSetsTheSpeedSetpoint)
{
    CopyDemoData(folder);
    AddMission("tests/e2e/stations/station_controls.scr");
    const ControlsRun walk = Run("40 state\n"
                                 "50 click 85 95\n"
                                 "60 state\n"
                                 "100 ships\n"
                                 "110 state\n"
                                 "120 quit\n",
                                 {"-w", "station_controls.scr"});
    ASSERT_EQ(walk.screens.at(110), "NAV") << walk.run.output;
    EXPECT_TRUE(walk.Drew("-16", 40, 110, 68, 95, 68, 99)) << "a hundredth of the setpoint";
    std::smatch m;
    ASSERT_TRUE(std::regex_search(walk.run.output, m, std::regex("player 100 Vorn [^\\n]* velocity=0,0,(-?\\d+)")));
    EXPECT_LT(std::stoi(m[1]), -500);
}

// WEP: a slot's button makes its mount current (announced, and named over
// the gun's view); the defence arrays' button gives the hard points the
// ship of their classes (the trader); the track and ripple buttons switch
// their modes; with the mounts aimed by hand
// ("Auto" off) a slot's mount brings up the weapons view: the ship's
// weapons assembly in its wire colour on a cleared panel.
TEST_F(StationControls, WepSlotsChooseTheMountTheArraysTakeTheirTargetAndManualAimShowsTheWeaponsView)
{
    CopyDemoData(folder);
    AddMission("tests/e2e/stations/station_controls.scr");
    const ControlsRun walk = Run("30 key F3\n"
                                 "100 state\n"
                                 "110 state\n"
                                 "110 click WpSlot1\n"
                                 "150 state\n"
                                 "160 state\n"
                                 "160 click WEPULDA\n"
                                 "175 click WEPBotR1\n"
                                 "185 click WEPBotR2\n"
                                 "200 state\n"
                                 "200 shot " +
                                     (folder / "aimed.pgm").string() +
                                     "\n"
                                     "210 click WEPAuto\n"
                                     "240 state\n"
                                     "240 click WpSlot0\n"
                                     "280 state\n"
                                     "280 shot " +
                                     (folder / "manual.pgm").string() +
                                     "\n"
                                     "290 quit\n",
                                 {"-w", "station_controls.scr"});
    ASSERT_EQ(walk.screens.at(100), "WEP") << walk.run.output;
    ASSERT_EQ(walk.screens.at(280), "WEP");
    const auto gunLabel = [&](long to) { return walk.LastIn(to, 340, 52, 499, 80); };
    EXPECT_EQ(gunLabel(100), "FWD PBC");
    EXPECT_EQ(PassOf(walk.events, "message \"FULL RNG PBC HEV\""), 110);
    EXPECT_EQ(gunLabel(150), "FULL RNG PBC HEV");
    EXPECT_EQ(PassOf(walk.events, "hardpoint 0 \"Trader\""), 160);
    EXPECT_EQ(PassOf(walk.events, "hardpoint 1 \"Trader\""), 160);
    // The aiming and fire-mode buttons (aiming by itself): their labels.
    const auto aimLabel = [&](long to) { return walk.LastIn(to, 510, 192, 629, 209); };
    const auto fireLabel = [&](long to) { return walk.LastIn(to, 510, 212, 629, 229); };
    EXPECT_EQ(aimLabel(160), "LOCKED");
    EXPECT_EQ(aimLabel(200), "TRACK");
    EXPECT_EQ(fireLabel(160), "NORMAL");
    EXPECT_EQ(fireLabel(200), "RIPPLE");
    EXPECT_EQ(PassOf(walk.events, "message \"FWD PBC\""), 240);
    EXPECT_EQ(gunLabel(280), "FWD PBC");
    // The local view (37, 53)-(334, 250): the scene, then the weapons view.
    const std::string aimed = FrameIndices(folder / "aimed.pgm"), manual = FrameIndices(folder / "manual.pgm");
    constexpr int kViewArea = 298 * 198;
    EXPECT_LT(CountColour(aimed, 0, 37, 53, 334, 250), kViewArea / 10);
    EXPECT_GT(CountColour(manual, 0, 37, 53, 334, 250), kViewArea * 9 / 10);
    EXPECT_GT(CountColour(manual, 97, 37, 53, 334, 250), 100) << "the assembly's wire";
}

// The rectangle of a ship's line at the pass ("screen=l,t,r,b": where it was
// last drawn, relative to the middle of the view); empty when missing.
std::string ScreenOf(const ControlsRun& walk, long pass, const std::string& ship)
{
    const std::regex line("ship " + std::to_string(pass) + " " + ship + " .* screen=(-?\\d+,-?\\d+,-?\\d+,-?\\d+)");
    std::smatch m;
    return std::regex_search(walk.run.output, m, line) ? m[1].str() : std::string();
}

// COM: the local view's button turns the view off, and on again with a new
// fly-by that watches the ship and looks at its target (the trader, taken
// with Tab): the trader is drawn in the middle of the view. The alien
// device's button lights.
TEST_F(StationControls, TheLocalViewStartsAFreshFlyByThatLooksAtTheTarget)
{
    CopyDemoData(folder);
    AddMission("tests/e2e/stations/station_controls.scr");
    const ControlsRun walk = Run("20 key F1\n"
                                 "30 key Tab\n"
                                 "60 click CMDLocal\n"
                                 "90 ships\n"
                                 "100 click CMDLocal\n"
                                 "180 ships\n"
                                 "190 state\n"
                                 "190 shot " +
                                     (folder / "off.pgm").string() +
                                     "\n"
                                     "200 click AlienBt\n"
                                     "230 shot " +
                                     (folder / "on.pgm").string() +
                                     "\n"
                                     "240 quit\n",
                                 {"-w", "station_controls.scr"});
    ASSERT_EQ(walk.screens.at(190), "COM") << walk.run.output;
    EXPECT_EQ(ScreenOf(walk, 90, "Trader"), "0,0,0,0") << "not yet in view";
    const std::string shown = ScreenOf(walk, 180, "Trader");
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(shown.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b), 4) << walk.run.output;
    EXPECT_LT(l, 0);
    EXPECT_GT(r, 0);
    EXPECT_LT(t, 0);
    EXPECT_GT(b, 0);
    // The alien device's button lights its indicator.
    EXPECT_GT(Changed(FrameIndices(folder / "off.pgm"), FrameIndices(folder / "on.pgm"), 510, 172, 629, 189), 50);
}

// The documents: the corvette's page links to a film clip and to the same
// film full screen. Followed, the clip plays in the panel and the page
// comes back by itself when it ends; a click while it plays goes back at
// once. The film plays over the whole screen, and the next click goes back
// to the page.
TEST_F(StationControls, ADocumentsFilmClipPlaysInThePanelAndGoesBackToItsPage)
{
    CopyDemoData(folder);
    AddMission("tests/e2e/stations/station_controls.scr");
    const ControlsRun walk = Run("20 key F1\n"
                                 "40 click CMDDoc\n"
                                 "80 click 60 216\n" // "The corvette" on the home page
                                 "120 state\n"
                                 "120 click 345 178\n" // "clip"
                                 "124 state\n"
                                 "130 state\n"
                                 "130 shot " +
                                     (folder / "clip.pgm").string() +
                                     "\n"
                                     "150 state\n"
                                     "170 state\n"
                                     "180 state\n"
                                     "180 click 345 178\n"
                                     "186 state\n"
                                     "190 click 100 100\n"
                                     "192 state\n"
                                     "200 state\n"
                                     "210 click 385 178\n" // "film"
                                     "220 state\n"
                                     "220 shot " +
                                     (folder / "film.pgm").string() +
                                     "\n"
                                     "240 state\n"
                                     "240 click 100 100\n"
                                     "250 state\n"
                                     "260 state\n"
                                     "270 quit\n",
                                 {"-w", "station_controls.scr"});
    ASSERT_EQ(walk.screens.at(200), "COM") << walk.run.output;
    EXPECT_TRUE(walk.Drew("clip", -1, 120, 336, 184, 336, 184)) << "the page's links";
    EXPECT_TRUE(walk.Drew("film", -1, 120, 375, 184, 375, 184));
    EXPECT_EQ(PassOf(walk.clips, "corvtour.smk"), 120);
    // The clip's 160 x 120 frame in the middle of the panel, and no page.
    EXPECT_EQ(CountColour(FrameIndices(folder / "clip.pgm"), 0, 187, 84, 346, 203), 0);
    EXPECT_FALSE(walk.Drew("Vorn", 124, 150));
    EXPECT_TRUE(walk.Drew("Vorn", 150, 170)) << "the page back after the clip";
    // Again, cut short by a click: the page is back long before the clip's
    // end.
    ASSERT_EQ(walk.clips.size(), 2u);
    EXPECT_EQ(walk.clips[1].first, 180);
    EXPECT_FALSE(walk.Drew("Vorn", 186, 192));
    EXPECT_TRUE(walk.Drew("Vorn", 192, 200));
    // The film over the whole screen: its frame in the middle, nothing of
    // the station around it; back to the page at the next click.
    EXPECT_EQ(PassOf(walk.films, "corvtour.smk"), 200);
    const std::string film = FrameIndices(folder / "film.pgm");
    EXPECT_EQ(CountColour(film, 0, 240, 180, 399, 299), 0);
    EXPECT_EQ(CountColour(film, 0, 0, 0, 639, 479), 640 * 480 - 160 * 120);
    EXPECT_FALSE(walk.Drew("Vorn", 220, 240));
    EXPECT_TRUE(walk.Drew("Vorn", 250, 260));
}

} // namespace
