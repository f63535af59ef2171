// Teams and jamming: the 17 x 17 relationship table (row the judging team, column the judged
// one: 0 friendly, 1 neutral, 2 hostile), the neutral team hulks join, and one jamming total per
// team (team 16 also carries the environment's jamming), totalled by the ship pass each frame.
#pragma once

struct Ship;
struct Resource;

constexpr int kTeams = 17;
constexpr int kEnvironmentTeam = 16;

enum : int { kTeamFriendly = 0, kTeamNeutral = 1, kTeamHostile = 2 };

// Ignored unless both indices are in 0..16.
void teamSetRelationship(int a, int b, int value);
namespace team_detail {
// The table behind teamGetRelationship, read in line by every hostility test; written only
// through teamSetRelationship and teamReset.
extern int relationship[kTeams][kTeams];
}  // namespace team_detail

// 1 (neutral) when either index is outside 0..16.
inline int teamGetRelationship(int a, int b)
{
    return static_cast<unsigned>(a) < static_cast<unsigned>(kTeams) &&
                   static_cast<unsigned>(b) < static_cast<unsigned>(kTeams)
               ? team_detail::relationship[a][b]
               : kTeamNeutral;
}
void teamSetNeutral(int team);
int teamGetNeutral();
void teamClearJamming();
// Adds the jamming resource's current power to its ship's team.
void teamAddJamming(const Resource* resource);
void teamAddEnvironmentJamming(float amount);
float teamGetJamming(int team);
// The jamming totals of every team but the ship's own.
float shipGetEnemyJamming(const Ship* ship);
// Adds the jamming of the other teams beyond the own team's to the resource's interference.
void teamApplyJamming(Resource* resource);
void shipSetTeam(Ship* ship, int team);
int shipGetTeam(const Ship* ship);
// Team of the first ship whose index text matches without regard to case; 0 when none does.
int shipTeamByIndex(const char* index);
int shipIsFriendly(const Ship* ship);
// The better Comm output of the two, less the enemy jamming both suffer. May be negative.
float shipGetCommPrecision(const Ship* a, const Ship* b);
// Every cell friendly, neutral team 0, no jamming.
void teamReset();
