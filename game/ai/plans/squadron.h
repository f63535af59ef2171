// Squadrons: groups of ships under one leader, each with an agent of its own ("squadron") that
// belongs to no ship. The global squadron list owns the agents, stepped once a frame; an agent
// owns its member list (not the ships). A squadron's agent stops all its ships at once.
#pragma once

#include "game/ai/core/ria.h"

struct Ship;

class RSquadronAI : public RIA {
public:
    // Appends the squadron to the global list with the leader as its first member.
    explicit RSquadronAI(Ship* leader);
    ~RSquadronAI() override;

    // "stopsquadron" (any case) gives the squadron its stop plan: every member stops. 1 when the
    // message was taken.
    int HandleOtherMessage(const char* text, int32_t first, void* second) override;

    // Puts the ship at the head of the member list unless it is a member already.
    void AddMember(Ship* ship);
    // 1 when the ship was a member; a removed leader is replaced by the first remaining member.
    int RemoveMember(Ship* ship);
    int IsMember(const Ship* ship) const;
    // Members newest first; none after the last.
    Ship* Member(int index) const;
    int MemberCount() const;
    Ship* Leader() const { return leader_; }
    RSquadronAI* Next() const { return next_; }

private:
    struct Node {
        Ship* ship;
        Node* next;
    };
    Node* members_ = nullptr;
    Ship* leader_ = nullptr;
    RSquadronAI* previous_ = nullptr;
    RSquadronAI* next_ = nullptr;
};

// Stops every member of its squadron on its first step, then holds.
class StopSquadronPlan : public RPlan {
public:
    explicit StopSquadronPlan(RSquadronAI* squadron);
    RProcess* CreateProcess() override;

private:
    RSquadronAI* squadron_;
};

// The first squadron of the list; none when there is none.
RSquadronAI* squadronFirst();
// The first squadron (in list order) that has the ship as a member; none when none has.
RSquadronAI* FindSquadronOfShip(const Ship* ship);
// Takes the ship out of the first squadron that has it.
void squadronForgetShip(Ship* ship);
// The frame's step: deletes the squadrons left without members, then lets each other think.
void StepSquadrons();
// Deletes every squadron (AI shut-down).
void squadronFreeAll();
