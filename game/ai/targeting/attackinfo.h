// Attack points: the places on a ship's model that attackers aim at, in lists per model. The
// cache owns the lists; a ship keeps a borrowed pointer to its model's list.
#pragma once

struct Ship;

struct AttackPoint {
    AttackPoint* next;
    float position[3];  // in the model's frame
};

struct AttackPointList {
    AttackPointList* next;  // the model's next list
    AttackPoint* points;
    AttackPointList* cacheNext;
};

// The ship's attack-point lists, cached on the ship; null when its model has none.
AttackPointList* GetShipAttackInfo(Ship* ship);
// Hands a built list (with its points, made with new) to the cache and gives it to the ship.
void attackInfoAdopt(Ship* ship, AttackPointList* list);
// Frees every cached list; ships' cached pointers must not be read afterwards.
void attackInfoFreeAll();
