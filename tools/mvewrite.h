// Movie (".mve") encoder shared by the mvewrite tool, the tests and the benchmarks. Frames go in
// as whole pictures (8-bit with a palette, or 16-bit RGB 5-5-5); each is written as one chunk of
// format-2 video (block codes 0, 1, 4, 7, 11, 12, 14), with optional compressed 16-bit mono audio
// per frame, a timer and, for 8-bit movies, the palette in the first chunk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "mve/mve_decode.h"
#include "mve/mve_player.h"

namespace mvew {

// Turns whole pictures and optional sound into a movie byte stream held in memory. addFrame
// gathers one frame's segments in a chunk, and writeChunk appends that chunk to out_. encodeVideo
// picks a code for each block by comparing the new picture with the two kept in cur_ and prev_,
// then decodes its own output so that both hold what the player shows, losses included. A palette
// must be set before the first addFrame, and finish comes last. alphaFile stands apart from Writer
// and run-length packs alpha pictures.
inline void put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

// Low half first, so the whole value is little-endian like put16.
inline void put32(std::vector<uint8_t>& v, uint32_t x)
{
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// Compressed audio: the start sample, then per sample the delta entry that lands nearest.
inline std::vector<uint8_t> compressAudio(const std::vector<int16_t>& samples)
{
    // The result is one byte longer than the sample count: two bytes for the first sample and one
    // for each later one, so 1470 samples give 1471 bytes. No samples give no bytes.
    std::vector<uint8_t> out;
    if (samples.empty()) {
        return out;
    }
    const int16_t* deltas = movieAudioDeltas();
    int16_t prev = samples[0];
    put16(out, static_cast<uint16_t>(prev));
    for (size_t i = 1; i < samples.size(); ++i) {
        int best = 0;
        // Larger than any difference between two 16-bit samples, so the first entry that does not
        // wrap is accepted. On equal errors the lower index stays.
        int bestError = 1 << 30;
        for (int d = 0; d < 256; ++d) {
            const auto next = static_cast<int16_t>(static_cast<uint16_t>(prev) + static_cast<uint16_t>(deltas[d]));
            const int error = std::abs(static_cast<int>(next) - samples[i]);
            // A step that wraps round the 16-bit range is never the nearest.
            if (error < bestError && (static_cast<int>(prev) + deltas[d]) == next) {
                best = d;
                bestError = error;
            }
        }
        out.push_back(static_cast<uint8_t>(best));
        // Steps from the value the decoder will have rebuilt, not from the true sample, so each
        // choice also corrects the error left by the one before and errors do not add up.
        prev = static_cast<int16_t>(static_cast<uint16_t>(prev) + static_cast<uint16_t>(deltas[best]));
    }
    return out;
}

class Writer {
public:
    // Size in blocks of 8 x 8; frames per second; 16-bit or 8-bit; audio rate (0: silent).
    Writer(int widthBlocks, int heightBlocks, int fps, bool trueColour, int audioRate = 0)
        : w_(widthBlocks), h_(heightBlocks), fps_(fps), trueColour_(trueColour), audioRate_(audioRate),
          px_(trueColour ? 2 : 1), cur_(static_cast<size_t>(widthBlocks) * 8 * heightBlocks * 8 * px_),
          prev_(cur_.size())
    {
        // The file header is written once here, so out_ is ready for chunks from the first
        // addFrame on.
        out_.assign(kMovieSignature, kMovieSignature + 20);
        put16(out_, kMovieHeaderSize);
        put16(out_, kMovieVersion);
        put16(out_, kMovieCheck);
    }

    // 256 x red, green, blue 0..63, sent with the first frame (8-bit only).
    void setPalette(const uint8_t* palette) { std::memcpy(palette_, palette, 768); }
    // Gives the frame's audio: rate / fps samples, cut or padded with silence.
    void addFrame(const uint8_t* pixels, const std::vector<int16_t>& audio = {})
    {
        std::vector<uint8_t> chunk;
        // Timer, audio and video setup go into the first chunk ahead of any frame data that relies
        // on them.
        if (frames_ == 0) {
            std::vector<uint8_t> p;
            // The frame time in microseconds is split into 8 ticks, rounding down twice: at 15
            // fps, 66666 / 8 gives 8333, or 66664 per frame. fps_ must not be zero.
            put32(p, 1000000 / fps_ / 8);
            put16(p, 8);
            segment(chunk, 2, 0, p);
            if (audioRate_ > 0) {
                p.clear();
                put16(p, 0);
                put16(p, 2 | 4);
                put16(p, audioRate_);
                put32(p, static_cast<uint32_t>(audioRate_ * 2));
                segment(chunk, 3, 1, p);
            }
            p.clear();
            put16(p, w_);
            put16(p, h_);
            put16(p, 1);
            put16(p, trueColour_ ? 1 : 0);
            segment(chunk, 5, 2, p);
        }
        if (audioRate_ > 0) {
            // Whole samples only, as the division drops the remainder: 22050 / 15 gives 1470, but
            // 22050 / 20 gives 1102. Starting from zeros supplies the silence when the caller
            // passes too few.
            std::vector<int16_t> samples(static_cast<size_t>(audioRate_ / fps_), 0);
            for (size_t i = 0; i < samples.size() && i < audio.size(); ++i) {
                samples[i] = audio[i];
            }
            std::vector<uint8_t> p;
            put16(p, frames_);
            put16(p, 1);
            // This is the size after unpacking, two bytes per sample, not the size of the packed
            // data: 2940 for 1470 samples, although only 1471 bytes follow.
            put16(p, static_cast<uint32_t>(samples.size() * 2));
            const std::vector<uint8_t> packed = compressAudio(samples);
            p.insert(p.end(), packed.begin(), packed.end());
            segment(chunk, 8, 0, p);
        }
        // Runs after the setup and audio segments are in the chunk, because its size check counts
        // what is already there.
        encodeVideo(chunk, pixels);
        segment(chunk, 4, 0, {});
        std::vector<uint8_t> show;
        put16(show, 0);
        // The colour count is 256 only where the palette segment is written just below; both tests
        // must stay alike. The palette goes into the chunk before the segment that shows the
        // picture.
        put16(show, frames_ == 0 && !trueColour_ ? 256 : 0);
        put16(show, 0);
        if (frames_ == 0 && !trueColour_) {
            std::vector<uint8_t> p;
            put16(p, 0);
            put16(p, 256);
            p.insert(p.end(), palette_, palette_ + 768);
            segment(chunk, 12, 0, p);
        }
        segment(chunk, 7, 1, show);
        segment(chunk, 1, 0, {});
        writeChunk(chunk);
        // Raised last, since the steps above use it both as the audio frame number and as the test
        // for the first frame.
        ++frames_;
    }

    // The end-of-stream chunk and the empty header after it; the whole file.
    std::vector<uint8_t> finish()
    {
        // Each call appends another ending to out_ before returning a copy, so call it once, after
        // the last addFrame.
        std::vector<uint8_t> chunk;
        segment(chunk, 0, 0, {});
        writeChunk(chunk);
        put16(out_, 0);
        put16(out_, 0);
        return out_;
    }

    int frames() const { return frames_; }
    // Blocks written per code over the whole movie.
    const int* codeCounts() const { return codes_; }

private:
    // A segment is a 2-byte payload length, the opcode, the version and the payload. The length
    // leaves out these four header bytes, which is why decodeLast advances by 4 + len, and the
    // payload must stay below 65536 bytes.
    static void segment(std::vector<uint8_t>& chunk, int opcode, int version, const std::vector<uint8_t>& payload)
    {
        put16(chunk, static_cast<uint32_t>(payload.size()));
        chunk.push_back(static_cast<uint8_t>(opcode));
        chunk.push_back(static_cast<uint8_t>(version));
        chunk.insert(chunk.end(), payload.begin(), payload.end());
    }

    void writeChunk(const std::vector<uint8_t>& chunk)
    {
        // The length field has 16 bits: a chunk of 65536 bytes would be recorded as 0 and the
        // reader would lose its place.
        if (chunk.size() > 0xFFFF) {
            std::abort();  // the encoder keeps frames inside one chunk
        }
        put16(out_, static_cast<uint32_t>(chunk.size()));
        put16(out_, 0);
        out_.insert(out_.end(), chunk.begin(), chunk.end());
    }

    // Coordinates are in pixels, and a row takes w_ * 8 * px_ bytes. With w_ = 40 and 16-bit
    // pixels, x = 3, y = 2 is at byte (2 * 320 + 3) * 2 = 1286, low byte first.
    uint32_t pixel(const uint8_t* frame, int x, int y) const
    {
        const size_t at = (static_cast<size_t>(y) * w_ * 8 + x) * px_;
        return px_ == 1 ? frame[at] : static_cast<uint32_t>(frame[at] | frame[at + 1] << 8);
    }

    // Compares row by row, as the 8 rows of a block are not adjacent in memory. It checks no
    // bounds, so both blocks must lie wholly inside their pictures.
    bool sameBlock(const uint8_t* a, int ax, int ay, const uint8_t* b, int bx, int by) const
    {
        for (int y = 0; y < 8; ++y) {
            const size_t pa = (static_cast<size_t>(ay + y) * w_ * 8 + ax) * px_;
            const size_t pb = (static_cast<size_t>(by + y) * w_ * 8 + bx) * px_;
            if (std::memcmp(a + pa, b + pb, 8 * px_) != 0) {
                return false;
            }
        }
        return true;
    }

    void colour(std::vector<uint8_t>& s, uint32_t c) const
    {
        s.push_back(static_cast<uint8_t>(c));
        if (px_ == 2) {
            s.push_back(static_cast<uint8_t>(c >> 8));
        }
    }

    // The code of one block and its parameters, appended to the streams.
    int encodeBlock(const uint8_t* frame, int bx, int by, std::vector<uint8_t>& s, std::vector<uint8_t>& second,
                    bool lossy)
    {
        // Codes are tried roughly from cheapest to dearest, and the first that fits wins. For
        // 8-bit pixels the parameters take 0 bytes for codes 0 and 1, 1 for codes 4 and 14, 10 for
        // code 7, 16 for code 12 and 64 for code 11.
        const int x = bx * 8;
        const int y = by * 8;
        // After the swap, `prev_` holds the frame just shown and `cur_` the one before it.
        if (sameBlock(frame, x, y, prev_.data(), x, y)) {
            return 0;
        }
        if (sameBlock(frame, x, y, cur_.data(), x, y)) {
            return 1;
        }
        for (int b = 0; b < 256; ++b) {
            int dx = 0;
            int dy = 0;
            mveLocalMotion(b, &dx, &dy);
            const int sx = x + dx;
            const int sy = y + dy;
            // The bounds tests come before sameBlock, so a motion vector that points outside the
            // picture is skipped without reading there.
            if (sx >= 0 && sy >= 0 && sx <= w_ * 8 - 8 && sy <= h_ * 8 - 8 &&
                sameBlock(frame, x, y, prev_.data(), sx, sy)) {
                (px_ == 1 ? s : second).push_back(static_cast<uint8_t>(b));
                return 4;
            }
        }
        uint32_t c[2] = {pixel(frame, x, y), 0};
        int colours = 1;
        for (int j = 0; j < 8 && colours <= 2; ++j) {
            for (int i = 0; i < 8 && colours <= 2; ++i) {
                const uint32_t p = pixel(frame, x + i, y + j);
                // While only one colour is known, c[1] is just a placeholder 0. Without the
                // colours == 1 test, a second colour of value 0 would be missed.
                if (p != c[0] && (colours == 1 || p != c[1])) {
                    if (colours == 2) {
                        colours = 3;
                    } else {
                        c[colours++] = p;
                    }
                }
            }
        }
        // 16-bit colours with bit 15 set are kept out of codes 14 and 7; such blocks go on to code
        // 12 or 11.
        const bool formOk = px_ == 1 ? true : ((c[0] | c[1]) & 0x8000) == 0;
        if (colours == 1 && formOk) {
            colour(s, c[0]);
            return 14;
        }
        if (colours == 2 && formOk) {
            // Sorted before the flags are built, because a set flag means c[1]. Colours 9 and 4
            // are sent as 4, 9, with bits set where the pixel is 9.
            if (px_ == 1 && c[0] > c[1]) {
                std::swap(c[0], c[1]);
            }
            colour(s, c[0]);
            colour(s, c[1]);
            for (int j = 0; j < 8; ++j) {
                uint8_t flags = 0;
                for (int i = 0; i < 8; ++i) {
                    if (pixel(frame, x + i, y + j) == c[1]) {
                        // Bit 0 is the leftmost pixel: four of c[0] followed by four of c[1] give
                        // 0xF0.
                        flags = static_cast<uint8_t>(flags | 1 << i);
                    }
                }
                s.push_back(flags);
            }
            return 7;
        }
        // Keeps only the top left pixel of each 2 x 2 square, 16 values in place of 64. Blocks
        // that matched an earlier code are still exact in this mode.
        if (lossy) {
            for (int j = 0; j < 8; j += 2) {
                for (int i = 0; i < 8; i += 2) {
                    colour(s, pixel(frame, x + i, y + j));
                }
            }
            return 12;
        }
        for (int j = 0; j < 8; ++j) {
            for (int i = 0; i < 8; ++i) {
                colour(s, pixel(frame, x + i, y + j));
            }
        }
        return 11;
    }

    void encodeVideo(std::vector<uint8_t>& chunk, const uint8_t* frame)
    {
        // Swapped once per frame and outside the loop, so both passes compare against the same two
        // pictures.
        std::swap(cur_, prev_);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<uint8_t> map;
            std::vector<uint8_t> s;
            // In 16-bit movies the motion bytes are kept apart from the colours and follow them in
            // the segment; in 8-bit movies this stays empty.
            std::vector<uint8_t> second;
            int counts[16] = {};
            for (int by = 0; by < h_; ++by) {
                // Two neighbouring blocks share a map byte, the left one in the low four bits:
                // codes 0 and 11 give 0xB0. The width must therefore be an even number of blocks.
                for (int bx = 0; bx + 1 < w_; bx += 2) {
                    const int lo = encodeBlock(frame, bx, by, s, second, pass == 1);
                    const int hi = encodeBlock(frame, bx + 1, by, s, second, pass == 1);
                    ++counts[lo];
                    ++counts[hi];
                    map.push_back(static_cast<uint8_t>(lo | hi << 4));
                }
            }
            std::vector<uint8_t> video;
            // The seven values up to the 1 make the 14-byte header that decodeLast skips.
            put16(video, 0);
            put16(video, 0);
            put16(video, 0);
            put16(video, 0);
            put16(video, static_cast<uint32_t>(w_));
            put16(video, static_cast<uint32_t>(h_));
            put16(video, 1);
            if (px_ == 2) {
                // Where the second stream starts, counted from this field itself, hence the 2:
                // with 300 bytes in s it is 302.
                put16(video, static_cast<uint32_t>(2 + s.size()));
            }
            video.insert(video.end(), s.begin(), s.end());
            video.insert(video.end(), second.begin(), second.end());
            // The 5000 leaves room for segment headers, the palette and the closing segments. For
            // 320 x 200 in 8 bits with every block raw, 64014 + 500 + 5000 = 69514 is too much, so
            // the lossy pass runs. That pass is kept whatever its size, and writeChunk aborts if
            // the chunk is still too large.
            if (pass == 0 && chunk.size() + video.size() + map.size() + 5000 > 0xFFFF) {
                continue;  // too large for one chunk: again with 2 x 2 squares for the detailed blocks
            }
            // The map must come before the video, since decodeLast needs it when it reaches opcode
            // 17.
            segment(chunk, 15, 0, map);
            segment(chunk, 17, 3, video);
            for (int i = 0; i < 16; ++i) {
                // Added only for the pass that is kept, so a rejected first pass does not count
                // its blocks twice.
                codes_[i] += counts[i];
            }
            break;
        }
        // What the player now holds, decoded by the player's own decoder.
        decodeLast(chunk);
    }

    // Replays the last map and video segments of the chunk into cur_.
    void decodeLast(const std::vector<uint8_t>& chunk)
    {
        size_t pos = 0;
        const uint8_t* map = nullptr;
        size_t mapSize = 0;
        while (pos + 4 <= chunk.size()) {
            const size_t len = chunk[pos] | chunk[pos + 1] << 8;
            const int op = chunk[pos + 2];
            if (op == 15) {
                map = chunk.data() + pos + 4;
                mapSize = len;
            } else if (op == 17) {
                const MveFrames f{cur_.data(), prev_.data(), w_ * 8 * px_, w_, h_, px_};
                // Skips the 4-byte segment header and the 14-byte video header. The result
                // overwrites the older picture in cur_, with prev_ as the source for blocks taken
                // from the last frame.
                mveDecodeFormat2(f, MveArea{0, 0, w_, h_}, map, mapSize, chunk.data() + pos + 4 + 14, len - 14);
            }
            pos += 4 + len;
        }
    }

    int w_;
    int h_;
    int fps_;
    bool trueColour_;
    int audioRate_;
    // Bytes per pixel. It must stay declared before cur_, and cur_ before prev_, because members
    // are initialised in this order and each size depends on the one before.
    int px_;
    std::vector<uint8_t> cur_;
    std::vector<uint8_t> prev_;
    std::vector<uint8_t> out_;
    // Stays all zero unless setPalette is called before the first frame.
    uint8_t palette_[768] = {};
    int frames_ = 0;
    int codes_[16] = {};
};

// The .mra alpha file for frames of width x height alpha bytes (0 background, 255 movie).
inline std::vector<uint8_t> alphaFile(int width, int height, const std::vector<std::vector<uint8_t>>& frames)
{
    // Records are collected first because the header, written ahead of them, holds the size of the
    // largest.
    std::vector<std::vector<uint8_t>> records;
    size_t largest = 0;
    for (const auto& a : frames) {
        std::vector<uint8_t> r;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = a.data() + static_cast<size_t>(y) * width;
            int x = 0;
            while (x < width) {
                const uint8_t v = row[x];
                int n = 1;
                const bool plain = v == 0 || v == 255;
                // A run is all 0, all 255, or a mix of values in between, and never crosses a row.
                // It stops at 0x3FFF because the top two bits of the header word hold the kind.
                while (x + n < width && n < 0x3FFF && (plain ? row[x + n] == v : (row[x + n] != 0 && row[x + n] != 255))) {
                    ++n;
                }
                const uint16_t h = v == 0 ? static_cast<uint16_t>(0x8000 | n)
                                   : v == 255 ? static_cast<uint16_t>(0x4000 | n)
                                              : static_cast<uint16_t>(n);
                // High byte first, unlike the movie. The row 0 0 0 255 255 10 20 30 becomes 80 03,
                // 40 02, 00 03 0A 14 1E 00 in hex.
                r.push_back(static_cast<uint8_t>(h >> 8));
                r.push_back(static_cast<uint8_t>(h));
                if (!plain) {
                    r.insert(r.end(), row + x, row + x + n);
                    // An odd number of raw bytes gets one zero so that the next run header starts
                    // at an even offset; n itself does not count it.
                    if ((n & 1) != 0) {
                        r.push_back(0);
                    }
                }
                x += n;
            }
        }
        largest = std::max(largest, r.size());
        records.push_back(std::move(r));
    }
    std::vector<uint8_t> out = {'M', 'R', 'A', '0', 0, 0, 0, 0};
    for (int i = 3; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(largest >> (i * 8)));
    }
    out.push_back(static_cast<uint8_t>(width >> 8));
    out.push_back(static_cast<uint8_t>(width));
    out.push_back(static_cast<uint8_t>(height >> 8));
    out.push_back(static_cast<uint8_t>(height));
    for (const auto& r : records) {
        for (int i = 3; i >= 0; --i) {
            out.push_back(static_cast<uint8_t>(r.size() >> (i * 8)));
        }
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

}  // namespace mvew
