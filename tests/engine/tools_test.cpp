// The model and picture writers run on the demo sources, and the engine reads what they wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/texture.h"
#include "game/base/bmp.h"
#include "tests/engine/engine_files.h"

namespace {

class ToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mathInitTables();
        engineResetCallbacks();
        testfiles::install();
        engineSetAlphaImageLoader(imageLoadWithAlpha);
        lightInit();
        textureInit();
        dir_ = testfiles::scratch("tools");
    }
    void TearDown() override
    {
        objSetTexturePath("");
        lightShutdown();
        testing::internal::CaptureStdout();
        textureFreeAll();
        testing::internal::GetCapturedStdout();
        engineResetCallbacks();
    }
    static int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
    // Writes every picture of demo/textures.txt into the scratch folder.
    void writeDemoTextures()
    {
        const std::string bin = VH_BINARY_DIR;
        std::ifstream list(std::string(VH_SOURCE_DIR) + "/demo/textures.txt");
        std::string line;
        while (std::getline(list, line)) {
            if (!line.empty() && line[0] != '#') {
                const std::string name = line.substr(0, line.find(' '));
                ASSERT_EQ(run(bin + "/pcxwrite " + dir_ + "/" + name + line.substr(line.find(' '))), 0) << line;
            }
        }
    }
    std::string dir_;
};

TEST_F(ToolsTest, DemoModelsAndTexturesLoad)
{
    const std::string bin = VH_BINARY_DIR;
    const std::string src = VH_SOURCE_DIR;
    ASSERT_NO_FATAL_FAILURE(writeDemoTextures());
    objSetTexturePath((dir_ + "/").c_str());
    int models = 0;
    for (const auto& entry : std::filesystem::directory_iterator(src + "/demo/models")) {
        const std::string out = dir_ + "/" + entry.path().stem().string() + ".lwo";
        ASSERT_EQ(run(bin + "/lwowrite " + entry.path().string() + " " + out), 0) << entry.path();
        Object3D* node = objLoadModel(out.c_str(), 0, 0, 0);
        ASSERT_NE(node, nullptr) << out;
        EXPECT_GT(node->polygonCount, 5);
        int textured = 0;
        for (int i = 0; i < node->polygonCount; ++i) {
            textured += node->polygons[i].texture != 0 ? 1 : 0;
        }
        // The atmosphere shell and the gas cloud's spheres are plain shapes for fog.
        const std::string stem = entry.path().stem().string();
        if (stem != "veskair" && stem != "cloudball") {
            EXPECT_GT(textured, 0) << out;
        }
        if (entry.path().stem() == "scout") {
            int glows = 0;
            for (const PolygonLight* l = node->polygonLights; l != nullptr; l = l->next) {
                glows += l->code == 2 * 16 + 3 ? 1 : 0;
            }
            EXPECT_EQ(glows, 2);
        }
        if (entry.path().stem() == "cruiser") {
            ASSERT_NE(node->lights, nullptr);
            EXPECT_NE(node->lights[0], nullptr);
            EXPECT_EQ(objAreaNameCount(node), 4);  // hull, bridge, engines, nacelles
            EXPECT_STREQ(objAreaName(node, 1), "bridge");
        }
        objFree(node);
        ++models;
    }
    EXPECT_GE(models, 3);
}

// Vesk Reach's nebula seen from outside: every polygon of its one surface blends through the
// cloud's alpha map, whose gas has clear gaps (the stars show through) and dense wisps, and which
// wraps round at its edges, so the sphere's map shows no seam where its longitude starts again.
TEST_F(ToolsTest, DemoNebulaIsWispsOfGasWithClearGaps)
{
    const std::string bin = VH_BINARY_DIR;
    const std::string src = VH_SOURCE_DIR;
    ASSERT_NO_FATAL_FAILURE(writeDemoTextures());
    objSetTexturePath((dir_ + "/").c_str());
    const std::string out = dir_ + "/nebula.lwo";
    ASSERT_EQ(run(bin + "/lwowrite " + src + "/demo/models/nebula.txt " + out), 0);
    Object3D* node = objLoadModel(out.c_str(), 0, 0, 0);
    ASSERT_NE(node, nullptr);
    // One surface: loading the model draws one number from the game's generator, as it did when
    // the cloud was a plain shape.
    EXPECT_EQ(node->surfaceCount, 1);
    ASSERT_GT(node->polygonCount, 0);
    int blended = 0;
    for (int i = 0; i < node->polygonCount; ++i) {
        const Polygon& p = node->polygons[i];
        const bool cloud = (p.flags & kPolyAlphaTexture) != 0 && (p.flags & kPolyDoubleSided) != 0 && p.shading == 5 &&
                           p.texture == node->polygons[0].texture;
        blended += cloud ? 1 : 0;
    }
    ASSERT_EQ(blended, node->polygonCount);
    const Texture* t = textureGet(node->polygons[0].texture);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->alphaKind, 0);
    const PixelFormat f = texturePixelFormat(t->alphaKind);
    ASSERT_GT(f.alphaMax, 1);
    const auto alpha = [&](int x, int y) {
        return (t->texels[0][y * kTextureRowTexels + x] >> f.alphaShift) & f.alphaMax;
    };
    int clear = 0;
    int dense = 0;
    int densest = 0;
    int seam = 0;
    int inside = 0;
    for (int y = 0; y < t->height; ++y) {
        for (int x = 0; x < t->width; ++x) {
            clear += alpha(x, y) == 0 ? 1 : 0;
            dense += alpha(x, y) >= f.alphaMax / 3 ? 1 : 0;
            densest = std::max(densest, alpha(x, y));
            if (x > 0) {
                inside = std::max(inside, std::abs(alpha(x, y) - alpha(x - 1, y)));
            }
        }
        seam = std::max(seam, std::abs(alpha(0, y) - alpha(t->width - 1, y)));
    }
    const int texels = t->width * t->height;
    EXPECT_GT(clear, texels / 10);
    EXPECT_GT(dense, texels / 10);
    EXPECT_LT(dense, texels / 2);
    // Nowhere solid: even the thickest wisp lets some of what lies behind show through.
    EXPECT_LT(densest, f.alphaMax);
    EXPECT_LE(seam, inside);
    objFree(node);
}

// A beam's alpha runs clear to opaque along it. Filtered texels at the clear end take in the
// texel across the wrap, so the map's last column is clear as well: the tail stays clear, the
// streak opaque just short of its head.
TEST_F(ToolsTest, DemoBeamAlphaIsClearAtBothEndsOfTheWrap)
{
    ASSERT_NO_FATAL_FAILURE(writeDemoTextures());
    int width = 0;
    int height = 0;
    const std::string colour = dir_ + "/beamred.pcx";
    const std::string alphaMap = dir_ + "/beama.pcx";
    const Texture* t = textureGet(textureFind(colour.c_str(), alphaMap.c_str(), &width, &height));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->alphaKind, 0);
    ASSERT_GT(width, 2);
    const PixelFormat f = texturePixelFormat(t->alphaKind);
    for (int y = 0; y < height; ++y) {
        const auto alpha = [&](int x) { return (t->texels[0][y * kTextureRowTexels + x] >> f.alphaShift) & f.alphaMax; };
        EXPECT_EQ(alpha(0), 0) << "row " << y;
        EXPECT_EQ(alpha(width - 1), 0) << "row " << y;
        EXPECT_EQ(alpha(width - 2), static_cast<int>(f.alphaMax)) << "row " << y;
        for (int x = 1; x + 1 < width; ++x) {
            EXPECT_GE(alpha(x), alpha(x - 1)) << "row " << y << ", column " << x;
        }
    }
}

TEST_F(ToolsTest, WritersRefuseBadInput)
{
    const std::string bin = VH_BINARY_DIR;
    testfiles::writeFile(dir_ + "/bad.txt", "point 0 0 0\nsurface s\npolygon s 0 7\n");
    EXPECT_NE(run(bin + "/lwowrite " + dir_ + "/bad.txt " + dir_ + "/bad.lwo"), 0);
    testfiles::writeFile(dir_ + "/bad2.txt", "colour 1 2 3\n");
    EXPECT_NE(run(bin + "/lwowrite " + dir_ + "/bad2.txt " + dir_ + "/bad.lwo"), 0);
    EXPECT_NE(run(bin + "/pcxwrite " + dir_ + "/x.pcx 0 4 solid"), 0);
    EXPECT_NE(run(bin + "/pcxwrite " + dir_ + "/x.pcx 4 4 plaid"), 0);
}

}  // namespace
