/*
 * Builds the trees that warp a ship to a planet or a point, in another system or in its own. Each
 * CreateProcess makes one WarpCells and a few cells for the destination, then lists its steps: set
 * up the warp, check with the scripts, prepare and make the turn, engage, and finish the arrival.
 * WarpCells::Frame puts the same start and clean-up round that list. The steps pass results on
 * through shared cells, so a cell filled early must be the very one a later step is given, and the
 * order of the steps matters. Warps between systems go out, cruise and come in; those within a
 * system use a single process from start to destination.
 */
#include "game/ai/plans/warpplans.h"

#include <new>

#include "game/ai/core/rreactive_operators.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/targeting/warpprocs.h"
#include "game/ai/tasks/planets.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/simplemanoeuvres.h"
#include "game/ai/tasks/steering.h"

namespace {

// The cells every warp tree shares. Steering flags 0: the warp processes steer round what is in
// the way themselves.
struct WarpCells {
    // These initialisers run for each WarpCells object, so every expansion gets fresh cells. A
    // const object fixes only the pointers; the cells behind them can still change.
    RRSVar* none = NewObjectCell(nullptr);
    RRSVar* position = NewVectorCell(RVector());
    RRSVar* facing = NewVectorCell(RVector(0, 0, 1));
    RRSVar* steer = NewIntCell(0);
    // Starts at 0 and is handed to IsPlayerShip near the start of the frame, ahead of the
    // processes that depend on the answer.
    RRSVar* isPlayer = NewIntCell(0);

    // Each call makes a new process on the same cells, so every place in a tree that steers has
    // its own instance.
    RProcess* Steering() const { return new RUpdateShipCoords(none, position, facing, steer); }
    // The turning process with the steering, ended by the turn.
    RProcess* Turn(RProcess* turn) const { return new RDisabling(turn, Steering()); }
    // The drive engaged and held while the ship waits for its warp-ready test, then the warp steps.
    RProcess* Engage(RProcess* warp) const
    {
        // The clear direction search and the steering share position and facing, and the warp
        // steps come after them in the conditional. The power setting runs beside both.
        return new RDisabling(
            new SetNonPlayerWarpPower(isPlayer),
            new RConditional(new RDisabling(new AfterFindingClearDirectionPriorToWarp(isPlayer, position, facing),
                                            Steering()),
                             warp));
    }
    RProcess* StopAndFace(RRSVar* body) const
    {
        // The body is passed as a cell, so a planet found by an earlier step of the running tree
        // can be used here.
        return new RDisabling(new RStopFaceSucceed(body, position, facing), Steering());
    }
    // The frame: control, the player test, the chain under the power monitor, and the clean-up
    // whatever became of the chain.
    RProcess* Frame(RProcess* chain) const
    {
        // The player test has to precede the power monitor and the clean-up, as both are given its
        // cell. The clean-up stands outside the monitored chain, as a member of the outer
        // sequence.
        RProcess* root = new (std::nothrow)
            RSequential(new WarpAIInit(), new IsPlayerShip(isPlayer),
                        new RDisabling(new MonitorPowerForNonPlayerOnly(isPlayer), chain),
                        new WarpCleanup(isPlayer, NewIntCell(1)));
        // Only the root node is allocated without throwing, so only its failure shows up as null.
        // The plain new expressions for the members throw by themselves.
        if (root == nullptr) {
            throw MemoryExhausted();
        }
        return root;
    }
};

Ship* AgentShip(const RPlan* plan)
{
    auto* agent = dynamic_cast<RShipAI*>(plan->Agent());
    return agent != nullptr ? agent->ship : nullptr;
}

}  // namespace

WarpToSystemPlan::WarpToSystemPlan(const char* name, RIA* agent, const RVector& quadrant, const RVector& sector,
                                   const RVector& system)
    : RPlan(name, RPlan::kLeaf, agent), quadrant(quadrant), sector(sector), system(system)
{
}

WarpToPlanetInAnotherSystemPlan::WarpToPlanetInAnotherSystemPlan(RIA* agent, const RVector& quadrant,
                                                                 const RVector& sector, const RVector& system,
                                                                 int index, const RVector& offset)
    : WarpToSystemPlan("WarpToPlanetInAnotherSystemPlan", agent, quadrant, sector, system), index(index),
      offset(offset)
{
}

RProcess* WarpToPlanetInAnotherSystemPlan::CreateProcess()
{
    const WarpCells c;
    RRSVar* quad = NewVectorCell(quadrant);
    RRSVar* sect = NewVectorCell(sector);
    RRSVar* syst = NewVectorCell(system);
    // The local cell hides the field of the same name, hence this->index.
    RRSVar* index = NewIntCell(this->index);
    RRSVar* dest = NewVectorCell(RVector());
    RRSVar* body = NewObjectCell(nullptr);
    // The setup and RWarpIn2 share dest, which starts as a default vector. FindPlanetInQSS takes
    // the same address cells as the setup, plus the body cell that the last step turns the ship
    // toward. It has to run after the cruise and before that step.
    return c.Frame(new RConditional(
        new SetupWarpToPlanet(quad, sect, syst, index, NewVectorCell(offset), dest), new CheckWithScriptsBeforeWarping(),
        new SetupFindingClearDirectionBeforeWarping(), c.Turn(new RTurnToClearDirection(c.position, c.facing)),
        c.Engage(new RConditional(new RWarpOut(),
                                  new RSequential(new ResetPlayerShip(c.isPlayer), new InterSystemWarpCruise(),
                                                  new FindPlanetInQSS(quad, sect, syst, index, body)),
                                  new RWarpIn2(dest))),
        new AfterWarpin(), c.StopAndFace(body)));
}

WarpToLocationInAnotherSystemPlan::WarpToLocationInAnotherSystemPlan(RIA* agent, const RVector& quadrant,
                                                                     const RVector& sector, const RVector& system,
                                                                     const RVector& point)
    : WarpToSystemPlan("WarpToLocationInAnotherSystemPlan", agent, quadrant, sector, system), point(point)
{
}

RProcess* WarpToLocationInAnotherSystemPlan::CreateProcess()
{
    const WarpCells c;
    RRSVar* at = NewVectorCell(point);
    // The point's cell goes to both the setup and the warp in. There is no planet to look up, so
    // the chain ends with AfterWarpin and no stop and turn.
    return c.Frame(new RConditional(
        new SetupWarpToLocation(NewVectorCell(quadrant), NewVectorCell(sector), NewVectorCell(system), at),
        new CheckWithScriptsBeforeWarping(), new SetupFindingClearDirectionBeforeWarping(),
        c.Turn(new RTurnToClearDirection(c.position, c.facing)),
        c.Engage(new RConditional(new RWarpOut(),
                                  new RSequential(new ResetPlayerShip(c.isPlayer), new InterSystemWarpCruise()),
                                  new RWarpIn2(at))),
        new AfterWarpin()));
}

WarpToLocationInSameSystemPlan::WarpToLocationInSameSystemPlan(RIA* agent, const RVector& point)
    : RPlan("WarpToLocationInSameSystemPlan", RPlan::kLeaf, agent), point(point)
{
}

RProcess* WarpToLocationInSameSystemPlan::CreateProcess()
{
    const WarpCells c;
    RRSVar* at = NewVectorCell(point);
    RRSVar* dir = NewVectorCell(RVector());
    // Stays a null object as far as this method goes: the target is a bare point, but the
    // direction setup and the warp both take a body cell.
    RRSVar* body = NewObjectCell(nullptr);
    // The direction cell runs from the first setup through SetupInitialWarpDirection to the turn,
    // so these three steps must keep their order.
    return c.Frame(new RConditional(
        new SetupWarpToLocationInSameSystem(at, dir), new CheckWithScriptsBeforeWarping(),
        new SetupInitialWarpDirection(at, body, dir),
        c.Turn(new RTurnToClearDirectionNear(dir, at, c.position, c.facing)), c.Engage(new RWarpFromAToB(at, body)),
        new AfterWarpin()));
}

WarpToPlanetInSameSystemPlan::WarpToPlanetInSameSystemPlan(RIA* agent, int index, const RVector& offset)
    : RPlan("WarpToPlanetInSameSystemPlan", RPlan::kLeaf, agent), index(index), offset(offset)
{
}

RProcess* WarpToPlanetInSameSystemPlan::CreateProcess()
{
    const WarpCells c;
    const Ship* own = AgentShip(this);
    RRSVar* index = NewIntCell(this->index);
    RRSVar* dest = NewVectorCell(RVector());
    RRSVar* dir = NewVectorCell(RVector());
    // The planet is looked up at expansion, because the direction setup and the warp take the body
    // before FindPlanetInSystem has run. Without an own ship the cell starts null.
    RRSVar* body = NewObjectCell(own != nullptr ? PlanetWithIndex(own, this->index) : nullptr);
    // After arrival FindPlanetInSystem is given the index and the same body cell again, ahead of
    // the stop and turn that uses it.
    return c.Frame(new RConditional(
        new SetupWarpToPlanetInSameSystem(index, NewVectorCell(offset), dest, dir), new CheckWithScriptsBeforeWarping(),
        new SetupInitialWarpDirection(dest, body, dir),
        c.Turn(new RTurnToClearDirectionNear(dir, dest, c.position, c.facing)),
        c.Engage(new RWarpFromAToB(dest, body)), new AfterWarpin(), new FindPlanetInSystem(index, body),
        c.StopAndFace(body)));
}
