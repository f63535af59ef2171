/*
 * Draws lines, circles, fills, tiles and copies into 8-bit pixel buffers, and keeps lists of
 * rectangles that can be cut by one another. Pixel (x, y) lies at y * pitch + x. Frames and bevels
 * are built from pixels_draw_line, and both scaled copies from copy_scaled. Rectangles include all
 * four edges, so a right-hand neighbour starts at right + 1. List nodes come from one shared free
 * list: rectlist_alloc refills it from mem_malloc, the free calls push nodes back, and only
 * rectlist_free_pool returns memory to the allocator.
 */
#include "zwk/draw.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "zwk/color.h"
#include "zwk/memory.h"
#include "zwk/screen.h"

namespace {

RectNode* g_free_nodes = nullptr;

inline void plot(uint8_t* buffer, int pitch, int x, int y, int colour)
{
    // The row is widened to intptr_t before the multiply so that a large buffer does not overflow
    // int. The colour keeps only its low 8 bits.
    buffer[static_cast<intptr_t>(y) * pitch + x] = static_cast<uint8_t>(colour);
}

// Edges are inclusive, so rectangles that share a single column or row do overlap: right 5 meets
// left 5, but not left 6.
bool overlaps(const Rect32& a, const Rect32& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Gives a node that is already a complete one-element list, or null when the pool cannot grow.
RectNode* make_node(const Rect32& r)
{
    RectNode* node = rectlist_alloc();
    if (node != nullptr) {
        node->rect = r;
        node->next = nullptr;
    }
    return node;
}

}  // namespace

void pixels_draw_line(uint8_t* buffer, int pitch, int x1, int y1, int x2, int y2, int colour)
{
    if (x1 == x2) {
        int top = y1 < y2 ? y1 : y2;
        int bottom = y1 < y2 ? y2 : y1;
        while (top <= bottom) {
            plot(buffer, pitch, x1, top++, colour);
            plot(buffer, pitch, x1, bottom--, colour);
        }
        return;
    }
    // Going left to right lets both walks below step x in a fixed direction, which leaves only the
    // sign of y to carry in sy. The ends are swapped as pairs, so the line itself stays the same.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 == y2) {
        std::memset(buffer + static_cast<intptr_t>(y1) * pitch + x1, colour, static_cast<size_t>(x2 - x1));
        return;
    }
    const int dx = x2 - x1;
    const int dy = y2 > y1 ? y2 - y1 : y1 - y2;
    const int sy = y2 > y1 ? 1 : -1;
    // Walked from both ends toward the middle so the line is symmetric.
    int ax = x1;
    int ay = y1;
    int bx = x2;
    int by = y2;
    if (dy < dx) {
        // Integer error term: y moves only once enough slope has built up. From (0,0) to (4,2) err
        // starts at 0, the passes plot (0,0) with (4,2), then (1,0) with (3,2), and both ends meet
        // at (2,1).
        int err = 2 * dy - dx;
        for (int i = 0; i <= dx / 2; ++i) {
            plot(buffer, pitch, ax, ay, colour);
            plot(buffer, pitch, bx, by, colour);
            ++ax;
            --bx;
            if (err > 0) {
                ay += sy;
                by -= sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
        }
    } else {
        // Steep lines swap the roles: y advances on each pass and x only when the error turns
        // positive, so no row is left without a pixel.
        int err = 2 * dx - dy;
        for (int i = 0; i <= dy / 2; ++i) {
            plot(buffer, pitch, ax, ay, colour);
            plot(buffer, pitch, bx, by, colour);
            ay += sy;
            by -= sy;
            if (err > 0) {
                ++ax;
                --bx;
                err -= 2 * dy;
            }
            err += 2 * dx;
        }
    }
}

void pixels_draw_frame(uint8_t* buffer, int pitch, int left, int top, int right, int bottom, int colour)
{
    pixels_draw_line(buffer, pitch, left, top, right, top, colour);
    pixels_draw_line(buffer, pitch, left, bottom, right, bottom, colour);
    // The vertical lines include both of their ends, so they also settle the corners.
    pixels_draw_line(buffer, pitch, left, top, left, bottom, colour);
    pixels_draw_line(buffer, pitch, right, top, right, bottom, colour);
}

void pixels_draw_bevel(uint8_t* buffer, int pitch, int left, int top, int right, int bottom, int first, int second)
{
    pixels_draw_line(buffer, pitch, left, top, right, top, first);
    pixels_draw_line(buffer, pitch, left, top, left, bottom, first);
    // The second colour is drawn last and therefore takes the bottom-left and top-right corners,
    // where the two colours meet.
    pixels_draw_line(buffer, pitch, left, bottom, right, bottom, second);
    pixels_draw_line(buffer, pitch, right, top, right, bottom, second);
}

// Walks one quarter from (0, radius) down to y = 0 and mirrors each point into the other three.
// Radius 1 plots (0,1) and (1,0) with their mirrors, radius 0 plots just the centre, and a
// negative radius draws nothing.
void pixels_draw_circle(uint8_t* buffer, int pitch, int cx, int cy, int radius, int colour)
{
    int x = 0;
    int y = radius;
    // err is (x+1)² + (y-1)² - radius², the error of the next diagonal pixel. At x = 0, y = radius
    // that is 2 - 2 * radius. Each branch below adds the change for the step it takes, so it must
    // be updated after x and y have moved.
    int err = 2 * (1 - radius);
    while (y >= 0) {
        plot(buffer, pitch, cx + x, cy + y, colour);
        plot(buffer, pitch, cx - x, cy + y, colour);
        plot(buffer, pitch, cx + x, cy - y, colour);
        plot(buffer, pitch, cx - x, cy - y, colour);
        if (err < 0) {
            // The diagonal pixel is inside the circle, so the choice is between a step right and
            // the diagonal, whichever lies nearer the true curve.
            if (2 * (err + y) - 1 <= 0) {
                ++x;
                err += 2 * x + 1;
            } else {
                ++x;
                --y;
                err += 2 * (x - y + 1);
            }
        } else if (err > 0) {
            // The diagonal pixel is outside, so here the choice is between a step down and the
            // diagonal.
            if (2 * (err - x) - 1 > 0) {
                --y;
                err += 1 - 2 * y;
            } else {
                ++x;
                --y;
                err += 2 * (x - y + 1);
            }
        } else {
            ++x;
            --y;
            err += 2 * (x - y + 1);
        }
    }
}

void pixels_fill(uint8_t* buffer, int width, int height, int pitch, int colour)
{
    // A negative width cast to size_t would become an enormous memset length.
    if (width <= 0) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        std::memset(buffer + static_cast<intptr_t>(y) * pitch, colour, static_cast<size_t>(width));
    }
}

int tile_width(const uint8_t* tile)
{
    int16_t w;
    // memcpy reads the field without asking for an aligned address, so a tile may start at any
    // byte.
    std::memcpy(&w, tile, 2);
    return w;
}

int tile_height(const uint8_t* tile)
{
    int16_t h;
    std::memcpy(&h, tile + 2, 2);
    return h;
}

void tile_set_size(uint8_t* tile, int width, int height)
{
    const int16_t w = static_cast<int16_t>(width);
    const int16_t h = static_cast<int16_t>(height);
    std::memcpy(tile, &w, 2);
    std::memcpy(tile + 2, &h, 2);
}

// Fills the area by repeating the tile, with the offsets choosing which tile pixel lands in the
// top-left corner. A tile without a positive width and height draws nothing, which also keeps the
// modulo below from dividing by zero.
void pixels_tile(uint8_t* buffer, int width, int height, int pitch, const uint8_t* tile, int x_offset, int y_offset)
{
    const int tw = tile_width(tile);
    const int th = tile_height(tile);
    if (tw <= 0 || th <= 0) {
        return;
    }
    // The pixels follow the 4-byte size header, in rows of exactly tw bytes with no padding.
    const uint8_t* pixels = tile + 4;
    // In C++ the remainder of a negative number is negative, so th is added and the modulo taken
    // again: offset -3 with height 8 gives -3, then 5, and stays 5.
    int ty = ((y_offset % th) + th) % th;
    const int tx0 = ((x_offset % tw) + tw) % tw;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = buffer + static_cast<intptr_t>(y) * pitch;
        const uint8_t* src = pixels + ty * tw;
        int x = 0;
        int tx = tx0;
        while (x < width) {
            // The first run starts inside the tile at tx and later ones at its left edge; each is
            // cut to what remains of the row. Width 10 with tile width 4 and tx 3 copies runs of
            // 1, 4, 4 and 1.
            int run = tw - tx;
            if (run > width - x) {
                run = width - x;
            }
            std::memcpy(row + x, src + tx, static_cast<size_t>(run));
            x += run;
            tx = 0;
        }
        if (++ty == th) {
            ty = 0;
        }
    }
}

void pixels_copy(const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch)
{
    // The helper takes the destination first, the reverse of this function's own order.
    pixels_copy_rows(dst, dst_pitch, src, src_pitch, width, height);
}

void pixels_copy_transparent(const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch)
{
    pixels_copy_rows_transparent(dst, dst_pitch, src, src_pitch, width, height);
}

// A nonzero mask byte lets the source pixel through, colour 0 included; elsewhere the destination
// keeps its pixel.
void pixels_copy_masked(const uint8_t* src, int width, int height, int src_pitch, const uint8_t* mask, int mask_pitch,
                        uint8_t* dst, int dst_pitch)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<intptr_t>(y) * src_pitch;
        const uint8_t* m = mask + static_cast<intptr_t>(y) * mask_pitch;
        uint8_t* d = dst + static_cast<intptr_t>(y) * dst_pitch;
        for (int x = 0; x < width; ++x) {
            if (m[x] != 0) {
                d[x] = s[x];
            }
        }
    }
}

void pixels_copy_masked_transparent(const uint8_t* src, int width, int height, int src_pitch, const uint8_t* mask,
                                    int mask_pitch, uint8_t* dst, int dst_pitch)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<intptr_t>(y) * src_pitch;
        const uint8_t* m = mask + static_cast<intptr_t>(y) * mask_pitch;
        uint8_t* d = dst + static_cast<intptr_t>(y) * dst_pitch;
        for (int x = 0; x < width; ++x) {
            // Both tests must pass: the mask admits the position and the source pixel is not the
            // transparent 0.
            if (m[x] != 0 && s[x] != 0) {
                d[x] = s[x];
            }
        }
    }
}

// Reads each source row from its right end and skips colour 0. Source and destination must be
// separate, since mirroring in place would read pixels it had already overwritten.
void pixels_copy_mirrored(const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<intptr_t>(y) * src_pitch;
        uint8_t* d = dst + static_cast<intptr_t>(y) * dst_pitch;
        for (int x = 0; x < width; ++x) {
            if (s[width - 1 - x] != 0) {
                d[x] = s[width - 1 - x];
            }
        }
    }
}

namespace {

// Walks the source and paints each of its pixels as a block of destination pixels, so enlarging
// repeats pixels and shrinking drops those whose block is empty.
void copy_scaled(const uint8_t* src, int src_width, int src_height, int src_pitch, uint8_t* dst, int dst_width,
                 int dst_height, int dst_pitch, bool transparent)
{
    if (src_width <= 0 || src_height <= 0) {
        return;
    }
    // Destination pixels per source pixel in 16.16 fixed point. The product needs 64 bits, as a
    // width of 32768 times 65536 already exceeds int.
    const int64_t hstep = static_cast<int64_t>(dst_width) * 65536 / src_width;
    const int64_t vstep = static_cast<int64_t>(dst_height) * 65536 / src_height;
    for (int j = 0; j < src_height; ++j) {
        const int y0 = static_cast<int>((j * vstep) >> 16);
        const int y1 = static_cast<int>(((j + 1) * vstep) >> 16);
        const uint8_t* s = src + static_cast<intptr_t>(j) * src_pitch;
        for (int y = y0; y < y1 && y < dst_height; ++y) {
            uint8_t* d = dst + static_cast<intptr_t>(y) * dst_pitch;
            for (int i = 0; i < src_width; ++i) {
                if (transparent && s[i] == 0) {
                    continue;
                }
                // A span ends where the next one begins, so neighbours leave no gap and do not
                // overlap. Scaling 4 columns to 10 steps by 2.5 and gives 0-2, 2-5, 5-7 and 7-10,
                // end excluded; scaling 4 to 2 keeps only source columns 1 and 3.
                const int x0 = static_cast<int>((i * hstep) >> 16);
                const int x1 = static_cast<int>(((i + 1) * hstep) >> 16);
                for (int x = x0; x < x1 && x < dst_width; ++x) {
                    d[x] = s[i];
                }
            }
        }
    }
}

}  // namespace

void pixels_copy_scaled(const uint8_t* src, int src_width, int src_height, int src_pitch, uint8_t* dst, int dst_width,
                        int dst_height, int dst_pitch)
{
    copy_scaled(src, src_width, src_height, src_pitch, dst, dst_width, dst_height, dst_pitch, false);
}

void pixels_copy_scaled_transparent(const uint8_t* src, int src_width, int src_height, int src_pitch, uint8_t* dst,
                                    int dst_width, int dst_height, int dst_pitch)
{
    copy_scaled(src, src_width, src_height, src_pitch, dst, dst_width, dst_height, dst_pitch, true);
}

void pixels_shade(uint8_t* buffer, int width, int height, int pitch)
{
    const uint8_t* table = color_intensity_table();
    for (int y = 0; y < height; ++y) {
        uint8_t* row = buffer + static_cast<intptr_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            // The table is indexed by colour in rows of 256 bytes, and each pixel is replaced by
            // the entry in column 147 of its own row: colour 2 reads entry 659.
            row[x] = table[row[x] * 256 + 147];
        }
    }
}

void pixels_swap_colors(uint8_t* buffer, int width, int height, int pitch, int a, int b)
{
    for (int y = 0; y < height; ++y) {
        uint8_t* row = buffer + static_cast<intptr_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            // Both directions are handled in one pass with else-if, so a pixel just turned into b
            // is not turned back into a.
            if (row[x] == a) {
                row[x] = static_cast<uint8_t>(b);
            } else if (row[x] == b) {
                row[x] = static_cast<uint8_t>(a);
            }
        }
    }
}

// Treats nonzero pixels as the shape and paints colour on the zero pixels bordering it, first
// along rows, then along columns.
void pixels_outline(uint8_t* buffer, int width, int height, int pitch, int colour)
{
    // Writes stay inside the area: a run touching its edge gets no border on that side.
    for (int y = 1; y < height - 1; ++y) {
        uint8_t* row = buffer + static_cast<intptr_t>(y) * pitch;
        bool in_run = false;
        for (int x = 0; x < width; ++x) {
            if (row[x] != 0 && !in_run) {
                in_run = true;
                if (x > 0) {
                    // This pixel is already behind the scan, so the new border is not taken for
                    // part of the shape in this row.
                    row[x - 1] = static_cast<uint8_t>(colour);
                }
            } else if (row[x] == 0 && in_run) {
                in_run = false;
                row[x] = static_cast<uint8_t>(colour);
            }
        }
    }
    // The column pass also sees the borders left by the row pass. With a nonzero colour they count
    // as shape, which closes the diagonals: a lone pixel away from the edges ends up inside a full
    // 3 by 3 ring.
    for (int x = 0; x < width; ++x) {
        bool in_run = false;
        for (int y = 0; y < height; ++y) {
            uint8_t* p = buffer + static_cast<intptr_t>(y) * pitch + x;
            if (*p != 0 && !in_run) {
                in_run = true;
                if (y > 0) {
                    p[-pitch] = static_cast<uint8_t>(colour);
                }
            } else if (*p == 0 && in_run) {
                in_run = false;
                *p = static_cast<uint8_t>(colour);
            }
        }
    }
}

// Takes a node from the free list, growing it by up to ten when empty. The node's rect is not set
// here, so the caller must fill it in.
RectNode* rectlist_alloc()
{
    if (g_free_nodes == nullptr) {
        for (int i = 0; i < 10; ++i) {
            RectNode* node = static_cast<RectNode*>(mem_malloc(sizeof(RectNode)));
            // A failed allocation ends the refill but is no error while at least one node was
            // obtained.
            if (node == nullptr) {
                break;
            }
            node->next = g_free_nodes;
            g_free_nodes = node;
        }
        if (g_free_nodes == nullptr) {
            return nullptr;
        }
    }
    RectNode* node = g_free_nodes;
    g_free_nodes = node->next;
    node->next = nullptr;
    return node;
}

// Puts the node on the free list by overwriting its next pointer, so it must already be unlinked
// from its own list and must not be freed twice, which would tie the free list into a loop.
void rectlist_free(RectNode* node)
{
    if (node != nullptr) {
        node->next = g_free_nodes;
        g_free_nodes = node;
    }
}

void rectlist_free_list(RectNode* head)
{
    while (head != nullptr) {
        // next is read first because rectlist_free reuses that field for the free list.
        RectNode* next = head->next;
        rectlist_free(head);
        head = next;
    }
}

// Releases only the nodes lying in the pool; those still in a caller's list stay valid and can be
// returned later.
void rectlist_free_pool()
{
    while (g_free_nodes != nullptr) {
        RectNode* next = g_free_nodes->next;
        mem_free(g_free_nodes);
        g_free_nodes = next;
    }
}

// Cuts rect out of every rectangle in the list, in place, replacing each overlapped node by up to
// four pieces around the hole. Cutting 3,3-5,5 from 0,0-9,9 leaves 0,0-9,2 above, 0,6-9,9 below,
// 0,3-2,5 at the left and 6,3-9,5 at the right.
void rectlist_clip(RectNode** head, const Rect32* rect)
{
    // link points at the pointer that leads to the current node, so replacing the head needs no
    // special case.
    RectNode** link = head;
    while (*link != nullptr) {
        RectNode* node = *link;
        if (!overlaps(node->rect, *rect)) {
            link = &node->next;
            continue;
        }
        const Rect32 n = node->rect;
        Rect32 parts[4];
        int count = 0;
        if (n.top < rect->top) {
            parts[count++] = {n.left, n.top, n.right, rect->top - 1};
        }
        if (n.bottom > rect->bottom) {
            parts[count++] = {n.left, rect->bottom + 1, n.right, n.bottom};
        }
        // The side pieces span only the rows shared with rect, because the pieces above and below
        // already take the full width.
        const int top = n.top > rect->top ? n.top : rect->top;
        const int bottom = n.bottom < rect->bottom ? n.bottom : rect->bottom;
        if (n.left < rect->left) {
            parts[count++] = {n.left, top, rect->left - 1, bottom};
        }
        if (n.right > rect->right) {
            parts[count++] = {rect->right + 1, top, n.right, bottom};
        }
        RectNode* after = node->next;
        RectNode* made = nullptr;
        RectNode** made_tail = &made;
        for (int i = 0; i < count; ++i) {
            RectNode* part = make_node(parts[i]);
            if (part == nullptr) {
                // Out of nodes: stop with the list as far as it got, this node kept whole.
                rectlist_free_list(made);
                return;
            }
            *made_tail = part;
            made_tail = &part->next;
        }
        *made_tail = after;
        *link = made;
        rectlist_free(node);
        // The new pieces cannot overlap rect, so the scan resumes after them. With no pieces
        // made_tail still points at the local made, and link stays put because it already leads to
        // the next node.
        if (count > 0) {
            link = made_tail;
        }
    }
}

// Returns a minus b as a new list of up to four separate pieces and leaves both inputs alone. The
// caller owns the nodes. Null means that b covers a entirely or that no node was available.
RectNode* rect_subtract(const Rect32* a, const Rect32* b)
{
    if (!overlaps(*a, *b)) {
        return make_node(*a);
    }
    Rect32 parts[4];
    int count = 0;
    const int top = a->top > b->top ? a->top : b->top;
    const int bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
    if (a->top < b->top) {
        parts[count++] = {a->left, a->top, a->right, b->top - 1};
    }
    if (a->left < b->left) {
        parts[count++] = {a->left, top, b->left - 1, bottom};
    }
    if (a->right > b->right) {
        parts[count++] = {b->right + 1, top, a->right, bottom};
    }
    if (a->bottom > b->bottom) {
        parts[count++] = {a->left, b->bottom + 1, a->right, a->bottom};
    }
    RectNode* head = nullptr;
    RectNode** tail = &head;
    for (int i = 0; i < count; ++i) {
        RectNode* node = make_node(parts[i]);
        if (node == nullptr) {
            break;
        }
        *tail = node;
        tail = &node->next;
    }
    return head;
}

// Gives the smallest rectangle holding both, including any area between them. Each edge reads only
// the same edge of the inputs, so out may be a or b.
void rect_union(const Rect32* a, const Rect32* b, Rect32* out)
{
    out->left = a->left < b->left ? a->left : b->left;
    out->top = a->top < b->top ? a->top : b->top;
    out->right = a->right > b->right ? a->right : b->right;
    out->bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
}

int rect_intersect(const Rect32* a, const Rect32* b, Rect32* out)
{
    if (!overlaps(*a, *b)) {
        *out = *a;
        return -1;
    }
    out->left = a->left > b->left ? a->left : b->left;
    out->top = a->top > b->top ? a->top : b->top;
    out->right = a->right < b->right ? a->right : b->right;
    out->bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
    return 0;
}
