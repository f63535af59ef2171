// Leaving normal flight: the clear-direction test and search, the turns toward a clear direction,
// engaging the drive with the warp-ready test, and the acceleration out of normal flight.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/object.h"
#include "game/ai/core/rcommands.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/targeting/warp_internal.h"
#include "game/ai/targeting/warpdest.h"
#include "game/ai/targeting/warpflight.h"
#include "game/ai/targeting/warpprocs.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ai/tasks/avoidance.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/base/clock.h"
#include "game/base/keymap.h"
#include "game/qvnet/netboard.h"
#include "game/ship/report.h"
#include "game/ship/resource.h"
#include "game/ship/resource_failure.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "game/ship/ship_services.h"
#include "game/sound/soundfx.h"
#include "game/space/warp.h"
#include "game/station/station.h"
#include "zwk/debug.h"

using namespace warpops;

namespace {

// IsWarpDirectionClear passes over a ship that has even one of these flag bits set.
constexpr uint32_t kSkipAsBlocker = 0x4400004;
// One set bit is enough for IsShipReadyToWarp to refuse the ship.
constexpr uint32_t kShipDyingBits = 0x82000280u;
constexpr uint64_t kResActivationPending = 0x2ull << 32;
constexpr uint64_t kResEngaged = 0x4ull << 32;
// Milliseconds. Both turning processes keep running at least this long, even if the way ahead is
// clear from the first step.
constexpr uint32_t kTurnMinimumMs = 8000;
// Milliseconds. Past this, RTurnToClearDirection succeeds even with the way blocked;
// RTurnToClearDirectionNear has no such limit.
constexpr uint32_t kTurnMaximumMs = 80000;
constexpr int kEffectWarpRampUp = 22;
constexpr int kEffectWarpIdle = 23;
constexpr int kEffectWarpAccel = 24;
constexpr int kKindShipTracked = 9;
constexpr int kKindShip = 1;

// The distance between centres at which the two just touch. A celestial body counts as far as its
// shell or its belt's outer edge: ship radius 100, planet 5000, shell 6000 and belt 9000 give
// 9100.
double ClearanceRadius(const Ship* ship, const Ship* other)
{
    double reach = other->radius;
    if ((other->flags2 & kShip2Celestial) != 0) {
        double shell = 0.0;
        GetShellRadiusOfShipBody(other, shell);
        RVector normal;
        double height = 0.0;
        double inner = 0.0;
        double outer = 0.0;
        GetBeltOfShipBody(other, normal, height, inner, outer);
        // The two lookups set their outputs to 0 when there is no shell or belt, so the maximum
        // then falls back to the plain radius.
        reach = std::max({reach, shell, outer});
    }
    return ship->radius + reach;
}

// The third column of the orientation is the ship's own z axis in world coordinates.
RVector Forward(const Ship* ship)
{
    return ShipOrientation(ship).GetColumn(2);
}

// Speed along the ship's own z axis, so it is negative while the ship moves backwards.
double ForwardSpeed(const Ship* ship)
{
    return ship->model != nullptr ? ship->model->localVelocity.z : 0.0;
}

// The turning processes' output: a point one step ahead along d at the ship's speed (at least 200).
void WriteTurnStep(const RProcess* process, const Ship* ship, const RVector& d, double dt)
{
    const RVector p = ShipPosition(ship);
    // The floor of 200 keeps the point ahead of a ship that is at rest or moving backwards: with
    // dt = 0.05 it lies 10 units along d.
    TaskWriteVector(process, 0, p + d * (std::max(ForwardSpeed(ship), 200.0) * dt));
    TaskWriteVector(process, 1, d);
}

// The turning processes' clock: started (timer zeroed) on the first step, then the milliseconds
// since, kept in the ship's warp turn timer.
uint32_t TurnElapsed(Ship* ship, bool& started, uint32_t& start)
{
    const uint32_t now = timeGetMs();
    if (!started) {
        started = true;
        start = now;
        ship->warpTurnTimer = 0.0;
        return 0;
    }
    // Unsigned subtraction gives the right interval even when the millisecond counter wraps round
    // between the two readings.
    const uint32_t e = now - start;
    ship->warpTurnTimer = e * 0.001;
    return e;
}

// The idle effect requested here is the one RWarpOut stops when the acceleration begins.
void PlayWarpRampUp(Ship* ship)
{
    sfxPlaySequence(ship, kKindShipTracked, 1, 2, kEffectWarpRampUp, kEffectWarpIdle);
}

}  // namespace

// Compares the centre's squared distance from the ray, d·d - e², with the square of a widened
// clearance; direction must have unit length. With direction +z, centre (1000, 0, 5000) from the
// position and clearance 600, the distance squared is 1,000,000, below 1200² = 1,440,000, so the
// ray is blocked.
int IsWarpRayBlocked(const RVector& position, const RVector& direction, const RVector& centre, double clearance)
{
    const RVector d = centre - position;
    const double e = Dot(d, direction);
    // A centre beside or behind the start does not block, even when the start lies inside its
    // clearance, so a ship close to a body can still leave it.
    if (e <= 0.0) {
        return 0;
    }
    // The margin doubles small clearances and is capped at 1000 for large ones: 600 becomes 1200,
    // 5000 becomes 6000.
    const double g = std::min(2.0 * clearance, clearance + 1000.0);
    return Dot(d, d) - e * e < g * g ? 1 : 0;
}

// Returns 0 at the first ship in the same location that blocks the ray. A range of 0 or less means
// no distance limit.
int IsWarpDirectionClear(Ship* ship, const RVector& position, const RVector& direction, double range)
{
    const Ship* camera = shipGetCameraShip();
    for (Ship* o = shipNext(nullptr); o != nullptr; o = shipNext(o)) {
        // The ship in tow is no obstacle, since it travels along; nor are the camera ship and
        // ships without a model.
        if (o == ship || (o->flags & kSkipAsBlocker) != 0 || o == camera || o->model == nullptr ||
            IsSameLocation(o, ship) == 0 || o == ship->tractorTarget) {
            continue;
        }
        const RVector P = ShipPosition(o);
        // The range is measured to the centre, so a body centred just beyond it is ignored even if
        // its edge reaches inside.
        if (range > 0.0 && Length(P - position) > range) {
            continue;
        }
        if (IsWarpRayBlocked(position, direction, P, ClearanceRadius(ship, o)) != 0) {
            return 0;
        }
    }
    return 1;
}

// Tries preferred, then second, then rings of directions at growing angles round preferred, and
// takes the first clear one. If none is clear, out is preferred and the result is 0, so out can be
// used in either case.
int FindClearWarpDirection(Ship* ship, const RVector& position, const RVector& preferred, const RVector& second,
                           RVector& out, double range)
{
    RMatrix M = ShipOrientation(ship);
    // Turning a copy of the ship's orientation onto preferred supplies a side axis at right angles
    // to it, from which the rings are built.
    PointAxisZAlong(M, preferred);
    if (IsWarpDirectionClear(ship, position, preferred, range) != 0) {
        out = preferred;
        return 1;
    }
    // A zero vector means there is no second choice. The turning processes pass the direction
    // found last time, so the ship holds on to it while it stays clear instead of switching
    // between candidates.
    if ((second.x != 0.0 || second.y != 0.0 || second.z != 0.0) &&
        IsWarpDirectionClear(ship, position, second, range) != 0) {
        out = second;
        return 1;
    }
    const RVector f = M.GetColumn(2);
    const RVector a = M.GetColumn(0);
    constexpr double kStep = std::numbers::pi / 16.0;
    // Rings lie 11.25 degrees apart, from 11.25 to 168.75, nearest first, so the turn away from
    // preferred stays small.
    for (int ring = 1; ring < 16; ++ring) {
        const double theta = ring * kStep;
        const RVector base = f * std::cos(theta) + a * std::sin(theta);
        // Dividing by the sine keeps neighbours on a ring about 11.25 degrees of arc apart: the
        // first ring gets 7 candidates, the one at 90 degrees about 32.
        const double dphi = kStep / std::sin(theta);
        for (double phi = 0.0; phi < 2.0 * std::numbers::pi; phi += dphi) {
            const RVector candidate = RotateAboutAxis(base, f, phi);
            if (IsWarpDirectionClear(ship, position, candidate, range) != 0) {
                out = candidate;
                return 1;
            }
        }
    }
    out = preferred;
    return 0;
}

// The report needs a player ship to exist, but the failure callback at the end runs for a ship
// with a drive whether or not a report was posted.
void ReportWarpDriveNotOn(Ship* ship)
{
    Resource* warp = ship != nullptr ? ship->warp : nullptr;
    if (warp == nullptr) {
        return;
    }
    Ship* player = shipGetPlayer();
    if (player != nullptr) {
        Resource* node = warp;
        // Climbs to the nearest ancestor that has reports, or to the root if none has.
        while (node->reports == nullptr && node->parent != nullptr) {
            node = node->parent;
        }
        // One online direct child of that node is enough to suppress the report. A drive without a
        // parent skips this check.
        bool childOn = false;
        if (warp->parent != nullptr) {
            for (int i = 0; i < node->numResources; ++i) {
                const Resource* child = node->subresources[i];
                childOn = childOn || (child != nullptr && (child->flags & kResOnline) != 0);
            }
        }
        if (!childOn) {
            ReportSet* set = node->reports;
            if (set == nullptr && node->ship != player) {
                set = resourceFindReportSet(warp);
            }
            if (set != nullptr) {
                shipPostReport(set, ship, node, 1, "M_DEFAULT_NOTON", __FILE__, __LINE__);
            }
        }
    }
    resourceFailureCallback(warp, 1);
}

// Besides answering, this reports a drive that is neither online nor engaged. A drive that is on
// but too slow yields 0 without a report here.
int IsShipReadyToWarp(Ship* ship)
{
    if (ship == nullptr || (ship->flags & kShipDyingBits) != 0 || (ship->flags2 & kShip2Hulk) != 0 ||
        ship->warp == nullptr || ship->tractoredBy != nullptr) {
        return 0;
    }
    if ((ship->warp->flags & (kResOnline | kResEngaged)) != 0) {
        // The limit sits just under 1, so a factor that rounding has left at 0.9999 still passes.
        return GetEffectiveWarpFactor(ship) >= 0.99 ? 1 : 0;
    }
    ReportWarpDriveNotOn(ship);
    return 0;
}

// ---- SetupFindingClearDirectionBeforeWarping ----

SetupFindingClearDirectionBeforeWarping::SetupFindingClearDirectionBeforeWarping()
    : RProcess("SetupFindingClearDirectionBeforeWarping", nullptr, nullptr, nullptr, nullptr)
{
}

// Needs a destination already set on the ship. Without one it clears the warp flags and fails, so
// the ship does not stay marked as warping.
int16_t SetupFindingClearDirectionBeforeWarping::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return FAILED;
    }
    const bool player = own == shipGetPlayer();
    if (own->warpDestination == nullptr) {
        if (player) {
            keyEnableGameKeys(0);
        }
        shipSetFlags(own, 0, kWarpControl | kWarpingOut, 0);
        return FAILED;
    }
    if (player) {
        if (stationScreenIsUp() != 0) {
            stationRequestLeave();
            debug_print("Aborting interface screen\n");
        }
        warpDepartureCamera(own);
    }
    if (warpIsActive() == 0) {
        PlayWarpRampUp(own);
    }
    netSendShipWarpEvent(own, 0);
    return SUCCEEDED;
}

// ---- RTurnToClearDirection ----

RTurnToClearDirection::RTurnToClearDirection(RRSVar* position, RRSVar* facing)
    : RProcess("RTurnToClearDirection", nullptr, nullptr, new RRSVarList(position, facing), nullptr)
{
}

// Tests the way along the current heading and, while it is blocked, writes the clear direction
// nearest to that heading as the new facing.
int16_t RTurnToClearDirection::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr || own->model == nullptr) {
        return FAILED;
    }
    const double dt = SteeringFrameSeconds();
    const RVector f = Forward(own);
    const RVector p = ShipPosition(own);
    const int clear = IsWarpDirectionClear(own, p, f, 0.0);
    // Must be read before TurnElapsed, which sets started_.
    const bool first = !started_;
    const uint32_t e = TurnElapsed(own, started_, start_);
    const bool over = !first && e > kTurnMinimumMs;
    RVector d = f;
    int16_t result = RUNNING;
    // After 9 s a clear way ends the turn and a blocked one goes on; after 81 s it ends either
    // way, as it does for a disabled ship once the minimum has passed.
    if (over && (clear != 0 || (own->flags & kShipDisabled) != 0 || e > kTurnMaximumMs)) {
        result = SUCCEEDED;
    } else if (clear == 0) {
        FindClearWarpDirection(own, p, f, last_, d, 0.0);
        last_ = d;
    }
    WriteTurnStep(this, own, d, dt);
    return result;
}

// ---- RTurnToClearDirectionNear ----

RTurnToClearDirectionNear::RTurnToClearDirectionNear(RRSVar* course, RRSVar* destination, RRSVar* position,
                                                     RRSVar* facing)
    : RProcess("RTurnToClearDirectionNear", nullptr, new RRSVarList(course, destination),
               new RRSVarList(position, facing), nullptr)
{
}

// Turns toward the given course, or toward a clear direction near it while the current heading is
// blocked. Success needs a clear heading and more than 8 s.
int16_t RTurnToClearDirectionNear::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr || own->model == nullptr) {
        return FAILED;
    }
    const double dt = SteeringFrameSeconds();
    const RVector f = Forward(own);
    const RVector p = ShipPosition(own);
    const RVector c = InputVector(this, 0);
    // Obstacles centred beyond the destination do not matter, so its distance serves as the range
    // of the test and the search.
    const double r = Length(InputVector(this, 1) - p);
    const int clear = IsWarpDirectionClear(own, p, f, r);
    const bool first = !started_;
    const bool over = TurnElapsed(own, started_, start_) > kTurnMinimumMs && !first;
    if (first) {
        PlayWarpRampUp(own);
    }
    RVector t = c;
    int16_t result = RUNNING;
    if (clear != 0) {
        result = over ? SUCCEEDED : RUNNING;
    } else {
        FindClearWarpDirection(own, p, c, last_, t, r);
        last_ = t;
    }
    // The outputs follow the heading after dt of turning toward t, not t itself.
    const RVector h = ShipHeadingAfterTurnToward(own, t, dt);
    TaskWriteVector(this, 0, p + h * (std::max(ForwardSpeed(own), 200.0) * dt));
    TaskWriteVector(this, 1, h);
    return result;
}

// ---- AfterFindingClearDirectionPriorToWarp ----

AfterFindingClearDirectionPriorToWarp::AfterFindingClearDirectionPriorToWarp(RRSVar* isPlayer, RRSVar* position,
                                                                             RRSVar* facing)
    : RProcess("AfterFindingClearDirectionPriorToWarp", nullptr, new RRSVarList(isPlayer),
               new RRSVarList(position, facing), nullptr)
{
}

// Lets the ship coast along its present velocity while the drive engages, then decides once
// whether the warp goes ahead.
int16_t AfterFindingClearDirectionPriorToWarp::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = ProcessShip(this);
    if (agent == nullptr || own == nullptr || own->model == nullptr) {
        return FAILED;
    }
    const double dt = SteeringFrameSeconds();
    const RMatrix M = ShipOrientation(own);
    const RVector v = RMatrix::Transform(M, RVector::FromArray(&own->model->localVelocity.x));
    const RVector point = ShipPosition(own) + v * dt;
    // A zero velocity has no direction to normalize, so a ship at rest faces along its forward
    // axis.
    const bool still = v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
    TaskWriteVector(this, 0, point);
    TaskWriteVector(this, 1, still ? M.GetColumn(2) : Unit(v));
    if (!started_) {
        started_ = true;
        if (own->warp != nullptr) {
            resourceUse(own->warp);
        }
        // Returning here puts the ready test in a later step than the request to the drive.
        return RUNNING;
    }
    if (own->warp != nullptr &&
        (own->warp->pendingActivation != nullptr || (own->warp->flags & kResActivationPending) != 0)) {
        return RUNNING;
    }
    if (IsShipReadyToWarp(own) != 0) {
        shipSetFlags(own, 1, kWarpingOut, 0);
        if (Ship* held = own->tractorTarget; held != nullptr && held->model != nullptr) {
            // Stores where the towed ship sits relative to the coming position, in this ship's own
            // axes.
            M.RowTimes(ShipPosition(held) - point).ToFloats(own->towOffset);
        }
        debug_print("%s OK to warp out - warp ready tests succeeded!\n", own->name);
        return SUCCEEDED;
    }
    debug_print("%s cannot warp out - warp ready tests failed!\n", own->name);
    // From here on the attempt is undone: flags and turn timer are cleared, a player's view is
    // reset, and the time is recorded for a failed warp too.
    ReportWarpDriveNotOn(own);
    shipSetFlags(own, 0, kWarpControl | kWarpingOut, 0);
    own->warpTurnTimer = 0.0;
    if (InputInt(this, 0) != 0) {
        keyEnableGameKeys(0);
        shipSelectScreen(own, "FullView");
        shipShowBridgeScreen(own, nullptr);
        if (Ship* camera = shipGetCameraShip()) {
            ShipAIOrder(camera, "off", 0, nullptr);
        }
    }
    agent->lastWarpTime = timeGetGameSeconds();
    return FAILED;
}

// ---- RWarpOut ----

RWarpOut::RWarpOut() : RProcess("RWarpOut", nullptr, nullptr, nullptr, nullptr) {}

// Accelerates straight ahead for 5 s, adding one flash in the first step that falls after 4 s and
// no later than 5 s. The last step still steers before it reports success.
int16_t RWarpOut::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = ProcessShip(this);
    if (agent == nullptr || own == nullptr || own->model == nullptr) {
        return FAILED;
    }
    const double dt = SteeringFrameSeconds();
    const RVector p = ShipPosition(own);
    const uint32_t now = timeGetMs();
    bool ended = false;
    if (!started_) {
        started_ = true;
        agent->SetTargetQuiet(nullptr);
        start_ = now;
        startSpeed_ = ForwardSpeed(own);
        startPosition_ = p;
        sfxStopOnObject(own, kKindShip, kEffectWarpIdle, 100);
        if (warpIsActive() == 0) {
            sfxPlayOnObject(own, kKindShipTracked, kEffectWarpAccel, 1);
        }
    } else {
        const uint32_t e = now - start_;
        if (e > 4000 && e <= 5000 && flashPending_) {
            warpAddFlash(own, 0);
            flashPending_ = false;
        }
        ended = e > 5000;
    }
    // The speed-up is continued from the distance really covered, not from elapsed time, so a ship
    // that was held back goes on from where it is.
    const double s = Length(p - startPosition_);
    double s1 = s;
    PositionTimeDtFromNowForStepUp(s, dt, startSpeed_, kWarpTopSpeed, kWarpAcceleration, s1);
    RVector f = Forward(own);
    RVector next = p + f * (s1 - s);
    // The far point stands for a goal straight ahead without end. Avoidance comes before the
    // steering because both work on next and f.
    AvoidShipsDuringWarp(own, p + f * 1e20, next, f);
    ApplyWarpSteering(own, next, f, dt);
    agent->flags |= RShipAI::kFastTurn;
    return ended ? SUCCEEDED : RUNNING;
}
