// Fuzz input read as text lines: split at each line feed (the last line may lack one), each line
// handed over as its own string without the line feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzlines {

template <typename Fn>
void forEach(const uint8_t* data, size_t size, Fn&& fn)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        fn(line);
        start = end + 1;
    }
}

}  // namespace fuzzlines
