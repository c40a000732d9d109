// The captain's name as the player types it on the timeline, walked in the
// game program on the dummy drivers: every letter code page 1252 holds is
// kept (those of 0x80 to 0x9F among them), and an entry left empty keeps the
// name that was there, or the name a new career gets. The name is read back
// from the career file the game saves.
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameSize = 24; // the name field at the career file's start

// From the home screen to the timeline of slot 0, then the name entries of
// `entries` (input-table lines from pass 400 on), then quit.
std::string NameOnTimeline(const fs::path& folder, const std::string& entries)
{
    std::ofstream(folder / "table.txt") << "120 click FrRosSq\n"
                                           "260 click RosSlot\n"
                                        << entries << "900 quit\n";
    const GameRun run = RunGame({"-w"}, WalkEnvironment(folder), folder);
    EXPECT_EQ(run.exitCode, 0) << run.hung << run.output;
    std::ifstream in(folder / "zqk/slot0.sav", std::ios::binary);
    std::string name(kNameSize, '\0');
    in.read(name.data(), static_cast<std::streamsize>(name.size()));
    return name.substr(0, name.find('\0'));
}

// Backspace enough times to empty any name, from `pass` on.
std::string Erase(long pass)
{
    std::string keys;
    for (int i = 0; i < 25; ++i)
        keys += std::to_string(pass + 3 * i) + " key Backspace\n";
    return keys;
}

TEST(CaptainName, AnEmptyEntryKeepsTheNameThatWasThere)
{
    ScratchFolder scratch{"captainname_empty"};
    const fs::path folder = CopyDemoData(scratch.Path());
    // A new career's captain, entry begun and ended at once.
    EXPECT_EQ(NameOnTimeline(folder, "410 click TimName\n"
                                     "430 key Return\n"),
              "Unknown Captain");
    // A name typed, then erased whole and entered.
    EXPECT_EQ(NameOnTimeline(folder, "410 click TimName\n" + Erase(420) +
                                         "500 text BBBB\n"
                                         "510 key Return\n"
                                         "550 click TimName\n" +
                                         Erase(560) + "650 key Return\n"),
              "BBBB");
}

TEST(CaptainName, EveryLetterOfTheCodePageIsKept)
{
    ScratchFolder scratch{"captainname_letters"};
    const fs::path folder = CopyDemoData(scratch.Path());
    // Typed as the window system gives text, in UTF-8; kept in code page
    // 1252. A letter the code page does not hold becomes "?".
    const std::string typed = "\xC5\xA0\xC3\xA1rka \xC5\x92\xC5\xBD\xC5\xB8\xE2\x82\xAC\xC5\xA1\xC5\xBE\xE4\xB8\xAD";
    const std::string kept = "\x8A\xE1rka \x8C\x8E\x9F\x80\x9A\x9E?";
    EXPECT_EQ(NameOnTimeline(folder, "410 click TimName\n" + Erase(420) + "500 text " + typed +
                                         "\n"
                                         "510 key Return\n"),
              kept);
}

} // namespace
