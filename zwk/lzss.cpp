/*
 * Unpacks LZSS data from memory to memory, stream to memory and stream to stream. The first two
 * forms share one group decoder, which copies matches out of the output already written; their
 * loops track how much packed input is left and pass on one group at a time. The stream-to-stream
 * form cannot read its output back, so it keeps a real ring and works byte by byte. No state
 * survives between calls.
 */
#include "zwk/lzss.h"

#include <algorithm>
#include <cstring>

// The output itself serves as the ring: the ring position of output byte i is (4078 + i) mod
// 4096, so a match reaches back (write position - offset) mod 4096 bytes (4096 for 0). Bytes
// before the start of the output are the fresh ring: spaces, and zeros in its last 18 places.

namespace {

constexpr size_t kInputChunk = 1024;
// The largest group: one flag byte and eight two-byte matches, 1 + 8 * 2 = 17.
constexpr size_t kGroupBytes = 17;
// Room for eight items written as whole 8-byte chunks, so the fast path needs no bound checks.
constexpr size_t kFastRoom = 8 * 24;

// Takes a negative output index. Indexes -4078..-1 are ring positions 0..4077, the spaces;
// -4096..-4079 are positions 4078..4095, the zeros.
inline uint8_t before_start(ptrdiff_t source)
{
    return source >= -kLzssRingStart ? uint8_t(' ') : uint8_t(0);
}

// The unsigned subtraction may wrap, which the mask undoes because the ring size is a power of
// two. At pos 20 the write position is 4098 & 4095 = 2, so offset 4090 gives a distance of 8.
inline size_t match_distance(size_t pos, unsigned offset)
{
    const size_t write = (kLzssRingStart + pos) & (kLzssRingSize - 1);
    const size_t distance = (write - offset) & (kLzssRingSize - 1);
    return distance == 0 ? kLzssRingSize : distance;
}

// Copies one byte at a time in rising order, so a match longer than its distance repeats bytes it
// has just written. It also copes with a source that begins before the output and runs into it.
inline void copy_match_slow(uint8_t* out, size_t pos, size_t distance, unsigned length)
{
    const ptrdiff_t source = ptrdiff_t(pos) - ptrdiff_t(distance);
    for (unsigned i = 0; i < length; ++i) {
        const ptrdiff_t s = source + ptrdiff_t(i);
        out[pos + i] = s >= 0 ? out[s] : before_start(s);
    }
}

// Loads all eight bytes before storing any, and going through memcpy needs no alignment of either
// address.
inline void copy8(uint8_t* to, const uint8_t* from)
{
    uint64_t v;
    std::memcpy(&v, from, 8);
    std::memcpy(to, &v, 8);
}

// Decodes one group (flag byte and up to eight items) from p, of which avail bytes still belong
// to the stream. Returns the packed bytes used, or -1 when the output would pass capacity.
inline ptrdiff_t decode_group(const uint8_t* p, size_t avail, uint8_t* out, size_t& pos, size_t capacity)
{
    unsigned flags = p[0];
    size_t used = 1;
    // With 17 input bytes and 192 output bytes at hand no item can overrun: seven matches of 18
    // bytes and a last 24-byte write reach 150.
    if (avail >= kGroupBytes && capacity - pos >= kFastRoom) {
        for (int i = 0; i < 8; ++i, flags >>= 1) {
            if (flags & 1) {
                out[pos++] = p[used++];
                continue;
            }
            const unsigned b0 = p[used];
            const unsigned b1 = p[used + 1];
            used += 2;
            const unsigned length = (b1 & 0x0F) + kLzssMinMatch;
            const size_t distance = match_distance(pos, b0 | ((b1 & 0xF0) << 4));
            // From distance 8 on, each chunk reads bytes that are already final, even where the
            // match overlaps itself. 24 bytes are written whatever the length; pos advances by the
            // real length, so later items overwrite the surplus.
            if (distance >= 8 && distance <= pos) {
                uint8_t* to = out + pos;
                const uint8_t* from = to - distance;
                copy8(to, from);
                copy8(to + 8, from + 8);
                copy8(to + 16, from + 16);
            } else if (distance == 1 && pos > 0) {
                // Distance 1 repeats the previous byte, so a fill replaces the overlapping copy.
                std::memset(out + pos, out[pos - 1], 24);
            } else if (distance <= pos) {
                // Distances 2 to 7 overlap within one 8-byte chunk, so these go byte by byte.
                uint8_t* to = out + pos;
                const uint8_t* from = to - distance;
                for (unsigned k = 0; k < length; ++k) {
                    to[k] = from[k];
                }
            } else {
                copy_match_slow(out, pos, distance, length);
            }
            pos += length;
        }
        return ptrdiff_t(used);
    }
    // Near the end of the input or output each item is checked on its own. The group may stop
    // before its eighth item when the input runs out.
    for (int i = 0; i < 8 && used < avail; ++i, flags >>= 1) {
        if (flags & 1) {
            if (pos >= capacity) {
                return -1;
            }
            out[pos++] = p[used++];
            continue;
        }
        if (used + 1 >= avail) {
            // A match cut by the end of the packed data ends the decoding.
            return ptrdiff_t(avail);
        }
        const unsigned b0 = p[used];
        const unsigned b1 = p[used + 1];
        used += 2;
        const unsigned length = (b1 & 0x0F) + kLzssMinMatch;
        // pos never exceeds capacity, so this subtraction cannot wrap; pos + length is not formed
        // before the check.
        if (capacity - pos < length) {
            return -1;
        }
        copy_match_slow(out, pos, match_distance(pos, b0 | ((b1 & 0xF0) << 4)), length);
        pos += length;
    }
    return ptrdiff_t(used);
}

}  // namespace

int64_t lzss_unpack_memory(const uint8_t* in, size_t packed_length, uint8_t* out, size_t capacity)
{
    size_t pos = 0;
    size_t left = packed_length;
    // Each group uses at least its flag byte, so left shrinks on every pass and the loop ends.
    while (left > 0) {
        const ptrdiff_t used = decode_group(in, left, out, pos, capacity);
        if (used < 0) {
            return -1;
        }
        in += used;
        left -= size_t(used);
    }
    return int64_t(pos);
}

int32_t lzss_unpack(std::FILE* in, uint8_t* out, int32_t capacity, int32_t packed_length)
{
    if (in == nullptr || packed_length <= 0) {
        return 0;
    }
    if ((out == nullptr && capacity > 0) || capacity < 0) {
        return -1;
    }
    uint8_t buffer[kInputChunk];
    size_t start = 0;
    size_t end = 0;
    size_t to_read = size_t(packed_length);
    size_t left = size_t(packed_length);
    size_t pos = 0;
    while (left > 0) {
        // A group must be whole in the buffer unless the data itself ends, because decode_group
        // takes a short avail for the end of the stream and would drop a split match. left always
        // equals the buffered bytes plus to_read.
        while (end - start < std::min(left, kGroupBytes) && to_read > 0) {
            // The unread tail, at most 16 bytes here, moves to the front to make room; the ranges
            // can overlap, hence memmove.
            std::memmove(buffer, buffer + start, end - start);
            end -= start;
            start = 0;
            const size_t want = std::min(kInputChunk - end, to_read);
            const size_t got = std::fread(buffer + end, 1, want, in);
            if (got == 0) {
                return -1;
            }
            end += got;
            to_read -= got;
        }
        if (end - start < std::min(left, kGroupBytes)) {
            return -1;
        }
        const ptrdiff_t used = decode_group(buffer + start, std::min(left, end - start), out, pos, size_t(capacity));
        if (used < 0) {
            return -1;
        }
        start += size_t(used);
        left -= size_t(used);
    }
    return int32_t(pos);
}

int32_t lzss_unpack_variant(std::FILE* in, std::FILE* out, int32_t packed_length)
{
    if (in == nullptr || out == nullptr || packed_length <= 0) {
        return 0;
    }
    // Holds the last 4096 produced bytes, starting with the same spaces and zeros that
    // before_start supplies to the other decoder.
    uint8_t ring[kLzssRingSize];
    std::memset(ring, ' ', kLzssRingStart);
    std::memset(ring + kLzssRingStart, 0, kLzssRingSize - kLzssRingStart);
    unsigned write = kLzssRingStart;
    uint8_t buffer[kInputChunk];
    size_t start = 0;
    size_t end = 0;
    size_t to_read = size_t(packed_length);
    size_t left = size_t(packed_length);
    int32_t produced = 0;
    // Hands out one packed byte and counts it off left. Callers make sure left is above zero
    // first, so a refill asks for at least one byte and a zero result means the input failed or
    // ended early.
    auto next = [&](uint8_t& byte) {
        if (start == end) {
            const size_t got = std::fread(buffer, 1, std::min(kInputChunk, to_read), in);
            if (got == 0) {
                return false;
            }
            start = 0;
            end = got;
            to_read -= got;
        }
        byte = buffer[start++];
        --left;
        return true;
    };
    auto emit = [&](uint8_t byte) {
        ring[write] = byte;
        write = (write + 1) & (kLzssRingSize - 1);
        ++produced;
        return std::fputc(byte, out) != EOF;
    };
    while (left > 0) {
        uint8_t flags = 0;
        if (!next(flags)) {
            return -1;
        }
        for (int i = 0; i < 8 && left > 0; ++i, flags >>= 1) {
            uint8_t b0 = 0;
            if (!next(b0)) {
                return -1;
            }
            if (flags & 1) {
                if (!emit(b0)) {
                    return -1;
                }
                continue;
            }
            // A match cut after its first byte ends the decoding normally, with the bytes produced
            // so far.
            if (left == 0) {
                return produced;
            }
            uint8_t b1 = 0;
            if (!next(b1)) {
                return -1;
            }
            const unsigned offset = b0 | ((b1 & 0xF0u) << 4);
            const unsigned length = (b1 & 0x0Fu) + kLzssMinMatch;
            for (unsigned k = 0; k < length; ++k) {
                // The offset is an absolute ring position, not a distance. Since emit stores into
                // the ring before the next read, a match can run on into its own output.
                if (!emit(ring[(offset + k) & (kLzssRingSize - 1)])) {
                    return -1;
                }
            }
        }
    }
    return produced;
}
