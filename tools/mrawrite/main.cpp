// mrawrite OUT.mra (PICTURE.pgm... | --scene monitor): the run-coded alpha file of a movie sprite
// from 8-bit alpha pictures (binary PGM, one a frame, all of one size: 0 background, 255 movie),
// or the demo monitor's mask for each of its frames.
#include "tools/mvescenes.h"
#include "tools/write_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool readPgm(const char* path, int* width, int* height, std::vector<uint8_t>* pixels)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> *width >> *height >> maxValue) || magic != "P5" || maxValue != 255 || *width <= 0 ||
        *height <= 0 || *width > 4096 || *height > 4096) {
        return false;
    }
    in.get();
    pixels->assign(static_cast<size_t>(*width) * *height, 0);
    in.read(reinterpret_cast<char*>(pixels->data()), static_cast<std::streamsize>(pixels->size()));
    return static_cast<size_t>(in.gcount()) == pixels->size();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mrawrite OUT.mra PICTURE.pgm... | --scene monitor\n");
        return 2;
    }
    std::vector<uint8_t> out;
    if (std::strcmp(argv[2], "--scene") == 0 && argc == 4) {
        out = mvew::sceneAlpha(argv[3]);
    } else {
        std::vector<std::vector<uint8_t>> frames;
        int width = 0;
        int height = 0;
        for (int i = 2; i < argc; ++i) {
            int w = 0;
            int h = 0;
            std::vector<uint8_t> a;
            if (!readPgm(argv[i], &w, &h, &a) || (i > 2 && (w != width || h != height))) {
                std::fprintf(stderr, "mrawrite: %s is not an 8-bit picture of the first one's size\n", argv[i]);
                return 1;
            }
            width = w;
            height = h;
            frames.push_back(std::move(a));
        }
        out = mvew::alphaFile(width, height, frames);
    }
    if (!tools::write_file(argv[1], out)) {
        std::fprintf(stderr, "mrawrite: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
