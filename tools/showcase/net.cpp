/*
 * Runs one copy of a network game by itself, as host or joiner, and reports what it sees on
 * stdout. showcaseNetStart sets up the lobby and then hosts or connects, showcaseNetTick does one
 * frame, and showcaseNetFinish prints the totals. A tick first compares the slot table and the
 * chat with what the last tick kept, then acts on the lobby or the game according to the game
 * phase, and at the end draws and waits. At phase 4 enterGame makes the warship, and flyGame moves
 * it from then on. The state is in file-level variables, so a process plays one host or one
 * joiner.
 */
#include "tools/showcase/net.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/qvnet/chat.h"
#include "game/qvnet/combatmsg.h"
#include "game/qvnet/ping.h"
#include "game/qvnet/shipchange.h"
#include "game/qvnet/lobby.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/peerconn.h"
#include "game/qvnet/protocol.h"
#include "game/qvnet/settings.h"
#include "game/qvnet/slot.h"
#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/base/fontmgr.h"
#include "game/qvnet/motionsync.h"
#include "game/qvnet/session.h"
#include "game/qvnet/shipmsg.h"
#include "game/ship/ship.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_module.h"
#include "game/ship/resource.h"
#include "game/ship/ship_target.h"
#include "game/ship/weapon.h"
#include "game/script/interpret.h"
#include "game/ui/window.h"
#include "host/host_net.h"
#include "host/host_time.h"
#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/win.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Integer division gives 16 ms, not 16.67, so pace() runs slightly faster than sixty frames a
// second.
constexpr uint32_t kFrameMs = 1000 / 60;

// One slot as follow() last saw it. A join, a leave or a lock is found by comparing this copy with
// the live slot table, so it may be overwritten only after the comparison.
struct Seen {
    char name[32];
    int state;
    bool locked;
};

NetShowcaseOptions g_net;
Seen g_seen[kNetSlots];
int g_window = -1;
int g_joined = 0;
int g_left = 0;
bool g_lockSent = false;
bool g_lockShown = false;
bool g_refused = false;
char g_failure[80] = "";
// The time at which the next frame is due, in host_time_ms() milliseconds; 0 means pace() has not
// run yet.
uint32_t g_nextFrame = 0;

// The game: this copy's warship, what it saw of the others' and of the chat.
struct Seen3 {
    uint32_t id;
    // Where the ship was when first seen. It is not updated afterwards, so movement is measured
    // from that point and not from frame to frame.
    float first[3];
    bool moved;
};
bool g_inGame = false;
Ship* g_own = nullptr;
int g_gameFrames = 0;
std::vector<Seen3> g_remote;
std::vector<std::string> g_chatSeen;
int g_chatReceived = 0;
// The chat history as it stood at the end of the last followChat() call, row for row.
char g_lastChat[kChatHistory][300] = {};

// The fight of --fight: the escort this copy flies, the warships seen dying, the prompt and the
// switch, and the lines the mission script posted.
struct Fight {
    Ship* escort = nullptr;
    bool escortsAdded = false;
    // Net ids of the warships already reported as dying, so that each is logged and counted once
    // although it stays in the ship list with its flag set.
    std::vector<uint32_t> dead;
    bool ownDied = false;
    int promptShown = 0;
    // Frames the current prompt has been up. It goes back to 0 when a ship is taken, so that a
    // later prompt is logged and counted as a new one.
    int promptFrames = 0;
    bool switched = false;
    int callbacks = 0;
    int fired = 0;
    bool pingLogged[kNetSlots] = {};
};
Fight g_fight;
constexpr int kFireEveryFrames = 45;
constexpr float kHitDamage = 40.0f;
// The damage area of the demo warship's hull and life support.
constexpr int kHullArea = 1;

// The attribute lets the compiler check the arguments against the format string. The flush after
// each line makes it appear at once even when stdout is a pipe or a file, where output is
// otherwise held back in a buffer.
__attribute__((format(printf, 1, 2))) void netLog(const char* format, ...)
{
    std::printf("net %s: ", g_net.host ? "host" : "join");
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

// The slot table against what the last frame saw: players coming and going, locks.
void follow()
{
    for (int i = 0; i < kNetSlots; ++i) {
        Seen& s = g_seen[i];
        const char* name = SlotName(i);
        const bool human = SlotIsHuman(i);
        // A changed name in a slot that stays human also counts as a join, so a player replaced by
        // another between two frames is noticed; no leave is logged in that case.
        if (human && (s.state != kSlotHuman || std::strcmp(s.name, name) != 0)) {
            netLog("%s joined slot %d", name, i);
            if (i != LocalPlayerId()) {
                ++g_joined;
            }
        } else if (!human && s.state == kSlotHuman) {
            // The name comes from the kept copy, because the live slot no longer belongs to the
            // player who left.
            netLog("%s left slot %d", s.name, i);
            ++g_left;
        }
        if (human && SlotLocked(i) && !s.locked) {
            netLog("%s locked slot %d", name, i);
        }
        std::snprintf(s.name, sizeof s.name, "%s", name);
        s.state = SlotState(i);
        s.locked = SlotLocked(i);
    }
    if (std::strcmp(g_failure, lobbyLastFailure()) != 0) {
        std::snprintf(g_failure, sizeof g_failure, "%s", lobbyLastFailure());
        netLog("%s", g_failure);
    }
}

// Host, before the start: a computer slot escorting each joiner (broadcast with its record).
void addEscortSlots()
{
    // Starts at 1, so slot 0 gets no escort. The inner search for a computer slot already
    // escorting j keeps a player from getting a second one.
    for (int j = 1; j < kNetSlots; ++j) {
        if (!SlotIsHuman(j)) {
            continue;
        }
        bool has = false;
        for (int k = 0; k < kNetSlots; ++k) {
            has = has || (SlotState(k) == kSlotComputer && SlotEscortedSlot(k) == j);
        }
        if (!has) {
            const int k = lobbyTakeSlot("Escort", -1, true, kSlotComputer, NetAddress{}, SlotRace(j), 1, SlotTeam(j), j,
                                        false);
            netLog("escort for slot %d in slot %d", j, k);
        }
    }
}

// The game of --fight: this copy's warship becomes the player's and fills its slot; the escort
// slots of this player get their ship from this copy; the script runs and the pings start.
void enterFight()
{
    const int me = LocalPlayerId();
    if (g_own != nullptr) {
        // A joiner's hull starts at a tenth, so that hits of kHitDamage can bring its warship down
        // early and the death and the ship change get exercised.
        if (!g_net.host && g_own->hull != nullptr) {
            g_own->hull->efficiency = 0.1f;
        }
        shipSetPlayer(g_own);
        // The slot needs the net id and the flag before sendSlotShip, which passes the slot's ship
        // on. The flag is also what nextPlayersWarship() looks for.
        SetSlotShipNetId(me, g_own->netId);
        SetSlotShipFlag(me, true);
        sendSlotShip(me);
    }
    // Each copy creates ships just for the computer slots that escort its own player, so an escort
    // is made by one copy and announced to the others.
    for (int k = 0; k < kNetSlots; ++k) {
        if (SlotState(k) != kSlotComputer || SlotEscortedSlot(k) != me || g_own == nullptr) {
            continue;
        }
        const char* file = shipCatalogFileForName("TVS Kite");
        const Vec3 at = g_own->model != nullptr ? g_own->model->position : Vec3{};
        Ship* escort = file != nullptr ? loadShipSystems(file, at.x + 300.0f, at.y, at.z) : nullptr;
        if (escort == nullptr) {
            netLog("no escort ship for slot %d", k);
            continue;
        }
        // The net id, the name and the motion state are set before netSendShipCreated, so the
        // announcement goes out for a complete ship. The word escort in the name matters too:
        // fightTick() uses it to leave these ships out of the deaths.
        escort->netId = shipNewNetId();
        char name[64];
        std::snprintf(name, sizeof name, "%s escort", g_net.name.c_str());
        shipSetName(escort, name);
        netInitShipMotion(escort);
        netSendShipCreated(escort);
        SetSlotShipNetId(k, escort->netId);
        SetSlotShipFlag(k, false);
        sendSlotShip(k);
        g_fight.escort = escort;
        netLog("flying %s in slot %d", name, k);
    }
    pingSetShown(true);
    netLog(interpretStartProgram("netdemo.int") != nullptr ? "netdemo.int runs" : "netdemo.int did not start");
}

// The warship of the next player after this one (slot order, round), when this copy holds it.
Ship* nextPlayersWarship()
{
    const int me = LocalPlayerId();
    // Goes round the slots from the one after this player and wraps at the end: player 1 tries 2,
    // 3 and so on, then 0. The first human slot with a flagged ship decides the result, which is
    // null if this copy does not hold that ship.
    for (int step = 1; step < kNetSlots; ++step) {
        const int j = (me + step) % kNetSlots;
        if (SlotIsHuman(j) && SlotShipFlag(j) && SlotShipNetId(j) != 0) {
            return shipFindByNetId(SlotShipNetId(j));
        }
    }
    return nullptr;
}

// A shot of the own warship's first phaser: the fire goes to every copy, and the hit on a ship
// owned elsewhere to its owner, as the weapon and damage code send them.
void fireAt(Ship* target)
{
    shipSetTarget(g_own, target, 1);
    WeaponBank& bank = g_own->banks[0];
    // A bank without mounts gives null, and then no fire message is sent; the damage below does
    // not depend on it.
    WeaponMount* mount = bank.mounts != nullptr && bank.mountCount > 0 ? &bank.mounts[0] : nullptr;
    if (mount != nullptr) {
        netSendWeaponFired(mount->resource, g_own, mount, target);
    }
    if (netIsRemoteShip(target) != 0) {
        netSendDamage(target, kHullArea, kHitDamage, 0, g_own, 2, 1);
    }
    ++g_fight.fired;
}

void fightTick()
{
    interpretRunAll();
    Fight& f = g_fight;
    // A warship that died (or lies a hulk) fires no more.
    const bool ownAlive = g_own != nullptr && !f.ownDied && (g_own->flags & kShipDying) == 0 &&
                          (g_own->flags2 & kShip2Hulk) == 0;
    // The joiners open fire first, so that a joiner's weak warship answers before it is lost.
    const int firstShot = g_net.host ? 240 : 120;
    if (ownAlive && g_gameFrames > firstShot && g_gameFrames % kFireEveryFrames == 0) {
        Ship* target = nextPlayersWarship();
        if (target != nullptr && (target->flags & kShipDying) == 0) {
            fireAt(target);
        }
    }
    // Until the player takes it over, the escort is placed 300 units beside the warship in every
    // frame. Once it is the player's ship this stops, or it would be pulled back to the old one.
    if (f.escort != nullptr && f.escort->model != nullptr && g_own != nullptr && g_own->model != nullptr &&
        shipGetPlayer() != f.escort) {
        f.escort->model->position = g_own->model->position;
        f.escort->model->position.x += 300.0f;
        // Remainder 3 puts the escort's motion message halfway between those of the warship, which
        // flyGame() sends at remainder 0.
        if (g_gameFrames % 6 == 3) {
            netSendShipMotion(f.escort);
        }
    }
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if ((ship->flags & kShipDying) == 0 || ship->netId == 0 || std::strstr(ship->name, " escort") != nullptr) {
            continue;
        }
        bool known = false;
        for (uint32_t id : f.dead) {
            known = known || id == ship->netId;
        }
        if (!known) {
            f.dead.push_back(ship->netId);
            netLog("%s died (hull %.2f, last hit by %s)", ship->name,
                   ship->hull != nullptr ? static_cast<double>(ship->hull->efficiency) : -1.0,
                   ship->lastAttacker != nullptr ? ship->lastAttacker->name : "nobody");
        }
    }
    // ownDied is set before the call and checked in the condition, so the ship change is started
    // once, for a dying warship as well as for a hulk.
    if (g_own != nullptr && !ownAlive && !f.ownDied) {
        f.ownDied = true;
        shipChangeOnPlayerShipDied(g_own);
    }
    for (int i = 0; i < kNetSlots; ++i) {
        const PingEntry* e = pingEntry(i);
        if (e != nullptr && e->hasResult != 0 && !f.pingLogged[i]) {
            f.pingLogged[i] = true;
            netLog("ping to player %d: %d ms", i, static_cast<int>(e->roundTrip));
        }
    }
    if (shipPromptIsShown()) {
        if (f.promptFrames++ == 0) {
            ++f.promptShown;
            netLog("prompt: %d ships to take", shipPromptCandidateCount());
        }
        // The player thinks for half a second, then takes the first ship offered.
        if (f.promptFrames > 30 && shipPromptKey('0') == 0) {
            // Reached when shipPromptKey returns 0. With any other result the counter stays above
            // 30, so the key is tried again in the next frame.
            setShipPromptShown(false);
            f.promptFrames = 0;
            f.switched = f.escort != nullptr && shipGetPlayer() == f.escort;
            netLog("took %s", shipGetPlayer() != nullptr ? shipGetPlayer()->name : "nothing");
        }
    }
}

// Phase 4: the front end's network start, this copy's warship and its greeting.
void enterGame()
{
    g_inGame = true;
    netStartGame();
    netProcessDeferred();
    const char* file = shipCatalogFileForName("TVS Vanguard");
    // 2.0944 is a third of a full turn in radians, which spreads three players evenly on a circle
    // of radius 3000: player 0 at x 3000, z 0, player 1 at about -1500, 2598 and player 2 at about
    // -1500, -2598.
    const float a = static_cast<float>(LocalPlayerId()) * 2.0944f;
    g_own = file != nullptr ? loadShipSystems(file, 3000.0f * std::cos(a), 0.0f, 3000.0f * std::sin(a)) : nullptr;
    if (g_own != nullptr) {
        g_own->netId = shipNewNetId();
        shipSetName(g_own, g_net.name.c_str());
        netInitShipMotion(g_own);
        netSendShipCreated(g_own);
    }
    netLog("game started as player %d%s", LocalPlayerId(), g_own != nullptr ? "" : " without a warship");
    // Comes after the warship is made and announced, because enterFight() puts that ship's net id
    // in the slot and places the escort beside it.
    if (g_net.fight) {
        enterFight();
    }
    char hello[80];
    std::snprintf(hello, sizeof hello, "hello from %s", g_net.name.c_str());
    chatSendAll(hello);
}

// Own ship round its circle; the others' copies follow their owners' messages.
void flyGame()
{
    ++g_gameFrames;
    if (g_net.fight) {
        fightTick();
    }
    if (g_own != nullptr && g_own->model != nullptr) {
        // The angle grows by 0.01 a frame, or 0.6 a second at sixty frames. Times the radius of
        // 3000 that is a speed of 1800, the factor in the velocities below; a change to the step
        // or the radius must change it too.
        const float a = static_cast<float>(LocalPlayerId()) * 2.0944f + static_cast<float>(g_gameFrames) * 0.01f;
        g_own->model->position.x = 3000.0f * std::cos(a);
        g_own->model->position.z = 3000.0f * std::sin(a);
        // The model keeps its orientation: its own axes are the world's, so the velocity along
        // the circle is given in them and the others' dead reckoning follows the turn closely.
        g_own->model->localVelocity.x = -1800.0f * std::sin(a);
        g_own->model->localVelocity.z = 1800.0f * std::cos(a);
        // Ten messages a second at sixty frames. In between, the other copies estimate the
        // position from the velocity, as the loop below does for their ships.
        if (g_gameFrames % 6 == 0) {
            netSendShipMotion(g_own);
        }
    }
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (netIsRemoteShip(ship) == 0 || ship->model == nullptr) {
            continue;
        }
        RShipAI* agent = GetShipAI(ship);
        if (agent != nullptr && agent->motionSync != nullptr) {
            agent->motionSync->DeadReckon(ship);
        }
        // Reads the position as three floats in a row, so p[0] is x and p[2] is z; this relies on
        // the members lying in that order.
        const float* p = &ship->model->position.x;
        Seen3* seen = nullptr;
        for (Seen3& r : g_remote) {
            seen = r.id == ship->netId ? &r : seen;
        }
        if (seen == nullptr) {
            g_remote.push_back({ship->netId, {p[0], p[1], p[2]}, false});
            netLog("holding %s (%08x)", ship->name, ship->netId);
            continue;
        }
        const float dx = p[0] - seen->first[0];
        const float dz = p[2] - seen->first[2];
        // Compares squares to avoid a root. A ship on the circle covers about 30 units a frame, so
        // it passes the 100 units some four frames after it was first seen. Height is left out,
        // and the flag is never cleared.
        if (!seen->moved && dx * dx + dz * dz >= 100.0f * 100.0f) {
            seen->moved = true;
            netLog("%s moved to %.0f %.0f", ship->name, p[0], p[2]);
        }
    }
}

// New chat lines are logged; greetings from the others are counted.
void followChat()
{
    for (int i = 0; i < kChatHistory; ++i) {
        const char* line = chatHistoryLine(i);
        if (line[0] == '\0' || std::strcmp(line, g_lastChat[i]) == 0) {
            continue;
        }
        bool known = false;
        // Lines change rows as the history scrolls, so a line that differs from its own row is
        // looked up in all the kept rows before it counts as new.
        for (const char(&seen)[300] : g_lastChat) {
            known = known || std::strcmp(seen, line) == 0;
        }
        if (!known) {
            netLog("chat: %s", line);
            // Leaves out this copy's own greeting, whose line starts with its name. For a copy
            // named Ann, "Ann: hello from Ann" finds the name at the start and is skipped, while
            // "Bob: hello from Bob" does not contain it and is counted.
            if (std::strstr(line, "hello from ") != nullptr && std::strstr(line, g_net.name.c_str()) != line) {
                ++g_chatReceived;
            }
            if (std::strstr(line, "netdemo: callback") != nullptr) {
                ++g_fight.callbacks;
            }
        }
    }
    // Done in a second pass, because the search above needs the whole old history; copying row by
    // row there would overwrite lines still to be compared.
    for (int i = 0; i < kChatHistory; ++i) {
        std::snprintf(g_lastChat[i], sizeof g_lastChat[i], "%s", chatHistoryLine(i));
    }
}

int movedCount()
{
    int n = 0;
    for (const Seen3& r : g_remote) {
        n += r.moved ? 1 : 0;
    }
    return n;
}

// The map of the game: every ship held, the own one green, and the chat.
void drawGame(uint8_t* pixels)
{
    const int white = color_index_of_rgb555(0x7FFF);
    const int green = color_index_of_rgb555(0x03E0);
    for (Ship* ship = shipNext(nullptr); ship != nullptr; ship = shipNext(ship)) {
        if (ship->model == nullptr || ship->netId == 0) {
            continue;
        }
        // One pixel stands for 30 units, with the origin at 320, 200, so the players' circle has a
        // radius of 100 pixels. A ship at x -1500, z 2598 is drawn at 270, 286.
        const int x = 320 + static_cast<int>(ship->model->position.x / 30.0f);
        const int y = 200 + static_cast<int>(ship->model->position.z / 30.0f);
        // Keeps the five by five mark and the name inside the buffer: the name starts 4 pixels to
        // the right and may be 110 wide, which the margin of 120 covers.
        if (x < 2 || y < 2 || x >= kWidth - 120 || y >= kHeight - 20) {
            continue;
        }
        const int colour = netIsRemoteShip(ship) != 0 ? white : green;
        for (int dy = -2; dy <= 2; ++dy) {
            std::memset(pixels + (y + dy) * kWidth + x - 2, colour, 5);
        }
        fontDrawText8(pixels + (y + 4) * kWidth + x + 4, ship->name, 110, kWidth, 0x10000 | colour);
    }
    const int h = fontHeight() + 4;
    if (pingIsShown()) {
        fontDrawText8(pixels + 40 * kWidth + 440, "Ping times:", 190, kWidth, 0x10000 | white);
        // Counted apart from i, so that skipped slots leave no empty rows.
        int row = 1;
        for (int i = 0; i < kNetSlots; ++i) {
            const PingEntry* e = pingEntry(i);
            if (!pingIsOtherPlayer(i) || e == nullptr) {
                continue;
            }
            char line[96];
            char trip[16] = "-";
            if (e->hasResult != 0) {
                std::snprintf(trip, sizeof trip, "%d ms", static_cast<int>(e->roundTrip));
            }
            std::snprintf(line, sizeof line, "[%d] %s %s", i, trip, SlotHostRouted(i) ? "Routed" : "Connected");
            fontDrawText8(pixels + (40 + row * h) * kWidth + 440, line, 190, kWidth, 0x10000 | white);
            ++row;
        }
    }
    if (shipPromptIsShown()) {
        fontDrawText8(pixels + 80 * kWidth + 20, "Change Ship or ESC to cancel", 400, kWidth, 0x10000 | green);
        for (int n = 0; n < shipPromptCandidateCount(); ++n) {
            const int slot = shipPromptCandidateSlot(n);
            const Ship* ship = shipFindByNetId(SlotShipNetId(slot));
            char line[96];
            std::snprintf(line, sizeof line, "%c: %d  %s", shipPromptKeyChar(n), slot, ship != nullptr ? ship->name : "");
            fontDrawText8(pixels + (80 + (n + 1) * h) * kWidth + 20, line, 400, kWidth, 0x10000 | green);
        }
    }
    for (int i = 0; i < kChatHistory; ++i) {
        fontDrawText8(pixels + (380 + i * h) * kWidth + 20, chatHistoryLine(i), kWidth - 40, kWidth, 0x10000 | white);
    }
}

void draw()
{
    if (g_window < 0 || windowSelectIndex(g_window) == 0) {
        return;
    }
    uint8_t* pixels = windowGetBuffer();
    if (pixels == nullptr) {
        return;
    }
    std::memset(pixels, color_index_of_rgb555(0), static_cast<size_t>(kWidth) * kHeight);
    const int previous = font_get_current();
    font_select(kFontFirstNumber);
    const int white = color_index_of_rgb555(0x7FFF);
    const int green = color_index_of_rgb555(0x03E0);
    const int h = fontHeight() + 6;
    char line[160];
    std::snprintf(line, sizeof line, "%s \"%s\" as player %d", g_net.host ? "Hosting" : "Joined", netGameName(),
                  LocalPlayerId());
    fontDrawText8(pixels + 20 * kWidth + 20, line, kWidth - 40, kWidth, 0x10000 | white);
    if (g_inGame) {
        drawGame(pixels);
        // This early exit has to restore the font as well, just like the end of the function.
        font_select(previous);
        win_draw_window(windowGetId(g_window));
        return;
    }
    static constexpr const char* kStates[4] = {"closed", "open", "computer", "human"};
    // Columns: number, name, race, ship, team, lock.
    static constexpr int kColumns[6] = {20, 52, 250, 350, 500, 570};
    for (int i = 0; i < kNetSlots; ++i) {
        const int state = SlotState(i);
        char number[16];
        char team[16];
        std::snprintf(number, sizeof number, "%d", i + 1);
        std::snprintf(team, sizeof team, "%c", 'A' + SlotTeam(i));
        const char* cells[6] = {number,
                                state == kSlotHuman ? SlotName(i) : kStates[state & 3],
                                SlotIsPlaying(i) ? SlotRaceName(i) : "",
                                lobbySlotShipName(i),
                                team,
                                state == kSlotHuman && SlotLocked(i) ? "locked" : ""};
        const int y = 60 + i * h;
        const int colour = 0x10000 | (i == LocalPlayerId() ? green : white);
        for (int c = 0; c < 6; ++c) {
            // A cell ends 8 pixels before the next column, so the name gets 250 - 8 - 52 = 190
            // pixels; the last one runs to the window's edge.
            const int right = c < 5 ? kColumns[c + 1] - 8 : kWidth;
            fontDrawText8(pixels + y * kWidth + kColumns[c], cells[c], right - kColumns[c], kWidth, colour);
        }
    }
    font_select(previous);
    win_draw_window(windowGetId(g_window));
}

void pace()
{
    // Sixty frames a second, with or without a display to wait for.
    const uint32_t now = host_time_ms();
    // Starts afresh on the first frame and after a stall of over a second, instead of rushing
    // through the missed frames. The subtraction is unsigned, so a due time still ahead of now
    // wraps to a huge value and starts afresh too.
    if (g_nextFrame == 0 || now - g_nextFrame > 1000) {
        g_nextFrame = now;
    }
    g_nextFrame += kFrameMs;
    // Signed, so that a late frame gives a negative wait and no sleep. When 50 ms behind, the wait
    // is 16 - 50 = -34, and the following frames catch up.
    const int32_t wait = static_cast<int32_t>(g_nextFrame - now);
    if (wait > 0) {
        host_sleep_ms(static_cast<uint32_t>(wait));
    }
}

}  // namespace

bool showcaseNetStart(const NetShowcaseOptions& options)
{
    g_net = options;
    peerconnRefusePeers(options.refusePeers);
    if (!IsStarted() || netSession().listener == nullptr) {
        std::fprintf(stderr,
                     "showcase: the network layer did not start: ports %u and %u: %s (another copy may hold them: "
                     "give each copy its own VH_NET_ADDRESS, or VH_NET_PORT)\n",
                     netAdvertPort(), netStreamPort(), host_net_error_text());
        // The one case that returns false. A failed connection further down is logged but still
        // returns true.
        return false;
    }
    std::memset(g_seen, 0, sizeof g_seen);
    for (Seen& s : g_seen) {
        s.state = kSlotOpen;
    }
    lobbyResetState();
    // The demo's ships, so that every slot has one to show.
    GameSettings& agreed = lobbyAgreedSettings();
    agreed.ships[0] = {{"TVS Vanguard", 300}, {"TVS Kite", 120}};
    agreed.ships[3] = {{"Vask Raider", 100}, {"Vask Marauder", 200}};
    lobbyWorkingSettings().assign(agreed);
    ResetAllSlots();
    g_window = windowCreate("net", 0, 0, kWidth, kHeight, 0, 0);
    if (options.host) {
        SetHost(true);
        netSetGameName(options.name.c_str());
        netSetGamePassword(options.password.c_str());
        lobbyTakeSlot(options.name.c_str(), 0, false, kSlotHuman, NetAddress{}, -1, -1, -1, -1, false);
        // The name, the password and the host's own slot are set first, so they are in place when
        // the game is opened.
        netSetGamePhase(1);
        netSetGameOpen(true);
        netLog("hosting \"%s\" on port %d", options.name.c_str(), netStreamPort());
        return true;
    }
    SetHost(false);
    if (!ConnectToHostByText(options.address.c_str(), netStreamPort())) {
        netLog("cannot connect to %s", options.address.c_str());
        return true;
    }
    lobbySetScreen(4);
    SendJoin(options.name.c_str(), options.password.c_str());
    netLog("joining %s as %s", options.address.c_str(), options.name.c_str());
    return true;
}

void showcaseNetTick()
{
    // Must come first: it refreshes g_seen, which the lock check further down reads.
    follow();
    followChat();
    if (g_net.host && g_net.players > 0 && netGetGamePhase() == 1) {
        int locked = 0;
        for (int i = 1; i < kNetSlots; ++i) {
            locked += SlotIsHuman(i) && SlotLocked(i) ? 1 : 0;
        }
        // The count starts at slot 1, so players means the joiners without the host. The escorts
        // are added once, before lobbyCanStart() is asked, so that they are in the slot table when
        // the game starts.
        if (locked >= g_net.players && g_net.fight && !g_fight.escortsAdded) {
            g_fight.escortsAdded = true;
            addEscortSlots();
        }
        if (locked >= g_net.players && lobbyCanStart()) {
            netLog("starting the game with %d players", locked);
        }
    }
    // enterGame() sets g_inGame and nothing clears it, so it runs once, and the first flyGame()
    // follows in the same tick.
    if (!g_inGame && netGetGamePhase() == 4) {
        enterGame();
    }
    if (g_inGame) {
        flyGame();
    }
    if (!g_net.host) {
        const int me = LocalPlayerId();
        if (!g_refused && lobbyCurrentPage() == 5) {
            // No password page here: a refused password ends the attempt.
            g_refused = true;
            netLog("password refused");
            CleanupGame();
        }
        // Waits until the slot at the local id holds this copy's name, so that it does not lock a
        // slot before the host has seated it there.
        if (!g_lockSent && lobbyCurrentPage() == 3 && SlotIsHuman(me) && std::strcmp(SlotName(me), g_net.name.c_str()) == 0) {
            g_lockSent = true;
            // The lock shows once the host's record of the slot carries it.
            lobbySetLocalLock(true);
            lobbySendOwnSlot(me);
        }
        if (g_lockSent && !g_lockShown && g_seen[me].locked && netSession().hostConnection != nullptr) {
            g_lockShown = true;
        }
    }
    draw();
    pace();
}

bool showcaseNetRefused()
{
    // Set by a joiner's tick when the password is refused; it stays false on a host.
    return g_refused;
}

void showcaseNetFinish(int frames)
{
    // The game's figures only when a game was asked for (--players on the host, or a joiner that
    // got into one).
    char game[192] = "";
    if (g_net.players > 0 || g_net.fight || g_inGame) {
        std::snprintf(game, sizeof game, " phase %d remote %d moved %d chat %d", netGetGamePhase(),
                      static_cast<int>(g_remote.size()), movedCount(), g_chatReceived);
    }
    if (g_net.fight) {
        const size_t n = std::strlen(game);
        // Appends behind the figures already written, with the space that is left as the limit, so
        // a long line is cut and not written past the buffer.
        std::snprintf(game + n, sizeof game - n, " seen %d died %d prompt %d switched %d callbacks %d",
                      netWeaponFiresReceived(), static_cast<int>(g_fight.dead.size()), g_fight.promptShown,
                      g_fight.switched ? 1 : 0, g_fight.callbacks);
    }
    if (g_net.host) {
        std::printf("net host: frames %d joined %d left %d%s\n", frames, g_joined, g_left, game);
    } else {
        // The leave message is sent just while there is a connection; a joiner that never got
        // through or was cut off prints its totals alone.
        if (netSession().hostConnection != nullptr) {
            SendLeave();
        }
        std::printf("net join: frames %d id %d locked %d%s\n", frames, LocalPlayerId(), g_lockShown ? 1 : 0, game);
    }
    std::fflush(stdout);
}
