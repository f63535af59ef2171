// Presentation costs: an 8-bit frame through the palette lookup into the window's texture and on
// screen, beside a plain copy of the same bytes (the physical limit), and the nearest-colour
// table built from a palette.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host_video.h"
#include "zwk/color.h"

namespace {

void BM_Present8(benchmark::State& state, int width, int height)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (host_video_open(width, height, 8) != 0) {
        state.SkipWithError("no video");
        return;
    }
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) {
        palette[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
    }
    host_video_set_palette(palette.data(), 0, 256);
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
    }
    for (auto _ : state) {
        host_video_present8(frame.data(), width);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height);
    host_video_close();
}
void BM_Convert8(benchmark::State& state, int width, int height);

// Named by the frame size, e.g. BM_Present8/640x480.
const bool g_registered = [] {
    benchmark::RegisterBenchmark("BM_Present8/640x480", BM_Present8, 640, 480);
    benchmark::RegisterBenchmark("BM_Present8/1280x1024", BM_Present8, 1280, 1024);
    benchmark::RegisterBenchmark("BM_Convert8/640x480", BM_Convert8, 640, 480);
    benchmark::RegisterBenchmark("BM_Convert8/1280x1024", BM_Convert8, 1280, 1024);
    return true;
}();

void BM_Convert8(benchmark::State& state, int width, int height)
{
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height, 3);
    std::vector<uint32_t> out(frame.size());
    for (auto _ : state) {
        host_video_convert8(frame.data(), width, out.data(), width, height);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height);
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
