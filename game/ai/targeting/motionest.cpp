/*
 * Estimates a ship's motion from its stored history, decides which of two ships steps first in the
 * ship pass, and advances a pose by one limited step. The estimates divide changes of position and
 * orientation by the frame times kept with the history. The order question rests on placeOf and
 * has two forms that must agree: a walk over the listed ships, and ShipPassOrder, which walks the
 * chain once and falls back on the other form when too many ships tow.
 */
#include "game/ai/targeting/motionest.h"

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/qvnet/session.h"
#include "game/ship/ship.h"
#include "game/ship/ship_listed.h"

#include <cmath>

namespace {

RMatrix fromRowMajor(const float* m)
{
    RMatrix out;
    for (int i = 0; i < 3; ++i) {
        out.row[i] = RVector(m[i * 3], m[i * 3 + 1], m[i * 3 + 2]);
    }
    return out;
}

// Uses the limit's magnitude, so a limit of -5 works like 5: 7 gives 5 and -7 gives -5.
double clampMagnitude(double v, double limit)
{
    const double l = std::fabs(limit);
    return v > l ? l : (v < -l ? -l : v);
}

RVector clamped(const RVector& v, const RVector& limit)
{
    return RVector(clampMagnitude(v.x, limit.x), clampMagnitude(v.y, limit.y), clampMagnitude(v.z, limit.z));
}

// The ship that takes its step at s's place in the ship pass: the ship s tows, else s when no
// ship tows it, else none.
const Ship* placeOf(const Ship* s)
{
    if (s->tractorTarget != nullptr) {
        return s->tractorTarget;
    }
    return s->tractoredBy == nullptr ? s : nullptr;
}

}  // namespace

void GetShipMotionVectors(const Ship* ship, RVector* worldVelocity, RVector* localVelocity, RVector* acceleration,
                          RVector* angularVelocity)
{
    const RVector zero(0.0, 0.0, 0.0);
    *worldVelocity = *localVelocity = *acceleration = *angularVelocity = zero;
    if (ship == nullptr || ship->model == nullptr) {
        return;
    }
    const Object3D* model = ship->model;
    const RMatrix R = ShipOrientation(ship);
    const RVector stored(model->localVelocity.x, model->localVelocity.y, model->localVelocity.z);
    if (netIsMultiplayer() != 0 && netIsRemoteShip(ship) != 0) {
        *worldVelocity = RMatrix::Transform(R, stored);
        *localVelocity = stored;
        *acceleration = RVector(model->acceleration.x, model->acceleration.y, model->acceleration.z);
        *angularVelocity = RVector::FromArray(ship->angularVelocity);
        return;
    }
    const double tA = ship->historyFrameMs[1] * 0.001;
    const double tB = ship->historyFrameMs[0] * 0.001;
    // With no frame time for the last step there is nothing to divide by: the stored velocity is
    // used, and acceleration and turning rate stay zero.
    if (tA <= 0.0) {
        *worldVelocity = RMatrix::Transform(R, stored);
        *localVelocity = stored;
        return;
    }
    const RVector p2 = RVector::FromArray(ship->historyPosition[0]);
    const RVector p1 = RVector::FromArray(ship->historyPosition[1]);
    const RMatrix M1 = fromRowMajor(ship->historyOrientation[1]);
    // Moving 3 units in 0.05 s gives 60 units a second. The turning rate is found the same way,
    // from the turn between the previous orientation M1 and R.
    const RVector V = RVector::Divided(RVector::Difference(ShipPosition(ship), p1), tA);
    *worldVelocity = V;
    *localVelocity = R.RowTimes(V);
    *angularVelocity = RVector::Divided(RotationVectorFromMatrix(M1.TransposeProduct(R)), tA);
    // The older velocity is expressed in the axes of M1 and the newer one in those of R, so the
    // difference is between two velocities in ship axes. Without a second frame time the
    // acceleration stays zero.
    if (tB > 0.0) {
        const RVector older = RVector::Divided(M1.RowTimes(RVector::Difference(p1, p2)), tB);
        *acceleration = RVector::Divided(RVector::Difference(*localVelocity, older), tA);
    }
}

// Only the first place of each ship counts: meeting b first settles the answer as 0, while meeting
// a first leaves it open until b turns up. If either has no place in the list, the answer is 0.
int IsShipUpdatedBefore(const Ship* a, const Ship* b)
{
    const Ship* observer = shipGetObserver();
    if (observer != nullptr && a == observer) {
        return 0;
    }
    if (observer != nullptr && b == observer) {
        return 1;
    }
    // The list's array rather than its chain: the links are read one after another, while the
    // array's ships are fetched side by side.
    int count = 0;
    Ship* const* listed = shipListed(&count);
    bool metA = false;
    bool metB = false;
    for (int i = 0; i < count; ++i) {
        const Ship* place = placeOf(listed[i]);
        if (place == nullptr) {
            continue;
        }
        if (place == a) {
            if (metB) {
                return 0;
            }
            metA = true;
        } else if (place == b) {
            if (metA) {
                return 1;
            }
            metB = true;
        }
    }
    return 0;
}

ShipPassOrder::ShipPassOrder(const Ship* ship) : ship_(ship), observer_(shipGetObserver())
{
    int index = 0;
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s), ++index) {
        if (shipPlace_ < 0 && placeOf(s) == ship) {
            shipPlace_ = index;
        }
        // The count goes on past kMaxTowers although nothing more is stored; that is how
        // UpdatedBefore knows the arrays are incomplete.
        if (s->tractorTarget != nullptr) {
            if (towerCount_ < kMaxTowers) {
                towerIndex_[towerCount_] = index;
                towed_[towerCount_] = s->tractorTarget;
            }
            ++towerCount_;
        }
    }
}

int ShipPassOrder::UpdatedBefore(const Ship* other, int index) const
{
    if (towerCount_ > kMaxTowers) {
        return IsShipUpdatedBefore(ship_, other);
    }
    if (observer_ != nullptr && ship_ == observer_) {
        return 0;
    }
    if (observer_ != nullptr && other == observer_) {
        return 1;
    }
    if (other == ship_ || shipPlace_ < 0) {
        return 0;
    }
    // The first place of other: its own index when it neither tows nor is towed, else the
    // first ship towing it.
    int place = placeOf(other) == other ? index : -1;
    // Tower indices rise, so the first match is the earliest place. With ship_ at place 2 and
    // other listed at 5 but towed by the ship at 1, place becomes 1 and the answer is 0.
    for (int i = 0; i < towerCount_ && (place < 0 || towerIndex_[i] < place); ++i) {
        if (towed_[i] == other) {
            place = towerIndex_[i];
        }
    }
    return place > shipPlace_ ? 1 : 0;
}

void IntegrateLimitedMotion(RVector& position, RVector& velocity, RMatrix& orientation, RVector& angularVelocity,
                            const RVector& acceleration, const RVector& angularAcceleration, const MotionLimits& limits,
                            double dt)
{
    // Order matters: the new orientation, not the old one, turns the new velocity into the world.
    // With velocity 9, limit 10, acceleration clamped to 20 and dt 0.1, the sum 11 is cut to 10
    // and the step covers 1 unit.
    const RVector turn = clamped(angularAcceleration, limits.angularAcceleration);
    angularVelocity = clamped(RVector::Sum(angularVelocity, RVector::Scaled(turn, dt)), limits.angularVelocity);
    orientation = RMatrix::Product(orientation, RotationMatrixFromVector(RVector::Scaled(angularVelocity, dt)));
    const RVector push = clamped(acceleration, limits.acceleration);
    velocity = clamped(RVector::Sum(velocity, RVector::Scaled(push, dt)), limits.velocity);
    position = RVector::Sum(position, RVector::Scaled(RMatrix::Transform(orientation, velocity), dt));
}
