// Polygons per second through transform, light, clip and projection of the polygon pipeline
// (render mode 1: only vertex depths are written, so the drawing cost stays out of the figure).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/clip.h"
#include "engine/light.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "tests/engine/poly_fixture.h"

namespace {

void BM_PolyRenderObject(benchmark::State& state) {
    mathInitTables();
    lightInit();
    std::vector<uint8_t> pixels(640 * 480);
    std::vector<int32_t> depth(640 * 480);
    Object3D* camera = objNew();
    PolyView v{};
    v.width = 640;
    v.height = 480;
    v.centreX = 320.0f;
    v.centreY = 240.0f;
    v.scaleX = 320.0f;
    v.scaleY = 320.0f;
    v.tanX = 1.0f;
    v.tanY = 0.75f;
    v.nearClip = 1.0f;
    v.farClip = 100000.0f;
    v.pixels = pixels.data();
    v.pitch = 640;
    v.depth = depth.data();
    v.camera = camera;
    polySetView(v);
    polyInit();
    polySetRenderMode(1);
    polySetupCamera();
    // Half of the cubes straddle the view's left edge, so clipping is part of the work.
    std::vector<Object3D*> cubes;
    for (int i = 0; i < 20; ++i) {
        Object3D* cube = polyfixture::makeCube(1.0f);
        objSetPosition(cube, static_cast<float>(i % 2 == 0 ? -10 : (i - 10)), 0.0f, 10.0f);
        cubes.push_back(cube);
    }
    float angle = 0.0f;
    for (auto _ : state) {
        for (Object3D* cube : cubes) {
            objSetOrientation(cube, angle, angle * 0.5f, 0.0f);
            benchmark::DoNotOptimize(polyRenderObject(cube, 0));
        }
        angle += 0.01f;
    }
    state.SetItemsProcessed(state.iterations() * 20 * 6);
    for (Object3D* cube : cubes) {
        objFree(cube);
    }
    polySetRenderMode(6);
    polyExit();
    objFree(camera);
    lightShutdown();
}
BENCHMARK(BM_PolyRenderObject);

}  // namespace
