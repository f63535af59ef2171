/*
 * Checks the head counts of a group of people, kept in four categories: 0 healthy, 1 wounded, 2
 * critical and 3 dead, with 4 meaning all of them. The tests set counts, then run transfers,
 * damage or medical treatment and compare what is left, mostly as one "h,w,c,d" string. Damage
 * involves chance, so the fixture seeds the random generator before each test.
 */
#include "game/ship/resource/people.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/base/random.h"

namespace {

class PeopleGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        group_ = peopleNew();
        ASSERT_NE(group_, nullptr);
        // A fixed seed makes the casualty averages come out the same on each run.
        randomSetSeed(12345);
    }
    void TearDown() override { peopleFree(group_); }
    void set(int h, int w, int c, int d)
    {
        PeopleSetQuantity(group_, 0, h);
        PeopleSetQuantity(group_, 1, w);
        PeopleSetQuantity(group_, 2, c);
        PeopleSetQuantity(group_, 3, d);
    }
    // Joins all four counts, so one comparison also catches a change in a category the call should
    // not touch.
    std::string counts() const
    {
        return std::to_string(group_->counts[0]) + "," + std::to_string(group_->counts[1]) + "," +
               std::to_string(group_->counts[2]) + "," + std::to_string(group_->counts[3]);
    }

    PeopleGroup* group_ = nullptr;
};

TEST_F(PeopleGroupTest, QuantitiesAndFactors)
{
    EXPECT_FLOAT_EQ(peopleGetFactor(group_, 0), 1.0f);
    EXPECT_FLOAT_EQ(peopleGetFactor(group_, 1), 1.0f);
    EXPECT_FLOAT_EQ(peopleGetFactor(group_, 2), 0.0f);
    // Setting category 4 writes the number into each of the four; it does not divide it among
    // them.
    PeopleSetQuantity(group_, 4, 7);
    EXPECT_EQ(counts(), "7,7,7,7");
    PeopleSetQuantity(group_, 4, -5);
    EXPECT_EQ(counts(), "0,0,0,0") << "a negative count becomes 0";
    set(10, 2, 1, 3);
    EXPECT_EQ(PeopleGetQuantity(group_, 4), 16);
    PeopleAddQuantity(group_, 1, -9);
    EXPECT_EQ(PeopleGetQuantity(group_, 1), 0) << "clamped at 0";
    PeopleAddQuantity(group_, 0, 5);
    EXPECT_EQ(PeopleGetQuantity(group_, 0), 15);
    peopleSetFactor(group_, 0, 2.0f);
    peopleSetFactor(group_, 1, 0.5f);
    peopleSetFactor(group_, 7, 9.0f);
    // 15 healthy times factor 0 at 2.0 times factor 1 at 0.5 gives 15. The 1 critical and 3 dead
    // add nothing, and the factor with index 7 was ignored.
    EXPECT_FLOAT_EQ(peopleValue(group_), 15.0f);
    EXPECT_EQ(PeopleGetQuantity(nullptr, 0), 0);
    EXPECT_FLOAT_EQ(peopleValue(nullptr), 0.0f);
}

TEST_F(PeopleGroupTest, BadCategoriesAreRefusedEverywhere)
{
    set(10, 2, 1, 3);
    // 5 is the first index past "all", and the negatives guard against reading before the array.
    for (int bad : {5, 9, -1, -100}) {
        PeopleSetQuantity(group_, bad, 1);
        PeopleAddQuantity(group_, bad, 1);
        EXPECT_EQ(PeopleGetQuantity(group_, bad), 0) << bad;
        EXPECT_EQ(PeopleTransfer(group_, bad, 1, 5), 0) << bad;
        EXPECT_EQ(PeopleTransfer(group_, 0, bad, 5), 0) << bad;
        EXPECT_EQ(counts(), "10,2,1,3") << "category " << bad << " left the group as it was";
    }
    // Category 4 can be set, read and used in transfers, but not added to.
    PeopleAddQuantity(group_, 4, 1);
    EXPECT_EQ(counts(), "10,2,1,3") << "adding to all four is refused as well";
}

TEST_F(PeopleGroupTest, TransfersInsideAGroup)
{
    set(10, 0, 0, 0);
    // 7 split four ways is 1 each with 3 left over. Healthy gives 7 and gets 1 back, so 10 becomes
    // 4, and dead gets 1 + 3.
    EXPECT_EQ(PeopleTransfer(group_, 0, 4, 7), 7);
    EXPECT_EQ(counts(), "4,1,1,4") << "1 to each, the remaining 3 to dead";
    set(2, 3, 0, 1);
    // The 4 are made up of 2 healthy and then 2 of the 3 wounded, which raises the dead from 1 to
    // 5.
    EXPECT_EQ(PeopleTransfer(group_, 4, 3, 4), 4);
    EXPECT_EQ(counts(), "0,1,0,5") << "all categories give, healthy first";
    EXPECT_EQ(PeopleTransfer(group_, 1, 0, 10), 1) << "no more than the category holds";
    EXPECT_EQ(PeopleTransfer(group_, 3, 0, -4), 0) << "a negative count moves nobody";
}

TEST_F(PeopleGroupTest, MovesBetweenGroups)
{
    PeopleGroup* other = peopleNew();
    set(3, 2, 1, 0);
    // Asking for 100 moves the 6 there are, and each person keeps the category held before.
    EXPECT_EQ(peopleMoveBetweenGroups(group_, other, 4, 100), 6) << "everything, category by category";
    EXPECT_EQ(counts(), "0,0,0,0");
    EXPECT_EQ(other->counts[0], 3);
    EXPECT_EQ(other->counts[2], 1);
    EXPECT_EQ(peopleMoveBetweenGroups(other, group_, 1, 1), 1);
    EXPECT_EQ(peopleMoveBetweenGroups(other, nullptr, 0, 1), 0);
    EXPECT_EQ(peopleMoveBetweenGroups(other, group_, 5, 1), 0);
    EXPECT_EQ(peopleMoveBetweenGroups(other, group_, -1, 1), 0);
    peopleFree(other);
}

TEST_F(PeopleGroupTest, DamageCasualtiesFollowTheWeights)
{
    // 10 damage on 100 healthy: 1.9 wounded, 3.9 critical, 4.2 dead; whole parts always move, the
    // fractions with their chance.
    int wounded = 0, critical = 0, dead = 0;
    const int runs = 400;
    for (int i = 0; i < runs; ++i) {
        set(100, 0, 0, 0);
        // The result is 0 because most of the group is still healthy; 1 is returned when a hit
        // takes the last healthy member.
        EXPECT_EQ(peopleDamage(group_, 10.0f), 0);
        ASSERT_GE(group_->counts[1], 1);
        ASSERT_LE(group_->counts[1], 2);
        ASSERT_GE(group_->counts[2], 3);
        ASSERT_LE(group_->counts[2], 4);
        ASSERT_GE(group_->counts[3], 4);
        ASSERT_LE(group_->counts[3], 5);
        wounded += group_->counts[1];
        critical += group_->counts[2];
        dead += group_->counts[3];
    }
    // Over 400 runs the averages vary by about 0.02 at most, so a tolerance of 0.1 leaves wide
    // room without hiding a wrong weight.
    EXPECT_NEAR(wounded / double(runs), 1.9, 0.1);
    EXPECT_NEAR(critical / double(runs), 3.9, 0.1);
    EXPECT_NEAR(dead / double(runs), 4.2, 0.1);

    set(3, 0, 0, 0);
    EXPECT_EQ(peopleDamage(group_, 100.0f), 1) << "no healthy member left";
    EXPECT_EQ(peopleDamage(group_, 1.0f), 0) << "nothing more to hurt";
    EXPECT_EQ(peopleDamage(nullptr, 1.0f), 0);
}

TEST_F(PeopleGroupTest, InjuryCuesOncePerCrossing)
{
    struct Case {
        double before, after;
        int cues;
    };
    // The result is a bit mask: 1 for reaching 0.1, and 2 for reaching a second mark above 0.2 and
    // no higher than 0.3, so 0.0 to 0.5 gives 3. Arriving exactly on a mark counts, starting on it
    // does not, and a falling share gives no cue.
    const Case cases[] = {{0.0, 0.05, 0}, {0.05, 0.1, 1}, {0.09, 0.2, 1}, {0.1, 0.2, 0},
                          {0.2, 0.3, 2},  {0.0, 0.5, 3},  {0.3, 0.5, 0},  {0.3, 0.05, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(peopleInjuryCues(c.before, c.after), c.cues) << c.before << " -> " << c.after;
    }
}

TEST_F(PeopleGroupTest, MedicalTreatment)
{
    // Output exactly 0 lets the injured worsen at rate 0: nothing moves.
    set(10, 5, 5, 0);
    medicalTreatGroup(group_, 0.0f, 86400.0);
    EXPECT_EQ(counts(), "10,5,5,0");
    // A full day at output 1 heals everyone one category; the dead never come back.
    set(10, 5, 5, 2);
    medicalTreatGroup(group_, 1.0f, 86400.0);
    // The 5 wounded become healthy and the 5 critical become wounded. Nobody climbs two categories
    // in one call.
    EXPECT_EQ(counts(), "15,5,0,2");
    // Output beyond 1 counts as rate 1 rather than a negative base to a fractional power.
    set(10, 4, 0, 0);
    medicalTreatGroup(group_, 3.0f, 43200.0);
    EXPECT_EQ(counts(), "14,0,0,0");
    set(10, 4, 0, 0);
    // Unlike healing, worsening can carry the same people through two categories in one call, so
    // all 4 wounded end up dead after half a day.
    medicalTreatGroup(group_, -3.0f, 43200.0);
    EXPECT_EQ(counts(), "10,0,0,4") << "at rate 1 the wounded turn critical, then the critical die";
}

}  // namespace
