// The per-type cache of attack points: one list per ship file, found by the resolved name of its
// ".atk" file, read from that file or computed (and written) when the file is missing or does not
// fit. Ships keep a borrowed pointer to their type's list head. Lists live until the AI shuts down.
#pragma once

class AttackInfo;
class AttackInfoList;
struct Ship;

// The head of the ship's type's attack points (null when the type has none); the ship loader
// asks for it while loading a ship.
AttackInfo* GetShipAttackInfo(Ship* ship);
// Writes the name of the ship's ".atk" file, resolved through the path hook, into out (128 bytes).
void AttackFileName(const Ship* ship, char* out);
// The type's list: found by name, else read from its file, else computed and written.
AttackInfoList* FindOrMakeAttackInfoList(const Ship* ship);
// Computes the type's 26 attack points into the list (each pushed at its front).
void ScanAttackPoints(AttackInfoList* list, const Ship* ship);
// Hands ready points (made with new) to the cache as the ship's type's list; for fixtures.
void attackInfoAdopt(Ship* ship, AttackInfo* head);
// Writes back the computed lists, frees every list and clears every ship's cached head.
void FreeAllAttackInfoLists();
void attackInfoFreeAll();
