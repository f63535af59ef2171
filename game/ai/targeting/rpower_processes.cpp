/*
 * Keeps a ship's power allocation up to date for as long as a plan runs one of these processes.
 * Each step looks up the process's own ship, reads its input if it has one, and hands both to an
 * allocation function declared elsewhere. The classes hold no state of their own, so a changed
 * input counts from the next step. Every Execute returns RUNNING, also when there is no ship, so
 * none of them ends or fails a plan. Boarding chooses between two allocations, and the monitor
 * allocates only while its input is absent or zero.
 */
#include "game/ai/targeting/rpower.h"

#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ship/ship.h"

namespace {

// A process built without variables has an empty input list.
RRSVarList* wrap(RRSVar* cell)
{
    // A null variable gives no list at all rather than a list holding a null entry. The new list
    // goes straight to the RProcess constructor; nothing here keeps or deletes it.
    return cell != nullptr ? new RRSVarList(cell) : nullptr;
}

}  // namespace

PowerManagementWhileFlyingAwayFrom::PowerManagementWhileFlyingAwayFrom(RRSVar* other) : RProcess("PowerManagementWhileFlyingAwayFrom", nullptr, wrap(other), nullptr, nullptr)
{
}

PowerManagementWhileFlyingAwayFrom::~PowerManagementWhileFlyingAwayFrom() = default;

int16_t PowerManagementWhileFlyingAwayFrom::Execute()
{
    if (Ship* own = ProcessShip(this)) {
        // Only the own ship is tested. The result of InputShip goes on unchecked, so dealing with
        // a missing other ship is left to the allocation function; the same holds for the similar
        // steps below.
        AllocatePowerFlyingAway(own, InputShip(this, 0));
    }
    // Reached with or without a ship; a step without one changes nothing and the next step looks
    // again.
    return RUNNING;
}

PowerManagementWhileFightingInPlace::PowerManagementWhileFightingInPlace(RRSVar* other) : RProcess("PowerManagementWhileFightingInPlace", nullptr, wrap(other), nullptr, nullptr)
{
}

PowerManagementWhileFightingInPlace::~PowerManagementWhileFightingInPlace() = default;

int16_t PowerManagementWhileFightingInPlace::Execute()
{
    if (Ship* own = ProcessShip(this)) {
        // Boarding uses this allocation too while the facing shield is up, so a change to it
        // affects both processes.
        AllocatePowerFightingInPlace(own, InputShip(this, 0));
    }
    return RUNNING;
}

PowerManagementWhileGoingTowardsEnemy::PowerManagementWhileGoingTowardsEnemy(RRSVar* other) : RProcess("PowerManagementWhileGoingTowardsEnemy", nullptr, wrap(other), nullptr, nullptr)
{
}

PowerManagementWhileGoingTowardsEnemy::~PowerManagementWhileGoingTowardsEnemy() = default;

int16_t PowerManagementWhileGoingTowardsEnemy::Execute()
{
    if (Ship* own = ProcessShip(this)) {
        AllocatePowerGoingTowardsEnemy(own, InputShip(this, 0));
    }
    return RUNNING;
}

PowerManagementWhileBoarding::PowerManagementWhileBoarding(RRSVar* other) : RProcess("PowerManagementWhileBoarding", nullptr, wrap(other), nullptr, nullptr)
{
}

PowerManagementWhileBoarding::~PowerManagementWhileBoarding() = default;

int16_t PowerManagementWhileBoarding::Execute()
{
    if (Ship* own = ProcessShip(this)) {
        Ship* other = InputShip(this, 0);
        // Tested anew each step, so the allocation switches as soon as the facing shield falls or
        // comes back. The null test must come first because the shield test needs both ships;
        // without another ship the boarding allocation runs.
        if (other != nullptr && IsFacingShieldUp(own, other) != 0) {
            AllocatePowerFightingInPlace(own, other);
        } else {
            AllocatePowerBoarding(own, other);
        }
    }
    return RUNNING;
}

PowerManagementWhileTractoring::PowerManagementWhileTractoring(RRSVar* other) : RProcess("PowerManagementWhileTractoring", nullptr, wrap(other), nullptr, nullptr)
{
}

PowerManagementWhileTractoring::~PowerManagementWhileTractoring() = default;

int16_t PowerManagementWhileTractoring::Execute()
{
    if (Ship* own = ProcessShip(this)) {
        AllocatePowerTractoring(own, InputShip(this, 0));
    }
    return RUNNING;
}

PowerManagementWhileSearchingForCloakedShip::PowerManagementWhileSearchingForCloakedShip(RRSVar* other) : RProcess("PowerManagementWhileSearchingForCloakedShip", nullptr, wrap(other), nullptr, nullptr)
{
}

PowerManagementWhileSearchingForCloakedShip::~PowerManagementWhileSearchingForCloakedShip() = default;

int16_t PowerManagementWhileSearchingForCloakedShip::Execute()
{
    if (Ship* own = ProcessShip(this)) {
        AllocatePowerSearchingForCloakedShip(own, InputShip(this, 0));
    }
    return RUNNING;
}

PowerManagementWhileFightingTractoring::PowerManagementWhileFightingTractoring(RRSVar* other) : RProcess("PowerManagementWhileFightingTractoring", nullptr, wrap(other), nullptr, nullptr)
{
}

PowerManagementWhileFightingTractoring::~PowerManagementWhileFightingTractoring() = default;

int16_t PowerManagementWhileFightingTractoring::Execute()
{
    if (Ship* own = ProcessShip(this)) {
        AllocatePowerFightingTractoring(own, InputShip(this, 0));
    }
    return RUNNING;
}

PowerManagementWhileUsingGDDS::PowerManagementWhileUsingGDDS(RRSVar* other) : RProcess("PowerManagementWhileUsingGDDS", nullptr, wrap(other), nullptr, nullptr)
{
}

PowerManagementWhileUsingGDDS::~PowerManagementWhileUsingGDDS() = default;

int16_t PowerManagementWhileUsingGDDS::Execute()
{
    if (Ship* own = ProcessShip(this)) {
        AllocatePowerUsingGDDS(own, InputShip(this, 0));
    }
    return RUNNING;
}

// Has no input list, so Execute must not read an input; the allocation depends on the own ship
// alone.
PowerManagementWhileWarping::PowerManagementWhileWarping()
    : RProcess("PowerManagementWhileWarping", nullptr, nullptr, nullptr, nullptr)
{
}

PowerManagementWhileWarping::~PowerManagementWhileWarping() = default;

int16_t PowerManagementWhileWarping::Execute()
{
    if (Ship* own = ProcessShip(this)) {
        AllocatePowerWarping(own);
    }
    return RUNNING;
}

MonitorPowerForNonPlayerOnly::MonitorPowerForNonPlayerOnly(RRSVar* isPlayer)
    : RProcess("MonitorPowerForNonPlayerOnly", nullptr, wrap(isPlayer), nullptr, nullptr)
{
}

MonitorPowerForNonPlayerOnly::~MonitorPowerForNonPlayerOnly() = default;

int16_t MonitorPowerForNonPlayerOnly::Execute()
{
    Ship* own = ProcessShip(this);
    // A missing input counts the same as 0. HasInput comes first so that the value is read only
    // when there is one: input 0 allocates, input 1 leaves the ship's power alone.
    if (own != nullptr && (HasInput(this, 0) == 0 || InputInt(this, 0) == 0)) {
        // The same allocation as PowerManagementWhileWarping; running both on one ship repeats the
        // work.
        AllocatePowerWarping(own);
    }
    return RUNNING;
}
