/*
 * Sets two ships on a collision course along the z axis and checks the collision code at three
 * levels: the bare geometry of shipCollisionTest, the blow that shipCollisionDamage deals to one
 * pair, and shipCollisionPass over the ships in the world. Results are read from return values,
 * ship flags, hull loss and the captured debug text. The collision switch, the player's ship and
 * the sound setting are global, so a test that changes one puts it back.
 */
#include "game/ship/ship_collision.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "game/scene/lw.h"
#include "game/sound/soundfx.h"
#include "game/script/handles.h"
#include "game/ship/ship.h"
#include "game/ship/ship_callbacks.h"
#include "game/ship/special.h"
#include "game/ship/stock_callbacks.h"
#include "game/space/location.h"
#include "tests/game/ship/weapon_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/scanner_tuning.h"
#include "zwk/debug.h"

namespace {

using weapontest::Armed;

// Stands in for the animated model the pass asks every ship to have: no parts, no root.
SceneAnimation g_animation{};

// Each test starts with a at the origin moving at +100 and b at z 25 moving at -100, close enough
// to touch at once.
class ShipCollisionTest : public ::testing::Test {
protected:
    Armed a, b;
    DebugOutputFn saved = nullptr;

    void SetUp() override
    {
        testclock::install(1000);
        mainSetFrameMs(100);
        saved = debug_get_output();
        debug_set_output(testdebug::capture);
        testdebug::text.clear();
        a = weapontest::makeArmed("alpha", 0.0f);
        b = weapontest::makeArmed("beta", 25.0f);
        for (Armed* s : {&a, &b}) {
            s->ship->animatedModel = &g_animation;
        }
        a.ship->model->localVelocity.z = 100.0f;
        b.ship->model->localVelocity.z = -100.0f;
        // New ships stand in one place; it becomes the current system.
        spaceSetCurrentLocation(a.ship->sector, a.ship->system);
    }
    void TearDown() override
    {
        spaceForgetLocation();
        for (Armed* s : {&a, &b}) {
            // The shell came from calloc in shell(), so it goes back through free, which accepts
            // the null of a ship without one. The animated model is static and must not be freed,
            // hence both pointers are cleared before freeWorld.
            std::free(s->ship->gdds);
            s->ship->gdds = nullptr;
            s->ship->animatedModel = nullptr;
        }
        weapontest::freeWorld({&a, &b});
        interpretHandlesReset();
        debug_set_output(saved);
    }
    // The damage the collision gave the ship, from its debug line; -1 without one.
    static double damageLine(const char* name)
    {
        const std::string key = std::string(name) + " damage:  ";
        // Finds the first match, so a test that deals two blows has to clear the captured text
        // between them.
        const size_t at = testdebug::text.find(key);
        return at == std::string::npos ? -1.0 : std::atof(testdebug::text.c_str() + at + key.size());
    }
    // Gives the ship a shell at full strength, with the same 0.8 of the radius that the bare
    // collision spheres use. The ship holds the pointer until TearDown frees it.
    static CGDDS* shell(Armed& s, float strength)
    {
        auto* shell = static_cast<CGDDS*>(std::calloc(1, sizeof(CGDDS)));
        shell->strength = shell->initialStrength = strength;
        shell->radius = 0.8f * s.ship->radius;
        shell->ship = s.ship;
        s.ship->gdds = shell;
        return shell;
    }
};

TEST_F(ShipCollisionTest, ShipsOfTheAITouchOnSpheresOfEightTenthsOfTheirRadii)
{
    // Both ships are built alike, so the spheres meet at twice 0.8 of a's radius. A gap 0.1
    // shorter touches and one 0.1 longer does not.
    const float reach = 2.0f * 0.8f * a.ship->radius;
    struct Case {
        float gap;
        int touches;
    };
    for (const Case c : {Case{reach - 0.1f, 1}, Case{reach + 0.1f, 0}}) {
        b.ship->model->position.z = c.gap;
        EXPECT_EQ(shipCollisionDamage(a.ship, b.ship), c.touches) << c.gap;
    }
    // At 10 apart the spheres overlap deeply, so a result of 0 has to come from the launcher link
    // or the switch.
    b.ship->model->position.z = 10.0f;
    b.ship->launcher = a.ship;
    EXPECT_EQ(shipCollisionDamage(a.ship, b.ship), 0) << "a probe never hits its launcher";
    EXPECT_EQ(shipCollisionDamage(b.ship, a.ship), 0) << "nor the launcher its probe";
    b.ship->launcher = nullptr;
    shipCollisionsOff();
    EXPECT_EQ(shipCollisionDamage(a.ship, b.ship), 0) << "the switch is read";
    shipCollisionsOn();
}

TEST_F(ShipCollisionTest, ThePlayersShipNeedsItsPolygonsTouchedUnlessShelled)
{
    // Cubes of half-size 10, a at the origin, b on +z; a large sphere and a small one, so that the
    // spheres meet where the small one is still clear of the large ship's faces.
    struct Case {
        const char* what;
        int classA;
        float sphereA;
        int classB;
        float sphereB;
        float z;
        int touches;
    };
    // The sphere radii add up to 35, so a distance of 30 touches and 36 does not. With b's sphere
    // of 5 at z 30 its near side is at 25, well short of a's face at 10; at z 14 it reaches 9 and
    // passes the face. When a has the small sphere, it reaches z 5 while b's near face is at 20. A
    // shell on either ship makes the spheres enough again.
    for (const Case c : {Case{"AI pair inside the spheres", 0, 30.0f, 0, 5.0f, 30.0f, 1},
                         Case{"player, short of its faces", kCollidePlayer, 30.0f, 0, 5.0f, 30.0f, 0},
                         Case{"player, reaching a face", kCollidePlayer, 30.0f, 0, 5.0f, 14.0f, 1},
                         Case{"player second, short of the faces", 0, 30.0f, kCollidePlayer, 5.0f, 30.0f, 0},
                         Case{"player second, small sphere first", kCollidePlayer, 5.0f, 0, 30.0f, 30.0f, 0},
                         Case{"shelled player", kCollidePlayer | kCollideShelled, 30.0f, 0, 5.0f, 30.0f, 1},
                         Case{"a shell meets the player", kCollideShelled, 30.0f, kCollidePlayer, 5.0f, 30.0f, 1},
                         Case{"apart", 0, 30.0f, 0, 5.0f, 36.0f, 0}}) {
        b.ship->model->position.z = c.z;
        EXPECT_EQ(shipCollisionTest(a.ship->model, a.ship->model->position, c.sphereA, c.classA, b.ship->model,
                                    c.sphereB, b.ship->model->position, c.classB),
                  c.touches)
            << c.what;
    }
}

TEST_F(ShipCollisionTest, ACelestialBodyDestroysWhatTouchesItAndTakesNothing)
{
    for (const bool bodyFirst : {true, false}) {
        Armed& body = bodyFirst ? a : b;
        Armed& ship = bodyFirst ? b : a;
        body.ship->flags2 |= kShip2Celestial;
        EXPECT_EQ(shipCollisionDamage(a.ship, b.ship), 1);
        EXPECT_NE(ship.ship->flags2 & kShip2Hulk, 0u);
        EXPECT_NE(ship.ship->flags & kShipDeletePending, 0u) << "it explodes at once";
        EXPECT_EQ(body.ship->flags2 & kShip2Hulk, 0u);
        EXPECT_EQ(weapontest::hullLoss(body), 0.0f);
        // The second round swaps the roles of the same two ships, so the marks of the first must
        // be gone before it.
        body.ship->flags2 = 0;
        ship.ship->flags2 = 0;
        ship.ship->flags &= ~kShipDeletePending;
    }
}

TEST_F(ShipCollisionTest, AShellTakesSevenTenthsOfTheBlowFirst)
{
    ASSERT_EQ(shipCollisionDamage(a.ship, b.ship), 1);
    const double plain = damageLine("beta");
    ASSERT_GT(plain, 0.0);
    // Hull loss adds up over blows, so this is the mark against which the shelled blow is
    // measured.
    const float hullAfterPlain = weapontest::hullLoss(b);
    EXPECT_GT(hullAfterPlain, 0.0f);

    testdebug::text.clear();
    // Back to the speeds and positions of SetUp, so that the two blows can be compared.
    a.ship->model->localVelocity.z = 100.0f;
    b.ship->model->localVelocity.z = -100.0f;
    a.ship->model->position.z = 0.0f;
    b.ship->model->position.z = 25.0f;
    // A strength of a million is far above the blow, so the shell cannot run out and let part of
    // it through.
    CGDDS* s = shell(b, 1e6f);
    ASSERT_EQ(shipCollisionDamage(a.ship, b.ship), 1);
    EXPECT_NEAR(damageLine("beta"), plain * 0.7, plain * 1e-3);
    EXPECT_NEAR(s->strength, 1e6f - plain * 0.7, 1.0) << "the shell took it all";
    EXPECT_EQ(weapontest::hullLoss(b), hullAfterPlain) << "nothing reached the hull";
}

// Who the ship damage callbacks were told dealt a collision's blow, ship by ship.
std::vector<std::pair<Ship*, Ship*>> g_blows;

void record_blow(Ship* ship, int type, float, Ship* attacker)
{
    if (type == 3) {
        g_blows.emplace_back(ship, attacker);
    }
}

TEST_F(ShipCollisionTest, TheHullTellsTheDamageCallbacksWhoStruckIt)
{
    // The report to the ship damage callbacks goes through the hull's own damage callback, so both
    // hulls are given damResHull.
    a.hull->damageCallback = damResHull;
    b.hull->damageCallback = damResHull;
    g_blows.clear();
    shipAddDamageCallback(record_blow);
    ASSERT_EQ(shipCollisionDamage(a.ship, b.ship), 1);
    shipRemoveDamageCallback(record_blow);
    ASSERT_FALSE(g_blows.empty());
    EXPECT_EQ(g_blows.front().first, b.ship) << "b is struck first";
    for (const auto& [victim, attacker] : g_blows) {
        EXPECT_EQ(attacker, victim == a.ship ? b.ship : a.ship) << victim->name;
    }
    EXPECT_GT(weapontest::hullLoss(b), 0.0f) << "the blow still bleeds into the hull";
}

TEST_F(ShipCollisionTest, ASpeedSquaredOfExactly160000SoundsSoft)
{
    struct Case {
        float speed;
        int effect;
    };
    // With b at rest the closing speed is a's own. 400 squared is 160000 and still counts as soft;
    // 401 squared is 160801 and is hard.
    for (const Case c :
         {Case{400.0f, kSoftImpactEffect}, Case{401.0f, kHardImpactEffect}, Case{0.0f, kSoftImpactEffect}}) {
        a.ship->model->localVelocity.z = c.speed;
        b.ship->model->localVelocity.z = 0.0f;
        EXPECT_EQ(shipImpactEffect(a.ship, b.ship), c.effect) << c.speed;
    }
}

TEST_F(ShipCollisionTest, ThePassTestsEachPairOnceAndWarnsOnlyWithAPlayer)
{
    b.ship->model->position.z = 20.0f;
    shipCollisionPass();
    const std::string once = "Ship alpha collided with beta.";
    const size_t first = testdebug::text.find(once);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(testdebug::text.find("Ship beta collided with alpha."), std::string::npos);
    // The search restarts one character past the first match, so it would find a second report of
    // the same pair.
    EXPECT_EQ(testdebug::text.find(once, first + 1), std::string::npos);
    EXPECT_EQ(shipGetLastCollider(), b.ship) << "a's damage was dealt last, by b";
}

TEST_F(ShipCollisionTest, AShipOnCourseForThePlayerIsPredictedUntilSomethingClearsIt)
{
    // The player a closes with b at 100 a half-step; b starts 600 away, so the spheres (34.6
    // apart) meet on the sixth half-step of ten. A third ship far behind comes later in the list.
    testtuning::Sight sight;
    testtuning::EquipToSee(a.ship);
    Armed far = weapontest::makeArmed("gamma", 5000.0f);
    far.ship->animatedModel = &g_animation;
    const int savedSound = sfxGetSetting(0);
    sfxSetSetting(0, 1);
    shipSetPlayer(a.ship);
    struct Case {
        const char* what;
        float z;
        float speedB;
        uint32_t flags2B;
        bool launchedByPlayer;
        bool soundOn;
        bool predicted;
    };
    // At 100 a half-step, ten half-steps from 1200 leave a gap of 200, still above 34.6. At a
    // speed of 200 b outruns a's 100 and the gap grows. The first case leaves a prediction behind,
    // so the second also shows that a pass clears an old one.
    for (const Case c : {Case{"head on", 600.0f, -100.0f, 0, false, true, true},
                         Case{"out of reach in ten half-steps", 1200.0f, -100.0f, 0, false, true, false},
                         Case{"moving apart", 600.0f, 200.0f, 0, false, true, false},
                         Case{"a silent ship", 600.0f, -100.0f, kShip2Silent, false, true, false},
                         Case{"the player's own probe", 600.0f, -100.0f, 0, true, true, false},
                         Case{"sound off", 600.0f, -100.0f, 0, false, false, false}}) {
        a.ship->model->position.z = 0.0f;
        b.ship->model->position.z = c.z;
        b.ship->model->localVelocity.z = c.speedB;
        b.ship->flags2 = c.flags2B;
        b.ship->launcher = c.launchedByPlayer ? a.ship : nullptr;
        sfxSetSetting(0, c.soundOn ? 1 : 0);
        shipCollisionPass();
        EXPECT_EQ(shipGetPredictedCollider(), c.predicted ? b.ship : nullptr) << c.what;
    }
    b.ship->flags2 = 0;
    b.ship->launcher = nullptr;
    sfxSetSetting(0, 1);
    // A live prediction is set up first, otherwise the pass with collisions off would have nothing
    // to clear.
    shipCollisionPass();
    ASSERT_EQ(shipGetPredictedCollider(), b.ship);
    shipCollisionsOff();
    shipCollisionPass();
    EXPECT_EQ(shipGetPredictedCollider(), nullptr) << "switched off, no warning stays behind";
    shipCollisionsOn();

    shipSetPlayer(nullptr);
    sfxSetSetting(0, savedSound);
    far.ship->animatedModel = nullptr;
    weapontest::release(far);
}

}  // namespace
