#include "game/station/damgstat.h"

#include <cmath>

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
