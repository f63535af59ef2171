/*
 * Builds ship systems, generators and weapon banks directly in memory. AddBank makes a three-level
 * tree through AddSystem: the bank's system, one arc group below it, and a gun per mount below
 * that. Each system gets its default response from SetFunction, and SetCharging later replaces two
 * functions on the guns, so it must follow AddBank.
 */
#include "tests/support/ai_weapons.h"

#include <cmath>
#include <cstdlib>

#include "game/ai/targeting/weapons.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"

namespace aiweapons {

// Clears the slot first, so a repeated call keeps nothing of the earlier function; the prepare
// call comes last to be given finished values.
void SetFunction(Resource* r, int which, float plow, float olow, float phigh, float ohigh)
{
    ResourceFunction& f = r->functions[which];
    f = ResourceFunction{};
    f.plow = plow;
    f.olow = olow;
    f.phigh = phigh;
    f.ohigh = ohigh;
    f.lgndry = 1.0f;
    f.crew = 1.0f;
    f.dhigh = 1.0f;
    f.mdhigh = 1.0f;
    resourceFunctionPrepare(r, &f);
}

Resource* AddSystem(Ship* ship, const char* name, Resource* parent)
{
    Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
    r->ship = ship;
    r->flags |= kResOnline | kResOperational;
    SetFunction(r, 0, 1.0f, 1.0f, 2.0f, 2.0f);
    // A child is reached through its parent and stays out of the ship's own top-level list.
    if (parent != nullptr) {
        resourceAddSubresource(parent, r);
        return r;
    }
    // realloc on a null array acts as malloc, so the first system needs no special case. The array
    // may move, but the Resource pointers in it stay valid.
    ship->resources = static_cast<Resource**>(
        std::realloc(ship->resources, static_cast<size_t>(ship->resourceCount + 1) * sizeof(Resource*)));
    ship->resources[ship->resourceCount++] = r;
    return r;
}

Generator* AddGenerator(Ship* ship, int g, float output)
{
    auto* generator = static_cast<Generator*>(std::calloc(1, sizeof(Generator)));
    generator->output = output;
    generator->tuning[0] = generator->tuning[1] = generator->tuning[2] = 1.0f;
    ship->generators[g] = generator;
    return generator;
}

WeaponBank& AddBank(Ship* ship, int b, int count, uint32_t kind, float range, int arc, float halfAngle)
{
    // Rows follow arc: +z, -z, -x, +x. The same index picks the group name, so arc must be 0 to 3.
    constexpr float kArcAxis[4][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}};
    constexpr const char* kGroup[4] = {"Fore", "Aft", "Port", "Starboard"};
    Resource* system = AddSystem(ship, "Bank");
    ship->weaponBanks[b] = system;
    WeaponBank& bank = ship->banks[b];
    bank.ship = ship;
    bank.flags = kind;
    bank.range = range;
    bank.maxSpeed = 5000.0f;
    bank.initialSpeed = (kind & kBankBeam) != 0 ? 0.0f : 500.0f;
    bank.pulseDuration = 2000;
    bank.shotsLeft = bank.shotsMax = 2147483647;
    Resource* group = AddSystem(ship, kGroup[arc], system);
    bank.arcSystems[arc] = group;
    bank.mounts = static_cast<WeaponMount*>(std::calloc(static_cast<size_t>(count), sizeof(WeaponMount)));
    bank.mountCount = count;
    for (int i = 0; i < count; ++i) {
        WeaponMount& m = bank.mounts[i];
        m.resource = AddSystem(ship, "Gun", group);
        for (int k = 0; k < 3; ++k) {
            m.axis[k] = kArcAxis[arc][k];
        }
        m.arc = halfAngle;
        // Must match m.arc: the default 0.5236 radians (30 degrees) gives about 0.866.
        m.arcCos = std::cos(halfAngle);
        m.bank = &bank;
        m.index = i;
    }
    return bank;
}

// Equal outputs at both points make the functions flat, so power has no effect. With maxCharge 100
// and chargeRate 20 each gun starts full at 100, and a refill takes 5 seconds.
void SetCharging(WeaponBank& bank, float maxCharge, float chargeRate)
{
    for (int i = 0; i < bank.mountCount; ++i) {
        Resource* w = bank.mounts[i].resource;
        SetFunction(w, kResFunctionChargeRate, 1.0f, chargeRate, 2.0f, chargeRate);
        SetFunction(w, kResFunctionMaxCharge, 1.0f, maxCharge, 2.0f, maxCharge);
        w->maxCharge = maxCharge;
        w->charge = maxCharge;
        w->chargeRate = chargeRate;
    }
}

}  // namespace aiweapons
