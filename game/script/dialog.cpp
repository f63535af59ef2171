#include "game/script/dialog.h"

#include "game/shell/history.h"
#include "zwk/debug.h"

namespace {

int g_paused = 0;
int g_active = 1;

}  // namespace

void dialogSetPaused(int paused)
{
    g_paused = paused;
}

int dialogIsPaused()
{
    return g_paused;
}

void dialogCloseCurrent() {}

void dialogShutdown() {}

void dialogSetActive(int on)
{
    g_active = on != 0 ? 1 : 0;
}

int dialogIsActive()
{
    return g_active;
}

void subtitleShow(const char* text)
{
    // Subtitles are never suppressed while no conversation runs.
    historyAdd(text);
}

void dialogMultimediaMessage(const char* title, const char* text, const char*)
{
    debug_print("%s: %s\n", title != nullptr ? title : "", text != nullptr ? text : "");
}
