// Makes the galaxy's first star system (0, 0, 0 everywhere, where new ships stand) the current one
// for a test's lifetime, whatever an earlier test left current, and puts the earlier one back.
#pragma once

#include "game/space/galaxy.h"

namespace testspace {

struct CurrentSystemAtOrigin {
    CurrentSystemAtOrigin() { spaceCurrentLocation = GalaxyLocation{}; }
    ~CurrentSystemAtOrigin() { spaceCurrentLocation = saved; }
    CurrentSystemAtOrigin(const CurrentSystemAtOrigin&) = delete;
    CurrentSystemAtOrigin& operator=(const CurrentSystemAtOrigin&) = delete;

    GalaxyLocation saved = spaceCurrentLocation;
};

}  // namespace testspace
