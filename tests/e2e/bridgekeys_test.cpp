// Walks of the bridge keys that only a developer's run or a talk brings into
// play, and of the comms panel's caller list and arm buttons, on small
// missions of our own written into a copy of the demo data: the player's
// corvette between a depot it can dock with and a fighter that runs past,
// a scout far beyond the sensors, and two talks (the first with two
// callers, the second a plain one) that the comms arm shows; the bridge
// overview put up by the mission script; a hull spinning in place.
#include "tests/support/controls_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

namespace {

using namespace controls_walk;

// The mission: the talk after one second, the second talk ten seconds
// after the first has ended, then a long wait.
constexpr const char* kMission = R"(SCENEITEM hero depot runner far
REGISTER corvette "zqk\resource\shapes\CorvAsm.lwo" LWO2HXM
REGISTER fighter "zqk\resource\shapes\fighter.lwo" LWO2HXM
REGISTER station "zqk\resource\shapes\station.lwo" LWO2HXM
CREATE_SHIP hero corvette "Vorn" CORVETTE NAVY 0 0 0
PLAYER hero
DOCKPT hero DOCK_NORMAL DOCKTYPE_UNIVERSAL ON 0 0 0 0 0 400 1
CREATE_SHIP depot station "Depot" COMMAND NAVY 0 0 20000
DOCKPT depot DOCK_NORMAL DOCKTYPE_UNIVERSAL ON 90 0 0 900 0 0 1
CREATE_SHIP runner fighter "Runner" SFIGHTER NAVY 3000 0 0
CONTROL runner CONTROL_NULL
VEL runner 0 0 2000
CREATE_SHIP far fighter "Far Scout" SFIGHTER NAVY 0 0 900000000
REGISTER talk "zqk\resource\text\keystalk.txt" TXT2TXT
REGISTER again "zqk\resource\text\keysagain.txt" TXT2TXT
VAR answer
WAIT_TIME 100
DIALOGUE talk answer
WAIT_UNTIL DIALOGUE_OVER
WAIT_TIME 1000
DIALOGUE again
WAIT_TIME 60000
END
)";

// Two callers: the weapons officer and the engineer each offer a reply.
constexpr const char* kTalk = R"(<W=Weapons E=Engineer>
(W: Captain, two of us want a word.
 (P:[W+]{Arm the guns} Arm the guns. =1 W: Guns armed.)
 (P:[E+]{Full power} Full power to the drive. =2 E: Full power, aye.)
 E: Done here.)
)";

// One caller, two lines, the first a long one.
constexpr const char* kAgain = R"(<E=Engineer>
(E: Captain, the drive is warm and the coolant runs clean through every loop of the ring.
 E: Say the word and it is yours.)
)";

// The overview screen put up by the mission script a moment in.
constexpr const char* kBridgeMission = R"(SCENEITEM hero
REGISTER corvette "zqk\resource\shapes\CorvAsm.lwo" LWO2HXM
CREATE_SHIP hero corvette "Vorn" CORVETTE NAVY 0 0 0
PLAYER hero
WAIT_TIME 50
SCREEN_USE "Bridge"
WAIT_TIME 60000
END
)";

// A freighter hull spinning in place (the engineering routine's keyword)
// right in front of the corvette.
constexpr const char* kSpinMission = R"(SCENEITEM hero spinner
3DP spinpart
REGISTER corvette "zqk\resource\shapes\CorvAsm.lwo" LWO2HXM
REGISTER freighter "zqk\resource\shapes\freighter.lwo" LWO2HXM
CREATE_SHIP hero corvette "Vorn" CORVETTE NAVY 0 0 0
PLAYER hero
CREATE spinner spinpart freighter CONTROL_NULL SIM_ENG
PLACE spinner 0 0 20
ROT spinner 0 0 0 0 0 90
WAIT_TIME 60000
END
)";

// The "player" line of a "ships" event: the ship the player flies.
struct PlayerLine {
    double x = 0, z = 0, vx = 0, vy = 0, vz = 0;
};

class BridgeKeys : public ControlsWalk {
protected:
    BridgeKeys() : ControlsWalk("bridgekeys") {}

    void SetUp() override
    {
        CopyDemoData(folder);
        std::ofstream(folder / "zqk/resource/scripts/missions/keyswalk.scr") << kMission;
        std::ofstream(folder / "zqk/resource/text/keystalk.txt") << kTalk;
        std::ofstream(folder / "zqk/resource/text/keysagain.txt") << kAgain;
        std::ofstream(folder / "zqk/resource/scripts/missions/bridgewalk.scr") << kBridgeMission;
        std::ofstream(folder / "zqk/resource/scripts/missions/spinwalk.scr") << kSpinMission;
    }

    // By pass: the player's line.
    std::map<long, PlayerLine> Players(const std::string& output) const
    {
        std::map<long, PlayerLine> out;
        const std::regex player(
            R"(^player (\d+) \S+ kind=\d+ at=(\S+),\S+,(\S+) velocity=(\S+),(\S+),(\S+))");
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (std::smatch m; std::regex_search(line, m, player))
                out[std::stol(m[1])] = {std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), std::stod(m[5]),
                                        std::stod(m[6])};
        return out;
    }
    // By pass: where a ship of that name is, x and z.
    std::map<long, std::pair<double, double>> ShipAt(const std::string& output, const std::string& name) const
    {
        std::map<long, std::pair<double, double>> out;
        const std::regex ship(R"(^ship (\d+) (.+?) destroyed=\d hits=\d+ hull=-?\d+ at=(\S+?),\S+?,(\S+) )");
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (std::smatch m; std::regex_search(line, m, ship) && m[2] == name)
                out[std::stol(m[1])] = {std::stod(m[3]), std::stod(m[4])};
        return out;
    }
    // The screens entered, in order, from the trace.
    std::vector<std::string> ScreensEntered() const
    {
        std::vector<std::string> out;
        std::ifstream in(folder / "trace.txt");
        const std::regex screen(R"re(^\d+ screen "(.*)"$)re");
        for (std::string line; std::getline(in, line);)
            if (std::smatch m; std::regex_match(line, m, screen))
                out.push_back(m[1]);
        return out;
    }
    // By pass: the key commands carried out, from the trace.
    std::multimap<long, int> Commands() const { return TracedCommands(folder / "trace.txt"); }
};

bool Has(const std::multimap<long, int>& commands, long pass, int command)
{
    auto [first, last] = commands.equal_range(pass);
    for (auto it = first; it != last; ++it)
        if (it->second == command)
            return true;
    return false;
}

// The developer's keys (the powers switch on) at NAV: Ctrl+F lists the
// scout beyond the sensors; P holds the simulation and lets it go; Ctrl+M
// gives the corvette the runner's velocity; Shift+Tab brings the ship's
// target back as the contact after "." stepped off it; N plays a mission
// text again; ' the last film; Ctrl+D docks the corvette with its target;
// Ctrl+J starts a jump, which ends the talk that was waiting for a reply,
// so the comms arm goes back.
TEST_F(BridgeKeys, TheDevelopersKeysShowHoldMatchRetargetReplayDockAndJump)
{
    const ControlsRun walk = Run("20 ships\n"
                                 "30 state\n"
                                 "32 key Left Ctrl+F\n"
                                 "60 state\n"
                                 "62 key P\n"
                                 "70 ships\n"
                                 "90 ships\n"
                                 "92 key P\n"
                                 "110 ships\n"
                                 "120 state\n"
                                 "122 key Left Ctrl+M\n"
                                 "126 ships\n"
                                 "140 state\n"
                                 "142 key Tab\n"
                                 "150 state\n"
                                 "152 key .\n"
                                 "160 state\n"
                                 "162 key Left Shift+Tab\n"
                                 "170 state\n"
                                 "172 key N\n"
                                 "190 state\n"
                                 "192 key '\n"
                                 "210 state\n"
                                 "212 key .\n"
                                 "216 key Tab\n"
                                 "220 state\n"
                                 "222 key Left Ctrl+D\n"
                                 "240 state\n"
                                 "242 key Left Ctrl+J\n"
                                 "280 state\n"
                                 "290 quit\n",
                                 {"-w", "-powers", "keyswalk.scr"});
    ASSERT_EQ(walk.run.exitCode, 0) << walk.run.hung << walk.run.output;
    ASSERT_EQ(walk.screens.at(280), "NAV") << walk.run.output;
    const std::multimap<long, int> commands = Commands();
    for (const auto& [pass, command] : std::initializer_list<std::pair<long, int>>{
             {30, 187}, {60, 194}, {120, 190}, {160, 66}, {170, 196}, {190, 114}, {220, 188}, {240, 183}})
        EXPECT_TRUE(Has(commands, pass, command)) << "command " << command << " after pass " << pass;

    // The scout 9000 km out has a row of its own once every contact shows.
    const auto farRow = [&](long from, long to) {
        for (const DrawnText& t : walk.texts)
            if (t.pass >= from && t.pass < to && t.text.size() > 3 && t.text.ends_with(" KM") &&
                std::stod(t.text) > 8000.0)
                return true;
        return false;
    };
    EXPECT_FALSE(farRow(-1, 30));
    EXPECT_TRUE(farRow(30, 60));

    // Held, the runner stays where it is; let go, it flies on.
    const std::map<long, std::pair<double, double>> runner = ShipAt(walk.run.output, "Runner");
    ASSERT_TRUE(runner.count(20) && runner.count(70) && runner.count(90) && runner.count(110));
    EXPECT_GT(runner.at(70).second, runner.at(20).second);
    EXPECT_EQ(runner.at(90).second, runner.at(70).second) << "paused";
    EXPECT_GT(runner.at(110).second, runner.at(90).second) << "going again";

    // The corvette, at rest, takes the runner's velocity (straight along z).
    const std::map<long, PlayerLine> player = Players(walk.run.output);
    ASSERT_TRUE(player.count(110) && player.count(126));
    EXPECT_EQ(player.at(110).vz, 0.0);
    EXPECT_GT(player.at(126).vz, 0.0);
    EXPECT_EQ(player.at(126).vx, 0.0);
    EXPECT_EQ(player.at(126).vy, 0.0);

    // The contact card: the runner (Tab made it the target), the depot
    // after ".", the runner again after Shift+Tab.
    EXPECT_EQ(walk.LastIn(150, 276, 341, 276, 341), "Runner");
    EXPECT_EQ(walk.LastIn(160, 276, 341, 276, 341), "Depot");
    EXPECT_EQ(walk.LastIn(170, 276, 341, 276, 341), "Runner");

    // N: a mission text on the message line; ': the mission's opening film
    // again.
    bool replayed = false;
    for (const auto& [pass, event] : walk.events)
        replayed = replayed || (pass == 170 && event.starts_with("message "));
    EXPECT_TRUE(replayed);
    ASSERT_NE(PassOf(walk.films, "navsit.smk"), -2);
    EXPECT_EQ(PassOf(walk.films, "navsit.smk"), -1) << "the mission's own start";
    long replays = 0;
    for (const auto& [pass, film] : walk.films)
        replays += pass == 190 && film.find("navsit.smk") != std::string::npos;
    EXPECT_EQ(replays, 1);

    // Docked: the ship's log says so on the message line.
    bool docked = false;
    for (const auto& [pass, event] : walk.events)
        docked = docked || (pass == 220 && event.find("Depot docked with Vorn") != std::string::npos);
    EXPECT_TRUE(docked);

    // The jump ends every talk: the arm, out for the waiting talk since it
    // began, goes back.
    const long in = PassOf(walk.clips, "NAVArmIn.smk");
    EXPECT_TRUE(in >= -1 && in < 240) << in;
    EXPECT_EQ(PassOf(walk.clips, "NAVArmOu.smk"), 240);
}

// The comms panel at COM: the talk's two callers are listed; a click on the
// engineer offers his reply (and shows him in the arm); a click on the list opens it again and one on
// the weapons officer offers hers, which a click on the reply button takes.
// The talk runs on and the arm goes back by itself. At NAV the "Close"
// button does nothing while the arm is away; "Comms" swings it in, and
// with no talk it goes straight back; the next talk brings it in, and
// "Close" sends it back at once, ending the talk before its second line.
TEST_F(BridgeKeys, TheCallerListPicksACallerAndTheArmButtonsSwingTheArm)
{
    const ControlsRun walk = Run("30 key F1\n"
                                 "200 state\n"
                                 "210 click 540 353\n" // the second caller's row
                                 "230 state\n"
                                 "240 state\n"
                                 "250 click CmDialogueWindow\n"
                                 "270 state\n"
                                 "280 click 540 339\n" // the first caller's row
                                 "300 state\n"
                                 "310 click CmComButA\n"
                                 "400 state\n"
                                 "500 state\n"
                                 "510 key F2\n"
                                 "530 state\n"
                                 "540 click NvComArmOut\n"
                                 "560 state\n"
                                 "570 click NvComArmIn\n"
                                 "600 state\n"
                                 "690 state\n"
                                 "700 click NvComArmOut\n"
                                 "720 state\n"
                                 "900 state\n"
                                 "910 quit\n",
                                 {"-w", "keyswalk.scr"});
    ASSERT_EQ(walk.run.exitCode, 0) << walk.run.hung << walk.run.output;
    ASSERT_EQ(walk.screens.at(200), "COM") << walk.run.output;
    ASSERT_EQ(walk.screens.at(530), "NAV");

    // The two callers, one a row, before any pick.
    EXPECT_TRUE(walk.Drew("Weapons", -1, 200, 518, 344, 518, 344));
    EXPECT_TRUE(walk.Drew("Engineer", -1, 200, 518, 358, 518, 358));
    // The engineer picked: the list closes on his reply.
    EXPECT_EQ(walk.LastIn(240, 506, 383, 506, 383), "Full power");
    EXPECT_FALSE(walk.Drew("Weapons", 230, 240, 518, 344, 518, 344)) << "the list closed";
    // The list again, then the weapons officer's reply, taken.
    EXPECT_TRUE(walk.Drew("Engineer", 240, 270, 518, 358, 518, 358)) << "the list open again";
    EXPECT_EQ(walk.LastIn(300, 506, 383, 506, 383), "Arm the guns");
    EXPECT_EQ(PassOf(walk.logs, "You - Arm the guns."), 300);
    EXPECT_EQ(PassOf(walk.logs, "Weapons - Guns armed."), 300);
    EXPECT_EQ(PassOf(walk.logs, "Full power to the drive"), -2) << "the reply not taken";
    EXPECT_NE(PassOf(walk.logs, "Engineer - Done here."), -2);

    // The engineer, answered, looks up in the arm, then works on: a clip
    // of his picked as each one ends.
    std::vector<std::string> engineer;
    for (const auto& [pass, clip] : walk.clips)
        if (pass >= 200 && pass < 270 && clip.find("\\e_") != std::string::npos)
            engineer.push_back(clip);
    ASSERT_GE(engineer.size(), 3u);
    EXPECT_NE(engineer[0].find("e_lookup.smk"), std::string::npos);
    EXPECT_NE(engineer[1].find("e_work"), std::string::npos);
    EXPECT_NE(engineer[2].find("e_work"), std::string::npos);

    // The arm's clips by pass: out for the first talk; back by itself once
    // it ended; "Close" with the arm away: nothing; "Comms": in and straight
    // back; in for the second talk, back at "Close".
    std::map<long, std::vector<std::string>> clips;
    for (const auto& [pass, clip] : walk.clips)
        if (clip.find("NAVArm") != std::string::npos)
            clips[pass].push_back(clip.find("NAVArmIn") != std::string::npos ? "in" : "out");
    using Clips = std::vector<std::string>;
    EXPECT_EQ(clips[-1], Clips{"in"});
    EXPECT_EQ(clips[400], Clips{"out"}) << "back by itself";
    EXPECT_EQ(clips[530], Clips{}) << "Close with the arm away";
    EXPECT_EQ(clips[560], (Clips{"in", "out"})) << "Comms with no talk: straight back";
    EXPECT_EQ(clips[600], Clips{"in"}) << "the second talk";
    EXPECT_EQ(clips[690], Clips{"out"}) << "Close";
    EXPECT_NE(PassOf(walk.logs, "Engineer - Captain, the drive is warm"), -2);
    EXPECT_EQ(PassOf(walk.logs, "Say the word"), -2) << "the talk ended with the arm";
}

// The overview: its station buttons and its exit captioned, the status lamp
// (dark: no remote link) in its corner; "Leave" ends the flight for the
// mission's summary, and the single-mission run ends there.
TEST_F(BridgeKeys, TheBridgeOverviewsLeaveButtonEndsTheFlight)
{
    const ControlsRun walk = Run("60 state\n"
                                 "60 shot " +
                                     (folder / "bridge.pgm").string() +
                                     "\n"
                                     "70 click ExitButt\n"
                                     "120 state\n"
                                     "130 quit\n",
                                 {"-w", "bridgewalk.scr"});
    ASSERT_EQ(walk.run.exitCode, 0) << walk.run.hung << walk.run.output;
    ASSERT_EQ(walk.screens.at(60), "Bridge") << walk.run.output;
    for (const char* caption : {"COM", "NAV", "WEP", "ENG", "Leave", "BRIDGE"})
        EXPECT_TRUE(walk.Drew(caption, -1, 60)) << caption;
    const std::string frame = FrameIndices(folder / "bridge.pgm");
    ASSERT_FALSE(frame.empty());
    int lamp = 0;
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            lamp += frame[static_cast<std::size_t>(y) * 640 + x] != 0;
    EXPECT_GT(lamp, 0) << "the lamp";
    const std::vector<std::string> screens = ScreensEntered();
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens.back(), "FrontTime") << "left for the summary";
    EXPECT_NE(std::find(screens.begin(), screens.end(), "Bridge"), screens.end());
}

// The hull spins in place: the NAV view changes from one shot to the next
// while the simulation runs, and stays as it is while P holds it.
TEST_F(BridgeKeys, AnObjectOnTheEngineeringRoutineSpinsInPlace)
{
    std::string table;
    for (int shot = 0; shot < 4; ++shot)
        table += std::to_string(200 + 20 * shot) + " shot " + (folder / ("spin" + std::to_string(shot) + ".pgm")).string() + "\n";
    const ControlsRun walk = Run(table + "225 key P\n250 quit\n", {"-w", "-powers", "spinwalk.scr"});
    ASSERT_EQ(walk.run.exitCode, 0) << walk.run.hung << walk.run.output;
    std::vector<std::string> shots;
    for (int shot = 0; shot < 4; ++shot)
        shots.push_back(FrameIndices(folder / ("spin" + std::to_string(shot) + ".pgm")));
    // The main view of the NAV station, less its clock's corner.
    constexpr int kLeft = 36, kTop = 52, kRight = 335, kBottom = 200;
    EXPECT_GT(Changed(shots[0], shots[1], kLeft, kTop, kRight, kBottom), 1000) << "spinning";
    EXPECT_LT(Changed(shots[2], shots[3], kLeft, kTop, kRight, kBottom), 50) << "held";
}

// The developer commands that the demo key map leaves unbound, bound in
// this copy's key script on Ctrl and pressed with the powers switch at NAV:
// Ctrl+S declares the mission won, Ctrl+P twice takes a screenshot of each
// frame between the presses, Ctrl+G jumps the corvette to the current
// contact (the runner); the director's event, the system damage test, the
// profiler switch, the hard bounce, the "destroyed" note (whose message
// only turns missiles to a decoy) and the empty command are carried out.
TEST_F(BridgeKeys, TheUnboundDeveloperCommandsAreCarriedOutWithThePowersSwitch)
{
    std::ofstream(folder / "zqk/resource/scripts/init/keybind2.scr", std::ios::app)
        << "BINDKEY 30 180 2\nBINDKEY 19 184 2\nBINDKEY 25 185 2\nBINDKEY 31 186 2\nBINDKEY 37 189 2\n"
           "BINDKEY 34 191 2\nBINDKEY 24 193 2\nBINDKEY 48 86 2\nBINDKEY 49 60 2\n";
    const fs::path shots = folder / "zqk/resource/art/screens";
    const auto frames = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(shots))
            count += entry.path().filename().string().starts_with("t0");
        return count;
    };
    ASSERT_EQ(frames(), 0);
    const ControlsRun walk = Run("20 ships\n"
                                 "50 state\n"
                                 "52 key Left Ctrl+S\n"
                                 "70 state\n"
                                 "72 key Left Ctrl+P\n"
                                 "76 key Left Ctrl+P\n"
                                 "90 state\n"
                                 "92 key Left Ctrl+K\n"
                                 "100 state\n"
                                 "102 key Left Ctrl+G\n"
                                 "120 ships\n"
                                 "130 state\n"
                                 "132 key Left Ctrl+A\n"
                                 "134 key Left Ctrl+R\n"
                                 "136 key Left Ctrl+O\n"
                                 "138 key Left Ctrl+B\n"
                                 "140 key Left Ctrl+N\n"
                                 "150 state\n"
                                 "160 quit\n",
                                 {"-w", "-powers", "keyswalk.scr"});
    ASSERT_EQ(walk.run.exitCode, 0) << walk.run.hung << walk.run.output;
    const std::multimap<long, int> commands = Commands();
    for (const auto& [pass, command] : std::initializer_list<std::pair<long, int>>{
             {50, 186}, {70, 185}, {90, 189}, {100, 191}, {130, 180}, {130, 184}, {130, 193}, {130, 86}, {130, 60}})
        EXPECT_TRUE(Has(commands, pass, command)) << "command " << command << " after pass " << pass;
    EXPECT_EQ(PassOf(walk.logs, "Success!!!"), 50);
    // A frame a file while the sequence ran, and no more after it.
    EXPECT_GT(frames(), 0);
    EXPECT_LT(frames(), 20);
    // The corvette, at rest at the start, jumped beside the runner.
    const std::map<long, PlayerLine> player = Players(walk.run.output);
    const std::map<long, std::pair<double, double>> runner = ShipAt(walk.run.output, "Runner");
    ASSERT_TRUE(player.count(20) && player.count(120) && runner.count(120));
    EXPECT_EQ(player.at(20).x, 0.0);
    EXPECT_EQ(player.at(120).x, runner.at(120).first);
}

} // namespace
