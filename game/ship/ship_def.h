// The ship definition reader: one "key: value" line of a ".shp" file applied to a ship, and the
// readers of the long keys (resource lines, response functions, weapon banks, the per-resource
// keys). Loading a whole ship is loadShipSystems (ship_module.h).
#pragma once

struct Ship;

// Applies one line (cut at its line end); 0 when handled, -1 for a comment, a malformed line or
// an unknown key.
int shipReadDefinitionLine(Ship* ship, const char* line);
// State of one load that the lines share: reset before the first line of a file.
void shipDefinitionBegin();
// Finishes the lines of a file: animation next states, class, named systems, the tree's
// defaults. Frees the load state.
void shipDefinitionEnd(Ship* ship);
const char* shipDefinitionShieldName();
// The mip-map level table of the last "MipmapLevels" line of the current load (nine distances, 1e37
// where the line gave none), or null; owned by the module.
float* shipDefinitionMipmapTable();

// The "Animation" line (state : scene file [: next state]) and the "Range" line
// (set : distance [: vieweroriented]).
void shipAddAnimationState(Ship* ship, const char* value);
void shipAddDetailLevel(Ship* ship, const char* value);
void shipReadResourceLine(Ship* ship, const char* value);
void shipReadFunctionParams(Ship* ship, const char* value, int function);
void shipReadWeaponInfo(Ship* ship, const char* value);
void shipReadHide(Ship* ship, const char* value);
void shipReadDisableWithShip(Ship* ship, const char* value);
void shipReadImmuneNormal(Ship* ship, const char* value);
void shipReadImmunePhaser(Ship* ship, const char* value);
void shipReadImmunePhoton(Ship* ship, const char* value);
void shipReadRedAlert(Ship* ship, const char* value);
void shipReadYellowAlert(Ship* ship, const char* value);
void shipReadGreenAlert(Ship* ship, const char* value);
void shipReadReceivesHullDamage(Ship* ship, const char* value);
void shipReadResourceHitPoints(Ship* ship, const char* value);
void shipReadActivateTime(Ship* ship, const char* value);
void deathCondition(Ship* ship, const char* value);
void shipReadMurderSuicide(Ship* ship, const char* value);
void shipReadLegendary(Ship* ship, const char* value);
