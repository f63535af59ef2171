// FLIC writer shared by the flicwrite tool and the tests: a 128-byte header (frame count, size,
// milliseconds per frame, offsets of the first and second frames), then frames of chunks. The
// encoders make the palette (256 levels), black, byte-run, uncompressed and word-delta chunks.
// All fields little-endian.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/write_file.h"

namespace flic {

// The data excludes the six bytes of size and type that encode puts before each chunk.
struct Chunk {
    int type = 0;
    std::vector<uint8_t> data;
};

using Frame = std::vector<Chunk>;

inline void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Overwrites four bytes already in the buffer, so at + 4 must not exceed its size. It fills in
// sizes and offsets known only after later bytes were appended.
inline void set32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// `gap` bytes of padding lie between the header and the first frame.
inline std::vector<uint8_t> encode(int width, int height, uint32_t msPerFrame, const std::vector<Frame>& frames,
                                   uint32_t gap = 0)
{
    std::vector<uint8_t> out(128 + gap, 0);
    set32(out, 0, 0);
    out[4] = 0x12;
    out[5] = 0xAF;
    out[6] = static_cast<uint8_t>(frames.size());
    out[7] = static_cast<uint8_t>(frames.size() >> 8);
    out[8] = static_cast<uint8_t>(width);
    out[9] = static_cast<uint8_t>(width >> 8);
    out[10] = static_cast<uint8_t>(height);
    out[11] = static_cast<uint8_t>(height >> 8);
    out[12] = 8;
    set32(out, 16, msPerFrame);
    // The first frame starts right after the header and padding: offset 128 when gap is 0.
    set32(out, 80, static_cast<uint32_t>(out.size()));
    for (size_t f = 0; f < frames.size(); ++f) {
        // With fewer than two frames this header field stays zero.
        if (f == 1) {
            set32(out, 84, static_cast<uint32_t>(out.size()));
        }
        const size_t start = out.size();
        // A placeholder for the frame size, patched once the frame's chunks are in place.
        put32(out, 0);
        put16(out, 0xF1FA);
        put16(out, static_cast<uint32_t>(frames[f].size()));
        // Eight reserved bytes complete the 16-byte frame header (4 + 2 + 2 + 8).
        out.resize(out.size() + 8, 0);
        for (const Chunk& c : frames[f]) {
            // A chunk's size counts its own six-byte header, so 10 bytes of data are stored as
            // size 16.
            put32(out, static_cast<uint32_t>(6 + c.data.size()));
            put16(out, static_cast<uint32_t>(c.type));
            out.insert(out.end(), c.data.begin(), c.data.end());
        }
        set32(out, start, static_cast<uint32_t>(out.size() - start));
    }
    set32(out, 0, static_cast<uint32_t>(out.size()));
    return out;
}

// 256-level palette chunk setting `colours` (r, g, b bytes) from index `first`.
inline Chunk palette256(int first, const std::vector<uint8_t>& colours)
{
    const size_t n = colours.size() / 3;
    Chunk c{4, std::vector<uint8_t>(4 + n * 3)};
    c.data[0] = 1;
    c.data[1] = 0;
    c.data[2] = static_cast<uint8_t>(first);
    // The count is one byte, so a full 256 colours is written as 0.
    c.data[3] = static_cast<uint8_t>(n == 256 ? 0 : n);
    std::copy_n(colours.begin(), n * 3, c.data.begin() + 4);
    return c;
}

inline Chunk black()
{
    return Chunk{13, {}};
}

inline Chunk copy(const std::vector<uint8_t>& pixels)
{
    return Chunk{16, pixels};
}

// Packs each line by itself, needing no earlier frame, which is why it suits the first one. A
// positive count repeats one pixel, a negative count introduces literal pixels: 5 5 5 7 8 becomes
// 3, 5, 254, 7, 8.
inline Chunk byte_run(const std::vector<uint8_t>& pixels, int width, int height)
{
    Chunk c{15, {}};
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = pixels.data() + static_cast<size_t>(y * width);
        // The packet count of a line is left at zero; a reader finds the line's end by counting
        // pixels up to the width.
        c.data.push_back(0);
        int x = 0;
        while (x < width) {
            int run = 1;
            while (x + run < width && run < 127 && line[x + run] == line[x]) {
                ++run;
            }
            if (run >= 3) {
                c.data.push_back(static_cast<uint8_t>(run));
                c.data.push_back(line[x]);
                x += run;
                continue;
            }
            int literal = 0;
            while (x + literal < width && literal < 127) {
                const int at = x + literal;
                // Stops before three equal pixels so that the next pass can pack them as a run. At
                // the first pixel this cannot happen, since run would have been 3 or more, so
                // literal is at least 1 and the loop advances.
                if (at + 2 < width && line[at] == line[at + 1] && line[at] == line[at + 2]) {
                    break;
                }
                ++literal;
            }
            c.data.push_back(static_cast<uint8_t>(-literal));
            c.data.insert(c.data.end(), line + x, line + x + literal);
            x += literal;
        }
    }
    return c;
}

// Word-oriented delta from `before` to `after`: changed pixel pairs as literal or repeated
// packets, unchanged lines skipped, an odd last column through the last-byte word.
inline Chunk delta(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int width, int height)
{
    Chunk c{7, {}};
    // Room for the line count, filled in at the end. It counts only the lines that carry packets,
    // not the skipped ones.
    put16(c.data, 0);
    int lines = 0;
    int skip = 0;
    const int pairs = width / 2;
    for (int y = 0; y < height; ++y) {
        const uint8_t* a = before.data() + static_cast<size_t>(y * width);
        const uint8_t* b = after.data() + static_cast<size_t>(y * width);
        bool changed = false;
        for (int x = 0; x < width; ++x) {
            changed = changed || a[x] != b[x];
        }
        if (!changed) {
            ++skip;
            continue;
        }
        if (skip > 0) {
            // A negative word skips lines: 3 unchanged lines give 0xFFFD. Unchanged lines at the
            // bottom are never written, as nothing follows them.
            put16(c.data, static_cast<uint32_t>(0x10000 - skip));
            skip = 0;
        }
        // Pairs cannot reach the last column of an odd width, so every changed line carries that
        // pixel here, even when the pixel itself is unchanged.
        if (width % 2 == 1) {
            put16(c.data, 0x8000u | b[width - 1]);
        }
        std::vector<uint8_t> packets;
        int count = 0;
        int x = 0;     // pair index
        int last = 0;  // first pixel after the previous packet
        while (x < pairs) {
            if (a[2 * x] == b[2 * x] && a[2 * x + 1] == b[2 * x + 1]) {
                ++x;
                continue;
            }
            // The column skip is one byte, so wide gaps are bridged by packets that copy nothing:
            // a gap of 600 pixels becomes 255, 255 and then 90.
            while (2 * x - last > 255) {
                packets.push_back(255);
                packets.push_back(0);
                last += 255;
                ++count;
            }
            packets.push_back(static_cast<uint8_t>(2 * x - last));
            int n = 1;
            // Only the new pixels are compared, so a run may cover unchanged pairs too; they are
            // rewritten with the value they already have.
            while (x + n < pairs && n < 127 && b[2 * (x + n)] == b[2 * x] && b[2 * (x + n) + 1] == b[2 * x + 1]) {
                ++n;
            }
            if (n >= 3) {
                // The signs are the reverse of byte_run: here a negative count repeats a pair (3
                // pairs give 253) and a positive count is literal.
                packets.push_back(static_cast<uint8_t>(-n));
                packets.push_back(b[2 * x]);
                packets.push_back(b[2 * x + 1]);
            } else {
                // Starts over, now counting changed pairs. Pair x is known to differ, so n ends up
                // at least 1 and the outer loop moves on.
                n = 0;
                while (x + n < pairs && n < 127 &&
                       (a[2 * (x + n)] != b[2 * (x + n)] || a[2 * (x + n) + 1] != b[2 * (x + n) + 1])) {
                    ++n;
                }
                packets.push_back(static_cast<uint8_t>(n));
                packets.insert(packets.end(), b + 2 * x, b + 2 * (x + n));
            }
            x += n;
            last = 2 * x;
            ++count;
        }
        // The count precedes the packets but is known only after them, hence the separate buffer.
        put16(c.data, static_cast<uint32_t>(count));
        c.data.insert(c.data.end(), packets.begin(), packets.end());
        ++lines;
    }
    c.data[0] = static_cast<uint8_t>(lines);
    c.data[1] = static_cast<uint8_t>(lines >> 8);
    return c;
}

using tools::write_file;

}  // namespace flic
