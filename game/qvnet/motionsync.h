// Network motion synchronisation of one ship: what the owner last sent, what the other machines
// are thought to show, and the dead reckoning of a remote ship. Owned by the ship's agent.
#pragma once

#include <cstdint>

struct Ship;

class MotionSyncRecord {
public:
    // Takes a snapshot of the ship's present state.
    explicit MotionSyncRecord(Ship* ship);
    MotionSyncRecord(const MotionSyncRecord&) = delete;
    MotionSyncRecord& operator=(const MotionSyncRecord&) = delete;

    void Snapshot(Ship* ship);
    // Updates what the other machines are predicted to show of this machine's ship.
    void Refresh(Ship* ship);
    // A received state: position and velocity (ship axes), orientation and spin quaternions
    // (w, x, y, z), network time in ms.
    void ApplyReceived(Ship* ship, const float* position, const float* velocity, const float* orientation,
                       const float* spin, uint32_t time);
    // Moves a remote ship for the present frame.
    void DeadReckon(Ship* ship);
};

// 1 when the owner should send the ship's motion now.
int MotionSyncShouldSend(MotionSyncRecord* record, Ship* ship);
