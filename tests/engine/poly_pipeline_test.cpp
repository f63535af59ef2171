/*
 * Draws whole objects through the polygon pipeline into a small 24 x 18 view held in memory, then
 * checks the pixels, return values and module state left behind. The fixture sets up tables,
 * lights, view and camera before each test, and the tests pose a cube, call polyRenderObject and
 * read the shared pixel array. The engine keeps its state in modules rather than in an object, so
 * whatever a test switches has to be put back. The last test renders one model along two lighting
 * paths and demands identical results.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/array.h"
#include "engine/clip.h"
#include "engine/light.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "tests/engine/poly_fixture.h"
#include "zwk/color.h"

namespace poly_pipeline_test {

namespace {

constexpr int kW = 24;
constexpr int kH = 18;

class PolyPipelineTest : public ::testing::Test {
protected:
    // The view is given raw pointers into these two vectors, so they must not be resized while a
    // test runs.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH);
    std::vector<int32_t> depth = std::vector<int32_t>(kW * kH);
    Object3D* camera = nullptr;

    // The camera node has to exist before the view that refers to it. The clear comes last because
    // the depth array starts as all zeros, and at that depth nothing drawn later would count as
    // nearer.
    void SetUp() override
    {
        mathInitTables();
        lightInit();
        polyfixture::useGreyRamp();
        camera = objNew();
        polySetView(polyfixture::makeView(kW, kH, 10000.0f, pixels.data(), depth.data(), camera));
        polyInit();
        polySetRenderMode(2);
        polySetupCamera();
        polyClearView8(0);
    }
    void TearDown() override
    {
        // Mode 6 replaces the outline mode chosen in SetUp, so the module is not left in mode 2
        // for whatever runs next.
        polySetRenderMode(6);
        polyExit();
        objFree(camera);
        lightShutdown();
        color_reset();
    }

    // Turns the pixel array into text, one line per row, so that a mismatch prints as a picture.
    // Only index 0 counts as background; the actual colour of a drawn pixel is lost.
    std::string frame() const
    {
        std::string s;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                s += pixels[static_cast<size_t>(y * kW + x)] == 0 ? '.' : '#';
            }
            s += '\n';
        }
        return s;
    }
};

TEST_F(PolyPipelineTest, OutlineGoldenOfACubeFaceOn)
{
    Object3D* cube = polyfixture::makeCube(1.0f);
    objSetPosition(cube, 0, 0, 6);
    // The outline covers columns 10 to 14 and rows 7 to 11, centred on column 12 and row 9, the
    // middle of the view.
    EXPECT_FLOAT_EQ(polyRenderObject(cube, kRenderUnlit), 6.0f);
    EXPECT_EQ(frame(), "........................\n"
                       "........................\n"
                       "........................\n"
                       "........................\n"
                       "........................\n"
                       "........................\n"
                       "........................\n"
                       "..........#####.........\n"
                       "..........#...#.........\n"
                       "..........#...#.........\n"
                       "..........#...#.........\n"
                       "..........#####.........\n"
                       "........................\n"
                       "........................\n"
                       "........................\n"
                       "........................\n"
                       "........................\n"
                       "........................\n");
    // Turned a quarter about y the side face shows instead, at the same place and size.
    polyClearView8(0);
    objSetOrientation(cube, 0, 1.5707964f, 0);
    polyRenderObject(cube, kRenderUnlit);
    // Row 7 is the top edge of the square, and columns 10 and 14 are its two corners. Equal,
    // non-zero values there show that the edge is still in place with one colour.
    EXPECT_EQ(pixels[7 * kW + 10], pixels[7 * kW + 14]);
    EXPECT_NE(pixels[7 * kW + 10], 0);
    int32_t x0, y0, x1, y1;
    polyGetLastScreenBounds(&x0, &y0, &x1, &y1);
    // The bounds reach one pixel beyond the drawn columns on each side: 10 to 14 becomes 9 to 15.
    EXPECT_EQ(x0, 12 - 2 - 1);
    EXPECT_EQ(x1, 12 + 2 + 1);
    objFree(cube);
}

TEST_F(PolyPipelineTest, RejectedObjects)
{
    Object3D* cube = polyfixture::makeCube(1.0f);
    Object3D* child = polyfixture::makeCube(1.0f);
    objAttach(cube, child);
    EXPECT_EQ(polyRenderObject(child, 0), -1.0f);  // has a parent
    objSetPosition(cube, 0, 0, -10);
    EXPECT_EQ(polyRenderObject(cube, 0), -1.0f);  // behind
    objSetPosition(cube, 100, 0, 10);
    EXPECT_EQ(polyRenderObject(cube, 0), -1.0f);  // off to the side
    // Without culling the same position is accepted. The result 10 is the depth along the view
    // axis; the straight distance to (100, 0, 10) would be about 100.5.
    EXPECT_EQ(polyRenderObject(cube, kRenderNoCull), 10.0f);
    cube->radius = 0.0f;
    EXPECT_EQ(polyRenderObject(cube, 0), -1.0f);
    objFreeTree(cube);
}

TEST_F(PolyPipelineTest, DilatingPolygonsLeaveSharedPointsAlone)
{
    Object3D* cube = polyfixture::makeCube(1.0f);
    // The six faces share eight points, so a face that moved its corners in place would also
    // distort its neighbours, and the error would grow over the 50 frames. The exact comparison
    // below catches even a tiny drift.
    for (int i = 0; i < 6; ++i) {
        cube->polygons[i].flags |= kPolyDilating;
        cube->polygons[i].centre = Vec3{0, 0, 0};
    }
    std::vector<Vec3> before(cube->points, cube->points + 8);
    objSetPosition(cube, 0, 0, 6);
    for (int frame = 0; frame < 50; ++frame) {
        polyRenderObject(cube, kRenderUnlit);
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(cube->points[i].x, before[static_cast<size_t>(i)].x);
        EXPECT_EQ(cube->points[i].y, before[static_cast<size_t>(i)].y);
        EXPECT_EQ(cube->points[i].z, before[static_cast<size_t>(i)].z);
    }
    objFree(cube);
}

TEST_F(PolyPipelineTest, StampSkipsZeroAndWaveGetter)
{
    // Counting on from -1 would give 0, and the stamp is expected to pass over that to 1.
    polySetFrameStamp(-1);
    Object3D* cube = polyfixture::makeCube(1.0f);
    objSetPosition(cube, 0, 0, 6);
    polyRenderObject(cube, kRenderUnlit);
    EXPECT_EQ(polyGetFrameStamp(), 1);
    objFree(cube);
    // Zero differs from the expected -1, so the check fails if the getter leaves the variables
    // unwritten.
    int shift = 0;
    int index = 0;
    polyGetTextureWave(&shift, &index);
    EXPECT_EQ(shift, -1);
    EXPECT_EQ(index, -1);
    polySetTextureWave(3, 2);
    polyGetTextureWave(&shift, &index);
    EXPECT_EQ(shift, 3);
    EXPECT_EQ(index, 2);
    // The toggle returns 1 although the state read straight afterwards is 0, so its result must
    // not be taken for the new state.
    EXPECT_EQ(polyToggleRendering(), 1);
    EXPECT_EQ(polyIsRenderingOn(), 0);
    polyRenderingOn();
    EXPECT_STREQ(polyGetErrorText(), "poly: No errors\n");
}

TEST_F(PolyPipelineTest, FarthestFlagPutsEveryVertexAtTheBack)
{
    polySetRenderMode(1);
    Object3D* cube = polyfixture::makeCube(1.0f);
    objSetPosition(cube, 0, 0, 6);
    polyRenderObject(cube, kRenderUnlit | kRenderFarthest);
    // 32767 in 16.16 form is 2147418112, which still fits a signed 32-bit value; 32768 * 65536
    // would overflow.
    EXPECT_EQ(polyGetLastMinDepth(), 32767 * 65536);
    objFree(cube);
}

// A node lit by directional lights alone has its corners lit at once, in batches: they come out
// bit for bit as lit corner by corner (as a node whose list also holds a point light is lit, here
// one too small to reach any corner). Many polygons over several batches, drawn facing away and
// toward the view, flat and smooth, with the polygon lights' glow and modulation codes per corner.
TEST_F(PolyPipelineTest, CornersLitInBatchesMatchCornerByCorner)
{
    Object3D* model = polyfixture::makeCube(1.0f);
    constexpr int kCopies = 15;  // 90 quads: more corners than one batch holds
    // Growing returns the array to use from here on, so the result has to be stored back. Both
    // counts are raised only after entries 6 to 89 have been filled.
    model->polygons = polygonArrayGrowCopy(model->polygons, 6, 6 * kCopies);
    for (int i = 6; i < 6 * kCopies; ++i) {
        model->polygons[i] = polygonDuplicate(model->polygons[i % 6]);
    }
    model->polygonCount = model->loadedPolygonCount = 6 * kCopies;
    for (int i = 0; i < model->polygonCount; ++i) {
        Polygon& p = model->polygons[i];
        p.diffuse = 0.2f + 0.01f * static_cast<float>(i);
        p.luminosity = 0.003f * static_cast<float>(i % 7);
        if (i % 3 == 0) {
            p.flags |= kPolyDoubleSided;
        }
        // Every fourth polygon keeps no per-corner data. Of the others, remainder 1 gets flat
        // normals and remainders 2 and 3 get smooth ones.
        if (i % 4 != 0) {
            p.vertexNormals = static_cast<Vec3*>(std::malloc(4 * sizeof(Vec3)));
            p.vertexLight = static_cast<Vec3*>(std::calloc(4, sizeof(Vec3)));
            p.vertexCodes = static_cast<uint8_t*>(std::calloc(4, 1));
            for (int v = 0; v < 4; ++v) {
                const Vec3& at = model->points[p.pointIndices[v]];
                // The cube's corners are (+-1, +-1, +-1), of length 1.73205, so multiplying by
                // 0.57735 makes the outward direction a unit normal.
                p.vertexNormals[v] = i % 4 == 1 ? p.normal : Vec3{at.x * 0.57735f, at.y * 0.57735f, at.z * 0.57735f};
                p.vertexLight[v] = Vec3{static_cast<float>(v) * 3.0f, i % 2 == 0 ? 5.0f : 0.0f, 1.0f};
                // With remainder 3 the four codes are 0x06, 0x12, 0x26 and 0x32, so both hex
                // digits vary within one polygon.
                p.vertexCodes[v] = static_cast<uint8_t>(i % 4 == 3 ? 0x10 * v + (v % 2 == 0 ? 6 : 2) : 0x20);
            }
        }
    }
    lightGetLevels()[1] = 0.5f;
    lightGetLevels()[2] = 0.75f;
    lightGetLevels()[3] = 0.875f;
    lightSetAmbient(0.05f);
    // Five directional lights run from (-2, 3, -4) to (2, -1, -4) with intensities 0.2 to 0.6. The
    // last one's green is 1.2, so values above 1 are covered too.
    for (int i = 0; i < 5; ++i) {
        Light* sun =
            lightNew(0.2f + 0.1f * static_cast<float>(i), static_cast<float>(i) - 2, 3 - static_cast<float>(i), -4);
        lightSetColor(sun, 0.9f, 0.3f * static_cast<float>(i), 0.5f);
        lightOn(sun);
    }
    objSetPosition(model, 0.5f, -0.25f, 6);
    objSetOrientation(model, 0.4f, 0.7f, 0.1f);
    VertexRecord* records = polyVertexRecords();
    std::vector<float> colours[2];
    std::vector<uint8_t> pictures[2];
    // The first pass has the directional lights alone. The second adds the point light, which
    // changes the lighting path but must not change the result.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            Light* lamp = lightNew(1.0f, 0, 0, 0);
            lightMakePoint(lamp);
            // The lamp sits at the node's centre, about 1.73 from each corner, so a range of 0.001
            // reaches none of them.
            lightSetRange(lamp, 0.001f);
            lightSetPositionXYZ(lamp, 0.5f, -0.25f, 6);
            lightOn(lamp);
        }
        // The set of active lights is refreshed after the lamp is switched on and before the
        // render that should use it.
        lightUpdateActive();
        polyClearView8(0);
        polyRenderObject(model, 0);
        for (int k = 0; k < 8; ++k) {
            // The vertex records are shared and the next pass overwrites them, so the eight
            // colours are copied out now.
            colours[pass].insert(colours[pass].end(), {records[k].red, records[k].green, records[k].blue});
        }
        pictures[pass] = pixels;
    }
    ASSERT_EQ(colours[0].size(), colours[1].size());
    for (size_t k = 0; k < colours[0].size(); ++k) {
        // Comparing bytes is stricter than ==, which would accept 0.0 against -0.0.
        EXPECT_EQ(std::memcmp(&colours[0][k], &colours[1][k], sizeof(float)), 0)
            << "point " << k / 3 << " channel " << k % 3 << ": " << colours[0][k] << " against " << colours[1][k];
    }
    // Two passes that both produced black would also match, so one colour has to be non-zero.
    EXPECT_NE(colours[0][0], 0.0f);
    EXPECT_EQ(pictures[0], pictures[1]);
    objFree(model);
}

}  // namespace

}  // namespace poly_pipeline_test
