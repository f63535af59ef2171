// The per-frame update of one ship (updateShip, run by the ship pass for every ship), the alert
// level with the player's red-alert klaxon, and the engine hum of the player's ship. Owns the
// klaxon and hum sound slots and the player-death cause.
#pragma once

struct Ship;
struct Sound;

// Advances the ship one frame by the game clock since its last full update.
void updateShip(Ship* ship);
// Applies an alert level received from elsewhere (0 green, 1 yellow, 2 red): nothing when it is
// the previous level; notify sends it to the peers in a network game.
void shipSetAlertLevel(Ship* ship, int level, int notify);
// Timed-event callback: stops the klaxon with a 100 ms fade.
void shipKlaxonStop(void* data);
// The sound slots the player's sounds are loaded into (the slot holds null while none is).
Sound** shipKlaxonSlot();
Sound** shipEngineHumSlot();
// The engine hum's frequency in Hz for a speed: 22050 plus up to 22050 with the speed's share
// of the maximum speed (7000 Hz at the maximum).
int shipEngineHumFrequency(float speed, float maxSpeed);
// The last frequency the hum was given; 0 before any.
int shipGetEngineHumFrequency();
// Why the player's ship died (2: its life support ran out); 0 while it lives.
int shipGetPlayerDeathCause();
void shipSetPlayerDeathCause(int cause);
// Back to the start state: no klaxon stop pending, no hum samples, no death cause.
void shipUpdateReset();
