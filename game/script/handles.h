// Script handles: the one table through which scripts name ships and world objects, the five
// ship events scripts subscribe to per ship or by default, and the three per-ship AI event
// slots. Ships and objects enter the table when they are made; an entry is zeroed when its object
// goes and never reused until the table is freed, so a stale handle resolves to nothing.
//
// A handle is (entry index + 1) | 0x40000000, with 0x80000000 as well for a ship; 0 is none.
#pragma once

#include <cstdint>

struct Ship;
struct ScriptProgram;
struct WorldObject;

constexpr int kHandleTagShip = 1;
constexpr int kHandleTagObject = 2;
constexpr uint32_t kHandleShipBits = 0xC0000000u;
constexpr uint32_t kHandleObjectBits = 0x40000000u;

// A script procedure the game calls back; no program means none.
struct ScriptCallbackPair {
    ScriptProgram* program;
    int32_t procedure;
};

// Table upkeep, for the ship and object modules. Add returns the new entry's 0-based index
// (-1 for a tag other than 1 or 2); remove zeroes the first entry holding that object and tag.
int interpretAddHandle(void* object, int kind);
void interpretRemoveHandle(void* object, int kind);
// A ship turned into a hulk gets a fresh entry; the old handle stops resolving and its event
// handlers go. A ship without an entry is left alone.
void interpretRenewShipHandle(Ship* ship);
// When play in space ends: any entry still in use has its object destroyed (a ship marked for
// deletion, an object freed), then the table is emptied.
void interpretFreeHandles();
// Registers the program clean-up that drops a freed program's handlers; safe to call again.
void interpretHandlesInit();
void interpretHandlesShutdown();
// Empties the table and every slot without destroying anything (tests, a fresh start).
void interpretHandlesReset();
// Entries in use.
int interpretHandleCount();

// Conversions. Each fails soft (null or 0) and leaves reporting to the script function.
// interpretGetShip takes a handle with bit 30 or bit 31 set; interpretLookupShip and
// interpretGetShipForNet require bit 30.
Ship* interpretGetShip(uint32_t handle);
Ship* interpretLookupShip(uint32_t handle);
Ship* interpretGetShipForNet(uint32_t handle);
WorldObject* interpretFindObj(uint32_t handle);
uint32_t interpretGetShipHandle(const void* ship);
uint32_t interpretFindShipHandle(const void* ship);
uint32_t interpretGetObjectHandle(const void* object);
// The ship handle if a ship entry holds the pointer, else its object handle, else 0.
uint32_t interpretGetHandle(const void* object);
// The first ship or object, in table order, whose name equals name without regard to case.
uint32_t interpretFindObjHandle(const char* name);
int interpretIsValidHandle(uint32_t handle);
// Whether the handle's index (its low 30 bits) lies inside the table, whatever its tag bits.
int interpretHandleInTable(uint32_t handle);
// A ship entry whose ship is neither dying nor pending deletion.
int interpretIsLiveShipHandle(uint32_t handle);

// Ship events: per-handle handlers (bit 30 set and the index in range, whatever the tag) and
// the default slots used for a ship whose entry has none. Getters return 1 when a program is set.
enum ShipScriptEvent { kShipEventDeath, kShipEventDamage, kShipEventDelete, kShipEventDisable, kShipEventBoarded };
constexpr int kShipEventCount = 5;
void interpretSetDeathHandler(uint32_t handle, ScriptProgram* program, int32_t procedure);
void interpretSetDamageHandler(uint32_t handle, ScriptProgram* program, int32_t procedure);
void interpretSetDeleteHandler(uint32_t handle, ScriptProgram* program, int32_t procedure);
void interpretSetDisableHandler(uint32_t handle, ScriptProgram* program, int32_t procedure);
void interpretSetBoardedHandler(uint32_t handle, ScriptProgram* program, int32_t procedure);
int interpretGetDeathHandler(uint32_t handle, ScriptCallbackPair* out);
int interpretGetDamageHandler(uint32_t handle, ScriptCallbackPair* out);
int interpretGetDeleteHandler(uint32_t handle, ScriptCallbackPair* out);
int interpretGetDisableHandler(uint32_t handle, ScriptCallbackPair* out);
int interpretGetBoardedHandler(uint32_t handle, ScriptCallbackPair* out);
void interpretSetDefaultShipHandler(ShipScriptEvent event, ScriptProgram* program, int32_t procedure);
int interpretGetDefaultShipHandler(ShipScriptEvent event, ScriptCallbackPair* out);
void interpretSetAlertHandler(ScriptProgram* program, int32_t procedure);
int interpretGetAlertHandler(ScriptCallbackPair* out);
// Clears the default ship-event slots that name the program.
void interpretForgetEventHandlers(ScriptProgram* program);

// The ship-table callbacks the game library registers: each finds the ship's handle (a run
// error when it has none), then the entry's handler or the default one, and calls it to
// completion with int arguments: death and delete (ship); disable (ship, code); damage (ship,
// amount truncated toward zero, damage type, attacker or 0); boarded (ship, party's ship or 0,
// result word).
void ShipDeathCallBack(Ship* ship);
void ShipDamageCallBack(Ship* ship, int type, float amount, Ship* attacker);
void ShipDeleteCallBack(Ship* ship);
void ShipDisableCallBack(Ship* ship, int code);
void ShipBoardedCallBack(Ship* ship, Ship* other, unsigned result);

// The three per-ship AI event slots: 0 the plan is done, 1 terrain entered, 2 terrain left.
// Event names "SetAIPlanDoneCallback", "TerrainEnteredCallback", "TerrainExitedCallback" (any
// case); with no ship the default slot is set. 0 for an unknown name, which alters nothing.
int interpretSetShipAICallback(Ship* ship, const char* event, ScriptProgram* program, int32_t procedure);
// The ship's pair, else the default one; 1 when found.
int interpretGetShipCallback(const Ship* ship, int index, ScriptCallbackPair* out);
// Clears every pair of the ship (or of the defaults, for null) that names the program.
void interpretClearShipCallbacks(Ship* ship, ScriptProgram* program);
// Handle 0 sets the default slot, a ship handle that ship's; null when done, else the text of
// the failure for the calling script function.
const char* interpretAddEventHandlerToShip(uint32_t handle, const char* event, ScriptProgram* program,
                                           int32_t procedure);
