// Ship motion estimates: velocity, acceleration and turning rate by finite differences over the
// ship's three-sample motion history, the order in which the ship pass moves two ships, and one
// limited step of motion. No state; reads the ship record.
#pragma once

#include "game/ai/motion/rvector.h"

struct Ship;

// World velocity, velocity and acceleration in the ship's axes, and the angular velocity (axis
// times radians a second). A remote ship of a network game reports its stored values.
void GetShipMotionVectors(const Ship* ship, RVector* worldVelocity, RVector* localVelocity, RVector* acceleration,
                          RVector* angularVelocity);
// 1 when ship a takes its step in the frame's ship pass before ship b. A towed ship moves at its
// tower's place; the observer ship moves last.
int IsShipUpdatedBefore(const Ship* a, const Ship* b);

// IsShipUpdatedBefore(ship, other) for every other ship of the list, asked in list order: one
// walk of the ship list at the start instead of one for each question. The list and the tractor
// links must not change while it is in use.
class ShipPassOrder {
public:
    explicit ShipPassOrder(const Ship* ship);
    // other is the list's index-th ship (counting from 0).
    int UpdatedBefore(const Ship* other, int index) const;

private:
    static constexpr int kMaxTowers = 8;
    const Ship* ship_;
    const Ship* observer_;
    int shipPlace_ = -1;  // the first list index at which ship takes its step; -1 none
    // The towing ships: their list indices and the ships that take their step there.
    int towerCount_ = 0;  // past kMaxTowers: every question walks the list
    int towerIndex_[kMaxTowers] = {};
    const Ship* towed_[kMaxTowers] = {};
};

// Per-axis magnitudes that one step of motion keeps each quantity within.
struct MotionLimits {
    RVector angularAcceleration;
    RVector angularVelocity;
    RVector acceleration;
    RVector velocity;
};
// One step: the angular velocity grows by the clamped angular acceleration and is clamped, the
// orientation turns by it, the velocity (ship axes) grows by the clamped acceleration and is
// clamped, and the position moves by the turned velocity.
void IntegrateLimitedMotion(RVector& position, RVector& velocity, RMatrix& orientation, RVector& angularVelocity,
                            const RVector& acceleration, const RVector& angularAcceleration, const MotionLimits& limits,
                            double dt);
