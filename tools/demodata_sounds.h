// The demo's sounds: one WAV file for every sound slot that names one, each
// synthesised to fit the event the game plays it for (the guns, the bolts,
// hits, the engine's hum and thrust loops, the bridge's beeps...).
#pragma once

#include <string>

// The loudest sample any demo sound reaches, as a fraction of full scale:
// several play at once in a fight, so each leaves the mix room.
constexpr double kDemoSoundPeakLimit = 0.5;

// Writes "zqk/resource/sounds/<name>.wav" below the data folder for every
// slot: 16-bit mono at 22,050 samples a second, the loops whole periods
// long so that they play round without a seam. False when a file cannot
// be written.
bool SaveDemoSounds(const std::string& dataFolder);
