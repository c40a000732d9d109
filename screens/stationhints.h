// The hints of the four stations' controls: the game text each control of
// COM, NAV, WEP and ENG shows in hint mode (guiShowElementHint), so that a
// click there says what the control does and does nothing else. The texts
// themselves are data of the language scripts. NAV's drive and order
// buttons keep the hint numbers its set-up binds them with; every other
// control takes its number here, by its element name.
#pragma once

#include <cstdint>
#include <span>

struct WindowHandle;

struct StationHint {
    const char* element; // an element name; '?' any one character, '#' a digit, '*' any run
    int16_t text;        // the game text shown
};

// Every row, for the check that the demo's data defines each text.
std::span<const StationHint> StationHintRows();
// The hint of the ship systems' power switches (an engineering row's part,
// which has no element name of its own).
constexpr int16_t kPowerSwitchHint = 455;

// Gives each window of the current screen that has no hint yet the hint its
// element name (or its part) takes; the station set-ups call it last.
void GiveStationHints();
