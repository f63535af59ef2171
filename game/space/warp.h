// Warp travel as the frame reaches it. Travel between systems needs loaded star systems, which
// do not exist yet, so warp travel never starts and there are no warp flashes.
#pragma once

struct Ship;

int warpIsActive();
// 0 before the scene is rendered, 1 after.
void warpDrawFlashes(int afterScene);
void warpUpdateShipAI(Ship* ship);
// Pursues the player's target into warp; warp travel comes with the star systems.
void warpPursueTarget();
