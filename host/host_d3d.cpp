// The software DirectDraw/Direct3D objects: memory surfaces under a video-memory budget, one
// device with fixed capabilities, and the executor of execute buffers that feeds the rasteriser.
#include "host/host_d3d.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

#include "host/host_d3d_raster.h"
#include "host/host_sys.h"

namespace {

// One drawing instruction as the executor meets it: its entries, the vertices they index and
// the set-up in force (an index into the set-ups recorded with it).
struct DrawCommand {
    uint16_t opcode;
    // An index rather than a pointer, because the set-ups vector may move its elements when
    // another set-up is pushed while commands are waiting.
    uint32_t setup;
    // Borrowed, like entry: both point into an execute buffer or the device's vertex array, so a
    // kept command has to be drawn before either memory changes.
    const HostTLVertex* verts;
    size_t vert_count;
    const uint8_t* entry;
    uint32_t count;
    uint32_t size;
};

// The most bands the target is cut into for drawing on several threads.
constexpr int kMostBands = 8;

}  // namespace

// Holds the display mode and the video-memory budget that surfaces are charged against. The
// surface list exists so that releasing this object first can cut the surfaces' links to it; it
// does not own them.
struct HostDirectDraw {
    uint32_t video_total;
    // The sum of video_bytes over the attached surfaces; alloc_surface keeps it at or below
    // video_total, so the subtraction giving the free amount cannot wrap.
    uint32_t video_used;
    int32_t mode_width;
    int32_t mode_height;
    int32_t mode_bits;
    uint32_t cooperative;
    std::vector<HostSurface*> surfaces;  // detached when the object goes first
};

// A block of pixels with its format and its links to related surfaces. A front surface destroys
// its back buffer on release, while an attached Z buffer stays with whoever created it.
struct HostSurface {
    HostDirectDraw* dd;
    uint32_t caps;
    int32_t width;
    int32_t height;
    int32_t pitch;
    HostPixelFormat format;
    uint32_t zbuffer_bit_depth;
    std::vector<uint8_t> store;
    // Where the pixels are read and written: normally the start of store, but the caller's own
    // memory after host_surface_set_memory. Code that replaces or swaps store has to set this as
    // well.
    uint8_t* pixels;
    // Bytes charged to the budget, 0 for a surface outside video memory; the charge stays with the
    // surface object when a flip swaps the pixels.
    uint32_t video_bytes;
    bool lost;
    bool locked;
    HostSurface* back;     // a primary's back buffer
    HostSurface* primary;  // a back buffer's primary
    HostSurface* zbuffer;  // attached Z buffer
};

// A texture view of a surface it does not own. The decoded copy in texels is what gets drawn, so
// writing to the surface later shows only after another host_texture_load.
struct HostTexture {
    HostSurface* surface;
    HostDevice* device;
    uint32_t handle;
    bool loaded;
    std::vector<uint32_t> texels;
    RasterTexture raster;
};

struct HostMaterial {
    HostD3D* d3d;
    float red, green, blue, alpha;
    uint32_t handle;
};

struct HostD3D {
    HostDirectDraw* dd;
    // Released materials leave a null in their slot, so the handles of the others stay valid.
    std::vector<HostMaterial*> materials;  // handle - 1
};

struct HostViewport {
    HostD3D* d3d;
    HostDevice* device;
    HostViewportDesc desc;
    bool has_desc;
    uint32_t background;
};

// Drawing state for one target surface. Render states collect in state, prepare turns them into
// setup, and host_device_execute draws with that, either at once or through the kept lists below.
struct HostDevice {
    HostD3D* d3d;
    HostSurface* target;
    bool in_scene;
    std::vector<HostTLVertex> vertices;
    std::vector<HostTexture*> textures;  // handle - 1
    std::vector<HostViewport*> viewports;
    RasterState state;
    RasterSetup setup;
    // The handle as last set by a render state, 0 for no texture; it is looked up only in prepare,
    // so it may name a texture that is released or loaded later.
    uint32_t texture_handle;
    // Set when a render state or the current texture changes; prepare clears it after remaking
    // setup.
    bool dirty;
    bool setup_has_depth;  // whether setup was made for a target with a Z buffer
    // Drawing on several threads: an execute's drawing instructions are kept with the set-ups
    // they name (setup is setups.back() while setup_kept), then drawn band by band.
    std::vector<DrawCommand> draws;
    std::vector<RasterSetup> setups;
    bool setup_kept;
    // Triangles among the kept instructions, which decide whether waking the workers pays; points
    // and lines are not counted.
    uint32_t kept_triangles;
    // Where the bands end, as fractions of the clip rectangle's height, for band_count bands;
    // moved after each split toward equal drawing times.
    int band_count;
    // The last band's entry is not read when placing bands: that band ends at the bottom of the
    // clip rectangle.
    std::array<float, kMostBands> band_end;
};

// Raw bytes holding vertices and instructions, with exec telling where each part lies. The vector
// keeps its size after creation, so the ranges checked in host_execute_buffer_set_data stay valid.
struct HostExecuteBuffer {
    HostDevice* device;
    std::vector<uint8_t> data;
    HostExecuteData exec;
    bool locked;
};

namespace {

// The budget given to the next HostDirectDraw created; existing ones keep the total they started
// with.
uint32_t g_video_memory = kHostDefaultVideoMemory;
bool g_configured = false;
HostDeviceConfig g_config;
// When false, execute buffers are still parsed and checked and states still change, but no pixel
// or depth value is written by drawing or clearing.
bool g_drawing = true;

constexpr HostPixelFormat kFormat565 = {kPfRgb, 16, 0xF800, 0x07E0, 0x001F, 0};
constexpr HostPixelFormat kFormat1555 = {kPfRgb | kPfAlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
constexpr HostPixelFormat kFormat4444 = {kPfRgb | kPfAlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
constexpr HostPixelFormat kFormatZ16 = {kPfZBuffer, 16, 0, 0, 0, 0};

// Offered by host_d3d_enum_devices and compared byte for byte in host_surface_query_device, so the
// caller has to hand back the same id.
const HostDriverId kDeviceId = {{'V', 'H', 'S', 'W', 'R', 'A', 'S', 'T', 0, 0, 0, 0, 0, 0, 0, 1}};

// Fills in the default configuration on first use, unless host_d3d_configure has already supplied
// one.
const HostDeviceConfig& config()
{
    if (!g_configured) {
        g_config = host_d3d_default_config();
        g_configured = true;
    }
    return g_config;
}

// Returns a surface's charge to the budget. Zeroing video_bytes makes a second call harmless, and
// a surface whose HostDirectDraw went first has nothing to return to.
void free_video(HostSurface* s)
{
    if (s->video_bytes != 0 && s->dd != nullptr) {
        s->dd->video_used -= s->video_bytes;
        s->video_bytes = 0;
    }
}

HostResult alloc_surface(HostDirectDraw* dd, uint32_t caps, int32_t width, int32_t height,
                         const HostPixelFormat& format, HostSurface** out)
{
    // These limits also keep the size arithmetic in range: the largest surface, 16384 by 16384 at
    // 32 bits, takes 2^30 bytes, which fits in 32 bits.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || format.bit_count == 0 ||
        format.bit_count > 32 || format.bit_count % 8 != 0) {
        return kHostErrInvalidParams;
    }
    // Rows are padded to a multiple of 4 bytes: a width of 3 at 16 bits needs 6 bytes and gets (6
    // + 3) & ~3 = 8.
    const int32_t pitch = ((width * static_cast<int32_t>(format.bit_count) / 8) + 3) & ~3;
    const uint32_t bytes = static_cast<uint32_t>(pitch) * static_cast<uint32_t>(height);
    uint32_t video = 0;
    if ((caps & kCapsVideoMemory) != 0) {
        // Comparing with what is left, instead of adding bytes to video_used, avoids a sum that
        // could overflow.
        if (bytes > dd->video_total - dd->video_used) {
            return kHostErrOutOfVideoMemory;
        }
        video = bytes;
    }
    auto* s = new HostSurface{};
    s->dd = dd;
    s->caps = caps;
    s->width = width;
    s->height = height;
    s->pitch = pitch;
    s->format = format;
    s->store.assign(bytes, 0);
    s->pixels = s->store.data();
    s->video_bytes = video;
    dd->video_used += video;
    dd->surfaces.push_back(s);
    *out = s;
    return kHostOk;
}

// Gives back the budget and leaves the owner's list before deleting, so host_ddraw_release never
// walks over a freed surface. Links from a front or back buffer are the caller's to clear.
void destroy_surface(HostSurface* s)
{
    free_video(s);
    if (s->dd != nullptr) {
        auto& list = s->dd->surfaces;
        list.erase(std::remove(list.begin(), list.end(), s), list.end());
    }
    delete s;
}

// Texels of a texture surface as 0xAARRGGBB, so that spans never decode formats.
void decode_texels(HostTexture* t)
{
    HostSurface* s = t->surface;
    const HostPixelFormat& f = s->format;
    int wl = 0;
    int hl = 0;
    // The texel grid is rounded up to powers of two, as the rasteriser is given only the
    // logarithms of its size. A width of 48 gives wl = 6 and 64 columns; columns 48 to 63 repeat
    // columns 0 to 15.
    while ((1 << wl) < s->width) {
        ++wl;
    }
    while ((1 << hl) < s->height) {
        ++hl;
    }
    const int w = 1 << wl;
    const int h = 1 << hl;
    t->texels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF000000u);
    // Scales one masked component to 0..255. With the 5-bit mask 0xF800 a field of 16 becomes 16 *
    // 255 / 31 = 131 and 31 becomes 255. An empty mask gives 255 and must return early, since the
    // shift search would find no set bit.
    auto comp = [](uint32_t p, uint32_t mask) -> uint32_t {
        if (mask == 0) {
            return 255;
        }
        uint32_t shift = 0;
        while (((mask >> shift) & 1) == 0) {
            ++shift;
        }
        const uint32_t max = mask >> shift;
        return ((p & mask) >> shift) * 255 / max;
    };
    // Alpha needs both the flag and a mask; otherwise each texel is made opaque, whatever its
    // spare bits hold.
    const bool alpha = (f.flags & kPfAlphaPixels) != 0 && f.alpha_mask != 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = s->pixels + static_cast<size_t>(y % s->height) * s->pitch;
        for (int x = 0; x < w; ++x) {
            const int sx = x % s->width;
            uint32_t p = 0;
            if (f.bit_count == 16) {
                // Built from single bytes, low byte first, so the row needs no 16-bit alignment.
                p = static_cast<uint32_t>(row[sx * 2]) | static_cast<uint32_t>(row[sx * 2 + 1]) << 8;
            } else if (f.bit_count == 32) {
                std::memcpy(&p, row + sx * 4, 4);
            } else {
                p = row[sx];
            }
            const uint32_t a = alpha ? comp(p, f.alpha_mask) : 255;
            t->texels[static_cast<size_t>(y) * w + x] =
                a << 24 | comp(p, f.red_mask) << 16 | comp(p, f.green_mask) << 8 | comp(p, f.blue_mask);
        }
    }
    // Set again on each decode, because assigning texels may have moved its memory.
    t->raster.texels = t->texels.data();
    t->raster.width_log2 = wl;
    t->raster.height_log2 = hl;
    t->raster.has_alpha = alpha;
}

// Puts the object in the first free slot of a handle table; its handle is the slot + 1.
template <typename T>
uint32_t take_handle(std::vector<T*>& list, T* object)
{
    // Reusing empty slots keeps the table short and the other handles unchanged: if slot 2 is the
    // first null, the object gets handle 3. Handle 0 is never given out, which lets it mean none.
    auto it = std::find(list.begin(), list.end(), nullptr);
    if (it == list.end()) {
        list.push_back(object);
        return static_cast<uint32_t>(list.size());
    }
    *it = object;
    return static_cast<uint32_t>(it - list.begin()) + 1;
}

// Takes the texture out of its device's handle table and clears both links. Release, unload and a
// move to another device go through here, so the table never keeps a pointer to a texture that
// left it.
void forget_texture(HostTexture* t)
{
    if (t->device != nullptr && t->handle != 0 && t->handle <= t->device->textures.size()) {
        t->device->textures[t->handle - 1] = nullptr;
        // The device's set-up may still point at this texture's texels; marking it dirty makes
        // prepare look the handle up again and find nothing before the next draw.
        if (t->device->texture_handle == t->handle) {
            t->device->dirty = true;
        }
    }
    t->device = nullptr;
    t->handle = 0;
}

// Fills in a raster target from the device's surface, its clip rectangle covering the whole
// surface. Fails unless the surface has 16-bit pixels, the only size the raster pointers can
// address.
bool target_of(HostDevice* d, RasterTarget* t)
{
    HostSurface* s = d->target;
    if (s == nullptr || s->format.bit_count != 16) {
        return false;
    }
    t->color = reinterpret_cast<uint16_t*>(s->pixels);
    // Raster pitches count 16-bit pixels, not bytes: a 1280-byte row becomes 640.
    t->color_pitch = s->pitch / 2;
    t->depth = nullptr;
    t->depth_pitch = 0;
    HostSurface* z = s->zbuffer;
    // A Z buffer narrower or shorter than the target is left out, since drawing at the far edges
    // would run past it; depth then stays null and drawing goes on without it.
    if (z != nullptr && z->width >= s->width && z->height >= s->height) {
        t->depth = reinterpret_cast<uint16_t*>(z->pixels);
        t->depth_pitch = z->pitch / 2;
    }
    // The rectangle is half open: right and bottom are the first column and row outside it.
    t->clip_left = 0;
    t->clip_top = 0;
    t->clip_right = s->width;
    t->clip_bottom = s->height;
    return true;
}

// Narrows the clip to the overlap with the viewport. With a 640-wide target, x = 600 and width =
// 100 give columns 600 to 639. A viewport outside the target leaves right <= left or bottom <=
// top, which callers must take as empty.
void clip_to_viewport(HostViewport* vp, RasterTarget* t)
{
    if (vp == nullptr || !vp->has_desc) {
        return;
    }
    t->clip_left = std::max(t->clip_left, vp->desc.x);
    t->clip_top = std::max(t->clip_top, vp->desc.y);
    t->clip_right = std::min(t->clip_right, vp->desc.x + vp->desc.width);
    t->clip_bottom = std::min(t->clip_bottom, vp->desc.y + vp->desc.height);
}

// Reads the state's 32 bits as a float through memcpy, which avoids the undefined behaviour of a
// pointer cast.
float state_float(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Only records the value; the costly set-up is left to prepare, so a run of state changes costs
// one set-up at the next drawing instruction. On and off states count any non-zero value as on.
void set_render_state(HostDevice* d, uint32_t type, uint32_t value)
{
    RasterState& s = d->state;
    switch (type) {
    case kRsTextureHandle:
        d->texture_handle = value;
        break;
    case kRsTexturePerspective:
        s.perspective = value != 0;
        break;
    case kRsZEnable:
        s.z_enable = value != 0;
        break;
    case kRsFillMode:
        s.fill_mode = value;
        break;
    case kRsShadeMode:
        s.shade_mode = value;
        break;
    case kRsZWriteEnable:
        s.z_write = value != 0;
        break;
    case kRsAlphaTestEnable:
        s.alpha_test = value != 0;
        break;
    case kRsLastPixel:
        s.last_pixel = value != 0;
        break;
    case kRsSrcBlend:
        s.src_blend = value;
        break;
    case kRsDestBlend:
        s.dest_blend = value;
        break;
    case kRsTextureMapBlend:
        s.texture_blend = value;
        break;
    case kRsCullMode:
        s.cull_mode = value;
        break;
    case kRsZFunc:
        s.z_func = value;
        break;
    case kRsAlphaRef:
        s.alpha_ref = value;
        break;
    case kRsAlphaFunc:
        s.alpha_func = value;
        break;
    case kRsBlendEnable:
        s.blend_enable = value != 0;
        break;
    case kRsFogEnable:
        s.fog_enable = value != 0;
        break;
    case kRsFogColor:
        // The top byte is dropped, leaving 0xRRGGBB.
        s.fog_color = value & 0xFFFFFF;
        break;
    case kRsTextureMag:
        s.texture_mag = value;
        break;
    case kRsTextureMin:
        s.texture_min = value;
        break;
    default:
        // Dither, stippling and table fog are accepted and have no effect here.
        (void)state_float(value);
        break;
    }
    // Set without comparing old and new values, so repeating a state also makes prepare run in
    // full.
    d->dirty = true;
}

// Brings setup up to date with the recorded states; it has to run before a drawing instruction is
// drawn or kept. When nothing changed it returns early and leaves setup_kept alone, so further
// draws share the copy already kept.
void prepare(HostDevice* d, bool has_depth)
{
    // A Z buffer attached or lost since the last set-up changes which spans may touch depth.
    if (!d->dirty && d->setup_has_depth == has_depth) {
        return;
    }
    const uint32_t h = d->texture_handle;
    d->state.texture = nullptr;
    // A handle of 0, one beyond the table, an emptied slot or a texture not yet loaded all lead to
    // drawing without a texture, not to an error.
    if (h != 0 && h <= d->textures.size()) {
        HostTexture* t = d->textures[h - 1];
        if (t != nullptr && t->loaded) {
            d->state.texture = &t->raster;
        }
    }
    raster_prepare(d->state, has_depth, &d->setup);
    d->setup_has_depth = has_depth;
    d->dirty = false;
    // The copy at the end of setups is now out of date, so the next kept instruction must push a
    // new one.
    d->setup_kept = false;
}

// Draws one instruction's points, lines or triangles.
void draw(const RasterTarget& target, const RasterSetup& setup, const DrawCommand& c)
{
    const uint8_t* entry = c.entry;
    switch (c.opcode) {
    case kOpPoint:
        // Entries are stepped by the size the instruction states, which may exceed the struct, and
        // copied out because they may not be aligned.
        for (uint32_t i = 0; i < c.count; ++i, entry += c.size) {
            HostPoint pt{};
            std::memcpy(&pt, entry, sizeof(pt));
            for (uint32_t k = 0; k < pt.count; ++k) {
                // Each index is checked on its own: a run that passes the end of the vertices
                // still draws the points before it.
                if (pt.first + k < c.vert_count) {
                    raster_point(target, setup, c.verts[pt.first + k]);
                }
            }
        }
        break;
    case kOpLine:
        for (uint32_t i = 0; i < c.count; ++i, entry += c.size) {
            HostLine ln{};
            std::memcpy(&ln, entry, sizeof(ln));
            // A line with either end out of range is skipped whole, and the lines after it are
            // still drawn.
            if (ln.v1 < c.vert_count && ln.v2 < c.vert_count) {
                raster_line(target, setup, c.verts[ln.v1], c.verts[ln.v2]);
            }
        }
        break;
    default:
        raster_triangles(target, setup, c.verts, c.vert_count, entry, c.count, c.size);
        break;
    }
}

// Fewer triangles than this are drawn on the calling thread alone: waking the workers costs more.
constexpr uint32_t kSplitTriangles = 64;
// The fewest rows a band has.
constexpr int kBandRows = 8;
// Bands for each thread: a thread that starts late, or is held up, leaves its bands to the
// others, and the threads finish within about a band of each other.
constexpr int kBandsPerThread = 2;

// What the threads drawing one flush share. The device is only read, and each part writes just its
// own nanoseconds slot, so no lock is needed.
struct BandWork {
    const HostDevice* device;
    RasterTarget band[kMostBands];
    int64_t nanoseconds[kMostBands];
};

// Draws the whole instruction list, in order, into one band and times it for balance_bands. The
// bands share no rows, so threads do not write the same pixels.
void draw_band(void* context, int part)
{
    auto* w = static_cast<BandWork*>(context);
    const auto start = std::chrono::steady_clock::now();
    const HostDevice* d = w->device;
    const RasterTarget& band = w->band[part];
    for (const DrawCommand& c : d->draws) {
        draw(band, d->setups[c.setup], c);
    }
    w->nanoseconds[part] =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

// Moves the bands' ends toward equal times: the rows' cost taken as even within each band, the
// ends placed where the cost runs equal, and moved half way there.
void balance_bands(HostDevice* d, const BandWork& w, int bands, int top, int rows)
{
    double cost[kMostBands];
    double total = 0.0;
    for (int i = 0; i < bands; ++i) {
        // At least 1, because the cost is divided by below and a coarse clock may report 0.
        cost[i] = static_cast<double>(std::max<int64_t>(w.nanoseconds[i], 1));
        total += cost[i];
    }
    const double share = total / bands;
    double before = 0.0;  // cost of the bands wholly above band i
    int band = 0;
    for (int e = 0; e + 1 < bands; ++e) {
        const double want = share * (e + 1);
        // Finds the old band in which the wanted share of the cost is reached. Two bands of 50
        // rows costing 30 and 10 have a share of 20, reached in band 0 at row 50 * 20 / 30 = 33.3,
        // so the stored end moves from 0.5 half way to 0.333, to about 0.417.
        while (band + 1 < bands && before + cost[band] < want) {
            before += cost[band];
            ++band;
        }
        const int b0 = w.band[band].clip_top - top;
        const int b1 = w.band[band].clip_bottom - top;
        const double at = b0 + (b1 - b0) * std::clamp((want - before) / cost[band], 0.0, 1.0);
        const float target = static_cast<float>(at / rows);
        // Going only half way damps the effect of one uneven timing, such as a thread that was
        // held up.
        d->band_end[e] = 0.5f * (d->band_end[e] + target);
    }
}

// Draws the instructions kept so far, band by band on the workers where there are enough
// triangles, and forgets them. Every pixel sees the same spans in the same order as when drawn
// at once: the kernels find each row from the triangle alone, and a band only cuts rows off.
void flush_draws(HostDevice* d, const RasterTarget& target)
{
    if (d->draws.empty()) {
        return;
    }
    const int rows = target.clip_bottom - target.clip_top;
    // With 4 threads and 480 rows this is min(8, 8, 60) = 8 bands; 40 rows allow only 5. An empty
    // clip rectangle gives zero or less and takes the single-threaded path below.
    int bands = std::min({host_workers_threads() * kBandsPerThread, kMostBands, rows / kBandRows});
    if (d->kept_triangles < kSplitTriangles) {
        bands = 1;
    }
    if (bands <= 1) {
        for (const DrawCommand& c : d->draws) {
            draw(target, d->setups[c.setup], c);
        }
    } else {
        // Ends learned for another number of bands mean nothing here, so they restart as equal
        // parts: 0.25, 0.5, 0.75 and 1 for four bands.
        if (d->band_count != bands) {
            d->band_count = bands;
            for (int i = 0; i < bands; ++i) {
                d->band_end[i] = static_cast<float>(i + 1) / static_cast<float>(bands);
            }
        }
        BandWork w;
        w.device = d;
        int from = target.clip_top;
        for (int i = 0; i < bands; ++i) {
            const int left = bands - 1 - i;  // bands still to place below this one
            int to = target.clip_bottom;
            if (left > 0) {
                to = target.clip_top + static_cast<int>(d->band_end[i] * static_cast<float>(rows) + 0.5f);
                // Gives this band its least rows and leaves enough for those below. The lower
                // limit cannot pass the upper one, which std::clamp requires, because bands is at
                // most rows / kBandRows: 64 rows in 8 bands get exactly 8 each.
                to = std::clamp(to, from + kBandRows, target.clip_bottom - left * kBandRows);
            }
            w.band[i] = target;
            w.band[i].clip_top = from;
            w.band[i].clip_bottom = to;
            w.nanoseconds[i] = 0;
            from = to;
        }
        // The work item lives on this stack and its times are read on the next line, so all parts
        // have to be finished when this call returns.
        host_workers_run(bands, &draw_band, &w);
        balance_bands(d, w, bands, target.clip_top, rows);
    }
    // The commands hold pointers into vertex and instruction memory that may change once this
    // returns. setup_kept must fall together with setups, or the next kept command would take its
    // index from an empty list.
    d->draws.clear();
    d->setups.clear();
    d->setup_kept = false;
    d->kept_triangles = 0;
}

// Draws an instruction now, or keeps it for drawing in bands.
void draw_or_keep(HostDevice* d, bool keep, const RasterTarget& target, const DrawCommand& c)
{
    if (!g_drawing) {
        return;
    }
    if (!keep) {
        draw(target, d->setup, c);
        return;
    }
    // One copy serves consecutive instructions with unchanged state: three triangle lists with no
    // state change between them push one set-up and three commands.
    if (!d->setup_kept) {
        d->setups.push_back(d->setup);
        d->setup_kept = true;
    }
    DrawCommand k = c;
    k.setup = static_cast<uint32_t>(d->setups.size() - 1);
    d->draws.push_back(k);
    if (c.opcode == kOpTriangle) {
        d->kept_triangles += c.count;
    }
}

// Copies one T out of the instruction bytes if a whole one is left, and otherwise leaves out
// untouched. It does not advance p; that is the caller's job.
template <typename T>
bool read_entry(const uint8_t* p, const uint8_t* end, T* out)
{
    if (end - p < static_cast<std::ptrdiff_t>(sizeof(T))) {
        return false;
    }
    std::memcpy(out, p, sizeof(T));
    return true;
}

}  // namespace

// ---- DirectDraw ----------------------------------------------------------------------------

HostResult host_ddraw_enumerate(HostDriverCallback callback, void* context)
{
    if (callback == nullptr) {
        return kHostErrInvalidParams;
    }
    // Exactly one driver is reported, with a null id for the primary display.
    callback(nullptr, "Primary display driver", "display", context);
    return kHostOk;
}

// The object starts in a 640 by 480, 16-bit mode, which is the size a primary surface gets if no
// mode is set first.
HostResult host_ddraw_create(const HostDriverId* id, HostDirectDraw** out)
{
    if (out == nullptr) {
        return kHostErrInvalidParams;
    }
    (void)id;
    auto* dd = new HostDirectDraw{};
    dd->video_total = g_video_memory;
    dd->mode_width = 640;
    dd->mode_height = 480;
    dd->mode_bits = 16;
    *out = dd;
    return kHostOk;
}

void host_ddraw_release(HostDirectDraw* dd)
{
    if (dd == nullptr) {
        return;
    }
    // Surfaces may outlive this object. Clearing dd stops their later release from touching the
    // freed budget and list.
    for (HostSurface* s : dd->surfaces) {
        s->dd = nullptr;
        s->video_bytes = 0;
    }
    delete dd;
}

HostResult host_ddraw_get_caps(HostDirectDraw* dd, HostDdCaps* hardware, HostDdCaps* emulation)
{
    if (dd == nullptr) {
        return kHostErrInvalidParams;
    }
    if (hardware != nullptr) {
        hardware->caps = kDdCaps3D;
        hardware->video_memory_total = dd->video_total;
        hardware->video_memory_free = dd->video_total - dd->video_used;
    }
    if (emulation != nullptr) {
        *emulation = HostDdCaps{};
    }
    return kHostOk;
}

HostResult host_ddraw_set_cooperative_level(HostDirectDraw* dd, uint32_t flags)
{
    if (dd == nullptr) {
        return kHostErrInvalidParams;
    }
    dd->cooperative = flags;
    return kHostOk;
}

// Only records the mode. Surfaces that exist keep their size and format; a primary created
// afterwards takes the new ones.
HostResult host_ddraw_set_display_mode(HostDirectDraw* dd, int32_t width, int32_t height, int32_t bits)
{
    if (dd == nullptr || width <= 0 || height <= 0 || (bits != 8 && bits != 16)) {
        return kHostErrInvalidParams;
    }
    dd->mode_width = width;
    dd->mode_height = height;
    dd->mode_bits = bits;
    return kHostOk;
}

// With a null object the outputs are left as they were, so callers should set them beforehand.
void host_ddraw_display_mode(HostDirectDraw* dd, int32_t* width, int32_t* height, int32_t* bits)
{
    if (dd != nullptr) {
        *width = dd->mode_width;
        *height = dd->mode_height;
        *bits = dd->mode_bits;
    }
}

void host_ddraw_set_video_memory(uint32_t bytes)
{
    // Zero restores the default budget.
    g_video_memory = bytes == 0 ? kHostDefaultVideoMemory : bytes;
}

HostResult host_ddraw_create_surface(HostDirectDraw* dd, const HostSurfaceDesc* desc, HostSurface** out)
{
    if (dd == nullptr || desc == nullptr || out == nullptr) {
        return kHostErrInvalidParams;
    }
    *out = nullptr;
    // Fields of the description count only when their flag is set; without kSdCaps the caps are
    // taken as none.
    const uint32_t caps = (desc->flags & kSdCaps) != 0 ? desc->caps : 0;
    if ((caps & kCapsPrimary) != 0) {
        const HostPixelFormat format =
            dd->mode_bits == 8 ? HostPixelFormat{kPfRgb | kPfPalette8, 8, 0, 0, 0, 0} : kFormat565;
        HostSurface* front = nullptr;
        HostResult r = alloc_surface(dd, caps, dd->mode_width, dd->mode_height, format, &front);
        if (r != kHostOk) {
            return r;
        }
        const uint32_t backs = (desc->flags & kSdBackBufferCount) != 0 ? desc->back_buffer_count : 0;
        // At most one back buffer is made, whatever number is asked for. It takes the front's caps
        // without the primary bit, and the two are linked both ways so that either can be released
        // first.
        if ((caps & kCapsFlip) != 0 && backs > 0) {
            HostSurface* back = nullptr;
            r = alloc_surface(dd, (caps & ~kCapsPrimary) | kCapsBackBuffer, dd->mode_width, dd->mode_height, format,
                              &back);
            if (r != kHostOk) {
                // Creation is all or nothing: the front is destroyed so that its memory returns to
                // the budget.
                destroy_surface(front);
                return r;
            }
            front->back = back;
            back->primary = front;
        }
        *out = front;
        return kHostOk;
    }
    // Masking and comparing with both flags demands both; a plain non-zero test would accept a
    // width alone. A primary needs neither, as it takes the display mode's size.
    if ((desc->flags & (kSdWidth | kSdHeight)) != (kSdWidth | kSdHeight)) {
        return kHostErrInvalidParams;
    }
    if ((caps & kCapsZBuffer) != 0) {
        // Deeper requests are granted and kept at 16 bits, the rasteriser's depth.
        const uint32_t bits = (desc->flags & kSdZBufferBitDepth) != 0 ? desc->zbuffer_bit_depth : 16;
        if (bits != 16 && bits != 24 && bits != 32) {
            return kHostErrUnsupported;
        }
        // The requested depth is remembered only for host_surface_get_desc; a 32-bit request still
        // allocates and is charged for 16 bits a pixel.
        HostResult r = alloc_surface(dd, caps, desc->width, desc->height, kFormatZ16, out);
        if (r == kHostOk) {
            (*out)->zbuffer_bit_depth = bits;
            // A cleared Z buffer holds the farthest depth.
            std::fill_n(reinterpret_cast<uint16_t*>((*out)->pixels), (*out)->store.size() / 2, uint16_t{0xFFFF});
        }
        return r;
    }
    // Without a format of its own the surface follows the display mode: 8-bit palettised in an
    // 8-bit mode, 565 otherwise.
    HostPixelFormat format = kFormat565;
    if ((desc->flags & kSdPixelFormat) != 0) {
        format = desc->format;
    } else if (dd->mode_bits == 8) {
        format = HostPixelFormat{kPfRgb | kPfPalette8, 8, 0, 0, 0, 0};
    }
    return alloc_surface(dd, caps, desc->width, desc->height, format, out);
}

// ---- Surfaces ------------------------------------------------------------------------------

void host_surface_release(HostSurface* s)
{
    if (s == nullptr) {
        return;
    }
    // A front buffer takes its back buffer with it, so the caller must not use that pointer
    // afterwards.
    if (s->back != nullptr) {
        destroy_surface(s->back);
    }
    // A back buffer released first is unhooked from its front, which would otherwise destroy it a
    // second time.
    if (s->primary != nullptr) {
        s->primary->back = nullptr;
    }
    destroy_surface(s);
}

HostResult host_surface_get_attached(HostSurface* s, uint32_t caps, HostSurface** out)
{
    if (s == nullptr || out == nullptr) {
        return kHostErrInvalidParams;
    }
    if ((caps & kCapsBackBuffer) != 0 && s->back != nullptr) {
        *out = s->back;
        return kHostOk;
    }
    if ((caps & kCapsZBuffer) != 0 && s->zbuffer != nullptr) {
        *out = s->zbuffer;
        return kHostOk;
    }
    *out = nullptr;
    return kHostErrNotFound;
}

// Accepts only Z buffers, replaces the previous one and takes no ownership. Sizes are not compared
// here; target_of does that for each draw or clear.
HostResult host_surface_add_attached(HostSurface* s, HostSurface* attached)
{
    if (s == nullptr || attached == nullptr || (attached->caps & kCapsZBuffer) == 0) {
        return kHostErrInvalidParams;
    }
    s->zbuffer = attached;
    return kHostOk;
}

// Describes the surface without giving access to it: the pixel pointer is filled in only by
// host_surface_lock.
HostResult host_surface_get_desc(HostSurface* s, HostSurfaceDesc* out)
{
    if (s == nullptr || out == nullptr) {
        return kHostErrInvalidParams;
    }
    *out = HostSurfaceDesc{};
    out->flags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
    out->caps = s->caps;
    out->width = s->width;
    out->height = s->height;
    out->pitch = s->pitch;
    out->format = s->format;
    if ((s->caps & kCapsZBuffer) != 0) {
        out->flags |= kSdZBufferBitDepth;
        out->zbuffer_bit_depth = s->zbuffer_bit_depth;
    }
    return kHostOk;
}

// Gives out the pixel pointer to one holder at a time. While locked, the surface refuses another
// lock, a flip and host_surface_set_memory, the last two of which would change the memory behind
// that pointer.
HostResult host_surface_lock(HostSurface* s, HostSurfaceDesc* out)
{
    if (s == nullptr || out == nullptr) {
        return kHostErrInvalidParams;
    }
    if (s->lost) {
        return kHostErrSurfaceLost;
    }
    if (s->locked) {
        return kHostErrLocked;
    }
    host_surface_get_desc(s, out);
    out->pixels = s->pixels;
    s->locked = true;
    return kHostOk;
}

HostResult host_surface_unlock(HostSurface* s)
{
    if (s == nullptr) {
        return kHostErrInvalidParams;
    }
    if (!s->locked) {
        return kHostErrNotLocked;
    }
    s->locked = false;
    return kHostOk;
}

// Ends the lost state set by host_surface_lose; the pixel memory was never freed, so the contents
// are as they were.
HostResult host_surface_restore(HostSurface* s)
{
    if (s == nullptr) {
        return kHostErrInvalidParams;
    }
    s->lost = false;
    return kHostOk;
}

HostResult host_surface_is_lost(HostSurface* s)
{
    return s != nullptr && s->lost ? kHostErrSurfaceLost : kHostOk;
}

// Makes the surface use the caller's memory, which must hold pitch * height bytes and outlive its
// use here. The pitch must cover a row, at least 1280 bytes for 640 pixels of 16 bits. The
// surface's own store stays allocated.
HostResult host_surface_set_memory(HostSurface* s, void* pixels, int32_t pitch)
{
    if (s == nullptr || pixels == nullptr || pitch < s->width * static_cast<int32_t>(s->format.bit_count / 8)) {
        return kHostErrInvalidParams;
    }
    if (s->locked) {
        return kHostErrLocked;
    }
    s->pixels = static_cast<uint8_t*>(pixels);
    s->pitch = pitch;
    return kHostOk;
}

void host_surface_lose(HostSurface* s)
{
    if (s != nullptr) {
        s->lost = true;
    }
}

HostResult host_surface_flip(HostSurface* front)
{
    if (front == nullptr || front->back == nullptr) {
        return kHostErrInvalidParams;
    }
    HostSurface* back = front->back;
    if (front->lost || back->lost) {
        return kHostErrSurfaceLost;
    }
    if (front->locked || back->locked) {
        return kHostErrLocked;
    }
    // The memory changes hands while the surface objects stay put, so a device whose target is the
    // back buffer goes on drawing to the back. Swapping vectors keeps their element addresses
    // valid, so pixels, store and pitch still match after all three swaps.
    std::swap(front->store, back->store);
    std::swap(front->pixels, back->pixels);
    std::swap(front->pitch, back->pitch);
    return kHostOk;
}

HostResult host_surface_blt_fast(HostSurface* dest, int32_t x, int32_t y, HostSurface* source, int32_t left,
                                 int32_t top, int32_t right, int32_t bottom)
{
    if (dest == nullptr || source == nullptr || dest->format.bit_count != source->format.bit_count) {
        return kHostErrInvalidParams;
    }
    if (dest->lost || source->lost) {
        return kHostErrSurfaceLost;
    }
    // Nothing is clipped or scaled: a source rectangle that is empty or leaves the source, or a
    // destination that would leave the target, is refused before a pixel is copied.
    if (left < 0 || top < 0 || right > source->width || bottom > source->height || left >= right || top >= bottom ||
        x < 0 || y < 0 || x + (right - left) > dest->width || y + (bottom - top) > dest->height) {
        return kHostErrInvalidParams;
    }
    const int32_t bpp = static_cast<int32_t>(source->format.bit_count / 8);
    for (int32_t row = 0; row < bottom - top; ++row) {
        std::memmove(dest->pixels + static_cast<size_t>(y + row) * dest->pitch + x * bpp,
                     source->pixels + static_cast<size_t>(top + row) * source->pitch + left * bpp,
                     static_cast<size_t>((right - left) * bpp));
    }
    return kHostOk;
}

// ---- Direct3D ------------------------------------------------------------------------------

HostDeviceConfig host_d3d_default_config()
{
    HostDeviceConfig c{};
    HostDeviceDesc& d = c.hardware;
    d.flags = kDevLineCaps;
    d.color_model = kColorModelRgb;
    HostPrimCaps p{};
    p.raster_caps = kRasterDither | kRasterFogVertex | kRasterZTest;
    p.z_compare_caps = kCmpCapsLessEqual | kCmpCapsAlways;
    p.src_blend_caps = kBlendCapsSrcAlpha | kBlendCapsBothSrcAlpha;
    p.dest_blend_caps = kBlendCapsInvSrcAlpha;
    p.alpha_compare_caps = kCmpCapsNotEqual | kCmpCapsAlways;
    p.shade_caps = kShadeAlphaFlatBlend | kShadeAlphaGouraudBlend | kShadeFogGouraud;
    p.texture_caps = kTexCapsPerspective | kTexCapsAlpha | kTexCapsPow2;
    d.line_caps = p;
    d.tri_caps = p;
    d.zbuffer_bit_depth = kDepth16;
    // The buffer size below is 0, which host_device_create_execute_buffer takes as no limit.
    d.max_buffer_size = 0;
    d.max_vertex_count = 0;
    c.format_count = 3;
    c.formats[0] = kFormat565;
    c.formats[1] = kFormat1555;
    c.formats[2] = kFormat4444;
    return c;
}

// Replaces the capabilities reported and enforced from now on; null brings back the defaults. The
// format count is clamped because enumeration uses it to index the formats.
void host_d3d_configure(const HostDeviceConfig* c)
{
    if (c == nullptr) {
        g_config = host_d3d_default_config();
    } else {
        g_config = *c;
        g_config.format_count = std::clamp(g_config.format_count, 0, 8);
    }
    g_configured = true;
}

void host_d3d_set_drawing(bool on)
{
    g_drawing = on;
}

HostResult host_d3d_create(HostDirectDraw* dd, HostD3D** out)
{
    if (dd == nullptr || out == nullptr) {
        return kHostErrInvalidParams;
    }
    *out = new HostD3D{dd, {}};
    return kHostOk;
}

void host_d3d_release(HostD3D* d3d)
{
    if (d3d == nullptr) {
        return;
    }
    // Materials may outlive this object; losing both link and handle keeps their release from
    // writing into the freed table.
    for (HostMaterial* m : d3d->materials) {
        if (m != nullptr) {
            m->d3d = nullptr;
            m->handle = 0;
        }
    }
    delete d3d;
}

HostResult host_d3d_enum_devices(HostD3D* d3d, HostDeviceCallback callback, void* context)
{
    if (d3d == nullptr || callback == nullptr) {
        return kHostErrInvalidParams;
    }
    // Lives only during the call, so the callback must copy whatever it wants to keep.
    const HostDeviceDesc emulation{};
    callback(&kDeviceId, "Vornhall software rasteriser", "RGB565 rasteriser", &config().hardware, &emulation, context);
    return kHostOk;
}

HostResult host_d3d_create_material(HostD3D* d3d, HostMaterial** out)
{
    if (d3d == nullptr || out == nullptr) {
        return kHostErrInvalidParams;
    }
    *out = new HostMaterial{d3d, 0.0f, 0.0f, 0.0f, 1.0f, 0};
    return kHostOk;
}

HostResult host_d3d_create_viewport(HostD3D* d3d, HostViewport** out)
{
    if (d3d == nullptr || out == nullptr) {
        return kHostErrInvalidParams;
    }
    *out = new HostViewport{d3d, nullptr, {}, false, 0};
    return kHostOk;
}

// Creates a device drawing to this surface. The target must have been created with the 3D device
// capability and 16-bit pixels, and the device keeps a plain pointer to it.
HostResult host_surface_query_device(HostSurface* target, const HostDriverId* id, HostDevice** out)
{
    if (target == nullptr || out == nullptr) {
        return kHostErrInvalidParams;
    }
    if (id == nullptr || std::memcmp(id, &kDeviceId, sizeof(kDeviceId)) != 0 || (target->caps & kCaps3DDevice) == 0 ||
        target->format.bit_count != 16) {
        return kHostErrUnsupported;
    }
    auto* d = new HostDevice{};
    d->target = target;
    d->state = raster_default_state();
    // No set-up exists yet, so the first drawing instruction has to make one.
    d->dirty = true;
    *out = d;
    return kHostOk;
}

void host_device_release(HostDevice* device)
{
    if (device == nullptr) {
        return;
    }
    // Textures and viewports are not owned; their links are cleared so that they can be released
    // after the device.
    for (HostTexture* t : device->textures) {
        if (t != nullptr) {
            t->device = nullptr;
            t->handle = 0;
        }
    }
    for (HostViewport* v : device->viewports) {
        v->device = nullptr;
    }
    delete device;
}

HostResult host_device_enum_texture_formats(HostDevice* device, HostTextureFormatCallback callback, void* context)
{
    if (device == nullptr || callback == nullptr) {
        return kHostErrInvalidParams;
    }
    const HostDeviceConfig& c = config();
    for (int32_t i = 0; i < c.format_count; ++i) {
        HostSurfaceDesc desc{};
        desc.flags = kSdCaps | kSdPixelFormat;
        desc.caps = kCapsTexture;
        desc.format = c.formats[i];
        // The callback ends the enumeration early by returning 0, and that still counts as
        // success.
        if (callback(&desc, context) == 0) {
            break;
        }
    }
    return kHostOk;
}

// The viewport is linked, not owned. host_viewport_clear finds its target through this link and
// fails without it.
HostResult host_device_add_viewport(HostDevice* device, HostViewport* viewport)
{
    if (device == nullptr || viewport == nullptr) {
        return kHostErrInvalidParams;
    }
    viewport->device = device;
    device->viewports.push_back(viewport);
    return kHostOk;
}

// Opens the bracket that host_device_execute requires. Scenes do not nest, and a lost target or Z
// buffer is reported here.
HostResult host_device_begin_scene(HostDevice* device)
{
    if (device == nullptr) {
        return kHostErrInvalidParams;
    }
    if (device->in_scene) {
        return kHostErrInScene;
    }
    if (device->target->lost || (device->target->zbuffer != nullptr && device->target->zbuffer->lost)) {
        return kHostErrSurfaceLost;
    }
    device->in_scene = true;
    return kHostOk;
}

HostResult host_device_end_scene(HostDevice* device)
{
    if (device == nullptr) {
        return kHostErrInvalidParams;
    }
    if (!device->in_scene) {
        return kHostErrNotInScene;
    }
    // Nothing is left to draw at this point, since each execute finishes its kept instructions
    // before it returns.
    device->in_scene = false;
    return kHostOk;
}

HostResult host_device_create_execute_buffer(HostDevice* device, const HostExecuteBufferDesc* desc,
                                             HostExecuteBuffer** out)
{
    if (device == nullptr || desc == nullptr || out == nullptr || desc->buffer_size == 0) {
        return kHostErrInvalidParams;
    }
    const uint32_t limit = config().hardware.max_buffer_size;
    if (limit != 0 && desc->buffer_size > limit) {
        return kHostErrOutOfMemory;
    }
    auto* b = new HostExecuteBuffer{};
    b->device = device;
    // The zeroed exec describes no instructions, so executing a buffer before its data is set does
    // nothing.
    b->data.assign(desc->buffer_size, 0);
    *out = b;
    return kHostOk;
}

void host_execute_buffer_release(HostExecuteBuffer* buffer)
{
    delete buffer;
}

HostResult host_execute_buffer_lock(HostExecuteBuffer* buffer, void** data, uint32_t* size)
{
    if (buffer == nullptr || data == nullptr) {
        return kHostErrInvalidParams;
    }
    if (buffer->locked) {
        return kHostErrLocked;
    }
    buffer->locked = true;
    *data = buffer->data.data();
    // Drawing follows soon: the workers that draw bands of it wake now.
    host_workers_alert();
    if (size != nullptr) {
        *size = static_cast<uint32_t>(buffer->data.size());
    }
    return kHostOk;
}

HostResult host_execute_buffer_unlock(HostExecuteBuffer* buffer)
{
    if (buffer == nullptr) {
        return kHostErrInvalidParams;
    }
    if (!buffer->locked) {
        return kHostErrNotLocked;
    }
    buffer->locked = false;
    return kHostOk;
}

HostResult host_execute_buffer_set_data(HostExecuteBuffer* buffer, const HostExecuteData* data)
{
    if (buffer == nullptr || data == nullptr) {
        return kHostErrInvalidParams;
    }
    const uint64_t size = buffer->data.size();
    // Checked here once, in 64 bits so that the sums cannot wrap; execute then uses the offsets
    // unchecked. A vertex takes 32 bytes: 100 of them at offset 0 end at 3200, leaving 896 bytes
    // of a 4096-byte buffer for instructions.
    if (static_cast<uint64_t>(data->vertex_offset) + static_cast<uint64_t>(data->vertex_count) * 32 > size ||
        static_cast<uint64_t>(data->instruction_offset) + data->instruction_length > size) {
        return kHostErrInvalidParams;
    }
    buffer->exec = *data;
    return kHostOk;
}

// Walks the instruction stream, copying vertices, recording states and drawing. It needs an open
// scene and an unlocked buffer of this same device. Errors stop the walk, but what came before
// them has taken effect.
HostResult host_device_execute(HostDevice* device, HostExecuteBuffer* buffer, HostViewport* viewport, uint32_t flags)
{
    (void)flags;
    if (device == nullptr || buffer == nullptr || buffer->device != device) {
        return kHostErrInvalidParams;
    }
    if (!device->in_scene) {
        return kHostErrNotInScene;
    }
    if (buffer->locked) {
        return kHostErrLocked;
    }
    RasterTarget target{};
    if (!target_of(device, &target)) {
        return kHostErrGeneric;
    }
    clip_to_viewport(viewport, &target);
    const bool has_depth = target.depth != nullptr;
    const uint8_t* base = buffer->data.data();
    const uint8_t* vsrc = base + buffer->exec.vertex_offset;
    const uint32_t vsrc_count = buffer->exec.vertex_count;
    const uint8_t* p = base + buffer->exec.instruction_offset;
    const uint8_t* const end = p + buffer->exec.instruction_length;
    std::vector<HostTLVertex>& store = device->vertices;
    // The usual buffer copies its vertices once to the start: they are read in place then.
    // Anything else copies into the device's own vertex array.
    const HostTLVertex* verts = store.data();
    // Vertices copied into the device's array by an earlier execute are still there, so a buffer
    // may draw with them without copying its own.
    size_t vert_count = store.size();
    bool in_place = false;
    // Moves vertices read in place into the device's array before part of it is overwritten, so
    // that those outside the new range are still there to index.
    const auto leave_place = [&]() {
        if (in_place) {
            store.assign(verts, verts + vert_count);
            verts = store.data();
            in_place = false;
        }
    };
    // Vertices read in place are not kept past the buffer.
    struct Forget {
        // References, so the destructor sees the final state of in_place. It runs after the last
        // flush, and clearing the array stops the next execute from finding vertices older than
        // the ones just used.
        std::vector<HostTLVertex>& store;
        const bool& in_place;
        ~Forget()
        {
            if (in_place) {
                store.clear();
            }
        }
    } forget{store, in_place};
    // On several threads the drawing instructions are kept and drawn in bands: before the
    // device's own vertex array changes, and at the end.
    const bool keep = host_workers_threads() > 1;
    // A lambda, so that each return in the loop, errors included, still reaches the flush below:
    // instructions kept before a bad one are drawn, as they would be on a single thread.
    const HostResult result = [&]() -> HostResult {
    while (p < end) {
        HostInstruction ins{};
        if (!read_entry(p, end, &ins)) {
            return kHostErrBadInstruction;
        }
        p += sizeof(ins);
        if (ins.opcode == kOpExit) {
            return kHostOk;
        }
        // Multiplied in 64 bits and compared with what is left before p moves, so p never passes
        // end and the entry loops stay inside the buffer.
        const uint64_t bytes = static_cast<uint64_t>(ins.size) * ins.count;
        if (bytes > static_cast<uint64_t>(end - p)) {
            return kHostErrBadInstruction;
        }
        const uint8_t* entry = p;
        p += bytes;
        switch (ins.opcode) {
        case kOpProcessVertices:
            for (uint32_t i = 0; i < ins.count; ++i, entry += ins.size) {
                HostProcessVertices pv{};
                if (ins.size < sizeof(pv)) {
                    return kHostErrBadInstruction;
                }
                std::memcpy(&pv, entry, sizeof(pv));
                // Vertices must arrive transformed and lit; the other processing modes are
                // refused.
                if ((pv.flags & 0x3) != kProcessVerticesCopy) {
                    return kHostErrUnsupported;
                }
                if (static_cast<uint64_t>(pv.start) + pv.count > vsrc_count) {
                    return kHostErrBadInstruction;
                }
                if (pv.count == 0) {
                    continue;
                }
                const uint8_t* from = vsrc + static_cast<size_t>(pv.start) * 32;
                // Reading in place must not hide older vertices: with 100 in the array, a copy of
                // 60 takes the slower path so that 60 to 99 remain. The address must also suit the
                // vertex type, as it is read through a cast pointer.
                if (pv.dest == 0 && !in_place && store.size() <= pv.count &&
                    reinterpret_cast<uintptr_t>(from) % alignof(HostTLVertex) == 0) {
                    verts = reinterpret_cast<const HostTLVertex*>(from);
                    vert_count = pv.count;
                    in_place = true;
                    continue;
                }
                // The order matters: kept commands may point into the array, and both leave_place
                // and resize can move or overwrite it, so they are drawn first.
                flush_draws(device, target);
                leave_place();
                if (store.size() < static_cast<size_t>(pv.dest) + pv.count) {
                    store.resize(static_cast<size_t>(pv.dest) + pv.count);
                }
                std::memcpy(store.data() + pv.dest, from, static_cast<size_t>(pv.count) * 32);
                // Taken again after the resize, which may have moved the array.
                verts = store.data();
                vert_count = store.size();
            }
            break;
        case kOpStateRender:
            for (uint32_t i = 0; i < ins.count; ++i, entry += ins.size) {
                HostState st{};
                if (ins.size < sizeof(st)) {
                    return kHostErrBadInstruction;
                }
                std::memcpy(&st, entry, sizeof(st));
                set_render_state(device, st.type, st.value);
            }
            break;
        case kOpStateLight:
        case kOpStateTransform:
            break;  // lit, transformed vertices only
        case kOpPoint:
        case kOpLine:
        case kOpTriangle: {
            // States are turned into a set-up only here, so those set after the last drawing
            // instruction wait for the next execute.
            prepare(device, has_depth);
            // Every entry is as long as the first.
            const size_t least = ins.opcode == kOpPoint  ? sizeof(HostPoint)
                                 : ins.opcode == kOpLine ? sizeof(HostLine)
                                                         : sizeof(HostTriangle);
            // This one check covers the whole list and lets draw read full structs without testing
            // each. An empty list passes with any size.
            if (ins.count > 0 && ins.size < least) {
                return kHostErrBadInstruction;
            }
            if (ins.count > 0) {
                // The set-up index of 0 is replaced by draw_or_keep when the command is kept, and
                // is not read when it is drawn at once.
                draw_or_keep(device, keep, target,
                             DrawCommand{ins.opcode, 0, verts, vert_count, entry, ins.count, ins.size});
            }
            break;
        }
        default:
            return kHostErrBadInstruction;
        }
    }
    // Reaching the end without an exit instruction is a normal finish.
    return kHostOk;
    }();
    // Must happen before returning: the commands point into the buffer, which the caller may then
    // lock, rewrite or release.
    flush_draws(device, target);
    return result;
}

// ---- Viewports and materials ---------------------------------------------------------------

void host_viewport_release(HostViewport* viewport)
{
    if (viewport == nullptr) {
        return;
    }
    if (viewport->device != nullptr) {
        auto& list = viewport->device->viewports;
        // Removes each occurrence, so a viewport added twice leaves no stale pointer behind.
        list.erase(std::remove(list.begin(), list.end(), viewport), list.end());
    }
    delete viewport;
}

HostResult host_viewport_set(HostViewport* viewport, const HostViewportDesc* desc)
{
    // Negative sizes are refused, but a negative x or y is allowed; clip_to_viewport cuts off what
    // lies outside the target.
    if (viewport == nullptr || desc == nullptr || desc->width < 0 || desc->height < 0) {
        return kHostErrInvalidParams;
    }
    viewport->desc = *desc;
    viewport->has_desc = true;
    return kHostOk;
}

HostResult host_viewport_set_background(HostViewport* viewport, uint32_t material_handle)
{
    if (viewport == nullptr) {
        return kHostErrInvalidParams;
    }
    // Kept unchecked and looked up at each clear, so the handle may belong to a material released
    // in between.
    viewport->background = material_handle;
    return kHostOk;
}

namespace {

// One rectangle's clear, by bands of its rows.
struct ClearRect {
    RasterTarget t;
    uint16_t colour;
    uint32_t flags;
    // Already clipped and not empty, in target coordinates, with x2 and y2 just outside.
    int32_t x1, y1, x2, y2;
};

// Fewer pixels than this are cleared on the calling thread alone.
constexpr int64_t kSplitClear = 64 * 1024;

// Clears rows first up to but not including last, counted from the rectangle's top, so separate
// calls can share one rectangle without touching the same rows.
void clear_rows(void* context, int first, int last)
{
    const auto* c = static_cast<const ClearRect*>(context);
    const RasterTarget& t = c->t;
    for (int32_t y = c->y1 + first; y < c->y1 + last; ++y) {
        if ((c->flags & kClearTarget) != 0) {
            std::fill_n(t.color + y * t.color_pitch + c->x1, c->x2 - c->x1, c->colour);
        }
        if ((c->flags & kClearZBuffer) != 0 && t.depth != nullptr) {
            std::fill_n(t.depth + y * t.depth_pitch + c->x1, c->x2 - c->x1, uint16_t{0xFFFF});
        }
    }
}

}  // namespace

// Fills the rectangles' overlap with the viewport with the background colour, the farthest depth
// or both, as flags ask. Needs a viewport added to a device, but no open scene; a count of 0 does
// nothing.
HostResult host_viewport_clear(HostViewport* viewport, int32_t count, const HostRect* rects, uint32_t flags)
{
    if (viewport == nullptr || viewport->device == nullptr || (count > 0 && rects == nullptr)) {
        return kHostErrInvalidParams;
    }
    RasterTarget t{};
    if (!target_of(viewport->device, &t)) {
        return kHostErrGeneric;
    }
    clip_to_viewport(viewport, &t);
    if (!g_drawing) {
        return kHostOk;
    }
    uint16_t colour = 0;
    const HostD3D* d3d = viewport->d3d;
    const uint32_t h = viewport->background;
    // With no background, or one whose material is gone, the colour stays 0, which is black.
    if (d3d != nullptr && h != 0 && h <= d3d->materials.size() && d3d->materials[h - 1] != nullptr) {
        const HostMaterial* m = d3d->materials[h - 1];
        // Clamps and rounds to the nearest 8-bit value: 0.5 gives 127.5 + 0.5 = 128. Packing then
        // keeps the top 5, 6 and 5 bits, so red 255, green 128 and blue 0 become 0xF800 | 0x0400 =
        // 0xFC00.
        auto c8 = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        colour = static_cast<uint16_t>((c8(m->red) >> 3) << 11 | (c8(m->green) >> 2) << 5 | c8(m->blue) >> 3);
    }
    for (int32_t i = 0; i < count; ++i) {
        ClearRect c{t, colour, flags, std::max(rects[i].x1, t.clip_left), std::max(rects[i].y1, t.clip_top),
                    std::min(rects[i].x2, t.clip_right), std::min(rects[i].y2, t.clip_bottom)};
        // Skipped before the widths are used: a negative width would give a wrong area and fill
        // count.
        if (c.x1 >= c.x2 || c.y1 >= c.y2) {
            continue;
        }
        // A large rectangle is cleared in bands of rows on the workers too.
        const int64_t area = static_cast<int64_t>(c.x2 - c.x1) * (c.y2 - c.y1);
        host_workers_rows(c.y2 - c.y1, area, kSplitClear, &clear_rows, &c);
    }
    return kHostOk;
}

void host_material_release(HostMaterial* material)
{
    if (material == nullptr) {
        return;
    }
    // Empties the slot for reuse, so the next material to ask for a handle may get this same
    // number.
    if (material->d3d != nullptr && material->handle != 0) {
        material->d3d->materials[material->handle - 1] = nullptr;
    }
    delete material;
}

HostResult host_material_set_color(HostMaterial* material, float red, float green, float blue, float alpha)
{
    if (material == nullptr) {
        return kHostErrInvalidParams;
    }
    // Clears read the colour through the handle when they run, so a change shows at the next clear
    // without setting the background again.
    material->red = red;
    material->green = green;
    material->blue = blue;
    material->alpha = alpha;
    return kHostOk;
}

HostResult host_material_get_handle(HostMaterial* material, HostDevice* device, uint32_t* handle)
{
    if (material == nullptr || device == nullptr || handle == nullptr || material->d3d == nullptr) {
        return kHostErrInvalidParams;
    }
    // The slot is taken on the first request and kept until release, so repeated calls return the
    // same number. The table belongs to the HostD3D object; the device is only checked for null.
    if (material->handle == 0) {
        material->handle = take_handle(material->d3d->materials, material);
    }
    *handle = material->handle;
    return kHostOk;
}

// ---- Textures ------------------------------------------------------------------------------

HostResult host_surface_query_texture(HostSurface* surface, HostTexture** out)
{
    if (surface == nullptr || out == nullptr) {
        return kHostErrInvalidParams;
    }
    if ((surface->caps & kCapsTexture) == 0) {
        return kHostErrUnsupported;
    }
    // The texture borrows the surface, which has to outlive its loads, and cannot be drawn until
    // host_texture_load has filled it.
    auto* t = new HostTexture{};
    t->surface = surface;
    *out = t;
    return kHostOk;
}

void host_texture_release(HostTexture* texture)
{
    if (texture == nullptr) {
        return;
    }
    forget_texture(texture);
    delete texture;
}

HostResult host_texture_load(HostTexture* dest, HostTexture* source)
{
    if (dest == nullptr || source == nullptr) {
        return kHostErrInvalidParams;
    }
    HostSurface* d = dest->surface;
    HostSurface* s = source->surface;
    // The pixel memory is copied as one block, so the sizes and pitches must agree. Only the bit
    // count of the formats is compared; the copied bits are decoded with the destination's own
    // masks.
    if (d->width != s->width || d->height != s->height || d->format.bit_count != s->format.bit_count ||
        d->pitch != s->pitch) {
        return kHostErrInvalidParams;
    }
    if (d->lost || s->lost) {
        return kHostErrSurfaceLost;
    }
    d->store = s->store;
    // Points back at the surface's own store, whose memory the assignment may have moved.
    d->pixels = d->store.data();
    decode_texels(dest);
    dest->loaded = true;
    if (dest->device != nullptr) {
        // The set-up may have been made from the old texels, or from none if the texture was not
        // loaded, so it has to be made again.
        dest->device->dirty = true;
    }
    return kHostOk;
}

HostResult host_texture_get_handle(HostTexture* texture, HostDevice* device, uint32_t* handle)
{
    if (texture == nullptr || device == nullptr || handle == nullptr) {
        return kHostErrInvalidParams;
    }
    // A texture has a handle on one device at a time. Asking for another device frees the old slot
    // first; asking again for the same one returns the handle it has.
    if (texture->device != device) {
        forget_texture(texture);
        texture->handle = take_handle(device->textures, texture);
        texture->device = device;
    }
    *handle = texture->handle;
    return kHostOk;
}

HostResult host_texture_unload(HostTexture* texture)
{
    if (texture == nullptr) {
        return kHostErrInvalidParams;
    }
    // Cleared along with the texels, so that prepare cannot pick up freed memory. The surface
    // keeps its pixels, but the texture needs a new load and a new handle before it can be drawn
    // again.
    texture->loaded = false;
    texture->texels.clear();
    texture->texels.shrink_to_fit();
    forget_texture(texture);
    return kHostOk;
}
