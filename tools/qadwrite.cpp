// qadwrite SOURCE.txt OUT: writes the 64-byte quadrant map from its readable source: lines
// "x y z code" (each coordinate 0..3, code 0..8) mark one sector cell; unlisted cells stay 0.
// Blank lines and lines starting with '#' are skipped.
#include "tools/write_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qadwrite SOURCE.txt OUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "qadwrite: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> cells(64, 0);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        std::istringstream fields(line);
        int x = -1;
        int y = -1;
        int z = -1;
        int code = -1;
        fields >> x >> y >> z >> code;
        if (fields.fail() || x < 0 || x > 3 || y < 0 || y > 3 || z < 0 || z > 3 || code < 0 || code > 8) {
            std::fprintf(stderr, "qadwrite: %s line %d: want x y z code\n", argv[1], number);
            return 1;
        }
        cells[static_cast<size_t>(16 * x + 4 * y + z)] = static_cast<uint8_t>(code);
    }
    if (!tools::write_file(argv[2], cells)) {
        std::fprintf(stderr, "qadwrite: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
