// Built on its own, not batched with the other test files: its file-local names repeat theirs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/clip.h"
#include "engine/light.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "tests/engine/poly_fixture.h"
#include "zwk/color.h"

namespace {

constexpr int kW = 24;
constexpr int kH = 18;

class PolyPipelineTest : public ::testing::Test {
protected:
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH);
    std::vector<int32_t> depth = std::vector<int32_t>(kW * kH);
    Object3D* camera = nullptr;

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
        polySetRenderMode(6);
        polyExit();
        objFree(camera);
        lightShutdown();
        color_reset();
    }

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
    EXPECT_EQ(pixels[7 * kW + 10], pixels[7 * kW + 14]);
    EXPECT_NE(pixels[7 * kW + 10], 0);
    int32_t x0, y0, x1, y1;
    polyGetLastScreenBounds(&x0, &y0, &x1, &y1);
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
    EXPECT_EQ(polyRenderObject(cube, kRenderNoCull), 10.0f);
    cube->radius = 0.0f;
    EXPECT_EQ(polyRenderObject(cube, 0), -1.0f);
    objFreeTree(cube);
}

TEST_F(PolyPipelineTest, DilatingPolygonsLeaveSharedPointsAlone)
{
    Object3D* cube = polyfixture::makeCube(1.0f);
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
    polySetFrameStamp(-1);
    Object3D* cube = polyfixture::makeCube(1.0f);
    objSetPosition(cube, 0, 0, 6);
    polyRenderObject(cube, kRenderUnlit);
    EXPECT_EQ(polyGetFrameStamp(), 1);
    objFree(cube);
    int shift = 0;
    int index = 0;
    polyGetTextureWave(&shift, &index);
    EXPECT_EQ(shift, -1);
    EXPECT_EQ(index, -1);
    polySetTextureWave(3, 2);
    polyGetTextureWave(&shift, &index);
    EXPECT_EQ(shift, 3);
    EXPECT_EQ(index, 2);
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
    EXPECT_EQ(polyGetLastMinDepth(), 32767 * 65536);
    objFree(cube);
}

}  // namespace
