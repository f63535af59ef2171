/*
 * Answers whether a ship system may switch on or be used, and applies damage to it, through
 * functions that fit the callback slots of a Resource. Activation weighs the system's activate
 * program, the cloak, shield suppression and, for groups, the answers of the members; use largely
 * rests on resourceTryUse, which is handed a target's handle. Two jobs carry state on the Ship
 * between calls: useProbe only sets a pending flag for shipLaunchProbe, and lifeSupportOffline
 * queues itself again through life_support_event until the system recovers or nobody healthy is
 * left. Mounts follow their arc group only once shipLinkWeaponMounts has installed the group
 * callbacks.
 */
#include "game/ship/stock_callbacks.h"

#include <cctype>
#include <cstdlib>

#include "game/ai/plans/perception.h"
#include "game/ai/ship_ais.h"
#include "game/ai/targeting/resparams.h"
#include "game/qvnet/session.h"
#include "game/script/dialog.h"
#include "game/script/handles.h"
#include "game/base/eventq.h"
#include "game/base/strings.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/resource_state.h"
#include "game/ship/shield.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_collision.h"
#include "game/ship/ship_death.h"
#include "game/ship/ship_module.h"
#include "game/ship/ship_target.h"
#include "game/ship/weapon.h"
#include "engine/object.h"
#include "game/ui/uisound.h"
#include "zwk/debug.h"
#include "zwk/text.h"

namespace {

// This row and the next share the number 18 without clashing, because post looks each up in the
// report set of the resource it is given.
constexpr int kRowLifeOffline = 18;
constexpr int kRowProbeEmpty = 18;
constexpr int kMaxProbesOut = 5;
constexpr uint32_t kLifeSupportCheckMs = 3000;
constexpr uint32_t kShipReportable = 0x200000;
constexpr uint32_t kBankTractorLink = 0x200;

// One switch for all ships. It is read when shields are asked to come on; setting it does not
// switch off shields that are already up.
int g_shieldsSuppressed = 0;

bool charging(const Resource* r)
{
    return (r->flags & kResCharging) != 0;
}

// A system without a ship counts as not cloaked, so callers may pass r->ship unchecked.
bool cloaked_or_cloaking(const Ship* ship)
{
    return ship != nullptr && (ship->flags & (kShipCloaked | kShipCloaking)) != 0;
}

// The script handle of the ship's current target when it is a ship; 0 otherwise.
unsigned target_handle(const Resource* r)
{
    const Ship* ship = r->ship;
    return ship != nullptr && ship->targetShip != nullptr ? interpretGetShipHandle(ship->targetShip) : 0;
}

// The subresources' activation callbacks with the same value: 1 when any refused.
int act_subresources(Resource* r, int on)
{
    // The loop goes on after a refusal, so every member with a callback hears the value, and a
    // group can answer 1 although some of its members accepted.
    int refused = 0;
    for (int32_t i = 0; i < r->numResources; ++i) {
        Resource* sub = r->subresources[i];
        if (sub->activateCallback != nullptr && sub->activateCallback(sub, on) != 0) {
            refused = 1;
        }
    }
    return refused;
}

// A group without members accepts at once and its program is not run. Otherwise the program runs
// before the cloak is looked at, so its effects stand even when the cloak then refuses. The cloak
// refuses switching off as well as on.
int act_weapon_group(Resource* r, int on)
{
    if (r->numResources == 0) {
        return 0;
    }
    if (resourceRunActivateProgram(r, on) == 0 || cloaked_or_cloaking(r->ship)) {
        return 1;
    }
    return act_subresources(r, on);
}

// The file and line handed on are those of this helper, not of its caller.
void post(Resource* r, Ship* ship, int row)
{
    shipPostReport(resourceFindReportSet(r), ship, r, row, nullptr, __FILE__, __LINE__);
}

// The data is the block lifeSupportOffline allocated, holding the ship's address. The ship's event
// pointer must be cleared before the call below, or lifeSupportOffline would take the running
// event for a pending one and remove it from the queue.
void life_support_event(void* data)
{
    Ship* ship = *static_cast<Ship**>(data);
    // The queue frees this event after the call.
    ship->lifeSupportEvent = nullptr;
    lifeSupportOffline(ship);
}

// Walks the whole ship list. Probes already marked for deletion are left out, so a dying probe
// frees its place before it is gone from the list.
int probes_out(const Ship* ship)
{
    int n = 0;
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (s->launcher == ship && s->isProbe != 0 && (s->flags & kShipDeletePending) == 0) {
            ++n;
        }
    }
    return n;
}

// Weapon groups: switching a group switches every mount below it (markers excepted).
void switch_off_tree(Resource* r)
{
    // The resource passed in is not switched itself, only what lies below it. A marker is skipped
    // together with its whole subtree, and a member is switched before its own members.
    for (int32_t i = 0; i < r->numResources; ++i) {
        Resource* sub = r->subresources[i];
        if ((sub->flags & kResMarker) == 0) {
            resourceDeactivate(sub, 0);
            switch_off_tree(sub);
        }
    }
}

// The same walk as switch_off_tree, parents first, so a group is activated before the mounts under
// it.
void switch_on_tree(Resource* r)
{
    for (int32_t i = 0; i < r->numResources; ++i) {
        Resource* sub = r->subresources[i];
        if ((sub->flags & kResMarker) == 0) {
            resourceActivate(sub);
            switch_on_tree(sub);
        }
    }
}

// A tractor mount stays in use only while the tractor beam is used or coming on.
int tractor_link_check(Resource* r, int, int)
{
    const Resource* beam = r->ship != nullptr ? r->ship->tractorBeam : nullptr;
    // A beam that is only starting counts as used; without that the mount would be stopped in the
    // gap before the beam is in use. A mount with no ship or no beam is left as it is.
    if (beam == nullptr || beam->pendingActivation != nullptr || (beam->flags & (kResInUse | kResUseStarted)) != 0) {
        return 0;
    }
    resourceStopUse(r, 0);
    return 0;
}

// The position here is the index into a bank's arcSystems (Fwd 0, Aft 1, Port 2, Stbd 3), so
// reordering the list would file the groups under other slots.
constexpr const char* kArcPrefixes[4] = {"Fwd", "Aft", "Port", "Stbd"};

// A text shorter than the prefix ends the loop safely within bounds: "Fw" against "Fwd" compares
// its terminator with 'd' and returns false. The casts matter because tolower is undefined for
// negative char values.
bool starts_with_no_case(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix))) {
            return false;
        }
    }
    return true;
}

// Only the start of the name counts: "aft phasers" gives 1, while "Phasers Aft" gives -1.
int arc_of(const char* name)
{
    for (int k = 0; k < 4; ++k) {
        if (starts_with_no_case(name, kArcPrefixes[k])) {
            return k;
        }
    }
    return -1;
}

}  // namespace

int resourceGroupOff(Resource* r, int, int)
{
    switch_off_tree(r);
    return 0;
}

// Activate-pulse slot (resource, starts now, status).
int resourceGroupOnPulse(Resource* r, int startsNow, int)
{
    if (startsNow != 0) {
        return 0;
    }
    switch_on_tree(r);
    return 1;
}

// Power-up slots (resource, status).
int resourceGroupOnPower(Resource* r, int status, int)
{
    if (status != 0) {
        return 0;
    }
    switch_on_tree(r);
    return 1;
}

void shieldsSetSuppressed(int on)
{
    g_shieldsSuppressed = on;
}

int shieldsSuppressed()
{
    return g_shieldsSuppressed;
}

// ---- Activation ----

int actDefault(Resource* r, int on)
{
    if (resourceRunActivateProgram(r, on) == 0) {
        return 1;
    }
    // A system that does not recharge starts empty.
    if (on == 1 && r->chargeRate <= 0.0f && !charging(r)) {
        // Switching off leaves the charge alone, and so does switching on a system whose charging
        // flag is already set.
        r->charge = 0.0f;
    }
    return 0;
}

// Once accepted, a warp setting of 0 becomes 1 and one above the ship's rating is cut to it: with
// maxRatedWarp 8, a stored 9.5 becomes 8 and a stored 5 stays. A refusal leaves the setting
// untouched.
int actWarp(Resource* r, int on)
{
    if (actDefault(r, on) != 0) {
        return 1;
    }
    if (on == 1) {
        if (r->data.f == 0.0f) {
            r->data.f = 1.0f;
        } else if (r->ship != nullptr && r->data.f > r->ship->maxRatedWarp) {
            r->data.f = r->ship->maxRatedWarp;
        }
    }
    return 0;
}

// Suppression blocks only switching on, while a cloak blocks both directions. Both are tested
// before the program runs, unlike in act_weapon_group, so a refusal for either reason has no side
// effects. Shields without facings are accepted without running the program.
int actShields(Resource* r, int on)
{
    if ((on == 1 && g_shieldsSuppressed != 0) || cloaked_or_cloaking(r->ship)) {
        return 1;
    }
    if (r->numResources == 0) {
        return 0;
    }
    if (resourceRunActivateProgram(r, on) == 0) {
        return 1;
    }
    return act_subresources(r, on);
}

int actPhotons(Resource* r, int on)
{
    return act_weapon_group(r, on);
}

int actPhasers(Resource* r, int on)
{
    return act_weapon_group(r, on);
}

// Only the program decides: there is no cloak test, no member is called and the charge is not
// emptied.
int actSpecial(Resource* r, int on)
{
    return resourceRunActivateProgram(r, on) == 0 ? 1 : 0;
}

// Accepts every switch without running the activate program, as does actDamage.
int actCloak(Resource*, int)
{
    return 0;
}

int actDamage(Resource*, int)
{
    return 0;
}

// ---- Use ----

int useDefault(Resource* r, int)
{
    return resourceTryUse(r, 0, 0);
}

// A weapon still charging refuses before resourceTryUse is called. Having no target is not a
// refusal here; the handle is then 0.
int usePhasers(Resource* r, int)
{
    return charging(r) ? 1 : resourceTryUse(r, target_handle(r), 0);
}

int usePhotons(Resource* r, int allowed)
{
    return usePhasers(r, allowed);
}

int useSpecial(Resource* r, int allowed)
{
    return usePhasers(r, allowed);
}

// Differs from useDefault only in passing 1 as the last argument. The plain wrappers below share
// this call, so a change here reaches all of them.
int useShields(Resource* r, int)
{
    return resourceTryUse(r, 0, 1);
}

int useLife(Resource* r, int allowed)
{
    return useShields(r, allowed);
}

int useShuttle(Resource* r, int allowed)
{
    return useShields(r, allowed);
}

int useECM(Resource* r, int allowed)
{
    return useShields(r, allowed);
}

int useJamming(Resource* r, int allowed)
{
    return useShields(r, allowed);
}

int useBridge(Resource* r, int allowed)
{
    return useShields(r, allowed);
}

int useImpulse(Resource* r, int allowed)
{
    return useShields(r, allowed);
}

int useDisabler(Resource* r, int allowed)
{
    return useShields(r, allowed);
}

// The click comes before the answer is known, so a refused use is heard too.
int useSensors(Resource* r, int)
{
    uiPlayClickSound();
    return resourceTryUse(r, target_handle(r), 0);
}

int useComm(Resource* r, int)
{
    const int refused = resourceTryUse(r, shipGetCommSelectionHandle(r->ship), 1);
    if (refused != 0) {
        shipClearCommSelection(r->ship);
    }
    return refused;
}

int useWarp(Resource* r, int)
{
    const Ship* ship = r->ship;
    // A ship that tows, is towed or is disabled is refused before resourceTryUse is called. A
    // system without a ship skips these tests and goes on with destination 0.
    if (ship != nullptr &&
        (ship->tractorTarget != nullptr || ship->tractoredBy != nullptr || (ship->flags & kShipDisabled) != 0)) {
        return 1;
    }
    // A script never holds an address: the destination record is named to the use procedure by
    // the handle of the ship that holds it, 0 while none is set.
    const unsigned destination = ship != nullptr && ship->warpDestination != nullptr ? interpretGetShipHandle(ship) : 0;
    return resourceTryUse(r, destination, 1);
}

int useTractor(Resource* r, int)
{
    const Ship* ship = r->ship;
    // Unlike a weapon, which would go on with handle 0, the tractor refuses outright when there is
    // no target.
    if (ship == nullptr || ship->targetShip == nullptr) {
        return 1;
    }
    const Ship* player = shipGetPlayer();
    if (player != nullptr && player->cloak != nullptr && (player->flags & kShipCloaked) != 0) {
        return 1;
    }
    return resourceTryUse(r, target_handle(r), 1);
}

// A cloak that does not recharge is emptied by an accepted use, just as actDefault empties such a
// system on activation. A refused use keeps the charge.
int useCloak(Resource* r, int)
{
    const int refused = resourceTryUse(r, 0, 1);
    if (refused == 0 && r->chargeRate <= 0.0f && !charging(r)) {
        r->charge = 0.0f;
    }
    return refused;
}

// Only requests the launch; shipLaunchProbe carries it out and clears the flag. With a target,
// resourceTryUse can refuse; without one it is not asked and the request is always accepted.
int useProbe(Resource* r, int)
{
    Ship* ship = r->ship;
    if (ship != nullptr && ship->targetShip != nullptr && resourceTryUse(r, target_handle(r), 0) != 0) {
        return 1;
    }
    if (ship != nullptr) {
        ship->flags |= kShipProbeLaunchPending;
    }
    return 0;
}

int useTrans(Resource*, int)
{
    return 1;
}

// ---- Damage ----

int damResDamage(Resource*, int, float)
{
    return 0;
}

int damResHull(Resource* r, int mode, float amount)
{
    // After the callbacks a collision bleeds as mode 0, so resourceBleedDamage is not given mode 3
    // from here.
    if (mode == 3) {
        shipCallDamageCallbacks(r->ship, 3, amount, shipGetLastCollider());
        return resourceBleedDamage(r, 0, amount);
    }
    return resourceBleedDamage(r, mode, amount);
}

int damResLife(Resource* r, int mode, float amount)
{
    // The state is taken before the bleed so that only the hit that knocks the system out starts
    // the failure. Later hits on a system already offline neither wound the crew again nor restart
    // the 3-second wait.
    const bool wasOnline = resourceIsOnline(r);
    const int result = resourceBleedDamage(r, mode, amount);
    if (wasOnline && !resourceIsOnline(r) && r->ship != nullptr) {
        lifeSupportOffline(r->ship);
    }
    // An enemy party at work on this system is credited should the crew die of it.
    for (const BoardingParty* p = r->ship != nullptr ? shipGetBoardingParties(r->ship) : nullptr; p != nullptr;
         p = p->next) {
        // Only a party's first target is compared, and it needs someone healthy left. The first
        // match in the list wins; with no match the attacker noted earlier stays. This runs on
        // every hit, not just the one that takes the system offline.
        if (p->targetCount > 0 && PeopleGetQuantity(p->group, kPeopleHealthy) > 0 &&
            textSameNoCase(p->targets[0], r->name)) {
            r->ship->lifeSupportAttacker = p->ship;
            break;
        }
    }
    return result;
}

int damResSensors(Resource* r, int mode, float amount)
{
    // Compares before and after as damResLife does, so the target upkeep runs once, on the hit
    // that takes the sensors offline.
    const bool wasOnline = resourceIsOnline(r);
    const int result = resourceBleedDamage(r, mode, amount);
    if (wasOnline && !resourceIsOnline(r)) {
        shipTargetUpkeep(r->ship);
    }
    return result;
}

int damResShields(Resource* r, int mode, float amount)
{
    if (amount <= 0.0f) {
        return 0;
    }
    if (mode == 0 || mode == 1) {
        const float armour = r->ship != nullptr ? r->ship->armourFactor : 1.0f;
        // Both factors multiply the hit: 100 with armour 0.5 and a modifier of 1.2 reaches the
        // shield as 60. Mode 2 below bleeds the amount unscaled, and other modes do no damage
        // here.
        shieldTakeHit(r, amount * armour * r->damageModifier);
    } else if (mode == 2) {
        resourceBleedDamage(r, mode, amount);
    }
    // Tested after every positive hit whatever its mode; a critical system at exactly zero
    // efficiency blows up the ship.
    if ((r->flags & kResCritical) != 0 && r->efficiency == 0.0f) {
        shipExplode(r->ship);
    }
    return 0;
}

// ---- Life support, boarding, probes ----

void lifeSupportOffline(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // A direct start replaces a pending check: two would wound the crew twice as fast.
    if (ship->lifeSupportEvent != nullptr) {
        eventQueueRemove(ship->lifeSupportEvent);
        ship->lifeSupportEvent = nullptr;
    }
    Resource* life = ship->lifeSupport;
    // An effectiveness of exactly 0.25 is enough. Since the pending check is already gone,
    // returning here is also how the cycle ends after a repair.
    if (life == nullptr || resourceGetEffectiveness(life) >= 0.25f || (ship->flags2 & kShip2Hulk) != 0) {
        return;
    }
    if (shipGetPlayer() != nullptr) {
        post(life, ship, kRowLifeOffline);
    }
    PeopleGroup* crew = ship->crew;
    // With no crew group there is nobody to wound, so the ship is disabled at once and no further
    // check is queued.
    if (crew == nullptr) {
        shipDisable(ship);
        return;
    }
    // The cast drops the fraction: 250 healthy lose 2, while 40 would give 0 and is raised to 1.
    // Without that minimum a crew below 100 would never shrink and the checks would go on without
    // end.
    int n = static_cast<int>(static_cast<float>(crew->counts[kPeopleHealthy]) * 0.01f);
    n = n < 1 ? 1 : n;
    const int moved = PeopleTransfer(crew, kPeopleHealthy, kPeopleWounded, n);
    debug_print("%lu people wounded as a result of life support inactivity.", static_cast<unsigned long>(moved));
    if (crew->counts[kPeopleHealthy] > 0) {
        auto* data = static_cast<Ship**>(std::malloc(sizeof(Ship*)));
        if (data != nullptr) {
            *data = ship;
            // Keeping the event on the ship is what lets a later direct call cancel it. Each pass
            // queues at most one successor, so there is a single chain per ship.
            ship->lifeSupportEvent = eventQueueAdd(life_support_event, data, kLifeSupportCheckMs, __FILE__, __LINE__);
        }
    } else {
        shipDisable(ship);
    }
}

// Here a is the ship to be boarded and b the sender. The tests run in a fixed order and the first
// obstacle found is the answer, so a weak transporter hides a raised shield. A ship checked
// against itself gets 5, being on its own team.
int boardingCheck(Ship* a, Ship* b, Resource** out)
{
    if (out != nullptr) {
        *out = nullptr;
    }
    if (a == nullptr || b == nullptr || (a->flags2 & kShip2Unboardable) != 0 || a->team == b->team) {
        return 5;
    }
    if (GetSensorLevel(b, a, 0) < ResourceTuning().SensorThresholdForTransporters) {
        return 0;
    }
    if (b->transporter == nullptr || marinesTransportStrength(b->transporter, a) < 0.75f) {
        return 3;
    }
    // a's facing that looks toward b, then b's facing toward a.
    const Resource* theirs = shipFacingShield(b, a);
    // A facing blocks only if it exists, is online and holds charge; the same goes for b's own
    // facing below.
    if (theirs != nullptr && resourceIsOnline(theirs) && theirs->charge > 0.0f) {
        return 2;
    }
    // Tested last, so answer 1 means that b's own facing is the only obstacle left. That is the
    // one answer for which out is filled; otherwise it stays null.
    Resource* ours = shipFacingShield(a, b);
    if (ours != nullptr && resourceIsOnline(ours) && ours->charge > 0.0f) {
        if (out != nullptr) {
            *out = ours;
        }
        return 1;
    }
    return 4;
}

void shipLaunchProbe(Ship* ship, float)
{
    if (ship == nullptr) {
        return;
    }
    if (ship->probeName == nullptr || ship->probeName[0] == '\0') {
        debug_print("shipLaunchProbe: %s has no probe class\n", ship->name);
        return;
    }
    // Returns with the pending flag still set, so the request outlasts the cage, whereas the paths
    // below clear it.
    if ((ship->flags2 & (kShip2Caged | kShip2HoldsCage)) != 0) {
        return;
    }
    Resource* probe = ship->probe;
    if (probe == nullptr) {
        ship->flags &= ~kShipProbeLaunchPending;
        return;
    }
    if (ship->probeCount > 0) {
        // At the limit the player gets a message and the stock of probes is not touched.
        if (probes_out(ship) >= kMaxProbesOut) {
            dialogMultimediaMessage(stringsGet("oxb_", 546), stringsGet("oxb_", 545), "empty");
            uiPlayClickSound();
        } else {
            float x = 0.0f;
            float y = 0.0f;
            float z = 0.0f;
            if (ship->model != nullptr) {
                x = ship->model->position.x;
                y = ship->model->position.y;
                z = ship->model->position.z;
            }
            Ship* launched = loadShipSystems(ship->probeName, x, y, z);
            if (launched == nullptr) {
                dialogMultimediaMessage("Game", "Couldn't load probe object", "empty");
            } else {
                // A single-player probe carries no network id, as ships from the loader.
                if (netIsMultiplayer() != 0) {
                    shipSetNetId(launched, shipNewNetId());
                    netInitShipMotion(launched);
                    netSendShipCreated(launched);
                }
                // probes_out recognises a probe by these two fields; without them it would not
                // count towards the limit. The stock goes down only here, after a successful load,
                // so a failed load costs no probe.
                launched->launcher = ship;
                launched->isProbe = 1;
                --ship->probeCount;
                // A probe reports, and shows its name rather than its class.
                launched->flags |= kShipReportable | kShipIdentified;
                if (ship->model != nullptr && launched->model != nullptr) {
                    launched->model->orientation = ship->model->orientation;
                }
                // With no target the probe runs at full speed along the heading copied from the
                // launcher. With one, its speed stays as loaded.
                if (ship->targetShip == nullptr) {
                    launched->speed = launched->maxVelocity;
                }
            }
        }
    } else {
        post(probe, ship, kRowProbeEmpty);
    }
    // Reached whether the launch worked, failed to load, met the limit or found no probes left, so
    // one request gives one attempt.
    ship->flags &= ~kShipProbeLaunchPending;
}

void shipLinkWeaponMounts(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    for (WeaponBank& bank : ship->banks) {
        for (int32_t i = 0; i < bank.mountCount && bank.mounts != nullptr; ++i) {
            WeaponMount& mount = bank.mounts[i];
            // Mounts are matched to resources by name. One without a match is logged and skipped,
            // and the rest of the bank is still linked.
            Resource* r = shipFindResource(ship, mount.name);
            if (r == nullptr) {
                debug_print("Error:  can't find resource %s for shotLocation.\n", mount.name);
                continue;
            }
            mount.resource = r;
            // The resource keeps the mount's address and the mount its bank's, so neither array
            // may be moved or reallocated after linking unless this is run again.
            r->data.p = &mount;
            r->callbacks[kResUseStep] = weaponUseStep;
            mount.index = i;
            mount.bank = &bank;
            if ((bank.flags & kBankTractorLink) != 0) {
                r->callbacks[kResInUseFrame] = tractor_link_check;
            }
            Resource* group = r->parent;
            // By now the mount itself is linked and can be used; it just has no group to switch
            // it.
            if (group == nullptr) {
                debug_print("shipLinkWeaponMounts: %s has no arc group\n", r->name);
                continue;
            }
            const int arc = arc_of(group->name);
            if (arc < 0) {
                debug_print("Unable to establish the bank of %s.\n", r->name);
            } else {
                // Mounts of one arc normally share a parent and store the same pointer again. If
                // two groups in a bank match the same arc, the later one stays.
                bank.arcSystems[arc] = group;
            }
            // Installed even when the arc is unknown, so such a group still switches its mounts.
            // Repeating this for each mount only writes the same functions again.
            group->callbacks[kResDeactivate] = resourceGroupOff;
            group->callbacks[kResPowerLost] = resourceGroupOff;
            group->callbacks[kResActivatePulse] = resourceGroupOnPulse;
            group->callbacks[kResPowerUp] = resourceGroupOnPower;
            group->callbacks[kResPowerUpResume] = resourceGroupOnPower;
        }
    }
}
