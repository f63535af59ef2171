#include "game/station/hud_timers.h"

#include "game/station/gauge.h"
#include "game/station/hud.h"
#include "game/shell/clock.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"

#include <cstdint>

namespace {

float g_colour[3] = {0.8784314f, 0.4039216f, 0.1568628f};
float g_staticLevel = 0.0f;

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
