// The agent's view of other ships (its perception records and the queries on them), attack
// points on the target, and the prediction of its own ship's path.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/attackpoint.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/base/frame.h"
#include "game/ship/ship.h"

namespace {

constexpr uint32_t kShipInvulnerable = 0x400000;
constexpr uint32_t kShipNotMoved = 0x100;

// The unit vector from the other's estimated position toward this ship, dotted with one of the
// other's true axes (sign -1 for the negative axis), and 0 when it faces away.
double FacingMe(RShipAI& agent, Ship* other, int axis, double sign)
{
    if (other == nullptr) {
        return 0.0;
    }
    const RVector p = agent.GetPerception(other)->GetPosition();
    RVector u = RVector::Difference(ShipPosition(agent.ship), p);
    u.Normalize();
    const double d = sign * RVector::Dot(u, ShipOrientation(other).GetColumn(axis));
    return d < 0.0 ? 0.0 : d;
}

// The unit vector from this ship toward the other's estimated position, dotted with this
// ship's own axis.
double Bearing(RShipAI& agent, Ship* other, int axis, double sign)
{
    if (other == nullptr) {
        return 0.0;
    }
    const RVector p = agent.GetPerception(other)->GetPosition();
    RVector u = RVector::Difference(p, ShipPosition(agent.ship));
    u.Normalize();
    return sign * RVector::Dot(u, ShipOrientation(agent.ship).GetColumn(axis));
}

AttackInfo* FirstAttackPoint(const Ship* target)
{
    return target != nullptr ? target->attackPoints : nullptr;
}

}  // namespace

// ---- perception records ----

namespace {

uint32_t SlotOf(const Ship* observed, uint32_t mask)
{
    const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(observed));
    return static_cast<uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

PerceptionIndex::~PerceptionIndex()
{
    std::free(slots_);
}

RPerceivedShip* PerceptionIndex::Find(const Ship* observed) const
{
    if (slots_ == nullptr) {
        return nullptr;
    }
    for (uint32_t i = SlotOf(observed, mask_);; i = (i + 1) & mask_) {
        RPerceivedShip* r = slots_[i];
        if (r == nullptr || r->observed == observed) {
            return r;
        }
    }
}

bool PerceptionIndex::Reserve()
{
    // At most half full, so that every search meets an empty slot soon.
    if (slots_ != nullptr && (count_ + 1) * 2 <= mask_ + 1) {
        return true;
    }
    const uint32_t size = slots_ == nullptr ? 16 : (mask_ + 1) * 2;
    auto* grown = static_cast<RPerceivedShip**>(std::calloc(size, sizeof(RPerceivedShip*)));
    if (grown == nullptr) {
        return false;
    }
    RPerceivedShip** const old = slots_;
    const uint32_t old_size = slots_ == nullptr ? 0 : mask_ + 1;
    slots_ = grown;
    mask_ = size - 1;
    count_ = 0;
    for (uint32_t i = 0; i < old_size; ++i) {
        if (old[i] != nullptr) {
            Insert(old[i]);
        }
    }
    std::free(old);
    return true;
}

void PerceptionIndex::Insert(RPerceivedShip* record)
{
    uint32_t i = SlotOf(record->observed, mask_);
    while (slots_[i] != nullptr) {
        i = (i + 1) & mask_;
    }
    slots_[i] = record;
    ++count_;
}

void PerceptionIndex::Rebuild(RPerceivedShip* first)
{
    if (slots_ == nullptr) {
        return;
    }
    std::memset(slots_, 0, (mask_ + 1) * sizeof(RPerceivedShip*));
    count_ = 0;
    for (RPerceivedShip* r = first; r != nullptr; r = r->next) {
        Insert(r);
    }
}

RPerceivedShip* RShipAI::GetPerception(Ship* object)
{
    if (RPerceivedShip* found = perceptionIndex.Find(object)) {
        return found;
    }
    // Callers always expect a record, so running out of memory is the AI's usual failure.
    if (!perceptionIndex.Reserve()) {
        throw MemoryExhausted();
    }
    RPerceivedShip* record = new (std::nothrow) RPerceivedShip(ship, object);
    if (record == nullptr) {
        throw MemoryExhausted();
    }
    record->next = perceptions;
    perceptions = record;
    perceptionIndex.Insert(record);
    return record;
}

void RShipAI::RemovePerceptionsOf(const Ship* other)
{
    if (other == nullptr) {
        return;
    }
    RPerceivedShip* previous = nullptr;
    for (RPerceivedShip* r = perceptions; r != nullptr; previous = r, r = r->next) {
        if (r->observed == other) {
            RemovePerception(other, previous, r, r->next);
            return;
        }
    }
}

void RShipAI::RemovePerception(const Ship* other, RPerceivedShip* previous, RPerceivedShip* record,
                               RPerceivedShip* successor)
{
    if (record == nullptr || record->observed != other) {
        return;
    }
    if (previous != nullptr) {
        previous->next = successor;
    } else {
        perceptions = successor;
    }
    delete record;
    perceptionIndex.Rebuild(perceptions);
}

double RShipAI::PerceivedValueOf(Ship* other)
{
    if (other == nullptr) {
        return -1.0;
    }
    if ((other->flags & (kShipCloaked | kShipInvulnerable)) == 0 && IsSameLocation(other, ship) != 0) {
        return 0.0;
    }
    return GetPerception(other)->GetTimeSinceSeen();
}

int RShipAI::CanSeeNow(Ship* object)
{
    return object != nullptr && GetPerception(object)->GetTimeSinceSeen() == 0.0 ? 1 : 0;
}

double RShipAI::FacingMePlusZ(Ship* other)
{
    return FacingMe(*this, other, 2, 1.0);
}

double RShipAI::FacingMeMinusZ(Ship* other)
{
    return FacingMe(*this, other, 2, -1.0);
}

double RShipAI::FacingMePlusY(Ship* other)
{
    return FacingMe(*this, other, 1, 1.0);
}

double RShipAI::FacingMeMinusY(Ship* other)
{
    return FacingMe(*this, other, 1, -1.0);
}

double RShipAI::FacingMePlusX(Ship* other)
{
    return FacingMe(*this, other, 0, 1.0);
}

double RShipAI::FacingMeMinusX(Ship* other)
{
    return FacingMe(*this, other, 0, -1.0);
}

double RShipAI::BearingPlusZ(Ship* other)
{
    return Bearing(*this, other, 2, 1.0);
}

double RShipAI::BearingMinusZ(Ship* other)
{
    return Bearing(*this, other, 2, -1.0);
}

double RShipAI::BearingPlusY(Ship* other)
{
    return Bearing(*this, other, 1, 1.0);
}

double RShipAI::BearingMinusY(Ship* other)
{
    return Bearing(*this, other, 1, -1.0);
}

double RShipAI::BearingPlusX(Ship* other)
{
    return Bearing(*this, other, 0, 1.0);
}

double RShipAI::BearingMinusX(Ship* other)
{
    return Bearing(*this, other, 0, -1.0);
}

double RShipAI::LogDistanceTo(Ship* other)
{
    if (other == nullptr) {
        return 0.0;
    }
    GetPerception(other);
    const double squared = RVector::LengthSquared(RVector::Difference(ShipPosition(other), ShipPosition(ship)));
    if (squared == 0.0) {
        return -1e30;
    }
    return 0.5 * std::log(squared);
}

int RShipAI::FacingSideTowardMe(Ship* other)
{
    if (other == nullptr) {
        return 0;
    }
    RPerceivedShip* record = GetPerception(other);
    const RVector p = record->GetPosition();
    const RMatrix m = record->GetOrientation();
    const RVector l = m.RowTimes(RVector::Difference(ShipPosition(ship), p));
    const double ax = std::fabs(l.x);
    const double ay = std::fabs(l.y);
    const double az = std::fabs(l.z);
    if (ax >= ay && ax >= az) {
        return l.x >= 0.0 ? 3 : 2;
    }
    if (ay >= az) {
        return l.y >= 0.0 ? 5 : 4;
    }
    return l.z >= 0.0 ? 0 : 1;
}

// ---- attack points ----

AttackInfo* RShipAI::GetAttackPoint(int n) const
{
    if (n < 0 || target == nullptr) {
        return nullptr;
    }
    AttackInfo* point = FirstAttackPoint(target);
    for (; point != nullptr && n > 0; --n) {
        point = point->next;
    }
    return point;
}

AttackInfo* RShipAI::SelectAttackPoint(int n)
{
    attackPoint = GetAttackPoint(n);
    return attackPoint;
}

AttackInfo* RShipAI::NearestAttackPoint() const
{
    if (target == nullptr) {
        return nullptr;
    }
    const RVector local =
        ShipOrientation(target).RowTimes(RVector::Difference(ShipPosition(ship), ShipPosition(target)));
    AttackInfo* best = nullptr;
    double bestDistance = 0.0;
    for (AttackInfo* point = FirstAttackPoint(target); point != nullptr; point = point->next) {
        const RVector at(point->position[0], point->position[1], point->position[2]);
        const double d = RVector::LengthSquared(RVector::Difference(local, at));
        if (best == nullptr || d < bestDistance) {
            best = point;
            bestDistance = d;
        }
    }
    return best;
}

// ---- path prediction ----

void RShipAI::PredictPath()
{
    if (ship == nullptr || ship->model == nullptr) {
        return;
    }
    double dt = mainGetFrameSeconds();
    if (!(dt > 0.0)) {
        dt = 1e-6;
    }
    const Object3D& model = *ship->model;
    RVector p(model.position.x, model.position.y, model.position.z);
    RVector v(model.localVelocity.x, model.localVelocity.y, model.localVelocity.z);
    const RVector a(model.acceleration.x, model.acceleration.y, model.acceleration.z);
    RMatrix m;
    m.FromFloats(&model.orientation.m[0][0]);
    const double s = std::fabs(shipGetImpulseOutput(ship));
    const RMatrix r1 =
        RotationMatrixFromVector(RVector(ship->angularVelocity[0] * dt, ship->angularVelocity[1] * dt, 0.0));
    const RMatrix r2 = RotationMatrixFromVector(RVector(0.0, 0.0, ship->angularVelocity[2] * dt));
    const bool notMoved = (ship->flags & kShipNotMoved) != 0;
    double length = 0.0;
    for (int i = 0; i < pathCount; ++i) {
        RVector u;
        if (notMoved) {
            u = RMatrix::Transform(m, v);
            m.PostMultiply(r1);
        } else {
            m.PostMultiply(r1);
            v = RVector::Sum(v, RVector::Scaled(a, dt));
            if ((flags & kFastTurn) != 0) {
                v.x = 0.0;
                v.y = 0.0;
            } else {
                v.x = v.x < -s ? -s : (v.x > s ? s : v.x);
                v.y = v.y < -s ? -s : (v.y > s ? s : v.y);
                v.z = v.z < -s ? -s : (v.z > s ? s : v.z);
            }
            u = RMatrix::Transform(m, v);
        }
        const RVector d = RVector::Scaled(u, dt);
        p = RVector::Sum(p, d);
        length += RVector::Length(d);
        m.PostMultiply(r2);
        pathPositions[i] = p;
        pathForward[i] = m.GetColumn(2);
        pathLength[i] = length;
    }
}

int RShipAI::GetPredictedPath(const RVector** positions, const RVector** forward, const double** lengths,
                              int* count) const
{
    if (positions != nullptr) {
        *positions = pathPositions;
    }
    if (forward != nullptr) {
        *forward = pathForward;
    }
    if (lengths != nullptr) {
        *lengths = pathLength;
    }
    if (count != nullptr) {
        *count = pathCount;
    }
    return pathCount;
}
