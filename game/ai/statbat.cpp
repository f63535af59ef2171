/*
 * Keeps numbered two-sided battles and runs them in one of two modes: a coarse simulation in steps
 * of a second or two, or ordinary ship AI. Each frame StatBatUpdateAll advances the simulated
 * battles, then CheckMode weighs the player's place against the battle's sphere and calls StartAI
 * or StartStatistical. A simulated step moves the ships, recentres them, picks targets, trades
 * damage and tests for the end. During a simulated run damage lives in the entry, apart from the
 * ship, and StartAI turns the increase into hits on the ship's systems. Entries hold plain ship
 * pointers, so a ship must be forgotten here before it is freed.
 */
#include "game/ai/statbat.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>
#include <numbers>

#include "engine/object.h"
#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmath_kinematics.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/tasks/shiplimits.h"
#include "game/ai/tasks/shipqueries.h"
#include "game/base/frame.h"
#include "game/ship/damage.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"
#include "zwk/debug.h"

namespace {

using Side = std::vector<StatBatShip>;

// Second flag word: the statistical mark, and a hidden ship.
constexpr uint32_t kStatisticalMark = kShip2Suspended;
constexpr uint32_t kHidden = 0x8000;

constexpr double kDestroyedAt = 0.8;
// Both distances are measured from the surface of the battle's sphere. The gap between them stops
// a battle from flipping modes each frame while the player hovers at the edge: at 205000 it stays
// in the mode it has.
constexpr double kToAI = 200000.0;
constexpr double kToStatistical = 210000.0;
constexpr double kLeastRadius = 50000.0;
constexpr double kMostRadius = 200000.0;
constexpr double kDamageRate = 0.003;
constexpr double kMarineFirepower = 0.15;
// Two ships count as too close within 1.2 times the sum of their radii, and a push moves one of
// them three times that distance. Radii of 100 and 150 give a limit of 300 and a push of 900.
constexpr double kSeparation = 1.2;
constexpr double kPushLengths = 3.0;
// Pushes only move a ship forward, so the passes end; the bound is a guard for a degenerate axis.
constexpr int kMostSeparationPasses = 1000;

StatBattle* g_first = nullptr;

const char* NameOf(const Ship* ship)
{
    return ship != nullptr ? ship->name : "(none)";
}

bool Present(const Ship* ship)
{
    return shipIsAlive(ship) != 0 && (ship->flags2 & kHidden) == 0;
}

// Move, ChooseTarget and Defeated can each come upon the same worn-out ship while it is still
// listed, so one that is already dying is left alone.
void DestroyUnlessDying(Ship* ship)
{
    if ((ship->flags & kShipDying) == 0) {
        shipDestroy(ship);
    }
}

// Visits side A from its head, then side B. StartStatistical relies on that order for its largest
// figures. The callback must not add or remove entries, as that would invalidate the loop's
// iterators.
template <class F>
void ForEachEntry(StatBattle& b, F f)
{
    for (Side* side : {&b.sideA, &b.sideB}) {
        for (StatBatShip& e : *side) {
            f(e);
        }
    }
}

size_t ShipCount(const StatBattle& b)
{
    return b.sideA.size() + b.sideB.size();
}

bool InBattle(StatBattle& b, const Ship* ship)
{
    bool found = false;
    ForEachEntry(b, [&](const StatBatShip& e) { found = found || e.ship == ship; });
    return found;
}

// Takes the ship's entries off both sides, and every target on them.
void Remove(StatBattle& b, const Ship* ship)
{
    for (Side* side : {&b.sideA, &b.sideB}) {
        side->erase(std::remove_if(side->begin(), side->end(), [&](const StatBatShip& e) { return e.ship == ship; }),
                    side->end());
    }
    // Entries on both sides are searched, so no target pointer to the ship outlives its own entry.
    ForEachEntry(b, [&](StatBatShip& e) {
        if (e.target == ship) {
            e.target = nullptr;
        }
    });
}

int AddToSide(int n, Ship* ship, bool a)
{
    StatBattle* b = StatBatFind(n);
    if (b == nullptr) {
        if (a) {
            debug_print("No StatBat %d found so ship %s not added to SideA!\n", n, NameOf(ship));
        }
        return 0;
    }
    if (ship == nullptr) {
        return 0;
    }
    // Removing first lets a ship change sides or be added twice without ending up in two entries.
    // The new entry starts with no damage and no figures, whatever the old one had collected.
    Remove(*b, ship);
    Side& side = a ? b->sideA : b->sideB;
    StatBatShip entry;
    entry.ship = ship;
    side.insert(side.begin(), entry);
    debug_print("Ship %s added to side %c of statbat %d\n", NameOf(ship), a ? 'A' : 'B', n);
    return 1;
}

// ---- ship figures ----

double Ratio(double x, double mean)
{
    // A battle whose ships all lack the figure compares none on it.
    return mean > 0.0 ? x / mean : 1.0;
}

// The product of four ratios to the battle's means, so a ship that is average in all of them
// scores 1 and one with twice the mean top speed, otherwise average, scores 2. The means must be
// complete before this is called.
double Manoeuvre(const StatBattle& b, Ship* ship)
{
    return Ratio(ShipAverageMaxTurnRate(ship), b.meanTurnRate) *
           Ratio(ShipAverageMaxTurnAcceleration(ship), b.meanTurnAcceleration) *
           Ratio(ShipMaxVelocity(ship), b.meanSpeed) * Ratio(ship->maxAcceleration[2], b.meanAcceleration);
}

double BankFire(const WeaponBank& bank)
{
    return static_cast<double>(bank.mountCount) * bank.strength;
}

// Banks 1 to 3 count while the ship has its photons system and the bank has shots left; banks 0
// and 4 need just their own system. People of group 1 add 0.15 each if there is a security system.
// One bank of 4 mounts at strength 10 with 20 such people gives 40 + 3 = 43.
double Firepower(Ship* ship)
{
    double fire = 0.0;
    for (int i = 1; i <= 3; ++i) {
        if (ship->photons != nullptr && ship->banks[i].shotsLeft > 0) {
            fire += BankFire(ship->banks[i]);
        }
    }
    for (const int i : {0, 4}) {
        if (ship->weaponBanks[i] != nullptr) {
            fire += BankFire(ship->banks[i]);
        }
    }
    if (ship->security != nullptr) {
        fire += kMarineFirepower * shipGetPeople(ship, 1, 0);
    }
    return fire;
}

double Defence(const Ship* ship)
{
    // Written as a negated comparison so that a factor that is not a number is refused too, along
    // with zero and negative ones. This also protects both divisions below.
    if (!(ship->armourFactor > 0.0F) || ship->shieldSectionCount <= 0) {
        return 0.0;
    }
    double charge = 0.0;
    for (int i = 0; i < ship->shieldSectionCount; ++i) {
        charge += resourceGetMaxCharge(ship->shieldSections[i]);
    }
    // The mean full charge of a section divided by the armour factor: four sections of 200 with a
    // factor of 2 give 100. Full charge is used, so the present state of the shields does not
    // matter here.
    return charge / ship->shieldSectionCount / ship->armourFactor;
}

// A pointer to member lets DamageLevel walk the ship's systems from one table; a system added to
// the ship counts towards damage once it has a row here.
struct WeightedSystem {
    Resource* Ship::*system;
    double weight;
};

const WeightedSystem kSystems[] = {
    {&Ship::photons, 1.0}, {&Ship::impulse, 1.0}, {&Ship::warp, 1.0},        {&Ship::scanners, 0.4},
    {&Ship::ecm, 0.4},     {&Ship::comm, 0.3},    {&Ship::jamming, 0.3},     {&Ship::lifeSupport, 0.6},
    {&Ship::shields, 1.0}, {&Ship::hull, 1.0},    {&Ship::transporter, 0.2}, {&Ship::tractorBeam, 0.4},
    {&Ship::probe, 0.1},   {&Ship::cloak, 0.8},   {&Ship::security, 0.3},    {&Ship::medical, 0.7},
};
// The banks whose systems count (the second does not), each weighing 1.
constexpr int kDamagedBanks[] = {0, 2, 3, 4};

// Turns a share still working into a share lost, clamped so that an efficiency above 1 cannot
// offset damage elsewhere.
double Impairment(double x)
{
    return 1.0 - std::clamp(x, 0.0, 1.0);
}

// The weighted mean of what is lost, over the parts the ship has; a missing system adds neither
// loss nor weight. With one crew group whole, shields and warp at 1 and impulse at 0.2, each
// weighing 1, the level is 0.8 / 4 = 0.2.
double DamageLevel(Ship* ship)
{
    double sum = 0.0;
    double weights = 0.0;
    const auto add = [&](double weight, double x) {
        sum += weight * Impairment(x);
        weights += weight;
    };
    for (const int group : {0, 1}) {
        // An empty group is skipped, which avoids dividing by zero and keeps a ship built without
        // such people from counting as damaged.
        const int all = shipGetPeople(ship, group, 4);
        if (all > 0) {
            add(1.0, static_cast<double>(shipGetPeople(ship, group, 0)) / all);
        }
    }
    for (const int bank : kDamagedBanks) {
        if (const Resource* r = ship->weaponBanks[bank]) {
            add(1.0, r->efficiency);
        }
    }
    for (const WeightedSystem& s : kSystems) {
        if (const Resource* r = ship->*s.system) {
            add(s.weight, r->efficiency);
        }
    }
    return weights > 0.0 ? sum / weights : 0.0;
}

// ---- switching ----

void StartStatistical(StatBattle& b)
{
    // A battle already simulated is left as it is: starting again would measure the damage afresh
    // from the ships and lose what the entries have collected.
    if ((b.flags & StatBattle::kRunningStatistically) != 0) {
        return;
    }
    // The two mode bits exclude each other. The defeat and over bits are kept, so a finished
    // battle stays finished across a switch.
    b.flags = (b.flags & ~StatBattle::kRunningByAI) | StatBattle::kRunningStatistically;
    const size_t count = ShipCount(b);
    RVector sum;
    ForEachEntry(b, [&](const StatBatShip& e) { sum = RVector::Sum(sum, ShipPosition(e.ship)); });
    b.centre = count > 0 ? RVector::Scaled(sum, 1.0 / static_cast<double>(count)) : RVector();
    if (!b.sideA.empty() && !b.sideB.empty()) {
        double far = 0.0;
        ForEachEntry(b, [&](const StatBatShip& e) {
            far = std::max(far, RVector::Length(RVector::Difference(ShipPosition(e.ship), b.centre)));
        });
        // The sphere reaches the ship farthest from the centre, within limits: a farthest ship at
        // 30000 still gives a radius of 50000, and one at 350000 gives 200000, so Move pulls such
        // a ship inwards.
        b.radius = std::clamp(far, kLeastRadius, kMostRadius);
    } else {
        b.radius = kLeastRadius;
        debug_print("Trying to compute COM of StatBat but %s has no ships!\n", b.sideA.empty() ? "SideA" : "SideB");
    }
    b.meanTurnAcceleration = b.meanTurnRate = b.meanAcceleration = b.meanSpeed = 0.0;
    if (count > 0) {
        ForEachEntry(b, [&](const StatBatShip& e) {
            b.meanTurnAcceleration += e.ship->maxAngularAcceleration[0] + e.ship->maxAngularAcceleration[1];
            b.meanTurnRate += e.ship->maxAngularVelocity[0] + e.ship->maxAngularVelocity[1];
            b.meanAcceleration += e.ship->maxAcceleration[2];
            b.meanSpeed += ShipMaxVelocity(e.ship);
        });
        const double n = static_cast<double>(count);
        // Each ship added two axes to the turn sums, hence the division by twice the count. Ratio
        // handles a mean that comes out as zero.
        b.meanTurnAcceleration /= 2.0 * n;
        b.meanTurnRate /= 2.0 * n;
        b.meanAcceleration /= n;
        b.meanSpeed /= n;
    }
    bool first = true;
    ForEachEntry(b, [&](StatBatShip& e) {
        e.manoeuvre = Manoeuvre(b, e.ship);
        e.firepower = Firepower(e.ship);
        e.defence = Defence(e.ship);
        // Both damage values start from the ship's real state, so their difference is what this
        // run alone inflicts.
        e.damage = DamageLevel(e.ship);
        e.startDamage = e.damage;
        // The largest figures start from the first entry of side A; an empty side A leaves the
        // previous values to be raised by side B's.
        if (first && !b.sideA.empty()) {
            b.maxFirepower = e.firepower;
            b.maxDefence = e.defence;
        }
        first = false;
        b.maxFirepower = std::max(b.maxFirepower, e.firepower);
        b.maxDefence = std::max(b.maxDefence, e.defence);
        e.ship->flags2 |= kStatisticalMark;
    });
}

// Hands the battle to the ships' own AI in three passes: the statistical mark comes off all ships,
// then each takes its collected damage, and only then are orders given. By the time the first
// agent is ordered, no ship in the battle still carries the mark.
void StartAI(StatBattle& b)
{
    if ((b.flags & StatBattle::kRunningByAI) != 0) {
        return;
    }
    b.flags = (b.flags & ~(StatBattle::kRunningByAI | StatBattle::kRunningStatistically)) | StatBattle::kRunningByAI;
    ForEachEntry(b, [](StatBatShip& e) { e.ship->flags2 &= ~kStatisticalMark; });
    ForEachEntry(b, [](StatBatShip& e) {
        Ship* s = e.ship;
        // The damage the ship took before the run is on it already.
        const double collected = e.damage - e.startDamage;
        // Moving the baseline up keeps the same damage from being dealt twice.
        e.startDamage = e.damage;
        if (!(collected > 0.0)) {
            return;
        }
        const auto hit = [&](Resource* r) {
            if (r != nullptr) {
                resourceTakeDamage(r, static_cast<float>(collected));
            }
        };
        hit(s->weaponBanks[0]);
        hit(s->photons);
        for (const int bank : {2, 3, 4}) {
            hit(s->weaponBanks[bank]);
        }
        for (Resource* r : {s->impulse, s->warp, s->scanners, s->ecm, s->comm, s->jamming, s->lifeSupport, s->shields,
                            s->hull, s->transporter, s->tractorBeam, s->probe, s->cloak, s->security, s->medical}) {
            hit(r);
        }
    });
    ForEachEntry(b, [](StatBatShip& e) { OrderWaitAfar(GetShipAI(e.ship), nullptr); });
}

// ---- the statistical step ----

// Pushes the entry forward, clear of every entry listed before it.
void Separate(StatBattle& b, StatBatShip& e, Side& own, size_t index, bool sideB)
{
    // For side B the earlier entries are the whole of side A and the lower indices of its own
    // side. Those have already been placed in this step, so only the current ship gives way.
    Ship* s = e.ship;
    for (int pass = 0; pass < kMostSeparationPasses; ++pass) {
        bool pushed = false;
        const auto push = [&](const StatBatShip& f) {
            // The position is read again for each neighbour because an earlier push in the same
            // pass may have moved the ship. A push can also land it beside a ship already checked,
            // so passes repeat until one makes no push.
            const RVector p = ShipPosition(s);
            const RVector q = ShipPosition(f.ship);
            const double m = kSeparation * (s->radius + f.ship->radius);
            // An overlap needs all three axes to be close at once. This is a box test, a little
            // stricter than a sphere, and needs no square root.
            if (std::fabs(p.x - q.x) < m && std::fabs(p.y - q.y) < m && std::fabs(p.z - q.z) < m) {
                const RVector moved = RVector::Sum(p, RVector::Scaled(ShipAxisZ(s), kPushLengths * m));
                moved.ToFloats(&s->model->position.x);
                pushed = true;
            }
            const float* pm = &s->model->position.x;
            for (int i = 0; i < 3; ++i) {
                if (!std::isfinite(pm[i])) {
                    debug_print("Infinite value for pm[%d] on ship %s\n", i, s->name);
                }
            }
        };
        if (sideB) {
            for (const StatBatShip& f : b.sideA) {
                push(f);
            }
        }
        for (size_t i = 0; i < index; ++i) {
            push(own[i]);
        }
        if (!pushed) {
            return;
        }
    }
}

// One ship's wandering for a step: a random turn, a straight run along the new heading, a clamp to
// the sphere, then separation. Must be called in list order, side A before side B, because
// Separate treats earlier entries as settled.
void Move(StatBattle& b, Side& side, size_t index, bool sideB, double T)
{
    StatBatShip& e = side[index];
    Ship* s = e.ship;
    if (!Present(s) || s->model == nullptr) {
        return;
    }
    if (e.damage >= kDestroyedAt) {
        DestroyUnlessDying(s);
        return;
    }
    // Performance falls as damage rises and scales both the run and the turn, so a battered ship
    // drifts more slowly and turns less.
    const double performance = LerpClamped(0.25, 1.0, 0.75, 0.0, e.damage);
    // At full performance a top speed of 300 over a 1.5 s step with a dilation of 2 covers 900.
    const double distance = ShipMaxVelocity(s) * performance * T * b.timeDilation;
    const double turnRate = 0.5 * (s->maxAngularVelocity[0] + s->maxAngularVelocity[2]);
    // Capped at half a turn, which already points the ship straight backwards.
    const double turn = std::min(std::numbers::pi, performance * turnRate * T * b.timeDilation);
    const double roll = RandomUniform(0) * 2.0 * std::numbers::pi - std::numbers::pi;
    const double angle = RandomUniform(0) * turn;
    // A unit vector across the nose at a random roll, so the turn has no preferred side.
    const RVector sideways =
        RVector::Sum(RVector::Scaled(ShipAxisX(s), std::cos(roll)), RVector::Scaled(ShipAxisY(s), std::sin(roll)));
    const RVector forward = RotateDirectionTowardByAngle(ShipAxisZ(s), sideways, angle);
    RVector at = RVector::Sum(ShipPosition(s), RVector::Scaled(forward, distance));
    const RVector out = RVector::Difference(at, b.centre);
    // A ship that would leave the sphere is set on its surface in the same direction from the
    // centre.
    if (RVector::Length(out) > b.radius) {
        at = RVector::Sum(b.centre, RVector::Scaled(RVector::Normalized(out), b.radius));
    }
    RMatrix m = ShipOrientation(s);
    // The nose is laid along the path flown, so the next step's turn continues from this heading.
    PointAxisZAlong(m, forward);
    m.ToFloats(&s->model->orientation.m[0][0]);
    at.ToFloats(&s->model->position.x);
    Separate(b, e, side, index, sideB);
}

// Random runs would let the group drift from its centre, which CheckMode uses to measure the
// player's distance. All modelled ships move by one shared shift, so the spacing won by Separate
// survives: a mean 300 too far along x moves each of them back by 300.
void Recentre(StatBattle& b)
{
    const size_t count = ShipCount(b);
    if (count == 0) {
        return;
    }
    RVector sum;
    ForEachEntry(b, [&](const StatBatShip& e) { sum = RVector::Sum(sum, ShipPosition(e.ship)); });
    const RVector shift = RVector::Difference(b.centre, RVector::Scaled(sum, 1.0 / static_cast<double>(count)));
    ForEachEntry(b, [&](const StatBatShip& e) {
        if (e.ship->model != nullptr) {
            RVector::Sum(ShipPosition(e.ship), shift).ToFloats(&e.ship->model->position.x);
        }
    });
}

// Passes over opponents that are hidden or dead and destroys those worn to the limit on the way.
// With no opponent left the target becomes null, which Strike takes as nothing to do.
void ChooseTarget(StatBatShip& e, Side& opposing)
{
    if (!Present(e.ship)) {
        return;
    }
    if (e.damage >= kDestroyedAt) {
        DestroyUnlessDying(e.ship);
        return;
    }
    int n = 0;
    for (const StatBatShip& f : opposing) {
        if (!Present(f.ship)) {
            continue;
        }
        if (f.damage >= kDestroyedAt) {
            DestroyUnlessDying(f.ship);
        } else {
            ++n;
        }
    }
    const int k = static_cast<int>(n * RandomUniform(0));
    e.target = n > 0 ? opposing[static_cast<size_t>(k)].ship : nullptr;
}

// The pointer goes into the side's vector and is good until an entry is next added or removed.
StatBatShip* EntryOf(Side& side, const Ship* ship)
{
    for (StatBatShip& e : side) {
        if (e.ship == ship) {
            return &e;
        }
    }
    return nullptr;
}

void Strike(const StatBattle& b, StatBatShip& attacker, Side& opposing, double T)
{
    if (attacker.target == nullptr) {
        return;
    }
    // Looking the target up among the opponents, not trusting the pointer, drops one that has left
    // the battle or changed sides since it was chosen.
    StatBatShip* target = EntryOf(opposing, attacker.target);
    if (target == nullptr) {
        attacker.target = nullptr;
        return;
    }
    const auto manoeuvreAt = [](double r) { return LerpClamped(-0.25, 0.0, 2.0, 1.0, r); };
    double manoeuvre = 1.0;
    // A target with no manoeuvre figure cannot be divided by. An attacker that has one then gets
    // the full factor of 1, while two ships without one are treated as equals.
    if (target->manoeuvre != 0.0) {
        manoeuvre = manoeuvreAt(attacker.manoeuvre / target->manoeuvre);
    } else if (attacker.manoeuvre == 0.0) {
        manoeuvre = manoeuvreAt(1.0);
    }
    const double fire = b.maxFirepower != 0.0 ? std::clamp(attacker.firepower / b.maxFirepower, 0.0, 1.0) : 1.0;
    const double defence = target->defence != 0.0 ? std::clamp(b.maxDefence / target->defence, 0.0, 1.0) : 1.0;
    // Damage on either ship weakens the blow, so wear slows as a fight goes on. With the three
    // middle factors at 1, an attacker at 0.2 striking a target at 0.5 over 1.5 s adds 0.003 * 0.5
    // * 0.8 * 1.5 = 0.0018. Scaling by the time collected keeps the rate independent of step
    // length.
    const double damage =
        kDamageRate * (1.0 - target->damage) * (1.0 - attacker.damage) * manoeuvre * fire * defence * T;
    target->damage = std::min(1.0, target->damage + damage);
    debug_print("Damage from %s to %s: %9.6f FinalDamage %9.6f\n", NameOf(attacker.ship), NameOf(target->ship), damage,
                target->damage);
}

void ExchangeDamage(StatBattle& b, double T)
{
    const size_t pairs = std::max(b.sideA.size(), b.sideB.size());
    // Entries are paired by index just to set the order of blows; each strikes its own chosen
    // target. On the longer side the surplus entries strike without a partner.
    for (size_t i = 0; i < pairs; ++i) {
        StatBatShip* a = i < b.sideA.size() ? &b.sideA[i] : nullptr;
        StatBatShip* bee = i < b.sideB.size() ? &b.sideB[i] : nullptr;
        // A blow lowers the strength of the reply, so a coin toss per pair keeps either side from
        // gaining by always going first.
        const bool bFirst = RandomUniform(0) >= 0.5;
        for (int turn = 0; turn < 2; ++turn) {
            // When B goes first, turn 0 picks side B and turn 1 side A; otherwise the two are
            // swapped.
            const bool sideB = (turn == 0) == bFirst;
            if (sideB && bee != nullptr) {
                Strike(b, *bee, b.sideA, T);
            } else if (!sideB && a != nullptr) {
                Strike(b, *a, b.sideB, T);
            }
        }
    }
}

// An empty side counts as defeated, and so does one whose ships are all dead or hidden. The loop
// does not stop at the first fit ship, so each worn one behind it is still destroyed.
bool Defeated(Side& side)
{
    bool defeated = true;
    for (StatBatShip& e : side) {
        if (!Present(e.ship)) {
            continue;
        }
        if (e.damage >= kDestroyedAt) {
            DestroyUnlessDying(e.ship);
        } else {
            defeated = false;
        }
    }
    return defeated;
}

void CheckEnd(StatBattle& b)
{
    // Both sides are examined before either result is used, so that worn ships on both are
    // destroyed even when the first side has already lost.
    const bool a = Defeated(b.sideA);
    const bool bee = Defeated(b.sideB);
    if (a && bee) {
        b.flags |= StatBattle::kBothDefeated | StatBattle::kOver;
    } else if (a) {
        b.flags |= StatBattle::kSideADefeated | StatBattle::kOver;
    } else if (bee) {
        b.flags |= StatBattle::kSideBDefeated | StatBattle::kOver;
    }
}

void StatisticalStep(StatBattle& b, double dt)
{
    // Frames are saved up until the random wait has passed, and the step then covers the whole
    // saved time. With a wait of 1.4 s and frames of 0.5 s, the third frame steps with T = 1.5. A
    // new battle has a wait of 0 and steps in its first frame.
    b.collected += dt;
    if (b.collected < b.untilNextStep) {
        return;
    }
    const double T = b.collected;
    for (size_t i = 0; i < b.sideA.size(); ++i) {
        Move(b, b.sideA, i, false, T);
    }
    for (size_t i = 0; i < b.sideB.size(); ++i) {
        Move(b, b.sideB, i, true, T);
    }
    Recentre(b);
    // Once the battle is over the survivors keep wandering but choose no targets and deal no
    // damage.
    const bool over = (b.flags & StatBattle::kOver) != 0;
    if (!over) {
        for (StatBatShip& e : b.sideA) {
            ChooseTarget(e, b.sideB);
        }
        for (StatBatShip& e : b.sideB) {
            ChooseTarget(e, b.sideA);
        }
        ExchangeDamage(b, T);
    }
    // A wait of 1.0 to 1.8 s also spreads the steps of several battles over different frames.
    b.untilNextStep = 1.0 + 0.8 * RandomUniform(0);
    b.collected = 0.0;
    if (!over) {
        CheckEnd(b);
    }
}

void CheckMode(StatBattle& b)
{
    Ship* player = shipGetPlayer();
    if (player == nullptr) {
        return;
    }
    // The head of the first side that has ships stands for the whole battle when locations are
    // compared. A battle without ships is nowhere near the player.
    const Ship* first = !b.sideA.empty() ? b.sideA.front().ship : (!b.sideB.empty() ? b.sideB.front().ship : nullptr);
    // The distance to the sphere's surface, negative inside it: with a radius of 80000, a player
    // 285000 from the centre is at 205000.
    const double d = RVector::Length(RVector::Difference(ShipPosition(player), b.centre)) - b.radius;
    const bool here = first != nullptr && IsSameLocation(player, first) != 0;
    if ((b.flags & StatBattle::kRunningStatistically) != 0) {
        if (here && (InBattle(b, player) || d < kToAI)) {
            StartAI(b);
        }
    } else if ((b.flags & StatBattle::kRunningByAI) != 0) {
        // A battle the player takes part in is never switched to statistics here. One in neither
        // mode is left alone until a script or the console starts it.
        if (!InBattle(b, player) && (!here || d > kToStatistical)) {
            StartStatistical(b);
        }
    }
}

// how: the words after "run" in the debug lines.
int RunBattle(int n, void (*start)(StatBattle& b), const char* how)
{
    // The answer is 1 as soon as the battle exists, even if it was already in the wanted mode and
    // start did nothing.
    StatBattle* b = StatBatFind(n);
    if (b == nullptr) {
        debug_print("No StatBat %d found so not ordered to run %s!\n", n, how);
        return 0;
    }
    start(*b);
    debug_print("StatBat %d ordered to run %s!\n", n, how);
    return 1;
}

}  // namespace

int StatBat(int n)
{
    auto* record = new (std::nothrow) StatBattle;
    if (record == nullptr) {
        return 0;
    }
    record->number = n;
    // Going in at the head, the new record hides an older one of the same number from StatBatFind.
    record->next = g_first;
    if (g_first != nullptr) {
        g_first->previous = record;
    }
    g_first = record;
    return 1;
}

StatBattle* StatBatFind(int n)
{
    for (StatBattle* record = g_first; record != nullptr; record = record->next) {
        if (record->number == n) {
            return record;
        }
    }
    return nullptr;
}

StatBattle* StatBatFirst()
{
    return g_first;
}

int StatBatAddToSideA(int n, Ship* ship)
{
    return AddToSide(n, ship, true);
}

int StatBatAddToSideB(int n, Ship* ship)
{
    return AddToSide(n, ship, false);
}

int StatBatRunViaAI(int n)
{
    return RunBattle(n, StartAI, "via AI");
}

int StatBatRunStatistically(int n)
{
    return RunBattle(n, StartStatistical, "statistically");
}

int StatBatSetTimeDilation(int n, double dilation)
{
    StatBattle* record = StatBatFind(n);
    if (record == nullptr) {
        debug_print("No StatBat %d found so time dilation ignored!\n", n);
        return 0;
    }
    if (dilation > 0.0) {
        record->timeDilation = dilation;
    }
    return 1;
}

int PutSidesOnOpposingEnemyJamTeams(int n, int a, int b)
{
    // One team for both sides would be made hostile to itself below.
    if (a == b) {
        debug_print("ERROR: PutSidesOnOpposingEnemyJamTeams called setting both sides to same jam team %d\n", a);
        return 0;
    }
    StatBattle* record = StatBatFind(n);
    if (record == nullptr) {
        debug_print("Stat Battle %d not found for call to putSidesOnOpposingEnemyJamTeams\n", n);
        return 0;
    }
    for (StatBatShip& e : record->sideA) {
        shipSetTeam(e.ship, a);
    }
    for (StatBatShip& e : record->sideB) {
        shipSetTeam(e.ship, b);
    }
    // The relationship is set in each direction separately, so both calls are needed for mutual
    // hostility.
    teamSetRelationship(a, b, kTeamHostile);
    teamSetRelationship(b, a, kTeamHostile);
    return 1;
}

void StatBatUpdateAll()
{
    double dt = mainGetFrameSeconds();
    // Simulated time must advance even in a frame of no length; the negated test also catches a
    // value that is not a number.
    if (!(dt > 0.0)) {
        dt = 1e-6;
    }
    for (StatBattle* b = g_first; b != nullptr; b = b->next) {
        // The step comes before the mode check, so a battle handed to the AI this frame passes on
        // the damage of its latest step.
        if ((b->flags & StatBattle::kRunningStatistically) != 0) {
            StatisticalStep(*b, dt);
        }
        CheckMode(*b);
    }
}

void StatBatFreeAll()
{
    while (g_first != nullptr) {
        // The link is read before the record is deleted. The ships themselves are not owned by the
        // battles and are left untouched.
        StatBattle* next = g_first->next;
        delete g_first;
        g_first = next;
    }
}

void statBattleForgetShip(Ship* ship)
{
    // All battles are searched because nothing stops a ship from being listed in more than one. A
    // battle emptied this way stays in the list.
    for (StatBattle* record = g_first; record != nullptr; record = record->next) {
        Remove(*record, ship);
    }
}

double MaxOfThree(double a, double b, double c)
{
    // A tie for the largest fails the strict test but still comes out right: for 5, 5 and 3 the
    // second line returns 5.
    if (a > b && a > c) {
        return a;
    }
    return b > c ? b : c;
}
