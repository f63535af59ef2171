// The ship module's life as the shell drives it: start-up (which lends the scene reader its model
// loader), the leave-space pass and shut-down; loading a ship from its definition, and the
// ship catalogue as far as it is built.
#pragma once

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
// Ship definitions are not read yet: always null, with a debug line.
Ship* loadShipSystems(const char* file, float x, float y, float z);
// The model loader of scene "LoadObject" lines: path, load context (a texture folder, or null).
Object3D* shipLoadSceneModel(const char* path, void* context, int, int, int);
