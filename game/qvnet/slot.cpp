/*
 * Steps and checks the choices of a player slot: race, ship, team and escort. Race and ship are
 * indexes into the lists of the agreed settings, and SlotChooseRaceAndShip settles both after a
 * race change by searching for a ship within the point budget. A changed ship or race ends in
 * SlotResetConfigurationKeepName, so that the configuration matches the new class. Team and escort
 * in turn feed SlotRunsLocally, which decides whether this machine runs a computer slot, and
 * SlotController turns the answer into a player id.
 */
#include "game/qvnet/slot.h"

#include "game/qvnet/lobby.h"
#include "game/qvnet/netsession.h"
#include "game/qvnet/settings.h"

namespace {

constexpr const char* kRaceNames[kNetRaces] = {"Tarvesh", "Orisant", "Sevrani", "Vask", "Quessan", "Pelloran",
                                               "Non-Aligned"};

// A maximum of -1 means no limit; otherwise a cost equal to the maximum still passes, so with 500
// a ship of 500 is accepted and one of 501 is not. Both indexes must already be in range.
bool affordable(const GameSettings& settings, int race, int ship)
{
    const int32_t max = settings.maxShipPoints;
    return max == -1 || settings.ships[race][static_cast<size_t>(ship)].cost <= max;
}

// An unknown race counts zero ships, so the loop does not run and the answer is -1, the same as
// for a race whose ships all cost too much.
int firstAffordable(int race)
{
    const GameSettings& settings = lobbyAgreedSettings();
    const int n = RaceShipCount(race);
    for (int k = 0; k < n; ++k) {
        if (affordable(settings, race, k)) {
            return k;
        }
    }
    return -1;
}

}  // namespace

const char* RaceName(int race)
{
    return race >= 0 && race < kNetRaces ? kRaceNames[race] : "";
}

const char* SlotRaceName(int i)
{
    return RaceName(SlotRace(i));
}

int RaceShipCount(int race)
{
    if (race < 0 || race >= kNetRaces) {
        return 0;
    }
    return static_cast<int>(lobbyAgreedSettings().ships[race].size());
}

const char* SlotShipClassName(int i)
{
    const int race = SlotRace(i);
    const int ship = SlotShip(i);
    if (ship < 0 || ship >= RaceShipCount(race)) {
        return "";
    }
    return lobbyAgreedSettings().ships[race][static_cast<size_t>(ship)].name.c_str();
}

int SlotFirstAffordableShip(int i)
{
    return firstAffordable(SlotRace(i));
}

bool SlotChooseRaceAndShip(int i, int previousRace)
{
    PlayerSlot* slot = netSlot(i);
    if (slot == nullptr) {
        return false;
    }
    // SlotNextRace has already changed the race when it calls, so it passes the old one; -1 stands
    // for the race the slot holds now.
    if (previousRace == -1) {
        previousRace = slot->race;
    }
    const int shipBefore = slot->ship;
    if (slot->race < 0 || slot->race >= kNetRaces) {
        slot->race = 0;
    }
    // The search goes round the races once. From race 5 it tries 5, 6, 0 and so on up to 4; back
    // at 5 with nothing affordable, the race stays and the ship becomes 0.
    const int start = slot->race;
    for (;;) {
        const int k = firstAffordable(slot->race);
        if (k >= 0) {
            slot->ship = static_cast<int16_t>(k);
            break;
        }
        slot->race = static_cast<int16_t>((slot->race + 1) % kNetRaces);
        if (slot->race == start) {
            slot->ship = 0;
            break;
        }
    }
    if (slot->ship == shipBefore && slot->race == previousRace) {
        return false;
    }
    SlotResetConfigurationKeepName(i);
    return true;
}

void SlotNextRace(int i)
{
    PlayerSlot* slot = netSlot(i);
    if (slot == nullptr) {
        return;
    }
    const int before = slot->race;
    // May step to kNetRaces, one past the last race; SlotChooseRaceAndShip turns that into race 0
    // before it is used as an index.
    slot->race = static_cast<int16_t>(slot->race + 1);
    SlotChooseRaceAndShip(i, before);
}

void SlotNextShip(int i)
{
    PlayerSlot* slot = netSlot(i);
    if (slot == nullptr) {
        return;
    }
    const int n = RaceShipCount(slot->race);
    const int next = n > 0 ? (slot->ship + 1) % n : 0;
    // With a single ship the step lands on the same index, and the configuration is left alone.
    if (next != slot->ship) {
        slot->ship = static_cast<int16_t>(next);
        SlotResetConfigurationKeepName(i);
    }
}

void SlotSetShip(int i, int ship)
{
    PlayerSlot* slot = netSlot(i);
    if (slot == nullptr || ship == slot->ship) {
        return;
    }
    // An index outside the race's list falls back to ship 0.
    slot->ship = static_cast<int16_t>(ship >= 0 && ship < RaceShipCount(slot->race) ? ship : 0);
    SlotResetConfigurationKeepName(i);
}

void SlotNextTeam(int i)
{
    PlayerSlot* slot = netSlot(i);
    if (slot != nullptr) {
        slot->team = static_cast<int16_t>((slot->team + 1) % kNetSlots);
    }
}

bool SlotHasEscortTarget(int i)
{
    if (SlotState(i) != kSlotComputer) {
        return false;
    }
    for (int h = 0; h < kNetSlots; ++h) {
        if (SlotState(h) == kSlotHuman && SlotTeam(h) == SlotTeam(i)) {
            return true;
        }
    }
    return false;
}

bool SlotEscortValid(int i)
{
    const int e = SlotEscortedSlot(i);
    return e != -1 && SlotValid(e) && SlotState(e) == kSlotHuman && SlotTeam(e) == SlotTeam(i);
}

void SlotNextEscort(int i)
{
    PlayerSlot* slot = netSlot(i);
    if (slot == nullptr || !SlotHasEscortTarget(i)) {
        return;
    }
    // A human of the team exists, so the search ends within one round.
    int e = slot->escortedSlot;
    for (int n = 0; n <= kNetSlots; ++n) {
        // An escort of -1 or out of range makes the search start at slot 0; otherwise it starts
        // behind the current one and may come round to it again.
        e = e < -1 || e >= kNetSlots ? 0 : (e + 1) % kNetSlots;
        if (SlotState(e) == kSlotHuman && SlotTeam(e) == slot->team) {
            slot->escortedSlot = static_cast<int16_t>(e);
            return;
        }
    }
}

// A computer slot runs on the machine of the team mate it escorts. Without any human on its team
// it falls to the host.
bool SlotRunsLocally(int i)
{
    const int local = LocalPlayerId();
    switch (SlotState(i)) {
    case kSlotHuman:
        return i == local;
    case kSlotComputer:
        if (SlotsOnSameTeam(i, local) && SlotEscortedSlot(i) == local) {
            return true;
        }
        if (IsHost()) {
            for (int h = 0; h < kNetSlots; ++h) {
                if (SlotState(h) == kSlotHuman && SlotTeam(h) == SlotTeam(i)) {
                    return false;
                }
            }
            return true;
        }
        return false;
    default:
        return false;
    }
}

int SlotController(int i)
{
    switch (SlotState(i)) {
    case kSlotHuman:
        return i;
    case kSlotComputer:
        if (SlotRunsLocally(i)) {
            return LocalPlayerId();
        }
        return SlotEscortValid(i) ? SlotEscortedSlot(i) : 0;
    default:
        return -1;
    }
}

void SlotResetConfiguration(int i)
{
    ShipConfiguration* config = SlotConfiguration(i);
    if (config == nullptr) {
        return;
    }
    config->reset(true);
    config->setName(SlotName(i));
    config->applyShipDefaults(SlotShipClassName(i));
}

void SlotResetConfigurationKeepName(int i)
{
    ShipConfiguration* config = SlotConfiguration(i);
    if (config == nullptr) {
        return;
    }
    config->reset(false);
    config->applyShipDefaults(SlotShipClassName(i));
}
