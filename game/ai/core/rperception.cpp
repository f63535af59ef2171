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

// PerceivedValueOf denies ships with this flag its shortcut, just as it does cloaked ones, and
// asks their record instead.
constexpr uint32_t kShipInvulnerable = 0x400000;
constexpr uint32_t kShipNotMoved = 0x100;

// The unit vector from the other's estimated position toward this ship, dotted with one of the
// other's true axes (sign -1 for the negative axis), and 0 when it faces away.
double FacingMe(RShipAI& agent, Ship* other, int axis, double sign)
{
    if (other == nullptr) {
        return 0.0;
    }
    // GetPerception makes the record when there is none yet, so even this plain query can allocate
    // and can throw MemoryExhausted.
    const RVector p = agent.GetPerception(other)->GetPosition();
    RVector u = RVector::Difference(ShipPosition(agent.ship), p);
    u.Normalize();
    const double d = sign * RVector::Dot(u, ShipOrientation(other).GetColumn(axis));
    // The dot product is the cosine of the angle between the axis and the line to this ship: 60
    // degrees off the axis gives 0.5, while 120 degrees gives -0.5 and so 0.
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
    // Unlike FacingMe the sign is kept, so the result runs from -1 (straight behind the axis) to 1
    // (straight along it).
    return sign * RVector::Dot(u, ShipOrientation(agent.ship).GetColumn(axis));
}

AttackInfo* FirstAttackPoint(const Ship* target)
{
    return target != nullptr ? target->attackPoints : nullptr;
}

}  // namespace

// ---- perception records ----

namespace {

// Multiplicative hashing: aligned addresses share their low bits, so the upper half of the product
// is taken, where the address bits are well mixed. The mask must be a power of two minus one; with
// 16 slots it is 15 and keeps four bits.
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

// Linear probing from the hashed slot, wrapping at the table's end. An empty slot ends the search
// and its null record is the answer "not found". The loop has no other way out, so it depends on
// Reserve keeping empty slots in the table.
RPerceivedShip* PerceptionIndex::Find(const Ship* observed) const
{
    if (slots_ == nullptr) {
        return nullptr;
    }
    for (uint32_t i = SlotOf(observed, mask_);; i = (i + 1) & mask_) {
        const Slot& slot = slots_[i];
        if (slot.record == nullptr || slot.observed == observed) {
            return slot.record;
        }
    }
}

// Makes room for one more entry. It has to succeed before Insert is called, because Place neither
// checks for space nor grows the table.
bool PerceptionIndex::Reserve()
{
    // At most half full, so that every search meets an empty slot soon.
    if (slots_ != nullptr && (count_ + 1) * 2 <= mask_ + 1) {
        return true;
    }
    // Starting at 16 and only doubling keeps the size a power of two, which SlotOf's mask needs.
    const uint32_t size = slots_ == nullptr ? 16 : (mask_ + 1) * 2;
    // Zeroed memory matters here: a null record is what marks a slot as empty. When the allocation
    // fails, the old table is still in place and usable.
    auto* grown = static_cast<Slot*>(std::calloc(size, sizeof(Slot)));
    if (grown == nullptr) {
        return false;
    }
    Slot* const old = slots_;
    const uint32_t old_size = slots_ == nullptr ? 0 : mask_ + 1;
    slots_ = grown;
    mask_ = size - 1;
    // Place counts each entry again as it is moved. The entries can't be copied slot by slot,
    // since the wider mask gives many of them another home.
    count_ = 0;
    for (uint32_t i = 0; i < old_size; ++i) {
        if (old[i].record != nullptr) {
            Place(old[i].observed, old[i].record);
        }
    }
    std::free(old);
    return true;
}

// Takes the first free slot from the hashed one on. It doesn't look for an entry of the same ship,
// so callers must have made sure there is none, as GetPerception does with Find.
void PerceptionIndex::Place(const Ship* observed, RPerceivedShip* record)
{
    uint32_t i = SlotOf(observed, mask_);
    while (slots_[i].record != nullptr) {
        i = (i + 1) & mask_;
    }
    slots_[i] = Slot{observed, record};
    ++count_;
}

void PerceptionIndex::Insert(RPerceivedShip* record)
{
    Place(record->observed, record);
}

// Refills the table from the record list after a removal. Emptying a single slot would not do: an
// entry that had been pushed past it by a collision would then be cut off, because Find stops at
// the first empty slot.
void PerceptionIndex::Rebuild(RPerceivedShip* first)
{
    if (slots_ == nullptr) {
        return;
    }
    std::memset(slots_, 0, (mask_ + 1) * sizeof(Slot));
    count_ = 0;
    for (RPerceivedShip* r = first; r != nullptr; r = r->next) {
        Insert(r);
    }
}

// The prefetching helpers are inlined by force: GCC takes a function that only prefetches for one
// without effects and drops its calls.
[[gnu::always_inline]] inline void PerceptionIndex::PrefetchSlot(const Ship* observed) const
{
    if (slots_ != nullptr && observed != nullptr) {
        __builtin_prefetch(&slots_[SlotOf(observed, mask_)]);
    }
}

[[gnu::always_inline]] inline void PerceptionIndex::PrefetchRecord(const Ship* observed) const
{
    if (slots_ == nullptr || observed == nullptr) {
        return;
    }
    // Only the home slot is looked at. A record that a collision moved further on is simply not
    // prefetched, which costs time but changes no result.
    const Slot& slot = slots_[SlotOf(observed, mask_)];
    if (slot.observed != observed || slot.record == nullptr) {
        return;
    }
    // A refresh writes the whole record.
    const char* record = reinterpret_cast<const char*>(slot.record);
    // One prefetch for each 64 bytes, the usual cache line, and the second argument 1 asks for the
    // line for writing. A record of 200 bytes would take four, at 0, 64, 128 and 192.
    for (size_t at = 0; at < sizeof(RPerceivedShip); at += 64) {
        __builtin_prefetch(record + at, 1);
    }
}

// Stage 0 fetches the index slot, and a later stage reads that slot to reach the record. The
// stages need some other work between them, or the second one waits for the memory the first has
// just asked for.
void RShipAI::PrefetchThink(int stage) const
{
    RIA::PrefetchThink(stage);
    if (stage == 0) {
        perceptionIndex.PrefetchSlot(target);
    } else {
        perceptionIndex.PrefetchRecord(target);
    }
}

// Finds the record of a ship or makes one, so there is at most one per ship. The agent's list owns
// the records, and the index only points at them; a returned pointer is good until the ship's
// record is removed.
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
    // The new record goes to the front of the list, and the index files it under its observed
    // field. Room was reserved before the record was made, so nothing from here on can fail and
    // leave list and index apart.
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
            // The search ends here because the record r is deleted by this call; going on would
            // read its next link from freed memory.
            RemovePerception(other, previous, r, r->next);
            return;
        }
    }
}

// The caller passes the record's true neighbours in the list, as they are not checked; only a
// record of another ship is refused.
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
    // The record must be out of the list by now, since the rebuild walks the list. Without the
    // rebuild the index would still hand out the deleted record.
    perceptionIndex.Rebuild(perceptions);
}

// Gives -1 without a ship, 0 for a plainly visible ship in the same location, and otherwise the
// record's time since the ship was seen. The shortcut for visible ships makes no record.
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

// The comparison with zero is exact, so a ship seen even a moment ago no longer counts as seen
// now.
int RShipAI::CanSeeNow(Ship* object)
{
    return object != nullptr && GetPerception(object)->GetTimeSinceSeen() == 0.0 ? 1 : 0;
}

// Axis 2 is the z column of the orientation, 1 the y column and 0 the x column. Since negative
// values become 0, at most one of a plus and minus pair is above zero for the same ship.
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

// The plus and minus forms are each other's negatives: a ship 60 degrees off this ship's z axis
// gives 0.5 here and -0.5 from BearingMinusZ. Without a ship both give 0, the same as a ship
// exactly abeam.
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

// The natural logarithm of the true distance, not of the estimated one. Halving the logarithm of
// the square saves the root: for a distance of 100, ln 10000 is 9.21 and half of it 4.605.
double RShipAI::LogDistanceTo(Ship* other)
{
    if (other == nullptr) {
        return 0.0;
    }
    // Called for its effect alone: the ship has a record afterwards.
    GetPerception(other);
    const double squared = RVector::LengthSquared(RVector::Difference(ShipPosition(other), ShipPosition(ship)));
    // The logarithm of zero would be minus infinity; this finite value still sorts below real
    // distances and can be used in sums.
    if (squared == 0.0) {
        return -1e30;
    }
    return 0.5 * std::log(squared);
}

// Returns the side as a code: 0 and 1 for plus and minus z, 2 and 3 for minus and plus x, 4 and 5
// for minus and plus y. Position and orientation are the record's estimates. Without a ship the
// answer is 0, the same as for plus z.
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
    // The largest component picks the side, and ties go to x before y before z. An offset of (-5,
    // 3, 2) in the other's axes gives 2.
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
    // Follows n links, so an n past the end gives null: in a list of three, 2 is the last point
    // and 3 finds nothing.
    for (; point != nullptr && n > 0; --n) {
        point = point->next;
    }
    return point;
}

// An n that finds no point clears the selection. The selected point stays part of the target's
// list and isn't owned by the agent.
AttackInfo* RShipAI::SelectAttackPoint(int n)
{
    attackPoint = GetAttackPoint(n);
    return attackPoint;
}

// This ship's position is turned into the target's axes once, rather than each point into the
// world; a rotation keeps distances, so the nearest point is the same. Of two equally near points
// the earlier in the list wins. The current selection is left alone.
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

namespace {

// The path's steps from a basis: every step turns the orientation twice and moves the ship along
// it.
void WorkOutPath(const RShipAI::PathBasis& basis, int count, RVector* positions, RVector* forward, double* lengths)
{
    const double dt = basis.dt;
    RMatrix start;
    start.FromFloats(basis.orientation);
    const double s = basis.speed;
    // The spin is taken as constant along the path, so both turns are worked out once. The x and y
    // spin form one turn and the z spin the other, applied at different moments of a step.
    const RMatrix turn1 = RotationMatrixFromVector(RVector(basis.spin[0] * dt, basis.spin[1] * dt, 0.0));
    const RMatrix turn2 = RotationMatrixFromVector(RVector(0.0, 0.0, basis.spin[2] * dt));
    const bool notMoved = basis.notMoved;
    const bool fastTurn = basis.fastTurn;
    // The values live in plain locals: kept in the small vector and matrix records, the compiler
    // stored their halves apart and read them back whole, which stalled every step. The sums are
    // the records' own, term for term in the same order, so the path is the same to the bit.
    const auto load = [](const RMatrix& from, double(&to)[3][3]) {
        for (int i = 0; i < 3; ++i) {
            to[i][0] = from.row[i].x;
            to[i][1] = from.row[i].y;
            to[i][2] = from.row[i].z;
        }
    };
    double m[3][3];
    double r1[3][3];
    double r2[3][3];
    load(start, m);
    load(turn1, r1);
    load(turn2, r2);
    // Each row of m becomes the row times r (RMatrix::PostMultiply).
    const auto postMultiply = [&m](const double(&r)[3][3]) {
        for (double(&row)[3] : m) {
            // The row is copied first because each of the three sums needs its old values, and the
            // first assignment already overwrites one.
            const double x = row[0];
            const double y = row[1];
            const double z = row[2];
            row[0] = x * r[0][0] + y * r[1][0] + z * r[2][0];
            row[1] = x * r[0][1] + y * r[1][1] + z * r[2][1];
            row[2] = x * r[0][2] + y * r[1][2] + z * r[2][2];
        }
    };
    double px = basis.position[0];
    double py = basis.position[1];
    double pz = basis.position[2];
    double vx = basis.localVelocity[0];
    double vy = basis.localVelocity[1];
    double vz = basis.localVelocity[2];
    const double ax = basis.acceleration[0];
    const double ay = basis.acceleration[1];
    const double az = basis.acceleration[2];
    // Limits each axis by itself to the range -s to s: with s = 10, 12 becomes 10 and -15 becomes
    // -10. The whole speed can still exceed s when several axes are high.
    const auto clampSpeed = [s](double c) { return c < -s ? -s : (c > s ? s : c); };
    double length = 0.0;
    for (int i = 0; i < count; ++i) {
        // Here the ship turns before it moves and gains speed. With notMoved set the velocity
        // stays as it was and the same turn comes only after the velocity has been taken into the
        // world, so the move follows the old heading.
        if (!notMoved) {
            postMultiply(r1);
            vx = vx + ax * dt;
            vy = vy + ay * dt;
            vz = vz + az * dt;
            // A fast turn drops the sideways speed and leaves the z speed unclamped.
            if (fastTurn) {
                vx = 0.0;
                vy = 0.0;
            } else {
                vx = clampSpeed(vx);
                vy = clampSpeed(vy);
                vz = clampSpeed(vz);
            }
        }
        // The velocity turned into the world by the orientation (RMatrix::Transform).
        const double ux = m[0][0] * vx + m[0][1] * vy + m[0][2] * vz;
        const double uy = m[1][0] * vx + m[1][1] * vy + m[1][2] * vz;
        const double uz = m[2][0] * vx + m[2][1] * vy + m[2][2] * vz;
        if (notMoved) {
            postMultiply(r1);
        }
        const double dx = ux * dt;
        const double dy = uy * dt;
        const double dz = uz * dt;
        px = px + dx;
        py = py + dy;
        pz = pz + dz;
        // Sums the lengths of the steps, so lengths[i] is the way travelled to positions[i], not
        // the straight distance from the start.
        length += std::sqrt(dx * dx + dy * dy + dz * dz);
        postMultiply(r2);
        positions[i] = RVector(px, py, pz);
        // The third column is the ship's z axis in the world, taken after both turns, so it is the
        // heading with which the next step begins.
        forward[i] = RVector(m[0][2], m[1][2], m[2][2]);
        lengths[i] = length;
    }
}

}  // namespace

// Takes a fresh snapshot and works the path out at once. Without a ship or model no snapshot is
// taken, but one still pending from before is worked out.
void RShipAI::PredictPath()
{
    SchedulePathPrediction();
    if (pathPending) {
        WorkOutPath(pathBasis, pathCount, pathPositions, pathForward, pathLength);
        pathPending = false;
    }
}

// Copies everything the path depends on and leaves the steps to the first reader, so the result
// belongs to this moment even if the ship has changed since. Scheduling again before a read just
// replaces the snapshot, and no work is wasted.
void RShipAI::SchedulePathPrediction()
{
    if (ship == nullptr || ship->model == nullptr) {
        return;
    }
    PathBasis& b = pathBasis;
    b.dt = mainGetFrameSeconds();
    // Written as a negated test so that a NaN is replaced too, not only zero and negative times.
    if (!(b.dt > 0.0)) {
        b.dt = 1e-6;
    }
    const Object3D& model = *ship->model;
    std::memcpy(b.orientation, &model.orientation.m[0][0], sizeof b.orientation);
    b.position[0] = model.position.x;
    b.position[1] = model.position.y;
    b.position[2] = model.position.z;
    b.localVelocity[0] = model.localVelocity.x;
    b.localVelocity[1] = model.localVelocity.y;
    b.localVelocity[2] = model.localVelocity.z;
    b.acceleration[0] = model.acceleration.x;
    b.acceleration[1] = model.acceleration.y;
    b.acceleration[2] = model.acceleration.z;
    b.spin[0] = ship->angularVelocity[0];
    b.spin[1] = ship->angularVelocity[1];
    b.spin[2] = ship->angularVelocity[2];
    // The absolute value keeps clampSpeed's lower bound below its upper one.
    b.speed = std::fabs(shipGetImpulseOutput(ship));
    b.notMoved = (ship->flags & kShipNotMoved) != 0;
    b.fastTurn = (flags & kFastTurn) != 0;
    pathPending = true;
}

// Works out a pending path on the first call; later calls reuse it until a new one is scheduled.
// The pointers given out lead into the agent's own arrays, whose contents change when the next
// path is worked out. Each output may be null if it isn't wanted.
int RShipAI::GetPredictedPath(const RVector** positions, const RVector** forward, const double** lengths,
                              int* count) const
{
    if (pathPending) {
        WorkOutPath(pathBasis, pathCount, pathPositions, pathForward, pathLength);
        pathPending = false;
    }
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
