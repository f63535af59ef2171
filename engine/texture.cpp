/*
 * Keeps a table of reference-counted 16-bit textures and the memory pool that holds their texels.
 * textureFind looks for an entry with the same two names; failing that, it takes an entry, loads
 * the image through the engine into a pool block, and adds either the other animation frames or
 * the smaller mip levels, with an opaque copy where asked. Handles are table positions plus one,
 * and 0 means none. Blocks are freed by size class, so an entry's width, height and flags must
 * stay unchanged until its blocks are returned.
 */
#include "engine/texture.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "zwk/debug.h"

namespace {

constexpr int kClasses = 9;
constexpr int kMaxLevels = 9;
// Shares its number with the sixteenth animation frame, so an entry can hold frames or an opaque
// copy but not both.
constexpr int kOpaqueSlot = 15;
constexpr int kFrames = 16;

// One allocation of full-length texel rows, cut side by side into slots of one width class. Rows
// are kTextureRowTexels apart, so code steps down a block by that amount, not by the texture's
// width.
struct Slab {
    Slab* next;
    uint16_t* memory;
    uint32_t freeBits[8];  // one bit per slot, up to 256 slots of width 1
};

// Can move when takeEntry grows it, so pointers and references into it hold only until then.
Texture* g_table = nullptr;
int g_count = 0;
int32_t g_nextIdBase = 1;
int64_t g_bytesLoaded = 0;
int g_lastAlphaKind = 0;
Slab* g_slabs[kClasses][kClasses];  // [height class][width class]
int g_allocCounts[kClasses][kClasses];
char g_status[160] = "texture: No errors.";

// Smallest c with 1 << c at least size: 64 gives 6, 100 gives 7, and 0 or 1 gives 0.
int sizeClass(int size)
{
    int c = 0;
    while ((1 << c) < size) {
        ++c;
    }
    return c;
}

bool slabHasFree(const Slab* slab)
{
    for (uint32_t word : slab->freeBits) {
        if (word != 0) {
            return true;
        }
    }
    return false;
}

bool slabAllFree(const Slab* slab, int slots)
{
    for (int k = 0; k < slots; ++k) {
        if ((slab->freeBits[k / 32] & (1u << (k % 32))) == 0) {
            return false;
        }
    }
    return true;
}

// Hands a block back to its slab; the slab goes when none of its slots is in use.
void freeBlock(uint16_t* block, int width, int height)
{
    if (block == nullptr) {
        return;
    }
    const int h = sizeClass(height);
    const int w = sizeClass(width);
    if (h >= kClasses || w >= kClasses) {
        return;
    }
    const int slots = kTextureRowTexels >> w;
    Slab** link = &g_slabs[h][w];
    while (*link != nullptr) {
        Slab* slab = *link;
        // A block starts in its slab's first row, so its offset there divided by the slot width is
        // the slot number: offset 128 in width class 7 is slot 1.
        const ptrdiff_t offset = block - slab->memory;
        if (offset >= 0 && offset < kTextureRowTexels) {
            const int k = static_cast<int>(offset >> w);
            slab->freeBits[k / 32] |= 1u << (k % 32);
            if (slabAllFree(slab, slots)) {
                *link = slab->next;
                std::free(slab->memory);
                std::free(slab);
            }
            return;
        }
        link = &slab->next;
    }
}

std::string cutName(const char* name)
{
    std::string s = name != nullptr ? name : "";
    if (s.size() > 63) {
        s.resize(63);
    }
    return s;
}

// Position of the frame character of an animated name ("CY" + frame at the start of the base
// name), or npos.
size_t frameCharAt(const std::string& name)
{
    const size_t slash = name.find_last_of("\\/");
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    // The frame character itself has to be present, hence three characters after the last
    // separator. For "a\CY0.pcx" base is 2 and the result is 4.
    if (name.size() < base + 3) {
        return std::string::npos;
    }
    if (std::toupper(static_cast<unsigned char>(name[base])) != 'C' ||
        std::toupper(static_cast<unsigned char>(name[base + 1])) != 'Y') {
        return std::string::npos;
    }
    return base + 2;
}

// Tests the four characters before a four-character ending: "glow0012.pcx" is 12 long, so
// positions 4 to 7 must be digits. textureFind applies it to the alpha name to decide on an opaque
// copy.
bool digitsBeforeExtension(const std::string& name)
{
    if (name.size() < 8) {
        return false;
    }
    const size_t end = name.size() - 4;
    for (size_t i = end - 4; i < end; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

// Loads one image into a fresh pool block; false when the image or a block cannot be had.
bool loadImageInto(Texture& t, int slot, const std::string& colour, const std::string& alpha)
{
    int width = 0;
    int height = 0;
    int kind = (t.flags & kTextureOpaqueCopy) != 0 ? 4 : 0;
    uint16_t* image = engineLoadAlphaImage(colour.c_str(), alpha.empty() ? nullptr : alpha.c_str(), &width, &height,
                                           (t.flags & kTextureOpaqueCopy) != 0 ? 1 : 0, &kind);
    if (image == nullptr) {
        std::snprintf(g_status, sizeof g_status, "Couldn't find texture %s.", colour.c_str());
        return false;
    }
    uint16_t* block = textureAllocBlock(width, height);
    if (block == nullptr || width <= 0 || height <= 0) {
        std::free(image);
        freeBlock(block, width, height);
        return false;
    }
    for (int y = 0; y < height; ++y) {
        std::memcpy(block + y * kTextureRowTexels, image + y * width, static_cast<size_t>(width) * 2);
    }
    std::free(image);
    // The entry changes only once nothing can fail any more, so a failed load leaves the earlier
    // size in place for freeing the earlier frames.
    t.texels[slot] = block;
    t.width = static_cast<uint16_t>(width);
    t.height = static_cast<uint16_t>(height);
    t.alphaKind = static_cast<uint8_t>(kind);
    g_lastAlphaKind = kind;
    return true;
}

// Widens a field to 0..255 so that formats of different depth can be averaged; 5-bit 31 becomes
// 255 and 4-bit 7 becomes 119.
int channel(uint16_t texel, int shift, int max)
{
    return max == 0 ? 0 : ((texel >> shift) & max) * 255 / max;
}

uint16_t pack(int r, int g, int b, int a, const PixelFormat& f)
{
    uint32_t v = static_cast<uint32_t>(r * f.redMax / 255) << f.redShift;
    v |= static_cast<uint32_t>(g * f.greenMax / 255) << f.greenShift;
    v |= static_cast<uint32_t>(b * f.blueMax / 255) << f.blueShift;
    if (f.alphaMax != 0) {
        v |= static_cast<uint32_t>(a * f.alphaMax / 255) << f.alphaShift;
    }
    return static_cast<uint16_t>(v);
}

void buildMipLevels(Texture& t)
{
    if (t.height < 2) {
        return;
    }
    int w = t.width;
    int h = t.height;
    int sourceKind = t.alphaKind;
    // Averaged alpha takes in-between values, so the levels below a picture with alpha use 4-4-4-4
    // even when level 0 is 1-5-5-5. alphaKind goes on describing level 0.
    const int levelKind = t.alphaKind != 0 ? 4 : 0;
    // Halving goes on while one side stays above 7 and the other is at least 1. 64 x 64 yields 32,
    // 16 and 8 square; 256 x 16 yields 128 x 8, 64 x 4, 32 x 2 and 16 x 1.
    for (int level = 0; level + 1 < kMaxLevels; ++level) {
        const int hw = w / 2;
        const int hh = h / 2;
        // A level needs two source rows and columns for every texel.
        if (hw <= 0 || hh <= 0 || !(hw > 7 || hh > 7)) {
            break;
        }
        uint16_t* dest = textureAllocBlock(hw, hh);
        if (dest == nullptr) {
            break;
        }
        const PixelFormat sf = texturePixelFormat(sourceKind);
        const PixelFormat df = texturePixelFormat(levelKind);
        const uint16_t* src = t.texels[level];
        for (int y = 0; y < hh; ++y) {
            for (int x = 0; x < hw; ++x) {
                int sum[4] = {0, 0, 0, 0};
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        const uint16_t s = src[(2 * y + dy) * kTextureRowTexels + 2 * x + dx];
                        sum[0] += channel(s, sf.redShift, sf.redMax);
                        sum[1] += channel(s, sf.greenShift, sf.greenMax);
                        sum[2] += channel(s, sf.blueShift, sf.blueMax);
                        sum[3] += sf.alphaMax != 0 ? channel(s, sf.alphaShift, sf.alphaMax) : 255;
                    }
                }
                dest[y * kTextureRowTexels + x] = pack(sum[0] / 4, sum[1] / 4, sum[2] / 4, sum[3] / 4, df);
            }
        }
        t.texels[level + 1] = dest;
        w = hw;
        h = hh;
        sourceKind = levelKind;
    }
}

void makeOpaqueCopy(Texture& t)
{
    uint16_t* copy = textureAllocBlock(t.width, t.height);
    if (copy == nullptr) {
        return;
    }
    const PixelFormat f = texturePixelFormat(t.alphaKind);
    // 0xF000 for 4-4-4-4 and 0x8000 for 1-5-5-5; for 5-6-5 it is 0 and the copy equals the source.
    const uint16_t alphaBits = static_cast<uint16_t>(f.alphaMax << f.alphaShift);
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            copy[y * kTextureRowTexels + x] = t.texels[0][y * kTextureRowTexels + x] | alphaBits;
        }
    }
    t.texels[kOpaqueSlot] = copy;
}

// Prefers an entry with no texels and no references, cleared to zero, over adding one. Returns a
// zero-based position, or -1 when the table cannot grow.
int takeEntry()
{
    for (int i = 0; i < g_count; ++i) {
        if (g_table[i].texels[0] == nullptr && g_table[i].refCount == 0) {
            std::memset(&g_table[i], 0, sizeof(Texture));
            return i;
        }
    }
    // No capacity is stored: the table grows by 16, so it is full just when g_count is a multiple
    // of 16. This relies on g_count not shrinking before textureFreeAll.
    if (g_count % 16 == 0) {
        auto* grown = static_cast<Texture*>(std::realloc(g_table, sizeof(Texture) * static_cast<size_t>(g_count + 16)));
        if (grown == nullptr) {
            return -1;
        }
        std::memset(grown + g_count, 0, sizeof(Texture) * 16);
        g_table = grown;
    }
    return g_count++;
}

// Returns every block of a texture to the pool.
void freeTextureBlocks(Texture& t)
{
    // Frames share the full size while mip levels shrink, so the flag decides which size leads to
    // the right slab.
    if ((t.flags & kTextureAnimated) != 0) {
        for (uint16_t*& frame : t.texels) {
            freeBlock(frame, t.width, t.height);
            frame = nullptr;
        }
        return;
    }
    for (int level = 0; level < kMaxLevels; ++level) {
        freeBlock(t.texels[level], t.width >> level, t.height >> level);
        t.texels[level] = nullptr;
    }
    freeBlock(t.texels[kOpaqueSlot], t.width, t.height);
    t.texels[kOpaqueSlot] = nullptr;
}

}  // namespace

PixelFormat texturePixelFormat(int kind)
{
    if (kind < 0 || kind == 0) {
        return PixelFormat{11, 31, 5, 63, 0, 31, 0, 0};  // 5-6-5
    }
    if (kind == 1) {
        return PixelFormat{10, 31, 5, 31, 0, 31, 15, 1};  // 1-5-5-5
    }
    return PixelFormat{8, 15, 4, 15, 0, 15, 12, 15};  // 4-4-4-4
}

int textureInit()
{
    g_nextIdBase = 1;
    // A new start reports no failure of an earlier run.
    std::snprintf(g_status, sizeof g_status, "%s", "texture: No errors.");
    return 1;
}

const char* textureGetErrorText()
{
    return g_status;
}
int textureLastAlphaKind()
{
    return g_lastAlphaKind;
}

// The pointer goes into g_table, so use it before the next call that can add an entry.
const Texture* textureGet(int index)
{
    if (index <= 0 || index > g_count) {
        return nullptr;
    }
    return &g_table[index - 1];
}

int textureBytesInUse()
{
    int bytes = 0;
    for (int i = 0; i < g_count; ++i) {
        if (g_table[i].refCount > 0) {
            bytes += static_cast<int>(g_table[i].width) * g_table[i].height * 2;
        }
    }
    return bytes;
}

// Hands out the lowest free slot of the newest slab in this size class, or of a new slab. The slot
// is rounded up: 100 x 60 gets 128 x 64. A reused slot still holds its old texels, so callers must
// fill what they use.
uint16_t* textureAllocBlock(int width, int height)
{
    const int h = sizeClass(height);
    const int w = sizeClass(width);
    if (h >= kClasses || w >= kClasses) {
        debug_print("Texture too large.\n");
        return nullptr;
    }
    g_allocCounts[h][w] += 1;
    Slab* slab = g_slabs[h][w];
    if (slab == nullptr || !slabHasFree(slab)) {
        // A slab with a free slot further down the list is not reused: the newest goes first.
        auto* fresh = static_cast<Slab*>(std::calloc(1, sizeof(Slab)));
        if (fresh == nullptr) {
            return nullptr;
        }
        fresh->memory = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(1) << h, kTextureRowTexels * 2));
        if (fresh->memory == nullptr) {
            std::free(fresh);
            return nullptr;
        }
        const int slots = kTextureRowTexels >> w;
        for (int k = 0; k < slots; ++k) {
            fresh->freeBits[k / 32] |= 1u << (k % 32);
        }
        fresh->next = g_slabs[h][w];
        g_slabs[h][w] = fresh;
        slab = fresh;
    }
    for (int k = 0; k < (kTextureRowTexels >> w); ++k) {
        if ((slab->freeBits[k / 32] & (1u << (k % 32))) != 0) {
            slab->freeBits[k / 32] &= ~(1u << (k % 32));
            return slab->memory + (k << w);
        }
    }
    return nullptr;
}

// A hit adds a reference and a miss loads the images; either way the caller gets one reference to
// release. Names are compared with case and after the cut to 63 characters, while the loader
// receives them in full.
int textureFind(const char* colourName, const char* alphaName, int* outWidth, int* outHeight)
{
    if (colourName == nullptr || colourName[0] == '\0') {
        debug_print("Request for texture with NULL color channel and\n");
        debug_print("Alpha channel = %s.\n", alphaName != nullptr ? alphaName : "(null)");
        return 0;
    }
    // The caller's names stay untouched: frame characters are written into these copies.
    std::string colour = colourName;
    std::string alpha = alphaName != nullptr ? alphaName : "";
    const size_t colourFrame = frameCharAt(colour);
    const size_t alphaFrame = frameCharAt(alpha);
    const std::string colourKey = cutName(colour.c_str());
    const std::string alphaKey = cutName(alpha.c_str());

    for (int i = 0; i < g_count; ++i) {
        Texture& t = g_table[i];
        if (t.texels[0] != nullptr && colourKey == t.colourName && alphaKey == t.alphaName) {
            if (outWidth != nullptr) {
                *outWidth = t.width;
            }
            if (outHeight != nullptr) {
                *outHeight = t.height;
            }
            g_lastAlphaKind = t.alphaKind;
            t.refCount += 1;
            return i + 1;
        }
    }

    const int slot = takeEntry();
    if (slot < 0) {
        return 0;
    }
    Texture& t = g_table[slot];
    t.flags = colourFrame != std::string::npos ? (kTextureLoaded | kTextureAnimated) : kTextureLoaded;
    if (digitsBeforeExtension(alpha)) {
        t.flags |= kTextureOpaqueCopy;
    }
    std::snprintf(t.colourName, sizeof t.colourName, "%s", colourKey.c_str());
    std::snprintf(t.alphaName, sizeof t.alphaName, "%s", alphaKey.c_str());
    t.refCount = 1;
    t.privateCopy = 0;
    t.idBase = g_nextIdBase;

    if (!loadImageInto(t, 0, colour, alpha)) {
        t.refCount = 0;
        return 0;
    }
    if ((t.flags & kTextureAnimated) != 0) {
        const int width = t.width;
        const int height = t.height;
        // Frame 0 came from the name as given; the others replace its frame character with 1 to 9,
        // then A to F, so frame 10 is A. One bad frame fails the whole texture.
        for (int frame = 1; frame < kFrames; ++frame) {
            const char digit = static_cast<char>(frame < 10 ? '0' + frame : 'A' + frame - 10);
            colour[colourFrame] = digit;
            if (alphaFrame != std::string::npos) {
                alpha[alphaFrame] = digit;
            }
            if (!loadImageInto(t, frame, colour, alpha) || t.width != width || t.height != height) {
                // loadImageInto has put the odd frame's size into the entry. That frame is freed
                // under its own size, then the common size is restored so that freeTextureBlocks
                // finds the slabs of the others.
                if (t.width != width || t.height != height) {
                    freeBlock(t.texels[frame], t.width, t.height);
                    t.texels[frame] = nullptr;
                    t.width = static_cast<uint16_t>(width);
                    t.height = static_cast<uint16_t>(height);
                    std::snprintf(g_status, sizeof g_status, "Couldn't find texture %s.", colour.c_str());
                }
                freeTextureBlocks(t);
                t.refCount = 0;
                return 0;
            }
        }
    } else {
        if ((t.flags & kTextureOpaqueCopy) != 0) {
            makeOpaqueCopy(t);
        }
        buildMipLevels(t);
    }
    // Sixteen ids per texture leave one for each texel slot: bases run 1, 17, 33. A failed load
    // returns earlier and uses none.
    g_nextIdBase += 16;
    g_bytesLoaded += static_cast<int64_t>(t.width) * t.height * 2;
    if (outWidth != nullptr) {
        *outWidth = t.width;
    }
    if (outHeight != nullptr) {
        *outHeight = t.height;
    }
    return slot + 1;
}

int textureAddRef(int index)
{
    if (index <= 0) {
        return 0;
    }
    if (index <= g_count) {
        g_table[index - 1].refCount += 1;
    }
    return index;
}

void textureRelease(int index)
{
    if (index <= 0 || index > g_count) {
        return;
    }
    Texture& t = g_table[index - 1];
    if (t.refCount == 0) {
        return;
    }
    t.refCount -= 1;
    if (t.refCount != 0) {
        return;
    }
    // The blocks go first, because freeTextureBlocks needs the size and flags that are cleared
    // below. takeEntry can then reuse the entry.
    freeTextureBlocks(t);
    t.colourName[0] = '\0';
    t.width = 0;
    t.height = 0;
    t.flags = 0;
    t.privateCopy = 0;
}

int32_t textureGetHandleBase(int index, int level)
{
    // A released entry has an empty name and so gives 0. With base 17, level 2 is id 19.
    if (index <= 0 || index > g_count || g_table[index - 1].colourName[0] == '\0') {
        return 0;
    }
    return g_table[index - 1].idBase + level;
}

// Trades the caller's reference for a private copy that can be changed without touching other
// users' texels. An entry that is already private comes back as it is; otherwise use the returned
// handle, since the old one has lost a reference.
int copyTexture(int index)
{
    if (index <= 0 || index > g_count) {
        return 0;
    }
    if (g_table[index - 1].privateCopy != 0) {
        return index;
    }
    const int slot = takeEntry();
    if (slot < 0) {
        return 0;
    }
    // Taken after takeEntry, which may have moved the table.
    Texture& source = g_table[index - 1];
    Texture& copy = g_table[slot];
    for (int level = 0; level < kMaxLevels && source.texels[level] != nullptr; ++level) {
        const int w = source.width >> level;
        const int h = source.height >> level;
        uint16_t* block = textureAllocBlock(w, h);
        if (block == nullptr) {
            std::fputs("copyTexture::memory allocation failed.\n", stdout);
            freeTextureBlocks(copy);
            return 0;
        }
        for (int y = 0; y < h; ++y) {
            std::memcpy(block + y * kTextureRowTexels, source.texels[level] + y * kTextureRowTexels,
                        static_cast<size_t>(w) * 2);
        }
        copy.texels[level] = block;
    }
    copy.width = source.width;
    copy.height = source.height;
    // The loop above copies the mip slots and not slot 15, so the flag for the opaque copy must
    // not be carried over.
    copy.flags = source.flags & ~kTextureOpaqueCopy & ~kTextureAnimated;
    copy.alphaKind = source.alphaKind;
    copy.refCount = 1;
    copy.privateCopy = 1;
    std::memcpy(copy.colourName, source.colourName, sizeof copy.colourName);
    textureRelease(index);
    return slot + 1;
}

// Frees the slabs directly instead of releasing each texture, whatever the reference counts say.
// Handles and texel pointers handed out earlier are invalid afterwards.
void textureFreeAll()
{
    for (auto& row : g_slabs) {
        for (Slab*& head : row) {
            while (head != nullptr) {
                Slab* next = head->next;
                std::free(head->memory);
                std::free(head);
                head = next;
            }
        }
    }
    std::free(g_table);
    g_table = nullptr;
    g_count = 0;
    // The profile is a developer's aid: it goes to the debug output, never to standard output.
    debug_print("Texture profile info:\n");
    for (int h = 0; h < kClasses; ++h) {
        for (int w = 0; w < kClasses; ++w) {
            debug_print("%d x %d textures:  %d.\n", 1 << h, 1 << w, g_allocCounts[h][w]);
        }
    }
}

namespace {

// Plain stored settings: the loading code above does not read them, so mip levels are built
// whatever their value.
int g_mipmap = 0;
int g_detail = 0;

}  // namespace

void textureSetMipmap(int on)
{
    g_mipmap = on;
}
int textureGetMipmap()
{
    return g_mipmap;
}
void textureSetDetail(int level)
{
    g_detail = level;
}
int textureGetDetail()
{
    return g_detail;
}
