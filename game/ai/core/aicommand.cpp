#include "game/ai/core/aicommand.h"

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

uint64_t bits_of(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

const char* aiGetCurrentPlanName(Ship* ship)
{
    if (ship == nullptr || ship->ai == nullptr || (ship->aiFlags & kShipAIOn) == 0) {
        return nullptr;
    }
    return ship->ai->RootPlanName();
}

void aiOrientationText(const Ship* ship, char* buffer)
{
    if (ship == nullptr || ship->model == nullptr || buffer == nullptr) {
        return;
    }
    const float (*m)[3] = ship->model->orientation.m;
    const double c = (static_cast<double>(m[0][0]) + m[1][1] + m[2][2] - 1.0) / 2.0;
    const double angle = c > 1.0 ? 0.0 : (c < -1.0 ? M_PI : std::acos(c));
    double v[3] = {0.0, 0.0, 0.0};
    const double twoSin = 2.0 * std::sin(angle);
    if (twoSin != 0.0) {
        const double k = angle / twoSin;
        v[0] = k * (static_cast<double>(m[2][1]) - m[1][2]);
        v[1] = k * (static_cast<double>(m[0][2]) - m[2][0]);
        v[2] = k * (static_cast<double>(m[1][0]) - m[0][1]);
    }
    std::snprintf(buffer, 256, "%" PRIx64 " %" PRIx64 " %" PRIx64, bits_of(v[0]), bits_of(v[1]), bits_of(v[2]));
}
