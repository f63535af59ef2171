// Guided-torpedo agents: one per torpedo in flight. None are launched yet; the list stays empty.
#pragma once

struct Ship;

// Deletes every torpedo agent aimed at the ship.
void photonAIForgetShip(Ship* ship);
void photonAIFreeAll();
