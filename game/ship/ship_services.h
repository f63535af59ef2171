// The flat services through which scripts, the shell and the other subsystems read and alter
// ships without touching the record: identity and index search, flags, location, systems and
// weapon banks, speeds and power, crew complements, crew messages, script procedures, camera
// operations and the global switches. Ship arguments may be null unless said otherwise.
#pragma once

#include <cstdint>

struct Resource;
struct ReportSet;
struct Ship;
struct ScriptProgram;
struct Viewport;
struct Object3D;
struct WeaponMount;

// ---- Identity, lists and search (ship_services.cpp) ----

// The system of that name (any case): the top-level systems first, then their subtrees.
Resource* shipFindSystem(Ship* ship, const char* name);
int shipIsInList(const Ship* ship);
// Moves the ship to the front of the list and makes it the external camera ship.
void shipMakeCameraShip(Ship* ship);
// The index text scripts name a ship by (a copy is kept; null clears it).
void shipSetIndex(Ship* ship, const char* index);
const char* shipGetIndex(const Ship* ship);
// The first listed ship whose index equals the text without regard to case.
Ship* shipFindByIndex(const char* index);
// 3 a listed ship has the index, 2 that ship is a hulk, 1 only a freed record has it, 0 none.
int shipGetIndexStatus(const char* index);
// Pattern search over listed ships then freed records: '?' matches any one character, others
// must be equal (case matters) and the lengths must match. First: the smallest index (the last
// met on a tie); next: the smallest strictly greater than the previous ship's index.
Ship* shipFindFirst(const char* pattern);
Ship* shipFindNext(Ship* previous, const char* pattern);
const char* shipGetClass(const Ship* ship);
void shipSetCargo(Ship* ship, const char* cargo);
const char* shipGetCargo(const Ship* ship);
// 't' while unset.
char shipGetRaceLetter(const Ship* ship);
int shipGetAlertLevel(const Ship* ship);
// triple 0 quadrant, 1 sector, 2 system; axis 0..2; -1 for no ship or an index out of range.
int shipGetLocationComponent(const Ship* ship, int triple, int axis);
void shipSetHudNameColour(Ship* ship, int colour);
void shipSetHudNameColour2(Ship* ship, int colour);
float shipGetHullClass(const Ship* ship);
float shipGetMass(const Ship* ship);
float shipGetMaxGunneryAngle(const Ship* ship);
float shipGetMinGunneryAngle(const Ship* ship);
void shipSetMaxGunneryAngle(Ship* ship, float angle);
void shipSetMinGunneryAngle(Ship* ship, float angle);

// ---- Location and motion ----

// Quadrant stored as 0, sector masked to 0..3, system to 0..31; the player's ship makes the
// location current (and the camera ship follows), any other ship gets that system's bodies built.
void shipSetLocation(Ship* ship, const int quadrant[3], const int sector[3], const int system[3]);
void shipSetGalaxyPosition(Ship* ship, const int quadrant[3], const int sector[3], const int system[3]);
// Galactic coordinate per axis: quadrant x 10000 + sector x 100 + system.
void shipGalacticCoordinate(const Ship* ship, double out[3]);
// Straight-line distance in galactic coordinates from the ship to its warp destination; 0 for no
// ship or a ship without a destination.
double shipGetWarpDistance(const Ship* ship);
void shipStopMotion(Ship* ship);
double shipSurfaceDistance(Ship* a, Ship* b);
// Column axis of the model orientation as v: elevation -atan2(v.y, |v.xz|), else pi/2 - atan2(v.z, v.x).
double shipGetAxisAngle(const Ship* ship, int axis, int elevation);

// ---- Flags ----

void shipSetFlags(Ship* ship, int set, uint32_t flags, uint32_t flags2);
void shipSetHidden(Ship* ship, int on);
void shipSetIdentified(Ship* ship, int on);
void shipSetCaptured(Ship* ship, int on);
void shipSetNoResourceDamage(Ship* ship, int on);
void shipMarkProbeLaunch(Ship* ship);
// Sets the unboardable bit; its previous state (0 or 1).
int shipMakeUncapturable(Ship* ship);
void shipSetSilent(Ship* ship, int on);
int shipIsCelestial(const Ship* ship);
// Marks the ship as just arrived by warp for 30 s (targeting mode 3).
void shipMarkWarpArrival(Ship* ship);
Ship* shipGetLastWarpArrival();
// Drops every pending arrival mark (leaving space, tests).
void shipClearWarpArrivals();

// ---- Systems, weapons and power (ship_services_systems.cpp) ----

// The n-th leaf (from 0, depth first, skipping markers) / n-th pre-order node of a subtree.
Resource* resourceNthLeaf(Resource* system, int n);
Resource* resourceNthNode(Resource* system, int n);
Resource* shipBankLeaf(Ship* ship, int n);
Resource* shipPhotonsLeaf(Ship* ship, int n);
Resource* shipBank4Leaf(Ship* ship, int n);
// The mount of a bank, or null for a bank out of 0..4 or a mount out of the bank's count.
WeaponMount* shipBankMount(Ship* ship, int bank, int mount);
// The mount's emitter point / direction in world coordinates (through its model part's chain).
void shipMountPointToWorld(float out[3], const WeaponMount* mount);
void shipMountDirectionToWorld(float out[3], const WeaponMount* mount);
Resource* shipGetBankMountResource(Ship* ship, int mount);
Resource* shipGetBank1MountResource(Ship* ship, int mount);
Resource* shipGetLastBankMountResource(Ship* ship, int mount);
// Fires a mount at its stored aim point (bank 4: without one); out of range does nothing.
void shipFireBankMount(Ship* ship, int mount);
void shipFireBank1Mount(Ship* ship, int mount);
void shipFireBank4Mount(Ship* ship, int mount);
void shipFireBank1MountAt(Ship* ship, int mount, const float point[3], float value);
void shipFireBankAt(Ship* ship, int bank, const float point[3], const float second[3]);
void shipToggleBankManualFire(Ship* ship, int bank);
void shipSetAttributeMasks(Ship* ship);
void shipAddRandomLegendaryOfficer(Ship* ship);
float weaponGetStrength(Resource* weapon);
double shipImpulseOutputAt(const Ship* ship, float power);
void resourceDestroyExploding(Resource* system);
double shipImpulsePowerFor(const Ship* ship, float speed);
// The stored warp factor, lowered (and stored) to 9.99 when above; 0 without Warp.
double shipGetWarpFactor(Ship* ship);
double shipGetWarpOutput(const Ship* ship);
double shipGetWarpBestOutput(const Ship* ship);
double shipGetCurrentGeneration(const Ship* ship);
double shipGetTotalGeneration(const Ship* ship);
int shipUseTransporter(Ship* ship);
// The ship's launched probes (the ships that name it as their launcher, in the order of the list):
// the one after (before) the given probe, wrapping round; the first (last) for null; null when
// the ship has no Probe system or no probe is out, and null with a debug line for a ship that
// is not one of its probes.
Ship* shipNextProbe(Ship* ship, Ship* probe);
Ship* shipPrevProbe(Ship* ship, Ship* probe);
// n limited to 100; a destroyed system refuses ("%s is destroyed, can't repair").
void resourceSetEfficiencyPercent(Resource* system, int n);
void shipReleaseTractorLinks(Ship* ship);
void shipHullHeat(Ship* ship, float x);
void shipApplyRadiation(Ship* ship, float x);

// ---- Crew and marines ----

// n >= 0 moves up to n healthy crew to the second group, n < 0 moves -n back.
void shipTransferCrewMarines(Ship* ship, int n);
// which 0 crew, 1 marines.
float shipGetExperience(Ship* ship, int which);
void shipSetExperience(Ship* ship, int which, float value);
void shipRestorePeople(int which, Ship* ship);
// 1 when stored; 0 when refused (negative, or both complements above the life-form limit).
int shipSetMaxMarines(Ship* ship, int n);
int shipSetMaxCrew(Ship* ship, int n);
int shipGetMaxLifeForms(const Ship* ship);
int shipGetMaxMarines(const Ship* ship);
int shipGetMaxCrew(const Ship* ship);

// ---- Messages, procedures and switches (ship_services_switches.cpp) ----

// The report set of the named system ("Phasers" bank 0's, "Photons" bank 1's), made when absent;
// without a ship the registry set of that name.
ReportSet* shipFindReportSet(Ship* ship, const char* systemName);
// Appends a message to row `row` of the set; a negative row is refused (0). 1 when added.
int shipAddDefaultMessage(Ship* ship, const char* systemName, int row, const char* speaker, const char* line,
                          const char* voice);
int shipSetDbaseIndexMsg(Ship* ship, const char* systemName, int row, const char* speaker, const char* line,
                         int stringIndex, const char* voice);
void shipFlushReportSets(Ship* ship);
void shipSetDestroyedMessage(Ship* ship, const char* speaker, const char* line, const char* voice);
void shipSetDisabledMessage(Ship* ship, const char* speaker, const char* line, const char* voice);
void shipSetMessagePair(Ship* ship, const char* speaker1, const char* line1, const char* voice1,
                        const char* speaker2, const char* line2, const char* voice2);
// Frees the registry sets (module shut-down).
void shipFreeReportRegistry();
void shipSetUseProcedure(Ship* ship, const char* systemName, ScriptProgram* program, int procedure);
void shipSetActivateProcedure(Ship* ship, const char* systemName, ScriptProgram* program, int procedure);
void shipSetScanProcedure(Ship* ship, ScriptProgram* program, int procedure);
void shipScanTarget(Ship* ship);
void shipSetResourceEventProcedure(Ship* ship, ScriptProgram* program, int procedure);
void shipReportResourceEvent(Resource* system, int code);
void shipSuppressAllShields(int on, int argument);
int shipGetShieldSuppression();
void shipPauseAll(int paused);
void shipSetGameSpeed(double speed);
double shipGetGameSpeed();
void shipStopCameraFollow();
void shipSetCameraView(int view);
void shipRotateCamera(int axis, float angle);
void shipSetPlayerShip(Ship* ship);
