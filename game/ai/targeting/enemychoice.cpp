/*
 * Picks hostile ships in two ways: the nearest one that a ship's ready weapons can hit at this
 * moment, and one close enough to start a fight with. The first walk over the ship list poses the
 * ready mounts once and tests ship after ship against those stored poses. The second belongs to a
 * process step that waits until an enemy candidate enters a cube around the ship, scores the
 * candidates from that one on, sets the target and passes a fight plan to the planner. Nothing is
 * kept between calls.
 */
#include "game/ai/targeting/enemychoice.h"

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/fightplan.h"
#include "game/ai/targeting/firecontrol.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/shipwalk.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ship/ship.h"
#include "game/ship/weapon.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int32_t kLoadQueuedPlan = 7;

// The ready mounts of each class in its arcs, with their world poses found once a choice rather
// than once a candidate. A class with more mounts than fit keeps testing the rest directly.
struct ClassMounts {
    static constexpr int kMax = 16;
    int count = 0;
    double position[kMax][3];
    double direction[kMax][3];
    float arcCos[kMax];
    int32_t overflowFrom = -1;  // first mount index not posed, -1 none
};

// Appends the class's matching, ready mounts to out, which must arrive with count 0 and
// overflowFrom -1. With 18 such mounts the first 16 are stored and overflowFrom becomes the index
// of the seventeenth, where classBears takes over.
void poseClass(const Ship* ship, int slot, uint32_t classMask, ClassMounts& out)
{
    const WeaponBank& bank = ship->banks[slot];
    for (int32_t i = 0; i < bank.mountCount && bank.mounts != nullptr; ++i) {
        const WeaponMount* m = &bank.mounts[i];
        if (MountMatchesMask(m, classMask) == 0 || IsMountReady(m) == 0) {
            continue;
        }
        if (out.count == ClassMounts::kMax) {
            out.overflowFrom = i;
            return;
        }
        GetMountWorldPose(ship, m, out.position[out.count], out.direction[out.count]);
        out.arcCos[out.count] = m->arcCos;
        ++out.count;
    }
}

// Some ready mount of the class has the point inside its cone.
bool classBears(const Ship* ship, int slot, uint32_t classMask, const ClassMounts& posed, const double* point)
{
    for (int k = 0; k < posed.count; ++k) {
        if (IsPointInMountCone(posed.position[k], posed.direction[k], posed.arcCos[k], point, nullptr) != 0) {
            return true;
        }
    }
    const WeaponBank& bank = ship->banks[slot];
    // With overflowFrom at -1 the loop ends at once. Otherwise the mask and readiness are tested
    // here, because poseClass stopped without looking at the mounts that follow.
    for (int32_t i = posed.overflowFrom; i >= 0 && i < bank.mountCount; ++i) {
        const WeaponMount* m = &bank.mounts[i];
        if (MountMatchesMask(m, classMask) != 0 && IsMountReady(m) != 0 && CanMountHitPoint(ship, point, m) != 0) {
            return true;
        }
    }
    return false;
}

bool anyOf(const int* can)
{
    for (int c = 0; c < kClassSlots; ++c) {
        if (can[c] != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

Ship* ChooseEnemyToShoot(RShipAI* agent, const WeaponClassSet& set, int* can)
{
    // Cleared ahead of the first return, so a null result comes with all five slots at 0.
    for (int c = 0; c < kClassSlots; ++c) {
        can[c] = 0;
    }
    if (agent == nullptr || agent->ship == nullptr) {
        return nullptr;
    }
    Ship* own = agent->ship;
    // The farthest any ready class reaches; ships whose surface lies beyond it are passed over.
    bool anyReady = false;
    double farthest = 0.0;
    for (int c = 0; c < kClassSlots; ++c) {
        if (set.ready[c] != 0) {
            anyReady = true;
            farthest = std::max(farthest, static_cast<double>(own->banks[c].range));
        }
    }
    if (!anyReady) {
        return nullptr;
    }
    const Ship* observer = shipGetObserver();
    const double tractorRange = ResourceTuning().MaxTractorRange;
    // The mounts are posed when the first ship within reach needs them.
    bool posedYet = false;
    ClassMounts posed[kClassSlots];
    const Vec3* from = own->model != nullptr ? &own->model->position : nullptr;
    // The early test compares centres, so the ship's own radius is added to the longest range:
    // range 800 and radius 50 give a reach of 850.
    const double reach = own->radius >= 0.0f ? farthest + own->radius : -1.0;
    Ship* chosen = nullptr;
    double heldSquared = 0.0;
    for (Ship* other = shipNext(nullptr); other != nullptr; other = other->next) {
        PrefetchShipTestFields(other->next);
        if (other == own || other == observer || (other->flags & kShipHidden) != 0 ||
            (other->flags2 & kShip2Suspended) != 0) {
            continue;
        }
        // Far enough that the surface distance exceeds every ready class's range.
        if (from != nullptr && other->model != nullptr) {
            const Vec3& to = other->model->position;
            const double dx = static_cast<double>(to.x) - from->x;
            const double dy = static_cast<double>(to.y) - from->y;
            const double dz = static_cast<double>(to.z) - from->z;
            // Rejects by position alone, ahead of the hostility, location and cone tests. When
            // either ship has no model this step is skipped and the full tests decide.
            if (ShipBeyondReach(dx * dx + dy * dy + dz * dz, reach, other)) {
                continue;
            }
        }
        if (agent->IsHostile(other) == 0 || IsSameLocation(own, other) == 0) {
            continue;
        }
        const double distance = ShipSurfaceDistance(own, other);
        if (!posedYet) {
            for (int c = 0; c < kClassSlots; ++c) {
                if (set.ready[c] != 0) {
                    poseClass(own, c, set.mask[c], posed[c]);
                }
            }
            posedYet = true;
        }
        const RVector centre = ShipPosition(other);
        const double point[3] = {centre.x, centre.y, centre.z};
        int here[kClassSlots] = {};
        for (int c = 0; c < kClassSlots; ++c) {
            // Range is held against the surface distance, while the cone must contain the centre.
            // A range exactly equal to the distance does not count.
            here[c] = set.ready[c] != 0 && own->banks[c].range > distance && classBears(own, c, set.mask[c], posed[c], point)
                          ? 1
                          : 0;
        }
        if (!anyOf(here)) {
            continue;
        }
        const double squared = ShipCentreDistanceSquared(own, other);
        // The tractor limit applies between centres, unlike the range test above. With a limit of
        // 500, a squared distance of 260000 exceeds 250000 and clears slot 4; the ship stays in
        // the running if another class still bears.
        if (here[4] != 0 && (own->banks[4].flags & kBankTractor) != 0 && squared > tractorRange * tractorRange) {
            here[4] = 0;
            if (!anyOf(here)) {
                continue;
            }
        }
        // Ties keep the earlier ship; a held distance of 0 counts as nothing held yet.
        if (heldSquared == 0.0 || squared < heldSquared) {
            chosen = other;
            heldSquared = squared;
            // Copied only together with chosen, so can describes the ship returned and not the
            // last one examined.
            for (int c = 0; c < kClassSlots; ++c) {
                can[c] = here[c];
            }
        }
    }
    return chosen;
}

// The order of the input list fixes the indices Execute reads: outer is input 0, inner is input 1.
FindEnemyTarget::FindEnemyTarget(RRSVar* outer, RRSVar* inner, RRSVar* out)
    : RProcess("FindEnemyTarget", nullptr, new RRSVarList(outer, inner), new RRSVarList(out), nullptr)
{
}

FindEnemyTarget::~FindEnemyTarget() = default;

int16_t FindEnemyTarget::Execute()
{
    const double slab = InputDouble(this, 0);
    const double cube = InputDouble(this, 1);
    RShipAI* agent = ProcessAgent(this);
    Ship* own = ProcessShip(this);
    if (agent == nullptr || own == nullptr) {
        return RUNNING;
    }
    const RVector p = ShipPosition(own);
    // Trigger: the first candidate in list order inside the cube.
    Ship* first = nullptr;
    for (Ship* other = shipNext(nullptr); other != nullptr; other = shipNext(other)) {
        if (IsEnemyCandidate(own, other, nullptr) == 0) {
            continue;
        }
        const RVector d = RVector::Difference(ShipPosition(other), p);
        // All three offsets must be under the half-size. With cube 1000, an offset of (900, -900,
        // 900) triggers although its length is about 1559, while (1001, 0, 0) does not.
        if (std::fabs(d.x) < cube && std::fabs(d.y) < cube && std::fabs(d.z) < cube) {
            first = other;
            break;
        }
    }
    if (first == nullptr) {
        return RUNNING;
    }
    // Scoring from the trigger ship on, over the union of three slabs of half-width A.
    const RVector forward = ShipAxisZ(own);
    Ship* best = nullptr;
    double bestScore = 0.0;
    // Candidates listed before the trigger ship were outside the cube and are not scored, even if
    // they lie in a slab.
    for (Ship* other = first; other != nullptr; other = shipNext(other)) {
        double level = 0.0;
        if (IsEnemyCandidate(own, other, &level) == 0) {
            continue;
        }
        const RVector d = RVector::Difference(ShipPosition(other), p);
        // One small offset is enough: with slab 100, an offset of (10, 5000, 5000) passes through
        // x alone.
        if (!(std::fabs(d.x) < slab || std::fabs(d.y) < slab || std::fabs(d.z) < slab)) {
            continue;
        }
        const double distance = RVector::Length(d);
        // Keeps the two divisions by distance below defined when both ships share a position.
        if (!(distance > 0.0)) {
            continue;
        }
        const RVector u = RVector::Scaled(d, 1.0 / distance);
        // Favours ships that are ahead, near and well seen, with a random share. With cube 1000,
        // distance 500, level 1 and a random term of 0, a ship dead ahead scores 3 * 5 * 2 * 3 =
        // 90 and one dead astern 3 * 3 * 2 * 3 = 54.
        const double score =
            (RandomUniform(0) + 3.0) * (RVector::Dot(forward, u) + 4.0) * (cube / distance) * (level + 2.0);
        if (best == nullptr || score > bestScore) {
            best = other;
            bestScore = score;
        }
    }
    if (best == nullptr) {
        return RUNNING;
    }
    // The target is set before the plan is allocated, so it stays set if the allocation fails and
    // the exception leaves this step.
    agent->SetTarget(best);
    FightPlan* plan = new (std::nothrow) FightPlan(agent, best, nullptr);
    if (plan == nullptr) {
        throw MemoryExhausted();
    }
    SendPlannerMessage(kLoadQueuedPlan, 0, plan);
    return SUCCEEDED;
}
