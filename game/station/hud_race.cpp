// The layout as the render frame uses it: loading a race's layout file, the race switch, which
// elements show, and the polygon pass.
#include "game/station/hud.h"
#include "game/station/hud_layout.h"
#include "game/station/hud_pictures.h"
#include "game/station/hud_timers.h"
#include "game/station/verbal.h"
#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"

#include "engine/texture.h"
#include "engine/viewport_hud.h"
#include "zwk/db.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Starts as 't', so a first ship of race 't' makes hudSwitchRace return at once; the layout and
// pictures for it have to be loaded by direct calls.
char g_race = 't';

// Shown switches per element (display-toggle bits).
constexpr uint32_t kShowRadar = 0x1;
constexpr uint32_t kShowVerbal = 0x2000;
constexpr uint32_t kShowPlayerDamage = 0x20000;
constexpr uint32_t kShowTargetDamage = 0x40000;
constexpr uint32_t kShowPip = 0x80000;
constexpr uint32_t kShowGunneryRadar = 0x800000;
constexpr uint32_t kShowMultiDisplay = 0x2000000;
constexpr uint32_t kShowMessages = 0x4000000;
// Ships that every sensor sees (celestial bodies).
constexpr uint32_t kAlwaysDetectable = kShip2Celestial;

// The player-damage panel gives way to an open submenu; without the menu tree any open menu
// counts as one.
int hudVerbalTopOrClosed()
{
    return verbalMenuIsOpen() == 0 ? 1 : 0;
}

bool scannersUsable(Ship* ship)
{
    return hudScannersBlind(ship) == 0;
}

// Gives the first four points texel coordinates one texel inside the picture's edges, going round
// from the (1, 1) corner. A 64 x 64 texture gets 1 and 62 on both axes. Points after the fourth
// keep the coordinates they had.
void setTexturedCorners(HudLayoutPoint* points, int count, int w, int h)
{
    const float u[4] = {1.0f, float(w - 2), float(w - 2), 1.0f};
    const float v[4] = {1.0f, 1.0f, float(h - 2), float(h - 2)};
    for (int i = 0; i < 4 && i < count; ++i) {
        points[i].u = u[i];
        points[i].v = v[i];
    }
}

// Both ends of 0..high are valid. A value outside is reported and moved to the nearer end, so -1
// becomes 0 and the caller still gets a usable index.
int clampIndex(int value, int high, const char* complaint)
{
    if (value < 0 || value > high) {
        debugPrintf("%s", complaint);
        return value < 0 ? 0 : high;
    }
    return value;
}

}  // namespace

void hudLoadLayout(const char* name)
{
    // Clearing comes before the file is opened, so a missing layout file leaves no polygons of the
    // previous race behind.
    hudLayoutClear();
    const PixelFormat f = texturePixelFormat(-1);
    // A pixel format with an empty colour channel is not passed on; the ramp format set earlier
    // then stays in force.
    if (f.redMax > 0 && f.greenMax > 0 && f.blueMax > 0) {
        hudSetRampFormat(HudRampFormat{f.redShift, f.redMax, f.greenShift, f.greenMax, f.blueShift, f.blueMax});
    }
    DbFile* file = trackedDbOpen(mainResolvePath(name), "r", __FILE__, __LINE__);
    if (file == nullptr) {
        debugPrintf("Couldn't open %s\n", name);
    } else {
        char line[80];
        while (db_fgets(line, sizeof line, file) != nullptr) {
            hudLayoutApplyLine(line);
        }
        trackedDbClose(file);
    }
    debugPrintf("%d HUD polygons loaded.\n", hudLayoutTotalPolygons());
}

char hudCurrentRace()
{
    return g_race;
}

void hudSwitchRace(Ship* ship)
{
    // The letters are compared as they stand, before lowering, so 'T' after 't' counts as a change
    // and loads the set again.
    if (ship == nullptr || ship->race == g_race) {
        return;
    }
    debugPrintf("Switching hud for new race...\n");
    // tolower is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast through unsigned char.
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(ship->race)));
    // strchr also finds the terminating zero of the string, so a race of '\0' has to be ruled out
    // separately.
    if (std::strchr("tosvqp", letter) != nullptr && letter != '\0') {
        char layout[16];
        std::snprintf(layout, sizeof layout, "%chud.sdf", letter);
        hudLoadLayout(layout);
        // The old set must go before the defaults load: hudLoadPictures keeps filled slots, so the
        // last race's pictures would show through wherever the new folder has no file.
        hudFreePictures();
        hudLoadPictures();
        // Race 't' uses the default files alone. For another letter, such as 'Q', the layout is
        // qhud.sdf and the replacements come from the folder qhud, laid over the defaults just
        // loaded.
        if (letter != 't') {
            char folder[8];
            std::snprintf(folder, sizeof folder, "%chud", letter);
            hudLoadRacePictures(folder);
            hudLoadRaceStatics(folder);
        }
    }
    // Set for an unknown letter too, which keeps the current layout and pictures but stops the
    // switch from being tried again on each call.
    g_race = ship->race;
}

int hudElementVisible(int element)
{
    Ship* ship = shipGetPlayer();
    if (element < 0 || element >= kHudElements || ship == nullptr || hudFullviewShown(ship) == 0) {
        return 0;
    }
    const uint32_t show = shipGetDisplayFlags();
    // The camera that watches the end of a battle after the player's ship died has no damage,
    // target, radar or orders of its own to show: only the messages are left on its view.
    if (ship == shipGetObserver()) {
        return element == kHudElements - 1 && (show & kShowMessages) != 0 && hudMessageShown() != 0 ? 1 : 0;
    }
    const bool gunnery = (ship->flags2 & kShip2GunneryView) != 0;
    const bool farRange = ship->scanRange == 4;
    const int radar = ship->radarStyle;
    // targetShip is read only while targetKind is 1; with any other kind, elements 1 and 2 both
    // stay hidden.
    const Ship* target = ship->targetKind == 1 ? ship->targetShip : nullptr;
    const bool radarShown = (show & kShowRadar) != 0 && !gunnery && !farRange;
    bool shown = false;
    switch (element) {
    case 0:
        shown = (show & kShowPlayerDamage) != 0 && hudVerbalTopOrClosed() != 0;
        break;
    case 1:
        // Elements 1 and 2 share one switch and exclude each other: a celestial target with usable
        // scanners goes to 2, any other target ship to 1.
        shown = (show & kShowTargetDamage) != 0 && target != nullptr &&
                (!scannersUsable(ship) || (target->flags2 & kAlwaysDetectable) == 0);
        break;
    case 2:
        shown = (show & kShowTargetDamage) != 0 && target != nullptr && (target->flags2 & kAlwaysDetectable) != 0 &&
                scannersUsable(ship);
        break;
    case 3:
        shown = (show & kShowVerbal) != 0;
        break;
    case 4:
        shown = (show & kShowVerbal) != 0 && hudVerbalTopOrClosed() == 0;
        break;
    case 5:
        // Radar style 0 shows element 5, style 1 shows 6 and 7 together, and style 2 shows 6
        // alone.
        shown = radarShown && radar == 0;
        break;
    case 6:
        shown = radarShown && (radar == 1 || radar == 2);
        break;
    case 7:
        shown = radarShown && radar == 1;
        break;
    case 8:
        // Elements 8 and 9 are two places for the same display. Place 9 is taken with radar style
        // 1 while that radar shows; at scan range 4 the radar is hidden and the display goes back
        // to 8.
        shown = (show & kShowPip) != 0 && ship->target != nullptr && !gunnery && (radar != 1 || farRange);
        break;
    case 9:
        shown = (show & kShowPip) != 0 && ship->target != nullptr && !gunnery && radar == 1 && !farRange;
        break;
    case 10:
        shown = (show & kShowGunneryRadar) != 0 && gunnery;
        break;
    case 11:
        shown = (show & kShowMultiDisplay) != 0;
        break;
    default:
        shown = (show & kShowMessages) != 0 && hudMessageShown() != 0;
        break;
    }
    return shown ? 1 : 0;
}

// A missing ship, screen set or current screen counts as not shown. hudElementVisible tests this
// first, so no element shows on other screens.
int hudFullviewShown(const Ship* ship)
{
    const BridgeScreen* screen = ship != nullptr && ship->screenSet != nullptr
                                     ? static_cast<const BridgeScreen*>(ship->screenSet->current)
                                     : nullptr;
    return screen != nullptr && strcasecmp(screen->name, "Fullview") == 0 ? 1 : 0;
}

int hudGetPolygonCount(int element)
{
    return hudLayoutPolygonCount(element);
}

void hudGetPolygon(int element, int polygon, HudLayoutPoint** points, int* count)
{
    element = clampIndex(element, kHudElements - 1, "hpv index is out of range!/n");
    polygon = clampIndex(polygon, kHudPolygonsPerElement - 1, "hpv poly number is out of range!/n");
    *points = hudLayoutPoints(element, polygon);
    *count = hudLayoutPointCount(element, polygon);
}

// The handle is passed on as stored, with no lookup here; hudBindPolygonTexture is what fills it
// in.
void hudGetTexturedPolygon(int element, int polygon, HudLayoutPoint** points, int* count, uint32_t* texture)
{
    element = clampIndex(element, kHudElements - 1, "hpv index is out of range!/n");
    polygon = clampIndex(polygon, kHudPolygonsPerElement - 1, "hpv poly number is out of range!/n");
    *points = hudLayoutPoints(element, polygon);
    *count = hudLayoutPointCount(element, polygon);
    *texture = hudLayoutTexture(element, polygon)->handle;
}

// Returns 1 when the polygon has a texture handle to draw with. The lookup by name runs until it
// succeeds once; after that the stored handle answers directly.
int hudBindPolygonTexture(int element, int polygon)
{
    if (element < 0 || element >= kHudElements || polygon < 0 || polygon >= kHudPolygonsPerElement) {
        return 0;
    }
    HudPolygonTexture* t = hudLayoutTexture(element, polygon);
    if (t->colorMap[0] == '\0') {
        return 0;
    }
    if (t->handle != 0) {
        return 1;
    }
    int w = 0;
    int h = 0;
    // The alpha map is optional: an empty name is passed as null.
    const int handle = textureFind(t->colorMap, t->alphaMap[0] != '\0' ? t->alphaMap : nullptr, &w, &h);
    if (handle <= 0) {
        // Not found: drawn untextured, looked up again next frame.
        return 0;
    }
    t->handle = static_cast<uint32_t>(handle);
    // This writes into the layout's own points, so the corners need setting only when the handle
    // is first found.
    setTexturedCorners(hudLayoutPoints(element, polygon), hudLayoutPointCount(element, polygon), w, h);
    return 1;
}

void hudPolygonPass()
{
    const HudRgba tint = hudGetBlend();
    const HudRgba bkg = hudGetBkgColor();
    // One buffer serves each polygon in turn, so a layout polygon must not have more than
    // kHudPointsPerPolygon points.
    HudPoint points[kHudPointsPerPolygon];
    for (int e = 0; e < kHudElements; ++e) {
        if (hudElementVisible(e) == 0) {
            continue;
        }
        const int polygons = hudLayoutPolygonCount(e);
        for (int p = 0; p < polygons; ++p) {
            const int count = hudLayoutPointCount(e, p);
            const HudLayoutPoint* from = hudLayoutPoints(e, p);
            for (int i = 0; i < count; ++i) {
                points[i] = HudPoint{from[i].x, from[i].y, int32_t(from[i].u), int32_t(from[i].v)};
            }
            // A textured polygon is drawn with the blend tint; one without a texture, or whose
            // texture was not found, is filled with the background colour.
            if (hudBindPolygonTexture(e, p) != 0) {
                hudPolygon(points, count, tint.r, tint.g, tint.b, tint.a,
                           static_cast<int32_t>(hudLayoutTexture(e, p)->handle));
            } else {
                hudPolygonOpaque(points, count, bkg.r, bkg.g, bkg.b, bkg.a);
            }
        }
    }
}
