// sdbwrite: makes a string table from a text file of one text per line.
//   sdbwrite <texts.txt> <name.SDB>
#include "tools/sdbwrite.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <texts.txt> <output.SDB>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "sdbwrite: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> texts;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::string text;
        if (!sdb::parse_line(line, &text)) {
            std::fprintf(stderr, "sdbwrite: %s:%d: bad escape\n", argv[1], number);
            return 1;
        }
        texts.push_back(text);
    }
    if (!sdb::write(argv[2], texts)) {
        std::fprintf(stderr, "sdbwrite: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
