#include "game/ai/plans/orbitattack.h"

#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/tasks/readyvalue.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"

namespace {

constexpr int kArcPort = 2;
constexpr int kArcStarboard = 3;
constexpr int kShieldStarboard = 2;
constexpr int kShieldPort = 3;

double ShieldStanding(const Resource* shield)
{
    const double readiness = shield != nullptr ? resourceGetReadiness(shield) : 0.0;
    return LerpClamped(0.0, 0.2, 1.0, 1.0, readiness);
}

}  // namespace

int ChooseOrbitSide(const Ship* ship)
{
    const double port = ShipReadyValue(ship, kArcPort) * ShieldStanding(ship->shieldFacings[kShieldPort]);
    const double starboard =
        ShipReadyValue(ship, kArcStarboard) * ShieldStanding(ship->shieldFacings[kShieldStarboard]);
    return port > starboard ? 2 : 1;
}

void StepOrbitSide(const Ship* ship, bool first, double dt, int& side, double& timer)
{
    timer -= dt;
    if (first || timer <= 0.0) {
        timer = 10.0 + 3.0 * RandomUniform(0);
        side = ChooseOrbitSide(ship);
    }
}

RVector BroadsideUp(int side, const RVector& facing, const RVector& toTarget)
{
    if (side == 1) {
        return RVector::Normalized(RVector::Cross(facing, toTarget));
    }
    if (side == 2) {
        return RVector::Normalized(RVector::Cross(toTarget, facing));
    }
    return RVector();
}
