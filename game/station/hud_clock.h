// The HUD's multi display: the frame-rate line at the top of the view, the mission clock in the
// bridge screen's clock region and the player's objectives down the upper left of the view. The
// bridge-screen pass calls it with the back buffer locked.
#pragma once

struct Ship;

// x, y: the clock region's top-left corner. The objectives are the ship's (none without one);
// the current font is restored on return.
void hudDrawMissionClock(Ship* ship, int x, int y);
