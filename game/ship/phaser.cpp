#include "game/ship/phaser.h"

#include <cstdlib>

namespace {

PhaserBeam* g_beams = nullptr;

double g_phaser_light = 1.0;

}  // namespace

PhaserBeam* phaserNext(PhaserBeam* beam)
{
    return beam == nullptr ? g_beams : beam->next;
}

void phaserLink(PhaserBeam* beam)
{
    beam->prev = nullptr;
    beam->next = g_beams;
    if (g_beams != nullptr) {
        g_beams->prev = beam;
    }
    g_beams = beam;
}

int phaserCount()
{
    int n = 0;
    for (PhaserBeam* b = g_beams; b != nullptr; b = b->next) {
        ++n;
    }
    return n;
}

void phaserLoadTextures() {}

void phaserFreeModel() {}

void phaserFreeAll()
{
    while (g_beams != nullptr) {
        PhaserBeam* next = g_beams->next;
        std::free(g_beams);
        g_beams = next;
    }
}

int weaponFireBeam(WeaponMount*, int)
{
    return 0;
}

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
