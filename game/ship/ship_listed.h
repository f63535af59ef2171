// The ship list as an array, for walks that meet every ship many times a frame.
#pragma once

struct Ship;

// Every listed ship, in list order, the same as walking shipNext. The array is gathered again
// after a ship is made, freed or moved and at the start of each ship pass (as the celestial
// bodies' array is), and stays valid until the list changes.
Ship* const* shipListed(int* count);
