// Shared set-up of the script tests: a fresh interpreter with a controllable clock, captured
// script and debug output, and programs assembled from text.
#pragma once

#include "game/script/export.h"
#include "game/script/interpret.h"
#include "game/script/scriptasm.h"
#include "zwk/debug.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace script_test {

inline std::string& captured()
{
    static std::string text;
    return text;
}

inline int capture(const char* text)
{
    captured() += text;
    return 1;
}

inline uint32_t& fake_ticks()
{
    static uint32_t ticks = 0;
    return ticks;
}

inline uint32_t fake_time()
{
    return fake_ticks();
}

struct Value {
    uint16_t tag;
    uint32_t bits;
    int32_t i() const { return static_cast<int32_t>(bits); }
    float f() const
    {
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
};

inline std::vector<uint8_t> assemble(const std::string& source)
{
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(scriptAssemble(source, &image, &error)) << error;
    return image;
}

// The value at depth (0 = top) of a program's data stack, read without popping.
inline Value peek(const ScriptProgram* p, uint32_t depth = 0)
{
    const uint32_t at = p->data_top - 6 * (depth + 1);
    const uint8_t* s = p->data_stack + at;
    Value v;
    v.bits = (static_cast<uint32_t>(s[0]) << 24) | (static_cast<uint32_t>(s[1]) << 16) |
             (static_cast<uint32_t>(s[2]) << 8) | s[3];
    v.tag = static_cast<uint16_t>((s[4] << 8) | s[5]);
    return v;
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Calls held for a busy program and export variables outlive a shut-down: an earlier
        // test's are dropped here.
        interpretReset();
        interpretShutdown();
        exportReset();
        interpretInit();
        captured().clear();
        fake_ticks() = 100000;
        interpretSetTimeSource(fake_time, 1000);
        interpretSetOutputHook(capture);
        saved_debug_ = debug_get_output();
        debug_set_output(capture);
    }

    void TearDown() override
    {
        for (ScriptProgram* p : loose_) {
            interpretFreeProgram(p);
        }
        interpretShutdown();
        exportReset();
        debug_set_output(saved_debug_);
    }

    // A program that is not in the program list, freed by the fixture.
    ScriptProgram* load(const std::string& source, const char* name = "test.int")
    {
        const std::vector<uint8_t> image = assemble(source);
        ScriptProgram* p = interpretLoadProgramFromBuffer(name, image.data(), static_cast<uint32_t>(image.size()));
        EXPECT_NE(p, nullptr);
        if (p != nullptr) {
            loose_.push_back(p);
        }
        return p;
    }

    // A listed program, freed by the interpreter's shut-down.
    ScriptProgram* start(const std::string& source, const char* name = "test.int")
    {
        const std::vector<uint8_t> image = assemble(source);
        ScriptProgram* p = interpretLoadProgramFromBuffer(name, image.data(), static_cast<uint32_t>(image.size()));
        EXPECT_NE(p, nullptr);
        interpretAddProgram(p);
        return p;
    }

    void forget(ScriptProgram* p)
    {
        for (auto it = loose_.begin(); it != loose_.end(); ++it) {
            if (*it == p) {
                loose_.erase(it);
                return;
            }
        }
    }

    bool said(const std::string& text) const { return captured().find(text) != std::string::npos; }

    std::vector<ScriptProgram*> loose_;
    DebugOutputFn saved_debug_ = nullptr;
};

}  // namespace script_test
