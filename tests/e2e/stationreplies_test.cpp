// What the stations say back, walked in the game program: NAV's order
// status under an order and after it, WEP's gun label as G steps through
// the guns, the remote link made and released, and a wing order that no
// wingman can take.
#include "tests/support/controls_walk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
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

// Mission 1 at NAV, the corvette set moving ("=" four times). The order row
// ("NAuto1") names the row that Go ("NAutoX") gives, in every state of the
// order, and Go gives that order: what the ship flies shows on the order
// label ("NavMd2", the name of the order it flies) and in its AI state. The
// status line below the row says the order under way, and that none is in
// force once it has ended.
TEST_F(StationReplies, NavShowsTheOrdersStatusUnderAndAfterIt)
{
    CopyDemoData(folder);
    // A "state" line marks the pass in the trace just before each step.
    const ControlsRun walk = Run("45 key F2\n"
                                 "52 key =\n54 key =\n56 key =\n58 key =\n"
                                 "70 state\n72 click NAutoX\n"
                                 "80 ships\n"
                                 "90 state\n"
                                 "140 state\n142 key 3\n"
                                 "160 ships\n160 state\n162 key 6\n"
                                 "170 state\n172 click NAutoX\n"
                                 "180 ships\n"
                                 "190 state\n192 key 6\n"
                                 "200 state\n202 click NAuto1\n206 click NAuto1\n210 click NAuto1\n"
                                 "220 state\n222 click NAutoX\n"
                                 "240 ships\n"
                                 "250 state\n"
                                 "255 quit\n",
                                 {"-w", "mission01.scr"});
    ASSERT_EQ(walk.screens.at(250), "NAV") << walk.run.output;
    // The state of the order at a mark, the row named there, and what the
    // ship then flies up to the next mark: the order's name on the label
    // and its AI state (65 FullStop, 49 EscortState, 46 SimplePursuit) at
    // the ships line between, given by Go where `go` is set, else by a key.
    struct Case {
        const char* order;
        long at;
        const char* row;
        bool go;
        long until, ships;
        int ai;
    };
    const Case cases[] = {
        {"none given yet", 70, "STOP", true, 90, 80, 65},
        {"FORMATE in force, given by 3", 160, "FORMATE", false, 170, 160, 49},
        {"FORMATE ended, cancelled by 6", 170, "FORMATE", true, 190, 180, 49},
        {"a row picked after it ended: three steps on", 220, "PURSUE", true, 250, 240, 46},
    };
    // The order row, not the caption of the Go button beside it.
    const auto row = [&](long to) { return walk.LastIn(to, 20, 266, 170, 282); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        EXPECT_EQ(row(c.at), c.row) << "the order row";
        const long from = c.go ? c.at : c.at - 20;
        EXPECT_TRUE(walk.Drew(c.row, from, c.until, 510, 256, 639, 282)) << "the ship flies the row's order";
        const auto ai = walk.ai.find({c.ships, "Vorn"});
        ASSERT_NE(ai, walk.ai.end());
        EXPECT_EQ(ai->second, c.ai);
    }
    const std::string ended = "No order: the helm is yours";
    EXPECT_FALSE(walk.Drew(ended, 0, 70, kLineLeft, kLineTop, kLineRight, kLineBottom)) << "no order yet";
    EXPECT_TRUE(walk.Drew("STOP: bring the ship to rest", 70, 90, kLineLeft, kLineTop, kLineRight, kLineBottom));
    EXPECT_TRUE(walk.Drew("FORMATE: fly in formation with the target", 140, 160, kLineLeft, kLineTop, kLineRight,
                          kLineBottom));
    EXPECT_FALSE(walk.Drew(ended, 140, 160, kLineLeft, kLineTop, kLineRight, kLineBottom)) << "while it runs";
    EXPECT_TRUE(walk.Drew(ended, 160, 190, kLineLeft, kLineTop, kLineRight, kLineBottom)) << "cancelled";
}

// Instant Action left under an order (APPROACH on the nearest raider, at
// NAV) and flown again: NAV's line says nothing of the last flight's order,
// nor its target line of the last flight's target.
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
    // The navigation target line ("NTarget"), drawn as NAV comes up, names
    // no target: none is set in this flight.
    std::set<std::string> targetLines;
    for (const DrawnText& t : walk.texts)
        if (t.pass >= 790 && t.x >= 340 && t.x <= 500 && t.y >= 216 && t.y <= 234 && t.text.starts_with("TARGET:"))
            targetLines.insert(t.text.substr(0, t.text.find_last_not_of(' ') + 1));
    EXPECT_EQ(targetLines, std::set<std::string>{"TARGET: ----"});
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
