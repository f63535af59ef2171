// The ship-file side of the ship configurations: the defaults cache read through the ship
// catalogue, and the point totals, which need the slot table and the agreed settings.
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "game/qvnet/lobby.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/settings.h"
#include "game/qvnet/shipcfg.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/ship_catalog.h"
#include "zwk/db.h"

namespace {

// Keyed by ship name. The fallback for an unreadable ship is stored too, so its file is not tried
// again until the cache is cleared.
std::map<std::string, ShipDefaults> g_defaults;

// Bounds a file's figure to the range shipcfgReadChecked accepts, which also makes the narrowing
// to 16 bits lossless.
int16_t people(int32_t n)
{
    return static_cast<int16_t>(n < 0 ? 0 : (n > kShipConfigMaxPeople ? kShipConfigMaxPeople : n));
}

}  // namespace

bool shipcfgLoadShipSystems(ShipDefaults& record, const char* shipName)
{
    const char* file = shipName != nullptr ? shipCatalogFileForName(shipName) : nullptr;
    const char* folder = file != nullptr ? shipCatalogFolderForFile(file) : nullptr;
    if (file == nullptr || folder == nullptr) {
        return false;
    }
    char path[160];
    std::snprintf(path, sizeof path, "ships/%s/%s.shp", folder, file);
    DbFile* in = trackedDbOpen(mainResolvePath(path), "r", __FILE__, __LINE__);
    if (in == nullptr) {
        return false;
    }
    char line[256];
    // The line end is cut after this test, so a blank line, read as "\n", does not stop the loop.
    while (db_fgets(line, sizeof line, in) != nullptr && line[0] != '\0') {
        line[std::strcspn(line, "\r\n")] = '\0';
        shipcfgParseLine(line, record);
    }
    trackedDbClose(in);
    return true;
}

ShipDefaults getShipDefaults(const char* shipName)
{
    const std::string key = shipName != nullptr ? shipName : "";
    const auto found = g_defaults.find(key);
    if (found != g_defaults.end()) {
        return found->second;
    }
    // Starts from zeros: a file that opens but has no Marines line leaves 0 marines. The fallback
    // is for a failed load.
    ShipDefaults d;
    if (!shipcfgLoadShipSystems(d, shipName)) {
        d = ShipDefaults{1, 1, 2};
    }
    g_defaults.emplace(key, d);
    return d;
}

void shipcfgClearDefaults()
{
    g_defaults.clear();
}

void ShipConfiguration::applyShipDefaults(const char* shipName)
{
    const ShipDefaults d = getShipDefaults(shipName);
    crew = people(d.crew);
    marines = people(d.marines);
}

int32_t shipcfgShipCost(const GameSettings& settings, int race, int ship)
{
    if (race < 0 || race >= kGameSettingsRaces || ship < 0 ||
        ship >= static_cast<int>(settings.ships[race].size())) {
        return 0;
    }
    return settings.ships[race][static_cast<size_t>(ship)].cost;
}

int32_t ShipConfiguration::configurationPoints(int slot) const
{
    // The first term is widened so that the whole sum runs in 64 bits; crew and marines points can
    // each reach INT32_MAX.
    const int64_t sum = static_cast<int64_t>(groupPoints(0)) + groupPoints(1) + officerPoints() +
                        shipcfgShipCost(lobbyAgreedSettings(), SlotRace(slot), SlotShip(slot));
    return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

// Counts the slot itself, the slots escorting it whose ship flag is off and, with shared points,
// the whole team. Each slot is added at most once, even if it is both escort and team mate. With
// 300 points in the slot, 120 in such an escort and 200 in another team mate, the total is 420
// unshared and 620 shared, if the escort is on the team.
int32_t totalPoints(const ShipConfiguration& configuration, int slot)
{
    const bool share = lobbyAgreedSettings().teamSharePoints;
    int64_t sum = 0;
    for (int i = 0; i < kNetSlots; ++i) {
        const bool counts = i == slot || (!SlotShipFlag(i) && SlotEscortedSlot(i) == slot) ||
                            (share && SlotsOnSameTeam(i, slot));
        if (!counts) {
            continue;
        }
        // The configuration passed in replaces the slot's stored one, so an edit can be priced
        // before it is put in the table.
        sum += i == slot ? configuration.configurationPoints(slot) : SlotConfiguration(i)->configurationPoints(i);
    }
    return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}
