// Phaser beams: every beam in flight in one list (newest first) with a pool of freed records, the
// beam textures read from "phasrtex.dat", and the beam hit routine that also serves the expanding
// field, tractor pulses and terrain effects. The per-frame routine moves the beams; the collision
// pass walks them with phaserNext.
#pragma once

#include <cstdint>

struct Light;
struct Object3D;
struct Ship;
struct WeaponMount;

// Beam flag word.
enum : uint32_t {
    kBeamHit = 0x2,
    kBeamReached = 0x10,      // the tip has reached the target point
    kBeamContinuous = 0x20,   // "NotBolt"
    kBeamBolt = 0x40,
    kBeamLocked = 0x80,       // the tip runs 500 beyond the target point
    kBeamShieldWeapon = 0x100,
    kBeamRadiation = 0x200,
    kBeamBleedThrough = 0x400,
    kBeamDamageDealt = 0x1000,
    kBeamSilent = 0x2000,     // the shield hit makes no sound
};

// One line of "phasrtex.dat": the render object (16 points, up to 4 quads) and its textures
// (body, start glow, end glow; a missing one is null).
struct PhaserTexture {
    char* name;
    Object3D* object;
    void* textures[3];
    int32_t width[3];
    int32_t height[3];
    PhaserTexture* next;
};

struct PhaserBeam {
    PhaserTexture* texture;  // null when no textures were loaded: the beam is not drawn
    float start[3];
    float end[3];
    float previousEnd[3];
    float shipStart[3];  // the start in the firing ship's frame
    float target[3];
    WeaponMount* mount;
    Light* endLight;
    Light* startLight;
    Ship* targetShip;
    Ship* lastPassed;  // the last ship the beam passed through (its hull was not on the ray)
    float velocity[3];
    float direction[3];  // unit
    int32_t quadrant[3];  // always 0
    int32_t sector[3];    // the firing ship's, masked to 0..3
    int32_t system[3];    // the firing ship's, masked to 0..31
    int32_t elapsed;      // ms
    int32_t pulseDuration;  // ms
    float inversePulse;     // 1000 / pulse duration
    float speed;
    uint32_t flags;
    float strength;
    float initialStrength;
    float length;
    Ship* ship;  // the firing ship; null once it died
    uint32_t frames;
    PhaserBeam* next;
    PhaserBeam* prev;
};

// The next beam; null gives the head.
PhaserBeam* phaserNext(PhaserBeam* beam);
// Puts the beam at the head of the list.
void phaserLink(PhaserBeam* beam);
// The number of beams in the list.
int phaserCount();

void phaserLoadTextures();
void phaserFreeModel();
void phaserFreeAll();

// The fire function of Beam banks (1 fired or would fire, 0 not).
int weaponFireBeam(WeaponMount* mount, int testOnly);

// The light intensity of phaser beams: 1.0 (on, the start) or 0.0.
void phaserLightsOn();
void phaserLightsOff();
double phaserLightIntensity();
