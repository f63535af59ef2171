// Ship and world-object operations by script handle: what the scripts' ship functions do once
// they have checked and popped their arguments. Each resolves its handles through the handle
// table (handles.h), acts on the ship, object, AI and space modules, and answers with a plain
// value or an error text; turning that into a script error or result is the caller's business.
// Called by the ship function families (lib_ship*.cpp) and by the AI's tractor processes.
#pragma once

#include <cstdint>

struct Object3D;
struct Resource;
struct Ship;
struct ScriptProgram;
struct WorldObject;

// ---- Creating, naming, removing (shipops_objects.cpp) ----

// The ship of a catalogue display name at the origin (in a network game at a place of its own and
// announced to the other players); its handle, 0 on failure.
uint32_t interpretLoadShip(const char* name);
uint32_t interpretLoadShipAt(const char* name, float x, float y, float z);
// With saved state bits, at the origin, never announced.
uint32_t interpretLoadShipState(const char* name, uint32_t state);
// A world object of a definition name at the origin; its handle, 0 on failure.
uint32_t interpretLoadObject(const char* name);
// 1 when the handle named a live entry (a ship is marked for deletion, an object freed), else 0.
int deleteObjectInterpret(uint32_t handle);
// 1 when renamed, 0 for a bad handle or a free entry.
int interpretSetName(uint32_t handle, const char* name);
// 0 for a ship pending deletion; 1 otherwise (the camera and a dying ship are left alone).
int interpretBlowShipUp(Ship* ship);
// The first ship of the list named so (any case), or null.
Ship* interpretFindShipPointerByName(const char* name);

// ---- Geometry (shipops_objects.cpp) ----

// The model of a ship handle or the scene object of an object handle; null otherwise.
Object3D* interpretGetObject3D(uint32_t handle);
// 1 and the position, or 0.
int interpretGetPosition(uint32_t handle, float* x, float* y, float* z);
// Euclidean distance of the two models, -99 when either is missing.
float interpretObjectDistance(uint32_t a, uint32_t b);
// Range test per axis first: 1 out of range, -1 in range, 0 exactly on it; -99 for a bad handle.
int interpretCompareRange(uint32_t a, uint32_t b, uint32_t range);
// Kind flags: bit 1 ships; world objects of type 1 (flags & 2), 4 (& 8), 3 (& 0x16), 2 (& 0x32);
// flags of exactly 1 visit ships alone.
int shipOpsKindSelects(int flags, int objectType);
// The first ship, then world object of a selected kind within range of a (a itself skipped), or 0.
uint32_t inRangeOf(uint32_t a, int flags, int32_t range);
// Calls (ships, run to completion) or queues (objects) the procedure with each handle; 0 when
// something without a handle is met, else 1.
int iterateOver(int flags, ScriptProgram* program, int32_t procedure);

// ---- Placement (shipops_place.cpp); positions in world units ----

// 1 for a ship or object (a ship stays put in a network game), else 0.
int interpretMoveObject(uint32_t handle, float x, float y, float z);
// Gives the location triples (and with planet != -1 that planet's position); 1, or 0.
int interpretMoveTo(uint32_t handle, const int quadrant[3], const int sector[3], const int system[3], int planet);
// a at pos(b) + d; 0 when b has no model.
int interpretMoveToOffset(uint32_t a, uint32_t b, float dx, float dy, float dz);
// a's model at pos(b) + f (pos(c) - pos(b)), written directly; 0 when any is missing.
int interpretMoveBetween(uint32_t a, uint32_t b, uint32_t c, float f);
int interpretSetWarpOffset(uint32_t handle, float x, float y, float z);
int interpretSetWarpBetween(uint32_t a, uint32_t b, uint32_t c, float f);
// a at distance along the direction of b's named part (a ship's resource, an object's named
// target point); a ship's missing resource is the run error.
void interpretMoveInFrontOf(uint32_t a, uint32_t b, const char* part, float distance);

// ---- Ship values (shipops_systems.cpp) ----

// 16-bit results: the value, or -3 (no handle bits), -1 (index beyond the table), -2 (not a
// ship), -4 (no such resource).
int16_t interpretShipStat(uint32_t handle, const char* resource);
int16_t interpretShipPower(uint32_t handle, const char* resource);
// Speed in percent of MaxVelocity, or -3000 / -1000 / -2000 as above.
int16_t interpretShipSpeed(uint32_t handle);
// Percentages clamped to -100..100 of MaxVelocity.
void setShipSpeedInterpret(uint32_t handle, int32_t p1, int32_t p2, int32_t p3);
// Named rates: null on success, else the error text (in a shared buffer, valid until the next call).
const char* interpretGetShipRate(Ship* ship, const char* name, float* out);
const char* interpretSetShipRate(Ship* ship, const char* name, float value);
int interpretSetPhotonColor(uint32_t handle, const char* colour);
// 0 makes no ship the player's; 1, or 0 for a handle naming no ship.
int interpretSetPlayerShip(uint32_t handle);
int interpretShowBridge(uint32_t handle);
// The planet number of the ship's warp destination, -1 without one.
int interpretWarpTargetPlanet(const Ship* ship);
// The name of the star system at the ship's warp destination, null without one (or no system there).
const char* interpretWarpName(const Ship* ship);
// Replace the ship's death (disabled) message record with three texts, releasing the old ones.
void interpretSetDeathMsg(Ship* ship, const char* first, const char* second, const char* third);
void interpretSetDisabledMsg(Ship* ship, const char* first, const char* second, const char* third);
// The name of the ship's current subtarget, or null.
const char* interpretShipGetSubTarget(Ship* ship);

// ---- Resources (shipops_systems.cpp) ----

// Null when stored, else the failure text.
const char* setUseHandlerInterpret(uint32_t handle, const char* resource, ScriptProgram* program, int32_t procedure);
const char* setActivateHandlerInterpret(uint32_t handle, const char* resource, ScriptProgram* program,
                                        int32_t procedure);
// 0 done; 4 no handle bits, 1 index beyond the table, 3 not a ship, 2 no such resource.
int interpretModifyResource(uint32_t handle, const char* resource, int on);
// Effectiveness x 100; -1 (ResEff) or 0 (ResEfEff) when the resource is missing.
int interpretGetShipResEff(Ship* ship, const char* resource);
int interpretGetResEfEff(Ship* ship, const char* resource);
int interpretShipHasResource(Ship* ship, const char* resource);
// Calls each subresource's damage callback with kind 2 and the amount.
void interpretDamageSubSys(Resource* resource, float amount);
// Brings the efficiency to min(percent, 100) percent; nothing for a resource left alone (0x400).
void interpretRepairResource(Resource* resource, uint32_t percent);

// ---- Orders and tractor beams (shipops_orders.cpp) ----

// Gives the actor's AI the order word: with target 0 by text (kind 6), else at the ship or object.
// Null when given (or silently skipped), else the failure text.
const char* shipAction(uint32_t actor, const char* word, uint16_t targetTag, uint32_t target, const char* extra);
// The ship of an int argument holding a ship handle; null for any other tag or value.
Ship* interpretArgToShip(uint16_t tag, uint32_t value);
// Locks ship's beam on other, leaving ship's target as it was; 0 when they are the same ship.
int interpretTractorShip(Ship* ship, Ship* other);
void interpretTractorRelease(Ship* ship, int flag);

// ---- Captain's log (shipops_captainslog.cpp) ----

// Plays a log entry of the ship inside the call: the dialog frame "dlg3x3.gfx" shows the speaker
// and the text while the voice over plays, until Esc or space, the end of the message or its
// voice, or `seconds` seconds; then the ship's bridge view comes back. Nothing while another log
// runs or without the ship, speaker or text. The other ship (or null) and the offset say where
// the log is set.
void interpretDoCaptainsLog(Ship* ship, const char* speaker, const char* text, const char* voice, uint32_t seconds,
                            Ship* other, float offset);
// 1 while a log plays.
int interpretCaptainsLogRunning();
