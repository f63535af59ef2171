// The ship module's life as the shell drives it: start-up (which lends the scene reader its model
// loader), the leave-space pass and shut-down; loading a ship from its definition, and the
// ship catalogue as far as it is built.
#pragma once

#include <cstdint>

#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_catalog.h"

struct Ship;
struct Object3D;
struct WorldObject;
struct ScriptProgram;

void shipModuleInit();
void shipModuleLeaveSpace();
void shipModuleShutdown();
int shipModuleStarted();
// What the module forgets when a ship is deleted or dies, a space object is deleted, or a script
// program is unloaded.
void shipModuleForgetShip(Ship* ship);
void shipModuleForgetObject(WorldObject* object);
void shipModuleForgetProgram(ScriptProgram* program);
// A ship from its catalogued definition file at (x, y, z); a file that is not catalogued or
// does not open gives the "External Camera" pseudo-ship; null when the ship has no model.
Ship* loadShipSystems(const char* file, float x, float y, float z);
// A fighter of a ship being loaded: refused (null) when the file is already being read above it.
Ship* shipLoadFighter(const char* file);
// A ship for viewers and menus: only the model of the folder's "default" scene.
Ship* shipLoadForDisplay(const char* file, float x, float y, float z);
// loadShipSystems, then the saved state bits (hidden 0x400000, cloaked 0x4).
Ship* loadShipState(const char* file, uint32_t state, float x, float y, float z);
// Re-reads the name, scale and movement limits from a definition file; 0.
int reloadShipSystems(Ship* ship, const char* path);
// The model loader of scene "LoadObject" lines: path, load context (a texture folder, or null).
Object3D* shipLoadSceneModel(const char* path, void* context, int, int, int);
