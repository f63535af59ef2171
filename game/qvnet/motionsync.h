// Network motion synchronisation of one ship: what the owner last sent, what the other machines
// are thought to show, and the dead reckoning of a remote ship. Owned by the ship's agent.
#pragma once

#include <cstdint>

#include "game/ai/motion/rvector.h"
#include "game/qvnet/quaternion.h"

struct Ship;

// One timed motion state: world position, velocity in the ship's axes, orientation, the rotation
// made in one second, and the network time (ms) at which it holds.
struct MotionState {
    RVector position;
    RVector velocity;
    Quaternion orientation;
    Quaternion spin;
    uint32_t time = 0;
};

// Tuning, set at program start: seconds of blending after a message, the shortest and longest
// time between two messages of one ship, and the error at which a message goes out.
extern double MotionBlendTime;
extern double MotionMinSendInterval;
extern double MotionMaxSendInterval;
extern double MotionErrorThreshold;
// The tuning values back at their start values (a network game starts).
void motionSyncResetTuning();

class MotionSyncRecord {
public:
    // Takes a snapshot of the ship's present state; no blend is pending.
    explicit MotionSyncRecord(Ship* ship);
    MotionSyncRecord(const MotionSyncRecord&) = delete;
    MotionSyncRecord& operator=(const MotionSyncRecord&) = delete;

    void Snapshot(Ship* ship);
    // The state s predicted for network time t: turned by its spin, moved along its velocity
    // (the chord of the arc a turning ship flies) and drifted by gravity.
    static MotionState Extrapolate(const MotionState& s, Ship* ship, uint32_t t);
    // Updates what the other machines are predicted to show of this machine's ship.
    void Refresh(Ship* ship);
    // How far the ship's real motion is from what the other machines predict.
    double Error(Ship* ship) const;
    // A received state: position and velocity (ship axes) as sent, orientation and spin, network
    // time in ms (a time in the future counts as now).
    void ApplyReceived(Ship* ship, const float* position, const float* velocity, const Quaternion& orientation,
                       const Quaternion& spin, uint32_t time);
    // Moves a remote ship for the present frame.
    void DeadReckon(Ship* ship);

    MotionState shown;
    MotionState base;
    MotionState latest;
    uint32_t blendEnd = 0;
    // The length in ms of the blend that ends at blendEnd.
    uint32_t blendLength = 0;
    // Set for a copy of a ship just made from its owner's word: the first received state places
    // it outright (the owner may have set it facing elsewhere as it made it) rather than turning
    // and moving it there in flight.
    bool placeAtFirstState = false;

private:
    // Extrapolate with the gravity force already measured.
    static MotionState ExtrapolateUnder(const MotionState& s, Ship* ship, uint32_t t, const RVector& pull);
};

// The present motion state of a ship, at network time `time`.
MotionState ShipMotionState(const Ship* ship, uint32_t time);
// 1 when the owner should send the ship's motion now.
int MotionSyncShouldSend(MotionSyncRecord* record, Ship* ship);
// The blend of a toward b, f the part still to go: position along a quarter sine, velocity
// linearly, orientation and spin by slerp; the time of a.
MotionState BlendMotionStates(const MotionState& a, const MotionState& b, double f);
