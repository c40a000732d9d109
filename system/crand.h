// The classic C library's 15-bit linear congruential generator, our own copy,
// so that every run with the same seed draws the same numbers on any machine.
// Used wherever the game draws "a random number" outside the world's own
// shift-register generator. Never std::rand.
#pragma once

#include <cstdint>

constexpr int kCRandMax = 32767;

void CRandSeed(uint32_t seed);
int CRand(); // 0 .. kCRandMax

// A seed given for the whole run (a test's or a replay's): seeds both
// sequences and is kept, so that each mission's start can begin from the
// same place again (world/pools.h SeedMissionRandom). CRandRunSeed gives
// it, or false when the run was given none.
void CRandKeepRunSeed(uint32_t seed);
bool CRandRunSeed(uint32_t& seed);

// The generator's state (not the screen's sequence), for a caller that
// draws aside from the sequence and puts it back as it was; and how many
// numbers it has drawn.
uint32_t CRandState();
void CRandRestore(uint32_t state);
uint64_t CRandDraws();
// Both sequences' states together (the screen's too), for a caller that
// keeps them and starts both again from there.
struct CRandStates {
    uint32_t generator;
    uint32_t screen;
};
CRandStates CRandSaveStates();
void CRandRestoreStates(const CRandStates& states);

// The same generator with a sequence of its own, for what only the screen
// shows (a hit's shaking rows, a jittered HUD, flickering brackets, particles,
// the stars, the director's shots): how often the screen shakes or how many
// sparks a view shows must never change what the world draws next. CRandSeed
// seeds both.
int ScreenRand(); // 0 .. kCRandMax
