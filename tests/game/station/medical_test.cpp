// The medical station: the sick bay's power states and buttons, and the crew panel's figures.
#include "game/station/medical.h"

#include "game/ship/resource.h"
#include "game/ship/resource/people.h"
#include "game/ship/ship.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "tests/support/ui_screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the medical station on a ship built for each test. The fixture opens a 640 by 480 window,
// gives a new ship one medical resource with known power limits and registers the station's
// buttons; the tests then press buttons by calling the handler directly and read the resource's
// desired output back. Staffing percentages are plain arithmetic, tested without the fixture, and
// the bars are checked by reading pixels.
class MedicalStation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_GE(windowCreate("fullscreen", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("fullscreen"), 0);
        ship = shipNew();
        ship->race = 'o';
        ship->medical = resourceNew("Medical", 0, 0.0f, 1.0f, nullptr, nullptr);
        ship->medical->ship = ship;
        // These two limits fix the expected numbers in the tests: low at 2, high at 10, and so the
        // middle step at 6, halfway between.
        ship->medical->functions[0].plow = 2.0f;
        ship->medical->functions[0].phigh = 10.0f;
        medicalAddButtons(ship);
        medicalScreenUpdate(ship);  // takes the ship as the screen's
    }
    void TearDown() override
    {
        // The resource goes first and the pointer is cleared, so shipFree is not left holding
        // freed memory.
        resourceFree(ship->medical);
        ship->medical = nullptr;
        shipFree(ship);
        testui::stop();
    }
    void set(bool on, float desired)
    {
        if (on) {
            ship->medical->flags |= kResOn;
        } else {
            ship->medical->flags &= ~kResOn;
        }
        resourceSetDesiredOutput(ship->medical, desired);
    }
    Ship* ship = nullptr;
};

TEST_F(MedicalStation, PowerStatesByDesiredOutput)
{
    struct Case {
        bool on;
        float desired;
        int state;
    };
    // Each state starts at its limit: 2.0 is already state 1, 6.0 state 2 and 10.0 state 3, while
    // 5.9 and 9.9 stay one lower. Being off gives 0 even at an output of 10.
    const Case cases[] = {{false, 10.0f, 0}, {true, 1.0f, 0}, {true, 2.0f, 1}, {true, 5.9f, 1},
                          {true, 6.0f, 2},   {true, 9.9f, 2}, {true, 10.0f, 3}, {true, 12.0f, 3}};
    for (const Case& c : cases) {
        set(c.on, c.desired);
        EXPECT_EQ(medicalPowerState(ship), c.state) << c.on << " " << c.desired;
    }
}

TEST_F(MedicalStation, CriticalStepsThroughTheStatesOnlyWhileOn)
{
    // Off: nothing.
    set(false, 0.0f);
    medicalButton(0, 0);
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(ship->medical), 0.0f);
    // On: 1, 2, 3, then 1 again.
    set(true, 2.0f);
    medicalScreenUpdate(ship);
    const float expected[] = {6.0f, 10.0f, 2.0f};
    for (float e : expected) {
        medicalButton(0, 0);
        EXPECT_FLOAT_EQ(resourceGetDesiredOutput(ship->medical), e);
    }
    EXPECT_EQ(medicalPowerState(ship), 1);
}

TEST_F(MedicalStation, OnOffSetsPowerLowOrNothing)
{
    medicalButton(5, 0);
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(ship->medical), 2.0f);
    medicalButton(5, 1);
    EXPECT_FLOAT_EQ(resourceGetDesiredOutput(ship->medical), 0.0f);
}

// Staffing is measured against the complement when fewer are aboard: 400 healthy of a crew of
// 420 are 95 %, 30 marines of 40 are 75 %; the dead count among those aboard.
TEST(MedicalStaffing, AgainstTheComplementOrThoseAboard)
{
    // The divisor is the larger of aboard and complement: 173 of 190 against 420 is 41, but 50 of
    // 60 against 40 is 50/60, or 83. With nobody aboard the result is -1, which differs from the 0
    // of a crew with no one healthy.
    const struct {
        int healthy, aboard, complement, percent;
    } cases[] = {{400, 400, 420, 95}, {30, 30, 40, 75}, {420, 420, 420, 100}, {173, 190, 420, 41},
                 {173, 190, 0, 91},   {50, 60, 40, 83},  {0, 0, 420, -1},    {0, 10, 420, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(medicalStaffingPercent(c.healthy, c.aboard, c.complement), c.percent)
            << c.healthy << " of " << c.aboard << " against " << c.complement;
    }
}

TEST_F(MedicalStation, BarsFitTheirBoxAndAnEmptyColumnStaysEmpty)
{
    medicalBar(100, 195, 88, 14, 0, 0, 1.0f, 1.0f, 1.0f);
    // A pixel inside the empty bar serves as the background colour for the count below.
    const int black = testui::pixel(100, 200);
    const auto bar_pixels = [black] {
        int lit = 0;
        for (int x = 100; x < 188; ++x) {
            lit += testui::pixel(x, 200) != black ? 1 : 0;
        }
        return lit;
    };
    EXPECT_EQ(bar_pixels(), 0) << "nobody: an empty bar";
    // The bar covers x 100 to 187, so 188 is the first column that an overlong bar would spill
    // into.
    const int beside = testui::pixel(188, 200);
    medicalBar(100, 195, 88, 14, 30, 10, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(bar_pixels(), 88) << "a value above its total fills exactly the bar";
    EXPECT_EQ(testui::pixel(188, 200), beside);
}

}  // namespace
