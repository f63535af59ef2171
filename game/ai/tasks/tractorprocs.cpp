/*
 * Processes that lock, release and watch the ship's own tractor beam. They keep no state: each
 * step reads the ship's tractorTarget and the beam's flags again. RTractorShip asks once and is
 * done, while TractorShipSucceedWhenTractored repeats until the beam is seen holding the ship. The
 * two watchers only compare the target and change nothing.
 */
#include "game/ai/tasks/tractorprocs.h"

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmotion_forces.h"
#include "game/ai/tasks/procvars.h"
#include "game/script/shipops.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/tractor.h"
#include "zwk/debug.h"

namespace {

constexpr uint64_t kUsePending = 0x2ull << 32;

bool BeamInUse(const Resource* beam)
{
    return beam != nullptr && (beam->flags & kResInUse) != 0;
}

void Lock(Ship* own, Ship* other, double distance)
{
    // The distance is stored before the lock is requested, so the beam does not start with the one
    // left from an earlier tow.
    own->tractorDistance = static_cast<float>(distance);
    shipSetTarget(own, other, 1);
    interpretTractorShip(own, other);
}

}  // namespace

RTractorShip::RTractorShip(RRSVar* ship, RRSVar* distance)
    : RProcess("RTractorShip", nullptr, new RRSVarList(ship, distance), nullptr, nullptr)
{
}

int16_t RTractorShip::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* other = InputShip(this, 0);
    const double distance = InputDouble(this, 1);
    if (own == nullptr) {
        return SUCCEEDED;
    }
    const Resource* beam = own->tractorBeam;
    // A beam already holding this ship only gets the new distance; locking again is not needed.
    if (beam != nullptr && (beam->flags & kResOn) != 0 && own->tractorTarget == other) {
        own->tractorDistance = static_cast<float>(distance);
        return SUCCEEDED;
    }
    if (other != nullptr && TractorLockFailure(other, own) == 0) {
        Lock(own, other, distance);
        return SUCCEEDED;
    }
    // Reached when there is no ship to lock or the lock is refused. The process still succeeds, so
    // its result does not tell whether the beam took hold.
    debug_print("UNRECOGNISED tractor result message\n");
    return SUCCEEDED;
}

TractorShipSucceedWhenTractored::TractorShipSucceedWhenTractored(RRSVar* ship, RRSVar* distance)
    : RProcess("TractorShipSucceedWhenTractored", nullptr, new RRSVarList(ship, distance), nullptr, nullptr)
{
}

int16_t TractorShipSucceedWhenTractored::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* other = InputShip(this, 0);
    const double distance = InputDouble(this, 1);
    if (other == nullptr || own == nullptr) {
        return FAILED;
    }
    Resource* beam = own->tractorBeam;
    // Tested before the hulk check below, so a ship already in the beam counts as tractored even
    // if it is a hulk.
    if (own->tractorTarget == other && BeamInUse(beam)) {
        own->tractorDistance = static_cast<float>(distance);
        return SUCCEEDED;
    }
    if (shipIsAlive(other) == 0 || (other->flags2 & kShip2Hulk) != 0 || beam == nullptr) {
        return FAILED;
    }
    if (own->tractorTarget != nullptr) {
        // Another ship is let go; the held one only waits for the beam to take.
        if (own->tractorTarget != other && BeamInUse(beam)) {
            tractorRelease(own);
        }
        // Locking waits for a later step, when tractorTarget reads null.
        return RUNNING;
    }
    // A pending use or a refused lock is treated as passing: the process stays RUNNING and tries
    // again, and no second request is stacked on the first.
    if ((beam->flags & kUsePending) != 0 || beam->pendingActivation != nullptr || TractorLockFailure(other, own) != 0) {
        return RUNNING;
    }
    Lock(own, other, distance);
    // The request alone is no success; a later step confirms it through the target and the in-use
    // flag at the top.
    return RUNNING;
}

StopTractoringShip::StopTractoringShip() : RProcess("StopTractoringShip", nullptr, nullptr, nullptr, nullptr) {}

int16_t StopTractoringShip::Execute()
{
    if (Ship* own = ProcessShip(this)) {
        tractorRelease(own);
    }
    return SUCCEEDED;
}

SucceedWhenShipTractored::SucceedWhenShipTractored(RRSVar* ship)
    : RProcess("SucceedWhenShipTractored", nullptr, new RRSVarList(ship), nullptr, nullptr)
{
}

int16_t SucceedWhenShipTractored::Execute()
{
    const Ship* own = ProcessShip(this);
    // Only the target is compared, not whether the beam is in use, so this can succeed earlier
    // than TractorShipSucceedWhenTractored.
    return own != nullptr && own->tractorTarget == InputShip(this, 0) ? SUCCEEDED : RUNNING;
}

FailWhenShipNotTractored::FailWhenShipNotTractored(RRSVar* ship)
    : RProcess("FailWhenShipNotTractored", nullptr, new RRSVarList(ship), nullptr, nullptr)
{
}

int16_t FailWhenShipNotTractored::Execute()
{
    const Ship* own = ProcessShip(this);
    // The mirror of SucceedWhenShipTractored: it runs while the target matches and fails on the
    // first step it does not, so it needs the lock to be in place before it starts.
    return own != nullptr && own->tractorTarget == InputShip(this, 0) ? RUNNING : FAILED;
}
