// Mission 7's breach, met at the WEP station as the README's fight leaves
// the player there: the engineer's call goes into the log, and the HUD of
// the weapons view shows the warning with the seconds left until the
// section is away. Flown on by the README (NAV, Shift+S twice) the section
// gets clear and the mission is won; left aboard, the hull blows and the
// summary fails only the objective that was not done.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSeed = 3;      // the raiders fall at about pass 1600
constexpr long kSeparation = 2600; // well inside the minute after that
constexpr long kLast = 3600;
constexpr std::size_t kStateSuccess = 12; // zqk/state.inf: the success flag

struct Flight {
    GameRun run;
    WalkLines lines;
    std::string trace, state;
};

// The README's fight in mission 7 from the WEP station: the probe out and
// linked, then the turret and Enter again and again, T every ten seconds;
// with `separate`, NAV and Shift+S twice at kSeparation.
std::string Table(bool separate)
{
    std::string table = "610 click CMDObjv\n640 key F2\n710 key F1\n1150 click CmComButB\n1200 key F3\n1220 key M\n"
                        "1240 key Return\n";
    for (long pass = 1260; pass <= 1290; pass += 4)
        table += std::to_string(pass) + " key =\n";
    table += "1400 click REMLink\n1420 key F3\n1430 key T\n1440 key G\n1446 key G\n";
    table += FightTable(1460, kSeparation - 20, 50, true);
    if (separate)
        table += std::to_string(kSeparation) + " key F2\n" + std::to_string(kSeparation + 20) + " key Left Shift+S\n" +
                 std::to_string(kSeparation + 40) + " key Left Shift+S\n";
    for (long pass = kSeparation; pass < kLast; pass += 50)
        table += std::to_string(pass) + " ships\n" + std::to_string(pass) + " state\n";
    table += std::to_string(kLast + 50) + " key Q\n" + std::to_string(kLast + 150) + " key Q\n" +
             std::to_string(kLast + 400) + " quit\n";
    return SortedByPass(table);
}

Flight Fly(const fs::path& folder, bool separate)
{
    CopyDemoData(folder);
    std::ofstream(folder / "table.txt") << Table(separate);
    Flight f;
    f.run = RunGame({"-w", "mission07.scr"}, WalkEnvironment(folder, true, kSeed), folder);
    f.lines = ReadWalkLines(f.run.output);
    f.trace = Slurp(folder / "trace.txt");
    f.state = Slurp(folder / "zqk/state.inf");
    return f;
}

// The screen that the trace shows entered last before the pass.
std::string ScreenAt(const std::string& trace, long pass)
{
    std::string screen;
    std::istringstream lines(trace);
    const std::regex entered(R"((\d+) screen "([^"]+)\")");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, entered))
            continue;
        if (std::stol(m[1]) > pass)
            break;
        screen = m[2];
    }
    return screen;
}

// The status words of the objective rows, top to bottom, in the first
// frame of the summary of a lost mission.
std::vector<std::string> SummaryStatuses(const std::string& trace)
{
    const long pass = FirstPassWith(trace, "\"Mission failed.\"");
    std::vector<std::string> words;
    std::istringstream lines(trace);
    const std::regex status(R"((\d+) text \d+ \d+ -?\d+ \d+ "(NOT DONE|FAILED|COMPLETED)\")");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, status) && std::stol(m[1]) == pass)
            words.push_back(m[2]);
    }
    return words;
}

} // namespace

TEST(MissionSeven, TheBreachWarningReachesWepAndTheSeparationWins)
{
    ScratchFolder scratch{"laststand_breach"};
    Flight separated, aboard;
    std::thread second([&] { aboard = Fly(scratch / "aboard", false); });
    separated = Fly(scratch / "separated", true);
    second.join();

    for (const Flight* f : {&separated, &aboard}) {
        ASSERT_EQ(f->run.hung, "") << f->run.output;
        // The call in the log, and the warning on the weapons view's HUD
        // from the frame after it, while WEP is the station shown.
        const long breach = FirstPassWith(f->trace, "Engineer - Captain, the reactor is breached");
        ASSERT_GT(breach, 1460) << f->run.output;
        EXPECT_NE(f->trace.find(std::to_string(breach) + " log \""), std::string::npos) << "the call is logged";
        const long warned = FirstPassWith(f->trace, "\"BREACH: 60 S - NAV, SHIFT+S TWICE\"");
        ASSERT_GE(warned, breach);
        EXPECT_LE(warned, breach + 2);
        EXPECT_EQ(ScreenAt(f->trace, warned), "WEP");
        EXPECT_GT(FirstPassWith(f->trace, "\"BREACH: 50 S - NAV, SHIFT+S TWICE\""), warned) << "it counts down";
        ASSERT_LT(breach + 60 * 20, kLast) << "the minute runs out within the flight";
        ASSERT_GT(breach + 60 * 20, kSeparation + 100) << "the separation comes within the minute";
    }

    // Separated within the minute: the section draws clear and the mission
    // is won; the warning is gone once the section is away.
    EXPECT_FALSE(separated.lines.Track("Com Module").empty()) << separated.run.output;
    EXPECT_NE(I16(separated.state, kStateSuccess), 0) << separated.run.output;
    EXPECT_EQ(separated.trace.find("\"BREACH: 0 S"), std::string::npos);

    // Left aboard: the hull blows, the mission is lost, and the summary
    // keeps the probe's find and the raiders' end as completed.
    EXPECT_EQ(I16(aboard.state, kStateSuccess), 0);
    EXPECT_EQ(SummaryStatuses(aboard.trace), (std::vector<std::string>{"COMPLETED", "COMPLETED", "FAILED"}))
        << aboard.run.output;
}

// The wait on the separated hull (mission 7's `WAIT_UNTIL VALID_SCN
// KELVABODY`) is met only by a separation of the flight that waits: a ship
// separated in an earlier flight of the run leaves nothing that meets it.
// Mission 1 from the command line, its corvette separated at NAV (Shift+S
// twice), then a mission dropped on the window that shows mission 7's
// countdown on the HUD until its hull is away: it shows the countdown, and
// goes on showing it, as it does when flown alone.
TEST(MissionSeven, TheWaitOnTheSeparatedHullIsNotMetByAnEarlierFlightsSeparation)
{
    ScratchFolder scratch{"laststand_earlier_separation"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const fs::path waits = folder / "zqk/resource/scripts/missions/waithull.scr";
    std::ofstream(waits) << "SCENEITEM hero CamPly CamWep\n"
                            "REGISTER corvette \"zqk\\resource\\shapes\\CorvAsm.lwo\" LWO2HXM\n"
                            "CREATE_SHIP hero corvette \"Vorn\" CORVETTE NAVY 0 0 0\n"
                            "PLAYER hero\n"
                            "CAMERA CamWep CAM_FIXED hero 0 0 0\n"
                            "CAMERA CamPly CAM_PLAYER hero 0 0 0\n"
                            "STRING 300 \"zqk\\resource\\text\\m07count.txt\" TXT2TXT\n"
                            "VAR left\n"
                            "SET left 60\n"
                            "HUD_STRING 300 left\n"
                            "WAIT_UNTIL VALID_SCN KELVABODY\n"
                            "HUD_STRING 300 left OFF\n"
                            "END\n";
    constexpr long kDrop = 760, kLastLook = 1000;
    std::ofstream(folder / "table.txt") << "610 click CMDObjv\n640 key F2\n660 key Left Shift+S\n680 key Left Shift+S\n"
                                           "720 ships\n"
                                        << kDrop << " drop " << fs::absolute(waits).string() << "\n"
                                        << kLastLook << " ships\n"
                                        << kLastLook + 20 << " quit\n";
    const GameRun run = RunGame({"-w", "mission01.scr"}, WalkEnvironment(folder, true, kSeed), folder);
    ASSERT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const WalkLines lines = ReadWalkLines(run.output);
    EXPECT_EQ(lines.Count(720, "Com Module"), 1) << "mission 1's corvette separated\n"
                                                 << run.output;
    EXPECT_EQ(lines.Count(kLastLook, "Com Module"), 0) << "the dropped mission replaced mission 1";
    const std::string trace = Slurp(folder / "trace.txt");
    EXPECT_NE(FirstPassWith(trace, "\"BREACH: 60 S - NAV, SHIFT+S TWICE\""), -1)
        << "the dropped mission waits with its countdown up";
    std::istringstream traceLines(trace);
    long lastShown = -1;
    for (std::string line; std::getline(traceLines, line);)
        if (line.find("\"BREACH: 60 S - NAV, SHIFT+S TWICE\"") != std::string::npos)
            lastShown = std::atol(line.c_str());
    EXPECT_GE(lastShown, kLastLook - 10) << "still waiting when the walk ends";
}
