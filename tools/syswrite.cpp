// syswrite SOURCE.txt OUT.sys: writes a star-system database file from its readable source
// (format in syswrite.h).
#include "tools/syswrite.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: syswrite SOURCE.txt OUT.sys\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "syswrite: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> bytes;
    std::string error;
    // A bad line stops here, before the output is written. A source with only comments passes and
    // gives 12 bytes: FORM, the size 4 and OXBS.
    if (!sysfile::encodeText(text.str(), bytes, error)) {
        std::fprintf(stderr, "syswrite: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Failures to read, encode or write all return 1, while a wrong argument count returns 2.
    if (!tools::write_file(argv[2], bytes)) {
        std::fprintf(stderr, "syswrite: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
