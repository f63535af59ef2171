/*
 * Keeps a ship's objectives in a heap array of entries that own their strings, reached through an
 * untyped pointer on the ship record. Adding creates the list on demand; the other calls look an
 * entry up by name and change it in place. Changes to a list that stays in place raise its dirty
 * flag, which nothing here lowers. Entry pointers hold just until the next add or delete, because
 * both can move entries.
 */
#include "game/station/objectives.h"

#include "game/ship/ship.h"
#include "game/station/hud.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// A null list simply finds nothing, so callers can pass objectiveList's result unchecked.
Objective* find(ObjectiveList* list, const char* name)
{
    if (list == nullptr || name == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < list->count; ++i) {
        if (strcasecmp(list->items[i].name, name) == 0) {
            return &list->items[i];
        }
    }
    return nullptr;
}

// Frees the strings and blanks the entry but leaves its slot in the array; closing the gap is up
// to the caller.
void free_objective(Objective* o)
{
    std::free(o->name);
    std::free(o->text);
    std::free(o->displayText);
    *o = Objective{};
}

ObjectiveList* new_list()
{
    // calloc leaves items null and count 0, so the first realloc in objectiveAdd acts as a plain
    // allocation.
    ObjectiveList* list = static_cast<ObjectiveList*>(std::calloc(1, sizeof(ObjectiveList)));
    if (list != nullptr) {
        list->dirty = 1;
    }
    return list;
}

template <typename Setter>
int set_field(Ship* ship, const char* name, Setter setter)
{
    ObjectiveList* list = objectiveList(ship);
    Objective* o = find(list, name);
    if (o == nullptr) {
        return 0;
    }
    setter(*o);
    list->dirty = 1;
    return 1;
}

}  // namespace

ObjectiveList* objectiveList(const Ship* ship)
{
    return ship != nullptr ? static_cast<ObjectiveList*>(ship->objectives) : nullptr;
}

// An existing name is overwritten in its old position, with state back to 0 and level to 1; its
// first spelling is kept.
int objectiveAdd(Ship* ship, const char* name, const char* text, int visible)
{
    if (ship == nullptr || name == nullptr) {
        return 0;
    }
    if (text == nullptr) {
        text = "";
    }
    ObjectiveList* list = objectiveList(ship);
    if (list == nullptr) {
        list = new_list();
        if (list == nullptr) {
            return 0;
        }
        ship->objectives = list;
    }
    // Both copies are made before any entry is touched, so running out of memory leaves the old
    // objective whole, and text may even point into the entry being replaced.
    char* new_text = strdup(text);
    char* display = hudFitObjectiveText(text);
    if (new_text == nullptr || display == nullptr) {
        std::free(new_text);
        std::free(display);
        return 0;
    }
    Objective* o = find(list, name);
    if (o == nullptr) {
        char* new_name = strdup(name);
        Objective* grown = static_cast<Objective*>(std::realloc(list->items, (list->count + 1) * sizeof(Objective)));
        if (new_name == nullptr || grown == nullptr) {
            std::free(new_name);
            std::free(new_text);
            std::free(display);
            // A successful realloc has already released the old block, so the new one must be
            // stored even when the name copy failed; count stays as it was.
            if (grown != nullptr) {
                list->items = grown;
            }
            return 0;
        }
        list->items = grown;
        o = &list->items[list->count++];
        *o = Objective{};
        o->name = new_name;
    } else {
        std::free(o->text);
        std::free(o->displayText);
    }
    o->text = new_text;
    o->displayText = display;
    o->state = 0;
    o->visible = static_cast<int16_t>(visible);
    o->level = 1;
    list->dirty = 1;
    return 1;
}

int objectiveDelete(Ship* ship, const char* name)
{
    ObjectiveList* list = objectiveList(ship);
    Objective* o = find(list, name);
    if (o == nullptr) {
        return 0;
    }
    const int index = static_cast<int>(o - list->items);
    free_objective(o);
    // With 5 entries and index 1, entries 2 to 4 move down one place. The old last slot keeps
    // stale pointers beyond count, which objectiveAdd blanks before reuse.
    std::memmove(&list->items[index], &list->items[index + 1], (list->count - index - 1) * sizeof(Objective));
    --list->count;
    list->dirty = 1;
    return 1;
}

int objectiveSetState(Ship* ship, const char* name, int value)
{
    return set_field(ship, name, [&](Objective& o) { o.state = static_cast<int16_t>(value); });
}

int objectiveSetLevel(Ship* ship, const char* name, int value)
{
    return set_field(ship, name, [&](Objective& o) { o.level = static_cast<int16_t>(value); });
}

int objectiveSetVisible(Ship* ship, const char* name, int value)
{
    return set_field(ship, name, [&](Objective& o) { o.visible = static_cast<int16_t>(value); });
}

int objectiveListReset(Ship* ship)
{
    if (ship == nullptr) {
        return 0;
    }
    // The old list goes first, so if the new allocation fails the ship is left with no list.
    objectiveListFree(ship);
    ship->objectives = new_list();
    return ship->objectives != nullptr ? 1 : 0;
}

int objectiveClearStates(Ship* ship)
{
    ObjectiveList* list = objectiveList(ship);
    if (list == nullptr) {
        return 0;
    }
    for (int i = 0; i < list->count; ++i) {
        list->items[i].state = 0;
    }
    list->dirty = 1;
    return 1;
}

int objectiveShowAll(Ship* ship)
{
    ObjectiveList* list = objectiveList(ship);
    if (list == nullptr) {
        return 0;
    }
    for (int i = 0; i < list->count; ++i) {
        list->items[i].visible = 1;
    }
    list->dirty = 1;
    return 1;
}

void objectiveListFree(Ship* ship)
{
    ObjectiveList* list = objectiveList(ship);
    if (list == nullptr) {
        return;
    }
    for (int i = 0; i < list->count; ++i) {
        free_objective(&list->items[i]);
    }
    std::free(list->items);
    std::free(list);
    // Clearing the pointer makes a second call return early instead of freeing twice.
    ship->objectives = nullptr;
}

char** objectiveVisibleTexts(const Ship* ship, int* count)
{
    *count = 0;
    const ObjectiveList* list = objectiveList(ship);
    if (list == nullptr || list->count == 0) {
        return nullptr;
    }
    // Sized for all entries. A list with none visible yields a non-null array with count 0, which
    // still needs objectiveFreeTexts.
    char** texts = static_cast<char**>(std::calloc(list->count, sizeof(char*)));
    if (texts == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < list->count; ++i) {
        if (list->items[i].visible != 0) {
            texts[(*count)++] = strdup(list->items[i].text);
        }
    }
    return texts;
}

void objectiveFreeTexts(char** texts, int count)
{
    for (int i = 0; i < count; ++i) {
        std::free(texts[i]);
    }
    std::free(texts);
}
