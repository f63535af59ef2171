// Self-destruction (ram and explode on contact, explode when an enemy comes near, explode at
// once), a monitor that fails when a ship stops closing on another, the setters of the agent's
// ship-told-to-attack mark, two success tests and the last-stand test. Self-destruction always
// goes through shipDestroy; a dying ship's processes then idle.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

struct Resource;
struct Ship;

// Input 0 enemy; outputs 0 commanded position, 1 facing. Rams the enemy and destroys the own
// ship within 1000 of contact. FAILED at once without a usable Warp system.
class BlowUpNearEnemy : public RProcess {
public:
    BlowUpNearEnemy(RRSVar* enemy, RRSVar* position, RRSVar* facing);
    int16_t Execute() override;
};

// Inputs 0 reference ship (only its radius counts), 1 extra distance: destroys the own ship
// once the nearest hostile ship is nearer than both radii plus the extra distance. RUNNING.
class BlowUpWhenEnemyNear : public RProcess {
public:
    BlowUpWhenEnemyNear(RRSVar* reference, RRSVar* extra);
    int16_t Execute() override;
};

// Destroys the own ship. RUNNING.
class BlowUp : public RProcess {
public:
    BlowUp();
    int16_t Execute() override;
};

// Inputs 0 other ship, 1 distance floor, 2 period (seconds). Samples the distance ten times a
// period; FAILED when, with ten samples taken and the distance above the floor, the newest is
// smaller than none of the nine before it. Never succeeds.
class FailWhenNotClosingDistanceTo : public RProcess {
public:
    static constexpr int kSamples = 10;

    FailWhenNotClosingDistanceTo(RRSVar* other, RRSVar* floor, RRSVar* period);
    int16_t Execute() override;

private:
    double samples_[kSamples] = {};
    double timer_ = 0.0;
    double interval_ = 0.0;
    int ring_ = 0;
    int count_ = 0;
};

// Input 0 ship (none clears the mark). SUCCEEDED.
class SetShipToldToAttack : public RProcess {
public:
    explicit SetShipToldToAttack(RRSVar* ship);
    int16_t Execute() override;
};

// SUCCEEDED.
class ClearShipToldToAttack : public RProcess {
public:
    ClearShipToldToAttack();
    int16_t Execute() override;
};

// Inputs 0 target, 1 required strength: SUCCEEDED once the own transporter reaches it.
class SucceedWhenTransportersPowerfulEnough : public RProcess {
public:
    SucceedWhenTransportersPowerfulEnough(RRSVar* target, RRSVar* strength);
    int16_t Execute() override;
};

// Input 0 ship: SUCCEEDED once it is not alive (none counts as destroyed).
class SucceedWhenShipDestroyed : public RProcess {
public:
    explicit SucceedWhenShipDestroyed(RRSVar* ship);
    int16_t Execute() override;
};

// 1 when a live ship is dying or a critical system anywhere in its tree is below 0.1 efficiency.
int ShipNeedsLastStand(Ship* ship);
// 1 when the resource or one below it is critical and below 0.1 efficiency; depth first.
int ResourceSubtreeFailing(const Resource* resource);
