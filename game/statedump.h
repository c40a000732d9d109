// The state dump: with KELVANDRIST_STATE_DUMP naming a file path, the game
// writes the bytes of every variable of static storage in its own code at
// the first frame of each flight, so that a test can show that a mission
// starts from the same state whether it is flown first or after others.
//
// "Its own code" is the program and the shared libraries loaded from the
// program's folder (the game, its top, the 3D framework and the platform
// layer when they are built as shared libraries). The variables are the
// data objects of their symbol tables that lie in .data or .bss: whatever
// a later change adds is listed with no list to keep. Compiler-made objects
// (guards of local statics, coverage counters, the start-up files') are not
// the game's state and are left out.
//
// The universe's star and body tables (gStars, gBodies) hold the run's
// catalogue as loaded and what a mission writes into it: they are written
// one field at a time across the table ("gStars.flags"), each row whose
// field holds what the catalogue as loaded holds there written as "=", so
// that only what a mission changed is compared, named by its field.
//
// The window pool is left to the run, but the stations' contact rows and
// target panels, whose subjects and countdown are the flight's, are written
// one line each, "gWindows.CInfC" and so on.
//
// Flight n of the run (counting from 1) writes "<path>.<n>", one line a
// variable:
//
//     <key> <size> <value>
//
// The key is the demangled name, preceded by "<source file>:" for a name
// local to its file (two files may hold the same one); blanks in it become
// '_'. The value of a variable of at most kSmallDump bytes is its words in
// hexadecimal, else one hash for each of up to 64 equal blocks; with
// KELVANDRIST_STATE_DUMP_WHOLE set, every variable whose key holds its
// text is written whole, to see which bytes of it differ. A word
// that holds an address (8 bytes, aligned) is written as what it points at,
// never as the address, which differs from run to run:
//   - into a variable, routine or constant of the game's own code:
//     "&<key>+<offset>" (its identity: a pool slot, a table row);
//   - into another loaded module (a library's routine or table):
//     "&<module>+<offset>";
//   - into a block of the heap (under AddressSanitizer, which knows the
//     blocks): "heap(<size>)+<offset>=<hash>", the hash of the block's
//     bytes with the addresses in it written the same way one level deep
//     (a block's own blocks by their size and offset only); into a block
//     given back: "freed(<size>)+<offset>";
//   - into any other memory mapped now (a block of a build without
//     AddressSanitizer, a thread's stack, a library's own mapping):
//     "mapped", that is, not null;
// a 4-byte word that holds a scene-item handle (game/statehandles.h lists
// where the state keeps them) is written as what it names, never as its
// bits, whose serial runs on through the run: "item <n>", the n-th item of
// its mission's order of creation, or "none" when it names none;
// any other word is written as it is (a null pointer or handle stays 0).
#pragma once

// The environment variable naming the dump's path.
constexpr const char* kStateDumpVariable = "KELVANDRIST_STATE_DUMP";
constexpr const char* kStateDumpWholeVariable = "KELVANDRIST_STATE_DUMP_WHOLE";

// Marks that a flight has started: the next frame writes the dump (nothing
// without $KELVANDRIST_STATE_DUMP).
void MarkFlightStartForStateDump();

// Writes the dump when a flight has started since the last frame.
void WriteStateDumpIfDue();
