// The rasteriser's shortcuts: every combination of states draws the same pixels and depths on
// the baseline build and on the AVX2 build, over triangles of every size, clipped, far off
// screen and degenerate, under either texture filter; and short rows draw as the row loop does.
// Then what the texture filters draw: blocks or ramps, which filter a triangle takes, and edges
// of transparent texels.
#include "host/host_d3d_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr unsigned kKinds = 128;

// Kind bits: texture, Gouraud, blend, alpha test, fog, depth test, depth write; z_func is the
// depth test's function.
RasterState state_of(unsigned kind, const RasterTexture* texture, uint32_t z_func = kCmpLessEqual)
{
    RasterState s = raster_default_state();
    s.cull_mode = kCullNone;
    s.texture = (kind & 1) != 0 ? texture : nullptr;
    s.shade_mode = (kind & 2) != 0 ? kShadeGouraud : kShadeFlat;
    s.blend_enable = (kind & 4) != 0;
    s.src_blend = (kind & 4) != 0 ? kBlendSrcAlpha : kBlendOne;
    s.dest_blend = (kind & 4) != 0 ? kBlendInvSrcAlpha : kBlendZero;
    s.alpha_test = (kind & 8) != 0;
    s.alpha_func = kCmpGreater;
    s.alpha_ref = 0x50;
    s.fog_enable = (kind & 16) != 0;
    s.fog_color = 0x204060;
    s.z_enable = (kind & (32 | 64)) != 0;
    s.z_func = (kind & 32) != 0 ? z_func : kCmpAlways;
    s.z_write = (kind & 64) != 0;
    return s;
}

struct Lcg {
    uint32_t x = 12345;
    uint32_t next()
    {
        x = x * 1664525u + 1013904223u;
        return x;
    }
    float range(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next() >> 8) / 16777216.0f; }
};

// A corner at (x, y, z) with a random 1/w, colours and texture place.
HostTLVertex random_corner(Lcg& r, float x, float y, float z)
{
    HostTLVertex p{};
    p.sx = x;
    p.sy = y;
    p.sz = z;
    p.rhw = r.range(0.2f, 1.5f);
    p.color = r.next();
    p.specular = r.next();
    p.tu = r.range(-2.0f, 2.0f);
    p.tv = r.range(-2.0f, 2.0f);
    return p;
}

// A mix of tiny, small, large, clipped and far-off-screen triangles with varied attributes.
std::vector<HostTLVertex> triangles()
{
    Lcg r;
    std::vector<HostTLVertex> v;
    const float sizes[] = {2.0f, 4.5f, 9.0f, 30.0f, 200.0f, 1e6f};
    for (int i = 0; i < 240; ++i) {
        const float size = sizes[i % 6];
        const float cx = r.range(-20.0f, kWidth + 20.0f);
        const float cy = r.range(-20.0f, kHeight + 20.0f);
        for (int k = 0; k < 3; ++k) {
            HostTLVertex p{};
            p.sx = cx + r.range(-size, size);
            p.sy = cy + r.range(-size, size);
            p.sz = r.range(-0.1f, 1.1f);
            p.rhw = r.range(0.05f, 2.0f);
            p.color = r.next();
            p.specular = r.next();
            p.tu = r.range(-3.0f, 3.0f);
            p.tv = r.range(-3.0f, 3.0f);
            v.push_back(p);
        }
    }
    // Small triangles of every height up to nine rows, at quarter-pixel offsets, with the long
    // edge on either side and the middle corner at either end: short rows are drawn two at a
    // time, so odd and even row counts and a side that turns between them all show.
    for (int rows = 1; rows <= 9; ++rows) {
        for (int form = 0; form < 4; ++form) {
            const float x = 6.0f + static_cast<float>(rows * 9 % 80) + 0.25f * static_cast<float>(form);
            const float y = 4.0f + static_cast<float>(rows * 6) + 0.25f * static_cast<float>(form);
            const float h = static_cast<float>(rows) - 0.1f;
            const float w = 1.5f + 0.75f * static_cast<float>(rows % 5);
            const float mid = (form & 1) != 0 ? 0.3f : 0.7f;
            const float side = (form & 2) != 0 ? w : -w;
            const float corners[3][2] = {{x, y}, {x + side, y + h * mid}, {x + 0.5f * side, y + h}};
            for (const auto& c : corners) {
                const float z = r.range(0.0f, 1.0f);
                v.push_back(random_corner(r, c[0], c[1], z));
            }
        }
    }
    return v;
}

// Wide triangles at one depth, each pair over each other, so that depths meet equal ones.
std::vector<HostTLVertex> equal_depths()
{
    Lcg r;
    std::vector<HostTLVertex> v;
    for (int i = 0; i < 3; ++i) {
        const float y = 5.0f + 17.0f * static_cast<float>(i);
        const float corners[3][2] = {{-4.0f, y}, {kWidth + 4.0f, y + 3.0f}, {10.0f, y + 20.0f}};
        for (int copy = 0; copy < 2; ++copy) {
            for (const auto& c : corners) {
                v.push_back(random_corner(r, c[0] + static_cast<float>(copy), c[1], 0.25f * static_cast<float>(i + 1)));
            }
        }
    }
    return v;
}

// A 32 x 16 texture, every texel different: with alpha, or opaque.
struct PatternTexture {
    std::vector<uint32_t> texels = std::vector<uint32_t>(32 * 16);
    RasterTexture texture{texels.data(), 5, 4, true};

    explicit PatternTexture(bool alpha = true)
    {
        texture.has_alpha = alpha;
        for (size_t i = 0; i < texels.size(); ++i) {
            texels[i] = static_cast<uint32_t>(i * 0x9E3779B9u) | (alpha ? 0u : 0xFF000000u);
        }
    }
};

// The texture filters for triangles whose texels come out larger than pixels, and smaller.
struct Filters {
    uint32_t mag;
    uint32_t min;
};

constexpr Filters kNearest{kFilterNearest, kFilterNearest};
constexpr Filters kLinear{kFilterLinear, kFilterLinear};
// Filtering forms a textured kind draws in: nearest, linear (texels with alpha or not), and
// each filter only for one side, which every triangle chooses for itself.
struct FilterCase {
    Filters filters;
    bool alpha;
};
constexpr FilterCase kFilterCases[] = {{kNearest, true},
                                       {kLinear, true},
                                       {kLinear, false},
                                       {{kFilterLinear, kFilterNearest}, true},
                                       {{kFilterNearest, kFilterLinear}, false}};

// A target filled with a pattern, so that a pixel drawn or left alone shows.
struct Picture {
    std::vector<uint16_t> color = std::vector<uint16_t>(kWidth * kHeight);
    std::vector<uint16_t> depth = std::vector<uint16_t>(kWidth * kHeight);

    Picture()
    {
        for (int i = 0; i < kWidth * kHeight; ++i) {
            color[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
            depth[i] = static_cast<uint16_t>(0x8000 + (i * 40503u >> 3) % 0x7FFF);
        }
    }
};

// The triangles one call each, or as one list (which AVX2 sets up several at a time).
Picture draw(unsigned kind, const std::vector<HostTLVertex>& v, const RasterTexture& texture,
             uint32_t z_func = kCmpLessEqual, bool list = false, uint32_t cull = kCullNone, Filters filters = kNearest)
{
    Picture p;
    // A clip rectangle inside the target, so that the pixels around it show any stray write.
    const RasterTarget t{p.color.data(), kWidth, p.depth.data(), kWidth, 3, 2, kWidth - 5, kHeight - 3};
    RasterState state = state_of(kind, &texture, z_func);
    state.cull_mode = cull;
    state.texture_mag = filters.mag;
    state.texture_min = filters.min;
    RasterSetup setup{};
    raster_prepare(state, true, &setup);
    if (list) {
        std::vector<HostTriangle> entries;
        for (size_t i = 0; i + 2 < v.size(); i += 3) {
            const auto k = static_cast<uint16_t>(i);
            entries.push_back({k, static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 2), 0});
        }
        raster_triangles(t, setup, v.data(), v.size(), reinterpret_cast<const uint8_t*>(entries.data()),
                         static_cast<uint32_t>(entries.size()), sizeof(HostTriangle));
        return p;
    }
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        raster_triangle(t, setup, v[i], v[i + 1], v[i + 2]);
    }
    return p;
}

TEST(RasterIsa, EveryKindDrawsTheSamePixelsOnEveryInstructionSet)
{
    const RasterIsa chosen = raster_isa();
    if (!raster_set_isa(RasterIsa::Avx2)) {
        GTEST_SKIP() << "the processor has no AVX2";
    }
    const PatternTexture textures[2] = {PatternTexture(false), PatternTexture(true)};
    const std::vector<HostTLVertex> sets[2] = {triangles(), equal_depths()};
    for (unsigned kind = 0; kind < kKinds; ++kind) {
        for (const FilterCase& filter : kFilterCases) {
            if ((kind & 1) == 0 && filter.filters.mag != kFilterNearest) {
                continue;  // no texture to filter
            }
            const RasterTexture& texture = textures[filter.alpha ? 1 : 0].texture;
            const Filters f = filter.filters;
            for (const uint32_t z_func : {kCmpLessEqual, kCmpLess}) {
                if (z_func != kCmpLessEqual && (kind & 32) == 0) {
                    continue;  // no depth test
                }
                const std::string what = "kind " + std::to_string(kind) + " depth function " + std::to_string(z_func) +
                                         " filters " + std::to_string(f.mag) + "/" + std::to_string(f.min) +
                                         (filter.alpha ? " alpha" : " opaque");
                for (const auto& v : sets) {
                    ASSERT_TRUE(raster_set_isa(RasterIsa::Avx2));
                    const Picture wide = draw(kind, v, texture, z_func, false, kCullNone, f);
                    const Picture batched = draw(kind, v, texture, z_func, true, kCullNone, f);
                    ASSERT_TRUE(raster_set_isa(RasterIsa::Baseline));
                    const Picture base = draw(kind, v, texture, z_func, false, kCullNone, f);
                    EXPECT_EQ(wide.color, base.color) << what;
                    EXPECT_EQ(wide.depth, base.depth) << what;
                    EXPECT_EQ(batched.color, base.color) << "list, " << what;
                    EXPECT_EQ(batched.depth, base.depth) << "list, " << what;
                }
            }
        }
    }
    raster_set_isa(chosen);
}

// A list set up several triangles at a time draws what the baseline draws one triangle at a
// time, whatever mix a run of triangles holds: culled and degenerate ones, one-colour ones
// among shaded ones (another kind), rows too long or too near the clip rectangle's right side
// for short runs, depth too steep for their steps, corners not numbers, and a last run short
// of a whole batch.
TEST(RasterIsa, TriangleListsInRunsDrawAsOneByOne)
{
    const RasterIsa chosen = raster_isa();
    if (!raster_set_isa(RasterIsa::Avx2)) {
        GTEST_SKIP() << "the processor has no AVX2";
    }
    const PatternTexture pattern;
    Lcg r;
    std::vector<HostTLVertex> v;
    for (int i = 0; i < 203; ++i) {
        // Mostly short triangles; every seventh tall, every eleventh by the right side.
        const float size = i % 7 == 3 ? 14.0f : 1.0f + static_cast<float>(i % 5);
        const float cx = i % 11 == 4 ? kWidth - 8.0f : r.range(4.0f, kWidth - 12.0f);
        const float cy = r.range(2.0f, kHeight - 6.0f);
        const uint32_t colour = r.next();
        for (int k = 0; k < 3; ++k) {
            HostTLVertex p = random_corner(r, cx + r.range(0.0f, size), cy + r.range(0.0f, size), r.range(0.0f, 1.0f));
            if (i % 4 == 1) {
                p.color = colour;  // one colour: the other kind, in runs of its own
            }
            if (i % 13 == 6) {
                p.sz = k == 1 ? 1.0f : 0.0f;  // depth from end to end within a pixel or two
            }
            if (i % 29 == 9 && k == 2) {
                p.sy = std::nanf("");
            }
            if (i % 17 == 8) {
                p.sy = cy;  // a line: no area
            }
            v.push_back(p);
        }
    }
    for (const uint32_t cull : {kCullNone, kCullCw, kCullCcw}) {
        for (const unsigned kind : {2u, 3u, 19u, 38u, 98u, 99u, 111u, 127u}) {
            ASSERT_TRUE(raster_set_isa(RasterIsa::Avx2));
            const Picture batched = draw(kind, v, pattern.texture, kCmpLessEqual, true, cull);
            ASSERT_TRUE(raster_set_isa(RasterIsa::Baseline));
            const Picture base = draw(kind, v, pattern.texture, kCmpLessEqual, false, cull);
            EXPECT_EQ(batched.color, base.color) << "kind " << kind << " cull " << cull;
            EXPECT_EQ(batched.depth, base.depth) << "kind " << kind << " cull " << cull;
        }
    }
    // Textured runs where each triangle chooses its filter (the one for texels larger than pixels,
    // or smaller): every third triangle's texture coordinates shrunk to a texel or two, so that
    // both sides meet within a run.
    std::vector<HostTLVertex> mixed = v;
    for (size_t i = 0; i < mixed.size(); ++i) {
        if (i / 3 % 3 == 1) {
            mixed[i].tu *= 0.02f;
            mixed[i].tv *= 0.05f;
        }
    }
    for (const Filters f : {kLinear, Filters{kFilterLinear, kFilterNearest}, Filters{kFilterNearest, kFilterLinear}}) {
        for (const unsigned kind : {3u, 99u, 107u}) {
            ASSERT_TRUE(raster_set_isa(RasterIsa::Avx2));
            const Picture batched = draw(kind, mixed, pattern.texture, kCmpLessEqual, true, kCullNone, f);
            ASSERT_TRUE(raster_set_isa(RasterIsa::Baseline));
            const Picture base = draw(kind, mixed, pattern.texture, kCmpLessEqual, false, kCullNone, f);
            EXPECT_EQ(batched.color, base.color) << "kind " << kind << " filters " << f.mag << "/" << f.min;
            EXPECT_EQ(batched.depth, base.depth) << "kind " << kind << " filters " << f.mag << "/" << f.min;
        }
    }
    raster_set_isa(chosen);
}

// A draw's triangles in one call draw what they draw one call each: the per-draw choice of the
// shaded and one-colour kinds, a triangle naming a vertex past the array left out, and the
// wireframe and point fill modes.
TEST(Raster, ATriangleListDrawsAsItsTrianglesOneByOne)
{
    const PatternTexture pattern;
    std::vector<HostTLVertex> v = triangles();
    // Every fifth triangle of one colour: the one-colour kind's shortcut.
    for (size_t i = 0; i + 2 < v.size(); i += 15) {
        v[i + 1].color = v[i].color;
        v[i + 2].color = v[i].color;
    }
    std::vector<HostTriangle> entries;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        const auto k = static_cast<uint16_t>(i);
        entries.push_back({k, static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 2),
                           static_cast<uint16_t>(i % 8)});
    }
    entries.insert(entries.begin() + 5, HostTriangle{0, 1, static_cast<uint16_t>(v.size()), 7});
    for (const uint32_t fill : {kFillSolid, kFillWireframe, kFillPoint}) {
        for (const unsigned kind : {0u, 2u, 3u, 98u, 99u, 126u, 127u}) {
            RasterState state = state_of(kind, &pattern.texture);
            state.fill_mode = fill;
            RasterSetup setup{};
            raster_prepare(state, true, &setup);
            Picture batch;
            Picture single;
            const RasterTarget tb{batch.color.data(), kWidth, batch.depth.data(), kWidth, 3, 2, kWidth - 5, kHeight - 3};
            const RasterTarget ts{single.color.data(), kWidth, single.depth.data(), kWidth, 3, 2, kWidth - 5, kHeight - 3};
            raster_triangles(tb, setup, v.data(), v.size(), reinterpret_cast<const uint8_t*>(entries.data()),
                             static_cast<uint32_t>(entries.size()), sizeof(HostTriangle));
            for (const HostTriangle& e : entries) {
                if (e.v3 < v.size()) {
                    raster_triangle_filled(ts, setup, v[e.v1], v[e.v2], v[e.v3], e.flags);
                }
            }
            EXPECT_EQ(batch.color, single.color) << "fill " << fill << " kind " << kind;
            EXPECT_EQ(batch.depth, single.depth) << "fill " << fill << " kind " << kind;
        }
    }
}

// Short rows take a shortcut that reads and rewrites a few pixels past the span, which needs room
// before the clip rectangle's right side; nearer that side the row loop draws them. Either way
// the pixels and depths must be the same.
TEST(Raster, ClipSideBeyondTheTriangleChangesNothing)
{
    const PatternTexture pattern;
    const RasterTexture& texture = pattern.texture;
    Lcg r;
    for (unsigned kind = 0; kind < kKinds; ++kind) {
        RasterSetup setup{};
        raster_prepare(state_of(kind, &texture), true, &setup);
        for (int i = 0; i < 40; ++i) {
            const float size = 0.5f + static_cast<float>(i % 7);
            const float cx = r.range(10.0f, kWidth - 20.0f);
            const float cy = r.range(10.0f, kHeight - 10.0f);
            HostTLVertex v[3];
            float right = 0.0f;
            for (HostTLVertex& p : v) {
                p = HostTLVertex{cx + r.range(0.0f, size),
                                 cy + r.range(-size, size),
                                 r.range(0.0f, 1.0f),
                                 r.range(0.2f, 1.0f),
                                 r.next(),
                                 r.next(),
                                 r.range(-1.0f, 1.0f),
                                 r.range(-1.0f, 1.0f)};
                right = std::max(right, p.sx);
            }
            Picture open;
            Picture tight;
            const RasterTarget wide{open.color.data(), kWidth, open.depth.data(), kWidth, 0, 0, kWidth, kHeight};
            const int side = static_cast<int>(std::ceil(right)) + 1;
            const RasterTarget near{tight.color.data(), kWidth, tight.depth.data(), kWidth, 0, 0, side, kHeight};
            raster_triangle(wide, setup, v[0], v[1], v[2]);
            raster_triangle(near, setup, v[0], v[1], v[2]);
            ASSERT_EQ(open.color, tight.color) << "kind " << kind << " triangle " << i;
            ASSERT_EQ(open.depth, tight.depth) << "kind " << kind << " triangle " << i;
        }
    }
}

// Corners of one colour: Gouraud shading draws exactly what flat shading draws (the device
// takes the flat kind for them), whatever the other states, sizes and clipping.
TEST(Raster, OneColourAtEveryCornerDrawsAsFlat)
{
    const PatternTexture pattern;
    std::vector<HostTLVertex> v = triangles();
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        v[i + 1].color = v[i].color;
        v[i + 2].color = v[i].color;
    }
    for (unsigned kind = 0; kind < kKinds; ++kind) {
        if ((kind & 2) == 0) {
            continue;
        }
        const Picture gouraud = draw(kind, v, pattern.texture);
        const Picture flat = draw(kind & ~2u, v, pattern.texture);
        EXPECT_EQ(gouraud.color, flat.color) << "kind " << kind;
        EXPECT_EQ(gouraud.depth, flat.depth) << "kind " << kind;
    }
}

// A list leaves out the fog of corners whose fog bytes are all 255, the alpha test of an
// untextured triangle of one alpha and the depth test (without bias) of corners at depth 0 or
// nearer: it must draw what the full kind draws one triangle at a time, on every instruction set
// and for every kind. Most triangles here are unfogged and half have one colour, whose alpha
// passes the test (greater than 0x50) or fails it; the rest keep some fog. A third lie at depth
// 0, -0.5 or not a number, over each other, so that the "less" test (which keeps its test) meets
// the 0 they write. Some corners stand where a plane's gradients are not exact: slivers of next
// to no area, infinitely far, not a number.
TEST(Raster, ListsDropOnlyTheFogAlphaAndDepthTestsThatChangeNothing)
{
    const PatternTexture pattern;
    std::vector<HostTLVertex> v = triangles();
    Lcg r;
    for (size_t i = 0, n = 0; i + 2 < v.size(); i += 3, ++n) {
        const uint32_t alpha = (n & 4) != 0 ? 0x20u : 0xC0u;
        for (size_t k = 0; k < 3; ++k) {
            HostTLVertex& p = v[i + k];
            if (n % 7 != 3 || k != 1) {
                p.specular |= 0xFF000000u;
            }
            if (n % 2 == 0) {
                p.color = (v[i].color & 0xFFFFFFu) | alpha << 24;
            }
            if (n % 3 == 1) {
                const float nearest[3] = {0.0f, -0.5f, n % 6 == 1 ? std::nanf("") : 0.0f};
                p.sz = nearest[k];
            }
        }
    }
    // A corner too far for the planes to come out exact, and one not a number; then slivers along
    // the picture's top and left sides whose area's reciprocal is not finite (they must touch
    // pixels, so they are drawn without the clip rectangle's border): in both colour forms.
    const float odd_places[][6] = {{10.0f, 10.0f, 1e16f, 20.0f, 30.0f, 50.0f},
                                   {10.0f, 10.0f, 50.0f, std::nanf(""), 30.0f, 50.0f},
                                   {0.0f, 0.0f, 90.0f, 1e-41f, 50.0f, 0.0f},
                                   {0.0f, 0.0f, 1e-41f, 60.0f, 0.0f, 50.0f}};
    std::vector<HostTLVertex> slivers;
    for (const auto& place : odd_places) {
        for (const bool one : {true, false}) {
            for (int k = 0; k < 3; ++k) {
                HostTLVertex p = random_corner(r, place[2 * k], place[2 * k + 1], r.range(0.0f, 1.0f));
                p.specular |= 0xFF000000u;
                if (one) {
                    p.color = 0xC0336699u;
                    p.sz = 0.0f;
                }
                (place[0] == 0.0f ? slivers : v).push_back(p);
            }
        }
    }
    // The slivers on the whole picture, as a list or one by one.
    auto whole = [&](unsigned kind, uint32_t z_func, bool list) {
        Picture p;
        const RasterTarget t{p.color.data(), kWidth, p.depth.data(), kWidth, 0, 0, kWidth, kHeight};
        RasterSetup setup{};
        raster_prepare(state_of(kind, &pattern.texture, z_func), true, &setup);
        const HostTriangle entries[4] = {{0, 1, 2, 0}, {3, 4, 5, 0}, {6, 7, 8, 0}, {9, 10, 11, 0}};
        if (list) {
            raster_triangles(t, setup, slivers.data(), slivers.size(), reinterpret_cast<const uint8_t*>(entries), 4,
                             sizeof(HostTriangle));
        } else {
            for (const HostTriangle& e : entries) {
                raster_triangle(t, setup, slivers[e.v1], slivers[e.v2], slivers[e.v3]);
            }
        }
        return p;
    };
    const RasterIsa chosen = raster_isa();
    for (const RasterIsa isa : {RasterIsa::Baseline, RasterIsa::Avx2}) {
        if (!raster_set_isa(isa)) {
            continue;
        }
        for (unsigned kind = 0; kind < kKinds; ++kind) {
            if ((kind & (8 | 16 | 32)) == 0) {
                continue;  // neither fog, alpha test nor depth test
            }
            for (const uint32_t z_func : {kCmpLessEqual, kCmpLess}) {
                if (z_func != kCmpLessEqual && (kind & 32) == 0) {
                    continue;
                }
                const std::string what = "kind " + std::to_string(kind) + " depth function " + std::to_string(z_func) +
                                         " isa " + std::to_string(static_cast<int>(isa));
                const Picture list = draw(kind, v, pattern.texture, z_func, true);
                const Picture single = draw(kind, v, pattern.texture, z_func);
                EXPECT_EQ(list.color, single.color) << what;
                EXPECT_EQ(list.depth, single.depth) << what;
                const Picture thin_list = whole(kind, z_func, true);
                const Picture thin_single = whole(kind, z_func, false);
                EXPECT_EQ(thin_list.color, thin_single.color) << "slivers, " << what;
                EXPECT_EQ(thin_list.depth, thin_single.depth) << "slivers, " << what;
            }
        }
    }
    raster_set_isa(chosen);
}

// Rows far longer than the pixels a span shades in one go, on every instruction set: a texture
// one texel a pixel maps pixel x to texel x exactly, and depth rising across the row steps up
// by its slope with no jump or stall anywhere along it.
TEST(Raster, LongTexturedRowsMapEveryTexelAndStepDepthEvenly)
{
    // A power-of-two area keeps the plane gradients exact; the clip cuts the rows short of a
    // whole number of blocks.
    constexpr int kLong = 1024;
    constexpr int kRows = 4;
    constexpr int kClip = 1000;
    std::vector<uint32_t> texels(1024);
    for (uint32_t i = 0; i < texels.size(); ++i) {
        texels[i] = 0xFF000000u | (i >> 5) << 19 | (i & 31) << 3;  // 565: red i / 32, blue i % 32
    }
    const RasterTexture texture{texels.data(), 10, 0, false};
    const RasterIsa chosen = raster_isa();
    for (const RasterIsa isa : {RasterIsa::Baseline, RasterIsa::Avx2}) {
        if (!raster_set_isa(isa)) {
            continue;
        }
        for (const unsigned kind : {1u | 32u | 64u, 1u | 2u | 32u | 64u, 1u}) {
            std::vector<uint16_t> color(kLong * kRows, 0);
            std::vector<uint16_t> depth(kLong * kRows, 0xFFFF);
            const RasterTarget t{color.data(), kLong, depth.data(), kLong, 0, 0, kClip, kRows};
            RasterSetup setup{};
            raster_prepare(state_of(kind, &texture), true, &setup);
            const HostTLVertex tl{0, 0, 0.0f, 1.0f, 0xFFFFFFFF, 0, 0, 0};
            const HostTLVertex tr{kLong, 0, 1.0f, 1.0f, 0xFFFFFFFF, 0, 1, 0};
            const HostTLVertex br{kLong, kRows, 1.0f, 1.0f, 0xFFFFFFFF, 0, 1, 0};
            const HostTLVertex bl{0, kRows, 0.0f, 1.0f, 0xFFFFFFFF, 0, 0, 0};
            raster_triangle(t, setup, tl, tr, br);
            raster_triangle(t, setup, tl, br, bl);
            int wrong = 0;
            int uneven = 0;
            for (int y = 0; y < kRows; ++y) {
                for (int x = 0; x < kLong; ++x) {
                    const uint16_t expected = x < kClip ? static_cast<uint16_t>((x >> 5) << 11 | (x & 31)) : 0;
                    wrong += color[static_cast<size_t>(y * kLong + x)] != expected ? 1 : 0;
                    if ((kind & 64) != 0 && x > 0 && x < kClip) {
                        const int step = depth[static_cast<size_t>(y * kLong + x)] -
                                         depth[static_cast<size_t>(y * kLong + x - 1)];
                        uneven += step < 63 || step > 64 ? 1 : 0;  // 65534 / 1024 a pixel
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << "kind " << kind << " isa " << static_cast<int>(isa);
            EXPECT_EQ(uneven, 0) << "kind " << kind << " isa " << static_cast<int>(isa);
        }
    }
    raster_set_isa(chosen);
}

// A 2 x 2 texture on a 64 x 64 square, drawn white and opaque: red 0 and 248 across, green 0
// and 252 down, so that each texel lies 32 pixels from the next.
struct Magnified {
    std::vector<uint32_t> texels{0xFF000000u, 0xFFF80000u, 0xFF00FC00u, 0xFFF8FC00u};
    RasterTexture texture{texels.data(), 1, 1, false};
    std::vector<uint16_t> color = std::vector<uint16_t>(64 * 64, 0);

    // reach: the texture coordinates at the far corner (1: the texture once, larger: tiled).
    const std::vector<uint16_t>& draw(Filters f, float reach = 1.0f)
    {
        std::fill(color.begin(), color.end(), 0);
        const RasterTarget t{color.data(), 64, nullptr, 0, 0, 0, 64, 64};
        RasterState state = state_of(1, &texture);
        state.texture_mag = f.mag;
        state.texture_min = f.min;
        RasterSetup setup{};
        raster_prepare(state, false, &setup);
        const HostTLVertex tl{0, 0, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0, 0};
        const HostTLVertex tr{64, 0, 0.5f, 1.0f, 0xFFFFFFFF, 0, reach, 0};
        const HostTLVertex br{64, 64, 0.5f, 1.0f, 0xFFFFFFFF, 0, reach, reach};
        const HostTLVertex bl{0, 64, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0, reach};
        raster_triangle(t, setup, tl, tr, br);
        raster_triangle(t, setup, tl, br, bl);
        return color;
    }
    int red(int x, int y) const { return color[static_cast<size_t>(y * 64 + x)] >> 11; }
    int green(int x, int y) const { return color[static_cast<size_t>(y * 64 + x)] >> 5 & 0x3F; }
};

// Nearest: four flat blocks. Linear: between the texels' centres (pixels 16 and 48) a smooth
// ramp from one texel to the next in both directions; outside them the ramp turns back toward
// the texel on the far side, as the texture wraps, about half way at the square's edges.
TEST(RasterFilter, MagnifiedTextureShowsBlocksWhenNearestAndRampsWhenLinear)
{
    const RasterIsa chosen = raster_isa();
    for (const RasterIsa isa : {RasterIsa::Baseline, RasterIsa::Avx2}) {
        if (!raster_set_isa(isa)) {
            continue;
        }
        SCOPED_TRACE(static_cast<int>(isa));
        Magnified m;
        m.draw(kNearest);
        int off_block = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                off_block += m.red(x, y) != (x < 32 ? 0 : 31) || m.green(x, y) != (y < 32 ? 0 : 63) ? 1 : 0;
            }
        }
        EXPECT_EQ(off_block, 0);

        m.draw(kLinear);
        for (const int line : {5, 40}) {
            std::set<int> reds;
            std::set<int> greens;
            for (int i = 16; i < 48; ++i) {
                reds.insert(m.red(i, line));
                greens.insert(m.green(line, i));
                if (i > 16) {
                    EXPECT_GE(m.red(i, line), m.red(i - 1, line)) << "x " << i << " y " << line;
                    EXPECT_GE(m.green(line, i), m.green(line, i - 1)) << "x " << line << " y " << i;
                }
            }
            EXPECT_LE(m.red(16, line), 1);
            EXPECT_GE(m.red(47, line), 30);
            EXPECT_GE(reds.size(), 24u) << "y " << line;
            EXPECT_GE(greens.size(), 28u) << "x " << line;
            for (const int edge : {0, 63}) {
                EXPECT_GE(m.red(edge, line), 12) << "x " << edge;
                EXPECT_LE(m.red(edge, line), 19) << "x " << edge;
                EXPECT_GE(m.green(line, edge), 24) << "y " << edge;
                EXPECT_LE(m.green(line, edge), 39) << "y " << edge;
            }
        }
    }
    raster_set_isa(chosen);
}

// Each triangle takes the magnifying filter where its texels come out larger than its pixels
// and the minifying one where smaller (the texture tiled 40 times over the square).
TEST(RasterFilter, TexelSizeChoosesBetweenTheTwoFilters)
{
    struct Case {
        Filters filters;
        float reach;
        bool linear;
    };
    const Case cases[] = {
        {{kFilterLinear, kFilterNearest}, 1.0f, true},
        {{kFilterNearest, kFilterLinear}, 1.0f, false},
        {{kFilterNearest, kFilterLinear}, 40.0f, true},
        {{kFilterLinear, kFilterNearest}, 40.0f, false},
        {{kFilterNearest, 7}, 40.0f, false},  // a filter the rasteriser lacks: nearest
    };
    Magnified m;
    for (const Case& c : cases) {
        const std::vector<uint16_t> nearest = m.draw(kNearest, c.reach);
        const std::vector<uint16_t> linear = m.draw(kLinear, c.reach);
        ASSERT_NE(nearest, linear);
        const std::vector<uint16_t>& chosen = m.draw(c.filters, c.reach);
        EXPECT_EQ(chosen, c.linear ? linear : nearest)
            << "filters " << c.filters.mag << "/" << c.filters.min << " reach " << c.reach;
    }
}

// Opaque white texels inside a ring of transparent magenta (a colour key's texels), magnified
// over black: blended by alpha, the edge fades smoothly from white to black and never turns
// pink; under the alpha test the pixels that pass are white. Red, green and blue stay equal at
// every pixel.
TEST(RasterFilter, TransparentTexelsLendNoColourToALinearEdge)
{
    std::vector<uint32_t> texels(16, 0x00FF00FFu);
    for (const int i : {5, 6, 9, 10}) {
        texels[static_cast<size_t>(i)] = 0xFFFFFFFFu;
    }
    const RasterTexture texture{texels.data(), 2, 2, true};
    const RasterIsa chosen = raster_isa();
    for (const RasterIsa isa : {RasterIsa::Baseline, RasterIsa::Avx2}) {
        if (!raster_set_isa(isa)) {
            continue;
        }
        for (const unsigned kind : {1u | 4u, 1u | 8u}) {
            SCOPED_TRACE("isa " + std::to_string(static_cast<int>(isa)) + " kind " + std::to_string(kind));
            std::vector<uint16_t> color(64 * 64, 0);
            const RasterTarget t{color.data(), 64, nullptr, 0, 0, 0, 64, 64};
            RasterState state = state_of(kind, &texture);
            state.texture_mag = kFilterLinear;
            state.texture_min = kFilterLinear;
            RasterSetup setup{};
            raster_prepare(state, false, &setup);
            const HostTLVertex tl{0, 0, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0, 0};
            const HostTLVertex tr{64, 0, 0.5f, 1.0f, 0xFFFFFFFF, 0, 1, 0};
            const HostTLVertex br{64, 64, 0.5f, 1.0f, 0xFFFFFFFF, 0, 1, 1};
            const HostTLVertex bl{0, 64, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0, 1};
            raster_triangle(t, setup, tl, tr, br);
            raster_triangle(t, setup, tl, br, bl);
            int tinted = 0;
            std::set<uint16_t> shades;
            for (const uint16_t c : color) {
                const int r = c >> 11;
                const int g = (c >> 5 & 0x3F) >> 1;
                const int b = c & 0x1F;
                tinted += r != g || b != g ? 1 : 0;
                shades.insert(c);
            }
            EXPECT_EQ(tinted, 0);
            EXPECT_EQ(color[32 * 64 + 32], 0xFFFF);
            EXPECT_EQ(color[0], 0);
            if ((kind & 4) != 0) {
                EXPECT_GE(shades.size(), 16u);  // black, white and a ramp between
            } else {
                EXPECT_EQ(shades, (std::set<uint16_t>{0, 0xFFFF}));
            }
        }
    }
    raster_set_isa(chosen);
}

TEST(RasterIsa, TheBestSetIsChosenAndAMissingOneRefused)
{
    const RasterIsa chosen = raster_isa();
    EXPECT_TRUE(raster_set_isa(RasterIsa::Baseline));
    EXPECT_EQ(raster_isa(), RasterIsa::Baseline);
    if (raster_set_isa(RasterIsa::Avx2)) {
        EXPECT_EQ(chosen, RasterIsa::Avx2);
        EXPECT_EQ(raster_isa(), RasterIsa::Avx2);
    } else {
        EXPECT_EQ(raster_isa(), RasterIsa::Baseline);
    }
    raster_set_isa(chosen);
}

}  // namespace
