// The key list made from the key script: its BINDKEY and BINDKEYTHR lines
// read as the game reads them (scan code, command, layer), each named in
// words.
#include "tools/keylist.h"

#include "platform/keylayout.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// clang-format off
constexpr PlayerCommand kPlayerCommands[] = {
    {20, {"Faster", "Plus vite", "Schneller"}},
    {21, {"Slower", "Moins vite", "Langsamer"}},
    {24, {"Stop, drive mode 1", "Arr\352t, mode 1", "Halt, Modus 1"}},
    {25, {"Next drive mode", "Mode suivant", "N\344chster Modus"}},
    {26, {"LDS drive on / off", "LDS oui / non", "LDS an / aus"}},
    {27, {"Undock", "D\351samarrer", "Abdocken"}},
    {28, {"Separate command sect.", "S\351parer section", "Sektion abtrennen"}},
    {29, {"Swap roll and yaw", "Roulis / lacet", "Rollen/Gieren"}},
    {30, {"Rotation damping", "Amortir rotation", "Drehd\344mpfung"}},
    {41, {"Stop (wing: regroup)", "Arr\352t / regrouper", "Halt / sammeln"}},
    {42, {"Approach", "Approcher", "Anfliegen"}},
    {43, {"Formate", "Formation", "Formation"}},
    {44, {"Dock", "Amarrer", "Andocken"}},
    {45, {"Match velocity", "Aligner vitesse", "Tempo angleichen"}},
    {46, {"Cancel the order", "Annuler l'ordre", "Befehl abbrechen"}},
    {62, {"Contact filter", "Filtre contacts", "Kontaktfilter"}},
    {63, {"Prev. contact/system", "Contact pr\351c.", "Voriger Kontakt"}},
    {64, {"Next contact/system", "Contact suiv.", "N\344chster Kontakt"}},
    {65, {"Target or component", "Cible/composant", "Ziel oder Bauteil"}},
    {66, {"Ship's target as contact", "Cible du vaisseau", "Schiffsziel"}},
    {67, {"Nearest hostile", "Ennemi proche", "N\344chster Feind"}},
    {68, {"Contact as target", "Contact en cible", "Kontakt als Ziel"}},
    {69, {"Nearest hostile, wide", "Ennemi, loin", "Feind, weit"}},
    {70, {"Next hostile", "Ennemi suivant", "Folgender Feind"}},
    {71, {"ENG: previous in group", "ENG : pr\351c\351dent", "ENG: voriges System"}},
    {72, {"ENG: next in group", "ENG : suivant", "ENG: n\344chstes System"}},
    {73, {"ENG: previous group", "ENG : groupe pr\351c.", "ENG: vorige Gruppe"}},
    {74, {"ENG: next group", "ENG : groupe suiv.", "ENG: n\344chste Gruppe"}},
    {80, {"Fire", "Feu", "Feuer"}},
    {81, {"Next gun", "Canon suivant", "N\344chste Kanone"}},
    {82, {"Next missile", "Missile suivant", "N\344chste Rakete"}},
    {83, {"Ripple fire", "Tir en s\351rie", "Wellenfeuer"}},
    {86, {"Hard bounce", "Rebond sec", "Harter Abprall"}},
    {87, {"LDSI missile", "Missile LDSI", "LDSI-Rakete"}},
    {88, {"Flare", "Leurre", "T\344uschk\366rper"}},
    {100, {"COM station", "Poste COM", "Station COM"}},
    {101, {"NAV station", "Poste NAV", "Station NAV"}},
    {102, {"WEP station", "Poste WEP", "Station WEP"}},
    {103, {"ENG station", "Poste ENG", "Station ENG"}},
    {104, {"Trails", "Tra\356n\351es", "Spuren"}},
    {105, {"HUD", "Affichage HUD", "HUD"}},
    {106, {"Track mode", "Mode poursuite", "Verfolgungsmodus"}},
    {107, {"Scope mode", "Mode lunette", "Zielfernrohr"}},
    {108, {"External view", "Vue externe", "Au\337enansicht"}},
    {109, {"Remote camera", "Cam\351ra distante", "Fernkamera"}},
    {110, {"Director camera", "Cam\351ra r\351alisateur", "Regiekamera"}},
    {111, {"Orbit view", "Vue en orbite", "Orbitansicht"}},
    {112, {"Current objective", "Objectif en cours", "Aktuelles Ziel"}},
    {113, {"Log: previous", "Journal : pr\351c.", "Logbuch: zur\374ck"}},
    {114, {"Replay the last film", "Revoir le film", "Film nochmal"}},
    {115, {"Log: next", "Journal : suiv.", "Logbuch: weiter"}},
    {120, {"Repair 1 / regroup", "R\351p. 1 / regrouper", "Rep. 1 / sammeln"}},
    {121, {"Repair 2 / wing 1", "R\351p. 2 / esc. 1", "Rep. 2 / Rotte 1"}},
    {122, {"Repair 3 / wing 2", "R\351p. 3 / esc. 2", "Rep. 3 / Rotte 2"}},
    {123, {"Repair 4 / wing 3", "R\351p. 4 / esc. 3", "Rep. 4 / Rotte 3"}},
    {124, {"Wing 4", "Escadrille 4", "Rotte 4"}},
    {125, {"Wing 5", "Escadrille 5", "Rotte 5"}},
    {126, {"Wing 6", "Escadrille 6", "Rotte 6"}},
    {127, {"Wing 8", "Escadrille 8", "Rotte 8"}},
    {128, {"Wing order prefix", "Ordre escadrille", "Rottenbefehl"}},
    {141, {"Options", "Options", "Optionen"}},
    {142, {"End of the mission", "Fin de la mission", "Ende der Mission"}},
    {143, {"Back", "Retour", "Zur\374ck"}},
    {144, {"Faster time (dev.)", "Acc\351l\351rer (d\351v.)", "Zeitraffer (Entw.)"}},
    {145, {"Normal time", "Temps normal", "Normale Zeit"}},
    {146, {"This key list", "Cette liste", "Diese Tastenliste"}},
    {147, {"The view alone", "La vue seule", "Nur die Ansicht"}},
    {148, {"Hints on / off", "Aide oui / non", "Hilfe an / aus"}},
    {160, {"Close the comms arm", "Fermer les comms", "Funk schlie\337en"}},
    {183, {"Jump (dev.)", "Saut (d\351v.)", "Sprung (Entw.)"}},
    {187, {"All contacts (dev.)", "Contacts (d\351v.)", "Kontakte (Entw.)"}},
    {188, {"Dock with target (dev.)", "Amarrer (d\351v.)", "Andocken (Entw.)"}},
    {190, {"Match velocity (dev.)", "Vitesse (d\351v.)", "Angleichen (Entw.)"}},
    {194, {"Pause (dev.)", "Pause (d\351v.)", "Pause (Entw.)"}},
    {195, {"Screenshot", "Capture d'\351cran", "Bildschirmfoto"}},
    {196, {"Talk again (dev.)", "Reparler (d\351v.)", "Reden (Entw.)"}},
    {200, {"Energy shares reset", "\311nergie normale", "Energie normal"}},
};
// clang-format on

// Set-1 scan codes by name; those the list never names are empty.
const char* KeyName(int scan)
{
    // The table is built once, on the first call, by the lambda; its 89 slots cover scan codes 0
    // to 88, and 88 (F12) is the highest one set.
    static const std::array<const char*, 89> kNames = [] {
        std::array<const char*, 89> n{};
        // Each index here is the scan code, so these 58 names fill scans 0 to 57. Index 0 holds an
        // empty string, so scan 0 is treated as unnamed.
        const char* main[] = {"", "Esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
                              "-", "=", "Backspace", "Tab", "Q", "W", "E", "R", "T", "Y", "U", "I",
                              "O", "P", "[", "]", "Enter", "Ctrl", "A", "S", "D", "F", "G", "H",
                              "J", "K", "L", ";", "'", "`", "Shift", "\\", "Z", "X", "C", "V",
                              "B", "N", "M", ",", ".", "/", "Right Shift", "Keypad *", "Alt", "Space"};
        for (std::size_t i = 0; i < std::size(main); ++i)
            n[i] = main[i];
        const char* function[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
        // F1 to F10 take scans 59 to 68, so scan 58 stays null.
        for (std::size_t f = 0; f < std::size(function); ++f)
            n[59 + f] = function[f];
        // The gaps between these (69, 70, 74, 76, 78, 84 to 86) stay null, and those scans get no
        // name.
        n[71] = "Home", n[72] = "Up", n[73] = "Page Up", n[75] = "Left", n[77] = "Right";
        n[79] = "End", n[80] = "Down", n[81] = "Page Down", n[82] = "Insert", n[83] = "Delete";
        n[87] = "F11", n[88] = "F12";
        return n;
    }();
    // Null for scan 0 or less, for 89 or more, for a null slot, or for an empty name. For example,
    // KeyName(63) is "F5" and KeyName(74) is null.
    return scan > 0 && scan < static_cast<int>(kNames.size()) && kNames[scan] && *kNames[scan] ? kNames[scan]
                                                                                               : nullptr;
}

// The name a French or German keyboard gives a key, where it is not the
// English one.
// clang-format off
constexpr struct {
    // Matched by strcmp against the English name KeyName(scan) gives, not against a scan code.
    const char* english;
    // Indexed by language - 1. A key missing from this table keeps its English name in both
    // languages.
    const char* names[2]; // French, German
} kKeyNames[] = {
    {"Esc", {"\311chap", "Esc"}},           {"Backspace", {"Ret. arr.", "R\374cktaste"}},
    {"Enter", {"Entr\351e", "Eingabe"}},     {"Ctrl", {"Ctrl", "Strg"}},
    {"Shift", {"Maj", "Umschalt"}},          {"Right Shift", {"Maj droite", "Umschalt re."}},
    {"Keypad *", {"Pav\351 *", "Ziffernbl. *"}}, {"Space", {"Espace", "Leertaste"}},
    {"Home", {"Origine", "Pos1"}},            {"Up", {"Haut", "Hoch"}},
    {"Page Up", {"Page pr\351c.", "Bild auf"}}, {"Left", {"Gauche", "Links"}},
    {"Right", {"Droite", "Rechts"}},          {"End", {"Fin", "Ende"}},
    {"Down", {"Bas", "Runter"}},              {"Page Down", {"Page suiv.", "Bild ab"}},
    {"Insert", {"Inser", "Einfg"}},           {"Delete", {"Suppr", "Entf"}},
};
// clang-format on

// The typing keys of the French (AZERTY) and German (QWERTZ) keyboards
// where they differ from the US one, by their US place: the sign each
// prints without Shift (0 for a dead key) and the name printed on it. The
// top row's keys act as their digits on every layout.
struct KeyCap {
    // Indexes the sign table in TypingKeyName, and is compared there with the keyboard place being
    // tried.
    uint8_t place;
    // Written over the US sign at that place before the code asks which keys act as which.
    char32_t sign;
    const char* name; // code page 1252
};
// clang-format off
constexpr KeyCap kFrenchKeys[] = {
    {0x29, U'\u00B2', "\262"}, {0x0C, U')', ")"}, {0x10, U'a', "A"}, {0x11, U'z', "Z"},
    {0x1A, 0, "^"}, {0x1B, U'$', "$"}, {0x1E, U'q', "Q"}, {0x27, U'm', "M"}, {0x28, U'\u00F9', "\371"},
    {0x2B, U'*', "*"}, {0x2C, U'w', "W"}, {0x32, U',', ","}, {0x33, U';', ";"}, {0x34, U':', ":"},
    {0x35, U'!', "!"}, {0x56, U'<', "<"},
};
constexpr KeyCap kGermanKeys[] = {
    {0x29, 0, "^"}, {0x0C, U'\u00DF', "\337"}, {0x0D, 0, "\264"}, {0x15, U'z', "Z"},
    {0x1A, U'\u00FC', "\334"}, {0x1B, U'+', "+"}, {0x27, U'\u00F6', "\326"}, {0x28, U'\u00E4', "\304"},
    {0x2B, U'#', "#"}, {0x2C, U'y', "Y"}, {0x35, U'-', "-"}, {0x56, U'<', "<"},
};
// clang-format on
constexpr std::span<const KeyCap> kKeyboards[2] = {kFrenchKeys, kGermanKeys};

// A typing key's name on the language's keyboard: the name printed on the
// key that acts as the US key `scan` there (empty when no key does).
std::string TypingKeyName(int scan, int language)
{
    // Only 1 or 2 reach here, because KeyName(int, int) returns first for any other language.
    const std::span<const KeyCap> keys = kKeyboards[language - 1];
    // The US signs with the language's differing places written over them give that keyboard's
    // whole layout.
    platform::LayoutSigns signs = platform::UsLayoutSigns();
    for (const KeyCap& k : keys)
        signs[k.place] = k.sign;
    // acting[place] is the US scan code that the key at that place acts as on this layout. It is
    // compared with scan below.
    const platform::KeysActing acting = platform::KeysActingOn(signs);
    // The first place that acts as scan decides the name. A place in the language's table takes
    // its printed name; any other place keeps its US name.
    for (int place = 0; place < platform::kKeyPlaces; ++place) {
        if (acting[place] != scan)
            continue;
        for (const KeyCap& k : keys)
            if (k.place == place)
                return k.name;
        return KeyName(place);
    }
    // Empty when no key of that keyboard acts as scan. MakeKeyList then reports "a key without a
    // name".
    return {};
}

// Language 0, and any value outside 1 to 2, gives the English name unchanged.
std::string KeyName(int scan, int language)
{
    const char* english = KeyName(scan);
    // An unnamed scan returns "" in every language, so the caller's empty() test catches it.
    if (!english || language < 1 || language > 2)
        return english ? english : "";
    // Typing keys are named by finding the key that acts as them; all other keys go through the
    // kKeyNames lookup.
    if (platform::IsTypingKey(scan))
        return TypingKeyName(scan, language);
    for (const auto& k : kKeyNames)
        if (std::strcmp(k.english, english) == 0)
            return k.names[language - 1];
    // A key missing from kKeyNames, such as "F5", reads the same in all three languages.
    return english;
}

// Here language indexes words directly (0 English, 1 French, 2 German), unlike the key tables,
// which use language - 1. The search is linear; a command not in the table gives null.
const char* WordsOf(int command, int language)
{
    for (const PlayerCommand& c : kPlayerCommands)
        if (c.command == command)
            return c.words[language];
    return nullptr;
}

} // namespace

// The table's entries are in rising command order.
std::span<const PlayerCommand> PlayerCommands()
{
    return kPlayerCommands;
}

bool MakeKeyList(const std::string& script, std::vector<KeyListLine>& lines, std::string& error, int language)
{
    // Cleared first, so the lines are never appended to an earlier list. On false, they hold the
    // bindings read before the failing line.
    lines.clear();
    // A language outside 0 to 2 falls back to English instead of failing.
    language = language >= 0 && language <= 2 ? language : 0;
    // Rows are the language; column 0 is the forward key, column 1 the back key.
    constexpr const char* kThrust[3][2] = {
        {"Thrust forward", "Thrust back"}, {"Pouss\351e avant", "Pouss\351e arri\350re"}, {"Schub vor", "Schub zur\374ck"}};
    // The column is the BINDKEY layer (0 none, 1 Shift, 2 Ctrl). The layer is checked to be 0 to 2
    // before it indexes this table.
    constexpr const char* kPrefix[3][3] = {{"", "Shift+", "Ctrl+"}, {"", "Maj+", "Ctrl+"}, {"", "Umschalt+", "Strg+"}};
    std::istringstream in(script);
    int number = 0;
    // number counts every line, blank or not, so the number in an error matches the script's own
    // line numbers.
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::istringstream words(line);
        std::string statement;
        // A blank line leaves statement empty, so it falls through to the skip below.
        words >> statement;
        const auto fail = [&](const char* why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        // One BINDKEYTHR line gives two list lines: forward first, then back.
        if (statement == "BINDKEYTHR") {
            int forward = 0, reverse = 0;
            // Words after the two scan codes are ignored.
            if (!(words >> forward >> reverse))
                return fail("BINDKEYTHR needs two scan codes");
            const std::string forwardName = KeyName(forward, language), reverseName = KeyName(reverse, language);
            if (forwardName.empty() || reverseName.empty())
                return fail("a key without a name");
            lines.push_back({forwardName, kThrust[language][0]});
            lines.push_back({reverseName, kThrust[language][1]});
            continue;
        }
        // Any other statement is ignored and adds nothing to the list.
        if (statement != "BINDKEY")
            continue;
        int scan = 0, command = 0, layer = 0;
        if (!(words >> scan >> command))
            return fail("BINDKEY needs a scan code and a command");
        // The layer is optional. A missing or non-numeric third word leaves layer at 0, and the
        // stream's failure is not checked.
        words >> layer;
        if (layer < 0 || layer > 2)
            return fail("the layer is 0, 1 (Shift) or 2 (Ctrl)");
        const std::string name = KeyName(scan, language);
        if (name.empty())
            return fail("a key without a name");
        // A bound command missing from kPlayerCommands fails the whole list, so every command the
        // script binds must have words.
        const char* what = WordsOf(command, language);
        if (!what)
            return fail("not a command a player uses");
        // For example, "BINDKEY 63 80 1" in English gives keys "Shift+F5" and words "Fire". In
        // German the keys are "Umschalt+F5".
        lines.push_back({kPrefix[language][layer] + name, what});
    }
    // A script with no BINDKEY or BINDKEYTHR lines also returns true, with lines left empty.
    return true;
}
