#include "game/ai/plans/orbitattack.h"

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/plans/avoidflags.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/tasks/circlebehind.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/timedprocs.h"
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

CircleBehindEnemyPlan::CircleBehindEnemyPlan(RIA* agent, Ship* enemy)
    : TacticPlan("CircleBehindEnemyPlan", kLeaf, agent, enemy)
{
}

int CircleBehindEnemyPlan::VetoMandateOrChooseStatus()
{
    return ImpulseUsable(OwnShip()) != 0 ? kChoose : kVeto;
}

RProcess* CircleBehindEnemyPlan::CreateProcess()
{
    TacticCells cells(target, (RandomUniform(0) + 1.0) * 10.0, true);
    return new RSequential(
        new RDisabling(new CircleBehindEnemy(cells.target, cells.position, cells.up, cells.facing),
                       new AdjustCollisionAvoidanceFlags(cells.target, cells.flags),
                       new UpdateShipCoordsPYZ(cells.target, cells.position, cells.up, cells.facing, cells.flags),
                       new RShootAtEnemies(cells.mask), new PowerManagementWhileGoingTowardsEnemy(cells.target),
                       new SucceedAfterWaitingNSeconds(cells.time)),
        new RDisabling(new RUpdateShipCoords(cells.target, cells.position, cells.facing, cells.flags),
                       new PowerManagementWhileGoingTowardsEnemy(cells.target), new RSucceed()));
}
