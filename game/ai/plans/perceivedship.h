// What one ship knows of another: whether it sees it now, for how many seconds it has not, and a
// dead-reckoned estimate of its position, velocities, spin and orientation. An agent keeps one
// record per observed ship (RShipAI::perceptions, newest first) and owns the chain; a record is
// refreshed at most once a frame, and only when somebody reads it.
#pragma once

#include <cstdint>

#include "game/ai/motion/rvector.h"

struct Ship;

class alignas(64) RPerceivedShip {
public:
    // Takes a first snapshot (one frame step as the time) and starts seen unless the observed
    // ship is cloaked or invulnerable; the frame is not marked refreshed.
    RPerceivedShip(Ship* observer, Ship* observed);
    RPerceivedShip(const RPerceivedShip&) = delete;
    RPerceivedShip& operator=(const RPerceivedShip&) = delete;

    // The per-frame update with the observer's raw sensor level for the observed ship; nothing
    // when it already ran in this frame.
    void Refresh(double level);
    // Refresh with the raw level (cloak counted).
    void Update();
    // Seconds since the observed ship was last seen; exactly 0 while it is seen.
    double GetTimeSinceSeen();
    RVector GetPosition();
    // World axes, units a second.
    RVector GetVelocity();
    RVector GetLocalVelocity();
    RMatrix GetOrientation();
    RVector GetXAxis();
    RVector GetYAxis();
    RVector GetZAxis();
    // The level before the minimum and chance rules.
    double GetRawSensorLevel(bool skipCloak) const;
    // The raw level at or above the minimum; below it the record is refreshed with it and the
    // minimum is the answer while the record says seen.
    double GetEffectiveSensorLevel(bool skipCloak);
    // Moves the estimate forward by dt seconds on its last known motion.
    void Extrapolate(double dt);
    // Deletes every record after this one in the chain, then this one.
    void DeleteChain();

    // What a look-up and the question asked most (is it seen, since when) read come first, in
    // the record's first cache line.
    int32_t seen = 0;
    int32_t lastRefreshFrame;
    double secondsUnseen = 0.0;
    Ship* const observer;
    Ship* const observed;
    RPerceivedShip* next = nullptr;
    RVector position;
    RVector worldVelocity;
    RVector localVelocity;
    RVector angularVelocity;
    RVector localAcceleration;
    RMatrix orientation = RMatrix::Identity();

private:
    // Copies the observed ship's state, one frame step on when the observer moves first.
    void Snapshot(double dt);
};
