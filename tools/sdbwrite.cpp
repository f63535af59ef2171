// sdbwrite: makes a string table from a text file of one text per line.
//   sdbwrite <texts.txt> <name.SDB>
// A line "@N text" puts its text at entry N (past every entry so far; those between stay empty),
// so that a sparse table reads as its numbers. A text of its own that starts with "@" is
// written "\x40".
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
        if (line.size() > 1 && line[0] == '@') {
            size_t digits = 1;
            while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
                ++digits;
            }
            const long entry = digits > 1 && digits <= 7 ? std::stol(line.substr(1, digits - 1)) : -1;
            if (entry < static_cast<long>(texts.size()) || digits >= line.size() || line[digits] != ' ') {
                std::fprintf(stderr, "sdbwrite: %s:%d: \"@N text\" must name a later entry\n", argv[1], number);
                return 1;
            }
            texts.resize(static_cast<size_t>(entry));
            line.erase(0, digits + 1);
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
