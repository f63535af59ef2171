// The software device: surfaces and budget, the executor's instructions and golden images of
// its rasteriser on small targets.
#include "host/host_d3d.h"
#include "tests/support/device_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// These are the target's 16-bit 5-6-5 pixels at full strength, so tests compare stored pixels and
// texels with them exactly, without any conversion.
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kGreen = 0x07E0;
constexpr uint16_t kBlue = 0x001F;

// The parameter order differs from the struct's: rhw sits fourth in HostTLVertex but comes after u
// and v here. The defaults are neutral ones: equal rhw at the corners makes texturing linear
// across the screen, and a specular top byte of 255 leaves the colour free of fog.
HostTLVertex vtx(float x, float y, float z, uint32_t color, float u = 0.0f, float v = 0.0f, float rhw = 1.0f,
                 uint32_t specular = 0xFF000000u)
{
    return HostTLVertex{x, y, z, rhw, color, specular, u, v};
}

// Builds one execute buffer's contents: vertices, then instructions.
struct Batch {
    // Instructions name vertices by their position in this list, and run() has them copied to the
    // same positions.
    std::vector<HostTLVertex> vertices;
    // Raw instruction bytes without the leading vertex copy or the closing exit, both of which
    // run() adds.
    std::vector<uint8_t> ops;

    // The header promises count entries of size bytes each, so the caller must append exactly size
    // x count bytes after it. The malformed-buffer test breaks this on purpose.
    void header(uint8_t op, uint8_t size, uint16_t count)
    {
        const HostInstruction ins{op, size, count};
        append(&ins, sizeof(ins));
    }
    void append(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        ops.insert(ops.end(), b, b + n);
    }
    // A state set here stays in the device after the batch has run, so a later batch in the same
    // test inherits it unless it sets the state again.
    void state(uint32_t type, uint32_t value)
    {
        header(kOpStateRender, 8, 1);
        const HostState s{type, value};
        append(&s, sizeof(s));
    }
    // The index is 16 bits wide, so a batch must stay within 65536 vertices; one more would wrap
    // round to index 0.
    uint16_t add(const HostTLVertex& v)
    {
        vertices.push_back(v);
        return static_cast<uint16_t>(vertices.size() - 1);
    }
    // The three vertices are added in a row, so their indices are i, i + 1 and i + 2. The flags
    // 0x700 enable all three edges, which matters only when drawing wireframe.
    void triangle(const HostTLVertex& a, const HostTLVertex& b, const HostTLVertex& c, uint16_t flags = 0x700)
    {
        const uint16_t i = add(a);
        add(b);
        add(c);
        header(kOpTriangle, 8, 1);
        const HostTriangle t{i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2), flags};
        append(&t, sizeof(t));
    }
    // Splits the rectangle along the diagonal from (x0, y0) to (x1, y1), adding six vertices
    // rather than sharing four. With x0 < x1 and y0 < y1 both halves run clockwise on screen, so
    // they pass the default culling, and the texture is stretched once over the whole rectangle.
    void quad(float x0, float y0, float x1, float y1, float z, uint32_t color)
    {
        triangle(vtx(x0, y0, z, color, 0, 0), vtx(x1, y0, z, color, 1, 0), vtx(x1, y1, z, color, 1, 1));
        triangle(vtx(x0, y0, z, color, 0, 0), vtx(x1, y1, z, color, 1, 1), vtx(x0, y1, z, color, 0, 1));
    }
    void line(const HostTLVertex& a, const HostTLVertex& b)
    {
        const uint16_t i = add(a);
        add(b);
        header(kOpLine, 4, 1);
        const HostLine l{i, static_cast<uint16_t>(i + 1)};
        append(&l, sizeof(l));
    }
    void point(const HostTLVertex& a)
    {
        const uint16_t i = add(a);
        header(kOpPoint, 4, 1);
        // A point entry is a count and a first index: here a run of one vertex, starting at i.
        const HostPoint p{1, i};
        append(&p, sizeof(p));
    }
};

// Gives each test its own small target with a Z buffer, a viewport and an open scene. A test fills
// a Batch, passes it to run() and then reads the result back through pixel(), depth() or
// picture().
class Device : public ::testing::Test, protected DeviceRig {
protected:
    // The tests write coordinates such as 8 and the expected pictures as literals, so changing
    // this size means changing them too.
    static constexpr int kSize = 8;

    void SetUp() override
    {
        OpenDevice(kSize, kSize);
        // A fatal assertion leaves just the function it stands in, so a failure inside OpenDevice
        // has to be looked for here before the viewport and device are used.
        if (HasFatalFailure()) {
            return;
        }
        HostViewportDesc vd{0, 0, kSize, kSize, kSize / 2.0f, kSize / 2.0f, 1, 1, 0, 1};
        ASSERT_EQ(host_viewport_set(viewport, &vd), kHostOk);
        // The scene stays open for the whole test, since an execute outside a scene is refused
        // with kHostErrNotInScene.
        ASSERT_EQ(host_device_begin_scene(device), kHostOk);
    }

    void TearDown() override
    {
        // Textures go first, then the surfaces they were queried from, and the device last, so
        // that nothing is released after the objects it was made from.
        for (HostTexture* t : textures_) {
            host_texture_release(t);
        }
        for (HostSurface* s : surfaces_) {
            host_surface_release(s);
        }
        CloseDevice();
    }

    // Lays out one execute buffer as vertices, vertex copy, the batch's instructions and an
    // optional exit, then executes it. Setup failures are reported through EXPECT, while the
    // execute's own result is returned for the test to judge, as some tests want an error. Passing
    // exit = false ends the stream right after the batch's bytes.
    HostResult run(const Batch& b, bool exit = true)
    {
        Batch copy = b;
        // The copy mode takes the vertices as they are, already in screen coordinates. Source and
        // destination both start at 0, which keeps the indices handed out by Batch::add valid.
        const HostProcessVertices pv{kProcessVerticesCopy, 0, 0, static_cast<uint32_t>(b.vertices.size()), 0};
        std::vector<uint8_t> ops;
        const HostInstruction h{kOpProcessVertices, 16, 1};
        ops.insert(ops.end(), reinterpret_cast<const uint8_t*>(&h), reinterpret_cast<const uint8_t*>(&h) + 4);
        ops.insert(ops.end(), reinterpret_cast<const uint8_t*>(&pv), reinterpret_cast<const uint8_t*>(&pv) + 16);
        ops.insert(ops.end(), copy.ops.begin(), copy.ops.end());
        if (exit) {
            const HostInstruction e{kOpExit, 0, 0};
            ops.insert(ops.end(), reinterpret_cast<const uint8_t*>(&e), reinterpret_cast<const uint8_t*>(&e) + 4);
        }
        // A vertex is eight 4-byte fields, 32 bytes. One triangle thus needs 96 bytes of vertices
        // and 36 of instructions (20 for the vertex copy, 12 for the triangle, 4 for the exit),
        // 132 in all.
        const uint32_t vbytes = static_cast<uint32_t>(b.vertices.size() * 32);
        HostExecuteBufferDesc ed{0, 0, vbytes + static_cast<uint32_t>(ops.size())};
        HostExecuteBuffer* eb = nullptr;
        EXPECT_EQ(host_device_create_execute_buffer(device, &ed, &eb), kHostOk);
        void* data = nullptr;
        EXPECT_EQ(host_execute_buffer_lock(eb, &data, nullptr), kHostOk);
        // An empty batch may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (vbytes != 0) {
            std::memcpy(data, b.vertices.data(), vbytes);
        }
        std::memcpy(static_cast<uint8_t*>(data) + vbytes, ops.data(), ops.size());
        EXPECT_EQ(host_execute_buffer_unlock(eb), kHostOk);
        // The instructions start straight after the vertices, so the vertex byte count is also
        // their offset.
        const HostExecuteData xd{0, static_cast<uint32_t>(b.vertices.size()), vbytes,
                                 static_cast<uint32_t>(ops.size())};
        EXPECT_EQ(host_execute_buffer_set_data(eb, &xd), kHostOk);
        // Asks for clipping, because some tests draw beyond the viewport or the target on purpose.
        const HostResult r = host_device_execute(device, eb, viewport, kExecuteClipped);
        host_execute_buffer_release(eb);
        return r;
    }

    // Unlocks at once, because a surface that is still locked refuses the next lock and the tests
    // read many pixels one after another.
    uint16_t* pixels()
    {
        HostSurfaceDesc d{};
        EXPECT_EQ(host_surface_lock(target, &d), kHostOk);
        host_surface_unlock(target);
        return static_cast<uint16_t*>(d.pixels);
    }
    // Takes a row to be kSize pixels long, so the target's pitch must be 16 bytes.
    uint16_t pixel(int x, int y) { return pixels()[y * kSize + x]; }
    // Reads the raw 16-bit depth, in which z from 0 to 1 is spread over 0 to 65535.
    uint16_t depth(int x, int y)
    {
        HostSurfaceDesc d{};
        EXPECT_EQ(host_surface_lock(zbuffer, &d), kHostOk);
        host_surface_unlock(zbuffer);
        return static_cast<uint16_t*>(d.pixels)[y * kSize + x];
    }

    // The picture as rows of characters, one per pixel, through a legend of colours.
    std::vector<std::string> picture(const std::vector<std::pair<uint16_t, char>>& legend)
    {
        std::vector<std::string> rows;
        for (int y = 0; y < kSize; ++y) {
            std::string row;
            for (int x = 0; x < kSize; ++x) {
                // A colour missing from the legend shows as '?', so an unexpected pixel cannot
                // pass for a known one. The linear filter test uses this to mark blended pixels.
                char c = '?';
                for (const auto& [value, ch] : legend) {
                    if (pixel(x, y) == value) {
                        c = ch;
                    }
                }
                row += c;
            }
            rows.push_back(row);
        }
        return rows;
    }

    // Fills a system memory surface and loads it into a video memory texture. The texels are given
    // row by row, w x h of them, in a 16-bit format. The fixture keeps both the texture and its
    // surface and releases them in TearDown, so the caller must not release the result.
    HostTexture* make_texture(int w, int h, const HostPixelFormat& f, const std::vector<uint16_t>& texels)
    {
        HostSurfaceDesc d{};
        d.flags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
        d.caps = kCapsTexture | kCapsSystemMemory;
        d.width = w;
        d.height = h;
        d.format = f;
        HostSurface* src = nullptr;
        EXPECT_EQ(host_ddraw_create_surface(dd, &d, &src), kHostOk);
        HostSurfaceDesc locked{};
        EXPECT_EQ(host_surface_lock(src, &locked), kHostOk);
        for (int y = 0; y < h; ++y) {
            // Copies row by row, since the surface's pitch may be larger than the w x 2 bytes of a
            // row of texels.
            std::memcpy(static_cast<uint8_t*>(locked.pixels) + y * locked.pitch, texels.data() + y * w, w * 2);
        }
        host_surface_unlock(src);
        // The destination keeps the size and format of the source, and its texels come from the
        // load below.
        d.caps = kCapsTexture | kCapsVideoMemory | kCapsAllocOnLoad;
        HostSurface* dst = nullptr;
        EXPECT_EQ(host_ddraw_create_surface(dd, &d, &dst), kHostOk);
        HostTexture* ts = nullptr;
        HostTexture* td = nullptr;
        EXPECT_EQ(host_surface_query_texture(src, &ts), kHostOk);
        EXPECT_EQ(host_surface_query_texture(dst, &td), kHostOk);
        EXPECT_EQ(host_texture_load(td, ts), kHostOk);
        // The source goes away before anything is drawn, so the load must have copied the texels.
        host_texture_release(ts);
        host_surface_release(src);
        surfaces_.push_back(dst);
        textures_.push_back(td);
        return td;
    }

    // The handle belongs to this device and is the value to give to kRsTextureHandle.
    uint32_t handle(HostTexture* t)
    {
        uint32_t h = 0;
        EXPECT_EQ(host_texture_get_handle(t, device, &h), kHostOk);
        return h;
    }

    // What make_texture and the tests leave here is released in TearDown, even when an assertion
    // ends a test early.
    std::vector<HostSurface*> surfaces_;
    std::vector<HostTexture*> textures_;
};

// The fields are flags, bits per pixel, then the red, green, blue and alpha masks.
constexpr HostPixelFormat k565 = {kPfRgb, 16, 0xF800, 0x07E0, 0x001F, 0};
constexpr HostPixelFormat k4444 = {kPfRgb | kPfAlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};

TEST_F(Device, FlatTriangleFollowsTopLeftFillRule)
{
    Batch b;
    b.state(kRsShadeMode, kShadeFlat);
    b.state(kRsCullMode, kCullNone);
    // The leading vertex gives the colour of a flat triangle.
    b.triangle(vtx(0, 0, 0.5f, 0xFFFF0000), vtx(8, 0, 0.5f, 0xFF00FF00), vtx(0, 8, 0.5f, 0xFF0000FF));
    // This triangle's long edge is x + y = 10 and is a left edge, so pixels on it are drawn, such
    // as (7, 3). The red one's is x + y = 8 and is a right edge, so (7, 1) on it stays empty.
    b.triangle(vtx(8, 2, 0.5f, 0xFF0000FF), vtx(8, 8, 0.5f, 0xFF0000FF), vtx(2, 8, 0.5f, 0xFF0000FF));
    ASSERT_EQ(run(b), kHostOk);
    const std::vector<std::string> expected = {
        "RRRRRRRR", "RRRRRRR.", "RRRRRR..", "RRRRR..B", "RRRR..BB", "RRR..BBB", "RR..BBBB", "R..BBBBB",
    };
    EXPECT_EQ(picture({{0, '.'}, {kRed, 'R'}, {kBlue, 'B'}}), expected);
}

// With drawing off a buffer still executes (and is still checked) but leaves the pixels as
// they were; drawing on again draws.
TEST_F(Device, DrawingOffLeavesThePixels)
{
    Batch b;
    b.state(kRsCullMode, kCullNone);
    b.quad(0, 0, 8, 8, 0.5f, 0xFFFF0000);
    host_d3d_set_drawing(false);
    const HostResult off = run(b);
    // The switch takes no device and so outlasts this one. It is turned on again before the
    // ASSERT, which could otherwise leave the test early with drawing off for the tests that
    // follow.
    host_d3d_set_drawing(true);
    ASSERT_EQ(off, kHostOk);
    EXPECT_EQ(pixel(3, 3), 0);
    ASSERT_EQ(run(b), kHostOk);
    EXPECT_EQ(pixel(3, 3), kRed);
}

TEST_F(Device, SharedEdgeIsDrawnOnce)
{
    Batch b;
    b.state(kRsCullMode, kCullNone);
    b.state(kRsBlendEnable, 1);
    b.state(kRsSrcBlend, kBlendSrcAlpha);
    b.state(kRsDestBlend, kBlendInvSrcAlpha);
    // Two halves of a square at half alpha: a pixel drawn twice would come out brighter.
    b.quad(0, 0, 8, 8, 0.5f, 0x80F80000);
    ASSERT_EQ(run(b), kHostOk);
    // Pixel (0, 0) lies on the diagonal shared by both halves, so if the diagonal were drawn twice
    // this pixel would differ from those off it.
    const uint16_t first = pixel(0, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            ASSERT_EQ(pixel(x, y), first) << x << "," << y;
        }
    }
    EXPECT_EQ(first, 0x7800);  // 248 x 128/256 = 124 -> red 15
}

TEST_F(Device, GouraudInterpolatesAcrossTheSpan)
{
    Batch b;
    b.state(kRsCullMode, kCullNone);
    // Red runs from 0 at x = 0 to 255 at x = 8 on every row; pixel x samples 255 x / 8, rounded.
    const HostTLVertex tl = vtx(0, 0, 0.5f, 0xFF000000);
    const HostTLVertex tr = vtx(8, 0, 0.5f, 0xFFFF0000);
    const HostTLVertex br = vtx(8, 8, 0.5f, 0xFFFF0000);
    const HostTLVertex bl = vtx(0, 8, 0.5f, 0xFF000000);
    b.triangle(tl, tr, br);
    b.triangle(tl, br, bl);
    ASSERT_EQ(run(b), kHostOk);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // The + 4 rounds to nearest: x = 3 gives (765 + 4) / 8 = 96, which is 12 in five bits.
            const uint32_t red = (255u * static_cast<uint32_t>(x) + 4u) / 8u;
            const uint16_t got = pixel(x, y);
            // Allows one step of the five-bit red for rounding; green and blue must be exactly 0.
            EXPECT_NEAR(got >> 11, red >> 3, 1) << x << "," << y;
            EXPECT_EQ(got & 0x7FF, 0) << x << "," << y;
        }
    }
    // Row 3 is pinned exactly. It crosses the diagonal at x = 3, so it also shows that the ramp
    // runs on unbroken from one triangle into the other.
    const std::vector<std::string> row3 = {"0", "4", "8", "12", "16", "19", "23", "27"};
    for (int x = 0; x < kSize; ++x) {
        EXPECT_EQ(std::to_string(pixel(x, 3) >> 11), row3[x]) << x;
    }
}

TEST_F(Device, DepthTestKeepsTheNearerSurface)
{
    // Each case draws a near red quad at 0.25, then a green one behind it at 0.75 under the case's
    // states. With the test always passing but writes off, the colour turns green while the depth
    // stays at red's 0.25.
    struct Case {
        uint32_t zfunc;
        uint32_t zwrite;
        uint16_t expect_colour;
        uint16_t expect_depth;
    };
    const Case cases[] = {
        {kCmpLessEqual, 1, kRed, static_cast<uint16_t>(0.25f * 65535)},
        {kCmpAlways, 1, kGreen, static_cast<uint16_t>(0.75f * 65535)},
        {kCmpAlways, 0, kGreen, static_cast<uint16_t>(0.25f * 65535)},
    };
    for (const Case& c : cases) {
        HostRect all{0, 0, kSize, kSize};
        // Removes the depth and colour left by the case before, so that the red quad starts on an
        // empty target.
        ASSERT_EQ(host_viewport_clear(viewport, 1, &all, kClearTarget | kClearZBuffer), kHostOk);
        Batch b;
        b.state(kRsCullMode, kCullNone);
        b.quad(0, 0, 8, 8, 0.25f, 0xFFFF0000);
        b.state(kRsZFunc, c.zfunc);
        b.state(kRsZWriteEnable, c.zwrite);
        b.quad(0, 0, 8, 8, 0.75f, 0xFF00FF00);
        // States outlast the batch, so they are put back here. Otherwise the next case's red quad
        // would be drawn under this case's test and write setting.
        b.state(kRsZFunc, kCmpLessEqual);
        b.state(kRsZWriteEnable, 1);
        ASSERT_EQ(run(b), kHostOk);
        EXPECT_EQ(pixel(3, 4), c.expect_colour) << c.zfunc << " " << c.zwrite;
        EXPECT_NEAR(depth(3, 4), c.expect_depth, 1) << c.zfunc << " " << c.zwrite;
    }
}

// The spans follow the Z buffer the target has at each execute, not the one it had when the
// states were last set: one too small to use is dropped, a new one is tested against.
TEST_F(Device, DepthFollowsTheZBufferAttachedNow)
{
    Batch near;
    near.state(kRsCullMode, kCullNone);
    near.quad(0, 0, 8, 8, 0.25f, 0xFFFF0000);
    Batch far;
    // Sets no states, so what changes between its runs is the attached Z buffer and not anything
    // the batch asks for.
    far.quad(0, 0, 8, 8, 0.75f, 0xFF00FF00);
    HostSurfaceDesc desc{};
    desc.flags = kSdCaps | kSdWidth | kSdHeight | kSdZBufferBitDepth;
    desc.caps = kCapsZBuffer | kCapsVideoMemory;
    // Half the target's size each way, so it cannot cover the pixels drawn; the pixel checked
    // below, (3, 4), lies outside its four rows.
    desc.width = kSize / 2;
    desc.height = kSize / 2;
    desc.zbuffer_bit_depth = 16;
    HostSurface* small = nullptr;
    ASSERT_EQ(host_ddraw_create_surface(dd, &desc, &small), kHostOk);
    surfaces_.push_back(small);

    ASSERT_EQ(run(near), kHostOk);  // set up with the full-size Z buffer
    ASSERT_EQ(host_surface_add_attached(target, small), kHostOk);
    ASSERT_EQ(run(far), kHostOk);  // no usable Z buffer: drawn over
    EXPECT_EQ(pixel(3, 4), kGreen);

    ASSERT_EQ(host_surface_add_attached(target, zbuffer), kHostOk);
    HostRect all{0, 0, kSize, kSize};
    // Starts again from the farthest depth, so the rejection of the far quad rests on what the
    // near quad has just written.
    ASSERT_EQ(host_viewport_clear(viewport, 1, &all, kClearTarget | kClearZBuffer), kHostOk);
    ASSERT_EQ(run(near), kHostOk);
    ASSERT_EQ(run(far), kHostOk);  // tested again
    EXPECT_EQ(pixel(3, 4), kRed);
}

TEST_F(Device, ClearUsesBackgroundMaterialAndFarthestDepth)
{
    HostMaterial* m = nullptr;
    ASSERT_EQ(host_d3d_create_material(d3d, &m), kHostOk);
    ASSERT_EQ(host_material_set_color(m, 0.0f, 0.0f, 1.0f, 1.0f), kHostOk);
    uint32_t h = 0;
    ASSERT_EQ(host_material_get_handle(m, device, &h), kHostOk);
    ASSERT_EQ(host_viewport_set_background(viewport, h), kHostOk);
    Batch b;
    b.state(kRsCullMode, kCullNone);
    b.quad(0, 0, 8, 8, 0.1f, 0xFFFF0000);
    ASSERT_EQ(run(b), kHostOk);
    // The right and bottom edges are exclusive: columns 2 to 3 and rows 2 to 4 are cleared, while
    // (4, 4) and (3, 5) just outside keep the quad's red.
    HostRect r{2, 2, 4, 5};
    ASSERT_EQ(host_viewport_clear(viewport, 1, &r, kClearTarget | kClearZBuffer), kHostOk);
    EXPECT_EQ(pixel(2, 2), kBlue);
    EXPECT_EQ(pixel(3, 4), kBlue);
    EXPECT_EQ(pixel(4, 4), kRed);
    EXPECT_EQ(pixel(3, 5), kRed);
    EXPECT_EQ(depth(2, 2), 0xFFFF);
    // Outside the rectangle the quad's depth must survive: 0.1 x 65535 = 6553.5, cut to 6553.
    EXPECT_EQ(depth(4, 4), static_cast<uint16_t>(0.1f * 65535));
    host_material_release(m);
}

TEST_F(Device, TexturedQuadMapsTexelsExactly)
{
    // A 2 x 2 texture of red, green / blue, white stretched over the target: 4 x 4 blocks.
    HostTexture* t = make_texture(2, 2, k565, {kRed, kGreen, kBlue, 0xFFFF});
    Batch b;
    b.state(kRsCullMode, kCullNone);
    b.state(kRsTextureHandle, handle(t));
    // White vertices leave the texels unchanged. Pixel x samples u = x / 8, so x = 3 gives 0.375,
    // in the first texel, and x = 4 gives 0.5, where the second begins.
    b.quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    ASSERT_EQ(run(b), kHostOk);
    const std::vector<std::string> expected = {
        "RRRRGGGG", "RRRRGGGG", "RRRRGGGG", "RRRRGGGG", "BBBBWWWW", "BBBBWWWW", "BBBBWWWW", "BBBBWWWW",
    };
    EXPECT_EQ(picture({{kRed, 'R'}, {kGreen, 'G'}, {kBlue, 'B'}, {0xFFFF, 'W'}}), expected);
}

TEST_F(Device, TextureFilterStatesChooseNearestOrLinearTexels)
{
    // The quad of the test above under the linear filters: pixels blend neighbouring texels, but
    // for the four whose place (pixels sampled at whole coordinates, texel centres half a texel in,
    // 4 pixels a texel) falls on a texel's centre; the nearest filters give the blocks back.
    HostTexture* t = make_texture(2, 2, k565, {kRed, kGreen, kBlue, 0xFFFF});
    const std::vector<std::pair<uint16_t, char>> legend = {{kRed, 'R'}, {kGreen, 'G'}, {kBlue, 'B'}, {0xFFFF, 'W'}};
    Batch b;
    b.state(kRsCullMode, kCullNone);
    b.state(kRsTextureHandle, handle(t));
    b.state(kRsTextureMag, kFilterLinear);
    b.state(kRsTextureMin, kFilterLinear);
    // At pixel 2, u = 2/8 of two texels is 0.5, the centre of the first, which is why (2, 2) is
    // pure red.
    b.quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    ASSERT_EQ(run(b), kHostOk);
    const std::vector<std::string> blended = {
        "????????", "????????", "??R???G?", "????????", "????????", "????????", "??B???W?", "????????",
    };
    // Even the corner (0, 0) is blended: it lies half a texel before the first centre, and its
    // neighbours there are wrapped in from the opposite side of the texture.
    EXPECT_EQ(picture(legend), blended);
    // The new batch sets just the filters; the texture and cull mode carry over from the last run.
    // The quad lies at the same depth as before, and equal depths pass the test.
    b = Batch{};
    b.state(kRsTextureMag, kFilterNearest);
    b.state(kRsTextureMin, kFilterNearest);
    b.quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    ASSERT_EQ(run(b), kHostOk);
    const std::vector<std::string> blocks = {
        "RRRRGGGG", "RRRRGGGG", "RRRRGGGG", "RRRRGGGG", "BBBBWWWW", "BBBBWWWW", "BBBBWWWW", "BBBBWWWW",
    };
    EXPECT_EQ(picture(legend), blocks);
}

TEST_F(Device, TextureModulatesVertexColour)
{
    HostTexture* t = make_texture(1, 1, k565, {0xFFFF});
    Batch b;
    b.state(kRsCullMode, kCullNone);
    b.state(kRsTextureHandle, handle(t));
    // The multiplier is the component plus one over 256, so 0x80 counts as 129/256 and 0xFF as a
    // full 1.
    b.quad(0, 0, 8, 8, 0.5f, 0xFF808080);
    ASSERT_EQ(run(b), kHostOk);
    // 255 x 129 / 256 = 128 in each component.
    EXPECT_EQ(pixel(4, 4), (128 >> 3) << 11 | (128 >> 2) << 5 | (128 >> 3));
}

TEST_F(Device, PerspectiveFollowsReciprocalW)
{
    // Left edge near (rhw 1), right edge far (rhw 0.25): the texture's middle (u = 0.5) lies
    // where 0.25 s / (1 - 0.75 s) = 0.5, at s = 0.8 (x = 6.4), not at x = 4.
    HostTexture* t = make_texture(2, 1, k565, {kRed, kBlue});
    Batch b;
    b.state(kRsCullMode, kCullNone);
    b.state(kRsTextureHandle, handle(t));
    const HostTLVertex tl = vtx(0, 0, 0.5f, 0xFFFFFFFF, 0, 0, 1.0f);
    const HostTLVertex tr = vtx(8, 0, 0.5f, 0xFFFFFFFF, 1, 0, 0.25f);
    const HostTLVertex br = vtx(8, 8, 0.5f, 0xFFFFFFFF, 1, 1, 0.25f);
    const HostTLVertex bl = vtx(0, 8, 0.5f, 0xFFFFFFFF, 0, 1, 1.0f);
    b.triangle(tl, tr, br);
    b.triangle(tl, br, bl);
    ASSERT_EQ(run(b), kHostOk);
    for (int y = 0; y < kSize; ++y) {
        // At x = 6, s = 0.75 gives u = 0.1875 / 0.4375 = 0.43, still red; at x = 7, s = 0.875
        // gives 0.64, blue.
        EXPECT_EQ(picture({{kRed, 'R'}, {kBlue, 'B'}})[y], "RRRRRRRB") << y;
    }
    b = Batch{};
    // With the correction off, u runs evenly over the screen and the change of texel moves back to
    // x = 4.
    b.state(kRsTexturePerspective, 0);
    b.triangle(tl, tr, br);
    b.triangle(tl, br, bl);
    ASSERT_EQ(run(b), kHostOk);
    EXPECT_EQ(picture({{kRed, 'R'}, {kBlue, 'B'}})[3], "RRRRBBBB");
}

TEST_F(Device, AlphaTestAndTextureAlphaBlend)
{
    // 4-4-4-4 texels: opaque red, transparent, half-opaque white, opaque blue.
    HostTexture* t = make_texture(2, 2, k4444, {0xFF00, 0x0FFF, 0x8FFF, 0xF00F});
    HostRect all{0, 0, kSize, kSize};
    host_viewport_clear(viewport, 1, &all, kClearTarget | kClearZBuffer);
    Batch b;
    b.state(kRsCullMode, kCullNone);
    // A plain green backdrop behind the textured quad, drawn before the texture and blend states
    // are set so that they do not touch it.
    b.quad(0, 0, 8, 8, 0.9f, 0xFF00FF00);
    b.state(kRsTextureHandle, handle(t));
    b.state(kRsBlendEnable, 1);
    b.state(kRsSrcBlend, kBlendSrcAlpha);
    b.state(kRsDestBlend, kBlendInvSrcAlpha);
    // Takes the alpha from the texel as well as the vertex. The 4-bit alpha 8 widens to 0x88 =
    // 136, which is what the blend of the white texel uses.
    b.state(kRsTextureMapBlend, kTexBlendModulateAlpha);
    b.state(kRsAlphaTestEnable, 1);
    b.state(kRsAlphaFunc, kCmpNotEqual);
    b.state(kRsAlphaRef, 0);
    b.quad(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
    ASSERT_EQ(run(b), kHostOk);
    EXPECT_EQ(pixel(1, 1), kRed);
    EXPECT_EQ(pixel(5, 1), kGreen);                               // alpha 0: test fails, green stays
    EXPECT_EQ(depth(5, 1), static_cast<uint16_t>(0.9f * 65535));  // and its depth too
    EXPECT_EQ(pixel(5, 5), kBlue);
    const uint16_t mix = pixel(1, 5);  // white at 136/255 over green
    // The white's share of red is 255 x 137 / 256 = 136, or 17 in five bits; the green beneath
    // adds no red.
    EXPECT_EQ(mix >> 11, (255 * 137 >> 8) >> 3);
    // White and the green beneath both have full green, so mixing them must keep all six bits set.
    EXPECT_EQ((mix >> 5) & 0x3F, 0x3F);
}

TEST_F(Device, VertexFogMixesTowardFogColour)
{
    struct Case {
        uint32_t fog;
        uint16_t expect;
    };
    // The factor says how much of the vertex colour remains: 255 keeps it all and 0 gives pure fog
    // colour. At 128 the red is 16 and the blue 15 of 31, and 16 << 11 | 15 is 0x800F.
    const Case cases[] = {{255, kRed}, {0, kBlue}, {128, 0x800F}};
    for (const Case& c : cases) {
        Batch b;
        b.state(kRsCullMode, kCullNone);
        b.state(kRsFogEnable, 1);
        b.state(kRsFogColor, 0x0000FF);
        // The fog factor travels in the top byte of the specular colour. quad() cannot set
        // specular, so the two halves are written out below.
        const uint32_t specular = c.fog << 24;
        b.triangle(vtx(0, 0, 0.5f, 0xFFFF0000, 0, 0, 1, specular), vtx(8, 0, 0.5f, 0xFFFF0000, 0, 0, 1, specular),
                   vtx(8, 8, 0.5f, 0xFFFF0000, 0, 0, 1, specular));
        b.triangle(vtx(0, 0, 0.5f, 0xFFFF0000, 0, 0, 1, specular), vtx(8, 8, 0.5f, 0xFFFF0000, 0, 0, 1, specular),
                   vtx(0, 8, 0.5f, 0xFFFF0000, 0, 0, 1, specular));
        b.state(kRsFogEnable, 0);
        ASSERT_EQ(run(b), kHostOk);
        EXPECT_EQ(pixel(4, 4), c.expect) << c.fog;
    }
}

TEST_F(Device, LinesAndPoints)
{
    Batch b;
    b.line(vtx(0, 0, 0.5f, 0xFFFF0000), vtx(7, 7, 0.5f, 0xFFFF0000));
    // Both end pixels of a line are drawn, so x = 1 to x = 4 gives four pixels.
    b.line(vtx(1, 6, 0.5f, 0xFF0000FF), vtx(4, 6, 0.5f, 0xFF0000FF));
    // Points go to the nearest pixel: (6.4, 1.6) lands on (6, 2).
    b.point(vtx(6.4f, 1.6f, 0.5f, 0xFF00FF00));
    b.point(vtx(-3, 2, 0.5f, 0xFF00FF00));  // off the target: clipped
    ASSERT_EQ(run(b), kHostOk);
    const std::vector<std::string> expected = {
        "R.......", ".R......", "..R...G.", "...R....", "....R...", ".....R..", ".BBBB.R.", ".......R",
    };
    EXPECT_EQ(picture({{0, '.'}, {kRed, 'R'}, {kGreen, 'G'}, {kBlue, 'B'}}), expected);
}

// Lines include their end pixels, so the corners use 7, the last column and row, rather than 8.
// The edge flags 0x500 are 0x700 without 0x200, the bit of the second edge.
TEST_F(Device, WireframeDrawsOnlyEnabledEdges)
{
    Batch b;
    b.state(kRsFillMode, kFillWireframe);
    b.state(kRsCullMode, kCullNone);
    // Edges 1 (v1-v2) and 3 (v3-v1) only: the hypotenuse stays empty.
    b.triangle(vtx(0, 0, 0.5f, 0xFFFF0000), vtx(7, 0, 0.5f, 0xFFFF0000), vtx(0, 7, 0.5f, 0xFFFF0000), 0x500);
    ASSERT_EQ(run(b), kHostOk);
    const std::vector<std::string> expected = {
        "RRRRRRRR", "R.......", "R.......", "R.......", "R.......", "R.......", "R.......", "R.......",
    };
    EXPECT_EQ(picture({{0, '.'}, {kRed, 'R'}}), expected);
}

TEST_F(Device, CullingAndViewportClip)
{
    // The viewport covers columns and rows 2 to 5, a 4 x 4 window in the middle of the target.
    HostViewportDesc vd{2, 2, 4, 4, 2, 2, 1, 1, 0, 1};
    ASSERT_EQ(host_viewport_set(viewport, &vd), kHostOk);
    Batch b;
    // Counter-clockwise on screen: culled by the default mode.
    b.triangle(vtx(0, 0, 0.5f, 0xFF0000FF), vtx(0, 8, 0.5f, 0xFF0000FF), vtx(8, 0, 0.5f, 0xFF0000FF));
    // Reaches past the target on all sides, so the viewport alone bounds what is drawn. It winds
    // clockwise and so passes the default culling.
    b.quad(-4, -4, 12, 12, 0.5f, 0xFFFF0000);
    ASSERT_EQ(run(b), kHostOk);
    const std::vector<std::string> expected = {
        "........", "........", "..RRRR..", "..RRRR..", "..RRRR..", "..RRRR..", "........", "........",
    };
    EXPECT_EQ(picture({{0, '.'}, {kRed, 'R'}}), expected);
}

TEST_F(Device, MalformedBuffersAreRefused)
{
    Batch b;
    b.triangle(vtx(0, 0, 0.5f, 0xFFFF0000), vtx(8, 0, 0.5f, 0xFFFF0000), vtx(8, 8, 0.5f, 0xFFFF0000));
    // A triangle naming vertices that were never processed is skipped.
    b.header(kOpTriangle, 8, 1);
    const HostTriangle far{1000, 1001, 1002, 0};
    b.append(&far, sizeof(far));
    EXPECT_EQ(run(b), kHostOk);
    Batch bad;
    // Promises 50 x 8 = 400 bytes of entries with none behind it; the exit is left out too, so
    // that nothing follows the header.
    bad.header(kOpTriangle, 8, 50);  // claims more entries than the buffer holds
    EXPECT_EQ(run(bad, false), kHostErrBadInstruction);
    Batch unknown;
    // With a count of 0 there are no entries to object to, so the refusal comes from the opcode
    // itself.
    unknown.header(200, 4, 0);
    EXPECT_EQ(run(unknown), kHostErrBadInstruction);
    host_device_end_scene(device);
    EXPECT_EQ(run(Batch{}), kHostErrNotInScene);
    // Opens the scene again, leaving the device as SetUp handed it over.
    host_device_begin_scene(device);
}

TEST(HostSurfaces, VideoMemoryBudgetAndRelease)
{
    // The budget is set without naming an object and before the one under test is created, whose
    // free memory must then report it.
    host_ddraw_set_video_memory(64 * 1024);
    HostDirectDraw* dd = nullptr;
    ASSERT_EQ(host_ddraw_create(nullptr, &dd), kHostOk);
    HostDdCaps hw{};
    ASSERT_EQ(host_ddraw_get_caps(dd, &hw, nullptr), kHostOk);
    EXPECT_EQ(hw.video_memory_free, 64u * 1024u);
    HostSurfaceDesc d{};
    d.flags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
    d.caps = kCapsTexture | kCapsVideoMemory;
    d.width = 128;
    d.height = 128;  // 32 KB each
    d.format = k565;
    HostSurface* a = nullptr;
    HostSurface* b = nullptr;
    HostSurface* c = nullptr;
    ASSERT_EQ(host_ddraw_create_surface(dd, &d, &a), kHostOk);
    ASSERT_EQ(host_ddraw_create_surface(dd, &d, &b), kHostOk);
    // The two textures of 128 x 128 x 2 = 32768 bytes use up the 64 KB exactly, so a third has no
    // room.
    EXPECT_EQ(host_ddraw_create_surface(dd, &d, &c), kHostErrOutOfVideoMemory);
    d.caps = kCapsTexture | kCapsSystemMemory;
    ASSERT_EQ(host_ddraw_create_surface(dd, &d, &c), kHostOk);  // system memory is not budgeted
    host_surface_release(a);
    host_ddraw_get_caps(dd, &hw, nullptr);
    // Only b still counts: a has given back its 32 KB, and c lies in system memory.
    EXPECT_EQ(hw.video_memory_free, 32u * 1024u);
    host_surface_release(b);
    host_surface_release(c);
    host_ddraw_release(dd);
    // The budget outlasts this test, so it is put back; 64 KB could not hold even one 640 x 480
    // 16-bit picture, 614400 bytes.
    host_ddraw_set_video_memory(0);
}

TEST(HostSurfaces, FlipChainSwapsPictures)
{
    // Clears any budget left by an earlier test that ended before putting it back.
    host_ddraw_set_video_memory(0);
    HostDirectDraw* dd = nullptr;
    ASSERT_EQ(host_ddraw_create(nullptr, &dd), kHostOk);
    ASSERT_EQ(host_ddraw_set_display_mode(dd, 640, 480, 16), kHostOk);
    HostSurfaceDesc d{};
    // No width, height or format is given, so the chain takes them from the display mode set
    // above, as the checks on l confirm.
    d.flags = kSdCaps | kSdBackBufferCount;
    d.caps = kCapsPrimary | kCapsFlip | kCapsComplex | kCaps3DDevice | kCapsVideoMemory;
    d.back_buffer_count = 1;
    HostSurface* front = nullptr;
    ASSERT_EQ(host_ddraw_create_surface(dd, &d, &front), kHostOk);
    HostSurface* back = nullptr;
    ASSERT_EQ(host_surface_get_attached(front, kCapsBackBuffer, &back), kHostOk);
    HostSurfaceDesc l{};
    ASSERT_EQ(host_surface_lock(back, &l), kHostOk);
    EXPECT_EQ(l.width, 640);
    EXPECT_EQ(l.format.red_mask, 0xF800u);
    EXPECT_EQ(host_surface_lock(back, &l), kHostErrLocked);
    // Writes through the pointer from the first lock, so the refused second lock must have left
    // l.pixels as it was.
    static_cast<uint16_t*>(l.pixels)[0] = 0x1234;
    EXPECT_EQ(host_surface_flip(front), kHostErrLocked);
    ASSERT_EQ(host_surface_unlock(back), kHostOk);
    EXPECT_EQ(host_surface_unlock(back), kHostErrNotLocked);
    ASSERT_EQ(host_surface_flip(front), kHostOk);
    ASSERT_EQ(host_surface_lock(front, &l), kHostOk);
    // The value written to the back buffer is now read through front: the flip swaps the pictures,
    // while front stays the handle of the visible surface.
    EXPECT_EQ(static_cast<uint16_t*>(l.pixels)[0], 0x1234);
    host_surface_unlock(front);
    host_surface_lose(front);
    EXPECT_EQ(host_surface_lock(front, &l), kHostErrSurfaceLost);
    ASSERT_EQ(host_surface_restore(front), kHostOk);
    ASSERT_EQ(host_surface_lock(front, &l), kHostOk);
    // Losing and restoring the surface must bring the same picture back, not just make it lockable
    // again.
    EXPECT_EQ(static_cast<uint16_t*>(l.pixels)[0], 0x1234);
    host_surface_unlock(front);
    // Releasing the front buffer is the chain's one release here; the attached back buffer gets
    // none of its own.
    host_surface_release(front);
    host_ddraw_release(dd);
}

}  // namespace
