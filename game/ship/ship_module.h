// The ship module's life as the shell drives it: start-up (which lends the scene reader its model
// loader), the leave-space pass and shut-down; loading a ship from its definition, and the table
// of functions run when a ship is freed.
#pragma once

struct Ship;
struct Object3D;

using ShipCallback = void (*)(Ship* ship);

constexpr int kShipDeleteCallbacks = 32;

void shipModuleInit();
void shipModuleLeaveSpace();
void shipModuleShutdown();
int shipModuleStarted();
// Ship definitions are not read yet: always null, with a debug line.
Ship* loadShipSystems(const char* file, float x, float y, float z);
// A full table ends the process with exit code 1.
void shipAddDeleteCallback(ShipCallback fn);
void shipRemoveDeleteCallback(ShipCallback fn);
int shipHasDeleteCallback(ShipCallback fn);
// The model loader of scene "LoadObject" lines: path, load context (a texture folder, or null).
Object3D* shipLoadSceneModel(const char* path, void* context, int, int, int);
// The ship catalogue: display names, file names and count, in the same order. No catalogue is
// read yet, so it is empty.
const char* const* shipCatalogGetNames();
const char* const* shipCatalogGetFiles();
int shipCatalogGetCount();
