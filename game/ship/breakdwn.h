// Breakdowns: the accumulated breakdown risk, a warp core failing (breach or ejection).
#pragma once

struct Ship;

// The warp core breaches after the given seconds: unless a countdown already runs, the cloak
// drops, the mission deadline becomes that moment, a timed event destroys the ship then, and the
// ship is marked broken down. keepWarp non-zero: the warp core is not lost before the breach
// (the engineers' self-destruct); the core's own losses come with the generators' handling.
void shipBreakDown(Ship* ship, int keepWarp, float seconds);
// The ship ejects its warp core, which detonates after the given seconds; no core object is
// made yet.
void shipEjectWarpCore(Ship* ship, float seconds);
// Rolls the accumulated breakdown risk once; the risk is 0 afterwards.
void shipBreakdownRoll(Ship* ship);
// Combines the chance p into the ship's breakdown risk r: r + p - r*p.
void shipAddBreakdownRisk(Ship* ship, double p);
