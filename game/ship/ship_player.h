// The player's ship: installing a ship in that role (its star system, bridge sound set, name
// window and radar region), the death observer that takes the role over when the player's ship
// dies, the player's eight sound slots, and the texture report of the catalogue's ships.
#pragma once

struct Ship;
struct Sound;
struct InterfaceRegion;

// Installs the ship as the player's ship; null clears the role. The same ship again does nothing.
// (shipGetPlayer is declared with the ship list in ship.h.)
// Moves the role to the death observer when the ship is the player's; cause is kept for
// shipGetPlayerDeathCause.
void shipPlayerDied(Ship* ship, int cause);
// The eight player sound slots for the ship's race; nothing for null, "External Camera" (any
// case) or a name starting "UNO".
void shipLoadPlayerSounds(Ship* ship);
void shipFreePlayerSounds(Ship* ship);
// Writes "ships/ships.tex": every catalogue ship's name and the texture bytes its models take.
void shipWriteTextureTable();

// The race offset of the klaxon and ambience ids: O 0, S 2, Q 3, P 4, V 5, any other letter 1.
int shipRaceSoundOffset(char race);
// The slots of the player's set: 0 engine hum, 1 collision, 2 cloak, 3 decloak, 4 impact A,
// 5 impact B, 6 klaxon, 7 bridge ambience.
constexpr int kPlayerSoundSlots = 8;
Sound** shipPlayerSoundSlot(int slot);
// The race letter of the loaded set (0 while none is loaded).
char shipPlayerSoundRace();
// The region the radar blips are drawn into: set as a screen is shown (its last radar region) and
// as a ship becomes the player's (the first), null while there is no player's ship.
InterfaceRegion* shipGetRadarRegion();
void shipSetRadarRegion(InterfaceRegion* region);
// The cause the player's ship last died of (0 while it has not; 2 life support ran out).
int shipGetDeathObserverState();
// Forgets the player and the loaded set without any effect (module reset, tests).
void shipPlayerReset();
