// Escort formation slots: each escorting ship holds one numbered slot in its leader's list
// (ascending by number); the slots of a leader lie evenly on a ring behind it. The AI's formation
// processes fly each escort to its slot's offset; AI orders, scripts, boarding and the network
// attach and detach escorts, and freeing a ship or making it a hulk detaches it.
#pragma once

struct Ship;

struct EscortSlot {
    Ship* escort;
    Ship* leader;
    float offset[3];  // in the leader's axes: x, y across, z along its forward axis
    int number;       // 0-based; an attach takes the smallest free number
    EscortSlot* next;
    EscortSlot* prev;
};

// Puts the escort into the leader's formation (it takes the leader's team); the slot, or null when
// either ship is not alive. An escort already flying for this leader keeps its slot; one flying
// for another leader leaves that formation first.
EscortSlot* shipAttachEscort(Ship* leader, Ship* escort);
// Takes the ship out of its leader's formation, re-spaces the rest and clears the ship's AI-on and
// AI-flies bits; quiet leaves the network peers untold. 0 when it had no slot, else 1.
int shipDetachEscort(Ship* ship, int quiet);
// The leader of the ship's slot; null for a ship without a slot.
Ship* shipGetEscortLeader(const Ship* ship);
// The ship's own slot, or null.
EscortSlot* shipGetEscortSlot(const Ship* ship);
// The first slot of the ship's own escorts (then through next), or null.
EscortSlot* shipGetEscorts(const Ship* leader);
// Recomputes the offsets of all the leader's slots on the ring behind it.
void shipSpaceEscorts(Ship* leader);
// Detaches the ship from its leader and every escort of its own (freeing and hulks).
void shipDetachAllEscorts(Ship* ship);
