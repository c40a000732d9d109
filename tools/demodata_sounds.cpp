// The demo's sounds. See demodata_sounds.h.
//
// Each voice is a small synthesis of its event: swept tones for the guns,
// filtered noise for blasts, hits and the thrust, harmonics for the hum and
// the bridge's beeps. A voice is made in floating point, then scaled so
// that its loudest sample is its peak level (every one at or below
// kDemoSoundPeakLimit), and a one-shot ends on a short fade so that it
// stops without a click. Noise comes from the game's own generator, seeded
// per file, so the files are the same at every run.
#include "tools/demodata_sounds.h"

#include "system/crand.h"
#include "system/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

constexpr uint32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kFadeSeconds = 0.005;

using Samples = std::vector<double>;

std::size_t Count(double seconds)
{
    return static_cast<std::size_t>(seconds * kRate);
}

double TimeOf(std::size_t i)
{
    return static_cast<double>(i) / kRate;
}

double Noise()
{
    return CRand() / static_cast<double>(kCRandMax) * 2.0 - 1.0;
}

// The share of the way a one-pole low pass moves toward its input a sample.
double LowPass(double hz)
{
    return 1.0 - std::exp(-2.0 * kPi * hz / kRate);
}

// A struck envelope: up in `attack` seconds, then dying away with time
// constant `decay`.
double Strike(double t, double attack, double decay)
{
    return t < attack ? t / attack : std::exp(-(t - attack) / decay);
}

// A tone of a few harmonics at `phase` (radians): weights of the 1st, 2nd,
// 3rd... harmonic.
double Harmonics(double phase, std::initializer_list<double> weights)
{
    double x = 0.0;
    int n = 1;
    for (double w : weights)
        x += w * std::sin(n++ * phase);
    return x;
}

// A tone whose pitch follows `hz` over time, with its harmonics, times the
// envelope; `seconds` long.
template <typename Pitch, typename Envelope>
Samples Sweep(double seconds, Pitch hz, Envelope envelope, std::initializer_list<double> weights)
{
    Samples s(Count(seconds));
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        s[i] = Harmonics(phase, weights) * envelope(t);
        phase += 2.0 * kPi * hz(t) / kRate;
    }
    return s;
}

// White noise run twice round a ring through two one-pole low passes at
// `hz`: the second round's output, whose end runs on into its start, so the
// noise loops without a seam.
Samples LoopedLowNoise(std::size_t count, double hz)
{
    Samples raw(count);
    for (double& x : raw)
        x = Noise();
    const double a = LowPass(hz);
    double y1 = 0.0, y2 = 0.0;
    Samples out(count);
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < count; ++i) {
            y1 += a * (raw[i] - y1);
            y2 += a * (y1 - y2);
            out[i] = y2;
        }
    return out;
}

// Noise through a low pass whose corner follows `hz` over time.
template <typename Corner>
Samples FilteredNoise(double seconds, Corner hz)
{
    Samples s(Count(seconds));
    double y1 = 0.0, y2 = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double a = LowPass(hz(TimeOf(i)));
        y1 += a * (Noise() - y1);
        y2 += a * (y1 - y2);
        s[i] = y2;
    }
    return s;
}

void Normalise(Samples& s)
{
    double peak = 0.0;
    for (double x : s)
        peak = std::max(peak, std::fabs(x));
    if (peak > 0.0)
        for (double& x : s)
            x /= peak;
}

// Adds `part` scaled by `gain` into `into` from sample `at`.
void Mix(Samples& into, const Samples& part, double gain, std::size_t at = 0)
{
    for (std::size_t i = 0; i < part.size() && at + i < into.size(); ++i)
        into[at + i] += gain * part[i];
}

// ---- The voices ----------------------------------------------------------------

// The engine's hum, a loop of one second: a low drone of whole periods
// with a breath of filtered noise.
Samples EngineHum()
{
    const std::size_t n = Count(1.0);
    Samples s = LoopedLowNoise(n, 200.0);
    Normalise(s);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = TimeOf(i);
        const double drone = Harmonics(2.0 * kPi * 55.0 * t, {0.6, 0.3, 0.15, 0.0, 0.0, 0.05});
        s[i] = (drone + 0.15 * s[i]) * (1.0 + 0.1 * std::sin(2.0 * kPi * t));
    }
    return s;
}

// The thrust, a loop of one second: a rumble of low noise over a deep
// undertone, with a band of hiss; it swells gently twice a second.
Samples ThrustLoop()
{
    const std::size_t n = Count(1.0);
    Samples rumble = LoopedLowNoise(n, 350.0);
    Samples wide = LoopedLowNoise(n, 2500.0);
    const Samples low = LoopedLowNoise(n, 700.0);
    Normalise(rumble);
    for (std::size_t i = 0; i < n; ++i)
        wide[i] -= low[i];
    Normalise(wide);
    Samples s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = TimeOf(i);
        s[i] = (rumble[i] + 0.35 * std::sin(2.0 * kPi * 41.0 * t) + 0.25 * wide[i]) *
               (1.0 + 0.08 * std::sin(2.0 * kPi * 2.0 * t));
    }
    return s;
}

// The player's gun: a bright bolt whose pitch drops fast, with a snap.
Samples PlayerGun()
{
    Samples s = Sweep(
        0.22, [](double t) { return 1500.0 * std::exp(-t / 0.07) + 300.0; },
        [](double t) { return Strike(t, 0.002, 0.06); }, {1.0, 0.35, 0.15});
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] += 0.5 * Noise() * std::exp(-TimeOf(i) / 0.004);
    return s;
}

// An enemy's bolt: lower and buzzier than the player's, with a wobble.
Samples EnemyBolt()
{
    return Sweep(
        0.3, [](double t) { return (650.0 * std::exp(-t / 0.1) + 160.0) * (1.0 + 0.05 * std::sin(2.0 * kPi * 30.0 * t)); },
        [](double t) { return Strike(t, 0.004, 0.09); }, {1.0, 0.5, 0.33, 0.25});
}

// A missile leaving its launcher: a whoosh over a climbing growl.
Samples MissileLaunch()
{
    Samples s = FilteredNoise(0.7, [](double) { return 1800.0; });
    const Samples low = FilteredNoise(0.7, [](double) { return 300.0; });
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = (s[i] - 0.8 * low[i]) * Strike(TimeOf(i), 0.05, 0.25);
    Normalise(s);
    Mix(s, Sweep(
               0.7, [](double t) { return 90.0 + 160.0 * t; }, [](double t) { return Strike(t, 0.03, 0.2); }, {1.0, 0.4}),
        0.3);
    return s;
}

// A shot turned by a shield (and a glancing bump): a metallic ping.
Samples Deflect()
{
    Samples s(Count(0.4));
    constexpr double kPartials[][3] = {{1250, 1.0, 0.12}, {1830, 0.6, 0.09}, {2710, 0.4, 0.06}, {3560, 0.25, 0.04}};
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        for (const auto& p : kPartials)
            s[i] += p[1] * std::sin(2.0 * kPi * p[0] * t) * Strike(t, 0.001, p[2]);
        s[i] += 0.8 * Noise() * std::exp(-t / 0.003);
    }
    return s;
}

// A hit that breaks a ship apart: a blast of noise whose brightness dies
// fast, over a deep thump.
Samples Explosion()
{
    Samples s = FilteredNoise(1.2, [](double t) { return 150.0 + 2500.0 * std::exp(-t / 0.12); });
    Normalise(s);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] *= Strike(TimeOf(i), 0.003, 0.35);
    Mix(s, Sweep(
               0.6, [](double t) { return 35.0 + 60.0 * std::exp(-t / 0.08); }, [](double t) { return Strike(t, 0.003, 0.15); }, {1.0}),
        0.8);
    return s;
}

// A weapon striking a hull: a short dull thud.
Samples Impact()
{
    Samples s = FilteredNoise(0.25, [](double) { return 700.0; });
    Normalise(s);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        s[i] = s[i] * Strike(t, 0.001, 0.04) + 0.7 * std::sin(2.0 * kPi * 95.0 * t) * Strike(t, 0.001, 0.06);
    }
    return s;
}

// A beep of the bridge: one short tone.
Samples Beep(double hz, double seconds, double decay)
{
    return Sweep(
        seconds, [hz](double) { return hz; }, [decay](double t) { return Strike(t, 0.003, decay); },
        {1.0, 0.1});
}

// A held tone of a soft square (odd harmonics), on from `start` for `length`.
void AddHeldTone(Samples& s, double hz, double start, double length)
{
    const Samples tone = Sweep(
        length, [hz](double) { return hz; },
        [length](double t) { return std::min({1.0, t / 0.005, (length - t) / 0.03}); }, {1.0, 0.0, 0.33, 0.0, 0.2});
    Mix(s, tone, 1.0, Count(start));
}

// A waypoint reached: two rising notes.
Samples Chime()
{
    Samples s(Count(0.45));
    Mix(s, Beep(784.0, 0.3, 0.1), 1.0);
    Mix(s, Beep(1175.0, 0.33, 0.1), 1.0, Count(0.12));
    return s;
}

// A system lost: two falling tones.
Samples Warning()
{
    Samples s(Count(0.6));
    AddHeldTone(s, 523.0, 0.0, 0.25);
    AddHeldTone(s, 392.0, 0.3, 0.25);
    return s;
}

// A critical temperature: three quick beeps.
Samples Alarm()
{
    Samples s(Count(0.6));
    for (double start : {0.0, 0.2, 0.4})
        AddHeldTone(s, 988.0, start, 0.12);
    return s;
}

// A press of a control: a tick.
Samples Click()
{
    Samples s(Count(0.02));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        s[i] = 0.5 * Noise() * std::exp(-t / 0.002) + std::sin(2.0 * kPi * 2200.0 * t) * std::exp(-t / 0.004);
    }
    return s;
}

// A weapon that cannot fire, a system back in order: two dull low pulses.
Samples Refused()
{
    Samples s(Count(0.3));
    for (double start : {0.0, 0.14})
        Mix(s, Sweep(
                   0.1, [](double) { return 196.0; }, [](double t) { return Strike(t, 0.003, 0.04); }, {1.0, 0.5, 0.3}),
            1.0, Count(start));
    return s;
}

// The comms arm swinging out or in: a servo's rising whine.
Samples Servo()
{
    constexpr double kLength = 0.5;
    Samples s = Sweep(
        kLength, [](double t) { return 260.0 + 280.0 * t; },
        [](double t) { return std::min({1.0, t / 0.04, (kLength - t) / 0.06}); }, {1.0, 0.4});
    const Samples hiss = FilteredNoise(kLength, [](double) { return 1500.0; });
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] += 0.6 * hiss[i] * std::min({1.0, TimeOf(i) / 0.04, (kLength - TimeOf(i)) / 0.06});
    return s;
}

// A clamp closing: one thud with a ringing edge.
Samples Thud()
{
    Samples s = FilteredNoise(0.2, [](double) { return 500.0; });
    Normalise(s);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        s[i] = s[i] * Strike(t, 0.001, 0.03) + std::sin(2.0 * kPi * 120.0 * t) * Strike(t, 0.001, 0.05) +
               0.2 * std::sin(2.0 * kPi * 620.0 * t) * Strike(t, 0.001, 0.08);
    }
    return s;
}

// Docked: two clamps closing.
Samples Docked()
{
    Samples s(Count(0.4));
    Mix(s, Thud(), 1.0);
    Mix(s, Thud(), 0.8, Count(0.13));
    return s;
}

// Undocked: the clamps let go with a hiss of air.
Samples Undocked()
{
    Samples s(Count(0.6));
    const Samples low = FilteredNoise(0.6, [](double) { return 1500.0; });
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = (Noise() - low[i]) * Strike(TimeOf(i), 0.01, 0.18);
    Normalise(s);
    Mix(s, Thud(), 0.5);
    return s;
}

// The LDS drive spooling up: a climbing whine that grows.
Samples SpoolUp()
{
    constexpr double kLength = 0.9;
    return Sweep(
        kLength, [](double t) { return 120.0 * std::pow(8.0, t / kLength); },
        [](double t) { return std::min(std::sqrt(t / kLength), (kLength - t) / 0.03); }, {1.0, 0.5, 0.25});
}

// The LDS drive winding down: a falling whine that dies away.
Samples SpoolDown()
{
    constexpr double kLength = 0.9;
    return Sweep(
        kLength, [](double t) { return 960.0 * std::pow(0.125, t / kLength); },
        [](double t) { return Strike(t, 0.01, 0.4); }, {1.0, 0.5, 0.25});
}

// A ship arriving or leaving: a swell of noise whose band rises.
Samples ArrivalSweep()
{
    constexpr double kLength = 0.9;
    auto corner = [](double t) { return 300.0 * std::pow(12.0, t / kLength); };
    Samples s = FilteredNoise(kLength, corner);
    const Samples below = FilteredNoise(kLength, [corner](double t) { return corner(t) / 3.0; });
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = (s[i] - below[i]) * std::sin(kPi * TimeOf(i) / kLength);
    Normalise(s);
    return s;
}

// The plasma ball: a deep charged throb.
Samples PlasmaBall()
{
    Samples s = Sweep(
        1.0, [](double t) { return 70.0 * (1.0 + 0.1 * std::sin(2.0 * kPi * 6.0 * t)); },
        [](double t) { return Strike(t, 0.02, 0.35); }, {1.0, 0.6, 0.3});
    const Samples crackle = FilteredNoise(1.0, [](double) { return 800.0; });
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] += 1.5 * crackle[i] * Strike(TimeOf(i), 0.02, 0.35);
    return s;
}

// A slot the game plays for no event of its own: a soft blip.
Samples Spare()
{
    return Beep(740.0, 0.08, 0.02);
}

struct SoundFile {
    const char* name;
    Samples (*make)();
    double peak; // of full scale
    bool loops;
};

// Every slot's file, by the event the game plays its slot for.
// clang-format off
const SoundFile kSoundFiles[] = {
    {"10",  EngineHum,     0.5,  true},  // slot 0: the engine's hum
    {"32",  ThrustLoop,    0.5,  true},  // slot 2: the thrust, at the engine's volume
    {"13",  PlayerGun,     0.35, false}, // slot 6: the player's bolt
    {"14",  EnemyBolt,     0.3,  false}, // slot 7: another ship's bolt
    {"33",  MissileLaunch, 0.4,  false}, // slot 5: a missile launched
    {"15",  Deflect,       0.35, false}, // slot 8: a shot deflected, a missile's burst, a bump
    {"17",  Explosion,     0.5,  false}, // slot 10: a hit, a part blown off
    {"12a", Impact,        0.4,  false}, // slot 20: a weapon's impact
    {"1",   [] { return Beep(1046.0, 0.07, 0.025); }, 0.25, false}, // slot 11: a target picked, a seat taken
    {"3",   [] { return Beep(659.0, 0.07, 0.025); },  0.25, false}, // slot 13: a station left
    {"43",  [] { return Beep(1568.0, 0.06, 0.02); },  0.25, false}, // slot 44: the proximity alarm
    {"2",   Chime,         0.25, false}, // slot 12: a waypoint reached
    {"5",   Warning,       0.25, false}, // slot 15: a system lost
    {"6",   Alarm,         0.25, false}, // slot 16: a critical temperature
    {"7",   Click,         0.2,  false}, // slot 17: a control pressed
    {"8",   Refused,       0.25, false}, // slot 18: a shot refused, a system repaired
    {"23",  Servo,         0.25, false}, // slot 28: the comms arm
    {"25",  Docked,        0.4,  false}, // slot 30: docked
    {"41",  Undocked,      0.3,  false}, // slot 42: undocked
    {"26",  SpoolUp,       0.35, false}, // slot 31: the LDS drive engaged
    {"29",  SpoolDown,     0.35, false}, // slot 33: the LDS drive disengaged
    {"21",  ArrivalSweep,  0.35, false}, // slot 26: an arrival or departure
    {"37",  PlasmaBall,    0.45, false}, // slot 38: the plasma ball
    // Slots no event of the game plays.
    {"11", Spare, 0.15, false}, {"27", Spare, 0.15, false}, {"31", Spare, 0.15, false},
    {"16", Spare, 0.15, false}, {"4",  Spare, 0.15, false}, {"9",  Spare, 0.15, false},
    {"12b", Spare, 0.15, false}, {"18", Spare, 0.15, false}, {"19a", Spare, 0.15, false},
    {"19b", Spare, 0.15, false}, {"20", Spare, 0.15, false}, {"22", Spare, 0.15, false},
    {"24", Spare, 0.15, false}, {"28", Spare, 0.15, false}, {"30", Spare, 0.15, false},
    {"34", Spare, 0.15, false}, {"35", Spare, 0.15, false}, {"36", Spare, 0.15, false},
    {"38", Spare, 0.15, false}, {"39", Spare, 0.15, false}, {"40", Spare, 0.15, false},
    {"42", Spare, 0.15, false},
};
// clang-format on

bool SaveSound(const std::string& folder, const SoundFile& file, uint32_t seed)
{
    CRandSeed(seed);
    Samples s = file.make();
    Normalise(s);
    if (!file.loops) {
        const std::size_t fade = std::min(s.size(), Count(kFadeSeconds));
        for (std::size_t i = 0; i < fade; ++i)
            s[s.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
    }
    std::vector<uint8_t> bytes(2 * s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const int16_t v = static_cast<int16_t>(std::lround(s[i] * std::min(file.peak, kDemoSoundPeakLimit) * 32767.0));
        bytes[2 * i] = static_cast<uint8_t>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    WaveFormat pcm = {1, 1, kRate, 2 * kRate, 2, 16, 0};
    const std::string path = folder + "/zqk/resource/sounds/" + file.name + ".wav";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return WavSave(path.c_str(), static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(s.size()), &pcm,
                   bytes.data()) == kWavOk;
}

} // namespace

bool SaveDemoSounds(const std::string& dataFolder)
{
    bool ok = true;
    uint32_t seed = 1;
    for (const SoundFile& file : kSoundFiles)
        ok = ok && SaveSound(dataFolder, file, seed++);
    return ok;
}
