#include "engine/engine.h"

#include <gtest/gtest.h>

#include <ctime>

#include "engine/light.h"
#include "engine/texture.h"
#include "zwk/color.h"
#include "tests/engine/engine_files.h"

namespace {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { engineResetCallbacks(); }
    void TearDown() override { engineResetCallbacks(); }
};

TEST_F(EngineTest, ErrorTextGathersModuleTexts)
{
    // The texts as the modules start, whatever an earlier failure left.
    textureInit();
    EXPECT_STREQ(engineErrorText(0), "No errors\n");
    EXPECT_STREQ(engineErrorText(0x20), "No errors\n");
    EXPECT_STREQ(engineErrorText(0x02), "light: No errors.\n");
    // The texture text has no line end, so the polygon text follows on the same line.
    EXPECT_STREQ(engineErrorText(0x0C), "texture: No errors.poly: No errors\n");
    EXPECT_STREQ(engineErrorText(0x10), "object: No errors.\n");
    EXPECT_STREQ(engineErrorText(0x03), "color: No errors\nlight: No errors.\n");
}

TEST_F(EngineTest, InitStartsModulesAndExitFreesThem)
{
    // Without a colour table file the colour module reports its failure; the rest start.
    EXPECT_EQ(engineInit(), kEngineFailColour);
    EXPECT_STREQ(engineErrorText(kEngineFailColour), "color: color table not found\n");
    lightNew(0.5f, 1, 2, 3);
    lightNew(0.5f, 1, 2, 3);
    EXPECT_EQ(lightCount(), 2);
    // Nothing reaches standard output at exit: the texture profile is debug output.
    testing::internal::CaptureStdout();
    engineExit();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(lightCount(), 0);
    color_reset();
}

TEST_F(EngineTest, CallThroughsAnswerZeroWithoutCallbacks)
{
    EXPECT_EQ(engineFileOpen("x", 0), 0);
    EXPECT_EQ(engineFileRead(1, nullptr, 4), 0);
    EXPECT_EQ(engineReadBE32(1), 0u);
    EXPECT_EQ(engineLoadAlphaImage("a", nullptr, nullptr, nullptr, 0, nullptr), nullptr);
    engineMessage("dropped %d", 1);
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    const uint32_t now = engineGetTime();
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 2);
    EXPECT_EQ(engineGetTicksPerSecond(), 1);
}

std::string g_lastMessage;
void keepMessage(const char* text)
{
    g_lastMessage = text;
}
uint32_t fixedClock()
{
    return 4242;
}

TEST_F(EngineTest, BigEndianReadersAndWritersRoundTrip)
{
    testfiles::install();
    const std::string path = testfiles::scratch("be") + "/be.bin";
    EngineFileHandle out = engineFileOpen(path.c_str(), kEngineFileWrite);
    ASSERT_NE(out, 0);
    engineWriteByte(out, 0xAB);
    engineWriteBE16(out, 0x1234);
    engineWriteBE32(out, 0xDEADBEEF);
    engineWriteBEFloat(out, -2.5f);
    engineFileClose(out);

    EngineFileHandle in = engineFileOpen(path.c_str(), 0);
    ASSERT_NE(in, 0);
    uint8_t raw[3];
    engineFileRead(in, raw, 3);
    EXPECT_EQ(raw[1], 0x12);
    EXPECT_EQ(raw[2], 0x34);
    engineFileSeek(in, 0, kEngineSeekSet);
    EXPECT_EQ(engineReadByte(in), 0xAB);
    EXPECT_EQ(engineReadBE16(in), 0x1234);
    EXPECT_EQ(engineReadBE32(in), 0xDEADBEEFu);
    EXPECT_EQ(engineReadBEFloat(in), -2.5f);
    EXPECT_EQ(engineFileTell(in), 11);
    engineFileClose(in);

    engineSetMessageCallback(keepMessage);
    engineMessage("Too many points %d!!!\n", 40);
    EXPECT_EQ(g_lastMessage, "Too many points 40!!!\n");
    engineSetTimeCallback(fixedClock);
    engineSetTicksPerSecond(1000);
    EXPECT_EQ(engineGetTime(), 4242u);
    EXPECT_EQ(engineGetTicksPerSecond(), 1000);
    engineSetSystemClock([] { return 12.5; });
    EXPECT_EQ(engineGetSystemSeconds(), 12.5);
}

uint32_t frameLength()
{
    return 40;
}
double frameStart()
{
    return 12.5;
}

// One clock: now, the frame's start and the frame's length, each read through the import table;
// a reset empties every slot back to its default.
TEST_F(EngineTest, ClockReadsThroughTheImportTable)
{
    engineSetTimeCallback(fixedClock);
    engineSetTicksPerSecond(1000);
    EXPECT_DOUBLE_EQ(engineGetSeconds(), 4.242);
    EXPECT_DOUBLE_EQ(engineGetFrameTime(), 4.242);  // no frame clock: the clock now
    engineSetFrameTimeCallback(frameStart);
    EXPECT_DOUBLE_EQ(engineGetFrameTime(), 12.5);
    engineSetMotionClock(frameLength, 0);  // a rate of 0 counts as 1
    EXPECT_EQ(engineImports().clock.frameLength, &frameLength);
    EXPECT_EQ(engineImports().clock.frameTicksPerSecond, 1u);

    engineResetCallbacks();
    const EngineImports& imports = engineImports();
    EXPECT_EQ(imports.clock.time, nullptr);
    EXPECT_EQ(imports.clock.frameTime, nullptr);
    EXPECT_EQ(imports.clock.frameLength, nullptr);
    EXPECT_EQ(imports.clock.ticksPerSecond, 1);
    EXPECT_EQ(imports.clock.frameTicksPerSecond, 1u);
    EXPECT_EQ(imports.fileOpen, nullptr);
    EXPECT_EQ(imports.message, nullptr);
    const auto before = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_GE(engineGetTime(), before);
}

TEST_F(EngineTest, ColourIndexAndRandomDefaults)
{
    uint8_t palette[768] = {};
    palette[77 * 3] = 252;
    palette[77 * 3 + 1] = 132;
    color_build_table_from_palette(palette, nullptr);
    EXPECT_EQ(engineColourIndex(255, 128, 7), 77);
    EXPECT_EQ(engineColourIndex(0, 0, 0), 0);
    color_reset();
    // The built-in generator is the game's: x * 1103515245 + 12345, 15-bit results.
    EXPECT_EQ(engineRandom(), static_cast<int>(((12345u) >> 16) & 0x7FFF));
    const uint32_t second = 12345u * 1103515245u + 12345u;
    EXPECT_EQ(engineRandom(), static_cast<int>((second >> 16) & 0x7FFF));
}

}  // namespace
