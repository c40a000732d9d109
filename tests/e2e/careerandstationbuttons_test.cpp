// The career screens and the stations' buttons (the leave and view
// buttons, ENG's system row, WEP's fire mode, NAV's order row, COM's
// briefing) walked in the game itself on the dummy drivers, with an input
// table of clicks and keys, on career files of our own: each control's
// effect is read back from the game's trace (screens entered, texts drawn,
// log lines), its state and ship lines, the career files it writes and its
// captured frames.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A walk's screens by the table's "state" passes, and the texts drawn,
// each with the last pass the table marked before it.
struct Walk {
    GameRun run;
    std::map<long, std::string> screens;
    std::map<long, int> playerAi; // by pass: the AI state the player's ship "Vorn" runs
    struct Text {
        long pass;
        int x;
        std::string text;
    };
    std::vector<Text> texts;
    std::string trace;

    // Whether a text holding `text` was drawn from x `left` on between the
    // passes.
    bool Drew(const std::string& text, long from, long to, int left = 0) const
    {
        for (const Text& t : texts)
            if (t.pass >= from && t.pass < to && t.x >= left && t.text.find(text) != std::string::npos)
                return true;
        return false;
    }
};

Walk RunWalk(const fs::path& folder, const std::string& table, const std::vector<std::string>& args)
{
    std::ofstream(folder / "table.txt") << table;
    Walk walk;
    walk.run = RunGame(args,
                       {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                        "KELVANDRIST_UNPACED=1", "KELVANDRIST_FRAME_SECONDS=0.05",
                        "KELVANDRIST_INPUT=" + (folder / "table.txt").string(),
                        "KELVANDRIST_TRACE=" + (folder / "trace.txt").string()},
                       folder);
    const std::regex state(R"(state (\d+) screen=(\S*) )"), ship(R"(^ship (\d+) Vorn .* ai=(\d+))");
    std::istringstream out(walk.run.output);
    for (std::string line; std::getline(out, line);) {
        std::smatch m;
        if (std::regex_search(line, m, state))
            walk.screens[std::stol(m[1])] = m[2];
        else if (std::regex_search(line, m, ship))
            walk.playerAi[std::stol(m[1])] = std::stoi(m[2]);
    }
    walk.trace = Slurp(folder / "trace.txt");
    const std::regex pass(R"(^\d+ pass (\d+)$)"), text(R"re(^\d+ text (-?\d+) -?\d+ -?\d+ -?\d+ "(.*)"$)re");
    std::istringstream lines(walk.trace);
    long at = -1;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, pass))
            at = std::stol(m[1]);
        else if (std::regex_match(line, m, text))
            walk.texts.push_back({at, std::stoi(m[1]), m[2]});
    }
    return walk;
}

// Little-endian fields of the career file (zqk/slot<n>.sav).
constexpr std::size_t kCareerSize = 1840;
constexpr std::size_t kTotal = 30, kCount = 38, kState = 40, kOutcome = 240, kOrder = 840, kScore = 1040,
                      kTime = 1440;
void Put16(std::string& bytes, std::size_t at, int16_t v)
{
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& bytes, std::size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
int16_t Get16(const std::string& bytes, std::size_t at)
{
    return bytes.size() >= at + 2 ? static_cast<int16_t>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8) : -9999;
}

// A career of the captain "Veteran" with the missions at these table
// indices completed in that order, each scored 400 in two minutes.
std::string Career(std::initializer_list<int16_t> completed)
{
    std::string bytes(kCareerSize, '\0');
    std::memcpy(bytes.data(), "Veteran", 7);
    int16_t n = 0;
    for (int16_t index : completed) {
        Put16(bytes, kState + 2 * index, -1);
        Put16(bytes, kOutcome + 2 * index, 1);
        Put16(bytes, kOrder + 2 * n++, index);
        Put32(bytes, kScore + 4 * index, 400);
        Put32(bytes, kTime + 4 * index, 12000);
    }
    Put16(bytes, kCount, n);
    Put32(bytes, kTotal, 400 * n);
    return bytes;
}

// The career screen's first completed entry (the archive's list) and its
// first available one; the mission box on its right, from x 464.
constexpr const char* kFirstCompleted = "click 296 190";
constexpr const char* kFirstAvailable = "click 296 300";
constexpr int kMissionBox = 464;

} // namespace

// The roster steps down to the last slot and back, the timeline's archive
// entry is picked, its debrief shown and hidden, the career deleted after
// the question, and the exit square ends the game at once.
TEST(CareerScreens, RosterStepListPickDebriefDeleteAndQuit)
{
    ScratchFolder scratch{"buttons_career"};
    const fs::path folder = CopyDemoData(scratch.Path());
    std::ofstream(folder / "zqk/slot0.sav", std::ios::binary) << Career({1});
    const Walk walk = RunWalk(folder,
                              "100 state\n"
                              "120 click FrRosSq\n"
                              "250 state\n"
                              "260 click RosSlotDn\n"
                              "300 state\n"
                              "310 click RosSlotUp\n"
                              "350 state\n"
                              "360 click RosSlot\n"
                              "420 " +
                                  std::string(kFirstAvailable) +
                                  "\n"
                                  "450 state\n"
                                  "460 " +
                                  std::string(kFirstCompleted) +
                                  "\n"
                                  "500 state\n"
                                  "510 click TimDbfOn\n"
                                  "550 state\n"
                                  "560 click TimDbfOff\n"
                                  "600 state\n"
                                  "610 click TimDelete\n"
                                  "650 state\n"
                                  "660 click CnfOK\n"
                                  "700 state\n"
                                  "710 click TimExit\n"
                                  "800 state\n"
                                  "810 click RosExit\n"
                                  "900 state\n"
                                  "910 click FExitButt\n"
                                  "1500 state\n"
                                  "1510 quit\n",
                              {"-w"});
    ASSERT_EQ(walk.run.hung, "") << walk.run.output;
    EXPECT_EQ(walk.run.exitCode, 0) << walk.run.output;
    EXPECT_EQ(walk.screens.at(250), "FrontRoster") << walk.run.output;
    // Down from the first slot is the sixth, a new captain; up is back.
    EXPECT_TRUE(walk.Drew(" 6: Unknown Captain", 250, 300));
    EXPECT_TRUE(walk.Drew(" 1: Veteran", 300, 350));
    EXPECT_EQ(walk.screens.at(450), "FrontTime");
    // The entries picked in the lists: the available one, then the
    // completed one; its debrief, then the mission's box again.
    EXPECT_TRUE(walk.Drew("Escort", 350, 450, kMissionBox));
    EXPECT_FALSE(walk.Drew("Patrol", 350, 450, kMissionBox));
    EXPECT_TRUE(walk.Drew("Patrol", 450, 500, kMissionBox));
    // (The box's best score stands under its label, with its share.)
    EXPECT_TRUE(walk.Drew("400  72%", 450, 500)) << "the mission box before the debrief";
    EXPECT_TRUE(walk.Drew("Patrol complete.", 500, 550)) << "the debrief's text";
    EXPECT_FALSE(walk.Drew("400  72%", 500, 550));
    EXPECT_TRUE(walk.Drew("400  72%", 550, 600)) << "the mission box after the debrief";
    // Delete asks first; OK clears the career in its file.
    EXPECT_EQ(walk.screens.at(650), "Confirm");
    EXPECT_EQ(walk.screens.at(700), "FrontTime");
    const std::string career = Slurp(folder / "zqk/slot0.sav");
    ASSERT_EQ(career.size(), kCareerSize);
    EXPECT_EQ(Get16(career, kCount), 0);
    EXPECT_EQ(Get16(career, kState + 2), 0);
    EXPECT_EQ(career.substr(0, 7), "Veteran") << "the name stays";
    // The exit square ends the game before the table's last passes.
    EXPECT_EQ(walk.screens.at(900), "FrontHome");
    EXPECT_EQ(walk.screens.count(1500), 0u) << walk.run.output;
}

// A mission that branches on another's outcome is listed once that one
// has ended with the outcome it asks for, and not after another outcome.
TEST(CareerScreens, AMissionThatBranchesOnAnOutcomeIsListedOnlyAfterThatOutcome)
{
    for (const int asked : {1, 2}) {
        SCOPED_TRACE(asked);
        ScratchFolder scratch{"buttons_branch" + std::to_string(asked)};
        const fs::path folder = CopyDemoData(scratch.Path());
        // Mission 1 ended with outcome 1; the escort branches on it.
        std::ofstream(folder / "zqk/slot0.sav", std::ios::binary) << Career({1});
        const fs::path table = folder / "zqk/resource/scripts/precedence.csv";
        std::string rows = Slurp(table);
        const std::string escort = "\"Geleitschutz\",0,1,0,1,";
        ASSERT_NE(rows.find(escort), std::string::npos);
        rows.replace(rows.find(escort), escort.size(), "\"Geleitschutz\",0,1,1," + std::to_string(asked) + ",");
        std::ofstream(table, std::ios::binary) << rows;
        const Walk walk = RunWalk(folder, "120 click FrRosSq\n250 state\n260 click RosSlot\n400 state\n410 quit\n", {"-w"});
        ASSERT_EQ(walk.run.hung, "") << walk.run.output;
        EXPECT_EQ(walk.run.exitCode, 0) << walk.run.output;
        EXPECT_EQ(walk.screens.at(400), "FrontTime") << walk.run.output;
        EXPECT_TRUE(walk.Drew("Patrol", 250, 400)) << "the completed mission";
        EXPECT_EQ(walk.Drew("Escort", 250, 400), asked == 1);
    }
}

// With the debug switch, the career screen's developer keys: Shift+0
// completes every mission of the table, Shift+= turns the picked mission's
// outcome, Shift+Backspace takes its completion back; Back saves the career.
TEST(CareerScreens, TheDeveloperKeysCompleteEveryMissionAndTurnThePickedOne)
{
    ScratchFolder scratch{"buttons_devkeys"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const Walk walk = RunWalk(folder,
                              "120 click FrRosSq\n260 click RosSlot\n400 state\n410 key Left Shift+0\n"
                              "450 key Left Shift+=\n500 key Left Shift+Backspace\n550 click TimExit\n"
                              "700 state\n710 quit\n",
                              {"-w,-debug"});
    ASSERT_EQ(walk.run.hung, "") << walk.run.output;
    EXPECT_EQ(walk.run.exitCode, 0) << walk.run.output;
    EXPECT_EQ(walk.screens.at(400), "FrontTime") << walk.run.output;
    EXPECT_EQ(walk.screens.at(700), "FrontRoster");
    const std::string career = Slurp(folder / "zqk/slot0.sav");
    ASSERT_EQ(career.size(), kCareerSize);
    // The table's nine missions (indices 1 to 8 and 99) were completed in
    // its order; one, the picked, is taken back with its outcome turned.
    EXPECT_EQ(Get16(career, kCount), 9);
    int takenBack = 0;
    for (const int16_t index : {1, 2, 3, 4, 5, 6, 7, 8, 99}) {
        SCOPED_TRACE(index);
        const bool completed = Get16(career, kState + 2 * index) != 0;
        takenBack += !completed;
        EXPECT_EQ(Get16(career, kOutcome + 2 * index), completed ? 1 : 2);
    }
    EXPECT_EQ(takenBack, 1);
}

// The load-test switch: each launch takes the next mission of the table
// from its first, whatever was picked; Instant Action from the home screen
// flies Patrol, with its outpost.
TEST(CareerScreens, UnderTheLoadTestSwitchALaunchFliesTheTablesNextMission)
{
    for (const bool loadTest : {false, true}) {
        SCOPED_TRACE(loadTest);
        ScratchFolder scratch{std::string("buttons_loadtest") + (loadTest ? "1" : "0")};
        const fs::path folder = CopyDemoData(scratch.Path());
        const Walk walk = RunWalk(folder, "120 click FrActSq\n500 state\n500 ships\n510 quit\n",
                                  {loadTest ? "-w,-loadtest" : "-w"});
        ASSERT_EQ(walk.run.hung, "") << walk.run.output;
        EXPECT_EQ(walk.run.exitCode, 0) << walk.run.output;
        EXPECT_NE(walk.run.output.find("ship 500 Raider"), std::string::npos) << walk.run.output;
        EXPECT_EQ(walk.run.output.find("ship 500 Outpost") != std::string::npos, loadTest) << walk.run.output;
    }
}

// The play buttons launch the picked entry: a completed mission again and
// from itself on (the last one completed), a completed extra again; Enter
// plays the picked entry as its first usable button would. Without the
// mission disc's film the disc is asked for; OK asks again while it is
// missing, Cancel goes back to the career.
TEST(CareerScreens, PlayAgainRestartExtraAndTheDiscRequest)
{
    struct Case {
        const char* name;
        std::string career;
        const char* action; // on the picked entry
        int16_t launched;   // the table index the state file names, or -1 for none
        bool withoutDisc;
    };
    const Case cases[] = {
        {"again", Career({1}), "click TimPlayMA", 1, false},
        {"restart", Career({1}), "click TimRestart", 1, false},
        {"extra", Career({99}), "click TimPlayMT", 99, false},
        {"enter", Career({1}), "key Return", 1, false},
        {"disc", Career({1}), "click TimPlayMA", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch{std::string("buttons_play_") + c.name};
        const fs::path folder = CopyDemoData(scratch.Path());
        std::ofstream(folder / "zqk/slot0.sav", std::ios::binary) << c.career;
        if (c.withoutDisc)
            fs::remove(folder / "zqk/resource/video/m01_3.smk");
        const std::string table = "120 click FrRosSq\n"
                                  "260 click RosSlot\n"
                                  "400 " +
                                  std::string(kFirstCompleted) +
                                  "\n"
                                  "450 " +
                                  c.action +
                                  "\n"
                                  "600 state\n"
                                  "610 click InsCDOK\n"
                                  "700 state\n"
                                  "710 click InsCDCancel\n"
                                  "800 state\n"
                                  "810 quit\n";
        const Walk walk = RunWalk(folder, table, {"-w"});
        ASSERT_EQ(walk.run.hung, "") << walk.run.output;
        EXPECT_EQ(walk.run.exitCode, 0) << walk.run.output;
        const std::string state = Slurp(folder / "zqk/state.inf");
        if (c.withoutDisc) {
            EXPECT_EQ(walk.screens.at(600), "InsertCD") << walk.run.output;
            EXPECT_EQ(walk.screens.at(700), "InsertCD");
            EXPECT_EQ(walk.screens.at(800), "FrontTime");
            EXPECT_EQ(walk.trace.find("screen \"COM\""), std::string::npos);
            continue;
        }
        EXPECT_NE(walk.trace.find("screen \"COM\""), std::string::npos) << walk.run.output;
        EXPECT_NE(walk.screens.at(600), "FrontTime") << "the mission is flown";
        EXPECT_EQ(Get16(state, 2), c.launched) << "the state file names the mission launched";
    }
}

// ENG's system row shows the system the list keys pick (period the next,
// comma the one before, both wrapping at the list's ends), a click on the
// schematic picks or the Next button steps to, and its power switch; a
// click on the switch turns the system off, and the switch shows it.
TEST(EngineeringRow, ShowsThePickedSystemAndItsPowerSwitchTurnsItOff)
{
    ScratchFolder scratch{"buttons_eng"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const fs::path before = folder / "before.ppm", after = folder / "after.ppm";
    const Walk walk = RunWalk(folder,
                              "30 key F4\n"
                              "100 state\n"
                              "110 key .\n"
                              "120 state\n"
                              "130 key ,\n"
                              "140 state\n"
                              "145 shot " +
                                  before.string() +
                                  "\n"
                                  "150 click 313 469\n"
                                  "200 state\n"
                                  "200 shot " +
                                  after.string() +
                                  "\n"
                                  "205 state\n"
                                  "210 click 210 154\n" // the reactor's box on the schematic
                                  "230 state\n"
                                  "240 key ,\n"
                                  "245 key ,\n"
                                  "250 key ,\n"
                                  "255 key ,\n" // before the first: the last
                                  "260 state\n"
                                  "270 click ENGSys\n" // past the last: the first
                                  "290 state\n"
                                  "300 quit\n",
                              {"-w", "stationshow96.scr"});
    ASSERT_EQ(walk.run.hung, "") << walk.run.output;
    ASSERT_EQ(walk.screens.at(100), "ENG") << walk.run.output;
    EXPECT_TRUE(std::regex_search(walk.trace, std::regex(R"(window\+ "EngSysRow" 0 216 464 )")));
    EXPECT_TRUE(walk.Drew("HULL ARMOUR", -1, 100));
    EXPECT_TRUE(walk.Drew("DOCK PORTS", 100, 120)) << "the next system";
    EXPECT_TRUE(walk.Drew("HULL ARMOUR", 120, 140)) << "and back";
    // A click on the schematic picks the system under the pointer; the
    // station's Next button wraps from the last system to the list's first.
    // (The row's name is the text drawn at x 218; the lists draw theirs
    // further left or right.)
    auto rowShows = [&](const std::string& name, long from, long to) {
        return std::any_of(walk.texts.begin(), walk.texts.end(), [&](const Walk::Text& t) {
            return t.pass >= from && t.pass < to && t.x == 218 && t.text == name;
        });
    };
    EXPECT_TRUE(rowShows("REACTOR", 205, 230));
    EXPECT_TRUE(rowShows("DOCK PORTS", 230, 260));
    EXPECT_TRUE(rowShows("AM SUPPLY", 260, 290));
    // Inside the switch's box (308, 464)-(319, 475): a cross while the
    // system is on, none once the click turned it off.
    auto lit = [](const std::string& ppm) {
        const std::string header = "P6\n640 480\n255\n";
        int count = 0;
        if (ppm.size() != header.size() + 640 * 480 * 3)
            return -1;
        for (int y = 465; y < 475; ++y)
            for (int x = 309; x < 319; ++x) {
                const std::size_t at = header.size() + (static_cast<std::size_t>(y) * 640 + x) * 3;
                count += ppm[at] || ppm[at + 1] || ppm[at + 2];
            }
        return count;
    };
    EXPECT_GT(lit(Slurp(before)), 4);
    EXPECT_EQ(lit(Slurp(after)), 0);
}

// The stations' own buttons: each station's leave button stands the player
// at its console (the pointer at the right edge turns the view right), and
// the view's buttons sit the player down at the stations it shows; the
// option page opened in flight is left by its exit for the station.
TEST(StationButtons, LeaveEachStationAndSitDownFromTheViews)
{
    ScratchFolder scratch{"buttons_stations"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const Walk walk = RunWalk(folder,
                              "30 key F1\n"
                              "60 state\n"
                              "70 click COMQuit\n"
                              "120 state\n"
                              "130 click Butt4\n" // ENG
                              "180 state\n"
                              "190 click ENGQuit\n"
                              "240 state\n"
                              "250 click Butt2\n" // NAV
                              "300 state\n"
                              "310 key F3\n"
                              "340 state\n"
                              "350 click WEPQuit\n"
                              "400 state\n"
                              "410 click Butt1\n" // COM
                              "460 state\n"
                              "470 key Left Shift+O\n"
                              "520 state\n"
                              "530 click OptExit\n"
                              "580 state\n"
                              "590 quit\n",
                              {"-w", "stationshow96.scr"});
    ASSERT_EQ(walk.run.hung, "") << walk.run.output;
    EXPECT_EQ(walk.run.exitCode, 0) << walk.run.output;
    const std::pair<long, const char*> expected[] = {
        {60, "COM"},
        {120, "CMDRgt"},
        {180, "ENG"},
        {240, "ENGRgt"},
        {300, "NAV"},
        {340, "WEP"},
        {400, "WEPRgt"},
        {460, "COM"},
        {520, "OptionScreen"},
        {580, "COM"},
    };
    for (const auto& [pass, screen] : expected)
        EXPECT_EQ(walk.screens.count(pass) ? walk.screens.at(pass) : "", screen) << "pass " << pass << "\n"
                                                                                 << walk.run.output;
}

// WEP's fire mode label turns ripple and back with each click.
TEST(WeaponsButtons, TheFireModeTurnsRippleAndBack)
{
    ScratchFolder scratch{"buttons_wep"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const Walk walk = RunWalk(folder,
                              "30 key F3\n"
                              "100 state\n"
                              "110 click WEPBotR2\n"
                              "150 state\n"
                              "160 click WEPBotR2\n"
                              "200 state\n"
                              "210 quit\n",
                              {"-w", "stationshow96.scr"});
    ASSERT_EQ(walk.run.hung, "") << walk.run.output;
    ASSERT_EQ(walk.screens.at(100), "WEP") << walk.run.output;
    EXPECT_FALSE(walk.Drew("RIPPLE", -1, 100));
    EXPECT_TRUE(walk.Drew("RIPPLE", 100, 150));
    EXPECT_TRUE(walk.Drew("NORMAL", 150, 200));
}

// NAV's order row steps through the orders with its step button and its
// run button gives the ship the order shown: STOP REL, PURSUE, EVADE and
// LDA DEF, each flown by the ship's own AI state.
TEST(NavOrders, TheOrderRowStepsAndItsRunButtonGivesTheOrder)
{
    ScratchFolder scratch{"buttons_nav"};
    const fs::path folder = CopyDemoData(scratch.Path());
    // A contact as the target (Tab); from STOP four steps to STOP REL, then
    // one step before each run.
    std::string table = "36 key Tab\n40 click NAuto1\n60 click NAuto1\n80 click NAuto1\n100 click NAuto1\n"
                        "120 state\n"
                        "125 click NAutoX\n";
    for (long pass = 160; pass <= 280; pass += 60)
        table += std::to_string(pass) + " click NAuto1\n" + std::to_string(pass + 20) + " state\n" +
                 std::to_string(pass + 20) + " ships\n" + std::to_string(pass + 25) + " click NAutoX\n" +
                 std::to_string(pass + 40) + " ships\n";
    table += "340 state\n340 ships\n350 quit\n";
    const Walk walk = RunWalk(folder, table, {"-w", "stationshow96.scr"});
    ASSERT_EQ(walk.run.hung, "") << walk.run.output;
    // The AI states: the relative stop (at rest already, so done at once and
    // the order over), simple pursuit, flee (seen soon after it is given: an
    // unharmed ship flees its navigation target, the contact, for a moment
    // only), LDA defence.
    const std::pair<long, int> orders[] = {{180, 0}, {240, 46}, {260, 59}, {340, 28}};
    for (const auto& [pass, ai] : orders)
        EXPECT_EQ(walk.playerAi.count(pass) ? walk.playerAi.at(pass) : -1, ai) << "pass " << pass << "\n"
                                                                               << walk.run.output;
    EXPECT_TRUE(walk.Drew("STOP REL", 120, 180));
    EXPECT_TRUE(walk.Drew("LDA DEF", 300, 340));
}

// COM's briefing button plays mission 1's briefing again once it is over:
// its first line is given to the log a second time.
TEST(ComBriefing, TheBriefingButtonPlaysTheBriefingAgain)
{
    ScratchFolder scratch{"buttons_brief"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const Walk walk = RunWalk(folder,
                              "610 click CMDObjv\n"
                              "700 state\n"
                              "710 click CMDBrief\n"
                              "900 state\n"
                              "910 quit\n",
                              {"-w", "mission01.scr"});
    ASSERT_EQ(walk.run.hung, "") << walk.run.output;
    // Typed straight into the message log (no ship's log time stamp).
    const std::regex first(R"re(\n\d+ log "Captain, a raider was seen near the outpost\.)re");
    const auto lines = std::distance(std::sregex_iterator(walk.trace.begin(), walk.trace.end(), first), std::sregex_iterator());
    EXPECT_EQ(lines, 2) << walk.trace.substr(0, 3000);
    const std::size_t click = walk.trace.find(" pass 700\n");
    ASSERT_NE(click, std::string::npos);
    EXPECT_TRUE(std::regex_search(walk.trace.substr(click), first)) << "again after the click";
}
