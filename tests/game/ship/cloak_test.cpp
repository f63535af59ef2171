/*
 * Checks how a ship's cloak moves between its states, which are bits in the ship's flags. Engaging
 * and disengaging are called directly first, then reached through the callbacks that the cloak
 * installs on its resource. The last test covers the start functions, which set a state without
 * asking what the ship was doing.
 */
#include "game/ship/cloak.h"

#include <gtest/gtest.h>

#include "engine/object.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"

namespace {

// Ship, resource and model point at one another inside this struct, so a copy would still point
// into the original; make a new one instead.
struct CloakShip {
    Ship ship{};
    Resource cloak{};
    Object3D model{};
    CloakShip()
    {
        ship.flags = kShipVisible;
        ship.model = &model;
        ship.cloak = &cloak;
        cloak.ship = &ship;
        cloakInstallCallbacks(&ship);
    }
    int call(ResourceSlot slot, int a = 0, int b = 0) { return cloak.callbacks[slot](&cloak, a, b); }
};

TEST(CloakSystem, EngageAndDisengageStepThroughTheStates)
{
    CloakShip s;
    s.model.flags = kObjMark;
    cloakEngage(&s.ship);
    EXPECT_EQ(s.ship.flags, kShipCloaking);
    // An engage that acts replaces the visible bit, so its survival proves that the second call
    // did nothing.
    s.ship.flags |= kShipVisible;  // a stray bit shows whether a second engage acts
    cloakEngage(&s.ship);
    EXPECT_EQ(s.ship.flags, kShipCloaking | kShipVisible) << "already cloaking: nothing happens";
    s.ship.flags = kShipCloaked;
    cloakDisengage(&s.ship);
    EXPECT_EQ(s.ship.flags, kShipDecloaking);
    EXPECT_EQ(s.model.flags & kObjMark, 0u);
    s.ship.flags |= kShipCloaked;
    cloakDisengage(&s.ship);
    EXPECT_EQ(s.ship.flags, kShipDecloaking | kShipCloaked) << "already decloaking: nothing happens";
}

TEST(CloakSystem, CallbacksEngageWhileUsableAndSwitchOffOtherwise)
{
    CloakShip s;
    EXPECT_EQ(s.call(kResActivateRequest), 1);
    EXPECT_EQ(s.call(kResUseRequest), 1);
    EXPECT_EQ(s.call(kResActivatePulse, 1, 0), 1);
    EXPECT_EQ(s.ship.flags, kShipCloaking);

    s.cloak.flags = kResOn | kResInUse;
    s.cloak.desiredOutput = 3.0f;
    // The last argument says that power is short. The callback then refuses, clears the resource's
    // flags and desired output, and decloaks the ship.
    EXPECT_EQ(s.call(kResActivatePulse, 1, 1), 0) << "not enough power";
    EXPECT_EQ(s.cloak.flags, 0u);
    EXPECT_FLOAT_EQ(s.cloak.desiredOutput, 0.0f);
    EXPECT_EQ(s.ship.flags, kShipDecloaking) << "switching off decloaks";

    // The state is set back to cloaked before each callback, because a ship already decloaking
    // would hide whether the call acts.
    s.ship.flags = kShipCloaked;
    s.call(kResPowerLost);
    EXPECT_EQ(s.ship.flags, kShipDecloaking);
    s.ship.flags = kShipCloaked;
    EXPECT_EQ(s.call(kResPowerUp), 0);
    EXPECT_EQ(s.ship.flags, kShipDecloaking);
    s.ship.flags = kShipCloaked;
    s.call(kResStopUse);
    EXPECT_EQ(s.ship.flags, kShipDecloaking);
    EXPECT_EQ(s.call(kResUseStart), 1);
}

TEST(CloakSystem, ReportedChangesApplyWithoutChecks)
{
    CloakShip s;
    s.ship.flags = kShipCloaking;
    shipStartCloak(&s.ship);
    EXPECT_EQ(s.ship.flags, kShipCloaking);
    shipStartDecloak(&s.ship);
    EXPECT_EQ(s.ship.flags, kShipDecloaking);
    shipStartDecloak(&s.ship);
    EXPECT_EQ(s.ship.flags, kShipDecloaking);
}

}  // namespace
