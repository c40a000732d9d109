// Runs the game program as a real process, for the tests of the program as
// a whole.
#pragma once

#include <algorithm>
#include <iterator>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

struct GameRun {
    int exitCode = -1;
    std::string output; // standard output and error together
    std::string hung;   // why the hang guard stopped it, or empty
};

// What makes a run a hang, as opposed to a slow run on a busy machine: the
// game used no processor time at all for `blockedSeconds` (it waits on
// something that never comes, such as the open of a FIFO nobody writes), or
// it used `limitSeconds` of processor time in all (a loop that never ends).
// The total counts the game's own processor time, not the wall clock's: a
// run that other work starves of the processor takes longer by the wall
// but no more processor time, and is not taken for a hang; a loop spins
// its processor time up however loaded the machine. The wall clock stops a
// run only at `wallSeconds`, a last resort far beyond (six times the
// processor limit) for a run that creeps on with a tick now and then. All
// lie far above what any run needs; a test that means to end a game that
// would run on ends it through its input table's "quit".
struct HangGuard {
    int blockedSeconds = 30;
    int limitSeconds = 600; // of the game's processor time
    int wallSeconds = 3600; // by the wall clock
};

inline std::filesystem::path GameProgram()
{
    // Test programs sit in tests/ of the build folder, the game beside it.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "Kelvandrist";
}

// A game process started and not yet waited for; its standard output and
// error come through `output`.
struct GameProcess {
    pid_t pid = -1;
    int output = -1;
};

// Starts `program` with its arguments and extra environment (NAME=value in
// place of the test's own; a NAME alone unsets it), in `folder`;
// with `runAsUser` (a user id), as that user, as far as the test may.
// Tests start several games at once from threads, so the child does nothing
// between fork and exec that could take a lock another thread held at the
// fork (no allocation, no environment edits): the program's path, its
// arguments and its whole environment are made before the fork.
inline GameProcess LaunchProgram(const std::filesystem::path& path, const std::vector<std::string>& args,
                                 const std::vector<std::string>& env, const std::filesystem::path& folder,
                                 int runAsUser = -1)
{
    const std::string program = path.string();
    const std::string where = folder.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The test's environment with each given NAME=value in place of its own,
    // and without each NAME given alone.
    std::vector<char*> envp;
    auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; ++e)
        if (std::none_of(env.begin(), env.end(), [&](const std::string& given) { return nameOf(given) == nameOf(*e); }))
            envp.push_back(*e);
    for (const std::string& given : env)
        if (given.find('=') != std::string::npos)
            envp.push_back(const_cast<char*>(given.c_str()));
    envp.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        if (::chdir(where.c_str()) != 0)
            ::_exit(127);
        if (runAsUser >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(runAsUser)) != 0 ||
                               ::setuid(static_cast<uid_t>(runAsUser)) != 0))
            ::_exit(126);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        return {};
    }
    return {pid, out[0]};
}

// Starts the game program as LaunchProgram does.
inline GameProcess LaunchGame(const std::vector<std::string>& args, const std::vector<std::string>& env,
                              const std::filesystem::path& folder, int runAsUser = -1)
{
    return LaunchProgram(GameProgram(), args, env, folder, runAsUser);
}

// The processor time the process has used so far, in clock ticks; -1 when
// it has gone.
inline long ProcessorTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command's name, in parentheses, may hold blanks: count the fields
    // after its closing one. User and system time are the 12th and 13th.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    long user = 0, system = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i == 12)
            user = std::stol(field);
        else if (i == 13)
            system = std::stol(field);
    return fields ? user + system : -1;
}

// Where each thread of a hung game waits, for the failure's message: the
// debugger's backtraces where one is installed, else each thread's kernel
// wait channel.
inline std::string StacksOf(pid_t pid)
{
    const std::string command = "timeout 60 gdb -p " + std::to_string(pid) +
                                " -batch -nx -ex 'thread apply all bt 25' 2>/dev/null";
    std::string stacks;
    if (FILE* gdb = ::popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, gdb))
            stacks += line;
        ::pclose(gdb);
    }
    if (stacks.find("Thread") == std::string::npos) {
        std::error_code error;
        const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            std::ifstream wchan(task.path() / "wchan");
            std::string channel;
            std::getline(wchan, channel);
            stacks += "thread " + task.path().filename().string() + " waits in " + channel + "\n";
        }
    }
    return stacks;
}

// Reads the game's output to its end and waits for it to exit, stopping it
// as a hang when the guard says it is one: asked to end first (SIGTERM),
// killed when even that goes unheard for the guard's blocked time.
inline GameRun FinishGame(const GameProcess& game, const HangGuard& guard = {})
{
    GameRun run;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastWork = start, askedAt = start;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    long ticks = ProcessorTicks(game.pid);
    bool killed = false;
    char buffer[512];
    for (;;) {
        pollfd readable{game.output, POLLIN, 0};
        const int ready = ::poll(&readable, 1, 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0) {
            const ssize_t n = ::read(game.output, buffer, sizeof buffer);
            if (n <= 0)
                break;
            run.output.append(buffer, static_cast<std::size_t>(n));
        }
        const auto now = Clock::now();
        const long used = ProcessorTicks(game.pid);
        if (used != ticks) {
            ticks = used;
            lastWork = now;
        }
        auto seconds = [&](Clock::time_point since) {
            return std::chrono::duration_cast<std::chrono::seconds>(now - since).count();
        };
        if (run.hung.empty()) {
            if (seconds(lastWork) >= guard.blockedSeconds) {
                run.hung = "used no processor time for " + std::to_string(guard.blockedSeconds) + " s";
                run.output += "\n--- where the hung game waits ---\n" + StacksOf(game.pid);
            } else if (ticks >= 0 && ticks / ticksPerSecond >= guard.limitSeconds)
                run.hung = "used " + std::to_string(guard.limitSeconds) + " s of processor time";
            else if (seconds(start) >= guard.wallSeconds)
                run.hung = "still running after " + std::to_string(guard.wallSeconds) + " s";
            if (!run.hung.empty()) {
                ::kill(game.pid, SIGTERM);
                askedAt = now;
            }
        } else if (!killed && seconds(askedAt) >= guard.blockedSeconds) {
            ::kill(game.pid, SIGKILL);
            killed = true;
        }
    }
    ::close(game.output);
    int status = 0;
    ::waitpid(game.pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Runs the game with its arguments and extra environment, in `folder`, to
// its end, under the hang guard.
inline GameRun RunGame(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::filesystem::path& folder,
                       const HangGuard& guard = {})
{
    const GameProcess game = LaunchGame(args, env, folder);
    if (game.pid <= 0)
        return {};
    return FinishGame(game, guard);
}

// The lines of a run's output that name a file's leaf, whatever its case
// (the game names data files with the case its scripts give them).
inline std::vector<std::string> LinesNaming(const std::string& output, const std::string& leaf)
{
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (lower(line).find(lower(leaf)) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// A walk's environment on the dummy drivers: the game runs unpaced at a fixed frame time of 0.05 s and reads its input
// table from folder/table.txt; with `trace`, it writes its trace to
// folder/trace.txt; with a seed, its random numbers start from that seed.
inline std::vector<std::string> WalkEnvironment(const std::filesystem::path& folder, bool trace = false,
                                                unsigned seed = 0)
{
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy",
                                    "SDL_AUDIODRIVER=dummy", "KELVANDRIST_UNPACED=1", "KELVANDRIST_FRAME_SECONDS=0.05",
                                    "KELVANDRIST_INPUT=" + (folder / "table.txt").string()};
    if (trace)
        env.push_back("KELVANDRIST_TRACE=" + (folder / "trace.txt").string());
    if (seed != 0)
        env.push_back("KELVANDRIST_SEED=" + std::to_string(seed));
    return env;
}

// A text as the trace writes it, between double quotes with its line
// breaks and backslashes escaped, as it was drawn.
inline std::string TraceUnquote(const std::string& quoted)
{
    std::string text;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 2 < quoted.size()) {
            ++i;
            text += quoted[i] == 'n' ? '\n' : quoted[i];
        } else {
            text += quoted[i];
        }
    }
    return text;
}

// The key commands a walk's trace says were carried out, by the input
// table's pass they followed (its "state" marks).
inline std::multimap<long, int> TracedCommands(const std::filesystem::path& trace)
{
    std::multimap<long, int> out;
    std::ifstream in(trace);
    const std::regex pass(R"(^\d+ pass (\d+)$)"), command(R"(^\d+ command (\d+)$)");
    long at = -1;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, pass))
            at = std::stol(m[1]);
        else if (std::regex_match(line, m, command))
            out.emplace(at, std::stoi(m[1]));
    }
    return out;
}

// Runs `fly(i)` for i from 0 to count - 1, four game runs at a time (a walk
// flown under several seeds).
template <class Fly>
void FourAtATime(uint32_t count, Fly fly)
{
    constexpr uint32_t kAtOnce = 4;
    for (uint32_t first = 0; first < count; first += kAtOnce) {
        std::vector<std::thread> runs;
        for (uint32_t i = first; i < std::min(count, first + kAtOnce); ++i)
            runs.emplace_back([&fly, i] { fly(i); });
        for (std::thread& run : runs)
            run.join();
    }
}

// Whether a file of the data tree is one the game writes as it runs (the
// log, careers, screenshots and smoothing caches, and the temporaries
// "<name>.tmp<letters>" it writes them through), which tests that run in
// the source folder's tree may have left there or be writing now.
inline bool WrittenByTheGame(const std::filesystem::path& relative)
{
    const std::string name = relative.filename().string();
    const std::string parent = relative.parent_path().generic_string();
    return relative.extension() == ".smg" || name.find(".tmp") != std::string::npos || relative == "debug.txt" ||
           relative == "zqk/state.inf" ||
           (parent == "zqk" && name.rfind("slot", 0) == 0 && relative.extension() == ".sav") ||
           (parent == "zqk/resource/art/screens" && name.rfind("t", 0) == 0 && relative.extension() == ".pcx");
}

// A copy of the source folder's demo data tree, as it is shipped, in
// `folder` (the game writes its log and career files where it runs);
// returns the folder.
inline std::filesystem::path CopyDemoData(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    const fs::path data = fs::path(KV_SOURCE_DIR) / "data";
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data)) {
        const fs::path relative = entry.path().lexically_relative(data);
        std::error_code error;
        if (WrittenByTheGame(relative))
            continue;
        if (entry.is_directory(error))
            fs::create_directories(folder / relative);
        else if (!error)
            fs::copy_file(entry.path(), folder / relative, fs::copy_options::overwrite_existing);
    }
    return folder;
}
