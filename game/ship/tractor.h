// Tractor beams: the per-frame step of every beam that holds a ship.
#pragma once

// Moves every held ship toward its tower; no beam holds a ship yet.
void tractorUpdateAll();
