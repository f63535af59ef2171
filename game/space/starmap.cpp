#include "game/space/starmap.h"

namespace {

struct Camera {
    float spinX = 0.0f;
    float spinY = 0.0f;
    float zoom = 1.0f;
};
Camera g_camera;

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

void starmapReset()
{
    g_camera = Camera{};
}
