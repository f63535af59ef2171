// Effect markers of ship models: "ParticleStart" surfaces paired with "ParticleDir" surfaces make
// the point manager's puff streams (engine glow, venting plasma); "DebrisStart" surfaces paired
// with "DebrisDir" surfaces give a ship system the place its debris flies from when it is
// destroyed. The ship loader and the name painting refresh a ship's emitters; projectile and
// effect models are scanned without a ship.
#pragma once

#include <cstdint>

struct Object3D;
struct Ship;

// Where and how a destroyed system throws debris; owned by the system (its effect location).
struct DebrisEmitter {
    float position[3];   // the start surface's reference point, in the part's frame
    float direction[3];  // towards the direction surface's reference point
    Object3D* part;
    float speed;
    float spread;  // radians
    // Per junk box, the counts of large, medium and small pieces.
    uint8_t junk[3][3];
};

// The parts of a particle direction surface's name: the spread in degrees, the puffs per second
// and the plasma marker. False when the name carries no "ParticleDir" or lacks the spread's three
// digits.
struct ParticleDirName {
    float spreadDegrees;
    float rate;
    bool plasma;
};
bool shipParseParticleDir(const char* name, ParticleDirName* out);

// The junk counts, speed and spread of a debris start surface's name; junk boxes the name does not
// give stay empty.
struct DebrisStartName {
    float speed;
    float spreadDegrees;
    uint8_t junk[3][3];
};
void shipParseDebrisStart(const char* name, DebrisStartName* out);

// Makes the particle and debris emitters of one model part. Without a ship only particle emitters
// are made (a debris start surface is reported and skipped).
void shipScanEmitters(Ship* ship, Object3D* part);
// Drops the ship's particle emitters and scans every part of every model set again.
void shipRefreshEmitters(Ship* ship);
// 1 when a part of the ship's first model set carries a "decal_top" or "decal_bottom" surface:
// its emitters wait for the name to be painted.
int shipHasDecals(const Ship* ship);
