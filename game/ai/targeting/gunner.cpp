/*
 * Fires a ship's weapons on the crew's behalf, in the arcs left over by the player. Each step of
 * the process combines the classes of its input mask with those arcs, finds which classes are
 * ready, and picks a target according to the agent's gunner mode. GunnerFireAt then checks how
 * well the target is seen and fires the classes through the shared aiming code.
 */
#include "game/ai/targeting/gunner.h"

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/perception.h"
#include "game/ai/targeting/aim.h"
#include "game/ai/targeting/aimpoint.h"
#include "game/ai/targeting/enemychoice.h"
#include "game/ai/targeting/firecontrol.h"
#include "game/ai/targeting/mountchoice.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/targetinfo.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"

namespace {

constexpr uint32_t kArcMask = kArcFore | kArcAft | kArcPort | kArcStarboard;
constexpr int kCeaseFire = 2;
constexpr int kTargetOnly = 0;
constexpr int kAnyEnemy = 1;

}  // namespace

// The ship must not be null. In the gunnery view the two diagonals of the x-z plane split the aim
// into quadrants, and the one aimed through is left out: (0.2, 0.9) omits fore, (0.9, 0.2)
// starboard, (0.2, -0.9) aft and (-0.9, 0.2) port. An aim of (0, 0) counts as starboard.
uint32_t GunnerArcs(const Ship* ship)
{
    if ((ship->flags2 & kShip2GunneryView) == 0) {
        return kArcAft | kArcPort | kArcStarboard;
    }
    // The player's arc is the quadrant the gunnery aim points through (x across, z forward).
    const float x = ship->aiming[0];
    const float z = ship->aiming[2];
    if (x + z >= 0.0f) {
        return x < z ? kArcAft | kArcPort | kArcStarboard : kArcFore | kArcAft | kArcPort;
    }
    return x >= z ? kArcFore | kArcPort | kArcStarboard : kArcFore | kArcAft | kArcStarboard;
}

void GunnerFireAt(Ship* ship, Ship* target, int useShipChoice, const WeaponClassSet& set)
{
    if (ship == nullptr || target == nullptr) {
        return;
    }
    const double level = GetSensorLevel(ship, target, 0);
    if (level < ResourceTuning().MinimumSensorLevelForSeeingShips) {
        return;
    }
    const double distance = ShipSurfaceDistance(ship, target);
    const AttackInfo* point = FindNearestAttackPoint(ship, target);
    auto reaches = [&](int c) { return set.ready[c] != 0 && ship->banks[c].range > distance; };
    if (level < 1.0) {
        // A weak contact: no spots, the attack point's offset for every class.
        double offset[3];
        AttackPointOffset(point, target, offset);
        if (set.ready[0] != 0) {
            if (ship->banks[0].range > distance) {
                FirePrimaryAtOffset(ship, target, offset, 1, set.mask[0]);
            }
            if (ship->banks[4].range > distance) {
                FireSpecialAtOffset(ship, target, offset, 1, set.mask[4]);
            }
        }
        for (int c = 1; c <= 3; ++c) {
            if (reaches(c)) {
                FireClassAtOffset(ship, target, offset, 1, set.mask[c]);
            }
        }
        return;
    }
    // Stays empty when no best-scored entry is found; FireClassAtChoice then uses the attack
    // point's offset.
    MountSpotChoice choice{};
    if (useShipChoice != 0) {
        ChooseMountsAndSpots(ship, target, set, &choice);
    } else if (RTargetInfo* best = BestScoredEntryOf(GetShipAI(ship), target, point)) {
        double spot[3];
        best->WorldCoords(target, spot);
        for (int c = 0; c < kClassSlots; ++c) {
            choice.entry[c] = best;
            // The spot is common to all classes, but each ready class gets its own mount bearing
            // on it.
            choice.mount[c] = set.ready[c] != 0 ? FindNearestBearingMount(ship, set.mask[c], spot) : nullptr;
        }
    }
    for (int c = 0; c < kClassSlots; ++c) {
        if (reaches(c)) {
            // Passes 1 for obstruction, where FireWeaponClasses passes 0.
            FireClassAtChoice(ship, target, c, set.mask[c], choice, point, 1);
        }
    }
}

AIGunner::AIGunner(RRSVar* mask) : RProcess("AIGunner", nullptr, new RRSVarList(mask), nullptr, nullptr) {}

AIGunner::~AIGunner() = default;

int16_t AIGunner::Execute()
{
    RShipAI* agent = ProcessAgent(this);
    Ship* own = agent != nullptr ? agent->ship : nullptr;
    // A missing agent also leaves own null, so the mode is read only from an agent that exists.
    if (own == nullptr || agent->gunnerMode == kCeaseFire) {
        return RUNNING;
    }
    // Arc bits in the input are discarded and replaced, while its other bits are kept.
    const uint32_t mask = (static_cast<uint32_t>(InputInt(this, 0)) & ~kArcMask) | GunnerArcs(own);
    WeaponClassSet set{};
    if (GetReadyWeaponClasses(own, mask, &set) == 0) {
        return RUNNING;
    }
    if (agent->gunnerMode == kTargetOnly) {
        Ship* target = own->targetKind == kTargetShip ? own->targetShip : nullptr;
        // The ship's own target may be friendly or out of sight, so both are tested here on each
        // step.
        if (target != nullptr && agent->CanSeeNow(target) != 0 && agent->IsHostile(target) != 0) {
            GunnerFireAt(own, target, 1, set);
        }
    } else if (agent->gunnerMode == kAnyEnemy) {
        int can[kClassSlots] = {};
        // Only the ship is taken from the choice. can is not passed on, because GunnerFireAt tests
        // sensor level and range itself.
        if (Ship* enemy = ChooseEnemyToShoot(agent, set, can)) {
            GunnerFireAt(own, enemy, 0, set);
        }
    }
    return RUNNING;
}
