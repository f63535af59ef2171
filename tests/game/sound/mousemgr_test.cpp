// The pointer manager: static pointers from pictures and definitions, animated ones running the
// short way round, the 32-entry cache, and the definitions it refuses.
#include "game/sound/mousemgr.h"

#include "engine/engine.h"
#include "game/base/config.h"
#include "tests/support/debug_capture.h"
#include "tests/support/ui_screen.h"
#include "zwk/debug.h"
#include "zwk/mouse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

uint32_t g_clock = 0;

uint32_t fakeClock()
{
    return g_clock;
}

class MousePointers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        saved_ = debug_get_output();
        debug_set_output(testdebug::capture);
        testdebug::text.clear();
        // The picture reader goes through the engine's file functions, as in the game.
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        mouseInit();
        mouseSetNameMapper(nullptr);
        g_clock = 1000;
        mouseSetClock(fakeClock, 1000);
        for (int i = 0; i < 8; ++i) {
            // Frame i: 4 x 4, every pixel 10 + i.
            ASSERT_TRUE(testui::writePcx("f" + std::to_string(i) + ".pcx", 4, 4, std::vector<uint8_t>(16, 10 + i)));
        }
        ASSERT_TRUE(testui::writePcx("wide.pcx", 6, 4, std::vector<uint8_t>(24, 3)));
        write("spin.mdf", anim(8, 0.8f, 8));
    }
    void TearDown() override
    {
        mouseShutdown();
        mouseSetClock(nullptr, 1000);
        engineResetCallbacks();
        debug_set_output(saved_);
        testui::stop();
    }
    static std::string anim(int announced, float seconds, int frames)
    {
        std::string s = "anim " + std::to_string(announced) + " " + std::to_string(seconds) + "\n";
        for (int i = 0; i < frames; ++i) {
            s += "f" + std::to_string(i) + ".pcx " + std::to_string(i) + " 1\n";
        }
        return s;
    }
    static void write(const std::string& name, const std::string& text)
    {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    static void pointer(int* width, int* hotX, int* hotY)
    {
        const uint8_t* picture = nullptr;
        int height = 0;
        int pitch = 0;
        int transparent = 0;
        mouse_get_pointer(&picture, width, &height, &pitch, hotX, hotY, &transparent);
    }
    // Steps the animation once a step time (0.1 s for 8 frames of 0.8 s).
    static void steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            mouseAnimatePointer();
            g_clock += 100;
        }
    }

    DebugOutputFn saved_ = nullptr;
};

TEST_F(MousePointers, StaticPointersFromPicturesAndDefinitions)
{
    write("arrow.mdf", "f2.pcx 3 2\n");
    ASSERT_EQ(mouseLoadPointer("arrow.mdf"), 1) << testdebug::text;
    int width = 0;
    int hotX = 0;
    int hotY = 0;
    pointer(&width, &hotX, &hotY);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(hotX, 3);
    EXPECT_EQ(hotY, 2);
    ASSERT_EQ(mouseSetStaticPointer("wide.pcx", 1, 1), 1);
    pointer(&width, &hotX, &hotY);
    EXPECT_EQ(width, 6);
    EXPECT_EQ(mouseLoadPointer("arrow.mdf"), 1) << "cached";
    pointer(&width, &hotX, &hotY);
    EXPECT_EQ(hotX, 3);
    EXPECT_EQ(mouseLoadPointer("missing.mdf"), 0);
    EXPECT_NE(testdebug::text.find("Can't find missing.mdf"), std::string::npos);
    pointer(&width, &hotX, &hotY);
    EXPECT_EQ(hotX, 3) << "the pointer stays as it was";
}

TEST_F(MousePointers, AnimationRunsTheShortWayRound)
{
    ASSERT_EQ(mouseSetFrame("spin.mdf", 2), 1);
    EXPECT_EQ(mouseGetCurrentFrame(), 0);
    steps(4);
    EXPECT_EQ(mouseGetCurrentFrame(), 2) << "forward and then still at the target";
    int width = 0;
    int hotX = 0;
    int hotY = 0;
    pointer(&width, &hotX, &hotY);
    EXPECT_EQ(hotX, 2) << "the frame's own hot spot";
    // The current frame as target leaves it still.
    mouseSetFrame("spin.mdf", 2);
    steps(3);
    EXPECT_EQ(mouseGetCurrentFrame(), 2);
    // Frame 7 from 2: back over 1, 0 (wrapping) rather than forward over five.
    mouseSetFrame("spin.mdf", 7);
    steps(2);
    EXPECT_EQ(mouseGetCurrentFrame(), 0);
    steps(2);
    EXPECT_EQ(mouseGetCurrentFrame(), 7);
    // Half-way round: 3 lies four behind 7 and is reached forwards (over 0); 7 lies four ahead of 3
    // and is reached backwards.
    mouseSetFrame("spin.mdf", 3);
    steps(2);
    EXPECT_EQ(mouseGetCurrentFrame(), 1);
    steps(3);
    EXPECT_EQ(mouseGetCurrentFrame(), 3);
    mouseSetFrame("spin.mdf", 7);
    steps(2);
    EXPECT_EQ(mouseGetCurrentFrame(), 1);
}

TEST_F(MousePointers, ShortDefinitionsAnimateOverTheFramesTheyHold)
{
    write("short.mdf", anim(8, 0.5f, 5));
    ASSERT_EQ(mouseSetFrame("short.mdf", 4), 1);
    EXPECT_NE(testdebug::text.find("Not enough frames in short.mdf, got 5, needed 8"), std::string::npos);
    for (int i = 0; i < 20; ++i) {
        mouseAnimatePointer();
        g_clock += 100;
    }
    EXPECT_EQ(mouseGetCurrentFrame(), 4);
    mouseSetFrame("short.mdf", 7);  // outside the five: the target stays
    mouseAnimatePointer();
    EXPECT_EQ(mouseGetCurrentFrame(), 4);
}

// A cycle too long for the clock (or infinite) waits as long as the clock can count, no longer.
TEST_F(MousePointers, HugeCyclesWaitAtMostHalfTheClock)
{
    for (const char* cycle : {"1e30", "inf"}) {
        write("slow.mdf", std::string("anim 2 ") + cycle + "\nf0.pcx 0 0\nf1.pcx 0 0\n");
        ASSERT_EQ(mouseSetFrame("slow.mdf", 1), 1) << cycle;
        mouseAnimatePointer();  // the first step is due at once
        EXPECT_EQ(mouseGetCurrentFrame(), 1) << cycle;
        mouseShutdown();
        mouseInit();
    }
}

TEST_F(MousePointers, BadDefinitionsAreRefused)
{
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"zero.mdf", "anim 0 1.0\n"},
        {"many.mdf", anim(300, 1.0f, 2)},
        {"sizes.mdf", "anim 2 1.0\nf0.pcx 0 0\nwide.pcx 0 0\n"},
        {"badline.mdf", "anim 2 1.0\nf0.pcx 0 0\nnoblank\n"},
    };
    for (const Case& c : cases) {
        write(c.name, c.text);
        testdebug::text.clear();
        EXPECT_EQ(mouseSetFrame(c.name, 0), 0) << c.name;
        EXPECT_FALSE(testdebug::text.empty()) << c.name;
        mouseAnimatePointer();
    }
    EXPECT_EQ(mouseSetFrame("absent.mdf", 0), 0);
    EXPECT_NE(testdebug::text.find("mouseSetFrame: couldn't find absent.mdf"), std::string::npos);
}

TEST_F(MousePointers, TheThirtyThirdPointerReplacesTheOldest)
{
    // ".mou" pictures are PCX files here, found through the name mapper.
    mouseSetNameMapper([](const char* name) {
        static std::string file;
        file = name;
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".mou") == 0) {
            file.replace(file.size() - 4, 4, ".pcx");
        }
        return file.c_str();
    });
    for (int i = 0; i < 33; ++i) {
        ASSERT_TRUE(testui::writePcx("m" + std::to_string(i) + ".pcx", 2 + i % 3, 2, std::vector<uint8_t>(static_cast<size_t>(2 + i % 3) * 2, 5)));
    }
    for (int i = 0; i < 33; ++i) {
        ASSERT_EQ(mouseLoadPointer(("m" + std::to_string(i) + ".mou").c_str()), 1) << i;
    }
    // With the files gone, only the cached pointers still load: m0 was replaced, m1 was not.
    std::filesystem::remove("m0.pcx");
    std::filesystem::remove("m1.pcx");
    EXPECT_EQ(mouseLoadPointer("m1.mou"), 1);
    EXPECT_EQ(mouseLoadPointer("m0.mou"), 0);
}

}  // namespace
