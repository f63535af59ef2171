// Widgets drawn into platform windows: text areas (one-line boxes that can be reprinted), the one
// live text entry, click-to-edit fields and up to 32 value displays printed every frame. They
// hold the platform window's id, so a deleted managed window drops its widgets. Ids of areas and
// fields are index + 1; calls with an id that names nothing return 0.
#pragma once

// Text areas.
int win_text_area_create(int window, int x, int y, int width, int font, int align, int flags, int background);
// In the current managed window; -1 when none is current.
int windowTextAreaCreate(int x, int y, int width, int font, int align, int flags, int background);
int win_text_area_print(int id, const char* text);
int win_text_area_print_len(int id, const char* text, int length);
int windowTextAreaPrint(int id, const char* text);
int win_text_area_show(int id);
int win_text_area_free(int id);
int win_text_area_restyle(int id, int font, int align, int flags, int background);
int windowTextAreaShow(int id);
int windowTextAreaFree(int id);
int windowTextAreaRestyle(int id, int font, int align, int flags, int background);

// The live text entry: edits the caller's buffer (at least maximum + 1 bytes) in a text area;
// with readsKeyboard it takes its keys from the keyboard itself each frame.
using TextEntryKeyFn = void (*)();
void win_text_entry_start(int area, char* buffer, int maximum, TextEntryKeyFn keyCallback, int readsKeyboard);
void win_text_entry_key(int code);
void win_text_entry_refresh();
void win_text_entry_end();
int win_text_entry_active();
// The caret's index in the text.
int win_text_entry_caret();

// Click-to-edit fields: a release over the area edits it in a modal loop until Enter or Escape.
using TextFieldDoneFn = void (*)(char* buffer, int value);
using TextFieldTickFn = void (*)();
int win_text_field_create(int area, char* buffer, int maximum, TextFieldTickFn tick);
int win_text_field_edit_id(int id);
int win_text_field_set_done(int id, TextFieldDoneFn done, int value);
int win_text_field_drop(int id);
int win_text_field_drop_window(int window);
int windowTextFieldCreate(int x, int y, int width, int font, int align, int flags, int background, char* buffer,
                          int maximum, TextFieldTickFn tick);
// -1 drops every field of the current managed window.
int windowTextFieldDrop(int id);
int windowTextFieldSetDone(int id, TextFieldDoneFn done, int value);

// Value displays. Kind: input type in the low byte (1 int32, 2 float32, 4 signed 16.16, 8 text,
// 16 none), output in the next (0x100 integer, 0x200 real, 0x400 percentage, 0x800 drawn by the
// draw function). The slot 0..31, or -1 when all are used.
using ValueDrawFn = void (*)(void* value);
int win_register_value(int window, int x, int y, ValueDrawFn draw, ValueDrawFn refresh, void* value, int kind,
                       int flags);
int win_unregister_value(int slot);
int win_unregister_window(int window);
void win_register_update(int slot);
// Prints every value display; the region step calls it each frame.
void win_register_draw_all();
// Calls the refresh function of every drawn display; the shell calls it each frame.
void win_register_refresh_all();

// Prints a text horizontally centred in a platform window.
int win_print_centred(int window, const char* text, int y, int flags);

// Every field (its done callback runs), text area and value display of the window goes.
void win_widgets_drop_window(int window);
// No displays, areas, fields or status bar; for start-up and tests.
void win_widgets_reset();
