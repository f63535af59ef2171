// Helpers shared by the 16-bit rasterisers and the starfield: the screen's colour table and pixel
// format, and pixel addresses inside the locked back buffer.
#pragma once

#include <cstdint>

struct Polygon;
struct Texture;
struct TextureImage;

namespace raster16 {

struct ScreenFormat {
    int32_t shift[3];
    int32_t max[3];
};

// The screen's 16-bit pixel of each palette index, or null before the screen has one.
const uint16_t* colourTable();
ScreenFormat screenFormat();
// A pixel split into 0..255 channels.
void splitPixel(uint32_t pixel, const ScreenFormat& format, uint32_t rgb[3]);
// 5-bit channels packed into a screen pixel.
uint16_t packFive(const ScreenFormat& format, uint32_t r5, uint32_t g5, uint32_t b5);
// Addresses in the locked back buffer and Z buffer, or null outside them (or unlocked).
uint16_t* pixelAt(int32_t x, int32_t y);
uint16_t* depthAt(int32_t x, int32_t y);
// Fog byte of a scene translucency level: min(2k, 255).
uint8_t fogFactor(int32_t translucency);
// Texture-size cache of the device vertices' texture coordinates, from the polygon's masks.
void refreshTextureSizes(const Polygon* polygon);
// The device's description of a texture level (or animation frame) of the polygon's texture.
void fillTextureImage(const Polygon* source, const Texture* texture, int level, int width, int height,
                      const uint16_t* texels, TextureImage* image);

}  // namespace raster16
