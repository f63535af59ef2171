/*
 * Scores a ship against its target as a weighted sum of 75 numbers and gathers the damage worth of
 * both ships as experience. The estimates and the tallies first ask Ships whether the agent has a
 * usable pair, and otherwise leave their state as it was. An estimate then hands its own weights
 * and feature buffer to ShipLearningFeatures, which fills one local vector and sums it. Weights
 * are matched to features by position alone, so the index constants fix the meaning of each
 * weight.
 */
#include "game/ai/core/rshiplearning.h"

#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/rpower.h"
#include "game/ai/tasks/shipworth.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "zwk/debug.h"

namespace {

// Weapon features run bank by bank: bank b, slot s lands at 4 * b + s, so bank 2, slot 3 is number
// 11 of its ship's block.
constexpr int kBanks = 5;
constexpr int kSlots = 4;
constexpr int kOwnWeapons = 0;
// Each block begins where the one before ends: 20 weapons, 13 systems up to 33, 20 weapons up to
// 53, 13 systems up to 66, 6 facings up to 72, then three single values.
constexpr int kOwnSystems = 20;
constexpr int kTargetWeapons = 33;
constexpr int kTargetSystems = 53;
constexpr int kFacing = 66;
constexpr int kLogDistance = 72;
constexpr int kOwnPower = 73;
constexpr int kTargetPower = 74;

static_assert(kBanks * kSlots == kOwnSystems - kOwnWeapons);
static_assert(kTargetPower + 1 == ShipLearningPlan::kFeatures);

// A system's condition as a feature: its efficiency held in [0, 1.5]; 0 for a missing system.
double SystemFeature(const Resource* system)
{
    if (system == nullptr) {
        return 0.0;
    }
    const double e = static_cast<double>(system->efficiency);
    // The negated test also turns a NaN efficiency into 0, which would otherwise spoil the whole
    // weighted sum.
    if (!(e > 0.0)) {
        return 0.0;
    }
    return e > 1.5 ? 1.5 : e;
}

// Weapons (20 features) then the 13 named systems, in feature order.
void ShipSystemFeatures(const Ship* ship, double* weapons, double* systems)
{
    for (int b = 0; b < kBanks; ++b) {
        for (int s = 0; s < kSlots; ++s) {
            weapons[kSlots * b + s] = SystemFeature(ship->banks[b].arcSystems[s]);
        }
    }
    // shieldFacings holds fore, aft, starboard, port, top, bottom: the feature order.
    for (int i = 0; i < kShieldFacings; ++i) {
        systems[i] = SystemFeature(ship->shieldFacings[i]);
    }
    // These follow the six facings at offsets 6 to 12; reordering the list would pair the systems
    // with other weights.
    const Resource* const named[] = {ship->impulse,  ship->warp, ship->auxiliary,    ship->lifeSupport,
                                     ship->scanners, ship->hull, ship->damageControl};
    for (int i = 0; i < static_cast<int>(sizeof named / sizeof named[0]); ++i) {
        systems[kShieldFacings + i] = SystemFeature(named[i]);
    }
}

}  // namespace

double ShipLearningFeatures(Ship* own, Ship* target, int32_t count, const double* weights, double* features)
{
    if (count < ShipLearningPlan::kFeatures) {
        // Reading 75 weights from a shorter array would run past it.
        debug_print("Wrong # params for FncTarget (%d)\n", count);
        return 0.0;
    }
    if (own == nullptr || target == nullptr || weights == nullptr) {
        return 0.0;
    }
    double f[ShipLearningPlan::kFeatures] = {};
    ShipSystemFeatures(own, f + kOwnWeapons, f + kOwnSystems);
    ShipSystemFeatures(target, f + kTargetWeapons, f + kTargetSystems);
    RShipAI* agent = GetShipAI(own);
    f[kFacing + 0] = agent->FacingMePlusZ(target);
    f[kFacing + 1] = agent->FacingMeMinusZ(target);
    f[kFacing + 2] = agent->FacingMePlusY(target);
    f[kFacing + 3] = agent->FacingMeMinusY(target);
    f[kFacing + 4] = agent->FacingMePlusX(target);
    f[kFacing + 5] = agent->FacingMeMinusX(target);
    f[kLogDistance] = agent->LogDistanceTo(target);
    f[kOwnPower] = GetPowerOutputFraction(own);
    f[kTargetPower] = GetPowerOutputFraction(target);
    double sum = 0.0;
    // Weights beyond the 75th are ignored. The buffer is filled only here, so the early returns
    // above leave it untouched.
    for (int i = 0; i < ShipLearningPlan::kFeatures; ++i) {
        sum += weights[i] * f[i];
        if (features != nullptr) {
            features[i] = f[i];
        }
    }
    return sum;
}

ShipLearningPlan::ShipLearningPlan(const char* name, int32_t type, RIA* agent)
    : LearningPlan(name, type, agent, kFeatures, kFeatures)
{
}

bool ShipLearningPlan::Ships(Ship*& own, Ship*& target) const
{
    const RShipAI* agent = static_cast<const RShipAI*>(agent_);
    own = agent != nullptr ? agent->ship : nullptr;
    target = agent != nullptr ? agent->target : nullptr;
    // The flags2 read comes last, after the liveness test has passed. Both pointers are written
    // even when the answer is false, so callers go by the result.
    return own != nullptr && shipIsAlive(target) != 0 && (target->flags2 & kShip2Hulk) == 0;
}

double ShipLearningPlan::RewardEstimate()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!Ships(own, target)) {
        return 0.0;
    }
    const double* weights = RewardWeights();
    return weights != nullptr ? ShipLearningFeatures(own, target, nReward_, weights, rewardFeatures_) : 0.0;
}

double ShipLearningPlan::HarmEstimate()
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (!Ships(own, target)) {
        return 0.0;
    }
    const double* weights = HarmWeights();
    return weights != nullptr ? ShipLearningFeatures(own, target, nHarm_, weights, harmFeatures_) : 0.0;
}

// Without a usable pair the sum keeps its old value, even on start, and the own ship's tally needs
// a target too. Start replaces the sum with the first worth: worths of 30 then 20 give 30, then
// 50.
void ShipLearningPlan::Tally(double& sum, bool ownShip, bool start) const
{
    Ship* own = nullptr;
    Ship* target = nullptr;
    if (Ships(own, target)) {
        const double worth = ShipDamageWorth(ownShip ? own : target);
        sum = start ? worth : sum + worth;
    }
}

void ShipLearningPlan::StartReward()
{
    Tally(rewardAccumulated_, false, true);
}

void ShipLearningPlan::AccumulateReward()
{
    Tally(rewardAccumulated_, false, false);
}

void ShipLearningPlan::StartHarm()
{
    Tally(harmAccumulated_, true, true);
}

void ShipLearningPlan::AccumulateHarm()
{
    Tally(harmAccumulated_, true, false);
}
