// Image readers: PCX and 24-bit BMP pictures as 8-bit pixels remapped to the game palette or as
// 16-bit texels with an alpha channel for the 3D engine, BMP writing for screenshots, and the
// last palette and texel kind of the most recent load. Names go through a replaceable resolver.
#pragma once

#include <cstdint>

using ImagePathResolverFn = const char* (*)(const char* name);

void imageSetPathResolver(ImagePathResolverFn fn);
// 8-bit pixels for "pcx" (palette in the last palette), 16-bit kind-0 texels for "bmp"; null
// for anything else. Free the result with imageFree.
uint8_t* imageLoad(const char* name, int* outWidth, int* outHeight);
uint8_t* imageLoadRemapped(const char* name, int* outWidth, int* outHeight);
void imageRemapToPalette(uint8_t* pixels, const uint8_t* palette, int width, int height);
// outKind (may be null) receives the texel kind settled on.
uint16_t* imageLoadWithAlpha(const char* colourName, const char* alphaName, int* outWidth, int* outHeight,
                             int alphaFlag, int* outKind);
uint16_t* imageRgbToTexels(const uint8_t* rgb, const uint8_t* alphaRgb, int* inOutKind, int width, int height,
                           int alphaFlag);
uint8_t* pcxReadRgb(const char* name, int* outWidth, int* outHeight);
uint8_t* bmpRead(const char* name, int* outWidth, int* outHeight);
int bmpWrite(const char* name, int width, int height, int pitchBytes, const uint16_t* pixels, int redMax, int redShift,
             int greenMax, int greenShift, int blueMax, int blueShift);
void imageFree(void* pixels);
const uint8_t* imageGetLastPalette();
// The last palette after a PCX load, null after a BMP or texel load.
const uint8_t* imageGetLastPalettePointer();
int imageGetLastAlphaKind();
