// Tractor beams: a ship's Tractor Beam holds at most one other ship, and a ship is held by at most
// one beam; the two links (tractorTarget on the holder, tractoredBy on the held ship) always agree.
// All beams lie in one list, strongest first after each frame's sort. A beam starts through the
// resource alone or from a Tractor weapon bank, whose "Turbulence", "Cage" and "Pulses" attributes
// add effects with time limits. The towing motion itself belongs to the motion model.
#pragma once

#include <cstdint>

struct Object3D;
struct Resource;
struct Ship;
struct WeaponMount;

struct TractorBeam {
    Ship* ship;              // the holder
    Ship* held;
    Object3D* model;         // own copy of the beam model, or null
    const Object3D* source;  // the model it was copied from: its points are the rest shape
    int8_t* flicker;         // +1 / -1 per model point
    float scale;             // 1 / the largest rest z
    float maxV;              // the largest texture v of the model
    float length;
    TractorBeam* next;
    TractorBeam* prev;
    float strength;  // recomputed every frame for the sort
    WeaponMount* mount;
    const int* sounds;  // the beam's sound set (engage, hold, release, pulse loop), or null
    double lastUpdate;  // frame-clock seconds
    double start;
};

// Time limits of the weapon beams, seconds.
constexpr double kTurbulenceSeconds = 8.0;
constexpr double kCageSeconds = 4.0;
constexpr double kPulsePeriodSeconds = 3.0;
constexpr double kPulseEndPeriods = 5.5;

// Module start: frees the shared default model and reads "tracsnd.dat"; 0, or -1 without it.
int tractorInit();
void tractorShutdown();
// Frees the shared default beam model; the next beam loads it again.
void tractorFreeDefaultModel();
// Reads sound sets from text (the file's contents): a set per line, a key and up to four effect
// names. The number of sets read.
int tractorParseSoundSets(const char* text, int size);
void tractorClearSoundSets();
// The beam model for a ship file key or a bank's graphic name: its own load, else a copy of the
// default "trac" model, else null. The caller owns it.
Object3D* tractorLoadObject(const char* name);
// The sound ids of the set matching the ship's sound set id (mount null) or the mount bank's fire
// sound: 4 entries (engage, hold, release, pulse loop; -1 none); null when no set matches.
const int* tractorFindSoundSet(const Ship* ship, const WeaponMount* mount);
// The three resource-beam ids and four weapon-beam ids into the ship's effect ids 1..7.
void tractorSetEffectIds(Ship* ship);
// Installs the Tractor Beam resource's behaviour callbacks.
void tractorInstallCallbacks(Ship* ship);

// Starts a hold on the ship's current ship target (through the Tractor Beam's use; the lock itself
// happens in its use step). mount: the Tractor bank's firing mount, or null.
void tractorEngage(Ship* ship, WeaponMount* mount);
// The engage sounds (the engage and hold effects of the set found for the ship or the mount, and
// the crew's "weap00"/"weap01" when the ship targets the player) and the release sounds (the hold
// effect stopped, the release effect, "weap02"). A Tractor bank's mount sounds on itself, any
// other beam, dissipation shell or expanding field on its ship.
void tractorPlayEngageSound(Ship* ship, const WeaponMount* mount);
void tractorPlayReleaseSound(Ship* ship, const WeaponMount* mount);
// Full release of the ship's hold; the quiet form leaves the Tractor Beam's use running.
void tractorRelease(Ship* ship);
void tractorReleaseQuiet(Ship* ship);
// Releases the hold that the ship's AI or a script ordered.
void StopTractoringShip(Ship* ship);
Ship* tractorGetTarget(const Ship* ship);
// The use step of the Tractor Beam resource: 1 when the hold started.
int tractorUseStep(Resource* resource, int status, int unused);
// Makes the beam (replacing the ship's old one) and the links.
TractorBeam* tractorBeamCreate(Ship* ship, Ship* held, WeaponMount* mount);
void tractorBeamFree(Ship* ship);
// The beam list's head, and the ship's own beam.
TractorBeam* tractorFirstBeam();
TractorBeam* tractorGetBeam(const Ship* ship);
// The beam's strength: the Tractor Beam's output (times the mount group's for a "Cage" beam) times
// the range factor between the two ships.
float tractorStrength(const Ship* ship, const WeaponMount* mount, Ship* other);

// A "Pulses" strike of strength s from the holder: the held ship's facings but the one opposite to
// the holder take their shares (0.34 the facing toward it, 0.165 the others) while the facing
// toward it stands; what they leave strikes the hull as a beam hit.
void tractorPulse(Ship* holder, Ship* held, float s);

// Per frame from the ship pass: beam shapes and weapon effects, range breaks, the sort, the
// contests, the links set again.
void tractorUpdateAll();
// Per render frame: every beam of a ship that is not hidden.
void tractorDrawAll();
// Releases every hold of or on the ship (the ship is being freed).
void tractorShipFreed(Ship* ship);
// Frees every beam without releasing (module reset).
void tractorFreeAll();

// Overflow damage (mode 1) to a random resource of the ship's overflow list, or its Hull.
void shipDamageRandomResource(Ship* ship, float amount);
// 1 when the ship's beam holds a ship.
int tractorIsHeld(const Ship* ship);
