// The sound recording. See soundrecording.h.
#include "game/soundrecording.h"

#include "platform/audio.h"
#include "system/errors.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRecordRate = 44100;
constexpr uint32_t kHeaderBytes = 44;

struct Recording {
    std::FILE* file = nullptr;
    uint32_t dataBytes = 0;
    double owedFrames = 0.0; // the part of a frame that the last pass left
};
Recording gRecording;

void PutLe(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The canonical 44-byte header of 16-bit stereo PCM at the record rate,
// for `dataBytes` bytes of samples.
void WriteHeader()
{
    uint8_t h[kHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    PutLe(h + 4, 36 + gRecording.dataBytes, 4);
    PutLe(h + 16, 16, 4);              // format chunk size
    PutLe(h + 20, 1, 2);               // PCM
    PutLe(h + 22, 2, 2);               // channels
    PutLe(h + 24, kRecordRate, 4);     // frames a second
    PutLe(h + 28, kRecordRate * 4, 4); // bytes a second
    PutLe(h + 32, 4, 2);               // bytes a frame
    PutLe(h + 34, 16, 2);              // bits a sample
    h[36] = 'd';
    h[37] = 'a';
    h[38] = 't';
    h[39] = 'a';
    PutLe(h + 40, gRecording.dataBytes, 4);
    std::fseek(gRecording.file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, gRecording.file);
    std::fseek(gRecording.file, 0, SEEK_END);
}

} // namespace

bool StartSoundRecordingFromEnvironment()
{
    const char* path = std::getenv(kSoundRecordVariable);
    if (!path || !*path)
        return true;
    gRecording = {};
    gRecording.file = std::fopen(path, "wb");
    if (!gRecording.file) {
        DebugPrint((std::string("KELVANDRIST_SOUND_RECORD: ") + path + " cannot be written\n").c_str());
        return false;
    }
    // The capture output: the sound system keeps an output that is open.
    platform::AudioOpen(platform::AudioOutput::Capture, kRecordRate);
    WriteHeader();
    std::fflush(gRecording.file);
    return true;
}

void RecordSoundPass(double seconds)
{
    if (!gRecording.file || !(seconds > 0.0))
        return;
    gRecording.owedFrames += seconds * kRecordRate;
    const int frames = static_cast<int>(gRecording.owedFrames);
    gRecording.owedFrames -= frames;
    if (frames <= 0)
        return;
    std::vector<int16_t> samples(2 * static_cast<std::size_t>(frames));
    // With the output closed (the sound off, or shut down) this is silence.
    platform::AudioRender(samples.data(), frames);
    std::vector<uint8_t> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        PutLe(bytes.data() + 2 * i, static_cast<uint16_t>(samples[i]), 2);
    std::fwrite(bytes.data(), 1, bytes.size(), gRecording.file);
    gRecording.dataBytes += static_cast<uint32_t>(bytes.size());
    WriteHeader();
    std::fflush(gRecording.file);
}
