// The command lines of the tools, run as programs: each answers "--help"
// with its usage and writes nothing; a command line it cannot take is its
// usage and exit code 2, with nothing written; an input it cannot use or an
// output folder it cannot make is named, with exit code 1.
#include "system/res/slab.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int status = -1; // exit code, -1 when it did not exit by itself
    std::string out, err;
};

// Runs a program with the arguments (quoted as given) in `folder`.
ToolRun RunProgram(const ScratchFolder& scratch, const fs::path& folder, const std::string& program,
                   const std::string& arguments)
{
    // Arguments are pasted in unquoted, so the shell splits them: "a b" reaches the tool as two
    // arguments. The cd makes relative paths resolve in folder and puts anything the tool writes
    // there, where Contents looks. If folder is missing, the && stops the tool from running.
    // Output goes to files in scratch, outside work, so the capture files never appear in
    // Contents(work). timeout caps a hung tool at 600 seconds.
    const std::string command = "cd '" + folder.string() + "' && timeout 600 " + program + " " + arguments +
                                " >'" + (scratch / "out.txt").string() + "' 2>'" + (scratch / "err.txt").string() +
                                "'";
    // std::system returns a wait status. WEXITSTATUS is only meaningful when WIFEXITED holds, so a
    // shell ended by a signal leaves status at -1, which fails every test expecting 0, 1 or 2.
    const int status = std::system(command.c_str());
    ToolRun run;
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    // Each run's > redirection truncates both files, so out and err hold only this run's text.
    run.out = scratch.Read("out.txt");
    run.err = scratch.Read("err.txt");
    return run;
}

// Runs a tool program built from tools/.
ToolRun RunTool(const ScratchFolder& scratch, const fs::path& folder, const std::string& tool,
                const std::string& arguments)
{
    // The tool path is quoted as one word so a build folder with spaces still works; the arguments
    // are still split by the shell.
    return RunProgram(scratch, folder, "'" + (fs::path(KV_TOOLS_DIR) / tool).string() + "'", arguments);
}

// Paths are relative to folder and listed in directory-iteration order, which is unspecified.
// Callers therefore compare only against an empty list or a single entry.
std::vector<std::string> Contents(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    return names;
}

constexpr const char* kTools[] = {"demodata", "filmfixtures", "lwobmake", "resfixtures", "script_dump",
                                  "script_run", "slabpack", "ttfmake", "universe", "world_run"};

class ToolCommands : public ::testing::Test {
protected:
    // ScratchFolder gives each test its own folder; work is the tools' working directory. SetUp
    // must create work, or every cd fails.
    ScratchFolder scratch{"toolcommands"};
    const fs::path work = scratch / "work";
    void SetUp() override { fs::create_directories(work); }
};

TEST_F(ToolCommands, EveryToolAnswersHelpWithItsUsageAndWritesNothing)
{
    for (const char* tool : kTools)
        for (const char* help : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(tool) + " " + help);
            const ToolRun run = RunTool(scratch, work, tool, help);
            EXPECT_EQ(run.status, 0) << run.err;
            // rfind(prefix, 0) == 0 is a starts-with test: the usage must open stdout and be
            // followed by a space, as in "usage: universe ...".
            EXPECT_EQ(run.out.rfind(std::string("usage: ") + tool + " ", 0), 0u) << run.out;
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(Contents(work), std::vector<std::string>{});
        }
}

TEST_F(ToolCommands, EveryScriptOfToolsAnswersHelpWithItsUsage)
{
    int scripts = 0;
    // Scripts are found by extension alone and run through bash or python3, so they need no
    // executable bit. Only stdout and the folder are checked for them, not stderr.
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(KV_SOURCE_DIR) / "tools")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".sh" && extension != ".py")
            continue;
        ++scripts;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string runner = extension == ".sh" ? "bash" : "python3";
        const ToolRun run = RunProgram(scratch, work, runner + " '" + entry.path().string() + "'", "--help");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.rfind("usage: ", 0), 0u) << run.out;
        EXPECT_EQ(Contents(work), std::vector<std::string>{});
    }
    // This guards against the loop passing with nothing checked when no script is found.
    EXPECT_GT(scripts, 0);
}

TEST_F(ToolCommands, ACommandLineAToolCannotTakeIsItsUsageAndWritesNothing)
{
    const struct {
        const char* tool;
        const char* arguments;
    } wrong[] = {
        {"universe", "--out"},         // an option it does not have, not a file name
        {"universe", "a b"},           // one output at most
        {"ttfmake", "-o"},             //
        {"demodata", ""},              // a data folder is needed
        {"lwobmake", "--seeds"},       // and a folder for the seeds
        {"lwobmake", "a b"},           //
        {"slabpack", "-x FOLDER"},     //
        {"filmfixtures", "out other"}, // neither "seeds" nor "demo"
        {"script_dump", "-C"},         //
        {"resfixtures", "--folder x"}, //
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(std::string(w.tool) + " " + w.arguments);
        const ToolRun run = RunTool(scratch, work, w.tool, w.arguments);
        // Unlike --help, a rejected command line must exit with 2 and print the usage on stderr,
        // not stdout.
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err.rfind(std::string("usage: ") + w.tool + " ", 0), 0u) << run.err;
        EXPECT_EQ(Contents(work), std::vector<std::string>{});
    }
}

TEST_F(ToolCommands, AnOutputFolderThatCannotBeMadeIsNamedWithExitCodeOne)
{
    // A file stands where the folder would be made.
    scratch.Write("work/afile", "not a folder\n");
    const struct {
        const char* tool;
        const char* arguments;
        const char* folder; // named in the message
    } cases[] = {
        {"lwobmake", "afile", "afile/zqk/resource/shapes"},
        {"lwobmake", "--seeds afile/seeds", "afile/seeds"},
        {"demodata", "afile", "afile/zqk/resource"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
        const ToolRun run = RunTool(scratch, work, c.tool, c.arguments);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(std::string(c.tool) + ": cannot make the folder " + c.folder + ": "),
                  std::string::npos)
            << run.err;
        // This fails if the tool aborted on an uncaught exception instead of reporting the error
        // itself.
        EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
        // Only the planted file may remain; a partly made folder would show up here.
        EXPECT_EQ(Contents(work), std::vector<std::string>{"afile"});
    }
}

TEST_F(ToolCommands, SlabpackListsALibraryAndRefusesAFileThatIsNone)
{
    scratch.Write("work/folder/a.txt", "alpha\n");
    scratch.Write("work/folder/ships/b.lwo", "FORM");
    ToolRun run = RunTool(scratch, work, "slabpack", "lib.slb folder");
    ASSERT_EQ(run.status, 0) << run.err;
    run = RunTool(scratch, work, "slabpack", "-l lib.slb");
    EXPECT_EQ(run.status, 0) << run.err;
    // Columns are offset and size: a.txt's 6 bytes start right after the 12-byte header, at 12,
    // and b.lwo's 4 bytes start at 12 + 6 = 18. Names are stored with a leading backslash and
    // backslash separators.
    EXPECT_EQ(run.out, "        12          6 \\a.txt\n"
                       "        18          4 \\ships\\b.lwo\n");

    // Little-endian: count at 4, directory offset at 8.
    const std::string library = scratch.Read("work/lib.slb");
    // The directory sits straight after the data, at 12 + 6 + 4 = 22 if the header is 12 bytes.
    constexpr std::size_t kDirectory = kSlabHeaderSize + 6 + 4; // after the two files' bytes
    std::string outside = library;
    // Byte 1 of the little-endian offset field at entry byte 64 is worth 256, so this moves the
    // data start from 12 to 268, past the file's end.
    outside[kDirectory + 64 + 1] = 1; // the first entry's data at 12 + 256, past the end
    std::string unnamed = library;
    // A zero first byte leaves the first entry's name empty.
    unnamed[kDirectory] = 0; // the first entry's name starts with its end
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"a star catalogue: zeros", std::string(180, '\0'), "is not a slab library: it lists no entries but holds 180 bytes"},
        {"shorter than the header", "SLB", "is not a slab library: shorter than its 12-byte header"},
        {"text", "FORM and more text than a header\n", "is not a slab library: its directory at"},
        {"directory past the end", library.substr(0, library.size() - 1), "has a damaged directory"},
        {"data outside the file", outside, "has a damaged directory: entry 1 lies outside the file"},
        {"a nameless entry", unnamed, "has a damaged directory: entry 1 has no name"},
    };
    // Every case reuses bad.slb and must fail with exit 1, print nothing on stdout, and start
    // stderr with the file name followed by the case's message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.Write("work/bad.slb", c.bytes);
        run = RunTool(scratch, work, "slabpack", "-l bad.slb");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind(std::string("slabpack: bad.slb ") + c.message, 0), 0u) << run.err;
    }
    run = RunTool(scratch, work, "slabpack", "-l absent.slb");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "slabpack: cannot read absent.slb: not found\n");
}

TEST_F(ToolCommands, ScriptDumpGivenAPathSaysHowNamesAreLookedUpAndPrintsNoSymbols)
{
    const fs::path data = fs::path(KV_SOURCE_DIR) / "data";
    // -C names the data folder that script names are resolved below; a successful dump includes a
    // symbols section.
    ToolRun run = RunTool(scratch, work, "script_dump", "-C '" + data.string() + "' testflight98.scr");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("symbols:\n"), std::string::npos);

    // A modder's own script, given by its path from where the tool runs.
    scratch.Write("work/mods/mine.scr", "SCENEITEM ship\n");
    // mods/mine.scr exists relative to work but is looked up below the data folder instead. So it
    // is not found, and the error adds the hint about how names are looked up.
    run = RunTool(scratch, work, "script_dump", "mods/mine.scr");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.find("symbols:"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.rfind("script_dump: cannot open mods/mine.scr: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("(a name is looked up as the game looks it up, below the data folder that -C gives)\n"),
              std::string::npos)
        << run.err;

    // A -C folder that does not exist fails before any script is opened.
    run = RunTool(scratch, work, "script_dump", "-C absent m01.scr");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("script_dump: cannot enter absent: ", 0), 0u) << run.err;
}

} // namespace
