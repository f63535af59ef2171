// The AI agent of a ship as the key functions reach it: orders by word and typed commands (the
// warp to the stored destination is a warp order, rorders_warp.h). Ships get their agents with the
// AI tasks; until then no order is taken.
#pragma once

struct Ship;

// An AI order by word ("EStop", "EReverse", "+", "-", "attack", ...): kind 0 with the ship or
// world object it is aimed at (or none), kind 6 with a text (or none).
void ShipAIOrder(Ship* ship, const char* order, int kind, const void* argument);
// A typed AI command for the player ship.
void shipAICommandText(const char* text);
