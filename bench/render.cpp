// Fill rate and small-triangle rate of the software device, each beside Mesa's llvmpipe (one
// thread, OSMesa into an RGB565 buffer, vertex arrays) drawing the same vertices.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "host/host_d3d.h"
#include "bench/support/llvmpipe.h"

namespace {

// Builds a scene of pre-transformed vertices and times two renderers drawing it. On the software
// side, SoftDevice loads the texture, whose handle goes into the render states, and packs
// vertices, states and triangles into one execute buffer that the timed loop replays. On the other
// side, the same vertices and texels are handed to llvmpipe. Both clear once before timing and not
// between iterations. Fill benchmarks count pixels as items, the small-triangle ones count
// triangles.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Each quad covers the whole target, so one iteration of a fill benchmark is 4 * 640 * 480 =
// 1,228,800 pixels.
constexpr int kFillQuads = 4;

enum Mode { kFlat, kGouraud, kTextured, kAlpha, kTexturedLinear };

// Empty texels mean an untextured scene: the device then gets texture handle 0 and llvmpipe a null
// image.
struct Scene {
    std::vector<HostTLVertex> vertices;  // triangle list
    std::vector<uint32_t> texels;        // 256 x 256, 0xAARRGGBB
};

// Red is x, green is y and blue is x ^ y, in rows of 256. The texel at x = 3, y = 5 is 0xFF030506.
std::vector<uint32_t> pattern()
{
    std::vector<uint32_t> t(256 * 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            t[y * 256 + x] = 0xFF000000u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 |
                             static_cast<uint32_t>((x ^ y) & 0xFF);
        }
    }
    return t;
}

// The textured modes get a light tint that darkens by 0x10 per channel and corner, from F0E0D0 to
// C0B0A0. No channel drops below zero, so the subtraction cannot borrow from its neighbour. The
// alpha mode keeps the corner's colour but replaces its alpha with 0x80, so 0xFFFF2010 becomes
// 0x80FF2010.
uint32_t corner_colour(Mode mode, int corner)
{
    static const uint32_t kCorners[4] = {0xFFFF2010, 0xFF10FF20, 0xFF2010FF, 0xFFFFFF10};
    switch (mode) {
    case kFlat:
        return 0xFF3080C0;
    case kTextured:
    case kTexturedLinear:
        return 0xFFF0E0D0 - static_cast<uint32_t>(corner) * 0x00101010;
    case kAlpha:
        return (kCorners[corner] & 0x00FFFFFF) | 0x80000000;
    default:
        return kCorners[corner];
    }
}

Scene fill_scene(Mode mode)
{
    Scene s;
    for (int q = 0; q < kFillQuads; ++q) {
        // The right-hand corners get 0.5 on even quads and 0.75 on odd ones, against 1.0 on the
        // left.
        const float w = 0.5f + 0.25f * static_cast<float>(q % 2);  // some perspective
        const HostTLVertex c[4] = {
            {0, 0, 0.5f, 1.0f, corner_colour(mode, 0), 0xFF000000, 0, 0},
            {kWidth, 0, 0.5f, w, corner_colour(mode, 1), 0xFF000000, 4, 0},
            {kWidth, kHeight, 0.5f, w, corner_colour(mode, 2), 0xFF000000, 4, 3},
            {0, kHeight, 0.5f, 1.0f, corner_colour(mode, 3), 0xFF000000, 0, 3},
        };
        // Splits the quad along the diagonal from corner 0 to corner 2, giving six vertices a quad
        // and 24 for the scene.
        for (int i : {0, 1, 2, 0, 2, 3}) {
            s.vertices.push_back(c[i]);
        }
    }
    // Filled in for untextured modes as well. There the texture is still uploaded before timing,
    // but states_for selects handle 0.
    s.texels = pattern();
    return s;
}

// Right triangles of area 10 (legs of sqrt 20) on a 6-pixel grid, at sub-pixel offsets.
Scene small_scene()
{
    Scene s;
    const float leg = 4.472136f;
    // Gives 80 rows of 106 columns, as x stops at 630: 8,480 triangles with 25,440 vertices.
    for (int y = 0; y + 6 <= kHeight; y += 6) {
        for (int x = 0; x + 6 <= kWidth; x += 6) {
            // The offset cycles through 0, 0.25, 0.5 and 0.75 by column, so x = 18 becomes 18.75.
            // The largest offset plus a leg is about 5.22, less than the 6-pixel step, so
            // neighbouring triangles do not overlap.
            const float fx = static_cast<float>(x) + 0.25f * static_cast<float>((x / 6) % 4);
            const float fy = static_cast<float>(y) + 0.25f * static_cast<float>((y / 6) % 4);
            s.vertices.push_back({fx, fy, 0.5f, 1.0f, 0xFFFF0000, 0xFF000000, 0, 0});
            s.vertices.push_back({fx + leg, fy, 0.5f, 1.0f, 0xFF00FF00, 0xFF000000, 1, 0});
            s.vertices.push_back({fx, fy + leg, 0.5f, 1.0f, 0xFF0000FF, 0xFF000000, 0, 1});
        }
    }
    return s;
}

// The software device on a 640 x 480 target with a Z buffer, one scene open.
class SoftDevice {
public:
    SoftDevice()
    {
        host_d3d_configure(nullptr);
        host_ddraw_set_video_memory(0);
        host_ddraw_create(nullptr, &dd_);
        host_d3d_create(dd_, &d3d_);
        // The callback copies the driver id into id_, which the device query further down needs.
        // If it is called more than once, the last id stays.
        host_d3d_enum_devices(
            d3d_,
            [](const HostDriverId* i, const char*, const char*, const HostDeviceDesc*, const HostDeviceDesc*,
               void* ctx) {
                *static_cast<HostDriverId*>(ctx) = *i;
                return 1;
            },
            &id_);
        HostSurfaceDesc d{};
        d.flags = kSdCaps | kSdWidth | kSdHeight;
        d.caps = kCapsOffscreen | kCaps3DDevice | kCapsVideoMemory;
        d.width = kWidth;
        d.height = kHeight;
        host_ddraw_create_surface(dd_, &d, &target_);
        // Reuses the target's descriptor, so the Z surface has the same width and height.
        d.flags |= kSdZBufferBitDepth;
        d.caps = kCapsZBuffer | kCapsVideoMemory;
        d.zbuffer_bit_depth = 16;
        host_ddraw_create_surface(dd_, &d, &z_);
        // Attached before the device is obtained from the target, so that the device is made on a
        // target that already has its depth surface.
        host_surface_add_attached(target_, z_);
        host_surface_query_device(target_, &id_, &device_);
        host_d3d_create_viewport(d3d_, &viewport_);
        host_device_add_viewport(device_, viewport_);
        HostViewportDesc vd{0, 0, kWidth, kHeight, kWidth / 2.0f, kHeight / 2.0f, 1, 1, 0, 1};
        host_viewport_set(viewport_, &vd);
        host_device_begin_scene(device_);
    }
    // Releases the buffer, texture, viewport and device before the surfaces and interfaces they
    // were made from. Without a load_texture call, the texture and its surface are still null
    // here.
    ~SoftDevice()
    {
        host_execute_buffer_release(buffer_);
        host_texture_release(texture_);
        host_surface_release(texture_surface_);
        host_viewport_release(viewport_);
        host_device_release(device_);
        host_surface_release(z_);
        host_surface_release(target_);
        host_d3d_release(d3d_);
        host_ddraw_release(dd_);
    }

    // Fills a 16-bit surface in system memory, then loads it into a texture in video memory, which
    // the device owns until its destructor. Call it at most once per device, and before build,
    // because the render states need the handle it returns.
    uint32_t load_texture(const std::vector<uint32_t>& argb)
    {
        HostSurfaceDesc d{};
        d.flags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
        d.caps = kCapsTexture | kCapsSystemMemory;
        d.width = 256;
        d.height = 256;
        d.format = {kPfRgb, 16, 0xF800, 0x07E0, 0x001F, 0};
        HostSurface* src = nullptr;
        host_ddraw_create_surface(dd_, &d, &src);
        HostSurfaceDesc l{};
        host_surface_lock(src, &l);
        for (int i = 0; i < 256 * 256; ++i) {
            const uint32_t p = argb[static_cast<size_t>(i)];
            // Packs 8-bit channels into 5-6-5 by dropping their low bits. The texel at x = 0x80, y
            // = 0x40 is 0xFF8040C0 and becomes 0x8000 | 0x0200 | 0x0018 = 0x8218.
            const uint16_t t = static_cast<uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x1F));
            std::memcpy(static_cast<uint8_t*>(l.pixels) + i * 2, &t, 2);
        }
        host_surface_unlock(src);
        // Just the memory type changes, so source and destination agree in size and pixel format
        // for the load.
        d.caps = kCapsTexture | kCapsVideoMemory;
        host_ddraw_create_surface(dd_, &d, &texture_surface_);
        HostTexture* ts = nullptr;
        host_surface_query_texture(src, &ts);
        host_surface_query_texture(texture_surface_, &texture_);
        host_texture_load(texture_, ts);
        host_texture_release(ts);
        host_surface_release(src);
        uint32_t h = 0;
        host_texture_get_handle(texture_, device_, &h);
        return h;
    }

    // One execute buffer: process the vertices, set the states, draw the triangle list.
    void build(const std::vector<HostTLVertex>& v, const std::vector<HostState>& states)
    {
        // The instructions are collected here first, because their total length is needed to size
        // the execute buffer. The literal sizes passed to put must match the structures copied.
        std::vector<uint8_t> ops;
        auto put = [&](const void* p, size_t n) {
            const size_t at = ops.size();
            ops.resize(at + n);
            std::memcpy(ops.data() + at, p, n);
        };
        const HostInstruction pvh{kOpProcessVertices, 16, 1};
        // The vertices are already in screen space, so they are copied rather than transformed.
        const HostProcessVertices pv{kProcessVerticesCopy, 0, 0, static_cast<uint32_t>(v.size()), 0};
        put(&pvh, 4);
        put(&pv, 16);
        const HostInstruction sh{kOpStateRender, 8, static_cast<uint16_t>(states.size())};
        put(&sh, 4);
        put(states.data(), states.size() * 8);
        const size_t tris = v.size() / 3;
        // An instruction's count has 16 bits, so a longer list is split into runs of at most
        // 65,535 triangles.
        for (size_t first = 0; first < tris; first += 0xFFFF) {
            const size_t n = std::min<size_t>(0xFFFF, tris - first);
            // Keeps the 8-byte triangle records on 8-byte offsets by putting an empty triangle
            // instruction before the real header. With 13 states the stream is 4 + 16 + 4 + 104 =
            // 128 bytes long here; the pad and the header bring it to 136, where the first
            // triangle starts. The vertices in front take 32 bytes each and do not disturb this.
            if (ops.size() % 8 == 0) {
                const HostInstruction pad{kOpTriangle, 8, 0};
                put(&pad, 4);
            }
            const HostInstruction th{kOpTriangle, 8, static_cast<uint16_t>(n)};
            put(&th, 4);
            for (size_t t = first; t < first + n; ++t) {
                // Vertex indices have 16 bits too, so a scene may hold at most 21,845 triangles.
                // The larger scene here has 8,480, with 25,439 as its last index.
                const HostTriangle tri{static_cast<uint16_t>(t * 3), static_cast<uint16_t>(t * 3 + 1),
                                       static_cast<uint16_t>(t * 3 + 2), 0x700};
                put(&tri, 8);
            }
        }
        const HostInstruction exit{kOpExit, 0, 0};
        put(&exit, 4);
        const uint32_t vbytes = static_cast<uint32_t>(v.size() * 32);
        const HostExecuteBufferDesc ed{0, 0, vbytes + static_cast<uint32_t>(ops.size())};
        host_device_create_execute_buffer(device_, &ed, &buffer_);
        void* data = nullptr;
        host_execute_buffer_lock(buffer_, &data, nullptr);
        std::memcpy(data, v.data(), vbytes);
        // The instructions follow the vertices directly, so vbytes is both the size of the vertex
        // block and the offset of the instructions given to set_data.
        std::memcpy(static_cast<uint8_t*>(data) + vbytes, ops.data(), ops.size());
        host_execute_buffer_unlock(buffer_);
        const HostExecuteData xd{0, static_cast<uint32_t>(v.size()), vbytes, static_cast<uint32_t>(ops.size())};
        host_execute_buffer_set_data(buffer_, &xd);
    }

    void execute() { host_device_execute(device_, buffer_, viewport_, kExecuteClipped); }
    void clear()
    {
        const HostRect r{0, 0, kWidth, kHeight};
        host_viewport_clear(viewport_, 1, &r, kClearTarget | kClearZBuffer);
    }

private:
    HostDirectDraw* dd_ = nullptr;
    HostD3D* d3d_ = nullptr;
    HostSurface* target_ = nullptr;
    HostSurface* z_ = nullptr;
    HostDevice* device_ = nullptr;
    HostViewport* viewport_ = nullptr;
    HostSurface* texture_surface_ = nullptr;
    HostTexture* texture_ = nullptr;
    HostExecuteBuffer* buffer_ = nullptr;
    HostDriverId id_{};
};

// The depth test has to accept equal values: all vertices lie at 0.5 and depth is not cleared
// between replays, so a strict comparison would reject the later quads and every later iteration.
// In alpha mode the source is weighted by its alpha and the target by the rest, about half each at
// 0x80.
std::vector<HostState> states_for(Mode mode, uint32_t texture)
{
    std::vector<HostState> s = {
        {kRsCullMode, kCullNone},
        {kRsZEnable, 1},
        {kRsZWriteEnable, 1},
        {kRsZFunc, kCmpLessEqual},
        {kRsTexturePerspective, 1},
        {kRsTextureMag, mode == kTexturedLinear ? kFilterLinear : kFilterNearest},
        {kRsTextureMin, mode == kTexturedLinear ? kFilterLinear : kFilterNearest},
        {kRsTextureMapBlend, kTexBlendModulate},
        {kRsShadeMode, mode == kFlat ? kShadeFlat : kShadeGouraud},
        {kRsTextureHandle, mode == kTextured || mode == kTexturedLinear ? texture : 0},
        {kRsBlendEnable, mode == kAlpha ? 1u : 0u},
        {kRsSrcBlend, mode == kAlpha ? kBlendSrcAlpha : kBlendOne},
        {kRsDestBlend, mode == kAlpha ? kBlendInvSrcAlpha : kBlendZero},
    };
    return s;
}

// kTexturedLinear would also take the default branch; the llvmpipe registrations below leave that
// mode out.
LlvmpipeMode reference_mode(Mode mode)
{
    switch (mode) {
    case kFlat:
        return LlvmpipeMode::Flat;
    case kTextured:
        return LlvmpipeMode::Textured;
    case kAlpha:
        return LlvmpipeMode::Alpha;
    default:
        return LlvmpipeMode::Gouraud;
    }
}

// Times the software device replaying one built frame of the scene, textured when it has texels.
void time_device(benchmark::State& state, const Scene& scene, Mode mode, int64_t items)
{
    // Creating the device, uploading the texture and building the buffer all happen before the
    // timed loop, which holds just the replay.
    SoftDevice dev;
    const uint32_t tex = scene.texels.empty() ? 0 : dev.load_texture(scene.texels);
    dev.build(scene.vertices, states_for(mode, tex));
    dev.clear();
    for (auto _ : state) {
        dev.execute();
    }
    state.SetItemsProcessed(state.iterations() * items);
}

// Times llvmpipe drawing the same vertices; skipped where OSMesa is missing.
void time_llvmpipe(benchmark::State& state, const Scene& scene, LlvmpipeMode mode, int64_t items)
{
    if (!llvmpipe_open(kWidth, kHeight)) {
        state.SkipWithError("libOSMesa not found");
        return;
    }
    if (scene.texels.empty()) {
        llvmpipe_set_mode(mode, nullptr, 0, 0);
    } else {
        llvmpipe_set_mode(mode, scene.texels.data(), 256, 256);
    }
    llvmpipe_set_triangles(scene.vertices.data(), static_cast<int32_t>(scene.vertices.size()));
    llvmpipe_clear();
    // Completes the clear before the timer starts, so its cost does not fall into the first
    // iteration.
    llvmpipe_finish();
    for (auto _ : state) {
        llvmpipe_draw();
        // OpenGL may return from a draw before the pixels are written. Finishing in each iteration
        // puts the rasterising itself into the measured time.
        llvmpipe_finish();
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_Fill(benchmark::State& state, Mode mode)
{
    time_device(state, fill_scene(mode), mode, kFillQuads * kWidth * kHeight);
}

void BM_LlvmpipeFill(benchmark::State& state, Mode mode)
{
    time_llvmpipe(state, fill_scene(mode), reference_mode(mode), kFillQuads * kWidth * kHeight);
}

void BM_SmallTriangles(benchmark::State& state)
{
    const Scene scene = small_scene();
    time_device(state, scene, kGouraud, static_cast<int64_t>(scene.vertices.size() / 3));
}

void BM_LlvmpipeSmallTriangles(benchmark::State& state)
{
    const Scene scene = small_scene();
    time_llvmpipe(state, scene, LlvmpipeMode::Gouraud, static_cast<int64_t>(scene.vertices.size() / 3));
}

// Rates here use wall-clock time. The library's default is the main thread's CPU time, which would
// miss work done on other threads.
BENCHMARK_CAPTURE(BM_Fill, flat, kFlat)->Name("BM_Fill/flat")->UseRealTime();
BENCHMARK_CAPTURE(BM_LlvmpipeFill, flat, kFlat)->Name("BM_LlvmpipeFill/flat")->UseRealTime();
BENCHMARK_CAPTURE(BM_Fill, gouraud, kGouraud)->Name("BM_Fill/gouraud")->UseRealTime();
BENCHMARK_CAPTURE(BM_LlvmpipeFill, gouraud, kGouraud)->Name("BM_LlvmpipeFill/gouraud")->UseRealTime();
BENCHMARK_CAPTURE(BM_Fill, textured, kTextured)->Name("BM_Fill/textured")->UseRealTime();
BENCHMARK_CAPTURE(BM_LlvmpipeFill, textured, kTextured)->Name("BM_LlvmpipeFill/textured")->UseRealTime();
BENCHMARK_CAPTURE(BM_Fill, textured_linear, kTexturedLinear)->Name("BM_Fill/textured_linear")->UseRealTime();
BENCHMARK_CAPTURE(BM_Fill, alpha, kAlpha)->Name("BM_Fill/alpha")->UseRealTime();
BENCHMARK_CAPTURE(BM_LlvmpipeFill, alpha, kAlpha)->Name("BM_LlvmpipeFill/alpha")->UseRealTime();
BENCHMARK(BM_SmallTriangles)->UseRealTime();
BENCHMARK(BM_LlvmpipeSmallTriangles)->UseRealTime();

}  // namespace
