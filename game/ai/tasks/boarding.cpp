/*
 * Steers a boarding action by looking at the ships afresh on each execution and answering RUNNING,
 * SUCCEEDED or FAILED. The processes keep nothing between executions: what one step starts, a
 * later one sees through the marine counts and the party list of the target. The acting steps set
 * the sabotage list and the ship's target before they start the marines, since the beaming goes to
 * whatever ship is targeted at that time. The steps that watch a party share FindOwnParty and
 * differ in the test they hand it.
 */
#include "game/ai/tasks/boarding.h"

#include <algorithm>

#include "game/ai/core/rshipai.h"
#include "game/ai/plans/perception.h"
#include "game/ai/targeting/resparams.h"
#include "game/ai/tasks/procvars.h"
#include "game/ai/tasks/shiptests.h"
#include "game/ship/resource.h"
#include "game/ship/resource/marines.h"
#include "game/ship/resource/people.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/ship/stock_callbacks.h"
#include "zwk/debug.h"

namespace {

// The one result of boardingCheck that SucceedWhenTransportable accepts; any other value keeps it
// waiting.
constexpr int kBoardingClear = 4;
constexpr int kMarineGroup = 1;
constexpr int kPartyRetrievable = kPeopleWounded;
// Stands for no limit but is a finite number, so a difference of two such ranges is 0 and not NaN.
constexpr double kUnbounded = 1e30;

int MarinesOnBoard(Ship* ship)
{
    return shipGetPeople(ship, kMarineGroup, kPeopleHealthy);
}

// The first party of the own ship aboard the target that passes the test, or none.
template <class Test>
const BoardingParty* FindOwnParty(const Ship* own, const Ship* target, Test test)
{
    // Either ship may be missing, so callers can hand over ProcessShip and InputShip results
    // unchecked.
    if (own == nullptr || target == nullptr) {
        return nullptr;
    }
    // The list hangs on the target, and an entry counts only when its ship is the own one. The
    // first match ends the walk, so one fitting party is enough even if others of the own ship
    // fail the test.
    for (const BoardingParty* party = shipGetBoardingParties(target); party != nullptr; party = party->next) {
        if (party->ship == own && test(*party)) {
            return party;
        }
    }
    return nullptr;
}

}  // namespace

void ShipEnsureTarget(Ship* ship, Ship* target)
{
    if (ship == nullptr) {
        return;
    }
    // Kind and pointer must both match before the call is skipped. That lets
    // SucceedWhenDoneBoarding ask on every step without setting the same target again.
    if (ship->targetKind != kTargetShip || ship->targetShip != target) {
        shipSetTarget(ship, target, kTargetShip);
    }
}

double TransporterRangeAtPower(Ship* ship, Ship* target, double power)
{
    // A power of exactly 0 passes this test; what the Scanners give at 0 then decides the range.
    if (ship == nullptr || ship->scanners == nullptr || power < 0.0) {
        return 0.0;
    }
    const double scanners = resourceOutputAtPower(ship->scanners, static_cast<float>(power));
    // Scanners that give nothing at this power reach nothing; the quotient below would be 0/0 or
    // infinite and a NaN range would end up in the ship's commanded position.
    if (!(scanners > 0.0)) {
        // Written as a negated comparison so that a NaN output is turned away too, which scanners
        // <= 0.0 would let through.
        return 0.0;
    }
    const RResourceTuning& tuning = ResourceTuning();
    // With no target, or a target without ECM, only the transporter threshold has to be met.
    const double ecm = target != nullptr && target->ecm != nullptr ? target->ecm->output : 0.0;
    // The share of the Scanners' output that must survive the distance. With ECM 10, a threshold
    // of 20 and an output of 100, f is 0.3, and the range is the distance at which the falloff has
    // dropped to 0.3.
    const double f = (ecm + tuning.SensorThresholdForTransporters) / scanners;
    // The falloff does not sink below the floor, so a smaller share is met at any distance. This
    // test and the next keep the argument of DistanceForSensorFalloff between the floor and 1.
    if (f < tuning.ScannerFloor) {
        return kUnbounded;
    }
    // More than the full output would be needed, so even a target at distance 0 is out of reach.
    if (f > 1.0) {
        return 0.0;
    }
    return DistanceForSensorFalloff(tuning, f);
}

SucceedWhenFacingShieldDown::SucceedWhenFacingShieldDown(RRSVar* target)
    : RProcess("SucceedWhenFacingShieldDown", nullptr, new RRSVarList(target), nullptr, nullptr)
{
}

int16_t SucceedWhenFacingShieldDown::Execute()
{
    // The own ship goes first and the ship whose shield is judged second; swapping them would ask
    // about the own shield.
    return IsFacingShieldUp(ProcessShip(this), InputShip(this, 0)) != 0 ? RUNNING : SUCCEEDED;
}

SucceedWhenFacingShieldUp::SucceedWhenFacingShieldUp(RRSVar* target)
    : RProcess("SucceedWhenFacingShieldUp", nullptr, new RRSVarList(target), nullptr, nullptr)
{
}

int16_t SucceedWhenFacingShieldUp::Execute()
{
    return IsFacingShieldUp(ProcessShip(this), InputShip(this, 0)) != 0 ? SUCCEEDED : RUNNING;
}

LowerFacingShield::LowerFacingShield(RRSVar* target)
    : RProcess("LowerFacingShield", nullptr, new RRSVarList(target), nullptr, nullptr)
{
}

int16_t LowerFacingShield::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* target = InputShip(this, 0);
    if (own != nullptr && target != nullptr) {
        // The ships go in the opposite order to the shield tests above, because here the facing
        // wanted belongs to the own ship. If either ship is missing nothing is lowered, yet the
        // step still succeeds.
        resourceDeactivate(shipFacingShield(target, own), 0);
    }
    return SUCCEEDED;
}

RInTransporterRange::RInTransporterRange(RRSVar* target)
    : RProcess("RInTransporterRange", nullptr, new RRSVarList(target), nullptr, nullptr)
{
}

int16_t RInTransporterRange::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* target = InputShip(this, 0);
    // A missing ship means waiting, not failure, so whatever runs this process has to end it by
    // other means.
    if (own == nullptr || target == nullptr) {
        return RUNNING;
    }
    // Uses the same threshold as TransporterRangeAtPower: there it predicts a distance, here it is
    // checked against the present sensor level. A level equal to the threshold is enough.
    return GetSensorLevel(own, target, 0) >= ResourceTuning().SensorThresholdForTransporters ? SUCCEEDED : RUNNING;
}

SucceedWhenTransportable::SucceedWhenTransportable(RRSVar* target)
    : RProcess("SucceedWhenTransportable", nullptr, new RRSVarList(target), nullptr, nullptr)
{
}

int16_t SucceedWhenTransportable::Execute()
{
    return boardingCheck(InputShip(this, 0), ProcessShip(this), nullptr) == kBoardingClear ? SUCCEEDED : RUNNING;
}

GetTransporterRange::GetTransporterRange(RRSVar* target, RRSVar* range)
    : RProcess("GetTransporterRange", nullptr, new RRSVarList(target), new RRSVarList(range), nullptr)
{
}

int16_t GetTransporterRange::Execute()
{
    Ship* own = ProcessShip(this);
    double range = 0.0;
    if (own != nullptr) {
        const Resource* transporter = own->transporter;
        // An idle transporter is rated at its low setting instead of at nothing: low 2 and current
        // 0 give 2, low 2 and current 5 give 5. Without a transporter the power is 0.
        const double power = transporter != nullptr
                                 ? std::max(resourceGetPowerLow(transporter), resourceGetCurrentPower(transporter))
                                 : 0.0;
        range = TransporterRangeAtPower(own, InputShip(this, 0), power);
    }
    // Written on every path, so a ship without a usable transporter leaves 0 here and not the
    // range of an earlier frame.
    OutputDouble(this, 0, range);
    return RUNNING;
}

StartBoarding::StartBoarding(RRSVar* target, RRSVar* system, RRSVar* capture)
    : RProcess("StartBoarding", nullptr, new RRSVarList(target, system, capture), nullptr, nullptr)
{
}

int16_t StartBoarding::Execute()
{
    Ship* own = ProcessShip(this);
    Ship* target = InputShip(this, 0);
    // All of this is tested before the sabotage list or the target is touched, so a refusal here
    // changes nothing on the own ship.
    if (own == nullptr || target == nullptr || shipIsAlive(target) == 0 || IsShipIgnoredByAI(target) != 0) {
        return FAILED;
    }
    debug_print("(A) nmarines %d on %s\n", MarinesOnBoard(own), own->name);
    // Input 1 is a system of the target; read it as such only when the target owns it.
    const RRSVar* systemCell = Inputs()->Slot(1);
    const Resource* system = systemCell != nullptr && systemCell->type == RRSVar::kObject
                                 ? static_cast<Resource*>(systemCell->value.p)
                                 : nullptr;
    // A system of some other ship is passed over and the capture flag decides instead. With
    // neither a fitting system nor the flag, the sabotage list stays as it was.
    if (system != nullptr && system->ship == target) {
        const char* names[] = {system->name};
        shipSetSabotageTargets(own, names, 1);
    } else if (InputInt(this, 2) != 0) {
        // A capture is ordered as sabotage of the Bridge, so without one there is nothing to name
        // and the step fails before any marine leaves.
        if (target->bridge == nullptr) {
            debug_print("WARNING - %s trying to capture ship %s without bridge resource!\n", own->name, target->name);
            return FAILED;
        }
        const char* names[] = {target->bridge->name};
        shipSetSabotageTargets(own, names, 1);
    }
    // With no healthy marines n is 0; the start is still called and the step still succeeds.
    const int n = MarinesOnBoard(own);
    debug_print("Trying to board %d marines from %s to %s\n", n, own->name, target->name);
    // The transporter beams to the ship's own target, which the fire control may have pointed at
    // another enemy meanwhile: the marines must go to the ship being boarded.
    ShipEnsureTarget(own, target);
    marinesStartBoarding(own->security, n);
    return SUCCEEDED;
}

SucceedWhenAllOfBoardingPartyOnTargetShip::SucceedWhenAllOfBoardingPartyOnTargetShip(RRSVar* target)
    : RProcess("SucceedWhenAllOfBoardingPartyOnTargetShip", nullptr, new RRSVarList(target), nullptr, nullptr)
{
}

int16_t SucceedWhenAllOfBoardingPartyOnTargetShip::Execute()
{
    Ship* own = ProcessShip(this);
    const bool aboard = FindOwnParty(own, InputShip(this, 0), [](const BoardingParty&) { return true; }) != nullptr;
    // Both halves are needed: an empty marine count alone also fits a ship that never had marines.
    // A party found also proves that own is not null, so the count is read only after that.
    if (aboard && MarinesOnBoard(own) == 0) {
        return SUCCEEDED;
    }
    if (own != nullptr) {
        debug_print("(B) nmarines %d on %s\n", MarinesOnBoard(own), own->name);
    }
    return RUNNING;
}

SucceedWhenDoneBoarding::SucceedWhenDoneBoarding(RRSVar* target)
    : RProcess("SucceedWhenDoneBoarding", nullptr, new RRSVarList(target), nullptr, nullptr)
{
}

int16_t SucceedWhenDoneBoarding::Execute()
{
    Ship* own = ProcessShip(this);
    // May stand before the null test because ShipEnsureTarget ignores a missing ship. It runs on
    // each step so that a start further down goes to the right ship.
    ShipEnsureTarget(own, InputShip(this, 0));
    if (own == nullptr || own->security == nullptr) {
        return FAILED;
    }
    const BoardingParty* record = shipGetMarineRecord(own);
    // A missing record counts as 0 and so ends the step with success. Past that test n is not 0,
    // which means the record exists and can be read without another check.
    const int n = record != nullptr ? PeopleGetQuantity(record->group, kPeopleHealthy) : 0;
    if (n == 0) {
        return SUCCEEDED;
    }
    // A new start restarts the transport's delay, so while a step is pending it is left to run:
    // restarting it every frame would never let a marine across.
    if (record->transportEvent == nullptr) {
        marinesStartBoarding(own->security, n);
    }
    return RUNNING;
}

SucceedWhenBoardingPartyDone::SucceedWhenBoardingPartyDone(RRSVar* target)
    : RProcess("SucceedWhenBoardingPartyDone", nullptr, new RRSVarList(target), nullptr, nullptr)
{
}

int16_t SucceedWhenBoardingPartyDone::Execute()
{
    const auto done = [](const BoardingParty& party) { return (party.flags & kPartyTargetsEmpty) != 0; };
    // With no party of the own ship aboard, FindOwnParty returns null and the process keeps
    // waiting.
    return FindOwnParty(ProcessShip(this), InputShip(this, 0), done) != nullptr ? SUCCEEDED : RUNNING;
}

SucceedWhenBoardingPartyKilled::SucceedWhenBoardingPartyKilled(RRSVar* target)
    : RProcess("SucceedWhenBoardingPartyKilled", nullptr, new RRSVarList(target), nullptr, nullptr)
{
}

int16_t SucceedWhenBoardingPartyKilled::Execute()
{
    const auto killed = [](const BoardingParty& party) {
        return PeopleGetQuantity(party.group, kPartyRetrievable) == 0;
    };
    // A party that has no record on the target is not reported as killed; the process stays
    // RUNNING until a record exists whose count is 0.
    return FindOwnParty(ProcessShip(this), InputShip(this, 0), killed) != nullptr ? SUCCEEDED : RUNNING;
}

RetrieveBoardingParty::RetrieveBoardingParty(RRSVar* target)
    : RProcess("RetrieveBoardingParty", nullptr, new RRSVarList(target), nullptr, nullptr)
{
}

int16_t RetrieveBoardingParty::Execute()
{
    Ship* own = ProcessShip(this);
    if (own != nullptr) {
        // Sets the target even if it is already the same ship, unlike ShipEnsureTarget, and does
        // so before the recall starts.
        shipSetTarget(own, InputShip(this, 0), kTargetShip);
        marinesStartRecall(own->security);
    }
    return SUCCEEDED;
}

SetTargetShip::SetTargetShip(RRSVar* ship) : RProcess("SetTargetShip", nullptr, new RRSVarList(ship), nullptr, nullptr)
{
}

int16_t SetTargetShip::Execute()
{
    // Works through the agent and not through the ship's own target. Without an agent nothing is
    // recorded and the step succeeds all the same.
    if (RShipAI* agent = ProcessAgent(this)) {
        agent->SetTargetQuiet(InputShip(this, 0));
    }
    return SUCCEEDED;
}
