#include "game/ship/phaser.h"

void phaserLoadTextures() {}

void phaserFreeModel() {}

void phaserFreeAll() {}

int weaponFireBeam(Ship*, int, WeaponMount*)
{
    return 0;
}

namespace {

double g_phaser_light = 1.0;

}  // namespace

void phaserLightsOn()
{
    g_phaser_light = 1.0;
}

void phaserLightsOff()
{
    g_phaser_light = 0.0;
}

double phaserLightIntensity()
{
    return g_phaser_light;
}
