#include "host/host_video.h"

#include "host/host_sys.h"

#include <SDL.h>

#include <algorithm>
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
// since: a frame the same in both is not converted and shown again.
std::vector<uint8_t> g_shown;
bool g_look_changed = true;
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
        const __m256i r = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(p, 8), blue_high), _mm256_srli_epi16(p, 13));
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

// Draws the texture scaled to the window and shows it. The bars beside a picture of another
// shape are cleared; a picture that fills the window needs no clear. A headless window is never
// seen: the texture keeps the frame (a capture reads it from there) and the scaled copy into a
// window nobody sees is skipped.
// Whether the frame (rows of row_bytes, pitch bytes apart) is the one on show; when not, it
// becomes the one on show.
bool same_as_shown(const uint8_t* pixels, int pitch, int row_bytes)
{
    const size_t size = static_cast<size_t>(row_bytes) * static_cast<size_t>(g_height);
    bool same = !g_look_changed && g_shown.size() == size;
    if (same) {
        for (int y = 0; y < g_height && same; ++y) {
            same = std::memcmp(&g_shown[static_cast<size_t>(y) * row_bytes], pixels + static_cast<intptr_t>(y) * pitch,
                               static_cast<size_t>(row_bytes)) == 0;
        }
    }
    if (same) {
        return true;
    }
    g_shown.resize(size);
    for (int y = 0; y < g_height; ++y) {
        std::memcpy(&g_shown[static_cast<size_t>(y) * row_bytes], pixels + static_cast<intptr_t>(y) * pitch,
                    static_cast<size_t>(row_bytes));
    }
    g_look_changed = false;
    return false;
}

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
    const uint32_t vsync = vsync_flag();
    g_renderer = SDL_CreateRenderer(g_window, -1, vsync);
    if (g_renderer == nullptr) {
        g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE | vsync);
    }
    if (g_renderer == nullptr && vsync != 0) {
        g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (g_renderer == nullptr) {
        std::fprintf(stderr, "host_video_create_window: %s\n", SDL_GetError());
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
        return -1;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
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
    g_texture = SDL_CreateTexture(g_renderer, texture_format(), SDL_TEXTUREACCESS_STREAMING, width, height);
    if (g_texture == nullptr) {
        std::fprintf(stderr, "host_video_open: %s\n", SDL_GetError());
        return -1;
    }
    // The frame is opaque: copied, never blended.
    SDL_SetTextureBlendMode(g_texture, SDL_BLENDMODE_NONE);
    SDL_RenderSetLogicalSize(g_renderer, width, height);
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

// The pixels are converted straight into the texture's memory: no copy of the frame between.
int host_video_present8(const uint8_t* pixels, int pitch)
{
    if (g_texture == nullptr || g_bits != 8 || pixels == nullptr) {
        return -1;
    }
    if (same_as_shown(pixels, pitch, g_width)) {
        return 0;
    }
    void* target = nullptr;
    int target_pitch = 0;
    if (SDL_LockTexture(g_texture, nullptr, &target, &target_pitch) != 0) {
        return -1;
    }
    convert8(pixels, pitch, static_cast<uint8_t*>(target), target_pitch, g_width, g_height);
    SDL_UnlockTexture(g_texture);
    return finish_present();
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
    if (g_texture == nullptr || g_bits != 16 || pixels == nullptr) {
        return -1;
    }
    if (same_as_shown(reinterpret_cast<const uint8_t*>(pixels), pitch_pixels * 2, g_width * 2)) {
        return 0;
    }
    void* target = nullptr;
    int target_pitch = 0;
    if (SDL_LockTexture(g_texture, nullptr, &target, &target_pitch) != 0) {
        return -1;
    }
    // The table a ramp needs is made before the bands read it.
    if (!g_ramp_identity && g_lut16_stale) {
        rebuild_lut16();
    }
    Convert16Frame c{pixels, pitch_pixels, static_cast<uint8_t*>(target), target_pitch, g_width};
    host_workers_rows(g_height, static_cast<int64_t>(g_width) * g_height, kSplitPixels, &convert16_rows, &c);
    SDL_UnlockTexture(g_texture);
    return finish_present();
}

int host_video_capture(uint32_t* out)
{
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
