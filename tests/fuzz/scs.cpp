// libFuzzer target: arbitrary bytes as a bridge screen file (".scs"), read as the ship loader reads
// it, then the screen entered and left as the bridge shows it. Lines of any length and any items
// must be refused or read as far as they go; names stay within their fields, a region without area
// has no buffer, movie groups hold the movies they count, and entering a screen with no window
// places no region.
// Fuzz layers: host zwk engine game/base game/shell game/scene game/space game/space/gascloud game/ship game/ship/resource game/ai game/ai/core game/ai/motion game/ai/tasks game/ai/plans game/ai/targeting game/sound mve acm game/script game/ui game/station game/qvnet
#include "game/ship/bridge_interface.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "tests/fuzz/loose_file.h"

#include <cstdint>
#include <cstring>

namespace {

void Check(const BridgeScreen* s)
{
    if (s == nullptr || std::strlen(s->name) > 31 || std::strlen(s->picture) > 31 || s->regionCount < 0 ||
        s->animationCount < 0 || s->movieGroupCount < 0 || s->hotSpotCount < 0) {
        __builtin_trap();
    }
    for (int i = 0; i < s->regionCount; ++i) {
        const InterfaceRegion& r = s->regions[i];
        if (std::strlen(r.name) > 15 || (r.buffer != nullptr) != (r.w > 0 && r.h > 0) || r.screenAddress != nullptr ||
            r.optionCount < 0 || (r.optionCount > 0 && (r.options == nullptr || r.optionNames == nullptr))) {
            __builtin_trap();
        }
    }
    for (int i = 0; i < s->animationCount; ++i) {
        if (std::strlen(s->animations[i].name) > 15 || s->animations[i].button != nullptr) {
            __builtin_trap();
        }
    }
    for (int i = 0; i < s->movieGroupCount; ++i) {
        const BridgeMovieGroup& g = s->movieGroups[i];
        if (std::strlen(g.name) > 15 || g.movieCount < 0 || (g.movieCount > 0 && g.movies == nullptr) ||
            g.playing != -1) {
            __builtin_trap();
        }
        for (int k = 0; k < g.movieCount; ++k) {
            if (g.movies[k] == nullptr) {
                __builtin_trap();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfile::put("screen.scs", data, size)) {
        return 0;
    }
    Ship* ship = shipNew();
    if (ship == nullptr) {
        return 0;
    }
    shipLoadScreenFile(ship, "Main", "screen.scs");
    if (ship->ownScreens.count < 1) {
        __builtin_trap();
    }
    for (int i = 0; i < ship->ownScreens.count; ++i) {
        auto* screen = static_cast<BridgeScreen*>(ship->ownScreens.screens[i]);
        Check(screen);
        shipEnterScreen(screen);
        shipLeaveScreen(screen);
        Check(screen);
    }
    shipFreeAll();
    shipReleaseFreed();
    return 0;
}
