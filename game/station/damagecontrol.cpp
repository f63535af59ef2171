/*
 * Builds the damage control screen's table of systems and turns repair figures into text, colours
 * and times. damageRowSpecs decides which systems have a row, and saving a macro and resetting the
 * shares both walk that same table. A macro holds one line per row, written by write_rows and read
 * back by apply_entry, which looks the system up by name. So a macro does not depend on the row
 * order.
 */
#include "game/station/damagecontrol.h"

#include "game/base/tracked.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_repair.h"
#include "game/station/damgstat.h"
#include "game/station/powermacro.h"
#include "zwk/db.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool placeholder(const Resource* r)
{
    return r == nullptr || (r->flags & kResMarker) != 0;
}

// For a system named Hull, the line Hull:0.250000:1 sets its share to 0.25 and locks it. The whole
// line is checked before the system is touched, so a bad one changes nothing.
void apply_entry(Ship* ship, char* line)
{
    line[std::strcspn(line, "\r\n")] = '\0';
    char original[kMacroNameSize];
    // The messages quote this copy, taken before macroSplit gets the writable line; a longer line
    // is cut to the buffer.
    std::snprintf(original, sizeof original, "%s", line);
    char* f[3];
    char* end = nullptr;
    if (!macroSplit(line, f, 3)) {
        debugPrintf("Bad macro line! (%s)", original);
        return;
    }
    const double share = std::strtod(f[1], &end);
    // strtod leaves end at the start when it finds no number, and it accepts "inf" and "nan",
    // which the finite test turns away.
    const bool shareOk = end != f[1] && std::isfinite(share) && std::fabs(share) < 1.0e6;
    const long lock = std::strtol(f[2], &end, 10);
    if (!shareOk || end == f[2]) {
        debugPrintf("Bad macro line! (%s)", original);
        return;
    }
    Resource* r = shipFindResource(ship, f[0]);
    if (r == nullptr) {
        debugPrintf("Error - Couldn't find resource %s for damage macro!\n", f[0]);
        return;
    }
    resourceSetDCProportion(r, static_cast<float>(share));
    if (lock != 0) {
        r->flags |= kResShareLocked;
    } else {
        r->flags &= ~kResShareLocked;
    }
}

// Writes the system's own name, not the row's label, because apply_entry searches by it. Stops at
// the first failed write and reports it to macroSave.
bool write_rows(DbFile* file, Ship* ship)
{
    DamageRowSpec rows[kDamageMaxRows];
    const int count = damageRowSpecs(ship, rows);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        const Resource* r = rows[i].resource;
        ok = db_fprintf(file, "%s:%f:%d\n", r->name, static_cast<double>(resourceGetDCProportion(r)),
                        (r->flags & kResShareLocked) != 0 ? 1 : 0) > 0;
    }
    return ok;
}

}  // namespace

// Fills out, which must have room for kDamageMaxRows, and returns the number of rows used; missing
// systems get none. Kind 0 is a ship system, 1 a weapon bank and 2 a mount, which carries its bank
// and its index there instead of a height.
int damageRowSpecs(Ship* ship, DamageRowSpec* out)
{
    if (ship == nullptr) {
        return 0;
    }
    int count = 0;
    auto add = [&](const char* label, Resource* r, int kind, int y) {
        if (r != nullptr && count < kDamageMaxRows) {
            out[count++] = DamageRowSpec{label, r, kind, y, nullptr, 0};
        }
    };
    add("Hull", ship->hull, 0, 98);
    add("Warp", ship->warp, 0, 113);
    add("Impulse", ship->impulse, 0, 128);
    add("Auxiliary", ship->auxiliary, 0, 143);
    // A ship file names the system "Communications" or "Comm".
    add("Comm", ship->communications != nullptr ? ship->communications : ship->comm, 0, 180);
    add("Security", ship->security, 0, 216);
    add("Transporters", ship->transporter, 0, 231);
    add("Sick Bay", ship->medical, 0, 267);
    add("Life Support", ship->lifeSupport, 0, 282);
    add("Sensors", ship->sensors, 0, 318);
    int n = 0;
    auto add_second = [&](const char* label, Resource* r, int kind) {
        if (r != nullptr) {
            // These rows close up, unlike the fixed heights above: without a tractor beam the
            // cloak moves to 355 and the shields to 370.
            add(label, r, kind, 355 + 15 * n);
            ++n;
        }
    };
    add_second("Tractor", ship->tractorBeam, 0);
    add_second("Cloak", ship->cloak, 0);
    add_second("Shields", ship->shields, 0);
    constexpr int kBanks[4] = {0, 1, 2, 4};
    for (int b : kBanks) {
        Resource* bank = ship->weaponBanks[b];
        add_second(bank != nullptr ? bank->name : "", bank, 1);
    }
    for (int b : kBanks) {
        Resource* bank = ship->weaponBanks[b];
        if (bank == nullptr) {
            continue;
        }
        // At most four mounts of a bank are listed. Skipped placeholders do not renumber the rest:
        // with mount 1 a placeholder, the rows carry 0 and 2.
        for (int j = 0; j < 4 && j < bank->numResources; ++j) {
            Resource* mount = bank->subresources[j];
            if (!placeholder(mount) && count < kDamageMaxRows) {
                out[count++] = DamageRowSpec{mount->name, mount, 2, 0, bank, j};
            }
        }
    }
    return count;
}

void loadDamageMacro(Ship* ship, int n)
{
    macroApply(ship, n, kDamageMacros, "dmc", "loadDamageMacro", apply_entry);
}

int saveDamageMacro(Ship* ship, int n, const char* name)
{
    return macroSave(ship, n, kDamageMacros, "dmc", "saveDamageMacro", name, write_rows);
}

void damageMacroName(char* buffer, Ship* ship, int n)
{
    // Emptied first, so a number out of range gives an empty name.
    buffer[0] = '\0';
    if (n >= 0 && n < kDamageMacros) {
        macroReadName(buffer, ship, n, "dmc");
    }
}

// Shares are equal over the rows, mounts included: 20 rows get 0.05 each. Locks stay as they are,
// and with no rows the division is not reached.
void resetDamageShares(Ship* ship)
{
    DamageRowSpec rows[kDamageMaxRows];
    const int count = damageRowSpecs(ship, rows);
    for (int i = 0; i < count; ++i) {
        resourceSetDCProportion(rows[i].resource, 1.0f / static_cast<float>(count));
    }
}

void conditionColour(float* red, float* green, float* blue, float condition)
{
    damgstatEfficiencyColour(condition, red, green, blue);
}

// A limit belongs to the better level: 0.75 is still MINOR and 0.35 still HEAVY.
const char* damageLevelText(float condition)
{
    if (condition >= 1.0f) {
        return "---";
    }
    if (condition >= 0.75f) {
        return "MINOR";
    }
    if (condition >= 0.35f) {
        return "HEAVY";
    }
    if (condition >= 0.15f) {
        return "CRITICAL";
    }
    return condition > 0.0f ? "EXTENSIVE" : "DESTROYED";
}

// Counts are cut down, not rounded, and a unit is kept until two of the next are full: 119.9 gives
// "119 secs", 120 gives "2 mins" and 7200 gives "2 hours".
void formatRepairTime(char* text, int size, double t)
{
    const auto n = static_cast<size_t>(size);
    // Written as a negation so that NaN is caught along with zero and the -1 of
    // damageRepairSeconds.
    if (!(t > 0.0)) {
        std::snprintf(text, n, "%s", "---");
    } else if (t < 1.0) {
        std::snprintf(text, n, "< 1 %s", "sec");
    } else if (t < 2.0) {
        std::snprintf(text, n, "1 %s", "sec");
    } else if (t < 120.0) {
        std::snprintf(text, n, "%d %s", static_cast<int>(t), "secs");
    } else if (const double m = t / 60.0; m < 120.0) {
        std::snprintf(text, n, "%d %s", static_cast<int>(m), "mins");
    } else if (const double h = m / 60.0; h < 48.0) {
        std::snprintf(text, n, "%d %s", static_cast<int>(h), "hours");
    } else {
        // Far beyond any game's length the days are shown capped rather than overflowing.
        std::snprintf(text, n, "%d %s", static_cast<int>(std::fmin(h / 24.0, 999999.0)), "days");
    }
}

// Returns seconds to the system's limit, -1 for a damaged system already at that limit, and 0 when
// there is no time to show, which includes an intact or a destroyed system.
double damageRepairSeconds(Ship* ship, Resource* resource, float factor)
{
    if (ship == nullptr || resource == nullptr) {
        return 0.0;
    }
    const float c = resource->efficiency;
    if (c < 1.0f && c >= resource->maxEfficiency) {
        return -1.0;
    }
    const float sum = shipRepairWeightSum(ship->resources, ship->resourceCount);
    const float output = ship->damageControl != nullptr ? resourceGetOutput(ship->damageControl) : 0.0f;
    // The system's part of the crews' effort; with no weights under repair it is 0 instead of a
    // division by zero.
    const double v = sum > 0.0f ? static_cast<double>(resourceGetDCProportion(resource)) * output * factor / sum : 0.0;
    // A system that nothing repairs (rate or speed 0) has no time to show. Otherwise the time the
    // crews take at their present effort, as the ship's repair pass mends it: a second gains the
    // system its share of the crews' output over the shares under repair, times its damage
    // modifier (a system of many hit points mends slowly), once for each level of the system tree
    // the pass reaches it from; the repair ends at the system's limit.
    if (v > 0.0 && resource->repairRate > 0.0f && c > 0.0f && c < 1.0f) {
        int levels = 1;
        for (const Resource* up = resource->parent; up != nullptr; up = up->parent) {
            ++levels;
        }
        // With v 0.25, capacity 0.5, modifier 1 and one level, the gain is 0.125 a second; from
        // 0.5 to a limit of 1 that takes 4 seconds. A subsystem one level down has two levels and
        // takes 2.
        const double perSecond = v * ship->dcCapacity * resource->damageModifier * levels;
        const double limit = std::fmin(1.0, static_cast<double>(resource->maxEfficiency));
        return perSecond > 0.0 ? (limit - c) / perSecond : 0.0;
    }
    return 0.0;
}
