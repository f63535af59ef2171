/*
 * Divides a ship's generator output among its systems, in one pass per call of an allocator. An
 * allocator is a table of steps; runPass builds a PowerPass whose budget starts at the present
 * generation and calls the steps in table order, so an earlier step is served before a later one
 * runs short. Steps spend the budget through the grant functions, which write a system's desired
 * output and its priorities from a rising counter. Extra power is charged as if the low power were
 * already paid, so such a step belongs after the one that grants the low part. The generator
 * figures, repair shares and demand estimates that the steps read are worked out here too.
 */
#include "game/ai/targeting/rpower.h"

#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/motion/rmotion_forces.h"
#include "game/ai/plans/perception.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/targeting/shipwalk.h"
#include "game/ai/targeting/weaponreach.h"
#include "game/ai/targeting/weapons.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ship/phaser.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/shot.h"
#include "game/ship/weapon.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint64_t kResExcluded = 0x80000000ull;
// The state bits shifted by 32 lie in the upper half of flags; a test through a 32-bit copy would
// find them 0.
constexpr uint64_t kResActivationPending = 0x2ull << 32;
// The Cloak's high-word state that counts as cloaking for power.
constexpr uint64_t kCloakStateBusy = 0x8ull << 32;
// Either of the two states is enough, since the test asks only for an overlap that is not 0.
constexpr uint64_t kWeaponStatesOvercharge = (0x2ull | 0x4ull) << 32;
constexpr uint32_t kAllWeaponsEveryArc = 0x1FF;
// Bank indices in the order they are offered power within one quadrant. With a short budget bank 1
// is served first and bank 4 goes without first.
constexpr int kBankGrantOrder[kShipWeaponBanks] = {1, 2, 3, 0, 4};
// Facings of the incoming-fire step by axis side: starboard, port, top, bottom, fore, aft, as
// slots of the ship's facing table (fore, aft, starboard, port, top, bottom).
constexpr int kFireFacingSlot[6] = {2, 3, 4, 5, 0, 1};
// "ShieldFore", "ShieldAft", "ShieldPort", "ShieldStarboard", "ShieldTop", "ShieldBottom".
constexpr int kShieldGrantSlots[6] = {0, 1, 3, 2, 4, 5};
// The same with "ShieldAft" first.
constexpr int kShieldAftFirstSlots[6] = {1, 0, 3, 2, 4, 5};
// The weight of a threat falls in a straight line to 0 at this time before impact, so a source
// that crosses the limit causes no jump in the sums.
constexpr double kThreatHorizon = 0.35;  // seconds
// Distance past the ship's radius, along each axis, at which a source stops counting. Both
// addThreat's box and the cap in threatReach use it; a smaller cap there would drop sources that
// addThreat still accepts.
constexpr double kThreatBoxSlack = 5000.0;

bool isExcluded(const Resource* r)
{
    return (r->flags & kResExcluded) != 0;
}

// A system whose activation is still under way counts as powered, so that GrantPowerLow does not
// start a second activation on a later pass.
bool isPoweredOrPending(const Resource* r)
{
    return (r->flags & kResOn) != 0 || r->pendingActivation != nullptr || (r->flags & kResActivationPending) != 0;
}

// Without a cloak system the answer is false whatever the ship's flags say. With one, the ship's
// cloaked or cloaking flags, a pending activation or the cloak's own state bits each suffice.
bool isCloakBusy(const Ship* ship)
{
    const Resource* cloak = ship->cloak;
    return cloak != nullptr && ((ship->flags & (kShipCloaked | kShipCloaking)) != 0 || cloak->pendingActivation != nullptr ||
                                (cloak->flags & (kResActivationPending | kCloakStateBusy)) != 0);
}

// Per bank and arc group, how many mounts could bear on a hostile ship within the bank's reach
// plus what the ship travels while the bank charges, the cone widened by what it turns meanwhile.
struct ArcThreatCounts {
    // Each pair of a mount and a hostile ship adds one, so three mounts bearing on two ships give
    // 6. The grant order only asks whether a count is above 0.
    int count[kShipWeaponBanks][4] = {};
};

// One pass over a ship: the grants and what the steps read.
struct PowerPass {
    Ship* ship;
    RShipAI* agent;
    Ship* other;
    bool threatCandidate;  // the other ship counts as a threat for the ECM step
    // Set when some system that repair can reach lies below its maximum efficiency; otherwise the
    // damage control step grants the damage control nothing.
    bool damaged;
    // Fraction from 0 to 1 of the living crew; the medical steps act only above 0.
    double injured;
    PowerGrant grant;
    // The threat counts, counted once a pass: the grants between the steps that read them change
    // nothing they count (places, hostility, the weapons' reach and charge).
    bool arcCountsKnown = false;
    ArcThreatCounts arcCounts{};
};

// Gathers what the steps read and clears the priorities of the last pass. Assigning the repair
// shares is a side effect that happens on every pass, even when the allocator has no step that
// uses the result. The desired outputs are left alone, so a system that no step touches keeps its
// earlier request.
PowerPass preparePass(Ship* ship, Ship* other, bool threatCandidate)
{
    PowerPass pass{ship, GetShipAI(ship), other, threatCandidate, false, 0.0, {}, false, {}};
    pass.grant.budget = GetTotalGeneratorOutput(ship);
    pass.damaged = AssignDamageControlShares(ship) != 0;
    pass.injured = GetInjuredCrewFraction(ship);
    // Starting at -1 makes the first low grant use priority 2 for the low part and 0 for the part
    // above it.
    pass.grant.counter = -1;
    // Without this reset a system passed over now would keep its rank from an earlier pass, and
    // stepShieldFacingsAftFirst could not tell which facings were served in this one.
    for (int32_t i = 0; i < ship->resourceCount && ship->resources != nullptr; ++i) {
        ResetPowerPriorities(ship->resources[i]);
    }
    return pass;
}

double phigh(const Resource* r)
{
    return resourceGetPowerHigh(r);
}

void low(PowerPass& p, Resource* r)
{
    GrantPowerLow(p.grant, r);
}

// Raises a system towards its high power and leaves the low part uncharged, so it follows a step
// that has granted low power to the same system.
void extraToHigh(PowerPass& p, Resource* r)
{
    if (r != nullptr) {
        GrantExtraPowerUpTo(p.grant, r, phigh(r));
    }
}

void lowThenHigh(PowerPass& p, Resource* r)
{
    if (r != nullptr) {
        GrantPowerLowThenUpTo(p.grant, r, phigh(r));
    }
}

bool boarded(const Ship* ship)
{
    return ship->boardingParties != nullptr;
}

// ---- Steps ----

void stepLifeSupport(PowerPass& p)
{
    low(p, p.ship->lifeSupport);
}

// Security takes power only while there are boarding parties aboard; at other times the budget
// passes on untouched to the later steps.
void stepSecurity(PowerPass& p)
{
    if (boarded(p.ship)) {
        low(p, p.ship->security);
    }
}

void stepSecurityExtra(PowerPass& p)
{
    if (boarded(p.ship)) {
        extraToHigh(p, p.ship->security);
    }
}

void stepImpulse(PowerPass& p)
{
    // The extra is tried only when the low power was granted, which also covers a ship without an
    // impulse system. The wanted power may lie below the low power, in which case the extra is
    // negative and the difference returns to the budget.
    Resource* impulse = p.ship->impulse;
    if (GrantPowerLow(p.grant, impulse) != 0) {
        GrantExtraPowerUpTo(p.grant, impulse, GetImpulsePowerWanted(p.ship));
    }
}

const ArcThreatCounts& passArcThreats(PowerPass& p);
double arcPowerNeeded(Ship* ship, const ArcThreatCounts& counts, Ship* other);

// The Impulse with a reserve for the Scanners and the weapons kept back from the budget.
void stepImpulseReserve(PowerPass& p)
{
    Resource* impulse = p.ship->impulse;
    // The reserve is the low power of the scanners plus that of the first weapon arc with
    // something to shoot at, since both are served after the impulse in the tables that use this
    // step.
    const double reserve = resourceGetPowerLow(p.ship->scanners) + arcPowerNeeded(p.ship, passArcThreats(p), p.other);
    // The target is a total that includes the low part, so it must be taken from the budget before
    // the low grant reduces it. With budget 100 and reserve 25 the target is at most 75; a low
    // grant of 20 and an extra of 55 then leave exactly 25.
    const double target = std::min(GetImpulsePowerWanted(p.ship), p.grant.budget - reserve);
    if (GrantPowerLow(p.grant, impulse) != 0) {
        GrantExtraPowerUpTo(p.grant, impulse, target);
    }
}

void stepCloakWanted(PowerPass& p)
{
    // Serves the cloak only when the agent means to stay cloaked. A cloak that is merely still in
    // use gets nothing here, unlike in stepCloakInUse.
    if ((p.agent->flags & RShipAI::kStayCloaked) != 0) {
        low(p, p.ship->cloak);
    }
}

void stepCloakInUse(PowerPass& p)
{
    // Also covers a cloak that is up or changing state although the agent no longer asks for it,
    // so its power is kept for as long as it is busy.
    if ((p.agent->flags & RShipAI::kStayCloaked) != 0 || isCloakBusy(p.ship)) {
        low(p, p.ship->cloak);
    }
}

void stepScanners(PowerPass& p)
{
    low(p, p.ship->scanners);
}

void stepScannersHigh(PowerPass& p)
{
    extraToHigh(p, p.ship->scanners);
}

void stepScannersForFight(PowerPass& p)
{
    Resource* scanners = p.ship->scanners;
    if (scanners == nullptr) {
        return;
    }
    // With a shot possible soon or a torpedo seen coming in, the scanners go to high power
    // whatever the other ship needs. Otherwise they get just what it takes to see that ship.
    if (CanFireAtEnemySoon(p.ship, kAllWeaponsEveryArc) != 0 ||
        (p.agent->flags2 & RShipAI::kIncomingTorpedoSeen) != 0) {
        extraToHigh(p, scanners);
        return;
    }
    const double need = GetSensorPowerNeededToSee(p.ship, p.other);
    // Asked only when the need exceeds the low power; a smaller target would make the extra
    // negative and take back part of what stepScanners granted.
    if (resourceGetPowerLow(scanners) < need) {
        GrantExtraPowerUpTo(p.grant, scanners, need);
    }
}

void stepShieldFacings(PowerPass& p)
{
    for (int slot : kShieldGrantSlots) {
        low(p, p.ship->shieldFacings[slot]);
    }
}

void stepShieldFacingsAftFirst(PowerPass& p)
{
    // A second chance for facings whose low power did not fit earlier in the pass, for instance
    // because a later step returned some power to the budget.
    for (int slot : kShieldAftFirstSlots) {
        Resource* facing = p.ship->shieldFacings[slot];
        // A facing served in this pass has a priority no higher than the counter, while one not
        // served still holds the maximum from the reset. Without the test a served facing would be
        // charged its low power twice.
        if (facing != nullptr && p.grant.counter < facing->powerLowPriority) {
            low(p, facing);
        }
    }
}

// The threat of a beam end or projectile closing on the ship within the horizon, spread over the
// facings by the axis components of its direction.
void addThreat(const Ship* ship, const RVector& centre, const double* point, const double* velocity,
               double lifeMs, double strength, double* sums)
{
    // Filters the source step by step, then adds its weight to the sums. With radius 100, a source
    // 400 away closing at 1000 per second arrives in 0.3 s and weighs 0.05 times its strength. The
    // source must also have 300 ms of life left, or it would end before it arrives.
    const double box = ship->radius + kThreatBoxSlack;
    const RVector rel(point[0] - centre.x, point[1] - centre.y, point[2] - centre.z);
    if (std::fabs(rel.x) > box || std::fabs(rel.y) > box || std::fabs(rel.z) > box) {
        return;
    }
    const double dist = RVector::Length(rel);
    // Written as a negated comparison so that a distance that is not a number is rejected along
    // with 0, which would have no direction.
    if (!(dist > 0.0)) {
        return;
    }
    const RVector u = RVector::Scaled(rel, 1.0 / dist);
    // The speed along the line to the centre, from the source's velocity alone; the ship's own
    // motion is left out.
    const double closing = -(velocity[0] * u.x + velocity[1] * u.y + velocity[2] * u.z);
    if (!(closing > 0.0)) {
        return;
    }
    // Time to the sphere of the ship's radius, not to its centre. A source already inside gives a
    // negative time and so weighs more than the horizon alone would allow.
    const double t = (dist - ship->radius) / closing;
    if (!(t < kThreatHorizon) || lifeMs < 1000.0 * t) {
        return;
    }
    const double world[3] = {u.x, u.y, u.z};
    double local[3];
    WorldToShipAxes(ship, world, local);
    const double w = (kThreatHorizon - t) * strength;
    for (int i = 0; i < 3; ++i) {
        // Sums come in pairs per ship axis, the even index for the positive side. A local
        // direction of (0.6, 0, 0.8) puts 0.6 of the weight on starboard (0) and 0.8 on fore (4);
        // a component of 0 adds nothing.
        sums[2 * i + (local[i] >= 0.0 ? 0 : 1)] += w * std::fabs(local[i]);
    }
}

// Every ship's incoming-fire step reads the same beams and shots, which only their own updates
// move (each list's version changes then, and whenever one joins or leaves): their places are
// copied once a version into a short array in list order, each with the farthest its point can lie
// from a ship's radius and still close on it within the horizon. addThreat takes a point only when
// (dist - radius) / closing < horizon, with closing at most the speed, so a point farther than
// radius + horizon x speed along any axis adds nothing; the margin lies far above the rounding of
// those sums, and the box of the slack bounds the reach as addThreat's own box test does.
struct FireSource {
    double x;
    double y;
    double z;
    double reach;
    // Points at the beam or shot itself, untyped so both lists share this record. It may be used
    // only while the list's version stands, since an item that leaves changes the version.
    void* item;
};

struct FireSources {
    std::vector<FireSource> entries;
    uint32_t version = 0;
    // Tells a copy never taken from one taken at version 0.
    bool valid = false;
};

// The reach is the speed times the horizon, capped by the slack: a speed of 2000 gives 700, while
// 20000 would give 7000 and is cut to 5000. The last factor widens the result by a millionth.
double threatReach(const float* velocity)
{
    const double speed = std::sqrt(static_cast<double>(velocity[0]) * velocity[0] +
                                   static_cast<double>(velocity[1]) * velocity[1] +
                                   static_cast<double>(velocity[2]) * velocity[2]);
    // A speed that is not a number leaves the slack (std::min keeps its first argument then).
    return std::min(kThreatBoxSlack, kThreatHorizon * speed) * (1.0 + 1e-6);
}

// The copy of one list, taken again when its version moves; point names the place an item
// threatens from.
template <typename Item>
const std::vector<FireSource>& incoming(FireSources& copy, uint32_t version, Item* (*next)(Item*),
                                        const float* (*point)(const Item*))
{
    // One ship's step pays for the copy and the following ships reuse it until the version moves.
    // The returned reference shows the new content after the next refresh, so it should not be
    // held across updates.
    if (!copy.valid || copy.version != version) {
        copy.entries.clear();
        for (Item* item = next(nullptr); item != nullptr; item = next(item)) {
            const float* at = point(item);
            copy.entries.push_back({at[0], at[1], at[2], threatReach(item->velocity), item});
        }
        copy.version = version;
        copy.valid = true;
    }
    return copy.entries;
}

const std::vector<FireSource>& incomingBeams()
{
    static FireSources copy;
    // Item is given explicitly because a lambda cannot take part in deducing it; with the type
    // fixed, the lambda converts to the plain function pointer.
    return incoming<PhaserBeam>(copy, phaserListVersion(), &phaserNext, [](const PhaserBeam* b) { return b->end; });
}

const std::vector<FireSource>& incomingShots()
{
    static FireSources copy;
    return incoming<Shot>(copy, shotListVersion(), &shotNext, [](const Shot* s) { return s->position; });
}

// Whether the source's point lies outside the box round the centre in which it could threaten a
// ship of that radius. The largest axis distance decides in one test; the sum of the two margins
// holds the rounding of the box's own sum. A coordinate that is not a number leaves rel with no
// length, to which addThreat adds nothing.
bool outsideThreatBox(const FireSource& e, const RVector& centre, double radiusWithMargin)
{
    const double farthest = std::max(std::max(std::fabs(centre.x - e.x), std::fabs(centre.y - e.y)), std::fabs(centre.z - e.z));
    return farthest > radiusWithMargin + e.reach;
}

// Sums the threats from other ships' beams and shots per facing, then raises the facings, the most
// threatened one first. It gives extra power only, so the tables place it after stepShieldFacings.
void stepShieldsAgainstIncomingFire(PowerPass& p)
{
    if (!(p.grant.budget > 0.0)) {
        return;
    }
    Ship* ship = p.ship;
    const RVector centre = ShipPosition(ship);
    double sums[6] = {};
    const double box = ship->radius + kThreatBoxSlack;
    // The radius is widened by a millionth of its size so that the quick test errs towards keeping
    // a source; addThreat then decides with the exact radius.
    const double radius = ship->radius + 1e-6 * std::fabs(static_cast<double>(ship->radius));
    for (const FireSource& e : incomingBeams()) {
        if (outsideThreatBox(e, centre, radius)) {
            continue;
        }
        const PhaserBeam* b = static_cast<const PhaserBeam*>(e.item);
        // The ship's own beams start at the ship itself and would otherwise count as fire against
        // it.
        if (b->ship == ship) {
            continue;
        }
        const double toShip = (centre.x - b->start[0]) * b->direction[0] + (centre.y - b->start[1]) * b->direction[1] +
                              (centre.z - b->start[2]) * b->direction[2];
        const double pastEnd = (centre.x - b->end[0]) * b->direction[0] + (centre.y - b->end[1]) * b->direction[1] +
                               (centre.z - b->end[2]) * b->direction[2];
        // A beam already past the ship has no closing end.
        if (!(toShip > 0.0) || pastEnd < 0.0) {
            continue;
        }
        const double point[3] = {b->end[0], b->end[1], b->end[2]};
        const double velocity[3] = {b->velocity[0], b->velocity[1], b->velocity[2]};
        // The remaining life is in milliseconds, as addThreat expects, and the velocity is that of
        // the beam's end point.
        addThreat(ship, centre, point, velocity, static_cast<double>(b->pulseDuration) - b->elapsed, b->strength, sums);
    }
    for (const FireSource& e : incomingShots()) {
        if (outsideThreatBox(e, centre, radius)) {
            continue;
        }
        const Shot* s = static_cast<const Shot*>(e.item);
        if (s->owner == ship) {
            continue;
        }
        const RVector toShip(centre.x - s->position[0], centre.y - s->position[1], centre.z - s->position[2]);
        // A shot outside the box round the ship adds no threat: passed over before its distance.
        if (std::fabs(toShip.x) > box || std::fabs(toShip.y) > box || std::fabs(toShip.z) > box) {
            continue;
        }
        const double heading = s->direction[0] * toShip.x + s->direction[1] * toShip.y + s->direction[2] * toShip.z;
        // Not heading at the ship at all: below half the distance whatever the distance is.
        if (heading <= 0.0) {
            continue;
        }
        const double length = RVector::Length(toShip);
        // With a direction of unit length this keeps shots heading within 60 degrees of the line
        // to the ship, as the cosine of 60 degrees is 0.5.
        if (!(length > 0.0) || heading < 0.5 * length) {
            continue;
        }
        const double point[3] = {s->position[0], s->position[1], s->position[2]};
        const double velocity[3] = {s->velocity[0], s->velocity[1], s->velocity[2]};
        addThreat(ship, centre, point, velocity, static_cast<double>(s->lifetime) - static_cast<double>(s->elapsed),
                  s->strength, sums);
    }
    int top = 0;
    for (int i = 1; i < 6; ++i) {
        // The strict comparison leaves a tie to the lower index.
        if (sums[i] > sums[top]) {
            top = i;
        }
    }
    // The most threatened facing first (facing 0 without any threat), then the rest in order.
    auto serve = [&](int i) {
        Resource* facing = ship->shieldFacings[kFireFacingSlot[i]];
        if (facing != nullptr) {
            // A facing under any threat is asked up to its high power, the others to 2 percent
            // above their low power: 51 for a low power of 50. As each call draws on what is left,
            // the first facing may use up the budget for the rest.
            GrantExtraPowerUpTo(p.grant, facing, sums[i] > 0.0 ? phigh(facing) : 1.02 * resourceGetPowerLow(facing));
        }
    };
    if (!(sums[top] > 0.0)) {
        top = 0;
    }
    serve(top);
    for (int i = 0; i < 6; ++i) {
        if (i != top) {
            serve(i);
        }
    }
}

// Finds the arc group a weapon hangs under by comparing its parent with the bank's four groups. It
// gives -1 for a null weapon or one under none of them; callers leave such a mount out.
int arcOfWeapon(const WeaponBank& bank, const Resource* weapon)
{
    for (int a = 0; a < 4; ++a) {
        if (weapon != nullptr && bank.arcSystems[a] != nullptr && weapon->parent == bank.arcSystems[a]) {
            return a;
        }
    }
    return -1;
}

// The world poses of a bank's first mounts and the cosines of their widened cones, found once a
// pass, and only for a bank some hostile ship comes within reach of.
struct BankPoses {
    // Bounds the arrays on the stack. Mounts from index 16 on are not posed, and countArcThreats
    // works those out afresh for each ship.
    static constexpr int kMax = 16;
    bool posed = false;
    double position[kMax][3];
    double direction[kMax][3];
    double cosWide[kMax];
    bool everywhere[kMax];  // the widened cone reaches a half-space or more: it holds every point
    int arc[kMax];
};

void poseBank(const Ship* ship, const WeaponBank& bank, double widen, BankPoses& poses)
{
    for (int32_t i = 0; i < bank.mountCount && i < BankPoses::kMax; ++i) {
        const WeaponMount& m = bank.mounts[i];
        GetMountWorldPose(ship, &m, poses.position[i], poses.direction[i]);
        poses.arc[i] = arcOfWeapon(bank, m.resource);
        // The angle is measured from the mount's axis. An arc of 0.6 rad widened by 1.0 gives 1.6,
        // just past a quarter turn of about 1.571, so the mount then counts as bearing everywhere.
        const double angle = m.arc + widen;
        poses.everywhere[i] = angle >= M_PI / 2;
        poses.cosWide[i] = poses.everywhere[i] ? 0.0 : std::cos(angle);
    }
    poses.posed = true;
}

// IsPointInWidenedConeAt with the cone's cosine known.
bool posedMountBears(const BankPoses& poses, int i, const double* point)
{
    if (poses.everywhere[i]) {
        return true;
    }
    const double* position = poses.position[i];
    const double* direction = poses.direction[i];
    const double u[3] = {point[0] - position[0], point[1] - position[1], point[2] - position[2]};
    const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // A point right at the mount has no direction and is not held to bear, unless the cone is
    // everywhere, which was answered before.
    if (!(length > 0.0)) {
        return false;
    }
    const double cosine = (u[0] * direction[0] + u[1] * direction[1] + u[2] * direction[2]) / length;
    return cosine > poses.cosWide[i];
}

// Tests each bank against each hostile ship, with cheap rejections first and the mounts only at
// the end. The agent must exist, since hostility is asked of it.
ArcThreatCounts countArcThreats(Ship* ship, RShipAI* agent)
{
    ArcThreatCounts counts;
    bool armed[kShipWeaponBanks];
    bool anyArmed = false;
    for (int b = 0; b < kShipWeaponBanks; ++b) {
        const WeaponBank& bank = ship->banks[b];
        // A bank out of shots is left out entirely, so its arcs receive no power from the steps
        // that follow the counts.
        armed[b] = bank.mountCount > 0 && bank.mounts != nullptr && bank.shotsLeft > 0;
        anyArmed |= armed[b];
    }
    // Without an armed bank no hostile ship is counted.
    if (!anyArmed) {
        return counts;
    }
    double reach[kShipWeaponBanks];
    double widen[kShipWeaponBanks];
    BankPoses poses[kShipWeaponBanks];
    const double topSpeed = ShipImpulseTopSpeed(ship);
    const double turnRate = std::max(ship->maxAngularVelocity[0], ship->maxAngularVelocity[1]);
    // The farthest centre distance, less the other ship's radius, at which an armed bank can count
    // a ship; negative when no such bound holds (odd values), which turns the quick rejection off.
    double farthest = 0.0;
    for (int b = 0; b < kShipWeaponBanks; ++b) {
        const WeaponBank& bank = ship->banks[b];
        const double charge = GetBankChargeTime(&bank);
        // A bank that takes longer to charge sees farther and wider. At top speed 200 and 5 s of
        // charging the reach grows by 1000, and the cone by what the faster of the first two turn
        // axes covers in 5 s.
        reach[b] = topSpeed * charge;
        widen[b] = turnRate * charge;
        // Takes the largest bound of the armed banks. Once it has become -1 the test on farthest
        // keeps it there, so a later ordinary bank cannot switch the quick rejection on again.
        if (armed[b] && farthest >= 0.0) {
            const double bound = static_cast<double>(bank.range) + ship->radius + reach[b];
            // A value that is not a number fails these comparisons too, and the upper limit turns
            // away infinity.
            const bool plain = bank.range >= 0.0f && ship->radius >= 0.0f && reach[b] >= 0.0 && bound < 1e100;
            farthest = plain ? std::max(farthest, bound) : -1.0;
        }
    }
    const RVector centre = ShipPosition(ship);
    const Ship* observer = shipGetObserver();
    // The links, the liveness and the place read in the records themselves, once a ship.
    for (Ship* h = shipNext(nullptr); h != nullptr; h = h->next) {
        PrefetchShipTestFields(h->next);
        // The ship itself, the observer's ship, hulks, celestial bodies and destroyed ships are no
        // targets, and the flags tell so without a call.
        if (h == ship || h == observer || (h->flags2 & (kShip2Hulk | kShip2Celestial)) != 0 ||
            (h->flags & kShipDestroyed) != 0) {
            continue;
        }
        const Object3D* model = h->model;
        const RVector where = model != nullptr ? RVector(model->position.x, model->position.y, model->position.z) : RVector();
        const double squared = RVector::LengthSquared(RVector::Difference(where, centre));
        // Beyond every armed bank's reach: no bank would count the ship.
        if (ShipBeyondReach(squared, farthest, h)) {
            continue;
        }
        // The calls for hostility and location come after the distance test, so they are spent
        // only on ships that some bank might reach.
        if (agent->IsHostile(h) == 0 || IsSameLocation(ship, h) == 0) {
            continue;
        }
        const double d = std::sqrt(squared);
        const double point[3] = {where.x, where.y, where.z};
        for (int b = 0; b < kShipWeaponBanks; ++b) {
            const WeaponBank& bank = ship->banks[b];
            // The same bound as above, now for this bank and with the other ship's radius: the
            // mounts are tried only when the hulls may come within range by the time the bank is
            // charged.
            if (!armed[b] || bank.range + ship->radius + h->radius + reach[b] < d) {
                continue;
            }
            // Posed at the first ship that comes within this bank's reach and kept for the rest of
            // the loop, as the ship's own pose does not change here.
            if (!poses[b].posed) {
                poseBank(ship, bank, widen[b], poses[b]);
            }
            for (int32_t i = 0; i < bank.mountCount; ++i) {
                const WeaponMount* m = &bank.mounts[i];
                const bool posed = i < BankPoses::kMax;
                const int a = posed ? poses[b].arc[i] : arcOfWeapon(bank, m->resource);
                const bool bears =
                    posed ? posedMountBears(poses[b], i, point) : IsPointInWidenedCone(ship, point, m, widen[b]) != 0;
                if (a >= 0 && bears) {
                    ++counts.count[b][a];
                }
            }
        }
    }
    return counts;
}

const ArcThreatCounts& passArcThreats(PowerPass& p)
{
    // The impulse reserve and the weapon step both need the counts; the first to ask pays for the
    // walk over all ships.
    if (!p.arcCountsKnown) {
        p.arcCounts = countArcThreats(p.ship, p.agent);
        p.arcCountsKnown = true;
    }
    return p.arcCounts;
}

// Quadrant q first, then the others in order; the banks of each in grant order. fn returns true
// to stop.
template <class Fn>
void forCountedGroups(Ship* ship, const ArcThreatCounts& counts, int q, Fn fn)
{
    // With q = 2 the quadrants run 2, 0, 1, 3, and within each the banks run 1, 2, 3, 0, 4. The
    // round with k = -1 serves q, which is then skipped when its own turn comes.
    for (int k = -1; k < 4; ++k) {
        const int quadrant = k < 0 ? q : k;
        if (k >= 0 && k == q) {
            continue;
        }
        // Reached when q is -1, for want of another ship; the quadrants then run 0 to 3 with no
        // preference.
        if (quadrant < 0) {
            continue;
        }
        for (int b : kBankGrantOrder) {
            Resource* group = ship->banks[b].arcSystems[quadrant];
            // A group without a bearing mount is passed over before fn is called, so fn sees only
            // groups that exist and have something to shoot at.
            if (counts.count[b][quadrant] > 0 && group != nullptr && fn(group)) {
                return;
            }
        }
    }
}

// Gives extra power to arcs holding a weapon in good condition that is in one of the overcharge
// states. Bank 0 is left out, since the loop begins at 1.
void overchargeWeaponArcsInRange(PowerPass& p)
{
    Ship* ship = p.ship;
    if (p.other == nullptr || shipIsAlive(p.other) == 0) {
        return;
    }
    const double gap = ShipSurfaceDistance(ship, p.other);
    for (int b = 1; b < kShipWeaponBanks; ++b) {
        const WeaponBank& bank = ship->banks[b];
        // The other ship must be within half the bank's range, measured between the surfaces; at
        // range 1000 the gap may be 500 at most.
        if (!(bank.range * 0.5 >= gap) || bank.mounts == nullptr) {
            continue;
        }
        bool marked[4] = {};
        for (int32_t i = 0; i < bank.mountCount; ++i) {
            const Resource* w = bank.mounts[i].resource;
            const int a = arcOfWeapon(bank, w);
            // An arc index of 0 or more implies that the weapon and its group both exist, so
            // neither needs a null test here or below.
            if (a >= 0 && w->efficiency >= 0.95f && (w->flags & kWeaponStatesOvercharge) != 0) {
                marked[a] = true;
            }
        }
        for (int a = 0; a < 4; ++a) {
            Resource* group = bank.arcSystems[a];
            if (!marked[a]) {
                continue;
            }
            double target = -1.0;
            // A group at full efficiency aims for 1.5 times its low power when the draw falls
            // below 0.5, otherwise for 1.25 times: 60 or 50 for a low power of 40. The draw is
            // made only for such a group, so the order of the two conditions decides how many
            // random numbers are used up.
            if (group->efficiency >= 1.0f && RandomUniform(0) < 0.5) {
                target = 1.5 * resourceGetPowerLow(group);
            } else if (group->efficiency >= 0.95f) {
                target = 1.25 * resourceGetPowerLow(group);
            }
            if (target >= 0.0) {
                GrantExtraPowerUpTo(p.grant, group, target);
            }
        }
    }
}

void stepWeaponsByThreat(PowerPass& p)
{
    Ship* ship = p.ship;
    // While the cloak is busy the weapons get neither low power nor overcharge from this step.
    if (isCloakBusy(ship)) {
        return;
    }
    const ArcThreatCounts& counts = passArcThreats(p);
    const int q = p.other != nullptr ? GetFacingOf(ship, p.other) : -1;
    forCountedGroups(ship, counts, q, [&](Resource* group) {
        GrantPowerLow(p.grant, group);
        // Returning false keeps the walk going, so each counted group is tried even after one did
        // not fit; a cheaper one may still do so.
        return false;
    });
    overchargeWeaponArcsInRange(p);
}

// The low power and the extra are separate steps, so a table can put other systems between the
// two.
void stepMedical(PowerPass& p)
{
    if (p.injured > 0.0) {
        low(p, p.ship->medical);
    }
}

void stepMedicalExtra(PowerPass& p)
{
    if (p.injured > 0.0) {
        extraToHigh(p, p.ship->medical);
    }
}

void stepMedicalLowThenHigh(PowerPass& p)
{
    if (p.injured > 0.0) {
        lowThenHigh(p, p.ship->medical);
    }
}

void stepEcmAndDamageControl(PowerPass& p)
{
    Ship* ship = p.ship;
    Resource* ecm = ship->ecm;
    Resource* dc = ship->damageControl;
    const double distance = p.other != nullptr ? ShipCentreDistance(ship, p.other) : 0.0;
    const bool threat = p.threatCandidate && p.other != nullptr && GetMaxWeaponRange(p.other) >= distance;
    // Without a threat in range the repairs go first and the ECM takes what remains.
    if (!threat) {
        if (p.damaged) {
            lowThenHigh(p, dc);
        }
        lowThenHigh(p, ecm);
        return;
    }
    // Close in, within five times the ship's radius (500 for a radius of 100), the first of the
    // two systems gets all it can use before the second gets anything. The ECM leads while a cloak
    // state is set, the damage control otherwise.
    if (distance <= 5.0 * ship->radius) {
        if ((ship->flags & kShipCloakStates) != 0) {
            lowThenHigh(p, ecm);
            if (p.damaged) {
                lowThenHigh(p, dc);
            }
        } else {
            if (p.damaged) {
                lowThenHigh(p, dc);
            }
            lowThenHigh(p, ecm);
        }
        return;
    }
    // Farther out both get their low power before either gets more, so an ECM at high power cannot
    // leave the damage control with nothing.
    low(p, ecm);
    if (p.damaged) {
        low(p, dc);
    }
    extraToHigh(p, ecm);
    if (p.damaged) {
        extraToHigh(p, dc);
    }
}

void stepTractor(PowerPass& p)
{
    low(p, p.ship->tractorBeam);
}

bool otherWithinTractorReach(const PowerPass& p)
{
    return p.other != nullptr &&
           ShipSurfaceDistance(p.ship, p.other) <= 0.75 * ResourceTuning().MaxTractorRange;
}

void stepTractorExtra(PowerPass& p)
{
    if (otherWithinTractorReach(p)) {
        extraToHigh(p, p.ship->tractorBeam);
    }
}

void stepTractorIfOn(PowerPass& p)
{
    Resource* beam = p.ship->tractorBeam;
    // GrantPowerLow would switch the beam on, so a beam that is off must be kept away from it
    // here.
    if (beam != nullptr && isPoweredOrPending(beam)) {
        lowThenHigh(p, beam);
    }
}

void stepTractorGdds1(PowerPass& p)
{
    Resource* beam = p.ship->tractorBeam;
    if (beam != nullptr) {
        // With the target equal to the low power the extra is 0, yet the call still sets the
        // priority of the part above. It then ranks just after the low part, where a low grant
        // alone would put it before.
        GrantPowerLowThenUpTo(p.grant, beam, resourceGetPowerLow(beam));
    }
}

void stepTractorGdds2(PowerPass& p)
{
    Resource* beam = p.ship->tractorBeam;
    if (beam != nullptr && otherWithinTractorReach(p)) {
        // Asks for the midpoint of low and high power: 40 for 20 and 60.
        GrantExtraPowerUpTo(p.grant, beam, (resourceGetPowerLow(beam) + phigh(beam)) / 2.0);
    }
}

void stepBoardingTargets(PowerPass& p)
{
    Ship* ship = p.ship;
    Resource* scanners = ship->scanners;
    Resource* transporter = ship->transporter;
    // The targets start from the greater of low and current power and rise by at most a tenth per
    // pass, capped at high power. A current power of 50 with a high of 58 asks for 55; once that
    // is reached, the next pass asks for 58 instead of 60.5. When no increase is called for, the
    // present level is held.
    double scannerTarget = std::max(resourceGetPowerLow(scanners), resourceGetCurrentPower(scanners));
    double transporterTarget = std::max(resourceGetPowerLow(transporter), resourceGetCurrentPower(transporter));
    if (p.other != nullptr) {
        if (GetSensorLevel(ship, p.other, 0) < ResourceTuning().SensorThresholdForTransporters) {
            transporterTarget = std::min(static_cast<double>(phigh(transporter)), 1.1 * transporterTarget);
        }
        if (marinesTransportStrength(transporter, p.other) < 0.75f) {
            scannerTarget = std::min(static_cast<double>(phigh(scanners)), 1.1 * scannerTarget);
        }
    }
    if (scanners != nullptr) {
        GrantPowerLowThenUpTo(p.grant, scanners, scannerTarget);
    }
    if (transporter != nullptr) {
        GrantPowerLowThenUpTo(p.grant, transporter, transporterTarget);
    }
}

void stepWarp(PowerPass& p)
{
    Resource* warp = p.ship->warp;
    if (warp != nullptr) {
        // Converts the wanted output of 1.25 into the power it takes through the warp system's own
        // output function, so the request follows that function.
        GrantPowerLowThenUpTo(p.grant, warp, resourcePowerForOutput(warp, 1.25f));
    }
}

using Step = void (*)(PowerPass&);

// The array is taken by reference so that its length is deduced and the loop covers the whole
// table. The steps share one PowerPass, which lives for this call only; nothing is carried over
// except what was written into the ship's systems.
template <size_t N>
void runPass(Ship* ship, Ship* other, bool threatCandidate, const Step (&steps)[N])
{
    if (ship == nullptr) {
        return;
    }
    PowerPass pass = preparePass(ship, other, threatCandidate);
    for (Step step : steps) {
        step(pass);
    }
}

}  // namespace

// ---- Generators ----

float GetGeneratorMaxOutput(const Generator* generator)
{
    if (generator == nullptr) {
        return 0.0f;
    }
    const Ship* owner = generator->drives != nullptr ? generator->drives->ship : nullptr;
    if (owner != nullptr && IsAIFlyingShip(owner) != 0) {
        // The difficulty is clamped to 0 to 2 before it indexes the tuning, so a value outside
        // cannot read past those entries. Ships not flown by the AI get the plain output.
        const int level = std::clamp(GetAIDifficulty(), 0, 2);
        return generator->output * generator->tuning[level];
    }
    return generator->output;
}

float GetGeneratorOutput(const Generator* generator)
{
    if (generator == nullptr) {
        return 0.0f;
    }
    const Resource* linked = generator->drives;
    // A generator driven by no system runs at full condition. Otherwise the interference comes off
    // the efficiency: 0.9 less 0.2 turns a maximum of 100 into 70.
    const float condition = linked != nullptr ? linked->efficiency - linked->interference : 1.0f;
    return condition * GetGeneratorMaxOutput(generator);
}

double GetTotalGeneratorOutput(const Ship* ship)
{
    return shipGetCurrentGeneration(ship);
}

double GetTotalGeneratorMaxOutput(const Ship* ship)
{
    return shipGetTotalGeneration(ship);
}

double GetPowerOutputFraction(const Ship* ship)
{
    const double most = GetTotalGeneratorMaxOutput(ship);
    // A ship without any generation gives 0, which avoids a division by 0.
    return most > 0.0 ? GetTotalGeneratorOutput(ship) / most : 0.0;
}

int IsResourceFunctional(const Resource* system)
{
    // A system that is not destroyed still counts as out of action once its damage reaches dhigh
    // of its output function; GrantPowerLow uses the same limit.
    return system != nullptr && (system->flags & kResDestroyed) == 0 &&
                   resourceGetDamageFraction(system) < system->functions[kResFunctionOutput].dhigh
               ? 1
               : 0;
}

// ---- Grants ----

int GrantPowerLow(PowerGrant& grant, Resource* system)
{
    if (system == nullptr) {
        return 0;
    }
    const double pl = resourceGetPowerLow(system);
    // All or nothing: a low power that does not fit, or a system damaged up to its limit, gives no
    // partial grant. The request is set to 0 and the priorities stay as they were. A low power
    // exactly equal to the budget still fits.
    if (pl > grant.budget || resourceGetDamageFraction(system) >= system->functions[kResFunctionOutput].dhigh) {
        system->desiredOutput = 0.0f;
        return 0;
    }
    grant.budget -= pl;
    // Each low grant takes three numbers, which leaves room for the part above the low power.
    // After a counter of 2 the next grant has low priority 5 and above priority 3, and a following
    // extra grant takes 6, so no number is used twice.
    grant.counter += 3;
    system->powerLowPriority = grant.counter;
    // An excluded system keeps its above priority from the reset unless an extra grant sets it.
    if (!isExcluded(system)) {
        system->abovePowerLowPriority = grant.counter - 2;
    }
    resourceSetDesiredOutput(system, static_cast<float>(pl));
    if (!isPoweredOrPending(system)) {
        resourceActivate(system);
    }
    return 1;
}

namespace {

void grantExtra(PowerGrant& grant, Resource* system, double target)
{
    const double pl = resourceGetPowerLow(system);
    // The target is the total power, so only the part above the low power is charged. With low 10,
    // target 30 and budget 15 the extra is 15 and the request 25. A target of 6 gives an extra of
    // -4, which lowers the request and puts 4 back into the budget.
    const double extra = std::min(grant.budget, target - pl);
    grant.budget -= extra;
    system->desiredOutput = static_cast<float>(pl + extra);
    grant.counter += 1;
    // The part above the low power now ranks at the moment of this grant, replacing the number the
    // low grant gave it.
    system->abovePowerLowPriority = grant.counter;
}

}  // namespace

void GrantExtraPowerUpTo(PowerGrant& grant, Resource* system, double target)
{
    // With the budget used up, the request and priority from the low grant remain, even if the
    // target is lower.
    if (system == nullptr || !(grant.budget > 0.0)) {
        return;
    }
    grantExtra(grant, system, target);
}

void GrantPowerLowThenUpTo(PowerGrant& grant, Resource* system, double target)
{
    // Calls grantExtra without looking at the budget, so when the low power took the last of it
    // the extra is 0 but the above priority is still renewed.
    if (GrantPowerLow(grant, system) != 0) {
        grantExtra(grant, system, target);
    }
}

void ResetPowerPriorities(Resource* system)
{
    if (system == nullptr) {
        return;
    }
    system->powerLowPriority = kResourceMaxPriority;
    system->abovePowerLowPriority = kResourceMaxPriority;
    // Goes through the whole subtree, because weapon groups and other inner systems receive grants
    // of their own.
    for (int32_t i = 0; i < system->numResources && system->subresources != nullptr; ++i) {
        ResetPowerPriorities(system->subresources[i]);
    }
}

void SetResourcePowerRequest(Resource* system, int mode, double value, int lowPriority, int abovePriority)
{
    if (system == nullptr) {
        return;
    }
    resourceSetPowerLowPriority(system, lowPriority);
    resourceSetAbovePowerLowPriority(system, abovePriority);
    const bool free = (mode & kPowerRequestFree) != 0;
    double desired = value;
    if ((mode & kPowerRequestFraction) != 0) {
        // A free request is measured in power, a held one in output, so the two ends of the
        // fraction come from different functions.
        const double from = free ? resourceGetPowerLow(system) : resourceGetOutputLow(system);
        const double to = free ? resourceGetPowerHigh(system) : resourceGetOutputHigh(system);
        // A fraction of 0 means the low end, not nothing; only a negative value switches the
        // request to 0. Between 20 and 60 a fraction of 0.25 gives 30, and 1 or more gives 60.
        desired = value < 0.0 ? 0.0 : value >= 1.0 ? to : from + value * (to - from);
    }
    if (free) {
        resourceSetDesiredOutput(system, static_cast<float>(desired));
    } else {
        resourceSetDesiredOutputHeld(system, static_cast<float>(desired));
    }
}

void SetResourceTreePowerRequest(Resource* system, int mode, double value, int lowPriority, int abovePriority)
{
    if (system == nullptr) {
        return;
    }
    // This mode is tested first, so it sets the system itself even when that is excluded or not a
    // leaf.
    if ((mode & kPowerRequestNodeOnly) != 0) {
        SetResourcePowerRequest(system, mode, value, lowPriority, abovePriority);
        return;
    }
    // An excluded system takes its whole subtree out of the request, not just itself.
    if ((mode & kPowerRequestSkipExcluded) != 0 && isExcluded(system)) {
        return;
    }
    // Leaves are always set, inner systems only when the mode asks for it; the walk goes on below
    // them either way.
    if (resourceIsLeaf(system) != 0 || (mode & kPowerRequestInner) != 0) {
        SetResourcePowerRequest(system, mode, value, lowPriority, abovePriority);
    }
    for (int32_t i = 0; i < system->numResources && system->subresources != nullptr; ++i) {
        SetResourceTreePowerRequest(system->subresources[i], mode, value, lowPriority, abovePriority);
    }
}

// ---- Shares and demands ----

namespace {

// The share of one system; its subtree too when whole. True when it is below its maximum.
bool assignShare(Resource* r, float weight, bool whole)
{
    if (r == nullptr) {
        return false;
    }
    // Such a system takes no share and is not reported as damaged. Its subtree is not visited, so
    // the shares below it stay as they were.
    if (isExcluded(r) || (r->flags & kResDestroyed) != 0 || !(r->maxEfficiency > 0.0f)) {
        r->dcProportion = 0.0f;
        return false;
    }
    bool damaged = false;
    if (r->efficiency < r->maxEfficiency) {
        // The share is the missing efficiency times the weight: from 0.6 to a maximum of 0.9 at
        // weight 0.5 it is 0.1501. The small addend keeps the share above 0 even for a weight of
        // 0, as the shuttle and the probe have.
        r->dcProportion = (r->maxEfficiency - r->efficiency) * weight + 0.0001f;
        damaged = true;
    } else {
        r->dcProportion = 0.0f;
    }
    for (int32_t i = 0; whole && i < r->numResources && r->subresources != nullptr; ++i) {
        // The operator |= always makes the call. A short-circuiting || would stop giving out
        // shares after the first damaged system.
        damaged |= assignShare(r->subresources[i], weight, true);
    }
    return damaged;
}

}  // namespace

// Writes a repair share into each listed system and returns 1 if any of them is below its maximum.
// Systems the ship does not have are null and pass through assignShare without effect.
int AssignDamageControlShares(Ship* ship)
{
    if (ship == nullptr) {
        return 0;
    }
    struct Weighted {
        Resource* system;
        float weight;
    };
    const Weighted before[] = {
        {ship->auxiliary, 0.25f}, {ship->shuttle, 0.0f},   {ship->probe, 0.0f},          {ship->transporter, 0.25f},
        {ship->tractorBeam, 0.25f}, {ship->cloak, 0.2f},   {ship->sensors, 1.0f},        {ship->communications, 0.05f},
        {ship->security, 0.02f},  {ship->warp, 1.25f},     {ship->medical, 0.25f},       {ship->lifeSupport, 0.25f},
        {ship->impulse, 0.5f},
    };
    bool damaged = false;
    for (const Weighted& w : before) {
        damaged |= assignShare(w.system, w.weight, false);
    }
    damaged |= assignShare(ship->hull, 1.0f, true);
    for (Resource* bank : ship->weaponBanks) {
        if (bank != nullptr && assignShare(bank, 1.0f, true)) {
            damaged = true;
        }
        if (bank != nullptr && !isExcluded(bank) && (bank->flags & kResDestroyed) == 0 && bank->maxEfficiency > 0.0f) {
            // The bank's own share is cleared after the walk, which leaves the repair to the
            // groups and weapons beneath it. Its own damage has already counted towards the
            // result.
            bank->dcProportion = 0.0f;
        }
    }
    damaged |= assignShare(ship->damageControl, 1.0f, false);
    damaged |= assignShare(ship->shields, 1.0f, false);
    return damaged ? 1 : 0;
}

double GetInjuredCrewFraction(const Ship* ship)
{
    if (ship == nullptr) {
        return 0.0;
    }
    double injured = 0.0;
    double living = 0.0;
    // Both crew groups are added before dividing, so each counts by its size. With 10 wounded, 5
    // critical and 85 healthy the fraction is 0.15; the dead are not part of it.
    for (const PeopleGroup* g : {ship->crew, ship->crew2}) {
        const int wounded = PeopleGetQuantity(g, kPeopleWounded) + PeopleGetQuantity(g, kPeopleCritical);
        injured += wounded;
        living += wounded + PeopleGetQuantity(g, kPeopleHealthy);
    }
    return living > 0.0 ? injured / living : 0.0;
}

// Estimates the total impulse power, low part included, that the ship can use now; the impulse
// steps use it as their target. A missing or too heavily damaged engine wants nothing.
double GetImpulsePowerWanted(Ship* ship)
{
    const Resource* impulse = ship != nullptr ? ship->impulse : nullptr;
    if (impulse == nullptr || resourceGetDamageFraction(impulse) >= impulse->functions[kResFunctionOutput].dhigh) {
        return 0.0;
    }
    // Towing another ship or being held by a tractor beam calls for high power at once, with no
    // look at speed or turns.
    if (ship->tractorTarget != nullptr || ship->tractoredBy != nullptr) {
        return phigh(impulse);
    }
    // The speed asked of the engine is at least its top speed. The commanded speed cannot serve
    // alone: the steering holds it within what the engine gives at its present power, so a demand
    // that followed it would only ever ask for that power again and the engine would never grow.
    const double step = std::max(AIFrameSeconds(), 1e-6);
    const double speed = std::max(ship->velocity[2] + ship->maxAcceleration[2] * step,
                                  static_cast<double>(resourceOutputAtPower(impulse, phigh(impulse))));
    const double forSpeed = std::max(0.0, shipImpulsePowerFor(ship, static_cast<float>(speed)));
    const double forThrust = GravityHoldPower(ship);
    // After a recent hit at least 45 percent of high power is asked for, even when speed and
    // gravity need less.
    const double forTurns = ship->recentHit > 0.0f ? 0.45 * phigh(impulse) : 0.0;
    // The largest demand decides, not the sum: 30, 20 and 45 give 45.
    return std::max({forSpeed, forThrust, forTurns});
}

namespace {

double arcPowerNeeded(Ship* ship, const ArcThreatCounts& counts, Ship* other)
{
    // Without another ship the search starts at quadrant 0, which gives the same order as having
    // no preference.
    const int q = other != nullptr ? GetFacingOf(ship, other) : 0;
    double need = 0.0;
    forCountedGroups(ship, counts, q, [&](Resource* group) {
        // A destroyed group is passed over unless it has systems below it. The first group
        // accepted ends the walk, so the need is the low power of one arc, or 0 when nothing
        // bears.
        if ((group->flags & kResDestroyed) == 0 || group->numResources > 0) {
            need = resourceGetPowerLow(group);
            return true;
        }
        return false;
    });
    return need;
}

}  // namespace

double GetWeaponArcPowerNeeded(Ship* ship, Ship* other)
{
    if (ship == nullptr) {
        return 0.0;
    }
    // Outside a pass there are no kept counts, so each call walks all ships again. The ship must
    // have an agent.
    return arcPowerNeeded(ship, countArcThreats(ship, GetShipAI(ship)), other);
}

// ---- The allocators ----

void AllocatePowerFlyingAway(Ship* ship, Ship* other)
{
    // Speed comes first: the impulse may take all it wants before the scanners, shields and
    // weapons are asked, and the shields go before the weapons.
    static constexpr Step kSteps[] = {stepLifeSupport,
                                      stepSecurity,
                                      stepImpulse,
                                      stepCloakInUse,
                                      stepScanners,
                                      stepShieldFacings,
                                      stepWeaponsByThreat,
                                      stepShieldsAgainstIncomingFire,
                                      stepScannersForFight,
                                      stepSecurityExtra,
                                      stepMedical,
                                      stepEcmAndDamageControl,
                                      stepMedicalExtra,
                                      stepShieldFacingsAftFirst};
    runPass(ship, other, shipIsAlive(other) != 0, kSteps);
}

void AllocatePowerFightingInPlace(Ship* ship, Ship* other)
{
    // Weapons go before shields here, and the impulse waits until both have been served, with no
    // reserve to keep back.
    static constexpr Step kSteps[] = {stepLifeSupport,
                                      stepSecurity,
                                      stepCloakWanted,
                                      stepScanners,
                                      stepWeaponsByThreat,
                                      stepShieldFacings,
                                      stepShieldsAgainstIncomingFire,
                                      stepScannersForFight,
                                      stepImpulse,
                                      stepSecurityExtra,
                                      stepMedicalLowThenHigh,
                                      stepEcmAndDamageControl,
                                      stepShieldFacingsAftFirst};
    runPass(ship, other, other != nullptr, kSteps);
}

void AllocatePowerGoingTowardsEnemy(Ship* ship, Ship* other)
{
    // The impulse is early but holds back the scanner and weapon reserve, so a fast approach does
    // not leave the ship blind and without a charged arc on arrival.
    static constexpr Step kSteps[] = {stepLifeSupport,
                                      stepSecurity,
                                      stepImpulseReserve,
                                      stepCloakInUse,
                                      stepScanners,
                                      stepWeaponsByThreat,
                                      stepShieldFacings,
                                      stepShieldsAgainstIncomingFire,
                                      stepScannersForFight,
                                      stepSecurityExtra,
                                      stepMedical,
                                      stepEcmAndDamageControl,
                                      stepMedicalExtra,
                                      stepShieldFacingsAftFirst};
    runPass(ship, other, shipIsAlive(other) != 0, kSteps);
}

void AllocatePowerBoarding(Ship* ship, Ship* other)
{
    // stepBoardingTargets stands in for the scanner steps and also serves the transporter; both go
    // ahead of the weapons. There is no second try for facings that missed their low power.
    static constexpr Step kSteps[] = {stepLifeSupport,
                                      stepSecurity,
                                      stepImpulseReserve,
                                      stepCloakInUse,
                                      stepBoardingTargets,
                                      stepWeaponsByThreat,
                                      stepShieldFacings,
                                      stepShieldsAgainstIncomingFire,
                                      stepSecurityExtra,
                                      stepMedical,
                                      stepEcmAndDamageControl,
                                      stepMedicalExtra};
    runPass(ship, other, other != nullptr, kSteps);
}

void AllocatePowerTractoring(Ship* ship, Ship* other)
{
    // The beam gets its low power before scanners and weapons, but the rise to high power waits
    // until the shields and the fight have been served.
    static constexpr Step kSteps[] = {stepLifeSupport,
                                      stepSecurity,
                                      stepImpulseReserve,
                                      stepCloakInUse,
                                      stepTractor,
                                      stepScanners,
                                      stepWeaponsByThreat,
                                      stepShieldFacings,
                                      stepShieldsAgainstIncomingFire,
                                      stepScannersForFight,
                                      stepTractorExtra,
                                      stepSecurityExtra,
                                      stepMedical,
                                      stepEcmAndDamageControl,
                                      stepMedicalExtra,
                                      stepShieldFacingsAftFirst};
    runPass(ship, other, other != nullptr, kSteps);
}

void AllocatePowerSearchingForCloakedShip(Ship* ship, Ship* other)
{
    // The scanners are raised to high power without conditions, ahead of the extra for the
    // threatened shields, so stepScannersForFight is not needed.
    static constexpr Step kSteps[] = {stepLifeSupport,
                                      stepSecurity,
                                      stepImpulse,
                                      stepCloakInUse,
                                      stepScanners,
                                      stepShieldFacings,
                                      stepWeaponsByThreat,
                                      stepScannersHigh,
                                      stepShieldsAgainstIncomingFire,
                                      stepSecurityExtra,
                                      stepMedical,
                                      stepEcmAndDamageControl,
                                      stepMedicalExtra,
                                      stepShieldFacingsAftFirst};
    runPass(ship, other, other != nullptr, kSteps);
}

void AllocatePowerFightingTractoring(Ship* ship, Ship* other)
{
    // The order of AllocatePowerFightingInPlace, with a beam already in use served between the
    // shield facings and their extra power.
    static constexpr Step kSteps[] = {stepLifeSupport,
                                      stepSecurity,
                                      stepCloakWanted,
                                      stepScanners,
                                      stepWeaponsByThreat,
                                      stepShieldFacings,
                                      stepTractorIfOn,
                                      stepShieldsAgainstIncomingFire,
                                      stepScannersForFight,
                                      stepImpulse,
                                      stepSecurityExtra,
                                      stepMedicalLowThenHigh,
                                      stepEcmAndDamageControl,
                                      stepShieldFacingsAftFirst};
    runPass(ship, other, other != nullptr, kSteps);
}

void AllocatePowerUsingGDDS(Ship* ship, Ship* other)
{
    // The beam is served in two stages, low power before the scanners and a middle level after the
    // fight. The table has no cloak step.
    static constexpr Step kSteps[] = {stepLifeSupport,
                                      stepSecurity,
                                      stepImpulseReserve,
                                      stepTractorGdds1,
                                      stepScanners,
                                      stepWeaponsByThreat,
                                      stepShieldFacings,
                                      stepShieldsAgainstIncomingFire,
                                      stepScannersForFight,
                                      stepTractorGdds2,
                                      stepSecurityExtra,
                                      stepMedical,
                                      stepEcmAndDamageControl,
                                      stepMedicalExtra,
                                      stepShieldFacingsAftFirst};
    runPass(ship, other, other != nullptr, kSteps);
}

void AllocatePowerWarping(Ship* ship)
{
    // The warp system comes straight after life support and may take most of the budget. With no
    // other ship passed in, nothing is overcharged and the ECM step treats the ship as
    // unthreatened.
    static constexpr Step kSteps[] = {stepLifeSupport,
                                      stepWarp,
                                      stepSecurity,
                                      stepImpulse,
                                      stepCloakInUse,
                                      stepScanners,
                                      stepShieldFacings,
                                      stepWeaponsByThreat,
                                      stepShieldsAgainstIncomingFire,
                                      stepScannersForFight,
                                      stepSecurityExtra,
                                      stepMedical,
                                      stepEcmAndDamageControl,
                                      stepMedicalExtra,
                                      stepShieldFacingsAftFirst};
    runPass(ship, nullptr, false, kSteps);
}

// ---- Loading ----

namespace {

void markCutWhileCloaked(Resource* r)
{
    if (r == nullptr) {
        return;
    }
    // The flag is added to the others and set on the whole subtree, so a test on any part of a
    // system gives the same answer as on its top.
    r->flags |= kResCloakSensitive;
    for (int32_t i = 0; i < r->numResources && r->subresources != nullptr; ++i) {
        markCutWhileCloaked(r->subresources[i]);
    }
}

}  // namespace

// Marks the shield facings, the ECM, the jamming, the tractor beam and the transporter with all
// their parts. Null entries are skipped, and repeating the call changes nothing.
void MarkSystemsCutWhileCloaked(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    for (Resource* facing : ship->shieldFacings) {
        markCutWhileCloaked(facing);
    }
    for (Resource* r : {ship->ecm, ship->jamming, ship->tractorBeam, ship->transporter}) {
        markCutWhileCloaked(r);
    }
}
