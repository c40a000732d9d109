// Instant Action won by the README's recipe ends as every mission does:
// the log gives the time both waves took while the flight goes on, and the
// mission summary with its score and a rating of at most 100 % is shown
// before the game leaves for the front end.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr long kMinute = 60 * 20; // passes at the walks' fixed frame time
constexpr long kSummary = 3 * kMinute;

// The pass of the first trace line that matches; -1 when none does.
long FirstPass(const std::string& trace, const std::regex& pattern)
{
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, pattern))
            return std::atol(line.c_str());
    return -1;
}

} // namespace

TEST(InstantAction, TheWinIsLoggedAndQShowsTheSummaryBeforeTheFrontEnd)
{
    ScratchFolder scratch{"instantaction_summary"};
    const fs::path folder = CopyDemoData(scratch.Path());
    std::string table = "10 key F3\n20 key T\n30 key G\n36 key G\n";
    for (long pass = 50; pass < kSummary - 40; pass += 4)
        table += std::to_string(pass) + (pass % 200 == 2 ? " key T\n" : " key Return\n");
    table += std::to_string(kSummary) + " key Q\n" + std::to_string(kSummary + 100) + " key Q\n" +
             std::to_string(kSummary + 200) + " quit\n";
    std::ofstream(folder / "table.txt") << table;
    const GameRun run = RunGame({"-w", "mission99.scr"}, WalkEnvironment(folder, true, 1), folder);
    ASSERT_EQ(run.hung, "") << run.output;
    const std::string trace = Slurp(folder / "trace.txt");

    const long won = FirstPass(trace, std::regex(R"( log "Both waves destroyed in \d+:\d\d\.)"));
    ASSERT_GT(won, 0) << "the recipe wins" << run.output;
    ASSERT_LT(won, kSummary - 100) << "with time to read the log before Q";
    // The summary, titled with the mission, won, with its rating, is shown
    // after the win and before the game leaves for the front end.
    const long summary = FirstPass(trace, std::regex(R"( text \d+ \d+ -?\d+ \d+ "Mission Instant Action")"));
    ASSERT_GT(summary, won) << run.output;
    const long front = FirstPass(trace, std::regex(R"(^\d+ screen "Front)"));
    EXPECT_TRUE(front < 0 || front > summary) << "left for the front end at pass " << front;
    EXPECT_GT(FirstPass(trace, std::regex(R"( text \d+ \d+ -?\d+ \d+ "Mission complete\.)")), 0);
    // The figure drawn after the "Rating" label of the summary's first frame.
    const std::size_t label = trace.find("\"Rating\"", trace.find(std::to_string(summary) + " text"));
    ASSERT_NE(label, std::string::npos);
    std::smatch rating;
    const std::string after = trace.substr(label);
    ASSERT_TRUE(std::regex_search(after, rating, std::regex(R"( text 5\d\d \d+ -?\d+ \d+ "(\d+)%")")));
    EXPECT_LE(std::stoi(rating[1]), 100);
}
