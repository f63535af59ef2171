/*
 * Maps the handle numbers that scripts hold to ship and object pointers, and delivers ship events
 * to script procedures. An added object gets an entry at the end of one table, and a map per kind
 * leads from its pointer back to that entry. An event callback turns its ship into a handle, takes
 * the handler stored in the entry or else the default one, and has the interpreter call it.
 * interpretHandlesInit must have registered the clean-up hook before programs are freed, since
 * that hook clears the slots naming a program that is going away.
 */
#include "game/script/handles.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "game/scene/objmgr.h"
#include "game/script/interpret.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// An all-zero value is a free entry, so assigning Handle{} both frees the slot and drops its event
// handlers.
struct Handle {
    void* object;
    int tag;  // 0 free, kHandleTagShip, kHandleTagObject
    ScriptCallbackPair events[kShipEventCount];
};

// An entry's position is its identity: index i is the number i + 1 inside a handle. Erasing from
// the middle or sorting would make handles already given out name other objects.
std::vector<Handle> g_handles;
// The first entry of each object by tag, so a lookup costs the same at any table size.
std::unordered_map<const void*, uint32_t> g_first_ship;
// Separate from the ship map, so one address can be entered under both tags without either hiding
// the other.
std::unordered_map<const void*, uint32_t> g_first_object;

// Indexed by ShipScriptEvent and consulted when a ship's own entry has no program for the event.
ScriptCallbackPair g_default_events[kShipEventCount] = {};
ScriptCallbackPair g_alert = {};

// The position of a name is its slot number in both Ship::aiCallbacks and g_default_ai, so
// reordering the names would attach handlers to the wrong events.
constexpr const char* kAIEventNames[kShipAICallbackSlots] = {"SetAIPlanDoneCallback", "TerrainEnteredCallback",
                                                             "TerrainExitedCallback"};
ScriptCallbackPair g_default_ai[kShipAICallbackSlots] = {};

// Any one of these bits is enough for interpretIsLiveShipHandle to answer 0.
constexpr uint32_t kShipGoneFlags = 0x80u | static_cast<uint32_t>(kShipDying) | static_cast<uint32_t>(kShipDeletePending);

// Every tag other than the ship tag selects the object map, so callers check the tag before coming
// here.
std::unordered_map<const void*, uint32_t>& first_map(int tag)
{
    return tag == kHandleTagShip ? g_first_ship : g_first_object;
}

// The 0-based entry index of a handle with bit 30 set and the index in range; -1 otherwise.
int64_t entry_of(uint32_t handle)
{
    if ((handle & 0x40000000u) == 0) {
        return -1;
    }
    // A handle with no index bits wraps to 0xFFFFFFFF here and then fails the range test. For
    // example, 0xC0000003 gives index 2, while 0x40000000 is rejected.
    const uint32_t index = (handle & 0x3FFFFFFFu) - 1;
    return index < g_handles.size() ? static_cast<int64_t>(index) : -1;
}

// Index 0 becomes 0xC0000001 for a ship and 0x40000001 for an object. The size limit in
// interpretAddHandle keeps index + 1 from spilling into the tag bits.
uint32_t handle_of(uint32_t index, int tag)
{
    return (index + 1) | (tag == kHandleTagShip ? kHandleShipBits : kHandleObjectBits);
}

// Gives the lowest index in use for the object under that tag, or -1. Null is turned away before
// the map is asked.
int find_first(const void* object, int tag)
{
    if (object == nullptr) {
        return -1;
    }
    const auto& map = first_map(tag);
    const auto it = map.find(object);
    return it != map.end() ? static_cast<int>(it->second) : -1;
}

// The index must lie inside the table. The map is put right first, because that needs the object
// and tag which the last step wipes.
void clear_entry(uint32_t index)
{
    Handle& h = g_handles[index];
    if (h.tag == kHandleTagShip || h.tag == kHandleTagObject) {
        auto& map = first_map(h.tag);
        const auto it = map.find(h.object);
        // If the map names another index, this entry is a later duplicate and the map must stay as
        // it is.
        if (it != map.end() && it->second == index) {
            map.erase(it);
            // Another entry for the same object (only after a double add) takes over.
            for (uint32_t i = index + 1; i < g_handles.size(); ++i) {
                if (g_handles[i].tag == h.tag && g_handles[i].object == h.object) {
                    map[h.object] = i;
                    break;
                }
            }
        }
    }
    // The slot stays in the vector, empty, so that the indices after it do not shift.
    h = Handle{};
}

// Needs an entry in use with a non-null object: whatever is not tagged as a ship is read as a
// WorldObject.
const char* name_of(const Handle& h)
{
    if (h.tag == kHandleTagShip) {
        return static_cast<const Ship*>(h.object)->name;
    }
    return static_cast<const WorldObject*>(h.object)->name;
}

// A handle that entry_of rejects is ignored without a message. Setting a null program takes the
// handler away, so the default applies again.
void set_event(uint32_t handle, ShipScriptEvent event, ScriptProgram* program, int32_t procedure)
{
    const int64_t index = entry_of(handle);
    if (index >= 0) {
        g_handles[static_cast<size_t>(index)].events[event] = ScriptCallbackPair{program, procedure};
    }
}

// When it returns 0, *out is left untouched.
int get_event(uint32_t handle, ShipScriptEvent event, ScriptCallbackPair* out)
{
    const int64_t index = entry_of(handle);
    if (index < 0) {
        return 0;
    }
    const ScriptCallbackPair& pair = g_handles[static_cast<size_t>(index)].events[event];
    if (pair.program == nullptr) {
        return 0;
    }
    *out = pair;
    return 1;
}

// Runs as a clean-up hook while the program is being freed, and clears what would otherwise point
// at it: entry events, each listed ship's AI slots, the alert and both sets of defaults.
void forget_program(ScriptProgram* program)
{
    for (Handle& h : g_handles) {
        for (ScriptCallbackPair& pair : h.events) {
            if (pair.program == program) {
                pair = ScriptCallbackPair{};
            }
        }
        // This writes into the ship itself, so a ship has to leave the table before its memory is
        // released.
        if (h.tag == kHandleTagShip) {
            interpretClearShipCallbacks(static_cast<Ship*>(h.object), program);
        }
    }
    if (g_alert.program == program) {
        g_alert = ScriptCallbackPair{};
    }
    interpretForgetEventHandlers(program);
    // A null ship selects the default AI slots.
    interpretClearShipCallbacks(nullptr, program);
}

// The handler for an event of the ship with that handle: its own, else the default.
bool handler_for(uint32_t handle, ShipScriptEvent event, ScriptCallbackPair* out)
{
    return get_event(handle, event, out) != 0 || interpretGetDefaultShipHandler(event, out) != 0;
}

ScriptCallArg int_arg(int32_t value)
{
    return ScriptCallArg{3, nullptr, 0.0f, value};
}

// A float amount as the script sees it: truncated toward zero, kept inside the int range.
int32_t truncate_amount(float amount)
{
    // Converting NaN or an out-of-range float to an integer is undefined in C++, so those cases
    // are settled before the cast. 12.9 becomes 12, -12.9 becomes -12 and 3e9 becomes INT32_MAX.
    if (std::isnan(amount)) {
        return 0;
    }
    // As a float this constant rounds up to 2147483648, so the test must include equality; the
    // largest float below it, 2147483520, still fits.
    if (amount >= 2147483647.0f) {
        return INT32_MAX;
    }
    if (amount <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(amount);
}

// Does nothing when neither the entry nor the defaults have a handler. The pair is a local copy,
// so the called procedure may replace handlers or make the table grow without disturbing this
// call.
void dispatch(uint32_t handle, ShipScriptEvent event, const ScriptCallArg* args, int count)
{
    ScriptCallbackPair pair{};
    if (handler_for(handle, event, &pair)) {
        interpretCallWithArgs(pair.program, pair.procedure, args, count);
    }
}

}  // namespace

// Does not look for an earlier entry: adding the same pointer twice makes two entries, and lookups
// by pointer keep finding the first. The result is an index, not a handle.
int interpretAddHandle(void* object, int kind)
{
    if (kind != kHandleTagShip && kind != kHandleTagObject) {
        return -1;
    }
    // At this size the next index + 1 would need bit 30, which belongs to the tag.
    if (g_handles.size() >= 0x3FFFFFFFu) {
        return -1;
    }
    Handle h{};
    h.object = object;
    h.tag = kind;
    g_handles.push_back(h);
    const uint32_t index = static_cast<uint32_t>(g_handles.size() - 1);
    first_map(kind).emplace(object, index);  // an earlier entry for the object keeps first place
    return static_cast<int>(index);
}

// Removing something that has no entry does nothing. An object added twice takes two calls, as
// each clears one entry.
void interpretRemoveHandle(void* object, int kind)
{
    if (kind != kHandleTagShip && kind != kHandleTagObject) {
        return;
    }
    const int index = find_first(object, kind);
    if (index >= 0) {
        clear_entry(static_cast<uint32_t>(index));
    }
}

// In a table of 10 entries, a ship at index 4 goes from handle 0xC0000005 to 0xC000000B. The AI
// callbacks are stored in the ship, not in the entry, and are not touched here.
void interpretRenewShipHandle(Ship* ship)
{
    const int index = find_first(ship, kHandleTagShip);
    if (index < 0) {
        debug_print("Ship %s doesn't have a handle. . .\n", ship != nullptr ? ship->name : "");
        return;
    }
    clear_entry(static_cast<uint32_t>(index));
    interpretAddHandle(ship, kHandleTagShip);
}

void interpretFreeHandles()
{
    // Destroying an object may clear its entry through the object's own unlink; read each entry
    // afresh by index.
    for (size_t i = 0; i < g_handles.size(); ++i) {
        // Taken by value, because the destroying call below may zero the entry or change the
        // table.
        const Handle h = g_handles[i];
        if (h.tag == kHandleTagShip) {
            debug_print("Found objlist ship entry that wasn't free\n");
            shipMarkDeleted(static_cast<Ship*>(h.object));
        } else if (h.tag == kHandleTagObject) {
            debug_print("Found objlist object entry that wasn't free\n");
            objmgrFreeObject(static_cast<WorldObject*>(h.object));
        }
    }
    // Numbering starts again at index 0, so a handle from before this point must not be kept: it
    // could match a new entry. Default and alert handlers survive.
    g_handles.clear();
    g_handles.shrink_to_fit();
    g_first_ship.clear();
    g_first_object.clear();
}

void interpretHandlesInit()
{
    // Removing first keeps a repeated call from registering the hook twice; removing an absent
    // hook does nothing. interpretShutdown empties the hook list, so this has to run again after
    // it.
    interpretRemoveCleanupHook(forget_program);
    interpretAddCleanupHook(forget_program);
}

// Leaves the default and alert slots set; interpretHandlesReset is what empties them.
void interpretHandlesShutdown()
{
    interpretFreeHandles();
    interpretRemoveCleanupHook(forget_program);
}

// Pointers are dropped without being followed, so AI callbacks stored in the ships themselves stay
// set.
void interpretHandlesReset()
{
    g_handles.clear();
    g_handles.shrink_to_fit();
    g_first_ship.clear();
    g_first_object.clear();
    for (ScriptCallbackPair& pair : g_default_events) {
        pair = ScriptCallbackPair{};
    }
    for (ScriptCallbackPair& pair : g_default_ai) {
        pair = ScriptCallbackPair{};
    }
    g_alert = ScriptCallbackPair{};
}

// Counts by scanning, since cleared entries remain in the vector: after five adds and two removals
// the answer is 3.
int interpretHandleCount()
{
    int n = 0;
    for (const Handle& h : g_handles) {
        n += h.tag != 0 ? 1 : 0;
    }
    return n;
}

Ship* interpretGetShip(uint32_t handle)
{
    // Either tag bit passes this test, so an object's handle gets through and is turned away by
    // the entry's tag below.
    if ((handle & kHandleShipBits) == 0) {
        return nullptr;
    }
    const uint32_t index = (handle & 0x3FFFFFFFu) - 1;
    if (index >= g_handles.size()) {
        debug_print("interpretGetShip: more ships than objects :(\n");
        return nullptr;
    }
    if (g_handles[index].tag != kHandleTagShip) {
        debug_print("interpretGetShip: ship not of TAG_SHIP.\n");
        return nullptr;
    }
    return static_cast<Ship*>(g_handles[index].object);
}

// The silent counterpart of interpretGetShip, for callers to whom a stale handle is an ordinary
// answer. The entry's tag decides, not bit 31 of the handle.
Ship* interpretLookupShip(uint32_t handle)
{
    const int64_t index = entry_of(handle);
    if (index < 0 || g_handles[static_cast<size_t>(index)].tag != kHandleTagShip) {
        return nullptr;
    }
    return static_cast<Ship*>(g_handles[static_cast<size_t>(index)].object);
}

// Makes the same checks as interpretLookupShip, but logs a separate message for each reason to
// refuse.
Ship* interpretGetShipForNet(uint32_t handle)
{
    if ((handle & 0x40000000u) == 0) {
        debug_print("getNetIdFromShip: unknown tag %d %x\n", 0, handle);
        return nullptr;
    }
    const uint32_t index = (handle & 0x3FFFFFFFu) - 1;
    if (index >= g_handles.size()) {
        debug_print("getNetIdFromShip: invalid tag %x\n", handle);
        return nullptr;
    }
    if (g_handles[index].tag != kHandleTagShip) {
        debug_print("getNetIdFromShip: tag %x not a ship\n", handle);
        return nullptr;
    }
    return static_cast<Ship*>(g_handles[index].object);
}

WorldObject* interpretFindObj(uint32_t handle)
{
    // Bit 31 marks a ship. It is tested first because entry_of looks only at bit 30, which ship
    // handles carry too.
    if ((handle & 0x80000000u) != 0) {
        debug_print("interpretFindObj:  arg given is a ship, not an ObjectList\n");
        return nullptr;
    }
    const int64_t index = entry_of(handle);
    if (index < 0) {
        debug_print("interpretFindObj: more objects found than exist :(\n");
        return nullptr;
    }
    if (g_handles[static_cast<size_t>(index)].tag != kHandleTagObject) {
        debug_print("interpretFindObj: obj not of TAG_OBJECT.\n");
        return nullptr;
    }
    return static_cast<WorldObject*>(g_handles[static_cast<size_t>(index)].object);
}

// Null gives 0 without a message, which lets event callbacks pass an absent attacker or other ship
// as 0. A ship with no entry is logged by name.
uint32_t interpretGetShipHandle(const void* ship)
{
    if (ship == nullptr) {
        return 0;
    }
    const int index = find_first(ship, kHandleTagShip);
    if (index < 0) {
        debug_print("interpretGetShipHandle: no script handle found for %s.\n", static_cast<const Ship*>(ship)->name);
        return 0;
    }
    return handle_of(static_cast<uint32_t>(index), kHandleTagShip);
}

// The same lookup without a message, for a ship that may well have no entry.
uint32_t interpretFindShipHandle(const void* ship)
{
    const int index = find_first(ship, kHandleTagShip);
    return index < 0 ? 0 : handle_of(static_cast<uint32_t>(index), kHandleTagShip);
}

uint32_t interpretGetObjectHandle(const void* object)
{
    const int index = find_first(object, kHandleTagObject);
    if (index < 0) {
        debug_print("interpretGetObjectHandle: no script handle found for %s.\n",
                    object != nullptr ? static_cast<const WorldObject*>(object)->name : "");
        return 0;
    }
    return handle_of(static_cast<uint32_t>(index), kHandleTagObject);
}

// The pointer serves only as a map key and is never followed, so its real type need not be known.
uint32_t interpretGetHandle(const void* object)
{
    int index = find_first(object, kHandleTagShip);
    if (index >= 0) {
        return handle_of(static_cast<uint32_t>(index), kHandleTagShip);
    }
    index = find_first(object, kHandleTagObject);
    if (index >= 0) {
        return handle_of(static_cast<uint32_t>(index), kHandleTagObject);
    }
    debug_print("interpretGetHandle: couldn't find ship or object handle\n");
    return 0;
}

// Compares names entry by entry, so unlike the lookups by pointer its cost grows with the table,
// cleared entries included. A null name skips the search and returns 0.
uint32_t interpretFindObjHandle(const char* name)
{
    for (uint32_t i = 0; name != nullptr && i < g_handles.size(); ++i) {
        const Handle& h = g_handles[i];
        if ((h.tag == kHandleTagShip || h.tag == kHandleTagObject) && h.object != nullptr &&
            strcasecmp(name_of(h), name) == 0) {
            return handle_of(i, h.tag);
        }
    }
    debug_print("interpretFindObjHandle -> no valid handle found: %s\n", name != nullptr ? name : "");
    return 0;
}

// With five entries, 5 is inside and 6 is not; 0 wraps round and is outside. A cleared entry still
// counts as inside.
int interpretHandleInTable(uint32_t handle)
{
    const uint32_t index = (handle & 0x3FFFFFFFu) - 1;
    return index < g_handles.size() ? 1 : 0;
}

// Stricter than interpretHandleInTable: bit 30 must be set and the entry must not have been
// cleared.
int interpretIsValidHandle(uint32_t handle)
{
    const int64_t index = entry_of(handle);
    return index >= 0 && g_handles[static_cast<size_t>(index)].tag != 0 ? 1 : 0;
}

int interpretIsLiveShipHandle(uint32_t handle)
{
    const Ship* ship = interpretLookupShip(handle);
    return ship != nullptr && (ship->flags & kShipGoneFlags) == 0 ? 1 : 0;
}

// This setter and the four after it differ only in the event slot they pass to set_event.
void interpretSetDeathHandler(uint32_t handle, ScriptProgram* program, int32_t procedure)
{
    set_event(handle, kShipEventDeath, program, procedure);
}

void interpretSetDamageHandler(uint32_t handle, ScriptProgram* program, int32_t procedure)
{
    set_event(handle, kShipEventDamage, program, procedure);
}

void interpretSetDeleteHandler(uint32_t handle, ScriptProgram* program, int32_t procedure)
{
    set_event(handle, kShipEventDelete, program, procedure);
}

void interpretSetDisableHandler(uint32_t handle, ScriptProgram* program, int32_t procedure)
{
    set_event(handle, kShipEventDisable, program, procedure);
}

void interpretSetBoardedHandler(uint32_t handle, ScriptProgram* program, int32_t procedure)
{
    set_event(handle, kShipEventBoarded, program, procedure);
}

// Like the four getters after it, this reports the entry's own handler alone; handler_for is what
// adds the fallback to the default.
int interpretGetDeathHandler(uint32_t handle, ScriptCallbackPair* out)
{
    return get_event(handle, kShipEventDeath, out);
}

int interpretGetDamageHandler(uint32_t handle, ScriptCallbackPair* out)
{
    return get_event(handle, kShipEventDamage, out);
}

int interpretGetDeleteHandler(uint32_t handle, ScriptCallbackPair* out)
{
    return get_event(handle, kShipEventDelete, out);
}

int interpretGetDisableHandler(uint32_t handle, ScriptCallbackPair* out)
{
    return get_event(handle, kShipEventDisable, out);
}

int interpretGetBoardedHandler(uint32_t handle, ScriptCallbackPair* out)
{
    return get_event(handle, kShipEventBoarded, out);
}

// The event indexes the array unchecked, so it must be one of the five enumerators. A null program
// empties the slot.
void interpretSetDefaultShipHandler(ShipScriptEvent event, ScriptProgram* program, int32_t procedure)
{
    g_default_events[event] = ScriptCallbackPair{program, procedure};
}

int interpretGetDefaultShipHandler(ShipScriptEvent event, ScriptCallbackPair* out)
{
    if (g_default_events[event].program == nullptr) {
        return 0;
    }
    *out = g_default_events[event];
    return 1;
}

void interpretSetAlertHandler(ScriptProgram* program, int32_t procedure)
{
    g_alert = ScriptCallbackPair{program, procedure};
}

int interpretGetAlertHandler(ScriptCallbackPair* out)
{
    if (g_alert.program == nullptr) {
        return 0;
    }
    *out = g_alert;
    return 1;
}

// Covers the default ship events only; forget_program clears the alert and the AI defaults itself.
void interpretForgetEventHandlers(ScriptProgram* program)
{
    for (ScriptCallbackPair& pair : g_default_events) {
        if (pair.program == program) {
            pair = ScriptCallbackPair{};
        }
    }
}

// Has to run while the ship is still in the table, because both the script's argument and the
// handler lookup need its handle.
void ShipDeathCallBack(Ship* ship)
{
    const uint32_t handle = interpretGetShipHandle(ship);
    if (handle == 0) {
        // While a script is running, interpretError jumps out to that program's error context and
        // does not come back. The return is for a call made with no current script.
        interpretError("ShipDeathCallBack: error getting Ship handle.");
        return;
    }
    // The handle's bits pass through unchanged, so a ship handle is negative as an int: 0xC0000001
    // arrives as -1073741823.
    const ScriptCallArg args[] = {int_arg(static_cast<int32_t>(handle))};
    dispatch(handle, kShipEventDeath, args, 1);
}

// A damage amount below one reaches the script as 0. The attacker is 0 when it is null, and also
// when it has no entry, in which case a line is logged.
void ShipDamageCallBack(Ship* ship, int type, float amount, Ship* attacker)
{
    const uint32_t handle = interpretGetShipHandle(ship);
    if (handle == 0) {
        interpretError("ShipDamageCallBack: error getting Ship handle.");
        return;
    }
    // The amount comes before the damage type, the reverse of the ship table's order.
    const ScriptCallArg args[] = {int_arg(static_cast<int32_t>(handle)), int_arg(truncate_amount(amount)),
                                  int_arg(type), int_arg(static_cast<int32_t>(interpretGetShipHandle(attacker)))};
    dispatch(handle, kShipEventDamage, args, 4);
}

// Must come before interpretRemoveHandle for the ship, or no handle is found and the delete
// handler is not called.
void ShipDeleteCallBack(Ship* ship)
{
    const uint32_t handle = interpretGetShipHandle(ship);
    if (handle == 0) {
        interpretError("ShipDeleteCallBack: error getting Ship handle.");
        return;
    }
    const ScriptCallArg args[] = {int_arg(static_cast<int32_t>(handle))};
    dispatch(handle, kShipEventDelete, args, 1);
}

void ShipDisableCallBack(Ship* ship, int code)
{
    const uint32_t handle = interpretGetShipHandle(ship);
    if (handle == 0) {
        interpretError("ShipDisableCallBack: error getting Ship handle.");
        return;
    }
    const ScriptCallArg args[] = {int_arg(static_cast<int32_t>(handle)), int_arg(code)};
    dispatch(handle, kShipEventDisable, args, 2);
}

void ShipBoardedCallBack(Ship* ship, Ship* other, unsigned result)
{
    const uint32_t handle = interpretGetShipHandle(ship);
    if (handle == 0) {
        interpretError("ShipBoardedCallback:  error getting ship handle.");
        return;
    }
    const ScriptCallArg args[] = {int_arg(static_cast<int32_t>(handle)),
                                  int_arg(static_cast<int32_t>(interpretGetShipHandle(other))),
                                  int_arg(static_cast<int32_t>(result))};
    dispatch(handle, kShipEventBoarded, args, 3);
}

// The slot is the position of the matching name, compared without regard to case. A null event
// matches nothing and ends in the log message.
int interpretSetShipAICallback(Ship* ship, const char* event, ScriptProgram* program, int32_t procedure)
{
    for (int i = 0; i < kShipAICallbackSlots; ++i) {
        if (event != nullptr && strcasecmp(event, kAIEventNames[i]) == 0) {
            if (ship != nullptr) {
                ship->aiCallbacks[i] = ShipScriptPair{program, procedure};
            } else {
                g_default_ai[i] = ScriptCallbackPair{program, procedure};
            }
            return 1;
        }
    }
    debug_print("Event %s not found - callback not set.\n", event != nullptr ? event : "");
    return 0;
}

// The fallback works slot by slot: a ship with its own handler in slot 0 still uses the defaults
// for slots 1 and 2. *out is untouched when 0 is returned.
int interpretGetShipCallback(const Ship* ship, int index, ScriptCallbackPair* out)
{
    if (index < 0 || index >= kShipAICallbackSlots) {
        return 0;
    }
    if (ship != nullptr && ship->aiCallbacks[index].program != nullptr) {
        *out = ScriptCallbackPair{static_cast<ScriptProgram*>(ship->aiCallbacks[index].program),
                                  ship->aiCallbacks[index].procedure};
        return 1;
    }
    if (g_default_ai[index].program != nullptr) {
        *out = g_default_ai[index];
        return 1;
    }
    return 0;
}

// Null means the default slots, not all ships, so forget_program calls this once for each ship
// entry and once more with null.
void interpretClearShipCallbacks(Ship* ship, ScriptProgram* program)
{
    for (int i = 0; i < kShipAICallbackSlots; ++i) {
        if (ship != nullptr) {
            if (ship->aiCallbacks[i].program == program) {
                ship->aiCallbacks[i] = ShipScriptPair{};
            }
        } else if (g_default_ai[i].program == program) {
            g_default_ai[i] = ScriptCallbackPair{};
        }
    }
}

// The failure text is a string literal, so the caller must not free it.
const char* interpretAddEventHandlerToShip(uint32_t handle, const char* event, ScriptProgram* program,
                                           int32_t procedure)
{
    // handle_of never produces 0, which leaves it free to stand for the defaults.
    if (handle == 0) {
        interpretSetShipAICallback(nullptr, event, program, procedure);
        return nullptr;
    }
    const int64_t index = entry_of(handle);
    if (index < 0 || g_handles[static_cast<size_t>(index)].tag != kHandleTagShip) {
        return "interpretAddEventHandlerToShip:  Invalid ship.";
    }
    interpretSetShipAICallback(static_cast<Ship*>(g_handles[static_cast<size_t>(index)].object), event, program,
                               procedure);
    return nullptr;
}

