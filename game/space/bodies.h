// Small services over the QV systems' bodies for other modules: a body's diameter, the default
// warp-in point, location comparison, a body ship's radar radius, body name lists, a body's
// parent, and the bookkeeping that keeps bodies' ship links valid when ships are freed.
#pragma once

struct Ship;
struct QVSystem;

// The body's scale slot x 1000 (a layered body's disappear distance x 1000); 0 with a debug line
// for no system or a bad index.
double GetDiameterOfCelestialBodyInSystem(const int sector[3], const int system[3], int index);
void spaceSetDefaultWarpLocation(const char* systemName, const char* bodyName, float x, float y, float z);
// Quadrant triples may be null (absent): then 1 only when both are.
int spaceSameLocation(const int quadrantA[3], const int sectorA[3], const int systemA[3], const int quadrantB[3],
                      const int sectorB[3], const int systemB[3]);
float spaceBodyShipRadius(const Ship* ship);
// New copies of the names of suns, moons, planets, belts and nebulae, in body order.
void spaceListBodyNames(const int sector[3], const int system[3], char*** names, int* count);
void spaceFreeBodyNames(char** names, int count);
// The planet a moon orbits, the sun a planet orbits (nearest at n or below); -1 otherwise.
int spaceBodyParentIndex(const QVSystem* system, int n);
// From freeing a ship: no body keeps it as its ship.
void spaceForgetBodyShip(const Ship* ship);
// Ground terrain placeholders: always 0.
int spaceTerrainAt(const float position[3]);
float spaceTerrainHeight(int terrain);
