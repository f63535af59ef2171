// The showcase's warp glow scene (--cruiser): the demo cruiser as a ship of its own, with a reactor
// and a warp engine read from definition lines as a ship file gives them, at rest in front of the
// camera in a sun's light. The game's ship pass powers its systems and draws it; the parts of its
// model named after the warp engine (the "[Warp]" nacelles and the glow at their ends) glow with
// the engine's output. The engine is switched off as the engineering station switches a system
// off, and on again the same way.
#pragma once

struct Object3D;

// Places the cruiser in the current star system and the camera in front of it, looking at it, its
// warp engine switched on; false (with a line on stderr) when the demo data lacks the model.
bool showcaseCruiserStart(Object3D* camera);
// Switches the warp engine off (on false) or on, through the ship's own activation requests; the
// next ship pass takes it offline or brings it back.
void showcaseCruiserSetWarp(bool on);
// The warp engine's glow level as the ship pass lights the cruiser now: its output over the most
// it gives, 0 while it is off; -1 without the cruiser.
float showcaseCruiserWarpGlow();
void showcaseCruiserStop();
