/*
 * Keeps each ship's nav objectives as a linked list headed in the ship record and, apart from
 * that, the name of the helm's map picture. The text arrays and the index lookups go through the
 * same two filters in the same list order, which is what makes index n of an array match the n-th
 * lookup. That match holds only while the list, the visible flags and the current star system stay
 * unchanged between the two calls.
 */
#include "game/station/nav.h"

#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "zwk/debug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The copy comes from strdup, so it is released with std::free.
char* copy_or_null(const char* text)
{
    return text != nullptr ? strdup(text) : nullptr;
}

bool is_system_objective(const NavObjective* o)
{
    return o->visible != 0 && o->kind == kNavSystem;
}

// A body or point objective of the current system.
bool is_local_objective(const NavObjective* o)
{
    if (o->visible == 0 || o->kind == kNavSystem || o->systemName == nullptr) {
        return false;
    }
    int quadrant[3];
    int sector[3];
    int system[3];
    // The name is looked up on every call, so the answer follows the ship from system to system; a
    // name that is not found counts as not local.
    return spaceGetPositionByName(o->systemName, quadrant, sector, system) != 0 &&
           spaceIsCurrentSystem(quadrant, sector, system) != 0;
}

using NavFilter = bool (*)(const NavObjective*);

const NavObjective* nth(const NavObjective* first, int n, NavFilter accepts)
{
    if (n < 0) {
        return nullptr;
    }
    for (const NavObjective* o = first; o != nullptr; o = o->next) {
        // The countdown runs only for accepted records. With n = 1 and a list of accepted, hidden,
        // accepted, the third record is returned.
        if (accepts(o) && n-- == 0) {
            return o;
        }
    }
    return nullptr;
}

// Counts first, then fills an array of exactly that size. With no match or no memory the caller
// gets a null array and a count of 0.
void collect_texts(const NavObjective* first, NavFilter accepts, char*** texts, int* count)
{
    *texts = nullptr;
    *count = 0;
    int n = 0;
    for (const NavObjective* o = first; o != nullptr; o = o->next) {
        n += accepts(o) ? 1 : 0;
    }
    if (n == 0) {
        return;
    }
    char** array = static_cast<char**>(std::calloc(static_cast<size_t>(n), sizeof(char*)));
    if (array == nullptr) {
        return;
    }
    int i = 0;
    for (const NavObjective* o = first; o != nullptr && i < n; o = o->next) {
        if (accepts(o)) {
            // An objective without text still takes its slot, as null, so that later indexes stay
            // in step with nth.
            array[i++] = copy_or_null(o->text);
        }
    }
    *texts = array;
    *count = n;
}

void free_objective(NavObjective* o)
{
    std::free(o->name);
    std::free(o->systemName);
    std::free(o->text);
    std::free(o);
}

}  // namespace

NavObjective* navObjectives(const Ship* ship)
{
    return ship != nullptr ? ship->navObjectives : nullptr;
}

int navObjectiveAdd(Ship* ship, const char* name, const char* systemName, const char* text, int kind, float x,
                    float y, float z)
{
    if (ship == nullptr) {
        return 0;
    }
    // Points at the pointer to be filled in, either the head or the last record's next, so an
    // empty list needs no case of its own. Null names never clash, but navObjectiveSetVisible
    // cannot find such records.
    NavObjective** link = &ship->navObjectives;
    for (; *link != nullptr; link = &(*link)->next) {
        const char* other = (*link)->name;
        if (name != nullptr && other != nullptr && strcasecmp(other, name) == 0) {
            debug_print("A nav objective with the name %s already exists!\n", name);
            return 0;
        }
    }
    // The zeroed memory leaves next null, which ends the list once the record is linked in.
    auto* o = static_cast<NavObjective*>(std::calloc(1, sizeof(NavObjective)));
    if (o == nullptr) {
        return 0;
    }
    o->name = copy_or_null(name);
    o->systemName = copy_or_null(systemName);
    o->text = copy_or_null(text);
    o->kind = kind;
    o->visible = 1;
    o->point[0] = x;
    o->point[1] = y;
    o->point[2] = z;
    *link = o;
    return 1;
}

int navObjectiveSetVisible(Ship* ship, const char* name, int visible)
{
    if (ship == nullptr || name == nullptr) {
        return 0;
    }
    for (NavObjective* o = ship->navObjectives; o != nullptr; o = o->next) {
        if (o->name != nullptr && strcasecmp(o->name, name) == 0) {
            // Stored as given; the filters treat every value but 0 as visible.
            o->visible = visible;
            return 1;
        }
    }
    return 0;
}

void navObjectivesFree(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    NavObjective* o = ship->navObjectives;
    // The head is cleared first, so the ship never points at freed records.
    ship->navObjectives = nullptr;
    while (o != nullptr) {
        NavObjective* next = o->next;
        free_objective(o);
        o = next;
    }
}

void navSystemObjectiveTexts(const NavObjective* first, char*** texts, int* count)
{
    collect_texts(first, is_system_objective, texts, count);
}

void navLocalObjectiveTexts(const NavObjective* first, char*** texts, int* count)
{
    collect_texts(first, is_local_objective, texts, count);
}

const NavObjective* navSystemObjectiveAt(const NavObjective* first, int n)
{
    return nth(first, n, is_system_objective);
}

const NavObjective* navLocalObjectiveAt(const NavObjective* first, int n)
{
    return nth(first, n, is_local_objective);
}

void navTextsFree(char** texts, int count)
{
    spaceFreeNameList(count, texts);
}

namespace {

char g_helm_map[kHelmMapNameMax + 1] = "helmg";

}  // namespace

void helmSetMapName(const char* name)
{
    if (name != nullptr) {
        // Cuts longer names to 7 characters: "helmgalaxy" would become "helmgal". A null name
        // keeps the current one.
        std::snprintf(g_helm_map, sizeof g_helm_map, "%s", name);
    }
}

// Returns the buffer itself, so a later helmSetMapName changes what the caller sees.
const char* helmGetMapName()
{
    return g_helm_map;
}
