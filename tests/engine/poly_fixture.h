// Test models for the polygon services and pipeline: an axis-aligned cube built in memory.
#pragma once

#include <cstdlib>
#include <cstring>

#include "engine/array.h"
#include "engine/object.h"

namespace polyfixture {

// A cube of half-size h centred on the origin; six quads wound so that normals point outward.
// Polygon order: -x, +x, -y, +y, -z, +z.
inline Object3D* makeCube(float h) {
    Object3D* node = objNew();
    node->pointCount = 8;
    node->loadedPointCount = 8;
    node->points = pointArrayNew(8);
    for (int i = 0; i < 8; ++i) {
        node->points[i] = Vec3{(i & 1) != 0 ? h : -h, (i & 2) != 0 ? h : -h, (i & 4) != 0 ? h : -h};
    }
    node->pointAlpha = static_cast<float*>(std::calloc(8, sizeof(float)));
    for (int i = 0; i < 8; ++i) {
        node->pointAlpha[i] = 1.0f;
    }
    const uint16_t lists[24] = {
        0, 4, 6, 2,  // -x
        1, 3, 7, 5,  // +x
        0, 1, 5, 4,  // -y
        2, 6, 7, 3,  // +y
        0, 2, 3, 1,  // -z
        4, 5, 7, 6,  // +z
    };
    node->pointIndexHeapSize = sizeof lists;
    node->pointIndexHeap = byteArrayNew(node->pointIndexHeapSize);
    std::memcpy(node->pointIndexHeap, lists, sizeof lists);
    auto* idx = reinterpret_cast<uint16_t*>(node->pointIndexHeap);
    node->polygonCount = 6;
    node->loadedPolygonCount = 6;
    node->polygons = polygonArrayNew(6);
    for (int i = 0; i < 6; ++i) {
        Polygon& p = node->polygons[i];
        p.pointIndices = idx + i * 4;
        p.vertexCount = 4;
        p.shading = 2;
        p.alpha = 1.0f;
        p.diffuse = 1.0f;
        p.colour = static_cast<uint32_t>(16 + i);
    }
    objComputeNormals(node);
    node->radius = h * 1.7320508f;
    node->radiusSquared = node->radius * node->radius;
    node->visibility = 1.0f;
    node->lightFactor = 1.0f;
    return node;
}

}  // namespace polyfixture
