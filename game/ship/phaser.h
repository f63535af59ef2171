// Phaser beams as the shell reaches them. No beam is ever fired yet: there is no beam model, no
// beam texture and no beam to free.
#pragma once

void phaserLoadTextures();
void phaserFreeModel();
void phaserFreeAll();

struct Ship;
struct WeaponMount;
// The fire function of Beam banks. No beam is drawn yet, so nothing fires: 0.
int weaponFireBeam(Ship* ship, int bank, WeaponMount* mount);

// The light intensity of phaser beams: 1.0 (on, the start) or 0.0.
void phaserLightsOn();
void phaserLightsOff();
double phaserLightIntensity();
