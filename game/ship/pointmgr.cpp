/*
 * Keeps the list of live puffs and writes them as small prepared sprites straight into the locked
 * colour buffer. A set of eight images is built per colour with the row steps of one buffer pitch
 * worked into it; points refer to a set without owning it, so freeing a set also drops its points.
 * An update ages, moves and fades the points and then runs the emitters. A draw tests the points
 * under the depth lock, then draws the visible ones under the colour lock. Dropped points move to
 * a spare list that pointmgrFreeAll returns to the heap.
 */
#include "game/ship/pointmgr.h"

#include "engine/clip.h"
#include "engine/d3d_frame.h"
#include "engine/math.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "game/base/dlist.h"
#include "game/base/frame.h"
#include "game/base/random.h"
#include "game/base/driver.h"
#include "game/ship/pointmgr_emit.h"
#include "game/ship/pointmgr_zbuf.h"
#include "zwk/debug.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kImages = 8;
// The shape table has one column more than this, so that even the 14-row image ends in a 0 for
// callers of pointmgrPuffRows.
constexpr int kMaxRows = 14;
// Just below 1 on purpose: pointmgrPuffImage turns it into size 7, while exactly 1.0 has the next
// exponent and would wrap round to size 0.
constexpr float kIntensityLimit = 0.99998474f;  // 0xffff / 0x10000
// The points leave the screen's edge this far in before they are drawn.
constexpr int kScreenMargin = 3;

// Words across each row of the eight puff shapes, 0 ending the list.
constexpr uint8_t kPuffRows[kImages][kMaxRows + 1] = {
    {1},
    {1, 1},
    {1, 2, 1},
    {1, 2, 3, 2, 1},
    {1, 2, 3, 4, 4, 3, 2, 1},
    {2, 3, 4, 5, 5, 5, 5, 4, 3, 2},
    {2, 4, 5, 5, 6, 6, 6, 6, 5, 5, 4, 2},
    {2, 4, 5, 6, 6, 7, 7, 7, 7, 6, 6, 5, 4, 2},
};

int rowCount(int image)
{
    int n = 0;
    while (n < kMaxRows && kPuffRows[image][n] != 0) {
        ++n;
    }
    return n;
}

// The result is in words of two 16-bit pixels, so it is also half the width in pixels, which is
// how pointmgrDrawImage centres an image.
int widestRow(int image)
{
    int w = 0;
    for (int r = 0; r < rowCount(image); ++r) {
        w = kPuffRows[image][r] > w ? kPuffRows[image][r] : w;
    }
    return w;
}

// Puffs are drawn only with a set built for the pitch of the buffer being drawn.
struct PuffImage {
    // One run per row: the word count, that many pixel words, then the byte step to the next row,
    // or 0xFFFFFFFF after the last row. Allocated with malloc and owned by the set.
    uint32_t* spans;
};

}  // namespace

// The pitch is kept because the steps inside the spans are right for that pitch alone;
// pointmgrDrawImage compares it before drawing.
struct PuffImageSet {
    PuffImage images[kImages];
    int32_t pitch;
};

namespace {

// Doubly linked, newest first. The points own neither their images nor their objects.
PuffPoint* g_points = nullptr;
// Freed points wait here for the next ones, so that a burst of sparks allocates nothing.
PuffPoint* g_spare = nullptr;

// Overwrites p->next with the spare list's head, so a caller walking g_points must read the next
// point before this call. The spare list is singly linked, hence the null prev.
void unlinkPoint(PuffPoint* p)
{
    dlist::unlink(g_points, p);
    p->next = g_spare;
    p->prev = nullptr;
    g_spare = p;
}

void emptyPoints()
{
    while (g_points != nullptr) {
        unlinkPoint(g_points);
    }
}

// Scales a 0..1 value to the width of the mask and moves it into place. With mask 0x07E0 the shift
// is 5 and the top value 63, so 0.5 gives 31 and the result 0x03E0.
uint32_t packChannel(float value, uint32_t mask)
{
    // Without this the search for the lowest set bit would never end on an empty mask.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) {
        ++shift;
    }
    const uint32_t top = mask >> shift;
    const float c = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return (static_cast<uint32_t>(c * static_cast<float>(top)) << shift) & mask;
}

// Per channel, the bits a halved pixel may keep: each channel's top bit is cleared, so that the
// shift does not carry one channel's low bit into the next. Both 16-bit halves of the word.
uint32_t halfBlendMask(const HostPixelFormat& format)
{
    // For 5-6-5 pixels (0xF800, 0x07E0, 0x001F) the three terms are 0x7800, 0x03E0 and 0x000F, so
    // m is 0x7BEF and the result 0x7BEF7BEF.
    const uint32_t m = (((format.red_mask >> 1) & format.red_mask) | ((format.green_mask >> 1) & format.green_mask) |
                        ((format.blue_mask >> 1) & format.blue_mask)) &
                       0xFFFFu;
    return m | m << 16;
}

// Builds one image as a span list. On failure out->spans is null, which pointmgrFreePuff accepts.
bool buildImage(PuffImage* out, int image, float factor, const float rgb[3], const HostPixelFormat& format,
                int32_t pitch)
{
    const int rows = rowCount(image);
    int words = 0;
    for (int r = 0; r < rows; ++r) {
        // Two words on top of the pixels: the count in front and the step behind. The shape 1, 2,
        // 1 needs 3 + 4 + 3 = 10 words.
        words += kPuffRows[image][r] + 2;
    }
    out->spans = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * static_cast<size_t>(words)));
    if (out->spans == nullptr) {
        return false;
    }
    uint32_t* w = out->spans;
    // A row of n words reaches n pixels, or 2n bytes, to each side of the centre. The step from
    // its end to the next row's start is therefore the pitch less 2 * (across + next): from 1 word
    // to 2 words at pitch 1280 it is 1274 bytes.
    for (int r = 0; r < rows; ++r) {
        const int across = kPuffRows[image][r];
        *w++ = static_cast<uint32_t>(across);
        // m is the middle of the row and o brings the distance from it to -1..1. A one-word row
        // has m = 0 and takes o = 1 to avoid dividing by zero.
        const float m = static_cast<float>(across - 1) * 0.5f;
        const float o = m == 0.0f ? 1.0f : 1.0f / m;
        for (int i = 0; i < across; ++i) {
            const float d = (static_cast<float>(i) - m) * o;
            // Brightness falls off as a parabola from 1 in the middle to 0.5 at both ends: three
            // words give 0.5, 1, 0.5 before the random grain.
            const float v = (1.0f - d * d + 1.0f) * 0.5f;
            float level = v * 0.9f + randomFloat(0.2f * v);
            // Clamped before the dimming factor, so that no grain can lift a pixel above factor
            // times the colour.
            level = (level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level)) * factor;
            const uint32_t pixel = packChannel(level * rgb[0], format.red_mask) |
                                   packChannel(level * rgb[1], format.green_mask) |
                                   packChannel(level * rgb[2], format.blue_mask);
            *w++ = (pixel & 0xFFFFu) | (pixel & 0xFFFFu) << 16;
        }
        // From the end of this row to the start of the next one, both centred.
        const int next = r + 1 < rows ? kPuffRows[image][r + 1] : 0;
        *w++ = r + 1 < rows ? static_cast<uint32_t>(pitch - 2 * (across + next)) : 0xFFFFFFFFu;
    }
    return true;
}

void pointWorld(const PuffPoint* p, Vec3& out)
{
    out = Vec3{p->position[0], p->position[1], p->position[2]};
    if (p->object != nullptr) {
        objPointToWorld(out, p->object, out);
    }
}

}  // namespace

PointEffect* pointmgrEffects()
{
    return nullptr;
}

void pointmgrForgetObject(Object3D* object)
{
    if (object == nullptr) {
        return;
    }
    for (PuffPoint* p = g_points; p != nullptr; p = p->next) {
        for (const Object3D* n = object; n != nullptr; n = n->nextSibling) {
            if (p->object != nullptr && (p->object == n || p->frameObject == n)) {
                // The world position must be worked out while p->object is still set, since
                // pointWorld goes through it. Points without an object are in world coordinates
                // already and are passed over.
                Vec3 world;
                pointWorld(p, world);
                p->position[0] = world.x;
                p->position[1] = world.y;
                p->position[2] = world.z;
                p->object = nullptr;
                p->frameObject = nullptr;
                break;
            }
        }
    }
    if (object->firstChild != nullptr) {
        pointmgrForgetObject(object->firstChild);
    }
}

// Points go first, so that freeing the emitters' image sets finds none left to unlink. The spare
// points are kept for reuse.
void pointmgrReset()
{
    emptyPoints();
    pointmgrEmittersClear();
}

// The live points are moved to the spare list first, so the loop at the end frees both kinds.
void pointmgrFreeAll()
{
    emptyPoints();
    pointmgrEmittersClear();
    while (g_spare != nullptr) {
        PuffPoint* next = g_spare->next;
        std::free(g_spare);
        g_spare = next;
    }
}

PuffImageSet* pointmgrBuildPuff(int mode, float red, float green, float blue)
{
    const float factor = mode == 0 || mode == 1 ? 0.125f : mode == 2 ? 0.5f : 1.0f;
    const float rgb[3] = {red, green, blue};
    if (d3d_LockBuffer(0) == 0) {
        debug_print("Unable to build puff.\n");
        return nullptr;
    }
    // Copied while the lock is held; the images are then built in ordinary memory with the buffer
    // unlocked.
    const HostPixelFormat format = g_lockedBuffer.colour_desc.format;
    const int32_t pitch = g_lockedBuffer.colour_pitch;
    d3d_UnlockBuffer();
    // Zeroed, so that images not reached after a failure have null spans and the half-built set
    // can go through pointmgrFreePuff.
    auto* set = static_cast<PuffImageSet*>(std::calloc(1, sizeof(PuffImageSet)));
    bool built = set != nullptr;
    for (int i = 0; built && i < kImages; ++i) {
        built = buildImage(&set->images[i], i, factor, rgb, format, pitch);
    }
    if (!built) {
        pointmgrFreePuff(set);
        debug_print("Unable to build puff.\n");
        return nullptr;
    }
    set->pitch = pitch;
    return set;
}

void pointmgrFreePuff(PuffImageSet* images)
{
    if (images == nullptr) {
        return;
    }
    // No puff may keep drawing with a freed set.
    PuffPoint* p = g_points;
    while (p != nullptr) {
        // Read before unlinkPoint, which redirects p->next into the spare list.
        PuffPoint* next = p->next;
        if (p->images == images) {
            unlinkPoint(p);
        }
        p = next;
    }
    for (PuffImage& image : images->images) {
        std::free(image.spans);
    }
    std::free(images);
}

// The set is shared, not copied: it has to outlive the point or be released with pointmgrFreePuff,
// which takes the point off the list.
PuffPoint* pointmgrAddPoint(Object3D* object, Object3D* frameObject, const float position[3],
                            const float velocity[3], PuffImageSet* images, float intensity, float intensityRate,
                            int32_t lifetimeMs, uint32_t flags)
{
    if (mainGet3DView() == nullptr || images == nullptr) {
        return nullptr;
    }
    PuffPoint* p = g_spare;
    if (p != nullptr) {
        g_spare = p->next;
    } else {
        p = static_cast<PuffPoint*>(std::malloc(sizeof(PuffPoint)));
        if (p == nullptr) {
            return nullptr;
        }
    }
    // A reused point still holds its old values; clearing it also sets the age to 0.
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    std::memcpy(p->position, position, sizeof p->position);
    std::memcpy(p->velocity, velocity, sizeof p->velocity);
    p->lifetime = lifetimeMs;
    // The visible bit belongs to pointmgrDraw, which sets it after the depth test, so a caller's
    // value is dropped.
    p->flags = flags & ~kPuffVisible;
    p->images = images;
    p->intensity = intensity < kIntensityLimit ? intensity : kIntensityLimit;
    p->intensityRate = intensityRate;
    p->object = object;
    p->frameObject = frameObject;
    dlist::pushFront(g_points, p);
    return p;
}

PuffPoint* pointmgrPoints()
{
    return g_points;
}

void pointmgrUpdate()
{
    const uint32_t ms = mainGetFrameMs();
    const float dt = static_cast<float>(ms) * 0.001f;
    PuffPoint* p = g_points;
    while (p != nullptr) {
        PuffPoint* next = p->next;
        p->age += static_cast<int32_t>(ms);
        // A puff whose age equals its lifetime still lives: with 100 ms and steps of 40 it
        // survives at 40 and 80 and goes at 120.
        if (p->age > p->lifetime) {
            unlinkPoint(p);
            p = next;
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            p->position[i] += p->velocity[i] * dt;
        }
        if (p->intensityRate != 0.0f) {
            p->intensity += p->intensityRate * dt;
            // Reaching either end stops the fade. A puff at 0 is not removed; it goes on drawing
            // the smallest image until its lifetime ends.
            if (p->intensity < 0.0f) {
                p->intensity = 0.0f;
                p->intensityRate = 0.0f;
            } else if (p->intensity >= 1.0f) {
                p->intensity = kIntensityLimit;
                p->intensityRate = 0.0f;
            }
        }
        // Drifting puffs lose about 1 % of their speed per second, and in a frame at most one axis
        // gets a random nudge.
        if ((p->flags & kPuffDrifting) != 0) {
            for (float& v : p->velocity) {
                v -= v * 0.01f * dt;
            }
            const int r = randomNext();
            // Values 0 to 2 pick an axis; 3 would index past the velocity, so that frame has no
            // nudge.
            if ((r & 3) != 3) {
                p->velocity[r & 3] *= 1.0f - dt * 0.5f + randomFloat(dt);
            }
        }
        p = next;
    }
    // Run after the loop, so that puffs emitted now keep age 0 and their starting point until the
    // next update.
    pointmgrEmittersUpdate();
}

int pointmgrPuffImage(float intensity, uint32_t flags)
{
    int size = 0;
    // Fainter values must not reach the mask below: 0.003 has exponent -8 and would wrap round to
    // size 7.
    if (intensity >= 1.0f / 128.0f) {
        // The float's exponent: [1/128, 1/64) gives 1 ... [1/2, 1) gives 7.
        int exponent = 0;
        std::frexp(intensity, &exponent);
        // An intensity of 0.3 has exponent -1, giving 126 & 7 = 6; without kPuffAllSizes that is
        // halved to image 3.
        size = (exponent - 1 + 127 + 1) & 7;
    }
    return (flags & kPuffAllSizes) != 0 ? size : size / 2;
}

const uint8_t* pointmgrPuffRows(int image)
{
    return image >= 0 && image < kImages ? kPuffRows[image] : nullptr;
}

void pointmgrDraw()
{
    if (g_points == nullptr || zbufCalibrationRecorded() == 0) {
        return;
    }
    // All depth tests share one lock, and it is released before the colour buffer is locked. If
    // either lock fails nothing is drawn.
    if (d3d_LockBuffer(4) == 0) {
        return;
    }
    for (PuffPoint* p = g_points; p != nullptr; p = p->next) {
        p->flags &= ~kPuffVisible;
        Vec3 world;
        pointWorld(p, world);
        if (pointmgrDepthTest(world, &p->screenX, &p->screenY) != 0) {
            p->flags |= kPuffVisible;
        }
    }
    d3d_UnlockBuffer();
    if (d3d_LockBuffer(0) == 0) {
        return;
    }
    for (const PuffPoint* p = g_points; p != nullptr; p = p->next) {
        if ((p->flags & kPuffVisible) != 0) {
            pointmgrDrawImage(p->images, pointmgrPuffImage(p->intensity, p->flags), p->screenX, p->screenY, 0);
        }
    }
    d3d_UnlockBuffer();
}

int pointmgrDepthTest(const Vec3& world, int32_t* x, int32_t* y)
{
    if (g_lockedBuffer.depth == nullptr) {
        return 0;
    }
    const PolyView& view = polyGetView();
    Vec3 camera;
    polyWorldToCamera(world, camera);
    int32_t projected[3];
    projectPointFixed(camera, projected);
    // Not in front of the camera, so the projected x and y are of no use.
    if (projected[2] <= 0) {
        return 0;
    }
    const int32_t px = projected[0] >> 16;
    const int32_t py = projected[1] >> 16;
    // The table runs over the device's depth range.
    const float device = polyDeviceDepth(static_cast<float>(projected[2]) / 65536.0f) * static_cast<float>(kZTableEntries - 1);
    // Clamped at both ends, so that a depth outside the device range still indexes inside the
    // table.
    const int entry = device <= 0.0f ? 0 : (device >= kZTableEntries - 1 ? kZTableEntries - 1 : static_cast<int>(device));
    const uint16_t z = pointmgrZTable()[entry];
    if (px < kScreenMargin || px >= view.width - kScreenMargin || py < kScreenMargin ||
        py >= view.height - kScreenMargin || z == 0) {
        return 0;
    }
    // From view to buffer coordinates; the view may start away from the buffer's corner, so the
    // buffer's size is checked separately.
    const int32_t bx = view.offsetX + px;
    const int32_t by = view.offsetY + py;
    if (bx >= g_lockedBuffer.depth_desc.width || by >= g_lockedBuffer.depth_desc.height) {
        return 0;
    }
    uint16_t stored = 0;
    std::memcpy(&stored, g_lockedBuffer.depth + by * g_lockedBuffer.depth_pitch + bx * 2, sizeof stored);
    // A smaller stored value is nearer and hides the point; an equal one lets it show.
    if (stored < z) {
        return 0;
    }
    *x = px;
    *y = py;
    return 1;
}

void pointmgrDrawImage(const PuffImageSet* images, int image, int32_t x, int32_t y, int half)
{
    const int32_t pitch = g_lockedBuffer.colour_pitch;
    // With another pitch the stored row steps would land the later rows in the wrong place.
    if (images == nullptr || image < 0 || image >= kImages || images->pitch != pitch) {
        return;
    }
    const PolyView& view = polyGetView();
    // Centred on the point; an image that would cross the buffer's edge is not drawn, since the
    // span lists carry no clipping.
    const int32_t left = view.offsetX + x - widestRow(image);
    // Image 7 is 14 pixels wide and 14 rows high: around buffer point (100, 100) its box starts at
    // (93, 93).
    const int32_t top = view.offsetY + y - rowCount(image) / 2;
    if (left < 0 || top < 0 || left + 2 * widestRow(image) > g_lockedBuffer.colour_desc.width ||
        top + rowCount(image) > g_lockedBuffer.colour_desc.height) {
        return;
    }
    // The box is tested with the widest row, but writing starts at the first row, which may be
    // narrower: for image 7 that is 2 pixels left of the centre, not 7.
    const int32_t firstLeft = view.offsetX + x - kPuffRows[image][0];
    SpanList spans{0, images->images[image].spans,
                   reinterpret_cast<uint32_t*>(g_lockedBuffer.colour + top * pitch + firstLeft * 2)};
    if (half != 0) {
        spans.mask = halfBlendMask(g_lockedBuffer.colour_desc.format);
        spanBlendHalf(&spans);
    } else {
        spanAddOr(&spans);
    }
}
