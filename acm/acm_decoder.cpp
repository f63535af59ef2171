/*
 * Turns packed bits into samples one block at a time. Opening reads the header and sizes the
 * buffers. Reading decodes a new block whenever the last one is used up: it builds an amplitude
 * table, fills the block column by column from packed codes, runs the filter stages over it in
 * place and shifts the results down to 16 bits. The bit accumulator and the filter state live in
 * the stream and carry over from block to block, so blocks must be decoded in order and there is
 * no way back to an earlier sample.
 */
#include "acm/acm_decoder.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kInputBytes = 512;
constexpr int kAmpEntries = 65536;
constexpr uint32_t kMaxSamples = 1u << 30;  // so the byte length fits 32 bits

// Packed codes: digits of three values of 3 or 5 levels, or two of 11 levels; codes past the
// last combination hold zeros.
struct PackedTables {
    // Three base-3 digits use 27 of the 32 five-bit codes, three base-5 digits 125 of 128, and two
    // base-11 digits 121 of 128, so any code of 5 or 7 bits is a valid index.
    uint8_t three[32][3];
    uint8_t five[128][3];
    uint8_t eleven[128][2];
};

constexpr PackedTables makeTables()
{
    PackedTables t{};
    for (int c = 0; c < 27; ++c) {
        // The first value is the lowest digit: code 14 gives 2, 1, 1, since 14 % 3 = 2, 14 / 3 % 3
        // = 1 and 14 / 9 = 1.
        t.three[c][0] = static_cast<uint8_t>(c % 3);
        t.three[c][1] = static_cast<uint8_t>(c / 3 % 3);
        t.three[c][2] = static_cast<uint8_t>(c / 9);
    }
    for (int c = 0; c < 125; ++c) {
        t.five[c][0] = static_cast<uint8_t>(c % 5);
        t.five[c][1] = static_cast<uint8_t>(c / 5 % 5);
        t.five[c][2] = static_cast<uint8_t>(c / 25);
    }
    for (int c = 0; c < 121; ++c) {
        t.eleven[c][0] = static_cast<uint8_t>(c % 11);
        t.eleven[c][1] = static_cast<uint8_t>(c / 11);
    }
    return t;
}

constexpr PackedTables kTables = makeTables();

}  // namespace

// Made by calloc, so a new stream starts with an empty input buffer, no bits held, no values to
// hand out and null buffer pointers.
struct AcmStream {
    AcmReadCallback read;
    void* source;
    uint8_t input[kInputBytes];
    int inputLeft;
    int inputPos;
    uint32_t bits;  // accumulator, least significant bit first
    int bitCount;
    int levels;       // L
    int columns;      // C = 2^L
    int rows;         // R
    int blockValues;  // C x R
    int32_t* block;
    int16_t* state16;  // first filter stage: two values per column of C / 2
    int32_t* state32;  // later stages: two values per column, stage after stage
    int subRows;       // H
    int channels;
    int rate;
    // Samples not yet decoded; a block's share is taken off when it is decoded, not when it is
    // handed out.
    uint32_t remaining;
    int readPos;
    // Values of the current block still to hand out; zero makes the next read decode a block.
    int valuesLeft;
    int16_t* amp;  // 65536 entries, addressed through ampZero from -32768
    int16_t* ampZero;
};

namespace {

uint8_t nextByte(AcmStream* s)
{
    // A callback result of zero or less becomes a full buffer of zero bytes, and the callback is
    // asked again once those are used. A count above the buffer size is cut to it, so inputPos
    // stays inside the buffer.
    if (s->inputLeft == 0) {
        const int32_t got = s->read(s->source, s->input, kInputBytes);
        if (got <= 0) {
            std::memset(s->input, 0, kInputBytes);
            s->inputLeft = kInputBytes;
        } else {
            s->inputLeft = got < kInputBytes ? got : kInputBytes;
        }
        s->inputPos = 0;
    }
    --s->inputLeft;
    return s->input[s->inputPos++];
}

// n is at most 24.
inline uint32_t getBits(AcmStream* s, int n)
{
    // New bytes go in above the bits already held. With n at most 24, a byte is added only while
    // 23 bits or fewer are held, so at most 31 are in use and none is shifted out. The first byte
    // of a field is its lowest: 0x97, 0x28, 0x03 read as 24 bits give 0x032897.
    while (s->bitCount < n) {
        s->bits |= static_cast<uint32_t>(nextByte(s)) << s->bitCount;
        s->bitCount += 8;
    }
    const uint32_t v = s->bits & ((1u << n) - 1u);
    s->bits >>= n;
    s->bitCount -= n;
    return v;
}

// index may run from -32768 to 32767, which is the reach of the widest routine in fillColumn.
inline int32_t amp(const AcmStream* s, int index)
{
    return s->ampZero[index];
}

// Fills column c with routine k; false for a routine that does not exist.
bool fillColumn(AcmStream* s, int c, int k)
{
    // The block is stored row by row, so one column's values lie C apart. A routine stops at
    // exactly R values: what a group holds beyond the last row is dropped, and the next column
    // starts at the following bit.
    const int C = s->columns;
    const int R = s->rows;
    int32_t* col = s->block + c;
    int r = 0;
    auto put = [&](int32_t v) {
        col[r * C] = v;
        ++r;
    };
    switch (k) {
    case 0:
        while (r < R) {
            put(0);
        }
        return true;
    case 17:
        // Prefix codes: 0 gives two zeros, 10 gives one, and 11 plus a sign bit gives amplitude 1
        // or -1. The inner row check keeps the second zero from landing past the column's end.
        while (r < R) {
            if (getBits(s, 1) == 0) {
                put(0);
                if (r < R) {
                    put(0);
                }
            } else if (getBits(s, 1) == 0) {
                put(0);
            } else {
                put(amp(s, getBits(s, 1) != 0 ? 1 : -1));
            }
        }
        return true;
    case 18:
        while (r < R) {
            if (getBits(s, 1) == 0) {
                put(0);
            } else {
                put(amp(s, getBits(s, 1) != 0 ? 1 : -1));
            }
        }
        return true;
    case 19:
        while (r < R) {
            // Digits 0 to 2 become amplitudes -1 to 1, so code 14 gives 1, 0, 0. Codes 27 to 31
            // have zero digits and give -1 three times.
            const uint8_t* d = kTables.three[getBits(s, 5)];
            for (int i = 0; i < 3 && r < R; ++i) {
                put(amp(s, d[i] - 1));
            }
        }
        return true;
    case 20:
        while (r < R) {
            if (getBits(s, 1) == 0) {
                put(0);
                if (r < R) {
                    put(0);
                }
            } else if (getBits(s, 1) == 0) {
                put(0);
            } else {
                // The bit read last picks the sign: b3 b2 of 00, 01, 10 and 11 give -2, -1, 1 and
                // 2.
                const uint32_t b2 = getBits(s, 1);
                const uint32_t b3 = getBits(s, 1);
                put(amp(s, b3 != 0 ? (b2 != 0 ? 2 : 1) : (b2 != 0 ? -1 : -2)));
            }
        }
        return true;
    case 21:
        while (r < R) {
            if (getBits(s, 1) == 0) {
                put(0);
            } else {
                const uint32_t b1 = getBits(s, 1);
                const uint32_t b2 = getBits(s, 1);
                put(amp(s, b2 != 0 ? (b1 != 0 ? 2 : 1) : (b1 != 0 ? -1 : -2)));
            }
        }
        return true;
    case 22:
        while (r < R) {
            // Code 86 has the digits 1, 2, 3 and gives amplitudes -1, 0, 1.
            const uint8_t* d = kTables.five[getBits(s, 7)];
            for (int i = 0; i < 3 && r < R; ++i) {
                put(amp(s, d[i] - 2));
            }
        }
        return true;
    case 23:
        while (r < R) {
            if (getBits(s, 1) == 0) {
                put(0);
                if (r < R) {
                    put(0);
                }
            } else if (getBits(s, 1) == 0) {
                put(0);
            } else if (getBits(s, 1) == 0) {
                put(amp(s, getBits(s, 1) != 0 ? 1 : -1));
            } else {
                const uint32_t b3 = getBits(s, 1);
                const uint32_t b4 = getBits(s, 1);
                // Zero and plus or minus 1 have shorter codes above, so these two bits choose only
                // among the outer levels: b3 = 1 with b4 = 0 is index 1, amplitude -2.
                static constexpr int kByBits[4] = {-3, -2, 2, 3};
                put(amp(s, kByBits[b4 * 2 + b3]));
            }
        }
        return true;
    case 24:
        while (r < R) {
            if (getBits(s, 1) == 0) {
                put(0);
            } else if (getBits(s, 1) == 0) {
                put(amp(s, getBits(s, 1) != 0 ? 1 : -1));
            } else {
                const uint32_t b2 = getBits(s, 1);
                const uint32_t b3 = getBits(s, 1);
                static constexpr int kByBits[4] = {-3, -2, 2, 3};
                put(amp(s, kByBits[b3 * 2 + b2]));
            }
        }
        return true;
    case 26:
        while (r < R) {
            if (getBits(s, 1) == 0) {
                put(0);
                if (r < R) {
                    put(0);
                }
            } else if (getBits(s, 1) == 0) {
                put(0);
            } else {
                // Three bits cover -4 to 4 without zero, which has its own codes: b2 = 1 and b3 =
                // 0 give 2 when b4 is 1, and -3 when it is 0.
                const int b2 = static_cast<int>(getBits(s, 1));
                const int b3 = static_cast<int>(getBits(s, 1));
                const int b4 = static_cast<int>(getBits(s, 1));
                put(amp(s, b4 != 0 ? 1 + b2 + 2 * b3 : -4 + b2 + 2 * b3));
            }
        }
        return true;
    case 27:
        while (r < R) {
            if (getBits(s, 1) == 0) {
                put(0);
            } else {
                const int b1 = static_cast<int>(getBits(s, 1));
                const int b2 = static_cast<int>(getBits(s, 1));
                const int b3 = static_cast<int>(getBits(s, 1));
                put(amp(s, b3 != 0 ? 1 + b1 + 2 * b2 : -4 + b1 + 2 * b2));
            }
        }
        return true;
    case 29:
        while (r < R) {
            // Digits 0 to 10 become -5 to 5: code 100 is 1 + 9 x 11 and gives -4, then 4.
            const uint8_t* d = kTables.eleven[getBits(s, 7)];
            put(amp(s, d[0] - 5));
            if (r < R) {
                put(amp(s, d[1] - 5));
            }
        }
        return true;
    default:
        break;
    }
    if (k >= 3 && k <= 16) {
        // Plain k-bit numbers moved to straddle zero: k = 3 covers -4 to 3, and k = 16 covers
        // -32768 to 32767, exactly the extent of the amplitude table.
        const int bias = 1 << (k - 1);
        while (r < R) {
            put(amp(s, static_cast<int>(getBits(s, k)) - bias));
        }
        return true;
    }
    // Reached for k of 1, 2, 25, 28, 30 and 31, with nothing written to the column.
    return false;
}

// One column of a filter stage: `count` values `stride` apart, taken in pairs.
template <typename State>
inline void filterColumn(int32_t* x, int count, int stride, State* state)
{
    // The state is the previous pair as it was before filtering, so both inputs are read before
    // either is overwritten. From state 0, 0 the pair 4, 1 becomes 4, 7 and leaves 4, 1 as state;
    // a following pair 2, 3 becomes 4 + 2 + 2 = 8 and 4 - 1 - 3 = 0.
    int32_t p0 = state[0];
    int32_t p1 = state[1];
    for (int k = 0; k + 1 < count; k += 2) {
        const int32_t x0 = x[k * stride];
        const int32_t x1 = x[(k + 1) * stride];
        // Wrapping arithmetic: hostile input may overflow, and must not be undefined.
        const uint32_t u0 = static_cast<uint32_t>(x0);
        const uint32_t q0 = static_cast<uint32_t>(p0);
        const uint32_t q1 = static_cast<uint32_t>(p1);
        x[k * stride] = static_cast<int32_t>(q0 + 2u * q1 + u0);
        x[(k + 1) * stride] = static_cast<int32_t>(2u * u0 - q1 - static_cast<uint32_t>(x1));
        p0 = x0;
        p1 = x1;
    }
    // Narrowing to 16 bits loses nothing in the first stage, whose inputs are zeros or entries of
    // the 16-bit amplitude table.
    state[0] = static_cast<State>(p0);
    state[1] = static_cast<State>(p1);
}

void inverseTransform(AcmStream* s)
{
    const int C = s->columns;
    const int half = C / 2;
    // Each group of rows passes through all stages before the next group starts. The state carries
    // over between groups, so they must run in row order, and the split does not change the
    // result. With 40 rows and subRows 14 the groups are 14, 14 and 12 rows.
    for (int row = 0; row < s->rows; row += s->subRows) {
        const int h = s->rows - row < s->subRows ? s->rows - row : s->subRows;
        int32_t* sub = s->block + row * C;
        for (int j = 0; j < half; ++j) {
            filterColumn(sub + j, 2 * h, half, s->state16 + 2 * j);
        }
        for (int k = 0; k < 2 * h; ++k) {
            // Has to come between the first stage and the later ones: they carry the added one
            // onward, while the state saved by the first stage is free of it.
            sub[k * half] = static_cast<int32_t>(static_cast<uint32_t>(sub[k * half]) + 1u);
        }
        int32_t* state = s->state32;
        // The stride halves as the columns grow longer. For C = 8 the stages use w = 2 and w = 1
        // and take 4 + 2 state values; in general they need C - 2, which fits the C allocated. For
        // C = 2 the loop does not run.
        for (int w = C / 4; w >= 1; w /= 2) {
            const int count = h * C / w;
            for (int j = 0; j < w; ++j) {
                filterColumn(sub + j, count, w, state + 2 * j);
            }
            state += 2 * w;
        }
    }
}

bool decodeBlock(AcmStream* s)
{
    const int p = static_cast<int>(getBits(s, 4));
    const int v = static_cast<int>(getBits(s, 16));
    // 16-bit products, as the table holds them.
    const int top = 1 << p;
    // Only indices -top to top - 1 are set; the rest keep what earlier blocks left, or zero. With
    // p = 2 and v = 100 the entries run from -400 to 300. top is at most 32768, so the largest
    // product still fits an int.
    for (int j = 0; j < top; ++j) {
        s->ampZero[j] = static_cast<int16_t>(j * v);
    }
    for (int j = 1; j <= top && j <= 32768; ++j) {
        s->ampZero[-j] = static_cast<int16_t>(-j * v);
    }
    // Each column has its own 5-bit routine number in front of its codes, so one unknown number
    // ends the block: where the next column starts cannot be found.
    for (int c = 0; c < s->columns; ++c) {
        if (!fillColumn(s, c, static_cast<int>(getBits(s, 5)))) {
            return false;
        }
    }
    if (s->levels > 0) {
        inverseTransform(s);
    }
    return true;
}

void freeStream(AcmStream* s)
{
    // Also serves a half-built stream: pointers not yet set are null from calloc, and free accepts
    // null.
    if (s != nullptr) {
        std::free(s->block);
        std::free(s->state16);
        std::free(s->state32);
        std::free(s->amp);
        std::free(s);
    }
}

}  // namespace

AcmStream* acmDecoderOpen(AcmReadCallback read, void* source, int* channels, int* rate, int32_t* samples)
{
    int dummyChannels = 0;
    int dummyRate = 0;
    int32_t dummySamples = 0;
    channels = channels != nullptr ? channels : &dummyChannels;
    rate = rate != nullptr ? rate : &dummyRate;
    samples = samples != nullptr ? samples : &dummySamples;
    *channels = 0;
    *rate = 0;
    *samples = 0;
    if (read == nullptr) {
        return nullptr;
    }
    auto* s = static_cast<AcmStream*>(std::calloc(1, sizeof(AcmStream)));
    if (s == nullptr) {
        return nullptr;
    }
    s->read = read;
    s->source = source;
    const uint32_t id = getBits(s, 24);
    const uint32_t version = getBits(s, 8);
    const uint32_t count = getBits(s, 16) | (getBits(s, 16) << 16);
    const int ch = static_cast<int>(getBits(s, 16));
    const int hz = static_cast<int>(getBits(s, 16));
    s->levels = static_cast<int>(getBits(s, 4));
    s->rows = static_cast<int>(getBits(s, 12));
    s->columns = 1 << s->levels;
    // At most 32768 x 4095, which fits an int, so the limit can be tested after multiplying.
    s->blockValues = s->columns * s->rows;
    // No rows would make empty blocks that never use up the samples.
    if (id != kAcmIdentifier || version != kAcmVersion || s->rows == 0 || s->blockValues > kAcmMaxBlockValues ||
        count > kMaxSamples) {
        freeStream(s);
        return nullptr;
    }
    // Keeps a group near 2048 values, less two rows: 128 columns give 16 - 2 = 14 rows. From 1024
    // columns up the formula falls to zero or below, and one row is used.
    s->subRows = 2048 / s->columns - 2 > 1 ? 2048 / s->columns - 2 : 1;
    // Left uncleared because fillColumn writes every position before the filter or the reader
    // looks at it.
    s->block = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(s->blockValues)));
    s->amp = static_cast<int16_t*>(std::calloc(kAmpEntries, sizeof(int16_t)));
    // A single column needs no filtering, so null state is normal when levels is 0. Otherwise the
    // history has to start at zero.
    if (s->levels > 0) {
        s->state16 = static_cast<int16_t*>(std::calloc(static_cast<size_t>(s->columns), sizeof(int16_t)));
        s->state32 = static_cast<int32_t*>(std::calloc(static_cast<size_t>(s->columns), sizeof(int32_t)));
    }
    if (s->block == nullptr || s->amp == nullptr ||
        (s->levels > 0 && (s->state16 == nullptr || s->state32 == nullptr))) {
        freeStream(s);
        return nullptr;
    }
    s->ampZero = s->amp + 32768;
    s->channels = ch;
    s->rate = hz;
    s->remaining = count;
    *channels = ch;
    *rate = hz;
    *samples = static_cast<int32_t>(count);
    return s;
}

int32_t acmDecoderRead(AcmStream* s, void* buffer, int32_t bytes)
{
    if (s == nullptr || buffer == nullptr || bytes <= 0) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    // An odd byte count is rounded down to whole samples.
    int32_t wanted = bytes / 2;
    int32_t written = 0;
    while (wanted > 0) {
        if (s->valuesLeft == 0) {
            // A failed block leaves remaining and valuesLeft unchanged, and the samples already
            // copied by this call are still returned.
            if (s->remaining == 0 || !decodeBlock(s)) {
                break;
            }
            const uint32_t n = s->remaining < static_cast<uint32_t>(s->blockValues)
                                   ? s->remaining
                                   : static_cast<uint32_t>(s->blockValues);
            // The last block is decoded whole, but only the samples still due are offered from it.
            s->remaining -= n;
            s->valuesLeft = static_cast<int>(n);
            s->readPos = 0;
        }
        // A request may span blocks: with 300 values left and 500 wanted, this pass copies 300 and
        // the next decodes a block and copies 200.
        const int n = s->valuesLeft < wanted ? s->valuesLeft : wanted;
        const int32_t* from = s->block + s->readPos;
        for (int i = 0; i < n; ++i) {
            // Divides by the column count, rounding down, so -5 at one level becomes -3; the cast
            // keeps the low 16 bits.
            const int16_t v = static_cast<int16_t>(from[i] >> s->levels);
            // Copied bytewise because the caller's buffer need not be aligned for 16-bit values.
            std::memcpy(out + 2 * static_cast<size_t>(written + i), &v, 2);
        }
        s->readPos += n;
        s->valuesLeft -= n;
        written += n;
        wanted -= n;
    }
    return written * 2;
}

void acmDecoderClose(AcmStream* stream)
{
    freeStream(stream);
}
