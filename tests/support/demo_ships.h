// A fixture for tests on the demo ships: the demo data laid out in a scratch folder (one per
// group name) and opened as the game's database, the ship catalogue and module started, the
// debug output captured into testdebug::text. Tear-down frees the attack points and the
// resource-parameter defaults the loads made.
#pragma once

#include <filesystem>

#include <gtest/gtest.h>

#include "zwk/debug.h"

struct Ship;

class DemoShipsTest : public ::testing::Test {
protected:
    explicit DemoShipsTest(const char* group) : group_(group) {}
    void SetUp() override;
    void TearDown() override;
    // The catalogue ship of that display name loaded at (0, 0, z); null when it fails.
    static Ship* load(const char* name, float z = 0.0f);

    std::filesystem::path folder;

private:
    const char* group_;
    DebugOutputFn saved_ = nullptr;
};
