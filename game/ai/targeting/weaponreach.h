// How far a ship's weapons reach, without firing them. No state; reads the ship's banks.
#pragma once

struct Ship;

// The largest range among the banks with ammunition left and at least one mount; 0 when none.
double GetMaxWeaponRange(const Ship* ship);
