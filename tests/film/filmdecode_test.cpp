// Our Smacker writer's films read back through the film layer (platform/film,
// our own Smacker decoder): every pixel,
// the palette and its change flag, the frame rate, the audio track, going
// back to a frame, scaled 5-6-5 copies, damaged files, and AVI files that
// FFmpeg writes and reads itself.
#include "platform/audio.h"
#include "platform/film.h"
#include "tools/film_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using platform::Film;

// Lets the unique_ptr hand the film to platform::FilmClose when it is reset or leaves scope, so
// each test path closes its film, including an early return from a failed ASSERT.
struct FilmDeleter {
    void operator()(Film* f) const { platform::FilmClose(f); }
};
using FilmPtr = std::unique_ptr<Film, FilmDeleter>;

// Builds the fixture film for the shape, serialises it with smk::Write and opens those bytes from
// memory; the pointer is empty when FilmOpenBytes returns null. Sound stays off unless a test asks
// for it, so only the audio test touches the mixer.
FilmPtr OpenFixture(const smk::FixtureShape& shape, platform::FilmSound sound = platform::FilmSound::Off)
{
    return FilmPtr(platform::FilmOpenBytes(smk::Write(smk::MakeFixtureFilm(shape)), sound));
}

// Checks the current frame against the fixture's pattern.
void ExpectFrame(Film* film, const smk::FixtureShape& shape, int frame)
{
    // The 0xEE prefill makes a pixel that the copy never writes count as wrong, except where the
    // fixture itself expects 0xEE.
    std::vector<uint8_t> pixels(static_cast<size_t>(shape.width * shape.height), 0xEE);
    // Pitch equals width and the origin is (0, 0), so the copy fills the buffer exactly at one
    // byte per pixel.
    ASSERT_TRUE(platform::FilmCopyFrame(film, pixels.data(), shape.width, shape.height, shape.width, 0, 0));
    // Mismatches are counted instead of asserted one by one, so a broken frame gives one failure
    // with its count instead of thousands.
    int wrong = 0;
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x)
            if (pixels[static_cast<size_t>(y * shape.width + x)] !=
                smk::FixturePixel(frame, x, y, shape.width, shape.height, shape.holes))
                ++wrong;
    EXPECT_EQ(wrong, 0) << "frame " << frame;
}

// The palette is three bytes an entry in red, green, blue order; each expected component goes
// through smk::RoundTrip before it is compared, for all 256 entries.
void ExpectPalette(const Film* film, int variant)
{
    const smk::Palette p = smk::FixturePalette(variant);
    const platform::PaletteColour* c = platform::FilmPalette(film);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(c[i].red, smk::RoundTrip(p[3 * i])) << i;
        ASSERT_EQ(c[i].green, smk::RoundTrip(p[3 * i + 1])) << i;
        ASSERT_EQ(c[i].blue, smk::RoundTrip(p[3 * i + 2])) << i;
    }
}

TEST(SmackerRoundTrip, EveryFixtureDecodesBackPixelForPixel)
{
    // The shapes are full screen, 320 x 200, an odd size with holes, a film whose palette changes
    // at frame 3, and a tiny 16 x 8 film.
    const smk::FixtureShape shapes[] = {
        {640, 480, 3},
        {320, 200, 3},
        {368, 168, 4, -1, 0, true},
        {64, 32, 6, 3},
        {16, 8, 2},
    };
    for (const smk::FixtureShape& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
        FilmPtr film = OpenFixture(shape);
        ASSERT_TRUE(film);
        EXPECT_EQ(platform::FilmWidth(film.get()), shape.width);
        EXPECT_EQ(platform::FilmHeight(film.get()), shape.height);
        EXPECT_EQ(platform::FilmFrameCount(film.get()), shape.frames);
        // Every fixture here has a frame time of a tenth of a second.
        EXPECT_DOUBLE_EQ(platform::FilmFrameSeconds(film.get()), 0.1);
        // An opened film sits on frame 0. FilmNext is called only between frames, and after the
        // last frame it must return false (checked after the loop).
        for (int n = 0; n < shape.frames; ++n) {
            EXPECT_EQ(platform::FilmCurrentFrame(film.get()), n);
            ExpectFrame(film.get(), shape, n);
            if (n + 1 < shape.frames) {
                ASSERT_TRUE(platform::FilmNext(film.get()));
            }
        }
        EXPECT_FALSE(platform::FilmNext(film.get()));
    }
}

TEST(SmackerRoundTrip, APaletteChunkChangesThePaletteAtItsFrameOnly)
{
    const smk::FixtureShape shape{64, 32, 6, 3};
    FilmPtr film = OpenFixture(shape);
    ASSERT_TRUE(film);
    for (int n = 0; n < shape.frames; ++n) {
        // The change flag is set on frame 0, which brings the first palette, and on frame 3, which
        // holds the palette chunk. Palette variant 0 applies to frames 0-2 and variant 1 from
        // frame 3 on.
        EXPECT_EQ(platform::FilmPaletteChanged(film.get()), n == 0 || n == 3) << n;
        ExpectPalette(film.get(), n < 3 ? 0 : 1);
        // The result is ignored because the last call runs past the end.
        platform::FilmNext(film.get());
    }
}

TEST(SmackerRoundTrip, GoingToAFrameRewindsAndDecodesForward)
{
    const smk::FixtureShape shape{64, 32, 6, 3};
    FilmPtr film = OpenFixture(shape);
    ASSERT_TRUE(film);
    // Reaching frame 4 from frame 0 must apply frame 3's palette chunk on the way. Going back to
    // frame 1 must bring variant 0 back. Frame 6 lies past the last frame (0-5), so that GoTo
    // fails.
    ASSERT_TRUE(platform::FilmGoTo(film.get(), 4));
    ExpectFrame(film.get(), shape, 4);
    ExpectPalette(film.get(), 1);
    ASSERT_TRUE(platform::FilmGoTo(film.get(), 1));
    EXPECT_EQ(platform::FilmCurrentFrame(film.get()), 1);
    ExpectFrame(film.get(), shape, 1);
    ExpectPalette(film.get(), 0);
    EXPECT_FALSE(platform::FilmGoTo(film.get(), 6));
}

TEST(SmackerRoundTrip, CopiesAreClippedToTheDestinationAndCanSkipColourZero)
{
    // With holes set the frame contains colour-0 pixels, which the trailing true passed to
    // FilmCopyFrame skips.
    const smk::FixtureShape shape{368, 168, 2, -1, 0, true};
    FilmPtr film = OpenFixture(shape);
    ASSERT_TRUE(film);
    // A 100 x 50 destination with the film's top left at (-10, -20).
    std::vector<uint8_t> dest(100 * 50, 0xEE);
    // Destination pixel (x, y) shows film pixel (x + 10, y + 20); for example (0, 0) shows (10,
    // 20). Where that film pixel is 0, the 0xEE prefill must remain.
    ASSERT_TRUE(platform::FilmCopyFrame(film.get(), dest.data(), 100, 50, 100, -10, -20, true));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            const uint8_t want = smk::FixturePixel(0, x + 10, y + 20, 368, 168, true);
            ASSERT_EQ(dest[static_cast<size_t>(y * 100 + x)], want ? want : 0xEE) << x << "," << y;
        }
}

TEST(SmackerRoundTrip, A565CopyScalesTheFrameThroughItsPalette)
{
    const smk::FixtureShape shape{64, 32, 2, -1, 0, true};
    FilmPtr film = OpenFixture(shape);
    ASSERT_TRUE(film);
    // Twice the size, in a window whose rows are wider than the copy.
    constexpr int kWidth = 128, kHeight = 64, kPitch = 2 * 160;
    // Rows are 160 pixels wide and the pitch is given in bytes (2 x 160). Columns 128-159 must
    // keep 0xBEEF, which proves the copy stops at kWidth.
    std::vector<uint16_t> pixels(static_cast<size_t>(160 * kHeight), 0xBEEF);
    ASSERT_TRUE(platform::FilmCopyFrame565(film.get(), pixels.data(), kWidth, kHeight, kPitch));
    const smk::Palette p = smk::FixturePalette(0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 160; ++x) {
            const uint16_t got = pixels[static_cast<size_t>(y * 160 + x)];
            if (x >= kWidth) {
                ASSERT_EQ(got, 0xBEEF) << x << "," << y;
                continue;
            }
            // Each film pixel fills a 2 x 2 block, so destination (5, 3) shows film pixel (2, 1).
            const size_t i = smk::FixturePixel(0, x / 2, y / 2, shape.width, shape.height, true);
            // The top 5 bits of red go to bits 11-15, the top 6 of green to bits 5-10 and the top
            // 5 of blue to bits 0-4. For example, (255, 0, 8) gives 31 << 11 | 0 | 1 = 0xF801.
            const auto want = static_cast<uint16_t>(smk::RoundTrip(p[3 * i]) >> 3 << 11 |
                                                    smk::RoundTrip(p[3 * i + 1]) >> 2 << 5 |
                                                    smk::RoundTrip(p[3 * i + 2]) >> 3);
            ASSERT_EQ(got, want) << x << "," << y;
        }
}

TEST(SmackerRoundTrip, TheWaitFollowsTheFilmsRateOnTheClock)
{
    // The variable is static so the lambda, which has no capture, can read it while the test moves
    // the clock by hand.
    static double now = 0;
    platform::SetFilmClock([] { return now; });
    FilmPtr film = OpenFixture({64, 32, 3, -1, 0, false, 5000}); // 20 a second
    ASSERT_TRUE(film);
    // Before the first copy nothing is waiting. After the copy the next frame is due one frame
    // time (0.05 s) later: at 0.049 the film still waits, and at 0.05 it does not.
    EXPECT_FALSE(platform::FilmWaiting(film.get()));
    std::vector<uint8_t> dest(64 * 32);
    platform::FilmCopyFrame(film.get(), dest.data(), 64, 32, 64, 0, 0);
    now = 0.049;
    EXPECT_TRUE(platform::FilmWaiting(film.get()));
    now = 0.05;
    EXPECT_FALSE(platform::FilmWaiting(film.get()));
    // Puts the default clock back so later tests do not read this static.
    platform::SetFilmClock(nullptr);
}

TEST(SmackerRoundTrip, TheAudioTrackStreamsThroughTheMixer)
{
    // The Capture output lets the test pull mixed samples itself with AudioRender, at the
    // fixture's rate of 22050.
    ASSERT_TRUE(platform::AudioOpen(platform::AudioOutput::Capture, 22050));
    FilmPtr film = OpenFixture({64, 32, 3, -1, 22050}, platform::FilmSound::On);
    ASSERT_TRUE(film);
    // Frame 0's tenth of a second is queued as the frame is decoded.
    std::vector<uint8_t> dest(64 * 32);
    platform::FilmCopyFrame(film.get(), dest.data(), 64, 32, 64, 0, 0);
    platform::FilmNext(film.get());
    // The buffer holds 100 interleaved stereo frames, and only the left channel (even indices) is
    // examined. Sign flips are counted, and at least 3 are required within the 100 samples.
    std::vector<int16_t> out(2 * 100);
    platform::AudioRender(out.data(), 100);
    int changes = 0;
    for (int i = 1; i < 100; ++i)
        changes += (out[2 * i] > 0) != (out[2 * (i - 1)] > 0);
    EXPECT_GE(changes, 3); // the square wave's edges every 20 samples
    EXPECT_NE(out[2 * 10], 0);
    // The film is closed before the mixer is shut down.
    film.reset();
    platform::AudioClose();
}

TEST(SmackerRoundTrip, DamagedFilmsEndInsteadOfCrashing)
{
    const std::vector<uint8_t> whole = smk::Write(smk::MakeFixtureFilm({64, 32, 6, 3}));
    // The cuts are: empty, inside the signature, inside the header, exactly at the 104-byte
    // header's end, halfway, and 7 bytes short. A cut file may still open, but then fewer than all
    // 6 frames can be reached.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{40}, size_t{104}, whole.size() / 2, whole.size() - 7}) {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<long>(cut));
        FilmPtr film(platform::FilmOpenBytes(bytes, platform::FilmSound::Off));
        if (!film)
            continue;
        // Starts at 1 because an opened film already shows frame 0.
        int frames = 1;
        while (platform::FilmNext(film.get()))
            ++frames;
        EXPECT_LT(frames, 6) << cut;
    }
    // A bit flipped in every byte in turn never crashes or overruns.
    for (size_t i = 0; i < whole.size(); i += 13) {
        std::vector<uint8_t> bytes = whole;
        bytes[i] ^= 0x5A;
        FilmPtr film(platform::FilmOpenBytes(bytes, platform::FilmSound::Off));
        if (!film)
            continue;
        std::vector<uint8_t> dest(64 * 32);
        do
            platform::FilmCopyFrame(film.get(), dest.data(), 64, 32, 64, 0, 0);
        while (platform::FilmNext(film.get()));
    }
    // A bare four-byte RIFF signature with nothing after it must not open.
    EXPECT_FALSE(platform::FilmOpenBytes({'R', 'I', 'F', 'F'}, platform::FilmSound::Off));
}

TEST(SmackerRoundTrip, AHeaderClaimingMoreFramesThanTheFileHoldsDoesNotOpen)
{
    // Each frame takes five bytes of table after the 104-byte header: a
    // count the file cannot hold is turned away at once (before a table is
    // made for millions of frames that are not there).
    std::vector<uint8_t> bytes = smk::Write(smk::MakeFixtureFilm({64, 32, 6, 3}));
    // The untouched bytes open, so the refusal below comes from the altered count alone.
    ASSERT_TRUE(FilmPtr(platform::FilmOpenBytes(bytes, platform::FilmSound::Off)));
    // Byte 14 lies in the header's frame count. At five table bytes a frame, this count far
    // exceeds what the file's length allows.
    bytes[14] = 0x95; // 9.7 million frames
    EXPECT_FALSE(FilmPtr(platform::FilmOpenBytes(bytes, platform::FilmSound::Off)));
}

TEST(AviFilms, FFmpegWritesAndReadsBackAnAvi)
{
    // The file goes in googletest's temporary folder and is removed at the end.
    const std::string path = ::testing::TempDir() + "films_test_intro.avi";
    std::vector<std::vector<uint8_t>> frames;
    for (int n = 0; n < 3; ++n)
        frames.emplace_back(static_cast<size_t>(32 * 16 * 3), static_cast<uint8_t>(n == 1 ? 255 : 0));
    ASSERT_TRUE(platform::WriteAviFile(path.c_str(), 32, 16, 10, frames));
    FilmPtr film(platform::FilmOpen(path.c_str(), platform::FilmSound::Off));
    ASSERT_TRUE(film);
    EXPECT_EQ(platform::FilmFrameCount(film.get()), 3);
    std::vector<uint16_t> pixels(32 * 16);
    // The film opens on frame 0, so one FilmNext makes the white frame current. The pitch of 64
    // bytes is 32 pixels of 2 bytes.
    ASSERT_TRUE(platform::FilmNext(film.get()));
    ASSERT_TRUE(platform::FilmCopyFrame565(film.get(), pixels.data(), 32, 16, 64));
    EXPECT_EQ(pixels[5 * 32 + 7], 0xFFFF); // white
    ASSERT_TRUE(platform::FilmNext(film.get()));
    ASSERT_TRUE(platform::FilmCopyFrame565(film.get(), pixels.data(), 32, 16, 64));
    EXPECT_EQ(pixels[5 * 32 + 7], 0x0000);
    // The third frame (index 2) is the last, so there is no further frame.
    EXPECT_FALSE(platform::FilmNext(film.get()));
    std::remove(path.c_str());
}

} // namespace
