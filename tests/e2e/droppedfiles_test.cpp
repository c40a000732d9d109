// Files dropped on the game's window in flight, walked in the game program
// on the dummy drivers: a LightWave object becomes the player's ship's
// model, a film plays full screen, and a mission script replaces the
// mission being flown, or is flown when dropped on the front end, as the
// same mission named on the command line flies. A file the game cannot use
// (a script with an error, one from outside the data folder, one not there,
// a path too long) is named where the player looks, and the game goes on.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/mission_recipes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"
#include "tools/lwob_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A captured frame's palette indices (a binary PGM's pixels).
std::string FramePixels(const fs::path& pgm)
{
    const std::string file = Slurp(pgm);
    std::size_t at = 0;
    for (int line = 0; line < 3 && at != std::string::npos; ++line)
        at = file.find('\n', at) + 1;
    return at == 0 || at == std::string::npos ? std::string() : file.substr(at);
}

// The pixels of the frame's middle (where the chase camera shows the
// player's ship) that differ from the frame's commonest index, the sky.
int ShipPixels(const std::string& frame)
{
    constexpr int kWidth = 640, kHeight = 480;
    if (frame.size() != static_cast<std::size_t>(kWidth * kHeight))
        return -1;
    std::array<int, 256> counts{};
    for (unsigned char p : frame)
        ++counts[p];
    const auto sky = static_cast<unsigned char>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    int ship = 0;
    for (int y = 150; y < 330; ++y)
        for (int x = 220; x < 420; ++x)
            ship += static_cast<unsigned char>(frame[static_cast<std::size_t>(y * kWidth + x)]) != sky;
    return ship;
}

struct DropWalk {
    GameRun run;
    std::string trace;
    std::string before, after; // the chase view before and after the object's drop
};

// Mission 1 from the objectives closed: the ship's view alone (F11) from
// the chase camera (V, X), a frame before and after pass 690, where the
// fighter's shape is dropped when `drop` is set; then a film and mission
// 2's script. With `throughLink`, each file is dropped by a path that
// reaches the data folder through a symbolic link to it.
DropWalk Walk(const std::string& name, bool drop, bool throughLink = false)
{
    // A data folder deep below a long path, as a player's own folder under
    // a long home is: the game takes a dropped file's whole path.
    ScratchFolder scratch{"droppedfiles_" + name};
    const fs::path folder = CopyDemoData(scratch.Path() / std::string(120, 'd'));
    fs::path reached = fs::absolute(folder);
    if (throughLink) {
        reached = fs::absolute(scratch.Path() / "link");
        fs::create_directory_symlink(fs::absolute(folder), reached);
    }
    const std::string data = reached.string() + "/zqk/resource/";
    std::string table = "610 click CMDObjv\n"
                        "630 key F11\n"
                        "640 key V\n"
                        "650 key X\n"
                        "680 shot " +
                        (folder / "before.pgm").string() + "\n720 shot " + (folder / "after.pgm").string() + "\n";
    if (drop)
        table += "690 drop " + data + "shapes/fighter.lwo\n"
                                      "740 drop " +
                 data + "video/CmdLft1.smk\n"
                        "800 drop " +
                 data + "scripts/missions/mission02.scr\n";
    table += "900 ships\n"
             "920 quit\n";
    std::ofstream(folder / "table.txt") << table;
    DropWalk walk;
    walk.run = RunGame({"-w", "mission01.scr"}, WalkEnvironment(folder, true, 1), folder);
    walk.trace = Slurp(folder / "trace.txt");
    walk.before = FramePixels(folder / "before.pgm");
    walk.after = FramePixels(folder / "after.pgm");
    return walk;
}

TEST(DroppedFiles, AnObjectAFilmAndAMissionDroppedOnTheWindowTakeEffect)
{
    const DropWalk plain = Walk("plain", false);
    const DropWalk dropped = Walk("dropped", true);
    ASSERT_EQ(dropped.run.exitCode, 0) << dropped.run.output;
    ASSERT_FALSE(dropped.before.empty());
    ASSERT_EQ(dropped.before, plain.before) << "the same flight until the drop";

    // The corvette's shape gives way to the fighter's, much slimmer from
    // behind.
    const int corvette = ShipPixels(plain.after), fighter = ShipPixels(dropped.after);
    EXPECT_GT(corvette, 2000);
    EXPECT_LT(fighter * 2, corvette) << fighter << " ship pixels after the drop, " << corvette << " without";

    // The film plays from the game's film folder.
    EXPECT_NE(dropped.trace.find(R"( film "zqk\\resource\\video\\CmdLft1.smk")"), std::string::npos);

    // Mission 2 replaces mission 1: its briefing is logged and its ships
    // are the ones counted.
    EXPECT_NE(dropped.trace.find(" log \"Captain, the hauler Atlas carries parts for the outpost."), std::string::npos);
    const WalkLines lines = ReadWalkLines(dropped.run.output);
    EXPECT_EQ(lines.Count(900, "Hauler"), 1) << dropped.run.output;
    EXPECT_EQ(lines.Count(900, "Raider One"), 1);
    EXPECT_EQ(lines.Count(900, "Escort"), 0) << "mission 1's ships are gone";
    EXPECT_EQ(ReadWalkLines(plain.run.output).Count(900, "Escort"), 1);
}

// A data folder reached through a symbolic link (a player's folder linked
// from elsewhere): files dropped by their paths through the link are the
// game's own, and take effect as by their direct paths.
TEST(DroppedFiles, FilesDroppedThroughALinkToTheDataFolderTakeEffect)
{
    const DropWalk linked = Walk("throughlink", true, true);
    ASSERT_EQ(linked.run.exitCode, 0) << linked.run.output;
    EXPECT_EQ(linked.run.output.find("outside the game's data folder"), std::string::npos) << linked.run.output;
    EXPECT_LT(ShipPixels(linked.after) * 2, ShipPixels(linked.before)) << "the fighter's shape is flown";
    EXPECT_NE(linked.trace.find(R"( film "zqk\\resource\\video\\CmdLft1.smk")"), std::string::npos);
    const WalkLines lines = ReadWalkLines(linked.run.output);
    EXPECT_EQ(lines.Count(900, "Hauler"), 1) << linked.run.output;
    EXPECT_EQ(lines.Count(900, "Escort"), 0) << "mission 2 replaced mission 1";
}

// A mission script dropped on the front end, where no mission is flown,
// starts as one named on the command line and is flown: once its
// objectives are closed its ships move.
TEST(DroppedFiles, AMissionDroppedOnTheFrontEndIsFlown)
{
    ScratchFolder scratch{"droppedfiles_frontend"};
    const fs::path folder = CopyDemoData(scratch.Path());
    std::ofstream(folder / "table.txt") << "150 drop " << (folder / "zqk/resource/scripts/missions/mission02.scr").string()
                                        << "\n160 state\n450 click CMDObjv\n500 ships\n700 ships\n720 quit\n";
    const GameRun run = RunGame({"-w"}, WalkEnvironment(folder, false, 1), folder);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const WalkLines lines = ReadWalkLines(run.output);
    ASSERT_EQ(lines.states.count(160), 1u) << run.output;
    EXPECT_NE(lines.states.at(160).screen.rfind("Front", 0), 0u) << "the bridge, not the front end";
    const std::map<long, ShipLine> hauler = lines.Track("Hauler");
    ASSERT_EQ(hauler.count(500), 1u) << run.output;
    ASSERT_EQ(hauler.count(700), 1u) << run.output;
    EXPECT_GT(std::abs(hauler.at(700).z - hauler.at(500).z), 1000.0) << "the hauler flies";
}

// A copy of mission 2's script with one closing quote lost, as a modder's
// slip leaves it, as "escortslip.scr" in the missions folder; returns the
// line of the slip (0 when mission 2 no longer has that line).
int WriteScriptWithASlip(const fs::path& folder)
{
    const fs::path missions = folder / "zqk/resource/scripts/missions";
    std::string script = Slurp(missions / "mission02.scr");
    const std::string whole = R"(station.lwo" LWO2HXM)";
    const std::size_t at = script.find(whole);
    if (at == std::string::npos)
        return 0;
    script.replace(at, whole.size(), R"(station.lwo LWO2HXM)");
    std::ofstream(missions / "escortslip.scr", std::ios::binary) << script;
    return 1 + static_cast<int>(std::count(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Whether the trace has a text drawn on the screen that holds `part`.
bool DrawnText(const std::string& trace, const std::string& part)
{
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" text ") != std::string::npos && line.find(part) != std::string::npos)
            return true;
    return false;
}

// Mission 1 in flight, its objectives closed, gets a script with an error
// dropped on it, then a mission from outside the data folder, a mission
// that is not there, an object whose name is too long for the file system,
// one cut short, which cannot be loaded, and a mission that includes a
// script from outside the data folder. Each is named on the message line
// with why; mission 1 flies on with its ships (its raider comes on), and
// the run ends as asked.
TEST(DroppedFiles, FilesNotUsedInFlightAreNamedOnTheMessageLineAndTheFlightGoesOn)
{
    ScratchFolder scratch{"droppedfiles_notused"};
    ScratchFolder elsewhere{"droppedfiles_notused_elsewhere"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const int slip = WriteScriptWithASlip(folder);
    ASSERT_GT(slip, 0);
    const fs::path missions = folder / "zqk/resource/scripts/missions";
    fs::copy_file(missions / "mission02.scr", elsewhere.Path() / "mission02.scr");
    const std::string tooLong = std::string(300, 'x') + ".lwo";
    // A LightWave object cut short in its header: its FORM claims 16 bytes.
    std::ofstream(folder / "zqk/resource/shapes/cutshort.lwo", std::ios::binary) << std::string("FORM\0\0\0\x10LWOB", 12);
    std::ofstream(missions / "includesoutside.scr") << "#INCLUDE " << (elsewhere.Path() / "mission02.scr").string() << "\n";
    std::ofstream(folder / "table.txt") << "610 click CMDObjv\n"
                                           "650 ships\n"
                                           "700 drop "
                                        << (missions / "escortslip.scr").string() << "\n760 drop "
                                        << (elsewhere.Path() / "mission02.scr").string() << "\n820 drop "
                                        << (missions / "notthere.scr").string() << "\n880 drop "
                                        << (folder / "zqk/resource/shapes" / tooLong).string() << "\n900 drop "
                                        << (folder / "zqk/resource/shapes/cutshort.lwo").string() << "\n920 drop "
                                        << (missions / "includesoutside.scr").string() << "\n940 ships\n960 quit\n";
    const GameRun run = RunGame({"-w", "mission01.scr"}, WalkEnvironment(folder, true, 1), folder);
    EXPECT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string trace = scratch.Read("trace.txt");
    for (const std::string& named :
         {"Not flown: escortslip.scr(" + std::to_string(slip) + "): Quoted text does not close on its line",
          std::string("Not used (outside the data folder): mission02.scr"), std::string("Not used (not found): notthere.scr"),
          std::string("Not used (path too long): xxxxxxxxxx"), std::string("Not used (cannot be loaded): cutshort.lwo"),
          // The message line shows what fits of a long one: the include's
          // name comes first.
          std::string("Not flown: includesoutside.scr(1): INCLUDE /")})
        EXPECT_TRUE(DrawnText(trace, named)) << named;
    // The terminal names the dropped scripts' errors with their paths.
    const std::vector<std::string> lines = LinesNaming(run.output, (missions / "escortslip.scr").string());
    ASSERT_EQ(lines.size(), 1u) << run.output;
    EXPECT_NE(lines[0].find("Quoted text does not close on its line"), std::string::npos) << lines[0];
    const std::string include = "INCLUDE " + (elsewhere.Path() / "mission02.scr").string() + ": outside the data folder";
    EXPECT_NE(run.output.find(include), std::string::npos) << run.output;

    const WalkLines ships = ReadWalkLines(run.output);
    EXPECT_EQ(ships.Count(940, "Escort"), 1) << run.output;
    EXPECT_EQ(ships.Count(940, "Hauler"), 0) << "mission 2 is not flown";
    const std::map<long, ShipLine> raider = ships.Track("Raider");
    ASSERT_EQ(raider.count(650), 1u);
    ASSERT_EQ(raider.count(940), 1u);
    EXPECT_GT(std::abs(raider.at(940).z - raider.at(650).z), 1000.0) << "the raider flies on";
}

// The front end gets the script with an error dropped on it, then an object
// from outside the data folder: each is named along the front end's foot,
// the home screen stays, and Instant Action then starts from it.
TEST(DroppedFiles, FilesNotUsedOnTheFrontEndAreNamedAtItsFootAndItGoesOn)
{
    ScratchFolder scratch{"droppedfiles_notused_front"};
    ScratchFolder elsewhere{"droppedfiles_notused_front_elsewhere"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const int slip = WriteScriptWithASlip(folder);
    ASSERT_GT(slip, 0);
    fs::copy_file(folder / "zqk/resource/shapes/fighter.lwo", elsewhere.Path() / "fighter.lwo");
    std::ofstream(folder / "table.txt") << "150 drop " << (folder / "zqk/resource/scripts/missions/escortslip.scr").string()
                                        << "\n200 state\n250 drop " << (elsewhere.Path() / "fighter.lwo").string()
                                        << "\n300 state\n400 click FrActSq\n700 state\n720 quit\n";
    const GameRun run = RunGame({"-w"}, WalkEnvironment(folder, true, 1), folder);
    EXPECT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string trace = scratch.Read("trace.txt");
    const std::string slipNamed =
        "Not flown: escortslip.scr(" + std::to_string(slip) + "): Quoted text does not close on its line";
    const std::string refusalNamed = "Not used (outside the data folder): fighter.lwo";
    EXPECT_TRUE(DrawnText(trace, slipNamed)) << trace.substr(0, 4000);
    EXPECT_TRUE(DrawnText(trace, refusalNamed));
    const long slipShown = FirstPassWith(trace, slipNamed), refusalShown = FirstPassWith(trace, refusalNamed);
    EXPECT_LT(slipShown, refusalShown) << "each named as it is dropped";
    const WalkLines lines = ReadWalkLines(run.output);
    ASSERT_EQ(lines.states.count(300), 1u) << run.output;
    EXPECT_EQ(lines.states.at(200).screen, "FrontHome") << run.output;
    EXPECT_EQ(lines.states.at(300).screen, "FrontHome");
    ASSERT_EQ(lines.states.count(700), 1u);
    EXPECT_NE(lines.states.at(700).screen.rfind("Front", 0), 0u) << "Instant Action is flown";
}

// A modder's mission 1 that unloads what start-up loaded before its
// objectives are set (the fonts RFont, GFont and CardFont, the palettes,
// and the blend tables locked), dropped on mission 1 launched from the
// timeline and left with Q; then mission 1, the same modded script,
// launched from the timeline again and won by the README's fight. Each
// unload is named as not done, the timeline comes back after each flight
// with its texts drawn, and the run ends as asked. Unloaded, a start-up
// font was loaded again into the mission's part of the pool, given back at
// its end while the font still pointed there: the timeline after the won
// flight drew its career history from freed memory and the game died.
TEST(DroppedFiles, AMissionUnloadingWhatStartUpLoadedLeavesTheGameAsItWas)
{
    ScratchFolder scratch{"droppedfiles_unload"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const fs::path script = folder / "zqk/resource/scripts/missions/mission01.scr";
    std::string text = Slurp(script);
    const std::size_t objectives = text.find("DEC_OBJV");
    ASSERT_NE(objectives, std::string::npos);
    text.insert(objectives, "UNLOAD RFont\nUNLOAD GFont\nUNLOAD CardFont\nUNLOAD FRNPalette\nUNLOAD GamePalette\n"
                            "LOCK BlendTables\n");
    std::ofstream(script, std::ios::binary) << text;
    // The second flight is won some 800 passes after its launch (the
    // README's fight); Escape leads from its summary to the timeline.
    constexpr long kFirst = 550, kSecond = 1600, kWonBy = kSecond + 1300, kEnd = kWonBy + 500;
    std::ofstream(folder / "table.txt") << SortedByPass(
        RecipeLine(100, "state") + RecipeLine(120, "click FrRosSq") + RecipeLine(260, "click RosSlot") +
        RecipeLine(400, "state") + RecipeLine(kFirst, "click TimPlayMN") +
        RecipeLine(kFirst + 100, "drop " + script.string()) + RecipeLine(kFirst + 700, "key Q") +
        RecipeLine(kFirst + 800, "key Q") + RecipeLine(kSecond - 50, "state") + RecipeLine(kSecond, "click TimPlayMN") +
        RecipeLine(kSecond + kObjectivesClosed, "click CMDObjv") + RecipeLine(kSecond + 700, "ships") + RecipeLine(kSecond + 700, "state") +
        ReadmeFight(kSecond + 640, kWonBy - 20, 1000) + RecipeLine(kWonBy, "key Escape") +
        RecipeLine(kEnd - 50, "state") + RecipeLine(kEnd, "quit"));
    const GameRun run = RunGame({"-w"}, WalkEnvironment(folder, true, 1), folder);
    EXPECT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* name : {"RFont", "GFont", "CardFont", "FRNPalette", "GamePalette"})
        EXPECT_NE(run.output.find(std::string("UNLOAD ") + name + " not done: "), std::string::npos) << name;
    const WalkLines lines = ReadWalkLines(run.output);
    for (const long pass : {kSecond - 50, kEnd - 50}) {
        ASSERT_EQ(lines.states.count(pass), 1u) << run.output;
        EXPECT_EQ(lines.states.at(pass).screen, "FrontTime") << pass;
    }
    EXPECT_EQ(lines.Count(kSecond + 700, "Escort"), 1) << "mission 1 is flown again";
    const std::string trace = scratch.Read("trace.txt");
    EXPECT_GT(WonAt(trace), kSecond) << "and won";
    // The timeline after the won flight draws its texts.
    const std::size_t flown = trace.find(" pass " + std::to_string(kSecond + 700) + "\n");
    const std::size_t back = trace.find(" pass " + std::to_string(kEnd - 50) + "\n");
    ASSERT_NE(flown, std::string::npos);
    ASSERT_NE(back, std::string::npos);
    EXPECT_TRUE(DrawnText(trace.substr(flown, back - flown), "Career history"));
}

// A copy of mission 2's script with `lines` put in after its camera for the
// pilot's eye (its ships and cameras are made by then), as "name" in the
// missions folder; returns the line number of the first line put in (0 when
// mission 2 no longer has that line).
int WriteMissionTwoWith(const fs::path& folder, const std::string& name, const std::string& lines)
{
    const fs::path missions = folder / "zqk/resource/scripts/missions";
    std::string script = Slurp(missions / "mission02.scr");
    const std::string camera = "CAMERA CamPly CAM_PLAYER hero 0 0 0\n";
    const std::size_t at = script.find(camera);
    if (at == std::string::npos)
        return 0;
    script.insert(at + camera.size(), lines);
    std::ofstream(missions / name, std::ios::binary) << script;
    return 2 + static_cast<int>(std::count(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Mission 2 defining a label that a stock script stands at, mission 2 with
// a label named as the stock definitions' kill count, and mission 2 whose
// script fails a moment after it starts (a RETURN without a CALL), each
// written into the folder; the texts that name them.
struct ClashingScripts {
    std::string droneNamed, killsNamed, stoppedFault;
};
ClashingScripts WriteClashingScripts(const fs::path& folder)
{
    const int drone = WriteMissionTwoWith(folder, "clashdrone.scr", "DRONE_0:\n");
    const int kills = WriteMissionTwoWith(folder, "clashkills.scr", "kills: SET kills 0\n");
    const int stopped = WriteMissionTwoWith(folder, "stopped.scr", "WAIT_TIME 20\nRETURN\n") + 1;
    if (drone == 0 || kills == 0 || stopped == 1)
        return {};
    return {"Not flown: clashdrone.scr(" + std::to_string(drone) + "): Label defined in an earlier script",
            "Not flown: clashkills.scr(" + std::to_string(kills) + "): Label has the name of another symbol",
            "stopped.scr(" + std::to_string(stopped) + "): Underflow of subroutine stack."};
}

// Mission 1 in flight (started on the command line) gets two scripts that
// clash with the stock definitions dropped on it: each is named on the
// message line and mission 1 flies on. Then a mission whose script fails a
// moment after it starts: on this run, which ends with its mission, the
// error's box names it (on the dummy drivers, on standard error) and the
// run ends at once as a failure, never with 0.
TEST(DroppedFiles, ScriptsClashingWithTheStockDefinitionsInFlightAreNamedAndAFailingOneEndsTheRunAsAFailure)
{
    ScratchFolder scratch{"droppedfiles_clash"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const ClashingScripts scripts = WriteClashingScripts(folder);
    ASSERT_FALSE(scripts.droneNamed.empty());
    const fs::path missions = folder / "zqk/resource/scripts/missions";
    std::ofstream(folder / "table.txt") << "610 click CMDObjv\n650 ships\n700 drop " << (missions / "clashdrone.scr").string()
                                        << "\n760 drop " << (missions / "clashkills.scr").string()
                                        << "\n820 ships\n880 drop " << (missions / "stopped.scr").string()
                                        << "\n940 ships\n960 quit\n";
    const GameRun run = RunGame({"-w", "mission01.scr"}, WalkEnvironment(folder, true, 1), folder);
    EXPECT_EQ(run.hung, "") << run.output;
    const std::string trace = scratch.Read("trace.txt");
    EXPECT_TRUE(DrawnText(trace, scripts.droneNamed)) << scripts.droneNamed;
    EXPECT_TRUE(DrawnText(trace, scripts.killsNamed)) << scripts.killsNamed;

    const WalkLines ships = ReadWalkLines(run.output);
    EXPECT_EQ(ships.Count(820, "Escort"), 1) << run.output;
    EXPECT_EQ(ships.Count(820, "Hauler"), 0) << "neither clashing script is flown";
    const std::map<long, ShipLine> raider = ships.Track("Raider");
    ASSERT_EQ(raider.count(650), 1u) << run.output;
    ASSERT_EQ(raider.count(820), 1u) << run.output;
    EXPECT_GT(std::abs(raider.at(820).z - raider.at(650).z), 1000.0) << "the raider flies on";

    // The failing mission was flown, its error boxed, and the run ended
    // with it, before the table's end.
    const std::size_t box = run.output.find("SCRIPT Syntax Error: ");
    ASSERT_NE(box, std::string::npos) << run.output;
    const std::string boxed = run.output.substr(box, 300);
    const std::string where = scripts.stoppedFault.substr(0, scripts.stoppedFault.find(')') + 1);
    EXPECT_NE(boxed.find(where), std::string::npos) << boxed;
    EXPECT_NE(boxed.find("Underflow of subroutine stack."), std::string::npos) << boxed;
    EXPECT_EQ(ships.Count(940, "Escort") + ships.Count(940, "Hauler"), 0) << "the run ended with the failing mission";
    EXPECT_NE(run.exitCode, 0) << run.output;
}

// The front end gets a script that clashes with the stock definitions: it is
// named along the foot and the home screen stays. Then a mission whose
// script fails a moment after it starts: it is flown, ends, and the front
// end it returns to names its error along its foot.
TEST(DroppedFiles, OnTheFrontEndAClashingScriptIsNamedAndAMissionThatFailsIsNamedOnReturn)
{
    ScratchFolder scratch{"droppedfiles_clash_front"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const ClashingScripts scripts = WriteClashingScripts(folder);
    ASSERT_FALSE(scripts.droneNamed.empty());
    const fs::path missions = folder / "zqk/resource/scripts/missions";
    std::ofstream(folder / "table.txt") << "150 drop " << (missions / "clashdrone.scr").string()
                                        << "\n200 state\n250 drop " << (missions / "stopped.scr").string()
                                        << "\n400 state\n420 quit\n";
    const GameRun run = RunGame({"-w"}, WalkEnvironment(folder, true, 1), folder);
    EXPECT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string trace = scratch.Read("trace.txt");
    EXPECT_TRUE(DrawnText(trace, scripts.droneNamed)) << scripts.droneNamed;
    const std::string stoppedNamed = "Mission stopped: " + scripts.stoppedFault;
    EXPECT_TRUE(DrawnText(trace, stoppedNamed)) << stoppedNamed;
    // Named as dropped; the failing mission flown (from NAV) before its
    // error is named.
    const long clashNamed = FirstPassWith(trace, scripts.droneNamed), flown = FirstPassWith(trace, " screen \"NAV\"");
    EXPECT_LT(clashNamed, flown);
    EXPECT_LT(flown, FirstPassWith(trace, stoppedNamed));

    const WalkLines lines = ReadWalkLines(run.output);
    ASSERT_EQ(lines.states.count(400), 1u) << run.output;
    EXPECT_EQ(lines.states.at(200).screen, "FrontHome") << "the front end stays";
    EXPECT_EQ(lines.states.at(400).screen.rfind("Front", 0), 0u) << "the failing mission ends to the front end";
}

// The lines a walk prints for its "ships" events ("ship" and "player"),
// each without its pass, by pass.
std::map<long, std::vector<std::string>> ShipReports(const std::string& output)
{
    std::map<long, std::vector<std::string>> reports;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t kind = line.starts_with("ship ") ? 5 : line.starts_with("player ") ? 7
                                                                                             : 0;
        if (kind == 0)
            continue;
        const std::size_t end = line.find(' ', kind);
        if (end == std::string::npos)
            continue;
        reports[std::atol(line.c_str() + kind)].push_back(line.substr(end + 1));
    }
    return reports;
}

// The frame on which the mission's start entered NAV in the trace; -1 when
// it did not.
long MissionStartFrame(const std::string& trace)
{
    return FirstPassWith(trace, " screen \"NAV\"");
}

// What a player sees and hears of the flight in the trace (texts drawn,
// message line, log, speech, the end state) from the mission's start (its
// entry to NAV) on, each line with its frame counted from there, up to
// `last`.
std::vector<std::string> FlightEvents(const std::string& trace, long last)
{
    const std::string entry = " screen \"NAV\"";
    const std::size_t from = trace.find(entry);
    if (from == std::string::npos)
        return {};
    const long start = std::atol(trace.c_str() + trace.rfind('\n', from) + 1);
    std::vector<std::string> events;
    std::istringstream lines(trace.substr(from));
    for (std::string line; std::getline(lines, line);) {
        const long frame = std::atol(line.c_str());
        const std::size_t word = line.find(' ');
        if (frame - start > last || word == std::string::npos)
            continue;
        const std::string what = line.substr(word + 1);
        for (const char* kind : {"text ", "message ", "log ", "speech ", "end-state "})
            if (what.starts_with(kind))
                events.push_back(std::to_string(frame - start) + " " + what);
    }
    return events;
}

// Mission 3 named on the command line, and mission 3 dropped on the front
// end, under one seed with the same inputs from the mission's first frame:
// the two flights are one. Every look lists the same ships in the same
// places, hulls and states, and the same texts are drawn, said and logged
// on the same frames. The command line's opening film holds its flight's
// first frame back: a short run finds by how many passes, so that both
// flights' inputs and looks fall on the same frames of the mission.
TEST(DroppedFiles, AMissionDroppedFliesAsTheSameMissionNamedOnTheCommandLine)
{
    ScratchFolder scratch{"droppedfiles_likecommandline"};
    constexpr unsigned kSeed = 5;
    constexpr long kDrop = 100, kLook = 25, kLast = 1200, kObjectivesClosed = 610;

    // Passes from the command-line run's start to its mission's frames:
    // the frame a "state" mark is traced on, once the film is over.
    const fs::path probe = CopyDemoData(scratch.Path() / "probe");
    std::ofstream(probe / "table.txt") << "80 state\n81 quit\n";
    const GameRun probed = RunGame({"-w", "mission03.scr"}, WalkEnvironment(probe, true, kSeed), probe);
    ASSERT_EQ(probed.exitCode, 0) << probed.output;
    const std::string probeTrace = Slurp(probe / "trace.txt");
    const long filmFrame = FrameOfState(probeTrace, 80);
    ASSERT_GT(filmFrame, 0) << "the film is over by pass 80";
    const long commandLineStart = 80 - filmFrame + MissionStartFrame(probeTrace);

    // The flight's inputs and looks by the mission's frame.
    const auto table = [&](long first) {
        std::string lines;
        for (long frame = kLook; frame <= kLast; frame += kLook)
            lines += std::to_string(first + frame) + " state\n" + std::to_string(first + frame) + " ships\n";
        lines += std::to_string(first + kObjectivesClosed) + " click CMDObjv\n";
        lines += std::to_string(first + kLast + 10) + " quit\n";
        return lines;
    };
    struct Flown {
        fs::path folder;
        long first;   // the pass of the mission's frame 0
        bool dropped; // else named on the command line
        GameRun run;
        std::string trace;
    };
    std::vector<Flown> flown = {{scratch.Path() / "commandline", commandLineStart, false, {}, {}},
                                {scratch.Path() / "dropped", kDrop + 1, true, {}, {}}};
    for (Flown& f : flown) {
        CopyDemoData(f.folder);
        std::string lines = table(f.first);
        if (f.dropped)
            lines += std::to_string(kDrop) + " drop " +
                     (f.folder / "zqk/resource/scripts/missions/mission03.scr").string() + "\n";
        std::ofstream(f.folder / "table.txt") << SortedByPass(lines);
    }
    FourAtATime(2, [&](uint32_t i) {
        const std::vector<std::string> args =
            flown[i].dropped ? std::vector<std::string>{"-w"} : std::vector<std::string>{"-w", "mission03.scr"};
        flown[i].run = RunGame(args, WalkEnvironment(flown[i].folder, true, kSeed), flown[i].folder);
        flown[i].trace = Slurp(flown[i].folder / "trace.txt");
    });
    const Flown &commandLine = flown[0], &dropped = flown[1];
    for (const Flown& f : flown) {
        SCOPED_TRACE(f.folder.filename().string());
        EXPECT_EQ(f.run.hung, "") << f.run.output;
        ASSERT_EQ(f.run.exitCode, 0) << f.run.output;
        // Each look falls on the mission's frame it is meant for.
        const long start = MissionStartFrame(f.trace);
        ASSERT_GE(start, 0);
        for (long frame = kLook; frame <= kLast; frame += kLook)
            ASSERT_EQ(FrameOfState(f.trace, f.first + frame) - start, frame) << "the look at pass " << f.first + frame;
    }

    const auto commandLineShips = ShipReports(commandLine.run.output), droppedShips = ShipReports(dropped.run.output);
    for (long frame = kLook; frame <= kLast; frame += kLook) {
        SCOPED_TRACE("the mission's frame " + std::to_string(frame));
        ASSERT_EQ(commandLineShips.count(commandLine.first + frame), 1u);
        ASSERT_EQ(droppedShips.count(dropped.first + frame), 1u);
        ASSERT_EQ(droppedShips.at(dropped.first + frame), commandLineShips.at(commandLine.first + frame));
    }
    // A flight, not a still: the raiders came on.
    const WalkLines lines = ReadWalkLines(commandLine.run.output);
    const std::map<long, ShipLine> lead = lines.Track("Raider Lead");
    ASSERT_TRUE(lead.count(commandLine.first + kLook) && lead.count(commandLine.first + kLast)) << commandLine.run.output;
    EXPECT_GT(std::abs(lead.at(commandLine.first + kLast).z - lead.at(commandLine.first + kLook).z), 1000.0);

    const std::vector<std::string> seen = FlightEvents(commandLine.trace, kLast),
                                   seenDropped = FlightEvents(dropped.trace, kLast);
    ASSERT_GT(seen.size(), 100u);
    const auto differ = std::mismatch(seen.begin(), seen.end(), seenDropped.begin(), seenDropped.end());
    EXPECT_TRUE(differ.first == seen.end() && differ.second == seenDropped.end())
        << "first difference: " << (differ.first == seen.end() ? "(none)" : *differ.first) << " from the command line, "
        << (differ.second == seenDropped.end() ? "(none)" : *differ.second) << " dropped";
}

// Distinct small models, a box each of its own size, written with our
// object writer below the data folder as "zqk/resource/shapes/drops/mNNN.lwo".
std::vector<fs::path> WriteDistinctModels(const fs::path& folder, int count)
{
    const fs::path drops = folder / "zqk/resource/shapes/drops";
    fs::create_directories(drops);
    std::vector<fs::path> models;
    for (int i = 0; i < count; ++i) {
        lwob::Object box;
        const int16_t hull = box.AddSurface({"Hull", {lwob::Colour(200, 200, 200)}});
        const float side = 100.0f + static_cast<float>(i);
        lwob::AddBox(box, {-side, -side, -side}, {side, side, side}, hull);
        char name[16];
        std::snprintf(name, sizeof name, "m%03d.lwo", i);
        const std::vector<uint8_t> bytes = lwob::Write(box);
        std::ofstream(drops / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        models.push_back(drops / name);
    }
    return models;
}

// Of the models dropped, in order, those named on screen as refused for
// want of room in the resource table.
std::vector<int> RefusedModels(const std::string& trace, int count)
{
    std::vector<int> refused;
    for (int i = 0; i < count; ++i) {
        char named[64];
        std::snprintf(named, sizeof named, "Not used (too many models dropped): m%03d.lwo", i);
        if (DrawnText(trace, named))
            refused.push_back(i);
    }
    return refused;
}

// 300 distinct models dropped on the front end, one a pass, then Instant
// Action, and the same 300 dropped again in its flight. Each model takes a
// resource record; those that would leave a mission too few are refused
// and named (at the front end's foot, then on the message line), and the
// game goes on: Instant Action starts and flies, with the front end's
// records given back at its start (its first drops are taken again), and
// its flight goes on after the drops.
TEST(DroppedFiles, ManyModelsDroppedAreRefusedNamedOnceTheResourceTableIsShortAndTheGameFliesOn)
{
    constexpr int kModels = 300;
    constexpr long kFrontDrops = 150, kLaunch = 520, kFlightDrops = 1000, kAfter = kFlightDrops + kModels + 40;
    ScratchFolder scratch{"droppedfiles_manymodels"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const std::vector<fs::path> models = WriteDistinctModels(folder, kModels);
    std::string table;
    for (int i = 0; i < kModels; ++i)
        table += std::to_string(kFrontDrops + i) + " drop " + models[static_cast<std::size_t>(i)].string() + "\n";
    table += std::to_string(kFrontDrops + kModels + 10) + " state\n" + std::to_string(kLaunch) + " click FrActSq\n" +
             std::to_string(kFlightDrops - 10) + " state\n";
    for (int i = 0; i < kModels; ++i)
        table += std::to_string(kFlightDrops + i) + " drop " + models[static_cast<std::size_t>(i)].string() + "\n";
    table += std::to_string(kAfter) + " state\n" + std::to_string(kAfter) + " ships\n" + std::to_string(kAfter + 200) +
             " state\n" + std::to_string(kAfter + 200) + " ships\n" + std::to_string(kAfter + 210) + " quit\n";
    std::ofstream(folder / "table.txt") << table;
    const GameRun run = RunGame({"-w"}, WalkEnvironment(folder, true, 1), folder);
    EXPECT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.output.find("Out of Resource Handles"), std::string::npos) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    const std::string trace = scratch.Read("trace.txt");
    const WalkLines lines = ReadWalkLines(run.output);
    const long frontChecked = kFrontDrops + kModels + 10;
    ASSERT_EQ(lines.states.count(frontChecked), 1u) << run.output;
    EXPECT_EQ(lines.states.at(frontChecked).screen, "FrontHome") << "the front end goes on";

    // On the front end and in flight alike, a first run of models is taken
    // and every one after is refused and named. The flight's drops are
    // counted in the trace from the launch on.
    const std::size_t flying = trace.find(" pass " + std::to_string(kFlightDrops - 10) + "\n");
    ASSERT_NE(flying, std::string::npos);
    const std::vector<int> onFrontEnd = RefusedModels(trace.substr(0, flying), kModels);
    const std::vector<int> inFlight = RefusedModels(trace.substr(flying), kModels);
    for (const auto& [where, refused] : {std::pair{"on the front end", onFrontEnd}, std::pair{"in flight", inFlight}}) {
        SCOPED_TRACE(where);
        ASSERT_FALSE(refused.empty()) << "some models are refused";
        EXPECT_GT(refused.front(), 0) << "the first models are taken";
        EXPECT_EQ(refused.back(), kModels - 1);
        EXPECT_EQ(refused.size(), static_cast<std::size_t>(kModels - refused.front())) << "every model after the first refused is refused";
    }
    EXPECT_EQ(inFlight.front(), onFrontEnd.front()) << "the front end's records were given back at the mission's start";

    // Instant Action flies on after the drops.
    ASSERT_EQ(lines.states.count(kAfter + 200), 1u) << run.output;
    EXPECT_NE(lines.states.at(kAfter + 200).screen.rfind("Front", 0), 0u) << "in flight, not on the front end";
    const auto ships = ShipReports(run.output);
    ASSERT_EQ(ships.count(kAfter), 1u) << run.output;
    ASSERT_EQ(ships.count(kAfter + 200), 1u);
    EXPECT_NE(ships.at(kAfter), ships.at(kAfter + 200)) << "the ships move";
}

} // namespace
