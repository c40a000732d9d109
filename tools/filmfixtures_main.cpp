// filmfixtures: writes the test and demo films made by our own Smacker
// writer (and an AVI that FFmpeg writes) into a folder:
//   wide.smk     640 x 480, palette change at frame 3
//   small.smk    320 x 200 (shown doubled)
//   sound.smk    64 x 32 with a 22050 Hz audio track
//   clip.smk     368 x 168 with colour 0 holes (transparent clips)
//   loop.smk     32 x 16, a short loop
//   intro.avi    64 x 32 raw frames for the introduction list
// With "seeds", damaged variants for the fuzz corpus are written instead;
// with "demo", the demo data tree's films:
//   navsit.smk   160 x 100, played as a mission starts
//   plasma.smk   32 x 32, the looping film on a script's sun: waves of
//                 the 3D view's yellow ramp
//   hyper.smk    160 x 100, played as the player's ship jumps: stars
//                 streaking out from the centre, then a white flash
//   the front end's transition clips (160 x 76), the opening film
//   "entry.smk", the closing films "out1.smk"-"out3.smk" and the mission
//   films "m01_3.smk" and "m41_2.smk", the station and situation films
//   (160 x 100): all of them but plasma.smk a turning scope; and the comms
//   arm's "navarmin.smk" (the game's "NAVArmIn.smk") and "NAVArmOu.smk"
//   (368 x 168, the arm's frame sliding in and out, colour 0 transparent;
//   the first also tells start-up the video folder is on the disk), and
//   the engineer's
//   clips in the arm, "e_lookup.smk" to "e_talk4.smk" (96 x 96), and the
//   same for the weapons officer (w_) and the navigator (n_)
//
//   filmfixtures FOLDER [seeds | demo]
#include "platform/files.h"
#include "platform/film.h"
#include "system/crand.h"
#include "tools/film_fixtures.h"
#include "tools/tool_usage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

namespace {

// The demo's films and the front end's transition clips: a scope on a dark
// console display, its sweep turning one step a frame and leaving a fading
// amber trail. Drawn in the entries of the front end's grey and amber ramps
// (29 shades each, as the backdrops use them), which a clip is shown in; a
// film shows its own palette, which holds the same two ramps.
constexpr int kGrey = 10, kAmber = 10 + 2 * 29, kShades = 29;

smk::Palette ScopePalette()
{
    smk::Palette p{};
    for (int i = 0; i < kShades; ++i) {
        const int level = 8 + i * 220 / (kShades - 1);
        for (int c = 0; c < 3; ++c)
            p[3 * (kGrey + i) + c] = static_cast<uint8_t>(level);
        p[3 * (kAmber + i)] = static_cast<uint8_t>(20 + i * 235 / (kShades - 1));
        p[3 * (kAmber + i) + 1] = static_cast<uint8_t>(12 + i * 176 / (kShades - 1));
        p[3 * (kAmber + i) + 2] = static_cast<uint8_t>(4 + i * 60 / (kShades - 1));
    }
    return p;
}

// The comms arm swinging in (or out): the arm's 368 x 168 frame, a border
// six pixels wide striped in the arm picture's orange shades, sliding in
// from the right a sixth at a time (or out again); colour 0, the rest, is
// transparent, so the panel beneath shows through.
smk::Film MakeArmFilm(bool in)
{
    constexpr int kW = 368, kH = 168, kFrames = 6, kBorder = 6;
    smk::Film film;
    film.width = kW;
    film.height = kH;
    for (int n = 0; n < kFrames; ++n) {
        const int shown = in ? n + 1 : kFrames - n;
        const int left = kW - kW * shown / kFrames;
        smk::Frame f;
        f.pixels.assign(static_cast<std::size_t>(kW) * kH, 0);
        for (int y = 0; y < kH; ++y)
            for (int x = left; x < kW; ++x)
                if (x - left < kBorder || y < kBorder || x >= kW - kBorder || y >= kH - kBorder)
                    f.pixels[static_cast<std::size_t>(y) * kW + x] = static_cast<uint8_t>(10 + 2 * 29 + 12 + (x + y) % 6);
        if (n == 0)
            f.palette = ScopePalette();
        film.frames.push_back(std::move(f));
    }
    return film;
}

smk::Film MakeScopeFilm(int width, int height, int frames)
{
    constexpr double kTrail = std::numbers::pi / 3;
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0, radius = height / 2.0 - 4;
    smk::Film film;
    film.width = width;
    film.height = height;
    for (int n = 0; n < frames; ++n) {
        smk::Frame f;
        f.pixels.resize(static_cast<std::size_t>(width) * height);
        const double sweep = 2 * std::numbers::pi * n / frames;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
                int colour = kGrey + 1;
                if (x % 16 == 8 || y % 16 == 6)
                    colour = kGrey + 3; // the display's grid
                if (d <= radius) {
                    colour = kGrey + 2;
                    if (std::abs(dx) < 0.5 || std::abs(dy) < 0.5)
                        colour = kGrey + 7;
                    for (const double ring : {radius / 3, 2 * radius / 3, radius})
                        if (std::abs(d - ring) < 0.6)
                            colour = kGrey + 10;
                    // How far behind the sweep, clockwise from straight up.
                    const double angle = std::atan2(dx, -dy);
                    const double behind = std::fmod(sweep - angle + 4 * std::numbers::pi, 2 * std::numbers::pi);
                    if (behind < kTrail)
                        colour = std::max(colour, kAmber + static_cast<int>((kShades - 4) * (1 - behind / kTrail)));
                }
                f.pixels[static_cast<std::size_t>(y) * width + x] = static_cast<uint8_t>(colour);
            }
        if (n == 0)
            f.palette = ScopePalette();
        film.frames.push_back(std::move(f));
    }
    return film;
}

// The engineer's clips in the comms arm (96 x 96, four frames, the face
// of the arm's picture in the grey ramp): "look up" raises the head,
// "look down" lowers it, the work clips turn it aside, the listen clips
// blink and the talk clips move the mouth.
smk::Film MakeSpeakerFilm(const std::string& kind, int variant)
{
    constexpr int kSide = 96, kFrames = 4;
    smk::Film film;
    film.width = film.height = kSide;
    for (int n = 0; n < kFrames; ++n) {
        int shiftX = 0, shiftY = 0, mouth = 9;
        bool eyesShut = false;
        if (kind == "lookup")
            shiftY = 2 * (kFrames - 1 - n);
        else if (kind == "lookdown")
            shiftY = 2 * n;
        else if (kind == "work")
            shiftX = (n % 2 ? 1 : -1) * 2 * variant, shiftY = 4;
        else if (kind == "listen")
            eyesShut = n == variant % kFrames;
        else if (kind == "talk")
            mouth = 4 + 3 * ((n + variant) % 3);
        smk::Frame f;
        f.pixels.assign(static_cast<std::size_t>(kSide) * kSide, 0);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const double dx = x - 47.5 - shiftX, dy = (y - 40.0 - shiftY) * 0.8, r = std::hypot(dx, dy);
                const int my = y - shiftY, mx = x - shiftX;
                const bool inMouth = my > 60 && my < 60 + mouth && std::abs(mx - 48) < 14;
                const bool inEye = !eyesShut && my > 30 && my < 36 && (std::abs(mx - 36) < 4 || std::abs(mx - 60) < 4);
                if (r < 36 && !inMouth && !inEye)
                    f.pixels[static_cast<std::size_t>(y) * kSide + x] = static_cast<uint8_t>(kGrey + 28 - int(r) / 3);
            }
        if (n == 0)
            f.palette = ScopePalette();
        film.frames.push_back(std::move(f));
    }
    return film;
}

// The jump into hyperspace, played as the player's ship jumps: the stars
// stretch into streaks running out from the centre, longer and brighter
// each frame, until the screen flashes white and fades. The stars stand
// where the game's seeded generator puts them, the same every run.
smk::Film MakeJumpFilm(int width, int height, int frames)
{
    constexpr int kStars = 60, kFlashFrames = 3;
    struct Star {
        double angle, distance;
    };
    Star stars[kStars];
    CRandSeed(12345);
    for (Star& s : stars) {
        s.angle = 2 * std::numbers::pi * CRand() / (kCRandMax + 1);
        s.distance = 2 + 20.0 * CRand() / (kCRandMax + 1);
    }
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    smk::Film film;
    film.width = width;
    film.height = height;
    film.frameTime = 5000; // 20 frames a second: the jump is over in a moment
    for (int n = 0; n < frames; ++n) {
        smk::Frame f;
        const int flash = n - (frames - kFlashFrames); // 0, 1, 2 in the last frames
        const int background = flash < 0 ? kGrey : kGrey + kShades - 1 - 8 * flash;
        f.pixels.assign(static_cast<std::size_t>(width) * height, static_cast<uint8_t>(background));
        if (flash < 0) {
            const double speed = 1 + 0.3 * n, length = 1 + 0.6 * n * n;
            for (const Star& s : stars) {
                const double head = s.distance * speed * speed, tail = std::max(head - length, 0.0);
                for (double d = tail; d <= head; d += 0.5) {
                    const int x = static_cast<int>(std::lround(cx + d * std::cos(s.angle)));
                    const int y = static_cast<int>(std::lround(cy + d * std::sin(s.angle) * 0.8));
                    if (x < 0 || y < 0 || x >= width || y >= height)
                        continue;
                    // Brightest at the head, fading toward the tail.
                    const double along = head > tail ? (d - tail) / (head - tail) : 1;
                    uint8_t& pixel = f.pixels[static_cast<std::size_t>(y) * width + x];
                    pixel = std::max(pixel, static_cast<uint8_t>(kGrey + 8 + static_cast<int>(20 * along)));
                }
            }
        }
        if (n == 0)
            f.palette = ScopePalette();
        film.frames.push_back(std::move(f));
    }
    return film;
}

// The looping film on a script's sun: slow waves from deep orange to a pale
// yellow crossing the film a step a frame, back to the start after the last
// frame.
smk::Film MakePlasmaFilm(int width, int height, int frames)
{
    constexpr int kYellowBright = 118, kYellowTop = 143;
    smk::Film film;
    film.width = width;
    film.height = height;
    for (int n = 0; n < frames; ++n) {
        smk::Frame f;
        f.pixels.resize(static_cast<std::size_t>(width) * height);
        const double t = 2 * std::numbers::pi * n / frames;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double wave = std::sin(x * 0.4 + t) + std::sin(y * 0.3 - t) + std::sin((x + y) * 0.25 + 2 * t);
                const int shade = static_cast<int>((wave + 3) / 6 * (kYellowTop - kYellowBright));
                f.pixels[static_cast<std::size_t>(y) * width + x] =
                    static_cast<uint8_t>(std::clamp(kYellowBright + shade, kYellowBright, kYellowTop));
            }
        if (n == 0) {
            // Deep orange to a pale yellow: the game shows the film in the
            // nearest colours of its own palette.
            smk::Palette sun{};
            for (int i = kYellowBright; i <= kYellowTop; ++i) {
                const int k = i - kYellowBright, top = kYellowTop - kYellowBright;
                sun[3 * i] = static_cast<uint8_t>(200 + 55 * k / top);
                sun[3 * i + 1] = static_cast<uint8_t>(110 + 130 * k / top);
                sun[3 * i + 2] = static_cast<uint8_t>(20 + 120 * k / top);
            }
            f.palette = sun;
        }
        film.frames.push_back(std::move(f));
    }
    return film;
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (platform::WriteFileAtomically(path.c_str(), bytes.data(), bytes.size()))
        return true;
    std::fprintf(stderr, "filmfixtures: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kUsage = "usage: filmfixtures FOLDER [seeds | demo]\n";
    tools::CheckCommandLine(argc, argv, 1, 2, kUsage);
    if (argc > 2 && std::strcmp(argv[2], "seeds") != 0 && std::strcmp(argv[2], "demo") != 0)
        tools::ExitWithUsage(kUsage, false);
    const std::string folder = argv[1];
    const bool seeds = argc > 2 && std::strcmp(argv[2], "seeds") == 0;
    bool ok = true;
    if (argc > 2 && std::strcmp(argv[2], "demo") == 0) {
        ok &= Save(folder + "/navsit.smk", smk::Write(MakeScopeFilm(160, 100, 12)));
        ok &= Save(folder + "/plasma.smk", smk::Write(MakePlasmaFilm(32, 32, 8)));
        ok &= Save(folder + "/hyper.smk", smk::Write(MakeJumpFilm(160, 100, 12)));
        const std::vector<uint8_t> clip = smk::Write(MakeScopeFilm(160, 76, 6));
        for (const char* name : {"Fspn", "Fros", "Frosstat", "Fcr", "Frup", "Frdwn", "Fhop", "Fhcl", "Fochp",
                                 "Fcchp", "Foflm", "Fcredits", "Fcflm", "Faop", "Facl"})
            ok &= Save(folder + "/" + name + ".smk", clip);
        for (const char* name : {"entry", "out1", "out2", "out3", "m01_3", "m41_2", "CmdStd1", "EngRgt3", "NavLft2",
                                 "cmdrem", "cmdsit", "engrgtb", "engsit", "navstd", "weplft", "wepsit"})
            ok &= Save(folder + "/" + name + ".smk", smk::Write(MakeScopeFilm(160, 100, 8)));
        // The game asks for "NAVArmIn.smk" and start-up for "navarmin.smk":
        // one file, found by either name.
        ok &= Save(folder + "/navarmin.smk", smk::Write(MakeArmFilm(true)));
        ok &= Save(folder + "/NAVArmOu.smk", smk::Write(MakeArmFilm(false)));
        // The engineer's, the weapons officer's and the navigator's clips:
        // one face for the three.
        for (const std::string speaker : {"e_", "w_", "n_"}) {
            ok &= Save(folder + "/" + speaker + "lookup.smk", smk::Write(MakeSpeakerFilm("lookup", 0)));
            ok &= Save(folder + "/" + speaker + "lookdown.smk", smk::Write(MakeSpeakerFilm("lookdown", 0)));
            for (const auto& [kind, count] : {std::pair{"work", 3}, std::pair{"listen", 4}, std::pair{"talk", 4}})
                for (int i = 1; i <= count; ++i)
                    ok &= Save(folder + "/" + speaker + kind + std::to_string(i) + ".smk",
                               smk::Write(MakeSpeakerFilm(kind, i)));
        }
        return ok ? 0 : 1;
    }
    if (seeds) {
        const std::vector<uint8_t> film = smk::Write(smk::MakeFixtureFilm({64, 32, 6, 3, 22050}));
        ok &= Save(folder + "/sound.smk", film);
        ok &= Save(folder + "/holes.smk", smk::Write(smk::MakeFixtureFilm({16, 8, 3, 1, 0, true})));
        ok &= Save(folder + "/cut.smk", std::vector<uint8_t>(film.begin(), film.begin() + film.size() / 2));
        ok &= Save(folder + "/header.smk", std::vector<uint8_t>(film.begin(), film.begin() + 104));
        std::vector<uint8_t> flipped = film;
        for (size_t i = 104; i < flipped.size(); i += 97)
            flipped[i] ^= 0x21;
        ok &= Save(folder + "/flipped.smk", flipped);
        // The same frames under other header settings: SMK4's full-block
        // modes, rows doubled, the sound chunks read as packed audio.
        auto patched = [&](size_t at, uint8_t value) {
            std::vector<uint8_t> b = film;
            b[at] = value;
            return b;
        };
        ok &= Save(folder + "/smk4.smk", patched(3, '4'));
        ok &= Save(folder + "/doubled.smk", patched(20, film[20] | 0x04));
        ok &= Save(folder + "/packed.smk", patched(75, film[75] | 0x80));
        return ok ? 0 : 1;
    }
    ok &= Save(folder + "/wide.smk", smk::Write(smk::MakeFixtureFilm({640, 480, 6, 3})));
    ok &= Save(folder + "/small.smk", smk::Write(smk::MakeFixtureFilm({320, 200, 6})));
    ok &= Save(folder + "/sound.smk", smk::Write(smk::MakeFixtureFilm({64, 32, 10, -1, 22050})));
    ok &= Save(folder + "/clip.smk", smk::Write(smk::MakeFixtureFilm({368, 168, 8, -1, 0, true})));
    ok &= Save(folder + "/loop.smk", smk::Write(smk::MakeFixtureFilm({32, 16, 4})));
    std::vector<std::vector<uint8_t>> frames;
    for (int n = 0; n < 10; ++n)
        frames.emplace_back(static_cast<size_t>(64 * 32 * 3), static_cast<uint8_t>(n * 25));
    ok &= platform::WriteAviFile((folder + "/intro.avi").c_str(), 64, 32, 10, frames);
    return ok ? 0 : 1;
}
