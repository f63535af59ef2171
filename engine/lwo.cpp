/*
 * Turns an LWOB model file into an Object3D with points, polygons, surfaces, texture coordinates
 * and glow codes. The chunk readers fill the node directly but gather surfaces in a ReadState,
 * because a surface's polygons and settings come from different chunks. Once the chunks are
 * walked, the point indices are checked, then names and settings are spread over the polygons and
 * the surface records are handed to the node. The load functions then compute normals, bounds and
 * lights and set the position. The unit divisor and texture path are shared by all loads and must
 * be set before the load they are meant for.
 */
#include "engine/lwo.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/array.h"
#include "engine/engine.h"
#include "engine/light.h"
#include "engine/texture.h"
#include "zwk/bytes.h"
#include "zwk/debug.h"

namespace {

// Sizes the local arrays of mapPolygon, which has no bound check of its own; readPolygons refuses
// larger polygons.
constexpr int kMaxVertices = 32;
constexpr float kNeverEnds = 1e37f;

int g_unitDivisor = 1;
// Put straight in front of texture file names, so it must end with its own separator.
char g_texturePath[256] = "";
// Null until the first load fills it.
double* g_angleTable = nullptr;

// A four-letter chunk or sub-chunk id.
bool readTag(ByteReader& in, char out[5])
{
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>(in.u8());
    }
    out[4] = '\0';
    return in.ok();
}

// A NUL-terminated name padded to an even length, cut to fit the buffer.
bool readName(ByteReader& in, char* out, size_t capacity)
{
    // The padding depends on the length from here, not on the position in the file.
    const size_t start = in.pos();
    size_t len = 0;
    while (true) {
        const char c = static_cast<char>(in.u8());
        if (!in.ok()) {
            return false;
        }
        if (c == '\0') {
            break;
        }
        // An overlong name is read to its end but only its beginning is kept, so the reader still
        // lands on the next field. One byte is left for the terminator.
        if (len + 1 < capacity) {
            out[len++] = c;
        }
    }
    out[len] = '\0';
    // The terminator counts: a two-letter name takes 3 bytes and one pad byte is skipped, a
    // three-letter name takes 4 and none is.
    if (((in.pos() - start) & 1) != 0) {
        return in.skip(1);
    }
    return true;
}

// What a read builds before it is handed to the node.
struct ReadState {
    // Kept in file order, since polygons name a surface by its place here plus one. Until
    // readModel hands them over, the polygon lists and texture references in them belong to this
    // state.
    std::vector<Surface> surfaces;
};

// A divisor of 0 counts as 1, so the value passes unchanged.
float divideUnit(float v)
{
    return v / static_cast<float>(g_unitDivisor != 0 ? g_unitDivisor : 1);
}

// A text shorter than the prefix fails at its terminator, which differs from the prefix letter
// there, so nothing past its end is read.
bool startsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++prefix, ++text) {
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix))) {
            return false;
        }
    }
    return true;
}

bool equalsNoCase(const std::string& a, const char* b)
{
    return a.size() == std::strlen(b) && startsWithNoCase(a.c_str(), b);
}

// The zeroing matters beyond the visible values: a null polygonList lets addPolygonToSurface start
// with realloc, and a textureRef of 0 tells freeReadState there is nothing to release.
void setDefaults(Surface& s)
{
    std::memset(&s, 0, sizeof s);
    s.red = s.green = s.blue = 255;
    s.colourIndex = engineColourIndex(255, 255, 255);
    s.smoothingAngle = static_cast<float>(M_PI / 2);
    s.uRepeat = 1.0f;
    s.vRepeat = 1.0f;
}

// A point is three big-endian floats, 12 bytes, so a chunk of 36 bytes gives 3 points; leftover
// bytes are ignored. A repeated chunk replaces the earlier points, whose arrays are released
// first.
bool readPoints(ByteReader& in, size_t size, Object3D* node)
{
    const size_t count = size / 12;
    if (count > 0xFFFF) {
        debug_print("lwoRead: %zu points do not fit 16-bit indices.\n", count);
        return false;
    }
    if (count >= 1024) {
        debug_print("Warning!!!!!  Point count exceeds 1024.\n");
    }
    pointArrayRelease(node->points);
    std::free(node->pointAlpha);
    node->points = pointArrayNew(static_cast<int32_t>(count));
    // At least one element is asked for, because malloc of 0 bytes may return null and would look
    // like a failure.
    node->pointAlpha = static_cast<float*>(std::malloc(sizeof(float) * (count > 0 ? count : 1)));
    if (node->points == nullptr || node->pointAlpha == nullptr) {
        return false;
    }
    node->pointCount = static_cast<int32_t>(count);
    node->loadedPointCount = static_cast<int32_t>(count);
    for (size_t i = 0; i < count; ++i) {
        node->points[i].x = divideUnit(in.beFloat());
        node->points[i].y = divideUnit(in.beFloat());
        node->points[i].z = divideUnit(in.beFloat());
        node->pointAlpha[i] = 1.0f;
    }
    return in.ok();
}

// The order of the names fixes the surface numbers, so this has to run before the polygons and
// surface settings are read; those find nothing to attach to otherwise.
bool readSurfaceNames(ByteReader& in, size_t end, ReadState& st)
{
    while (in.pos() < end) {
        Surface s;
        setDefaults(s);
        if (!readName(in, s.name, sizeof s.name) || in.pos() > end) {
            return false;
        }
        st.surfaces.push_back(s);
    }
    return true;
}

// Grows the list four entries at a time. When realloc fails the old list is still held by the
// surface, and freeReadState frees it.
bool addPolygonToSurface(Surface& s, int32_t index)
{
    if (s.polygonCount >= s.polygonCapacity) {
        const int32_t capacity = s.polygonCapacity + 4;
        auto* grown =
            static_cast<int32_t*>(std::realloc(s.polygonList, sizeof(int32_t) * static_cast<size_t>(capacity)));
        if (grown == nullptr) {
            return false;
        }
        s.polygonList = grown;
        s.polygonCapacity = capacity;
    }
    s.polygonList[s.polygonCount++] = index;
    return true;
}

// A polygon is a vertex count, that many point indices and a surface number, all 16 bits: a
// triangle takes 10 bytes, 6 of them going to the index heap. Indices are not compared with the
// point count here, as the points may come later in the file; checkIndices does that.
bool readPolygons(ByteReader& in, size_t end, Object3D* node, ReadState& st)
{
    if (node->pointIndexHeap != nullptr) {
        engineMessage("Can't realloc polyPointHeap!\n");
        debug_print("lwoRead: a second POLS chunk.\n");
        return false;
    }
    // First pass: count, so that the polygon array and the index heap are each made once.
    const size_t start = in.pos();
    int32_t polygons = 0;
    size_t indexBytes = 0;
    while (in.pos() < end) {
        const uint16_t n = in.be16();
        // Keeps the polygon within the fixed arrays of mapPolygon.
        if (n > kMaxVertices) {
            engineMessage("Too many points %d!!!\n", n);
            debug_print("lwoRead: polygon with %d vertices.\n", n);
            return false;
        }
        if (!in.has(2u * n)) {
            debug_print("lwoRead: POLS chunk is cut short.\n");
            return false;
        }
        in.skip(2u * n);
        const uint16_t surface = in.be16();
        if (!in.ok() || in.pos() > end) {
            debug_print("lwoRead: POLS chunk is cut short.\n");
            return false;
        }
        if (surface >= 0x8000) {
            // Said on the debug target, as the reader's other refusals are: a windowed program's
            // standard output is nobody's screen.
            debug_print("Surface polygons not yet supported\n");
            return false;
        }
        // Counted only once the whole record is known to lie inside the chunk, so the second pass
        // can read without these checks.
        ++polygons;
        indexBytes += 2u * n;
    }
    node->polygons = polygonArrayNew(polygons);
    node->pointIndexHeap = byteArrayNew(static_cast<int32_t>(indexBytes));
    if (node->polygons == nullptr || node->pointIndexHeap == nullptr) {
        return false;
    }
    node->polygonCount = polygons;
    node->pointIndexHeapSize = static_cast<int32_t>(indexBytes);

    // Back to the first polygon; both passes must step through the records in the same way or the
    // heap size would not match.
    in.seek(start);
    auto* heap = reinterpret_cast<uint16_t*>(node->pointIndexHeap);
    size_t used = 0;
    for (int32_t i = 0; i < polygons; ++i) {
        Polygon& p = node->polygons[i];
        const uint16_t n = in.be16();
        // Reported but kept: the polygon stays in the array with no indices, and loops over its
        // vertices do nothing.
        if (n == 0) {
            engineMessage("zero vertex count\n");
        }
        // Points into the heap shared by the whole node, so a polygon does not own its indices,
        // and the heap must not move afterwards.
        p.pointIndices = heap + used;
        p.vertexCount = n;
        // These values last only for polygons without a surface; finishSurfaces overwrites the
        // colour and the broken range of the others.
        p.colour = 0x80000000u;
        p.alpha = 1.0f;
        p.brokenEnd = 0.0f;
        for (int v = 0; v < n; ++v) {
            heap[used++] = in.be16();
        }
        // Surface numbers count from 1; 0 or one past the last leaves the polygon without a surface.
        const uint16_t surface = in.be16();
        if (surface >= 1 && static_cast<size_t>(surface - 1) < st.surfaces.size()) {
            if (!addPolygonToSurface(st.surfaces[static_cast<size_t>(surface - 1)], i)) {
                return false;
            }
        }
    }
    return in.ok();
}

// Reduces a stored image path to a short file name. From C:\maps\longfilename.tga the directory
// goes, the base is cut to 8 letters and the extension becomes pcx: longfile.pcx. Only bmp
// survives as an extension, in its own letter case. A name without a dot keeps its full length and
// gets .pcx.
void textureNameFrom(const char* raw, char* out, size_t capacity)
{
    std::string name = raw;
    const size_t cut = name.find_last_of("/\\:");
    if (cut != std::string::npos) {
        name = name.substr(cut + 1);
    }
    std::string base = name;
    std::string ext;
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
        base = name.substr(0, dot).substr(0, 8);
        ext = name.substr(dot + 1).substr(0, 3);
    }
    if (!equalsNoCase(ext, "bmp")) {
        ext = "pcx";
    }
    std::snprintf(out, capacity, "%s.%s", base.c_str(), ext.c_str());
}

// Tells which texture the following sub-chunks describe, since TSIZ, TIMG and the like carry no
// owner themselves.
enum class TexState { None, Colour, Transparency };

// Applies one surface's settings to the record of the same name, compared exactly, the first one
// if names repeat. For an unknown name the sub-chunks are still walked and their lengths checked,
// but their values are dropped and the load goes on.
bool readSurfaceChunk(ByteReader& in, size_t end, ReadState& st)
{
    char name[256];
    if (!readName(in, name, sizeof name) || in.pos() > end) {
        return false;
    }
    Surface* s = nullptr;
    for (Surface& candidate : st.surfaces) {
        if (std::strcmp(candidate.name, name) == 0) {
            s = &candidate;
            break;
        }
    }
    if (s == nullptr) {
        debug_print("***   ERROR   ***   Surface %s not found.\n", name);
    } else {
        // The group comes from the surface name, before any sub-chunk is read. Flag 4 is what
        // finishSurfaces turns into smooth shading.
        lightResourceGroup(&s->resourceGroup, s->name);
        s->surfaceFlags = 4;
        s->smoothingAngle = 0.0f;
        s->colourTextureName[0] = '\0';
        s->alphaTextureName[0] = '\0';
        s->textureVelocity = Vec3{0.0f, 0.0f, 0.0f};
    }
    TexState state = TexState::None;
    // Upper bound for SMAN. It stays 0 until a FLAG with bit 4 raises it, so FLAG has to precede
    // SMAN for a positive angle to be kept.
    float smoothingLimit = 0.0f;
    while (in.pos() < end) {
        char id[5];
        readTag(in, id);
        const uint16_t length = in.be16();
        // The ok test comes first: only after good reads is the position within the chunk, so that
        // the unsigned subtraction cannot wrap.
        if (!in.ok() || length > end - in.pos()) {
            debug_print("lwoRead: SURF sub-chunk %s runs past its chunk.\n", id);
            return false;
        }
        const size_t next = in.pos() + length;
        // Limited to this sub-chunk, so a value that is too short fails rather than taking bytes
        // from its neighbour.
        ByteReader sub(in.data(), next, in.pos());
        if (s != nullptr) {
            const std::string tag = id;
            if (tag == "COLR") {
                s->red = sub.u8();
                s->green = sub.u8();
                s->blue = sub.u8();
                s->colourIndex = engineColourIndex(s->red, s->green, s->blue);
            } else if (tag == "FLAG") {
                const uint16_t flags = sub.be16();
                // Bit 1 becomes the luminous flag 8, bit 4 allows smoothing and bit 0x100 becomes
                // the double-sided flag 0x10.
                if ((flags & 1) != 0) {
                    s->surfaceFlags |= 8;
                }
                if ((flags & 4) != 0) {
                    // This is 89.5 degrees in radians, used unless a later SMAN gives another
                    // angle.
                    s->smoothingAngle = 1.5620698f;
                    smoothingLimit = static_cast<float>(M_PI);
                } else {
                    smoothingLimit = 0.0f;
                }
                if ((flags & 0x100) != 0) {
                    s->surfaceFlags |= 0x10;
                }
            } else if (tag == "LUMI") {
                uint16_t v = sub.be16();
                // Full luminosity is held just below one: 256 becomes 255, which gives 0.996.
                if (v == 256) {
                    v = 255;
                }
                s->luminosity = static_cast<float>(v) / 256.0f;
                if (v != 0) {
                    s->surfaceFlags |= 8;
                }
            } else if (tag == "DIFF") {
                // Stored in 1/256 steps, so 128 gives 0.5 and 256 gives 1.
                s->diffuse = static_cast<float>(sub.be16()) / 256.0f;
            } else if (tag == "SPEC") {
                s->specular = static_cast<float>(sub.be16()) / 256.0f;
            } else if (tag == "SMAN") {
                const float v = sub.beFloat();
                s->smoothingAngle = v < smoothingLimit ? v : smoothingLimit;
            } else if (tag == "TRAN") {
                if (sub.be16() != 0) {
                    s->surfaceFlags |= 0x20;
                }
            } else if (tag == "CTEX" || tag == "TTEX") {
                std::string kind;
                // Taken from the raw bytes and stopped at the sub-chunk's end, so a missing
                // terminator does no harm and the sub reader does not move.
                for (size_t i = in.pos(); i < next && in.data()[i] != 0; ++i) {
                    kind.push_back(static_cast<char>(in.data()[i]));
                }
                if (tag == "CTEX") {
                    s->surfaceFlags |= 2;
                    state = TexState::Colour;
                } else {
                    s->surfaceFlags |= 1;
                    state = TexState::Transparency;
                }
                // Colour and transparency textures set these bits in the same field and they add
                // up; mapPolygon settles it by testing planar first, then spherical, then
                // cylindrical.
                if (kind == "Planar Image Map") {
                    s->textureFlags |= 0x10;
                } else if (kind == "Spherical Image Map") {
                    s->textureFlags |= 0x40;
                } else if (kind == "Cylindrical Image Map") {
                    s->textureFlags |= 0x20;
                }
            } else if (tag == "BTEX" || tag == "DTEX" || tag == "LTEX" || tag == "STEX") {
                // Leaves the colour and transparency states, so that the size, centre or image of
                // these other textures does not overwrite those of the colour texture.
                state = TexState::None;
            } else if (tag == "TFLG" && state == TexState::Colour) {
                // Replaces only the three axis bits; the projection bits set by the CTEX before it
                // must survive.
                s->textureFlags = (s->textureFlags & ~7u) | (sub.be16() & 7u);
            } else if ((tag == "TSIZ" || tag == "TCTR" || tag == "TVEL") && state == TexState::Colour) {
                Vec3 v;
                v.x = divideUnit(sub.beFloat());
                v.y = divideUnit(sub.beFloat());
                v.z = divideUnit(sub.beFloat());
                // A vector that was only partly read is not stored; the check below then refuses
                // the file.
                if (sub.ok()) {
                    (tag == "TSIZ" ? s->textureSize : tag == "TCTR" ? s->textureCentre : s->textureVelocity) = v;
                }
            } else if (tag == "TFP0" && state == TexState::Colour) {
                s->uRepeat = sub.beFloat();
            } else if (tag == "TFP1" && state == TexState::Colour) {
                s->vRepeat = sub.beFloat();
            } else if (tag == "TIMG") {
                char raw[256];
                if (readName(sub, raw, sizeof raw)) {
                    if (state == TexState::Colour) {
                        textureNameFrom(raw, s->colourTextureName, sizeof s->colourTextureName);
                    } else if (state == TexState::Transparency) {
                        textureNameFrom(raw, s->alphaTextureName, sizeof s->alphaTextureName);
                    }
                }
            }
            if (!sub.ok()) {
                debug_print("lwoRead: SURF sub-chunk %s is too short.\n", id);
                return false;
            }
        }
        // Moves on by the stated length whatever was used, which also passes over unknown
        // sub-chunks.
        in.seek(next);
    }
    return true;
}

// Finds the name digits of name_X_Y.ext.
void nameDigits(const char* name, Object3D* node)
{
    const char* base = name;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\') {
            base = c + 1;
        }
    }
    const char* dot = std::strchr(base, '.');
    if (dot == nullptr) {
        return;
    }
    int seen = 0;
    // Searches backwards from the first dot for the second underscore. In ship_3_4.lwo it stands 4
    // characters before the dot, so the characters 1 and 3 after it give 3 and 4.
    for (const char* c = dot - 1; c >= name; --c) {
        if (*c == '\\' || *c == '/') {
            break;
        }
        if (*c != '_') {
            continue;
        }
        if (++seen == 2) {
            // The distance of 4 admits only single characters, and a name must have something
            // before that underscore; otherwise the node gets no digits.
            if (c != base && dot - c == 4) {
                node->flags |= kObjNameDigits;
                node->nameDigitX = c[1] - '0';
                node->nameDigitY = c[3] - '0';
            }
            break;
        }
    }
}

// What a surface name says about damage. The masks hold one bit per area of the node, while broken
// holds an area index plus one, so that 0 means none. Without numbers in the name the range runs
// from 0 to kNeverEnds.
struct AreaData {
    uint32_t fixed = 0;
    int32_t broken = 0;
    uint32_t paint = 0;
    float start = 0.0f;
    float end = kNeverEnds;
};

// Gives the bit number of an area, adding the name to the node if no surface has used it yet.
// Names match without regard to case, and -1 means the area was refused.
int areaIndexFor(Object3D* node, const std::string& token)
{
    int index = 0;
    for (const AreaName* a = node->areaNames; a != nullptr; a = a->next, ++index) {
        if (equalsNoCase(token, a->name)) {
            return index;
        }
    }
    // Masks are 32 bits: a 33rd area cannot be represented.
    if (index >= kMaxAreas) {
        debug_print("lwoRead: damage area %s past the 32nd refused.\n", token.c_str());
        return -1;
    }
    return objAddAreaName(node, token.c_str());
}

// Reads names made of three digits, an underscore and tokens split by underscores; other names
// give the defaults. A keyword applies to the areas before it. With WING as area 0 and HULL as
// area 1, 001_WING_PAINT_HULL_FIXED sets paint to 1 and fixed to 2.
AreaData damageAreas(Object3D* node, const char* name)
{
    AreaData out;
    if (!(std::isdigit(static_cast<unsigned char>(name[0])) && std::isdigit(static_cast<unsigned char>(name[1])) &&
          std::isdigit(static_cast<unsigned char>(name[2])) && name[3] == '_')) {
        return out;
    }
    std::string body = name + 4;
    const size_t bang = body.find('!');
    // Text from the exclamation mark on takes no part in the damage areas.
    if (bang != std::string::npos) {
        body.resize(bang);
    }
    std::vector<std::string> tokens;
    size_t from = 0;
    while (tokens.size() < 66) {
        const size_t at = body.find('_', from);
        tokens.push_back(body.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) {
            break;
        }
        from = at + 1;
    }
    uint32_t mask = 0;
    int last = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (t == "FIXED") {
            out.fixed = mask;
            // Fixed areas also serve as the paint mask unless one was already set; a later PAINT
            // still replaces it.
            if (out.paint == 0) {
                out.paint = mask;
            }
            last = 0;
            mask = 0;
        } else if (t == "BROKEN") {
            // Unlike FIXED and PAINT, this leaves the mask and the last area standing, so areas
            // named before it also count for the next keyword.
            out.broken = last + 1;
            if (i + 2 < tokens.size()) {
                const float a = static_cast<float>(std::atof(tokens[i + 1].c_str()));
                const float b = static_cast<float>(std::atof(tokens[i + 2].c_str()));
                // The two numbers after BROKEN set a randomised range. With a = 10, b = 2 and
                // draws of 0.2 and 2, the start is 10 + 0.2 - 0.2 = 10 and the end 10 + 10 - 2 + 2
                // = 20.
                const float r1 = engineRandomFloat(0.2f * b);
                out.start = a + r1 - 0.1f * b;
                const float r2 = engineRandomFloat(2.0f * b);
                out.end = out.start + a - b + r2;
                // Passes over the two numbers, which would otherwise be added as area names.
                i += 2;
            }
        } else if (t == "PAINT") {
            last = 0;
            out.paint = mask;
            mask = 0;
        } else if (!t.empty()) {
            const int index = areaIndexFor(node, t);
            if (index >= 0 && index < kMaxAreas) {
                last = index;
                mask |= 1u << index;
            }
        }
    }
    // Areas with no keyword after them are paint areas, provided neither a broken area nor a paint
    // mask was found.
    if (mask != 0 && out.broken == 0 && out.paint == 0) {
        out.paint = mask;
    }
    return out;
}

// A texture size of 0 yields 0, which puts every planar coordinate along that axis at the middle,
// 0.5.
float safeDivide(float a, float b)
{
    return b != 0.0f ? a / b : 0.0f;
}

// Angle around a cylinder, running from -pi/2 up to 3pi/2 rather than from -pi to pi. For p = 1, q
// = 1 it is -0.785; for p = 1, q = -1 it is pi + 0.785 = 3.927. On the axis itself, where no angle
// exists, it is 0.
float cylinderTheta(float p, float q)
{
    if (p == 0.0f && q == 0.0f) {
        return 0.0f;
    }
    if (q == 0.0f) {
        return p >= 0.0f ? static_cast<float>(-M_PI / 2) : static_cast<float>(M_PI / 2);
    }
    float theta = std::atan(p / q);
    if (q >= 0.0f) {
        theta = -theta;
    } else {
        theta = static_cast<float>(M_PI) - theta;
    }
    return theta;
}

// Works out the polygon's texture coordinates in texels: projects each vertex, closes the seam of
// round projections, scales by the texture size and shifts negatives up. The polygon's texCoords
// must already point at room for two floats per vertex, and its point indices must have been
// checked.
void mapPolygon(const Object3D* node, const Surface& s, Polygon& p, int width, int height)
{
    // Axis bits 1 and 2 mean x and y; any other value means z.
    const int axis = (s.textureFlags & 7) == 1 ? 0 : ((s.textureFlags & 7) == 2 ? 1 : 2);
    const bool planar = (s.textureFlags & 0x10) != 0;
    const bool spherical = !planar && (s.textureFlags & 0x40) != 0;
    const bool cylindrical = !planar && !spherical && (s.textureFlags & 0x20) != 0;
    const float twoPi = static_cast<float>(2.0 * M_PI);
    float uRep = s.uRepeat;
    float vRep = s.vRepeat;
    const Vec3& size = s.textureSize;
    const Vec3& vel = s.textureVelocity;
    const int n = p.vertexCount;
    float u[kMaxVertices];
    float v[kMaxVertices];
    bool onAxis[kMaxVertices];
    p.uScroll = 0.0f;
    p.vScroll = 0.0f;
    // The scroll follows the same two axes that u and v are taken from below. A surface with no
    // projection bit is mapped like a planar one but does not scroll.
    if (planar) {
        p.uScroll = axis == 0 ? vel.z : vel.x;
        p.vScroll = axis == 1 ? vel.z : vel.y;
    } else if (cylindrical) {
        p.vScroll = vel[axis];
    }
    for (int i = 0; i < n; ++i) {
        Vec3 d = node->points[p.pointIndices[i]];
        vecSubtract(d, s.textureCentre);
        for (int k = 0; k < 3; ++k) {
            // Rounding noise is set to exactly 0, since the on-axis test below compares with 0.
            if (std::fabs(d[k]) < 0.0001f) {
                d[k] = 0.0f;
            }
        }
        onAxis[i] = false;
        if (planar || (!cylindrical && !spherical)) {
            if (axis == 2) {
                // The texture centre lands on 0.5 and v is turned over. With a size of 4, a point
                // 2 to the right and 2 up gets u = 1 and v = 0.
                u[i] = safeDivide(d.x, size.x) + 0.5f;
                v[i] = 0.5f - safeDivide(d.y, size.y);
            } else if (axis == 1) {
                u[i] = safeDivide(d.x, size.x) + 0.5f;
                v[i] = 0.5f - safeDivide(d.z, size.z);
            } else {
                u[i] = safeDivide(d.z, size.z) + 0.5f;
                v[i] = 0.5f - safeDivide(d.y, size.y);
            }
            continue;
        }
        float lambda;
        float offA;
        float offB;
        if (axis == 2) {
            offA = d.x;
            offB = d.y;
        } else if (axis == 1) {
            offA = d.x;
            offB = d.z;
        } else {
            offA = d.z;
            offB = d.y;
        }
        // A vertex on the axis has no angle, so its u is only provisional; it is left out of the
        // limits below and set from the other vertices.
        onAxis[i] = offA == 0.0f && offB == 0.0f;
        if (cylindrical) {
            if (axis == 2) {
                lambda = cylinderTheta(-d.x, -d.y);
                v[i] = 0.5f - safeDivide(d.z, size.z);
            } else if (axis == 1) {
                lambda = cylinderTheta(-d.x, d.z);
                v[i] = 0.5f - safeDivide(d.y, size.y);
            } else {
                lambda = cylinderTheta(d.z, -d.y);
                v[i] = 0.5f - safeDivide(d.x, size.x);
            }
        } else {
            float phi;
            if (axis == 2) {
                lambda = -std::atan2(-d.x, -d.y);
                phi = std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y));
            } else if (axis == 1) {
                lambda = -std::atan2(-d.x, d.z);
                phi = std::atan2(d.y, std::sqrt(d.z * d.z + d.x * d.x));
            } else {
                lambda = -std::atan2(d.z, -d.y);
                phi = std::atan2(d.x, std::sqrt(d.z * d.z + d.y * d.y));
            }
            // Elevation pi/2 gives 0, the equator half of vRep and -pi/2 the whole of vRep.
            v[i] = (phi - static_cast<float>(M_PI / 2)) * static_cast<float>(-1.0 / M_PI) * vRep;
        }
        u[i] = (1.0f - lambda / twoPi) * uRep;
    }
    float minU = 1000.0f;
    float maxU = -1000.0f;
    float minV = 1000.0f;
    float maxV = -1000.0f;
    for (int i = 0; i < n; ++i) {
        if (onAxis[i]) {
            continue;
        }
        minU = u[i] < minU ? u[i] : minU;
        maxU = u[i] > maxU ? u[i] : maxU;
        minV = v[i] < minV ? v[i] : minV;
        maxV = v[i] > maxV ? v[i] : maxV;
    }
    for (int i = 0; i < n; ++i) {
        if (onAxis[i]) {
            // Puts the vertex in the middle of the repeat where the others begin: a lowest u of
            // 2.3 gives 2.5.
            u[i] = std::trunc(minU) + 0.5f;
        }
    }
    // The repeats are used as distances from here on, so a negative, mirrored one must count by
    // its size.
    uRep = std::fabs(uRep);
    vRep = std::fabs(vRep);
    if (cylindrical || spherical) {
        // A spread of half a repeat or more means the polygon crosses the seam. With one repeat, u
        // values of 1.24 and 0.26 would stretch nearly the whole texture backwards; raising 0.26
        // to 1.26 leaves the narrow strip intended.
        if (maxU - minU >= uRep / 2.0f) {
            for (int i = 0; i < n; ++i) {
                if (maxU - u[i] >= uRep / 2.0f) {
                    u[i] += uRep;
                }
            }
        }
        if (spherical && maxV - minV >= vRep / 2.0f) {
            for (int i = 0; i < n; ++i) {
                if (maxV - v[i] >= vRep / 2.0f) {
                    v[i] += vRep;
                }
            }
        }
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    for (int i = 0; i < n; ++i) {
        u[i] *= w;
        v[i] *= h;
        // A coordinate exactly on the far edge would wrap to the first texel under a mask of width
        // - 1, so it is drawn back a little.
        if (u[i] == w) {
            u[i] = w - 1.0f / 65536.0f;
        }
        if (v[i] == h) {
            v[i] = h - 1.0f / 65536.0f;
        }
    }
    // Shift by whole texture widths so that the most negative coordinate becomes positive.
    for (float* c : {u, v}) {
        const float size1 = c == u ? w : h;
        float lowest = 0.0f;
        bool any = false;
        for (int i = 0; i < n; ++i) {
            if (c[i] < 0.0f && (!any || c[i] < lowest)) {
                lowest = c[i];
                any = true;
            }
        }
        if (any && size1 > 0.0f) {
            // With a size of 64 and a lowest value of -10 this is trunc(73 / 64) = 1, moving -10
            // to 54. All vertices move by the same amount, so the polygon's place on a repeating
            // texture is unchanged.
            const float k = std::trunc((size1 - lowest - 1.0f) / size1);
            for (int i = 0; i < n; ++i) {
                c[i] += k * size1;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        p.texCoords[2 * i] = u[i];
        p.texCoords[2 * i + 1] = v[i];
    }
}

// Spreads each surface's name, settings and texture over its polygons. It needs complete polygon
// lists and checked indices. Texture references taken before a failure stay recorded in the
// surfaces, where freeReadState finds them.
bool finishSurfaces(Object3D* node, ReadState& st)
{
    size_t texBytes = 0;
    for (const Surface& s : st.surfaces) {
        if ((s.surfaceFlags & 3) == 0) {
            continue;
        }
        for (int k = 0; k < s.polygonCount; ++k) {
            // Two floats per vertex, 24 bytes for a triangle. Surfaces whose texture later fails
            // to load are counted too, so the heap may keep spare room but does not run short.
            texBytes += 8u * node->polygons[s.polygonList[k]].vertexCount;
        }
    }
    if (node->texCoordHeap != nullptr) {
        engineMessage("Already have textureHeap!!!\n");
        return false;
    }
    node->texCoordHeap = byteArrayNew(static_cast<int32_t>(texBytes));
    if (node->texCoordHeap == nullptr) {
        return false;
    }
    node->texCoordHeapSize = static_cast<int32_t>(texBytes);
    size_t texUsed = 0;

    for (Surface& s : st.surfaces) {
        // Called once per surface, so its random broken range is the same for all the surface's
        // polygons.
        const AreaData area = damageAreas(node, s.name);
        uint32_t setFlags = 0;
        if (std::strstr(s.name, "DILATING") != nullptr) {
            setFlags |= kPolyDilating;
        }
        if (std::strstr(s.name, "DYNAMIC") != nullptr) {
            node->flags |= kObjDynamic;
        }
        if (std::strstr(s.name, "###") != nullptr) {
            setFlags |= kPolyHashes;
        }
        if (startsWithNoCase(s.name, "Empty")) {
            setFlags |= kPolyEmpty;
        }
        const bool camera = startsWithNoCase(s.name, "camera");

        int width = 0;
        int height = 0;
        bool alphaTexture = false;
        if ((s.surfaceFlags & 3) != 0) {
            if (node->pointCount <= 10) {
                node->flags |= kObjSmallTextured;
            }
            std::string alpha;
            if ((s.surfaceFlags & 1) != 0) {
                // A transparency map is no texture of its own: its file goes to textureFind along
                // with the colour file, and from here on the surface counts as colour textured.
                s.surfaceFlags = (s.surfaceFlags & ~1u) | 2u;
                alpha = std::string(g_texturePath) + s.alphaTextureName;
            }
            const std::string colour = std::string(g_texturePath) + s.colourTextureName;
            const int index = textureFind(colour.c_str(), alpha.c_str(), &width, &height);
            if (index == 0) {
                debug_print("Unable to read texture for surface %s.\n", s.name);
                // With both texture bits cleared the surface falls back to its plain colour and
                // the load continues.
                s.surfaceFlags &= ~3u;
            } else {
                s.textureRef = index;
                const Texture* t = textureGet(index);
                alphaTexture = t != nullptr && t->alphaKind != 0;
                // Without a group from its name, the surface takes a row number from the
                // transparency file: the first two of the last eight characters, so hull07ab.pcx
                // gives 7. The length test keeps the subtraction from wrapping.
                if (t != nullptr && (t->flags & kTextureOpaqueCopy) != 0 && s.resourceGroup == 0 && alpha.size() >= 8) {
                    const std::string digits = alpha.substr(alpha.size() - 8, 2);
                    lightResourceGroupByRow(&s.resourceGroup, std::atoi(digits.c_str()));
                }
            }
        }
        const bool textured = (s.surfaceFlags & 3) != 0;
        // Drawn once, so that the polygons of one surface share it.
        const int32_t seed = engineRandom();
        for (int k = 0; k < s.polygonCount; ++k) {
            Polygon& p = node->polygons[s.polygonList[k]];
            p.flags |= setFlags;
            p.seed = seed;
            // Red, green and blue fill the lower 24 bits under a set top bit: 255, 128, 0 gives
            // 0x80FF8000.
            p.colour =
                0x80000000u | (static_cast<uint32_t>(s.red) << 16) | (static_cast<uint32_t>(s.green) << 8) | s.blue;
            p.diffuse = s.diffuse;
            p.specular = s.specular;
            p.luminosity = s.luminosity;
            p.fixedMask = area.fixed;
            p.brokenArea = area.broken;
            p.areaMask = area.paint;
            p.brokenStart = area.start;
            p.brokenEnd = area.end;
            // Later cases override earlier ones: 2 is the base, 3 smooth, 4 textured, and 5
            // transparent or with an alpha texture. The order of these tests therefore matters.
            p.shading = 2;
            p.flags = (s.surfaceFlags & 0x10) != 0 ? (p.flags | kPolyDoubleSided) : (p.flags & ~kPolyDoubleSided);
            if ((s.surfaceFlags & 4) != 0) {
                p.flags |= kPolySmooth;
                p.shading = 3;
            } else {
                p.flags &= ~kPolySmooth;
            }
            p.flags = (s.surfaceFlags & 8) != 0 ? (p.flags | kPolyLuminous) : (p.flags & ~kPolyLuminous);
            if (textured) {
                p.shading = 4;
            }
            if ((s.surfaceFlags & 0x20) != 0) {
                p.flags |= kPolyTransparent;
                p.shading = 5;
            } else {
                p.flags &= ~kPolyTransparent;
            }
            if (textured && alphaTexture) {
                p.flags |= kPolyAlphaTexture;
                p.shading = 5;
            }
            if (camera) {
                p.flags |= kPolyCamera | kPolyExcluded;
            }
            if (!textured) {
                continue;
            }
            p.flags |= kPolyTextured;
            p.texCoords = reinterpret_cast<float*>(node->texCoordHeap + texUsed);
            texUsed += 8u * p.vertexCount;
            // Each textured polygon holds a reference of its own, apart from the one kept by the
            // surface.
            p.texture = textureAddRef(s.textureRef);
            // A mask of size - 1 wraps correctly only for powers of two, and one byte holds sizes
            // up to 256: 64 gives 63.
            p.texWidthMask = static_cast<uint8_t>(width - 1);
            p.texHeightMask = static_cast<uint8_t>(height - 1);
            switch (s.textureFlags & 7) {
            case 1:
                p.flags |= kPolyTexAxisX;
                break;
            case 2:
                p.flags |= kPolyTexAxisY;
                break;
            case 4:
                p.flags |= kPolyTexAxisZ;
                break;
            default:
                break;
            }
            // Comes last because it writes through the texCoords pointer set above.
            mapPolygon(node, s, p, width, height);
        }
    }
    return true;
}

// For loads that fail. After a successful hand-over the list is only cleared, since the node then
// owns what is released here.
void freeReadState(ReadState& st)
{
    for (Surface& s : st.surfaces) {
        std::free(s.polygonList);
        if (s.textureRef > 0) {
            textureRelease(s.textureRef);
        }
    }
    st.surfaces.clear();
}

// Run after the whole file is read, so the points may come before or after the polygons, and
// before mapPolygon, which looks points up without checking.
bool checkIndices(const Object3D* node)
{
    for (int i = 0; i < node->polygonCount; ++i) {
        const Polygon& p = node->polygons[i];
        for (int v = 0; v < p.vertexCount; ++v) {
            if (p.pointIndices[v] >= node->pointCount) {
                debug_print("lwoRead: polygon %d uses point %d of %d.\n", i, p.pointIndices[v], node->pointCount);
                return false;
            }
        }
    }
    return true;
}

// Walks the chunks of the file and returns a complete node or null; on failure both the node and
// the gathered surfaces are freed.
Object3D* readModel(const char* name)
{
    std::vector<uint8_t> bytes;
    if (!engineFileReadAll(name, bytes)) {
        return nullptr;
    }
    ByteReader in(bytes.data(), bytes.size());
    char id[5];
    if (!readTag(in, id) || std::strcmp(id, "FORM") != 0) {
        return nullptr;
    }
    const uint32_t formLength = in.be32();
    if (!readTag(in, id) || std::strcmp(id, "LWOB") != 0) {
        return nullptr;
    }
    Object3D* node = objNew();
    if (node == nullptr) {
        return nullptr;
    }
    nameDigits(name, node);
    ReadState st;
    bool ok = true;
    // The FORM length includes the 4 bytes of the LWOB tag just read. Each chunk then adds its
    // size and 8 bytes of header, so 36 bytes of points add 44. With 64 bits the sum does not
    // wrap.
    uint64_t counter = 4;
    while (ok && counter < formLength && in.pos() < in.size()) {
        readTag(in, id);
        const uint32_t size = in.be32();
        if (!in.ok() || size > in.size() - in.pos()) {
            debug_print("lwoRead: chunk %s of %s is cut short.\n", id, name);
            ok = false;
            break;
        }
        const size_t end = in.pos() + size;
        ByteReader chunk(in.data(), end, in.pos());
        const std::string tag = id;
        if (tag == "PNTS") {
            ok = readPoints(chunk, size, node);
        } else if (tag == "SRFS") {
            ok = readSurfaceNames(chunk, end, st);
        } else if (tag == "POLS") {
            ok = readPolygons(chunk, end, node, st);
        } else if (tag == "SURF") {
            ok = readSurfaceChunk(chunk, end, st);
        }
        // Goes to the stated end whatever the chunk's reader used; this is also how chunks with
        // other tags are passed over.
        in.seek(end);
        counter += static_cast<uint64_t>(size) + 8;
    }
    ok = ok && checkIndices(node);
    ok = ok && finishSurfaces(node, st);
    if (!ok) {
        debug_print("lwoRead: %s is malformed and was not loaded.\n", name);
        freeReadState(st);
        objFree(node);
        return nullptr;
    }
    node->surfaces = surfaceArrayNew(static_cast<int32_t>(st.surfaces.size()));
    if (node->surfaces == nullptr) {
        freeReadState(st);
        objFree(node);
        return nullptr;
    }
    for (size_t i = 0; i < st.surfaces.size(); ++i) {
        // Copies the record with its pointer and texture reference, so ownership passes to the
        // node. Calling freeReadState after this would release them while the node still uses
        // them.
        node->surfaces[i] = st.surfaces[i];
    }
    node->surfaceCount = static_cast<int32_t>(st.surfaces.size());
    st.surfaces.clear();
    return node;
}

// Looks at the last dot and wants exactly three letters after it: ship.LWO passes, ship.lwo2 does
// not.
bool modelExtension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr) {
        return false;
    }
    return (std::strlen(dot + 1) == 3) && (startsWithNoCase(dot + 1, "lwb") || startsWithNoCase(dot + 1, "lwo"));
}

// Reads the model and derives the rest in order: normals, bounds, radius, lights, then glow codes
// for the vertices that still have none.
Object3D* loadModel(const char* name, float x, float y, float z)
{
    // Entry 0 is pi/2 and entry 1024 is pi/4. If the allocation fails the model still loads, and
    // the next load tries again.
    if (g_angleTable == nullptr) {
        g_angleTable = static_cast<double*>(std::malloc(sizeof(double) * 2048));
        if (g_angleTable != nullptr) {
            for (int i = 0; i < 2048; ++i) {
                g_angleTable[i] = std::acos(std::sqrt(i / 2048.0));
            }
        }
    }
    debug_print("Loading %s.\n", name);
    if (!modelExtension(name)) {
        return nullptr;
    }
    Object3D* node = lwoRead(name);
    if (node == nullptr) {
        return nullptr;
    }
    node->loadedPolygonCount = node->polygonCount;
    objComputeNormals(node);
    objLocalBounds(node);
    objCentroidRadius(node);
    lightsFromSurfaces(node);
    if (node->pointCount > 0) {
        for (int si = 0; si < node->surfaceCount; ++si) {
            const Surface& s = node->surfaces[si];
            if (s.resourceGroup == 0) {
                continue;
            }
            for (int k = 0; k < s.polygonCount; ++k) {
                Polygon& p = node->polygons[s.polygonList[k]];
                if ((p.flags & kPolyExcluded) != 0 || p.vertexCodes == nullptr) {
                    continue;
                }
                for (int v = 0; v < p.vertexCount; ++v) {
                    // The upper four bits of a code choose the level and the lower four the
                    // pattern, so group 3 gives 48: level 3, steady. Codes already set are kept.
                    if (p.vertexCodes[v] == 0) {
                        p.vertexCodes[v] = static_cast<uint8_t>(s.resourceGroup * 16);
                    }
                }
            }
        }
    }
    node->position = Vec3{x, y, z};
    return node;
}

}  // namespace

// Reads the file alone: no extension check, normals, bounds, lights or position, which the
// objLoadModel functions add. Names are cut to 255 characters, and a null name gives null.
Object3D* lwoRead(const char* name)
{
    if (name == nullptr) {
        return nullptr;
    }
    char copy[256];
    std::snprintf(copy, sizeof copy, "%s", name);
    return readModel(copy);
}

Object3D* objLoadModel(const char* name, float x, float y, float z)
{
    return loadModel(name, x, y, z);
}

// Differs from objLoadModel in computing the bounds and radius again once the position is set.
Object3D* objLoadModelShared(const char* name, float x, float y, float z)
{
    Object3D* node = loadModel(name, x, y, z);
    if (node != nullptr) {
        objLocalBounds(node);
        objCentroidRadius(node);
    }
    return node;
}

// Affects points and texture vectors read from now on; models already loaded keep their scale.
void objSetUnitDivisor(int divisor)
{
    g_unitDivisor = divisor;
}
int objGetUnitDivisor()
{
    return g_unitDivisor;
}
// Copies the path, cut to 255 characters, so the caller's string need not live on. Null clears it,
// and texture names are then used alone.
void objSetTexturePath(const char* path)
{
    std::snprintf(g_texturePath, sizeof g_texturePath, "%s", path != nullptr ? path : "");
}
const char* objGetTexturePath()
{
    return g_texturePath;
}
// Gives 2048 entries still owned here, or null before the first load.
const double* objGetAngleTable()
{
    return g_angleTable;
}
