// What the game sounds like, walked in the game itself (the dummy drivers, a
// fixed frame time and an input table) with its mixer's output recorded
// pass by pass ($KELVANDRIST_SOUND_RECORD): the engine after a briefing, a
// fight's loud sounds, the options screen's "Sound: Off", and a window that
// loses the focus.
#include "game/soundrecording.h"
#include "platform/audio.h"
#include "tests/support/game_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/ship_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFramesPerPass = 2205; // a frame time of 0.05 s
// Quieter than this (of full scale) is silence: the engine's hum at its
// volume is several times as loud.
constexpr double kHeard = 0.001;

// A recording read back: 16-bit stereo at 44,100 frames a second.
struct Recording {
    std::vector<int16_t> stereo;

    std::size_t Passes() const { return stereo.size() / 2 / kFramesPerPass; }
    // The root mean square of both sides over the pass, of full scale.
    double Level(long pass) const
    {
        double sum = 0.0;
        const std::size_t first = static_cast<std::size_t>(pass) * kFramesPerPass * 2;
        for (std::size_t i = first; i < first + 2 * kFramesPerPass && i < stereo.size(); ++i)
            sum += (stereo[i] / 32767.0) * (stereo[i] / 32767.0);
        return std::sqrt(sum / (2 * kFramesPerPass));
    }
    // The share of the passes [from, to) in which something is heard.
    double HeardShare(long from, long to) const
    {
        int heard = 0;
        for (long pass = from; pass < to; ++pass)
            heard += Level(pass) > kHeard;
        return static_cast<double>(heard) / static_cast<double>(to - from);
    }
    bool SilentFrom(long pass) const
    {
        for (std::size_t i = static_cast<std::size_t>(pass) * kFramesPerPass * 2; i < stereo.size(); ++i)
            if (stereo[i] != 0)
                return false;
        return true;
    }
};

Recording ReadRecording(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Recording r;
    constexpr std::size_t kHeader = 44;
    if (bytes.size() < kHeader || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0)
        return r;
    for (std::size_t i = kHeader; i + 1 < bytes.size(); i += 2)
        r.stereo.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    return r;
}

class FlightSound : public ::testing::Test {
protected:
    void SetUp() override { CopyDemoData(folder); }

    // Runs the game with the table, recording its sound.
    GameRun Walk(const std::string& table, const std::vector<std::string>& args)
    {
        std::ofstream(folder / "table.txt") << table;
        std::vector<std::string> env = WalkEnvironment(folder);
        env.push_back(std::string(kSoundRecordVariable) + "=" + (folder / "sound.wav").string());
        GameRun run = RunGame(args, env, folder);
        EXPECT_EQ(run.hung, "") << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return run;
    }
    Recording Heard() const { return ReadRecording(folder / "sound.wav"); }

    ScratchFolder scratch{"flightsound"};
    const fs::path& folder = scratch.Path();
};

// Mission 1 opens on its briefing, which stops every sound; once it is over
// and its objectives are closed, the engine's hum is heard all the way.
TEST_F(FlightSound, MissionOnesEngineIsHeardAfterItsBriefing)
{
    Walk("610 click CMDObjv\n900 quit\n", {"-w", "mission01.scr"});
    const Recording sound = Heard();
    ASSERT_GE(sound.Passes(), 890u);
    EXPECT_GT(sound.HeardShare(640, 890), 0.99);
}

// A minute of Instant Action's fight, the gun firing all the while among the
// raiders' bolts and hits: loud sounds overlap, yet no sample reaches full
// scale, and the mix seldom even needs its limiter.
TEST_F(FlightSound, AFightsLoudSoundsOverlapWithoutClipping)
{
    std::string table = "10 key F3\n20 key T\n30 key G\n36 key G\n";
    constexpr long kEnd = 1250;
    for (long pass = 50; pass < kEnd - 10; pass += 4)
        table += std::to_string(pass) + (pass % 200 == 2 ? " key T\n" : " key Return\n");
    table += std::to_string(kEnd) + " quit\n";
    Walk(table, {"-w", "mission99.scr"});
    const Recording sound = Heard();
    ASSERT_GE(sound.Passes(), std::size_t(kEnd - 10));
    long fullScale = 0, limited = 0;
    for (int16_t s : sound.stereo) {
        fullScale += s == 32767 || s == -32768;
        limited += std::abs(int(s)) >= platform::kAudioLimitLevel - 1;
    }
    EXPECT_EQ(fullScale, 0);
    EXPECT_LT(limited, long(sound.stereo.size() / 10000)) << "of " << sound.stereo.size() << " samples";
    EXPECT_GT(sound.HeardShare(60, kEnd - 10), 0.99);
}

// "Sound: Off" on the options screen opened in flight silences the game at
// once, the engine's loops with the rest; the choice is saved, and the next
// run is silent from its first pass.
TEST_F(FlightSound, SoundOffOnTheOptionsScreenSilencesTheGame)
{
    const GameRun run = Walk("610 click CMDObjv\n650 key F2\n680 key Left Shift+O\n720 click OptB_sound_onoff\n"
                             "760 click SystemExit\n790 state\n900 quit\n",
                             {"-w", "mission01.scr"});
    const WalkLines lines = ReadWalkLines(run.output);
    ASSERT_TRUE(lines.states.count(790)) << run.output;
    EXPECT_EQ(lines.states.at(790).screen, "NAV") << "back in flight";
    Recording sound = Heard();
    ASSERT_GE(sound.Passes(), 890u);
    EXPECT_GT(sound.HeardShare(620, 670), 0.99) << "heard before";
    EXPECT_TRUE(sound.SilentFrom(730)) << "silent after";

    Walk("610 click CMDObjv\n700 quit\n", {"-w", "mission01.scr"});
    sound = Heard();
    ASSERT_GE(sound.Passes(), 690u);
    EXPECT_TRUE(sound.SilentFrom(0));
}

// The window losing the focus holds the flight: the screen says so in the
// middle, and every sound, the looping ones too, holds with it; with the
// focus back the notice goes and the sounds go on.
TEST_F(FlightSound, AWindowWithoutTheFocusShowsThePauseAndFallsSilent)
{
    const auto shot = [this](long pass) {
        return std::to_string(pass) + " shot " + (folder / ("shot" + std::to_string(pass) + ".pgm")).string() + "\n";
    };
    Walk("610 click CMDObjv\n" + shot(640) + "650 focus off\n" + shot(700) + "750 focus on\n" +
             shot(800) + "850 quit\n",
         {"-w", "mission01.scr"});
    const Recording sound = Heard();
    ASSERT_GE(sound.Passes(), 840u);
    EXPECT_GT(sound.HeardShare(620, 650), 0.99) << "heard before";
    for (long pass = 652; pass < 750; ++pass)
        ASSERT_LE(sound.Level(pass), 0.0) << "held at pass " << pass;
    EXPECT_GT(sound.HeardShare(752, 840), 0.99) << "heard again";

    // The notice: a box in the middle of the screen, its outline in the
    // notice's ink, where the flight's frames showed none.
    const auto frame = [this](long pass) {
        std::ifstream in(folder / ("shot" + std::to_string(pass) + ".pgm"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string header = "P5\n640 480\n255\n";
        return bytes.compare(0, header.size(), header) == 0 ? bytes.substr(header.size()) : std::string();
    };
    const std::string before = frame(640), held = frame(700), after = frame(800);
    ASSERT_EQ(held.size(), 640u * 480u);
    ASSERT_EQ(before.size(), held.size());
    ASSERT_EQ(after.size(), held.size());
    const auto inkInMiddleRow = [](const std::string& pixels) {
        int ink = 0;
        for (int y = 200; y < 280; ++y)
            for (int x = 100; x < 540; ++x)
                ink += static_cast<uint8_t>(pixels[static_cast<std::size_t>(y) * 640 + x]) == 255;
        return ink;
    };
    EXPECT_GT(inkInMiddleRow(held), inkInMiddleRow(before) + 200) << "the notice is shown";
    EXPECT_LT(inkInMiddleRow(after), inkInMiddleRow(held)) << "and gone again";
}

} // namespace
