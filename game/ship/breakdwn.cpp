#include "game/ship/breakdwn.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "game/ai/targeting/rpower.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/qvnet/session.h"
#include "game/shell/clock.h"
#include "game/shell/eventq.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/sound/soundfx.h"

namespace {

// Ships within this range of a friendly base are repaired faster.
constexpr double kBaseRepairRange = 5000.0;
constexpr int kBaseRepairFactor = 4;
// Crew report row of a system repaired to full.
constexpr int kRowRepaired = 2;

bool online(const Resource* r)
{
    return (r->flags & kResOnline) != 0;
}

bool operational(const Resource* r)
{
    return (r->flags & kResOperational) != 0;
}

// The parent runs, or the resource was running before it failed.
bool wants_on(const Resource* r)
{
    return (r->flags & kResResume) != 0 || (r->parent != nullptr && online(r->parent)) ||
           resourceAncestorActive(r->parent) != 0;
}

bool powerable(const Resource* r)
{
    return r->ship != nullptr && resourceGetPowerLow(r) <= static_cast<float>(GetTotalGeneratorOutput(r->ship));
}

void activate_quietly(Resource* r)
{
    const int was = shipGetReportSuppression();
    shipSetReportSuppression(1);
    resourceActivate(r);
    shipSetReportSuppression(was);
}

float capacity_of(const Resource* r)
{
    return r->ship != nullptr ? r->ship->dcCapacity : 0.0f;
}

// The timed wait of one repair step; true when the step is due (lastRepair is then now).
bool step_due(Resource* r, float capacity, uint32_t now)
{
    const float elapsed = static_cast<float>(now) - r->lastRepair;
    const float period = r->repairRate / capacity;
    if (elapsed < period) {
        r->repairTime = period - elapsed;
        return false;
    }
    r->lastRepair = static_cast<float>(now);
    return true;
}

int timed_step(Resource* r)
{
    const float capacity = capacity_of(r);
    if (capacity == 0.0f || !step_due(r, capacity, timeGetMs())) {
        return 0;
    }
    return (r->flags & kResDestroyed) == 0 ? resourceRepairStep(r, 0.01f) : 0;
}

bool has_base_text(const char* name)
{
    char lower[sizeof(Ship{}.displayName)];
    size_t i = 0;
    for (; name[i] != '\0' && i + 1 < sizeof lower; ++i) {
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    }
    lower[i] = '\0';
    return std::strstr(lower, "base") != nullptr;
}

}  // namespace

int resourceAncestorActive(const Resource* resource)
{
    for (const Resource* r = resource; r != nullptr; r = r->parent) {
        if ((r->flags & kResResume) != 0 || (r != resource && online(r))) {
            return 1;
        }
    }
    return 0;
}

int resourceRepairStep(Resource* r, float amount)
{
    if (r == nullptr) {
        return 0;
    }
    const bool canPower = powerable(r);
    const float before = r->efficiency;
    r->efficiency = std::max(r->efficiency + amount * r->damageModifier, 0.0f);
    if (r->efficiency != before) {
        sfxResourceReport(r, before, r->efficiency);
    }
    if (canPower && !online(r) && wants_on(r)) {
        if (!operational(r)) {
            resourceSetOperative(r);
        }
        if (operational(r)) {
            activate_quietly(r);
            r->flags |= kResResume;
        }
    }
    if (r->efficiency == 1.0f && (r->flags & kResDestroyed) == 0) {
        shipPostSystemMessage(r, kRowRepaired);
    }
    return r->efficiency >= 1.0f ? 1 : 0;
}

int repairDefault(Resource* resource)
{
    return resource != nullptr ? timed_step(resource) : 0;
}

int repairLife(Resource* resource)
{
    if (resource == nullptr) {
        return 0;
    }
    const bool wasOnline = online(resource);
    const int result = timed_step(resource);
    Ship* ship = resource->ship;
    if (!wasOnline && online(resource) && ship != nullptr && ship->lifeSupportEvent != nullptr) {
        eventQueueRemove(ship->lifeSupportEvent);
        ship->lifeSupportEvent = nullptr;
    }
    return result;
}

int repairShields(Resource* s)
{
    if (s == nullptr) {
        return 0;
    }
    const float capacity = capacity_of(s);
    if (capacity == 0.0f) {
        return 0;
    }
    const uint32_t now = timeGetMs();
    int whole = 0;
    if (operational(s)) {
        for (int32_t i = 0; i < s->numResources; ++i) {
            Resource* f = s->subresources[i];
            if (f == nullptr) {
                continue;
            }
            whole += f->efficiency == 1.0f || timed_step(f) == 1 ? 1 : 0;
        }
    }
    if (!step_due(s, capacity, now)) {
        return 0;
    }
    if (s->efficiency >= 1.0f) {
        ++whole;
    } else {
        s->efficiency = std::clamp(s->efficiency + s->repairRate * 1e-6f * s->damageModifier, 0.0f, 1.0f);
        whole += s->efficiency >= 1.0f ? 1 : 0;
    }
    if (!operational(s) && wants_on(s) && powerable(s)) {
        resourceActivate(s);
    }
    return whole == s->numResources + 1 ? 1 : 0;
}

int shipRepairFactor(const Ship* ship)
{
    if (ship == nullptr || netBasesRepair() == 0 || has_base_text(ship->displayName)) {
        return 1;
    }
    for (Ship* other = shipNext(nullptr); other != nullptr; other = shipNext(other)) {
        if (other != ship && other->race == ship->race && has_base_text(other->displayName) &&
            DistanceBetweenShips(ship, other) <= kBaseRepairRange) {
            return kBaseRepairFactor;
        }
    }
    return 1;
}

float resourceGroupCondition(const Resource* resource)
{
    double sum = 0.0;
    double weights = 0.0;
    for (int32_t i = 0; resource != nullptr && i < resource->numResources; ++i) {
        const Resource* c = resource->subresources[i];
        if (c == nullptr || (c->flags & kResMarker) != 0 || c->damageModifier == 0.0f) {
            continue;
        }
        const double w = 1.0 / c->damageModifier;
        sum += c->efficiency * w;
        weights += w;
    }
    return weights != 0.0 ? static_cast<float>(sum / weights) : 0.0f;
}

void shipBreakDown(Ship* ship, Resource*, float)
{
    if (ship != nullptr) {
        ship->flags2 |= kShip2BrokenDown;
    }
}

void shipEjectWarpCore(Ship*, float) {}

void shipBreakdownRoll(Ship* ship)
{
    if (ship != nullptr) {
        // What a breakdown breaks is not built yet; the roll spends the risk.
        ship->breakdownRisk = 0.0f;
    }
}

void shipAddBreakdownRisk(Ship* ship, double p)
{
    const double r = ship->breakdownRisk;
    ship->breakdownRisk = static_cast<float>(r + p - r * p);
}
