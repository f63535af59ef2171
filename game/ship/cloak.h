// The cloak system's behaviour: the callbacks installed into a ship's cloak resource, engaging and
// disengaging the cloak (state bits, sounds, the network message) and the same changes reported by
// another player. The shimmer drawn over a cloaking ship is the engine's (engine/cloak.h).
#pragma once

struct Ship;

// Installed into a ship's cloak resource when the ship is built.
void cloakInstallCallbacks(Ship* ship);
void cloakEngage(Ship* ship);
void cloakDisengage(Ship* ship);
// State and sound of a cloak change reported by another player: no checks, no network message.
void shipStartCloak(Ship* ship);
void shipStartDecloak(Ship* ship);
