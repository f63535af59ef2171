// Model loading and cloning: a 5,000-polygon LightWave model read from disk, and 100 clones of it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/lwo.h"
#include "engine/texture.h"
#include "tests/engine/engine_files.h"
#include "tools/lwowrite/lwob_writer.h"

namespace {

// A 50 x 50 grid wrapped into a tube: 2,500 quads split into 5,000 triangles on four surfaces.
std::string writeModel()
{
    lwob::Model m;
    const int n = 50;
    // There are n + 1 rings of n points, 51 x 50 = 2,550 in all. The extra ring closes the last
    // row of quads, while j stops short of n because the seam reuses the first point of each ring.
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j < n; ++j) {
            const float a = static_cast<float>(j) * 6.2831853f / n;
            m.addPoint(std::cos(a) * 10.0f, std::sin(a) * 10.0f, static_cast<float>(i));
        }
    }
    const char* names[4] = {"001_hull_bridge", "002_engine_FIXED_wreck", "[Warp]nacelle", "plating"};
    for (const char* name : names) {
        m.addSurface(name);
        m.describe(name).colour(200, 200, 210).u16("FLAG", 4).u16("DIFF", 200);
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // The remainder joins the last column back to the first: p(0, 50) is point 0, not 50.
            // The highest index is p(50, 49) = 2549, which fits in 16 bits. The formula relies on
            // the points having been added ring by ring.
            const auto p = [&](int a, int b) { return static_cast<uint16_t>(a * n + (b % n)); };
            // Surface numbers here run from 1 to 4, and both triangles of a quad share one: quads
            // 0 to 4 of the first row get 1, 2, 3, 4, 1.
            const uint16_t s = static_cast<uint16_t>(1 + (i * n + j) % 4);
            m.addPolygon(s, {p(i, j), p(i, j + 1), p(i + 1, j + 1)});
            m.addPolygon(s, {p(i, j), p(i + 1, j + 1), p(i + 1, j)});
        }
    }
    const std::string path = testfiles::scratch("bench") + "/tube.lwo";
    testfiles::writeFile(path, lwob::bytes(m));
    return path;
}

void setUp()
{
    mathInitTables();
    testfiles::install();
    lightInit();
    textureInit();
}

void BM_LwoLoad(benchmark::State& state)
{
    setUp();
    const std::string path = writeModel();
    for (auto _ : state) {
        Object3D* node = objLoadModel(path.c_str(), 0, 0, 0);
        benchmark::DoNotOptimize(node);
        // Freeing stays inside the timed loop, so the result is the cost of a load and free pair.
        objFree(node);
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_LwoLoad);

void BM_ObjectClone(benchmark::State& state)
{
    setUp();
    const std::string path = writeModel();
    Object3D* model = objLoadModel(path.c_str(), 0, 0, 0);
    std::vector<Object3D*> clones(100);
    for (auto _ : state) {
        // The reference stores each pointer in the vector, where the untimed loop below finds it
        // to free.
        for (Object3D*& c : clones) {
            c = objCloneNode(model);
        }
        state.PauseTiming();
        for (Object3D* c : clones) {
            objFree(c);
        }
        state.ResumeTiming();
    }
    objFree(model);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ObjectClone);

}  // namespace
