// pcxwrite: writes a PCX picture for textures and screen art of the demo data.
//
//   pcxwrite OUT.pcx WIDTH HEIGHT PATTERN [R G B]
//
// PATTERN is one of:
//   solid     every pixel in the colour
//   checker   8 x 8 squares of the colour and its half
//   gradient  the colour fading to black from top to bottom
//   panels    hull plating: the colour with darker seams every 16 pixels and a few lit windows
//   alpha     a grey ramp from black (left) to white (right), for alpha maps
//   streak    the alpha ramp ending white one column early, its last column black: a beam's
//             alpha map, whose clear tail a filtered, wrapped-round sample does not make opaque
//   cloud     soft wisps of gas with clear gaps between them, wrapping round at every edge so
//             that a repeated or wrapped-round map shows no seam (in white: the cloud's alpha
//             map; the same size in a colour: its colour map, dense where the alpha is)
// and, for HUD pictures whose index 0 is transparent and whose other indices pass through a
// colour ramp:
//   frame     a one-pixel border, transparent inside
//   corners   the border's two lower corners only, each arm 4 pixels long: HUD panel marks
//             that leave the top edge, where a panel's text may sit, clear
//   disc      a filled disc
//   ring      a circle two pixels thick
//   hull      a ship seen from above, bow up, in the ring's square: a pointed hull between two
//             engine nacelles, its edge bright and its inside dimmer (the damage displays' outline)
//   reticle   corner brackets and a centre cross with a gap
//   noise     speckles of random brightness over half the pixels
//   pointerD  a small arrowhead near the edge pointing D degrees anticlockwise from the right
//             (pointer95: up and a little left), for the HUD's direction frames
//   arrow     an arrow from the top left corner, its point the picture's corner
//   query     the arrow with a question mark beside it
// The palette holds 256 shades of the colour (index 0 black); "panels" adds yellow at 255.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/pcxwrite/pcx_writer.h"

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 8) {
        std::cerr << "usage: pcxwrite OUT.pcx WIDTH HEIGHT "
                     "solid|checker|gradient|panels|alpha|streak|cloud|frame|corners|disc|ring|hull|reticle|noise|pointerD|arrow|query [R G B]\n";
        return 2;
    }
    pcx::Picture p;
    p.width = std::atoi(argv[2]);
    p.height = std::atoi(argv[3]);
    const std::string pattern = argv[4];
    int rgb[3] = {200, 200, 200};
    if (argc == 8) {
        for (int i = 0; i < 3; ++i) {
            rgb[i] = std::atoi(argv[5 + i]) & 255;
        }
    }
    if (p.width <= 0 || p.height <= 0 || p.width > 4096 || p.height > 4096) {
        std::cerr << "pcxwrite: width and height must be 1 to 4096\n";
        return 1;
    }
    p.palette.resize(768);
    const bool grey = pattern == "alpha" || pattern == "streak";
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            p.palette[static_cast<size_t>(3 * i + c)] = static_cast<uint8_t>(grey ? i : rgb[c] * i / 255);
        }
    }
    p.pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    const double cx = (p.width - 1) / 2.0;
    const double cy = (p.height - 1) / 2.0;
    const double radius = (p.width < p.height ? p.width : p.height) / 2.0 - 0.5;
    const bool pointer = pattern.rfind("pointer", 0) == 0 && pattern.size() > 7;
    const double heading = pointer ? std::atof(pattern.c_str() + 7) * 3.14159265358979 / 180.0 : 0.0;
    uint32_t seed = static_cast<uint32_t>(p.width * 7919 + p.height);
    // The hull pattern's shape, in fractions of the square in the middle of the picture (where the
    // ring is drawn): across from the centre line, along from the bow. It keeps a margin at the
    // sides, where the HUD prints the shields' figures.
    const auto in_hull = [&p](int x, int y) {
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) {
            return false;
        }
        const double side = p.width < p.height ? p.width : p.height;
        const double across = std::abs((x + 0.5 - p.width / 2.0) / side);
        const double along = (y + 0.5 - (p.height - side) / 2.0) / side;
        if (along < 0.0 || along > 1.0) {
            return false;
        }
        double half = 0.16;
        if (along < 0.35) {
            half = 0.16 * along / 0.35;
        } else if (along > 0.85) {
            half = 0.16 * (1.0 - 0.5 * (along - 0.85) / 0.15);
        }
        const bool body = across <= half;
        const bool nacelle = along >= 0.5 && along <= 0.95 && across >= 0.27 && across <= 0.39;
        const bool pylon = along >= 0.62 && along <= 0.68 && across <= 0.27;
        return body || nacelle || pylon;
    };
    // Value noise for "cloud": four octaves over lattices that divide the picture, so the field
    // wraps round at the edges; the lattice values come from a hash of the picture's size.
    const auto lattice = [&p](int octave, int i, int j) {
        uint32_t h = static_cast<uint32_t>(p.width) * 73856093u ^ static_cast<uint32_t>(p.height) * 19349663u ^
                     static_cast<uint32_t>(octave) * 83492791u;
        h ^= static_cast<uint32_t>(i) * 2654435761u;
        h = (h ^ (h >> 15)) * 2246822519u;
        h ^= static_cast<uint32_t>(j) * 3266489917u;
        h = (h ^ (h >> 13)) * 668265263u;
        h ^= h >> 16;
        return static_cast<double>(h & 0xFFFF) / 65535.0;
    };
    const auto cloud = [&p, &lattice](int x, int y) {
        double sum = 0.0;
        double weight = 0.0;
        double amplitude = 1.0;
        for (int octave = 0; octave < 4; ++octave) {
            const int cellsX = 4 << octave;
            const int cellsY = std::max(1, (4 << octave) * p.height / p.width);
            const double fx = (x + 0.5) * cellsX / p.width;
            const double fy = (y + 0.5) * cellsY / p.height;
            const int i = static_cast<int>(fx);
            const int j = static_cast<int>(fy);
            double tx = fx - i;
            double ty = fy - j;
            tx = tx * tx * (3.0 - 2.0 * tx);
            ty = ty * ty * (3.0 - 2.0 * ty);
            const int i1 = (i + 1) % cellsX;
            const int j1 = (j + 1) % cellsY;
            const double top = lattice(octave, i, j) * (1.0 - tx) + lattice(octave, i1, j) * tx;
            const double bottom = lattice(octave, i, j1) * (1.0 - tx) + lattice(octave, i1, j1) * tx;
            sum += amplitude * (top * (1.0 - ty) + bottom * ty);
            weight += amplitude;
            amplitude *= 0.5;
        }
        // Thin gas below the middle of the range is clear; above it thickens smoothly.
        const double f = std::clamp((sum / weight - 0.42) / 0.4, 0.0, 1.0);
        return static_cast<int>(255.0 * f * f * (3.0 - 2.0 * f));
    };
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            int v = 255;
            const double dx = x - cx;
            const double dy = y - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (pattern == "frame") {
                v = (x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1) ? 255 : 0;
            } else if (pattern == "corners") {
                const int ax = std::min(x, p.width - 1 - x);
                const int ay = p.height - 1 - y;
                v = (ax == 0 && ay < 4) || (ay == 0 && ax < 4) ? 255 : 0;
            } else if (pattern == "disc") {
                v = d <= radius ? 255 - static_cast<int>(96.0 * d / (radius > 0 ? radius : 1)) : 0;
            } else if (pattern == "ring") {
                v = d <= radius && d > radius - 2.0 ? 255 : 0;
            } else if (pattern == "hull") {
                const bool edge = !in_hull(x - 1, y) || !in_hull(x + 1, y) || !in_hull(x, y - 1) || !in_hull(x, y + 1);
                v = in_hull(x, y) ? (edge ? 255 : 150) : 0;
            } else if (pattern == "reticle") {
                const int ax = x < p.width - 1 - x ? x : p.width - 1 - x;   // from the nearer side
                const int ay = y < p.height - 1 - y ? y : p.height - 1 - y;
                const bool bracket = (ax == 0 && ay < p.height / 5) || (ay == 0 && ax < p.width / 5);
                const bool cross = (std::abs(dx) < 0.6 || std::abs(dy) < 0.6) && d > radius / 4 && d < radius / 2;
                v = bracket || cross ? 255 : 0;
            } else if (pointer) {
                // Along and across the heading, screen y pointing down.
                const double along = dx * std::cos(heading) - dy * std::sin(heading);
                const double across = dx * std::sin(heading) + dy * std::cos(heading);
                const double tip = radius - 1.0;
                const double base = radius * 0.6;
                v = along >= base && along <= tip && std::abs(across) <= (tip - along) * 0.7 + 0.5 ? 255 : 0;
            } else if (pattern == "arrow" || pattern == "query") {
                // The arrow fills the left half: its head a triangle from the corner, its shaft
                // down the diagonal; the question mark is drawn after the loop.
                const bool head = x + y < p.height / 2 && x < p.width / 2;
                const bool shaft = std::abs(x - y) <= 1 && x < p.width / 2 && y < p.height * 3 / 4;
                v = head || shaft ? 255 : 0;
            } else if (pattern == "noise") {
                seed = seed * 1103515245u + 12345u;
                v = ((seed >> 16) & 1) != 0 ? static_cast<int>(1 + (seed >> 20) % 255) : 0;
            } else if (pattern == "checker") {
                v = ((x / 8 + y / 8) & 1) != 0 ? 255 : 128;
            } else if (pattern == "gradient") {
                v = 255 - 255 * y / (p.height > 1 ? p.height - 1 : 1);
            } else if (pattern == "panels") {
                v = (x % 16 == 0 || y % 16 == 0) ? 140 : 230 - ((x / 16 + y / 16) % 3) * 20;
                if (y % 16 == 8 && x % 8 == 4 && ((x / 8 + y / 16) % 5) == 0) {
                    v = 255;
                }
            } else if (pattern == "alpha") {
                v = 255 * x / (p.width > 1 ? p.width - 1 : 1);
            } else if (pattern == "streak") {
                v = x + 1 < p.width ? 255 * x / (p.width > 2 ? p.width - 2 : 1) : 0;
            } else if (pattern == "cloud") {
                v = cloud(x, y);
            } else if (pattern != "solid") {
                std::cerr << "pcxwrite: unknown pattern " << pattern << "\n";
                return 1;
            }
            p.pixels[static_cast<size_t>(y * p.width + x)] = static_cast<uint8_t>(v);
        }
    }
    if (pattern == "query") {
        // A 5 x 7 question mark in the right half, two pixels to a dot where it fits.
        static const char* const kMark[7] = {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."};
        const int scale = p.width >= 24 ? 2 : 1;
        const int left = p.width - 5 * scale - 1;
        const int top = p.height - 7 * scale - 1;
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                for (int s = 0; s < scale * scale; ++s) {
                    const int x = left + col * scale + s % scale;
                    const int y = top + row * scale + s / scale;
                    if (kMark[row][col] == '#' && x >= 0 && y >= 0) {
                        p.pixels[static_cast<size_t>(y * p.width + x)] = 230;
                    }
                }
            }
        }
    }
    if (pattern == "panels") {
        p.palette[765] = 255;
        p.palette[766] = 230;
        p.palette[767] = 90;
    }
    const std::string out = pcx::encode(p);
    std::ofstream file(argv[1], std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::cerr << "pcxwrite: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
