// The bookkeeping of a warp: control, consent, power, the cruise between star systems, the
// arrival notice and the clean-up.
#include "game/ai/targeting/warpprocs.h"

#include <algorithm>
#include <cmath>

#include "engine/object.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/motion/rmotion.h"
#include "game/ai/plans/helmsmanplans.h"
#include "game/ai/targeting/warp_internal.h"
#include "game/ai/targeting/warpflight.h"
#include "game/ai/targeting/warpstate.h"
#include "game/ai/tasks/procvars.h"
#include "game/base/clock.h"
#include "game/base/keymap.h"
#include "game/qvnet/boardmsg.h"
#include "game/qvnet/netboard.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_controls.h"
#include "game/ship/ship_draw.h"
#include "game/ship/ship_services.h"
#include "game/ship/ship_target.h"
#include "game/ship/tractor.h"
#include "game/sound/soundfx.h"
#include "game/space/warp.h"
#include "game/station/letterbox.h"
#include "game/station/station.h"
#include "zwk/debug.h"

using namespace warpops;

namespace {

constexpr int kEffectWarpDecel = 26;
constexpr double kArrivalShort = 800000.0;   // the cruise ends this far short of the arrival point
constexpr double kSystemHalfSize = 67108864.0;  // 2^26: placements stay within this cube
// The bit of flags2 that WarpCleanup tests to tell whether the helm order may keep the AI flying
// the player's ship.
constexpr uint32_t kHelmAutopilot2 = kShip2GunneryView;

RVector Galactic(const float* v)
{
    return RVector(v[0], v[1], v[2]);
}

// The galactic travel direction; the ship's nose when the two positions coincide (a cruise to the
// same star system would otherwise have no direction at all).
RVector CruiseDirection(const Ship* ship)
{
    // The difference is taken in doubles. During a cruise the position moves toward the
    // destination, so the vector shortens with each step and only its direction is of use here.
    const RVector d = Galactic(ship->warpGalacticDestination) - Galactic(ship->warpGalacticPosition);
    if (RVector::Length(d) > 0.0) {
        return RVector::Normalized(d);
    }
    return ship->model != nullptr ? ShipOrientation(ship).GetColumn(2) : RVector(0.0, 0.0, 1.0);
}

// Pulls A back along the line from the origin-side point G toward A until it lies within the cube.
RVector ClipToSystem(const RVector& G, const RVector& A)
{
    // t is the share of the way from G to A that can be kept; the axis that leaves the cube
    // soonest decides it.
    double t = 1.0;
    const double a[3] = {A.x, A.y, A.z};
    const double g[3] = {G.x, G.y, G.z};
    for (int i = 0; i < 3; ++i) {
        const double limit = a[i] > kSystemHalfSize ? kSystemHalfSize : a[i] < -kSystemHalfSize ? -kSystemHalfSize : a[i];
        if (limit != a[i] && a[i] != g[i]) {
            // With G at 0 and A at 134217728 on one axis, the share is 67108864 / 134217728 = 0.5.
            // The max turns a negative share, which arises when G lies beyond the same face and A
            // farther out still, into 0. An axis where A equals G is skipped, as it would divide
            // by zero.
            t = std::min(t, std::max(0.0, (limit - g[i]) / (a[i] - g[i])));
        }
    }
    // One share scales all three axes, so the point stays on the line through G and A. The clamps
    // afterwards catch what scaling cannot mend: a G that is itself outside the cube, or an axis
    // that was skipped.
    RVector out = G + (A - G) * t;
    out.x = std::clamp(out.x, -kSystemHalfSize, kSystemHalfSize);
    out.y = std::clamp(out.y, -kSystemHalfSize, kSystemHalfSize);
    out.z = std::clamp(out.z, -kSystemHalfSize, kSystemHalfSize);
    return out;
}

// Shared by the normal end and the destructor of WarpCleanup, so it has to cope with a ship that
// has no Warp system. The marks go in either case.
void StopWarpAndClearMarks(Ship* ship)
{
    if (ship->warp != nullptr) {
        resourceStopUse(ship->warp, 0);
    }
    shipSetFlags(ship, 0, kWarpControl | kWarpingOut | kWarpArriving, kWarpHook2 | kWarpTravel2 | kWarpTravelBegun2);
}

}  // namespace

RVector WarpArrivalEntryPoint(const RVector& arrival, const RVector& u, const RVector& galacticDestination,
                              bool begunByTravel)
{
    // An arrival at the origin with u = (0, 0, 1) gives z = -800000, or -799000 for a warp begun
    // by travel. The extra 1000 is added after the clip, so the cube does not bound it.
    RVector A = ClipToSystem(galacticDestination, arrival - u * kArrivalShort);
    if (begunByTravel) {
        A = A + u * 1000.0;
    }
    return A;
}

// ---- WarpAIInit ----

WarpAIInit::WarpAIInit() : RProcess("WarpAIInit", nullptr, nullptr, nullptr, nullptr) {}

// The already-warping test comes before any change, so a refusal leaves the marks and the tractor
// beam as they were.
int16_t WarpAIInit::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr) {
        return FAILED;
    }
    debug_print("WARPAIINIT CALLED FOR %s", own->name);
    if (IsShipWarping(own) != 0) {
        return FAILED;
    }
    shipSetFlags(own, 1, kWarpControl, kWarpHook2);
    // A held ship does not go along into the warp.
    if (own->tractorTarget != nullptr) {
        tractorRelease(own);
    }
    return SUCCEEDED;
}

// ---- IsPlayerShip ----

IsPlayerShip::IsPlayerShip(RRSVar* isPlayer)
    : RProcess("IsPlayerShip", nullptr, nullptr, new RRSVarList(isPlayer), nullptr)
{
}

int16_t IsPlayerShip::Execute()
{
    Ship* own = ProcessShip(this);
    // Without the null test, a missing ship would count as the player's whenever there is no
    // player ship either, as the two nulls compare equal.
    OutputInt(this, 0, own != nullptr && own == shipGetPlayer() ? 1 : 0);
    return SUCCEEDED;
}

// ---- CheckWithScriptsBeforeWarping ----

CheckWithScriptsBeforeWarping::CheckWithScriptsBeforeWarping()
    : RProcess("CheckWithScriptsBeforeWarping", nullptr, nullptr, nullptr, nullptr)
{
}

// A nonzero answer is consent. A missing ship counts as a refusal.
int16_t CheckWithScriptsBeforeWarping::Execute()
{
    Ship* own = ProcessShip(this);
    return own != nullptr && warpPreWarpCheck(own) != 0 ? SUCCEEDED : FAILED;
}

// ---- SetNonPlayerWarpPower ----

SetNonPlayerWarpPower::SetNonPlayerWarpPower(RRSVar* isPlayer)
    : RProcess("SetNonPlayerWarpPower", nullptr, new RRSVarList(isPlayer), nullptr, nullptr)
{
}

// Never reports an end of its own, so whatever runs it has to end it. The early return leaves
// started_ alone, so the single attempt waits for the first step on which a computer ship with a
// Warp system is found.
int16_t SetNonPlayerWarpPower::Execute()
{
    Ship* own = ProcessShip(this);
    if (InputInt(this, 0) != 0 || own == nullptr || own->warp == nullptr) {
        return RUNNING;
    }
    if (!started_) {
        started_ = true;
        // The attempt is spent even when the system is off: switching it on later does not put it
        // to use from here.
        if ((own->warp->flags & kResOn) != 0) {
            resourceUse(own->warp);
        }
    }
    return RUNNING;
}

// ---- ResetPlayerShip ----

ResetPlayerShip::ResetPlayerShip(RRSVar* isPlayer)
    : RProcess("ResetPlayerShip", nullptr, new RRSVarList(isPlayer), nullptr, nullptr)
{
}

// Goes by the input and does not ask shipGetPlayer, which would miss a ship that has stopped being
// the player's since the input was set.
int16_t ResetPlayerShip::Execute()
{
    Ship* own = ProcessShip(this);
    if (own != nullptr && InputInt(this, 0) != 0) {
        shipSetPlayer(own);
        shipShowBridgeScreenDefault(own);
    }
    return SUCCEEDED;
}

// ---- InterSystemWarpCruise ----

InterSystemWarpCruise::InterSystemWarpCruise()
    : RProcess("InterSystemWarpCruise", nullptr, nullptr, nullptr, nullptr)
{
}

// The first step records the clocks, the rate and the travel time and moves nothing; later steps
// advance the galactic position by wall time; the step that reaches duration_ places the ship in
// the new system. warpGalacticDestination and warpPosition must be set before the first step.
int16_t InterSystemWarpCruise::Execute()
{
    Ship* own = ProcessShip(this);
    if (own == nullptr || own->model == nullptr) {
        return FAILED;
    }
    const double tg = timeGetGameSeconds();
    const double tw = timeGetSystemSeconds();
    const bool player = own == shipGetPlayer();
    if (!started_) {
        started_ = true;
        startGame_ = lastGame_ = tg;
        startWall_ = lastWall_ = tw;
        if (player) {
            shipSelectScreen(own, "Mainview");
            shipShowBridgeScreen(own, nullptr);
            warpBegin();
        }
        shipMarkWarpArrival(own);
        netSendWarpPhase(own, 1);
        own->warpStartTime = static_cast<float>(tg);
        shipSetFlags(own, 1, kWarpInvulnerable, kWarpHook2 | kWarpTravel2);
        // A crossing of 6 galactic units gives 2 units a second. Within one star system the rate
        // may be 0, and the cruise still lasts its full duration.
        rate_ = RVector::Length(Galactic(own->warpGalacticDestination) - Galactic(own->warpGalacticPosition)) /
                duration_;
        if (player) {
            int quadrant[3];
            int sector[3];
            int system[3];
            warpSplitCoordinates(own->warpGalacticDestination, quadrant, sector, system);
            // Taken at the start because GetWarpTravelTime measures from the ship's quadrant,
            // sector and system, which must still name the place it is leaving.
            travelTime_ = GetWarpTravelTime(own, quadrant, sector, system);
        }
        return RUNNING;
    }
    // Must be read before the position is set to the destination below: once the two coincide,
    // CruiseDirection falls back to the nose, and u also decides the entry point and the facing.
    const RVector u = CruiseDirection(own);
    // At 2 units a second, a step of 0.05 wall seconds moves the ship 0.1 units.
    const RVector now = Galactic(own->warpGalacticPosition) + u * (rate_ * (tw - lastWall_));
    now.ToFloats(own->warpGalacticPosition);
    if (tw - startWall_ < duration_) {
        lastGame_ = tg;
        lastWall_ = tw;
        return RUNNING;
    }

    // The last step seldom ends exactly on the duration, so the destination is copied in to remove
    // overshoot and rounding.
    for (int i = 0; i < 3; ++i) {
        own->warpGalacticPosition[i] = own->warpGalacticDestination[i];
    }
    if (player) {
        warpEnd();
        // Counted from the start of the cruise, not from now, so game time that ran during it is
        // not added on top: a start at 1000 with 280800 seconds of travel gives 281800.
        timeSetGameClock(startGame_ + travelTime_);
    }
    // The travel mark in the second flag word stays until the end of this step, so IsShipInWarp
    // remains true for a live ship between this clearing and the setting of the arriving mark.
    shipSetFlags(own, 0, kWarpControl | kWarpingOut, 0);
    int quadrant[3];
    int sector[3];
    int system[3];
    warpSplitCoordinates(own->warpGalacticDestination, quadrant, sector, system);
    shipSetGalaxyPosition(own, quadrant, sector, system);

    RVector arrival;
    arrival.FromFloats(own->warpPosition);
    // The begun-by-travel mark is read here and cleared at the end of the step, so that clearing
    // cannot move up.
    const RVector A = WarpArrivalEntryPoint(arrival, u, Galactic(own->warpGalacticDestination),
                                            (own->flags2 & kWarpTravelBegun2) != 0);
    // Saved before the ship is moved, as the held ship's offset is measured from it.
    const RVector old = ShipPosition(own);
    RMatrix facing = RMatrix::Identity();
    PointAxisZAlong(facing, u);
    facing.ToFloats(&own->model->orientation.m[0][0]);
    shipSetPosition(own, static_cast<float>(A.x), static_cast<float>(A.y), static_cast<float>(A.z));

    // A held ship keeps its world offset from the ship towing it.
    if (Ship* held = own->tractorTarget; held != nullptr && held->model != nullptr) {
        // With the ship going from (100, 0, 0) to (0, 0, -800000), a held ship at (100, 0, -500)
        // goes to (0, 0, -800500). The offset is not turned with the new facing.
        const RVector at = A + (ShipPosition(held) - old);
        shipSetPosition(held, static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
        shipSetGalaxyPosition(held, quadrant, sector, system);
    }

    shipSetFlags(own, 1, kWarpArriving, 0);
    if (player) {
        shipSelectScreen(own, "Fullview");
        letterboxStop();
        if (stationScreenIsUp() != 0) {
            shipShowBridgeScreen(own, nullptr);
        } else {
            shipShowBridgeScreenDefault(own);
        }
        keyEnableGameKeys(0);
    }
    sfxPlayOnObject(own, 9, kEffectWarpDecel, 1);
    netSendShipWarpEvent(own, 1);
    // Invulnerability ends only once the ship is placed. The arriving mark and the warp hook are
    // left set for the steps that follow; WarpCleanup clears both.
    shipSetFlags(own, 0, kWarpInvulnerable, kWarpTravel2 | kWarpTravelBegun2);
    return SUCCEEDED;
}

// ---- AfterWarpin ----

AfterWarpin::AfterWarpin() : RProcess("AfterWarpin", nullptr, nullptr, nullptr, nullptr) {}

// A missing ship is no failure here: there is nobody to give notice for, and the sequence goes on.
int16_t AfterWarpin::Execute()
{
    if (Ship* own = ProcessShip(this)) {
        debug_print("AFTERWARPIN CALLED FOR %s", own->name);
        warpCompleteCallback(own);
    }
    return SUCCEEDED;
}

// ---- WarpCleanup ----

WarpCleanup::WarpCleanup(RRSVar* isPlayer, RRSVar* stopAfter)
    : RProcess("WarpCleanup", nullptr, new RRSVarList(isPlayer, stopAfter), nullptr, nullptr)
{
}

// A finished run is left out because Execute has already done this, and the ship could by now
// carry the marks of a newer warp.
WarpCleanup::~WarpCleanup()
{
    // An abandoned warp never leaves the ship marked as warping.
    if (State() != SUCCEEDED && State() != FAILED) {
        if (Ship* own = ProcessShip(this)) {
            StopWarpAndClearMarks(own);
        }
    }
}

// The drive and marks come first, whatever the inputs. Stop-after is looked at only for a ship
// that is not the player's; with neither input set, the AI flags and the motion stay as they are.
int16_t WarpCleanup::Execute()
{
    Ship* own = ProcessShip(this);
    RShipAI* agent = ProcessAgent(this);
    if (own == nullptr || agent == nullptr) {
        return SUCCEEDED;
    }
    StopWarpAndClearMarks(own);
    if (InputInt(this, 0) != 0) {
        shipSetPlayer(own);
        shipShowBridgeScreenDefault(own);
        letterboxStop();
        if ((own->flags2 & kHelmAutopilot2) != 0) {
            // Order 0 hands over to an evasive plan, order 1 to a follow plan if there is a ship
            // to follow, and order 2 turns the AI off. Other values leave the AI flags alone.
            switch (own->helmOrder) {
            case 0:
                agent->SendPlannerMessage(7, 0, new HelmsmanEvasiveManeuversPlan(agent));
                break;
            case 1: {
                // The kind is checked before the cast, since the target may be some other sort of
                // object. Without a ship to follow, the AI goes off as for order 2.
                Ship* target = shipGetTarget(own) != nullptr && own->targetKind == kTargetShip
                                   ? static_cast<Ship*>(shipGetTarget(own))
                                   : nullptr;
                if (target != nullptr) {
                    agent->AddPlan(new HelmsmanFollowTargetPlan(agent, target));
                } else {
                    ClearShipAIFlags(own, kShipAIOn | kShipAIFlies);
                }
                break;
            }
            case 2:
                ClearShipAIFlags(own, kShipAIOn | kShipAIFlies);
                break;
            default:
                break;
            }
        } else {
            ClearShipAIFlags(own, kShipAIOn | kShipAIFlies);
        }
    } else if (InputInt(this, 1) != 0) {
        // At rest where the warp left it: the turn command and the turn go too, or the ship, its AI
        // off, would go on turning away from what it was left facing.
        for (int i = 0; i < 3; ++i) {
            own->velocity[i] = 0.0f;
            own->angularVelocity[i] = 0.0f;
            own->currentAngularVelocity[i] = 0.0f;
        }
        ClearShipAIFlags(own, kShipAIOn | kShipAIFlies);
    }
    // The breaks above leave only the switch, so every ending with a ship and an agent reaches
    // these resets of the turn state.
    own->warpTurnTimer = 0.0;
    agent->flags &= ~RShipAI::kFastTurn;
    return SUCCEEDED;
}

// ---- SucceedIfTargetShipWarpsToSameSystem_ElseFail ----

SucceedIfTargetShipWarpsToSameSystem_ElseFail::SucceedIfTargetShipWarpsToSameSystem_ElseFail(RRSVar* target)
    : RProcess("SucceedIfTargetShipWarpsToSameSystem_ElseFail", nullptr, new RRSVarList(target), nullptr, nullptr)
{
}

// A missing ship or target counts as not warping elsewhere, so only a known departure to another
// system fails.
int16_t SucceedIfTargetShipWarpsToSameSystem_ElseFail::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* target = InputShip(this, 0);
    if (own == nullptr || target == nullptr) {
        return SUCCEEDED;
    }
    return IsShipWarpingElsewhere(own, target) != 0 ? FAILED : SUCCEEDED;
}
