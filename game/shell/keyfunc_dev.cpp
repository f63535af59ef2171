// Key functions of chat, verbal orders, AI commands and the developer key menus.
#include "game/shell/keyfunc.h"

#include "game/shell/key.h"
#include "game/shell/keyfunc_internal.h"
#include "zwk/debug.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr int kAskMaximum = 47;

int g_pause_toggle = 1;
int g_debug_switch = 0;

const KeyGameServices& svc()
{
    return keyfuncServices();
}

bool multiplayer()
{
    return svc().netIsMultiplayer != nullptr && svc().netIsMultiplayer() != 0;
}

const char* name_of(Ship* ship)
{
    const char* name = svc().shipGetName != nullptr ? svc().shipGetName(ship) : nullptr;
    return name != nullptr ? name : "";
}

Ship* target_ship(Ship* player)
{
    return player != nullptr && svc().shipTargetShip != nullptr ? svc().shipTargetShip(player) : nullptr;
}

void ai_order(const char* order)
{
    Ship* ship = keyfuncPlayer();
    if (ship != nullptr && svc().shipAIOrder != nullptr) {
        svc().shipAIOrder(ship, order, 0, 0);
    }
}

template <typename Fn>
void call(Fn fn)
{
    if (fn != nullptr) {
        fn();
    }
}

} // namespace

int keyfuncAsk(char* buffer, const char* format, const char* shipName)
{
    if (svc().inputBox == nullptr) {
        return 0;
    }
    char title[160];
    std::snprintf(title, sizeof title, format, shipName);
    buffer[0] = 0;
    return svc().inputBox(buffer, kAskMaximum, title);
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
    if (svc().verbalKeyDigit != nullptr) {
        svc().verbalKeyDigit(digit);
    }
}

void keyVerbalOrder(int code)
{
    if (svc().verbalOrderExecute != nullptr) {
        svc().verbalOrderExecute(code);
    }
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

void keyAICommand()
{
    Ship* ship = keyfuncPlayer();
    char text[kAskMaximum + 1];
    if (ship == nullptr || keyfuncAsk(text, "AI Command for %s", name_of(ship)) == 0) {
        return;
    }
    if (svc().shipAICommandText != nullptr) {
        svc().shipAICommandText(text);
    }
}

void keyChatSend(int n)
{
    if (multiplayer() && svc().netChatSendMacro != nullptr) {
        svc().netChatSendMacro(n);
    }
}

void keyChatMacro(int n)
{
    keyChatSend(n - 1);
}

void keyProgramChatMacro(int n)
{
    if (multiplayer() && svc().netChatEditMacro != nullptr) {
        svc().netChatEditMacro(n - 1);
    }
}

void keySwitchChatMode()
{
    if (multiplayer()) {
        call(svc().netChatNextMode);
    }
}

void keyTogglePing()
{
    if (multiplayer()) {
        call(svc().netTogglePingDisplay);
    }
}

// Developer menu items.

void keyPause()
{
    if (svc().mainPauseGame != nullptr) {
        svc().mainPauseGame(g_pause_toggle);
    }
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
    if (target == nullptr || svc().shipFindResource == nullptr ||
        keyfuncAsk(name, "Nuke which resource on %s?", name_of(target)) == 0) {
        return;
    }
    Resource* resource = svc().shipFindResource(target, name);
    if (resource == nullptr || svc().resourceDamage == nullptr || svc().resourceDamageDivisor == nullptr) {
        return;
    }
    const float divisor = svc().resourceDamageDivisor(resource);
    if (!(divisor > 0.0f)) {
        // The amount is divided by it: a resource without a divisor takes no such damage.
        debug_print("keyKillResource: resource %s has no damage divisor", name);
        return;
    }
    svc().resourceDamage(resource, 2, 1.4f / divisor + 0.01f);
}

void keyNukeTargeted()
{
    Ship* target = target_ship(keyfuncPlayer());
    if (target != nullptr && svc().shipDestroy != nullptr) {
        svc().shipDestroy(target);
    }
}

void keyBoom()
{
    Ship* player = keyfuncPlayer();
    if (svc().shipNextAll != nullptr && svc().shipDestroy != nullptr) {
        Ship* ship = svc().shipNextAll(nullptr);
        while (ship != nullptr) {
            // Taken first: destroying may unlink the ship.
            Ship* next = svc().shipNextAll(ship);
            const uint32_t flags = svc().shipGetFlags != nullptr ? svc().shipGetFlags(ship, 0) : 0;
            if (ship != player && (flags & 0x2000000) == 0) {
                svc().shipDestroy(ship);
            }
            ship = next;
        }
    }
    if (svc().setEditShip != nullptr) {
        svc().setEditShip(player);
    }
}

void keyAnimation()
{
    Ship* ship = keyfuncPlayer();
    char state[kAskMaximum + 1];
    if (ship != nullptr && keyfuncAsk(state, "Animation for %s", name_of(ship)) != 0 && svc().shipSetAnimState != nullptr) {
        svc().shipSetAnimState(ship, state);
    }
}

void keySetJamTeam()
{
    Ship* ship = keyfuncPlayer();
    char team[kAskMaximum + 1];
    if (ship != nullptr && keyfuncAsk(team, "Jam team for %s", name_of(ship)) != 0 && svc().shipSetTeam != nullptr) {
        svc().shipSetTeam(ship, std::atoi(team));
    }
}

void keyCollisionOn()
{
    call(svc().shipCollisionsOn);
}

void keyCollisionOff()
{
    call(svc().shipCollisionsOff);
}

void keyInvulnerabilityOn()
{
    if (svc().shipSetInvulnerable != nullptr) {
        svc().shipSetInvulnerable(1);
    }
}

void keyInvulnerabilityOff()
{
    if (svc().shipSetInvulnerable != nullptr) {
        svc().shipSetInvulnerable(0);
    }
}

void keyLoadShip()
{
    const KeyGameServices& s = svc();
    if (s.selectFromList == nullptr || s.shipCatalogGetNames == nullptr || s.shipCatalogGetCount == nullptr ||
        s.shipCatalogGetFiles == nullptr || s.loadShipSystems == nullptr) {
        return;
    }
    const bool hidden = s.pointerHidden != nullptr && s.pointerHidden() != 0;
    if (hidden && s.showPointer != nullptr) {
        s.showPointer(1);
    }
    const int count = s.shipCatalogGetCount();
    const int chosen = s.selectFromList("Ships Available", s.shipCatalogGetNames(), count);
    if (chosen >= 0 && chosen < count) {
        const char* file = s.shipCatalogGetFiles()[chosen];
        const bool net = multiplayer();
        uint32_t id = 0;
        float x = 0.0f;
        float y = 0.0f;
        if (net) {
            id = s.shipNewNetId != nullptr ? s.shipNewNetId() : 0;
            x = static_cast<float>(s.netPlayerId != nullptr ? s.netPlayerId() : 0) * 5000.0f;
            y = static_cast<float>(id & 0xFFFF) * 5000.0f;
        }
        Ship* ship = s.loadShipSystems(file, x, y, 4500.0f);
        if (ship != nullptr) {
            if (s.shipSetTeam != nullptr) {
                s.shipSetTeam(ship, 1);
            }
            if (s.setEditShip != nullptr) {
                s.setEditShip(ship);
            }
            if (net) {
                if (s.shipSetNetId != nullptr) {
                    s.shipSetNetId(ship, id);
                }
                for (void (*announce)(Ship*) : {s.netInitShipMotion, s.netInitChildShips, s.netSendShipCreated}) {
                    if (announce != nullptr) {
                        announce(ship);
                    }
                }
            }
        }
    }
    call(s.flushInput);
    if (hidden && s.showPointer != nullptr) {
        s.showPointer(0);
    }
}

void keyLoadAllShips()
{
    call(svc().shipLoadAllReport);
}

void keyPaintMode()
{
    keySetFireEnabled(0);
    call(svc().shipEditToggle);
}

void keyPaintSave()
{
    call(svc().mainEditSaveAreas);
}

void keyPaintAll()
{
    call(svc().mainEditPaintAll);
}

void keyUnpaintAll()
{
    call(svc().mainEditUnpaintAll);
}

void keyScreenShot()
{
    call(svc().requestScreenshot);
}

void keyPuffsOn()
{
    call(svc().puffsOn);
}

void keyPuffsOff()
{
    call(svc().puffsOff);
}

void keyWeaponLightsOn()
{
    call(svc().phaserLightsOn);
    call(svc().shotLightsOn);
}

void keyWeaponLightsOff()
{
    call(svc().phaserLightsOff);
    call(svc().shotLightsOff);
}

void keyMipmapOn()
{
    if (svc().setMipmap != nullptr) {
        svc().setMipmap(1);
    }
}

void keyMipmapOff()
{
    if (svc().setMipmap != nullptr) {
        svc().setMipmap(0);
    }
}

void keyLowResTextures()
{
    if (svc().setTextureDetail != nullptr) {
        svc().setTextureDetail(2);
    }
}

void keyMediumResTextures()
{
    if (svc().setTextureDetail != nullptr) {
        svc().setTextureDetail(1);
    }
}

void keyHiResTextures()
{
    if (svc().setTextureDetail != nullptr) {
        svc().setTextureDetail(0);
    }
}

void keyAmbientUp()
{
    if (svc().lightAdjustAmbient != nullptr) {
        svc().lightAdjustAmbient(0.01f);
    }
}

void keyAmbientDown()
{
    if (svc().lightAdjustAmbient != nullptr) {
        svc().lightAdjustAmbient(-0.01f);
    }
}

void keyDefaultAmbient()
{
    if (svc().lightSetAmbient != nullptr) {
        svc().lightSetAmbient(0.1f);
    }
}
