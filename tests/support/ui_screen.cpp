/*
 * Starts and tears down the window system around a test, and supplies pictures and pixel reads for
 * checking what was drawn. start makes a scratch folder current and remembers the previous one,
 * which stop restores, so the two go in pairs. Relative file names, such as those given to
 * writePcx, land in the scratch folder between the two calls.
 */
#include "tests/support/ui_screen.h"

#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/font.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"
#include "tests/support/block_font.h"
#include "tools/pcxwrite/pcx_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testui {

// The header repeats the block font's sizes as its own constants; this stops the build if the two
// drift apart.
static_assert(kGlyphWidth == testfont::kBlockWidth && kGlyphHeight == testfont::kBlockHeight &&
              kSpacing == testfont::kBlockSpacing);

namespace {

std::filesystem::path g_previous;

}  // namespace

bool start(const std::string& name)
{
    const char* tmp = std::getenv("VH_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "ui" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    g_previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    testfont::writeBlockFont((dir / "font0.fon").string());
    std::vector<uint8_t> grey(768);
    // Each grey fills three palette bytes: bytes 30, 31 and 32 give entry 10 the value 10, up to
    // byte 767 for 255.
    for (int i = 0; i < 768; ++i) {
        grey[i] = static_cast<uint8_t>(i / 3);
    }
    color_reset();
    windowResetLayer();
    windowResetText();
    win_set_title("ui test");
    if (win_system_init(screen_start_640x480, 0) != 0) {
        return false;
    }
    return color_build_table_from_palette(grey.data(), nullptr) == 0;
}

void stop()
{
    windowResetLayer();
    windowResetText();
    win_system_exit();
    font_reset();
    color_reset();
    mouse_reset();
    db_shutdown();
    std::filesystem::current_path(g_previous);
}

bool writePcx(const std::string& name, int width, int height, const std::vector<uint8_t>& pixels)
{
    pcx::Picture p;
    p.width = width;
    p.height = height;
    p.pixels = pixels;
    for (int i = 0; i < 768; ++i) {
        p.palette.push_back(static_cast<uint8_t>(i / 3));
    }
    const std::string data = pcx::encode(p);
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose is evaluated first so that the file is closed even after a short write, and a failed
    // flush counts as a failure.
    return std::fclose(f) == 0 && written;
}

int pixel(int x, int y)
{
    const WinWindow* w = win_find_window(windowGetCurrentId());
    return w->buffer[y * w->width + x];
}

const char* gfxAsPcx(const char* name)
{
    static std::string path;
    path = name != nullptr ? name : "";
    for (char& c : path) {
        c = c == '\\' ? '/' : c;
    }
    // For example ui\main.gfx becomes ui/main.pcx. The match is case-sensitive, and a name without
    // .gfx only has its slashes turned.
    const size_t dot = path.rfind(".gfx");
    if (dot != std::string::npos) {
        path.replace(dot, 4, ".pcx");
    }
    return path.c_str();
}

}  // namespace testui
