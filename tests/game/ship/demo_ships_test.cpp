// Built on its own, not batched with the other test files: its file-local names repeat theirs.
// The demo's ships as scripts/demo packs them into data.dat: every catalogued ship loads through
// its definition, scenes and models, and is freed again.
#include "engine/engine.h"
#include "game/ai/core/rshipai.h"
#include "game/ai/targeting/rpower.h"
#include "engine/math.h"
#include "engine/lwo.h"
#include "engine/object.h"
#include "game/ship/resource/marines.h"
#include "game/ai/plans/perception.h"
#include "engine/poly.h"
#include "game/scene/debris.h"
#include "game/scene/fire.h"
#include "game/scene/lw.h"
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/script/interpret.h"
#include "game/base/bmp.h"
#include "game/base/config.h"
#include "game/base/clock.h"
#include "game/base/datafile.h"
#include "game/base/eventq.h"
#include "game/base/tracked.h"
#include "engine/texture.h"
#include "game/ship/breakdwn.h"
#include "game/ship/damage.h"
#include "game/ship/emitters.h"
#include "game/ship/pointmgr.h"
#include "game/ship/resource.h"
#include "game/ship/radar.h"
#include "game/ship/ship.h"
#include "game/ship/ship_damage_file.h"
#include "game/ship/shield.h"
#include "game/ship/stock_callbacks.h"
#include "game/ship/resource_state.h"
#include "game/ship/ship_module.h"
#include "game/ship/ship_services.h"
#include "game/shell/keyfunc.h"
#include "game/ship/weapon.h"
#include "game/ship/ship_draw_levels.h"
#include "game/ship/tractor.h"
#include "game/ship/trnsprtr.h"
#include "game/sound/soundfx.h"
#include "game/station/damagecontrol.h"
#include "game/station/powermacro.h"
#include "tests/support/debug_capture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path demoFolder()
{
    static const fs::path folder = testtmp::layOutDemo("demo_ships");
    return folder;
}

struct DemoShipsTest : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_FALSE(demoFolder().empty()) << "scripts/demo failed"; }
    void SetUp() override
    {
        mathInitTables();
        ASSERT_TRUE(testtmp::openDemoDatabase(demoFolder()));
        // Pictures by their game names, as start-up has them read.
        imageSetPathResolver(mainResolvePath);
        shipCatalogInit();
        shipModuleInit();
    }
    void TearDown() override
    {
        shipCatalogShutdown();
        // The warship's junk box is held until space is left, and so are the explosions.
        debrisFreeAll();
        fireClearExplosions();
        imageSetPathResolver(nullptr);
        testtmp::closeDemoDatabase();
    }
};

TEST_F(DemoShipsTest, EveryCataloguedShipLoadsAndFrees)
{
    ASSERT_EQ(shipCatalogGetCount(), 10);
    EXPECT_NE(shipCatalogIndexOf("nullobj"), -1);
    for (int i = 0; i < shipCatalogGetCount(); ++i) {
        const char* file = shipCatalogGetFiles()[i];
        SCOPED_TRACE(file);
        Ship* ship = loadShipSystems(file, 0.0f, 0.0f, 100.0f);
        if (std::string(file) == "NULLOBJ") {
            EXPECT_EQ(ship, nullptr) << "the null ship has no model";
            continue;
        }
        ASSERT_NE(ship, nullptr);
        ASSERT_NE(ship->model, nullptr);
        EXPECT_NE(ship->animatedModel, nullptr);
        EXPECT_GT(ship->radius, 0.0f);
    }
    EXPECT_EQ(trackedOpenCount(), 0);
}

// The library's viewer draws the display-only ship, whose one model set is the folder's default:
// a ship drawn in detail sets must have that set's models too, or the viewer has nothing to draw.
TEST_F(DemoShipsTest, EveryCataloguedShipLoadsForDisplayWithItsModel)
{
    for (int i = 0; i < shipCatalogGetCount(); ++i) {
        const char* file = shipCatalogGetFiles()[i];
        SCOPED_TRACE(file);
        Ship* ship = shipLoadForDisplay(file, 0.0f, 0.0f, 0.0f);
        if (std::string(file) == "NULLOBJ") {
            EXPECT_EQ(ship, nullptr);
            continue;
        }
        ASSERT_NE(ship, nullptr);
        ASSERT_NE(ship->animatedModel, nullptr);
        ASSERT_NE(ship->animatedModel->root, nullptr);
        EXPECT_GT(ship->animatedModel->root->radius, 0.0f);
        shipFree(ship);
    }
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(DemoShipsTest, TheLoadAllShipsKeyWritesTheTextureTable)
{
    char path[1024];
    ASSERT_TRUE(db_map_disk_path("", "ships/ships.tex", path, sizeof path));
    fs::create_directories(fs::path(path).parent_path());
    fs::remove(path);
    keyLoadAllShips();
    std::FILE* in = std::fopen(path, "r");
    ASSERT_NE(in, nullptr) << path;
    std::string lines;
    char line[256];
    int count = 0;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        lines += line;
        ++count;
        const char* tab = std::strchr(line, '\t');
        ASSERT_NE(tab, nullptr) << line;
        EXPECT_GE(std::atoi(tab + 1), 0) << line;
    }
    std::fclose(in);
    EXPECT_EQ(count, shipCatalogGetCount() - 1) << "every ship but the null one, which does not load";
    EXPECT_NE(lines.find("TVS Vanguard\t"), std::string::npos) << lines;
    EXPECT_EQ(trackedOpenCount(), 0);
}

TEST_F(DemoShipsTest, TheWarshipHasItsSystemsBanksAndDetailLevels)
{
    const char* file = shipCatalogFileForName("TVS Vanguard");
    ASSERT_NE(file, nullptr);
    Ship* ship = loadShipSystems(file, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(ship, nullptr);
    EXPECT_NE(ship->hull, nullptr);
    EXPECT_NE(ship->shieldFacings[5], nullptr);
    // Its bubble, with the lists of every point from the companion file.
    ASSERT_NE(ship->shieldRecord, nullptr);
    EXPECT_EQ(ship->shieldRecord->ship, ship);
    EXPECT_EQ(ship->shieldRecord->mesh->pointCount, 62);
    EXPECT_EQ(ship->shieldRecord->listA[0].count, 12) << "the nose point is on twelve triangles";
    EXPECT_NE(ship->medical, nullptr);
    EXPECT_EQ(ship->markerCount, 2);
    for (int b = 0; b < kShipWeaponBanks; ++b) {
        EXPECT_NE(ship->weaponBanks[b], nullptr) << b;
        EXPECT_NE(ship->banks[b].flags, 0u) << b;
    }
    ASSERT_EQ(ship->modelLevelCount, 2);
    EXPECT_STREQ(ship->modelLevelNames[0], "near/");
    EXPECT_NE(ship->modelLevels[1], nullptr);
    EXPECT_NE(ship->crew, nullptr);
    EXPECT_NE(shipGetMarines(ship), nullptr) << "the marines ride with Security";
    EXPECT_NE(shipFindResource(ship, "Life Support")->flags & kResCritical, 0u);
    // The damage display's outline and the four shield pictures, as masks.
    int width = 0;
    int height = 0;
    EXPECT_NE(shipRadarBaseMask(ship, &width, &height), nullptr);
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 96);
    for (int facing = 0; facing < 4; ++facing) {
        EXPECT_NE(shipRadarSectionMask(ship, -1 - facing, &width, &height), nullptr) << facing;
    }
    // Its damage areas list their polygons under their systems, each part with its centre.
    EXPECT_EQ(shipHasDamageArea(ship, 1), 1);
    EXPECT_GT(ship->hull->modelPartCount, 0);
    EXPECT_NE(ship->hull->modelPartCentres, nullptr);

    // Report priorities: top systems 50, the urgent ones lower, each level below 100 more.
    const struct {
        const char* name;
        int priority;
    } priorities[] = {{"Sensors", 50},     {"Hull", 3},      {"D01", 103},      {"ShieldFore", 4}, {"Phasers", 5},
                      {"FwdPhasers", 105}, {"Phaser1", 205}, {"Torpedo1", 205}, {"Warp", 5}};
    for (const auto& p : priorities) {
        EXPECT_EQ(shipFindResource(ship, p.name)->priority, p.priority) << p.name;
    }
    EXPECT_EQ(ship->comm->attributeMask, 0x40u);
    EXPECT_EQ(ship->hull->attributeMask, 0u);
    EXPECT_GT(ship->coreEnergy, 0.0f);

    // Firing points from the near model's surfaces, named after the weapon systems.
    ASSERT_EQ(ship->banks[0].mountCount, 2);
    EXPECT_STREQ(ship->banks[0].mounts[1].name, "Phaser2");
    ASSERT_EQ(ship->banks[1].mountCount, 1);
    EXPECT_NE(shipFindResource(ship, ship->banks[1].mounts[0].name), nullptr);
    EXPECT_EQ(ship->forwardBeamMounts[0], 2);
    // Every bank's mounts are linked to their weapons, and the banks hold every weapon kind.
    uint32_t kinds = 0;
    for (const WeaponBank& bank : ship->banks) {
        kinds |= bank.flags & 0xF80u;
        for (int32_t i = 0; i < bank.mountCount; ++i) {
            ASSERT_NE(bank.mounts[i].resource, nullptr) << bank.mounts[i].name;
            EXPECT_EQ(bank.mounts[i].resource->data.p, &bank.mounts[i]);
        }
    }
    EXPECT_EQ(kinds, 0xF80u);
    ASSERT_EQ(ship->banks[2].mountCount, 1);
    ASSERT_EQ(ship->banks[3].mountCount, 1);
    // The hull's plating comes from the ship's own texture folder.
    EXPECT_STRCASEEQ(ship->textureFolder, "ships/warship/texture");
    bool textured = false;
    const SceneAnimation* near = ship->modelLevels[0];
    for (int32_t part = 0; part < near->objectCount; ++part) {
        const Object3D* node = near->objects[part];
        for (int32_t i = 0; i < node->surfaceCount; ++i) {
            textured = textured || std::string(node->surfaces[i].colourTextureName) == "hullplt.pcx";
        }
    }
    EXPECT_TRUE(textured);
}

TEST_F(DemoShipsTest, TheCarrierHoldsTwoEscortsALaunchBayAndATurbulenceWeapon)
{
    Ship* ship = loadShipSystems(shipCatalogFileForName("TVS Harbour"), 0.0f, 0.0f, 0.0f);
    ASSERT_NE(ship, nullptr);
    ASSERT_EQ(ship->fighterCount, 2);
    for (int i = 0; i < ship->fighterCount; ++i) {
        ASSERT_NE(ship->fighters[i], nullptr);
        EXPECT_STREQ(ship->fighters[i]->className, "Escort");
        EXPECT_NE(ship->fighters[i]->flags & kShipHidden, 0u) << "carried aboard";
    }
    // The launch bay at the stern, launching astern.
    ASSERT_EQ(ship->fighterPointCount, 1);
    EXPECT_LT(ship->fighterPoints[0].start[2], 0.0f);
    EXPECT_FLOAT_EQ(ship->fighterPoints[0].direction[2], -1.0f);
    // The special weapon goes through the tractor beam and shakes what it holds.
    ASSERT_NE(ship->tractorBeam, nullptr);
    ASSERT_NE(ship->weaponBanks[4], nullptr);
    EXPECT_STREQ(ship->weaponBanks[4]->name, "Disruptor");
    EXPECT_EQ(ship->banks[4].flags & 0x10200u, 0x10200u) << "Tractor and Turbulence";
    ASSERT_EQ(ship->banks[4].mountCount, 1);
    EXPECT_NE(ship->attackWhen, nullptr);
}

TEST_F(DemoShipsTest, TheWarshipSwitchesDetailLevelsAsItRecedes)
{
    Ship* ship = loadShipSystems(shipCatalogFileForName("TVS Vanguard"), 0.0f, 0.0f, 0.0f);
    ASSERT_NE(ship, nullptr);
    ASSERT_EQ(ship->animatedModel, ship->modelLevels[0]);
    shipSetLODRange(1.0f);
    EXPECT_EQ(shipUseDetailLevel(ship, shipSelectDetailLevel(ship, 1499.0f)), 0) << "still near";
    EXPECT_EQ(shipUseDetailLevel(ship, shipSelectDetailLevel(ship, 1500.0f)), 1);
    EXPECT_EQ(ship->animatedModel, ship->modelLevels[1]);
    EXPECT_EQ(ship->animatedModel->current, ship->animState) << "the far level plays the same state";
    shipSetLODRange(2.0f);
    EXPECT_EQ(shipUseDetailLevel(ship, shipSelectDetailLevel(ship, 2999.0f)), 1) << "twice the range: near again";
    EXPECT_EQ(ship->animatedModel, ship->modelLevels[0]);
    shipSetLODRange(1.0f);
}

// Shots meet the same hull whatever level a copy last drew the ship at: a warship far from this
// copy's camera is drawn with its coarse far model, and a strike against that let bolts pass
// through the hull (and the far model's polygons name no damage areas), so the copy whose camera
// was far from an enemy warship hit it less than it hit its own. Rays at the full model's
// polygons, each from 300 out along the polygon's normal, meet the same polygons with either level
// drawn, and what they meet carries the ship's damage areas.
TEST_F(DemoShipsTest, AStrikeMeetsTheWarshipsFullHullWhicheverLevelItWasDrawnAt)
{
    Ship* ship = loadShipSystems(shipCatalogFileForName("TVS Vanguard"), 0.0f, 0.0f, 0.0f);
    ASSERT_NE(ship, nullptr);
    ASSERT_EQ(ship->modelLevelCount, 2);
    struct Ray {
        Vec3 from, along;
    };
    std::vector<Ray> rays;
    std::vector<Object3D*> parts{ship->modelLevels[0]->root};
    for (size_t i = 0; i < parts.size(); ++i) {
        for (Object3D* child = parts[i]->firstChild; child != nullptr; child = child->nextSibling) {
            parts.push_back(child);
        }
    }
    ASSERT_TRUE(shipAttachParts(ship));
    for (const Object3D* part : parts) {
        for (int i = 0; i < part->polygonCount; ++i) {
            const Polygon& p = part->polygons[i];
            if (p.vertexCount < 3) {
                continue;
            }
            Vec3 centre, normal;
            objPointToWorld(centre, part, p.centre);
            objDirectionToWorld(normal, part, p.normal);
            rays.push_back(Ray{Vec3{centre.x + normal.x * 300.0f, centre.y + normal.y * 300.0f, centre.z + normal.z * 300.0f},
                               Vec3{-normal.x, -normal.y, -normal.z}});
        }
    }
    shipDetachParts(ship);
    ASSERT_GE(rays.size(), 20u);
    const auto cast = [ship](const Ray& r, int* polygon) {
        Object3D* node = nullptr;
        const bool attached = shipAttachParts(ship);
        objRayIntersect(r.from, r.along, ship->model, polygon, &node, 0x113);
        if (attached) {
            shipDetachParts(ship);
        }
        return node;
    };
    std::vector<std::pair<Object3D*, int>> near;
    int withAreas = 0;
    for (const Ray& r : rays) {
        int polygon = -1;
        Object3D* node = cast(r, &polygon);
        int primary = 0, secondary = 0;
        shipPolygonAreas(node, polygon, &primary, &secondary);
        withAreas += node != nullptr && (primary != 0 || secondary != 0) ? 1 : 0;
        near.emplace_back(node, polygon);
    }
    EXPECT_GE(withAreas * 2, static_cast<int>(rays.size())) << "rays meeting damage areas, of " << rays.size();
    ASSERT_EQ(shipUseDetailLevel(ship, 1), 1);
    ASSERT_EQ(ship->animatedModel, ship->modelLevels[1]);
    int same = 0;
    for (size_t i = 0; i < rays.size(); ++i) {
        int polygon = -1;
        Object3D* node = cast(rays[i], &polygon);
        same += node == near[i].first && polygon == near[i].second ? 1 : 0;
    }
    EXPECT_EQ(same, static_cast<int>(rays.size())) << "rays meeting the same polygon with the far level drawn";
    shipUseDetailLevel(ship, 0);
}

}  // namespace

namespace {

TEST_F(DemoShipsTest, TheWarshipCarriesItsTractorBeamTransporterAndMarines)
{
    const char* file = shipCatalogFileForName("TVS Vanguard");
    ASSERT_NE(file, nullptr);
    Ship* ship = loadShipSystems(file, 0.0f, 0.0f, 100.0f);
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->tractorBeam, nullptr);
    EXPECT_EQ(ship->tractorBeam->callbacks[kResUseStep], &tractorUseStep);
    ASSERT_NE(ship->transporter, nullptr);
    EXPECT_EQ(ship->transporter->callbacks[kResUseStep], &transporterUsePulse);
    EXPECT_EQ(shipGetPeople(ship, 1, 0), 30);
    // The tractor bank's model falls back to the demo beam; the sound set comes from tracsnd.dat.
    const WeaponBank& special = ship->banks[4];
    ASSERT_NE(special.flags & 0x200u, 0u);
    ASSERT_NE(special.tractorObject, nullptr);
    EXPECT_EQ(special.tractorObject->pointCount, 16);
    const int expected[3] = {sfxIdFromName("WEAPONS_TRACTOR_ON"), sfxIdFromName("WEAPONS_TRACTOR_SUSTAIN"),
                             sfxIdFromName("WEAPONS_TRACTOR_OFF")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ship->effectIds[1 + i], expected[i]) << i;
    }
}

// The loader gives the cloak its behaviour (losing power or being switched off decloaks the ship)
// and the shields theirs (the group comes back by itself after a loss of power, as each facing does).
TEST_F(DemoShipsTest, TheLoaderInstallsTheCloakAndShieldBehaviours)
{
    const char* file = shipCatalogFileForName("TVS Kite");
    ASSERT_NE(file, nullptr);
    Ship* ship = loadShipSystems(file, 0.0f, 0.0f, 100.0f);
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->cloak, nullptr);
    for (int event : {kResPowerLost, kResDeactivate}) {
        ship->flags = (ship->flags & ~(kShipDecloaking | kShipVisible)) | kShipCloaked;
        ASSERT_NE(ship->cloak->callbacks[event], nullptr) << event;
        ship->cloak->callbacks[event](ship->cloak, 0, 0);
        EXPECT_NE(ship->flags & kShipDecloaking, 0u) << event;
        EXPECT_EQ(ship->flags & kShipCloaked, 0u) << event;
    }
    ASSERT_NE(ship->shields, nullptr);
    EXPECT_EQ(ship->shields->callbacks[kResPowerLost], &resourceRearm);
    int facings = 0;
    for (Resource* facing : ship->shieldFacings) {
        if (facing != nullptr) {
            EXPECT_EQ(facing->callbacks[kResPowerLost], &resourceRearm);
            ++facings;
        }
    }
    EXPECT_GT(facings, 0);
}

// The loader shares repair effort equally, then applies the shipped macros 0 over it, and sets up
// the Comm system.
TEST_F(DemoShipsTest, TheWarshipLoadsWithItsShippedMacros)
{
    const char* file = shipCatalogFileForName("TVS Vanguard");
    ASSERT_NE(file, nullptr);
    Ship* ship = loadShipSystems(file, 0.0f, 0.0f, 100.0f);
    ASSERT_NE(ship, nullptr);
    // "Hull First": 0.3 to the hull, locked.
    EXPECT_FLOAT_EQ(ship->hull->dcProportion, 0.3f);
    EXPECT_NE(ship->hull->flags & kResShareLocked, 0u);
    // A mount the macro does not name keeps its equal share.
    const Resource* fwd = shipFindResource(ship, "FwdPhasers");
    ASSERT_NE(fwd, nullptr);
    EXPECT_GT(fwd->dcProportion, 0.0f);
    EXPECT_LT(fwd->dcProportion, 0.1f);
    // "Standard": impulse at 60 with priority 4.
    EXPECT_FLOAT_EQ(ship->impulse->desiredOutput, 60.0f);
    EXPECT_EQ(ship->impulse->abovePowerLowPriority, 4);
    ASSERT_NE(ship->comm, nullptr);
    EXPECT_NE(ship->comm->callbacks[kResInUseFrame], nullptr);
}

// Engineering's eight profiles (F1-F8) and Damage Control's four repair orders (F9-F12) are all
// shipped with the warship: each has a name and applies to systems the warship has.
TEST_F(DemoShipsTest, EveryWarshipMacroHasANameAndFitsItsSystems)
{
    const char* file = shipCatalogFileForName("TVS Vanguard");
    ASSERT_NE(file, nullptr);
    Ship* ship = loadShipSystems(file, 0.0f, 0.0f, 100.0f);
    ASSERT_NE(ship, nullptr);
    testdebug::text.clear();
    debug_set_output(testdebug::capture);
    char name[kMacroNameSize];
    for (int n = 0; n < kPowerMacros; ++n) {
        powerMacroName(name, ship, n);
        EXPECT_NE(name[0], '\0') << "power macro F" << n + 1;
        loadPowerMacro(ship, n);
    }
    for (int n = 0; n < kDamageMacros; ++n) {
        damageMacroName(name, ship, n);
        EXPECT_NE(name[0], '\0') << "repair order F" << n + 9;
        loadDamageMacro(ship, n);
    }
    debug_set_output(nullptr);
    EXPECT_EQ(testdebug::text.find("Couldn't find"), std::string::npos) << testdebug::text;
    EXPECT_EQ(testdebug::text.find("Bad macro line"), std::string::npos) << testdebug::text;
    EXPECT_EQ(testdebug::text.find("Cannot open"), std::string::npos) << testdebug::text;
}

// The cage a "Cage" tractor bank closes around the ship it holds is drawn with the demo's model.
TEST_F(DemoShipsTest, TheDemoDataHoldsTheCageModel)
{
    Object3D* cage = objLoadModel("objects\\cage.lwo", 0.0f, 0.0f, 0.0f);
    ASSERT_NE(cage, nullptr);
    EXPECT_EQ(cage->polygonCount, 108);
    EXPECT_NEAR(cage->radius, 1.0f, 0.05f) << "about a unit sphere: the game scales it by the ship's radius";
    objFreeTree(cage);
}

}  // namespace

namespace {

// Pictures load as the game has them loaded (the name decals need them).
void loadPictures()
{
    textureInit();
    engineSetAlphaImageLoader(imageLoadWithAlpha);
}

int shipEmitterCount(const Ship* ship)
{
    int n = 0;
    for (const PuffEmitter* e = pointmgrEmitters(); e != nullptr; e = e->next) {
        n += e->ship == ship ? 1 : 0;
    }
    return n;
}

// The texture on the near model's decal_top polygons, 0 when there is none.
int decalTexture(const Ship* ship)
{
    const SceneAnimation* near = ship->modelLevels[0];
    for (int32_t part = 0; part < near->objectCount; ++part) {
        const Object3D* node = near->objects[part];
        for (int32_t i = 0; i < node->surfaceCount; ++i) {
            if (std::string(node->surfaces[i].name) == "decal_top") {
                return node->polygons[node->surfaces[i].polygonList[0]].texture;
            }
        }
    }
    return 0;
}

// The warship's model carries name decals, so its emitters wait for the name: painting it puts
// the name's pictures on private copies of the parts and makes the engine glow, the plasma vent
// and the debris marker of the Warp system.
TEST_F(DemoShipsTest, TheWarshipWearsItsNameAndItsEngineGlow)
{
    pointmgrReset();
    loadPictures();
    Ship* ship = loadShipSystems(shipCatalogFileForName("TVS Vanguard"), 0.0f, 0.0f, 100.0f);
    ASSERT_NE(ship, nullptr);
    Ship* twin = loadShipSystems(shipCatalogFileForName("TVS Vanguard"), 0.0f, 0.0f, 300.0f);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(shipHasDecals(ship), 1);
    EXPECT_EQ(shipEmitterCount(ship), 0);
    const int placeholder = decalTexture(ship);
    EXPECT_GT(placeholder, 0);
    Object3D* before = ship->modelLevels[0]->objects[0];

    // Names whose pictures are missing leave the model as it is: a foreign name and a name of
    // two characters.
    for (const char* name : {"TVS Kestrel", "Io"}) {
        shipSetName(ship, name);
        EXPECT_EQ(ship->modelLevels[0]->objects[0], before) << name;
        EXPECT_EQ(decalTexture(ship), placeholder) << name;
    }

    shipSetName(ship, "TVS Vanguard");
    Object3D* painted = ship->modelLevels[0]->objects[0];
    EXPECT_NE(painted, before) << "a private copy carries the name";
    EXPECT_STRCASEEQ(textureGet(decalTexture(ship))->colourName, "ships/warship/texture/Vangtop.pcx");
    EXPECT_EQ(decalTexture(twin), placeholder) << "the other ship of the folder keeps its own";
    EXPECT_EQ(painted->parent, ship->modelLevels[0]->root) << "hung back into the scene";
    for (const WeaponBank& bank : ship->banks) {
        for (int32_t i = 0; i < bank.mountCount; ++i) {
            EXPECT_NE(bank.mounts[i].part, before) << bank.mounts[i].name;
        }
    }
    for (int32_t i = 0; i < ship->hull->modelPartCount; ++i) {
        EXPECT_NE(ship->hull->modelParts[i].object, before);
    }
    // The stern glow on both model sets and the port nacelle's plasma vent.
    EXPECT_EQ(shipEmitterCount(ship), 3);
    ASSERT_NE(ship->warp, nullptr);
    const DebrisEmitter* debris = ship->warp->effectLocation;
    ASSERT_NE(debris, nullptr);
    EXPECT_EQ(debris->part, painted);
    const uint8_t junk[3][3] = {{3, 3, 4}, {0, 2, 2}, {0, 0, 2}};
    EXPECT_EQ(std::memcmp(debris->junk, junk, sizeof junk), 0);
    // Painting its own name again repaints without making the emitters twice; a model set without
    // a scene is passed over (its stern glow goes with the refresh).
    SceneAnimation* far = ship->modelLevels[1];
    ship->modelLevels[1] = nullptr;
    shipSetName(ship, ship->name);
    EXPECT_EQ(shipEmitterCount(ship), 2);
    ship->modelLevels[1] = far;
    shipSetName(ship, ship->name);
    EXPECT_STREQ(ship->name, "TVS Vanguard");
    EXPECT_EQ(shipEmitterCount(ship), 3);
    // A ship without decals has its emitters from the loader.
    Ship* escort = loadShipSystems(shipCatalogFileForName("TVS Kite"), 0.0f, 0.0f, 500.0f);
    ASSERT_NE(escort, nullptr);
    EXPECT_EQ(shipHasDecals(escort), 0);
}

// The warship's junk box holds a piece of every kind and size; destroying the Warp system blasts
// at its marker and throws the marker's pieces as world objects, and its nacelle shows scorched.
TEST_F(DemoShipsTest, TheWarshipsWarpSystemGoesWithABlastAndDebris)
{
    // The damage looks are timed by the engine's clock: a little way into the mission.
    engineSetTimeCallback([] { return 125u; });
    loadPictures();
    objmgrStartObjects();
    Ship* ship = loadShipSystems(shipCatalogFileForName("TVS Vanguard"), 0.0f, 0.0f, 100.0f);
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->junk, nullptr);
    for (int c = 0; c < kJunkClasses; ++c) {
        EXPECT_EQ(ship->junkCounts[c], 1) << c;
    }
    shipSetName(ship, ship->name);
    Object3D* part = ship->modelLevels[0]->objects[0];
    int scorched = -1;
    for (int32_t i = 0; i < part->surfaceCount; ++i) {
        if (std::string(part->surfaces[i].name) == "002_Warp_BROKEN!nacelle") {
            scorched = part->surfaces[i].polygonList[0];
        }
    }
    ASSERT_GE(scorched, 0);
    EXPECT_NE(objIsPolygonHidden(part, scorched), 0);
    const int explosions = fireExplosionCount();
    const int objects = objmgrObjectCount();
    resourceDestroy(ship->warp, 1);
    EXPECT_EQ(objIsPolygonHidden(part, scorched), 0) << "the broken look shows";
    EXPECT_EQ(fireExplosionCount(), explosions + 1);
    EXPECT_EQ(objmgrObjectCount(), objects + 3 + 3 + 4 + 2 + 2 + 2) << "5L 2M 2S grown per size";
    fireClearExplosions();
    shipFreeAll();
    objmgrShutdown();
    debrisFreeAll();
}

}  // namespace

namespace {

// The warship carries a core (here the escort's model, a catalogued ship): ejecting it drops the
// core below the ship with the ship's energy share, kills the ship's own core and sets the core's
// countdown; when it runs out the core blows, as a hulk.
TEST_F(DemoShipsTest, TheWarshipEjectsItsWarpCore)
{
    testclock::install(1000);
    timeReset();
    Ship* ship = loadShipSystems(shipCatalogFileForName("TVS Vanguard"), 0.0f, 50.0f, 100.0f);
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->warp, nullptr);
    ship->warpCore = strdup(shipCatalogFileForName("TVS Kite"));
    const float energy = ship->coreEnergy;
    ASSERT_GT(energy, 0.0f);

    shipEjectWarpCore(ship, 10.0f);
    Ship* core = shipPrev(nullptr);
    ASSERT_NE(core, ship) << "the core is a new ship at the list's tail";
    EXPECT_EQ(core->launcher, ship);
    EXPECT_EQ(core->flags & 0x200000u, 0u) << "the core reports nothing";
    EXPECT_FLOAT_EQ(core->model->position.y, 50.0f - 300.0f);
    EXPECT_FLOAT_EQ(core->model->position.z, 100.0f);
    EXPECT_GT(core->coreEnergy, 0.0f);
    EXPECT_FLOAT_EQ(ship->coreEnergy, std::max(energy - core->coreEnergy, 0.0f));
    EXPECT_NE(ship->flags2 & kShip2BrokenDown, 0u);
    EXPECT_NE(ship->warp->flags & kResDestroyed, 0u) << "the ship's own core is dead";
    EXPECT_FLOAT_EQ(ship->generators[0]->output, 0.0f);
    EXPECT_EQ(ship->breakdownEvent, nullptr) << "the ship itself does not breach";
    ASSERT_NE(core->breakdownEvent, nullptr);

    shipEjectWarpCore(ship, 10.0f);
    EXPECT_EQ(shipPrev(nullptr), core) << "a broken-down ship ejects nothing more";

    testclock::advance(9990);
    eventQueueRun();
    EXPECT_EQ(core->flags2 & kShip2Hulk, 0u);
    testclock::advance(20);
    eventQueueRun();
    EXPECT_NE(core->flags2 & kShip2Hulk, 0u) << "the countdown ran out";
    EXPECT_EQ(core->breakdownEvent, nullptr);
    EXPECT_EQ(ship->flags & kShipDying, 0u);
    eventQueueFree();
    testclock::uninstall();
}

TEST_F(DemoShipsTest, AnEjectedWarpCoreIsNoProbe)
{
    testclock::install(1000);
    timeReset();
    Ship* ship = loadShipSystems(shipCatalogFileForName("TVS Vanguard"), 0.0f, 0.0f, 0.0f);
    ASSERT_NE(ship, nullptr);
    ASSERT_NE(ship->comm, nullptr);
    // The warship is fitted with a Probe system (in its tree, so it goes with the ship); no probe
    // is out.
    Resource* launcher = resourceNew("Probe", kResNewOperational, 0.0f, 1.0f, nullptr, nullptr);
    resourceAddSubresource(ship->comm, launcher);
    ship->probe = launcher;
    ship->warpCore = strdup(shipCatalogFileForName("TVS Kite"));
    shipEjectWarpCore(ship, 10.0f);
    Ship* core = shipPrev(nullptr);
    ASSERT_EQ(core->launcher, ship);
    // Seen from 20000 below, the core (300 below the ship) is nearer, but the ship sees with its
    // own sensors only.
    Ship* far = loadShipSystems(shipCatalogFileForName("TVS Kite"), 0.0f, -20000.0f, 0.0f);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(shipNextProbe(ship, nullptr), nullptr);
    EXPECT_NEAR(SensorDistance(ship, far), 20000.0, 1.0);

    // A probe it launched does carry its sight.
    Ship* probe = loadShipSystems(shipCatalogFileForName("TVS Kite"), 0.0f, -19000.0f, 0.0f);
    ASSERT_NE(probe, nullptr);
    probe->launcher = ship;
    probe->isProbe = 1;
    EXPECT_EQ(shipNextProbe(ship, nullptr), probe);
    EXPECT_EQ(shipNextProbe(ship, probe), probe) << "the walk comes round to the first again";
    EXPECT_NEAR(SensorDistance(ship, far), 1000.0, 1.0);
    shipFreeAll();
    shipReleaseFreed();
    eventQueueFree();
    testclock::uninstall();
}

// A launched probe is marked as one (so the launcher's sensors see through it and the five-out
// limit counts it), belongs to its launcher, reports under its name, faces the way the launcher
// does and, without a target, flies straight off at its top speed; the launcher has one fewer.
TEST_F(DemoShipsTest, ALaunchedProbeIsMarkedAsTheLaunchersProbe)
{
    testclock::install(1000);
    timeReset();
    Ship* ship = loadShipSystems(shipCatalogFileForName("TVS Vanguard"), 0.0f, 0.0f, 0.0f);
    ASSERT_NE(ship, nullptr);
    Resource* launcher = resourceNew("Probe", kResNewOperational, 0.0f, 1.0f, nullptr, nullptr);
    resourceAddSubresource(ship->comm, launcher);
    ship->probe = launcher;
    ship->probeName = strdup(shipCatalogFileForName("TVS Kite"));
    ship->probeCount = 2;
    objSetOrientation(ship->model, 0.0f, 1.0f, 0.0f);
    ship->flags |= kShipProbeLaunchPending;
    shipLaunchProbe(ship, 300.0f);
    Ship* probe = shipPrev(nullptr);
    ASSERT_NE(probe, ship);
    EXPECT_EQ(probe->isProbe, 1);
    EXPECT_EQ(probe->launcher, ship);
    EXPECT_EQ(shipNextProbe(ship, nullptr), probe);
    // 0x200000: the ship reports to its crew's screens.
    EXPECT_EQ(probe->flags & (0x200000u | kShipIdentified), 0x200000u | kShipIdentified);
    EXPECT_EQ(std::memcmp(&probe->model->orientation, &ship->model->orientation, sizeof ship->model->orientation), 0);
    EXPECT_FLOAT_EQ(probe->speed, probe->maxVelocity);
    EXPECT_EQ(ship->probeCount, 1);
    EXPECT_EQ(ship->flags & kShipProbeLaunchPending, 0u);
    shipFreeAll();
    shipReleaseFreed();
    eventQueueFree();
    testclock::uninstall();
}

}  // namespace

namespace {

// The loader marks the arc groups of the ship's weapons for the difficulty's handicap: while the AI
// flies the ship they need less power at a harder level (the demo's groups need none, so the test
// gives the fore phasers a power low of 8), and its other systems need what they always did. The
// generators' total maximum is kept as loaded.
TEST_F(DemoShipsTest, AnAIShipsWeaponGroupsNeedLessPowerAtAHarderLevel)
{
    Ship* ship = loadShipSystems(shipCatalogFileForName("TVS Vanguard"), 0.0f, 0.0f, 0.0f);
    ASSERT_NE(ship, nullptr);
    EXPECT_GT(ship->powerOutputFraction, 0.0f);
    EXPECT_FLOAT_EQ(ship->powerOutputFraction, static_cast<float>(GetTotalGeneratorMaxOutput(ship)));
    Resource* group = ship->banks[0].arcSystems[0];
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->name, "FwdPhasers");
    group->functions[0].plow = 8.0f;
    ship->impulse->functions[0].plow = 8.0f;
    ship->aiFlags |= kShipAIFlies;
    struct Case {
        int level;
        float need;
    };
    for (const Case c : {Case{0, 6.0f}, Case{1, 4.0f}, Case{2, 0.0f}}) {
        SetAIDifficulty(c.level);
        EXPECT_FLOAT_EQ(resourceGetPowerLow(group), c.need) << c.level;
        EXPECT_FLOAT_EQ(resourceGetPowerLow(ship->impulse), 8.0f) << c.level;
    }
    ship->aiFlags &= ~kShipAIFlies;
    EXPECT_FLOAT_EQ(resourceGetPowerLow(group), 8.0f) << "a ship the AI does not fly";
    SetAIDifficulty(0);
    shipFree(ship);
}

}  // namespace

namespace {

// The warship's damage-area file gives the first model set's hull its areas; the polygons it does
// not cover that are tagged with a system (the Warp's broken look of the near set, the Impulse
// surfaces of the far set) take areas of their own from the model, and hits on them reach those
// systems.
TEST_F(DemoShipsTest, TheWarshipsPolygonsOutsideItsFileTakeTheirAreasFromTheModel)
{
    Ship* ship = loadShipSystems(shipCatalogFileForName("TVS Vanguard"), 0.0f, 0.0f, 0.0f);
    ASSERT_NE(ship, nullptr);
    ASSERT_EQ(ship->damageAreaCount, 6);
    for (int area : {5, 6}) {
        ASSERT_EQ(ship->damageAreas[area - 1].count, 1) << area;
    }
    Resource* warp = ship->damageAreas[4].resources[0];
    EXPECT_EQ(warp, ship->warp);
    EXPECT_EQ(ship->damageAreas[5].resources[0], ship->impulse);
    Object3D* piece = nullptr;
    int polygon = -1;
    for (int32_t set = 0; set < ship->modelLevelCount && piece == nullptr; ++set) {
        const SceneAnimation* anim = ship->modelLevels[set];
        for (int32_t part = 0; part < anim->objectCount && piece == nullptr; ++part) {
            Object3D* node = anim->objects[part];
            for (int p = 0; node != nullptr && p < node->polygonCount && piece == nullptr; ++p) {
                if (shipPolygonArea(node, p) == 5) {
                    piece = node;
                    polygon = p;
                }
            }
        }
    }
    ASSERT_NE(piece, nullptr);
    Ship* attacker = loadShipSystems(shipCatalogFileForName("TVS Kite"), 0.0f, 0.0f, 5000.0f);
    ASSERT_NE(attacker, nullptr);
    const float before = warp->efficiency;
    shipDamageAtPolygon(ship, polygon, 50.0f, piece, attacker, 2, 0);
    EXPECT_LT(warp->efficiency, before);
    shipFree(attacker);
    shipFree(ship);
}

}  // namespace
