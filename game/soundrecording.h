// The sound recording: what the game's mixer outputs, written to a WAV file
// pass by pass instead of being played, so that a walk on the dummy drivers
// can hear the game the same way every time.
//
// $KELVANDRIST_SOUND_RECORD names the file. With it the sound system's
// output is the mixer's capture output (no audio device) at 44,100 frames a
// second, 16-bit stereo, and each pass of the frame loop, from the first,
// adds one frame time of it (the fixed frame time, else a sixtieth of a
// second): pass n's sound starts n frame times into the file. The file is
// a whole WAV file after every pass, so a run that ends anyhow leaves one.
#pragma once

// The environment variable naming the recording.
constexpr const char* kSoundRecordVariable = "KELVANDRIST_SOUND_RECORD";

// Reads $KELVANDRIST_SOUND_RECORD and, when it names a file, opens the
// capture output and starts the file. Run before the sound system starts.
// True when none is named or the recording started; false (named on the
// debug output) when the file cannot be made.
bool StartSoundRecordingFromEnvironment();

// Adds `seconds` of the mixer's output to the recording; nothing without one.
void RecordSoundPass(double seconds);
