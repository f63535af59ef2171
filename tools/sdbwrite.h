// String-table writer shared by the sdbwrite tool and the tests: the "SDBA" format of version 1,
// an offset table of one offset per entry, then each text as its length (zero byte included)
// and its bytes. All numbers big-endian. The reader side is in game/shell.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/write_file.h"

namespace sdb {

inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

inline std::vector<uint8_t> encode(const std::vector<std::string>& texts)
{
    std::vector<uint8_t> out;
    put32(out, 0x53444241);
    put32(out, 1);
    put32(out, static_cast<uint32_t>(texts.size()));
    uint32_t offset = 12 + 4 * static_cast<uint32_t>(texts.size());
    for (const std::string& t : texts) {
        put32(out, offset);
        offset += 4 + static_cast<uint32_t>(t.size()) + 1;
    }
    for (const std::string& t : texts) {
        put32(out, static_cast<uint32_t>(t.size()) + 1);
        out.insert(out.end(), t.begin(), t.end());
        out.push_back(0);
    }
    return out;
}

using tools::write_file;

inline bool write(const std::string& path, const std::vector<std::string>& texts)
{
    return write_file(path, encode(texts));
}

// One text per line; "\n", "\t", "\\" and "\xNN" (a byte, e.g. of code page 1252) are escapes.
// False on a bad escape (or an escaped zero byte, which would end the text).
inline bool parse_line(const std::string& line, std::string* text)
{
    text->clear();
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c != '\\') {
            text->push_back(c);
            continue;
        }
        if (++i >= line.size()) {
            return false;
        }
        switch (line[i]) {
        case 'n':
            text->push_back('\n');
            break;
        case 't':
            text->push_back('\t');
            break;
        case '\\':
            text->push_back('\\');
            break;
        case 'x': {
            if (i + 2 >= line.size()) {
                return false;
            }
            unsigned value = 0;
            for (int k = 1; k <= 2; ++k) {
                const char h = line[i + k];
                value <<= 4;
                if (h >= '0' && h <= '9') {
                    value |= static_cast<unsigned>(h - '0');
                } else if (h >= 'a' && h <= 'f') {
                    value |= static_cast<unsigned>(h - 'a' + 10);
                } else if (h >= 'A' && h <= 'F') {
                    value |= static_cast<unsigned>(h - 'A' + 10);
                } else {
                    return false;
                }
            }
            if (value == 0) {
                return false;
            }
            text->push_back(static_cast<char>(value));
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

}  // namespace sdb
