/*
 * Turns a duration into clock text and a condition into a colour for the station readouts. The
 * clock text is built on the duration split, and no state is kept between calls; only the colour's
 * fading band depends on the current time.
 */
#include "game/station/damgstat.h"

#include "game/base/clock.h"

#include <cmath>
#include <cstdio>

void damgstatSplitDuration(double seconds, int* weeks, int* days, int* hours, int* minutes, int* secs)
{
    constexpr double kUnits[5] = {604800.0, 86400.0, 3600.0, 60.0, 1.0};
    int* const out[5] = {weeks, days, hours, minutes, secs};
    // Far past any mission's length the weeks would no longer fit an int: such a time reads 0.
    double left = std::isfinite(seconds) && seconds > 0.0 && seconds < 1.0e15 ? seconds : 0.0;
    for (int i = 0; i < 5; ++i) {
        const double whole = std::trunc(left / kUnits[i]);
        left -= whole * kUnits[i];
        if (out[i] != nullptr) {
            *out[i] = static_cast<int>(whole);
        }
    }
}

void damgstatClockText(double seconds, char* out, size_t size)
{
    if (out == nullptr || size == 0) {
        return;
    }
    int weeks = 0, days = 0, hours = 0, minutes = 0, secs = 0;
    // The sign is dropped first, because the split turns a negative duration into zeros.
    damgstatSplitDuration(std::fabs(seconds), &weeks, &days, &hours, &minutes, &secs);
    // Seven times the weeks can exceed an int for the longest accepted durations, hence the long
    // long.
    std::snprintf(out, size, "%lldd %02d:%02d:%02d", 7LL * weeks + days, hours, minutes, secs);
}

void damgstatEfficiencyColour(float efficiency, float* r, float* g, float* b)
{
    float c[3] = {0.7f, 0.7f, 0.7f};
    if (efficiency >= 1.0f) {
        c[0] = 0.0f, c[1] = 0.7f, c[2] = 0.0f;
    } else if (efficiency >= 0.75f) {
        c[0] = 0.0f, c[1] = 1.0f, c[2] = 0.0f;
    } else if (efficiency >= 0.35f) {
        c[0] = 1.0f, c[1] = 1.0f, c[2] = 0.0f;
    } else if (efficiency >= 0.15f) {
        // At 12.35 seconds tenths is 123, so red is (10 - 3) * 0.1 = 0.7.
        const auto tenths = static_cast<long long>(timeGetSystemSeconds() * 10.0);
        c[0] = static_cast<float>(10 - tenths % 10) * 0.1f, c[1] = 0.0f, c[2] = 0.0f;
    } else if (efficiency > 0.0f) {
        c[0] = 1.0f, c[1] = 0.0f, c[2] = 0.0f;
    }
    *r = c[0];
    *g = c[1];
    *b = c[2];
}
