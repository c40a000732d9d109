// The flight HUD and the bridge's messages as a player sees them: mission 1
// flown from the command line at the stations, its frames captured and its
// trace read for the texts drawn and where.
#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A text the trace says was drawn.
struct DrawnText {
    int x = 0, y = 0, colour = 0, font = 0;
    std::string text;
};

// What the trace holds: the texts drawn in each frame, and the frames in
// which each message was given to the message line.
struct Trace {
    std::map<long, std::vector<DrawnText>> texts;
    std::map<std::string, long> messages; // the first frame of each
    std::map<long, long> passes;          // the frame of each pass a "state" marked

    // The texts of the frame drawn at (x, y).
    std::vector<std::string> At(long frame, int x, int y) const
    {
        std::vector<std::string> found;
        const auto it = texts.find(frame);
        if (it != texts.end())
            for (const DrawnText& t : it->second)
                if (t.x == x && t.y == y)
                    found.push_back(t.text);
        return found;
    }
};

Trace ReadTrace(const fs::path& file)
{
    Trace trace;
    std::ifstream in(file);
    const std::regex text(R"re((\d+) text (-?\d+) (-?\d+) (-?\d+) (-?\d+) "(.*)")re");
    const std::regex message(R"re((\d+) message "(.*)")re");
    const std::regex pass(R"re((\d+) pass (\d+))re");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, text))
            trace.texts[std::stol(m[1])].push_back(
                {std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), m[6]});
        else if (std::regex_match(line, m, message))
            trace.messages.emplace(m[2], std::stol(m[1]));
        else if (std::regex_match(line, m, pass))
            trace.passes.emplace(std::stol(m[2]), std::stol(m[1]));
    }
    return trace;
}

// A captured frame's palette indices (a ".pgm" shot); empty when missing.
// Pixels of the colour in the rectangle.
int Count(const std::string& frame, int colour, int left, int top, int right, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            n += frame.size() == 640u * 480u && static_cast<uint8_t>(frame[std::size_t(y) * 640 + x]) == colour;
    return n;
}

// The station's local view at NAV and WEP, where the flight HUD is drawn.
constexpr int kViewLeft = 36, kViewTop = 52, kViewRight = 335, kViewBottom = 251;
constexpr int kSky = 176; // the view's sky index
constexpr int kHostileColour = 160;
constexpr int kHudColour = 64;
constexpr int kNoticeColour = 249;
// The contact list at NAV and WEP: seven cards 18 pixels apart from its
// top, their labels at x 40 on the baseline 9 below a card's top; the
// current card is filled in its row's colour, the others are black inside.
constexpr int kRowLabelX = 40, kRowKindX = 61, kRowSideX = 101, kListTop = 330, kCardStep = 18,
              kCardBaseline = 9, kCardLeft = 36, kCardRight = 256;
// NAV's drive label and WEP's fire-mode label (their baselines).
constexpr int kDriveLabelY = 230, kFireModeLabelY = 224;
// WEP's two mouse readouts, right of the station's buttons.
constexpr int kReadoutLeft = 550, kReadoutY = 327;
// COM's log frame, below its contact list.
constexpr int kLogFrameLeft = 38, kLogFrameTop = 372, kLogFrameRight = 308, kLogFrameBottom = 468;
// The target panel's first line, in the card font.
constexpr int kPanelX = 276, kPanelY = 341;

class FlightHud : public ::testing::Test {
protected:
    Trace Run(const std::string& table)
    {
        std::ofstream(folder / "table.txt") << table;
        Play({"-w", "mission01.scr"});
        return ReadTrace(folder / "trace.txt");
    }

    // The game on the table already written, with a fixed frame time and
    // the trace.
    void Play(const std::vector<std::string>& arguments)
    {
        run = RunGame(arguments,
                      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "KELVANDRIST_UNPACED=1",
                       "KELVANDRIST_FRAME_SECONDS=0.05", "KELVANDRIST_INPUT=" + (folder / "table.txt").string(),
                       "KELVANDRIST_TRACE=" + (folder / "trace.txt").string()},
                      folder);
    }

    std::string Shot(long pass, const std::string& name) const
    {
        return std::to_string(pass) + " shot " + (folder / name).string() + "\n";
    }

    ScratchFolder scratch{"flighthud"};
    const fs::path& folder = scratch.Path();
    GameRun run;
};

// The briefing closed, NAV, a target, then WEP and its fire-mode key: the
// fire mode chosen is given on the message line, drawn centred near the view's bottom,
// blinking at first, then steady, and gone once its 200 ticks are over.
TEST_F(FlightHud, AMessageIsDrawnOnTheMessageLineBlinksAndGoesAfterItsTime)
{
    CopyDemoData(folder);
    std::string table = "610 click CMDObjv\n"
                        "770 key F2\n"
                        "830 key T\n"
                        "870 key F3\n"
                        "910 key G\n";
    for (long pass = 880; pass <= 1000; pass += 3)
        table += Shot(pass, "wep" + std::to_string(pass) + ".pgm");
    table += "1010 quit\n";
    const Trace trace = Run(table);
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(trace.messages.count("RAPID")) << "the fire mode chosen is given";
    const long given = trace.messages.at("RAPID");

    // Each frame the line shows it: 5 ticks a frame, 200 ticks in all; the
    // first 80 ticks blink (shown 11 of 20).
    int y = -1;
    std::string shownFrames;
    for (long frame = given + 1; frame <= given + 44; ++frame) {
        bool shown = false;
        for (const DrawnText& t : trace.texts.count(frame) ? trace.texts.at(frame) : std::vector<DrawnText>{})
            if (t.text == "RAPID" && t.colour == kHudColour) {
                shown = true;
                y = t.y;
                EXPECT_GT(t.x, kViewLeft) << frame;
                EXPECT_LT(t.x, (kViewLeft + kViewRight) / 2) << "centred in the view " << frame;
            }
        shownFrames += shown ? '1' : '0';
    }
    EXPECT_EQ(y, kViewBottom - 24) << "on the message line at the view's bottom - 24";
    // Given after the HUD of its frame was drawn, it shows from the next:
    // it blinks (elapsed 0, 5, 10 shown, 15 not) for 80 ticks, then stays
    // until its 200 ticks are over.
    EXPECT_EQ(shownFrames.substr(0, 16), "1110111011101110") << shownFrames;
    EXPECT_EQ(shownFrames.substr(16, 24), std::string(24, '1')) << shownFrames;
    EXPECT_EQ(shownFrames.substr(40), "0000") << "gone after its time: " << shownFrames;

    // And on the screen: the line's pixels in the HUD colour while it is
    // shown, none once it has gone.
    int shownShots = 0;
    for (long pass = 880; pass <= 1000; pass += 3)
        shownShots += Count(FrameIndices(folder / ("wep" + std::to_string(pass) + ".pgm")), kHudColour, kViewLeft + 100,
                            y - 10, kViewRight - 100, y + 3) > 40;
    EXPECT_GT(shownShots, 5) << "the message is seen";
    EXPECT_EQ(Count(FrameIndices(folder / "wep1000.pgm"), kHudColour, kViewLeft + 100, y - 10, kViewRight - 100, y + 3), 0)
        << "and gone";
}

// The raider taken as target at NAV, then WEP while it closes in and
// fights until the fight ends: with no key touched, the contact list's
// current row and the target panel stay on it in every frame.
TEST_F(FlightHud, TheCurrentContactStaysTheSameInEveryFrameAtNavAndWep)
{
    CopyDemoData(folder);
    std::string table = "610 click CMDObjv\n"
                        "770 key F2\n"
                        "830 key T\n"
                        "900 key F3\n";
    for (long pass = 850; pass < 1300; pass += 10)
        table += std::to_string(pass) + " state\n" + Shot(pass, "list" + std::to_string(pass) + ".pgm");
    const Trace trace = Run(table + "1300 quit\n");
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::set<std::string> currentRows, panels;
    int frames = 0;
    // WEP's target line is drawn when its text changes and stays on the
    // screen until then.
    std::string target;
    std::map<long, bool> targeted; // by frame: the raider is the target and the panel shows it
    for (const auto& [frame, texts] : trace.texts) {
        std::string panel;
        for (const DrawnText& t : texts) {
            if (t.x == kPanelX && t.y == kPanelY)
                panel = t.text;
            if (t.text.rfind("TARGET: ", 0) == 0)
                target = t.text;
        }
        if (target != "TARGET: Raider" || panel.empty())
            continue; // before T, after the fight, or a screen change
        ++frames;
        targeted[frame] = true;
        panels.insert(panel);
    }
    // The current row in each captured frame: the card filled inside, read
    // by its kind and side codes in the frame the trace drew before the
    // shot (its place in the list differs between the stations' sort
    // orders).
    int looked = 0;
    for (const auto& [pass, marked] : trace.passes) {
        const std::string shot = FrameIndices(folder / ("list" + std::to_string(pass) + ".pgm"));
        auto drawn = trace.texts.upper_bound(marked);
        if (shot.empty() || drawn == trace.texts.begin() || !targeted.count((--drawn)->first))
            continue;
        int card = -1, filled = 0;
        for (int k = 0; k < 7; ++k) {
            const int top = kListTop + k * kCardStep;
            int n = 0;
            for (int y = top + 2; y < top + 14; ++y)
                for (int x = kCardLeft + 2; x < kCardRight - 2; ++x)
                    n += shot[std::size_t(y) * 640 + x] != 0;
            if (n > filled)
                card = k, filled = n;
        }
        ASSERT_GE(card, 0) << pass;
        std::string row;
        for (const DrawnText& t : drawn->second)
            if (t.y == kListTop + card * kCardStep + kCardBaseline && (t.x == kRowKindX || t.x == kRowSideX))
                row += t.text + " ";
        currentRows.insert(row);
        ++looked;
    }
    auto list = [](const std::set<std::string>& names) {
        std::string all;
        for (const std::string& n : names)
            all += "[" + n + "] ";
        return all;
    };
    ASSERT_GT(frames, 60) << "NAV and WEP were drawn";
    ASSERT_GT(looked, 20) << "frames captured with the raider targeted";
    EXPECT_EQ(*currentRows.begin(), "SFI UNK ") << "the raider's row";
    EXPECT_EQ(currentRows.size(), 1u) << "the list's current row changes: " << list(currentRows);
    EXPECT_EQ(panels.size(), 1u) << "the target panel changes: " << list(panels);
}

// Labels that follow the ship's state are drawn again when their text
// changes: NAV's drive label once L has engaged the LDS drive, WEP's fire
// mode once G has chosen rapid fire.
TEST_F(FlightHud, ALabelIsDrawnAgainWhenItsTextChanges)
{
    CopyDemoData(folder);
    const Trace trace = Run("610 click CMDObjv\n"
                            "770 key F2\n"
                            "800 key L\n"
                            "870 key F3\n"
                            "910 key G\n"
                            "940 quit\n");
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The label's texts in the order they were drawn (each once).
    auto drawn = [&](int y) {
        std::vector<std::string> texts;
        for (const auto& [frame, list] : trace.texts)
            for (const DrawnText& t : list)
                if (t.x > kViewRight + 150 && t.y == y && (texts.empty() || texts.back() != t.text))
                    texts.push_back(t.text);
        return texts;
    };
    EXPECT_EQ(drawn(kDriveLabelY), (std::vector<std::string>{"THRUSTER", "LDS"}));
    EXPECT_EQ(drawn(kFireModeLabelY), (std::vector<std::string>{"NORMAL", "RAPID"}));
}

// The log's texts typed in flight, where the player stands: O at NAV types
// the current objective over the top of the local view; [ at COM browses
// the ship's log back, typed in the station's log frame below the contact
// list; O again at WEP types it over WEP's view. Each goes once the log
// blanks itself.
TEST_F(FlightHud, TheObjectiveAndTheShipsLogAreTypedAtNavComAndWep)
{
    CopyDemoData(folder);
    const Trace trace = Run("610 click CMDObjv\n"
                            "770 key F2\n"
                            "800 key O\n"
                            "900 key F1\n"
                            "940 key [\n" +
                            Shot(985, "com.pgm") +
                            "1060 key F3\n"
                            "1070 key O\n"
                            "1150 quit\n");
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The frames in which a text holding this line was drawn inside the box
    // (the log's lines are drawn as one text, blank lines and all).
    auto drawn = [&](const std::string& line, int left, int top, int right, int bottom) {
        std::vector<long> frames;
        for (const auto& [frame, texts] : trace.texts)
            for (const DrawnText& t : texts)
                if (t.text.find(line) != std::string::npos && t.x >= left && t.x < right && t.y > top &&
                    t.y < bottom) {
                    frames.push_back(frame);
                    break;
                }
        return frames;
    };
    // NAV and WEP draw their views in the same place.
    const std::vector<long> objective =
        drawn("Objective: Destroy the raider", kViewLeft, kViewTop, kViewRight, kViewTop + 90);
    // The outpost's word after the briefing, the ship's log's entry, was
    // typed in COM's frame before the flight too.
    std::vector<long> entry =
        drawn("Outpost: Vorn, you are clear", kLogFrameLeft, kLogFrameTop, kLogFrameRight, kLogFrameBottom);
    ASSERT_FALSE(objective.empty());
    std::erase_if(entry, [&](long f) { return f < objective.front(); });
    ASSERT_GT(entry.size(), 20u) << "the ship's log entry typed in COM's log frame";
    const auto atNav = std::count_if(objective.begin(), objective.end(), [&](long f) { return f < entry.front(); });
    const auto atWep = std::count_if(objective.begin(), objective.end(), [&](long f) { return f > entry.back(); });
    EXPECT_GT(atNav, 20) << "the objective typed over NAV's view";
    EXPECT_GT(atWep, 20) << "and over WEP's";

    // On the screen: the entry's glyphs in the frame's cleared box.
    const std::string frame = FrameIndices(folder / "com.pgm");
    ASSERT_FALSE(frame.empty());
    const int box = (kLogFrameRight - kLogFrameLeft) * (kLogFrameBottom - kLogFrameTop);
    EXPECT_GT(box - Count(frame, 0, kLogFrameLeft, kLogFrameTop, kLogFrameRight, kLogFrameBottom), 100)
        << "the entry is seen";
}

// The developer's HUD pages, with the developer keys and F9 bound to the
// page key: the first shows the script line running, the second what the
// target's AI does, over NAV's view. The reactor's and the emergency
// charge's level bars stand at the view's lower left all along.
TEST_F(FlightHud, TheDebugPagesAndTheLevelBarsAreDrawnOverTheView)
{
    CopyDemoData(folder);
    std::ofstream(folder / "zqk/resource/scripts/init/keybind2.scr", std::ios::app) << "BINDKEY 67 192\n";
    std::ofstream(folder / "table.txt") << "610 click CMDObjv\n"
                                           "770 key F2\n"
                                           "830 key T\n"
                                           "850 key F9\n" +
                                               Shot(870, "bars.pgm") +
                                               "880 key F9\n"
                                               "910 quit\n";
    Play({"-w", "-powers", "mission01.scr"});
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Trace trace = ReadTrace(folder / "trace.txt");
    std::set<std::string> pageOne, pageTwo;
    for (const auto& [frame, texts] : trace.texts)
        for (const DrawnText& t : texts)
            if (t.x == kViewLeft + 48 && t.y == kViewTop + 16)
                (t.colour == kHudColour ? pageOne : pageTwo).insert(t.text);
    EXPECT_TRUE(pageOne.count("WAIT_UNTIL DESTROYED raider OR DESTROYED hero")) << "the script line on page 1";
    EXPECT_TRUE(std::any_of(pageTwo.begin(), pageTwo.end(), [](const std::string& t) {
        return t.rfind("SHIP: Raider A: ", 0) == 0;
    })) << "the target on page 2";

    const std::string frame = FrameIndices(folder / "bars.pgm");
    ASSERT_FALSE(frame.empty());
    // Two 45 x 6 bars at the view's left + 13, bottom - 23 and - 32, where
    // the sky was.
    const int bars = 2 * 45 * 6 - Count(frame, kSky, kViewLeft + 13, kViewBottom - 23, kViewLeft + 58, kViewBottom - 17) -
                     Count(frame, kSky, kViewLeft + 13, kViewBottom - 32, kViewLeft + 58, kViewBottom - 26);
    EXPECT_GT(bars, 400) << "the level bars";
}

// L at NAV: while the LDS drive spools up the frame shows its text and a
// level bar of its progress at the view's top left; the row of the ship's
// system health squares sits at the top right all along.
TEST_F(FlightHud, TheLdsSpoolBarAndTheSystemHealthRowAreDrawnOverTheView)
{
    CopyDemoData(folder);
    const Trace trace = Run("610 click CMDObjv\n"
                            "770 key F2\n"
                            "800 key L\n" +
                            Shot(812, "spool.pgm") + "830 quit\n");
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int spoolTexts = 0;
    for (const auto& [frame, texts] : trace.texts)
        for (const DrawnText& t : texts)
            spoolTexts += t.text == "LDS INIT" && t.x == kViewLeft + 26 && t.y == kViewTop + 18;
    EXPECT_GT(spoolTexts, 5) << "the spool-up's text";

    const std::string frame = FrameIndices(folder / "spool.pgm");
    ASSERT_FALSE(frame.empty());
    // The bar (6 x 56 at the view's left + 16, top + 8): its outline and its
    // cleared inside, where the sky was.
    const int bar = 6 * 56 - Count(frame, kSky, kViewLeft + 16, kViewTop + 8, kViewLeft + 22, kViewTop + 64);
    EXPECT_GT(bar, 250) << "the spool bar";
    // The squares (2 x 2, 3 pixels apart, from the view's right - 124,
    // top + 4) in their health colours.
    int squares = 0;
    for (int colour : {58, 97, 160})
        squares += Count(frame, colour, kViewRight - 124, kViewTop + 4, kViewRight, kViewTop + 6);
    EXPECT_GT(squares, 40) << "the system health squares";
}

// The stations' live mouse readouts are a developer's tool: drawn with the
// developer keys ("powers"), not without them.
TEST_F(FlightHud, TheMouseReadoutIsDrawnOnlyWithTheDeveloperKeys)
{
    CopyDemoData(folder);
    const std::string table = "610 click CMDObjv\n"
                              "620 move 200 150\n"
                              "870 key F3\n"
                              "900 quit\n";
    auto readouts = [&](const Trace& trace) {
        int n = 0;
        for (const auto& [frame, texts] : trace.texts)
            for (const DrawnText& t : texts)
                n += t.x >= kReadoutLeft && t.y == kReadoutY;
        return n;
    };
    const Trace player = Run(table);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(readouts(player), 0);
    fs::remove(folder / "trace.txt");
    std::ofstream(folder / "table.txt") << table;
    Play({"-w", "-powers", "mission01.scr"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GT(readouts(ReadTrace(folder / "trace.txt")), 0);
}

// With a current contact the reticle's centre shows the contact's icon in
// its class colour: the raider, a hostile, in 160.
TEST_F(FlightHud, TheReticleShowsTheCurrentContactsIconAtTheCentre)
{
    CopyDemoData(folder);
    Run("610 click CMDObjv\n"
        "770 key F2\n"
        "830 key T\n" +
        Shot(850, "reticle.pgm") + "860 quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string frame = FrameIndices(folder / "reticle.pgm");
    ASSERT_FALSE(frame.empty());
    const int cx = (kViewLeft + kViewRight) / 2, cy = (kViewTop + kViewBottom) / 2;
    // (The 9-pixel icon's outline, about 20 pixels.)
    EXPECT_GT(Count(frame, kHostileColour, cx - 4, cy - 4, cx + 5, cy + 5), 14);
}

// F11 at NAV: the station's panels give way to the ship's view over the
// whole screen, with the HUD (its clock at the screen's lower right), the
// target's card centred at the bottom and the log's objective at the top
// left; F11 again brings NAV back. Switched on again, the end of the flight
// (Q) leaves it by itself and the mission ends as usual.
TEST_F(FlightHud, TheShipsViewAloneShowsTheHudTheTargetCardAndTheLog)
{
    CopyDemoData(folder);
    const Trace trace = Run("610 click CMDObjv\n"
                            "770 key F2\n"
                            "830 key T\n"
                            "850 key F11\n"
                            "860 key O\n" +
                            Shot(890, "view.pgm") +
                            "920 key F11\n" +
                            Shot(940, "nav.pgm") +
                            "950 key F11\n"
                            "970 key Q\n"
                            "990 key Q\n"
                            "1060 quit\n");
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::pair<long, std::string>> switches;
    {
        std::ifstream in(folder / "trace.txt");
        const std::regex line(R"re((\d+) mainview (\d))re");
        for (std::string l; std::getline(in, l);)
            if (std::smatch m; std::regex_match(l, m, line))
                switches.emplace_back(std::stol(m[1]), m[2]);
    }
    ASSERT_EQ(switches.size(), 4u) << "on, off by the key, on, off at the end of the flight";
    const long on = switches[0].first, off = switches[1].first;
    EXPECT_EQ(switches[0].second, "1");
    EXPECT_EQ(switches[1].second, "0");

    int card = 0, log = 0, clock = 0, station = 0;
    for (long frame = on + 1; frame <= off; ++frame)
        for (const DrawnText& t : trace.texts.count(frame) ? trace.texts.at(frame) : std::vector<DrawnText>{}) {
            card += t.text == "SFI" && t.x > 320 - 80 && t.x < 320 + 80 && t.y > 480 - 16;
            // The log's lines are drawn as one text, the blank lines left
            // by the outpost's word (blanked after its time) and all.
            log += t.text.find("Objective") != std::string::npos && t.x == 8 && t.y < 40;
            clock += t.text.rfind("T: ", 0) == 0 && t.x > 560 && t.y > 460;
            station += t.text.rfind("TARGET: ", 0) == 0;
        }
    EXPECT_GT(card, 20) << "the target's card under the view";
    EXPECT_GT(log, 10) << "the objective typed at the view's top left";
    EXPECT_GT(clock, 20) << "the HUD over the whole screen";
    EXPECT_EQ(station, 0) << "no station panel drawn meanwhile";
    int stationAgain = 0;
    for (const auto& [frame, texts] : trace.texts)
        for (const DrawnText& t : texts)
            stationAgain += frame > off && frame < switches[2].first && t.text == "TARGET: Raider";
    EXPECT_GT(stationAgain, 0) << "NAV drawn again";

    // On the screen: where NAV's order buttons stand, the sky of the view.
    const std::string view = FrameIndices(folder / "view.pgm"), nav = FrameIndices(folder / "nav.pgm");
    ASSERT_FALSE(view.empty());
    ASSERT_FALSE(nav.empty());
    const int buttons = 120 * 170;
    EXPECT_GT(Count(view, kSky, 510, 26, 630, 196), buttons * 9 / 10);
    EXPECT_LT(Count(nav, kSky, 510, 26, 630, 196), buttons / 10);
}

// Every mission gives the bridge its view camera: in each, F11 at NAV shows
// the ship's view with its HUD (the clock at the screen's lower right), not
// a blank screen.
TEST_F(FlightHud, EveryMissionsShipsViewAloneShowsItsHud)
{
    const char* const missions[] = {"mission04.scr", "mission05.scr", "mission06.scr",
                                    "mission07.scr", "mission08.scr", "mission99.scr"};
    std::vector<GameRun> runs(std::size(missions));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < runs.size(); ++i)
        threads.emplace_back([&, i] {
            const fs::path at = folder / std::to_string(i);
            CopyDemoData(at);
            std::ofstream(at / "table.txt") << "610 click CMDObjv\n630 key F2\n645 key F11\n760 quit\n";
            runs[i] = RunGame({"-w", missions[i]},
                              {"SDL_VIDEODRIVER=dummy",
                               "SDL_AUDIODRIVER=dummy", "KELVANDRIST_UNPACED=1", "KELVANDRIST_FRAME_SECONDS=0.05",
                               "KELVANDRIST_INPUT=" + (at / "table.txt").string(),
                               "KELVANDRIST_TRACE=" + (at / "trace.txt").string()},
                              at);
        });
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(missions[i]);
        ASSERT_EQ(runs[i].hung, "") << runs[i].output;
        ASSERT_EQ(runs[i].exitCode, 0) << runs[i].output;
        const Trace trace = ReadTrace(folder / std::to_string(i) / "trace.txt");
        int clock = 0;
        for (const auto& frame : trace.texts)
            for (const DrawnText& t : frame.second)
                clock += t.text.rfind("T: ", 0) == 0 && t.x > 560 && t.y > 460;
        EXPECT_GT(clock, 40) << "the HUD over the whole screen";
    }
}

// Approach clicked at NAV: while the order flies the ship the notice says
// so, centred on the view's upper line in its own colour; not before. The
// developer's mark is not drawn without the developer keys.
TEST_F(FlightHud, TheAutopilotNoticeShowsWhileAnOrderFliesTheShip)
{
    CopyDemoData(folder);
    const Trace trace = Run("610 click CMDObjv\n"
                            "770 key F2\n"
                            "830 key T\n"
                            "850 state\n"
                            "850 click NvMd5\n" +
                            Shot(890, "autopilot.pgm") + "900 quit\n");
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    long first = 0;
    int notices = 0, developer = 0;
    for (const auto& [frame, texts] : trace.texts)
        for (const DrawnText& t : texts) {
            if (t.text == "AUTOPILOT") {
                first = first ? first : frame;
                ++notices;
                EXPECT_EQ(t.y, kViewTop + 28);
                EXPECT_EQ(t.colour, kNoticeColour);
                EXPECT_GT(t.x, kViewLeft + 80) << "centred";
                EXPECT_LT(t.x, (kViewLeft + kViewRight) / 2);
            }
            developer += t.text == "DEVELOPER";
        }
    EXPECT_GT(notices, 20) << "the order flies the ship";
    // The frame of the click's pass.
    long clicked = 0;
    {
        std::ifstream in(folder / "trace.txt");
        const std::regex pass(R"re((\d+) pass 850)re");
        for (std::string l; std::getline(in, l) && !clicked;)
            if (std::smatch m; std::regex_match(l, m, pass))
                clicked = std::stol(m[1]);
    }
    ASSERT_GT(clicked, 0);
    EXPECT_GT(first, clicked) << "not before the order";
    EXPECT_EQ(developer, 0);
    const std::string frame = FrameIndices(folder / "autopilot.pgm");
    ASSERT_FALSE(frame.empty());
    EXPECT_GT(Count(frame, kNoticeColour, kViewLeft + 80, kViewTop + 18, kViewRight - 80, kViewTop + 30), 40)
        << "the notice is seen";
}

// The show mission: the player's fighter at rest inside a Lagrange device's
// reach with a destination chosen, flown with the developer keys. The jump
// check's five lamps stand in their box at the view's top right, lit for
// its reasons not to jump (too slow, off the device's heading, out of
// place), dark for the others (in the LDS, too fast); the destination is
// named below them; the fighter's sight is drawn about the view's centre;
// the developer's mark sits below the view's top left.
TEST_F(FlightHud, AtALagrangeDeviceTheJumpLampsTheDestinationAndTheFightersSightAreDrawn)
{
    CopyDemoData(folder);
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/e2e/hud/hud_lagrange.scr",
                  folder / "zqk/resource/scripts/missions/hud_lagrange.scr");
    std::ofstream(folder / "table.txt") << Shot(150, "lagrange.pgm") + "170 quit\n";
    Play({"-w", "-powers", "hud_lagrange.scr"});
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Trace trace = ReadTrace(folder / "trace.txt");
    int destination = 0, developer = 0;
    for (const auto& [frame, texts] : trace.texts)
        for (const DrawnText& t : texts) {
            destination += t.text == "LP DEST: L4" && t.x == kViewRight - 102 && t.y == kViewTop + 45;
            developer += t.text == "DEVELOPER" && t.x == kViewLeft + 86 && t.y == kViewTop + 41;
        }
    EXPECT_GT(destination, 50);
    EXPECT_GT(developer, 50);

    const std::string frame = FrameIndices(folder / "lagrange.pgm");
    ASSERT_FALSE(frame.empty());
    // The box's top edge in the HUD colour.
    EXPECT_GT(Count(frame, kHudColour, kViewRight - 101, kViewTop + 6, kViewRight - 7, kViewTop + 7), 80);
    // Each 12 x 12 lamp at 19-pixel steps: a dark one is an outline round
    // black, a lit one filled inside its black edge.
    const bool lit[5] = {false, true, false, true, true};
    for (int i = 0; i < 5; ++i) {
        const int x = kViewRight - 100 + 19 * i, y = kViewTop + 8;
        const int black = Count(frame, 0, x, y, x + 12, y + 12);
        if (lit[i])
            EXPECT_LE(black, 44) << "lamp " << i;
        else
            EXPECT_GT(black, 80) << "lamp " << i;
    }
    // The sight's bars either side of the centre, twice their size: from 64
    // to 120 pixels out along the centre line.
    const int cx = (kViewLeft + kViewRight) / 2, cy = (kViewTop + kViewBottom) / 2;
    EXPECT_GT(Count(frame, kHudColour, cx + 66, cy, cx + 118, cy + 1), 45) << "the right bar";
    EXPECT_GT(Count(frame, kHudColour, cx - 118, cy, cx - 66, cy + 1), 45) << "the left bar";
}

// A modder's ship of 30 000 000 hull points as the target: the bracket
// shows its hull in percent, 100 unharmed and 99 once the corvette's shots
// have struck it; its hull points times 100 are past an int, which the
// sanitizers stop at.
TEST_F(FlightHud, AHullOfThirtyMillionShowsItsPercentageBesideTheTargetBracket)
{
    CopyDemoData(folder);
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/e2e/hud/hud_bighull.scr",
                  folder / "zqk/resource/scripts/missions/hud_bighull.scr");
    std::string table = "20 key F3\n26 key T\n30 key G\n36 key G\n";
    for (int pass = 100; pass < 300; pass += 8)
        table += std::to_string(pass) + " key Return\n";
    std::ofstream(folder / "table.txt") << table + "350 ships\n360 quit\n";
    Play({"-w", "hud_bighull.scr"});
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("ship 350 Hulk destroyed=0 hits=[1-9]"))) << run.output;
    // The bracket's hull figure stands above its name, at its right edge
    // (the name's x, or 2 further for the current contact's wider bracket).
    const Trace trace = ReadTrace(folder / "trace.txt");
    std::vector<std::string> shown;
    for (const auto& [frame, texts] : trace.texts)
        for (const DrawnText& name : texts)
            if (name.text == "Hulk")
                for (const DrawnText& t : texts)
                    if (t.x >= name.x && t.x <= name.x + 2 && t.y < name.y && t.y > name.y - 40)
                        shown.push_back(t.text);
    ASSERT_FALSE(shown.empty()) << run.output;
    EXPECT_EQ(shown.front(), "100");
    EXPECT_EQ(shown.back(), "99");
    for (const std::string& figure : shown)
        EXPECT_TRUE(figure == "100" || figure == "99") << figure;
}

// The stations' show at COM: the view names the jump destination (none)
// in the status word's place. The probe picked and linked by the remote
// link button: the small remote view at COM's right is drawn live, with
// its caption and the flight HUD of the linked probe's view (its clock
// going on), while the link holds. The caption stands on a dark band that
// nothing of the view or its HUD is drawn over, and nothing of them lands
// outside the window.
TEST_F(FlightHud, TheRemoteViewIsDrawnLiveWithItsCaptionAndItsHud)
{
    CopyDemoData(folder);
    std::ofstream(folder / "table.txt") << "25 key F1\n"
                                           "220 click CmComButA\n"
                                           "420 click CdC0\n" +
                                               Shot(430, "unlinked.pgm") + "440 click REMLink\n" +
                                               Shot(500, "linked.pgm") + "505 quit\n";
    Play({"-w", "stationshow96.scr"});
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Trace trace = ReadTrace(folder / "trace.txt");
    // COM's view: 36, 52 to 497, 235; the remote view: 510, 204, 120 x 68.
    constexpr int kComLeft = 36, kComTop = 52, kRemoteLeft = 510, kRemoteTop = 204, kRemoteRight = 629,
                  kRemoteBottom = 271;
    int noDestination = 0, captions = 0;
    std::set<std::string> remoteClocks;
    for (const auto& [frame, texts] : trace.texts)
        for (const DrawnText& t : texts) {
            noDestination += t.text == "NO DEST LP" && t.x == kComLeft + 8 && t.y == kComTop + 15;
            captions += t.text == "REM" && t.x == kRemoteLeft + 4;
            if (t.text.rfind("T: ", 0) == 0 && t.x > kRemoteLeft && t.x < kRemoteRight && t.y > kRemoteTop &&
                t.y <= kRemoteBottom)
                remoteClocks.insert(t.text);
        }
    EXPECT_GT(noDestination, 100) << "COM's view names no destination";
    EXPECT_GT(captions, 20) << "the remote view's caption, every frame of the link";
    EXPECT_GE(remoteClocks.size(), 3u) << "the linked view's HUD, drawn live";
    const std::string frame = FrameIndices(folder / "linked.pgm");
    ASSERT_FALSE(frame.empty());
    // The HUD's two level bars (45 x 6) at the remote view's lower left, in
    // the level colours.
    int bars = 0;
    for (int colour : {64, 97, 160})
        bars += Count(frame, colour, kRemoteLeft + 13, kRemoteBottom - 32, kRemoteLeft + 58, kRemoteBottom - 17);
    EXPECT_GT(bars, 200);
    // The caption's band inside the outline, rows 205 to 221: dark but for
    // "REM" in 97, whose ink lies within (514, 208)-(540, 219).
    constexpr int kCaptionColour = 97;
    int foreign = 0, caption = 0;
    for (int y = kRemoteTop + 1; y <= kRemoteTop + 17; ++y)
        for (int x = kRemoteLeft + 1; x < kRemoteRight; ++x) {
            const auto index = static_cast<uint8_t>(frame[std::size_t(y) * 640 + x]);
            const bool inCaption = x >= kRemoteLeft + 4 && x <= kRemoteLeft + 30 && y >= kRemoteTop + 4 && y <= kRemoteTop + 15;
            caption += inCaption && index == kCaptionColour;
            foreign += index != 0 && !(inCaption && index == kCaptionColour);
        }
    EXPECT_GT(caption, 20) << "the caption";
    EXPECT_EQ(foreign, 0) << "pixels of the view or its HUD on the caption's band";
    // Around the window, six pixels to its left, above it and to its right,
    // the linked frame is the frame before the link.
    const std::string unlinked = FrameIndices(folder / "unlinked.pgm");
    ASSERT_FALSE(unlinked.empty());
    const int strips[3][4] = {{kRemoteLeft - 6, kRemoteTop - 6, kRemoteLeft, kRemoteBottom + 1},
                              {kRemoteLeft - 6, kRemoteTop - 6, kRemoteRight + 7, kRemoteTop},
                              {kRemoteRight + 1, kRemoteTop - 6, kRemoteRight + 7, kRemoteBottom + 1}};
    for (const auto& r : strips) {
        int changed = 0;
        for (int y = r[1]; y < r[3]; ++y)
            for (int x = r[0]; x < r[2]; ++x)
                changed += frame[std::size_t(y) * 640 + x] != unlinked[std::size_t(y) * 640 + x];
        EXPECT_EQ(changed, 0) << "drawn outside the remote view beside (" << r[0] << ", " << r[1] << ")";
    }
}

// A mission's own windows drawn over NAV, made once the bridge stands: a
// box outlined in its colour, a text and a dialogue whose text shows inside
// its frame, the dialogue's check box crossed and its two scroll arrows,
// a selection logger, the frame profiler with its rows, a two-picture
// switch showing its first picture, a wire view and a 3D view of the
// scene, and a film's window playing its film: its pictures show in the
// window and change from frame to frame, and once the short film is over
// the window goes.
TEST_F(FlightHud, AMissionsOwnWindowsAreDrawnWithTheirContents)
{
    CopyDemoData(folder);
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/e2e/hud/hud_windows.scr",
                  folder / "zqk/resource/scripts/missions/hud_windows.scr");
    std::ofstream(folder / "table.txt") << Shot(30, "film.pgm") + Shot(40, "windows.pgm") +
                                               Shot(100, "after.pgm") + "110 quit\n";
    Play({"-w", "hud_windows.scr"});
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Trace trace = ReadTrace(folder / "trace.txt");
    std::set<std::pair<int, int>> texts;
    for (const auto& [frame, list] : trace.texts)
        for (const DrawnText& t : list)
            if (t.text.rfind("1:Destroy the raider", 0) == 0)
                texts.insert({t.x, t.y});
    EXPECT_TRUE(texts.count({100, 300})) << "the text window";
    EXPECT_TRUE(texts.count({280, 300})) << "the dialogue";

    const std::string frame = FrameIndices(folder / "windows.pgm");
    ASSERT_FALSE(frame.empty());
    auto lit = [&](int left, int top, int right, int bottom) {
        return (right - left) * (bottom - top) - Count(frame, 0, left, top, right, bottom);
    };
    EXPECT_GT(Count(frame, kHudColour, 20, 300, 80, 301), 50) << "the box's top edge in its colour";
    EXPECT_GT(lit(284, 304, 428, 356), 100) << "the dialogue's text inside its frame";
    EXPECT_GT(Count(frame, 42, 435, 301, 445, 311), 12) << "the check box's cross";
    EXPECT_GT(Count(frame, 47, 435, 315, 445, 325), 6) << "the up arrow";
    EXPECT_GT(Count(frame, 47, 435, 347, 445, 357), 6) << "the down arrow";
    EXPECT_GT(Count(frame, 24, 20, 380, 120, 381), 90) << "the logger's frame";
    EXPECT_GT(lit(142, 382, 258, 438), 10) << "the profiler's rows";
    EXPECT_GT(lit(460, 300, 520, 322), 100) << "the switch's picture";
    EXPECT_GT(Count(frame, kSky, 461, 361, 619, 459), 158 * 98 * 9 / 10) << "the wire view cleared to the sky";
    EXPECT_GT(Count(frame, kSky, 281, 381, 359, 459), 78 * 78 * 9 / 10) << "the 3D view rendered";
    EXPECT_GT(Count(frame, 47, 280, 380, 360, 381), 70) << "the 3D view's outline";
    EXPECT_GT(Count(frame, 47, 370, 380, 450, 381), 70) << "the film window's outline";

    // The film's 32 x 32 pictures stand centred in the window.
    const std::string earlier = FrameIndices(folder / "film.pgm");
    ASSERT_FALSE(earlier.empty());
    auto picture = [](const std::string& shot) {
        std::string p;
        for (int y = 404; y < 436; ++y)
            p += shot.substr(static_cast<size_t>(y) * 640 + 394, 32);
        return p;
    };
    EXPECT_GT(32 * 32 - Count(earlier, 0, 394, 404, 426, 436), 32 * 32 / 2) << "a film picture in the window";
    EXPECT_GT(lit(394, 404, 426, 436), 32 * 32 / 2) << "a later film picture in the window";
    EXPECT_NE(picture(earlier), picture(frame)) << "the film moves on";
    EXPECT_LT(Count(FrameIndices(folder / "after.pgm"), 47, 370, 380, 450, 381), 10) << "the film is over and its window gone";
}

// Static on the bridge (a mission's STATIC, as a hit does) shakes the rows
// of the 3D view sideways: the fighter ahead in NAV's view, calm once the
// static has died away, has the left edge of its rows moved a few pixels
// while it lasts.
TEST_F(FlightHud, InterferenceShakesTheRowsOfTheView)
{
    CopyDemoData(folder);
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/e2e/hud/hud_static.scr",
                  folder / "zqk/resource/scripts/missions/hud_static.scr");
    std::ofstream(folder / "table.txt") << Shot(100, "static.pgm") + Shot(200, "calm.pgm") + "210 quit\n";
    Play({"-w", "hud_static.scr"});
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string disturbed = FrameIndices(folder / "static.pgm"), calm = FrameIndices(folder / "calm.pgm");
    ASSERT_FALSE(disturbed.empty());
    ASSERT_FALSE(calm.empty());
    // The fighter's grey ramp (16-47) in the middle of the view, row by row.
    auto leftEdge = [](const std::string& frame, int y) {
        for (int x = 150; x < 225; ++x)
            if (const auto c = static_cast<uint8_t>(frame[std::size_t(y) * 640 + x]); c >= 16 && c <= 47)
                return x;
        return -1;
    };
    int rows = 0, moved = 0;
    for (int y = 125; y < 178; ++y) {
        const int still = leftEdge(calm, y), shaken = leftEdge(disturbed, y);
        rows += still >= 0;
        moved += still >= 0 && shaken >= 0 && shaken != still && std::abs(shaken - still) <= 5;
    }
    ASSERT_GT(rows, 12) << "the fighter ahead is in the view";
    EXPECT_GT(moved, 8) << "its rows shaken sideways";
}

// NAV's "HUD off" takes the flight HUD off the view (its clock is not
// drawn), and "HUD on" brings it back.
TEST_F(FlightHud, NavsHudButtonsHideAndShowTheFlightHud)
{
    CopyDemoData(folder);
    const Trace trace = Run("610 click CMDObjv\n"
                            "770 key F2\n"
                            "795 state\n"
                            "800 click NavButt5\n"
                            "850 state\n"
                            "850 click NavButt4\n"
                            "900 quit\n");
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::map<long, long> frameOfPass;
    {
        std::ifstream in(folder / "trace.txt");
        const std::regex pass(R"re((\d+) pass (\d+))re");
        for (std::string l; std::getline(in, l);)
            if (std::smatch m; std::regex_match(l, m, pass))
                frameOfPass[std::stol(m[2])] = std::stol(m[1]);
    }
    ASSERT_EQ(frameOfPass.size(), 2u);
    const long beforeHide = frameOfPass[795], beforeShow = frameOfPass[850];
    // The clock's frames in NAV's view.
    auto clocks = [&](long from, long to) {
        int n = 0;
        for (const auto& [frame, texts] : trace.texts)
            for (const DrawnText& t : texts)
                n += frame > from && frame <= to && t.x == kViewRight - 50 && t.y == kViewBottom - 8 &&
                     t.text.rfind("T: ", 0) == 0;
        return n;
    };
    EXPECT_GT(clocks(beforeHide - 10, beforeHide), 5) << "the HUD before the button";
    EXPECT_EQ(clocks(beforeShow - 30, beforeShow), 0) << "hidden";
    EXPECT_GT(clocks(trace.texts.rbegin()->first - 20, trace.texts.rbegin()->first), 10) << "shown again";
}

// A guided missile launched at COM and flown by remote link: its clock is
// given centred on the upper line of COM's view and of the small remote
// view beside it, from the launch on. Later the mission's vital decoy is
// destroyed: the mission is failed, and the flight, which goes on a while,
// says so blinking in the status word's place at NAV.
TEST_F(FlightHud, AGuidedMissilesClockShowsWhileItIsFlownAndAFailedMissionBlinksInTheStatusWord)
{
    CopyDemoData(folder);
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/e2e/hud/hud_missile.scr",
                  folder / "zqk/resource/scripts/missions/hud_missile.scr");
    std::ofstream(folder / "table.txt") << "40 key M\n"
                                           "60 key Return\n" +
                                               Shot(100, "missile.pgm") + "480 quit\n";
    Play({"-w", "hud_missile.scr"});
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Trace trace = ReadTrace(folder / "trace.txt");
    // The frame of the fire command (80).
    long fired = 0;
    {
        std::ifstream in(folder / "trace.txt");
        const std::regex command(R"re((\d+) command 80)re");
        for (std::string l; std::getline(in, l) && !fired;)
            if (std::smatch m; std::regex_match(l, m, command))
                fired = std::stol(m[1]);
    }
    ASSERT_GT(fired, 0) << "the missile was fired";
    // COM's view: 36, 52 to 497, 235; the remote view's top is 204, its
    // HUD's below the caption's band of 18 rows.
    constexpr int kComLeft = 36, kComTop = 52, kComRight = 497, kRemoteTop = 204 + 18;
    long firstClock = 0;
    int clocks = 0, remoteClocks = 0;
    std::set<long> failed;
    for (const auto& [frame, texts] : trace.texts)
        for (const DrawnText& t : texts) {
            if (t.text == "MISSILE CLOCK 0" && t.colour == kHudColour && t.y == kComTop + 28) {
                firstClock = firstClock ? firstClock : frame;
                ++clocks;
                EXPECT_GT(t.x, kComLeft + 100) << "centred";
                EXPECT_LT(t.x, (kComLeft + kComRight) / 2);
            }
            remoteClocks += t.text == "MISSILE CLOCK 0" && t.y == kRemoteTop + 28;
            if (t.text == "Mission failed." && t.colour == kHudColour && t.x == kViewLeft + 8 && t.y == kViewTop + 15)
                failed.insert(frame);
        }
    EXPECT_GT(clocks, 100) << "the clock all through the missile's flight";
    EXPECT_GE(firstClock, fired) << "not before the launch";
    EXPECT_GT(remoteClocks, 100) << "and on the remote view's HUD";
    ASSERT_FALSE(failed.empty()) << "the failed mission in the status word's place";
    // Blinking: 100 ticks shown, 100 not, 5 ticks a frame.
    const long span = *failed.rbegin() - *failed.begin() + 1;
    EXPECT_GT(failed.size(), 30u);
    EXPECT_GT(span - long(failed.size()), 15) << "dark between its lit spells";

    const std::string frame = FrameIndices(folder / "missile.pgm");
    ASSERT_FALSE(frame.empty());
    EXPECT_GT(Count(frame, kHudColour, kComLeft + 100, kComTop + 20, kComRight - 100, kComTop + 29), 30)
        << "the clock is seen";
}

// Seekers fired at the player's corvette, watched at COM: while each is
// on its way the HUD lists it above the message line, its number at the
// view's right - 300 and its range (shrinking) at right - 140.
TEST_F(FlightHud, MissilesComingAtTheShipAreListedWithTheirRanges)
{
    CopyDemoData(folder);
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/e2e/hud/hud_incoming.scr",
                  folder / "zqk/resource/scripts/missions/hud_incoming.scr");
    std::ofstream(folder / "table.txt") << "10 key F1\n" + Shot(150, "incoming.pgm") + "200 quit\n";
    Play({"-w", "hud_incoming.scr"});
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Trace trace = ReadTrace(folder / "trace.txt");
    // COM's view: 36, 52 to 497, 235; one missile listed from bottom - 34.
    constexpr int kComRight = 497, kComBottom = 235, kLineY = kComBottom - 24 - 10;
    int listed = 0;
    std::vector<std::string> ranges;
    for (const auto& [frame, texts] : trace.texts)
        for (const DrawnText& t : texts) {
            listed += t.text == "MSL 1" && t.x == kComRight - 300 && t.y == kLineY;
            if (t.x == kComRight - 140 && t.y == kLineY && t.text.rfind("R: ", 0) == 0 &&
                (ranges.empty() || ranges.back() != t.text))
                ranges.push_back(t.text);
        }
    EXPECT_GT(listed, 20) << "the missile listed";
    ASSERT_GE(ranges.size(), 3u) << "its range follows it";
    EXPECT_GT(std::stod(ranges.front().substr(3)), std::stod(ranges[ranges.size() / 2].substr(3))) << "closing in";

    const std::string frame = FrameIndices(folder / "incoming.pgm");
    ASSERT_FALSE(frame.empty());
    EXPECT_GT(Count(frame, kHudColour, kComRight - 300, kLineY - 8, kComRight - 260, kLineY + 1), 10)
        << "the list is seen";
}

// K at WEP with a hostile corvette dead ahead: the first press makes it the
// target, each further press picks out the next of its systems, which the
// target panel marks beside the system's name: the weapons first, then the
// drives (upper and lower).
TEST_F(FlightHud, TheTargetKeyPicksTheShipAheadAndThenStepsThroughItsSystems)
{
    CopyDemoData(folder);
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/e2e/hud/hud_component.scr",
                  folder / "zqk/resource/scripts/missions/hud_component.scr");
    std::ofstream(folder / "table.txt") << "10 key F3\n"
                                           "20 key K\n"
                                           "40 key K\n" +
                                               Shot(60, "first.pgm") + "70 key K\n" + Shot(90, "next.pgm") +
                                               "100 quit\n";
    Play({"-w", "hud_component.scr"});
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Trace trace = ReadTrace(folder / "trace.txt");
    // Where the panel's system names stand (their baselines).
    std::map<std::string, DrawnText> systems;
    bool targeted = false;
    for (const auto& [frame, texts] : trace.texts)
        for (const DrawnText& t : texts) {
            if (t.text == "WEP" || t.text == "ULD" || t.text == "LLD")
                systems[t.text] = t;
            targeted |= t.text == "TARGET: Hulk";
        }
    EXPECT_TRUE(targeted);
    ASSERT_EQ(systems.size(), 3u);
    constexpr int kMarkColour = 63;
    // The mark's pixels in the row of a system, right of its name (the
    // 9-pixel contact icon, about 20 of them).
    auto mark = [&](const std::string& frame, const std::string& system) {
        const DrawnText& t = systems.at(system);
        return Count(frame, kMarkColour, t.x + 15, t.y - 11, t.x + 45, t.y);
    };
    const std::string first = FrameIndices(folder / "first.pgm"), next = FrameIndices(folder / "next.pgm");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(next.empty());
    EXPECT_GT(mark(first, "WEP"), 14) << "the weapons picked first";
    EXPECT_EQ(mark(first, "ULD"), 0);
    EXPECT_EQ(mark(next, "WEP"), 0);
    EXPECT_GT(mark(next, "ULD"), 14) << "then a drive";
    EXPECT_GT(mark(next, "LLD"), 14);
}

// In the Sol system, F three times at NAV brings the contact list to the
// system's bodies: each row names its body, nearest first.
TEST_F(FlightHud, TheBodiesFilterListsTheSystemsBodiesByTheirNames)
{
    CopyDemoData(folder);
    std::ofstream(folder / "table.txt") << "20 key F\n"
                                           "30 key F\n"
                                           "40 key F\n"
                                           "80 quit\n";
    Play({"-w", "planetshow95.scr"});
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Trace trace = ReadTrace(folder / "trace.txt");
    // The rows' names (right of the label and the icon) in the last frame.
    constexpr int kNameX = kRowLabelX + 31;
    std::vector<std::string> names;
    for (const DrawnText& t : trace.texts.rbegin()->second)
        if (t.x == kNameX && t.y > kListTop)
            names.push_back(t.text);
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"Earth", "Moon", "Venus", "Mars"}));
}

// Rapid fire at WEP with a hostile decoy crossing the view: the lead marker
// (a diamond with wings) stands where a shot would meet it, off the decoy's
// box in the way it flies. The same flight without rapid fire has no mark
// there.
TEST_F(FlightHud, RapidFireMarksWhereAShotWouldMeetACrossingTarget)
{
    CopyDemoData(folder);
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/e2e/hud/hud_rapid.scr",
                  folder / "zqk/resource/scripts/missions/hud_rapid.scr");
    auto fly = [&](bool rapid, const std::string& shot) {
        std::ofstream(folder / "table.txt") << std::string("10 key T\n"
                                                           "15 key F3\n") +
                                                   (rapid ? "25 key G\n" : "") + "60 ships\n" + Shot(60, shot) +
                                                   "70 quit\n";
        Play({"-w", "hud_rapid.scr"});
        EXPECT_EQ(run.hung, "") << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return FrameIndices(folder / shot);
    };
    const std::string normal = fly(false, "normal.pgm");
    const std::string rapid = fly(true, "rapid.pgm");
    ASSERT_FALSE(normal.empty());
    ASSERT_FALSE(rapid.empty());
    // The decoy's box on the screen, relative to the view's middle.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.output, m, std::regex(R"re(ship 60 Decoy .* screen=(-?\d+),(-?\d+),(-?\d+),(-?\d+))re")))
        << run.output;
    const int cx = (kViewLeft + kViewRight) / 2, cy = (kViewTop + kViewBottom) / 2;
    const int left = cx + std::stoi(m[1]), right = cx + std::stoi(m[3]);
    ASSERT_LT(left, right) << "the decoy is in the view";
    // It flies to the left on the screen: the mark lies 15 to 45 pixels
    // left of its middle.
    const int x = (left + right) / 2;
    const int marks = Count(rapid, kHudColour, x - 45, cy - 10, x - 15, cy + 11) -
                      Count(normal, kHudColour, x - 45, cy - 10, x - 15, cy + 11);
    EXPECT_GT(marks, 12) << "the lead marker";
}

// The hit shake at WEP, seen by two shots two passes apart of the station's
// buttons (which stand still otherwise): none while the ship is unharmed,
// rows shaken once its hull is hit, none again once the flash is over and
// the repair teams raise the hull (a repair is no hit).
TEST_F(FlightHud, WepShakesOnAHitAndNotWithoutOne)
{
    CopyDemoData(folder);
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/e2e/hud/hud_shake.scr",
                  folder / "zqk/resource/scripts/missions/hud_shake.scr");
    const std::vector<long> passes = {100, 295, 310, 400, 500, 600, 700};
    std::string table = "10 key F3\n";
    for (long pass : passes)
        table += Shot(pass, std::to_string(pass) + ".pgm") + Shot(pass + 2, std::to_string(pass) + "b.pgm");
    std::ofstream(folder / "table.txt") << table + "710 quit\n";
    Play({"-w", "hud_shake.scr"});
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Pixels of WEP's button column that differ between the two shots.
    auto moved = [&](long pass) {
        const std::string a = FrameIndices(folder / (std::to_string(pass) + ".pgm"));
        const std::string b = FrameIndices(folder / (std::to_string(pass) + "b.pgm"));
        int n = 0;
        for (int y = 20; y < 320; ++y)
            for (int x = 505; x < 640; ++x)
                n += a.empty() || b.empty() || a[std::size_t(y) * 640 + x] != b[std::size_t(y) * 640 + x];
        return n;
    };
    // The hull is hit at tick 1500, pass 300.
    EXPECT_EQ(moved(100), 0);
    EXPECT_EQ(moved(295), 0);
    EXPECT_GT(moved(310), 100) << "the hit shakes the panels";
    for (long pass : {400L, 500L, 600L, 700L})
        EXPECT_EQ(moved(pass), 0) << "no shake at pass " << pass;
}

} // namespace
