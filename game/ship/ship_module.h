// The ship module's life as the shell drives it: start-up (which lends the scene reader its model
// loader), the leave-space pass and shut-down; loading a ship from its definition, and the
// ship catalogue as far as it is built.
#pragma once

#include "game/ship/ship_callbacks.h"

struct Ship;
struct Object3D;

void shipModuleInit();
void shipModuleLeaveSpace();
void shipModuleShutdown();
int shipModuleStarted();
// Ship definitions are not read yet: always null, with a debug line.
Ship* loadShipSystems(const char* file, float x, float y, float z);
// The minimal catalogue: (folder, file name) entries with their not-yet-scaled byte, which
// shipApplyScale reads. Entries are added as the catalogue is built.
int shipCatalogAdd(const char* folder, const char* fileName);
// Index of the entry with that file name (case-blind), -1 when none.
int shipCatalogFind(const char* fileName);
int shipCatalogCount();
const char* shipCatalogFolder(int entry);
const char* shipCatalogFolderForFile(const char* fileName);
int shipCatalogNotScaled(int entry);
void shipCatalogSetNotScaled(int entry, int value);
void shipCatalogClear();
// The model loader of scene "LoadObject" lines: path, load context (a texture folder, or null).
Object3D* shipLoadSceneModel(const char* path, void* context, int, int, int);
// The ship catalogue: display names, file names and count, in the same order. No catalogue is
// read yet, so it is empty.
const char* const* shipCatalogGetNames();
const char* const* shipCatalogGetFiles();
int shipCatalogGetCount();
