/*
 * Rebuilds 8 x 8 pixel blocks of the current frame from three encodings, for pixels of one or two
 * bytes. Each decoding entry point checks the frames and the area with areaFits, then picks the
 * template for the pixel size. Formats 0 and 1 walk the blocks twice, first placing raw pixels,
 * then copying from either frame by a 16-bit offset word; format 1 adds a bitmap of the blocks to
 * touch. Format 2 reads two 4-bit codes per pair of blocks, and Decoder::code paints, copies or
 * leaves each block. Blocks written before a failure stay written.
 */
#include "mve/mve_decode.h"

#include <array>
#include <cstring>

#include "zwk/bytes.h"

namespace {

struct Motion {
    int8_t dx;
    int8_t dy;
};

// Each entry has a dx or dy of at least 8, so a source moved by it, or by its negative, never
// overlaps the block being written. Bytes 0 to 55 give dx 8 to 14 and dy 0 to 7, the rest dx -14
// to 14 and dy 8 to 14. Byte 9 is (10, 1) and byte 60 is (-10, 8).
constexpr std::array<Motion, 256> makeNear()
{
    std::array<Motion, 256> t{};
    for (int b = 0; b < 256; ++b) {
        if (b < 56) {
            t[b] = {static_cast<int8_t>(8 + b % 7), static_cast<int8_t>(b / 7)};
        } else {
            t[b] = {static_cast<int8_t>(-14 + (b - 56) % 29), static_cast<int8_t>(8 + (b - 56) / 29)};
        }
    }
    return t;
}

// The low four bits give dx and the high four dy, each less 8: 0x88 is no motion and 0x1F is (7,
// -7).
constexpr std::array<Motion, 256> makeLocal()
{
    std::array<Motion, 256> t{};
    for (int b = 0; b < 256; ++b) {
        t[b] = {static_cast<int8_t>(-8 + (b & 15)), static_cast<int8_t>(-8 + (b >> 4))};
    }
    return t;
}

constexpr std::array<Motion, 256> kNear = makeNear();
constexpr std::array<Motion, 256> kLocal = makeLocal();

// The expansion of a flag byte: entry [byte][i] is bit i (two-colour patterns), and of four 2-bit
// indices (four-colour patterns).
constexpr std::array<std::array<uint8_t, 8>, 256> makeBits()
{
    std::array<std::array<uint8_t, 8>, 256> t{};
    for (int b = 0; b < 256; ++b) {
        for (int i = 0; i < 8; ++i) {
            // The lowest bit comes first, so 0x05 expands to 1, 0, 1, 0, 0, 0, 0, 0 and bit 0
            // belongs to the leftmost pixel.
            t[b][i] = static_cast<uint8_t>((b >> i) & 1);
        }
    }
    return t;
}

constexpr std::array<std::array<uint8_t, 4>, 256> makeQuads()
{
    std::array<std::array<uint8_t, 4>, 256> t{};
    for (int b = 0; b < 256; ++b) {
        for (int i = 0; i < 4; ++i) {
            // The lowest pair comes first: 0xE4 expands to 0, 1, 2, 3.
            t[b][i] = static_cast<uint8_t>((b >> (2 * i)) & 3);
        }
    }
    return t;
}

constexpr std::array<std::array<uint8_t, 8>, 256> kBits = makeBits();
constexpr std::array<std::array<uint8_t, 4>, 256> kQuads = makeQuads();

// A parameter stream that refuses to read past its end.
struct Stream {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;

    // Only checks; the caller advances p after reading. A failure is remembered in ok, so later
    // requests fail as well, even for fewer bytes.
    bool need(size_t n)
    {
        // Comparing the bytes left with n avoids forming a pointer beyond the end.
        if (!ok || static_cast<size_t>(end - p) < n) {
            ok = false;
            return false;
        }
        return true;
    }
};

template <typename P>
P colourAt(const uint8_t* p)
{
    if constexpr (sizeof(P) == 1) {
        return *p;
    } else {
        return bytes_le16(p);
    }
}

// The form selector of the pattern codes: an unsigned comparison of two colour bytes at 8 bits,
// bit 15 of the first colour clear at 16 bits.
template <typename P>
bool firstForm(P a, P b)
{
    // The order of the two colours carries the choice at no cost in bytes: (3, 9) is the first
    // form and (9, 3) the second. Equal colours count as the first.
    if constexpr (sizeof(P) == 1) {
        return a <= b;
    } else {
        (void)b;
        return (a & 0x8000) == 0;
    }
}

// A view of one block that owns no pixels. Coordinates are in pixels but the pitch is in bytes, so
// row does its arithmetic on bytes before the cast. Nothing is bounds-checked here; callers must
// stay within 0 to 7.
template <typename P>
class Block {
public:
    Block(uint8_t* top, int pitch) : top_(top), pitch_(pitch) {}
    P* row(int y) const { return reinterpret_cast<P*>(top_ + static_cast<ptrdiff_t>(y) * pitch_); }
    void set(int x, int y, P c) const { row(y)[x] = c; }
    // A w x h rectangle of one colour at (x, y) of the block.
    void fill(int x, int y, int w, int h, P c) const
    {
        for (int j = 0; j < h; ++j) {
            P* r = row(y + j) + x;
            for (int i = 0; i < w; ++i) {
                r[i] = c;
            }
        }
    }

private:
    uint8_t* top_;
    int pitch_;
};

// Paints and copies blocks addressed in block units. It keeps a reference to the MveFrames, which
// must outlive it. Copy sources are checked here, but destinations are not: they rely on areaFits
// having passed.
template <typename P>
class Decoder {
public:
    explicit Decoder(const MveFrames& f)
        : f_(f), width_(f.widthBlocks * 8), rows_(f.heightBlocks * 8), frameBytes_(static_cast<size_t>(f.pitch) * rows_)
    {
    }

    // Copies the 8 x 8 area at pixel (sx, sy) of `source` to the block at (bx, by), row by row from
    // the top, so that a source overlapping the block reads what is there at the time.
    bool copyArea(const uint8_t* source, int bx, int by, int sx, int sy) const
    {
        // The whole 8 x 8 source must lie in the frame: at a width of 640, sx 632 passes and 633
        // fails.
        if (sx < 0 || sy < 0 || sx > width_ - 8 || sy > rows_ - 8) {
            return false;
        }
        uint8_t* dst = at(f_.current, bx, by);
        const uint8_t* src = source + static_cast<ptrdiff_t>(sy) * f_.pitch + sx * kSize;
        // A source a few pixels to the side shares bytes with the destination row, which memmove
        // allows and memcpy does not.
        for (int y = 0; y < 8; ++y) {
            std::memmove(dst + static_cast<ptrdiff_t>(y) * f_.pitch, src + static_cast<ptrdiff_t>(y) * f_.pitch,
                         8 * kSize);
        }
        return true;
    }

    // As copyArea, with the source a byte offset from the block's top-left byte.
    bool copyOffset(const uint8_t* source, int bx, int by, ptrdiff_t offset) const
    {
        // Works in bytes from the start of the frame and checks only the first byte and the end of
        // the last row, so a source may run across a row's edge. At 8 bits with pitch 640, block
        // (1, 0) and offset -8 give start 0 and last 4488; offset -9 is refused.
        const ptrdiff_t start = (at(f_.current, bx, by) - f_.current) + offset;
        const ptrdiff_t last = start + static_cast<ptrdiff_t>(7) * f_.pitch + 8 * kSize;
        if (start < 0 || last > static_cast<ptrdiff_t>(frameBytes_)) {
            return false;
        }
        uint8_t* dst = at(f_.current, bx, by);
        for (int y = 0; y < 8; ++y) {
            std::memmove(dst + static_cast<ptrdiff_t>(y) * f_.pitch, source + start + static_cast<ptrdiff_t>(y) * f_.pitch,
                         8 * kSize);
        }
        return true;
    }

    uint8_t* at(uint8_t* frame, int bx, int by) const
    {
        return frame + static_cast<ptrdiff_t>(by) * 8 * f_.pitch + bx * 8 * kSize;
    }

    // The caller must have checked that 64 * kSize bytes are left at src. Its rows are packed,
    // without the frame's pitch.
    bool rawBlock(int bx, int by, const uint8_t* src) const
    {
        uint8_t* dst = at(f_.current, bx, by);
        for (int y = 0; y < 8; ++y) {
            std::memcpy(dst + static_cast<ptrdiff_t>(y) * f_.pitch, src + y * 8 * kSize, 8 * kSize);
        }
        return true;
    }

    // One block of format 2. `second` is the byte stream of codes 2 to 4 at 16 bits.
    bool code(int c, int bx, int by, Stream& s, Stream& second) const
    {
        const Block<P> b(at(f_.current, bx, by), f_.pitch);
        const int px = bx * 8;
        const int py = by * 8;
        switch (c) {
        case 0:
            return copyArea(f_.previous, bx, by, px, py);
        case 1:
            // Keeps what the current buffer already holds here, whereas code 0 fetches the block
            // from the previous frame.
            return true;
        case 2:
        case 3: {
            Stream& from = sizeof(P) == 1 ? s : second;
            if (!from.need(1)) {
                return false;
            }
            const Motion m = kNear[*from.p++];
            // Code 3 mirrors code 2: for table byte 0, which is (8, 0), code 2 reads 8 pixels to
            // the right and code 3 reads 8 to the left. Both read the frame being built, so the
            // order in which blocks are decoded matters.
            const int sign = c == 2 ? 1 : -1;
            return copyArea(f_.current, bx, by, px + sign * m.dx, py + sign * m.dy);
        }
        case 4: {
            Stream& from = sizeof(P) == 1 ? s : second;
            if (!from.need(1)) {
                return false;
            }
            const Motion m = kLocal[*from.p++];
            return copyArea(f_.previous, bx, by, px + m.dx, py + m.dy);
        }
        case 5:
        case 6: {
            if (!s.need(2)) {
                return false;
            }
            // Signed bytes, so 0xFF is -1 and the reach is -128 to 127. Code 6 gets here only at
            // 16 bits, because format2 takes that value as a skip run at 8 bits.
            const int dx = static_cast<int8_t>(s.p[0]);
            const int dy = static_cast<int8_t>(s.p[1]);
            s.p += 2;
            return copyArea(c == 5 ? f_.previous : f_.current, bx, by, px + dx, py + dy);
        }
        case 7:
            return code7(b, s);
        case 8:
            return code8(b, s);
        case 9:
            return code9(b, s);
        case 10:
            return code10(b, s);
        case 11:
            if (!s.need(64 * kSize)) {
                return false;
            }
            for (int y = 0; y < 8; ++y) {
                std::memcpy(b.row(y), s.p + y * 8 * kSize, 8 * kSize);
            }
            s.p += 64 * kSize;
            return true;
        case 12:
            if (!s.need(16 * kSize)) {
                return false;
            }
            // One colour per 2 x 2 square, row by row: i = 6 fills the square at (4, 2).
            for (int i = 0; i < 16; ++i) {
                b.fill((i & 3) * 2, (i >> 2) * 2, 2, 2, colourAt<P>(s.p + i * kSize));
            }
            s.p += 16 * kSize;
            return true;
        case 13:
            if (!s.need(4 * kSize)) {
                return false;
            }
            // Quarters go along the rows here, top-right before bottom-left, unlike codes 8 and
            // 10, which go down first.
            for (int i = 0; i < 4; ++i) {
                b.fill((i & 1) * 4, (i >> 1) * 4, 4, 4, colourAt<P>(s.p + i * kSize));
            }
            s.p += 4 * kSize;
            return true;
        case 14:
            if (!s.need(kSize)) {
                return false;
            }
            b.fill(0, 0, 8, 8, colourAt<P>(s.p));
            s.p += kSize;
            return true;
        default:  // 15
            // At 16 bits this code takes no parameters and leaves the block as it is, like code 1.
            if constexpr (sizeof(P) == 2) {
                return true;
            } else {
                if (!s.need(2)) {
                    return false;
                }
                const P c0 = s.p[0];
                const P c1 = s.p[1];
                s.p += 2;
                for (int y = 0; y < 8; ++y) {
                    P* r = b.row(y);
                    for (int x = 0; x < 8; ++x) {
                        r[x] = ((x + y) & 1) == 0 ? c0 : c1;
                    }
                }
                return true;
            }
        }
    }

private:
    static constexpr int kSize = static_cast<int>(sizeof(P));

    // Two colours then the flag bytes: one per row, or two for 16 squares of 2 x 2.
    static bool code7(const Block<P>& b, Stream& s)
    {
        if (!s.need(2 * kSize)) {
            return false;
        }
        const P c[2] = {colourAt<P>(s.p), colourAt<P>(s.p + kSize)};
        s.p += 2 * kSize;
        // The first form has a flag per pixel and takes 10 bytes in all at 8 bits; the second has
        // a flag per square and takes 4.
        if (firstForm(c[0], c[1])) {
            if (!s.need(8)) {
                return false;
            }
            for (int y = 0; y < 8; ++y) {
                const auto& bits = kBits[s.p[y]];
                P* r = b.row(y);
                for (int x = 0; x < 8; ++x) {
                    r[x] = c[bits[x]];
                }
            }
            s.p += 8;
            return true;
        }
        if (!s.need(2)) {
            return false;
        }
        // The first byte is the low half. Flags 0x0021 put the second colour in squares 0 and 5,
        // at (0, 0) and (2, 2).
        const unsigned flags = s.p[0] | s.p[1] << 8;
        s.p += 2;
        for (int i = 0; i < 16; ++i) {
            b.fill((i & 3) * 2, (i >> 2) * 2, 2, 2, c[(flags >> i) & 1]);
        }
        return true;
    }

    // Two colours over a w x h part at (x0, y0) from `count` flag bytes of 8 bits each, row-major.
    static void twoColour(const Block<P>& b, int x0, int y0, int w, int h, const P* c, const uint8_t* flags)
    {
        // The bit number runs on across rows without padding, so a part 4 pixels wide uses one
        // byte for two rows. Its pixel (1, 3) is bit 13, which is bit 5 of byte 1.
        int bit = 0;
        for (int y = 0; y < h; ++y) {
            P* r = b.row(y0 + y) + x0;
            for (int x = 0; x < w; ++x, ++bit) {
                r[x] = c[kBits[flags[bit >> 3]][bit & 7]];
            }
        }
    }

    // Four colours over a w x h part at (x0, y0), one 2-bit index per pixel, row-major.
    static void fourColour(const Block<P>& b, int x0, int y0, int w, int h, const P* c, const uint8_t* flags)
    {
        // Four indices fit in a byte, so a 4 x 4 part takes 4 flag bytes and the full block 16.
        int index = 0;
        for (int y = 0; y < h; ++y) {
            P* r = b.row(y0 + y) + x0;
            for (int x = 0; x < w; ++x, ++index) {
                r[x] = c[kQuads[flags[index >> 2]][index & 3]];
            }
        }
    }

    // The order of the first colour pair chooses between four quarters and two halves; for halves,
    // the order of the second pair chooses the split. At 8 bits, (9, 3) then (2, 7) means left and
    // right, (9, 3) then (7, 2) top and bottom. The colours are only peeked at for this and are
    // read again with their part.
    static bool code8(const Block<P>& b, Stream& s)
    {
        if (!s.need(2 * kSize)) {
            return false;
        }
        if (firstForm(colourAt<P>(s.p), colourAt<P>(s.p + kSize))) {
            // Two colours and 16 flag bits make 4 bytes a quarter at 8 bits and 6 at 16, so 16 or
            // 24 for the block.
            constexpr int kPart = 2 * kSize + 2;
            if (!s.need(4 * kPart)) {
                return false;
            }
            for (int q = 0; q < 4; ++q) {  // top-left, bottom-left, top-right, bottom-right
                const uint8_t* p = s.p + q * kPart;
                const P c[2] = {colourAt<P>(p), colourAt<P>(p + kSize)};
                twoColour(b, (q >> 1) * 4, (q & 1) * 4, 4, 4, c, p + 2 * kSize);
            }
            s.p += 4 * kPart;
            return true;
        }
        // Two colours and 32 flag bits make 6 or 8 bytes a half, so 12 or 16 for the block.
        constexpr int kHalf = 2 * kSize + 4;
        if (!s.need(2 * kHalf)) {
            return false;
        }
        const bool leftRight = firstForm(colourAt<P>(s.p + kHalf), colourAt<P>(s.p + kHalf + kSize));
        for (int h = 0; h < 2; ++h) {
            const uint8_t* p = s.p + h * kHalf;
            const P c[2] = {colourAt<P>(p), colourAt<P>(p + kSize)};
            if (leftRight) {
                twoColour(b, h * 4, 0, 4, 8, c, p + 2 * kSize);
            } else {
                twoColour(b, 0, h * 4, 8, 4, c, p + 2 * kSize);
            }
        }
        s.p += 2 * kHalf;
        return true;
    }

    // Four colours serve the whole block. The orders of the first and the second pair are two
    // independent choices, which together select how many pixels share an index.
    static bool code9(const Block<P>& b, Stream& s)
    {
        if (!s.need(4 * kSize)) {
            return false;
        }
        const P c[4] = {colourAt<P>(s.p), colourAt<P>(s.p + kSize), colourAt<P>(s.p + 2 * kSize),
                        colourAt<P>(s.p + 3 * kSize)};
        const bool a = firstForm(c[0], c[1]);
        const bool bb = firstForm(c[2], c[3]);
        // At 2 bits an index, 16 bytes cover 64 pixels, 4 bytes cover 16 squares and 8 bytes cover
        // 32 pairs.
        const int flagBytes = a && bb ? 16 : a ? 4 : 8;
        // The colours are counted again because s.p has not moved yet. Nothing is painted until
        // all the bytes of the code are known to be there.
        if (!s.need(4 * kSize + flagBytes)) {
            return false;
        }
        const uint8_t* f = s.p + 4 * kSize;
        s.p += 4 * kSize + flagBytes;
        if (a && bb) {
            fourColour(b, 0, 0, 8, 8, c, f);
        } else if (a) {  // one index per 2 x 2 square
            for (int i = 0; i < 16; ++i) {
                b.fill((i & 3) * 2, (i >> 2) * 2, 2, 2, c[kQuads[f[i >> 2]][i & 3]]);
            }
        } else if (bb) {  // one index per horizontal pair
            // Four pairs to a row: i = 5 covers (2, 1) and (3, 1).
            for (int i = 0; i < 32; ++i) {
                b.fill((i & 3) * 2, i >> 2, 2, 1, c[kQuads[f[i >> 2]][i & 3]]);
            }
        } else {  // one index per vertical pair
            // Eight pairs to each two rows: i = 9 covers (1, 2) and (1, 3).
            for (int i = 0; i < 32; ++i) {
                b.fill(i & 7, (i >> 3) * 2, 1, 2, c[kQuads[f[i >> 2]][i & 3]]);
            }
        }
        return true;
    }

    // Chooses its layout as code8 does, with four colours to a part. Only the first two colours of
    // the first part, and of the second half, take part in the choice.
    static bool code10(const Block<P>& b, Stream& s)
    {
        if (!s.need(2 * kSize)) {
            return false;
        }
        if (firstForm(colourAt<P>(s.p), colourAt<P>(s.p + kSize))) {
            // Four colours and 16 indices make 8 or 12 bytes a quarter, so 32 or 48 for the block.
            constexpr int kPart = 4 * kSize + 4;
            if (!s.need(4 * kPart)) {
                return false;
            }
            for (int q = 0; q < 4; ++q) {
                const uint8_t* p = s.p + q * kPart;
                const P c[4] = {colourAt<P>(p), colourAt<P>(p + kSize), colourAt<P>(p + 2 * kSize),
                                colourAt<P>(p + 3 * kSize)};
                fourColour(b, (q >> 1) * 4, (q & 1) * 4, 4, 4, c, p + 4 * kSize);
            }
            s.p += 4 * kPart;
            return true;
        }
        // Four colours and 32 indices make 12 or 16 bytes a half, so 24 or 32 for the block.
        constexpr int kHalf = 4 * kSize + 8;
        if (!s.need(2 * kHalf)) {
            return false;
        }
        const bool leftRight = firstForm(colourAt<P>(s.p + kHalf), colourAt<P>(s.p + kHalf + kSize));
        for (int h = 0; h < 2; ++h) {
            const uint8_t* p = s.p + h * kHalf;
            const P c[4] = {colourAt<P>(p), colourAt<P>(p + kSize), colourAt<P>(p + 2 * kSize),
                            colourAt<P>(p + 3 * kSize)};
            if (leftRight) {
                fourColour(b, h * 4, 0, 4, 8, c, p + 4 * kSize);
            } else {
                fourColour(b, 0, h * 4, 8, 4, c, p + 4 * kSize);
            }
        }
        s.p += 2 * kHalf;
        return true;
    }

    const MveFrames& f_;
    int width_;
    int rows_;
    size_t frameBytes_;
};

// The area is in blocks while the pitch is in bytes. The writes of all three formats rely on this
// check to stay inside the frame. An area of zero width or height passes.
bool areaFits(const MveFrames& f, const MveArea& a)
{
    return f.current != nullptr && f.previous != nullptr && (f.pixelBytes == 1 || f.pixelBytes == 2) && a.x >= 0 &&
           a.y >= 0 && a.width >= 0 && a.height >= 0 && a.x + a.width <= f.widthBlocks &&
           a.y + a.height <= f.heightBlocks && f.pitch >= f.widthBlocks * 8 * f.pixelBytes;
}

template <typename P>
int format2(const MveFrames& f, const MveArea& a, const uint8_t* map, size_t mapSize, const uint8_t* data,
            size_t size)
{
    const Decoder<P> d(f);
    Stream s{data, data + size};
    Stream second{data + size, data + size};
    if constexpr (sizeof(P) == 2) {
        // 16-bit data opens with the offset of the second stream, counted from the start of the
        // data. With size 100 and offset 90, the first stream is bytes 2 to 89 and the second 90
        // to 99; an offset equal to the size leaves the second empty.
        if (size < 2) {
            return kMveDecodeBad;
        }
        const size_t offset = bytes_le16(data);
        if (offset < 2 || offset > size) {
            return kMveDecodeBad;
        }
        s = Stream{data + 2, data + offset};
        second = Stream{data + offset, data + size};
    }
    // A map byte covers two neighbouring blocks, so an odd last column is not visited. With no
    // pairs, total is 0 and the loop never divides by pairs.
    const int pairs = a.width / 2;
    const size_t total = static_cast<size_t>(pairs) * a.height;
    if (mapSize < total) {
        return kMveDecodeBad;
    }
    size_t skip = 0;  // pairs of a skip run still to pass
    for (size_t i = 0; i < total; ++i) {
        if (skip > 0) {
            --skip;
            continue;
        }
        const int by = a.y + static_cast<int>(i / pairs);
        const int bx = a.x + static_cast<int>(i % pairs) * 2;
        const int low = map[i] & 15;
        const int high = map[i] >> 4;
        if constexpr (sizeof(P) == 1) {
            // A low half of 6 leaves this pair and the next high + 1 pairs untouched: 0x26 passes
            // four. The passed pairs still have their map bytes, which go unread. A run may end on
            // the last pair but not beyond it.
            if (low == 6) {
                skip = static_cast<size_t>(high) + 1;
                if (i + skip >= total) {
                    return kMveDecodeBad;
                }
                continue;
            }
            // At 8 bits the value 6 marks a run only in the low half, so in the high half it is
            // refused.
            if (high == 6) {
                return kMveDecodeBad;
            }
        }
        // The left block comes first. Both blocks draw on the same streams, so changing the order
        // would give each the other's parameters.
        if (!d.code(low, bx, by, s, second) || !d.code(high, bx + 1, by, s, second)) {
            return kMveDecodeBad;
        }
    }
    return kMveDecodeOk;
}

// The second pass of formats 0 and 1: the copies named by a nonzero word.
template <typename P>
bool copyWord(const Decoder<P>& d, const MveFrames& f, int bx, int by, uint16_t word)
{
    constexpr int kSize = static_cast<int>(sizeof(P));
    // Words 0x0001 to 0x7FFF read the current frame with 0x4000 as no displacement; 0x8000 to
    // 0xFFFF read the previous one with 0xC000 as none. The unit is a pixel: 0x4008 is 8 pixels on
    // in the current frame, 0xBFFF one pixel back in the previous.
    if (static_cast<int16_t>(word) > 0) {
        return d.copyOffset(f.current, bx, by, (static_cast<ptrdiff_t>(word) - 0x4000) * kSize);
    }
    return d.copyOffset(f.previous, bx, by, (static_cast<ptrdiff_t>(word) - 0xC000) * kSize);
}

template <typename P>
int format0(const MveFrames& f, const MveArea& a, const uint8_t* data, size_t size)
{
    constexpr size_t kRaw = 64 * sizeof(P);
    const Decoder<P> d(f);
    const size_t blocks = static_cast<size_t>(a.width) * a.height;
    // One word per block comes before the raw pixels. Halving size rather than doubling blocks
    // keeps the comparison clear of overflow.
    if (size / 2 < blocks) {
        return kMveDecodeBad;
    }
    const uint8_t* raw = data + blocks * 2;
    size_t left = size - blocks * 2;
    for (size_t i = 0; i < blocks; ++i) {
        // A zero word means raw pixels. They are all placed before any copy, so a copy may read a
        // raw block that comes later in the area.
        if (bytes_le16(data + i * 2) == 0) {
            if (left < kRaw) {
                return kMveDecodeBad;
            }
            d.rawBlock(a.x + static_cast<int>(i % a.width), a.y + static_cast<int>(i / a.width), raw);
            raw += kRaw;
            left -= kRaw;
        }
    }
    // Copies run in block order, so one that reads the current frame sees the results of those
    // before it.
    for (size_t i = 0; i < blocks; ++i) {
        const uint16_t w = bytes_le16(data + i * 2);
        if (w != 0 && !copyWord(d, f, a.x + static_cast<int>(i % a.width), a.y + static_cast<int>(i / a.width), w)) {
            return kMveDecodeBad;
        }
    }
    return kMveDecodeOk;
}

// Walks the update map over the area's blocks, calling visit(bx, by) for every marked one; false
// when a visit fails.
template <typename Visit>
bool forUpdated(const MveArea& a, const uint8_t* map, size_t mapSize, Visit visit)
{
    const size_t blocks = static_cast<size_t>(a.width) * a.height;
    size_t block = 0;
    for (size_t w = 0; w * 2 + 2 <= mapSize && block < blocks; ++w) {
        const uint16_t word = bytes_le16(map + w * 2);
        // A zero word covers no blocks, and __builtin_ctz is undefined for zero.
        if (word == 0) {
            continue;
        }
        // The lowest set bit is an end mark; the bits above it, from 15 down, are one flag per
        // block. 0xA800 ends at bit 11, so it covers four blocks and marks the first and third.
        const int end = __builtin_ctz(word);
        for (int bit = 15; bit > end && block < blocks; --bit, ++block) {
            if (((word >> bit) & 1) != 0 &&
                !visit(a.x + static_cast<int>(block % a.width), a.y + static_cast<int>(block / a.width))) {
                return false;
            }
        }
    }
    // A map that ends early is no failure: the blocks left over count as unmarked.
    return true;
}

template <typename P>
int format1(const MveFrames& f, const MveArea& a, const uint8_t* updateMap, size_t updateSize,
            const uint8_t* decodeMap, size_t decodeSize, const uint8_t* data, size_t size)
{
    constexpr size_t kRaw = 64 * sizeof(P);
    const Decoder<P> d(f);
    size_t word = 0;
    size_t used = 0;
    const bool raw = forUpdated(a, updateMap, updateSize, [&](int bx, int by) {
        if ((word + 1) * 2 > decodeSize) {
            return false;
        }
        // Only marked blocks use up a word, so word is the number of marked blocks met so far, not
        // a position in the area.
        if (bytes_le16(decodeMap + word++ * 2) == 0) {
            if (size - used < kRaw) {
                return false;
            }
            d.rawBlock(bx, by, data + used);
            used += kRaw;
        }
        return true;
    });
    if (!raw) {
        return kMveDecodeBad;
    }
    // The second walk visits the same blocks in the same order, so the size check of the first
    // pass covers its reads of decodeMap as well.
    word = 0;
    const bool copies = forUpdated(a, updateMap, updateSize, [&](int bx, int by) {
        const uint16_t w = bytes_le16(decodeMap + word++ * 2);
        return w == 0 || copyWord(d, f, bx, by, w);
    });
    return copies ? kMveDecodeOk : kMveDecodeBad;
}

}  // namespace

int mveDecodeFormat0(const MveFrames& frames, const MveArea& area, const uint8_t* data, size_t size)
{
    if (!areaFits(frames, area) || (data == nullptr && size > 0)) {
        return kMveDecodeBad;
    }
    return frames.pixelBytes == 1 ? format0<uint8_t>(frames, area, data, size)
                                  : format0<uint16_t>(frames, area, data, size);
}

int mveDecodeFormat1(const MveFrames& frames, const MveArea& area, const uint8_t* updateMap, size_t updateSize,
                     const uint8_t* decodeMap, size_t decodeSize, const uint8_t* data, size_t size)
{
    if (!areaFits(frames, area) || updateMap == nullptr || decodeMap == nullptr) {
        return kMveDecodeBad;
    }
    return frames.pixelBytes == 1
               ? format1<uint8_t>(frames, area, updateMap, updateSize, decodeMap, decodeSize, data, size)
               : format1<uint16_t>(frames, area, updateMap, updateSize, decodeMap, decodeSize, data, size);
}

int mveDecodeFormat2(const MveFrames& frames, const MveArea& area, const uint8_t* map, size_t mapSize,
                     const uint8_t* data, size_t size)
{
    if (!areaFits(frames, area) || map == nullptr || (data == nullptr && size > 0)) {
        return kMveDecodeBad;
    }
    return frames.pixelBytes == 1 ? format2<uint8_t>(frames, area, map, mapSize, data, size)
                                  : format2<uint16_t>(frames, area, map, mapSize, data, size);
}

// Gives the displacement that code 2 adds and code 3 subtracts. Only the low 8 bits of code count,
// so 256 reads entry 0.
void mveNearMotion(int code, int* dx, int* dy)
{
    *dx = kNear[code & 255].dx;
    *dy = kNear[code & 255].dy;
}

// Gives the displacement that code 4 applies to the previous frame, with the same masking of code.
void mveLocalMotion(int code, int* dx, int* dy)
{
    *dx = kLocal[code & 255].dx;
    *dy = kLocal[code & 255].dy;
}
