// 8-bit drawing primitives over plain pixel buffers (address of the first pixel and a pitch) and
// pooled rectangle lists. They know nothing of windows or the screen; callers keep coordinates
// inside their buffers. Colour 0 is the transparent colour of every transparent operation.
#pragma once

#include <cstdint>

struct Rect32 {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct RectNode {
    Rect32 rect;
    RectNode* next;
};

void pixels_draw_line(uint8_t* buffer, int pitch, int x1, int y1, int x2, int y2, int colour);
void pixels_draw_frame(uint8_t* buffer, int pitch, int left, int top, int right, int bottom, int colour);
void pixels_draw_bevel(uint8_t* buffer, int pitch, int left, int top, int right, int bottom, int first, int second);
void pixels_draw_circle(uint8_t* buffer, int pitch, int cx, int cy, int radius, int colour);
void pixels_fill(uint8_t* buffer, int width, int height, int pitch, int colour);
// Tile picture: int16 width, int16 height (host order), then the pixels.
void pixels_tile(uint8_t* buffer, int width, int height, int pitch, const uint8_t* tile, int x_offset, int y_offset);
void pixels_copy(const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch);
void pixels_copy_transparent(const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch);
void pixels_copy_masked(const uint8_t* src, int width, int height, int src_pitch, const uint8_t* mask, int mask_pitch,
                        uint8_t* dst, int dst_pitch);
void pixels_copy_masked_transparent(const uint8_t* src, int width, int height, int src_pitch, const uint8_t* mask,
                                    int mask_pitch, uint8_t* dst, int dst_pitch);
void pixels_copy_mirrored(const uint8_t* src, int width, int height, int src_pitch, uint8_t* dst, int dst_pitch);
void pixels_copy_scaled(const uint8_t* src, int src_width, int src_height, int src_pitch, uint8_t* dst, int dst_width,
                        int dst_height, int dst_pitch);
void pixels_copy_scaled_transparent(const uint8_t* src, int src_width, int src_height, int src_pitch, uint8_t* dst,
                                    int dst_width, int dst_height, int dst_pitch);
void pixels_shade(uint8_t* buffer, int width, int height, int pitch);
void pixels_swap_colors(uint8_t* buffer, int width, int height, int pitch, int a, int b);
void pixels_outline(uint8_t* buffer, int width, int height, int pitch, int colour);

// Tile pictures.
int tile_width(const uint8_t* tile);
int tile_height(const uint8_t* tile);
void tile_set_size(uint8_t* tile, int width, int height);

RectNode* rectlist_alloc();
void rectlist_free(RectNode* node);
// Returns a whole list to the pool.
void rectlist_free_list(RectNode* head);
void rectlist_free_pool();
void rectlist_clip(RectNode** head, const Rect32* rect);
RectNode* rect_subtract(const Rect32* a, const Rect32* b);
void rect_union(const Rect32* a, const Rect32* b, Rect32* out);
int rect_intersect(const Rect32* a, const Rect32* b, Rect32* out);
