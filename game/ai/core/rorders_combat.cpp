/*
 * Turns fighting, gunnery, helm, defence and waiting orders into plans. Most functions choose a
 * PlanOrder row and a builder and leave the rest to RunPlanOrder; the rows from GunsOnly leave the
 * helm alone, while the others let the AI fly the ship. The gunner's fire mode is kept on the
 * agent, so changing it need not replace a gunner or helmsman plan that is already running.
 * Functions that take a Ship find its agent and forward to the order that takes the agent.
 */
#include "game/ai/core/rorders_combat.h"

#include "game/ai/core/rorders.h"
#include "game/ai/core/rorders_api.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/cloaksearch.h"
#include "game/ai/plans/combatplans.h"
#include "game/ai/plans/fightplan.h"
#include "game/ai/plans/followplans.h"
#include "game/ai/plans/loitership.h"
#include "game/ai/plans/stopplans.h"
#include "game/ai/plans/waitplan.h"
#include "game/ship/ship.h"
#include "game/space/galaxy.h"
#include "zwk/debug.h"

namespace {

// The value has its low five bits set, and BuildGunner passes it to the gunner plan.
constexpr int kAllWeaponClasses = 31;

// With refuseMissing false, an order without a ship goes through and the agent's target is set to
// null, as OrderAttack does for its "attack enemies" form.
PlanOrder Attacking(const char* line, bool refuseMissing)
{
    PlanOrder order;
    order.line = line;
    order.needsShip = refuseMissing;
    order.refuseSelf = true;
    order.stance = PlanOrder::kStanceAttack;
    order.target = PlanOrder::kTargetSet;
    return order;
}

// Sets no refusals and leaves stance and target alone; callers add what they need. A null line is
// for callers that log by themselves or not at all.
PlanOrder GunsOnly(const char* line)
{
    PlanOrder order;
    order.line = line;
    order.gunsOnly = true;
    return order;
}

// The arguments must be a C string or null; OrderAttack passes none, so its plan gets a null
// system name.
RPlan* BuildFight(RShipAI* agent, Ship* other, const void* systemName)
{
    return new FightPlan(agent, other, static_cast<const char*>(systemName));
}

RPlan* BuildGunner(RShipAI* agent, Ship*, const void*)
{
    return new AIGunnerPlan(agent, kAllWeaponClasses);
}

// The line is used with one name, so it must hold a single "%s".
int SetGunnerMode(RShipAI* agent, int mode, const char* line)
{
    if (agent == nullptr) {
        return 0;
    }
    debug_print(line, agent->ship->name);
    // Stored before the plan check, so a gunner already at work gets the new mode without a new
    // plan.
    agent->gunnerMode = mode;
    // A helmsman runs a gunner of its own, which reads the mode.
    if (IsUnderGunnerOrHelmsmanPlan(agent->ship) != 0) {
        return 1;
    }
    // Reached under another root plan or with the AI off. The new gunner plan switches the AI on
    // and gives up the helm, and the line is null because it was written above.
    return RunPlanOrder(GunsOnly(nullptr), agent, nullptr, BuildGunner);
}

int ForShip(Ship* ship, int (*order)(RShipAI*))
{
    return ship != nullptr ? order(GetShipAI(ship)) : 0;
}

}  // namespace

// The sole attack order here that accepts a missing ship; the line is chosen to match, as the
// other one would print "(none)".
int OrderAttack(RShipAI* agent, Ship* other)
{
    const char* line = other != nullptr ? "%s ordered to attack %s\n" : "%s ordered to attack enemies\n";
    return RunPlanOrder(Attacking(line, false), agent, other, BuildFight);
}

// The name of the system to attack travels as the builder's arguments and reaches FightPlan
// through BuildFight.
int OrderAttackEngineering(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(Attacking("%s ordered to attack engineering on %s\n", true), agent, other, BuildFight,
                        "Engineering");
}

int OrderAttackImpulse(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(Attacking("%s ordered to attack impulse on %s\n", true), agent, other, BuildFight, "Impulse");
}

int OrderAttackWarp(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(Attacking("%s ordered to attack warp cells on %s\n", true), agent, other, BuildFight, "Warp");
}

int OrderFollowAndShoot(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(Attacking("%s ordered to follow and shoot %s\n", true), agent, other,
                        BuildWithShip<FollowAndShootPlan>);
}

// JustShootPlan is given no ship, so the one named here reaches it through the agent's target.
// Without a ship the present target is kept, not cleared.
int OrderShootAt(RShipAI* agent, Ship* other)
{
    PlanOrder order = GunsOnly(other != nullptr ? "%s ordered to shoot at %s\n" : "%s ordered to just shoot\n");
    order.refuseSelf = true;
    order.target = other != nullptr ? PlanOrder::kTargetSet : PlanOrder::kTargetNone;
    return RunPlanOrder(order, agent, other,
                        [](RShipAI* a, Ship*, const void*) -> RPlan* { return new JustShootPlan(a); });
}

// The switch also checks the value: a combination such as 0x60 is refused before anything is
// logged or built.
int OrderAllButArcGunner(RShipAI* agent, int arc)
{
    const char* line = nullptr;
    switch (arc) {
    case 0x20:
        line = "%s ordered to do AllButForeGunning\n";
        break;
    case 0x40:
        line = "%s ordered to do AllButAftGunning\n";
        break;
    case 0x80:
        line = "%s ordered to do AllButPortGunning\n";
        break;
    case 0x100:
        line = "%s ordered to do AllButStarboardGunning\n";
        break;
    default:
        return 0;
    }
    // Takes one bit out of the nine: for 0x20, 0x1ff becomes 0x1df, and for 0x100 it becomes 0xff.
    const int mask = 0x1ff & ~arc;
    return RunPlanOrder(GunsOnly(line), agent, nullptr,
                        [](RShipAI* a, Ship*, const void* m) -> RPlan* {
                            return new ShootAtWhatUserTargetedPlan(a, *static_cast<const int*>(m));
                        },
                        &mask);
}

// Against the full 0x1ff, mask 0x5f lacks 0x20, 0x80 and 0x100, which OrderAllButArcGunner logs as
// fore, port and starboard. The aft bit 0x40 stays set.
int OrderTailGunner(RShipAI* agent)
{
    return RunPlanOrder(GunsOnly("%s ordered to do tailgunning\n"), agent, nullptr,
                        [](RShipAI* a, Ship*, const void*) -> RPlan* { return new ShootAtWhatUserTargetedPlan(a, 0x5f); });
}

// Stores gunnerMode 0, but UpdateShipAI gives this order for the ship's fireMode 1. The two
// numberings swap 0 and 1 and agree on 2, so one must not be copied into the other.
int OrderGunnerFireAtMyTargetOnly(RShipAI* agent)
{
    return SetGunnerMode(agent, 0, "Gunner on %s ordered to fire on target only\n");
}

int OrderGunnerFireAtAnyEnemy(RShipAI* agent)
{
    return SetGunnerMode(agent, 1, "Gunner on %s ordered to fire at any enemy\n");
}

int OrderGunnerCeaseFire(RShipAI* agent)
{
    return SetGunnerMode(agent, 2, "Gunner on %s ordered to cease fire\n");
}

// Unlike the fire mode orders, this gives a new gunner plan even when one is running, and leaves
// gunnerMode as it was.
int OrderGunnerWithoutHelmsman(RShipAI* agent)
{
    return RunPlanOrder(GunsOnly("Gunner without helmsman set up on %s\n"), agent, nullptr, BuildGunner);
}

// The row is not guns only, so the AI takes the helm; stance and target stay as they were.
int OrderHelmsmanEvasiveManeuvers(RShipAI* agent)
{
    PlanOrder order;
    order.line = "Helmsman on %s ordered to do evasive maneuvers\n";
    return RunPlanOrder(order, agent, nullptr,
                        [](RShipAI* a, Ship*, const void*) -> RPlan* { return new HelmsmanEvasiveManeuversPlan(a); });
}

int OrderHelmsmanFollowTarget(RShipAI* agent)
{
    // targetShip is used just when targetKind is 1, the same test FindShipByWord makes. A refusal
    // here comes before the line, so nothing is logged.
    if (agent == nullptr || agent->ship->targetKind != 1 || agent->ship->targetShip == nullptr) {
        return 0;
    }
    PlanOrder order;
    order.line = "Helmsman on %s ordered to follow target %s\n";
    return RunPlanOrder(order, agent, agent->ship->targetShip,
                        BuildWithShip<HelmsmanFollowTargetPlan>);
}

int OrderHelmsmanMaintainCourse(RShipAI* agent)
{
    PlanOrder order;
    order.line = "Helmsman on %s ordered to maintain course\n";
    return RunPlanOrder(order, agent, nullptr,
                        [](RShipAI* a, Ship*, const void*) -> RPlan* { return new HelmsmanMaintainCoursePlan(a); });
}

int GunnerFireAtMyTargetOnly(Ship* ship)
{
    return ForShip(ship, OrderGunnerFireAtMyTargetOnly);
}

int GunnerFireAtAnyEnemy(Ship* ship)
{
    return ForShip(ship, OrderGunnerFireAtAnyEnemy);
}

int GunnerCeaseFire(Ship* ship)
{
    return ForShip(ship, OrderGunnerCeaseFire);
}

// Takes the agent's gunnerMode numbers, not the ship's fireMode numbers that UpdateShipAI switches
// on. Another value is refused and changes nothing.
int OrderGunnerMode(Ship* ship, int mode)
{
    switch (mode) {
    case 0:
        return GunnerFireAtMyTargetOnly(ship);
    case 1:
        return GunnerFireAtAnyEnemy(ship);
    case 2:
        return GunnerCeaseFire(ship);
    default:
        return 0;
    }
}

int GunnerWithoutHelmsman(Ship* ship)
{
    return ForShip(ship, OrderGunnerWithoutHelmsman);
}

int HelmsmanEvasiveManeuvers(Ship* ship)
{
    return ForShip(ship, OrderHelmsmanEvasiveManeuvers);
}

int HelmsmanFollowTarget(Ship* ship)
{
    return ForShip(ship, OrderHelmsmanFollowTarget);
}

int HelmsmanMaintainCourse(Ship* ship)
{
    return ForShip(ship, OrderHelmsmanMaintainCourse);
}

int OrderDefendShip(RShipAI* agent, Ship* other)
{
    // Tested here and not through needsShip, which would log the order before refusing it. A ship
    // may be told to defend itself, as refuseSelf stays off.
    if (other == nullptr) {
        return 0;
    }
    PlanOrder order;
    order.line = "%s ordered to defend %s\n";
    return RunPlanOrder(order, agent, other, [](RShipAI* a, Ship* s, const void*) -> RPlan* {
        return new DefendTargetPlan(a, s, 20000.0, 40000.0);
    });
}

// Does not go through RunPlanOrder, because the plan's class depends on the body found; stance and
// target are left alone.
int OrderDefendTerrain(RShipAI* agent, const char* name, double start, double breakOff, const RVector& point)
{
    if (agent == nullptr) {
        return 0;
    }
    Ship* ship = agent->ship;
    // Keeps at least 1000 between the two distances: start 5000 with breakOff 5500 gives 6000,
    // while 7000 is left as it is.
    if (start > breakOff || breakOff < start + 1000.0) {
        breakOff = start + 1000.0;
    }
    const char* shown = name != nullptr ? name : "(none)";
    debug_print("%s ordered to defend terrain %s DStartAttack %f DBreakOffAttack %f\n", ship->name, shown, start,
                breakOff);
    // The search covers the star system the ship is in now, so a body elsewhere counts as not
    // found. That refusal comes before the agent or its flags are touched.
    QVBody* body = name != nullptr ? FindSystemBodyByName(ShipStarSystem(ship), name) : nullptr;
    if (body == nullptr) {
        debug_print("Terrain %s not found - DefendTerrain command for %s ignored.\n", shown, ship->name);
        return 0;
    }
    RPlan* plan = nullptr;
    // A belt is matched by type alone, a layer by its subtype as well.
    if (body->type == kQVBodyBelt) {
        plan = new DefendAsteroidBeltLoiterPlan(agent, body, start, breakOff, point);
    } else if (body->type == kQVBodyLayer && (body->subtype == 10 || body->subtype == 11 || body->subtype == 14)) {
        plan = new DefendAtmosphereLoiterPlan(agent, body, start, breakOff, point);
    }
    if (plan != nullptr) {
        agent->AddPlan(plan);
    } else {
        debug_print("Terrain %s type not supported - DefendTerrain command for %s ignored.\n", shown, ship->name);
    }
    SetShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    return 1;
}

namespace {

// Plans bound to their agent only at the hand-over.
template <class Plan>
RPlan* BuildUnbound(RShipAI*, Ship* other, const void*)
{
    return new Plan(other);
}

// The mask is passed as the arguments.
template <class Plan>
RPlan* BuildMasked(RShipAI* agent, Ship* other, const void* mask)
{
    // The arguments must point to an int; another type would be misread without a compiler
    // warning, since the pointer is untyped.
    return new Plan(agent, other, *static_cast<const int*>(mask));
}

struct SpinArguments {
    double spin;
    double distance;
};

// The ship is named in the line only; the stance is set once the plan is handed over.
int WaitForEnemy(RShipAI* agent, Ship* named, const char* line, double searchDistance)
{
    PlanOrder order;
    order.line = line;
    // The row has no target call and the builder skips its ship, so the named ship is not stored
    // and the plan gets the search distance alone.
    const int result = RunPlanOrder(order, agent, named,
                                    [](RShipAI* a, Ship*, const void* d) -> RPlan* {
                                        return new WaitPlan(a, *static_cast<const double*>(d));
                                    },
                                    &searchDistance);
    // A non-zero result also proves the agent is not null. WaitPlan is built and handed over while
    // the agent still has its earlier stance.
    if (result != 0) {
        agent->flags |= RShipAI::kAttackStance;
    }
    return result;
}

}  // namespace

// Stance and target are not touched, so the plan gets its ship through the constructor. A missing
// ship is not refused and reaches the plan as null.
int OrderDumbAttack(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(RefusingSelf("%s ordered to (dumb) attack %s\n"), agent, other, BuildWithShip<DumbAttackPlan>);
}

int OrderRamAttack(RShipAI* agent, Ship* other)
{
    return RunPlanOrder(RefusingSelf("%s ordered to RamAttack %s\n"), agent, other, BuildUnbound<RamAttackPlan>);
}

int OrderGDDSRamAttack(RShipAI* agent, Ship* other)
{
    PlanOrder order = RefusingSelf("%s ordered to GDDSRamAttack %s\n");
    // The agent keeps a borrowed pointer in enemyToKill; ShipAIDeleteCallback clears it when that
    // ship is deleted.
    order.enemyToKill = true;
    return RunPlanOrder(order, agent, other, BuildWithShip<GDDSRamAttackPlan>);
}

int OrderBlowUpNear(RShipAI* agent, Ship* other)
{
    // Refuses before RunPlanOrder can log a line that names "(none)".
    if (other == nullptr) {
        return 0;
    }
    return RunPlanOrder(RefusingSelf("%s ordered to blow up near %s\n"), agent, other,
                        BuildUnbound<BlowUpNearEnemyPlan>);
}

int OrderFaceAndShoot(RShipAI* agent, Ship* other)
{
    PlanOrder order = RefusingSelf("%s ordered to face and shoot %s\n");
    order.enemyToKill = true;
    return RunPlanOrder(order, agent, other,
                        [](RShipAI* a, Ship* s, const void*) -> RPlan* { return new FaceAndShootPlan(a, 256, s); });
}

int OrderSearchForCloakedShip(RShipAI* agent, Ship* other)
{
    PlanOrder order = RefusingSelf("%s ordered to search for cloaked ship %s\n");
    // Sets the target without the attack stance, which is why the row does not come from
    // Attacking.
    order.target = PlanOrder::kTargetSet;
    const int mask = 0x1ff;
    return RunPlanOrder(order, agent, other, BuildMasked<SearchForCloakedShipPlan>, &mask);
}

int OrderWebShip(RShipAI* agent, Ship* other)
{
    if (other == nullptr) {
        return 0;
    }
    PlanOrder order;
    order.line = "%s ordered to shoot web cannon at %s\n";
    return RunPlanOrder(order, agent, other, BuildWithShip<WebShipPlan>);
}

// The ship goes to the plan directly and the agent's target is left alone, unlike OrderShootAt.
// The helm is not taken for the shot.
int OrderShootPhaserOnceAt(RShipAI* agent, Ship* other, int mask)
{
    PlanOrder order = GunsOnly("%s ordered to shoot phaser 1 time at %s\n");
    order.refuseSelf = true;
    return RunPlanOrder(order, agent, other, BuildMasked<ShootPhaser1xPlan>, &mask);
}

int OrderShootPhotonOnceAt(RShipAI* agent, Ship* other, int mask)
{
    PlanOrder order = GunsOnly("%s ordered to shoot photon 1 time at %s\n");
    order.refuseSelf = true;
    return RunPlanOrder(order, agent, other, BuildMasked<ShootPhoton1xPlan>, &mask);
}

int OrderBlindlyShoot(RShipAI* agent)
{
    const int result = RunPlanOrder(GunsOnly(nullptr), agent, nullptr, [](RShipAI* a, Ship*, const void*) -> RPlan* {
        return new BlindlyShootPlan(a, 63);
    });
    // Logged after the fact, so an order without an agent writes nothing and agent->ship is read
    // only when there is one.
    if (result != 0) {
        debug_print("%s ordered to blindly shoot\n", agent->ship->name);
    }
    return result;
}

int OrderSpinAndShoot(RShipAI* agent, Ship* other, double spin)
{
    const char* line = other != nullptr ? "%s ordered to spin and shoot %s\n" : "%s ordered to spin and shoot\n";
    return RunPlanOrder(RefusingSelf(line), agent, other,
                        [](RShipAI* a, Ship* s, const void* p) -> RPlan* {
                            return new SpinAndShootPlan(a, s, *static_cast<const double*>(p));
                        },
                        &spin);
}

// Uses the default row, so nothing is logged or refused except a missing agent.
int OrderSpinInPlaceAndShoot(RShipAI* agent, double spin)
{
    return RunPlanOrder(PlanOrder{}, agent, nullptr,
                        [](RShipAI* a, Ship*, const void* p) -> RPlan* {
                            return new SpinInPlaceAndShootPlan(a, *static_cast<const double*>(p));
                        },
                        &spin);
}

int OrderSpinAndShootAndBlowUp(RShipAI* agent, Ship* other, double spin, double distance)
{
    // Needed here although RunPlanOrder checks too, because the lines below read the ship's name
    // first.
    if (agent == nullptr) {
        return 0;
    }
    // The sign of the distance is dropped, so -500 and 500 both mean 500 in the log and in the
    // plan.
    const SpinArguments arguments{spin, distance < 0.0 ? -distance : distance};
    if (other != nullptr) {
        debug_print("%s ordered to spin and shoot and blow up if closer than %f to %s\n", agent->ship->name,
                    arguments.distance, other->name);
    } else {
        debug_print("%s ordered to spin and shoot and blow up if closer than %f to enemy\n", agent->ship->name,
                    arguments.distance);
    }
    // The row's line is null because the text with the distance is already written. An order aimed
    // at the ship itself is therefore logged and then refused.
    return RunPlanOrder(RefusingSelf(nullptr), agent, other,
                        [](RShipAI* a, Ship* s, const void* p) -> RPlan* {
                            const auto* f = static_cast<const SpinArguments*>(p);
                            return new SpinAndShootAndBlowUpPlan(a, s, f->spin, f->distance);
                        },
                        &arguments);
}

int OrderWaitToAttack(RShipAI* agent, Ship* other)
{
    const char* line = other != nullptr ? "%s ordered to wait to attack %s\n" : "%s ordered to wait to attack\n";
    // Same plan as OrderWait with the distance fixed at 10000; OrderWaitAfar uses ten times that.
    return WaitForEnemy(agent, other, line, 10000.0);
}

// The caller's distance goes to the plan unchecked and unaltered.
int OrderWait(RShipAI* agent, double searchDistance)
{
    return WaitForEnemy(agent, nullptr, "%s ordered to wait to attack\n", searchDistance);
}

int OrderWaitAfar(RShipAI* agent, Ship* other)
{
    const char* line = other != nullptr ? "%s ordered to wait to attack %s (from afar)\n"
                                        : "%s ordered to wait to attack (from afar)\n";
    return WaitForEnemy(agent, other, line, 100000.0);
}
