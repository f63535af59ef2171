// The library station's picture copy: the 16-bit image of the last picture or animation frame
// shown in its picture area, which its viewer copies to the back buffer when the screen is drawn
// in 16 bits. Animation gauges with the 16-bit flag hand their frames here.
#pragma once

#include <cstdint>

// Replaces the 16-bit image with width x height entries of the table looked up by the 8-bit
// pixels (width bytes a row). Nothing for missing pixels or table or an empty size.
void libraryMakeImage16(const uint8_t* pixels, const uint16_t* table, int width, int height);
// The image and its size; null with 0 x 0 when there is none.
const uint16_t* libraryImage16(int* width, int* height);
// Frees the image.
void libraryFreeImage16();
// Copies the image row by row into a 16-bit buffer of destWidth x destHeight (pitch in pixels)
// with its top left at (x, y), cut to areaWidth x areaHeight from there and to the buffer's
// edges: a picture larger than the area never draws outside it. The rows written.
int libraryCopyImage16(uint16_t* dest, int pitch, int destWidth, int destHeight, int x, int y, int areaWidth,
                       int areaHeight);
