// Power management of AI ships: on every reactor step a power process re-divides the generator
// output among the ship's systems (desired output and the two power priorities of each), and the
// ship's per-frame power pass then serves those requests, lower priority numbers first. Nine
// allocators, one per situation, share the grant steps below. Also the generator queries other
// modules read, the systems cut while cloaked (marked by the ship loader) and four dumps of a
// ship's system tree. No state between passes.
#pragma once

#include <cstdint>

#include "game/ai/core/rreactive.h"

struct Generator;
struct Resource;
struct Ship;

// ---- Generators ----

// The generator's current output: its condition (its linked resource's efficiency less
// interference, 1 without one) times its maximum output; 0 for none.
float GetGeneratorOutput(const Generator* generator);
// The generator's maximum output, times its difficulty factor while an AI flies its ship; 0 for
// none.
float GetGeneratorMaxOutput(const Generator* generator);
double GetTotalGeneratorOutput(const Ship* ship);
double GetTotalGeneratorMaxOutput(const Ship* ship);
// Current total generation over the total maximum; 0 without a positive maximum.
double GetPowerOutputFraction(const Ship* ship);
// 1 when the system exists, is not destroyed and its damage fraction is below its dhigh.
int IsResourceFunctional(const Resource* system);

// ---- One allocation pass ----

// What a pass carries from grant to grant: the generation not yet granted and the last power
// priority handed out (every grant takes the next numbers, so earlier grants are served first).
struct PowerGrant {
    double budget = 0.0;
    int counter = -1;
};

// Power low to the system: 1 when granted (priority taken, system activated when off), else the
// system asks for 0 (too little budget, or damaged to its dhigh). Nothing for none.
int GrantPowerLow(PowerGrant& grant, Resource* system);
// Raises the system's request from its power low toward target power, within the budget. A
// target below power low lowers the request and returns the difference.
void GrantExtraPowerUpTo(PowerGrant& grant, Resource* system, double target);
// GrantPowerLow, then, when granted, the extra step without the budget test.
void GrantPowerLowThenUpTo(PowerGrant& grant, Resource* system, double target);
// Both priorities 128 (served last) on the system and its subtree.
void ResetPowerPriorities(Resource* system);

// Mode bits of a power request.
constexpr int kPowerRequestFree = 0x1;      // clears the hold bit (else sets it)
constexpr int kPowerRequestFraction = 0x2;  // the value is a fraction, else a power
constexpr int kPowerRequestInner = 0x8;     // tree form: inner systems too
constexpr int kPowerRequestNodeOnly = 0x10; // tree form: the system alone
constexpr int kPowerRequestSkipExcluded = 0x20;
// Sets both priorities and the desired output of one system.
void SetResourcePowerRequest(Resource* system, int mode, double value, int lowPriority, int abovePriority);
// The request over a subtree: the system alone with 0x10, else every leaf (and inner systems with
// 0x8); with 0x20 excluded systems and their subtrees are left alone.
void SetResourceTreePowerRequest(Resource* system, int mode, double value, int lowPriority, int abovePriority);

// Damage-control shares of the named systems; 1 when any system is below its maximum efficiency.
int AssignDamageControlShares(Ship* ship);
// Wounded and critical people over all living people of the crew groups and Security; 0 for none.
double GetInjuredCrewFraction(const Ship* ship);
// The Impulse power the ship wants now; 0 without a working Impulse.
double GetImpulsePowerWanted(Ship* ship);
// The power low of the first arc group (the other ship's quadrant first) that a threat count
// reaches; 0 when none.
double GetWeaponArcPowerNeeded(Ship* ship, Ship* other);

// The allocators: one pass each. other may be null (never a threat, no quadrant).
void AllocatePowerFlyingAway(Ship* ship, Ship* other);
void AllocatePowerFightingInPlace(Ship* ship, Ship* other);
void AllocatePowerGoingTowardsEnemy(Ship* ship, Ship* other);
void AllocatePowerBoarding(Ship* ship, Ship* other);
void AllocatePowerTractoring(Ship* ship, Ship* other);
void AllocatePowerSearchingForCloakedShip(Ship* ship, Ship* other);
void AllocatePowerFightingTractoring(Ship* ship, Ship* other);
void AllocatePowerUsingGDDS(Ship* ship, Ship* other);
void AllocatePowerWarping(Ship* ship);

// Sets the cut-while-cloaked flag on the shield facings, ECM, Jamming, Tractor Beam and
// Transporter and everything below them. The ship loader calls it.
void MarkSystemsCutWhileCloaked(Ship* ship);

// Diagnostics on the debug output.
void DumpResourceTreePowerUsage(Ship* ship);
void DumpResourceTreeDamageInfo(Ship* ship);
void DumpResourceTreeResourceParams(Ship* ship);
void DumpResourceTreeCharge(Ship* ship);

// ---- The power processes: every step is one pass and returns RUNNING ----

// Input 0: the other ship (object; none when missing).
class PowerManagementWhileFlyingAwayFrom : public RProcess {
public:
    explicit PowerManagementWhileFlyingAwayFrom(RRSVar* other);
    ~PowerManagementWhileFlyingAwayFrom() override;
    int16_t Execute() override;
};

class PowerManagementWhileFightingInPlace : public RProcess {
public:
    explicit PowerManagementWhileFightingInPlace(RRSVar* other);
    ~PowerManagementWhileFightingInPlace() override;
    int16_t Execute() override;
};

class PowerManagementWhileGoingTowardsEnemy : public RProcess {
public:
    explicit PowerManagementWhileGoingTowardsEnemy(RRSVar* other);
    ~PowerManagementWhileGoingTowardsEnemy() override;
    int16_t Execute() override;
};

// Fights in place while the boarded ship's shield facing this ship is up.
class PowerManagementWhileBoarding : public RProcess {
public:
    explicit PowerManagementWhileBoarding(RRSVar* other);
    ~PowerManagementWhileBoarding() override;
    int16_t Execute() override;
};

class PowerManagementWhileTractoring : public RProcess {
public:
    explicit PowerManagementWhileTractoring(RRSVar* other);
    ~PowerManagementWhileTractoring() override;
    int16_t Execute() override;
};

class PowerManagementWhileSearchingForCloakedShip : public RProcess {
public:
    explicit PowerManagementWhileSearchingForCloakedShip(RRSVar* other);
    ~PowerManagementWhileSearchingForCloakedShip() override;
    int16_t Execute() override;
};

class PowerManagementWhileFightingTractoring : public RProcess {
public:
    explicit PowerManagementWhileFightingTractoring(RRSVar* other);
    ~PowerManagementWhileFightingTractoring() override;
    int16_t Execute() override;
};

class PowerManagementWhileUsingGDDS : public RProcess {
public:
    explicit PowerManagementWhileUsingGDDS(RRSVar* other);
    ~PowerManagementWhileUsingGDDS() override;
    int16_t Execute() override;
};

// No inputs.
class PowerManagementWhileWarping : public RProcess {
public:
    PowerManagementWhileWarping();
    ~PowerManagementWhileWarping() override;
    int16_t Execute() override;
};

// Input 0: non-zero for the player's ship, whose power is then left to the player. Without the
// input the warping pass runs.
class MonitorPowerForNonPlayerOnly : public RProcess {
public:
    explicit MonitorPowerForNonPlayerOnly(RRSVar* isPlayer);
    ~MonitorPowerForNonPlayerOnly() override;
    int16_t Execute() override;
};
