// The start-up scripts as an editor may save them, without the line feed
// at the end of their last line: the game, started on each initialisation
// and key-binding script of the demo so saved, flies the test flight as it
// does on the whole file. The game program runs on the dummy drivers, on a
// copy of the demo data; its trace and its ships' lines are compared with a
// run on the whole file. (That the key map is the same is checked with the
// key-binding statements.)
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ScriptRow {
    const char* name;
    const char* path;    // below the data folder
    const char* switch_; // that makes the game run it; "" for none
};
constexpr ScriptRow kScripts[] = {
    {"English", "zqk/resource/scripts/init/init.scr", ""},
    {"French", "zqk/resource/scripts/init/init_frn.scr", "-french"},
    {"German", "zqk/resource/scripts/init/init_ger.scr", "-german"},
    {"Keys", "zqk/resource/scripts/init/keybind2.scr", ""},
    {"OldKeys", "zqk/resource/scripts/init/keybind.scr", "-oldkeys"},
};

void PrintTo(const ScriptRow& row, std::ostream* out)
{
    *out << row.path;
}

struct Flight {
    GameRun run;
    std::string trace;
    std::string lines; // the game's output but for lines naming its folder
};

// The test flight with the script's text in place of the file, its ships
// listed before it ends.
Flight Fly(const fs::path& folder, const ScriptRow& row, const std::string& text)
{
    CopyDemoData(folder);
    std::ofstream(folder / row.path, std::ios::binary | std::ios::trunc) << text;
    std::ofstream(folder / "table.txt") << "10 ships\n";
    std::vector<std::string> args = {"-w"};
    if (*row.switch_)
        args.push_back(row.switch_);
    args.push_back("testflight98.scr");
    Flight flight;
    const std::vector<std::string> env = WalkEnvironment(folder, true, 1);
    flight.run = RunGame(args, env, folder);
    std::ifstream in(folder / "trace.txt", std::ios::binary);
    flight.trace.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::istringstream output(flight.run.output);
    for (std::string line; std::getline(output, line);)
        if (line.find(folder.string()) == std::string::npos)
            flight.lines += line + "\n";
    return flight;
}

// Where two texts first differ, for a failure's message: the line of each.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::istringstream left(a), right(b);
    std::string l, r;
    for (int line = 1;; ++line) {
        const bool moreLeft = static_cast<bool>(std::getline(left, l));
        const bool moreRight = static_cast<bool>(std::getline(right, r));
        if (!moreLeft && !moreRight)
            return "no difference";
        if (!moreLeft || !moreRight || l != r)
            return "line " + std::to_string(line) + ": \"" + (moreLeft ? l : "(end)") + "\" against \"" +
                   (moreRight ? r : "(end)") + "\"";
    }
}

class ScriptWithoutItsLastLineFeed : public ::testing::TestWithParam<ScriptRow> {
protected:
    ScratchFolder scratch{std::string("startscripts_") + GetParam().name};
};

TEST_P(ScriptWithoutItsLastLineFeed, StartsTheGameAsTheWholeFileDoes)
{
    const ScriptRow& row = GetParam();
    std::string whole;
    {
        std::ifstream in(fs::path(KV_SOURCE_DIR) / "data" / row.path, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(whole.size(), 2u);
    ASSERT_EQ(whole.back(), '\n');
    const std::string unended = whole.substr(0, whole.size() - 1);

    Flight asWhole, asSaved;
    std::thread a([&] { asWhole = Fly(scratch / "whole", row, whole); });
    asSaved = Fly(scratch / "unended", row, unended);
    a.join();

    ASSERT_EQ(asWhole.run.exitCode, 0) << asWhole.run.hung << asWhole.run.output;
    ASSERT_EQ(asSaved.run.exitCode, 0) << asSaved.run.hung << asSaved.run.output;
    EXPECT_EQ(asSaved.run.output.find("cut short"), std::string::npos) << asSaved.run.output;
    EXPECT_NE(asWhole.trace.find(" screen \"NAV\""), std::string::npos) << "the flight never began";
    EXPECT_TRUE(asSaved.trace == asWhole.trace) << FirstDifference(asSaved.trace, asWhole.trace);
    EXPECT_TRUE(asSaved.lines == asWhole.lines) << FirstDifference(asSaved.lines, asWhole.lines);
    EXPECT_NE(asWhole.lines.find("ship 10 Vorn"), std::string::npos) << asWhole.run.output;
}

INSTANTIATE_TEST_SUITE_P(EachStartScript, ScriptWithoutItsLastLineFeed, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<ScriptRow>& info) { return std::string(info.param.name); });

} // namespace
