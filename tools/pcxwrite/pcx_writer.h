// Encodes 8-bit pictures as PCX files (run-length rows, 256-colour palette at the end for
// version 5). Shared by the pcxwrite tool and the tests that need picture fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pcx {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;   // width x height, top row first
    std::vector<uint8_t> palette;  // 768 bytes: red, green, blue
    int version = 5;
    int bytesPerLine = 0;  // 0: the width rounded up to an even number
};

inline void putLe16(std::string& out, int v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline std::string encode(const Picture& p)
{
    const int perLine = p.bytesPerLine != 0 ? p.bytesPerLine : (p.width + 1) & ~1;
    std::string out;
    out.push_back(10);  // manufacturer
    out.push_back(static_cast<char>(p.version));
    out.push_back(1);  // run-length encoding
    out.push_back(8);  // bits per pixel
    putLe16(out, 0);
    putLe16(out, 0);
    putLe16(out, p.width - 1);
    putLe16(out, p.height - 1);
    putLe16(out, 72);
    putLe16(out, 72);
    out.append(48, '\0');
    out.push_back(0);
    out.push_back(1);  // one plane
    putLe16(out, perLine);
    putLe16(out, 1);
    putLe16(out, 0);
    putLe16(out, 0);
    out.append(54, '\0');
    for (int y = 0; y < p.height; ++y) {
        std::vector<uint8_t> line(static_cast<size_t>(perLine), 0);
        for (int x = 0; x < p.width && x < perLine; ++x) {
            line[static_cast<size_t>(x)] = p.pixels[static_cast<size_t>(y * p.width + x)];
        }
        size_t x = 0;
        while (x < line.size()) {
            size_t run = 1;
            while (x + run < line.size() && run < 63 && line[x + run] == line[x]) {
                ++run;
            }
            if (run > 1 || (line[x] & 0xC0) == 0xC0) {
                out.push_back(static_cast<char>(0xC0 | run));
            }
            out.push_back(static_cast<char>(line[x]));
            x += run;
        }
    }
    if (p.version == 5) {
        out.push_back(12);
        for (size_t i = 0; i < 768; ++i) {
            out.push_back(static_cast<char>(i < p.palette.size() ? p.palette[i] : 0));
        }
    }
    return out;
}

}  // namespace pcx
