// The report pages and warp destination lists of the verbal-order menus: static nine-slot pages
// that the menu tree's items point at and that these fillers rewrite for the player's ship when
// the player opens them. Each filler runs as the handler of its menu item.
#pragma once

#include <cstdint>

struct Menu;

// The pages, in the order of hudReportPage's argument.
enum HudReportPageId : int {
    kHudPageDamage = 0,
    kHudPagePower,
    kHudPageCasualties,
    kHudPageSecurity,
    kHudPageObjectives,
    kHudPageOutSystem,
    kHudPageInSystem,
    kHudPageCount
};

// The page's static menu (never null for a valid id; null otherwise). Menu items point their
// submenu at it; the fillers below rewrite its slots in place.
Menu* hudReportPage(int which);

// Report fillers (the argument is ignored). Each clears the page first and leaves it empty when
// there is no player ship.
void hudReportDamage(int32_t argument);
void hudReportPower(int32_t argument);
void hudReportCasualties(int32_t argument);
void hudReportSecurity(int32_t argument);
void hudReportObjectives(int32_t argument);

// Fills the out-system destination list (the visible system objectives) and forgets the
// remembered destination. The destinations are left without a submenu: the menu tree, which owns
// the warp-factor menu, hangs it under each of them.
void hudListOutSystem(int32_t argument);
// The handler of each out-system destination: remembers its index for the warp-factor orders.
void hudRememberDestination(int32_t index);
// The remembered out-system destination index; -1 after the list was filled.
int32_t hudRememberedDestination();

// Fills the in-system destination list (the visible in-system objectives of the current system).
void hudListInSystem(int32_t argument);
// The order of each in-system destination: warps the player's ship there at factor 1.0.
void hudWarpInSystem(int32_t index);
