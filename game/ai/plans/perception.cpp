/*
 * Answers sensor questions about a pair of ships: whether one sees the other, at what level, and
 * what scanner power sight would take. CanSeeShip and GetSensorLevel go through the observer's
 * agent to its perception record, so both answer from the same per-frame state.
 * GetSensorPowerNeededToSee reads the ships directly instead, summing what helps and hinders sight
 * and dividing by the distance falloff. The falloff curve and its inverse use the same tuning
 * values, so a change to one formula must be matched in the other.
 */
#include "game/ai/plans/perception.h"

#include <algorithm>
#include <cmath>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/perceivedship.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ai/targeting/resparams.h"
#include "game/qvnet/session.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/space/space.h"

namespace {

// The player's ship names the ships it perceives at least this well.
constexpr double kIdentifyLevel = 0.75;

}  // namespace

int CanSeeShip(Ship* observer, Ship* ship)
{
    if (observer == nullptr || ship == nullptr) {
        return 0;
    }
    // The exact comparison with 0 holds because the record reports exactly 0 while the ship is
    // seen, not a small remainder.
    return GetShipAI(observer)->GetPerception(ship)->GetTimeSinceSeen() == 0.0 ? 1 : 0;
}

double GetSensorLevel(Ship* observer, Ship* observed, int friendlyView)
{
    if (observer == nullptr) {
        return 0.0;
    }
    if (observed == observer || observed == nullptr) {
        return observer->scanners != nullptr ? resourceGetOutputHigh(observer->scanners) : 0.0;
    }
    // Answered before the record is looked up, so asking about a dead ship refreshes nothing.
    if (shipIsAlive(observed) == 0) {
        return -100.0;
    }
    RShipAI* agent = GetShipAI(observer);
    RPerceivedShip* record = agent->GetPerception(observed);
    // All three conditions must hold: a friendly view outside a network game, or of another team,
    // still counts the cloak.
    const bool skipCloak = friendlyView != 0 && netIsMultiplayer() != 0 && observer->team == observed->team;
    double level = record->GetEffectiveSensorLevel(skipCloak);
    // Raises but never lowers: 0.3 becomes 1.0 while 1.4 stays. It comes before the identify test,
    // so the player also identifies a cloaking ship that is not hostile.
    if ((observed->flags & kShipCloakStates) != 0 && level < 1.0 && agent->IsHostile(observed) == 0) {
        level = 1.0;
    }
    if (observer == shipGetPlayer() && level >= kIdentifyLevel) {
        observed->flags |= kShipIdentified;
    }
    return level;
}

double GetSensorPowerNeededToSee(Ship* observer, Ship* observed)
{
    // A null observer ends up with null scanners and leaves below, before its flags are read.
    const Resource* scanners = observer != nullptr ? observer->scanners : nullptr;
    if (scanners == nullptr || (scanners->flags & kResDestroyed) != 0) {
        return 0.0;
    }
    if (shipIsAlive(observed) == 0 ||
        ((observer->flags & kShipCloaked) != 0 && (observer->flags2 & kShip2CloakBlinds) != 0)) {
        return resourceGetPowerLow(scanners);
    }
    const RResourceTuning& tuning = ResourceTuning();
    double needed = tuning.MinimumSensorLevelForSeeingShips;
    if (observed->tractorTarget != nullptr || observed->tractoredBy != nullptr) {
        needed -= tuning.SensorBoostForSeeingTractoredShips;
    }
    if (observed->damageVisibility > 0.0f) {
        needed -= observed->damageVisibility;
    }
    const Resource* cloak = observed->cloak;
    // Both bits must be set; a cloak with just one of them adds no penalty.
    if (cloak != nullptr && (cloak->flags & (kResOperational | kResOnline)) == (kResOperational | kResOnline)) {
        needed += CloakSensorPenalty(observed->timeCloaked);
    }
    needed += (observed->ecm != nullptr ? resourceGetOutput(observed->ecm) : 0.0) +
              spaceGetTerrainEffectValue(observed, nullptr, kTerrainECM) +
              spaceGetTerrainEffectValue(observer, nullptr, kTerrainSensorPenalty);
    const double falloff = SensorFalloff(tuning, SensorDistance(observer, observed));
    // A falloff of nothing (a far level of 0) asks for no power rather than a division by 0.
    if (falloff == 0.0) {
        return 0.0;
    }
    // Distance multiplies scanner output by the falloff, so dividing undoes it: a needed level of
    // 0.6 at a falloff of 0.5 takes an output of 1.2.
    return resourcePowerForOutput(scanners, static_cast<float>(needed / falloff)) + 0.001;
}

double SensorFalloff(const RResourceTuning& t, double d)
{
    if (d <= t.ScannerDist0) {
        return 1.0;
    }
    if (d >= t.ScannerDist2) {
        return t.ScannerFloor;
    }
    // The log term over ScannerLnV is the share of the drop already used up. With a floor of 0.2
    // and half the drop used, the level is 0.2 + 0.5 * 0.8 = 0.6.
    return t.ScannerFloor + (1.0 - std::log((d - t.ScannerDist0) * t.ScannerK + 1.0) / t.ScannerLnV) *
                                (1.0 - t.ScannerFloor);
}

double DistanceForSensorFalloff(const RResourceTuning& t, double level)
{
    if (level > 1.0) {
        return -1.0;
    }
    if (level == 1.0) {
        return t.ScannerDist0;
    }
    if (level < t.ScannerFloor) {
        return 1e30;
    }
    // Undoes the curve: level 0.6 over a floor of 0.2 gives 0.4 / 0.8 = 0.5. A floor of 1 cannot
    // divide by 0 here, because the earlier returns then take every level.
    const double fraction = (level - t.ScannerFloor) / (1.0 - t.ScannerFloor);
    return t.ScannerDist0 + (std::exp(t.ScannerLnV * (1.0 - fraction)) - 1.0) / t.ScannerK;
}

double DistanceForSensorFalloff(double level)
{
    return DistanceForSensorFalloff(ResourceTuning(), level);
}

double SensorDistance(const Ship* observer, const Ship* observed)
{
    double nearest = ShipCentreDistanceSquared(observer, observed);
    // A ship sees with its launched probes too (only a ship with a Probe system has any); the walk
    // ends when it comes round to the first probe again.
    if (observer != nullptr && observed != nullptr) {
        Ship* looker = const_cast<Ship*>(observer);
        Ship* first = shipNextProbe(looker, nullptr);
        // A null from shipNextProbe also ends the walk, and a lone probe is measured once. Squared
        // distances are compared so that one root at the end is enough.
        for (Ship* probe = first; probe != nullptr;) {
            nearest = std::min(nearest, ShipCentreDistanceSquared(probe, observed));
            probe = shipNextProbe(looker, probe);
            if (probe == first) {
                break;
            }
        }
    }
    return std::sqrt(nearest);
}

double SensorFalloffBetweenShips(const Ship* observer, const Ship* observed)
{
    return SensorFalloff(ResourceTuning(), SensorDistance(observer, observed));
}

double CloakSensorPenalty(double secondsCloaked)
{
    // The slope meets the cap without a jump: 1.2625 * 4 = 5.05, and 2 seconds give 2.525.
    return secondsCloaked >= 4.0 ? 5.05 : 1.2625 * secondsCloaked;
}
