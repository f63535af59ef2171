// Test helpers: the engine's file callbacks over stdio, and a per-test scratch folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/engine.h"

namespace testfiles {

inline EngineFileHandle open(const char* name, int mode)
{
    const char* m = mode == kEngineFileWrite ? "wb" : (mode == kEngineFileReadWrite ? "w+b" : "rb");
    return reinterpret_cast<EngineFileHandle>(std::fopen(name, m));
}
inline void close(EngineFileHandle h)
{
    std::fclose(reinterpret_cast<FILE*>(h));
}
inline int32_t read(EngineFileHandle h, void* b, int32_t n)
{
    return static_cast<int32_t>(std::fread(b, 1, static_cast<size_t>(n), reinterpret_cast<FILE*>(h)));
}
inline int32_t seek(EngineFileHandle h, int32_t o, int origin)
{
    return std::fseek(reinterpret_cast<FILE*>(h), o, origin);
}
inline int32_t write(EngineFileHandle h, const void* b, int32_t n)
{
    return static_cast<int32_t>(std::fwrite(b, 1, static_cast<size_t>(n), reinterpret_cast<FILE*>(h)));
}
inline int32_t tell(EngineFileHandle h)
{
    return static_cast<int32_t>(std::ftell(reinterpret_cast<FILE*>(h)));
}

inline void install()
{
    engineSetFileCallbacks(open, close, read, seek, write, tell);
}

// A fresh folder under VH_TEST_TMP (or the system's temporary folder) for one test.
inline std::string scratch(const std::string& name)
{
    const char* base = std::getenv("VH_TEST_TMP");
    std::filesystem::path dir = base != nullptr ? base : std::filesystem::temp_directory_path().string();
    dir /= "engine_" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// An alpha image loader that hands back a blank 64 x 32 image of the first kind for any name.
inline uint16_t* blankAlphaLoader(const char*, const char*, int* w, int* h, int, int* kind)
{
    *w = 64;
    *h = 32;
    if (kind != nullptr) {
        *kind = 0;
    }
    return static_cast<uint16_t*>(std::calloc(64 * 32, 2));
}

}  // namespace testfiles
