// The captain's log: a spoken log entry played inside one script function call, with the
// dialog frame over the view and the ship's bridge view given back at its end.
#include "game/script/shipops.h"

#include "engine/object.h"
#include "game/script/dialog.h"
#include "game/script/lib_screen.h"
#include "game/shell/main.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "game/ui/winmgr.h"
#include "host/host_time.h"

namespace {

constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr const char* kLogFrame = "dlg3x3.gfx";

bool g_running = false;

bool skip_key(int code)
{
    return code == kEscape || code == kSpace;
}

}  // namespace

int interpretCaptainsLogRunning()
{
    return g_running ? 1 : 0;
}

void interpretDoCaptainsLog(Ship* ship, const char* speaker, const char* text, const char* voice, uint32_t seconds,
                            Ship* other, float offset)
{
    if (ship == nullptr || speaker == nullptr || text == nullptr || g_running) {
        return;
    }
    // The scene itself (the external camera flying round the ship, which the AI sets flying to its
    // mark) comes with the camera plans; the other ship and the offset place it.
    (void)other;
    (void)offset;
    g_running = true;
    interpretFadeFromBlack(0);
    dialogSetLineText(0);
    dialogSetReplyWindow(0, 320, 0, 0, kLogFrame);
    dialogBeginMessage(speaker, text, voice);
    const uint32_t started = host_tick_count();
    bool skipped = false;
    // The message runs until a key skips it, it ends itself, or its time is up.
    for (;;) {
        if (mainQuitRequested() != 0) {
            break;
        }
        const int code = windowGetInput();
        if (skip_key(code)) {
            skipped = true;
            break;
        }
        if (dialogPollMessage(code) != 0) {
            break;
        }
        if (host_tick_count() - started > seconds * 1000u) {
            break;
        }
    }
    // Then the voice over may finish, unless it is skipped.
    while (!skipped && dialogVoicePlaying() != 0 && mainQuitRequested() == 0) {
        if (skip_key(windowGetInput())) {
            skipped = true;
        }
    }
    interpretFadeToBlack(250);
    if (skipped || dialogVoicePlaying() == 0) {
        dialogEndMessage(1);
    } else if (dialogPollMessage(-1) != 4) {
        dialogEndMessage(0);
    }
    shipShowBridgeScreenDefault(ship);
    interpretFadeFromBlack(700);
    dialogSetLineText(1);
    g_running = false;
    dialogSetReplyWindow(0, 0, 0, 0, kLogFrame);
}
