#include "game/station/hud_timers.h"

#include "game/station/gauge.h"
#include "game/station/hud.h"
#include "game/station/hud_pictures.h"
#include "game/station/letterbox.h"
#include "game/base/clock.h"
#include "game/base/random.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"

#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/raster.h"

#include <cstdint>

namespace {

float g_colour[3] = {0.8784314f, 0.4039216f, 0.1568628f};
float g_staticLevel = 0.0f;

// The full-view static's flicker.
int32_t g_fullPhase = 0;
double g_fullLastFlip = 0.0;
double g_fullInterval = 0.0;

// Greys 0.1 .. 0.8 in the screen's pixel format, packed on first use.
bool g_greysPacked = false;
uint16_t g_greys[8];

void packGreys()
{
    if (g_greysPacked) {
        return;
    }
    for (int i = 0; i < 8; ++i) {
        const float level = 0.1f * static_cast<float>(i + 1);
        g_greys[i] = static_cast<uint16_t>(d3d_PackColor(level, level, level));
    }
    g_greysPacked = true;
}

// Plots into the locked back buffer in screen pixels (the static covers the 640 x 480 screen
// whatever viewport is current), dropping dots off the surface.
struct Plotter {
    uint8_t* base;
    int32_t pitch;
    int32_t width;
    int32_t height;

    // Only while the render target is locked.
    Plotter()
        : base(g_lockedBuffer.colour), pitch(g_lockedBuffer.colour_pitch), width(g_lockedBuffer.colour_desc.width),
          height(g_lockedBuffer.colour_desc.height)
    {
    }
    // The row's pixels, or null when the row is off the surface.
    uint16_t* row(int y) const
    {
        return base != nullptr && y >= 0 && y < height ? reinterpret_cast<uint16_t*>(base + y * pitch) : nullptr;
    }
    void put(uint16_t* row, int x, uint16_t value) const
    {
        if (row != nullptr && x >= 0 && x < width) {
            row[x] = value;
        }
    }
};

// Static strength 1..8 from a level 0..1; 0 draws nothing.
int strength(float level)
{
    const int n = static_cast<int>(level * 8.0f);
    return n < 1 ? 0 : (n > 8 ? 8 : n);
}

// Flips the phase when its interval is up (on for up to n fifths of a second, off for up to
// 10 - n); in the off phase the strength drops by a random 0..9. The strength left, below 1 when
// nothing is drawn.
int flicker(int32_t* phase, double* lastFlip, double* interval, int n)
{
    const double now = timeGetSystemSeconds();
    if (now - *lastFlip > *interval) {
        *phase = *phase != 0 ? 0 : 1;
        *lastFlip = now;
        *interval = static_cast<double>(randomNext() % (*phase != 0 ? n : 10 - n)) * 0.2;
    }
    if (*phase == 0) {
        n -= randomNext() % 10;
    }
    return n;
}

int64_t ticks(double rate)
{
    return static_cast<int64_t>(timeGetSystemSeconds() * rate);
}

}  // namespace

int hudBlink(int v)
{
    return (ticks(3.0) & 1) != 0 ? v : 0;
}

int hudCycleOffset(int v)
{
    return v + static_cast<int>(ticks(20.0) % 8);
}

int hudGaugeFrame(int first, float fraction)
{
    const int k = static_cast<int>(fraction * -100.0f);
    const int m = -1 - k;
    const int c = m >= 95 ? 19 : (m <= 4 ? 0 : m / 5);
    if (c <= 4 && (ticks(3.0) & 1) == 0) {
        return 0;
    }
    return first + 19 - c;
}

float pulseFactorRate(float speed)
{
    const int64_t step = static_cast<int64_t>(timeGetSystemSeconds() * speed * 25.0);
    return static_cast<float>(10 - step % 10) * 0.1f;
}

float pulseFactor()
{
    return pulseFactorRate(1.0f);
}

void hudSetColor(float r, float g, float b)
{
    g_colour[0] = r;
    g_colour[1] = g;
    g_colour[2] = b;
}

void hudScaleColor(float* r, float* g, float* b, float fraction)
{
    const float f = fraction >= 0.0f ? (fraction <= 1.0f ? fraction : 1.0f) : 0.0f;
    *r = g_colour[0] * f;
    *g = g_colour[1] * f;
    *b = g_colour[2] * f;
}

void hudSetStaticLevel(float level)
{
    g_staticLevel = level;
}

float hudGetStaticLevel()
{
    return g_staticLevel;
}

int hudScannersBlind(Ship* ship)
{
    if (ship == nullptr || (ship->flags & (kShipDying | kShipDestroyed)) != 0) {
        return 1;
    }
    const Resource* scanners = shipFindResource(ship, "Scanners");
    const bool usable = scanners != nullptr && (scanners->flags & kResOnline) != 0 &&
                        (scanners->flags & kResDestroyed) == 0 && resourceGetCondition(scanners) >= 0.25f;
    return usable ? 0 : 1;
}

void hudDrawStatic()
{
    if (letterboxIsOn() != 0) {
        return;
    }
    packGreys();
    int n = strength(g_staticLevel);
    if (n < 1) {
        return;
    }
    n = flicker(&g_fullPhase, &g_fullLastFlip, &g_fullInterval, n);
    if (n < 1) {
        return;
    }
    // The mask thins the dots of a row, the divisor the rows.
    const int mask = n < 8 ? 8 - n : 0;
    const int rows = 10 - n;
    if (renderLock() == 0) {
        return;
    }
    // Without a mask every dot follows the last: the step then takes no random number, which
    // halves the cost at full strength.
    const Plotter plot;
    for (int y = randomNext() % rows; y < 480; y += randomNext() % rows + 2) {
        uint16_t* row = plot.row(y);
        for (int x = mask != 0 ? (randomNext() & mask) : 0; x < 640; x += mask != 0 ? (randomNext() & mask) + 1 : 1) {
            plot.put(row, x, g_greys[randomNext() & 3]);
        }
    }
    renderUnlock();
}

void hudDrawPictureStatic(int picture, int x, int y, float intensity)
{
    HudStatic* s = hudGetStatic(picture);
    if (s == nullptr || s->rle == nullptr || s->width <= 0 || s->height <= 0) {
        return;
    }
    packGreys();
    int n = strength(intensity);
    if (n < 1) {
        return;
    }
    n = flicker(&s->phase, &s->lastFlip, &s->interval, n);
    if (n < 1) {
        return;
    }
    const int mask = n < 8 ? 8 - n : 0;
    if (renderLock() == 0) {
        return;
    }
    // Rows are skipped by a countdown; a row that is drawn dots the picture's literal runs.
    int countdown = randomNext() % (10 - n);
    const uint8_t* at = s->rle;
    const Plotter plot;
    for (int row = 0; row < s->height; ++row) {
        uint16_t* line = plot.row(y + row);
        int u = 0;
        while (u < s->width) {
            const uint32_t word = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                  static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
            at += 4;
            const uint32_t length = word & 0x7FFFFFFFu;
            if (length == 0) {
                break;  // an empty run ends its row
            }
            // A run reaching past its row is cut there.
            const int count = length < static_cast<uint32_t>(s->width - u) ? static_cast<int>(length) : s->width - u;
            if ((word & 0x80000000u) == 0) {
                if (countdown == 0) {
                    const int end = x + u + count;
                    for (int px = x + u + (mask != 0 ? (randomNext() & mask) : 0); px < end;
                         px += mask != 0 ? (randomNext() & mask) + 1 : 1) {
                        plot.put(line, px, g_greys[randomNext() & 3]);
                    }
                }
                at += (length + 3) & ~3u;
            }
            u += count;
        }
        countdown = countdown != 0 ? countdown - 1 : randomNext() % (10 - n) + 1;
    }
    renderUnlock();
}
