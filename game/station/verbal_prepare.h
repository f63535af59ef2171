// The preparation handlers of the verbal-order menus: each runs as the player enters its submenu
// and adapts the static menus (verbal_tree.h) to the player's ship as it is now: items made
// available or greyed, labels and arguments rewritten, the setting in force marked, and for the
// officers the one who will answer. They read the player's ship only; without one they change
// nothing but what needs no ship. Main thread only.
#pragma once

#include <cstdint>

// The officers of the top menu; each sets the answering officer.
void verbalPrepareEngineer(int32_t argument);
void verbalPrepareHelm(int32_t argument);
void verbalPrepareComm(int32_t argument);
void verbalPrepareSecurity(int32_t argument);
void verbalPrepareMedical(int32_t argument);
void verbalPrepareScience(int32_t argument);
void verbalPrepareWeapons(int32_t argument);
void verbalPrepareTarget(int32_t argument);
void verbalPrepareStation(int32_t argument);

// The power menus: the slot nearest the system's share of the total generation is marked.
void verbalPreparePowerDamageControl(int32_t argument);
void verbalPreparePowerSecurity(int32_t argument);
void verbalPreparePowerTransporter(int32_t argument);
void verbalPreparePowerSensors(int32_t argument);
void verbalPreparePowerEcm(int32_t argument);
void verbalPrepareTractorControl(int32_t argument);
void verbalPreparePowerAllocation(int32_t argument);
void verbalPrepareRepairPriority(int32_t argument);

void verbalPrepareOutSystem(int32_t argument);
void verbalPrepareInSystem(int32_t argument);
void verbalPrepareImpulseSpeed(int32_t argument);
void verbalPrepareHelmStandingOrders(int32_t argument);
void verbalPrepareTargetStandingOrders(int32_t argument);

void verbalPrepareOrderEscort(int32_t argument);
void verbalPrepareBeamAway(int32_t argument);
// argument = the marine count chosen, remembered for the boarding orders.
void verbalPrepareBoardingObjectives(int32_t argument);
void verbalPrepareEngineObjectives(int32_t argument);
void verbalPrepareSickBay(int32_t argument);

void verbalPrepareShieldsControl(int32_t argument);
// argument = the facing bit: 1 all, 2 fore, 4 aft, 8 port, 16 starboard, 32 dorsal, 64 ventral.
void verbalPrepareShieldLevels(int32_t argument);
void verbalPrepareWeaponsControl(int32_t argument);
// argument = the weapon class: 0 all, 1..4 banks 0, 1, 2 and 4; remembered.
void verbalPrepareMountGroups(int32_t argument);
// argument = the side group: 5 all banks, 6 fore, 7 aft, 8 port, 9 starboard, 10 port and
// starboard; remembered.
void verbalPrepareMountLevels(int32_t argument);
void verbalPrepareTargetingMode(int32_t argument);

void verbalPrepareSubsystem(int32_t argument);
void verbalPrepareTargetingList(int32_t argument);
void verbalPrepareSensorRange(int32_t argument);
void verbalPrepareVisual(int32_t argument);
void verbalPrepareSensorMode(int32_t argument);

