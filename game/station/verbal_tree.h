// The verbal-order menu tree: one static Menu per heading, shared by every path that reaches it,
// rewritten in place by the preparation handlers (verbal_prepare.h) each time a submenu is
// entered. verbalTreeReset puts every menu back as it was built (tests, a new game).
#pragma once

#include "game/station/verbal_menu.h"

extern Menu verbalTopMenu;

extern Menu verbalEngineerMenu;
extern Menu verbalPowerDamageControlMenu;
extern Menu verbalPowerSecurityMenu;
extern Menu verbalPowerTransporterMenu;
extern Menu verbalPowerSensorsMenu;
extern Menu verbalPowerEcmMenu;
extern Menu verbalTractorControlMenu;
extern Menu verbalPowerAllocationMenu;
extern Menu verbalRepairPriorityMenu;

extern Menu verbalHelmMenu;
extern Menu verbalImpulseSpeedMenu;
extern Menu verbalEmergencyManeuverMenu;
extern Menu verbalHelmStandingOrdersMenu;
// Each destination of the out-system warp list leads here.
extern Menu verbalWarpFactorMenu;

extern Menu verbalCommMenu;
extern Menu verbalOrderEscortMenu;
extern Menu verbalEscortOrdersMenu;
extern Menu verbalSquadronMenu;

extern Menu verbalSecurityMenu;
extern Menu verbalBeamAwayMenu;
extern Menu verbalBoardingObjectivesMenu;
extern Menu verbalEngineObjectivesMenu;

extern Menu verbalMedicalMenu;
extern Menu verbalSickBayMenu;

extern Menu verbalScienceMenu;
extern Menu verbalSensorRangeMenu;
extern Menu verbalVisualMenu;
extern Menu verbalSensorModeMenu;

extern Menu verbalWeaponsMenu;
extern Menu verbalShieldsControlMenu;
extern Menu verbalShieldLevelsMenu;
extern Menu verbalWeaponsControlMenu;
extern Menu verbalMountGroupsMenu;
extern Menu verbalMountLevelsMenu;
extern Menu verbalTargetingModeMenu;

extern Menu verbalTargetMenu;
extern Menu verbalSubsystemMenu;
extern Menu verbalTargetStandingOrdersMenu;
extern Menu verbalTargetingListMenu;

extern Menu verbalStationMenu;

// The display menus, which no item of the tree leads to, and the preparation of "HUD Options"
// (the switches that are on are marked current).
extern Menu verbalDisplayMenu;
extern Menu verbalHudOptionsMenu;
extern Menu verbalHudColorsMenu;
extern Menu verbalMoreOptionsMenu;
extern Menu verbalHudStaticMenu;
extern Menu verbalRadarStaticMenu;
void verbalPrepareHudOptions(int32_t argument);

void verbalTreeReset();
