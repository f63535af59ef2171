// AI lifetime: start and stop with the ship catalogue, the per-frame entries of the ship pass, the
// removal of agents with their ships, the difficulty level. The gunner orders are in rorders_combat.cpp.
#include "game/ai/core/rorders.h"

#include "game/ai/core/rconditions.h"
#include "game/ai/core/ria.h"
#include "game/ai/core/ria_memory.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/motion/rmath.h"
#include "game/ai/plans/photonai.h"
#include "game/ai/plans/squadron.h"
#include "game/ai/plans/waitplan.h"
#include "game/ai/ship_ais.h"
#include "game/ai/statbat.h"
#include "game/ai/targeting/attackinfo.h"
#include "game/ai/targeting/resparams.h"
#include "game/base/frame.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "zwk/debug.h"

namespace {

int g_difficulty = 0;
bool g_started = false;

// The flee and attack programs live as long as the ship's AI.
void FreeConditionPrograms(Ship* ship)
{
    FreeShipConditionPrograms(ship);
}

// Steps 1 to 4 of removing a live ship's agent.
void RemoveAgent(Ship* ship)
{
    RShipAI* agent = ship->ai;
    if ((agent->flags & RShipAI::kPrintNodeUsage) != 0 && agent->Planner()->Root() != nullptr) {
        agent->Planner()->Root()->PrintNodeUsage();
    }
    delete agent;
    ship->ai = nullptr;
    ClearShipAIFlags(ship, kShipAIOn | kShipAIFlies);
    FreeConditionPrograms(ship);
}

}  // namespace

void InitShipAIs()
{
    if (shipHasDeleteCallback(ShipAIDeleteCallback) == 0) {
        shipAddDeleteCallback(ShipAIDeleteCallback);
    }
    RandomUniform(-(mainGetFrameCount() & 0x40000000));
    g_started = true;
}

int UpdateShipAI(Ship* ship)
{
    if (ship == nullptr) {
        return 0;
    }
    if (ship->ai != nullptr && (ship->aiFlags & kShipAIOn) != 0) {
        // Plans replaced during the tick are reported once the tick is over.
        RShipAI::HoldPlanEnds();
        ship->ai->Think();
        RShipAI::ReleasePlanEnds();
        return 1;
    }
    if (ship == shipGetPlayer() && ship != shipGetObserver()) {
        RShipAI* agent = GetShipAI(ship);
        switch (ship->fireMode) {
        case 0:
            OrderGunnerFireAtAnyEnemy(agent);
            break;
        case 1:
            OrderGunnerFireAtMyTargetOnly(agent);
            break;
        case 2:
            OrderGunnerCeaseFire(agent);
            break;
        default:
            break;
        }
    }
    return 0;
}

void UpdateShipAIMotion(Ship* ship)
{
    if (ship != nullptr) {
        GetShipAI(ship)->UpdateMotion();
    }
}

void DeleteShipAI(Ship* ship)
{
    if (shipIsAlive(ship) == 0 || ship->ai == nullptr) {
        return;
    }
    RShipAI::HoldPlanEnds();
    RemoveAgent(ship);
    RShipAI::ReleasePlanEnds();
}

void ShipAIDeleteCallback(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // Scripts hear of ended plans only when every agent has let go of the ship.
    RShipAI::HoldPlanEnds();
    if (ship->ai != nullptr && shipIsAlive(ship) != 0) {
        RemoveAgent(ship);
    }
    FreeConditionPrograms(ship);
    DeletePhotonAIsTargeting(ship);
    squadronForgetShip(ship);
    statBattleForgetShip(ship);
    for (Ship* other = shipNext(nullptr); other != nullptr; other = shipNext(other)) {
        RShipAI* agent = other->ai;
        if (other == ship || agent == nullptr) {
            continue;
        }
        agent->RemovePerceptionsOf(ship);
        // The other designations are borrowed pointers too; a deleted ship must not be read.
        if (agent->escort == ship) {
            agent->SetEscort(nullptr);
        }
        if (agent->avoidShip == ship) {
            agent->SetAvoidShip(nullptr);
        }
        if (agent->enemyToKill == ship) {
            agent->enemyToKill = nullptr;
        }
        if (agent->ignoreCollisionsWith == ship) {
            agent->ignoreCollisionsWith = nullptr;
        }
        if (agent->target != ship) {
            continue;
        }
        if ((other->aiFlags & kShipAIFlies) != 0) {
            agent->SetTargetQuiet(nullptr);
            agent->attackPoint = nullptr;
            agent->AddPlan(new WaitPlan(agent));
        } else if (shipIsAlive(other) != 0) {
            RemoveAgent(other);
        } else {
            // A destroyed ship keeps its agent; it must still forget the deleted target.
            agent->SetTargetQuiet(nullptr);
            agent->attackPoint = nullptr;
        }
    }
    RShipAI::ReleasePlanEnds();
}

void ShipAIsLeaveSpace()
{
    RShipAI::DropPlanEnds();
    attackInfoFreeAll();
    RMemoryFile::SaveAll();
    RMemoryDirectory::FreeAll();
    DeleteAllPhotonAIs();
    squadronFreeAll();
    RMathReset();
    RandomUniform(0);
}

void ShutdownShipAIs()
{
    RShipAI::DropPlanEnds();
    RRSVar::ShutdownPool();
    attackInfoFreeAll();
    RMemoryFile::SaveAll();
    RMemoryDirectory::FreeAll();
    DeleteAllPhotonAIs();
    squadronFreeAll();
    if (const int32_t n = RProcess::LiveCount(); n != 0) {
        debug_print("#Processes left %d\n", n);
        RProcess::PrintAll();
    }
    if (const int32_t n = RRSVarList::ListCount(); n != 0) {
        debug_print("#RRSVarLists left %d\n", n);
    }
    if (const int32_t n = RPlan::LiveCount(); n != 0) {
        debug_print("#RPlans left %d\n", n);
        RPlan::PrintAll();
    }
    if (const int32_t n = RRSVar::InUseCount(); n != 0) {
        debug_print("#RRSVars left %d\n", n);
    }
    FreeDefaultResourceParameters();
    g_started = false;
}

int shipAIsStarted()
{
    return g_started ? 1 : 0;
}

int GetAIDifficulty()
{
    return g_difficulty;
}

int GetMaxAIDifficulty()
{
    return 2;
}

void SetAIDifficulty(int level)
{
    level = level < 0 ? 0 : (level > 2 ? 2 : level);
    if (level != g_difficulty) {
        g_difficulty = level;
        powerApplyDifficulty();
    }
}
