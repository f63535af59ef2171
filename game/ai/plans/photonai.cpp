/*
 * Flies shots one frame at a time, either homing on a target or coasting along their own course.
 * UpdatePhotonAI picks the path each frame: with an agent and a good enough sensor level the agent
 * thinks, and its RGuidePhoton process turns the shot; otherwise the shot advances unguided. Both
 * paths leave position, previous position, velocity, direction and step length up to date for that
 * frame. Shot and agent point at each other, and all agents sit in one doubly linked list, so the
 * destructor has to undo both links whenever an agent goes.
 */
#include "game/ai/plans/photonai.h"

#include <algorithm>
#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/perception.h"
#include "game/ai/targeting/aimpoint.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ai/targeting/weapons.h"
#include "game/ship/ship.h"
#include "game/ship/shot.h"

namespace {

RPhotonAI* g_head = nullptr;

RVector ShotVector(const float* v)
{
    return RVector::FromArray(v);
}

void StoreVector(float* out, const RVector& v)
{
    out[0] = static_cast<float>(v.x);
    out[1] = static_cast<float>(v.y);
    out[2] = static_cast<float>(v.z);
}

}  // namespace

RPhotonAI::RPhotonAI(Shot* shot, Ship* target) : RIA("photon"), shot_(shot), target_(target)
{
    // Joins at the head, so prev_ stays null for the newest agent; the destructor relies on that
    // to know when the head must move.
    next_ = g_head;
    if (g_head != nullptr) {
        g_head->prev_ = this;
    }
    g_head = this;
}

RPhotonAI::~RPhotonAI()
{
    // Clears the field only while it still names this agent, so an agent set on the shot since
    // then is left alone.
    if (shot_ != nullptr && shot_->guidance == this) {
        shot_->guidance = nullptr;
    }
    if (prev_ != nullptr) {
        prev_->next_ = next_;
    } else if (g_head == this) {
        g_head = next_;
    }
    if (next_ != nullptr) {
        next_->prev_ = prev_;
    }
}

int RPhotonAI::HandleOtherMessage(const char*, int32_t, void*)
{
    return 0;
}

RPhotonAI* RPhotonAI::Head()
{
    return g_head;
}

AttackInfo* RPhotonAI::ClosestAttackPoint() const
{
    // Brings the shot's offset into the target's own axes, the frame the attack points are stored
    // in, so one offset serves for every point whatever way the target is turned.
    const RVector offset =
        ShipOrientation(target_).RowTimes(RVector::Difference(ShotVector(shot_->position), ShipPosition(target_)));
    AttackInfo* best = nullptr;
    double bestDistance = 0.0;
    for (AttackInfo* point = GetShipAttackInfo(target_); point != nullptr; point = point->next) {
        const double d = RVector::LengthSquared(RVector::Difference(RVector::FromArray(point->position), offset));
        if (best == nullptr || d < bestDistance) {
            best = point;
            bestDistance = d;
        }
    }
    return best;
}

RGuidePhoton::RGuidePhoton() : RProcess("RGuidePhoton", nullptr, nullptr, nullptr, nullptr) {}

int16_t RGuidePhoton::Execute()
{
    auto* agent = static_cast<RPhotonAI*>(GetIA());
    Shot* shot = agent != nullptr ? agent->shot() : nullptr;
    Ship* target = agent != nullptr ? agent->target() : nullptr;
    if (shot == nullptr || target == nullptr) {
        return RUNNING;
    }
    // The spot is chosen once, on the first step, and kept in the target's frame. Choosing again
    // each frame could make the shot switch between points as it closes in.
    if (State() == NOT_STARTED) {
        if (const AttackInfo* point = agent->ClosestAttackPoint()) {
            double offset[3] = {};
            point->RelativeAimPoint(target, offset);
            aimOffset_ = RVector::FromArray(offset);
        }
    }
    // Turns the fixed offset back into world axes with the target's present orientation, so the
    // aim spot moves and rotates with the hull.
    const RVector aim = RVector::Sum(ShipPosition(target), RMatrix::Transform(ShipOrientation(target), aimOffset_));
    // A shot exactly on its aim spot keeps its direction.
    const RVector desired = RVector::Normalized(RVector::Difference(aim, ShotVector(shot->position)));
    const RVector turned = TurnDirectionTowardWithinTime(ShotVector(shot->direction), desired, AIFrameSeconds(),
                                                         shot->turnLimit, shot->turnAcceleration);
    AdvanceShotTurningToward(shot, turned);
    return RUNNING;
}

void CreatePhotonAI(Shot* shot, Ship* target, WeaponMount* mount)
{
    if (shot == nullptr || target == nullptr || shot->owner == nullptr || mount == nullptr) {
        return;
    }
    double aim[3] = {};
    AimPointOnShip(shot->owner, target, aim);
    // Tested before anything is allocated, so a refusal leaves the shot untouched.
    if (CanMountHitPoint(shot->owner, aim, mount) == 0) {
        return;
    }
    auto* agent = new RPhotonAI(shot, target);
    // From here the shot's field is the way to reach and delete the agent. The reactor is cleared
    // first so that the guide is its only process.
    shot->guidance = agent;
    agent->Reactor()->Clear();
    auto* guide = new RGuidePhoton();
    guide->SetCreationCount(0);
    agent->Reactor()->Append(guide);
}

int UpdatePhotonAI(Shot* shot)
{
    if (shot == nullptr) {
        return 0;
    }
    RPhotonAI* agent = shot->guidance;
    // Judged anew each frame and the agent is kept meanwhile, so a shot that loses its target
    // flies straight on and resumes homing once the level is back at 0.75.
    if (agent != nullptr && shot->owner != nullptr && GetSensorLevel(shot->owner, agent->target(), 0) >= 0.75) {
        agent->Think();
        GetShipAI(shot->owner)->flags2 |= RShipAI::kIncomingTorpedoSeen;
    } else {
        AdvanceShotUnguided(shot);
    }
    return 1;
}

void DeleteShotPhotonAI(Shot* shot)
{
    if (shot != nullptr && shot->guidance != nullptr) {
        delete shot->guidance;
        shot->guidance = nullptr;
    }
}

void DeletePhotonAIsTargeting(Ship* ship)
{
    for (RPhotonAI* agent = g_head; agent != nullptr;) {
        // Taken before the delete, which unlinks and frees the agent; the destructor also clears
        // the shot's field, so that shot goes on unguided.
        RPhotonAI* next = agent->next();
        if (agent->target() == ship) {
            delete agent;
        }
        agent = next;
    }
}

void DeleteAllPhotonAIs()
{
    for (RPhotonAI* agent = g_head; agent != nullptr;) {
        RPhotonAI* next = agent->next();
        delete agent;
        agent = next;
    }
    g_head = nullptr;
}

Ship* PhotonAITarget(const RPhotonAI* agent)
{
    return agent != nullptr ? agent->target() : nullptr;
}

void AdvanceShotTurningToward(Shot* shot, const RVector& d)
{
    const double dt = AIFrameSeconds();
    const RVector motion = ShotVector(shot->direction);
    const RVector axis = RVector::Normalized(RVector::Cross(motion, d));
    double angle = std::min(SafeAcos(RVector::Dot(d, motion)), static_cast<double>(shot->turnLimit));
    // Between guided steps, zero holds the last turn as axis times angle, so its length is the
    // last turn angle. Only that size is carried over; the axis is worked out afresh.
    const double last = RVector::Length(ShotVector(shot->zero));
    const double change = shot->turnAcceleration * dt;
    // The turn angle may change by no more than change per step. With a last angle of 0.10 and a
    // change of 0.02, a wanted 0.30 gives 0.12 and a wanted 0.01 gives 0.08.
    angle = angle >= last ? std::min(angle, last + change) : std::max(angle, last - change);
    StoreVector(shot->zero, RVector::Scaled(axis, angle));
    RVector heading = ShotVector(shot->aim);
    // Without a usable axis, as when the shot already moves along d, there is nothing to rotate
    // about and the heading stays.
    if (angle != 0.0 && RVector::LengthSquared(axis) > 0.0) {
        heading = RotateAboutAxis(heading, axis, angle);
    }
    StoreVector(shot->aim, heading);
    StoreVector(shot->direction, heading);
    shot->speed = static_cast<float>(std::min(shot->speed + shot->acceleration * dt, double{shot->maxSpeed}));
    // Velocity is rebuilt from the heading, so any sideways drift left from unguided flight is
    // dropped here.
    const RVector velocity = RVector::Scaled(heading, shot->speed);
    StoreVector(shot->velocity, velocity);
    shot->step = static_cast<float>(shot->speed * dt);
    // Must run before the position is overwritten; previous and position then bound this frame's
    // path.
    std::copy(shot->position, shot->position + 3, shot->previous);
    StoreVector(shot->position, RVector::Sum(ShotVector(shot->position), RVector::Scaled(velocity, dt)));
}

void AdvanceShotUnguided(Shot* shot)
{
    const double dt = AIFrameSeconds();
    if (shot->speed < shot->maxSpeed) {
        double dv = shot->acceleration * dt;
        if (shot->speed + dv > shot->maxSpeed) {
            // Trims the gain to land exactly on the maximum: at speed 95 of 100, a gain of 8
            // becomes 5, and the velocity grows by the same 5.
            dv = shot->maxSpeed - shot->speed;
            shot->speed = shot->maxSpeed;
        } else {
            shot->speed = static_cast<float>(shot->speed + dv);
        }
        StoreVector(shot->velocity, RVector::Sum(ShotVector(shot->velocity), RVector::Scaled(ShotVector(shot->aim), dv)));
    }
    const RVector velocity = ShotVector(shot->velocity);
    std::copy(shot->position, shot->position + 3, shot->previous);
    StoreVector(shot->position, RVector::Sum(ShotVector(shot->position), RVector::Scaled(velocity, dt)));
    // Measured from the velocity vector, not from speed: thrust is added along aim, so the two
    // differ when the shot does not move the way it points.
    shot->step = static_cast<float>(RVector::Length(velocity) * dt);
    StoreVector(shot->direction, RVector::Normalized(velocity));
}

// Splits the trip into speeding up and cruising at w. For u 10, w 30 and a 2, speeding up takes 10
// s and covers 200: a distance of 300 takes 10 + 100 / 30 = 13.3 s, while 75 is covered before
// that in (20 - 10) / 2 = 5 s. Starting at w or faster counts as w all the way. w must not be 0,
// nor a when u is below w.
double TimeToCoverDistance(double s, double u, double w, double a)
{
    if (u >= w) {
        return s / w;
    }
    const double t1 = (w - u) / a;
    const double s1 = t1 * (u + w) / 2.0;
    if (s >= s1) {
        return t1 + (s - s1) / w;
    }
    return (std::sqrt(u * u + 2.0 * a * s) - u) / a;
}
