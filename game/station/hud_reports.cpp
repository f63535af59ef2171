/*
 * Fills static menu pages with the state of the player's ship or with places it can warp to, and
 * carries out the in-system warp order. Each filler empties its page through open_page, gives up
 * when there is no ship, and writes its rows with set_slot. The rows are snapshots: they keep
 * their values until the filler runs again. The two destination lists store the row index as the
 * item's argument; one handler only remembers that index for a later order, while the other looks
 * the destination up again and sets the ship moving.
 */
#include "game/station/hud_reports.h"

#include "game/ai/core/rorders_warp.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/sound/soundfx.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/warp.h"
#include "game/station/engineering.h"
#include "game/station/gauge.h"
#include "game/station/helm.h"
#include "game/station/nav.h"
#include "game/station/objectives.h"
#include "game/station/verbal.h"
#include "game/station/verbal_menu.h"

#include <cstdarg>
#include <cstdio>
#include <strings.h>

namespace {

// Upper bound for the row loops below. It must not exceed the number of items in a Menu, because
// set_slot indexes the array without a check.
constexpr int kSlots = 9;
constexpr int kSpeechVerbalOrder = 4;
constexpr int kSpeakerEngineer = 128;
constexpr uint32_t kTerrainReportDelayMs = 3000;

// hudReportPage hands out addresses inside this array, so the pages have to stay where they are
// and be rewritten in place.
Menu g_pages[kHudPageCount];
// Index into the out-system list as it was last filled; -1 means nothing has been picked since.
int32_t g_rememberedDestination = -1;

// Every slot of the page empty, where each filler starts; the player's ship to fill it for, or
// null (the page then stays empty).
Ship* open_page(Menu& menu)
{
    // Only the kind is reset. The old label, handler, argument and submenu stay behind in an empty
    // slot until set_slot overwrites them.
    for (MenuItem& item : menu.items) {
        item.kind = kMenuEmpty;
    }
    return shipGetPlayer();
}

// One slot: its label (cut to 31 characters), kind and display state; no handler, argument or
// submenu unless the caller sets them.
MenuItem& set_slot(Menu& menu, int slot, int32_t kind, int32_t state, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

MenuItem& set_slot(Menu& menu, int slot, int32_t kind, int32_t state, const char* format, ...)
{
    MenuItem& item = menu.items[slot];
    va_list args;
    va_start(args, format);
    std::vsnprintf(item.label, sizeof item.label, format, args);
    va_end(args);
    item.kind = kind;
    item.displayState = state;
    // These three are cleared because the slot is reused: a row that had a handler or submenu at
    // the last filling must not keep it. Callers therefore set theirs after this call, on the
    // returned item.
    item.handler = nullptr;
    item.argument = 0;
    item.submenu = nullptr;
    return item;
}

int percent(double value)
{
    // The cast drops the fraction instead of rounding, so 0.999 reads 99 and 100 appears only once
    // the full value is reached.
    return static_cast<int>(value * 100.0);
}

void speak_engineer(const char* clip)
{
    sfxQueueSpeech(kSpeechVerbalOrder, kSpeakerEngineer, clip, nullptr, nullptr, -1.0f, 0.0f, 0, nullptr, 0);
}

// Walks a system and its subsystems depth first, keeping the five that take the most power,
// highest first; a later system displaces an earlier one only by taking strictly more.
struct PowerTop {
    const Resource* systems[5]{};
    int count = 0;

    // Finds the place for r from the weakest entry upwards, inserts it if that place is among the
    // five, then does the same for its subsystems. These are visited even when r itself did not
    // make the list, since each one is ranked on its own power.
    void consider(const Resource* r)
    {
        const float power = resourceGetCurrentPower(r);
        int at = count;
        // The strict comparison leaves equals in order of arrival: with 50, 30, 20 held, a new 30
        // passes the 20, stops at the old 30 and lands at index 2.
        while (at > 0 && resourceGetCurrentPower(systems[at - 1]) < power) {
            --at;
        }
        if (at < 5) {
            // The last index to be written: the first free one while there is room, else 4, so
            // that the shift overwrites the weakest entry. With five held and at = 2, entry 3
            // moves to 4, entry 2 moves to 3, and r takes 2.
            const int last = count < 5 ? count : 4;
            for (int i = last; i > at; --i) {
                systems[i] = systems[i - 1];
            }
            systems[at] = r;
            count = count < 5 ? count + 1 : 5;
        }
        for (int32_t i = 0; i < r->numResources; ++i) {
            if (r->subresources[i] != nullptr) {
                consider(r->subresources[i]);
            }
        }
    }
};

// "Staffing Level (...): n%" of healthy over all people, or N/A for nobody.
void staffing_line(Menu& menu, int slot, const char* group, int healthy, int all)
{
    if (all == 0) {
        set_slot(menu, slot, kMenuText, kMenuCurrent, "Staffing Level (%s): %s", group, "N/A");
    } else {
        // Multiplying before the integer division keeps the percentage: 7 healthy of 9 gives 700 /
        // 9 = 77, where 7 / 9 first would give 0. The branch above keeps a zero total away from
        // the division.
        set_slot(menu, slot, kMenuText, kMenuCurrent, "Staffing Level (%s): %d%%", group, healthy * 100 / all);
    }
}

int32_t objective_state(int state)
{
    // States 4 to 6 are greyed and 1 to 3 shown as current; 0 and values outside both ranges fall
    // through to plain.
    if (state >= 4 && state <= 6) {
        return kMenuGreyed;
    }
    if (state >= 1 && state <= 3) {
        return kMenuCurrent;
    }
    return kMenuPlain;
}

// The name of the current star system, or null in deep space.
const char* current_system_name()
{
    int quadrant[3];
    int sector[3];
    int system[3];
    spaceGetCurrentLocation(quadrant, sector, system);
    return spaceGetSystemNameAt(quadrant, sector, system);
}

}  // namespace

Menu* hudReportPage(int which)
{
    if (which < 0 || which >= kHudPageCount) {
        return nullptr;
    }
    return &g_pages[which];
}

void hudReportDamage(int32_t)
{
    Menu& menu = g_pages[kHudPageDamage];
    Ship* ship = open_page(menu);
    if (ship == nullptr) {
        return;
    }
    // Eight entries at most, so both the shown array and the page have room for all of them.
    // Systems the ship lacks are null and take no row.
    Resource* const listed[] = {ship->auxiliary,   ship->security, ship->transporter, ship->medical,
                                ship->lifeSupport, ship->tractorBeam, ship->cloak,    ship->shields};
    const Resource* shown[kSlots];
    int n = 0;
    for (const Resource* r : listed) {
        if (r == nullptr) {
            continue;
        }
        // Insertion keeps the listed order among equal conditions.
        int at = n;
        // Sorts the worst condition to the top: 0.8, 0.3, 0.8 becomes 0.3 followed by the two 0.8
        // systems in their listed order.
        while (at > 0 && resourceGetCondition(shown[at - 1]) > resourceGetCondition(r)) {
            shown[at] = shown[at - 1];
            --at;
        }
        shown[at] = r;
        ++n;
    }
    for (int i = 0; i < n; ++i) {
        set_slot(menu, i, kMenuText, kMenuCurrent, "%s at %d%%", shown[i]->name,
                 percent(resourceGetCondition(shown[i])));
    }
    speak_engineer("veng05");
}

void hudReportPower(int32_t)
{
    Menu& menu = g_pages[kHudPagePower];
    Ship* ship = open_page(menu);
    if (ship == nullptr) {
        return;
    }
    PowerTop top;
    // Starts from the ship's top-level systems; consider descends into the subsystems itself.
    for (int32_t i = 0; i < ship->resourceCount; ++i) {
        if (ship->resources[i] != nullptr) {
            top.consider(ship->resources[i]);
        }
    }
    // Without generation there is nothing to take a share of: every share reads 0.
    const double generation = shipGetTotalGeneration(ship);
    for (int i = 0; i < top.count; ++i) {
        const double power = resourceGetCurrentPower(top.systems[i]);
        set_slot(menu, i, kMenuText, kMenuCurrent, "%s using %d%%", top.systems[i]->name,
                 generation > 0.0 ? percent(power / generation) : 0);
    }
    speak_engineer("veng07");
}

void hudReportCasualties(int32_t)
{
    Menu& menu = g_pages[kHudPageCasualties];
    Ship* ship = open_page(menu);
    if (ship == nullptr) {
        return;
    }
    // People groups 0 and 2 are added together before the percentage is taken, so the larger group
    // weighs more than it would in an average of two percentages.
    staffing_line(menu, 0, "Crew", shipGetPeople(ship, 0, kPeopleHealthy) + shipGetPeople(ship, 2, kPeopleHealthy),
                  shipGetPeople(ship, 0, kPeopleAll) + shipGetPeople(ship, 2, kPeopleAll));
    staffing_line(menu, 1, "Marines", shipGetPeople(ship, 1, kPeopleHealthy), shipGetPeople(ship, 1, kPeopleAll));
    verbalSetAcknowledgement("vmed04");
}

void hudReportSecurity(int32_t)
{
    Menu& menu = g_pages[kHudPageSecurity];
    Ship* ship = open_page(menu);
    if (ship == nullptr) {
        return;
    }
    int slot = 0;
    // The limit of three parties leaves room for the two security rows that follow, which use at
    // most slots 3 and 4.
    for (const BoardingParty* party = shipGetBoardingParties(ship); party != nullptr && slot < 3;
         party = party->next) {
        // The ship's own party is passed over without using up one of the three rows.
        if (party->ship == ship) {
            continue;
        }
        // A party is where its first sabotage target is; one without targets holds the bridge.
        const char* place = party->targetCount > 0 && party->targets[0] != nullptr ? party->targets[0] : "Bridge";
        const Resource* system = shipFindResource(ship, place);
        set_slot(menu, slot++, kMenuText, kMenuCurrent, "%d Enemies at %s (%d%%)",
                 PeopleGetQuantity(party->group, kPeopleHealthy), place,
                 system != nullptr ? percent(resourceGetCondition(system)) : 0);
    }
    // A ship without a security system and one whose charge is 0 percent both end up as "Offline".
    const int power = ship->security != nullptr ? resourceChargePercent(ship->security) : 0;
    if (power == 0) {
        set_slot(menu, slot++, kMenuText, kMenuCurrent, "Security Power: Offline");
    } else {
        set_slot(menu, slot++, kMenuText, kMenuCurrent, "Security Power: %d%%", power);
    }
    set_slot(menu, slot, kMenuText, kMenuCurrent, "Security Officers (Marines): %d",
             shipGetPeople(ship, 1, kPeopleHealthy));
    verbalSetAcknowledgement("vsecu11");
}

void hudReportObjectives(int32_t)
{
    Menu& menu = g_pages[kHudPageObjectives];
    // The page is emptied while the argument is evaluated, so returning on a null list still
    // leaves a blank page and no old rows.
    const ObjectiveList* list = objectiveList(open_page(menu));
    if (list == nullptr) {
        return;
    }
    for (int i = 0; i < list->count && i < kSlots; ++i) {
        const Objective& o = list->items[i];
        if (o.visible != 0) {
            // The slot is the objective's index in the list, so a hidden one leaves a gap: with 0
            // and 2 visible, slot 1 stays empty.
            set_slot(menu, i, kMenuText, objective_state(o.state), "%s", o.text != nullptr ? o.text : "");
        }
    }
}

void hudListOutSystem(int32_t)
{
    Menu& menu = g_pages[kHudPageOutSystem];
    // Reset before the ship is looked up, so an index from an earlier list cannot survive even
    // when there is no ship.
    g_rememberedDestination = -1;
    Ship* ship = open_page(menu);
    if (ship == nullptr) {
        return;
    }
    char** texts = nullptr;
    int count = 0;
    navSystemObjectiveTexts(navObjectives(ship), &texts, &count);
    const char* here = current_system_name();
    for (int i = 0; i < count && i < kSlots; ++i) {
        const char* text = texts[i] != nullptr ? texts[i] : "";
        // The comparison ignores case. In deep space there is no name to compare with, and no row
        // is greyed.
        const bool current = here != nullptr && strcasecmp(text, here) == 0;
        MenuItem& item = set_slot(menu, i, current ? kMenuUnavailable : kMenuSubmenu,
                                  current ? kMenuGreyed : kMenuPlain, "%s", text);
        item.handler = hudRememberDestination;
        item.argument = i;
    }
    // The texts can be released here because set_slot has already formatted them into the labels.
    navTextsFree(texts, count);
}

void hudRememberDestination(int32_t index)
{
    g_rememberedDestination = index;
}

int32_t hudRememberedDestination()
{
    return g_rememberedDestination;
}

void hudListInSystem(int32_t)
{
    Menu& menu = g_pages[kHudPageInSystem];
    Ship* ship = open_page(menu);
    if (ship == nullptr) {
        return;
    }
    char** texts = nullptr;
    int count = 0;
    navLocalObjectiveTexts(navObjectives(ship), &texts, &count);
    for (int i = 0; i < count && i < kSlots; ++i) {
        MenuItem& item = set_slot(menu, i, kMenuOrder, kMenuPlain, "%s", texts[i] != nullptr ? texts[i] : "");
        item.handler = hudWarpInSystem;
        // hudWarpInSystem passes this index to navLocalObjectiveAt, so it has to be the position
        // in the text list.
        item.argument = i;
    }
    navTextsFree(texts, count);
}

void hudWarpInSystem(int32_t index)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    Resource* warp = ship->warp;
    shipSetFocusResource(ship, warp, 0);
    const NavObjective* destination = navLocalObjectiveAt(navObjectives(ship), index);
    // An index without an objective ends the order before the drive, warp factor or course is
    // touched; only the focus has changed by then.
    if (destination == nullptr) {
        return;
    }
    const double speed = warpSpeedAtFactor(ship, 1.0);
    // Raises the drive only when its current power falls short of the speed for factor 1.0. A
    // drive already at or above it keeps its output setting.
    if (warp != nullptr && resourceGetCurrentPower(warp) < speed) {
        resourceActivate(warp);
        resourceSetDesiredOutput(warp, static_cast<float>(speed));
    }
    warpSetFactor(ship, 1.0);
    helmWarnOfTerrain(ship, kTerrainReportDelayMs);
    // A body is looked up by system and name and needs an index of 0 or more to be steered for; a
    // point carries its own three coordinates.
    if (destination->kind == kNavBody) {
        const int body = spaceFindQVBody(destination->systemName, destination->text);
        if (body >= 0) {
            WarpShipToPlanetInSameSystem(ship, body);
        }
    } else if (destination->kind == kNavPoint) {
        WarpShipToLocationInSameSystem(ship, destination->point[0], destination->point[1], destination->point[2]);
    }
    verbalSetAcknowledgement("vhelm01");
}
