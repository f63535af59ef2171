// The showcase's firing: the warship fires beams and torpedoes at the escort and drops a
// dissipation shell now and then.
#pragma once

struct Ship;

// Called once per showcase tick with the warship and the game-clock seconds.
void showcaseFire(Ship* warship, double t);
// The demo escort while it is alive and has a model, or null.
Ship* findEscort();
