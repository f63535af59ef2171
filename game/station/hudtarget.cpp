#include "game/station/hudtarget.h"

#include "game/ai/plans/perception.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "game/station/hud_timers.h"

namespace {

constexpr uint32_t kShowPip = 0x80000;
constexpr uint32_t kPipRegion = 0x80000;
constexpr uint32_t kPipRegionLarge = 0x100000;
constexpr int kBoreSight = 1;
constexpr int kFarRange = 4;

// The region the target picture goes into this frame, or null when the HUD shows none.
const InterfaceRegion* pipRegion()
{
    Ship* player = shipGetPlayer();
    if (player == nullptr || (player->flags2 & kShip2GunneryView) != 0 || (shipGetDisplayFlags() & kShowPip) == 0) {
        return nullptr;
    }
    Ship* target = player->targetKind == 1 ? player->targetShip : nullptr;
    if (target == nullptr || hudScannersBlind(player) != 0) {
        return nullptr;
    }
    const double level = (target->flags2 & kShip2Celestial) != 0 ? 0.5 : GetSensorLevel(player, target, 0);
    if (level < 0.5) {
        return nullptr;
    }
    const bool large = player->radarStyle != kBoreSight || player->scanRange == kFarRange;
    return shipFindInterfaceRegion(player, large ? kPipRegionLarge : kPipRegion);
}

}  // namespace

void hudGetPipBox(int* x, int* y, int* w, int* h)
{
    // The box sits inside the region's frame: 25 pixels in at the sides, 4 at top and bottom.
    const InterfaceRegion* region = pipRegion();
    const int box[4] = {region != nullptr ? region->x + 25 : 0, region != nullptr ? region->y + 4 : 0,
                        region != nullptr ? region->w - 50 : 0, region != nullptr ? region->h - 8 : 0};
    int* const out[] = {x, y, w, h};
    for (int i = 0; i < 4; ++i) {
        if (out[i] != nullptr) {
            *out[i] = box[i];
        }
    }
}
