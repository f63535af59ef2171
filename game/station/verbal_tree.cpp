// The vocabulary of the verbal orders: every menu with its labels (stored as the crew reads
// them, spelling included), kinds, arguments and handlers. Preparation handlers rewrite these
// menus at run time; verbalTreeReset builds them afresh.
#include "game/station/verbal_tree.h"

#include "game/station/hud_reports.h"
#include "game/station/verbal_orders.h"
#include "game/station/verbal.h"
#include "game/station/verbal_prepare.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

// These globals form the tree of verbal orders, joined by plain pointers: an item leads to a child
// menu or a HUD report page, carries a handler, or both. The builders below fill them from tables,
// and verbalTreeReset runs all the builders. Several parents may share one child, so the handler
// run on entry receives the parent item's argument to tell which way the player came. Since the
// preparation handlers address items by position, the row order in the tables is part of the
// contract with them.
Menu verbalTopMenu;
Menu verbalEngineerMenu;
// Each system has a power menu of its own though the slots are alike, because the orders go to
// different handlers and each menu keeps its own mark.
Menu verbalPowerDamageControlMenu;
Menu verbalPowerSecurityMenu;
Menu verbalPowerTransporterMenu;
Menu verbalPowerSensorsMenu;
Menu verbalPowerEcmMenu;
Menu verbalTractorControlMenu;
Menu verbalPowerAllocationMenu;
Menu verbalRepairPriorityMenu;
Menu verbalHelmMenu;
Menu verbalImpulseSpeedMenu;
Menu verbalEmergencyManeuverMenu;
Menu verbalHelmStandingOrdersMenu;
// No table here points to it: verbalPrepareOutSystem links it to the destinations it lists.
Menu verbalWarpFactorMenu;
Menu verbalCommMenu;
Menu verbalOrderEscortMenu;
// Shared by the nine escort slots and by "Order All Escorts".
Menu verbalEscortOrdersMenu;
Menu verbalSquadronMenu;
Menu verbalSecurityMenu;
Menu verbalBeamAwayMenu;
// Shared by all the marine counts; the one chosen arrives as the argument of its preparation
// handler.
Menu verbalBoardingObjectivesMenu;
Menu verbalEngineObjectivesMenu;
Menu verbalMedicalMenu;
Menu verbalSickBayMenu;
Menu verbalScienceMenu;
Menu verbalSensorRangeMenu;
Menu verbalVisualMenu;
Menu verbalSensorModeMenu;
Menu verbalWeaponsMenu;
Menu verbalShieldsControlMenu;
// Shared by all seven facings, so its arguments are rewritten on each entry to name the facing.
Menu verbalShieldLevelsMenu;
Menu verbalWeaponsControlMenu;
// Shared by the five weapon classes, which is why the class chosen has to be remembered on entry.
Menu verbalMountGroupsMenu;
// Reached through any class and any side group; both are remembered on the way down, so the orders
// here carry the level alone.
Menu verbalMountLevelsMenu;
Menu verbalTargetingModeMenu;
Menu verbalTargetMenu;
// The table only gives it a first content; verbalPrepareSubsystem empties and refills it on each
// entry.
Menu verbalSubsystemMenu;
Menu verbalTargetStandingOrdersMenu;
Menu verbalTargetingListMenu;
Menu verbalStationMenu;
Menu verbalDisplayMenu;
Menu verbalHudOptionsMenu;
Menu verbalHudColorsMenu;
Menu verbalMoreOptionsMenu;
Menu verbalHudStaticMenu;
Menu verbalRadarStaticMenu;

namespace {

// One-letter names for the kinds keep each row of the tables on one line.
constexpr int32_t S = kMenuSubmenu;
constexpr int32_t O = kMenuOrder;
constexpr int32_t R = kMenuReport;
constexpr int32_t U = kMenuUnavailable;

// One slot as the tables list it; slots after the last listed stay empty.
struct Slot {
    // Copied into the item by set, so the text need not outlive the call.
    const char* label;
    int32_t kind;
    // What the number means is up to the handler: a percentage, a bit, a count, a class or just an
    // index.
    int32_t argument;
    // On an order it carries the order out; on a submenu it prepares the child menu and may be
    // null when there is nothing to adapt.
    MenuHandler handler;
    // Null for orders. Only the address is stored, so the child need not be filled yet.
    Menu* submenu;
};

// Replaces the menu as a whole: marks, greyed slots and labels written by the preparation handlers
// are gone afterwards. Parents keep pointing at the same object, so their links still hold.
void set(Menu& menu, std::initializer_list<Slot> slots)
{
    // Emptied first so that slots beyond the end of a shorter table do not keep what they held
    // before.
    menu = Menu{};
    int i = 0;
    for (const Slot& s : slots) {
        // The index is not checked, so a table must not list more rows than a menu has slots; the
        // longest ones here list nine.
        MenuItem& item = menu.items[i++];
        // Labels longer than the field are cut and still end with a zero.
        std::snprintf(item.label, sizeof item.label, "%s", s.label);
        item.kind = s.kind;
        // Derived from the kind, so that an unavailable row such as "Hail Fleet Commander" is
        // shown greyed from the start.
        item.displayState = s.kind == kMenuUnavailable ? kMenuGreyed : kMenuPlain;
        item.handler = s.handler;
        item.argument = s.argument;
        item.submenu = s.submenu;
    }
}

// The power menus share their slots: an order a level, for one system each.
void setPowerMenu(Menu& menu, MenuHandler order)
{
    set(menu, {
                  {"to Off", O, -1, order, nullptr},
                  {"to Minimum", O, 0, order, nullptr},
                  {"to 5% Total Ship Power", O, 5, order, nullptr},
                  {"to 10% Total Ship Power", O, 10, order, nullptr},
                  {"to 20% Total Ship Power", O, 20, order, nullptr},
                  {"to 30% Total Ship Power", O, 30, order, nullptr},
                  {"to 40% Total Ship Power", O, 40, order, nullptr},
                  {"to 50% Total Ship Power", O, 50, order, nullptr},
              });
}

// "Player Macro 1" ... for count macros, arguments 0 up.
void setMacroMenu(Menu& menu, int count, MenuHandler order)
{
    menu = Menu{};
    // The count must fit the menu's slots; those past it stay empty, so the four repair macros
    // leave the rest of that menu blank.
    for (int i = 0; i < count; ++i) {
        MenuItem& item = menu.items[i];
        // Only a first label: the preparation handlers replace it with the macro's name, or with
        // "<Undefined>", whenever the menu is entered.
        std::snprintf(item.label, sizeof item.label, "Player Macro %d", i + 1);
        item.kind = kMenuOrder;
        item.handler = order;
        // Counts from 0 while the label counts from 1: "Player Macro 3" passes 2.
        item.argument = i;
    }
}

// All nine entries are submenus with a preparation handler, so going through any of them refreshes
// the menu below it. The menus pointed to may still be empty at this point, as only their
// addresses are used.
void buildTop()
{
    set(verbalTopMenu, {
                           {"Engineer", S, 0, verbalPrepareEngineer, &verbalEngineerMenu},
                           {"Helm", S, 0, verbalPrepareHelm, &verbalHelmMenu},
                           {"Comm", S, 0, verbalPrepareComm, &verbalCommMenu},
                           {"Security", S, 0, verbalPrepareSecurity, &verbalSecurityMenu},
                           {"Medical", S, 0, verbalPrepareMedical, &verbalMedicalMenu},
                           {"Science", S, 0, verbalPrepareScience, &verbalScienceMenu},
                           {"Weapons", S, 0, verbalPrepareWeapons, &verbalWeaponsMenu},
                           {"Target", S, 0, verbalPrepareTarget, &verbalTargetMenu},
                           {"Station", S, 0, verbalPrepareStation, &verbalStationMenu},
                       });
}

// Fills the engineer's menu and also the power menus that hang under security, science and
// weapons. The report rows store the address hudReportPage returns, so those pages must stay where
// they are for as long as the tree is in use. verbalPrepareEngineer rewrites the first row, which
// has to remain the damage control switch.
void buildEngineer()
{
    set(verbalEngineerMenu,
        {
            {"Activate Damage Control", O, 0, verbalDamageControlOnOff, nullptr},
            {"Boost Power to Damage Control", S, 0, verbalPreparePowerDamageControl, &verbalPowerDamageControlMenu},
            {"Power Allocation", S, 0, verbalPreparePowerAllocation, &verbalPowerAllocationMenu},
            {"Repair Priority", S, 0, verbalPrepareRepairPriority, &verbalRepairPriorityMenu},
            {"Damage Report", R, 0, hudReportDamage, hudReportPage(kHudPageDamage)},
            {"Power Report", R, 0, hudReportPower, hudReportPage(kHudPagePower)},
        });
    // The six menus differ only in their order handler. In the arguments -1 stands for off and 0
    // for minimum, so a handler must not take 0 as off; the others are percentages.
    setPowerMenu(verbalPowerDamageControlMenu, verbalPowerDamageControl);
    setPowerMenu(verbalPowerSecurityMenu, verbalPowerSecurity);
    setPowerMenu(verbalPowerTransporterMenu, verbalPowerTransporter);
    setPowerMenu(verbalPowerSensorsMenu, verbalPowerSensors);
    setPowerMenu(verbalPowerEcmMenu, verbalPowerEcm);
    setPowerMenu(verbalTractorControlMenu, verbalPowerTractor);
    // The counts 8 and 4 have to equal the loops in verbalPreparePowerAllocation and
    // verbalPrepareRepairPriority, which rename the same slots.
    setMacroMenu(verbalPowerAllocationMenu, 8, verbalPowerMacro);
    setMacroMenu(verbalRepairPriorityMenu, 4, verbalRepairMacro);
}

// verbalPrepareHelm greys the third and fourth rows by position. The impulse arguments are
// percentages of full speed, negative for reverse, and their order matches the bands that
// verbalPrepareImpulseSpeed marks. "Emergency Maneuver" has no preparation handler, as its three
// orders do not depend on the ship.
void buildHelm()
{
    set(verbalHelmMenu,
        {
            {"Warp Out-System", S, 0, verbalPrepareOutSystem, hudReportPage(kHudPageOutSystem)},
            {"Warp In-System", S, 0, verbalPrepareInSystem, hudReportPage(kHudPageInSystem)},
            {"Warp To Target", O, 0, verbalWarpToTarget, nullptr},
            {"Impulse Speed", S, 0, verbalPrepareImpulseSpeed, &verbalImpulseSpeedMenu},
            {"Emergency Maneuver", S, 0, nullptr, &verbalEmergencyManeuverMenu},
            {"Standing Orders", S, 0, verbalPrepareHelmStandingOrders, &verbalHelmStandingOrdersMenu},
        });
    set(verbalImpulseSpeedMenu, {
                                    {"Full Impulse", O, 100, verbalImpulseSpeed, nullptr},
                                    {"3/4 Impulse", O, 75, verbalImpulseSpeed, nullptr},
                                    {"1/2 Impulse", O, 50, verbalImpulseSpeed, nullptr},
                                    {"1/4 Impulse", O, 25, verbalImpulseSpeed, nullptr},
                                    {"All Stop", O, 0, verbalImpulseSpeed, nullptr},
                                    {"Reverse 1/4 Impulse", O, -25, verbalImpulseSpeed, nullptr},
                                    {"Match Speed With Target", O, 0, verbalMatchSpeed, nullptr},
                                });
    set(verbalEmergencyManeuverMenu, {
                                         {"Full Turn", O, 1, verbalEmergencyManeuver, nullptr},
                                         {"Full Stop", O, 2, verbalEmergencyManeuver, nullptr},
                                         {"Full Reverse", O, 3, verbalEmergencyManeuver, nullptr},
                                     });
    set(verbalHelmStandingOrdersMenu, {
                                          {"Evasive Maeuvers", O, 0, verbalHelmStandingOrder, nullptr},
                                          {"Pursue Target", O, 1, verbalHelmStandingOrder, nullptr},
                                          {"Maintain Course", O, 2, verbalHelmStandingOrder, nullptr},
                                      });
    // Written directly instead of through set because the labels are numbered, so the menu has to
    // be emptied here.
    verbalWarpFactorMenu = Menu{};
    for (int i = 0; i < 9; ++i) {
        MenuItem& item = verbalWarpFactorMenu.items[i];
        std::snprintf(item.label, sizeof item.label, "Warp %d", i + 1);
        item.kind = kMenuOrder;
        item.handler = verbalWarpAtFactor;
        // The argument is the warp factor itself, 1 to 9, filling all nine slots.
        item.argument = i + 1;
    }
}

// "Hail Fleet Commander" is listed as unavailable but with its handler in place, so opening it
// later takes only a new label, kind and display state. "Order All Escorts" goes straight to the
// shared escort menu without preparation.
void buildComm()
{
    set(verbalCommMenu, {
                            {"Hail Targeted Vessel", O, 0, verbalHailTarget, nullptr},
                            {"Order Escort", S, 0, verbalPrepareOrderEscort, &verbalOrderEscortMenu},
                            {"Order All Escorts", S, 10, nullptr, &verbalEscortOrdersMenu},
                            {"Hail Fleet Commander", U, 0, verbalHailFleetCommander, nullptr},
                            {"Mission Objectives", R, 0, hudReportObjectives, hudReportPage(kHudPageObjectives)},
                        });
    // A stand-by content: verbalPrepareOrderEscort rewrites label, kind, argument and submenu of
    // all nine slots before the player sees them.
    verbalOrderEscortMenu = Menu{};
    for (int i = 0; i < 9; ++i) {
        MenuItem& item = verbalOrderEscortMenu.items[i];
        std::snprintf(item.label, sizeof item.label, "Escort %d", i + 1);
        item.kind = kMenuSubmenu;
        // Replaced by 0 when the menu is entered; the escort orders below carry their own argument
        // of 10.
        item.argument = i + 1;
        item.submenu = &verbalEscortOrdersMenu;
    }
    // Every order goes to all escorts: the argument is 10 whichever escort was chosen.
    set(verbalEscortOrdersMenu, {
                                    {"Break and attack", O, 10, verbalEscortBreakAndAttack, nullptr},
                                    {"Attack my target", O, 10, verbalEscortAttackTarget, nullptr},
                                    {"Capture my target", O, 10, verbalEscortCaptureTarget, nullptr},
                                    {"Form up", O, 10, verbalEscortFormUp, nullptr},
                                    {"Defend my target", O, 10, verbalEscortDefendTarget, nullptr},
                                    {"Cease fire", O, 10, verbalEscortCeaseFire, nullptr},
                                });
    set(verbalSquadronMenu, {
                                {"Break and attack", O, 10, verbalFighterBreakAndAttack, nullptr},
                                {"Attack my target", O, 10, verbalFighterAttackTarget, nullptr},
                                {"Capture my target", O, 10, verbalFighterCaptureTarget, nullptr},
                                {"Form up", O, 10, verbalFighterFormUp, nullptr},
                                {"Defend my target", O, 10, verbalFighterDefendTarget, nullptr},
                                {"Cease fire", O, 10, verbalFighterCeaseFire, nullptr},
                                {"Return to base", O, 10, verbalFighterReturnToBase, nullptr},
                            });
}

// verbalPrepareSecurity relies on these positions: it relabels rows 1 and 3 and greys rows 5 and
// 6. The boarding and engine objectives share one order handler, so their arguments must not
// overlap; together they use 0 to 10, each once, with 1, 3 and 5 in the engine menu.
void buildSecurity()
{
    set(verbalSecurityMenu,
        {
            {"Activate Security Systems", O, 0, verbalSecurityOnOff, nullptr},
            {"Boost Power to Security", S, 0, verbalPreparePowerSecurity, &verbalPowerSecurityMenu},
            {"Charge Transporters", O, 0, verbalTransporterOnOff, nullptr},
            {"Boost Power to Transporters", S, 0, verbalPreparePowerTransporter, &verbalPowerTransporterMenu},
            {"Beam Away Team to Target", S, 0, verbalPrepareBeamAway, &verbalBeamAwayMenu},
            {"Retrieve Marines from Target", O, 0, verbalRetrieveMarines, nullptr},
            {"Security Report", R, 0, hudReportSecurity, hudReportPage(kHudPageSecurity)},
        });
    // The numbers serve three ends: the label, the count handed on to the boarding menu, and the
    // threshold by which verbalPrepareBeamAway opens the slot.
    constexpr int kMarines[8] = {5, 10, 20, 30, 40, 50, 60, 70};
    verbalBeamAwayMenu = Menu{};
    for (int i = 0; i < 9; ++i) {
        MenuItem& item = verbalBeamAwayMenu.items[i];
        // The first eight slots have fixed counts. The ninth gets only its label, as
        // verbalPrepareBeamAway writes the number of people available into its argument on each
        // entry.
        if (i < 8) {
            std::snprintf(item.label, sizeof item.label, "%d Marines", kMarines[i]);
            item.argument = kMarines[i];
        } else {
            std::snprintf(item.label, sizeof item.label, "All Marines");
        }
        item.kind = kMenuSubmenu;
        // This handler belongs to a submenu, so it runs on entering the objectives and receives
        // the chosen count as its argument.
        item.handler = verbalPrepareBoardingObjectives;
        item.submenu = &verbalBoardingObjectivesMenu;
    }
    set(verbalBoardingObjectivesMenu,
        {
            {"Capture Ship", O, 0, verbalBoardingObjective, nullptr},
            {"Engineering", S, 0, verbalPrepareEngineObjectives, &verbalEngineObjectivesMenu},
            {"Security", O, 7, verbalBoardingObjective, nullptr},
            {"Transporters", O, 9, verbalBoardingObjective, nullptr},
            {"Medical", O, 2, verbalBoardingObjective, nullptr},
            {"Life Support", O, 4, verbalBoardingObjective, nullptr},
            {"Tractor", O, 6, verbalBoardingObjective, nullptr},
            {"Shields", O, 8, verbalBoardingObjective, nullptr},
            {"Cloak", O, 10, verbalBoardingObjective, nullptr},
        });
    set(verbalEngineObjectivesMenu, {
                                        {"Warp", O, 1, verbalBoardingObjective, nullptr},
                                        {"Impulse", O, 3, verbalBoardingObjective, nullptr},
                                        {"Auxilliary", O, 5, verbalBoardingObjective, nullptr},
                                    });
}

// The arguments follow the way each setting is marked. Sick bay, sensor range and sensor mode
// count from 0, one less than their slot, while the visual menu counts from 1 because
// verbalPrepareVisual uses the zoom level as the slot directly. Rows 1, 3 and 6 of the science
// menu are rewritten or greyed by position.
void buildMedicalAndScience()
{
    set(verbalMedicalMenu, {
                               {"Prep Sick Bay", S, 0, verbalPrepareSickBay, &verbalSickBayMenu},
                               {"Casualty Report", R, 0, hudReportCasualties, hudReportPage(kHudPageCasualties)},
                           });
    set(verbalSickBayMenu, {
                               {"Off", O, 0, verbalSickBay, nullptr},
                               {"Standby", O, 1, verbalSickBay, nullptr},
                               {"Medical Alert", O, 2, verbalSickBay, nullptr},
                               {"Medical Emergency", O, 3, verbalSickBay, nullptr},
                           });
    set(verbalScienceMenu, {
                               {"Activate Sensor Array", O, 0, verbalSensorArrayOnOff, nullptr},
                               {"Boost Power to Sensors", S, 0, verbalPreparePowerSensors, &verbalPowerSensorsMenu},
                               {"Activate ECM", O, 0, verbalEcmOnOff, nullptr},
                               {"Boost Power to ECM", S, 0, verbalPreparePowerEcm, &verbalPowerEcmMenu},
                               {"Sensor Range", S, 0, verbalPrepareSensorRange, &verbalSensorRangeMenu},
                               {"Scan Target", O, 0, verbalScanTarget, nullptr},
                               {"Launch Probe at Target", O, 0, verbalLaunchProbe, nullptr},
                               {"Visual", S, 0, verbalPrepareVisual, &verbalVisualMenu},
                               {"Switch Sensor Mode", S, 0, verbalPrepareSensorMode, &verbalSensorModeMenu},
                           });
    set(verbalSensorRangeMenu, {
                                   {"Point Blank", O, 0, verbalSensorRange, nullptr},
                                   {"Short", O, 1, verbalSensorRange, nullptr},
                                   {"Medium", O, 2, verbalSensorRange, nullptr},
                                   {"Long", O, 3, verbalSensorRange, nullptr},
                               });
    set(verbalVisualMenu, {
                              {"Wide Angle", O, 1, verbalVisualZoom, nullptr},
                              {"Normal", O, 2, verbalVisualZoom, nullptr},
                              {"Magnify 200%", O, 3, verbalVisualZoom, nullptr},
                              {"Magnify 400%", O, 4, verbalVisualZoom, nullptr},
                              {"Magnify 600%", O, 5, verbalVisualZoom, nullptr},
                          });
    set(verbalSensorModeMenu, {
                                  {"Elite", O, 0, verbalSensorMode, nullptr},
                                  {"Bore-Sight", O, 1, verbalSensorMode, nullptr},
                              });
}

// The weapon and shield levels of one menu: "Lower"/"Offline" and "Raise"/"Charge" first, then
// the overloads.
void setLevelMenu(Menu& menu, const char* off, const char* on, MenuHandler order)
{
    set(menu, {
                  {off, O, 0, order, nullptr},
                  {on, O, 100, order, nullptr},
                  {"Overload 125%", O, 125, order, nullptr},
                  {"Overload 150%", O, 150, order, nullptr},
                  {"Overload 175%", O, 175, order, nullptr},
                  {"Overload 200%", O, 200, order, nullptr},
              });
}

// Arguments narrow the choice from menu to menu. Shield facings are single bits from 1 to 64,
// weapon classes run from 0 for all to 4, and side groups continue from 5 to 10, so no group
// number can be mistaken for a class. verbalPrepareWeapons addresses rows 1, 3, 5, 6 and 9 by
// position.
void buildWeapons()
{
    set(verbalWeaponsMenu,
        {
            {"Raise Shields", O, 0, verbalShieldsRaiseLower, nullptr},
            {"Shields Control", S, 0, verbalPrepareShieldsControl, &verbalShieldsControlMenu},
            {"Arm Weapons", O, 0, verbalWeaponsArm, nullptr},
            {"Weapons Control", S, 0, verbalPrepareWeaponsControl, &verbalWeaponsControlMenu},
            {"Activate Cloaking Device", O, 0, verbalCloak, nullptr},
            {"Tractor Targeted", O, 0, verbalTractorBeam, nullptr},
            {"Tractor Control", S, 0, verbalPrepareTractorControl, &verbalTractorControlMenu},
            {"Targeting Mode", S, 0, verbalPrepareTargetingMode, &verbalTargetingModeMenu},
            {"Switch to Gunnery Chair", O, 0, verbalGunneryChair, nullptr},
        });
    set(verbalShieldsControlMenu,
        {
            {"All", S, 1, verbalPrepareShieldLevels, &verbalShieldLevelsMenu},
            {"Forward", S, 2, verbalPrepareShieldLevels, &verbalShieldLevelsMenu},
            {"Aft", S, 4, verbalPrepareShieldLevels, &verbalShieldLevelsMenu},
            {"Port (Left)", S, 8, verbalPrepareShieldLevels, &verbalShieldLevelsMenu},
            {"Starboard (Right)", S, 16, verbalPrepareShieldLevels, &verbalShieldLevelsMenu},
            {"Dorsal (Top)", S, 32, verbalPrepareShieldLevels, &verbalShieldLevelsMenu},
            {"Ventral (Bottom)", S, 64, verbalPrepareShieldLevels, &verbalShieldLevelsMenu},
        });
    // The bare levels set here are replaced on entry by level and facing packed together. The six
    // slots have to keep the order of kLevels in verbalPrepareShieldLevels.
    setLevelMenu(verbalShieldLevelsMenu, "Lower", "Raise", verbalShieldLevel);
    set(verbalWeaponsControlMenu,
        {
            {"All Weapon Systems", S, 0, verbalPrepareMountGroups, &verbalMountGroupsMenu},
            {"Primary", S, 1, verbalPrepareMountGroups, &verbalMountGroupsMenu},
            {"Secondary", S, 2, verbalPrepareMountGroups, &verbalMountGroupsMenu},
            {"Heavy", S, 3, verbalPrepareMountGroups, &verbalMountGroupsMenu},
            {"Advanced", S, 4, verbalPrepareMountGroups, &verbalMountGroupsMenu},
        });
    set(verbalMountGroupsMenu, {
                                   {"All Banks", S, 5, verbalPrepareMountLevels, &verbalMountLevelsMenu},
                                   {"Forward", S, 6, verbalPrepareMountLevels, &verbalMountLevelsMenu},
                                   {"Aft", S, 7, verbalPrepareMountLevels, &verbalMountLevelsMenu},
                                   {"Port", S, 8, verbalPrepareMountLevels, &verbalMountLevelsMenu},
                                   {"Starboard", S, 9, verbalPrepareMountLevels, &verbalMountLevelsMenu},
                                   {"Port and Starboard", S, 10, verbalPrepareMountLevels, &verbalMountLevelsMenu},
                               });
    // Unlike the shield levels, these arguments remain bare percentages; class and side group are
    // remembered separately by the preparation handlers.
    setLevelMenu(verbalMountLevelsMenu, "Offline", "Charge", verbalMountLevel);
    set(verbalTargetingModeMenu, {
                                     {"Auto", O, 1, verbalTargetingMode, nullptr},
                                     {"Bore-sight", O, 2, verbalTargetingMode, nullptr},
                                 });
}

// The arguments here are codes and not positions. The targeting lists run 1, 2, 5, 4, 0 down the
// menu, which kSlotOfList in verbal_prepare.cpp turns back into slots, so both must change
// together. The subsystem codes repeat those in kSubsystems, and the station rows use each number
// from 1 to 9 once, in an order of their own.
void buildTarget()
{
    set(verbalTargetMenu,
        {
            {"Object in Reticle", O, 0, verbalTargetInReticle, nullptr},
            {"Subsystem", S, 0, verbalPrepareSubsystem, &verbalSubsystemMenu},
            {"Lock Target", O, 0, verbalLockTarget, nullptr},
            {"Nearest Enemy", O, 0, verbalTargetNearestEnemy, nullptr},
            {"Standing Orders", S, 0, verbalPrepareTargetStandingOrders, &verbalTargetStandingOrdersMenu},
            {"Change Targeting List", S, 0, verbalPrepareTargetingList, &verbalTargetingListMenu},
            {"Next", O, 0, verbalTargetNext, nullptr},
            {"Previous", O, 0, verbalTargetPrevious, nullptr},
            {"None", O, 0, verbalTargetNone, nullptr},
        });
    set(verbalSubsystemMenu, {
                                 {"None (Hull)", O, 0, verbalSubsystemTarget, nullptr},
                                 {"Warp Engines", O, 2, verbalSubsystemTarget, nullptr},
                                 {"Impulse Engines", O, 3, verbalSubsystemTarget, nullptr},
                                 {"Sensors", O, 4, verbalSubsystemTarget, nullptr},
                                 {"Primary Weapons", O, 6, verbalSubsystemTarget, nullptr},
                                 {"Secondary Weapons", O, 7, verbalSubsystemTarget, nullptr},
                                 {"Heavy Weapons", O, 8, verbalSubsystemTarget, nullptr},
                                 {"Advanced Weapon", O, 9, verbalSubsystemTarget, nullptr},
                             });
    set(verbalTargetStandingOrdersMenu, {
                                            {"Fire at Will", O, 0, verbalFireStandingOrder, nullptr},
                                            {"Fire at Locked Target", O, 1, verbalFireStandingOrder, nullptr},
                                            {"Cease Fire", O, 2, verbalFireStandingOrder, nullptr},
                                        });
    set(verbalTargetingListMenu, {
                                     {"Enemy Ships", O, 1, verbalTargetingList, nullptr},
                                     {"Friendly Ships", O, 2, verbalTargetingList, nullptr},
                                     {"Neutral Ships", O, 5, verbalTargetingList, nullptr},
                                     {"Celestial Objects", O, 4, verbalTargetingList, nullptr},
                                     {"All Ships and Objects", O, 0, verbalTargetingList, nullptr},
                                 });
    set(verbalStationMenu, {
                               {"Goto Engineering", O, 2, verbalGoToStation, nullptr},
                               {"Goto Helm", O, 9, verbalGoToStation, nullptr},
                               {"Goto Communications", O, 5, verbalGoToStation, nullptr},
                               {"Goto Security", O, 6, verbalGoToStation, nullptr},
                               {"Goto Medical", O, 4, verbalGoToStation, nullptr},
                               {"Goto Science", O, 8, verbalGoToStation, nullptr},
                               {"Goto Weapons", O, 1, verbalGoToStation, nullptr},
                               {"Goto Library", O, 7, verbalGoToStation, nullptr},
                               {"Goto Damage Control", O, 3, verbalGoToStation, nullptr},
                           });
}

// Built before main: the menus hold nothing that needs another module's start-up.
struct BuildAtStart {
    // The reset also asks for the fleet commander and for the report pages, so those functions are
    // called before main too and must not depend on anything set up later.
    BuildAtStart() { verbalTreeReset(); }
};
// Has to be defined below the menus: globals in one source file are initialised in the order of
// their definition, so each Menu exists before the constructor fills it.
const BuildAtStart g_buildAtStart;

// The display menus: present with their handlers, though no item of the tree leads to them.
void setStaticMenu(Menu& menu, const char* off, MenuHandler order)
{
    set(menu, {{off, O, 0, order, nullptr}});
    // Level, index and argument are the same number: level 3 goes to items[3], the fourth slot,
    // with argument 3. That leaves items[0] for the row that switches the effect off with 0, and
    // eight levels fill the remaining slots.
    for (int level = 1; level <= 8; ++level) {
        MenuItem& item = menu.items[level];
        std::snprintf(item.label, sizeof item.label, "Level %d", level);
        item.kind = kMenuOrder;
        item.displayState = kMenuPlain;
        item.handler = order;
        item.argument = level;
    }
}

// verbalHudColor serves two menus: 1 to 6 come from the color rows, 9 and 10 from the two switches
// at the top. The HUD option arguments are option numbers, also handed to hudOptionIsOn, and do
// not follow the row order: the third row passes 9.
void buildDisplay()
{
    set(verbalDisplayMenu, {
                               {"Translucent HUD On/Off", O, 9, verbalHudColor, nullptr},
                               {"Tarvesh Text On/Off", O, 10, verbalHudColor, nullptr},
                               {"HUD Options", S, 0, verbalPrepareHudOptions, &verbalHudOptionsMenu},
                               {"HUD Colors", S, 0, nullptr, &verbalHudColorsMenu},
                               {"Display/Hide Cheat Menu", O, 0, verbalToggleCheatMenu, nullptr},
                               {"More Options", S, 0, nullptr, &verbalMoreOptionsMenu},
                           });
    set(verbalHudOptionsMenu, {
                                  {"Toggle On/Off Picture in Picture", O, 0, verbalHudOptionToggle, nullptr},
                                  {"Toggle On/Off Radar", O, 1, verbalHudOptionToggle, nullptr},
                                  {"Toggle On/Off Multi-Display", O, 9, verbalHudOptionToggle, nullptr},
                                  {"Toggle On/Off Player Damage Icon", O, 3, verbalHudOptionToggle, nullptr},
                                  {"Toggle On/Off Target Damage Icon", O, 4, verbalHudOptionToggle, nullptr},
                                  {"Toggle On/Off Verbal Orders", O, 5, verbalHudOptionToggle, nullptr},
                                  {"Toggle On/Off Target Reticle", O, 6, verbalHudOptionToggle, nullptr},
                                  {"Toggle On/Off View Border", O, 7, verbalHudOptionToggle, nullptr},
                                  {"Toggle On/Off Gunnery Radar", O, 8, verbalHudOptionToggle, nullptr},
                              });
    set(verbalHudColorsMenu, {
                                 {"Color 1", O, 1, verbalHudColor, nullptr},
                                 {"Color 2", O, 2, verbalHudColor, nullptr},
                                 {"Color 3", O, 3, verbalHudColor, nullptr},
                                 {"Color 4", O, 4, verbalHudColor, nullptr},
                                 {"Color 5", O, 5, verbalHudColor, nullptr},
                                 {"Color 6", O, 6, verbalHudColor, nullptr},
                             });
    set(verbalMoreOptionsMenu, {
                                   {"Toggle On/Off Sensor Info", O, 0, verbalToggleSensorInfo, nullptr},
                                   {"Toggle On/Off Sensor Precision", O, 0, verbalToggleSensorPrecision, nullptr},
                                   {"Set Hud Static", S, 0, nullptr, &verbalHudStaticMenu},
                                   {"Set Radar Static", S, 0, nullptr, &verbalRadarStaticMenu},
                                   {"Toggle Frame Rate Display", O, 0, verbalToggleFrameRate, nullptr},
                                   {"Next Detail Level", O, 0, verbalNextDetailLevel, nullptr},
                               });
    // Each static menu passes 0 for off and 1 to 8 for the levels to its own handler.
    setStaticMenu(verbalHudStaticMenu, "Disable Hud Static", verbalHudStatic);
    setStaticMenu(verbalRadarStaticMenu, "Disable Radar Static", verbalRadarStatic);
}

}  // namespace

// Marks every option that is on, so several items can be current at once, unlike the menus where
// one setting excludes the others. It reads no ship.
void verbalPrepareHudOptions(int32_t)
{
    for (MenuItem& item : verbalHudOptionsMenu.items) {
        // Passes over slots that are not orders, whose argument would not be an option number.
        if (item.kind == kMenuOrder) {
            // Writes one state or the other for each option, so old marks need no clearing
            // beforehand.
            item.displayState = hudOptionIsOn(item.argument) != 0 ? kMenuCurrent : kMenuPlain;
        }
    }
}

namespace {

}  // namespace

// Brings every menu back to its table, dropping marks, greyed slots and rewritten labels; the
// preparation handlers put them back as the menus are entered. The builders may run in any order,
// since they link menus by address only, but the commander's slot must be filled after buildComm.
void verbalTreeReset()
{
    buildTop();
    buildEngineer();
    buildHelm();
    buildComm();
    buildSecurity();
    buildMedicalAndScience();
    buildWeapons();
    buildTarget();
    buildDisplay();
    // The commander the script named survives the rebuild.
    if (verbalFleetCommanderTarget() != nullptr) {
        // Index 3 is the "Hail Fleet Commander" row of verbalCommMenu and has to move with it.
        MenuItem& hail = verbalCommMenu.items[3];
        // Goes through "%s" so that a percent sign in the commander's label is copied as text; a
        // long label is cut to the field.
        std::snprintf(hail.label, sizeof hail.label, "%s", verbalFleetCommanderLabel());
        // Together with the display state this undoes the unavailable kind from the table; the
        // handler is already there.
        hail.kind = kMenuOrder;
        hail.displayState = kMenuPlain;
    }
}
