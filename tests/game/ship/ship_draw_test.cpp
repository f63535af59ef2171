#include "game/ship/ship_draw_levels.h"

#include "engine/light.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/scene/lw.h"
#include "game/ship/resource.h"
#include "game/ship/shield.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/space/location.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/power.h"
#include "game/ship/ship_draw.h"
#include "game/ship/team.h"
#include "engine/viewport.h"
#include "game/ship/special.h"
#include "game/station/hud.h"
#include "tests/engine/poly_fixture.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/screen_scene.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

TEST(ShipDrawTest, DetailLevelsSwitchAtTheirRangeTimesTheFactor)
{
    Ship ship{};
    float ranges[3] = {0.0f, 1000.0f, 4000.0f};
    ship.modelLevelDistances = ranges;
    ship.modelLevelCount = 3;
    const struct {
        float factor;
        float distance;
        int level;
    } cases[] = {{1.0f, 10.0f, 0},   {1.0f, 999.0f, 0},  {1.0f, 1000.0f, 1}, {1.0f, 5000.0f, 2},
                 {2.0f, 1999.0f, 0}, {2.0f, 2000.0f, 1}, {2.0f, 7999.0f, 1}, {2.0f, 8000.0f, 2}};
    for (const auto& c : cases) {
        shipSetLODRange(c.factor);
        EXPECT_EQ(shipSelectDetailLevel(&ship, c.distance), c.level) << c.factor << " " << c.distance;
    }
    ranges[0] = 50.0f;
    shipSetLODRange(1.0f);
    EXPECT_EQ(shipSelectDetailLevel(&ship, 10.0f), -1) << "nearer than every level: the current one stays";
    Ship none{};
    EXPECT_EQ(shipSelectDetailLevel(&none, 10.0f), -1);
}

TEST(ShipDrawTest, TheBlipTableHoldsTwoHundredFiftySixShips)
{
    shipBlipsClear();
    const float at[3] = {1.0f, 2.0f, 3.0f};
    for (int i = 0; i < kShipMaxBlips; ++i) {
        ASSERT_EQ(shipBlipAdd(at, 76, static_cast<float>(i)), 1);
    }
    EXPECT_EQ(shipBlipAdd(at, 76, 999.0f), 0) << "the 257th is dropped";
    EXPECT_EQ(shipBlipCount(), kShipMaxBlips);
    EXPECT_FLOAT_EQ(shipBlips()[255].size, 255.0f);
    shipBlipsClear();
    EXPECT_EQ(shipBlipCount(), 0);
}

TEST(ShipDrawTest, BlipColours)
{
    const struct {
        int relationship, target, always;
        float sensor;
        int cloaked, blink, colour;
    } cases[] = {
        {0, 0, 0, 1.0f, 0, 0, 59},  {0, 1, 0, 1.0f, 0, 0, 15}, {1, 0, 0, 1.0f, 0, 0, 51},
        {2, 0, 0, 1.0f, 0, 0, 76},  {2, 1, 0, 1.0f, 0, 0, 77}, {2, 0, 1, 1.0f, 0, 0, 78},
        {2, 0, 0, 0.05f, 0, 0, 80}, {7, 0, 0, 1.0f, 0, 0, 51},  // outside 0..2: neutral
        {2, 0, 0, 1.0f, 1, 1, 76},                              // cloaked, on-phase
        {2, 0, 0, 1.0f, 1, 0, 0},                               // cloaked, off-phase
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shipBlipColour(c.relationship, c.target, c.always, c.sensor, c.cloaked, c.blink), c.colour)
            << c.relationship << " " << c.target << " " << c.cloaked << c.blink;
    }
}

// A ship in the current star system with an empty model, on the given team.
Ship* shipAt(int team)
{
    Ship* ship = shipNew();
    ship->model = objNew();
    ship->team = team;
    ship->radius = 10.0f;
    return ship;
}

void giveSystem(Ship* ship, const char* name, Resource** slot)
{
    Resource* r = resourceNew(name, 3, 0.0f, 1.0f, nullptr, nullptr);
    r->flags |= kResOnline;
    void* grown = std::realloc(ship->resources, static_cast<size_t>(ship->resourceCount + 1) * sizeof(Resource*));
    ship->resources = static_cast<Resource**>(grown);
    ship->resources[ship->resourceCount++] = r;
    *slot = r;
}

struct ShipDrawPassTest : ::testing::Test {
    Ship* player = nullptr;
    void SetUp() override
    {
        testclock::install(1000);
        // Ships are drawn in the current star system only; earlier tests may have left none current.
        const int home[3] = {};
        spaceSetCurrentLocation(home, home);
        teamReset();
        teamSetRelationship(0, 2, kTeamHostile);
        teamSetRelationship(0, 1, kTeamNeutral);
        player = shipAt(0);
        giveSystem(player, "Sensors", &player->sensors);
        giveSystem(player, "Scanners", &player->scanners);
        shipSetPlayer(player);
    }
    void TearDown() override
    {
        shipSetPlayer(nullptr);
        shipFreeAll();
        shipReleaseFreed();
        shipBlipsClear();
        testclock::uninstall();
        teamReset();
    }
};

TEST_F(ShipDrawPassTest, OneBlipPerVisibleShipUpToTheTableSize)
{
    Ship* hidden = shipAt(2);
    hidden->flags |= kShipHidden;
    Ship* noBlip = shipAt(2);
    noBlip->flags |= 0x10000000u;
    Ship* elsewhere = shipAt(2);
    elsewhere->system[0] = 5;
    for (int i = 0; i < 10; ++i) {
        shipAt(2);
    }
    shipDrawAll();
    EXPECT_EQ(shipBlipCount(), 10) << "not the player, a hidden ship, a no-blip ship or one in another system";
    EXPECT_EQ(shipBlips()[0].colour, 76);
    EXPECT_FLOAT_EQ(shipBlips()[0].size, 10.0f);

    player->sensors->flags &= ~kResOnline;
    shipDrawAll();
    EXPECT_EQ(shipBlipCount(), 0) << "sensors off: no radar";
    player->sensors->flags |= kResOnline;
    player->scanners->efficiency = 0.2f;
    shipDrawAll();
    EXPECT_EQ(shipBlipCount(), 0) << "scanners too weak to see anything";
    player->scanners->efficiency = 1.0f;

    for (int i = 0; i < kShipMaxBlips; ++i) {
        shipAt(1);
    }
    shipDrawAll();
    EXPECT_EQ(shipBlipCount(), kShipMaxBlips) << "the 257th visible ship is missing from the radar";
}

// The HUD's power gauges show the player's ship, whichever ships are drawn after it.
TEST_F(ShipDrawPassTest, ThePowerGaugesShowThePlayersShip)
{
    player->sensors->efficiency = 0.4f;
    Ship* other = shipAt(2);
    giveSystem(other, "Sensors", &other->sensors);
    other->sensors->efficiency = 0.9f;
    hudSetGauge(7, -1.0f);
    shipDrawAll();
    EXPECT_FLOAT_EQ(hudGetGauge(7), 0.4f);
}

// A drawn ship sets the glow level of each system's parts: its output over the most it gives, 0
// while it is off or destroyed; a group without a system glows in full. After the pass everything
// else glows as modelled. Code 2 x 16 + 0 is a steady "[Warp]" part, 2 x 16 + 3 the pulsing glow.
TEST_F(ShipDrawPassTest, ASystemsPartsGlowWithItsOutputAndNotAtAllWhenItIsOffOrDestroyed)
{
    Ship* ship = shipAt(2);
    giveSystem(ship, "Warp", &ship->warp);
    ship->warp->functions[0].ohigh = 200.0f;
    struct Case {
        bool online;
        bool destroyed;
        float output;
        float level;
    };
    const Case cases[] = {{true, false, 200.0f, 1.0f},  {true, false, 50.0f, 0.25f}, {true, false, 400.0f, 1.0f},
                          {false, false, 200.0f, 0.0f}, {true, true, 200.0f, 0.0f},  {false, true, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        ship->warp->flags = (c.online ? kResOnline : 0) | (c.destroyed ? kResDestroyed : 0);
        ship->warp->output = c.output;
        ASSERT_EQ(shipDraw(ship), 1);
        EXPECT_FLOAT_EQ(lightModulationOf(2 * 16), c.level) << c.output << (c.online ? " on" : " off")
                                                            << (c.destroyed ? " destroyed" : "");
        EXPECT_FLOAT_EQ(lightModulationOf(2 * 16 + 3), c.level * lightPatternValue(3)) << "the pulsing glow";
        EXPECT_FLOAT_EQ(lightModulationOf(3 * 16), 1.0f) << "no Impulse system: its parts glow as modelled";
    }
    ship->warp->flags = kResOnline;
    ship->warp->output = 100.0f;
    shipDrawAll();
    for (int group = 0; group < kShipLightGroups; ++group) {
        EXPECT_FLOAT_EQ(lightModulationOf(group * 16), 1.0f) << group;
    }
}

TEST_F(ShipDrawPassTest, AModelIsInTheSceneWhileItsShipIsDrawn)
{
    Ship* hidden = shipAt(2);
    hidden->flags |= kShipHidden;
    Ship* elsewhere = shipAt(2);
    elsewhere->system[0] = 5;
    Object3D* loose = objNew();
    EXPECT_EQ(shipHasModel(nullptr), 0);
    EXPECT_EQ(shipHasModel(player->model), 1);
    EXPECT_EQ(shipHasModel(hidden->model), 0) << "hidden";
    EXPECT_EQ(shipHasModel(elsewhere->model), 0) << "in another star system";
    EXPECT_EQ(shipHasModel(loose), 0) << "no ship's and not the camera's";
    objFree(loose);
    EXPECT_EQ(shipHasSensors(player), 1);
    EXPECT_EQ(shipHasSensors(hidden), 0);
}

// Static over the view while the sensors' effectiveness x level is at most 0.66; its state lives
// with the ship.
TEST_F(ShipDrawPassTest, SensorStaticCoversTheViewWhileTheSensorsAreWeak)
{
    EXPECT_EQ(shipSensorStaticEnabled(), 0) << "off until switched on";
    uint8_t view[8 * 4];
    std::fill(std::begin(view), std::end(view), uint8_t{9});
    player->sensors->efficiency = 1.0f;
    EXPECT_EQ(shipDrawSensorStatic(player, view, 8, 4, 8, 0, 1, 1.0f, 0), 0) << "healthy sensors";
    EXPECT_EQ(view[0], 9);
    player->sensors->efficiency = 0.0f;
    EXPECT_EQ(shipDrawSensorStatic(player, view, 8, 4, 8, 0, 1, 1.0f, 0), 1) << "blind sensors";
    EXPECT_TRUE(std::all_of(std::begin(view), std::end(view), [](uint8_t p) { return p == 0; }));
    EXPECT_NE(player->interference, nullptr);
    EXPECT_EQ(shipDrawSensorStatic(nullptr, view, 8, 4, 8, 0, 1, 0.5f, 0), 0);
    shipSetSensorStatic(1);
    EXPECT_EQ(shipSensorStaticEnabled(), 1);
    shipSetSensorStatic(0);
}

// Pausing stops every ship's charging until the game resumes.
TEST_F(ShipDrawPassTest, PausingHoldsEveryShipsSystemTimers)
{
    Ship* other = shipAt(2);
    giveSystem(other, "Sensors", &other->sensors);
    shipPauseTimers(1);
    EXPECT_NE(player->sensors->flags & kResNoCharging, 0u);
    EXPECT_NE(other->sensors->flags & kResNoCharging, 0u);
    shipPauseTimers(0);
    EXPECT_EQ(player->sensors->flags & kResNoCharging, 0u);
    EXPECT_EQ(other->sensors->flags & kResNoCharging, 0u);
}

TEST_F(ShipDrawPassTest, ACloakedHostileShipBlinks)
{
    Ship* cloaked = shipAt(2);
    cloaked->flags |= kShipCloaked;
    std::set<int> colours;
    for (uint32_t ms = 1000; ms < 1400; ms += 50) {
        testclock::set(ms);
        shipDrawAll();
        ASSERT_EQ(shipBlipCount(), 1);
        colours.insert(shipBlips()[0].colour);
    }
    EXPECT_EQ(colours, (std::set<int>{0, 76})) << "shown only in the on-phase of the blink";
}

// With a 3D view, a caged ship's cage is drawn with it: here the data has no cage model, so the
// first caged ship drawn asks for it and reports it missing; an uncaged one never asks.
TEST_F(ShipDrawPassTest, ACagedShipIsDrawnWithItsCage)
{
    testscreen::ScreenScene scene;
    scene.Start("ship_draw_cage");
    Object3D* camera = objNew();
    camera->position = Vec3{0, 0, -500};
    viewportSetCamera(mainAttach3DView(0, 0, 0, 640, 480), camera);
    specialObjectsReset();
    testdebug::text.clear();
    const DebugOutputFn saved = debug_get_output();
    debug_set_output(testdebug::capture);
    Ship* ship = shipAt(2);
    EXPECT_EQ(shipDraw(ship), 1);
    EXPECT_EQ(testdebug::text.find("cage"), std::string::npos) << "not caged: no cage";
    ship->flags2 |= kShip2Caged;
    ship->cageTimer = 1.0f;
    EXPECT_EQ(shipDraw(ship), 1);
    EXPECT_NE(testdebug::text.find("Unable to find objects\\cage.lwo.\n"), std::string::npos) << testdebug::text;
    debug_set_output(saved);
    specialObjectsReset();
    scene.Stop();
    objFree(camera);
}

// The scale of the relative view in force whenever a root object is drawn (the renderer asks
// for every root object's fog first).
float g_pictureScale = 0.0f;

void notePictureScale(const Vec3&)
{
    const float scale = polyGetRelativeViewScale();
    if (scale != 0.0f) {
        g_pictureScale = scale;
    }
}

// The player's target is drawn a second time into the HUD's target picture, scaled by its display
// radius (its model's bounds), not by the radius it collides with.
TEST_F(ShipDrawPassTest, TheTargetPictureIsScaledByTheTargetsDisplayRadius)
{
    testscreen::ScreenScene scene;
    scene.Start("ship_draw_picture");
    Object3D* camera = objNew();
    camera->position = Vec3{0, 0, -500};
    Viewport* view = mainAttach3DView(0, 0, 0, 640, 480);
    viewportSetCamera(view, camera);
    viewportSetCurrent(view);
    ASSERT_NE(shipDefineScreen(player, "Main", nullptr), nullptr);
    ASSERT_EQ(shipSetBridgeInterface(player, "Main", "picture", 0, 100, 100, 150, 108, nullptr), 1);
    ASSERT_EQ(shipSetInterfaceRegion(player, "Main", "picture", 0x80000, 0x100000, 0, nullptr), 1);

    Ship* target = shipAt(2);
    target->radius = 10.0f;
    target->model->radius = 40.0f;
    target->flags2 |= kShip2Celestial;  // always seen well enough for the picture
    SceneAnimation level{};
    SceneAnimation* levels[1] = {&level};
    float ranges[1] = {0.0f};
    target->modelLevels = levels;
    target->modelLevelDistances = ranges;
    target->modelLevelCount = 1;
    player->targetShip = target;
    player->targetKind = 1;

    g_pictureScale = 0.0f;
    polySetSceneFogHooks(nullptr, notePictureScale);
    shipDrawAll();
    polySetSceneFogHooks(nullptr, nullptr);
    EXPECT_FLOAT_EQ(g_pictureScale, 40.0f);
    EXPECT_EQ(polyGetRelativeViewScale(), 0.0f) << "the relative view ends with the target's drawing";

    player->targetShip = nullptr;
    target->animatedModel = nullptr;
    target->modelLevels = nullptr;
    target->modelLevelDistances = nullptr;
    target->modelLevelCount = 0;
    viewportSetCurrent(nullptr);
    scene.Stop();
    objFree(camera);
}

// The bridge camera rides in the player's model, its position an offset in the model's frame:
// wherever the ship flies, the forward view from inside it does not draw its own hull (only the
// look-around view does), and every ship's detail level follows its distance from the camera.
TEST_F(ShipDrawPassTest, TheCameraInsideThePlayersModelIsMeasuredInTheWorld)
{
    testscreen::ScreenScene scene;
    scene.Start("ship_draw_inside");
    player->model->position = Vec3{5000.0f, 0.0f, 0.0f};
    player->model->radius = 30.0f;
    Object3D* camera = objNew();
    camera->position = Vec3{0.0f, 2.0f, 5.0f};
    objAttach(player->model, camera);
    Viewport* view = mainAttach3DView(0, 0, 0, 640, 480);
    viewportSetCamera(view, camera);
    viewportSetCurrent(view);

    polySetCurrentObject(nullptr);
    EXPECT_EQ(shipDraw(player), 1);
    EXPECT_EQ(polyGetCurrentObject(), nullptr) << "the forward view drew the player's own hull";
    cameraSetLookMode(1);
    shipDraw(player);
    EXPECT_EQ(polyGetCurrentObject(), player->model) << "looking around from inside shows it";
    cameraSetLookMode(0);

    // A neighbour 100 ahead of the camera, 5100 from the origin, with a far level from 1000.
    SceneAnimation near{};
    SceneAnimation far{};
    SceneAnimation* levels[2] = {&near, &far};
    float ranges[2] = {0.0f, 1000.0f};
    Ship* other = shipAt(2);
    other->model->position = Vec3{5000.0f, 2.0f, 105.0f};
    other->modelLevels = levels;
    other->modelLevelDistances = ranges;
    other->modelLevelCount = 2;
    other->animatedModel = &far;
    shipSetLODRange(1.0f);
    shipDraw(other);
    EXPECT_EQ(other->animatedModel, &near) << "a ship beside the camera is drawn in its near level";
    other->model->position = Vec3{5000.0f, 2.0f, 2005.0f};
    shipDraw(other);
    EXPECT_EQ(other->animatedModel, &far);
    other->animatedModel = nullptr;
    other->modelLevels = nullptr;
    other->modelLevelDistances = nullptr;
    other->modelLevelCount = 0;

    viewportSetCurrent(nullptr);
    objDetach(camera);
    scene.Stop();
    objFree(camera);
}

// A lit shield bubble is drawn for ships seen from outside it; from the bridge, inside the player's
// own bubble, its glow would cover the whole view, so it is left out there.
TEST_F(ShipDrawPassTest, TheShieldGlowIsNotDrawnAroundTheCamera)
{
    testscreen::ScreenScene scene;
    scene.Start("ship_draw_shield");
    player->model->position = Vec3{5000.0f, 0.0f, 0.0f};
    player->model->radius = 30.0f;
    Object3D* camera = objNew();
    camera->position = Vec3{0.0f, 2.0f, 5.0f};
    objAttach(player->model, camera);
    Viewport* view = mainAttach3DView(0, 0, 0, 640, 480);
    viewportSetCamera(view, camera);
    viewportSetCurrent(view);

    // Lit bubbles of 60 around the player's ship and around a ship 300 ahead of it.
    auto bubble = [](Ship* ship) {
        auto* record = new ShieldRecord{};
        record->mesh = polyfixture::makeCube(40.0f);
        objComputeBounds(record->mesh);
        record->mesh->position = ship->model->position;
        record->ship = ship;
        record->glows = new ShieldGlow{2, 3.0f, nullptr, nullptr};
        ship->shieldRecord = record;
        return record;
    };
    Ship* other = shipAt(2);
    other->model->position = Vec3{5000.0f, 2.0f, 305.0f};
    ShieldRecord* own = bubble(player);
    ShieldRecord* theirs = bubble(other);
    shieldSetDisplay(1);

    for (const int look : {0, 1}) {
        cameraSetLookMode(look);
        polySetCurrentObject(nullptr);
        shipDraw(player);
        EXPECT_NE(polyGetCurrentObject(), own->mesh) << "look mode " << look;
    }
    cameraSetLookMode(0);
    polySetCurrentObject(nullptr);
    shipDraw(other);
    EXPECT_EQ(polyGetCurrentObject(), theirs->mesh) << "another ship's bubble still glows";
    // The chase camera, out beyond the bubble, sees the player's bubble glow too.
    camera->position = Vec3{0.0f, 20.0f, -200.0f};
    polySetCurrentObject(nullptr);
    shipDraw(player);
    EXPECT_EQ(polyGetCurrentObject(), own->mesh);

    player->shieldRecord = nullptr;
    other->shieldRecord = nullptr;
    shieldFree(own);
    shieldFree(theirs);
    viewportSetCurrent(nullptr);
    objDetach(camera);
    scene.Stop();
    objFree(camera);
}

}  // namespace
