// Damage worth: how much of a ship's targeting value its damage has taken away. The learning
// plans score a choice by the worth their target lost against what their own ship lost. No state.
#pragma once

struct Resource;
struct Ship;

// worth x (1 - efficiency); 0 for null.
double ResourceDamageWorth(const Resource* resource);
// ResourceDamageWorth summed over the direct children; 0 for null.
double ChildrenDamageWorth(const Resource* resource);
// Over the ship's counted systems: their damage worth, or their whole worth for a dying ship.
// 0 for null.
double ShipDamageWorth(const Ship* ship);
