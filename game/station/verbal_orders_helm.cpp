// Helm and tactical orders of the verbal menus: warp, impulse speeds, matching the target's speed,
// emergency manoeuvres, the standing orders, cloak, tractor beam, the gunnery chair and the
// targeting orders. They keep no state of their own: everything lives in the player's ship.
#include "game/station/verbal_orders.h"

#include "engine/object.h"
#include "game/ai/core/rcommands.h"
#include "game/ai/core/rorders_combat.h"
#include "game/ai/core/rorders_warp.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/plans/perception.h"
#include "game/base/clock.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/ship/tractor.h"
#include "game/space/galaxy.h"
#include "game/space/location.h"
#include "game/space/warp.h"
#include "game/station/helm.h"
#include "game/station/hud.h"
#include "game/station/hud_reports.h"
#include "game/station/nav.h"
#include "game/station/verbal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr uint32_t kBoreSight = 0x2000;  // weapon bank flag: fire along the bore, not at the target

// The player's ship when its target is a ship, else null.
Ship* playerWithShipTarget()
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr || ship->targetKind != kTargetShip || ship->targetShip == nullptr) {
        return nullptr;
    }
    return ship;
}

// The helmsman's terrain warning comes this long (frame clock) after the warp order.
constexpr uint32_t kTerrainReportDelayMs = 3000;

// Notes on the ship what a warp order is about to change, the focus and Warp's power, unless an
// earlier order's note waits still: the warp's pre-warp check gives it back if it refuses the warp.
void noteWarpLoan(Ship* ship)
{
    Resource* warp = ship->warp;
    if (warp == nullptr || ship->warpLoan != 0) {
        return;
    }
    const bool on = (warp->flags & kResOn) != 0 || warp->pendingActivation != nullptr;
    ship->warpLoan = on ? 2 : 1;
    ship->warpLoanOutput = resourceGetDesiredOutput(warp);
    ship->warpLoanFocus = ship->focus;
}

// Warp gets at least the power the factor needs, and the factor is set.
void powerWarpFor(Ship* ship, double factor)
{
    const double needed = warpSpeedAtFactor(ship, factor);
    if (Resource* warp = ship->warp; warp != nullptr && resourceGetCurrentPower(warp) < needed) {
        resourceActivate(warp);
        resourceSetDesiredOutput(warp, static_cast<float>(needed));
    }
    warpSetFactor(ship, factor);
}

bool isWarping(const Ship* ship)
{
    return (ship->flags & kShipWarpDrive) != 0 || (ship->flags2 & kShip2WarpTransit) != 0;
}

// The AI helmsman of a helm standing order: evasive, follow the target, or none.
void startHelmsman(Ship* ship, int32_t order)
{
    switch (order) {
    case 0:
        HelmsmanEvasiveManeuvers(ship);
        break;
    case 1:
        HelmsmanFollowTarget(ship);
        break;
    case 2:
        ShipAIOrder(ship, "off", 0, nullptr);
        break;
    default:
        break;
    }
}

// The plan of the AI helmsman of a standing order flying the ship (in the gunnery chair, or
// pursuing the target on the captain's order), null when none flies it. While one flies, the
// ship's speed is the Impulse power's, not a commanded speed.
const char* flyingHelmsman(Ship* ship)
{
    constexpr uint32_t kFlying = kShipAIOn | kShipAIFlies;
    const char* plan = (ship->aiFlags & kFlying) == kFlying ? GetShipAIPlanName(ship) : nullptr;
    return plan != nullptr && std::strncmp(plan, "Helmsman", 8) == 0 ? plan : nullptr;
}

bool helmsmanPursues(Ship* ship)
{
    const char* plan = flyingHelmsman(ship);
    return plan != nullptr && std::strcmp(plan, "HelmsmanFollowTargetPlan") == 0;
}

// The captain has the helm again: the helmsman lets go where the ship is, at the speed it makes
// and no longer turning (unlike the AI's "off", which stops the ship dead).
void helmBackToCaptain(Ship* ship)
{
    ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    for (float& rate : ship->angularVelocity) {
        rate = 0.0f;
    }
}

void reportIfNoTarget(const Ship* ship)
{
    if (ship->targetKind == 0) {
        debugPrintf("There are no targets available in this system.\n");
    }
}

// Centre distance less both model radii (negative when they overlap); far beyond any real
// distance without models.
double surfaceGap(const Ship* a, const Ship* b)
{
    if (a->model == nullptr || b->model == nullptr) {
        return std::ldexp(1.0, 52);
    }
    const double dx = static_cast<double>(a->model->position.x) - b->model->position.x;
    const double dy = static_cast<double>(a->model->position.y) - b->model->position.y;
    const double dz = static_cast<double>(a->model->position.z) - b->model->position.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) - a->model->radius - b->model->radius;
}

// The screen rectangle of the last frame (left, top, right, bottom) holds the screen centre;
// a rectangle that only touches it does not.
bool coversScreenCentre(const Ship* ship)
{
    const int32_t* r = ship->screenRect;
    return r[0] < 320 && 320 < r[2] && r[1] < 240 && 240 < r[3];
}

}  // namespace

void verbalWarpAtFactor(int32_t factor)
{
    const int32_t index = hudRememberedDestination();
    debugPrintf("We want to go to index %d, at factor %d\n", index, factor);
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    noteWarpLoan(ship);
    shipSetFocusResource(ship, ship->warp, 0);
    const NavObjective* destination = navSystemObjectiveAt(navObjectives(ship), index);
    if (destination == nullptr) {
        return;
    }
    powerWarpFor(ship, factor);
    const char* name = destination->systemName != nullptr ? destination->systemName : destination->text;
    int quadrant[3];
    int sector[3];
    int system[3];
    if (name == nullptr || spaceGetPositionByName(name, quadrant, sector, system) == 0) {
        return;
    }
    const QVSystem* record = spaceFindSystem(sector, system);
    helmWarnOfTerrain(ship, kTerrainReportDelayMs);
    helmWarpToSystem(ship, record, quadrant, sector, system);
    verbalSetAcknowledgement("vhelm01");
}

void verbalWarpToTarget(int32_t)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    noteWarpLoan(ship);
    shipSetFocusResource(ship, ship->warp, 0);
    powerWarpFor(ship, 1.0);
    helmWarnOfTerrain(ship, kTerrainReportDelayMs);
    OrderWarpToTargetInSameSystem(ship);
    verbalSetAcknowledgement("vhelm01");
}

void verbalImpulseSpeed(int32_t percent)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    Resource* impulse = ship->impulse;
    if (percent != 0 && impulse != nullptr) {
        shipSetFocusResource(ship, impulse, 0);
    }
    const float speed = static_cast<float>(percent) * ship->maxVelocity * 0.01f;
    if (impulse != nullptr) {
        const float needed = static_cast<float>(shipImpulsePowerFor(ship, std::fabs(speed)));
        if (resourceGetDesiredOutput(impulse) < needed) {
            resourceActivate(impulse);
            resourceSetDesiredOutput(impulse, needed);
        } else if (flyingHelmsman(ship) != nullptr) {
            // The helmsman flies as fast as Impulse's output allows and overwrites the commanded
            // speed every frame: a slower order reaches him only as less power.
            resourceSetDesiredOutput(impulse, needed);
        }
    }
    ship->velocity[2] = speed;
    switch (percent) {
    case 100:
        verbalSetAcknowledgement("vhelm02");
        break;
    case 75:
        verbalSetAcknowledgement("vhelm03");
        break;
    case 50:
        verbalSetAcknowledgement("vhelm04");
        break;
    case 25:
        verbalSetAcknowledgement("vhelm05");
        break;
    case 0:
        verbalSetAcknowledgement("vhelm06");
        break;
    case -25:
        verbalSetAcknowledgement("vhelm07");
        break;
    case -50:
        verbalSetAcknowledgement("vhelm08");
        break;
    default:
        break;
    }
}

void verbalMatchSpeed(int32_t)
{
    Ship* ship = playerWithShipTarget();
    if (ship == nullptr) {
        return;
    }
    Ship* target = ship->targetShip;
    const double level = GetSensorLevel(ship, target, 0);
    float speed = target->speed;
    // A target seen poorly is matched only roughly: the error grows to 0.05 of its full impulse
    // either way as the sensor level falls to 0.
    if (level < 0.1) {
        const float e = static_cast<float>(0.1 - level);
        const float r = randomFloat(e);
        speed += (r - e / 2.0f) * target->maxVelocity;
    }
    ship->velocity[2] = speed < ship->maxVelocity ? speed : ship->maxVelocity;
    verbalSetAcknowledgement("vhelm09");
}

void verbalEmergencyManeuver(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    switch (argument) {
    case 1:
        shipSetHitTimer(ship);
        verbalSetAcknowledgement("vhelm10");
        break;
    case 2:
        ShipAIOrder(ship, "EStop", 0, nullptr);
        verbalSetAcknowledgement("vhelm11");
        break;
    case 3:
        ShipAIOrder(ship, "EReverse", 0, nullptr);
        verbalSetAcknowledgement("vhelm12");
        break;
    default:
        break;
    }
}

void verbalHelmStandingOrder(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    ship->helmOrder = argument;
    if (argument < 0 || argument > 2) {
        return;
    }
    static constexpr const char* kClips[3] = {"vhelm13", "vhelm14", "vhelm15"};
    if ((ship->flags2 & kShip2GunneryView) != 0) {
        startHelmsman(ship, argument);
        verbalSetAcknowledgement(kClips[argument]);
        return;
    }
    // Outside the gunnery chair the captain flies the ship, and the order waits until the chair
    // is taken, except the pursuit: the helmsman takes the ship after the target at once (the
    // impulse orders then set his speed), and the other two orders give the helm back.
    if (isWarping(ship)) {
        return;
    }
    if (argument == 1) {
        if (HelmsmanFollowTarget(ship) != 0) {
            verbalSetAcknowledgement(kClips[1]);
        }
    } else if (helmsmanPursues(ship)) {
        helmBackToCaptain(ship);
        if (argument == 2) {
            verbalSetAcknowledgement(kClips[2]);
        }
    }
}

void verbalHelmByHand(Ship* ship)
{
    if (ship != nullptr && (ship->flags2 & kShip2GunneryView) == 0 && helmsmanPursues(ship)) {
        helmBackToCaptain(ship);
    }
}

void verbalFireStandingOrder(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    ship->fireMode = argument;
    switch (argument) {
    case 0:
        GunnerFireAtAnyEnemy(ship);
        verbalSetAcknowledgement("vweap29");
        break;
    case 1:
        GunnerFireAtMyTargetOnly(ship);
        verbalSetAcknowledgement("vweap30");
        break;
    case 2:
        GunnerCeaseFire(ship);
        verbalSetAcknowledgement("vweap31");
        break;
    default:
        break;
    }
}

void verbalGunneryChair(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    verbalSetAcknowledgement("vweap20");
    if (argument == 0) {
        ship->flags2 &= ~kShip2GunneryView;
        if (!isWarping(ship)) {
            ShipAIOrder(ship, "off", 0, nullptr);
        }
    } else if (argument == 1) {
        ship->flags2 |= kShip2GunneryView;
        if (!isWarping(ship)) {
            startHelmsman(ship, ship->helmOrder);
        }
    }
}

void verbalCloak(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    if (argument == 0) {
        if (ship->cloak != nullptr) {
            shipSetFocusResource(ship, ship->cloak, 0);
            resourceUse(ship->cloak);
        }
        verbalSetAcknowledgement("vweap12");
    } else if (argument == 1) {
        shipDecloak(ship, 0);
        verbalSetAcknowledgement("vweap13");
    }
}

void verbalTractorBeam(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    tractorEngage(ship, nullptr);
    verbalSetAcknowledgement(argument == 0 ? "vweap18" : "vweap19");
}

void verbalTargetInReticle(int32_t)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    const int32_t savedList = ship->targetingMode;
    ship->targetingMode = 0;
    Ship* found = nullptr;
    double best = std::ldexp(1.0, 52);
    for (Ship* other = shipNext(nullptr); other != nullptr; other = shipNext(other)) {
        if (other == ship || shipIsAlive(other) == 0 || strcasecmp(other->name, "external camera") == 0 ||
            spaceIsCurrentSystem(other->quadrant, other->sector, other->system) == 0 ||
            shipCanSee(ship, other) == 0 || !coversScreenCentre(other)) {
            continue;
        }
        const double gap = surfaceGap(ship, other);
        if (gap < best) {
            best = gap;
            found = other;
        }
    }
    if (found != nullptr) {
        debugPrintf("Intersected with ship %s\n", found->name);
        shipSetTarget(ship, found, kTargetShip);
        if (ship->targetKind == kTargetShip) {
            ship->targetTime = timeGetSystemSeconds();
        }
        shipLockTarget(ship);
    } else {
        debugPrintf("Did not intersect with a ship.\n");
    }
    ship->targetingMode = savedList;
}

void verbalLockTarget(int32_t argument)
{
    Ship* ship = playerWithShipTarget();
    if (ship == nullptr) {
        return;
    }
    if (argument == 1) {
        shipLockTarget(ship);
        verbalSetAcknowledgement("vweap28");
    } else if (argument == 0) {
        shipUnlockTarget(ship);
    }
}

void verbalTargetNearestEnemy(int32_t)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    const int32_t savedList = ship->targetingMode;
    ship->targetingMode = 1;
    shipTargetNearestEnemy(ship);
    reportIfNoTarget(ship);
    ship->targetingMode = savedList;
    if (hudGetAutoTargeting() != 0) {
        shipUnlockTarget(ship);
    } else {
        shipLockTarget(ship);
    }
}

void verbalTargetNext(int32_t)
{
    Ship* ship = shipGetPlayer();
    if (ship != nullptr) {
        shipTargetNext(ship);
        reportIfNoTarget(ship);
    }
}

void verbalTargetPrevious(int32_t)
{
    Ship* ship = shipGetPlayer();
    if (ship != nullptr) {
        shipTargetPrev(ship);
        reportIfNoTarget(ship);
    }
}

void verbalTargetNone(int32_t)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr) {
        return;
    }
    // Clearing a target tells the other machines; no target means nothing to tell.
    shipSetTarget(ship, nullptr, 0);
    ship->lockedTarget = nullptr;
    ship->targetTime = timeGetSystemSeconds();
}

void verbalSubsystemTarget(int32_t argument)
{
    Ship* ship = playerWithShipTarget();
    if (ship == nullptr || argument < 0 || argument > 9) {
        return;
    }
    if (argument == 0) {
        shipSetSubtarget(ship, nullptr, 0);
        return;
    }
    struct System {
        Resource* (*find)(Ship* target);
        const char* clip;
    };
    static constexpr System kSystems[9] = {
        {[](Ship* t) { return t->communications; }, "vweap24"},
        {[](Ship* t) { return t->warp; }, "vweap22"},
        {[](Ship* t) { return t->impulse; }, "vweap23"},
        {[](Ship* t) { return t->sensors; }, "vweap25"},
        {[](Ship* t) { return t->tractorBeam; }, "vweap26"},
        {[](Ship* t) { return t->weaponBanks[0]; }, "vweap27"},
        {[](Ship* t) { return t->weaponBanks[1]; }, "vweap27"},
        {[](Ship* t) { return t->weaponBanks[2]; }, "vweap27"},
        {[](Ship* t) { return t->weaponBanks[4]; }, "vweap27"},
    };
    const System& entry = kSystems[argument - 1];
    if (Resource* system = entry.find(ship->targetShip); system != nullptr) {
        shipSetSubtarget(ship, system, 1);
    }
    verbalSetAcknowledgement(entry.clip);
}

void verbalBodyPartTarget(int32_t argument)
{
    Ship* ship = playerWithShipTarget();
    if (ship == nullptr) {
        return;
    }
    Resource* parts = ship->targetShip->planetTargets;
    if (parts != nullptr && argument >= 0 && argument < parts->numResources) {
        shipSetSubtarget(ship, parts->subresources[argument], 1);
    }
}

void verbalTargetingMode(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship == nullptr || (argument != 1 && argument != 2)) {
        return;
    }
    for (WeaponBank& bank : ship->banks) {
        if (argument == 2) {
            bank.flags |= kBoreSight;
        } else {
            bank.flags &= ~kBoreSight;
        }
    }
    verbalSetAcknowledgement("vweap21");
}

void verbalTargetingList(int32_t argument)
{
    Ship* ship = shipGetPlayer();
    if (ship != nullptr) {
        ship->targetingMode = argument;
    }
}

int verbalTargetingIsAuto(Ship* ship)
{
    if (ship != nullptr) {
        for (const WeaponBank& bank : ship->banks) {
            if ((bank.flags & kBoreSight) != 0) {
                return 0;
            }
        }
    }
    return 1;
}
