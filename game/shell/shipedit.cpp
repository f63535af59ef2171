/*
 * Ties polygons of a ship's first-level model to the ship's resources through a panel of coloured
 * lines. mainEditPanelUpdate, called every frame, builds the panel once per ship and gives each
 * polygon a damage-area record of its own. A polygon's user data holds its area number, counted
 * from 1 with 0 for none, which leads into the ship's damageAreas. Line presses change the
 * selection, clicks on the ship change records or selection, and text and colours are then
 * redrawn. mainEditSaveAreas merges equal areas for saving and afterwards numbers the polygons
 * singly again.
 */
#include "game/shell/shipedit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/object.h"
#include "engine/poly.h"
#include "engine/viewport.h"
#include "game/scene/lw.h"
#include "game/shell/view.h"
#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ui/window.h"
#include "zwk/color.h"
#include "zwk/debug.h"
#include "zwk/draw.h"
#include "zwk/font.h"
#include "zwk/kb.h"
#include "zwk/mouse.h"
#include "zwk/win.h"

namespace {

constexpr int kPanelX = 440;
constexpr int kPanelWidth = 250;
constexpr uint32_t kPanelFlags = WIN_ON_TOP | WIN_DRAG;

// Line colours of the first 28 slots (red, green, blue, 0..31); slot 27 repeats slot 16.
constexpr uint8_t kLineColours[28][3] = {
    {31, 0, 0},  {0, 31, 0}, {0, 0, 31},  {31, 31, 0}, {31, 0, 31}, {0, 31, 31}, {31, 31, 31},
    {15, 0, 0},  {0, 15, 0}, {0, 0, 15},  {15, 15, 0}, {15, 0, 15}, {0, 15, 15}, {15, 15, 31},
    {23, 14, 8}, {8, 23, 9}, {30, 15, 3}, {31, 23, 9}, {25, 15, 5}, {25, 5, 15}, {15, 25, 5},
    {5, 25, 0},  {5, 0, 25}, {15, 5, 25}, {14, 23, 8}, {23, 8, 9},  {15, 30, 3}, {30, 15, 3},
};

struct EditState {
    // The ship the panel was last built for. It is only compared with other pointers and not
    // followed.
    Ship* built = nullptr;
    Ship* walk = nullptr;  // the ship whose panel is being built
    int window = -1;
    EditPanelLine lines[kEditPanelSlots] = {};
    // Keeps the message about too many systems to one per built panel.
    bool overflowReported = false;
};

EditState g;

// Packs three channels of 0 to 31 into RGB555 and returns the matching palette index; a value
// above 31 would spill into the next channel.
uint8_t rgb(int r, int gr, int b)
{
    return color_index_of_rgb555(static_cast<uint32_t>((r << 10) | (gr << 5) | b));
}

bool key_down(int a, int b)
{
    return keyboard_key_state(a) != 0 || keyboard_key_state(b) != 0;
}

bool shift_down()
{
    return key_down(42, 54);
}

bool ctrl_down()
{
    return key_down(29, 157);
}

bool alt_down()
{
    return key_down(56, 184);
}

// Null when any link on the way to the first-level model is absent. mainEditPanelUpdate then
// simply tries again on the next frame.
SceneAnimation* level0(Ship* ship)
{
    if (ship == nullptr || ship->modelLevelCount <= 0 || ship->modelLevels == nullptr) {
        return nullptr;
    }
    SceneAnimation* a = ship->modelLevels[0];
    return a != nullptr && a->objects != nullptr ? a : nullptr;
}

// The user-data pointer carries the area number itself and must not be followed as an address;
// set_area stores it the same way.
int area_of(const Object3D* node, int j)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(objGetPolygonUserData(node, j)));
}

void set_area(Object3D* node, int j, int area)
{
    objSetPolygonCallback(node, j, reinterpret_cast<void*>(static_cast<intptr_t>(area)), nullptr);
}

// The polygons of the objects before node in the first-level model; -1 when node is not in it.
int base_of(const SceneAnimation* a, const Object3D* node)
{
    int base = 0;
    for (int i = 0; i < a->objectCount; ++i) {
        const Object3D* o = a->objects[i];
        if (o == node) {
            return base;
        }
        base += o != nullptr ? o->polygonCount : 0;
    }
    return -1;
}

// The ship's damage area a polygon stands for, or null (no area, or a number past the areas).
DamageArea* area_record(Ship* ship, int area)
{
    // Areas count from 1, so area 1 is the record at index 0.
    if (area <= 0 || ship->damageAreas == nullptr || area > ship->damageAreaCount) {
        return nullptr;
    }
    return &ship->damageAreas[area - 1];
}

bool area_holds(const DamageArea* area, const Resource* r)
{
    for (int i = 0; i < area->count; ++i) {
        if (area->resources[i] == r) {
            return true;
        }
    }
    return false;
}

// Climbs the parent chain, and r itself counts as a match. A null ancestor matches nothing, so a
// system the ship lacks hides no lines.
bool below_or_is(const Resource* r, const Resource* ancestor)
{
    if (ancestor == nullptr) {
        return false;
    }
    for (const Resource* p = r; p != nullptr; p = p->parent) {
        if (p == ancestor) {
            return true;
        }
    }
    return false;
}

// Lines keep a resource index and look it up in the edited ship each time; the result can be null,
// so callers test it.
Resource* line_resource(int slot)
{
    return shipResourceByIndex(mainGetEditedShip(), g.lines[slot].resourceIndex);
}

void set_line_colours()
{
    for (int i = 0; i < 28; ++i) {
        g.lines[i].colour = rgb(kLineColours[i][0], kLineColours[i][1], kLineColours[i][2]);
    }
    for (int i = 28; i < kEditPanelSlots; ++i) {
        // Drawn into separate variables because the order in which function arguments are
        // evaluated is not fixed.
        const int r = std::rand() % 32;
        const int gr = std::rand() % 32;
        const int b = std::rand() % 32;
        g.lines[i].colour = rgb(r, gr, b);
    }
}

// The code is the slot number given to the button when mainEditPanelAddLines created it.
void line_released(int, int code)
{
    mainEditLinePressed(code);
}

void redraw()
{
    mainEditPanelText();
    mainEditRecolour();
    if (g.window >= 0) {
        win_draw_window(g.window);
    }
}

// The current palette index of a polygon's colour word.
int palette_index(uint32_t colour)
{
    if ((colour & 0x80000000u) != 0) {
        return rgb(static_cast<int>((colour >> 19) & 31), static_cast<int>((colour >> 11) & 31),
                   static_cast<int>((colour >> 3) & 31));
    }
    return static_cast<int>(colour & 0xFFu);
}

// The order of this walk defines the area numbers: the polygon visited as number k owns record k -
// 1. base_of counts in the same order, null objects included as empty, so the two must change
// together.
template <typename Fn>
void each_polygon(SceneAnimation* a, Fn fn)
{
    for (int i = 0; i < a->objectCount; ++i) {
        Object3D* o = a->objects[i];
        for (int j = 0; o != nullptr && j < o->polygonCount; ++j) {
            fn(o, j);
        }
    }
}

void destroy_panel()
{
    if (g.window >= 0) {
        win_destroy_window(g.window);
        g.window = -1;
    }
}

// One area record per polygon, each polygon numbering its own.
void split_areas(Ship* ship, SceneAnimation* a)
{
    int total = 0;
    each_polygon(a, [&](Object3D*, int) { ++total; });
    // Zeroed memory makes every record start empty. At least one is requested, because a request
    // for none may return null and would look like a lack of memory.
    auto* fresh = static_cast<DamageArea*>(std::calloc(static_cast<size_t>(total > 0 ? total : 1), sizeof(DamageArea)));
    if (fresh == nullptr) {
        debug_print("mainEditPanelUpdate: out of memory for %d areas\n", total);
        return;
    }
    int n = 0;
    each_polygon(a, [&](Object3D* o, int j) {
        const int area = area_of(o, j);
        if (area != 0) {
            const DamageArea* old = area_record(ship, area);
            if (old != nullptr && old->count > 0) {
                fresh[n].resources = static_cast<Resource**>(std::malloc(sizeof(Resource*) * old->count));
                if (fresh[n].resources != nullptr) {
                    std::memcpy(fresh[n].resources, old->resources, sizeof(Resource*) * old->count);
                    // Set only once the copy exists, so that a count above 0 always has a list
                    // behind it.
                    fresh[n].count = old->count;
                }
            }
            set_area(o, j, n + 1);
        }
        // Polygons without an area use up a record too; skipping them would break the match
        // between polygon and record.
        ++n;
    });
    // The old lists are freed only now, after the last copy has been made from them.
    shipFreeDamageAreas(ship);
    ship->damageAreas = fresh;
    ship->damageAreaCount = total;
}

// Adds the resource of each selected line to the polygon's record, leaving out those it already
// holds. Bad polygon numbers and nodes outside the first-level model are ignored.
void paint(Object3D* node, int j)
{
    Ship* ship = mainGetEditedShip();
    SceneAnimation* a = level0(ship);
    if (a == nullptr || node == nullptr || j < 0 || j >= node->polygonCount) {
        return;
    }
    int area = area_of(node, j);
    if (area == 0) {
        const int base = base_of(a, node);
        if (base < 0) {
            return;
        }
        // With objects of 10, 5 and 8 polygons, polygon 2 of the third object gets area 15 + 2 + 1
        // = 18, the record split_areas set aside for it.
        area = base + j + 1;
        set_area(node, j, area);
    }
    DamageArea* record = area_record(ship, area);
    if (record == nullptr) {
        debug_print("mainEditPaintPolygon: polygon %d has area %d of %d\n", j, area, ship->damageAreaCount);
        return;
    }
    for (int s = 0; s < kEditPanelSlots; ++s) {
        if (g.lines[s].inUse == 0 || g.lines[s].selected == 0) {
            continue;
        }
        Resource* r = line_resource(s);
        // The count is 16 bits wide and would wrap to 0 after 65535, so a full record takes no
        // more.
        if (r == nullptr || area_holds(record, r) || record->count == UINT16_MAX) {
            continue;
        }
        auto* grown =
            static_cast<Resource**>(std::realloc(record->resources, sizeof(Resource*) * (record->count + 1u)));
        // A failed realloc leaves the old block valid, and the record still points to it.
        if (grown == nullptr) {
            debug_print("mainEditPaintPolygon: out of memory\n");
            return;
        }
        grown[record->count] = r;
        record->resources = grown;
        record->count = static_cast<uint16_t>(record->count + 1);
    }
}

void unpaint(Object3D* node, int j)
{
    Ship* ship = mainGetEditedShip();
    if (ship == nullptr || node == nullptr || j < 0 || j >= node->polygonCount) {
        return;
    }
    DamageArea* record = area_record(ship, area_of(node, j));
    if (record == nullptr) {
        return;
    }
    for (int s = 0; s < kEditPanelSlots; ++s) {
        if (g.lines[s].inUse == 0 || g.lines[s].selected == 0) {
            continue;
        }
        Resource* r = line_resource(s);
        for (int i = 0; r != nullptr && i < record->count; ++i) {
            if (record->resources[i] == r) {
                // Closes the gap and keeps the order: removing entry 1 of 4 moves the last two
                // down. One removal is enough because paint adds no resource twice.
                std::memmove(record->resources + i, record->resources + i + 1,
                             sizeof(Resource*) * static_cast<size_t>(record->count - i - 1));
                record->count = static_cast<uint16_t>(record->count - 1);
                break;
            }
        }
    }
    // An emptied record goes back to a null list with count 0, from which paint can grow it again.
    // The polygon keeps its area number.
    if (record->count == 0) {
        std::free(record->resources);
        record->resources = nullptr;
    }
}

// Lines of the resources in order, each followed by its own; stops at the last slot.
int count_lines(const Ship* ship, Resource* const* resources, int count, int lines)
{
    for (int i = 0; i < count && resources != nullptr; ++i) {
        const Resource* r = resources[i];
        if (r == nullptr || mainEditResourceShown(ship, r) == 0) {
            continue;
        }
        if (lines == kEditPanelSlots) {
            return lines;
        }
        lines = count_lines(ship, r->subresources, r->numResources, lines + 1);
    }
    return lines;
}

}  // namespace

// Drops the pointers to a ship that is going away. Its window stays until mainEditPanelUpdate next
// runs with a null ship or builds another panel.
void mainShipDeleted(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    if (mainGetEditedShip() == ship) {
        mainSetEditedShip(nullptr);
    }
    // A later ship may be given the same address: it must get a panel of its own.
    if (g.built == ship) {
        g.built = nullptr;
    }
}

int mainEditResourceShown(const Ship* ship, const Resource* r)
{
    if (ship == nullptr || r == nullptr || (r->flags & kResourceHidden) != 0) {
        return 0;
    }
    // The shields lose their line together with everything below them.
    if (below_or_is(r, ship->shields)) {
        return 0;
    }
    // Under these groups only the resources without parts of their own are left out, so a group
    // keeps one line while its single weapons get none. A group with no parts is itself left out.
    if (r->numResources <= 0 && (below_or_is(r, ship->weaponBanks[0]) || below_or_is(r, ship->photons) ||
                                 below_or_is(r, ship->weaponBanks[4]))) {
        return 0;
    }
    // These are matched exactly, not by ancestry; their parts still get no line, because the panel
    // walks do not go below a hidden resource.
    const Resource* const hidden[] = {ship->medical,  ship->lifeSupport, ship->damageControl, ship->cloak,
                                      ship->security, ship->transporter, ship->tractorBeam};
    for (const Resource* h : hidden) {
        if (h != nullptr && h == r) {
            return 0;
        }
    }
    return 1;
}

int mainEditPanelCount(const Ship* ship, Resource* const* resources, int count)
{
    return count_lines(ship, resources, count, 0);
}

// Adds lines depth first and returns the next free slot, which the recursion hands on as its
// starting point. g.window and g.walk must be set before the call. One number n serves as slot,
// row and button code.
int mainEditPanelAddLines(Resource* const* resources, int count, int depth, int line)
{
    const int h = font_height();
    const int width = win_get_width(g.window);
    uint8_t* buffer = win_get_buffer(g.window);
    for (int i = 0; i < count && resources != nullptr; ++i) {
        const Resource* r = resources[i];
        if (r == nullptr || mainEditResourceShown(g.walk, r) == 0) {
            continue;
        }
        if (line == kEditPanelSlots) {
            if (!g.overflowReported) {
                debug_print("mainEditPanelAddLines: more than %d systems; the rest get no line\n", kEditPanelSlots);
                g.overflowReported = true;
            }
            return line;
        }
        const int n = line++;
        const int y = n * h + 7;
        if (buffer != nullptr) {
            // The colour patch covers x 9 to 28; the buffer has one byte per pixel and rows as
            // long as the window is wide.
            pixels_fill(buffer + static_cast<size_t>(y) * static_cast<size_t>(width) + 9, 20, h, width,
                        g.lines[n].colour);
        }
        const int button =
            win_create_image_button(g.window, 9, y, width - 14, h, -1, -1, -1, n, 0, nullptr, nullptr, nullptr);
        if (button >= 0) {
            win_set_button_callbacks(button, nullptr, nullptr, nullptr, line_released);
        }
        g.lines[n].selected = 0;
        g.lines[n].resourceIndex = r->index;
        g.lines[n].inUse = 1;
        g.lines[n].depth = depth;
        line = mainEditPanelAddLines(r->subresources, r->numResources, depth + 1, line);
    }
    return line;
}

void mainEditPanelUpdate(Ship* ship)
{
    if (ship == nullptr) {
        destroy_panel();
        // Coming back to ship-edit mode with the same ship shows its panel again.
        g.built = nullptr;
        return;
    }
    if (ship == g.built) {
        return;
    }
    SceneAnimation* a = level0(ship);
    // The ship is not marked as built here, so the panel appears once its model is available.
    if (a == nullptr) {
        return;
    }
    split_areas(ship, a);
    // Set before the window is created, so that a failure there does not bring a new split and a
    // new attempt on every frame.
    g.built = ship;
    for (EditPanelLine& line : g.lines) {
        line.selected = 0;
        line.resourceIndex = 0;
        line.inUse = 0;
    }
    destroy_panel();
    const int lines = mainEditPanelCount(ship, ship->resources, ship->resourceCount);
    const int h = font_height();
    // Seven pixels above and seven below the lines: 10 lines of height 10 need a window 114 high.
    g.window = win_create_window(kPanelX, h + 4, kPanelWidth, lines * h + 14, rgb(8, 8, 8), kPanelFlags);
    if (g.window < 0) {
        debug_print("mainEditPanelUpdate: no panel window\n");
        return;
    }
    win_draw_dialog_frame(g.window);
    // The colours come before the lines, since adding a line fills its patch with the slot's
    // colour.
    set_line_colours();
    g.overflowReported = false;
    g.walk = ship;
    mainEditPanelAddLines(ship->resources, ship->resourceCount, 0, 0);
    g.walk = nullptr;
    redraw();
    win_show_window(g.window);
    win_draw_window(g.window);
}

void mainEditPanelText()
{
    if (g.window < 0 || mainGetEditedShip() == nullptr) {
        return;
    }
    const int h = font_height();
    for (int n = 0; n < kEditPanelSlots; ++n) {
        if (g.lines[n].inUse == 0) {
            continue;
        }
        const Resource* r = line_resource(n);
        if (r == nullptr) {
            continue;
        }
        char text[128];
        // One space per level, at most 60, which leaves 68 bytes of the buffer for the name and
        // its end; a longer name is cut.
        const int depth = g.lines[n].depth < 60 ? g.lines[n].depth : 60;
        std::memset(text, ' ', static_cast<size_t>(depth));
        std::snprintf(text + depth, sizeof text - static_cast<size_t>(depth), "%s", r->name);
        // Selected lines are red and the others white.
        const int colour = g.lines[n].selected != 0 ? rgb(31, 0, 0) : rgb(31, 31, 31);
        win_print_text(g.window, text, 0, 31, n * h + 7, colour | kTextShadow);
    }
}

// Shows which polygons hold a selected resource. The first resource in the record that has a
// selected line decides the colour; with nothing selected, the whole model is grey.
void mainEditRecolour()
{
    SceneAnimation* a = level0(mainGetEditedShip());
    if (a == nullptr) {
        return;
    }
    const uint8_t unpainted = mainEditUnpaintedColour();
    each_polygon(a, [&](Object3D* o, int j) {
        // Grey goes in first, so each early return below leaves the polygon unpainted.
        o->polygons[j].colour = unpainted;
        const DamageArea* record = area_record(mainGetEditedShip(), area_of(o, j));
        if (record == nullptr) {
            return;
        }
        for (int i = 0; i < record->count; ++i) {
            for (int s = 0; s < kEditPanelSlots; ++s) {
                if (g.lines[s].inUse != 0 && g.lines[s].selected != 0 && line_resource(s) == record->resources[i]) {
                    o->polygons[j].colour = g.lines[s].colour;
                    return;
                }
            }
        }
    });
}

void mainEditPaintPolygon(Object3D* node, int polygon)
{
    paint(node, polygon);
}

void mainEditUnpaintPolygon(Object3D* node, int polygon)
{
    unpaint(node, polygon);
}

namespace {

// Applies paint or unpaint to the whole first-level model, and renews text and colours once at the
// end instead of after each polygon.
void mark_all(void (*mark)(Object3D*, int))
{
    SceneAnimation* a = level0(mainGetEditedShip());
    if (mainShipEditMode() == 0 || a == nullptr) {
        return;
    }
    each_polygon(a, mark);
    mainEditPanelText();
    mainEditRecolour();
}

}  // namespace

void mainEditPaintAll()
{
    mark_all(paint);
}

void mainEditUnpaintAll()
{
    mark_all(unpaint);
}

void mainEditLinePressed(int line)
{
    if (mainGetEditedShip() == nullptr || line < 0 || line >= kEditPanelSlots) {
        return;
    }
    if (!shift_down()) {
        for (int s = 0; s < kEditPanelSlots; ++s) {
            if (s != line) {
                g.lines[s].selected = 0;
            }
        }
    }
    g.lines[line].selected = g.lines[line].selected != 0 ? 0 : 1;
    redraw();
}

// Shift paints the polygon under the mouse and Ctrl unpaints it; Alt with either extends this to
// the whole object. A plain click instead selects the lines of the resources the polygon holds.
void mainEditPaintClick()
{
    if (mainGetEditedShip() == nullptr) {
        return;
    }
    // Looking the window up by name also makes it current, so the previous one is selected again
    // afterwards.
    const int previous = windowGetCurrent();
    const int slot = windowSelect("fullscreen");
    const int id = windowGetId(slot);
    windowSelectIndex(previous);
    int x = 0;
    int y = 0;
    mouse_get_position(&x, &y);
    // Clicks that land on another window, such as the panel, must not reach the ship behind it.
    if (id < 0 || win_window_at_point(x, y) != id) {
        return;
    }
    Object3D* node = nullptr;
    int polygon = -1;
    if (shipPickPolygonAtScreen(viewportGetCurrent(), x, y, &node, &polygon) != nullptr && node != nullptr) {
        const bool shift = shift_down();
        const bool ctrl = ctrl_down();
        const bool alt = alt_down();
        const int unpainted = mainEditUnpaintedColour();
        // The pairs with Alt are tested first, as the tests for Shift or Ctrl alone would accept
        // them too.
        if (shift && alt) {
            for (int j = 0; j < node->polygonCount; ++j) {
                paint(node, j);
            }
        } else if (shift) {
            // Grey means the polygon holds none of the selected resources. One that holds just
            // some of them is already coloured and is left as it is.
            if (palette_index(node->polygons[polygon].colour) == unpainted) {
                paint(node, polygon);
            }
        } else if (ctrl && alt) {
            for (int j = 0; j < node->polygonCount; ++j) {
                unpaint(node, j);
            }
        } else if (ctrl) {
            // A grey polygon has nothing selected to remove.
            if (palette_index(node->polygons[polygon].colour) != unpainted) {
                unpaint(node, polygon);
            }
        } else if (const DamageArea* record = area_record(mainGetEditedShip(), area_of(node, polygon))) {
            // The new selection replaces the old one, so an empty record leaves no line selected.
            // A polygon with area 0 changes nothing.
            for (EditPanelLine& line : g.lines) {
                line.selected = 0;
            }
            for (int s = 0; s < kEditPanelSlots; ++s) {
                if (g.lines[s].inUse != 0 && area_holds(record, line_resource(s))) {
                    g.lines[s].selected = 1;
                }
            }
        } else if (area_of(node, polygon) != 0) {
            // An area number past the records stands for an empty area.
            for (EditPanelLine& line : g.lines) {
                line.selected = 0;
            }
        }
    }
    redraw();
}

// Gives polygons with equal resource sets one common number for the save. Records {A}, {B} and {A}
// are saved as two areas, with the polygons numbered 1, 2 and 1.
void mainEditSaveAreas()
{
    Ship* ship = mainGetEditedShip();
    SceneAnimation* a = level0(ship);
    if (mainShipEditMode() == 0 || a == nullptr) {
        return;
    }
    // Points into the ship's own records, which must stay in place until the save is done.
    std::vector<const DamageArea*> list;
    each_polygon(a, [&](Object3D* o, int j) {
        const int area = area_of(o, j);
        if (area == 0) {
            return;
        }
        const DamageArea* record = area_record(ship, area);
        if (record == nullptr) {
            // A number without a record is saved as no area.
            set_area(o, j, 0);
            return;
        }
        size_t match = 0;
        for (; match < list.size(); ++match) {
            const DamageArea* listed = list[match];
            if (listed->count != record->count) {
                continue;
            }
            bool same = true;
            // Equal counts and every resource found mean equal sets, provided no record lists a
            // resource twice; the order does not matter, so {A, B} matches {B, A}.
            for (int i = 0; i < listed->count && same; ++i) {
                same = area_holds(record, listed->resources[i]);
            }
            if (same) {
                break;
            }
        }
        if (match == list.size()) {
            list.push_back(record);
        }
        set_area(o, j, static_cast<int>(match) + 1);
    });
    shipSaveDamageAreas(ship, list.data(), static_cast<int>(list.size()));
    int n = 0;
    // The merged numbers index the saved list, not damageAreas, so painting with them would change
    // the wrong records. Polygons that had no area are numbered as well and lead to their own
    // empty record.
    each_polygon(a, [&](Object3D* o, int j) { set_area(o, j, ++n); });
}

const EditPanelLine* mainEditPanelLines()
{
    return g.lines;
}

int mainEditPanelWindow()
{
    return g.window;
}

// This grey is also the mark by which mainEditPaintClick recognises a polygon without a selected
// resource.
uint8_t mainEditUnpaintedColour()
{
    return rgb(15, 15, 15);
}

void shipEditReset()
{
    // The window has to go first, because the assignment below forgets its number.
    destroy_panel();
    g = EditState{};
}
