/*
 * Keeps two palettes of 256 RGB entries apart: the shown one, which passes through the gamma table
 * on its way to the screen module, and the table palette, from which the lookup tables are
 * computed. A 32768-cell RGB555 map turns colours back into indices; it is read from a table file
 * or built by a nearest-colour search. Shading, mixing and remap tables take their results from
 * that map, so palette, valid flags and map must be in place before rebuild_derived runs. Changing
 * the table palette leaves the screen alone until color_restore_palette copies it across. The file
 * hooks have to be set before color_start, which loads its first table through them.
 */
#include "zwk/color.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "zwk/debug.h"
#include "zwk/screen.h"

namespace {

constexpr const char* kNoErrors = "color: No errors\n";
constexpr const char* kNotFound = "color: color table not found\n";
constexpr const char* kOverflow = "color: colorpalettestack overflow\n";
constexpr const char* kUnderflow = "color: colorpalettestack underflow";
constexpr int kRemapBytes = 16 * 256;
// One saved stack level is 33792 bytes: the valid flags, then the table palette, then the RGB555
// map. Push and pop must agree on this order.
constexpr int kStackBlockSize = 256 + 768 + 32768;
constexpr int kTableSize = 65536;

// Three bytes per index, 0 to 63 each when loaded or built here.
uint8_t g_table_palette[768];
// 1 where an index stands for a usable colour. File entries with a component above 63 and indices
// skipped by the builder get 0.
uint8_t g_valid[256];
uint8_t g_shown[768];
// The shown palette after gamma, kept as the source buffer for uploads; g_shown itself stays
// uncorrected, so a new gamma can be applied to it at any time.
uint8_t g_uploaded[768];
double g_gamma = 1.0;
uint8_t g_gamma_table[64];
// Palette index per colour cell, addressed as red << 10 | green << 5 | blue with 5-bit components;
// full red is cell 31744.
uint8_t g_rgb555[32768];
// One row of 256 shades per index: columns 0 to 127 rise from black towards the colour, 128 is the
// colour itself, and later columns move towards white.
uint8_t g_intensity[kTableSize];
uint8_t g_mix_add[kTableSize];
uint8_t g_mix_mul[kTableSize];
// The count includes one reference held by this cache itself, so a table stays built after its
// last user has released it.
uint8_t* g_remap[256];  // block start: 32-bit count, then the table
uint8_t* g_stack[kColorStackDepth];
int g_stack_depth = 0;
// Points at one of the constant texts above, so callers must not free it.
const char* g_error = kNoErrors;
ColorOpenFn g_open = nullptr;
ColorReadFn g_read = nullptr;
ColorCloseFn g_close = nullptr;
ColorNameMapFn g_mapper = nullptr;
bool g_started = false;

void* default_alloc(uint32_t size)
{
    return std::malloc(size);
}

void default_free(void* block)
{
    std::free(block);
}

// These hooks serve the remap tables only; file buffers, the distance grid and the palette stack
// use malloc directly.
ColorAllocFn g_alloc = default_alloc;
ColorFreeFn g_free = default_free;

// Halves a 6-bit table component to the 5 bits that the RGB555 map uses, so 63 becomes 31.
int r5(int i)
{
    return g_table_palette[i * 3] >> 1;
}
int g5(int i)
{
    return g_table_palette[i * 3 + 1] >> 1;
}
int b5(int i)
{
    return g_table_palette[i * 3 + 2] >> 1;
}

// Each component must be 0 to 31. A larger one would spill into the bits of its neighbour and pick
// an unrelated cell.
uint8_t lookup(int r, int g, int b)
{
    return g_rgb555[(r << 10) | (g << 5) | b];
}

// Fills one shade row. For red 20, column 64 gives 20 * 64 / 128 = 10, column 128 gives 20, and
// column 192 gives 20 + 11 * 64 / 128 = 25.
void build_intensity_row(int i)
{
    uint8_t* row = g_intensity + i * 256;
    if (!g_valid[i]) {
        std::memset(row, 0, 256);
        return;
    }
    const int r = r5(i);
    const int g = g5(i);
    const int b = b5(i);
    for (int j = 0; j < 128; ++j) {
        row[j] = lookup(r * j / 128, g * j / 128, b * j / 128);
        row[128 + j] = lookup(r + (31 - r) * j / 128, g + (31 - g) * j / 128, b + (31 - b) * j / 128);
    }
}

// Fills row a of both mixing tables. It reads intensity rows of other indices, so all of those
// must be built first.
void build_mix_row(int a)
{
    uint8_t* add = g_mix_add + a * 256;
    uint8_t* mul = g_mix_mul + a * 256;
    for (int i = 0; i < 256; ++i) {
        // An unusable index does not take part in a mix: the other one comes through unchanged.
        // When neither is usable the result is a.
        if (!g_valid[a]) {
            add[i] = mul[i] = static_cast<uint8_t>(g_valid[i] ? i : a);
            continue;
        }
        if (!g_valid[i]) {
            add[i] = mul[i] = static_cast<uint8_t>(a);
            continue;
        }
        int rs = r5(a) + r5(i);
        int gs = g5(a) + g5(i);
        int bs = b5(a) + b5(i);
        int m = rs > gs ? rs : gs;
        m = m > bs ? m : bs;
        if (m <= 31) {
            add[i] = lookup(rs, gs, bs);
        } else {
            // The sum has left the 5-bit range, so all three components drop by the excess and the
            // found colour is then brightened by it. Reds 31 and 10 add to 41: over is 10, red
            // goes back to 31, and column 138 of the result's row is taken. The excess is at most
            // 31, so the column never passes 159.
            const int over = m - 31;
            rs = rs > over ? rs - over : 0;
            gs = gs > over ? gs - over : 0;
            bs = bs > over ? bs - over : 0;
            const int f = lookup(rs, gs, bs);
            add[i] = g_intensity[f * 256 + 128 + over];
        }
        // The shift divides by 32, not 31, so two full components give 961 >> 5 = 30.
        mul[i] = lookup((r5(a) * r5(i)) >> 5, (g5(a) * g5(i)) >> 5, (b5(a) * b5(i)) >> 5);
    }
}

// Writes 16 levels that lead from the unchanged picture to colour t and on towards white. Level 0
// maps each index to itself.
void build_remap(int t, uint8_t* table)
{
    for (int k = 0; k < 256; ++k) {
        table[k] = static_cast<uint8_t>(k);
    }
    for (int level = 1; level <= 7; ++level) {
        uint8_t* row = table + level * 256;
        for (int k = 0; k < 256; ++k) {
            // Weighted blend in sevenths: level 3 takes three parts of t and four of k, and level
            // 7 is t's own colour for each k.
            row[k] = lookup((r5(t) * level + r5(k) * (7 - level)) / 7, (g5(t) * level + g5(k) * (7 - level)) / 7,
                            (b5(t) * level + b5(k) * (7 - level)) / 7);
        }
    }
    for (int level = 8; level <= 15; ++level) {
        // The upper levels ignore k and fill the row with one shade of t. Level 8 gives 65535 >> 9
        // = column 127, about the plain colour, and level 15 gives 131071 >> 9 = column 255.
        const int column = (((level - 8) * 65536 / 7) + 65535) >> 9;
        std::memset(table + level * 256, g_intensity[t * 256 + column], 256);
    }
}

// Recomputes all that depends on the palette, the flags and the map. The order matters: mixing and
// remap rows read the intensity table. Live remap tables are rewritten in place, so pointers and
// counts held by callers stay good.
void rebuild_derived()
{
    for (int i = 0; i < 256; ++i) {
        build_intensity_row(i);
    }
    for (int a = 0; a < 256; ++a) {
        build_mix_row(a);
    }
    for (int t = 0; t < 256; ++t) {
        if (g_remap[t] != nullptr) {
            build_remap(t, g_remap[t] + 4);
        }
    }
}

// Applies gamma to the given entries of the shown palette and sends just those. Callers have
// checked that first and first + count stay within 0 to 256.
void upload_range(int first, int count)
{
    for (int i = first * 3; i < (first + count) * 3; ++i) {
        // The mask keeps the index inside the 64-entry gamma table for stored components above 63;
        // 64 is read as 0.
        g_uploaded[i] = g_gamma_table[g_shown[i] & 63];
    }
    if (count == 256) {
        screen_upload_palette(g_uploaded);
    } else if (count == 1) {
        screen_upload_palette_entry(first, g_uploaded[first * 3], g_uploaded[first * 3 + 1], g_uploaded[first * 3 + 2]);
    } else if (count > 0) {
        screen_upload_palette_range(g_uploaded + first * 3, first, count);
    }
}

void identity_gamma()
{
    for (int i = 0; i < 64; ++i) {
        g_gamma_table[i] = static_cast<uint8_t>(i);
    }
}

// The count sits at the front of a plain byte block, so it is moved with memcpy rather than
// through a cast pointer.
int32_t read_count(uint8_t* block)
{
    int32_t count;
    std::memcpy(&count, block, 4);
    return count;
}

void write_count(uint8_t* block, int32_t count)
{
    std::memcpy(block, &count, 4);
}

}  // namespace

void color_set_file_io(ColorOpenFn open, ColorReadFn read, ColorCloseFn close)
{
    g_open = open;
    g_read = read;
    g_close = close;
}

void color_set_name_mapper(ColorNameMapFn mapper)
{
    g_mapper = mapper;
}

// Set these while no remap table is live, since a block is released through whichever free hook is
// current at that time.
void color_set_allocators(ColorAllocFn alloc, ColorReallocFn, ColorFreeFn free)
{
    g_alloc = alloc != nullptr ? alloc : default_alloc;
    g_free = free != nullptr ? free : default_free;
}

// Once it has run, later calls return 1 without loading again; color_stop leaves the started flag
// set and color_reset clears it.
int color_start()
{
    if (g_started) {
        return 1;
    }
    g_started = true;
    g_gamma = 1.0;
    identity_gamma();
    upload_range(0, 256);
    if (color_load_table("color.pal") == 0) {
        return 0;
    }
    std::memcpy(g_shown, g_table_palette, 768);
    upload_range(0, 256);
    return 1;
}

// Gives up the cache's own reference to each remap table, so one that a caller still holds
// survives. Saved palettes are dropped without being restored.
void color_stop()
{
    for (int t = 0; t < 256; ++t) {
        if (g_remap[t] != nullptr) {
            color_release_remap_table(t);
        }
    }
    for (int i = 0; i < g_stack_depth; ++i) {
        std::free(g_stack[i]);
        g_stack[i] = nullptr;
    }
    g_stack_depth = 0;
}

void color_reset()
{
    color_stop();
    for (int t = 0; t < 256; ++t) {
        // What is left here is still counted by some caller and is freed regardless of the count.
        // This must come before the hooks go back to their defaults, so that each block meets the
        // free hook that was in force.
        if (g_remap[t] != nullptr) {
            g_free(g_remap[t]);
            g_remap[t] = nullptr;
        }
    }
    std::memset(g_table_palette, 0, sizeof g_table_palette);
    std::memset(g_valid, 0, sizeof g_valid);
    std::memset(g_shown, 0, sizeof g_shown);
    std::memset(g_rgb555, 0, sizeof g_rgb555);
    std::memset(g_intensity, 0, sizeof g_intensity);
    std::memset(g_mix_add, 0, sizeof g_mix_add);
    std::memset(g_mix_mul, 0, sizeof g_mix_mul);
    g_gamma = 1.0;
    identity_gamma();
    g_error = kNoErrors;
    g_open = nullptr;
    g_read = nullptr;
    g_close = nullptr;
    g_mapper = nullptr;
    g_alloc = default_alloc;
    g_free = default_free;
    g_started = false;
}

// Gives the text of the last recorded failure. Success does not clear it; only color_reset does.
const char* color_get_error()
{
    return g_error;
}

void color_set_palette(const uint8_t* palette)
{
    // The pointer from color_get_palette may be handed straight back, and memcpy must not copy a
    // block onto itself.
    if (palette != g_shown) {
        std::memcpy(g_shown, palette, 768);
    }
    upload_range(0, 256);
}

void color_restore_palette()
{
    std::memcpy(g_shown, g_table_palette, 768);
    upload_range(0, 256);
}

// source starts with the colour for index first, not with index 0, and last is included: 10 to 12
// copies nine bytes.
void color_set_palette_range(const uint8_t* source, int first, int last)
{
    if (source == nullptr || first < 0 || last > 255 || last < first) {
        return;
    }
    std::memcpy(g_shown + first * 3, source, static_cast<size_t>(last - first + 1) * 3);
    upload_range(first, last - first + 1);
}

void color_set_palette_entry(int index, int r, int g, int b)
{
    if (index < 0 || index > 255) {
        return;
    }
    g_shown[index * 3] = static_cast<uint8_t>(r);
    g_shown[index * 3 + 1] = static_cast<uint8_t>(g);
    g_shown[index * 3 + 2] = static_cast<uint8_t>(b);
    upload_range(index, 1);
}

// An index outside 0 to 255 leaves the three outputs untouched.
void color_get_palette_entry(int index, int* r, int* g, int* b)
{
    if (index < 0 || index > 255) {
        return;
    }
    *r = g_shown[index * 3];
    *g = g_shown[index * 3 + 1];
    *b = g_shown[index * 3 + 2];
}

const uint8_t* color_get_palette()
{
    return g_shown;
}

// Uploads steps mixtures and then the target. From 0 to 60 in four steps gives 0, 15, 30 and 45,
// and the closing copy gives 60. With steps at 0 or below it goes straight to the target. Neither
// input may point into the shown palette, which is overwritten at each step.
void color_fade_palette(const uint8_t* from, const uint8_t* to, int steps)
{
    for (int s = 0; s < steps; ++s) {
        for (int i = 0; i < 768; ++i) {
            g_shown[i] = static_cast<uint8_t>(from[i] + (to[i] - from[i]) * s / steps);
        }
        upload_range(0, 256);
    }
    std::memcpy(g_shown, to, 768);
    upload_range(0, 256);
}

void color_set_gamma(double gamma)
{
    g_gamma = gamma;
    // The curve works on the normalised component so that 63 stays 63 for every gamma.
    for (int i = 0; i < 64; ++i) {
        // The cast truncates, so the small addition keeps a result such as 4.9999999 from dropping
        // a whole step. With gamma 2, component 32 becomes 16.
        double v = 63.0 * std::pow(i / 63.0, gamma) + 1e-6;
        // Keeps the value inside the range of the cast; 0 raised to a negative gamma is infinite
        // and ends as 63.
        v = v < 0.0 ? 0.0 : (v > 63.0 ? 63.0 : v);
        g_gamma_table[i] = static_cast<uint8_t>(v);
    }
    upload_range(0, 256);
}

double color_get_gamma()
{
    return g_gamma;
}

const uint8_t* color_get_gamma_table()
{
    return g_gamma_table;
}

// Reads a palette of 768 bytes and the 32768-byte map, optionally followed by a four-byte mark and
// three ready tables of 65536 bytes. Returns 1 on success. On failure the tables in use are
// unchanged, because nothing global but the error text is written until the length has been
// checked.
int color_load_table(const char* name)
{
    if (g_mapper != nullptr) {
        name = g_mapper(name);
    }
    const int handle = (g_open != nullptr && g_read != nullptr && name != nullptr) ? g_open(name, 0x8000) : -1;
    if (handle == -1) {
        g_error = kNotFound;
        return 0;
    }
    constexpr int kFull = kColorTableFileSize + 4 + 3 * kTableSize;
    uint8_t* data = static_cast<uint8_t*>(std::malloc(kFull));
    if (data == nullptr) {
        g_close(handle);
        g_error = kNotFound;
        return 0;
    }
    int got = 0;
    // The read hook may deliver less than was asked for, so reading goes on until the buffer is
    // full or the hook gives 0 or an error.
    while (got < kFull) {
        const int n = g_read(handle, data + got, kFull - got);
        if (n <= 0) {
            break;
        }
        got += n;
    }
    if (g_close != nullptr) {
        g_close(handle);
    }
    if (got < kColorTableFileSize) {
        debug_print("color_load_table: %s holds %d bytes, needs %d\n", name, got, kColorTableFileSize);
        std::free(data);
        g_error = kNotFound;
        return 0;
    }
    // These are the bytes of kColorTableMark, lowest first.
    const bool marked = got >= kColorTableFileSize + 4 && data[kColorTableFileSize] == 0x43 &&
                        data[kColorTableFileSize + 1] == 0x57 && data[kColorTableFileSize + 2] == 0x45 &&
                        data[kColorTableFileSize + 3] == 0x4E;
    if (marked && got < kFull) {
        debug_print("color_load_table: %s is marked but its tables are short; computing them\n", name);
    }
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = data + i * 3;
        // One component above 63 makes the whole entry unusable. Its colour is stored as black,
        // which keeps later 5-bit arithmetic within 0 to 31.
        const bool ok = e[0] <= 63 && e[1] <= 63 && e[2] <= 63;
        g_valid[i] = ok ? 1 : 0;
        for (int c = 0; c < 3; ++c) {
            g_table_palette[i * 3 + c] = ok ? e[c] : 0;
        }
    }
    std::memcpy(g_rgb555, data + 768, 32768);
    if (marked && got == kFull) {
        const uint8_t* tables = data + kColorTableFileSize + 4;
        std::memcpy(g_intensity, tables, kTableSize);
        std::memcpy(g_mix_add, tables + kTableSize, kTableSize);
        std::memcpy(g_mix_mul, tables + 2 * kTableSize, kTableSize);
        // Remap tables are not part of the file, so the live ones are recomputed from the tables
        // just copied.
        for (int t = 0; t < 256; ++t) {
            if (g_remap[t] != nullptr) {
                build_remap(t, g_remap[t] + 4);
            }
        }
    } else {
        rebuild_derived();
    }
    std::free(data);
    return 1;
}

// Builds the map from 8-bit colours and returns 0 on success, 1 when memory runs out, the reverse
// of color_load_table. A nonzero skip flag keeps an index from being chosen for a cell.
int color_build_table_from_palette(const uint8_t* palette8, const uint8_t* skip)
{
    uint32_t* dist = static_cast<uint32_t*>(std::malloc(32768 * sizeof(uint32_t)));
    if (dist == nullptr) {
        return 1;
    }
    // Sets each distance to the largest 32-bit value, so the first usable colour wins each cell.
    std::memset(dist, 0xFF, 32768 * sizeof(uint32_t));
    std::memset(g_rgb555, 0, sizeof g_rgb555);
    // Squared distance from each cell centre, grown incrementally along blue; a strict
    // comparison keeps the lower index on ties.
    for (int n = 0; n < 256; ++n) {
        if (skip != nullptr && skip[n] != 0) {
            g_valid[n] = 0;
            continue;
        }
        const int r = palette8[n * 3];
        const int g = palette8[n * 3 + 1];
        const int b = palette8[n * 3 + 2];
        for (int ri = 0; ri < 32; ++ri) {
            // Each cell spans eight 8-bit steps and is measured from its middle: cell 0 from 4,
            // cell 31 from 252.
            const int dr = ri * 8 + 4 - r;
            for (int gi = 0; gi < 32; ++gi) {
                const int dg = gi * 8 + 4 - g;
                const uint32_t base = static_cast<uint32_t>(dr * dr + dg * dg);
                uint32_t* cell = dist + (ri << 10) + (gi << 5);
                uint8_t* index = g_rgb555 + (ri << 10) + (gi << 5);
                for (int bi = 0; bi < 32; ++bi) {
                    const int db = bi * 8 + 4 - b;
                    const uint32_t d = base + static_cast<uint32_t>(db * db);
                    if (d < cell[bi]) {
                        cell[bi] = d;
                        index[bi] = static_cast<uint8_t>(n);
                    }
                }
            }
        }
        // The search used all 8 bits; the table palette keeps 6, so 255 is stored as 63.
        g_table_palette[n * 3] = static_cast<uint8_t>(r >> 2);
        g_table_palette[n * 3 + 1] = static_cast<uint8_t>(g >> 2);
        g_table_palette[n * 3 + 2] = static_cast<uint8_t>(b >> 2);
        g_valid[n] = 1;
    }
    std::free(dist);
    rebuild_derived();
    return 0;
}

int color_use_palette(const uint8_t* palette8, const uint8_t* skip)
{
    if (color_build_table_from_palette(palette8, skip) != 0) {
        return 1;
    }
    color_restore_palette();
    return 0;
}

// Marks all 256 indices usable but leaves the RGB555 map and the shade and mix tables as they
// were.
void color_set_table_palette(const uint8_t* palette)
{
    std::memcpy(g_table_palette, palette, 768);
    std::memset(g_valid, 1, sizeof g_valid);
}

void color_set_table_entry(int index, int r, int g, int b)
{
    if (index < 0 || index > 255) {
        return;
    }
    g_table_palette[index * 3] = static_cast<uint8_t>(r);
    g_table_palette[index * 3 + 1] = static_cast<uint8_t>(g);
    g_table_palette[index * 3 + 2] = static_cast<uint8_t>(b);
}

void color_get_table_entry(int index, int* r, int* g, int* b)
{
    if (index < 0 || index > 255) {
        return;
    }
    *r = g_table_palette[index * 3];
    *g = g_table_palette[index * 3 + 1];
    *b = g_table_palette[index * 3 + 2];
}

const uint8_t* color_get_table_palette()
{
    return g_table_palette;
}

int color_is_valid(int index)
{
    return (index >= 0 && index < 256) ? g_valid[index] : 0;
}

// Saves flags, table palette and map. The larger derived tables are left out because
// color_pop_palette can recompute them. The shown palette is not saved either.
int color_push_palette()
{
    if (g_stack_depth >= kColorStackDepth) {
        g_error = kOverflow;
        return 0;
    }
    uint8_t* block = static_cast<uint8_t*>(std::malloc(kStackBlockSize));
    if (block == nullptr) {
        debug_print("color_push_palette: out of memory\n");
        return 0;
    }
    std::memcpy(block, g_valid, 256);
    std::memcpy(block + 256, g_table_palette, 768);
    std::memcpy(block + 256 + 768, g_rgb555, 32768);
    g_stack[g_stack_depth++] = block;
    return 1;
}

// Restores the last saved level and rebuilds the derived tables, so a pop costs far more than a
// push. The screen keeps its palette until color_restore_palette.
int color_pop_palette()
{
    if (g_stack_depth == 0) {
        g_error = kUnderflow;
        return 0;
    }
    uint8_t* block = g_stack[--g_stack_depth];
    g_stack[g_stack_depth] = nullptr;
    std::memcpy(g_valid, block, 256);
    std::memcpy(g_table_palette, block + 256, 768);
    std::memcpy(g_rgb555, block + 256 + 768, 32768);
    std::free(block);
    rebuild_derived();
    return 1;
}

uint8_t color_index_of_rgb555(uint32_t rgb555)
{
    return g_rgb555[rgb555 & 0x7FFF];
}

uint32_t color_rgb555_of_index(int index)
{
    const int i = index & 255;
    return static_cast<uint32_t>((r5(i) << 10) | (g5(i) << 5) | b5(i));
}

uint8_t color_index_passthrough(uint8_t index)
{
    return index;
}

// level is a fixed-point brightness in which 65536 means the plain colour: 32768 selects column
// 64, half as bright, and 131071 selects column 255. Levels outside the row are held at its ends.
uint8_t color_shade(int32_t level, int index)
{
    int column = level >> 9;
    column = column < 0 ? 0 : (column > 255 ? 255 : column);
    return g_intensity[(index & 255) * 256 + column];
}

uint8_t color_mix_a(int a, int b)
{
    return g_mix_add[(a & 255) * 256 + (b & 255)];
}

uint8_t color_mix_b(int a, int b)
{
    return g_mix_mul[(a & 255) * 256 + (b & 255)];
}

// Builds the table on first use and gives the caller one reference, to be returned with
// color_release_remap_table. Returns null for a bad index or when memory runs out.
uint8_t* color_get_remap_table(int index)
{
    if (index < 0 || index > 255) {
        return nullptr;
    }
    if (g_remap[index] == nullptr) {
        uint8_t* block = static_cast<uint8_t*>(g_alloc(4 + kRemapBytes));
        if (block == nullptr) {
            debug_print("color_get_remap_table: out of memory\n");
            return nullptr;
        }
        // This first reference is the cache's own; the caller's is added below, so a new table
        // leaves with a count of 2.
        write_count(block, 1);
        build_remap(index, block + 4);
        g_remap[index] = block;
    }
    write_count(g_remap[index], read_count(g_remap[index]) + 1);
    return g_remap[index] + 4;
}

// Call once for each successful color_get_remap_table. The block is freed when the count reaches
// 0, and the next request then builds it anew.
void color_release_remap_table(int index)
{
    if (index < 0 || index > 255 || g_remap[index] == nullptr) {
        return;
    }
    const int32_t count = read_count(g_remap[index]) - 1;
    write_count(g_remap[index], count);
    if (count <= 0) {
        g_free(g_remap[index]);
        g_remap[index] = nullptr;
    }
}

// The address stays the same for the life of the program, but loading, building or popping a table
// changes the contents beneath it.
const uint8_t* color_rgb555_table()
{
    return g_rgb555;
}

const uint8_t* color_intensity_table()
{
    return g_intensity;
}

const uint8_t* color_mix_add_table()
{
    return g_mix_add;
}

const uint8_t* color_mix_mul_table()
{
    return g_mix_mul;
}
