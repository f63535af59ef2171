// The sky of the current star system and its atmosphere view. No star system is loaded yet:
// there is no sky to draw and no atmosphere.
#pragma once

struct Ship;

void spaceDrawSky(Ship* ship);
// The atmosphere kind of the current view; 0 for none.
int spaceGetAtmosphere();
// Index 0 selects the space view (clear colour 0, clip 4 to 80000, no fog); any other palette
// index the atmosphere view (clear and fog colour = index, clip 4 to 4000, fog). Applied to the
// current viewport when there is one.
void spaceSetAtmosphereView(int index);
// The index the view was last set to.
int spaceGetAtmosphereViewIndex();
// Per-frame star-system step, while the game is not paused: the engine's light update (the
// frame's active lights), then the star system around the player ship; nothing more without one.
void spaceUpdate();
