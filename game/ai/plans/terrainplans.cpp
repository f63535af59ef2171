// The trees of the terrain plans: leaving a belt or an atmosphere.
#include "game/ai/core/rreactive_operators.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/plans/tactics.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/tasks/leaveterrain.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/timedprocs.h"

RProcess* LeaveTerrainPlan::CreateProcess()
{
    TacticCells cells(nullptr, RandomSeconds(10.0, 10.0), true);
    RRSVar* terrain = NewObjectCell(body);
    return new RSequential(
        new RDisabling(new LeaveTerrainProcess(terrain, cells.position, cells.up, cells.facing),
                       new UpdateShipCoordsPYZ(cells.target, cells.position, cells.up, cells.facing, cells.flags),
                       new RShootAtEnemies(cells.mask), new PowerManagementWhileGoingTowardsEnemy(cells.target),
                       new SucceedAfterWaitingNSeconds(cells.time)),
        new RDisabling(new RUpdateShipCoords(cells.target, cells.position, cells.facing, cells.flags),
                       new PowerManagementWhileGoingTowardsEnemy(cells.target), new RSucceed()));
}
