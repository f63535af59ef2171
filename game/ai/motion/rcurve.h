// Curve following: named curves of cubic segments through lists of points (Kochanek–Bartels
// splines, open or closed), arc length along a segment, the nearest point of a curve to a
// position and spheres of a turning radius that touch a curve. Global state: the list of all
// named curves, which FindNamedCurve searches. Curves own their points; whoever creates a curve
// deletes it. Used by path segments and curve-following processes.
#pragma once

#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rvector.h"

class RNamedCurve;

// One point of a curve and the cubic segment Q(t) = P0 + C1·t + C2·t² + C3·t³, t in [0, 1],
// that starts there. As a function object: f = |Q′(t)|, g = arc length to t less the target
// distance, f′ = d|Q′|/dt.
class RCurvePoint : public R1ArgFunction {
public:
    RCurvePoint(RNamedCurve* curve, const RVector& position, double value, int number);
    RCurvePoint(const RCurvePoint&) = delete;
    RCurvePoint& operator=(const RCurvePoint&) = delete;

    double func(double t) override;
    double func2(double t) override;
    double deriv(double t) override;
    void funcAndDeriv(double t, double& f, double& df) override;

    // P0 before the segment, the straight continuation Q(1) + (t − 1)·Q′(1) after it.
    RVector Position(double t) const;
    // Evaluated at 0 for t < 0; the continuation and Q′(1) for t > 1.
    void PositionAndDerivative(double t, RVector& position, RVector& derivative) const;
    // The polynomial's derivative for any t.
    RVector Derivative(double t) const;
    // Arc length from 0 to t; 0 with a debug line for t outside [0, 1].
    double GetDist(double t);
    // Nearest segment point to P: position, its parameter and distance.
    void ClosestPoint(const RVector& P, RVector& position, double& t, double& distance) const;
    // Parameter t >= t0 of the first sphere of radius R that touches the segment (continued
    // straight beyond its end) and the ray from Q(t0) along the unit u, with the sphere's
    // centre and its touch point on the ray; -1.0 with nothing else written when none is found
    // below t = 1000.
    double FindSphereTangentToRayAndCurve(double t0, const RVector& u, double R, double& t, RVector& centre,
                                          RVector& touch);
    // Parameter t >= t0 of the first sphere of radius R touching the segment and passing
    // through P, with its centre; -1.0 with nothing else written when P is already outside
    // the spheres at t0 or no crossing is found below t = 1000.
    double FindSphereTangentToCurveAndThroughPoint(double t0, const RVector& P, double R, double& t, RVector& centre);

    // Neighbours, wrapping round on closed curves; none on a curve of at most one point.
    RCurvePoint* Next() const;
    RCurvePoint* Previous() const;

    const RVector& Point() const { return position_; }
    // The value and number given when the point was added.
    double Value() const { return value_; }
    int Number() const { return number_; }
    int Index() const { return index_; }
    // Arc length of the whole segment; -1.0 until the curve is prepared.
    double SegmentLength() const { return segmentLength_; }
    RNamedCurve* Curve() const { return curve_; }

private:
    friend class RNamedCurve;

    RNamedCurve* curve_;
    RCurvePoint* previous_ = nullptr;
    RCurvePoint* next_ = nullptr;
    RVector position_;
    double value_;
    int number_;
    RVector p0_;
    RVector c1_;
    RVector c2_;
    RVector c3_;
    int index_ = -1;
    double segmentLength_ = -1.0;
    double targetDistance_ = 0.0;
};

// f(t) = distance from the fixed ray to the circle of centres of the spheres of radius R that
// touch the segment at Q(t), less R. Keeps the nearest points of its last evaluation.
class RSphereTangentToRayAndCurve : public R1ArgFunction {
public:
    RSphereTangentToRayAndCurve(const RCurvePoint& segment, const RVector& origin, const RVector& direction, double R);
    double func(double t) override;
    double deriv(double t) override;
    void funcAndDeriv(double t, double& f, double& df) override;

    double lastT = -1.0;
    RVector lastCirclePoint;
    RVector lastRayPoint;

private:
    const RCurvePoint& segment_;
    RVector origin_;
    RVector direction_;
    double radius_;
};

// f(t) = distance from the fixed point to that circle of centres, less R.
class RSphereTangentToCurveAndThroughPoint : public R1ArgFunction {
public:
    RSphereTangentToCurveAndThroughPoint(const RCurvePoint& segment, const RVector& point, double R);
    double func(double t) override;
    double deriv(double t) override;
    void funcAndDeriv(double t, double& f, double& df) override;

    double lastT = -1.0;

private:
    const RCurvePoint& segment_;
    RVector point_;
    double radius_;
};

class RNamedCurve {
public:
    // An empty open curve, put at the head of the global list.
    explicit RNamedCurve(const char* name);
    ~RNamedCurve();
    RNamedCurve(const RNamedCurve&) = delete;
    RNamedCurve& operator=(const RNamedCurve&) = delete;

    // Appends a point; the curve must be prepared again.
    RCurvePoint* AddPoint(const RVector& position, double value, int number);
    void SetClosed(bool closed);
    void SetTensionContinuityBias(double tension, double continuity, double bias);
    // Segment coefficients, point indices and segment lengths.
    void Prepare();

    // Segment and local parameter of the global parameter u (integer part = segment index);
    // 1, or 0 with nothing written on a curve of fewer than two points or when the walk to
    // the segment fails.
    int LocateParameter(double u, RCurvePoint*& point, double& t);
    // 1 with the position at u, or 0 with nothing written as for LocateParameter.
    int PositionAt(double u, RVector& out);
    // Nearest point of the whole curve; 0 with nothing written for fewer than two points.
    int ClosestPoint(const RVector& P, RCurvePoint*& point, RVector& position, double& t, double& distance);
    // The point reached after travelling distance (>= 0) from (point, t), which belongs to
    // this curve; beyond the end of an open curve the travel continues on the last straight
    // segment, and a closed curve of no length stays where it is.
    void AdvanceByDistance(RCurvePoint* point, double t, double distance, RCurvePoint*& pointOut, double& tOut,
                           RVector& position);

    const char* Name() const { return name_; }
    int Count() const { return count_; }
    RCurvePoint* First() const { return first_; }
    RCurvePoint* Last() const;
    bool IsClosed() const { return (flags_ & kClosed) != 0; }
    bool IsPrepared() const { return (flags_ & kPrepared) != 0; }
    RNamedCurve* NextInList() const { return nextInList_; }

private:
    static constexpr int kClosed = 1;
    static constexpr int kPrepared = 2;

    void PrepareSegment(RCurvePoint* b) const;

    RNamedCurve* previousInList_ = nullptr;
    RNamedCurve* nextInList_ = nullptr;
    char* name_ = nullptr;
    RCurvePoint* first_ = nullptr;
    int count_ = 0;
    int flags_ = 0;
    double tension_ = 0.0;
    double continuity_ = 0.0;
    double bias_ = 0.0;
    RCurvePoint* cachedPoint_ = nullptr;
    int cachedIndex_ = -1;
};

// The first curve of the global list whose name matches ignoring case, or none.
RNamedCurve* FindNamedCurve(const char* name);
