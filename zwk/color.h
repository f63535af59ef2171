// Colour: the shown palette (with gamma), the table palette the art was made for and the lookup
// tables built from it (RGB555 inverse map, shading, additive and multiplicative mixing, remap
// tables), the palette stack and fades. Drawing, fonts, windows and the engine look colours up
// here; uploads go to the screen module.
#pragma once

#include <cstdint>

using ColorOpenFn = int (*)(const char* name, int mode);
using ColorReadFn = int (*)(int handle, void* buffer, int count);
using ColorCloseFn = void (*)(int handle);
using ColorNameMapFn = const char* (*)(const char* name);
using ColorAllocFn = void* (*)(uint32_t size);
using ColorReallocFn = void* (*)(void* block, uint32_t size);
using ColorFreeFn = void (*)(void* block);

constexpr int kColorTableFileSize = 768 + 32768;
constexpr uint32_t kColorTableMark = 0x4E455743;
constexpr int kColorStackDepth = 16;

void color_set_file_io(ColorOpenFn open, ColorReadFn read, ColorCloseFn close);
void color_set_name_mapper(ColorNameMapFn mapper);
void color_set_allocators(ColorAllocFn alloc, ColorReallocFn realloc, ColorFreeFn free);
int color_start();
void color_stop();
// Forgets everything, hooks included; for tests and a fresh start.
void color_reset();
const char* color_get_error();

// Displayed palette: 6-bit components, before gamma.
void color_set_palette(const uint8_t* palette);
void color_restore_palette();
void color_set_palette_range(const uint8_t* source, int first, int last);
void color_set_palette_entry(int index, int r, int g, int b);
void color_get_palette_entry(int index, int* r, int* g, int* b);
const uint8_t* color_get_palette();
void color_fade_palette(const uint8_t* from, const uint8_t* to, int steps);
void color_set_gamma(double gamma);
double color_get_gamma();
const uint8_t* color_get_gamma_table();

// Colour table.
int color_load_table(const char* name);
int color_use_palette(const uint8_t* palette8, const uint8_t* skip);
int color_build_table_from_palette(const uint8_t* palette8, const uint8_t* skip);
void color_set_table_palette(const uint8_t* palette);
void color_set_table_entry(int index, int r, int g, int b);
void color_get_table_entry(int index, int* r, int* g, int* b);
const uint8_t* color_get_table_palette();
int color_is_valid(int index);
int color_push_palette();
int color_pop_palette();

// Lookups.
uint8_t color_index_of_rgb555(uint32_t rgb555);
uint32_t color_rgb555_of_index(int index);
uint8_t color_index_passthrough(uint8_t index);
uint8_t color_shade(int32_t level, int index);
uint8_t color_mix_a(int a, int b);
uint8_t color_mix_b(int a, int b);
// 16 levels of 256 bytes, reference counted.
uint8_t* color_get_remap_table(int index);
void color_release_remap_table(int index);

// Whole tables, read-only, for the drawing paths that index them directly.
const uint8_t* color_rgb555_table();
const uint8_t* color_intensity_table();
const uint8_t* color_mix_add_table();
const uint8_t* color_mix_mul_table();
