// Repair steps, the repair callbacks of the name table and breakdowns: a damaged system climbs
// back in steps of damage-control time, a failed one comes back on when its parent runs; the
// accumulated breakdown risk, a warp core failing (breach or ejection). The ship update, the
// scripts and the station screens call in here.
#pragma once

struct Resource;
struct Ship;

// One repair step: efficiency += amount x damage modifier (not below 0). A failed system whose
// parent runs (or that was running) is made operational and switched on, reports silenced, when
// the generators can supply its powerLow. 1 when the efficiency is 1 or more afterwards.
int resourceRepairStep(Resource* resource, float amount);
// 1 when the resource has the resume bit, or some ancestor is online or has it.
int resourceAncestorActive(const Resource* resource);
// The timed repair step of the stock repair callbacks: one step of 0.01 each repairRate /
// damage-control capacity ms of the game clock; 0 while waiting (repairTime then holds the ms
// left) or without capacity.
int repairDefault(Resource* resource);
// The timed step; a Life Support that comes back online ends the pending life-support check.
int repairLife(Resource* resource);
// The shield group and its facings: each facing by its own timed step, the group by its rate;
// 1 when the group and every facing are whole.
int repairShields(Resource* resource);
// 4 where the network game lets bases repair and a base of the ship's race lies within 5000
// (the base itself excepted), else 1.
int shipRepairFactor(const Ship* ship);
// The average efficiency of the subresources that are not markers, each weighted by 1 / its
// damage modifier; 0 for none.
float resourceGroupCondition(const Resource* resource);

// The warp core fails: the ship decloaks, its core's energy is taken and, unless keepWarp, the
// core goes dead at once; after the given seconds the core is destroyed and so is the ship. The
// ship is broken down from now on; nothing for a ship already broken down.
void shipBreakDown(Ship* ship, int keepWarp, float seconds);
// The ship ejects its warp core: the core (a ship of its own, loaded from the warp-core file)
// drifts off below it with the core's energy and explodes after the given seconds; the ship's
// core is dead. A ship without a warp-core file breaches instead.
void shipEjectWarpCore(Ship* ship, float seconds);
// Rolls the accumulated breakdown risk once (the risk is 0 afterwards): a breakdown when the risk
// beats a draw. The amount it beat the draw by, or 0.
float shipBreakdownRoll(Ship* ship);
// A breakdown: the ship's shells and fields go, it is shaken for 5 s and stops, its healthy
// systems are knocked down to 0.85 and a tractor link is let go.
void shipBreakdownJolt(Ship* ship);
// Combines the chance p into the ship's breakdown risk r: r + p - r*p.
void shipAddBreakdownRisk(Ship* ship, double p);
