// libFuzzer target: arbitrary bytes as lines of the credits' caption file and of a slideshow
// text: each line parsed as a caption, its commands applied and its columns split. Nothing may
// read outside the line or give parts outside the box.
// Fuzz layers: game/ui
#include "game/ui/credits.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string all(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    while (from <= all.size()) {
        size_t end = all.find('\n', from);
        if (end == std::string::npos) {
            end = all.size();
        }
        const std::string line = all.substr(from, end - from);
        const char* text = line.c_str();
        int s = 0, e = 0, x = 0, y = 0;
        const char* caption = nullptr;
        if (creditsParseCaption(text, &s, &e, &x, &y, &caption) != 0 &&
            (caption < text || caption > text + line.size())) {
            std::abort();
        }
        CreditsTextStyle style;
        const char* rest = creditsApplyCommands(text, &style, 1000);
        if (rest < text || rest > text + line.size()) {
            std::abort();
        }
        CreditsPart parts[8];
        const int n = creditsSplitColumns(rest, static_cast<int>(std::strlen(rest)), 0, 640, style.justify, parts, 8);
        for (int i = 0; i < n; ++i) {
            if (parts[i].x < 0 || parts[i].x + parts[i].width > 640 || parts[i].length < 0) {
                std::abort();
            }
        }
        from = end + 1;
    }
    return 0;
}
