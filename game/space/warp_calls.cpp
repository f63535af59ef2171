// Warp destinations of ships and the three warp procedures a mission sets.
#include "game/space/warp.h"

#include "game/ai/core/rcommands.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/base/tracked.h"

#include <cstdlib>
#include <cstring>

namespace {

// A null program marks the pair as unset; the readers below test that and never the procedure
// number, since 0 may be a real one.
struct WarpPair {
    ScriptProgram* program;
    int procedure;
};

// Indexed by the kWarpCall values. The pairs hold borrowed program pointers, so the cleanup hook
// must stay registered while one is set, or a freed program could be called.
WarpPair g_calls[3]{};
constexpr uint32_t kShipInWarpBit = 0x01000000;

}  // namespace

double warpSpeedAtFactor(const Ship* ship, double factor)
{
    if (ship == nullptr || ship->warp == nullptr) {
        return 0.0;
    }
    return resourcePowerForOutput(ship->warp, static_cast<float>(factor));
}

void warpSetFactor(Ship* ship, double factor)
{
    if (ship != nullptr && ship->warp != nullptr) {
        ship->warp->data.f = static_cast<float>(factor);
    }
}

// The old record is freed before the arrays are checked or read, so they must not point into the
// ship's own current record. A failed allocation also leaves the ship without a destination.
void warpSetDestination(Ship* ship, const int quadrant[3], const int sector[3], const int system[3], int planet)
{
    if (ship == nullptr) {
        return;
    }
    warpClearDestination(ship);
    if (quadrant == nullptr || sector == nullptr || system == nullptr) {
        return;
    }
    auto* record = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * kWarpDestinationFields));
    if (record == nullptr) {
        return;
    }
    // The galaxy has one quadrant, four sectors and 32 systems a side.
    for (int i = 0; i < 3; ++i) {
        record[i] = 0;
        // Masking wraps instead of clamping: sector 5 becomes 1, system 35 becomes 3, and -1
        // becomes 3 or 31.
        record[3 + i] = sector[i] & 3;
        record[6 + i] = system[i] & 31;
    }
    record[kWarpPlanetField] = planet;
    ship->warpDestination = record;
}

void warpSetDestinationCoords(Ship* ship, const float coordinates[3])
{
    int quadrant[3];
    int sector[3];
    int system[3];
    warpSplitCoordinates(coordinates, quadrant, sector, system);
    warpSetDestination(ship, quadrant, sector, system, 0);
}

void warpCopyDestinationRecord(const Ship* from, Ship* to)
{
    // Copying a ship's record onto itself has to stop here, because clearing the target below
    // would free the source before it is copied.
    if (to == nullptr || from == to) {
        return;
    }
    const int* source = warpGetDestination(from);
    warpClearDestination(to);
    if (source == nullptr) {
        return;
    }
    auto* record = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * kWarpDestinationFields));
    if (record != nullptr) {
        std::memcpy(record, source, sizeof(int32_t) * kWarpDestinationFields);
        to->warpDestination = record;
    }
}

void warpClearDestination(Ship* ship)
{
    if (ship != nullptr) {
        std::free(ship->warpDestination);
        // Nulling the pointer makes a second clear harmless and lets warpGetDestination report
        // that there is none.
        ship->warpDestination = nullptr;
    }
}

const int* warpGetDestination(const Ship* ship)
{
    return ship != nullptr ? static_cast<const int*>(ship->warpDestination) : nullptr;
}

const int* warpDestinationByReference(uint32_t reference)
{
    return reference != 0 ? warpGetDestination(interpretGetShip(reference)) : nullptr;
}

void warpSetCallback(int which, ScriptProgram* program, int procedure)
{
    if (which < 0 || which > 2) {
        return;
    }
    g_calls[which] = WarpPair{program, program != nullptr ? procedure : 0};
    // Registered again on every set: the registry is emptied when the interface library resets.
    warpRegisterCleanup();
}

void warpRegisterCleanup()
{
    // Removing the hook first keeps it from being listed twice when it is already registered.
    interpretRemoveCleanupHook(warpCallbackCleanup);
    interpretAddCleanupHook(warpCallbackCleanup);
}

void warpClearCallbacks()
{
    for (WarpPair& pair : g_calls) {
        pair = WarpPair{};
    }
    interpretRemoveCleanupHook(warpCallbackCleanup);
}

int warpGetCallback(int which, ScriptProgram** program, int* procedure)
{
    // On a 0 return the two output arguments are left untouched.
    if (which < 0 || which > 2 || g_calls[which].program == nullptr) {
        return 0;
    }
    *program = g_calls[which].program;
    *procedure = g_calls[which].procedure;
    return 1;
}

namespace {

// What the helm's warp order lent the Warp system (Ship::warpLoan) given back: the focus, unless
// it moved on since, and Warp off again or back at its earlier output.
void give_back_warp_loan(Ship* ship)
{
    Resource* warp = ship->warp;
    if (ship->warpLoan == 0 || warp == nullptr) {
        return;
    }
    // If the focus has moved to another system since the loan, that later choice stands.
    if (ship->focus == warp) {
        shipSetFocusResource(ship, ship->warpLoanFocus, 0);
    }
    // A loan of 1 means Warp was off before the order; other nonzero values mean it was running,
    // at warpLoanOutput.
    if (ship->warpLoan == 1) {
        resourceDeactivate(warp, 0);
    } else {
        resourceSetDesiredOutput(warp, ship->warpLoanOutput);
    }
}

}  // namespace

int warpPreWarpCheck(Ship* ship)
{
    // A copy, so the call works from one consistent pair even if the script sets or clears the
    // procedures while it runs.
    const WarpPair pair = g_calls[kWarpCallPreWarp];
    int allowed = 1;
    if (pair.program != nullptr) {
        const ScriptCallArg arg{3, nullptr, 0.0f, static_cast<int32_t>(interpretGetShipHandle(ship))};
        ScriptCallResult result{};
        const int called = interpretCallWithResult(pair.program, pair.procedure, &result, &arg, 1);
        // With a procedure set, a failed call, an answer that is not an int (kind 3) and an int 0
        // all refuse the warp.
        allowed = called != 0 && result.kind == 3 && result.i != 0 ? 1 : 0;
    }
    if (allowed == 0) {
        give_back_warp_loan(ship);
    }
    // Cleared on both outcomes, after the give-back has read it, so one loan is not returned
    // twice.
    ship->warpLoan = 0;
    return allowed;
}

void warpCompleteCallback(Ship* ship)
{
    if (ship != nullptr) {
        // Cleared before the script runs, so the procedure already sees the ship out of warp.
        ship->flags &= ~kShipInWarpBit;
    }
    debugPrintf("in warp complete callback\n");
    const WarpPair pair = g_calls[kWarpCallComplete];
    if (pair.program != nullptr) {
        const ScriptCallArg arg{3, nullptr, 0.0f, static_cast<int32_t>(interpretGetShipHandle(ship))};
        interpretCallWithArgs(pair.program, pair.procedure, &arg, 1);
    }
    // Happens whether or not a mission set a warp-complete procedure.
    if (Ship* camera = shipGetCameraShip(); camera != nullptr) {
        ShipAIOrder(camera, "off", 0, nullptr);
    }
}

void warpCallbackCleanup(ScriptProgram* program)
{
    for (WarpPair& pair : g_calls) {
        // One program may own several pairs, so the loop goes on after a match.
        if (program != nullptr && pair.program == program) {
            pair = WarpPair{};
        }
    }
}
