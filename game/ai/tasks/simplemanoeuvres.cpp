/*
 * Flies small ship manoeuvres one frame at a time: a step reads the ship's position and limits,
 * works out a point one frame ahead and a facing, and writes the pair as the process's outputs.
 * Speed is carried by how far ahead that point lies, so a point at the ship itself asks it to
 * stop. The two spins instead set the ship's own velocity and angular velocity, and
 * LoopBackProcess updates just its members. When a needed ship is missing, the step commands
 * nothing and stays RUNNING. Choices that must outlast a step, such as a dive side or a countdown,
 * live in members.
 */
#include "game/ai/tasks/simplemanoeuvres.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/aioffplan.h"
#include "game/ai/tasks/encounter.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/steering.h"
#include "game/ai/tasks/taskio.h"
#include "game/base/clock.h"
#include "game/ship/ship.h"
#include "game/station/damagecontrol.h"
#include "game/station/powermacro.h"
#include "zwk/debug.h"

namespace {

constexpr int32_t kLoadPlanMessage = 7;
constexpr double kGoToNear = 10.0;          // within this the ship stops turning toward the point
constexpr double kFleeFullSpeed = 30000.0;  // enemies nearer than this: flee at full speed
constexpr double kFleeNoSpeed = 50000.0;    // beyond this: do not flee at all

// The test is exact because an all-zero member marks a direction not chosen yet; a unit vector
// stored there later cannot match it.
bool IsZero(const RVector& v)
{
    return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

// Writes a step of `distance` along the heading reached by turning toward `direction`.
void WriteStepToward(const RProcess* process, Ship* own, const RVector& direction, double distance, double dt)
{
    // The step follows the heading reached this frame, not the wanted direction, so the ship flies
    // a curve while it turns instead of sliding sideways.
    const RVector h = ShipHeadingAfterTurnToward(own, direction, dt);
    TaskWriteCommand(process, RVector::Sum(ShipPosition(own), RVector::Scaled(h, distance)), h);
}

}  // namespace

RDiveToSide::RDiveToSide(RRSVar* target, RRSVar* side, RRSVar* position, RRSVar* facing)
    : RProcess("RDiveToSide", nullptr, new RRSVarList(target, side), new RRSVarList(position, facing), nullptr)
{
}

int16_t RDiveToSide::Execute()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!TaskShipAndOther(this, own, target)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    const double sideDistance = InputDouble(this, 1);
    const RVector p = ShipPosition(own);
    const RVector t = PerceivedPosition(ProcessAgent(this), target);
    RVector d = RVector::Difference(t, p);
    // Normalize returns the old length and leaves d a unit vector, which the side choice and the
    // tangent construction below both need.
    const double dist = d.Normalize();
    // The side is chosen once, away from where the target's nose points, and kept square to the
    // line of sight so the dive always passes the same side.
    side_ = IsZero(side_) ? RVector::Negated(PerpendicularUnit(d, ShipAxisZ(target))) : PerpendicularUnit(d, side_);
    const double step = ShipMaxVelocity(own) * dt;
    // These values stand when the ship is already inside the circle, where no tangent exists: it
    // flies straight out to the side, and with nothing remaining any positive step ends the dive
    // at once.
    RVector aim = side_;
    double remaining = 0.0;
    if (dist > sideDistance) {
        // Turning about d x side_ tips the side direction back toward the own ship, by the angle
        // that makes the radius square to the flight path. With distance 500 and side distance 300
        // the sine is 0.6, so the point lies 320 ahead and 240 aside, 400 away, which is the
        // tangent length.
        const RVector axis = RVector::Cross(d, side_);
        const RVector radial = RotateAboutAxis(side_, axis, SafeAsin(sideDistance / dist));
        const RVector q = RVector::Sum(t, RVector::Scaled(radial, sideDistance));
        aim = RVector::Difference(q, p);
        remaining = aim.Normalize();
    }
    WriteStepToward(this, own, aim, step, dt);
    // The command is written before this test, so the last step is still a full one and may carry
    // a little past the tangent point.
    return step > remaining ? SUCCEEDED : RUNNING;
}

RFleeEnemies::RFleeEnemies(RRSVar* position, RRSVar* facing)
    : RProcess("RFleeEnemies", nullptr, nullptr, new RRSVarList(position, facing), nullptr)
{
}

int16_t RFleeEnemies::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    const RShipAI* agent = ProcessAgent(this);
    const double dt = SteeringFrameSeconds();
    const RVector p = ShipPosition(own);
    RVector sum;
    double nearest = 0.0;
    bool counted = false;
    for (Ship* other = shipNext(nullptr); other != nullptr; other = shipNext(other)) {
        // The own ship, the camera ship and hidden or suspended ships must not push, nor set the
        // nearest distance that decides the speed.
        if (other == own || other == shipGetCameraShip() || (other->flags & kShipHidden) != 0 ||
            (other->flags2 & kShip2Suspended) != 0) {
            continue;
        }
        if (agent->IsHostile(other) == 0 || IsSameLocation(own, other) == 0) {
            continue;
        }
        RVector away = RVector::Difference(p, ShipPosition(other));
        const double d = away.Normalize();
        // An enemy at exactly the same point gives no direction to flee in, and dividing by its
        // zero distance would spoil the whole sum.
        if (d > 0.0) {
            // Nearer enemies push harder: each adds its unit direction over its distance.
            sum = RVector::Sum(sum, RVector::Divided(away, d));
            nearest = counted ? std::min(nearest, d) : d;
            counted = true;
        }
    }
    // With nobody to flee from, the commanded point is the present position and the heading is the
    // present nose, so the ship stops instead of running on.
    if (!counted) {
        const RVector h = ShipHeadingAfterTurnToward(own, ShipAxisZ(own), dt);
        TaskWriteCommand(this, p, h);
        return RUNNING;
    }
    // Speed depends on the nearest enemy alone, while the direction comes from the whole sum. A
    // nearest enemy at 40000 gives half speed and one at 45000 a quarter; past 50000 the step is
    // zero, but the nose still turns away.
    const double f = LerpClamped(kFleeFullSpeed, 1.0, kFleeNoSpeed, 0.0, nearest);
    WriteStepToward(this, own, RVector::Normalized(sum), f * ShipMaxVelocity(own) * dt, dt);
    return RUNNING;
}

RGoTo::RGoTo(RRSVar* destination, RRSVar* position, RRSVar* facing)
    : RProcess("RGoTo", nullptr, new RRSVarList(destination), new RRSVarList(position, facing), nullptr)
{
}

// The macros are loaded on destruction, so this happens however the task is ended, not just after
// an arrival.
RGoTo::~RGoTo()
{
    Ship* own = ProcessShip(this);
    if (own != nullptr) {
        loadPowerMacro(own, 0);
        loadDamageMacro(own, 0);
    }
}

int16_t RGoTo::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    const RVector p = ShipPosition(own);
    RVector v = RVector::Difference(InputVector(this, 0), p);
    const double d = v.Normalize();
    // The zero is the speed wanted on arrival: the step shrinks with the braking limit so the ship
    // comes to rest at the point instead of overshooting it.
    const double step = ArrivalStep(d, dt, 0.0, ShipMaxVelocity(own), ShipArrivalBraking(own));
    RVector facing;
    // Close in, the direction to the point can swing round with a tiny change of position, so the
    // nose then holds the last heading taken from farther out.
    if (d > kGoToNear) {
        facing = ShipHeadingAfterTurnToward(own, v, dt);
        heading_ = facing;
    } else {
        // A ship that starts within the near distance has no stored heading yet. Its present nose
        // is stored once, and later steps keep turning back to that.
        if (IsZero(heading_)) {
            heading_ = ShipAxisZ(own);
        }
        facing = ShipHeadingAfterTurnToward(own, heading_, dt);
    }
    // The step goes straight toward the destination and not along the facing, so the ship can
    // close the last few units while its nose is held elsewhere.
    TaskWriteCommand(this, RVector::Sum(p, RVector::Scaled(v, step)), facing);
    const Vec3& velocity = own->model->localVelocity;
    // A small step alone is not enough, as the ship may still be drifting; the speeds must be
    // exactly zero on all three axes before the plan is changed.
    if (step < 0.01 && velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f) {
        // Arrived and stopped: the ship's AI switches itself off.
        AIOffPlan* plan = new (std::nothrow) AIOffPlan(ProcessAgent(this));
        // The nothrow form returns null when memory runs out, so this test is what keeps a null
        // plan out of the planner message.
        if (plan == nullptr) {
            throw MemoryExhausted();
        }
        SendPlannerMessage(kLoadPlanMessage, 0, plan);
    }
    return RUNNING;
}

RCruise::RCruise(RRSVar* position, RRSVar* facing)
    : RProcess("RCruise", nullptr, nullptr, new RRSVarList(position, facing), nullptr)
{
}

int16_t RCruise::Execute()
{
    Ship* own = ProcessShip(this);
    if (own != nullptr) {
        const double dt = SteeringFrameSeconds();
        // Aiming along the ship's own nose keeps the heading as it is, so this is a plain straight
        // run.
        WriteStepToward(this, own, ShipAxisZ(own), ShipMaxVelocity(own) * dt, dt);
    }
    debug_print("RCruise RUNNING\n");
    return RUNNING;
}

RStopAndFace::RStopAndFace(RRSVar* ship, RRSVar* standOff, RRSVar* position, RRSVar* facing)
    : RProcess("RStopAndFace", nullptr, new RRSVarList(ship, standOff), new RRSVarList(position, facing), nullptr)
{
}

int16_t RStopAndFace::Execute()
{
    Ship* own = nullptr;
    Ship* other = nullptr;
    if (!TaskShipAndOther(this, own, other)) {
        return RUNNING;
    }
    RShipAI* agent = ProcessAgent(this);
    const double dt = SteeringFrameSeconds();
    const double standOff = InputDouble(this, 1);
    const RVector p = ShipPosition(own);
    RVector d = RVector::Difference(PerceivedPosition(agent, other), p);
    const double dist = d.Normalize();
    // The held point moves with the other ship, so backing off keeps pace with it.
    const RVector carried = RVector::Sum(p, RVector::Scaled(PerceivedVelocity(agent, other), dt));
    // A ship too light to harm this one is not worth dodging.
    if (IsCollisionHarmless(own, other) == 0) {
        RVector position;
        RVector facing;
        // A nonzero result means the avoidance has filled in both position and facing, and it
        // replaces the stand-off command for this step.
        if (AvoidShipEncounter(own, other, d, position, facing) != 0) {
            TaskWriteCommand(this, position, facing);
            return RUNNING;
        }
    }
    const RVector h = ShipHeadingAfterTurnToward(own, d, dt);
    RVector commanded = p;
    // The retreat runs backward along h, so it is allowed only when h points to the other ship's
    // side; otherwise backing up would bring the ships closer. In the other cases the command
    // stays at the present position, which means stop.
    if (dist < standOff && RVector::Dot(h, d) > 0.0) {
        // The missing distance is treated as a negative position that must come to rest at zero,
        // and s is where that motion stands after dt. At 900 from a stand-off of 1000, m is -100;
        // if s comes back as -80, the ship backs off by 20 this frame.
        const double m = -(standOff - dist);
        double s = 0.0;
        PositionTimeDtFromNow(m, dt, 0.0, ShipMaxVelocity(own), ShipArrivalBraking(own), s);
        commanded = RVector::Difference(carried, RVector::Scaled(h, s - m));
    }
    TaskWriteCommand(this, commanded, h);
    return RUNNING;
}

RStopFaceSucceed::RStopFaceSucceed(RRSVar* ship, RRSVar* position, RRSVar* facing)
    : RProcess("RStopFaceSucceed", nullptr, new RRSVarList(ship), new RRSVarList(position, facing), nullptr)
{
}

int16_t RStopFaceSucceed::Execute()
{
    Ship* own = nullptr;
    Ship* other = nullptr;
    if (!TaskShipAndOther(this, own, other)) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    const RVector p = ShipPosition(own);
    RVector d = RVector::Difference(PerceivedPosition(ProcessAgent(this), other), p);
    const double dist = d.Normalize();
    if (State() == NOT_STARTED) {
        debug_print("%s distance %8.0f from %s (radius %7.0f) at (%8.0f %8.0f %8.0f) at time %d\n", own->name, dist,
                    other->name, static_cast<double>(other->radius), p.x, p.y, p.z,
                    static_cast<int>(timeGetTick20()));
    }
    const RVector facing = TurnDirectionTowardWithinTime(ShipAxisZ(own), d, dt, ShipAverageMaxTurnRate(own),
                                                         ShipAverageMaxTurnAcceleration(own));
    TaskWriteCommand(this, p, facing);
    // It is the commanded facing that is tested, not the present nose. A dot product of 0.999 is
    // an angle of about 2.6 degrees.
    if (RVector::Dot(facing, d) < 0.999) {
        return RUNNING;
    }
    const float* w = own->currentAngularVelocity;
    const double turning = std::sqrt(double(w[0]) * w[0] + double(w[1]) * w[1] + double(w[2]) * w[2]);
    // A nose still swinging gets up to six more steps to settle, then the seventh succeeds
    // whatever the rate. The count is not refilled if the aim is lost in between, so six is the
    // total for this object.
    if (settling_ != 0 && turning >= 0.0005) {
        --settling_;
        return RUNNING;
    }
    return SUCCEEDED;
}

CoastThenStop::CoastThenStop(RRSVar* seconds, RRSVar* position, RRSVar* facing)
    : RProcess("CoastThenStop", nullptr, new RRSVarList(seconds), new RRSVarList(position, facing), nullptr)
{
}

int16_t CoastThenStop::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    // Both times are unsigned 32-bit milliseconds, so the difference below stays right when the
    // clock wraps: a start at 4294967000 and a present time of 704 give 1000 ms.
    const uint32_t now = timeGetMs();
    if (State() == NOT_STARTED) {
        // The first step coasts even for a coast time of zero, because the time is compared only
        // from the next step on.
        coasting_ = 1;
        startMs_ = now;
    } else if (coasting_ != 0 && (now - startMs_) * 0.001 > InputDouble(this, 0)) {
        coasting_ = 0;
        debug_print("%s stopped coasting and will now slow to a stop.", own->name);
    }
    const double dt = SteeringFrameSeconds();
    // After the coast the commanded speed decays with a time constant of 15 s.
    const double span = coasting_ != 0 ? dt : dt * std::exp(-dt / 15.0);
    // The decay compounds because each step starts from the ship's present velocity. A frame of
    // 0.1 s keeps about 99.3 percent of the speed, which over 15 s leaves roughly 37 percent if
    // the ship follows. The facing is the present nose, so no turn is asked for.
    TaskWriteCommand(this, RVector::Sum(ShipPosition(own), RVector::Scaled(ShipWorldVelocity(own), span)),
                     ShipAxisZ(own));
    return RUNNING;
}

RFlyInDirection::RFlyInDirection(RRSVar* direction, RRSVar* speed, RRSVar* position, RRSVar* facing)
    : RProcess("RFlyInDirection", nullptr, new RRSVarList(direction, speed), new RRSVarList(position, facing), nullptr)
{
}

int16_t RFlyInDirection::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    // Only the upper end is limited, so a request above the ship's maximum is flown at the
    // maximum.
    const double speed = std::min(InputDouble(this, 1), ShipMaxVelocity(own));
    WriteStepToward(this, own, InputVector(this, 0), speed * dt, dt);
    return RUNNING;
}

RSpinAt::RSpinAt(RRSVar* ship, RRSVar* rate) : RProcess("RSpinAt", nullptr, new RRSVarList(ship, rate), nullptr, nullptr)
{
}

int16_t RSpinAt::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    const double dt = SteeringFrameSeconds();
    const Ship* other = InputShip(this, 0);
    const RVector p = ShipPosition(own);
    const RMatrix m = ShipOrientation(own);
    const RVector x = m.GetColumn(0);
    const RVector z = m.GetColumn(2);
    // Without a living ship the aim is straight ahead, which already lies in the wing plane, so
    // pitch and roll come out as zero and just the yaw remains.
    const RVector aim = shipIsAlive(other) != 0 ? ShipPosition(other) : RVector::Sum(p, RVector::Scaled(z, 1000.0));
    const RVector s = RVector::Normalized(RVector::Difference(aim, p));
    for (float& v : own->velocity) {
        v = 0.0f;
    }
    // Pitch and roll bring the aim into the plane of the wings; the yaw is the spin.
    const RVector r = RVector::Normalized(
        RVector::Sum(RVector::Scaled(z, RVector::Dot(s, z)), RVector::Scaled(x, RVector::Dot(s, x))));
    // Pitch and roll share one correction, so the weaker of the two sets its limit; the same
    // number serves as both rate and acceleration limit in the call below.
    const double k = std::min(own->maxAngularAcceleration[0], own->maxAngularAcceleration[2]);
    const RVector q = TurnDirectionTowardWithinTime(s, r, dt, k, k);
    const double angle = SafeAcos(RVector::Dot(s, q));
    double pitch = 0.0;
    double roll = 0.0;
    // Within about half a degree the two directions nearly coincide and their cross product no
    // longer gives a steady axis, so no correction is made.
    if (angle > 0.01) {
        const double rate = angle / dt;
        // The axis is square to the ship's up, so pitch and roll carry the whole correction and
        // leave the yaw free. An aim ahead and above gives pure pitch; one abeam and above gives
        // pure roll.
        const RVector w = RVector::Normalized(RVector::Cross(r, s));
        pitch = RVector::Dot(w, x) * rate;
        roll = RVector::Dot(w, z) * rate;
    }
    own->angularVelocity[0] = static_cast<float>(pitch);
    own->angularVelocity[1] = static_cast<float>(InputDouble(this, 1));
    own->angularVelocity[2] = static_cast<float>(roll);
    return RUNNING;
}

SpinInPlace::SpinInPlace(RRSVar* rate) : RProcess("SpinInPlace", nullptr, new RRSVarList(rate), nullptr, nullptr) {}

int16_t SpinInPlace::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return RUNNING;
    }
    // The linear velocity is zeroed on each step so that the ship turns on the spot.
    for (float& v : own->velocity) {
        v = 0.0f;
    }
    own->angularVelocity[0] = 0.0f;
    own->angularVelocity[1] = static_cast<float>(InputDouble(this, 0));
    own->angularVelocity[2] = 0.0f;
    return RUNNING;
}

LoopBackProcess::LoopBackProcess(RRSVar* ship, RRSVar* out1, RRSVar* out2, RRSVar* out3)
    : RProcess("LoopBackProcess", nullptr, new RRSVarList(ship), new RRSVarList(out1, out2, out3), nullptr)
{
}

int16_t LoopBackProcess::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* other = InputShip(this, 0);
    if (own == nullptr || other == nullptr) {
        return RUNNING;
    }
    const RVector separation = RVector::Difference(ShipPosition(other), ShipPosition(own));
    // In the own ship's axes the sign of z tells whether the other ship is ahead or behind.
    const RVector local = ShipOrientation(own).RowTimes(separation);
    if (State() == NOT_STARTED) {
        // The radii are added so that 5000 is measured between hulls: radii of 200 and 300 give a
        // reach of 5500 between centres.
        const double reach = own->radius + other->radius + 5000.0;
        if (local.z > 0.0 && RVector::Length(separation) < reach) {
            mode_ = 0;
        } else {
            // A ship exactly abeam or too far ahead gets 2. Modes 1 and 2 are final, since the
            // code below acts only on mode 0.
            mode_ = local.z >= 0.0 ? 2 : 1;
        }
    }
    if (mode_ == 0) {
        // Loop over or under the other ship, whichever keeps nearer the present heading.
        const RVector up = ShipAxisY(own);
        loop_ = ChooseLoopSide(ShipAxisZ(own), separation, up, RVector::Negated(up));
        // The side is chosen once more on the step that finds the other ship behind, then stays
        // frozen in loop_.
        if (local.z <= 0.0) {
            mode_ = 1;
        }
    }
    return RUNNING;
}
