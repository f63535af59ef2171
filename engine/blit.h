// Run-length images and 16-bit blits: the engine's RLE format (skip and literal runs, every run
// header a 32-bit little-endian word on a 4-byte boundary), its encoder and decoders into 8-bit
// buffers and the locked 16-bit back buffer, the alpha-run images of the movie sprites, and the
// coded-pixel shading table of the game's fonts. Used by viewports, sprites, fonts and movies.
#pragma once

#include <cstddef>
#include <cstdint>

// An allocated RLE image of an 8-bit image (rows width bytes apart); null for no image, an
// empty size or a failed allocation. The caller frees it with rleFree.
uint8_t* rleEncodeMask(const uint8_t* image, int32_t width, int32_t height);
void rleFree(uint8_t* rle);

// Decoders: a run reaching past its row is cut at the row's end.
int32_t rleGetPixel(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y);
void rleBlit8(const uint8_t* rle, int32_t width, int32_t height, uint8_t* dest, int32_t dest_pitch);
void rleErase8(const uint8_t* rle, int32_t width, int32_t height, uint8_t* dest, int32_t dest_pitch, uint8_t black);

// 16-bit blits into the back buffer through d3d_LockBuffer; 0 when the lock fails.
int spriteBlitRle16(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y, const uint32_t* table);
int rleBlitMask16(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y);
int rleBlitMask16Front(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y);
int rleErase16(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y);
// Intensity images tinted with a palette colour: pixel p takes the intensity table's entry at row
// colour, column p >> 1 (16-bit: through the colour table; 8-bit: straight into the buffer).
int rleBlitShaded16(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y, int32_t colour);
void spriteBlitRleShaded(const uint8_t* rle, int32_t width, int32_t height, uint8_t* dest, int32_t dest_pitch,
                         int32_t colour);
void imageBlitShaded(const uint8_t* image, int32_t width, int32_t height, uint8_t* dest, int32_t dest_pitch,
                     int32_t colour);
// An RLE coverage image in coded pixels: each literal p gives level trunc(p * intensity / 32).
int rleBlitCoded16(const uint8_t* rle, int32_t width, int32_t height, int32_t x, int32_t y, int32_t colour,
                   float intensity);
int imageBlit16(const uint8_t* image, int32_t width, int32_t height, int32_t source_pitch, int32_t x, int32_t y);
// Each nonzero pixel v moves the destination toward the palette colour by min(v, 16) sixteenths.
int imageBlit16Tinted(const uint8_t* image, int32_t width, int32_t height, int32_t source_pitch, int32_t x, int32_t y,
                      int32_t colour);
// Every pixel through the caller's table into the front surface.
int imageBlit16Front(const uint8_t* image, const uint16_t* table, int32_t width, int32_t height, int32_t x, int32_t y);
// The whole alpha-run image; here the opacity byte weighs the destination.
int alphaRleBlit16(const uint8_t* image, int32_t width, int32_t height, int32_t source_pitch, int32_t x, int32_t y,
                   const uint8_t* runs);
// One run of a movie sprite's alpha record, read at p (which it passes): kind 0 keeps what is
// beneath, 1 copies the frame, 2 blends by the run's length alpha bytes. False when the record
// (ending at end) ends inside the run.
struct AlphaRun {
    int kind;
    uint32_t length;
    const uint8_t* alpha;
};
bool alphaRunNext(const uint8_t*& p, const uint8_t* end, AlphaRun* run);
// A movie sprite's frame by its alpha runs (runs_length bytes of them, which end the drawing where
// they run out), within the clip given in the frame's own columns and rows.
int alphaRleBlit16Clipped(const uint8_t* image, int32_t width, int32_t x, int32_t y, const uint8_t* runs,
                          size_t runs_length, int32_t clip_left, int32_t clip_top, int32_t clip_right,
                          int32_t clip_bottom);

// Coded pixels: a 16-bit screen pixel whose lowest component bits carry a 3-bit level.
const uint16_t* shadeTableGet();
const uint16_t* shadeTableMasks();
void shadeTableReset();
