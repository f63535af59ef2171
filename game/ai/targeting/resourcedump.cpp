/*
 * Prints a ship's resource trees to the debug output, one dump for each kind of figure. Each dump
 * hands Dump a heading and a captureless lambda that prints one resource; Dump walks the ship's
 * top-level resources and WalkResources goes down from there. The power dump adds the generators
 * and their total after the trees.
 */
#include "game/ai/targeting/resourcedump.h"

#include "game/ai/targeting/rpower.h"
#include "game/ship/damage.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

using ResourceLine = void (*)(const Resource* resource, int depth);

// Prints a parent before its children, so the indentation reads as a tree. A null child is
// skipped.
void WalkResources(const Resource* resource, int depth, ResourceLine line)
{
    if (resource == nullptr) {
        return;
    }
    line(resource, depth);
    for (int32_t i = 0; i < resource->numResources; ++i) {
        WalkResources(resource->subresources[i], depth + 1, line);
    }
}

// The heading, then one line per resource of the ship's trees; nothing for no ship.
void Dump(Ship* ship, const char* heading, ResourceLine line)
{
    if (ship == nullptr) {
        return;
    }
    // The heading serves as the format string, so it must hold exactly one %s, for the ship's
    // name.
    debug_print(heading, ship->name);
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        WalkResources(ship->resources[i], 1, line);
    }
}

}  // namespace

void DumpChargeInfo(Ship* ship)
{
    Dump(ship, "CHARGE INFO USAGE for %s\n", [](const Resource* r, int depth) {
        // The depth is the field width of an empty string, which yields that many spaces: one for
        // a top-level resource, two for its children.
        debug_print("%*s%s charge %8.2f of %8.2f rate %8.2f\n", depth, "", r->name, static_cast<double>(r->charge),
                    static_cast<double>(r->maxCharge), static_cast<double>(r->chargeRate));
    });
}

void DumpPowerUsage(Ship* ship)
{
    Dump(ship, "POWER USAGE for %s\n", [](const Resource* r, int depth) {
        debug_print("%*s%s desired %8.2f received %8.2f\n", depth, "", r->name, static_cast<double>(r->desiredOutput),
                    static_cast<double>(r->currentPower));
    });
    // Dump's own null test only ends Dump, and the generators are read from the ship here.
    if (ship == nullptr) {
        return;
    }
    double available = 0.0;
    for (const Generator* generator : ship->generators) {
        if (generator != nullptr) {
            debug_print("generator %s power %8.2f max %8.2f\n", generator->name, static_cast<double>(generator->output),
                        static_cast<double>(GetGeneratorMaxOutput(generator)));
            // Adds present output, not the maximum: generators giving 100 and 50 make 150,
            // whatever they could reach.
            available += generator->output;
        }
    }
    debug_print("net power available %8.2f\n", available);
}

void DumpDamageInfo(Ship* ship)
{
    Dump(ship, "DAMAGE INFO for %s\n", [](const Resource* r, int depth) {
        debug_print("%*s%s efficiency %6.3f of %6.3f\n", depth, "", r->name, static_cast<double>(r->efficiency),
                    static_cast<double>(r->maxEfficiency));
    });
}

void DumpResourceParams(Ship* ship)
{
    Dump(ship, "RESOURCE PARAMETERS for %s\n", [](const Resource* r, int depth) {
        // A resource without damage parameters prints 0 for both, the same as one whose values are
        // zero.
        const DamageParameters* p = r->damageParams;
        debug_print("%*s%s to parent %6.3f to children %6.3f\n", depth, "", r->name,
                    p != nullptr ? static_cast<double>(p->toParent) : 0.0,
                    p != nullptr ? static_cast<double>(p->toChildren) : 0.0);
    });
}
