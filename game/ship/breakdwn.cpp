/*
 * Moves a ship's systems between damage and working order and carries breakdowns through to the
 * loss of the ship. The repair callbacks share one clock test per resource, lastRepair against
 * repairRate over damage-control capacity, and except for the shield group's own step they hand
 * the work to resourceRepairStep, which also switches a recovered system back on. Breakdown risk
 * gathers until shipBreakdownRoll spends it. shipBreakDown and shipEjectWarpCore both set
 * kShip2BrokenDown, which bars a second run, and leave the ending to a queued event whose handle
 * sits in breakdownEvent.
 */
#include "game/ship/breakdwn.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/ai/motion/rmotion.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/tasks/shipqueries.h"
#include "engine/object.h"
#include "game/qvnet/session.h"
#include "game/script/dialog.h"
#include "game/base/clock.h"
#include "game/base/eventq.h"
#include "game/base/random.h"
#include "game/ship/damage.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_death.h"
#include "game/ship/ship_module.h"
#include "game/ship/special.h"
#include "game/ship/tractor.h"
#include "game/space/location.h"
#include "zwk/debug.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/sound/soundfx.h"

namespace {

// Ships within this range of a friendly base are repaired faster.
constexpr double kBaseRepairRange = 5000.0;
constexpr int kBaseRepairFactor = 4;
// A breakdown shakes the ship this long (seconds) and knocks every healthy system down to here.
constexpr double kJoltSeconds = 5.0;
constexpr float kJoltFloor = 0.85f;
// A ship the crew reports on (a launched probe or core, flag word bit).
constexpr uint32_t kShipReportable = 0x200000;
// Crew report row of a system repaired to full.
constexpr int kRowRepaired = 2;

bool operational(const Resource* r)
{
    return (r->flags & kResOperational) != 0;
}

// The parent runs, or the resource was running before it failed.
bool wants_on(const Resource* r)
{
    // resourceAncestorActive judges its own argument by the resume bit alone, so a parent that is
    // online without that bit has to be asked for separately.
    return (r->flags & kResResume) != 0 || (r->parent != nullptr && resourceIsOnline(r->parent)) ||
           resourceAncestorActive(r->parent) != 0;
}

bool powerable(const Resource* r)
{
    return r->ship != nullptr && resourceGetPowerLow(r) <= static_cast<float>(GetTotalGeneratorOutput(r->ship));
}

void activate_quietly(Resource* r)
{
    // The earlier setting is put back rather than cleared, so a caller that had already silenced
    // reports stays silenced.
    const int was = shipGetReportSuppression();
    shipSetReportSuppression(1);
    resourceActivate(r);
    shipSetReportSuppression(was);
}

float capacity_of(const Resource* r)
{
    // Zero means no repair at all; callers test for it before step_due divides by it.
    return r->ship != nullptr ? r->ship->dcCapacity : 0.0f;
}

// The timed wait of one repair step; true when the step is due (lastRepair is then now).
bool step_due(Resource* r, float capacity, uint32_t now)
{
    const float elapsed = static_cast<float>(now) - r->lastRepair;
    // A repairRate of 2000 with capacity 4 makes a step due every 500 ms; after 300 ms repairTime
    // reads 200. A late call still earns a single step, because lastRepair jumps to now.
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
    // A destroyed system uses up its turn without gaining anything, since lastRepair has already
    // moved.
    return (r->flags & kResDestroyed) == 0 ? resourceRepairStep(r, 0.01f) : 0;
}

// The energy a warp core holds: the hull class times the core's maximum output (at least 1).
float core_energy(const Ship* ship)
{
    const float output = ship->generators[0] != nullptr ? GetGeneratorMaxOutput(ship->generators[0]) : 0.0f;
    return ship->hullClass * std::max(output, 1.0f) * 1e-12f;
}

// The core goes dead: no more output, the Warp system destroyed.
void kill_core(Ship* ship)
{
    if (ship->generators[0] != nullptr) {
        ship->generators[0]->output = 0.0f;
    }
    resourceDestroyCore(ship->warp);
}

// A countdown that is not a number, or negative, runs out at once.
float countdown_seconds(float seconds)
{
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

uint32_t countdown_ms(float seconds)
{
    // The cap keeps the product inside 32 unsigned bits: 4.0e6 s gives 4,000,000,000 ms, below
    // 4,294,967,295. The value must already have passed countdown_seconds, as a negative one would
    // wrap round.
    return static_cast<uint32_t>(std::lround(std::min(seconds, 4.0e6f) * 1000.0f));
}

// The breach at the end of the countdown.
void breach(void* data)
{
    Ship* ship = *static_cast<Ship**>(data);
    // The event has fired, so its handle is dropped first; a kept one would name an event that is
    // gone.
    ship->breakdownEvent = nullptr;
    kill_core(ship);
    shipDestroy(ship);
}

// The ejected core's own end: it explodes.
void core_blows(void* data)
{
    Ship* core = *static_cast<Ship**>(data);
    core->breakdownEvent = nullptr;
    shipHulkify(core, 1.0f);
}

// Finds the letters "base" anywhere in the name, whatever their case, so "Starbase 12" counts and
// so would "Database".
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

// Walks from the resource up to the root. The resource itself counts through its resume bit but
// not for being online, while its ancestors count through either. Null gives 0.
int resourceAncestorActive(const Resource* resource)
{
    for (const Resource* r = resource; r != nullptr; r = r->parent) {
        if ((r->flags & kResResume) != 0 || (r != resource && resourceIsOnline(r))) {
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
    if (canPower && !resourceIsOnline(r) && wants_on(r)) {
        if (!operational(r)) {
            resourceSetOperative(r);
        }
        // The flag is read again because activation must wait until resourceSetOperative has
        // really set it.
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
    // Noted before the step, so that coming back on can be told from having run all along; just
    // that change cancels the pending event.
    const bool wasOnline = resourceIsOnline(resource);
    const int result = timed_step(resource);
    Ship* ship = resource->ship;
    if (!wasOnline && resourceIsOnline(resource) && ship != nullptr && ship->lifeSupportEvent != nullptr) {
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
            // A facing at exactly 1.0 is counted without calling timed_step, so it takes no step.
            // The others each wait on their own lastRepair.
            whole += f->efficiency == 1.0f || timed_step(f) == 1 ? 1 : 0;
        }
    }
    // Until the group's own step is due the answer is 0, even with every facing whole.
    if (!step_due(s, capacity, now)) {
        return 0;
    }
    if (s->efficiency >= 1.0f) {
        ++whole;
    } else {
        // The gain grows with repairRate just as the wait does, so the rate cancels out: at
        // capacity 4 and modifier 1, a rate of 2000 adds 0.002 each 500 ms and a rate of 4000 adds
        // 0.004 each 1000 ms.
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
        // Efficiencies 1.0 and 0.5 with modifiers 1.0 and 0.5 weigh 1 and 2, giving (1.0 + 1.0) /
        // 3, about 0.67. Zero modifiers were skipped above because they cannot be divided by.
        const double w = 1.0 / c->damageModifier;
        sum += c->efficiency * w;
        weights += w;
    }
    return weights != 0.0 ? static_cast<float>(sum / weights) : 0.0f;
}

float shipBreakdownRoll(Ship* ship)
{
    if (ship == nullptr) {
        return 0.0f;
    }
    // A risk of 0.3 against a draw of 0.1 leaves 0.2 and breaks the ship down; a draw of 0.3 or
    // more leaves nothing.
    const float excess = ship->breakdownRisk - randomFloat(1.0f);
    if (excess > 0.0f) {
        shipBreakdownJolt(ship);
    }
    // Cleared after the jolt, so risk added while the jolt runs is wiped as well.
    ship->breakdownRisk = 0.0f;
    return excess > 0.0f ? excess : 0.0f;
}

void shipBreakdownJolt(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    shipFreeSpecialObjects(ship);
    BuffetShip(ship, kJoltSeconds);
    debug_print("%s has broken down!  Everyone on the bridge, lean to the left!\n", ship->name);
    if (ship->impulse != nullptr) {
        resourceSetDesiredOutput(ship->impulse, 0.0f);
        for (float& v : ship->velocity) {
            v = 0.0f;
        }
    }
    for (int32_t i = 0; i < ship->resourceCount && ship->resources != nullptr; ++i) {
        Resource* r = ship->resources[i];
        if (r == nullptr || !(r->efficiency > kJoltFloor) || (r->flags & kResImmuneProjectiles) != 0 ||
            r->damageCallback == nullptr || r->damageModifier == 0.0f) {
            continue;
        }
        // Divided by the modifier so that a callback which multiplies by it lands on the floor:
        // from 1.0 with modifier 0.5 the call passes 0.3, and 0.3 x 0.5 takes off 0.15.
        r->damageCallback(r, 0, (r->efficiency - kJoltFloor) / r->damageModifier);
    }
    if (ship->tractorTarget != nullptr || ship->tractoredBy != nullptr) {
        tractorRelease(ship);
    }
}

void shipBreakDown(Ship* ship, int keepWarp, float seconds)
{
    if (ship == nullptr || (ship->flags2 & kShip2BrokenDown) != 0) {
        return;
    }
    shipDecloak(ship, 0);
    ship->coreEnergy = core_energy(ship);
    if (keepWarp == 0) {
        kill_core(ship);
    }
    const float wait = countdown_seconds(seconds);
    timeSetMissionDeadline(wait);
    // The queue frees its event data, so it gets a small block holding the ship pointer and never
    // the ship itself.
    auto* data = static_cast<Ship**>(std::malloc(sizeof(Ship*)));
    if (data != nullptr) {
        *data = ship;
        ship->breakdownEvent =
            eventQueueAdd(breach, data, countdown_ms(wait), __FILE__, __LINE__);
    }
    ship->flags2 |= kShip2BrokenDown;
    if (ship != shipGetPlayer() && spaceIsCurrentSystem(ship->quadrant, ship->sector, ship->system) != 0) {
        sfxQueueSpeech(2, 256, "sci01", nullptr, nullptr, -1.0f, 5.0f, 5, nullptr, 0);
    }
}

void shipEjectWarpCore(Ship* ship, float seconds)
{
    if (ship == nullptr) {
        return;
    }
    // Tested ahead of the broken-down flag because shipBreakDown checks that flag for itself.
    if (ship->warpCore == nullptr || ship->warpCore[0] == '\0') {
        debug_print("%s has no warp core to eject: it breaches.\n", ship->name);
        shipBreakDown(ship, 0, seconds);
        return;
    }
    if ((ship->flags2 & kShip2BrokenDown) != 0) {
        return;
    }
    shipDecloak(ship, 0);
    const Vec3 at = ship->model != nullptr ? ship->model->position : Vec3{};
    // An unknown file would load as the camera pseudo-ship: only a catalogued core is made.
    Ship* core = shipCatalogFind(ship->warpCore) >= 0 ? loadShipSystems(ship->warpCore, at.x, at.y, at.z) : nullptr;
    // Apart from the cloak the ship is unchanged here: it keeps its core and is not marked, so a
    // failed load leaves it able to try again.
    if (core == nullptr) {
        dialogMultimediaMessage("Game", "Couldn't load warpCore object", "empty");
        debug_print("shipEjectWarpCore: couldn't load %s\n", ship->warpCore);
        return;
    }
    if (netIsMultiplayer() != 0) {
        shipSetNetId(core, shipNewNetId());
        netInitShipMotion(core);
        netSendShipCreated(core);
    }
    core->launcher = ship;
    core->flags &= ~kShipReportable;
    if (ship->model != nullptr && core->model != nullptr) {
        core->model->orientation = ship->model->orientation;
        // The core starts 300 units below the ship, with a small random drift around zero on each
        // axis.
        objSetPosition(core->model, at.x, at.y - 300.0f, at.z);
        objSetLocalVelocity(core->model, randomFloat(0.5f) - 0.25f, randomFloat(0.5f) - 0.25f,
                            randomFloat(0.5f) - 0.25f);
    }
    core->coreEnergy = core_energy(ship);
    // The ejected energy leaves the ship's account, with 0 as the floor for a ship that had less
    // recorded.
    ship->coreEnergy = std::max(ship->coreEnergy - core->coreEnergy, 0.0f);
    kill_core(ship);
    auto* data = static_cast<Ship**>(std::malloc(sizeof(Ship*)));
    if (data != nullptr) {
        *data = core;
        core->breakdownEvent =
            eventQueueAdd(core_blows, data, countdown_ms(countdown_seconds(seconds)), __FILE__, __LINE__);
    }
    ship->flags2 |= kShip2BrokenDown;
    if (ship == shipGetPlayer()) {
        sfxQueueSpeech(2, 256, "eng04", nullptr, nullptr, -1.0f, 5.0f, 5, nullptr, 0);
    }
}

// Treats the two as independent chances of which at least one comes true: 0.5 and 0.2 give 0.5 +
// 0.2 - 0.1 = 0.6. With both between 0 and 1 the result stays there too. The ship must not be
// null.
void shipAddBreakdownRisk(Ship* ship, double p)
{
    const double r = ship->breakdownRisk;
    ship->breakdownRisk = static_cast<float>(r + p - r * p);
}
