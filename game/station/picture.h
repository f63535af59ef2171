// Pictures of the station screens: a file read through the path resolver into 8-bit pixels with
// their size, and the address of one pixel, from which callers cut faces of a sheet.
#pragma once

#include <cstdint>

struct Picture {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t pitch;
};

// Pixels remapped to the game palette; pitch = width. The pixels (null when the file did not
// load), freed by pictureFree.
uint8_t* pictureLoad(const char* name, Picture* picture);
// The same with the pixels as stored.
uint8_t* pictureLoadRaw(const char* name, Picture* picture);
void pictureFree(Picture* picture);
// pixels + y * pitch + x; null for x or y of -1 or a picture without pixels.
uint8_t* picturePixelAddress(const Picture* picture, int x, int y);
