// Drawing on several threads: an execute buffer drawn in bands of rows gives the very pixels and
// depths one thread draws, for every kind of span, lines, points and both instruction sets; and
// the workers start, stop and start again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "host/host_d3d.h"
#include "host/host_d3d_raster.h"
#include "host/host_sys.h"
#include "tests/support/device_rig.h"

// Named apart from the other files that share this program's unity batches.
namespace bands_test {
namespace {

// Proves banded drawing by comparison. The Bands fixture opens a device and loads a texture,
// scene() builds one Stream of vertices and instructions, and draw() refills the target and depth
// buffer, executes that stream and returns both as one vector, which the test holds against the
// one-thread result of the same instruction set. The clear test builds its own larger device, and
// the Workers tests drive the pool directly, with record() noting parts and thread ids in a Seen.
// The thread count and instruction set are shared by the whole program, so each test that changes
// them puts them back.
constexpr int kWidth = 96;
constexpr int kHeight = 80;

// A generator with a fixed seed: each new Lcg repeats the same sequence, so the picture is the
// same on every run and a failure can be reproduced.
struct Lcg {
    uint32_t x = 777;
    uint32_t next()
    {
        x = x * 1664525u + 1013904223u;
        return x;
    }
    // Dropping the low 8 bits leaves 24, which a float holds exactly; dividing by 2^24 then gives
    // a fraction from 0 to just under 1.
    float range(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next() >> 8) / 16777216.0f; }
};

// Threads back to what the processor allows, whatever a test forced.
struct ThreadsGuard {
    // Done in a destructor so that it also happens when an ASSERT returns from the test early.
    ~ThreadsGuard() { host_workers_set_threads(0); }
};

// Execute-buffer contents: vertices, then instructions.
struct Stream {
    std::vector<HostTLVertex> vertices;
    std::vector<uint8_t> ops;

    void put(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        ops.insert(ops.end(), b, b + n);
    }
    // The size is the bytes of one record and the count is how many records follow. Callers must
    // put exactly that many records right after it, or what comes next would be read from the
    // wrong place.
    void header(uint8_t op, uint8_t size, uint16_t count)
    {
        const HostInstruction ins{op, size, count};
        put(&ins, sizeof ins);
    }
    void state(uint32_t type, uint32_t value)
    {
        header(kOpStateRender, 8, 1);
        const HostState s{type, value};
        put(&s, sizeof s);
    }
    void process(uint16_t start, uint32_t count, uint16_t dest)
    {
        header(kOpProcessVertices, 16, 1);
        const HostProcessVertices pv{kProcessVerticesCopy, start, dest, count, 0};
        put(&pv, sizeof pv);
    }
    // Vertex numbers are 16-bit, so first + 3 * count must stay within 65536. Triangle i takes
    // three neighbouring vertices: with first 30, triangle 2 uses 36, 37 and 38.
    void triangles(uint16_t first, uint16_t count)
    {
        header(kOpTriangle, 8, count);
        for (uint16_t i = 0; i < count; ++i) {
            const auto k = static_cast<uint16_t>(first + 3 * i);
            const HostTriangle t{k, static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k + 2), 0x700};
            put(&t, sizeof t);
        }
    }
};

// Corners of triangles of every size, many crossing several bands, some far off the target.
std::vector<HostTLVertex> corners(int count)
{
    Lcg r;
    std::vector<HostTLVertex> v;
    // Sizes repeat every six triangles and the one-colour choice below every three, so the
    // one-colour triangles have sizes 1.5 and 25 while the other four sizes are shaded.
    const float sizes[] = {1.5f, 4.0f, 9.0f, 25.0f, 70.0f, 1e6f};
    for (int i = 0; i < count; ++i) {
        const float size = sizes[i % 6];
        const float cx = r.range(-10.0f, kWidth + 10.0f);
        const float cy = r.range(-10.0f, kHeight + 10.0f);
        const uint32_t colour = r.next();
        for (int k = 0; k < 3; ++k) {
            HostTLVertex p{};
            p.sx = cx + r.range(-size, size);
            p.sy = cy + r.range(-size, size);
            // Goes a little beyond 0 to 1 at both ends, so that depths outside the range are drawn
            // too.
            p.sz = r.range(-0.1f, 1.1f);
            p.rhw = r.range(0.1f, 2.0f);
            // A third of the triangles one colour at every corner, as flat-lit faces are.
            p.color = i % 3 == 0 ? colour : r.next();
            p.specular = i % 5 == 0 ? 0xFF000000u : r.next();
            p.tu = r.range(-2.0f, 2.0f);
            p.tv = r.range(-2.0f, 2.0f);
            v.push_back(p);
        }
    }
    return v;
}

// The surface, texture and handle live for one test. The pointers start as null because GoogleTest
// runs TearDown even after a SetUp that failed part way.
class Bands : public ::testing::Test, protected DeviceRig {
protected:
    HostSurface* texture_surface = nullptr;
    HostTexture* texture = nullptr;
    uint32_t texture_handle = 0;

    void SetUp() override
    {
        OpenDevice(kWidth, kHeight);
        // A fatal failure inside OpenDevice only returns from OpenDevice, so it has to be looked
        // for here before the device is used.
        if (HasFatalFailure()) {
            return;
        }
        // A clip rectangle inside the target: a band must not write past it either.
        HostViewportDesc vd{2, 3, kWidth - 5, kHeight - 7, kWidth / 2.0f, kHeight / 2.0f, 1, 1, 0, 1};
        ASSERT_EQ(host_viewport_set(viewport, &vd), kHostOk);
        make_texture();
        ASSERT_EQ(host_device_begin_scene(device), kHostOk);
    }

    void TearDown() override
    {
        // The texture and its surface go before CloseDevice, as they were made from the objects
        // the rig opened.
        host_texture_release(texture);
        host_surface_release(texture_surface);
        CloseDevice();
    }

    // A 16 x 16 texture with alpha, every texel different.
    void make_texture()
    {
        // Four bits a channel, with alpha in the top four. The varied alpha gives the blend and
        // alpha test states something to act on.
        constexpr HostPixelFormat k4444 = {kPfRgb | kPfAlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
        HostSurfaceDesc d{};
        d.flags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
        d.caps = kCapsTexture | kCapsSystemMemory;
        d.width = 16;
        d.height = 16;
        d.format = k4444;
        HostSurface* src = nullptr;
        ASSERT_EQ(host_ddraw_create_surface(dd, &d, &src), kHostOk);
        HostSurfaceDesc locked{};
        ASSERT_EQ(host_surface_lock(src, &locked), kHostOk);
        for (int y = 0; y < 16; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.pixels) + y * locked.pitch);
            for (int x = 0; x < 16; ++x) {
                // The multiplier is odd, so products cut to 16 bits stay distinct for the 256
                // indices. Index 1 gives 40503, or 0x9E37: alpha 9, red 14, green 3, blue 7.
                row[x] = static_cast<uint16_t>((y * 16 + x) * 40503u);
            }
        }
        host_surface_unlock(src);
        // The source was written by hand in system memory; this second surface gets its texels
        // through host_texture_load, after which the source can be released.
        d.caps = kCapsTexture | kCapsVideoMemory | kCapsAllocOnLoad;
        ASSERT_EQ(host_ddraw_create_surface(dd, &d, &texture_surface), kHostOk);
        HostTexture* from = nullptr;
        ASSERT_EQ(host_surface_query_texture(src, &from), kHostOk);
        ASSERT_EQ(host_surface_query_texture(texture_surface, &texture), kHostOk);
        ASSERT_EQ(host_texture_load(texture, from), kHostOk);
        host_texture_release(from);
        host_surface_release(src);
        ASSERT_EQ(host_texture_get_handle(texture, device, &texture_handle), kHostOk);
    }

    // Every combination of the states a span depends on, a run of triangles each; lines and
    // points; wireframe and point fill; then vertices copied into the device's own array part
    // way through, which draws what was kept before it changes.
    Stream scene()
    {
        constexpr int kTriangles = 520;
        Stream s;
        s.vertices = corners(kTriangles);
        s.process(0, static_cast<uint32_t>(s.vertices.size()), 0);
        s.state(kRsCullMode, kCullNone);
        uint16_t first = 0;
        constexpr uint16_t kRun = 24;
        // The bits of kind are 1 texture, 2 Gouraud, 4 blend, 8 alpha test, 16 fog, 32 depth test
        // and 64 depth write. Stepping by 3 visits 43 of the 128 values, 0 to 126, and each bit is
        // met both on and off. Kind 99, for example, is textured, Gouraud shaded, depth tested and
        // depth written, with the rest off.
        for (unsigned kind = 0; kind < 128; kind += 3) {
            s.state(kRsTextureHandle, (kind & 1) != 0 ? texture_handle : 0);
            s.state(kRsShadeMode, (kind & 2) != 0 ? kShadeGouraud : kShadeFlat);
            s.state(kRsBlendEnable, (kind & 4) != 0 ? 1 : 0);
            s.state(kRsSrcBlend, (kind & 4) != 0 ? kBlendSrcAlpha : kBlendOne);
            s.state(kRsDestBlend, (kind & 4) != 0 ? kBlendInvSrcAlpha : kBlendZero);
            s.state(kRsTextureMapBlend, (kind & 4) != 0 ? kTexBlendModulateAlpha : kTexBlendModulate);
            s.state(kRsAlphaTestEnable, (kind & 8) != 0 ? 1 : 0);
            s.state(kRsAlphaFunc, kCmpGreater);
            s.state(kRsAlphaRef, 0x50);
            s.state(kRsFogEnable, (kind & 16) != 0 ? 1 : 0);
            s.state(kRsFogColor, 0x204060);
            // Depth is also enabled for kinds that only write it; the next state then makes the
            // test pass always. Among the tested kinds the untextured, even ones use less and the
            // textured, odd ones less or equal.
            s.state(kRsZEnable, (kind & 96) != 0 ? 1 : 0);
            s.state(kRsZFunc, (kind & 32) != 0 ? (kind % 2 == 0 ? kCmpLess : kCmpLessEqual) : kCmpAlways);
            s.state(kRsZWriteEnable, (kind & 64) != 0 ? 1 : 0);
            s.triangles(static_cast<uint16_t>(3 * first), kRun);
            // first counts triangles, not vertices. Wrapping at 496 keeps a whole run of 24 inside
            // the 520: after 480 comes 504, which wraps to 8, so later runs draw earlier corners
            // again under other states.
            first = static_cast<uint16_t>((first + kRun) % (kTriangles - kRun));
        }
        // Only texture and shading change here. Blend, alpha test, fog, the less depth test and
        // depth writes stay on from the last kind, 126, for the lines, points and fill modes
        // below.
        s.state(kRsTextureHandle, 0);
        s.state(kRsShadeMode, kShadeGouraud);
        s.header(kOpLine, 4, 40);
        for (uint16_t i = 0; i < 40; ++i) {
            const HostLine l{static_cast<uint16_t>(7 * i), static_cast<uint16_t>(7 * i + 4)};
            s.put(&l, sizeof l);
        }
        s.header(kOpPoint, 4, 20);
        for (uint16_t i = 0; i < 20; ++i) {
            const HostPoint p{3, static_cast<uint16_t>(11 * i)};
            s.put(&p, sizeof p);
        }
        s.state(kRsFillMode, kFillWireframe);
        s.triangles(30, 40);
        s.state(kRsFillMode, kFillPoint);
        s.triangles(300, 40);
        // Without this the triangles that follow would still be drawn as points, and the loop
        // above never sets a fill mode itself.
        s.state(kRsFillMode, kFillSolid);
        // Into the device's own array, over the corners drawn first.
        s.process(600, 300, 0);
        s.state(kRsTextureHandle, texture_handle);
        s.state(kRsBlendEnable, 1);
        s.triangles(0, 100);
        // Overwrites entries 150 to 449 while the triangles just queued use 0 to 299. If those
        // were still waiting when the copy happened, their second half would be drawn from the
        // wrong corners. The next 150 triangles then mix both copies: 50 from the first and 100
        // from the second.
        s.process(900, 300, 150);
        s.triangles(0, 150);
        s.header(kOpExit, 0, 0);
        return s;
    }

    // The target's colour and depth after clearing them to a pattern and executing the stream.
    std::vector<uint16_t> draw(const Stream& s)
    {
        // Blending and the depth test read what is already there, so each run must start from the
        // same contents or a second frame would differ from the first for that reason alone.
        fill_pattern();
        // The buffer holds the vertices from offset 0 and the instructions straight after them, so
        // vbytes is both the size of the first part and the offset of the second.
        const uint32_t vbytes = static_cast<uint32_t>(s.vertices.size() * sizeof(HostTLVertex));
        HostExecuteBufferDesc ed{0, 0, vbytes + static_cast<uint32_t>(s.ops.size())};
        HostExecuteBuffer* eb = nullptr;
        EXPECT_EQ(host_device_create_execute_buffer(device, &ed, &eb), kHostOk);
        void* data = nullptr;
        EXPECT_EQ(host_execute_buffer_lock(eb, &data, nullptr), kHostOk);
        std::memcpy(data, s.vertices.data(), vbytes);
        std::memcpy(static_cast<uint8_t*>(data) + vbytes, s.ops.data(), s.ops.size());
        EXPECT_EQ(host_execute_buffer_unlock(eb), kHostOk);
        const HostExecuteData xd{0, static_cast<uint32_t>(s.vertices.size()), vbytes,
                                 static_cast<uint32_t>(s.ops.size())};
        EXPECT_EQ(host_execute_buffer_set_data(eb, &xd), kHostOk);
        EXPECT_EQ(host_device_execute(device, eb, viewport, kExecuteClipped), kHostOk);
        host_execute_buffer_release(eb);
        std::vector<uint16_t> out = read(target);
        const std::vector<uint16_t> z = read(zbuffer);
        // Depth follows colour in one vector of 2 * 96 * 80 = 15360 values, so a single comparison
        // covers both.
        out.insert(out.end(), z.begin(), z.end());
        return out;
    }

    void fill_pattern()
    {
        for (HostSurface* s : {target, zbuffer}) {
            HostSurfaceDesc d{};
            ASSERT_EQ(host_surface_lock(s, &d), kHostOk);
            for (int y = 0; y < kHeight; ++y) {
                auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.pixels) + y * d.pitch);
                for (int x = 0; x < kWidth; ++x) {
                    const auto i = static_cast<uint32_t>(y * kWidth + x);
                    // Neighbouring pixels get different values, so a stray or missing write shows.
                    // Depths lie between 0x8000 and 0xFFFE, the far half of the range, so that
                    // some triangles are hidden and others are not. For i = 1 the depth is 32768 +
                    // 5062 = 37830.
                    row[x] = s == target ? static_cast<uint16_t>(i * 2654435761u >> 7)
                                         : static_cast<uint16_t>(0x8000 + (i * 40503u >> 3) % 0x7FFF);
                }
            }
            host_surface_unlock(s);
        }
    }

    // Copies row by row because the pitch may be wider than 96 pixels; the result is packed, with
    // pixel (x, y) at y * kWidth + x. EXPECT is used since ASSERT cannot stand in a function that
    // returns a value.
    static std::vector<uint16_t> read(HostSurface* s)
    {
        HostSurfaceDesc d{};
        EXPECT_EQ(host_surface_lock(s, &d), kHostOk);
        std::vector<uint16_t> out(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            std::memcpy(out.data() + y * kWidth, static_cast<uint8_t*>(d.pixels) + y * d.pitch, kWidth * 2);
        }
        host_surface_unlock(s);
        return out;
    }
};

TEST_F(Bands, EveryThreadCountDrawsWhatOneThreadDraws)
{
    const ThreadsGuard guard;
    const Stream s = scene();
    const RasterIsa best = raster_isa();
    for (const RasterIsa isa : {RasterIsa::Baseline, RasterIsa::Avx2}) {
        if (!raster_set_isa(isa)) {
            continue;
        }
        host_workers_set_threads(1);
        // The reference is drawn again for each instruction set, so this test compares thread
        // counts only and not one set with the other.
        const std::vector<uint16_t> one = draw(s);
        for (const int threads : {2, 3, 4, 7}) {
            host_workers_set_threads(threads);
            // Each frame moves the bands' ends toward equal times; none of them changes a pixel.
            for (int frame = 0; frame < 4; ++frame) {
                const std::vector<uint16_t> many = draw(s);
                // Must hold before the loop below indexes both vectors with the length of one.
                ASSERT_EQ(many.size(), one.size());
                // Counting the differences keeps a failure to one number instead of printing
                // thousands of values.
                size_t differ = 0;
                for (size_t i = 0; i < one.size(); ++i) {
                    differ += many[i] != one[i] ? 1 : 0;
                }
                EXPECT_EQ(differ, 0u) << "isa " << static_cast<int>(isa) << ", " << threads << " threads, frame "
                                      << frame;
            }
        }
    }
    raster_set_isa(best);
}

// A clear large enough to be cut into bands reaches every row of the rectangle and no other.
TEST(BandsClear, ALargeClearCoversItsRectangleOnAnyThreadCount)
{
    const ThreadsGuard guard;
    constexpr int kW = 400;
    constexpr int kH = 300;
    host_d3d_configure(nullptr);
    host_ddraw_set_video_memory(0);
    HostDirectDraw* dd = nullptr;
    HostD3D* d3d = nullptr;
    ASSERT_EQ(host_ddraw_create(nullptr, &dd), kHostOk);
    ASSERT_EQ(host_d3d_create(dd, &d3d), kHostOk);
    HostDriverId id{};
    // The callback has no captures, so that it converts to a plain function pointer, and hands its
    // result back through the context. Each call overwrites the id, so the last device listed is
    // the one used.
    host_d3d_enum_devices(
        d3d,
        [](const HostDriverId* i, const char*, const char*, const HostDeviceDesc*, const HostDeviceDesc*, void* ctx) {
            *static_cast<HostDriverId*>(ctx) = *i;
            return 1;
        },
        &id);
    HostSurfaceDesc desc{};
    desc.flags = kSdCaps | kSdWidth | kSdHeight;
    desc.caps = kCapsOffscreen | kCaps3DDevice | kCapsSystemMemory;
    desc.width = kW;
    desc.height = kH;
    HostSurface* target = nullptr;
    ASSERT_EQ(host_ddraw_create_surface(dd, &desc, &target), kHostOk);
    HostDevice* device = nullptr;
    ASSERT_EQ(host_surface_query_device(target, &id, &device), kHostOk);
    HostViewport* viewport = nullptr;
    ASSERT_EQ(host_d3d_create_viewport(d3d, &viewport), kHostOk);
    ASSERT_EQ(host_device_add_viewport(device, viewport), kHostOk);
    HostMaterial* material = nullptr;
    ASSERT_EQ(host_d3d_create_material(d3d, &material), kHostOk);
    ASSERT_EQ(host_material_set_color(material, 1.0f, 0.0f, 0.0f, 1.0f), kHostOk);
    uint32_t handle = 0;
    ASSERT_EQ(host_material_get_handle(material, device, &handle), kHostOk);
    ASSERT_EQ(host_viewport_set_background(viewport, handle), kHostOk);
    for (const int threads : {1, 2, 3, 4}) {
        host_workers_set_threads(threads);
        HostSurfaceDesc d{};
        ASSERT_EQ(host_surface_lock(target, &d), kHostOk);
        for (int y = 0; y < kH; ++y) {
            // Black again before each clear; otherwise a row missed with this thread count would
            // still be red from the count before and pass unseen.
            std::memset(static_cast<uint8_t*>(d.pixels) + y * d.pitch, 0, kW * 2);
        }
        host_surface_unlock(target);
        // The right and bottom sides are exclusive: columns 3 to 397 and rows 1 to 298 turn red,
        // and the border around them must stay black.
        const HostRect r{3, 1, kW - 2, kH - 1};
        ASSERT_EQ(host_viewport_clear(viewport, 1, &r, kClearTarget), kHostOk);
        ASSERT_EQ(host_surface_lock(target, &d), kHostOk);
        int wrong = 0;
        for (int y = 0; y < kH; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(d.pixels) + y * d.pitch);
            for (int x = 0; x < kW; ++x) {
                const bool inside = x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2;
                // Full red in a 5-6-5 pixel is the top five bits, 0xF800.
                wrong += row[x] != (inside ? 0xF800 : 0) ? 1 : 0;
            }
        }
        host_surface_unlock(target);
        EXPECT_EQ(wrong, 0) << threads << " threads";
    }
    // Released in the reverse of the order they were created.
    host_material_release(material);
    host_viewport_release(viewport);
    host_device_release(device);
    host_surface_release(target);
    host_d3d_release(d3d);
    host_ddraw_release(dd);
    host_d3d_configure(nullptr);
}

// What the parts of one run leave behind. The mutex guards parts and threads; entered is atomic
// because waiting parts poll it without the lock. With meet at 0 no part waits.
struct Seen {
    std::mutex mutex;
    std::vector<int> parts;
    std::set<std::thread::id> threads;
    std::atomic<int> entered{0};
    int meet = 0;  // parts that wait for this many to have started
};

void record(void* context, int part)
{
    auto* seen = static_cast<Seen*>(context);
    {
        const std::lock_guard<std::mutex> lock(seen->mutex);
        seen->parts.push_back(part);
        seen->threads.insert(std::this_thread::get_id());
    }
    // Counted and waited for after the lock is released: a part that waited while holding the
    // mutex would keep the others from recording themselves, and the meeting could not happen.
    seen->entered.fetch_add(1);
    // A thread busy with one part cannot start another: parts that wait for each other show
    // that they run side by side. The wait is bounded so that a fault fails instead of hanging.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen->entered.load() < seen->meet && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
}

TEST(Workers, EveryPartRunsOnceSideBySideAndThePoolStartsAgainAfterStopping)
{
    const ThreadsGuard guard;
    for (int round = 0; round < 3; ++round) {
        // From the second round on this follows host_workers_stop with the same count as before,
        // so the runs below need the pool to come up again.
        host_workers_set_threads(3);
        ASSERT_EQ(host_workers_threads(), 3);
        for (int split = 0; split < 10; ++split) {
            Seen meet;
            // Three parts that each wait for all three need three threads at once, which the count
            // of thread ids below confirms.
            meet.meet = 3;
            host_workers_run(3, record, &meet);
            // Parts finish in no fixed order, so they are sorted first. Reading without the lock,
            // and keeping Seen on the stack, relies on host_workers_run returning only after its
            // last part is done.
            std::sort(meet.parts.begin(), meet.parts.end());
            EXPECT_EQ(meet.parts, (std::vector<int>{0, 1, 2}));
            EXPECT_EQ(meet.threads.size(), 3u);
            // More parts than threads: each still runs once.
            Seen many;
            // Here meet is 0, so one thread may take several parts, or nearly all of them; only
            // the upper limit of three threads is certain.
            host_workers_run(7, record, &many);
            std::sort(many.parts.begin(), many.parts.end());
            EXPECT_EQ(many.parts, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
            EXPECT_LE(many.threads.size(), 3u);
        }
        // Waking workers that sleep, spin or are gone changes nothing.
        host_workers_alert();
        host_workers_stop();
        host_workers_alert();
    }
    host_workers_set_threads(1);
    Seen alone;
    host_workers_run(4, record, &alone);
    // Not sorted on purpose: with one thread the parts must run in order, and on the calling
    // thread itself.
    EXPECT_EQ(alone.parts, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(alone.threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
}

TEST(Workers, AForkedCopyOfTheProgramExitsWhileThePoolSleeps)
{
    const ThreadsGuard guard;
    host_workers_set_threads(3);
    Seen meet;
    meet.meet = 3;
    host_workers_run(3, record, &meet);
    // Long enough for the workers to stop spinning and sleep on their condition.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Output still buffered would be copied by the fork and written twice, once by each process at
    // its exit.
    std::fflush(nullptr);
    const pid_t child = fork();
    // A failed fork gives -1, which waitpid would take to mean any child, and its own error result
    // of -1 would then look like a child that had ended.
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only the forking thread exists in the child, while the pool's memory is copied as if its
        // workers were still asleep. std::exit runs the exit handlers and static destructors,
        // where waiting for those workers would hang; _exit would skip them and test nothing.
        std::exit(0);
    }
    int status = -1;
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
        // With WNOHANG the call returns 0 while the child runs and its id once it has ended. A
        // thousand tries 10 ms apart allow it about ten seconds.
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (!ended) {
        // Ends a hung child and collects it with a blocking wait, so that no process outlives the
        // test.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended) << "the forked copy hung at its exit";
    // A child that crashed or returned another code has ended too, so the way it ended is checked
    // separately.
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace bands_test
