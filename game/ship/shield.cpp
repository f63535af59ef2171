#include "game/ship/shield.h"

#include "game/ship/resource.h"

void shieldTakeHit(Resource* facing, float amount)
{
    if (facing == nullptr) {
        return;
    }
    const float left = facing->charge - amount;
    resourceSetCharge(facing, left > 0.0f ? left : 0.0f);
}

void shieldUpdateGlows(Ship*) {}
