#include "game/ship/weapon.h"

int weaponFireProjectile(Ship*, int, WeaponMount*)
{
    return 0;
}

int weaponFireTractor(Ship*, int, WeaponMount*)
{
    return 0;
}

int weaponFireGDDS(Ship*, int, WeaponMount*)
{
    return 0;
}

int weaponFireAMFP(Ship*, int, WeaponMount*)
{
    return 0;
}

int weaponUseStep(Resource*, int, int)
{
    return 0;
}
