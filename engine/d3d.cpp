// Render device: device choice, surfaces, texture kinds, the texture and colour-table caches,
// pixel formats and result texts.
#include "engine/d3d.h"
#include "engine/d3d_frame.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// All state of the one device. The dd pointer is handed in by the caller of d3d_Init and is not
// released here; the other interfaces are owned. d3d_Shutdown sets the whole record back to zero,
// capabilities included.
struct Device {
    HostDirectDraw* dd;
    HostD3D* d3d;
    // The surface drawn to: the back buffer of the flip chain, or the offscreen surface.
    HostSurface* target;
    // Set only for a flip chain; it then owns target as well, which decides what release_surfaces
    // releases.
    HostSurface* front;
    HostSurface* zbuffer;
    HostDevice* device;
    HostViewport* viewport;
    HostMaterial* material;
    HostDriverId guid;
    HostDeviceDesc hardware_desc;
    HostDeviceDesc emulation_desc;
    bool found;
    // Result of the last call that went through failed(), successes included.
    HostResult last;
    // Counts scenes and serves as the clock for the stamps of both caches.
    uint32_t scene_counter;
    int32_t width;
    int32_t height;
    int32_t screen_shift[3];
    // The largest value of each field once shifted down: a mask of 0xF800 gives shift 11 and
    // maximum 31.
    int32_t screen_max[3];
    uint32_t screen_mask[3];
    // Capabilities.
    int32_t hardware;
    int32_t alpha_blending;
    int32_t flat_alpha_only;
    int32_t zdepth;
    uint32_t max_buffer_size;
    uint32_t max_vertex_count;
    int32_t lines;
    int32_t lines2;
    // 4 for source alpha blending, 1 for an alpha test, 0 for neither; d3d_CreateSurface may lower
    // it when the texture formats do not allow it.
    int32_t transparency_mode;
    int32_t square_only;
    int32_t power_of_two;
    int32_t vertex_fog;
    int32_t table_fog;
    // Texture formats.
    TextureFormat formats[32];
    int32_t format_count;
    TextureFormat kinds[kTextureKinds];
    // Tells whether an entry of kinds was filled by the present enumeration; it also decides which
    // format may replace which.
    int32_t chosen[kTextureKinds];
    TextureCache* cache;
    ColorTableCache* colour_tables;
};

Device g_dev;
D3dTraceSink g_trace_sink = nullptr;
// Borrowed, not copied: the 256 entries must stay valid for as long as the pointer is set.
const uint16_t* g_screen_table = nullptr;
char g_message[1024];

// Returns true on failure and stores the result, so report() has to come before the next wrapped
// call or its text describes the wrong step.
bool failed(HostResult r)
{
    g_dev.last = r;
    return r != kHostOk;
}

// A step's failure: its text with the text of the last result.
void report(const char* step)
{
    d3d_PrintMessage("%s\n%s", step, d3d_ErrorText(g_dev.last));
}

// The shift that brings a mask down to bit 0, 11 for 0xF800. An empty mask is answered first
// because the loop below would find no set bit to stop at.
int32_t trailing_zeros(uint32_t mask)
{
    if (mask == 0) {
        return 0;
    }
    int32_t n = 0;
    while (((mask >> n) & 1) == 0) {
        ++n;
    }
    return n;
}

int32_t bit_count(uint32_t v)
{
    int32_t n = 0;
    for (; v != 0; v >>= 1) {
        n += static_cast<int32_t>(v & 1);
    }
    return n;
}

// Gives -1 for an empty mask; screen_component then shifts a zero and still yields 0.
int32_t high_bit(uint32_t mask)
{
    int32_t h = -1;
    for (int32_t i = 0; i < 32; ++i) {
        if ((mask >> i) & 1) {
            h = i;
        }
    }
    return h;
}

// An 8-bit component of a screen pixel, the way the screen module places components.
uint32_t screen_component(uint32_t pixel, uint32_t mask)
{
    // Brings the top bit of the field to bit 7, whichever way that is: 0xF800 shifts right by 8,
    // 0x001F left by 3. The low bits are filled with zeros, so a full 5-bit field becomes 248, not
    // 255.
    const int32_t shift = high_bit(mask) - 7;
    const uint32_t v = pixel & mask;
    return shift >= 0 ? v >> shift : v << -shift;
}

// Used by d3d_Shutdown and by a failed d3d_CreateSurface, so it must cope with any half-built
// state: each pointer is tested and cleared. The frame code drops its references first, and the
// device goes before the surfaces it draws to.
void release_surfaces()
{
    d3d_FrameForgetDevice();
    if (g_dev.material != nullptr) {
        host_material_release(g_dev.material);
        g_dev.material = nullptr;
    }
    if (g_dev.viewport != nullptr) {
        host_viewport_release(g_dev.viewport);
        g_dev.viewport = nullptr;
    }
    if (g_dev.device != nullptr) {
        host_device_release(g_dev.device);
        g_dev.device = nullptr;
    }
    if (g_dev.zbuffer != nullptr) {
        host_surface_release(g_dev.zbuffer);
        g_dev.zbuffer = nullptr;
    }
    // The back buffer belongs to the front surface's chain, so target is released by itself only
    // when there is no front.
    if (g_dev.front != nullptr) {
        host_surface_release(g_dev.front);  // with its flip chain
    } else if (g_dev.target != nullptr) {
        host_surface_release(g_dev.target);
    }
    g_dev.front = nullptr;
    g_dev.target = nullptr;
}

// Creates each driver's object just to ask for its capabilities. The first one with 3D hardware is
// handed over through context and ends the enumeration with 0; the others are released again and 1
// asks for the next.
int driver_callback(const HostDriverId* id, const char*, const char*, void* context)
{
    auto** kept = static_cast<HostDirectDraw**>(context);
    if (id == nullptr) {
        return 1;  // the primary driver is the fallback
    }
    HostDirectDraw* dd = nullptr;
    if (host_ddraw_create(id, &dd) != kHostOk) {
        return 1;
    }
    HostDdCaps hw{};
    HostDdCaps hel{};
    if (host_ddraw_get_caps(dd, &hw, &hel) == kHostOk && (hw.caps & kDdCaps3D) != 0) {
        *kept = dd;
        return 0;
    }
    host_ddraw_release(dd);
    return 1;
}

// Takes the first device that has the RGB colour model and can dither. It returns 1 even after a
// match, so that the trace lists all devices; found keeps later ones from replacing the choice.
int device_callback(const HostDriverId* id, const char* description, const char* name, const HostDeviceDesc* hw,
                    const HostDeviceDesc* hel, void*)
{
    d3d_Trace("Considering:\n%s\n%s\n", description, name);
    d3d_Trace("[%x %x %x]\n", hw->color_model, hw->tri_caps.raster_caps, g_dev.found ? 1u : 0u);
    if (!g_dev.found && (hw->color_model & kColorModelRgb) != 0 && (hw->tri_caps.raster_caps & kRasterDither) != 0) {
        d3d_Trace("Found device:\n%s\n%s\n", description, name);
        g_dev.guid = *id;
        g_dev.hardware_desc = *hw;
        g_dev.emulation_desc = *hel;
        g_dev.found = true;
    }
    return 1;
}

// Records one texture format and assigns it to the texture kinds it suits. Palette formats are
// only recorded: they return before the component masks are read and never become a kind.
// Enumeration stops once 32 formats are stored.
int format_callback(const HostSurfaceDesc* desc, void*)
{
    if (g_dev.format_count >= 32) {
        return 0;
    }
    TextureFormat& f = g_dev.formats[g_dev.format_count++];
    f = TextureFormat{};
    f.desc = *desc;
    const HostPixelFormat& pf = desc->format;
    d3d_Trace("Contemplating %x:  %x, %x, %x, %x:\n", pf.flags, pf.bit_count, pf.red_mask, pf.green_mask, pf.blue_mask);
    f.alpha_divisor = 1;
    if ((pf.flags & kPfPalette8) != 0) {
        f.palette_size = 256;
        d3d_Trace("Palette 256\n");
        return 1;
    }
    if ((pf.flags & kPfPalette4) != 0) {
        f.palette_size = 16;
        d3d_Trace("Palette 16\n");
        return 1;
    }
    if ((pf.flags & kPfPalette1) != 0) {
        f.palette_size = 2;
        d3d_Trace("Monochromatic format.\n");
        return 1;
    }
    // Derives shift, width and divisor from a mask. The divisor reduces an 8-bit component to the
    // field: 0xF800 gives shift 11, 5 bits and 255 / 31 = 8, and 255 / 8 is 31 again. An empty
    // mask gets 1, so that dividing by it stays valid.
    auto component = [](uint32_t mask, int32_t* shift, int32_t* bits, int32_t* divisor) {
        *shift = trailing_zeros(mask);
        const uint32_t max = mask >> *shift;
        *bits = bit_count(max);
        *divisor = max != 0 ? static_cast<int32_t>(255 / max) : 1;
    };
    component(pf.red_mask, &f.red_shift, &f.red_bits, &f.red_divisor);
    component(pf.green_mask, &f.green_shift, &f.green_bits, &f.green_divisor);
    component(pf.blue_mask, &f.blue_shift, &f.blue_bits, &f.blue_divisor);
    if ((pf.flags & kPfAlphaPixels) != 0) {
        component(pf.alpha_mask, &f.alpha_shift, &f.alpha_bits, &f.alpha_divisor);
        d3d_Trace("%2d-bit True color RGBA %d%d%d%d\n", static_cast<int>(pf.bit_count), f.red_bits, f.green_bits,
                  f.blue_bits, f.alpha_bits);
    } else {
        d3d_Trace("%2d-bit True color RGB  %d%d%d\n", static_cast<int>(pf.bit_count), f.red_bits, f.green_bits,
                  f.blue_bits);
    }
    const int32_t r = f.red_bits;
    const int32_t g = f.green_bits;
    const int32_t b = f.blue_bits;
    const int32_t a = f.alpha_bits;
    // Kind 0 takes the first format with 5 bits of red and of blue; green is not tested, so both
    // 565 and 555 layouts qualify.
    if (r == 5 && b == 5 && g_dev.chosen[0] == 0) {
        g_dev.kinds[0] = f;
        g_dev.chosen[0] = 1;
    }
    // Kinds 2 to 4 take 4444, the last one listed if there are several. Kind 1 uses it only while
    // it has nothing else.
    if (r == 4 && g == 4 && b == 4 && a == 4) {
        for (int32_t k : {4, 3, 2}) {
            g_dev.kinds[k] = f;
            g_dev.chosen[k] = 1;
        }
        if (g_dev.chosen[1] == 0) {
            g_dev.kinds[1] = f;
            g_dev.chosen[1] = 1;
        }
    }
    // 5551 is preferred for kind 1 and replaces a 4444 set earlier, so the order in which the two
    // are listed does not matter.
    if (r == 5 && g == 5 && b == 5 && a == 1) {
        g_dev.kinds[1] = f;
        g_dev.chosen[1] = 1;
    }
    d3d_Trace("Format %x, %x, %x, %x:\n", r, g, b, a);
    d3d_Trace("<%x %x>, <%x %x>, <%x %x>, <%x %x>.\n", f.red_shift, f.red_divisor, f.green_shift, f.green_divisor,
              f.blue_shift, f.blue_divisor, f.alpha_shift, f.alpha_divisor);
    return 1;
}

// Clamps the kind instead of failing. A kind that was never given a format is all zero, and
// load_surface turns it away for its bit count of 0.
const TextureFormat& kind_format(int32_t kind)
{
    return g_dev.kinds[std::clamp(kind, 0, kTextureKinds - 1)];
}

// A system-memory surface holding the image at the size the device accepts.
HostSurface* load_surface(const TextureImage* image, const TextureFormat& format)
{
    // Neither side goes below 8 texels; a smaller image is stretched.
    int32_t w = std::max(image->width, 8);
    int32_t h = std::max(image->height, 8);
    // The side is the first power of two from 8 up whose square holds as many texels as the image:
    // 64 x 16 gives 32, while 128 x 16 gives 64.
    if (g_dev.square_only != 0 && w != h) {
        int32_t side = 8;
        while (static_cast<int64_t>(side) * side < static_cast<int64_t>(w) * h) {
            side *= 2;
        }
        w = side;
        h = side;
    }
    if (g_dev.power_of_two != 0) {
        // Rounds each side up to a power of two, 100 to 128; a side that already is one stays as
        // it is.
        int32_t pw = 1;
        int32_t ph = 1;
        while (pw < w) {
            pw *= 2;
        }
        while (ph < h) {
            ph *= 2;
        }
        w = pw;
        h = ph;
    }
    const uint32_t bits = format.desc.format.bit_count;
    if ((format.palette_size != 0 && format.palette_size != 256) || (bits != 8 && bits != 16 && bits != 32)) {
        return nullptr;
    }
    if (format.palette_size == 256) {
        // The stand-in offers no palettised textures, so there is no palette to attach.
        g_dev.last = kHostErrUnsupported;
        report("LoadSurface - could not attach palette to surface");
        return nullptr;
    }
    HostSurfaceDesc d{};
    d.flags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
    d.caps = kCapsTexture | kCapsSystemMemory;
    d.width = w;
    d.height = h;
    d.format = format.desc.format;
    HostSurface* s = nullptr;
    if (failed(host_ddraw_create_surface(g_dev.dd, &d, &s))) {
        report("LoadSurface - could not create a surface");
        return nullptr;
    }
    HostSurfaceDesc l{};
    if (failed(host_surface_lock(s, &l))) {
        report("LoadSurface - could not lock surface");
        host_surface_release(s);
        return nullptr;
    }
    auto* dst = static_cast<uint8_t*>(l.pixels);
    const uint16_t* src = image->texels;
    // Nearest-texel scaling in 16.16 steps. 100 texels onto 128 step by 51200 (0.78125), and
    // column 127 reads texel 99; rounding the step down keeps the index inside the image.
    const bool same = w == image->width && h == image->height;
    const int64_t step_x = same ? 65536 : static_cast<int64_t>(image->width) * 65536 / w;
    const int64_t step_y = same ? 65536 : static_cast<int64_t>(image->height) * 65536 / h;
    for (int32_t y = 0; y < h; ++y) {
        const int64_t sy = (y * step_y) >> 16;
        uint8_t* row = dst + static_cast<int64_t>(y) * l.pitch;
        for (int32_t x = 0; x < w; ++x) {
            const int64_t sx = (x * step_x) >> 16;
            const int64_t at = sy * image->row_length + sx;
            // Texels are copied as they are, with no colour conversion, so the image must already
            // be in the format of its kind. For 8 bits the array is read as bytes and row_length
            // counts bytes; for 32 bits each 16-bit texel is widened with zeros.
            if (bits == 8) {
                row[x] = reinterpret_cast<const uint8_t*>(src)[at];
            } else if (bits == 16) {
                std::memcpy(row + x * 2, src + at, 2);
            } else {
                const uint32_t p = src[at];
                std::memcpy(row + x * 4, &p, 4);
            }
        }
    }
    host_surface_unlock(s);
    // The caller owns the surface and has to release it.
    return s;
}

}  // namespace

// ---- Device life cycle ---------------------------------------------------------------------

int d3d_CreateDirectDraw(HostDirectDraw** slot)
{
    if (slot == nullptr) {
        return 0;
    }
    HostDirectDraw* kept = nullptr;
    if (failed(host_ddraw_enumerate(driver_callback, &kept))) {
        report("DirectDrawEnumerate failed.");
        return 0;
    }
    // No driver offered 3D, so the primary one, selected by the null id, is used. On success the
    // object passes to the caller through slot.
    if (kept == nullptr && failed(host_ddraw_create(nullptr, &kept))) {
        report("DirectDrawCreate failed.");
        return 0;
    }
    *slot = kept;
    return 1;
}

// Picks the device and turns its capability bits into the fields of g_dev; no surface is made yet.
// d3d_CreateSurface depends on this having run, because it needs the interface, the device id and
// the depth format.
int d3d_Init(HostDirectDraw* dd)
{
    g_dev.dd = dd;
    if (failed(host_d3d_create(dd, &g_dev.d3d))) {
        report("Create of IDirect3D failed.");
        return 0;
    }
    // Cleared so that a repeated call chooses afresh instead of keeping the earlier device.
    g_dev.found = false;
    if (failed(host_d3d_enum_devices(g_dev.d3d, device_callback, nullptr))) {
        report("Failed to enumerate D3D devices");
        return 0;
    }
    if (!g_dev.found) {
        d3d_PrintMessage("Couldn't find suitable D3D device");
        d3d_Trace("Couldn't find suitable D3D device\n");
        return 0;
    }
    const HostDeviceDesc& hw = g_dev.hardware_desc;
    const HostPrimCaps& tri = hw.tri_caps;
    g_dev.hardware = 1;
    // Needs all three: source alpha, inverse source alpha at the destination, and alpha
    // interpolated across the triangle.
    g_dev.alpha_blending = (tri.src_blend_caps & kBlendCapsSrcAlpha) != 0 &&
                                   (tri.dest_blend_caps & kBlendCapsInvSrcAlpha) != 0 &&
                                   (tri.shade_caps & kShadeAlphaGouraudBlend) != 0
                               ? 1
                               : 0;
    // Set only if flat alpha blending is the sole form of alpha shading offered; one of the other
    // three bits is enough to clear it.
    g_dev.flat_alpha_only =
        (tri.shade_caps & kShadeAlphaFlatBlend) != 0 &&
                (tri.shade_caps & (kShadeAlphaFlatStippled | kShadeAlphaGouraudBlend | kShadeAlphaGouraudStippled)) == 0
            ? 1
            : 0;
    g_dev.max_buffer_size = hw.max_buffer_size;
    g_dev.max_vertex_count = hw.max_vertex_count;
    g_dev.lines = (hw.flags & kDevLineCaps) != 0 ? 1 : 0;
    g_dev.lines2 = g_dev.lines;
    if ((tri.src_blend_caps & kBlendCapsSrcAlpha) != 0) {
        g_dev.transparency_mode = 4;
    } else if ((tri.alpha_compare_caps & kCmpCapsNotEqual) != 0) {
        g_dev.transparency_mode = 1;
    } else {
        g_dev.transparency_mode = 0;
    }
    g_dev.square_only = (tri.texture_caps & kTexCapsSquareOnly) != 0 ? 1 : 0;
    // Set whatever the device reports, so load_surface rounds all texture sizes up.
    g_dev.power_of_two = 1;
    g_dev.vertex_fog = 0;
    g_dev.table_fog = 0;
    // The fog bits of the rasteriser count only when fog can also be shaded.
    if ((tri.shade_caps & kShadeFogGouraud) != 0) {
        g_dev.vertex_fog = (tri.raster_caps & kRasterFogVertex) != 0 ? 1 : 0;
        g_dev.table_fog = (tri.raster_caps & kRasterFogTable) != 0 ? 1 : 0;
    }
    // Takes the deepest buffer on offer. No bits at all means working without a depth buffer, and
    // d3d_CreateSurface then makes none; bits outside the four known depths are an error.
    const uint32_t z = hw.zbuffer_bit_depth;
    if ((z & kDepth32) != 0) {
        g_dev.zdepth = 32;
    } else if ((z & kDepth24) != 0) {
        g_dev.zdepth = 24;
    } else if ((z & kDepth16) != 0) {
        g_dev.zdepth = 16;
    } else if ((z & kDepth8) != 0) {
        g_dev.zdepth = 8;
    } else if (z == 0) {
        g_dev.zdepth = 0;
    } else {
        d3d_PrintMessage("Unsupported z-buffer depth requested by device.");
        return 0;
    }
    return 1;
}

// Builds the render target, depth buffer, device, texture kinds and viewport in that order. A size
// of 0 x 0 asks for a flip chain on the display, any other for an offscreen surface. Each step
// runs only while ok holds, and a failure falls through to release_surfaces, so the function
// leaves either a complete set or none. The caches are replaced only on success.
int d3d_CreateSurface(int32_t width, int32_t height)
{
    if (g_dev.d3d == nullptr) {
        d3d_PrintMessage("Call d3d_Init() before d3d_CreateSurface().");
        return 0;
    }
    const uint32_t memory = g_dev.hardware != 0 ? kCapsVideoMemory : kCapsSystemMemory;
    HostSurfaceDesc d{};
    const bool chain = width == 0 && height == 0;
    if (chain) {
        d.flags = kSdCaps | kSdBackBufferCount;
        d.back_buffer_count = 1;
        d.caps = kCapsPrimary | kCapsFlip | kCapsComplex | kCaps3DDevice | (g_dev.hardware != 0 ? kCapsVideoMemory : 0);
    } else {
        d.flags = kSdCaps | kSdWidth | kSdHeight;
        d.width = width;
        d.height = height;
        d.caps = kCapsOffscreen | kCaps3DDevice | memory;
    }
    HostSurface* made = nullptr;
    if (failed(host_ddraw_create_surface(g_dev.dd, &d, &made))) {
        if (g_dev.last == kHostErrOutOfMemory || g_dev.last == kHostErrOutOfVideoMemory) {
            d3d_PrintMessage("There was not enough video memory to create the rendering surface.");
        } else {
            report("CreateSurface for render buffer failed.");
        }
        return 0;
    }
    bool ok = true;
    if (chain) {
        g_dev.front = made;
        if (failed(host_surface_get_attached(made, kCapsBackBuffer, &g_dev.target))) {
            report("GetAttachedSurface failed to get back buffer.");
            ok = false;
        }
    } else {
        g_dev.target = made;
    }
    HostSurfaceDesc td{};
    // The real size is read back, since a flip chain takes it from the display mode and width and
    // height are 0 here.
    if (ok && failed(host_surface_get_desc(g_dev.target, &td))) {
        report("GetSurfaceDesc failed on back buffer.");
        ok = false;
    }
    if (ok) {
        g_dev.width = td.width;
        g_dev.height = td.height;
        // These fields describe a screen pixel for d3d_PackColor and d3d_GetPixelFormat. A 565
        // target gives shifts 11, 5, 0 and maxima 31, 63, 31.
        const uint32_t masks[3] = {td.format.red_mask, td.format.green_mask, td.format.blue_mask};
        for (int i = 0; i < 3; ++i) {
            g_dev.screen_mask[i] = masks[i];
            g_dev.screen_shift[i] = trailing_zeros(masks[i]);
            g_dev.screen_max[i] = static_cast<int32_t>(masks[i] >> g_dev.screen_shift[i]);
        }
    }
    // The depth buffer has the target's size and is attached before the device is queried below,
    // because Direct3D takes up the depth buffer when the device is created.
    if (ok && g_dev.zdepth != 0) {
        HostSurfaceDesc z{};
        z.flags = kSdCaps | kSdWidth | kSdHeight | kSdZBufferBitDepth;
        z.caps = kCapsZBuffer | memory;
        z.width = g_dev.width;
        z.height = g_dev.height;
        z.zbuffer_bit_depth = static_cast<uint32_t>(g_dev.zdepth);
        if (failed(host_ddraw_create_surface(g_dev.dd, &z, &g_dev.zbuffer))) {
            if (g_dev.last == kHostErrOutOfMemory || g_dev.last == kHostErrOutOfVideoMemory) {
                d3d_PrintMessage("There was not enough video memory to create the Z-buffer.");
            } else {
                report("CreateSurface for Z-buffer failed.");
            }
            ok = false;
        } else if (failed(host_surface_add_attached(g_dev.target, g_dev.zbuffer))) {
            report("AddAttachedBuffer failed for Z-buffer.");
            ok = false;
        }
    }
    if (ok && failed(host_surface_query_device(g_dev.target, &g_dev.guid, &g_dev.device))) {
        report("Create D3D device failed.");
        ok = false;
    }
    if (ok) {
        // format_callback appends to the list and looks at chosen, so both must start empty;
        // otherwise formats from an earlier device would block the new ones.
        g_dev.format_count = 0;
        std::memset(g_dev.chosen, 0, sizeof g_dev.chosen);
        if (failed(host_device_enum_texture_formats(g_dev.device, format_callback, nullptr))) {
            report("could not enumerate texture formats");
            ok = false;
        } else {
            d3d_Trace("\n   Supported Texture Formats:\n");
            for (int32_t i = 0; i < g_dev.format_count; ++i) {
                d3d_Trace("   %d) %s", i, g_dev.formats[i].description);
            }
            d3d_Trace("\n");
            if (g_dev.format_count == 0) {
                d3d_PrintMessage("no texture formats found");
            }
            // Kind 3 has no format, so blended transparency cannot be shown; fall back to the
            // alpha test if kind 1 has one, or else to none.
            if (g_dev.transparency_mode != 0 && g_dev.chosen[3] == 0) {
                g_dev.transparency_mode = g_dev.chosen[1] != 0 ? 1 : 0;
            }
        }
    }
    if (ok && failed(host_d3d_create_viewport(g_dev.d3d, &g_dev.viewport))) {
        report("Create D3D viewport failed.");
        ok = false;
    }
    if (ok && failed(host_device_add_viewport(g_dev.device, g_dev.viewport))) {
        report("Add D3D viewport failed.");
        ok = false;
    }
    if (ok) {
        const HostViewportDesc vd{0,    0,    g_dev.width, g_dev.height, g_dev.width / 2.0f, g_dev.height / 2.0f,
                                  1.0f, 1.0f, 0.0f,        1.0f};
        if (failed(host_viewport_set(g_dev.viewport, &vd))) {
            report("SetViewport failed.");
            ok = false;
        }
    }
    if (ok && d3d_SetBackgroundColor(0.0f, 0.0f, 0.0f) == 0) {
        ok = false;
    }
    if (!ok) {
        release_surfaces();
        return 0;
    }
    delete g_dev.colour_tables;
    g_dev.colour_tables = new ColorTableCache{};
    delete g_dev.cache;
    g_dev.cache = new TextureCache{};
    // The cache holds copies of these pointers, so it is only usable while this device exists.
    g_dev.cache->dd = g_dev.dd;
    g_dev.cache->d3d = g_dev.d3d;
    g_dev.cache->device = g_dev.device;
    g_dev.cache->RefreshFreeMemory();
    g_dev.scene_counter = 0;
    return 1;
}

// Swaps the background material of the viewport. The old material is released before the new one
// is made, and without a device and viewport the call returns 0. d3d_CreateSurface uses it to
// start with black.
int d3d_SetBackgroundColor(float red, float green, float blue)
{
    if (g_dev.d3d == nullptr || g_dev.device == nullptr || g_dev.viewport == nullptr) {
        return 0;
    }
    if (g_dev.material != nullptr) {
        host_material_release(g_dev.material);
        g_dev.material = nullptr;
    }
    uint32_t handle = 0;
    if (failed(host_d3d_create_material(g_dev.d3d, &g_dev.material)) ||
        failed(host_material_set_color(g_dev.material, red, green, blue, 1.0f)) ||
        failed(host_material_get_handle(g_dev.material, g_dev.device, &handle)) ||
        failed(host_viewport_set_background(g_dev.viewport, handle))) {
        report("Failed to set the background material.");
        return 0;
    }
    return 1;
}

// Hands out plain pointers without adding references: they are null before d3d_CreateSurface and
// dead after d3d_Shutdown.
void d3d_GetSurfaces(DeviceSurfaces* out)
{
    out->render_target = g_dev.target;
    out->front = g_dev.front;
    out->zbuffer = g_dev.zbuffer;
    out->device = g_dev.device;
    out->viewport = g_dev.viewport;
}

// Read it after d3d_CreateSurface, since transparency_mode is settled only there.
void d3d_GetDeviceInfo(DeviceInfo* out)
{
    d3d_GetSurfaces(&out->surfaces);
    out->hardware = g_dev.hardware;
    out->alpha_blending = g_dev.alpha_blending;
    out->flat_alpha_only = g_dev.flat_alpha_only;
    out->lines = g_dev.lines;
    out->lines2 = g_dev.lines2;
    out->transparency_mode = g_dev.transparency_mode;
    out->square_only = g_dev.square_only;
    out->vertex_fog = g_dev.vertex_fog;
    out->table_fog = g_dev.table_fog;
}

// Advances the scene counter, carries out a postponed purge and opens the scene.
int d3d_BeginScene()
{
    ++g_dev.scene_counter;
    // A failed load asked for room. The counter has just moved on, so all stamps from earlier
    // scenes are now older than it and the purge drops every texture used in them, not just the
    // oldest. Doing it here means that no handle of the running scene is pulled away.
    if (g_dev.cache != nullptr && g_dev.cache->purge_pending != 0) {
        g_dev.cache->EvictStale();
        g_dev.cache->purge_pending = 0;
    }
    if (failed(host_device_begin_scene(g_dev.device))) {
        // A lost surface is restored and the scene tried once more; the second attempt also
        // replaces the stored result, so the report below tells of the retry.
        if (g_dev.last == kHostErrSurfaceLost) {
            for (HostSurface* s : {g_dev.front, g_dev.target, g_dev.zbuffer}) {
                if (s != nullptr) {
                    host_surface_restore(s);
                }
            }
            if (!failed(host_device_begin_scene(g_dev.device))) {
                return 1;
            }
        }
        report("BeginScene failed.");
        return 0;
    }
    return 1;
}

int d3d_EndScene()
{
    if (failed(host_device_end_scene(g_dev.device))) {
        report("EndScene failed.");
        return 0;
    }
    return 1;
}

// Textures are unloaded first, while the device they belong to still exists, then the surfaces,
// then the interface. The DirectDraw object is only forgotten, so whoever passed it to d3d_Init
// still has to release it.
void d3d_Shutdown()
{
    if (g_dev.cache != nullptr) {
        for (TextureCacheEntry& e : g_dev.cache->slots) {
            g_dev.cache->Unload(&e);
        }
        delete g_dev.cache;
        g_dev.cache = nullptr;
    }
    if (g_dev.colour_tables != nullptr) {
        g_dev.colour_tables->Clear();
        delete g_dev.colour_tables;
        g_dev.colour_tables = nullptr;
    }
    release_surfaces();
    if (g_dev.d3d != nullptr) {
        host_d3d_release(g_dev.d3d);
    }
    g_dev = Device{};
}

uint32_t d3d_MaxBufferSize()
{
    return g_dev.max_buffer_size;
}

uint32_t d3d_MaxVertexCount()
{
    return g_dev.max_vertex_count;
}

int32_t d3d_ZDepth()
{
    return g_dev.zdepth;
}

uint32_t d3d_SceneCounter()
{
    return g_dev.scene_counter;
}

// ---- Texture cache -------------------------------------------------------------------------

TextureCache* d3d_GetTextureCache()
{
    return g_dev.cache;
}

ColorTableCache* d3d_GetColorTableCache()
{
    return g_dev.colour_tables;
}

// Unlike kind_format, this returns null when the device offered no format for the kind.
const TextureFormat* d3d_GetTextureKind(int32_t kind)
{
    const int32_t k = std::clamp(kind, 0, kTextureKinds - 1);
    return g_dev.chosen[k] != 0 ? &g_dev.kinds[k] : nullptr;
}

// A failed query counts as no free memory.
void TextureCache::RefreshFreeMemory()
{
    HostDdCaps hw{};
    free_video_memory = host_ddraw_get_caps(dd, &hw, nullptr) == kHostOk ? hw.video_memory_free : 0;
}

// Returns the entry that holds id, or an empty one to fill, or null when the cache is full; the
// caller compares ids to tell a hit from an empty slot. An id's home is its low 13 bits, so 5 and
// 8197 both want slot 5. All slots are searched for the id before an empty one is given out: a
// displaced texture whose home has since been freed would otherwise be loaded twice.
TextureCacheEntry* TextureCache::FindEntry(uint32_t id)
{
    TextureCacheEntry* home = &slots[id & 0x1FFF];
    if (home->id == id) {
        return home;
    }
    for (TextureCacheEntry& e : slots) {
        if (e.id == id) {
            return &e;
        }
    }
    if (home->id == 0) {
        return home;
    }
    for (TextureCacheEntry& e : slots) {
        if (e.id == 0) {
            return &e;
        }
    }
    return nullptr;
}

// Also works on an empty slot. Clearing the whole entry sets its id to 0, which marks the slot as
// free.
void TextureCache::Unload(TextureCacheEntry* e)
{
    if (e->texture != nullptr) {
        host_texture_unload(e->texture);
        host_texture_release(e->texture);
    }
    if (e->surface != nullptr) {
        host_surface_release(e->surface);
    }
    *e = TextureCacheEntry{};
}

// Drops the textures last used in an earlier scene. A stamp equal to the counter means that the
// running scene uses the texture; a stamp of 0, given before the first scene, is also spared.
int32_t TextureCache::EvictStale()
{
    int32_t freed = 0;
    for (TextureCacheEntry& e : slots) {
        if (e.id != 0 && e.stamp != 0 && e.stamp < g_dev.scene_counter) {
            Unload(&e);
            ++freed;
        }
    }
    RefreshFreeMemory();
    return freed;
}

// Makes one pass over the slots per texture and removes the one with the lowest stamp, under the
// same exemptions as EvictStale. It stops early when nothing qualifies, so the return value can be
// below count.
int32_t TextureCache::EvictLeastRecent(int32_t count)
{
    int32_t freed = 0;
    for (int32_t n = 0; n < count; ++n) {
        TextureCacheEntry* oldest = nullptr;
        for (TextureCacheEntry& e : slots) {
            if (e.id != 0 && e.stamp != 0 && e.stamp < g_dev.scene_counter &&
                (oldest == nullptr || e.stamp < oldest->stamp)) {
                oldest = &e;
            }
        }
        if (oldest == nullptr) {
            break;
        }
        Unload(oldest);
        ++freed;
    }
    RefreshFreeMemory();
    return freed;
}

// Finds or loads the texture and returns its device handle, 0 meaning none. A failed load leaves
// the id in the slot with handle 0, so later calls return 0 without trying again until the entry
// is evicted or released, or bit 0 of its flags asks for a reload.
uint32_t TextureCache::GetHandle(const TextureImage* image)
{
    if (image == nullptr) {
        return 0;
    }
    TextureCacheEntry* e = FindEntry(image->id);
    if (e == nullptr) {
        if (EvictStale() == 0) {
            d3d_Trace("   *** Texture Cache Full! ***\n");
            return 0;
        }
        e = FindEntry(image->id);
        if (e == nullptr) {
            return 0;
        }
    }
    // Stamped before loading: the load may evict others to make room, and only the current stamp
    // protects this entry from being chosen.
    e->stamp = g_dev.scene_counter;
    if (e->id != image->id) {
        e->id = image->id;
        e->flags = 0;
        LoadTexture(e, image);
    } else if ((e->flags & 1) != 0) {
        e->flags &= ~1u;
        LoadTexture(e, image);
    }
    return e->handle;
}

// Loads in two steps: the image goes into a system-memory surface in the format of its kind, then
// from there into the device's texture. The first surface is needed only for the transfer and is
// released whether that worked or not.
int32_t TextureCache::LoadTexture(TextureCacheEntry* e, const TextureImage* image)
{
    const TextureFormat& format = kind_format(image->kind);
    // A row shorter than the width would make the copy read into the following row. These cases
    // ask for no purge, because more memory would not help them.
    if (image->texels == nullptr || image->width <= 0 || image->height <= 0 || image->row_length < image->width) {
        d3d_Trace("LoadTexture: bad image %u\n", image->id);
        e->handle = 0;
        return 0;
    }
    HostSurface* source = load_surface(image, format);
    if (source == nullptr) {
        e->handle = 0;
        purge_pending = 1;
        return 0;
    }
    const int32_t ok = LoadIntoVideoMemory(e, source, format);
    host_surface_release(source);
    return ok;
}

// Creates the destination surface, loads the source into it and fetches the handle, evicting other
// textures when memory runs out. On failure the entry ends with no surface, no texture and handle
// 0, and the next scene starts with a purge.
int32_t TextureCache::LoadIntoVideoMemory(TextureCacheEntry* e, HostSurface* source, const TextureFormat&)
{
    HostTexture* source_texture = nullptr;
    if (failed(host_surface_query_texture(source, &source_texture))) {
        report("Failed to obtain D3D texture interface for a source texture");
        e->handle = 0;
        purge_pending = 1;
        return 0;
    }
    HostSurfaceDesc sd{};
    if (failed(host_surface_get_desc(source, &sd))) {
        report("Could not get the surface description of the source texture");
        host_texture_release(source_texture);
        e->handle = 0;
        purge_pending = 1;
        return 0;
    }
    // Tries to free four textures; false means that nothing more can be evicted, which is what
    // ends the retries.
    auto make_room = [this]() {
        if (EvictLeastRecent(4) > 0) {
            return true;
        }
        return EvictStale() > 0;
    };
    bool loaded = false;
    // Starts over after a failed load if room could be made. Each retry costs at least one evicted
    // entry, and those of the current scene are exempt, so the loop must end.
    for (;;) {
        HostSurfaceDesc dd{};
        dd.flags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
        // With allocation on load the memory is claimed by host_texture_load, so a shortage can
        // appear there even though the surface was created; that is why both places make room.
        dd.caps = kCapsTexture | kCapsAllocOnLoad | (g_dev.hardware != 0 ? kCapsVideoMemory : kCapsSystemMemory);
        dd.width = sd.width;
        dd.height = sd.height;
        dd.format = sd.format;
        HostSurface* surface = nullptr;
        while (failed(host_ddraw_create_surface(g_dev.dd, &dd, &surface))) {
            if (!make_room()) {
                report("Could not create the destination texture surface");
                break;
            }
        }
        if (surface == nullptr) {
            break;
        }
        // The slot's earlier copy goes, texture and surface both.
        if (e->texture != nullptr) {
            host_texture_unload(e->texture);
            host_texture_release(e->texture);
            e->texture = nullptr;
        }
        if (e->surface != nullptr) {
            host_surface_release(e->surface);
        }
        // From here the entry owns the surface, and the clean-up below or a later Unload releases
        // it.
        e->surface = surface;
        if (failed(host_surface_query_texture(surface, &e->texture))) {
            report("Could not get the texture interface");
            break;
        }
        if (failed(host_texture_load(e->texture, source_texture))) {
            report("Could not load image into texture");
            if (make_room()) {
                continue;
            }
            break;
        }
        if (failed(host_texture_get_handle(e->texture, device, &e->handle))) {
            report("Could not get handle of texture");
            break;
        }
        loaded = true;
        break;
    }
    host_texture_release(source_texture);
    if (loaded) {
        RefreshFreeMemory();
        return 1;
    }
    purge_pending = 1;
    if (e->texture != nullptr) {
        host_texture_release(e->texture);
        e->texture = nullptr;
    }
    if (e->surface != nullptr) {
        host_surface_release(e->surface);
        e->surface = nullptr;
    }
    e->handle = 0;
    return 0;
}

// Takes the image id, not the device handle. The next GetHandle with that id loads the texels
// afresh, which is how changed texels reach the device. Id 0 is refused because it would match an
// empty slot.
void d3d_ReleaseTexture(uint32_t id)
{
    if (g_dev.cache == nullptr || id == 0) {
        return;
    }
    for (TextureCacheEntry& e : g_dev.cache->slots) {
        if (e.id == id) {
            g_dev.cache->Unload(&e);
            return;
        }
    }
}

void d3d_ClearTextureCache()
{
    if (g_dev.cache == nullptr) {
        return;
    }
    // Unlike the evictions this spares nothing, so handles already fetched for the running scene
    // become invalid too.
    for (TextureCacheEntry& e : g_dev.cache->slots) {
        g_dev.cache->Unload(&e);
    }
    g_dev.cache->RefreshFreeMemory();
}

// ---- Colour-table cache --------------------------------------------------------------------

void ColorTableCache::Clear()
{
    // The tables belong to the slots and are freed with them; a cleared key of 0 marks a slot as
    // free.
    for (Slot& s : slots) {
        delete[] s.table;
        s = Slot{};
    }
    std::memset(stamps, 0, sizeof stamps);
}

// Returns the slot with the image's colour table translated to the pixel format of its kind,
// building it if needed; -1 only for a null image. The slot number is meant for Lookup and holds
// until another palette takes the slot or the cache is cleared.
int32_t ColorTableCache::Get(const TextureImage* image)
{
    if (image == nullptr) {
        return -1;
    }
    const TextureFormat& f = kind_format(image->kind);
    const uint32_t bits = f.desc.format.bit_count;
    // Cuts a packed colour down to the size of a pixel in this format.
    auto cut = [bits](uint32_t v) { return bits == 8 ? v & 0xFF : bits == 16 ? v & 0xFFFF : v; };
    int32_t slot = 0;
    if (image->palette == nullptr) {
        Slot& s = slots[0];
        // The default table, under key 1, is built from the screen table set at that moment; a
        // screen table set later has no effect until the cache is cleared.
        if (s.key != 1) {
            d3d_Trace("   Loading default palette id=1\n");
            s.key = 1;
            s.index_mask = 255;
            s.count = 256;
            s.table = new uint32_t[256]();
            if (f.palette_size == 0) {
                const uint16_t* screen = g_screen_table;
                for (int32_t i = 0; i < 256; ++i) {
                    const uint32_t p = screen != nullptr ? screen[i] : 0;
                    uint32_t r = screen_component(p, g_dev.screen_mask[0]);
                    uint32_t g = screen_component(p, g_dev.screen_mask[1]);
                    uint32_t b = screen_component(p, g_dev.screen_mask[2]);
                    // screen_component gives 8-bit values, so they are reduced to the field width:
                    // 248 / 8 = 31 for 5 bits.
                    if (bits == 16) {
                        r /= static_cast<uint32_t>(std::max(f.red_divisor, 1));
                        g /= static_cast<uint32_t>(std::max(f.green_divisor, 1));
                        b /= static_cast<uint32_t>(std::max(f.blue_divisor, 1));
                    }
                    s.table[i] = cut(r << f.red_shift | g << f.green_shift | b << f.blue_shift);
                }
            }
        }
    } else {
        const ColorTable* pal = image->palette;
        slot = -1;
        for (int32_t i = 0; i < 8; ++i) {
            // A hit goes by palette id alone, so images that share an id also share the table
            // built for the first of them.
            if (slots[i].key == pal->id && slots[i].table != nullptr) {
                slot = i;
                break;
            }
        }
        if (slot < 0) {
            for (int32_t i = 0; i < 8; ++i) {
                if (slots[i].key == 0) {
                    slot = i;
                    break;
                }
            }
            if (slot < 0) {
                // No slot is free: the one with the oldest stamp among 1 to 7 is reused. Slot 0 is
                // left out, since the default table lives there.
                slot = 1;
                for (int32_t i = 2; i < 8; ++i) {
                    if (stamps[i] < stamps[slot]) {
                        slot = i;
                    }
                }
            }
            Slot& s = slots[slot];
            delete[] s.table;
            const int32_t count = std::clamp(pal->count, 0, 256);
            d3d_Trace("\n   Loading custom palette id=%d, size=%d\n", static_cast<int>(pal->id), count);
            s.key = pal->id;
            s.index_mask = pal->index_mask;
            s.count = count;
            s.table = new uint32_t[std::max(count, 1)]();
            if (f.palette_size == 0 && pal->entries != nullptr) {
                for (int32_t i = 0; i < count; ++i) {
                    // Entries hold red in the low byte, then green, blue and alpha. 0x80FF8040 in
                    // a 4444 format, with divisors of 17, becomes red 3, green 7, blue 15 and
                    // alpha 7.
                    const uint32_t e = pal->entries[i];
                    const uint32_t r = (e & 0xFF) / static_cast<uint32_t>(std::max(f.red_divisor, 1));
                    const uint32_t g = ((e >> 8) & 0xFF) / static_cast<uint32_t>(std::max(f.green_divisor, 1));
                    const uint32_t b = ((e >> 16) & 0xFF) / static_cast<uint32_t>(std::max(f.blue_divisor, 1));
                    uint32_t a = (e >> 24) / static_cast<uint32_t>(std::max(f.alpha_divisor, 1));
                    // The image's transparent index gets alpha 0, except in kind 0.
                    if (image->kind != 0 && i == image->transparent) {
                        a = 0;
                    }
                    s.table[i] = cut(r << f.red_shift | g << f.green_shift | b << f.blue_shift |
                                     (f.alpha_bits != 0 ? a << f.alpha_shift : 0));
                }
            }
        }
    }
    // Stamped on hits as well, so a palette in use is not the first to be replaced.
    stamps[slot] = g_dev.scene_counter;
    return slot;
}

// An index outside the table is clamped to its ends before the mask is applied: 300 in a table of
// 16 reads entry 15 if the mask keeps those bits. An empty or invalid slot gives 0.
uint32_t ColorTableCache::Lookup(int32_t slot, int32_t index) const
{
    if (slot < 0 || slot >= 8 || slots[slot].table == nullptr || slots[slot].count <= 0) {
        return 0;
    }
    const Slot& s = slots[slot];
    const uint32_t i = static_cast<uint32_t>(std::clamp(index, 0, s.count - 1)) & s.index_mask;
    return i < static_cast<uint32_t>(s.count) ? s.table[i] : 0;
}

void d3d_ClearColorTableCache()
{
    if (g_dev.colour_tables != nullptr) {
        g_dev.colour_tables->Clear();
    }
}

// Key 0 is refused because free slots carry it.
int d3d_IsColorTableCached(uint32_t key)
{
    if (g_dev.colour_tables == nullptr || key == 0) {
        return 0;
    }
    for (const auto& s : g_dev.colour_tables->slots) {
        if (s.key == key) {
            return 1;
        }
    }
    return 0;
}

// ---- Colours -------------------------------------------------------------------------------

void d3d_GetPixelFormat(int32_t kind, int32_t* red_shift, int32_t* red_max, int32_t* green_shift, int32_t* green_max,
                        int32_t* blue_shift, int32_t* blue_max, int32_t* alpha_shift, int32_t* alpha_max)
{
    // A negative kind means the screen, which has no alpha; its maximum of 0 tells callers to skip
    // the field.
    if (kind < 0) {
        *red_shift = g_dev.screen_shift[0];
        *red_max = g_dev.screen_max[0];
        *green_shift = g_dev.screen_shift[1];
        *green_max = g_dev.screen_max[1];
        *blue_shift = g_dev.screen_shift[2];
        *blue_max = g_dev.screen_max[2];
        *alpha_shift = 0;
        *alpha_max = 0;
        return;
    }
    // Maxima are the masks shifted down, so a kind without a format reports 0 throughout.
    const TextureFormat& f = kind_format(kind);
    const HostPixelFormat& pf = f.desc.format;
    *red_shift = f.red_shift;
    *red_max = static_cast<int32_t>(pf.red_mask >> f.red_shift);
    *green_shift = f.green_shift;
    *green_max = static_cast<int32_t>(pf.green_mask >> f.green_shift);
    *blue_shift = f.blue_shift;
    *blue_max = static_cast<int32_t>(pf.blue_mask >> f.blue_shift);
    *alpha_shift = f.alpha_shift;
    *alpha_max = (pf.flags & kPfAlphaPixels) != 0 ? static_cast<int32_t>(pf.alpha_mask >> f.alpha_shift) : 0;
}

// Components run from 0 to 1 and are truncated: (1, 0.5, 0) on a 565 screen is 31, 31, 0, or
// 0xFBE0. There is no clamping, so a value above 1 would spill into the neighbouring field.
uint32_t d3d_PackColor(float red, float green, float blue)
{
    const float c[3] = {red, green, blue};
    uint32_t p = 0;
    for (int i = 0; i < 3; ++i) {
        p |= static_cast<uint32_t>(static_cast<int32_t>(c[i] * static_cast<float>(g_dev.screen_max[i])))
             << g_dev.screen_shift[i];
    }
    return p;
}

// Widens each field to 0..255: 16 of 31 becomes 131. A field that does not exist gives 0, which
// also avoids dividing by it.
void d3d_UnpackColor(uint32_t pixel, int32_t kind, int32_t* red, int32_t* green, int32_t* blue)
{
    int32_t rs, rm, gs, gm, bs, bm, as, am;
    d3d_GetPixelFormat(kind, &rs, &rm, &gs, &gm, &bs, &bm, &as, &am);
    auto take = [pixel](int32_t shift, int32_t max) {
        return max != 0 ? static_cast<int32_t>(((pixel >> shift) & static_cast<uint32_t>(max)) * 255 /
                                               static_cast<uint32_t>(max))
                        : 0;
    };
    *red = take(rs, rm);
    *green = take(gs, gm);
    *blue = take(bs, bm);
}

// ---- Messages ------------------------------------------------------------------------------

const char* d3d_ErrorText(HostResult result)
{
    switch (result) {
    case kHostOk:
        return "No error.";
    case kHostErrGeneric:
        return "Generic failure.";
    case kHostErrInvalidParams:
        return "One or more of the parameters passed to the function are incorrect.";
    case kHostErrOutOfMemory:
        return "DirectDraw does not have enough memory to perform the operation.";
    case kHostErrOutOfVideoMemory:
        return "DirectDraw does not have enough display memory to perform the operation.";
    case kHostErrSurfaceLost:
        return "Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface "
               "object representing this surface should have Restore called on it.";
    case kHostErrNotLocked:
        return "Surface was not locked.  An attempt to unlock a surface that was not locked at all, or by this "
               "process, has been attempted.";
    case kHostErrLocked:
        return "Access to this surface is being refused because the surface is already locked by another thread.";
    case kHostErrNoZBuffer:
        return "There is no Z-buffer present.";
    case kHostErrUnsupported:
        return "Action not supported.";
    case kHostErrInScene:
        return "In scene.";
    case kHostErrNotInScene:
        return "Not in scene.";
    case kHostErrBadInstruction:
        return "D3DERR_EXECUTE_FAILED";
    case kHostErrNoTexture:
        return "D3DERR_TEXTURE_NOT_LOADED";
    case kHostErrNotFound:
        return "Requested item was not found.";
    default:
        break;
    }
    // One static buffer for all unknown codes, so the text lasts only until the next unknown code
    // is looked up.
    static char unknown[64];
    std::snprintf(unknown, sizeof unknown, "Unrecognized error value %lx.",
                  static_cast<unsigned long>(static_cast<uint32_t>(result)));
    return unknown;
}

// Formats into the shared g_message and sends it to the trace; with no sink set, nobody sees it.
void d3d_PrintMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The two bytes held back are for the line end: at most 1021 characters, then two more and the
    // terminator fill the 1024 exactly.
    std::vsnprintf(g_message, sizeof g_message - 2, format, args);
    va_end(args);
    std::strcat(g_message, "\r\n");
    // Passed as an argument, not as the format, so that a percent sign in the message is not
    // interpreted again.
    d3d_Trace("%s", g_message);
}

// Costs next to nothing without a sink, as it returns before formatting. Text beyond 1023
// characters is cut off, and the sink must copy what it wants to keep, because the buffer is
// local.
void d3d_Trace(const char* format, ...)
{
    if (g_trace_sink == nullptr) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_trace_sink(text);
}

// Null turns tracing off.
void d3d_SetTraceSink(D3dTraceSink sink)
{
    g_trace_sink = sink;
}

HostResult d3d_LastResult()
{
    return g_dev.last;
}

// Keeps the pointer only. Set it before the first image without a palette asks for its colours,
// since the default table is built then.
void d3d_SetScreenColorTable(const uint16_t* table)
{
    g_screen_table = table;
}

const uint16_t* d3d_GetScreenColorTable()
{
    return g_screen_table;
}
