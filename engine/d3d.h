// Render device: the one place that talks to the DirectDraw/Direct3D stand-in about devices,
// surfaces, scenes and textures. Owns the device record, the texture cache (8192 slots stamped
// with the scene counter), the colour-table cache, the pixel formats and the result texts.
// Created by the screen module for the 16-bit 640 x 480 mode; used by the frame and batch layer.
#pragma once

#include <cstdint>

#include "host/host_d3d.h"

struct DeviceSurfaces {
    HostSurface* render_target;
    HostSurface* front;
    HostSurface* zbuffer;
    HostDevice* device;
    HostViewport* viewport;
};

struct DeviceInfo {
    DeviceSurfaces surfaces;
    int32_t hardware;
    int32_t alpha_blending;
    int32_t flat_alpha_only;
    int32_t lines;
    int32_t lines2;
    int32_t transparency_mode;
    int32_t square_only;
    int32_t vertex_fog;
    int32_t table_fog;
};

struct TextureFormat {
    char description[256];
    int32_t red_bits, green_bits, blue_bits, alpha_bits;
    int32_t palette_size;  // 256, 16, 2, or 0 for direct colour
    HostSurfaceDesc desc;
    int32_t red_shift, red_divisor;
    int32_t green_shift, green_divisor;
    int32_t blue_shift, blue_divisor;
    int32_t alpha_shift, alpha_divisor;
};

// A custom palette: entries 0xAABBGGRR (red in the low byte).
struct ColorTable {
    uint32_t id;
    uint32_t index_mask;
    int32_t count;
    const uint32_t* entries;
};

// One texture as a caller describes it for the cache; the id is the cache key.
struct TextureImage {
    uint32_t id;
    int32_t width;
    int32_t height;
    int32_t row_length;  // texels from one row to the next
    int32_t reserved;
    const ColorTable* palette;
    uint8_t kind;  // 0 to 4
    uint8_t transparent;
    int32_t texture_index;
    const uint16_t* texels;
};

constexpr int32_t kTextureCacheSlots = 8192;
constexpr int32_t kTextureKinds = 5;

struct TextureCacheEntry {
    uint32_t id;     // 0: free
    uint32_t flags;  // bit 0: reload at next use
    HostTexture* texture;
    HostSurface* surface;
    uint32_t handle;
    uint32_t stamp;  // last-use scene, 0: never
};

class TextureCache {
public:
    HostDirectDraw* dd = nullptr;
    HostD3D* d3d = nullptr;
    HostDevice* device = nullptr;
    uint32_t free_video_memory = 0;
    int32_t purge_pending = 0;
    TextureCacheEntry slots[kTextureCacheSlots] = {};

    uint32_t GetHandle(const TextureImage* image);
    TextureCacheEntry* FindEntry(uint32_t id);
    int32_t EvictStale();
    int32_t EvictLeastRecent(int32_t count);
    void Unload(TextureCacheEntry* entry);
    void RefreshFreeMemory();

private:
    int32_t LoadTexture(TextureCacheEntry* entry, const TextureImage* image);
    int32_t LoadIntoVideoMemory(TextureCacheEntry* entry, HostSurface* source, const TextureFormat& format);
};

// Eight palettes converted into a texture kind's packed pixels.
class ColorTableCache {
public:
    struct Slot {
        uint32_t key;
        uint32_t index_mask;
        int32_t count;
        uint32_t* table;
    };
    Slot slots[8] = {};
    uint32_t stamps[8] = {};

    int32_t Get(const TextureImage* image);
    uint32_t Lookup(int32_t slot, int32_t index) const;
    void Clear();
};

// Device life cycle.
int d3d_CreateDirectDraw(HostDirectDraw** slot);
int d3d_Init(HostDirectDraw* dd);
int d3d_CreateSurface(int32_t width, int32_t height);
int d3d_SetBackgroundColor(float red, float green, float blue);
void d3d_GetSurfaces(DeviceSurfaces* out);
void d3d_GetDeviceInfo(DeviceInfo* out);
int d3d_BeginScene();
int d3d_EndScene();
void d3d_Shutdown();

// Capabilities of the chosen device, for the batch layer.
uint32_t d3d_MaxBufferSize();
uint32_t d3d_MaxVertexCount();
int32_t d3d_ZDepth();
uint32_t d3d_SceneCounter();

// Textures.
TextureCache* d3d_GetTextureCache();
ColorTableCache* d3d_GetColorTableCache();
const TextureFormat* d3d_GetTextureKind(int32_t kind);  // null when not chosen
void d3d_ReleaseTexture(uint32_t id);
void d3d_ClearTextureCache();
void d3d_ClearColorTableCache();
int d3d_IsColorTableCached(uint32_t key);

// Colours.
void d3d_GetPixelFormat(int32_t kind, int32_t* red_shift, int32_t* red_max, int32_t* green_shift, int32_t* green_max,
                        int32_t* blue_shift, int32_t* blue_max, int32_t* alpha_shift, int32_t* alpha_max);
uint32_t d3d_PackColor(float red, float green, float blue);
void d3d_UnpackColor(uint32_t pixel, int32_t kind, int32_t* red, int32_t* green, int32_t* blue);

// Messages.
const char* d3d_ErrorText(HostResult result);
void d3d_PrintMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void d3d_Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Where the traces go; they are dropped unless a sink is set (tests and debugging builds).
using D3dTraceSink = void (*)(const char* text);
void d3d_SetTraceSink(D3dTraceSink sink);
HostResult d3d_LastResult();

// The screen module's 16-bit colour table (one pixel per palette index), read by the default
// texture palette and the fog colour; the screen module sets it when it builds the table.
void d3d_SetScreenColorTable(const uint16_t* table);
const uint16_t* d3d_GetScreenColorTable();
