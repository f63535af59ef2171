/*
 * Builds and removes columns of buttons for station panels and lists the resources such columns
 * can show. The four public builders differ in where names come from, which layout is used and
 * whether a "Back" button follows; they all end in build_column, which places the buttons through
 * add_button and returns their ids. The resource lists and id arrays are allocated here with
 * calloc and belong to the caller, who frees them. Buttons are later removed by name, so the names
 * must still be available at that point.
 */
#include "game/station/columns.h"

#include "game/ship/resource.h"
#include "game/ship/ship.h"
#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "zwk/win.h"

#include <cstdlib>

namespace {

// Resources with this bit are left out of both kinds of list.
constexpr uint64_t kResourceUnlisted = 0x20;
constexpr int kColumnTextFlags = 0x2000000;

// The small layout: 113 x 14 buttons, 4 pixels apart, down face at (0, 0), up face at (0, 18).
ButtonLayout small_layout(const Picture* sheet)
{
    ButtonLayout layout{};
    layout.upX = 0;
    layout.upY = 18;
    layout.downX = 0;
    layout.downY = 0;
    layout.hoverX = -1;
    layout.hoverY = -1;
    layout.width = 113;
    layout.height = 14;
    layout.columnGap = 4;
    if (sheet != nullptr) {
        layout.sheet = *sheet;
    }
    return layout;
}

// How far the label is shifted on the pressed (down) and raised (up) face.
struct LabelOffsets {
    int downDx, downDy, upDx, upDy;
};

// Adds one button at place `slot` of the column with the layout's faces.
int add_button(const char* name, int slot, int x, int y, const ButtonLayout& layout, ColumnCallback callback,
               int value, int flags, const char* label, const LabelOffsets& offsets)
{
    int bx = x;
    int by = y;
    // One button per row, with a gap of 2 pixels at height 480 scaled to the screen and rounded
    // up: 3 at height 600, 4 at 768. Small buttons at 600 are therefore 14 + 3 = 17 pixels apart.
    if ((flags & kColumnSingle) != 0) {
        by = y + slot * (layout.height + (2 * windowScreenHeight() + 479) / 480);
    } else {
        // Two columns, filled left to right and then down, without a gap between rows. In the
        // small layout slot 3 goes to x + 117, y + 14.
        bx = (slot % 2) == 0 ? x : x + layout.width + layout.columnGap;
        by = y + layout.height * (slot / 2);
    }
    // The single-column bit matters only to the placement above and is stripped before the flags
    // reach the window code.
    windowButtonAdd(name, bx, by, layout.width, layout.height, flags & ~kColumnSingle);
    const Picture& sheet = layout.sheet;
    windowButtonSetPictures(name, picturePixelAddress(&sheet, layout.downX, layout.downY),
                            picturePixelAddress(&sheet, layout.upX, layout.upY),
                            picturePixelAddress(&sheet, layout.hoverX, layout.hoverY), layout.width, layout.height,
                            sheet.pitch);
    windowButtonSetCallback(name, callback, value);
    // The name identifies the button and the label is what it shows; they differ for "Back", which
    // reads "Main".
    windowButtonSetText(name, label, offsets.downDx, offsets.downDy, offsets.upDx, offsets.upDy);
    return windowButtonGetId(name);
}

// The column of a name per button, and "Back" after it when asked.
template <typename NameOf>
void build_column(int** ids, int count, int x, int y, const ButtonLayout& layout, ColumnCallback callback, int flags,
                  bool back, bool small, NameOf name_of)
{
    if (ids == nullptr) {
        return;
    }
    // A negative count is treated as 0. The array has one extra zero entry after the ids, so even
    // an empty column gets a real allocation; if that fails, *ids is null and no button is made.
    count = count > 0 ? count : 0;
    *ids = static_cast<int*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(int)));
    if (*ids == nullptr) {
        return;
    }
    windowSetTextFlags(kColumnTextFlags);
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    const LabelOffsets label = small ? LabelOffsets{0, 1, 0, 1} : LabelOffsets{0, 2, 0, 2};
    for (int i = 0; i < count; ++i) {
        const char* name = name_of(i);
        (*ids)[i] = add_button(name, i, x, y, layout, callback, i, flags, name, label);
    }
    // Groups the named buttons so that one excludes the others. "Back" is added afterwards,
    // outside both the group and the ids array.
    win_make_exclusive_group(count, *ids);
    if (back) {
        const LabelOffsets backLabel = small ? LabelOffsets{2, 2, 2, 2} : LabelOffsets{0, 2, 0, 2};
        // Takes the next free slot: after three buttons in two columns it sits right of the third,
        // after four it starts a new row. The callback knows it by kColumnBackValue instead of an
        // index.
        add_button("Back", count, x, y, layout, callback, kColumnBackValue, flags, "Main", backLabel);
    }
    windowResetTextColor();
}

// Counts first, then fills an array of exactly that size, so the two conditions must stay
// identical or the second pass could write past the end. With top set, resources that have a
// parent are skipped.
void list_unparented(Resource* const* resources, int total, bool top, Resource*** out, int* count)
{
    int n = 0;
    for (int i = 0; i < total; ++i) {
        const Resource* r = resources[i];
        if (r != nullptr && (r->flags & kResourceUnlisted) == 0 && (!top || r->parent == nullptr)) {
            ++n;
        }
    }
    *count = 0;
    *out = nullptr;
    // An empty result is a null list with count 0, the same as a failed allocation. Otherwise the
    // array is the caller's, but the resources in it are not.
    if (n == 0) {
        return;
    }
    auto* list = static_cast<Resource**>(std::calloc(static_cast<size_t>(n), sizeof(Resource*)));
    if (list == nullptr) {
        return;
    }
    int j = 0;
    for (int i = 0; i < total; ++i) {
        Resource* r = resources[i];
        if (r != nullptr && (r->flags & kResourceUnlisted) == 0 && (!top || r->parent == nullptr)) {
            list[j++] = r;
        }
    }
    *out = list;
    *count = n;
}

}  // namespace

void stationListResources(Ship* ship, Resource*** out, int* count)
{
    if (out == nullptr || count == nullptr) {
        return;
    }
    // Here *out keeps its old value, so callers must go by the count.
    if (ship == nullptr) {
        *count = 0;
        return;
    }
    list_unparented(ship->resources, ship->resourceCount, true, out, count);
}

void stationListSubresources(Resource* resource, Resource*** out, int* count)
{
    if (out == nullptr || count == nullptr) {
        return;
    }
    if (resource == nullptr) {
        *count = 0;
        return;
    }
    // Subresources are listed whatever their parent, since the parent test would drop nested ones.
    list_unparented(resource->subresources, resource->numResources, false, out, count);
}

void stationButtonColumn(int** ids, Resource* const* objects, int count, int x, int y, const ButtonLayout* layout,
                         ColumnCallback callback, int flags)
{
    if (layout != nullptr && objects != nullptr) {
        // Each of the first count objects must be non-null, because its name is read without a
        // check. The callback receives the index into objects.
        build_column(ids, count, x, y, *layout, callback, flags, false, false,
                     [objects](int i) { return objects[i]->name; });
    }
}

void stationButtonColumnBack(int** ids, const char* const* names, int count, int x, int y,
                             const ButtonLayout* layout, ColumnCallback callback, int flags)
{
    if (layout != nullptr && names != nullptr) {
        build_column(ids, count, x, y, *layout, callback, flags, true, false, [names](int i) { return names[i]; });
    }
}

void stationButtonColumnSmall(int** ids, Resource* const* objects, int count, int x, int y, const Picture* sheet,
                              ColumnCallback callback, int flags)
{
    if (objects != nullptr) {
        // Same requirement on the objects as in stationButtonColumn. The layout is a temporary,
        // used only while the column is built.
        build_column(ids, count, x, y, small_layout(sheet), callback, flags, false, true,
                     [objects](int i) { return objects[i]->name; });
    }
}

void stationButtonColumnSmallBack(int** ids, const char* const* names, int count, int x, int y,
                                  const Picture* sheet, ColumnCallback callback, int flags)
{
    if (names != nullptr) {
        build_column(ids, count, x, y, small_layout(sheet), callback, flags, true, true,
                     [names](int i) { return names[i]; });
    }
}

// Removes just the named buttons: a "Back" button stays, and the ids array is still the caller's
// to free.
void stationButtonColumnDelete(const char* const* names, int count)
{
    for (int i = 0; names != nullptr && i < count; ++i) {
        windowButtonDelete(names[i]);
    }
}

void stationButtonColumnDeleteBack(Resource* const* objects, int count)
{
    for (int i = 0; objects != nullptr && i < count; ++i) {
        // Null entries are skipped here, unlike in the builders.
        if (objects[i] != nullptr) {
            windowButtonDelete(objects[i]->name);
        }
    }
    // Runs even when objects is null or count is 0.
    windowButtonDelete("Back");
}

// Maps a point size to a font id in one of two sets; sizes without an entry give 100. Size 14 is
// 113, or 102 in the alternate set, while size 10 exists only in the normal set and becomes 100 in
// the other.
int stationFontId(int alternate, int size)
{
    if (alternate != 0) {
        switch (size) {
        case 12:
            return 101;
        case 14:
            return 102;
        case 18:
            return 103;
        default:
            return 100;
        }
    }
    switch (size) {
    case 10:
        return 111;
    case 12:
        return 112;
    case 14:
        return 113;
    case 18:
        return 114;
    default:
        return 100;
    }
}

int stationUseAltFonts()
{
    return 0;
}
