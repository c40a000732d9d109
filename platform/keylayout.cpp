// Which key of a keyboard layout acts as which US key. See keylayout.h.
#include "platform/keylayout.h"

namespace platform {
namespace {

// The US keyboard's typing keys: each row's first set-1 code and its signs
// without Shift; the key beside the left Shift prints none there.
constexpr struct {
    uint8_t first;
    const char* signs;
} kUsRows[] = {
    {0x02, "1234567890-="},
    {0x10, "qwertyuiop[]"},
    {0x1E, "asdfghjkl;'`"},
    {0x2B, "\\zxcvbnm,./"},
};
constexpr uint8_t kBesideLeftShift = 0x56;

constexpr std::array<char32_t, kKeyPlaces> UsSigns()
{
    std::array<char32_t, kKeyPlaces> signs{};
    for (const auto& row : kUsRows)
        for (int i = 0; row.signs[i]; ++i)
            signs[row.first + i] = static_cast<unsigned char>(row.signs[i]);
    return signs;
}
constexpr std::array<char32_t, kKeyPlaces> kUsSigns = UsSigns();

// The place of the US key printing the sign without Shift, or 0.
int UsPlaceOf(char32_t sign)
{
    if (sign >= U'A' && sign <= U'Z')
        sign += U'a' - U'A';
    for (int place = 0; sign && place < kKeyPlaces; ++place)
        if (kUsSigns[place] == sign)
            return place;
    return 0;
}

} // namespace

bool IsTypingKey(int set1)
{
    return set1 == kBesideLeftShift || (set1 >= 0 && set1 < kKeyPlaces && kUsSigns[set1] != 0);
}

char32_t UsSign(int set1)
{
    return set1 >= 0 && set1 < kKeyPlaces ? kUsSigns[set1] : 0;
}

LayoutSigns UsLayoutSigns()
{
    return kUsSigns;
}

KeysActing KeysActingOn(const LayoutSigns& signs)
{
    KeysActing acting{};
    std::array<uint8_t, kKeyPlaces> actedBy{}; // the place of the key acting as each code
    const auto act = [&](int place, int code) {
        acting[place] = static_cast<uint8_t>(code);
        if (!actedBy[code])
            actedBy[code] = static_cast<uint8_t>(place);
    };
    // The keys printing a sign of the US keyboard act as its key.
    for (int place = 0; place < kKeyPlaces; ++place)
        if (IsTypingKey(place))
            if (const int code = UsPlaceOf(signs[place]))
                act(place, code);
    // The others keep their place, or follow the key acting as it to the
    // place that key left, until a place is free. (The walk ends: each key
    // acts as one place, and a key without one is never acted as.)
    for (int place = 0; place < kKeyPlaces; ++place) {
        if (!IsTypingKey(place) || acting[place])
            continue;
        int code = place;
        while (actedBy[code])
            code = actedBy[code];
        act(place, code);
    }
    return acting;
}

} // namespace platform
