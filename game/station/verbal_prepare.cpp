// The rules that fit the verbal-order menus to the player's ship each time one is entered.
#include "game/station/verbal_prepare.h"

#include "game/ship/escort.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/station/damagecontrol.h"
#include "game/station/hud_readings.h"
#include "game/station/hud_reports.h"
#include "game/station/powermacro.h"
#include "game/station/scan.h"
#include "game/station/verbal.h"
#include "game/station/verbal_orders.h"
#include "game/station/verbal_tree.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

// Crew positions of the answering officers.
constexpr int kCaptain = 1;
constexpr int kWeapons = 4;
constexpr int kSecurity = 8;
constexpr int kHelm = 16;
constexpr int kComm = 32;
constexpr int kScience = 64;
constexpr int kEngineer = 128;
constexpr int kMedical = 256;

constexpr double kWarpToTargetRange = 100000.0;  // surface distance beyond which the helm may warp
// Tested against the flags of each of the ship's weapon banks in verbalPrepareTargetingMode; a
// single bank with the bit is enough to count as bore-sight.
constexpr uint32_t kBankBoreSight = 0x2000;
// The weapon banks of the classes 1..4 (primary, secondary, heavy, advanced).
constexpr int kClassBank[5] = {-1, 0, 1, 2, 4};

// Cuts the label to 31 characters, and snprintf always ends it with a zero, so a long macro or
// ship name is shortened, not refused. The source must not be the item's own label, since snprintf
// may not read and write the same buffer.
void setLabel(MenuItem& item, const char* label)
{
    std::snprintf(item.label, sizeof item.label, "%.31s", label);
}

// Also wipes a current mark, so an item has to be enabled before it is marked. Label, argument,
// handler and submenu stay as they were.
void enable(MenuItem& item, int32_t kind)
{
    item.kind = kind;
    item.displayState = kMenuPlain;
}

// Overwrites the kind, so whether the slot was an order or a submenu is lost; whoever opens it
// again has to pass the kind to enable. The other fields survive, which is why reopening needs
// nothing more.
void disable(MenuItem& item)
{
    item.kind = kMenuUnavailable;
    item.displayState = kMenuGreyed;
}

// The caller names the kind even for a slot that may end up greyed, because an earlier disable has
// already replaced it in the item.
void setAvailable(MenuItem& item, int32_t kind, bool available)
{
    if (available) {
        enable(item, kind);
    } else {
        disable(item);
    }
}

// Clears the marks of the slots first..last (1-based), keeping the greyed ones greyed.
void clearMarks(Menu& menu, int first = 1, int last = 9)
{
    for (int i = first; i <= last; ++i) {
        MenuItem& item = menu.items[i - 1];
        // The test looks at the kind and not at the display state: an item greyed by its display
        // state alone turns plain here, which is why verbalPrepareSensorMode greys its third slot
        // after the marks are done.
        if (item.kind != kMenuUnavailable) {
            item.displayState = kMenuPlain;
        }
    }
}

// Slots outside 1..9 are ignored, so callers may pass a computed slot unchecked: an order of -1
// gives slot 0 and marks nothing. An older mark is not removed; callers clear the menu first.
void mark(Menu& menu, int slot)
{
    if (slot >= 1 && slot <= 9) {
        menu.items[slot - 1].displayState = kMenuCurrent;
    }
}

// Accepts null. A system that is merely switched off still counts as usable.
bool usable(const Resource* resource)
{
    return resource != nullptr && (resource->flags & kResDestroyed) == 0;
}

// Activate/Deactivate by whether the system is on; greyed when it is missing or destroyed.
void onOffRule(MenuItem& item, const Resource* resource, const char* activate, const char* deactivate)
{
    // With no working system there is no state to show, so the label falls back to the activate
    // wording and the argument to 0.
    if (!usable(resource)) {
        setLabel(item, activate);
        disable(item);
        item.argument = 0;
        return;
    }
    const bool on = resourceIsOn(resource) != 0;
    setLabel(item, on ? deactivate : activate);
    enable(item, kMenuOrder);
    // Label and argument are set from the same reading and have to agree: 1 goes with the
    // deactivate label, 0 with the activate label.
    item.argument = on ? 1 : 0;
}

// The pointer counts only while targetKind is 1; for other kinds of target the result is null. A
// null ship is accepted, so the result of shipGetPlayer can be passed straight in.
Ship* targetShip(const Ship* ship)
{
    return ship != nullptr && ship->targetKind == 1 ? ship->targetShip : nullptr;
}

bool bankHasMount(const Resource* bank)
{
    return bank != nullptr && bank->numResources > 0;
}

// Marks the level a system runs at: below its low power "off", then quarters of the way to its
// high power for the levels 100, 125, 150, 175 and 200.
void markPowerBand(Menu& menu, const Resource* resource)
{
    // No mark is set for a missing system. The menu shows none at all then, because both callers
    // clear the marks before they get here.
    if (resource == nullptr) {
        return;
    }
    const float p = resource->currentPower;
    const float l = resourceGetPowerLow(resource);
    const float h = resourceGetPowerHigh(resource);
    int slot = 6;
    // The second test catches a system at zero power whose low power is also zero, which the first
    // comparison would let through as running.
    if (p < l || !(p > 0.0f)) {
        // The bounds sit just under each quarter, so a system running exactly at a quarter counts
        // for the higher level. With low 10 and high 50 they are 10, 19.6, 29.6, 39.6 and 49.6:
        // power 20 marks slot 3 (125) and power 30 marks slot 4 (150).
        slot = 1;
    } else if (p < l + 0.24f * (h - l)) {
        slot = 2;
    } else if (p < l + 0.49f * (h - l)) {
        slot = 3;
    } else if (p < l + 0.74f * (h - l)) {
        slot = 4;
    } else if (p < l + 0.99f * (h - l)) {
        slot = 5;
    }
    mark(menu, slot);
}

// Marks the slot by the output asked of the system, not by the power it draws at the moment. The
// slots must stand in the order setPowerMenu lists them, as only their position links them to the
// bounds below.
void preparePowerMenu(Menu& menu, const Resource* resource)
{
    const Ship* ship = shipGetPlayer();
    const double total = ship != nullptr ? shipGetTotalGeneration(ship) : 0.0;
    // Written as a negated comparison so that a NaN total is turned away along with zero and
    // negative ones before the division.
    if (resource == nullptr || !(total > 0.0)) {
        return;  // the marks of the last opening stay
    }
    for (MenuItem& item : menu.items) {
        item.displayState = kMenuPlain;
    }
    const float f = resource->desiredOutput / static_cast<float>(total);
    // Upper bounds of slots 1..7, each just below the next slot's percentage, so a share is in
    // effect rounded down. An output of 18 out of 100 gives 0.18, passes 0.09, stops at 0.19 and
    // marks slot 4, "to 10%"; above 0.49 the preset slot 8 remains.
    constexpr float kBounds[7] = {0.0f, 0.04f, 0.09f, 0.19f, 0.29f, 0.39f, 0.49f};
    int slot = 8;
    for (int i = 0; i < 7; ++i) {
        if (f <= kBounds[i]) {
            slot = i + 1;
            break;
        }
    }
    mark(menu, slot);
}

// Takes a pointer to member so that one helper can fetch whichever system a menu is about. Null
// means either no player ship or no such system; the rules built on it treat both alike.
Resource* playerSystem(Resource* Ship::*field)
{
    Ship* ship = shipGetPlayer();
    return ship != nullptr ? ship->*field : nullptr;
}

// Works through three cases in order: no usable tractor, a vessel already held, and a beam free to
// take one. The ship must not be null.
void prepareTractorSlot(MenuItem& item, Ship* ship)
{
    // Nothing in the game gives a ship a repulsor field: the repulsor labels never apply.
    constexpr bool repulsor = false;
    const Resource* tractor = ship->tractorBeam;
    item.argument = 0;
    if (!usable(tractor)) {
        setLabel(item, repulsor ? "Activate Repulsor" : "Tractor Targeted Vessel");
        disable(item);
        return;
    }
    // Tested before readiness, so a held vessel can be let go even when the beam is offline, not
    // fully charged or no ship is targeted any more.
    if (ship->tractorTarget != nullptr) {
        setLabel(item, "Release Tractored Vessel");
        enable(item, kMenuOrder);
        item.argument = 1;
        return;
    }
    setLabel(item, "Tractor Targeted Vessel");
    // A new hold needs a targeted ship, the online flag and a full charge, all three together;
    // otherwise the label stays and the slot is greyed.
    const bool ready = targetShip(ship) != nullptr && (tractor->flags & kResOnline) != 0 &&
                       resourceGetChargeFraction(tractor) >= 1.0f;
    setAvailable(item, kMenuOrder, ready);
}

// Orders count from 0 and slots from 1, so order 2 marks slot 3. Only the three slots the
// standing-order menus list are cleared.
void markStandingOrder(Menu& menu, int32_t order)
{
    clearMarks(menu, 1, 3);
    mark(menu, order + 1);
}

// The systems of the subsystem menu: label, argument, and where the target keeps it.
struct SubsystemSlot {
    const char* label;
    int32_t argument;
    Resource* Ship::*system;
    int bank;  // weapon bank index when system is null
};
// The row order gives the menu order, from slot 2 on. The weapon rows leave the member pointer
// null and name a bank instead; the advanced weapon sits in bank 4, so index 3 does not occur.
constexpr SubsystemSlot kSubsystems[7] = {
    {"Warp Engines", 2, &Ship::warp, -1},     {"Impulse Engines", 3, &Ship::impulse, -1},
    {"Sensors", 4, &Ship::sensors, -1},       {"Primary Weapons", 6, nullptr, 0},
    {"Secondary Weapons", 7, nullptr, 1},     {"Heavy Weapons", 8, nullptr, 2},
    {"Advanced Weapon", 9, nullptr, 4},
};

// Writes every field, because verbalPrepareSubsystem empties the menu beforehand. It leaves the
// slot enabled and plain, so greying or marking has to come after it.
void setOrderSlot(MenuItem& item, const char* label, int32_t argument, MenuHandler handler)
{
    setLabel(item, label);
    item.argument = argument;
    item.handler = handler;
    item.submenu = nullptr;
    enable(item, kMenuOrder);
}

}  // namespace

// ---- Officers ----

void verbalPrepareEngineer(int32_t)
{
    verbalSetSpeaker(kEngineer);
    // Items are addressed by position here and in the other handlers, so moving a row in the
    // tables of verbal_tree.cpp means changing these indices too.
    onOffRule(verbalEngineerMenu.items[0], playerSystem(&Ship::damageControl), "Activate Damage Control",
              "Deactivate Damage Control");
}

void verbalPrepareHelm(int32_t)
{
    verbalSetSpeaker(kHelm);
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    Ship* target = targetShip(ship);
    // The scan returns a squared distance, hence the root before comparing. At exactly 100000 the
    // order stays greyed, and without a targeted ship the distance is not computed.
    const bool far =
        target != nullptr && std::sqrt(scanSurfaceDistanceSq(ship, target, kScanShipModel)) > kWarpToTargetRange;
    setAvailable(verbalHelmMenu.items[2], kMenuOrder, far);
    // The impulse menu opens for an engine that exists and is not destroyed, whether or not it is
    // switched on.
    setAvailable(verbalHelmMenu.items[3], kMenuSubmenu, usable(ship->impulse));
}

void verbalPrepareComm(int32_t)
{
    verbalSetSpeaker(kComm);
}

void verbalPrepareSecurity(int32_t)
{
    verbalSetSpeaker(kSecurity);
    onOffRule(verbalSecurityMenu.items[0], playerSystem(&Ship::security), "Activate Security Systems",
              "Deactivate Security Systems");
    onOffRule(verbalSecurityMenu.items[2], playerSystem(&Ship::transporter), "Activate Transporters",
              "Deactivate Transporters");
    // The away team is sent and fetched from the security station only.
    disable(verbalSecurityMenu.items[4]);
    disable(verbalSecurityMenu.items[5]);
}

void verbalPrepareMedical(int32_t)
{
    verbalSetSpeaker(kMedical);
}

void verbalPrepareScience(int32_t)
{
    verbalSetSpeaker(kScience);
    onOffRule(verbalScienceMenu.items[0], playerSystem(&Ship::scanners), "Activate Sensor Array",
              "Deactivate Sensor Array");
    onOffRule(verbalScienceMenu.items[2], playerSystem(&Ship::ecm), "Activate ECM", "Deactivate ECM");
    // Scan Target is built as an order in the tree, so it has to be greyed on each entry.
    disable(verbalScienceMenu.items[5]);
}

void verbalPrepareWeapons(int32_t)
{
    verbalSetSpeaker(kWeapons);
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    onOffRule(verbalWeaponsMenu.items[0], ship->shields, "Raise Shields", "Lower Shields");
    // One running bank is enough to offer "Disarm Weapons"; only with all four off or absent does
    // the slot read "Arm Weapons".
    bool armed = false;
    for (int bank : {0, 1, 2, 4}) {
        armed = armed || (ship->weaponBanks[bank] != nullptr && resourceIsOn(ship->weaponBanks[bank]) != 0);
    }
    MenuItem& arm = verbalWeaponsMenu.items[2];
    setLabel(arm, armed ? "Disarm Weapons" : "Arm Weapons");
    arm.argument = armed ? 1 : 0;
    onOffRule(verbalWeaponsMenu.items[4], ship->cloak, "Activate Cloaking Device", "Deactivate Cloaking Device");
    prepareTractorSlot(verbalWeaponsMenu.items[5], ship);
    MenuItem& chair = verbalWeaponsMenu.items[8];
    // The argument runs the other way round from the on/off slots: 0 while the gunnery view is in
    // use, 1 while it is not.
    const bool gunnery = (ship->flags2 & kShip2GunneryView) != 0;
    setLabel(chair, gunnery ? "Switch to Tactical HUD" : "Switch to Gunnery Chair");
    chair.argument = gunnery ? 0 : 1;
}

// Leaves the answering officer as it was, unlike the handlers of the other top menu entries.
void verbalPrepareTarget(int32_t)
{
    Ship* ship = shipGetPlayer();
    Ship* target = targetShip(ship);
    MenuItem& lock = verbalTargetMenu.items[2];
    setAvailable(verbalTargetMenu.items[1], kMenuSubmenu, target != nullptr);
    setAvailable(lock, kMenuOrder, target != nullptr);
    // A target exists only when the ship does, so the short circuit keeps a null ship from being
    // read.
    const bool locked = target != nullptr && ship->targetLocked != 0;
    setLabel(lock, locked ? "Unlock Target" : "Lock Target");
    // 1 goes with an offer to lock; both "Unlock Target" and the greyed slot without a target
    // carry 0.
    lock.argument = target != nullptr && !locked ? 1 : 0;
}

void verbalPrepareStation(int32_t)
{
    verbalSetSpeaker(kCaptain);
}

// ---- Engineer ----

void verbalPreparePowerDamageControl(int32_t)
{
    preparePowerMenu(verbalPowerDamageControlMenu, playerSystem(&Ship::damageControl));
}

void verbalPreparePowerSecurity(int32_t)
{
    preparePowerMenu(verbalPowerSecurityMenu, playerSystem(&Ship::security));
}

void verbalPreparePowerTransporter(int32_t)
{
    preparePowerMenu(verbalPowerTransporterMenu, playerSystem(&Ship::transporter));
}

void verbalPreparePowerSensors(int32_t)
{
    preparePowerMenu(verbalPowerSensorsMenu, playerSystem(&Ship::scanners));
}

void verbalPreparePowerEcm(int32_t)
{
    preparePowerMenu(verbalPowerEcmMenu, playerSystem(&Ship::ecm));
}

void verbalPrepareTractorControl(int32_t)
{
    preparePowerMenu(verbalTractorControlMenu, playerSystem(&Ship::tractorBeam));
}

void verbalPreparePowerAllocation(int32_t)
{
    Ship* ship = shipGetPlayer();
    for (int i = 0; i < 8; ++i) {
        char name[kMacroNameSize];
        powerMacroName(name, ship, i);
        // Only the label changes for a macro without a name: the slot remains an order with its
        // index as argument. The count of 8 matches the one buildEngineer gives this menu.
        setLabel(verbalPowerAllocationMenu.items[i], name[0] != '\0' ? name : "<Undefined>");
    }
}

void verbalPrepareRepairPriority(int32_t)
{
    Ship* ship = shipGetPlayer();
    for (int i = 0; i < 4; ++i) {
        char name[kMacroNameSize];
        damageMacroName(name, ship, i);
        setLabel(verbalRepairPriorityMenu.items[i], name[0] != '\0' ? name : "<Undefined>");
    }
}

// ---- Helm ----

void verbalPrepareOutSystem(int32_t argument)
{
    // The listing comes first, since the loop below works on the entries of that page.
    hudListOutSystem(argument);
    // Each destination leads on to the warp factors.
    Menu* list = hudReportPage(kHudPageOutSystem);
    // Entries that already lead somewhere keep their submenu; only those without one are linked to
    // the warp factors.
    for (MenuItem& item : list->items) {
        if (item.kind == kMenuSubmenu && item.submenu == nullptr) {
            item.submenu = &verbalWarpFactorMenu;
        }
    }
}

void verbalPrepareInSystem(int32_t argument)
{
    hudListInSystem(argument);
}

void verbalPrepareImpulseSpeed(int32_t)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    Menu& menu = verbalImpulseSpeedMenu;
    clearMarks(menu);
    // Follows clearMarks and precedes mark, as enabling resets the display state. Slot 7, matching
    // the target's speed, makes sense only with a targeted ship.
    setAvailable(menu.items[6], kMenuOrder, targetShip(ship) != nullptr);
    // A ship without a full impulse speed stands still whatever it is told.
    const float ratio = ship->maxVelocity != 0.0f ? ship->velocity[2] / ship->maxVelocity : 0.0f;
    // The bounds lie about half way between the speeds on offer, so the nearest one is marked. A
    // velocity of 35 with a maximum of 50 gives 0.7, which is over 0.62 and marks slot 2, "3/4
    // Impulse"; at -0.12 or below the preset slot 6, reverse, stays.
    int slot = 6;
    if (ratio > 0.87f) {
        slot = 1;
    } else if (ratio > 0.62f) {
        slot = 2;
    } else if (ratio > 0.37f) {
        slot = 3;
    } else if (ratio > 0.12f) {
        slot = 4;
    } else if (ratio > -0.12f) {
        slot = 5;
    }
    mark(menu, slot);
}

void verbalPrepareHelmStandingOrders(int32_t)
{
    if (const Ship* ship = shipGetPlayer(); ship != nullptr) {
        markStandingOrder(verbalHelmStandingOrdersMenu, ship->helmOrder);
    }
}

void verbalPrepareTargetStandingOrders(int32_t)
{
    if (const Ship* ship = shipGetPlayer(); ship != nullptr) {
        markStandingOrder(verbalTargetStandingOrdersMenu, ship->fireMode);
    }
}

// ---- Comm ----

void verbalPrepareOrderEscort(int32_t)
{
    Ship* ship = shipGetPlayer();
    Menu& menu = verbalOrderEscortMenu;
    // Counts the menu slots filled, not the list entries passed: an entry without a ship is
    // skipped and leaves no gap.
    int slot = 0;
    for (const EscortSlot* e = ship != nullptr ? shipGetEscorts(ship) : nullptr; e != nullptr && slot < 9;
         e = e->next) {
        if (e->escort == nullptr) {
            continue;
        }
        MenuItem& item = menu.items[slot++];
        setLabel(item, e->escort->name);
        enable(item, kMenuSubmenu);
        item.argument = 0;
        item.submenu = &verbalEscortOrdersMenu;
    }
    // Carries on where the list ended. With two escorts slot is 2 here, so the first filler reads
    // "Escort 3" and is greyed.
    for (; slot < 9; ++slot) {
        MenuItem& item = menu.items[slot];
        char label[24];
        std::snprintf(label, sizeof label, "Escort %d", slot + 1);
        setLabel(item, label);
        disable(item);
        item.argument = 0;
        item.submenu = &verbalEscortOrdersMenu;
    }
    // Has to follow both loops: the squadron takes over the ninth slot, whether a ninth escort or
    // a filler was put there. With fighters aboard but none alive it is shown greyed.
    if (ship != nullptr && ship->fighters != nullptr && ship->fighterCount > 0) {
        MenuItem& squadron = menu.items[8];
        setLabel(squadron, "Fighter Squadron");
        squadron.submenu = &verbalSquadronMenu;
        const bool alive = shipCountLiveFighters(ship) > 0;
        setAvailable(squadron, kMenuSubmenu, alive);
        squadron.argument = alive ? 10 : 0;
    }
}

// ---- Security ----

void verbalPrepareBeamAway(int32_t)
{
    Menu& menu = verbalBeamAwayMenu;
    for (MenuItem& item : menu.items) {
        disable(item);
    }
    const int n = shipGetPeople(shipGetPlayer(), 1, 0);
    MenuItem& all = menu.items[8];
    all.argument = n;
    setAvailable(all, kMenuSubmenu, n > 0);
    for (int i = 0; i < 8; ++i) {
        // The argument of each slot is its marine count from the tree and doubles as the
        // threshold: with 25 people available, 5, 10 and 20 open while 30 and up stay greyed.
        setAvailable(menu.items[i], kMenuSubmenu, n >= menu.items[i].argument);
    }
}

void verbalPrepareBoardingObjectives(int32_t argument)
{
    // Stored before the target is looked at, so the count is taken even when the menu then stays
    // greyed.
    verbalRememberMarineCount(argument);
    Menu& menu = verbalBoardingObjectivesMenu;
    for (MenuItem& item : menu.items) {
        disable(item);
    }
    Ship* target = targetShip(shipGetPlayer());
    if (target == nullptr) {
        return;
    }
    enable(menu.items[0], kMenuOrder);
    enable(menu.items[1], kMenuSubmenu);
    // Names for the resource lookup, not labels: the menu itself says "Transporters" and
    // "Tractor". Their order has to follow slots 3..9 of the menu.
    constexpr const char* kSystems[7] = {"Security", "Transporter", "Medical", "Life Support",
                                         "Tractor Beam", "Shields", "Cloak"};
    for (int i = 0; i < 7; ++i) {
        setAvailable(menu.items[i + 2], kMenuOrder, shipFindResource(target, kSystems[i]) != nullptr);
    }
}

void verbalPrepareEngineObjectives(int32_t)
{
    Menu& menu = verbalEngineObjectivesMenu;
    Ship* target = targetShip(shipGetPlayer());
    // Lookup names in slot order; the menu's own label for the third is spelled differently, so
    // the two must not be swapped.
    constexpr const char* kSystems[3] = {"Warp", "Impulse", "Auxiliary"};
    for (int i = 0; i < 3; ++i) {
        setAvailable(menu.items[i], kMenuOrder, target != nullptr && shipFindResource(target, kSystems[i]) != nullptr);
    }
}

// ---- Medical ----

void verbalPrepareSickBay(int32_t)
{
    const Resource* medical = playerSystem(&Ship::medical);
    if (medical == nullptr) {
        return;
    }
    clearMarks(verbalSickBayMenu);
    const float d = medical->desiredOutput;
    const float l = resourceGetPowerLow(medical);
    const float h = resourceGetPowerHigh(medical);
    // Low power, the midpoint and high power divide the four slots. With low 10 and high 30, an
    // output of 5 marks slot 1, 10 marks slot 2, 20 marks slot 3 and 30 or more slot 4.
    int slot = 4;
    if (d < l) {
        slot = 1;
    } else if (d < (l + h) * 0.5f) {
        slot = 2;
    } else if (d < h) {
        slot = 3;
    }
    mark(verbalSickBayMenu, slot);
}

// ---- Weapons ----

void verbalPrepareShieldsControl(int32_t)
{
    Menu& menu = verbalShieldsControlMenu;
    for (int i = 0; i < 7; ++i) {
        disable(menu.items[i]);
    }
    const Resource* shields = playerSystem(&Ship::shields);
    if (shields == nullptr) {
        return;
    }
    // One slot more than there are shields, for "All", and no more than the menu's seven. Four
    // shields open five slots: All, Forward, Aft, Port and Starboard.
    const int count = shields->numResources + 1 < 7 ? shields->numResources + 1 : 7;
    for (int i = 0; i < count; ++i) {
        enable(menu.items[i], kMenuSubmenu);
    }
}

void verbalPrepareShieldLevels(int32_t facing)
{
    Menu& menu = verbalShieldLevelsMenu;
    clearMarks(menu);
    constexpr int32_t kLevels[6] = {0, 100, 125, 150, 175, 200};
    for (int i = 0; i < 6; ++i) {
        // Packs two values into one argument: the facing bit, at most 64, in the low 16 bits and
        // the level above them. Aft at 150 gives 150 * 65536 + 4 = 9830404.
        menu.items[i].argument = facing + kLevels[i] * 65536;
    }
    const Resource* shields = playerSystem(&Ship::shields);
    for (int k = 0; k < 6 && shields != nullptr; ++k) {
        // Turns the facing bit into a shield index: 8 equals 2 << 2, so port is subresource 2.
        // Facing 1, all shields, matches no k and leaves the menu unmarked.
        if (facing == (2 << k)) {
            markPowerBand(menu, k < shields->numResources ? shields->subresources[k] : nullptr);
        }
    }
}

void verbalPrepareWeaponsControl(int32_t)
{
    Menu& menu = verbalWeaponsControlMenu;
    for (int i = 0; i < 5; ++i) {
        disable(menu.items[i]);
    }
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    bool any = false;
    for (int c = 1; c <= 3; ++c) {
        if (bankHasMount(ship->weaponBanks[kClassBank[c]])) {
            enable(menu.items[c], kMenuSubmenu);
            any = true;
        }
    }
    if (bankHasMount(ship->weaponBanks[4])) {
        enable(menu.items[4], kMenuSubmenu);
        any = true;
    }
    // "All Weapon Systems" opens only when at least one class has a mount.
    if (any) {
        enable(menu.items[0], kMenuSubmenu);
    }
}

void verbalPrepareMountGroups(int32_t weaponClass)
{
    // Kept for the next menu down: verbalPrepareMountLevels receives only the side group and asks
    // verbalMountClass for the class.
    verbalRememberMountClass(weaponClass);
    Menu& menu = verbalMountGroupsMenu;
    for (int i = 0; i < 6; ++i) {
        disable(menu.items[i]);
    }
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    bool any = false;
    for (int c = 1; c <= 4; ++c) {
        // Class 0 passes every class through, so a side opens if any bank has a mount there.
        if (weaponClass != 0 && weaponClass != c) {
            continue;
        }
        Resource* bank = ship->weaponBanks[kClassBank[c]];
        // Slot of each side: Forward, Aft, Port, Starboard; port and starboard open the pair too.
        constexpr char kSides[4] = {'f', 'a', 'p', 's'};
        for (int s = 0; s < 4; ++s) {
            if (bankFindFacingMount(bank, kSides[s]) == nullptr) {
                continue;
            }
            enable(menu.items[1 + s], kMenuSubmenu);
            if (s >= 2) {
                enable(menu.items[5], kMenuSubmenu);
            }
            any = true;
        }
    }
    if (any) {
        enable(menu.items[0], kMenuSubmenu);
    }
}

void verbalPrepareMountLevels(int32_t group)
{
    verbalRememberMountGroup(group);
    Menu& menu = verbalMountLevelsMenu;
    clearMarks(menu);
    const int weaponClass = verbalMountClass();
    Ship* ship = shipGetPlayer();
    // A mark can stand for one class and one side only. Class 0 and the groups 5 and 10 cover
    // several mounts, which may run at different levels, so nothing is marked for them.
    if (ship == nullptr || weaponClass < 1 || weaponClass > 4 || group < 6 || group > 9) {
        return;
    }
    constexpr char kSides[4] = {'f', 'a', 'p', 's'};
    markPowerBand(menu, bankFindFacingMount(ship->weaponBanks[kClassBank[weaponClass]], kSides[group - 6]));
}

void verbalPrepareTargetingMode(int32_t)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    bool boreSight = false;
    for (const WeaponBank& bank : ship->banks) {
        boreSight = boreSight || (bank.flags & kBankBoreSight) != 0;
    }
    clearMarks(verbalTargetingModeMenu);
    mark(verbalTargetingModeMenu, boreSight ? 2 : 1);
}

// ---- Target ----

void verbalPrepareSubsystem(int32_t)
{
    Menu& menu = verbalSubsystemMenu;
    // Rebuilt from nothing on each entry, since a ship and a celestial body need different items;
    // without a targeted ship it stays empty.
    menu = Menu{};
    Ship* ship = shipGetPlayer();
    Ship* target = targetShip(ship);
    if (target == nullptr) {
        return;
    }
    if ((target->flags2 & kShip2Celestial) == 0) {
        setOrderSlot(menu.items[0], "None (Hull)", 0, verbalSubsystemTarget);
        bool marked = false;
        for (int i = 0; i < 7; ++i) {
            const SubsystemSlot& s = kSubsystems[i];
            const Resource* system = s.system != nullptr ? target->*s.system : target->weaponBanks[s.bank];
            MenuItem& item = menu.items[i + 1];
            setOrderSlot(item, s.label, s.argument, verbalSubsystemTarget);
            // Greyed after setOrderSlot, which enables the slot; the other way round the missing
            // system would be selectable.
            if (system == nullptr) {
                disable(item);
            } else if (ship->subtarget != nullptr && ship->subtarget == system) {
                item.displayState = kMenuCurrent;
                marked = true;
            }
        }
        // "None (Hull)" is marked only when there is no subtarget at all. A subtarget that is not
        // among the seven systems leaves the menu without a mark.
        if (!marked && ship->subtarget == nullptr) {
            menu.items[0].displayState = kMenuCurrent;
        }
        return;
    }
    const Resource* parts = target->planetTargets;
    if (parts == nullptr) {
        return;
    }
    setOrderSlot(menu.items[0], "None", 0, verbalSubsystemTarget);
    const bool hasPart = ship->subtargetKind == 3;
    if (!hasPart) {
        menu.items[0].displayState = kMenuCurrent;
    }
    // Eight parts at most, as "None" holds the first of the nine slots. The argument is the part's
    // index and goes to a handler of its own.
    for (int i = 0; i < parts->numResources && i < 8; ++i) {
        MenuItem& item = menu.items[i + 1];
        setOrderSlot(item, parts->subresources[i]->name, i, verbalBodyPartTarget);
        if (hasPart && ship->subtargetPart == i) {
            item.displayState = kMenuCurrent;
        }
    }
}

void verbalPrepareTargetingList(int32_t)
{
    const Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    clearMarks(verbalTargetingListMenu);
    // The slot of each list 0..5 (enemy, friendly, neutral, celestial; all the others last).
    constexpr int kSlotOfList[6] = {5, 1, 2, 5, 4, 3};
    const int list = ship->targetingMode;
    const int slot = list >= 0 && list < 6 ? kSlotOfList[list] : 5;
    mark(verbalTargetingListMenu, slot);
}

void verbalPrepareSensorRange(int32_t)
{
    if (const Ship* ship = shipGetPlayer(); ship != nullptr) {
        clearMarks(verbalSensorRangeMenu);
        mark(verbalSensorRangeMenu, ship->scanRange + 1);
    }
}

void verbalPrepareVisual(int32_t)
{
    clearMarks(verbalVisualMenu);
    // The zoom level is used as the slot without adding one, because this menu's arguments start
    // at 1.
    mark(verbalVisualMenu, verbalZoomLevel());
}

void verbalPrepareSensorMode(int32_t)
{
    const Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    clearMarks(verbalSensorModeMenu);
    if (ship->radarStyle == 0 || ship->radarStyle == 1) {
        mark(verbalSensorModeMenu, ship->radarStyle + 1);
    }
    // Stays last, since clearMarks may have set this slot back to plain.
    verbalSensorModeMenu.items[2].displayState = kMenuGreyed;
}
