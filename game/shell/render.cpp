/*
 * Draws the 3D view once per call, as the flown world or as the streaks of warp travel, and puts
 * the page on the screen. Both frames follow one path: begin_3d opens the picture, the camera is
 * set, the scene is drawn and its device frame ended, flat overlays follow, and finish_page and
 * windows_over_view complete the page. g_render keeps what must outlive a frame: the screenshot
 * request and number, the two static phases, the pointer's countdown and the saved output hooks. A
 * requested screenshot is taken by mainRenderFrame only; the warp frame leaves it pending.
 */
#include "game/shell/render.h"

#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/dirty.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "engine/starfield.h"
#include "engine/viewport.h"
#include "engine/viewport_hud.h"
#include "game/station/hud.h"
#include "game/station/hud_timers.h"
#include "game/station/letterbox.h"
#include "game/qvnet/chat.h"
#include "game/scene/fire.h"
#include "game/scene/objmgr.h"
#include "game/base/bmp.h"
#include "game/shell/key.h"
#include "game/shell/main.h"
#include "game/base/random.h"
#include "game/shell/shipedit.h"
#include "game/base/tracked.h"
#include "game/shell/overlay.h"
#include "game/shell/view.h"
#include "game/ship/ship.h"
#include "game/ship/pointmgr.h"
#include "game/ship/pointmgr_zbuf.h"
#include "game/ship/phaser.h"
#include "game/ship/ship_draw.h"
#include "game/ship/shot.h"
#include "game/ship/special.h"
#include "game/ship/tractor.h"
#include "game/sound/mousemgr.h"
#include "game/sound/moviespr.h"
#include "game/space/atmosphere.h"
#include "game/space/belt.h"
#include "game/space/gascloud/gascloud.h"
#include "game/space/sky.h"
#include "game/space/starfield.h"
#include "game/space/warp.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/winmgr.h"
#include "zwk/color.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kShotWidth = 640;
constexpr int kShotHeight = 480;
constexpr float kStreakRange = 4096.0f;
constexpr float kStreakSpeed = 3200.0f;
constexpr float kStreakLength = 80.0f;
constexpr float kBrightnessPerUnit = 0.0050455727f;  // 31 / 6144

// The mouse position at the last look and the frames left before the resting pointer is hidden.
struct PointerWake {
    int frames_left = 0;
    int x = 0;
    int y = 0;
};

// mainResetRenderState assigns a fresh object, so a new field is reset along with the rest if it
// has a default value here.
struct RenderState {
    PointerWake pointer;
    bool screenshot_requested = false;
    int screenshot_number = 0;
    // Each kind of frame has its own phase, so drawing one does not advance the static of the
    // other.
    StaticPhase frame_static;
    StaticPhase warp_static;
    MainDrawHooks frame_hooks{};
};

RenderState g_render;

// The render device exists only in the 16-bit mode; in the 8-bit modes no device frame is
// opened, so the engine draws in software into the view's own buffer.
bool device_mode()
{
    return screen_get_bits() == 16;
}

// The 3D view's rectangle on the screen: its window's position plus the viewport's offset.
Rect32 view_screen_rect(const Viewport* view)
{
    Rect32 window{};
    const int id = windowGetId(mainGet3DViewWindow());
    // Without a window the origin is taken as 0, 0 and the result is the viewport's own offset and
    // size.
    if (id < 0 || win_get_rect(id, &window) != 0) {
        window = Rect32{0, 0, 0, 0};
    }
    return Rect32{window.left + view->x, window.top + view->y, window.left + view->x + view->width - 1,
                  window.top + view->y + view->height - 1};
}

// Hides the pointer before anything is drawn; windows_over_view decides at the end of the frame
// whether it comes back. The viewport must be current before the engine clears the background.
void begin_3d(Viewport* view)
{
    if (mouse_is_hidden() == 0) {
        mouseHide();
    }
    if (device_mode()) {
        d3d_BeginFrame();
    }
    viewportSetCurrent(view);
    enginePresent();
    engineClearBackground();
}

void atmosphere_view()
{
    const int kind = spaceGetAtmosphere();
    if (kind != 0) {
        spaceSetAtmosphereView(kind);
    }
}

// Draws nothing unless static is enabled and the player's ship has both sensors and a model. The
// phase and the random generator advance only when these tests pass.
void sensor_static(StaticPhase* phase)
{
    Ship* player = shipGetPlayer();
    if (shipSensorStaticEnabled() == 0 || player == nullptr || shipHasSensors(player) == 0 ||
        shipHasModel(shipGetModel(player)) == 0) {
        return;
    }
    const float level = mainStaticLevel(phase, randomNext());
    if (shipDrawSensorStatic(player, viewportGetBuffer(), viewportGetWidth(), viewportGetHeight(), viewportGetPitch(),
                             0, 16, level, 0) != 0) {
        // The static is written straight into the viewport's buffer, so the viewport is told of
        // the change only when something was drawn.
        viewportInvalidate();
    }
}

void overlays()
{
    keyDrawHelp();
    netChatDraw();
    netPingDraw();
    netPickListDraw();
    engineDrawBackground();
    bridgeInterfaceDraw();
    hudDrawOverlay();
    letterboxDraw();
}

// Letterbox mode: its fade quad, then the two bars in opaque black.
void letterbox()
{
    if (letterboxIsOn() == 0) {
        return;
    }
    HudPoint quad[kHudMaxPoints];
    int32_t count = 0;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float alpha = 0.0f;
    letterboxGetFade(quad, &count, &r, &g, &b, &alpha);
    if (count > 0) {
        hudPolygon(quad, count, r, g, b, alpha, 0);
    }
    for (int n = 1; n <= 2; ++n) {
        // The count still holds the last polygon's points; clearing it keeps a bar that yields
        // none from being drawn with old ones.
        count = 0;
        letterboxGetBar(n, quad, &count);
        if (count > 0) {
            hudPolygonOpaque(quad, count, 0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
}

void finish_page(const Rect32& rect)
{
    if (!device_mode()) {
        // The 8-bit picture is the view window's own buffer: its changed cells go to the screen.
        engineFlushViewport();
    }
    // The view's rectangle is marked first so that the fill after it covers only the rest of the
    // screen.
    screenMarkDrawn(&rect);
    screenFillUndrawn();
    d3d_EndFrameIfOpen();
}

// Situations in which the mouse is in use, so its pointer is shown without the resting countdown.
bool pointer_stays()
{
    return mainIsPaused() != 0 || (shipGetPlayer() != nullptr && stationScreenIsUp() != 0) || mainShipEditMode() != 0 ||
           mainMenuIsActive() != 0;
}

// Over the flown view the pointer stays out of sight until the mouse is used: a move or a button
// brings it back (so the buttons of windows over the view answer), and it goes again once the
// mouse has rested for a few seconds' frames.
void pointer_over_view()
{
    // 180 frames last 3 seconds at 60 frames a second, or 6 at 30.
    constexpr int kAwakeFrames = 180;
    PointerWake& wake = g_render.pointer;
    // begin_3d hid the pointer for the drawing, so a pointer that is still awake has to be shown
    // again in each frame.
    if (wake.frames_left > 0) {
        mouseShow();
    }
    if (mouse_is_hidden() != 0) {
        if (mouse_wake() == 0) {
            return;
        }
        wake.frames_left = kAwakeFrames;
    } else {
        mouse_poll();
    }
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    const int buttons = mouse_get_buttons();
    if (x != wake.x || y != wake.y || buttons != 0) {
        wake.frames_left = kAwakeFrames;
    }
    wake.x = x;
    wake.y = y;
    // The frame that saw the movement counts as the first: it leaves 179, and the 180th frame in a
    // row reaches 0 and hides the pointer.
    if (--wake.frames_left <= 0) {
        wake.frames_left = 0;
        mouseHide();
    }
}

// Managed windows over the view through the pass-throughs, then the pointer.
void windows_over_view(const Rect32& rect)
{
    // Saves the hooks in force and puts the pass-throughs in their place, which forward to the
    // saved set. The swap has to be undone before the next frame, or the pass-throughs would be
    // saved as the hooks and call themselves without end.
    g_render.frame_hooks = mainCurrentDrawHooks();
    mainUseDrawHooks({mainRenderPassC, mainRenderPassB,
                      g_render.frame_hooks.blit_transparent != nullptr ? mainRenderPassA : nullptr});
    windowDrawOver(mainGet3DViewWindow(), &rect);
    if (!pointer_stays()) {
        pointer_over_view();
    } else {
        mouseShow();
    }
    mainUseDrawHooks(g_render.frame_hooks);
    screenPresentPage();
}

// The request is dropped whether or not the file was written, so a failure is not tried again on
// each frame.
void take_pending_screenshot()
{
    if (!g_render.screenshot_requested) {
        return;
    }
    mainPauseGame(1);
    mainWriteScreenshot();
    g_render.screenshot_requested = false;
    mainPauseGame(0);
}

void draw_streaks()
{
    // Static only to keep 256 entries off the stack; mainWarpStreaks refills the whole array on
    // each call.
    static WarpStreak streaks[kWarpStreaks];
    mainWarpStreaks(mainGetWarpSeconds(), streaks);
    for (int i = 0; i < kWarpStreaks; ++i) {
        if (!streaks[i].drawn) {
            continue;
        }
        uint32_t colours[kWarpStreakLines];
        mainWarpStreakColours(streaks[i].brightness, colours);
        for (int line = 0; line < kWarpStreakLines; ++line) {
            // The five lines join end to end: a streak at z 1000 has lines from 1000 to 1080, 1080
            // to 1160 and so on up to 1400.
            const float z0 = streaks[i].z + kStreakLength * static_cast<float>(line);
            const Vec3 a{streaks[i].x, streaks[i].y, z0};
            const Vec3 b{streaks[i].x, streaks[i].y, z0 + kStreakLength};
            polyDrawLine3D(a, b, color_index_of_rgb555(colours[line]));
        }
    }
}

// Everything of the 3D view from the atmosphere to the sensor static.
void draw_world()
{
    atmosphere_view();
    movieSpritesUpdate();
    Ship* player = shipGetPlayer();
    if (player != nullptr) {
        hudSwitchRace(player);
    }
    nebulaRenderFog();
    d3d_FlushExecuteBuffer();

    // Mode 6 applies to the dust and stars alone; the earlier mode is put back before the ships
    // are drawn.
    const int mode = polyGetRenderMode();
    polySetRenderMode(6);
    spaceDrawDust(player);
    starsDraw();
    showStarfield(viewportGetCurrent());
    polySetRenderMode(mode);

    shipDrawAll();
    beltsUpdateAll();
    atmospheresDrawAll();
    objmgrDrawAll();
    fireDrawExplosions();
    // The flashes come in two passes, this one before the scene is rendered and the other after
    // the device frame has ended.
    warpDrawFlashes(0);
    specialObjectsDrawAll();
    phaserDrawAll();
    shotDrawAll();
    tractorDrawAll();
    hudPolygonPass();
    letterbox();

    engineRenderScene();
    // Particles, belt particles and gas clouds come after the scene but still need the open device
    // frame.
    particleDrawAll();
    beltsDrawParticles();
    gascloudDraw();
    d3d_EndFrame();
    warpDrawFlashes(1);
    // Works on the finished picture in the viewport's buffer, so it waits until the device frame
    // is ended.
    sensor_static(&g_render.frame_static);
    hudDrawStatic();
}

}  // namespace

// Adds up to 0.15 of noise to a base of 0.25 and the phase, so r from 0 to 32767 gives 0.25 to
// 0.65. For example r 16384 with phase 0.1 gives about 0.075 + 0.1 + 0.25 = 0.425.
float mainStaticLevel(StaticPhase* state, int r)
{
    float level = static_cast<float>(r) * 4.5777765e-6f + state->phase + 0.25f;
    state->phase += state->step;
    // The phase swings between 0 and 0.25 and turns at each end. The first climb at 0.0025 takes
    // about 100 calls; later legs at 0.005 take about 50.
    if (state->phase >= 0.25f) {
        state->phase = 0.25f;
        state->step = -0.005f;
    } else if (state->phase <= 0.0f) {
        state->phase = 0.0f;
        state->step = 0.005f;
    }
    return level < 0.0f ? 0.0f : level;
}

int mainWarpStreaks(float warp_seconds, WarpStreak out[kWarpStreaks])
{
    // The fixed seed repeats the same draws each frame, so only warp_seconds moves the streaks.
    // The order of the three draws per streak is part of the pattern: changing it rearranges the
    // whole field.
    randomSetSeed(1);
    int count = 0;
    for (int i = 0; i < kWarpStreaks; ++i) {
        const float x = randomFloat(kStreakRange) - 2048.0f;
        const float y = randomFloat(kStreakRange) - 2048.0f;
        const float z0 = randomFloat(kStreakRange) - warp_seconds * kStreakSpeed;
        // std::fmod keeps the sign of a negative z0, and adding the range brings the result above
        // 0. A draw of 1000 after 2 seconds gives 1000 - 6400 = -5400, remainder -1304, so z is
        // 2792.
        const float z = std::fmod(z0, kStreakRange) + kStreakRange;
        // Brightness falls with distance: z 2792 gives c 14 and b 17. From z 6144 on c is held at
        // 31 and b is 0; a streak is drawn while z is below about 5549.
        const int c = std::min(static_cast<int>(z * kBrightnessPerUnit), 31);
        const int b = 31 - c;
        out[i] = WarpStreak{x, y, z, b, b >= 4};
        count += b >= 4 ? 1 : 0;
    }
    return count;
}

// Runs from red through half red and green, green, and half green and blue to blue, with 5 bits
// per channel. A brightness of 31 gives 0x7C00, 0x3DE0, 0x03E0, 0x01EF and 0x001F.
void mainWarpStreakColours(int b, uint32_t out[kWarpStreakLines])
{
    const uint32_t full = static_cast<uint32_t>(b);
    const uint32_t half = full / 2;
    out[0] = full << 10;
    out[1] = half << 10 | half << 5;
    out[2] = full << 5;
    out[3] = half << 5 | half;
    out[4] = full;
}

// With rendering off or no view, only the ship, belt, cloud, interface and movie calls run and no
// page is presented. The frame is counted and the edit panel kept up to date in both cases.
void mainRenderFrame()
{
    nebulaSelect();
    Viewport* view = mainGet3DView();
    if (polyIsRenderingOn() == 0 || view == nullptr) {
        gascloudDraw();
        shipDrawAll();
        beltsUpdateAll();
        bridgeInterfaceDraw();
        movieSpritesUpdate();
    } else {
        begin_3d(view);
        polySetupCamera();
        // Until the Z-buffer table is measured a frame shows only its test triangles.
        const bool calibrating = zbufCalibrationDraw() != 0;
        if (calibrating) {
            engineRenderScene();
            d3d_EndFrame();
        } else {
            draw_world();
        }
        const Rect32 rect = view_screen_rect(view);
        if (!calibrating) {
            overlays();
            movieSpritesDraw(&rect);
        }
        // Runs in calibration frames too, so the text queue is emptied there as well.
        textOverlayDraw();
        movieSpritesRefresh();
        finish_page(rect);
        // Taken after the page is finished but before the managed windows are laid over it, so
        // those windows are not in the picture.
        take_pending_screenshot();
        if (calibrating) {
            zbufCalibrationRecord();
        }
        windows_over_view(rect);
    }
    mainCountFrame();
    // Outside ship-edit mode a null ship is passed, which closes the panel.
    mainEditPanelUpdate(mainShipEditMode() != 0 ? mainGetEditedShip() : nullptr);
}

// A shorter frame than mainRenderFrame: queued overlay texts are not drawn and stay queued until a
// normal frame.
void mainRenderWarpFrame()
{
    nebulaSelect();
    Viewport* view = mainGet3DView();
    if (polyIsRenderingOn() == 0 || view == nullptr) {
        movieSpritesUpdate();
        mainCountFrame();
        return;
    }
    begin_3d(view);
    Object3D* last = sceneGetLastObject();
    // The streaks lie around the origin, so the scene's last object is moved there and turned
    // straight before the camera is set up. Its old place is not restored here.
    if (last != nullptr) {
        objSetPosition(last, 0.0f, 0.0f, 0.0f);
        objSetOrientation(last, 0.0f, 0.0f, 0.0f);
    }
    polySetupCamera();
    atmosphere_view();
    draw_streaks();
    engineRenderScene();
    d3d_EndFrame();
    sensor_static(&g_render.warp_static);
    engineDrawBackground();
    bridgeInterfaceDraw();
    const Rect32 rect = view_screen_rect(view);
    movieSpritesDraw(&rect);
    movieSpritesRefresh();
    finish_page(rect);
    windows_over_view(rect);
    mainCountFrame();
}

// Forwards to the hook saved by windows_over_view and answers 0 when there is none; the other two
// pass-throughs work in the same way.
int mainRenderPassC(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width, int height,
                    int screen_x, int screen_y)
{
    const auto hook = g_render.frame_hooks.window_blit;
    return hook != nullptr ? hook(src, src_pitch, src_height, src_x, src_y, width, height, screen_x, screen_y) : 0;
}

int mainRenderPassB(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width, int height,
                    int screen_x, int screen_y)
{
    const auto hook = g_render.frame_hooks.blit;
    return hook != nullptr ? hook(src, src_pitch, src_height, src_x, src_y, width, height, screen_x, screen_y) : 0;
}

int mainRenderPassA(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width, int height,
                    int screen_x, int screen_y, int key)
{
    const auto hook = g_render.frame_hooks.blit_transparent;
    return hook != nullptr ? hook(src, src_pitch, src_height, src_x, src_y, width, height, screen_x, screen_y, key) : 0;
}

void mainRequestScreenshot()
{
    g_render.screenshot_requested = true;
}

int mainScreenshotRequested()
{
    return g_render.screenshot_requested ? 1 : 0;
}

int mainScreenshotNumber()
{
    return g_render.screenshot_number;
}

int mainWriteScreenshot()
{
    char name[32];
    // The number goes up before the buffer is locked, so a failed attempt uses one up and leaves a
    // gap in the file names.
    std::snprintf(name, sizeof name, "scrn%d.bmp", g_render.screenshot_number++);
    int32_t rs = 0, rm = 0, gs = 0, gm = 0, bs = 0, bm = 0, as = 0, am = 0;
    d3d_GetPixelFormat(-1, &rs, &rm, &gs, &gm, &bs, &bm, &as, &am);
    // The back buffer is the render device's, which exists only in the 16-bit mode.
    if (!device_mode() || d3d_LockBuffer(0) == 0 || g_lockedBuffer.colour == nullptr) {
        std::printf("Unable to lock buffer.\n");
        return 0;
    }
    // A smaller back buffer gives a smaller picture rather than a read past its end.
    const int width = std::min(kShotWidth, g_lockedBuffer.colour_desc.width);
    const int height = std::min(kShotHeight, g_lockedBuffer.colour_desc.height);
    // Each channel's mask goes before its shift here, the reverse of the order in which
    // d3d_GetPixelFormat fills them.
    const int written = bmpWrite(name, width, height, g_lockedBuffer.colour_pitch,
                                 reinterpret_cast<const uint16_t*>(g_lockedBuffer.colour), rm, rs, gm, gs, bm, bs);
    d3d_UnlockBuffer();
    return written;
}

void mainResetRenderState()
{
    g_render = RenderState{};
}
