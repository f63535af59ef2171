// The stock behaviours that ship definitions attach to their systems by name: activation (act),
// use and damage (damRes) callbacks, the life-support failure, the boarding check, the probe
// launch and the callbacks that tie weapon mounts to their arc groups.
#pragma once

struct Resource;
struct Ship;

// Activation callbacks (resource, on) -> 0 accepted, 1 refused.
int actDefault(Resource* resource, int on);
int actWarp(Resource* resource, int on);
int actShields(Resource* resource, int on);
int actPhotons(Resource* resource, int on);
int actPhasers(Resource* resource, int on);
int actSpecial(Resource* resource, int on);
int actCloak(Resource* resource, int on);
int actDamage(Resource* resource, int on);

// Use callbacks (resource, unused) -> 0 the use goes ahead, 1 refused. The use procedure hears
// the handle of what the use is aimed at: the ship's target for weapons, sensors, tractor and
// probe; for the Comm the ship or object chosen in its hail list (a refusal forgets the choice);
// for the Warp the destination record, named by the handle of the ship holding it (0: none set).
int useDefault(Resource* resource, int allowed);
int usePhasers(Resource* resource, int allowed);
int usePhotons(Resource* resource, int allowed);
int useSpecial(Resource* resource, int allowed);
int useShields(Resource* resource, int allowed);
int useLife(Resource* resource, int allowed);
int useShuttle(Resource* resource, int allowed);
int useECM(Resource* resource, int allowed);
int useJamming(Resource* resource, int allowed);
int useBridge(Resource* resource, int allowed);
int useImpulse(Resource* resource, int allowed);
int useDisabler(Resource* resource, int allowed);
int useSensors(Resource* resource, int allowed);
int useComm(Resource* resource, int allowed);
int useWarp(Resource* resource, int allowed);
int useTractor(Resource* resource, int allowed);
int useCloak(Resource* resource, int allowed);
int useProbe(Resource* resource, int allowed);
int useTrans(Resource* resource, int allowed);

// Damage callbacks (resource, mode, amount); the other damRes rows bleed (resourceBleedDamage).
// The Hull's collision mode (3) first tells the ship damage callbacks, with the other ship of the
// collision as the attacker.
int damResDamage(Resource* resource, int mode, float amount);
int damResHull(Resource* resource, int mode, float amount);
int damResLife(Resource* resource, int mode, float amount);
int damResSensors(Resource* resource, int mode, float amount);
int damResShields(Resource* resource, int mode, float amount);

// The switch the star-system code sets while an environment suppresses shields: Shields then
// refuse to come on.
void shieldsSetSuppressed(int on);
int shieldsSuppressed();

// Life-support failure: while the Life Support's effectiveness stays below 0.25, wounds 1% of
// the healthy crew (at least one) every 3 s; disables the ship when nobody healthy is left.
void lifeSupportOffline(Ship* ship);
// Whether b can send a boarding party to a: 0 a is not seen well enough, 1 b's own shield facing
// toward a is up (out = that facing), 2 a's shield toward b is up, 3 b's transporter is too weak
// or missing, 4 boarding possible, 5 not allowed at all (missing ship, unboardable, same team).
int boardingCheck(Ship* a, Ship* b, Resource** out);
// The pending probe launch (at most five of the launcher's probes out at once).
void shipLaunchProbe(Ship* ship, float approachSpeed);
// Group switches, for a system whose members come and go with it (weapon arc groups, Shields):
// off switches every member off (markers excepted, the whole subtree); the activate pulse
// (resource, starts now, status) switches them on unless the system starts now, answering 1 when
// it did; the power-up slots (resource, status) switch them on when the status is 0.
int resourceGroupOff(Resource* resource, int a, int b);
int resourceGroupOnPulse(Resource* resource, int startsNow, int status);
int resourceGroupOnPower(Resource* resource, int status, int b);
// Links every bank's mounts to their weapon resources and arc groups and installs the group
// callbacks (switching a group on or off switches its mounts).
void shipLinkWeaponMounts(Ship* ship);
