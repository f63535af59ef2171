// Render device and execute batches: device choice, texture kinds and cache, batch bytes,
// frames, locks, fog and edge set-up.
#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/dirty.h"
#include "host/host_video.h"
#include "zwk/screen.h"
#include "tests/engine/device_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string g_trace;

void collect(const char* text)
{
    g_trace += text;
}

// A device on a small flip chain, made the way the screen module makes it.
class RenderDevice : public ::testing::Test {
protected:
    HostDirectDraw* dd = nullptr;

    void SetUp() override { g_trace.clear(); }

    bool open(const HostDeviceConfig* config = nullptr, uint32_t video = 0, int32_t size = 32)
    {
        d3d_SetTraceSink(collect);
        return testdevice::open(&dd, size, size, config, video);
    }

    void TearDown() override
    {
        testdevice::close(dd);
        host_ddraw_set_video_memory(0);
        d3d_SetTraceSink(nullptr);
    }

    std::vector<uint8_t> ops() const
    {
        const OpVector& o = d3d_BatchInstructions();
        return std::vector<uint8_t>(o.data, o.data + o.length);
    }

    uint16_t back_pixel(int x, int y)
    {
        EXPECT_EQ(d3d_LockBuffer(0), 1);
        uint16_t p = 0;
        std::memcpy(&p, g_lockedBuffer.colour + y * g_lockedBuffer.colour_pitch + x * 2, 2);
        d3d_UnlockBuffer();
        return p;
    }
};

D3DTLVERTEX tl(float x, float y, float z, uint32_t colour)
{
    return D3DTLVERTEX{x, y, z, 1.0f, colour, 0, 0, 0};
}

uint16_t u16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

uint32_t u32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}

TEST_F(RenderDevice, DefaultDeviceCapabilitiesAndKinds)
{
    ASSERT_TRUE(open());
    DeviceInfo info{};
    d3d_GetDeviceInfo(&info);
    EXPECT_EQ(info.hardware, 1);
    EXPECT_EQ(info.alpha_blending, 1);
    EXPECT_EQ(info.flat_alpha_only, 0);
    EXPECT_EQ(info.transparency_mode, 4);
    EXPECT_EQ(info.lines, 1);
    EXPECT_EQ(info.vertex_fog, 1);
    EXPECT_EQ(d3d_ZDepth(), 16);
    ASSERT_NE(info.surfaces.front, nullptr);
    ASSERT_NE(info.surfaces.zbuffer, nullptr);
    struct Kind {
        int kind;
        uint32_t red_mask;
    };
    for (const Kind& k : {Kind{0, 0xF800}, Kind{1, 0x7C00}, Kind{2, 0x0F00}, Kind{3, 0x0F00}, Kind{4, 0x0F00}}) {
        const TextureFormat* f = d3d_GetTextureKind(k.kind);
        ASSERT_NE(f, nullptr) << k.kind;
        EXPECT_EQ(f->desc.format.red_mask, k.red_mask) << k.kind;
    }
    int32_t rs, rm, gs, gm, bs, bm, as, am;
    d3d_GetPixelFormat(-1, &rs, &rm, &gs, &gm, &bs, &bm, &as, &am);
    EXPECT_EQ(rs, 11);
    EXPECT_EQ(rm, 31);
    EXPECT_EQ(gm, 63);
    EXPECT_EQ(d3d_PackColor(1.0f, 0.5f, 0.0f), 31u << 11 | 31u << 5);
    int32_t r, g, b;
    d3d_UnpackColor(0xFFFF, 4, &r, &g, &b);
    EXPECT_EQ(r, 255);
}

TEST_F(RenderDevice, CapabilityEdgeCases)
{
    HostDeviceConfig c = host_d3d_default_config();
    c.hardware.zbuffer_bit_depth = kDepth16 | kDepth24;
    c.format_count = 2;
    c.formats[0] = {kPfRgb, 16, 0xF800, 0x07E0, 0x001F, 0};
    c.formats[1] = {kPfRgb | kPfAlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};  // 5-5-5-1, no 4-4-4-4
    ASSERT_TRUE(open(&c));
    EXPECT_EQ(d3d_ZDepth(), 24);
    DeviceInfo info{};
    d3d_GetDeviceInfo(&info);
    EXPECT_EQ(info.transparency_mode, 1);
    EXPECT_EQ(d3d_GetTextureKind(3), nullptr);
}

TEST_F(RenderDevice, NoSuitableDevice)
{
    HostDeviceConfig c = host_d3d_default_config();
    c.hardware.tri_caps.raster_caps &= ~kRasterDither;
    EXPECT_FALSE(open(&c));
    EXPECT_NE(g_trace.find("Couldn't find suitable D3D device"), std::string::npos);
}

TEST_F(RenderDevice, TextureSurfaceSizes)
{
    struct Case {
        bool square_only;
        int32_t w, h;
    };
    for (const Case& k : {Case{false, 32, 8}, Case{true, 16, 16}}) {
        HostDeviceConfig c = host_d3d_default_config();
        if (k.square_only) {
            c.hardware.tri_caps.texture_caps |= kTexCapsSquareOnly;
        }
        ASSERT_TRUE(open(&c));
        std::vector<uint16_t> texels(20 * 3);
        for (int i = 0; i < 60; ++i) {
            texels[i] = static_cast<uint16_t>(i);
        }
        const TextureImage image{7, 20, 3, 20, 0, nullptr, 0, 0, 0, texels.data()};
        EXPECT_NE(d3d_GetTextureCache()->GetHandle(&image), 0u);
        const TextureCacheEntry* e = d3d_GetTextureCache()->FindEntry(7);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->id, 7u);
        HostSurfaceDesc d{};
        ASSERT_EQ(host_surface_lock(e->surface, &d), kHostOk);
        EXPECT_EQ(d.width, k.w);
        EXPECT_EQ(d.height, k.h);
        // Nearest neighbour: destination (x, y) takes (x * 20 / w, y * 3 / h).
        const auto* p = static_cast<const uint16_t*>(d.pixels);
        const int x = d.width - 1;
        const int y = d.height - 1;
        EXPECT_EQ(p[y * d.pitch / 2 + x], (y * 3 / d.height) * 20 + x * 20 / d.width);
        host_surface_unlock(e->surface);
        TearDown();
    }
}

TEST_F(RenderDevice, CacheHomeSlotsAndRelease)
{
    ASSERT_TRUE(open());
    std::vector<uint16_t> texels(64, 0x1234);
    TextureImage a{5, 8, 8, 8, 0, nullptr, 0, 0, 0, texels.data()};
    TextureImage b = a;
    b.id = 8197;  // same home slot as 5
    TextureCache* cache = d3d_GetTextureCache();
    const uint32_t ha = cache->GetHandle(&a);
    const uint32_t hb = cache->GetHandle(&b);
    EXPECT_NE(ha, 0u);
    EXPECT_NE(hb, 0u);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(cache->slots[5].id, 5u);
    EXPECT_EQ(cache->slots[0].id, 8197u);
    EXPECT_EQ(cache->GetHandle(&a), ha);  // a hit loads nothing
    d3d_ReleaseTexture(5);
    EXPECT_EQ(cache->slots[5].id, 0u);
    EXPECT_EQ(cache->GetHandle(nullptr), 0u);
}

TEST_F(RenderDevice, EvictionUnderTheVideoMemoryBudget)
{
    // 32 x 32 pages and Z take 6 KB; 64 x 64 textures take 8 KB each: room for three.
    ASSERT_TRUE(open(nullptr, 6 * 1024 + 3 * 8 * 1024 + 100));
    TextureCache* cache = d3d_GetTextureCache();
    std::vector<uint16_t> texels(64 * 64, 0x7777);
    auto image = [&](uint32_t id) { return TextureImage{id, 64, 64, 64, 0, nullptr, 0, 0, 0, texels.data()}; };
    ASSERT_EQ(d3d_BeginScene(), 1);
    for (uint32_t id = 1; id <= 3; ++id) {
        const TextureImage im = image(id);
        EXPECT_NE(cache->GetHandle(&im), 0u) << id;
    }
    // A fourth in the same scene: nothing is stale, so the load fails and asks for a purge.
    const TextureImage fourth = image(4);
    EXPECT_EQ(cache->GetHandle(&fourth), 0u);
    EXPECT_EQ(cache->purge_pending, 1);
    ASSERT_EQ(d3d_EndScene(), 1);
    // Next scene: the purge evicts the stale textures; id 1 is used again and reloads.
    ASSERT_EQ(d3d_BeginScene(), 1);
    EXPECT_EQ(cache->purge_pending, 0);
    const TextureImage first = image(1);
    EXPECT_NE(cache->GetHandle(&first), 0u);
    ASSERT_EQ(d3d_EndScene(), 1);
    // Next scene: 5, 6 and 7 fit once the least recent stale texture (id 4's failed slot holds
    // nothing; id 1 is the only loaded one) makes room.
    ASSERT_EQ(d3d_BeginScene(), 1);
    for (uint32_t id = 5; id <= 7; ++id) {
        const TextureImage im = image(id);
        EXPECT_NE(cache->GetHandle(&im), 0u) << id;
    }
    EXPECT_EQ(cache->FindEntry(1)->id == 1, false);  // evicted
    ASSERT_EQ(d3d_EndScene(), 1);
    d3d_ClearTextureCache();
    for (const TextureCacheEntry& e : cache->slots) {
        ASSERT_EQ(e.id, 0u);
    }
}

TEST_F(RenderDevice, BatchStripsAlignmentAndJoining)
{
    ASSERT_TRUE(open());
    ASSERT_EQ(d3d_BeginFrame(), 1);
    ASSERT_EQ(d3d_FlushExecuteBuffer(), 1);  // the frame's default states go first
    D3DTLVERTEX hexagon[6];
    for (int i = 0; i < 6; ++i) {
        hexagon[i] = tl(static_cast<float>(i), 0, 0.5f, 0xFFFFFFFF);
    }
    ASSERT_EQ(d3d_EmitPolygon(hexagon, 6), 1);
    std::vector<uint8_t> b = ops();
    // Process vertices (4 + 16), a filler at offset 20 would sit before a header at 24: the
    // header goes at 20 itself so that its data begin at 24.
    ASSERT_EQ(b.size(), 4u + 16u + 4u + 4u * 8u);
    EXPECT_EQ(b[0], kOpProcessVertices);
    EXPECT_EQ(u32(b, 4), kProcessVerticesCopy);
    EXPECT_EQ(b[20], kOpTriangle);
    EXPECT_EQ(b[21], 8);
    EXPECT_EQ(u16(b, 22), 4);
    const uint16_t expect[4][4] = {{0, 1, 5, 0x500}, {5, 1, 2, 0x21E}, {5, 2, 4, 0x41F}, {4, 2, 3, 0x61E}};
    for (int t = 0; t < 4; ++t) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(u16(b, 24 + t * 8 + k * 2), expect[t][k]) << t << "," << k;
        }
    }
    // A quadrilateral joins the same instruction.
    ASSERT_EQ(d3d_EmitPolygon(hexagon, 4), 1);
    b = ops();
    EXPECT_EQ(u16(b, 22), 6);
    const uint16_t quad[2][4] = {{6, 7, 9, 0x500}, {9, 7, 8, 0x61E}};
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(u16(b, 56 + t * 8 + k * 2), quad[t][k]);
        }
    }
    // A render state between polygons starts a new instruction; its data stay 8-aligned.
    d3d_SetRenderState(kRsZFunc, kCmpAlways);
    ASSERT_EQ(d3d_EmitPolygon(hexagon, 3), 1);
    b = ops();
    const size_t state_at = 72;
    EXPECT_EQ(b[state_at], kOpStateRender);
    const size_t filler = state_at + 4 + 8;  // 84: a header here would put data at 88
    EXPECT_EQ(b[filler], kOpTriangle);
    EXPECT_EQ(u16(b, filler + 2), 1);
    EXPECT_EQ((filler + 4) % 8, 0u);
    EXPECT_EQ(u16(b, filler + 4 + 6), 0x700);
    // Lines of one vertex and polygons of two add nothing.
    const size_t before = b.size();
    EXPECT_EQ(d3d_EmitLines(hexagon, 1), 0);
    EXPECT_EQ(d3d_EmitPolygon(hexagon, 2), 0);
    EXPECT_EQ(ops().size(), before);
    ASSERT_EQ(d3d_EndFrame(), 1);
    d3d_EndFrameIfOpen();
}

TEST_F(RenderDevice, EmptyFlushAndQueuedStates)
{
    ASSERT_TRUE(open());
    // No scene: emitters draw nothing, a bare state waits for the next flush.
    D3DTLVERTEX v[3] = {tl(0, 0, 0.5f, 0xFFFFFFFF), tl(9, 0, 0.5f, 0xFFFFFFFF), tl(0, 9, 0.5f, 0xFFFFFFFF)};
    EXPECT_EQ(d3d_DrawPolygonGouraud(v, 3), 0);
    EXPECT_EQ(d3d_BatchVertexCount(), 0);
    d3d_DepthTestOff();
    std::vector<uint8_t> b = ops();
    ASSERT_EQ(b.size(), 20u + 4u + 8u);
    EXPECT_EQ(b[20], kOpStateRender);
    EXPECT_EQ(u32(b, 24), kRsZFunc);
    EXPECT_EQ(u32(b, 28), kCmpAlways);
    // The state reaches the device with the frame's first flush; an empty batch still flushes.
    ASSERT_EQ(d3d_BeginFrame(), 1);
    EXPECT_EQ(d3d_FlushExecuteBuffer(), 1);
    EXPECT_EQ(d3d_FlushExecuteBuffer(), 1);
    EXPECT_EQ(d3d_BatchInstructions().current, -2);
    EXPECT_EQ(d3d_BatchInstructions().length, 0);
    d3d_EndFrameIfOpen();
    // Without a scene the device refuses the buffer; the failure is reported, the batch emptied.
    g_trace.clear();
    d3d_SetRenderState(kRsZFunc, kCmpLessEqual);
    EXPECT_EQ(d3d_FlushExecuteBuffer(), 0);
    EXPECT_NE(g_trace.find("D3D Execute failed."), std::string::npos);
    EXPECT_EQ(d3d_BatchInstructions().length, 0);
}

TEST_F(RenderDevice, VertexLimitFlushesFirst)
{
    HostDeviceConfig c = host_d3d_default_config();
    c.hardware.max_vertex_count = 100;
    ASSERT_TRUE(open(&c));
    ASSERT_EQ(d3d_BeginFrame(), 1);
    std::vector<D3DTLVERTEX> v(49, tl(1, 1, 0.5f, 0xFFFFFFFF));
    ASSERT_EQ(d3d_EmitLines(v.data(), 49), 1);
    ASSERT_EQ(d3d_EmitLines(v.data(), 49), 1);
    EXPECT_EQ(d3d_BatchVertexCount(), 98);
    ASSERT_EQ(d3d_EmitPolygon(v.data(), 3), 1);
    EXPECT_EQ(d3d_BatchVertexCount(), 3);
    d3d_EndFrameIfOpen();
}

TEST_F(RenderDevice, FrameDrawsIntoTheBackBuffer)
{
    ASSERT_TRUE(open());
    ASSERT_EQ(d3d_BeginFrame(), 1);
    const HostRect all{0, 0, 32, 32};
    DeviceSurfaces s{};
    d3d_GetSurfaces(&s);
    ASSERT_EQ(host_viewport_clear(s.viewport, 1, &all, kClearTarget | kClearZBuffer), kHostOk);
    D3DTLVERTEX v[4] = {tl(0, 0, 0.5f, 0xFFFF0000), tl(16, 0, 0.5f, 0xFFFF0000), tl(16, 16, 0.5f, 0xFFFF0000),
                        tl(0, 16, 0.5f, 0xFFFF0000)};
    ASSERT_EQ(d3d_DrawPolygonFlat(v, 4), 1);
    D3DTLVERTEX t[3] = {tl(8, 8, 0.25f, 0x800000FF), tl(24, 8, 0.25f, 0x800000FF), tl(8, 24, 0.25f, 0x800000FF)};
    ASSERT_EQ(d3d_DrawPolygonTranslucent(t, 3), 1);
    ASSERT_EQ(d3d_EndFrame(), 1);
    EXPECT_EQ(d3d_IsFrameOpen(), 1);
    EXPECT_EQ(d3d_IsSceneOpen(), 0);
    EXPECT_EQ(back_pixel(2, 2), 0xF800);
    EXPECT_EQ(back_pixel(20, 2), 0);
    const uint16_t mix = back_pixel(10, 10);  // blue at 128/255 over red
    EXPECT_EQ(mix >> 11, (255 * 127 / 256) >> 3);
    EXPECT_EQ(mix & 0x1F, (255 * 129 / 256) >> 3);
    d3d_EndFrameIfOpen();
    EXPECT_EQ(d3d_IsFrameOpen(), 0);
}

// Frames of any size, one after another, draw exactly their own batch: a small frame after a
// large one does not draw the large one's leftovers, and a refused flush spoils no later frame.
TEST_F(RenderDevice, FramesOfGrowingAndShrinkingBatchesDrawOnlyTheirOwn)
{
    ASSERT_TRUE(open());
    DeviceSurfaces s{};
    const HostRect all{0, 0, 32, 32};
    const auto frame = [&](int quads, uint32_t colour) {
        ASSERT_EQ(d3d_BeginFrame(), 1);
        d3d_GetSurfaces(&s);
        ASSERT_EQ(host_viewport_clear(s.viewport, 1, &all, kClearTarget | kClearZBuffer), kHostOk);
        // Quads stacked down the right half; the first always covers the top-left corner.
        D3DTLVERTEX corner[4] = {tl(0, 0, 0.5f, colour), tl(8, 0, 0.5f, colour), tl(8, 8, 0.5f, colour),
                                 tl(0, 8, 0.5f, colour)};
        ASSERT_EQ(d3d_DrawPolygonFlat(corner, 4), 1);
        for (int i = 1; i < quads; ++i) {
            const float y = static_cast<float>(i % 24);
            D3DTLVERTEX q[4] = {tl(16, y, 0.5f, colour), tl(32, y, 0.5f, colour), tl(32, y + 8, 0.5f, colour),
                                tl(16, y + 8, 0.5f, colour)};
            ASSERT_EQ(d3d_DrawPolygonFlat(q, 4), 1);
        }
        ASSERT_EQ(d3d_EndFrame(), 1);
    };
    frame(1, 0xFFFF0000);
    EXPECT_EQ(back_pixel(2, 2), 0xF800);
    EXPECT_EQ(back_pixel(20, 20), 0);
    d3d_EndFrameIfOpen();
    frame(400, 0xFF00FF00);
    EXPECT_EQ(back_pixel(2, 2), 0x07E0);
    EXPECT_EQ(back_pixel(20, 20), 0x07E0);
    d3d_EndFrameIfOpen();
    d3d_SetRenderState(kRsZFunc, kCmpLessEqual);
    EXPECT_EQ(d3d_FlushExecuteBuffer(), 0);  // no scene: refused
    frame(1, 0xFF0000FF);
    EXPECT_EQ(back_pixel(2, 2), 0x001F);
    EXPECT_EQ(back_pixel(20, 20), 0) << "the large frame's quads were drawn again";
    d3d_EndFrameIfOpen();
}

// The render frame of the 16-bit mode: the device draws into the screen's back page, the 3D
// view is marked drawn, the rest comes from the shown page, and the flip shows the frame.
TEST(SixteenBitPages, FramesReachTheWindowThroughPageMode)
{
    ASSERT_EQ(screen_start_640x480x16(), 0);
    d3d_FrameReset();
    screen_upload_palette_entry(0, 0, 0, 0);
    // A picture shown before the frames: blue in the corner the 3D view does not cover.
    screen_upload_palette_entry(7, 0, 0, 63);
    std::vector<uint8_t> blue(8 * 8, 7);
    screen_blit(blue.data(), 8, 8, 0, 0, 8, 8, 600, 400);
    ASSERT_EQ(screen_get_front16()[400 * 640 + 600], 0x001F);

    auto frame = [](bool draw) {
        ASSERT_EQ(d3d_BeginFrame(), 1);
        if (draw) {
            const int32_t rect[4] = {0, 0, 320, 240};
            ASSERT_EQ(d3d_ClearViewport(1, rect, 3), 1);
            D3DTLVERTEX v[4] = {tl(0, 0, 0.5f, 0xFFFF0000), tl(16, 0, 0.5f, 0xFFFF0000), tl(16, 16, 0.5f, 0xFFFF0000),
                                tl(0, 16, 0.5f, 0xFFFF0000)};
            ASSERT_EQ(d3d_DrawPolygonFlat(v, 4), 1);
        }
        d3d_EndFrame();
        if (draw) {
            const Rect32 view{0, 0, 319, 239};
            screenMarkDrawn(&view);
        }
        screenFillUndrawn();
        d3d_EndFrameIfOpen();
        screenPresentPage();
    };
    frame(true);
    const uint16_t* shown = screen_get_front16();
    EXPECT_EQ(shown[2 * 640 + 2], 0xF800);
    EXPECT_EQ(shown[20 * 640 + 20], 0);
    EXPECT_EQ(shown[400 * 640 + 600], 0x001F);  // filled in from the page shown before
    // A frame that draws nothing still shows the last one: the new back page gets the 3D view
    // drawn a frame ago from the page now shown.
    frame(false);
    shown = screen_get_front16();
    EXPECT_EQ(shown[2 * 640 + 2], 0xF800);
    EXPECT_EQ(shown[400 * 640 + 600], 0x001F);
    // The window gets the shown page.
    EXPECT_EQ(screen_update_display(), 0);
    std::vector<uint32_t> window(640 * 480);
    if (host_video_capture(window.data()) == 0) {
        EXPECT_EQ(window[2 * 640 + 2] & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(window[400 * 640 + 600] & 0xFFFFFF, 0x0000FFu);
    }
    // Out of page mode the functions do nothing.
    screenFlushDirty(0);
    const uint16_t* before = screen_get_front16();
    screenPresentPage();
    EXPECT_EQ(screen_get_front16(), before);
    d3d_FrameReset();
    screen_release();
}

TEST_F(RenderDevice, NestedLocks)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(d3d_LockBuffer(0), 0);  // before the first frame there is no device copy
    ASSERT_EQ(d3d_BeginFrame(), 1);
    ASSERT_EQ(d3d_EndFrame(), 1);
    ASSERT_EQ(d3d_LockBuffer(1), 1);
    EXPECT_NE(g_lockedBuffer.depth, nullptr);
    uint8_t* colour = g_lockedBuffer.colour;
    EXPECT_EQ(d3d_LockBuffer(0), 1);
    EXPECT_EQ(g_lockedBuffer.nesting, 2);
    d3d_UnlockBuffer();
    EXPECT_EQ(g_lockedBuffer.colour, colour);
    d3d_UnlockBuffer();
    EXPECT_EQ(g_lockedBuffer.nesting, 0);
    EXPECT_EQ(g_lockedBuffer.colour, nullptr);
    // Z only inside a colour lock: nothing more is locked.
    ASSERT_EQ(d3d_LockBuffer(0), 1);
    EXPECT_EQ(d3d_LockBuffer(4), 1);
    EXPECT_EQ(g_lockedBuffer.depth, nullptr);
    d3d_UnlockBuffer();
    d3d_UnlockBuffer();
    // A lost surface is restored and locked again.
    DeviceSurfaces s{};
    d3d_GetSurfaces(&s);
    host_surface_lose(s.render_target);
    EXPECT_EQ(d3d_LockBuffer(8), 1);  // the front surface
    d3d_UnlockBuffer();
    EXPECT_EQ(d3d_LockBuffer(0), 1);
    d3d_UnlockBuffer();
    d3d_EndFrameIfOpen();
}

// A mode switch shuts the device down and makes a new one: until the new device's first frame a
// lock finds nothing, rather than the released surfaces.
TEST_F(RenderDevice, ShutDownForgetsTheSurfaces)
{
    ASSERT_TRUE(open());
    ASSERT_EQ(d3d_BeginFrame(), 1);
    ASSERT_EQ(d3d_EndFrame(), 1);
    ASSERT_EQ(d3d_LockBuffer(1), 1);
    d3d_Shutdown();
    EXPECT_EQ(g_lockedBuffer.nesting, 0);
    EXPECT_EQ(g_lockedBuffer.colour, nullptr);
    EXPECT_EQ(d3d_LockBuffer(0), 0);
    EXPECT_EQ(d3d_LockBuffer(8), 0);
    d3d_UnlockBuffer();

    host_ddraw_set_display_mode(dd, 16, 16, 16);
    ASSERT_NE(d3d_Init(dd), 0);
    ASSERT_NE(d3d_CreateSurface(0, 0), 0);
    EXPECT_EQ(d3d_LockBuffer(0), 0);
    ASSERT_EQ(d3d_BeginFrame(), 1);
    ASSERT_EQ(d3d_EndFrame(), 1);
    ASSERT_EQ(d3d_LockBuffer(0), 1);
    EXPECT_EQ(g_lockedBuffer.colour_desc.width, 16);
    d3d_UnlockBuffer();
}

TEST_F(RenderDevice, VertexFogValues)
{
    ASSERT_TRUE(open());
    d3d_SetFog(1, 0, 0.0f, 1.0f, 1.0f, 0.25f);  // near 255, far 63
    ASSERT_EQ(d3d_BeginFrame(), 1);
    EXPECT_EQ(d3d_FogMode(), 2);
    D3DTLVERTEX v[3] = {tl(0, 0, 0.4f, 0xFFFFFFFF), tl(9, 0, 0.75f, 0xFFFFFFFF), tl(0, 9, 1.2f, 0xFFFFFFFF)};
    ASSERT_EQ(d3d_DrawPolygonGouraud(v, 3), 1);
    EXPECT_EQ(v[0].specular >> 24, 255u);
    EXPECT_EQ(v[1].specular >> 24, 159u);
    EXPECT_EQ(v[2].specular >> 24, 63u);
    d3d_EndFrameIfOpen();
}

TEST_F(RenderDevice, FogSwitchesOffOnADeviceWithoutFog)
{
    HostDeviceConfig c = host_d3d_default_config();
    c.hardware.tri_caps.shade_caps &= ~kShadeFogGouraud;
    ASSERT_TRUE(open(&c));
    d3d_SetFog(1, 0, 0.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(d3d_FogMode(), 1);
    ASSERT_EQ(d3d_BeginFrame(), 1);
    EXPECT_EQ(d3d_FogMode(), 0);
    d3d_EndFrameIfOpen();
    ASSERT_EQ(d3d_BeginFrame(), 1);
    EXPECT_EQ(d3d_FogMode(), 0);
    d3d_EndFrameIfOpen();
}

TEST_F(RenderDevice, OverlayReplacesOpaqueVertexColours)
{
    ASSERT_TRUE(open());
    ASSERT_EQ(d3d_BeginFrame(), 1);
    std::vector<uint16_t> texels(64, 0xF00F);
    const TextureImage image{9, 8, 8, 8, 0, nullptr, 4, 0, 0, texels.data()};
    D3DTLVERTEX v[3] = {tl(0, 0, 0.5f, 0xFF102030), tl(9, 0, 0.5f, 0xFF405060), tl(0, 9, 0.5f, 0xFF708090)};
    ASSERT_EQ(d3d_DrawPolygonTexturedOverlay(v, 3, 0x00ABCDEF, &image), 1);
    for (const D3DTLVERTEX& x : v) {
        EXPECT_EQ(x.color, 0xFFABCDEFu);
    }
    d3d_EndFrameIfOpen();
}

TEST(EdgeSetup, WalksInFixedPoint)
{
    EdgeWalk pos{};
    EdgeWalk step{};
    // From (0, 0) to (10, 20) pixels: x steps half a pixel per line, less what the truncated
    // reciprocal 2^32 / dy = 3276 loses.
    const EdgeVertex a{0, 0, 0};
    const EdgeVertex b{10 << 16, 20 << 16, 0};
    edgeSetupY(a, 0, b, 0x10000, &pos, &step, 0);
    EXPECT_EQ(step.x, 32760);
    EXPECT_EQ(pos.x, 16380);  // at the centre of row 0
    EXPECT_EQ(step.intensity, 0x10000 / 20);
    // An intensity starting just over 2.0 starts at 130416.
    edgeSetupY(a, 0x20001, b, 0x20001, &pos, &step, 0);
    EXPECT_EQ(pos.intensity, 130416);
    edgeSetupY(a, 0x20000, b, 0x20000, &pos, &step, 0);
    EXPECT_EQ(pos.intensity, 0x20000);
    // Less than 1/256 pixel tall: vertex a's values with zero steps.
    const EdgeVertex flat{5 << 16, 0x80, 7};
    edgeSetupY(EdgeVertex{3 << 16, 0, 9}, 0x1000, flat, 0x2000, &pos, &step, 0);
    EXPECT_EQ(step.x, 0);
    EXPECT_EQ(pos.x, 3 << 16);
    EXPECT_EQ(pos.z, 9);
    EXPECT_EQ(pos.intensity, 0x1000);
    // Along x, and texture coordinates along y.
    edgeSetupX(a, 0, EdgeVertex{20 << 16, 10 << 16, 0}, 0, &pos, &step, 0);
    EXPECT_EQ(step.y, 32760);
    edgeSetupUV(a, EdgeUV{0, 0}, b, EdgeUV{20 << 16, 40 << 16}, &pos, &step, 0);
    EXPECT_EQ(step.u, 65520);
    EXPECT_EQ(step.v, 131040);
}

}  // namespace
