/*
 * Runs the library screen: a topic list, a cross-reference list, a text area and a picture area
 * that holds a still, an animation, a turning ship or the star map. All state lives in g_lib,
 * which libraryStationEnter fills, libraryStationFrame works on each frame and libraryStationLeave
 * clears. A selection in either list ends in libraryShowEntry, which closes the old picture, draws
 * the new entry by its type and, for a topic, refills the cross-references. The shown value then
 * decides what the direction buttons, the sliders and the frame act on. The ambient light is
 * shared with the rest of the game, so it is saved on entry and restored on leaving.
 */
#include "game/station/library_station.h"

#include "engine/d3d_frame.h"
#include "engine/light.h"
#include "game/base/clock.h"
#include "game/base/strings.h"
#include "game/scene/viewer.h"
#include "game/ship/ship.h"
#include "game/ship/ship_catalog.h"
#include "game/ship/ship_module.h"
#include "game/ship/ship_services.h"
#include "game/space/location.h"
#include "game/space/starmap.h"
#include "game/station/columns.h"
#include "game/station/encyclopedia.h"
#include "game/station/engineering_panel.h"
#include "game/station/gauge.h"
#include "game/station/library.h"
#include "game/station/list.h"
#include "game/station/picture.h"
#include "game/station/scroll.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "zwk/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* kLibrary = "MeridianLib";
constexpr int kFont = 108;
constexpr int kTextX = 174, kTextY = 138, kTextW = 208, kTextH = 294;
// These boxes are relative to the window; copy_picture adds the window's position when it writes
// to the back buffer.
constexpr int kPicX = 412, kPicY = 100, kPicW = 210, kPicH = 234;
constexpr int kTitleX = 174, kTitleY = 124, kTitleW = 208, kTitleH = 11;
constexpr int kPadX = 402, kPadY = 385, kPadW = 56, kPadH = 57;
constexpr int kSliderRange = 20;
constexpr float kStarmapZoom = 2.73f;
constexpr uint32_t kFlicTo16Bit = 0x4;

// What the picture area shows.
enum Shown : int { kShowsNothing = 0, kShowsAnimation = 1, kShowsModel = 2, kShowsStarmap = 3 };

// Everything one visit to the screen needs. It is replaced as a whole on entry and after leaving,
// so a new field needs a default that means absent.
struct Lib {
    Ship* ship = nullptr;
    ListDevice* topics = nullptr;
    ListDevice* crossrefs = nullptr;
    ScrollDevice* bar = nullptr;
    std::vector<std::string> crossrefTexts;
    // Points into the strings of crossrefTexts and must be rebuilt whenever that vector changes.
    std::vector<const char*> crossrefItems;
    // The entry last shown from each list. -1 matches no valid index and so forces the next
    // request to draw.
    int shownTopic = -1;
    int shownCrossref = -1;
    // Tells which of the two lists the entry on screen came from.
    bool fromCrossrefs = false;
    std::string topic;
    std::string typed;
    std::string text;
    // One sheet holding the arrows, the thumbs and the direction faces. The controls are given
    // addresses inside it, so it is freed after them.
    Picture art{};
    ScrollDevice* zoom = nullptr;
    ScrollDevice* light = nullptr;
    int shown = kShowsNothing;
    // Owned by this screen until close_picture marks it deleted.
    Ship* display = nullptr;  // the display ship of a ship or planet entry
    bool viewerUp = false;
    bool mapOpen = false;
    AnimButton* animation = nullptr;
    float savedAmbient = 0.0f;
    double lastDecay = 0.0;
};
Lib g_lib;

// All fifteen colour bits set, as an index of the current palette.
uint8_t white()
{
    return color_index_of_rgb555(0x7FFF);
}

// Takes a width and height, where windowDrawRect wants the right and bottom edges.
void flush(int x, int y, int w, int h)
{
    windowDrawRect(x, y, x + w, y + h);
}

// Neither clears the area nor flushes it; libraryShowEntry does both around the call. The text is
// also kept for libraryStationView.
void print_text(const char* text)
{
    g_lib.text = text;
    windowSetFont(kFont);
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    windowPrintRect(text, kTextX, kTextY, kTextW, kTextH, kTextAlignLeft);
}

// Clears and flushes its own box, so unlike print_text it can be called at any moment. Setting a
// title ends the display of typed letters.
void title(const char* text)
{
    g_lib.topic = text;
    g_lib.typed.clear();
    windowFillRect(kTitleX, kTitleY, kTitleW, kTitleH, 0.0f, 0.0f, 0.0f);
    windowSetFont(kFont);
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    windowPrintRect(text, kTitleX, kTitleY, kTitleW, kTitleH, kTextAlignLeft);
    flush(kTitleX, kTitleY, kTitleW, kTitleH);
}

// While the player types a topic's first letters, the letters matched so far, in the list's
// selection colour.
void title_typed(const char* item, int letters)
{
    // A negative count gives an empty string and one beyond the item's length gives the whole
    // item; three letters of "Nebula" give "Neb".
    const std::string typed(item, std::min(std::strlen(item), static_cast<size_t>(std::max(0, letters))));
    g_lib.typed = typed;
    windowFillRect(kTitleX, kTitleY, kTitleW, kTitleH, 0.0f, 0.0f, 0.0f);
    windowSetFont(kFont);
    // The same orange as the 0x7E00 given to the topic list: red 31, green 16 and blue 0 out of
    // 31.
    windowSetTextColor(1.0f, 16.0f / 31.0f, 0.0f);
    windowPrintRect(typed.c_str(), kTitleX, kTitleY, kTitleW, kTitleH, kTextAlignLeft);
    flush(kTitleX, kTitleY, kTitleW, kTitleH);
}

void default_picture()
{
    char file[32];
    // The file depends on the ship's race, whose letter begins the name.
    std::snprintf(file, sizeof file, "%clibl.gfx", shipGetRaceLetter(g_lib.ship));
    windowBlitFileScaled(file, kPicX, kPicY, kPicW, kPicH);
}

// The picture of an image entry, and its 16-bit copy for screens drawn in 16 bits.
bool show_image(const char* name)
{
    Picture p{};
    if (name == nullptr || pictureLoad(name, &p) == nullptr) {
        return false;
    }
    windowBlitScaled(p.pixels, p.width, p.height, kPicX, kPicY, kPicW, kPicH);
    // Turns each of the 256 palette indices into its 16-bit colour, so the copy is right only for
    // the palette in force now.
    std::vector<uint16_t> table(256);
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<uint16_t>(color_rgb555_of_index(i));
    }
    libraryMakeImage16(p.pixels, table.data(), p.width, p.height);
    // Both the window and the 16-bit image have taken what they need, so the loaded picture can
    // go.
    pictureFree(&p);
    return true;
}

// Closes what the picture area showed and puts the sliders back to their start.
void close_picture()
{
    animButtonFree(&g_lib.animation);
    // The viewer may be looking at the display ship, so it is closed before that ship is marked
    // deleted.
    if (g_lib.viewerUp) {
        viewerSetPostRenderHook(nullptr);
        viewerClose(nullptr, 0);
        g_lib.viewerUp = false;
    }
    if (g_lib.display != nullptr) {
        shipMarkDeleted(g_lib.display);
        g_lib.display = nullptr;
    }
    // Set before the sliders go back, so that on_zoom and on_light would change nothing if the
    // reset reached them.
    g_lib.shown = kShowsNothing;
    if (g_lib.zoom != nullptr) {
        scrollSetValue(g_lib.zoom, 0);
    }
    if (g_lib.light != nullptr) {
        scrollSetValue(g_lib.light, 10);
    }
}

// After each frame of the picture-copy viewer: the 16-bit copy of the picture or animation frame
// onto the back buffer at the picture area, cut to it.
void copy_picture()
{
    // Without a lock this frame goes without the copy; the next one tries again.
    if (d3d_LockBuffer(1) == 0) {
        return;
    }
    const LockedBuffer& lb = g_lockedBuffer;
    // The pitch comes in bytes and the copy counts 16-bit pixels, hence the division by two.
    libraryCopyImage16(reinterpret_cast<uint16_t*>(lb.colour), lb.colour_pitch / 2,
                       static_cast<int>(lb.colour_desc.width), static_cast<int>(lb.colour_desc.height),
                       windowGetX() + kPicX, windowGetY() + kPicY, kPicW, kPicH);
    d3d_UnlockBuffer();
}

// Pictures and animations on the 16-bit screen: the viewer's own frame on the station ship, drawn
// over by the 16-bit copy.
void open_picture_copy()
{
    // Needed only in 16-bit mode, and a viewer already open is left as it is.
    if (screen_get_bits() != 16 || g_lib.viewerUp) {
        return;
    }
    viewerResetStyle();
    viewerSetOwnFrame(1);
    // viewerOpen returns 0 on success, so viewerUp is true only when there is something to draw
    // and later close.
    g_lib.viewerUp = viewerOpen(g_lib.ship, nullptr, 0, kPicX, kPicY, kPicW, kPicH, 0, nullptr, nullptr, nullptr) == 0;
    viewerSetIsolatedLighting(0);
    viewerSetPicking(0);
    viewerSetPostRenderHook(copy_picture);
    lightSetAmbient(0.0f);
}

// A ship (planet false) or planet entry: the catalogued ship turning in the picture area.
const char* show_model(const char* data, bool planet)
{
    const char* loading = planet ? "Loading planet information..." : stringsGet("oxb_", 55);
    windowSetFont(kFont);
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    windowPrintRect(loading != nullptr ? loading : "", kPicX, kPicY + 50, kPicW, 16, kTextAlignCentre);
    // Flushed at once so the message can be seen while the ship loads.
    flush(kPicX, kPicY + 50, kPicW, 16);
    const char* file = data != nullptr ? shipCatalogFileForName(data) : nullptr;
    if (file == nullptr) {
        windowFillRect(kPicX, kPicY, kPicW, kPicH, 0.0f, 0.0f, 0.0f);
        return "Error - Could not find that ship.";
    }
    Ship* ship = shipLoadForDisplay(file, 0.0f, 0.0f, 0.0f);
    if (ship == nullptr) {
        windowFillRect(kPicX, kPicY, kPicW, kPicH, 0.0f, 0.0f, 0.0f);
        return "Error - Could not load that ship.";
    }
    ship->flags |= 0x40000000u;
    // Stored before the viewer opens, so close_picture removes the ship even when opening fails.
    g_lib.display = ship;
    windowFillRect(kPicX, kPicY, kPicW, kPicH, 0.0f, 0.0f, 0.0f);
    viewerResetStyle();
    viewerSetStyle(-1, -1);
    viewerSetOwnFrame(1);
    g_lib.viewerUp = viewerOpen(ship, nullptr, 0, kPicX, kPicY, kPicW, kPicH, 0, nullptr, nullptr, nullptr) == 0;
    viewerSetIsolatedLighting(0);
    viewerSetPicking(0);
    // Matches the light slider, which close_picture put back to 10: 10 x 0.05 = 0.5.
    lightSetAmbient(0.5f);
    if (planet) {
        viewerSetSpin(1, 0);
    } else {
        viewerSetSpin(24, 6);
    }
    g_lib.shown = kShowsModel;
    return nullptr;
}

// A movie entry: the animation plays in the picture area.
bool show_animation(const char* data)
{
    if (data == nullptr) {
        return false;
    }
    g_lib.animation = animButtonNewRegistered(windowGetCurrentId(), data, kPicX, kPicY, kPicW, kPicH);
    // A button without an animation behind it counts as a failed load and is freed at once.
    if (g_lib.animation == nullptr || g_lib.animation->flic == nullptr) {
        animButtonFree(&g_lib.animation);
        return false;
    }
    if (screen_get_bits() == 16) {
        animButtonFlicSetFlags(g_lib.animation, kFlicTo16Bit);
    }
    g_lib.shown = kShowsAnimation;
    open_picture_copy();
    return true;
}

// A system entry: the star map on that system; false when no system has the name.
bool show_system(const char* data)
{
    int quadrant[3], sector[3], system[3];
    // The map is opened once on entry. If that failed, every system entry reports that it was not
    // found.
    if (data == nullptr || !g_lib.mapOpen || spaceGetPositionByName(data, quadrant, sector, system) == 0) {
        return false;
    }
    starmapSetView(sector, system);
    starmapSelectBody(-1);
    g_lib.shown = kShowsStarmap;
    return true;
}

// The four direction buttons step the spin of the model or the star map; a release stops it.
int on_direction(int direction, int event)
{
    // Stills and animations do not turn, so the buttons do nothing for them.
    if (g_lib.shown != kShowsModel && g_lib.shown != kShowsStarmap) {
        return 0;
    }
    int a = 0, b = 0;
    if (g_lib.shown == kShowsModel) {
        viewerGetSpin(&a, &b);
    } else {
        float fa = 0.0f, fb = 0.0f;
        starmapGetSpin(&fa, &fb);
        // The map keeps its spin as floats; the fraction is dropped here so both kinds share the
        // steps below.
        a = static_cast<int>(fa);
        b = static_cast<int>(fb);
    }
    if (event == kEventRelease) {
        a = b = 0;
    } else if (event == kEventPress) {
        // Up (0) and Down (1) change b, Left (2) and Right (3) change a; Up and Left subtract.
        // From a spin of 24, Right gives 29.
        int* rate = direction == 0 || direction == 1 ? &b : &a;
        const int next = *rate + (direction == 0 || direction == 2 ? -5 : 5);
        // A step that would reach 100 either way is refused, not clamped: from 96 another +5
        // leaves 96.
        if (next > -100 && next < 100) {
            *rate = next;
        }
    } else {
        return 0;
    }
    if (g_lib.shown == kShowsModel) {
        viewerSetSpin(a, b);
    } else {
        starmapSetSpin(static_cast<float>(a), static_cast<float>(b));
    }
    return 0;
}

// The slider's 0 to 20 becomes a zoom of 0 to 0.5, for the model or the map, whichever is shown.
void on_zoom(int position)
{
    const float f = static_cast<float>(position) * 0.025f;
    if (g_lib.shown == kShowsModel) {
        viewerSetZoom(f);
    } else if (g_lib.shown == kShowsStarmap) {
        starmapZoomFromDefault(f);
    }
}

// The slider's 0 to 20 becomes an ambient light of 0 to 1. Only a model is affected.
void on_light(int position)
{
    if (g_lib.shown == kShowsModel) {
        lightSetAmbient(static_cast<float>(position) * 0.05f);
    }
}

ScrollDevice* new_slider(int y, int start, ScrollChangeFn change)
{
    ScrollDevice* d = scrollNew();
    if (d == nullptr) {
        return nullptr;
    }
    scrollSetBox(d, 487, y, 113, 8);
    const Picture& a = g_lib.art;
    // The thumb is cut from columns 42 to 46 and rows 0 to 7 of the art, so a smaller sheet leaves
    // the slider without one.
    if (a.pixels != nullptr && a.width >= 47 && a.height >= 8) {
        scrollSetThumb(d, picturePixelAddress(&a, 42, 0), 5, 8, a.pitch);
    }
    // Outside the range, so that the start value differs from the current position even when it is
    // 0.
    d->position = -1;
    scrollSetRange(d, kSliderRange, 0);
    scrollSetValue(d, start);
    // Attached after the start value is set, so creating a slider cannot change the zoom or the
    // light.
    scrollSetCallbacks(d, change, nullptr, nullptr);
    return d;
}

void add_direction_buttons()
{
    static const struct {
        const char* name;
        int direction;
        // Top left of the button's face in the art. The faces are 56 x 57, so the columns at 0 and
        // 57 and the rows at 20 and 78 leave one pixel between them.
        int faceX, faceY;
    } kPad[4] = {{"Up", 0, 0, 20}, {"Right", 3, 57, 20}, {"Down", 1, 0, 78}, {"Left", 2, 57, 78}};
    const Picture& a = g_lib.art;
    // All four lie over the one direction box; each is drawn and takes clicks over its own face
    // only, so the four faces make the pad.
    for (const auto& p : kPad) {
        windowButtonAdd(p.name, kPadX, kPadY, kPadW, kPadH, kButtonShaped);
        // A face that would reach past the sheet is left out; the button still exists and keeps
        // its callback.
        if (a.pixels != nullptr && p.faceX + kPadW <= a.width && p.faceY + kPadH <= a.height) {
            const uint8_t* face = picturePixelAddress(&a, p.faceX, p.faceY);
            windowButtonSetPictures(p.name, face, face, nullptr, kPadW, kPadH, a.pitch);
        }
        windowButtonSetCallback(p.name, on_direction, p.direction);
    }
}

void fill_crossrefs(const char* topic)
{
    int count = 0;
    char* const* refs = libraryGetCrossrefs(kLibrary, topic, &count);
    g_lib.crossrefTexts.clear();
    for (int i = 0; i < count && refs != nullptr; ++i) {
        // A missing reference becomes an empty string rather than being skipped, so the list keeps
        // its numbering.
        g_lib.crossrefTexts.emplace_back(refs[i] != nullptr ? refs[i] : "");
    }
    g_lib.crossrefItems.clear();
    // A second pass, because adding to crossrefTexts can move its strings and would leave pointers
    // taken earlier dangling.
    for (const std::string& t : g_lib.crossrefTexts) {
        g_lib.crossrefItems.push_back(t.c_str());
    }
    // The old index belonged to the list just replaced.
    g_lib.shownCrossref = -1;
    if (g_lib.crossrefs != nullptr) {
        listSetItems(g_lib.crossrefs, g_lib.crossrefItems.data(), static_cast<int>(g_lib.crossrefItems.size()), kFont,
                     0, white(), white());
        listSetTop(g_lib.crossrefs, 0);
    }
}

void on_topic(int index)
{
    const ListDevice* list = g_lib.topics;
    // While letters are being typed the selection jumps from topic to topic, so only the matched
    // letters are shown. The entry itself is loaded when Enter is pressed, in libraryStationFrame.
    if (list != nullptr && list->typeMatch && index >= 0 && index < list->count) {
        title_typed(list->items[index], list->typePos + 1);
        return;
    }
    libraryShowEntry(kLibraryTopics, index);
}

void on_crossref(int index)
{
    libraryShowEntry(kLibraryCrossrefs, index);
}

// A cross-reference activated: its topic becomes the current one in the topic list.
void on_crossref_activate(int index)
{
    if (index < 0 || index >= static_cast<int>(g_lib.crossrefTexts.size())) {
        return;
    }
    int count = 0;
    const char* const* topics = libraryGetTopics(kLibrary, &count);
    const std::string wanted = g_lib.crossrefTexts[static_cast<size_t>(index)];
    for (int i = 0; i < count; ++i) {
        // Letter case is ignored, since a reference may be written differently from the topic. A
        // reference without a topic of that name does nothing.
        if (strcasecmp(topics[i], wanted.c_str()) == 0) {
            listSetSelection(g_lib.topics, i);
            // Makes the call below draw the entry even if topic i was the last one shown.
            g_lib.shownTopic = -1;
            libraryShowEntry(kLibraryTopics, i);
            return;
        }
    }
}

// With on_topics_scroll this keeps the bar and the list in step: moving either one sets the other.
void on_bar(int position)
{
    if (g_lib.topics != nullptr) {
        listSetTop(g_lib.topics, position);
    }
}

void on_topics_scroll(int top)
{
    if (g_lib.bar != nullptr) {
        scrollSetValue(g_lib.bar, top);
    }
}

}  // namespace

// The common end of mouse, keyboard and cross-reference selection. Failures are printed in place
// of the entry, and the index still counts as shown, so selecting it again does not repeat the
// attempt.
void libraryShowEntry(int list, int index)
{
    const bool crossref = list == kLibraryCrossrefs;
    // The same index counts as already shown only if the entry on screen came from the same list.
    // After a cross-reference, the old topic can therefore be selected again.
    if ((crossref && index == g_lib.shownCrossref && g_lib.fromCrossrefs) ||
        (!crossref && index == g_lib.shownTopic && !g_lib.fromCrossrefs)) {
        return;
    }
    std::string topic;
    if (crossref) {
        if (index < 0 || index >= static_cast<int>(g_lib.crossrefTexts.size())) {
            return;
        }
        topic = g_lib.crossrefTexts[static_cast<size_t>(index)];
    } else {
        int count = 0;
        const char* const* topics = libraryGetTopics(kLibrary, &count);
        if (index < 0 || index >= count) {
            return;
        }
        topic = topics[index];
    }
    // Reached only with a valid index, so a bad one leaves the old entry on screen.
    close_picture();
    windowFillRect(kPicX, kPicY, kPicW, kPicH, 0.0f, 0.0f, 0.0f);
    windowFillRect(kTextX, kTextY, kTextW, kTextH, 0.0f, 0.0f, 0.0f);
    // Dropped before the new entry is loaded, so an entry without a still cannot leave the
    // previous picture to be copied.
    libraryFreeImage16();
    const LibraryEntry* e = libraryGetEntry(kLibrary, topic.c_str());
    if (e == nullptr) {
        print_text("Error - Loading library entry.");
    } else if (e->text == nullptr) {
        print_text("Error - Invalid library text field.");
    } else {
        // The type decides how data is read: 1 an animation, 3 a ship, 7 a planet, 4 a picture, 8
        // a star system. Type 0 has text only and gets the race's default picture.
        switch (e->type) {
        case 0:
            print_text(e->text);
            default_picture();
            break;
        case 1:
            print_text(show_animation(e->data) ? e->text : "Error - Loading flic.");
            break;
        case 3:
        case 7: {
            // Drawn early so that the topic is already named while the model loads.
            title(topic.c_str());
            const char* error = show_model(e->data, e->type == 7);
            print_text(error != nullptr ? error : e->text);
            break;
        }
        case 2:
            print_text("Error - No support for OXB type objects.");
            break;
        case 4:
            if (show_image(e->data)) {
                open_picture_copy();
                print_text(e->text);
            } else {
                print_text("Error - Loading picture.");
            }
            break;
        case 5:
            print_text("Error - No support for embedded libraries.");
            break;
        case 8:
            if (show_system(e->data)) {
                print_text(e->text);
            } else {
                g_lib.text = e->text;
                windowSetFont(kFont);
                windowSetTextColor(1.0f, 1.0f, 1.0f);
                windowPrintRect("Error - Could not find that system.", kPicX, kPicY, kPicW, kPicH, kTextAlignLeft);
            }
            break;
        default:
            print_text("Error - Library has an unrecognizable type.");
            break;
        }
    }
    // Both areas were cleared and drawn in the window first and are flushed together here.
    flush(kPicX, kPicY, kPicW, kPicH);
    flush(kTextX, kTextY, kTextW, kTextH);
    title(topic.c_str());
    g_lib.fromCrossrefs = crossref;
    if (crossref) {
        g_lib.shownCrossref = index;
    } else {
        g_lib.shownTopic = index;
        // Only a topic refills the cross-references. An entry opened from that list leaves it
        // standing, so the player can go on through it.
        fill_crossrefs(topic.c_str());
    }
}

void libraryStationEnter(Ship* ship)
{
    g_lib = Lib{};
    g_lib.ship = ship;
    // Taken before any picture can change the light.
    g_lib.savedAmbient = lightGetAmbient();
    stationScreenBegin(ship, kStationLibrary, "lib.gfx");
    // The viewer draws no frame of its own while the station selector covers the screen.
    stationSetSelectOpenHook([] { viewerSetOwnFrame(0); });
    stationSetSelectCloseHook([] { viewerSetOwnFrame(1); });
    const char* heading = stringsGet("oxb_", 54);
    title(heading != nullptr ? heading : "");
    char art[32];
    std::snprintf(art, sizeof art, "%clibb.gfx", shipGetRaceLetter(ship));
    // If this fails the pixels stay null; each control tests for that and goes without its
    // picture.
    pictureLoad(art, &g_lib.art);
    add_direction_buttons();
    starmapOpen(ship, kPicX, kPicY, kPicW, kPicH, nullptr);
    starmapSetZoom(kStarmapZoom);
    g_lib.mapOpen = starmapIsOpen() != 0;
    default_picture();
    stationScreenReady();
    g_lib.bar = scrollNew();
    if (g_lib.bar != nullptr) {
        scrollSetBox(g_lib.bar, 131, 138, 13, 117);
        scrollSetFlags(g_lib.bar, kScrollVertical);
        // The arrows above and below the bar and the thumb, from the station art.
        const Picture& a = g_lib.art;
        // The up arrow starts at column 0, the down arrow at 14 and the thumb at 28, each 13 wide,
        // which needs 41 columns.
        if (a.pixels != nullptr && a.width >= 41 && a.height >= 13) {
            const uint8_t* up = picturePixelAddress(&a, 0, 0);
            const uint8_t* down = picturePixelAddress(&a, 14, 0);
            scrollSetUpArrow(g_lib.bar, up, up, 131, 124, 13, 13, a.pitch);
            scrollSetDownArrow(g_lib.bar, down, down, 131, 256, 13, 13, a.pitch);
            scrollSetThumb(g_lib.bar, picturePixelAddress(&a, 28, 0), 13, 9, a.pitch);
        }
        g_lib.bar->position = 0;
        scrollSetCallbacks(g_lib.bar, on_bar, nullptr, nullptr);
    }
    int count = 0;
    const char* const* topics = libraryGetTopics(kLibrary, &count);
    g_lib.topics = listNew();
    if (g_lib.topics != nullptr) {
        listSetBox(g_lib.topics, 18, 128, 110, 142);
        listSetItems(g_lib.topics, topics, count, kFont, 0, white(), color_index_of_rgb555(0x7E00));
        listSetSelectCallback(g_lib.topics, on_topic);
        listSetScrollCallback(g_lib.topics, on_topics_scroll);
        listSetTop(g_lib.topics, 0);
        if (g_lib.bar != nullptr) {
            const int fit = listFitItems(g_lib.topics);
            // The bar's highest position is the last useful top line: 100 topics with 12 fitting
            // give 88. A list that fits whole gives 0.
            scrollSetRange(g_lib.bar, std::max(0, count - fit), fit);
            scrollDrawArrow(g_lib.bar, 0, 0);
            scrollRedraw(g_lib.bar);
        }
    }
    // Starts empty; fill_crossrefs gives it items when the first topic is shown.
    g_lib.crossrefs = listNew();
    if (g_lib.crossrefs != nullptr) {
        listSetBox(g_lib.crossrefs, 18, 314, 126, 118);
        listSetSelectCallback(g_lib.crossrefs, on_crossref);
        listSetActivateCallback(g_lib.crossrefs, on_crossref_activate);
        listSetDoubleClickCallback(g_lib.crossrefs, on_crossref_activate);
    }
    g_lib.zoom = new_slider(387, 0, on_zoom);
    g_lib.light = new_slider(422, 10, on_light);
    g_lib.lastDecay = timeGetSystemSeconds();
}

void libraryStationFrame(int code)
{
    // A running viewer comes first; the map is drawn only without one, since close_picture shuts
    // the viewer before a system is shown.
    if (g_lib.viewerUp) {
        viewerDraw(nullptr, 0, nullptr);
    } else if (g_lib.shown == kShowsStarmap) {
        starmapDraw(g_lib.ship, kStarmapSectorView | kStarmapGridX | kStarmapGridY | kStarmapGridZ);
    }
    scrollUpdate(g_lib.zoom);
    scrollUpdate(g_lib.light);
    const bool dragging = scrollIsDragging(g_lib.zoom) || scrollIsDragging(g_lib.light);
    if (dragging) {
        // The sound's pitch follows the slider being dragged, the zoom slider first if both report
        // a drag.
        const ScrollDevice* d = scrollIsDragging(g_lib.zoom) ? g_lib.zoom : g_lib.light;
        stationSliderSoundStart();
        stationSliderSoundPitch(d->position, kSliderRange);
    } else {
        stationSliderSoundStop();
    }
    const double now = timeGetSystemSeconds();
    // Runs about ten times a second. The second test restarts the interval if the clock has been
    // set back.
    if (now - g_lib.lastDecay >= 0.1 || now < g_lib.lastDecay) {
        g_lib.lastDecay = now;
        if (g_lib.shown == kShowsStarmap) {
            float a = 0.0f, b = 0.0f;
            starmapGetSpin(&a, &b);
            // Moves a spin one unit toward 0 without crossing it: 3.5 becomes 2.5, 0.4 becomes 0
            // and -0.4 becomes 0. Only the map slows down like this; a model keeps its spin.
            const auto toward_zero = [](float v) { return v > 0.0f ? std::max(0.0f, v - 1.0f) : std::min(0.0f, v + 1.0f); };
            starmapSetSpin(toward_zero(a), toward_zero(b));
        }
    }
    scrollUpdate(g_lib.bar);
    // Page and end keys move the bar (and with it the list); the arrows and typed letters move
    // the list's selection.
    scrollKey(g_lib.bar, code, kScrollKeyPages | kScrollKeyEnds);
    if (g_lib.topics != nullptr) {
        listUpdate(g_lib.topics);
        textRegionKey(g_lib.topics, code, kTextKeyArrows | kTextKeyTyping);
    }
    if (g_lib.crossrefs != nullptr) {
        // This list is given no keys here; the arrows and letters go to the topics alone.
        listUpdate(g_lib.crossrefs);
    }
    // Enter follows the selected cross-reference if the entry on screen came from that list, else
    // it loads the selected topic, which also completes a typed search.
    if (code == 13) {
        if (g_lib.fromCrossrefs && g_lib.crossrefs != nullptr && listGetSelected(g_lib.crossrefs) >= 0) {
            on_crossref_activate(listGetSelected(g_lib.crossrefs));
        } else if (g_lib.topics != nullptr && listGetSelected(g_lib.topics) >= 0) {
            g_lib.shownTopic = -1;
            libraryShowEntry(kLibraryTopics, listGetSelected(g_lib.topics));
        }
    }
}

void libraryStationLeave()
{
    // Must come first: it resets the zoom and light sliders, whose pointers are not cleared when
    // they are freed below.
    close_picture();
    stationSliderSoundStop();
    starmapClose();
    scrollFree(g_lib.zoom);
    scrollFree(g_lib.light);
    listFree(g_lib.topics);
    listFree(g_lib.crossrefs);
    scrollFree(g_lib.bar);
    for (const char* name : {"Up", "Right", "Down", "Left"}) {
        windowButtonDelete(name);
    }
    pictureFree(&g_lib.art);
    libraryFreeImage16();
    viewerResetStyle();
    stationScreenEnd();
    // Restored after the viewer and the sliders are gone, so nothing here can change it again.
    lightSetAmbient(g_lib.savedAmbient);
    g_lib = Lib{};
}

void libraryStation(Ship* ship)
{
    stationRunScreen(ship, libraryStationEnter, libraryStationFrame, libraryStationLeave);
}

// A snapshot for callers outside. Its text pointers lead into g_lib and go stale when another
// entry is shown or the screen is left. The list top is -1 without a topic list.
LibraryView libraryStationView()
{
    int a = 0, b = 0;
    if (g_lib.shown == kShowsModel) {
        viewerGetSpin(&a, &b);
    } else if (g_lib.shown == kShowsStarmap) {
        float fa = 0.0f, fb = 0.0f;
        starmapGetSpin(&fa, &fb);
        a = static_cast<int>(fa);
        b = static_cast<int>(fb);
    }
    return LibraryView{g_lib.topic.c_str(), g_lib.text.c_str(), static_cast<int>(g_lib.crossrefTexts.size()),
                       g_lib.shown, g_lib.display, {a, b}, g_lib.topics != nullptr ? listGetTop(g_lib.topics) : -1,
                       g_lib.typed.c_str()};
}
