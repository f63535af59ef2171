#include "game/sound/mousemgr.h"

#include "game/base/bmp.h"
#include "zwk/mouse.h"

#include <cstdint>

void mouseShow()
{
    mouse_show_pointer();
}

void mouseHide()
{
    mouse_hide_pointer();
}

void mouseAnimateStep() {}

namespace {

uint8_t* g_pointer = nullptr;

}  // namespace

int mouseSetPointerPicture(const char* file, int hotX, int hotY)
{
    int w = 0;
    int h = 0;
    uint8_t* picture = imageLoadRemapped(file, &w, &h);
    if (picture == nullptr) {
        return 0;
    }
    mouse_set_pointer(picture, w, h, w, hotX, hotY, 1);
    // The pointer layer draws from the picture, so the previous one goes only now.
    imageFree(g_pointer);
    g_pointer = picture;
    return 1;
}

void mouseFreePointerPicture()
{
    imageFree(g_pointer);
    g_pointer = nullptr;
}

namespace {

int g_frame = 0;

}  // namespace

int mouseLoadPointer(const char*)
{
    return 0;
}

void mouseSetFrame(const char*, int frame)
{
    g_frame = frame;
}

int mouseGetFrame()
{
    return g_frame;
}

void mouseUpdatePointer()
{
    mouseAnimateStep();
}
