#include "game/ai/tasks/avoidance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/object.h"
#include "game/base/frame.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_contact.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/targeting/motionest.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/plans/photonai.h"
#include "game/space/belt.h"
#include "game/ship/phaser.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_listed.h"
#include "game/ship/shot.h"

namespace {

constexpr int kMinLookAhead = 96;
constexpr double kLookAheadSeconds = 6.0;
constexpr double kShipSeparation = 1.8;  // times the sum of the radii
constexpr double kThreatSeparation = 1.8;  // times a beam's or shot's clearance
constexpr double kShipThreat = 30.0;
constexpr double kBraceSeconds = 0.45;
constexpr double kBraceThreat = 4.0;
constexpr double kHeadingCosine = 0.5;  // a beam or shot counts when it heads within 60 degrees
constexpr double kWarpReachSeconds = 40.0;
constexpr double kWarpClosingSeconds = 1.75;
constexpr double kContinuousBeamHazard = 10.0;
constexpr double kBoltHazard = 800.0;
constexpr double kShotMargin = 50.0;
constexpr int kWalkAhead = 4;  // ships a round of fetches ahead of the ship rule's walk

// Flags of ships no avoidance looks at (first and second word).
constexpr uint32_t kSkippedFlags = kShipCloaked | kShipHidden | 0x4000000u;
constexpr uint32_t kSkippedFlags2 = kShip2Suspended;

// A predicted path: the agent's, or for a ship without an agent its straight course at its present
// velocity (kept in one of two buffers, so two such paths can be compared).
struct PathView {
    const RVector* position = nullptr;
    const RVector* forward = nullptr;
    const double* length = nullptr;
    int count = 0;
};

struct StraightPath {
    RVector position[RShipAI::kPathCount];
    RVector forward[RShipAI::kPathCount];
    double length[RShipAI::kPathCount];
};

StraightPath g_straight[2];

double FrameSeconds()
{
    return SteeringFrameSeconds();
}

PathView PathOf(const Ship* ship, int buffer)
{
    PathView view;
    if (ship->ai != nullptr &&
        ship->ai->GetPredictedPath(&view.position, &view.forward, &view.length, &view.count) > 0) {
        return view;
    }
    StraightPath& s = g_straight[buffer];
    const double dt = FrameSeconds();
    const RVector step = RVector::Scaled(ShipWorldVelocity(ship), dt);
    const double stepLength = RVector::Length(step);
    RVector p = ShipPosition(ship);
    const RVector forward = ShipAxisZ(ship);
    for (int i = 0; i < RShipAI::kPathCount; ++i) {
        p = RVector::Sum(p, step);
        s.position[i] = p;
        s.forward[i] = forward;
        s.length[i] = stepLength * (i + 1);
    }
    return {s.position, s.forward, s.length, RShipAI::kPathCount};
}

// The number of steps PathOf gives, without working the path out.
int PathCountOf(const Ship* ship)
{
    return ship->ai != nullptr && ship->ai->pathCount > 0 ? ship->ai->pathCount : RShipAI::kPathCount;
}

bool WithinBox(const RVector& d, double reach)
{
    return std::fabs(d.x) <= reach && std::fabs(d.y) <= reach && std::fabs(d.z) <= reach;
}

bool HitTimerRuns(const Ship* ship)
{
    return ship->hitTimer > 0.0f;
}

uint32_t AgentFlags(const Ship* ship)
{
    return ship->ai != nullptr ? ship->ai->flags : 0u;
}

double ForwardSpeed(const Ship* ship)
{
    return ship->model != nullptr ? ship->model->localVelocity.z : 0.0;
}

// Ships that no rule avoids, whatever else holds.
bool SkippedAlways(const Ship* ship, const Ship* s, const Ship* camera)
{
    return s == ship || s == camera || (s->flags & kSkippedFlags) != 0 ||
           (s->flags2 & (kSkippedFlags2 | kShip2Celestial)) != 0;
}

// The celestial bodies met on the walk over the ship list, kept for the body rule that follows the
// ship rule; a system with more bodies than fit is walked again.
struct BodyList {
    static constexpr int kMax = 64;
    Ship* bodies[kMax];
    int count = 0;
    bool overflow = false;
};

// The ship rule's walk meets every ship of the list for every steering ship each frame: the
// position and top speed (ShipPosition, ShipMaxVelocity) are read in place there.
RVector ListedPosition(const Ship* s)
{
    const Object3D* model = s->model;
    return model != nullptr ? RVector(model->position.x, model->position.y, model->position.z) : RVector();
}

double ListedTopSpeed(const Ship* s)
{
    return s->impulse != nullptr ? s->impulse->output : 0.0;
}

// The ship rule over the ship list, in one walk that also gathers the bodies. Nothing here adds
// ships to the list or takes them from it.
void AvoidShips(Ship* ship, Ship* other, bool shipsToo, double so, const RVector& Vo, double T, BodyList& found,
                RVector& P, RVector& F)
{
    const RShipAI* agent = ship->ai;
    const RVector own = ShipPosition(ship);
    const Ship* camera = shipGetCameraShip();
    int listed = 0;
    Ship* const* ships = shipListed(&listed);
    for (int i = 0; i < listed; ++i) {
        // The walk reads three records a ship, each a miss of its own: a ship's record is fetched
        // two rounds ahead, its place and engine one round ahead.
        if (i + 2 * kWalkAhead < listed) {
            const Ship* later = ships[i + 2 * kWalkAhead];
            __builtin_prefetch(&later->flags);
            __builtin_prefetch(&later->radius);
        }
        if (i + kWalkAhead < listed) {
            const Ship* next = ships[i + kWalkAhead];
            if (next->model != nullptr) {
                __builtin_prefetch(&next->model->position);
            }
            if (next->impulse != nullptr) {
                __builtin_prefetch(&next->impulse->output);
            }
        }
        Ship* s = ships[i];
        if ((s->flags2 & kShip2Celestial) != 0) {
            if (found.count < BodyList::kMax) {
                found.bodies[found.count++] = s;
            } else {
                found.overflow = true;
            }
            continue;
        }
        if (!shipsToo || SkippedAlways(ship, s, camera) || s == other || s == ship->tractorTarget ||
            (agent != nullptr && (s == agent->escort || s == agent->ignoreCollisionsWith))) {
            continue;
        }
        const double R = s->radius + ship->radius;
        const RVector d = RVector::Difference(ListedPosition(s), own);
        const double reach = (so + ListedTopSpeed(s)) * T + R;
        if (!WithinBox(d, reach) || IsSameLocation(ship, s) == 0) {
            continue;
        }
        const double dist = RVector::Length(d);
        const RVector dhat = RVector::Normalized(d);
        const double closing = RVector::Dot(RVector::Difference(Vo, ShipWorldVelocity(s)), dhat);
        if (!(dist - R > closing * T)) {
            AvoidShip(ship, s, P, F);
        }
    }
}

void AvoidBody(Ship* ship, Ship* s, double so, const RVector& Vo, double T, RVector& P, RVector& F)
{
    const RShipAI* agent = ship->ai;
    if (s == ship || s == shipGetCameraShip() || (agent != nullptr && s == agent->escort) ||
        IsSameLocation(ship, s) == 0) {
        return;
    }
    const double R = s->radius + ship->radius;
    const RVector d = RVector::Difference(ShipPosition(s), ShipPosition(ship));
    const double reach = so * T + R;
    if (!WithinBox(d, reach)) {
        return;
    }
    const RVector velocity = ShipWorldVelocity(s);
    const double closing = RVector::Dot(RVector::Difference(Vo, velocity), RVector::Normalized(d));
    if (!(RVector::Length(d) - R > closing * T)) {
        AvoidMovingSphere(ship, ShipPosition(s), velocity, R + 4.0 * ship->radius, P, F);
    }
}

void AvoidBodies(Ship* ship, const BodyList& found, double so, const RVector& Vo, double T, RVector& P, RVector& F)
{
    if (!found.overflow) {
        for (int i = 0; i < found.count; ++i) {
            AvoidBody(ship, found.bodies[i], so, Vo, T, P, F);
        }
        return;
    }
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if ((s->flags2 & kShip2Celestial) != 0) {
            AvoidBody(ship, s, so, Vo, T, P, F);
        }
    }
}

void AvoidRocks(Ship* ship, double so, const RVector& Vo, double T, int K, RVector& P, RVector& F)
{
    const auto* rocks = static_cast<const NearbyRock*>(ship->rocks);
    if (rocks == nullptr) {
        return;
    }
    const RVector own = ShipPosition(ship);
    for (int32_t i = 0; i < ship->rockCount; ++i) {
        const NearbyRock& rock = rocks[i];
        const double R = rock.radius + ship->radius;
        const double reach = so * T + R;
        const RVector centre(rock.position[0], rock.position[1], rock.position[2]);
        const RVector d = RVector::Difference(centre, own);
        if (!WithinBox(d, reach)) {
            continue;
        }
        const RVector velocity(rock.velocity[0], rock.velocity[1], rock.velocity[2]);
        const double closing = RVector::Dot(RVector::Difference(Vo, velocity), RVector::Normalized(d));
        // A rock the ship moves away from is still watched while it is inside the box.
        if (!(closing * K > reach)) {
            AvoidMovingSphere(ship, centre, velocity, R + 4.0 * ship->radius, P, F);
        }
    }
}

// The closest approach of the own path to a point moving at constant velocity, stopping at the
// first step nearer than stopBelow.
PathApproach ApproachOfMovingPoint(const PathView& own, int K, const RVector& centre, const RVector& velocity,
                                   double dt, double stopBelow)
{
    PathApproach c;
    const RVector step = RVector::Scaled(velocity, dt);
    RVector at = centre;
    for (int j = 0; j < K; ++j) {
        at = RVector::Sum(at, step);
        const RVector d = RVector::Difference(own.position[j], at);
        const double dist = RVector::Length(d);
        if (dist < c.dmin) {
            c.dmin = dist;
            c.separation = RVector::Normalized(d);
            c.ownPosition = own.position[j];
            c.otherPosition = at;
            c.ownForward = own.forward[j];
            c.ownLength = own.length[j];
            c.tmin = j + 1;
        }
        if (dist < stopBelow) {
            break;
        }
    }
    return c;
}

void Remember(PathApproach& c, double dist, const RVector& own, const RVector& threat, const PathView& path, int j)
{
    c.dmin = dist;
    c.separation = RVector::Normalized(RVector::Difference(own, threat));
    c.ownPosition = own;
    c.otherPosition = threat;
    c.ownForward = path.forward[j];
    c.ownLength = path.length[j];
    c.tmin = j + 1;
}

// The escape square to a threat's line through A and B, for an encounter nearer than minSep.
void EscapeFromLine(Ship* ship, const RVector& A, const RVector& B, double minSep, const PathApproach& c, RVector& P,
                    RVector& F)
{
    RVector e;
    double push = 0.0;
    LateralEscape(A, B, minSep, c.ownPosition, c.ownForward, e, push);
    if (push > 0.0) {
        ApplyEscape(ship, e, push, c, P, F);
    }
}

void AvoidWeaponsFire(Ship* ship, int K, RVector& P, RVector& F);

}  // namespace

int AvoidanceLookAhead(int pathCount, double dt)
{
    if (!(dt > 0.0)) {
        dt = 1e-6;
    }
    const double k = std::ceil(std::max(static_cast<double>(kMinLookAhead),
                                        std::min(static_cast<double>(pathCount), kLookAheadSeconds / dt)));
    // The rules index the paths by step: never past their end.
    return std::min(static_cast<int>(k), pathCount);
}

PathApproach ClosestApproachOfPaths(Ship* a, Ship* b)
{
    const PathView pa = PathOf(a, 0);
    const PathView pb = PathOf(b, 1);
    const int K = std::min(AvoidanceLookAhead(pb.count, FrameSeconds()), pa.count);
    PathApproach c;
    if (K > 0) {
        Remember(c, RVector::Length(RVector::Difference(pa.position[0], pb.position[0])), pa.position[0],
                 pb.position[0], pa, 0);
    }
    for (int j = 0; j < K; ++j) {
        const double dist = RVector::Length(RVector::Difference(pa.position[j], pb.position[j]));
        if (dist < c.dmin) {
            Remember(c, dist, pa.position[j], pb.position[j], pa, j);
        }
    }
    return c;
}

void BraceForImpact(Ship* ship, double t, double X)
{
    if (!HitTimerRuns(ship) && t < kBraceSeconds && X > kBraceThreat) {
        shipSetHitTimer(ship);
    }
}

void DodgeByShiftAndTurn(const PathApproach& c, const RVector& forward, double minSep, RVector& P, RVector& F)
{
    if (c.dmin >= 2.0 * minSep) {
        return;
    }
    const RVector& e = c.separation;
    const RVector l = PerpendicularUnit(c.ownForward, e);
    const double a = RVector::Dot(l, e) * c.dmin;
    if (a >= minSep) {
        return;
    }
    const double b = std::fabs(RVector::Dot(c.ownForward, e) * c.dmin);
    if (a + b >= 2.0 * minSep) {
        return;
    }
    const double push = b > minSep ? 2.0 * minSep - 2.0 * a : minSep - a;
    P = RVector::Sum(P, RVector::Scaled(PerpendicularUnit(forward, e), push / c.tmin));
    const RVector axis = RVector::Normalized(RVector::Cross(c.ownForward, e));
    F = RotateAboutAxis(F, axis, std::atan2(push, c.ownLength));
}

void SplitDodgeByShiftAndTurn(const PathApproach& c, const RVector& forward, double minSep, RVector& P, RVector& F)
{
    const double p = minSep - c.dmin;
    const double cosine = RVector::Dot(c.separation, c.ownForward);
    const double along = cosine * p;
    const double lateral = p * std::sqrt(std::max(0.0, 1.0 - cosine * cosine));
    P = RVector::Sum(P, RVector::Sum(RVector::Scaled(forward, along / c.tmin),
                                     RVector::Scaled(PerpendicularUnit(forward, c.separation), lateral / c.tmin)));
    const RVector axis = RVector::Normalized(RVector::Cross(c.ownForward, c.separation));
    F = RotateAboutAxis(F, axis, std::atan2(lateral, along + c.ownLength));
}

void LateralEscape(const RVector& A, const RVector& B, double c, const RVector& Q, const RVector& fallback,
                   RVector& direction, double& push)
{
    RVector u = RVector::Difference(B, A);
    if (u.x == 0.0 && u.y == 0.0 && u.z == 0.0) {
        u = fallback;
    }
    u.Normalize();
    const RVector w = RVector::Normalized(RVector::Difference(Q, A));
    const RVector e = PerpendicularUnit(u, w);
    const double s = RVector::Dot(e, RVector::Difference(Q, A));
    if (c <= s) {
        direction = RVector();
        push = 0.0;
        return;
    }
    direction = e;
    push = c - s;
}

void ApplyEscape(Ship* ship, const RVector& e, double push, const PathApproach& c, RVector& P, RVector& F)
{
    const double cosine = RVector::Dot(e, c.ownForward);
    const double along = cosine * push;
    const double lateral = push * std::sqrt(std::max(0.0, 1.0 - cosine * cosine));
    const RVector before = F;
    P = RVector::Sum(P, RVector::Sum(RVector::Scaled(F, along / c.tmin),
                                     RVector::Scaled(PerpendicularUnit(F, e), lateral / c.tmin)));
    const RVector axis = RVector::Normalized(RVector::Cross(c.ownForward, e));
    F = RotateAboutAxis(F, axis, std::atan2(lateral, along + c.ownLength));
    // A turn sharper than the ship's normal rate allows emergency turns, if it can still be flown.
    const double dt = FrameSeconds();
    const double turn = SafeAcos(RVector::Dot(RVector::Normalized(before), RVector::Normalized(F))) / dt;
    if (turn > ShipAverageMaxTurnRateIgnoringEmergencyTurns(ship) && !HitTimerRuns(ship) &&
        ship->radius <= c.tmin * dt * ForwardSpeed(ship)) {
        shipSetHitTimer(ship);
    }
}

void AvoidShip(Ship* ship, Ship* s, RVector& P, RVector& F)
{
    const double minSep = kShipSeparation * (ship->radius + s->radius);
    const PathApproach c = ClosestApproachOfPaths(ship, s);
    if (c.dmin < minSep) {
        BraceForImpact(ship, c.tmin * FrameSeconds(), kShipThreat);
        DodgeByShiftAndTurn(c, ShipAxisZ(ship), minSep, P, F);
    }
}

void AvoidMovingSphere(Ship* ship, const RVector& centre, const RVector& velocity, double clearance, RVector& P,
                       RVector& F)
{
    const double minSep = 4.0 * ship->radius + clearance;
    const PathView own = PathOf(ship, 0);
    const double dt = FrameSeconds();
    const PathApproach c = ApproachOfMovingPoint(own, AvoidanceLookAhead(own.count, dt), centre, velocity, dt, minSep);
    if (c.dmin < minSep) {
        DodgeByShiftAndTurn(c, own.forward[0], minSep, P, F);
    }
}

void AvoidBeam(Ship* ship, const RVector& origin, const RVector& beam, double clearance, RVector& P, RVector& F)
{
    const double minSep = kThreatSeparation * clearance;
    const PathView own = PathOf(ship, 0);
    const double dt = FrameSeconds();
    const int K = AvoidanceLookAhead(own.count, dt);
    const RVector step = RVector::Scaled(beam, dt);
    const RVector along = RVector::Normalized(beam);
    PathApproach c;
    RVector point = origin;
    RVector nearestPoint = origin;
    for (int j = 0; j < K; ++j) {
        point = RVector::Sum(point, step);
        const double length = RVector::Length(RVector::Difference(point, origin));
        const double dist = ClosestApproachAlongRay(origin, point, along, length, own.position[j]);
        if (dist < c.dmin) {
            Remember(c, dist, own.position[j], point, own, j);
            nearestPoint = point;
        }
    }
    if (!(c.dmin < minSep)) {
        return;
    }
    EscapeFromLine(ship, nearestPoint, RVector::Sum(nearestPoint, step), minSep, c, P, F);
}

void AvoidShot(Ship* ship, const ShotTrack& track, double clearance, RVector& P, RVector& F)
{
    const double minSep = kThreatSeparation * clearance;
    const PathView own = PathOf(ship, 0);
    const double dt = FrameSeconds();
    const int K = AvoidanceLookAhead(own.count, dt);
    const bool guided = track.turnPerStep.x != 0.0 || track.turnPerStep.y != 0.0 || track.turnPerStep.z != 0.0;
    const RMatrix turn = guided ? RotationMatrixFromVector(track.turnPerStep) : RMatrix::Identity();
    RVector position = track.position;
    RVector velocity = track.velocity;
    RVector thrust = track.thrust;
    double speed = track.speed;
    PathApproach c;
    RVector linePoint;
    RVector lineVelocity;
    for (int j = 0; j < K; ++j) {
        if (guided) {
            thrust = RMatrix::Transform(turn, thrust);
        }
        const double gained = std::min(speed + track.accelPerStep, track.topSpeed) - speed;
        if (gained > 0.0) {
            speed += gained;
            velocity = RVector::Sum(velocity, RVector::Scaled(thrust, gained));
        }
        const RVector next = RVector::Sum(position, RVector::Scaled(velocity, dt));
        const double dist = DistancePointToSegment(position, next, own.position[j]);
        if (dist < c.dmin) {
            Remember(c, dist, own.position[j], position, own, j);
            linePoint = position;
            lineVelocity = velocity;
        }
        position = next;
    }
    if (!(c.dmin < minSep)) {
        return;
    }
    BraceForImpact(ship, c.tmin * dt, track.damage);
    EscapeFromLine(ship, linePoint, RVector::Sum(linePoint, lineVelocity), minSep, c, P, F);
}

void AvoidShipDuringWarp(Ship* ship, Ship* s, RVector& P, RVector& F)
{
    const double r = ship->radius + s->radius;
    const double minSep = std::min(r + 2000.0, 2.0 * r);
    const PathView own = PathOf(ship, 0);
    const PathView other = PathOf(s, 1);
    const int K = std::min(AvoidanceLookAhead(other.count, FrameSeconds()), own.count);
    // The own path is a step behind the other's when the other has already moved this frame.
    const bool before = IsShipUpdatedBefore(ship, s) != 0;
    const RVector here = ShipPosition(ship);
    PathApproach c;
    RVector lineA;
    RVector lineB;
    for (int j = 0; j + 1 < K; ++j) {
        const RVector& a0 = before ? (j == 0 ? here : own.position[j - 1]) : own.position[j];
        const RVector& a1 = before ? own.position[j] : own.position[j + 1];
        RVector pa;
        RVector pb;
        const double dist = ClosestPointsOfSegments(a0, a1, other.position[j], other.position[j + 1], pa, pb);
        if (dist < c.dmin) {
            Remember(c, dist, pa, pb, own, j);
            lineA = other.position[j];
            lineB = other.position[j + 1];
        }
    }
    if (!(c.dmin < minSep)) {
        return;
    }
    EscapeFromLine(ship, lineA, lineB, minSep, c, P, F);
}

void AvoidCollisions(Ship* ship, Ship* other, int flags, RVector& P, RVector& F)
{
    const double so = ShipMaxVelocity(ship);
    if ((AgentFlags(ship) & RShipAI::kCollisionAvoidanceOff) != 0 || so == 0.0) {
        return;
    }
    const double dt = FrameSeconds();
    const int K = AvoidanceLookAhead(PathCountOf(ship), dt);
    const double T = K * dt;
    RVector Vo;
    RVector localVelocity;
    RVector acceleration;
    RVector angularVelocity;
    GetShipMotionVectors(ship, &Vo, &localVelocity, &acceleration, &angularVelocity);
    BodyList bodies;
    AvoidShips(ship, other, (flags & kSteerAvoidShips) != 0, so, Vo, T, bodies, P, F);
    AvoidBodies(ship, bodies, so, Vo, T, P, F);
    AvoidRocks(ship, so, Vo, T, K, P, F);
    if ((AgentFlags(ship) & RShipAI::kShotCollisionAvoidanceOff) != 0 || (flags & kSteerAvoidFire) == 0) {
        return;
    }
    AvoidWeaponsFire(ship, K, P, F);
}

double RockWatchHalfWidth(Ship* ship)
{
    // The rock rule's box half-width is so x K x dt plus both radii, with so the engine's present
    // output and K at most the path's length. The bound takes the better of the present and the
    // best output, so a change of power cannot outgrow it, and doubles the step for a longer frame.
    if (ship->ai == nullptr) {
        return std::numeric_limits<double>::infinity();  // no steering: every rock it is aware of
    }
    const double so = std::max(ShipMaxVelocity(ship), shipGetTopSpeed(ship));
    const double dt = FrameSeconds();
    const double speed = RVector::Length(ShipWorldVelocity(ship));
    return 2.0 * dt * (so * RShipAI::kPathCount + speed) + ship->radius;
}

void AvoidShipsDuringWarp(Ship* ship, const RVector& D, RVector& P, RVector& F)
{
    const RShipAI* agent = GetShipAI(ship);
    const RVector own = ShipPosition(ship);
    const double reach = ForwardSpeed(ship) * kWarpReachSeconds;
    RVector toD = RVector::Difference(D, own);
    const double distD = toD.Normalize();
    const RVector Vo = ShipWorldVelocity(ship);
    const Ship* camera = shipGetCameraShip();
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(s)) {
        if (SkippedAlways(ship, s, camera) || s == agent->ignoreCollisionsWith || IsSameLocation(ship, s) == 0 ||
            s == ship->tractorTarget) {
            continue;
        }
        const RVector d = RVector::Difference(ShipPosition(s), own);
        if (!WithinBox(d, reach) || RVector::Dot(d, toD) > distD) {
            continue;
        }
        const double closing = RVector::Dot(RVector::Difference(Vo, ShipWorldVelocity(s)), RVector::Normalized(d));
        if (closing > 0.0 && RVector::Length(d) / closing <= kWarpClosingSeconds) {
            AvoidShipDuringWarp(ship, s, P, F);
        }
    }
}

namespace {

// A sphere holding the first K points of the own path: a beam whose whole sweep stays clear of it
// by minSep cannot come that close to any single point, so its step-by-step test can be skipped.
struct PathBound {
    RVector centre;
    double radius = -1.0;  // below 0 until measured
};

void MeasurePath(Ship* ship, int K, PathBound& bound)
{
    const PathView path = PathOf(ship, 0);
    const int n = std::min(K, path.count);
    bound.centre = n > 0 ? path.position[0] : ShipPosition(ship);
    double farthest = 0.0;
    for (int j = 1; j < n; ++j) {
        farthest = std::max(farthest, RVector::LengthSquared(RVector::Difference(path.position[j], bound.centre)));
    }
    bound.radius = std::sqrt(farthest);
}

bool BeamSweepClears(Ship* ship, int K, PathBound& bound, const RVector& origin, const RVector& g, double clearance)
{
    if (bound.radius < 0.0) {
        MeasurePath(ship, K, bound);
    }
    // The beam's point travels K steps of g x dt from the origin; the slack covers the rounding of
    // the step-by-step sums, which grows with the distances involved.
    const RVector end = RVector::Sum(origin, RVector::Scaled(g, K * FrameSeconds()));
    const double slack = 1.0 + 1e-9 * (RVector::Length(RVector::Difference(end, origin)) +
                                       RVector::Length(RVector::Difference(origin, bound.centre)) + bound.radius);
    const double gap = DistancePointToSegment(origin, end, bound.centre) - bound.radius - slack;
    return gap >= kThreatSeparation * clearance;
}

// A bolt is as long as its hazard at creation; a continuous beam is thin.
double BeamHazard(const PhaserBeam* beam)
{
    return (beam->flags & kBeamContinuous) != 0 ? kContinuousBeamHazard : kBoltHazard;
}

// How far from the ship along any axis a beam's origin or a shot can lie and still be looked at,
// for a look-ahead of K steps.
double BeamReach(const PhaserBeam* beam, int K)
{
    return std::min(K * BeamHazard(beam), (beam->pulseDuration - beam->elapsed) * static_cast<double>(beam->length) * 0.001);
}

double ShotReach(const Shot* shot, int K, double dt)
{
    const double step = shot->step;
    return std::min(K * step, (shot->lifetime - static_cast<double>(shot->elapsed)) * 0.001 / dt * step);
}

// During a ship pass every steering ship reads the same beams and shots, which nothing moves until
// the pass ends: they are copied once into arrays sorted along x, each with its reach at the
// longest look-ahead, and a ship looks only at those whose box of that reach holds it (the same
// differences as the rule's own box test, so none it would look at is left out), in list order.
// A copy is taken again when its list changes (a beam fired or freed, a shot freed) or a new
// frame starts; outside a pass the lists are walked whole.
struct FireEntry {
    double x;
    double y;
    double z;
    double reach;    // at the longest look-ahead; the box of any shorter one lies within it
    uint32_t index;  // list position
};

template <typename T>
struct FireCopy {
    std::vector<T*> items;          // in list order
    std::vector<FireEntry> sorted;  // by x
    std::vector<uint32_t> aside;    // not a finite place or reach: looked at by every ship
    std::vector<uint32_t> near;     // the ones one ship looks at, in list order
    double widest = 0.0;            // the largest reach sorted
    uint32_t version = 0;
    int frame = 0;
    double dt = 0.0;
    bool valid = false;

    void Clear()
    {
        items.clear();
        sorted.clear();
        aside.clear();
        widest = 0.0;
    }
    void Add(T* item, const float at[3], double reach)
    {
        const auto index = static_cast<uint32_t>(items.size());
        items.push_back(item);
        const FireEntry e{at[0], at[1], at[2], reach, index};
        if (std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z) && std::isfinite(reach)) {
            sorted.push_back(e);
            widest = std::max(widest, reach);
        } else {
            aside.push_back(index);
        }
    }
    void Sort()
    {
        std::sort(sorted.begin(), sorted.end(), [](const FireEntry& a, const FireEntry& b) { return a.x < b.x; });
        valid = true;
    }
    const std::vector<uint32_t>& Near(const RVector& own)
    {
        near.assign(aside.begin(), aside.end());
        // x - own.x rounds the same way as the box test and grows with x, so the entries it may
        // hold are one run of the sorted ones.
        const double widestReach = widest;
        auto it = std::lower_bound(sorted.begin(), sorted.end(), own.x, [widestReach](const FireEntry& e, double x) {
            return e.x - x < -widestReach;
        });
        for (; it != sorted.end() && it->x - own.x <= widestReach; ++it) {
            if (WithinBox(RVector(it->x - own.x, it->y - own.y, it->z - own.z), it->reach)) {
                near.push_back(it->index);
            }
        }
        if (near.size() > 1) {
            std::sort(near.begin(), near.end());
        }
        return near;
    }
};

FireCopy<PhaserBeam> g_beamCopy;
FireCopy<Shot> g_shotCopy;

// Whether the copies may serve a look-ahead of K steps now; they are taken again when stale.
bool FireCopiesServe(int K, double dt)
{
    if (shipInPass() == 0 || K < 1 || K > RShipAI::kPathCount) {
        return false;
    }
    const int frame = mainGetFrameCount();
    if (!g_beamCopy.valid || g_beamCopy.version != phaserListVersion() || g_beamCopy.frame != frame) {
        g_beamCopy.Clear();
        for (PhaserBeam* beam = phaserNext(nullptr); beam != nullptr; beam = phaserNext(beam)) {
            g_beamCopy.Add(beam, beam->start, BeamReach(beam, RShipAI::kPathCount));
        }
        g_beamCopy.Sort();
        g_beamCopy.version = phaserListVersion();
        g_beamCopy.frame = frame;
    }
    if (!g_shotCopy.valid || g_shotCopy.version != shotListVersion() || g_shotCopy.frame != frame ||
        !(g_shotCopy.dt == dt)) {
        g_shotCopy.Clear();
        for (Shot* shot = shotNext(nullptr); shot != nullptr; shot = shotNext(shot)) {
            g_shotCopy.Add(shot, shot->position, ShotReach(shot, RShipAI::kPathCount, dt));
        }
        g_shotCopy.Sort();
        g_shotCopy.version = shotListVersion();
        g_shotCopy.frame = frame;
        g_shotCopy.dt = dt;
    }
    return true;
}

void AvoidBeamOfList(Ship* ship, int K, PathBound& bound, const RVector& own, PhaserBeam* beam, RVector& P,
                     RVector& F)
{
    if (beam->ship == ship) {
        return;
    }
    const double hazard = BeamHazard(beam);
    const RVector g = RVector::Scaled(RVector::FromArray(beam->direction), beam->length);
    const double reach = BeamReach(beam, K);
    const RVector origin = RVector::FromArray(beam->start);
    const RVector d = RVector::Difference(origin, own);
    if (!WithinBox(d, reach) || RVector::Dot(g, RVector::Negated(RVector::Normalized(d))) < kHeadingCosine) {
        return;
    }
    if (!BeamSweepClears(ship, K, bound, origin, g, hazard + ship->radius)) {
        AvoidBeam(ship, origin, g, hazard + ship->radius, P, F);
    }
}

void AvoidShotOfList(Ship* ship, int K, double dt, const RVector& own, Shot* shot, RVector& P, RVector& F)
{
    if (shot->owner == ship) {
        return;
    }
    const double reach = ShotReach(shot, K, dt);
    const RVector d = RVector::Difference(RVector::FromArray(shot->position), own);
    if (!WithinBox(d, reach) ||
        RVector::Dot(RVector::FromArray(shot->direction), RVector::Negated(RVector::Normalized(d))) < kHeadingCosine) {
        return;
    }
    ShotTrack track;
    track.position = RVector::FromArray(shot->position);
    track.velocity = RVector::FromArray(shot->velocity);
    track.thrust = RVector::FromArray(shot->aim);
    track.speed = shot->speed;
    track.topSpeed = shot->maxSpeed;
    track.accelPerStep = shot->acceleration;
    track.damage = shot->strength;
    if (shot->guidance != nullptr) {
        // A guided shot homing on another ship is no threat.
        if (PhotonAITarget(shot->guidance) != ship) {
            return;
        }
        track.turnPerStep = RVector::FromArray(shot->zero);
    }
    const double step = shot->step;
    AvoidShot(ship, track, step + ship->radius + kShotMargin, P, F);
}

// Beams and shots of other ships heading within 60 degrees of this one and able to reach it.
void AvoidWeaponsFire(Ship* ship, int K, RVector& P, RVector& F)
{
    const RVector own = ShipPosition(ship);
    const double dt = FrameSeconds();
    PathBound bound;
    if (FireCopiesServe(K, dt)) {
        for (const uint32_t i : g_beamCopy.Near(own)) {
            AvoidBeamOfList(ship, K, bound, own, g_beamCopy.items[i], P, F);
        }
        for (const uint32_t i : g_shotCopy.Near(own)) {
            AvoidShotOfList(ship, K, dt, own, g_shotCopy.items[i], P, F);
        }
        return;
    }
    for (PhaserBeam* beam = phaserNext(nullptr); beam != nullptr; beam = phaserNext(beam)) {
        AvoidBeamOfList(ship, K, bound, own, beam, P, F);
    }
    for (Shot* shot = shotNext(nullptr); shot != nullptr; shot = shotNext(shot)) {
        AvoidShotOfList(ship, K, dt, own, shot, P, F);
    }
}

}  // namespace
