#include "tests/support/ui_screen.h"

#include "game/ui/window.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"
#include "zwk/db.h"
#include "zwk/font.h"
#include "zwk/mouse.h"
#include "zwk/screen.h"
#include "zwk/win.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace testui {

namespace {

std::filesystem::path g_previous;

void write_block_font(const std::filesystem::path& path)
{
    std::vector<uint8_t> data;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    put32(128);
    put32(kGlyphHeight);
    put32(kSpacing);
    put32(0);
    put32(0);
    for (uint32_t i = 0; i < 128; ++i) {
        put32(kGlyphWidth);
        put32(i * kGlyphHeight);
    }
    for (int i = 0; i < 128 * kGlyphHeight; ++i) {
        data.push_back(0xF8);
    }
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
}

} // namespace

bool start(const std::string& name)
{
    const char* tmp = std::getenv("VH_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "ui" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    g_previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    write_block_font(dir / "font0.fon");
    std::vector<uint8_t> grey(768);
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

} // namespace testui
