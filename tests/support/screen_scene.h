// A 640 x 480 16-bit screen for tests that render: a fresh scratch folder made current with the
// engine's files, the render and view state reset, the Z table unmeasured, and one empty frame
// run so that the back-buffer locks know the device's surfaces. Stop undoes it all and returns to
// the folder the test started in.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "game/shell/main.h"
#include "game/shell/render.h"
#include "game/shell/view.h"
#include "game/ship/pointmgr_zbuf.h"
#include "tests/engine/engine_files.h"
#include "tests/support/scratch.h"
#include "zwk/screen.h"

namespace testscreen {

struct ScreenScene {
    std::string dir;
    std::string old;

    void Start(const char* group)
    {
        dir = testtmp::freshDir(group).string();
        old = std::filesystem::current_path().string();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        testfiles::install();
        mainResetRenderState();
        mainResetViewState();
        zbufCalibrationReset();
        ASSERT_EQ(screen_start_640x480x16(), 0);
        d3d_BeginFrame();
        d3d_EndFrame();
    }
    void Stop()
    {
        mainRestoreDrawHooks();
        mainResetViewState();
        d3d_FrameReset();
        screen_release();
        engineResetCallbacks();
        ASSERT_EQ(chdir(old.c_str()), 0);
    }
};

}  // namespace testscreen
