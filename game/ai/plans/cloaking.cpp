/*
 * Turns cloak wishes into cloak and decloak calls, and works out how long a decloak or an approach
 * will take. The request methods and the processes that call them only set bits in the agent's
 * flags; the ship itself is not touched there. MonitorCloaking reads those bits whenever it runs
 * and acts once the ship's state, orders and timers allow it. The time queries hold no state,
 * while ETA keeps a short history of samples and derives a closing rate from it.
 */
#include "game/ai/plans/cloaking.h"

#include <cmath>
#include <new>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_controls.h"
#include "zwk/debug.h"

namespace {

constexpr float kFullViewScale = 0.95f;  // the model's fade factor counts as fully shown above this
constexpr double kFadeFramesPerUnit = 80.0;
constexpr double kNotFacingCosine = 0.3;

constexpr uint32_t kCloakedOrCloaking = kShipCloaked | kShipCloaking;
constexpr uint32_t kDecloakingOrVisible = kShipDecloaking | kShipVisible;

// The cloak effect fades the model through its visibility factor.
float ModelFade(const Ship* ship)
{
    // A ship without a model counts as fully shown, so it has no fade frames to wait for.
    return ship->model != nullptr ? ship->model->visibility : 1.0f;
}

void Cloak(Ship* ship)
{
    shipCloak(ship);
}

void Decloak(Ship* ship)
{
    shipDecloak(ship, 0);
}

}  // namespace

// ---- agent wishes ----

void RShipAI::RequestCloak()
{
    // Raising one wish lowers the opposite one in the same assignment, so the latest request wins.
    flags = (flags | kCloakRequested) & ~kUncloakRequested;
}

void RShipAI::RequestUncloak()
{
    flags = (flags | kUncloakRequested) & ~kCloakRequested;
    // Resets the pair, so that values from an earlier RequestUncloakWithValues do not outlast a
    // plain request.
    uncloakValues[0] = 0.0;
    uncloakValues[1] = 1e30;
}

void RShipAI::RequestUncloakWithValues(double first, double second)
{
    flags = (flags | kUncloakRequested) & ~kCloakRequested;
    uncloakValues[0] = first;
    uncloakValues[1] = second;
}

// ---- queries ----

int ShipDecloakFadeFrames(Ship* ship)
{
    if (ship == nullptr || ship->cloak == nullptr || (ship->flags & kShipVisible) != 0) {
        return 0;
    }
    // The fraction is cut off: a fade of 0.51 leaves 0.44 * 80 = 35.2, hence 35 frames. A fade
    // above 0.95 gives a negative product, which the return turns into 0.
    const double frames = std::trunc((kFullViewScale - ModelFade(ship)) * kFadeFramesPerUnit);
    return frames > 0.0 ? static_cast<int>(frames) : 0;
}

double ShipTimeToDecloak(Ship* ship)
{
    if (ship == nullptr) {
        return 0.0;
    }
    double t = ShipDecloakFadeFrames(ship) * SteeringFrameSeconds();
    // With timeUncloaked at 4 and minRecloakTime at 10 this adds 6 seconds. A ship that is already
    // decloaking gets the fade time alone.
    if ((ship->flags & kCloakedOrCloaking) != 0 && ship->timeUncloaked < ship->minRecloakTime) {
        t += ship->minRecloakTime - ship->timeUncloaked;
    }
    return t;
}

int IsShipNotFacingShip(const Ship* a, const Ship* b)
{
    // The absolute value treats nose and tail alike: a cosine of -0.9 fails the test just as 0.9
    // does.
    return std::fabs(RVector::Dot(ShipAxisZ(a), UnitDirectionBetweenShips(a, b))) < kNotFacingCosine ? 1 : 0;
}

double MaxETA(double t0, double x, double r, double x1)
{
    if (x < x1) {
        return t0 - 0.001;
    }
    // For t0 = 10, x = 500, r = 50 and x1 = 100 the result is 10 + 400 / 50 = 18. When x equals x1
    // and r is positive, it is t0 itself.
    if (r > 0.0) {
        return t0 + (x - x1) / r;
    }
    return t0 + 1e30;
}

// ---- processes ----

RCloakShip::RCloakShip() : RProcess("RCloakShip", nullptr, nullptr, nullptr, nullptr) {}

int16_t RCloakShip::Execute()
{
    if (RShipAI* agent = ProcessAgent(this)) {
        agent->RequestCloak();
    }
    return SUCCEEDED;
}

RUncloakShip::RUncloakShip() : RProcess("RUncloakShip", nullptr, nullptr, nullptr, nullptr) {}

int16_t RUncloakShip::Execute()
{
    if (RShipAI* agent = ProcessAgent(this)) {
        agent->RequestUncloak();
    }
    return SUCCEEDED;
}

TimeToDecloak::TimeToDecloak(RRSVar* seconds)
    : RProcess("TimeToDecloak", nullptr, seconds != nullptr ? new RRSVarList(seconds) : nullptr, nullptr, nullptr)
{
}

int16_t TimeToDecloak::Execute()
{
    return ShipTimeToDecloak(ProcessShip(this)) >= InputDouble(this, 0) ? SUCCEEDED : RUNNING;
}

MonitorCloaking::MonitorCloaking() : RProcess("MonitorCloaking", nullptr, nullptr, nullptr, nullptr) {}

int16_t MonitorCloaking::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* s = agent != nullptr ? agent->ship : nullptr;
    if (s == nullptr || s->cloak == nullptr) {
        return RUNNING;
    }
    // The order of the branches below is their priority: tractor beam, stay-cloaked,
    // stay-uncloaked, time limit, then the wishes. One branch at most runs per step, so a wish
    // raised under a stronger rule stays raised until that rule lets go.
    const uint32_t f = agent->flags;
    if (s->tractoredBy != nullptr) {
        if ((s->flags & kCloakedOrCloaking) != 0) {
            Decloak(s);
        }
    } else if ((f & RShipAI::kStayCloaked) != 0) {
        if ((s->flags & kDecloakingOrVisible) != 0) {
            Cloak(s);
        }
    } else if ((f & RShipAI::kStayUncloaked) != 0) {
        if ((s->flags & kCloakedOrCloaking) != 0) {
            Decloak(s);
        }
    } else if ((s->flags & kShipCloaked) != 0 && s->timeCloaked >= s->maxAICloakedTime) {
        Decloak(s);
        debug_print("%s cloaked too long (%7.2f > %7.2f) - cloaking turning off\n", s->name,
                    static_cast<double>(s->timeCloaked), static_cast<double>(s->maxAICloakedTime));
    } else if ((f & RShipAI::kCloakRequested) != 0) {
        // The wish waits while the recloak timer runs.
        if ((s->flags & kDecloakingOrVisible) != 0 && s->timeUncloaked >= s->minRecloakTime) {
            // The wish is lowered only in the step that acts on it, so one that comes too early is
            // tried again later.
            agent->flags &= ~RShipAI::kCloakRequested;
            Cloak(s);
        }
    } else if ((f & RShipAI::kUncloakRequested) != 0 && (s->flags & kCloakedOrCloaking) != 0) {
        agent->flags &= ~RShipAI::kUncloakRequested;
        Decloak(s);
    }
    return RUNNING;
}

RCloakShipWhenNotFacing::RCloakShipWhenNotFacing(RRSVar* other)
    : RProcess("RCloakShipWhenNotFacing", nullptr, new RRSVarList(other), nullptr, nullptr)
{
}

int16_t RCloakShipWhenNotFacing::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    const Ship* other = InputShip(this, 0);
    if (agent == nullptr || other == nullptr || IsShipNotFacingShip(agent->ship, other) == 0) {
        return RUNNING;
    }
    agent->RequestCloak();
    return SUCCEEDED;
}

GetMaxETA::GetMaxETA(RRSVar* start, RRSVar* amount, RRSVar* rate, RRSVar* threshold, RRSVar* estimate)
    : RProcess("GetMaxETA", nullptr, new RRSVarList(start, amount, rate, threshold), new RRSVarList(estimate),
               nullptr)
{
}

int16_t GetMaxETA::Execute()
{
    OutputDouble(this, 0, MaxETA(InputDouble(this, 0), InputDouble(this, 1), InputDouble(this, 2), InputDouble(this, 3)));
    return RUNNING;
}

// ---- ETA ----

ETA::ETA()
{
    remaining_ = new (std::nothrow) double[kCapacity]();
    steps_ = new (std::nothrow) double[kCapacity]();
    // The destructor does not run when a constructor throws, so the array that did get allocated
    // is freed here; delete[] on the null one does nothing.
    if (remaining_ == nullptr || steps_ == nullptr) {
        delete[] remaining_;
        delete[] steps_;
        throw MemoryExhausted();
    }
}

ETA::~ETA()
{
    delete[] remaining_;
    delete[] steps_;
}

void ETA::AddSample(double remaining, double step)
{
    if (count_ < kCapacity) {
        ++count_;
    } else {
        start_ = (start_ + 1) % kCapacity;
    }
    // While the ring fills, start_ stays 0 and slots 0 to 4 are used in turn. The sixth sample
    // moves start_ to 1 and lands in slot (1 + 5 - 1) % 5 = 0, over the oldest.
    const int32_t slot = (start_ + count_ - 1) % kCapacity;
    remaining_[slot] = remaining;
    steps_[slot] = step;
}

int ETA::Estimate(double& seconds) const
{
    seconds = 1e30;
    if (count_ < 2) {
        return 0;
    }
    double sum = 0.0;
    // Starts at 1 because the oldest sample's step covers time before that sample was taken.
    for (int32_t i = 1; i < count_; ++i) {
        sum += steps_[(start_ + i) % kCapacity];
    }
    if (sum == 0.0) {
        return 0;
    }
    const double newest = remaining_[(start_ + count_ - 1) % kCapacity];
    // Remaining amounts 100, 90, 80 with steps of 1 give a rate of 20 / 2 = 10 and an estimate of
    // 80 / 10 = 8 seconds.
    const double rate = (remaining_[start_] - newest) / sum;
    // The negated form also rejects a NaN rate, which a plain rate <= 0.0 would let through.
    if (!(rate > 0.0)) {
        return 0;
    }
    seconds = newest / rate;
    return 1;
}
