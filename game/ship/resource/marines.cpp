/*
 * Beams a ship's marines to its target and back, and fights the rounds between a party aboard and
 * the defenders. Both jobs run as chains of timed events: transport_step and combat_turn each do
 * one step and queue the next, so their state lives in the event data and the BoardingParty. One
 * record type serves both for the marines at home, kept in the Security system's data.p, and for a
 * party aboard, linked into the boarded ship's boardingParties. Events hold raw pointers to a
 * party, so a firing event clears its handle and freeing a party cancels pending ones.
 */
#include "game/ship/resource/marines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "game/ai/plans/perception.h"
#include "game/ai/targeting/resparams.h"
#include "game/qvnet/boardmsg.h"
#include "game/qvnet/session.h"
#include "game/script/handles.h"
#include "game/base/eventq.h"
#include "game/base/random.h"
#include "game/ship/damage_stats.h"
#include "game/ship/escort.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/ship_services.h"
#include "game/ship/stock_callbacks.h"
#include "game/ship/team.h"
#include "game/sound/soundfx.h"
#include "zwk/debug.h"

namespace {

// Message rows of the transporter's report set.
constexpr int kRowShieldsUp = 18;
constexpr int kRowNoTarget = 20;
constexpr int kRowOutOfRange = 21;
constexpr int kRowTooWeak = 22;
constexpr int kRowInvalidTarget = 23;
constexpr int kRowUnboardable = 24;

constexpr int kCueQueueShip = 8;
constexpr uint32_t kBattleCueDelayMs = 1000;
constexpr int kCueQueueParty = 1024;
// Either bit stops a transport for the sending ship. For the other ship they count only when
// boarding, so a recall can still fetch marines from a blocked ship.
constexpr uint32_t kShip2TransportBlocked = kShip2Caged | kShip2HoldsCage;

// Attacked from first to last when no list was given. "Bridge" is not among them, and fight
// captures a ship only while its bridge is the current target.
constexpr const char* kDefaultTargets[] = {"Phasers", "Photons", "Transporter", "Warp",
                                           "Impulse", "Sensors", "AMFP",        "Life Support"};

// The systems the player's security officer names when a party aboard attacks them.
struct SabotageCue {
    const char* system;
    const char* cue;
};
// Matched by exact, case-sensitive name; a system without a row, such as Phasers, is attacked
// without a spoken line.
constexpr SabotageCue kSabotageCues[] = {
    {"Warp", "secu20"},      {"Impulse", "secu21"},      {"Auxiliary", "secu22"},    {"Transporter", "secu23"},
    {"Medical", "secu24"},   {"Life Support", "secu25"}, {"Tractor Beam", "secu26"}, {"Shields", "secu27"},
    {"Cloak", "secu28"},     {"Bridge", "secu29"},
};

// One pending transport step. sender is the ship whose marines move, other the boarded ship.
struct TransportStep {
    Ship* other;
    Ship* sender;
    BoardingParty* mover;  // the sender's marine record (boarding) or its party aboard (recall)
    // The sender's own shield, taken down for the last beam and raised by the next step; null when
    // none is down.
    Resource* loweredShield;
    int remaining;
    int recall;
};

struct CombatTurn {
    BoardingParty* party;
    Ship* boarded;
};

// A ship owned by another machine of a running network game.
bool remote(const Ship* ship)
{
    return ship != nullptr && netIsMultiplayer() != 0 && netIsRemoteShip(ship) != 0;
}

void cue(const char* name, int queue)
{
    sfxQueueSpeech(2, queue, name, nullptr, nullptr, -1.0f, 5.0f, 5, nullptr, 0);
}

int healthy(const PeopleGroup* group)
{
    return PeopleGetQuantity(group, kPeopleHealthy);
}

bool is_player(const Ship* ship)
{
    return ship != nullptr && ship == shipGetPlayer();
}

// Tolerates a null ship, because useMarines reports through here even when it has found no ship.
void post(Ship* ship, int row)
{
    if (ship != nullptr) {
        shipPostSystemMessage(ship->transporter, row);
    }
}

void transport_step(void* data);
void combat_turn(void* data);

// The event data is a heap block holding a pointer to the cue name, not the name itself, hence the
// extra dereference.
void delayed_cue(void* data)
{
    cue(*static_cast<const char**>(data), kCueQueueParty);
}

// The event outlives the caller's step, so it gets a heap copy. The handle is stored on the mover,
// which keeps a boarding (on the home record) and a recall (on the party aboard) separately
// cancellable. mover is null once a finished recall has freed its party.
void schedule_step(const TransportStep& step, uint32_t delay)
{
    auto* copy = static_cast<TransportStep*>(std::malloc(sizeof(TransportStep)));
    if (copy == nullptr) {
        return;
    }
    *copy = step;
    TimedEvent* event = eventQueueAdd(transport_step, copy, delay, __FILE__, __LINE__);
    if (step.mover != nullptr) {
        step.mover->transportEvent = event;
    }
}

// Queues one round. The turn only borrows both pointers; boardingPartyFree cancels the event so
// that it cannot fire with a freed party.
void schedule_combat(BoardingParty* party, Ship* boarded, uint32_t delay)
{
    auto* turn = static_cast<CombatTurn*>(std::malloc(sizeof(CombatTurn)));
    if (turn == nullptr) {
        return;
    }
    turn->party = party;
    turn->boarded = boarded;
    party->combatEvent = eventQueueAdd(combat_turn, turn, delay, __FILE__, __LINE__);
}

// The weaker the beam, the longer the wait: a strength of 0.8 gives 1.25 times the retry period,
// 0.5 gives twice.
uint32_t step_delay(float strength)
{
    // A strength of 0 comes from a target lost since the check; retry at the plain period.
    return strength > 0.0f ? static_cast<uint32_t>(static_cast<float>(kTransportRetryMs) / strength)
                           : kTransportRetryMs;
}

// Takes the handle by reference and clears it, so a second cancel does nothing and tests for a
// pending event stay true to the queue.
void cancel_event(TimedEvent*& event)
{
    if (event != nullptr) {
        eventQueueRemove(event);
        event = nullptr;
    }
}

// Takes the party out of the ship's list (it is not freed).
void unlink_party(Ship* ship, BoardingParty* party)
{
    // Walks the addresses of the links rather than the nodes, so removing the head needs no case
    // of its own.
    auto** link = reinterpret_cast<BoardingParty**>(&ship->boardingParties);
    for (; *link != nullptr; link = &(*link)->next) {
        if (*link == party) {
            *link = party->next;
            party->next = nullptr;
            return;
        }
    }
}

// Unlinks before freeing, since boardingPartyFree leaves the ship's list alone and the list would
// keep a dangling entry. The party pointer is dead afterwards.
void drop_party(Ship* boarded, BoardingParty* party)
{
    unlink_party(boarded, party);
    boardingPartyFree(party);
    if (is_player(boarded)) {
        cue("secu07", kCueQueueShip);
    }
}

// The incomplete-transport cue, once until the transfer completes.
void incomplete_cue(const TransportStep& s)
{
    BoardingParty* record = shipGetMarineRecord(s.sender);
    if (!is_player(s.sender) || record == nullptr || (record->flags & kPartyIncompleteCue) != 0) {
        return;
    }
    cue("secu04", kCueQueueShip);
    record->flags |= kPartyIncompleteCue;
    if (BoardingParty* aboard = shipFindBoardingParty(s.sender, s.other)) {
        aboard->flags |= kPartyIncompleteCue;
    }
}

// The party gets its own copy of the home record's target names, so later changes to the record do
// not reach a party already aboard. It becomes the new head of the boarded ship's list.
BoardingParty* new_party_aboard(Ship* sender, Ship* boarded, const BoardingParty* record)
{
    BoardingParty* party = boardingPartyNew();
    if (party == nullptr) {
        return nullptr;
    }
    party->ship = sender;
    if (record != nullptr && record->targetCount > 0) {
        SetSabotageTargets(party, record->targets, record->targetCount);
    } else {
        SetSabotageTargets(party, kDefaultTargets, static_cast<int>(std::size(kDefaultTargets)));
    }
    party->next = static_cast<BoardingParty*>(boarded->boardingParties);
    boarded->boardingParties = party;
    if (is_player(boarded)) {
        cue("secu05", kCueQueueShip);
    }
    return party;
}

// Moves e marines (boarding) or brings them home (recall); the number moved.
int transfer(TransportStep& s, int m, uint32_t& code)
{
    BoardingParty* record = shipGetMarineRecord(s.sender);
    if (s.recall != 0) {
        if (s.mover != nullptr && remote(s.sender)) {
            // The home ship's owner takes them in.
            return netReturnPeople(s.mover, m);
        }
        if (s.mover == nullptr || record == nullptr) {
            return 0;
        }
        return peopleMoveBetweenGroups(s.mover->group, record->group, kPeopleAll, m);
    }
    if (record == nullptr) {
        return 0;
    }
    if (remote(s.other)) {
        // The target's owner fights the rounds; this machine keeps a record of the party.
        return netSendBoardingParty(s.sender, s.other, m);
    }
    // Tested before a party is created, so the callback can tell the first boarding from a
    // reinforcement.
    if (s.other->boardingParties == nullptr) {
        code |= kBoardedNoParties;
    }
    BoardingParty* party = shipFindBoardingParty(s.sender, s.other);
    if (party != nullptr) {
        // A reinforcing beam also takes casualties back: everyone in the party who is wounded,
        // critical or dead returns to the home record before fresh marines go over.
        for (int c : {kPeopleWounded, kPeopleCritical, kPeopleDead}) {
            peopleMoveBetweenGroups(party->group, record->group, c, PeopleGetQuantity(party->group, c));
        }
    } else {
        party = new_party_aboard(s.sender, s.other, record);
        if (party == nullptr) {
            return 0;
        }
    }
    // Only healthy marines go, so fewer than m may move; the caller counts down by what is
    // returned here.
    const int e = std::min(healthy(record->group), m);
    peopleMoveBetweenGroups(record->group, party->group, kPeopleHealthy, e);
    // Reinforcements join the rounds already running. A second chain would make the party fight
    // twice per period.
    if (party->combatEvent == nullptr) {
        schedule_combat(party, s.other, kCombatTurnMs);
    }
    // The number beamed and the kBoarded flag bits travel in one word.
    shipCallBoardedCallbacks(s.other, s.sender, static_cast<uint32_t>(e) | code);
    if (is_player(s.sender) && (record->flags & kPartyIncompleteCue) == 0 && (party->flags & kPartyBeamedCue) == 0) {
        cue("secu08", kCueQueueParty);
        party->flags |= kPartyBeamedCue;
    }
    return e;
}

// One step of a transport: raise the shield from the last beam, check the conditions, move one
// group, then queue the next step if marines are left or a shield is down. Works on a local copy
// of the step, because schedule_step makes a new block each time.
void transport_step(void* data)
{
    TransportStep s = *static_cast<TransportStep*>(data);
    if (s.mover != nullptr) {
        s.mover->transportEvent = nullptr;
    }
    // A transport ends here without another step when either ship is gone or blocked.
    if (shipIsAlive(s.sender) == 0 || shipIsAlive(s.other) == 0 || (s.sender->flags2 & kShip2TransportBlocked) != 0 ||
        (s.recall == 0 && (s.other->flags2 & kShip2TransportBlocked) != 0)) {
        return;
    }
    uint32_t code = s.recall != 0 ? kBoardedRecall : kBoardedBoarding;
    // Comes before the test of remaining, because a step may be queued solely to put the shield
    // back up after the last group.
    if (s.loweredShield != nullptr) {
        resourceActivate(s.loweredShield);
        s.loweredShield = nullptr;
    }
    if (s.remaining <= 0) {
        return;
    }
    Resource* ownShield = nullptr;
    // Range, shields and a weak transporter can change, so those cases retry after the plain
    // period; an unboardable target ends the transport. Result 1 means that the sender's own
    // shield must come down for this beam.
    switch (boardingCheck(s.other, s.sender, &ownShield)) {
    case 0:
        post(s.sender, kRowOutOfRange);
        schedule_step(s, kTransportRetryMs);
        incomplete_cue(s);
        return;
    case 2:
        post(s.sender, kRowShieldsUp);
        schedule_step(s, kTransportRetryMs);
        incomplete_cue(s);
        return;
    case 3:
        post(s.sender, kRowTooWeak);
        schedule_step(s, kTransportRetryMs);
        return;
    case 5:
        post(s.sender, kRowUnboardable);
        return;
    case 1:
        resourceDeactivate(ownShield, 0);
        s.loweredShield = ownShield;
        break;
    default:
        break;
    }
    // One beam is limited by the marines left and the group size and, when boarding, by the room
    // aboard: 30 left, groups of 6 and room for 4 move 4.
    int m = std::min(s.remaining, s.sender->marineGroupSize);
    if (s.recall == 0) {
        m = std::min(m, shipRoomForEnemies(s.other));
    }
    const float l = marinesTransportStrength(s.sender->transporter, s.other);
    // At 0.75 or less nobody is beamed, and the step tries again after a longer wait. With a
    // transporter output of 1 that starts at a distance of 7500.
    if (l <= 0.75f) {
        schedule_step(s, step_delay(l));
        return;
    }
    if (l < 1.0f) {
        // An imperfect beam can kill. With strength 0.9 and 10 marines the bound is 0.1 x 10 x 2 =
        // 2: a draw of 1.6 kills one, and a draw of 1 or less costs nobody. The dead are marked in
        // the source group before the transfer.
        const float x = randomFloat((1.0f - l) * static_cast<float>(m) * 2.0f);
        if (x > 1.0f) {
            PeopleGroup* moved = s.recall != 0 ? (s.mover != nullptr ? s.mover->group : nullptr)
                                               : shipGetMarines(s.sender);
            PeopleTransfer(moved, kPeopleAll, kPeopleDead, static_cast<int>(x));
        }
    }
    const int e = transfer(s, m, code);
    s.remaining = e > s.remaining ? 0 : s.remaining - e;
    // A lowered shield asks for one more step even when everybody has moved.
    const bool more = s.remaining > 0 || s.loweredShield != nullptr;
    // A finished recall frees the party, so mover must be cleared before schedule_step could write
    // an event handle into it.
    if (s.recall != 0 && s.remaining == 0 && s.mover != nullptr) {
        drop_party(s.other, s.mover);
        s.mover = nullptr;
    }
    if (more) {
        schedule_step(s, step_delay(l));
    } else if (is_player(s.sender)) {
        cue("secu03", kCueQueueShip);
        if (BoardingParty* record = shipGetMarineRecord(s.sender)) {
            // Lets the incomplete-transport cue sound again on a later transport; the flag set on
            // the party aboard below lets fight announce the odds.
            record->flags &= ~kPartyIncompleteCue;
        }
        if (BoardingParty* aboard = shipFindBoardingParty(s.sender, s.other)) {
            aboard->flags |= kPartyBattleCues;
        }
    }
    if (s.recall != 0) {
        if (shipFindBoardingParty(s.other, s.sender) == nullptr) {
            code |= kBoardedNoParties;
        }
        s.sender->killCredit = s.other;
        shipCallBoardedCallbacks(s.sender, s.other, code);
    }
}

// The first system of the party's list still standing aboard; destroyed or missing names are
// dropped on the way.
Resource* sabotage_target(BoardingParty* p, Ship* boarded)
{
    while (p->targetCount > 0) {
        Resource* r = shipFindResource(boarded, p->targets[0]);
        if (r != nullptr && (r->flags & kResDestroyed) == 0) {
            return r;
        }
        std::free(p->targets[0]);
        if (remote(p->ship)) {
            netSendSabotageDone(boarded, p, 0);
        }
        // Names are used up from the front, so entry 0 is the current target. Here the rest close
        // up, and the flag is raised when the list runs dry.
        std::memmove(p->targets, p->targets + 1, sizeof(char*) * static_cast<size_t>(p->targetCount - 1));
        if (--p->targetCount == 0) {
            p->flags |= kPartyTargetsEmpty;
        }
    }
    return nullptr;
}

const char* sabotage_cue(const Resource* target)
{
    for (const SabotageCue& c : kSabotageCues) {
        if (std::strcmp(c.system, target->name) == 0) {
            return c.cue;
        }
    }
    return nullptr;
}

// Added to experience, so 1.0 becomes 1.25 while the bit is set. A dead ship gives nothing, which
// matters because a party can outlive its sender.
float security_bonus(const Ship* ship)
{
    return shipIsAlive(ship) != 0 && (ship->legendary & 0x20) != 0 ? 0.25f : 0.0f;
}

// The party's turn; false when it handed the capture to another machine.
bool fight(BoardingParty* p, Ship* b)
{
    Ship* a = p->ship;
    Resource* target = sabotage_target(p, b);
    // The last announced system is remembered, so the cue comes once per new target and not every
    // round.
    if (is_player(b) && target != nullptr && target != p->announced) {
        if (const char* name = sabotage_cue(target)) {
            cue(name, kCueQueueShip);
        }
        p->announced = target;
    }
    PeopleGroup* defenders = shipGetMarines(b);
    const float attackExperience = p->group->experience + security_bonus(a);
    const float defenceExperience = (defenders != nullptr ? defenders->experience : 0.0f) + security_bonus(b);
    // Each healthy member of crew2 counts as 0.27 of a marine: 10 crew and 5 marines make 7.7. The
    // ship's defence bonus is a floor under that number, not an addition.
    float n = 0.27f * static_cast<float>(healthy(b->crew2)) + static_cast<float>(healthy(defenders));
    n = std::max(n, b->boardingDefenceBonus);
    // Both strengths are fixed before any losses, so the attackers strike this round with the
    // numbers they began it with.
    const float as = std::max(0.0f, static_cast<float>(healthy(p->group)) * p->group->strength * attackExperience);
    const float security = b->security != nullptr ? resourceGetOutput(b->security) : 0.0f;
    // A product, so without a marine group or a working Security system the defence is 0 and the
    // attackers lose nobody this round.
    const float ds =
        std::max(0.0f, (defenders != nullptr ? defenders->strength : 0.0f) * n * security * defenceExperience);

    if (is_player(a) && (p->flags & kPartyBattleCues) != 0 && (p->flags & kPartyBattleCueGiven) == 0) {
        // The odds are announced a moment after the first clash.
        auto* odds = static_cast<const char**>(std::malloc(sizeof(const char*)));
        if (odds != nullptr) {
            *odds = as > 1.2f * ds ? "secu09" : as < 0.8f * ds ? "secu11" : "secu10";
            eventQueueAdd(delayed_cue, odds, kBattleCueDelayMs, __FILE__, __LINE__);
        }
        p->flags |= kPartyBattleCueGiven;
    }
    if (ds != 0.0f && healthy(p->group) > 0) {
        statsSetDefender(b);
        statsSetAttacker(a, 0);
        statsSetRow(1);
        // A draw of 0.5 makes the loss 4 percent of the defence strength: 50 gives 2.
        const float loss = (randomFloat(1.0f) + 0.5f) * ds * 0.04f;
        peopleDamage(p->group, loss);
        // The sender's machine keeps its own record of the party, so the same loss is sent there.
        if (remote(a)) {
            netSendPartyDamage(b, p, loss);
        }
        if (is_player(a) && healthy(p->group) == 0) {
            p->flags &= ~kPartyBeamedCue;
        }
    }
    float d = (randomFloat(1.0f) + 0.5f) * as * 0.04f;
    // Set again because the block above is skipped when the defence is 0 or no healthy attacker is
    // left.
    statsSetDefender(b);
    statsSetAttacker(a, 0);
    statsSetRow(1);
    if (const int s = healthy(b->crew2); s > 0) {
        // Crew2 draw fire four times as often as marines and take four times the damage. With d =
        // 1, 10 crew and 10 marines the share is 160 / 50 = 3.2.
        const float share = 4.0f * d * 4.0f * static_cast<float>(s) / static_cast<float>(healthy(defenders) + 4 * s);
        peopleDamage(b->crew2, share);
        // Each crew member lost uses up a quarter point of the damage, and only what remains
        // reaches the marines: three lost leave 0.25 of 1.
        d -= 0.25f * static_cast<float>(s - healthy(b->crew2));
    }
    if (healthy(defenders) > 0 && d > 0.0f) {
        peopleDamage(defenders, d);
        if (is_player(b) && healthy(defenders) == 0) {
            cue("secu06", kCueQueueShip);
        }
    }
    // Sabotage needs survivors after this round's losses. It is 20 percent stronger once no
    // healthy marine defends the ship.
    if (target != nullptr && healthy(p->group) > 0) {
        resourceAddInterference(target, 0.5f);
        const float x = as * (healthy(defenders) > 0 ? 0.1f : 0.12f);
        // The bridge is worn down through its charge instead of being damaged. The charging flag
        // is set so that the lost charge can build up again, which makes the party fight against
        // the recharge.
        if (target == b->bridge) {
            debug_print("Bridge had %g.\n", static_cast<double>(target->charge));
            target->charge -= x;
            if (target->charge < target->maxCharge) {
                target->flags |= kResCharging;
            }
            debug_print("Now it has %g.\n", static_cast<double>(target->charge));
        } else {
            if (target->damageCallback != nullptr) {
                target->damageCallback(target, 2, x);
            }
            if (target->efficiency <= 0.0f && is_player(a)) {
                cue("secu13", kCueQueueParty);
            }
        }
    }
    // Capture needs the bridge as current target, its charge used up and no healthy marines left;
    // surviving crew2 do not prevent it.
    if (target != nullptr && target == b->bridge && target->charge <= 0.0f && healthy(defenders) == 0) {
        if (is_player(a)) {
            cue("secu14", kCueQueueParty);
        }
        if (remote(a)) {
            // The attacker's machine carries out the capture. Returning false makes combat_turn
            // drop the local party without a further round.
            netSendShipCaptured(b, p);
            return false;
        }
        boardingCaptureShip(b, p);
    }
    return true;
}

void combat_turn(void* data)
{
    const CombatTurn turn = *static_cast<CombatTurn*>(data);
    BoardingParty* p = turn.party;
    Ship* b = turn.boarded;
    // The event has fired, so its handle must go before drop_party could try to cancel it.
    p->combatEvent = nullptr;
    // Only the machine that owns the boarded ship fights the rounds, and they end with that ship.
    if ((netIsMultiplayer() != 0 && netIsRemoteShip(b) != 0) || shipIsAlive(b) == 0) {
        return;
    }
    if (!fight(p, b)) {
        drop_party(b, p);
        return;
    }
    if (healthy(p->group) > 0) {
        schedule_combat(p, b, kCombatTurnMs);
        return;
    }
    // Read now because drop_party frees the party, while the callback below still needs the
    // sender.
    Ship* a = p->ship;
    PeopleTransfer(p->group, kPeopleAll, kPeopleDead, PeopleGetQuantity(p->group, kPeopleAll));
    drop_party(b, p);
    // A capture on this machine also empties the party and ends here, so the lost-party cue is
    // held back for a captured ship.
    if ((b->flags & kShipCaptured) == 0) {
        cue("secu12", kCueQueueParty);
    }
    shipCallBoardedCallbacks(b, a, b->boardingParties != nullptr ? kBoardedRecall : kBoardedRecall | kBoardedNoParties);
}

}  // namespace

BoardingParty* boardingPartyNew()
{
    // Zeroed memory means no flags, targets, list link or pending events; the group is the one
    // part that must be allocated as well.
    auto* party = static_cast<BoardingParty*>(std::calloc(1, sizeof(BoardingParty)));
    if (party == nullptr) {
        return nullptr;
    }
    party->group = peopleNew();
    if (party->group == nullptr) {
        std::free(party);
        return nullptr;
    }
    return party;
}

namespace {

void free_targets(BoardingParty* party)
{
    for (int i = 0; i < party->targetCount; ++i) {
        std::free(party->targets[i]);
    }
    std::free(party->targets);
    party->targets = nullptr;
    party->targetCount = 0;
}

}  // namespace

// Frees the target names, the group and the party and cancels both events. Unlink a listed party
// first, as drop_party does; null is accepted.
void boardingPartyFree(BoardingParty* party)
{
    if (party == nullptr) {
        return;
    }
    free_targets(party);
    peopleFree(party->group);
    cancel_event(party->transportEvent);
    cancel_event(party->combatEvent);
    std::free(party);
}

void boardingPartyFreeList(BoardingParty* party)
{
    while (party != nullptr) {
        // Read before the free, which destroys the link.
        BoardingParty* next = party->next;
        boardingPartyFree(party);
        party = next;
    }
}

// Replaces the whole list and returns 1; a count of 0 empties it. Null entries are skipped, so the
// stored count can be smaller than the one passed. Returns 0, changing nothing, for a null party
// or for null names with a positive count.
int SetSabotageTargets(BoardingParty* party, const char* const* names, int count)
{
    if (party == nullptr || (names == nullptr && count > 0)) {
        debug_print("NULL boarding party or targets to SetSabotageTargets.\n");
        return 0;
    }
    party->flags |= kPartyTargetsEmpty;
    // Copies first: the names may be the party's own.
    char** copies = count > 0 ? static_cast<char**>(std::calloc(static_cast<size_t>(count), sizeof(char*))) : nullptr;
    int n = 0;
    for (int i = 0; copies != nullptr && i < count; ++i) {
        if (names[i] != nullptr) {
            copies[n++] = strdup(names[i]);
        }
    }
    free_targets(party);
    party->targets = copies;
    party->targetCount = n;
    if (n > 0) {
        party->flags &= ~kPartyTargetsEmpty;
    }
    return 1;
}

void shipSetSabotageTargets(Ship* ship, const char* const* names, int count)
{
    BoardingParty* record = shipGetMarineRecord(ship);
    if (record == nullptr) {
        debug_print("shipSetSabotageTargets: %s has no marines\n", ship != nullptr ? ship->name : "(null)");
        return;
    }
    SetSabotageTargets(record, names, count);
}

void boardingSetDefaultTargets(BoardingParty* party)
{
    SetSabotageTargets(party, kDefaultTargets, static_cast<int>(std::size(kDefaultTargets)));
}

// Does nothing while a round is already pending, so a party never runs two chains of rounds.
void boardingStartRounds(BoardingParty* party, Ship* boarded, uint32_t delay)
{
    if (party != nullptr && boarded != nullptr && party->combatEvent == nullptr) {
        schedule_combat(party, boarded, delay);
    }
}

// Returns the existing record when there is one. The record occupies the data union of the
// Security system, so nothing else may use that system's datum.
BoardingParty* marinesNewRecord(Resource* security)
{
    if (security == nullptr) {
        return nullptr;
    }
    if (security->data.p != nullptr) {
        return static_cast<BoardingParty*>(security->data.p);
    }
    BoardingParty* record = boardingPartyNew();
    if (record != nullptr) {
        record->ship = security->ship;
        security->data.p = record;
    }
    return record;
}

BoardingParty* shipGetMarineRecord(const Ship* ship)
{
    return ship != nullptr && ship->security != nullptr ? static_cast<BoardingParty*>(ship->security->data.p)
                                                        : nullptr;
}

PeopleGroup* shipGetMarines(const Ship* ship)
{
    const BoardingParty* record = shipGetMarineRecord(ship);
    return record != nullptr ? record->group : nullptr;
}

BoardingParty* shipGetBoardingParties(const Ship* ship)
{
    return ship != nullptr ? static_cast<BoardingParty*>(ship->boardingParties) : nullptr;
}

// Argument order matters: the sender comes first, then the ship whose list is searched. transfer
// looks here before making a party, which keeps one party per sender aboard.
BoardingParty* shipFindBoardingParty(Ship* sender, Ship* boarded)
{
    for (BoardingParty* p = shipGetBoardingParties(boarded); p != nullptr; p = p->next) {
        if (p->ship == sender) {
            return p;
        }
    }
    return nullptr;
}

// Beam strength from 0 to 1. Exactly 0 means that no beam is possible: a dead ship, a cloak on
// either side or too weak a sensor lock.
float marinesTransportStrength(Resource* transporter, Ship* target)
{
    Ship* ship = transporter != nullptr ? transporter->ship : nullptr;
    if (ship == nullptr || shipIsAlive(target) == 0 || (ship->flags & kShipCloakStates) != 0 ||
        (target->flags & kShipCloakStates) != 0 ||
        GetSensorLevel(ship, target, 0) < ResourceTuning().SensorThresholdForTransporters) {
        return 0.0f;
    }
    const double d = shipSurfaceDistance(ship, target);
    double f = 0.0;
    // Full up to 2500, then falling to 0.75 at 7500 and to 0 at 11000, with no jump between the
    // pieces: 5000 gives 0.875 and 9250 gives 0.375.
    if (d <= 2500.0) {
        f = 1.0;
    } else if (d < 7500.0) {
        f = 1.0 - (d - 2500.0) * 0.00005;
    } else if (d <= 11000.0) {
        f = 0.75 - (d - 7500.0) * 0.75 / 3500.0;
    }
    const float s = static_cast<float>(resourceGetOutput(transporter) * f);
    // The tiny floor keeps a beam that is merely out of reach apart from the 0 above.
    return std::max(std::min(s, 1.0f), 0.00001f);
}

float marinesRatio(Ship* a, Ship* b)
{
    const int ha = healthy(shipGetMarines(a));
    const int hb = healthy(shipGetMarines(b));
    // Avoids dividing by zero: 1000 stands for an undefended opponent, and 1 for two ships that
    // both have no healthy marines.
    if (hb == 0) {
        return ha > 0 ? 1000.0f : 1.0f;
    }
    return static_cast<float>(ha) / static_cast<float>(hb);
}

// Only healthy boarders take up room, from all senders together: a limit of 20 with parties of 12
// and 5 leaves 3. Never negative.
int shipRoomForEnemies(Ship* ship)
{
    if (ship == nullptr) {
        return 0;
    }
    int aboard = 0;
    for (const BoardingParty* p = shipGetBoardingParties(ship); p != nullptr; p = p->next) {
        aboard += healthy(p->group);
    }
    return std::max(ship->maxEnemies - aboard, 0);
}

int actMarines(Resource* resource, int on)
{
    return actDefault(resource, on);
}

// Returns 1 to refuse the use, after posting the reason, when the target is missing or not a ship.
// Otherwise the decision is resourceTryUse's, given a handle to the target ship.
int useMarines(Resource* resource, int)
{
    Ship* ship = resource != nullptr ? resource->ship : nullptr;
    if (ship == nullptr || ship->target == nullptr) {
        post(ship, kRowNoTarget);
        return 1;
    }
    if (ship->targetKind != 1 || ship->targetShip == nullptr) {
        post(ship, kRowInvalidTarget);
        return 1;
    }
    return resourceTryUse(resource, interpretGetShipHandle(ship->targetShip), 0);
}

int damResMarines(Resource* resource, int mode, float amount)
{
    return resourceBleedDamage(resource, mode, amount);
}

int repairMarines(Resource*)
{
    return 0;
}

// A negative count, or one above the healthy marines at home, means all of them. A boarding still
// pending is replaced. The first beam comes one retry period later, and range and shields are
// checked then.
void marinesStartBoarding(Resource* security, int count)
{
    Ship* ship = security != nullptr ? security->ship : nullptr;
    BoardingParty* record = shipGetMarineRecord(ship);
    if (ship == nullptr || record == nullptr || ship->targetKind != 1 || ship->targetShip == nullptr) {
        return;
    }
    cancel_event(record->transportEvent);
    const int have = healthy(record->group);
    if (count < 0 || count > have) {
        count = have;
    }
    if (is_player(ship) && count > 0 && shipRoomForEnemies(ship->targetShip) <= 0) {
        cue("secu15", kCueQueueShip);
    }
    schedule_step(TransportStep{ship->targetShip, ship, record, nullptr, count, 0}, kTransportRetryMs);
}

// Recalls the party from the ship now targeted, not from every ship boarded. The boarding still
// under way is cancelled so that marines are not sent out while others come home.
void marinesStartRecall(Resource* security)
{
    Ship* ship = security != nullptr ? security->ship : nullptr;
    BoardingParty* record = shipGetMarineRecord(ship);
    if (ship == nullptr || record == nullptr || ship->targetKind != 1 || ship->targetShip == nullptr) {
        return;
    }
    BoardingParty* party = shipFindBoardingParty(ship, ship->targetShip);
    // A pending event on the party means that its recall is already running.
    if (party == nullptr || party->transportEvent != nullptr) {
        return;
    }
    cancel_event(record->transportEvent);
    schedule_step(TransportStep{ship->targetShip, ship, party, nullptr, PeopleGetQuantity(party->group, kPeopleAll), 1},
                  kTransportRetryMs);
}

// Stops a boarding only; a recall's event hangs on the party aboard. The queued step is edited in
// place: with a shield down it must still fire to raise it, and otherwise it is removed.
void marinesCancelTransport(Resource* security)
{
    BoardingParty* record = shipGetMarineRecord(security != nullptr ? security->ship : nullptr);
    if (record == nullptr || record->transportEvent == nullptr) {
        return;
    }
    auto* step = static_cast<TransportStep*>(record->transportEvent->data);
    step->remaining = 0;
    if (step->loweredShield == nullptr) {
        cancel_event(record->transportEvent);
    }
}

// Hands the ship to the party's sender: a quarter of the healthy crew die, rounded down (10 lose
// 2), and the party replaces the ship's own marines.
void boardingCaptureShip(Ship* boarded, BoardingParty* party)
{
    if (boarded == nullptr || party == nullptr) {
        return;
    }
    Ship* a = party->ship;
    if (boarded->crew != nullptr) {
        PeopleTransfer(boarded->crew, kPeopleHealthy, kPeopleDead, healthy(boarded->crew) / 4);
    }
    PeopleGroup* marines = shipGetMarines(boarded);
    if (marines == nullptr) {
        // A ship that never had marines gets a record now, so that the captors have somewhere to
        // live; without a Security system there is none.
        BoardingParty* record = marinesNewRecord(boarded->security);
        marines = record != nullptr ? record->group : nullptr;
    }
    if (marines != nullptr) {
        *marines = *party->group;
    }
    shipSetCaptured(boarded, 1);
    if (shipIsAlive(a) != 0) {
        shipAttachEscort(a, boarded);
    }
    // Must follow the copy into the ship's marines. Emptying the party keeps its people from being
    // counted twice and makes combat_turn drop it.
    PeopleSetQuantity(party->group, kPeopleAll, 0);
    shipCallBoardedCallbacks(boarded, a, static_cast<uint32_t>(healthy(marines)) | kBoardedCaptured);
}

// Frees the parties aboard this ship and its own marine record, with their pending events. Parties
// it sent elsewhere belong to the lists of the ships they boarded. The pointers are cleared, so a
// second call finds nothing.
void marinesFreeShip(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    boardingPartyFreeList(static_cast<BoardingParty*>(ship->boardingParties));
    ship->boardingParties = nullptr;
    // Found by name: the record is the Security system's even before the loader named it.
    Resource* security = ship->security != nullptr ? ship->security : shipFindResource(ship, "Security");
    if (security != nullptr && security->data.p != nullptr) {
        boardingPartyFree(static_cast<BoardingParty*>(security->data.p));
        security->data.p = nullptr;
    }
}
