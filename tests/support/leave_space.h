// Making the first player's ship enters space (shipSetPlayer does); a test that did so leaves it
// again, or the next test starts in the space this one left behind.
#pragma once

#include "game/base/driver.h"

inline void leaveSpace()
{
    if (mainInSpace() != 0) {
        mainLeaveSpace();
    }
}
