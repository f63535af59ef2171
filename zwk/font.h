// Fonts: ranges of font numbers served by font managers (a select function and eight text
// functions); every text call goes through the current manager's functions. The built-in
// manager serves 0..9 from the 1-bit bitmap fonts "font%d.fon".
#pragma once

#include <cstdint>

using FontSelectFn = int (*)(int font);
using FontDrawFn = void (*)(uint8_t* dst, const char* text, int width_limit, int pitch, int colour_flags);
using FontValueFn = int (*)();
using FontTextFn = int (*)(const char* text);
using FontCharFn = int (*)(int character);

struct FontManager {
    int32_t first;
    int32_t last;
    FontSelectFn select;
    FontDrawFn draw_text;
    FontValueFn height;
    FontTextFn text_width;
    FontCharFn char_width;
    FontTextFn text_width_mono;
    FontValueFn spacing;
    FontTextFn text_area;
    FontValueFn cell_width;
};

constexpr int kFontMaxManagers = 10;
constexpr int kFontBuiltinCount = 10;
constexpr int kFontHeaderSize = 20;

int font_load_builtin();
void font_free_builtin();
int font_register_manager(const FontManager* manager);
int font_unregister_manager(int font);
int font_select(int font);
int font_get_current();
// Unregisters every manager and frees the built-in fonts; for a fresh start.
void font_reset();

void font_draw_text(uint8_t* dst, const char* text, int width_limit, int pitch, int colour_flags);
int font_height();
int font_text_width(const char* text);
int font_char_width(int character);
int font_text_width_mono(const char* text);
int font_spacing();
int font_text_area(const char* text);
int font_cell_width();
