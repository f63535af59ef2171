/*
 * Gives scripts their network operations: each op function pops its arguments, checks their types
 * and the ranges it relies on, and asks the lobby, slot or ship code for the work. Timed callbacks
 * take a longer path: op_netCallback queues one here, sends it to other machines, or both;
 * netScriptCallbackReceive queues what arrives; netRunDueCallbacks later calls the procedure
 * registered for the id. Four further procedures wait for single events and are run by the netCall
 * functions. The queue, the handler list and these four are file-wide state, and a cleanup hook
 * removes a program's registrations when it is freed.
 */
#include "game/qvnet/netscript.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/qvnet/chat.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/netboard.h"
#include "game/qvnet/netpacket.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/session.h"
#include "game/qvnet/sessionmsg.h"
#include "game/qvnet/settings.h"
#include "game/qvnet/shipchange.h"
#include "game/qvnet/shipcfg.h"
#include "game/qvnet/shipmsg.h"
#include "game/qvnet/slot.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/script/interpret_args.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// One callback waiting for its time. Both times are network times as netGetTime gives them, so
// they mean the same moment on every synchronised machine. The text is a copy of its own, since
// the script's string or the receive buffer may be gone when the callback runs.
struct PendingCallback {
    uint16_t id;
    uint16_t sender;
    uint32_t sentTime;
    uint32_t dueTime;
    std::string text;
};

// A procedure number means something only together with its program. A null program stands for
// nothing registered. The pointer is not owned, so netScriptProgramFreed has to clear it before
// the program goes away.
struct Procedure {
    ScriptProgram* program = nullptr;
    int32_t procedure = 0;
};

struct Handler {
    uint16_t id;
    Procedure call;
};

// Few callbacks and handlers live at once: plain lists in order.
std::vector<PendingCallback> g_pending;
// Holds at most one entry per id, because op_setNetCallbackHandler drops the old one before it
// adds the new.
std::vector<Handler> g_handlers;
// The four event procedures hold one registration each: a later one replaces the earlier,
// whichever program it came from.
Procedure g_disconnect;
Procedure g_lateJoin;
Procedure g_switchShip;
Procedure g_takeOver;

// Signed difference of two network times: later than zero when a is after b.
int32_t timeAfter(uint32_t a, uint32_t b)
{
    // Holds across the wrap of the clock: a = 5 and b = 0xFFFFFFFB give 10. The two times must lie
    // less than 2^31 ms apart, about 24 days, or the sign turns round.
    return static_cast<int32_t>(a - b);
}

bool slotInRange(int slot)
{
    return slot >= 0 && slot < kNetSlots;
}

// The interpreter's hook for a program that ends; it leads to the same cleanup that other code can
// call directly.
void cleanupProgram(ScriptProgram* program)
{
    netScriptProgramFreed(program);
}

// Removing the hook before adding it keeps repeated calls, one for each registration, from piling
// up copies of it.
void watchPrograms()
{
    interpretRemoveCleanupHook(cleanupProgram);
    interpretAddCleanupHook(cleanupProgram);
}

// Does nothing when no program is registered, so the netCall functions need no test of their own.
void callProcedure(const Procedure& p, const ScriptCallArg* args, int count)
{
    if (p.program != nullptr) {
        interpretCallWithArgs(p.program, p.procedure, args, count);
    }
}

ScriptCallArg intArg(int32_t v)
{
    // The first member tells which of the others carries the value: in this file 1 goes with the
    // text, 2 with the float and 3 with the integer.
    return ScriptCallArg{3, nullptr, 0.0f, v};
}

// ---- Argument checks: a wrong tag ends the calling program with the message ----

int32_t needInt(const ScriptArg& arg, const char* message)
{
    if (!scriptArgIsInt(arg)) {
        interpretError("%s", message);
    }
    // Reached only with an integer argument, since interpretError ends the program on a wrong tag.
    return scriptArgInt(arg);
}

const char* needString(ScriptProgram* program, const ScriptArg& arg, const char* message)
{
    const char* text = scriptArgIsString(arg) ? interpretArgString(program, arg) : nullptr;
    if (!scriptArgIsString(arg)) {
        interpretError("%s", message);
    }
    // A string argument without text becomes "", so callers can use the result without a null
    // test.
    return text != nullptr ? text : "";
}

// One integer argument under the getters' plain messages.
int32_t popInt(ScriptProgram* program, const char* message = "invalid arg 1")
{
    ScriptArg a[1];
    interpretPopArgs(program, a, 1);
    return needInt(a[0], message);
}

// A procedure registered for an event: (this program, procedure).
Procedure popProcedure(ScriptProgram* program, const char* message)
{
    // The hook has to be in place before the program pointer is stored, or a freed program would
    // stay registered.
    watchPrograms();
    return Procedure{program, popInt(program, message)};
}

// Gives null when the handle names no ship; a wrong argument type ends the program instead.
Ship* shipOfHandle(const ScriptArg& arg, const char* message)
{
    return interpretGetShip(static_cast<uint32_t>(needInt(arg, message)));
}

// ---- The lobby's and the game's settings ----

void addShip(ScriptProgram* program, int count)
{
    ScriptArg a[3];
    interpretPopArgs(program, a, count);
    const int race = needInt(a[0], "addShipToScenario: invalid arg 1 race");
    const char* name = needString(program, a[1], "addShipToScenario: invalid arg 2 ship name");
    int cost = 100;
    if (count == 3) {
        cost = needInt(a[2], "addShipToScenario: invalid arg 3 cost");
    }
    interpretReturnInt(program, lobbyAddScenarioShip(race, name, cost));
}

void op_addShipToScenario(ScriptProgram* p)
{
    addShip(p, 2);
}

void op_addShipToScenarioCost(ScriptProgram* p)
{
    addShip(p, 3);
}

void op_isHostMachine(ScriptProgram* p)
{
    interpretReturnInt(p, IsHost() ? 1 : 0);
}

void op_getLocalPlayerId(ScriptProgram* p)
{
    interpretReturnInt(p, LocalPlayerId());
}

// The settings are fetched anew for each operation, so a script sees the agreed values as they
// stand at that moment.
const GameSettings& settings()
{
    return lobbyAgreedSettings();
}

void op_getVictoryCondition(ScriptProgram* p)
{
    interpretReturnInt(p, settings().victoryCondition);
}

void op_getGameType(ScriptProgram* p)
{
    interpretReturnInt(p, settings().gameType);
}

void op_getTimeLimit(ScriptProgram* p)
{
    interpretReturnInt(p, settings().timeLimit);
}

void op_getBasesRepair(ScriptProgram* p)
{
    interpretReturnInt(p, settings().basesRepair ? 1 : 0);
}

void op_getDifficulty(ScriptProgram* p)
{
    interpretReturnInt(p, settings().difficulty);
}

void op_getKillGoal(ScriptProgram* p)
{
    interpretReturnInt(p, settings().killGoal);
}

void op_getTeamSharePoints(ScriptProgram* p)
{
    interpretReturnInt(p, settings().teamSharePoints ? 1 : 0);
}

void op_getMaxShipPoints(ScriptProgram* p)
{
    interpretReturnInt(p, settings().maxShipPoints);
}

// The answer is the fixed size of the slot table, not a setting of this game.
void op_getMaxPlayers(ScriptProgram* p)
{
    interpretReturnInt(p, kNetSlots);
}

// Looks at all slots on each call; no count is kept that could fall out of step with the slot
// states.
int slotsInState(int state)
{
    int n = 0;
    for (int i = 0; i < kNetSlots; ++i) {
        n += SlotState(i) == state ? 1 : 0;
    }
    return n;
}

void op_getHumanPlayerCount(ScriptProgram* p)
{
    interpretReturnInt(p, slotsInState(kSlotHuman));
}

void op_getComputerPlayerCount(ScriptProgram* p)
{
    interpretReturnInt(p, slotsInState(kSlotComputer));
}

void op_getGameName(ScriptProgram* p)
{
    interpretReturnString(p, netGameName());
}

// ---- Slots: a slot outside 0..14 gives 0 or "" and changes nothing ----

void slotInt(ScriptProgram* p, int (*field)(int))
{
    const int slot = popInt(p);
    // The range test comes before the call, so field is never handed a slot outside the table and
    // needs no check of its own.
    interpretReturnInt(p, slotInRange(slot) ? field(slot) : 0);
}

void op_getSlotName(ScriptProgram* p)
{
    const int slot = popInt(p);
    interpretReturnString(p, slotInRange(slot) ? SlotName(slot) : "");
}

void op_getSlotRace(ScriptProgram* p)
{
    slotInt(p, SlotRace);
}

void op_getSlotShip(ScriptProgram* p)
{
    slotInt(p, SlotShip);
}

// Hands the script's own argument back; no slot is looked up and no range applies.
void op_getIntValue(ScriptProgram* p)
{
    interpretReturnInt(p, popInt(p));
}

void op_getSlotTeam(ScriptProgram* p)
{
    slotInt(p, SlotTeam);
}

void op_getSlotEscortedSlot(ScriptProgram* p)
{
    slotInt(p, SlotEscortedSlot);
}

void op_isSlotRunLocally(ScriptProgram* p)
{
    // SlotRunsLocally is wrapped to give exactly 1 or 0; the lambda captures nothing, which lets
    // it pass as a plain function pointer.
    slotInt(p, [](int slot) { return SlotRunsLocally(slot) ? 1 : 0; });
}

void op_getSlotState(ScriptProgram* p)
{
    slotInt(p, SlotState);
}

// The slot stores a race and a ship number, and the number is an index into that race's list in
// the agreed settings. The name stays "" when the slot, the race or the index is out of range.
void op_getSlotShipClassName(ScriptProgram* p)
{
    const int slot = popInt(p);
    const char* name = "";
    if (slotInRange(slot)) {
        const int race = SlotRace(slot);
        const int ship = SlotShip(slot);
        // The race is tested before it indexes ships, and ship is known not to be negative before
        // it is compared with the list's size.
        if (race >= 0 && race < kGameSettingsRaces && ship >= 0 &&
            ship < static_cast<int>(settings().ships[race].size())) {
            name = settings().ships[race][static_cast<size_t>(ship)].name.c_str();
        }
    }
    interpretReturnString(p, name);
}

// Records which ship belongs to the slot, by network id, along with the flag. It sends nothing: a
// script calls op_msSendSlotInfo for that afterwards. The result is 0, with nothing changed, when
// the handle gives no ship or the slot is out of range.
void op_msSetSlotInfo(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int slot = needInt(a[0], "Invalid arg 1 to op_msSetSlotInfo");
    Ship* ship = shipOfHandle(a[1], "Invalid arg 2 to op_msSetSlotInfo");
    const int flag = needInt(a[2], "Invalid arg 3 to op_msSetSlotInfo");
    if (ship == nullptr || !slotInRange(slot)) {
        interpretReturnInt(p, 0);
        return;
    }
    SetSlotShipNetId(slot, ship->netId);
    SetSlotShipFlag(slot, flag != 0);
    interpretReturnInt(p, 1);
}

// The result is 1 for a slot out of range too, where nothing is sent.
void op_msSendSlotInfo(ScriptProgram* p)
{
    const int slot = popInt(p, "Invalid arg 1 to op_msSetSlotInfo");
    if (slotInRange(slot)) {
        sendSlotShip(slot);
    }
    interpretReturnInt(p, 1);
}

void op_getNetIdFromSlot(ScriptProgram* p)
{
    const int slot = popInt(p, "Invalid arg 1 to getNetIdFromSlot");
    interpretReturnInt(p, slotInRange(slot) ? static_cast<int32_t>(SlotShipNetId(slot)) : 0);
}

void op_getShipFromSlot(ScriptProgram* p)
{
    const int slot = popInt(p, "Invalid arg 1 to getShipFromSlot");
    // A network id of 0 means that the slot has no ship, so it is not looked up. A ship that is
    // not found gives handle 0 as well.
    Ship* ship = slotInRange(slot) && SlotShipNetId(slot) != 0 ? shipFindByNetId(SlotShipNetId(slot)) : nullptr;
    interpretReturnInt(p, static_cast<int32_t>(ship != nullptr ? interpretFindShipHandle(ship) : 0));
}

// Null covers both a slot out of range and a slot without a configuration, so the getters below
// need one test to fall back to 0 or "".
const ShipConfiguration* configurationOf(int slot)
{
    return slotInRange(slot) ? SlotConfiguration(slot) : nullptr;
}

void op_getSlotCrew(ScriptProgram* p)
{
    const ShipConfiguration* c = configurationOf(popInt(p));
    interpretReturnInt(p, c != nullptr ? c->crew : 0);
}

void op_getSlotCrewExperience(ScriptProgram* p)
{
    const ShipConfiguration* c = configurationOf(popInt(p));
    interpretReturnFloat(p, c != nullptr ? c->crewExperience : 0.0f);
}

void op_getSlotMarines(ScriptProgram* p)
{
    const ShipConfiguration* c = configurationOf(popInt(p));
    interpretReturnInt(p, c != nullptr ? c->marines : 0);
}

void op_getSlotMarinesExperience(ScriptProgram* p)
{
    const ShipConfiguration* c = configurationOf(popInt(p));
    interpretReturnFloat(p, c != nullptr ? c->marinesExperience : 0.0f);
}

// The second argument is an index into the configuration's officer list. Any stored value other
// than 0 comes back as 1.
void op_getSlotEliteOfficer(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const ShipConfiguration* c = configurationOf(needInt(a[0], "invalid arg 1"));
    const int officer = needInt(a[1], "invalid arg 2");
    const bool known = c != nullptr && officer >= 0 && officer < kShipConfigOfficers;
    interpretReturnInt(p, known && c->eliteOfficers[officer] != 0 ? 1 : 0);
}

void op_getSlotShipPoints(ScriptProgram* p)
{
    const int slot = popInt(p);
    const ShipConfiguration* c = configurationOf(slot);
    // The points are worked out from the configuration at each call, and the slot number goes in
    // as well as the configuration.
    interpretReturnInt(p, c != nullptr ? c->configurationPoints(slot) : 0);
}

void op_getSlotShipName(ScriptProgram* p)
{
    const ShipConfiguration* c = configurationOf(popInt(p));
    interpretReturnString(p, c != nullptr ? c->name : "");
}

void op_getSlotText(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int slot = needInt(a[0], "invalid arg 1");
    const int index = needInt(a[1], "invalid arg 2");
    // Both indexes must be in range before SlotText is asked; a text that is not there reads as
    // "".
    const bool known = slotInRange(slot) && index >= 0 && index < kNetSlotTexts;
    const char* text = known ? SlotText(slot, index) : nullptr;
    interpretReturnString(p, text != nullptr ? text : "");
}

// Returns no value to the script; a slot or index out of range is ignored without a message.
void op_setSlotText(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int slot = needInt(a[0], "invalid arg 1");
    const int index = needInt(a[1], "invalid arg 2");
    const char* text = needString(p, a[2], "invalid arg 3");
    if (slotInRange(slot) && index >= 0 && index < kNetSlotTexts) {
        SetSlotText(slot, index, text, false);
    }
}

void op_clearSlot(ScriptProgram* p)
{
    const int slot = popInt(p);
    if (slotInRange(slot)) {
        lobbyClearSlot(slot);
    }
}

// ---- Callbacks across machines ----

void op_netCallback(ScriptProgram* p)
{
    ScriptArg a[4];
    interpretPopArgs(p, a, 4);
    const int player = needInt(a[0], "netCallback:  invalid arg 1");
    const int id = needInt(a[1], "netCallback:  invalid arg 2");
    float delay = 0.0f;
    // The delay is in seconds and may be given as an integer or a float.
    if (scriptArgIsNumber(a[2])) {
        delay = interpretArgNumber(a[2], "netCallback");
    } else {
        interpretError("Invalid type given to %s", "netCallback");
    }
    const char* text = needString(p, a[3], "netCallback:  invalid arg 4");
    // A delay that is not a number or is infinite becomes 0. Not a number would pass through clamp
    // unchanged, and its conversion to an integer below would be undefined.
    if (!std::isfinite(delay)) {
        delay = 0.0f;
    }
    const uint32_t now = netGetTime();
    // A delay beyond the clock's range waits as long as the clock can say.
    const double ms = std::clamp(std::trunc(static_cast<double>(delay) * 1000.0), -2147483648.0, 2147483647.0);
    // At network time 1000 a delay of 2.5 s gives 1000 + 2500 = 3500. A negative delay works
    // through the unsigned wrap: -0.5 s gives 500, already past, so the callback runs at the next
    // netRunDueCallbacks.
    const uint32_t due = now + static_cast<uint32_t>(static_cast<int32_t>(ms));
    const int local = LocalPlayerId();
    // The local copy goes straight into the queue and never over the network, but with the same
    // times as the copies sent out.
    if (player == kNetCallbackAllPlayers || player == local) {
        netQueueCallback(id, local, now, due, text);
    }
    // The all-players value takes this branch as well as the one above; a single remote player
    // takes only this one.
    if (player != local) {
        NetPacket message;
        netWriteScriptCallback(message, id, local, now, due, text);
        if (player == kNetCallbackAllPlayers) {
            sendToAllPlayers(message);
        } else {
            sendToPlayer(player, message);
        }
    }
}

// The id is cut to 16 bits just as it was when stored, so 65537 finds the entries of id 1.
void dropPendingWithId(int id)
{
    std::erase_if(g_pending, [id](const PendingCallback& c) { return c.id == static_cast<uint16_t>(id); });
}

void dropHandlerWithId(int id)
{
    std::erase_if(g_handlers, [id](const Handler& h) { return h.id == static_cast<uint16_t>(id); });
}

void op_setNetCallbackHandler(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int id = needInt(a[0], "Invalid arg 1 to setNetCallbackHandler");
    const int procedure = needInt(a[1], "Invalid arg 2 to setNetCallbackHandler");
    watchPrograms();
    // Only the old handler goes. Callbacks already waiting under this id stay and will reach the
    // new procedure.
    dropHandlerWithId(id);
    g_handlers.push_back(Handler{static_cast<uint16_t>(id), Procedure{p, procedure}});
}

// Drops the waiting callbacks and leaves the handler in place for later ones.
void op_clearNetCallback(ScriptProgram* p)
{
    dropPendingWithId(popInt(p, "Invalid arg 1 to clearNetCallback"));
}

// Clears both sides of the id, so a handler set afterwards does not receive callbacks that were
// queued before.
void op_clearNetCallbackHandler(ScriptProgram* p)
{
    const int id = popInt(p, "Invalid arg 1 to clearNetCallbackHandler");
    dropHandlerWithId(id);
    dropPendingWithId(id);
}

// This and the three operations after it only store the procedure; it runs when the matching
// netCall function is called.
void op_shipdisconnecthandler(ScriptProgram* p)
{
    g_disconnect = popProcedure(p, "Invalid arg 1 to shipdisconnecthandler");
}

void op_latejoinhandler(ScriptProgram* p)
{
    g_lateJoin = popProcedure(p, "Invalid arg 1 to latejoinhandler");
}

void op_setSwitchShipHandler(ScriptProgram* p)
{
    g_switchShip = popProcedure(p, "Invalid arg 1 to setSwitchShipHandler");
}

void op_setTakeOverShiphandler(ScriptProgram* p)
{
    g_takeOver = popProcedure(p, "Invalid arg 1 to setTakeOverShiphandler");
}

// ---- Chat and debug output ----

void op_postChatMessage(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    chatAddLine(nullptr, needString(p, a[0], "postChatMessage:  invalid arg 1"));
}

void op_postPregameChatMessage(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    lobbyAddChatLine(needString(p, a[0], "postPregameChatMessage:  invalid arg 1"));
}

void op_outputDebugString(ScriptProgram* p)
{
    ScriptArg a[1];
    interpretPopArgs(p, a, 1);
    // The script's text is passed as an argument, not as the format, so a percent sign in it is
    // printed as it stands.
    debug_print("%s", needString(p, a[0], "outputDebugString:  invalid arg 1"));
}

// ---- Ships ----

void op_getShipFromNetId(ScriptProgram* p)
{
    const uint32_t id = static_cast<uint32_t>(popInt(p, "Invalid arg 1 to getShipFromNetId"));
    Ship* ship = id != 0 ? shipFindByNetId(id) : nullptr;
    interpretReturnInt(p, static_cast<int32_t>(ship != nullptr ? interpretFindShipHandle(ship) : 0));
}

void op_getNetIdFromShip(ScriptProgram* p)
{
    const Ship* ship = interpretGetShipForNet(static_cast<uint32_t>(popInt(p, "Invalid arg 1 to getNetIdFromShip")));
    interpretReturnInt(p, static_cast<int32_t>(ship != nullptr ? ship->netId : 0));
}

void op_getPlayerIdFromShip(ScriptProgram* p)
{
    const Ship* ship = interpretGetShipForNet(static_cast<uint32_t>(popInt(p, "Invalid arg 1 to getPlayerIdFromShip")));
    // The top 8 bits of a network id are the owning player: 0x03000012 belongs to player 3. A
    // missing ship gives 0, the same answer as a ship of player 0.
    interpretReturnInt(p, static_cast<int32_t>(ship != nullptr ? ship->netId >> 24 : 0));
}

// Works only on the host and only for a human slot other than 0; every other case is ignored. It
// then walks all ships and takes over those whose network id carries this player in its top 8
// bits.
void op_abandonShipsForSlot(ScriptProgram* p)
{
    const int player = popInt(p, "Invalid arg 1 to op_abandonShipsForSlot");
    if (player == 0 || !slotInRange(player) || SlotState(player) != kSlotHuman || !IsHost()) {
        return;
    }
    // The next ship is found from the current one after the takeover, so the ship must still be in
    // the list at that point.
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (static_cast<int>(ship->netId >> 24) == player) {
            netTakeOverShip(ship);
        }
    }
}

void op_setShipAttribute(ScriptProgram* p)
{
    // Maps the script's attribute number to a bit in legendary. The order is not that of the bits:
    // attribute 0 is 0x2, attribute 6 is 0x1. Moving an entry would change what existing scripts
    // set.
    static constexpr uint32_t kAttributeBits[] = {0x2, 0x8, 0x4, 0x10, 0x20, 0x80, 0x1, 0x40, 0x100};
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    Ship* ship = shipOfHandle(a[0], "Invalid arg 1");
    const int attribute = needInt(a[1], "invalid arg 2");
    const int on = needInt(a[2], "invalid arg 3");
    if (ship == nullptr || attribute < 0 || attribute >= static_cast<int>(std::size(kAttributeBits))) {
        interpretReturnInt(p, 0);
        return;
    }
    // Only the chosen bit changes. With legendary 0x6, switching attribute 2 off clears 0x4 and
    // leaves 0x2.
    if (on != 0) {
        ship->legendary |= kAttributeBits[attribute];
    } else {
        ship->legendary &= ~kAttributeBits[attribute];
    }
    interpretReturnInt(p, 1);
}

// Sets the number of healthy people: group 0 is the crew and group 1 the marines. The result is 1
// when the ship has such a group and 0 for a missing ship, missing data or another group number.
void op_shipSetLifeForms(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    Ship* ship = shipOfHandle(a[0], "Invalid arg 1");
    const int group = needInt(a[1], "invalid arg 2");
    const int count = needInt(a[2], "invalid arg 3");
    if (ship == nullptr) {
        interpretReturnInt(p, 0);
        return;
    }
    if (group == 0) {
        PeopleSetQuantity(ship->crew, kPeopleHealthy, count);
        interpretReturnInt(p, ship->crew != nullptr ? 1 : 0);
        return;
    }
    if (group == 1) {
        // Marines are reached in two steps, the record and then its group, and either may be
        // missing. Each case has its own log line, so the output tells which one it was.
        const BoardingParty* record = shipGetMarineRecord(ship);
        if (record == nullptr) {
            debug_print("ERROR attempted to shipSetLifeForms() for marines when no marines data exists on this ship");
            interpretReturnInt(p, 0);
            return;
        }
        if (record->group == nullptr) {
            debug_print("ERROR attempted to shipSetLifeForms() for marines when no marines people data exists on "
                        "this ship");
            interpretReturnInt(p, 0);
            return;
        }
        PeopleSetQuantity(record->group, kPeopleHealthy, count);
        interpretReturnInt(p, 1);
        return;
    }
    interpretReturnInt(p, 0);
}

// Both handles are checked for their type here and then passed on together; no result goes back to
// the script.
void op_switchPlayerShip(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    Ship* ship = shipOfHandle(a[0], "Invalid arg 1");
    Ship* next = shipOfHandle(a[1], "Invalid arg 2");
    shipTransferPlayer(ship, next);
}

void op_isShipLocal(ScriptProgram* p)
{
    const Ship* ship = shipOfHandle([&] {
        ScriptArg a[1];
        interpretPopArgs(p, a, 1);
        return a[0];
    }(), "Invalid arg 1");
    // A ship is local when the player in the top 8 bits of its network id is this machine's
    // player.
    interpretReturnInt(p, ship != nullptr && static_cast<int>(ship->netId >> 24) == LocalPlayerId() ? 1 : 0);
}

// Changes the shared cost table itself, so the new cost holds for every ship configuration worked
// out from it afterwards. A number outside the table is ignored.
void op_setEliteOfficerCost(ScriptProgram* p)
{
    ScriptArg a[2];
    interpretPopArgs(p, a, 2);
    const int officer = needInt(a[0], "Invalid arg 1");
    const int cost = needInt(a[1], "Invalid arg 2");
    if (officer >= 0 && officer < kShipConfigOfficers) {
        shipcfgOfficerCost[officer] = cost;
    }
}

void op_setPeopleCost(ScriptProgram* p)
{
    ScriptArg a[3];
    interpretPopArgs(p, a, 3);
    const int group = needInt(a[0], "Invalid arg 1");
    const int base = needInt(a[1], "Invalid arg 2");
    const int step = needInt(a[2], "Invalid arg 3");
    // The two cost tables are indexed by the group, and only 0 and 1 are accepted.
    if (group == 0 || group == 1) {
        shipcfgBaseCost[group] = base;
        shipcfgStepCost[group] = step;
    }
}

void op_getNetTime(ScriptProgram* p)
{
    // Scripts have signed integers, so a time of 2^31 ms or more shows as negative; differences
    // between two times still come out right.
    interpretReturnInt(p, static_cast<int32_t>(netGetTime()));
}

void op_isLateJoiner(ScriptProgram* p)
{
    interpretReturnInt(p, netJoinedLate() ? 1 : 0);
}

void op_isNetGameFromCommandLine(ScriptProgram* p)
{
    interpretReturnInt(p, IsNetGameFromCommandLine2() != 0 ? 1 : 0);
}

// Pairs an operation code with its function. The code is stored and not derived from the position,
// so gaps and the order of rows do not matter.
struct OpEntry {
    uint16_t code;
    ScriptOpHandler handler;
};

// The full list that netInitScriptOps registers; an op function without a row here cannot be
// reached by a script. Scripts refer to an operation by its code, so a code has to keep its
// meaning. Codes 0x8205 and 0x8206 share one function.
constexpr OpEntry kOps[] = {
    {0x81C8, op_addShipToScenario},
    {0x81C9, op_isHostMachine},
    {0x81CA, op_getLocalPlayerId},
    {0x81CB, op_getVictoryCondition},
    {0x81CC, op_getGameType},
    {0x81CD, op_getTimeLimit},
    {0x81CE, op_getBasesRepair},
    {0x81CF, op_getDifficulty},
    {0x81D0, op_getKillGoal},
    {0x81D1, op_getTeamSharePoints},
    {0x81D2, op_getMaxShipPoints},
    {0x81D3, op_getMaxPlayers},
    {0x81D4, op_getHumanPlayerCount},
    {0x81D5, op_getComputerPlayerCount},
    {0x81D6, op_getSlotName},
    {0x81D7, op_getSlotRace},
    {0x81D8, op_getSlotShip},
    {0x81D9, op_getIntValue},
    {0x81DA, op_getSlotTeam},
    {0x81DB, op_getSlotEscortedSlot},
    {0x81DC, op_isSlotRunLocally},
    {0x81DD, op_getSlotShipClassName},
    {0x81DE, op_getSlotState},
    {0x81DF, op_getGameName},
    {0x81E0, op_msSetSlotInfo},
    {0x81E1, op_msSendSlotInfo},
    {0x81E2, op_netCallback},
    {0x81E3, op_setNetCallbackHandler},
    {0x81E4, op_clearNetCallback},
    {0x81E5, op_clearNetCallbackHandler},
    {0x81E6, op_shipdisconnecthandler},
    {0x81E7, op_postChatMessage},
    {0x81E8, op_latejoinhandler},
    {0x81E9, op_getShipFromNetId},
    {0x81EA, op_getNetIdFromShip},
    {0x81EB, op_getPlayerIdFromShip},
    {0x81EC, op_outputDebugString},
    {0x81EE, op_abandonShipsForSlot},
    {0x81EF, op_getNetIdFromSlot},
    {0x81F0, op_getShipFromSlot},
    {0x81FF, op_addShipToScenarioCost},
    {0x8200, op_getSlotCrew},
    {0x8201, op_getSlotCrewExperience},
    {0x8202, op_getSlotMarines},
    {0x8203, op_getSlotMarinesExperience},
    {0x8204, op_getSlotEliteOfficer},
    {0x8205, op_getSlotShipPoints},
    {0x8206, op_getSlotShipPoints},
    {0x8207, op_setShipAttribute},
    {0x8208, op_shipSetLifeForms},
    {0x8209, op_getSlotShipName},
    {0x820A, op_setSwitchShipHandler},
    {0x8212, op_switchPlayerShip},
    {0x8221, op_isShipLocal},
    {0x8222, op_setEliteOfficerCost},
    {0x8223, op_setPeopleCost},
    {0x822F, op_getSlotText},
    {0x8230, op_setSlotText},
    {0x8237, op_clearSlot},
    {0x8244, op_getNetTime},
    {0x8245, op_isLateJoiner},
    {0x8246, op_setTakeOverShiphandler},
    {0x8249, op_postPregameChatMessage},
    {0x824A, op_isNetGameFromCommandLine},
};

}  // namespace

// Must run before a script uses one of these codes. It also sets the cleanup hook, which later
// registrations renew.
void netInitScriptOps()
{
    for (const OpEntry& e : kOps) {
        interpretAddOpcode(e.code, e.handler);
    }
    watchPrograms();
}

// The order is id, sender, sent time, due time and text, and netScriptCallbackReceive must read
// the same. Keep the text within kNetStringMax characters: WriteString leaves out a longer one,
// and the receiver then drops the message because its string is missing.
void netWriteScriptCallback(NetPacket& message, int id, int sender, uint32_t sentTime, uint32_t dueTime,
                            const char* text)
{
    message.Begin(kNetMsgScriptCallback).WriteShort(static_cast<uint16_t>(id)).WriteShort(static_cast<uint16_t>(sender));
    message.WriteInt(sentTime).WriteInt(dueTime).WriteString(text != nullptr ? text : "").Finish();
}

void netQueueCallback(int id, int sender, uint32_t sentTime, uint32_t dueTime, const char* text)
{
    auto at = g_pending.begin();
    // Keeps the queue sorted by due time. Entries with the same time are passed over, so they run
    // in the order they were queued: into 100, 200, 300 a new 200 goes third.
    while (at != g_pending.end() && timeAfter(at->dueTime, dueTime) <= 0) {
        ++at;
    }
    g_pending.insert(at, PendingCallback{static_cast<uint16_t>(id), static_cast<uint16_t>(sender), sentTime, dueTime,
                                         text != nullptr ? text : ""});
}

// Runs every callback whose time has come, earliest first. Since the queue is sorted, the first
// entry still in the future ends the work. The clock and the front are read again on each turn, so
// a callback queued by a called procedure can run in this same call if it is already due.
void netRunDueCallbacks()
{
    while (!g_pending.empty()) {
        const uint32_t now = netGetTime();
        if (timeAfter(g_pending.front().dueTime, now) > 0) {
            return;
        }
        // The entry is moved out and erased before the call, because the procedure may queue or
        // clear callbacks and so change g_pending. The local copy also keeps the text alive while
        // the procedure uses it.
        const PendingCallback c = std::move(g_pending.front());
        g_pending.erase(g_pending.begin());
        // A callback whose id has no handler at this moment is dropped; it is not kept for a
        // handler set later.
        for (const Handler& h : g_handlers) {
            if (h.id != c.id) {
                continue;
            }
            // The procedure gets the id, the sender, two times in seconds and the text. The times
            // are relative to now and so normally negative: sent at 1000, due at 3500 and run at
            // 3600 gives -2.6 and -0.1.
            const ScriptCallArg args[5] = {
                intArg(c.id),
                intArg(c.sender),
                ScriptCallArg{2, nullptr, static_cast<float>(timeAfter(c.sentTime, now)) * 0.001f, 0},
                ScriptCallArg{2, nullptr, static_cast<float>(timeAfter(c.dueTime, now)) * 0.001f, 0},
                ScriptCallArg{1, c.text.c_str(), 0.0f, 0},
            };
            // The call may change the handler table: the copy of the procedure is what runs.
            const Procedure call = h.call;
            callProcedure(call, args, 5);
            // The loop must end here: the call may have changed g_handlers, which would leave h
            // and the loop's position invalid.
            break;
        }
    }
}

// Forgets the waiting callbacks and their handlers but keeps the four event procedures;
// netResetScriptCallbacks clears those too.
void netDropScriptCallbacks()
{
    g_pending.clear();
    g_handlers.clear();
}

void netResetScriptCallbacks()
{
    netDropScriptCallbacks();
    g_disconnect = Procedure{};
    g_lateJoin = Procedure{};
    g_switchShip = Procedure{};
    g_takeOver = Procedure{};
}

// This and the three functions after it pass their numbers as integer arguments in the order
// given, and do nothing when no script has registered.
void netCallDisconnectHandler(int a, int b)
{
    const ScriptCallArg args[2] = {intArg(a), intArg(b)};
    callProcedure(g_disconnect, args, 2);
}

void netCallLateJoinHandler(int id)
{
    const ScriptCallArg args[1] = {intArg(id)};
    callProcedure(g_lateJoin, args, 1);
}

void netCallSwitchShipHandler(int oldSlot, int oldShipId, int newSlot, int newShipId)
{
    const ScriptCallArg args[4] = {intArg(oldSlot), intArg(oldShipId), intArg(newSlot), intArg(newShipId)};
    callProcedure(g_switchShip, args, 4);
}

void netCallTakeOverHandler(int homeShipId, int targetShipId)
{
    const ScriptCallArg args[2] = {intArg(homeShipId), intArg(targetShipId)};
    callProcedure(g_takeOver, args, 2);
}

// The sender stored is the one named in the message body; the second parameter is not used. A
// message that is too short, has a bad string or has bytes left over is dropped whole, so nothing
// half read gets into the queue.
void netScriptCallbackReceive(NetPacket& message, int)
{
    uint16_t id = 0;
    uint16_t sender = 0;
    uint32_t sentTime = 0;
    uint32_t dueTime = 0;
    // One byte more than the longest text, so ReadString never has to cut it.
    char text[kNetStringMax + 1];
    message.ReadShort(id).ReadShort(sender).ReadInt(sentTime).ReadInt(dueTime).ReadString(text);
    if (!message.Whole()) {
        netDropMessage("netScriptCallbackReceive", message, "length");
        return;
    }
    netQueueCallback(id, sender, sentTime, dueTime, text);
}

// Counts the entries still waiting on this machine, whether or not they have a handler.
int netPendingCallbackCount()
{
    return static_cast<int>(g_pending.size());
}

int netCallbackHandlerCount()
{
    return static_cast<int>(g_handlers.size());
}

// Removes every registration that points to the program, so that no later call reaches it. Waiting
// callbacks stay: they hold no program pointer, and another program may take over their id.
void netScriptProgramFreed(ScriptProgram* program)
{
    std::erase_if(g_handlers, [program](const Handler& h) { return h.call.program == program; });
    for (Procedure* p : {&g_disconnect, &g_lateJoin, &g_switchShip, &g_takeOver}) {
        if (p->program == program) {
            *p = Procedure{};
        }
    }
}
