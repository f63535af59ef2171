/*
 * Maintains the escort formations as a doubly linked list of slots per leader, sorted by slot
 * number. The leader holds the head and a count, and each escort points back to its own slot;
 * these three must change together. Attaching fills the first gap in the numbering, detaching
 * unlinks and frees the slot, and both lead to a new spacing of the ring. The network is told of
 * each change made through the attach and detach calls, and a detached ship loses its AI-on and
 * AI-flies bits.
 */
#include "game/ship/escort.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/ai/core/rshipai.h"
#include "game/qvnet/boardmsg.h"
#include "game/qvnet/session.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"

namespace {

EscortSlot* first_of(const Ship* leader)
{
    return static_cast<EscortSlot*>(leader->escortsFirst);
}

// Unlinks and frees the ship's slot and lowers the leader's count; the leader, or null.
Ship* unlink_slot(Ship* ship)
{
    auto* slot = static_cast<EscortSlot*>(ship->escortSlot);
    if (slot == nullptr) {
        return nullptr;
    }
    Ship* leader = slot->leader;
    ship->escortSlot = nullptr;
    // A slot without a predecessor is the head, so the leader's own pointer has to move on
    // instead.
    if (slot->prev != nullptr) {
        slot->prev->next = slot->next;
    } else if (leader != nullptr) {
        leader->escortsFirst = slot->next;
    }
    if (slot->next != nullptr) {
        slot->next->prev = slot->prev;
    }
    std::free(slot);
    if (leader != nullptr) {
        // The count must drop before the spacing, which divides the full circle by it.
        --leader->escortCount;
        shipSpaceEscorts(leader);
    }
    return leader;
}

}  // namespace

EscortSlot* shipAttachEscort(Ship* leader, Ship* escort)
{
    if (shipIsAlive(leader) == 0 || shipIsAlive(escort) == 0 || leader == escort) {
        return nullptr;
    }
    shipSetTeam(escort, leader->team);
    if (auto* own = static_cast<EscortSlot*>(escort->escortSlot); own != nullptr) {
        // A repeated attach to the same leader changes nothing but the team, set just above.
        if (own->leader == leader) {
            return own;
        }
        unlink_slot(escort);
        ClearShipAIFlags(escort, kShipAIOn | kShipAIFlies);
    }
    auto* slot = static_cast<EscortSlot*>(std::calloc(1, sizeof(EscortSlot)));
    if (slot == nullptr) {
        return nullptr;
    }
    // The first gap in the numbering, else one past the last slot.
    int n = 0;
    EscortSlot* before = first_of(leader);
    EscortSlot* last = nullptr;
    // The list is sorted, so the walk goes on while the numbers leave no gap. With slots 0, 1 and
    // 3 it stops before 3 with n = 2, and the new slot goes between 1 and 3.
    while (before != nullptr && before->number <= n) {
        ++n;
        last = before;
        before = before->next;
    }
    slot->escort = escort;
    slot->leader = leader;
    slot->number = n;
    slot->next = before;
    slot->prev = last;
    if (last != nullptr) {
        last->next = slot;
    } else {
        leader->escortsFirst = slot;
    }
    if (before != nullptr) {
        before->prev = slot;
    }
    shipSetTeam(escort, leader->team);
    ++leader->escortCount;
    escort->escortSlot = slot;
    netSendEscortAttach(leader, escort);
    // A leader owned elsewhere gets its formation from its owner.
    if (netIsMultiplayer() == 0 || netIsRemoteShip(leader) == 0) {
        shipSpaceEscorts(leader);
    }
    return slot;
}

int shipDetachEscort(Ship* ship, int)
{
    if (ship == nullptr || ship->escortSlot == nullptr) {
        return 0;
    }
    unlink_slot(ship);
    netSendEscortDetach(ship);
    ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    return 1;
}

Ship* shipGetEscortLeader(const Ship* ship)
{
    const auto* slot = ship != nullptr ? static_cast<const EscortSlot*>(ship->escortSlot) : nullptr;
    return slot != nullptr ? slot->leader : nullptr;
}

EscortSlot* shipGetEscortSlot(const Ship* ship)
{
    return ship != nullptr ? static_cast<EscortSlot*>(ship->escortSlot) : nullptr;
}

EscortSlot* shipGetEscorts(const Ship* leader)
{
    return leader != nullptr ? first_of(leader) : nullptr;
}

void shipSpaceEscorts(Ship* leader)
{
    EscortSlot* first = leader != nullptr ? first_of(leader) : nullptr;
    if (first == nullptr || leader->escortCount <= 0) {
        return;
    }
    float m = first->escort != nullptr ? first->escort->radius : 0.0f;
    for (const EscortSlot* s = first; s != nullptr; s = s->next) {
        if (s->escort != nullptr) {
            m = std::max(m, s->escort->radius);
        }
    }
    const float r = leader->radius;
    // The ring widens with the largest escort, and the first term takes over once that radius m
    // exceeds 250. For r = 100 and m = 50 the choice is between 2200 and 600, so the ring is 600
    // and lies 650 behind.
    const float ring = std::min(r + 2.0f * m + 2000.0f, r + 10.0f * m);
    const float behind = -(r + m + 500.0f);
    const double step = 2.0 * M_PI / leader->escortCount;
    int g = 0;
    // The angle follows the place in the list rather than the slot number, so gaps in the
    // numbering leave no hole in the ring. Four escorts stand 90 degrees apart, the first on the x
    // axis.
    for (EscortSlot* s = first; s != nullptr; s = s->next, ++g) {
        const double angle = g * step;
        s->offset[0] = ring * static_cast<float>(std::cos(angle));
        s->offset[1] = ring * static_cast<float>(std::sin(angle));
        s->offset[2] = behind;
    }
}

void shipDetachAllEscorts(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    shipDetachEscort(ship, 1);
    // Each pass removes the head, so the loop ends only because every listed escort's escortSlot
    // points to its slot in this list.
    while (EscortSlot* s = first_of(ship)) {
        shipDetachEscort(s->escort, 1);
    }
}
