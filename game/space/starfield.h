// The starfield: fixed stars drawn pixel by pixel before the scene (twinkling points, steady
// points, small crosses and up to three backdrop galaxy models), and the near space dust that
// shows motion: points fading with distance in normal flight, streaks along the heading in warp.
#pragma once

#include <cstdint>

struct Viewport;
struct Ship;
struct WorldObject;

constexpr int kStarCount = 500;
constexpr int kStarDustRecords = 192;

enum : int32_t { kStarTwinkling = 1, kStarPoint = 2, kStarCross = 3, kStarGalaxy = 4 };

struct Star {
    float direction[3];  // length 16
    int32_t kind;
    int32_t intensity;  // 0..65535
    int32_t value;      // twinkle phase, palette index or 15-bit colour by kind
    WorldObject* galaxy;
};

void starfieldInit();
// One frame of stars and dust into the viewport (its 8-bit rows, or the locked back buffer inside
// a render frame); needs the enable flag, the viewport's camera and 3D drawing on.
void showStarfield(Viewport* viewport);
// Dust count = factor x 192 (the table grows to hold it).
void starfieldSetDensity(float factor);
int starfieldDustCount();
void starfieldReset();
void starfieldGalaxyDeleted(WorldObject* object, void* data);
int starfieldToggle();
int starfieldEnabled();
void starfieldRandomDirection(float out[3]);
// Ship-delete hook: forgets the followed ship (null: forgets it whatever it is).
void starfieldShipDeleted(const Ship* ship);
// The star table (tests).
const Star* starfieldStars();
// The active star count: 500, or 250 with the "few_stars" option.
int starfieldActiveCount();
// A dust point's brightness at a camera depth: 1 up to 13107.2, fading to 0 at 16384.
float starfieldDustIntensity(float depth);
// Points and streak segments drawn in the last frame.
int starfieldDrawnDust();
