// Bodies of any location without building anything: a catalogued system's from its database file,
// a generated system's made up from the location key (the same location always yields the same
// system), their positions now, planet classes and positions for scripts, the system's reach and
// the star map's icons.
#pragma once

#include <cstdint>
#include <vector>

struct BodyClass;
struct SpriteAnim;
struct SystemBody;
struct WorldObject;

// The bodies of a location with their positions now (suns, planets, then the rest; parents before
// children); the count stays as given when the location has no system. Free with spaceFreeBodyList.
void spaceGetSystemBodies(const int quadrant[3], const int sector[3], const int system[3], SystemBody** list,
                          int* count);

using SpaceChildGenerator = void (*)(int32_t descriptor, int index, std::vector<SystemBody>& list);
// Appends up to count bodies of the type round parent at radii from minRadius toward maxRadius,
// then calls the child generator for each body appended here.
void spaceGenerateBodies(int parent, int type, float minRadius, float maxRadius, int count,
                         SpaceChildGenerator childGenerator, std::vector<SystemBody>& list);
void spaceGenerateMoons(int32_t descriptor, int index, std::vector<SystemBody>& list);
// The object definition named by the descriptor's class (definition and display names, the object
// manager's own texts); both null when there is none.
void spaceFindBodyModel(int32_t descriptor, const char** definitionName, const char** displayName);

// The current system's sun among the world objects (its model gives the sun's place); null when
// the system has none.
WorldObject* spaceGetSun();

// Number 0 is the sun, any other the planet of that orbit slot (current system) or the list index
// (other locations); null with a debug line when not found.
const BodyClass* spaceGetPlanetInfo(const int quadrant[3], const int sector[3], const int system[3], int number);
void spaceGetPlanetPosition(const int quadrant[3], const int sector[3], const int system[3], int number, float out[3]);
// The farthest reach of any body's orbit plus its class's model diameter; 0 with no bodies.
float spaceSystemRadius(const int quadrant[3], const int sector[3], const int system[3]);
// One icon sprite per body, placed at the body; with list null the bodies are freed here.
void spaceMakeBodyIcons(const int quadrant[3], const int sector[3], const int system[3], SpriteAnim*** sprites,
                        SystemBody** list, int* count);
void spaceFreeBodySprites(SpriteAnim** sprites, SystemBody* list, int count);
