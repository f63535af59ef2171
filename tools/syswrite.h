// Star-system database writer shared by the syswrite tool and the tests: an IFF form "OXBS" of
// "NAME", "QSS ", "SUN ", "PLAN", "MOON", "BELT" and "GAS " chunks, big-endian, strings as a
// length, the bytes and zero padding to four. The readable source is one chunk a line:
//   NAME: <name>
//   QSS: qx qy qz sx sy sz yx yy yz
//   SUN: x y z: descriptor: definition: name
//   PLAN: x y z: descriptor: definition: name: major minor angleA angleB focus period
//   MOON: ... and BELT: ... as PLAN;  GAS: <n> (n zero bytes of content)
// Blank lines and lines starting with '#' are skipped.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tools/write_file.h"

namespace sysfile {

inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

inline void putFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    put32(out, bits);
}

inline void putId(std::vector<uint8_t>& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

inline void putString(std::vector<uint8_t>& out, const std::string& text)
{
    put32(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), (4 - text.size() % 4) % 4, 0);
}

// One body chunk's content: orbit values only for PLAN, MOON and BELT.
struct Body {
    float position[3] = {};
    int32_t descriptor = 0;
    std::string definition;
    std::string name;
    float orbit[6] = {};
};

class Writer {
public:
    Writer() = default;
    void chunk(const char* id, const std::vector<uint8_t>& content)
    {
        putId(body_, id);
        put32(body_, static_cast<uint32_t>(content.size()));
        body_.insert(body_.end(), content.begin(), content.end());
    }
    void name(const std::string& text)
    {
        std::vector<uint8_t> c;
        putString(c, text);
        chunk("NAME", c);
    }
    void location(const int32_t values[9])
    {
        std::vector<uint8_t> c;
        for (int i = 0; i < 9; ++i) {
            put32(c, static_cast<uint32_t>(values[i]));
        }
        chunk("QSS ", c);
    }
    void body(const char* id, const Body& b)
    {
        const bool orbiting = std::strcmp(id, "SUN ") != 0;
        std::vector<uint8_t> c;
        if (orbiting) {
            put32(c, 1);
        }
        for (float v : b.position) {
            putFloat(c, v);
        }
        put32(c, static_cast<uint32_t>(b.descriptor));
        putString(c, b.definition);
        putString(c, b.name);
        if (orbiting) {
            for (float v : b.orbit) {
                putFloat(c, v);
            }
        }
        chunk(id, c);
    }
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out;
        putId(out, "FORM");
        put32(out, static_cast<uint32_t>(4 + body_.size()));
        putId(out, "OXBS");
        out.insert(out.end(), body_.begin(), body_.end());
        return out;
    }

private:
    std::vector<uint8_t> body_;
};

inline std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

inline std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string part;
    while (std::getline(in, part, ':')) {
        out.push_back(trim(part));
    }
    return out;
}

// The file for the readable source; false with a message in error on a bad line.
inline bool encodeText(const std::string& text, std::vector<uint8_t>& out, std::string& error)
{
    Writer w;
    std::stringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = trim(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::vector<std::string> f = fields(line);
        const std::string& kind = f[0];
        std::stringstream numbers;
        if (kind == "NAME" && f.size() == 2) {
            w.name(f[1]);
        } else if (kind == "QSS" && f.size() == 2) {
            int32_t v[9] = {};
            numbers.str(f[1]);
            for (int32_t& x : v) {
                numbers >> x;
            }
            w.location(v);
        } else if ((kind == "SUN" && f.size() == 5) ||
                   ((kind == "PLAN" || kind == "MOON" || kind == "BELT") && f.size() == 6)) {
            Body b;
            numbers.str(f[1] + " " + f[2] + (f.size() == 6 ? " " + f[5] : ""));
            numbers >> b.position[0] >> b.position[1] >> b.position[2] >> b.descriptor;
            if (f.size() == 6) {
                for (float& x : b.orbit) {
                    numbers >> x;
                }
            }
            b.definition = f[3];
            b.name = f[4];
            const std::string id = kind == "SUN" ? "SUN " : kind;
            w.body(id.c_str(), b);
        } else if (kind == "GAS" && f.size() == 2) {
            w.chunk("GAS ", std::vector<uint8_t>(static_cast<size_t>(std::stoul(f[1])), 0));
        } else {
            error = "line " + std::to_string(number) + ": " + line;
            return false;
        }
        if (numbers.fail() && !numbers.eof()) {
            error = "line " + std::to_string(number) + ": bad number in " + line;
            return false;
        }
    }
    out = w.bytes();
    return true;
}

}  // namespace sysfile
