/*
 * Keeps animated picture sprites and draws them as rectangles facing the camera. spriteDraw steps
 * the animation where its flag asks for that, projects and clips the current frame, and fills the
 * shared g_context. The sprite's renderer then draws from that context in one of three ways: into
 * the 8-bit viewport buffer, into the locked 16-bit back buffer, or as a Direct3D quad. The screen
 * getters read the same context, so they describe the latest spriteDraw and must be called before
 * the next one. This state is plain globals without a lock.
 */
#include "engine/sprite.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "engine/clip.h"
#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/viewport.h"
#include "zwk/color.h"

namespace {

constexpr uint32_t kFirstFrameId = 0x40000000;

uint32_t g_nextFrameId = kFirstFrameId;  // process-wide: ids stay unique across restarts
bool g_queueMode = false;
int g_dither = 1;
int32_t g_tint[3] = {63, 63, 63};
SpriteQueueFn g_queue = nullptr;
SpriteDrawContext g_context = {};

// Offsets in 16.16 fractions of a texel: the sixteen multiples of 0x1000 from 0 to 0xF000, each
// used once.
constexpr int32_t kDither[4][4] = {
    {0x0000, 0x8000, 0x2000, 0xA000},
    {0xC000, 0x4000, 0xE000, 0x6000},
    {0x3000, 0xB000, 0x1000, 0x9000},
    {0xF000, 0x7000, 0xD000, 0x5000},
};

const SpriteFrame* currentFrame(const SpriteAnim* s)
{
    // An ended animation rests at frameCount, so it has no current frame, just like an empty
    // sprite or an index out of range. Callers must handle null.
    if (s == nullptr || s->frames == nullptr || s->currentFrame < 0 || s->currentFrame >= s->frameCount) {
        return nullptr;
    }
    return &s->frames[s->currentFrame];
}

void addFrame(SpriteAnim* s, void* image, int32_t width, int32_t height, float scale, int32_t bytes)
{
    if (s == nullptr) {
        return;
    }
    const int32_t count = s->frameCount + 1;
    if (count > s->capacity || s->frames == nullptr) {
        // Past the reserved capacity the array grows by one frame at a time, so reserve the
        // expected count in spriteNew. Growing may move the array, which makes earlier SpriteFrame
        // pointers invalid.
        const int32_t capacity = std::max(count, s->capacity);
        auto* grown =
            static_cast<SpriteFrame*>(std::realloc(s->frames, sizeof(SpriteFrame) * static_cast<size_t>(capacity)));
        // A failed realloc leaves the old block alone: the sprite keeps its frames and does not
        // take the new image.
        if (grown == nullptr) {
            engineMessage("spriteAddFrame: out of memory\n");
            return;
        }
        s->frames = grown;
        s->capacity = capacity;
    }
    SpriteFrame& f = s->frames[s->frameCount];
    f.image = image;
    f.width = width;
    f.height = height;
    f.scale = scale;
    f.id = g_nextFrameId;
    // Steps of 256 leave the low byte free for the glow colour that quad puts there. The first
    // frame gets 0x40000000, the second 0x40000100, and the second drawn with glow colour 5 uses
    // 0x40000105.
    g_nextFrameId += 256;
    const EngineImageKindFn imageKind = engineImports().imageKind;
    // The kind is noted when the frame is added, because Texels needs it later to decode 16-bit
    // texels.
    f.kind = imageKind != nullptr ? imageKind() : 0;
    f.texelBytes = bytes;
    s->frameCount = count;
}

void releaseColour(SpriteAnim* s)
{
    // colourIndex must still be the index the table was fetched with, so release before changing
    // it.
    if (s->colourTable != nullptr) {
        color_release_remap_table(s->colourIndex);
        s->colourTable = nullptr;
    }
}

void freeSprite(SpriteAnim* s, bool images)
{
    if (s == nullptr) {
        return;
    }
    // Images are freed with std::free, so they must come from the malloc family. Pass false when
    // another sprite uses the same images, as after spriteClone, or they would be freed twice.
    if (images && s->frames != nullptr) {
        for (int32_t i = 0; i < s->frameCount; ++i) {
            std::free(s->frames[i].image);
        }
    }
    std::free(s->frames);
    releaseColour(s);
    std::free(s);
}

// Steps by elapsed engine time; 1 when the animation has ended.
int step(SpriteAnim* s)
{
    const uint32_t now = engineGetTime();
    int64_t n = 1;
    // -1 means that no step has been taken yet: the first call moves on by one frame at once.
    if (s->lastTime != -1) {
        const int64_t ticks = std::max<int32_t>(engineGetTicksPerSecond(), 1);
        // Unsigned subtraction still gives the right interval after the clock wraps past 2^32.
        const uint32_t elapsed = now - static_cast<uint32_t>(s->lastTime);
        // At 15 frames per second and 1000 ticks per second, 50 ticks give 750 / 1000 = 0 steps
        // and 70 ticks give 1050 / 1000 = 1. A frame rate of 0 or less stops the animation after
        // its first step.
        n = static_cast<int64_t>(elapsed) * s->frameRate / ticks;
        if (n <= 0) {
            return 0;  // short intervals add up
        }
    }
    // Stored just when a step is taken. Had the early return above stored it too, frequent calls
    // would keep restarting the interval and no frame would ever advance.
    s->lastTime = static_cast<int32_t>(now);
    if ((s->flags & kSpriteCallback) != 0) {
        // The callback runs once for each frame that is due, and a non-zero result ends the
        // animation at once. In this mode currentFrame is not changed here.
        for (int64_t i = 0; i < n; ++i) {
            if (s->callback != nullptr && s->callback(s, s->callbackData) != 0) {
                return 1;
            }
        }
        return 0;
    }
    // spriteSetFrame accepts any index, so a negative one counts as 0. With 8 frames, frame 6 and
    // 3 steps, next is 9: a looping sprite goes to frame 1, another one ends at 8.
    const int64_t next = static_cast<int64_t>(std::max(s->currentFrame, 0)) + n;
    if (next < s->frameCount) {
        s->currentFrame = static_cast<int32_t>(next);
        return 0;
    }
    if ((s->flags & kSpriteLoop) != 0) {
        s->currentFrame = s->frameCount > 0 ? static_cast<int32_t>(next % s->frameCount) : 0;
        return 0;
    }
    // Ended: the current frame rests one past the last, which no draw reads.
    s->currentFrame = s->frameCount;
    return 1;
}

int32_t clampToInt(double v)
{
    // Converting a double outside the int32_t range is undefined in C++, so such values saturate
    // first.
    if (v >= 2147483647.0) {
        return INT32_MAX;
    }
    if (v <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(v);
}

// A picture's depth for a camera-space z is kDepthFarthest - kDepthScale / z.
constexpr double kDepthFarthest = 32767.0;
// This is 32767 * 128, which puts z = 128 at depth 0. At z = 256 the depth is 32767 - 16383.5 =
// 16383.5.
constexpr double kDepthScale = 4194176.0;

// A point in the camera space of the camera (its parent's frame first, as a ship carries it).
Vec3 toCameraSpace(const Object3D* camera, const Vec3& world)
{
    Vec3 p = world;
    // One parent level is undone; a parent of the parent is not looked at. The camera's own
    // position is relative to its parent, so this has to come before the subtraction of
    // camera->position.
    if (camera->parent != nullptr) {
        Vec3 rel = p;
        vecSubtract(rel, camera->parent->position);
        matTransformTransposed(p, camera->parent->orientation, rel);
    }
    vecSubtract(p, camera->position);
    Vec3 out{};
    // The transpose of a rotation matrix is its inverse, so this turns parent-frame axes into
    // camera axes.
    matTransformTransposed(out, camera->orientation, p);
    return out;
}

// The engine's projection of a camera-space point with positive z: 16.16 screen x and y and the
// 16.16 depth (z = 128 at 0, infinity at 32767).
void project(const Vec3& c, int32_t out[3])
{
    const ViewportProjection& p = viewportProjection();
    // The caller must have ruled out z = 0; spriteDraw does so before it projects.
    const double m = 1.0 / static_cast<double>(c.z);
    out[0] = clampToInt((c.x * m * p.scale_x + p.centre_x) * 65536.0);
    out[1] = clampToInt((c.y * m * p.scale_y + p.centre_y) * 65536.0);
    out[2] = clampToInt(65536.0 * (kDepthFarthest - kDepthScale * m));
}

// Texel source of a draw: 8-bit frames give their bytes; 16-bit frames are decoded by kind.
struct Texels {
    const SpriteDrawContext* c;
    int32_t rs, rm, gs, gm, bs, bm, as, am;

    explicit Texels(const SpriteDrawContext* context) : c(context)
    {
        // 8-bit frames keep zeros here, as their texels are used as plain numbers.
        rs = rm = gs = gm = bs = bm = as = am = 0;
        if (c->texelBytes == 2) {
            d3d_GetPixelFormat(c->frameKind, &rs, &rm, &gs, &gm, &bs, &bm, &as, &am);
            if (rm == 0) {
                // No render device (the 8-bit modes): the texels keep the layout of the device
                // they were made for, the standard one of their kind.
                const int32_t k = std::clamp(c->frameKind, 0, 4);
                // Each row holds shift and maximum for red, green, blue and alpha. Row 0 is 5-6-5
                // without alpha, row 1 has one alpha bit and 5 bits per colour, and the others
                // have 4 bits for each channel.
                constexpr int32_t kLayouts[5][8] = {
                    {11, 31, 5, 63, 0, 31, 0, 0},  {10, 31, 5, 31, 0, 31, 15, 1}, {8, 15, 4, 15, 0, 15, 12, 15},
                    {8, 15, 4, 15, 0, 15, 12, 15}, {8, 15, 4, 15, 0, 15, 12, 15},
                };
                const int32_t* l = kLayouts[k];
                rs = l[0];
                rm = l[1];
                gs = l[2];
                gm = l[3];
                bs = l[4];
                bm = l[5];
                as = l[6];
                am = l[7];
            }
        }
    }
    uint32_t raw(int32_t tx, int32_t ty) const
    {
        // Coordinates outside the frame read the nearest edge texel instead of memory beyond the
        // image.
        tx = std::clamp(tx, 0, c->frameWidth - 1);
        ty = std::clamp(ty, 0, c->frameHeight - 1);
        const size_t at = static_cast<size_t>(ty) * static_cast<size_t>(c->frameWidth) + static_cast<size_t>(tx);
        if (c->texelBytes == 2) {
            return static_cast<const uint16_t*>(c->image)[at];
        }
        return static_cast<const uint8_t*>(c->image)[at];
    }
    static int32_t part(uint32_t t, int32_t shift, int32_t max)
    {
        // The maximum also serves as the bit mask, so it must be of the form 2^n - 1. A 5-bit
        // value of 16 becomes 16 * 255 / 31 = 131; a channel the format lacks gives 0 and avoids
        // dividing by zero.
        return max > 0 ? static_cast<int32_t>((t >> shift) & static_cast<uint32_t>(max)) * 255 / max : 0;
    }
    bool transparent(uint32_t t) const
    {
        // With an alpha channel the alpha decides, so opaque black is drawn. Without one, the
        // texel value 0 is the transparent one.
        if (c->texelBytes == 2 && am > 0) {
            return ((t >> as) & static_cast<uint32_t>(am)) == 0;
        }
        return t == 0;
    }
    // Palette index of a texel (0 = transparent).
    uint32_t index(uint32_t t) const
    {
        if (c->texelBytes != 2) {
            return t;
        }
        if (transparent(t)) {
            return 0;
        }
        const int32_t r = part(t, rs, rm);
        const int32_t g = part(t, gs, gm);
        const int32_t b = part(t, bs, bm);
        // The channels drop from 8 to 5 bits to form the index of the 15-bit colour lookup.
        const uint8_t i = color_index_of_rgb555(static_cast<uint32_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)));
        // Callers skip index 0 as transparent, so an opaque texel whose nearest entry is 0 is
        // moved to 1.
        return i != 0 ? i : 1;
    }
    // Glow level 0..15 of a texel: its alpha, or its brightness without alpha.
    uint32_t level(uint32_t t) const
    {
        if (c->texelBytes != 2) {
            // In an 8-bit frame the texel is itself the glow level, and larger values count as 15.
            return std::min<uint32_t>(t, 15);
        }
        if (am > 0) {
            return static_cast<uint32_t>(part(t, as, am) * 15 / 255);
        }
        // The strongest channel counts as brightness: a scaled value of 131 gives 131 * 15 / 255 =
        // 7.
        return static_cast<uint32_t>(std::max({part(t, rs, rm), part(t, gs, gm), part(t, bs, bm)}) * 15 / 255);
    }
};

// Calls visit(x, y, texel) for every pixel of the context's rectangle, x and y relative to the
// viewport. With dither, texel positions are offset by the ordered-dither table.
template <typename Visit>
void walk(const SpriteDrawContext* c, const Texels& texels, bool dither, Visit visit)
{
    // 64-bit positions keep the products of pixel number and step from overflowing.
    int64_t u = c->u;
    int64_t v = c->v;
    int64_t du = c->du;
    int64_t dv = c->dv;
    if (dither && c->fullWidth > 0 && c->fullHeight > 0) {
        // The step is shortened so that the last pixel plus the largest offset, 0xF000, stays
        // inside the frame. For 64 texels over 128 pixels it is (4194304 - 61440) / 128 = 32288;
        // pixel 127 with the full offset reaches 4162016, which is still texel 63.
        du = (static_cast<int64_t>(c->frameWidth) * 65536 - 0xF000) / c->fullWidth;
        dv = (static_cast<int64_t>(c->frameHeight) * 65536 - 0xF000) / c->fullHeight;
        // The start in the context was worked out with the undithered step, so it is found again
        // from the number of columns cut off at the left.
        u = du * (c->left - c->fullLeft);
        v = dv * (c->top - c->fullTop);
    }
    for (int32_t i = 0; i < c->height; ++i) {
        const int32_t y = c->top + i;
        const int64_t rowV = v + static_cast<int64_t>(i) * dv;
        const int32_t* offsets = kDither[y & 3];
        for (int32_t k = 0; k < c->width; ++k) {
            // The same offset moves both texel coordinates, so the sample point shifts along the
            // diagonal.
            const int64_t d = dither ? offsets[k & 3] : 0;
            const auto tx = static_cast<int32_t>((u + k * du + d) >> 16);
            const auto ty = static_cast<int32_t>((rowV + d) >> 16);
            visit(c->left + k, y, texels.raw(tx, ty));
        }
    }
}

// ---- 8-bit software -------------------------------------------------------------------------

// The fog remap for the sprite's distance, or null where the viewport has no fog.
const uint8_t* fogRemapFor(const Viewport* vp, const SpriteDrawContext* c)
{
    if (vp->fog_colour == 0) {
        return nullptr;
    }
    // The blend for this distance must be set before the table is fetched. A sprite has one z, so
    // one table serves all its pixels.
    viewportFogBlend(c->camera[2]);
    return viewportFogRemap();
}

// Tests a texel against the viewport's depth buffer and takes its place there; false where
// something nearer is already drawn. Without a depth buffer, or outside it, every texel passes.
bool takeDepth(const Viewport* vp, uint32_t** depthRows, int32_t x, int32_t y, uint32_t depth)
{
    // Only the upper bounds need a test, because spriteClipRect has already made left and top at
    // least 0.
    if (depthRows != nullptr && y < vp->depth_height && x < vp->depth_width) {
        if (depth >= depthRows[y][x]) {
            return false;
        }
        depthRows[y][x] = depth;
    }
    return true;
}

void plain8(const SpriteDrawContext* c, uint8_t* buffer, int32_t pitch)
{
    const Viewport* vp = viewportGetCurrent();
    uint32_t** depthRows = viewportGetDepthRows();
    if (vp == nullptr || buffer == nullptr) {
        return;
    }
    const uint8_t* fog = fogRemapFor(vp, c);
    const Texels texels(c);
    const auto depth = static_cast<uint32_t>(c->depth);
    walk(c, texels, g_dither != 0, [&](int32_t x, int32_t y, uint32_t t) {
        const uint32_t index = texels.index(t);
        // Transparent texels leave before the depth test; otherwise the empty parts of a picture
        // would enter the depth buffer and hide things behind them.
        if (index == 0) {
            return;
        }
        if (!takeDepth(vp, depthRows, x, y, depth)) {
            return;
        }
        // Fog maps one palette index to another, so it is applied last, to the final index.
        buffer[static_cast<ptrdiff_t>(y) * pitch + x] = fog != nullptr ? fog[index] : static_cast<uint8_t>(index);
    });
}

void glow8(const SpriteDrawContext* c, uint8_t* buffer, int32_t pitch)
{
    const Viewport* vp = viewportGetCurrent();
    uint32_t** depthRows = viewportGetDepthRows();
    if (vp == nullptr || buffer == nullptr || c->colourTable == nullptr) {
        return;
    }
    const uint8_t* fog = fogRemapFor(vp, c);
    const Texels texels(c);
    const auto depth = static_cast<uint32_t>(c->depth);
    walk(c, texels, false, [&](int32_t x, int32_t y, uint32_t t) {
        const uint32_t level = texels.level(t);
        // Level 0 changes neither colour nor depth.
        if (level == 0) {
            return;
        }
        if (!takeDepth(vp, depthRows, x, y, depth)) {
            return;
        }
        uint8_t& pixel = buffer[static_cast<ptrdiff_t>(y) * pitch + x];
        // The table has a row of 256 entries for each glow level, indexed by the pixel already on
        // screen. The result depends on what was drawn before, so backgrounds must come first.
        const uint8_t mixed = c->colourTable[level * 256 + pixel];
        pixel = fog != nullptr ? fog[mixed] : mixed;
    });
}

// ---- 16-bit software into the locked back buffer ---------------------------------------------

struct ScreenFormat {
    int32_t shift[3];
    int32_t max[3];

    ScreenFormat()
    {
        int32_t as = 0;
        int32_t am = 0;
        // The alpha layout is fetched because the call returns it, and is then dropped: the screen
        // pixels built here carry colour alone.
        d3d_GetPixelFormat(-1, &shift[0], &max[0], &shift[1], &max[1], &shift[2], &max[2], &as, &am);
    }
    int32_t component(uint32_t p, int i) const { return Texels::part(p, shift[i], max[i]); }
    uint16_t pack(const int32_t rgb[3]) const
    {
        uint32_t p = 0;
        for (int i = 0; i < 3; ++i) {
            // Clamping first keeps each channel within its own bits. The division rounds down: 131
            // in a 5-bit channel gives 131 * 31 / 255 = 15.
            p |= static_cast<uint32_t>(std::clamp(rgb[i], 0, 255) * max[i] / 255) << shift[i];
        }
        return static_cast<uint16_t>(p);
    }
};

// Locks colour and depth, else colour only; 0 when neither lock is had.
int lock16(bool* withDepth)
{
    // A lock that succeeds but has no depth surface is treated like a failure and falls through to
    // the colour-only attempt.
    if (d3d_LockBuffer(1) != 0 && g_lockedBuffer.depth != nullptr) {
        *withDepth = true;
        return 1;
    }
    // Gives back the lock taken without depth before asking for colour alone, so that one
    // d3d_UnlockBuffer in soft16 balances the count.
    if (g_lockedBuffer.nesting > 0) {
        d3d_UnlockBuffer();
    }
    *withDepth = false;
    return d3d_LockBuffer(0) != 0 ? 1 : 0;
}

template <typename Pixel>
void soft16(const SpriteDrawContext* c, bool dither, Pixel pixel)
{
    // The pixel function gets the texel and the screen pixel below it, and returns false to leave
    // that pixel alone. It must not leave the buffer locked a second time, as there is a single
    // unlock at the end.
    const Viewport* vp = viewportGetCurrent();
    if (vp == nullptr) {
        return;
    }
    bool withDepth = false;
    if (lock16(&withDepth) == 0) {
        return;
    }
    const LockedBuffer& lb = g_lockedBuffer;
    // The engine's 16.16 depth becomes a device depth and then a 16-bit one. A device depth of 1.0
    // gives 65534, which still passes the strict test against a buffer value of 65535.
    const float deviceDepth = polyDeviceDepth(static_cast<float>(c->depth) / 65536.0f) * 65534.0f;
    const auto depth16 = static_cast<uint16_t>(deviceDepth <= 0.0f ? 0.0f : (deviceDepth > 65535.0f ? 65535.0f : deviceDepth));
    const Texels texels(c);
    const int32_t surfaceW = lb.colour_desc.width;
    const int32_t surfaceH = lb.colour_desc.height;
    walk(c, texels, dither, [&](int32_t x, int32_t y, uint32_t t) {
        const int32_t sx = vp->x + x;
        const int32_t sy = vp->y + y;
        // The rectangle is clipped to the viewport, but the viewport itself may reach past the
        // surface. A surface size of 0 counts as unknown and is not tested.
        if (sx < 0 || sy < 0 || (surfaceW > 0 && sx >= surfaceW) || (surfaceH > 0 && sy >= surfaceH)) {
            return;
        }
        // The pitch is added before the cast to 16-bit pixels, since it is measured in bytes; sx
        // is added after it, in pixels.
        uint16_t* dst = reinterpret_cast<uint16_t*>(lb.colour + static_cast<ptrdiff_t>(sy) * lb.colour_pitch) + sx;
        if (withDepth) {
            uint16_t* z = reinterpret_cast<uint16_t*>(lb.depth + static_cast<ptrdiff_t>(sy) * lb.depth_pitch) + sx;
            uint16_t out = 0;
            // Both tests come before either write, so a skipped texel leaves no depth behind.
            if (!pixel(texels, t, *dst, &out) || depth16 >= *z) {
                return;
            }
            *z = depth16;
            *dst = out;
            return;
        }
        uint16_t out = 0;
        if (pixel(texels, t, *dst, &out)) {
            *dst = out;
        }
    });
    // The returns inside the walk leave just the pixel function, so every path that got the lock
    // arrives here.
    d3d_UnlockBuffer();
}

void plain16(const SpriteDrawContext* c)
{
    const Viewport* vp = viewportGetCurrent();
    const uint16_t* screen = d3d_GetScreenColorTable();
    // A missing screen table is no reason to stop yet: 16-bit frames without fog are drawn without
    // it.
    if (vp == nullptr) {
        return;
    }
    const uint8_t* fog = fogRemapFor(vp, c);
    const ScreenFormat format;
    soft16(c, g_dither != 0, [&](const Texels& texels, uint32_t t, uint16_t, uint16_t* out) {
        // Fog works on palette indices, so a fogged 16-bit frame takes the indexed path below and
        // is reduced to the palette.
        if (c->texelBytes == 2 && fog == nullptr) {
            // Direct colour: straight into the screen's format.
            if (texels.transparent(t)) {
                return false;
            }
            const int32_t rgb[3] = {Texels::part(t, texels.rs, texels.rm), Texels::part(t, texels.gs, texels.gm),
                                    Texels::part(t, texels.bs, texels.bm)};
            *out = format.pack(rgb);
            return true;
        }
        uint32_t index = texels.index(t);
        if (fog != nullptr && index != 0) {
            index = fog[index];
        }
        // Index 0 is skipped after the fog remap as well as before it.
        if (index == 0 || screen == nullptr) {
            return false;
        }
        *out = screen[index];
        return true;
    });
}

void glow16(const SpriteDrawContext* c)
{
    const Viewport* vp = viewportGetCurrent();
    const uint16_t* screen = d3d_GetScreenColorTable();
    if (vp == nullptr || screen == nullptr) {
        return;
    }
    const ScreenFormat format;
    const uint32_t colour = screen[c->colourIndex & 0xFF];
    int32_t base[3];
    for (int i = 0; i < 3; ++i) {
        base[i] = format.component(colour, i);
    }
    // Sixteen colours, one per glow level: 1 to 7 are rising parts of the colour, 8 is the colour
    // itself and 9 to 15 go on to white. Packing them before the walk saves that work for each
    // pixel.
    int32_t ramp[16][3] = {};
    for (int i = 0; i < 3; ++i) {
        for (int k = 1; k <= 7; ++k) {
            // Level k is k eighths of the colour: a channel of 200 gives 100 at level 4.
            ramp[k][i] = (base[i] * k) >> 3;
        }
        ramp[8][i] = base[i];
        for (int j = 1; j <= 7; ++j) {
            // With a channel of 200, level 9 gives 36 + 171 = 207, and level 15 reaches 255
            // whatever the colour.
            ramp[8 + j][i] = 255 * j / 7 + base[i] * (7 - j) / 7;
        }
    }
    if (vp->fog_colour != 0) {
        const float f = viewportFogValue(c->camera[2]);
        const uint32_t fogColour = screen[vp->fog_colour];
        for (int k = 1; k < 16; ++k) {
            if (k == 8) {
                continue;
            }
            for (int i = 0; i < 3; ++i) {
                // f = 0 keeps the glow colour and f = 1 gives the fog colour.
                ramp[k][i] = static_cast<int32_t>(static_cast<float>(ramp[k][i]) * (1.0f - f) +
                                                  static_cast<float>(format.component(fogColour, i)) * f);
            }
        }
    }
    uint16_t packed[16];
    for (int k = 0; k < 16; ++k) {
        packed[k] = format.pack(ramp[k]);
    }
    soft16(c, false, [&](const Texels& texels, uint32_t t, uint16_t under, uint16_t* out) {
        const uint32_t level = texels.level(t);
        if (level == 0) {
            return false;
        }
        // From level 8 on the glow is opaque and replaces the pixel.
        if (level >= 8) {
            *out = packed[std::min<uint32_t>(level, 15)];
            return true;
        }
        uint32_t p = 0;
        for (int i = 0; i < 3; ++i) {
            const auto mask = static_cast<uint32_t>(format.max[i]);
            // The background keeps the share the glow does not take. At level 4, a 5-bit
            // background of 20 gives 20 * 4 / 8 = 10; a glow channel of 200 was packed as 12, so
            // the sum is 22.
            const uint32_t scaled = (((under >> format.shift[i]) & mask) * (8 - level)) >> 3;
            // Capped at the channel's maximum, as a carry would spill into the neighbouring
            // channel.
            const uint32_t added = std::min(scaled + ((packed[level] >> format.shift[i]) & mask), mask);
            p |= added << format.shift[i];
        }
        *out = static_cast<uint16_t>(p);
        return true;
    });
}

// ---- Direct3D quad --------------------------------------------------------------------------

void quad(const SpriteDrawContext* c, bool glow)
{
    if (c->image == nullptr) {
        engineMessage("Bad sprite pointer.\n");
        return;
    }
    const Viewport* vp = viewportGetCurrent();
    const int32_t vx = vp != nullptr ? vp->x : 0;
    const int32_t vy = vp != nullptr ? vp->y : 0;
    TextureImage image{};
    // A glow id carries the colour in its low byte, so one frame drawn in two glow colours has two
    // ids.
    image.id = glow ? (c->frameId | static_cast<uint32_t>(c->colourIndex & 0xFF)) : c->frameId;
    image.width = c->frameWidth;
    image.height = c->frameHeight;
    image.row_length = c->frameWidth;
    image.reserved = 1;
    image.palette = nullptr;
    image.kind = static_cast<uint8_t>(c->frameKind);
    image.transparent = 0;
    image.texture_index = 0;
    image.texels = static_cast<const uint16_t*>(c->image);

    const float z = polyDeviceDepth(static_cast<float>(c->depth) / 65536.0f);
    uint32_t diffuse = 0xFFFFFFFFu;
    const bool noDepth = (c->sprite->flags & kSpriteNoDepth) != 0;
    if (glow) {
        // Only the low byte of the intensity counts: 255 is full strength, while 256 would give
        // alpha 0.
        const auto alpha = static_cast<uint32_t>(c->intensity & 0xFF) << 24;
        // The tint from spriteSetTint applies to glows drawn without depth; the others use white.
        diffuse = noDepth ? alpha | static_cast<uint32_t>(g_tint[0]) << 16 | static_cast<uint32_t>(g_tint[1]) << 8 |
                                static_cast<uint32_t>(g_tint[2])
                          : alpha | 0xFFFFFFu;
    }
    const float fw = static_cast<float>(c->frameWidth);
    const float fh = static_cast<float>(c->frameHeight);
    // Texture coordinates are fractions of the frame. A 64-texel frame drawn 128 pixels wide with
    // 32 cut off at the left has u at 16 texels, so u0 = 0.25, and the remaining 96 pixels bring
    // u1 to 1.0.
    const float u0 = static_cast<float>(c->u) / 65536.0f / fw;
    const float v0 = static_cast<float>(c->v) / 65536.0f / fh;
    const float u1 = u0 + static_cast<float>(c->du) / 65536.0f * static_cast<float>(c->width) / fw;
    const float v1 = v0 + static_cast<float>(c->dv) / 65536.0f * static_cast<float>(c->height) / fh;
    const auto x0 = static_cast<float>(c->left + vx);
    const auto y0 = static_cast<float>(c->top + vy);
    const auto x1 = static_cast<float>(c->left + c->width + vx);
    const auto y1 = static_cast<float>(c->top + c->height + vy);
    // Corners run clockwise from the top left, already in screen coordinates. All share one depth
    // and one reciprocal w, so the texture is mapped without perspective.
    D3DTLVERTEX corners[4] = {
        {x0, y0, z, 1.0f - z, diffuse, 0xFF000000u, u0, v0},
        {x1, y0, z, 1.0f - z, diffuse, 0xFF000000u, u1, v0},
        {x1, y1, z, 1.0f - z, diffuse, 0xFF000000u, u1, v1},
        {x0, y1, z, 1.0f - z, diffuse, 0xFF000000u, u0, v1},
    };
    if (noDepth) {
        d3d_DepthTestOff();
        d3d_DepthWriteOff();
    }
    d3d_DrawPolygonTexturedTranslucent(corners, 4, &image);
    // Test and write are switched on again, whatever their state was before the call, so callers
    // must not rely on having them off.
    if (noDepth) {
        d3d_DepthTestOn();
        d3d_DepthWriteOn();
    }
}

}  // namespace

int spriteInit()
{
    // The queue function and the frame id counter keep their values across a restart.
    g_queueMode = false;
    g_dither = 1;
    g_tint[0] = g_tint[1] = g_tint[2] = 63;
    g_context = SpriteDrawContext{};
    return 1;
}

void spriteExit() {}

SpriteAnim* spriteNew(uint32_t flags, SpriteFrameFn callback, void* data, const float* position, int32_t capacity)
{
    // Zeroed memory matters: frames, colourTable and the frame counts start as null or 0, which
    // the other functions test for.
    auto* s = static_cast<SpriteAnim*>(std::calloc(1, sizeof(SpriteAnim)));
    if (s == nullptr) {
        engineMessage("spriteNew: out of memory\n");
        return nullptr;
    }
    s->intensity = 255;
    s->frameRate = 15;
    s->lastTime = -1;
    s->callback = callback;
    s->callbackData = data;
    s->flags = flags;
    s->renderer = (flags & kSpriteGlow) != 0 ? spriteRenderGlow : spriteRenderPlain;
    if (position != nullptr) {
        std::memcpy(s->position, position, sizeof s->position);
    }
    if (capacity > 0) {
        s->frames = static_cast<SpriteFrame*>(std::calloc(static_cast<size_t>(capacity), sizeof(SpriteFrame)));
        // Failing to reserve frames is not fatal. Capacity 0 makes addFrame allocate when the
        // first frame comes.
        s->capacity = s->frames != nullptr ? capacity : 0;
    }
    return s;
}

SpriteAnim* spriteClone(const SpriteAnim* source, const float* position)
{
    if (source == nullptr) {
        return nullptr;
    }
    SpriteAnim* s = spriteNew(source->flags, source->callback, source->callbackData, position, source->frameCount);
    // A callback-driven copy gets no frames and keeps the defaults of spriteNew for renderer,
    // intensity and frame rate.
    if (s == nullptr || (source->flags & kSpriteCallback) != 0 || source->frames == nullptr) {
        return s;
    }
    s->renderer = source->renderer;
    s->colourIndex = source->colourIndex;
    if (source->colourTable != nullptr) {
        // The copy fetches a table of its own, because freeing each sprite releases one.
        s->colourTable = color_get_remap_table(source->colourIndex);
    }
    s->intensity = source->intensity;
    for (int32_t i = 0; i < source->frameCount; ++i) {
        const SpriteFrame& f = source->frames[i];
        // Just the image pointer is copied. Release such a copy with spriteFreeShallow, and keep
        // the images alive as long as any sprite shows them.
        addFrame(s, f.image, f.width, f.height, f.scale, f.texelBytes);
        // addFrame can run out of memory without returning an error, so the count tells whether
        // the frame really arrived.
        if (s->frameCount == i + 1) {
            // The same picture keeps its source id and kind instead of the fresh ones addFrame
            // gave it.
            s->frames[i].id = f.id;
            s->frames[i].kind = f.kind;
        }
    }
    s->frameRate = source->frameRate;
    s->lastTime = -1;
    return s;
}

void spriteAddFrame(SpriteAnim* sprite, uint8_t* pixels, int32_t width, int32_t height, float scale)
{
    // The last argument is the bytes per texel, which later picks the decoding. The sprite takes
    // over the image if it is released with spriteFree.
    addFrame(sprite, pixels, width, height, scale, 1);
}

void spriteAddFrame(SpriteAnim* sprite, uint16_t* texels, int32_t width, int32_t height, float scale)
{
    addFrame(sprite, texels, width, height, scale, 2);
}

void spriteFree(SpriteAnim* sprite)
{
    freeSprite(sprite, true);
}

void spriteFreeShallow(SpriteAnim* sprite)
{
    freeSprite(sprite, false);
}

void spriteSetPosition(SpriteAnim* sprite, const float* position)
{
    if (sprite != nullptr && position != nullptr) {
        std::memcpy(sprite->position, position, sizeof sprite->position);
    }
}

void spriteSetFrameRate(SpriteAnim* sprite, int32_t framesPerSecond)
{
    if (sprite != nullptr) {
        sprite->frameRate = framesPerSecond;
    }
}

void spriteSetFrame(SpriteAnim* sprite, int32_t index)
{
    if (sprite != nullptr) {
        // The index is not checked: a sprite set outside its frames is simply not drawn.
        sprite->currentFrame = index;
    }
}

void spriteSetIntensity(SpriteAnim* sprite, int32_t intensity)
{
    if (sprite != nullptr) {
        sprite->intensity = intensity;
    }
}

void spriteSetColorTable(SpriteAnim* sprite, int32_t colourIndex)
{
    if (sprite == nullptr) {
        return;
    }
    // The old table is released under the old index, so this must come before the new index is
    // stored.
    releaseColour(sprite);
    sprite->colourIndex = colourIndex & 0xFF;
    sprite->colourTable = color_get_remap_table(sprite->colourIndex);
}

void spriteSetDepthScaled(SpriteAnim* sprite, int on)
{
    if (sprite == nullptr) {
        return;
    }
    if (on != 0) {
        // The flag has the opposite sense: depth scaling on means that the fixed-size flag is off.
        sprite->flags &= ~kSpriteFixedSize;
    } else {
        sprite->flags |= kSpriteFixedSize;
    }
}

int32_t spriteGetFrameCount(const SpriteAnim* sprite)
{
    return sprite != nullptr ? sprite->frameCount : 0;
}

void* spriteGetFrameImage(const SpriteAnim* sprite)
{
    const SpriteFrame* f = currentFrame(sprite);
    return f != nullptr ? f->image : nullptr;
}

int32_t spriteGetFrameWidth(const SpriteAnim* sprite)
{
    const SpriteFrame* f = currentFrame(sprite);
    return f != nullptr ? f->width : -1;
}

int32_t spriteGetFrameHeight(const SpriteAnim* sprite)
{
    const SpriteFrame* f = currentFrame(sprite);
    return f != nullptr ? f->height : -1;
}

void spriteSetRenderer(SpriteAnim* sprite, SpriteRendererFn renderer)
{
    if (sprite != nullptr) {
        sprite->renderer = renderer;
    }
}

int spriteSetDither(int on)
{
    g_dither = on != 0 ? 1 : 0;
    return g_dither;
}

void spriteSetTint(int32_t red, int32_t green, int32_t blue)
{
    const int32_t in[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        // Moves inputs of 0..255 into 63..192: 0 gives 63, 128 gives 191 and 200 gives 137.
        // spriteGetTint returns these moved values, not the ones passed in.
        g_tint[i] = in[i] <= 128 ? in[i] + 63 : in[i] - 63;
    }
}

void spriteGetTint(int32_t* red, int32_t* green, int32_t* blue)
{
    *red = g_tint[0];
    *green = g_tint[1];
    *blue = g_tint[2];
}

int spriteAdvance(SpriteAnim* sprite)
{
    // Sprites that advance when drawn are left to spriteDraw, and 0 is returned as if still
    // running.
    if (sprite == nullptr || (sprite->flags & kSpriteAdvanceOnDraw) != 0) {
        return 0;
    }
    return step(sprite);
}

int spriteDraw(SpriteAnim* sprite, float depthBias, float scale)
{
    SpriteDrawContext& c = g_context;
    // An impossible rectangle goes in first, so that after an early return the getters do not
    // report the previous sprite's position. The other fields may still be the previous sprite's.
    c.left = INT32_MAX;
    c.top = INT32_MAX;
    c.width = 2;
    c.height = 2;
    c.u = INT32_MIN;
    c.v = INT32_MIN;
    if (sprite == nullptr) {
        return 0;
    }
    // A queued sprite is handed on instead of rendered, but its projection is still worked out so
    // that the getters and the return value hold. Queue mode without a queue function draws
    // normally.
    const bool queue = g_queueMode && g_queue != nullptr;
    if (queue) {
        g_queue(sprite, depthBias, scale);
    }
    if ((sprite->flags & kSpriteAdvanceOnDraw) != 0) {
        step(sprite);
    }
    Viewport* vp = viewportGetCurrent();
    const Object3D* camera = viewportGetCamera(vp);
    const SpriteFrame* frame = currentFrame(sprite);
    if (vp == nullptr || camera == nullptr || vp->buffer == nullptr || frame == nullptr || frame->image == nullptr ||
        frame->width <= 0 || frame->height <= 0) {
        return 0;
    }
    const float s = frame->scale * scale;
    const Vec3 cam = toCameraSpace(camera, Vec3{sprite->position[0], sprite->position[1], sprite->position[2]});
    // A point in the camera's plane has no projection.
    if (!(cam.z > 0.0f)) {
        return 0;
    }
    const float worldW = s * static_cast<float>(frame->width);
    const float worldH = s * static_cast<float>(frame->height);
    const float slopeX = cam.z * vp->tan_x;
    const float slopeY = cam.z * vp->tan_y;
    // At distance z the view reaches z * tan to each side. For sprites that scale with distance
    // the margin is the full size although the picture is centred, so this quick test lets some
    // through that the pixel test below rejects.
    if (cam.x - worldW > slopeX || -slopeX > cam.x + worldW || cam.y - worldH > slopeY || -slopeY > cam.y + worldH) {
        return 0;
    }
    const ViewportProjection& proj = viewportProjection();
    const auto centreX = static_cast<int32_t>(proj.centre_x);
    const auto centreY = static_cast<int32_t>(proj.centre_y);
    int32_t width = frame->width;
    int32_t height = frame->height;
    if ((sprite->flags & kSpriteFixedSize) == 0) {
        int32_t corner[3];
        // A point one sprite width off the view axis lands the sprite's pixel width from the
        // centre. With centre and scale of 320, a width of 10 at z = 100 lands at 352, giving 32
        // pixels.
        project(Vec3{worldW, worldH, cam.z}, corner);
        width = (corner[0] >> 16) - centreX;
        // Subtracted the other way round from the width, because up in camera space is a smaller y
        // on screen.
        height = centreY - (corner[1] >> 16);
    }
    // Sprites too far away to cover a pixel stop here, which also keeps zero out of the divisions
    // below.
    if (width <= 0 || height <= 0) {
        return 0;
    }
    int32_t centre[3];
    project(cam, centre);
    c.centreX = centre[0] >> 16;
    c.centreY = centre[1] >> 16;
    // A positive bias brings the sprite nearer. The sum is 64-bit so that a large bias is clamped
    // to 0 instead of wrapping round.
    const int64_t depth = static_cast<int64_t>(centre[2]) - static_cast<int64_t>(depthBias * 65536.0f);
    const auto clampedDepth = static_cast<int32_t>(std::clamp<int64_t>(depth, 0, INT32_MAX));
    int32_t left = c.centreX - width / 2;
    int32_t top = c.centreY - height / 2;
    if (static_cast<int64_t>(left) + width < 0 || left >= vp->width || static_cast<int64_t>(top) + height < 0 ||
        top >= vp->height) {
        return 0;
    }
    // Texels per pixel in 16.16: 64 texels over 128 pixels give 32768, half a texel. Rounding down
    // keeps the last pixel inside the frame.
    c.du = static_cast<int32_t>(static_cast<int64_t>(frame->width) * 65536 / width);
    c.dv = static_cast<int32_t>(static_cast<int64_t>(frame->height) * 65536 / height);
    c.u = 0;
    c.v = 0;
    // The rectangle before clipping is kept because walk needs it to work out the dithered steps.
    c.fullLeft = left;
    c.fullTop = top;
    c.fullWidth = width;
    c.fullHeight = height;
    c.camera[0] = cam.x;
    c.camera[1] = cam.y;
    c.camera[2] = cam.z;
    const int32_t oldLeft = left;
    const int32_t oldTop = top;
    if (spriteClipRect(&left, &top, &width, &height, vp->width, vp->height) != 0) {
        // Skips the texels of the columns and rows cut away, so that clipping does not shift the
        // picture.
        c.u = static_cast<int32_t>(static_cast<int64_t>(left - oldLeft) * c.du);
        c.v = static_cast<int32_t>(static_cast<int64_t>(top - oldTop) * c.dv);
    }
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    if (width <= 0 || height <= 0) {
        return 0;
    }
    c.sprite = sprite;
    c.image = frame->image;
    c.intensity = sprite->intensity;
    c.frameWidth = frame->width;
    c.frameHeight = frame->height;
    c.texelBytes = frame->texelBytes;
    c.colourTable = sprite->colourTable;
    c.colourIndex = sprite->colourIndex;
    c.frameId = frame->id;
    c.frameKind = frame->kind;
    // The context is complete from here on. It borrows the sprite, image and colour table, so its
    // pointers are valid no longer than theirs.
    c.depth = clampedDepth;
    if (!queue && sprite->renderer != nullptr) {
        sprite->renderer(&c, vp->buffer, vp->pitch);
    }
    return 1;
}

bool spriteCameraSpace(const Vec3& world, Vec3* out)
{
    const Object3D* camera = viewportGetCamera(viewportGetCurrent());
    // Without a camera the result is false and out is left unchanged.
    if (camera == nullptr) {
        return false;
    }
    *out = toCameraSpace(camera, world);
    return true;
}

float spriteDepthBiasAhead(float z, float ahead)
{
    constexpr auto farthest = static_cast<float>(kDepthFarthest);
    constexpr auto scale = static_cast<float>(kDepthScale);
    const float front = z - ahead;
    // If the point in front would be at or behind the camera, the largest bias is returned, which
    // spriteDraw clamps to the nearest depth. The negated comparisons send NaN the same way.
    if (!(z > 0.0f) || !(front > 1.0f)) {
        return farthest;
    }
    // The difference between the depths at z - ahead and z. For z = 1000 and ahead = 200 it is
    // 4194176 * (1/800 - 1/1000), about 1048.5.
    return std::min(farthest, scale * (1.0f / front - 1.0f / z));
}

int spriteDrawUnscaled(SpriteAnim* sprite, float depthBias)
{
    return spriteDraw(sprite, depthBias, 1.0f);
}

void spriteQueueMode()
{
    g_queueMode = true;
}

void spriteDrawMode()
{
    g_queueMode = false;
}

int spriteIsQueueMode()
{
    return g_queueMode ? 1 : 0;
}

void spriteSetQueueFunction(SpriteQueueFn fn)
{
    g_queue = fn;
}

void spriteGetScreenRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    // Right and bottom are inclusive. The sum is unsigned because the impossible rectangle of a
    // culled sprite would overflow a signed one; it wraps to a right edge far below the left.
    const SpriteDrawContext& c = g_context;
    *left = c.left;
    *top = c.top;
    *right = static_cast<int32_t>(static_cast<uint32_t>(c.left) + static_cast<uint32_t>(c.width) - 1u);
    *bottom = static_cast<int32_t>(static_cast<uint32_t>(c.top) + static_cast<uint32_t>(c.height) - 1u);
}

void spriteGetScreenCentre(int32_t* x, int32_t* y)
{
    *x = g_context.centreX;
    *y = g_context.centreY;
}

int32_t spriteGetScreenDepth()
{
    // Set when spriteDraw returns 1. After a culled draw this is still the depth of an earlier
    // sprite.
    return g_context.depth;
}

void spriteGetCameraPosition(float* out)
{
    std::memcpy(out, g_context.camera, sizeof g_context.camera);
}

const SpriteDrawContext* spriteGetDrawContext()
{
    // Points at the shared context, whose contents change with the next spriteDraw; copy what must
    // last longer.
    return &g_context;
}

int spriteClipRect(int32_t* left, int32_t* top, int32_t* width, int32_t* height, int32_t viewWidth, int32_t viewHeight)
{
    int clipped = 0;
    // Moving the left edge in shortens the width by the same amount: left -10 and width 50 become
    // 0 and 40.
    if (*left < 0) {
        *width += *left;
        *left = 0;
        clipped = 1;
    }
    if (*top < 0) {
        *height += *top;
        *top = 0;
        clipped = 1;
    }
    // A rectangle that just touches the edge also counts as clipped, though its size stays the
    // same; spriteDraw then adds an offset of 0.
    if (static_cast<int64_t>(*left) + *width >= viewWidth) {
        *width = viewWidth - *left;
        clipped = 1;
    }
    if (static_cast<int64_t>(*top) + *height >= viewHeight) {
        *height = viewHeight - *top;
        clipped = 1;
    }
    *width = std::max(*width, 0);
    *height = std::max(*height, 0);
    // Sizes are at least 0 by now, so a rectangle wholly outside comes back empty and the caller
    // must test for that.
    return clipped;
}

void spriteRenderPlain(const SpriteDrawContext* context, uint8_t* buffer, int32_t pitch)
{
    if (context == nullptr || context->image == nullptr) {
        engineMessage("Bad sprite pointer.\n");
        return;
    }
    // Without an open device frame the sprite goes into the 8-bit buffer passed in; the other
    // paths ignore that buffer.
    if (d3d_IsFrameOpen() == 0) {
        plain8(context, buffer, pitch);
        return;
    }
    if (d3d_IsSceneOpen() == 0) {
        return;
    }
    // 8-bit frames have no device texture form: they take the software path.
    if (d3d_TransparencyAtLeast(1) != 0 && context->texelBytes == 2) {
        quad(context, false);
    } else {
        // Also taken by 16-bit frames when the device lacks the transparency level asked for.
        plain16(context);
    }
}

void spriteRenderGlow(const SpriteDrawContext* context, uint8_t* buffer, int32_t pitch)
{
    if (context == nullptr || context->image == nullptr) {
        engineMessage("Bad sprite pointer.\n");
        return;
    }
    if (d3d_IsFrameOpen() == 0) {
        glow8(context, buffer, pitch);
        return;
    }
    const bool device = d3d_TransparencyAtLeast(4) != 0;
    // Inside an open scene a glow is drawn by the device or not at all. Outside one, the software
    // glow runs if the device lacks the level, so a given call draws by at most one of the two
    // ways.
    if (d3d_IsSceneOpen() != 0) {
        if (device && context->texelBytes == 2) {
            quad(context, true);
        }
        return;
    }
    if (!device) {
        glow16(context);
    }
}

void spriteEndFrameHook() {}
