// Breakdowns: the chance that a stressed ship breaks down, built up by the systems that strain it.
#pragma once

struct Ship;

// Combines the chance p into the ship's breakdown risk r: r + p − r·p.
void shipAddBreakdownRisk(Ship* ship, double p);
