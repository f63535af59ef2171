/*
 * Gives camera moves as plans, and places the camera directly in one case. The Order functions
 * pack their numbers into a local struct and pass it through RunPlanOrder to a builder that
 * unpacks it into the plan's constructor. The Make functions take the ship to be shown, find the
 * camera ship and give the order to the camera's agent, except MakeCameraGoTo, which moves the
 * camera at once and gives no plan.
 */
#include "game/ai/core/rorders_camera.h"

#include <numbers>

#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rvector.h"
#include "game/ai/plans/movementplans.h"
#include "game/ai/tasks/steering.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// Compares with exact zero: (0, 0, 0) gives the nose, while a tiny vector such as (0, 0, 0.001) is
// returned as it is, not normalised.
RVector NoseWhenZero(const RShipAI* agent, const RVector& v)
{
    if (v.x == 0.0 && v.y == 0.0 && v.z == 0.0) {
        return ShipAxisZ(agent->ship);
    }
    return v;
}

struct FollowArguments {
    double distance;
    double angle;
};

// The builder is a plain function pointer, so its lambda can capture nothing; distance and angle
// travel through the untyped pointer instead.
int GiveCameraFollow(RShipAI* agent, Ship* other, double distance, double angle)
{
    const FollowArguments arguments{distance, angle};
    PlanOrder order;
    order.needsShip = true;
    return RunPlanOrder(
        order, agent, other,
        [](RShipAI* a, Ship* s, const void* p) -> RPlan* {
            const auto* f = static_cast<const FollowArguments*>(p);
            return new CameraFollowPlan(a, s, f->distance, f->angle);
        },
        &arguments);
}

// The camera ship, or none with the entry's not-found line.
Ship* FindCamera(const char* entry)
{
    Ship* camera = shipGetCameraShip();
    if (camera == nullptr) {
        debug_print("Camera not found in %s!\n", entry);
    }
    return camera;
}

}  // namespace

int OrderCameraFlyBy(RShipAI* agent, Ship* other, const RVector& direction, double a, double b, double c)
{
    if (agent == nullptr) {
        return 0;
    }
    // Must come before the order is run: the default PlanOrder does not refuse the ordering ship,
    // so the plan would otherwise be given its own ship to fly by.
    if (other == agent->ship) {
        other = nullptr;
    }
    // This test chooses the log line alone. A ship that is no longer alive gets the short line but
    // is still passed to the plan.
    if (shipIsAlive(other) != 0) {
        debug_print("%s ordered to do a camera flyby of %s\n", agent->ship->name, other->name);
    } else {
        debug_print("%s ordered to do a camera flyby\n", agent->ship->name);
    }
    // The struct below holds pointers to these two locals, which is enough because the builder
    // runs inside RunPlanOrder.
    const RVector along = NoseWhenZero(agent, direction);
    const double numbers[3] = {a, b, c};
    struct Arguments {
        const RVector* direction;
        const double* numbers;
    } const arguments{&along, numbers};
    return RunPlanOrder(
        PlanOrder{}, agent, other,
        [](RShipAI* ag, Ship* s, const void* p) -> RPlan* {
            const auto* f = static_cast<const Arguments*>(p);
            return new CameraFlyByPlan(ag, *f->direction, f->numbers[0], f->numbers[1], f->numbers[2], s);
        },
        &arguments);
}

int OrderCameraPan(RShipAI* agent, const RVector& a, double n1, double n2, double n3, const RVector& b, double last)
{
    if (agent == nullptr) {
        return 0;
    }
    debug_print("%s ordered to do a camera pan\n", agent->ship->name);
    // The order in the array matters: the first three numbers go before b in the plan's
    // constructor and the fourth after it.
    struct Arguments {
        RVector a;
        RVector b;
        double numbers[4];
    } const arguments{NoseWhenZero(agent, a), RVector::Normalized(b), {n1, n2, n3, last}};
    return RunPlanOrder(
        PlanOrder{}, agent, nullptr,
        [](RShipAI* ag, Ship*, const void* p) -> RPlan* {
            const auto* f = static_cast<const Arguments*>(p);
            return new CameraPanPlan(ag, f->a, f->numbers[0], f->numbers[1], f->numbers[2], f->b, f->numbers[3]);
        },
        &arguments);
}

int OrderCameraFollow(RShipAI* agent, Ship* other)
{
    return GiveCameraFollow(agent, other, 500.0, std::numbers::pi / 4.0);
}

int OrderCameraFollow2(RShipAI* agent, Ship* other, const RVector& offset)
{
    PlanOrder order;
    order.needsShip = true;
    const int result = RunPlanOrder(
        order, agent, other,
        [](RShipAI* a, Ship* s, const void* p) -> RPlan* {
            return new CameraFollowPlan2(a, s, *static_cast<const RVector*>(p));
        },
        &offset);
    // A non-zero result proves that agent and other are both set, so their names can be read. The
    // line is written here because PlanOrder's line takes two names and has no room for the
    // offset.
    if (result != 0) {
        debug_print("%s ordered to CameraFollow2 %s @ (%7.1f %7.1f %7.1f)\n", agent->ship->name, other->name, offset.x,
                    offset.y, offset.z);
    }
    return result;
}

int MakeCameraFollow(Ship* ship, double distance, double angle)
{
    if (ship == nullptr) {
        return 0;
    }
    Ship* camera = FindCamera("MakeCameraFollow");
    if (camera == nullptr) {
        return 0;
    }
    // The roles swap here: the camera's agent receives the order and the caller's ship becomes the
    // one followed.
    return GiveCameraFollow(GetShipAI(camera), ship, distance, angle);
}

int MakeCameraFollow2(Ship* ship, const RVector& offset)
{
    if (ship == nullptr) {
        return 0;
    }
    Ship* camera = FindCamera("MakeCameraFollow2");
    if (camera == nullptr) {
        return 0;
    }
    return OrderCameraFollow2(GetShipAI(camera), ship, offset);
}

int MakeCameraGoTo(Ship* ship, const RVector& offset)
{
    if (ship == nullptr) {
        return 0;
    }
    Ship* camera = FindCamera("MakeCameraGoTo");
    if (camera == nullptr) {
        return 0;
    }
    // The offset is turned from ship axes to world axes before it is added. For an unrotated ship
    // at (1000, 0, 0) and offset (0, 0, -200), the camera lands at (1000, 0, -200) and faces (0,
    // 0, 1), back towards the ship.
    const RVector centre = ShipPosition(ship);
    const RVector where = RVector::Sum(centre, RMatrix::Transform(ShipOrientation(ship), offset));
    const RVector facing = RVector::Normalized(RVector::Difference(centre, where));
    PlaceShipFacing(camera, ship, where, facing);
    return 1;
}
