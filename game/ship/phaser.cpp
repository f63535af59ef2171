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
