// Device and 16-bit back-buffer rasterisers: device vertices of the work polygon, filled and
// textured polygons, outlines and lines on the device or, when it draws no lines, straight into
// the locked back buffer, texture-level choice, caller-driven pixel runs and the span routines.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/d3d_frame.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "engine/raster16_internal.h"
#include "engine/raster_walk.h"
#include "engine/texture.h"
#include "zwk/color.h"
#include "zwk/screen.h"

namespace {

// One shared array serves each build, so a caller must submit its vertices before anything builds
// again. polygon->count may not exceed kMaxWorkVertices, because the build loop does not check it.
D3DTLVERTEX g_deviceVertices[kMaxWorkVertices];

// Texture-size cache: reciprocals kept while consecutive polygons share a texture size.
int g_cacheWidthMask = -1;
// The size is the mask plus one, so a mask of 255 gives a reciprocal of 1/256. The start value of
// -1 differs from the mask of a real size and makes the first textured polygon compute both
// reciprocals.
int g_cacheHeightMask = -1;
float g_recipWidth = 1.0f;
float g_recipHeight = 1.0f;

int g_levelOverride = 0;
bool g_mipmap = true;
float g_mipFactor = 1.0f;

void refreshSizeCache(const Polygon* p)
{
    if (p->texWidthMask != g_cacheWidthMask || p->texHeightMask != g_cacheHeightMask) {
        g_cacheWidthMask = p->texWidthMask;
        g_cacheHeightMask = p->texHeightMask;
        g_recipWidth = 1.0f / static_cast<float>(g_cacheWidthMask + 1);
        g_recipHeight = 1.0f / static_cast<float>(g_cacheHeightMask + 1);
    }
}

uint32_t clampByte(float v)
{
    // The negated test also sends NaN to 0, which a plain v <= 0 would let through to the integer
    // cast.
    if (!(v > 0.0f)) {
        return 0;
    }
    return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

}  // namespace

namespace raster16 {

// The result can still be null when neither source has a table, so callers test it before
// indexing.
const uint16_t* colourTable()
{
    const uint16_t* t = d3d_GetScreenColorTable();
    return t != nullptr ? t : screen_get_color_table16();
}

ScreenFormat screenFormat()
{
    ScreenFormat f{};
    int32_t as = 0;
    int32_t am = 0;
    d3d_GetPixelFormat(-1, &f.shift[0], &f.max[0], &f.shift[1], &f.max[1], &f.shift[2], &f.max[2], &as, &am);
    // The maxima are divisors in splitPixel, so a zero must not leave this function.
    if (f.max[0] <= 0 || f.max[1] <= 0 || f.max[2] <= 0) {
        // No device yet: the screen's own RGB565.
        f = ScreenFormat{{11, 5, 0}, {31, 63, 31}};
    }
    return f;
}

// Scales each channel to 0..255 with truncation: a 5-bit value of 16 becomes 16 * 255 / 31 = 131,
// and 31 becomes exactly 255.
void splitPixel(uint32_t pixel, const ScreenFormat& f, uint32_t rgb[3])
{
    for (int c = 0; c < 3; ++c) {
        rgb[c] = ((pixel >> f.shift[c]) & static_cast<uint32_t>(f.max[c])) * 255u / static_cast<uint32_t>(f.max[c]);
    }
}

// Inputs must be 0..31, since a larger value would spill into the neighbouring channel. With a
// 6-bit green, 16 becomes 16 * 63 / 31 = 32.
uint16_t packFive(const ScreenFormat& f, uint32_t r5, uint32_t g5, uint32_t b5)
{
    const uint32_t five[3] = {r5, g5, b5};
    uint32_t pixel = 0;
    for (int c = 0; c < 3; ++c) {
        pixel |= (five[c] * static_cast<uint32_t>(f.max[c]) / 31u) << f.shift[c];
    }
    return static_cast<uint16_t>(pixel);
}

// Takes buffer coordinates, so callers add the view offset first. Null means no colour pointer or
// a point outside the buffer, and callers skip the pixel. The pitch is applied before the cast and
// x after it, because only x counts 16-bit pixels.
uint16_t* pixelAt(int32_t x, int32_t y)
{
    const LockedBuffer& lb = g_lockedBuffer;
    if (lb.colour == nullptr || x < 0 || y < 0 || x >= lb.colour_desc.width || y >= lb.colour_desc.height) {
        return nullptr;
    }
    return reinterpret_cast<uint16_t*>(lb.colour + static_cast<ptrdiff_t>(y) * lb.colour_pitch) + x;
}

uint16_t* depthAt(int32_t x, int32_t y)
{
    const LockedBuffer& lb = g_lockedBuffer;
    if (lb.depth == nullptr || x < 0 || y < 0 || x >= lb.depth_desc.width || y >= lb.depth_desc.height) {
        return nullptr;
    }
    return reinterpret_cast<uint16_t*>(lb.depth + static_cast<ptrdiff_t>(y) * lb.depth_pitch) + x;
}

// Doubles the clamped translucency and saturates: 100 gives 200, and 128 or more gives 255.
uint8_t fogFactor(int32_t translucency)
{
    const int32_t k = translucency < 0 ? 0 : (translucency > 255 ? 255 : translucency);
    return static_cast<uint8_t>(2 * k < 255 ? 2 * k : 255);
}

}  // namespace raster16

// Multiplies a base colour by each vertex's light. Textured polygons use white as the base, so the
// light alone tints the texels. For untextured ones the source polygon's colour word takes
// precedence over the colour argument. The texture reciprocals must already match the polygon, so
// refreshSizeCache has to run before a textured build.
HostTLVertex* polyBuildDeviceVertices(const WorkPolygon* polygon, int colour, int textured, const VertexRecord* records,
                                      int translucency)
{
    const PolyView& view = polyGetView();
    const PolyDrawState& st = polyDrawState();
    uint32_t base[3] = {255, 255, 255};
    if (textured == 0) {
        const uint32_t word = polygon->source != nullptr ? polygon->source->colour : static_cast<uint32_t>(colour);
        // A set top bit marks a direct 24-bit colour. Otherwise the low byte is a palette index,
        // looked up in the 16-bit table and widened back to 8-bit channels; with no table the base
        // is black.
        if ((word & 0x80000000u) != 0) {
            base[0] = (word >> 16) & 0xFF;
            base[1] = (word >> 8) & 0xFF;
            base[2] = word & 0xFF;
        } else {
            const uint16_t* table = raster16::colourTable();
            const uint32_t pixel = table != nullptr ? table[word & 0xFF] : 0;
            raster16::splitPixel(pixel, raster16::screenFormat(), base);
        }
    }
    // Direct3D vertex fog reads its factor from the specular alpha, where 255 means no fog. The
    // inset pass is therefore unfogged whatever its translucency.
    const uint32_t fog = st.insetPass != 0 ? 255u : raster16::fogFactor(translucency);
    const float offsetX = static_cast<float>(view.offsetX) + st.insetX;
    const float offsetY = static_cast<float>(view.offsetY) + st.insetY;
    for (int i = 0; i < polygon->count; ++i) {
        const VertexRecord& r = records[polygon->vertices[i]];
        D3DTLVERTEX& d = g_deviceVertices[i];
        d.sx = offsetX + r.screenX;
        d.sy = offsetY + r.screenY;
        d.sz = polyDeviceDepth(r.depth);
        // Derived from sz, so sz must be set first. A larger device depth gives a smaller rhw.
        d.rhw = 1.0f - d.sz;
        const float light[3] = {r.red, r.green, r.blue};
        uint32_t ch[3];
        for (int c = 0; c < 3; ++c) {
            // Light above 1.0 leaves the base colour as it is instead of brightening it; a base of
            // 200 at light 0.5 gives 100.
            ch[c] = light[c] <= 1.0f ? clampByte(static_cast<float>(base[c]) * light[c]) : base[c];
        }
        const uint32_t alpha = r.alpha >= 1.0f ? 255u : clampByte(r.alpha * 255.999f);
        d.color = alpha << 24 | ch[0] << 16 | ch[1] << 8 | ch[2];
        d.specular = fog << 24;
        // u and v are in level 0 texels. The reciprocals stay those of level 0 even when a smaller
        // level is drawn, because normalised coordinates are the same at each level.
        d.tu = r.u * g_recipWidth;
        d.tv = r.v * g_recipHeight;
    }
    return g_deviceVertices;
}

void polyDrawFlat(const WorkPolygon* polygon)
{
    if (d3d_IsFrameOpen() == 0 || polygon->count < 3) {
        return;
    }
    D3DTLVERTEX* v =
        polyBuildDeviceVertices(polygon, polygon->colourIndex, 0, polyVertexRecords(), polyDrawState().translucency);
    d3d_DrawPolygonFlat(v, polygon->count);
}

// Also the fallback of polyDrawTextured when a texture has no texels, so it must not depend on
// texture data.
void polyDrawGouraud(const WorkPolygon* polygon)
{
    if (d3d_IsFrameOpen() == 0 || polygon->count < 3) {
        return;
    }
    D3DTLVERTEX* v =
        polyBuildDeviceVertices(polygon, polygon->colourIndex, 0, polyVertexRecords(), polyDrawState().translucency);
    d3d_DrawPolygonGouraud(v, polygon->count);
}

namespace raster16 {

// Lets other rasterisers prepare the reciprocals that polyBuildDeviceVertices reads when they do
// not go through polyDrawTextured.
void refreshTextureSizes(const Polygon* polygon)
{
    refreshSizeCache(polygon);
}

void fillTextureImage(const Polygon* source, const Texture* texture, int level, int width, int height,
                      const uint16_t* texels, TextureImage* image)
{
    *image = TextureImage{};
    image->id = static_cast<uint32_t>(textureGetHandleBase(source->texture, level));
    image->width = width;
    image->height = height;
    // The row step is fixed and does not shrink with the level's width, so rows must be stepped by
    // this and not by width.
    image->row_length = kTextureRowTexels;
    image->reserved = 2;
    image->palette = nullptr;
    const bool animated = (texture->flags & kTextureAnimated) != 0;
    // For an animated texture, level is a frame number and not a reduced size, so it keeps its own
    // alpha kind. Only reduced levels of a texture with alpha become kind 4.
    image->kind = texture->alphaKind == 0 ? 0 : ((level > 0 && !animated) ? 4 : texture->alphaKind);
    image->transparent = 0;
    image->texture_index = source->texture;
    image->texels = texels;
}

}  // namespace raster16

void polyDrawTextured(const WorkPolygon* polygon)
{
    const Polygon* source = polygon->source;
    if (source == nullptr || polygon->count < 3) {
        return;
    }
    refreshSizeCache(source);
    int width = source->texWidthMask + 1;
    int height = source->texHeightMask + 1;
    int level = 0;
    const VertexRecord* records = polyVertexRecords();
    // Runs before the frame test. Moving it below would change how many random numbers are
    // consumed, since a randomly animated polygon draws one here even outside a frame.
    const uint16_t* texels = polyChooseTextureLevel(source, &width, &height, &level, &records[polygon->vertices[0]]);
    if (d3d_IsFrameOpen() == 0) {
        return;
    }
    const Texture* texture = textureGet(source->texture);
    if (texels == nullptr || texture == nullptr) {
        // A texture that is gone: the polygon keeps its shading.
        polyDrawGouraud(polygon);
        return;
    }
    TextureImage image{};
    raster16::fillTextureImage(source, texture, level, width, height, texels, &image);
    const PolyDrawState& st = polyDrawState();
    D3DTLVERTEX* v = polyBuildDeviceVertices(polygon, polygon->colourIndex, 1, records, st.translucency);
    // Tested before alphaKind, so the overlay wins when both apply. Translucency 0x80 with packed
    // colour 0x112233 is passed as 0x80112233.
    if ((texture->flags & kTextureOpaqueCopy) != 0) {
        const uint32_t colour = static_cast<uint32_t>(st.translucency & 0xFF) << 24 | (st.packedColour & 0xFFFFFFu);
        d3d_DrawPolygonTexturedOverlay(v, polygon->count, colour, &image);
    } else if (texture->alphaKind != 0) {
        d3d_DrawPolygonTexturedTranslucent(v, polygon->count, &image);
    } else {
        d3d_DrawPolygonTextured(v, polygon->count, &image);
    }
}

const uint16_t* polyChooseTextureLevel(const Polygon* polygon, int* width, int* height, int* level,
                                       const VertexRecord* firstVertex)
{
    *level = 0;
    const Texture* t = textureGet(polygon->texture);
    if (t == nullptr) {
        return nullptr;
    }
    if ((t->flags & kTextureAnimated) != 0) {
        // Eight frames pass per unit of animation time, and the seed shifts polygons that share a
        // texture out of step. Time 2.5 with seed 0 gives 20, which wraps to frame 4.
        int frame = (polygon->flags & 0x8000u) != 0 ? engineRandom() & 0xFF
                                                    : static_cast<int>(polyGetAnimationTime() * 8.0) + polygon->seed;
        frame &= 15;
        // Empty slots fall back to the nearest earlier frame, so with four frames loaded, frames 4
        // to 15 show frame 3. Frame 0 may itself be null, which the caller must handle.
        while (frame > 0 && t->texels[frame] == nullptr) {
            --frame;
        }
        *level = frame;
        return t->texels[frame];
    }
    int lv = g_levelOverride;
    // The override applies only when both sides are at least 9 texels.
    if (*width < 9 || *height <= 8) {
        lv = 0;
    }
    lv = lv > 8 ? 8 : lv;
    int w = *width >> lv;
    int h = *height >> lv;
    if (g_mipmap && firstVertex != nullptr) {
        const float z = std::fabs(firstVertex->z);
        const Object3D* object = polyGetCurrentObject();
        const float* table = object != nullptr ? object->renderTable : nullptr;
        if (table != nullptr) {
            // Entry lv is the scaled distance beyond which level lv gives way to the next. With
            // entries 10, 20, 40 and a scaled distance of 25, the loop stops at level 2. The size
            // tests keep either side from being halved to 0.
            while (lv < 8 && g_mipFactor * z > table[lv] && w > 1 && h >= 2) {
                ++lv;
                w >>= 1;
                h >>= 1;
            }
        } else {
            // Without a table, each level covers eight times the distance of the one before. At
            // factor 1 and from level 0, z / 65536 above 2 selects level 1 and above 16 level 2:
            // 20 gives f = 30, then 3.75, then about 0.47.
            float f = z / 65536.0f * g_mipFactor * 1.5f;
            while (lv < 8 && f > 3.0f && w > 1 && h >= 2) {
                ++lv;
                w >>= 1;
                h >>= 1;
                f *= 0.125f;
            }
        }
    }
    // Steps back to a level that has texels and doubles the size each time, so width and height
    // stay in step with the returned level.
    while (lv > 0 && t->texels[lv] == nullptr) {
        --lv;
        w <<= 1;
        h <<= 1;
    }
    *width = w;
    *height = h;
    *level = lv;
    return t->texels[lv];
}

void polySetTextureLevel(int level)
{
    // Values up to 15 are stored and reported, but the level choice uses at most 8.
    g_levelOverride = level < 0 ? 0 : (level > 15 ? 15 : level);
}
int polyGetTextureLevel()
{
    return g_levelOverride;
}
void polySetMipmap(int on)
{
    g_mipmap = on != 0;
}
int polyGetMipmap()
{
    return g_mipmap ? 1 : 0;
}
void polySetMipFactor(float factor)
{
    // Multiplies the distance, so a larger factor switches to smaller levels sooner.
    g_mipFactor = factor;
}

void polyDrawOutline(const WorkPolygon* polygon)
{
    // An index that color_is_valid rejects is drawn exactly, without intensity shading.
    const int exact = color_is_valid(polygon->colourIndex) ? 0 : 1;
    const VertexRecord* records = polyVertexRecords();
    const int n = polygon->count;
    for (int i = 0; i < n; ++i) {
        polyDrawEdge(&records[polygon->vertices[i]], &records[polygon->vertices[(i + 1) % n]], polygon->colourIndex,
                     exact);
    }
}

void polyDrawEdge(const VertexRecord* a, const VertexRecord* b, int colour, int exactColour)
{
    // Starts the edge at its upper end whichever way round the polygon lists it; ends at equal
    // height keep their order.
    if (a->screenY > b->screenY) {
        const VertexRecord* t = a;
        a = b;
        b = t;
    }
    const PolyDrawState& st = polyDrawState();
    const ScreenPoint pa{rasterwalk::toFixed(a->screenX + st.insetX), rasterwalk::toFixed(a->screenY + st.insetY),
                         rasterwalk::toFixed(a->depth)};
    const ScreenPoint pb{rasterwalk::toFixed(b->screenX + st.insetX), rasterwalk::toFixed(b->screenY + st.insetY),
                         rasterwalk::toFixed(b->depth)};
    if (d3d_IsFrameOpen() != 0) {
        polyDrawLineDevice(pa, 0x10000, pb, 0x10000, colour, exactColour);
    } else if (exactColour != 0) {
        polyDrawExactLine8(pa, pb, colour);
    } else {
        polyDrawLine8(pa, 0x10000, pb, 0x10000, colour);
    }
}

namespace {

D3DTLVERTEX lineVertex(const ScreenPoint& p, int32_t intensity, const uint32_t rgb[3])
{
    const PolyView& view = polyGetView();
    D3DTLVERTEX v{};
    v.sx = static_cast<float>(view.offsetX) + static_cast<float>(p.x) / 65536.0f;
    v.sy = static_cast<float>(view.offsetY) + static_cast<float>(p.y) / 65536.0f;
    v.sz = polyDeviceDepth(static_cast<float>(p.depth) / 65536.0f);
    v.rhw = 1.0f - v.sz;
    uint32_t excess = 0;
    if (intensity > 0x10000) {
        // Intensity above full becomes a white specular highlight: 0x18000 gives an excess of 127,
        // with specular alpha lowered to 128. The 64-bit product keeps large intensities from
        // overflowing.
        const int64_t e = (static_cast<int64_t>(intensity) * 255 - 0xFF0000) >> 16;
        excess = e > 255 ? 255u : static_cast<uint32_t>(e);
        intensity = 0x10000;
    }
    if (intensity < 0) {
        intensity = 0;
    }
    uint32_t ch[3];
    for (int c = 0; c < 3; ++c) {
        ch[c] = static_cast<uint32_t>((static_cast<int64_t>(rgb[c]) * intensity) >> 16);
    }
    v.color = 0xFFu << 24 | ch[0] << 16 | ch[1] << 8 | ch[2];
    v.specular = (255u - excess) << 24 | excess << 16 | excess << 8 | excess;
    return v;
}

}  // namespace

void polyDrawLineDevice(ScreenPoint a, int32_t intensityA, ScreenPoint b, int32_t intensityB, int colour, int flat)
{
    // Clipping moves the ends and adjusts both intensities with them, so it must come before
    // either drawing path.
    if (polyClipLine2D(&a, &b, &intensityA, &intensityB) == 0) {
        return;
    }
    const uint16_t* table = raster16::colourTable();
    if (table == nullptr) {
        return;
    }
    const int index = colour & 0xFF;
    if (d3d_CanDrawLines() != 0) {
        uint32_t rgb[3];
        raster16::splitPixel(table[index], raster16::screenFormat(), rgb);
        D3DTLVERTEX v[2] = {lineVertex(a, flat != 0 ? 0x10000 : intensityA, rgb),
                            lineVertex(b, flat != 0 ? 0x10000 : intensityB, rgb)};
        if (flat != 0) {
            d3d_DrawLinesFlat(v, 2);
        } else {
            d3d_DrawLinesGouraud(v, 2);
        }
        return;
    }
    // A failed lock returns without unlocking. After a successful one, control must reach the
    // unlock at the end; the return inside the lambda skips just one pixel.
    if (d3d_LockBuffer(0) == 0) {
        return;
    }
    const PolyView& view = polyGetView();
    const uint8_t* shade = color_intensity_table() + index * 256;
    const uint16_t flatValue = table[index];
    // The walk yields view-relative points with one interpolated channel, the intensity. The depth
    // argument is ignored, so this path has no depth test.
    rasterwalk::walkLine(a, b, &intensityA, &intensityB, 1, [&](int32_t px, int32_t py, int32_t, const int32_t* v) {
        uint16_t* pixel = raster16::pixelAt(view.offsetX + px, view.offsetY + py);
        if (pixel == nullptr) {
            return;
        }
        if (flat != 0) {
            *pixel = flatValue;
        } else {
            // Each colour has 256 shade columns. Full intensity 0x10000 lands on column 128, and
            // 0x20000 would give 256, so it is held at 255.
            const int32_t column = (v[0] < 0 ? 0 : v[0]) >> 9;
            *pixel = table[shade[column > 255 ? 255 : column]];
        }
    });
    d3d_UnlockBuffer();
}

int renderLock()
{
    // Returns 0 on failure, in which case the caller should neither draw nor unlock.
    return d3d_LockBuffer(0);
}
void renderUnlock()
{
    d3d_UnlockBuffer();
}

void polyPutPixel16(int32_t x, int32_t y, uint16_t value)
{
    const PolyView& view = polyGetView();
    // The bounds are those of the buffer and not of the view, so a point outside the view but
    // inside the buffer is still written.
    uint16_t* pixel = raster16::pixelAt(view.offsetX + x, view.offsetY + y);
    if (pixel != nullptr) {
        *pixel = value;
    }
}

void polyPutPixel16FromTable(int32_t x, int32_t y, const uint32_t* table, int32_t index)
{
    // Keeps the low 16 bits of the entry. The index is not checked and must lie within the table.
    polyPutPixel16(x, y, static_cast<uint16_t>(table[index] & 0xFFFF));
}

namespace {

// The words 2, A, B, 8, 1, C, -1 combine A and B with two destination words, pass over 8 bytes,
// combine C and stop. A count of 0 applies just its skip. The negative skip is the sole end
// condition, so a list must have one.
template <typename Op>
void runSpans(const SpanList* spans, Op op)
{
    const uint32_t* src = spans->source;
    auto* dst = reinterpret_cast<uint8_t*>(spans->destination);
    for (;;) {
        const uint32_t count = *src++;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t d;
            // Skips are in bytes and may leave dst unaligned for a 32-bit access, hence the
            // copies.
            std::memcpy(&d, dst, sizeof d);
            d = op(d, src[i]);
            std::memcpy(dst, &d, sizeof d);
            dst += sizeof d;
        }
        src += count;
        const auto skip = static_cast<int32_t>(*src++);
        if (skip < 0) {
            return;
        }
        dst += skip;
    }
}

}  // namespace

void spanBlendHalf(const SpanList* spans)
{
    const uint32_t mask = spans->mask;
    // The mask clears bits that the shift pushes into the next channel down: for RGB565 pairs,
    // 0x7BEF7BEF turns white 0xFFFF into 0x7BEF. The source is added unhalved, so it must already
    // be at half strength or channels carry into each other.
    runSpans(spans, [mask](uint32_t d, uint32_t s) { return s + ((d >> 1) & mask); });
}

void spanAddOr(const SpanList* spans)
{
    // The sum may carry between channels, and the OR keeps the destination's bits when it does:
    // 0x10 plus 0x10 in a low 5-bit channel gives 0x20, and the result is 0x30. The mask is not
    // used here.
    runSpans(spans, [](uint32_t d, uint32_t s) { return d | (d + s); });
}
