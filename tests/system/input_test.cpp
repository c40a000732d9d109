// Keyboard and mouse input from host events to the key queue, the
// KeyStateBlock and the mouse state, through the platform's injection hook
// and the main window's procedure.
#include "game/startup.h"
#include "platform/window.h"
#include "system/frameclock.h"
#include "system/input.h"
#include "system/mainwindow.h"
#include "system/settings.h"
#include "tests/support/scratch_folder.h"
#include "ui/hud.h"

#include <initializer_list>
#include <iterator>

#include <SDL_keyboard.h>
#include <SDL_mouse.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

namespace {

// Pump dispatches every pending host message through DispatchWindowMessage, so injected events
// reach the queue, the KeyStateBlock and gMouse only once it runs; tests inject several events and
// then pump once to see them in their queued order.
void Pump()
{
    WindowMessage m;
    while (platform::PeekWindowMessage(m))
        DispatchWindowMessage(m);
}

// All tests in the suite share one main window created once, so any global a test changes must be
// restored before it ends.
class Input : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gSettings = Settings{};
        gSettings.fullScreen = 255; // every message reaches the main procedure
        ASSERT_TRUE(RegisterWindowClasses());
        // Creating the window also starts the frame clock and sets gWindowCreated, which
        // CreatingTheWindowStartedTheFrameClock checks.
        ASSERT_TRUE(CreateMainWindow(1));
        ConnectLowerLayers(); // a dropped file reaches start-up's handler
    }
    static void TearDownTestSuite() { platform::VideoShutdown(); }
    void SetUp() override
    {
        // Pumping before ResetInput dispatches messages left by the previous test, then wipes
        // their effect, so they cannot land in this test's queue.
        Pump();
        ResetInput();
    }
};

// One host key, the set-1 scan code it must queue and mark in the KeyStateBlock, and the low byte
// expected in its queued code.
struct KeyCase {
    SDL_Scancode sdl;
    uint8_t scanCode;
    uint8_t character; // what the key types without text input
};

TEST_F(Input, KeysQueueTheirSet1CodesAndHoldTheirState)
{
    // clang-format off
    const KeyCase keys[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, 0x1B}, {SDL_SCANCODE_1, 0x02, 0}, {SDL_SCANCODE_0, 0x0B, 0},
        {SDL_SCANCODE_BACKSPACE, 0x0E, 0x08}, {SDL_SCANCODE_TAB, 0x0F, 0x09}, {SDL_SCANCODE_Q, 0x10, 0},
        {SDL_SCANCODE_P, 0x19, 0}, {SDL_SCANCODE_RETURN, 0x1C, 0x0D}, {SDL_SCANCODE_LCTRL, 0x1D, 0},
        {SDL_SCANCODE_RCTRL, 0x1D, 0}, {SDL_SCANCODE_A, 0x1E, 0}, {SDL_SCANCODE_LSHIFT, 0x2A, 0},
        {SDL_SCANCODE_RSHIFT, 0x36, 0}, {SDL_SCANCODE_Z, 0x2C, 0}, {SDL_SCANCODE_SLASH, 0x35, 0},
        {SDL_SCANCODE_LALT, 0x38, 0}, {SDL_SCANCODE_SPACE, 0x39, 0}, {SDL_SCANCODE_F1, 0x3B, 0},
        {SDL_SCANCODE_F10, 0x44, 0}, {SDL_SCANCODE_F11, 0x57, 0}, {SDL_SCANCODE_F12, 0x58, 0},
        {SDL_SCANCODE_KP_7, 0x47, 0}, {SDL_SCANCODE_KP_8, 0x48, 0}, {SDL_SCANCODE_KP_9, 0x49, 0},
        {SDL_SCANCODE_KP_MINUS, 0x4A, 0}, {SDL_SCANCODE_KP_4, 0x4B, 0}, {SDL_SCANCODE_KP_5, 0x4C, 0},
        {SDL_SCANCODE_KP_6, 0x4D, 0}, {SDL_SCANCODE_KP_PLUS, 0x4E, 0}, {SDL_SCANCODE_KP_1, 0x4F, 0},
        {SDL_SCANCODE_KP_2, 0x50, 0}, {SDL_SCANCODE_KP_3, 0x51, 0}, {SDL_SCANCODE_KP_0, 0x52, 0},
        {SDL_SCANCODE_KP_PERIOD, 0x53, 0}, {SDL_SCANCODE_KP_MULTIPLY, 0x37, 0},
        {SDL_SCANCODE_KP_DIVIDE, 0x35, 0}, {SDL_SCANCODE_KP_ENTER, 0x1C, 0x0D},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, 0}, {SDL_SCANCODE_UP, 0x48, 0}, {SDL_SCANCODE_DOWN, 0x50, 0},
        {SDL_SCANCODE_LEFT, 0x4B, 0}, {SDL_SCANCODE_RIGHT, 0x4D, 0}, {SDL_SCANCODE_HOME, 0x47, 0},
        {SDL_SCANCODE_END, 0x4F, 0}, {SDL_SCANCODE_PAGEUP, 0x49, 0}, {SDL_SCANCODE_PAGEDOWN, 0x51, 0},
        {SDL_SCANCODE_INSERT, 0x52, 0}, {SDL_SCANCODE_DELETE, 0x53, 0},
    };
    // clang-format on
    for (const KeyCase& k : keys) {
        // Several keys share a code (both Ctrl keys give 0x1D, keypad 8 and Up give 0x48), so only
        // the key's name in the trace tells failures apart.
        SCOPED_TRACE(SDL_GetScancodeName(k.sdl));
        platform::InjectKey(k.sdl, true);
        Pump();
        EXPECT_EQ(GetKeyStateBlock()[k.scanCode], 255);
        ASSERT_EQ(KeyQueueCount(), 1);
        // The queued code has the scan code in the high byte and the character in the low byte:
        // Escape gives (0x01 << 8) | 0x1B = 0x011B.
        EXPECT_EQ(KeyQueuePop(), (k.scanCode << 8) | k.character);
        // A release clears the state entry but queues nothing.
        platform::InjectKey(k.sdl, false);
        Pump();
        EXPECT_EQ(GetKeyStateBlock()[k.scanCode], 0);
        EXPECT_EQ(KeyQueueCount(), 0);
    }
}

TEST_F(Input, TypedCharactersJoinTheirKeyCode)
{
    platform::InjectKey(SDL_SCANCODE_A, true);
    // Text that follows a key's press joins that key's queued code: 'A' is 0x41, so the entry
    // becomes 0x1E00 | 0x41 = 0x1E41.
    platform::InjectText("A");
    platform::InjectKey(SDL_SCANCODE_A, false);
    platform::InjectKey(SDL_SCANCODE_E, true);
    // The two UTF-8 bytes become one character, 0xE9, joined to E's code 0x12 to give 0x12E9.
    platform::InjectText("\xC3\xA9"); // e acute: 0xE9 in code page 1252
    Pump();
    EXPECT_EQ(KeyQueuePop(), 0x1E41);
    EXPECT_EQ(KeyQueuePop(), 0x12E9);
}

// A quick combination is all down and up again before the frame reads the
// queue: each key keeps the modifiers that were down when it went down.
TEST_F(Input, EachQueuedKeyKeepsTheModifiersHeldWhenItWentDown)
{
    // Presses the keys in list order and releases them in reverse, all before any pump, so the
    // queue is read only after every key is up again.
    auto tap = [](std::initializer_list<SDL_Scancode> keys) {
        for (SDL_Scancode key : keys)
            platform::InjectKey(key, true);
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
            platform::InjectKey(*key, false);
    };
    tap({SDL_SCANCODE_LSHIFT, SDL_SCANCODE_SLASH});
    tap({SDL_SCANCODE_LCTRL, SDL_SCANCODE_KP_8});
    tap({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_S});
    tap({SDL_SCANCODE_SLASH});
    tap({SDL_SCANCODE_RSHIFT, SDL_SCANCODE_SLASH}); // the right Shift is no layer
    Pump();
    EXPECT_EQ(GetKeyStateBlock()[0x2A], 0); // Shift is up again
    struct Expected {
        uint16_t code;
        uint8_t modifiers;
    };
    constexpr uint8_t kBoth = kModifierLeftShift | kModifierLeftCtrl;
    // A modifier's own key is down as it is queued.
    for (const Expected& e : {Expected{0x2A00, kModifierLeftShift}, Expected{0x3500, kModifierLeftShift},
                              Expected{0x1D00, kModifierLeftCtrl}, Expected{0x4800, kModifierLeftCtrl},
                              Expected{0x1D00, kModifierLeftCtrl}, Expected{0x2A00, kBoth}, Expected{0x1F00, kBoth},
                              Expected{0x3500, 0}, Expected{0x3600, 0}, Expected{0x3500, 0}}) {
        // Masking with 0xFF00 keeps only the scan code, because the character byte is not under
        // test here.
        EXPECT_EQ(KeyQueuePop() & 0xFF00, e.code);
        EXPECT_EQ(KeyQueuePoppedModifiers(), e.modifiers) << std::hex << e.code;
    }
    // Each tap queues one code per key, so the five taps give exactly the ten entries checked
    // above.
    EXPECT_EQ(KeyQueueCount(), 0);
}

TEST_F(Input, OnlyTheUpAndDownArrowsRepeat)
{
    platform::InjectKey(SDL_SCANCODE_A, true);
    // The third argument marks a repeat, and the A key's repeats queue nothing.
    platform::InjectKey(SDL_SCANCODE_A, true, true);
    platform::InjectKey(SDL_SCANCODE_A, true, true);
    platform::InjectKey(SDL_SCANCODE_DOWN, true);
    platform::InjectKey(SDL_SCANCODE_DOWN, true, true);
    // A repeat of Up is queued even with no press of Up before it.
    platform::InjectKey(SDL_SCANCODE_UP, true, true);
    // Left's repeat queues nothing, yet it still sets Left's state entry (0x4B) to 255.
    platform::InjectKey(SDL_SCANCODE_LEFT, true, true);
    Pump();
    EXPECT_EQ(KeyQueuePop(), 0x1E00);
    EXPECT_EQ(KeyQueuePop(), 0x5000);
    EXPECT_EQ(KeyQueuePop(), 0x5000);
    EXPECT_EQ(KeyQueuePop(), 0x4800);
    // An empty queue pops 0.
    EXPECT_EQ(KeyQueuePop(), 0);
    EXPECT_EQ(GetKeyStateBlock()[0x4B], 255);
}

struct ButtonCase {
    int sdlButton;
    int clicks;
    uint16_t code; // queued on press
    int state;     // KeyStateBlock entry
};

TEST_F(Input, MouseButtonsQueueTheirCodesAndHoldTheirState)
{
    const ButtonCase buttons[] = {
        {SDL_BUTTON_LEFT, 1, kKeyMouseLeft, kStateMouseLeft},
        {SDL_BUTTON_MIDDLE, 1, kKeyMouseMiddle, kStateMouseMiddle},
        {SDL_BUTTON_RIGHT, 1, kKeyMouseRight, kStateMouseRight},
        {SDL_BUTTON_LEFT, 2, kKeyMouseLeftDouble, kStateMouseLeftDouble},
    };
    for (const ButtonCase& b : buttons) {
        SCOPED_TRACE(b.code);
        // A press queues the button's code, sets its state entry and records the pointer position.
        platform::InjectMouseButton(b.sdlButton, true, b.clicks, 100, 200);
        Pump();
        EXPECT_EQ(KeyQueuePop(), b.code);
        EXPECT_EQ(GetKeyStateBlock()[b.state], 255);
        EXPECT_EQ(gMouse.x, 100);
        EXPECT_EQ(gMouse.y, 200);
        // The release uses a different position (101, 201) than the press (100, 200).
        platform::InjectMouseButton(b.sdlButton, false, b.clicks, 101, 201);
        Pump();
        EXPECT_EQ(KeyQueueCount(), 0);
        // The double click's entry stays set: no message clears it.
        EXPECT_EQ(GetKeyStateBlock()[b.state], b.state == kStateMouseLeftDouble ? 255 : 0);
    }
    // Only one left press is counted across the two left cases, while both left releases are.
    EXPECT_EQ(gMouse.leftPresses, 1u);
    EXPECT_EQ(gMouse.leftReleases, 2u);
    EXPECT_EQ(gMouse.rightPresses, 1u);
    EXPECT_EQ(gMouse.rightReleases, 1u);
    EXPECT_EQ(gMouse.rightHeld, 0);
    // The right button's press x stays 100 even though its release came at 101.
    EXPECT_EQ(gMouse.rightPressX, 100);
    // Eight events: a press and a release for each of the four cases.
    EXPECT_EQ(gMouse.events, 8u);
}

TEST_F(Input, MouseStateWordFollowsTheButtons)
{
    platform::InjectMouseButton(SDL_BUTTON_RIGHT, true, 1, 5, 6);
    // A move while the right button is held updates the position and keeps the button bit set in
    // gMouse.buttons.
    platform::InjectMouseMove(7, 8);
    Pump();
    EXPECT_EQ(gMouse.buttons & platform::kMouseRight, platform::kMouseRight);
    EXPECT_EQ(gMouse.x, 7);
    EXPECT_EQ(gMouse.rightHeld, 1);
    platform::InjectMouseButton(SDL_BUTTON_RIGHT, false, 1, 7, 8);
    Pump();
    EXPECT_EQ(gMouse.buttons & platform::kMouseRight, 0u);
}

TEST_F(Input, ActivationAndClosingReachTheLoop)
{
    platform::InjectFocus(false);
    Pump();
    EXPECT_EQ(gLoopFlags.applicationActive, 0);
    platform::InjectFocus(true);
    Pump();
    EXPECT_EQ(gLoopFlags.applicationActive, 1);

    // The loop stops at the Quit message instead of dispatching it; its exitCode must be 0.
    platform::InjectClose();
    WindowMessage m;
    bool quit = false;
    while (!quit && platform::PeekWindowMessage(m)) {
        if (m.kind == platform::Message::Quit)
            quit = true;
        else
            DispatchWindowMessage(m);
    }
    EXPECT_TRUE(quit);
    EXPECT_EQ(m.exitCode, 0);
}

TEST_F(Input, OnlyASingleDroppedFileIsTaken)
{
    // Clearing the HUD list first means any HUD count seen afterwards comes only from these drops.
    ClearHudList();
    // A dropped script starts flight, which builds the cockpit HUD.
    platform::InjectDrop({"a.scr", "b.scr"});
    // A drop of two files is ignored, so no flight starts and the HUD stays empty.
    Pump();
    EXPECT_EQ(gHud.count, 0);
    // A mission script in the data folder's mission folder (the data
    // folder is the current one) is flown.
    const ScratchFolder data("dropped_mission", true);
    data.Write("zqk/resource/scripts/missions/mission01.scr", "// an empty mission\n");
    // A single bare file name is looked for under the current data folder's mission folder.
    platform::InjectDrop({"mission01.scr"});
    Pump();
    EXPECT_GT(gHud.count, 0);
}

TEST_F(Input, CreatingTheWindowStartedTheFrameClock)
{
    EXPECT_DOUBLE_EQ(gFrameClock.tickDivisor, 10000.0); // a microsecond counter
    EXPECT_DOUBLE_EQ(gFrameClock.millisecondDivisor, 1000.0);
    EXPECT_DOUBLE_EQ(gFrameClock.preciseDivisor, 10.0);
    // No frame has advanced the clock yet, so the previous tick count still equals the current
    // one.
    EXPECT_EQ(gFrameClock.previousTickCount, gFrameClock.tickCount);
    EXPECT_EQ(gWindowCreated, 255);
}

TEST_F(Input, EarlyProcedureTakesOnlyKeysUntilTheWindowIsMarkedCreated)
{
    gSettings.fullScreen = 0;
    gWindowCreated = 0;
    platform::InjectKey(SDL_SCANCODE_A, true);
    platform::InjectText("a");
    platform::InjectMouseButton(SDL_BUTTON_LEFT, true, 1, 3, 4);
    Pump();
    EXPECT_EQ(KeyQueuePop(), 0x1E00); // no character joined it
    EXPECT_EQ(KeyQueueCount(), 0);    // nor a mouse code
    EXPECT_EQ(GetKeyStateBlock()[0x1E], 255);
    EXPECT_EQ(gMouse.events, 0u);
    gWindowCreated = 255;
    gSettings.fullScreen = 255;
}

TEST(KeyQueue, HoldsAtMost299Codes)
{
    ResetInput();
    // Pushes past 299 are dropped: codes 300 to 305 are lost, and the oldest codes are never
    // overwritten.
    for (int i = 1; i <= 305; ++i)
        KeyQueuePush(static_cast<uint16_t>(i));
    EXPECT_EQ(KeyQueueCount(), 299);
    for (int i = 1; i <= 299; ++i)
        ASSERT_EQ(KeyQueuePop(), i);
    EXPECT_EQ(KeyQueuePop(), 0);
    // The ring goes on after wrapping.
    KeyQueuePush(0x1E00);
    // The character is ORed into the last queued entry, so 0x1E00 | 'a' (0x61) = 0x1E61 and the
    // count stays 1.
    KeyQueueAddCharacter('a');
    EXPECT_EQ(KeyQueueCount(), 1);
    EXPECT_EQ(KeyQueuePop(), 0x1E61);
}

TEST(KeyQueue, PreviousFrameCopyKeepsTheBlock)
{
    ResetInput();
    GetKeyStateBlock()[0x39] = 255;
    // CopyKeyStateBlock takes a snapshot of the block, so a later write to the current block
    // leaves the previous-frame copy unchanged.
    CopyKeyStateBlock();
    GetKeyStateBlock()[0x39] = 0;
    EXPECT_EQ(GetPreviousKeyStateBlock()[0x39], 255);
}

} // namespace
