// libFuzzer target: arbitrary bytes as a power macro (".pmc") and a damage-control macro (".dmc")
// of a small ship, applied by the macro loaders. A malformed, overlong or non-numeric line must be
// skipped, never read past its buffer; what is applied must stay within the systems' ranges.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/station/damagecontrol.h"
#include "game/station/powermacro.h"
#include "tests/fuzz/loose_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfile::put("macros/fz00.pmc", data, size) || !fuzzfile::put("macros/fz00.dmc", data, size)) {
        return 0;
    }
    Ship* ship = shipNew();
    if (ship == nullptr) {
        return 0;
    }
    std::snprintf(ship->fileName, sizeof ship->fileName, "fz");
    Resource* tops[3] = {resourceNew("Impulse", 0, 0.0f, 1.0f, nullptr, nullptr),
                         resourceNew("Cloak", 0, 0.0f, 1.0f, nullptr, nullptr),
                         resourceNew("Phasers", 0, 0.0f, 1.0f, nullptr, nullptr)};
    resourceAddSubresource(tops[2], resourceNew("Phaser1", 0, 0.0f, 1.0f, nullptr, nullptr));
    for (Resource* r : tops) {
        r->ship = ship;
    }
    ship->resources = tops;
    ship->resourceCount = 3;
    loadPowerMacro(ship, 0);
    loadDamageMacro(ship, 0);
    for (const Resource* r : {tops[0], tops[1], tops[2], tops[2]->subresources[0]}) {
        if (!std::isfinite(r->desiredOutput) || !std::isfinite(r->dcProportion) || r->abovePowerLowPriority < 0 ||
            r->abovePowerLowPriority > kResourceMaxPriority) {
            __builtin_trap();
        }
    }
    ship->resources = nullptr;
    ship->resourceCount = 0;
    for (Resource* r : tops) {
        resourceFree(r);
    }
    shipFree(ship);
    shipReleaseFreed();
    return 0;
}
