// The crew's talk clips in the comms arm: the demo data holds every clip the
// arm may ask for of the weapons officer, the engineer and the navigator,
// and in the stations' show the weapons officer's call plays his own clips
// in the arm (none is named as missing).
#include "screens/bridge.h"

#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace fs = std::filesystem;

TEST(TalkClips, TheDemoDataHoldsEveryClipOfTheCrewThatSpeaksInTheArm)
{
    const fs::path video = fs::path(KV_SOURCE_DIR) / "data/zqk/resource/video";
    for (int32_t speaker = 1; speaker <= 3; ++speaker)
        for (int32_t clip = 0; clip < 13; ++clip) {
            const char* name = SpeakerClipName(speaker, clip);
            ASSERT_NE(name, nullptr) << speaker << " " << clip;
            // The arm names its clips from the video folder, a backslash first.
            EXPECT_TRUE(fs::is_regular_file(video / (name + 1))) << name;
        }
}

TEST(TalkClips, TheWeaponsOfficersCallPlaysHisClipsInTheArm)
{
    ScratchFolder scratch{"talkclips_walk"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    std::ofstream(folder / "table.txt") << "200 quit\n";
    const GameRun run = RunGame({"-w", "stationshow96.scr"}, WalkEnvironment(folder, true), folder);
    ASSERT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("w_lookup.smk"), std::string::npos) << run.output;
    const std::string trace = Slurp(folder / "trace.txt");
    EXPECT_NE(trace.find(" clip \"\\\\w_lookup.smk\""), std::string::npos) << "he looks up as he calls";
    EXPECT_NE(trace.find(" clip \"\\\\w_work"), std::string::npos) << "and works on";
}
