// Marines and boarding parties. A ship's marines are a people group in the marine record its
// Security system carries; the transporter beams them to the ship's target in steps of at most the
// marine group size, where they form a boarding party that fights the defenders every 5000 ms,
// sabotages the systems on its list and captures the ship. Parties are recalled the same way.
// Starters: the AI, the security station, verbal orders and scripts.
#pragma once

#include <cstdint>

struct PeopleGroup;
struct Resource;
struct Ship;
struct TimedEvent;

// One record type for two uses: the marine record a Security system carries (ship = its own
// ship) and a boarding party aboard an enemy ship (ship = the ship that sent it).
struct BoardingParty {
    BoardingParty* next;  // the boarded ship's list of enemy parties
    PeopleGroup* group;   // owned
    char** targets;       // owned copies of the sabotage target names, first first
    int targetCount;
    uint32_t flags;
    Ship* ship;
    TimedEvent* transportEvent;  // the pending transport step, or null
    TimedEvent* combatEvent;     // the pending combat turn (parties only), or null
    Resource* announced;         // the sabotage target last announced to the player
};

enum : uint32_t {
    kPartyTargetsEmpty = 0x1,
    kPartyBattleCues = 0x2,
    kPartyIncompleteCue = 0x4,
    kPartyBeamedCue = 0x8,
    kPartyBattleCueGiven = 0x10,
};

// Codes the boarded callbacks receive, ORed with the number of marines moved.
enum : uint32_t {
    kBoardedNoParties = 0x10000000,
    kBoardedRecall = 0x20000000,
    kBoardedBoarding = 0x40000000,
    kBoardedCaptured = 0x80000000u,
};

constexpr uint32_t kTransportRetryMs = 8000;
constexpr uint32_t kCombatTurnMs = 5000;

BoardingParty* boardingPartyNew();
// Frees the names, the group and the pending events; the list form frees every party after it.
void boardingPartyFree(BoardingParty* party);
void boardingPartyFreeList(BoardingParty* party);
// Replaces the target list with copies; 0 with a debug line for a missing party or names.
int SetSabotageTargets(BoardingParty* party, const char* const* names, int count);
void shipSetSabotageTargets(Ship* ship, const char* const* names, int count);

// A party recorded aboard another machine's ship: the default sabotage targets, and its rounds
// started after delay ms.
void boardingSetDefaultTargets(BoardingParty* party);
void boardingStartRounds(BoardingParty* party, Ship* boarded, uint32_t delay);

// Gives the Security system a marine record (loader's "Marines" line); the record, or null.
BoardingParty* marinesNewRecord(Resource* security);
// The marine record of the ship's Security system, or null; its group.
BoardingParty* shipGetMarineRecord(const Ship* ship);
PeopleGroup* shipGetMarines(const Ship* ship);
// The enemy parties aboard the ship (through next), or null.
BoardingParty* shipGetBoardingParties(const Ship* ship);
// The first party aboard the boarded ship sent by the sender, or null.
BoardingParty* shipFindBoardingParty(Ship* sender, Ship* boarded);

// The strength of the transporter toward the target: 0 when the target is not alive, either ship
// is cloaked or cloaking, or the sensors see it too faintly; else the transporter's output times
// the range falloff (full to 2500, 0.75 at 7500, 0 beyond 11000), in 0.00001..1.
float marinesTransportStrength(Resource* transporter, Ship* target);
// a's healthy marines over b's; b without any: 1000 when a has some, else 1.
float marinesRatio(Ship* a, Ship* b);
// The ship's maximum of enemies less the healthy members of every party aboard, at least 0.
int shipRoomForEnemies(Ship* ship);

// The Marines rows of the callback tables (Security system).
int actMarines(Resource* resource, int on);
int useMarines(Resource* resource, int allowed);
int damResMarines(Resource* resource, int mode, float amount);
int repairMarines(Resource* resource);

// Starts beaming count marines (below 0 or above the healthy ones: all) to the ship's ship target;
// the first step comes 8000 ms later.
void marinesStartBoarding(Resource* security, int count);
// Starts beaming the ship's party back from its ship target.
void marinesStartRecall(Resource* security);
// Tells the pending step that nothing remains (it still runs when it must raise a shield).
void marinesCancelTransport(Resource* security);
// The capture of the boarded ship by the party; used by the combat turn and the network.
void boardingCaptureShip(Ship* boarded, BoardingParty* party);
// Frees the ship's marine record and the parties aboard it, with their pending events (freeing).
void marinesFreeShip(Ship* ship);
