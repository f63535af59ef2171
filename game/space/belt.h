// Asteroid belts: rings of tumbling rocks round a body. A belt stores no rock: every frame each
// rock is placed again from its track's seed for the current time, tested against ships, shots and
// beams, and drawn as a model near the camera or queued as a dust dot far from it; a destroyed
// rock is one cleared flag. The system loader creates the belts when a system's bodies are built,
// the render frame updates them in the scene and draws the dust after it, and leaving space or
// shutting it down frees them.
#pragma once

#include <cstdint>

struct Object3D;

// One rock near a ship this frame: the ship's list (Ship::rocks, Ship::rockCount, stamped with
// the frame count in Ship::rockFrame) is refilled by the belts for the ships whose rock awareness
// radius reaches a rock; collision avoidance reads it.
struct NearbyRock {
    float position[3];
    float velocity[3];  // units a second
    float radius;
};

enum : int32_t { kBeltNoParticles = 0x1 };  // belt flag: far rocks leave no dust dot
constexpr int kBeltMaxParticles = 16384;

// A belt of trackCount tracks round the centre model (the model of the body named as its parent).
// Track i lies between inner + i x width and inner + (i + 1) x width, width = (outer - inner) /
// trackCount; its rocks come from the model folders below trackFolders[i], rocksPerSector[i] in
// each of eight 45-degree sectors, turning at trackVelocities[i] degrees a second. The location
// is the star system's; disappear 0 keeps the belt active at any distance, else it is active while
// the camera is within disappear x the "StarshipLODRange" factor of the centre. 1 when the belt
// was made; 0 ("Unable to make track %s.") when a track's folder holds no rock models.
int beltsCreate(Object3D* centre, int32_t trackCount, double innerRadius, double outerRadius, double height,
                char* const* trackFolders, const int32_t* rocksPerSector, const double* trackVelocities,
                int32_t flags, const int32_t quadrant[3], const int32_t sector[3], const int32_t system[3],
                double disappear);
// Scene pass: empties the dust list, then places, tests and draws the rocks of every belt of the
// current system.
void beltsUpdateAll();
// After the scene: the frame's dust dots behind the Z buffer, blended at half; then the list is
// empty.
void beltsDrawParticles();
// Every belt with its tracks and rock models.
void beltsFreeAll();
// The collision chances' own stream back to its start-up state, as a new game starts it.
void beltsResetCollisionSeed();
// The centre body's model is about to be freed: the belts round it stop (they stay until freed).
void beltsForgetCentre(const Object3D* centre);
// One rock against the ships (nearby-rock lists always; contact only with a full test) and, with
// a full test, against shots and phaser beams, which a touched rock always uses up. 1 when the
// rock is destroyed.
int beltsRockCollide(Object3D* rock, const float position[3], const float velocity[3], float radius, int fullTest);

int beltsCount();
// Tracks of belt n (creation order), -1 past the end.
int beltsTrackCount(int n);
// Rocks of track t of belt n not yet destroyed, -1 when there is no such track.
int beltsRocksAlive(int n, int t);
// Dust dots queued this frame.
int beltsParticleCount();
