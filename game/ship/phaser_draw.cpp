// Drawing of the phaser beams: each beam texture owns one render object of 16 points and up to four
// quads (two crossed body quads, a start glow and an end glow). The points are laid out in view
// space every frame for the beam being drawn, then carried into the world about the beam, so the
// engine's object renderer draws them like any other object.
#include "game/ship/phaser.h"

#include "engine/array.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "engine/texture.h"
#include "game/ship/weapon.h"
#include "game/space/location.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float kNearDepth = 8.0f;
constexpr float kBodyWidths[2] = {2.3125f, 2.890625f};
constexpr float kBleedWidths[2] = {2.890625f, 3.4882813f};
constexpr float kBoltWidth = 8.0f;
// A bolt is cut nearer than this: it is far wider than a beam, and one flying at the eye (a hit on
// the player's own ship, or one passing where that ship was) would otherwise spread its last few
// units over a third of the view. At this depth it is some twenty-five pixels across.
constexpr float kBoltNearDepth = 160.0f;
constexpr float kEndGlowGrowth = 750.0f;
constexpr float kStartGlowOnlyScale = 1.4142135f;
// Quads in the object's order; the end glow's points come before the start glow's.
constexpr int kQuadPoints[4] = {0, 4, 12, 8};
// A quad whose points sit behind the eye is clipped away whole.
constexpr float kHiddenDepth = -1.0f;

int textureIndex(const PhaserTexture* t, int slot)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(t->textures[slot])) - 1;
}

void setQuadTexture(Polygon& p, const PhaserTexture* t, int slot, float* texCoords)
{
    const int index = slot >= 0 ? textureIndex(t, slot) : -1;
    p.texCoords = texCoords;
    if (index < 0) {
        p.texture = -1;
        return;
    }
    // The object holds its own reference; freeing it gives the reference back.
    p.texture = textureAddRef(index);
    p.flags |= kPolyTextured | kPolyAlphaTexture;
    p.shading = 5;
    const float w = static_cast<float>(t->width[slot] > 0 ? t->width[slot] - 1 : 0);
    const float h = static_cast<float>(t->height[slot] > 0 ? t->height[slot] - 1 : 0);
    p.texWidthMask = static_cast<uint8_t>(t->width[slot] > 0 ? t->width[slot] - 1 : 0);
    p.texHeightMask = static_cast<uint8_t>(t->height[slot] > 0 ? t->height[slot] - 1 : 0);
    const float uv[8] = {0.0f, 0.0f, w, 0.0f, w, h, 0.0f, h};
    std::memcpy(texCoords, uv, sizeof uv);
}

Object3D* buildObject(PhaserTexture* t)
{
    Object3D* node = objNew();
    if (node == nullptr) {
        return nullptr;
    }
    node->pointCount = node->loadedPointCount = 16;
    node->points = pointArrayNew(16);
    node->pointAlpha = static_cast<float*>(std::calloc(16, sizeof(float)));
    node->pointIndexHeapSize = 16 * sizeof(uint16_t);
    node->pointIndexHeap = byteArrayNew(node->pointIndexHeapSize);
    node->texCoordHeapSize = 4 * 8 * sizeof(float);
    node->texCoordHeap = byteArrayNew(node->texCoordHeapSize);
    node->polygonCount = node->loadedPolygonCount = t->quadCount;
    node->polygons = polygonArrayNew(4);
    if (node->points == nullptr || node->pointAlpha == nullptr || node->pointIndexHeap == nullptr ||
        node->texCoordHeap == nullptr || node->polygons == nullptr) {
        objFree(node);
        return nullptr;
    }
    auto* indices = reinterpret_cast<uint16_t*>(node->pointIndexHeap);
    auto* texCoords = reinterpret_cast<float*>(node->texCoordHeap);
    // Without a start glow the end glow takes its texture; a quad count of 3 (an end glow only)
    // draws the end glow in the third place, so no quad is ever drawn without a texture.
    const bool startGlow = t->textures[1] != nullptr;
    const int endSlot = t->textures[2] != nullptr ? 2 : startGlow ? 1 : -1;
    const int slots[4] = {0, 0, startGlow ? 1 : endSlot, endSlot};
    const int points[4] = {kQuadPoints[0], kQuadPoints[1], startGlow ? kQuadPoints[2] : kQuadPoints[3], kQuadPoints[3]};
    for (int q = 0; q < 4; ++q) {
        Polygon& p = node->polygons[q];
        for (int k = 0; k < 4; ++k) {
            indices[4 * q + k] = static_cast<uint16_t>(points[q] + k);
        }
        p.pointIndices = indices + 4 * q;
        p.vertexCount = 4;
        p.shading = 2;
        p.colour = 0x80FFFFFFu;
        p.alpha = 1.0f;
        p.diffuse = 1.0f;
        p.luminosity = 1.0f;
        p.flags |= kPolyLuminous | kPolyDoubleSided;
        setQuadTexture(p, t, slots[q], texCoords + 8 * q);
    }
    for (int i = 0; i < 16; ++i) {
        node->pointAlpha[i] = 1.0f;
    }
    node->visibility = 1.0f;
    node->lightFactor = 1.0f;
    return node;
}

// A square facing the eye about a view-space point; one nearer than the near depth is hidden.
void glowQuad(Vec3* out, const Vec3& centre, float half)
{
    const float z = centre.z >= kNearDepth ? centre.z : kHiddenDepth;
    out[0] = Vec3{centre.x - half, centre.y - half, z};
    out[1] = Vec3{centre.x + half, centre.y - half, z};
    out[2] = Vec3{centre.x + half, centre.y + half, z};
    out[3] = Vec3{centre.x - half, centre.y + half, z};
}

// A unit square behind the eye: clipped whole, yet a true quad whose normal can be computed.
void hideQuad(Vec3* out)
{
    glowQuad(out, Vec3{0.0f, 0.0f, kHiddenDepth}, 1.0f);
}

}  // namespace

void phaserQuadAlong(Vec3* out, const Vec3& back, const Vec3& front, const Vec3& side)
{
    vecAdd(out[0], back, side);
    vecAdd(out[1], front, side);
    out[2] = front;
    vecSubtract(out[2], side);
    out[3] = back;
    vecSubtract(out[3], side);
}

int phaserLayOutView(const PhaserBeam* beam, const Vec3& viewStart, const Vec3& viewEnd, PhaserViewQuads* out)
{
    const bool bolt = (beam->flags & kBeamBolt) != 0;
    const bool withEndGlow = beam->texture != nullptr && beam->texture->textures[2] != nullptr;
    Vec3 s = viewStart;
    Vec3 e = viewEnd;
    Vec3 segment = e;
    vecSubtract(segment, s);
    const float length = vecLength(segment);
    if (!(length > 0.0f)) {
        return 0;
    }
    if (!bolt) {
        // The part of a continuous beam nearer than the near depth is cut away.
        if (s.z < kNearDepth && e.z < kNearDepth) {
            return 0;
        }
        const float t = (kNearDepth - s.z) / (e.z - s.z);
        if (s.z < kNearDepth) {
            vecScale(segment, segment, t);
            vecAddTo(s, segment);
        } else if (e.z < kNearDepth) {
            vecScale(segment, segment, t);
            e = s;
            vecAddTo(e, segment);
        }
        segment = e;
        vecSubtract(segment, s);
    }
    Vec3 along;
    vecScale(along, segment, 1.0f / vecLength(segment));
    Vec3 across[2];
    vecAnyPerpendicular(across[0], along);
    float sine = 0.0f;
    float cosine = 1.0f;
    phaserTurn(beam->elapsed, &sine, &cosine);
    vecRotateAxisAngle(across[0], along, std::atan2(sine, cosine));
    vecCross(across[1], along, across[0]);
    const bool wide = (beam->flags & kBeamBleedThrough) != 0;
    Vec3 back = s;
    Vec3 front = e;
    if (bolt) {
        // A bolt's streak would run its depth extent times 22 over the cosine to the view axis,
        // which is 22 times its own length whatever its bearing: drawn so, it crosses the whole view
        // and reaches behind the eye. It is held to the bolt's own length plus its width.
        const float stretch = vecLength(segment) + kBoltWidth;
        Vec3 middle;
        vecMidpoint(middle, s, e);
        Vec3 half;
        vecScale(half, along, stretch * 0.5f);
        back = middle;
        vecSubtract(back, half);
        vecAdd(front, middle, half);
        if (back.z < kBoltNearDepth && front.z < kBoltNearDepth) {
            return 0;
        }
        if (back.z < kBoltNearDepth || front.z < kBoltNearDepth) {
            Vec3& nearEnd = back.z < front.z ? back : front;
            const Vec3& farEnd = back.z < front.z ? front : back;
            const float t = (kBoltNearDepth - farEnd.z) / (nearEnd.z - farEnd.z);
            Vec3 cut = nearEnd;
            vecSubtract(cut, farEnd);
            vecScale(cut, cut, t);
            vecAdd(nearEnd, farEnd, cut);
        }
    }
    for (int q = 0; q < 2; ++q) {
        const float width = bolt ? kBoltWidth : wide ? kBleedWidths[q] : kBodyWidths[q];
        Vec3 side;
        vecScale(side, across[q], width * 0.5f);
        phaserQuadAlong(out->points + 4 * q, back, front, side);
    }
    out->startAlpha = 1.0f;
    if (bolt) {
        hideQuad(out->points + 8);
        hideQuad(out->points + 12);
        return 1;
    }
    float g = static_cast<float>(beam->elapsed) * 0.001f * 0.5f;
    g = g < 1.0f ? g : 1.0f;
    const float base = wide ? kBleedWidths[1] : kBodyWidths[1];
    const float endScale = withEndGlow ? g * g * kEndGlowGrowth : kStartGlowOnlyScale;
    // The glows sit on the beam's own ends: an end nearer than the near depth shows none.
    glowQuad(out->points + 8, viewEnd, base * endScale);
    glowQuad(out->points + 12, viewStart, base);
    out->startAlpha = 1.0f - g;
    return 1;
}

void phaserDrawAll()
{
    if (phaserNext(nullptr) == nullptr) {
        return;
    }
    int quadrant[3];
    int sector[3];
    int system[3];
    spaceGetCurrentLocation(quadrant, sector, system);
    for (const PhaserBeam* beam = phaserNext(nullptr); beam != nullptr; beam = beam->next) {
        PhaserTexture* t = beam->texture;
        if (t == nullptr || weaponSameSystem(beam->sector, beam->system, sector, system) == 0) {
            continue;
        }
        if (t->object == nullptr) {
            t->object = buildObject(t);
            if (t->object == nullptr) {
                continue;
            }
        }
        Object3D* node = t->object;
        const Vec3 worldStart{beam->start[0], beam->start[1], beam->start[2]};
        const Vec3 worldEnd{beam->end[0], beam->end[1], beam->end[2]};
        Vec3 viewStart;
        Vec3 viewEnd;
        polyWorldToCamera(worldStart, viewStart);
        polyWorldToCamera(worldEnd, viewEnd);
        PhaserViewQuads quads;
        if (phaserLayOutView(beam, viewStart, viewEnd, &quads) == 0) {
            continue;
        }
        // The object stands at the beam's middle, its points taken back from view space about it.
        Vec3 middle;
        vecMidpoint(middle, worldStart, worldEnd);
        node->position = middle;
        float radius = 0.0f;
        for (int i = 0; i < 16; ++i) {
            Vec3 world;
            polyCameraToWorld(quads.points[i], world);
            vecSubtract(world, middle);
            node->points[i] = world;
            const float r = vecLength(world);
            radius = r > radius ? r : radius;
        }
        for (int i = 12; i < 16; ++i) {
            node->pointAlpha[i] = quads.startAlpha;
        }
        objComputeNormals(node);
        node->radius = radius;
        node->radiusSquared = radius * radius;
        polyRenderObject(node, kRenderUnlit | kRenderNoCull);
    }
}
