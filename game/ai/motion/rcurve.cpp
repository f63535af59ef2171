// Curve following: Kochanek–Bartels curves, arc length, nearest points and tangent spheres.
#include "game/ai/motion/rcurve.h"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "game/ai/motion/rmath_nearest.h"
#include "game/ai/motion/rmath_solvers.h"
#include "zwk/debug.h"

namespace {

// Head of a doubly linked list threaded through the curves, newest first. The constructor and
// destructor of RNamedCurve maintain it.
RNamedCurve* gCurves = nullptr;

constexpr int kClosestSamples = 32;
constexpr double kTangentStep = 0.1;
constexpr double kTangentLimit = 1000.0;
constexpr double kTangentTolerance = 1e-6;
constexpr double kAdvanceTolerance = 1e-7;
constexpr double kSlopeStep = 1e-6;

RVector Combine(const RVector& a, double sa, const RVector& b, double sb)
{
    return RVector::Sum(RVector::Scaled(a, sa), RVector::Scaled(b, sb));
}

// Steps t from t0 by 0.1 while below 1000 for the first positive f, then solves for the root
// between the best negative parameter seen and there. False when f never turns positive
// or no negative value precedes the crossing.
bool StepToRoot(R1ArgFunction& f, double t0, double f0, double& root)
{
    bool haveNegative = f0 < 0.0;
    double negativeT = t0;
    double negativeF = f0;
    for (double t = t0 + kTangentStep; t < kTangentLimit; t += kTangentStep) {
        const double v = f.func(t);
        if (v == 0.0) {
            root = t;
            return true;
        }
        if (v > 0.0) {
            if (!haveNegative) {
                return false;
            }
            root = zbrent(f, negativeT, t, kTangentTolerance, 0);
            return true;
        }
        // Keeps the negative value nearest zero, not the latest one: with f = -5, -2, -3, +1 at t
        // = 0, 0.1, 0.2, 0.3 the root is sought between 0.1 and 0.3.
        if (v < 0.0 && (!haveNegative || v > negativeF)) {
            haveNegative = true;
            negativeT = t;
            negativeF = v;
        }
    }
    return false;
}

// Forward-difference slope for the tangent-sphere objects, whose solvers need none exactly.
template <typename Evaluate>
double Slope(Evaluate evaluate, double t)
{
    return (evaluate(t + kSlopeStep) - evaluate(t)) / kSlopeStep;
}

// Gives the curve point and the unit tangent: a sphere of radius R touching the curve there has
// its centre on the circle of radius R about that point, in the plane square to the tangent.
void CircleOfCentres(const RCurvePoint& segment, double t, RVector& centre, RVector& normal)
{
    segment.PositionAndDerivative(t, centre, normal);
    normal.Normalize();
}

}  // namespace

// --- RCurvePoint ------------------------------------------------------------------------

RCurvePoint::RCurvePoint(RNamedCurve* curve, const RVector& position, double value, int number)
    : curve_(curve), position_(position), value_(value), number_(number), p0_(position)
{
}

// The speed along the segment; GetDist integrates it to get arc length.
double RCurvePoint::func(double t)
{
    return RVector::Length(Derivative(t));
}

double RCurvePoint::func2(double t)
{
    return GetDist(t) - targetDistance_;
}

double RCurvePoint::deriv(double t)
{
    const RVector d1 = Derivative(t);
    const double speed = RVector::Length(d1);
    // Q′ · Q″ / |Q′| has no value where the speed is zero, as at both ends of a segment of a
    // closed two-point curve; 0 is returned instead of dividing.
    if (speed == 0.0) {
        return 0.0;
    }
    const RVector d2 = Combine(c2_, 2.0, c3_, 6.0 * t);
    return RVector::Dot(d1, d2) / speed;
}

void RCurvePoint::funcAndDeriv(double t, double& f, double& df)
{
    f = func(t);
    df = deriv(t);
}

RVector RCurvePoint::Position(double t) const
{
    if (t < 0.0) {
        return p0_;
    }
    if (t > 1.0) {
        // Q(1) is the plain sum of the coefficients. At t = 1.5 the result is Q(1) + 0.5 · Q′(1),
        // so position and direction join without a jump.
        const RVector end = RVector::Sum(RVector::Sum(p0_, c1_), RVector::Sum(c2_, c3_));
        return RVector::Sum(end, RVector::Scaled(Derivative(1.0), t - 1.0));
    }
    const RVector inner = RVector::Sum(c2_, RVector::Scaled(c3_, t));
    const RVector middle = RVector::Sum(c1_, RVector::Scaled(inner, t));
    return RVector::Sum(p0_, RVector::Scaled(middle, t));
}

void RCurvePoint::PositionAndDerivative(double t, RVector& position, RVector& derivative) const
{
    const double at = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    position = Position(t < 0.0 ? 0.0 : t);
    derivative = Derivative(at);
}

RVector RCurvePoint::Derivative(double t) const
{
    return RVector::Sum(c1_,
                        RVector::Scaled(RVector::Sum(RVector::Scaled(c2_, 2.0), RVector::Scaled(c3_, 3.0 * t)), t));
}

double RCurvePoint::GetDist(double t)
{
    if (!(t >= 0.0 && t <= 1.0)) {
        debug_print("Error: t passed to RCurvePoint::GetDist is out of range [0, 1]\n");
        return 0.0;
    }
    return GaussLegendre10(*this, 0.0, t);
}

void RCurvePoint::ClosestPoint(const RVector& P, RVector& position, double& t, double& distance) const
{
    // |Q(t) − P|² as a polynomial of degree 6.
    const RVector a = RVector::Difference(p0_, P);
    // Coefficients run from the constant term up, so c[0] is the squared distance at t = 0.
    // Working with the square keeps the function a polynomial and has its minimum at the same t.
    const double c[7] = {
        RVector::Dot(a, a),
        2.0 * RVector::Dot(a, c1_),
        RVector::Dot(c1_, c1_) + 2.0 * RVector::Dot(a, c2_),
        2.0 * RVector::Dot(a, c3_) + 2.0 * RVector::Dot(c1_, c2_),
        RVector::Dot(c2_, c2_) + 2.0 * RVector::Dot(c1_, c3_),
        2.0 * RVector::Dot(c2_, c3_),
        RVector::Dot(c3_, c3_),
    };
    double samples[kClosestSamples + 1];
    for (int k = 0; k <= kClosestSamples; ++k) {
        double dp = 0.0;
        PolyValueAndDerivative(c, 6, static_cast<double>(k) / kClosestSamples, samples[k], dp);
    }
    double best = samples[0];
    double bestT = 0.0;
    // Looks at each run of three neighbouring samples; a middle one below both others brackets a
    // local minimum, which MinOfPoly refines. For k = 2 the bracket is 0, 1/32, 2/32. The ends
    // have no such bracket, so t = 0 is the starting best and t = 1 is tested after the loop.
    for (int k = 2; k <= kClosestSamples; ++k) {
        if (samples[k - 1] < samples[k - 2] && samples[k - 1] < samples[k]) {
            double xmin = 0.0;
            const double value = MinOfPoly(c, 6, (k - 2.0) / kClosestSamples, (k - 1.0) / kClosestSamples,
                                           static_cast<double>(k) / kClosestSamples, 1e-9, xmin);
            if (value < best) {
                best = value;
                bestT = xmin;
            }
        }
    }
    if (samples[kClosestSamples] < best) {
        best = samples[kClosestSamples];
        bestT = 1.0;
    }
    position = Position(bestT);
    t = bestT;
    // A minimum on the curve itself can round a hair below zero.
    distance = std::sqrt(std::fmax(best, 0.0));
}

double RCurvePoint::FindSphereTangentToRayAndCurve(double t0, const RVector& u, double R, double& t, RVector& centre,
                                                   RVector& touch)
{
    RSphereTangentToRayAndCurve f(*this, Position(t0), u, R);
    double root = t0;
    const double f0 = f.func(t0);
    if (f0 != 0.0 && !StepToRoot(f, t0, f0, root)) {
        t = -1.0;
        return t;
    }
    // The solver's last trial need not have been at the root, so f is evaluated there once more to
    // make lastCirclePoint and lastRayPoint belong to it.
    f.func(root);
    t = root;
    centre = f.lastCirclePoint;
    touch = f.lastRayPoint;
    return t;
}

double RCurvePoint::FindSphereTangentToCurveAndThroughPoint(double t0, const RVector& P, double R, double& t,
                                                            RVector& centre)
{
    RSphereTangentToCurveAndThroughPoint f(*this, P, R);
    const double f0 = f.func(t0);
    if (f0 > 0.0) {
        debug_print("Error - dleft > 0.0 in RFlyCurve::FindSphereTangentToCurveAndThroughPoint!\n");
        return -1.0;
    }
    double root = t0;
    if (f0 != 0.0 && !StepToRoot(f, t0, f0, root)) {
        return -1.0;
    }
    RVector q;
    RVector tangent;
    PositionAndDerivative(root, q, tangent);
    tangent.Normalize();
    t = root;
    centre = RVector::Sum(q, RVector::Scaled(PerpendicularUnit(tangent, RVector::Difference(P, q)), R));
    return t;
}

RCurvePoint* RCurvePoint::Next() const
{
    if (curve_->Count() <= 1) {
        return nullptr;
    }
    if (next_ != nullptr) {
        return next_;
    }
    // The wrap is worked out here and not stored: the last point's next_ stays null, so loops over
    // next_ end on closed curves too. With two points, Next and Previous give the same neighbour.
    return curve_->IsClosed() ? curve_->First() : nullptr;
}

RCurvePoint* RCurvePoint::Previous() const
{
    if (curve_->Count() <= 1) {
        return nullptr;
    }
    if (previous_ != nullptr) {
        return previous_;
    }
    return curve_->IsClosed() ? curve_->Last() : nullptr;
}

// --- Tangent-sphere function objects ----------------------------------------------------

RSphereTangentToRayAndCurve::RSphereTangentToRayAndCurve(const RCurvePoint& segment, const RVector& origin,
                                                         const RVector& direction, double R)
    : segment_(segment), origin_(origin), direction_(direction), radius_(R)
{
}

double RSphereTangentToRayAndCurve::func(double t)
{
    if (t < 0.0) {
        debug_print("Unexpected t(%f) < 0 in RSphereTangentToRayAndCurve::func\n", t);
        return 0.0;
    }
    RVector centre;
    RVector normal;
    CircleOfCentres(segment_, t, centre, normal);
    lastT = t;
    // Zero when the nearest centre on the circle is exactly R from the ray, so that its sphere
    // touches both. Below zero the ray passes nearer than R to the circle; above zero no such
    // sphere reaches it.
    return DistanceFromRayToCircle(origin_, direction_, centre, normal, radius_, lastRayPoint, lastCirclePoint) -
           radius_;
}

double RSphereTangentToRayAndCurve::deriv(double t)
{
    // The slope probes call func at t and just beyond it, which overwrites the kept results; they
    // are put back so that asking for a slope doesn't change what the caller reads.
    const double keptT = lastT;
    const RVector keptCircle = lastCirclePoint;
    const RVector keptRay = lastRayPoint;
    const double slope = Slope([this](double x) { return func(x); }, t);
    lastT = keptT;
    lastCirclePoint = keptCircle;
    lastRayPoint = keptRay;
    return slope;
}

void RSphereTangentToRayAndCurve::funcAndDeriv(double t, double& f, double& df)
{
    df = deriv(t);
    f = func(t);
}

RSphereTangentToCurveAndThroughPoint::RSphereTangentToCurveAndThroughPoint(const RCurvePoint& segment,
                                                                           const RVector& point, double R)
    : segment_(segment), point_(point), radius_(R)
{
}

double RSphereTangentToCurveAndThroughPoint::func(double t)
{
    RVector centre;
    RVector normal;
    CircleOfCentres(segment_, t, centre, normal);
    lastT = t;
    return DistanceFromPointToCircle(point_, centre, normal, radius_) - radius_;
}

double RSphereTangentToCurveAndThroughPoint::deriv(double t)
{
    const double keptT = lastT;
    const double slope = Slope([this](double x) { return func(x); }, t);
    lastT = keptT;
    return slope;
}

void RSphereTangentToCurveAndThroughPoint::funcAndDeriv(double t, double& f, double& df)
{
    df = deriv(t);
    f = func(t);
}

// --- RNamedCurve ------------------------------------------------------------------------

RNamedCurve::RNamedCurve(const char* name)
{
    const size_t n = std::strlen(name);
    name_ = new char[n + 1];
    std::memcpy(name_, name, n + 1);
    nextInList_ = gCurves;
    if (gCurves != nullptr) {
        gCurves->previousInList_ = this;
    }
    gCurves = this;
}

RNamedCurve::~RNamedCurve()
{
    // A curve without a predecessor is the head, so the head moves on to the next. The points are
    // deleted with their curve, so pointers got from AddPoint or the queries must not be used
    // afterwards.
    if (previousInList_ != nullptr) {
        previousInList_->nextInList_ = nextInList_;
    } else if (gCurves == this) {
        gCurves = nextInList_;
    }
    if (nextInList_ != nullptr) {
        nextInList_->previousInList_ = previousInList_;
    }
    RCurvePoint* p = first_;
    while (p != nullptr) {
        RCurvePoint* next = p->next_;
        delete p;
        p = next;
    }
    delete[] name_;
}

RCurvePoint* RNamedCurve::Last() const
{
    RCurvePoint* p = first_;
    for (int i = 1; i < count_; ++i) {
        if (p == nullptr || p->next_ == nullptr) {
            debug_print("Unexpected end of curve point list!\n");
            return nullptr;
        }
        p = p->next_;
    }
    return p;
}

RCurvePoint* RNamedCurve::AddPoint(const RVector& position, double value, int number)
{
    auto* point = new RCurvePoint(this, position, value, number);
    // Must come before count_ grows and the links are set: Last walks by the count and would
    // otherwise look for a link not yet made.
    RCurvePoint* last = Last();
    if (last == nullptr) {
        first_ = point;
    } else {
        last->next_ = point;
        point->previous_ = last;
    }
    ++count_;
    // The new point and its neighbours' segments need fresh coefficients.
    flags_ &= ~kPrepared;
    return point;
}

void RNamedCurve::SetClosed(bool closed)
{
    flags_ = closed ? (flags_ | kClosed) : (flags_ & ~kClosed);
    flags_ &= ~kPrepared;
}

void RNamedCurve::SetTensionContinuityBias(double tension, double continuity, double bias)
{
    tension_ = tension;
    continuity_ = continuity;
    bias_ = bias;
    flags_ &= ~kPrepared;
}

void RNamedCurve::PrepareSegment(RCurvePoint* b) const
{
    const double T = tension_;
    const double K = continuity_;
    const double B = bias_;
    const RVector& pb = b->position_;
    RCurvePoint* c = b->Next();
    RCurvePoint* a = b->Previous();
    b->p0_ = pb;
    b->c2_ = RVector();
    b->c3_ = RVector();
    if (c == nullptr) {
        // The last point of an open curve runs straight on; a lone point stays put.
        b->c1_ = a == nullptr
                     ? RVector()
                     : RVector::Scaled(RVector::Difference(pb, a->position_), (1.0 - T) * (1.0 + B) * (1.0 + K));
        return;
    }
    const RVector& pc = c->position_;
    const RVector out = RVector::Difference(pc, pb);
    RVector d0;
    RVector d1;
    // d0 is the tangent leaving b, d1 the one arriving at c. On a closed curve of two points both
    // stay zero: the segment becomes pb + out · (3t² − 2t³), a straight run that starts and stops
    // at speed zero and is halfway at t = 0.5.
    if (!(IsClosed() && count_ == 2)) {
        RCurvePoint* d = c->Next();
        if (a != nullptr) {
            // With all three shape parameters 0 this is half the way from a to c. Points at 0, 1,
            // 3, 4 on a line give d0 = d1 = 1.5 for the segment from 1 to 3.
            d0 = Combine(RVector::Difference(pb, a->position_), (1.0 + B) * (1.0 + K), out, (1.0 - B) * (1.0 - K));
            d0 = RVector::Scaled(d0, (1.0 - T) / 2.0);
        } else {
            // With no point before, the one chord takes the full weight. An open two-point curve
            // with parameters 0 thus has d0 = d1 = out, which makes c2 and c3 vanish: a straight
            // line at even speed.
            d0 = RVector::Scaled(out, (1.0 - T) * (1.0 - B) * (1.0 - K));
        }
        if (d != nullptr) {
            d1 = Combine(out, (1.0 + B) * (1.0 - K), RVector::Difference(d->position_, pc), (1.0 - B) * (1.0 + K));
            d1 = RVector::Scaled(d1, (1.0 - T) / 2.0);
        } else {
            d1 = RVector::Scaled(out, (1.0 - T) * (1.0 + B) * (1.0 - K));
        }
    }
    b->c1_ = d0;
    // Turns end points and end tangents into polynomial coefficients, chosen so that Q(1) = pc and
    // Q′(1) = d1. For the points 0, 1, 3, 4 above, c1 = 1.5, c2 = 6 − 4.5 = 1.5 and c3 = −4 + 3 =
    // −1, and 1 + 1.5 + 1.5 − 1 = 3.
    b->c2_ = RVector::Difference(RVector::Scaled(out, 3.0), Combine(d0, 2.0, d1, 1.0));
    b->c3_ = RVector::Sum(RVector::Scaled(out, -2.0), RVector::Sum(d0, d1));
}

void RNamedCurve::Prepare()
{
    int index = 0;
    for (RCurvePoint* p = first_; p != nullptr; p = p->next_) {
        p->index_ = index++;
        PrepareSegment(p);
    }
    for (RCurvePoint* p = first_; p != nullptr; p = p->next_) {
        p->segmentLength_ = p->GetDist(1.0);
    }
    cachedPoint_ = first_;
    cachedIndex_ = first_ == nullptr ? -1 : 0;
    flags_ |= kPrepared;
}

int RNamedCurve::LocateParameter(double u, RCurvePoint*& point, double& t)
{
    if (count_ < 2 || !std::isfinite(u)) {
        return 0;
    }
    if (!IsPrepared()) {
        Prepare();
    }
    const double n = count_;
    double reduced = u;
    int i = 0;
    if (IsClosed()) {
        // Brings u into [0, n): with n = 4, u = −0.5 becomes 3.5, so segment 3 at t = 0.5.
        reduced = u - n * std::floor(u / n);
        // A tiny negative u can round to exactly n, which would name a segment past the last; it
        // is taken as the start.
        if (!(reduced < n)) {
            reduced = 0.0;
        }
        i = static_cast<int>(std::floor(reduced));
    } else if (u >= n - 1.0) {
        // From the last point on, t may exceed 1: with 4 points, u = 5.5 gives the last point and
        // t = 2.5, which Position places on the straight continuation.
        i = count_ - 1;
    } else if (u < 0.0) {
        // Before the first segment: the walk back runs off the list.
        debug_print("Error - unexpected 0 pointer in RSphereTangentToRayAndCurve::func\n");
        return 0;
    } else {
        i = static_cast<int>(std::floor(u));
    }
    RCurvePoint* p = cachedPoint_;
    int index = cachedIndex_;
    // Starts from the segment found last, so queries that move along the curve in small steps cost
    // little. The walk does not wrap: from the last segment to the first it goes back through the
    // whole list.
    while (index != i) {
        RCurvePoint* step = index < i ? p->next_ : p->previous_;
        if (step == nullptr) {
            debug_print("Error - unexpected 0 pointer in RSphereTangentToRayAndCurve::func\n");
            return 0;
        }
        p = step;
        index += index < i ? 1 : -1;
    }
    cachedPoint_ = p;
    cachedIndex_ = i;
    point = p;
    t = reduced - i;
    return 1;
}

int RNamedCurve::PositionAt(double u, RVector& out)
{
    RCurvePoint* point = nullptr;
    double t = 0.0;
    if (LocateParameter(u, point, t) == 0) {
        return 0;
    }
    out = point->Position(t);
    return 1;
}

int RNamedCurve::ClosestPoint(const RVector& P, RCurvePoint*& point, RVector& position, double& t, double& distance)
{
    if (count_ < 2) {
        return 0;
    }
    if (!IsPrepared()) {
        Prepare();
    }
    bool found = false;
    for (RCurvePoint* p = first_; p != nullptr; p = p->next_) {
        if (!IsClosed() && p->next_ == nullptr) {
            break;
        }
        RVector q;
        double pt = 0.0;
        double d = 0.0;
        p->ClosestPoint(P, q, pt, d);
        // distance is read only once a first segment has filled it, so the caller need not set it.
        // On a tie the earlier segment stays.
        if (!found || d < distance) {
            found = true;
            point = p;
            position = q;
            t = pt;
            distance = d;
        }
    }
    return 1;
}

void RNamedCurve::AdvanceByDistance(RCurvePoint* point, double t, double distance, RCurvePoint*& pointOut, double& tOut,
                                    RVector& position)
{
    if (point == nullptr) {
        return;
    }
    if (!IsPrepared()) {
        Prepare();
    }
    double lap = 0.0;
    if (IsClosed()) {
        for (RCurvePoint* p = first_; p != nullptr; p = p->next_) {
            lap += p->segmentLength_;
        }
    }
    double s = distance;
    double d0 = point->GetDist(t);
    RCurvePoint* next = point->Next();
    // A closed curve of no length goes nowhere, and whole laps need not be walked.
    if (next != nullptr && IsClosed() && !(lap > 0.0)) {
        next = nullptr;
        s = 0.0;
    }
    while (next != nullptr) {
        const double remaining = point->segmentLength_ - d0;
        if (s <= remaining) {
            // func2 must know its target before the solver runs. It is then −s at t and remaining
            // − s at 1, one at or below zero and the other at or above, which gives the solver its
            // bracket.
            point->targetDistance_ = d0 + s;
            const double root = zbrent(*point, t, 1.0, kAdvanceTolerance, 1);
            pointOut = point;
            tOut = root;
            position = point->Position(root);
            return;
        }
        // On a segment 10 long with 4 already done and s = 9, 6 are used up here and 3 are left to
        // travel from the start of the next one.
        s -= remaining;
        t = 0.0;
        d0 = 0.0;
        point = next;
        next = point->Next();
        // The point is now at a segment start, from which a whole lap leads back to the same
        // place: a lap of 100 and s = 250 leave 50.
        if (IsClosed() && s >= lap) {
            s = std::fmod(s, lap);
        }
    }
    // Reached at the last point of an open curve, on a lone point or on a closed curve of no
    // length. The distance left is turned into parameter by the speed: s = 10 at speed 5 adds 2 to
    // t. At speed zero the point stays.
    const RVector v = point->Derivative(t);
    const double speed = RVector::Length(v);
    const double k = speed == 0.0 ? 0.0 : s / speed;
    pointOut = point;
    tOut = t + k;
    position = RVector::Sum(point->Position(t), RVector::Scaled(v, k));
}

RNamedCurve* FindNamedCurve(const char* name)
{
    // New curves go to the head of the list, so the newest wins when two names match.
    for (RNamedCurve* c = gCurves; c != nullptr; c = c->NextInList()) {
        if (strcasecmp(c->Name(), name) == 0) {
            return c;
        }
    }
    return nullptr;
}
