/*
 * Keeps ship event listeners in file-local tables of function pointers, one table per kind of
 * event, where a null slot is a free one. Small templates do the adding, removing, calling and
 * clearing, and the public functions bind them to one table and its argument list. Listeners stay
 * registered until removed or until shipClearCallbacks empties the tables.
 */
#include "game/ship/ship_callbacks.h"

#include <cstdlib>

#include "zwk/debug.h"

namespace {

template <class Fn>
struct Table {
    Fn slots[kShipCallbackSlots];
    const char* full;
};

// The empty braces set the slots to null by constant initialisation, so functions can be added
// without any set-up call.
Table<ShipCallback> g_delete = {{}, "Couldn't add shipDeleteCallback function\n"};
Table<ShipDisableCallback> g_disable = {{}, "Couldn't add shipDisableCallback function\n"};
Table<ShipBoardedCallback> g_boarded = {{}, "Couldn't add shipBoardedCallback function\n"};
Table<ShipDamageCallback> g_damage = {{}, "Couldn't add shipDamageCallback function\n"};
Table<ShipCallback> g_died = {{}, "Couldn't add shipDiedCallback function\n"};

// Takes the first free slot, which may be a gap left by remove: with A, B, C in slots 0 to 2,
// removing A and adding D makes D run before B. Duplicates are not detected, so a function added
// twice runs twice per event.
template <class Fn>
void add(Table<Fn>& table, Fn fn)
{
    for (Fn& slot : table.slots) {
        if (slot == nullptr) {
            slot = fn;
            return;
        }
    }
    debug_print("%s", table.full);
    std::exit(1);
}

template <class Fn>
void remove(Table<Fn>& table, Fn fn)
{
    // Clears just the first match, so a function added twice needs two removals. Later entries
    // don't move up, which keeps the index of a running call valid.
    for (Fn& slot : table.slots) {
        if (slot == fn) {
            slot = nullptr;
            return;
        }
    }
}

// Reads each slot as it is reached, so a function removed or added during the call into a slot
// not yet reached is skipped or called in this same pass.
template <class Fn, class... Args>
void call(Table<Fn>& table, Args... args)
{
    for (int i = 0; i < kShipCallbackSlots; ++i) {
        if (Fn fn = table.slots[i]) {
            fn(args...);
        }
    }
}

template <class Fn>
void clear(Table<Fn>& table)
{
    for (Fn& slot : table.slots) {
        slot = nullptr;
    }
}

}  // namespace

void shipAddDeleteCallback(ShipCallback fn)
{
    add(g_delete, fn);
}

void shipRemoveDeleteCallback(ShipCallback fn)
{
    remove(g_delete, fn);
}

void shipCallDeleteCallbacks(Ship* ship)
{
    call(g_delete, ship);
}

int shipHasDeleteCallback(ShipCallback fn)
{
    for (ShipCallback slot : g_delete.slots) {
        // Free slots hold null, so without the second test a null argument would match one and
        // report 1.
        if (slot == fn && fn != nullptr) {
            return 1;
        }
    }
    return 0;
}

void shipAddDisableCallback(ShipDisableCallback fn)
{
    add(g_disable, fn);
}

void shipRemoveDisableCallback(ShipDisableCallback fn)
{
    remove(g_disable, fn);
}

void shipCallDisableCallbacks(Ship* ship, int state)
{
    call(g_disable, ship, state);
}

void shipAddBoardedCallback(ShipBoardedCallback fn)
{
    add(g_boarded, fn);
}

void shipRemoveBoardedCallback(ShipBoardedCallback fn)
{
    remove(g_boarded, fn);
}

void shipCallBoardedCallbacks(Ship* ship, Ship* other, unsigned event)
{
    call(g_boarded, ship, other, event);
}

void shipAddDamageCallback(ShipDamageCallback fn)
{
    add(g_damage, fn);
}

void shipRemoveDamageCallback(ShipDamageCallback fn)
{
    remove(g_damage, fn);
}

void shipCallDamageCallbacks(Ship* ship, int type, float amount, Ship* attacker)
{
    call(g_damage, ship, type, amount, attacker);
}

void shipAddDiedCallback(ShipCallback fn)
{
    add(g_died, fn);
}

void shipRemoveDiedCallback(ShipCallback fn)
{
    remove(g_died, fn);
}

void shipCallDiedCallbacks(Ship* ship)
{
    call(g_died, ship);
}

// When a listener calls this during an event, the running pass finds only null in the slots still
// ahead and ends without calling them.
void shipClearCallbacks()
{
    clear(g_delete);
    clear(g_disable);
    clear(g_boarded);
    clear(g_damage);
    clear(g_died);
}
