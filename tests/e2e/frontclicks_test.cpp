// Clicks on the front end walked in the game program: a stray click on the
// background of the home and credits screens leaves their captions and
// buttons as they were, and a click on an option slider's groove quicker
// than a frame moves its knob there.
#include "tests/support/controls_walk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace controls_walk;

class FrontClicks : public ControlsWalk {
protected:
    FrontClicks() : ControlsWalk("frontclicks") {}
};

struct Area {
    const char* what;
    int left, top, right, bottom;
};

// On the home screen a click beside the squares, on the credits screen one
// on the empty sky: each screen as shown before the click and after it
// (the pointer back where it was) differs nowhere but in its clip's window.
TEST_F(FrontClicks, AStrayClickOnTheBackgroundLeavesEveryCaption)
{
    CopyDemoData(folder);
    const auto shot = [&](const char* name) { return (folder / name).string(); };
    const ControlsRun walk = Run("100 move 20 300\n"
                                 "120 shot " +
                                 shot("home.pgm") + "\n"
                                                    "125 click 20 300\n"
                                                    "140 shot " +
                                 shot("homeclicked.pgm") + "\n"
                                                           "150 click FrCrdSq\n"
                                                           "300 state\n"
                                                           "305 move 20 200\n"
                                                           "320 shot " +
                                 shot("credits.pgm") + "\n"
                                                       "325 click 20 200\n"
                                                       "340 shot " +
                                 shot("creditsclicked.pgm") + "\n"
                                                              "345 state\n"
                                                              "350 quit\n");
    ASSERT_EQ(walk.screens.at(300), "FrontCredits") << walk.run.output;
    EXPECT_EQ(walk.screens.at(345), "FrontCredits") << "the click went nowhere";
    const std::string home = FrameIndices(folder / "home.pgm"), homeClicked = FrameIndices(folder / "homeclicked.pgm");
    const std::string credits = FrameIndices(folder / "credits.pgm"),
                      creditsClicked = FrameIndices(folder / "creditsclicked.pgm");
    ASSERT_EQ(home.size(), 640u * 480u);
    ASSERT_EQ(homeClicked.size(), home.size());
    ASSERT_EQ(credits.size(), home.size());
    ASSERT_EQ(creditsClicked.size(), home.size());
    for (const Area& a : {Area{"home title", 0, 0, 639, 60}, Area{"home squares", 90, 60, 550, 380},
                          Area{"home Exit", 550, 430, 639, 479}}) {
        EXPECT_GT(Changed(home, std::string(home.size(), '\0'), a.left, a.top, a.right, a.bottom), 0) << a.what;
        EXPECT_EQ(Changed(home, homeClicked, a.left, a.top, a.right, a.bottom), 0) << a.what;
    }
    for (const Area& a : {Area{"credits title", 0, 0, 639, 60}, Area{"credits lines", 0, 290, 639, 370},
                          Area{"credits Back", 550, 430, 639, 479}}) {
        EXPECT_GT(Changed(credits, std::string(credits.size(), '\0'), a.left, a.top, a.right, a.bottom), 0) << a.what;
        EXPECT_EQ(Changed(credits, creditsClicked, a.left, a.top, a.right, a.bottom), 0) << a.what;
    }
}

// The option page's brightness slider (gamma 0.5 to 2.0) on its row at
// y 60, its control from x 320 to 519: a quick click at the groove's
// middle moves the knob there, as the saved options say.
TEST_F(FrontClicks, AQuickClickOnASlidersGrooveMovesItsKnobThere)
{
    CopyDemoData(folder);
    constexpr int kMiddle = 320 + 6 + (519 - 320 + 1 - 12) / 2;
    const ControlsRun walk = Run("100 click FrSysSq\n"
                                 "250 state\n"
                                 "260 quickclick " +
                                 std::to_string(kMiddle) +
                                 " 70\n"
                                 "280 click Opt_Save\n"
                                 "300 quit\n");
    ASSERT_EQ(walk.screens.at(250), "OptionScreen") << walk.run.output;
    const std::string saved = Slurp(folder / "Kelvandrist.ini");
    EXPECT_NE(saved.find("\t\tINIT_VAR\t\"gamma\",1.25\n"), std::string::npos) << saved;
}

} // namespace
