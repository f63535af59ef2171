// Managed-window costs per frame: the region test of one window holding 256 regions while the
// pointer crosses them, and a 640 x 480 movie-sprite frame of skip, copy and blend runs. Each
// reports its share of a 60 fps frame on one core ("frame%").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/ui/mainmenu.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_region.h"
#include "tests/support/block_font.h"
#include "zwk/color.h"
#include "zwk/draw.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"

namespace {

// One iteration as a percentage of a 16.67 ms frame, from the wall time of the whole loop.
double frame_share(std::chrono::steady_clock::time_point start, const benchmark::State& state)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double iterations = static_cast<double>(state.iterations());
    return iterations > 0 ? seconds / iterations * 60.0 * 100.0 : 0.0;
}

std::vector<uint8_t> grey_palette()
{
    std::vector<uint8_t> grey(768);
    for (int i = 0; i < 768; ++i) {
        grey[i] = static_cast<uint8_t>(i / 3 / 4);
    }
    return grey;
}

struct Screen {
    std::filesystem::path previous = std::filesystem::current_path();
    bool ok = false;

    Screen()
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_ui";
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        testfont::writeBlockFont((dir / "font0.fon").string());
        const std::vector<uint8_t> grey = grey_palette();
        color_reset();
        win_set_title("bench ui");
        ok = win_system_init(screen_start_640x480, 0) == 0 && color_build_table_from_palette(grey.data(), nullptr) == 0;
    }
    ~Screen()
    {
        windowResetLayer();
        win_system_exit();
        color_reset();
        mouse_reset();
        std::filesystem::current_path(previous);
    }
};

int g_events = 0;
void count_event(Region*, int, int)
{
    ++g_events;
}

void BM_RegionsTick(benchmark::State& state)
{
    Screen screen;
    if (!screen.ok) {
        state.SkipWithError("window system did not start");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    windowCreate("regions", 0, 0, 640, 480, 0, 0);
    windowSelect("regions");
    win_show_window(windowGetCurrentId());
    // A 16-column grid of rectangles over the window.
    const int columns = 16;
    const int rows = (count + columns - 1) / columns;
    const int cw = 640 / columns;
    const int ch = 480 / rows;
    for (int i = 0; i < count; ++i) {
        const int x = (i % columns) * cw;
        const int y = (i / columns) * ch;
        windowRegionStart(4);
        windowRegionAddRect(x, y, x + cw - 1, y + ch - 1, 0);
        char name[16];
        std::snprintf(name, sizeof name, "r%d", i);
        windowRegionSetName(name);
        windowRegionEnd();
        windowRegionSetCallback(name, count_event, i);
    }
    int step = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Diagonal sweeps across the grid, a new region every few frames.
        const int dx = (step % 64) < 32 ? 7 : -7;
        const int dy = (step % 96) < 48 ? 5 : -5;
        mouse_feed_event(dx, dy, 0);
        windowRegionsTick();
        ++step;
    }
    benchmark::DoNotOptimize(g_events);
    state.counters["frame%"] = frame_share(start, state);
    windowResetLayer();
}
BENCHMARK(BM_RegionsTick)->Arg(256);

void BM_SpriteBlendRle(benchmark::State& state)
{
    constexpr int kW = 640;
    constexpr int kH = 480;
    const std::vector<uint8_t> grey = grey_palette();
    color_reset();
    color_build_table_from_palette(grey.data(), nullptr);
    color_set_palette(grey.data());
    std::vector<uint8_t> frame(kW * kH);
    std::vector<uint8_t> background(kW * kH);
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<uint8_t>(i * 7);
        background[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    // Each row: skip 100, copy 200, blend 340 with a ramp of alphas.
    std::vector<uint8_t> runs;
    auto put = [&](int v) {
        runs.push_back(static_cast<uint8_t>(v >> 8));
        runs.push_back(static_cast<uint8_t>(v));
    };
    for (int y = 0; y < kH; ++y) {
        put(0x8000 | 100);
        put(0x4000 | 200);
        put(340);
        for (int i = 0; i < 340; ++i) {
            runs.push_back(static_cast<uint8_t>(i * 3 + y));
        }
    }
    std::vector<uint8_t> destination(kW * kH, 0);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        spriteBlendRle(frame.data(), kW, kH, kW, background.data(), runs.data(), runs.size(), destination.data(), kW);
        benchmark::ClobberMemory();
    }
    state.counters["frame%"] = frame_share(start, state);
    color_reset();
}
BENCHMARK(BM_SpriteBlendRle);

}  // namespace

namespace {

// One pass of the title screen's loop without a game frame: the scrolling column drawn into the
// full-screen window and its rectangle copied to the screen.
void BM_MainMenuPass(benchmark::State& state)
{
    Screen screen;
    if (!screen.ok) {
        state.SkipWithError("window system did not start");
        return;
    }
    windowCreate("fullscreen", 0, 0, 640, 480, 0, 0);
    windowSelect("fullscreen");
    win_show_window(windowGetCurrentId());
    constexpr int kW = 176;
    constexpr int kH = 452;
    auto* front = static_cast<uint8_t*>(std::malloc(kW * kH));
    auto* back = static_cast<uint8_t*>(std::malloc(kW * kH));
    for (int i = 0; i < kW * kH; ++i) {
        front[i] = static_cast<uint8_t>((i / kW) % 5 == 0 ? 0 : i * 7);  // transparent rows
        back[i] = static_cast<uint8_t>(i * 13);
    }
    mainMenuResetState();
    menuScrollSetPictures(front, kW, kH, back, kW, kH);
    menuScrollPause();
    menuScrollResume();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        menuScrollDraw();
        menuScrollPresent();
    }
    state.counters["frame%"] = frame_share(start, state);
    mainMenuResetState();
    windowResetLayer();
}
BENCHMARK(BM_MainMenuPass);

}  // namespace
