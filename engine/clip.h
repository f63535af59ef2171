// Clipping and projection for the polygon pipeline: the vertex work records and the work polygon,
// the projection constants of the current view, clip codes, Sutherland-Hodgman polygon clipping
// against one view-volume plane at a time, and the 16.16 screen-rectangle line clips.
// The viewport module loads the view constants when it makes a viewport current.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct Polygon;
struct Object3D;
struct Viewport;

// One projected vertex. Records past a node's point count hold vertices made by clipping.
struct VertexRecord {
    float screenX, screenY, depth;
    float x, y, z;  // camera space
    float red, green, blue;
    float u, v;
    float alpha;
    int32_t cameraStamp, projectStamp;
    uint32_t clipCode;
};

constexpr int kMaxVertexRecords = 8192;
constexpr int kMaxWorkVertices = 128;

struct WorkPolygon {
    int32_t vertices[kMaxWorkVertices];
    const Polygon* source;
    uint8_t colourIndex;
    uint32_t flags;
    int32_t shading;
    float minDepth;
    uint16_t count;
};

enum : uint32_t {
    kClipFar = 0x2000000,
    kClipNear = 0x4000000,
    kClipBottom = 0x8000000,
    kClipTop = 0x10000000,
    kClipRight = 0x20000000,
    kClipLeft = 0x40000000,
    kClipAll = 0x7E000000,
};

// Projection and clip constants of the current view, plus its 8-bit target when it has one.
struct PolyView {
    int32_t width, height;
    float centreX, centreY;
    float scaleX, scaleY;
    float tanX, tanY;
    float nearClip, farClip;
    float fadeFactor1, fadeFactor2;
    uint8_t* pixels;  // 8-bit buffer, or null
    int32_t pitch;
    int32_t* depth;  // 32-bit depth buffer beside it (pitch in entries = width)
    const Object3D* camera;
    int32_t offsetX, offsetY;  // where the view lies on the device's back buffer
    const Viewport* viewport;  // the viewport it was loaded from, or null
    // The device's depth range: a projected depth d goes to (d - nearDepth) x deviceDepthScale.
    // The projection puts depth 0 at distance 128; a view whose near clip is nearer starts the
    // range at its near clip instead (nearDepth below 0), so nothing it draws is pressed to one
    // depth. Set by polySetView and polyLoadViewport from the near clip.
    float nearDepth, deviceDepthScale;
};

// Sets the view directly (tests, benchmarks); no viewport is linked.
void polySetView(const PolyView& view);
// Loads the view from a viewport; the viewport module calls it whenever it loads the projection
// of the current viewport, and polySetupCamera refreshes it once per frame.
void polyLoadViewport(const Viewport* viewport);
// A viewport being freed: when the view was loaded from it, the view keeps none of its buffers
// (nothing draws into freed memory before the next viewport is loaded).
void polyForgetViewport(const Viewport* viewport);
// The far distance of the clip tests: the object's while it renders, the view's for lines.
void polySetFarDistance(float far);
float polyGetFarDistance();

// What the drawing routines need besides the work polygon: set by the pipeline per node and
// polygon, restored by the deferred queue per record.
struct PolyDrawState {
    int32_t translucency;   // scene translucency 0..255, 255 = clear
    uint32_t packedColour;  // (translucency << 24) | the set-up's intensity in each channel
    int32_t insetPass;      // 1 while the inset is drawn: device vertices get no fog
    float insetX, insetY;   // screen offsets of the inset
    float insetDepth;       // subtracted from projected depths
};

// The view, the draw state and the records live here so that the per-vertex calls below are
// inlined where the pipeline runs them.
namespace polyclip {
extern PolyView view;
extern float far;
extern PolyDrawState drawState;
extern VertexRecord records[kMaxVertexRecords];
extern const float* const reciprocalSeeds;  // mathReciprocalSeeds

// 1/z from the seed table and one Newton step; z is not negative.
inline float reciprocal(float z)
{
    uint32_t bits;
    __builtin_memcpy(&bits, &z, sizeof bits);
    const float r = reciprocalSeeds[bits >> 17];
    return r * (2.0f - r * z);
}
}  // namespace polyclip

inline const PolyView& polyGetView()
{
    return polyclip::view;
}
// The projected depth whose device depth is z.
inline float polyDepthOfDevice(float z)
{
    return z / polyclip::view.deviceDepthScale + polyclip::view.nearDepth;
}
// The device depth (0..1) of a projected depth (0..32767 from distance 128 out; below 0 nearer).
inline float polyDeviceDepth(float depth)
{
    return (depth - polyclip::view.nearDepth) * polyclip::view.deviceDepthScale;
}
inline PolyDrawState& polyDrawState()
{
    return polyclip::drawState;
}
inline VertexRecord* polyVertexRecords()
{
    return polyclip::records;
}
int32_t polyCurrentStamp();
void polySetCurrentStamp(int32_t stamp);
// The next free record for clipping; reset per node to just past its points.
void polySetNextFreeRecord(int32_t index);

inline uint32_t polyClipCode(float x, float y, float z)
{
    const PolyView& view = polyclip::view;
    uint32_t code = 0;
    if (z < view.nearClip) {
        code |= kClipNear;
    }
    if (z > polyclip::far) {
        code |= kClipFar;
    }
    const float sx = view.tanX == 1.0f ? z : z * view.tanX;
    const float sy = view.tanY == 1.0f ? z : z * view.tanY;
    if (x < -sx) {
        code |= kClipLeft;
    }
    if (x > sx) {
        code |= kClipRight;
    }
    if (y < -sy) {
        code |= kClipBottom;
    }
    if (y > sy) {
        code |= kClipTop;
    }
    return code;
}

using ClipDistanceFn = float (*)(const VertexRecord& v);
float clipDistanceFar(const VertexRecord& v);
float clipDistanceNear(const VertexRecord& v);
float clipDistanceLeft(const VertexRecord& v);
float clipDistanceRight(const VertexRecord& v);
float clipDistanceTop(const VertexRecord& v);
float clipDistanceBottom(const VertexRecord& v);
ClipDistanceFn polyClipDistanceFor(uint32_t clipBit);

int polyClipPolygon(WorkPolygon* polygon, ClipDistanceFn distance, int textured);
// Far, near, left, right, top, bottom, each only when orCode has its bit.
int polyClipPolygonByCode(WorkPolygon* polygon, uint32_t orCode, int textured);

// 16.16 points; 0 rejected, 1 clipped, 2 unchanged.
struct ScreenPoint {
    int32_t x, y;
    int32_t depth;
};
int polyClipLine2D(ScreenPoint* a, ScreenPoint* b, int32_t* intensityA, int32_t* intensityB);
int polyClipLine2DGouraud(ScreenPoint* a, ScreenPoint* b, int32_t rgbA[3], int32_t rgbB[3]);

// Screen x, y and depth of a camera-space point; a point behind the eye gets depth 0 and keeps
// out[0] and out[1] as they were.
inline void projectPointFloat(const Vec3& camera, float out[3])
{
    if (__builtin_signbit(camera.z)) {
        out[2] = 0.0f;
        return;
    }
    const PolyView& view = polyclip::view;
    const float m = polyclip::reciprocal(camera.z);
    out[0] = camera.x * m * view.scaleX + view.centreX;
    out[1] = camera.y * m * -view.scaleY + view.centreY;
    out[2] = 32767.0f - 4194176.0f * m;
}
void projectPointFixed(const Vec3& camera, int32_t out[3]);
float polyDistanceFade(const Vec3& camera);
