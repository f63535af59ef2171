// Test models and views for the polygon services and pipeline: an axis-aligned cube built in
// memory, a square-pixel view and a grey ramp palette.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/array.h"
#include "engine/clip.h"
#include "engine/object.h"
#include "zwk/color.h"

namespace polyfixture {

// A cube of half-size h centred on the origin; six quads wound so that normals point outward.
// Polygon order: -x, +x, -y, +y, -z, +z.
inline Object3D* makeCube(float h)
{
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

// A view of w x h pixels centred on the middle, 90 degrees across, with square pixels. The buffers
// and camera may be null where a test only projects.
inline PolyView makeView(int w, int h, float farClip, uint8_t* pixels = nullptr, int32_t* depth = nullptr,
                         Object3D* camera = nullptr)
{
    PolyView v{};
    v.width = w;
    v.height = h;
    v.centreX = w / 2.0f;
    v.centreY = h / 2.0f;
    v.scaleX = w / 2.0f;
    v.scaleY = w / 2.0f;
    v.tanX = 1.0f;
    v.tanY = static_cast<float>(h) / w;
    v.nearClip = 1.0f;
    v.farClip = farClip;
    v.pixels = pixels;
    v.pitch = w;
    v.depth = depth;
    v.camera = camera;
    return v;
}

// A ramp palette, entry i is (i, i, i), so that shading stays easy to follow.
inline void useGreyRamp()
{
    std::vector<uint8_t> grey(768);
    for (int i = 0; i < 768; ++i) {
        grey[static_cast<size_t>(i)] = static_cast<uint8_t>(i / 3);
    }
    color_reset();
    color_build_table_from_palette(grey.data(), nullptr);
}

}  // namespace polyfixture
