// The ship catalogue: every definition file "ships/<folder>/<file>.shp", listed once at start-up
// under its display name (its "Name:" line, else its base name) and sorted by that name without
// regard to case; the subtarget order list; the movement defaults new ships take.
#pragma once

constexpr int kShipCatalogMax = 60;
constexpr int kShipCatalogFolderSize = 12;
constexpr int kShipCatalogFileSize = 40;

// Defaults, catalogue, ship AI start-up and the subtarget order list; once until shut down.
void shipCatalogInit();
void shipCatalogShutdown();
int shipCatalogStarted();

const char* const* shipCatalogGetNames();
const char* const* shipCatalogGetFolders();
const char* const* shipCatalogGetFiles();
int shipCatalogGetCount();
// Index of the first entry with that display name (case-blind), or -1.
int shipCatalogIndexOf(const char* displayName);
// The file name of that entry, or null.
const char* shipCatalogFileForName(const char* displayName);
// Names of the subtarget order list; kinds (every one 1) and count through the out arguments.
const char* const* shipCatalogGetSubtargetOrder(const int** kinds, int* count);

// Adds an entry (display name = file name) outside the start-up listing; -1 when the names do
// not fit their fields or the catalogue is full.
int shipCatalogAdd(const char* folder, const char* fileName);
// Index of the entry with that file name (case-blind), -1 when none.
int shipCatalogFind(const char* fileName);
int shipCatalogCount();
const char* shipCatalogFolder(int entry);
const char* shipCatalogFolderForFile(const char* fileName);
// The per-entry state byte: 255 until the models of the entry's folder have been scaled.
int shipCatalogNotScaled(int entry);
void shipCatalogSetNotScaled(int entry, int value);
void shipCatalogResetStates();
void shipCatalogClear();
