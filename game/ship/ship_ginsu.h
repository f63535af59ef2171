// Damage looks across a ship's model sets: the FIXED!/BROKEN! surface pairs of the reference model
// (the first model set) carried over to the ship's other model sets, so that every detail level
// shows a destroyed system's damaged look. The ship model loader calls it once per loaded model.
#pragma once

struct Ship;

// For each FIXED surface of the pieces of the model sets after the first, appends copies of its
// polygons that take the look and binding of the reference model's BROKEN counterpart.
void shipTieGinsu(Ship* ship);
