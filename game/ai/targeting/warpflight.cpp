// The warp flight: steering by point and heading under the warp turn limits, the obstacles on the
// course and the tangent-arc-tangent course round them, and the two flight processes.
#include "game/ai/targeting/warpflight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/targeting/warp_internal.h"
#include "game/ai/targeting/warpdest.h"
#include "game/ai/targeting/warpprocs.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ai/tasks/avoidance.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/ship/ship.h"
#include "game/ship/ship_controls.h"
#include "game/ship/ship_services.h"
#include "game/sound/soundfx.h"
#include "game/space/warp.h"

using namespace warpops;

namespace {

// FindShipAtPoint skips a ship that has any one of these bits set; the mask is not compared as a
// whole.
constexpr uint32_t kSkipAsBlocker = 0x4400004;
constexpr int kEffectWarpAccel = 24;
constexpr int kEffectWarpDecel = 26;
constexpr int kEffectWarpIdle = 23;

// Column 2 of an orientation is the nose direction here; FindObstacleOnWarpPath measures its
// course along the same column.
RVector Forward(const Ship* ship)
{
    return ShipOrientation(ship).GetColumn(2);
}

// ---- The course round an obstacle ----

// The plane of K and P: +theta takes -K toward P (and P toward K).
struct CoursePlane {
    RVector K;
    RVector P;
    // K and P must be unit vectors at right angles; any part of v outside their plane is dropped.
    // A positive angle of 90 degrees takes P to K and K to -P, so travel from the start side K
    // toward P needs a negative angle.
    RVector Turn(const RVector& v, double theta) const
    {
        const double a = Dot(v, K);
        const double b = Dot(v, P);
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        return K * (a * c + b * s) + P * (-a * s + b * c);
    }
};

// One piece of a course. Arcs are flown by negative Turn angles in the course's plane, so the leg
// stores no turning sense of its own.
struct Leg {
    bool arc = false;
    RVector start;      // straight: its start; arc: its centre
    RVector direction;  // straight: unit direction; arc: the unit start radius
    double radius = 0.0;
    double length = 0.0;
};

enum class CourseKind { kStraight, kCaseA, kCaseB, kCaseC };

// Up to three legs laid end to end, with their summed length. A kStraight course carries no legs
// and a length of 0, so callers must check the kind first and use the plain distance instead.
struct Course {
    CourseKind kind = CourseKind::kStraight;
    CoursePlane plane;
    Leg legs[3];
    int count = 0;
    double length = 0.0;

    void Straight(const RVector& from, const RVector& to)
    {
        Leg& leg = legs[count++];
        leg.start = from;
        leg.direction = Unit(to - from);
        leg.length = Length(to - from);
        length += leg.length;
    }
    // The angle is in radians and must not be negative, since the leg length is radius times
    // angle.
    void Arc(const RVector& centre, double radius, const RVector& startRadius, double angle)
    {
        Leg& leg = legs[count++];
        leg.arc = true;
        leg.start = centre;
        leg.direction = startRadius;
        leg.radius = radius;
        leg.length = radius * angle;
        length += leg.length;
    }
};

double SafeAcos(double c)
{
    // Rounding can push a dot product of unit vectors or a ratio slightly past 1, where acos would
    // give NaN.
    return std::acos(std::clamp(c, -1.0, 1.0));
}

// The course from S to D round the sphere (C, R) on the side the straight line passes; the sphere
// is shrunk to leave D outside when shrink is set (else a D inside gives a straight course).
Course PlanCourse(const RVector& S, const RVector& D, const RVector& C, double R, bool shrink, bool caseAStraight)
{
    Course course;
    const double kd = Length(S - C);
    const RVector K = Unit(S - C);
    const double ld = Length(D - C);
    const RVector L = Unit(D - C);
    const RVector u = Unit(D - S);
    // P is the part of the travel direction at right angles to K, so turning from K toward P goes
    // round the sphere the way the straight line already leans.
    RVector P = u - K * Dot(u, K);
    // When the line runs straight through the centre no side is preferred and P would have no
    // length to normalise, so any perpendicular serves.
    if (Length(P) < 1e-12) {
        P = AnyPerpendicularUnit(K);
    } else {
        P = Unit(P);
    }
    course.plane = CoursePlane{K, P};
    if (ld <= R) {
        if (!shrink) {
            return course;
        }
        // The shrunken sphere ends 1 short of D: with D at 500 from the centre and R at 800, R
        // becomes 499. If D is within 1 of the centre even that leaves it inside, and the course
        // stays straight.
        R = std::max(ld - 1.0, 1.0);
        if (ld <= R) {
            return course;
        }
    }
    const CoursePlane& plane = course.plane;
    // The last leg leaves the sphere at T2, where the line to D is tangent. Seen from the centre,
    // T2 is acos(R / ld) away from D, turned back toward the start. With R 3 and ld 5 that is
    // about 53 degrees, and the tangent leg from T2 to D is 4 long.
    const double thetaD = SafeAcos(R / ld);
    const RVector t = plane.Turn(L, thetaD);
    const RVector T2 = C + t * R;
    // Q is the flight direction along the final tangent, from T2 to D.
    RVector Q = L - t * Dot(L, t);
    Q = Unit(Q);
    // No detour is needed when S is already outside the tangent plane at T2, or already farther
    // along the exit direction than the centre is.
    if (Dot(t, S - C) >= R || Dot(Q, S - C) > 0.0) {
        return course;
    }
    // This circle of radius R/2 passes through the centre and touches the sphere from within at
    // T2. A start inside it cannot join the sphere's surface before T2, so it gets one tighter arc
    // and leaves directly for D.
    const RVector mid = C + t * (R * 0.5);
    if (Length(S - mid) < R * 0.5) {
        if (caseAStraight) {
            return course;
        }
        course.kind = CourseKind::kCaseA;
        // Turning K by acos(kd / R) puts S exactly on the circle of radius R/2 round F, which also
        // passes through C (the right angle in a half circle). The arc can therefore begin at the
        // ship's own position.
        const RVector E = plane.Turn(K, -SafeAcos(kd / R));
        const RVector F = C + E * (R * 0.5);
        const RVector r0 = Unit(S - F);
        const double fd = Length(D - F);
        // The same tangent construction as for T2, this time from the small circle round F to D.
        const RVector g = plane.Turn(Unit(D - F), SafeAcos((R * 0.5) / fd));
        const RVector G = F + g * (R * 0.5);
        course.Arc(F, R * 0.5, r0, SafeAcos(Dot(r0, g)));
        course.Straight(G, D);
        return course;
    }
    // Start outside the sphere: tangent in, arc, tangent out. With C at the origin, R 3, S 10 away
    // and D 5 away on the opposite side, the legs are about 9.54, 2.84 and 4, together 16.38
    // against 15 straight through.
    if (kd > R) {
        course.kind = CourseKind::kCaseB;
        const RVector k1 = plane.Turn(K, -SafeAcos(R / kd));
        const RVector T1 = C + k1 * R;
        course.Straight(S, T1);
        course.Arc(C, R, k1, SafeAcos(Dot(k1, t)));
        course.Straight(T2, D);
        return course;
    }
    // Start inside the sphere or on it: an arc of half the radius climbs from S to the surface and
    // meets it tangentially at E, so the next arc continues without a kink. Its angle is 2 * theta
    // because the angle at the circle's centre is twice the one at C, which lies on its rim. At kd
    // equal to R this arc has no length and is passed over.
    course.kind = CourseKind::kCaseC;
    const double theta = SafeAcos(kd / R);
    const RVector E = plane.Turn(K, -theta);
    const RVector Fc = C + E * (R * 0.5);
    course.Arc(Fc, R * 0.5, Unit(S - Fc), 2.0 * theta);
    course.Arc(C, R, E, SafeAcos(Dot(E, t)));
    course.Straight(T2, D);
    return course;
}

// The point and heading p along the course.
void PlaceOnCourse(Ship* ship, const Course& course, const RVector& D, double p, double dt, RVector& point,
                   RVector& heading)
{
    // Finds the leg that holds p by subtracting the lengths of the legs before it. The last leg
    // takes whatever remains, so a p beyond the course runs on past D. The course needs at least
    // one leg, otherwise point and heading stay unwritten.
    double before = 0.0;
    for (int i = 0; i < course.count; ++i) {
        const Leg& leg = course.legs[i];
        const bool last = i == course.count - 1;
        if (!last && p >= before + leg.length) {
            before += leg.length;
            continue;
        }
        const double a = p - before;
        if (leg.arc) {
            // The minus sign moves from K toward P, the direction of flight. Turning the radius by
            // a further -90 degrees gives the tangent, so a radius along K yields a heading along
            // P.
            const double angle = -a / leg.radius;
            const RVector r = course.plane.Turn(leg.direction, angle);
            point = leg.start + r * leg.radius;
            heading = course.plane.Turn(r, -std::numbers::pi / 2.0);
        } else if (last) {
            heading = Unit(D - leg.start);
            point = leg.start + heading * a;
        } else {
            point = leg.start + leg.direction * a;
            // The point lies exactly on the leg, but the heading swings toward it only as far as
            // the turn limits allow in dt, since the nose may not yet point along the first leg.
            heading = TurnDirectionTowardWithinTime(Forward(ship), leg.direction, dt, ShipFastTurnRate(ship),
                                                    ShipFastTurnAcceleration(ship));
        }
        return;
    }
}

double CelestialReach(const Ship* body)
{
    double shell = 0.0;
    GetShellRadiusOfShipBody(body, shell);
    RVector normal;
    double height = 0.0;
    double inner = 0.0;
    double outer = 0.0;
    GetBeltOfShipBody(body, normal, height, inner, outer);
    // A missing shell or belt reports 0, so the result never falls below the body's own radius.
    return std::max({static_cast<double>(body->radius), shell, outer});
}

RMatrix FacingFrame(const Ship* ship, const RVector& direction)
{
    // Starts from the ship's orientation and only redirects its Z axis, giving a frame whose z
    // measures distance along the course and whose x and y measure the offset from it.
    RMatrix frame = ShipOrientation(ship);
    PointAxisZAlong(frame, direction);
    return frame;
}

// Moves D off ships sitting on it (at most four times) along the given direction, or, with none,
// along the direction from the ship found.
void FreeDestination(Ship* ship, RVector& D, const RVector* along, double sign)
{
    // Moving off one ship can land D on another, so the test repeats. After four moves D is taken
    // as it is, even if still occupied.
    for (int i = 0; i < 4; ++i) {
        RVector direction;
        double distance = 0.0;
        const Ship* q = FindShipAtPoint(ship, D, direction, distance);
        if (q == nullptr) {
            return;
        }
        // The shift ends 10 beyond the reach of FindShipAtPoint when D moves directly away from
        // the ship found. With radii 100 and 50 and a distance of 120, the reach is 300 and the
        // shift 190, leaving D at 310. Along a given direction one shift may not be enough.
        const double shift = 2.0 * (static_cast<double>(q->radius) + ship->radius) + 10.0 - distance;
        D = D + (along != nullptr ? *along : direction) * (sign * shift);
    }
}

// The callers run ApplyWarpSteering right after this, and it reads currentAngularVelocity as its
// starting state. Clearing that first makes the solution start from no rotation.
void ZeroCommands(Ship* ship)
{
    for (int i = 0; i < 3; ++i) {
        ship->velocity[i] = 0.0f;
        ship->angularVelocity[i] = 0.0f;
        ship->currentAngularVelocity[i] = 0.0f;
    }
}

}  // namespace

// Turns a wanted point and heading into the ship's velocity and angular velocity commands for one
// step of dt. It starts from the present motion and uses one turn rate and one turn acceleration
// for all three axes. Without a ship or model the commands stay as they were.
void ApplyWarpSteering(Ship* ship, const RVector& point, const RVector& heading, double dt)
{
    if (ship == nullptr || ship->model == nullptr) {
        return;
    }
    SteeringState s;
    s.position = ShipPosition(ship);
    s.velocity = RVector::FromArray(&ship->model->localVelocity.x);
    s.angularVelocity = RVector::FromArray(ship->currentAngularVelocity);
    s.orientation = ShipOrientation(ship);
    const double w = ShipFastTurnRate(ship);
    const double a = ShipFastTurnAcceleration(ship);
    s.angVelMax = RVector(w, w, w);
    s.angAccMax = RVector(a, a, a);
    RVector A;
    RVector B;
    RMatrix M;
    SolveSteeringStep(s, dt, point, heading, 0, A, B, M);
    A.ToFloats(ship->velocity);
    B.ToFloats(ship->angularVelocity);
}

// Returns the first ship in list order whose reach covers the point, not the nearest one.
// Celestial ships are left to FindObstacleOnWarpPath. Use direction and distance only when a ship
// is returned: distance can be overwritten by a candidate that is then rejected.
Ship* FindShipAtPoint(Ship* ship, const RVector& point, RVector& direction, double& distance)
{
    const Ship* camera = shipGetCameraShip();
    const Ship* ignored = ship->ai != nullptr ? ship->ai->ignoreCollisionsWith : nullptr;
    for (Ship* q = shipNext(nullptr); q != nullptr; q = shipNext(q)) {
        if (q == ship || (q->flags & kSkipAsBlocker) != 0 || q == camera || q == ignored || q->model == nullptr ||
            IsSameLocation(q, ship) == 0 || q == ship->tractorTarget || (q->flags2 & kShip2Celestial) != 0) {
            continue;
        }
        const double h = 2.0 * (static_cast<double>(q->radius) + ship->radius);
        const RVector c = ShipPosition(q);
        const RVector d = point - c;
        // A cheap box test that spares the square root for most distant ships; the corners of the
        // box are sorted out by the true distance below.
        if (std::fabs(d.x) > h || std::fabs(d.y) > h || std::fabs(d.z) > h) {
            continue;
        }
        distance = Length(d);
        if (distance > h) {
            continue;
        }
        // A point exactly on the ship's centre has no direction away from it, so the direction
        // from the point to the asking ship stands in.
        direction = distance > 0.0 ? Unit(d) : Unit(ShipPosition(ship) - point);
        return q;
    }
    return nullptr;
}

// Looks along the frame's Z axis for length and returns one sphere to fly round: the nearest
// celestial body's, possibly replaced by or merged with the one round the agent's avoidShip. On 0
// the centre and radius are zero.
int FindObstacleOnWarpPath(RShipAI* agent, const RMatrix& frame, double length, const Ship* destinationBody,
                           RVector& centre, double& radius)
{
    centre = RVector();
    radius = 0.0;
    Ship* ship = agent != nullptr ? agent->ship : nullptr;
    if (ship == nullptr || ship->model == nullptr) {
        return 0;
    }
    const RVector S = ShipPosition(ship);
    const RVector end = S + frame.GetColumn(2) * length;
    bool found = false;
    double nearest = 0.0;
    for (Ship* b = shipNext(nullptr); b != nullptr; b = shipNext(b)) {
        if ((b->flags2 & kShip2Celestial) == 0 || b->model == nullptr || IsSameLocation(b, ship) == 0) {
            continue;
        }
        // The clearance covers shell and belt as well as the body: a reach of 90000 and a ship
        // radius of 200 give 100400.
        const double c = CelestialReach(b) + 2.0 * ship->radius + 10000.0;
        const RVector Cb = ShipPosition(b);
        const RVector l = frame.RowTimes(Cb - S);
        // Only bodies whose centre lies ahead of the ship and no farther than the end of the
        // course are considered.
        if (!(l.z > 0.0 && l.z <= length)) {
            continue;
        }
        // A course to a body ends close to it, often within its clearance, so the sideways test
        // would report the destination itself. It counts only when the end point and the ship are
        // at least 90 degrees apart as seen from its centre, that is, when the end lies round the
        // body.
        const bool counts = b == destinationBody ? Dot(Unit(end - Cb), Unit(S - Cb)) <= 0.0
                                                 : l.x * l.x + l.y * l.y <= c * c;
        if (counts && (!found || l.z < nearest)) {
            found = true;
            nearest = l.z;
            centre = Cb;
            radius = c;
        }
    }
    Ship* avoid = agent->avoidShip;
    const double d = agent->avoidShipDist;
    if (avoid != nullptr && avoid->model != nullptr && d > 0.0 && IsSameLocation(avoid, ship) != 0) {
        const RVector Ca = ShipPosition(avoid);
        const RVector l = frame.RowTimes(Ca - S);
        if (l.z > 0.0 && l.z <= length && l.x * l.x + l.y * l.y <= d * d) {
            if (!found) {
                found = true;
                centre = Ca;
                radius = d;
            } else {
                const double n = Length(Ca - centre);
                if (n >= radius + d) {
                    if (radius > d) {
                        centre = Ca;
                        radius = d;
                    }
                } else {
                    // Two partly overlapping spheres become the smallest one round both. With
                    // radii 100 and 40 and centres 120 apart, the new radius is 130 and the centre
                    // moves 30 toward the avoided ship, reaching from 100 behind the old centre to
                    // 160 ahead of it.
                    const double enclosing = (d + n + radius) / 2.0;
                    centre = centre + Unit(Ca - centre) * (enclosing - radius);
                    radius = enclosing;
                }
            }
        }
    }
    return found ? 1 : 0;
}

// Plans afresh from the ship's present position on each call; travelled is only an offset for the
// motion formula. On 0 nothing has been written to point, heading or arrived, and the caller must
// plan the direct flight itself. It returns 1 for a found obstacle even if the course stays
// straight.
int PlanWarpPathAroundObstacle(RShipAI* agent, const RVector& destination, double travelled, double speed,
                               double topSpeed, double acceleration, const Ship* destinationBody, RVector& point,
                               RVector& heading, int& arrived)
{
    Ship* ship = agent != nullptr ? agent->ship : nullptr;
    if (ship == nullptr || ship->model == nullptr) {
        return 0;
    }
    const RVector S = ShipPosition(ship);
    const RVector& D = destination;
    const double W = Length(D - S);
    RVector C;
    double R = 0.0;
    // The zero distance is ruled out first because a direction to the destination would not exist.
    if (W <= 0.0 || FindObstacleOnWarpPath(agent, FacingFrame(ship, Unit(D - S)), W, destinationBody, C, R) == 0) {
        return 0;
    }
    const double dt = SteeringFrameSeconds();
    const Course course = PlanCourse(S, D, C, R, true, false);
    const double total = course.kind == CourseKind::kStraight ? W : course.length;
    double s1 = travelled;
    PositionTimeDtFromNowGeneral(travelled, dt, travelled + total, speed, topSpeed, 0.0, acceleration, acceleration,
                                 s1);
    // p is the distance to fly in this step alone, which is what PlaceOnCourse expects, as the
    // course starts at the ship.
    const double p = s1 - travelled;
    // Within 100 of the destination the warp has arrived, round an obstacle or not.
    arrived = s1 >= travelled + total || W < 100.0 ? 1 : 0;
    if (course.kind == CourseKind::kStraight) {
        heading = TurnDirectionTowardWithinTime(Forward(ship), Unit(D - S), dt, ShipFastTurnRate(ship),
                                                ShipFastTurnAcceleration(ship));
        point = S + heading * p;
        return 1;
    }
    PlaceOnCourse(ship, course, D, p, dt, point, heading);
    return 1;
}

// Plans one step of the outbound flight, round an obstacle or directly. The destination is changed
// in place when ships occupy it, so the caller goes on with the freed point.
void PlanWarpStep(RShipAI* agent, RVector& destination, double acceleration, double topSpeed,
                  const RVector& approach, double travelled, const Ship* destinationBody, RVector& point,
                  RVector& heading, int& arrived, int turnLimited)
{
    Ship* ship = agent->ship;
    // The negative sign moves an occupied destination back against the approach, to the near side
    // of the ship found there.
    FreeDestination(ship, destination, &approach, -1.0);
    const RVector S = ShipPosition(ship);
    const RVector f = Forward(ship);
    const RVector r = Unit(destination - S);
    const double dist = Length(destination - S);
    const double w = ShipFastTurnRate(ship);
    // The speed is held down while the nose is off course, so that the ship does not outrun its
    // ability to turn. With a turn rate of 0.5 and 80000 to go the cap is 10000.
    const double cap = w * dist * 0.25;
    const double z = LerpClamped(0.0, 0.5, 100.0, 1.0, dist);
    const double g = z * std::fabs(Dot(f, r));
    if (cap < topSpeed) {
        // Up to 0.985, about 10 degrees off the line, the cap applies in full; from there it rises
        // to the top speed at exact alignment, so 0.9925 gives the midpoint. The factor z keeps
        // the cap in force for the last 97 or so, however well the nose is aligned. The absolute
        // value treats a nose pointing straight away as aligned too.
        topSpeed = LerpClamped(0.985, cap, 1.0, topSpeed, g);
    }
    const double speed = Length(RVector::FromArray(&ship->model->localVelocity.x));
    if (PlanWarpPathAroundObstacle(agent, destination, travelled, speed, topSpeed, acceleration, destinationBody, point,
                                   heading, arrived) != 0) {
        return;
    }
    const double dt = SteeringFrameSeconds();
    heading = turnLimited != 0 ? TurnDirectionTowardWithinTime(f, r, dt, w, ShipFastTurnAcceleration(ship)) : r;
    double s1 = travelled;
    PositionTimeDtFromNowGeneral(travelled, dt, travelled + dist, speed, topSpeed, 0.0, acceleration, acceleration, s1);
    // The step goes along the heading, not along the line to the destination, so a turning ship
    // flies a curve.
    point = S + heading * (s1 - travelled);
    // A course that passes the destination (bent by the avoidance) ends where it passes it, once
    // the ship has flown farther than is left: it would otherwise fly on at warp speed. Early on
    // the nose may still point away from a destination astern, which is no arrival.
    arrived = s1 >= travelled + dist || dist < 100.0 || (travelled > dist && Dot(f, r) <= 0.0) ? 1 : 0;
}

// ---- SetupInitialWarpDirection ----

SetupInitialWarpDirection::SetupInitialWarpDirection(RRSVar* destination, RRSVar* body, RRSVar* direction)
    : RProcess("SetupInitialWarpDirection", nullptr, new RRSVarList(destination, body), new RRSVarList(direction),
               nullptr)
{
}

// Runs a single planning step with nothing travelled and keeps only its heading. The destination
// is a local copy, so a shift off an occupied point is not passed on.
int16_t SetupInitialWarpDirection::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    if (agent == nullptr || agent->ship == nullptr || agent->ship->model == nullptr) {
        return FAILED;
    }
    RVector D = InputVector(this, 0);
    const RVector approach = Unit(D - ShipPosition(agent->ship));
    RVector point;
    RVector heading;
    int arrived = 0;
    // The final 0 lifts the turn limit on a clear course, which gives the full direction to the
    // destination instead of what one frame of turning would reach.
    PlanWarpStep(agent, D, kWarpAcceleration, kWarpTopSpeed, approach, 0.0, InputShip(this, 1), point, heading,
                 arrived, 0);
    TaskWriteVector(this, 0, heading);
    return SUCCEEDED;
}

// ---- RWarpFromAToB ----

RWarpFromAToB::RWarpFromAToB(RRSVar* destination, RRSVar* body)
    : RProcess("RWarpFromAToB", nullptr, new RRSVarList(destination, body), nullptr, nullptr)
{
}

// Flies the outbound warp one step per call. The first call sets up the flight and always returns
// RUNNING; arrival then takes two calls, one to stop and record the heading, the next to hold it
// and succeed.
int16_t RWarpFromAToB::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = ProcessShip(this);
    if (agent == nullptr || own == nullptr || own->model == nullptr) {
        return FAILED;
    }
    agent->flags |= RShipAI::kFastTurn;
    const double dt = SteeringFrameSeconds();
    const RVector S = ShipPosition(own);
    RVector D = InputVector(this, 0);
    const Ship* body = InputShip(this, 1);
    const bool first = !started_;
    if (first) {
        started_ = true;
        lastPosition_ = S;
        travelled_ = 0.0;
        startSpeed_ = Length(RVector::FromArray(&own->model->localVelocity.x));
        shipSetFlags(own, 0, kWarpControl, 0);
        shipSetFlags(own, 1, kWarpingOut, 0);
        sfxStopOnObject(own, 1, kEffectWarpIdle, 100);
        sfxPlayOnObject(own, 9, kEffectWarpAccel, 1);
        // The approach is fixed at the start, so an occupied destination is moved back along the
        // same line throughout the flight even if the ship's own course bends.
        approach_ = Unit(D - S);
    } else {
        // Adds up the distance really flown between calls, which PlanWarpStep needs to recognise a
        // destination that has been passed.
        travelled_ += Length(S - lastPosition_);
        lastPosition_ = S;
    }
    RVector point;
    RVector heading;
    int arrived = 0;
    PlanWarpStep(agent, D, kWarpAcceleration, kWarpTopSpeed, approach_, travelled_, body, point, heading, arrived, 1);
    if (first) {
        arrived_ = false;
        AvoidShipsDuringWarp(own, D, point, heading);
        ApplyWarpSteering(own, point, heading, dt);
        return RUNNING;
    }
    // Set by the previous call. Steering to the present position with the stored heading holds the
    // ship still as the process ends.
    if (arrived_) {
        ZeroCommands(own);
        ApplyWarpSteering(own, S, arrivalHeading_, dt);
        return SUCCEEDED;
    }
    if (arrived != 0) {
        if (sfxIsPlayingOnObject(own, 1, kEffectWarpAccel) != 0) {
            sfxStopOnObject(own, 1, kEffectWarpAccel, 100);
        }
        if (sfxIsPlayingOnObject(own, 1, kEffectWarpDecel) == 0) {
            sfxPlayOnObject(own, 9, kEffectWarpDecel, 1);
        }
        ZeroCommands(own);
        arrivalHeading_ = Forward(own);
        arrived_ = true;
        // Passing S as the point asks for no further travel, while the planned heading is still
        // used for this one step.
        ApplyWarpSteering(own, S, heading, dt);
        return RUNNING;
    }
    AvoidShipsDuringWarp(own, D, point, heading);
    ApplyWarpSteering(own, point, heading, dt);
    return RUNNING;
}

// ---- RWarpIn2 ----

RWarpIn2::RWarpIn2(RRSVar* destination) : RProcess("RWarpIn2", nullptr, new RRSVarList(destination), nullptr, nullptr)
{
}

// Flies the arrival one step per call. It steers to the destination, latches arrived_ when the
// point is reached or passed, holds the heading for some further calls and then succeeds.
int16_t RWarpIn2::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = ProcessShip(this);
    if (agent == nullptr || own == nullptr || own->model == nullptr) {
        return FAILED;
    }
    const double dt = SteeringFrameSeconds();
    const RVector S = ShipPosition(own);
    const bool first = !started_;
    if (first) {
        started_ = true;
        reference_ = S;
        // Directly: the network peers learn of the arrival with the cruise's end.
        own->flags = (own->flags & ~kWarpingOut) | kWarpArriving;
        warpAddFlash(own, 1);
    }
    RVector D = InputVector(this, 0);
    // The input is read anew on each call, so the shift is found anew as well. With no direction
    // given, D moves directly away from the ship occupying it.
    FreeDestination(own, D, nullptr, 1.0);
    const RVector L = D - S;
    const double W = Length(L);
    const RVector l = Unit(L);
    const RVector f = Forward(own);
    const double w = ShipFastTurnRate(own);
    const double a = ShipFastTurnAcceleration(own);
    // The farther the nose is from the line to D, the lower the limit: at right angles it is half
    // of turn rate times distance, for example 2500 at a rate of 0.5 and 10000 to go.
    const double top = LerpClamped(0.0, w * W * 0.5, 1.0, kWarpTopSpeed, std::fabs(Dot(f, l)));
    // Beyond 3000 the reference follows the ship and then stays at the last such position, or at
    // the start if the flight began closer. It marks the side the ship came from for the passing
    // test below.
    if (W > 3000.0) {
        reference_ = S;
    }

    if (arrived_) {
        // The heading is held, with avoidance still running, until hold_ exceeds 3; only then is
        // the ship stopped and the process finished.
        if (hold_ <= 3) {
            ++hold_;
            RVector point = S;
            RVector heading = arrivalHeading_;
            AvoidShipsDuringWarp(own, D, point, heading);
            agent->flags |= RShipAI::kFastTurn;
            ApplyWarpSteering(own, point, heading, dt);
            return RUNNING;
        }
        ZeroCommands(own);
        ApplyWarpSteering(own, S, arrivalHeading_, dt);
        return SUCCEEDED;
    }

    RVector C;
    double R = 0.0;
    const bool obstacle = W > 0.0 && FindObstacleOnWarpPath(agent, FacingFrame(own, l), W, nullptr, C, R) != 0;
    // Unlike the outbound flight, a destination inside the sphere, or a start that would need the
    // single tight arc, gives a straight course here.
    const Course course = obstacle ? PlanCourse(S, D, C, R, false, true) : Course{};
    RVector point;
    RVector heading;
    double s1 = 0.0;
    if (course.kind != CourseKind::kStraight) {
        // Positions are counted with the destination at 0 and the ship at minus the remaining
        // length. A move from -5000 to -4600 is thus a step of 400.
        PositionTimeDtFromNow(-course.length, dt, 0.0, top, kWarpAcceleration, s1);
        PlaceOnCourse(own, course, D, s1 + course.length, dt, point, heading);
    } else {
        PositionTimeDtFromNow(-W, dt, 0.0, top, kWarpAcceleration, s1);
        double step = s1 + W;
        if (!obstacle) {
            // On a clear course small steps are shortened while the nose is off the line, giving
            // the ship time to turn. At a cosine of 0.8 k1 is 0.55, so a step of 1000 becomes 550;
            // one of 3500 gets the factor 0.775, and from 5000 on nothing is taken off.
            const double k1 = LerpClamped(0.6, 0.1, 1.0, 1.0, Dot(f, l));
            step *= LerpClamped(2000.0, k1, 5000.0, 1.0, step);
        }
        heading = TurnDirectionTowardWithinTime(f, l, dt, w, a);
        point = S + heading * step;
    }
    // Arrival means that this step reaches D, or that the next point and the reference lie on
    // opposite sides of it. The second test catches a ship that flies past without hitting D. The
    // first call never counts as arrival, and the heading kept is the nose's present one, not the
    // planned one.
    if (!first && (s1 >= -0.001 || Dot(reference_ - D, point - D) < 0.0)) {
        arrivalHeading_ = f;
        arrived_ = true;
    }
    AvoidShipsDuringWarp(own, D, point, heading);
    agent->flags |= RShipAI::kFastTurn;
    ApplyWarpSteering(own, point, heading, dt);
    return RUNNING;
}
