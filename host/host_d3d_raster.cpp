// Scanline rasteriser of the software device. A triangle is set up once in floating point (plane
// gradients of depth, colour, fog and texture coordinates over w); every span then runs a loop
// specialised at compile time for its states, in 16.16 fixed point, with textures sampled
// perspective-correctly at every pixel. Lines and points plot one-pixel spans.
#include "host/host_d3d_raster.h"

#include "host/host_d3d_raster_kernels.h"

namespace raster_kernels {

template <unsigned F>
void triangle(const TriangleContext& ctx, const HostTLVertex& a, const HostTLVertex& b, const HostTLVertex& c)
{
    triangle_body<F, false>(ctx, a, b, c);
}

template <unsigned... I>
constexpr TriangleTable make_triangle_table(std::integer_sequence<unsigned, I...>)
{
    return TriangleTable{&triangle<I>...};
}

const TriangleTable kTriangles = make_triangle_table(std::make_integer_sequence<unsigned, kKindCount>{});

}  // namespace raster_kernels

namespace {

using namespace raster_kernels;
using SpanFn = void (*)(const SpanConst& k, const Span& s, int n, uint16_t* color, uint16_t* depth);

template <unsigned... I>
constexpr auto make_table(std::integer_sequence<unsigned, I...>)
{
    return std::array<SpanFn, sizeof...(I)>{&span_loop<I>...};
}

const auto kSpanTable = make_table(std::make_integer_sequence<unsigned, kKindCount>{});

// Attributes of a vertex in the units the spans use.
struct Attr {
    float x, y;
    float z, r, g, b, a, f;
    float uw, vw, w;
};

Attr attributes(const HostTLVertex& v, const RasterSetup& s)
{
    Attr t{};
    t.x = v.sx;
    t.y = v.sy;
    // Half a unit of headroom on both sides: interpolation never leaves the range through
    // rounding, and the truncation at each pixel rounds to nearest.
    t.z = 0.5f + std::clamp(v.sz, 0.0f, 1.0f) * 65534.0f;
    t.a = 0.5f + static_cast<float>(v.color >> 24);
    t.r = 0.5f + static_cast<float>((v.color >> 16) & 0xFF);
    t.g = 0.5f + static_cast<float>((v.color >> 8) & 0xFF);
    t.b = 0.5f + static_cast<float>(v.color & 0xFF);
    t.f = 0.5f + static_cast<float>(v.specular >> 24);
    const RasterTexture* tex = s.state.texture;
    if (tex != nullptr) {
        float w = 1.0f;
        if (s.state.perspective && v.rhw > 0.0f && std::isfinite(v.rhw)) {
            w = v.rhw;
        }
        t.w = w;
        t.uw = v.tu * static_cast<float>(1 << tex->width_log2) * w;
        t.vw = v.tv * static_cast<float>(1 << tex->height_log2) * w;
    }
    return t;
}

// The flat-shading override: colour (and alpha) of the leading vertex everywhere.
void flatten(Attr* t, const Attr& lead)
{
    t->r = lead.r;
    t->g = lead.g;
    t->b = lead.b;
    t->a = lead.a;
}

inline int32_t fixed_colour(float v)
{
    return static_cast<int32_t>(std::clamp(v, 0.0f, 255.99f) * 65536.0f);
}

inline uint32_t fixed_depth(float v)
{
    return static_cast<uint32_t>(static_cast<int64_t>(std::clamp(v, 0.0f, 65535.99f) * 65536.0f));
}

// A one-pixel span at vertex values; points and lines.
void plot(const RasterTarget& t, const RasterSetup& s, const SpanConst& k, int x, int y, const Attr& v)
{
    if (x < t.clip_left || x >= t.clip_right || y < t.clip_top || y >= t.clip_bottom) {
        return;
    }
    Span sp{};
    sp.z = fixed_depth(v.z);
    sp.r = fixed_colour(v.r);
    sp.g = fixed_colour(v.g);
    sp.b = fixed_colour(v.b);
    sp.a = fixed_colour(v.a);
    sp.f = fixed_colour(v.f);
    sp.uw = v.uw;
    sp.vw = v.vw;
    sp.w = v.w > 0.0f ? v.w : 1.0f;
    uint16_t dummy = 0;
    uint16_t* depth = t.depth != nullptr ? t.depth + y * t.depth_pitch + x : &dummy;
    kSpanTable[s.span_kind](k, sp, 1, t.color + y * t.color_pitch + x, depth);
}

bool processor_has_avx2()
{
#if VH_RASTER_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

#if VH_RASTER_AVX2
const TriangleTable* g_triangles = processor_has_avx2() ? &kTrianglesAvx2 : &kTriangles;
const BatchTable* g_batches = processor_has_avx2() ? &kBatchesAvx2 : nullptr;
#else
const TriangleTable* g_triangles = &kTriangles;
const BatchTable* g_batches = nullptr;
#endif

}  // namespace

RasterIsa raster_isa()
{
#if VH_RASTER_AVX2
    if (g_triangles == &kTrianglesAvx2) {
        return RasterIsa::Avx2;
    }
#endif
    return RasterIsa::Baseline;
}

bool raster_set_isa(RasterIsa isa)
{
#if VH_RASTER_AVX2
    if (isa == RasterIsa::Avx2) {
        if (!processor_has_avx2()) {
            return false;
        }
        g_triangles = &kTrianglesAvx2;
        g_batches = &kBatchesAvx2;
        return true;
    }
#endif
    if (isa != RasterIsa::Baseline) {
        return false;
    }
    g_triangles = &kTriangles;
    g_batches = nullptr;
    return true;
}

RasterState raster_default_state()
{
    RasterState s{};
    s.texture = nullptr;
    s.fill_mode = kFillSolid;
    s.shade_mode = kShadeGouraud;
    s.cull_mode = kCullCcw;
    s.perspective = true;
    s.z_enable = true;
    s.z_write = true;
    s.z_func = kCmpLessEqual;
    s.blend_enable = false;
    s.src_blend = kBlendOne;
    s.dest_blend = kBlendZero;
    s.texture_blend = kTexBlendModulate;
    s.alpha_test = false;
    s.alpha_func = kCmpAlways;
    s.alpha_ref = 0;
    s.fog_enable = false;
    s.fog_color = 0;
    s.last_pixel = false;
    s.texture_mag = kFilterNearest;
    s.texture_min = kFilterNearest;
    return s;
}

void raster_prepare(const RasterState& state, bool has_depth, RasterSetup* out)
{
    out->state = state;
    out->draws = true;
    out->z_bias = 0;
    unsigned kind = 0;
    if (state.texture != nullptr && state.texture->texels != nullptr) {
        kind |= kTex;
    } else {
        out->state.texture = nullptr;
    }
    if (state.shade_mode != kShadeFlat) {
        kind |= kGouraud;
    }
    // Only blends that mix by source alpha are offered; (ONE, ZERO) and the rest draw opaque.
    if (state.blend_enable && (state.src_blend == kBlendSrcAlpha || state.src_blend == kBlendBothSrcAlpha)) {
        kind |= kBlend;
    }
    if (state.fog_enable) {
        kind |= kFog;
    }
    if (state.z_enable && has_depth) {
        switch (state.z_func) {
        case kCmpAlways:
            break;
        case kCmpNever:
            out->draws = false;
            break;
        case kCmpLess:
            out->z_bias = 1;
            kind |= kZTest;
            break;
        default:
            kind |= kZTest;
            break;
        }
        if (state.z_write) {
            kind |= kZWrite;
        }
    }
    // Alpha test as a range of passing values, inverted for "not equal".
    out->alpha_lo = 0;
    out->alpha_hi = 255;
    out->alpha_invert = 0;
    if (state.alpha_test && state.alpha_func != kCmpAlways) {
        const uint32_t ref = std::min<uint32_t>(state.alpha_ref, 255);
        kind |= kAlphaTest;
        switch (state.alpha_func) {
        case kCmpNever:
            out->draws = false;
            break;
        case kCmpLess:
            out->alpha_hi = ref - 1;
            out->alpha_invert = ref == 0 ? 1 : 0;  // nothing passes
            if (ref == 0) {
                out->alpha_hi = 255;
            }
            break;
        case kCmpEqual:
            out->alpha_lo = ref;
            out->alpha_hi = ref;
            break;
        case kCmpLessEqual:
            out->alpha_hi = ref;
            break;
        case kCmpGreater:
            out->alpha_lo = ref + 1;
            break;
        case kCmpNotEqual:
            out->alpha_lo = ref;
            out->alpha_hi = ref;
            out->alpha_invert = 1;
            break;
        case kCmpGreaterEqual:
            out->alpha_lo = ref;
            break;
        default:
            break;
        }
    }
    out->span_kind = kind;
}

void raster_triangle(const RasterTarget& t, const RasterSetup& s, const HostTLVertex& a, const HostTLVertex& b,
                     const HostTLVertex& c)
{
    if (!s.draws) {
        return;
    }
    // A Gouraud triangle whose corners share one colour (the HUD's panels, flat-lit faces) draws
    // exactly what the flat kind draws, without stepping four colour lanes at every pixel.
    unsigned kind = s.span_kind;
    if ((kind & kGouraud) != 0 && a.color == b.color && a.color == c.color) {
        kind &= ~kGouraud;
    }
    TriangleContext ctx;
    triangle_context(t, s, &ctx);
    (*g_triangles)[kind](ctx, a, b, c);
}

namespace {

// Marks a triangle whose corners leave nothing to draw.
constexpr unsigned kNoPixels = ~0u;

// The kind one solid triangle of a draw takes: the draw's kind less the steps its corners make
// idle. The one-colour kind where the corners share a colour. No fog where every corner's fog
// byte is 255: the fog factor is then 256 at every pixel, which leaves each colour as it is. No
// alpha test for an untextured triangle of one alpha (the one-colour and flat kinds): the test
// passes at every pixel or at none. No depth test for corners at depth 0 or nearer (or not a
// number) under a test without bias: every pixel's depth is then 0, which passes against any
// value in the buffer. Fog, alpha and depth are dropped only where their planes come out exactly
// level, as they do for corners at finite places that span an area whose reciprocal is finite;
// and fog only where its level value keeps the spans' plain form, as the draw's margin allows.
inline unsigned corner_kind(unsigned kind, const RasterSetup& s, bool fog_level_fits, const HostTLVertex& a,
                            const HostTLVertex& b, const HostTLVertex& c)
{
    if (a.color == b.color && a.color == c.color) {
        kind &= ~kGouraud;
    }
    const bool nearest =
        (kind & kZTest) != 0 && s.z_bias == 0 && !(a.sz > 0.0f) && !(b.sz > 0.0f) && !(c.sz > 0.0f);
    if ((kind & (kFog | kAlphaTest)) == 0 && !nearest) {
        return kind;
    }
    constexpr float kFar = 1e15f;
    const bool placed = std::fabs(a.sx) <= kFar && std::fabs(a.sy) <= kFar && std::fabs(b.sx) <= kFar &&
                        std::fabs(b.sy) <= kFar && std::fabs(c.sx) <= kFar && std::fabs(c.sy) <= kFar;
    if (!placed) {
        return kind;
    }
    const float area = (b.sx - a.sx) * (c.sy - a.sy) - (c.sx - a.sx) * (b.sy - a.sy);
    if (!(std::fabs(area) >= 1e-30f)) {
        return kind;
    }
    if (nearest) {
        kind &= ~kZTest;
    }
    if ((kind & kFog) != 0 && fog_level_fits && (a.specular & b.specular & c.specular) >> 24 == 0xFF) {
        kind &= ~kFog;
    }
    if ((kind & (kAlphaTest | kTex | kGouraud)) == kAlphaTest) {
        // The flat kinds take the leading corner's alpha everywhere.
        const uint32_t alpha = a.color >> 24;
        const bool inside = alpha >= s.alpha_lo && alpha <= s.alpha_hi;
        if (inside == (s.alpha_invert != 0)) {
            return kNoPixels;
        }
        kind &= ~kAlphaTest;
    }
    return kind;
}

// Whether a solid triangle has no row inside the clip rectangle's rows: every corner at or above
// its top edge, or every corner past the last row's line. Rows start at each corner's y rounded
// up, so such a triangle draws nothing; a corner not a number keeps the triangle.
inline bool outside_rows(const RasterTarget& t, const HostTLVertex& a, const HostTLVertex& b, const HostTLVertex& c)
{
    const float top = static_cast<float>(t.clip_top);
    const float last = static_cast<float>(t.clip_bottom - 1);
    return (a.sy <= top && b.sy <= top && c.sy <= top) || (a.sy > last && b.sy > last && c.sy > last);
}

}  // namespace

void raster_triangles(const RasterTarget& t, const RasterSetup& s, const HostTLVertex* vertices, size_t vertex_count,
                      const uint8_t* entries, uint32_t count, uint32_t stride)
{
    if (!s.draws) {
        return;
    }
    const bool solid = s.state.fill_mode != kFillPoint && s.state.fill_mode != kFillWireframe;
    TriangleContext ctx;
    triangle_context(t, s, &ctx);
    // A level fog lane at 255.5 stays inside the bounds the spans keep while the margin is at
    // most half a colour unit (a clip rectangle under 30000 pixels wide).
    const bool fog_level_fits = ctx.margin <= 32767.0f;
    const TriangleTable& triangles = *g_triangles;
    if (solid && g_batches != nullptr && (*g_batches)[s.span_kind] != nullptr) {
        // Runs of up to eight triangles of one kind, set up together (the bits a triangle's
        // corners may drop never decide whether a kind has a batch).
        const BatchTable& batches = *g_batches;
        const HostTLVertex* corners[24];
        int held = 0;
        unsigned held_kind = 0;
        // A run short of eight fills its other lanes with its first triangle's corners.
        auto flush = [&] {
            for (int i = 3 * held; i < 24; ++i) {
                corners[i] = corners[i % 3];
            }
            batches[held_kind](ctx, corners, held);
            held = 0;
        };
        for (uint32_t i = 0; i < count; ++i, entries += stride) {
            HostTriangle tri;
            std::memcpy(&tri, entries, sizeof tri);
            if (std::max({tri.v1, tri.v2, tri.v3}) >= vertex_count) {
                continue;
            }
            const HostTLVertex* a = &vertices[tri.v1];
            const HostTLVertex* b = &vertices[tri.v2];
            const HostTLVertex* c = &vertices[tri.v3];
            if (outside_rows(t, *a, *b, *c)) {
                continue;
            }
            const unsigned kind = corner_kind(s.span_kind, s, fog_level_fits, *a, *b, *c);
            if (kind == kNoPixels) {
                continue;
            }
            if (kind != held_kind && held > 0) {
                flush();
            }
            held_kind = kind;
            corners[3 * held] = a;
            corners[3 * held + 1] = b;
            corners[3 * held + 2] = c;
            if (++held == 8) {
                flush();
            }
        }
        if (held > 0) {
            flush();
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i, entries += stride) {
        HostTriangle tri;
        std::memcpy(&tri, entries, sizeof tri);
        if (tri.v1 >= vertex_count || tri.v2 >= vertex_count || tri.v3 >= vertex_count) {
            continue;
        }
        const HostTLVertex& a = vertices[tri.v1];
        const HostTLVertex& b = vertices[tri.v2];
        const HostTLVertex& c = vertices[tri.v3];
        if (!solid) {
            raster_triangle_filled(t, s, a, b, c, tri.flags);
            continue;
        }
        if (outside_rows(t, a, b, c)) {
            continue;
        }
        const unsigned kind = corner_kind(s.span_kind, s, fog_level_fits, a, b, c);
        if (kind != kNoPixels) {
            triangles[kind](ctx, a, b, c);
        }
    }
}

void raster_line(const RasterTarget& t, const RasterSetup& s, const HostTLVertex& va, const HostTLVertex& vb)
{
    if (!s.draws) {
        return;
    }
    Attr a = attributes(va, s);
    Attr b = attributes(vb, s);
    if (s.state.shade_mode == kShadeFlat) {
        flatten(&b, a);
    }
    SpanConst k{};
    span_const(s, &k);
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float len = std::max(std::fabs(dx), std::fabs(dy));
    if (!(len < 65536.0f)) {
        return;
    }
    int steps = static_cast<int>(len + 0.5f);
    const int last = s.state.last_pixel ? steps - 1 : steps;
    const float inv = steps > 0 ? 1.0f / static_cast<float>(steps) : 0.0f;
    for (int i = 0; i <= last; ++i) {
        const float u = static_cast<float>(i) * inv;
        Attr v{};
        v.x = a.x + dx * u;
        v.y = a.y + dy * u;
        v.z = a.z + (b.z - a.z) * u;
        v.r = a.r + (b.r - a.r) * u;
        v.g = a.g + (b.g - a.g) * u;
        v.b = a.b + (b.b - a.b) * u;
        v.a = a.a + (b.a - a.a) * u;
        v.f = a.f + (b.f - a.f) * u;
        v.uw = a.uw + (b.uw - a.uw) * u;
        v.vw = a.vw + (b.vw - a.vw) * u;
        v.w = a.w + (b.w - a.w) * u;
        plot(t, s, k, static_cast<int>(std::floor(v.x + 0.5f)), static_cast<int>(std::floor(v.y + 0.5f)), v);
    }
}

void raster_point(const RasterTarget& t, const RasterSetup& s, const HostTLVertex& v)
{
    if (!s.draws) {
        return;
    }
    const Attr a = attributes(v, s);
    if (!(std::fabs(a.x) < 1e8f && std::fabs(a.y) < 1e8f)) {
        return;
    }
    SpanConst k{};
    span_const(s, &k);
    plot(t, s, k, static_cast<int>(std::floor(a.x + 0.5f)), static_cast<int>(std::floor(a.y + 0.5f)), a);
}

void raster_triangle_filled(const RasterTarget& t, const RasterSetup& s, const HostTLVertex& a, const HostTLVertex& b,
                            const HostTLVertex& c, uint16_t flags)
{
    switch (s.state.fill_mode) {
    case kFillPoint:
        raster_point(t, s, a);
        raster_point(t, s, b);
        raster_point(t, s, c);
        break;
    case kFillWireframe:
        if ((flags & kTriEdge1) != 0) {
            raster_line(t, s, a, b);
        }
        if ((flags & kTriEdge2) != 0) {
            raster_line(t, s, b, c);
        }
        if ((flags & kTriEdge3) != 0) {
            raster_line(t, s, c, a);
        }
        break;
    default:
        raster_triangle(t, s, a, b, c);
        break;
    }
}
