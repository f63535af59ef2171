// Phaser beams: every beam in flight in one list (newest first) with a pool of freed records, the
// beam textures read from "phasrtex.dat", and the beam hit routine that also serves the expanding
// field, tractor pulses and terrain effects. The per-frame routine moves the beams; the collision
// pass walks them with phaserNext.
#pragma once

#include <cstdint>

#include "engine/math.h"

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
    Object3D* object;  // built when beams are drawn; null until then
    int32_t quadCount;  // 4 with a start glow, else 3 with an end glow, else 2
    void* textures[3];  // texture index + 1 (null: none)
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
// Changes whenever a beam joins or leaves the list, moves or is cut short: a copy of what
// phaserNext walks, taken when it read a value, is current while it reads the same.
uint32_t phaserListVersion();

// One line of "phasrtex.dat" cut into its tokens (blank, colon, tab, CR, LF): a name and up to
// three pairs of colour and alpha map names. The strings point into buffer.
struct PhaserTextureLine {
    char buffer[256];
    const char* name;
    const char* colour[3];
    const char* alpha[3];
    int pairs;
};
// 1 when the line names a texture, 0 for a line without tokens.
int phaserParseTextureLine(const char* text, PhaserTextureLine* out);

// Entering space: the angle tables, no beams, the texture list read from "phasrtex.dat" and the
// died callback.
void phaserInit();
// The entry of that name (case ignored); else the default entry (the file's last line) or null.
PhaserTexture* phaserFindTexture(const char* name);
// A beam of the mount (not yet linked), or null.
PhaserBeam* phaserCreate(WeaponMount* mount);
// Unlinks the beam, frees its lights and keeps the record in the pool while it holds 16 or fewer.
void phaserFree(PhaserBeam* beam);
int phaserPoolCount();
void phaserUpdateAll();
// Draws every beam of the current system that has a texture entry.
void phaserDrawAll();

// A beam's render object laid out in view space: the body quads (points 0-7), the end glow (8-11)
// and the start glow (12-15), with the start glow's opacity. 0 when nothing of the beam shows:
// a continuous beam wholly nearer than depth 8, or one of no length.
struct PhaserViewQuads {
    Vec3 points[16];
    float startAlpha;
};
int phaserLayOutView(const PhaserBeam* beam, const Vec3& viewStart, const Vec3& viewEnd, PhaserViewQuads* out);
// The four corners of a quad along a segment from back to front, side to side: back + side,
// front + side, front - side, back - side.
void phaserQuadAlong(Vec3* out, const Vec3& back, const Vec3& front, const Vec3& side);
// The turn of the body quads about the beam at that age (ms): the angle table's sine and cosine.
void phaserTurn(int32_t elapsed, float* sine, float* cosine);
// Continuous beams of the ship end; its bolts fly on without it; no beam remembers it.
void phaserShipDied(Ship* ship);
// Frees every beam, the pool and the textures; forgets the died callback.
void phaserShutdown();
// While on, strikes apply their damage here even for an attacker another machine owns (the
// expanding field and tractor pulses).
void phaserSetLocalStrike(int on);
// The beam hit routine: -2 the ship is the attacker or its facing is down and the hull is not on
// the ray, -1 no hit, 1 hull hit, 2 shield hit. hitObject is the shield mesh or the hull model.
int phaserHitShip(Ship* ship, Object3D* hitObject, Ship* attacker, const float rayStart[3],
                  const float rayDirection[3], float maxLength, float strength, float scale, int damageType,
                  int bleed, float* outDistance, uint32_t flags);
// The collision pass's strike of a beam segment: a hit cuts the beam there and marks its damage
// dealt; -2 makes the ship the beam's last passed ship.
int phaserHitTest(Ship* ship, PhaserBeam* beam, const float start[3], float length, Object3D* hitObject);

void phaserLoadTextures();
void phaserFreeModel();
void phaserFreeAll();

// The light intensity of phaser beams: 1.0 (on, the start) or 0.0.
void phaserLightsOn();
void phaserLightsOff();
double phaserLightIntensity();
