// Collision response: what a contact found by the collision passes does to the ships' motion. It
// only leaves velocity and spin kicks and a recovery time in the agents; the next motion update
// applies them while the ship coasts.
#include <cmath>
#include <cstdint>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/motion/rmotion_internal.h"
#include "game/scene/objmgr.h"
#include "game/base/tracked.h"
#include "game/qvnet/session.h"
#include "game/qvnet/shipmsg.h"
#include "game/ship/ship.h"

using namespace rmotion;

namespace {

// A ship with this agent flag takes no velocity kick from another ship, whatever the two masses
// are. The rock and world object paths do not look at it.
constexpr uint32_t kImmovable = RShipAI::kImmovable;
constexpr double kHeavierRatio = 20.0;
constexpr double kImmovableFactor = 1e6;
// Floor for a rock's mass, so that even a very light ship meets something that practically does
// not move.
constexpr double kLeastRockMass = 1e30;
constexpr double kLeastMass = 1e-30;
// The share of a contact's kicks between a ship of this machine and one of another machine.
constexpr double kNetCollisionScale = 0.6;

// Snapshot of one sphere for the impulse: position and velocity in world axes, with the
// orientation needed to turn its kicks back into its own axes.
struct Body {
    RVector P;
    RVector W;
    RMatrix M;
    double r = 0.0;
    double m = 0.0;
};

Body ShipBody(const Ship* ship)
{
    Body b;
    b.P = ModelPosition(ship);
    b.M = ModelOrientation(ship);
    // The model keeps its velocity in its own axes. Both bodies must be in world axes before their
    // velocities can be subtracted.
    b.W = ToWorld(b.M, ModelLocalVelocity(ship));
    b.r = ship->radius;
    b.m = ship->mass;
    return b;
}

struct Kicks {
    RVector dvA;
    RVector dwA;
    RVector dvB;
    RVector dwB;
};

Kicks Impulse(const Body& a, const Body& b)
{
    Kicks k;
    CollisionImpulse(a.P, a.W, a.M, a.r, a.m, b.P, b.W, b.M, b.r, b.m, k.dvA, k.dwA, k.dvB, k.dwB);
    return k;
}

// Adds to the agent's pending kicks, so several contacts before the next motion update sum up.
// Both vectors must already be in the ship's own axes.
void Kick(Ship* ship, const RVector& dv, const RVector& dw)
{
    RShipAI* ai = GetShipAI(ship);
    ai->velocityImpulse += dv;
    ai->spinImpulse += dw;
}

// Sets the time rather than adding to it: at least 3 seconds, and 4 for a kick of 500.
void StartRecovery(Ship* ship, double dv)
{
    GetShipAI(ship)->recoveryTime = 3.0 + 0.002 * dv;
}

void DumpActivePlan(Ship* ship)
{
    const RPlanner* planner = GetShipAI(ship)->Planner();
    if (planner != nullptr && planner->Root() != nullptr) {
        planner->Root()->PrintActive();
    }
}

}  // namespace

void CollisionImpulse(const RVector& PA, const RVector& WA, const RMatrix& MA, double rA, double mA,
                      const RVector& PB, const RVector& WB, const RMatrix& MB, double rB, double mB, RVector& dvA,
                      RVector& dwA, RVector& dvB, RVector& dwB)
{
    // A mass that is not positive would divide by zero below; it counts as the least mass.
    mA = mA > 0.0 ? mA : kLeastMass;
    mB = mB > 0.0 ? mB : kLeastMass;
    const double s = 1.0 / (mA + mB);
    // The contact is solved relative to the common centre of mass, where the two momenta are
    // opposite. One approach test on A's direction therefore covers both bodies.
    const RVector Vcm = (WA * mA + WB * mB) * s;
    RVector n = PB - PA;
    const double d = RVector::Length(n);
    if (d != 0.0) {
        n.Normalize();
    }
    // Cleared before the first return, so every path leaves defined kicks.
    dvA = dwA = dvB = dwB = RVector();
    if (d == 0.0) {
        // Coincident centres give no contact direction. Bodies moving alike would stay stuck, so
        // they are parted along world Y at 10 each; with differing velocities they part by
        // themselves and get no kick.
        if (WA.x == WB.x && WA.y == WB.y && WA.z == WB.z) {
            dvA = ToLocal(MA, RVector(0.0, 10.0, 0.0));
            dvB = ToLocal(MB, RVector(0.0, -10.0, 0.0));
        }
        return;
    }
    RVector uA = WA - Vcm;
    const double sA = RVector::Length(uA);
    uA.Normalize();
    RVector uB = WB - Vcm;
    const double sB = RVector::Length(uB);
    uB.Normalize();

    if (!(Dot(n, uA) > 0.0)) {
        // Overlapping but not approaching: push apart, the heavier body the faster.
        const double sepA = 0.1 * (rA + rB) * mA * s;
        const double sepB = 0.1 * (rA + rB) * mB * s;
        if (sA == 0.0) {
            if (sB == 0.0) {
                uB = RVector(0.0, 0.0, 1.0);
            }
            uA = -uB;
        } else if (sB == 0.0) {
            uB = -uA;
        }
        // Only the missing speed is added. With equal masses and radii of 100 each, the wanted
        // speed is 0.1 × 200 × 0.5 = 10, so a body already leaving at 4 gains 6, and one at 12
        // gains nothing.
        if (sA < sepA) {
            dvA = ToLocal(MA, uA * (sepA - sA));
        }
        if (sB < sepB) {
            dvB = ToLocal(MB, uB * (sepB - sB));
        }
        return;
    }

    const RVector t = PerpendicularUnit(n, uA);
    const RVector axis = RVector::Cross(n, t);
    double theta = SafeAcos(Dot(n, uA));
    theta = theta < kRHalfPi ? theta : kRHalfPi;
    // The bodies swap rotated directions below: A leaves along B's and B along A's. Head-on, theta
    // is 0 and A goes straight back; at a grazing 90 degrees the half turn leaves A on its old
    // course.
    const RVector rotA = RotateAboutAxis(uA, axis, -2.0 * theta);
    const RVector rotB = RotateAboutAxis(uB, axis, -2.0 * theta);
    const double E = 0.5 * (mA * sA * sA + mB * sB * sB);
    // Half of the energy is given up at once, and the more grazing the hit, the more of the rest
    // goes to spin. Head-on, k is √0.5, about 0.71; at 90 degrees loss is H / 8 and k about 0.66.
    const double H = E / 2.0;
    const double loss = H * (theta / kRPi) * 0.25;
    const double k = std::sqrt((H - loss) / E);
    const RVector WA2 = rotB * (k * sA) + Vcm;
    const RVector WB2 = rotA * (k * sB) + Vcm;
    RVector spinA;
    RVector spinB;
    // A body without a positive radius has no moment of inertia to spin with.
    if (loss > 0.0) {
        if (rA > 0.0) {
            // Spin rate of a solid sphere, with inertia 0.4·m·r², whose rotational energy equals
            // loss. Only a quarter of it is passed on as the kick.
            spinA = axis * -std::sqrt(2.0 * loss / (0.4 * mA * rA * rA));
        }
        if (rB > 0.0) {
            spinB = axis * -std::sqrt(2.0 * loss / (0.4 * mB * rB * rB));
        }
    }
    dvA = ToLocal(MA, WA2 - WA);
    dwA = ToLocal(MA, spinA) * 0.25;
    dvB = ToLocal(MB, WB2 - WB);
    dwB = ToLocal(MB, spinB) * 0.25;
}

void ShipCollisionResponse(Ship* a, Ship* b, double& dvA, double& dvB)
{
    Body A = ShipBody(a);
    Body B = ShipBody(b);
    if (!(A.m > 0.0)) {
        debugPrintf("Ship %s has zero mass!", a->name);
    }
    if (!(A.r > 0.0)) {
        debugPrintf("Ship %s has zero radius!", a->name);
    }
    if (!(B.m > 0.0)) {
        debugPrintf("Ship %s has zero mass!", b->name);
    }
    if (!(B.r > 0.0)) {
        debugPrintf("Ship %s has zero radius!", b->name);
    }
    // CollisionImpulse corrects only its own copies of the masses, so the ones compared and scaled
    // below are corrected here too.
    A.m = A.m > 0.0 ? A.m : kLeastMass;
    B.m = B.m > 0.0 ? B.m : kLeastMass;
    Kicks k = Impulse(A, B);
    RShipAI* aiA = GetShipAI(a);
    RShipAI* aiB = GetShipAI(b);
    // A much heavier or immovable ship stands like a wall: the other bounces off it.
    if ((aiA->flags & kImmovable) != 0 || A.m > kHeavierRatio * B.m) {
        // Masses of 2100 and 100 pass the 20 to 1 test, and the impulse is solved again with A at
        // 1e8. A is tested first, so of two immovable ships A is the one that stands.
        A.m = A.m > kImmovableFactor * B.m ? A.m : kImmovableFactor * B.m;
        k = Impulse(A, B);
        // Even a huge mass would leave a small velocity kick, so it is cleared outright; the spin
        // kick stays.
        k.dvA = RVector();
    } else if ((aiB->flags & kImmovable) != 0 || B.m > kHeavierRatio * A.m) {
        B.m = B.m > kImmovableFactor * A.m ? B.m : kImmovableFactor * A.m;
        k = Impulse(A, B);
        k.dvB = RVector();
    }
    // A contact between a ship of this machine and one of another is softened while the network
    // damps collisions, as the tractor beams between them are: both sides answer it.
    if (netIsMultiplayer() != 0 && (netIsRemoteShip(a) != 0) != (netIsRemoteShip(b) != 0) &&
        netCollisionDampingEnabled()) {
        k.dvA = RVector::Scaled(k.dvA, kNetCollisionScale);
        k.dwA = RVector::Scaled(k.dwA, kNetCollisionScale);
        k.dvB = RVector::Scaled(k.dvB, kNetCollisionScale);
        k.dwB = RVector::Scaled(k.dwB, kNetCollisionScale);
    }
    Kick(a, k.dvA, k.dwA);
    Kick(b, k.dvB, k.dwB);
    // Measured after the softening, so the caller and the recovery time see the reduced kick: 100
    // becomes 60, which gives 3.12 seconds. A ship that stood like a wall still recovers for 3.
    dvA = RVector::Length(k.dvA);
    dvB = RVector::Length(k.dvB);
    StartRecovery(a, dvA);
    StartRecovery(b, dvB);
    debugPrintf("COLLISION for %s and %s\n", a->name, b->name);
    debugPrintf("%s doing:\n", a->name);
    DumpActivePlan(a);
    debugPrintf("%s doing:\n", b->name);
    DumpActivePlan(b);
    debugPrintf("END OF COLLISION PLAN DUMP.");
}

void ShipBodyCollisionResponse(Ship* ship, const float* rockPosition, const float* rockVelocity, double rockRadius,
                               double& dv)
{
    Body A = ShipBody(ship);
    A.m = A.m > 0.0 ? A.m : kLeastMass;
    Body rock;
    rock.P.FromFloats(rockPosition);
    rock.W.FromFloats(rockVelocity);
    // The orientation only turns the rock's own kicks, which are dropped, so any would do.
    rock.M = RMatrix::Identity();
    rock.r = rockRadius;
    rock.m = kImmovableFactor * A.m > kLeastRockMass ? kImmovableFactor * A.m : kLeastRockMass;
    const Kicks k = Impulse(A, rock);
    Kick(ship, k.dvA, k.dwA);
    dv = RVector::Length(k.dvA);
    StartRecovery(ship, dv);
}

void ShipObjectCollisionResponse(Ship* ship, WorldObject* object, double& dv)
{
    // Without an object or its model there is no kick and no recovery, and the caller reads 0.
    dv = 0.0;
    const Object3D* model = object != nullptr ? objmgrGetObject3D(object) : nullptr;
    if (model == nullptr) {
        return;
    }
    const Body A = ShipBody(ship);
    Body B;
    B.P = RVector(model->position.x, model->position.y, model->position.z);
    B.M.FromFloats(&model->orientation.m[0][0]);
    B.W = ToWorld(B.M, RVector(model->localVelocity.x, model->localVelocity.y, model->localVelocity.z));
    B.r = object->collisionRadius;
    B.m = object->collisionMass;
    const Kicks k = Impulse(A, B);
    // Only the ship is kicked; the object's share in k is dropped. Its mass still counts, so a
    // light object deflects the ship less than a heavy one.
    Kick(ship, k.dvA, k.dwA);
    debugPrintf("COLLISION for %s\n", ship->name);
    DumpActivePlan(ship);
    dv = RVector::Length(k.dvA);
    StartRecovery(ship, dv);
}
