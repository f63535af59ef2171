// Resource-parameter defaults: the text file "ships/rsrcprms.dft" read once at start-up. It sets
// the global tuning values (sensors, transporter, tractor beam) and a list of per-system response
// function defaults, applied to each ship's systems when its ship file is loaded. The list is
// owned here and freed at the AI shut-down; the globals keep their values for the whole run.
#pragma once

#include "game/ship/resource.h"

#include <cstdint>

struct DbFile;

// Scopes of a defaults entry.
enum : int32_t { NODEONLY = 2, CHILDRENONLY = 4, LEAVESONLY = 8 };

struct RDefaultResourceParameters {
    RDefaultResourceParameters* next;
    char name[64];                         // cut to 63 characters
    ResourceFunction params[kResFunctions];  // output, charge rate, maximum charge
    int32_t scope;
};

// The global tuning values, 0 until the file sets them. The scanner's derived values describe
// the falloff 1 up to d0, floor from d2 on, floor + (1 - ln((x - d0) K + 1) / ln v)(1 - floor)
// between them.
struct RResourceTuning {
    double ScannerDist0;
    double ScannerDist1;
    double ScannerDist2;
    double ScannerFloor;
    double ScannerV;
    double ScannerK;
    double ScannerLnV;
    double ScannerInvLnV;
    double SensorThresholdForTransporters;
    double MaxTractorRange;
    double TractorDistance;
    double SensorPrecision1;
    double SensorPrecision2;
    double ProbShipSeenIn1SecAtSensorPrecision1;
    double ProbShipSeenIn1SecAtSensorPrecision2;
    double ProbGlimpseOfShipLostIn1SecAtSensorPrecision1;
    double ProbGlimpseOfShipLostIn1SecAtSensorPrecision2;
    double AIProbShipSeenIn1SecAtSensorPrecision1;
    double AIProbShipSeenIn1SecAtSensorPrecision2;
    double AIProbGlimpseOfShipLostIn1SecAtSensorPrecision1;
    double AIProbGlimpseOfShipLostIn1SecAtSensorPrecision2;
    double MinimumSensorLevelForSeeingShips;
    double SensorBoostForSeeingTractoredShips;
    double SensorBoostForSeeingDamagedShips;
    double SensorBoostForSeeingDamagedShipsDecayRate;
};

const RResourceTuning& ResourceTuning();

// The record for systems no entry matches: all 0 but lgndry, crew, dhigh and mdhigh (1), linear.
const ResourceFunction& NeutralResourceFunction();

// Reads the file, setting the globals and the list; failures are debug lines only. The reading
// stops at the first malformed global line or failed block; what came before stays set.
void ReadResourceParametersFile();
// The next line that is not a comment: 1 with key and value pointing into line (256 bytes),
// 0 at the end of the file or at a line without a colon (an empty line included).
int getNextNonCommentLine(DbFile* file, char* line, char** key, char** value);
// The block after "BeginResourceParameters": 1 when it ended normally, 0 on failure.
int ReadDefaultResourceParameters(DbFile* file);
// One entry: 1 with an entry, 0 at "EndResourceParameters" or the end, -1 for a bad parameter
// line. name holds 64 bytes.
int readDefaultOutputFunctionParametersAux(DbFile* file, char* name, int32_t* scope, ResourceFunction* output,
                                           ResourceFunction* chargeRate, ResourceFunction* maxCharge);
// One parameter line with the expected key into a record (derived fields computed): 1 or 0.
int readDefaultOutputFunctionParametersAux2(DbFile* file, const char* expectedKey, ResourceFunction* params);

// The entry that applies to a system, or null.
RDefaultResourceParameters* FindDefaultResourceParameters(const Resource* system);
// Fills the unset functions (negative plow) of the system and its subtree; inherited holds three.
void ApplyDefaultResourceParameters(Resource* system, const ResourceFunction* inherited);
// Called by the ship-file loader once the ship's systems exist; reports and does nothing while
// the list is empty.
void ApplyDefaultResourceParametersToShip(Ship* ship);
// As above without the empty-list check.
void ApplyDefaultResourceParametersToShipAux(Ship* ship);
// One system: its entry's records, or the neutral record, as inherited.
void ApplyDefaultResourceParametersToSystem(Resource* system);
RDefaultResourceParameters* GetDefaultResourceParametersList();
// Frees every entry; the list is empty afterwards. The globals stay.
void FreeDefaultResourceParameters();
// Clears the globals too; for tests that read several files.
void ResetResourceTuning();
