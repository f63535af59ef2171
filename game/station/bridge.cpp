/*
 * Draws a ship's current bridge screen into its frame's window and reacts to the mouse on that
 * screen's hot spots. Showing a screen loads the picture, runs the screen's set-up, cuts in the 3D
 * view with its mask and, for the ship's own screens, rebuilds the hot-spot regions. Each region
 * carries the ship as user data and the hot spot's index as its value, and the callback uses the
 * two to find the hot spot again. A release either switches to another screen of the ship, which
 * is then shown, or goes to the action hook. The ship shown last and the hook are the state kept
 * between calls.
 */
#include "game/station/bridge.h"

#include "engine/dirty.h"
#include "engine/viewport.h"
#include "game/base/bmp.h"
#include "game/base/driver.h"
#include "game/base/frame.h"
#include "game/script/dialog.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_draw.h"
#include "game/sound/mousemgr.h"
#include "game/sound/moviespr.h"
#include "game/station/station.h"
#include "game/ui/region.h"
#include "game/ui/uisound.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_region.h"
#include "zwk/color.h"
#include "zwk/debug.h"
#include "zwk/mouse.h"
#include "zwk/win.h"

#include <strings.h>
#include <vector>

namespace {

// Warp states during which the bridge's action hot spots do nothing.
constexpr uint32_t kBridgeWarpBusy = 0x800000u | 0x8000000u;


// Borrowed pointer, replaced on the next show and dropped by bridgeReset; it is not cleared here
// when the ship goes away.
Ship* g_shown = nullptr;
BridgeActionFn g_action = bridgeHotSpotAction;

BridgeScreen* current_screen(const Ship* ship)
{
    return ship != nullptr && ship->screenSet != nullptr ? static_cast<BridgeScreen*>(ship->screenSet->current)
                                                         : nullptr;
}

// The hot spot a region stands for: index of the current screen of the region's ship.
const BridgeHotSpot* hot_spot_of(Region* region, int index, Ship** ship)
{
    *ship = static_cast<Ship*>(regionGetUserData(region));
    // The index is looked up in the screen that is current now, which may differ from the one the
    // region was built for; hence the range check. The ship is stored before the checks, so a
    // non-null result implies a non-null ship.
    const BridgeScreen* screen = current_screen(*ship);
    if (screen == nullptr || index < 0 || index >= screen->hotSpotCount || screen->hotSpots == nullptr) {
        return nullptr;
    }
    return &screen->hotSpots[index];
}

// A screen of the ship's top frame by name, ignoring case.
bool names_screen(const Ship* ship, const char* name)
{
    const BridgeScreenSet* frame = ship->screenSet;
    for (int i = 0; frame != nullptr && i < frame->count; ++i) {
        const auto* screen = static_cast<const BridgeScreen*>(frame->screens[i]);
        if (screen != nullptr && strcasecmp(screen->name, name) == 0) {
            return true;
        }
    }
    return false;
}

// Scales from a 640-wide layout, rounding up: x 1 on an 800-wide screen is 1.25 and gives 2, while
// x 320 on 1024 gives exactly 512. At width 640 x is unchanged.
int scale_x(int x, int width)
{
    return (x * width + 639) / 640;
}

// The same rounding for a 480-high layout, so y 1 at height 600 gives 2.
int scale_y(int y, int height)
{
    return (y * height + 479) / 480;
}

// Stands in when the screen is null or its picture does not load: a blue fill crossed by two red
// diagonals, hard to overlook.
void draw_missing_picture()
{
    const int width = windowScreenWidth();
    const int height = windowScreenHeight();
    windowFill(0.0f, 0.0f, 1.0f);
    const int red = color_index_of_rgb555(31u << 10);
    const int id = windowGetCurrentId();
    win_draw_line(id, 0, 0, width - 1, height - 1, red);
    win_draw_line(id, width - 1, 0, 0, height - 1, red);
}

// Expects the target window to be current and its old regions gone. The callback and user data are
// attached by name, so they come after the region is finished.
void add_hot_spots(Ship* ship, const BridgeScreen* screen)
{
    const int width = windowScreenWidth();
    const int height = windowScreenHeight();
    for (int i = 0; i < screen->hotSpotCount && screen->hotSpots != nullptr; ++i) {
        const BridgeHotSpot& spot = screen->hotSpots[i];
        windowRegionStart(spot.pointCount);
        for (int p = 0; p < spot.pointCount && spot.points != nullptr; ++p) {
            // Points are stored flat as x, y pairs: point p is at 2p and 2p + 1.
            windowRegionAddPoint(scale_x(spot.points[2 * p], width), scale_y(spot.points[2 * p + 1], height), 0);
        }
        windowRegionSetName(spot.name);
        windowRegionEnd();
        windowRegionSetCallback(spot.name, bridgeHotSpotCallback, i);
        windowRegionSetUserData(spot.name, ship);
    }
}

}  // namespace

void bridgeScreenPrepare(BridgeScreen* screen)
{
    if (screen != nullptr) {
        shipBridgeScreenSetup(screen);
        return;
    }
    // The zero-sized view replaces the previous one, and no viewport stays current that could
    // still be drawn into.
    mainCreate3DView(0, 0, 0, 0);
    viewportSetCurrent(nullptr);
}

namespace {

// The picture that frames the 3D view (the parts of the bridge that stand in front of it), scaled
// to the view; a view without one, or whose picture does not load, has no mask.
void set_view_mask(Viewport* viewport, const char* file, int width, int height)
{
    int w = 0;
    int h = 0;
    uint8_t* picture = file != nullptr && file[0] != '\0' && width > 0 && height > 0
                           ? imageLoadRemapped(file, &w, &h)
                           : nullptr;
    if (picture == nullptr) {
        viewportSetMask(viewport, nullptr, 0, 0);
        return;
    }
    // A picture of exactly the view's size is used as it is; any other goes through a scaled copy.
    // Both buffers end with this function, so the viewport must not hold on to the pointer it is
    // given.
    if (w == width && h == height) {
        viewportSetMask(viewport, picture, w, h);
    } else {
        std::vector<uint8_t> scaled(static_cast<size_t>(width) * static_cast<size_t>(height));
        scaleBuffer(scaled.data(), width, height, picture, w, h);
        viewportSetMask(viewport, scaled.data(), width, height);
    }
    imageFree(picture);
}

}  // namespace

// The order matters: picture first, then the 3D view and its mask over it, then regions, and the
// finished rectangle is brought to the screen near the end. A ship without a screen set changes
// nothing, not even the ship remembered as shown.
void bridgeShowScreen(Ship* ship, const uint8_t* palette)
{
    if (ship == nullptr || ship->screenSet == nullptr) {
        return;
    }
    const BridgeScreenSet* frame = ship->screenSet;
    BridgeScreen* screen = current_screen(ship);
    // A frame without a window of its own has nowhere to draw: the window that happens to be
    // current belongs to someone else.
    if (frame->window < 0 || windowSelectIndex(frame->window) == 0) {
        // The ship still counts as shown although nothing was drawn.
        g_shown = ship;
        return;
    }
    const int fx = frame->rect[0];
    const int fy = frame->rect[1];
    const int fw = frame->rect[2];
    const int fh = frame->rect[3];

    int pictureWidth = 0;
    int pictureHeight = 0;
    uint8_t* picture = screen != nullptr ? imageLoad(screen->picture, &pictureWidth, &pictureHeight) : nullptr;
    bridgeScreenPrepare(screen);
    if (picture != nullptr) {
        windowBlitScaled(picture, pictureWidth, pictureHeight, fx, fy, fw, fh);
        imageFree(picture);
    } else {
        draw_missing_picture();
    }

    const int width = windowScreenWidth();
    const int height = windowScreenHeight();
    // The size tests also protect the divisions below.
    if (screen != nullptr && screen->view != nullptr && width > 0 && height > 0) {
        const BridgeView& view = *screen->view;
        // The view rectangle is given in full-screen pixels and shrinks with the frame. With a
        // 640-wide screen and a frame 320 wide at x 100, a view at x 160 and 320 wide lands at 100
        // + 320 * 160 / 640 = 180 and is 160 wide. Multiplying before dividing keeps the fraction
        // from being lost.
        const int vw = fw * view.w / width;
        const int vh = fh * view.h / height;
        mainCreate3DView(fx + fw * view.x / width, fy + fh * view.y / height, vw, vh);
        viewportSetCurrent(mainGet3DView());
        set_view_mask(mainGet3DView(), view.mask, vw, vh);
        cameraUpdateForShip(mainGet3DView(), ship);
    } else if (screen != nullptr) {
        // A screen without a 3D view must drop the one left by the previous screen. With no screen
        // at all, bridgeScreenPrepare has already done so.
        mainCreate3DView(0, 0, 0, 0);
        viewportSetCurrent(nullptr);
    }

    // Hot spots are rebuilt just for the ship's own frame; showing another frame leaves the
    // existing regions alone.
    if (frame == &ship->ownScreens) {
        windowRegionDelete(nullptr);
        if (screen != nullptr && screen->hotSpotCount > 0) {
            add_hot_spots(ship, screen);
            int mx = 0;
            int my = 0;
            mouse_get_position(&mx, &my);
            // The mouse may already rest on a new hot spot without moving, so the regions get its
            // position at once. If none takes it, the pointer returns to the default instead of
            // keeping the old screen's shape.
            if (windowRegionDispatch(windowGetCurrent(), mx, my, mouse_get_buttons()) == 0) {
                mouseSetFrame("default.mdf", 0);
            }
        }
    }

    g_shown = ship;
    if (palette != nullptr) {
        color_restore_palette();
    }
    viewportDrawMask();
    // The corners are inclusive, hence the -1: a frame 640 wide at x 0 ends at 639.
    windowDrawRect(fx, fy, fx + fw - 1, fy + fh - 1);
    mouseUpdatePointer();
    movieSpritesResetTiming();
    movieSpritesUpdate();
    movieSpritesRefresh();
    if (palette != nullptr) {
        color_set_palette(palette);
    }
}

void bridgeHotSpotCallback(Region* region, int index, int event)
{
    Ship* ship = nullptr;
    const BridgeHotSpot* spot = hot_spot_of(region, index, &ship);
    if (spot == nullptr) {
        return;
    }
    switch (event) {
    case kEventRelease:
        keyClearMenu();
        // Screen names win over actions: a target such as "Helm" opens a station only if the
        // ship's top frame has no screen of that name.
        if (names_screen(ship, spot->target)) {
            shipSelectScreen(ship, spot->target);
            shipShowBridgeScreen(ship, color_get_table_palette());
        } else if (g_action != nullptr) {
            g_action(region, index, kEventRelease);
        }
        break;
    case kEventEnter:
        if (spot->pointer[0] != '\0') {
            mouseSetFrame(spot->pointer, spot->pointerFrame);
        }
        break;
    case kEventLeave:
        // The pointer is reset only by a hot spot that changed it on entering.
        if (spot->pointer[0] != '\0') {
            mouseSetFrame("default.mdf", 0);
        }
        break;
    default:
        break;
    }
}

void bridgeHotSpotAction(Region* region, int index, int event)
{
    Ship* ship = nullptr;
    const BridgeHotSpot* spot = hot_spot_of(region, index, &ship);
    // The null test must come before the flags are read, since it is what guarantees a ship.
    // Switching between screens does not pass through here, so it still works in the busy warp
    // states.
    if (event != kEventRelease || spot == nullptr || (ship->flags & kBridgeWarpBusy) != 0) {
        return;
    }
    struct Station {
        const char* target;
        void (*enter)(Ship*);
    };
    // "Helm" opens the weapons station and "Navigation" the helm.
    static constexpr Station kStations[] = {
        {"Communications", stationEnterComm}, {"Damage", stationEnterDamage},
        {"Engineering", stationEnterEngineering}, {"Helm", stationEnterWeapons},
        {"Library", stationEnterLibrary},    {"Medical", stationEnterMedical},
        {"Navigation", stationEnterHelm},     {"Science", stationEnterScience},
        {"Security", stationEnterSecurity},
    };
    // Entering a station or the history can change the current window, so the caller's one is
    // selected again at the end.
    const int remembered = windowGetCurrent();
    if (strcasecmp(spot->target, "ExitGame") == 0) {
        mainQuit();
    } else if (strcasecmp(spot->target, "ExitMission") == 0) {
        keyCallExitProgram();
    } else if (strcasecmp(spot->target, "History") == 0) {
        uiPlayClickSound();
        historyScreen();
    } else {
        bool found = false;
        for (const Station& s : kStations) {
            if (strcasecmp(spot->target, s.target) == 0) {
                uiPlayClickSound();
                s.enter(ship);
                found = true;
                break;
            }
        }
        // A target that matches nothing is only logged, without a click sound.
        if (!found) {
            debug_print("No interface control function for %s\n", spot->target);
        }
    }
    windowSelectIndex(remembered);
}

void bridgeSetActionHook(BridgeActionFn hook)
{
    // Null puts the built-in action back, so the hook is never empty.
    g_action = hook != nullptr ? hook : bridgeHotSpotAction;
}

Ship* bridgeShownShip()
{
    return g_shown;
}

// Only forgets state: windows, regions and the 3D view are left as they are.
void bridgeReset()
{
    g_shown = nullptr;
    g_action = bridgeHotSpotAction;
}
