// Textures: every texture the engine draws, loaded by colour-map and alpha-map names through the
// game's alpha image loader, kept in a pooled texel memory of 256-texel-wide strips with mip levels
// or 16 animation frames, shared by reference count and named by a 1-based index (0 = none).
#pragma once

#include <cstdint>

struct Texture {
    char colourName[80];
    char alphaName[80];
    uint16_t* texels[16];  // mip levels 0..8 (15: opaque copy), or 16 animation frames
    uint8_t alphaKind;
    uint16_t width, height;
    uint16_t refCount;
    int32_t privateCopy;
    uint32_t flags;
    int32_t idBase;
};

enum : uint32_t {
    kTextureLoaded = 0x1,
    kTextureOpaqueCopy = 0x2,
    kTextureAnimated = 0x8,
};

// Texel blocks have rows of this many texels whatever their width.
constexpr int kTextureRowTexels = 256;

int textureInit();
int textureFind(const char* colourName, const char* alphaName, int* outWidth, int* outHeight);
int textureAddRef(int index);
void textureRelease(int index);
int32_t textureGetHandleBase(int index, int level);
void textureFreeAll();
uint16_t* textureAllocBlock(int width, int height);
int copyTexture(int index);
const char* textureGetErrorText();

// The entry of an index, or null when it names nothing.
const Texture* textureGet(int index);
// Bytes of the 16-bit level-0 texels of every texture still referenced.
int textureBytesInUse();
// Alpha kind reported by the last load or find.
int textureLastAlphaKind();

// Shifts and maxima (mask shifted down) of the 16-bit texel kinds 0..4 (larger taken as 4) and,
// for kind < 0, of the screen: the formats the render device settles on.
struct PixelFormat {
    int redShift, redMax, greenShift, greenMax, blueShift, blueMax, alphaShift, alphaMax;
};
PixelFormat texturePixelFormat(int kind);

// The developer switches of texture loading: mipmaps (on 1, off 0; off at start) and the texture
// detail (0 high, 1 medium, 2 low; 0 at start). Textures loaded later read them.
void textureSetMipmap(int on);
int textureGetMipmap();
void textureSetDetail(int level);
int textureGetDetail();
