// The AI agent of a ship as the key functions reach it: orders by word, typed commands and warp to
// the stored destination. Ships get their agents with the AI tasks; until then no order is taken.
#pragma once

struct Ship;

// An AI order by word ("EStop", "EReverse", "+", "-") with two further arguments (0, 0).
void ShipAIOrder(Ship* ship, const char* order, int a, int b);
// A typed AI command for the player ship.
void shipAICommandText(const char* text);
// Engages warp to the ship's stored warp destination.
void WarpToStoredDestination(Ship* ship);
