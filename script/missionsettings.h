// The settings that a mission's statements change and that outlive its
// compiled script: game texts, rapid fire, the asteroid and encounter
// switches, the LDS barrier, the side values, the level-of-detail
// thresholds, the Lagrange destination, the developers' system export,
// the alien devices, the repair teams' switch (REPAIRS), the HUD's counter
// and tracked object, the FTL beacon, the script's timers, the time limit,
// a stock dialogue asked for, and the colour map.
//
// The start-up scripts set them too (the ini, the language and key
// scripts): what those left is kept when the script base is marked, and
// every mission reset puts it back, so that no mission starts with what
// the one before it set, nor with a pointer into records its end released.
// The video mode and palette (SETVID, SETPALETTE) and the gamma (GAMMA) are
// not among them: the front end's palette replaces the mission's at its
// end and the game palette kept at start-up comes back at the next start,
// and the gamma is the player's own option, saved with the options.
#pragma once

// Keeps the settings as they are now (with the script base's mark).
void KeepMarkedMissionSettings();

// Puts the kept settings back (with every mission reset).
void RestoreMarkedMissionSettings();
