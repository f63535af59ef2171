// Compressed-audio (".acm") encoder shared by the acmwrite tool, the tests and the benchmarks:
// 16-bit samples in, the stream the decoder in acm/ reads out. With L = 0 the samples are the
// block values and decode exactly; with L > 0 the encoder inverts the decoder's filters, and the
// rounded coefficients decode to within a few steps of the samples. Each column is written with
// the fill routine that takes the fewest bits. No amplitude scaling (V = 1).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "acm/acm_decoder.h"

namespace acmw {

// Fields least significant bit first, as the decoder reads them.
class BitWriter {
public:
    void put(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i) {
            m_acc |= ((value >> i) & 1u) << m_count;
            if (++m_count == 8) {
                m_bytes.push_back(static_cast<uint8_t>(m_acc));
                m_acc = 0;
                m_count = 0;
            }
        }
    }
    std::vector<uint8_t> finish()
    {
        if (m_count > 0) {
            m_bytes.push_back(static_cast<uint8_t>(m_acc));
            m_acc = 0;
            m_count = 0;
        }
        return m_bytes;
    }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_acc = 0;
    int m_count = 0;
};

inline void putHeader(BitWriter& w, uint32_t samples, int channels, int rate, int levels, int rows)
{
    w.put(kAcmIdentifier, 24);
    w.put(kAcmVersion, 8);
    w.put(samples & 0xFFFFu, 16);
    w.put(samples >> 16, 16);
    w.put(static_cast<uint32_t>(channels), 16);
    w.put(static_cast<uint32_t>(rate), 16);
    w.put(static_cast<uint32_t>(levels), 4);
    w.put(static_cast<uint32_t>(rows), 12);
}

// Bits a fill routine takes for a column, or -1 when it cannot hold the values.
inline long routineCost(int k, const int32_t* v, int rows)
{
    int32_t lo = 0;
    int32_t hi = 0;
    for (int r = 0; r < rows; ++r) {
        lo = std::min(lo, v[r]);
        hi = std::max(hi, v[r]);
    }
    const auto within = [&](int32_t limit) { return lo >= -limit && hi <= limit; };
    // Paired routines: two zero rows in one bit, one zero in two, else `one` bits for the value.
    const auto paired = [&](auto one) {
        long bits = 0;
        for (int r = 0; r < rows;) {
            if (v[r] == 0 && (r + 1 == rows || v[r + 1] == 0)) {
                bits += 1;
                r += 2;
            } else {
                bits += v[r] == 0 ? 2 : one(v[r]);
                r += 1;
            }
        }
        return bits;
    };
    const auto each = [&](auto one) {
        long bits = 0;
        for (int r = 0; r < rows; ++r) {
            bits += v[r] == 0 ? 1 : one(v[r]);
        }
        return bits;
    };
    switch (k) {
    case 0:
        return lo == 0 && hi == 0 ? 0 : -1;
    case 17:
        return within(1) ? paired([](int32_t) { return 3L; }) : -1;
    case 18:
        return within(1) ? each([](int32_t) { return 2L; }) : -1;
    case 19:
        return within(1) ? (rows + 2) / 3 * 5L : -1;
    case 20:
        return within(2) ? paired([](int32_t) { return 4L; }) : -1;
    case 21:
        return within(2) ? each([](int32_t) { return 3L; }) : -1;
    case 22:
        return within(2) ? (rows + 2) / 3 * 7L : -1;
    case 23:
        return within(3) ? paired([](int32_t x) { return x == 1 || x == -1 ? 4L : 5L; }) : -1;
    case 24:
        return within(3) ? each([](int32_t x) { return x == 1 || x == -1 ? 3L : 4L; }) : -1;
    case 26:
        return within(4) ? paired([](int32_t) { return 5L; }) : -1;
    case 27:
        return within(4) ? each([](int32_t) { return 4L; }) : -1;
    case 29:
        return within(5) ? (rows + 1) / 2 * 7L : -1;
    default:
        break;
    }
    if (k >= 3 && k <= 16) {
        const int32_t bias = 1 << (k - 1);
        return lo >= -bias && hi <= bias - 1 ? static_cast<long>(rows) * k : -1;
    }
    return -1;
}

// Writes a column with routine k (which must hold its values).
inline void writeColumn(BitWriter& w, int k, const int32_t* v, int rows)
{
    const auto pairedZeros = [&](int& r) {
        if (v[r] == 0 && (r + 1 == rows || v[r + 1] == 0)) {
            w.put(0, 1);
            r += 2;
            return true;
        }
        if (v[r] == 0) {
            w.put(1, 1);
            w.put(0, 1);
            r += 1;
            return true;
        }
        w.put(1, 1);
        w.put(1, 1);
        return false;
    };
    const auto bit = [&](bool b) { w.put(b ? 1u : 0u, 1); };
    switch (k) {
    case 0:
        return;
    case 17:
        for (int r = 0; r < rows;) {
            if (!pairedZeros(r)) {
                bit(v[r++] > 0);
            }
        }
        return;
    case 18:
        for (int r = 0; r < rows; ++r) {
            bit(v[r] != 0);
            if (v[r] != 0) {
                bit(v[r] > 0);
            }
        }
        return;
    case 19:
    case 22:
        for (int r = 0; r < rows; r += 3) {
            const int base = k == 19 ? 3 : 5;
            const int offset = k == 19 ? 1 : 2;
            uint32_t code = 0;
            for (int i = 2; i >= 0; --i) {
                code =
                    code * static_cast<uint32_t>(base) + static_cast<uint32_t>((r + i < rows ? v[r + i] : 0) + offset);
            }
            w.put(code, k == 19 ? 5 : 7);
        }
        return;
    case 20:
        for (int r = 0; r < rows;) {
            if (!pairedZeros(r)) {
                const int32_t x = v[r++];
                bit(x == 2 || x == -1);  // b2
                bit(x > 0);              // b3
            }
        }
        return;
    case 21:
        for (int r = 0; r < rows; ++r) {
            bit(v[r] != 0);
            if (v[r] != 0) {
                bit(v[r] == 2 || v[r] == -1);  // b1
                bit(v[r] > 0);                 // b2
            }
        }
        return;
    case 23:
        for (int r = 0; r < rows;) {
            if (!pairedZeros(r)) {
                const int32_t x = v[r++];
                if (x == 1 || x == -1) {
                    bit(false);
                    bit(x > 0);
                } else {
                    bit(true);
                    bit(x == -2 || x == 3);  // b3
                    bit(x > 0);              // b4
                }
            }
        }
        return;
    case 24:
        for (int r = 0; r < rows; ++r) {
            const int32_t x = v[r];
            bit(x != 0);
            if (x == 0) {
                continue;
            }
            if (x == 1 || x == -1) {
                bit(false);
                bit(x > 0);
            } else {
                bit(true);
                bit(x == -2 || x == 3);  // b2
                bit(x > 0);              // b3
            }
        }
        return;
    case 26:
        for (int r = 0; r < rows;) {
            if (!pairedZeros(r)) {
                const int32_t x = v[r++];
                const int32_t rest = x > 0 ? x - 1 : x + 4;
                bit((rest & 1) != 0);
                bit((rest & 2) != 0);
                bit(x > 0);
            }
        }
        return;
    case 27:
        for (int r = 0; r < rows; ++r) {
            const int32_t x = v[r];
            bit(x != 0);
            if (x != 0) {
                const int32_t rest = x > 0 ? x - 1 : x + 4;
                bit((rest & 1) != 0);
                bit((rest & 2) != 0);
                bit(x > 0);
            }
        }
        return;
    case 29:
        for (int r = 0; r < rows; r += 2) {
            const int32_t second = r + 1 < rows ? v[r + 1] : 0;
            w.put(static_cast<uint32_t>((v[r] + 5) + 11 * (second + 5)), 7);
        }
        return;
    default:
        break;
    }
    const int32_t bias = 1 << (k - 1);
    for (int r = 0; r < rows; ++r) {
        w.put(static_cast<uint32_t>(v[r] + bias), k);
    }
}

constexpr int kRoutines[] = {0, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 29, 3,
                             4, 5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16};

// The cheapest routine for a column.
inline int chooseRoutine(const int32_t* v, int rows)
{
    int best = 16;
    long bestCost = -1;
    for (int k : kRoutines) {
        const long cost = routineCost(k, v, rows);
        if (cost >= 0 && (bestCost < 0 || cost < bestCost)) {
            best = k;
            bestCost = cost;
        }
    }
    return best;
}

// One filter stage backwards over the whole signal: its columns (every w-th value from j) run on
// through all blocks, as the decoder's filter state carries them. The decoder's filter makes
// y0 = p0 + 2 p1 + x0 and y1 = 2 x0 - p1 - x1 from each input pair x and the pair p before it;
// undoing that pair by pair diverges, so the inputs come from the stable two-sided inverse:
// X = -adj(H) Y / (1 + 6/z + 1/z^2), the denominator split into a forward pass and a backward one.
inline void invertStage(std::vector<double>& v, size_t w)
{
    const double a = -3.0 + std::sqrt(8.0);  // stable forward
    const double b = -3.0 - std::sqrt(8.0);  // stable backward
    constexpr size_t kTail = 64;             // pairs past the end, where the backward pass settles
    const size_t pairs = v.size() / w / 2;
    const size_t total = pairs + kTail;
    std::vector<double> r0(total, 0.0);
    std::vector<double> r1(total, 0.0);
    for (size_t j = 0; j < w; ++j) {
        double prevY0 = 0.0;
        double prevY1 = 0.0;
        for (size_t k = 0; k < total; ++k) {
            const double y0 = k < pairs ? v[j + 2 * k * w] : 0.0;
            const double y1 = k < pairs ? v[j + (2 * k + 1) * w] : 0.0;
            r0[k] = y0 + prevY0 + 2.0 * prevY1;
            r1[k] = 2.0 * y0 - y1 - prevY1;
            prevY0 = y0;
            prevY1 = y1;
        }
        for (std::vector<double>* r : {&r0, &r1}) {
            std::vector<double>& q = *r;
            for (size_t k = 1; k < total; ++k) {
                q[k] += a * q[k - 1];
            }
            double x = 0.0;
            for (size_t k = total; k-- > 1;) {
                const double before = (x - q[k]) / b;
                q[k] = x;
                x = before;
            }
            q[0] = x;
        }
        for (size_t k = 0; k < pairs; ++k) {
            v[j + 2 * k * w] = r0[k];
            v[j + (2 * k + 1) * w] = r1[k];
        }
    }
}

// The coefficients whose decoding gives (nearly) the wanted values. Rounding the coefficients
// leaves an error the decoder's filters spread over a few values; the wanted values sit in the
// middle of what the final shift maps to each sample, so most of it vanishes. Returns how many
// coefficients were held to 16 bits.
inline int analyse(std::vector<int32_t>& values, int levels)
{
    const size_t C = size_t{1} << levels;
    std::vector<double> v(values.begin(), values.end());
    for (size_t w = 1; w <= C / 4; w *= 2) {
        invertStage(v, w);
    }
    for (size_t i = 0; i < v.size(); i += C / 2) {
        v[i] -= 1.0;
    }
    invertStage(v, C / 2);
    int clipped = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const double x = std::nearbyint(v[i]);
        if (x < -32768.0 || x > 32767.0) {
            ++clipped;
        }
        values[i] = static_cast<int32_t>(std::fmax(-32768.0, std::fmin(32767.0, x)));
    }
    return clipped;
}

struct Encoded {
    std::vector<uint8_t> bytes;
    int clipped = 0;          // coefficients held to 16 bits (0: decoding is exact)
    int routineUse[32] = {};  // columns written with each routine
};

// Rows per block when the caller has no preference: blocks of about 4096 values.
inline int defaultRows(int levels)
{
    return std::max(1, std::min(4095, 4096 >> levels));
}

// samples: interleaved 16-bit values over all channels.
inline Encoded encode(const std::vector<int16_t>& samples, int channels, int rate, int levels, int rows)
{
    Encoded result;
    BitWriter w;
    const int C = 1 << levels;
    putHeader(w, static_cast<uint32_t>(samples.size()), channels, rate, levels, rows);
    // The wanted decoder output of every block, then (L > 0) the coefficients giving it.
    const size_t blockValues = static_cast<size_t>(C * rows);
    const size_t blocks = (samples.size() + blockValues - 1) / blockValues;
    std::vector<int32_t> all(blocks * blockValues, levels > 0 ? 1 << (levels - 1) : 0);
    for (size_t i = 0; i < samples.size(); ++i) {
        all[i] =
            static_cast<int32_t>(static_cast<uint32_t>(samples[i]) << levels) + (levels > 0 ? 1 << (levels - 1) : 0);
    }
    if (levels > 0) {
        result.clipped = analyse(all, levels);
    }
    std::vector<int32_t> block(blockValues);
    std::vector<int32_t> column(static_cast<size_t>(rows));
    for (size_t start = 0; start < all.size(); start += blockValues) {
        std::copy(all.begin() + static_cast<std::ptrdiff_t>(start),
                  all.begin() + static_cast<std::ptrdiff_t>(start + blockValues), block.begin());
        int32_t lo = 0;
        int32_t hi = 0;
        for (int32_t v : block) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // The amplitude table must reach every value: 0..2^P - 1 and -1..-2^P.
        int p = 0;
        while (p < 15 && ((1 << p) - 1 < hi || (1 << p) < -lo)) {
            ++p;
        }
        w.put(static_cast<uint32_t>(p), 4);
        w.put(1, 16);
        for (int c = 0; c < C; ++c) {
            for (int r = 0; r < rows; ++r) {
                column[static_cast<size_t>(r)] = block[static_cast<size_t>(r * C + c)];
            }
            const int k = chooseRoutine(column.data(), rows);
            ++result.routineUse[k];
            w.put(static_cast<uint32_t>(k), 5);
            writeColumn(w, k, column.data(), rows);
        }
    }
    result.bytes = w.finish();
    return result;
}

}  // namespace acmw
