// One frame of the engineering and damage-control stations for a ship with every system and four
// weapon banks: the controls' mouse handling, sliders, readouts, gauges and the macro message
// line, drawn into a 640 x 480 managed window. frame_fraction is one frame's time over a 60 fps
// frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "game/ship/ship.h"
#include "game/station/damagecontrol_station.h"
#include "game/station/engineering_station.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "tests/game/station/station_ship.h"
#include "tests/support/block_font.h"
#include "zwk/color.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"

namespace {

struct Screen {
    std::filesystem::path previous = std::filesystem::current_path();
    bool ok = false;

    Screen()
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_station";
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        testfont::writeBlockFont((dir / "font0.fon").string());
        std::vector<uint8_t> grey(768);
        for (int i = 0; i < 768; ++i) {
            grey[i] = static_cast<uint8_t>(i / 3 / 4);
        }
        color_reset();
        win_set_title("bench station");
        ok = win_system_init(screen_start_640x480, 0) == 0 && color_build_table_from_palette(grey.data(), nullptr) == 0 &&
             windowCreate("fullscreen", 0, 0, 640, 480, 0, 0) >= 0 && windowSelect("fullscreen") >= 0;
    }
    ~Screen()
    {
        stationReset();
        windowResetLayer();
        win_system_exit();
        color_reset();
        mouse_reset();
        std::filesystem::current_path(previous);
    }
};

// The test ship with four banks, generators and some power in use.
struct FullShip {
    stationtest::SmallShip small;
    Generator generators[3] = {};
    FullShip()
    {
        small.build();
        small.bank(2, "Disruptors", 4);
        small.bank(4, "Mines", 2);
        small.ship->resources = small.tops.data();
        small.ship->resourceCount = static_cast<int32_t>(small.tops.size());
        for (int i = 0; i < 3; ++i) {
            generators[i].output = 100.0f;
            small.ship->generators[i] = &generators[i];
        }
        for (Resource* r : small.tops) {
            r->flags |= kResOn;
            r->currentPower = 5.0f;
            r->efficiency = 0.6f;
            r->dcProportion = 1.0f / static_cast<float>(small.tops.size());
        }
    }
    ~FullShip()
    {
        for (Generator*& g : small.ship->generators) {
            g = nullptr;
        }
        small.free();
    }
};

void BM_EngineeringFrame(benchmark::State& state)
{
    Screen screen;
    if (!screen.ok) {
        state.SkipWithError("window system did not start");
        return;
    }
    FullShip ship;
    engineeringStationEnter(ship.small.ship);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        engineeringStationFrame(0);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["frame_fraction"] = seconds / static_cast<double>(state.iterations()) * 60.0;
    engineeringStationLeave();
}
BENCHMARK(BM_EngineeringFrame);

void BM_DamageControlFrame(benchmark::State& state)
{
    Screen screen;
    if (!screen.ok) {
        state.SkipWithError("window system did not start");
        return;
    }
    FullShip ship;
    damageStationEnter(ship.small.ship);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The redraw runs at most every 0.03 s of wall time: the frame is timed with it due.
        damageStationForceRedraw();
        damageStationFrame(0);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["frame_fraction"] = seconds / static_cast<double>(state.iterations()) * 60.0;
    damageStationLeave();
}
BENCHMARK(BM_DamageControlFrame);

}  // namespace
