// The model and picture writers run on the demo sources, and the engine reads what they wrote.
#include <gtest/gtest.h>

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
    std::string dir_;
};

TEST_F(ToolsTest, DemoModelsAndTexturesLoad)
{
    const std::string bin = VH_BINARY_DIR;
    const std::string src = VH_SOURCE_DIR;
    std::ifstream list(src + "/demo/textures.txt");
    std::string line;
    while (std::getline(list, line)) {
        if (!line.empty() && line[0] != '#') {
            const std::string name = line.substr(0, line.find(' '));
            ASSERT_EQ(run(bin + "/pcxwrite " + dir_ + "/" + name + line.substr(line.find(' '))), 0) << line;
        }
    }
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
        // The atmosphere shell, the nebula and the gas cloud's spheres are plain shapes for fog.
        const std::string stem = entry.path().stem().string();
        if (stem != "veskair" && stem != "nebula" && stem != "cloudball") {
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
