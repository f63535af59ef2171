// The actions of the verbal orders: one handler per order item of the verbal-order menus, each
// taking the item's argument and acting on the player's ship. A handler chooses the clip the
// answering officer speaks (verbalSetAcknowledgement); the menu machinery plays it. The few
// settings the orders keep for themselves (zoom level, display flags, the marine count and weapon
// class and side group the preparations remember) live here too. Main thread only.
#pragma once

#include <cstdint>

struct Resource;
struct Ship;

// ---- Ship systems (verbal_orders_systems.cpp) ----

// On/off orders of one system: argument 0 switches it on, anything else off.
void verbalDamageControlOnOff(int32_t argument);
void verbalSecurityOnOff(int32_t argument);
void verbalTransporterOnOff(int32_t argument);
void verbalSensorArrayOnOff(int32_t argument);
void verbalEcmOnOff(int32_t argument);
// 0 raises every shield facing, anything else lowers them.
void verbalShieldsRaiseLower(int32_t argument);
// 0 arms the mounts of weapon banks 0, 1, 2 and 4, anything else disarms them.
void verbalWeaponsArm(int32_t argument);

// Sets resource's power to percent of the ship's total generation (0: its low power, below 0:
// off, the desired output kept). A null resource does nothing.
void verbalSetPowerLevel(Resource* resource, int32_t percent, float totalGeneration);
// The power menus' items: verbalSetPowerLevel for one resource of the player's ship.
void verbalPowerDamageControl(int32_t percent);
void verbalPowerSecurity(int32_t percent);
void verbalPowerTransporter(int32_t percent);
void verbalPowerSensors(int32_t percent);
void verbalPowerEcm(int32_t percent);
void verbalPowerTractor(int32_t percent);
void verbalPowerComm(int32_t percent);
void verbalPowerJamming(int32_t percent);
// Warp and impulse share of the total generation in percent; sets the desired output only.
void verbalWarpPowerShare(int32_t percent);
void verbalImpulsePowerShare(int32_t percent);

// argument = facing + level * 65536; facing 1 all, 2 fore, 4 aft, 8 port, 16 starboard, 32 top,
// 64 bottom; level 0 (off), 100 (low power) or 125..200 (overload toward high power).
void verbalShieldLevel(int32_t argument);
// argument = level 0, 100, 125 .. 200 for the weapon class and side group remembered below.
void verbalMountLevel(int32_t argument);
// argument = group + level * 65536 for the older weapon groups (128 all, 256 fore, 4096 aft, or
// one mount: 512/1024/2048 fore, 8192/16384/32768 aft of banks 0/1/2).
void verbalWeaponGroupLevel(int32_t argument);
// 0 Off, 1 Standby, 2 Medical Alert, 3 Medical Emergency.
void verbalSickBay(int32_t argument);
// The player's power macro 0..7 and damage-control macro 0..3.
void verbalPowerMacro(int32_t argument);
void verbalRepairMacro(int32_t argument);

// What the mount menus' preparations remember for verbalMountLevel: the weapon class (0 all,
// 1 primary, 2 secondary, 3 heavy, 4 advanced) and the side group (5 all, 6 fore, 7 aft, 8 port,
// 9 starboard, 10 port and starboard).
void verbalRememberMountClass(int32_t weaponClass);
void verbalRememberMountGroup(int32_t group);
int32_t verbalMountClass();
int32_t verbalMountGroup();
// The first mount of a weapon bank's system whose name starts with the side letter f (fore),
// a (aft), p (port) or s (starboard), either case; null without one or without a bank.
Resource* bankFindFacingMount(Resource* bank, char side);

// ---- Helm and tactical (verbal_orders_helm.cpp) ----

// Warp at factor 1..9 to the destination the out-system list remembered.
void verbalWarpAtFactor(int32_t factor);
void verbalWarpToTarget(int32_t argument);
// Percent of full impulse: 100, 75, 50, 25, 0, -25 (and -50).
void verbalImpulseSpeed(int32_t percent);
void verbalMatchSpeed(int32_t argument);
// 1 full turn, 2 full stop, 3 full reverse.
void verbalEmergencyManeuver(int32_t argument);
// 0 evasive, 1 pursue, 2 maintain course. In the gunnery chair the AI helmsman carries it out at
// once; outside it only the pursuit starts at once (the target ship's, none without one), the
// other two stop such a pursuit and otherwise wait for the chair.
void verbalHelmStandingOrder(int32_t argument);
// The captain's own helm keys (turns, throttle, stop): a pursuit the helmsman flies outside the
// gunnery chair ends, so the keys steer the ship again.
void verbalHelmByHand(Ship* ship);
// 0 fire at will, 1 fire at the locked target, 2 cease fire.
void verbalFireStandingOrder(int32_t argument);
// 0 leaves the gunnery chair (tactical HUD), 1 takes it; the weapons station calls it too.
void verbalGunneryChair(int32_t argument);
// 0 cloaks, 1 decloaks.
void verbalCloak(int32_t argument);
// Engages the tractor beam on the target (releasing a held vessel first); 1 is the release label.
void verbalTractorBeam(int32_t argument);
// Targeting.
void verbalTargetInReticle(int32_t argument);
void verbalLockTarget(int32_t argument);  // 1 lock, 0 unlock
void verbalTargetNearestEnemy(int32_t argument);
void verbalTargetNext(int32_t argument);
void verbalTargetPrevious(int32_t argument);
void verbalTargetNone(int32_t argument);
// 0 hull, 1 comm, 2 warp, 3 impulse, 4 sensors, 5 tractor, 6..9 weapon banks 0, 1, 2, 4.
void verbalSubsystemTarget(int32_t argument);
// Part i of a celestial target's PlanetTargets.
void verbalBodyPartTarget(int32_t argument);
// 1 auto, 2 bore-sight.
void verbalTargetingMode(int32_t argument);
// 0 all, 1 enemy, 2 friendly, 4 celestial, 5 neutral.
void verbalTargetingList(int32_t argument);
// 0 when any of the ship's five weapon banks is in bore-sight mode, else 1.
int verbalTargetingIsAuto(Ship* ship);

// ---- Crew, science, display and stations (verbal_orders_crew.cpp) ----

void verbalHailTarget(int32_t argument);
void verbalHailFleetCommander(int32_t argument);
// Escort orders: argument 1..9 the k-th escort, 10 every escort.
void verbalEscortBreakAndAttack(int32_t argument);
void verbalEscortAttackTarget(int32_t argument);
void verbalEscortCaptureTarget(int32_t argument);
void verbalEscortFormUp(int32_t argument);
void verbalEscortDefendTarget(int32_t argument);
void verbalEscortCeaseFire(int32_t argument);
// The fighter squadron's orders: to the fighters out, or launch up to five when none is out.
void verbalFighterBreakAndAttack(int32_t argument);
void verbalFighterAttackTarget(int32_t argument);
void verbalFighterCaptureTarget(int32_t argument);
void verbalFighterFormUp(int32_t argument);
void verbalFighterDefendTarget(int32_t argument);
void verbalFighterCeaseFire(int32_t argument);
void verbalFighterReturnToBase(int32_t argument);
// Alive fighters of the ship's list, and those of them out of the carrier.
int shipCountLiveFighters(Ship* ship);
int shipCountLaunchedFighters(Ship* ship);

// Marines: boarding objective 0..10, retrieving the boarding team, crew to marines.
void verbalBoardingObjective(int32_t argument);
void verbalRetrieveMarines(int32_t argument);
void verbalCrewToMarines(int32_t argument);
// The marine count the boarding menu's preparation remembers.
void verbalRememberMarineCount(int32_t count);
int32_t verbalMarineCount();

// Science: sensor range 0..4, sensor mode 0 elite / 1 bore-sight, scan, probe, visual zoom 1..6.
void verbalSensorRange(int32_t argument);
void verbalSensorMode(int32_t argument);
void verbalScanTarget(int32_t argument);
void verbalLaunchProbe(int32_t argument);
void verbalVisualZoom(int32_t argument);
// The zoom level 1..6 (2 at start and for every new 3D view); in and out step within 1..5 and
// set the space view's field of view.
void verbalZoomReset();
void verbalZoomIn();
void verbalZoomOut();
int32_t verbalZoomLevel();

// Display: HUD switch n toggled; HUD colour 1..6 (9 nothing, 10 the text font); the four flags;
// static levels 0..8; the next model detail level.
void verbalHudOptionToggle(int32_t argument);
int hudOptionIsOn(int n);
void hudSetOption(int n, int on);
void verbalHudColor(int32_t argument);
void verbalToggleSensorInfo(int32_t argument);
void verbalToggleSensorPrecision(int32_t argument);
void verbalToggleFrameRate(int32_t argument);
void verbalToggleCheatMenu(int32_t argument);
void verbalHudStatic(int32_t argument);
void verbalRadarStatic(int32_t argument);
float verbalRadarStaticLevel();
void verbalNextDetailLevel(int32_t argument);

// Station id 1..9: the captain's call, then that station's screen until the player leaves it.
void verbalGoToStation(int32_t argument);

// Back to the start-up state (tests and shut-down).
void verbalOrdersReset();
