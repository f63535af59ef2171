// memtool: learning-memory files as text and back, for fixtures, broken files and fuzz corpora.
//
//   memtool dump FILE.mem        the file as text on stdout; a damaged file is dumped as far as it
//                                goes, then "# broken: ..." and exit code 2
//   memtool write TEXT OUT.mem   the text as a memory file
//
// Text, one statement a line ('#' starts a comment line):
//   version N          the 16-bit version (101 is current; anything may be written)
//   directory TEXT     the folder name stored in the header
//   file TEXT          the file name stored in the header
//   count N            the node count stored in the header (default: the nodes given)
//   node NAME          a node; the following reward and harm lines belong to it
//   reward V V ...     its reward weights (floats; nan and inf allowed)
//   harm V V ...       its harm weights
//   truncate N         cut the written file to its first N bytes
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "zwk/bytes.h"

namespace {

struct Node {
    std::string name;
    std::vector<float> reward;
    std::vector<float> harm;
};

void PutBe16(std::vector<uint8_t>& out, uint16_t v)
{
    uint8_t p[2];
    bytes_put_be16(p, v);
    out.insert(out.end(), p, p + 2);
}

void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    uint8_t p[4];
    bytes_put_be32(p, bits);
    out.insert(out.end(), p, p + 4);
}

void PutText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// A zero-terminated text at the reader's position; false when the data ends first.
bool ReadText(ByteReader& in, std::string& text)
{
    text.clear();
    while (in.has(1)) {
        const char c = static_cast<char>(in.u8());
        if (c == '\0') {
            return true;
        }
        text += c;
    }
    in.fail();
    return false;
}

// Shortest text that reads back as the same float.
std::string FloatText(float f)
{
    if (std::isnan(f)) {
        return "nan";
    }
    if (std::isinf(f)) {
        return f > 0 ? "inf" : "-inf";
    }
    char buf[32];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) {
            break;
        }
    }
    return buf;
}

std::string Line(const char* key, const std::vector<float>& values)
{
    std::string s = key;
    for (float f : values) {
        s += ' ';
        s += FloatText(f);
    }
    return s + '\n';
}

int Dump(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "memtool: cannot open %s\n", path);
        return 1;
    }
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ByteReader in(data.data(), data.size());
    std::string text;
    const uint16_t version = in.be16();
    if (!in.ok()) {
        std::printf("# broken: no version\n");
        return 2;
    }
    std::printf("version %u\n", version);
    if (!ReadText(in, text)) {
        std::printf("# broken: directory name cut short\n");
        return 2;
    }
    std::printf("directory %s\n", text.c_str());
    if (!ReadText(in, text)) {
        std::printf("# broken: file name cut short\n");
        return 2;
    }
    std::printf("file %s\n", text.c_str());
    const uint16_t count = in.be16();
    if (!in.ok()) {
        std::printf("# broken: no node count\n");
        return 2;
    }
    std::printf("count %u\n", count);
    for (unsigned i = 0; i < count; ++i) {
        Node node;
        if (!ReadText(in, node.name)) {
            std::printf("# broken: node %u name cut short\n", i);
            return 2;
        }
        for (std::vector<float>* weights : {&node.reward, &node.harm}) {
            const uint16_t n = in.be16();
            for (unsigned k = 0; k < n && in.ok(); ++k) {
                const float f = in.beFloat();
                if (in.ok()) {
                    weights->push_back(f);
                }
            }
            if (!in.ok()) {
                break;
            }
        }
        std::printf("node %s\n%s%s", node.name.c_str(), Line("reward", node.reward).c_str(),
                    Line("harm", node.harm).c_str());
        if (!in.ok()) {
            std::printf("# broken: node %u cut short\n", i);
            return 2;
        }
    }
    if (in.remaining() != 0) {
        std::printf("# %zu bytes follow the last node\n", in.remaining());
    }
    return 0;
}

bool ParseFloats(std::istringstream& rest, std::vector<float>& out)
{
    std::string word;
    while (rest >> word) {
        char* end = nullptr;
        errno = 0;
        const float f = std::strtof(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0') {
            return false;
        }
        out.push_back(f);
    }
    return true;
}

int Write(const char* textPath, const char* outPath)
{
    std::ifstream text(textPath);
    if (!text) {
        std::fprintf(stderr, "memtool: cannot open %s\n", textPath);
        return 1;
    }
    long version = 101;
    long count = -1;
    long truncate = -1;
    std::string directory;
    std::string fileName;
    std::vector<Node> nodes;
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::string value;
        std::getline(words >> std::ws, value);
        std::istringstream rest(value);
        bool ok = true;
        if (key == "version") {
            ok = (rest >> version) && version >= 0 && version <= 0xffff;
        } else if (key == "directory") {
            directory = value;
        } else if (key == "file") {
            fileName = value;
        } else if (key == "count") {
            ok = (rest >> count) && count >= 0 && count <= 0xffff;
        } else if (key == "truncate") {
            ok = (rest >> truncate) && truncate >= 0;
        } else if (key == "node") {
            nodes.push_back(Node{value, {}, {}});
        } else if ((key == "reward" || key == "harm") && !nodes.empty()) {
            ok = ParseFloats(rest, key == "reward" ? nodes.back().reward : nodes.back().harm);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "memtool: %s:%d: cannot read \"%s\"\n", textPath, number, line.c_str());
            return 1;
        }
    }
    std::vector<uint8_t> out;
    PutBe16(out, static_cast<uint16_t>(version));
    PutText(out, directory);
    PutText(out, fileName);
    PutBe16(out, static_cast<uint16_t>(count >= 0 ? count : static_cast<long>(nodes.size())));
    for (const Node& node : nodes) {
        PutText(out, node.name);
        for (const std::vector<float>* weights : {&node.reward, &node.harm}) {
            PutBe16(out, static_cast<uint16_t>(weights->size()));
            for (float f : *weights) {
                PutFloat(out, f);
            }
        }
    }
    if (truncate >= 0 && static_cast<size_t>(truncate) < out.size()) {
        out.resize(static_cast<size_t>(truncate));
    }
    std::ofstream file(outPath, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "memtool: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
        return Dump(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
        return Write(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: memtool dump FILE.mem | memtool write TEXT OUT.mem\n");
    return 1;
}
