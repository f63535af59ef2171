// Execute batches, frames, blending, fog, back-buffer locks, gamma and the 16.16 edge set-ups.
#include "engine/d3d_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/texture.h"
#include "zwk/screen.h"

// Gathers vertices and render instructions into one batch and hands it to the device as an execute
// buffer. The draw calls pass through emit, which adds a state when it differs from the last one
// placed, and then through the emitters, which append vertices and the indices that refer to them.
// The batch is flushed when a device limit would be passed and when the frame ends. d3d_BeginFrame
// has to come first, because it copies the device record and lays down the states emit compares
// against. Surface locks, the gamma ramp and the fixed-point edge set-ups share the file but do
// not use the batch.
LockedBuffer g_lockedBuffer;

namespace {

constexpr uint8_t kOpTriangleSize = 8;

// Instructions and vertices grow separately and are joined at the flush. The length of g_vertices
// stays at 32 times g_vertex_count, because indices in g_ops are counted in vertices from the
// start of the batch.
OpVector g_ops;
CharVector g_vertices;
int32_t g_vertex_count = 0;

// The scene is open between d3d_BeginFrame and d3d_EndFrame. The frame flag outlives d3d_EndFrame
// and is cleared by d3d_EndFrameIfOpen or when the device is dropped.
int32_t g_frame_open = 0;
int32_t g_scene_open = 0;
// A copy taken at d3d_BeginFrame, so the capabilities and surfaces used here are those of the last
// frame start. It is all zero before the first frame and after the device is forgotten.
DeviceInfo g_info;

// These four record what emit last put into the batch. A fill mode, shade mode or texture set
// directly through d3d_SetRenderState or d3d_SetTexture does not update them, so emit would then
// compare against an outdated value.
uint32_t g_fill = kFillSolid;
uint32_t g_shade = kShadeGouraud;
int32_t g_blend = 0;
uint32_t g_texture_id = 0;

// 0 is off, 1 is table fog and 2 is vertex fog. d3d_SetFog stores 1 merely as a request, and the
// next d3d_BeginFrame replaces it with the mode the device can do.
int32_t g_fog_mode = 0;
int32_t g_forced_fog = 0;
// Packed as 0x00RRGGBB, so the default is red 64, green 64, blue 255.
uint32_t g_fog_colour = 0x004040FF;
float g_fog_start = 0.5f;
float g_fog_end = 1.0f;
// Fog factors at g_fog_start and g_fog_end. In Direct3D a factor of 255 leaves the colour
// untouched and 0 gives pure fog colour.
int32_t g_fog_near = 255;
int32_t g_fog_far = 0;
// The mode in force for the current frame, fixed at d3d_BeginFrame. It also covers forced fog,
// which can be on while g_fog_mode is 0.
int32_t g_frame_fog = 0;

uint16_t g_gamma_ramp[256];
bool g_gamma_set = false;

template <typename T>
void put(uint8_t* at, const T& value)
{
    // A byte copy, because records land at offsets in the byte vector that need not suit the
    // alignment of T.
    std::memcpy(at, &value, sizeof(T));
}

int32_t instruction_bytes()
{
    return g_ops.length;
}

// Flushes first when adding to the batch would pass the device's limits (0: no limit).
void limit_check(int64_t new_vertices, int64_t size_needed)
{
    const uint32_t max_vertices = d3d_MaxVertexCount();
    const uint32_t max_size = d3d_MaxBufferSize();
    if ((max_vertices != 0 && max_vertices < g_vertex_count + new_vertices) ||
        (max_size != 0 && max_size < size_needed)) {
        d3d_FlushExecuteBuffer();
    }
}

void state_limit()
{
    const int64_t vc = g_vertex_count;
    // The 16 bytes are a 4-byte instruction header, the 8-byte state record and the 4-byte exit
    // instruction that the flush adds.
    limit_check(0, 32 * vc + instruction_bytes() + 16);
}

void add_state(uint8_t opcode, uint32_t state, uint32_t value)
{
    state_limit();
    // Consecutive states of one opcode share a header: three render states in a row give one
    // instruction with count 3 followed by 24 bytes of data.
    g_ops.AddInstruction(opcode, 8, 1);
    uint8_t* p = g_ops.Append(8);
    put(p, state);
    put(p + 4, value);
}

// The state record holds a 32-bit integer, so a float travels as its raw bits: 1.0f becomes
// 0x3F800000, not 1.
uint32_t float_bits(float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

int32_t append_vertices(const D3DTLVERTEX* v, int32_t n)
{
    // The index is relative to the current batch and loses its meaning at the next flush.
    const int32_t first = g_vertex_count;
    std::memcpy(g_vertices.Append(n * 32), v, static_cast<size_t>(n) * 32);
    g_vertex_count += n;
    return first;
}

void ensure_process_vertices()
{
    // A current of -2 marks a batch with nothing in it. The process-vertices instruction must
    // precede the primitives, and d3d_EmitPolygon can write its header without going through
    // AddInstruction, which would otherwise supply it.
    if (g_ops.current == -2) {
        d3d_EmitProcessVertices(kProcessVerticesCopy, 0, 0);
    }
}

uint32_t screen_mask(int32_t shift, int32_t max)
{
    return static_cast<uint32_t>(max) << shift;
}

// An 8-bit component of a screen pixel, placed as the screen module places it.
uint32_t component8(uint32_t pixel, uint32_t mask)
{
    // Finds the highest set bit of the mask and moves that bit to bit 7. With mask 0xF800 the top
    // bit is 15 and the shift is 8, so full red gives 0xF8; with mask 0x001F the shift is -3, and
    // 0x1F moves left to 0xF8. The low bits stay zero, so a full 5-bit component gives 248 and not
    // 255. An empty mask gives 0.
    int32_t high = -1;
    for (int32_t i = 0; i < 32; ++i) {
        if ((mask >> i) & 1) {
            high = i;
        }
    }
    const int32_t shift = high - 7;
    const uint32_t v = pixel & mask;
    return shift >= 0 ? v >> shift : v << -shift;
}

// Re-points the device's pages at the screen module's, which flips by swapping its own.
void follow_screen_pages()
{
    // The pages are left alone unless the screen is 16-bit and the render target has exactly the
    // screen's size, since the row pitch set below is two bytes per screen pixel.
    if (screen_get_bits() != 16 || g_info.surfaces.render_target == nullptr) {
        return;
    }
    HostSurfaceDesc d{};
    if (host_surface_get_desc(g_info.surfaces.render_target, &d) != kHostOk || d.width != screen_get_width() ||
        d.height != screen_get_height()) {
        return;
    }
    host_surface_set_memory(g_info.surfaces.render_target, screen_get_back16(), screen_get_width() * 2);
    if (g_info.surfaces.front != nullptr) {
        host_surface_set_memory(g_info.surfaces.front, screen_get_front16(), screen_get_width() * 2);
    }
}

enum class Prim { kPoints, kLines, kPolygon };

// The steps every emitter runs: states as needed, colour folding, blend type, texture, vertex
// fog, then the primitive.
int emit(D3DTLVERTEX* v, int32_t n, uint32_t fill, uint32_t shade, bool fold, int32_t blend, bool textured,
         const TextureImage* image, Prim prim)
{
    if (g_scene_open == 0) {
        return 0;
    }
    if (v == nullptr || n <= 0) {
        return 1;
    }
    if (fill != 0 && fill != g_fill) {
        d3d_SetRenderState(kRsFillMode, fill);
        g_fill = fill;
    }
    if (shade != 0 && shade != g_shade) {
        d3d_SetRenderState(kRsShadeMode, shade);
        g_shade = shade;
    }
    if (fold && g_info.alpha_blending == 0) {
        // Such a device needs one alpha for the whole primitive, so every vertex takes the largest
        // alpha and its colour is scaled down to make up for it. With alphas 128 and 64 and red
        // 200 in both, the second vertex becomes alpha 128, red 200 * 64 / 128 = 100.
        if (g_info.flat_alpha_only != 0) {
            uint32_t top = 0;
            for (int32_t i = 0; i < n; ++i) {
                top = std::max(top, v[i].color >> 24);
            }
            // If all alphas are 0 the colours stay as they are, which also avoids dividing by
            // zero.
            if (top != 0) {
                for (int32_t i = 0; i < n; ++i) {
                    const uint32_t a = v[i].color >> 24;
                    const uint32_t r = ((v[i].color >> 16) & 0xFF) * a / top;
                    const uint32_t g = ((v[i].color >> 8) & 0xFF) * a / top;
                    const uint32_t b = (v[i].color & 0xFF) * a / top;
                    v[i].color = top << 24 | r << 16 | g << 8 | b;
                }
            }
        } else {
            // Without alpha blending, each colour is darkened by its own alpha and the alpha is
            // kept: alpha 128 and red 200 give 200 * 128 / 255 = 100.
            for (int32_t i = 0; i < n; ++i) {
                const uint32_t a = v[i].color >> 24;
                const uint32_t r = ((v[i].color >> 16) & 0xFF) * a / 255;
                const uint32_t g = ((v[i].color >> 8) & 0xFF) * a / 255;
                const uint32_t b = (v[i].color & 0xFF) * a / 255;
                v[i].color = a << 24 | r << 16 | g << 8 | b;
            }
        }
    }
    if (blend != g_blend) {
        // d3d_SetBlendMode records the type in g_blend itself, so unlike the fill and shade modes
        // nothing is stored here.
        d3d_SetBlendMode(blend);
    }
    if (textured && image != nullptr) {
        if (image->id != g_texture_id) {
            d3d_SetTexture(image);
            g_texture_id = image->id;
        }
    } else if (g_texture_id != 0) {
        // A textured call without an image also lands here and is drawn untextured. Handle 0
        // unbinds the texture so that the previous primitive's texture does not carry over.
        d3d_SetTexture(nullptr);
        g_texture_id = 0;
    }
    if (g_frame_fog == 2) {
        for (int32_t i = 0; i < n; ++i) {
            // Vertices nearer than the start keep the near factor, those past the end take the far
            // one, and between them it runs linearly. With near 255, far 0, start 0.5 and end 1.0,
            // a depth of 0.75 gives 255 - 127 = 128.
            int32_t f = g_fog_near;
            const float z = v[i].sz;
            if (z >= g_fog_start) {
                f = z > g_fog_end ? g_fog_far
                                  : g_fog_near + static_cast<int32_t>((z - g_fog_start) *
                                                                      static_cast<float>(g_fog_far - g_fog_near) /
                                                                      (g_fog_end - g_fog_start));
            }
            // The fog factor sits in the top byte of the specular colour. It is combined with OR,
            // so it comes out exact only if that byte was 0 on entry.
            v[i].specular |= (static_cast<uint32_t>(f) & 0xFF) << 24;
        }
    }
    switch (prim) {
    case Prim::kPoints:
        return d3d_EmitPoints(v, n);
    case Prim::kLines:
        return d3d_EmitLines(v, n);
    default:
        return d3d_EmitPolygon(v, n);
    }
}

int32_t texture_kind(const TextureImage* image)
{
    return image != nullptr ? image->kind : 0;
}

D3dTranslucentTextureFn g_translucent_source = nullptr;

// The translucent copy of a texture: level 15 of its table entry under its own id.
int translucent_from_table(int32_t index, TextureImage* image)
{
    const Texture* t = textureGet(index);
    if (t == nullptr || t->texels[15] == nullptr) {
        return 0;
    }
    // The separate id keeps the translucent copy apart from the opaque texture in the cache.
    // Fields not set here, such as row_length and the palette, keep the values of the image the
    // caller copied.
    image->id = static_cast<uint32_t>(textureGetHandleBase(index, 15));
    image->texels = t->texels[15];
    image->kind = t->alphaKind;
    image->width = t->width;
    image->height = t->height;
    return 1;
}

int32_t clamp_intensity(int64_t v)
{
    if (v > 0x20000) {
        // The replacement is a little below the limit: 131072 passes unchanged, while 131073
        // becomes 130416.
        return 130416;
    }
    if (v < 0) {
        return 0;
    }
    return static_cast<int32_t>(v);
}

// One 16.16 walk from a to b along an axis: the position at the centre of the first row or
// column, and the step per row or column.
struct Walk {
    int64_t r;  // 2^32 / d, when at least one pixel long
    int64_t f;  // otherwise the fraction of the way at the first centre
    int64_t e;
    bool long_edge;
};

Walk walk_of(int32_t from, int32_t to, int32_t start)
{
    Walk w{};
    const int64_t d = static_cast<int64_t>(to) - from;
    // The distance in 16.16 from the start point to the centre of the first row or column. From
    // 1.5 with start 2 it is 2.5 - 1.5 = 1.0, or 0x10000.
    w.e = (static_cast<int64_t>(start) << 16) - from + 0x8000;
    // From one pixel upwards the reciprocal is kept as 16.16: a length of 4.0 gives 2^32 / 0x40000
    // = 0x4000, a quarter. Shorter spans, where a step per pixel would be huge, use a plain
    // fraction instead. Below 1/256 of a pixel f stays 0, so the walk holds the start value and no
    // division by a tiny or zero length takes place.
    if (d >= 0x10000 || d <= -0x10000) {
        w.long_edge = true;
        w.r = (int64_t{1} << 32) / d;
    } else if (d >= 0x100 || d <= -0x100) {
        w.f = (w.e << 16) / d;
    }
    return w;
}

int32_t low32(int64_t v)
{
    // Drops the high half, so a result too large for 32 bits wraps and is not clamped.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Position and step of one value along the walk.
void walk_value(const Walk& w, int32_t a, int32_t b, int32_t* position, int32_t* step)
{
    const int32_t diff = low32(static_cast<int64_t>(b) - a);
    if (w.long_edge) {
        *step = low32((static_cast<int64_t>(diff) * w.r) >> 16);
        *position = low32(a + ((w.e * *step) >> 16));
    } else {
        *step = 0;
        *position = low32(a + ((w.f * diff) >> 16));
    }
}

}  // namespace

// ---- Batch ---------------------------------------------------------------------------------

CharVector::~CharVector()
{
    delete[] data;
}

void CharVector::Grow(int32_t need)
{
    if (need <= capacity) {
        return;
    }
    // Capacity starts at 1024 and doubles until the need fits, so a need of 5000 gives 8192. The
    // block moves when it grows, which makes pointers into the old data invalid.
    int32_t cap = std::max(capacity, 1024);
    while (cap < need) {
        cap *= 2;
    }
    auto* block = new uint8_t[static_cast<size_t>(cap)];
    if (length > 0) {
        std::memcpy(block, data, static_cast<size_t>(length));
    }
    delete[] data;
    data = block;
    capacity = cap;
}

// Returns the start of n uninitialised bytes that already count towards the length. The caller
// must fill them and must not keep the pointer across another Append.
uint8_t* CharVector::Append(int32_t n)
{
    Grow(length + n);
    uint8_t* at = data + length;
    length += n;
    return at;
}

void OpVector::AddInstruction(uint8_t opcode, uint8_t size, uint16_t count)
{
    // The first instruction of a batch, whatever it is, is preceded by process-vertices with
    // default values. Its offset is remembered so that the flush can fill in the vertex count.
    if (current == -2) {
        current = -1;
        process_offset = length;
        const HostInstruction h{kOpProcessVertices, sizeof(HostProcessVertices), 1};
        put(Append(4), h);
        const HostProcessVertices pv{kProcessVerticesCopy, 0, 0, 0, 0};
        put(Append(sizeof pv), pv);
        current = process_offset;
        if (opcode == kOpProcessVertices) {
            return;  // the batch's own instruction has just been written
        }
    }
    // An instruction with the same opcode and record size is merged into the current one by
    // raising the 16-bit count at byte 2 of its header. The caller then appends its records
    // straight after the earlier ones, so each caller must finish its data before the next
    // instruction is added.
    if (current >= 0 && data[current] == opcode && data[current + 1] == size) {
        uint16_t c;
        std::memcpy(&c, data + current + 2, 2);
        c = static_cast<uint16_t>(c + count);
        std::memcpy(data + current + 2, &c, 2);
        return;
    }
    const int32_t at = length;
    const HostInstruction h{opcode, size, count};
    put(Append(4), h);
    current = at;
}

const CharVector& d3d_BatchVertices()
{
    return g_vertices;
}

const OpVector& d3d_BatchInstructions()
{
    return g_ops;
}

int32_t d3d_BatchVertexCount()
{
    return g_vertex_count;
}

void d3d_EmitProcessVertices(uint32_t flags, uint16_t index, uint32_t count)
{
    if (g_ops.current == -2) {
        g_ops.AddInstruction(kOpProcessVertices, sizeof(HostProcessVertices), 1);
        if (flags == kProcessVerticesCopy && index == 0 && count == 0) {
            return;
        }
        // A caller's own values replace the batch's defaults.
        put(g_ops.data + g_ops.process_offset + 4, HostProcessVertices{flags, index, index, count, 0});
        return;
    }
    g_ops.AddInstruction(kOpProcessVertices, sizeof(HostProcessVertices), 1);
    put(g_ops.Append(sizeof(HostProcessVertices)), HostProcessVertices{flags, index, index, count, 0});
}

void d3d_SetRenderState(uint32_t state, uint32_t value)
{
    add_state(kOpStateRender, state, value);
}

void d3d_SetRenderStateFloat(uint32_t state, float value)
{
    add_state(kOpStateRender, state, float_bits(value));
}

void d3d_SetLightState(uint32_t state, uint32_t value)
{
    add_state(kOpStateLight, state, value);
}

void d3d_SetLightStateFloat(uint32_t state, float value)
{
    add_state(kOpStateLight, state, float_bits(value));
}

void d3d_SetTransformState(uint32_t state, uint32_t value)
{
    add_state(kOpStateTransform, state, value);
}

void d3d_SetTransformStateFloat(uint32_t state, float value)
{
    add_state(kOpStateTransform, state, float_bits(value));
}

void d3d_SetTexture(const TextureImage* image)
{
    // Handle 0 means no texture, and it is also what a null image or a missing cache gives.
    // g_texture_id is left to the caller.
    uint32_t handle = 0;
    TextureCache* cache = d3d_GetTextureCache();
    if (image != nullptr && cache != nullptr) {
        handle = cache->GetHandle(image);
    }
    d3d_SetRenderState(kRsTextureHandle, handle);
}

int d3d_EmitPoints(const D3DTLVERTEX* vertices, int32_t count)
{
    if (vertices == nullptr || count <= 0 || count > 0xFFFF) {
        return 0;
    }
    // The 12 bytes are the instruction header, one point record and the exit instruction. The
    // limit check comes before the other steps because a flush would reset both the vertex
    // numbering and the process-vertices instruction.
    limit_check(count, 32 * (static_cast<int64_t>(g_vertex_count) + count) + 12 + instruction_bytes());
    ensure_process_vertices();
    const int32_t first = append_vertices(vertices, count);
    g_ops.AddInstruction(kOpPoint, 4, 1);
    uint8_t* p = g_ops.Append(4);
    // One record covers a whole run of points as a count and a first index, so the instruction
    // count rises by 1 however many points are drawn.
    put(p, HostPoint{static_cast<uint16_t>(count), static_cast<uint16_t>(first)});
    return 1;
}

int d3d_EmitLines(const D3DTLVERTEX* vertices, int32_t count)
{
    if (vertices == nullptr || count < 2 || count > 0xFFFF) {
        return 0;
    }
    // The sum is 32 bytes per vertex, 4 for each of the count - 1 lines, and 8 for the header and
    // the exit instruction: 36 * count + 4 on top of what is already there.
    limit_check(count, instruction_bytes() + 36 * static_cast<int64_t>(count) + 32 * g_vertex_count + 4);
    ensure_process_vertices();
    const int32_t first = append_vertices(vertices, count);
    g_ops.AddInstruction(kOpLine, 4, static_cast<uint16_t>(count - 1));
    uint8_t* p = g_ops.Append(4 * (count - 1));
    // Joins neighbours into an open polyline: four vertices starting at 10 give 10-11, 11-12 and
    // 12-13, with no line back to the first.
    for (int32_t k = 0; k < count - 1; ++k) {
        put(p + 4 * k, HostLine{static_cast<uint16_t>(first + k), static_cast<uint16_t>(first + k + 1)});
    }
    return 1;
}

int d3d_EmitPolygon(const D3DTLVERTEX* vertices, int32_t count)
{
    if (vertices == nullptr || count < 3) {
        return 0;
    }
    // A polygon gives count - 2 triangles, so 66 vertices exactly fill the array of 64 below.
    if (count > 66) {
        d3d_Trace("d3d_EmitPolygon: %d vertices, at most 66\n", static_cast<int>(count));
        return 0;
    }
    // 32 bytes per vertex, 8 for each of the count - 2 triangles, and 8 for the header and the
    // exit instruction: for four vertices 128 + 16 + 8 = 152, which is 40 * 4 - 8.
    limit_check(count, instruction_bytes() + 40 * static_cast<int64_t>(count) + 32 * g_vertex_count - 8);
    ensure_process_vertices();
    const int32_t f = append_vertices(vertices, count);
    // A strip taking vertices alternately from the front and the back of the polygon.
    HostTriangle tris[64];
    // For five vertices numbered from 0 the triangles are (0, 1, 4), (4, 1, 2) and (4, 2, 3). Each
    // shares an edge with the one before. The flags in w belong to this order of corners, so the
    // two must be changed together.
    int32_t a = f;
    int32_t b = f + 1;
    int32_t c = f + count - 1;
    uint16_t w = 0x500;
    const int32_t n = count - 2;
    for (int32_t k = 0; k < n; ++k) {
        const bool last = k == n - 1;
        tris[k] = HostTriangle{static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c),
                               static_cast<uint16_t>(last ? (w | 0x600) : w)};
        if (last) {
            break;
        }
        if (k % 2 == 0) {
            a = c;
            c = b + 1;
            w = 0x21E;
        } else {
            b = c;
            c = a - 1;
            w = 0x41F;
        }
    }
    const int32_t cur = g_ops.current;
    // When the last instruction already holds triangles, the new ones join it. Its data end on an
    // 8-byte boundary because each triangle takes 8 bytes, so no padding is needed.
    if (cur >= 0 && g_ops.data[cur] == kOpTriangle && g_ops.data[cur + 1] == kOpTriangleSize) {
        g_ops.AddInstruction(kOpTriangle, kOpTriangleSize, static_cast<uint16_t>(n));
    } else {
        // Triangle data begin on an 8-byte boundary: an empty instruction pads when needed.
        if (g_ops.length % 8 == 0) {
            // At length 40 a header alone would put the data at 44; the empty instruction moves
            // the header to 44 and the data to 48. At length 44 the header already leads to 48.
            // The vertices ahead of the instructions in the buffer take 32 bytes each and do not
            // disturb this.
            put(g_ops.Append(4), HostInstruction{kOpTriangle, kOpTriangleSize, 0});
        }
        const int32_t at = g_ops.length;
        put(g_ops.Append(4), HostInstruction{kOpTriangle, kOpTriangleSize, static_cast<uint16_t>(n)});
        // The header was written without AddInstruction, so current has to be set by hand for
        // later triangles to find it.
        g_ops.current = at;
    }
    std::memcpy(g_ops.Append(8 * n), tris, static_cast<size_t>(8 * n));
    return 1;
}

namespace {

// The execute buffer is kept from frame to frame for its device, made anew only when a frame
// needs more room (with a quarter more to grow into) or the device changes.
struct KeptBuffer {
    HostExecuteBuffer* buffer = nullptr;
    HostDevice* device = nullptr;
    uint32_t size = 0;
};
KeptBuffer g_kept;

void forget_kept_buffer()
{
    host_execute_buffer_release(g_kept.buffer);
    g_kept = KeptBuffer{};
}

HostResult kept_buffer(HostDevice* device, uint32_t bytes, HostExecuteBuffer** out)
{
    // A buffer belongs to the device that made it and is replaced when the device differs or the
    // batch has outgrown it.
    if (g_kept.buffer != nullptr && (g_kept.device != device || g_kept.size < bytes)) {
        forget_kept_buffer();
    }
    if (g_kept.buffer == nullptr) {
        // A batch of 4000 bytes asks for 5000. The comparison keeps the sum from wrapping past 32
        // bits, and if the larger size is refused the exact size is tried.
        const uint32_t roomy = bytes <= UINT32_MAX - bytes / 4 ? bytes + bytes / 4 : bytes;
        HostExecuteBufferDesc desc{1, 0, roomy};
        HostResult r = host_device_create_execute_buffer(device, &desc, &g_kept.buffer);
        if (r != kHostOk && roomy != bytes) {
            desc.buffer_size = bytes;
            r = host_device_create_execute_buffer(device, &desc, &g_kept.buffer);
        }
        if (r != kHostOk) {
            g_kept = KeptBuffer{};
            return r;
        }
        g_kept.device = device;
        g_kept.size = desc.buffer_size;
    }
    *out = g_kept.buffer;
    return kHostOk;
}

}  // namespace

// Sends the batch and empties it, whether or not the device accepted it. Returns 1 on success; on
// failure it prints the step that failed with the result text and returns 0.
int d3d_FlushExecuteBuffer()
{
    // Added directly and not through add_state, whose limit check could call this function again.
    // On an empty batch it also brings in the process-vertices instruction, so the offset used
    // next is valid.
    g_ops.AddInstruction(kOpExit, 0, 0);
    // The vertex total is known only now. It goes into the count field, 8 bytes into the record
    // that follows the 4-byte header.
    put(g_ops.data + g_ops.process_offset + 4 + 8, static_cast<uint32_t>(g_vertex_count));
    const uint32_t vbytes = static_cast<uint32_t>(g_vertices.length);
    const uint32_t ibytes = static_cast<uint32_t>(g_ops.length);
    HostDevice* device = g_info.surfaces.device;
    HostExecuteBuffer* buffer = nullptr;
    int result = 0;
    HostResult r = kept_buffer(device, vbytes + ibytes, &buffer);
    // Holds the text for the operation under way, so it must be set before each call whose failure
    // it would describe.
    const char* step = "Create Execute Buffer failed.";
    if (r == kHostOk) {
        void* data = nullptr;
        step = "Lock Execute Buffer failed.";
        r = host_execute_buffer_lock(buffer, &data, nullptr);
        if (r == kHostOk) {
            if (vbytes != 0) {
                std::memcpy(data, g_vertices.data, vbytes);
            }
            std::memcpy(static_cast<uint8_t*>(data) + vbytes, g_ops.data, ibytes);
            step = "D3D Unlock Execute Buffer failed.";
            r = host_execute_buffer_unlock(buffer);
        }
        if (r == kHostOk) {
            step = "D3D Set Execute Data failed.";
            // The buffer holds the vertices from offset 0 and the instructions right behind them,
            // so vbytes is both the vertex size and the instruction offset.
            const HostExecuteData xd{0, static_cast<uint32_t>(g_vertex_count), vbytes, ibytes};
            r = host_execute_buffer_set_data(buffer, &xd);
        }
        if (r == kHostOk) {
            step = "D3D Execute failed.";
            r = host_device_execute(device, buffer, g_info.surfaces.viewport, kExecuteClipped);
        }
        if (r == kHostOk) {
            result = 1;
        }
    }
    if (result == 0) {
        d3d_PrintMessage("%s\n%s", step, d3d_ErrorText(r));
        // A buffer that failed is not used again.
        forget_kept_buffer();
    }
    g_vertex_count = 0;
    g_vertices.length = 0;
    g_ops.length = 0;
    g_ops.current = -2;
    return result;
}

// ---- Frames --------------------------------------------------------------------------------

int d3d_BeginFrame()
{
    // Must precede follow_screen_pages, which reads the surfaces from this copy.
    d3d_GetDeviceInfo(&g_info);
    screen_set_page_mode(1);
    follow_screen_pages();
    // A scene left open by an earlier frame is sent and ended before the new one starts.
    if (g_scene_open != 0) {
        d3d_FlushExecuteBuffer();
        d3d_EndScene();
    }
    // These values must match the fill, shade, blend and texture states emitted further down. If
    // they differed, emit would skip a state the device does not have yet.
    g_fill = kFillSolid;
    g_shade = kShadeGouraud;
    g_blend = 0;
    g_texture_id = 0;
    g_frame_open = 1;
    g_scene_open = 1;
    d3d_BeginScene();
    int32_t mode = 0;
    if (g_forced_fog != 0 || g_fog_mode != 0) {
        // Vertex fog is preferred, then table fog. A device with neither gets no fog even when it
        // is forced.
        mode = g_info.vertex_fog != 0 ? 2 : g_info.table_fog != 0 ? 1 : 0;
    }
    g_frame_fog = mode;
    d3d_SetRenderState(kRsFogEnable, mode != 0 ? 1 : 0);
    if (mode != 0) {
        d3d_SetRenderState(kRsFogColor, g_fog_colour);
    }
    d3d_SetRenderState(kRsFogTableMode, mode == 1 ? kFogLinear : kFogNone);
    if (mode == 1) {
        d3d_SetRenderStateFloat(kRsFogTableStart, g_fog_start);
        d3d_SetRenderStateFloat(kRsFogTableEnd, g_fog_end);
        d3d_SetRenderStateFloat(kRsFogTableDensity, 1.0f - static_cast<float>(g_fog_far) / 255.0f);
    }
    // The request becomes the mode actually used. On a device without fog it falls to 0 and stays
    // off until d3d_SetFog is called again.
    if (g_fog_mode != 0) {
        g_fog_mode = mode;
    }
    // Without a depth buffer both the depth test and depth writes are turned off.
    const uint32_t z = g_info.surfaces.zbuffer != nullptr ? 1 : 0;
    d3d_SetRenderState(kRsCullMode, kCullNone);
    d3d_SetRenderState(kRsFillMode, kFillSolid);
    d3d_SetRenderState(kRsShadeMode, kShadeGouraud);
    d3d_SetRenderState(kRsBlendEnable, 0);
    d3d_SetRenderState(kRsSrcBlend, kBlendOne);
    d3d_SetRenderState(kRsDestBlend, kBlendZero);
    d3d_SetRenderState(kRsTextureMapBlend, kTexBlendModulate);
    d3d_SetRenderState(kRsAlphaFunc, kCmpAlways);
    d3d_SetRenderState(kRsAlphaTestEnable, 0);
    d3d_SetRenderState(kRsStippledAlpha, 0);
    d3d_SetTexture(nullptr);
    d3d_SetRenderState(kRsZEnable, z);
    d3d_SetRenderState(kRsZWriteEnable, z);
    d3d_SetRenderState(kRsZFunc, kCmpLessEqual);
    d3d_SetRenderState(kRsDitherEnable, 1);
    d3d_SetRenderState(kRsTexturePerspective, 1);
    d3d_SetRenderState(kRsTextureMag, kFilterLinear);
    d3d_SetRenderState(kRsTextureMin, kFilterLinear);
    d3d_SetRenderState(kRsLastPixel, 0);
    return 1;
}

int d3d_EndFrame()
{
    if (g_scene_open == 0) {
        return 0;
    }
    // The batch has to reach the device while the scene is still open.
    d3d_FlushExecuteBuffer();
    const int r = d3d_EndScene();
    g_scene_open = 0;
    return r;
}

// Closes an open scene in either case and then clears the frame flag, so a second call does
// nothing.
void d3d_EndFrameIfOpen()
{
    if (g_frame_open == 0) {
        if (g_scene_open != 0) {
            d3d_EndFrame();
        }
        return;
    }
    if (g_scene_open != 0) {
        d3d_EndFrame();
    }
    g_frame_open = 0;
}

int d3d_IsFrameOpen()
{
    return g_frame_open;
}

int d3d_IsSceneOpen()
{
    return g_scene_open;
}

int screenFlushDirty(int on)
{
    const int result = screen_set_page_mode(on);
    // After a change of page the device would otherwise go on drawing into the memory it was given
    // before.
    follow_screen_pages();
    return result;
}

void screenPresentPage()
{
    screen_page_present();
    follow_screen_pages();
}

void screenMarkDrawn(const Rect32* rect)
{
    screen_page_mark_drawn(rect);
}

void screenFillUndrawn()
{
    screen_page_fill_undrawn();
}

// ---- Render states -------------------------------------------------------------------------

void d3d_SetBlendMode(int32_t type)
{
    // A device that cannot blend is asked for stippled alpha in the translucent types.
    const uint32_t stipple = g_info.alpha_blending == 0 ? 1 : 0;
    switch (type) {
    case 0:
    // Both are opaque and differ in how texture and vertex colour combine. In an unknown type's
    // case nothing is emitted and g_blend keeps its value.
    case 4:
        d3d_SetRenderState(kRsSrcBlend, kBlendOne);
        d3d_SetRenderState(kRsDestBlend, kBlendZero);
        d3d_SetRenderState(kRsTextureMapBlend, type == 0 ? kTexBlendModulate : kTexBlendModulateAlpha);
        d3d_SetRenderState(kRsAlphaFunc, kCmpAlways);
        d3d_SetRenderState(kRsAlphaTestEnable, 0);
        d3d_SetRenderState(kRsStippledAlpha, 0);
        d3d_SetRenderState(kRsBlendEnable, 0);
        break;
    case 1:
    case 2:
        d3d_SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
        d3d_SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
        d3d_SetRenderState(kRsTextureMapBlend, kTexBlendModulateAlpha);
        d3d_SetRenderState(kRsAlphaFunc, kCmpNotEqual);
        d3d_SetRenderState(kRsAlphaTestEnable, 1);
        d3d_SetRenderState(kRsStippledAlpha, stipple);
        d3d_SetRenderState(kRsBlendEnable, 1);
        break;
    case 3:
        // This source factor also fixes the destination factor in Direct3D, so no destination
        // blend is set. With the reference at 0, the alpha test drops fully transparent pixels.
        d3d_SetRenderState(kRsSrcBlend, kBlendBothSrcAlpha);
        d3d_SetRenderState(kRsTextureMapBlend, kTexBlendModulateAlpha);
        d3d_SetRenderState(kRsAlphaRef, 0);
        d3d_SetRenderState(kRsAlphaFunc, kCmpNotEqual);
        d3d_SetRenderState(kRsAlphaTestEnable, 1);
        d3d_SetRenderState(kRsStippledAlpha, stipple);
        d3d_SetRenderState(kRsBlendEnable, 1);
        break;
    default:
        return;
    }
    g_blend = type;
}

void d3d_DepthWriteOff()
{
    d3d_SetRenderState(kRsZWriteEnable, 0);
}

void d3d_DepthWriteOn()
{
    d3d_SetRenderState(kRsZWriteEnable, 1);
}

void d3d_DepthTestOff()
{
    // The comparison is set to pass always while the depth buffer stays enabled, because disabling
    // it would stop depth writes as well.
    d3d_SetRenderState(kRsZFunc, kCmpAlways);
}

void d3d_DepthTestOn()
{
    d3d_SetRenderState(kRsZFunc, kCmpLessEqual);
}

int d3d_CanDrawPoints()
{
    return g_info.lines;
}

int d3d_CanDrawLines()
{
    return g_info.lines2;
}

int d3d_TransparencyAtLeast(int32_t level)
{
    // Asks the device module afresh, so unlike the two checks above it does not depend on a frame
    // having been started.
    DeviceInfo info{};
    d3d_GetDeviceInfo(&info);
    return info.transparency_mode >= level ? 1 : 0;
}

// ---- Fog -----------------------------------------------------------------------------------

void d3d_SetFog(int enable, int32_t colour_index, float start, float end, float near_intensity, float far_intensity)
{
    (void)start;  // the start stays at half the range
    // Turning fog off restores all the defaults and a black background. The fog states already in
    // the current frame stay until the next d3d_BeginFrame.
    if (enable == 0) {
        g_fog_mode = 0;
        g_fog_start = 0.5f;
        g_fog_end = 1.0f;
        g_fog_colour = 0x004040FF;
        g_fog_near = 255;
        g_fog_far = 0;
        d3d_SetBackgroundColor(0.0f, 0.0f, 0.0f);
        return;
    }
    g_fog_mode = 1;
    const uint16_t* table =
        d3d_GetScreenColorTable() != nullptr ? d3d_GetScreenColorTable() : screen_get_color_table16();
    // The index is clamped to the 256 entries, and without any table the colour is black. The
    // pixel is then split by the screen's own format, so fog matches the colour as the 16-bit
    // screen shows it: 0xF800 in a 5-6-5 layout gives 0x00F80000.
    const uint32_t pixel = table != nullptr ? table[std::clamp(colour_index, 0, 255)] : 0;
    int32_t rs, rm, gs, gm, bs, bm, as, am;
    d3d_GetPixelFormat(-1, &rs, &rm, &gs, &gm, &bs, &bm, &as, &am);
    const uint32_t r = component8(pixel, screen_mask(rs, rm)) & 0xFF;
    const uint32_t g = component8(pixel, screen_mask(gs, gm)) & 0xFF;
    const uint32_t b = component8(pixel, screen_mask(bs, bm)) & 0xFF;
    g_fog_colour = r << 16 | g << 8 | b;
    g_fog_end = end;
    g_fog_near = static_cast<int32_t>(near_intensity * 255.0f);
    g_fog_far = static_cast<int32_t>(far_intensity * 255.0f);
    d3d_SetBackgroundColor(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                           static_cast<float>(b) / 255.0f);
}

void d3d_SetFogColor(int32_t red, int32_t green, int32_t blue)
{
    const uint32_t c = static_cast<uint32_t>(red & 0xFF) << 16 | static_cast<uint32_t>(green & 0xFF) << 8 |
                       static_cast<uint32_t>(blue & 0xFF);
    // Emits the state when the colour changes. Each component is cut to its low 8 bits, so 256
    // counts as 0.
    if (c != g_fog_colour) {
        g_fog_colour = c;
        d3d_SetRenderState(kRsFogColor, c);
    }
}

void d3d_ForceFog(int on)
{
    // Read at d3d_BeginFrame, so a change takes effect with the next frame.
    g_forced_fog = on;
}

int32_t d3d_FogMode()
{
    return g_fog_mode;
}

int32_t d3d_FogForced()
{
    return g_forced_fog;
}

// ---- Emitters ------------------------------------------------------------------------------

int d3d_DrawPoints(D3DTLVERTEX* v, int32_t n)
{
    return emit(v, n, 0, 0, false, 0, false, nullptr, Prim::kPoints);
}

int d3d_DrawLinesFlat(D3DTLVERTEX* v, int32_t n)
{
    return emit(v, n, 0, kShadeFlat, false, 0, false, nullptr, Prim::kLines);
}

int d3d_DrawLinesGouraud(D3DTLVERTEX* v, int32_t n)
{
    return emit(v, n, 0, kShadeGouraud, false, 0, false, nullptr, Prim::kLines);
}

int d3d_DrawPolygonFlat(D3DTLVERTEX* v, int32_t n)
{
    return emit(v, n, kFillSolid, kShadeFlat, false, 0, false, nullptr, Prim::kPolygon);
}

int d3d_DrawPolygonGouraud(D3DTLVERTEX* v, int32_t n)
{
    return emit(v, n, kFillSolid, kShadeGouraud, false, 0, false, nullptr, Prim::kPolygon);
}

int d3d_DrawPolygonPoints(D3DTLVERTEX* v, int32_t n)
{
    return emit(v, n, kFillPoint, kShadeGouraud, false, 0, false, nullptr, Prim::kPolygon);
}

int d3d_DrawPolygonWireFlat(D3DTLVERTEX* v, int32_t n)
{
    return emit(v, n, kFillWireframe, kShadeFlat, false, 0, false, nullptr, Prim::kPolygon);
}

int d3d_DrawPolygonWireGouraud(D3DTLVERTEX* v, int32_t n)
{
    return emit(v, n, kFillWireframe, kShadeGouraud, false, 0, false, nullptr, Prim::kPolygon);
}

int d3d_DrawPolygonTranslucent(D3DTLVERTEX* v, int32_t n)
{
    // Without alpha blending the polygon is drawn opaque, and the colour folding in emit darkens
    // it in place of real translucency.
    const int32_t blend = g_info.alpha_blending == 0 ? 0 : 1;
    return emit(v, n, kFillSolid, kShadeGouraud, true, blend, false, nullptr, Prim::kPolygon);
}

int d3d_DrawPolygonTextured(D3DTLVERTEX* v, int32_t n, const TextureImage* image)
{
    return emit(v, n, kFillSolid, kShadeGouraud, false, 0, true, image, Prim::kPolygon);
}

int d3d_DrawPolygonTexturedTranslucent(D3DTLVERTEX* v, int32_t n, const TextureImage* image)
{
    const int32_t blend = texture_kind(image) != 0 ? 2 : 1;
    return emit(v, n, kFillSolid, kShadeGouraud, true, blend, true, image, Prim::kPolygon);
}

void d3d_SetTranslucentTextureSource(D3dTranslucentTextureFn source)
{
    g_translucent_source = source;
}

int d3d_DrawPolygonTexturedOverlay(D3DTLVERTEX* v, int32_t n, uint32_t colour, const TextureImage* image)
{
    if (g_scene_open == 0) {
        return 0;
    }
    if (v == nullptr || n <= 0 || image == nullptr) {
        return 1;
    }
    // A single vertex with alpha below 255 sends the whole polygon down the translucent path.
    bool opaque = true;
    for (int32_t i = 0; i < n; ++i) {
        opaque = opaque && (v[i].color >> 24) == 0xFF;
    }
    if (opaque) {
        // The first pass draws the texture opaque with the vertex colours. The second draws it
        // again in the overlay colour, blended by alpha. Only the colour bits are replaced in
        // between: 0xFF102030 with overlay 0x00FF0000 becomes 0xFFFF0000. The caller's vertices
        // keep the overlay colour afterwards.
        emit(v, n, kFillSolid, kShadeGouraud, false, 4, true, image, Prim::kPolygon);
        for (int32_t i = 0; i < n; ++i) {
            v[i].color = (v[i].color & 0xFF000000u) | (colour & 0x00FFFFFFu);
        }
        // The fog bytes of the first pass stay; no second fog step.
        const int32_t fog = g_frame_fog;
        g_frame_fog = 0;
        const int r = emit(v, n, 0, kShadeFlat, false, 3, true, image, Prim::kPolygon);
        g_frame_fog = fog;
        return r;
    }
    // Works on a copy so that the caller's image keeps its id and texels. When no translucent
    // version exists nothing is drawn, and the call still returns 1. The overlay colour is not
    // used on this path.
    TextureImage translucent = *image;
    const D3dTranslucentTextureFn source =
        g_translucent_source != nullptr ? g_translucent_source : translucent_from_table;
    if (source(image->texture_index, &translucent) == 0) {
        return 1;
    }
    return d3d_DrawPolygonTexturedTranslucent(v, n, &translucent);
}

// ---- Locks ---------------------------------------------------------------------------------

namespace {

bool lock_with_restore(HostSurface* s, HostSurface* also_restore, HostSurfaceDesc* out)
{
    // At most five locks with four restores between them. Only a lost surface is worth another
    // try; any other error, or a failed restore, ends it at once.
    for (int attempt = 0; attempt <= 4; ++attempt) {
        *out = HostSurfaceDesc{};
        const HostResult r = host_surface_lock(s, out);
        if (r == kHostOk) {
            return true;
        }
        if (r != kHostErrSurfaceLost || attempt == 4) {
            return false;
        }
        if ((also_restore != nullptr && host_surface_restore(also_restore) != kHostOk) ||
            host_surface_restore(s) != kHostOk) {
            return false;
        }
    }
    return false;
}

}  // namespace

// After bit 8, which selects the front surface, is taken off, flags of 0 lock colour alone, 4
// locks depth alone, and other values lock both. Returns 1 when locked. On failure the record is
// cleared and 0 returned.
int d3d_LockBuffer(int32_t flags)
{
    // A nested call only counts. It ignores its flags and keeps the surfaces of the first lock, so
    // each successful call needs its own d3d_UnlockBuffer.
    if (g_lockedBuffer.nesting != 0) {
        ++g_lockedBuffer.nesting;
        return 1;
    }
    follow_screen_pages();
    HostSurface* surface = g_info.surfaces.render_target;
    if ((flags & 8) != 0) {
        surface = g_info.surfaces.front;
        flags &= 7;
    }
    if (surface == nullptr) {
        return 0;
    }
    LockedBuffer& lb = g_lockedBuffer;
    if (flags != 4) {
        if (!lock_with_restore(surface, g_info.surfaces.front != surface ? g_info.surfaces.front : nullptr,
                               &lb.colour_desc)) {
            lb = LockedBuffer{};
            return 0;
        }
        lb.colour = static_cast<uint8_t*>(lb.colour_desc.pixels);
        lb.colour_pitch = lb.colour_desc.pitch;
        if (flags == 0) {
            lb.nesting = 1;
            return 1;
        }
    }
    HostSurface* z = g_info.surfaces.zbuffer;
    if (z == nullptr || !lock_with_restore(z, nullptr, &lb.depth_desc)) {
        host_surface_unlock(surface);
        lb = LockedBuffer{};
        return 0;
    }
    lb.depth = static_cast<uint8_t*>(lb.depth_desc.pixels);
    lb.depth_pitch = lb.depth_desc.pitch;
    lb.nesting = 1;
    // Colour and depth at the same address cannot be used as two buffers, so the lock is given up.
    if (lb.colour == lb.depth && flags != 4) {
        lb.nesting = 0;
        if (lb.depth_pitch != 0) {
            host_surface_unlock(z);
        }
        host_surface_unlock(g_info.surfaces.render_target);
        host_surface_unlock(g_info.surfaces.front);
        lb = LockedBuffer{};
        return 0;
    }
    return 1;
}

void d3d_UnlockBuffer()
{
    if (g_lockedBuffer.nesting <= 0) {
        return;
    }
    // The surfaces are released by the outermost call alone. A depth pitch other than 0 shows that
    // the depth buffer was part of the lock.
    if (--g_lockedBuffer.nesting != 0) {
        return;
    }
    if (g_lockedBuffer.depth_pitch != 0) {
        host_surface_unlock(g_info.surfaces.zbuffer);
    }
    // One of the two was not locked; that unlock fails harmlessly.
    host_surface_unlock(g_info.surfaces.render_target);
    host_surface_unlock(g_info.surfaces.front);
    g_lockedBuffer = LockedBuffer{};
}

// ---- Gamma ---------------------------------------------------------------------------------

// The ramp is kept here: the formula gives entries of at most 255 in a 16-bit ramp, which would
// darken the display to black, so it is not handed to the presentation.
double d3d_GetGamma()
{
    // Returns -2 without a front surface and -4 when no ramp has been set or its first entry is 0,
    // which would be divided by below.
    DeviceSurfaces s{};
    d3d_GetSurfaces(&s);
    if (s.front == nullptr) {
        return -2.0;
    }
    if (!g_gamma_set) {
        return -4.0;
    }
    if (g_gamma_ramp[0] == 0) {
        return -4.0;
    }
    // Entries shrink or grow by a factor of gamma each, so 128 steps apart their ratio is gamma to
    // the power 128. Truncation makes the answer approximate: 0.999 stores 65 and 57 and reads
    // back as about 0.99897. Entries capped at 255 lose the ratio.
    return std::pow(static_cast<double>(g_gamma_ramp[128]) / g_gamma_ramp[0], 1.0 / 128.0);
}

void d3d_SetGamma(double gamma)
{
    DeviceSurfaces s{};
    d3d_GetSurfaces(&s);
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values.
    if (s.front == nullptr || !(gamma > 0.0)) {
        return;
    }
    double a = -255.0 * std::log(gamma);
    for (int i = 0; i < 256; ++i) {
        const double v = std::trunc(a * 255.0);
        // The clamp comes before the cast because converting a double outside the range of int64_t
        // is undefined.
        const auto e = static_cast<uint16_t>(static_cast<int64_t>(std::clamp(v, -1e9, 1e9)));
        g_gamma_ramp[i] = std::min<uint16_t>(e, 255);
        a *= gamma;
    }
    g_gamma_set = true;
}

// ---- Edge set-up ---------------------------------------------------------------------------

void edgeSetupY(const EdgeVertex& a, int32_t value_a, const EdgeVertex& b, int32_t value_b, EdgeWalk* position,
                EdgeWalk* step, int32_t start_line)
{
    // The walk goes from row to row, so y is the axis and x, z and intensity are the values. The
    // other fields of both results are left untouched.
    const Walk w = walk_of(a.y, b.y, start_line);
    walk_value(w, a.x, b.x, &position->x, &step->x);
    walk_value(w, a.z, b.z, &position->z, &step->z);
    walk_value(w, value_a, value_b, &position->intensity, &step->intensity);
    // Only the starting intensity is limited. The step is not, so stepping along the edge can
    // still leave the range.
    position->intensity = clamp_intensity(position->intensity);
}

void edgeSetupX(const EdgeVertex& a, int32_t value_a, const EdgeVertex& b, int32_t value_b, EdgeWalk* position,
                EdgeWalk* step, int32_t start_column)
{
    // The same set-up with the axes exchanged: it moves from column to column and gives y in place
    // of x.
    const Walk w = walk_of(a.x, b.x, start_column);
    walk_value(w, a.y, b.y, &position->y, &step->y);
    walk_value(w, a.z, b.z, &position->z, &step->z);
    walk_value(w, value_a, value_b, &position->intensity, &step->intensity);
    position->intensity = clamp_intensity(position->intensity);
}

void edgeSetupUV(const EdgeVertex& a, const EdgeUV& uv_a, const EdgeVertex& b, const EdgeUV& uv_b, EdgeWalk* position,
                 EdgeWalk* step, int32_t start_line)
{
    const Walk w = walk_of(a.y, b.y, start_line);
    walk_value(w, uv_a.u, uv_b.u, &position->u, &step->u);
    walk_value(w, uv_a.v, uv_b.v, &position->v, &step->v);
}

void edgeSetupYTextured(const EdgeVertex& a, const EdgeUV& uv_a, int32_t value_a, const EdgeVertex& b,
                        const EdgeUV& uv_b, int32_t value_b, EdgeWalk* position, EdgeWalk* step, int32_t start_line)
{
    // The two calls write different fields of the same results, so together they fill x, z,
    // intensity, u and v.
    edgeSetupY(a, value_a, b, value_b, position, step, start_line);
    edgeSetupUV(a, uv_a, b, uv_b, position, step, start_line);
}

void d3d_PolyStartupHook() {}
void d3d_PolyShutdownHook() {}
void d3d_PolyPrimitiveHook() {}

namespace {

// Drops the batch and closes the frame without drawing anything.
void drop_frame()
{
    g_vertex_count = 0;
    g_vertices.length = 0;
    g_ops.length = 0;
    g_ops.current = -2;
    g_frame_open = 0;
    g_scene_open = 0;
}

}  // namespace

// Cuts the ties to a device while fog, blend and gamma settings survive. Until the next
// d3d_BeginFrame there are no surfaces here, so d3d_LockBuffer returns 0 and page changes are not
// passed on.
void d3d_FrameForgetDevice()
{
    forget_kept_buffer();
    g_info = DeviceInfo{};
    g_lockedBuffer = LockedBuffer{};
    drop_frame();
}

// Also returns the tracked states, fog and gamma to their starting values. The translucent texture
// source set by the caller is kept.
void d3d_FrameReset()
{
    forget_kept_buffer();
    drop_frame();
    g_info = DeviceInfo{};
    g_fill = kFillSolid;
    g_shade = kShadeGouraud;
    g_blend = 0;
    g_texture_id = 0;
    g_fog_mode = 0;
    g_forced_fog = 0;
    g_fog_colour = 0x004040FF;
    g_fog_start = 0.5f;
    g_fog_end = 1.0f;
    g_fog_near = 255;
    g_fog_far = 0;
    g_frame_fog = 0;
    g_lockedBuffer = LockedBuffer{};
    g_gamma_set = false;
}
