/*
 * Clips polygons against the view volume in camera space and lines against the screen rectangle in
 * 16.16 fixed point, and keeps the view state that both depend on. A view is loaded first, and the
 * current stamp and next free record are set before polygons are clipped. Polygon clipping
 * rewrites a polygon's list of vertex indices and appends the crossing points it creates to the
 * shared record array. Projection yields screen coordinates in the same 16.16 scale that the line
 * clippers use. Everything runs on shared globals, so only one view is current at a time.
 */
#include "engine/clip.h"

#include <cmath>
#include <cstring>

#include "engine/viewport.h"

namespace polyclip {
PolyView view = {640,  480,  320.0f,  240.0f, 320.0f,  320.0f,  1.0f, 0.75f, 1.0f,   100000.0f,
                 0.0f, 0.0f, nullptr, 0,      nullptr, nullptr, 0,    0,     nullptr, 0.0f, 1.0f / 32767.0f};
float far = 100000.0f;
PolyDrawState drawState = {255, 0xFFFFFFFFu, 0, 0.0f, 0.0f, 0.0f};
VertexRecord records[kMaxVertexRecords];
const float* const reciprocalSeeds = mathReciprocalSeeds();
}  // namespace polyclip

namespace {

// These are references to the polyclip objects, not copies, so a change made through either name
// is seen through the other.
PolyView& g_view = polyclip::view;
float& g_far = polyclip::far;
VertexRecord (&g_records)[kMaxVertexRecords] = polyclip::records;
int32_t g_stamp = 1;
int32_t g_nextFree = 0;
// Holds the output list while the input list is still being read; being shared, it allows one
// polygon clip at a time.
int32_t g_clipScratch[kMaxWorkVertices];

float lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Derives the lowest depth in use and the factor that scales the span up to 32767 to 1. A near
// clip of 64 gives 32767 - 65534 = -32767 and a scale of 1/65534; at 128 the depth is exactly 0
// and the scale 1/32767.
void setDeviceDepthRange(PolyView& view)
{
    // Depth 32767 - 4194176 / near at the near clip; none below 0 where the clip is 128 or farther.
    const double atNear = view.nearClip > 0.0f ? 32767.0 - 4194176.0 / static_cast<double>(view.nearClip) : 0.0;
    view.nearDepth = static_cast<float>(atNear < 0.0 ? atNear : 0.0);
    view.deviceDepthScale = static_cast<float>(1.0 / (32767.0 - static_cast<double>(view.nearDepth)));
}

}  // namespace

void polySetView(const PolyView& view)
{
    g_view = view;
    setDeviceDepthRange(g_view);
    // A view set by value belongs to no viewport, so polyForgetViewport will not match it later.
    g_view.viewport = nullptr;
    g_far = view.farClip;
}

void polyLoadViewport(const Viewport* v)
{
    if (v == nullptr) {
        return;
    }
    // The view is a snapshot: later changes to the viewport's numbers take effect only when it is
    // loaded again, while the buffer, depth and camera pointers stay borrowed from it.
    PolyView view{};
    view.width = v->width;
    view.height = v->height;
    view.centreX = static_cast<float>(v->centre_x);
    view.centreY = static_cast<float>(v->centre_y);
    view.scaleX = v->scale_x;
    view.scaleY = v->scale_y;
    view.tanX = v->tan_x;
    view.tanY = v->tan_y;
    view.nearClip = v->near_clip;
    view.farClip = v->far_clip;
    view.fadeFactor1 = v->fade1;
    view.fadeFactor2 = v->fade2;
    // The 8-bit target is usable only with a depth buffer of the view's own size beside it.
    const bool depthFits = v->depth != nullptr && v->depth_width == v->width && v->depth_height >= v->height;
    view.pixels = depthFits ? v->buffer : nullptr;
    view.pitch = v->pitch;
    view.depth = depthFits ? reinterpret_cast<int32_t*>(v->depth) : nullptr;
    view.camera = v->camera;
    view.offsetX = v->x;
    view.offsetY = v->y;
    view.viewport = v;
    setDeviceDepthRange(view);
    g_view = view;
    g_far = view.farClip;
}

void polyForgetViewport(const Viewport* viewport)
{
    // Only the viewport that is loaded now may clear the borrowed pointers. Sizes, scales and clip
    // distances are kept, so projection and clipping still have their numbers.
    if (viewport == nullptr || g_view.viewport != viewport) {
        return;
    }
    g_view.pixels = nullptr;
    g_view.depth = nullptr;
    g_view.camera = nullptr;
    g_view.viewport = nullptr;
}

void polySetFarDistance(float far)
{
    // Moves the far plane and the end of the distance fade, but not the view's own farClip; the
    // next view load overwrites it.
    g_far = far;
}
float polyGetFarDistance()
{
    return g_far;
}
int32_t polyCurrentStamp()
{
    return g_stamp;
}
void polySetCurrentStamp(int32_t stamp)
{
    g_stamp = stamp;
}
void polySetNextFreeRecord(int32_t index)
{
    g_nextFree = index;
}

float clipDistanceFar(const VertexRecord& v)
{
    return g_far - v.z;
}
float clipDistanceNear(const VertexRecord& v)
{
    return v.z - g_view.nearClip;
}

float clipDistanceLeft(const VertexRecord& v)
{
    // Zero or more is inside, as for each of these distances. With tanX 1, a point at z 10 and x
    // -12 gives -2 and lies outside; a tangent of 1 just saves the multiplication.
    return g_view.tanX == 1.0f ? v.x + v.z : v.z * g_view.tanX + v.x;
}

float clipDistanceRight(const VertexRecord& v)
{
    return g_view.tanX == 1.0f ? v.z - v.x : v.z * g_view.tanX - v.x;
}

float clipDistanceTop(const VertexRecord& v)
{
    return g_view.tanY == 1.0f ? v.z - v.y : v.z * g_view.tanY - v.y;
}

float clipDistanceBottom(const VertexRecord& v)
{
    return g_view.tanY == 1.0f ? v.y + v.z : v.z * g_view.tanY + v.y;
}

ClipDistanceFn polyClipDistanceFor(uint32_t clipBit)
{
    switch (clipBit) {
    case kClipFar:
        return clipDistanceFar;
    case kClipNear:
        return clipDistanceNear;
    case kClipLeft:
        return clipDistanceLeft;
    case kClipRight:
        return clipDistanceRight;
    case kClipTop:
        return clipDistanceTop;
    case kClipBottom:
        return clipDistanceBottom;
    default:
        return nullptr;
    }
}

int polyClipPolygon(WorkPolygon* polygon, ClipDistanceFn distance, int textured)
{
    const int count = polygon->count;
    if (count == 0) {
        return 0;
    }
    int out = 0;
    int prevIndex = polygon->vertices[count - 1];
    float dPrev = distance(g_records[prevIndex]);
    for (int i = 0; i < count; ++i) {
        const int curIndex = polygon->vertices[i];
        const float dCur = distance(g_records[curIndex]);
        const bool prevInside = dPrev >= 0.0f;
        const bool curInside = dCur >= 0.0f;
        // A crossing needs a new vertex only when the current one is not itself on the plane,
        // since that one is added below anyway. Without room in the list or the record array the
        // vertex is left out.
        if (prevInside != curInside && dCur != 0.0f && out < kMaxWorkVertices && g_nextFree < kMaxVertexRecords) {
            // The distances lie on opposite sides of zero here, so the divisor cannot be zero.
            // Distances 3 and -1 give t = 0.75.
            const float t = dPrev / (dPrev - dCur);
            const VertexRecord& a = g_records[prevIndex];
            const VertexRecord& b = g_records[curIndex];
            VertexRecord& n = g_records[g_nextFree];
            n.x = lerp(a.x, b.x, t);
            n.y = lerp(a.y, b.y, t);
            n.z = lerp(a.z, b.z, t);
            n.red = lerp(a.red, b.red, t);
            n.green = lerp(a.green, b.green, t);
            n.blue = lerp(a.blue, b.blue, t);
            n.alpha = lerp(a.alpha, b.alpha, t);
            // Untextured polygons leave u and v holding whatever the record had before.
            if (textured != 0) {
                n.u = lerp(a.u, b.u, t);
                n.v = lerp(a.v, b.v, t);
            }
            n.cameraStamp = g_stamp;
            // One behind the current stamp, unlike cameraStamp: the camera coordinates are fresh,
            // but no screen position has been computed for this record.
            n.projectStamp = g_stamp - 1;
            // The new vertex may still lie outside a plane handled later; that is harmless here
            // because each pass measures distances and does not read this code.
            n.clipCode = 0;
            g_clipScratch[out++] = g_nextFree++;
        }
        if (curInside && out < kMaxWorkVertices) {
            g_clipScratch[out++] = curIndex;
        }
        prevIndex = curIndex;
        dPrev = dCur;
    }
    std::memcpy(polygon->vertices, g_clipScratch, sizeof(int32_t) * static_cast<size_t>(out));
    polygon->count = static_cast<uint16_t>(out);
    return out;
}

int polyClipPolygonByCode(WorkPolygon* polygon, uint32_t orCode, int textured)
{
    // Near comes before the four sides, so their tests see no vertex in front of the near plane. A
    // polygon emptied by one plane passes through the rest with a count of 0.
    static constexpr uint32_t kOrder[6] = {kClipFar, kClipNear, kClipLeft, kClipRight, kClipTop, kClipBottom};
    for (const uint32_t bit : kOrder) {
        if ((orCode & bit) != 0) {
            polyClipPolygon(polygon, polyClipDistanceFor(bit), textured);
        }
    }
    return polygon->count;
}

namespace {

enum : int { kOutLeft = 1, kOutRight = 2, kOutTop = 4, kOutBottom = 8 };

int outcode(const ScreenPoint& p)
{
    int c = 0;
    if (p.x < 0) {
        c |= kOutLeft;
    } else if (p.x > ((g_view.width - 1) << 16)) {
        // The limit is the last pixel's own coordinate: for a width of 640, 639 << 16, so 639.5
        // already counts as outside.
        c |= kOutRight;
    }
    if (p.y < 0) {
        c |= kOutTop;
    } else if (p.y > ((g_view.height - 1) << 16)) {
        c |= kOutBottom;
    }
    return c;
}

int32_t moveBy(int32_t from, int32_t to, int64_t num, int64_t den)
{
    if (den == 0) {
        return from;
    }
    // Multiplying in 64 bits before dividing keeps the fraction: from 0 to 100 with 1 / 4 gives
    // 25.
    return static_cast<int32_t>(from + (static_cast<int64_t>(to) - from) * num / den);
}

// Cohen-Sutherland in 16.16, carrying n values along with each endpoint.
int clipLine(ScreenPoint* a, ScreenPoint* b, int32_t* va, int32_t* vb, int n)
{
    int ca = outcode(*a);
    int cb = outcode(*b);
    if ((ca | cb) == 0) {
        // 2 means untouched, 1 means shortened but visible, and 0 means nothing is left to draw,
        // though the endpoints may have been moved by then.
        return 2;
    }
    const int32_t right = (g_view.width - 1) << 16;
    const int32_t bottom = (g_view.height - 1) << 16;
    for (int guard = 0; guard < 8; ++guard) {
        // Both ends lie beyond the same edge, so no part of the line can be visible.
        if ((ca & cb) != 0) {
            return 0;
        }
        if ((ca | cb) == 0) {
            return 1;
        }
        const bool first = ca != 0;
        ScreenPoint* p = first ? a : b;
        const ScreenPoint* q = first ? b : a;
        int32_t* vp = first ? va : vb;
        const int32_t* vq = first ? vb : va;
        const int code = first ? ca : cb;
        int64_t num = 0;
        int64_t den = 0;
        int32_t edge = 0;
        bool alongY = false;
        // One edge is handled per pass. An end beyond a corner is moved to the top or bottom
        // first, and its new outcode decides whether a side is still needed.
        if ((code & kOutBottom) != 0) {
            edge = bottom;
            alongY = true;
        } else if ((code & kOutTop) != 0) {
            edge = 0;
            alongY = true;
        } else if ((code & kOutRight) != 0) {
            edge = right;
        } else {
            edge = 0;
        }
        if (alongY) {
            // The fraction must be taken before p->y is overwritten, and is reused for the carried
            // values below. With p at row -10, q at row 30 and the edge at 0, it is 10 / 40, so
            // everything moves a quarter of the way.
            num = static_cast<int64_t>(edge) - p->y;
            den = static_cast<int64_t>(q->y) - p->y;
            p->x = moveBy(p->x, q->x, num, den);
            p->depth = moveBy(p->depth, q->depth, num, den);
            p->y = edge;
        } else {
            num = static_cast<int64_t>(edge) - p->x;
            den = static_cast<int64_t>(q->x) - p->x;
            p->y = moveBy(p->y, q->y, num, den);
            p->depth = moveBy(p->depth, q->depth, num, den);
            p->x = edge;
        }
        for (int i = 0; i < n; ++i) {
            vp[i] = moveBy(vp[i], vq[i], num, den);
        }
        if (first) {
            ca = outcode(*a);
        } else {
            cb = outcode(*b);
        }
    }
    return (ca | cb) == 0 ? 1 : 0;
}

}  // namespace

int polyClipLine2D(ScreenPoint* a, ScreenPoint* b, int32_t* intensityA, int32_t* intensityB)
{
    return clipLine(a, b, intensityA, intensityB, 1);
}

int polyClipLine2DGouraud(ScreenPoint* a, ScreenPoint* b, int32_t rgbA[3], int32_t rgbB[3])
{
    return clipLine(a, b, rgbA, rgbB, 3);
}

void projectPointFixed(const Vec3& camera, int32_t out[3])
{
    // Testing the sign bit also catches -0.0. Such a point gets depth 0, and out[0] and out[1] are
    // left unwritten.
    if (std::signbit(camera.z)) {
        out[2] = 0;
        return;
    }
    const float m = polyclip::reciprocal(camera.z);
    // With scale and centre both 320, x 64 at z 128 lands on column 480, stored as 480 << 16. The
    // row uses a negated scale because screen rows grow downward.
    out[0] = fastFloatToInt(static_cast<double>(camera.x * m) * g_view.scaleX * 65536.0 + g_view.centreX * 65536.0);
    out[1] = fastFloatToInt(static_cast<double>(camera.y * m) * -g_view.scaleY * 65536.0 + g_view.centreY * 65536.0);
    // Depth grows with distance towards 32767 and is 0 at z 128.
    out[2] = fastFloatToInt(65536.0 * (32767.0 - 4194176.0 * static_cast<double>(m)));
}

// Gives 0 for no fade up to 1 at the far distance. With near 100, far 1100 and a factor of 0.5,
// fading starts at 600, and z 850 gives 0.5. A factor of 1 turns it off.
float polyDistanceFade(const Vec3& camera)
{
    const float s = g_view.fadeFactor1;
    if (s == 1.0f) {
        return 0.0f;
    }
    const float nearClip = g_view.nearClip;
    const float start = nearClip + (g_far - nearClip) * s;
    if (camera.z < start) {
        return 0.0f;
    }
    const float span = g_far - start;
    // When the start reaches the far distance there is no span to divide by, so the point counts
    // as fully faded.
    float f = span > 0.0f ? (camera.z - start) / span : 1.0f;
    if (f < 0.0f) {
        f = 0.0f;
    }
    if (f > 1.0f) {
        f = 1.0f;
    }
    return f;
}
