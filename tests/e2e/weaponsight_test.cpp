// The weapon sight at WEP as the game program draws it, read from its
// trace's "sight" lines (the game clock and the icon scale of each draw):
// a new target makes the icon jump and ease back to rest alike at 20 and at
// 60 passes a second, and in a fight under time compression x16, whose
// frames pass 0.8 s of game time each, it eases back without ever passing
// its rest, and the run ends cleanly under the sanitizers.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SightDraw {
    long clock;
    int scale;
};

struct SightRun {
    GameRun run;
    std::string trace;
    std::vector<SightDraw> draws;
};

// Instant Action flown from the command line with the table, at the given
// fixed frame time, in a copy of the demo tree in `folder`.
SightRun FlyInstantAction(const fs::path& folder, const std::string& table, const std::string& frameSeconds,
                          bool powers = false)
{
    CopyDemoData(folder);
    std::ofstream(folder / "table.txt") << table;
    std::vector<std::string> env = WalkEnvironment(folder, true, 7);
    for (std::string& entry : env)
        if (entry.starts_with("KELVANDRIST_FRAME_SECONDS="))
            entry = "KELVANDRIST_FRAME_SECONDS=" + frameSeconds;
    std::vector<std::string> args = {"-w", "mission99.scr"};
    if (powers)
        args.insert(args.begin(), "-powers");
    SightRun sight;
    sight.run = RunGame(args, env, folder);
    sight.trace = Slurp(folder / "trace.txt");
    const std::regex draw(R"(^\d+ sight (\d+) (-?\d+)$)");
    std::istringstream lines(sight.trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, draw))
            sight.draws.push_back({std::stol(m[1]), std::stoi(m[2])});
    }
    return sight;
}

// By game time since the first jump to 1000 (hundredths of a second), the
// scale drawn, for `span` hundredths after it.
std::map<long, int> ScalesAfterTheJump(const std::vector<SightDraw>& draws, long span)
{
    const auto jump = std::find_if(draws.begin(), draws.end(), [](const SightDraw& d) { return d.scale == 1000; });
    std::map<long, int> scales;
    for (auto d = jump; d != draws.end() && d->clock <= jump->clock + span; ++d)
        scales.emplace(d->clock - jump->clock, d->scale);
    return scales;
}

bool Clean(const GameRun& run)
{
    return run.hung.empty() && run.exitCode == 0 && run.output.find("runtime error") == std::string::npos &&
           run.output.find("AddressSanitizer") == std::string::npos;
}

} // namespace

// T three seconds into the flight at WEP, at 20 and at 60 passes a second:
// at each twentieth of a second after the jump the icon has the same scale.
TEST(WeaponSight, ANewTargetsSightEasesAlikeAtTwentyAndSixtyPassesASecond)
{
    ScratchFolder scratch{"weaponsight_rates"};
    struct Rate {
        const char* frameSeconds;
        int passesPerSecond;
    };
    const Rate rates[2] = {{"0.05", 20}, {"0.0166667", 60}};
    SightRun runs[2];
    FourAtATime(2, [&](uint32_t i) {
        const int perSecond = rates[i].passesPerSecond;
        const std::string table = "30 key F3\n" + std::to_string(3 * perSecond) + " key T\n" +
                                  std::to_string(4 * perSecond) + " quit\n";
        runs[i] = FlyInstantAction(scratch / std::to_string(perSecond), table, rates[i].frameSeconds);
    });
    std::map<long, int> eased[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Clean(runs[i].run)) << runs[i].run.hung << runs[i].run.output;
        eased[i] = ScalesAfterTheJump(runs[i].draws, 30);
        ASSERT_FALSE(eased[i].empty()) << "the sight jumped at " << rates[i].passesPerSecond << " passes a second";
    }
    // Easing at 8 a second: e^-0.4 of the way left after 0.05 s, and so on.
    int compared = 0;
    for (const auto& [after, scale] : eased[0]) {
        EXPECT_NEAR(scale, 100 + 900 * std::exp(-0.08 * after), 1) << after << " hundredths after the jump";
        if (eased[1].count(after)) {
            EXPECT_NEAR(eased[1].at(after), scale, 1) << after << " hundredths after the jump";
            compared += after > 0;
        }
    }
    EXPECT_GE(compared, 4) << "drawn at the same times after the jump at both rates";
}

// Time compression x16 (-powers, Ctrl+= four times) at WEP in Instant
// Action for 20 s of passes, firing, with T every second for a new jump:
// every draw lies between rest and the jump.
TEST(WeaponSight, UnderTimeCompressionSixteenInAFightTheSightNeverPassesItsRest)
{
    ScratchFolder scratch{"weaponsight_compressed"};
    std::string table = "30 key F3\n40 key T\n";
    for (long pass = 50; pass <= 68; pass += 6)
        table += std::to_string(pass) + " key Left Ctrl+=\n";
    for (long pass = 80; pass < 480; pass += 4)
        table += std::to_string(pass) + (pass % 20 == 0 ? " key T\n" : " key Return\n");
    table += "480 quit\n";
    const SightRun sight = FlyInstantAction(scratch.Path(), table, "0.05", true);
    ASSERT_TRUE(Clean(sight.run)) << sight.run.hung << sight.run.output;
    ASSERT_NE(sight.trace.find("\"TIME x16\""), std::string::npos) << "compressed sixteenfold";
    int jumps = 0;
    for (const SightDraw& d : sight.draws) {
        ASSERT_TRUE(d.scale >= 100 && d.scale <= 1000) << "drawn at " << d.scale << " at " << d.clock;
        jumps += d.scale == 1000;
    }
    EXPECT_GE(jumps, 3) << "new targets under compression";
}
