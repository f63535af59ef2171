// Decision nodes of a fight's plan graph: which attack point of the target the following dive
// aims at, which system of the target the guns prefer, which system of a ship holding the own ship
// in its beam to shoot while fighting the beam, and whether and how to evade. Each keeps only its
// constructor values and children; the node names are the keys of the learning-memory files.
#pragma once

#include <cstdint>

#include "game/ai/core/rshiplearning.h"

struct Ship;

// Selects the agent's attack point n (from 0) of its target and builds no process; the one child
// (shared by every approach variant) then flies the dive.
class AttackApproachPlan : public ShipLearningPlan {
public:
    AttackApproachPlan(const char* name, int32_t n, RIA* agent, RPlan* child);
    RProcess* CreateProcess() override;
    const int32_t point;
};

// A choice node of the given name over fourteen approach nodes "A0" .. "A13" (points 0 .. 13),
// all over the same child.
RPlan* NewAttackApproachChoicePlan(RIA* agent, const char* name, RPlan* child);

// Makes the guns prefer one system of the target (the name without a leading "TF"), then runs the
// shared child. Vetoed when the target lacks that system; mandated in preferred-target mode when
// the preferred name is that system's.
class PreferredTargetChoicePlan : public ShipLearningPlan {
public:
    static constexpr int kNameMax = 31;

    PreferredTargetChoicePlan(const char* name, RIA* agent, RPlan* child);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
    // The system the node prefers: the stored name without its leading "TF".
    const char* SystemName() const;

    char name[kNameMax + 1] = {};
};

// Mandated while a hostile ship holds the own ship in its beam and the own ship has a working
// Tractor Beam to fight back with, else vetoed. Marks the agent
// fighting the beam; its four children choose which system of the holder to shoot while a
// TractorFightPlan2 fights it.
class TractorChooseTargetPlan : public ShipLearningPlan {
public:
    TractorChooseTargetPlan(RIA* agent, Ship* target);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
    Ship* const ship;
};

// Mandated while the ship's flee condition holds; a carried fighter never evades by choice. Marks
// the agent fleeing; its children are an evasive run and hiding behind a planet.
class EvadePlan : public ShipLearningPlan {
public:
    EvadePlan(RIA* agent, const char* name);
    RProcess* CreateProcess() override;
    int VetoMandateOrChooseStatus() override;
};
