// Shared by the fuzz targets whose readers open files by name through the file database: a
// private patch folder opened once as the database, and the input written there as a loose file.
#pragma once

#include "zwk/db.h"
#include "zwk/debug.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace fuzzfile {

inline int quiet(const char*)
{
    return 0;
}

// The private folder, removed with what it holds when the fuzzer exits.
struct Folder {
    std::string path = "/tmp/vh_fuzz_loose_" + std::to_string(std::random_device{}());
    ~Folder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

// Writes the input as `name` in the folder; false when the folder or file cannot be made.
inline bool put(const char* name, const uint8_t* data, size_t size)
{
    static const Folder owned;
    const std::string& folder = owned.path;
    static bool ready = false;
    if (!ready) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        debug_set_output(quiet);
        if (db_open_database(nullptr, nullptr, (folder + "/").c_str(), 0) == nullptr) {
            return false;
        }
        ready = true;
    }
    // A new file rather than a truncated one: the file system flushes a truncated file on close.
    const std::string path = folder + "/" + name;
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), made);
    std::remove(path.c_str());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

}  // namespace fuzzfile
