// Path segments: lines, arcs and stretches of named curves.
#include "game/ai/motion/rpath.h"

#include "game/ai/motion/rcurve.h"
#include "game/ai/motion/rmath.h"

namespace {

bool OutsideSegment(double s, double length)
{
    // The range test is negated so that a NaN distance, which fails both comparisons, counts as
    // outside. Both ends belong to the segment.
    return !(s >= 0.0 && s <= length);
}

}  // namespace

RLinePathSegment::RLinePathSegment(const RVector& start, const RVector& end)
    : RPathSegment(0.0), start_(start), direction_(RVector::Difference(end, start))
{
    // Normalize returns the former length, so one call yields both values: from (0, 0, 0) to (3,
    // 0, 4) the length is 5 and the direction (0.6, 0, 0.8).
    length_ = direction_.Normalize();
}

RLinePathSegment::RLinePathSegment(const RVector& start, const RVector& direction, double length)
    : RPathSegment(length), start_(start), direction_(direction)
{
}

int RLinePathSegment::PointAt(double s, RVector& position, RVector& direction) const
{
    if (OutsideSegment(s, length_)) {
        return 0;
    }
    position = RVector::Sum(start_, RVector::Scaled(direction_, s));
    direction = direction_;
    return 1;
}

RCirclePathSegment::RCirclePathSegment(const RVector& start, const RVector& end, const RVector& centre,
                                       const RVector& axis)
    : RPathSegment(0.0), start_(start), centre_(centre), axis_(axis), radial_(RVector::Difference(start, centre))
{
    radius_ = radial_.Normalize();
    const RVector toEnd = RVector::Difference(end, centre);
    const double c = RVector::Dot(radial_, RVector::Normalized(toEnd));
    const RVector k = RVector::Cross(radial_, toEnd);
    // The arc always runs the right-handed way about the axis, so an end on the clockwise
    // side (or the start itself) sweeps more than half a turn.
    if (RVector::Dot(k, axis_) > 0.0) {
        // The arccosine alone covers only half a turn, so the side of the end picks the branch.
        // With axis z, the start on +x and the end on -y, c is 0 and k points along -z, giving 3/2
        // pi instead of pi/2.
        angle_ = SafeAcos(c);
    } else {
        angle_ = kRTwoPi - SafeAcos(c);
    }
    if (radius_ == 0.0) {
        // With no radius, c and k are zero and the branch above would leave Angle() at three
        // quarters of a turn.
        angle_ = 0.0;
    }
    length_ = radius_ * angle_;
}

RCirclePathSegment::RCirclePathSegment(const RVector& start, double length, const RVector& centre, const RVector& axis,
                                       double radius)
    : RPathSegment(length), start_(start), centre_(centre), axis_(axis),
      radial_(RVector::Normalized(RVector::Difference(start, centre))), radius_(radius)
{
    if (radius_ == 0.0) {
        // Overrides the length passed in, so that PointAt accepts only s = 0, and keeps the
        // division below from a zero radius.
        length_ = 0.0;
        angle_ = 0.0;
    } else {
        // Not limited to one turn: radius 1 and length 10 pi go round five times.
        angle_ = length / radius_;
    }
}

int RCirclePathSegment::PointAt(double s, RVector& position, RVector& direction) const
{
    if (OutsideSegment(s, length_)) {
        return 0;
    }
    // Only s = 0 gets here, as both constructors force the length to 0; going on would compute 0 /
    // 0.
    if (radius_ == 0.0) {
        position = start_;
        direction = RVector();
        return 1;
    }
    const RVector r = RotateAboutAxis(radial_, axis_, s / radius_);
    position = RVector::Sum(centre_, RVector::Scaled(r, radius_));
    // The tangent of a right-handed turn, of unit length as long as the radial direction is
    // perpendicular to the unit axis: z cross x gives y.
    direction = RVector::Cross(axis_, r);
    return 1;
}

RCurvePathSegment::RCurvePathSegment(RNamedCurve& curve, RCurvePoint& piece, double t, double length)
    : RPathSegment(length), curve_(curve), piece_(piece), t_(t)
{
    if (!curve_.IsPrepared()) {
        curve_.Prepare();
    }
    start_ = piece_.Position(t_);
}

int RCurvePathSegment::PointAt(double s, RVector& position, RVector& direction) const
{
    if (OutsideSegment(s, length_)) {
        return 0;
    }
    RCurvePoint* reached = nullptr;
    double t = 0.0;
    RVector at;
    // The results go to locals first, so a failed walk leaves the caller's vectors untouched. The
    // parameter t belongs to the piece reached, which need not be piece_, so the derivative is
    // taken from reached.
    curve_.AdvanceByDistance(&piece_, t_, s, reached, t, at);
    if (reached == nullptr) {
        return 0;
    }
    position = at;
    direction = reached->Derivative(t);
    return 1;
}
