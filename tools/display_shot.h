// What the game's window shows, read back from the display and written as a 24-bit BMP; the demo
// tools leave it behind as their picture. Failures are said on stderr under the tool's name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host_video.h"
#include "tools/bmp24.h"
#include "zwk/screen.h"

namespace tools {

inline bool save_display_bmp(const std::string& name, const char* tool)
{
    const int w = screen_get_width();
    const int h = screen_get_height();
    if (w <= 0 || h <= 0) {
        std::fprintf(stderr, "%s: the display could not be read back\n", tool);
        return false;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    if (host_video_capture(pixels.data()) != 0) {
        std::fprintf(stderr, "%s: the display could not be read back\n", tool);
        return false;
    }
    if (!write_bmp24(name, pixels.data(), w, h)) {
        std::fprintf(stderr, "%s: could not write %s\n", tool, name.c_str());
        return false;
    }
    return true;
}

}  // namespace tools
