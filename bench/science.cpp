// The science station's own work in one pass of its loop, without the game's frame:
// - BM_SciencePass: the object viewer drawing the target (a cube) on the 16-bit device at
//   640 x 480, both power sliders redrawn, the detail panel and the probe count (both refreshes
//   due), and the two sensor displays with 100 other ships around the own one.
// frame_fraction is that time per pass over 1/60 s on one core.
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/light.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/base/fontmgr.h"
#include "game/scene/viewer.h"
#include "game/shell/render.h"
#include "game/shell/view.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ship/ship_target.h"
#include "game/station/science.h"
#include "game/station/scroll.h"
#include "game/ui/window.h"
#include "tests/engine/poly_fixture.h"
#include "tests/support/block_font.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/font.h"
#include "zwk/screen.h"
#include "zwk/win.h"

namespace {

// Sets up just enough of the game for the science station to draw: a scratch folder with a font, a
// full-screen window, an own ship with three systems and a generator, and a ring of other ships,
// the first of them the target. Each iteration then draws the viewer, sliders, panels and sensor
// displays, and adds up its own CPU time for the frame_fraction counter. Teardown detaches what
// the ship borrowed before freeing the ships, and closes the subsystems last.
constexpr double kFrame = 1.0 / 60.0;
constexpr int kOthers = 100;

// Counts CPU time of the calling thread, so sleeping and the work of other threads are left out.
// The difference between two readings is what matters.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Makes a system that is switched on and working, with its power of 25 midway between the 10 and
// 40 of its first function. The caller has to free it.
Resource* system(Ship* ship, const char* name)
{
    Resource* r = resourceNew(name, 0, 0.0f, 1.0f, nullptr, nullptr);
    r->ship = ship;
    r->flags |= kResOperational | kResOnline | kResOn;
    r->functions[0].plow = 10.0f;
    r->functions[0].phigh = 40.0f;
    r->efficiency = 0.8f;
    r->maxEfficiency = 1.0f;
    r->currentPower = 25.0f;
    return r;
}

void BM_SciencePass(benchmark::State& state)
{
    const std::string dir = std::filesystem::temp_directory_path().string() + "/bench_science_pass";
    std::filesystem::create_directories(dir);
    const std::string old = std::filesystem::current_path().string();
    if (chdir(dir.c_str()) != 0) {
        state.SkipWithError("no scratch folder");
        return;
    }
    testfont::writeBlockFont(dir + "/font0.fon");
    db_open_database(nullptr, nullptr, (dir + "/").c_str(), 0);
    mathInitTables();
    lightInit();
    polyInit();
    win_set_title("science bench");
    if (win_system_init(screen_start_640x480x16, 0) != 0) {
        state.SkipWithError("no screen mode");
        return;
    }
    if (fontInit() == 0) {
        font_register_manager(fontManager());
    }
    const int slot = windowCreate("fullscreen", 0, 0, 640, 480, 0, 0);
    windowSelectIndex(slot);
    mainSaveDrawHooks();
    mainRenderFrame();

    Ship* ship = shipNew();
    ship->model = polyfixture::makeCube(20.0f);
    ship->race = 't';
    Resource* scanners = system(ship, "Scanners");
    Resource* ecm = system(ship, "ECM");
    Resource* hull = system(ship, "Hull");
    ship->scanners = scanners;
    ship->ecm = ecm;
    ship->hull = hull;
    // Lives on this function's stack, so the ship's pointer to it is cleared before the ships are
    // freed.
    Generator generator{};
    generator.output = 200.0f;
    ship->generators[0] = &generator;
    Ship* target = nullptr;
    for (int i = 0; i < kOthers; ++i) {
        Ship* other = shipNew();
        // The target gets a real cube for the viewer to draw; the others get an empty node, enough
        // to hold a position.
        other->model = i == 0 ? polyfixture::makeCube(20.0f) : objNew();
        const float a = static_cast<float>(i) * 0.37f;
        // Steps of 0.37 radians spread the ships over nearly six turns of a circle of radius 3000,
        // with heights within 500 either way. Ship 0 lands at (3000, 0, 0).
        objSetPosition(other->model, 3000.0f * std::cos(a), 500.0f * std::sin(3.0f * a), 3000.0f * std::sin(a));
        other->flags |= (i % 3) == 0 ? 0x100000u : 0u;
        if (i == 0) {
            target = other;
        }
    }
    shipSetTarget(ship, target, kTargetShip);
    scienceOpenControls(ship);
    viewerSetOwnFrame(1);
    // Zero means the viewer opened. Otherwise the benchmark still runs without the viewer's part,
    // and the viewer counter reports 0 to show that the time excludes it.
    const bool viewing = viewerOpen(target, nullptr, 0, 335, 50, 290, 276, 0, nullptr, nullptr, nullptr) == 0;

    double seconds = 0.0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        if (viewing) {
            viewerAimFrom(ship, target);
            viewerDraw(nullptr, 0, nullptr);
        }
        scrollRedraw(scienceSlider(0));
        scrollRedraw(scienceSlider(1));
        scienceDrawDetails(ship, ship);
        scienceDrawProbeCount(ship);
        scienceDrawSensorDisplays(ship);
        seconds += threadSeconds() - t0;
    }
    state.counters["viewer"] = viewing ? 1 : 0;
    // Mean seconds per pass divided by the frame time: 1 ms a pass gives 0.06.
    state.counters["frame_fraction"] = seconds / static_cast<double>(state.iterations()) / kFrame;

    if (viewing) {
        viewerClose(nullptr, 0);
    }
    viewerReset();
    scienceCloseControls();
    // The ship must not keep pointers to the systems freed just below, since it is itself freed
    // after them.
    ship->scanners = nullptr;
    ship->ecm = nullptr;
    ship->hull = nullptr;
    ship->generators[0] = nullptr;
    resourceFree(scanners);
    resourceFree(ecm);
    resourceFree(hull);
    // Drops the target while both ships still exist.
    shipSetTarget(ship, nullptr, 0);
    shipFreeAll();
    shipReleaseFreed();
    mainResetViewState();
    windowDeleteAll();
    fontShutdown();
    win_system_exit();
    polyExit();
    lightShutdown();
    font_reset();
    color_reset();
    db_shutdown();
    // Restores the working folder, so that relative paths in later benchmarks of the same process
    // start from the same place.
    if (chdir(old.c_str()) != 0) {
        state.SkipWithError("cannot go back");
    }
}
BENCHMARK(BM_SciencePass)->Unit(benchmark::kMicrosecond);

}  // namespace
