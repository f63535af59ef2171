// Squadrons: groups of ships under one leader, stepped by a squadron agent. None are formed yet.
#pragma once

struct Ship;

// Takes the ship out of the first squadron that has it.
void squadronForgetShip(Ship* ship);
