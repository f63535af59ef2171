// Builds LightWave object files (IFF "FORM"/"LWOB", big-endian) from an in-memory description.
// Shared by the lwowrite tool and the tests that need model fixtures.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace lwob {

// Writes the high byte first and drops everything above bit 15, so 0x12345 comes out as 23 45.
inline void put16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}

inline void put32(std::string& out, uint32_t v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

inline void putFloat(std::string& out, float f)
{
    uint32_t bits;
    // Copies the bit pattern so that put32 can order the bytes; 1.0f becomes 3F 80 00 00.
    std::memcpy(&bits, &f, sizeof bits);
    put32(out, bits);
}

// A NUL-terminated name padded to an even length.
inline void putName(std::string& out, const std::string& name)
{
    out += name;
    out.push_back('\0');
    // The 1 counts the terminator: "abc" fills 4 bytes as it is, while "ab" fills 3 and gets a
    // second NUL.
    if ((name.size() + 1) % 2 != 0) {
        out.push_back('\0');
    }
}

struct Point {
    float x, y, z;
};

struct Polygon {
    // Positions in Model::points, counted from 0, unlike the surface number.
    std::vector<uint16_t> indices;
    uint16_t surface;  // 1-based
};

// One SURF chunk: the surface name and its sub-chunks in order.
struct SurfaceChunk {
    std::string name;
    std::vector<std::pair<std::string, std::string>> subChunks;

    // Sub-chunks are written in call order, and returning *this lets calls be chained. Data should
    // have an even length, because nothing later adds a pad byte; the other helpers here all
    // produce even lengths.
    SurfaceChunk& raw(const std::string& tag, const std::string& data)
    {
        subChunks.emplace_back(tag, data);
        return *this;
    }
    SurfaceChunk& u16(const std::string& tag, uint16_t v)
    {
        std::string d;
        put16(d, v);
        return raw(tag, d);
    }
    SurfaceChunk& real(const std::string& tag, float v)
    {
        std::string d;
        putFloat(d, v);
        return raw(tag, d);
    }
    SurfaceChunk& vec(const std::string& tag, float x, float y, float z)
    {
        std::string d;
        putFloat(d, x);
        putFloat(d, y);
        putFloat(d, z);
        return raw(tag, d);
    }
    // Each component is cut to one byte, so values belong in 0 to 255.
    SurfaceChunk& colour(int r, int g, int b)
    {
        std::string d;
        d.push_back(static_cast<char>(r));
        d.push_back(static_cast<char>(g));
        d.push_back(static_cast<char>(b));
        d.push_back('\0');
        return raw("COLR", d);
    }
    SurfaceChunk& text(const std::string& tag, const std::string& value)
    {
        std::string d;
        putName(d, value);
        return raw(tag, d);
    }
};

struct Model {
    std::vector<Point> points;
    std::vector<std::string> surfaceNames;
    std::vector<Polygon> polygons;
    std::vector<SurfaceChunk> surfaces;
    // Chunks written after the others, for unusual files.
    std::vector<std::pair<std::string, std::string>> extraChunks;

    uint16_t addPoint(float x, float y, float z)
    {
        points.push_back(Point{x, y, z});
        return static_cast<uint16_t>(points.size() - 1);
    }
    // Returns the size after the push, so the first surface is number 1, as Polygon::surface
    // expects. This only adds the name to the SRFS list; describe() creates the SURF chunk.
    uint16_t addSurface(const std::string& name)
    {
        surfaceNames.push_back(name);
        return static_cast<uint16_t>(surfaceNames.size());
    }
    // The reference points into a vector, so another describe() call may invalidate it. Finish one
    // surface before starting the next.
    SurfaceChunk& describe(const std::string& name)
    {
        surfaces.push_back(SurfaceChunk{name, {}});
        return surfaces.back();
    }
    void addPolygon(uint16_t surface, std::vector<uint16_t> indices)
    {
        polygons.push_back(Polygon{std::move(indices), surface});
    }
    // An axis-aligned box of six quads facing outwards.
    void addBox(uint16_t surface, float cx, float cy, float cz, float sx, float sy, float sz)
    {
        // Taken before the corners are added, so they become base + 0 to base + 7.
        const uint16_t base = static_cast<uint16_t>(points.size());
        for (int i = 0; i < 8; ++i) {
            // Bits 0, 1 and 2 of i pick the side in x, y and z: corner 5 lies at +x, -y, +z. Sizes
            // are full extents, hence the halving.
            addPoint(cx + ((i & 1) ? sx : -sx) / 2, cy + ((i & 2) ? sy : -sy) / 2, cz + ((i & 4) ? sz : -sz) / 2);
        }
        // In each row the cross product of the first two edges points out of the box. A single
        // negative size mirrors the box and turns the faces inwards.
        const uint16_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            addPolygon(surface, {static_cast<uint16_t>(base + f[0]), static_cast<uint16_t>(base + f[1]),
                                 static_cast<uint16_t>(base + f[2]), static_cast<uint16_t>(base + f[3])});
        }
    }
};

inline void putChunk(std::string& out, const std::string& tag, const std::string& data)
{
    out += tag;
    // The size covers the data alone, not the 8 bytes of tag and size.
    put32(out, static_cast<uint32_t>(data.size()));
    out += data;
}

inline std::string bytes(const Model& m)
{
    std::string body = "LWOB";
    std::string pnts;
    for (const Point& p : m.points) {
        putFloat(pnts, p.x);
        putFloat(pnts, p.y);
        putFloat(pnts, p.z);
    }
    putChunk(body, "PNTS", pnts);
    std::string srfs;
    for (const std::string& n : m.surfaceNames) {
        putName(srfs, n);
    }
    putChunk(body, "SRFS", srfs);
    std::string pols;
    for (const Polygon& p : m.polygons) {
        // A quad takes 12 bytes: its count, four indices and the surface number.
        put16(pols, static_cast<uint32_t>(p.indices.size()));
        for (uint16_t i : p.indices) {
            put16(pols, i);
        }
        put16(pols, p.surface);
    }
    putChunk(body, "POLS", pols);
    for (const SurfaceChunk& s : m.surfaces) {
        std::string surf;
        putName(surf, s.name);
        for (const auto& [tag, data] : s.subChunks) {
            surf += tag;
            // Sub-chunk sizes have 16 bits, unlike the 32 of a chunk, so data must stay below
            // 65536 bytes.
            put16(surf, static_cast<uint32_t>(data.size()));
            surf += data;
        }
        putChunk(body, "SURF", surf);
    }
    for (const auto& [tag, data] : m.extraChunks) {
        putChunk(body, tag, data);
    }
    std::string out = "FORM";
    // The body is built first because its size precedes it. The size includes "LWOB" but not the
    // FORM header: an empty model stores 28, for three empty chunks, in a 36-byte file.
    put32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}

}  // namespace lwob
