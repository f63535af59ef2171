// xplwrite: writes the frame pictures of an explosion for the demo data: per frame a 24-bit BMP
// colour picture and an 8-bit PCX alpha picture, a fireball that grows and fades.
//
//   xplwrite OUT_DIR NAME FRAMES SIZE R G B
//
// Frame n (from 1) goes to OUT_DIR/NAMEnn.bmp and OUT_DIR/NAMEnn.pcx; the colour runs from white
// in the core to R G B at the rim.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/pcxwrite/pcx_writer.h"

namespace {

void putLe(std::string& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// Rows bottom up, pixels blue, green, red, rows packed.
std::string bmp(int side, const std::vector<uint8_t>& rgb)
{
    const auto size = static_cast<uint32_t>(side * side * 3);
    std::string out = "BM";
    putLe(out, 54 + size, 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, static_cast<uint32_t>(side), 4);
    putLe(out, static_cast<uint32_t>(side), 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    putLe(out, 0, 4);
    putLe(out, size, 4);
    out.append(16, '\0');
    for (int y = side - 1; y >= 0; --y) {
        for (int x = 0; x < side; ++x) {
            const size_t at = static_cast<size_t>((y * side + x) * 3);
            out.push_back(static_cast<char>(rgb[at + 2]));
            out.push_back(static_cast<char>(rgb[at + 1]));
            out.push_back(static_cast<char>(rgb[at]));
        }
    }
    return out;
}

bool save(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::cerr << "xplwrite: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::cerr << "usage: xplwrite OUT_DIR NAME FRAMES SIZE R G B\n";
        return 2;
    }
    const std::string dir = argv[1];
    const std::string name = argv[2];
    const int frames = std::atoi(argv[3]);
    const int side = std::atoi(argv[4]);
    int rim[3];
    for (int i = 0; i < 3; ++i) {
        rim[i] = std::clamp(std::atoi(argv[5 + i]), 0, 255);
    }
    if (frames < 1 || frames > 99 || side < 4 || side > 1024) {
        std::cerr << "xplwrite: 1 to 99 frames of 4 to 1024 pixels\n";
        return 1;
    }
    const float centre = static_cast<float>(side - 1) / 2.0f;
    for (int n = 1; n <= frames; ++n) {
        const float t = static_cast<float>(n - 1) / static_cast<float>(frames);
        const float radius = static_cast<float>(side) / 2.0f * (0.35f + 0.65f * t);
        const float fade = 1.0f - t * t;
        std::vector<uint8_t> rgb(static_cast<size_t>(side * side * 3));
        pcx::Picture alpha;
        alpha.width = side;
        alpha.height = side;
        alpha.pixels.assign(static_cast<size_t>(side * side), 0);
        alpha.palette.resize(768);
        for (int i = 0; i < 768; ++i) {
            alpha.palette[static_cast<size_t>(i)] = static_cast<uint8_t>(i / 3);
        }
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const float d = std::hypot(static_cast<float>(x) - centre, static_cast<float>(y) - centre) / radius;
                // A little ripple keeps the ball from looking like a plain disc.
                const float ripple = 0.08f * std::sin(static_cast<float>(x * 3 + y * 5 + n * 7));
                const float heat = std::clamp(1.0f - d + ripple, 0.0f, 1.0f);
                const size_t at = static_cast<size_t>(y * side + x);
                for (int c = 0; c < 3; ++c) {
                    const float core = heat * heat;
                    rgb[at * 3 + static_cast<size_t>(c)] = static_cast<uint8_t>(
                        std::clamp(static_cast<float>(rim[c]) * (1.0f - core) + 255.0f * core, 0.0f, 255.0f));
                }
                alpha.pixels[at] = static_cast<uint8_t>(std::clamp(heat * fade * 255.0f, 0.0f, 255.0f));
            }
        }
        char number[12];
        std::snprintf(number, sizeof number, "%02d", n);
        if (!save(dir + "/" + name + number + ".bmp", bmp(side, rgb)) ||
            !save(dir + "/" + name + number + ".pcx", pcx::encode(alpha))) {
            return 1;
        }
    }
    return 0;
}
