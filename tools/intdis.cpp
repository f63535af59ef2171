// intdis: lists a compiled ".int" file: header, procedure table and code.
// Usage: intdis file.int
#include "game/script/scriptasm.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: intdis file.int\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "intdis: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fputs(scriptDisassemble(image.data(), image.size()).c_str(), stdout);
    return 0;
}
