// Object services over Object3D trees: visibility and marks, turning a node to face a point, ray,
// segment, sphere and polygon contact tests, per-polygon handler tables and flags, damage areas
// ("ginsu areas"), flattening a subtree, frame conversions between world and node, and the
// engine's render-mode word. Called by the ship code, the AI and the renderer on the main thread.
#pragma once

#include <cstdint>

#include "engine/object.h"

constexpr float kNoHit = 1e30f;

// Ray options.
constexpr int kRaySkipExcluded = 0x10;

float objGetVisibility(const Object3D* node);
void objSetVisibility(Object3D* node, float v);
void objAddVisibility(Object3D* node, float delta, float minimum);
void objSetMark(Object3D* node);
void objClearMark(Object3D* node);
void objSetOwnerWord(Object3D* node, float value);
void objSetUserWord(Object3D* node, int32_t value);
int32_t objGetUserWord(const Object3D* node);

// Axis arguments are 0..2, or -1 to skip that step. The target lies in the node's parent frame.
int objPointAt(Object3D* node, const Vec3& target, int pointAxis, int turnAxis1, int turnAxis2, int upAxis);
int objPointAtObject(Object3D* node, const Object3D* other, int pointAxis, int turnAxis1, int turnAxis2, int upAxis);
int objPointAtAngles(const Object3D* node, const Object3D* other, int pointAxis, int turnAxis1, int turnAxis2,
                     int upAxis, float* outA, float* outB, float* outC);

float objRayIntersect(const Vec3& origin, const Vec3& direction, Object3D* tree, int* outPolygon, Object3D** outNode,
                      int options);
float objSegmentIntersect(const Vec3& start, const Vec3& end, Object3D* tree, int* outPolygon, Object3D** outNode,
                          int options);
float rayPolygonDistance(const Vec3& origin, const Vec3& direction, const Object3D* node, const Polygon& polygon);
int pointInPolygon(int axisI, int axisJ, const Vec3& point, const Object3D* node, int polygon);
int pointInPointList(int axisI, int axisJ, const Vec3& point, const float* vertices, int count);
void projectionAxes(int* outI, int* outJ, const Vec3& normal);
int objPolygonsIntersect(const Object3D* a, const Object3D* b);
int objSphereTouches(const Vec3& point, const Object3D* tree, float radius);
int objObjectsTouch(const Object3D* a, const Object3D* b);
int sphereOverlap(const Vec3& p, const Vec3& q, float a, float b);
// Whether the segment from start along unitDirection for length meets the sphere; inline, for the
// collision pass asks it of every ship for every shot and beam.
inline int segmentHitsSphere(const Vec3& start, const Vec3& unitDirection, float length, const Vec3& centre,
                             float radius)
{
    const Vec3 D{centre.x - start.x, centre.y - start.y, centre.z - start.z};
    const float d = vecDot(D, unitDirection);
    if (radius * radius - vecLengthSquared(D) + d * d < 0.0f) {
        return 0;
    }
    const float lo = d - radius;
    const float hi = d + radius;
    if ((0.0f < lo && hi < length) || (lo < 0.0f && 0.0f < hi) || (lo < length && length < hi)) {
        return 1;
    }
    return 0;
}

void objSetPolygonCallback(Object3D* node, int polygon, void* userData, PolygonHandlerFn callback);
void* objGetPolygonUserData(const Object3D* node, int polygon);
void objSetPolygonCallback2(Object3D* node, int polygon, void* userData, PolygonHandlerFn callback);
void* objGetPolygonUserData2(const Object3D* node, int polygon);
void polygonSetFlags(Polygon* polygon, uint32_t bits);
void polygonClearFlags(Polygon* polygon, uint32_t bits);
uint32_t polygonTestFlags(const Polygon* polygon, uint32_t bits);
int polygonToggleFlags(Polygon* polygon, uint32_t bits);

// Areas are stamped and timed by the engine's clock (engineGetSeconds).
void objDestroyArea(Object3D* tree, const char* name);
int objIsPolygonHidden(const Object3D* node, int polygon);

// The array is allocated with mem_malloc and owned by the caller.
void objFlattenTree(Object3D* node, Object3D*** outArray, int* outCount, int depth);

struct ScreenPolygonRecord {
    float x, y;
    float z1, z2;
    int32_t colour, specular;
    float u, v;
};
void polygonDump(const ScreenPolygonRecord* records, int count);

void polySetRenderMode(int mode);
int polyGetRenderMode();
const char* objErrorText();
int objInitModule();
void objExitModule();
void objStartHook();

// Frame conversions: out may be the input.
void objPointToWorld(Vec3& out, const Object3D* node, const Vec3& p);
void objPointToLocal(Vec3& out, const Object3D* node, const Vec3& p);
void objDirectionToWorld(Vec3& out, const Object3D* node, const Vec3& d);
void objDirectionToLocal(Vec3& out, const Object3D* node, const Vec3& d);
void objLocalToAncestor(Vec3& out, const Object3D* ancestor, const Vec3& p, const Object3D* node);
void objDirectionToAncestor(Vec3& out, const Object3D* ancestor, const Vec3& d, const Object3D* node);

// Camera of the current view (set once per frame by polySetupCamera from the view's camera
// object) and the conversions between world, camera and screen.
void polySetupCamera();
const Mat3* polyGetViewMatrix();
const Vec3* polyGetCameraPosition();
void polyGetViewAxis(Vec3& out);
void polyWorldToCamera(const Vec3& p, Vec3& out);
void polyCameraToWorld(const Vec3& p, Vec3& out);
void polyCameraDirectionToWorld(const Vec3& d, Vec3& out);
void polyWorldToScreen(const Vec3& p, float out[3]);
// fixedXY: a 16.16 screen point.
void polyScreenToCamera(const int32_t fixedXY[2], Vec3& out);
void polyScreenToWorldDirection(const int32_t fixedXY[2], Vec3& out);

// Render flags of polyRenderObject.
enum : uint32_t {
    kRenderUnlit = 0x1,
    kRenderNoCull = 0x2,
    kRenderFarthest = 0x4,
    kRenderDeferAll = 0x8,
    kRenderBoundsUnclipped = 0x10,
    kRenderNoClip = 0x20,
    kRenderNoFog = 0x80,
    kRenderInsetOnly = 0x100,
};

int polyInit();
void polyExit();
const char* polyGetErrorText();
// Renders one root object and its tree into the current view: the camera-space depth of its
// centre, or -1 when nothing could be drawn.
float polyRenderObject(Object3D* object, uint32_t renderFlags);
Object3D* polyGetCurrentObject();
// The translucent queue restores the object of each polygon it draws.
void polySetCurrentObject(Object3D* object);
void polyGetObjectCameraPosition(Vec3& out);
void polyGetLastScreenBounds(int32_t* minX, int32_t* minY, int32_t* maxX, int32_t* maxY);
int32_t polyGetLastMinDepth();
void polySetTextureWave(int shift, int amplitudeIndex);
void polyClearTextureWave();
void polyGetTextureWave(int* shift, int* amplitudeIndex);
int polyIsRenderingOn();
void polyRenderingOn();
void polyRenderingOff();
int polyToggleRendering();
void polyGetInsetOffsets(float* x, float* y, float* depth);
void polySetInsetOffsets(float x, float y, float depth);
// Relative view (inset): while set, every polyRenderObject first draws the object again into the
// screen rectangle, seen from the reference object's side, with the render object in place of
// the drawn object's first child.
void polySetRelativeView(Object3D* reference, float x0, float y0, float x1, float y1, float scale);
void polyClearRelativeView();
void polySetRenderObject(Object3D* object);
// The scale of the relative view in force; 0 while there is none.
float polyGetRelativeViewScale();

// Services of the game that the pipeline reads (installed at start-up; without them the scene is
// clear and there is no fog). Its clock is the engine's (engine.h).
using PolyVisibilityFn = int (*)();                    // scene translucency 0..255, 255 = clear
using PolyFogAtFn = void (*)(const Vec3& worldPoint);  // scene fog level for a root object
void polySetSceneFogHooks(PolyVisibilityFn visibility, PolyFogAtFn fogAt);

// Camera state set directly (the inset pass and tests).
void polySetCameraState(const Mat3& view, const Vec3& position);
// Widens the last object's screen bounds by a pixel (points drawn between objects).
void polyWidenScreenBounds(int32_t x, int32_t y);
// Frame clock in seconds modulo 256, sampled at the start of each polyRenderObject.
double polyGetAnimationTime();
// Scale to unit length in place; the former length, or 0 (vector unchanged) for a zero vector.
float vec3fNormalize(float* v);
double vec3dNormalize(double* v);

int32_t polyGetFrameStamp();
void polySetFrameStamp(int32_t stamp);
