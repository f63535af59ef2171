// The display: one SDL window (the process's main window) with a renderer and a streaming
// texture of the mode's size, scaled to the desktop. 8-bit frames are presented through a
// 256-entry palette lookup, 16-bit frames are RGB565; a gamma ramp is applied in presentation.
// Only the part of a frame that changed is converted and sent. Where the renderer would draw in
// software, the window's own surface takes its place: the changed part is scaled into it here
// and only that part goes to the window system. Presents through a renderer wait for the
// vertical retrace where the display has one. Works with SDL's dummy and offscreen drivers
// (which never wait).
#pragma once

#include <cstdint>

// Creates the window when there is none; 0 or -1.
int host_video_create_window(const char* title);
// How the next window made shows its frames: 1 through its own surface, 0 through a renderer,
// -1 (the default) through a renderer unless that draws in software. Headless windows take a
// renderer unless told 1.
void host_video_use_window_surface(int choice);
// Sets up presentation for a mode of width x height at 8 or 16 bits; 0 or -1.
int host_video_open(int width, int height, int bits);
// Releases the renderer, the texture and the window.
void host_video_close();
int host_video_has_window();
void host_video_set_title(const char* title);
// The desktop's size (that of the window).
void host_video_desktop_size(int* width, int* height);

// 8-bit components; entries first .. first + count - 1.
void host_video_set_palette(const uint8_t* rgb, int first, int count);
// 256 entries per channel, 0..65535; null restores the identity.
void host_video_set_gamma_ramp(const uint16_t* red, const uint16_t* green, const uint16_t* blue);

// Shows a whole frame of the mode's size (rows pitch bytes or pitch_pixels pixels apart); where
// the display has a vertical retrace, waits for it. 0, or -1 without a mode of that depth. A frame
// the same as the one on show, with the same palette and ramp, is not shown again (a waiting
// program draws the same frames); host_video_show_again makes the next one show whatever it
// holds (the window was uncovered).
int host_video_present8(const uint8_t* pixels, int pitch);
int host_video_present16(const uint16_t* pixels, int pitch_pixels);
void host_video_show_again();

// Convert without presenting, into out (width x height ARGB8888), as a present does: the
// conversion's cost alone.
void host_video_convert8(const uint8_t* pixels, int pitch, uint32_t* out, int width, int height);
void host_video_convert16(const uint16_t* pixels, int pitch_pixels, uint32_t* out, int width, int height);
// Reads back what the window last showed, at the mode's size as ARGB8888; 0 or -1.
int host_video_capture(uint32_t* out);
// Reads back the whole window (width x height, its size), bars and all, as 0x00RRGGBB or
// 0xFFRRGGBB; 0, or -1 where the window shows its frames through a renderer.
int host_video_capture_window(uint32_t* out, int width, int height);
