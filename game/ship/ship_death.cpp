/*
 * Carries a ship through being disabled, dying, drifting as a burning hulk and finally blowing up.
 * shipExplode only starts a death clock; shipHulkify makes the ship a neutral hulk that either
 * explodes at once or burns through a chain of timed events; shipBlowUpShared settles the random
 * seed between machines and hands over to shipBlowUp, which makes the explosion and marks the ship
 * deleted. Timed events hold a bare ship pointer, so each looks the ship up in the live list
 * before using it. While a shared seed is pushed, the number and order of random draws must be the
 * same on every machine.
 */
#include "game/ship/ship_death.h"
#include "game/ship/ship_player.h"

#include "engine/object.h"
#include "game/qvnet/session.h"
#include "game/scene/debris.h"
#include "game/scene/fire.h"
#include "game/scene/lw.h"
#include "game/base/eventq.h"
#include "game/script/handles.h"
#include "game/ship/report.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship_messages.h"
#include "game/ship/shot.h"
#include "game/base/random.h"
#include "game/ship/damage.h"
#include "game/ship/damage_stats.h"
#include "game/ship/escort.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/team.h"
#include "zwk/debug.h"
#include "zwk/text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint64_t kResEssential = 0x2000;
constexpr uint32_t kShipExploded = 0x80;

// A burning hulk loses a marker system every so often (ms).
constexpr uint32_t kBurnStepMs = 1750;
// The final blast's area damage reaches this far per unit of explosion energy.
constexpr float kBlastReach = 40.6452f;
constexpr float kPi = 3.14159265358979f;
constexpr int kFinalExplosionSound = 114;

// The burn of a hulk, owned by its timed event.
struct HulkBurn {
    Ship* ship;
    // Index of the marker the next step destroys; it counts down to 0.
    int marker;
    // Nonzero when shipHulkify was given a negative chance: the hulk then stays instead of
    // exploding by chance or by a later timer, unless it is the player's ship.
    int forced;
};

// The ship is still in the list and not destroyed (a timed step may outlive it).
bool still_here(const Ship* ship)
{
    // Compares addresses only and reads the flags through the list's own entry, so a pointer to a
    // freed ship is not followed.
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (s == ship) {
            return (s->flags & kShipDestroyed) == 0;
        }
    }
    return false;
}

// A report with message kind 0 and no system is waiting or speaking.
bool ship_message_queued()
{
    for (const CrewReport* q = shipReportQueueHead(); q != nullptr; q = q->next) {
        if (q->row == 0 && q->system == nullptr) {
            return true;
        }
    }
    return false;
}

// The ship's death or disabled message record as a crew report of kind 0 without a system.
void post_ship_message(const Ship* ship, int record)
{
    // Parts 0, 1 and 2 of a record are the speaker, the spoken line and the voice file's name
    // without its extension.
    const char* speaker = shipGetMessageText(ship, record, 0);
    const char* line = shipGetMessageText(ship, record, 1);
    const char* voice = shipGetMessageText(ship, record, 2);
    // The message is dropped, not delayed, when another ship message is still in the queue.
    if ((speaker == nullptr && line == nullptr && voice == nullptr) || ship_message_queued()) {
        return;
    }
    char subtitle[512];
    std::snprintf(subtitle, sizeof subtitle, "%s:  %s", speaker != nullptr ? speaker : "", line != nullptr ? line : "");
    char file[272];
    std::snprintf(file, sizeof file, "%s.msf", voice != nullptr ? voice : "");
    crewReportPost(nullptr, 0, voice != nullptr ? file : nullptr, subtitle);
}

// Area damage to every other ship from the ship's model.
void blast(Ship* ship, float amount, float reach)
{
    // A ship with no core energy makes no blast.
    if (ship->model == nullptr || amount <= 0.0f) {
        return;
    }
    const float at[3] = {ship->model->position.x, ship->model->position.y, ship->model->position.z};
    shipBlastDamageAll(at, amount, reach, ship, nullptr, ship, 3, 0);
}

// Debris thrown from a random marker system: along the model's forward axis, nine pieces.
void throw_debris(Ship* ship)
{
    if (ship->markerCount <= 0 || ship->markers == nullptr || ship->junk == nullptr || ship->model == nullptr) {
        return;
    }
    const int index = static_cast<int>(randomFloat(static_cast<float>(ship->markerCount)));
    // The index is held to the last marker in case the draw returns its upper bound.
    Resource* marker = ship->markers[index < ship->markerCount ? index : ship->markerCount - 1];
    Vec3 where{};
    if (marker != nullptr && marker->modelPartCentres != nullptr && marker->modelPartCount > 0) {
        where = Vec3{marker->modelPartCentres[0][0], marker->modelPartCentres[0][1], marker->modelPartCentres[0][2]};
    }
    const Vec3 along{0.0f, 0.0f, ship->radius * 0.1f};
    // The emitter is shared by the debrisEmit calls that follow, so it must be set before the
    // loop.
    debrisSetEmitter(where, along, marker, ship->model);
    for (int piece = 0; piece < kDebrisClasses; ++piece) {
        debrisEmit(piece, 1, ship->radius * 0.25f, 0.7f * kPi, 8.0f, ship);
    }
}

// The last end of a hulk that survived its burn; does nothing if the ship has gone in the
// meantime.
void final_blow(void* data)
{
    Ship* ship = *static_cast<Ship**>(data);
    if (still_here(ship)) {
        shipBlowUpShared(ship);
    }
}

// Destroys one marker and queues the next step, until marker 0 has gone and the hulk's fate is
// decided. With three markers, the steps destroy 2, 1 and 0 at 1750, 3500 and 5250 ms after the
// burn began.
void burn_step(void* data)
{
    const HulkBurn burn = *static_cast<const HulkBurn*>(data);
    Ship* ship = burn.ship;
    if (!still_here(ship)) {
        return;
    }
    // The index is checked again because the ship's markers may have changed since the event was
    // queued.
    if (burn.marker >= 0 && burn.marker < ship->markerCount && ship->markers != nullptr) {
        resourceDestroy(ship->markers[burn.marker], 1);
    }
    // Each step allocates its own record, as the current one belongs to the event now running.
    if (burn.marker >= 1) {
        auto* next = static_cast<HulkBurn*>(std::malloc(sizeof(HulkBurn)));
        if (next != nullptr) {
            *next = HulkBurn{ship, burn.marker - 1, burn.forced};
            eventQueueAdd(burn_step, next, kBurnStepMs, __FILE__, __LINE__);
        }
        return;
    }
    // The player's ship blows up even when forced; any other hulk does so with a chance of 90%
    // unless it was forced.
    if (ship == shipGetPlayer() || (burn.forced == 0 && randomFloat(1.0f) < 0.9f)) {
        shipBlowUpShared(ship);
        return;
    }
    // The hulk stays: dead systems, a dead crew.
    ship->hitPoints = ship->mass * 0.1f;
    resourceListDestroy(ship->resources, ship->resourceCount);
    PeopleTransfer(ship->crew, kPeopleAll, kPeopleDead, 0x7FFFFFFF);
    PeopleTransfer(shipGetMarines(ship), kPeopleAll, kPeopleDead, 0x7FFFFFFF);
    // An unforced hulk that stayed still gets a final explosion, 30 times its burn time later: a
    // hulkBurnMs of 2000 gives 60 seconds.
    if (burn.forced == 0) {
        auto* self = static_cast<Ship**>(std::malloc(sizeof(Ship*)));
        if (self != nullptr) {
            *self = ship;
            const float burnMs = ship->model != nullptr ? ship->hulkBurnMs : 0.0f;
            eventQueueAdd(final_blow, self, static_cast<uint32_t>(30.0f * burnMs), __FILE__, __LINE__);
        }
    }
}

// The burning hulk: markers burn away one by one, the ship tumbles and its blast hurts those near.
void start_burning(Ship* ship, int forced)
{
    if (ship->markerCount > 0) {
        auto* burn = static_cast<HulkBurn*>(std::malloc(sizeof(HulkBurn)));
        if (burn != nullptr) {
            *burn = HulkBurn{ship, ship->markerCount - 1, forced};
            eventQueueAdd(burn_step, burn, kBurnStepMs, __FILE__, __LINE__);
        }
    }
    post_ship_message(ship, kShipDeathRecord);
    if (Object3D* model = ship->model) {
        // Two impulses of up to 0.314 either way about each axis, so together they add at most
        // about 0.628 per axis.
        for (int turn = 0; turn < 2; ++turn) {
            objAddAngularImpulse(model, randomFloat(0.6283185f) - 0.31415927f, randomFloat(0.6283185f) - 0.31415927f,
                                 randomFloat(0.6283185f) - 0.31415927f);
        }
        objAddLocalVelocity(model, randomFloat(100.0f) - 50.0f, randomFloat(100.0f) - 50.0f,
                            randomFloat(100.0f) - 50.0f);
        // With a model radius of 5 and a draw of 4, this is 1500 + 200 = 1700.
        ship->hulkBurnMs = 1500.0f + std::trunc(randomFloat(10.0f) * model->radius * 10.0f);
    }
    // The first blast spends a tenth of the core energy and the rest is left for shipBlowUp: from
    // 1000, a blast of 100 reaching about 4065, then 900 remaining.
    blast(ship, ship->coreEnergy * 0.1f, ship->coreEnergy * kBlastReach * 0.1f);
    ship->coreEnergy *= 0.9f;
    shipDetachEscort(ship, 0);
}

// Weakens and then fails a system, but only one flagged as essential or as going down with the
// ship. Efficiency 0.8 with a damage modifier of 0.25 drops to 0.6; a modifier above 1 would go
// negative, hence the floor at 0.
void disable_system(Resource* r)
{
    if ((r->flags & (kResEssential | kResDisableWithShip)) == 0) {
        return;
    }
    r->efficiency -= r->efficiency * r->damageModifier;
    if (r->efficiency < 0.0f) {
        r->efficiency = 0.0f;
    }
    resourceFail(r, 0);
}

// A hulk whose hull still holds was killed by whoever cut its life support; one whose hull is
// gone, when no one is credited yet, by the first boarding party aboard.
void credit_kill(Ship* ship)
{
    const Resource* hull = ship->hull;
    // A ship without a hull system counts as one whose hull still holds. In this branch the
    // life-support attacker replaces any credit given earlier; the boarding party below only fills
    // an empty one.
    if (hull == nullptr || hull->efficiency != 0.0f) {
        if (ship->lifeSupport != nullptr && ship->lifeSupport->efficiency == 0.0f &&
            ship->lifeSupportAttacker != nullptr) {
            ship->killCredit = ship->lifeSupportAttacker;
        }
    } else if (ship->killCredit == nullptr && ship->boardingParties != nullptr) {
        ship->killCredit = static_cast<const BoardingParty*>(ship->boardingParties)->ship;
    }
}

}  // namespace

// The core-breach sequence needs both the broken-down flag and a sequence of its own; otherwise
// the ordinary explosion is used.
SpriteAnim* shipExplosionSequence(const Ship* ship)
{
    if ((ship->flags2 & kShip2BrokenDown) != 0 && ship->coreBreachType != nullptr) {
        return ship->coreBreachType;
    }
    return ship->explosionType;
}

// Null until the ship is a hulk, even if a credit is already recorded.
Ship* shipGetKillCredit(const Ship* ship)
{
    return ship != nullptr && (ship->flags2 & kShip2Hulk) != 0 ? ship->killCredit : nullptr;
}

// Sets the death clock running and leaves the explosion itself to later steps. The dying flag
// keeps a second call from restarting the clock or counting the kill twice, and a ship named
// "external camera" is exempt.
void shipExplode(Ship* ship)
{
    if (ship == nullptr || textSameNoCase(ship->name, "external camera") || (ship->flags & kShipDying) != 0) {
        return;
    }
    statsMarkKilled();
    ship->deathDuration = 1500.0f;
    ship->deathElapsed = 0.0f;
    ship->deathSinceBlast = 0.0f;
    ship->flags |= kShipDying;
}

void shipBlowUp(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // Remembered in a local, so the pop at the end matches the push whatever happens to the ship's
    // seed in between.
    const bool seeded = ship->explosionSeed != 0;
    if (seeded) {
        // Every machine draws the same explosion.
        randomPushSeed(ship->explosionSeed);
    }
    // Flagged before the blast, so damage code that runs during it already finds this ship
    // exploded and awaiting deletion.
    ship->flags = (ship->flags | kShipDeletePending | kShipExploded) & ~kShipBecomesHulk;
    if (ship->model != nullptr) {
        Object3D* root = ship->animatedModel != nullptr ? ship->animatedModel->root : nullptr;
        const float at[3] = {ship->model->position.x, ship->model->position.y, ship->model->position.z};
        fireAddExplosion(ship->model, root, 0, at, ship->quadrant, ship->sector, ship->system, ship->radius * 0.13f, 1,
                         1, kFinalExplosionSound, shipExplosionSequence(ship));
        throw_debris(ship);
        blast(ship, ship->coreEnergy, ship->coreEnergy * kBlastReach);
    }
    if (seeded) {
        randomPopSeed();
    }
    // Comes last, since the steps above still use the ship and its model.
    shipMarkDeleted(ship);
}

// In multiplayer only the machine that owns the ship goes on: it draws a seed, sends it and then
// explodes with it, while a remote ship is left untouched. In single player the seed stays 0, and
// shipBlowUp draws from the ordinary random sequence.
void shipBlowUpShared(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    ship->explosionSeed = 0;
    if (netIsMultiplayer() != 0) {
        if (netIsRemoteShip(ship) != 0) {
            return;
        }
        ship->explosionSeed = randomGetSeed();
        netSendShipSeed(ship, 1);
    }
    shipBlowUp(ship);
}

// p is the chance of blowing up at once instead of burning. A negative p asks for a hulk: it
// becomes 0, which no draw from 0 upward is below, though small ships and the player's ship still
// explode.
void shipHulkify(Ship* ship, float p)
{
    if (ship == nullptr) {
        return;
    }
    const bool forced = p < 0.0f;
    if (forced) {
        p = 0.0f;
    }
    if ((ship->flags2 & kShip2Hulk) != 0) {
        return;
    }
    statsMarkKilled();
    resourceDeactivate(ship->cloak, 0);
    // Set before the kill is credited and the callbacks run, because shipGetKillCredit answers
    // only for a hulk. The flag also makes a second call return early.
    ship->flags2 |= kShip2Hulk;
    credit_kill(ship);
    ship->flags = (ship->flags & ~(kShipCloaked | kShipDecloaking | kShipCloaking)) | kShipVisible;
    // The player watches the rest of the battle from the death observer.
    shipPlayerDied(ship, 1);
    // Runs before the name, handle and team change, so the handlers still find the ship under its
    // old identity.
    shipCallDiedCallbacks(ship);
    // So large that ordinary hull damage makes no difference while the hulk burns; burn_step later
    // lowers it to a tenth of the mass.
    ship->hitPoints = 1e38f;
    shipSetName(ship, "Hulk");
    std::free(ship->index);
    ship->index = nullptr;
    // A fresh handle: scripts holding the old one no longer reach the hulk, and its death and
    // other handlers do not run again for it.
    interpretRenewShipHandle(ship);
    shipSetTeam(ship, teamGetNeutral());
    const bool seeded = ship->explosionSeed != 0;
    if (seeded) {
        randomPushSeed(ship->explosionSeed);
    }
    // The order matters: a ship of scale 1 or less skips the random draw, and the player's ship
    // explodes whatever the draw gives.
    if (ship->scale <= 1.0f || randomFloat(1.0f) < p || ship == shipGetPlayer()) {
        // The seed is popped before the call, because shipBlowUpShared replaces the ship's seed
        // and shipBlowUp pushes and pops its own.
        if (seeded) {
            randomPopSeed();
        }
        shipBlowUpShared(ship);
        return;
    }
    // Runs with the seed still pushed, so the tumble and drift come out the same wherever the same
    // seed is used.
    start_burning(ship, forced ? 1 : 0);
    if (seeded) {
        randomPopSeed();
    }
}

void shipDisable(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    if ((ship->flags & kShipDisabled) != 0) {
        debug_print("Ship %s already disabled\n", ship->name);
        return;
    }
    debug_print("Ship %s is disabled\n", ship->name);
    ship->flags |= kShipDisabled;
    post_ship_message(ship, kShipDisabledRecord);
    for (int i = 0; i < ship->resourceCount; ++i) {
        Resource* top = ship->resources[i];
        if (top == nullptr) {
            continue;
        }
        disable_system(top);
        // Goes one level down only: the systems and their direct subsystems.
        for (int k = 0; k < top->numResources; ++k) {
            disable_system(top->subresources[k]);
        }
    }
    // Damage control is cut to almost nothing; shipEnable restores it to dcCapacityMax.
    ship->dcCapacity = 0.1f;
    shipCallDisableCallbacks(ship, 1);
}

// Lifts the disabled state and restores damage control. The systems that shipDisable weakened are
// not repaired here.
void shipEnable(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    debug_print("Ship %s no longer disabled\n", ship->name);
    ship->flags &= ~kShipDisabled;
    ship->dcCapacity = ship->dcCapacityMax;
    shipCallDisableCallbacks(ship, 0);
}

// Works from last to first and destroys the subresources before their parent, at any depth. A null
// list or a count of 0 does nothing, and null entries are skipped.
void resourceListDestroy(Resource** resources, int count)
{
    for (int i = count - 1; resources != nullptr && i >= 0; --i) {
        Resource* r = resources[i];
        if (r == nullptr) {
            continue;
        }
        resourceListDestroy(r->subresources, r->numResources);
        resourceDestroyCore(r);
    }
}
