#include "game/station/verbal_orders.h"

void verbalWarpAtFactor(int32_t) {}

void verbalWarpToTarget(int32_t) {}

void verbalImpulseSpeed(int32_t) {}

void verbalMatchSpeed(int32_t) {}

void verbalEmergencyManeuver(int32_t) {}

void verbalHelmStandingOrder(int32_t) {}

void verbalFireStandingOrder(int32_t) {}

void verbalGunneryChair(int32_t) {}

void verbalCloak(int32_t) {}

void verbalTractorBeam(int32_t) {}

void verbalTargetInReticle(int32_t) {}

void verbalLockTarget(int32_t) {}

void verbalTargetNearestEnemy(int32_t) {}

void verbalTargetNext(int32_t) {}

void verbalTargetPrevious(int32_t) {}

void verbalTargetNone(int32_t) {}

void verbalSubsystemTarget(int32_t) {}

void verbalBodyPartTarget(int32_t) {}

void verbalTargetingMode(int32_t) {}

void verbalTargetingList(int32_t) {}

int verbalTargetingIsAuto(Ship*)
{
    return 0;
}
