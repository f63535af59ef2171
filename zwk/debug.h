// Debug output: one replaceable output function through which all diagnostic text passes, with
// the library's own targets (the 80x25 mono text screen kept in memory, a log file, standard
// output) and the choice of a target from DEBUGACTIVE.
#pragma once

#include <cstdint>

using DebugOutputFn = int (*)(const char* text);

int debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
int debug_write(const char* text);
void debug_set_output(DebugOutputFn output);
DebugOutputFn debug_get_output();
void debug_use_mono();
void debug_use_log(const char* file_name, const char* mode);
void debug_use_screen();
void debug_from_environment();
int debug_clear_screen();
int debug_mono_output(const char* text);
int debug_log_output(const char* text);
int debug_screen_output(const char* text);
void debug_mono_putc(int c);
void debug_close_log();

// The mono and colour text screens have no adapter memory here: they are cell arrays of
// 25 rows x 80 cells {character, attribute}, readable and dumpable to a text file.
constexpr int kDebugScreenRows = 25;
constexpr int kDebugScreenCols = 80;
const uint8_t* debug_mono_cells();
const uint8_t* debug_colour_cells();
void debug_mono_cursor(int* column, int* row);
int debug_dump_mono(const char* file_name);
// Writes the mono cells to the file (as debug_dump_mono) when the process exits; the name is kept
// as given, so a relative one is taken from the folder current at exit. A later call replaces the
// name, a null or empty one cancels. 0, or -1 for a name longer than the 511 characters kept.
int debug_dump_mono_at_exit(const char* file_name);
