// Sound slots, the speech channel and positional sound. See sound.h.
#include "system/sound.h"

#include "platform/files.h"
#include "system/crand.h"
#include "system/errors.h"
#include "system/settings.h"
#include "system/trace.h"
#include "system/wav.h"
#include "view/cameras.h"
#include "world/records.h"
#include "world/scenelist.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Title of the debug message boxes shown when the mixer refuses to stop, rewind or start a buffer.
constexpr const char* kErrorTitle = "Direct Sound Error";
// The volume given to items heard from another star system or from beyond the audible range.
constexpr int32_t kSilent = platform::kAudioSilent;

// The loaded slots, in load order.
struct SoundList {
    // Only slots that hold a buffer are on this list, each once; the speech channel is never put
    // on it. Stop, pause, resume and release all walk it.
    SoundSlot* head = nullptr;
    SoundSlot* tail = nullptr;
} gLoaded;

// Read on every call: SoundInit turns the setting off when no output opens, and from then on every
// guarded routine does nothing.
bool SoundOn()
{
    return gSettings.sound != 0;
}

// A number with bit 0x8000 set (a "no sound" mark) lies above the table.
SoundSlot* SlotOf(int32_t number)
{
    if (number < 0 || number >= kSoundSlotCount)
        return nullptr;
    return &gSoundSlots[number];
}

// Constant time through the tail; the slot must not already be on the list, which is why
// SoundLoadFile unlinks a loaded slot before loading it again.
void Append(SoundSlot* slot)
{
    slot->next = nullptr;
    if (gLoaded.tail)
        gLoaded.tail->next = slot;
    else
        gLoaded.head = slot;
    gLoaded.tail = slot;
}

// A linear search; a slot not on the list leaves the list unchanged. Removing the last slot moves
// the tail back to the one before it.
void Unlink(SoundSlot* slot)
{
    SoundSlot* previous = nullptr;
    for (SoundSlot* s = gLoaded.head; s; previous = s, s = s->next) {
        if (s != slot)
            continue;
        (previous ? previous->next : gLoaded.head) = s->next;
        if (gLoaded.tail == s)
            gLoaded.tail = previous;
        s->next = nullptr;
        return;
    }
}

// Gives back the buffer and the memory of a slot; the slot keeps its name,
// preload mark and stored values.
void ReleaseBuffer(SoundSlot* slot)
{
    // Does not unlink: SoundLoadFile and SoundReleaseMission unlink first, and SoundReleaseAll
    // resets the whole list after releasing.
    platform::AudioRelease(slot->buffer);
    std::free(slot->data);
    WavFreeFormat(slot->format);
    slot->buffer = 0;
    slot->data = nullptr;
    slot->format = nullptr;
    slot->length = 0;
    slot->paused = 0;
    slot->playing = 0;
    slot->missionSound = 0;
}

// Reads a WAV file into a slot's buffer without putting the slot on the list.
// Why the last load failed, for the line that names the file: the file's
// result, or with a whole file what kept it from a buffer.
WavResult gLastLoadResult = kWavOk;
// Set only on the buffer path, so it is read only when the file itself loaded (gLastLoadResult
// still kWavOk) but no buffer was made.
const char* gLastBufferFailure = "";

// On failure the slot is left as it was. On success it starts centred, at volume 0 and not
// playing, and the mixer buffer is set to match.
bool LoadInto(SoundSlot* slot, const char* path)
{
    uint32_t length = 0;
    WaveFormat* format = nullptr;
    uint8_t* data = nullptr;
    gLastLoadResult = WavLoad(path, &length, &format, &data);
    if (gLastLoadResult != kWavOk)
        return false;
    // Stays 0 in the first two branches too, so the single check below catches every reason.
    platform::AudioBuffer buffer = 0;
    // A program with no audio output open (a tool, or a game whose sound
    // device did not open) has nothing to hold a sound for: the file is not
    // at fault.
    if (!platform::AudioIsOpen())
        gLastBufferFailure = "no audio output is open to play it (no sound device, or sound is off here)";
    else if (format->formatTag != 1)
        gLastBufferFailure = "not PCM, the only sound that can be played";
    else if (!(buffer = platform::AudioCreateBuffer(
                   {format->samplesPerSec, format->channels, format->bitsPerSample}, data, length)))
        gLastBufferFailure = "not a sound that can be played";
    // The slot never took the data or format, so they are freed here.
    if (!buffer) {
        std::free(data);
        WavFreeFormat(format);
        return false;
    }
    slot->length = length;
    slot->format = format;
    slot->data = data;
    slot->buffer = buffer;
    // For example, 16 bits at 22050 Hz gives 16 x 22050 / 8 = 44100.
    slot->bytesPerSecond = static_cast<int32_t>(format->bitsPerSample * format->samplesPerSec / 8);
    slot->paused = 0;
    slot->playing = 0;
    slot->hardware = 0;
    slot->volume = 0;
    slot->pan = 0;
    platform::AudioSetVolume(buffer, 0);
    platform::AudioSetPan(buffer, 0);
    // The marker is 0 during start-up preloads, so those slots are not mission sounds and survive
    // SoundReleaseMission.
    slot->missionSound = gSoundMissionMarker;
    return true;
}

// Master 100 leaves a volume as it is, since (v + 10000) x 1 - 10000 = v; master -100 gives
// -10000. For example, -2000 at master 50 gives 8000 x 0.75 - 10000 = -4000.
int32_t ScaledVolume(int32_t volume)
{
    return static_cast<int32_t>((volume + 10000) * ((gSoundMasterVolume + 100.0f) / 200.0f) - 10000.0f);
}

// The speech channel is never on the loaded list, so it is released without an unlink.
void ReleaseSpeech()
{
    if (gSpeechChannel.buffer)
        ReleaseBuffer(&gSpeechChannel);
}

// Only a sound the mixer reports as playing gets the paused mark; the mark is set after SoundStop
// because stopping clears playing.
void PauseSlot(SoundSlot* slot)
{
    if (!SoundIsPlaying(slot))
        return;
    SoundStop(slot);
    slot->paused = 255;
}

// The mark is cleared first, so a failed status read or play leaves the slot neither paused nor
// playing.
void ResumeSlot(SoundSlot* slot)
{
    if (!slot->paused || !slot->buffer)
        return;
    slot->paused = 0;
    platform::AudioStatus status{};
    // Stopping kept the position and the loop mode: play on from there.
    if (platform::AudioGetStatus(slot->buffer, &status) && platform::AudioPlay(slot->buffer, status.looping))
        slot->playing = 255;
}

// Where an item and the camera are: camera-space offset of the item.
struct Placement {
    Vector3 offset; // camera axes
    float distance;
};

// Coordinates are subtracted in their own type and only the difference is cast to float, which
// keeps precision when both points lie far from the origin.
Placement PlaceRelativeToCamera(const Avatar& item, const Avatar& camera)
{
    const Vector3 world{static_cast<float>(item.position.x - camera.position.x),
                        static_cast<float>(item.position.y - camera.position.y),
                        static_cast<float>(item.position.z - camera.position.z)};
    Placement p;
    VecMulMat3T(p.offset, world, camera.matrix);
    p.distance = VecLength(p.offset);
    return p;
}

// Without a player item, nothing counts as being in the player's star system.
bool SameSystemAsPlayer(const SceneItem* item)
{
    return gPlayerItem && item->sceneGeneration == gPlayerItem->sceneGeneration;
}

// Every other field starts at zero: no buffer, no list link and no load failure.
constexpr SoundSlot Named(const char* name, bool preload = false)
{
    SoundSlot slot{};
    slot.name = name;
    slot.preload = preload ? 1 : 0;
    return slot;
}

} // namespace

// Slot names in slot order; the marked ones load at start-up. 45 to 49
// have no file.
// clang-format off
SoundSlot gSoundSlots[kSoundSlotCount] = {
    Named("10", true), Named("11"), Named("32", true), Named("27", true), Named("31", true),
    Named("33", true), Named("13", true), Named("14", true), Named("15", true), Named("16"),
    Named("17", true), Named("1", true), Named("2", true), Named("3", true), Named("4", true),
    Named("5", true), Named("6", true), Named("7", true), Named("8", true), Named("9", true),
    Named("12a", true), Named("12b"), Named("18", true), Named("19a", true), Named("19b", true),
    Named("20"), Named("21"), Named("22"), Named("23", true), Named("24"), Named("25"),
    Named("26", true), Named("28"), Named("29", true), Named("30"), Named("34"), Named("35"),
    Named("36"), Named("37"), Named("38"), Named("39"), Named("40"), Named("41"), Named("42"),
    Named("43", true),
};
// clang-format on
SoundSlot gSpeechChannel = {};
// At 100, ScaledVolume hands volumes over unchanged.
float gSoundMasterVolume = 100.0f;
uint8_t gSoundMissionMarker = 0;
int32_t gSoundMuteCount = 0;

// Clears the list without releasing any buffer, so this call belongs before any slot is loaded.
void SoundInit()
{
    gLoaded = {};
    if (!SoundOn())
        return;
    // An output that is already open (tests capture one) is kept.
    if (!platform::AudioOpen(platform::AudioOutput::Device))
        gSettings.sound = 0;
}

// Returns at once for slots without a name (45 to 49), for slots already loaded and for slots
// whose load failed before.
void SoundLoadSlot(int32_t number)
{
    SoundSlot* slot = SlotOf(number);
    if (!SoundOn() || !slot || !slot->name || slot->buffer || slot->loadFailed)
        return;
    char path[96];
    // For example, slot 20, named "12a", gives "zqk\resource\sounds\12a.wav".
    std::snprintf(path, sizeof path, "zqk\\resource\\sounds\\%s.wav", slot->name);
    // Reset so that, if SoundLoadFile fails while the result is still kWavOk, the failure reads as
    // a buffer problem.
    gLastLoadResult = kWavOk;
    if (!SoundLoadFile(slot, path)) {
        // Once: a missing file would otherwise be looked for at every play.
        slot->loadFailed = 255;
        // A file that cannot be opened takes the platform's reason, a whole file that made no
        // buffer takes the buffer reason, and any other WAV result takes its own text.
        const char* reason = gLastLoadResult == kWavCannotOpen ? platform::DataFileFailure()
                             : gLastLoadResult == kWavOk       ? gLastBufferFailure
                                                               : WavResultText(gLastLoadResult);
        DebugPrintf("Cannot load sound %s: %s\n", path, reason);
    }
}

void SoundPreload()
{
    for (int i = 0; i < kSoundSlotCount; ++i)
        if (gSoundSlots[i].preload)
            SoundLoadSlot(i);
}

// Reloading a loaded slot stops it, takes it off the list and frees it first. If the new load then
// fails, the slot stays unloaded and off the list.
int SoundLoadFile(SoundSlot* slot, const char* path)
{
    if (!SoundOn() || !slot)
        return 0;
    if (slot->buffer) {
        SoundStop(slot);
        Unlink(slot);
        ReleaseBuffer(slot);
    }
    if (!LoadInto(slot, path))
        return 0;
    // On the list only once it holds a buffer: a failed load leaves no
    // half-made slot behind.
    Append(slot);
    return 1;
}

void SoundPlay(int32_t number, int32_t volume, int32_t frequency, int32_t pan, int32_t loop)
{
    SoundSlot* slot = SlotOf(number);
    // Traced even with the sound off, so headless runs show what would play.
    if (slot && TraceOn())
        TraceLine("sound", "%d", number);
    if (!SoundOn() || !slot)
        return;
    // When the load fails the buffer stays 0 and nothing plays.
    SoundLoadSlot(number);
    if (slot->buffer)
        SoundStart(slot, volume, frequency, pan, loop);
}

void SoundPlayVaried(int32_t number, int32_t volume, int32_t, int32_t pan, int32_t loop, int32_t spread)
{
    SoundSlot* slot = SlotOf(number);
    if (slot && TraceOn())
        TraceLine("sound", "%d", number);
    if (!SoundOn() || !slot)
        return;
    SoundLoadSlot(number);
    if (!slot->buffer)
        return;
    // With a draw r from CRand, 22050 Hz and a spread of 1000 give 22050 + r % 1000 - 500; the
    // result never drops below 0.
    int32_t frequency = static_cast<int32_t>(slot->format->samplesPerSec);
    if (spread > 0)
        frequency = std::max(0, frequency + CRand() % spread - spread / 2);
    SoundStart(slot, volume, frequency, pan, loop);
}

// The values are stored and handed to the buffer before it plays, so the sound starts with them. A
// sound already playing is only rewound, and a failed start leaves playing unset.
void SoundStart(SoundSlot* slot, int32_t volume, int32_t frequency, int32_t pan, int32_t loop)
{
    if (!SoundOn() || !slot || !slot->buffer)
        return;
    slot->paused = 0;
    slot->loop = loop;
    SoundSetVolume(slot, volume);
    SoundSetFrequency(slot, frequency);
    SoundSetPan(slot, pan);
    if (SoundIsPlaying(slot)) {
        if (!platform::AudioSetPosition(slot->buffer, 0))
            DebugMessageBox("Cannot set current position", kErrorTitle);
    } else if (!platform::AudioSetPosition(slot->buffer, 0) || !platform::AudioPlay(slot->buffer, loop != 0)) {
        DebugMessageBox("Cannot start playing", kErrorTitle);
        return;
    }
    slot->playing = 255;
}

void SoundSetVolume(SoundSlot* slot, int32_t volume)
{
    if (!slot)
        return;
    slot->volume = volume;
    platform::AudioStatus status{};
    // The value is stored even when the sound is off or the buffer's status cannot be read, so
    // SoundRestart can use it later.
    if (!SoundOn() || !platform::AudioGetStatus(slot->buffer, &status))
        return;
    const int32_t scaled = ScaledVolume(volume);
    if (status.volume != scaled)
        platform::AudioSetVolume(slot->buffer, scaled);
}

void SoundSetFrequency(SoundSlot* slot, int32_t frequency)
{
    if (!slot)
        return;
    slot->frequency = frequency;
    platform::AudioStatus status{};
    if (!SoundOn() || !platform::AudioGetStatus(slot->buffer, &status))
        return;
    // A negative frequency is handed over as 0, the file's own rate.
    if (status.frequency != static_cast<uint32_t>(std::max(frequency, 0)))
        platform::AudioSetFrequency(slot->buffer, static_cast<uint32_t>(std::max(frequency, 0)));
}

void SoundSetPan(SoundSlot* slot, int32_t pan)
{
    if (!slot)
        return;
    slot->pan = pan;
    platform::AudioStatus status{};
    if (!SoundOn() || !platform::AudioGetStatus(slot->buffer, &status))
        return;
    if (status.pan != pan)
        platform::AudioSetPan(slot->buffer, pan);
}

void SoundStop(SoundSlot* slot)
{
    if (!SoundOn() || !slot || !slot->buffer)
        return;
    // Playing is cleared even when the mixer refuses to stop the buffer.
    if (!platform::AudioStop(slot->buffer))
        DebugMessageBox("Cannot stop sound", kErrorTitle);
    slot->playing = 0;
}

void SoundStopNumber(int32_t number)
{
    SoundSlot* slot = SlotOf(number);
    if (slot && slot->buffer)
        SoundStop(slot);
}

// Covers only the slots on the list; the speech channel is stopped through SpeechStop or the pause
// and release routines.
void SoundStopAll()
{
    for (SoundSlot* s = gLoaded.head; s; s = s->next)
        SoundStop(s);
}

// Asks the mixer rather than reading the slot's playing field, which stays set after a sound ends
// by itself.
bool SoundIsPlaying(const SoundSlot* slot)
{
    platform::AudioStatus status{};
    return SoundOn() && slot && platform::AudioGetStatus(slot->buffer, &status) && status.playing;
}

void SoundRestart(SoundSlot* slot)
{
    if (slot)
        SoundStart(slot, slot->volume, slot->frequency, slot->pan, slot->loop);
}

void SoundPauseAll()
{
    if (!SoundOn())
        return;
    for (SoundSlot* s = gLoaded.head; s; s = s->next)
        PauseSlot(s);
    PauseSlot(&gSpeechChannel);
}

void SoundResumeAll()
{
    if (!SoundOn())
        return;
    for (SoundSlot* s = gLoaded.head; s; s = s->next)
        ResumeSlot(s);
    ResumeSlot(&gSpeechChannel);
}

// Clearing loadFailed lets slots whose files failed to load be tried again. Each slot's link is
// cleared as it goes, because the list is reset as a whole afterwards.
void SoundReleaseAll()
{
    SoundStopAll();
    for (SoundSlot* s = gLoaded.head; s;) {
        SoundSlot* next = s->next;
        ReleaseBuffer(s);
        s->next = nullptr;
        s = next;
    }
    gLoaded = {};
    for (SoundSlot& slot : gSoundSlots)
        slot.loadFailed = 0;
    ReleaseSpeech();
}

// Only slots marked as mission sounds are released, so start-up preloads stay loaded; loadFailed
// marks are kept.
void SoundReleaseMission()
{
    SoundStopAll();
    // How each slot last played (and the item a positional one followed)
    // was the last flight's: a slot restarted in the next one plays only
    // what that flight gives it.
    for (SoundSlot& slot : gSoundSlots) {
        slot.volume = slot.frequency = slot.pan = slot.loop = 0;
        slot.paused = slot.playing = 0;
        slot.owner = nullptr;
        slot.ownerDistance = 0.0f;
    }
    for (SoundSlot* s = gLoaded.head; s;) {
        SoundSlot* next = s->next;
        if (s->missionSound) {
            Unlink(s);
            ReleaseBuffer(s);
        }
        s = next;
    }
    ReleaseSpeech();
}

void SoundShutdown()
{
    SoundReleaseAll();
    platform::AudioClose();
}

void SoundSetHeard(bool heard)
{
    // Mutes at the output only: buffers keep playing and advancing.
    platform::AudioSetMuted(!heard);
}

// Loads without putting the channel on the list, then plays once with frequency 0, the file's own
// rate.
SoundSlot* SpeechPlay(const char* path)
{
    if (!SoundOn())
        return nullptr;
    ReleaseSpeech();
    if (!LoadInto(&gSpeechChannel, path))
        return nullptr;
    SoundStart(&gSpeechChannel, 0, 0, 0, 0);
    return &gSpeechChannel;
}

void SpeechStop()
{
    SoundStop(&gSpeechChannel);
    ReleaseSpeech();
}

// The offset is written before the star-system check, so an item in another system still gets it.
float SoundPlacePoint(const SceneItem* item, int32_t* volume, int32_t* pan, Vector3* offset)
{
    const SceneItem* camera = gPlayerCamera;
    if (!item || !camera || !item->avatar || !camera->avatar)
        return 0.0f;
    Placement p = PlaceRelativeToCamera(*item->avatar, *camera->avatar);
    if (offset)
        *offset = p.offset;
    if (!SameSystemAsPlayer(item)) {
        *pan = 0;
        *volume = kSilent;
        // A distance far above any audible one, so comparisons treat the item as the farthest.
        return 1e11f;
    }
    // Pan is the sideways part of the unit direction times 10000: straight right gives 10000,
    // straight ahead 0. Volume drops 1 per 500 units, so 1,000,000 gives -2000; beyond 5,000,000
    // it is silent.
    Vector3 direction = p.offset;
    VecNormalise(direction);
    *pan = static_cast<int32_t>(direction.x * 10000.0f);
    *volume = p.distance > 5000000.0f ? kSilent : static_cast<int32_t>(p.distance / -500.0f);
    return p.distance;
}

float SoundPlaceObject(const SceneItem* item, int32_t* volume, int32_t* pan)
{
    return SoundPlacePoint(item, volume, pan, nullptr);
}

void SoundDoppler(const SceneItem* item, int32_t* frequency, float factor)
{
    const SceneItem* camera = gPlayerCamera;
    // For a missing item or one in another system, the frequency is left untouched.
    if (!item || !SameSystemAsPlayer(item))
        return;
    if (item == camera) {
        *frequency = 22050;
        return;
    }
    if (!camera || !item->avatar || !camera->avatar)
        return;
    const Avatar& a = *item->avatar;
    const Avatar& c = *camera->avatar;
    Vector3 u{static_cast<float>(a.position.x - c.position.x), static_cast<float>(a.position.y - c.position.y),
              static_cast<float>(a.position.z - c.position.z)};
    VecNormalise(u);
    const Vector3 relative{a.velocity.x - c.velocity.x, a.velocity.y - c.velocity.y, a.velocity.z - c.velocity.z};
    // v is the relative velocity along the line from the camera to the item, clamped to plus or
    // minus 100000. For example, an item closing at 50000 (v = -50000) with a factor of 1 gives
    // 22050 + 2500 = 24550.
    const float v = std::clamp(VecDot(u, relative), -100000.0f, 100000.0f);
    *frequency = 22050 + static_cast<int32_t>(-v / 100000.0f * factor * 5000.0f);
}
