// What one ship knows of another: the observed ship's estimated position, velocity and orientation and how
// long ago it was last seen. An agent keeps one record per observed ship (RShipAI::perceptions)
// and owns it; the record is refreshed at most once a frame when read.
#pragma once

#include "game/ai/motion/rvector.h"

struct Ship;

class RPerceivedShip {
public:
    RPerceivedShip(Ship* observer, Ship* object);
    RPerceivedShip(const RPerceivedShip&) = delete;
    RPerceivedShip& operator=(const RPerceivedShip&) = delete;

    // Seconds of game clock since the object was last seen; 0 while it is seen.
    double GetTimeSinceSeen();
    RVector GetPosition();
    // World axes, units a second.
    RVector GetVelocity();
    RMatrix GetOrientation();

    RPerceivedShip* next = nullptr;
    Ship* const observer;
    Ship* const object;

private:
    void Refresh();

    double lastSeen_ = 0.0;  // game-clock seconds
    double now_ = 0.0;
    int refreshedFrame_ = -1;
    RVector position_;
    RVector velocity_;
    RMatrix orientation_ = RMatrix::Identity();
};
