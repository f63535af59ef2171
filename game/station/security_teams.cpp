// The security teams: forming a team with the marines slider, its objective, Transport and
// Retrieve, the retarget of a party aboard, and the ship delete callback that keeps the teams'
// target pointers valid.
#include "game/station/security.h"

#include "game/base/eventq.h"
#include "game/base/tracked.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_target.h"
#include "game/ship/stock_callbacks.h"
#include "game/sound/soundfx.h"
#include "game/station/scroll.h"
#include "game/station/security_internal.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/win.h"

#include <cstdio>
#include <strings.h>

namespace {

// Button names by team number minus one, as windowButtonGetId expects them.
constexpr const char* const kTeamButtons[kSecurityTeams] = {"Team1", "Team2", "Team3", "Team4"};
constexpr int kSpeechCrewReport = 2;
constexpr int kSpeakerSecurity = 8;

// The pending retarget of our party aboard a ship: who sent it, where, and the new objective.
struct Retarget {
    // A non-null event is the sign that a retarget is pending. The other fields mean something
    // only while it is set.
    TimedEvent* event = nullptr;
    Ship* ours = nullptr;
    Ship* target = nullptr;
    // -1 stands for capture, as it does in a team's own location.
    int location = -1;
};
// There is one record for all teams, so a new objective for one team also replaces a pending one
// for another.
Retarget g_retarget;

Sound* g_transportSound = nullptr;

void set_down(const char* name, bool down)
{
    win_set_button_state(windowButtonGetId(name), down ? 1 : 0, 0);
}

// Team 0, the answer of the searches below when they find nothing, gives null here. Callers can
// pass their result straight in and check once.
SecurityTeam* team_of(Ship* ship, int team)
{
    if (ship == nullptr || team < 1 || team > kSecurityTeams) {
        return nullptr;
    }
    return &ship->securityTeams[team - 1];
}

void free_team(SecurityTeam& t)
{
    t.state = 0;
    t.marines = 0;
    t.target = nullptr;
}

// Raises the objective buttons apart from the given one; -1 raises them all.
void raise_locations(int except)
{
    for (int i = 0; i < kSecuLocations; ++i) {
        if (i != except) {
            char name[24];
            std::snprintf(name, sizeof name, "btn%d", i);
            set_down(name, false);
        }
    }
}

// The panel comes first and its frame second, because the backdrop covers the frame's area.
// Drawing may also change the team's state.
void redraw_team(int team)
{
    secuDrawTeamPanel(team);
    secuShowTeamPanel(team);
}

// The bridge is added as the second target after any other objective. When it is the objective
// itself it is listed once.
void set_targets(Ship* ship, BoardingParty* party, int location)
{
    const char* name = secuLocationResource(location);
    if (strcasecmp(name, "bridge") == 0) {
        const char* names[1] = {"bridge"};
        SetSabotageTargets(party, names, 1);
    } else {
        const char* names[2] = {name, "bridge"};
        SetSabotageTargets(party, names, 2);
    }
    (void)ship;
}

void run_retarget(void*)
{
    const Retarget r = g_retarget;
    // The record is cleared before anything else, because its event has now fired. Left in place,
    // it would report a pending retarget and cancel_retarget would try to remove a spent event.
    g_retarget = Retarget{};
    // Both ships may have died during the delay, so they are checked before the party is looked up
    // between them.
    if (shipIsAlive(r.ours) == 0 || shipIsAlive(r.target) == 0) {
        return;
    }
    BoardingParty* party = shipFindBoardingParty(r.ours, r.target);
    // The party is searched for again instead of being kept in the record, since it may have left
    // or been lost in the meantime.
    if (party != nullptr) {
        set_targets(r.ours, party, r.location);
    }
}

// The event leaves the queue before the record is cleared, because the record holds the only
// pointer to it. Calling this with nothing pending does no harm.
void cancel_retarget()
{
    if (g_retarget.event != nullptr) {
        eventQueueRemove(g_retarget.event);
    }
    g_retarget = Retarget{};
}

void play(const char* effect)
{
    sfxPlay(&g_transportSound, sfxIdFromName(effect), 1, 8, 0, 0, 0, 0);
}

// The refusals shared by Transport and Retrieve; the target ship, or null when refused.
Ship* checked_target(Ship* ship)
{
    if (ship->targetKind == 0 || ship->target == nullptr) {
        debugPrintf("No target set!\n");
        debugPrintf("Please select a target before transport.");
        return nullptr;
    }
    if (ship->targetKind != kTargetShip) {
        debugPrintf("Cannot transport to an object that is not a ship!\n");
        debugPrintf("Please target a ship before transport.");
        return nullptr;
    }
    return static_cast<Ship*>(ship->target);
}

bool boarding_allowed(Ship* target, Ship* ship)
{
    // Codes 1 and 4 let the boarding go ahead. The others refuse with a message, and so does a
    // code not listed here.
    switch (boardingCheck(target, ship, nullptr)) {
    case 0:
        debugPrintf("That ship is out of range, sir.");
        return false;
    case 2:
        debugPrintf("Their shields are up, sir.");
        return false;
    case 3:
        debugPrintf("The transporter beam is too weak, sir.");
        return false;
    case 5:
        debugPrintf("What are you doing?  You can't board that!");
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

// Has to run before a target pointer is stored in a team or in the pending retarget, because the
// callback is what clears those pointers. The check keeps repeated calls from adding it twice.
void secuWatchShips()
{
    if (shipHasDeleteCallback(secuShipDeleted) == 0) {
        shipAddDeleteCallback(secuShipDeleted);
    }
}

// Walks the teams of all ships, not just the player's, since any of them may point at the ship
// being deleted. Only the pointer is cleared; the team's state and marines stay as they are.
void secuShipDeleted(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // The retarget is dropped if either of its ships goes, otherwise run_retarget would later
    // check a pointer to a deleted ship.
    if (g_retarget.event != nullptr && (g_retarget.ours == ship || g_retarget.target == ship)) {
        cancel_retarget();
    }
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        for (SecurityTeam& t : s->securityTeams) {
            if (t.target == ship) {
                t.target = nullptr;
            }
        }
    }
}

int secuRetargetPending()
{
    return g_retarget.event != nullptr ? 1 : 0;
}

int secuTeamTargeting(const Ship* ship, const Ship* target)
{
    // The null check on the target matters: free teams hold a null target and would match it.
    if (ship == nullptr || target == nullptr) {
        return 0;
    }
    for (int k = 0; k < kSecurityTeams; ++k) {
        // The lowest numbered team wins if two share a target.
        if (ship->securityTeams[k].target == target) {
            return k + 1;
        }
    }
    return 0;
}

int secuFirstFormedTeam(const Ship* ship)
{
    for (int k = 0; ship != nullptr && k < kSecurityTeams; ++k) {
        if (ship->securityTeams[k].state == 1) {
            return k + 1;
        }
    }
    return 0;
}

// A team already being formed comes before a free slot. Without that, each step of the slider
// would start another team. The answer is 0 when no team is formed or free.
int secuTeamForNewMarines(const Ship* ship)
{
    const int formed = secuFirstFormedTeam(ship);
    if (formed != 0) {
        return formed;
    }
    for (int k = 0; ship != nullptr && k < kSecurityTeams; ++k) {
        if (ship->securityTeams[k].state == 0) {
            return k + 1;
        }
    }
    return 0;
}

// Team 0 matches no button, so it raises all four and clears the selection.
void secuSetTeamButtons(int team)
{
    for (int k = 1; k <= kSecurityTeams; ++k) {
        set_down(kTeamButtons[k - 1], k == team);
    }
    secuSelectTeam(team);
}

void secuSelectTeam(int team)
{
    SecurityState& g = securityState();
    g.selectedTeam = team;
    // With no team selected, the objective buttons and Capture all go up.
    if (team == 0) {
        raise_locations(-1);
        set_down("Capture", false);
        return;
    }
    const SecurityTeam* t = team_of(g.ship, team);
    // A free team has no objective to show, so the buttons stay as they were. The selection has
    // already been stored by then.
    if (t == nullptr || t->state == 0) {
        return;
    }
    const bool capture = t->location < 0 || t->location >= kSecuLocations;
    raise_locations(capture ? -1 : t->location);
    set_down("Capture", capture);
    if (!capture) {
        char name[24];
        std::snprintf(name, sizeof name, "btn%d", t->location);
        set_down(name, true);
    }
}

// Writes the objective into the ship's own marine record, ahead of any party. secuTransport names
// the first of these targets in its message.
void secuSetPendingTargets(Ship* ship, const char* name)
{
    BoardingParty* record = shipGetMarineRecord(ship);
    if (record == nullptr || name == nullptr) {
        return;
    }
    if (strcasecmp(name, "bridge") == 0) {
        const char* names[1] = {"bridge"};
        SetSabotageTargets(record, names, 1);
    } else {
        const char* names[2] = {name, "bridge"};
        SetSabotageTargets(record, names, 2);
    }
}

void secuTeamButton(int team)
{
    SecurityState& g = securityState();
    for (int k = 1; k <= kSecurityTeams; ++k) {
        if (k != team) {
            set_down(kTeamButtons[k - 1], false);
        }
    }
    SecurityTeam* t = team_of(g.ship, team);
    // The target may have died since the marines were sent, so the ship is pointed at it only
    // while it lives.
    if (t != nullptr && shipIsAlive(t->target) != 0) {
        shipSetTarget(g.ship, t->target, kTargetShip);
    }
    secuSelectTeam(team);
}

// The value is the number of marines to send. With a range of 30 and a value of 12, the left box
// shows the 18 who stay and the right box the 12 who go.
void secuOnMarinesSlider(int value)
{
    SecurityState& g = securityState();
    Ship* ship = g.ship;
    if (ship == nullptr) {
        return;
    }
    const int range = g.marines != nullptr ? g.marines->count : 0;
    char text[16];
    windowFillRect(300, 346, 34, 11, 0.0f, 0.0f, 0.0f);
    std::snprintf(text, sizeof text, "%d", range - value);
    secuPrint(text, 300, 346, 34, 11, kTextAlignCentre, kSecuAmber, secuFont(10));
    windowDrawRect(300, 346, 334, 357);
    windowFillRect(418, 346, 34, 11, 0.0f, 0.0f, 0.0f);
    std::snprintf(text, sizeof text, "%d", value);
    secuPrint(text, 418, 346, 34, 11, kTextAlignCentre, kSecuAmber, secuFont(10));
    windowDrawRect(418, 346, 452, 357);
    windowFillRect(300, 310, 150, 18, 0.0f, 0.0f, 0.0f);
    // The buffer still holds the value printed in the right box, so the larger figure reuses it.
    secuPrint(text, 300, 310, 52, 18, kTextAlignRight, kSecuAmber, secuFont(14));
    secuPrint("Marines", 362, 310, 88, 18, kTextAlignLeft, kSecuDarkRed, secuFont(14));
    windowDrawRect(300, 310, 450, 328);
    if (value != 0) {
        bool busy = false;
        for (const SecurityTeam& t : ship->securityTeams) {
            // This runs before the team below is set to state 1. The line is therefore spoken when
            // the slider first leaves zero, and not again for each further step.
            if (t.state == 1 || t.state == 3) {
                busy = true;
                break;
            }
        }
        if (!busy) {
            sfxQueueSpeech(kSpeechCrewReport, kSpeakerSecurity, "secu02", nullptr, nullptr, -1.0f, 5.0f, 5, nullptr,
                           0);
        }
    }
    const int team = secuTeamForNewMarines(ship);
    SecurityTeam* t = team_of(ship, team);
    if (t != nullptr) {
        if (value > 0) {
            t->state = 1;
            t->marines = value;
            // A newly formed team takes the objective last chosen for a forming team, so moving
            // the slider does not lose it.
            t->location = g.pendingObjective;
            secuSetTeamButtons(team);
        } else {
            // Pulling the slider back to zero dissolves the team that was being formed.
            t->state = 0;
            t->marines = 0;
            t->location = -1;
            secuSetTeamButtons(0);
        }
        redraw_team(team);
    }
    if (scrollIsDragging(g.marines)) {
        stationSliderSoundPitch(value, 100);
    }
}

int secuOnLocationButton(int value, int event)
{
    SecurityState& g = securityState();
    Ship* ship = g.ship;
    if (ship == nullptr || event != kEventPress) {
        return 0;
    }
    // A value outside the locations is the Capture choice and is stored as -1.
    const int c = value >= 0 && value < kSecuLocations ? value : -1;
    if (c != -1) {
        set_down("Capture", false);
    }
    raise_locations(c);
    SecurityTeam* t = team_of(ship, g.selectedTeam);
    // The objective of a forming team is kept in three places: the screen's pending value, which
    // the slider copies back into the team, the team itself and the ship's marine record.
    if (t != nullptr && t->state == 1) {
        g.pendingObjective = c;
        t->location = c;
        secuSetPendingTargets(ship, secuLocationResource(c));
    } else if (t != nullptr && t->state == 2) {
        // The panel shows the new objective at once, while the party receives it only when the
        // delayed event runs.
        t->location = c;
        // A second choice within the delay replaces the first.
        cancel_retarget();
        // The delete callback must be in place before the record keeps two ship pointers beyond
        // this call.
        secuWatchShips();
        g_retarget.ours = ship;
        g_retarget.target = t->target;
        g_retarget.location = c;
        g_retarget.event = eventQueueAdd(run_retarget, nullptr, 8, __FILE__, __LINE__);
    }
    // All four panels are redrawn, which also brings their states up to date.
    for (int k = 1; k <= kSecurityTeams; ++k) {
        redraw_team(k);
    }
    return 0;
}

void secuTransport()
{
    SecurityState& g = securityState();
    Ship* ship = g.ship;
    if (ship == nullptr) {
        return;
    }
    // The team that goes is the formed one, whichever team is selected.
    const int team = secuFirstFormedTeam(ship);
    SecurityTeam* t = team_of(ship, team);
    const int marines = t != nullptr ? t->marines : 0;
    Ship* target = checked_target(ship);
    if (target == nullptr) {
        return;
    }
    // No formed team also means zero marines, so past this check t is known to be non-null.
    if (ship->security == nullptr || marines == 0) {
        debugPrintf("No marines allocated!\n");
        debugPrintf("Please create an away team before transport.");
        return;
    }
    if (!boarding_allowed(target, ship)) {
        return;
    }
    marinesStartBoarding(ship->security, marines);
    const BoardingParty* record = shipGetMarineRecord(ship);
    const char* first = record != nullptr && record->targetCount > 0 ? record->targets[0] : "bridge";
    debugPrintf("Sending %d marines to destroy %s.\n", marines, first);
    debugPrintf("Sending marines to current target.");
    secuWatchShips();
    // The team counts as on its way until secuDrawTeamPanel finds its party aboard the target.
    t->state = 3;
    t->target = target;
    secuSetTeamButtons(team);
    redraw_team(team);
    play("SECSTATION_TRANSPORT_OUT");
}

void secuRetrieve()
{
    SecurityState& g = securityState();
    Ship* ship = g.ship;
    if (ship == nullptr) {
        return;
    }
    Ship* target = checked_target(ship);
    if (target == nullptr || !boarding_allowed(target, ship)) {
        return;
    }
    // The team is found by the ship's current target, not by the selected button. If no team was
    // sent there, nothing happens.
    const int team = secuTeamTargeting(ship, target);
    SecurityTeam* t = team_of(ship, team);
    if (t == nullptr) {
        return;
    }
    marinesStartRecall(ship->security);
    // The slot is not freed yet; secuDrawTeamPanel does that once the party has left the target.
    t->state = 4;
    debugPrintf("Retieving marines from target.\n");
    secuSetTeamButtons(team);
    redraw_team(team);
    play("SECSTATION_TRANSPORT_IN");
}

void secuFreeTeam(SecurityTeam& team)
{
    free_team(team);
    team.location = 0;
}
