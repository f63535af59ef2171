/*
 * Decides when a ship blows itself up and watches the conditions around such an attack. The
 * processes take their ship from the agent and their targets from input cells, and are meant to be
 * run again and again: most answer RUNNING until their condition is met. Those that destroy the
 * own ship test the dying flag first, so that shipDestroy is not called again on a ship already
 * going down. The closing monitor alone keeps state, a ring of distance samples that it resets
 * when it starts. The last-stand test walks the ship's resource trees.
 */
#include "game/ai/tasks/selfdestruct.h"

#include <algorithm>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/ship.h"

namespace {

// Reads the flags directly, so the ship must not be null; the processes here test their own ship
// first.
bool IsDying(const Ship* ship)
{
    return (ship->flags & kShipDying) != 0;
}

// Contact for the self-destruct tests is strict: touching exactly at the distance does nothing.
constexpr double kRamContact = 1000.0;
// Lower bound on the ramming speed, used when an enemy coming straight in would otherwise cancel
// it out.
constexpr double kClosingFloor = 5.0;

}  // namespace

BlowUpNearEnemy::BlowUpNearEnemy(RRSVar* enemy, RRSVar* position, RRSVar* facing)
    : RProcess("BlowUpNearEnemy", nullptr, new RRSVarList(enemy), new RRSVarList(position, facing), nullptr)
{
}

int16_t BlowUpNearEnemy::Execute()
{
    Ship* own = nullptr;
    Ship* enemy = nullptr;
    if (!TaskShipAndOther(this, own, enemy)) {
        return RUNNING;
    }
    const double topSpeed = ShipMaxVelocity(own);
    const double dt = SteeringFrameSeconds();
    const RVector p = ShipPosition(own);
    RVector u = RVector::Difference(ShipPosition(enemy), p);
    // Normalize turns u into the unit direction to the enemy and returns its former length, the
    // distance between the ships' positions.
    const double d = u.Normalize();
    const RVector enemyVelocity = ShipWorldVelocity(enemy);
    // A dying ship skips both the Warp test and the detonation, but the steering below still runs
    // for it.
    if (!IsDying(own)) {
        if (own->warp == nullptr || (own->warp->flags & kResDestroyed) != 0) {
            return FAILED;
        }
        // With radii of 200 and 300 the ship goes off at any distance below 1500, measured between
        // positions. The Warp test comes first, so a ship without that system fails even when in
        // contact.
        if (enemy->radius + own->radius + kRamContact > d) {
            shipDestroy(own);
        }
    }
    // Closing at full speed plus what the enemy flees at, never crawling below 5.
    const double closing = RVector::Dot(enemyVelocity, u) + topSpeed;
    // At a top speed of 100, an enemy fleeing at 30 gives 130, cut to 100, and one approaching at
    // 98 gives 2, raised to 5. The min and max keep the bounds in order when the top speed is
    // below 5, as std::clamp requires.
    const double speed = std::clamp(closing, std::min(kClosingFloor, topSpeed), std::max(kClosingFloor, topSpeed));
    const double s = ArrivalStep(d, dt, 0.0, speed, ShipArrivalBraking(own));
    // The step s is a distance along u from the present position, so the commanded point lies on
    // the line to the enemy.
    TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(u, s)), ShipHeadingAfterTurnToward(own, u, dt));
    return RUNNING;
}

BlowUpWhenEnemyNear::BlowUpWhenEnemyNear(RRSVar* reference, RRSVar* extra)
    : RProcess("BlowUpWhenEnemyNear", nullptr, new RRSVarList(reference, extra), nullptr, nullptr)
{
}

int16_t BlowUpWhenEnemyNear::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr || IsDying(own)) {
        return RUNNING;
    }
    const Ship* reference = InputShip(this, 0);
    double distance = 0.0;
    // Leaving here when there is no hostile ship matters: the distance starts at 0 and would pass
    // the test below as if an enemy were touching.
    if (NearestHostileShip(own, distance) == nullptr) {
        return RUNNING;
    }
    const double referenceRadius = reference != nullptr ? reference->radius : 0.0;
    // Radii of 100 and 200 with an extra distance of 500 give 800: an enemy at 799 sets it off,
    // one at exactly 800 does not. A missing extra distance reads as 0.
    if (referenceRadius + own->radius + InputDouble(this, 1) > distance) {
        shipDestroy(own);
    }
    return RUNNING;
}

BlowUp::BlowUp() : RProcess("BlowUp", nullptr, nullptr, nullptr, nullptr) {}

int16_t BlowUp::Execute()
{
    Ship* own = ProcessShip(this);
    if (own != nullptr && !IsDying(own)) {
        shipDestroy(own);
    }
    return RUNNING;
}

FailWhenNotClosingDistanceTo::FailWhenNotClosingDistanceTo(RRSVar* other, RRSVar* floor, RRSVar* period)
    : RProcess("FailWhenNotClosingDistanceTo", nullptr, new RRSVarList(other, floor, period), nullptr, nullptr)
{
}

int16_t FailWhenNotClosingDistanceTo::Execute()
{
    const Ship* own = ProcessShip(this);
    const Ship* other = InputShip(this, 0);
    if (own == nullptr || other == nullptr) {
        return RUNNING;
    }
    // The first run clears the ring and takes a sample at once. The interval is fixed here, so a
    // later change of the period input has no effect until a restart: a period of 5 gives a sample
    // every 0.5 seconds.
    if (State() == NOT_STARTED) {
        std::fill(samples_, samples_ + kSamples, 0.0);
        interval_ = InputDouble(this, 2) * 0.1;
        ring_ = 0;
        count_ = 0;
    } else {
        timer_ += SteeringFrameSeconds();
        // Between samples the process only adds up frame time and keeps its last verdict of
        // RUNNING.
        if (timer_ < interval_) {
            return RUNNING;
        }
    }
    const double d = DistanceBetweenShips(own, other);
    samples_[ring_] = d;
    ring_ = (ring_ + 1) % kSamples;
    timer_ = 0.0;
    ++count_;
    // The tenth sample comes nine intervals after the first, so nothing can fail earlier. The
    // floor is read anew each time, and at or below it a ship may stop closing without failing.
    if (State() == NOT_STARTED || count_ < kSamples || d <= InputDouble(this, 1)) {
        return RUNNING;
    }
    // The slot at the new ring position holds the oldest sample, which is left out.
    for (int i = 0; i < kSamples; ++i) {
        // One larger sample is enough to count as closing. Holding a constant distance fails,
        // because the test is strict. The slot just written is compared too, without effect, since
        // d is not below itself.
        if (i != ring_ && d < samples_[i]) {
            return RUNNING;
        }
    }
    return FAILED;
}

SetShipToldToAttack::SetShipToldToAttack(RRSVar* ship)
    : RProcess("SetShipToldToAttack", nullptr, new RRSVarList(ship), nullptr, nullptr)
{
}

int16_t SetShipToldToAttack::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    if (agent != nullptr) {
        // An input that is missing or not an object reads as null, which clears the mark just as
        // ClearShipToldToAttack does.
        agent->enemyToKill = InputShip(this, 0);
    }
    return SUCCEEDED;
}

ClearShipToldToAttack::ClearShipToldToAttack() : RProcess("ClearShipToldToAttack", nullptr, nullptr, nullptr, nullptr)
{
}

int16_t ClearShipToldToAttack::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    if (agent != nullptr) {
        agent->enemyToKill = nullptr;
    }
    return SUCCEEDED;
}

SucceedWhenTransportersPowerfulEnough::SucceedWhenTransportersPowerfulEnough(RRSVar* target, RRSVar* strength)
    : RProcess("SucceedWhenTransportersPowerfulEnough", nullptr, new RRSVarList(target, strength), nullptr, nullptr)
{
}

int16_t SucceedWhenTransportersPowerfulEnough::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    // Worked out afresh on each run, so changes to the transporter or target count at once.
    // Exactly the required strength is enough.
    const double strength = marinesTransportStrength(own->transporter, InputShip(this, 0));
    return strength >= InputDouble(this, 1) ? SUCCEEDED : RUNNING;
}

SucceedWhenShipDestroyed::SucceedWhenShipDestroyed(RRSVar* ship)
    : RProcess("SucceedWhenShipDestroyed", nullptr, new RRSVarList(ship), nullptr, nullptr)
{
}

int16_t SucceedWhenShipDestroyed::Execute()
{
    return shipIsAlive(InputShip(this, 0)) != 0 ? RUNNING : SUCCEEDED;
}

int ResourceSubtreeFailing(const Resource* resource)
{
    if (resource == nullptr) {
        return 0;
    }
    // A weak resource that is not critical does not count by itself, but the ones below it are
    // still searched. The first hit ends the walk.
    if ((resource->flags & kResCritical) != 0 && resource->efficiency < 0.1) {
        return 1;
    }
    for (int i = 0; i < resource->numResources; ++i) {
        if (ResourceSubtreeFailing(resource->subresources[i]) != 0) {
            return 1;
        }
    }
    return 0;
}

int ShipNeedsLastStand(Ship* ship)
{
    // Comes before the dying test, so an ignored ship gives 0 even while it is dying.
    if (IsShipIgnoredByAI(ship) != 0) {
        return 0;
    }
    if (IsDying(ship)) {
        return 1;
    }
    for (int i = 0; i < ship->resourceCount; ++i) {
        if (ResourceSubtreeFailing(ship->resources[i]) != 0) {
            return 1;
        }
    }
    return 0;
}
