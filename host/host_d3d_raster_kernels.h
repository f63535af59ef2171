// The span loops and triangle set-up of the software rasteriser, one instantiation per
// combination of states. Included by the rasteriser's translation units only: each builds the
// table of every kind for one instruction set.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/host_d3d_raster.h"

namespace raster_kernels {

enum : unsigned {
    kTex = 1,
    kGouraud = 2,
    kBlend = 4,
    kAlphaTest = 8,
    kFog = 16,
    kZTest = 32,
    kZWrite = 64,
    kKindCount = 128,
};

constexpr int kChunk = 32;
// The pixels a textured span shades in one go: whole runs of kChunk.
constexpr int kBlock = 8 * kChunk;

struct Span {
    uint32_t z;
    uint32_t dz;
    int32_t r, g, b, a, f;
    int32_t dr, dg, db, da, df;
    float uw, vw, w;
    float duw, dvw, dw;
};

struct SpanConst {
    const uint32_t* texels;
    int32_t ushift;
    int32_t umask;
    int32_t vmask;
    uint32_t fog_r, fog_g, fog_b;
    uint32_t z_bias;
    uint32_t alpha_lo, alpha_hi, alpha_invert;
    // Texture filtering: linear is what the spans sample with (true: between the four nearest
    // texels); a triangle takes linear_min where its texels are smaller than its pixels, else
    // linear_mag. weighted: the texture has alpha, and a blend of texels weights each colour
    // by its alpha, so that transparent texels lend no colour to their neighbours.
    bool linear;
    bool linear_mag;
    bool linear_min;
    bool weighted;
};

// What every triangle of one draw shares: the target, the states and the values the spans and
// the set-up derive from them, worked out once per draw rather than once per triangle.
struct TriangleContext {
    RasterTarget target;
    const RasterSetup* setup;
    SpanConst k;
    // How far inside their ranges a span's lanes must end for its steps to carry them there:
    // truncation costs under a unit per pixel, over at most the clip rectangle's width.
    float margin;
};

using TriangleFn = void (*)(const TriangleContext& c, const HostTLVertex& a, const HostTLVertex& b,
                            const HostTLVertex& c3);

inline uint16_t pack565(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

using V8u = uint32_t __attribute__((vector_size(32)));
using V8h = uint16_t __attribute__((vector_size(16)));
using V8i = int32_t __attribute__((vector_size(32)));
using V8f = float __attribute__((vector_size(32)));
using V16h = uint16_t __attribute__((vector_size(32)));
using V16s = int16_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline V8f select(V8i m, V8f a, V8f b)
{
    return m != 0 ? a : b;
}

// An all-ones lane where a comparison holds: scalar pixels and eight-lane runs alike.
[[gnu::always_inline]] inline uint32_t lane_mask(bool c)
{
    return 0u - static_cast<uint32_t>(c);
}

[[gnu::always_inline]] inline V8u lane_mask(V8i c)
{
    return reinterpret_cast<V8u>(c);
}

// The new value where a pixel passes, else the old one (one blend instruction for eight lanes).
[[gnu::always_inline]] inline uint32_t merge(uint32_t pass, uint32_t now, uint32_t old)
{
    return (now & pass) | (old & ~pass);
}

[[gnu::always_inline]] inline V8u merge(V8u pass, V8u now, V8u old)
{
    return reinterpret_cast<V8i>(pass) < 0 ? now : old;
}

// The type a product of colours (never over 255 x 256) is cast to: 16 bits for single pixels,
// which lets the vectoriser keep their arithmetic on 16-bit lanes; eight-lane runs keep theirs.
template <typename T>
using Narrow = std::conditional_t<std::is_same_v<T, uint32_t>, uint16_t, T>;

// One pixel of every kind, or eight at once (T a vector of 32-bit lanes), without branches so
// that the span loops vectorise: a failing pixel rewrites the old values through a mask. The
// colour arithmetic stays within 16 bits so that it vectorises on 16-bit lanes.
template <unsigned F, typename T>
[[gnu::always_inline]] inline void shade(const SpanConst& k, T& c, T& zb, T pass, T z, T r, T g, T b, T a, T f, T texel)
{
    const T zn = z >> 16;
    if constexpr ((F & kZTest) != 0) {
        if constexpr (std::is_same_v<T, uint32_t>) {
            pass &= lane_mask(zn + k.z_bias <= zb);
        } else {
            // Depths and the bias stay far below 2^31: a signed comparison does.
            pass &= ~lane_mask(reinterpret_cast<V8i>(zn + k.z_bias) > reinterpret_cast<V8i>(zb));
        }
    }
    T cr = r >> 16;
    T cg = g >> 16;
    T cb = b >> 16;
    T ca = a >> 16;
    if constexpr ((F & kTex) != 0) {
        cr = static_cast<Narrow<T>>(((texel >> 16) & 0xFF) * (cr + 1)) >> 8;
        cg = static_cast<Narrow<T>>(((texel >> 8) & 0xFF) * (cg + 1)) >> 8;
        cb = static_cast<Narrow<T>>((texel & 0xFF) * (cb + 1)) >> 8;
        ca = static_cast<Narrow<T>>((texel >> 24) * (ca + 1)) >> 8;
    }
    if constexpr ((F & kAlphaTest) != 0) {
        const T inside = lane_mask(ca >= k.alpha_lo) & lane_mask(ca <= k.alpha_hi);
        pass &= inside ^ (0u - k.alpha_invert);
    }
    if constexpr ((F & kFog) != 0) {
        T ff = f >> 16;
        ff += ff >> 7;
        cr = static_cast<Narrow<T>>(cr * ff + k.fog_r * (256 - ff)) >> 8;
        cg = static_cast<Narrow<T>>(cg * ff + k.fog_g * (256 - ff)) >> 8;
        cb = static_cast<Narrow<T>>(cb * ff + k.fog_b * (256 - ff)) >> 8;
    }
    if constexpr ((F & kBlend) != 0) {
        const T d = c;
        T dr = (d >> 11) << 3;
        T dg = ((d >> 5) & 0x3F) << 2;
        T db = (d & 0x1F) << 3;
        dr |= dr >> 5;
        dg |= dg >> 6;
        db |= db >> 5;
        const T aa = ca + (ca >> 7);
        cr = static_cast<Narrow<T>>(cr * aa + dr * (256 - aa)) >> 8;
        cg = static_cast<Narrow<T>>(cg * aa + dg * (256 - aa)) >> 8;
        cb = static_cast<Narrow<T>>(cb * aa + db * (256 - aa)) >> 8;
    }
    T out;
    if constexpr ((F & (kTex | kFog | kBlend)) == 0) {
        // The colours straight from their 16.16 lanes: the same bits as below, fewer steps.
        out = ((r >> 8) & 0xF800) | ((g >> 13) & 0x07E0) | (b >> 19);
    } else {
        out = ((cr & 0xF8) << 8) | ((cg & 0xFC) << 3) | (cb >> 3);
    }
    c = merge(pass, out, c);
    if constexpr ((F & kZWrite) != 0) {
        zb = merge(pass, zn, zb);
    }
}

// One pixel of a span in memory; zb is read and written only by kinds that use depth (it may
// be null for the rest).
template <unsigned F>
[[gnu::always_inline]] inline void shade_pixel(const SpanConst& k, uint16_t& c, uint16_t* zb, uint32_t z, int32_t r,
                                               int32_t g, int32_t b, int32_t a, int32_t f, uint32_t texel)
{
    constexpr bool kDepth = (F & (kZTest | kZWrite)) != 0;
    uint32_t cc = c;
    uint32_t zz = 0;
    if constexpr (kDepth) {
        zz = *zb;
    }
    shade<F, uint32_t>(k, cc, zz, 0xFFFFFFFFu, z, static_cast<uint32_t>(r), static_cast<uint32_t>(g),
                       static_cast<uint32_t>(b), static_cast<uint32_t>(a), static_cast<uint32_t>(f), texel);
    c = static_cast<uint16_t>(cc);
    if constexpr ((F & kZWrite) != 0) {
        *zb = static_cast<uint16_t>(zz);
    }
}

template <unsigned F>
inline uint16_t* depth_at(uint16_t* depth, int i)
{
    if constexpr ((F & (kZTest | kZWrite)) != 0) {
        return depth + i;
    } else {
        (void)i;
        return depth;
    }
}

// Decal and copy blends draw the texture's colour alone, whatever the corners' colours.
inline bool blend_takes_texture_alone(uint32_t blend)
{
    return blend == kTexBlendDecal || blend == kTexBlendCopy || blend == kTexBlendDecalAlpha;
}

// Texture coordinates in 16.16 stay within this much; a span reaching past it takes the clamped
// form.
constexpr float kTexLimit = 1073741824.0f;

[[gnu::always_inline]] inline int32_t truncate(float v)
{
    return static_cast<int32_t>(v);
}

[[gnu::always_inline]] inline V8i truncate(V8f v)
{
    return __builtin_convertvector(v, V8i);
}

// Whether a span's texture coordinates stay within 16.16 from its first pixel to its last pixel,
// `last` pixels on (or eight spans' at once). Along a span u and v are monotonic (w stays
// positive), so its two ends bound them.
template <typename T, typename S>
[[gnu::always_inline]] inline auto texture_in_range(T uw, T vw, T w, S duw, S dvw, S dw, T last)
{
    const T wl = w + dw * last;
    const T ul = (uw + duw * last) / wl * 65536.0f;
    const T vl = (vw + dvw * last) / wl * 65536.0f;
    const T u0 = uw / w * 65536.0f;
    const T v0 = vw / w * 65536.0f;
    auto within = [](T x) { return (x < kTexLimit) & (x > -kTexLimit); };
    return within(u0) & within(v0) & within(ul) & within(vl);
}

// The texture place of pixel fj of a run whose first pixel has u/w, v/w and 1/w as given (or of
// eight pixels at once), in texels in 16.16: perspective divided exactly. kClamp: the span
// reaches past what 16.16 holds.
template <typename I>
struct TexturePlace {
    I u, v;
};

template <bool kClamp, typename T>
[[gnu::always_inline]] inline auto texture_place(float uw0, float vw0, float w0, float duw, float dvw, float dw, T fj)
{
    const T inv = 65536.0f / (w0 + dw * fj);
    T u = (uw0 + duw * fj) * inv;
    T v = (vw0 + dvw * fj) * inv;
    if constexpr (kClamp) {
        const T lo = T{} - kTexLimit;
        const T hi = T{} + kTexLimit;
        u = u < lo ? lo : (hi < u ? hi : u);
        v = v < lo ? lo : (hi < v ? hi : v);
    }
    return TexturePlace<decltype(truncate(u))>{truncate(u), truncate(v)};
}

// The index of the texel a place falls in, wrapped to the texture.
template <bool kClamp, typename T>
[[gnu::always_inline]] inline auto texel_index(const SpanConst& k, float uw0, float vw0, float w0, float duw, float dvw,
                                               float dw, T fj)
{
    const auto p = texture_place<kClamp>(uw0, vw0, w0, duw, dvw, dw, fj);
    const auto iu = p.u >> 16;
    const auto iv = p.v >> 16;
    return ((iv & k.vmask) << k.ushift) | (iu & k.umask);
}

[[gnu::always_inline]] inline uint32_t unsigned_lanes(int32_t v)
{
    return static_cast<uint32_t>(v);
}

[[gnu::always_inline]] inline V8u unsigned_lanes(V8i v)
{
    return reinterpret_cast<V8u>(v);
}

[[gnu::always_inline]] inline float float_lanes(uint32_t v)
{
    return static_cast<float>(static_cast<int32_t>(v));
}

[[gnu::always_inline]] inline V8f float_lanes(V8u v)
{
    return __builtin_convertvector(reinterpret_cast<V8i>(v), V8f);
}

[[gnu::always_inline]] inline uint32_t gather(const uint32_t* tex, int32_t i)
{
    return tex[i];
}

[[gnu::always_inline]] inline V8u gather(const uint32_t* tex, V8i i)
{
    return V8u{tex[i[0]], tex[i[1]], tex[i[2]], tex[i[3]], tex[i[4]], tex[i[5]], tex[i[6]], tex[i[7]]};
}

// Where a pixel's (or eight pixels') four texels lie, and how near each is: the place taken
// half a texel back, as texel centres lie half a texel in; its eight-bit fractions in u and v;
// the indices of the texels at and after it in each direction, wrapped as texel_index() wraps.
// Places are clamped to what 16.16 holds, which changes none within it.
template <typename I>
struct TexelCorners {
    I i00, i01, i10, i11;
    I fu, fv;
};

template <typename T>
[[gnu::always_inline]] inline auto texel_corners(const SpanConst& k, float uw0, float vw0, float w0, float duw,
                                                 float dvw, float dw, T fj)
{
    const auto p = texture_place<true>(uw0, vw0, w0, duw, dvw, dw, fj);
    const auto u = p.u - 32768;
    const auto v = p.v - 32768;
    const auto iu = u >> 16;
    const auto iv = v >> 16;
    const auto x0 = iu & k.umask;
    const auto x1 = (iu + 1) & k.umask;
    const auto y0 = (iv & k.vmask) << k.ushift;
    const auto y1 = ((iv + 1) & k.vmask) << k.ushift;
    return TexelCorners<decltype(iu)>{y0 | x0, y0 | x1, y1 | x0, y1 | x1, (u >> 8) & 0xFF, (v >> 8) & 0xFF};
}

// Both 16-bit halves of each lane times a weight of at most 256, where neither product leaves
// its half: one 16-bit multiply of sixteen lanes for eight pixels.
[[gnu::always_inline]] inline uint32_t times_halves(uint32_t a, uint32_t w)
{
    return a * w;
}

[[gnu::always_inline]] inline V8u times_halves(V8u a, V8u w)
{
    return reinterpret_cast<V8u>(reinterpret_cast<V16h>(a) * reinterpret_cast<V16h>(w | (w << 16)));
}

// Four texels blended by their nearness (eight-bit fractions fu and fv of the way to the second
// in u and in v; the four weights sum to 256), one pixel or eight at once. Opaque texels blend
// each channel alone. kWeighted: each texel's colour counts in proportion to its weight times its
// alpha, so that a transparent texel lends its neighbours no colour; the alpha blends by the
// weights alone, so that an edge fades out smoothly. Where all four are transparent the colour is
// the first one's.
template <bool kWeighted, typename U>
[[gnu::always_inline]] inline U blend_texels(U t00, U t01, U t10, U t11, U fu, U fv)
{
    const U w11 = (fu * fv) >> 8;
    const U w01 = fu - w11;
    const U w10 = fv - w11;
    const U w00 = 256 - fu - fv + w11;
    if constexpr (!kWeighted) {
        // Red and blue, then alpha and green, two channels a lane: each half stays under 2^16.
        const U rb = times_halves(t00 & 0xFF00FF, w00) + times_halves(t01 & 0xFF00FF, w01) +
                     times_halves(t10 & 0xFF00FF, w10) + times_halves(t11 & 0xFF00FF, w11);
        const U ag = times_halves((t00 >> 8) & 0xFF00FF, w00) + times_halves((t01 >> 8) & 0xFF00FF, w01) +
                     times_halves((t10 >> 8) & 0xFF00FF, w10) + times_halves((t11 >> 8) & 0xFF00FF, w11);
        return ((rb >> 8) & 0xFF00FF) | (ag & 0xFF00FF00);
    } else {
        const U p00 = w00 * (t00 >> 24);
        const U p01 = w01 * (t01 >> 24);
        const U p10 = w10 * (t10 >> 24);
        const U p11 = w11 * (t11 >> 24);
        const U alpha = (p00 + p01 + p10 + p11) >> 8;
        // Weights of at most 255 in all: the sums of red and blue still share a lane.
        const U q00 = p00 >> 8;
        const U q01 = p01 >> 8;
        const U q10 = p10 >> 8;
        const U q11 = p11 >> 8;
        const U den = q00 + q01 + q10 + q11;
        const U rb = times_halves(t00 & 0xFF00FF, q00) + times_halves(t01 & 0xFF00FF, q01) +
                     times_halves(t10 & 0xFF00FF, q10) + times_halves(t11 & 0xFF00FF, q11);
        const U g = ((t00 >> 8) & 0xFF) * q00 + ((t01 >> 8) & 0xFF) * q01 + ((t10 >> 8) & 0xFF) * q10 +
                    ((t11 >> 8) & 0xFF) * q11;
        // Whole numbers under 2^24 divided in single precision: the quotient truncates exactly.
        const auto d = float_lanes(den > 0 ? den : U{} + 1);
        const U r = unsigned_lanes(truncate(float_lanes(rb >> 16) / d));
        const U gg = unsigned_lanes(truncate(float_lanes(g) / d));
        const U b = unsigned_lanes(truncate(float_lanes(rb & 0xFFFF) / d));
        const U colour = (r << 16) | (gg << 8) | b;
        return (alpha << 24) | (den > 0 ? colour : t00 & 0xFFFFFF);
    }
}

// The texel of pixel fj (or of eight pixels) blended from the four texels around its place.
template <bool kWeighted, typename T>
[[gnu::always_inline]] inline auto texel_linear(const SpanConst& k, float uw0, float vw0, float w0, float duw,
                                                float dvw, float dw, T fj)
{
    const auto c = texel_corners(k, uw0, vw0, w0, duw, dvw, dw, fj);
    const auto* tex = k.texels;
    return blend_texels<kWeighted>(gather(tex, c.i00), gather(tex, c.i01), gather(tex, c.i10), gather(tex, c.i11),
                                   unsigned_lanes(c.fu), unsigned_lanes(c.fv));
}

// The filtered texels of count pixels from the first of a run on, into out. Out of line, as
// the other linear passes below: once for every kind, not once in each.
template <bool kWeighted>
[[gnu::noinline]] void linear_texels(const SpanConst& k, float uw0, float vw0, float w0, float duw,
                                                 float dvw, float dw, int count, uint32_t* out)
{
    for (int j = 0; j < count; ++j) {
        out[j] = texel_linear<kWeighted>(k, uw0, vw0, w0, duw, dvw, dw, static_cast<float>(j));
    }
}

// A group of sixteen pixels keeps its 32-bit values in two eight-lane vectors: pixels 0-3 and
// 8-11 in the first, 4-7 and 12-15 in the second, the order in which taking the halves of both
// gives sixteen 16-bit lanes in pixel order with one step per 128-bit half.
constexpr V8u kGroupFirst = {0, 1, 2, 3, 8, 9, 10, 11};
constexpr V8u kGroupSecond = {4, 5, 6, 7, 12, 13, 14, 15};

// Where pixel p (0-15) of a group sits in the group's two vectors.
constexpr int group_slot(int p)
{
    return (p & 3) | ((p & 4) << 1) | ((p & 8) >> 1);
}

// The high (low) 16 bits of each 32-bit lane of a group's two vectors, in pixel order.
[[gnu::always_inline]] inline V16h high_halves(V8u first, V8u second)
{
    return __builtin_shufflevector(reinterpret_cast<V16h>(first), reinterpret_cast<V16h>(second), 1, 3, 5, 7, 17, 19,
                                   21, 23, 9, 11, 13, 15, 25, 27, 29, 31);
}

[[gnu::always_inline]] inline V16h low_halves(V8u first, V8u second)
{
    return __builtin_shufflevector(reinterpret_cast<V16h>(first), reinterpret_cast<V16h>(second), 0, 2, 4, 6, 16, 18,
                                   20, 22, 8, 10, 12, 14, 24, 26, 28, 30);
}

// A group's 32-bit values: its start's lanes, and the step from one group to the next.
struct GroupLanes {
    V8u first, second;
    uint32_t step;
    GroupLanes(uint32_t start, uint32_t d) : first(start + d * kGroupFirst), second(start + d * kGroupSecond), step(16 * d)
    {
    }
    void advance()
    {
        first += step;
        second += step;
    }
    V16h high() const { return high_halves(first, second); }
};

// Sixteen pixels of a textured kind that modulates the texture by the colour and neither fogs,
// blends nor tests alpha, on 16-bit lanes: the same arithmetic as shade() in 16 bits, where
// every product of a texel byte and a colour (at most 255 x 256) fits. texels holds the
// group's texels in its two vectors' order.
template <unsigned F>
[[gnu::always_inline]] inline void shade_group(uint16_t z_less, const GroupLanes& z, const GroupLanes& r,
                                               const GroupLanes& g, const GroupLanes& b, const uint32_t* texels,
                                               uint16_t* color, uint16_t* depth)
{
    V16h pass = ~V16h{};
    const V16h zn = z.high();
    V16h zb{};
    if constexpr ((F & (kZTest | kZWrite)) != 0) {
        std::memcpy(&zb, depth, sizeof zb);
    }
    if constexpr ((F & kZTest) != 0) {
        // zn + bias <= zb for a bias of 0 or 1 (z_less all ones), without leaving 16 bits.
        pass = reinterpret_cast<V16h>(zn <= zb) & ~(reinterpret_cast<V16h>(zn == zb) & z_less);
    }
    V8u t0;
    V8u t1;
    std::memcpy(&t0, texels, sizeof t0);
    std::memcpy(&t1, texels + 8, sizeof t1);
    const V16h ar = high_halves(t0, t1);
    const V16h gb = low_halves(t0, t1);
    // Each product is the channel times 256: its top bits are the channel's 565 bits.
    const V16h pr = (ar & 0xFF) * (r.high() + 1);
    const V16h pg = (gb >> 8) * (g.high() + 1);
    const V16h pb = (gb & 0xFF) * (b.high() + 1);
    const V16h out = (pr & 0xF800) | ((pg >> 5) & 0x07E0) | (pb >> 11);
    V16h c;
    std::memcpy(&c, color, sizeof c);
    c = reinterpret_cast<V16s>(pass) < 0 ? out : c;
    std::memcpy(color, &c, sizeof c);
    if constexpr ((F & kZWrite) != 0) {
        zb = reinterpret_cast<V16s>(pass) < 0 ? zn : zb;
        std::memcpy(depth, &zb, sizeof zb);
    }
}

// The filtered texels of pixels i to i + len of a span in the order of shade_group()'s groups,
// every run of kChunk from its own first pixel's coordinates as the texel addresses are found:
// the four texels' indices and the fractions eight at a time, then the texels one at a time,
// then the blends eight at a time.
template <bool kWeighted>
[[gnu::target("avx2"), gnu::noinline]] void linear_group_texels(const SpanConst& k, const Span& s, int i, int len,
                                                                uint32_t* texels)
{
    alignas(32) int32_t slots[4][kBlock];
    alignas(32) int32_t fractions[2][kBlock];
    alignas(32) uint32_t found[4][kBlock];
    for (int run = 0; run < len; run += kChunk) {
        const float fi = static_cast<float>(i + run);
        const float uw0 = s.uw + s.duw * fi;
        const float vw0 = s.vw + s.dvw * fi;
        const float w0 = s.w + s.dw * fi;
        for (int at = 0; at < kChunk; at += 8) {
            const V8u order = (at & 8) != 0 ? kGroupSecond : kGroupFirst;
            const V8f f = __builtin_convertvector(reinterpret_cast<V8i>(order) + (at & ~15), V8f);
            const auto c = texel_corners(k, uw0, vw0, w0, s.duw, s.dvw, s.dw, f);
            const int to = run + at;
            std::memcpy(slots[0] + to, &c.i00, sizeof c.i00);
            std::memcpy(slots[1] + to, &c.i01, sizeof c.i01);
            std::memcpy(slots[2] + to, &c.i10, sizeof c.i10);
            std::memcpy(slots[3] + to, &c.i11, sizeof c.i11);
            std::memcpy(fractions[0] + to, &c.fu, sizeof c.fu);
            std::memcpy(fractions[1] + to, &c.fv, sizeof c.fv);
        }
    }
    const int groups = (len + 15) & ~15;
    const uint32_t* tex = k.texels;
    for (int q = 0; q < 4; ++q) {
        for (int j = 0; j < groups; ++j) {
            found[q][j] = tex[slots[q][j]];
        }
    }
    for (int j = 0; j < groups; j += 8) {
        V8u t[4];
        V8u f[2];
        for (int q = 0; q < 4; ++q) {
            std::memcpy(&t[q], found[q] + j, sizeof t[q]);
        }
        std::memcpy(&f[0], fractions[0] + j, sizeof f[0]);
        std::memcpy(&f[1], fractions[1] + j, sizeof f[1]);
        const V8u out = blend_texels<kWeighted>(t[0], t[1], t[2], t[3], f[0], f[1]);
        std::memcpy(texels + j, &out, sizeof out);
    }
}

// linear_texels() eight pixels at a time, on AVX2: the last eight may reach up to seven pixels
// past count, within the run of kChunk that out starts.
template <bool kWeighted>
[[gnu::target("avx2"), gnu::noinline]] void linear_texels_avx2(const SpanConst& k, float uw0, float vw0, float w0,
                                                               float duw, float dvw, float dw, int count,
                                                               uint32_t* out)
{
    const V8f lanes = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int j = 0; j < count; j += 8) {
        const V8u t = texel_linear<kWeighted>(k, uw0, vw0, w0, duw, dvw, dw, lanes + static_cast<float>(j));
        std::memcpy(out + j, &t, sizeof t);
    }
}

// kWide: on AVX2, textured kinds that shade_group() covers shade sixteen pixels at a time.
template <unsigned F, bool kWide = false>
[[gnu::always_inline]] inline void span_loop(const SpanConst& k, const Span& s, int n, uint16_t* color, uint16_t* depth)
{
    uint32_t z = s.z;
    int32_t r = s.r;
    int32_t g = s.g;
    int32_t b = s.b;
    int32_t a = s.a;
    int32_t f = s.f;
    // One pixel on along the span.
    auto advance = [&] {
        z += s.dz;
        if constexpr ((F & kGouraud) != 0) {
            r += s.dr;
            g += s.dg;
            b += s.db;
            a += s.da;
        }
        if constexpr ((F & kFog) != 0) {
            f += s.df;
        }
    };
    if constexpr ((F & kTex) == 0) {
        if constexpr ((F & (kGouraud | kFog | kBlend | kAlphaTest | kZTest | kZWrite)) == 0) {
            std::fill_n(color, n,
                        pack565(static_cast<uint32_t>(r) >> 16, static_cast<uint32_t>(g) >> 16,
                                static_cast<uint32_t>(b) >> 16));
            return;
        }
        for (int i = 0; i < n; ++i) {
            shade_pixel<F>(k, color[i], depth_at<F>(depth, i), z, r, g, b, a, f, 0);
            advance();
        }
    } else {
        // Per block of pixels: texel addresses (vectorised, one division per pixel for exact
        // perspective; each run of kChunk pixels from its own first pixel's coordinates), then
        // the texels, then the pixels (vectorised again, once for the whole block).
        const uint32_t* tex = k.texels;
        int32_t index[kBlock];
        uint32_t texel[kBlock];
        const bool exact = texture_in_range(s.uw, s.vw, s.w, s.duw, s.dvw, s.dw, static_cast<float>(n - 1));
        if constexpr (kWide && (F & (kFog | kBlend | kAlphaTest)) == 0) {
            // The same passes sixteen pixels at a time, the texel addresses and texels in the
            // groups' order; the last few pixels one at a time.
            alignas(32) int32_t slots[kBlock];
            alignas(32) uint32_t texels[kBlock];
            const uint16_t z_less = static_cast<uint16_t>(0u - k.z_bias);
            constexpr bool kStep = (F & kGouraud) != 0;
            for (int i = 0; i < n; i += kBlock) {
                const int len = std::min(kBlock, n - i);
                // Pixels past the span in its last run are found (within the texture) but not
                // drawn.
                if (k.linear) {
                    if (k.weighted) {
                        linear_group_texels<true>(k, s, i, len, texels);
                    } else {
                        linear_group_texels<false>(k, s, i, len, texels);
                    }
                } else {
                    for (int run = 0; run < len; run += kChunk) {
                        const float fi = static_cast<float>(i + run);
                        const float uw0 = s.uw + s.duw * fi;
                        const float vw0 = s.vw + s.dvw * fi;
                        const float w0 = s.w + s.dw * fi;
                        for (int at = 0; at < kChunk; at += 16) {
                            const V8f f0 = __builtin_convertvector(reinterpret_cast<V8i>(kGroupFirst) + at, V8f);
                            const V8f f1 = __builtin_convertvector(reinterpret_cast<V8i>(kGroupSecond) + at, V8f);
                            V8i i0;
                            V8i i1;
                            if (exact) {
                                i0 = texel_index<false>(k, uw0, vw0, w0, s.duw, s.dvw, s.dw, f0);
                                i1 = texel_index<false>(k, uw0, vw0, w0, s.duw, s.dvw, s.dw, f1);
                            } else {
                                i0 = texel_index<true>(k, uw0, vw0, w0, s.duw, s.dvw, s.dw, f0);
                                i1 = texel_index<true>(k, uw0, vw0, w0, s.duw, s.dvw, s.dw, f1);
                            }
                            std::memcpy(slots + run + at, &i0, sizeof i0);
                            std::memcpy(slots + run + at + 8, &i1, sizeof i1);
                        }
                    }
                    const int groups = (len + 15) & ~15;
                    for (int j = 0; j < groups; ++j) {
                        texels[j] = tex[slots[j]];
                    }
                }
                const int full = len & ~15;
                uint16_t* c = color + i;
                uint16_t* d = depth_at<F>(depth, i);
                if (full > 0) {
                    GroupLanes zl(z, s.dz);
                    GroupLanes rl(static_cast<uint32_t>(r), kStep ? static_cast<uint32_t>(s.dr) : 0u);
                    GroupLanes gl(static_cast<uint32_t>(g), kStep ? static_cast<uint32_t>(s.dg) : 0u);
                    GroupLanes bl(static_cast<uint32_t>(b), kStep ? static_cast<uint32_t>(s.db) : 0u);
                    for (int j = 0; j < full; j += 16) {
                        shade_group<F>(z_less, zl, rl, gl, bl, texels + j, c + j, depth_at<F>(d, j));
                        zl.advance();
                        if constexpr (kStep) {
                            rl.advance();
                            gl.advance();
                            bl.advance();
                        }
                    }
                    // The pixel values where the groups end, as one step at a time finds them.
                    const uint32_t steps = static_cast<uint32_t>(full);
                    z += s.dz * steps;
                    if constexpr (kStep) {
                        r = static_cast<int32_t>(static_cast<uint32_t>(r) + static_cast<uint32_t>(s.dr) * steps);
                        g = static_cast<int32_t>(static_cast<uint32_t>(g) + static_cast<uint32_t>(s.dg) * steps);
                        b = static_cast<int32_t>(static_cast<uint32_t>(b) + static_cast<uint32_t>(s.db) * steps);
                        a = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(s.da) * steps);
                    }
                }
                for (int j = full; j < len; ++j) {
                    shade_pixel<F>(k, c[j], depth_at<F>(d, j), z, r, g, b, a, f, texels[full + group_slot(j - full)]);
                    advance();
                }
            }
            return;
        }
        for (int i = 0; i < n; i += kBlock) {
            const int len = std::min(kBlock, n - i);
            if (k.linear) {
                for (int run = 0; run < len; run += kChunk) {
                    const int count = std::min(kChunk, len - run);
                    const float fi = static_cast<float>(i + run);
                    const float uw0 = s.uw + s.duw * fi;
                    const float vw0 = s.vw + s.dvw * fi;
                    const float w0 = s.w + s.dw * fi;
                    if constexpr (kWide) {
                        if (k.weighted) {
                            linear_texels_avx2<true>(k, uw0, vw0, w0, s.duw, s.dvw, s.dw, count, texel + run);
                        } else {
                            linear_texels_avx2<false>(k, uw0, vw0, w0, s.duw, s.dvw, s.dw, count, texel + run);
                        }
                    } else if (k.weighted) {
                        linear_texels<true>(k, uw0, vw0, w0, s.duw, s.dvw, s.dw, count, texel + run);
                    } else {
                        linear_texels<false>(k, uw0, vw0, w0, s.duw, s.dvw, s.dw, count, texel + run);
                    }
                }
            } else {
                for (int run = 0; run < len; run += kChunk) {
                    const int count = std::min(kChunk, len - run);
                    const float fi = static_cast<float>(i + run);
                    const float uw0 = s.uw + s.duw * fi;
                    const float vw0 = s.vw + s.dvw * fi;
                    const float w0 = s.w + s.dw * fi;
                    int32_t* out = index + run;
                    if (exact) {
                        for (int j = 0; j < count; ++j) {
                            out[j] = texel_index<false>(k, uw0, vw0, w0, s.duw, s.dvw, s.dw, static_cast<float>(j));
                        }
                    } else {
                        for (int j = 0; j < count; ++j) {
                            out[j] = texel_index<true>(k, uw0, vw0, w0, s.duw, s.dvw, s.dw, static_cast<float>(j));
                        }
                    }
                }
                for (int j = 0; j < len; ++j) {
                    texel[j] = tex[index[j]];
                }
            }
            uint16_t* c = color + i;
            uint16_t* d = depth_at<F>(depth, i);
            for (int j = 0; j < len; ++j) {
                shade_pixel<F>(k, c[j], depth_at<F>(d, j), z, r, g, b, a, f, texel[j]);
                advance();
            }
        }
    }
}

// Lane offsets of an eight-pixel run from its first pixel under one set of steps.
struct RunSteps {
    V8u z, r, g, b, a, f;
};

constexpr V8u kLanes = {0, 1, 2, 3, 4, 5, 6, 7};

// Eight 16-bit values zero-extended to 32-bit lanes, and 32-bit lanes cut to their low halves:
// written as shuffles, which the vectoriser turns into one or two instructions each way.
[[gnu::always_inline]] inline V8u load_widened(const uint16_t* p)
{
    V8h h;
    std::memcpy(&h, p, sizeof h);
    return reinterpret_cast<V8u>(__builtin_shufflevector(h, V8h{}, 0, 8, 1, 8, 2, 8, 3, 8, 4, 8, 5, 8, 6, 8, 7, 8));
}

[[gnu::always_inline]] inline void store_narrowed(uint16_t* p, V8u v)
{
    const V16h w = reinterpret_cast<V16h>(v);
    const V16h h = __builtin_shufflevector(w, w, 0, 2, 4, 6, 16, 18, 20, 22, 8, 10, 12, 14, 24, 26, 28, 30);
    const V8h low = __builtin_shufflevector(h, h, 0, 1, 2, 3, 8, 9, 10, 11);
    std::memcpy(p, &low, sizeof low);
}

// A span of one to eight pixels as one eight-lane run from its start values (uint32 bits of
// the 16.16 attributes): the lanes past the span (still inside the clip rectangle) keep their
// pixels. No loop, so a triangle's short rows cost no mispredicted branches. Each lane takes
// exactly the values the pixel loop steps to.
template <unsigned F>
[[gnu::always_inline]] inline void short_run(const SpanConst& k, const RunSteps& o, int n, uint32_t z, uint32_t r,
                                             uint32_t g, uint32_t b, uint32_t a, uint32_t f, V8u texel, uint16_t* color,
                                             uint16_t* depth)
{
    // n is 0 to 8: a signed comparison does.
    const V8u live = lane_mask(reinterpret_cast<V8i>(kLanes) < n);
    V8u c = load_widened(color);
    V8u zb = {};
    if constexpr ((F & (kZTest | kZWrite)) != 0) {
        zb = load_widened(depth);
    }
    shade<F, V8u>(k, c, zb, live, z + o.z, r + o.r, g + o.g, b + o.b, a + o.a, f + o.f, texel);
    store_narrowed(color, c);
    if constexpr ((F & kZWrite) != 0) {
        store_narrowed(depth, zb);
    }
}

using V4 = float __attribute__((vector_size(16)));
using V4i = int32_t __attribute__((vector_size(16)));
using V4u = uint32_t __attribute__((vector_size(16)));

// Rounded up: truncated, then one more where that fell short (four values at once).
[[gnu::always_inline]] inline V4i ceil4(V4 x)
{
    const V4i i = __builtin_convertvector(x, V4i);
    return i - (__builtin_convertvector(i, V4) < x);
}

inline void span_const(const RasterSetup& s, SpanConst* k)
{
    const RasterTexture* tex = s.state.texture;
    if (tex != nullptr) {
        k->texels = tex->texels;
        k->ushift = tex->width_log2;
        k->umask = (1 << tex->width_log2) - 1;
        k->vmask = (1 << tex->height_log2) - 1;
        k->linear_mag = s.state.texture_mag == kFilterLinear;
        k->linear_min = s.state.texture_min == kFilterLinear;
        k->weighted = tex->has_alpha;
    } else {
        k->texels = nullptr;
        k->ushift = 0;
        k->umask = 0;
        k->vmask = 0;
        k->linear_mag = false;
        k->linear_min = false;
        k->weighted = false;
    }
    // Points and lines, and every triangle where both filters are one, sample as magnified.
    k->linear = k->linear_mag;
    k->fog_r = (s.state.fog_color >> 16) & 0xFF;
    k->fog_g = (s.state.fog_color >> 8) & 0xFF;
    k->fog_b = s.state.fog_color & 0xFF;
    k->z_bias = s.z_bias;
    k->alpha_lo = s.alpha_lo;
    k->alpha_hi = s.alpha_hi;
    k->alpha_invert = s.alpha_invert;
}

inline void triangle_context(const RasterTarget& t, const RasterSetup& s, TriangleContext* c)
{
    c->target = t;
    c->setup = &s;
    span_const(s, &c->k);
    c->margin = 2048.0f + static_cast<float>(std::max(t.clip_right - t.clip_left, 0));
}

constexpr int64_t kColourMax = (256LL << 16) - 1;
constexpr int64_t kDepthMax = (65536LL << 16) - 1;

// One attribute's plane in 16.16: a start is found per span, the step is shared.
struct Step {
    float dx, base, dy;
    int64_t step;
    int64_t max;
};

inline Step step_of(float dx, float base, float dy, int64_t max)
{
    const float limit = static_cast<float>(max);
    return Step{dx, base, dy, static_cast<int64_t>(std::clamp(dx * 65536.0f, -limit, limit)), max};
}

// The attribute at the span's first pixel, and its step, which a span may only shorten
// when rounding would carry its last pixel out of range.
inline int64_t span_start(const Step& a, float x, float y, int n, uint32_t* step)
{
    const float limit = static_cast<float>(a.max);
    const int64_t s = static_cast<int64_t>(std::clamp((a.base + a.dy * y + a.dx * x) * 65536.0f, 0.0f, limit));
    int64_t d = a.step;
    const int64_t e = s + d * (n - 1);
    if (e < 0 || e > a.max) {
        d = (std::clamp<int64_t>(e, 0, a.max) - s) / (n - 1);
    }
    *step = static_cast<uint32_t>(d);
    return s;
}

inline V4 clamp4(V4 v, V4 hi)
{
    v = v > 0.0f ? v : V4{0, 0, 0, 0};  // not-a-number becomes 0 too
    return v < hi ? v : hi;
}

inline bool any_lane(V4i m)
{
#if defined(__SSE2__)
    return _mm_movemask_ps(_mm_castsi128_ps(reinterpret_cast<__m128i>(m))) != 0;
#else
    return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}

inline V4 clamp4(V4 v, float lo, float hi)
{
    const V4 l = V4{lo, lo, lo, lo};
    const V4 h = V4{hi, hi, hi, hi};
    v = v > l ? v : l;
    return v < h ? v : h;
}

[[gnu::always_inline]] inline bool any_lane(V8i m)
{
    return any_lane(__builtin_shufflevector(m, m, 0, 1, 2, 3) | __builtin_shufflevector(m, m, 4, 5, 6, 7));
}

// Four attributes' planes and the bounds their spans must keep, as the row loop uses them.
struct RowPlanes {
    V4 base, dy, dx, max, step, lower, upper;
};

// Four lanes twice over: one attribute plane for two rows.
[[gnu::always_inline]] inline V8f both_halves(V4 v)
{
    return __builtin_shufflevector(v, v, 0, 1, 2, 3, 0, 1, 2, 3);
}

// Lanes of v picked by index (one instruction on AVX2 where the compiler has the builtin).
template <typename T>
[[gnu::always_inline]] inline T pick_lanes(T v, V8i pick)
{
#if defined(__clang__)
    T r{};
    for (int i = 0; i < 8; ++i) {
        r[i] = v[pick[i] & 7];
    }
    return r;
#else
    return __builtin_shuffle(v, pick);
#endif
}

struct PairPlanes {
    V8f base, dy, dx, max, step, lower, upper;
    explicit PairPlanes(const RowPlanes& p)
        : base(both_halves(p.base)), dy(both_halves(p.dy)), dx(both_halves(p.dx)), max(both_halves(p.max)),
          step(both_halves(p.step)), lower(both_halves(p.lower)), upper(both_halves(p.upper))
    {
    }
};

// The four attributes of two rows at their first pixels, the first row in lanes 0-3 and the
// second in 4-7, as the row loop finds them: the starts in 16.16 (clamped to their ranges),
// and in bad the lanes whose steps would carry the last pixel too near the range's ends.
[[gnu::always_inline]] inline V8f pair_starts(const PairPlanes& p, V8f fy, V8f fx0, V8f last, V8i* bad)
{
    V8f v = ((p.base + p.dy * fy) + p.dx * fx0) * 65536.0f;
    v = v > 0.0f ? v : V8f{};
    v = v < p.max ? v : p.max;
    const V8f e = v + p.step * last;
    *bad = (e < p.lower) | (e > p.upper);
    return v;
}

// Starts in [0, 2^32) as their unsigned bits, as the conversion through 64 bits gives them.
[[gnu::always_inline]] inline V8u unsigned_bits(V8f v)
{
    const V8i high = v >= 2147483648.0f;
    const V8f low = select(high, v - 2147483648.0f, v);
    return reinterpret_cast<V8u>(__builtin_convertvector(low, V8i)) + (reinterpret_cast<V8u>(high) & 0x80000000u);
}

// The planes of u/w, v/w and 1/w over the screen.
struct TexturePlanes {
    float ub, udy, udx;
    float vb, vdy, vdx;
    float wb, wdy, wdx;
};

// The filtered texels of a run of eight pixels whose first pixel has u/w, v/w and 1/w as given.
template <bool kWeighted>
[[gnu::target("avx2"), gnu::noinline]] void linear_run_texels(const SpanConst& k, float uw0, float vw0, float w0,
                                                              float duw, float dvw, float dw, uint32_t* out)
{
    const V8f fj = __builtin_convertvector(reinterpret_cast<V8i>(kLanes), V8f);
    const V8u t = texel_linear<kWeighted>(k, uw0, vw0, w0, duw, dvw, dw, fj);
    std::memcpy(out, &t, sizeof t);
}

// The texels of a run of one to eight pixels whose first pixel has u/w, v/w and 1/w as given,
// found as the span loop finds them (lanes past the span take texels that are not drawn).
// exact: the span's texture coordinates stay within what 16.16 holds.
[[gnu::always_inline]] inline V8u run_texels(const SpanConst& k, const TexturePlanes& p, float uw, float vw, float w,
                                             bool exact)
{
    const float uw0 = uw + p.udx * 0.0f;
    const float vw0 = vw + p.vdx * 0.0f;
    const float w0 = w + p.wdx * 0.0f;
    if (k.linear) {
        alignas(32) uint32_t texels[8];
        if (k.weighted) {
            linear_run_texels<true>(k, uw0, vw0, w0, p.udx, p.vdx, p.wdx, texels);
        } else {
            linear_run_texels<false>(k, uw0, vw0, w0, p.udx, p.vdx, p.wdx, texels);
        }
        V8u t;
        std::memcpy(&t, texels, sizeof t);
        return t;
    }
    const V8f fj = __builtin_convertvector(reinterpret_cast<V8i>(kLanes), V8f);
    const V8i index = exact ? texel_index<false>(k, uw0, vw0, w0, p.udx, p.vdx, p.wdx, fj)
                            : texel_index<true>(k, uw0, vw0, w0, p.udx, p.vdx, p.wdx, fj);
    const uint32_t* tex = k.texels;
    return V8u{tex[index[0]], tex[index[1]], tex[index[2]], tex[index[3]],
               tex[index[4]], tex[index[5]], tex[index[6]], tex[index[7]]};
}

// Rows' u/w, v/w and 1/w at their first pixels, and whether each row's texture coordinates
// stay within 16.16 from its first pixel to its last, as the span loop decides it.
struct RowTexture {
    V8f uw, vw, w;
    V8i exact;
};

[[gnu::always_inline]] inline RowTexture row_texture(const TexturePlanes& p, V8f fy, V8f fx0, V8f last)
{
    RowTexture t;
    t.uw = p.ub + p.udy * fy + p.udx * fx0;
    t.vw = p.vb + p.vdy * fy + p.vdx * fx0;
    t.w = p.wb + p.wdy * fy + p.wdx * fx0;
    t.exact = texture_in_range(t.uw, t.vw, t.w, p.udx, p.vdx, p.wdx, last);
    return t;
}

// The edges of a triangle as the rows meet them: the long one from the top corner to the
// bottom one, the short one from the top corner (rows above the middle corner) or the middle one.
struct TriangleEdges {
    float top_x, top_y, long_slope;
    float mid_x, mid_y;
    float upper_slope, lower_slope;
    bool long_left;
};

// A triangle of at most eight rows: every row's edges found at once in eight lanes with the row
// loop's arithmetic, its starts two rows at a time, then each row drawn as one short run. False,
// with nothing drawn, where a row is too long for a run, too near the clip rectangle's right
// side, or needs the exact form of its steps; the row loop draws those triangles.
template <unsigned F, bool kHi>
[[gnu::always_inline]] inline bool short_rows(const RasterTarget& t, const SpanConst& k, const RunSteps& runs, int y,
                                              int rows, const TriangleEdges& ed, float clip_lo, float clip_hi,
                                              const RowPlanes& lo, const RowPlanes& hi, const TexturePlanes& tp)
{
    const V8i row = reinterpret_cast<V8i>(kLanes);
    const V8f fy = __builtin_convertvector(row + y, V8f);
    const V8i up = fy < ed.mid_y;
    auto edge = [&](V8f org, V8f oy, V8f slope) {
        V8f x = org + (fy - oy) * slope;
        x = x > clip_lo ? x : V8f{} + clip_lo;
        x = x < clip_hi ? x : V8f{} + clip_hi;
        const V8i xt = __builtin_convertvector(x, V8i);
        return xt - (__builtin_convertvector(xt, V8f) < x);
    };
    const V8i x_long = edge(V8f{} + ed.top_x, V8f{} + ed.top_y, V8f{} + ed.long_slope);
    const V8i x_short = edge(select(up, V8f{} + ed.top_x, V8f{} + ed.mid_x), select(up, V8f{} + ed.top_y, V8f{} + ed.mid_y),
                             select(up, V8f{} + ed.upper_slope, V8f{} + ed.lower_slope));
    const V8i x0 = ed.long_left ? x_long : x_short;
    const V8i n = (ed.long_left ? x_short : x_long) - x0;
    // Rows with nothing to draw pass whatever their starts, run with no lane live at a place a
    // run may cover.
    const int limit = t.clip_right - 8;
    const V8i empty = n <= 0;
    const V8i skip = empty | (row >= rows);
    const V8i fits = (n <= 8) & (x0 <= limit);
    if (any_lane(~(skip | fits))) {
        return false;
    }
    const V8f fx0 = __builtin_convertvector(x0, V8f);
    const V8f last = __builtin_convertvector(n - 1, V8f);
    // Every row's starts, two rows at a time.
    alignas(32) uint32_t lo_starts[32];
    alignas(32) int32_t hi_starts[32];
    {
        const PairPlanes lo_p(lo);
        const PairPlanes hi_p(hi);
        V8i pick = {0, 0, 0, 0, 1, 1, 1, 1};
        V8i bad = {};
        for (int j = 0; j < rows; j += 2, pick += 2) {
            const V8f fy2 = pick_lanes(fy, pick);
            const V8f fx2 = pick_lanes(fx0, pick);
            const V8f last2 = pick_lanes(last, pick);
            V8i b = {};
            const V8f lv = pair_starts(lo_p, fy2, fx2, last2, &b);
            const V8u lu = unsigned_bits(lv);
            std::memcpy(lo_starts + 4 * j, &lu, sizeof lu);
            if constexpr (kHi) {
                V8i hb = {};
                const V8i hv = __builtin_convertvector(pair_starts(hi_p, fy2, fx2, last2, &hb), V8i);
                std::memcpy(hi_starts + 4 * j, &hv, sizeof hv);
                b |= hb;
            }
            bad |= b & ~pick_lanes(skip, pick);
        }
        if (any_lane(bad)) {
            return false;
        }
    }
    alignas(32) int32_t xs[8];
    alignas(32) int32_t ns[8];
    const V8i xv = x0 < limit ? x0 : V8i{} + limit;
    const V8i nv = n & ~empty;
    std::memcpy(xs, &xv, sizeof xs);
    std::memcpy(ns, &nv, sizeof ns);
    // Locals, which the pixels' stores cannot be taken to change.
    const SpanConst kc = k;
    const int color_pitch = t.color_pitch;
    const int depth_pitch = t.depth_pitch;
    uint16_t* color = t.color + y * color_pitch;
    uint16_t* depth = nullptr;
    if constexpr ((F & (kZTest | kZWrite)) != 0) {
        depth = t.depth + y * depth_pitch;
    }
    alignas(32) float uws[8];
    alignas(32) float vws[8];
    alignas(32) float wws[8];
    alignas(32) int32_t exact[8];
    if constexpr ((F & kTex) != 0) {
        const RowTexture rt = row_texture(tp, fy, fx0, last);
        std::memcpy(uws, &rt.uw, sizeof uws);
        std::memcpy(vws, &rt.vw, sizeof vws);
        std::memcpy(wws, &rt.w, sizeof wws);
        std::memcpy(exact, &rt.exact, sizeof exact);
    }
    for (int j = 0; j < rows; ++j) {
        V8u texel = {};
        if constexpr ((F & kTex) != 0) {
            texel = run_texels(kc, tp, uws[j], vws[j], wws[j], exact[j] != 0);
        }
        const uint32_t* st = lo_starts + 4 * j;
        uint32_t a = 0;
        uint32_t f = 0;
        if constexpr (kHi) {
            a = static_cast<uint32_t>(hi_starts[4 * j]);
            f = static_cast<uint32_t>(hi_starts[4 * j + 1]);
        }
        short_run<F>(kc, runs, ns[j], st[0], st[1], st[2], st[3], a, f, texel, color + xs[j], depth_at<F>(depth, xs[j]));
        color += color_pitch;
        if constexpr ((F & (kZTest | kZWrite)) != 0) {
            depth += depth_pitch;
        }
    }
    return true;
}

// Whether a triangle's texels come out smaller than its pixels: its area in texels (its
// corners' texture coordinates, perspective left aside) larger than its area on screen. Both
// are taken as they come, so that eight triangles at once find the same.
template <typename T>
[[gnu::always_inline]] inline auto texels_exceed(T su, T sv, T tu0, T tv0, T tu1, T tv1, T tu2, T tv2, T area)
{
    const T du1 = (tu1 - tu0) * su;
    const T dv1 = (tv1 - tv0) * sv;
    const T du2 = (tu2 - tu0) * su;
    const T dv2 = (tv2 - tv0) * sv;
    const T texels = du1 * dv2 - du2 * dv1;
    return (texels < 0.0f ? -texels : texels) > (area < 0.0f ? -area : area);
}

inline bool minified(const RasterTexture& tex, const HostTLVertex& a, const HostTLVertex& b, const HostTLVertex& c,
                     float area)
{
    return texels_exceed(static_cast<float>(1 << tex.width_log2), static_cast<float>(1 << tex.height_log2), a.tu, a.tv,
                         b.tu, b.tv, c.tu, c.tv, area);
}

// kWide: the caller runs on AVX2, where eight-lane runs cost one instruction per step.
template <unsigned F, bool kWide>
[[gnu::always_inline]] inline void triangle_body(const TriangleContext& ctx, const HostTLVertex& va,
                                                 const HostTLVertex& vb, const HostTLVertex& vc)
{
    const RasterTarget& t = ctx.target;
    const RasterSetup& s = *ctx.setup;
    const float area = (vb.sx - va.sx) * (vc.sy - va.sy) - (vc.sx - va.sx) * (vb.sy - va.sy);
    if (!(area > 0.0f || area < 0.0f)) {
        return;  // degenerate, or not a number
    }
    // On screen (y down) a positive area runs clockwise.
    if ((s.state.cull_mode == kCullCw && area > 0.0f) || (s.state.cull_mode == kCullCcw && area < 0.0f)) {
        return;
    }
    constexpr bool textured = (F & kTex) != 0;
    constexpr bool gouraud = (F & kGouraud) != 0;
    constexpr bool fog = (F & kFog) != 0;
    // Alpha only matters to blending and the alpha test.
    constexpr bool uses_alpha = (F & (kBlend | kAlphaTest)) != 0;
    // Edges: sort by y; the long edge runs from top to bottom.
    const HostTLVertex* top = &va;
    const HostTLVertex* mid = &vb;
    const HostTLVertex* bot = &vc;
    if (mid->sy < top->sy) {
        std::swap(top, mid);
    }
    if (bot->sy < mid->sy) {
        std::swap(mid, bot);
    }
    if (mid->sy < top->sy) {
        std::swap(top, mid);
    }
    // The first and last rows: the top and bottom corners' y rounded up at once.
    const V4i rows = ceil4(V4{top->sy, bot->sy, 0.0f, 0.0f});
    int y = std::max(rows[0], t.clip_top);
    const int y1 = std::min(rows[1], t.clip_bottom);
    if (y >= y1) {
        return;
    }
    // The three edges' slopes and the area's reciprocal in one division; a lane divided by zero
    // is not read.
    const V4 quotients = V4{bot->sx - top->sx, mid->sx - top->sx, bot->sx - mid->sx, 1.0f} /
                         V4{bot->sy - top->sy, mid->sy - top->sy, bot->sy - mid->sy, area};
    const float long_dxdy = quotients[0];
    const float upper_dxdy = mid->sy > top->sy ? quotients[1] : 0.0f;
    const float lower_dxdy = bot->sy > mid->sy ? quotients[2] : 0.0f;
    const float cross = (mid->sx - top->sx) * (bot->sy - top->sy) - (bot->sx - top->sx) * (mid->sy - top->sy);
    const bool long_left = cross > 0.0f;
    const float inv = quotients[3];

    const HostTLVertex* v[3] = {&va, &vb, &vc};

    // Lanes: {z, r, g, b} and {a, f}, in the units the spans use.
    V4 lo[3];
    V4 hi[3];
    {
        // Half a unit of headroom on both sides: interpolation never leaves the range through
        // rounding, and the truncation at each pixel rounds to nearest. Depth of the three
        // corners at once, clamped to 0..1 (not-a-number to 0); each corner's colour bytes
        // picked into their lanes and converted at once.
        const V4 zs = V4{va.sz, vb.sz, vc.sz, 0.0f};
        const V4 zc = zs > 0.0f ? (zs < 1.0f ? zs : V4{} + 1.0f) : V4{};
        const V4 zf = 0.5f + zc * 65534.0f;
        for (int i = 0; i < 3; ++i) {
            // {alpha, red, green, blue}
            const V4u bytes = ((V4u{} + v[i]->color) >> V4u{24, 16, 8, 0}) & 0xFF;
            const V4 c = 0.5f + __builtin_convertvector(reinterpret_cast<V4i>(bytes), V4);
            lo[i] = V4{zf[i], c[1], c[2], c[3]};
            hi[i] = V4{c[0], 0.5f + static_cast<float>(v[i]->specular >> 24), 0.0f, 0.0f};
        }
    }
    if (!gouraud) {
        // The flat-shading override: colour (and alpha) of the leading vertex everywhere.
        for (int i = 1; i < 3; ++i) {
            lo[i] = V4{lo[i][0], lo[0][1], lo[0][2], lo[0][3]};
            hi[i][0] = hi[0][0];
        }
    }
    if constexpr (textured) {
        if (s.state.texture_blend != kTexBlendModulateAlpha) {
            // Modulate takes the texture's alpha when it has one; decal and copy the texture alone.
            const bool decal = blend_takes_texture_alone(s.state.texture_blend);
            for (int i = 0; i < 3; ++i) {
                if (decal) {
                    lo[i] = V4{lo[i][0], 255.5f, 255.5f, 255.5f};
                }
                if (decal || s.state.texture->has_alpha) {
                    hi[i][0] = 255.5f;
                }
            }
        }
    }

    // Plane gradients: A(x, y) = base + dx * x + dy * y.
    const float x0 = va.sx;
    const float y0 = va.sy;
    const float ex1 = vb.sx - x0;
    const float ey1 = vb.sy - y0;
    const float ex2 = vc.sx - x0;
    const float ey2 = vc.sy - y0;
    const V4 lo_d1 = lo[1] - lo[0];
    const V4 lo_d2 = lo[2] - lo[0];
    const V4 hi_d1 = hi[1] - hi[0];
    const V4 hi_d2 = hi[2] - hi[0];
    V4 lo_dx = (lo_d1 * ey2 - lo_d2 * ey1) * inv;
    V4 lo_dy = (lo_d2 * ex1 - lo_d1 * ex2) * inv;
    V4 hi_dx = (hi_d1 * ey2 - hi_d2 * ey1) * inv;
    V4 hi_dy = (hi_d2 * ex1 - hi_d1 * ex2) * inv;
    // Lanes a span does not step keep their leading value (colours of a flat triangle) or 0.
    const V4 lo_live = gouraud ? V4{1, 1, 1, 1} : V4{1, 0, 0, 0};
    const V4 hi_live = V4{gouraud && uses_alpha ? 1.0f : 0.0f, fog ? 1.0f : 0.0f, 0, 0};
    const V4 hi_keep = V4{gouraud ? (uses_alpha ? 1.0f : 0.0f) : 1.0f, fog ? 1.0f : 0.0f, 0, 0};
    lo_dx *= lo_live;
    lo_dy *= lo_live;
    hi_dx *= hi_live;
    hi_dy *= hi_live;
    const V4 lo_base = lo[0] - lo_dx * x0 - lo_dy * y0;
    const V4 hi_base = (hi[0] - hi_dx * x0 - hi_dy * y0) * hi_keep;

    float udx = 0, udy = 0, ub = 0, vdx = 0, vdy = 0, vb2 = 0, wdx = 0, wdy = 0, wb = 0;
    if constexpr (textured) {
        float uw[3];
        float vw[3];
        float w[3];
        const RasterTexture* tex = s.state.texture;
        for (int i = 0; i < 3; ++i) {
            float rhw = 1.0f;
            if (s.state.perspective && v[i]->rhw > 0.0f && std::isfinite(v[i]->rhw)) {
                rhw = v[i]->rhw;
            }
            w[i] = rhw;
            uw[i] = v[i]->tu * static_cast<float>(1 << tex->width_log2) * rhw;
            vw[i] = v[i]->tv * static_cast<float>(1 << tex->height_log2) * rhw;
        }
        auto grad = [&](const float* a, float* dx, float* dy, float* base) {
            const float d1 = a[1] - a[0];
            const float d2 = a[2] - a[0];
            *dx = (d1 * ey2 - d2 * ey1) * inv;
            *dy = (d2 * ex1 - d1 * ex2) * inv;
            *base = a[0] - *dx * x0 - *dy * y0;
        };
        grad(uw, &udx, &udy, &ub);
        grad(vw, &vdx, &vdy, &vb2);
        grad(w, &wdx, &wdy, &wb);
    }

    // The filter of a triangle whose texels are smaller than its pixels where the two differ.
    SpanConst filtered;
    const SpanConst* kp = &ctx.k;
    if constexpr (textured) {
        if (ctx.k.linear_mag != ctx.k.linear_min) {
            filtered = ctx.k;
            filtered.linear = minified(*s.state.texture, va, vb, vc, area) ? ctx.k.linear_min : ctx.k.linear_mag;
            kp = &filtered;
        }
    }
    const SpanConst& k = *kp;
    // Per-pixel steps in 16.16, shared by every span.
    const Step zstep = step_of(lo_dx[0], lo_base[0], lo_dy[0], kDepthMax);
    const V4 lo_step = lo_dx * 65536.0f;
    const V4 hi_step = hi_dx * 65536.0f;
    const float colour_limit = static_cast<float>(kColourMax);
    const V4i lo_istep = __builtin_convertvector(clamp4(lo_step * V4{0, 1, 1, 1}, -colour_limit, colour_limit), V4i);
    const V4i hi_istep = __builtin_convertvector(clamp4(hi_step, -colour_limit, colour_limit), V4i);
    const V4 lo_max = V4{static_cast<float>(kDepthMax), colour_limit, colour_limit, colour_limit};
    const V4 hi_max = V4{colour_limit, colour_limit, 0, 0};
    const float margin = ctx.margin;
    constexpr float kOpen = 1e30f;
    const V4 lo_lower = V4{margin, gouraud ? margin : -kOpen, gouraud ? margin : -kOpen, gouraud ? margin : -kOpen};
    const V4 lo_upper = V4{lo_max[0] - margin, gouraud ? colour_limit - margin : kOpen,
                           gouraud ? colour_limit - margin : kOpen, gouraud ? colour_limit - margin : kOpen};
    const V4 hi_lower = V4{hi_live[0] != 0 ? margin : -kOpen, fog ? margin : -kOpen, -kOpen, -kOpen};
    const V4 hi_upper =
        V4{hi_live[0] != 0 ? colour_limit - margin : kOpen, fog ? colour_limit - margin : kOpen, kOpen, kOpen};
    // Alpha and fog lanes only where a span reads them.
    constexpr bool kHi = uses_alpha || fog;
    auto edges = [&](const HostTLVertex* from, float slope) {
        struct Edges {
            V4 org, oy, slope;
        };
        if (long_left) {
            return Edges{V4{top->sx, from->sx, 0, 0}, V4{top->sy, from->sy, 0, 0}, V4{long_dxdy, slope, 0, 0}};
        }
        return Edges{V4{from->sx, top->sx, 0, 0}, V4{from->sy, top->sy, 0, 0}, V4{slope, long_dxdy, 0, 0}};
    };
    // On AVX2, triangles of up to eight rows, and short rows of bigger untextured ones, run as
    // eight-lane runs with these offsets.
    constexpr bool kShortRows = kWide;
    constexpr bool kShortRuns = !textured && kWide;
    RunSteps runs{};
    if constexpr (kShortRows) {
        runs.z = kLanes * static_cast<uint32_t>(zstep.step);
        runs.r = kLanes * static_cast<uint32_t>(lo_istep[1]);
        runs.g = kLanes * static_cast<uint32_t>(lo_istep[2]);
        runs.b = kLanes * static_cast<uint32_t>(lo_istep[3]);
        if constexpr (kHi) {
            runs.a = kLanes * static_cast<uint32_t>(hi_istep[0]);
            runs.f = kLanes * static_cast<uint32_t>(hi_istep[1]);
        }
    }
    const int short_limit = t.clip_right - 8;
    if constexpr (kShortRows) {
        if (y1 - y <= 8 && short_limit >= t.clip_left &&
            short_rows<F, kHi>(t, k, runs, y, y1 - y,
                               TriangleEdges{top->sx, top->sy, long_dxdy, mid->sx, mid->sy, upper_dxdy, lower_dxdy,
                                             long_left},
                               static_cast<float>(t.clip_left), static_cast<float>(t.clip_right),
                               RowPlanes{lo_base, lo_dy, lo_dx, lo_max, lo_step, lo_lower, lo_upper},
                               RowPlanes{hi_base, hi_dy, hi_dx, hi_max, hi_step, hi_lower, hi_upper},
                               TexturePlanes{ub, udy, udx, vb2, vdy, vdx, wb, wdy, wdx})) {
            return;
        }
    }
    Span sp{};  // fields a span's kind does not read stay zero
    // Both edges of a row at once, left in lane 0 and right in lane 1, cut to the clip
    // rectangle before rounding up so that no coordinate overflows.
    const V4 clip_lo = V4{static_cast<float>(t.clip_left), static_cast<float>(t.clip_left), 0, 0};
    const V4 clip_hi = V4{static_cast<float>(t.clip_right), static_cast<float>(t.clip_right), 0, 0};
    const auto upper = edges(top, upper_dxdy);
    const auto lower = edges(mid, lower_dxdy);
    for (; y < y1; ++y) {
        const float fy = static_cast<float>(y);
        const auto& e = fy < mid->sy ? upper : lower;
        V4 x = e.org + (fy - e.oy) * e.slope;
        x = x > clip_lo ? x : clip_lo;
        x = x < clip_hi ? x : clip_hi;
        // Rounded up: truncated, then one more where that fell short.
        const V4i xt = __builtin_convertvector(x, V4i);
        const V4 xf = __builtin_convertvector(xt, V4);
        const V4i xc = xt - (xf < x);
        const int x0i = xc[0];
        const int n = xc[1] - x0i;
        if (n <= 0) {
            continue;
        }
        const float fx0 = static_cast<float>(x0i);
        // Every lane at the span's first pixel, and at its last as the steps carry it; a lane
        // whose last pixel comes near the end of its range takes the exact form, which may
        // shorten its step.
        const float last = static_cast<float>(n - 1);
        const V4 lo_v = clamp4(((lo_base + lo_dy * fy) + lo_dx * fx0) * 65536.0f, lo_max);
        const V4 lo_e = lo_v + lo_step * last;
        V4i bad = (lo_e < lo_lower) | (lo_e > lo_upper);
        V4 hi_v = V4{0, 0, 0, 0};
        if constexpr (kHi) {
            hi_v = clamp4(((hi_base + hi_dy * fy) + hi_dx * fx0) * 65536.0f, hi_max);
            const V4 hi_e = hi_v + hi_step * last;
            bad |= (hi_e < hi_lower) | (hi_e > hi_upper);
        }
        if (!any_lane(bad)) {
            sp.z = static_cast<uint32_t>(static_cast<int64_t>(lo_v[0]));
            sp.dz = static_cast<uint32_t>(zstep.step);
            const V4i lo_i = __builtin_convertvector(lo_v * V4{0, 1, 1, 1}, V4i);
            sp.r = lo_i[1];
            sp.g = lo_i[2];
            sp.b = lo_i[3];
            sp.dr = lo_istep[1];
            sp.dg = lo_istep[2];
            sp.db = lo_istep[3];
            if constexpr (kHi) {
                const V4i hi_i = __builtin_convertvector(hi_v, V4i);
                sp.a = hi_i[0];
                sp.f = hi_i[1];
                sp.da = hi_istep[0];
                sp.df = hi_istep[1];
            }
            if constexpr (kShortRuns) {
                if (n <= 8 && x0i <= short_limit) {
                    uint16_t* depth = t.depth != nullptr ? t.depth + y * t.depth_pitch + x0i : nullptr;
                    short_run<F>(k, runs, n, sp.z, static_cast<uint32_t>(sp.r), static_cast<uint32_t>(sp.g),
                                 static_cast<uint32_t>(sp.b), static_cast<uint32_t>(sp.a), static_cast<uint32_t>(sp.f),
                                 V8u{}, t.color + y * t.color_pitch + x0i, depth);
                    continue;
                }
            }
        } else {
            uint32_t dz = 0;
            sp.z = static_cast<uint32_t>(span_start(zstep, fx0, fy, n, &dz));
            sp.dz = dz;
            const int32_t lo_i[4] = {0, static_cast<int32_t>(lo_v[1]), static_cast<int32_t>(lo_v[2]),
                                     static_cast<int32_t>(lo_v[3])};
            sp.r = lo_i[1];
            sp.g = lo_i[2];
            sp.b = lo_i[3];
            sp.a = static_cast<int32_t>(hi_v[0]);
            sp.f = static_cast<int32_t>(hi_v[1]);
            int32_t* const fields[5] = {&sp.r, &sp.g, &sp.b, &sp.a, &sp.f};
            int32_t* const steps[5] = {&sp.dr, &sp.dg, &sp.db, &sp.da, &sp.df};
            const float dxs[5] = {lo_dx[1], lo_dx[2], lo_dx[3], hi_dx[0], hi_dx[1]};
            const float bases[5] = {lo_base[1], lo_base[2], lo_base[3], hi_base[0], hi_base[1]};
            const float dys[5] = {lo_dy[1], lo_dy[2], lo_dy[3], hi_dy[0], hi_dy[1]};
            const bool live[5] = {lo_live[1] != 0, lo_live[2] != 0, lo_live[3] != 0, hi_live[0] != 0, hi_live[1] != 0};
            for (int i = 0; i < 5; ++i) {
                if (live[i]) {
                    const Step st = step_of(dxs[i], bases[i], dys[i], kColourMax);
                    *fields[i] =
                        static_cast<int32_t>(span_start(st, fx0, fy, n, reinterpret_cast<uint32_t*>(steps[i])));
                } else {
                    *steps[i] = 0;
                }
            }
        }
        if constexpr (textured) {
            sp.uw = ub + udy * fy + udx * fx0;
            sp.vw = vb2 + vdy * fy + vdx * fx0;
            sp.w = wb + wdy * fy + wdx * fx0;
            sp.duw = udx;
            sp.dvw = vdx;
            sp.dw = wdx;
        }
        uint16_t* depth = t.depth != nullptr ? t.depth + y * t.depth_pitch + x0i : nullptr;
        span_loop<F, kWide>(k, sp, n, t.color + y * t.color_pitch + x0i, depth);
    }
}

// The eight corners of eight triangles, one triangle a lane: each vertex's eight values loaded
// as one row and the rows turned into columns.
struct CornerLanes {
    V8f x, y, z, rhw;
    V8u color, specular;
    V8f tu, tv;
};

// Corner k of each of eight triangles, whose corners are listed three a triangle.
[[gnu::always_inline]] inline CornerLanes corner_lanes(const HostTLVertex* const* corners, int k)
{
    V8f r[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        std::memcpy(&r[i], corners[3 * i + k], sizeof r[i]);
    }
    auto low = [](V8f a, V8f b) { return __builtin_shufflevector(a, b, 0, 8, 1, 9, 4, 12, 5, 13); };
    auto high = [](V8f a, V8f b) { return __builtin_shufflevector(a, b, 2, 10, 3, 11, 6, 14, 7, 15); };
    auto even = [](V8f a, V8f b) { return __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13); };
    auto odd = [](V8f a, V8f b) { return __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15); };
    auto front = [](V8f a, V8f b) { return __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11); };
    auto back = [](V8f a, V8f b) { return __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15); };
    const V8f t0 = low(r[0], r[1]);
    const V8f t1 = high(r[0], r[1]);
    const V8f t2 = low(r[2], r[3]);
    const V8f t3 = high(r[2], r[3]);
    const V8f t4 = low(r[4], r[5]);
    const V8f t5 = high(r[4], r[5]);
    const V8f t6 = low(r[6], r[7]);
    const V8f t7 = high(r[6], r[7]);
    const V8f s0 = even(t0, t2);
    const V8f s1 = odd(t0, t2);
    const V8f s2 = even(t1, t3);
    const V8f s3 = odd(t1, t3);
    const V8f s4 = even(t4, t6);
    const V8f s5 = odd(t4, t6);
    const V8f s6 = even(t5, t7);
    const V8f s7 = odd(t5, t7);
    CornerLanes c;
    c.x = front(s0, s4);
    c.y = front(s1, s5);
    c.z = front(s2, s6);
    c.rhw = front(s3, s7);
    c.color = reinterpret_cast<V8u>(back(s0, s4));
    c.specular = reinterpret_cast<V8u>(back(s1, s5));
    c.tu = back(s2, s6);
    c.tv = back(s3, s7);
    return c;
}

// Rounded up: truncated, then one more where that fell short (eight values at once).
[[gnu::always_inline]] inline V8i ceil8(V8f x)
{
    const V8i i = __builtin_convertvector(x, V8i);
    return i - (__builtin_convertvector(i, V8f) < x);
}

// Both bounds as clamp4() applies them, eight lanes at once.
[[gnu::always_inline]] inline V8f clamp8(V8f v, float lo, float hi)
{
    v = v > lo ? v : V8f{} + lo;
    return v < hi ? v : V8f{} + hi;
}

// One attribute's plane over eight triangles, and the bounds its spans must keep.
struct LanePlane {
    V8f base, dy, dx, step;
    float max, lower, upper;
};

// The plane through three corners' values, as the triangle set-up finds it. live: the spans
// step it (else its gradients are multiplied by zero, as the set-up's masks do).
struct LaneGeometry {
    V8f x0, y0, ex1, ey1, ex2, ey2, inv;
};

[[gnu::always_inline]] inline void lane_gradients(const LaneGeometry& g, V8f p0, V8f p1, V8f p2, bool live, V8f* dx,
                                                  V8f* dy)
{
    const V8f d1 = p1 - p0;
    const V8f d2 = p2 - p0;
    *dx = (d1 * g.ey2 - d2 * g.ey1) * g.inv;
    *dy = (d2 * g.ex1 - d1 * g.ex2) * g.inv;
    if (!live) {
        *dx *= 0.0f;
        *dy *= 0.0f;
    }
}

// A row's start of one attribute in 16.16 (clamped to its range), and in bad the lanes whose
// steps would carry the row's last pixel too near the range's ends.
[[gnu::always_inline]] inline V8f lane_start(const LanePlane& p, V8f fy, V8f fx0, V8f last, V8i* bad)
{
    V8f v = ((p.base + p.dy * fy) + p.dx * fx0) * 65536.0f;
    v = v > 0.0f ? v : V8f{};
    v = v < p.max ? v : V8f{} + p.max;
    const V8f e = v + p.step * last;
    *bad |= (e < p.lower) | (e > p.upper);
    return v;
}

// Up to eight triangles of one draw and one kind at once, one a lane (AVX2 only): corners,
// culling, rows, edges, plane gradients and every row's edges and starts found across the
// lanes with the very arithmetic triangle_body() and short_rows() use per triangle, then each
// triangle of at most eight short rows drawn as short runs, in order. A triangle the short runs
// cannot draw goes to triangle_body() whole, in its place in the order. corners lists eight
// triangles' three corners; those past count repeat others and are not drawn.
template <unsigned F>
[[gnu::always_inline]] inline void triangle_batch(const TriangleContext& ctx, const HostTLVertex* const* corners,
                                                  int count)
{
    const RasterTarget& t = ctx.target;
    const RasterSetup& s = *ctx.setup;
    constexpr bool textured = (F & kTex) != 0;
    constexpr bool gouraud = (F & kGouraud) != 0;
    constexpr bool fog = (F & kFog) != 0;
    constexpr bool uses_alpha = (F & (kBlend | kAlphaTest)) != 0;
    constexpr bool kHi = uses_alpha || fog;
    constexpr bool kDepth = (F & (kZTest | kZWrite)) != 0;
    const CornerLanes va = corner_lanes(corners, 0);
    const CornerLanes vb = corner_lanes(corners, 1);
    const CornerLanes vc = corner_lanes(corners, 2);
    const V8i lane = reinterpret_cast<V8i>(kLanes);
    const V8f area = (vb.x - va.x) * (vc.y - va.y) - (vc.x - va.x) * (vb.y - va.y);
    V8i drawn = (lane < count) & ((area > 0.0f) | (area < 0.0f));
    if (s.state.cull_mode == kCullCw) {
        drawn &= ~(area > 0.0f);
    } else if (s.state.cull_mode == kCullCcw) {
        drawn &= ~(area < 0.0f);
    }
    // Corners sorted by y, as the set-up swaps them.
    V8f top_x = va.x, top_y = va.y, mid_x = vb.x, mid_y = vb.y, bot_x = vc.x, bot_y = vc.y;
    auto order = [](V8f& ux, V8f& uy, V8f& lx, V8f& ly) {
        const V8i swap = ly < uy;
        const V8f x = select(swap, lx, ux);
        const V8f y = select(swap, ly, uy);
        lx = select(swap, ux, lx);
        ly = select(swap, uy, ly);
        ux = x;
        uy = y;
    };
    order(top_x, top_y, mid_x, mid_y);
    order(mid_x, mid_y, bot_x, bot_y);
    order(top_x, top_y, mid_x, mid_y);
    const V8i ys = ceil8(top_y);
    const V8i ye = ceil8(bot_y);
    const V8i y = ys > t.clip_top ? ys : V8i{} + t.clip_top;
    const V8i y1 = ye < t.clip_bottom ? ye : V8i{} + t.clip_bottom;
    drawn &= y < y1;
    // Lanes not drawn may hold any bounds (a corner not a number): wrapped, not overflowing.
    const V8i rows = reinterpret_cast<V8i>(reinterpret_cast<V8u>(y1) - reinterpret_cast<V8u>(y));
    const int limit = t.clip_right - 8;
    V8i fast = drawn & (rows <= 8);
    if (limit < t.clip_left || !any_lane(fast)) {
        for (int i = 0; i < count; ++i) {
            if (drawn[i] != 0) {
                triangle_body<F, true>(ctx, *corners[3 * i], *corners[3 * i + 1], *corners[3 * i + 2]);
            }
        }
        return;
    }
    const V8f long_dxdy = (bot_x - top_x) / (bot_y - top_y);
    const V8f upper_q = (mid_x - top_x) / (mid_y - top_y);
    const V8f lower_q = (bot_x - mid_x) / (bot_y - mid_y);
    const V8f inv = 1.0f / area;
    const V8f upper_dxdy = select(mid_y > top_y, upper_q, V8f{});
    const V8f lower_dxdy = select(bot_y > mid_y, lower_q, V8f{});
    const V8f cross = (mid_x - top_x) * (bot_y - top_y) - (bot_x - top_x) * (mid_y - top_y);
    const V8i long_left = cross > 0.0f;

    // Corner values in the units the spans use.
    const CornerLanes* v[3] = {&va, &vb, &vc};
    V8f cz[3], cr[3], cg[3], cb[3], ca[3], cf[3];
    for (int i = 0; i < 3; ++i) {
        const V8f zs = v[i]->z;
        const V8f zc = zs > 0.0f ? (zs < 1.0f ? zs : V8f{} + 1.0f) : V8f{};
        cz[i] = 0.5f + zc * 65534.0f;
        auto byte = [&](int shift) {
            return 0.5f + __builtin_convertvector(reinterpret_cast<V8i>((v[i]->color >> shift) & 0xFF), V8f);
        };
        cr[i] = byte(16);
        cg[i] = byte(8);
        cb[i] = byte(0);
        ca[i] = byte(24);
        cf[i] = 0.5f + __builtin_convertvector(reinterpret_cast<V8i>(v[i]->specular >> 24), V8f);
    }
    if (!gouraud) {
        for (int i = 1; i < 3; ++i) {
            cr[i] = cr[0];
            cg[i] = cg[0];
            cb[i] = cb[0];
            ca[i] = ca[0];
        }
    }
    if constexpr (textured) {
        if (s.state.texture_blend != kTexBlendModulateAlpha) {
            const bool decal = blend_takes_texture_alone(s.state.texture_blend);
            for (int i = 0; i < 3; ++i) {
                if (decal) {
                    cr[i] = cg[i] = cb[i] = V8f{} + 255.5f;
                }
                if (decal || s.state.texture->has_alpha) {
                    ca[i] = V8f{} + 255.5f;
                }
            }
        }
    }
    const LaneGeometry geo{va.x, va.y, vb.x - va.x, vb.y - va.y, vc.x - va.x, vc.y - va.y, inv};
    const float margin = ctx.margin;
    constexpr float kOpen = 1e30f;
    const float depth_max = static_cast<float>(kDepthMax);
    const float colour_limit = static_cast<float>(kColourMax);
    // Attribute planes: depth, red, green, blue, then alpha and fog where the spans read them.
    constexpr int kPlanes = kHi ? 6 : 4;
    LanePlane plane[6];
    {
        const bool live[6] = {true, gouraud, gouraud, gouraud, gouraud && uses_alpha, fog};
        const V8f* corner[6] = {cz, cr, cg, cb, ca, cf};
        for (int p = 0; p < kPlanes; ++p) {
            V8f dx;
            V8f dy;
            lane_gradients(geo, corner[p][0], corner[p][1], corner[p][2], live[p], &dx, &dy);
            V8f base = corner[p][0] - dx * geo.x0 - dy * geo.y0;
            if (p == 4 && !(gouraud ? uses_alpha : true)) {
                base *= 0.0f;
            }
            if (p == 5 && !fog) {
                base *= 0.0f;
            }
            const float max = p == 0 ? depth_max : colour_limit;
            plane[p] = LanePlane{base, dy, dx, dx * 65536.0f, max, live[p] ? margin : -kOpen,
                                 live[p] ? max - margin : kOpen};
        }
    }
    // Steps a pixel: depth's through 64 bits where the set-up takes them, which the lanes
    // reproduce only below 2^31; a triangle steeper than that takes the set-up.
    const V8f zs = plane[0].step;
    fast &= (zs > -2147483648.0f) & (zs < 2147483648.0f);
    alignas(32) uint32_t step[6][8];
    {
        const V8i z = __builtin_convertvector(zs, V8i);
        std::memcpy(step[0], &z, sizeof z);
        for (int p = 1; p < kPlanes; ++p) {
            const V8i c = __builtin_convertvector(clamp8(plane[p].step, -colour_limit, colour_limit), V8i);
            std::memcpy(step[p], &c, sizeof c);
        }
    }
    V8f udx{}, vdx{}, wdx{};
    LanePlane tp[3];
    if constexpr (textured) {
        const RasterTexture* texture = s.state.texture;
        const float su = static_cast<float>(1 << texture->width_log2);
        const float sv = static_cast<float>(1 << texture->height_log2);
        V8f uw[3], vw[3], w[3];
        for (int i = 0; i < 3; ++i) {
            V8f rhw = V8f{} + 1.0f;
            if (s.state.perspective) {
                const V8f r = v[i]->rhw;
                // Finite and positive: not a number, infinity and the rest take 1.
                rhw = select((r > 0.0f) & (r < __builtin_huge_valf()), r, rhw);
            }
            w[i] = rhw;
            uw[i] = v[i]->tu * su * rhw;
            vw[i] = v[i]->tv * sv * rhw;
        }
        const V8f* corner[3] = {uw, vw, w};
        for (int p = 0; p < 3; ++p) {
            V8f dx;
            V8f dy;
            lane_gradients(geo, corner[p][0], corner[p][1], corner[p][2], true, &dx, &dy);
            tp[p] = LanePlane{corner[p][0] - dx * geo.x0 - dy * geo.y0, dy, dx, V8f{}, 0, 0, 0};
        }
        udx = tp[0].dx;
        vdx = tp[1].dx;
        wdx = tp[2].dx;
    }
    // Every row's edges and starts, row j of every triangle at once.
    alignas(32) int32_t xs[8][8];
    alignas(32) int32_t ns[8][8];
    alignas(32) uint32_t start[6][8][8];
    alignas(32) float uws[8][8];
    alignas(32) float vws[8][8];
    alignas(32) float wws[8][8];
    alignas(32) int32_t exact[8][8];
    const V8f clip_lo = V8f{} + static_cast<float>(t.clip_left);
    const V8f clip_hi = V8f{} + static_cast<float>(t.clip_right);
    auto edge = [&](V8f fy, V8f org, V8f oy, V8f slope) {
        V8f x = org + (fy - oy) * slope;
        x = x > clip_lo ? x : clip_lo;
        x = x < clip_hi ? x : clip_hi;
        return ceil8(x);
    };
    // The most rows of a triangle the runs draw.
    V8i most_rows = rows & fast;
    auto larger = [](V8i a, V8i b) { return a > b ? a : b; };
    most_rows = larger(most_rows, __builtin_shufflevector(most_rows, most_rows, 4, 5, 6, 7, 0, 1, 2, 3));
    most_rows = larger(most_rows, __builtin_shufflevector(most_rows, most_rows, 2, 3, 0, 1, 6, 7, 4, 5));
    most_rows = larger(most_rows, __builtin_shufflevector(most_rows, most_rows, 1, 0, 3, 2, 5, 4, 7, 6));
    const int most = most_rows[0];
    for (int j = 0; j < most; ++j) {
        const V8f fy = __builtin_convertvector(y + j, V8f);
        const V8i up = fy < mid_y;
        const V8i x_long = edge(fy, top_x, top_y, long_dxdy);
        const V8i x_short = edge(fy, select(up, top_x, mid_x), select(up, top_y, mid_y), select(up, upper_dxdy, lower_dxdy));
        const V8i x0 = long_left != 0 ? x_long : x_short;
        const V8i n = (long_left != 0 ? x_short : x_long) - x0;
        const V8i empty = n <= 0;
        const V8i skip = empty | (rows <= j);
        const V8i fits = (n <= 8) & (x0 <= limit);
        const V8f fx0 = __builtin_convertvector(x0, V8f);
        const V8f last = __builtin_convertvector(n - 1, V8f);
        V8i bad = ~(skip | fits);
        V8i range = {};
        const V8u z = unsigned_bits(lane_start(plane[0], fy, fx0, last, &range));
        std::memcpy(start[0][j], &z, sizeof z);
        for (int p = 1; p < kPlanes; ++p) {
            const V8i c = __builtin_convertvector(lane_start(plane[p], fy, fx0, last, &range), V8i);
            std::memcpy(start[p][j], &c, sizeof c);
        }
        bad |= range & ~skip;
        fast &= ~bad;
        const V8i xv = x0 < limit ? x0 : V8i{} + limit;
        const V8i nv = n & ~empty;
        std::memcpy(xs[j], &xv, sizeof xv);
        std::memcpy(ns[j], &nv, sizeof nv);
        if constexpr (textured) {
            const V8f uw = tp[0].base + tp[0].dy * fy + udx * fx0;
            const V8f vw = tp[1].base + tp[1].dy * fy + vdx * fx0;
            const V8f w = tp[2].base + tp[2].dy * fy + wdx * fx0;
            const V8i in = texture_in_range(uw, vw, w, udx, vdx, wdx, last);
            std::memcpy(uws[j], &uw, sizeof uw);
            std::memcpy(vws[j], &vw, sizeof vw);
            std::memcpy(wws[j], &w, sizeof w);
            std::memcpy(exact[j], &in, sizeof in);
        }
    }
    // Where the filters differ, the triangles whose texels are smaller than their pixels.
    V8i minified_lanes{};
    if constexpr (textured) {
        if (ctx.k.linear_mag != ctx.k.linear_min) {
            const RasterTexture* texture = s.state.texture;
            minified_lanes = texels_exceed(V8f{} + static_cast<float>(1 << texture->width_log2),
                                           V8f{} + static_cast<float>(1 << texture->height_log2), va.tu, va.tv, vb.tu,
                                           vb.tv, vc.tu, vc.tv, area);
        }
    }
    // Locals, which the pixels' stores cannot be taken to change.
    SpanConst kc = ctx.k;
    const int color_pitch = t.color_pitch;
    const int depth_pitch = t.depth_pitch;
    for (int i = 0; i < count; ++i) {
        if (drawn[i] == 0) {
            continue;
        }
        if (fast[i] == 0) {
            triangle_body<F, true>(ctx, *corners[3 * i], *corners[3 * i + 1], *corners[3 * i + 2]);
            continue;
        }
        if constexpr (textured) {
            kc.linear = minified_lanes[i] != 0 ? ctx.k.linear_min : ctx.k.linear_mag;
        }
        RunSteps runs{};
        runs.z = kLanes * step[0][i];
        runs.r = kLanes * step[1][i];
        runs.g = kLanes * step[2][i];
        runs.b = kLanes * step[3][i];
        if constexpr (kHi) {
            runs.a = kLanes * step[4][i];
            runs.f = kLanes * step[5][i];
        }
        uint16_t* color = t.color + y[i] * color_pitch;
        uint16_t* depth = nullptr;
        if constexpr (kDepth) {
            depth = t.depth + y[i] * depth_pitch;
        }
        // The runs read only the steps along the row.
        TexturePlanes tex{};
        if constexpr (textured) {
            tex.udx = udx[i];
            tex.vdx = vdx[i];
            tex.wdx = wdx[i];
        }
        const int n_rows = rows[i];
        for (int j = 0; j < n_rows; ++j) {
            V8u texel = {};
            if constexpr (textured) {
                texel = run_texels(kc, tex, uws[j][i], vws[j][i], wws[j][i], exact[j][i] != 0);
            }
            uint32_t a = 0;
            uint32_t f = 0;
            if constexpr (kHi) {
                a = start[4][j][i];
                f = start[5][j][i];
            }
            const int x = xs[j][i];
            short_run<F>(kc, runs, ns[j][i], start[0][j][i], start[1][j][i], start[2][j][i], start[3][j][i], a, f,
                         texel, color + x, depth_at<F>(depth, x));
            color += color_pitch;
            if constexpr (kDepth) {
                depth += depth_pitch;
            }
        }
    }
}

using BatchFn = void (*)(const TriangleContext& c, const HostTLVertex* const* corners, int count);
using BatchTable = std::array<BatchFn, kKindCount>;

using TriangleTable = std::array<TriangleFn, kKindCount>;

// Every kind for the baseline instruction set, and for AVX2 where the compiler can build it.
// Both run the same operations in the same order without fused multiply-adds, so they draw
// the same pixels and depths.
extern const TriangleTable kTriangles;
#if defined(__x86_64__) && defined(__GNUC__)
#define VH_RASTER_AVX2 1
extern const TriangleTable kTrianglesAvx2;
// Eight triangles at a time, AVX2 only; null for the kinds set up one at a time.
extern const BatchTable kBatchesAvx2;
#else
#define VH_RASTER_AVX2 0
#endif

}  // namespace raster_kernels
