// OSMesa entry points by name from libOSMesa, so that the game builds without Mesa's headers.
#include "bench/support/llvmpipe.h"

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

namespace {

using GLenum = unsigned int;
using GLint = int;
using GLsizei = int;
using GLuint = unsigned int;
using GLbitfield = unsigned int;
using GLdouble = double;

// These values are fixed by the OpenGL and OSMesa interfaces. The compiler cannot check them, so a
// wrong one shows only at run time.
constexpr GLenum kRgb565 = 0x5;
constexpr GLenum kUnsignedShort565 = 0x8363;
constexpr GLenum kDepthTest = 0x0B71;
constexpr GLenum kLequal = 0x0203;
constexpr GLenum kFlat = 0x1D00;
constexpr GLenum kSmooth = 0x1D01;
constexpr GLenum kVertexArray = 0x8074;
constexpr GLenum kColorArray = 0x8076;
constexpr GLenum kTexCoordArray = 0x8078;
constexpr GLenum kTexture2D = 0x0DE1;
constexpr GLenum kBlend = 0x0BE2;
constexpr GLenum kSrcAlpha = 0x0302;
constexpr GLenum kOneMinusSrcAlpha = 0x0303;
constexpr GLenum kTriangles = 0x0004;
constexpr GLenum kFloat = 0x1406;
constexpr GLenum kUnsignedByte = 0x1401;
constexpr GLenum kRgba = 0x1908;
constexpr GLenum kBgra = 0x80E1;
constexpr GLenum kUnsignedInt8888Rev = 0x8367;
constexpr GLenum kNearest = 0x2600;
constexpr GLenum kMinFilter = 0x2801;
constexpr GLenum kMagFilter = 0x2800;
constexpr GLenum kWrapS = 0x2802;
constexpr GLenum kWrapT = 0x2803;
constexpr GLenum kRepeat = 0x2901;
constexpr GLenum kProjection = 0x1701;
constexpr GLenum kModelview = 0x1700;
constexpr GLenum kTextureEnv = 0x2300;
constexpr GLenum kTextureEnvMode = 0x2200;
constexpr GLenum kModulate = 0x2100;
constexpr GLenum kDither = 0x0BD0;
constexpr GLenum kCullFace = 0x0B44;
constexpr GLbitfield kColorBufferBit = 0x4000;
constexpr GLbitfield kDepthBufferBit = 0x100;

// The signatures are written by hand and must match the library's, since dlsym returns an untyped
// address. A new entry also needs its line in the bind chain of llvmpipe_open.
struct Api {
    void* (*CreateContextExt)(GLenum, GLint, GLint, GLint, void*);
    void (*DestroyContext)(void*);
    unsigned char (*MakeCurrent)(void*, void*, GLenum, GLsizei, GLsizei);
    void (*Viewport)(GLint, GLint, GLsizei, GLsizei);
    void (*MatrixMode)(GLenum);
    void (*LoadIdentity)();
    void (*Ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
    void (*Enable)(GLenum);
    void (*Disable)(GLenum);
    void (*DepthFunc)(GLenum);
    void (*ShadeModel)(GLenum);
    void (*BlendFunc)(GLenum, GLenum);
    void (*EnableClientState)(GLenum);
    void (*DisableClientState)(GLenum);
    void (*VertexPointer)(GLint, GLenum, GLsizei, const void*);
    void (*ColorPointer)(GLint, GLenum, GLsizei, const void*);
    void (*TexCoordPointer)(GLint, GLenum, GLsizei, const void*);
    void (*DrawArrays)(GLenum, GLint, GLsizei);
    void (*Finish)();
    void (*GenTextures)(GLsizei, GLuint*);
    void (*BindTexture)(GLenum, GLuint);
    void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    void (*TexParameteri)(GLenum, GLenum, GLint);
    void (*TexEnvi)(GLenum, GLenum, GLint);
    void (*Clear)(GLbitfield);
    void (*ClearDepth)(GLdouble);
};

// One interleaved element of the vertex arrays. llvmpipe_set_triangles passes sizeof(Vertex) as
// the stride and the component counts 4, 4 and 2, so a change of layout must be made there too.
struct Vertex {
    float x, y, z, w;
    uint8_t rgba[4];
    float u, v;
};

void* g_lib = nullptr;
// Non-null only while the renderer is open; the functions below test it before they call through
// g_api.
void* g_context = nullptr;
Api g_api{};
// The context draws straight into this memory, so it must not be resized while the context is
// current.
std::vector<uint16_t> g_pixels;
std::vector<Vertex> g_vertices;
int32_t g_width = 0;
int32_t g_height = 0;
GLuint g_texture = 0;

// Takes the function type from the slot, so each entry is cast to its own signature. A missing
// symbol leaves null in the slot and returns false.
template <typename T>
bool bind(T* slot, const char* name)
{
    *slot = reinterpret_cast<T>(dlsym(g_lib, name));
    return *slot != nullptr;
}

}  // namespace

// A second call while open returns true and keeps the first size; close first to change it. The
// failures after the library has loaded go through llvmpipe_close, so a later call starts afresh.
bool llvmpipe_open(int32_t width, int32_t height)
{
    if (g_context != nullptr) {
        return true;
    }
    // Set before the library is loaded and the context made, because Mesa reads them from the
    // environment while it starts up. The last argument replaces values the user may have set.
    setenv("LP_NUM_THREADS", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    g_lib = dlopen("libOSMesa.so.8", RTLD_NOW | RTLD_LOCAL);
    if (g_lib == nullptr) {
        g_lib = dlopen("libOSMesa.so", RTLD_NOW | RTLD_LOCAL);
    }
    if (g_lib == nullptr) {
        return false;
    }
    Api& a = g_api;
    // The chain stops at the first missing name, so past this test no slot in g_api is null.
    const bool ok =
        bind(&a.CreateContextExt, "OSMesaCreateContextExt") && bind(&a.DestroyContext, "OSMesaDestroyContext") &&
        bind(&a.MakeCurrent, "OSMesaMakeCurrent") && bind(&a.Viewport, "glViewport") &&
        bind(&a.MatrixMode, "glMatrixMode") && bind(&a.LoadIdentity, "glLoadIdentity") && bind(&a.Ortho, "glOrtho") &&
        bind(&a.Enable, "glEnable") && bind(&a.Disable, "glDisable") && bind(&a.DepthFunc, "glDepthFunc") &&
        bind(&a.ShadeModel, "glShadeModel") && bind(&a.BlendFunc, "glBlendFunc") &&
        bind(&a.EnableClientState, "glEnableClientState") && bind(&a.DisableClientState, "glDisableClientState") &&
        bind(&a.VertexPointer, "glVertexPointer") && bind(&a.ColorPointer, "glColorPointer") &&
        bind(&a.TexCoordPointer, "glTexCoordPointer") && bind(&a.DrawArrays, "glDrawArrays") &&
        bind(&a.Finish, "glFinish") && bind(&a.GenTextures, "glGenTextures") && bind(&a.BindTexture, "glBindTexture") &&
        bind(&a.TexImage2D, "glTexImage2D") && bind(&a.TexParameteri, "glTexParameteri") &&
        bind(&a.TexEnvi, "glTexEnvi") && bind(&a.Clear, "glClear") && bind(&a.ClearDepth, "glClearDepth");
    if (!ok) {
        llvmpipe_close();
        return false;
    }
    // The numbers ask for 16 depth bits and no stencil or accumulation buffer.
    g_context = a.CreateContextExt(kRgb565, 16, 0, 0, nullptr);
    if (g_context == nullptr) {
        llvmpipe_close();
        return false;
    }
    g_width = width;
    g_height = height;
    // Sized before MakeCurrent, which keeps the address it is given.
    g_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    if (a.MakeCurrent(g_context, g_pixels.data(), kUnsignedShort565, width, height) == 0) {
        llvmpipe_close();
        return false;
    }
    // Pixel coordinates with y down, depth 0..1 as the device takes it.
    a.Viewport(0, 0, width, height);
    a.MatrixMode(kProjection);
    a.LoadIdentity();
    // With near 0 and far -1 the depth maps as 2z - 1, so z = 0 lands on the near end and z = 1 on
    // the far end, without a change of sign.
    a.Ortho(0.0, width, height, 0.0, 0.0, -1.0);
    a.MatrixMode(kModelview);
    a.LoadIdentity();
    // OpenGL starts with dithering on, which would alter the 565 colours.
    a.Disable(kDither);
    a.Disable(kCullFace);
    a.Enable(kDepthTest);
    // Equal depth passes, so drawing the same triangles again without a clear still writes their
    // pixels.
    a.DepthFunc(kLequal);
    a.GenTextures(1, &g_texture);
    return true;
}

// Also cleans up after a half-finished open, hence the separate tests. The context goes before the
// library, because DestroyContext is code inside it.
void llvmpipe_close()
{
    if (g_context != nullptr) {
        g_api.DestroyContext(g_context);
        g_context = nullptr;
    }
    if (g_lib != nullptr) {
        dlclose(g_lib);
        g_lib = nullptr;
    }
    g_pixels.clear();
    g_vertices.clear();
}

// Sets or clears blending and texturing on each call, so modes may follow one another in any
// order. Textured with null texels draws untextured. Without an open context nothing happens.
void llvmpipe_set_mode(LlvmpipeMode mode, const uint32_t* texels, int32_t width, int32_t height)
{
    if (g_context == nullptr) {
        return;
    }
    Api& a = g_api;
    // Flat shading gives a whole triangle the colour of its last vertex, by OpenGL's rule.
    a.ShadeModel(mode == LlvmpipeMode::Flat ? kFlat : kSmooth);
    if (mode == LlvmpipeMode::Alpha) {
        a.Enable(kBlend);
        a.BlendFunc(kSrcAlpha, kOneMinusSrcAlpha);
    } else {
        a.Disable(kBlend);
    }
    if (mode == LlvmpipeMode::Textured && texels != nullptr) {
        a.Enable(kTexture2D);
        a.BindTexture(kTexture2D, g_texture);
        // This pair of format and type reads each texel as one 32-bit word: 0xFF204060 is red
        // 0x20, green 0x40, blue 0x60, alpha 0xFF.
        a.TexImage2D(kTexture2D, 0, static_cast<GLint>(kRgba), width, height, 0, kBgra, kUnsignedInt8888Rev, texels);
        // The default minifying filter expects mipmaps. Only level 0 is uploaded, so without this
        // line the texture would be incomplete and not applied.
        a.TexParameteri(kTexture2D, kMinFilter, static_cast<GLint>(kNearest));
        a.TexParameteri(kTexture2D, kMagFilter, static_cast<GLint>(kNearest));
        a.TexParameteri(kTexture2D, kWrapS, static_cast<GLint>(kRepeat));
        a.TexParameteri(kTexture2D, kWrapT, static_cast<GLint>(kRepeat));
        a.TexEnvi(kTextureEnv, kTextureEnvMode, static_cast<GLint>(kModulate));
        a.EnableClientState(kTexCoordArray);
    } else {
        a.Disable(kTexture2D);
        a.DisableClientState(kTexCoordArray);
    }
}

void llvmpipe_set_triangles(const HostTLVertex* vertices, int32_t count)
{
    g_vertices.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const HostTLVertex& s = vertices[i];
        // Homogeneous positions so that llvmpipe interpolates through rhw as the device does.
        const float w = s.rhw > 0.0f ? 1.0f / s.rhw : 1.0f;
        Vertex& d = g_vertices[static_cast<size_t>(i)];
        // OpenGL divides by w again, which restores the screen position: rhw 0.5 gives w 2, sx 100
        // is stored as 200 and drawn at 100. A rhw of zero or less falls back to w 1.
        d.x = s.sx * w;
        d.y = s.sy * w;
        d.z = s.sz * w;
        d.w = w;
        // ColorPointer reads bytes in memory order, red first: 0x80FF4020 becomes FF, 40, 20, 80.
        d.rgba[0] = static_cast<uint8_t>(s.color >> 16);
        d.rgba[1] = static_cast<uint8_t>(s.color >> 8);
        d.rgba[2] = static_cast<uint8_t>(s.color);
        d.rgba[3] = static_cast<uint8_t>(s.color >> 24);
        d.u = s.tu;
        d.v = s.tv;
    }
    if (g_context == nullptr) {
        return;
    }
    Api& a = g_api;
    a.EnableClientState(kVertexArray);
    a.EnableClientState(kColorArray);
    // OpenGL keeps these addresses and reads the vertices at each draw. The resize above may move
    // them, so the pointers are set anew on every call. They are taken from element 0, so count
    // must be at least 1 here.
    a.VertexPointer(4, kFloat, sizeof(Vertex), &g_vertices[0].x);
    a.ColorPointer(4, kUnsignedByte, sizeof(Vertex), g_vertices[0].rgba);
    a.TexCoordPointer(2, kFloat, sizeof(Vertex), &g_vertices[0].u);
}

// Draws the whole list of the last llvmpipe_set_triangles in the current mode. The call may return
// before the pixels are written; llvmpipe_finish waits for them.
void llvmpipe_draw()
{
    if (g_context != nullptr) {
        g_api.DrawArrays(kTriangles, 0, static_cast<GLsizei>(g_vertices.size()));
    }
}

// Depth goes back to 1, the far end, so anything in range passes the next depth test.
void llvmpipe_clear()
{
    if (g_context != nullptr) {
        g_api.ClearDepth(1.0);
        g_api.Clear(kColorBufferBit | kDepthBufferBit);
    }
}

// Call it before reading llvmpipe_pixels or stopping a clock, or queued drawing may be missed.
void llvmpipe_finish()
{
    if (g_context != nullptr) {
        g_api.Finish();
    }
}

// Points into g_pixels, width pixels to a row, and holds only until llvmpipe_close.
const uint16_t* llvmpipe_pixels()
{
    return g_pixels.data();
}
