// Breakdowns: the accumulated breakdown risk, a warp core failing (breach or ejection).
#pragma once

struct Resource;
struct Ship;

// The ship breaks down; the warp core breaches after the given seconds. Marks the ship broken
// down; the breach itself is not built yet.
void shipBreakDown(Ship* ship, Resource* cause, float seconds);
// The ship ejects its warp core, which detonates after the given seconds; no core object is
// made yet.
void shipEjectWarpCore(Ship* ship, float seconds);
// Rolls the accumulated breakdown risk once; the risk is 0 afterwards.
void shipBreakdownRoll(Ship* ship);
// Combines the chance p into the ship's breakdown risk r: r + p - r*p.
void shipAddBreakdownRisk(Ship* ship, double p);
