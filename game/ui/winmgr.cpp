#include "game/ui/winmgr.h"

#include "game/ui/window.h"

#include "zwk/color.h"
#include "zwk/input.h"
#include "zwk/screen.h"
#include "zwk/win.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Mode numbers as the game names them; the odd slots have no mode.
constexpr ScreenModeFn kModes[12] = {
    screen_start_320x200,     screen_start_640x480x16, screen_start_unsupported, screen_start_320x400,
    screen_start_unsupported, screen_start_640x400,    screen_start_unsupported, screen_start_800x600,
    screen_start_unsupported, screen_start_1024x768,   screen_start_unsupported, screen_start_1280x1024,
};

}  // namespace

const char* windowSystemErrorText(int code, char* buffer, int size)
{
    switch (code) {
    case 1:
        std::snprintf(buffer, size, "Error initializing hardware D3D video mode %dx%d\n", 640, 480);
        break;
    case 2:
        std::snprintf(buffer, size, "Not enough memory to initialize video mode\n");
        break;
    case 3:
        std::snprintf(buffer, size, "Couldn't find/load text fonts\n");
        break;
    case 4:
        std::snprintf(buffer, size, "Attempt to initialize window system twice\n");
        break;
    case 5:
        std::snprintf(buffer, size, "Window system not initialized\n");
        break;
    case 6:
        std::snprintf(buffer, size, "Current windows are too big for new resolution\n");
        break;
    case 7:
        std::snprintf(buffer, size, "Error initializing default database.\n");
        break;
    case 8:
        buffer[0] = '\0';
        break;
    case 9:
        std::snprintf(buffer, size, "Program already running.\n");
        break;
    case 10:
        std::snprintf(buffer, size, "Program title not set.\n");
        break;
    case 11:
        std::snprintf(buffer, size, "Failure initializing input devices.\n");
        break;
    default:
        std::snprintf(buffer, size, "Unknown error code %d\n", code);
        break;
    }
    return buffer;
}

void windowSystemStart(int mode, int flags)
{
    const ScreenModeFn start = mode >= 0 && mode < 12 ? kModes[mode] : screen_start_unsupported;
    const int code = win_system_init(start, flags);
    if (code == 0) {
        return;
    }
    char text[96];
    windowSystemErrorText(code, text, sizeof text);
    if (text[0] != '\0') {
        win_fatal_message(text);
    }
    std::exit(1);
}

void windowSystemStop()
{
    windowDeleteAll();
    win_system_exit();
    color_stop();
}

int windowGetInput()
{
    return input_next_event();
}

int mainMenuIsActive()
{
    return 0;
}
