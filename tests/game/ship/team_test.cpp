/*
 * Exercises the relationships between teams, the jamming each team spreads and the ship queries
 * built on both. This state is global, so teamReset runs before and after each test. The jamming
 * tests follow one path: clear the totals, add each jammer's power and the environment's, then ask
 * a ship for the sum over the teams other than its own, or apply that sum to its Comm as
 * interference. Clearing comes first because the adds accumulate.
 */
#include "game/ship/team.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "game/script/handles.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"

namespace {

class TeamTest : public ::testing::Test {
protected:
    void SetUp() override { teamReset(); }
    void TearDown() override
    {
        teamReset();
        shipFreeAll();
        shipReleaseFreed();
        interpretHandlesReset();
    }
    // A ship on a team with a Jamming and a Comm system at the given power and output.
    Ship* ship(int team, float jamming, float comm)
    {
        // The jamming and comm pointers alias the two entries of the resources array. Jamming
        // strength is read from currentPower, Comm strength from output, so each helper argument
        // goes into a different field.
        Ship* s = shipNew();
        s->team = team;
        s->resources = static_cast<Resource**>(std::calloc(2, sizeof(Resource*)));
        s->resourceCount = 2;
        s->jamming = s->resources[0] = resourceNew("Jamming", 1, 0.0f, 1.0f, nullptr, nullptr);
        s->comm = s->resources[1] = resourceNew("Comm", 1, 0.0f, 1.0f, nullptr, nullptr);
        s->jamming->ship = s;
        s->comm->ship = s;
        s->jamming->currentPower = jamming;
        s->comm->output = comm;
        return s;
    }
};

TEST_F(TeamTest, RelationshipsAreOneWayAndOutOfRangeReadsNeutral)
{
    EXPECT_EQ(teamGetRelationship(3, 4), kTeamFriendly);
    teamSetRelationship(1, 2, kTeamHostile);
    EXPECT_EQ(teamGetRelationship(1, 2), kTeamHostile);
    EXPECT_EQ(teamGetRelationship(2, 1), kTeamFriendly) << "the table need not be symmetric";
    struct Case {
        int a, b;
    };
    for (const Case c : {Case{3, 17}, Case{17, 3}, Case{-1, 3}, Case{3, -1}}) {
        EXPECT_EQ(teamGetRelationship(c.a, c.b), kTeamNeutral) << c.a << " " << c.b;
        // Writing to an out-of-range pair must change nothing; the full scan below would show a
        // stray write as a second non-friendly entry.
        teamSetRelationship(c.a, c.b, kTeamHostile);
    }
    for (int a = 0; a < kTeams; ++a) {
        for (int b = 0; b < kTeams; ++b) {
            EXPECT_EQ(teamGetRelationship(a, b), a == 1 && b == 2 ? kTeamHostile : kTeamFriendly);
        }
    }
    teamSetNeutral(9);
    EXPECT_EQ(teamGetNeutral(), 9);
}

TEST_F(TeamTest, JammingOfOtherTeamsDisturbsAShip)
{
    Ship* alone = ship(3, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(shipGetEnemyJamming(alone), 0.0f) << "no jamming elsewhere";
    Ship* enemy = ship(4, 5.0f, 0.0f);
    teamClearJamming();
    teamAddJamming(alone->jamming);
    teamAddJamming(enemy->jamming);
    teamAddEnvironmentJamming(2.0f);
    EXPECT_FLOAT_EQ(shipGetEnemyJamming(alone), 7.0f) << "team 16 carries the environment's jamming";
    // The enemy's own 5 is left out, so only the environment's 2 remains.
    EXPECT_FLOAT_EQ(shipGetEnemyJamming(enemy), 2.0f);
    teamApplyJamming(alone->comm);
    EXPECT_FLOAT_EQ(alone->comm->interference, 7.0f);
    teamApplyJamming(enemy->comm);
    // The others' 2 less its own 5 is -3, which is held at 0.
    EXPECT_FLOAT_EQ(enemy->comm->interference, 0.0f) << "its own jamming outweighs the others'";

    // Teams outside the table: all totals count, nothing is added or applied.
    Ship* stray = ship(-2, 9.0f, 0.0f);
    teamAddJamming(stray->jamming);
    // The stray's 9 went nowhere, so the sum is still 0 + 5 + 2.
    EXPECT_FLOAT_EQ(shipGetEnemyJamming(stray), 7.0f);
    teamApplyJamming(stray->comm);
    EXPECT_FLOAT_EQ(stray->comm->interference, 0.0f);
}

TEST_F(TeamTest, CommPrecision)
{
    Ship* a = ship(1, 0.0f, 3.0f);
    Ship* b = ship(1, 0.0f, 5.0f);
    Ship* c = ship(2, 1.0f, 1.0f);
    teamClearJamming();
    teamAddJamming(c->jamming);
    teamAddEnvironmentJamming(0.5f);
    EXPECT_FLOAT_EQ(shipGetCommPrecision(a, b), 5.0f - 1.5f) << "same team: only A's enemy jamming";
    // The base is the larger Comm output, 3 against 1. Both sides' enemy jamming comes off it: 0.5
    // for C, whose own 1 does not count, and 1.5 for A.
    EXPECT_FLOAT_EQ(shipGetCommPrecision(a, c), 3.0f - 0.5f - 1.5f);
    b->comm = nullptr;
    EXPECT_FLOAT_EQ(shipGetCommPrecision(b, b), -1.5f) << "a missing Comm counts as 0";
}

TEST_F(TeamTest, TeamsByIndexAndFriendliness)
{
    Ship* a = ship(6, 0.0f, 0.0f);
    a->index = strdup("Escort");
    EXPECT_EQ(shipTeamByIndex("escort"), 6);
    EXPECT_EQ(shipTeamByIndex("nobody"), 0);
    shipSetTeam(a, 4);
    EXPECT_EQ(shipGetTeam(a), 4);
    // The relationship is read from the player's team towards the ship's, so the entry 0 to 4
    // decides while no player is set.
    teamSetRelationship(0, 4, kTeamHostile);
    EXPECT_EQ(shipIsFriendly(a), 0) << "with no player's ship the player's team counts as 0";
    shipSetPlayer(a);
    EXPECT_EQ(shipIsFriendly(a), 1);
    shipSetPlayer(nullptr);
}

}  // namespace
