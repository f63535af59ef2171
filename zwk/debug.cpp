/*
 * Routes formatted or ready-made text to the one function held in g_output; while none is set,
 * printing returns -1. The built-in targets check that they are the current one before writing, so
 * calling one directly while another is installed has no effect. The mono target interprets
 * control characters and moves a cursor over an in-memory cell array, which can be dumped to a
 * file on demand or at exit. Switching targets closes the log, so logging again afterwards means
 * opening the file by name once more.
 */
#include "zwk/debug.h"

#include "zwk/memory.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kAttribute = 7;

DebugOutputFn g_output = nullptr;
FILE* g_log = nullptr;
int g_column = 0;
int g_row = 0;
uint8_t g_mono[kDebugScreenRows * kDebugScreenCols * 2];
uint8_t g_colour[kDebugScreenRows * kDebugScreenCols * 2];
bool g_close_registered = false;
char g_exit_dump[512] = {};
bool g_exit_dump_registered = false;

void clear_cells(uint8_t* cells)
{
    for (int i = 0; i < kDebugScreenRows * kDebugScreenCols; ++i) {
        cells[i * 2] = ' ';
        cells[i * 2 + 1] = kAttribute;
    }
}

void put_cell(int row, int column, uint8_t c)
{
    // Cells take two bytes each, row after row: row 2, column 5 starts at (2 * 80 + 5) * 2 = 330.
    // Nothing is checked here, so callers must keep row within 0..24 and column within 0..79.
    uint8_t* cell = &g_mono[(row * kDebugScreenCols + column) * 2];
    cell[0] = c;
    cell[1] = kAttribute;
}

void new_line()
{
    g_column = 0;
    ++g_row;
    if (g_row > kDebugScreenRows - 1) {
        g_row = kDebugScreenRows - 1;
        // Scrolls by moving rows 1 to 24 up by one, 24 * 80 * 2 = 3840 bytes. Source and
        // destination overlap, hence memmove; the bottom row is then blanked or it would show
        // twice.
        std::memmove(g_mono, g_mono + kDebugScreenCols * 2, (kDebugScreenRows - 1) * kDebugScreenCols * 2);
        for (int c = 0; c < kDebugScreenCols; ++c) {
            put_cell(kDebugScreenRows - 1, c, ' ');
        }
    }
}

// Every target change closes the log first; installing the current target again does nothing.
bool install(DebugOutputFn output)
{
    if (g_output == output && output != nullptr) {
        return false;
    }
    debug_close_log();
    g_output = output;
    return true;
}

void open_log(const char* file_name, const char* mode)
{
    debug_close_log();
    g_log = std::fopen(file_name, mode[0] == 'w' ? "w" : "a");
    // An exit handler cannot be withdrawn, so it is registered once however many logs are opened;
    // debug_close_log copes with none being open.
    if (!g_close_registered) {
        std::atexit(debug_close_log);
        g_close_registered = true;
    }
    // Set even if the file could not be opened; debug_log_output then returns -1 for each text.
    g_output = debug_log_output;
}

struct ScreensInit {
    // Fills the cells during static initialisation, so a dump made before any output shows spaces
    // instead of zero bytes.
    ScreensInit()
    {
        clear_cells(g_mono);
        clear_cells(g_colour);
    }
} g_screens_init;

}  // namespace

int debug_print(const char* format, ...)
{
    if (g_output == nullptr) {
        return -1;
    }
    char buffer[256];
    va_list args;
    va_start(args, format);
    // Cuts the formatted text to 255 characters; debug_write passes its text on whole.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return g_output(buffer);
}

int debug_write(const char* text)
{
    if (g_output == nullptr) {
        return -1;
    }
    return g_output(text);
}

void debug_set_output(DebugOutputFn output)
{
    install(output);
}

DebugOutputFn debug_get_output()
{
    return g_output;
}

void debug_use_mono()
{
    // Resets cells and cursor only on a real switch, so asking for mono while it is active keeps
    // the text already there.
    if (install(debug_mono_output)) {
        clear_cells(g_mono);
        g_column = 0;
        g_row = 0;
    }
}

void debug_use_log(const char* file_name, const char* mode)
{
    // A mode must begin with wt or at; otherwise the current target and its log stay untouched.
    if (mode == nullptr || (mode[0] != 'w' && mode[0] != 'a') || mode[1] != 't') {
        return;
    }
    open_log(file_name, mode);
}

void debug_use_screen()
{
    install(debug_screen_output);
}

void debug_from_environment()
{
    const char* value = std::getenv("DEBUGACTIVE");
    if (value == nullptr) {
        return;
    }
    const size_t length = std::strlen(value);
    char* copy = static_cast<char*>(mem_malloc(length + 1));
    if (copy == nullptr) {
        return;
    }
    // Includes the terminator, and lower-cases the value so that LOG and Log both select the log.
    for (size_t i = 0; i <= length; ++i) {
        copy[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(value[i])));
    }
    if (std::strcmp(copy, "mono") == 0) {
        debug_use_mono();
    } else if (std::strcmp(copy, "log") == 0) {
        open_log("debug.log", "wt");
    } else if (std::strcmp(copy, "screen") == 0) {
        debug_use_screen();
    } else if (std::strcmp(copy, "zwk") == 0) {
        // The window system's debug window joins here once it exists; until then the
        // request changes nothing.
    }
    mem_free(copy);
}

int debug_clear_screen()
{
    if (g_output == debug_mono_output) {
        clear_cells(g_mono);
    } else if (g_output == debug_screen_output) {
        clear_cells(g_colour);
    } else {
        return 0;
    }
    g_column = 0;
    g_row = 0;
    return 0;
}

int debug_mono_output(const char* text)
{
    if (g_output != debug_mono_output) {
        return 0;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        debug_mono_putc(static_cast<unsigned char>(*p));
    }
    return 0;
}

int debug_log_output(const char* text)
{
    if (g_output != debug_log_output) {
        return 0;
    }
    if (g_log == nullptr) {
        return -1;
    }
    if (std::fputs(text, g_log) < 0) {
        return -1;
    }
    // Flushed after each text so that lines written before a crash are not lost in the stdio
    // buffer.
    if (std::fflush(g_log) != 0) {
        return -1;
    }
    return 0;
}

int debug_screen_output(const char* text)
{
    if (g_output != debug_screen_output) {
        return 0;
    }
    std::fputs(text, stdout);
    return 0;
}

void debug_mono_putc(int c)
{
    switch (c) {
    case 7:
        std::fputc(7, stdout);
        return;
    case 8:
        // Backspace stops at the left edge and does not return to the previous row.
        if (g_column > 0) {
            --g_column;
            put_cell(g_row, g_column, ' ');
        }
        return;
    case 9:
        // Writes at least one space, then continues until the cursor is at column 1, 5, 9 and so
        // on: from column 2 it moves to 5, from 5 to 9.
        debug_mono_putc(' ');
        while ((g_column - 1) % 4 != 0) {
            debug_mono_putc(' ');
        }
        return;
    case 10:
        new_line();
        return;
    case 13:
        g_column = 0;
        return;
    default:
        put_cell(g_row, g_column, static_cast<uint8_t>(c));
        ++g_column;
        // Wraps as soon as the last column is filled, which keeps g_column valid for put_cell.
        // Exactly 80 characters followed by a line feed therefore leave an empty row.
        if (g_column >= kDebugScreenCols) {
            new_line();
        }
        return;
    }
}

void debug_close_log()
{
    if (g_log != nullptr) {
        std::fclose(g_log);
        g_log = nullptr;
    }
}

const uint8_t* debug_mono_cells()
{
    return g_mono;
}

const uint8_t* debug_colour_cells()
{
    return g_colour;
}

void debug_mono_cursor(int* column, int* row)
{
    *column = g_column;
    *row = g_row;
}

int debug_dump_mono(const char* file_name)
{
    FILE* file = std::fopen(file_name, "w");
    if (file == nullptr) {
        return -1;
    }
    for (int r = 0; r < kDebugScreenRows; ++r) {
        char line[kDebugScreenCols + 2];
        for (int c = 0; c < kDebugScreenCols; ++c) {
            line[c] = static_cast<char>(g_mono[(r * kDebugScreenCols + c) * 2]);
        }
        line[kDebugScreenCols] = '\n';
        line[kDebugScreenCols + 1] = '\0';
        std::fputs(line, file);
    }
    return std::fclose(file) == 0 ? 0 : -1;
}

namespace {

void dump_mono_now()
{
    // An empty name marks a cancelled dump, since the handler itself stays registered.
    if (g_exit_dump[0] != '\0') {
        debug_dump_mono(g_exit_dump);
    }
}

}  // namespace

int debug_dump_mono_at_exit(const char* file_name)
{
    // Checked before the buffer is touched, so a refused name leaves the earlier request in force.
    if (file_name != nullptr && std::strlen(file_name) >= sizeof g_exit_dump) {
        return -1;
    }
    std::snprintf(g_exit_dump, sizeof g_exit_dump, "%s", file_name != nullptr ? file_name : "");
    if (!g_exit_dump_registered) {
        std::atexit(dump_mono_now);
        g_exit_dump_registered = true;
    }
    return 0;
}
