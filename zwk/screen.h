// Screen modes and presentation: the single main window in one display mode, the memory
// surfaces the library draws on (8-bit with a palette, or 16-bit RGB565 with front and back
// pages), the palette upload and read-back, the three replaceable draw hooks through which
// windows and the pointer reach the screen, and the row-copy kernels of the drawing primitives.
#pragma once

#include <cstdint>

#include "zwk/draw.h"

using ScreenModeFn = int (*)();
using ScreenBlitFn = int (*)(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width,
                             int height, int screen_x, int screen_y);
using ScreenBlitKeyFn = int (*)(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width,
                                int height, int screen_x, int screen_y, int key);
using ScreenPaletteHook = int (*)();

// The draw hooks; the shell swaps them while paused or while a 3D view shares the screen.
extern ScreenBlitFn screen_window_blit;
extern ScreenBlitFn screen_blit;
extern ScreenBlitKeyFn screen_blit_transparent;  // null in the 8-bit modes
extern Rect32 screen_rect;
extern int screen_use_mmx;

int screen_start_320x200();
int screen_start_320x240();
int screen_start_320x400();
int screen_start_640x400();
int screen_start_640x480();
int screen_start_640x480x16();
int screen_start_800x600();
int screen_start_1024x768();
int screen_start_1280x1024();
int screen_start_unsupported();
int screen_start_custom(int width, int height, int flag);

int screen_create_window();
int screen_set_mode(int width, int height, int bits);
int screen_release();
int screen_exit_hook();
int screen_enable_mmx(int enable);
int cpu_has_mmx();
void screen_set_palette_hook(ScreenPaletteHook hook);
ScreenPaletteHook screen_get_palette_hook();
void screen_set_window_text(const char* text);

int screen_upload_palette(const uint8_t* palette);
int screen_upload_palette_range(const uint8_t* entries, int first, int count);
int screen_upload_palette_entry(int index, int r, int g, int b);
const uint8_t* screen_read_palette();
int screen_read_palette_entry(int index, int* r, int* g, int* b);
int screen_set_page_mode(int on);
int screen_is_page_mode();
// Page mode of the 16-bit mode on the render device (nothing otherwise): the frame's end copies
// what was not drawn this frame from the front page, flips (showing the new front page in the
// window, after the retrace where the display has one), and the rectangles drawn this frame
// become those the next back page lacks.
void screen_page_present();
// Cuts the rectangle (inclusive) out of both lists and adds it to the drawn list.
void screen_page_mark_drawn(const Rect32* rect);
// The copying part of screen_page_present alone.
void screen_page_fill_undrawn();

int screen_show_rect(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width, int height,
                     int screen_x, int screen_y);
int screen_show_rect16(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width, int height,
                       int screen_x, int screen_y);
int screen_show_rect16_transparent(const uint8_t* src, int src_pitch, int src_height, int src_x, int src_y, int width,
                                   int height, int screen_x, int screen_y, int key);

// The current mode: 0 bits when none is set.
int screen_get_bits();
int screen_get_width();
int screen_get_height();
// The memory surfaces: the 8-bit screen, and the 16-bit front (shown) and back pages.
uint8_t* screen_get_surface8();
uint16_t* screen_get_front16();
uint16_t* screen_get_back16();
const uint16_t* screen_get_color_table16();
// Shows the surface (in the 16-bit mode the front page) in the window when it changed since it
// was last shown: the one present of an input cycle, made at the cycle's end. A flip presents by
// itself, so the cycle of a flipped frame shows nothing more.
int screen_update_display();
// Marks the whole screen as changed (e.g. after drawing straight into a surface).
void screen_mark_dirty();

void pixels_copy_rows(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int width, int height);
void pixels_copy_rows_transparent(uint8_t* dst, int dst_pitch, const uint8_t* src, int src_pitch, int width,
                                  int height);
