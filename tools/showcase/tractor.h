// The showcase's tractor beam, boarding party and collision warning: the warship tows the escort
// whenever it is in reach (the beam drawn between them), sends a boarding party across once, and
// counts the frames in which the collision pass warns of a ship on a collision course.
#pragma once

struct Ship;

// Called once per showcase tick with the warship and the game-clock seconds.
void showcaseTractor(Ship* warship, double t);
// Prints what happened: locks made, marines aboard the escort, frames with a warning.
void showcaseTractorReport();
