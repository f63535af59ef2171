// Systems, weapon banks, engine and power figures, hull and crew services of ships.
#include <algorithm>
#include <cmath>

#include "engine/math.h"
#include "engine/object.h"
#include "game/ai/targeting/rpower.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/ship/damage_stats.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/qvnet/session.h"
#include "game/ship/tractor.h"
#include "game/ship/ship_services.h"
#include "game/ship/weapon.h"
#include "zwk/debug.h"

namespace {

// Finds and fires weapon mounts, reports engine and generator figures, and changes crew, hull and
// tractor state for a ship. System lookups walk the resource tree depth first with one shared
// counter. Single-mount services go through shipBankMount, which turns a bank and mount number
// into a pointer or null before anything is aimed or fired. Engine figures are asked of the ship's
// systems at call time rather than cached here. Experience and restoring pick their people through
// groupOf, and the setters for the crew and marine maximums refuse a sum above the life-form
// limit.
constexpr float kMaxWarpFactor = 9.99f;

// Depth-first walk counting down n; leaves skip marker systems.
Resource* nthLeaf(Resource* r, int& n)
{
    if (r == nullptr) {
        return nullptr;
    }
    if (r->numResources == 0) {
        if ((r->flags & kResMarker) != 0) {
            return nullptr;
        }
        // n is shared by the whole walk and drops by one at each counted leaf; a childless marker
        // uses up no number. With child A holding a0, a1 and child B holding b0, b1, n = 3 falls
        // to 2, 1 and 0 at a0, a1 and b0, so b1 is returned.
        return n-- == 0 ? r : nullptr;
    }
    for (int32_t i = 0; i < r->numResources; ++i) {
        if (Resource* found = nthLeaf(r->subresources[i], n)) {
            return found;
        }
    }
    return nullptr;
}

Resource* nthNode(Resource* r, int& n)
{
    if (r == nullptr) {
        return nullptr;
    }
    // The node is counted before its children, so 0 gives the starting system. Unlike nthLeaf,
    // this walk counts inner nodes and markers too.
    if (n-- == 0) {
        return r;
    }
    for (int32_t i = 0; i < r->numResources; ++i) {
        if (Resource* found = nthNode(r->subresources[i], n)) {
            return found;
        }
    }
    return nullptr;
}

void setMask(Resource* r, uint32_t mask)
{
    if (r == nullptr) {
        return;
    }
    r->attributeMask = mask;
    for (int32_t i = 0; i < r->numResources; ++i) {
        setMask(r->subresources[i], mask);
    }
}

// Fires a checked mount, first aiming it at its stored aim point when asked.
void fireAtAim(Ship* ship, int bank, int mount, bool aim)
{
    if (WeaponMount* m = shipBankMount(ship, bank, mount)) {
        if (aim) {
            // weaponMountFire receives nothing but the mount, so the aim point must be in target
            // before the call. Without aiming, target keeps what was last written to it.
            std::copy(m->aim, m->aim + 3, m->target);
        }
        weaponMountFire(m);
    }
}

PeopleGroup* groupOf(Ship* ship, int which)
{
    if (ship == nullptr) {
        return nullptr;
    }
    return which == 0 ? ship->crew : which == 1 ? shipGetMarines(ship) : nullptr;
}

// Trims a group to at most n members: the dead first, then critical, wounded and healthy.
void trimGroup(PeopleGroup* group, int n)
{
    if (group == nullptr) {
        return;
    }
    // The total includes the dead. With 2 dead, 3 critical, 1 wounded, 10 healthy and n = 12, the
    // excess is 4: both dead and two critical go, the rest stay.
    int excess = PeopleGetQuantity(group, kPeopleAll) - n;
    for (int category : {kPeopleDead, kPeopleCritical, kPeopleWounded, kPeopleHealthy}) {
        if (excess <= 0) {
            break;
        }
        const int take = std::min(excess, group->counts[category]);
        group->counts[category] -= take;
        excess -= take;
    }
}

}  // namespace

Resource* resourceNthLeaf(Resource* system, int n)
{
    // A negative n is stopped here because the countdown tests for exactly 0 and would start below
    // it.
    return n < 0 ? nullptr : nthLeaf(system, n);
}

Resource* resourceNthNode(Resource* system, int n)
{
    return n < 0 ? nullptr : nthNode(system, n);
}

Resource* shipBankLeaf(Ship* ship, int n)
{
    return ship != nullptr ? resourceNthLeaf(ship->weaponBanks[0], n) : nullptr;
}

Resource* shipPhotonsLeaf(Ship* ship, int n)
{
    if (ship == nullptr || ship->photons == nullptr) {
        return nullptr;
    }
    Resource* leaf = resourceNthLeaf(ship->photons, n);
    // Falls back to the photon system itself when there is no n-th leaf, as shipBank4Leaf does
    // with its bank; shipBankLeaf gives null instead.
    return leaf != nullptr ? leaf : ship->photons;
}

Resource* shipBank4Leaf(Ship* ship, int n)
{
    if (ship == nullptr || ship->weaponBanks[4] == nullptr) {
        return nullptr;
    }
    Resource* leaf = resourceNthLeaf(ship->weaponBanks[4], n);
    return leaf != nullptr ? leaf : ship->weaponBanks[4];
}

WeaponMount* shipBankMount(Ship* ship, int bank, int mount)
{
    // Scripts pass these numbers: anything out of range names no mount.
    if (ship == nullptr || bank < 0 || bank >= kShipWeaponBanks) {
        return nullptr;
    }
    const WeaponBank& b = ship->banks[bank];
    if (mount < 0 || mount >= b.mountCount || b.mounts == nullptr) {
        return nullptr;
    }
    return &b.mounts[mount];
}

namespace {

// Carries p one level up the model chain. The turn comes before the shift because position is
// measured in the parent's axes, not the object's own; a direction takes the turn alone.
void step(Vec3& p, const Object3D* o, bool point)
{
    Vec3 turned;
    matTransform(turned, o->orientation, p);
    p = turned;
    if (point) {
        vecAddTo(p, o->position);
    }
}

// Carries a point (or, without translation, a direction) from the mount's model part up through
// the part's ancestors, then through the ship's model, into world coordinates.
void partToWorld(float out[3], const WeaponMount* mount, const float v[3], bool point)
{
    Vec3 p{v[0], v[1], v[2]};
    const Object3D* top = nullptr;
    // For a point (1, 0, 0) on an unrotated part at (0, 0, 5) below an unrotated model at (100, 0,
    // 0), the steps give (1, 0, 5), then (101, 0, 5). As a direction it stays (1, 0, 0).
    for (const Object3D* o = mount->part; o != nullptr; o = o->parent) {
        step(p, o, point);
        top = o;
    }
    const Ship* ship = mount->bank != nullptr ? mount->bank->ship : nullptr;
    // The chain may already end at the ship's model, and applying that twice would misplace the
    // result. Without a part, top is null and v is taken as lying in the model's own axes.
    if (ship != nullptr && ship->model != nullptr && top != ship->model) {
        step(p, ship->model, point);
    }
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

}  // namespace

void shipMountPointToWorld(float out[3], const WeaponMount* mount)
{
    if (out != nullptr && mount != nullptr) {
        partToWorld(out, mount, mount->position, true);
    }
}

void shipMountDirectionToWorld(float out[3], const WeaponMount* mount)
{
    if (out != nullptr && mount != nullptr) {
        partToWorld(out, mount, mount->axis, false);
    }
}

Resource* shipGetBankMountResource(Ship* ship, int mount)
{
    const WeaponMount* m = shipBankMount(ship, 0, mount);
    return m != nullptr ? m->resource : nullptr;
}

Resource* shipGetBank1MountResource(Ship* ship, int mount)
{
    const WeaponMount* m = shipBankMount(ship, 1, mount);
    return m != nullptr ? m->resource : nullptr;
}

Resource* shipGetLastBankMountResource(Ship* ship, int mount)
{
    const WeaponMount* m = shipBankMount(ship, 4, mount);
    return m != nullptr ? m->resource : nullptr;
}

void shipFireBankMount(Ship* ship, int mount)
{
    fireAtAim(ship, 0, mount, true);
}

void shipFireBank1Mount(Ship* ship, int mount)
{
    fireAtAim(ship, 1, mount, true);
}

void shipFireBank4Mount(Ship* ship, int mount)
{
    fireAtAim(ship, 4, mount, false);
}

void shipFireBank1MountAt(Ship* ship, int mount, const float point[3], float value)
{
    WeaponMount* m = shipBankMount(ship, 1, mount);
    if (m == nullptr || point == nullptr) {
        return;
    }
    // Writes target and speed but leaves the stored aim point alone, so a later shipFireBank1Mount
    // does not inherit this point. The speed is not put back here after the shot.
    std::copy(point, point + 3, m->target);
    m->speed = value;
    weaponMountFire(m);
}

void shipFireBankAt(Ship* ship, int bank, const float point[3], const float second[3])
{
    (void)second;
    shipFireWeapon(ship, 0, bank, nullptr, point);
}

void shipToggleBankManualFire(Ship* ship, int bank)
{
    if (ship == nullptr || bank < 0 || bank >= kShipWeaponBanks || ship->weaponBanks[bank] == nullptr) {
        return;
    }
    shipSetBankManualFire(ship, bank, (ship->weaponBanks[bank]->flags & 0x2000) == 0 ? 1 : 0);
}

void shipSetAttributeMasks(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // Clearing comes first, since it would wipe the masks of any of the four systems below that
    // lie in these trees. Each of those then spreads its own bit through its subtree.
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        setMask(ship->resources[i], 0);
    }
    setMask(ship->sensors, 16);
    setMask(ship->security, 32);
    setMask(ship->comm, 64);
    setMask(ship->medical, 128);
}

void shipAddRandomLegendaryOfficer(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // With all eight bits taken the loop below would never end, so this test must stay ahead of
    // it.
    if ((ship->legendary & 0xFFu) == 0xFFu) {
        debug_print("Attempting to add a random legendary officer to\n");
        debug_print("%s, but %s already has the max.\n", ship->name, ship->name);
        return;
    }
    for (;;) {
        const int bit = static_cast<int>(randomFloat(8.0f));
        // Draws again until a free bit comes up: from 0xFB just bit 2 is free, and the result is
        // 0xFF.
        if (bit >= 0 && bit < 8 && (ship->legendary & (1u << bit)) == 0) {
            ship->legendary |= 1u << bit;
            return;
        }
    }
}

double shipImpulseOutputAt(const Ship* ship, float power)
{
    return ship != nullptr && ship->impulse != nullptr ? resourceOutputAtPower(ship->impulse, power) : 0.0;
}

void resourceDestroyExploding(Resource* system)
{
    resourceDestroy(system, 1);
}

double shipImpulsePowerFor(const Ship* ship, float speed)
{
    return ship != nullptr && ship->impulse != nullptr ? resourcePowerForOutput(ship->impulse, speed) : 0.0;
}

// The ship must not be null. Without an impulse system the answer is the ship's own maxVelocity,
// while an impulse system that is offline gives 0. In shipGetTopSpeed a missing impulse system
// gives 0.
double shipGetSpeedCapacity(Ship* ship)
{
    const Resource* impulse = ship->impulse;
    if (impulse == nullptr) {
        return ship->maxVelocity;
    }
    return (impulse->flags & kResOnline) != 0 ? resourceGetOutput(impulse) : 0.0;
}

double shipGetTopSpeed(Ship* ship)
{
    return ship->impulse != nullptr ? resourceGetBestOutput(ship->impulse, 0) : 0.0;
}

double shipGetWarpFactor(Ship* ship)
{
    if (ship == nullptr || ship->warp == nullptr) {
        return 0.0;
    }
    // A reference, so the limit is written back to the warp system: a stored 12 becomes 9.99 there
    // as well as in the result.
    float& factor = ship->warp->data.f;
    if (factor > kMaxWarpFactor) {
        factor = kMaxWarpFactor;
    }
    return factor;
}

double shipGetWarpOutput(const Ship* ship)
{
    return ship != nullptr && ship->warp != nullptr ? resourceGetOutput(ship->warp) : 0.0;
}

double shipGetWarpBestOutput(const Ship* ship)
{
    return ship != nullptr && ship->warp != nullptr ? resourceGetBestOutput(ship->warp, 0) : 0.0;
}

double shipGetCurrentGeneration(const Ship* ship)
{
    double sum = 0.0;
    for (int g = 0; ship != nullptr && g < kShipGenerators; ++g) {
        sum += GetGeneratorOutput(ship->generators[g]);
    }
    return sum;
}

double shipGetTotalGeneration(const Ship* ship)
{
    double sum = 0.0;
    for (int g = 0; ship != nullptr && g < kShipGenerators; ++g) {
        if (ship->generators[g] != nullptr) {
            sum += GetGeneratorMaxOutput(ship->generators[g]);
        }
    }
    return sum;
}

namespace {

// One step through the probes in list order (backward: the other way), wrapping round.
Ship* stepProbe(Ship* ship, Ship* probe, bool forward)
{
    if (ship == nullptr || ship->probe == nullptr) {
        return nullptr;
    }
    Ship* first = nullptr;
    Ship* last = nullptr;
    Ship* before = nullptr;  // the probe met just before the given one
    Ship* after = nullptr;   // the probe met just after it
    bool found = false;
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        // An ejected warp core names its launcher too, but is no probe.
        if (s->launcher != ship || s->isProbe == 0) {
            continue;
        }
        first = first != nullptr ? first : s;
        // Tested before the match below so that the probe is not recorded as its own successor. In
        // the same way, before is read from last before last moves on. With probes A, B, C and B
        // given, before is A and after is C.
        if (found && after == nullptr) {
            after = s;
        }
        if (s == probe) {
            found = true;
            before = last;
        }
        last = s;
    }
    if (probe == nullptr) {
        return forward ? first : last;
    }
    if (!found) {
        if (first != nullptr) {
            debug_print("Probe passed to ship %s not found in probe list\n", ship->name);
        }
        return nullptr;
    }
    if (forward) {
        // No neighbour on that side means the end of the list: after C comes A, and before A comes
        // C. A lone probe is its own neighbour both ways.
        return after != nullptr ? after : first;
    }
    return before != nullptr ? before : last;
}

}  // namespace

Ship* shipNextProbe(Ship* ship, Ship* probe)
{
    return stepProbe(ship, probe, true);
}

Ship* shipPrevProbe(Ship* ship, Ship* probe)
{
    return stepProbe(ship, probe, false);
}

int shipUseTransporter(Ship* ship)
{
    return ship != nullptr ? resourceUse(ship->transporter) : 0;
}

void resourceSetEfficiencyPercent(Resource* system, int n)
{
    if (system == nullptr) {
        return;
    }
    if ((system->flags & kResDestroyed) != 0) {
        debug_print("%s is destroyed, can't repair\n", system->name);
        return;
    }
    n = std::min(n, 100);
    // The call takes a difference, not a target: at efficiency 0.4, n = 75 passes 0.35, and an n
    // below the present value passes a negative amount.
    resourceAddEfficiency(system, static_cast<float>(n) * 0.01f - system->efficiency);
}

void shipReleaseTractorLinks(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // In a multiplayer session tractorRelease is not called for a remote ship; its links to this
    // ship are merely cleared below.
    const auto local = [](const Ship* s) { return netIsMultiplayer() == 0 || netIsRemoteShip(s) == 0; };
    if (local(ship)) {
        tractorRelease(ship);
    }
    if (ship->tractoredBy != nullptr && local(ship->tractoredBy)) {
        tractorRelease(ship->tractoredBy);
    }
    // The partner's link is cleared just when it still points back, so a partner that is now
    // linked to another ship keeps that link.
    if (ship->tractorTarget != nullptr && ship->tractorTarget->tractoredBy == ship) {
        ship->tractorTarget->tractoredBy = nullptr;
    }
    if (ship->tractoredBy != nullptr && ship->tractoredBy->tractorTarget == ship) {
        ship->tractoredBy->tractorTarget = nullptr;
    }
    // Cleared last, because the steps above need both pointers to reach the partners.
    ship->tractorTarget = nullptr;
    ship->tractoredBy = nullptr;
}

void shipHullHeat(Ship* ship, float x)
{
    if (ship == nullptr || x <= 200.0f || ship->hull == nullptr || ship->hull->damageCallback == nullptr) {
        return;
    }
    // Scaled by the frame time so that heat counts by seconds, not frames: 400 in a 0.05 s frame
    // passes 0.01, which is 0.2 per second.
    ship->hull->damageCallback(ship->hull, 2, x * static_cast<float>(mainGetFrameSeconds()) * 0.0005f);
}

void shipApplyRadiation(Ship* ship, float x)
{
    if (ship == nullptr || ship->crew == nullptr) {
        return;
    }
    float c = static_cast<float>(ship->maxCrew) * x;
    if (ship->shields != nullptr) {
        for (const Resource* facing : ship->shieldFacings) {
            if (facing != nullptr && (facing->flags & kResOnline) != 0 && facing->charge != 0.0f) {
                // Each charged online facing takes a sixth of what is left, so the effect
                // compounds: from 60, one facing leaves 50 and two leave about 41.7.
                c -= c / 6.0f;
            }
        }
    }
    statsSetRow(0);
    peopleDamage(ship->crew, c);
}

void shipTransferCrewMarines(Ship* ship, int n)
{
    if (ship == nullptr) {
        return;
    }
    if (ship->crew2 == nullptr) {
        ship->crew2 = peopleNew();
    }
    if (n >= 0) {
        peopleMoveBetweenGroups(ship->crew, ship->crew2, kPeopleHealthy, n);
    } else {
        peopleMoveBetweenGroups(ship->crew2, ship->crew, kPeopleHealthy, -n);
    }
}

float shipGetExperience(Ship* ship, int which)
{
    const PeopleGroup* group = groupOf(ship, which);
    return group != nullptr ? group->experience : 0.0f;
}

void shipSetExperience(Ship* ship, int which, float value)
{
    if (PeopleGroup* group = groupOf(ship, which)) {
        group->experience = value;
    }
}

void shipRestorePeople(int which, Ship* ship)
{
    PeopleGroup* group = groupOf(ship, which);
    if (group == nullptr) {
        return;
    }
    const int a = which == 0 ? ship->maxCrew : ship->maxMarines;
    const int living = PeopleGetQuantity(group, kPeopleAll) - group->counts[kPeopleDead];
    // A group with enough living members is left as it is, wounded included. A maximum of 0 also
    // ends here, which keeps the division below from dividing by zero.
    if (living >= a || a <= 0) {
        return;
    }
    group->counts[kPeopleHealthy] += a - living;
    group->counts[kPeopleDead] = 0;
    PeopleTransfer(group, kPeopleAll, kPeopleHealthy, a);
    // Newcomers count with experience 1: 60 living at 3.0 filled up to 100 give (180 + 40) / 100 =
    // 2.2.
    group->experience = (static_cast<float>(living) * group->experience + static_cast<float>(a - living)) /
                        static_cast<float>(a);
}

int shipSetMaxMarines(Ship* ship, int n)
{
    if (ship == nullptr || n < 0 || n + ship->maxCrew > ship->maxLifeForms) {
        return 0;
    }
    ship->maxMarines = n;
    // Lowering the maximum removes people at once; raising it adds nobody.
    trimGroup(shipGetMarines(ship), n);
    return 1;
}

int shipSetMaxCrew(Ship* ship, int n)
{
    // The test uses the marine maximum, not the marines present. To shift room between the groups,
    // lower one before raising the other: at 400 crew and 100 marines of 500, crew 450 is refused
    // until the marine maximum is 50 or less.
    if (ship == nullptr || n < 0 || n + ship->maxMarines > ship->maxLifeForms) {
        return 0;
    }
    ship->maxCrew = n;
    trimGroup(ship->crew, n);
    return 1;
}

int shipGetMaxLifeForms(const Ship* ship)
{
    return ship != nullptr ? ship->maxLifeForms : 0;
}

int shipGetMaxMarines(const Ship* ship)
{
    return ship != nullptr ? ship->maxMarines : 0;
}

int shipGetMaxCrew(const Ship* ship)
{
    return ship != nullptr ? ship->maxCrew : 0;
}
