// The trees of the terrain plans: leaving a belt or an atmosphere, loitering in a belt.
#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/fightchildren.h"
#include "game/ai/plans/loiter.h"
#include "game/ai/plans/loiterplan.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/plans/tactics.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/tasks/hideplanet.h"
#include "game/ai/tasks/leaveterrain.h"
#include "game/ai/tasks/modeflags.h"
#include "game/ai/tasks/simplemanoeuvres.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/timedprocs.h"

namespace {

// Out of the terrain for 10 to 20 seconds at most, firing as the ship goes, then one more steering
// step toward the last commanded values; marked first as leaving to warp when asked.
RProcess* LeaveTerrainRun(QVBody* body, bool toWarp)
{
    TacticCells cells(nullptr, RandomSeconds(10.0, 10.0), true);
    RRSVar* terrain = NewObjectCell(body);
    RProcess* run =
        new RDisabling(new LeaveTerrainProcess(terrain, cells.position, cells.up, cells.facing),
                       new UpdateShipCoordsPYZ(cells.target, cells.position, cells.up, cells.facing, cells.flags),
                       new RShootAtEnemies(cells.mask), new PowerManagementWhileGoingTowardsEnemy(cells.target),
                       new SucceedAfterWaitingNSeconds(cells.time));
    RProcess* last = new RDisabling(new RUpdateShipCoords(cells.target, cells.position, cells.facing, cells.flags),
                                    new PowerManagementWhileGoingTowardsEnemy(cells.target), new RSucceed());
    if (toWarp) {
        return new RSequential(new SetLeavingTerrainToWarpFlagProcess(), run, last);
    }
    return new RSequential(run, last);
}

}  // namespace

RProcess* LeaveTerrainPlan::CreateProcess()
{
    return LeaveTerrainRun(body, false);
}

RProcess* LeaveTerrainBeforeWarpingPlan::CreateProcess()
{
    return LeaveTerrainRun(terrain, true);
}

RProcess* LoiterInAsteroidBeltPlan::CreateProcess()
{
    if (auto* agent = dynamic_cast<RShipAI*>(Agent())) {
        agent->SetEscort(nullptr);
        agent->SetTarget(nullptr);
    }
    RRSVar* none = NewObjectCell(nullptr);
    RRSVar* position = NewVectorCell({});
    RRSVar* up = NewVectorCell({});
    RRSVar* facing = NewVectorCell({});
    return new RDisabling(
        new LoiterInAsteroidBeltProcess(NewObjectCell(body), NewVectorCell(direction), position, up, facing),
        new UpdateShipCoordsPYZ(none, position, up, facing, NewIntCell(kSteerAvoidShips | kSteerAvoidFire)),
        new PowerManagementWhileGoingTowardsEnemy(none));
}
