/*
 * Drives special weapons whose use depends on the ship's situation. The tractor process keeps no
 * progress of its own: each step reads the ship's beam and then releases, waits, fires or reports
 * success. The GDDS process does keep state, a fire mask and a countdown, and shoots at enemies
 * through ShootAtEnemies before it looks at its own target. Both fire through the same helper,
 * which aims at the target's centre. The last process watches the GDDS with the same test that
 * tells the second one it has succeeded.
 */
#include "game/ai/targeting/specialweapons.h"

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath_contact.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/motion/rmotion_forces.h"
#include "game/ai/targeting/aim.h"
#include "game/ai/targeting/shooting.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/ship/tractor.h"

namespace {

// Bits 4 to 8. The starting mask 0x1FF covers bits 0 to 8, so switching to this one drops bits 0
// to 3.
constexpr uint32_t kSpecialEveryArc = 0x1F0;
// These bits lie in the upper half of the 64-bit flags; the ull suffix is needed because shifting
// a 32-bit value by 32 is undefined.
constexpr uint64_t kTractorBusy = 0x10ull << 32;
constexpr uint64_t kActivationPending = 0x2ull << 32;
constexpr double kArmWithin = 3.0;   // seconds to contact
constexpr double kFireDelay = 0.25;  // seconds after arming
// Enlarges both radii, so contact is predicted early: radii of 100 and 50 count as 140 and 70,
// touching at 210 units instead of 150.
constexpr double kContactScale = 1.4;

bool tractorEngaged(const Ship* ship)
{
    return ship->tractorBeam != nullptr && (ship->tractorBeam->flags & kWeaponEngaged) != 0;
}

void fireSpecialAtCentre(Ship* ship, Ship* target)
{
    const double centre[3] = {0.0, 0.0, 0.0};
    shipSetTarget(ship, target, kTargetShip);
    FireSpecialAtOffset(ship, target, centre, 1, kSpecialEveryArc);
}

}  // namespace

ShootTractorBasedSpecialWeapon::ShootTractorBasedSpecialWeapon(RRSVar* target, RRSVar* distance)
    : RProcess("ShootTractorBasedSpecialWeapon", nullptr, new RRSVarList(target, distance), nullptr, nullptr)
{
}

ShootTractorBasedSpecialWeapon::~ShootTractorBasedSpecialWeapon() = default;

int16_t ShootTractorBasedSpecialWeapon::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* target = InputShip(this, 0);
    const float distance = static_cast<float>(InputDouble(this, 1));
    if (own == nullptr || target == nullptr) {
        return FAILED;
    }
    if (own->tractorTarget == target && tractorEngaged(own)) {
        // Held before this process began: let go once so the weapon catches it anew.
        if (State() == NOT_STARTED) {
            tractorRelease(own);
            return RUNNING;
        }
        // Takes over the current input, so the tow distance is up to date when success is
        // reported.
        own->tractorDistance = distance;
        return SUCCEEDED;
    }
    Resource* beam = own->tractorBeam;
    // Comes after the held case, so a target already in the beam succeeds even if the AI ignores
    // it. The null test must stay ahead of the reads of beam below.
    if (IsShipIgnoredByAI(target) != 0 || beam == nullptr) {
        return FAILED;
    }
    // The beam holds some other ship, as the wanted target was dealt with above. Let go now and
    // fire in a later step.
    if (own->tractorTarget != nullptr && tractorEngaged(own)) {
        tractorRelease(own);
        return RUNNING;
    }
    // Passing obstacles keep the process waiting rather than failing it: a beam not yet free, an
    // activation under way, or a lock that is refused at present.
    if (own->tractorTarget != nullptr || (beam->flags & (kTractorBusy | kActivationPending)) != 0 ||
        beam->pendingActivation != nullptr || TractorLockFailure(target, own) != 0) {
        return RUNNING;
    }
    own->tractorDistance = distance;
    fireSpecialAtCentre(own, target);
    // Firing is not yet success; a later step must find the target in the engaged beam.
    return RUNNING;
}

ShootGDDSWhenCloseToTargetShip::ShootGDDSWhenCloseToTargetShip(RRSVar* target)
    : RProcess("ShootGDDSWhenCloseToTargetShip", nullptr, new RRSVarList(target), nullptr, nullptr)
{
}

ShootGDDSWhenCloseToTargetShip::~ShootGDDSWhenCloseToTargetShip() = default;

int16_t ShootGDDSWhenCloseToTargetShip::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    if (own == nullptr) {
        return FAILED;
    }
    // Runs before the target is checked, so a step that ends in FAILED or SUCCEEDED has already
    // shot. It uses the mask left by the previous step.
    ShootAtEnemies(agent, mask_);
    Ship* target = InputShip(this, 0);
    if (target == nullptr || IsShipIgnoredByAI(target) != 0) {
        return FAILED;
    }
    if (IsGDDSOn(own) != 0) {
        return SUCCEEDED;
    }
    const double dt = AIFrameSeconds();
    // The sign is the state: positive counts down, negative looks for contact, and zero does
    // neither. With frames of 0.1 s, 0.25 falls to 0.15 and 0.05, and the third step fires.
    if (countdown_ > 0.0) {
        if (dt > countdown_) {
            fireSpecialAtCentre(own, target);
            countdown_ = 0.0;
        } else {
            countdown_ -= dt;
        }
    } else if (countdown_ < 0.0) {
        double gap = 0.0;
        double time = 0.0;
        // Uses the own ship's actual motion but the target's perceived one, so the prediction is
        // only as good as the agent's picture of it.
        const int touches = TimeToSphereContact(ShipPosition(own), ShipWorldVelocity(own), kContactScale * own->radius,
                                                PerceivedPosition(agent, target), PerceivedVelocity(agent, target),
                                                kContactScale * target->radius, gap, time);
        if (touches != 0 && time < kArmWithin) {
            countdown_ = kFireDelay;
            // Not widened again, so the other classes stay silent for the rest of this process.
            mask_ = kSpecialEveryArc;
        }
    }
    return RUNNING;
}

FailWhenGDDSOffOrAfterCollision::FailWhenGDDSOffOrAfterCollision()
    : RProcess("FailWhenGDDSOffOrAfterCollision", nullptr, nullptr, nullptr, nullptr)
{
}

FailWhenGDDSOffOrAfterCollision::~FailWhenGDDSOffOrAfterCollision() = default;

int16_t FailWhenGDDSOffOrAfterCollision::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    // IsGDDSOn answers 0 for a null ship, so an agent without a ship fails here as well.
    if (agent == nullptr || IsGDDSOn(agent->ship) == 0 || agent->recoveryTime != 0.0) {
        return FAILED;
    }
    return RUNNING;
}
