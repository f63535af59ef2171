/*
 * Loads an image file into 8-bit pixels through either the remapping or the plain loader and
 * records its size, with the row pitch equal to the width. The caller owns the pixels until
 * pictureFree, which also blanks the record.
 */
#include "game/station/picture.h"

#include "game/base/bmp.h"
#include "zwk/debug.h"

namespace {

using LoadFn = uint8_t* (*)(const char* name, int* width, int* height);

// The record is blanked first, so a failed load leaves it empty.
uint8_t* load(const char* name, Picture* picture, LoadFn loader)
{
    *picture = Picture{};
    if (name == nullptr) {
        return nullptr;
    }
    int width = 0;
    int height = 0;
    // The image loader resolves the name through the data-path resolver.
    uint8_t* pixels = loader(name, &width, &height);
    if (pixels != nullptr && imageGetLastPalettePointer() == nullptr) {
        // Only 8-bit pictures have one byte a pixel; the others would be read past their end.
        debug_print("pictureLoad: %s is not an 8-bit picture\n", name);
        imageFree(pixels);
        pixels = nullptr;
    }
    if (pixels != nullptr) {
        *picture = Picture{pixels, width, height, width};
    }
    return pixels;
}

}  // namespace

uint8_t* pictureLoad(const char* name, Picture* picture)
{
    return load(name, picture, imageLoadRemapped);
}

uint8_t* pictureLoadRaw(const char* name, Picture* picture)
{
    return load(name, picture, imageLoad);
}

void pictureFree(Picture* picture)
{
    if (picture != nullptr) {
        imageFree(picture->pixels);
        *picture = Picture{};
    }
}

uint8_t* picturePixelAddress(const Picture* picture, int x, int y)
{
    if (picture == nullptr || picture->pixels == nullptr || x == -1 || y == -1) {
        return nullptr;
    }
    // With pitch 64, x 3 and y 2 the offset is 131. Apart from -1, coordinates are not checked, so
    // they must lie inside the picture.
    return picture->pixels + static_cast<intptr_t>(y) * picture->pitch + x;
}
