// The four diagnostic dumps of a ship's system tree on the debug output.
#include "game/ai/targeting/rpower.h"

#include "game/ship/damage.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

#include <cstdint>

namespace {

// Two spaces per level, without a line break: depth 0 prints nothing and depth 3 six spaces. The
// text printed next goes on the same line, so a visitor calls this right before each line it
// starts.
void indent(int depth)
{
    for (int i = 0; i < depth; ++i) {
        debug_print("  ");
    }
}

// Visits the system and its subtree in order, depth first; visit(system, depth).
template <class Visit>
void walk(Resource* r, int depth, Visit& visit)
{
    // The loops that call this hand over array entries unchecked, so an empty slot ends here and
    // its siblings are still visited.
    if (r == nullptr) {
        return;
    }
    visit(r, depth);
    // A count without an array is treated as no subsystems. Children come after their parent, in
    // array order, so the indented lines read as an outline.
    for (int32_t i = 0; i < r->numResources && r->subresources != nullptr; ++i) {
        walk(r->subresources[i], depth + 1, visit);
    }
}

// The visitor is passed on by reference, so one callable serves all the trees of the ship and any
// captured state carries over between them.
template <class Visit>
void walkShip(Ship* ship, Visit visit)
{
    for (int32_t i = 0; i < ship->resourceCount && ship->resources != nullptr; ++i) {
        walk(ship->resources[i], 0, visit);
    }
}

void printFunction(const char* label, const ResourceFunction& f)
{
    // Only the lowest bit of logFlag counts. The four blanks are as wide as "log ", which keeps
    // the columns aligned.
    debug_print("%s%s", label, (f.logFlag & 1) != 0 ? "log " : "    ");
    debug_print("plow %6.1f olow %8.2f phigh %6.2f ohigh %8.2f lgndry %5.2f crew %5.2f dhigh %5.2f mdhigh %5.2f "
                "ooff %5.2f\n",
                f.plow, f.olow, f.phigh, f.ohigh, f.lgndry, f.crew, f.dhigh, f.mdhigh, f.ooff);
}

}  // namespace

void DumpResourceTreePowerUsage(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    debug_print("POWER USAGE for %s\n", ship->name);
    // Summed over the whole walk through the reference captures below.
    double desired = 0.0;
    double received = 0.0;
    walkShip(ship, [&](Resource* r, int depth) {
        // Splits the request in two: with desiredOutput 10 and a low power of 4, the line shows 4
        // under "on" and 6 under "above", each with its own priority.
        const double pl = resourceGetPowerLow(r);
        indent(depth);
        // A held request asks for an output; the form with "output" shows it.
        if ((r->flags & kResHeldOutput) != 0) {
            debug_print("%s wants power %7.2f [on:(%7.2f, %d) above: (%7.2f, %d) output: %7.1f] gets %7.2f ", r->name,
                        r->desiredOutput, pl, r->powerLowPriority, r->desiredOutput - pl, r->abovePowerLowPriority,
                        r->output, r->currentPower);
        } else {
            debug_print("%s wants power %7.2f [on:(%7.2f, %d) above: (%7.2f, %d)] gets %7.2f ", r->name,
                        r->desiredOutput, pl, r->powerLowPriority, r->desiredOutput - pl, r->abovePowerLowPriority,
                        r->currentPower);
        }
        // Ends the line that either branch above left open; a new form of that line must likewise
        // stop before the line break.
        debug_print((r->flags & kResOnline) != 0 ? "ON\n" : "OFF\n");
        // Counts each visited system, subsystems and offline ones included, so the totals can
        // exceed what the online systems ask for.
        desired += r->desiredOutput;
        received += r->currentPower;
    });
    debug_print("Total desired %8.2f received %8.2f\n", desired, received);
    debug_print("Power Available:\n");
    // One line per generator slot. The net figures below come from the ship-wide functions and are
    // not summed from these lines.
    for (int g = 0; g < kShipGenerators; ++g) {
        debug_print("generator[%d] power = %8.2f max = %8.2f\n", g, GetGeneratorOutput(ship->generators[g]),
                    GetGeneratorMaxOutput(ship->generators[g]));
    }
    debug_print("--------------------------------\n");
    debug_print("Net power available = %8.2f max possible = %8.2f\n", GetTotalGeneratorOutput(ship),
                GetTotalGeneratorMaxOutput(ship));
}

void DumpResourceTreeDamageInfo(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    debug_print("DAMAGE INFO for %s\n", ship->name);
    walkShip(ship, [](Resource* r, int depth) {
        indent(depth);
        // The flags are 64 bits wide and %x takes an unsigned int, so they are printed as two
        // halves, the upper one first.
        debug_print("%s eff %5.2f maxEff %5.2f interference %5.2f flags %x%x dcProportion %8.4f\n", r->name,
                    r->efficiency, r->maxEfficiency, r->interference, static_cast<unsigned>(r->flags >> 32),
                    static_cast<unsigned>(r->flags & 0xFFFFFFFFu), r->dcProportion);
        // May be null; the line then shows zeros, so each system prints the same fields.
        const DamageParameters* d = r->damageParams;
        indent(depth);
        debug_print("damageHurtsParent %6.2f parentDamageHurtsMe %6.2f parentDamageControlHelpsMe %6.2f\n",
                    d != nullptr ? d->toParent : 0.0f, d != nullptr ? d->toChildren : 0.0f,
                    d != nullptr ? d->repairShare : 0.0f);
        // The heading appears only when there is at least one link. A link without a resource
        // still prints its damage, with no name behind it.
        if (r->destroyLinks != nullptr) {
            indent(depth);
            debug_print("murder-suicide:\n");
            for (const ResourceLink* l = r->destroyLinks; l != nullptr; l = l->next) {
                indent(depth);
                debug_print("do %6.2f damage to %s\n", l->fraction, l->resource != nullptr ? l->resource->name : "");
            }
        }
    });
}

void DumpResourceTreeResourceParams(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    debug_print("RESOURCE PARAMETERS for %s\n", ship->name);
    // Named rather than passed inline because walk takes its visitor by non-const reference, which
    // a temporary cannot bind to.
    auto visit = [](Resource* r, int depth) {
        indent(depth);
        debug_print("%s\n", r->name);
        // Label f belongs to functions[f], so both orders must change together. If kResFunctions
        // grew without a new label, a null pointer would reach %s.
        constexpr const char* kLabels[kResFunctions] = {"output ", "charge ", "max ch "};
        for (int f = 0; f < kResFunctions; ++f) {
            indent(depth);
            printFunction(kLabels[f], r->functions[f]);
        }
    };
    // Repeats the loop of walkShip in order to print a separator after each top-level tree, which
    // a visitor cannot do because it sees single systems only.
    for (int32_t i = 0; i < ship->resourceCount && ship->resources != nullptr; ++i) {
        walk(ship->resources[i], 0, visit);
        debug_print("-------\n");
    }
}

void DumpResourceTreeCharge(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    debug_print("CHARGE INFO USAGE for %s\n", ship->name);
    // Needs no captures: nothing is summed, and each line shows just the system's own charge and
    // limit.
    walkShip(ship, [](Resource* r, int depth) {
        indent(depth);
        debug_print("%s current charge %7.2f max charge %7.2f\n", r->name, r->charge, r->maxCharge);
    });
}
