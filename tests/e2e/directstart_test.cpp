// A mission started directly from the command line plays outside any
// career: won, it leaves the captain's file as a flight of no mission of the
// table leaves it. The same short flight that wins by itself is run once
// under a name the mission table does not know and once as mission 8.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// The captain's file after a direct start of the script under `name`.
std::string CareerAfter(const fs::path& folder, const std::string& name)
{
    CopyDemoData(folder);
    const fs::path missions = folder / "zqk/resource/scripts/missions";
    if (name != "testflight98.scr")
        fs::copy_file(missions / "testflight98.scr", missions / name, fs::copy_options::overwrite_existing);
    // The flight wins by itself within a second; Q then leads through the
    // summary and the debrief to the end screen, and the table quits the
    // game on the front end.
    std::ofstream(folder / "table.txt") << "40 key Q\n80 key Q\n120 key Q\n300 quit\n";
    const GameRun run = RunGame({"-w", name}, WalkEnvironment(folder), folder);
    EXPECT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return Slurp(folder / "zqk/slot0.sav");
}

} // namespace

TEST(DirectStart, AMissionOfTheTableWonDirectlyWritesNothingIntoTheCareer)
{
    ScratchFolder scratch{"directstart"};
    const std::string outside = CareerAfter(scratch / "outside", "testflight98.scr");
    const std::string listed = CareerAfter(scratch / "listed", "mission08.scr");
    ASSERT_FALSE(outside.empty());
    EXPECT_EQ(listed, outside) << "mission 8 won by a direct start changed the captain's record";
}
