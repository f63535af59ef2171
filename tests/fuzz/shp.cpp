// libFuzzer target: arbitrary bytes as the lines of a ship definition (".shp"), each applied to a
// fresh ship by the definition line reader, then the load finished and the ship freed as the
// loader does. A short, malformed or overlong line must be refused or read as far as it goes,
// never read past its tokens or written past a field; the tree it builds must hold.
// No data folder is open, so keys naming models, scenes, sounds or other ship files find nothing.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_def.h"
#include "game/ship/weapon.h"
#include "tests/fuzz/input_lines.h"
#include "zwk/debug.h"

#include <cstdint>
#include <string>

namespace {

int Quiet(const char*)
{
    return 0;
}

// Every system below top reachable, linked back to its parent, with sane counts.
void CheckTree(const Resource* r, int depth)
{
    if (r == nullptr || depth > 64 || r->numResources < 0 || r->modelPartCount < 0 ||
        (r->numResources > 0 && r->subresources == nullptr)) {
        __builtin_trap();
    }
    for (int32_t i = 0; i < r->numResources; ++i) {
        if (r->subresources[i] == nullptr || r->subresources[i]->parent != r) {
            __builtin_trap();
        }
        CheckTree(r->subresources[i], depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    debug_set_output(Quiet);
    Ship* ship = shipNew();
    if (ship == nullptr) {
        return 0;
    }
    shipDefinitionBegin();
    fuzzlines::forEach(data, size, [ship](const std::string& line) { shipReadDefinitionLine(ship, line.c_str()); });
    shipDefinitionEnd(ship);
    if (ship->resourceCount < 0 || (ship->resourceCount > 0 && ship->resources == nullptr)) {
        __builtin_trap();
    }
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        if (ship->resources[i] == nullptr || ship->resources[i]->parent != nullptr) {
            __builtin_trap();
        }
        CheckTree(ship->resources[i], 0);
    }
    for (const WeaponBank& bank : ship->banks) {
        if (bank.mountCount < 0) {
            __builtin_trap();
        }
    }
    if (ship->fighterCount < 0 || ship->fighterPointCount < 0) {
        __builtin_trap();
    }
    shipFreeAll();
    shipReleaseFreed();
    return 0;
}
