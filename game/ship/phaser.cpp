#include "game/ship/phaser.h"

void phaserLoadTextures()
{
}

void phaserFreeModel()
{
}

void phaserFreeAll()
{
}

int weaponFireBeam(Ship*, int, WeaponMount*)
{
    return 0;
}
