// The damage-control station's screen in steps, for the station loop and for tests that drive
// it frame by frame, and its share rules.
#pragma once

struct Ship;

void damageStationEnter(Ship* ship);
void damageStationFrame(int code);
void damageStationLeave();
// The next frame redraws whatever time has passed.
void damageStationForceRedraw();

// Row index's share set to share by the player: an excess over 1 is taken from the other
// unlocked rows smallest share first, a shortfall is given to them in equal parts.
void damageShareChange(int index, float share);
// Every unlocked row's slider may go no further than 1 - the locked rows' shares.
void damageApplyLockLimits();
// A row's slider position (-1 without) and whether it is shown.
int damageStationSliderPosition(int row);
bool damageStationRowVisible(int row);
