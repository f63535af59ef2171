/*
 * Closes the gap between a damaged resource's efficiency and its maximum, and turns the player's
 * gunnery angles into a direction vector. For repair, the weight sum over a list is taken first
 * and its reciprocal passed as scale, so the tree and list passes hand out capacity in proportion
 * to each resource's dcProportion. The tree passes and the repair by name both end in one helper
 * that clamps and passes part of the gain to direct children. The gunnery part works from angles,
 * rates and commands kept in the ship, so each call continues from the last.
 */
#include "game/ship/ship_repair.h"

#include <algorithm>
#include <cmath>

#include "engine/math.h"
#include "engine/object.h"
#include "game/ship/damage.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ui/options.h"

namespace {

// Radians per second squared: from rest an axis needs about 0.68 seconds to reach the limit of
// 0.838.
constexpr float kRateStep = 1.241f;
constexpr float kRateLimit = 0.838f;
constexpr float kTwoPi = 6.28318530717958647692f;

// A resource at exactly 0 does not count, so it takes no share and the timed repair never revives
// it; only a repair by name can lift it from 0.
bool damaged(const Resource* r)
{
    return r->efficiency > 0.0f && r->efficiency < r->maxEfficiency;
}

float repairShare(const Resource* r)
{
    return r->damageParams != nullptr ? r->damageParams->repairShare : 0.0f;
}

// Raises the resource by amount x its modifier, then shares the amount with its living children.
void repairBy(Resource* r, float amount)
{
    // The children get the raw amount, not the parent's modified gain, and only one level down.
    // With amount 10, a parent modifier of 0.5 and a child of share 0.2 and modifier 0.5, the
    // parent gains 5 and the child 1.
    r->efficiency = std::min(r->efficiency + amount * r->damageModifier, r->maxEfficiency);
    for (int32_t i = 0; i < r->numResources; ++i) {
        Resource* c = r->subresources[i];
        if (c != nullptr && c->efficiency > 0.0f) {
            c->efficiency = std::min(c->efficiency + amount * (repairShare(c) * c->damageModifier), c->maxEfficiency);
        }
    }
}

float weightOf(const Resource* r)
{
    if (r == nullptr) {
        return 0.0f;
    }
    // A parent that is intact or at 0 adds nothing itself, but its children are still searched.
    float sum = damaged(r) ? r->dcProportion : 0.0f;
    for (int32_t i = 0; i < r->numResources; ++i) {
        sum += weightOf(r->subresources[i]);
    }
    return sum;
}

void zeroView(Ship* ship)
{
    for (int i = 0; i < 3; ++i) {
        ship->viewAngles[i] = 0.0f;
        ship->viewRates[i] = 0.0f;
    }
    ship->gunneryCommand[0] = 0.0f;
    ship->gunneryCommand[1] = 0.0f;
}

void setDirection(Ship* ship, float yaw, float pitch)
{
    // A unit vector in the ship's frame: yaw 0 and pitch 0 give +z, yaw of a quarter turn gives
    // +x, and positive pitch points toward -y.
    ship->gunneryView[0] = std::cos(pitch) * std::sin(yaw);
    ship->gunneryView[1] = -std::sin(pitch);
    ship->gunneryView[2] = std::cos(pitch) * std::cos(yaw);
}

}  // namespace

float shipRepairWeightSum(Resource* const* list, int count)
{
    float sum = 0.0f;
    for (int i = count - 1; i >= 0 && list != nullptr; --i) {
        sum += weightOf(list[i]);
    }
    return sum;
}

void shipRepairTree(Resource* resource, float capacity, float dt, float scale)
{
    // Written as negated comparisons so that a NaN is turned away too.
    if (resource == nullptr || !(capacity > 0.0f) || !(dt > 0.0f)) {
        return;
    }
    for (int32_t i = 0; i < resource->numResources; ++i) {
        shipRepairTree(resource->subresources[i], capacity, dt, scale);
    }
    if (damaged(resource)) {
        // Share 2 in a sum of 4 (scale 0.25), with capacity 5 and dt 0.1, gives an amount of 0.25.
        repairBy(resource, resource->dcProportion * capacity * dt * scale);
    }
}

void shipRepairList(Resource* const* list, int count, float capacity, float dt, float scale)
{
    for (int i = count - 1; i >= 0 && list != nullptr; --i) {
        Resource* r = list[i];
        if (r == nullptr) {
            continue;
        }
        shipRepairTree(r, capacity, dt, scale);
        // Damage is tested again on every pass, so a system that has reached its maximum is left
        // out of the later ones.
        shipRepairList(r->subresources, r->numResources, capacity, dt, scale);
    }
}

void shipRepairSingleResource(Ship* ship, const char* name, float amount)
{
    Resource* r = ship != nullptr && name != nullptr ? shipFindResource(ship, name) : nullptr;
    if (r == nullptr || amount < 0.0f || r->efficiency < 0.0f) {
        return;
    }
    repairBy(r, amount);
}

void shipGunneryAxisStep(GunneryAxis& axis, float dt)
{
    if (axis.command > axis.rate) {
        // Stopping at the command keeps the rate from overshooting. With command 0.8 and dt 0.1, a
        // resting axis reaches rate 0.1241 and turns 0.01241 radians.
        axis.rate = std::min(axis.rate + dt * kRateStep, axis.command);
    } else if (axis.command < axis.rate) {
        axis.rate = std::max(axis.rate - dt * kRateStep, axis.command);
    }
    axis.rate = std::clamp(axis.rate, -kRateLimit, kRateLimit);
    // Without a fresh command before the next step the target is 0, so the axis brakes by itself.
    axis.command = 0.0f;
    axis.angle += axis.rate * dt;
}

void shipUpdateGunneryView(Ship* ship, float dt)
{
    if (ship == nullptr) {
        return;
    }
    if (ship != shipGetPlayer()) {
        setDirection(ship, 0.0f, 0.0f);
        return;
    }
    const bool padlock = optionsPadlockIsOn() != 0;
    Ship* target = ship->targetKind == 1 ? ship->targetShip : nullptr;
    // Rates and pending commands are cleared as well, so the view starts from rest, looking ahead,
    // when it is next used.
    if ((ship->flags2 & kShip2GunneryView) == 0 || (padlock && target == nullptr)) {
        zeroView(ship);
        setDirection(ship, 0.0f, 0.0f);
        return;
    }
    float& yaw = ship->viewAngles[0];
    float& pitch = ship->viewAngles[1];
    if (padlock) {
        zeroView(ship);
        if (ship->model != nullptr && target->model != nullptr) {
            const Vec3 d{target->model->position.x - ship->model->position.x,
                         target->model->position.y - ship->model->position.y,
                         target->model->position.z - ship->model->position.z};
            Vec3 p;
            matTransformTransposed(p, ship->model->orientation, d);
            // The offset is now in the ship's own axes. A target straight ahead (+z) gives yaw 0,
            // one toward +x gives a quarter turn, and one toward +y gives negative pitch, matching
            // setDirection.
            yaw = static_cast<float>(M_PI / 2.0 - std::atan2(p.z, p.x));
            pitch = -std::atan2(p.y, std::sqrt(p.z * p.z + p.x * p.x));
        }
    } else {
        // The axes are copies, so angle, rate and spent command must all be written back below.
        GunneryAxis yawAxis{yaw, ship->viewRates[0], ship->gunneryCommand[0]};
        GunneryAxis pitchAxis{pitch, ship->viewRates[1], ship->gunneryCommand[1]};
        shipGunneryAxisStep(yawAxis, dt);
        shipGunneryAxisStep(pitchAxis, dt);
        yaw = yawAxis.angle;
        ship->viewRates[0] = yawAxis.rate;
        ship->gunneryCommand[0] = yawAxis.command;
        pitch = pitchAxis.angle;
        ship->viewRates[1] = pitchAxis.rate;
        ship->gunneryCommand[1] = pitchAxis.command;
    }
    if (yaw > kTwoPi) {
        yaw -= kTwoPi;
    } else if (yaw < -kTwoPi) {
        yaw += kTwoPi;
    }
    if (pitch > ship->maxGunneryAngle) {
        // Dropping the rate at the stop lets an opposite command take effect at once. A padlocked
        // target beyond the limits leaves the view resting at the nearer one.
        pitch = ship->maxGunneryAngle;
        ship->viewRates[1] = 0.0f;
    } else if (pitch < ship->minGunneryAngle) {
        pitch = ship->minGunneryAngle;
        ship->viewRates[1] = 0.0f;
    }
    setDirection(ship, yaw, pitch);
}

double shipGetScanRange(const Ship* ship)
{
    switch (ship != nullptr ? ship->scanRange : 2) {
    case 0:
        return 7500.0;
    case 1:
        return 20000.0;
    case 3:
        return 500000.0;
    case 4:
        return 50000000.0;
    default:
        return 100000.0;
    }
}
