// Course keeping: a ship holds the heading and forward speed it had when the process started,
// detouring around a big sphere in its path. The detour also serves the tug that tows a ship to a
// point.
#pragma once

#include "game/ai/core/rreactive.h"
#include "game/ai/motion/rvector.h"

struct Ship;

struct CourseStep {
    RVector position;  // commanded position at the end of the step
    RVector facing;
    double progress = 0.0;  // path position after the step; 0 or more at the course point
};

// One step toward point C along a path of speed cap Q and acceleration A, around the sphere
// (centre O, radius r). `geometric` gives the path's own direction as the facing and advances every
// straight leg along it; otherwise the facing is what the ship can turn to within dt, and the
// straight flight and the last leg over the sphere advance along that facing. A ship flying
// `backwards` turns its tail along the path: the facing given is still the direction of travel.
CourseStep SphereDetourStep(Ship* own, const RVector& C, const RVector& O, double r, double Q, double A, double dt,
                            bool geometric, bool backwards = false);
// The same without a sphere: straight toward C.
CourseStep StraightCourseStep(Ship* own, const RVector& C, double Q, double A, double dt, bool geometric,
                              bool backwards = false);

// Outputs 0 position, 1 facing. SUCCEEDED once the course point, 10,000,000 ahead (or behind for
// a ship moving backwards), is reached.
class HelmsmanMaintainCourseProc : public RProcess {
public:
    HelmsmanMaintainCourseProc(RRSVar* position, RRSVar* facing);
    int16_t Execute() override;

private:
    RVector coursePoint_;
    double heldSpeed_ = 0.0;
};
