// Processes for the special weapons that need more than aim and fire: a tractor-based weapon
// (the web cannon family) is done once its target hangs in the firing ship's beam; the GDDS is
// fired shortly before the ship rams its target and must stay on until the collision.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

// Inputs: 0 the target ship, 1 the tow distance (double). SUCCEEDED once the target hangs in the
// beam (a target already held when the process starts is released and caught again); FAILED
// without a target, for a target the AI ignores, or without a tractor beam.
class ShootTractorBasedSpecialWeapon : public RProcess {
public:
    ShootTractorBasedSpecialWeapon(RRSVar* target, RRSVar* distance);
    ~ShootTractorBasedSpecialWeapon() override;
    int16_t Execute() override;
};

// Input 0: the target ship. Shoots at enemies meanwhile; once contact with the target is less than
// 3 s away, only the special class shoots, and 0.25 s later the GDDS is fired at the target once.
// SUCCEEDED when the GDDS is on; FAILED when the target is gone or ignored by the AI.
class ShootGDDSWhenCloseToTargetShip : public RProcess {
public:
    explicit ShootGDDSWhenCloseToTargetShip(RRSVar* target);
    ~ShootGDDSWhenCloseToTargetShip() override;
    int16_t Execute() override;

    uint32_t FireMask() const { return mask_; }
    double Countdown() const { return countdown_; }

private:
    uint32_t mask_ = 0x1FF;
    double countdown_ = -1.0;  // seconds; -1 not armed, 0 fired
};

// FAILED when the GDDS is off or the ship recovers from a collision; else RUNNING.
class FailWhenGDDSOffOrAfterCollision : public RProcess {
public:
    FailWhenGDDSOffOrAfterCollision();
    ~FailWhenGDDSOffOrAfterCollision() override;
    int16_t Execute() override;
};
