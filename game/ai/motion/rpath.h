// Path segments: pieces of a path that give the point and the direction of travel at a
// distance along them — a straight piece, a circular arc about an axis and a stretch of a
// named curve. Segments own nothing; the curves they read outlive them.
#pragma once

#include "game/ai/motion/rvector.h"

class RCurvePoint;
class RNamedCurve;

class RPathSegment {
public:
    explicit RPathSegment(double length) : length_(length) {}
    virtual ~RPathSegment() = default;
    RPathSegment(const RPathSegment&) = delete;
    RPathSegment& operator=(const RPathSegment&) = delete;

    // For 0 <= s <= length: the point s along the piece and the direction of travel there,
    // and 1. Otherwise 0 with nothing written.
    virtual int PointAt(double s, RVector& position, RVector& direction) const = 0;
    double Length() const { return length_; }

protected:
    double length_;
};

class RLinePathSegment : public RPathSegment {
public:
    // From start to end; a line from a point to itself has length 0 and a zero direction.
    RLinePathSegment(const RVector& start, const RVector& end);
    // direction is a unit vector.
    RLinePathSegment(const RVector& start, const RVector& direction, double length);
    int PointAt(double s, RVector& position, RVector& direction) const override;

private:
    RVector start_;
    RVector direction_;
};

// An arc turning right-handedly about the unit axis. An arc of radius 0 has length 0 and its
// only point, the start, has a zero direction.
class RCirclePathSegment : public RPathSegment {
public:
    // From start round to end: a full turn when end equals start.
    RCirclePathSegment(const RVector& start, const RVector& end, const RVector& centre, const RVector& axis);
    RCirclePathSegment(const RVector& start, double length, const RVector& centre, const RVector& axis, double radius);
    int PointAt(double s, RVector& position, RVector& direction) const override;
    double Angle() const { return angle_; }
    double Radius() const { return radius_; }

private:
    RVector start_;
    RVector centre_;
    RVector axis_;
    RVector radial_;
    double radius_ = 0.0;
    double angle_ = 0.0;
};

// A stretch of a named curve from the piece and parameter it starts on; the direction is the
// curve's derivative there, not normalised. The curve is prepared first when it needs it.
class RCurvePathSegment : public RPathSegment {
public:
    RCurvePathSegment(RNamedCurve& curve, RCurvePoint& piece, double t, double length);
    int PointAt(double s, RVector& position, RVector& direction) const override;

private:
    RVector start_;
    RNamedCurve& curve_;
    RCurvePoint& piece_;
    double t_;
};
