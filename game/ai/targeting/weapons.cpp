/*
 * Answers questions about a ship's weapon mounts from a fire mask, whose low bits pick a bank and
 * whose arc bits pick the groups a mount may belong to. The helpers at the top turn a mask into a
 * bank, test arcs and scan mounts; most public queries are thin layers over them. Readiness comes
 * from GetWeaponReadiness, which looks at the weapon, its ship and its parent group. Geometry
 * climbs the model's part chain to bring a mount into world space, where cone tests compare
 * cosines or angles. FindBearingMount and FindNearestBearingMount combine all three: arc,
 * readiness, then aim.
 */
#include "game/ai/targeting/weapons.h"

#include "engine/object.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/spots.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"
#include "zwk/debug.h"

#include <cmath>

namespace {

// Indexed by arc number. The order must match both the arcSystems slots of a bank and the results
// of facingOf.
constexpr uint32_t kArcBits[4] = {kArcFore, kArcAft, kArcPort, kArcStarboard};

// Accepts the -1 that WeaponClassIndex returns for a mask without a class and turns it into null.
// The mount scans below treat a null bank as an empty one.
const WeaponBank* bankOf(const Ship* ship, int index)
{
    return ship != nullptr && index >= 0 && index < kShipWeaponBanks ? &ship->banks[index] : nullptr;
}

const WeaponMount* mountOf(const WeaponBank* bank, int index)
{
    if (bank == nullptr || bank->mounts == nullptr || index < 0 || index >= bank->mountCount) {
        return nullptr;
    }
    return &bank->mounts[index];
}

// Any arc of the mask holds the mount; a mask without arc bits holds none.
bool inMaskArcs(const WeaponMount* mount, uint32_t mask)
{
    for (int arc = 0; arc < 4; ++arc) {
        if ((mask & kArcBits[arc]) != 0 && IsWeaponInArc(mount, arc) != 0) {
            return true;
        }
    }
    return false;
}

// out = M v with M's rows as stored.
void rotate(const Object3D* o, const double* v, double* out)
{
    // The result is built in a temporary because callers pass the same array as v and out; writing
    // out directly would spoil components still to be read.
    double r[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = o->orientation.m[i][0] * v[0] + o->orientation.m[i][1] * v[1] + o->orientation.m[i][2] * v[2];
    }
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

void placeThrough(const Object3D* o, double* v)
{
    // The order matters: the part turns about its pivot, so the pivot is removed before the
    // rotation and the position added after it.
    const double local[3] = {v[0] - o->pivot.x, v[1] - o->pivot.y, v[2] - o->pivot.z};
    rotate(o, local, v);
    v[0] += o->position.x;
    v[1] += o->position.y;
    v[2] += o->position.z;
}

void normalise(double* v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero instead of becoming NaN, and callers can meet one when two points
    // coincide.
    if (length > 0.0) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

// Splits the x-z plane along its diagonals using only signs, so the input need not be of unit
// length. For example (x 0, z 1) gives 0, (1, 0) gives 3, (0, -1) gives 1 and (-1, 0) gives 2. On
// a diagonal, (1, 1) goes to 3 and (-1, 1) to 0.
int facingOf(double x, double z)
{
    if (z + x >= 0.0) {
        return x - z < 0.0 ? 0 : 3;
    }
    return x - z >= 0.0 ? 1 : 2;
}

// Stops at the first match in bank order. The index is reset before the scan, so it is -1 on
// failure even when the bank is null.
int readyMount(const WeaponBank* bank, uint32_t mask, int* index)
{
    if (index != nullptr) {
        *index = -1;
    }
    for (int i = 0; bank != nullptr && i < bank->mountCount && bank->mounts != nullptr; ++i) {
        const WeaponMount* m = &bank->mounts[i];
        if (inMaskArcs(m, mask) && IsMountReady(m) != 0) {
            if (index != nullptr) {
                *index = i;
            }
            return 1;
        }
    }
    return 0;
}

double timeToReady(const WeaponBank* bank, uint32_t mask)
{
    double best = 1000.0;
    // The flag lets the first real wait replace the default of 1000 even when it is longer: a
    // single mount needing 1500 seconds is reported as 1500, not 1000.
    bool candidate = false;
    for (int i = 0; bank != nullptr && i < bank->mountCount && bank->mounts != nullptr; ++i) {
        const WeaponMount* m = &bank->mounts[i];
        if (!inMaskArcs(m, mask)) {
            continue;
        }
        // Preset because GetWeaponReadiness can return 0 without writing a time. Such a mount
        // keeps -1 and is not taken as a candidate.
        double t = -1.0;
        if (GetWeaponReadiness(m->resource, &t) != 0) {
            return 0.0;
        }
        if (t > 0.0 && (!candidate || t < best)) {
            best = t;
            candidate = true;
        }
    }
    return best;
}

}  // namespace

int WeaponClassIndex(uint32_t mask)
{
    // The lowest class bit wins when several are set: 0xA gives 1. Arc bits are ignored.
    for (int i = 0; i < 5; ++i) {
        if ((mask & (1u << i)) != 0) {
            return i;
        }
    }
    return -1;
}

int IsSingleWeaponClass(uint32_t mask)
{
    const uint32_t classes = mask & kWeaponClasses;
    // Removing the lowest set bit leaves zero only if it was the sole one: 0x4 & 0x3 is 0, but 0x6
    // & 0x5 is 0x4.
    return classes != 0 && (classes & (classes - 1)) == 0 ? 1 : 0;
}

int IsWeaponInArc(const WeaponMount* mount, int arc)
{
    if (mount == nullptr || mount->bank == nullptr || mount->resource == nullptr || arc < 0 || arc > 3) {
        return 0;
    }
    // An arc is decided by which group the weapon hangs under, not by where it points. The null
    // test is needed because a weapon without a parent would otherwise match an empty arc slot.
    return mount->resource->parent != nullptr && mount->resource->parent == mount->bank->arcSystems[arc] ? 1 : 0;
}

int IsClassMountInArc(const Ship* ship, int mountIndex, uint32_t mask)
{
    const WeaponMount* m = mountOf(bankOf(ship, WeaponClassIndex(mask)), mountIndex);
    return m != nullptr && inMaskArcs(m, mask) ? 1 : 0;
}

int IsPrimaryMountInArc(const Ship* ship, int mountIndex, uint32_t mask)
{
    // The bank is fixed here, so the mask's class bits have no effect and only its arc bits
    // matter. The special variant does the same with bank 4.
    const WeaponMount* m = mountOf(bankOf(ship, 0), mountIndex);
    return m != nullptr && inMaskArcs(m, mask) ? 1 : 0;
}

int IsSpecialMountInArc(const Ship* ship, int mountIndex, uint32_t mask)
{
    const WeaponMount* m = mountOf(bankOf(ship, 4), mountIndex);
    return m != nullptr && inMaskArcs(m, mask) ? 1 : 0;
}

int IsMountInBank(const WeaponMount* mount, int bankIndex)
{
    if (mount == nullptr || mount->resource == nullptr || mount->resource->ship == nullptr) {
        return 0;
    }
    return mount->bank == bankOf(mount->resource->ship, bankIndex) ? 1 : 0;
}

int MountMatchesMask(const WeaponMount* mount, uint32_t mask)
{
    if (mount == nullptr) {
        return 0;
    }
    // Every class bit present must agree with the mount's bank. A mask without class bits passes
    // this loop, leaving the arcs to decide.
    for (int i = 0; i < 5; ++i) {
        if ((mask & (1u << i)) != 0 && IsMountInBank(mount, i) == 0) {
            return 0;
        }
    }
    return inMaskArcs(mount, mask) ? 1 : 0;
}

int GetFacingOf(const Ship* ship, const Ship* other)
{
    if (ship == nullptr || other == nullptr || shipIsAlive(other) == 0 || ship->model == nullptr ||
        other->model == nullptr) {
        return 0;
    }
    double d[3] = {static_cast<double>(other->model->position.x) - ship->model->position.x,
                   static_cast<double>(other->model->position.y) - ship->model->position.y,
                   static_cast<double>(other->model->position.z) - ship->model->position.z};
    // Ships at the same position leave a zero vector, which facingOf places in 3.
    normalise(d);
    // The ship's local axes are the columns of its orientation.
    const Mat3& m = ship->model->orientation;
    // A dot product with each column applies the transpose of the orientation, which for a pure
    // rotation is its inverse, and so brings the world direction into the ship's axes. Height is
    // left out because facings depend on x and z only.
    const double x = d[0] * m.m[0][0] + d[1] * m.m[1][0] + d[2] * m.m[2][0];
    const double z = d[0] * m.m[0][2] + d[1] * m.m[1][2] + d[2] * m.m[2][2];
    return facingOf(x, z);
}

uint32_t ArcBitOfDirection(const float* direction)
{
    return kArcBits[facingOf(direction[0], direction[2])];
}

int IsDirectionInArc(const double* direction, const Object3D* part, int arc)
{
    double d[3];
    PartDirectionToWorld(direction, part, d);
    const double x = d[0];
    const double z = d[2];
    // Both edges of each arc are included, so x 1, z 1 lies in arcs 0 and 3 at once, and a zero
    // direction lies in all four. Use ArcBitOfDirection where exactly one arc is wanted.
    switch (arc) {
    case 0:
        return z + x >= 0.0 && z - x >= 0.0 ? 1 : 0;
    case 1:
        return z + x <= 0.0 && x - z >= 0.0 ? 1 : 0;
    case 2:
        return z - x >= 0.0 && z + x <= 0.0 ? 1 : 0;
    case 3:
        return x - z >= 0.0 && z + x >= 0.0 ? 1 : 0;
    default:
        return 0;
    }
}

void ShipPointToWorld(const Ship* ship, const double* point, double* out)
{
    out[0] = point[0];
    out[1] = point[1];
    out[2] = point[2];
    // Without a model the point is returned unchanged.
    if (ship == nullptr || ship->model == nullptr) {
        return;
    }
    // Only rotation and position are applied; the pivot, which ModelPointToWorld does take into
    // account, is not used here.
    rotate(ship->model, point, out);
    out[0] += ship->model->position.x;
    out[1] += ship->model->position.y;
    out[2] += ship->model->position.z;
}

void ModelPointToWorld(const double* point, const Object3D* part, const Ship* ship, double* out)
{
    out[0] = point[0];
    out[1] = point[1];
    out[2] = point[2];
    const Object3D* model = ship != nullptr ? ship->model : nullptr;
    const Object3D* last = nullptr;
    // Works from the part outward to the root, because each part's position is expressed in its
    // parent's space.
    for (const Object3D* o = part; o != nullptr; o = o->parent) {
        placeThrough(o, out);
        last = o;
    }
    // If the chain already ended at the ship's model, its transform has been applied and a second
    // pass would misplace the point. A null part, or a chain that ends elsewhere, still needs it.
    if (model != nullptr && last != model) {
        placeThrough(model, out);
    }
}

// The ship must have a model, and world and out must be different arrays, since out is written
// while world is still being read.
void WorldToShipAxes(const Ship* ship, const double* world, double* out)
{
    const Mat3& m = ship->model->orientation;
    for (int i = 0; i < 3; ++i) {
        out[i] = world[0] * m.m[0][i] + world[1] * m.m[1][i] + world[2] * m.m[2][i];
    }
}

void PartDirectionToWorld(const double* direction, const Object3D* part, double* out)
{
    out[0] = direction[0];
    out[1] = direction[1];
    out[2] = direction[2];
    // A direction has no place, so pivots and positions are left out and only the rotations along
    // the chain are applied.
    for (const Object3D* o = part; o != nullptr; o = o->parent) {
        rotate(o, out, out);
    }
    normalise(out);
}

void ModelDirectionToWorld(const double* direction, const Object3D* part, const Ship* ship, double* out)
{
    PartDirectionToWorld(direction, part, out);
    if (ship != nullptr && ship->model != nullptr) {
        rotate(ship->model, out, out);
        normalise(out);
    }
}

// The mount stores its position and axis relative to its part. The position goes through the point
// transform and the axis through the direction transform, which also returns it at unit length for
// the cone tests.
void GetMountWorldPose(const Ship* ship, const WeaponMount* mount, double* position, double* direction)
{
    const double p[3] = {mount->position[0], mount->position[1], mount->position[2]};
    const double d[3] = {mount->axis[0], mount->axis[1], mount->axis[2]};
    ModelPointToWorld(p, mount->part, ship, position);
    ModelDirectionToWorld(d, mount->part, ship, direction);
}

int IsPartOfShipModel(const Object3D* part, const Ship* ship)
{
    if (part == nullptr || ship == nullptr) {
        return 0;
    }
    // Climbs to the root and compares it with the ship's model, so the model must itself be a root
    // for its parts to be recognised.
    const Object3D* o = part;
    while (o->parent != nullptr) {
        o = o->parent;
    }
    return o == ship->model ? 1 : 0;
}

// The checks run from states that waiting cannot cure to those it can. The weapon, its ship and
// its parent group must all allow firing, and 1 is returned only when every check passes.
int GetWeaponReadiness(const Resource* resource, double* seconds)
{
    double ignored = 0.0;
    double& s = seconds != nullptr ? *seconds : ignored;
    if (resource == nullptr || (resource->flags & kResDestroyed) != 0 || (resource->flags & kResOnline) == 0) {
        s = -1.0;
        return 0;
    }
    Ship* ship = resource->ship;
    if (ship != nullptr && (ship->flags & kShipCloakStates) != 0) {
        s = -1.0;
        return 0;
    }
    // The time is deliberately not set on this path, so the caller's own initial value survives;
    // give it one before calling.
    if (ship != nullptr && IsShipInCollisionRecovery(ship) != 0) {
        return 0;
    }
    const Resource* group = resource->parent;
    if (group == nullptr || (group->flags & kResOnline) == 0 || (group->flags & kResDestroyed) != 0) {
        s = -1.0;
        return 0;
    }
    const bool groupCharging = (group->flags & kResCharging) != 0;
    if ((resource->flags & kResCharging) != 0) {
        // Weapon and group charge side by side, so the wait is the longer of the two: 3 seconds
        // for the weapon and 5 for the group gives 5.
        s = resourceSecondsToFull(resource);
        if (groupCharging && resourceSecondsToFull(group) > s) {
            s = resourceSecondsToFull(group);
        }
        return 0;
    }
    if (groupCharging) {
        s = resourceSecondsToFull(group);
        return 0;
    }
    // Tested after charging, so an engaged weapon that is still charging reports its charging time
    // rather than -1.
    if ((resource->flags & kWeaponEngaged) != 0) {
        s = -1.0;
        return 0;
    }
    s = 0.0;
    return 1;
}

int IsMountReady(const WeaponMount* mount)
{
    return mount != nullptr ? GetWeaponReadiness(mount->resource, nullptr) : 0;
}

double GetTimeToReady(const Ship* ship, uint32_t mask)
{
    // A mask without a class bit gives a null bank and therefore 1000, the same answer as a bank
    // with nothing charging.
    return timeToReady(bankOf(ship, WeaponClassIndex(mask)), mask);
}

double GetPrimaryTimeToReady(const Ship* ship, uint32_t mask)
{
    return timeToReady(bankOf(ship, 0), mask);
}

double GetSpecialTimeToReady(const Ship* ship, uint32_t mask)
{
    return timeToReady(bankOf(ship, 4), mask);
}

int FindReadyMount(const Ship* ship, uint32_t mask, int* index)
{
    return readyMount(bankOf(ship, WeaponClassIndex(mask)), mask, index);
}

int FindPrimaryReadyMount(const Ship* ship, uint32_t mask, int* index)
{
    return readyMount(bankOf(ship, 0), mask, index);
}

int FindSpecialReadyMount(const Ship* ship, uint32_t mask, int* index)
{
    return readyMount(bankOf(ship, 4), mask, index);
}

int IsMountInArcs(const WeaponMount* mount, uint32_t mask)
{
    return inMaskArcs(mount, mask) ? 1 : 0;
}

int GetTargetPosition(const Ship* ship, double* out)
{
    const Ship* target = ship != nullptr ? ship->targetShip : nullptr;
    if (target == nullptr || target->model == nullptr) {
        return 0;
    }
    out[0] = target->model->position.x;
    out[1] = target->model->position.y;
    out[2] = target->model->position.z;
    return 1;
}

int FindBearingMount(const Ship* ship, uint32_t mask, int* index, WeaponMount** mount)
{
    *index = -1;
    *mount = nullptr;
    double point[3];
    if (ship == nullptr || GetTargetPosition(ship, point) == 0) {
        return 0;
    }
    int bank = -1;
    // The lowest class present decides: 0x11 uses bank 0 and 0x18 uses bank 3. With no class bit,
    // bank stays -1 and the scan finds nothing.
    if ((mask & kWeaponPrimary) != 0) {
        bank = 0;
    } else if ((mask & (kWeaponSecondary | kWeaponHeavy | kWeaponHeavy2)) != 0) {
        bank = WeaponClassIndex(mask);
    } else if ((mask & kWeaponSpecial) != 0) {
        bank = 4;
    }
    const WeaponBank* b = bankOf(ship, bank);
    for (int i = 0; b != nullptr && i < b->mountCount && b->mounts != nullptr; ++i) {
        WeaponMount* m = &b->mounts[i];
        // The aim test comes last because it has to climb the part chain, and it is reached only
        // by mounts that are in an arc and ready.
        if (inMaskArcs(m, mask) && IsMountReady(m) != 0 && CanMountHitPoint(ship, point, m) != 0) {
            *index = i;
            *mount = m;
            return 1;
        }
    }
    return 0;
}

int IsWithinAngle(const double* a, const double* b, double limit)
{
    // Both vectors must be of unit length, as only then is their dot product the cosine of the
    // angle between them.
    return SafeAcos(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) <= limit ? 1 : 0;
}

int IsVisibleWithinAngle(const double* origin, const double* axis, double limit, const double* direction,
                         const Ship* ship)
{
    if (IsWithinAngle(direction, axis, limit) == 0) {
        return 0;
    }
    // This object lives until the function returns, so it is still in place while the ray is cast
    // and the part it hit is traced to its root.
    const ScopedDetailModel attach(ship);
    Object3D* part = nullptr;
    return ShipRayHit(ship, origin, direction, &part) >= 0 && IsPartOfShipModel(part, ship) != 0 ? 1 : 0;
}

WeaponMount* FindNearestBearingMount(const Ship* ship, uint32_t mask, const double* point)
{
    const WeaponBank* bank = bankOf(ship, WeaponClassIndex(mask));
    WeaponMount* best = nullptr;
    double bestDistance = 0.0;
    for (int i = 0; bank != nullptr && i < bank->mountCount && bank->mounts != nullptr; ++i) {
        WeaponMount* m = &bank->mounts[i];
        bool everyClass = true;
        // A mount has one bank, so a mask with two class bits can match none and the result is
        // null. Reading ship here is fine because a non-null bank implies a non-null ship.
        for (int c = 0; c < 5; ++c) {
            if ((mask & (1u << c)) != 0 && m->bank != &ship->banks[c]) {
                everyClass = false;
            }
        }
        if (!everyClass || !inMaskArcs(m, mask) || IsMountReady(m) == 0) {
            continue;
        }
        double p[3];
        double d[3];
        GetMountWorldPose(ship, m, p, d);
        double u[3] = {point[0] - p[0], point[1] - p[1], point[2] - p[2]};
        const double distance = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        normalise(u);
        // Compares angles and includes the cone's edge, whereas IsPointInMountCone compares
        // cosines and leaves the edge out. The two can differ for a point exactly on the boundary.
        if (SafeAcos(u[0] * d[0] + u[1] * d[1] + u[2] * d[2]) <= m->arc &&
            (best == nullptr || distance < bestDistance)) {
            best = m;
            bestDistance = distance;
        }
    }
    return best;
}

int GetWeaponRange(const Ship* ship, uint32_t mask, double* range)
{
    // The range is written only on success, so callers must check the result before using it.
    const int index = WeaponClassIndex(mask);
    if (index < 0) {
        debug_print("Error : ShootFlags do not indicate weapon type in routine GetWeaponRange!\n");
        return 0;
    }
    if (ship == nullptr) {
        return 0;
    }
    const WeaponBank& bank = ship->banks[index];
    double r = bank.range;
    // The cap applies only to a tractor in bank 4 and only ever shortens the range; other special
    // weapons keep the bank's value.
    if (index == 4 && (bank.flags & kBankTractor) != 0 && r > ResourceTuning().MaxTractorRange) {
        r = ResourceTuning().MaxTractorRange;
    }
    *range = r;
    return 1;
}

int GetMountBehaviour(const WeaponMount* mount)
{
    // A missing mount or bank reads as no flags and so falls through to 2. The beam bit is tested
    // first and wins if both kinds are set.
    const uint32_t flags = mount != nullptr && mount->bank != nullptr ? mount->bank->flags : 0;
    if ((flags & kBankBeam) != 0) {
        return 0;
    }
    return (flags & kBankProjectile) != 0 ? 1 : 2;
}

int GetMountShotSpeeds(const WeaponMount* mount, double* start, double* top, double* acceleration)
{
    const WeaponBank* bank = mount->bank;
    *start = bank->initialSpeed;
    *top = bank->maxSpeed;
    *acceleration = bank->acceleration;
    // A beam with no initial speed starts at its top speed: 0 and 5000 become 5000 and 5000.
    // Without this, its shots would appear to start from rest.
    if ((bank->flags & kBankBeam) != 0 && bank->initialSpeed == 0.0f) {
        *start = *top;
    }
    return 1;
}

WeaponBank* GetMountBank(const WeaponMount* mount)
{
    return mount != nullptr ? mount->bank : nullptr;
}

int GetSpecialWeaponValue(const Ship* ship)
{
    // Both the bank's resource and its mount list must be filled, and the first mount's weapon
    // then answers for the whole bank.
    const Resource* bank = ship != nullptr ? ship->weaponBanks[4] : nullptr;
    if (bank == nullptr || bank->numResources <= 0 || ship->banks[4].mounts == nullptr ||
        ship->banks[4].mountCount <= 0 || ship->banks[4].mounts[0].resource == nullptr) {
        return 0;
    }
    return ship->banks[4].mounts[0].resource->specialValue;
}

int CanMountHitPoint(const Ship* ship, const double* point, const WeaponMount* mount, double* cosine)
{
    if (mount == nullptr) {
        return 0;
    }
    double p[3];
    double d[3];
    GetMountWorldPose(ship, mount, p, d);
    // Uses the stored cosine of the arc, so no angle has to be computed for each test.
    return IsPointInMountCone(p, d, mount->arcCos, point, cosine);
}

int IsPointInMountCone(const double* position, const double* direction, double arcCos, const double* point,
                       double* cosine)
{
    // The direction must be of unit length. With an arcCos of 0.5, a 60 degree half-angle, a
    // cosine of 0.7 passes and exactly 0.5 does not. A point at the mount itself gives a cosine of
    // 0, which passes only for a cone wider than 90 degrees to each side.
    double u[3] = {point[0] - position[0], point[1] - position[1], point[2] - position[2]};
    normalise(u);
    const double c = u[0] * direction[0] + u[1] * direction[1] + u[2] * direction[2];
    if (cosine != nullptr) {
        *cosine = c;
    }
    return c > arcCos ? 1 : 0;
}

int CanMountHitPoint(const Ship* ship, const double* point, const WeaponMount* mount)
{
    return CanMountHitPoint(ship, point, mount, nullptr);
}

int CanMountHitPoint(const Ship* ship, float x, float y, float z, const WeaponMount* mount)
{
    const double point[3] = {x, y, z};
    return CanMountHitPoint(ship, point, mount, nullptr);
}
