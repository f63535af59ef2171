#include "game/space/starmap.h"

namespace {

struct Camera {
    float spinX = 0.0f;
    float spinY = 0.0f;
    float zoom = 1.0f;
};
Camera g_camera;

struct Region {
    bool open = false;
    int rect[4] = {0, 0, 0, 0};
    Ship* centre = nullptr;
    StarmapDrawFn draw = nullptr;
};
Region g_region;

}  // namespace

void starmapSetSpin(float x, float y)
{
    g_camera.spinX = x;
    g_camera.spinY = y;
}

void starmapGetSpin(float* x, float* y)
{
    if (x != nullptr) {
        *x = g_camera.spinX;
    }
    if (y != nullptr) {
        *y = g_camera.spinY;
    }
}

void starmapZoomBy(float step)
{
    g_camera.zoom *= 1.0f - step;
}

void starmapSetZoom(float factor)
{
    g_camera.zoom = factor;
}

float starmapGetZoom()
{
    return g_camera.zoom;
}

void starmapOpen(Ship* centre, int x, int y, int width, int height, StarmapDrawFn draw)
{
    g_region.open = true;
    g_region.rect[0] = x;
    g_region.rect[1] = y;
    g_region.rect[2] = width;
    g_region.rect[3] = height;
    g_region.centre = centre;
    g_region.draw = draw;
}

void starmapClose()
{
    g_region = Region{};
}

int starmapIsOpen()
{
    return g_region.open ? 1 : 0;
}

void starmapGetRect(int rect[4])
{
    for (int i = 0; i < 4; ++i) {
        rect[i] = g_region.rect[i];
    }
}

void starmapReset()
{
    g_camera = Camera{};
    g_region = Region{};
}
