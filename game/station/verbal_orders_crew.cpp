// Crew, science, display and station orders of the verbal menus: hails, escort and fighter
// squadron orders, marines, sensor range and mode, scans and probes, the visual zoom, the HUD's
// display switches and colours, and the jump to a bridge station. The zoom level, the radar static
// level and the marine count the boarding menu remembers are kept here.
#include "game/station/verbal_orders.h"

#include "engine/viewport.h"
#include "game/ai/core/rorders_formation.h"
#include "game/ai/plans/fighters.h"
#include "game/base/eventq.h"
#include "game/base/tracked.h"
#include "game/base/driver.h"
#include "game/ship/escort.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/ship/stock_callbacks.h"
#include "game/sound/soundfx.h"
#include "game/station/hud.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_timers.h"
#include "game/station/security.h"
#include "game/station/station.h"
#include "game/station/verbal.h"

#include <strings.h>

namespace {

// These start values serve both the initialisers below and verbalOrdersReset, so a reset gives the
// same state as a fresh start.
constexpr int32_t kZoomStart = 2;
constexpr float kRadarStaticStart = 0.5f;

int32_t g_zoom = kZoomStart;
int32_t g_marineCount = 0;
float g_radarStatic = kRadarStaticStart;

// Fields of view of the zoom levels 1..6, radians.
constexpr float kZoomFieldOfView[6] = {1.3155420f, 0.8770280f, 0.7308567f, 0.5846853f, 0.4385140f, 0.2923427f};

// The level is stored before the view is looked up, so it is remembered even while no 3D view
// exists. Level 2 reads index 1 of the table, about 0.877 radians; higher levels have smaller
// angles and so magnify more.
void applyZoom(int32_t level)
{
    g_zoom = level;
    if (level >= 1 && level <= 6) {
        if (Viewport* view = mainGet3DView(); view != nullptr) {
            viewportSetFieldOfView(view, kZoomFieldOfView[level - 1]);
        }
    }
}

// ---- Hails ----

// Runs from the event queue on the next frame, so the Comm use starts with the frame's passes;
// the player's ship is looked up then, as it may be gone by that time.
void useCommEvent(void*)
{
    if (Ship* ship = shipGetPlayer(); ship != nullptr) {
        resourceUse(ship->comm);
    }
}

// The hail handlers make their selection in the comm list before they call this. The event is
// queued with a null argument, so it carries neither the ship nor the partner to the next frame.
void queueCommUse()
{
    eventQueueAdd(useCommEvent, nullptr, 0, __FILE__, __LINE__);
}

// Selects the hail-list entry (ship or object) the match accepts: 1 when one was found.
template <typename Match>
int selectHailEntry(Ship* ship, Match match)
{
    constexpr int kMaxEntries = 256;
    // The capacity goes along with the buffer, so the search covers at most 256 entries.
    ShipCommEntry entries[kMaxEntries];
    const int n = shipGetCommList(ship, entries, kMaxEntries);
    for (int i = 0; i < n; ++i) {
        // The kind is tested before the match runs, so the match sees ships and objects only. The
        // first accepted entry ends the search, and when none is accepted the old selection stays.
        if ((entries[i].kind == 1 || entries[i].kind == 2) && match(entries[i])) {
            shipSetCommSelection(ship, entries[i].object);
            return 1;
        }
    }
    return 0;
}

// ---- Escorts and fighters ----

using EscortOperation = int (*)(Ship* escort);

// Both kFormUp and kCeaseFire use this operation: an escort ceases fire by going back into
// formation, and the two orders differ only in their clips.
int formUp(Ship* escort)
{
    return OrderWingmanRemainInFormation(escort);
}

// One row describes an order for escorts and fighters alike. orderEscorts runs the operation and
// picks a clip, allClip for k = 10 and oneClip otherwise; orderSquadron hands fighterCode to
// launchFighter when the squadron is still aboard.
struct EscortOrder {
    EscortOperation operation;
    const char* allClip;
    const char* oneClip;
    int fighterCode;  // the order a launching fighter flies
};

constexpr EscortOrder kBreakAndAttack = {WingmanBreakAndAttack, "vcomm09", "vcomm17", 3};
constexpr EscortOrder kAttackTarget = {WingmanAttackLeadersTarget, "vcomm10", "vcomm18", 0};
constexpr EscortOrder kCaptureTarget = {WingmanCaptureLeadersTarget, "vcomm11", "vcomm19", 1};
constexpr EscortOrder kFormUp = {formUp, "vcomm12", "vcomm20", 4};
constexpr EscortOrder kDefendTarget = {WingmanDefendLeadersTarget, "vcomm14", "vcomm22", 2};
constexpr EscortOrder kCeaseFire = {formUp, "vcomm15", "vcomm23", 4};

// k = 10 every escort (at most the escort count), 1..9 the k-th of the list.
void orderEscorts(const EscortOrder& order, int32_t k)
{
    if (Ship* ship = shipGetPlayer(); ship != nullptr) {
        EscortSlot* slot = shipGetEscorts(ship);
        if (k == 10) {
            // The walk ends at the end of the list or after escortCount slots, whichever comes
            // first.
            for (int n = 0; slot != nullptr && n < ship->escortCount; slot = slot->next, ++n) {
                order.operation(slot->escort);
            }
        } else if (k >= 1 && k <= 9) {
            // k = 3 follows next twice and stops at the third slot. On a shorter list slot becomes
            // null and nobody gets the order.
            for (int n = 1; slot != nullptr && n < k; ++n) {
                slot = slot->next;
            }
            if (slot != nullptr) {
                order.operation(slot->escort);
            }
        }
    }
    // This sits outside the ship check, so the clip is chosen whether or not an escort was
    // reached.
    verbalSetAcknowledgement(k == 10 ? order.allClip : order.oneClip);
}

// With any fighter out the squadron takes the order as escorts do (silently); with all aboard,
// up to five live fighters launch to fly it.
void orderSquadron(const EscortOrder& order, int32_t k)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    if (shipCountLaunchedFighters(ship) > 0) {
        // orderEscorts overwrites the acknowledgement, so the earlier one is read first and put
        // back afterwards. Without this the fighters' order would be answered with the escorts'
        // clip.
        const char* saved = verbalGetAcknowledgement();
        orderEscorts(order, k);
        verbalSetAcknowledgement(saved);
        return;
    }
    // Only a ship target is passed to the launching fighters; with a target of another kind, or
    // none, they get null.
    Ship* target = ship->targetKind == kTargetShip ? ship->targetShip : nullptr;
    int launched = 0;
    // No live fighter is out at this point, so every live one counts as aboard and k plays no
    // part. With eight slots and slot 0 dead, slots 1 to 5 launch and 6 and 7 stay. The limit
    // counts launch calls, not their outcome.
    for (int slot = 0; slot < ship->fighterCount && launched < 5; ++slot) {
        if (shipIsAlive(ship->fighters[slot]) != 0) {
            debugPrintf("Launching a fighter...\n");
            launchFighter(ship, slot, order.fighterCode, target);
            ++launched;
        }
    }
}

// ---- Display ----

struct HudSwitch {
    // test is the bit that tells whether the switch is on, and bits is everything that changes
    // with it. They differ in three rows: the radar, for one, is read from 0x1 but sets and clears
    // 0x8001, so its second bit follows the first.
    uint32_t test;
    uint32_t bits;
};

constexpr HudSwitch kHudSwitches[10] = {
    {0x80000, 0x180000},    // picture in picture
    {0x1, 0x8001},          // radar
    {0x10000, 0x10000},     //
    {0x20000, 0x20000},     // player damage icon
    {0x40000, 0x40000},     // target damage icon
    {0x2000, 0x6000},       // verbal orders
    {0x200000, 0x200000},   // target reticle
    {0x400000, 0x400000},   // view border
    {0x800000, 0x800000},   // gunnery radar
    {0x2000000, 0x2000000}, // multi-display
};

void toggleDisplayOption(int option)
{
    hudSetDisplayOption(option, hudGetDisplayOption(option) == 0 ? 1 : 0);
}

// The verbal menus and messages draw in font 110, or 109 for the alternative lettering.
constexpr int kVerbalFont = 110;
constexpr int kVerbalFontAlternative = 109;

}  // namespace

// ---- Hails ----

void verbalHailTarget(int32_t)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr || ship->target == nullptr) {
        return;
    }
    // A target ship is hailed only when the comm list holds it, compared by address. A target of
    // kind kTargetObject is not hailed. For the remaining kinds the Comm use is queued with the
    // selection left as it is.
    if (ship->targetKind == kTargetShip) {
        const void* wanted = ship->targetShip;
        if (selectHailEntry(ship, [wanted](const ShipCommEntry& e) { return e.object == wanted; }) != 0) {
            queueCommUse();
        }
    } else if (ship->targetKind != kTargetObject) {
        queueCommUse();
    }
}

void verbalHailFleetCommander(int32_t)
{
    Ship* ship = shipGetPlayer();
    const char* commander = verbalFleetCommanderTarget();
    if (ship == nullptr || commander == nullptr) {
        return;
    }
    // The commander is known by name only, so the match ignores case, skips entries without a name
    // and accepts kind 1 alone.
    const auto named = [commander](const ShipCommEntry& e) {
        return e.kind == 1 && e.name != nullptr && strcasecmp(e.name, commander) == 0;
    };
    // The commander must be in the comm list at this moment; otherwise there is neither a hail nor
    // a clip.
    if (selectHailEntry(ship, named) != 0) {
        queueCommUse();
        verbalSetAcknowledgement("vcomm25");
    }
}

// ---- Escorts and fighters ----

void verbalEscortBreakAndAttack(int32_t argument)
{
    orderEscorts(kBreakAndAttack, argument);
}

void verbalEscortAttackTarget(int32_t argument)
{
    orderEscorts(kAttackTarget, argument);
}

void verbalEscortCaptureTarget(int32_t argument)
{
    orderEscorts(kCaptureTarget, argument);
}

void verbalEscortFormUp(int32_t argument)
{
    orderEscorts(kFormUp, argument);
}

void verbalEscortDefendTarget(int32_t argument)
{
    orderEscorts(kDefendTarget, argument);
}

void verbalEscortCeaseFire(int32_t argument)
{
    orderEscorts(kCeaseFire, argument);
}

void verbalFighterBreakAndAttack(int32_t argument)
{
    orderSquadron(kBreakAndAttack, argument);
}

void verbalFighterAttackTarget(int32_t argument)
{
    orderSquadron(kAttackTarget, argument);
}

void verbalFighterCaptureTarget(int32_t argument)
{
    orderSquadron(kCaptureTarget, argument);
}

void verbalFighterFormUp(int32_t argument)
{
    orderSquadron(kFormUp, argument);
}

void verbalFighterDefendTarget(int32_t argument)
{
    orderSquadron(kDefendTarget, argument);
}

void verbalFighterCeaseFire(int32_t argument)
{
    orderSquadron(kCeaseFire, argument);
}

void verbalFighterReturnToBase(int32_t)
{
    Ship* ship = shipGetPlayer();
    // One live fighter outside is enough to pass this test; the loop below then goes through all
    // the slots.
    if (ship == nullptr || shipCountLaunchedFighters(ship) == 0) {
        return;
    }
    for (int slot = 0; slot < ship->fighterCount; ++slot) {
        debugPrintf("Retrieving fighter...\n");
        retrieveFighter(ship, slot);
    }
}

int shipCountLiveFighters(Ship* ship)
{
    int n = 0;
    // The null test stands in the loop condition, ahead of the read of fighterCount, so a null
    // ship simply counts 0.
    for (int i = 0; ship != nullptr && i < ship->fighterCount; ++i) {
        n += shipIsAlive(ship->fighters[i]) != 0 ? 1 : 0;
    }
    return n;
}

int shipCountLaunchedFighters(Ship* ship)
{
    int n = 0;
    for (int i = 0; ship != nullptr && i < ship->fighterCount; ++i) {
        const Ship* fighter = ship->fighters[i];
        // A fighter is out when it is alive and kShipHidden is clear. The alive test comes first,
        // so flags is read only for a fighter that passed it. Three live fighters with one hidden
        // give 2, and orderSquadron launches only when the count is 0.
        n += shipIsAlive(fighter) != 0 && (fighter->flags & kShipHidden) == 0 ? 1 : 0;
    }
    return n;
}

// ---- Marines ----

namespace {

// The transporter's reach from the player's ship to its target ship, told on the debug output
// when the beam cannot go.
bool transportAllowed(Ship* target, Ship* ship)
{
    // Of the codes boardingCheck returns, only 1 and 4 let the beam go. A code not listed here is
    // refused, so a new permitting code would have to be added to the cases.
    switch (boardingCheck(target, ship, nullptr)) {
    case 0:
        debugPrintf("That ship is out of range, sir.");
        return false;
    case 2:
        debugPrintf("Their shields are up, sir.");
        return false;
    case 3:
        debugPrintf("The transporter beam is too weak, sir.\n");
        return false;
    case 5:
        debugPrintf("What are you doing?  You can't board that!\n");
        return false;
    case 1:
    case 4:
        return true;
    default:
        debugPrintf("Unknown non-transportable condition.\n");
        return false;
    }
}

}  // namespace

// The party beamed over with the remembered count takes out the chosen system first: the bridge
// captures the ship.
void verbalBoardingObjective(int32_t argument)
{
    static constexpr const char* kObjectives[11] = {"Bridge",       "Warp",      "Medical",     "Impulse",
                                                    "Life Support", "Auxiliary", "Tractor Beam", "Security",
                                                    "Shields",      "Transporter", "Cloak"};
    if (argument < 0 || argument > 10) {
        return;
    }
    // The range check above must come first, as the argument indexes the table here. The line is
    // printed before the ship and target are examined, so it does not prove that a boarding began.
    debugPrintf("Sending %d marines to take out %s\n", g_marineCount, kObjectives[argument]);
    Ship* ship = shipGetPlayer();
    // transportAllowed stands last because it needs a target ship that is not null and prints its
    // own reason when it refuses.
    if (ship == nullptr || ship->security == nullptr || ship->targetKind != kTargetShip || ship->targetShip == nullptr ||
        !transportAllowed(ship->targetShip, ship)) {
        return;
    }
    // The objective is set before the boarding starts. The list holds a single name: argument 4
    // passes "Life Support". The table is static, so the pointer stays valid after this handler
    // returns.
    shipSetSabotageTargets(ship, &kObjectives[argument], 1);
    marinesStartBoarding(ship->security, g_marineCount);
}

void verbalRetrieveMarines(int32_t)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    if (ship->targetKind == 0 || ship->target == nullptr) {
        debugPrintf("No target set!\n");
        return;
    }
    // Only a ship can hold a boarding party; the check itself reads the target as a ship.
    if (ship->targetKind != kTargetShip || ship->targetShip == nullptr) {
        debugPrintf("Cannot transport to an object that is not a ship!\n");
        return;
    }
    Ship* target = ship->targetShip;
    // The way back is subject to the same check as the way over, so a range or shield refusal
    // leaves the party where it is.
    if (!transportAllowed(target, ship)) {
        return;
    }
    // The security station's team sent to the target comes back.
    const int team = secuTeamTargeting(ship, target);
    // Team numbers start at 1 and 0 means no team was sent to this target, hence the index team -
    // 1 below: team 1 is securityTeams[0].
    if (team != 0) {
        marinesStartRecall(ship->security);
        ship->securityTeams[team - 1].state = 4;
        debugPrintf("Retieving marines from target.\n");
    }
}

// The argument is the marine total wanted, not the number to move. With 20 marines, 30 moves 10
// crew over and 5 sends 15 back. An unchanged total moves nobody but is still acknowledged with
// "vsecu06".
void verbalCrewToMarines(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    // The transfer moves healthy crew into the second people group (and back when negative).
    const int difference = argument - shipGetPeople(ship, 2, 0);
    if (difference != 0) {
        shipTransferCrewMarines(ship, difference);
    }
    verbalSetAcknowledgement(difference >= 0 ? "vsecu06" : "vsecu07");
}

// verbalBoardingObjective's own argument names the objective, so the size of the party has to be
// remembered here before that order is given.
void verbalRememberMarineCount(int32_t count)
{
    g_marineCount = count;
}

int32_t verbalMarineCount()
{
    return g_marineCount;
}

// ---- Science ----

void verbalSensorRange(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    // The old range is read before it is overwritten, since the clip depends on the direction of
    // the change. Going from 1 to 3 picks "vsci08", from 3 to 1 "vsci09", and reaching 4 from
    // elsewhere "vsci10"; asking for the range already in force picks no clip.
    const int32_t current = ship->scanRange;
    if (argument == 4) {
        if (current != 4) {
            verbalSetAcknowledgement("vsci10");
        }
    } else if (argument > current) {
        verbalSetAcknowledgement("vsci08");
    } else if (argument < current) {
        verbalSetAcknowledgement("vsci09");
    }
    ship->scanRange = argument;
}

void verbalSensorMode(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship != nullptr) {
        ship->radarStyle = argument;
        verbalSetAcknowledgement("vsci16");
    }
}

void verbalScanTarget(int32_t)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    if (ship->scanners == nullptr) {
        debugPrintf("No sensors available on this ship.\n");
        return;
    }
    if (ship->target == nullptr) {
        debugPrintf("Please select a target before attempting a scan.\n");
        return;
    }
    // The Scanners' own use callback (from the ship file) runs first, then the scan proper.
    if (ship->scanners->useCallback != nullptr) {
        ship->scanners->useCallback(ship->scanners, 0);
    }
    shipScanTarget(ship);
    // The clip is chosen only after all the checks have passed; a refusal shows on the debug
    // output alone.
    verbalSetAcknowledgement("vsci11");
}

void verbalLaunchProbe(int32_t)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    // A launch needs both the probe resource and at least one probe left. This handler does not
    // lower probeCount itself.
    if (ship->probe == nullptr || ship->probeCount <= 0) {
        debugPrintf("No probes available on this ship.\n");
        return;
    }
    if (ship->target == nullptr) {
        debugPrintf("Please select a target before launching a probe.\n");
        return;
    }
    shipMarkProbeLaunch(ship);
    verbalSetAcknowledgement("vsci12");
}

void verbalVisualZoom(int32_t argument)
{
    applyZoom(argument);
    // Levels 3 to 6 share one clip, and a value outside 1 to 6 leaves the acknowledgement as it
    // was.
    switch (argument) {
    case 1:
        verbalSetAcknowledgement("vsci13");
        break;
    case 2:
        verbalSetAcknowledgement("vsci14");
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        verbalSetAcknowledgement("vsci15");
        break;
    default:
        break;
    }
}

void verbalZoomReset()
{
    // Only the remembered level goes back to 2. Unlike applyZoom, this does not touch the field of
    // view of a view already open.
    g_zoom = kZoomStart;
}

void verbalZoomIn()
{
    // The last step goes from 4 to 5. Level 6 comes only from verbalVisualZoom and lies outside
    // this range and that of verbalZoomOut, so neither step changes it.
    if (g_zoom >= 1 && g_zoom <= 4) {
        applyZoom(g_zoom + 1);
    }
}

void verbalZoomOut()
{
    if (g_zoom >= 2 && g_zoom <= 5) {
        applyZoom(g_zoom - 1);
    }
}

int32_t verbalZoomLevel()
{
    return g_zoom;
}

// ---- Display ----

void verbalHudOptionToggle(int32_t argument)
{
    uint32_t flags = shipGetDisplayFlags();
    if (argument >= 0 && argument < 10) {
        const HudSwitch& s = kHudSwitches[argument];
        // The test bit alone decides the direction, and then all the bits move together. For the
        // radar, flags with 0x1 set lose 0x8001, and flags without it gain 0x8001, whatever the
        // second bit was. An argument out of range writes the flags back unchanged.
        flags = (flags & s.test) != 0 ? flags & ~s.bits : flags | s.bits;
    }
    shipSetDisplayFlags(flags);
}

int hudOptionIsOn(int n)
{
    if (n < 0 || n >= 10) {
        return 0;
    }
    return (shipGetDisplayFlags() & kHudSwitches[n].test) != 0 ? 1 : 0;
}

void hudSetOption(int n, int on)
{
    if (n < 0 || n >= 10) {
        return;
    }
    const uint32_t flags = shipGetDisplayFlags();
    // Unlike the toggle, this does not look at the present state, so repeating a call changes
    // nothing more. The full bits are written, which keeps the test bit that hudOptionIsOn reads
    // in step with the others.
    shipSetDisplayFlags(on != 0 ? flags | kHudSwitches[n].bits : flags & ~kHudSwitches[n].bits);
}

void verbalHudColor(int32_t argument)
{
    static constexpr float kColours[6][3] = {
        {1.0f, 0.0f, 0.0f},
        {0.9764706f, 0.5098039f, 0.0039216f},
        {0.8784314f, 0.4039216f, 0.1568628f},
        {0.8392157f, 0.3647059f, 0.1176471f},
        {0.8627451f, 0.3137255f, 0.1568628f},
        {0.1568628f, 0.8627451f, 0.3137255f},
    };
    // Arguments 1 to 6 take row argument - 1 of the table, and 10 swaps the lettering. Everything
    // else, 9 included, changes nothing.
    if (argument >= 1 && argument <= 6) {
        const float* c = kColours[argument - 1];
        hudSetColor(c[0], c[1], c[2]);
    } else if (argument == 10) {
        // Any font other than 110 is replaced by 110, so the swap comes back to the normal
        // lettering even from a font other than these two.
        hudSetFont(hudGetFont() == kVerbalFont ? kVerbalFontAlternative : kVerbalFont);
    }
}

void verbalToggleSensorInfo(int32_t)
{
    toggleDisplayOption(kHudSensorInfo);
}

void verbalToggleSensorPrecision(int32_t)
{
    toggleDisplayOption(kHudSensorPrecision);
}

void verbalToggleFrameRate(int32_t)
{
    toggleDisplayOption(kHudFrameRate);
}

void verbalToggleCheatMenu(int32_t)
{
    cheatMenuShow(cheatMenuIsShown() == 0 ? 1 : 0);
}

void verbalHudStatic(int32_t argument)
{
    if (argument >= 0 && argument <= 8) {
        // Each step is an eighth: 0 gives 0.0, 4 gives 0.5 and 8 gives 1.0. An argument out of
        // range leaves the level alone.
        hudSetStaticLevel(static_cast<float>(argument) * 0.125f);
    }
}

void verbalRadarStatic(int32_t argument)
{
    if (argument >= 0 && argument <= 8) {
        // This is the same scale as the HUD static, so the start value 0.5 corresponds to argument
        // 4. The level is only stored here; its user fetches it through verbalRadarStaticLevel.
        g_radarStatic = static_cast<float>(argument) * 0.125f;
    }
}

float verbalRadarStaticLevel()
{
    return g_radarStatic;
}

void verbalNextDetailLevel(int32_t)
{
    Ship* ship = shipGetPlayer();
    // With fewer than two entries there is no next level to move to.
    if (ship == nullptr || ship->modelLevelCount < 2 || ship->modelLevels == nullptr) {
        return;
    }
    // The first entry moves to the end; the four arrays describe the entries together.
    const int last = ship->modelLevelCount - 1;
    // The entries A B C become B C A, so with three levels the third call restores the first
    // order. The lambda is generic to serve arrays of differing element types, and it skips an
    // array the ship does not have.
    const auto rotate = [last](auto* array) {
        if (array == nullptr) {
            return;
        }
        auto first = array[0];
        for (int i = 0; i < last; ++i) {
            array[i] = array[i + 1];
        }
        array[last] = first;
    };
    // All four arrays must turn by the same step; leaving one out would pair a model with the
    // name, distance or flags of another level.
    rotate(ship->modelLevels);
    rotate(ship->modelLevelNames);
    rotate(ship->modelLevelDistances);
    rotate(ship->modelLevelFlags);
}

// ---- Stations ----

void verbalGoToStation(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr || argument < 1 || argument > 9) {
        return;
    }
    // The call is queued before the station is entered, because the station's screen then stays
    // until the player leaves it.
    sfxQueueSpeech(4, 1, "vsta00", nullptr, nullptr, -1.0f, 0.0f, 0, nullptr, 0);
    static constexpr void (*kEnter[9])(Ship*) = {
        stationEnterWeapons, stationEnterEngineering, stationEnterDamage,  stationEnterMedical, stationEnterComm,
        stationEnterSecurity, stationEnterLibrary,    stationEnterScience, stationEnterHelm,
    };
    // Ids start at 1 and the table at 0: id 1 enters weapons and id 9 the helm. The range check
    // above keeps the index within 0 to 8, and the order of the table defines the ids.
    kEnter[argument - 1](ship);
}

// Class 0 and group 5 both mean all mounts. Only remembered values are reset here; the field of
// view of an open view and the ship's display flags stay as they are.
void verbalOrdersReset()
{
    verbalRememberMountClass(0);
    verbalRememberMountGroup(5);
    g_zoom = kZoomStart;
    g_marineCount = 0;
    g_radarStatic = kRadarStaticStart;
}
