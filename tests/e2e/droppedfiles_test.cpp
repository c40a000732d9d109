// Files dropped on the game's window in flight, walked in the game program
// on the dummy drivers: a LightWave object becomes the player's ship's
// model, a film plays full screen, and a mission script replaces the
// mission being flown, or is flown when dropped on the front end.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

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

} // namespace
