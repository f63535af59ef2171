// gfxwrite: draws an 8-bit picture from a readable layout and writes it as a ".gfx" (PCX) file.
//   gfxwrite <layout.txt> <out.gfx>
// One statement a line, ';' starts a comment; numbers are decimal. A colour is a palette index
// or "#RRGGBB", the nearest entry of the palette as it stands.
//   include FILE                      statements of another layout (relative to this one)
//   palette game                      the game's own palette, so the picture shows unremapped
//   size W H                          the picture (must come before any drawing; filled with 0)
//   ramp FIRST COUNT R G B R2 G2 B2   palette entries FIRST.. blend from the first colour to the
//                                     second (8-bit components)
//   box X Y W H C                     a filled box
//   vgrad X Y W H C1 C2               a box whose rows blend from colour C1 to C2 top to bottom
//   bevel X Y W H LIGHT DARK          a one-pixel frame: top and left LIGHT, bottom and right DARK
//   text X Y C SCALE TEXT...          the rest of the line in the 5 x 7 glyphs, SCALE pixels a dot
//   dots X Y W H C COUNT SEED         COUNT single pixels scattered over the box
//   face X Y W H C LIGHT DARK T TEXT... a button face: a bevelled box with the rest of the line
//                                     centred in it in colour T
//   line X Y X2 Y2 C                  a one-pixel line
//   glow CX CY RX RY C PERCENT        an elliptic haze: what is drawn inside the ellipse is blended
//                                     toward C, by PERCENT at the centre, fading to nothing at the rim
// Everything drawn is cut at the picture's edges.
#include "tools/game_palette.h"
#include "tools/glyphs5x7.h"
#include "tools/pcxwrite/pcx_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Canvas {
    pcx::Picture picture;
    bool sized = false;
    std::vector<int16_t> nearest_cache;  // by 6-bit components; -1 not looked up yet

    void put(int x, int y, int c)
    {
        if (x >= 0 && y >= 0 && x < picture.width && y < picture.height) {
            picture.pixels[static_cast<size_t>(y) * picture.width + x] = static_cast<uint8_t>(c);
        }
    }
    void box(int x, int y, int w, int h, int c)
    {
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) {
                put(x + i, y + j, c);
            }
        }
    }
};

// The 5 x 7 glyphs of a text from (x, y), each dot scale pixels square, 6 dots a character.
void draw_text(Canvas& canvas, int x, int y, int c, int scale, const std::string& text)
{
    for (char ch : text) {
        const int g = static_cast<unsigned char>(ch) - 32;
        if (g >= 0 && g < 95) {
            for (int col = 0; col < 5; ++col) {
                for (int row = 0; row < 7; ++row) {
                    if ((kGlyphs[g][col] >> row) & 1) {
                        canvas.box(x + col * scale, y + row * scale, scale, scale, c);
                    }
                }
            }
        }
        x += 6 * scale;
    }
}

void draw_bevel(Canvas& canvas, int x, int y, int w, int h, int light, int dark)
{
    canvas.box(x, y, w, 1, light);
    canvas.box(x, y, 1, h, light);
    canvas.box(x, y + h - 1, w, 1, dark);
    canvas.box(x + w - 1, y, 1, h, dark);
}

// The rest of a statement's line without its leading blanks.
std::string rest_of(std::istringstream& words)
{
    std::string text;
    std::getline(words, text);
    const size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? "" : text.substr(start);
}

int nearest(const Canvas& canvas, int r, int g, int b)
{
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* p = &canvas.picture.palette[static_cast<size_t>(i) * 3];
        const long d = (p[0] - r) * (p[0] - r) + (p[1] - g) * (p[1] - g) + (p[2] - b) * (p[2] - b);
        if (best_d < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

// nearest(), remembered by colour for the blends of a glow.
int nearest_cached(Canvas& canvas, int r, int g, int b)
{
    if (canvas.nearest_cache.empty()) {
        canvas.nearest_cache.assign(1 << 18, -1);
    }
    int16_t& slot = canvas.nearest_cache[static_cast<size_t>((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2))];
    if (slot < 0) {
        slot = static_cast<int16_t>(nearest(canvas, r, g, b));
    }
    return slot;
}

void draw_glow(Canvas& canvas, int cx, int cy, int rx, int ry, int c, int percent)
{
    const uint8_t* to = &canvas.picture.palette[static_cast<size_t>(c) * 3];
    for (int y = -ry; y <= ry; ++y) {
        for (int x = -rx; x <= rx; ++x) {
            const int px = cx + x;
            const int py = cy + y;
            if (px < 0 || py < 0 || px >= canvas.picture.width || py >= canvas.picture.height) {
                continue;
            }
            const double d = static_cast<double>(x) * x / (static_cast<double>(rx) * rx) +
                             static_cast<double>(y) * y / (static_cast<double>(ry) * ry);
            if (d >= 1.0) {
                continue;
            }
            const double k = (1.0 - d) * (1.0 - d) * percent / 100.0;
            uint8_t& pixel = canvas.picture.pixels[static_cast<size_t>(py) * canvas.picture.width + px];
            const uint8_t* from = &canvas.picture.palette[static_cast<size_t>(pixel) * 3];
            // An ordered dither spreads the blend over the palette's few dark colours.
            static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
            const int dither = (kBayer[py & 3][px & 3] - 8) * 3;
            int rgb[3];
            for (int i = 0; i < 3; ++i) {
                rgb[i] = std::clamp(static_cast<int>(from[i] + (to[i] - from[i]) * k + 0.5) + dither, 0, 255);
            }
            pixel = static_cast<uint8_t>(nearest_cached(canvas, rgb[0], rgb[1], rgb[2]));
        }
    }
}

bool operand(const Canvas& canvas, const std::string& token, int* out)
{
    if (!token.empty() && token[0] == '#') {
        unsigned rgb = 0;
        if (token.size() != 7 || std::sscanf(token.c_str() + 1, "%6x", &rgb) != 1) {
            return false;
        }
        *out = nearest(canvas, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        return true;
    }
    char* end = nullptr;
    const long v = std::strtol(token.c_str(), &end, 10);
    if (end == token.c_str() || *end != '\0') {
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

bool fail(const std::string& where, const std::string& message)
{
    std::fprintf(stderr, "gfxwrite: %s: %s\n", where.c_str(), message.c_str());
    return false;
}

bool run(const std::string& path, Canvas& canvas, int depth)
{
    if (depth > 8) {
        return fail(path, "includes nested too deep");
    }
    std::ifstream in(path);
    if (!in) {
        return fail(path, "cannot read");
    }
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        const size_t hash = line.find(';');
        const std::string body = line.substr(0, hash);
        std::istringstream words(body);
        std::string word;
        if (!(words >> word)) {
            continue;
        }
        std::vector<int> n;
        // Every operand is a number or a colour; a "#RRGGBB" operand stands for the nearest entry.
        auto numbers = [&](size_t count) {
            n.assign(count, 0);
            for (size_t i = 0; i < count; ++i) {
                std::string token;
                if (!(words >> token) || !operand(canvas, token, &n[i])) {
                    return false;
                }
            }
            return true;
        };
        if (word == "include") {
            std::string name;
            if (!(words >> name) || !run(folder + name, canvas, depth + 1)) {
                return fail(where, "bad include");
            }
            continue;
        }
        if (word == "palette") {
            std::string which;
            if (!(words >> which) || which != "game") {
                return fail(where, "palette game");
            }
            canvas.picture.palette = tools::game_palette();
            canvas.nearest_cache.clear();
            continue;
        }
        if (word == "size") {
            if (!numbers(2) || n[0] < 1 || n[1] < 1 || n[0] > 4096 || n[1] > 4096) {
                return fail(where, "size W H (1..4096)");
            }
            canvas.picture.width = n[0];
            canvas.picture.height = n[1];
            canvas.picture.pixels.assign(static_cast<size_t>(n[0]) * n[1], 0);
            canvas.sized = true;
            continue;
        }
        if (word == "ramp") {
            if (!numbers(8) || n[0] < 0 || n[1] < 1 || n[0] + n[1] > 256) {
                return fail(where, "ramp FIRST COUNT R G B R2 G2 B2");
            }
            for (int i = 0; i < n[1]; ++i) {
                const int k = n[1] > 1 ? i * 255 / (n[1] - 1) : 0;
                for (int c = 0; c < 3; ++c) {
                    const int v = n[2 + c] + (n[5 + c] - n[2 + c]) * k / 255;
                    canvas.picture.palette[static_cast<size_t>(n[0] + i) * 3 + c] = static_cast<uint8_t>(v & 0xFF);
                }
            }
            canvas.nearest_cache.clear();
            continue;
        }
        if (!canvas.sized) {
            return fail(where, "drawing before size");
        }
        if (word == "box") {
            if (!numbers(5)) {
                return fail(where, "box X Y W H C");
            }
            canvas.box(n[0], n[1], n[2], n[3], n[4]);
        } else if (word == "vgrad") {
            if (!numbers(6) || n[3] < 1 || n[4] < 0 || n[4] > 255 || n[5] < 0 || n[5] > 255) {
                return fail(where, "vgrad X Y W H C1 C2");
            }
            const uint8_t* a = &canvas.picture.palette[static_cast<size_t>(n[4]) * 3];
            const uint8_t* b = &canvas.picture.palette[static_cast<size_t>(n[5]) * 3];
            for (int j = 0; j < n[3]; ++j) {
                const int d = n[3] > 1 ? n[3] - 1 : 1;
                int rgb[3];
                for (int c = 0; c < 3; ++c) {
                    rgb[c] = a[c] + (b[c] - a[c]) * j / d;
                }
                canvas.box(n[0], n[1] + j, n[2], 1, nearest(canvas, rgb[0], rgb[1], rgb[2]));
            }
        } else if (word == "bevel") {
            if (!numbers(6)) {
                return fail(where, "bevel X Y W H LIGHT DARK");
            }
            draw_bevel(canvas, n[0], n[1], n[2], n[3], n[4], n[5]);
        } else if (word == "text") {
            if (!numbers(4) || n[3] < 1 || n[3] > 16) {
                return fail(where, "text X Y C SCALE TEXT");
            }
            draw_text(canvas, n[0], n[1], n[2], n[3], rest_of(words));
        } else if (word == "face") {
            if (!numbers(8) || n[2] < 2 || n[3] < 2) {
                return fail(where, "face X Y W H C LIGHT DARK T TEXT");
            }
            canvas.box(n[0], n[1], n[2], n[3], n[4]);
            draw_bevel(canvas, n[0], n[1], n[2], n[3], n[5], n[6]);
            const std::string text = rest_of(words);
            // A text of n characters is 6n - 1 dots wide and 7 high.
            const int width = text.empty() ? 0 : 6 * static_cast<int>(text.size()) - 1;
            draw_text(canvas, n[0] + (n[2] - width) / 2, n[1] + (n[3] - 7) / 2, n[7], 1, text);
        } else if (word == "line") {
            if (!numbers(5)) {
                return fail(where, "line X Y X2 Y2 C");
            }
            const int steps = std::max(std::abs(n[2] - n[0]), std::abs(n[3] - n[1]));
            for (int i = 0; i <= steps; ++i) {
                canvas.put(n[0] + (steps > 0 ? (n[2] - n[0]) * i / steps : 0),
                           n[1] + (steps > 0 ? (n[3] - n[1]) * i / steps : 0), n[4]);
            }
        } else if (word == "glow") {
            if (!numbers(6) || n[2] < 1 || n[3] < 1 || n[4] < 0 || n[4] > 255 || n[5] < 0 || n[5] > 100) {
                return fail(where, "glow CX CY RX RY C PERCENT");
            }
            draw_glow(canvas, n[0], n[1], n[2], n[3], n[4], n[5]);
        } else if (word == "dots") {
            if (!numbers(7) || n[2] < 1 || n[3] < 1) {
                return fail(where, "dots X Y W H C COUNT SEED");
            }
            uint32_t seed = static_cast<uint32_t>(n[6]) * 2654435761u + 1u;
            for (int i = 0; i < n[5]; ++i) {
                seed = seed * 1664525u + 1013904223u;
                const int dx = static_cast<int>((seed >> 8) % static_cast<uint32_t>(n[2]));
                seed = seed * 1664525u + 1013904223u;
                const int dy = static_cast<int>((seed >> 8) % static_cast<uint32_t>(n[3]));
                canvas.put(n[0] + dx, n[1] + dy, n[4]);
            }
        } else {
            return fail(where, "unknown statement '" + word + "'");
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gfxwrite <layout.txt> <out.gfx>\n");
        return 2;
    }
    Canvas canvas;
    canvas.picture.palette.assign(768, 0);
    if (!run(argv[1], canvas, 0)) {
        return 1;
    }
    if (!canvas.sized) {
        std::fprintf(stderr, "gfxwrite: %s: no size given\n", argv[1]);
        return 1;
    }
    const std::string bytes = pcx::encode(canvas.picture);
    std::FILE* f = std::fopen(argv[2], "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "gfxwrite: cannot write %s\n", argv[2]);
        return 1;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "gfxwrite: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
