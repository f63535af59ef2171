// Presentation costs: an 8-bit frame through the palette lookup and a 16-bit RGB565 frame into the
// window's texture (the dummy driver's window is never seen, so no copy to the screen follows),
// each frame new or only a column of it changed (the title's scrolling column), and the same
// scaled into the window's own surface (1024 x 768, the dummy's desktop) as where the renderer
// would draw in software; beside SDL uploading a ready 32-bit frame of the same size and copying it
// to the window scaled (what a software renderer adds on a display), the conversions alone, a
// plain copy of the same bytes, and the nearest-colour table built from a palette.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host_video.h"
#include "zwk/color.h"

namespace {

void use_dummy_video()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
}

std::vector<uint8_t> test_frame8(int width, int height)
{
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    }
    return frame;
}

std::vector<uint16_t> test_frame16(int width, int height)
{
    std::vector<uint16_t> frame(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<uint16_t>((i * 2654435761u) >> 7);
    }
    return frame;
}

// How the frames change from one present to the next.
enum class Change { Whole, Column };

// Presents 8-bit frames that differ from the last shown wholly, or in a column 180 pixels wide
// whose picture scrolls down a row a frame (as the title's column does).
void BM_Present8(benchmark::State& state, int width, int height, Change change, bool window_surface)
{
    use_dummy_video();
    host_video_use_window_surface(window_surface ? 1 : -1);
    if (host_video_open(width, height, 8) != 0) {
        state.SkipWithError("no video");
        host_video_use_window_surface(-1);
        return;
    }
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) {
        palette[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
    }
    host_video_set_palette(palette.data(), 0, 256);
    std::vector<uint8_t> frame = test_frame8(width, height);
    // Another frame, different in every pixel, or the column's picture (rows one pixel longer).
    std::vector<uint8_t> other = test_frame8(width + 1, height);
    for (uint8_t& p : other) {
        p = static_cast<uint8_t>(~p);
    }
    constexpr int kColumn = 180;
    const int column_x = width - kColumn - 6;
    int64_t pixels = 0;
    int scroll = 0;
    for (auto _ : state) {
        if (change == Change::Whole) {
            frame.swap(other);
            pixels += static_cast<int64_t>(width) * height;
        } else {
            ++scroll;
            for (int y = 0; y < height; ++y) {
                std::memcpy(&frame[static_cast<size_t>(y) * width + column_x],
                            &other[static_cast<size_t>((y + scroll) % height) * (width + 1)], kColumn);
            }
            pixels += static_cast<int64_t>(kColumn) * height;
        }
        host_video_present8(frame.data(), width);
    }
    state.SetItemsProcessed(pixels);
    host_video_close();
    host_video_use_window_surface(-1);
}

void BM_Present16(benchmark::State& state, int width, int height, bool window_surface)
{
    use_dummy_video();
    host_video_use_window_surface(window_surface ? 1 : -1);
    if (host_video_open(width, height, 16) != 0) {
        state.SkipWithError("no video");
        host_video_use_window_surface(-1);
        return;
    }
    std::vector<uint16_t> frame = test_frame16(width, height);
    std::vector<uint16_t> other = frame;
    for (uint16_t& p : other) {
        p = static_cast<uint16_t>(~p);
    }
    for (auto _ : state) {
        frame.swap(other);
        host_video_present16(frame.data(), width);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 2);
    host_video_close();
    host_video_use_window_surface(-1);
}

// SDL alone: a window, renderer and streaming texture made as the display makes them, and a
// ready ARGB8888 frame uploaded and presented each time.
void BM_SdlPresent(benchmark::State& state, int width, int height)
{
    use_dummy_video();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no video");
        return;
    }
    SDL_DisplayMode mode{};
    int w = 640;
    int h = 480;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        w = mode.w;
        h = mode.h;
    }
    SDL_Window* window = SDL_CreateWindow("", 0, 0, w, h, SDL_WINDOW_SHOWN | SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                                   SDL_TEXTUREACCESS_STREAMING, width, height)
                                               : nullptr;
    if (texture != nullptr) {
        SDL_RenderSetLogicalSize(renderer, width, height);
        std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < frame.size(); ++i) {
            frame[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        }
        for (auto _ : state) {
            SDL_UpdateTexture(texture, nullptr, frame.data(), width * 4);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
        SDL_DestroyTexture(texture);
    } else {
        state.SkipWithError(SDL_GetError());
    }
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_Convert8(benchmark::State& state, int width, int height);
void BM_Convert16(benchmark::State& state, int width, int height);

// Named by the frame size, e.g. BM_Present8/640x480.
const bool g_registered = [] {
    benchmark::RegisterBenchmark("BM_SdlPresent/640x480", BM_SdlPresent, 640, 480);
    benchmark::RegisterBenchmark("BM_Present8/640x480", BM_Present8, 640, 480, Change::Whole, false);
    benchmark::RegisterBenchmark("BM_Present8Column/640x480", BM_Present8, 640, 480, Change::Column, false);
    benchmark::RegisterBenchmark("BM_Present8Surface/640x480", BM_Present8, 640, 480, Change::Whole, true);
    benchmark::RegisterBenchmark("BM_Present8SurfaceColumn/640x480", BM_Present8, 640, 480, Change::Column, true);
    benchmark::RegisterBenchmark("BM_Present16/640x480", BM_Present16, 640, 480, false);
    benchmark::RegisterBenchmark("BM_Present16Surface/640x480", BM_Present16, 640, 480, true);
    benchmark::RegisterBenchmark("BM_SdlPresent/1280x1024", BM_SdlPresent, 1280, 1024);
    benchmark::RegisterBenchmark("BM_Present8/1280x1024", BM_Present8, 1280, 1024, Change::Whole, false);
    benchmark::RegisterBenchmark("BM_Convert8/640x480", BM_Convert8, 640, 480);
    benchmark::RegisterBenchmark("BM_Convert16/640x480", BM_Convert16, 640, 480);
    benchmark::RegisterBenchmark("BM_Convert8/1280x1024", BM_Convert8, 1280, 1024);
    return true;
}();

void BM_Convert8(benchmark::State& state, int width, int height)
{
    const std::vector<uint8_t> frame = test_frame8(width, height);
    std::vector<uint32_t> out(frame.size());
    for (auto _ : state) {
        host_video_convert8(frame.data(), width, out.data(), width, height);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height);
}

void BM_Convert16(benchmark::State& state, int width, int height)
{
    const std::vector<uint16_t> frame = test_frame16(width, height);
    std::vector<uint32_t> out(frame.size());
    for (auto _ : state) {
        host_video_convert16(frame.data(), width, out.data(), width, height);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 2);
}

void BM_Memcpy(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> src(bytes, 1);
    std::vector<uint8_t> dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Memcpy)->Arg(640 * 480)->Arg(1280 * 1024);

void BM_InverseColourMap(benchmark::State& state)
{
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[static_cast<size_t>(i * 3)] = static_cast<uint8_t>(i * 37);
        palette[static_cast<size_t>(i * 3 + 1)] = static_cast<uint8_t>(i * 91 + 17);
        palette[static_cast<size_t>(i * 3 + 2)] = static_cast<uint8_t>(i * 53 + 101);
    }
    for (auto _ : state) {
        color_build_table_from_palette(palette.data(), nullptr);
    }
}
BENCHMARK(BM_InverseColourMap)->Unit(benchmark::kMillisecond);

}  // namespace
