/*
 * Writes small LWOB model files, reads them back through lwoRead or objLoadModel, and checks the
 * Object3D that results. Most tests start from basicModel, alter it, and hand it to the fixture's
 * write, which turns it into bytes in a scratch directory and returns the path. Math tables,
 * callbacks, lights, textures and the unit divisor are process-wide state, so the fixture puts
 * them into a known state before each test. A test frees its nodes with objFree before it ends,
 * and the light tests count lights to see that none outlives its model.
 */
#include "engine/lwo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/array.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/texture.h"
#include "tests/engine/engine_files.h"
#include "tools/lwowrite/lwob_writer.h"

namespace {

// Every texture "exists": a 64 x 32 opaque image whatever the name.
uint16_t* fakeAlphaLoader(const char*, const char*, int* w, int* h, int, int* kind)
{
    *w = 64;
    *h = 32;
    // The kind pointer may be null, while w and h are written unconditionally.
    if (kind != nullptr) {
        *kind = 0;
    }
    // Two bytes per pixel make 4096 zeroed bytes. Nothing here keeps the pointer, so whoever
    // receives the block has to release it with free.
    return static_cast<uint16_t*>(std::calloc(64 * 32, 2));
}

class LwoTest : public ::testing::Test {
protected:
    // Callbacks are reset before testfiles::install, so that the reset cannot undo what install
    // puts in place. The divisor and texture path are set again here because they outlast a single
    // test.
    void SetUp() override
    {
        mathInitTables();
        engineResetCallbacks();
        testfiles::install();
        lightInit();
        textureInit();
        objSetUnitDivisor(1);
        objSetTexturePath("");
        // The directory is named after the running test, so two tests can use the same file name
        // without meeting each other's files.
        dir_ = testfiles::scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        lightShutdown();
        // Anything textureFreeAll prints is captured and dropped, which keeps it out of the test
        // log.
        testing::internal::CaptureStdout();
        textureFreeAll();
        testing::internal::GetCapturedStdout();
        engineResetCallbacks();
    }

    // The path comes back by value. Callers use c_str() on it within the same expression as the
    // load, because the temporary string is gone once that statement ends.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_ + "/" + name;
        testfiles::writeFile(path, bytes);
        return path;
    }
    std::string write(const std::string& name, const lwob::Model& m) { return write(name, lwob::bytes(m)); }

    std::string dir_;
};

// A square and a triangle on two surfaces.
lwob::Model basicModel()
{
    // Later tests rely on the numbering here: points 0 to 4, polygon 0 on hull and polygon 1 on
    // glass, with the surfaces in that order.
    lwob::Model m;
    m.addPoint(0, 0, 0);
    m.addPoint(2, 0, 0);
    m.addPoint(2, 2, 0);
    m.addPoint(0, 2, 0);
    // Point 4 lies off the plane z = 0, so the triangle is tilted while the square stays flat.
    m.addPoint(1, 1, 3);
    const uint16_t hull = m.addSurface("hull");
    const uint16_t glass = m.addSurface("glass");
    m.addPolygon(hull, {0, 1, 2, 3});
    m.addPolygon(glass, {0, 1, 4});
    // FLAG 0x105 has bits 0, 2 and 8 set, from which the first test expects luminous, smooth and
    // double-sided polygons. DIFF counts in 256ths, so 128 reads back as 0.5.
    m.describe("hull").colour(255, 128, 8).u16("FLAG", 0x105).u16("DIFF", 128).u16("LUMI", 256);
    // No FLAG is given for glass on purpose: its SMAN has to be ignored until a test adds the
    // smoothing flag.
    m.describe("glass").u16("TRAN", 10).real("SMAN", 3.0f);
    return m;
}

TEST_F(LwoTest, ReadsPointsPolygonsAndSurfaces)
{
    Object3D* node = objLoadModel(write("basic.lwo", basicModel()).c_str(), 5, 6, 7);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->pointCount, 5);
    EXPECT_EQ(node->points[4].z, 3.0f);
    EXPECT_EQ(node->pointAlpha[4], 1.0f);
    ASSERT_EQ(node->polygonCount, 2);
    EXPECT_EQ(node->loadedPolygonCount, 2);
    EXPECT_EQ(node->polygons[0].vertexCount, 4);
    EXPECT_EQ(node->polygons[1].pointIndices[2], 4);
    EXPECT_EQ(node->position.z, 7.0f);
    ASSERT_EQ(node->surfaceCount, 2);

    const Surface& hull = node->surfaces[0];
    EXPECT_STREQ(hull.name, "hull");
    EXPECT_EQ(hull.red, 255);
    EXPECT_EQ(hull.green, 128);
    EXPECT_FLOAT_EQ(hull.diffuse, 0.5f);
    EXPECT_FLOAT_EQ(hull.luminosity, 255.0f / 256.0f);  // LUMI 256 is taken as 255
    // hull asks for smoothing but has no SMAN, so this is the default angle: 89.5 degrees in
    // radians.
    EXPECT_FLOAT_EQ(hull.smoothingAngle, 1.5620698f);
    EXPECT_EQ(hull.surfaceFlags, 4u | 8u | 0x10u);
    const Polygon& square = node->polygons[0];
    // The low three bytes are red 255, green 128 and blue 8, or FF 80 08. The top byte 0x80 does
    // not come from the surface, as a polygon without one has it too.
    EXPECT_EQ(square.colour, 0x80FF8008u);
    EXPECT_EQ(square.shading, 3);
    EXPECT_EQ(square.flags & (kPolyDoubleSided | kPolySmooth | kPolyLuminous),
              kPolyDoubleSided | kPolySmooth | kPolyLuminous);
    EXPECT_NEAR(square.normal.z, 1.0f, 1e-6f);
    // The name "hull" has no BROKEN part, so the end keeps a huge value instead of a computed one.
    EXPECT_EQ(square.brokenEnd, 1e37f);

    const Surface& glass = node->surfaces[1];
    EXPECT_EQ(glass.smoothingAngle, 0.0f);  // SMAN without the smoothing flag
    EXPECT_EQ(node->polygons[1].shading, 5);
    EXPECT_NE(node->polygons[1].flags & kPolyTransparent, 0u);
    objFree(node);
}

TEST_F(LwoTest, SmoothingFlagLetsSmanThrough)
{
    lwob::Model m = basicModel();
    // The flag goes in front of TRAN and SMAN so that it is already known when SMAN is read;
    // appending it would put it last. The length 2 is spelled out because the first byte is zero
    // and would otherwise end the string.
    m.surfaces[1].subChunks.insert(m.surfaces[1].subChunks.begin(), {"FLAG", std::string("\x00\x04", 2)});
    Object3D* node = lwoRead(write("sman.lwo", m).c_str());
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->surfaces[1].smoothingAngle, 3.0f);
    objFree(node);
}

TEST_F(LwoTest, ExtensionsAndNameDigits)
{
    // The same bytes are written under each name, so the outcome depends on the file name alone.
    const std::string bytes = lwob::bytes(basicModel());
    // Digits count only in the form name_d_d before the extension: "ship_3_7" gives 3 and 7,
    // "ship_37" lacks the second underscore, and "_3_7" has nothing in front. The extension must
    // be lwo or lwb, and the upper-case LWB is accepted as well.
    struct Case {
        const char* name;
        bool loads;
        bool digits;
        int x, y;
    } cases[] = {
        {"ship_3_7.lwo", true, true, 3, 7}, {"ship_3_7.LWB", true, true, 3, 7}, {"ship_37.lwo", true, false, 0, 0},
        {"_3_7.lwo", true, false, 0, 0},    {"model.lwb", true, false, 0, 0},   {"model.txt", false, false, 0, 0},
        {"model", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        Object3D* node = objLoadModel(write(c.name, bytes).c_str(), 0, 0, 0);
        ASSERT_EQ(node != nullptr, c.loads) << c.name;
        // A refused name yields no node, so there is nothing further to check or free.
        if (node == nullptr) {
            continue;
        }
        EXPECT_EQ((node->flags & kObjNameDigits) != 0, c.digits) << c.name;
        EXPECT_EQ(node->nameDigitX, c.x) << c.name;
        EXPECT_EQ(node->nameDigitY, c.y) << c.name;
        EXPECT_EQ(node->polygonCount, 2);
        objFree(node);
    }
    EXPECT_NE(objGetAngleTable(), nullptr);
    EXPECT_DOUBLE_EQ(objGetAngleTable()[0], M_PI / 2);
}

TEST_F(LwoTest, DamageAreaGrammar)
{
    lwob::Model m = basicModel();
    // Traced through: hull and bridge become areas 0 and 1, and FIXED applies to both, giving mask
    // 0x3. bridgewreck becomes area 2 and BROKEN ties it to the polygon with the numbers 2 and 1.
    // The text after the exclamation mark adds no area.
    m.surfaceNames[0] = "001_hull_bridge_FIXED_bridgewreck_BROKEN_2_1!x";
    // The name stands both in the surface list and in the surface's own description. The two must
    // match, since a description whose name is not in the list is ignored.
    m.surfaces[0].name = m.surfaceNames[0];
    m.surfaceNames[1] = "002_engine_PAINT_keel";
    m.surfaces[1].name = m.surfaceNames[1];
    Object3D* node = lwoRead(write("areas.lwo", m).c_str());
    ASSERT_NE(node, nullptr);
    // The list belongs to the whole node, so names from both surfaces add up: hull, bridge,
    // bridgewreck, engine and keel.
    ASSERT_EQ(objAreaNameCount(node), 5);
    EXPECT_STREQ(objAreaName(node, 0), "hull");
    EXPECT_STREQ(objAreaName(node, 1), "bridge");
    EXPECT_STREQ(objAreaName(node, 2), "bridgewreck");
    const Polygon& p = node->polygons[0];
    EXPECT_EQ(p.fixedMask, 0x3u);
    EXPECT_EQ(p.areaMask, 0x3u);
    // brokenArea counts from 1: bridgewreck has index 2 and is stored as 3. It is not part of
    // areaMask, which holds only hull and bridge.
    EXPECT_EQ(p.brokenArea, 3);
    // start = 2 + r1 - 0.1 with r1 in [0, 0.2); end = start + 1 + r2 with r2 in [0, 2).
    EXPECT_GE(p.brokenStart, 1.9f);
    EXPECT_LT(p.brokenStart, 2.1f);
    EXPECT_GE(p.brokenEnd - p.brokenStart, 1.0f);
    EXPECT_LT(p.brokenEnd - p.brokenStart, 3.0f);
    const Polygon& q = node->polygons[1];
    EXPECT_EQ(q.areaMask, 1u << 3);  // PAINT takes engine; keel is left in the mask only
    EXPECT_EQ(q.fixedMask, 0u);
    objFree(node);
}

TEST_F(LwoTest, AreasPastThirtyTwoAreRefused)
{
    lwob::Model m = basicModel();
    std::string name = "001";
    // Thirty-four names, a0 to a33, are two more than the 32 bits of areaMask can hold. The model
    // still loads; the surplus names are dropped and the mask is full.
    for (int i = 0; i < 34; ++i) {
        name += "_a" + std::to_string(i);
    }
    m.surfaceNames[0] = name;
    m.surfaces[0].name = name;
    Object3D* node = lwoRead(write("many.lwo", m).c_str());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(objAreaNameCount(node), 32);
    EXPECT_EQ(node->polygons[0].areaMask, 0xFFFFFFFFu);
    objFree(node);
}

TEST_F(LwoTest, KeywordsAndResourceGroups)
{
    lwob::Model m = basicModel();
    // Keywords are recognised inside a name without separators around them. DILATING marks the
    // polygon, whereas DYNAMIC marks the whole node.
    m.surfaceNames = {"Empty[Warp]DILATING", "camera###DYNAMIC"};
    m.surfaces[0].name = m.surfaceNames[0];
    m.surfaces[1].name = m.surfaceNames[1];
    Object3D* node = objLoadModel(write("keys.lwo", m).c_str(), 0, 0, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->surfaces[0].resourceGroup, 2);
    EXPECT_NE(node->polygons[0].flags & kPolyEmpty, 0u);
    EXPECT_NE(node->polygons[0].flags & kPolyDilating, 0u);
    // The resource group is stored above the low four bits of the vertex code, so group 2 gives
    // 32.
    EXPECT_EQ(node->polygons[0].vertexCodes[0], 2 * 16);
    EXPECT_EQ(node->polygons[1].flags & (kPolyCamera | kPolyExcluded | kPolyHashes),
              kPolyCamera | kPolyExcluded | kPolyHashes);
    EXPECT_NE(node->flags & kObjDynamic, 0u);
    objFree(node);
}

TEST_F(LwoTest, TextureNamesAreCutAndRetyped)
{
    lwob::Model m = basicModel();
    // The directory part is dropped, the base name is cut to eight characters and tga becomes pcx,
    // so longtexturename.tga ends up as longtext.pcx. The other name uses a forward slash and is
    // short, and its BMP extension is kept with its case.
    m.surfaces[0].text("CTEX", "Planar Image Map").text("TIMG", "C:\\art\\longtexturename.tga");
    m.surfaces[1].text("CTEX", "Planar Image Map").text("TIMG", "Images/hull.BMP");
    Object3D* node = lwoRead(write("texnames.lwo", m).c_str());
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->surfaces[0].colourTextureName, "longtext.pcx");
    EXPECT_STREQ(node->surfaces[1].colourTextureName, "hull.BMP");
    // No loader: the textures are missing and the surfaces are drawn untextured.
    EXPECT_EQ(node->surfaces[0].surfaceFlags & 3u, 0u);
    EXPECT_EQ(node->polygons[0].shading, 3);
    EXPECT_EQ(node->polygons[0].texCoords, nullptr);
    objFree(node);
}

TEST_F(LwoTest, PlanarAndCylindricalCoordinates)
{
    // The loader lets texture lookups succeed, without which no coordinates would be made.
    // TearDown resets the callbacks, so it does not reach the next test.
    engineSetAlphaImageLoader(fakeAlphaLoader);
    lwob::Model m;
    // A square facing z, and a band around the z axis straddling the seam behind it.
    m.addPoint(-1, -1, 0);
    m.addPoint(1, -1, 0);
    m.addPoint(1, 1, 0);
    m.addPoint(-1, 1, 0);
    const float s = 0.2f;
    m.addPoint(-s, 1, 0);
    m.addPoint(s, 1, 0);
    m.addPoint(s, 1, 1);
    m.addPoint(-s, 1, 1);
    const uint16_t flat = m.addSurface("flat");
    const uint16_t band = m.addSurface("band");
    m.addPolygon(flat, {0, 1, 2, 3});
    m.addPolygon(band, {4, 5, 6, 7});
    // A size of 2 centred on 0 covers -1 to 1, exactly the extent of the square, so its corners
    // land on the borders of the image. TFLG 4 selects z as the projection axis.
    m.describe("flat")
        .text("CTEX", "Planar Image Map")
        .u16("TFLG", 4)
        .vec("TSIZ", 2, 2, 2)
        .vec("TCTR", 0, 0, 0)
        .vec("TVEL", 3, 4, 5)
        .text("TIMG", "flat.pcx");
    m.describe("band")
        .text("CTEX", "Cylindrical Image Map")
        .u16("TFLG", 4)
        .vec("TSIZ", 2, 2, 2)
        .vec("TCTR", 0, 0, 0)
        .text("TIMG", "band.pcx");
    Object3D* node = objLoadModel(write("map.lwo", m).c_str(), 0, 0, 0);
    ASSERT_NE(node, nullptr);
    const Polygon& p = node->polygons[0];
    ASSERT_NE(p.texCoords, nullptr);
    EXPECT_EQ(p.shading, 4);
    EXPECT_EQ(p.flags & kPolyTextured, kPolyTextured);
    EXPECT_NE(p.flags & kPolyTexAxisZ, 0u);
    // The masks are the image size less one, 64 - 1 and 32 - 1, which works for wrapping because
    // both sizes are powers of two.
    EXPECT_EQ(p.texWidthMask, 63);
    EXPECT_EQ(p.texHeightMask, 31);
    // The u and v scroll come from the x and y parts of TVEL; the 5 along the projection axis is
    // not used for either.
    EXPECT_EQ(p.uScroll, 3.0f);
    EXPECT_EQ(p.vScroll, 4.0f);
    // (-1, -1) maps to u = 0, v = 1 (bottom of the image): v = H exactly is pulled inside.
    EXPECT_FLOAT_EQ(p.texCoords[0], 0.0f);
    // Coordinates are stored as u, v pairs in texels. A v of exactly 32 would wrap to row 0 under
    // the mask 31, hence the small step back inside.
    EXPECT_FLOAT_EQ(p.texCoords[1], 32.0f - 1.0f / 65536.0f);
    EXPECT_FLOAT_EQ(p.texCoords[4], 64.0f - 1.0f / 65536.0f);
    EXPECT_FLOAT_EQ(p.texCoords[5], 0.0f);

    const Polygon& b = node->polygons[1];
    ASSERT_NE(b.texCoords, nullptr);
    // The lowest and highest u of the band give its width. Two times atan(0.2) is about 0.395
    // radians, or 4 of 64 texels, below the limit of 6.4. Without joining across the seam, the
    // corners would lie about 60 texels apart.
    float lo = 1e9f;
    float hi = -1e9f;
    for (int i = 0; i < 4; ++i) {
        lo = std::min(lo, b.texCoords[2 * i]);
        hi = std::max(hi, b.texCoords[2 * i]);
    }
    // Continuous across the seam: the band spans about 2 * atan(0.2) of the turn, not the whole.
    EXPECT_LT(hi - lo, 64.0f * 0.1f);
    EXPECT_GE(lo, 0.0f);
    objFree(node);
}

TEST_F(LwoTest, MalformedFilesAreRejectedCleanly)
{
    const std::string good = lwob::bytes(basicModel());
    auto withPols = [](const std::string& pols) {
        lwob::Model m = basicModel();
        // With no polygons the writer leaves a POLS chunk of size 0, just eight bytes of name and
        // length, which the replace below swaps for the new chunk.
        m.polygons.clear();
        std::string bytes = lwob::bytes(m);
        // Replace the empty POLS chunk with the given data.
        const size_t at = bytes.find("POLS");
        std::string chunk = "POLS";
        lwob::put32(chunk, static_cast<uint32_t>(pols.size()));
        chunk += pols;
        bytes.replace(at, 8, chunk);
        // The outer FORM length is rebuilt from the new body, so the polygon data is the only
        // thing wrong with the file.
        std::string body = bytes.substr(8);
        std::string out = "FORM";
        lwob::put32(out, static_cast<uint32_t>(body.size()));
        return out + body;
    };
    // A polygon record is a vertex count, that many point indices and a surface number, 16 bits
    // each. A triangle therefore takes 10 bytes, and the "cut polygon" case stops after 5, halfway
    // through the second index.
    auto poly = [](std::initializer_list<uint16_t> idx, uint16_t surface) {
        std::string d;
        lwob::put16(d, static_cast<uint32_t>(idx.size()));
        for (uint16_t i : idx) {
            lwob::put16(d, i);
        }
        lwob::put16(d, surface);
        return d;
    };
    std::string tooMany;
    // Point 0 and surface 1 both exist, so the count of 33 is the sole reason for refusal.
    lwob::put16(tooMany, 33);
    for (int i = 0; i < 33; ++i) {
        lwob::put16(tooMany, 0);
    }
    lwob::put16(tooMany, 1);
    lwob::Model twoPols = basicModel();
    twoPols.extraChunks.emplace_back("POLS", poly({0, 1, 2}, 1));
    lwob::Model badSub = basicModel();
    badSub.surfaces[0].raw("COLR", "\x01");  // three bytes needed

    // The model has five points, so index 9 is out of range. Surface 0x8001 is negative as a
    // signed 16-bit number, which is how LWOB announces detail polygons.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not form", "FORX" + good.substr(4)},
        {"not lwob", good.substr(0, 8) + "LWOX" + good.substr(12)},
        {"truncated chunk", good.substr(0, good.size() - 5)},
        {"truncated header", good.substr(0, 10)},
        {"point index", withPols(poly({0, 1, 9}, 1))},
        {"detail polygons", withPols(poly({0, 1, 2}, 0x8001))},
        {"too many vertices", withPols(tooMany)},
        {"cut polygon", withPols(poly({0, 1, 2}, 1).substr(0, 5))},
        {"second POLS", lwob::bytes(twoPols)},
        {"short sub-chunk", lwob::bytes(badSub)},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same bad.lwo, so a case sees only its own bytes.
        EXPECT_EQ(lwoRead(write("bad.lwo", c.bytes).c_str()), nullptr) << c.name;
    }
    EXPECT_EQ(lwoRead((dir_ + "/missing.lwo").c_str()), nullptr);
    // The good file still loads after all that.
    Object3D* node = lwoRead(write("good.lwo", good).c_str());
    ASSERT_NE(node, nullptr);
    objFree(node);
}

TEST_F(LwoTest, PolygonsOutsideTheSurfaceListLoadWithoutASurface)
{
    // Surface numbers count from 1: 0 and one past the last surface name no surface alike.
    lwob::Model m = basicModel();
    m.addPolygon(0, {1, 2, 4});
    m.addPolygon(3, {2, 3, 4});
    Object3D* node = lwoRead(write("nosurface.lwo", m).c_str());
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->polygonCount, 4);
    ASSERT_EQ(node->surfaceCount, 2);
    for (int s = 0; s < 2; ++s) {
        // Each surface lists just its own polygon; the two added ones appear in neither list.
        ASSERT_EQ(node->surfaces[s].polygonCount, 1) << s;
        EXPECT_EQ(node->surfaces[s].polygonList[0], s) << s;
    }
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(node->polygons[i].vertexCount, 3) << i;
        EXPECT_EQ(node->polygons[i].colour, 0x80000000u) << i;  // no surface filled it in
    }
    objFree(node);
}

TEST_F(LwoTest, UnitDivisorAndUnknownSurfaces)
{
    lwob::Model m = basicModel();
    // A description for a name outside the surface list, and a chunk of unknown type, are passed
    // over without failing the load or adding a surface.
    m.describe("nosuch").colour(1, 2, 3);
    m.extraChunks.emplace_back("JUNK", std::string("\x01\x02\x03\x04", 4));
    objSetUnitDivisor(2);
    Object3D* node = lwoRead(write("div.lwo", m).c_str());
    // The divisor is put back before the first ASSERT, which could leave the test early. With 2 in
    // force, point 1 moves from x = 2 to x = 1.
    objSetUnitDivisor(1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->points[1].x, 1.0f);
    EXPECT_EQ(node->surfaceCount, 2);
    objFree(node);
}

TEST_F(LwoTest, LightMarkersMakeModelAndPolygonLights)
{
    lwob::Model m = basicModel();
    // The text after the first colon of a surface name holds the light's settings, beginning with
    // the colour as red, green, blue.
    const uint16_t glow = m.addSurface("[Warp]glow:255,128,0:40:3:100");
    const uint16_t lamp = m.addSurface("lamp$:255,255,255:100:0.5:2:4:30");
    // A name ending in -d marks where a spot stands and the matching -D where it points. From (1,
    // 1, 1) to (1, 1, 2) gives the direction (0, 0, 1) checked below.
    const uint16_t spotA = m.addSurface("nacelle[Impulse]-d:0,0,255:20:0");
    const uint16_t spotB = m.addSurface("nacelle[Impulse]-D:0,0,255:20:0");
    const uint16_t a = m.addPoint(1, 1, 1);
    const uint16_t b = m.addPoint(1, 1, 2);
    m.addPolygon(glow, {a});
    m.addPolygon(glow, {b});
    m.addPolygon(lamp, {a});
    m.addPolygon(spotA, {a});
    m.addPolygon(spotB, {b});
    Object3D* node = objLoadModel(write("lights.lwo", m).c_str(), 0, 0, 0);
    ASSERT_NE(node, nullptr);
    int warpLights = 0;
    int spots = 0;
    for (const PolygonLight* l = node->polygonLights; l != nullptr; l = l->next) {
        // Group 2 times 16 plus the 3 in the marker's name. Each of the two glow polygons makes a
        // light of its own.
        if (l->code == 2 * 16 + 3) {
            ++warpLights;
            EXPECT_EQ(l->flags, 0x5u);
            EXPECT_FLOAT_EQ(l->intensity, 100.0f);
            EXPECT_FLOAT_EQ(l->colour[1], 128.0f / 255.0f);
        }
        if ((l->flags & kLightSpot) != 0) {
            ++spots;
            ASSERT_NE(l->direction, nullptr);
            EXPECT_FLOAT_EQ(l->direction->z, 1.0f);
            EXPECT_EQ(l->code, 3 * 16);
        }
    }
    EXPECT_EQ(warpLights, 2);
    EXPECT_EQ(spots, 1);  // the partner ("-D") is a plain polygon light of its own
    // Polygons 0 and 1 are the visible hull and glass; the rest are one-point markers and must be
    // flagged as excluded.
    for (int i = 2; i < node->polygonCount; ++i) {
        EXPECT_NE(node->polygons[i].flags & kPolyExcluded, 0u);
    }
    ASSERT_NE(node->lights, nullptr);
    ASSERT_NE(node->lights[0], nullptr);
    // The light array ends with a null pointer, so one lamp leaves the second entry null.
    EXPECT_EQ(node->lights[1], nullptr);
    const Light* l = node->lights[0];
    EXPECT_EQ(l->flags, 0x85u | kLightPulsing);
    EXPECT_FLOAT_EQ(l->range, 100.0f);
    EXPECT_EQ(l->spotLevel, 2);
    EXPECT_EQ(lightCount(), 1);
    // The glow reached the square's vertices nearest the markers.
    bool lit = false;
    for (int v = 0; v < 4; ++v) {
        lit = lit || vecLengthSquared(node->polygons[0].vertexLight[v]) > 0.0f;
    }
    EXPECT_TRUE(lit);

    // A clone shares the polygon light list and raises its count, but receives its own copy of the
    // lamp, which takes the light count from 1 to 2.
    Object3D* clone = objCloneNode(node);
    EXPECT_EQ(clone->polygonLights, node->polygonLights);
    EXPECT_EQ(node->polygonLights->shareCount, 2);
    EXPECT_EQ(lightCount(), 2);
    // The original goes first, to show that the shared list survives until its last user is freed.
    objFree(node);
    EXPECT_EQ(clone->polygonLights->shareCount, 1);
    EXPECT_EQ(clone->polygonLights->owner, nullptr);  // the freed original is forgotten
    polygonLightsPrepare(clone);
    EXPECT_EQ(clone->polygonLights->owner, clone);
    objFree(clone);
    EXPECT_EQ(lightCount(), 0);
}

TEST_F(LwoTest, SpotWithoutPartnerStopsTheLightPass)
{
    lwob::Model m = basicModel();
    const uint16_t lamp = m.addSurface("lamp$:255,255,255:100:0.5:0:0");
    const uint16_t lone = m.addSurface("nacelle[Impulse]-d:0,0,255:20:0");
    const uint16_t a = m.addPoint(1, 1, 1);
    // The lamp polygon precedes the lone spot, so it has already been made when the missing
    // partner is found. The model loads all the same, without polygon lights.
    m.addPolygon(lamp, {a});
    m.addPolygon(lone, {a});
    Object3D* node = objLoadModel(write("lone.lwo", m).c_str(), 0, 0, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->polygonLights, nullptr);
    // The lamp made before the failure still belongs to the model and goes with it.
    EXPECT_EQ(lightCount(), 1);
    objFree(node);
    EXPECT_EQ(lightCount(), 0);
}

}  // namespace
