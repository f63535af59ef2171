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
// The empty scene object shared by the drawing pass (warp afterimages); null while not started.
Object3D* shipModuleAfterimageObject();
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
// Walks a model tree (the node, then each child and its siblings) for the surfaces that place weapon
// mounts ("PrimaryStart <mount>", "PrimaryDir <mount>" and the other banks'), fighter points
// ("FighterStart" or "FighterDir", one character, the 1-based number) and the tractor emitter.
void shipWalkModelSurfaces(Ship* ship, Object3D* node);
// Preloads the ship's effects (fixed ids, race and tractor effects, the banks' fire sounds);
// "External Camera" and ships named "UNO..." are marked silent and load none.
void shipLoadSounds(Ship* ship);
void shipFreeSounds(Ship* ship);
// Only the banks' fire sounds (banks without tractor, shell or field behaviour).
void shipLoadBankSounds(Ship* ship);
void shipFreeBankSounds(Ship* ship);
// The effects every ship preloads.
inline constexpr int kShipFixedEffects[] = {72, 73, 74, 75, 22, 23, 24, 25, 26};
// The model loader of scene "LoadObject" lines: path, load context (a texture folder, or null).
Object3D* shipLoadSceneModel(const char* path, void* context, int, int, int);

// The combat-music delay the scripts set; kept for the music that follows a fight.
void shipSetCombatMusicDelay(uint32_t delay);
uint32_t shipCombatMusicDelay();
