// The key queue, the key-state blocks and the mouse state. See input.h.
#include "system/input.h"

MouseState gMouse;

namespace {
std::array<uint16_t, kKeyQueueSize> gQueue{};
std::array<uint8_t, kKeyQueueSize> gQueueModifiers{};
uint8_t gPoppedModifiers = 0;
int gWrite = 0;
int gRead = 0;
// -1 means no code has been written since the last clear, so a character message that arrives
// first has no code to join.
int gLast = -1; // slot of the last written code, for characters
KeyStateBlock gKeyState{};
KeyStateBlock gPreviousKeyState{};

constexpr uint8_t kScanLeftShift = 42;
constexpr uint8_t kScanLeftCtrl = 29;

uint8_t HeldModifiers()
{
    // Read from the live block at push time, so a code keeps the modifiers that were down when it
    // was queued, not those down when it is popped.
    return static_cast<uint8_t>((gKeyState[kScanLeftShift] ? kModifierLeftShift : 0) |
                                (gKeyState[kScanLeftCtrl] ? kModifierLeftCtrl : 0));
}
} // namespace

void KeyQueuePush(uint16_t code)
{
    if (KeyQueueCount() == kKeyQueueSize - 1)
        return;
    gQueue[gWrite] = code;
    gQueueModifiers[gWrite] = HeldModifiers();
    gLast = gWrite;
    gWrite = (gWrite + 1) % kKeyQueueSize;
}

int KeyQueueCount()
{
    // Adding the size keeps the difference non-negative after the write index wraps: write 5, read
    // 298 gives (5 - 298 + 300) % 300 = 7 waiting.
    return (gWrite - gRead + kKeyQueueSize) % kKeyQueueSize;
}

uint16_t KeyQueuePop()
{
    if (gRead == gWrite)
        return 0;
    uint16_t code = gQueue[gRead];
    gPoppedModifiers = gQueueModifiers[gRead];
    gRead = (gRead + 1) % kKeyQueueSize;
    return code;
}

uint8_t KeyQueuePoppedModifiers()
{
    return gPoppedModifiers;
}

void KeyQueueAddCharacter(uint8_t character)
{
    // gLast is not moved by a pop, so the character joins the last written code even when that
    // code has already been read.
    if (gLast >= 0)
        gQueue[gLast] |= character;
}

void KeyQueueClear()
{
    gRead = gWrite = 0;
    gLast = -1;
    gPoppedModifiers = 0;
}

KeyStateBlock& GetKeyStateBlock()
{
    return gKeyState;
}

KeyStateBlock& GetPreviousKeyStateBlock()
{
    return gPreviousKeyState;
}

void CopyKeyStateBlock()
{
    gPreviousKeyState = gKeyState;
}

void ResetInput()
{
    KeyQueueClear();
    // KeyQueueClear only resets the indices; this fill also blanks the stored codes.
    gQueue.fill(0);
    gKeyState.fill(0);
    gPreviousKeyState.fill(0);
    gMouse = MouseState{};
}
