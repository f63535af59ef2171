// The per-ship AI agent as the ship code reaches it: the agent a ship record points to (made on
// first use), its removal when a ship is deleted, the ship's AI flag word and the difficulty
// level that scales the power figures of handicapped systems of AI-flown ships.
#pragma once

#include <cstdint>

#include "game/ai/motion/rvector.h"

struct Ship;
struct MotionSyncRecord;

class RShipAI {
public:
    explicit RShipAI(Ship* ship) : ship_(ship) {}
    RShipAI(const RShipAI&) = delete;
    RShipAI& operator=(const RShipAI&) = delete;
    Ship* GetShip() const { return ship_; }

    // Motion state (world axes for force and deltaV, the ship's axes for the kicks).
    RVector force;
    double gravityPull = 0.0;
    uint32_t flags = 0x10000000;
    uint32_t flags2 = 0;
    MotionSyncRecord* motionSync = nullptr;
    RVector velocityImpulse;
    RVector spinImpulse;
    double recoveryTime = 0.0;
    double emergencyStopTimer = 0.0;
    double emergencyReverseTimer = 0.0;
    double emergencyReverseSpeed = 0.0;
    RVector tractorShakeOffset;
    RVector tractorShakeVelocity;
    double tractorShakeAmplitude = 0.0;
    RVector turbulenceOffset;
    RVector turbulenceVelocity;
    double turbulenceLevel = 0.0;
    double turbulenceAmplitude = 0.0;
    double speedAllowance = 0.0;
    double reverseTime = 0.0;
    RVector deltaV;
    RVector deltaVSpare;

    // Read-outs of the motion state.
    RVector GetDeltaV() const { return deltaV; }
    RVector GetVelocityImpulse() const { return velocityImpulse; }
    RVector GetSpinImpulse() const { return spinImpulse; }
    RVector GetTurbulenceOffset() const { return turbulenceOffset; }
    RVector GetTurbulenceVelocity() const { return turbulenceVelocity; }
    RVector GetTractorShakeOffset() const { return tractorShakeOffset; }
    RVector GetTractorShakeVelocity() const { return tractorShakeVelocity; }

private:
    Ship* ship_;
};

// The ship's agent, created on first use with the ship's AI flags 1 and 2 cleared. Needs a ship.
RShipAI* GetShipAI(Ship* ship);
// Deletes a live ship's agent, clears AI flags 1 and 2 and drops its condition programs.
void DeleteShipAI(Ship* ship);
void SetShipAIFlags(Ship* ship, uint32_t bits);
void ClearShipAIFlags(Ship* ship, uint32_t bits);
// 1 when the ship is not the player's and its AI flies it.
int IsAIFlyingShip(const Ship* ship);
// 0, 1 or 2.
int GetAIDifficulty();
int GetMaxAIDifficulty();
// Clamps to 0..2; a new level re-prepares every ship's power figures.
void SetAIDifficulty(int level);
