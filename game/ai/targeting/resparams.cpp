/*
 * Loads the default resource parameters and tuning numbers from a text file and fills in the
 * functions that a ship's systems leave unset. ReadResourceParametersFile sends each keyed line to
 * its reader: parameter blocks go to the list at g_head, scanner and single numbers to g_tuning,
 * damage lines to the damage code. The file has to be read before
 * ApplyDefaultResourceParametersToShip, which refuses to work with an empty list. Systems receive
 * copies of the functions, chosen by name and scope or inherited from the parent. List and tuning
 * are shared by the whole program and are cleared by separate calls.
 */
#include "game/ai/targeting/resparams.h"

#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/damage_defaults.h"
#include "game/ship/ship.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

RResourceTuning g_tuning{};
// Owned here and kept in file order, which decides between entries when several match a system.
RDefaultResourceParameters* g_head = nullptr;

// Its powerLow is not negative, so a system given this function counts as set and is not filled in
// again.
constexpr ResourceFunction kNeutral = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0.0, 0.0, 0.0};

// Ties a key of the file to the tuning member it sets, so a new single-number setting needs only a
// member and a row in the table below.
struct OneNumberKey {
    const char* key;
    double RResourceTuning::*field;
};

constexpr OneNumberKey kOneNumberKeys[] = {
    {"SensorThresholdForTransporters", &RResourceTuning::SensorThresholdForTransporters},
    {"MaxTractorRange", &RResourceTuning::MaxTractorRange},
    {"TractorDistance", &RResourceTuning::TractorDistance},
    {"SensorPrecision1", &RResourceTuning::SensorPrecision1},
    {"SensorPrecision2", &RResourceTuning::SensorPrecision2},
    {"ProbShipSeenIn1SecAtSensorPrecision1", &RResourceTuning::ProbShipSeenIn1SecAtSensorPrecision1},
    {"ProbShipSeenIn1SecAtSensorPrecision2", &RResourceTuning::ProbShipSeenIn1SecAtSensorPrecision2},
    {"ProbGlimpseOfShipLostIn1SecAtSensorPrecision1", &RResourceTuning::ProbGlimpseOfShipLostIn1SecAtSensorPrecision1},
    {"ProbGlimpseOfShipLostIn1SecAtSensorPrecision2", &RResourceTuning::ProbGlimpseOfShipLostIn1SecAtSensorPrecision2},
    {"AIProbShipSeenIn1SecAtSensorPrecision1", &RResourceTuning::AIProbShipSeenIn1SecAtSensorPrecision1},
    {"AIProbShipSeenIn1SecAtSensorPrecision2", &RResourceTuning::AIProbShipSeenIn1SecAtSensorPrecision2},
    {"AIProbGlimpseOfShipLostIn1SecAtSensorPrecision1",
     &RResourceTuning::AIProbGlimpseOfShipLostIn1SecAtSensorPrecision1},
    {"AIProbGlimpseOfShipLostIn1SecAtSensorPrecision2",
     &RResourceTuning::AIProbGlimpseOfShipLostIn1SecAtSensorPrecision2},
    {"MinimumSensorLevelForSeeingShips", &RResourceTuning::MinimumSensorLevelForSeeingShips},
    {"SensorBoostForSeeingTractoredShips", &RResourceTuning::SensorBoostForSeeingTractoredShips},
    {"SensorBoostForSeeingDamagedShips", &RResourceTuning::SensorBoostForSeeingDamagedShips},
    {"SensorBoostForSeeingDamagedShipsDecayRate", &RResourceTuning::SensorBoostForSeeingDamagedShipsDecayRate},
};

// Splits text at colons, skipping the spaces after each one; tokens point into text. At most max
// tokens are taken: what follows the last one taken is ignored.
int splitColons(char* text, char** tokens, int max)
{
    // Each colon is overwritten before the limit is tested, so even the last token taken ends at
    // its own colon. "a: b:c" gives "a", "b" and "c"; empty text gives one empty token, null text
    // none.
    int n = 0;
    char* p = text;
    while (p != nullptr && n < max) {
        tokens[n++] = p;
        char* colon = std::strchr(p, ':');
        if (colon == nullptr) {
            break;
        }
        *colon = '\0';
        p = colon + 1;
        while (*p == ' ') {
            ++p;
        }
    }
    return n;
}

int32_t decodeScope(const char* value)
{
    const char* end = std::strchr(value, ':');
    // The exact length is compared as well, so a longer word that merely begins with a scope name
    // does not match. Anything unrecognised, including an empty value, means NODEONLY.
    const size_t length = end != nullptr ? static_cast<size_t>(end - value) : std::strlen(value);
    if (length == 12 && strncasecmp(value, "CHILDRENONLY", length) == 0) {
        return CHILDRENONLY;
    }
    if (length == 10 && strncasecmp(value, "LEAVESONLY", length) == 0) {
        return LEAVESONLY;
    }
    return NODEONLY;
}

bool isExcluded(const Resource* system)
{
    return (system->flags & kResMarker) != 0;
}

// 1 when the ScannerParameters line was accepted.
int readScannerParameters(char* value, const char* fileName)
{
    char* tokens[4];
    if (splitColons(value, tokens, 4) < 4) {
        debug_print("ERROR: malformed ScannerParameters line in %s\n", fileName);
        return 0;
    }
    const double d0 = std::atof(tokens[0]);
    const double d1 = std::atof(tokens[1]);
    const double d2 = std::atof(tokens[2]);
    const double floor = std::atof(tokens[3]);
    // d1 at or below d0 (or d2 at or below d0) would divide by zero or make the falloff rise.
    if (d1 <= d0) {
        debug_print("ERROR: ScannerDist1 must exceed %f\n", d0);
        return 0;
    }
    // The position of d1 between d0 and d2 as a fraction. A d2 at or below d0 gives 1, which the
    // next test rejects. Nothing is stored until all tests have passed, so a rejected line leaves
    // the tuning as it was.
    const double r = d2 > d0 ? (d1 - d0) / (d2 - d0) : 1.0;
    if (r >= 0.5) {
        debug_print("ERROR: ScannerDist1 must exceed %f\n", (d0 + d2) * 0.5);
        return 0;
    }
    // Chosen so that ln(1 + K * (d - d0)) / ln v is 0 at d0, one half at d1 and 1 at d2. For 100,
    // 200 and 500: r is 0.25, v is 9 and K is 8 / 400 = 0.02; at 200 the logarithm is of 3, half
    // that of 9. With r below 0.5, v exceeds 1, so ln v is positive and can be divided by; r of
    // 0.5 would make it zero.
    const double v = ((1.0 - r) / r) * ((1.0 - r) / r);
    g_tuning.ScannerDist0 = d0;
    g_tuning.ScannerDist1 = d1;
    g_tuning.ScannerDist2 = d2;
    g_tuning.ScannerFloor = floor;
    g_tuning.ScannerV = v;
    g_tuning.ScannerK = (v - 1.0) / (d2 - d0);
    g_tuning.ScannerLnV = std::log(v);
    g_tuning.ScannerInvLnV = 1.0 / g_tuning.ScannerLnV;
    return 1;
}

}  // namespace

const RResourceTuning& ResourceTuning()
{
    return g_tuning;
}

const ResourceFunction& NeutralResourceFunction()
{
    return kNeutral;
}

// Fetches the next line that does not start with '#', and splits it at its first colon; later
// colons stay in the value for the caller to split. The buffer must hold 256 characters, and key
// and value point into it, so they last only until it is reused. A line without a colon, even a
// blank one, returns 0 just as the end of the file does.
int getNextNonCommentLine(DbFile* file, char* line, char** key, char** value)
{
    // A line that meets the end of the file is still used: the last line of a packed file, or
    // of a loose one without a final line feed, is part of the file.
    do {
        if (db_fgets(line, 256, file) == nullptr || line[0] == '\0') {
            return 0;
        }
    } while (line[0] == '#');
    line[std::strcspn(line, "\n")] = '\0';
    line[std::strcspn(line, "\r")] = '\0';
    char* colon = std::strchr(line, ':');
    if (colon == nullptr) {
        debug_print("getNextNonCommentLine: malformed line!\n");
        return 0;
    }
    *colon = '\0';
    char* v = colon + 1;
    while (*v == ' ') {
        ++v;
    }
    char* k = line;
    while (*k == ' ') {
        ++k;
    }
    *key = k;
    *value = v;
    return 1;
}

int readDefaultOutputFunctionParametersAux2(DbFile* file, const char* expectedKey, ResourceFunction* params)
{
    char line[256];
    char* key = nullptr;
    char* value = nullptr;
    if (getNextNonCommentLine(file, line, &key, &value) == 0 || strcasecmp(key, expectedKey) != 0) {
        return 0;
    }
    char* tokens[10];
    int n = splitColons(value, tokens, 10);
    int first = 0;
    bool logScale = false;
    // The leading y or n is optional, so the numbers start at token 1 or 0. Ten tokens are room
    // for the flag and nine numbers.
    if (n > 0 && (strcasecmp(tokens[0], "y") == 0 || strcasecmp(tokens[0], "n") == 0)) {
        logScale = strcasecmp(tokens[0], "y") == 0;
        first = 1;
    }
    // Eight numbers are required and the ninth may be left out, in which case the loop below sets
    // it to 0. With a flag and eight numbers, n is 9 and slot 8 asks for token 9, which is not
    // there.
    if (n - first < 8) {
        debug_print("ERROR: malformed line in readDefaultOutputFunctionParametersAux2!\n");
        return 0;
    }
    // Built in a local copy, so the caller's function is untouched when the line is rejected.
    ResourceFunction f = kNeutral;
    float* const slots[] = {&f.plow, &f.olow, &f.phigh, &f.ohigh, &f.lgndry, &f.crew, &f.dhigh, &f.mdhigh, &f.ooff};
    for (int i = 0; i < 9; ++i) {
        *slots[i] = first + i < n ? static_cast<float>(std::atof(tokens[first + i])) : 0.0f;
    }
    f.logFlag = logScale ? 1 : 0;
    // Written as a negated comparison so that a value that is not a number fails too.
    if (logScale && !(f.plow > 0.0f)) {
        debug_print("ERROR while reading default ResourceFunctionParams for %s : powerLow must exceed 0 when log used!\n",
                    expectedKey);
        return 0;
    }
    // A negative powerLow marks an unset function in ApplyDefaultResourceParameters, so a default
    // must not carry one.
    if (f.plow < 0.0f) {
        debug_print("ERROR: Cannot have powerLow parameter < 0!\n");
        return 0;
    }
    resourceFunctionPrepare(nullptr, &f);
    *params = f;
    return 1;
}

int readDefaultOutputFunctionParametersAux(DbFile* file, char* name, int32_t* scope, ResourceFunction* output,
                                           ResourceFunction* chargeRate, ResourceFunction* maxCharge)
{
    char line[256];
    char* key = nullptr;
    char* value = nullptr;
    // Returns 0 at the closing key and also when no usable line is left, 1 for a complete entry
    // and -1 when a line after the name is wrong. Since -1 comes only after the name is written,
    // the caller can print it.
    if (getNextNonCommentLine(file, line, &key, &value) == 0 || strcasecmp(key, "EndResourceParameters") == 0) {
        return 0;
    }
    // Longer names do not fit an entry and are cut.
    std::snprintf(name, 64, "%.63s", key);
    *scope = decodeScope(value);
    struct Expected {
        const char* key;
        ResourceFunction* params;
        const char* error;
    };
    const Expected expected[] = {
        {"OutputParams", output,
         "Error with expected OutputParams line for resource %s in function readDefaultOutputFunctionParametersAux\n"},
        {"ChargeRateParams", chargeRate,
         "Error with expected ChargeRateParams line for resource %s in function "
         "readDefaultOutputFunctionParametersAux\n"},
        {"MaxChargeParams", maxCharge,
         "Error with expected MaxChargeParams line for resource %s in function "
         "readDefaultOutputFunctionParametersAux\n"},
    };
    // The three lines must follow the name in exactly this order; the first wrong one ends the
    // entry.
    for (const Expected& e : expected) {
        if (readDefaultOutputFunctionParametersAux2(file, e.key, e.params) == 0) {
            debug_print(e.error, name);
            return -1;
        }
    }
    return 1;
}

int ReadDefaultResourceParameters(DbFile* file)
{
    // A second block would add to a list that is already in use. FreeDefaultResourceParameters
    // empties the list and so allows another read.
    if (g_head != nullptr) {
        debug_print("ERROR: can only call ReadDefaultResourceParameters once!\n");
        return 0;
    }
    // Points at the link to fill next, so entries are appended in file order without a special
    // case for the first one.
    RDefaultResourceParameters** tail = &g_head;
    for (;;) {
        RDefaultResourceParameters entry{};
        const int got = readDefaultOutputFunctionParametersAux(file, entry.name, &entry.scope, &entry.params[0],
                                                               &entry.params[1], &entry.params[2]);
        if (got == 0) {
            return 1;
        }
        // Entries completed before the bad one stay in the list.
        if (got < 0) {
            debug_print("\nError reading parameters for %s in function ReadDefaultResourceParameters\n", entry.name);
            return 0;
        }
        auto* kept = new RDefaultResourceParameters(entry);
        *tail = kept;
        tail = &kept->next;
    }
}

void ReadResourceParametersFile()
{
    char name[64];
    std::snprintf(name, sizeof name, "%s/%s", "ships", "rsrcprms.dft");
    const char* path = mainResolvePath(name);
    debug_print("Reading file %s\n", path);
    DbFile* file = trackedDbOpen(path, "r", __FILE__, __LINE__);
    if (file == nullptr) {
        debug_print("Unable to open ship default file %s.\n", path);
        return;
    }
    char line[256];
    char* key = nullptr;
    char* value = nullptr;
    bool stop = false;
    // The loop and the block reader share the file position: a parameter block is consumed up to
    // its closing key, and reading resumes after it. A bad block or scanner line stops the whole
    // read, but what was stored before it remains and the file is still closed.
    while (!stop && getNextNonCommentLine(file, line, &key, &value) != 0) {
        if (strcasecmp(key, "BeginResourceParameters") == 0) {
            if (ReadDefaultResourceParameters(file) == 0) {
                debug_print("Error reading default resource parameters in file %s\n.\n", path);
                stop = true;
            }
        } else if (strcasecmp(key, "ScannerParameters") == 0) {
            stop = readScannerParameters(value, path) == 0;
        } else if (strcasecmp(key, "DamageParameters") == 0) {
            resourceDefineDamageParameters(value);
        } else {
            // Keys match without regard to case and unknown ones are ignored. When a key is
            // repeated, the last value wins; text that is not a number reads as 0.
            for (const OneNumberKey& k : kOneNumberKeys) {
                if (strcasecmp(key, k.key) == 0) {
                    g_tuning.*k.field = std::atof(value);
                    break;
                }
            }
        }
    }
    if (!stop) {
        debug_print("Done reading %s\n", path);
    }
    trackedDbClose(file);
}

RDefaultResourceParameters* FindDefaultResourceParameters(const Resource* system)
{
    if (system == nullptr) {
        return nullptr;
    }
    // An entry naming the system itself beats every wider scope, wherever it stands in the list,
    // hence a pass of its own.
    for (RDefaultResourceParameters* e = g_head; e != nullptr; e = e->next) {
        if (e->scope == NODEONLY && strcasecmp(e->name, system->name) == 0) {
            return e;
        }
    }
    // A marker system can be matched only by its own name, never through its parent or ancestors.
    if (isExcluded(system)) {
        return nullptr;
    }
    const bool leaf = resourceIsLeaf(system) != 0;
    // Both wider scopes share one pass, so the earlier entry in the file wins. CHILDRENONLY looks
    // at the direct parent alone, while LEAVESONLY accepts any ancestor but only for a system that
    // is a leaf.
    for (RDefaultResourceParameters* e = g_head; e != nullptr; e = e->next) {
        if (e->scope == CHILDRENONLY && system->parent != nullptr && strcasecmp(e->name, system->parent->name) == 0) {
            return e;
        }
        if (e->scope == LEAVESONLY && leaf) {
            for (const Resource* a = system->parent; a != nullptr; a = a->parent) {
                if (strcasecmp(e->name, a->name) == 0) {
                    return e;
                }
            }
        }
    }
    return nullptr;
}

void ApplyDefaultResourceParameters(Resource* system, const ResourceFunction* inherited)
{
    if (system == nullptr) {
        return;
    }
    const RDefaultResourceParameters* entry = FindDefaultResourceParameters(system);
    for (int k = 0; k < kResFunctions; ++k) {
        ResourceFunction& f = system->functions[k];
        // Negative powerLow means the ship's own data left this function unset; a set one is kept.
        // The first source that applies is used: the matching entry, the neutral function for a
        // marker, then the parent's function of the same index. inherited must therefore hold
        // kResFunctions functions.
        if (f.plow < 0.0f) {
            if (entry != nullptr) {
                f = entry->params[k];
            } else if (isExcluded(system)) {
                f = kNeutral;
            } else {
                f = inherited[k];
            }
        }
        // The power thresholds come from the system's own output function.
        resourceFunctionPrepare(system, &f);
    }
    // Children come after the loop above because they inherit from this system's functions, which
    // must be filled in first. A value can thus pass down several levels.
    for (int32_t i = 0; i < system->numResources && system->subresources != nullptr; ++i) {
        ApplyDefaultResourceParameters(system->subresources[i], system->functions);
    }
}

void ApplyDefaultResourceParametersToSystem(Resource* system)
{
    // A top-level system has no parent to inherit from, so the neutral functions stand in when no
    // entry matches.
    const RDefaultResourceParameters* entry = FindDefaultResourceParameters(system);
    const ResourceFunction neutral[kResFunctions] = {kNeutral, kNeutral, kNeutral};
    ApplyDefaultResourceParameters(system, entry != nullptr ? entry->params : neutral);
}

void ApplyDefaultResourceParametersToShipAux(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // Copied into the ship, so a later change of the tuning reaches it only when the defaults are
    // applied again.
    ship->tractorDistance = static_cast<float>(g_tuning.TractorDistance);
    for (int32_t i = 0; i < ship->resourceCount && ship->resources != nullptr; ++i) {
        ApplyDefaultResourceParametersToSystem(ship->resources[i]);
    }
}

void ApplyDefaultResourceParametersToShip(Ship* ship)
{
    if (g_head == nullptr) {
        debug_print("ERROR: no RDefaultResourceParameters exist yet!\n");
        return;
    }
    ApplyDefaultResourceParametersToShipAux(ship);
}

RDefaultResourceParameters* GetDefaultResourceParametersList()
{
    return g_head;
}

// Pointers obtained from the list or from FindDefaultResourceParameters are invalid afterwards.
// Systems already filled in are unaffected, since they hold copies.
void FreeDefaultResourceParameters()
{
    while (g_head != nullptr) {
        RDefaultResourceParameters* next = g_head->next;
        delete g_head;
        g_head = next;
    }
}

// Clears the tuning and the damage parameters but not the list of defaults, which has its own call
// above.
void ResetResourceTuning()
{
    g_tuning = RResourceTuning{};
    resourceFreeDamageParameters();
}
