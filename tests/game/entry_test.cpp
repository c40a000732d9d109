// The program entry as a whole, run as real processes: the single-instance
// lock on the data folder and the exit codes of a run that cannot show a
// display.
#include "platform/film.h"
#include "platform/host.h"
#include "game/entry.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Entry : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(GameProgram())) << GameProgram(); }

    ScratchFolder scratch{"entry"};
    const fs::path& folder = scratch.Path();
};

// Two copies on one data folder, each in an environment of its own (one
// with a runtime folder, one with only a home): the second ends at once with
// a failure that names the data folder the first holds, and never gets as
// far as its display (a video driver that does not exist); once the first
// has ended, a copy starts again.
TEST_F(Entry, ASecondCopyOnTheSameDataFolderEndsNamingTheFolderWhateverItsEnvironment)
{
    CopyDemoData(folder);
    const fs::path trace = folder / "trace.txt";
    std::ofstream(folder / "table.txt") << "5 hold\n";
    fs::create_directories(folder / "run");
    fs::create_directories(folder / "home");
    const GameProcess first =
        LaunchGame({"-w"},
                   {"XDG_RUNTIME_DIR=" + (folder / "run").string(), "SDL_VIDEODRIVER=dummy",
                    "SDL_AUDIODRIVER=dummy", "KELVANDRIST_UNPACED=1",
                    "KELVANDRIST_INPUT=" + (folder / "table.txt").string(), "KELVANDRIST_TRACE=" + trace.string()},
                   folder);
    ASSERT_GT(first.pid, 0);
    // The first copy holds its lock once its trace has begun.
    const auto start = std::chrono::steady_clock::now();
    while (!fs::exists(trace) || fs::file_size(trace) == 0) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(5)) << "the first copy never started";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    const std::vector<std::string> env{"XDG_RUNTIME_DIR", "HOME=" + (folder / "home").string(),
                                       "SDL_VIDEODRIVER=no_such_driver"};
    GameRun second = FinishGame(LaunchGame({"-w", "testflight98.scr"}, env, folder), HangGuard{});
    EXPECT_EQ(second.hung, "") << "the second copy waits for the first";
    EXPECT_NE(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("another copy of the game runs on the data folder " +
                                 fs::canonical(folder).string() + ";"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("no display"), std::string::npos) << second.output;

    ::kill(first.pid, SIGKILL);
    FinishGame(first);
    GameRun again = RunGame({"-w", "testflight98.scr"}, env, folder);
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.output.find("no display"), std::string::npos) << again.output;
}

// The lock needs nothing of the user's home or runtime folder: with a home
// that cannot be written, or none, and no runtime folder, the game runs.
TEST_F(Entry, StartsWithAHomeItCannotWriteOrNoneAndNoRuntimeFolder)
{
    CopyDemoData(folder);
    std::ofstream(folder / "table.txt") << "30 quit\n";
    const fs::path home = folder / "readonlyhome";
    fs::create_directories(home);
    fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec);
    for (const std::string& homeSetting : {std::string("HOME"), "HOME=" + home.string()}) {
        SCOPED_TRACE(homeSetting);
        const GameRun run = RunGame({"-w"},
                                    {homeSetting, "XDG_RUNTIME_DIR", "XDG_CACHE_HOME",
                                     "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                     "KELVANDRIST_INPUT=" + (folder / "table.txt").string()},
                                    folder);
        EXPECT_EQ(run.exitCode, 0) << run.output;
    }
    fs::permissions(home, fs::perms::owner_all);
}

// A data folder the game cannot open is named with the system's reason.
TEST_F(Entry, ADataFolderThatCannotBeLockedIsNamedWithTheReason)
{
    const fs::path closed = folder / "closed";
    fs::create_directories(closed);
    // Entered but not read: by its owner, or by nobody when the test runs as
    // the superuser, whom permissions do not stop.
    fs::permissions(closed, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
                                fs::perms::others_exec);
    fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
    const GameRun run =
        FinishGame(LaunchGame({"-w"}, {"SDL_VIDEODRIVER=dummy"}, closed, ::geteuid() == 0 ? 65534 : -1));
    fs::permissions(closed, fs::perms::owner_all);
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("cannot take the single-instance lock on the data folder " + closed.string() +
                              ": Permission denied"),
              std::string::npos)
        << run.output;
}

TEST_F(Entry, RunsAndEndsCleanlyOnTheDummyDisplay)
{
    // On the demo data the frame loop runs until the window is closed;
    // closing it ends the program through shut-down with exit code 0.
    CopyDemoData(folder);
    std::ofstream(folder / "table.txt") << "30 quit\n";
    GameRun run = RunGame({"-w,-16"},
                          {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                           "KELVANDRIST_INPUT=" + (folder / "table.txt").string()},
                          folder);
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(Entry, IntroPlaysTheFilmFromTheCdDriveToTheEndAndExitsZero)
{
    const fs::path disc = folder / "disc";
    fs::create_directories(disc);
    const std::vector<std::vector<uint8_t>> frames(5, std::vector<uint8_t>(64 * 32 * 3, 200));
    ASSERT_TRUE(platform::WriteAviFile((disc / "intro.avi").c_str(), 64, 32, 10, frames));
    const std::vector<std::string> env{"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                       "KELVANDRIST_DRIVES=E=" + disc.string() + ":cdrom"};
    const auto start = std::chrono::steady_clock::now();
    GameRun run = RunGame({"-w,-intro"}, env, folder);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Five frames at ten a second: it played, and ended by itself.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));

    // No drive holds the film: nothing to play, and the program ends at
    // once, silently and with 0, as when the film has run.
    fs::remove(disc / "intro.avi");
    run = RunGame({"-w,-intro"}, env, folder);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("start-up failed"), std::string::npos) << run.output;
}

} // namespace
