// The Transporter system's fixed behaviour callbacks: it never stays online by itself, and each
// use tells the crew (while a player's ship exists) and the ship's resource-event procedure why a
// transport to the current target would fail. The loader installs them; the marines module moves
// the boarding parties.
#pragma once

struct Resource;
struct Ship;

// Installs the callbacks on the ship's Transporter system; nothing without one.
void transporterInstall(Ship* ship);
// The use step: 0 for any status bit; otherwise the checks against the target (refusal codes 19
// to 22 to the resource-event procedure), then 1.
int transporterUsePulse(Resource* transporter, int status, int unused);
