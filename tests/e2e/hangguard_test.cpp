// The walks' hang guard on programs of known behaviour, with limits scaled
// down: a loop that never ends is stopped by the processor time it spins
// up, a run that the test starves of the processor runs to its end however
// long it takes by the wall clock, and a program that waits on nothing is
// stopped for using no processor time.
#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/syscall.h>

namespace {

GameProcess LaunchShell(const std::string& script)
{
    return LaunchProgram("/bin/sh", {"-c", script}, {}, std::filesystem::temp_directory_path());
}

GameRun RunShell(const std::string& script, const HangGuard& guard)
{
    const GameProcess process = LaunchShell(script);
    EXPECT_GT(process.pid, 0);
    return FinishGame(process, guard);
}

// A shell that spins until it has used `ticks` clock ticks of processor
// time (user and system, fields 14 and 15 of its own stat), then exits.
std::string SpinFor(int ticks)
{
    return "while :; do read -r line < /proc/$$/stat; set -- $line; [ $((${14} + ${15})) -ge " +
           std::to_string(ticks) + " ] && exit 0; done";
}

} // namespace

TEST(HangGuard, ALoopThatNeverEndsIsStoppedByTheProcessorTimeItUses)
{
    const GameRun run = RunShell("while :; do :; done", {.blockedSeconds = 30, .limitSeconds = 1, .wallSeconds = 600});
    EXPECT_EQ(run.hung, "used 1 s of processor time");
    EXPECT_EQ(run.exitCode, 128 + SIGTERM);
}

// The run needs a second of processor time against a limit of two, and the
// test lets it run a fifth of the time at most (stopped 400 ms, then
// continued 100 ms, over and over): it takes five seconds or more by the
// wall clock, past the processor limit, and still ends by itself.
TEST(HangGuard, ARunStarvedOfTheProcessorRunsToItsEnd)
{
    const auto started = std::chrono::steady_clock::now();
    const GameProcess process = LaunchShell(SpinFor(100));
    ASSERT_GT(process.pid, 0);
    // A descriptor of the process itself, so that no signal reaches another
    // process given its number once it has been waited for.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, process.pid, 0));
    ASSERT_GE(handle, 0);
    auto signal = [handle](int number) { return ::syscall(SYS_pidfd_send_signal, handle, number, nullptr, 0) == 0; };
    std::thread starver([&] {
        using namespace std::chrono_literals;
        while (signal(SIGSTOP)) {
            std::this_thread::sleep_for(400ms);
            if (!signal(SIGCONT))
                break;
            std::this_thread::sleep_for(100ms);
        }
    });
    const GameRun run = FinishGame(process, {.blockedSeconds = 30, .limitSeconds = 2, .wallSeconds = 600});
    const auto took = std::chrono::steady_clock::now() - started;
    starver.join();
    ::close(handle);
    EXPECT_EQ(run.hung, "");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GT(took, std::chrono::seconds(2)) << "the run was starved past the processor limit";
}

TEST(HangGuard, ARunThatUsesNoProcessorTimeIsStoppedAsBlocked)
{
    const GameRun run = RunShell("exec sleep 600", {.blockedSeconds = 2, .limitSeconds = 600, .wallSeconds = 600});
    EXPECT_EQ(run.hung, "used no processor time for 2 s");
    EXPECT_EQ(run.exitCode, 128 + SIGTERM);
}
