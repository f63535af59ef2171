/*
 * Carries weapon fire from a request to the shot and keeps the banks' mount arrays. A request
 * checks the ship's state, takes a shot from the bank, stores aim and target in the mount and asks
 * the mount's resource for use; the resource's use step then calls the bank's fire function. Each
 * fire function has a test mode that tells whether it would fire, which the network path runs
 * before sending. A peer's replicated fire bypasses the request and the use step, and calls the
 * fire function with mount flags that stand for checks already made by the sender.
 */
#include "game/ship/weapon.h"

#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/qvnet/session.h"
#include "game/base/random.h"
#include "game/ship/damage.h"
#include "game/ship/phaser.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/shield.h"
#include "game/ship/ship.h"
#include "game/ship/shot.h"
#include "game/ship/special.h"
#include "game/ship/tractor.h"
#include "game/sound/soundfx.h"
#include "game/space/space.h"
#include "zwk/debug.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Mount flag bits.
constexpr uint32_t kMountNoTarget = 0x1;
// Holds the latest decision of weaponFireGDDS: set when the shell is dropped, cleared when a new
// one is fired.
constexpr uint32_t kMountDroppedShell = 0x2;
// Makes weaponFireGDDS follow kMountDroppedShell as it stands instead of testing the shell's age.
constexpr uint32_t kMountPeerShellDecision = 0x4;
constexpr uint32_t kMountPeerNoChargeTest = 0x8;
// Set just for the length of a peer's fire call. kMountDroppedShell is not part of it, so clearing
// these bits leaves the shell decision in place.
constexpr uint32_t kMountPeerFire = 0x4 | 0x8 | 0x10;

constexpr uint32_t kKindGDDS = 0x400;

// A ship that is caged, holds a cage, is cloaked or changing its cloak, or is in warp, fires nothing.
bool fireRefused(const Ship* ship)
{
    return (ship->flags2 & (kShip2Caged | kShip2HoldsCage | kShip2WarpTransit)) != 0 ||
           (ship->flags & (kShipCloaked | kShipDecloaking | kShipCloaking | kShipWarpDrive)) != 0;
}

// Counts one shot of the bank; false when the bank has none left.
bool takeShot(WeaponBank* bank)
{
    if (bank->shotsLeft == 0) {
        return false;
    }
    // INT32_MAX marks an unlimited bank, whose count is never lowered.
    if (bank->shotsMax != INT32_MAX) {
        --bank->shotsLeft;
    }
    return true;
}

// A shell at least 2 seconds old is dropped instead of firing: true when that happened.
bool dropOldShell(Ship* ship)
{
    CGDDS* shell = static_cast<CGDDS*>(ship->gdds);
    if (shell == nullptr || gddsIsOld(shell) == 0) {
        return false;
    }
    gddsDestroy(shell);
    return true;
}

// A node counts as under itself; a null node is under nothing, which mountToWorld relies on for
// mounts without a part.
bool under(const Object3D* node, const Object3D* ancestor)
{
    for (const Object3D* n = node; n != nullptr; n = n->parent) {
        if (n == ancestor) {
            return true;
        }
    }
    return false;
}

void mountToWorld(const WeaponMount* mount, const float in[3], float out[3], bool point)
{
    // Works on a copy, so in and out may be the same array.
    Vec3 v{in[0], in[1], in[2]};
    const Ship* ship = mount->bank != nullptr ? mount->bank->ship : nullptr;
    const Object3D* model = ship != nullptr ? ship->model : nullptr;
    if (mount->part != nullptr) {
        if (point) {
            objPointToWorld(v, mount->part, v);
        } else {
            objDirectionToWorld(v, mount->part, v);
        }
    }
    // A part inside the ship's model needs no second transform. A part outside it, or no part,
    // still has to go through the model; applying it to an inner part too would count the ship's
    // placement twice.
    if (model != nullptr && !under(mount->part, model)) {
        if (point) {
            objPointToWorld(v, model, v);
        } else {
            objDirectionToWorld(v, model, v);
        }
    }
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// Steps 6 and 7 of a fire request: the bank's motion into the mount, the star system's feedback,
// then the use request the state pass serves.
int launch(WeaponMount* mount, int32_t flightMs)
{
    WeaponBank* bank = mount->bank;
    // A timed fire sets how long its shot flies; otherwise the bank's pulse does.
    mount->pulseDuration = flightMs > 0 ? flightMs : bank->pulseDuration;
    mount->speed = bank->maxSpeed;
    spaceTerrainBlocksResource(bank->ship, mount->resource);
    return resourceUse(mount->resource);
}

// The charge test of beams and projectiles: the arc group must be full, unless a peer's replicated
// fire runs.
bool arcGroupCharged(const WeaponMount* mount)
{
    // A mount without a resource, or whose resource has no parent, has no group to wait for and
    // counts as charged.
    if ((mount->flags & kMountPeerNoChargeTest) != 0 || mount->resource == nullptr) {
        return true;
    }
    const Resource* parent = mount->resource->parent;
    return parent == nullptr || !(parent->charge < parent->maxCharge);
}

// Zeroes the charge shared by the arc group, so one shot makes arcGroupCharged hold back the
// group's other mounts until it is full again. The mount's own charge is cleared in afterShot.
void emptyCharges(WeaponMount* mount)
{
    if (mount->resource != nullptr && mount->resource->parent != nullptr) {
        mount->resource->parent->charge = 0.0f;
    }
}

void afterShot(WeaponMount* mount)
{
    if (mount->resource != nullptr) {
        mount->resource->charge = 0.0f;
    }
    weaponOverloadStress(mount->resource);
    resourceStopUse(mount->resource, 0);
}

}  // namespace

void weaponMountWorldPosition(const WeaponMount* mount, float out[3])
{
    mountToWorld(mount, mount->position, out, true);
}

void weaponMountWorldAxis(const WeaponMount* mount, float out[3])
{
    mountToWorld(mount, mount->axis, out, false);
}

int weaponMountFireAt(Resource* resource)
{
    if (resource == nullptr || resource->data.p == nullptr) {
        return 0;
    }
    return weaponMountFire(static_cast<WeaponMount*>(resource->data.p));
}

// Fires along the mount's own axis with no target point; shipFireWeapon is the form that takes an
// aim and a target.
int weaponMountFire(WeaponMount* mount)
{
    if (mount == nullptr || mount->bank == nullptr || mount->bank->ship == nullptr) {
        return 0;
    }
    WeaponBank* bank = mount->bank;
    Ship* ship = bank->ship;
    // The order matters: a refused ship returns before takeShot, so it loses no shot.
    if (fireRefused(ship) || !takeShot(bank)) {
        return 0;
    }
    if ((bank->flags & kKindGDDS) != 0 && dropOldShell(ship)) {
        return 0;
    }
    weaponMountWorldAxis(mount, mount->aim);
    mount->flags |= kMountNoTarget;
    return launch(mount, 0);
}

int shipFireWeapon(Ship* ship, int mountIndex, int bankIndex, const float* aim, const float* target)
{
    return shipFireWeaponTimed(ship, mountIndex, bankIndex, aim, target, 0);
}

int shipFireWeaponTimed(Ship* ship, int mountIndex, int bankIndex, const float* aim, const float* target,
                        int32_t flightMs)
{
    if (ship == nullptr || fireRefused(ship)) {
        return 0;
    }
    // Both indices come from the AI and from the network: a negative one is as bad as a large one.
    if (bankIndex < 0 || bankIndex >= kShipWeaponBanks) {
        debug_print("Attempting to fire a weapon with invalid weapon category %x.", bankIndex);
        return 0;
    }
    WeaponBank* bank = &ship->banks[bankIndex];
    if (mountIndex < 0 || mountIndex >= bank->mountCount || bank->mounts == nullptr) {
        debug_print("Weapon %x doesn't exist on %s.", mountIndex, ship->name);
        return 0;
    }
    WeaponMount* mount = &bank->mounts[mountIndex];
    if (!takeShot(bank) || dropOldShell(ship)) {
        return 0;
    }
    if (aim != nullptr) {
        std::memcpy(mount->aim, aim, sizeof mount->aim);
    } else {
        weaponMountWorldAxis(mount, mount->aim);
    }
    if (target != nullptr) {
        std::memcpy(mount->target, target, sizeof mount->target);
        mount->flags &= ~kMountNoTarget;
    } else {
        // The old coordinates stay in mount->target; the flag marks them as not belonging to this
        // shot.
        mount->flags |= kMountNoTarget;
    }
    return launch(mount, flightMs);
}

// Serves the use request made by launch. Any refusal bit ends it before the fire function is
// called, and the result is that of the real fire, not of the network test.
int weaponUseStep(Resource* resource, int refusalBits, int)
{
    if (refusalBits != 0 || resource == nullptr || resource->data.p == nullptr) {
        return 0;
    }
    WeaponMount* mount = static_cast<WeaponMount*>(resource->data.p);
    WeaponBank* bank = mount->bank;
    Ship* ship = bank != nullptr ? bank->ship : nullptr;
    if (ship == nullptr || bank->fire == nullptr) {
        return 0;
    }
    // A network fire carries only a ship target: any other target is put aside for the call.
    void* stashed = nullptr;
    int stashedKind = 0;
    const bool network = netIsMultiplayer() != 0;
    if (network && ship->target != nullptr && ship->targetKind != 1) {
        stashed = ship->target;
        stashedKind = ship->targetKind;
        ship->target = nullptr;
        ship->targetKind = 0;
    }
    // The test call comes first because the real fire empties the charges or destroys the shell.
    // For a shell bank it also leaves the drop decision in the mount's flags before the message
    // goes out. A remote ship's fire is not sent on from here.
    if (network && netIsRemoteShip(ship) == 0 && bank->fire(mount, 1) != 0) {
        netSendWeaponFired(resource, ship, mount, ship->targetKind == 1 ? ship->targetShip : nullptr);
    }
    const int fired = bank->fire(mount, 0);
    // Put back whether or not the weapon fired, so the crew's own target survives the call.
    if (stashed != nullptr) {
        ship->target = stashed;
        ship->targetKind = stashedKind;
    }
    return fired != 0 ? 1 : 0;
}

// Repeats a shot reported by a peer. It goes straight to the fire function, so no shot is counted
// and no use request is made here; the ship's target is replaced by the reported one, or cleared
// when that is null.
int weaponPeerFire(WeaponMount* mount, Ship* target)
{
    if (mount == nullptr || mount->bank == nullptr || mount->bank->ship == nullptr || mount->bank->fire == nullptr) {
        return 0;
    }
    Ship* ship = mount->bank->ship;
    shipSetTarget(ship, target, target != nullptr ? 1 : 0);
    // The sender has already paid for the shot and decided the shell: its fire is repeated as is.
    mount->flags |= kMountPeerFire;
    const int fired = mount->bank->fire(mount, 0);
    // Must be cleared again, or the mount's next local fire would skip its charge and shell-age
    // tests.
    mount->flags &= ~kMountPeerFire;
    return fired != 0 ? 1 : 0;
}

int weaponFireBeam(WeaponMount* mount, int testOnly)
{
    if (mount == nullptr || !arcGroupCharged(mount)) {
        return 0;
    }
    // A test must leave charges untouched: the real call follows and has to pass the same charge
    // check.
    if (testOnly != 0) {
        return 1;
    }
    emptyCharges(mount);
    PhaserBeam* beam = phaserCreate(mount);
    if (beam != nullptr) {
        phaserLink(beam);
    }
    afterShot(mount);
    return 1;
}

int weaponFireProjectile(WeaponMount* mount, int testOnly)
{
    if (mount == nullptr || !arcGroupCharged(mount)) {
        return 0;
    }
    if (testOnly != 0) {
        return 1;
    }
    emptyCharges(mount);
    shotCreate(mount);
    afterShot(mount);
    return 1;
}

// Needs a ship target but no full arc group. On success the use is left running for the hold;
// without a target a real call stops it, since nothing else here would.
int weaponFireTractor(WeaponMount* mount, int testOnly)
{
    if (mount == nullptr || mount->bank == nullptr) {
        return 0;
    }
    Ship* ship = mount->bank->ship;
    if (ship != nullptr && ship->targetKind == 1 && ship->targetShip != nullptr) {
        if (testOnly == 0) {
            weaponOverloadStress(mount->resource);
            tractorEngage(ship, mount);
        }
        return 1;
    }
    if (testOnly == 0) {
        resourceStopUse(mount->resource, 0);
    }
    return 0;
}

int weaponFireGDDS(WeaponMount* mount, int testOnly)
{
    if (mount == nullptr || mount->bank == nullptr || mount->bank->ship == nullptr) {
        return 0;
    }
    Ship* ship = mount->bank->ship;
    CGDDS* shell = static_cast<CGDDS*>(ship->gdds);
    if (shell != nullptr) {
        // A local shot decides by the shell's age. A peer's shot takes the sender's decision,
        // because the shell's age can differ between the two machines and they would then disagree
        // on whether it still exists.
        const bool drop = (mount->flags & kMountPeerShellDecision) != 0 ? (mount->flags & kMountDroppedShell) != 0
                                                                        : gddsIsOld(shell) != 0;
        if (drop) {
            if (testOnly == 0) {
                gddsDestroy(shell);
            }
            // Recorded in test mode too, so the flag is already right when weaponUseStep sends the
            // shot. The shell itself is destroyed in the real call alone.
            mount->flags |= kMountDroppedShell;
            return 1;
        }
    }
    mount->flags &= ~kMountDroppedShell;
    if (testOnly == 0) {
        weaponOverloadStress(mount->resource);
        gddsCreate(mount);
    }
    return 1;
}

// Refuses while the ship's amfp is set, so a second one is not created over it.
int weaponFireAMFP(WeaponMount* mount, int testOnly)
{
    if (mount == nullptr || mount->bank == nullptr || mount->bank->ship == nullptr ||
        mount->bank->ship->amfp != nullptr) {
        return 0;
    }
    if (testOnly == 0) {
        weaponOverloadStress(mount->resource);
        amfpCreate(mount);
    }
    return 1;
}

void weaponPlayFireSound(WeaponMount* mount)
{
    if (mount == nullptr || mount->bank == nullptr || sfxGetSetting(4) == 0 || mount->bank->fireSound < 0) {
        return;
    }
    const Ship* ship = mount->bank->ship;
    // Zero just for the player's own ship; a bank without a ship also plays as positional.
    const int positional = ship != nullptr && ship == shipGetPlayer() ? 0 : 1;
    sfxPlayOnObject(mount, kSfxOnMount, mount->bank->fireSound, positional);
}

// Damages the weapon's group when it runs above its low power mark. Ratios below 1.25 do nothing;
// from there the base rises in steps, 6, 12 from 1.5, 18 from 1.75 and 24 from 2.
void weaponOverloadStress(Resource* weapon)
{
    Resource* parent = weapon != nullptr ? weapon->parent : nullptr;
    if (parent == nullptr || parent->damageCallback == nullptr) {
        return;
    }
    int unmarked = 0;
    for (int32_t i = 0; i < parent->numResources && parent->subresources != nullptr; ++i) {
        if ((parent->subresources[i]->flags & kResMarker) == 0) {
            ++unmarked;
        }
    }
    const float plow = resourceGetPowerLow(parent);
    // A handicapped group has a plow of 0 and a group may have no unmarked member: neither gives
    // a ratio to stress by.
    if (!(plow < resourceGetPowerHigh(parent)) || !(plow > 0.0f) || unmarked == 0) {
        return;
    }
    const float ratio = parent->currentPower / plow;
    if (ratio >= 1.25f) {
        const float base = ratio >= 2.0f ? 24.0f : ratio >= 1.75f ? 18.0f : ratio >= 1.5f ? 12.0f : 6.0f;
        // Example: a low mark of 40 and current power of 70 give a ratio of 1.75 and base 18. With
        // a random part of 0.5, four unmarked members and a modifier of 1, the amount is about
        // 18.5 * 0.01 / 4 = 0.046.
        const float amount = (base + randomFloat(1.0f)) * 0.01f * fastReciprocal(static_cast<float>(unmarked)) /
                             parent->damageModifier;
        parent->damageCallback(parent, 2, amount);
    }
    if (ratio >= 1.75f && randomFloat(1.0f) < 1e-8f) {
        // Worked out before the core is destroyed, while the weapon still has its efficiency. It
        // is then divided by the full member count, not the unmarked one; that count is above 0
        // here because an unmarked member was found.
        const float lost = weapon->efficiency / weapon->damageModifier;
        resourceDestroyCore(weapon);
        parent->damageCallback(parent, 2, lost / static_cast<float>(parent->numResources));
    }
}

float weaponGetStrength(Resource* weapon)
{
    if (weapon == nullptr) {
        return 0.0f;
    }
    const WeaponMount* mount = static_cast<const WeaponMount*>(weapon->data.p);
    if (weapon->parent == nullptr) {
        debug_print("Resource %s has no parent, using weaponInfo.\n", weapon->name);
        return mount != nullptr && mount->bank != nullptr ? mount->bank->strength : 0.0f;
    }
    const double bonus = spaceGetTerrainEffectValue(weapon->ship, weapon->name, 14);
    // A terrain value of 0 means no effect, not zero strength: an output of 200 stays 200, while a
    // value of 1.5 makes it 300.
    return static_cast<float>(resourceGetOutput(weapon->parent) * (bonus == 0.0 ? 1.0 : bonus));
}

// Bits without a map entry are dropped. With entries 0x1 to 0x10 and 0x2 to 0x20, bank flags 0x5
// give 0x10.
uint32_t weaponTranslateFlags(uint32_t bankFlags, const WeaponFlagMap* map, int count)
{
    uint32_t own = 0;
    for (int i = 0; i < count; ++i) {
        if ((bankFlags & map[i].bank) != 0) {
            own |= map[i].own;
        }
    }
    return own;
}

// Splits a hit over the facings: half to the weakest, a tenth to each other one, so 100 gives 50
// and 10. With take 0 nothing is hit and the overflow stays 0. The result is the share of the last
// facing handled, not a sum.
float weaponShieldSplit(Ship* ship, float amount, int positiveOnly, int take, int* weakest, float* overflow)
{
    *weakest = 0;
    *overflow = 0.0f;
    const Resource* weakestFacing = nullptr;
    float lowest = 1e20f;
    for (int i = 0; i < kShieldFacings; ++i) {
        const Resource* f = ship->shieldFacings[i];
        // The strict comparison lets the lower index win a tie. If positiveOnly rules out every
        // facing, there is no weakest one, its index stays 0 and each facing gets a tenth.
        if (f != nullptr && (positiveOnly == 0 || f->charge > 0.0f) && f->charge < lowest) {
            lowest = f->charge;
            weakestFacing = f;
            *weakest = i;
        }
    }
    float last = amount;
    bool any = false;
    for (Resource* f : ship->shieldFacings) {
        if (f == nullptr) {
            continue;
        }
        any = true;
        last = amount * (f == weakestFacing ? 0.5f : 0.1f);
        if (take != 0) {
            // Overflow is the part of the share the facing did not lose: one that falls from 30 to
            // 0 under a share of 50 adds 20.
            const float before = f->charge;
            shieldTakeHit(f, last);
            *overflow += last - (before - f->charge);
        }
    }
    // A ship without facings takes half the amount on its Shields system instead.
    if (!any && ship->shields != nullptr) {
        last = amount * 0.5f;
        if (take != 0) {
            const float before = ship->shields->charge;
            shieldTakeHit(ship->shields, last);
            *overflow += last - (before - ship->shields->charge);
        }
    }
    return last;
}

int weaponSameSystem(const int32_t sectorA[3], const int32_t systemA[3], const int32_t sectorB[3],
                     const int32_t systemB[3])
{
    for (int i = 0; i < 3; ++i) {
        // Compares just the low bits, so sectors wrap at 4 and systems at 32: sector 5 matches 1,
        // and system 33 matches 1.
        if ((sectorA[i] & 3) != (sectorB[i] & 3) || (systemA[i] & 31) != (systemB[i] & 31)) {
            return 0;
        }
    }
    return 1;
}

// Finds the bank's mount by exact name or appends a new one. Growing the array can move it, so
// pointers to this bank's mounts taken earlier must not be kept across a call that adds one.
WeaponMount* weaponBankMount(WeaponBank* bank, const char* name)
{
    if (bank == nullptr || name == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < bank->mountCount; ++i) {
        if (bank->mounts[i].name != nullptr && std::strcmp(bank->mounts[i].name, name) == 0) {
            return &bank->mounts[i];
        }
    }
    // True at counts 0, 16, 32 and so on, when the block is full. A failed realloc leaves the old
    // array valid and still owned by the bank.
    if (bank->mountCount % 16 == 0) {
        void* grown = std::realloc(bank->mounts, (static_cast<size_t>(bank->mountCount) + 16) * sizeof(WeaponMount));
        if (grown == nullptr) {
            return nullptr;
        }
        bank->mounts = static_cast<WeaponMount*>(grown);
    }
    // Copied before the count goes up, so a failure here leaves no half-made mount in the bank.
    char* copy = strdup(name);
    if (copy == nullptr) {
        return nullptr;
    }
    WeaponMount* mount = &bank->mounts[bank->mountCount];
    // Memory from realloc is not cleared; zeroing starts the mount with no flags, resource or
    // part.
    std::memset(static_cast<void*>(mount), 0, sizeof *mount);
    mount->name = copy;
    mount->bank = bank;
    // The index is the count before the increase, which is the mount's place in the array.
    mount->index = bank->mountCount++;
    return mount;
}

// Frees the names and arrays made by weaponBankMount. Pointers to the mounts, such as those in
// resources' data.p, are dead afterwards; the cleared pointer and count make a second call do
// nothing.
void weaponFreeMounts(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    for (WeaponBank& bank : ship->banks) {
        for (int32_t i = 0; i < bank.mountCount; ++i) {
            std::free(bank.mounts[i].name);
        }
        std::free(bank.mounts);
        bank.mounts = nullptr;
        bank.mountCount = 0;
    }
}
