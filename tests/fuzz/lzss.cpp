// libFuzzer target: the LZSS decoder on arbitrary packed bytes and output sizes, from memory and
// from a stream; it must never write past the output it is given.
// Fuzz layers: zwk
#include "zwk/lzss.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const size_t capacity = (size_t(data[0]) << 8 | data[1]) % 20000;
    data += 2;
    size -= 2;
    std::vector<uint8_t> out(capacity);
    const int64_t produced = lzss_unpack_memory(data, size, out.data(), capacity);
    if (produced > int64_t(capacity)) {
        __builtin_trap();
    }
    static std::FILE* stream = std::tmpfile();
    std::rewind(stream);
    std::fwrite(data, 1, size, stream);
    std::fflush(stream);
    std::rewind(stream);
    std::vector<uint8_t> again(capacity);
    const int32_t streamed = lzss_unpack(stream, again.data(), int32_t(capacity), int32_t(size));
    if (streamed != produced || (produced > 0 && std::memcmp(out.data(), again.data(), size_t(produced)) != 0)) {
        __builtin_trap();
    }
    return 0;
}
