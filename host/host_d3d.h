// Our software stand-in for the DirectDraw and Direct3D immediate-mode objects the render device
// uses: memory surfaces (RGB565 targets, 16-bit Z buffers, textures) with locks and flips, one
// device with fixed capabilities, viewports, materials, textures and execute buffers whose
// instructions are rasterised here. Emulates a video-memory budget so that eviction paths run.
// Called by the engine's device layer and by the screen module's 16-bit mode; single-threaded.
#pragma once

#include <cstdint>

// ---- Results ------------------------------------------------------------------------------

using HostResult = int32_t;
constexpr HostResult kHostOk = 0;
constexpr HostResult kHostErrGeneric = -1;
constexpr HostResult kHostErrInvalidParams = -2;
constexpr HostResult kHostErrOutOfMemory = -3;
constexpr HostResult kHostErrOutOfVideoMemory = -4;
constexpr HostResult kHostErrSurfaceLost = -5;
constexpr HostResult kHostErrNotLocked = -6;
constexpr HostResult kHostErrLocked = -7;
constexpr HostResult kHostErrNoZBuffer = -8;
constexpr HostResult kHostErrUnsupported = -9;
constexpr HostResult kHostErrInScene = -10;
constexpr HostResult kHostErrNotInScene = -11;
constexpr HostResult kHostErrBadInstruction = -12;
constexpr HostResult kHostErrNoTexture = -13;
constexpr HostResult kHostErrNotFound = -14;

// ---- Pixel formats and surface descriptions -------------------------------------------------

constexpr uint32_t kPfRgb = 0x1;
constexpr uint32_t kPfAlphaPixels = 0x2;
constexpr uint32_t kPfPalette8 = 0x4;
constexpr uint32_t kPfPalette4 = 0x8;
constexpr uint32_t kPfPalette1 = 0x10;
constexpr uint32_t kPfZBuffer = 0x20;

struct HostPixelFormat {
    uint32_t flags;
    uint32_t bit_count;
    uint32_t red_mask;
    uint32_t green_mask;
    uint32_t blue_mask;
    uint32_t alpha_mask;
};

// Surface capabilities.
constexpr uint32_t kCapsPrimary = 0x1;
constexpr uint32_t kCapsFlip = 0x2;
constexpr uint32_t kCapsComplex = 0x4;
constexpr uint32_t kCaps3DDevice = 0x8;
constexpr uint32_t kCapsVideoMemory = 0x10;
constexpr uint32_t kCapsSystemMemory = 0x20;
constexpr uint32_t kCapsOffscreen = 0x40;
constexpr uint32_t kCapsZBuffer = 0x80;
constexpr uint32_t kCapsTexture = 0x100;
constexpr uint32_t kCapsAllocOnLoad = 0x200;
constexpr uint32_t kCapsBackBuffer = 0x400;

// Which fields of a description are valid.
constexpr uint32_t kSdCaps = 0x1;
constexpr uint32_t kSdWidth = 0x2;
constexpr uint32_t kSdHeight = 0x4;
constexpr uint32_t kSdPixelFormat = 0x8;
constexpr uint32_t kSdBackBufferCount = 0x10;
constexpr uint32_t kSdZBufferBitDepth = 0x20;

struct HostSurfaceDesc {
    uint32_t flags;
    uint32_t caps;
    int32_t width;
    int32_t height;
    int32_t pitch;
    uint32_t back_buffer_count;
    uint32_t zbuffer_bit_depth;
    HostPixelFormat format;
    void* pixels;  // filled by a lock
};

// Z-buffer depth bits of a device description.
constexpr uint32_t kDepth8 = 0x1;
constexpr uint32_t kDepth16 = 0x2;
constexpr uint32_t kDepth24 = 0x4;
constexpr uint32_t kDepth32 = 0x8;

struct HostDirectDraw;
struct HostSurface;
struct HostD3D;
struct HostDevice;
struct HostViewport;
struct HostMaterial;
struct HostTexture;
struct HostExecuteBuffer;

// ---- DirectDraw --------------------------------------------------------------------------

constexpr uint32_t kDdCaps3D = 0x1;

struct HostDriverId {
    uint8_t bytes[16];
};

struct HostDdCaps {
    uint32_t caps;
    uint32_t video_memory_total;
    uint32_t video_memory_free;
};

// Walks the display drivers: (id or null for the primary driver, description, name, context);
// the callback answers 1 to go on, 0 to stop.
using HostDriverCallback = int (*)(const HostDriverId* id, const char* description, const char* name, void* context);
HostResult host_ddraw_enumerate(HostDriverCallback callback, void* context);
HostResult host_ddraw_create(const HostDriverId* id, HostDirectDraw** out);
void host_ddraw_release(HostDirectDraw* dd);
HostResult host_ddraw_get_caps(HostDirectDraw* dd, HostDdCaps* hardware, HostDdCaps* emulation);
HostResult host_ddraw_set_cooperative_level(HostDirectDraw* dd, uint32_t flags);
HostResult host_ddraw_set_display_mode(HostDirectDraw* dd, int32_t width, int32_t height, int32_t bits);
void host_ddraw_display_mode(HostDirectDraw* dd, int32_t* width, int32_t* height, int32_t* bits);

// Creates a surface: a flip chain (primary with back buffers), an off-screen plain surface, a Z
// buffer or a texture. Video-memory surfaces take from the emulated budget.
HostResult host_ddraw_create_surface(HostDirectDraw* dd, const HostSurfaceDesc* desc, HostSurface** out);

// The video-memory budget of every DirectDraw object created after the call (bytes); tests shrink
// it to run the eviction paths. 0 restores the default.
void host_ddraw_set_video_memory(uint32_t bytes);
constexpr uint32_t kHostDefaultVideoMemory = 8u * 1024u * 1024u;

// ---- Surfaces ----------------------------------------------------------------------------

// Releasing a primary surface releases its flip chain.
void host_surface_release(HostSurface* s);
HostResult host_surface_get_attached(HostSurface* s, uint32_t caps, HostSurface** out);
HostResult host_surface_add_attached(HostSurface* s, HostSurface* attached);
HostResult host_surface_get_desc(HostSurface* s, HostSurfaceDesc* out);
HostResult host_surface_lock(HostSurface* s, HostSurfaceDesc* out);
HostResult host_surface_unlock(HostSurface* s);
HostResult host_surface_restore(HostSurface* s);
HostResult host_surface_is_lost(HostSurface* s);
// Swaps the pictures of the front surface and its back buffer. Showing them is the screen
// module's: it flips its own pages, which these surfaces follow, and presents there.
HostResult host_surface_flip(HostSurface* front);
// Copies a rectangle (right and bottom exclusive) between surfaces of one pixel size.
HostResult host_surface_blt_fast(HostSurface* dest, int32_t x, int32_t y, HostSurface* source, int32_t left,
                                 int32_t top, int32_t right, int32_t bottom);
// Points a surface at memory its caller owns (width x height pixels, rows pitch bytes apart), as
// the screen module's own pages; the surface keeps its size and format.
HostResult host_surface_set_memory(HostSurface* s, void* pixels, int32_t pitch);
// Marks a surface lost, as a mode switch of another program would; for tests.
void host_surface_lose(HostSurface* s);

// ---- Direct3D ----------------------------------------------------------------------------

constexpr uint32_t kColorModelRgb = 0x2;

// Triangle raster caps.
constexpr uint32_t kRasterDither = 0x1;
constexpr uint32_t kRasterFogVertex = 0x2;
constexpr uint32_t kRasterFogTable = 0x4;
constexpr uint32_t kRasterZTest = 0x8;
// Shade caps.
constexpr uint32_t kShadeAlphaFlatBlend = 0x1;
constexpr uint32_t kShadeAlphaFlatStippled = 0x2;
constexpr uint32_t kShadeAlphaGouraudBlend = 0x4;
constexpr uint32_t kShadeAlphaGouraudStippled = 0x8;
constexpr uint32_t kShadeFogGouraud = 0x10;
// Blend caps.
constexpr uint32_t kBlendCapsSrcAlpha = 0x1;
constexpr uint32_t kBlendCapsInvSrcAlpha = 0x2;
constexpr uint32_t kBlendCapsBothSrcAlpha = 0x4;
// Compare caps.
constexpr uint32_t kCmpCapsNotEqual = 0x1;
constexpr uint32_t kCmpCapsLessEqual = 0x2;
constexpr uint32_t kCmpCapsAlways = 0x4;
// Texture caps.
constexpr uint32_t kTexCapsPerspective = 0x1;
constexpr uint32_t kTexCapsAlpha = 0x2;
constexpr uint32_t kTexCapsSquareOnly = 0x4;
constexpr uint32_t kTexCapsPow2 = 0x8;
// Device flags.
constexpr uint32_t kDevLineCaps = 0x1;

struct HostPrimCaps {
    uint32_t raster_caps;
    uint32_t z_compare_caps;
    uint32_t src_blend_caps;
    uint32_t dest_blend_caps;
    uint32_t alpha_compare_caps;
    uint32_t shade_caps;
    uint32_t texture_caps;
};

struct HostDeviceDesc {
    uint32_t flags;
    uint32_t color_model;
    HostPrimCaps line_caps;
    HostPrimCaps tri_caps;
    uint32_t zbuffer_bit_depth;
    uint32_t max_buffer_size;
    uint32_t max_vertex_count;
};

// The stand-in's device: what it reports and which texture formats it offers. Tests replace
// it (no fog, square textures only, vertex limits, other formats) before creating a device.
struct HostDeviceConfig {
    HostDeviceDesc hardware;
    int32_t format_count;
    HostPixelFormat formats[8];
};
HostDeviceConfig host_d3d_default_config();
void host_d3d_configure(const HostDeviceConfig* config);  // null restores the default
// Whether executed points, lines and triangles reach the pixels (on by default). A test that
// only plays the game, looking at no picture, turns it off: everything else of a frame still runs
// (transforms, clipping, screen rectangles, clears), so the game plays as it does drawn.
void host_d3d_set_drawing(bool on);

HostResult host_d3d_create(HostDirectDraw* dd, HostD3D** out);
void host_d3d_release(HostD3D* d3d);

using HostDeviceCallback = int (*)(const HostDriverId* id, const char* description, const char* name,
                                   const HostDeviceDesc* hardware, const HostDeviceDesc* emulation, void* context);
HostResult host_d3d_enum_devices(HostD3D* d3d, HostDeviceCallback callback, void* context);
HostResult host_d3d_create_material(HostD3D* d3d, HostMaterial** out);
HostResult host_d3d_create_viewport(HostD3D* d3d, HostViewport** out);

// Device: made from a 3D-capable render target (with its attached Z buffer, if any).
HostResult host_surface_query_device(HostSurface* target, const HostDriverId* id, HostDevice** out);
void host_device_release(HostDevice* device);
using HostTextureFormatCallback = int (*)(const HostSurfaceDesc* desc, void* context);
HostResult host_device_enum_texture_formats(HostDevice* device, HostTextureFormatCallback callback, void* context);
HostResult host_device_add_viewport(HostDevice* device, HostViewport* viewport);
HostResult host_device_begin_scene(HostDevice* device);
HostResult host_device_end_scene(HostDevice* device);

struct HostExecuteBufferDesc {
    uint32_t flags;
    uint32_t caps;
    uint32_t buffer_size;
};
struct HostExecuteData {
    uint32_t vertex_offset;
    uint32_t vertex_count;
    uint32_t instruction_offset;
    uint32_t instruction_length;
};
constexpr uint32_t kExecuteClipped = 0x1;
constexpr uint32_t kExecuteUnclipped = 0x2;

HostResult host_device_create_execute_buffer(HostDevice* device, const HostExecuteBufferDesc* desc,
                                             HostExecuteBuffer** out);
void host_execute_buffer_release(HostExecuteBuffer* buffer);
HostResult host_execute_buffer_lock(HostExecuteBuffer* buffer, void** data, uint32_t* size);
HostResult host_execute_buffer_unlock(HostExecuteBuffer* buffer);
HostResult host_execute_buffer_set_data(HostExecuteBuffer* buffer, const HostExecuteData* data);
HostResult host_device_execute(HostDevice* device, HostExecuteBuffer* buffer, HostViewport* viewport, uint32_t flags);

// Viewports and materials.
struct HostViewportDesc {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    float scale_x;
    float scale_y;
    float max_x;
    float max_y;
    float min_z;
    float max_z;
};
struct HostRect {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
};
constexpr uint32_t kClearTarget = 0x1;
constexpr uint32_t kClearZBuffer = 0x2;

void host_viewport_release(HostViewport* viewport);
HostResult host_viewport_set(HostViewport* viewport, const HostViewportDesc* desc);
HostResult host_viewport_set_background(HostViewport* viewport, uint32_t material_handle);
HostResult host_viewport_clear(HostViewport* viewport, int32_t count, const HostRect* rects, uint32_t flags);

void host_material_release(HostMaterial* material);
HostResult host_material_set_color(HostMaterial* material, float red, float green, float blue, float alpha);
HostResult host_material_get_handle(HostMaterial* material, HostDevice* device, uint32_t* handle);

// Textures: the texture interface of a texture surface.
HostResult host_surface_query_texture(HostSurface* surface, HostTexture** out);
void host_texture_release(HostTexture* texture);
HostResult host_texture_load(HostTexture* dest, HostTexture* source);
HostResult host_texture_get_handle(HostTexture* texture, HostDevice* device, uint32_t* handle);
HostResult host_texture_unload(HostTexture* texture);

// ---- Execute-buffer contents ---------------------------------------------------------------

// A pre-transformed, pre-lit vertex; colours are 0xAARRGGBB, the specular alpha is the fog factor.
struct HostTLVertex {
    float sx;
    float sy;
    float sz;
    float rhw;
    uint32_t color;
    uint32_t specular;
    float tu;
    float tv;
};
static_assert(sizeof(HostTLVertex) == 32);

enum HostOpcode : uint8_t {
    kOpPoint = 1,
    kOpLine = 2,
    kOpTriangle = 3,
    kOpStateTransform = 6,
    kOpStateLight = 7,
    kOpStateRender = 8,
    kOpProcessVertices = 9,
    kOpExit = 11,
};

struct HostInstruction {
    uint8_t opcode;
    uint8_t size;
    uint16_t count;
};
struct HostPoint {
    uint16_t count;
    uint16_t first;
};
struct HostLine {
    uint16_t v1;
    uint16_t v2;
};
struct HostTriangle {
    uint16_t v1;
    uint16_t v2;
    uint16_t v3;
    uint16_t flags;
};
struct HostState {
    uint32_t type;
    uint32_t value;  // or a float's bits
};
struct HostProcessVertices {
    uint32_t flags;
    uint16_t start;
    uint16_t dest;
    uint32_t count;
    uint32_t reserved;
};
constexpr uint32_t kProcessVerticesCopy = 2;

constexpr uint16_t kTriEdge1 = 0x100;
constexpr uint16_t kTriEdge2 = 0x200;
constexpr uint16_t kTriEdge3 = 0x400;

// Render states the executor honours.
enum HostRenderState : uint32_t {
    kRsTextureHandle = 1,
    kRsTexturePerspective = 4,
    kRsZEnable = 7,
    kRsFillMode = 8,
    kRsShadeMode = 9,
    kRsZWriteEnable = 14,
    kRsAlphaTestEnable = 15,
    kRsLastPixel = 16,
    kRsTextureMag = 17,
    kRsTextureMin = 18,
    kRsSrcBlend = 19,
    kRsDestBlend = 20,
    kRsTextureMapBlend = 21,
    kRsCullMode = 22,
    kRsZFunc = 23,
    kRsAlphaRef = 24,
    kRsAlphaFunc = 25,
    kRsDitherEnable = 26,
    kRsBlendEnable = 27,
    kRsFogEnable = 28,
    kRsStippledAlpha = 33,
    kRsFogColor = 34,
    kRsFogTableMode = 35,
    kRsFogTableStart = 36,
    kRsFogTableEnd = 37,
    kRsFogTableDensity = 38,
    kRsCount = 40,
};

constexpr uint32_t kFillPoint = 1;
constexpr uint32_t kFillWireframe = 2;
constexpr uint32_t kFillSolid = 3;
constexpr uint32_t kShadeFlat = 1;
constexpr uint32_t kShadeGouraud = 2;
constexpr uint32_t kBlendZero = 1;
constexpr uint32_t kBlendOne = 2;
constexpr uint32_t kBlendSrcAlpha = 5;
constexpr uint32_t kBlendInvSrcAlpha = 6;
constexpr uint32_t kBlendBothSrcAlpha = 12;
constexpr uint32_t kTexBlendDecal = 1;
constexpr uint32_t kTexBlendModulate = 2;
constexpr uint32_t kTexBlendDecalAlpha = 3;
constexpr uint32_t kTexBlendModulateAlpha = 4;
constexpr uint32_t kTexBlendCopy = 7;
constexpr uint32_t kCmpNever = 1;
constexpr uint32_t kCmpLess = 2;
constexpr uint32_t kCmpEqual = 3;
constexpr uint32_t kCmpLessEqual = 4;
constexpr uint32_t kCmpGreater = 5;
constexpr uint32_t kCmpNotEqual = 6;
constexpr uint32_t kCmpGreaterEqual = 7;
constexpr uint32_t kCmpAlways = 8;
constexpr uint32_t kCullNone = 1;
constexpr uint32_t kCullCw = 2;
constexpr uint32_t kCullCcw = 3;
constexpr uint32_t kFogNone = 0;
constexpr uint32_t kFogLinear = 3;
constexpr uint32_t kFilterNearest = 1;
constexpr uint32_t kFilterLinear = 2;
