// The gas-puff switch of the developer menu (on at start): whether nebula and atmosphere puffs
// are shown. The puffs themselves are drawn by the nebula code (atmosphere.h).
#pragma once

void puffsOn();
void puffsOff();
int puffsEnabled();
