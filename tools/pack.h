// Packed data file writer shared by the pack tool, the tests and the benchmarks: an LZSS encoder
// for the decoder's format (4096-byte ring starting at 4078 with spaces, matches of 3..18 bytes)
// and a writer of the directory (folder and file tables in their file form) and entries that
// are stored, packed whole, or packed in independent 16384-byte blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tools/write_file.h"

namespace pack {

// Builds a packed data file in memory from a folder on disk or a list of inputs. collect_folder
// reads the files and folder names, and build_archive normalises the paths, packs each entry by
// its Kind and writes the directory followed by the data. Both parts walk the same sorted maps,
// which keeps the recorded offsets in step with the bytes. Auto is only a request: it is resolved
// per file before writing, so the numeric values of the other kinds are what the file holds.
enum class Kind : uint32_t { Auto = 0, Whole = 0x10, Stored = 0x20, Blocks = 0x40 };

// Must stay below 0x8000, because a block's length shares its 16-bit header with the stored flag.
constexpr size_t kBlockSize = 16384;
constexpr size_t kFolderDataSize = 40;
// Four 32-bit values per entry: kind, offset, unpacked size and packed size. It must change
// together with the lines in build_archive that write them.
constexpr size_t kEntrySize = 16;

// Greedy LZSS with hash chains over three-byte prefixes. Matches only reach back into the data
// itself, never into the ring's initial spaces.
inline std::vector<uint8_t> lzss_encode(const uint8_t* data, size_t n)
{
    // A match takes two bytes, a 12-bit ring offset and a 4-bit length less 3. That fixes the
    // window at 4096 and the lengths at 3 to 18; kMaxChain only trades speed for size.
    constexpr size_t kWindow = 4096;
    constexpr size_t kMinMatch = 3;
    constexpr size_t kMaxMatch = 18;
    constexpr int kMaxChain = 48;
    constexpr size_t kHashSize = 1 << 14;
    std::vector<uint8_t> out;
    // Enough for the worst case, all literals: n bytes plus one flag byte for every eight items.
    out.reserve(n + n / 8 + 16);
    // head holds the latest position for each hash, and prev links a position to the one before it
    // with the same hash, in slots reused every 4096 positions. -1 ends a chain.
    std::vector<int64_t> head(kHashSize, -1);
    std::vector<int64_t> prev(kWindow, -1);
    auto hash = [&](size_t i) {
        return ((uint32_t(data[i]) << 10) ^ (uint32_t(data[i + 1]) << 5) ^ data[i + 2]) & (kHashSize - 1);
    };
    auto insert = [&](size_t i) {
        // The hash reads three bytes, so the last two positions are never entered.
        if (i + kMinMatch <= n) {
            const uint32_t h = hash(i);
            prev[i & (kWindow - 1)] = head[h];
            head[h] = int64_t(i);
        }
    };
    size_t pos = 0;
    size_t flag_at = 0;
    int item = 8;
    while (pos < n) {
        // Each flag byte covers eight items and is filled in as they are written, lowest bit
        // first; a set bit means a literal. Three literals and then matches give 0x07. item starts
        // at 8 so that the first item opens a flag byte.
        if (item == 8) {
            flag_at = out.size();
            out.push_back(0);
            item = 0;
        }
        size_t best_length = 0;
        size_t best_distance = 0;
        if (pos + kMinMatch <= n) {
            const size_t limit = std::min(kMaxMatch, n - pos);
            int64_t candidate = head[hash(pos)];
            for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
                const size_t distance = pos - size_t(candidate);
                // Positions in a chain only get older, so once one is out of reach the rest are
                // too.
                if (distance > kWindow) {
                    break;
                }
                size_t length = 0;
                // The comparison may run on past pos, so a match can overlap its own output:
                // "aaaaaa" becomes one literal and a match of length 5 at distance 1. The decoder
                // has to copy byte by byte.
                while (length < limit && data[size_t(candidate) + length] == data[pos + length]) {
                    ++length;
                }
                if (length > best_length) {
                    best_length = length;
                    best_distance = distance;
                    if (length == limit) {
                        break;
                    }
                }
                const int64_t next = prev[size_t(candidate) & (kWindow - 1)];
                // Positions must strictly fall along the chain; this also stops at a slot that a
                // newer position has reused, so the walk cannot loop.
                if (next >= candidate) {
                    break;
                }
                candidate = next;
            }
        }
        if (best_length >= kMinMatch) {
            // Byte p of the data sits at ring position (4078 + p) & 4095. For pos = 20, distance
            // 20 and length 5 the offset is 4078 (0xFEE), written as 0xEE, 0xF2.
            const size_t offset = (4078 + pos - best_distance) & (kWindow - 1);
            out.push_back(uint8_t(offset & 0xFF));
            out.push_back(uint8_t(((offset >> 4) & 0xF0) | (best_length - kMinMatch)));
            // Every position inside the match is entered too, so later matches can start in the
            // middle of it.
            for (size_t k = 0; k < best_length; ++k) {
                insert(pos + k);
            }
            pos += best_length;
        } else {
            out[flag_at] |= uint8_t(1u << item);
            out.push_back(data[pos]);
            insert(pos);
            ++pos;
        }
        ++item;
    }
    return out;
}

// Blocks of 16384 bytes, each packed on its own or stored when packing does not pay; every block
// has a 2-byte big-endian header (bit 15: stored).
inline std::vector<uint8_t> encode_blocks(const uint8_t* data, size_t n)
{
    std::vector<uint8_t> out;
    for (size_t at = 0; at < n; at += kBlockSize) {
        const size_t len = std::min(kBlockSize, n - at);
        std::vector<uint8_t> packed = lzss_encode(data + at, len);
        uint16_t header = 0;
        const uint8_t* body = packed.data();
        size_t body_len = packed.size();
        // Equal size counts as no gain. A final block of 100 bytes that does not shrink gets the
        // header 0x8064, while a packed length is always under 16384 and leaves bit 15 clear.
        if (packed.size() >= len) {
            header = uint16_t(0x8000 | len);
            body = data + at;
            body_len = len;
        } else {
            header = uint16_t(packed.size());
        }
        out.push_back(uint8_t(header >> 8));
        out.push_back(uint8_t(header));
        out.insert(out.end(), body, body + body_len);
    }
    return out;
}

struct Input {
    std::string path;  // folder components and name, '\\' or '/' between them
    std::vector<uint8_t> data;
    Kind kind = Kind::Auto;
};

// Changes ASCII letters only and ignores the locale; bytes of other characters pass through
// unchanged.
inline std::string upper(std::string s)
{
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
    }
    return s;
}

// The directory's key order: bytes compared after 'A'..'Z' became 'a'..'z'.
struct KeyLess {
    // Names arrive in upper case, yet the order is that of lower case: "A_" sorts before "AB",
    // because '_' is 95 and 'b' is 98, though 'B' is 66. Bytes are taken as unsigned, so those
    // from 0x80 up sort last.
    bool operator()(const std::string& a, const std::string& b) const
    {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : int(c); };
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
            return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
        });
    }
};

inline void put_be32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// Builds the whole packed file in memory. Folders are named by their path below the root in
// upper case; the root (empty name) is always present and sorts first.
inline bool build_archive(const std::vector<Input>& inputs, std::vector<uint8_t>& file, std::string* error,
                          const std::vector<std::string>& extra_folders = {})
{
    // bytes is the entry as it goes into the file; size is its length before packing.
    struct Packed {
        uint32_t kind;
        std::vector<uint8_t> bytes;
        uint32_t size;
    };
    std::map<std::string, std::map<std::string, Packed, KeyLess>, KeyLess> folders;
    folders[""];
    // Also creates each parent, so "A\B\C" adds "A\B" and "A". The name is taken by value because
    // it is shortened on the way.
    auto add_folder = [&](std::string folder) {
        folders[folder];
        for (size_t cut = folder.rfind('\\'); cut != std::string::npos && cut > 0; cut = folder.rfind('\\')) {
            folder.resize(cut);
            folders[folder];
        }
    };
    for (const std::string& f : extra_folders) {
        std::string folder = upper(f);
        std::replace(folder.begin(), folder.end(), '/', '\\');
        if (!folder.empty()) {
            add_folder(folder);
        }
    }
    for (const Input& input : inputs) {
        std::string path = upper(input.path);
        std::replace(path.begin(), path.end(), '/', '\\');
        const size_t cut = path.rfind('\\');
        const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
        const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
        // Both lengths are written as single bytes, hence the limit of 255.
        if (name.empty() || name.size() > 255 || folder.size() > 255) {
            if (error != nullptr) {
                *error = "bad name: " + input.path;
            }
            return false;
        }
        if (!folder.empty()) {
            add_folder(folder);
        }
        auto& files = folders[folder];
        if (files.count(name) != 0) {
            if (error != nullptr) {
                *error = "duplicate name (letter case is ignored): " + input.path;
            }
            return false;
        }
        Packed p{0, {}, uint32_t(input.data.size())};
        Kind kind = input.kind;
        std::vector<uint8_t> whole;
        // Auto packs the file once to see whether it shrinks. If not, it is stored, which includes
        // empty files; if so, it is packed whole up to 16384 bytes and in blocks above that.
        if (kind == Kind::Auto) {
            whole = lzss_encode(input.data.data(), input.data.size());
            if (whole.size() >= input.data.size()) {
                kind = Kind::Stored;
            } else {
                kind = input.data.size() > kBlockSize ? Kind::Blocks : Kind::Whole;
            }
        }
        p.kind = uint32_t(kind);
        if (kind == Kind::Stored) {
            p.bytes = input.data;
        } else if (kind == Kind::Whole) {
            // Reuses the result of the Auto trial. Non-empty input never encodes to nothing, so an
            // empty result here means the trial was not run.
            p.bytes = whole.empty() && !input.data.empty() ? lzss_encode(input.data.data(), input.data.size()) : whole;
        } else {
            p.bytes = encode_blocks(input.data.data(), input.data.size());
        }
        files.emplace(name, std::move(p));
    }
    // Must equal the bytes written below, since data offsets start from it. A root with just
    // "A.TXT" gives 16 + (1 + 0 + 40 + 16) + (1 + 5 + 16) = 95.
    size_t directory = 16;
    for (const auto& [folder, files] : folders) {
        directory += 1 + folder.size() + kFolderDataSize + 16;
        for (const auto& entry : files) {
            directory += 1 + entry.first.size() + kEntrySize;
        }
    }
    file.clear();
    put_be32(file, uint32_t(folders.size()));
    put_be32(file, uint32_t(folders.size()));
    put_be32(file, kFolderDataSize);
    put_be32(file, 0);
    for (const auto& entry : folders) {
        file.push_back(uint8_t(entry.first.size()));
        file.insert(file.end(), entry.first.begin(), entry.first.end());
        file.insert(file.end(), kFolderDataSize, 0);
    }
    // Offsets count from the start of the file. The sum is kept in 64 bits so that a total beyond
    // 32 bits is noticed after the loop rather than wrapping.
    uint64_t offset = directory;
    for (const auto& [folder, files] : folders) {
        put_be32(file, uint32_t(files.size()));
        put_be32(file, uint32_t(files.size()));
        put_be32(file, kEntrySize);
        put_be32(file, 0);
        for (const auto& [name, p] : files) {
            file.push_back(uint8_t(name.size()));
            file.insert(file.end(), name.begin(), name.end());
            put_be32(file, p.kind);
            put_be32(file, uint32_t(offset));
            put_be32(file, p.size);
            put_be32(file, uint32_t(p.bytes.size()));
            offset += p.bytes.size();
        }
    }
    // On this failure file already holds the directory, so the caller must not use it; the name
    // errors above return before touching it.
    if (offset > 0xFFFFFFFFu) {
        if (error != nullptr) {
            *error = "packed file too large";
        }
        return false;
    }
    for (const auto& entry : folders) {
        for (const auto& named : entry.second) {
            file.insert(file.end(), named.second.bytes.begin(), named.second.bytes.end());
        }
    }
    return true;
}

using tools::write_file;

// Every regular file below root, named by its path relative to root.
inline bool collect_folder(const std::string& root, Kind kind, std::vector<Input>& inputs,
                           std::vector<std::string>& folders, std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        if (error != nullptr) {
            *error = "not a folder: " + root;
        }
        return false;
    }
    // A failure to open the folder or to step forward ends the loop and is reported after it.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string relative = fs::relative(it->path(), root, ec).generic_string();
        if (it->is_directory(ec)) {
            // Folders are passed on separately so that empty ones also get an entry in the
            // archive.
            folders.push_back(relative);
            continue;
        }
        if (!it->is_regular_file(ec)) {
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        Input input;
        input.path = relative;
        input.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        input.kind = kind;
        inputs.push_back(std::move(input));
    }
    if (ec) {
        if (error != nullptr) {
            *error = "cannot read " + root + ": " + ec.message();
        }
        return false;
    }
    // Directory iteration has no fixed order. Sorting makes the list repeatable, and with it which
    // of two names that differ only in case build_archive reports.
    std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
    return true;
}

}  // namespace pack
