// Atmosphere puffs as the frame reaches them. No star system with puff sets is loaded yet, so
// there is no puff set to check, update or draw.
#pragma once

void puffCheckSystem();
void puffUpdateAll(float frameSeconds);
void puffDrawAll();
void puffDrawAtmosphere();
// The gas-puff switch of the developer menu (on at start), and whether puffs are shown.
void puffsOn();
void puffsOff();
int puffsEnabled();
