// The objectives list as a player sees it at the start of mission 1: each
// objective's box filled in its status colour, the current one blinking.
// Read from the game's captured frames in the colours the screen shows, so
// that a done box and a box still to do cannot be told apart by colour
// only when the palette makes them look alike.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The first and the last pass captured while the briefing's objectives view
// is up (it opens before pass 500 and stays until a click closes it); every
// third pass, so both phases of the current box's blink are seen.
constexpr long kFirstShot = 510, kLastShot = 600;

struct Rgb {
    int red = 0, green = 0, blue = 0;
    auto operator<=>(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// What a player reads as "done": a plainly green fill.
bool LooksGreen(const Rgb& c)
{
    return c.green >= c.red + 60 && c.green >= c.blue + 60;
}

// A captured frame's colours (a ".ppm" shot of the 640 x 480 screen).
std::vector<Rgb> FrameColours(const fs::path& file)
{
    const std::string bytes = Slurp(file);
    const std::string header = "P6\n640 480\n255\n";
    std::vector<Rgb> pixels;
    if (bytes.compare(0, header.size(), header) != 0 || bytes.size() != header.size() + 3u * 640u * 480u)
        return pixels;
    for (std::size_t i = header.size(); i < bytes.size(); i += 3)
        pixels.push_back({uint8_t(bytes[i]), uint8_t(bytes[i + 1]), uint8_t(bytes[i + 2])});
    return pixels;
}

// The fill of the box left of an objective's text drawn at (x, y): the
// commonest colour in the row's margin other than the panel's own (its
// corner's).
Rgb BoxFill(const std::vector<Rgb>& frame, int x, int y)
{
    const int left = x - 40, top = y - 20, right = x - 4, bottom = y + 2;
    if (frame.size() != 640u * 480u || left < 0 || top < 0)
        return {};
    const Rgb panel = frame[std::size_t(top) * 640 + left];
    std::map<Rgb, int> counts;
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col)
            if (const Rgb& c = frame[std::size_t(row) * 640 + col]; c != panel)
                ++counts[c];
    Rgb fill = panel;
    int most = 0;
    for (const auto& [c, n] : counts)
        if (n > most) {
            fill = c;
            most = n;
        }
    return fill;
}

// Where the list drew each objective's text (the last time it did), from
// the trace.
std::map<std::string, std::pair<int, int>> ListTexts(const fs::path& trace)
{
    std::map<std::string, std::pair<int, int>> at;
    std::ifstream in(trace);
    const std::regex text(R"re(\d+ text (-?\d+) (-?\d+) -?\d+ -?\d+ "(Destroy the raider|Bring the corvette home)")re");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        // The briefing's typed log shows the same words at its own place.
        if (std::regex_match(line, m, text) && m[1] != "40")
            at[m[3]] = {std::stoi(m[1]), std::stoi(m[2])};
    }
    return at;
}

// Mission `script` of the folder's tree flown to the end of the captures;
// the fills seen in each objective's box.
std::map<std::string, std::set<Rgb>> BoxFills(const fs::path& folder, const std::string& script, std::string& output)
{
    std::ostringstream table;
    for (long pass = kFirstShot; pass <= kLastShot; pass += 3)
        table << pass << " shot " << (folder / ("f" + std::to_string(pass) + ".ppm")).string() << "\n";
    table << kLastShot + 1 << " quit\n";
    std::ofstream(folder / "table.txt") << table.str();
    const GameRun run = RunGame({"-w", script}, WalkEnvironment(folder, true), folder);
    output = run.hung + run.output;
    std::map<std::string, std::set<Rgb>> fills;
    if (!run.hung.empty() || run.exitCode != 0)
        return fills;
    const auto texts = ListTexts(folder / "trace.txt");
    for (long pass = kFirstShot; pass <= kLastShot; pass += 3) {
        const std::vector<Rgb> frame = FrameColours(folder / ("f" + std::to_string(pass) + ".ppm"));
        for (const auto& [text, at] : texts)
            fills[text].insert(BoxFill(frame, at.first, at.second));
    }
    return fills;
}

} // namespace

// Mission 1 as shipped: nothing is done yet, the raider's box blinks as the
// current objective and the corvette's waits. Then the same mission with
// the raider's objective settled before the briefing: its box shows the
// completed fill, green, and the corvette's now blinks. The blinking and
// the waiting boxes never show green, nor the completed fill.
TEST(MissionOneObjectives, OnlyACompletedObjectivesBoxIsGreen)
{
    ScratchFolder scratch{"objectivesbox"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    std::string output;
    const auto shipped = BoxFills(folder, "mission01.scr", output);
    ASSERT_EQ(shipped.size(), 2u) << "both objectives are listed: " << output;

    // The variant: the first objective done as the mission starts.
    const fs::path missions = folder / "zqk/resource/scripts/missions";
    std::string script = Slurp(missions / "mission01.scr");
    const std::string shown = "SHOW_OBJV ON 1 2 0\n";
    const std::size_t at = script.find(shown);
    ASSERT_NE(at, std::string::npos);
    script.insert(at + shown.size(), "SET_OBJV DONE 1 0\n");
    std::ofstream(missions / "mission91.scr") << script;
    const auto settled = BoxFills(folder, "mission91.scr", output);
    ASSERT_EQ(settled.size(), 2u) << "both objectives are listed: " << output;

    const std::set<Rgb>& done = settled.at("Destroy the raider");
    ASSERT_EQ(done.size(), 1u) << "a completed box is steady";
    const Rgb completed = *done.begin();
    EXPECT_TRUE(LooksGreen(completed)) << completed;

    const std::set<Rgb>& current = shipped.at("Destroy the raider");
    EXPECT_EQ(current.size(), 2u) << "the current box blinks between two fills";
    for (const auto* fills : {&current, &shipped.at("Bring the corvette home"), &settled.at("Bring the corvette home")})
        for (const Rgb& c : *fills) {
            EXPECT_FALSE(LooksGreen(c)) << c << " in a box not done";
            EXPECT_NE(c, completed);
        }
    EXPECT_EQ(settled.at("Bring the corvette home"), current) << "the current box blinks alike, whichever it is";
}
