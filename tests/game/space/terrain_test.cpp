// Terrain effects: how far a body reaches a ship, what its effects do there, the effect values
// other modules read, and the system step's random encounter.
#include "game/space/terrain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/math.h"
#include "engine/object.h"
#include "game/ai/motion/rmotion.h"
#include "game/shell/main.h"
#include "game/ship/power.h"
#include "game/ship/resource.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/sound/soundfx.h"
#include "game/space/galaxy.h"
#include "game/space/space.h"
#include "game/station/hud_timers.h"
#include "tests/game/ship/power_fixture.h"
#include "tests/support/ai_world.h"

namespace {

// Builds a one-system world with a planet, an atmosphere layer and a belt, then checks what
// terrain does to ships inside and outside their reach. Tests hang effects on a body, place a
// visitor ship at a chosen distance and run a space or power pass over it. Results are read back
// from places such as the ship's terrain mark, the HUD static level and the two counters here,
// which a damage callback fills. The current location, the system list and the HUD level are
// process-wide, so the fixture sets them up afresh for each test.
int g_hullCalls = 0;
float g_hullAmount = 0.0f;

// Installed as a resource's damage callback. It counts calls and keeps only the last amount, so a
// test can tell a resource that was not struck from one that was, and by how much.
int countingDamage(Resource*, int, float amount)
{
    ++g_hullCalls;
    g_hullAmount = amount;
    return 0;
}

// The tests reach the bodies by index, so the order in which SetUp adds them matters: 0 is the
// planet, 1 the atmosphere, 2 the belt.
class TerrainEffectsTest : public ::testing::Test {
protected:
    // Held by pointer so that TearDown can destroy the world at a chosen point, before the systems
    // are freed.
    std::unique_ptr<aiworld::World> owned = std::make_unique<aiworld::World>(0.5);
    aiworld::World& world = *owned;
    Ship* planet = nullptr;
    QVSystem* system = nullptr;

    void SetUp() override
    {
        spaceCurrentLocation = GalaxyLocation{};
        ASSERT_TRUE(spaceAllocQVSystems(1));
        spaceSetSystemIndex(0, 0);
        system = spaceQVSystem(0);
        planet = world.AddShip("Vesk I", 1);
        planet->flags2 |= kShip2Celestial;
        matIdentity(planet->model->orientation);
        QVBody* world0 = add(kQVBodyPlanet, 0);
        // The planet body takes its place from this ship's model; the layer and the belt name the
        // body as parent, so moving the model moves their reach too.
        world0->orbit.ship = planet;
        QVBody* air = add(kQVBodyLayer, 11);
        air->layer.parent = world0;
        for (float& r : air->layer.radius) {
            r = 1000.0f;
        }
        QVBody* belt = add(kQVBodyBelt, 0);
        belt->belt.parent = world0;
        belt->belt.innerRadius = 2000.0f;
        belt->belt.outerRadius = 4000.0f;
        belt->belt.height = 1000.0f;
        hudSetStaticLevel(0.0f);
        g_hullCalls = 0;
        testing::internal::CaptureStdout();  // the ship module's texture report
    }
    void TearDown() override
    {
        world.ShutdownAI();
        // Goes before the capture ends, so anything printed while the world is torn down is
        // swallowed as well.
        owned.reset();
        testing::internal::GetCapturedStdout();
        spaceFreeQVSystems();
        spaceClearSystemIndex();
        spaceCurrentLocation = GalaxyLocation{};
    }

    // Appends a zeroed body to the system. Its index is the body count before the call, and fields
    // the caller leaves alone stay 0.
    QVBody* add(int type, int subtype)
    {
        auto* body = static_cast<QVBody*>(std::calloc(1, sizeof(QVBody)));
        body->type = type;
        body->subtype = subtype;
        system->bodies[system->bodyCount++] = body;
        return body;
    }

    // Puts the effect at the head of the body's list, so the last one added comes first. For
    // blended kinds v1 is the strength at the edge of the reach and v2 the strength at full
    // influence.
    static void effect(QVBody* body, int kind, float v1, float v2, float v3 = 0.0f, const char* name = nullptr)
    {
        auto* e = static_cast<TerrainEffect*>(std::calloc(1, sizeof(TerrainEffect)));
        e->kind = kind;
        e->value1 = v1;
        e->value2 = v2;
        e->value3 = v3;
        e->resourceName = name != nullptr ? strdup(name) : nullptr;
        e->next = body->effects;
        body->effects = e;
    }

    Ship* shipAt(float x, float y, float z)
    {
        Ship* ship = world.AddShip("Visitor", 2, RVector(x, y, z));
        matIdentity(ship->model->orientation);
        return ship;
    }
};

TEST_F(TerrainEffectsTest, InfluenceOfBeltsAndAtmospheres)
{
    const QVBody* air = system->bodies[1];
    const QVBody* belt = system->bodies[2];
    struct Case {
        const QVBody* body;
        float x, y;
        double f;
    };
    // The atmosphere fades with the square of the distance: at 500 of 1000 it gives 1 - 0.5 * 0.5
    // = 0.75, where a linear fade would give 0.5. The belt still gives 0.5 on its very edge and
    // drops to 0 just past it. Its height of 1000 counts as 500 to either side of the plane.
    const Case cases[] = {
        {air, 0.0f, 0.0f, 1.0},        // the atmosphere's centre
        {air, 500.0f, 0.0f, 0.75},
        {air, 1000.0f, 0.0f, 0.0},     // on its ellipsoid
        {belt, 3000.0f, 0.0f, 1.0},    // the belt's centre line
        {belt, 2000.0f, 0.0f, 0.5},    // its inner edge
        {belt, 1999.0f, 0.0f, 0.0},    // just inside the inner radius
        {belt, 3000.0f, 500.0f, 0.5},  // its upper edge
        {belt, 3000.0f, 501.0f, 0.0},
    };
    for (const Case& c : cases) {
        const Ship* ship = shipAt(c.x, c.y, 0.0f);
        EXPECT_NEAR(spaceBodyInfluence(ship, c.body), c.f, 1e-3) << c.x << " " << c.y;
    }
    // The reach moves with the body.
    planet->model->position = Vec3{10000.0f, 0.0f, 0.0f};
    // The visitor is again 500 from the moved centre, hence the same 0.75 as in the table.
    EXPECT_NEAR(spaceBodyInfluence(shipAt(10500.0f, 0.0f, 0.0f), air), 0.75, 1e-3);
    EXPECT_EQ(spaceBodyInfluence(shipAt(0.0f, 0.0f, 0.0f), system->bodies[0]), 0.0) << "a planet has no reach";
}

TEST_F(TerrainEffectsTest, EffectsActInsideTheReachOnTheirShip)
{
    QVBody* air = system->bodies[1];
    // At 500 the influence is 0.75, so Static blends to 0.2 + 0.8 * 0.75 = 0.8 and Turbulence to 4
    // * 0.75 = 3. Damage has equal ends and stays at 10 throughout the reach.
    effect(air, 11, 0.2f, 1.0f);   // Static
    effect(air, 12, 0.0f, 4.0f);   // Turbulence
    effect(air, 2, 10.0f, 10.0f);  // Damage
    Ship* player = shipAt(500.0f, 0.0f, 0.0f);
    shipSetPlayer(player);
    player->hull = testship::addTop(player, "Hull", 0.0f);
    player->hull->damageCallback = countingDamage;
    player->hull->damageModifier = 0.0f;
    spaceApplyTerrainEffects(player);
    EXPECT_EQ(player->terrainMark, kQVBodyLayer | 11);
    EXPECT_NEAR(hudGetStaticLevel(), 0.2f + 0.8f * 0.75f, 1e-5);
    EXPECT_NEAR(GetShipTurbulence(player), 3.0, 1e-6);
    EXPECT_EQ(g_hullCalls, 0) << "a hull whose modifier is 0 takes no terrain damage";
    uint32_t effects = 0;
    uint32_t bodies = 0;
    sfxGetEnvironmentFlags(&effects, &bodies);
    // One bit per effect kind met. Damage sets its bit even though the hull took none.
    EXPECT_EQ(effects, (1u << 11) | (1u << 12) | (1u << 2));
    EXPECT_EQ(bodies, 1u << 11);

    // Damage takes the frame time twice over the hull's modifier.
    player->hull->damageModifier = 2.0f;
    spaceApplyTerrainEffects(player);
    EXPECT_EQ(g_hullCalls, 1);
    const double dt = mainGetFrameSeconds();
    ASSERT_GT(dt, 0.0);
    EXPECT_NEAR(g_hullAmount, 10.0 * dt / 2.0 * dt, 1e-7);

    // Outside the reach everything is back to nothing.
    player->model->position = Vec3{1500.0f, 0.0f, 0.0f};
    spaceApplyTerrainEffects(player);
    // At 1500 the ship is past the radius of 1000. The pass itself clears the mark, the static and
    // the turbulence, so it has to keep running after a ship leaves.
    EXPECT_EQ(player->terrainMark, 0);
    EXPECT_EQ(hudGetStaticLevel(), 0.0f);
    EXPECT_EQ(GetShipTurbulence(player), 0.0);
    // Body ships and ships of another system are never touched.
    player->model->position = Vec3{0.0f, 0.0f, 0.0f};
    // The ship sits at the atmosphere's centre, where influence would be 1, so only the differing
    // system can keep the mark at 0.
    player->system[2] = 5;
    spaceApplyTerrainEffects(player);
    EXPECT_EQ(player->terrainMark, 0);
}

TEST_F(TerrainEffectsTest, StillShipsMeetNoImpactsAndValuesSumByName)
{
    QVBody* belt = system->bodies[2];
    effect(belt, 10, 5.0f, 0.0f, 50.0f);  // Movement
    // The ship will stand on the belt's centre line, influence 1, so each effect counts with its
    // second value: 3 and 2 for the two phaser entries, and 3 + 10 + 2 = 15 when no name narrows
    // the sum.
    effect(belt, 14, 1.0f, 3.0f, 0.0f, "Phaser");
    effect(belt, 14, 10.0f, 10.0f, 0.0f, "Torpedo");
    effect(belt, 14, 2.0f, 2.0f, 0.0f, "phaser");
    Ship* ship = shipAt(3000.0f, 0.0f, 0.0f);
    EXPECT_NEAR(spaceGetTerrainEffectValue(ship, "PHASER", 14), 3.0 + 2.0, 1e-6) << "names in any case";
    EXPECT_NEAR(spaceGetTerrainEffectValue(ship, nullptr, 14), 15.0, 1e-6);
    EXPECT_EQ(spaceGetTerrainEffectValue(planet, nullptr, 14), 0.0) << "body ships are never affected";
    // Without motion the impact has no direction: nothing is cast and nothing goes wrong.
    spaceApplyTerrainEffects(ship);
    EXPECT_EQ(ship->terrainMark, kQVBodyBelt);
}

// Once a game: the encounter spent in one game may come again in the next one the process plays.
TEST_F(TerrainEffectsTest, EncountersComeOnlyFromAnotherRaceAndOncePerGame)
{
    Ship* player = shipAt(0.0f, 0.0f, 50000.0f);
    shipSetPlayer(player);
    player->race = 'o';
    system->flags |= kQVEncountersDefined;
    system->encounterChance = 1.0f;  // certain within the hour: certain every frame
    system->encounterRace = 'o';
    spaceSystemFrame();
    EXPECT_EQ(system->flags & kQVEncounterSpent, 0) << "the player's own race brings no encounter";
    system->encounterRace = 's';
    // The same frame with another race spends the encounter, so the earlier frame was held back by
    // race alone.
    spaceSystemFrame();
    EXPECT_NE(system->flags & kQVEncounterSpent, 0) << "spent even when no ship could be made";
    // Unloading clears only the spent bit; the bit saying that encounters are defined has to
    // survive for the next game.
    spaceUnloadBodies();
    EXPECT_EQ(system->flags & kQVEncounterSpent, 0) << "the game left space, its encounter still spent";
    EXPECT_NE(system->flags & kQVEncountersDefined, 0);
}

TEST_F(TerrainEffectsTest, FailureStrikesTheNamedSystemAndItsPartsInsideTheReach)
{
    // A chance of 1 a second is certain every frame.
    effect(system->bodies[1], 7, 1.0f, 0.0f, 25.0f, "warp");
    Ship* ship = shipAt(500.0f, 0.0f, 0.0f);
    // Gives the power pass something to hand out, so that the phasers can come online and a dead
    // warp engine is down to the terrain.
    ship->generators[0] = static_cast<Generator*>(std::calloc(1, sizeof(Generator)));
    ship->generators[0]->output = 100.0f;
    Resource* warp = testship::addTop(ship, "Warp", 10.0f);
    Resource* core = testship::addSub(warp, "Warp Core", 5.0f);
    Resource* phasers = testship::addTop(ship, "Phasers", 10.0f);
    // Only the warp engine reports here, so the counter ignores the other resources.
    warp->damageCallback = countingDamage;
    // The result 0 means struck and 1 means free to work. The second argument 0 only asks; the
    // effect's "warp" matches "Warp" whatever the case, and reaches the core through its parent.
    EXPECT_EQ(spaceCheckTerrainEffect(core, 0), 0) << "a part of the named system is struck too";
    EXPECT_EQ(spaceCheckTerrainEffect(phasers, 0), 1);
    EXPECT_EQ(g_hullCalls, 0) << "asking without applying damages nothing";

    // The per-frame state pass: the struck engine goes off and is damaged; the rest comes online.
    shipPowerPass(ship);
    EXPECT_FALSE(resourceIsOnline(warp));
    // The strike also clears the on switch and the wanted output, so the engine will not restart
    // by itself; the later part of the test has to activate it again.
    EXPECT_EQ(warp->flags & kResOn, 0u);
    EXPECT_EQ(warp->desiredOutput, 0.0f);
    EXPECT_EQ(g_hullCalls, 1);
    EXPECT_EQ(g_hullAmount, 25.0f);
    EXPECT_TRUE(resourceIsOnline(phasers));

    // Out of the reach the engine starts again.
    ship->model->position = Vec3{1500.0f, 0.0f, 0.0f};
    resourceActivate(warp);
    shipPowerPass(ship);
    EXPECT_TRUE(resourceIsOnline(warp));
    // Asked with damage applied this time, yet out of reach it reports free to work and the
    // counter stays at 1.
    EXPECT_EQ(spaceCheckTerrainEffect(warp, 1), 1);
    EXPECT_EQ(g_hullCalls, 1);
}

}  // namespace
