/*
 * Shows a star map in a window of its own. The start call creates the window and opens the map,
 * each tick redraws it, and the stop call closes it. They share the window slot, and a tick
 * selects that window only while it draws.
 */
#include "tools/showcase/starmap.h"

#include "game/ship/ship.h"
#include "game/space/starmap.h"
#include "game/ui/window.h"
#include "zwk/win.h"

#include <cstdio>

namespace {

constexpr int kX = 400;
constexpr int kY = 16;
constexpr int kSize = 224;
constexpr int kFlags = kStarmapSystemView | kStarmapGridX | kStarmapGridZ | kStarmapDropLines;

int g_slot = -1;

}  // namespace

void showcaseStarmapStart(Ship* warship)
{
    g_slot = windowCreate("starmap", kX, kY, kSize, kSize, 0, 0);
    const int previous = windowGetCurrent();
    if (g_slot < 0 || windowSelectIndex(g_slot) == 0) {
        std::fprintf(stderr, "showcase: no window for the star map\n");
        return;
    }
    starmapSetZoom(4.2f);
    starmapOpen(warship, 0, 0, kSize, kSize, nullptr);
    starmapSetViewDirection(0.0f, -0.55f, 1.0f);
    // The course goes on to the next system along x.
    if (warship != nullptr) {
        // Only x moves, within the same sector: a warship in system 2, 0, 5 gets its cursor at 3,
        // 0, 5.
        int system[3] = {warship->system[0] + 1, warship->system[1], warship->system[2]};
        starmapSetCursor(warship->sector, system);
        starmapSelectBody(2);
    }
    starmapSetSpin(1.0f, 0.0f);
    windowSelectIndex(previous);
}

void showcaseStarmapTick(Ship* warship)
{
    // A failed window selection at the start leaves a valid slot but no opened map, so the slot
    // alone is not enough.
    if (g_slot < 0 || starmapIsOpen() == 0) {
        return;
    }
    const int previous = windowGetCurrent();
    if (windowSelectIndex(g_slot) != 0) {
        starmapDraw(warship, kFlags);
        win_draw_window(windowGetId(g_slot));
    }
    windowSelectIndex(previous);
}

void showcaseStarmapStop(bool report)
{
    if (report && starmapIsOpen() != 0) {
        int icons = 0;
        int orbits = 0;
        starmapDrawnCounts(&icons, &orbits);
        std::printf("starmap: icons %d orbits %d\n", icons, orbits);
    }
    starmapClose();
    g_slot = -1;
}
