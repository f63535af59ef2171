// The drawing half of the render back end: one growing execute batch per scene (vertices and
// instructions) handed to the device when full or flushed, the per-frame scene with its default
// render states, blending and fog, and the back-buffer locks through which the software paths
// and the 2D overlays write pixels. Used by the polygon pipeline, sprites, fonts and the shell.
#pragma once

#include <cstdint>

#include "engine/d3d.h"

struct Rect32;

using D3DTLVERTEX = HostTLVertex;

// Growable byte array; growth doubles from at least 1024 bytes and never shrinks.
class CharVector {
public:
    CharVector() = default;
    CharVector(const CharVector&) = delete;
    CharVector& operator=(const CharVector&) = delete;
    virtual ~CharVector();

    void Grow(int32_t need);
    uint8_t* Append(int32_t n);

    uint8_t* data = nullptr;
    int32_t length = 0;
    int32_t capacity = 0;
};

class OpVector : public CharVector {
public:
    void AddInstruction(uint8_t opcode, uint8_t size, uint16_t count);

    int32_t current = -2;  // -2: no process-vertices instruction yet; -1: none
    int32_t process_offset = 0;
};

// The batch, for inspection by tests.
const CharVector& d3d_BatchVertices();
const OpVector& d3d_BatchInstructions();
int32_t d3d_BatchVertexCount();

// Batch.
void d3d_EmitProcessVertices(uint32_t flags, uint16_t index, uint32_t count);
void d3d_SetRenderState(uint32_t state, uint32_t value);
void d3d_SetRenderStateFloat(uint32_t state, float value);
void d3d_SetLightState(uint32_t state, uint32_t value);
void d3d_SetLightStateFloat(uint32_t state, float value);
void d3d_SetTransformState(uint32_t state, uint32_t value);
void d3d_SetTransformStateFloat(uint32_t state, float value);
void d3d_SetTexture(const TextureImage* image);
int d3d_EmitPoints(const D3DTLVERTEX* vertices, int32_t count);
int d3d_EmitLines(const D3DTLVERTEX* vertices, int32_t count);
int d3d_EmitPolygon(const D3DTLVERTEX* vertices, int32_t count);
int d3d_FlushExecuteBuffer();

// Frames.
int d3d_BeginFrame();
int d3d_EndFrame();
void d3d_EndFrameIfOpen();
int d3d_IsFrameOpen();
int d3d_IsSceneOpen();
// Page mode of the 16-bit screen (nothing in other modes): switch it, mark a rectangle
// (inclusive) drawn this frame, copy what was not drawn from the shown page, and end the frame
// with a flip.
int screenFlushDirty(int on);
void screenMarkDrawn(const Rect32* rect);
void screenFillUndrawn();
void screenPresentPage();

// Render states for other modules.
void d3d_SetBlendMode(int32_t type);
void d3d_DepthWriteOff();
void d3d_DepthWriteOn();
void d3d_DepthTestOff();
void d3d_DepthTestOn();
int d3d_CanDrawPoints();
int d3d_CanDrawLines();
int d3d_TransparencyAtLeast(int32_t level);

// Fog.
void d3d_SetFog(int enable, int32_t colour_index, float start, float end, float near_intensity, float far_intensity);
void d3d_SetFogColor(int32_t red, int32_t green, int32_t blue);
void d3d_ForceFog(int on);
int32_t d3d_FogMode();
int32_t d3d_FogForced();

// Emitters: they may rewrite the caller's vertices (fog, folded colours, overlay colour).
int d3d_DrawPoints(D3DTLVERTEX* vertices, int32_t count);
int d3d_DrawLinesFlat(D3DTLVERTEX* vertices, int32_t count);
int d3d_DrawLinesGouraud(D3DTLVERTEX* vertices, int32_t count);
int d3d_DrawPolygonFlat(D3DTLVERTEX* vertices, int32_t count);
int d3d_DrawPolygonGouraud(D3DTLVERTEX* vertices, int32_t count);
int d3d_DrawPolygonPoints(D3DTLVERTEX* vertices, int32_t count);
int d3d_DrawPolygonWireFlat(D3DTLVERTEX* vertices, int32_t count);
int d3d_DrawPolygonWireGouraud(D3DTLVERTEX* vertices, int32_t count);
int d3d_DrawPolygonTranslucent(D3DTLVERTEX* vertices, int32_t count);
int d3d_DrawPolygonTextured(D3DTLVERTEX* vertices, int32_t count, const TextureImage* image);
int d3d_DrawPolygonTexturedTranslucent(D3DTLVERTEX* vertices, int32_t count, const TextureImage* image);
// The translucent copy of a texture that the overlay emitter switches to: its id and texels.
using D3dTranslucentTextureFn = int (*)(int32_t texture_index, TextureImage* image);
void d3d_SetTranslucentTextureSource(D3dTranslucentTextureFn source);
int d3d_DrawPolygonTexturedOverlay(D3DTLVERTEX* vertices, int32_t count, uint32_t colour, const TextureImage* image);

// Back-buffer locks: valid from the outermost lock to its unlock.
struct LockedBuffer {
    int32_t nesting;
    uint8_t* colour;
    uint8_t* depth;
    int32_t colour_pitch;
    int32_t depth_pitch;
    HostSurfaceDesc colour_desc;
    HostSurfaceDesc depth_desc;
};
extern LockedBuffer g_lockedBuffer;
int d3d_LockBuffer(int32_t flags);
void d3d_UnlockBuffer();

// Gamma, offered beside the game.
double d3d_GetGamma();
void d3d_SetGamma(double gamma);

// Edge set-up of the software line rasterisers, in signed 16.16.
struct EdgeVertex {
    int32_t x, y, z;
};
struct EdgeWalk {
    int32_t x, y, z, u, v, intensity;
};
struct EdgeUV {
    int32_t u, v;
};
void edgeSetupY(const EdgeVertex& a, int32_t value_a, const EdgeVertex& b, int32_t value_b, EdgeWalk* position,
                EdgeWalk* step, int32_t start_line);
void edgeSetupX(const EdgeVertex& a, int32_t value_a, const EdgeVertex& b, int32_t value_b, EdgeWalk* position,
                EdgeWalk* step, int32_t start_column);
void edgeSetupUV(const EdgeVertex& a, const EdgeUV& uv_a, const EdgeVertex& b, const EdgeUV& uv_b, EdgeWalk* position,
                 EdgeWalk* step, int32_t start_line);
void edgeSetupYTextured(const EdgeVertex& a, const EdgeUV& uv_a, int32_t value_a, const EdgeVertex& b,
                        const EdgeUV& uv_b, int32_t value_b, EdgeWalk* position, EdgeWalk* step, int32_t start_line);

// Hooks of the polygon module; they do nothing.
void d3d_PolyStartupHook();
void d3d_PolyShutdownHook();
void d3d_PolyPrimitiveHook();

// The device's surfaces are being released: the frame module drops its copy of them, any lock
// and the open frame, so that a later lock finds no surface instead of freed memory.
void d3d_FrameForgetDevice();

// Back to the start-up state (closed frame, empty batch, default caches and fog); for tests.
void d3d_FrameReset();
