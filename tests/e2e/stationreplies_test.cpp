// What the stations say back, walked in the game program: NAV's order
// status under an order and after it, WEP's gun label as G steps through
// the guns, the remote link made and released, and a wing order that no
// wingman can take.
#include "tests/support/controls_walk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using namespace controls_walk;

class StationReplies : public ControlsWalk {
protected:
    StationReplies() : ControlsWalk("stationreplies") {}
};

// NAV's status line (NStat) and WEP's gun label (WEPMagL) share a place on
// their stations.
constexpr int kLineLeft = -640, kLineTop = 278, kLineRight = 335, kLineBottom = 300;

// Mission 1: MATCH VEL on the nearest contact ends at once (the ship is at
// rest beside it), FORMATE flies on until 6 cancels it, and = follows. The
// line names the order under way, and says the order has ended after each;
// the order row above it names the order while it runs and none once it
// has ended.
TEST_F(StationReplies, NavShowsTheOrdersStatusUnderAndAfterIt)
{
    CopyDemoData(folder);
    // A "state" line marks the pass in the trace just before each key.
    const ControlsRun walk = Run("45 key F2\n"
                                 "60 state\n"
                                 "62 state\n62 key 5\n"
                                 "80 state\n80 key 3\n"
                                 "90 state\n"
                                 "100 state\n100 key 6\n"
                                 "110 key =\n"
                                 "120 state\n"
                                 "125 quit\n",
                                 {"-w", "mission01.scr"});
    ASSERT_EQ(walk.screens.at(120), "NAV") << walk.run.output;
    const std::string ended = "No order: the helm is yours", formate = "FORMATE: fly in formation with the target";
    EXPECT_FALSE(walk.Drew(ended, 60, 62, kLineLeft, kLineTop, kLineRight, kLineBottom)) << "no order yet";
    EXPECT_TRUE(walk.Drew(ended, 62, 80, kLineLeft, kLineTop, kLineRight, kLineBottom)) << "an order ended at once";
    EXPECT_TRUE(walk.Drew(formate, 80, 100, kLineLeft, kLineTop, kLineRight, kLineBottom));
    EXPECT_FALSE(walk.Drew(ended, 90, 100, kLineLeft, kLineTop, kLineRight, kLineBottom)) << "while it runs";
    EXPECT_TRUE(walk.Drew(ended, 100, 120, kLineLeft, kLineTop, kLineRight, kLineBottom)) << "cancelled";
    // The order row ("NAuto1"), not the caption of the Go button beside it.
    const auto row = [&](long to) { return walk.LastIn(to, 20, 266, 170, 282); };
    EXPECT_EQ(row(62), "STOP") << "the first row, before any order";
    EXPECT_EQ(row(80), "----") << "MATCH VEL ended at once";
    EXPECT_TRUE(walk.Drew("FORMATE", 80, 100, 20, 266, 170, 282));
    EXPECT_EQ(row(120), "----") << "cancelled, then faster";
}

// Instant Action left under an order (APPROACH on the nearest raider, at
// NAV) and flown again: NAV's line says nothing of the last flight's order.
TEST_F(StationReplies, AnOrderInForceWhenAFlightEndsIsNotSaidToEndInTheNext)
{
    CopyDemoData(folder);
    const ControlsRun walk = Run("120 click FrActSq\n"
                                 "300 key F2\n320 key T\n330 key 2\n"
                                 "360 state\n"
                                 "400 state\n400 key Q\n"
                                 "500 key Q\n"
                                 "620 click FrActSq\n"
                                 "790 state\n790 key F2\n"
                                 "1000 state\n"
                                 "1010 quit\n");
    ASSERT_EQ(walk.screens.at(1000), "NAV") << walk.run.output;
    EXPECT_TRUE(walk.Drew("APPROACH: close on the target", 360, 400, kLineLeft, kLineTop, kLineRight, kLineBottom))
        << "under the order as the flight ends";
    EXPECT_FALSE(walk.Drew("No order: the helm is yours", 790, 1000, kLineLeft, kLineTop, kLineRight, kLineBottom));
    EXPECT_EQ(walk.LastIn(1000, 20, 266, 170, 282), "STOP") << "the order row starts on its first row";
}

// Mission 1's corvette: G first goes RAPID on its first gun (FWD PBC), the
// next G steps on to the heavy gun, and the gun label shows it.
TEST_F(StationReplies, TheGunLabelShowsTheGunThatGStepsTo)
{
    CopyDemoData(folder);
    const ControlsRun walk = Run("45 key F3\n"
                                 "60 state\n"
                                 "62 key G\n"
                                 "75 state\n"
                                 "77 key G\n"
                                 "90 state\n"
                                 "95 quit\n",
                                 {"-w", "mission01.scr"});
    ASSERT_EQ(walk.screens.at(90), "WEP") << walk.run.output;
    EXPECT_EQ(walk.messages, (std::vector<std::string>{"RAPID", "FULL RNG PBC HEV"}));
    EXPECT_TRUE(walk.Drew("FULL RNG PBC HEV", 75, 90, kLineLeft, kLineTop, kLineRight, kLineBottom));
}

// The stations' show: the probe (the second contact) linked from COM and
// released again; each is said on the message line.
TEST_F(StationReplies, TheRemoteLinkIsAnnouncedWhenMadeAndWhenReleased)
{
    CopyDemoData(folder);
    const ControlsRun walk = Run("40 key F1\n"
                                 "60 click CdC1\n"
                                 "75 click REMLink\n"
                                 "95 click REMLink\n"
                                 "115 state\n"
                                 "120 quit\n",
                                 {"-w", "stationshow96.scr"});
    ASSERT_EQ(walk.screens.at(115), "COM") << walk.run.output;
    EXPECT_EQ(walk.messages, (std::vector<std::string>{"Remote link made.", "Remote link released."}));
}

// A wing order that needs a target, given with none: the wingman cannot
// take it, and says why; one it can take is answered as ever.
TEST_F(StationReplies, AWingOrderNoWingmanCanTakeIsAnsweredWithTheRefusal)
{
    CopyDemoData(folder);
    std::ofstream(folder / "zqk/resource/scripts/missions/wingrefusal.scr")
        << "SCENEITEM hero mate\n"
           "REGISTER corvette \"zqk\\resource\\shapes\\CorvAsm.lwo\" LWO2HXM\n"
           "REGISTER fighter \"zqk\\resource\\shapes\\fighter.lwo\" LWO2HXM\n"
           "GROUP 1\n"
           "CREATE_SHIP hero corvette \"Vorn\" CORVETTE NAVY 0 0 0\n"
           "PLAYER hero\n"
           "CREATE_SHIP mate fighter \"Mate\" SFIGHTER NAVY 3000 0 0\n"
           "WAIT_TIME 60000\n"
           "END\n";
    const ControlsRun walk = Run("40 key W\n"
                                 "44 key 4\n"
                                 "60 key W\n"
                                 "64 key 2\n"
                                 "80 state\n"
                                 "85 quit\n",
                                 {"-w", "wingrefusal.scr"});
    ASSERT_EQ(walk.screens.count(80), 1u) << walk.run.output;
    // The log's last lines, after the start-up's.
    std::vector<std::string> replies;
    for (const auto& [pass, text] : walk.logs)
        replies.push_back(text);
    ASSERT_GE(replies.size(), 2u);
    replies.erase(replies.begin(), replies.end() - 2);
    EXPECT_EQ(replies, (std::vector<std::string>{"No target selected.", "Mate : forming up."}));
}

} // namespace
