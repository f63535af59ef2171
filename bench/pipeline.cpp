// Polygons per second through transform, light, clip and projection of the polygon pipeline:
// - BM_PolyRenderObject: render mode 1 (only vertex depths are written), so the drawing cost
//   stays out of the figure;
// - BM_PolyPipeline/eightbit: outlines drawn by the software rasteriser into a 640 x 480 8-bit
//   view, as in the 8-bit modes;
// - BM_PolyPipeline/device: gouraud polygons emitted to the render device in a 640 x 480 frame,
//   the batch handed to the device (and rasterised) once per pass.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/clip.h"
#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/dirty.h"
#include "engine/light.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "engine/viewport.h"
#include "tests/engine/poly_fixture.h"
#include "zwk/color.h"

namespace {

constexpr int kCubes = 20;
constexpr int kPolygonsPerCube = 6;

// Half of the cubes straddle the view's left edge, so clipping is part of the work.
std::vector<Object3D*> makeCubes()
{
    std::vector<Object3D*> cubes;
    for (int i = 0; i < kCubes; ++i) {
        Object3D* cube = polyfixture::makeCube(1.0f);
        objSetPosition(cube, static_cast<float>(i % 2 == 0 ? -10 : (i - 10)), 0.0f, 10.0f);
        cubes.push_back(cube);
    }
    return cubes;
}

void renderCubes(std::vector<Object3D*>& cubes, float angle, uint32_t flags)
{
    for (Object3D* cube : cubes) {
        objSetOrientation(cube, angle, angle * 0.5f, 0.0f);
        benchmark::DoNotOptimize(polyRenderObject(cube, flags));
    }
}

// Counts the polygons the passes drew, frees the cubes and closes the pipeline.
void finishCubes(benchmark::State& state, std::vector<Object3D*>& cubes)
{
    state.SetItemsProcessed(state.iterations() * kCubes * kPolygonsPerCube);
    for (Object3D* cube : cubes) {
        objFree(cube);
    }
    polySetRenderMode(6);
    polyExit();
}

void BM_PolyRenderObject(benchmark::State& state)
{
    mathInitTables();
    lightInit();
    std::vector<uint8_t> pixels(640 * 480);
    std::vector<int32_t> depth(640 * 480);
    Object3D* camera = objNew();
    polySetView(polyfixture::makeView(640, 480, 100000.0f, pixels.data(), depth.data(), camera));
    polyInit();
    polySetRenderMode(1);
    polySetupCamera();
    std::vector<Object3D*> cubes = makeCubes();
    float angle = 0.0f;
    for (auto _ : state) {
        renderCubes(cubes, angle, 0);
        angle += 0.01f;
    }
    finishCubes(state, cubes);
    objFree(camera);
    lightShutdown();
}
BENCHMARK(BM_PolyRenderObject);

enum Renderer { kEightBit, kDevice };

void BM_PolyPipeline(benchmark::State& state, Renderer renderer)
{
    mathInitTables();
    lightInit();
    polyfixture::useGreyRamp();
    std::vector<uint16_t> table(256);
    for (int i = 0; i < 256; ++i) {
        table[static_cast<size_t>(i)] = static_cast<uint16_t>((i >> 3) << 11 | (i >> 2) << 5 | (i >> 3));
    }
    HostDirectDraw* dd = nullptr;
    if (renderer == kDevice) {
        host_d3d_configure(nullptr);
        d3d_FrameReset();
        if (d3d_CreateDirectDraw(&dd) == 0 || host_ddraw_set_display_mode(dd, 640, 480, 16) != kHostOk ||
            d3d_Init(dd) == 0 || d3d_CreateSurface(0, 0) == 0) {
            state.SkipWithError("no render device");
            return;
        }
        d3d_SetScreenColorTable(table.data());
    }
    std::vector<uint8_t> pixels(640 * 480);
    Object3D* camera = objNew();
    Viewport* view = viewportNew(renderer == kEightBit ? pixels.data() : nullptr, 0, 0, 640, 480, 640, nullptr, 320,
                                 240, 1.5707964f, 1.0f, 1.0f, 100000.0f, 1.0f, 0.0f);
    viewportSetCamera(view, camera);
    viewportSetCurrent(view);
    polyInit();
    polySetRenderMode(renderer == kDevice ? 4 : 2);
    std::vector<Object3D*> cubes = makeCubes();
    for (Object3D* cube : cubes) {
        for (int i = 0; i < cube->polygonCount; ++i) {
            cube->polygons[i].shading = 3;
            cube->polygons[i].colour = 200;
        }
    }
    if (renderer == kDevice) {
        d3d_BeginFrame();
    }
    polySetupCamera();
    float angle = 0.0f;
    for (auto _ : state) {
        if (renderer == kEightBit) {
            // Each pass draws into a clear view; the clear itself is not pipeline work.
            state.PauseTiming();
            polyClearView8(0);
            state.ResumeTiming();
        }
        renderCubes(cubes, angle, 0);
        if (renderer == kDevice) {
            d3d_FlushExecuteBuffer();
        }
        angle += 0.01f;
    }
    finishCubes(state, cubes);
    viewportSetCurrent(nullptr);
    viewportFree(view);
    objFree(camera);
    if (dd != nullptr) {
        d3d_EndFrameIfOpen();
        d3d_FrameReset();
        d3d_Shutdown();
        host_ddraw_release(dd);
        d3d_SetScreenColorTable(nullptr);
    }
    lightShutdown();
    color_reset();
}
BENCHMARK_CAPTURE(BM_PolyPipeline, eightbit, kEightBit);
BENCHMARK_CAPTURE(BM_PolyPipeline, device, kDevice);

}  // namespace
