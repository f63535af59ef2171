#include "game/sound/mousemgr.h"

#include "zwk/mouse.h"

void mouseShow()
{
    mouse_show_pointer();
}

void mouseHide()
{
    mouse_hide_pointer();
}

void mouseAnimateStep() {}
