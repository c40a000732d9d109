// The hints of the stations' controls. See stationhints.h.
#include "screens/stationhints.h"

#include "screens/engineering.h"
#include "ui/screens.h"
#include "ui/windows.h"

#include <iterator>

namespace {

// Element names: '?' stands for any one character, '#' for a digit and '*'
// for any run of characters. Shared parts of the stations (the way out, the
// views, the contact list, the comms arm) have one row for all four.
constexpr StationHint kHints[] = {
    {"*Quit", 400},
    {"CMDRealV", 401},
    {"NAVRealV", 401},
    {"WEPRealV", 401},
    {"WEPRealVR", 401},
    {"Cd?#", 402},
    {"Cd?M", 403},
    {"Cd?SBar", 404},
    {"*DialogueWindow", 405},
    {"*ComBut?", 406},
    {"*ComArmOut", 407},
    {"*ComArmIn", 408},
    // COM
    {"CMDDoc", 409},
    {"CMDBrief", 410},
    {"CMDLocal", 411},
    {"CMDGlobal", 412},
    {"CMDObjv", 413},
    {"REMLink", 414},
    {"AlienBt", 415},
    {"SolarMap", 416},
    {"BtNavSolar", 417},
    {"BtNavGalaxy", 418},
    {"BtNavZoomin", 419},
    {"BtNavZoomout", 420},
    {"BtNavSelect", 421},
    {"BtCapsule", 422},
    {"BtNavStar*", 423},
    {"BtNavPlanet*", 424},
    // NAV (the drive and order buttons have the station's own hint
    // numbers, but texts 51 and 54 are the front end's insert-disc and
    // loading notes: the free drive mode and Undock take theirs here)
    {"NvMd1", 456},
    {"NavMd0", 425},
    {"NavMd1", 426},
    {"NavMd2", 427},
    {"NAuto1", 428},
    {"NAutoX", 429},
    {"AutPrmL", 430},
    {"AutPrmH", 431},
    {"NavButt4", 432},
    {"NavButt5", 433},
    {"NavButt6", 434},
    {"NDUp", 435},
    {"NDDn", 436},
    {"NDLf", 437},
    {"NDRt", 438},
    {"NTarget", 439},
    // WEP
    {"WpSlot#", 440},
    {"WpMd0", 441},
    {"WpMd1", 442},
    {"WEPAuto", 443},
    {"WEPFire", 444},
    {"WEPULDA", 445},
    {"WEPLLDA", 445},
    {"WEPBotR1", 446},
    {"WEPBotR2", 447},
    {"WEPTarget", 448},
    // ENG
    {"ENGRealV", 449},
    {"ENGSys", 450},
    {"Team#", 451},
    {"SysS#", 452},
    {"SysSX#", 453},
    {"Promote", 454},
};

bool Matches(const char* pattern, const char* name)
{
    for (; *pattern; ++pattern, ++name) {
        if (*pattern == '*') {
            for (const char* rest = name;; ++rest) {
                if (Matches(pattern + 1, rest))
                    return true;
                if (!*rest)
                    return false;
            }
        }
        if (!*name)
            return false;
        if (*pattern == '#' ? (*name < '0' || *name > '9') : (*pattern != '?' && *pattern != *name))
            return false;
    }
    return *name == '\0';
}

int16_t HintOf(const WindowHandle* window)
{
    if (window->clickHandler == guiToggleSystemPower)
        return kPowerSwitchHint;
    if (!window->elementName)
        return -1;
    for (const StationHint& row : kHints)
        if (Matches(row.element, window->elementName))
            return row.text;
    return -1;
}

} // namespace

std::span<const StationHint> StationHintRows()
{
    return kHints;
}

void GiveStationHints()
{
    const Screen* screen = gScreens.current;
    for (WindowHandle* w = screen ? screen->windows : nullptr; w; w = w->next)
        if (w->hintText < 0)
            w->hintText = HintOf(w);
}
