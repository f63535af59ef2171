#include "game/ai/plans/photonai.h"

#include "game/ship/shot.h"

// Without the steering plan no agent exists: shots keep a null agent and fly straight.
void CreatePhotonAI(Shot*, Ship*, WeaponMount*) {}

int UpdatePhotonAI(Shot* shot)
{
    return shot != nullptr ? 1 : 0;
}

void DeleteShotPhotonAI(Shot* shot)
{
    if (shot != nullptr) {
        shot->guidance = nullptr;
    }
}

Ship* PhotonAITarget(const RPhotonAI*)
{
    return nullptr;
}

void photonAIForgetShip(Ship*) {}

void photonAIFreeAll() {}
