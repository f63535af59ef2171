// What the space module adds to the picture besides the bodies: the switch between the open-space
// view and the view from inside an atmosphere, the dust points and warp streaks that show motion,
// the backdrops of a text-defined system, and the small drawings of the bridge mini map and the
// sector map.
#pragma once

#include <cstdint>

struct Ship;

// ---- Atmosphere view ----

// Colour 0 selects the open-space view (clear colour 0, clip 4 to 80000, no fog, the starfield's
// galaxy stars shown); any other palette index the atmosphere view (clear and fog colour = index,
// clip 4 to 4000, fog; shields down). Applied to the current viewport when there is one; the
// colour is stored either way.
void spaceSetAtmosphereView(int colour);
// The stored atmosphere colour; 0 in open space.
int spaceGetAtmosphere();
// 1 in open space: the starfield draws its galaxy stars.
int spaceStarfieldShown();

// ---- Dust and backdrops ----

// The dust points (or warp streaks) around the camera, the system's backdrops and its suns' glows
// (sunglow.h), once a render frame before the ships; nothing without a view ship.
void spaceDrawDust(Ship* viewShip);
void spaceFreeDust();
// The points held, and the wrapped world point of dust point i around the centre (tests).
int spaceDustCount();
void spaceDustPointAround(int i, const float centre[3], float out[3]);
// Segments drawn as warp streaks in the last frame.
int spaceDustStreaks();

// ---- Maps ----

// The current system's mini map on a bridge screen: the picture (an RLE sprite) at (83, 54) and
// at every planet and first-level moon, a cross for the player's ship. The scale fits the
// system's orbit box into the 166 x 108 drawing area.
void spaceDrawMiniMap(const uint8_t* picture, int width, int height, uint8_t* buffer, int pitch);
// The text-defined systems of the current sector marked on a 256 x 256 8-bit picture.
void spaceMarkSectorSystems(uint8_t* buffer, int pitch);
// Half the size of the box holding the orbits of a system's planets and their moons; 0 without
// the system, without bodies or when such a body has no orbit.
float spaceSystemOrbitExtent(const int sector[3], const int system[3]);

// Per-frame star-system step, while the game is not paused: the engine's light update (the
// frame's active lights), then the star system around the player ship; nothing more without one.
void spaceUpdate();
