/*
 * Steers a ship along a curve by publishing, on each Execute, the centre and touch point of a
 * turning sphere into two output cells. The first call that finds a ship with a model and a curve
 * of two or more points prepares the curve if needed and keeps its first point as the segment;
 * later calls work from segment_ and do not read input 0 again. The ship's position is projected
 * onto that segment, a sphere is fitted there, and WriteVector stores the results. Until ship and
 * curve are both present the outputs stay untouched.
 */
#include "game/ai/motion/rcurve_follow.h"

#include <new>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rcurve.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ship/ship.h"

namespace {

// Writes v into the vector cell of the list; a cell that holds no vector yet gets one, once.
void WriteVector(RRSVarList* list, int i, const RVector& v)
{
    RRSVar* cell = list != nullptr ? list->Slot(i) : nullptr;
    if (cell == nullptr) {
        return;
    }
    // Storage is allocated only for a cell without a vector; later writes overwrite that same
    // object, so the pointer held by the cell stays the same from tick to tick.
    if (cell->type != RRSVar::kVector || cell->value.p == nullptr) {
        RVector* fresh = new (std::nothrow) RVector();
        if (fresh == nullptr) {
            throw MemoryExhausted();
        }
        if (cell->type == RRSVar::kMatrix || cell->type == RRSVar::kArray) {
            // Not ours to reinterpret; leave the cell as it is.
            delete fresh;
            return;
        }
        cell->type = RRSVar::kVector;
        cell->value.p = fresh;
    }
    *static_cast<RVector*>(cell->value.p) = v;
}

}  // namespace

RFollowCurve::RFollowCurve(RRSVarList* inputs, RRSVarList* outputs, RReactor* reactor)
    : RProcess("RFollowCurve", nullptr, inputs, outputs, reactor)
{
}

int16_t RFollowCurve::Execute()
{
    RShipAI* agent = dynamic_cast<RShipAI*>(GetIA());
    Ship* ship = agent != nullptr ? agent->ship : nullptr;
    if (ship == nullptr || ship->model == nullptr) {
        return RUNNING;
    }
    if (segment_ == nullptr) {
        RRSVar* cell = Inputs() != nullptr ? Inputs()->Slot(0) : nullptr;
        RNamedCurve* curve = cell != nullptr ? static_cast<RNamedCurve*>(cell->value.p) : nullptr;
        if (curve == nullptr || curve->Count() < 2) {
            return RUNNING;
        }
        if (!curve->IsPrepared()) {
            curve->Prepare();
        }
        segment_ = curve->First();
    }
    const RVector at(ship->model->position.x, ship->model->position.y, ship->model->position.z);
    const double radius = ShipTurnTime(ship, ShipMaxVelocity(ship));

    RVector nearest;
    double t = 0.0;
    double distance = 0.0;
    segment_->ClosestPoint(at, nearest, t, distance);
    RVector u = RVector::Difference(at, nearest);
    u.Normalize();

    // At t of 1.0 or more no sphere is sought, and both outputs are then simply the nearest point.
    RVector centre = nearest;
    RVector touch = nearest;
    if (t < 1.0) {
        double found = 0.0;
        // With the ship 50 from the curve and the touch point 80 from it, the centre is computed
        // again through the ship, while touch keeps the value of the first fit.
        if (segment_->FindSphereTangentToRayAndCurve(t, u, radius, found, centre, touch) >= 0.0 &&
            RVector::Length(RVector::Difference(touch, nearest)) > distance) {
            // The ship is inside the turn: the sphere through the ship steers it back.
            segment_->FindSphereTangentToCurveAndThroughPoint(t, at, radius, found, centre);
        }
    }
    WriteVector(Outputs(), 0, centre);
    WriteVector(Outputs(), 1, touch);
    return RUNNING;
}
