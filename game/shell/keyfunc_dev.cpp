// Key functions of chat, verbal orders, AI commands and the developer key menus.
#include "game/shell/keyfunc.h"

#include "engine/light.h"
#include "engine/texture.h"
#include "game/ai/core/shipai.h"
#include "game/qvnet/chat.h"
#include "game/qvnet/session.h"
#include "game/shell/key.h"
#include "game/shell/keyfunc_internal.h"
#include "game/shell/render.h"
#include "game/shell/shipedit.h"
#include "game/shell/view.h"
#include "game/ship/phaser.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/team.h"
#include "game/ship/ship_module.h"
#include "game/ship/shot.h"
#include "game/sound/mousemgr.h"
#include "game/space/puff.h"
#include "game/station/verbal.h"
#include "zwk/debug.h"
#include "zwk/input.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Counts characters without the terminator, so each text buffer handed to keyfuncAsk is declared
// kAskMaximum + 1, or 48 bytes.
constexpr int kAskMaximum = 47;

// Holds the argument for the next mainPauseGame call, not the present state: 1 pauses, 0 resumes.
int g_pause_toggle = 1;
int g_debug_switch = 0;

bool multiplayer()
{
    return netIsMultiplayer() != 0;
}

// Gives an empty string for a null ship, so the %s in a dialog title always gets a valid pointer.
const char* name_of(Ship* ship)
{
    return ship != nullptr ? ship->name : "";
}

Ship* target_ship(Ship* player)
{
    return player != nullptr ? player->targetShip : nullptr;
}

void ai_order(const char* order)
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr) {
        ShipAIOrder(ship, order, 0, 0);
    }
}

}  // namespace

// The format must hold exactly one %s, for the ship's name, and the buffer needs room for 48
// bytes. A title over 159 characters is cut. A result of 0 from the input box counts as answered
// and is turned into 1 here.
int keyfuncAsk(char* buffer, const char* format, const char* shipName)
{
    char title[160];
    std::snprintf(title, sizeof title, format, shipName);
    buffer[0] = 0;
    // Placed where the script prompt asks its questions.
    const int x = (screen_rect.right + 1) / 4;
    // The screen edges are inclusive, hence the + 1: with right 639 and bottom 479 the box goes to
    // x = 640 / 4 = 160 and y = 480 / 3 = 160.
    const int y = (screen_rect.bottom + 1) / 3;
    return win_input_box(buffer, kAskMaximum, title, x, y) == 0 ? 1 : 0;
}

void keyfuncResetDeveloper()
{
    g_pause_toggle = 1;
    g_debug_switch = 0;
}

int keyDebugSwitch()
{
    return g_debug_switch;
}

// Verbal orders, AI, chat.

void keyVerbalDigit(int digit)
{
    verbalMenuKey(digit);
}

// Also registered with keymapSetFunctions as the handler for the key map's orders, so its
// signature must stay a plain function taking one int.
void keyVerbalOrder(int code)
{
    verbalOrderExecute(code);
}

void keyNearestEnemy()
{
    keyVerbalOrder(84);
}

void keyNextTarget()
{
    keyVerbalOrder(87);
}

void keyMatchSpeed()
{
    keyVerbalOrder(247);
}

void keyRewardAI()
{
    ai_order("+");
}

void keyPunishAI()
{
    ai_order("-");
}

// The player ship only gates the command and names the title; shipAICommandText receives the text
// alone.
void keyAICommand()
{
    Ship* ship = keyfuncPlayer();
    char text[kAskMaximum + 1];
    if (ship == nullptr || keyfuncAsk(text, "AI Command for %s", name_of(ship)) == 0) {
        return;
    }
    shipAICommandText(text);
}

void keyChatSend(int n)
{
    if (multiplayer()) {
        netChatSendMacro(n);
    }
}

// Key functions number the macros 1 to 4 while the chat layer counts from 0, so macro 1 is sent as
// index 0.
void keyChatMacro(int n)
{
    keyChatSend(n - 1);
}

// Uses the same shift as keyChatMacro, so the macro edited under a number is the one that number
// sends.
void keyProgramChatMacro(int n)
{
    if (multiplayer()) {
        netChatEditMacro(n - 1);
    }
}

void keySwitchChatMode()
{
    if (multiplayer()) {
        netChatNextMode();
    }
}

void keyTogglePing()
{
    if (multiplayer()) {
        netTogglePingDisplay();
    }
}

// Developer menu items.

void keyPause()
{
    // The first call passes 1 and the next 0; the toggle flips only after its value has been used.
    mainPauseGame(g_pause_toggle);
    g_pause_toggle = 1 - g_pause_toggle;
}

void keyToggleDebug()
{
    g_debug_switch = !g_debug_switch;
}

void keyKillResource()
{
    Ship* target = target_ship(keyfuncPlayer());
    char name[kAskMaximum + 1];
    if (target == nullptr || keyfuncAsk(name, "Nuke which resource on %s?", name_of(target)) == 0) {
        return;
    }
    Resource* resource = shipFindResource(target, name);
    if (resource == nullptr) {
        return;
    }
    const float divisor = resourceDamageDivisor(resource);
    // Written as a negated comparison so that a NaN divisor is turned away along with zero and
    // negative ones.
    if (!(divisor > 0.0f)) {
        // The amount is divided by it: a resource without a divisor takes no such damage.
        debug_print("keyKillResource: resource %s has no damage divisor", name);
        return;
    }
    // A divisor of 2 gives 0.7 + 0.01 = 0.71, and one of 0.5 gives 2.8 + 0.01 = 2.81, so the
    // amount grows as the divisor shrinks.
    resourceDamage(resource, 2, 1.4f / divisor + 0.01f);
}

void keyNukeTargeted()
{
    Ship* target = target_ship(keyfuncPlayer());
    if (target != nullptr) {
        shipDestroy(target);
    }
}

// Walks the whole ship list and destroys each ship except the player's and those with flag
// 0x2000000 set. Without a player ship only the flag spares a ship.
void keyBoom()
{
    Ship* player = keyfuncPlayer();
    Ship* ship = shipNextAll(nullptr);
    while (ship != nullptr) {
        // Taken first: destroying may unlink the ship.
        Ship* next = shipNextAll(ship);
        if (ship != player && (ship->flags & 0x2000000) == 0) {
            shipDestroy(ship);
        }
        ship = next;
    }
    // The ship being edited may be among those just destroyed, so the player ship, or null without
    // one, takes its place.
    mainSetEditedShip(player);
}

void keyAnimation()
{
    Ship* ship = keyfuncPlayer();
    char state[kAskMaximum + 1];
    if (ship != nullptr && keyfuncAsk(state, "Animation for %s", name_of(ship)) != 0) {
        shipSetAnimState(ship, state);
    }
}

void keySetJamTeam()
{
    Ship* ship = keyfuncPlayer();
    char team[kAskMaximum + 1];
    if (ship != nullptr && keyfuncAsk(team, "Jam team for %s", name_of(ship)) != 0) {
        // Text that does not start with a number reads as 0, so such an answer sets team 0.
        shipSetTeam(ship, std::atoi(team));
    }
}

void keyCollisionOn()
{
    shipCollisionsOn();
}

void keyCollisionOff()
{
    shipCollisionsOff();
}

void keyInvulnerabilityOn()
{
    shipSetInvulnerable(1);
}

void keyInvulnerabilityOff()
{
    shipSetInvulnerable(0);
}

void keyLoadShip()
{
    const int count = shipCatalogGetCount();
    if (count <= 0) {
        // An empty catalogue has nothing to offer.
        return;
    }
    // Remembered so that the pointer, shown for the list, is hidden again at the end only if it
    // was hidden before.
    const bool hidden = mouse_is_hidden() != 0;
    if (hidden) {
        mouseShow();
    }
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    const int chosen = win_select_from_list_at("Ships Available", shipCatalogGetNames(), count, nullptr, x, y, 0);
    // An index outside the catalogue, such as a negative one, loads nothing but still reaches the
    // input flush and the pointer restore below.
    if (chosen >= 0 && chosen < count) {
        const char* file = shipCatalogGetFiles()[chosen];
        const bool net = multiplayer();
        uint32_t id = 0;
        float px = 0.0f;
        float py = 0.0f;
        // Network ships are spread on a grid with 5000 units between steps: player id 2 and a net
        // id whose low 16 bits are 3 give x = 10000, y = 15000. Outside a network game the ship
        // loads at x = 0, y = 0.
        if (net) {
            id = shipNewNetId();
            px = static_cast<float>(netGetPlayerId()) * 5000.0f;
            py = static_cast<float>(id & 0xFFFF) * 5000.0f;
        }
        Ship* ship = loadShipSystems(file, px, py, 4500.0f);
        if (ship != nullptr) {
            shipSetTeam(ship, 1);
            mainSetEditedShip(ship);
            // The creation message goes last, once the ship has its net id, its motion and its
            // child ships set up.
            if (net) {
                shipSetNetId(ship, id);
                netInitShipMotion(ship);
                netInitChildShips(ship);
                netSendShipCreated(ship);
            }
        }
    }
    // Drops input left over from the list, so that it does not reach the key functions as game
    // commands.
    input_flush();
    if (hidden) {
        mouseHide();
    }
}

void keyLoadAllShips()
{
    shipLoadAllReport();
}

void keyPaintMode()
{
    // Mouse events go to painting while ship-edit mode is on, so the fire keys are switched off
    // first.
    keySetFireEnabled(0);
    shipEditEnable();
}

void keyPaintSave()
{
    mainEditSaveAreas();
}

void keyPaintAll()
{
    mainEditPaintAll();
}

void keyUnpaintAll()
{
    mainEditUnpaintAll();
}

void keyScreenShot()
{
    mainRequestScreenshot();
}

void keyPuffsOn()
{
    puffsOn();
}

void keyPuffsOff()
{
    puffsOff();
}

void keyWeaponLightsOn()
{
    phaserLightsOn();
    shotLightsOn();
}

void keyWeaponLightsOff()
{
    phaserLightsOff();
    shotLightsOff();
}

void keyMipmapOn()
{
    textureSetMipmap(1);
}

void keyMipmapOff()
{
    textureSetMipmap(0);
}

void keyLowResTextures()
{
    // Detail levels run downwards: 0 is the high-resolution setting, 1 medium and 2 low.
    textureSetDetail(2);
}

void keyMediumResTextures()
{
    textureSetDetail(1);
}

void keyHiResTextures()
{
    textureSetDetail(0);
}

void keyAmbientUp()
{
    // Ten such steps add 0.1, the same amount that keyDefaultAmbient sets outright.
    lightAddAmbient(0.01f);
}

void keyAmbientDown()
{
    lightAddAmbient(-0.01f);
}

void keyDefaultAmbient()
{
    lightSetAmbient(0.1f);
}
