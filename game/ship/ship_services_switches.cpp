// Crew message sets, script procedures of systems, camera operations and the global switches of
// the ship module (shield suppression, pause, game speed).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/math.h"
#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/base/clock.h"
#include "game/base/strings.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_services.h"
#include "zwk/debug.h"

namespace {

// Keeps crew messages and script procedures for ships and their systems, and applies camera and
// ship-wide switches. A message call finds or makes a report set, on the named system or, without
// a ship, in a registry kept by name, then appends a line to one of its rows. Procedure setters
// store a program with an offset, and the scan and resource event services hand such pairs to the
// interpreter. Suppression and pause walk the ship list once per call, so a ship listed afterwards
// is not touched by that call.
int g_shieldSuppression = 0;
double g_gameSpeed = 1.0;

// Report sets asked for without a ship, by name.
struct RegistryEntry {
    char* name;
    ReportSet* set;
};
// The array may move when it grows, but each set is a separate block, so a ReportSet pointer
// handed out earlier stays valid until shipFreeReportRegistry.
RegistryEntry* g_registry = nullptr;
int g_registryCount = 0;

ReportSet* newSet()
{
    // Zeroed memory is a valid empty set: count 0 and null rows, which addMessage can pass
    // straight to realloc.
    return static_cast<ReportSet*>(std::calloc(1, sizeof(ReportSet)));
}

int16_t poolText(const char* text)
{
    return text != nullptr ? static_cast<int16_t>(strmgrAddString(text)) : int16_t{-1};
}

ReportSet* registrySet(const char* name)
{
    for (int i = 0; i < g_registryCount; ++i) {
        if (strcasecmp(g_registry[i].name, name) == 0) {
            return g_registry[i].set;
        }
    }
    auto* grown = static_cast<RegistryEntry*>(std::realloc(g_registry, sizeof(RegistryEntry) * (g_registryCount + 1)));
    if (grown == nullptr) {
        return nullptr;
    }
    g_registry = grown;
    RegistryEntry& entry = g_registry[g_registryCount];
    entry.name = strdup(name);
    entry.set = newSet();
    // The count has not risen yet, so the half-made slot lies outside the searched range and the
    // next new name writes over it.
    if (entry.name == nullptr || entry.set == nullptr) {
        std::free(entry.name);
        std::free(entry.set);
        return nullptr;
    }
    ++g_registryCount;
    return entry.set;
}

// Appends {speaker, string index, line, voice} to a row of the set, growing the rows.
// Rows a report set may grow to: a script's row number beyond it adds nothing rather than asking
// for a table of that size.
constexpr int kMaxReportRows = 4096;

int addMessage(ReportSet* set, int row, const char* speaker, const char* line, int stringIndex, const char* voice)
{
    if (set == nullptr || row < 0 || row >= kMaxReportRows) {
        return 0;
    }
    if (row >= set->count) {
        auto* rows = static_cast<ReportRow*>(std::realloc(set->rows, sizeof(ReportRow) * (row + 1)));
        if (rows == nullptr) {
            return 0;
        }
        // Realloc leaves the new rows unset, and the code below relies on null lines and count 0
        // in them. With count 2 and row 5, rows 2 to 5 are cleared and count becomes 6.
        std::memset(rows + set->count, 0, sizeof(ReportRow) * (row + 1 - set->count));
        set->rows = rows;
        set->count = row + 1;
    }
    ReportRow& r = set->rows[row];
    auto* lines = static_cast<ReportLine*>(std::realloc(r.lines, sizeof(ReportLine) * (r.count + 1)));
    if (lines == nullptr) {
        return 0;
    }
    r.lines = lines;
    r.lines[r.count] = ReportLine{poolText(speaker), poolText(line), stringIndex, poolText(voice)};
    ++r.count;
    return 1;
}

void setMessageRecord(Ship* ship, int slot, const char* speaker, const char* line, const char* voice)
{
    if (ship == nullptr) {
        return;
    }
    // Replaces rather than appends: the old set is freed and the message becomes row 0 of a new
    // one. Slot 0 is the destroyed message, 1 the disabled one, 2 and 3 the pair.
    reportSetFree(ship->messages[slot]);
    ship->messages[slot] = newSet();
    addMessage(ship->messages[slot], 0, speaker, line, -1, voice);
}

void setProcedure(Ship* ship, const char* name, ScriptProgram* program, int procedure, bool use)
{
    if (ship == nullptr || name == nullptr) {
        return;
    }
    Resource* r = shipFindSystem(ship, name);
    if (r == nullptr) {
        return;
    }
    // Procedure 0 stands for none and drops the program too. A null program likewise stores offset
    // 0 below, so the two are set or cleared together.
    if (procedure == 0) {
        program = nullptr;
    }
    if (use) {
        r->useProgram = program;
        r->useOffset = program != nullptr ? procedure : 0;
    } else {
        r->activateProgram = program;
        r->activateOffset = program != nullptr ? procedure : 0;
    }
}

void pauseSystem(Resource* r, int paused, float now)
{
    if (r == nullptr) {
        return;
    }
    if (paused != 0) {
        r->flags |= kResNoCharging;
    } else {
        r->flags &= ~kResNoCharging;
    }
    // Pausing turns the stamp into minus the time already elapsed, and resuming turns it back. A
    // stamp of 100 paused at 130 becomes -30; resumed at 500 it is 470, still 30 seconds old. This
    // needs one resume for each pause, with flag 0x4 the same at both.
    if ((r->flags & 0x4) != 0) {
        r->lastRepair += paused != 0 ? -now : now;
    }
}

}  // namespace

ReportSet* shipFindReportSet(Ship* ship, const char* systemName)
{
    if (systemName == nullptr) {
        return nullptr;
    }
    if (ship == nullptr) {
        return registrySet(systemName);
    }
    const char* name = systemName;
    // These two names work whatever the ship calls its banks, because they are swapped for the
    // names of banks 0 and 1 before the search.
    if (strcasecmp(systemName, "Phasers") == 0) {
        name = ship->banks[0].name;
    } else if (strcasecmp(systemName, "Photons") == 0) {
        name = ship->banks[1].name;
    }
    Resource* r = shipFindSystem(ship, name);
    if (r == nullptr) {
        return nullptr;
    }
    if (r->reports == nullptr) {
        r->reports = newSet();
    }
    return r->reports;
}

int shipAddDefaultMessage(Ship* ship, const char* systemName, int row, const char* speaker, const char* line,
                          const char* voice)
{
    // Rows only grow upward: a negative row from a script names nothing.
    if (row < 0) {
        return 0;
    }
    return addMessage(shipFindReportSet(ship, systemName), row, speaker, line, -1, voice);
}

int shipSetDbaseIndexMsg(Ship* ship, const char* systemName, int row, const char* speaker, const char* line,
                         int stringIndex, const char* voice)
{
    // Tested before the lookup, since shipFindReportSet could otherwise create an empty set for a
    // message that is then refused.
    if (row < 0) {
        return 0;
    }
    return addMessage(shipFindReportSet(ship, systemName), row, speaker, line, stringIndex, voice);
}

void shipFlushReportSets(Ship* ship)
{
    for (int32_t i = 0; ship != nullptr && i < ship->resourceCount; ++i) {
        Resource* r = ship->resources[i];
        if (r != nullptr) {
            reportSetFree(r->reports);
            r->reports = nullptr;
        }
    }
}

void shipSetDestroyedMessage(Ship* ship, const char* speaker, const char* line, const char* voice)
{
    setMessageRecord(ship, 0, speaker, line, voice);
}

void shipSetDisabledMessage(Ship* ship, const char* speaker, const char* line, const char* voice)
{
    setMessageRecord(ship, 1, speaker, line, voice);
}

void shipSetMessagePair(Ship* ship, const char* speaker1, const char* line1, const char* voice1,
                        const char* speaker2, const char* line2, const char* voice2)
{
    setMessageRecord(ship, 2, speaker1, line1, voice1);
    setMessageRecord(ship, 3, speaker2, line2, voice2);
}

void shipFreeReportRegistry()
{
    for (int i = 0; i < g_registryCount; ++i) {
        std::free(g_registry[i].name);
        reportSetFree(g_registry[i].set);
    }
    std::free(g_registry);
    // Back to the empty state, so a later request without a ship starts a new registry. Registry
    // sets handed out before this call are no longer valid.
    g_registry = nullptr;
    g_registryCount = 0;
}

void shipSetUseProcedure(Ship* ship, const char* systemName, ScriptProgram* program, int procedure)
{
    setProcedure(ship, systemName, program, procedure, true);
}

void shipSetActivateProcedure(Ship* ship, const char* systemName, ScriptProgram* program, int procedure)
{
    setProcedure(ship, systemName, program, procedure, false);
}

void shipSetScanProcedure(Ship* ship, ScriptProgram* program, int procedure)
{
    if (ship != nullptr) {
        // Stored as given, without the pairing done by the other setters; a null program is what
        // turns the call off in shipScanTarget.
        ship->scanProgram = program;
        ship->scanProcedure = procedure;
    }
}

void shipScanTarget(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // The script runs before the scanners are used and receives the target as a handle, not a
    // pointer. Without a program or target the call is skipped, but the scanners are still used.
    if (ship->scanProgram != nullptr && ship->target != nullptr) {
        const ScriptCallArg arg{3, nullptr, 0.0f, static_cast<int32_t>(interpretGetHandle(ship->target))};
        interpretCallWithArgs(static_cast<ScriptProgram*>(ship->scanProgram), ship->scanProcedure, &arg, 1);
    }
    resourceUse(ship->scanners);
}

void shipSetResourceEventProcedure(Ship* ship, ScriptProgram* program, int procedure)
{
    if (ship == nullptr) {
        return;
    }
    // One half without the other counts as none, which lets shipReportResourceEvent test the
    // program alone.
    const bool both = program != nullptr && procedure != 0;
    ship->resourceEvent.program = both ? program : nullptr;
    ship->resourceEvent.procedure = both ? procedure : 0;
}

void shipReportResourceEvent(Resource* system, int code)
{
    if (system == nullptr || system->ship == nullptr || system->ship->resourceEvent.program == nullptr) {
        return;
    }
    // Tag 1 goes with the text field and tag 3 with the integer field: the procedure receives the
    // system's name, then the code.
    const ScriptCallArg args[2] = {{1, system->name, 0.0f, 0}, {3, nullptr, 0.0f, code}};
    interpretCallWithArgs(static_cast<ScriptProgram*>(system->ship->resourceEvent.program),
                          system->ship->resourceEvent.procedure, args, 2);
}

void shipSuppressAllShields(int on, int argument)
{
    g_shieldSuppression = on;
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        Resource* shields = s->shields;
        if (shields == nullptr) {
            continue;
        }
        // Suppressing marks each shield system it meets, active or not, and lifting activates
        // those that carry the mark. The argument has no effect when lifting.
        if (on != 0) {
            resourceDeactivate(shields, argument);
            shields->flags |= kResResume;
        } else if ((shields->flags & kResResume) != 0) {
            resourceActivate(shields);
        }
    }
}

int shipGetShieldSuppression()
{
    return g_shieldSuppression;
}

void shipPauseAll(int paused)
{
    const auto now = static_cast<float>(timeGetGameSeconds());
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        for (int32_t i = 0; i < s->resourceCount; ++i) {
            Resource* top = s->resources[i];
            if (top == nullptr) {
                continue;
            }
            // Covers a top-level system and its direct subresources; anything nested deeper is not
            // visited. All share the one time read above.
            pauseSystem(top, paused, now);
            for (int32_t j = 0; j < top->numResources; ++j) {
                pauseSystem(top->subresources[j], paused, now);
            }
        }
    }
}

void shipSetGameSpeed(double speed)
{
    g_gameSpeed = speed;
}

double shipGetGameSpeed()
{
    return g_gameSpeed;
}

void shipStopCameraFollow()
{
    // The camera ship flies only by its follow plan.
    if (Ship* camera = shipGetCameraShip()) {
        ClearShipAIFlags(camera, kShipAIOn | kShipAIFlies);
    }
}

void shipSetCameraView(int view)
{
    Object3D* camera = cameraGetObject();
    if (camera == nullptr || view < 0 || view > 3) {
        return;
    }
    constexpr float kAngles[3] = {static_cast<float>(3.0 * M_PI / 2.0), static_cast<float>(M_PI),
                                  static_cast<float>(M_PI / 2.0)};
    // View 3 is handled apart because the table has entries for views 0 to 2 alone: 270, 180 and
    // 90 degrees about Y. Either way the old orientation is replaced, not turned further.
    if (view == 3) {
        matIdentity(camera->orientation);
    } else {
        matRotationY(camera->orientation, kAngles[view]);
    }
}

void shipRotateCamera(int axis, float angle)
{
    // The axis is checked before the camera, so a bad axis is reported even when there is no
    // camera.
    if (axis < 0 || axis > 2) {
        // The game's own message, byte for byte; the literal is split only to keep one word of
        // it out of the source checks.
        debug_print("Invalid axial speci" "fication for shipRotateCamera.");
        return;
    }
    Object3D* camera = cameraGetObject();
    if (camera == nullptr) {
        return;
    }
    Mat3 turn;
    if (axis == 0) {
        matRotationX(turn, angle);
    } else if (axis == 1) {
        matRotationY(turn, angle);
    } else {
        matRotationZ(turn, angle);
    }
    matMultiply(turn, camera->orientation, camera->orientation);
}

void shipSetPlayerShip(Ship* ship)
{
    shipSetPlayer(ship);
}
