// Shared set-up of the tests of script functions that show things: a started window system
// (tests/support/ui_screen.h) under a fresh interpreter, ships made bare with shipNew, and bodies
// assembled and run to their end. Showing a ship's bridge view takes the game into space; the
// tear-down leaves it again.
#pragma once

#include "game/script/handles.h"
#include "game/shell/space_setup.h"
#include "game/shell/view.h"
#include "game/ship/ship.h"
#include "script_fixture.h"
#include "tests/support/ui_screen.h"
#include "tests/support/leave_space.h"
#include "zwk/winmain.h"

#include <string>

namespace script_test {

class ScreenScriptTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ScriptTest::SetUp();
        app_state.active = 1;  // an inactive application waits for activation on every input request
    }

    void TearDown() override
    {
        leaveSpace();
        shipSetPlayer(nullptr);
        shipFreeAll();
        shipReleaseFreed();
        ScriptTest::TearDown();
        interpretHandlesReset();
        testui::stop();
    }

    // Runs the body to its halt; the run error's text, "" when it ran through.
    std::string failure(const std::string& body)
    {
        captured().clear();
        last_ = load(".entry\n" + body + "\n halt\n");
        for (int i = 0; i < 20 && (last_->flags & (kProgHalted | kProgExit | kProgError)) == 0; ++i) {
            interpret(last_, 400);
        }
        if ((last_->flags & kProgError) == 0) {
            return "";
        }
        const std::string text = captured();
        const size_t at = text.find("Error during execution: ");
        return at == std::string::npos ? text : text.substr(at + 24, text.find('\n', at) - at - 24);
    }

    ScriptProgram* last_ = nullptr;
};

}  // namespace script_test
