// Button columns of the station screens: one labelled button per name or ship system, cut from a
// sheet of faces with one layout, in one or two columns and an exclusive group; the station
// fonts; and the lists of a ship's systems that such columns show.
#pragma once

#include "game/station/picture.h"

#include <cstdint>

struct Resource;
struct Ship;

// How a column of buttons is cut from a sheet: corners of the up, down and hover faces (-1 for
// none), the button size and the gap between two columns in the 640 x 480 frame.
struct ButtonLayout {
    int16_t upX, upY;
    int16_t downX, downY;
    int16_t hoverX, hoverY;
    int32_t width, height;
    int32_t columnGap;
    Picture sheet;
};

// One column instead of two.
constexpr int kColumnSingle = 0x1000;
// The user value of the "Back" button's callback.
constexpr int kColumnBackValue = 89;

using ColumnCallback = int (*)(int value, int event);

// A new array (owned by the caller, std::free) of the ship's systems without a parent that lack
// flag 0x20, in order; count 0 and a null array when there are none. A null ship gives count 0
// and leaves the array as it was.
void stationListResources(Ship* ship, Resource*** out, int* count);
// The same over a system's subsystems.
void stationListSubresources(Resource* resource, Resource*** out, int* count);

// A button per system named by it (callback value: its index), their ids in a new array owned by
// the caller; the buttons form an exclusive group. The Back forms add a "Back" button labelled
// "Main" at the next place, outside the group. The small forms use the small layout cut from the
// sheet.
void stationButtonColumn(int** ids, Resource* const* objects, int count, int x, int y, const ButtonLayout* layout,
                         ColumnCallback callback, int flags);
void stationButtonColumnBack(int** ids, const char* const* names, int count, int x, int y,
                             const ButtonLayout* layout, ColumnCallback callback, int flags);
void stationButtonColumnSmall(int** ids, Resource* const* objects, int count, int x, int y, const Picture* sheet,
                              ColumnCallback callback, int flags);
void stationButtonColumnSmallBack(int** ids, const char* const* names, int count, int x, int y,
                                  const Picture* sheet, ColumnCallback callback, int flags);
// Deletes the named buttons of the current window; the second form those of the systems and "Back".
void stationButtonColumnDelete(const char* const* names, int count);
void stationButtonColumnDeleteBack(Resource* const* objects, int count);

// The font number of a point size: the alternate set 12, 14, 18 -> 101..103, the normal set 10,
// 12, 14, 18 -> 111..114, anything else 100.
int stationFontId(int alternate, int size);
// The station screens use the normal set.
int stationUseAltFonts();
