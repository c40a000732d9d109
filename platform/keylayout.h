// Which key of a keyboard layout acts as which key of the US keyboard.
//
// The game's key scripts bind PC set-1 scan codes, that is places on the US
// keyboard. A player presses the key printed with the letter or sign a key
// list names, wherever the layout puts it: on AZERTY the key printed A
// (where the US Q is) acts as A, on QWERTZ Y and Z act as Y and Z. So the
// typing keys (letters, digits, punctuation) act as the US key that prints
// the same sign without Shift. A typing key whose sign no US key prints
// unshifted (², é, ß, ù, $, !, a dead ^ or ´) keeps its place, unless a
// key of the layout already acts as that place: then it takes the place
// that key left (the German ß sits where the US - is, but the German - key
// acts as -, so ß acts as the / it displaced, and Shift+ß, which prints ?,
// does what Shift+/ does). The keys that print no sign at all (function
// keys, arrows, keypad, modifiers, Enter, Backspace, Esc, Tab, Space) are
// not typing keys: they always act by their place.
//
// Only the mapping lives here, on plain numbers; the window (window.cpp)
// reads the layout from the host, and the key list generator
// (tools/keylist.cpp) names keys with it.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// Set-1 scan codes (the game's key places) are below this.
constexpr int kKeyPlaces = 0x80;

// A layout's typing keys by their US place: at each set-1 code of a typing
// key, the sign that key prints without Shift (a Unicode code point, a
// letter in lower case), or 0 where it prints none (a dead key).
using LayoutSigns = std::array<char32_t, kKeyPlaces>;

// At each set-1 code of a typing key, the set-1 code that key acts as; 0
// elsewhere.
using KeysActing = std::array<uint8_t, kKeyPlaces>;

// Whether the set-1 code is the place of a typing key: the letters, the top
// row's digits and signs, the punctuation keys and the key beside the left
// Shift on European keyboards.
bool IsTypingKey(int set1);

// The sign the US keyboard prints on the typing key without Shift (0 for
// none, as on the key beside the left Shift).
char32_t UsSign(int set1);

// The US keyboard's own signs: every typing key prints its UsSign.
LayoutSigns UsLayoutSigns();

// What each typing key of the layout acts as (see the top of this file).
// Two keys act as one place only where the layout prints one sign on both.
KeysActing KeysActingOn(const LayoutSigns& signs);

} // namespace platform
