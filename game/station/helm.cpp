#include "game/station/helm.h"

#include "game/ai/core/rorders_warp.h"
#include "game/base/eventq.h"
#include "game/ship/ship.h"
#include "game/sound/soundfx.h"
#include "game/space/galaxy.h"
#include "game/space/space.h"

namespace {

constexpr int kSpeechCrewReport = 2;
constexpr int kSpeakerHelm = 16;

void report_terrain(void*)
{
    sfxQueueSpeech(kSpeechCrewReport, kSpeakerHelm, "helm05", nullptr, nullptr, -1.0f, 5.0f, 5, nullptr, 0);
}

}  // namespace

void helmWarpToSystem(Ship* ship, const QVSystem* record, const int quadrant[3], const int sector[3],
                      const int system[3])
{
    if (record == nullptr || record->warpInBody != -1) {
        WarpShipToPlanetInAnotherSystem(ship, quadrant, sector, system, record != nullptr ? record->warpInBody : -1);
        return;
    }
    const float* point = record->warpInOffset;
    if (point[0] == 0.0f && point[1] == 0.0f && point[2] == 0.0f) {
        WarpShipToPlanetInAnotherSystem(ship, quadrant, sector, system, -1);
        return;
    }
    WarpShipToLocationInAnotherSystem(ship, quadrant, sector, system, point[0], point[1], point[2]);
}

int helmWarnOfTerrain(Ship* ship, uint32_t delayMs)
{
    if (ship == nullptr || ship->warp == nullptr || spaceCheckTerrainEffect(ship->warp, 0) != 0) {
        return 0;
    }
    eventQueueAdd(report_terrain, nullptr, delayMs, __FILE__, __LINE__);
    return 1;
}
