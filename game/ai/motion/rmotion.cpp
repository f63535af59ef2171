#include "game/ai/motion/rmotion.h"

// The motion model is not built yet: ships keep their present state.
void UpdateShipMotion(Ship*) {}
