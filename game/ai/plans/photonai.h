// Guided torpedoes: a "Seeking" shot gets an agent of its own, named "photon", whose one process
// homes it on a spot fixed on its target's hull. Each frame the shot flies guided while the firing
// ship's sensors hold the target at 0.75 or better, else straight on. Owns the list of all
// torpedo agents; the projectile pass calls in, the AI core's ship deletion and shut-down clear it.
#pragma once

#include <cstdint>

#include "game/ai/core/ria.h"
#include "game/ai/motion/rvector.h"

class AttackInfo;
struct Ship;
struct Shot;
struct WeaponMount;

class RPhotonAI : public RIA {
public:
    RPhotonAI(Shot* shot, Ship* target);
    // Clears the shot's agent field and leaves the list.
    ~RPhotonAI() override;
    int HandleOtherMessage(const char* text, int32_t first, void* second) override;

    // The target's attack point nearest the shot, measured in the target's frame (the first of
    // equals); null when the target's type has none.
    AttackInfo* ClosestAttackPoint() const;

    Shot* shot() const { return shot_; }
    Ship* target() const { return target_; }
    RPhotonAI* next() const { return next_; }

    static RPhotonAI* Head();

private:
    RPhotonAI* prev_ = nullptr;
    RPhotonAI* next_ = nullptr;
    Shot* shot_ = nullptr;    // not owned
    Ship* target_ = nullptr;  // not owned
};

// The agent's only process: turns the shot toward its aim spot each step. Never ends.
class RGuidePhoton : public RProcess {
public:
    RGuidePhoton();
    int16_t Execute() override;

    const RVector& AimOffset() const { return aimOffset_; }

private:
    RVector aimOffset_;  // the aimed-at spot in the target's frame, set on the first step
};

// Makes the agent of a new "Seeking" shot homing on target: nothing for a null shot or target, or
// when the firing mount does not bear on the aim point (the shot then flies unguided).
void CreatePhotonAI(Shot* shot, Ship* target, WeaponMount* mount);
// One frame of flight of any shot: guided when it has an agent, an owner, and the owner's sensor
// level on the target is at least 0.75; else unguided. 0 for a null shot, else 1.
int UpdatePhotonAI(Shot* shot);
// Deletes the shot's agent when it has one.
void DeleteShotPhotonAI(Shot* shot);
// Deletes every agent aimed at the ship; their shots fly on unguided.
void DeletePhotonAIsTargeting(Ship* ship);
void DeleteAllPhotonAIs();
// The ship the agent homes on (null for none).
Ship* PhotonAITarget(const RPhotonAI* agent);

// One guided step along unit direction d: the heading turns toward d within the turn limits, the
// speed grows toward its maximum (and drops to it at once when above).
void AdvanceShotTurningToward(Shot* shot, const RVector& d);
// One step of a shot without guidance: speeds up along its heading up to its maximum speed.
void AdvanceShotUnguided(Shot* shot);
// Seconds to cover distance s from speed u, accelerating at a up to w.
double TimeToCoverDistance(double s, double u, double w, double a);
