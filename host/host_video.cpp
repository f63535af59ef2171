#include "host/host_video.h"

#include "host/host_sys.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
bool g_video_init = false;
bool g_headless = false;
int g_width = 0;
int g_height = 0;
int g_bits = 0;
uint8_t g_palette[768];
uint16_t g_ramp[3][256];
// The palette through the gamma ramp, as the texture's ARGB8888 pixels.
uint32_t g_lut8[256];
// RGB565 through a gamma ramp other than the identity, built when first needed; with the
// identity ramp the channels are widened arithmetically, which vectorises and beats the table.
std::vector<uint32_t> g_lut16;
bool g_lut16_stale = true;
bool g_ramp_identity = true;
// The source pixels of the frame on show, and whether its look (palette, ramp, window) changed
// since: only the part of a frame that differs from the one on show is converted and shown, and
// a frame the same in both is not shown again.
std::vector<uint8_t> g_shown;
bool g_look_changed = true;
// Where the renderer would draw in software (an emulated 3D device or SDL's own software
// renderer), the frames go to the window's own surface instead, scaled here: only the changed part
// of a frame is scaled and sent, where a renderer draws the whole window for every frame. Then
// g_frame holds the frame on show at the mode's size, and the picture's place in the window maps
// each of its columns and rows to the frame's.
int g_surface_choice = -1;
bool g_use_surface = false;
std::vector<uint32_t> g_frame;
SDL_Surface* g_surface = nullptr;
int g_surface_w = 0;
int g_surface_h = 0;
SDL_Rect g_picture{};
std::vector<int> g_map_x;
std::vector<int> g_map_y;
// For each frame column (row), the first picture column (row) that shows it; one more entry
// for the picture's end.
std::vector<int> g_first_x;
std::vector<int> g_first_y;
const bool g_avx2 =
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_supports("avx2") != 0;
#else
    false;
#endif

void identity_ramp()
{
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            g_ramp[c][i] = static_cast<uint16_t>(i * 257);
        }
    }
}

bool ramp_is_identity()
{
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i) {
            if ((g_ramp[c][i] >> 8) != i) {
                return false;
            }
        }
    }
    return true;
}

uint32_t argb(int r, int g, int b)
{
    return 0xFF000000u | (static_cast<uint32_t>(g_ramp[0][r] >> 8) << 16) |
           (static_cast<uint32_t>(g_ramp[1][g] >> 8) << 8) | static_cast<uint32_t>(g_ramp[2][b] >> 8);
}

void rebuild_lut8()
{
    for (int i = 0; i < 256; ++i) {
        g_lut8[i] = argb(g_palette[i * 3], g_palette[i * 3 + 1], g_palette[i * 3 + 2]);
    }
    g_look_changed = true;
}

// RGB565 widened to 8 bits a channel by repeating the top bits, so 31 and 63 become 255.
inline uint32_t widen565(uint32_t p)
{
    const uint32_t r = p >> 11;
    const uint32_t g = (p >> 5) & 63;
    const uint32_t b = p & 31;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

void rebuild_lut16()
{
    g_lut16.resize(65536);
    for (uint32_t p = 0; p < 65536; ++p) {
        const uint32_t wide = widen565(p);
        g_lut16[p] = argb(static_cast<int>((wide >> 16) & 255), static_cast<int>((wide >> 8) & 255),
                          static_cast<int>(wide & 255));
    }
    g_lut16_stale = false;
}

// Row kernels. The restrict pointers let the compiler keep the table and rows apart and
// vectorise; each comes twice, the second built for AVX2 and chosen where the processor has it.
void row8(const uint8_t* __restrict src, uint32_t* __restrict dst, int width, const uint32_t* __restrict lut)
{
    for (int x = 0; x < width; ++x) {
        dst[x] = lut[src[x]];
    }
}

void row16_wide(const uint16_t* __restrict src, uint32_t* __restrict dst, int width)
{
    for (int x = 0; x < width; ++x) {
        dst[x] = widen565(src[x]);
    }
}

void row16_lut(const uint16_t* __restrict src, uint32_t* __restrict dst, int width, const uint32_t* __restrict lut)
{
    for (int x = 0; x < width; ++x) {
        dst[x] = lut[src[x]];
    }
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] void row8_avx2(const uint8_t* __restrict src, uint32_t* __restrict dst, int width,
                                       const uint32_t* __restrict lut)
{
    for (int x = 0; x < width; ++x) {
        dst[x] = lut[src[x]];
    }
}

// Sixteen pixels at a time on 16-bit lanes: each pixel's low half (green and blue) and high
// half (0xFF and red) worked out side by side, then interleaved into the 32-bit pixels.
[[gnu::target("avx2")]] void row16_wide_avx2(const uint16_t* __restrict src, uint32_t* __restrict dst, int width)
{
    const __m256i green_high = _mm256_set1_epi16(static_cast<short>(0xFC00));
    const __m256i green_low = _mm256_set1_epi16(0x0300);
    const __m256i blue_high = _mm256_set1_epi16(0x00F8);
    const __m256i blue_low = _mm256_set1_epi16(0x0007);
    const __m256i alpha = _mm256_set1_epi16(static_cast<short>(0xFF00));
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
        const __m256i g = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(p, 5), green_high),
                                          _mm256_and_si256(_mm256_srli_epi16(p, 1), green_low));
        const __m256i b = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(p, 3), blue_high),
                                          _mm256_and_si256(_mm256_srli_epi16(p, 2), blue_low));
        const __m256i low = _mm256_or_si256(g, b);
        // Red: the top five bits to bits 3-7 (the mask that keeps blue's top bits serves), and
        // again to bits 0-2.
        const __m256i r =
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(p, 8), blue_high), _mm256_srli_epi16(p, 13));
        const __m256i high = _mm256_or_si256(r, alpha);
        // Pixels 0-3 and 8-11, then 4-7 and 12-15.
        const __m256i a = _mm256_unpacklo_epi16(low, high);
        const __m256i c = _mm256_unpackhi_epi16(low, high);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_permute2x128_si256(a, c, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x + 8), _mm256_permute2x128_si256(a, c, 0x31));
    }
    for (; x < width; ++x) {
        dst[x] = widen565(src[x]);
    }
}
#else
void row8_avx2(const uint8_t* src, uint32_t* dst, int width, const uint32_t* lut)
{
    row8(src, dst, width, lut);
}
void row16_wide_avx2(const uint16_t* src, uint32_t* dst, int width)
{
    row16_wide(src, dst, width);
}
#endif

// Converts height rows of 8-bit pixels into ARGB8888 rows out_pitch bytes apart.
void convert8(const uint8_t* pixels, int pitch, uint8_t* out, int out_pitch, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = pixels + static_cast<intptr_t>(y) * pitch;
        uint32_t* dst = reinterpret_cast<uint32_t*>(out + static_cast<intptr_t>(y) * out_pitch);
        if (g_avx2) {
            row8_avx2(src, dst, width, g_lut8);
        } else {
            row8(src, dst, width, g_lut8);
        }
    }
}

// The same for RGB565 rows pitch_pixels apart.
void convert16(const uint16_t* pixels, int pitch_pixels, uint8_t* out, int out_pitch, int width, int height)
{
    if (!g_ramp_identity && g_lut16_stale) {
        rebuild_lut16();
    }
    for (int y = 0; y < height; ++y) {
        const uint16_t* src = pixels + static_cast<intptr_t>(y) * pitch_pixels;
        uint32_t* dst = reinterpret_cast<uint32_t*>(out + static_cast<intptr_t>(y) * out_pitch);
        if (!g_ramp_identity) {
            row16_lut(src, dst, width, g_lut16.data());
        } else if (g_avx2) {
            row16_wide_avx2(src, dst, width);
        } else {
            row16_wide(src, dst, width);
        }
    }
}

bool ensure_video()
{
    if (!g_video_init) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "host_video: %s\n", SDL_GetError());
            return false;
        }
        g_video_init = true;
    }
    return true;
}

// The headless drivers have no screen: nothing shows their window.
bool headless_driver()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

// A flip waits for the vertical retrace, so presents sync with the display where there is one.
// The headless drivers have no retrace to wait for (and must never make a test wait).
uint32_t vsync_flag()
{
    return g_headless ? 0 : SDL_RENDERER_PRESENTVSYNC;
}

// The frame's pixels are written as 0xFFRRGGBB, which reads the same as ARGB8888 and as XRGB8888.
// Where the window itself is XRGB8888 and the renderer takes it, the texture is made in that format:
// a software renderer then copies and scales it to the window with no conversion per pixel.
uint32_t texture_format()
{
    SDL_RendererInfo info;
    if (SDL_GetWindowPixelFormat(g_window) == SDL_PIXELFORMAT_RGB888 && SDL_GetRendererInfo(g_renderer, &info) == 0) {
        for (uint32_t i = 0; i < info.num_texture_formats; ++i) {
            if (info.texture_formats[i] == SDL_PIXELFORMAT_RGB888) {
                return SDL_PIXELFORMAT_RGB888;
            }
        }
    }
    return SDL_PIXELFORMAT_ARGB8888;
}

void release_texture()
{
    if (g_texture != nullptr) {
        SDL_DestroyTexture(g_texture);
        g_texture = nullptr;
    }
}

// The part of a frame that differs from the one on show: columns left .. right - 1, rows top ..
// bottom - 1; empty when right is 0.
struct Change {
    int left;
    int top;
    int right;
    int bottom;
};

// The first and the last byte in which two runs of n bytes known to differ differ.
int first_difference(const uint8_t* a, const uint8_t* b, int n)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            break;
        }
    }
    while (a[i] == b[i]) {
        ++i;
    }
    return i;
}

int last_difference(const uint8_t* a, const uint8_t* b, int n)
{
    int i = n;
    for (; i >= 8; i -= 8) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + i - 8, 8);
        std::memcpy(&y, b + i - 8, 8);
        if (x != y) {
            break;
        }
    }
    do {
        --i;
    } while (a[i] == b[i]);
    return i;
}

// Compares the frame (pixels of pixel_bytes, rows pitch bytes apart) with the one on show and
// makes it the one on show. The whole frame has changed when its look has.
Change take_changes(const uint8_t* pixels, int pitch, int pixel_bytes)
{
    const int row_bytes = g_width * pixel_bytes;
    const size_t size = static_cast<size_t>(row_bytes) * static_cast<size_t>(g_height);
    if (g_look_changed || g_shown.size() != size) {
        g_shown.resize(size);
        for (int y = 0; y < g_height; ++y) {
            std::memcpy(&g_shown[static_cast<size_t>(y) * row_bytes], pixels + static_cast<intptr_t>(y) * pitch,
                        static_cast<size_t>(row_bytes));
        }
        g_look_changed = false;
        return Change{0, 0, g_width, g_height};
    }
    Change c{g_width, g_height, 0, 0};
    for (int y = 0; y < g_height; ++y) {
        uint8_t* shown = &g_shown[static_cast<size_t>(y) * row_bytes];
        const uint8_t* row = pixels + static_cast<intptr_t>(y) * pitch;
        if (std::memcmp(shown, row, static_cast<size_t>(row_bytes)) == 0) {
            continue;
        }
        const int left = first_difference(shown, row, row_bytes) / pixel_bytes;
        const int right = last_difference(shown, row, row_bytes) / pixel_bytes + 1;
        std::memcpy(shown + left * pixel_bytes, row + left * pixel_bytes,
                    static_cast<size_t>(right - left) * pixel_bytes);
        c.left = std::min(c.left, left);
        c.right = std::max(c.right, right);
        c.top = std::min(c.top, y);
        c.bottom = y + 1;
    }
    if (c.right == 0) {
        return Change{0, 0, 0, 0};
    }
    return c;
}

// Draws the texture scaled to the window and shows it. The bars beside a picture of another
// shape are cleared; a picture that fills the window needs no clear. A headless window is never
// seen: the texture keeps the frame (a capture reads it from there) and the scaled copy into a
// window nobody sees is skipped.
int finish_present()
{
    if (g_headless) {
        return 0;
    }
    int out_w = 0;
    int out_h = 0;
    if (SDL_GetRendererOutputSize(g_renderer, &out_w, &out_h) != 0 ||
        static_cast<int64_t>(out_w) * g_height != static_cast<int64_t>(out_h) * g_width) {
        SDL_RenderClear(g_renderer);
    }
    SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
    SDL_RenderPresent(g_renderer);
    return 0;
}

// Whether the renderer draws in software: SDL's own, or a 3D device emulated on the processor.
bool renderer_is_software()
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(g_renderer, &info) != 0) {
        return false;
    }
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        return true;
    }
    if (info.name == nullptr || std::strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    // The renderer's context is current once it is made.
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const char* name = get_string != nullptr ? reinterpret_cast<const char*>(get_string(kGlRenderer)) : nullptr;
    return name != nullptr && (std::strstr(name, "llvmpipe") != nullptr || std::strstr(name, "softpipe") != nullptr ||
                               std::strstr(name, "Software Rasterizer") != nullptr);
}

// Takes the window's own surface for the frames; false where it has none or not of 32-bit RGB.
bool open_window_surface()
{
    // The window's surface is sent to the window system as it is, never through a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const SDL_Surface* s = SDL_GetWindowSurface(g_window);
    if (s == nullptr || s->format->BytesPerPixel != 4 || s->format->Rmask != 0xFF0000u || s->format->Gmask != 0xFF00u ||
        s->format->Bmask != 0xFFu) {
        return false;
    }
    g_surface = nullptr;  // placed by the first frame
    return true;
}

// Places a picture of the mode's size in a window of width x height as the renderer's logical
// size would: scaled to fill one way, centred the other, and maps picture pixels to frame
// pixels by their centres (nearest).
void place_picture(int width, int height)
{
    const double want = static_cast<double>(g_width) / g_height;
    const double real = static_cast<double>(width) / height;
    g_picture = SDL_Rect{0, 0, width, height};
    if (std::fabs(want - real) >= 0.0001) {
        if (want > real) {
            g_picture.h = std::max(1, static_cast<int>(std::floor(g_height * (static_cast<double>(width) / g_width))));
            g_picture.y = (height - g_picture.h) / 2;
        } else {
            g_picture.w = std::max(1, static_cast<int>(std::floor(g_width * (static_cast<double>(height) / g_height))));
            g_picture.x = (width - g_picture.w) / 2;
        }
    }
    const auto map = [](int to, int from, std::vector<int>& forward, std::vector<int>& first) {
        forward.resize(static_cast<size_t>(to));
        first.assign(static_cast<size_t>(from) + 1, to);
        for (int i = to - 1; i >= 0; --i) {
            const int source =
                std::min(from - 1, static_cast<int>((2 * static_cast<int64_t>(i) + 1) * from / (2 * to)));
            forward[static_cast<size_t>(i)] = source;
            first[static_cast<size_t>(source)] = i;
        }
        // A frame pixel no picture pixel shows (a picture smaller than the frame) starts where
        // the next shown one does.
        for (int i = from - 1; i >= 0; --i) {
            first[static_cast<size_t>(i)] = std::min(first[static_cast<size_t>(i)], first[static_cast<size_t>(i) + 1]);
        }
    };
    map(g_picture.w, g_width, g_map_x, g_first_x);
    map(g_picture.h, g_height, g_map_y, g_first_y);
}

// Scales the changed part of g_frame into the window's surface and sends that part to the window.
// A new surface (the window's size changed) or a whole new frame sends the whole window.
int show_on_surface(Change c)
{
    SDL_Surface* s = SDL_GetWindowSurface(g_window);
    if (s == nullptr) {
        return -1;
    }
    bool whole = c.left == 0 && c.top == 0 && c.right == g_width && c.bottom == g_height;
    if (s != g_surface || s->w != g_surface_w || s->h != g_surface_h) {
        g_surface = s;
        g_surface_w = s->w;
        g_surface_h = s->h;
        place_picture(s->w, s->h);
        SDL_FillRect(s, nullptr, 0);
        c = Change{0, 0, g_width, g_height};
        whole = true;
    }
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) {
        return -1;
    }
    const int x0 = g_first_x[static_cast<size_t>(c.left)];
    const int x1 = g_first_x[static_cast<size_t>(c.right)];
    const int y0 = g_first_y[static_cast<size_t>(c.top)];
    const int y1 = g_first_y[static_cast<size_t>(c.bottom)];
    const int* map_x = g_map_x.data();
    uint8_t* base = static_cast<uint8_t*>(s->pixels) + static_cast<intptr_t>(g_picture.y) * s->pitch +
                    static_cast<intptr_t>(g_picture.x) * 4;
    for (int y = y0; y < y1; ++y) {
        const int source = g_map_y[static_cast<size_t>(y)];
        uint32_t* out = reinterpret_cast<uint32_t*>(base + static_cast<intptr_t>(y) * s->pitch);
        if (y > y0 && g_map_y[static_cast<size_t>(y) - 1] == source) {
            std::memcpy(out + x0,
                        reinterpret_cast<const uint32_t*>(base + static_cast<intptr_t>(y - 1) * s->pitch) + x0,
                        static_cast<size_t>(x1 - x0) * 4);
            continue;
        }
        const uint32_t* in = g_frame.data() + static_cast<size_t>(source) * g_width;
        for (int x = x0; x < x1; ++x) {
            out[x] = in[map_x[x]];
        }
    }
    if (SDL_MUSTLOCK(s)) {
        SDL_UnlockSurface(s);
    }
    const SDL_Rect sent =
        whole ? SDL_Rect{0, 0, s->w, s->h} : SDL_Rect{g_picture.x + x0, g_picture.y + y0, x1 - x0, y1 - y0};
    if (sent.w <= 0 || sent.h <= 0) {
        return 0;
    }
    return SDL_UpdateWindowSurfaceRects(g_window, &sent, 1) == 0 ? 0 : -1;
}

// Where the changed part is converted to: the surface path's frame, or the locked part of the
// texture; false when the texture cannot be locked.
bool begin_change(const Change& c, uint8_t** target, int* target_pitch)
{
    if (g_use_surface) {
        *target = reinterpret_cast<uint8_t*>(g_frame.data() + static_cast<size_t>(c.top) * g_width + c.left);
        *target_pitch = g_width * 4;
        return true;
    }
    const SDL_Rect rect{c.left, c.top, c.right - c.left, c.bottom - c.top};
    void* pixels = nullptr;
    if (SDL_LockTexture(g_texture, &rect, &pixels, target_pitch) != 0) {
        return false;
    }
    *target = static_cast<uint8_t*>(pixels);
    return true;
}

int end_change(const Change& c)
{
    if (g_use_surface) {
        return show_on_surface(c);
    }
    SDL_UnlockTexture(g_texture);
    return finish_present();
}

bool presentable(int bits)
{
    return g_bits == bits && (g_use_surface ? !g_frame.empty() : g_texture != nullptr);
}

struct RampInit {
    RampInit() { identity_ramp(); }
} g_ramp_init;

}  // namespace

int host_video_create_window(const char* title)
{
    if (g_window != nullptr) {
        return 0;
    }
    if (!ensure_video()) {
        return -1;
    }
    int w = 640;
    int h = 480;
    host_video_desktop_size(&w, &h);
    g_window =
        SDL_CreateWindow(title != nullptr ? title : "", 0, 0, w, h, SDL_WINDOW_SHOWN | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (g_window == nullptr) {
        std::fprintf(stderr, "host_video_create_window: %s\n", SDL_GetError());
        return -1;
    }
    g_headless = headless_driver();
    // A headless window is shown through the renderer, which keeps the frame and draws nothing.
    bool surface = g_surface_choice == 1;
    const uint32_t vsync = vsync_flag();
    if (g_surface_choice != 1) {
        g_renderer = SDL_CreateRenderer(g_window, -1, vsync);
        if (g_renderer == nullptr) {
            g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE | vsync);
        }
        if (g_renderer == nullptr && vsync != 0) {
            g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (g_renderer != nullptr && g_surface_choice == -1 && !g_headless && renderer_is_software()) {
            SDL_DestroyRenderer(g_renderer);
            g_renderer = nullptr;
            surface = true;
        }
    }
    g_use_surface = surface && open_window_surface();
    if (surface && !g_use_surface && g_renderer == nullptr) {
        g_renderer = SDL_CreateRenderer(g_window, -1, vsync);
    }
    if (!g_use_surface && g_renderer == nullptr) {
        std::fprintf(stderr, "host_video_create_window: %s\n", SDL_GetError());
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        return -1;
    }
    if (g_renderer != nullptr) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
    }
    return 0;
}

void host_video_use_window_surface(int choice)
{
    g_surface_choice = choice < 0 ? -1 : (choice != 0 ? 1 : 0);
}

int host_video_capture_window(uint32_t* out, int width, int height)
{
    if (!g_use_surface || g_surface == nullptr || out == nullptr || width != g_surface_w || height != g_surface_h) {
        return -1;
    }
    if (SDL_MUSTLOCK(g_surface) && SDL_LockSurface(g_surface) != 0) {
        return -1;
    }
    for (int y = 0; y < height; ++y) {
        std::memcpy(out + static_cast<size_t>(y) * width,
                    static_cast<const uint8_t*>(g_surface->pixels) + static_cast<intptr_t>(y) * g_surface->pitch,
                    static_cast<size_t>(width) * 4);
    }
    if (SDL_MUSTLOCK(g_surface)) {
        SDL_UnlockSurface(g_surface);
    }
    return 0;
}

int host_video_open(int width, int height, int bits)
{
    if (width <= 0 || height <= 0 || (bits != 8 && bits != 16)) {
        return -1;
    }
    if (host_video_create_window(nullptr) != 0) {
        return -1;
    }
    release_texture();
    if (g_use_surface) {
        g_frame.assign(static_cast<size_t>(width) * height, 0xFF000000u);
        g_surface = nullptr;  // placed again for the mode by the first frame
    } else {
        g_texture = SDL_CreateTexture(g_renderer, texture_format(), SDL_TEXTUREACCESS_STREAMING, width, height);
        if (g_texture == nullptr) {
            std::fprintf(stderr, "host_video_open: %s\n", SDL_GetError());
            return -1;
        }
        // The frame is opaque: copied, never blended.
        SDL_SetTextureBlendMode(g_texture, SDL_BLENDMODE_NONE);
        SDL_RenderSetLogicalSize(g_renderer, width, height);
    }
    g_width = width;
    g_height = height;
    g_bits = bits;
    g_look_changed = true;
    return 0;
}

void host_video_close()
{
    release_texture();
    if (g_renderer != nullptr) {
        SDL_DestroyRenderer(g_renderer);
        g_renderer = nullptr;
    }
    if (g_window != nullptr) {
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
    }
    if (g_video_init) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g_video_init = false;
    }
    g_use_surface = false;
    g_surface = nullptr;
    g_frame.clear();
    g_width = g_height = g_bits = 0;
}

void host_video_show_again()
{
    g_look_changed = true;
}

int host_video_has_window()
{
    return g_window != nullptr ? 1 : 0;
}

void host_video_set_title(const char* title)
{
    if (g_window != nullptr && title != nullptr) {
        SDL_SetWindowTitle(g_window, title);
    }
}

void host_video_desktop_size(int* width, int* height)
{
    SDL_DisplayMode mode;
    if (ensure_video() && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        *width = mode.w;
        *height = mode.h;
    }
}

void host_video_set_palette(const uint8_t* rgb, int first, int count)
{
    if (rgb == nullptr || first < 0 || count <= 0 || first + count > 256) {
        return;
    }
    std::memcpy(g_palette + first * 3, rgb, static_cast<size_t>(count) * 3);
    for (int i = first; i < first + count; ++i) {
        g_lut8[i] = argb(g_palette[i * 3], g_palette[i * 3 + 1], g_palette[i * 3 + 2]);
    }
}

void host_video_set_gamma_ramp(const uint16_t* red, const uint16_t* green, const uint16_t* blue)
{
    if (red == nullptr || green == nullptr || blue == nullptr) {
        identity_ramp();
    } else {
        std::memcpy(g_ramp[0], red, sizeof g_ramp[0]);
        std::memcpy(g_ramp[1], green, sizeof g_ramp[1]);
        std::memcpy(g_ramp[2], blue, sizeof g_ramp[2]);
    }
    rebuild_lut8();
    g_ramp_identity = ramp_is_identity();
    g_lut16_stale = true;
    g_look_changed = true;
}

void host_video_convert8(const uint8_t* pixels, int pitch, uint32_t* out, int width, int height)
{
    convert8(pixels, pitch, reinterpret_cast<uint8_t*>(out), width * 4, width, height);
}

void host_video_convert16(const uint16_t* pixels, int pitch_pixels, uint32_t* out, int width, int height)
{
    convert16(pixels, pitch_pixels, reinterpret_cast<uint8_t*>(out), width * 4, width, height);
}

// The changed part is converted straight into the texture's memory or the surface path's frame:
// no copy of the frame between.
int host_video_present8(const uint8_t* pixels, int pitch)
{
    if (!presentable(8) || pixels == nullptr) {
        return -1;
    }
    const Change c = take_changes(pixels, pitch, 1);
    if (c.right == 0) {
        return 0;
    }
    uint8_t* target = nullptr;
    int target_pitch = 0;
    if (!begin_change(c, &target, &target_pitch)) {
        return -1;
    }
    convert8(pixels + static_cast<intptr_t>(c.top) * pitch + c.left, pitch, target, target_pitch, c.right - c.left,
             c.bottom - c.top);
    return end_change(c);
}

namespace {

// A frame's conversion, by bands of its rows.
struct Convert16Frame {
    const uint16_t* pixels;
    int pitch_pixels;
    uint8_t* out;
    int out_pitch;
    int width;
};

void convert16_rows(void* context, int first, int last)
{
    const auto* c = static_cast<const Convert16Frame*>(context);
    convert16(c->pixels + static_cast<intptr_t>(first) * c->pitch_pixels, c->pitch_pixels,
              c->out + static_cast<intptr_t>(first) * c->out_pitch, c->out_pitch, c->width, last - first);
}

// Fewer pixels than this are converted on the calling thread alone.
constexpr int kSplitPixels = 128 * 1024;

}  // namespace

int host_video_present16(const uint16_t* pixels, int pitch_pixels)
{
    if (!presentable(16) || pixels == nullptr) {
        return -1;
    }
    const Change c = take_changes(reinterpret_cast<const uint8_t*>(pixels), pitch_pixels * 2, 2);
    if (c.right == 0) {
        return 0;
    }
    uint8_t* target = nullptr;
    int target_pitch = 0;
    if (!begin_change(c, &target, &target_pitch)) {
        return -1;
    }
    // The table a ramp needs is made before the bands read it.
    if (!g_ramp_identity && g_lut16_stale) {
        rebuild_lut16();
    }
    const int width = c.right - c.left;
    const int height = c.bottom - c.top;
    Convert16Frame frame{pixels + static_cast<intptr_t>(c.top) * pitch_pixels + c.left, pitch_pixels, target,
                         target_pitch, width};
    host_workers_rows(height, static_cast<int64_t>(width) * height, kSplitPixels, &convert16_rows, &frame);
    return end_change(c);
}

int host_video_capture(uint32_t* out)
{
    if (g_use_surface && !g_frame.empty() && out != nullptr) {
        std::memcpy(out, g_frame.data(), g_frame.size() * 4);
        return 0;
    }
    if (g_texture == nullptr || out == nullptr) {
        return -1;
    }
    // The texture still holds the last frame: it is drawn once more, unscaled, into a target of
    // the mode's size and read back from there, so the window's size and shape do not matter.
    SDL_Texture* target =
        SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, g_width, g_height);
    if (target == nullptr) {
        std::fprintf(stderr, "host_video_capture: %s\n", SDL_GetError());
        return -1;
    }
    int result = -1;
    if (SDL_SetRenderTarget(g_renderer, target) == 0) {
        if (SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr) == 0 &&
            SDL_RenderReadPixels(g_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out, g_width * 4) == 0) {
            result = 0;
        }
        SDL_SetRenderTarget(g_renderer, nullptr);
    }
    if (result != 0) {
        std::fprintf(stderr, "host_video_capture: %s\n", SDL_GetError());
    }
    SDL_DestroyTexture(target);
    return result;
}
