/*
 * Loads, places, draws and releases the displays of a bridge screen. shipEnterScreen fits each
 * region into the current window and loads its pictures, shipDrawInterface then locks the back
 * buffer and draws every region whose current mode is among the display flags, and shipLeaveScreen
 * gives the loaded data back. The radar displays all read the shared blip list, whose positions
 * are relative to the player's ship, and differ in how they project it. Bridge movies run beside
 * this in a loop of their own: the end of one queues a timed event that starts the next.
 */
#include "game/ship/bridge_interface.h"

#include "game/base/bmp.h"
#include "game/base/clock.h"
#include "game/base/datafile.h"
#include "game/base/eventq.h"
#include "game/base/flic.h"
#include "game/base/random.h"
#include "game/ship/resource.h"
#include "game/sound/moviespr.h"
#include "game/space/galaxy.h"
#include "game/space/sky.h"
#include "game/station/hud_pictures.h"
#include "game/station/gauge.h"
#include "game/ui/options.h"
#include "game/ui/window.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/debug.h"
#include "game/ship/ship.h"
#include "game/ship/ship_camera.h"
#include "game/ship/ship_draw.h"
#include "game/ship/ship_draw_levels.h"
#include "game/ship/ship_player.h"
#include "game/ship/ship_repair.h"
#include "game/station/hud_clock.h"
#include "game/station/hud_draw.h"
#include "game/station/hud_readings.h"
#include "game/station/hud_timers.h"
#include "game/station/hudtarget.h"
#include "game/station/station.h"
#include "game/station/verbal.h"
#include "zwk/font.h"

#include "engine/object.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "engine/viewport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// One bit per display. A region's validModes is a set of these bits, the display flags are
// another, and drawRegion compares currentMode as a whole value, so a current mode should hold a
// single bit.
constexpr uint32_t kModeRadar = 0x1;
constexpr uint32_t kModeVerbalBar = 0x2000;
constexpr uint32_t kModeVerbalLines = 0x4000;
constexpr uint32_t kModeRearRadar = 0x8000;
constexpr uint32_t kModeImpulse = 0x10000;
constexpr uint32_t kModeOwnIcon = 0x20000;
constexpr uint32_t kModeTargetIcon = 0x40000;
constexpr uint32_t kModePip = 0x80000;
constexpr uint32_t kModePipLarge = 0x100000;
constexpr uint32_t kModeReticle = 0x200000;
constexpr uint32_t kModeBorder = 0x400000;
constexpr uint32_t kModeGunneryRadar = 0x800000;
constexpr uint32_t kModeMessages = 0x1000000;
constexpr uint32_t kModeMultiDisplay = 0x2000000;

// The scanRange setting at which the radar region shows the system mini map instead of blips.
constexpr int kFarRange = 4;
// Two flag bits; either one set keeps a part from being marked.
constexpr uint32_t kHiddenPart = 0x28;
// Smallest side of a subtarget box in pixels, however far away the part is.
constexpr int kMarkerSize = 10;
constexpr int kBoreSight = 1;
constexpr int kRadarSlot = 7;
constexpr int kGunneryBoxSlot = 30;
constexpr double kPi = 3.14159265358979323846;
constexpr int kRangeFont = 113;
// Indexed by scanRange. The far range leaves the scope code before the lookup, and a value outside
// 0 to 3 falls back to entry 2.
constexpr char kRangeLetters[][3] = {"PB", "S", "M", "L", "X"};

// The lowest bit of the valid modes (packed parameters included, as the screen file sets them).
int32_t firstMode(uint32_t valid)
{
    // Adding one to the complement keeps just the lowest set bit: 0x6000 gives 0x2000. An empty
    // set gives 0.
    return static_cast<int32_t>(valid & (~valid + 1));
}

void drawPicture(int picture, int x, int y)
{
    hudDrawPictureSlot(picture, x, y, kRadarSlot);
}

// The centre is plotted at full strength and the four neighbours at about half. The plan view
// leaves the arms off for a blip below the ship's plane.
void plotCross(int x, int y, int colour, bool arms)
{
    hudPlot(x, y, colour, 255);
    if (arms) {
        hudPlot(x - 1, y, colour, 127);
        hudPlot(x + 1, y, colour, 127);
        hudPlot(x, y - 1, colour, 127);
        hudPlot(x, y + 1, colour, 127);
    }
}

// Style 0: a blip on a stalk from the ship's plane, in the region's own rectangle.
void drawScopeBlips(const InterfaceRegion* region, double range)
{
    const int w = region->w;
    const int h = region->h;
    const ShipBlip* blips = shipBlips();
    for (int i = 0; i < shipBlipCount(); ++i) {
        const ShipBlip& b = blips[i];
        const double px = b.position[0];
        const double py = b.position[1];
        const double pz = b.position[2];
        const bool inside = std::fabs(px) <= range && std::fabs(py) <= range && std::fabs(pz) <= range;
        // A blip outside the range cube is dropped unless its size is 1000 or more; such a large
        // one may still show if its column and row pass the margin test below.
        if ((!inside && b.size < 1000.0f) || b.colour == 0) {
            continue;
        }
        // The ship sits at the middle and the region spans twice the range. With w 200, h 100 and
        // range 1000, a blip at (500, 200, 500) gets column 150, foot row 25 and tip row 15, so
        // its stalk covers rows 15 to 25.
        const int c = static_cast<int>(w * px / (2.0 * range) + w / 2);
        const int r0 = static_cast<int>(h / 2 - h * pz / (2.0 * range));
        int r1 = static_cast<int>(r0 - h * py / (2.0 * range));
        // The tip alone is held to the region's rows; the foot has to pass the stricter margin
        // test that follows.
        r1 = r1 < 0 ? 0 : r1 > h - 1 ? h - 1 : r1;
        // The foot must keep 20 pixels clear of each edge, which also leaves room for the extra
        // pixel beside the tip.
        if (!(c > 19 && c < w - 20 && r0 > 19 && r0 < h - 20)) {
            continue;
        }
        const bool above = py >= 0.0;
        const int top = r0 < r1 ? r0 : r1;
        const int bottom = r0 < r1 ? r1 : r0;
        for (int row = top; row <= bottom; ++row) {
            hudPlot(region->x + c, region->y + row, b.colour, above ? 255 : 127);
        }
        hudPlot(region->x + c, region->y + r1, b.colour, 255);
        // A second pixel at the tip points right for a blip above the plane and left for one below
        // it, so the side can be read from the shape as well as from the strength.
        hudPlot(region->x + c + (above ? 1 : -1), region->y + r1, b.colour, 255);
    }
}

// How far the blip lies from the player's ship.
double blipDistance(const ShipBlip& b)
{
    const double px = b.position[0];
    const double py = b.position[1];
    const double pz = b.position[2];
    return std::sqrt(px * px + py * py + pz * pz);
}

// Style 2: the plan view, blips above the plane with their four neighbours.
void drawPlanBlips(int x, int y, double range)
{
    const ShipBlip* blips = shipBlips();
    for (int i = 0; i < shipBlipCount(); ++i) {
        const ShipBlip& b = blips[i];
        // Height counts towards the distance although the plan view does not show it, so a blip
        // high overhead can drop out while its plan position is still close to the centre.
        if (blipDistance(b) >= range || b.colour == 0) {
            continue;
        }
        // The disc is centred at (115, 57) with a radius of 41 pixels. At range 1000 a blip with x
        // 500 and z 500 lands 20 pixels right of the centre and 20 above it.
        plotCross(x + 115 + static_cast<int>(41.0 * b.position[0] / range),
                  y + 57 - static_cast<int>(41.0 * b.position[2] / range), b.colour, b.position[1] >= 0.0f);
    }
}

bool gunneryView(const Ship* ship)
{
    return (ship->flags2 & kShip2GunneryView) != 0;
}

// The mounts of one arc centred on column cx.
void drawArcMounts(const Ship* ship, int cx, int y, int arc)
{
    // Half the row's own width is taken off, so the mounts stay centred however many the arc has.
    hudDrawMountRow(ship, cx - hudMountRowWidth(ship, arc) / 2, y, arc);
}

// The gunnery radar: every blip in range by bearing (columns, aft at both edges) and elevation
// (rows), the frame, the view's box where the turret looks (wrapping across the side edges) and
// the mounts of each arc under the bearing it covers.
void drawGunneryRadar(Ship* player, const InterfaceRegion* region)
{
    const int x = region->x;
    const int y = region->y;
    const int w = region->w;
    const int h = region->h;
    // Leaves 21 columns free on each side; four rows are kept free at top and bottom in the same
    // way further down.
    const int span = w - 42;
    // A region this small has no room for the strip, and a span of zero would break the remainder
    // taken in the column calculation.
    if (span <= 0 || h <= 8) {
        return;
    }
    const double range = shipGetScanRange(player);
    const ShipBlip* blips = shipBlips();
    for (int i = 0; i < shipBlipCount(); ++i) {
        const ShipBlip& b = blips[i];
        const double d = blipDistance(b);
        if (d >= range || b.colour == 0) {
            continue;
        }
        // The sign is turned round so that a blip above the ship gets a smaller row. A blip
        // exactly at the ship has no direction and is given elevation 0.
        const double elevation = d > 0.0 ? std::asin(-double(b.position[1]) / d) : 0.0;
        // Zero is dead ahead and plus or minus pi is astern. With w 230 the span is 188, so a blip
        // ahead lands on x + 115 and one at a quarter turn on x + 162.
        const double bearing = std::atan2(double(b.position[0]), double(b.position[2]));
        // As fractions of the turn first, so that the cardinal bearings land on whole columns.
        const int c = static_cast<int>((bearing / (2.0 * kPi) + 0.5) * span) + x + 21;
        // Half a turn of elevation covers h - 8 rows. With h 114 a level blip lands on y + 57, and
        // one 45 degrees up on y + 30.
        const int r = static_cast<int>((elevation / kPi + 0.5) * (h - 8)) + y + 4;
        plotCross(c, r, b.colour, true);
    }
    // Put on after the blips and before the view's box, so the box is plotted over the frame.
    drawPicture(27, x, y);

    double turn = std::fmod(double(player->viewAngles[0]) / (2.0 * kPi) + 0.5, 1.0);
    // fmod keeps the sign of its argument, so a negative turn is lifted into 0 to 1: a view angle
    // of -1.5 pi gives -0.25 and then 0.75.
    turn = turn < 0.0 ? turn + 1.0 : turn;
    const int cx = static_cast<int>(turn * span);
    // A view angle of 0 is the middle row, and a positive one moves the box down.
    const int cy = y + 4 + (h - 8) / 2 + static_cast<int>(double(player->viewAngles[1]) * (h - 8) / kPi);
    // Columns run over the bearing strip from x + 21; a column past either edge comes back in
    // from the other.
    const auto column = [&](int offset) { return x + 21 + ((cx + offset) % span + span) % span; };
    // The outline is 59 columns by 19 rows around the view direction. Every point goes through
    // column(), so a box at one side edge continues at the other.
    for (int dx = -29; dx <= 29; ++dx) {
        hudPlot(column(dx), cy - 9, kGunneryBoxSlot, 255);
        hudPlot(column(dx), cy + 9, kGunneryBoxSlot, 255);
    }
    for (int dy = -9; dy <= 9; ++dy) {
        hudPlot(column(-29), cy + dy, kGunneryBoxSlot, 255);
        hudPlot(column(29), cy + dy, kGunneryBoxSlot, 255);
    }
    // A five-pixel cross marks the exact view direction inside the box.
    for (int d = -2; d <= 2; ++d) {
        hudPlot(column(d), cy, kGunneryBoxSlot, 255);
        hudPlot(column(0), cy + d, kGunneryBoxSlot, 255);
    }

    // The mount rows start one pixel below the region, outside its own rectangle.
    const int below = y + h + 1;
    drawArcMounts(player, x + w / 2, below, 0);
    drawArcMounts(player, x + w / 4, below, 2);
    drawArcMounts(player, x + 3 * w / 4, below, 3);
    // Astern lies at both ends of the bearing strip, so arc 1 is drawn twice: with w 230, around
    // columns 14 and 215.
    drawArcMounts(player, x + w / 16, below, 1);
    drawArcMounts(player, x + 15 * w / 16, below, 1);
}

// A box on every visible part of the player's subtarget system on the target ship.
void drawSubtargetMarkers(const Ship* player)
{
    const Ship* target = player->targetKind == 1 ? player->targetShip : nullptr;
    // The subtarget pointer may be read as a Resource just when subtargetKind is 1, so the kind is
    // tested before the cast.
    const auto* system = player->subtargetKind == 1 ? static_cast<const Resource*>(player->subtarget) : nullptr;
    if (target == nullptr || target->model == nullptr || system == nullptr || system->objs == nullptr) {
        return;
    }
    for (int i = 0; i < system->numObjs; ++i) {
        Object3D* part = system->objs[i];
        if (part != nullptr && (part->flags & kHiddenPart) == 0) {
            shipDrawTargetMarker(part, Vec3{0.0f, 0.0f, 0.0f}, target->model, kMarkerSize);
        }
    }
}

// Draws one region according to its current mode. The gunnery view swaps displays: while it is on,
// the radar, rear radar and target picture draw nothing and the gunnery radar takes their turn.
// The shown flags matter here for the picture-in-picture choice, since the caller has already
// tested the current mode against them.
void drawRegion(Ship* player, InterfaceRegion* region, uint32_t shown)
{
    const int x = region->x;
    const int y = region->y;
    const bool farRange = player->scanRange == kFarRange;
    const bool target = player->targetKind != 0 && player->targetShip != nullptr;
    switch (static_cast<uint32_t>(region->currentMode)) {
    case kModeRadar:
        if (!gunneryView(player)) {
            shipDrawRadarScope(region);
        }
        break;
    case kModeRearRadar:
        // The rear radar belongs to style 1, whose main scope shows just the half ahead; the other
        // styles plot blips from both halves in one display. At far range the main region holds
        // the mini map and this one stays empty.
        if (player->radarStyle == kBoreSight && !farRange && !gunneryView(player)) {
            drawPicture(15, x, y);
            if (hudScannersBlind(player) != 0) {
                hudDrawPictureStatic(1, x, y, 0.5f);
            } else {
                shipDrawHemisphereBlips(x, y, 57, 57, 41, 2);
            }
        }
        break;
    case kModeOwnIcon:
        hudDrawTargetInfo(player, nullptr, x, y, region->w, region->h, 0);
        break;
    case kModeTargetIcon:
        // The result of the drawing becomes the dirty mark, which shipDrawInterface has reset just
        // before.
        region->dirty = static_cast<int16_t>(hudDrawTargetInfo(player, nullptr, x, y, region->w, region->h, 1));
        break;
    case kModePip:
    case kModePipLarge: {
        // A picture-in-picture region shows the box the radar settings call for when it may take
        // that mode, as the target picture box finds it.
        const bool large = player->radarStyle != kBoreSight || farRange;
        // The box to draw follows the radar settings and not the region's current mode, so a
        // region in either mode can show either size. The mode wanted must be in both validModes
        // and the display flags.
        const uint32_t want = large ? kModePipLarge : kModePip;
        if (target && !gunneryView(player) && (region->validModes & want) != 0 && (shown & want) != 0) {
            hudDrawPip(player, x, y, large ? 18 : 49, large ? 3 : 4);
            // The box the target is drawn into gets its corner marks.
            int box[4] = {0, 0, 0, 0};
            hudGetPipBox(&box[0], &box[1], &box[2], &box[3]);
            // An empty box means there is no target picture to put corner marks on.
            if (box[2] > 0 && box[3] > 0) {
                hudDrawCornerBrackets(box[0], box[1], box[0] + box[2] - 1, box[1] + box[3] - 1);
            }
        }
        break;
    }
    case kModeBorder:
        drawPicture(26, x, y);
        break;
    case kModeReticle:
        hudDrawTargetReticle(player, x, y);
        drawSubtargetMarkers(player);
        break;
    case kModeMultiDisplay:
        hudDrawMissionClock(player, x, y);
        break;
    case kModeGunneryRadar:
        // Counterpart of the test in the radar case, so that the two never draw in the same pass.
        if (gunneryView(player)) {
            drawGunneryRadar(player, region);
        }
        break;
    case kModeImpulse:
        // The impulse display's region handler; the display itself draws nothing here.
        hudDrawNothing(player, nullptr, x, y, region->w, region->h);
        break;
    case kModeMessages:
        // The developer's message lines, while the cheat menu is shown.
        if (cheatMenuIsShown() != 0) {
            hudDrawMessageLines(x, y);
        }
        break;
    case kModeVerbalBar:
        verbalMenuDraw(nullptr, x, y, region->w, region->h);
        break;
    case kModeVerbalLines:
        verbalMenuDrawLines(nullptr, x, y, region->w, region->h);
        break;
    default:
        // The dialog box draws through its own display.
        break;
    }
}

}  // namespace

namespace {

constexpr uint32_t kOptionBridgeMovies = 0x100u;

// The system mini map is drawn into a scratch picture of the size its drawing reaches, then put on
// the HUD through the radar's colour ramp, inside the region.
constexpr int kMiniMapWidth = 288;
constexpr int kMiniMapHeight = 192;
constexpr int kMiniMapMarkMost = 16;
// Shared scratch, one byte per pixel, overwritten by each drawing; nothing in it lasts from one
// call to the next.
uint8_t g_miniMap[kMiniMapWidth * kMiniMapHeight];

int miniMapMarkSlot()
{
    // -2 means not looked up yet and -1 not found. The answer is kept, so the picture names are
    // searched once.
    static int slot = -2;
    if (slot == -2) {
        slot = -1;
        for (int i = 0; i < kHudPictures; ++i) {
            const char* name = hudPictureName(i);
            if (name != nullptr && strcasecmp(name, "pblip.gfx") == 0) {
                slot = i;
            }
        }
    }
    return slot;
}

void drawMiniMap(const InterfaceRegion* region)
{
    int w = 0;
    int h = 0;
    const uint8_t* mark = hudGetPicture(miniMapMarkSlot(), &w, &h);
    // Without a mark picture, or with one larger than 16 by 16, the map is left out. The map
    // drawing below is told the scratch picture's pitch but not its height.
    if (mark == nullptr || w > kMiniMapMarkMost || h > kMiniMapMarkMost) {
        return;
    }
    // Zero stands for an empty pixel when the picture is copied out, so the marks of the last
    // drawing have to be wiped first.
    std::memset(g_miniMap, 0, sizeof g_miniMap);
    spaceDrawMiniMap(mark, w, h, g_miniMap, kMiniMapWidth);
    // The smaller of region and scratch picture sets the copy, which keeps reads inside the one
    // and plots inside the other.
    const int rows = std::min<int>(region->h, kMiniMapHeight);
    const int columns = std::min<int>(region->w, kMiniMapWidth);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            // Any value other than zero becomes a full-strength radar pixel; the value itself is
            // not carried over.
            if (g_miniMap[y * kMiniMapWidth + x] != 0) {
                hudPlot(region->x + x, region->y + y, kRadarSlot, 255);
            }
        }
    }
}
constexpr uint32_t kPreloadBytes = 40000;

void startMovie(BridgeMovieGroup* group)
{
    // An empty group has nothing to choose from, and the remainder below cannot be taken by zero.
    if (group->movieCount <= 0) {
        return;
    }
    // Each draw is independent, so the same movie can come up twice running.
    group->playing = randomNext() % group->movieCount;
    char movie[64];
    char alpha[64];
    std::snprintf(movie, sizeof movie, "%s.msp", group->movies[group->playing]);
    std::snprintf(alpha, sizeof alpha, "%s.mra", group->movies[group->playing]);
    // A group that already has a sprite chains the next movie onto it; opening a sprite is for the
    // first movie, or for after a refusal.
    if (group->sprite != nullptr) {
        if (movieSpriteChain(group->sprite, movie, alpha) == 0) {
            group->sprite = nullptr;  // a refused movie frees the sprite
            return;
        }
    } else {
        group->sprite = movieSpriteOpen(movie, alpha, group->x, group->y, 0, 10, windowGetCurrent());
    }
    // Set anew for every movie, which keeps the cycle going: end, wait, restart, end.
    movieSpriteSetDoneCallback(
        group->sprite, [](void* data) { return shipBridgeMovieEnded(static_cast<BridgeMovieGroup*>(data)); }, group);
}

// The queue owns and frees its event data: the group travels in a small block of its own.
void restartMovie(void* data)
{
    shipBridgeMovieRestart(*static_cast<BridgeMovieGroup**>(data));
}

void dropRestart(BridgeMovieGroup* group)
{
    // The handle may name an event that has already run, so the queue is asked whether it still
    // holds it before the removal.
    if (group->restart != nullptr && eventQueueContains(group->restart) != 0) {
        eventQueueRemove(group->restart);
    }
    group->restart = nullptr;
}

// The region's place in the window buffer, cut to the window: a region reaching past an edge is
// drawn only where it overlaps the window.
void placeRegion(InterfaceRegion& region)
{
    region.window = windowGetCurrent();
    uint8_t* buffer = windowGetBuffer();
    // Without a window buffer the size counts as zero, which leads to the empty result below.
    const int width = buffer != nullptr ? windowGetWidth() : 0;
    const int height = buffer != nullptr ? windowGetHeight() : 0;
    region.pitch = static_cast<int16_t>(width);
    const int left = std::max(0, static_cast<int>(region.x));
    const int top = std::max(0, static_cast<int>(region.y));
    const int right = std::min(width, region.x + region.w);
    const int bottom = std::min(height, region.y + region.h);
    if (right <= left || bottom <= top) {
        region.screenAddress = nullptr;
        region.clip[0] = region.clip[1] = region.clip[2] = region.clip[3] = 0;
        return;
    }
    // The clip holds left, top, width and height. In a 640 x 480 window a region at (-10, 20) of
    // 100 x 50 becomes (0, 20, 90, 50), and its first pixel lies at buffer + 20 * 640.
    region.clip[0] = static_cast<int16_t>(left);
    region.clip[1] = static_cast<int16_t>(top);
    region.clip[2] = static_cast<int16_t>(right - left);
    region.clip[3] = static_cast<int16_t>(bottom - top);
    region.screenAddress = buffer + static_cast<std::ptrdiff_t>(top) * width + left;
}

void loadOptions(InterfaceRegion& region)
{
    for (int i = 0; i < region.optionCount && region.options != nullptr; ++i) {
        InterfaceOption& option = region.options[i];
        const char* name = region.optionNames[i];
        DbEntry entry{};
        const char* resolved = name != nullptr && name[0] != '\0' ? mainResolvePath(name) : nullptr;
        // A kind other than 0 marks an option that is already loaded, so entering a screen again
        // does not load over its data.
        if (option.kind != 0 || resolved == nullptr || resolved[0] == '\0' || db_file_info(resolved, &entry) != 0) {
            continue;
        }
        int w = 0;
        int h = 0;
        // Tried as a still picture first and as an animation second. The kind stored, 1 or 2,
        // tells shipLeaveScreen which of the two ways to free the data.
        if (uint8_t* pixels = imageLoadRemapped(name, &w, &h)) {
            option = InterfaceOption{1, w, h, pixels};
        } else if (FlicAnimation* flic = flicLoad(name)) {
            flicPreload(flic, kPreloadBytes);
            option = InterfaceOption{2, 0, 0, flic};
        }
    }
}

}  // namespace

// Prepares a screen for display in the current window, which must therefore be selected
// beforehand. Animations, pictures and options are loaded where they are not yet present, while
// the placement is worked out afresh on every entry. Null is ignored.
void shipEnterScreen(BridgeScreen* screen)
{
    if (screen == nullptr) {
        return;
    }
    // The radar region of an earlier screen is forgotten first; it stays unset if no region here
    // can take the radar mode.
    shipSetRadarRegion(nullptr);
    const int window = windowGetCurrent();
    const int windowId = window >= 0 ? windowGetId(window) : -1;
    for (int i = 0; i < screen->animationCount; ++i) {
        BridgeAnimation& a = screen->animations[i];
        if (a.button == nullptr) {
            a.button = animButtonNewRegistered(windowId, a.name, a.x, a.y, a.w, a.h);
            animButtonFlicPreload(a.button, kPreloadBytes);
            // Leaving the screen gives the window back without the animation's last frame.
            animButtonKeepUnder(a.button);
        }
    }
    // The option is read on entry, so switching it takes effect for a screen the next time it is
    // entered.
    if (optionsFlagIsSet(kOptionBridgeMovies) != 0) {
        for (int i = 0; i < screen->movieGroupCount; ++i) {
            startMovie(&screen->movieGroups[i]);
        }
    }
    for (int i = 0; i < screen->regionCount; ++i) {
        InterfaceRegion& region = screen->regions[i];
        if ((region.validModes & kModeRadar) != 0) {
            shipSetRadarRegion(&region);
        }
        placeRegion(region);
        if (region.picture != nullptr && region.pictureData == nullptr) {
            region.pictureData = imageLoadRemapped(region.picture, &region.pictureWidth, &region.pictureHeight);
        }
        loadOptions(region);
        // A region that already has a mode keeps it, so a screen comes back the way it was left. A
        // new region starts in its lowest valid mode.
        if (region.currentMode == 0) {
            region.currentMode = firstMode(region.validModes);
        }
        region.dirty = 1;
    }
}

// Undoes shipEnterScreen and resets the pointers and kinds it tests, so a later entry loads
// everything again. The regions' current modes are left alone. Null is ignored.
void shipLeaveScreen(BridgeScreen* screen)
{
    if (screen == nullptr) {
        return;
    }
    for (int i = 0; i < screen->movieGroupCount; ++i) {
        BridgeMovieGroup& group = screen->movieGroups[i];
        movieSpriteClose(group.sprite);
        group.sprite = nullptr;
        group.playing = -1;
        // A restart still waiting in the queue would otherwise start a movie after the screen has
        // been left.
        dropRestart(&group);
    }
    for (int i = 0; i < screen->animationCount; ++i) {
        animButtonFree(&screen->animations[i].button);
    }
    for (int i = 0; i < screen->regionCount; ++i) {
        InterfaceRegion& region = screen->regions[i];
        // The radar region is a pointer into this screen's regions, so it is let go along with
        // them.
        if (shipGetRadarRegion() == &region) {
            shipSetRadarRegion(nullptr);
        }
        imageFree(region.pictureData);
        region.pictureData = nullptr;
        for (int k = 0; k < region.optionCount && region.options != nullptr; ++k) {
            InterfaceOption& option = region.options[k];
            if (option.kind == 1) {
                imageFree(option.data);
            } else if (option.kind == 2) {
                flicClose(static_cast<FlicAnimation*>(option.data));
            }
            // Back to kind 0, which makes loadOptions fill the slot on the next entry.
            option = InterfaceOption{};
        }
        // With no address, shipSetInterfaceMode still changes the mode of the region but paints
        // nothing into the window.
        region.screenAddress = nullptr;
    }
}

// Done callback of a movie sprite. It holds the sprite paused and queues the next movie; the 1
// returned goes back to the sprite code, and a null group gives 0.
int shipBridgeMovieEnded(BridgeMovieGroup* group)
{
    if (group == nullptr) {
        return 0;
    }
    group->finished = 1;
    // An earlier restart is taken out first, so a group has at most one waiting.
    dropRestart(group);
    // Two seconds plus a random share of ten more: a draw of 0 waits 2000 ms, 16384 waits 7000 ms
    // and 32767 waits 12000 ms.
    const auto wait = static_cast<uint32_t>(2000 + randomNext() * 10000 / 32767);
    auto** holder = static_cast<BridgeMovieGroup**>(std::malloc(sizeof(BridgeMovieGroup*)));
    if (holder != nullptr) {
        *holder = group;
        group->restart = eventQueueAdd(restartMovie, holder, wait, __FILE__, __LINE__);
    }
    movieSpritePause(group->sprite);
    return 1;
}

void shipBridgeMovieRestart(BridgeMovieGroup* group)
{
    if (group == nullptr || group->movieCount <= 0) {
        return;
    }
    startMovie(group);
    group->finished = 0;
    // The event that led here has run, so its handle must not stay behind for dropRestart.
    group->restart = nullptr;
}

void shipClearRegion(InterfaceRegion* region)
{
    if (region == nullptr) {
        return;
    }
    if (region->buffer != nullptr && region->w > 0 && region->h > 0) {
        // The region's own buffer holds w x h bytes without row padding. It is separate from the
        // window buffer, which shipSetInterfaceMode repaints itself.
        std::memset(region->buffer, 0, static_cast<size_t>(region->w) * static_cast<size_t>(region->h));
    }
    region->dirty = 1;
}

// Switches the named region of the player's current screen to another mode and repaints its
// background. Names match without regard to case and the first match wins. An unknown name does
// nothing, and a mode that is zero or shares no bit with validModes is refused with a debug line.
void shipSetInterfaceMode(const char* name, uint32_t mode)
{
    Ship* player = shipGetPlayer();
    auto* screen = player != nullptr && player->screenSet != nullptr
                       ? static_cast<BridgeScreen*>(player->screenSet->current)
                       : nullptr;
    if (screen == nullptr || name == nullptr) {
        return;
    }
    InterfaceRegion* region = nullptr;
    for (int i = 0; i < screen->regionCount && region == nullptr; ++i) {
        if (strcasecmp(screen->regions[i].name, name) == 0) {
            region = &screen->regions[i];
        }
    }
    if (region == nullptr) {
        return;
    }
    if ((region->validModes & mode) == 0 || mode == 0) {
        debug_print("Interface %s can't go to mode %x, valid modes %x\n", name, mode, region->validModes);
        return;
    }
    region->currentMode = static_cast<int32_t>(mode);
    if (mode == kModeRadar) {
        shipSetRadarRegion(region);
    }
    shipClearRegion(region);
    // Null for a region wholly outside the window or on a screen that has been left.
    uint8_t* out = region->screenAddress;
    if (out != nullptr) {
        const int pitch = region->pitch;
        const int w = region->clip[2];
        const int h = region->clip[3];
        // The picture's pixel at the clipped corner: a region cut at the left or top starts inside it.
        const int dx = region->clip[0] - region->x;
        // A region starting at x = -10 is clipped to column 0, so dx is 10 and the copy begins at
        // the picture's column 10; dy does the same for rows.
        const int dy = region->clip[1] - region->y;
        const uint8_t background = static_cast<uint8_t>(color_index_of_rgb555(0));
        for (int row = 0; row < h; ++row) {
            uint8_t* line = out + static_cast<std::ptrdiff_t>(row) * pitch;
            // The background goes in first, so the parts of the region that the picture does not
            // reach are cleared too.
            std::memset(line, background, static_cast<size_t>(w));
            if (region->pictureData != nullptr && row + dy < region->pictureHeight && dx < region->pictureWidth) {
                // With 90 visible columns, an 80-pixel picture and dx 10, 70 pixels are copied and
                // the last 20 keep the background.
                const int n = std::min(w, region->pictureWidth - dx);
                std::memcpy(line,
                            region->pictureData + static_cast<std::ptrdiff_t>(row + dy) * region->pictureWidth + dx,
                            static_cast<size_t>(n));
            }
        }
    }
    region->dirty = 1;
    debug_print("Setting interface %s to mode %x\n", name, mode);
}

void shipBridgeScreenSetup(BridgeScreen* screen)
{
    shipEnterScreen(screen);
}

// Plots blips by direction and not by distance: the position is scaled to length r and its depth
// dropped, so dead ahead or astern lies at the centre and abeam on the rim. Hemisphere 1 takes the
// blips ahead, 2 those astern, and any other value both; one with z exactly 0 is in neither half.
void shipDrawHemisphereBlips(int x, int y, int cx, int cy, int r, int hemisphere)
{
    const Ship* player = shipGetPlayer();
    const double range = shipGetScanRange(player);
    const ShipBlip* blips = shipBlips();
    for (int i = 0; i < shipBlipCount(); ++i) {
        const ShipBlip& b = blips[i];
        const float pz = b.position[2];
        if (b.colour == 0 || (hemisphere == 1 && !(pz > 0.0f)) || (hemisphere == 2 && !(pz < 0.0f))) {
            continue;
        }
        const double d = blipDistance(b);
        if (d >= range) {
            continue;
        }
        // With r 41 a blip at (300, 0, 400) lies 500 away and lands 24 columns right of the
        // centre. At distance 0 there is no direction, so it goes on the centre itself.
        const int bx = d > 0.0 ? static_cast<int>(r * b.position[0] / d) : 0;
        const int by = d > 0.0 ? static_cast<int>(r * b.position[1] / d) : 0;
        plotCross(x + cx + bx, y + cy - by, b.colour, true);
    }
}

// Draws the main radar for the player's style and range. Far range takes the mini map path and
// returns early. Otherwise the backdrop and range letters come first, then either static when the
// scanners are blind or the blips in the projection of the style.
void shipDrawRadarScope(const InterfaceRegion* region)
{
    Ship* player = shipGetPlayer();
    if (region == nullptr || player == nullptr) {
        return;
    }
    const int x = region->x;
    const int y = region->y;
    const int style = player->radarStyle;
    const int range = player->scanRange;
    if (range == kFarRange) {
        // Marks the region as changed even when the hook below turns the map down.
        const_cast<InterfaceRegion*>(region)->dirty = 1;
        if (spaceRegionHook(region->name, region->value) != 0) {
            drawPicture(21, x, y);
            drawMiniMap(region);
        }
        return;
    }
    const bool scope = style == 0;
    const bool bore = style == 1 || style == 2;
    drawPicture(bore ? 16 : 17, x, y);
    if (scope) {
        // Ten pictures in turn, ten a second: at 3.27 s the count is 32, which picks picture 28 +
        // 2.
        drawPicture(28 + static_cast<int>(std::trunc(10.0 * timeGetSystemSeconds())) % 10, x + 51, y + 88);
    }
    if (scope || bore) {
        // The text needs its own font, and the one in force is put back for whatever draws next.
        const int saved = font_get_current();
        font_select(kRangeFont);
        hudDrawText(kRangeLetters[range >= 0 && range < kFarRange ? range : 2], x + (scope ? 153 : 155), y + 80,
                    kRadarSlot);
        font_select(saved);
    }
    if (hudScannersBlind(player) != 0) {
        hudDrawPictureStatic(style >= 0 && style <= 2 ? style : 0, x, y, 0.5f);
        return;
    }
    const double radius = shipGetScanRange(player);
    if (scope) {
        drawScopeBlips(region, radius);
    } else if (style == 1) {
        shipDrawHemisphereBlips(x, y, 115, 57, 41, 1);
    } else if (style == 2) {
        drawPlanBlips(x, y, radius);
    }
}

// Draws a box around a point of a part as the camera sees it. Returns 1 when the box was plotted,
// and 0 for a null part, a point not in front of the camera or a box wholly outside the view.
// Plotting needs the back buffer locked, as shipDrawInterface does.
int shipDrawTargetMarker(Object3D* part, const Vec3& point, Object3D* targetModel, int size)
{
    if (part == nullptr) {
        return 0;
    }
    Vec3 world;
    objPointToWorld(world, part, point);
    if (part->parent == nullptr && targetModel != nullptr && targetModel != part) {
        // A loose part stands in the target model's frame.
        const Vec3 inModel = world;
        objPointToWorld(world, targetModel, inModel);
    }
    Vec3 cam;
    polyWorldToCamera(world, cam);
    // A point behind the camera would come out mirrored, and a depth of zero cannot be divided by.
    if (!(cam.z > 0.0f)) {
        return 0;
    }
    const ViewportProjection& p = viewportProjection();
    // The box spans 8 units to each side of the point, so it shrinks with depth. With centre 320,
    // scale 400 and the point straight ahead at depth 1000, left is 316 and right 323.
    int left = static_cast<int>(p.centre_x + p.scale_x * (cam.x - 8.0f) / cam.z);
    int top = static_cast<int>(p.centre_y + p.scale_y * (cam.y + 8.0f) / cam.z);
    int right = static_cast<int>(p.centre_x + p.scale_x * (cam.x + 8.0f) / cam.z);
    int bottom = static_cast<int>(p.centre_y + p.scale_y * (cam.y - 8.0f) / cam.z);
    // That box is 7 wide, less than a size of 10, so it is rebuilt around its middle 319 and runs
    // from 314 to 324.
    if (right - left < size) {
        // Far parts keep a box the eye can find.
        const int middle = (left + right) / 2;
        left = middle - size / 2;
        right = left + size;
    }
    if (bottom - top < size) {
        const int middle = (top + bottom) / 2;
        top = middle - size / 2;
        bottom = top + size;
    }
    const Viewport* view = viewportGetCurrent();
    const int width = view != nullptr ? view->width : 640;
    const int height = view != nullptr ? view->height : 480;
    // A box partly in view is still plotted along its full outline.
    if (right < 0 || bottom < 0 || left >= width || top >= height) {
        return 0;
    }
    for (int x = left; x <= right; ++x) {
        hudPlot(x, top, kRadarSlot, 255);
        hudPlot(x, bottom, kRadarSlot, 255);
    }
    for (int y = top; y <= bottom; ++y) {
        hudPlot(left, y, kRadarSlot, 255);
        hudPlot(right, y, kRadarSlot, 255);
    }
    return 1;
}

// Finds the first region of the current screen that is able to take the mode, whether or not it is
// in that mode now. Null when there is no screen or no such region. The pointer leads into the
// screen's own array.
const InterfaceRegion* shipFindInterfaceRegion(uint32_t mode)
{
    const Ship* player = shipGetPlayer();
    if (player == nullptr || player->screenSet == nullptr || player->screenSet->current == nullptr) {
        return nullptr;
    }
    const auto* screen = static_cast<const BridgeScreen*>(player->screenSet->current);
    for (int i = 0; i < screen->regionCount; ++i) {
        if ((screen->regions[i].validModes & mode) != 0) {
            return &screen->regions[i];
        }
    }
    return nullptr;
}

void shipDrawInterface()
{
    Ship* player = shipGetPlayer();
    // The interface belongs to the view from the player's own ship, so nothing is drawn while the
    // camera is attached elsewhere.
    if (player == nullptr || player->model == nullptr || cameraIsAttachedTo(player->model) == 0 ||
        player->screenSet == nullptr) {
        return;
    }
    auto* screen = static_cast<BridgeScreen*>(player->screenSet->current);
    if (screen == nullptr) {
        return;
    }
    // The verbal menus close on their time-outs before they are drawn.
    verbalMenuUpdate();
    // Blips are plotted pixel by pixel: the back buffer stays locked over the whole pass.
    if (renderLock() == 0) {
        return;
    }
    // Read once, so all regions of a pass are judged by the same flags.
    const uint32_t shown = shipGetDisplayFlags();
    for (int i = 0; i < screen->regionCount; ++i) {
        InterfaceRegion& region = screen->regions[i];
        // Reset before the drawing and not after it, because the far-range radar and the target
        // icon set the mark again while they draw.
        region.dirty = 0;
        if ((static_cast<uint32_t>(region.currentMode) & shown) != 0) {
            drawRegion(player, &region, shown);
        }
    }
    // Pairs with the lock above; an early return added to the loop would leave the back buffer
    // locked.
    renderUnlock();
}

void bridgeInterfaceDraw()
{
    shipDrawInterface();
}
