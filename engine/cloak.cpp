/*
 * Draws a shimmer over queued screen rectangles. cloakInitTables builds a table from screen pixels
 * to texture pixels, cloakLoadObject prepares one grid model, and cloakAddEffect fills a queue
 * that cloakRenderEffects works off in order. For each entry the rectangle is copied from the
 * locked back buffer into a level of the grid's texture, the grid is bent and turned to the
 * camera, and the texture's cached copy is dropped before the grid is drawn. The table is made
 * from the device's pixel formats, so it has to be built after d3d_CreateSurface has filled them
 * in.
 */
#include "engine/cloak.h"

#include "engine/d3d.h"
#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "engine/lwo.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "engine/texture.h"
#include "engine/viewport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxLevels = 9;
constexpr int32_t kAngleMask = 0x3FFFF;

// 65536 entries, indexed by the raw 16-bit screen pixel; null until cloakInitTables succeeds, and
// no screen is copied while it is null.
uint16_t* g_pixelTable = nullptr;
// One grid serves every effect, so an effect has to be rendered before the next one bends it.
Object3D* g_grid = nullptr;
CloakEffect g_effects[kCloakMaxEffects];
int g_effectCount = 0;

// The channel arrays are declared as integers but hold float bits, so the value is copied bit by
// bit, not converted.
float channelValue(const Object3D* node, int channel, int point)
{
    float v = 0.0f;
    std::memcpy(&v, &node->pointChannels[channel][point], sizeof v);
    return v;
}

// Converts one field of a pixel between formats; a format without the field gives 0.
uint32_t scaleField(uint32_t pixel, int fromShift, int fromMax, int toShift, int toMax)
{
    if (fromMax <= 0 || toMax <= 0) {
        return 0;
    }
    // The result is truncated: 16 of 31 scaled to a field of 15 is 7.74 and gives 7.
    const uint32_t v = (pixel >> fromShift) & static_cast<uint32_t>(fromMax);
    const uint32_t scaled = static_cast<uint32_t>(static_cast<double>(v) * (static_cast<double>(toMax) / fromMax));
    return scaled << toShift;
}

// The rectangle copied into the chosen texture level, each screen pixel converted.
void copyScreen(const CloakEffect& e, const Texture& texture, int level)
{
    uint16_t* texels = texture.texels[level];
    const int levelWidth = std::max(1, texture.width >> level);
    const int levelHeight = std::max(1, texture.height >> level);
    // A missing level returns before the lock is tried; once the lock succeeds, all paths run down
    // to the unlock.
    if (texels == nullptr || d3d_LockBuffer(0) == 0) {
        return;
    }
    const int32_t width = e.right - e.left;
    const int32_t height = e.bottom - e.top;
    // The view lies inside the back buffer; a rectangle reaching past it copies nothing.
    const bool inside = e.right <= g_lockedBuffer.colour_desc.width && e.bottom <= g_lockedBuffer.colour_desc.height;
    if (width > 0 && height > 0 && inside && g_lockedBuffer.colour != nullptr) {
        // 16.16 steps, rounded down so that the last sample stays inside the rectangle: 100 pixels
        // onto 64 texels step by 102400 (1.5625), and texel 63 reads pixel 98. The 64-bit product
        // keeps widths from 32768 up from overflowing.
        const int32_t stepX = static_cast<int32_t>(static_cast<int64_t>(width) * 65536 / levelWidth);
        const int32_t stepY = static_cast<int32_t>(static_cast<int64_t>(height) * 65536 / levelHeight);
        int32_t sy = 0;
        for (int ty = 0; ty < levelHeight; ++ty, sy += stepY) {
            const uint8_t* row =
                g_lockedBuffer.colour + static_cast<std::ptrdiff_t>(e.top + (sy >> 16)) * g_lockedBuffer.colour_pitch;
            const auto* screen = reinterpret_cast<const uint16_t*>(row) + e.left;
            uint16_t* out = texels + static_cast<std::ptrdiff_t>(ty) * kTextureRowTexels;
            int32_t sx = 0;
            for (int tx = 0; tx < levelWidth; ++tx, sx += stepX) {
                out[tx] = g_pixelTable[screen[sx >> 16]];
            }
        }
    }
    d3d_UnlockBuffer();
}

void renderEffect(const CloakEffect& queued, const Viewport& view)
{
    // Pending drawing has to reach the buffer before copyScreen reads it.
    d3d_FlushExecuteBuffer();
    const int32_t phase = cloakWavePhase(engineGetSystemSeconds());
    // Inverts the projection 32767 - 4194176 / z for a 16.16 depth: 1/z is 1/128 less depth /
    // 4194176. A projected depth of 32000 gives z 5468. The 200 taken off equals the largest wave
    // height in cloakBendGrid, so the waves stay in front of the ship's nearest point.
    const double depth = 1.0 / (0.0078125 - queued.depth * 0.0000152587890625 * 0.00000023842585528122806) - 200.0;

    CloakEffect e = queued;
    e.left = std::max(e.left, 0);
    e.top = std::max(e.top, 0);
    e.right = std::min(e.right, view.width);
    e.bottom = std::min(e.bottom, view.height);

    const Texture* texture = g_grid->surfaceCount > 0 ? textureGet(g_grid->surfaces[0].textureRef) : nullptr;
    int level = 0;
    if (texture != nullptr && g_pixelTable != nullptr) {
        int levels = 0;
        while (levels < kMaxLevels && texture->texels[levels] != nullptr) {
            ++levels;
        }
        level = cloakChooseLevel(e.right - e.left, e.bottom - e.top, texture->width, texture->height, levels);
        copyScreen(e, *texture, level);
    }

    const float d = static_cast<float>(depth);
    const float cx = static_cast<float>(view.centre_x);
    const float cy = static_cast<float>(view.centre_y);
    // Undoes the perspective at distance d: pixel 400 with centre 320, scale 320 and d 1000 is x
    // 250. Screen y runs down and camera y up, so the y terms are subtracted the other way round.
    const float x0 = (static_cast<float>(e.left) - cx) * d / view.scale_x;
    const float x1 = (static_cast<float>(e.right) - cx) * d / view.scale_x;
    const float y0 = (cy - static_cast<float>(e.top)) * d / view.scale_y;
    const float y1 = (cy - static_cast<float>(e.bottom)) * d / view.scale_y;
    cloakBendGrid(g_grid, x0, x1, y0, y1, phase, e.strength);

    const Vec3 middle{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, d};
    polyCameraToWorld(middle, g_grid->position);
    // The transpose of a rotation is its inverse, so the grid's axes become the camera's and it
    // faces the viewer.
    matTranspose(g_grid->orientation, *polyGetViewMatrix());

    if (texture != nullptr) {
        // The texels changed but the texture's id did not, so the cache would go on serving the
        // old picture; dropping the entry makes the next use load it again.
        d3d_ReleaseTexture(static_cast<uint32_t>(textureGetHandleBase(g_grid->surfaces[0].textureRef, level)));
    }
    // The copied level is drawn whatever the distance.
    const int savedLevel = polyGetTextureLevel();
    const int savedMipmap = polyGetMipmap();
    // Level and mipmap settings are shared with all other drawing, hence the save before and the
    // restore after.
    polySetTextureLevel(level);
    polySetMipmap(0);
    polyRenderObject(g_grid, 0);
    polySetTextureLevel(savedLevel);
    polySetMipmap(savedMipmap);
}

}  // namespace

// May be called again after a change of pixel format: the allocation is kept and refilled.
void cloakInitTables()
{
    if (g_pixelTable == nullptr) {
        g_pixelTable = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * 65536));
        if (g_pixelTable == nullptr) {
            engineMessage("cloakInitTables: no memory for the pixel table\n");
            return;
        }
    }
    int32_t s[8];
    int32_t t[8];
    d3d_GetPixelFormat(-1, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7]);
    d3d_GetPixelFormat(0, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6], &t[7]);
    for (uint32_t p = 0; p < 65536; ++p) {
        uint32_t out = 0;
        // Red, green and blue only; the texture's alpha bits stay 0.
        for (int field = 0; field < 3; ++field) {
            out |= scaleField(p, s[field * 2], s[field * 2 + 1], t[field * 2], t[field * 2 + 1]);
        }
        g_pixelTable[p] = static_cast<uint16_t>(out);
    }
}

void cloakShutdown()
{
    std::free(g_pixelTable);
    g_pixelTable = nullptr;
    cloakFreeObject();
    g_effectCount = 0;
}

uint16_t cloakConvertPixel(uint16_t screenPixel)
{
    return g_pixelTable != nullptr ? g_pixelTable[screenPixel] : 0;
}

void cloakLoadObject()
{
    if (g_grid != nullptr) {
        return;
    }
    Object3D* grid = objLoadModel("objects\\cloakobj.lwo", 0.0f, 0.0f, 0.0f);
    if (grid == nullptr) {
        engineMessage("cloakLoadObject: cannot load objects\\cloakobj.lwo\n");
        return;
    }
    const size_t n = static_cast<size_t>(grid->pointCount > 0 ? grid->pointCount : 0);
    auto** channels = static_cast<int32_t**>(std::calloc(2, sizeof(int32_t*)));
    // At least one element is asked for, since malloc of 0 bytes may return null and would look
    // like a failure.
    auto* alpha = static_cast<float*>(std::malloc(sizeof(float) * (n > 0 ? n : 1)));
    if (channels != nullptr) {
        channels[0] = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (n > 0 ? n : 1)));
        channels[1] = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (n > 0 ? n : 1)));
    }
    if (channels == nullptr || channels[0] == nullptr || channels[1] == nullptr || alpha == nullptr) {
        if (channels != nullptr) {
            std::free(channels[0]);
            std::free(channels[1]);
        }
        std::free(channels);
        std::free(alpha);
        objFreeTree(grid);
        engineMessage("cloakLoadObject: no memory\n");
        return;
    }
    // cloakBendGrid overwrites the points, so the flat x and y are kept in channels 0 and 1 as the
    // source of each bend. Alpha fades outwards: 1 at the centre, 0.5 in the middle of a side at
    // 0.5, 0 at a corner.
    for (size_t i = 0; i < n; ++i) {
        const float u = grid->points[i].x;
        const float v = grid->points[i].y;
        std::memcpy(&channels[0][i], &u, sizeof u);
        std::memcpy(&channels[1][i], &v, sizeof v);
        const float du = 0.5f - std::fabs(u);
        const float dv = 0.5f - std::fabs(v);
        alpha[i] = 2.0f * (du * du + dv * dv);
    }
    grid->pointChannelCount = 2;
    grid->pointChannels = channels;
    std::free(grid->pointAlpha);
    grid->pointAlpha = alpha;
    grid->visibility = 1.0f;
    for (int i = 0; i < grid->polygonCount; ++i) {
        Polygon& p = grid->polygons[i];
        p.flags |= kPolyTransparent;
        p.shading = 5;
        p.alpha = 1.0f;
    }
    // Published last, so g_grid is either null or fully prepared.
    g_grid = grid;
}

void cloakFreeObject()
{
    if (g_grid != nullptr) {
        objFreeTree(g_grid);
        g_grid = nullptr;
    }
}

Object3D* cloakGetObject()
{
    return g_grid;
}

void cloakAddEffect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t depth, float visibility)
{
    if (g_effectCount >= kCloakMaxEffects) {
        engineMessage("Couldn't cloak ships, too many cloak effects already.\n");
        return;
    }
    g_effects[g_effectCount++] = CloakEffect{left, top, right, bottom, depth, 1.0f - visibility};
}

int cloakEffectCount()
{
    return g_effectCount;
}

const CloakEffect* cloakGetEffect(int index)
{
    return index >= 0 && index < g_effectCount ? &g_effects[index] : nullptr;
}

// One second is 262144 angles, and the mask drops whole turns: 2.25 seconds is 589824, which
// leaves 65536, a quarter turn. The 64-bit step matters because 32 bits would overflow after 8192
// seconds.
int32_t cloakWavePhase(double seconds)
{
    return static_cast<int32_t>(static_cast<int64_t>(seconds * 262144.0) & kAngleMask);
}

// Goes one level smaller while the rectangle is at most twice the present level in both
// directions. A 100 x 60 rectangle and a 256 x 256 texture with nine levels pass 256, 128 and 64
// and stop at 32, level 3.
int cloakChooseLevel(int rectWidth, int rectHeight, int textureWidth, int textureHeight, int levelCount)
{
    int level = 0;
    int w = textureWidth;
    int h = textureHeight;
    while (level + 1 < levelCount && level + 1 < kMaxLevels && w > 1 && h > 1 && rectWidth <= 2 * w &&
           rectHeight <= 2 * h) {
        w /= 2;
        h /= 2;
        ++level;
    }
    return level;
}

// Rebuilds the points from the flat coordinates in channels 0 and 1, relative to the middle of the
// rectangle, because the caller puts the grid's position there.
void cloakBendGrid(Object3D* grid, float x0, float x1, float y0, float y1, int32_t phase, float strength)
{
    if (grid == nullptr || grid->pointChannelCount < 2 || grid->pointChannels == nullptr) {
        return;
    }
    const float width = x1 - x0;
    const float height = y1 - y0;
    const float midX = (x0 + x1) * 0.5f;
    const float midY = (y0 + y1) * 0.5f;
    for (int i = 0; i < grid->pointCount; ++i) {
        const float u = channelValue(grid, 0, i);
        const float v = channelValue(grid, 1, i);
        // 2097152 is eight turns, so a corner at (0.5, 0.5) lies four turns from the centre. The
        // phase is added, so the rings run inwards as it grows.
        const auto angle =
            static_cast<int32_t>(static_cast<int64_t>((u * u + v * v) * 2097152.0f) + phase) & kAngleMask;
        // 1 at the centre and 0 on the border, which keeps the outline flat on the rectangle.
        const float edge = 1.0f - 2.0f * std::max(std::fabs(u), std::fabs(v));
        grid->points[i] = Vec3{(u + 0.5f) * width + x0 - midX, (v + 0.5f) * height + y0 - midY,
                               tableSine(angle) * edge * strength * 200.0f};
    }
    // The height is negative when y0 is the upper edge, hence the absolute values.
    grid->radius = std::max(std::fabs(width), std::fabs(height));
    grid->radiusSquared = grid->radius * grid->radius;
}

void cloakRenderEffects()
{
    const Viewport* view = viewportGetCurrent();
    if (view != nullptr && g_grid != nullptr) {
        for (int i = 0; i < g_effectCount; ++i) {
            renderEffect(g_effects[i], *view);
        }
    }
    // Emptied even when there was no viewport or grid, so old rectangles never show up in a later
    // frame.
    g_effectCount = 0;
}
