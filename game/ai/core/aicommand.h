// The two questions scripts ask a ship's agent: its plan's name and its orientation as text. The
// script AI commands themselves go to the command interpreter (rcommands.h).
#pragma once

struct Ship;
// The name of the current plan of the ship's planner when the ship has an agent whose AI is on;
// null otherwise (no agent is made for the question).
const char* aiGetCurrentPlanName(Ship* ship);
// The rotation vector (axis times angle in radians) of the ship model's orientation, written as
// three 64-bit hexadecimal bit patterns of doubles separated by blanks into a 256-byte buffer;
// nothing for a null ship, model or buffer.
void aiOrientationText(const Ship* ship, char* buffer);
