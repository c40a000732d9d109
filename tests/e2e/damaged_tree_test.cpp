// A damaged data tree, one file at a time: the game, run as a real process
// on the dummy drivers, never waits on a FIFO, never reads what is not a
// file or a file over its size, and names the file and what is wrong with
// it in one line. A required file ends the run with a non-zero exit code; an
// optional one leaves the mission to fly to its end.
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

enum class Damage {
    Fifo,
    Folder,
    DevZero,
    Empty,
    Truncated,
    OverTheCap,
    Unreadable
};

struct DamageRow {
    Damage damage;
    const char* name;
    const char* reason; // what the line must say; null: the format's own words
};
constexpr DamageRow kDamages[] = {
    {Damage::Fifo, "Fifo", "not a regular file"},
    {Damage::Folder, "Folder", "not a regular file"},
    {Damage::DevZero, "DevZero", "not a regular file"},
    {Damage::Empty, "Empty", nullptr},
    {Damage::Truncated, "Truncated", nullptr},
    {Damage::OverTheCap, "OverTheCap", "larger than the size allowed"},
    {Damage::Unreadable, "Unreadable", "Permission denied"},
};

// Larger than every reader's cap; a sparse file, so it costs no disk.
constexpr uintmax_t kOverEveryCap = (uintmax_t{2} << 30) + 1;

struct FileRow {
    const char* name;
    const char* path;      // below the data folder
    bool required;         // the run ends with a failure
    uintmax_t truncatedTo; // bytes kept of the file when truncated
    const char* prelude;   // what the mission does first, to reach the file
    bool truncatedIsRead;  // a truncated copy is read and named, the run goes on
    // A script cut inside a line ends in a last line without its line feed,
    // which is read as any other: the cut of a script is put inside a quoted
    // text, which then does not close. Where the script holds none that the
    // run reaches unharmed, the cut copy is one no reader can tell from a
    // whole, shorter script: it runs, and nothing is named.
    bool truncatedLooksWhole = false;
};
// The command-line test flight flies for about a second and then ends the
// program by itself. A file it does not read is reached by a statement put
// first in it: the universe created, or a planet (placed far below the
// flight: a planet close by takes the ships into its orbit).
constexpr const char* kGenesis = "GENESIS\n";
constexpr const char* kPlanet = "SCENEITEM globe\nPLANET globe \"earth2\" 1000\nPLACE globe 0 -100000000 0\n";
// clang-format off
constexpr FileRow kFiles[] = {
    {"InitScript",   "zqk/resource/scripts/init/init.scr",         true,  257, nullptr, false},
    {"Mission",      "zqk/resource/scripts/missions/testflight98.scr", true, 362, nullptr, false},
    {"Model",        "zqk/resource/shapes/fighter.lwo",             false, 100, nullptr, false},
    {"Sound",        "zqk/resource/sounds/17.wav",                  false, 200, nullptr, false},
    {"Film",         "zqk/resource/video/navsit.smk",               false, 10000, nullptr, false},
    {"Font",         "zqk/resource/fonts/sans11.fon",               false, 40,  nullptr, false},
    {"LoadingScreen","zqk/resource/art/loadscrn.pcx",               false, 600, nullptr, false},
    {"Stars",        "zqk/resource/geog/stars.bin",                 false, 1000, kGenesis, false},
    {"BodyTable",    "zqk/resource/geog/excelrichsys.csv",          true,  150, kGenesis,  true},
    {"MissionTable", "zqk/resource/scripts/precedence.csv",         false, 200, nullptr, false},
    {"OptionLabels", "zqk/resource/text/docs/initTable.txt",        false, 300, nullptr, false},
    {"Ratings",      "zqk/resource/text/ratings.txt",               false, 40,  nullptr, false},
    {"PlanetSphere", "hexmire/dat/triball.dat",                     false, 1000, kPlanet, false},
    {"ShadeTable",   "zqk/resource/art/textures/ships/klvstd.tab",  false, 5000, nullptr, false},
    {"Layouts",      "zqk/resource/scripts/gui/test0_x.gui",        false, 120, nullptr, false, true},
    {"Stations",     "zqk/resource/scripts/gui/stations.gui",       false, 7022, nullptr, false}, // cut inside a text
    {"FrontLayout",  "zqk/resource/scripts/gui/front.gui",          false, 6819, nullptr, false}, // cut inside a text
    {"BridgeLayout", "zqk/resource/scripts/gui/bridge.gui",         false, 2011, nullptr, false}, // cut inside a text
    {"Stock",        "zqk/resource/scripts/init/stock.scr",         false, 100, nullptr, false, true},
};
// clang-format on

struct Case {
    FileRow file;
    DamageRow damage;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.file.path << ", " << c.damage.name;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.file.name) + "_" + info.param.damage.name;
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const FileRow& f : kFiles)
        for (const DamageRow& d : kDamages)
            cases.push_back({f, d});
    return cases;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

// Puts the damage in place of the file.
// A layout cut at `truncatedTo` is cut instead just inside the next quoted
// text from there, so that the damage stays a text that does not close
// whatever the lines before it hold.
void Break(const fs::path& file, Damage damage, uintmax_t truncatedTo, bool cutInsideQuote = false)
{
    switch (damage) {
    case Damage::Fifo:
        fs::remove(file);
        ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0);
        break;
    case Damage::Folder:
        fs::remove(file);
        fs::create_directory(file);
        break;
    case Damage::DevZero:
        fs::remove(file);
        fs::create_symlink("/dev/zero", file);
        break;
    case Damage::Empty:
        fs::resize_file(file, 0);
        break;
    case Damage::Truncated: {
        ASSERT_GT(fs::file_size(file), truncatedTo);
        // A cut that falls just after a line's end leaves a whole, shorter
        // file, which no reader can tell from one written that way: the cut
        // is moved into the line.
        std::uintmax_t cut = truncatedTo;
        std::ifstream in(file, std::ios::binary);
        if (cutInsideQuote) {
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            const std::size_t quote = text.find(" \"", cut);
            ASSERT_NE(quote, std::string::npos) << "no quoted text after the cut";
            cut = quote + 4;
        } else {
            in.seekg(static_cast<std::streamoff>(cut) - 1);
            if (in.get() == '\n')
                --cut;
        }
        in.close();
        fs::resize_file(file, cut);
        break;
    }
    case Damage::OverTheCap:
        fs::resize_file(file, kOverEveryCap);
        break;
    case Damage::Unreadable:
        fs::permissions(file, fs::perms::none);
        break;
    }
}

class DamagedTree : public ::testing::TestWithParam<Case> {
protected:
    ScratchFolder scratch{"damaged"};
    const fs::path& folder = scratch.Path();
};

TEST_P(DamagedTree, NeitherBlocksNorRunsOnAndNamesTheFileAndWhy)
{
    const FileRow& file = GetParam().file;
    const DamageRow& damage = GetParam().damage;
    CopyDemoData(folder);
    if (file.prelude) {
        const fs::path mission = folder / "zqk/resource/scripts/missions/testflight98.scr";
        const std::string text = scratch.Read("zqk/resource/scripts/missions/testflight98.scr");
        std::ofstream(mission, std::ios::binary) << file.prelude << text;
    }
    Break(folder / file.path, damage.damage, file.truncatedTo,
          fs::path(file.path).extension() == ".gui" && !file.truncatedLooksWhole);

    // Permissions do not stop the superuser: the game then runs as nobody,
    // in a tree where it may write what it writes.
    int runAs = -1;
    if (damage.damage == Damage::Unreadable && RunningAsRoot()) {
        runAs = 65534;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.path() != folder / file.path && !entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
        fs::permissions(folder, fs::perms::all, fs::perm_options::add);
    }

    const GameProcess game = LaunchGame({"-w", "testflight98.scr"},
                                        {"SDL_VIDEODRIVER=dummy",
                                         "SDL_AUDIODRIVER=dummy"},
                                        folder, runAs);
    ASSERT_GT(game.pid, 0);
    // The flight ends by itself after about a second; a game that waits on
    // the damage, or reads it without end, is a hang.
    const GameRun run = FinishGame(game, HangGuard{});
    EXPECT_EQ(run.hung, "") << run.output;
    const bool fails = file.required && !(damage.damage == Damage::Truncated && file.truncatedIsRead);
    if (fails)
        EXPECT_NE(run.exitCode, 0) << run.output;
    else
        EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;

    if (damage.damage == Damage::Truncated && file.truncatedLooksWhole)
        return;
    const std::vector<std::string> lines = LinesNaming(run.output, fs::path(file.path).filename().string());
    ASSERT_FALSE(lines.empty()) << "no line names the file\n"
                                << run.output;
    if (damage.reason) {
        bool said = false;
        for (const std::string& line : lines)
            said = said || line.find(damage.reason) != std::string::npos;
        EXPECT_TRUE(said) << "no line says \"" << damage.reason << "\"\n"
                          << run.output;
    }
    // A script error the damage causes names the damaged file, not the
    // file whose lines a statement cut short read on into.
    for (const std::string& line : LinesNaming(run.output, "Syntax Error"))
        EXPECT_FALSE(LinesNaming(line, fs::path(file.path).filename().string()).empty()) << line;
}

INSTANTIATE_TEST_SUITE_P(OneFileAtATime, DamagedTree, ::testing::ValuesIn(AllCases()), CaseName);

// Files read on the way from the front end into a mission: mission 1
// launched from the timeline of a new career, the ship's documents opened at
// COM, then the window closed. None is required: the front end stays when
// the mission cannot be flown.
struct FrontEndRow {
    const char* name;
    const char* path;      // below the data folder
    uintmax_t truncatedTo; // bytes kept of the file when truncated
    bool isTheMission;     // damaged, no mission is flown
};
// clang-format off
constexpr FrontEndRow kFrontEndFiles[] = {
    {"FrontMission", "zqk/resource/scripts/missions/mission01.scr", 1524, true}, // within a quoted name
    {"HomeDocument", "zqk/resource/text/docs/home.htm",             150,  false},
    {"HomePicture",  "zqk/resource/art/home.pcx",                   20000, false}, // in its pixels
};
// clang-format on

struct FrontEndCase {
    FrontEndRow file;
    DamageRow damage;
};

void PrintTo(const FrontEndCase& c, std::ostream* out)
{
    *out << c.file.path << ", " << c.damage.name;
}

std::string FrontEndCaseName(const ::testing::TestParamInfo<FrontEndCase>& info)
{
    return std::string(info.param.file.name) + "_" + info.param.damage.name;
}

std::vector<FrontEndCase> FrontEndCases()
{
    std::vector<FrontEndCase> cases;
    for (const FrontEndRow& f : kFrontEndFiles)
        for (const DamageRow& d : kDamages)
            cases.push_back({f, d});
    return cases;
}

class DamagedFrontEnd : public ::testing::TestWithParam<FrontEndCase> {
protected:
    ScratchFolder scratch{"damagedfront"};
    const fs::path& folder = scratch.Path();
};

TEST_P(DamagedFrontEnd, PlayGoesOnAndNamesTheFileAndWhy)
{
    const FrontEndRow& file = GetParam().file;
    const DamageRow& damage = GetParam().damage;
    CopyDemoData(folder);
    Break(folder / file.path, damage.damage, file.truncatedTo);
    int runAs = -1;
    if (damage.damage == Damage::Unreadable && RunningAsRoot()) {
        runAs = 65534;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.path() != folder / file.path && !entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
        fs::permissions(folder, fs::perms::all, fs::perm_options::add);
    }
    std::ofstream(folder / "table.txt") << "100 click FrRosSq\n"
                                           "260 click RosSlot\n"
                                           "550 click TimPlayMN\n"
                                           "700 state\n"
                                           "1210 click CMDDoc\n" // after the briefing
                                           "1300 state\n"
                                           "1310 quit\n";
    const GameProcess game = LaunchGame({"-w"},
                                        {"SDL_VIDEODRIVER=dummy",
                                         "SDL_AUDIODRIVER=dummy", "KELVANDRIST_UNPACED=1",
                                         "KELVANDRIST_FRAME_SECONDS=0.05",
                                         "KELVANDRIST_INPUT=" + (folder / "table.txt").string()},
                                        folder, runAs);
    ASSERT_GT(game.pid, 0);
    const GameRun run = FinishGame(game, HangGuard{});
    EXPECT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
    // A mission that cannot be read leaves the player on the timeline; one
    // cut short is flown as far as it goes, here to its compile error, which
    // ends it and leads back to the timeline.
    const char* screen = file.isTheMission ? "state 700 screen=FrontTime " : "state 700 screen=COM ";
    EXPECT_NE(run.output.find(screen), std::string::npos) << run.output;
    const std::vector<std::string> lines = LinesNaming(run.output, fs::path(file.path).filename().string());
    ASSERT_FALSE(lines.empty()) << "no line names the file\n"
                                << run.output;
    if (damage.reason) {
        bool said = false;
        for (const std::string& line : lines)
            said = said || line.find(damage.reason) != std::string::npos;
        EXPECT_TRUE(said) << "no line says \"" << damage.reason << "\"\n"
                          << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(OneFileAtATime, DamagedFrontEnd, ::testing::ValuesIn(FrontEndCases()), FrontEndCaseName);

// A script cut near its end, at every length from one character of its last
// line to one byte short of the whole. The first cut leaves a last line of
// one character, which is not read and is named as the file cut short; the
// rest of the script runs and the game starts. Any other cut leaves a last
// line that no reader can tell from a whole one without its line feed: it
// is read as far as it goes, and a run it stops names the file.
struct ScriptRow {
    const char* name;
    const char* path; // below the data folder
};
constexpr ScriptRow kScripts[] = {
    {"InitScript", "zqk/resource/scripts/init/init.scr"},
    {"KeyScript", "zqk/resource/scripts/init/keybind2.scr"},
    {"FrontLayout", "zqk/resource/scripts/gui/front.gui"},
    {"Stock", "zqk/resource/scripts/init/stock.scr"},
};

void PrintTo(const ScriptRow& row, std::ostream* out)
{
    *out << row.path;
}

class ScriptCutNearItsEnd : public ::testing::TestWithParam<ScriptRow> {
protected:
    ScratchFolder scratch{"cutscript"};
    const fs::path& folder = scratch.Path();
};

TEST_P(ScriptCutNearItsEnd, LosesOnlyALastCharacterAndNamesTheFileWhereItStops)
{
    const ScriptRow& script = GetParam();
    CopyDemoData(folder);
    const fs::path file = folder / script.path;
    std::string whole;
    {
        std::ifstream in(file, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(whole.size(), 4u);
    ASSERT_EQ(whole.back(), '\n');
    const std::size_t lastLine = whole.rfind('\n', whole.size() - 2) + 1;
    // The first characters of the last line and its last ones.
    std::set<std::size_t> cuts;
    for (std::size_t k = 1; k <= 3; ++k) {
        cuts.insert(std::min(lastLine + k, whole.size() - 1));
        cuts.insert(std::max(whole.size() - k, lastLine + 1));
    }
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(whole.size()) + " bytes");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
        const GameRun run = RunGame({"-w", "testflight98.scr"},
                                    {"SDL_VIDEODRIVER=dummy",
                                     "SDL_AUDIODRIVER=dummy"},
                                    folder);
        EXPECT_EQ(run.hung, "") << run.output;
        EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
        const std::vector<std::string> lines = LinesNaming(run.output, fs::path(script.path).filename().string());
        if (cut == lastLine + 1) {
            EXPECT_EQ(run.exitCode, 0) << run.output;
            bool named = false;
            for (const std::string& line : lines)
                named = named || line.find("cut short") != std::string::npos;
            EXPECT_TRUE(named) << "no line names the file cut short\n"
                               << run.output;
        } else if (run.exitCode != 0) {
            EXPECT_FALSE(lines.empty()) << "the run failed, and no line names the file\n"
                                        << run.output;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachScript, ScriptCutNearItsEnd, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<ScriptRow>& info) { return std::string(info.param.name); });

// The key list picture cut in its pixels, and then cut after them: shown
// on F10 twice, with what it holds, it is named once, with why.
TEST(DamagedBackground, ACutKeyListIsNamedOnceWithWhyHoweverOftenItIsShown)
{
    const fs::path picture = "zqk/resource/art/keylist.pcx";
    struct Cut {
        const char* name;
        uintmax_t shortOfWhole; // bytes taken off its end
        const char* reason;
    };
    const Cut cuts[] = {
        {"InItsPixels", 2000, "cut short: its pixels end before its last row"},
        {"InItsPalette", 100, "truncated: no palette at its end"},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        ScratchFolder scratch{std::string("cutkeylist_") + cut.name};
        const fs::path folder = CopyDemoData(scratch.Path());
        fs::resize_file(folder / picture, fs::file_size(folder / picture) - cut.shortOfWhole);
        std::ofstream(folder / "table.txt") << "610 click CMDObjv\n"
                                               "700 key F10\n"
                                               "720 key Space\n"
                                               "740 key F10\n"
                                               "760 key Space\n"
                                               "800 state\n"
                                               "810 quit\n";
        const GameRun run = RunGame({"-w", "mission01.scr"}, WalkEnvironment(folder, true), folder);
        EXPECT_EQ(run.hung, "") << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("state 800 screen=COM "), std::string::npos) << run.output;
        const std::vector<std::string> lines = LinesNaming(run.output, picture.filename().string());
        ASSERT_EQ(lines.size(), 1u) << run.output;
        EXPECT_NE(lines[0].find(cut.reason), std::string::npos) << lines[0];
    }
}

// A captain's file of another size than a career's (a save cut off before
// its first byte or in its middle, or one with bytes after the career) is
// named as the other career files that cannot be read are (one with bytes
// in it is read as far as it goes), and left as it is: the game does not
// write a nameless or half-zeroed career over it.
TEST(DamagedCareer, ACaptainsFileOfTheWrongSizeIsNamedAndKept)
{
    struct Case {
        const char* name;
        std::size_t size;
        const char* notice;
        const char* why;
    };
    const Case cases[] = {
        {"Empty", 0, "Career not read", "empty"},
        {"CutInHalf", 920, "Career read in part", "920 bytes where a career file holds 1840"},
        {"TooLong", 1850, "Career read in part", "1850 bytes where a career file holds 1840"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch{std::string("wrongsizecareer_") + c.name};
        const fs::path folder = CopyDemoData(scratch.Path());
        const fs::path slot = folder / "zqk/slot0.sav";
        const std::string bytes(c.size, '\x41');
        std::ofstream(slot, std::ios::binary | std::ios::trunc) << bytes;
        const GameRun run = RunGame({"-w", "testflight98.scr"},
                                    {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, folder);
        EXPECT_EQ(run.hung, "") << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::vector<std::string> lines = LinesNaming(run.output, "zqk\\slot0.sav");
        ASSERT_EQ(lines.size(), 1u) << run.output;
        EXPECT_NE(lines[0].find(c.notice), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
        EXPECT_EQ(scratch.Read("zqk/slot0.sav"), bytes) << "a career was written over it";
    }
}

// A save killed mid-write leaves its temporary file beside the career, or
// beside the settings file: the next start removes it and keeps the file as
// the last whole save left it, though that run's own saves change nothing.
TEST(DamagedCareer, ASavesLeftoverTemporaryIsRemovedAtStartAndTheFileKept)
{
    ScratchFolder scratch{"leftovertemporary"};
    const fs::path folder = CopyDemoData(scratch.Path());
    std::ofstream(folder / "table.txt") << "30 quit\n";
    const std::vector<std::string> env = WalkEnvironment(folder);
    ASSERT_EQ(RunGame({"-w"}, env, folder).exitCode, 0);
    const std::string career = scratch.Read("zqk/slot0.sav");
    ASSERT_EQ(career.size(), 1840u);
    const std::string options = scratch.Read("Kelvandrist.ini");
    scratch.Write("zqk/slot0.sav.tmpQ7wZk2", career.substr(0, 600));
    scratch.Write("Kelvandrist.ini.tmpR2xVb9", options.substr(0, 20));
    const GameRun run = RunGame({"-w"}, env, folder);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(folder / "zqk/slot0.sav.tmpQ7wZk2"));
    EXPECT_FALSE(fs::exists(folder / "Kelvandrist.ini.tmpR2xVb9"));
    EXPECT_EQ(scratch.Read("zqk/slot0.sav"), career);
    EXPECT_EQ(scratch.Read("Kelvandrist.ini"), options);
}

// Files dropped on the window that the game does not use: a mission, an
// object and a film from outside the data folder (though they exist), and a
// file whose path the file system cannot take. Each is named once with why,
// and the mission being flown goes on with its ships.
TEST(DamagedDrop, FilesTheGameCannotUseAreNamedWithWhyAndTheFlightGoesOn)
{
    ScratchFolder scratch{"dropoutside"};
    ScratchFolder elsewhere{"dropoutside_elsewhere"};
    const fs::path folder = CopyDemoData(scratch.Path());
    struct Drop {
        fs::path file;
        const char* reason;
    };
    const fs::path resource = folder / "zqk/resource";
    const std::vector<Drop> drops = {
        {elsewhere.Path() / "mission02.scr", "outside the game's data folder"},
        {elsewhere.Path() / "fighter.lwo", "outside the game's data folder"},
        {elsewhere.Path() / "CmdLft1.smk", "outside the game's data folder"},
        {resource / "shapes" / (std::string(300, 'x') + ".lwo"), "too long for the file system"},
    };
    fs::copy_file(resource / "scripts/missions/mission02.scr", drops[0].file);
    fs::copy_file(resource / "shapes/fighter.lwo", drops[1].file);
    fs::copy_file(resource / "video/CmdLft1.smk", drops[2].file);
    std::ofstream table(folder / "table.txt");
    table << "610 click CMDObjv\n"
             "700 ships\n";
    for (std::size_t i = 0; i < drops.size(); ++i)
        table << 710 + 10 * i << " drop " << fs::absolute(drops[i].file).string() << "\n";
    table << "800 ships\n"
             "820 quit\n";
    table.close();
    const GameRun run = RunGame({"-w", "mission01.scr"}, WalkEnvironment(folder, true), folder);
    EXPECT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const Drop& drop : drops) {
        const std::vector<std::string> lines = LinesNaming(run.output, fs::absolute(drop.file).string());
        ASSERT_EQ(lines.size(), 1u) << drop.file << "\n"
                                    << run.output;
        EXPECT_NE(lines[0].find(drop.reason), std::string::npos) << lines[0];
    }
    // The film is named on the screen, but not played.
    std::istringstream traced(scratch.Read("trace.txt"));
    for (std::string line; std::getline(traced, line);)
        EXPECT_FALSE(line.find(" film ") != std::string::npos && line.find("CmdLft1") != std::string::npos)
            << "no film played: " << line;
    const WalkLines ships = ReadWalkLines(run.output);
    EXPECT_EQ(ships.Count(700, "Escort"), 1) << run.output;
    EXPECT_EQ(ships.Count(800, "Escort"), 1) << "mission 1 is still flown";
    EXPECT_EQ(ships.Count(800, "Hauler"), 0);
}

// A mission named on the command line by a path, not by its name alone, is
// refused and named with the rule: one that climbs out of the missions
// folder or out of the data folder, one given below the data folder, and
// an absolute path. None is flown.
TEST(DamagedDrop, AMissionNamedOnTheCommandLineByAPathIsRefusedWithTheRule)
{
    ScratchFolder scratch{"missionpath"};
    const fs::path folder = CopyDemoData(scratch.Path() / "data");
    const fs::path missions = folder / "zqk/resource/scripts/missions";
    fs::copy_file(missions / "testflight98.scr", folder / "x.scr");
    fs::copy_file(missions / "testflight98.scr", scratch.Path() / "y.scr");
    fs::copy_file(missions / "testflight98.scr", missions / "mymod.scr");
    struct Case {
        std::string argument;
        const char* reason;
    };
    const Case cases[] = {
        {"../../../../x.scr", "outside the missions folder"},
        {"../../../../../y.scr", "outside the game's data folder"},
        {"zqk/resource/scripts/missions/mymod.scr", "a path, not a name"},
        {(missions / "mymod.scr").string(), "a path, not a name"},
        {(scratch.Path() / "y.scr").string(), "outside the game's data folder"},
    };
    std::ofstream(folder / "table.txt") << "100 quit\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const GameRun run = RunGame({"-w", c.argument}, WalkEnvironment(folder), folder);
        EXPECT_EQ(run.hung, "") << run.output;
        EXPECT_NE(run.exitCode, 0) << run.output;
        const std::vector<std::string> lines = LinesNaming(run.output, c.argument);
        ASSERT_EQ(lines.size(), 1u) << run.output;
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("by its file's name alone (mission01.scr)"), std::string::npos) << lines[0];
    }
}

} // namespace
