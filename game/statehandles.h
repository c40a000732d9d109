// The scene-item handles in the game's state, for the whole-state dump
// (game/statedump.h): where each lies and what it names.
//
// A handle's serial runs on through the whole run, so its bits differ with
// the missions flown before; what it names does not. The dump writes each
// handle word listed here as the item's place in its own mission's order
// of creation (world/pools.h, ItemCreationPlace), or as none when it names
// no item (its item deleted, or of an earlier mission). The places are the
// pooled records' references to items and, among their words that hold a
// number or a handle (an order's parameters, an AI state's), those that
// bear their slot's serial now (world/pools.h); the script symbols
// of scene-item kind, and the handles the game keeps in static storage: the
// contact list's targets, the cameras' director and remote link, the
// scene's light sources, the viewer panel, the tally's rows, the belts, the
// item that the target searches skip.
// A handle word kept somewhere not listed is written as its bits, and so
// shows as a difference in the whole-state check until it is listed here.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Each handle word that holds a handle, by its address, with its text:
// "item <n>" for the n-th item that its mission made, "none" for one that
// names none. A null handle is left out: it stays 0, as a null pointer does.
std::map<uintptr_t, std::string> HandleWordsOfTheState();
