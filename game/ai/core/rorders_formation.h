// Formation orders: squadrons, and wingmen who attack, capture or defend their leader's target,
// keep their escort slot or break off to attack. Agent orders answer 1 when carried out, 0 when
// refused or without an agent. In a network game the wingman entries leave alone a wingman that
// another machine owns.
#pragma once

struct Ship;
struct RVector;
class RShipAI;

// A squadron led by the leader with the given members (none skipped, each listed once). 0 without
// a leader.
int CreateSquadron(Ship* leader, Ship* m1 = nullptr, Ship* m2 = nullptr, Ship* m3 = nullptr, Ship* m4 = nullptr,
                   Ship* m5 = nullptr, Ship* m6 = nullptr, Ship* m7 = nullptr);
int CreateSquadronOfFive(Ship* leader, Ship* m1 = nullptr, Ship* m2 = nullptr, Ship* m3 = nullptr, Ship* m4 = nullptr);

// The leader's agent sends the wingman after the leader's target ship. Refused without a wingman,
// without a target ship, or when the wingman is that target.
int OrderAttackMyTarget(RShipAI* leader, Ship* wingman);
int OrderCaptureMyTarget(RShipAI* leader, Ship* wingman);
int OrderDefendMyTarget(RShipAI* leader, Ship* wingman);
// Keeps formation with the ship's wingman slot; the ship and offset only name the formation in the
// line. Refused when the ship is the ordering ship.
int OrderRemainInFormation(RShipAI* agent, Ship* other, const RVector& offset);

// Makes the ship a wingman (escort) of the ordering ship and sends it to its slot; 1, also
// without a ship.
int OrderMakeWingmanOfMine(RShipAI* leader, Ship* wingman);
// Sends the wingman to its escort slot; a ship that is no wingman, or that another machine owns in
// a network game, only gets the not-a-wingman line. 1 when the plan was given.
int OrderWingmanRemainInFormation(Ship* wingman);
// Takes the ordering ship out of its leader's formation; 1.
int OrderDeleteWingman(RShipAI* agent);
// The wingman keeps formation until an enemy comes within 50000, then attacks. Refused without an
// escort link.
int OrderWingmanBreakAndAttack(RShipAI* wingman);

// Wingman entries: nothing (0) for a missing ship, a ship that is no wingman, or a wingman that
// another machine owns in a network game; else the order through the leader's agent.
int WingmanBreakAndAttack(Ship* wingman);
int WingmanAttackLeadersTarget(Ship* wingman);
int WingmanDefendLeadersTarget(Ship* wingman);
// Also nothing for a wingman without marines.
int WingmanCaptureLeadersTarget(Ship* wingman);
