// Object trees: the Object3D node with its points, polygons and surfaces (shared between clones
// through reference-counted arrays), its placement in the parent, its motion and bounds. Nodes are
// made by the model reader, placed and moved by their owners and freed by whoever made them.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct Light;
struct PolygonLight;

// One polygon of a node. Per-vertex arrays are owned by the polygon; indices and texture
// coordinates point into the node's heaps.
struct Polygon {
    uint16_t* pointIndices;
    Vec3* vertexLight;
    uint8_t* vertexCodes;
    Vec3* vertexNormals;
    Vec3 centre;
    Vec3 normal;
    float planeD;
    uint32_t flags;
    float* texCoords;  // (u, v) pairs in texels
    float uScroll, vScroll;
    int32_t shading;  // 2 flat, 3 smooth, 4 textured, 5 transparent or alpha-textured
    uint16_t vertexCount;
    uint16_t unused0;
    int32_t texture;
    int32_t seed;
    uint32_t colour;
    float diffuse, specular, luminosity;
    float alpha;
    uint8_t texWidthMask, texHeightMask;
    uint8_t unused1[2];
    uint32_t fixedMask;
    int32_t brokenArea;
    uint32_t areaMask;
    float brokenStart, brokenEnd;
};

enum : uint32_t {
    kPolyTextured = 0x3,
    kPolyLuminous = 0x4,
    kPolyDoubleSided = 0x20,
    kPolyExcluded = 0x40,
    kPolySmooth = 0x80,
    kPolyTransparent = 0x100,
    kPolyAlphaTexture = 0x2000,
    kPolyCamera = 0x4000,
    kPolyDilating = 0x8000,
    kPolyEmpty = 0x10000,
    kPolyHashes = 0x20000,
    kPolyHasHandler = 0x40000,
    kPolyTexAxisX = 0x80000,
    kPolyTexAxisY = 0x100000,
    kPolyTexAxisZ = 0x200000,
    kPolyNoNormal = 0x1000000,
};

// One surface of a model as read from its LightWave file.
struct Surface {
    char name[256];
    int32_t polygonCount;
    int32_t polygonCapacity;
    uint8_t colourIndex;
    uint8_t red, green, blue;
    float specular, diffuse, luminosity;
    float smoothingAngle;
    uint32_t surfaceFlags;  // 1 alpha texture, 2 colour texture, 4 SURF, 8 luminous, 0x10 two-sided, 0x20 transparent
    uint32_t textureFlags;  // axis 1 x, 2 y, 4 z; 0x10 planar, 0x20 cylindrical, 0x40 spherical
    char colourTextureName[32];
    char alphaTextureName[32];
    Vec3 textureCentre, textureSize, textureVelocity;
    float uRepeat, vRepeat;
    int32_t textureRef;
    int32_t resourceGroup;
    int32_t* polygonList;
};

enum : uint32_t {
    kObjMark = 0x1,
    kObjNameDigits = 0x2,
    kObjFading = 0x4,
    kObjSmallTextured = 0x8,
    kObjDynamic = 0x10,
    kObjAllHidden = 0x20,
};

struct Object3D;
using ObjMoveCallback = int (*)(Object3D* node, const Vec3* displacement);
using PolygonHandlerFn = void (*)(void* userData);
struct PolygonHandler {
    void* userData;
    PolygonHandlerFn callback;
};
struct AreaName {
    AreaName* next;
    char* name;
};

constexpr int kMaxAreas = 32;
constexpr int kMaxDeleteHooks = 16;

struct Object3D {
    Surface* surfaces;
    int32_t surfaceCount;
    int32_t stamp;
    Object3D* parent;
    Object3D* firstChild;
    Object3D* nextSibling;
    Polygon* polygons;
    Vec3* points;
    float* pointAlpha;
    float visibility;
    int32_t pointChannelCount;
    int32_t** pointChannels;
    float radiusSquared;
    float radius;
    float maxPointDistance;
    int32_t polygonCount;
    int32_t pointCount;
    int32_t loadedPointCount;
    int32_t loadedPolygonCount;
    Vec3 pivot;
    Mat3 stepRotation;
    Mat3 orientation;
    Vec3 angularVelocity;
    Vec3 angularImpulse;
    Vec3 worldVelocity;
    Vec3 localVelocity;
    Vec3 position;
    Vec3 acceleration;
    Vec3 centroid;
    Vec3 boundsMin, boundsMax;
    float lightFactor;
    float ownerWord;
    int32_t tag;
    int32_t fadeTotal;
    int32_t motionSteps;
    uint32_t flags;
    ObjMoveCallback moveCallback;
    PolygonHandler* polygonHandlers;
    PolygonHandler* polygonHandlers2;
    int32_t userWord;
    uint8_t* pointIndexHeap;
    int32_t pointIndexHeapSize;
    uint8_t* texCoordHeap;
    int32_t texCoordHeapSize;
    PolygonLight* polygonLights;
    Light** lights;
    int32_t unused;
    int32_t nameDigitX, nameDigitY;
    float* renderTable;
    AreaName* areaNames;
    float areaTimes[kMaxAreas];
    uint32_t destroyedAreas;
};

Object3D* objNew();
void objReset(Object3D* node);
Object3D* objCloneNode(const Object3D* node);
Object3D* objCloneTree(const Object3D* node);
Object3D* objCopyNode(const Object3D* node);
Object3D* objDeepCopyTree(const Object3D* node);
void objFree(Object3D* node);
void objFreeTree(Object3D* node);
void objReleaseSurfaces(Object3D* node);
int objAddDeleteHook(void (*hook)(Object3D* node));
// Forgets every delete hook; for a clean start.
void objClearDeleteHooks();

void objAttach(Object3D* parent, Object3D* child);
void objDetach(Object3D* node);
Object3D* objFindByTag(Object3D* tree, int32_t tag);

void objSetPosition(Object3D* node, float x, float y, float z);
void objSetPositionVec(Object3D* node, const Vec3& v);
int objMoveLocal(Object3D* node, float x, float y, float z);
int objMoveLocalVec(Object3D* node, const Vec3& v);
void objSetOrientation(Object3D* node, float ax, float ay, float az);
void objSetOrientationVec(Object3D* node, const Vec3& angles);
void objRotate(Object3D* node, float ax, float ay, float az);
void objRotateVec(Object3D* node, const Vec3& angles);
void objSetPivot(Object3D* node, float x, float y, float z);
void objSetPivotVec(Object3D* node, const Vec3& v);
void objSetMoveCallback(Object3D* node, ObjMoveCallback callback);

void objStopMotion(Object3D* node);
void objStopSpinX(Object3D* node);
void objStopSpinY(Object3D* node);
void objStopSpinZ(Object3D* node);
void objSetAngularImpulse(Object3D* node, float x, float y, float z);
void objSetAngularImpulseVec(Object3D* node, const Vec3& v);
void objAddAngularImpulse(Object3D* node, float x, float y, float z);
void objAddAngularImpulseVec(Object3D* node, const Vec3& v);
void objSetLocalVelocity(Object3D* node, float x, float y, float z);
void objSetLocalVelocityVec(Object3D* node, const Vec3& v);
void objAddLocalVelocity(Object3D* node, float x, float y, float z);
void objAddLocalVelocityVec(Object3D* node, const Vec3& v);
void objSetWorldVelocity(Object3D* node, float x, float y, float z);
void objSetWorldVelocityVec(Object3D* node, const Vec3& v);
void objAddWorldVelocity(Object3D* node, float x, float y, float z);
void objAddWorldVelocityVec(Object3D* node, const Vec3& v);

// Steps by the length of the frame from the engine's clock (engineSetMotionClock, engine.h).
void objUpdateMotion(Object3D* tree);

void objComputeNormals(Object3D* tree);
void surfaceSmoothNormals(Surface* surface, Object3D* node);
void objComputeBounds(Object3D* node);
void objLocalBounds(Object3D* node);
void objCentroidRadius(Object3D* node);
void objScale(Object3D* node, float sx, float sy, float sz);

// Damage-area names of a node: index of the name (case-blind), appended when new.
int objAddAreaName(Object3D* node, const char* name);
int objAreaNameCount(const Object3D* node);
const char* objAreaName(const Object3D* node, int index);
