// What goes wrong with the player's files is told where the player looks,
// and told once: a damaged screen layout and options that cannot be saved
// at the front end's foot, a screenshot that cannot be written on the
// bridge's message line, a smoothing cache or a document's picture that
// cannot be used in one line. Walked in the game program on the dummy
// drivers, on a copy of the demo data.
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// How many of the lines name the text.
std::size_t Count(const std::vector<std::string>& lines, const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A front end whose roster and timeline screens are gone with their layout
// file: the player is told at the screen's foot which file is damaged.
TEST(PlayerNotices, ADamagedFrontEndLayoutIsToldOnTheFrontEnd)
{
    ScratchFolder scratch{"notice_layout"};
    const fs::path folder = CopyDemoData(scratch.Path());
    fs::resize_file(folder / "zqk/resource/scripts/gui/front.gui", 0);
    std::ofstream(folder / "table.txt") << "60 shot " << (folder / "home.ppm").string() << "\n70 quit\n";
    const GameRun run = RunGame({"-w"}, WalkEnvironment(folder, true), folder);
    ASSERT_EQ(run.exitCode, 0) << run.hung << run.output;
    const std::vector<std::string> trace = Lines(scratch.Read("trace.txt"));
    EXPECT_GE(Count(trace, R"("Screens damaged: zqk\\resource\\scripts\\gui\\front.gui: empty")"), 1u)
        << scratch.Read("trace.txt");
}

// A data folder the player may only read (run as nobody when the test is
// the superuser, whom permissions do not stop): the game starts on it; the
// options left with a change are not saved, and the front end says so; F12
// pressed three times in flight says once, on the message line, that no
// shot can be written there; the smoothing caches of the mission's objects,
// which cannot be written either, are named once.
class ReadOnlyDataFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = CopyDemoData(scratch.Path() / "data");
        // A changed option, so that leaving the options screen writes.
        std::ofstream(folder / "Kelvandrist.ini", std::ios::app) << "INIT_VAR \"nebula\" 0\n";
        for (const auto& entry : fs::recursive_directory_iterator(scratch.Path()))
            if (!entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
        fs::permissions(scratch.Path(), fs::perms::all, fs::perm_options::add);
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_directory() && !entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                fs::perm_options::remove);
        fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    void TearDown() override
    {
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_directory() && !entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    }
    // The walk's table and trace lie beside the data folder, which takes no
    // file.
    GameRun Walk(const std::vector<std::string>& args, const std::string& table)
    {
        std::ofstream(scratch.Path() / "table.txt") << table;
        fs::permissions(scratch.Path() / "table.txt", fs::perms::all, fs::perm_options::add);
        const GameProcess game =
            LaunchGame(args, WalkEnvironment(scratch.Path(), true), folder, ::geteuid() == 0 ? 65534 : -1);
        return game.pid > 0 ? FinishGame(game) : GameRun{};
    }
    ScratchFolder scratch{"notice_readonly"};
    fs::path folder;
};

TEST_F(ReadOnlyDataFolder, OptionsThatCannotBeSavedAreToldOnTheFrontEnd)
{
    const GameRun run = Walk({"-w"}, "100 click FrSysSq\n"
                                     "250 click SystemExit\n"
                                     "300 state\n"
                                     "310 shot " +
                                         (scratch.Path() / "options.ppm").string() +
                                         "\n"
                                         "320 quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.hung << run.output;
    EXPECT_EQ(Count(Lines(run.output), "Options not saved: Kelvandrist.ini: Permission denied"), 1u) << run.output;
    const std::string trace = scratch.Read("trace.txt");
    const std::size_t after = trace.find(" pass 300");
    ASSERT_NE(after, std::string::npos) << trace;
    EXPECT_NE(trace.find(R"("Options not saved: Kelvandrist.ini: Permission denied")", after), std::string::npos)
        << trace.substr(after);
}

TEST_F(ReadOnlyDataFolder, AScreenshotAndASmoothingCacheThatCannotBeWrittenAreNamedOnce)
{
    const GameRun run = Walk({"-w", "mission01.scr"}, "610 click CMDObjv\n"
                                                      "620 key F12\n"
                                                      "640 key F12\n"
                                                      "660 key F12\n"
                                                      "670 shot " +
                                                          (scratch.Path() / "flight.ppm").string() +
                                                          "\n"
                                                          "700 quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.hung << run.output;
    const std::vector<std::string> output = Lines(run.output);
    EXPECT_EQ(Count(output, "Screenshot not saved: "), 1u) << run.output;
    EXPECT_EQ(Count(output, "cannot save smoothing info"), 1u) << run.output;
    const std::vector<std::string> trace = Lines(scratch.Read("trace.txt"));
    EXPECT_EQ(Count(trace, " message \"Screenshot not saved: "), 1u) << scratch.Read("trace.txt");
}

// A page whose picture cannot be read (a folder in its file's place), shown
// for a hundred frames: the picture is named once, and the page is shown
// without it.
TEST(PlayerNotices, ADocumentsPictureThatCannotBeReadIsNamedOnce)
{
    ScratchFolder scratch{"notice_picture"};
    const fs::path folder = CopyDemoData(scratch.Path());
    const fs::path docs = folder / "zqk/resource/text/docs";
    std::string home = scratch.Read("zqk/resource/text/docs/home.htm");
    const std::size_t rule = home.find("<HR>");
    ASSERT_NE(rule, std::string::npos);
    home.insert(rule, "<IMG SRC=\"m04chart.pcx\"><BR>\n");
    std::ofstream(docs / "home.htm", std::ios::binary | std::ios::trunc) << home;
    fs::remove(docs / "m04chart.pcx");
    fs::create_directory(docs / "m04chart.pcx");
    std::ofstream(folder / "table.txt") << "610 click CMDObjv\n"
                                           "650 click CMDDoc\n"
                                           "750 state\n"
                                           "760 quit\n";
    const GameRun run = RunGame({"-w", "mission01.scr"}, WalkEnvironment(folder, true), folder);
    ASSERT_EQ(run.exitCode, 0) << run.hung << run.output;
    EXPECT_NE(run.output.find("state 750 screen=COM "), std::string::npos) << run.output;
    EXPECT_EQ(LinesNaming(run.output, "m04chart.pcx").size(), 1u) << run.output;
    EXPECT_NE(scratch.Read("trace.txt").find("Welcome"), std::string::npos);
}

} // namespace
