// The comms arm's films in the demo data: the arm's frame swinging in and
// out over the panel; the crew's talk clips: every clip the arm may ask for
// of the weapons officer, the engineer and the navigator is there, and in
// the stations' show the weapons officer's call plays his own clips in the
// arm (none is named as missing); the arm out at one station comes out again
// over the next one and, going in there, leaves that station's own screen.
#include "platform/film.h"
#include "screens/bridge.h"

#include "tests/support/files.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Each frame of the arm's film in and out: nothing but the arm's striped
// frame on a transparent ground, the frame sliding in from the right (or
// out to it), whole when the arm is in.
TEST(CommsArm, ItsFilmsSlideTheArmsFrameInAndOutOverATransparentGround)
{
    const fs::path video = fs::path(KV_SOURCE_DIR) / "data/zqk/resource/video";
    const std::set<uint8_t> stripes = {80, 81, 82, 83, 84, 85};
    for (const auto& [name, in] : {std::pair{"NAVArmIn.smk", true}, std::pair{"NAVArmOu.smk", false}}) {
        SCOPED_TRACE(name);
        platform::Film* film = platform::FilmOpen((video / name).string().c_str(), platform::FilmSound::Off);
        ASSERT_NE(film, nullptr);
        const int w = platform::FilmWidth(film), h = platform::FilmHeight(film);
        ASSERT_EQ(w, 368);
        ASSERT_EQ(h, 168);
        std::vector<int> lefts; // the leftmost column the arm covers, by frame
        do {
            std::vector<uint8_t> frame(static_cast<std::size_t>(w) * h, 0);
            ASSERT_TRUE(platform::FilmCopyFrame(film, frame.data(), w, h, w, 0, 0));
            int left = w, strays = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (const uint8_t p = frame[static_cast<std::size_t>(y) * w + x]; p != 0) {
                        left = std::min(left, x);
                        strays += !stripes.count(p);
                    }
            EXPECT_EQ(strays, 0) << "frame " << lefts.size();
            // The middle of the arm is the panel beneath, left to show.
            EXPECT_EQ(frame[static_cast<std::size_t>(h / 2) * w + w - 40], 0) << "frame " << lefts.size();
            lefts.push_back(left);
        } while (platform::FilmNext(film));
        platform::FilmClose(film);
        ASSERT_GE(lefts.size(), 2u);
        for (std::size_t i = 1; i < lefts.size(); ++i)
            EXPECT_TRUE(in ? lefts[i] < lefts[i - 1] : lefts[i] > lefts[i - 1]) << i;
        EXPECT_EQ(in ? lefts.back() : lefts.front(), 0) << "the arm whole";
    }
}

TEST(TalkClips, TheDemoDataHoldsEveryClipOfTheCrewThatSpeaksInTheArm)
{
    const fs::path video = fs::path(KV_SOURCE_DIR) / "data/zqk/resource/video";
    for (int32_t speaker = 1; speaker <= 3; ++speaker)
        for (int32_t clip = 0; clip < 13; ++clip) {
            const char* name = SpeakerClipName(speaker, clip);
            ASSERT_NE(name, nullptr) << speaker << " " << clip;
            // The arm names its clips from the video folder, a backslash first.
            EXPECT_TRUE(fs::is_regular_file(video / (name + 1))) << name;
        }
}

TEST(TalkClips, TheWeaponsOfficersCallPlaysHisClipsInTheArm)
{
    ScratchFolder scratch{"talkclips_walk"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    std::ofstream(folder / "table.txt") << "200 quit\n";
    const GameRun run = RunGame({"-w", "stationshow96.scr"}, WalkEnvironment(folder, true), folder);
    ASSERT_EQ(run.hung, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("w_lookup.smk"), std::string::npos) << run.output;
    const std::string trace = Slurp(folder / "trace.txt");
    EXPECT_NE(trace.find(" clip \"\\\\w_lookup.smk\""), std::string::npos) << "he looks up as he calls";
    EXPECT_NE(trace.find(" clip \"\\\\w_work"), std::string::npos) << "and works on";
}

// The weapons officer's call brings the arm out on NAV; F4 takes it to ENG,
// whose lower screen is unlike NAV's, where it comes out afresh; C sends it
// in. From the frame in which the arm has left the panel's left edge on,
// every pixel of the panel that is not the arm's stripes is ENG's own, as
// ENG shows it once the arm is gone: none is left of NAV's screen.
TEST(CommsArm, GoingInAfterAStationChangeItLeavesTheNewStationsScreen)
{
    ScratchFolder scratch{"commsarm_change"};
    const fs::path& folder = scratch.Path();
    CopyDemoData(folder);
    constexpr int kFirstShot = 118, kLastShot = 150;
    {
        std::ofstream table(folder / "table.txt");
        table << "80 key F4\n120 key c\n";
        for (int pass = kFirstShot; pass <= kLastShot; ++pass)
            table << pass << " shot arm" << pass << ".pgm\n";
        table << "200 shot settled.pgm\n201 quit\n";
    }
    const GameRun run = RunGame({"-w", "stationshow96.scr"}, WalkEnvironment(folder, true), folder);
    ASSERT_EQ(run.hung, "") << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string trace = Slurp(folder / "trace.txt");
    // The frame of the trace's first line holding the text from `from` on.
    const auto frameOf = [&trace](const std::string& text, std::size_t from = 0) {
        const std::size_t at = trace.find(text, from);
        if (at == std::string::npos)
            return std::pair{at, -1L};
        const std::size_t line = trace.rfind('\n', at);
        return std::pair{at, std::atol(trace.c_str() + (line == std::string::npos ? 0 : line + 1))};
    };
    const auto [engAt, eng] = frameOf(" screen \"ENG\"");
    const auto [inAt, in] = frameOf(" clip \"zqk\\\\resource\\\\video\\\\NAVArmIn.smk\"", engAt);
    const auto [outAt, out] = frameOf(" clip \"zqk\\\\resource\\\\video\\\\NAVArmOu.smk\"", engAt);
    ASSERT_GT(eng, 0);
    EXPECT_GE(in, eng) << "the arm comes out again over ENG";
    EXPECT_LE(in, eng + 2) << "as soon as ENG is drawn whole";
    EXPECT_GT(out, in) << "and goes in there";

    constexpr int kPanelLeft = 272, kPanelTop = 312, kArmEdgeRow = 470;
    const auto stripe = [](char p) { return uint8_t(p) >= 80 && uint8_t(p) <= 85; };
    const std::string settled = FrameIndices(folder / "settled.pgm");
    ASSERT_FALSE(settled.empty());
    int goingIn = 0;
    for (int pass = kFirstShot; pass <= kLastShot; ++pass) {
        const std::string frame = FrameIndices(folder / ("arm" + std::to_string(pass) + ".pgm"));
        ASSERT_FALSE(frame.empty()) << pass;
        int edge = -1; // the leftmost stripe of the arm's lower edge
        for (int x = kPanelLeft; x < 640 && edge < 0; ++x)
            if (stripe(frame[std::size_t(kArmEdgeRow) * 640 + x]))
                edge = x;
        if (edge == kPanelLeft && goingIn == 0)
            continue; // the arm still whole
        goingIn += edge > kPanelLeft;
        int foreign = 0, firstX = -1, firstY = -1;
        for (int y = kPanelTop; y < 480; ++y)
            for (int x = kPanelLeft; x < 640; ++x) {
                const std::size_t at = std::size_t(y) * 640 + x;
                if (!stripe(frame[at]) && frame[at] != settled[at] && foreign++ == 0)
                    firstX = x, firstY = y;
            }
        EXPECT_EQ(foreign, 0) << "pass " << pass << ", first at " << firstX << "," << firstY;
    }
    EXPECT_GE(goingIn, 3) << "frames of the arm sliding in";
}
