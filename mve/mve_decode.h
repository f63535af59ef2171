// The movie video decoders: the three block formats of a movie's video segments, for 8-bit
// palettized and 16-bit RGB 5-5-5 frames. They work in place on the current and previous frame
// the player holds locked, check every size and source against the frame, and report the area
// they covered. No allocation; the tables are built once.
#pragma once

#include <cstddef>
#include <cstdint>

// Two frames of the same geometry: `pitch` bytes from one row to the next, `widthBlocks` by
// `heightBlocks` blocks of 8 x 8 pixels of `pixelBytes` (1 or 2) each.
struct MveFrames {
    uint8_t* current;
    uint8_t* previous;
    int pitch;
    int widthBlocks;
    int heightBlocks;
    int pixelBytes;
};

// The decoded area, in blocks.
struct MveArea {
    int x;
    int y;
    int width;
    int height;
};

constexpr int kMveDecodeOk = 0;
constexpr int kMveDecodeBad = -8;  // the data does not fit the frame or runs short

// Format 0: one word per block, raw blocks for the zero words, copies for the others.
int mveDecodeFormat0(const MveFrames& frames, const MveArea& area, const uint8_t* data, size_t size);
// Format 1: as format 0 for the blocks the update map marks; their words are in the decoding map.
int mveDecodeFormat1(const MveFrames& frames, const MveArea& area, const uint8_t* updateMap, size_t updateSize,
                     const uint8_t* decodeMap, size_t decodeSize, const uint8_t* data, size_t size);
// Format 2: one code nibble per block from the map, parameters from the data stream(s).
int mveDecodeFormat2(const MveFrames& frames, const MveArea& area, const uint8_t* map, size_t mapSize,
                     const uint8_t* data, size_t size);

// The motion tables the encoder shares: the near table of codes 2 and 3, the local one of code 4.
void mveNearMotion(int code, int* dx, int* dy);
void mveLocalMotion(int code, int* dx, int* dy);
