#include "game/ship/weapon.h"

#include "game/ship/ship.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

int weaponFireProjectile(WeaponMount*, int)
{
    return 0;
}

int weaponFireTractor(WeaponMount*, int)
{
    return 0;
}

int weaponFireGDDS(WeaponMount*, int)
{
    return 0;
}

int weaponFireAMFP(WeaponMount*, int)
{
    return 0;
}

int weaponUseStep(Resource*, int, int)
{
    return 0;
}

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
    if (bank->mountCount % 16 == 0) {
        void* grown = std::realloc(bank->mounts, (static_cast<size_t>(bank->mountCount) + 16) * sizeof(WeaponMount));
        if (grown == nullptr) {
            return nullptr;
        }
        bank->mounts = static_cast<WeaponMount*>(grown);
    }
    char* copy = strdup(name);
    if (copy == nullptr) {
        return nullptr;
    }
    WeaponMount* mount = &bank->mounts[bank->mountCount];
    std::memset(static_cast<void*>(mount), 0, sizeof *mount);
    mount->name = copy;
    mount->bank = bank;
    mount->index = bank->mountCount++;
    return mount;
}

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
