#include "game/ui/winmgr.h"

#include "game/base/datafile.h"
#include "game/script/interpret.h"
#include "game/sound/mousemgr.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"

#include "host/host_sys.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/font.h"
#include "zwk/input.h"
#include "zwk/mouse.h"
#include "zwk/record.h"
#include "zwk/screen.h"
#include "zwk/win.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

namespace {

struct ModeRow {
    WindowScreenMode mode;
    ScreenModeFn start;
};

// Mode numbers as the configuration names them; the odd rows have no display mode.
constexpr ModeRow kModes[kScreenModes] = {
    {{320, 200, 3}, screen_start_320x200},      {{640, 480, 0}, screen_start_640x480x16},
    {{640, 240, 0}, screen_start_unsupported},  {{320, 400, 3}, screen_start_320x400},
    {{640, 200, 0}, screen_start_unsupported},  {{640, 400, 0}, screen_start_640x400},
    {{800, 300, 0}, screen_start_unsupported},  {{800, 600, 0}, screen_start_800x600},
    {{1024, 384, 0}, screen_start_unsupported}, {{1024, 768, 0}, screen_start_1024x768},
    {{1280, 512, 0}, screen_start_unsupported}, {{1280, 1024, 0}, screen_start_1280x1024},
};

std::vector<WindowInputFilter> g_filters;

}  // namespace

const WindowScreenMode* windowScreenMode(int mode)
{
    return mode >= 0 && mode < kScreenModes ? &kModes[mode].mode : nullptr;
}

const char* windowSystemErrorTextForMode(int code, int mode, char* buffer, int size)
{
    const WindowScreenMode* m = windowScreenMode(mode);
    switch (code) {
    case 1:
        std::snprintf(buffer, size, "Error initializing hardware D3D video mode %dx%d\n", m != nullptr ? m->width : 0,
                      m != nullptr ? m->height : 0);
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

const char* windowSystemErrorText(int code, char* buffer, int size)
{
    return windowSystemErrorTextForMode(code, 1, buffer, size);
}

int windowSystemStartCode(int mode, int flags)
{
    interpretRemoveCleanupHook(windowCleanupScript);
    interpretAddCleanupHook(windowCleanupScript);
    windowResetText();
    // The slots are emptied; the hooks the shell installed beforehand stay.
    windowDeleteAll();
    // A mode outside the table fails like a display mode that is not available.
    const WindowScreenMode* m = windowScreenMode(mode);
    if (m == nullptr) {
        return 1;
    }
    const int code = win_system_init(kModes[mode].start, flags);
    if (code != 0) {
        return code;
    }
    windowSetFont(m->font);
    mouseInit();
    mouseSetNameMapper(mainResolvePath);
    windowBlendTable();
    return 0;
}

void windowSystemStart(int mode, int flags)
{
    const int code = windowSystemStartCode(mode, flags);
    if (code == 0) {
        return;
    }
    char text[768];
    windowSystemErrorTextForMode(code, mode, text, sizeof text);
    // Fonts fail to load first when the packed data file is not there: the player is told which
    // file it is and the folder it was looked for in, the program's own (made current at start).
    if (code == 3 && !mainPackedDataPresent()) {
        char folder[512];
        if (host_get_cwd(folder, sizeof folder) != 0) {
            if (host_program_path(folder, sizeof folder) != 0 || std::strrchr(folder, '/') == nullptr) {
                std::snprintf(folder, sizeof folder, ".");
            } else {
                *std::strrchr(folder, '/') = '\0';
            }
        }
        std::snprintf(text, sizeof text,
                      "The data file data.dat is missing: it was looked for in %s, the folder of the program. "
                      "The game's fonts, pictures and scripts are in it.",
                      folder);
    }
    // Code 8 (the mode function's own failure) has no text and ends without a box.
    if (text[0] != '\0') {
        win_fatal_message(text);
    }
    std::exit(1);
}

void windowSystemStop()
{
    windowDeleteAll();
    g_filters.clear();
    g_filters.shrink_to_fit();
    // An input recording or playback still running holds a file of a database: it ends (its
    // records written) while the database is open, not after it was freed.
    input_record_shutdown();
    mouseShutdown();
    db_close_all();
    win_system_exit();
    color_stop();
}

void windowAddInputFilter(WindowInputFilter filter)
{
    // A filter added again (a second start-up) still sees each code once.
    if (filter != nullptr && std::find(g_filters.begin(), g_filters.end(), filter) == g_filters.end()) {
        g_filters.push_back(filter);
    }
}

int windowGetInput()
{
    const int code = input_next_event();
    for (const WindowInputFilter filter : g_filters) {
        if (filter(code) != 0) {
            return -1;
        }
    }
    return code;
}
