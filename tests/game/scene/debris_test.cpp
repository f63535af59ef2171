/*
 * Checks how wreck pieces are loaded, thrown and given textures. The fixture writes small models
 * into a scratch folder, and debrisLoadJunkBox turns a box folder into per-class arrays of model
 * copies on a ship. debrisSetEmitter must come before debrisEmit: it stores the hit point,
 * direction, struck system and model that the throw then uses. Thrown pieces go into the object
 * manager's list, which the tests count or walk. Loaded boxes, emitter, object list and quantity
 * scale are shared by the whole process, so teardown releases or resets them.
 */
#include "game/scene/debris.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/object.h"
#include "engine/texture.h"
#include "game/scene/objmgr.h"
#include "game/script/handles.h"
#include "game/base/config.h"
#include "game/base/datafile.h"
#include "game/base/random.h"
#include "game/base/tracked.h"
#include "game/ship/pointmgr.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "tools/lwowrite/lwob_writer.h"
#include "tools/pack.h"
#include "zwk/db.h"
#include "tests/support/scratch.h"
#include "tests/engine/engine_files.h"

namespace fs = std::filesystem;

namespace {

// A box has six polygons. The extra triangle reuses its first three points and makes seven, just
// over the limit below which a part gives no textures.
std::string boxModel(float size, bool extraTriangle = false)
{
    lwob::Model m;
    const uint16_t s = m.addSurface("plate");
    m.addBox(s, 0, 0, 0, size, size, size);
    if (extraTriangle) {
        m.addPolygon(s, {0, 1, 2});
    }
    return lwob::bytes(m);
}

// The class number is three times the kind plus the size: PANEL, ROCK, SHIP count 0 to 2 and
// LARGE, MEDIUM, SMALL count 0 to 2. ROCK/MEDIUM is 3 * 1 + 1 = 4 and SHIP/SMALL is 8.
struct DebrisTest : ::testing::Test {
    fs::path dir;
    Ship ship{};
    void SetUp() override
    {
        mathInitTables();
        engineResetCallbacks();
        lightInit();
        textureInit();
        objSetUnitDivisor(1);
        randomReset();
        dir = testtmp::freshDir("debris");
        // b is written before a and is the smaller one, so a test can tell by radius that the
        // loader orders by name.
        write("JUNKBOX/hulk/PANEL/SMALL/b.lwo", boxModel(1));
        write("JUNKBOX/hulk/PANEL/SMALL/a.lwo", boxModel(2));
        write("JUNKBOX/hulk/PANEL/SMALL/notes.txt", "not a model");
        write("JUNKBOX/hulk/PANEL/LARGE/big.lwo", boxModel(8));
        write("JUNKBOX/hulk/ROCK/MEDIUM/rock.lwo", boxModel(3));
        // Four bytes are too short for a model, so this file is found but fails to load.
        write("JUNKBOX/hulk/SHIP/SMALL/broken.lwo", "FORM");
        write("parts/six.lwo", boxModel(4));
        write("parts/seven.lwo", boxModel(4, true));
        // Enough boxes to fill the table, each with a single SHIP/LARGE model in class 6, a class
        // that hulk leaves empty.
        for (int i = 0; i < kDebrisMaxJunkBoxes; ++i) {
            write("JUNKBOX/box" + std::to_string(i) + "/SHIP/LARGE/x.lwo", boxModel(1));
        }
        ASSERT_TRUE(testtmp::openPatchDatabase(dir));
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        engineSetAlphaImageLoader(testfiles::blankAlphaLoader);
        objmgrStartObjects();
        std::snprintf(ship.name, sizeof ship.name, "%s", "Hulk");
        ship.scale = 1.0f;
        // Both values lie outside the range a piece stores. 6 is binary 110 and its low two bits
        // give 2; 40 is 32 + 8 and loses the 32.
        ship.sector[0] = 6;   // masked to 2
        ship.system[2] = 40;  // masked to 8
    }
    void write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = dir / "patch" / name;
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next step. Binary mode keeps the model bytes unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    void TearDown() override
    {
        // The ship's copies and the flying pieces share model data with the loaded boxes, so they
        // go before debrisFreeAll. Some tests leave ship.junk null, and the call is made for them
        // too.
        debrisFreeJunk(ship.junk, ship.junkCounts);
        objmgrShutdown();
        interpretHandlesReset();
        debrisFreeAll();
        // One test leaves this global at 2.0, which would double the pieces thrown in later tests.
        DebrisQuantityScale = 1.0;
        lightShutdown();
        // Whatever textureFreeAll prints is captured and thrown away, to keep it out of the test
        // output.
        testing::internal::CaptureStdout();
        textureFreeAll();
        testing::internal::GetCapturedStdout();
        engineResetCallbacks();
        trackedCloseAll();
        db_shutdown();
        mainResolvePathReset();
    }
    void loadHulk() { ship.junk = debrisLoadJunkBox("hulk", &ship.junkCounts); }
};

TEST_F(DebrisTest, JunkBoxLoadsOnceAndCountsItsModelsPerClass)
{
    loadHulk();
    ASSERT_NE(ship.junk, nullptr);
    const std::vector<int32_t> counts(ship.junkCounts, ship.junkCounts + kDebrisClasses);
    // big.lwo gives class 0 its one model, a and b give class 2 two, rock gives class 4 one.
    // notes.txt adds nothing, and the broken model leaves class 8 at zero.
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 0, 2, 0, 1, 0, 0, 0, 0})) << "a broken model is skipped";
    EXPECT_EQ(ship.junk[5], nullptr) << "no ROCK\\SMALL folder";
    EXPECT_GT(ship.junk[2][0]->radius, ship.junk[2][1]->radius) << "in name order: a before b";

    Ship other{};
    other.junk = debrisLoadJunkBox("hulk", &other.junkCounts);
    EXPECT_EQ(debrisJunkBoxCount(), 1) << "the second ship shares the loaded box";
    // Each ship gets object copies of its own but shares the points, so changing a copy's tag
    // leaves the other ship alone while changing a point would not.
    EXPECT_NE(other.junk[2][0], ship.junk[2][0]);
    EXPECT_EQ(other.junk[2][0]->points, ship.junk[2][0]->points) << "copies share the model data";
    debrisFreeJunk(other.junk, other.junkCounts);

    Ship cased{};
    cased.junk = debrisLoadJunkBox("HULK", &cased.junkCounts);
    EXPECT_EQ(debrisJunkBoxCount(), 2) << "names compare with letter case";
    debrisFreeJunk(cased.junk, cased.junkCounts);
}

TEST_F(DebrisTest, SeventeenthBoxServesTheFirstBoxesModels)
{
    // One ship more than the table has places, so the last one has to ask for a box when the table
    // is full.
    std::vector<Ship> ships(kDebrisMaxJunkBoxes + 1);
    for (int i = 0; i < kDebrisMaxJunkBoxes; ++i) {
        ships[static_cast<size_t>(i)].junk =
            debrisLoadJunkBox(("box" + std::to_string(i)).c_str(), &ships[static_cast<size_t>(i)].junkCounts);
    }
    Ship& last = ships.back();
    last.junk = debrisLoadJunkBox("hulk", &last.junkCounts);
    EXPECT_EQ(debrisJunkBoxCount(), kDebrisMaxJunkBoxes);
    ASSERT_NE(last.junk, nullptr);
    // Class 6 with one model and class 2 with none is the pattern of box0. The real hulk would
    // give 0 and 2.
    EXPECT_EQ(last.junkCounts[6], 1);
    EXPECT_EQ(last.junkCounts[2], 0);
    EXPECT_EQ(last.junk[6][0]->points, ships[0].junk[6][0]->points);
    // Teardown frees the copies of the fixture's ship alone, so these are released here.
    for (Ship& s : ships) {
        debrisFreeJunk(s.junk, s.junkCounts);
    }
}

TEST_F(DebrisTest, NumberOfPiecesFollowsTheQuantityScale)
{
    loadHulk();
    debrisSetEmitter(Vec3{0, 0, 0}, Vec3{0, 0, 1}, nullptr, nullptr);
    struct Case {
        double scale;
        int count;
        int pieces;
    };
    // The pieces are count times scale: 3 * 1 = 3, 5 * 0 = 0, 4 * 0.5 = 2, 2 * 2 = 4.
    for (const Case c : {Case{1.0, 3, 3}, Case{0.0, 5, 0}, Case{0.5, 4, 2}, Case{2.0, 2, 4}}) {
        DebrisQuantityScale = c.scale;
        // Pieces of earlier cases stay in the list, so the difference is measured, not the total.
        const int before = objmgrObjectCount();
        debrisEmit(2, c.count, 10.0f, 0.3f, 5.0f, &ship);
        EXPECT_EQ(objmgrObjectCount() - before, c.pieces) << "scale " << c.scale;
    }
    // The scale is still 2.0 from the last case, so a count of zero below cannot come from the
    // scale.
    const int before = objmgrObjectCount();
    debrisEmit(5, 3, 10.0f, 0.3f, 5.0f, &ship);
    debrisEmit(9, 3, 10.0f, 0.3f, 5.0f, &ship);
    debrisEmit(-1, 3, 10.0f, 0.3f, 5.0f, &ship);
    Ship bare{};
    debrisEmit(2, 3, 10.0f, 0.3f, 5.0f, &bare);
    EXPECT_EQ(objmgrObjectCount(), before) << "empty class, unknown class, ship without junk";
}

TEST_F(DebrisTest, PiecesFlyOutOfARingWithTheirLifetimes)
{
    loadHulk();
    // Doubles the ring: 4.0 passed to debrisEmit times scale 2 gives the limit of 8 checked below.
    ship.scale = 2.0f;
    Object3D* model = objNew();
    // The hit point is given relative to the model, so (0, 0, 10) becomes (100, 0, 10) in the
    // world and the ring is centred on x = 100.
    objSetPosition(model, 100, 0, 0);
    model->worldVelocity = Vec3{0, 5, 0};
    ship.model = model;
    ship.junk[2][0]->tag = 77;  // copies start from the box's copy, not from its counters
    debrisSetEmitter(Vec3{0, 0, 10}, Vec3{0, 0, 3}, nullptr, model);
    debrisEmit(2, 20, 4.0f, 0.5f, 2.0f, &ship);
    ASSERT_EQ(objmgrObjectCount(), 20);
    for (WorldObject* o = objmgrNext(nullptr); o != nullptr; o = objmgrNext(o)) {
        const Object3D* m = o->model;
        EXPECT_GE(m->tag, 400);
        EXPECT_LE(m->tag, 2200);
        EXPECT_EQ(m->fadeTotal, m->tag);
        // On a ring of radius up to 4 x Scale around the hit, at right angles to the direction.
        EXPECT_FLOAT_EQ(m->position.z, 10.0f);
        EXPECT_LE(std::hypot(m->position.x - 100.0f, m->position.y), 8.0f + 1e-3f);
        // Small pieces leave at 10 x the direction's length, plus the ship's velocity.
        Vec3 v = m->worldVelocity;
        // Taking off the ship's velocity leaves the throw itself: 10 times the direction's length
        // of 3 is 30.
        vecSubtract(v, Vec3{0, 5, 0});
        EXPECT_NEAR(vecLength(v), 30.0f, 1e-3f);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(m->angularVelocity[axis], 0.0f);
            // The upper limit is pi / 16.
            EXPECT_LE(m->angularVelocity[axis], 0.19634955f);
        }
        EXPECT_EQ(o->sector[0], 2);
        EXPECT_EQ(o->system[2], 8);
        EXPECT_EQ(o->quadrant[0], 0);
    }
    objFree(model);
}

TEST_F(DebrisTest, LargePiecesAreSlowerAndAFullListStopsTheThrow)
{
    loadHulk();
    debrisSetEmitter(Vec3{0, 0, 0}, Vec3{1, 0, 0}, nullptr, nullptr);
    debrisEmit(0, 40, 1.0f, 0.0f, 1.0f, &ship);
    // Starts at the top of the allowed range. Ending below 9 shows that large pieces get a spread
    // of speeds from a third of 10 up to 10, rather than one fixed speed.
    float slowest = 10.0f;
    for (WorldObject* o = objmgrNext(nullptr); o != nullptr; o = objmgrNext(o)) {
        const float speed = vecLength(o->model->worldVelocity);
        EXPECT_GE(speed, 3.3333f);
        EXPECT_LE(speed, 10.0f);
        slowest = std::min(slowest, speed);
    }
    EXPECT_LT(slowest, 9.0f);
    // Both throws together ask for 80 pieces, more than the list takes; the throw ends quietly at
    // the limit.
    debrisEmit(0, 40, 1.0f, 0.0f, 1.0f, &ship);
    EXPECT_EQ(objmgrObjectCount(), kObjmgrMaxObjects);
}

TEST_F(DebrisTest, PiecesTakeEligibleTexturesOfTheHitSystem)
{
    loadHulk();
    const int plain = textureFind("plain.bmp", nullptr, nullptr, nullptr);
    const int glass = textureFind("glass.bmp", nullptr, nullptr, nullptr);
    ASSERT_GT(plain, 0);
    ASSERT_GT(glass, 0);
    Object3D* six = objLoadModel("parts\\six.lwo", 0, 0, 0);
    Object3D* part = objLoadModel("parts\\seven.lwo", 0, 0, 0);
    ASSERT_NE(six, nullptr);
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->polygonCount, 7);
    // Of these, polygon 0 qualifies with plain and polygon 2 with glass, because the luminous flag
    // outweighs the transparent one. Polygons 1 and 3 drop out, which leaves the two textures
    // expected below.
    for (Object3D* o : {six, part}) {
        o->polygons[0].texture = plain;
        o->polygons[1].texture = glass;
        o->polygons[1].flags = kPolyTransparent;  // not eligible
        o->polygons[2].texture = glass;
        o->polygons[2].flags = kPolyTransparent | kPolyLuminous;  // eligible after all
        o->polygons[3].texture = 0;                               // no texture
    }
    Resource hull{};
    std::snprintf(hull.name, sizeof hull.name, "%s", "Hull");
    // Index 99 lies past the seven polygons of the larger part and must be skipped without being
    // read.
    int32_t polygons[] = {0, 1, 2, 3, 99};
    ResourceModelPart mp{six, nullptr, polygons, 5};
    hull.modelParts = &mp;
    hull.modelPartCount = 1;
    debrisSetEmitter(Vec3{}, Vec3{0, 0, 1}, &hull, nullptr);
    EXPECT_EQ(debrisEmitterTextureCount(), 0) << "a part of six polygons or fewer gives none";
    mp.object = part;
    // The textures are gathered when the emitter is set, so swapping the part has no effect until
    // this second call.
    debrisSetEmitter(Vec3{}, Vec3{0, 0, 1}, &hull, nullptr);
    EXPECT_EQ(debrisEmitterTextureCount(), 2) << "an index past the part is skipped";

    // Either model of the class may be thrown, so both get a face marked for replacement. Polygon
    // 1 is left alone as the counter-check.
    for (int i = 0; i < ship.junkCounts[2]; ++i) {
        Polygon& face = ship.junk[2][i]->polygons[0];
        face.flags = kPolyEmpty | 0x1;
        face.texture = 0;
    }
    debrisEmit(2, 1, 1.0f, 0.0f, 1.0f, &ship);
    WorldObject* piece = objmgrNext(nullptr);
    ASSERT_NE(piece, nullptr);
    const int got = piece->model->polygons[0].texture;
    EXPECT_TRUE(got == plain || got == glass) << got;
    // A mask is the size less one, so 63 and 31 belong to a texture of 64 by 32. The piece takes
    // them over together with the texture number.
    EXPECT_EQ(piece->model->polygons[0].texWidthMask, 63);
    EXPECT_EQ(piece->model->polygons[0].texHeightMask, 31);
    EXPECT_EQ(piece->model->polygons[1].texture, 0) << "polygons without the flags keep theirs";
    for (Object3D* o : {six, part}) {
        for (int i = 0; i < 4; ++i) {
            // These numbers were put in by hand, not by the model loader, so they are taken out
            // before the object is freed.
            o->polygons[i].texture = 0;
        }
        objFreeTree(o);
    }
}

// A piece whose model carries particle markers streams puffs while it flies; the stream goes
// with the piece.
TEST_F(DebrisTest, AGlowingPieceStreamsPuffsUntilItIsFreed)
{
    lwob::Model m;
    m.addBox(m.addSurface("plate"), 0, 0, 0, 1, 1, 1);
    for (const char* name : {"ParticleStart", "ParticleDir_030"}) {
        const uint16_t s = m.addSurface(name);
        // Character 8 is S in ParticleStart and D in ParticleDir_030. The start marker's first
        // point therefore sits at z = 1 and the direction marker's at z = 2, one unit further
        // along z.
        const uint16_t a = m.addPoint(0, 0, name[8] == 'S' ? 1.0f : 2.0f);
        m.addPoint(0.1f, 0, 1);
        m.addPoint(0, 0.1f, 1);
        m.addPolygon(s, {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2)});
    }
    write("JUNKBOX/smoke/SHIP/SMALL/ember.lwo", lwob::bytes(m));
    ship.junk = debrisLoadJunkBox("smoke", &ship.junkCounts);
    ASSERT_EQ(ship.junkCounts[8], 1);
    // Clears the emitter list, so that the first entry found after the throw belongs to this
    // piece.
    pointmgrReset();
    debrisSetEmitter(Vec3{}, Vec3{0.0f, 0.0f, 1.0f}, nullptr, nullptr);
    debrisEmit(8, 1, 1.0f, 0.0f, 1.0f, &ship);
    WorldObject* piece = objmgrNext(nullptr);
    ASSERT_NE(piece, nullptr);
    ASSERT_NE(pointmgrEmitters(), nullptr);
    EXPECT_EQ(pointmgrEmitters()->part, piece->model);
    // The stream hangs on the piece's model and names no ship, although a ship's junk supplied the
    // piece.
    EXPECT_EQ(pointmgrEmitters()->ship, nullptr);
    // The stream refers to the piece's model, so it has to leave the list with it or it would
    // point at a freed object.
    objmgrFreeObject(piece);
    EXPECT_EQ(pointmgrEmitters(), nullptr);
}

}  // namespace
