// The classic 15-bit linear congruential generator. See crand.h.
#include "system/crand.h"

namespace {
uint32_t gState = 1;
uint32_t gScreenState = 1;
uint64_t gDraws = 0;
bool gRunSeedGiven = false;
uint32_t gRunSeed = 0;

int Step(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fff);
}
} // namespace

// Both sequences start from the seed, so a run's pictures repeat with its
// seed too; after that each advances only by its own draws.
void CRandSeed(uint32_t seed)
{
    gState = seed;
    gScreenState = seed;
}

void CRandKeepRunSeed(uint32_t seed)
{
    gRunSeedGiven = true;
    gRunSeed = seed;
    CRandSeed(seed);
}

bool CRandRunSeed(uint32_t& seed)
{
    seed = gRunSeed;
    return gRunSeedGiven;
}

uint32_t CRandState()
{
    return gState;
}

void CRandRestore(uint32_t state)
{
    gState = state;
}

uint64_t CRandDraws()
{
    return gDraws;
}

CRandStates CRandSaveStates()
{
    return {gState, gScreenState};
}

void CRandRestoreStates(const CRandStates& states)
{
    gState = states.generator;
    gScreenState = states.screen;
}

int CRand()
{
    ++gDraws;
    return Step(gState);
}

int ScreenRand()
{
    return Step(gScreenState);
}
