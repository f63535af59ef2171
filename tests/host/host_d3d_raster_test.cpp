// The rasteriser's instruction sets: every combination of states draws the same pixels and
// depths on the baseline build and on the AVX2 build, over triangles of every size, clipped,
// far off screen and degenerate.
#include "host/host_d3d_raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr unsigned kKinds = 128;

// Kind bits: texture, Gouraud, blend, alpha test, fog, depth test, depth write.
RasterState state_of(unsigned kind, const RasterTexture* texture)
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
    s.z_func = (kind & 32) != 0 ? kCmpLessEqual : kCmpAlways;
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
    return v;
}

struct Picture {
    std::vector<uint16_t> color = std::vector<uint16_t>(kWidth * kHeight);
    std::vector<uint16_t> depth = std::vector<uint16_t>(kWidth * kHeight);
};

Picture draw(unsigned kind, const std::vector<HostTLVertex>& v, const RasterTexture& texture)
{
    Picture p;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        p.color[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
        p.depth[i] = static_cast<uint16_t>(0x8000 + (i * 40503u >> 3) % 0x7FFF);
    }
    // A clip rectangle inside the target, so that the pixels around it show any stray write.
    const RasterTarget t{p.color.data(), kWidth, p.depth.data(), kWidth, 3, 2, kWidth - 5, kHeight - 3};
    RasterSetup setup{};
    raster_prepare(state_of(kind, &texture), true, &setup);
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
    std::vector<uint32_t> texels(32 * 16);
    for (size_t i = 0; i < texels.size(); ++i) {
        texels[i] = static_cast<uint32_t>(i * 0x9E3779B9u);
    }
    const RasterTexture texture{texels.data(), 5, 4, true};
    const std::vector<HostTLVertex> v = triangles();
    for (unsigned kind = 0; kind < kKinds; ++kind) {
        ASSERT_TRUE(raster_set_isa(RasterIsa::Avx2));
        const Picture wide = draw(kind, v, texture);
        ASSERT_TRUE(raster_set_isa(RasterIsa::Baseline));
        const Picture base = draw(kind, v, texture);
        EXPECT_EQ(wide.color, base.color) << "kind " << kind;
        EXPECT_EQ(wide.depth, base.depth) << "kind " << kind;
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
