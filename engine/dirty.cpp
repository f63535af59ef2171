// Viewport buffers, the change-cell grids, per-frame clear, present and the mask image.
#include "engine/dirty.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/blit.h"
#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "zwk/color.h"

namespace {

// Tracks, in cells of 16 x 16 pixels, which parts of a viewport's 8-bit picture must be wiped and
// shown again. viewportSetBuffer builds the row table and both grids; a mark sets a cell to 2,
// each software clear steps it down by one, and the present hands over runs of non-zero cells. A
// cell is thus shown with its drawing and once more after the wipe, provided each frame clears,
// draws and presents in that order. While a 3D frame is open, the clear goes to the device and the
// mask to the 16-bit routines. The getters and marks work on the current viewport.
int present_nothing(int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

// Black is looked up through the colour module because its palette index need not be 0.
uint8_t black_index()
{
    return color_index_of_rgb555(0);
}

// Nulling the pointers makes a second call harmless and lets the other functions test rows or
// full_rows to see whether a buffer is set up. The pixel buffer itself belongs to the caller and
// is left alone.
void free_grids(Viewport* v)
{
    std::free(v->rows);
    std::free(v->full_grid);
    std::free(v->colour_grid);
    std::free(v->full_rows);
    std::free(v->colour_rows);
    v->rows = nullptr;
    v->full_grid = nullptr;
    v->colour_grid = nullptr;
    v->full_rows = nullptr;
    v->colour_rows = nullptr;
}

// Pixel rectangle of a run of cells [first, last] in cell row j, cut at the view's edges.
void cell_rect(const Viewport* v, int32_t j, int32_t first, int32_t last, int32_t* x0, int32_t* x1, int32_t* y0,
               int32_t* y1)
{
    *x0 = first * 16;
    *x1 = std::min((last + 1) * 16, v->width);
    *y0 = j * 16;
    *y1 = std::min(j * 16 + 16, v->height);
}

// x1 and y1 are exclusive. The bounds must already lie inside the view, since the colour write is
// not clipped here.
void clear_rect(Viewport* v, int32_t x0, int32_t x1, int32_t y0, int32_t y1, bool depth)
{
    for (int32_t y = y0; y < y1; ++y) {
        std::memset(v->rows[y] + x0, v->clear_colour, static_cast<size_t>(x1 - x0));
        // The depth buffer may be absent or smaller than the view, so its part is cut to its own
        // width and height.
        if (depth && v->depth_rows != nullptr && y < v->depth_height) {
            uint32_t* d = v->depth_rows[y];
            for (int32_t x = x0; x < std::min(x1, v->depth_width); ++x) {
                d[x] = kDepthFar;
            }
        }
    }
}

// Clears the runs of dirty cells of one grid, each cell stepping down once.
void clear_grid(Viewport* v, uint8_t** rows, bool depth)
{
    for (int32_t j = 0; j < v->cell_rows; ++j) {
        uint8_t* cells = rows[j];
        int32_t i = 0;
        while (i < v->cell_columns) {
            if (cells[i] < 2) {
                // A cell at 1 was wiped by the previous clear and has been shown since, so it
                // drops to 0 without touching pixels.
                if (cells[i] == 1) {
                    cells[i] = 0;
                }
                ++i;
                continue;
            }
            const int32_t first = i;
            // Neighbouring dirty cells are joined into one rectangle. They fall to 1, not 0, so
            // that the next present still shows the wiped pixels.
            while (i < v->cell_columns && cells[i] >= 2) {
                --cells[i];
                ++i;
            }
            int32_t x0, x1, y0, y1;
            // i is already one past the run, hence i - 1. In a view 40 pixels wide, a run of cells
            // 1 to 2 gives x from 16 up to min(48, 40) = 40.
            cell_rect(v, j, first, i - 1, &x0, &x1, &y0, &y1);
            clear_rect(v, x0, x1, y0, y1, depth);
        }
    }
}

// Coordinates beyond the view land in its edge cells. cells must be at least 1, because std::clamp
// needs an upper bound no lower than 0; callers ensure it by checking that the grids exist.
int32_t cell_of(int32_t c, int32_t cells)
{
    return std::clamp(c / 16, 0, cells - 1);
}

void mark(Viewport* v, int32_t left, int32_t top, int32_t right, int32_t bottom, bool colour_only)
{
    if (v == nullptr || v->full_rows == nullptr) {
        return;
    }
    const int32_t c0 = cell_of(left, v->cell_columns);
    const int32_t r0 = cell_of(top, v->cell_rows);
    // Clamping would pull a rectangle that ends left of or above the view into cell 0, so it is
    // turned away here: with left -30 and right -5, c0 is 0 and -5 < 0. right and bottom are
    // inclusive.
    if (right < c0 * 16 || bottom < r0 * 16) {
        return;
    }
    const int32_t c1 = cell_of(right, v->cell_columns);
    const int32_t r1 = cell_of(bottom, v->cell_rows);
    for (int32_t j = r0; j <= r1; ++j) {
        for (int32_t i = c0; i <= c1; ++i) {
            if (!colour_only) {
                v->full_rows[j][i] = 2;
            } else if (v->full_rows[j][i] < 2) {
                // A cell already dirty in the full grid needs no colour mark, since the full clear
                // wipes its colour as well as its depth.
                v->colour_rows[j][i] = 2;
            }
        }
    }
}

}  // namespace

// Attaches caller-owned pixels and rebuilds everything derived from their size. The viewport's
// five table pointers must be null or come from an earlier call, because free_grids releases them
// first. Where no tables can be built they stay null, and the marks and clears then do nothing to
// the picture.
void viewportSetBuffer(Viewport* v, uint8_t* buffer, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pitch,
                       ViewportPresentFn present)
{
    if (v == nullptr) {
        return;
    }
    v->present = present != nullptr ? present : present_nothing;
    v->x = x;
    v->y = y;
    v->width = std::max(width, 0);
    v->height = std::max(height, 0);
    v->pitch = pitch;
    v->buffer = buffer;
    // Rounds up so that a partial cell at the edge is counted: 640 pixels give 40 columns, 641
    // give 41.
    v->cell_columns = (v->width + 15) / 16;
    v->cell_rows = (v->height + 15) / 16;
    v->whole_view = 0;
    // The old tables go before the early returns below, so rows cannot keep pointing into a
    // previous buffer.
    free_grids(v);
    if (buffer == nullptr || v->width == 0 || v->height == 0) {
        return;
    }
    if (pitch < v->width) {
        // Rows would overlap or run backwards: the buffer is refused rather than walked past.
        engineMessage("went off end of buffer\n");
        v->buffer = nullptr;
        return;
    }
    const size_t cells = static_cast<size_t>(v->cell_columns) * static_cast<size_t>(v->cell_rows);
    v->rows = static_cast<uint8_t**>(std::malloc(sizeof(uint8_t*) * static_cast<size_t>(v->height)));
    v->full_grid = static_cast<uint8_t*>(std::malloc(cells));
    v->colour_grid = static_cast<uint8_t*>(std::malloc(cells));
    v->full_rows = static_cast<uint8_t**>(std::malloc(sizeof(uint8_t*) * static_cast<size_t>(v->cell_rows)));
    v->colour_rows = static_cast<uint8_t**>(std::malloc(sizeof(uint8_t*) * static_cast<size_t>(v->cell_rows)));
    if (v->rows == nullptr || v->full_grid == nullptr || v->colour_grid == nullptr || v->full_rows == nullptr ||
        v->colour_rows == nullptr) {
        engineMessage("viewportSetBuffer: out of memory\n");
        // Some of the five blocks may have been obtained; std::free accepts null, so one call
        // releases whichever exist.
        free_grids(v);
        v->buffer = nullptr;
        return;
    }
    for (int32_t i = 0; i < v->height; ++i) {
        // The product is formed in 64 bits so that a large row number times the pitch cannot
        // overflow int32_t.
        v->rows[i] = buffer + static_cast<int64_t>(i) * pitch;
    }
    // Every cell starts dirty, so the first software clear fills the whole view with the clear
    // colour and resets its depth.
    std::memset(v->full_grid, 2, cells);
    std::memset(v->colour_grid, 0, cells);
    for (int32_t j = 0; j < v->cell_rows; ++j) {
        v->full_rows[j] = v->full_grid + static_cast<size_t>(j) * static_cast<size_t>(v->cell_columns);
        v->colour_rows[j] = v->colour_grid + static_cast<size_t>(j) * static_cast<size_t>(v->cell_columns);
    }
    const uint8_t black = black_index();
    for (int32_t i = 0; i < v->height; ++i) {
        std::memset(v->rows[i], black, static_cast<size_t>(v->width));
    }
}

// Releases the tables and the mask, but neither the viewport nor its pixels; buffer and the size
// fields keep their values.
void viewportFreeBuffers(Viewport* v)
{
    if (v == nullptr) {
        return;
    }
    free_grids(v);
    rleFree(v->mask);
    v->mask = nullptr;
}

uint8_t* viewportGetBuffer()
{
    const Viewport* v = viewportGetCurrent();
    return v != nullptr ? v->buffer : nullptr;
}

uint8_t** viewportGetRowTable()
{
    const Viewport* v = viewportGetCurrent();
    return v != nullptr ? v->rows : nullptr;
}

// The index is checked against the height, unlike direct access through viewportGetRowTable.
uint8_t* viewportGetRow(int32_t index)
{
    const Viewport* v = viewportGetCurrent();
    if (v == nullptr || v->rows == nullptr || index < 0 || index >= v->height) {
        return nullptr;
    }
    return v->rows[index];
}

int32_t viewportGetWidth()
{
    const Viewport* v = viewportGetCurrent();
    return v != nullptr ? v->width : 0;
}

int32_t viewportGetHeight()
{
    const Viewport* v = viewportGetCurrent();
    return v != nullptr ? v->height : 0;
}

int32_t viewportGetX()
{
    const Viewport* v = viewportGetCurrent();
    return v != nullptr ? v->x : 0;
}

int32_t viewportGetY()
{
    const Viewport* v = viewportGetCurrent();
    return v != nullptr ? v->y : 0;
}

int32_t viewportGetPitch()
{
    const Viewport* v = viewportGetCurrent();
    return v != nullptr ? v->pitch : 0;
}

// Keeps the low 8 bits. Invalidating makes the next software clear repaint the whole view, not
// just the cells drawn on, in the new colour.
void viewportSetClearColor(int32_t colour)
{
    Viewport* v = viewportGetCurrent();
    if (v == nullptr) {
        return;
    }
    v->clear_colour = static_cast<uint8_t>(colour);
    viewportInvalidate();
}

void viewportInvalidate()
{
    Viewport* v = viewportGetCurrent();
    if (v == nullptr || v->full_grid == nullptr) {
        return;
    }
    std::memset(v->full_grid, 2, static_cast<size_t>(v->cell_columns) * static_cast<size_t>(v->cell_rows));
    // Two clears count this down to 0. The first leaves 1, so the present after it still shows the
    // whole view; after the second, presenting goes back to cells.
    v->whole_view = 2;
}

void viewportInvalidateColour()
{
    Viewport* v = viewportGetCurrent();
    if (v == nullptr || v->full_grid == nullptr) {
        return;
    }
    const size_t cells = static_cast<size_t>(v->cell_columns) * static_cast<size_t>(v->cell_rows);
    for (size_t i = 0; i < cells; ++i) {
        // Cells at 2 in the full grid are skipped, as their clear covers colour too. The others
        // get a colour-only wipe that leaves depth intact.
        if (v->full_grid[i] < 2) {
            v->colour_grid[i] = 2;
        }
    }
    v->whole_view = 2;
}

void viewportClearDirty()
{
    Viewport* v = viewportGetCurrent();
    if (v == nullptr) {
        return;
    }
    if (v->whole_view != 0) {
        --v->whole_view;
    }
    // The device clears the view's whole rectangle, colour and depth together (flags 3), so the
    // cell grids are neither consulted nor stepped down on this path.
    if (d3d_IsFrameOpen() != 0) {
        const int32_t rect[4] = {v->x, v->y, v->x + v->width, v->y + v->height};
        d3d_ClearViewport(1, rect, 3);
        return;
    }
    if (v->rows == nullptr) {
        return;
    }
    clear_grid(v, v->colour_rows, false);
    clear_grid(v, v->full_rows, true);
}

void viewportPresentDirty()
{
    Viewport* v = viewportGetCurrent();
    if (v == nullptr || v->present == nullptr) {
        return;
    }
    // Without grids there are no cells to walk, so only a pending whole-view request is shown. The
    // counter is left for viewportClearDirty to lower.
    if (v->whole_view != 0 || v->full_rows == nullptr) {
        if (v->whole_view != 0) {
            v->present(v->present_argument, v->x, v->y, v->x + v->width, v->y + v->height);
        }
        return;
    }
    for (int32_t j = 0; j < v->cell_rows; ++j) {
        const int32_t r = j * 16;
        int32_t i = 0;
        while (i < v->cell_columns) {
            // Either grid counts, and so does a value of 1: those pixels were just wiped and the
            // screen still holds the old drawing.
            if (v->full_rows[j][i] == 0 && v->colour_rows[j][i] == 0) {
                ++i;
                continue;
            }
            const int32_t first = i;
            while (i < v->cell_columns && (v->full_rows[j][i] != 0 || v->colour_rows[j][i] != 0)) {
                ++i;
            }
            if (i < v->cell_columns) {
                v->present(v->present_argument, v->x + first * 16, v->y + r, v->x + std::min(i * 16 - 1, v->width - 1),
                           v->y + std::min(r + 15, v->height - 1));
            } else {
                v->present(v->present_argument, v->x + first * 16, v->y + r, v->x + 16 * v->cell_columns - 1,
                           v->y + r + 15);
            }
        }
    }
}

void viewportMarkPixel(int32_t x, int32_t y)
{
    Viewport* v = viewportGetCurrent();
    if (v == nullptr || v->full_rows == nullptr) {
        return;
    }
    const int32_t i = cell_of(x, v->cell_columns);
    const int32_t j = cell_of(y, v->cell_rows);
    v->full_rows[j][i] = 2;
    // The full mark replaces any colour mark, which spares the cell a second wipe in the next
    // clear.
    v->colour_rows[j][i] = 0;
}

void viewportMarkRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    mark(viewportGetCurrent(), left, top, right, bottom, false);
}

void viewportMarkRectColour(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    mark(viewportGetCurrent(), left, top, right, bottom, true);
}

// The viewport owns the encoded mask until it is replaced or viewportFreeBuffers runs; image is
// not kept here.
void viewportSetMask(Viewport* v, const uint8_t* image, int32_t width, int32_t height)
{
    if (v == nullptr) {
        return;
    }
    rleFree(v->mask);
    v->mask = rleEncodeMask(image, width, height);
}

void viewportSetMaskRle(Viewport* v, uint8_t* rle)
{
    if (v == nullptr) {
        return;
    }
    // Setting the mask already held must not free it, or the viewport would keep a dangling
    // pointer. Otherwise ownership of rle passes to the viewport, so it must be a block rleFree
    // can release; null removes the mask.
    if (v->mask != rle) {
        rleFree(v->mask);
    }
    v->mask = rle;
}

void viewportDrawMask()
{
    Viewport* v = viewportGetCurrent();
    if (v == nullptr || v->mask == nullptr) {
        return;
    }
    // The 16-bit routine is given the view's position, while the 8-bit buffer already begins at
    // the view's top left pixel.
    if (d3d_IsFrameOpen() != 0) {
        rleBlitMask16(v->mask, v->width, v->height, v->x, v->y);
    } else if (v->buffer != nullptr) {
        rleBlit8(v->mask, v->width, v->height, v->buffer, v->pitch);
    }
}

void viewportEraseMask()
{
    Viewport* v = viewportGetCurrent();
    if (v == nullptr || v->mask == nullptr) {
        return;
    }
    if (d3d_IsFrameOpen() != 0) {
        rleErase16(v->mask, v->width, v->height, v->x, v->y);
    } else if (v->buffer != nullptr) {
        // The mask's area is erased to black, not to the viewport's clear colour.
        rleErase8(v->mask, v->width, v->height, v->buffer, v->pitch, black_index());
    }
}

// Each rectangle is four ints: left, top, right, bottom. They are cleared one at a time, so a
// failure makes the result 0 but the remaining ones are still tried. Having no device viewport or
// no rectangles also returns 0.
int d3d_ClearViewport(int32_t count, const int32_t* rects, uint32_t flags)
{
    DeviceSurfaces s{};
    d3d_GetSurfaces(&s);
    if (s.viewport == nullptr || rects == nullptr || count <= 0) {
        return 0;
    }
    int ok = 1;
    for (int32_t i = 0; i < count; ++i) {
        const HostRect r{rects[i * 4], rects[i * 4 + 1], rects[i * 4 + 2], rects[i * 4 + 3]};
        if (host_viewport_clear(s.viewport, 1, &r, flags) != kHostOk) {
            ok = 0;
        }
    }
    return ok;
}
