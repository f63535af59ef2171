/*
 * Tests escort formations, in which attaching a ship gives it a numbered slot in its leader's list
 * and a place on a ring behind the leader. Attaching, detaching, moving to another leader and
 * freeing a ship all change a formation, and the tests follow the slot numbers, offsets and counts
 * through those changes. Ships, script handles and teams are global, so the fixture clears them
 * after each test.
 */
#include "game/ship/escort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/script/handles.h"
#include "game/ship/ship.h"
#include "game/ship/team.h"

namespace {

class EscortSlotsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Freeing and releasing are separate steps: a freed ship can still be passed to calls, as
        // the last test does, until the release.
        shipFreeAll();
        shipReleaseFreed();
        interpretHandlesReset();
        teamReset();
    }
    // The ship is left to TearDown, so tests need not free what they make here.
    static Ship* ship(float radius, int team = 0)
    {
        Ship* s = shipNew();
        s->radius = radius;
        s->team = team;
        return s;
    }
    // The slot numbers of the leader's list, in list order.
    static std::vector<int> numbers(const Ship* leader)
    {
        std::vector<int> out;
        for (const EscortSlot* s = shipGetEscorts(leader); s != nullptr; s = s->next) {
            out.push_back(s->number);
        }
        return out;
    }
    static double angleOf(const Ship* escort)
    {
        const EscortSlot* s = shipGetEscortSlot(escort);
        // atan2 answers from -180 to 180, so the slot at 240 comes back as -120 and is turned up
        // by 360. The limit of -0.5 rather than 0 keeps a slot at 0 with a tiny negative rounding
        // error from reading as 360. The escort must have a slot.
        double a = std::atan2(s->offset[1], s->offset[0]) * 180.0 / M_PI;
        return a < -0.5 ? a + 360.0 : a;
    }
};

TEST_F(EscortSlotsTest, SlotsSpreadEvenlyAndAGapIsRefilledInOrder)
{
    Ship* leader = ship(100.0f, 3);
    Ship* e[4] = {ship(10.0f), ship(10.0f), ship(10.0f), ship(10.0f)};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(shipAttachEscort(leader, e[i]), nullptr);
        EXPECT_EQ(e[i]->team, 3) << "an escort flies for its leader's team";
    }
    EXPECT_EQ(leader->escortCount, 3);
    EXPECT_EQ(numbers(leader), (std::vector<int>{0, 1, 2}));
    EXPECT_NEAR(angleOf(e[0]), 0.0, 1e-3);
    EXPECT_NEAR(angleOf(e[1]), 120.0, 1e-3);
    EXPECT_NEAR(angleOf(e[2]), 240.0, 1e-3);

    // The extra bit 0x4 is there to show that detaching leaves other flags alone.
    e[1]->aiFlags = kShipAIOn | kShipAIFlies | 0x4;
    EXPECT_EQ(shipDetachEscort(e[1], 1), 1);
    EXPECT_EQ(e[1]->aiFlags, 0x4u) << "only AI-on and AI-flies are cleared";
    EXPECT_EQ(shipGetEscortLeader(e[1]), nullptr);
    EXPECT_EQ(numbers(leader), (std::vector<int>{0, 2})) << "the others keep their numbers";
    EXPECT_NEAR(angleOf(e[0]), 0.0, 1e-3);
    // Angles follow the place in the list, not the slot number: slot 2 is now the second of two,
    // at 1 * 360 / 2 = 180.
    EXPECT_NEAR(angleOf(e[2]), 180.0, 1e-3);
    EXPECT_EQ(shipDetachEscort(e[1], 1), 0) << "no slot, nothing to detach";

    const EscortSlot* refill = shipAttachEscort(leader, e[3]);
    ASSERT_NE(refill, nullptr);
    // The lowest free number is reused and the slot is linked in number order, so the newcomer
    // does not go to the end.
    EXPECT_EQ(refill->number, 1);
    EXPECT_EQ(numbers(leader), (std::vector<int>{0, 1, 2}));
    EXPECT_NEAR(angleOf(e[3]), 120.0, 1e-3) << "the refilled slot sits between 0 and 2 on the ring";
    EXPECT_EQ(shipGetEscortLeader(e[3]), leader);
}

TEST_F(EscortSlotsTest, RingRadiusAndDistanceBehindFollowTheLargestEscort)
{
    struct Case {
        float escortRadius;
        float ring;
        // Both values fit the two radii plus 500: 100 + 10 + 500 = 610 and 100 + 500 + 500 = 1100,
        // negative for behind.
        float behind;
    };
    for (const Case c : {Case{10.0f, 200.0f, -610.0f}, Case{500.0f, 3100.0f, -1100.0f}}) {
        Ship* leader = ship(100.0f);
        Ship* small = ship(1.0f);
        Ship* large = ship(c.escortRadius);
        // The small escort goes first, so its slot has to be laid out again when the large one
        // joins; the loop checks both slots.
        shipAttachEscort(leader, small);
        shipAttachEscort(leader, large);
        for (const EscortSlot* s = shipGetEscorts(leader); s != nullptr; s = s->next) {
            EXPECT_NEAR(std::hypot(s->offset[0], s->offset[1]), c.ring, 1e-2) << c.escortRadius;
            EXPECT_FLOAT_EQ(s->offset[2], c.behind) << c.escortRadius;
        }
    }
}

TEST_F(EscortSlotsTest, ReattachKeepsTheSlotAndMovingRespacesTheOldFormation)
{
    Ship* a = ship(100.0f, 1);
    Ship* b = ship(100.0f, 2);
    Ship* first = ship(10.0f);
    Ship* mover = ship(10.0f);
    shipAttachEscort(a, first);
    EscortSlot* slot = shipAttachEscort(a, mover);
    // Attaching again to the same leader hands back the existing slot and leaves the count alone.
    EXPECT_EQ(shipAttachEscort(a, mover), slot);
    EXPECT_EQ(a->escortCount, 2);

    mover->aiFlags = kShipAIOn | kShipAIFlies;
    EscortSlot* moved = shipAttachEscort(b, mover);
    ASSERT_NE(moved, nullptr);
    // The mover held number 1 under its old leader; numbers belong to a formation and start again
    // at 0 in the new one.
    EXPECT_EQ(moved->number, 0);
    EXPECT_EQ(mover->aiFlags, 0u) << "leaving a formation stops the escort's AI flight";
    EXPECT_EQ(mover->team, 2);
    EXPECT_EQ(a->escortCount, 1);
    EXPECT_EQ(b->escortCount, 1);
    EXPECT_NEAR(angleOf(first), 0.0, 1e-3);
    EXPECT_EQ(numbers(a), (std::vector<int>{0}));
}

TEST_F(EscortSlotsTest, DeadShipsDoNotAttachAndFreeingALeaderReleasesItsEscorts)
{
    Ship* leader = ship(100.0f);
    Ship* escort = ship(10.0f);
    EXPECT_EQ(shipAttachEscort(leader, nullptr), nullptr);
    EXPECT_EQ(shipAttachEscort(nullptr, escort), nullptr);
    ASSERT_NE(shipAttachEscort(leader, escort), nullptr);
    // Covers one side of the link: the escort outlives its leader and must not keep a slot that
    // points to it.
    shipFree(leader);
    EXPECT_EQ(shipGetEscortSlot(escort), nullptr);
    EXPECT_EQ(shipGetEscortLeader(escort), nullptr);
    EXPECT_EQ(shipAttachEscort(leader, escort), nullptr) << "a freed leader is not alive";

    Ship* other = ship(100.0f);
    ASSERT_NE(shipAttachEscort(other, escort), nullptr);
    // The other side: a freed escort has to leave the list of a leader that lives on.
    shipFree(escort);
    EXPECT_EQ(other->escortCount, 0);
    EXPECT_EQ(shipGetEscorts(other), nullptr);
}

}  // namespace
