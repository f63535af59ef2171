#include <cmath>

#include "engine/clip.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/poly.h"
#include "engine/raster.h"
#include "zwk/color.h"
#include "zwk/debug.h"

namespace {

constexpr const char* kPolyStatus = "poly: No errors\n";

enum Routine : uint8_t { kNothing, kDepths, kOutline, kFlat, kGouraud, kTextured, kDeferred };

constexpr Routine kRoutines[7][6] = {
    {kNothing, kNothing, kNothing, kNothing, kNothing, kNothing},
    {kDepths, kDepths, kDepths, kDepths, kDepths, kDepths},
    {kDepths, kOutline, kOutline, kOutline, kOutline, kOutline},
    {kDepths, kOutline, kFlat, kFlat, kFlat, kFlat},
    {kDepths, kOutline, kFlat, kGouraud, kGouraud, kDeferred},
    {kDepths, kOutline, kFlat, kGouraud, kTextured, kDeferred},
    {kDepths, kOutline, kFlat, kGouraud, kTextured, kDeferred},
};

uint8_t g_fogFactor[256];
bool g_renderingOn = true;
int32_t g_stamp = 0;
Object3D* g_current = nullptr;
Vec3 g_objectCentre = {0, 0, 0};
float g_intensity = 255.0f;
float g_glow = 0.0f;
bool g_waveOn = false;
int g_waveShift = 0;
int g_waveIndex = 0;
float g_insetX = 0.0f;
float g_insetY = 0.0f;
float g_insetDepth = 0.0f;
int32_t g_minX, g_minY, g_maxX, g_maxY, g_minDepth;
Vec3 g_cullPoint;
Mat3 g_toCamera;
Vec3 g_toCameraT;
WorkPolygon g_work;

void resetBounds() {
    g_minX = 0x7FFFFFFF;
    g_minY = 0x7FFFFFFF;
    g_maxX = static_cast<int32_t>(0x80000000u);
    g_maxY = static_cast<int32_t>(0x80000000u);
    g_minDepth = 0x7FFFFFFF;
}

void widenBounds(float x, float y) {
    const auto px = static_cast<int32_t>(std::lround(x));
    const auto py = static_cast<int32_t>(std::lround(y));
    g_minX = px < g_minX ? px : g_minX;
    g_maxX = px > g_maxX ? px : g_maxX;
    g_minY = py < g_minY ? py : g_minY;
    g_maxY = py > g_maxY ? py : g_maxY;
}

void advanceStamp() {
    g_stamp += 1;
    if (g_stamp == 0) {
        g_stamp = 1;
    }
    polySetCurrentStamp(g_stamp);
}

void cameraPoint(VertexRecord& r, const Vec3& local, const Vec3& pivot) {
    Vec3 p = local;
    vecSubtract(p, pivot);
    Vec3 c;
    matTransform(c, g_toCamera, p);
    r.x = c.x + g_toCameraT.x;
    r.y = c.y + g_toCameraT.y;
    r.z = c.z + g_toCameraT.z;
    r.cameraStamp = g_stamp;
}

void draw(Routine routine) {
    switch (routine) {
    case kDepths:
        polyWriteVertexDepths(&g_work);
        break;
    case kOutline:
        polyDrawOutline8(&g_work, color_is_valid(g_work.colourIndex) ? 0 : 1);
        break;
    default:
        // Filled, textured and deferred polygons need the render device.
        break;
    }
}

// Transforms, lights, clips, projects and draws one polygon. Dilating polygons get their scaled
// points in free records so the node's shared points stay as they are.
void processPolygon(Object3D* root, Object3D* node, int index, uint32_t flags, float lightFactor) {
    Polygon& poly = node->polygons[index];
    VertexRecord* records = polyVertexRecords();
    const int count = poly.vertexCount < kMaxWorkVertices ? poly.vertexCount : kMaxWorkVertices;
    const bool back = (poly.flags & 0x80000000u) != 0;
    const bool dilating = (poly.flags & kPolyDilating) != 0;
    const float factor = dilating ? engineRandomFloat(0.875f) + 0.125f : 1.0f;
    int32_t nextFree = node->pointCount;

    g_work.source = &poly;
    g_work.flags = poly.flags;
    g_work.colourIndex = static_cast<uint8_t>(poly.colour);
    g_work.count = 0;
    uint32_t orCode = 0;
    uint32_t andCode = 0xFFFFFFFFu;
    lightSelectModulation(poly.vertexCodes != nullptr ? poly.vertexCodes[0] : 0);
    for (int k = 0; k < count; ++k) {
        const int v = back ? count - 1 - k : k;
        const int point = poly.pointIndices[v];
        int32_t slot = point;
        if (dilating) {
            slot = nextFree++;
            Vec3 scaled = node->points[point];
            vecSubtract(scaled, poly.centre);
            vecScale(scaled, scaled, factor);
            vecAddTo(scaled, poly.centre);
            cameraPoint(records[slot], scaled, node->pivot);
            records[slot].projectStamp = g_stamp - 1;
        } else if (records[slot].cameraStamp != g_stamp) {
            cameraPoint(records[slot], node->points[point], node->pivot);
            records[slot].projectStamp = g_stamp - 1;
        }
        VertexRecord& r = records[slot];
        r.clipCode = (flags & kRenderNoClip) != 0 ? 0 : polyClipCode(r.x, r.y, r.z);
        orCode |= r.clipCode;
        andCode &= r.clipCode;

        r.alpha = (node->pointAlpha != nullptr ? node->pointAlpha[point] : 1.0f) * poly.alpha * node->visibility;
        if (point < node->loadedPointCount && poly.vertexCodes != nullptr) {
            lightSelectModulation(poly.vertexCodes[v]);
        }
        float base[3] = {g_glow + poly.luminosity, g_glow + poly.luminosity, g_glow + poly.luminosity};
        if (poly.vertexLight != nullptr) {
            base[0] += poly.vertexLight[v].x * g_intensity / 255.0f;
            base[1] += poly.vertexLight[v].y * g_intensity / 255.0f;
            base[2] += poly.vertexLight[v].z * g_intensity / 255.0f;
        }
        float light[3] = {base[0], base[1], base[2]};
        if ((flags & kRenderUnlit) == 0) {
            Vec3 normal = poly.vertexNormals != nullptr ? poly.vertexNormals[v] : poly.normal;
            if (back) {
                vecNegate(normal);
            }
            lightAtVertex(node->points[point], normal, node, lightFactor * poly.diffuse, poly.specular, base, light);
        }
        r.red = light[0];
        r.green = light[1];
        r.blue = light[2];
        if (poly.texCoords != nullptr) {
            r.u = poly.texCoords[v * 2];
            r.v = poly.texCoords[v * 2 + 1];
        }
        g_work.vertices[g_work.count++] = slot;
    }
    if ((flags & kRenderNoClip) == 0) {
        poly.flags = (poly.flags & 0x81FFFFFFu) | (orCode & kClipAll);
        if (andCode != 0) {
            return;
        }
    }
    if (orCode != 0 && (flags & kRenderNoClip) == 0) {
        polySetNextFreeRecord(nextFree);
        polyClipPolygonByCode(&g_work, orCode, poly.texCoords != nullptr ? 1 : 0);
    }
    float minDepth = 32767.0f;
    for (int k = 0; k < g_work.count; ++k) {
        VertexRecord& r = records[g_work.vertices[k]];
        if (r.projectStamp != g_stamp) {
            float out[3] = {r.screenX, r.screenY, 0.0f};
            projectPointFloat(Vec3{r.x, r.y, r.z}, out);
            r.screenX = out[0];
            r.screenY = out[1];
            r.depth = out[2] - g_insetDepth;
            r.projectStamp = g_stamp;
            widenBounds(r.screenX, r.screenY);
        }
        if ((flags & kRenderFarthest) != 0) {
            r.depth = 32767.0f;
        }
        minDepth = r.depth < minDepth ? r.depth : minDepth;
    }
    g_work.shading = poly.shading;
    g_work.minDepth = minDepth;
    const auto fixedDepth = static_cast<int32_t>(minDepth * 65536.0f);
    g_minDepth = fixedDepth < g_minDepth ? fixedDepth : g_minDepth;
    if ((root->flags & (kObjMark | kObjAllHidden)) != 0 || g_work.count < 3 || !g_renderingOn) {
        return;
    }
    int level = poly.shading < 0 ? 0 : (poly.shading > 5 ? 5 : poly.shading);
    if ((flags & kRenderDeferAll) != 0) {
        level = 5;
    }
    if ((poly.flags & kPolyEmpty) != 0 && level > 4) {
        level = 4;
    }
    int mode = polyGetRenderMode();
    mode = mode < 0 ? 0 : (mode > 6 ? 6 : mode);
    draw(kRoutines[mode][level]);
}

void walk(Object3D* root, Object3D* node, const Mat3& R, const Vec3& T, const Vec3& parentOrigin,
          float lightFactor, uint32_t flags) {
    const Mat3& view = *polyGetViewMatrix();
    const Vec3& camera = *polyGetCameraPosition();
    for (; node != nullptr; node = node->nextSibling) {
        const float factor = node->lightFactor != 1.0f ? node->lightFactor : lightFactor;
        if ((node->flags & kObjNameDigits) != 0) {
            polySetTextureWave(node->nameDigitX, node->nameDigitY);
        } else {
            polyClearTextureWave();
        }
        Mat3 N;
        matMultiply(node->orientation, R, N);
        // The node's origin in camera space and in the world.
        Vec3 rel = node->position;
        vecSubtract(rel, parentOrigin);
        Vec3 centre;
        matTransform(centre, R, rel);
        vecAddTo(centre, T);
        Vec3 worldPos;
        objPointToWorld(worldPos, node, node->pivot);
        if (node != polyGetView().camera) {
            Vec3 axis;
            polyGetViewAxis(axis);
            Vec3 fromCull = worldPos;
            vecSubtract(fromCull, g_cullPoint);
            if ((flags & kRenderNoCull) != 0 || vecDot(fromCull, axis) > 0.0f) {
                if (node->pointCount > kMaxVertexRecords - kMaxWorkVertices * 4) {
                    debug_print("polyRenderObject: %d points are more than one node can draw\n", node->pointCount);
                } else {
                    Vec3 cameraLocal;
                    objPointToLocal(cameraLocal, node, camera);
                    Vec3 toCam = worldPos;
                    vecSubtract(toCam, camera);
                    matTransform(g_toCameraT, view, toCam);
                    g_toCamera = N;
                    lightsToObjectFrame(node);
                    advanceStamp();
                    for (int i = 0; i < node->polygonCount; ++i) {
                        Polygon& p = node->polygons[i];
                        if ((p.flags & kPolyExcluded) != 0 || objIsPolygonHidden(node, i) != 0 || p.vertexCount < 1) {
                            continue;
                        }
                        Vec3 toCamera = cameraLocal;
                        vecSubtract(toCamera, node->points[p.pointIndices[0]]);
                        if (vecDot(toCamera, p.normal) < 0.0f) {
                            p.flags |= 0x80000000u;
                        } else {
                            p.flags &= ~0x80000000u;
                        }
                        if ((p.flags & 0x80000000u) == 0 || (p.flags & (kPolyDoubleSided | 0x08)) != 0) {
                            processPolygon(root, node, i, flags, factor);
                        }
                    }
                }
            }
        }
        polyClearTextureWave();
        if (node->firstChild != nullptr) {
            // Children are placed in this node's frame: origin at its pivot.
            Vec3 pivotCam;
            Vec3 pivotOffset = node->pivot;
            matTransform(pivotCam, N, pivotOffset);
            Vec3 childT = centre;
            vecSubtract(childT, pivotCam);
            walk(root, node->firstChild, N, childT, Vec3{0, 0, 0}, factor, flags);
        }
        if (node == root) {
            break;
        }
    }
}

}  // namespace

int polyInit() {
    for (int k = 0; k < 256; ++k) {
        g_fogFactor[k] = static_cast<uint8_t>(2 * k < 255 ? 2 * k : 255);
    }
    g_renderingOn = true;
    g_waveOn = false;
    resetBounds();
    return 1;
}

void polyExit() {}
const char* polyGetErrorText() { return kPolyStatus; }

float polyRenderObject(Object3D* object, uint32_t renderFlags) {
    resetBounds();
    g_current = object;
    const PolyView& view = polyGetView();
    if (object == nullptr || view.camera == nullptr || object->radius == 0.0f || object->parent != nullptr) {
        return -1.0f;
    }
    g_intensity = 255.0f;
    if ((object->flags & kObjFading) != 0 && object->fadeTotal != 0) {
        const float left = static_cast<float>(object->tag) / static_cast<float>(object->fadeTotal);
        float f = 0.666667f - (1.0f - left);
        f = f < 0.0f ? 0.0f : f;
        g_intensity = lightPatternValue(1) * f / 0.666667f * 255.0f;
    }
    if ((renderFlags & kRenderInsetOnly) != 0) {
        return 0.0f;
    }
    g_glow = object->ownerWord;
    const Vec3& camera = *polyGetCameraPosition();
    Vec3 axis;
    polyGetViewAxis(axis);
    const float r = object->radius;
    g_cullPoint = camera;
    Vec3 back;
    vecScale(back, axis, r);
    vecSubtract(g_cullPoint, back);
    Vec3 c;
    polyWorldToCamera(object->position, c);
    g_objectCentre = c;
    const float scale = view.scaleX > view.scaleY ? view.scaleX : view.scaleY;
    const float far = scale * r;
    polySetFarDistance(far);
    const float lenX = std::sqrt(1.0f + view.tanX * view.tanX);
    const float lenY = std::sqrt(1.0f + view.tanY * view.tanY);
    // Signed distances of the centre inside each side plane.
    const float inLeft = (c.z * view.tanX + c.x) / lenX;
    const float inRight = (c.z * view.tanX - c.x) / lenX;
    const float inTop = (c.z * view.tanY - c.y) / lenY;
    const float inBottom = (c.z * view.tanY + c.y) / lenY;
    if ((renderFlags & kRenderNoCull) == 0) {
        if (c.z < view.nearClip - r || inLeft < -r || inRight < -r || inTop < -r || inBottom < -r) {
            return -1.0f;
        }
        if (c.z > far && scale * r / c.z < 1.0f) {
            int32_t p[3] = {0, 0, 0};
            projectPointFixed(c, p);
            g_minX = g_maxX = (p[0] + 0x8000) >> 16;
            g_minY = g_maxY = (p[1] + 0x8000) >> 16;
            g_minDepth = p[2];
            return c.z;
        }
    }
    uint32_t flags = renderFlags;
    if (c.z - r >= view.nearClip && inLeft >= r && inRight >= r && inTop >= r && inBottom >= r && c.z + r <= far) {
        flags |= kRenderNoClip;
    }
    // The root's parent frame is the world, seen from the camera.
    Vec3 T;
    Vec3 negCam = camera;
    vecNegate(negCam);
    matTransform(T, *polyGetViewMatrix(), negCam);
    walk(object, object, *polyGetViewMatrix(), T, Vec3{0, 0, 0}, object->lightFactor, flags);
    return c.z;
}

Object3D* polyGetCurrentObject() { return g_current; }
void polyGetObjectCameraPosition(Vec3& out) { out = g_objectCentre; }

void polyGetLastScreenBounds(int32_t* minX, int32_t* minY, int32_t* maxX, int32_t* maxY) {
    *minX = g_minX - 1;
    *minY = g_minY - 1;
    *maxX = g_maxX + 1;
    *maxY = g_maxY + 1;
}

int32_t polyGetLastMinDepth() { return g_minDepth; }

void polySetTextureWave(int shift, int amplitudeIndex) {
    g_waveOn = true;
    g_waveShift = shift & 31;
    g_waveIndex = amplitudeIndex < 0 ? 0 : (amplitudeIndex > 9 ? 9 : amplitudeIndex);
}

void polyClearTextureWave() { g_waveOn = false; }

void polyGetTextureWave(int* shift, int* amplitudeIndex) {
    *shift = g_waveOn ? g_waveShift : -1;
    *amplitudeIndex = g_waveOn ? g_waveIndex : -1;
}

int polyIsRenderingOn() { return g_renderingOn ? 1 : 0; }
void polyRenderingOn() { g_renderingOn = true; }
void polyRenderingOff() { g_renderingOn = false; }

int polyToggleRendering() {
    g_renderingOn = !g_renderingOn;
    return g_renderingOn ? 0 : 1;
}

void polyGetInsetOffsets(float* x, float* y, float* depth) {
    *x = g_insetX;
    *y = g_insetY;
    *depth = g_insetDepth;
}

void polySetInsetOffsets(float x, float y, float depth) {
    g_insetX = x;
    g_insetY = y;
    g_insetDepth = depth;
}

int32_t polyGetFrameStamp() { return g_stamp; }

void polySetFrameStamp(int32_t stamp) {
    g_stamp = stamp;
    polySetCurrentStamp(stamp);
}
