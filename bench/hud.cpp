// The in-flight HUD's share of a 640 x 480 16-bit frame through the render device:
// - BM_HudFrame: the race check, the layout's polygon pass (13 elements; the 64 polygons of the
//   shown ones queued, half of them textured) drawn by the device with the rest of the render
//   frame, 40 RLE pictures through entry-colour ramps and the message box; timed against the same
//   empty frame without the HUD.
// - BM_HudStatic/8: the full-view static at strength 8 (its flicker included).
// frame_fraction is the HUD's time per frame over 1/60 s on one core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <ctime>
#include <unistd.h>
#include <vector>

#include "engine/blit.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "engine/viewport_hud.h"
#include "game/base/fontmgr.h"
#include "game/shell/render.h"
#include "game/shell/view.h"
#include "game/ship/bridge_screen.h"
#include "game/ship/ship.h"
#include "game/station/hud.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_layout.h"
#include "game/station/hud_timers.h"
#include "game/ui/window.h"
#include "tests/support/block_font.h"
#include "tests/support/sized_texture.h"
#include "tools/aafwrite.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/font.h"
#include "zwk/screen.h"
#include "zwk/win.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kPictures = 40;
// Elements shown with a ship target, no open menu, radar mode 0 and a message up.
constexpr int kShownElements[] = {0, 1, 3, 5, 8, 11, 12};

// The calling thread's processor time: other work on a shared machine does not count.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// 64 quads over the shown elements, every second one textured.
std::string layoutText()
{
    std::string text = "hudBkgColor = 20 40 60 0.6\nhudTextureSettings = 255 255 255 0.7\n"
                       "hudEntryColor = 7 224 103 40 1.0\n";
    int made = 0;
    char line[128];
    for (int i = 0; made < kHudMaxPolygons; ++i) {
        const int element = kShownElements[i % 7];
        const int polygon = i / 7;
        // Panels of 48 x 24 along the screen's edges, as a HUD lays them out.
        const int x = (made % 8) * 80 + 8;
        const int y = (made / 8) < 4 ? (made / 8) * 28 : 480 - (8 - made / 8) * 28;
        const int corners[4][2] = {{x, y}, {x + 48, y}, {x + 48, y + 24}, {x, y + 24}};
        for (const auto& c : corners) {
            std::snprintf(line, sizeof line, "%s = %d %d %d\n", hudElementKey(element), polygon, c[0], c[1]);
            text += line;
        }
        if (made % 2 == 0) {
            std::snprintf(line, sizeof line, "%sTexture = %d hudpanel_32x32 0\n", hudElementKey(element), polygon);
            text += line;
        }
        ++made;
    }
    return text;
}

struct Stage {
    std::string old;
    Viewport* view = nullptr;
    Object3D* camera = nullptr;
    Ship* player = nullptr;
    Ship* target = nullptr;
    bool ok = false;
};

Stage openStage(benchmark::State& state, const char* name)
{
    Stage s;
    const std::string dir = std::filesystem::temp_directory_path().string() + "/" + name;
    std::filesystem::create_directories(dir);
    s.old = std::filesystem::current_path().string();
    if (chdir(dir.c_str()) != 0) {
        state.SkipWithError("no scratch folder");
        return s;
    }
    testfont::writeBlockFont(dir + "/font0.fon");
    aaf::Font face;
    face.ascent = 7;
    face.spacing = 1;
    face.spaceWidth = 5;
    for (int c = 33; c < 127; ++c) {
        face.glyphs[c].width = 5;
        face.glyphs[c].height = 7;
        face.glyphs[c].levels.assign(35, 7);
    }
    aaf::write_file(dir + "/font10.aaf", aaf::encode(face));
    db_open_database(nullptr, nullptr, (dir + "/").c_str(), 0);
    mathInitTables();
    lightInit();
    polyInit();
    win_set_title("hud bench");
    if (win_system_init(screen_start_640x480x16, 0) != 0) {
        state.SkipWithError("no screen mode");
        return s;
    }
    if (fontInit() == 0) {
        font_register_manager(fontManager());
        font_select(110);
    }
    fontUseRenderTarget();
    engineSetAlphaImageLoader(testtexture::sizedLoader);
    const int slot = windowCreate("fullscreen", 0, 0, 640, 480, 0, 0);
    windowSelectIndex(slot);
    mainSaveDrawHooks();
    mainSetViewRect(0, 0, 640, 480);
    s.view = mainAttach3DView(slot, 0, 0, 640, 480);
    s.camera = objNew();
    viewportSetCamera(s.view, s.camera);
    polySetRenderMode(6);
    s.player = shipNew();
    s.target = shipNew();
    s.player->race = hudCurrentRace();
    s.player->targetKind = 1;
    s.player->targetShip = s.target;
    s.player->target = s.target;
    shipDefineScreen(s.player, "Fullview", nullptr);
    shipSetPlayer(s.player);
    shipSetDisplayFlags(0xFFFFFFFFu);
    mainRenderFrame();  // the first frame opens the device's buffers
    s.ok = true;
    return s;
}

void closeStage(benchmark::State& state, Stage& s)
{
    hudMessagesFree();
    hudLayoutClear();
    shipSetPlayer(nullptr);
    shipFreeAll();
    shipReleaseFreed();
    mainResetViewState();
    objFree(s.camera);
    windowDeleteAll();
    fontShutdown();
    win_system_exit();
    polyExit();
    lightShutdown();
    font_reset();
    color_reset();
    db_shutdown();
    if (chdir(s.old.c_str()) != 0) {
        state.SkipWithError("cannot go back");
    }
}

void BM_HudFrame(benchmark::State& state)
{
    Stage s = openStage(state, "bench_hud_frame");
    if (!s.ok) {
        return;
    }
    const std::string layout = layoutText();
    hudLayoutReadText(layout.data(), layout.size());
    std::vector<uint8_t> image(24 * 24);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const int dx = x - 12;
            const int dy = y - 12;
            image[static_cast<size_t>(y * 24 + x)] = dx * dx + dy * dy < 120 ? static_cast<uint8_t>(60 + 8 * x) : 0;
        }
    }
    uint8_t* picture = rleEncodeMask(image.data(), 24, 24);
    hudMessageAdd("Helm", "Holding station by the beacon; the gate reads clear on every band we have.", -1.0f, 1);

    // Each iteration draws the frame without the HUD (every display switch off) and with it; the
    // difference in thread time is the HUD's.
    double base = 0.0;
    double with = 0.0;
    for (auto _ : state) {
        shipSetDisplayFlags(0);
        double t0 = threadSeconds();
        mainRenderFrame();
        base += threadSeconds() - t0;
        shipSetDisplayFlags(0xFFFFFFFFu);
        t0 = threadSeconds();
        mainRenderFrame();
        for (int i = 0; i < kPictures; ++i) {
            hudDrawPicture(picture, 24, 24, 20 + (i % 10) * 60, 100 + (i / 10) * 60, 7);
        }
        with += threadSeconds() - t0;
    }
    const double frames = static_cast<double>(state.iterations());
    int queued = 0;
    int textured = 0;
    for (int e = 0; e < kHudElements; ++e) {
        if (hudElementVisible(e) == 0) {
            continue;
        }
        for (int p = 0; p < hudLayoutPolygonCount(e); ++p) {
            ++queued;
            textured += hudLayoutTexture(e, p)->handle != 0 ? 1 : 0;
        }
    }
    state.counters["polygons"] = queued;
    state.counters["textured"] = textured;
    state.counters["base_ms"] = base / frames * 1000.0;
    state.counters["hud_ms"] = (with - base) / frames * 1000.0;
    state.counters["frame_fraction"] = (with - base) / frames / kFrame;
    rleFree(picture);
    closeStage(state, s);
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMillisecond);

void BM_HudStatic(benchmark::State& state)
{
    Stage s = openStage(state, "bench_hud_static");
    if (!s.ok) {
        return;
    }
    hudSetStaticLevel(static_cast<float>(state.range(0)) / 8.0f);
    double seconds = 0.0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        hudDrawStatic();
        seconds += threadSeconds() - t0;
    }
    hudSetStaticLevel(0.0f);
    state.counters["frame_fraction"] = seconds / static_cast<double>(state.iterations()) / kFrame;
    closeStage(state, s);
}
BENCHMARK(BM_HudStatic)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
