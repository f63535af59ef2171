// The sky of the current star system and its atmosphere view. No star system is loaded yet:
// there is no sky to draw and no atmosphere.
#pragma once

struct Ship;

void spaceDrawSky(Ship* ship);
// The atmosphere kind of the current view; 0 for none.
int spaceGetAtmosphere();
void spaceSetAtmosphereView(int kind);
// Per-frame pass of the star system around the player ship; nothing without one.
void spaceUpdate();
