// The whole render frame (mainRenderFrame) of a 640 x 480 3D view holding 20 world objects (lit
// spheres of 192 polygons) over the starfield, one frame per iteration, items per second = frames:
// - BM_RenderFrame/device: the 16-bit mode, filled and shaded through the render device, page
//   flip included;
// - BM_RenderFrame/software: the 640 x 480 8-bit mode, outlines by the software rasterisers into
//   the view window's buffer, its changed cells copied to the screen.
// The screen is SDL's dummy driver; the window presentation of the input cycle is not timed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/array.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/scene/objmgr.h"
#include "game/shell/render.h"
#include "game/shell/view.h"
#include "game/ui/window.h"
#include "zwk/color.h"
#include "zwk/font.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "tests/support/block_font.h"

namespace {

constexpr int kModels = 20;
constexpr int kRings = 12;
constexpr int kSegments = 16;

// A sphere of radius r: kRings bands of kSegments quads (triangles at the poles).
Object3D* makeSphere(float r, uint32_t colour)
{
    Object3D* node = objNew();
    const int points = 2 + (kRings - 1) * kSegments;
    node->pointCount = points;
    node->loadedPointCount = points;
    node->points = pointArrayNew(points);
    node->pointAlpha = static_cast<float*>(std::calloc(static_cast<size_t>(points), sizeof(float)));
    node->points[0] = Vec3{0.0f, r, 0.0f};
    node->points[1] = Vec3{0.0f, -r, 0.0f};
    for (int ring = 1; ring < kRings; ++ring) {
        const float a = static_cast<float>(M_PI) * static_cast<float>(ring) / kRings;
        for (int s = 0; s < kSegments; ++s) {
            const float b = 2.0f * static_cast<float>(M_PI) * static_cast<float>(s) / kSegments;
            node->points[2 + (ring - 1) * kSegments + s] =
                Vec3{r * std::sin(a) * std::cos(b), r * std::cos(a), r * std::sin(a) * std::sin(b)};
        }
    }
    for (int i = 0; i < points; ++i) {
        node->pointAlpha[i] = 1.0f;
    }
    auto at = [](int ring, int s) { return static_cast<uint16_t>(2 + (ring - 1) * kSegments + (s % kSegments)); };
    std::vector<std::vector<uint16_t>> faces;
    for (int s = 0; s < kSegments; ++s) {
        faces.push_back({0, at(1, s + 1), at(1, s)});
        faces.push_back({1, at(kRings - 1, s), at(kRings - 1, s + 1)});
        for (int ring = 1; ring + 1 < kRings; ++ring) {
            faces.push_back({at(ring, s), at(ring, s + 1), at(ring + 1, s + 1), at(ring + 1, s)});
        }
    }
    size_t indices = 0;
    for (const auto& f : faces) {
        indices += f.size();
    }
    node->pointIndexHeapSize = static_cast<int32_t>(indices * 2);
    node->pointIndexHeap = byteArrayNew(node->pointIndexHeapSize);
    auto* heap = reinterpret_cast<uint16_t*>(node->pointIndexHeap);
    node->polygonCount = static_cast<int32_t>(faces.size());
    node->loadedPolygonCount = node->polygonCount;
    node->polygons = polygonArrayNew(node->polygonCount);
    uint16_t* next = heap;
    for (size_t i = 0; i < faces.size(); ++i) {
        Polygon& p = node->polygons[i];
        std::memcpy(next, faces[i].data(), faces[i].size() * 2);
        p.pointIndices = next;
        p.vertexCount = static_cast<uint16_t>(faces[i].size());
        next += faces[i].size();
        p.shading = 2;
        p.alpha = 1.0f;
        p.diffuse = 1.0f;
        p.colour = colour;
    }
    objComputeNormals(node);
    // The winding above may face inward under the engine's convention: turn it around if so.
    const Polygon& first = node->polygons[kSegments];
    if (first.normal.x * first.centre.x + first.normal.y * first.centre.y + first.normal.z * first.centre.z < 0.0f) {
        for (int i = 0; i < node->polygonCount; ++i) {
            Polygon& p = node->polygons[i];
            for (int a = 0, b = p.vertexCount - 1; a < b; ++a, --b) {
                std::swap(p.pointIndices[a], p.pointIndices[b]);
            }
        }
        objComputeNormals(node);
    }
    node->radius = r;
    node->radiusSquared = r * r;
    node->visibility = 1.0f;
    node->lightFactor = 1.0f;
    return node;
}

enum Renderer { kDevice, kSoftware };

void BM_RenderFrame(benchmark::State& state, Renderer renderer)
{
    const std::string dir = std::filesystem::temp_directory_path().string() + "/bench_render_frame";
    std::filesystem::create_directories(dir);
    const std::string old = std::filesystem::current_path().string();
    if (chdir(dir.c_str()) != 0) {
        state.SkipWithError("no scratch folder");
        return;
    }
    testfont::writeBlockFont(dir + "/font0.fon");
    mathInitTables();
    lightInit();
    polyInit();
    win_set_title("render frame bench");
    if (win_system_init(renderer == kDevice ? screen_start_640x480x16 : screen_start_640x480, 0) != 0) {
        state.SkipWithError("no screen mode");
        return;
    }
    // A grey ramp with a tint: every palette index a different colour.
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[static_cast<size_t>(i) * 3] = static_cast<uint8_t>(i);
        palette[static_cast<size_t>(i) * 3 + 1] = static_cast<uint8_t>(i * 3 / 4);
        palette[static_cast<size_t>(i) * 3 + 2] = static_cast<uint8_t>(i / 2);
    }
    color_build_table_from_palette(palette.data(), nullptr);
    std::vector<uint8_t> hardware(768);
    for (size_t i = 0; i < hardware.size(); ++i) {
        hardware[i] = static_cast<uint8_t>(palette[i] >> 2);
    }
    screen_upload_palette(hardware.data());
    const int slot = windowCreate("fullscreen", 0, 0, 640, 480, 0, 0);
    windowSelectIndex(slot);
    mainSaveDrawHooks();
    mainSetViewRect(0, 0, 640, 480);
    Viewport* view = mainAttach3DView(slot, 0, 0, 640, 480);
    Object3D* camera = objNew();
    objSetPosition(camera, 0.0f, 0.0f, -60.0f);
    viewportSetCamera(view, camera);
    lightSetAmbient(0.3f);
    lightSetAmbientColor(1.0f, 1.0f, 1.0f);
    Light* light = lightNew(1.0f, 500.0f, 800.0f, -600.0f);
    lightOn(light);
    // The star system's update chooses the active lights in the game; no star system here.
    lightUpdateActive();
    polySetRenderMode(renderer == kDevice ? 6 : 2);

    std::vector<WorldObject*> objects;
    for (int i = 0; i < kModels; ++i) {
        Object3D* sphere = makeSphere(4.0f, static_cast<uint32_t>(40 + i * 10));
        WorldObject* w = objmgrNewFromModel(sphere, kObjTypeNone);
        objFree(sphere);
        w->flags |= kWorldDrawAnywhere;
        w->model->tag = -1;
        objSetPosition(w->model, static_cast<float>((i % 5) * 12 - 24), static_cast<float>((i / 5) * 10 - 15),
                       static_cast<float>(i % 3) * 8.0f);
        objects.push_back(w);
    }
    float angle = 0.0f;
    for (auto _ : state) {
        for (WorldObject* w : objects) {
            objSetOrientation(w->model, angle, angle * 0.7f, 0.0f);
        }
        mainRenderFrame();
        angle += 0.01f;
    }
    state.SetItemsProcessed(state.iterations());
    // How much of the picture the scene covers, so that an empty frame shows in the figures.
    int drawn = 0;
    for (int i = 0; i < 640 * 480; ++i) {
        drawn += renderer == kDevice ? (screen_get_front16()[i] != 0) : (windowGetBuffer()[i] != view->clear_colour);
    }
    state.counters["drawn_pixels"] = drawn;
    for (WorldObject* w : objects) {
        objmgrFreeObject(w);
    }
    mainResetViewState();
    lightFree(light);
    objFree(camera);
    windowDeleteAll();
    win_system_exit();
    polyExit();
    lightShutdown();
    font_reset();
    color_reset();
    if (chdir(old.c_str()) != 0) {
        state.SkipWithError("cannot go back");
    }
}
BENCHMARK_CAPTURE(BM_RenderFrame, device, kDevice)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderFrame, software, kSoftware)->Unit(benchmark::kMillisecond);

}  // namespace
