// The main window and its procedures. See mainwindow.h.
#include "system/mainwindow.h"

#include "platform/audio.h"
#include "platform/host.h"
#include "system/display.h"
#include "system/film.h"
#include "system/frameclock.h"
#include "system/input.h"
#include "system/settings.h"

#include <string>

uint8_t gWindowCreated = 0;
DroppedFileHandler gDroppedFileHandler = nullptr;

namespace {

// The KeyStateBlock value for a held key or button.
constexpr uint8_t kDown = 255;

struct WindowClass {
    const char* name;
    WindowProcedure procedure;
};
// Filled by RegisterWindowClasses; entry 0's procedure is the one DispatchWindowMessage runs once
// registration is done.
WindowClass gClasses[2];
bool gClassesRegistered = false;

// Scan codes of the arrow keys whose auto-repeat is queued.
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanDown = 0x50;

void KeyDown(const WindowMessage& m)
{
    // The state entry is set on every down message, repeats included, but only a first press or an
    // auto-repeat of the up or down arrow is queued, with the scan code in the high byte and the
    // low byte left for a following Char message.
    GetKeyStateBlock()[m.scanCode] = kDown;
    if (!m.repeat || m.scanCode == kScanUp || m.scanCode == kScanDown)
        KeyQueuePush(static_cast<uint16_t>(m.scanCode << 8));
}

void KeyUp(const WindowMessage& m)
{
    GetKeyStateBlock()[m.scanCode] = 0;
}

void Activate(const WindowMessage& m)
{
    // The flag is set before AudioHold so that WindowInactivityHoldsGame reads the new state:
    // losing focus without runinback or console mode holds the sound, and regaining focus releases
    // it.
    gLoopFlags.applicationActive = m.active ? 1 : 0;
    if (m.active && gSettings.fullScreen)
        DisplayRestoreSurfaces();
    // The sounds stop with the frames, the looping ones too, and go on with
    // them from where they were.
    platform::AudioHold(WindowInactivityHoldsGame());
}

void Mouse(const WindowMessage& m)
{
    KeyStateBlock& keys = GetKeyStateBlock();
    ++gMouse.events;
    // Every mouse message sets both copies of the position, moves included, and buttons takes this
    // message's raw word.
    gMouse.x = gMouse.lastX = m.x;
    gMouse.y = gMouse.lastY = m.y;
    gMouse.buttons = m.buttons;
    // Each press marks its state entry down and queues its code; each release only clears the
    // entry, so releases never reach the key queue. A double click sets its own entry and code but
    // counts no press, and no message here clears that entry.
    switch (m.kind) {
    case platform::Message::LeftDown:
        ++gMouse.leftPresses;
        gMouse.leftPressX = m.x;
        gMouse.leftPressY = m.y;
        keys[kStateMouseLeft] = kDown;
        KeyQueuePush(kKeyMouseLeft);
        break;
    case platform::Message::LeftUp:
        ++gMouse.leftReleases;
        keys[kStateMouseLeft] = 0;
        break;
    case platform::Message::LeftDoubleClick:
        keys[kStateMouseLeftDouble] = kDown;
        KeyQueuePush(kKeyMouseLeftDouble);
        break;
    case platform::Message::RightDown:
        ++gMouse.rightPresses;
        // Up on each press and down on each release, so it counts the right presses not yet
        // released.
        ++gMouse.rightHeld;
        gMouse.rightPressX = m.x;
        gMouse.rightPressY = m.y;
        keys[kStateMouseRight] = kDown;
        KeyQueuePush(kKeyMouseRight);
        break;
    case platform::Message::RightUp:
        ++gMouse.rightReleases;
        --gMouse.rightHeld;
        keys[kStateMouseRight] = 0;
        break;
    case platform::Message::MiddleDown:
        keys[kStateMouseMiddle] = kDown;
        KeyQueuePush(kKeyMouseMiddle);
        break;
    case platform::Message::MiddleUp:
        keys[kStateMouseMiddle] = 0;
        break;
    default:
        break;
    }
}

intptr_t PaletteMessage()
{
    // While an MCI film plays, palette messages do nothing; otherwise, with the framework palette,
    // the last palette shown is set again. Every path returns 0.
    if (gLoopFlags.mciFilmPlaying)
        return 0;
    if (gFrameworkPalette) {
        DisplayInitPalette(DisplayLastPalette());
        return 0;
    }
    // The window back end realises its palette itself when it shows a frame.
    return 0;
}

} // namespace

bool RegisterWindowClasses()
{
    // The early procedure goes first, so it is the one DispatchWindowMessage runs; it forwards to
    // MainWindowProc once the game is full screen or gWindowCreated is set.
    gClasses[0] = {"MainWindow", EarlyWindowProc};
    gClasses[1] = {"GameWindow", MainWindowProc};
    gClassesRegistered = true;
    return true;
}

bool CreateMainWindow(int showCommand)
{
    // A full-screen game's window covers the display from the first.
    if (!gClassesRegistered ||
        !platform::OpenWindow(kMainWindowCaption, gScreenMode.width, gScreenMode.height, gSettings.fullScreen != 0))
        return false;
    // These steps run only after the window has opened; the Create message is sent through the
    // class procedure, which in full screen forwards it to MainWindowProc and so sets
    // gWindowCreated.
    SelectCursor(CursorShape::CrossHair);
    ShowMainCursor(true);
    InitFrameClock();
    gMouse = MouseState{};
    WindowMessage create;
    create.kind = platform::Message::Create;
    DispatchWindowMessage(create);
    platform::FocusWindow();
    if (gSettings.fullScreen)
        platform::CaptureMouse(true);
    gLoopFlags.applicationActive = 1;
    return true;
}

intptr_t EarlyWindowProc(const WindowMessage& m)
{
    // Until then only create, destroy, activation and key messages are handled; mouse, paint,
    // character and palette messages return 0 and are lost.
    if (gSettings.fullScreen || gWindowCreated)
        return MainWindowProc(m);
    switch (m.kind) {
    case platform::Message::Create: return 0;
    case platform::Message::Destroy: platform::PostQuit(0); return 0;
    case platform::Message::ActivateApp: Activate(m); return 0;
    case platform::Message::KeyDown: KeyDown(m); return 0;
    case platform::Message::KeyUp: KeyUp(m); return 0;
    default: return 0;
    }
}

intptr_t MainWindowProc(const WindowMessage& m)
{
    switch (m.kind) {
    case platform::Message::Create:
        // Any non-zero value makes EarlyWindowProc forward every later message here.
        gWindowCreated = 255;
        return 0;
    case platform::Message::Destroy:
        platform::PostQuit(0);
        return 0;
    case platform::Message::Paint:
        // While a full-screen film plays the canvas area is black between
        // its frames.
        if (gLoopFlags.filmMode && FullScreenFilmOpen()) {
            const Canvas screen = ScreenCanvas();
            if (screen.pixels)
                CanvasClear(screen, 0);
        }
        return 0;
    case platform::Message::ActivateApp:
        Activate(m);
        return 0;
    case platform::Message::SetCursor:
        SelectCursor(CursorShape::CrossHair);
        // The only message answered with 1; the cross-hair is selected again each time the cursor
        // is to be set.
        return 1;
    case platform::Message::KeyDown:
        KeyDown(m);
        return 0;
    case platform::Message::KeyUp:
        KeyUp(m);
        return 0;
    case platform::Message::Char:
        KeyQueueAddCharacter(m.character);
        return 0;
    case platform::Message::MouseMove:
    case platform::Message::LeftDown:
    case platform::Message::LeftUp:
    case platform::Message::LeftDoubleClick:
    case platform::Message::RightDown:
    case platform::Message::RightUp:
    case platform::Message::MiddleDown:
    case platform::Message::MiddleUp:
        Mouse(m);
        return 0;
    case platform::Message::DropFiles:
        // A drop of several files, or any drop made before the handler is set, is ignored.
        if (m.files.size() == 1 && gDroppedFileHandler)
            gDroppedFileHandler(m.files[0].c_str());
        return 0;
    case platform::Message::PaletteChanged:
    case platform::Message::QueryNewPalette:
        return PaletteMessage();
    case platform::Message::FilmStopped:
        FilmWindowStopped();
        return 0;
    default:
        return 0;
    }
}

bool WindowInactivityHoldsGame()
{
    // True only when all three hold: inactive, no runinback switch and not console mode.
    return !gLoopFlags.applicationActive && !gSettings.runInBack && !gSettings.console;
}

intptr_t DispatchWindowMessage(const WindowMessage& message)
{
    // Before registration, messages go straight to MainWindowProc without passing the early
    // procedure.
    WindowProcedure procedure = gClassesRegistered ? gClasses[0].procedure : MainWindowProc;
    return procedure(message);
}

void SelectCursor(CursorShape shape)
{
    // Indexed by the enum's value, so this order must follow CursorShape's: CrossHair, Hourglass,
    // Arrow.
    constexpr platform::Cursor kShapes[] = {platform::Cursor::CrossHair, platform::Cursor::Hourglass,
                                            platform::Cursor::Arrow};
    platform::SetCursor(kShapes[static_cast<int>(shape)]);
}

void ShowMainCursor(bool show)
{
    platform::ShowCursor(show);
}
