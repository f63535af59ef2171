// Guns and shields for the side-choice tests: a bank with one group system per firing arc (fore,
// aft, port, starboard) and ready mounts under them, and shield facings at a chosen state. Every
// resource hangs in the ship's tree and goes with the ship.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "tests/game/ai/motion/motion_world.h"

namespace arcguns {

// Bank b gets mountsPerArc[arc] ready mounts in each arc, quick to recharge and with unlimited
// shots; its strength is the per-mount value.
inline void GiveArcGuns(Ship* ship, int b, const int (&mountsPerArc)[4], float strength, float range = 10000.0f)
{
    static const char* const kArcNames[4] = {"Fore", "Aft", "Port", "Starboard"};
    WeaponBank& bank = ship->banks[b];
    Resource* system = resourceNew("Guns", 0, 0.0f, 1.0f, nullptr, nullptr);
    system->ship = ship;
    system->flags = kResOnline | kResOperational;
    motiontest::AddTopResource(ship, system);
    int total = 0;
    for (int n : mountsPerArc) {
        total += n;
    }
    bank.ship = ship;
    bank.strength = strength;
    bank.range = range;
    bank.shotsMax = 2147483647;
    bank.shotsLeft = 2147483647;
    bank.mounts = static_cast<WeaponMount*>(std::calloc(static_cast<size_t>(total), sizeof(WeaponMount)));
    ASSERT_NE(bank.mounts, nullptr);
    for (int arc = 0; arc < 4; ++arc) {
        Resource* group = resourceNew(kArcNames[arc], 0, 0.0f, 1.0f, nullptr, nullptr);
        resourceAddSubresource(system, group);
        group->ship = ship;
        group->flags = kResOnline | kResOperational;
        bank.arcSystems[arc] = group;
        for (int i = 0; i < mountsPerArc[arc]; ++i) {
            Resource* gun = resourceNew("Gun", 0, 0.0f, 1.0f, nullptr, nullptr);
            resourceAddSubresource(group, gun);
            gun->ship = ship;
            gun->flags = kResOnline | kResOperational;
            gun->maxCharge = 1.0f;
            gun->chargeRate = 1.0f;
            WeaponMount& m = bank.mounts[bank.mountCount];
            m.resource = gun;
            m.bank = &bank;
            m.index = bank.mountCount++;
        }
    }
}

// The ship's Impulse counts as in good repair up to full damage (the tests' engines are made
// without a damage threshold).
inline void RepairImpulse(Ship* ship)
{
    ship->impulse->functions[kResFunctionOutput].dhigh = 1.0f;
}

// A shield facing (0 fore, 1 aft, 2 starboard, 3 port, 4 top, 5 bottom) at the efficiency, with
// no charge and switched off: its rating is its efficiency.
inline Resource* GiveShieldFacing(Ship* ship, int facing, float efficiency)
{
    Resource* shield = resourceNew("Shield", 0, 0.0f, efficiency, nullptr, nullptr);
    shield->ship = ship;
    motiontest::AddTopResource(ship, shield);
    ship->shieldFacings[facing] = shield;
    return shield;
}

}  // namespace arcguns
