// intasm: assembles a readable script source into a compiled ".int" file.
// Usage: intasm source.asm output.int
#include "game/script/scriptasm.h"

#include <cstdio>
#include <fstream>
#include <sstream>

// Reads the whole source into memory, has scriptAssemble turn it into an image and writes that
// image out unchanged.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: intasm source.asm output.int\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "intasm: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream source;
    source << in.rdbuf();
    std::vector<uint8_t> image;
    std::string error;
    if (!scriptAssemble(source.str(), &image, &error)) {
        std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
        return 1;
    }
    // Opened only once assembly has succeeded, so a source with errors leaves an existing output
    // file untouched.
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // A failed open also leaves the stream in a failed state, so this test catches it too.
    if (!out) {
        std::fprintf(stderr, "intasm: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
