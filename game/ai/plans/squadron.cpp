#include "game/ai/plans/squadron.h"

// Squadrons are formed by the squadron orders; until then no ship is a member.
void squadronForgetShip(Ship*) {}
