#include "game/station/letterbox.h"

#include "game/shell/clock.h"

#include "engine/viewport_hud.h"

namespace {

int g_active = 0;
int g_abort = 0;
int g_top = 80;
int g_bottom = 400;
HudPoint g_topBar[4];
HudPoint g_bottomBar[4];
HudPoint g_fadeArea[4];
int g_fadeDirection = 0;
double g_fadeStart = 0.0;
double g_fadeDuration = 0.0;
float g_fadeColour[3] = {0.0f, 0.0f, 0.0f};

void quad(HudPoint* q, int top, int bottom)
{
    q[0] = HudPoint{0, top, 0, 0};
    q[1] = HudPoint{640, top, 0, 0};
    q[2] = HudPoint{640, bottom, 0, 0};
    q[3] = HudPoint{0, bottom, 0, 0};
}

float clamp01(float v)
{
    return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
}

void fade(int direction, double duration, float r, float g, float b)
{
    g_fadeDirection = direction;
    g_fadeStart = timeGetSystemSeconds();
    g_fadeDuration = duration;
    g_fadeColour[0] = clamp01(r);
    g_fadeColour[1] = clamp01(g);
    g_fadeColour[2] = clamp01(b);
}

void copyQuad(const HudPoint* from, HudPoint* out, int32_t* count)
{
    if (out != nullptr) {
        for (int i = 0; i < 4; ++i) {
            out[i] = from[i];
        }
    }
    if (count != nullptr) {
        *count = 4;
    }
}

}  // namespace

void letterboxSetBars(int top, int bottom)
{
    g_top = top;
    g_bottom = bottom;
    quad(g_topBar, 0, top);
    quad(g_bottomBar, bottom, 480);
    quad(g_fadeArea, top, bottom);
}

void letterboxStart()
{
    g_active = 1;
    g_abort = 0;
    g_fadeDirection = 0;
    letterboxSetBars(80, 400);
}

void letterboxStop()
{
    g_active = 0;
    g_fadeDirection = 0;
}

int letterboxIsOn()
{
    return g_active;
}

void letterboxAbort(int code)
{
    g_abort = code;
}

int letterboxGetAbort()
{
    return g_abort;
}

void letterboxGetBar(int which, HudPoint* out, int32_t* count)
{
    if (count != nullptr) {
        *count = 0;
    }
    if (g_active == 0 || (which != 1 && which != 2)) {
        return;
    }
    copyQuad(which == 1 ? g_topBar : g_bottomBar, out, count);
}

void letterboxFadeIn(double duration, float r, float g, float b)
{
    fade(1, duration, r, g, b);
}

void letterboxFadeOut(double duration, float r, float g, float b)
{
    fade(-1, duration, r, g, b);
}

void letterboxGetFade(HudPoint* out, int32_t* count, float* r, float* g, float* b, float* alpha)
{
    *r = g_fadeColour[0];
    *g = g_fadeColour[1];
    *b = g_fadeColour[2];
    *alpha = 0.0f;
    if (count != nullptr) {
        *count = 0;
    }
    if (g_active == 0 || g_fadeDirection == 0) {
        return;
    }
    const double now = timeGetSystemSeconds();
    // A fade without length has ended already (and never divides by zero).
    if (g_fadeDuration <= 0.0 || now > g_fadeStart + g_fadeDuration) {
        if (g_fadeDirection == -1) {
            *alpha = 1.0f;
            copyQuad(g_fadeArea, out, count);
        }
        return;
    }
    const float t = clamp01(static_cast<float>((now - g_fadeStart) / g_fadeDuration));
    *alpha = g_fadeDirection == -1 ? t : 1.0f - t;
    copyQuad(g_fadeArea, out, count);
}
