/*
 * Calls the functions bound to keys directly, with no keyboard involved, and checks what they
 * leave in a hand-built ship, its camera and the current viewport. The functions take no
 * arguments: they find their target through shared state such as the player ship, the camera look
 * mode and the current viewport, which the fixture sets before each test and clears after it.
 * Steps within a test build on one another, so their order matters. The last test takes the player
 * ship away and makes ships of its own to cycle through.
 */
#include "game/shell/keyfunc.h"

#include "engine/object.h"
#include "engine/viewport.h"
#include "game/shell/key.h"
#include "game/shell/main.h"
#include "game/shell/view.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tests/support/leave_space.h"
#include "zwk/debug.h"

#include "game/ui/options.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr float kPi = 3.14159265358979f;

// A player ship of radius 10 in frames of 10 ms, with a current 640x480 viewport.
class KeyFuncTest : public ::testing::Test {
protected:
    Ship ship{};
    Resource impulse{};
    Resource cloak{};
    Resource banks[3]{};
    // The ship keeps a pointer to this array, so the array and both resources have to live as long
    // as the ship; being members of the same fixture ensures that.
    Resource* top[2] = {&impulse, &cloak};
    Viewport viewport{};

    void SetUp() override
    {
        std::snprintf(ship.name, sizeof ship.name, "%s", "Tester");
        std::snprintf(impulse.name, sizeof impulse.name, "%s", "Impulse");
        std::snprintf(cloak.name, sizeof cloak.name, "%s", "Cloak");
        ship.resources = top;
        ship.resourceCount = 2;
        for (int i = 0; i < 3; ++i) {
            ship.weaponBanks[i] = &banks[i];
        }
        ship.flags = kShipVisible;
        // Three different nonzero speeds, so that a stop shows as a change and an ignored key
        // shows as velocity[2] still being 3.
        ship.velocity[0] = 1.0f;
        ship.velocity[1] = 2.0f;
        ship.velocity[2] = 3.0f;
        // At 10 ms a frame these give 2 x 0.01 = 0.02 rad/s a press, so 50 presses from rest reach
        // the maximum of 1.
        for (int axis = 0; axis < 3; ++axis) {
            ship.maxAngularAcceleration[axis] = 2.0f;
            ship.maxAngularVelocity[axis] = 1.0f;
        }
        ship.camera = ShipCamera{0.0f, 0.0f, -0.5f, 0.5f, 0.0f};
        ship.model = objNew();
        ship.model->radius = 10.0f;
        shipSetPlayer(&ship);
        cameraSetLookMode(0);
        mainResetFrameClock();
        viewport.width = 640;
        viewport.height = 480;
        viewportSetCurrent(&viewport);
        keyfuncReset();
        debug_set_output([](const char*) { return 0; });
    }
    // GoogleTest destroys the fixture after each test, while the player pointer, the current
    // viewport and the debug output outlive it. They are cleared here so that the next test does
    // not meet pointers into a dead fixture.
    void TearDown() override
    {
        objFree(ship.model);
        shipSetPlayer(nullptr);
        leaveSpace();
        cameraSetLookMode(0);
        viewportSetCurrent(nullptr);
        keyfuncReset();
        debug_set_output(nullptr);
    }
};

TEST_F(KeyFuncTest, TurnKeysTurnTheShipOrTheExternalCamera)
{
    TurnLeft();  // 2 rad/s² for 10 ms
    EXPECT_FLOAT_EQ(ship.angularVelocity[1], -0.02f);
    RollLeft();
    EXPECT_FLOAT_EQ(ship.angularVelocity[2], 0.02f);
    PitchDown();
    EXPECT_FLOAT_EQ(ship.angularVelocity[0], 0.02f);
    // With the press above this makes 61 presses, or 1.22 rad/s without a limit, so the expected
    // 1.0 can only come from the clamp.
    for (int i = 0; i < 60; ++i) {
        PitchDown();
    }
    EXPECT_FLOAT_EQ(ship.angularVelocity[0], 1.0f) << "held at the maximum angular velocity";

    // External camera: the camera yaw turns and wraps into [0, 2 pi); the ship does not turn.
    cameraSetLookMode(1);
    const float before = ship.angularVelocity[1];
    TurnLeft();
    EXPECT_EQ(ship.angularVelocity[1], before);
    // One press turns the camera 0.00838 rad. From yaw 0 a left turn would give -0.00838, which is
    // stored as 2 pi - 0.00838.
    EXPECT_NEAR(ship.camera.yaw, 2 * kPi - 0.00838f, 1e-4);
    // The first press undoes the left turn and the second goes one step past zero, which crosses
    // the wrap in the other direction.
    TurnRight();
    TurnRight();
    EXPECT_NEAR(ship.camera.yaw, 0.00838f, 1e-4);
    for (int i = 0; i < 100; ++i) {
        PitchDown();
    }
    EXPECT_FLOAT_EQ(ship.camera.pitch, 0.5f) << "held at the camera's pitch limit";

    // Gunnery chair: with Padlock (the option map's start) the view keeps the target and the ship
    // does not turn; with dual control every axis turns.
    cameraSetLookMode(0);
    ship.flags2 = kShip2GunneryView;
    const float yaw = ship.angularVelocity[1];
    optionMapSetScale(100);
    optionMap()[optionMapFind("Padlock")].set(1);
    TurnRight();
    EXPECT_FLOAT_EQ(ship.angularVelocity[1], yaw);
    // Padlock is still set here, so the turn shows that dual control takes precedence over it.
    optionMap()[optionMapFind("DualControl")].set(1);
    TurnRight();
    EXPECT_FLOAT_EQ(ship.angularVelocity[1], yaw + 0.02f);
    // The option map is shared and TearDown does not reset it, so the test has to undo its own
    // settings.
    optionMapReset();
}

TEST_F(KeyFuncTest, CamerasCycleAndZoomWithinTheirLimits)
{
    keyToggleExternalCamera();
    EXPECT_EQ(cameraGetLookMode(), 1);
    EXPECT_FLOAT_EQ(ship.camera.distance, 10.0f);
    keyToggleExternalCamera();
    EXPECT_EQ(cameraGetLookMode(), 2);
    // The second view starts at 2.5 radii, with yaw 1.5 pi and pitch pi / 12; the first starts at
    // exactly one radius.
    EXPECT_FLOAT_EQ(ship.camera.distance, 25.0f);
    EXPECT_FLOAT_EQ(ship.camera.yaw, 4.712389f);
    EXPECT_FLOAT_EQ(ship.camera.pitch, 0.2617994f);
    keyToggleExternalCamera();
    EXPECT_EQ(cameraGetLookMode(), 0);

    ExternalCamera();
    EXPECT_EQ(cameraGetLookMode(), 1);
    // The limit is tested before the step, not after it: 11 is above the radius of 10, so a full
    // step of 2 is taken and ends at 9, inside the radius. Zooming out works alike, with 79 below
    // the limit of 80 stepping to 81.
    ship.camera.distance = 11.0f;
    ExternalZoomIn();  // 20 x radius x dt = 2 a press
    EXPECT_FLOAT_EQ(ship.camera.distance, 9.0f);
    ExternalZoomIn();
    EXPECT_FLOAT_EQ(ship.camera.distance, 9.0f) << "not above the radius: no further";
    ship.camera.distance = 79.0f;
    ExternalZoomOut();
    EXPECT_FLOAT_EQ(ship.camera.distance, 81.0f);
    ExternalZoomOut();
    EXPECT_FLOAT_EQ(ship.camera.distance, 81.0f) << "stops at 8 radii";
    ExternalCamera();
    EXPECT_EQ(cameraGetLookMode(), 0);

    // 30 degrees narrows to 22.5, and a second press leaves it there.
    viewportSetFieldOfView(&viewport, kPi / 6);
    keyZoomIn();
    EXPECT_FLOAT_EQ(viewport.field_of_view, kPi / 8);
    keyZoomIn();
    EXPECT_FLOAT_EQ(viewport.field_of_view, kPi / 8);
    viewportSetFieldOfView(&viewport, 0.7f * kPi);
    keyZoomOut();
    EXPECT_FLOAT_EQ(viewport.field_of_view, 0.75f * kPi);
    keyLargerFov();
    EXPECT_FLOAT_EQ(viewport.field_of_view, keyMenuFieldOfView());

    EXPECT_EQ(keyShipConnect(), 1);
    keyToggleCamera();
    EXPECT_EQ(keyShipConnect(), 0);
}

TEST_F(KeyFuncTest, ModesBanksAndViews)
{
    // Pairs of starting mode and expected mode. The cycle runs 0, 1, 2, 5, 4 and back to 0; the
    // values outside it, 3, -1 and 6, go to 1.
    const int next[][2] = {{0, 1}, {1, 2}, {2, 5}, {5, 4}, {4, 0}, {3, 1}, {-1, 1}, {6, 1}};
    for (const auto& step : next) {
        ship.targetingMode = step[0];
        CycleTargetingMode();
        EXPECT_EQ(ship.targetingMode, step[1]) << "from " << step[0];
    }
    // The range starts at 0 because the ship is value-initialized, and wraps to 0 after 3.
    for (int expected : {1, 2, 3, 0}) {
        CycleSensorRange();
        EXPECT_EQ(ship.scanRange, expected);
    }

    // Manual fire is bit 0x2000 of a bank's flags; the heavy items work the other way round.
    struct Case {
        void (*function)();
        int bank;
        bool manual;
    };
    // The order matters: the first three calls set the bit on banks that start at zero, and the
    // last three clear it on the same banks. Run first, the clearing calls would pass without
    // doing anything.
    const Case cases[] = {{keyManualFirePrimary, 0, true},  {keyManualFireSecondary, 1, true},
                          {keyAutoFireHeavy, 2, true},      {keyAutoFirePrimary, 0, false},
                          {keyAutoFireSecondary, 1, false}, {keyManualFireHeavy, 2, false}};
    for (const Case& c : cases) {
        c.function();
        EXPECT_EQ((banks[c.bank].flags & 0x2000) != 0, c.manual) << c.bank;
    }

    GunneryAft();
    EXPECT_EQ(ship.viewAngles[0], 0.0f) << "only in the gunnery chair";
    keyGunneryChair();
    EXPECT_EQ(ship.flags2, kShip2GunneryView);
    // A nonzero rate is planted so that the check below shows the snap to aft also ends a view
    // turn in progress.
    ship.viewRates[1] = 0.5f;
    GunneryAft();
    EXPECT_FLOAT_EQ(ship.viewAngles[0], kPi);
    EXPECT_EQ(ship.viewRates[1], 0.0f);
    GunneryPort();
    EXPECT_FLOAT_EQ(ship.viewAngles[0], 1.5f * kPi);
    keyGunneryChair();
    EXPECT_EQ(ship.flags2, 0u);

    keyEmergencyTurn();
    EXPECT_EQ(ship.hitTimer, 4.0f);
    keyStop();
    EXPECT_EQ(ship.velocity[0] + ship.velocity[1] + ship.velocity[2], 0.0f);
    ship.model->angularVelocity = Vec3{1.0f, 2.0f, 3.0f};
    objSetPosition(ship.model, 5.0f, 6.0f, 7.0f);
    keyPanicButton();
    EXPECT_EQ(ship.model->position.x + ship.model->position.y + ship.model->position.z, 0.0f);
    EXPECT_EQ(ship.model->angularVelocity.z, 0.0f);
}

TEST_F(KeyFuncTest, DeveloperSwitchesReachTheirModules)
{
    // Each switch is left as normal play has it, collisions on and invulnerability off, since the
    // fixture does not restore them.
    keyCollisionOff();
    EXPECT_EQ(shipCollisionsEnabled(), 0);
    keyCollisionOn();
    EXPECT_EQ(shipCollisionsEnabled(), 1);
    keyInvulnerabilityOn();
    EXPECT_EQ(shipIsInvulnerable(), 1);
    keyInvulnerabilityOff();
    EXPECT_EQ(shipIsInvulnerable(), 0);
    Ship target{};
    ship.targetShip = &target;
    keyKillResource();  // no dialog input here: nothing is asked, nothing happens
    // The target is a local of this test, so the pointer is dropped before TearDown works on the
    // ship.
    ship.targetShip = nullptr;
}

TEST_F(KeyFuncTest, WithoutAPlayerShipNothingActsButNextShipGivesTheFirst)
{
    // A player's ship enters space, whose camera ship leads the ship list: space is entered first
    // and its camera ship dropped, so that the cycle here is over the test's two ships.
    mainEnterSpace();
    // Asks for the head of the list each time, because a ship just freed cannot be used to step to
    // the next.
    for (Ship* s = shipNext(nullptr); s != nullptr; s = shipNext(nullptr)) {
        shipFree(s);
    }
    shipSetCameraShip(nullptr);
    Ship& first = *shipNew();
    std::snprintf(first.name, sizeof first.name, "%s", "First");
    Ship& second = *shipNew();
    std::snprintf(second.name, sizeof second.name, "%s", "Second");
    // The fixture's ship keeps its values but is no longer the player, so the checks after the
    // loop show that no function reached it through a leftover pointer.
    shipSetPlayer(nullptr);
    void (*const functions[])() = {Accelerate,        Decelerate,         keyStop,
                                   TurnLeft,          RollRight,          FirePrimary,
                                   FireAll,           GunneryFore,        keyGunneryChair,
                                   keyCloak,          keyTractor,         keyTargetShip,
                                   CycleSensorRange,  CycleTargetingMode, keyWarp,
                                   ExternalCamera,    ChaseCamera,        keyToggleExternalCamera,
                                   ExternalZoomIn,    ExternalZoomOut,    keyEmergencyTurn,
                                   keyEmergencyStop,  keyPanicButton,     keyRewardAI,
                                   keyManualFireHeavy};
    for (auto f : functions) {
        f();
    }
    EXPECT_EQ(ship.velocity[2], 3.0f);
    EXPECT_EQ(ship.angularVelocity[1], 0.0f);
    EXPECT_EQ(ship.flags2, 0u);
    EXPECT_EQ(ship.hitTimer, 0.0f);
    EXPECT_EQ(ship.scanRange + ship.targetingMode, 0);
    EXPECT_EQ(banks[2].flags, 0u);
    EXPECT_EQ(cameraGetLookMode(), 0);
    // New ships start at the medium range, which the range key did not move.
    EXPECT_EQ(first.scanRange, 2);
    // A range key acting on either listed ship would have moved it off 2, so the two checks also
    // cover ships that are in the list but not the player.
    EXPECT_EQ(second.scanRange, 2);

    keyNextShip();
    EXPECT_EQ(shipGetPlayer(), &first);
    keyNextShip();
    EXPECT_EQ(shipGetPlayer(), &second);
    keyNextShip();
    EXPECT_EQ(shipGetPlayer(), &first) << "after the last, the first";
    // References to the two ships are cleared before the ships themselves are freed.
    mainSetEditedShip(nullptr);
    shipSetPlayer(nullptr);
    shipFreeAll();
    shipReleaseFreed();
}

}  // namespace
