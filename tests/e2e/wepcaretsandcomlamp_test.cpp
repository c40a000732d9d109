// The flight HUD's hard-point carets at WEP, on a small mission of our own
// written into a copy of the demo data: the player's corvette with two
// defence arrays, one raider ahead and well above, one ahead and well below,
// all held still. And the COM station's alien-device lamp, a pair of
// pictures that follows the device's switch.
#include "tests/support/controls_walk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

using namespace controls_walk;

constexpr const char* kCaretMission = R"(SCENEITEM hero upper lower
REGISTER corvette "zqk\resource\shapes\CorvAsm.lwo" LWO2HXM
REGISTER fighter "zqk\resource\shapes\fighter.lwo" LWO2HXM
CREATE_SHIP hero corvette "Vorn" CORVETTE NAVY 0 0 0
LDA hero 2 50 50
PLAYER hero
CREATE_SHIP upper fighter "Upper" SFIGHTER BLACK 0 2500 16000
CONTROL upper CONTROL_NULL
CREATE_SHIP lower fighter "Lower" SFIGHTER BLACK 0 -2500 16000
CONTROL lower CONTROL_NULL
wait:
WAIT_TIME 6000
BRA wait
)";

// The middle of the station's local view (37, 53)-(334, 250), which the
// ships' rectangles are measured from.
constexpr int kMiddleX = 186, kMiddleY = 152;
constexpr int kHostileColour = 160;

struct Rect {
    int l = 0, t = 0, r = 0, b = 0;
};

// The rectangle of a ship's line at the pass, in window pixels.
bool ScreenRect(const ControlsRun& walk, long pass, const std::string& ship, Rect& rect)
{
    const std::regex line("ship " + std::to_string(pass) + " " + ship + " .* screen=(-?\\d+,-?\\d+,-?\\d+,-?\\d+)");
    std::smatch m;
    if (!std::regex_search(walk.run.output, m, line) ||
        std::sscanf(m[1].str().c_str(), "%d,%d,%d,%d", &rect.l, &rect.t, &rect.r, &rect.b) != 4)
        return false;
    rect = {rect.l + kMiddleX, rect.t + kMiddleY, rect.r + kMiddleX, rect.b + kMiddleY};
    return true;
}

// Pixels of the colour in the rectangle (inclusive).
int Count(const std::string& frame, int colour, const Rect& r)
{
    int n = 0;
    for (int y = r.t; y <= r.b; ++y)
        for (int x = r.l; x <= r.r; ++x)
            n += static_cast<uint8_t>(frame[std::size_t(y) * 640 + x]) == colour;
    return n;
}

class WepCaretsAndComLamp : public ControlsWalk {
protected:
    WepCaretsAndComLamp() : ControlsWalk("wepcaretsandcomlamp") {}

    void SetUp() override
    {
        CopyDemoData(folder);
        std::ofstream(folder / "zqk/resource/scripts/missions/caretwalk.scr") << kCaretMission;
    }
};

// The hard points: the lower one takes the raider below, the upper one the
// raider above (the defence arrays' button traces them). Each raider, ahead
// and on its hard point's side, is bracketed with a caret on that side in
// its brackets' colour: the one drawn high on the screen a caret above its
// brackets, the one drawn low a caret below; nothing on the other side.
TEST_F(WepCaretsAndComLamp, TheArraysTargetsGetCaretsByTheirBrackets)
{
    const std::string shot = (folder / "shot.pgm").string();
    const ControlsRun walk = Run("30 key F3\n"
                                 "80 state\n"
                                 "90 state\n"
                                 "90 click WEPULDA\n"
                                 "120 state\n"
                                 "120 ships\n"
                                 "120 shot " +
                                     shot + "\n130 quit\n",
                                 {"-w", "caretwalk.scr"});
    ASSERT_EQ(walk.run.exitCode, 0) << walk.run.hung << walk.run.output;
    ASSERT_EQ(walk.screens.at(80), "WEP") << walk.run.output;
    EXPECT_EQ(PassOf(walk.events, "hardpoint 0 \"Lower\""), 90);
    EXPECT_EQ(PassOf(walk.events, "hardpoint 1 \"Upper\""), 90);

    const std::string frame = FrameIndices(shot);
    ASSERT_FALSE(frame.empty());
    // The world's y grows down the screen: the raider above the ship's
    // plane (y > 0) is drawn below the view's middle.
    struct Case {
        const char* ship;
        bool caretAbove;
    } const cases[] = {{"Lower", true}, {"Upper", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ship);
        Rect s;
        ASSERT_TRUE(ScreenRect(walk, 120, c.ship, s)) << walk.run.output;
        EXPECT_EQ(c.caretAbove, s.b < kMiddleY) << "drawn on its side of the middle";
        // The brackets' corners lie 4 pixels outside the rectangle, all in
        // one colour: a hostile's class colour, the current contact's or a
        // little darker for another.
        const int colour = static_cast<uint8_t>(frame[std::size_t(s.t - 4) * 640 + s.l - 4]);
        EXPECT_EQ(static_cast<uint8_t>(frame[std::size_t(s.b + 4) * 640 + s.r + 4]), colour);
        EXPECT_TRUE(colour == kHostileColour || colour == kHostileColour - 2) << colour;
        // The bands just above and just below the brackets, either side of
        // their middle column (where a target's ticks stand).
        const int mx = (s.l + s.r) / 2;
        const auto band = [&](int top, int bottom) {
            return Count(frame, colour, {mx - 7, top, mx - 2, bottom}) + Count(frame, colour, {mx + 2, top, mx + 7, bottom});
        };
        const int above = band(s.t - 15, s.t - 5), below = band(s.b + 5, s.b + 15);
        EXPECT_GE(c.caretAbove ? above : below, 6) << "the caret";
        EXPECT_EQ(c.caretAbove ? below : above, 0) << "nothing on the other side";
    }
}

// COM: the alien device's lamp left of its button shows its dark picture,
// the lit one once the button has switched the device on, and the dark one
// again once it is off.
TEST_F(WepCaretsAndComLamp, TheAlienDeviceLampFollowsTheDevicesSwitch)
{
    const auto shot = [&](long pass) {
        return std::to_string(pass) + " shot " + (folder / (std::to_string(pass) + ".pgm")).string() + "\n";
    };
    const ControlsRun walk = Run("20 key F1\n60 state\n" + shot(60) + "70 click AlienBt\n" + shot(100) +
                                     "110 click AlienBt\n" + shot(140) + "150 quit\n",
                                 {"-w", "caretwalk.scr"});
    ASSERT_EQ(walk.run.exitCode, 0) << walk.run.hung << walk.run.output;
    ASSERT_EQ(walk.screens.at(60), "COM") << walk.run.output;
    // The lamp's 10 x 10 picture at (499, 176): a dark outline, or lit
    // all through inside it.
    constexpr int kLeft = 499, kTop = 176;
    const auto inside = [&](long pass) {
        const std::string frame = FrameIndices(folder / (std::to_string(pass) + ".pgm"));
        EXPECT_FALSE(frame.empty()) << pass;
        std::set<int> colours;
        for (int y = kTop + 1; y < kTop + 9 && !frame.empty(); ++y)
            for (int x = kLeft + 1; x < kLeft + 9; ++x)
                colours.insert(static_cast<uint8_t>(frame[std::size_t(y) * 640 + x]));
        return colours;
    };
    const auto outline = [&](long pass) {
        const std::string frame = FrameIndices(folder / (std::to_string(pass) + ".pgm"));
        return frame.empty() ? -1 : static_cast<uint8_t>(frame[std::size_t(kTop) * 640 + kLeft]);
    };
    const std::set<int> dark = inside(60), lit = inside(100);
    ASSERT_EQ(lit.size(), 1u) << "one lit colour all through";
    EXPECT_EQ(dark.count(*lit.begin()), 0u) << "not lit before the click";
    EXPECT_NE(outline(60), *lit.begin()) << "the dark lamp's outline";
    EXPECT_EQ(inside(140), dark) << "dark again";
    EXPECT_EQ(outline(140), outline(60));
}

} // namespace
