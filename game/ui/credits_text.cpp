// The credits' text formats: caption lines, the slideshow's "@...@" commands and column
// markers, and the opacity ramps. Pure functions over their arguments.
#include "game/ui/credits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Fade length in frames, tied to the 0.04 factor below: 25 * 0.04 = 1.0, so a ramp meets full
// opacity without a jump.
constexpr int kRamp = 25;

}  // namespace

// Gives 1 with every output set, or 0 with none touched. text points into line, which has to
// outlive it.
int creditsParseCaption(const char* line, int* start, int* end, int* x, int* y, const char** text)
{
    if (line == nullptr || line[0] == '#') {
        return 0;
    }
    int values[4];
    const char* at = line;
    for (int& v : values) {
        while (*at == ' ') {
            ++at;
        }
        char* after = nullptr;
        const long n = std::strtol(at, &after, 10);
        // Rejects a field without digits. A number too big for long comes back clamped, which also
        // fails the range test, so the cast to int holds.
        if (after == at || n < -1000000 || n > 1000000) {
            return 0;
        }
        v = static_cast<int>(n);
        at = after;
        // The fourth number needs its space too: "1 2 3 4 " gives an empty text, "1 2 3 4" is
        // rejected.
        if (*at != ' ') {
            return 0;
        }
    }
    while (*at == ' ') {
        ++at;
    }
    *start = values[0];
    *end = values[1];
    *x = values[2];
    *y = values[3];
    *text = at;
    return 1;
}

float creditsCaptionOpacity(const CreditsCaption& caption, int frame)
{
    float alpha = 1.0f;
    if (frame - caption.start < kRamp) {
        alpha = 0.04f * static_cast<float>(frame - caption.start);
    }
    // Near the end this replaces the fade-in's value. A caption from 100 to 300 has 0.4 at frames
    // 110 and 290; outside that span the result is negative.
    if (caption.end - frame < kRamp) {
        alpha = 0.04f * static_cast<float>(caption.end - frame);
    }
    return alpha;
}

float creditsListOpacity(int y, int height)
{
    if (y <= 10 || y >= height - 60) {
        return 0.0f;
    }
    // With height 480 the opacity is 0.04 at y 11, full from 35 to 395, and 0 again from 420.
    if (y < 35) {
        return 0.04f * static_cast<float>(y - 10);
    }
    if (y > height - 85) {
        return 0.04f * static_cast<float>(height - 60 - y);
    }
    return 1.0f;
}

const char* creditsApplyCommands(const char* line, CreditsTextStyle* style, uint32_t now)
{
    if (line[0] != '@') {
        return line;
    }
    const char* end = std::strchr(line + 1, '@');
    if (end == nullptr) {
        return line;
    }
    const char* at = line + 1;
    while (at < end) {
        const char* stop = at;
        while (stop < end && *stop != '#') {
            ++stop;
        }
        char command[64];
        // A command is cut to 63 characters, but at still advances from stop, so the next one is
        // read whole.
        const size_t n = static_cast<size_t>(stop - at) < sizeof command - 1 ? static_cast<size_t>(stop - at)
                                                                             : sizeof command - 1;
        std::memcpy(command, at, n);
        command[n] = '\0';
        const char* value = std::strchr(command, ':');
        if (value != nullptr) {
            ++value;
            if (std::strncmp(command, "clr:", 4) == 0) {
                int r = 0;
                int g = 0;
                int b = 0;
                if (std::sscanf(value, "%d,%d,%d", &r, &g, &b) == 3) {
                    // The mask wraps rather than clamps: 32 becomes 0.
                    style->red = r & 31;
                    style->green = g & 31;
                    style->blue = b & 31;
                }
            } else if (std::strncmp(command, "fon:", 4) == 0) {
                style->font = std::atoi(value);
            } else if (std::strncmp(command, "jfy:", 4) == 0) {
                style->justify = std::strcmp(value, "rgt") == 0 ? 2 : (std::strcmp(value, "ctr") == 0 ? 1 : 0);
            } else if (std::strncmp(command, "hld:", 4) == 0 && style->holdEnd == 0) {
                style->holdEnd = now + static_cast<uint32_t>(std::atoi(value));
                if (style->holdEnd == 0) {
                    style->holdEnd = 1;
                }
            }
        }
        at = stop + 1;
    }
    return end + 1;
}

// Cuts at a marker and recurses on the rest in the right half: "A|B|C" 400 wide at x 0 puts A at
// 0, B at 200 and C at 300. Parts point into text; those past max are dropped.
int creditsSplitColumns(const char* text, int length, int x, int width, int justify, CreditsPart* parts, int max)
{
    if (max <= 0) {
        return 0;
    }
    const char* markers = "|^~";
    for (int m = 0; m < 3; ++m) {
        const void* hit = std::memchr(text, markers[m], static_cast<size_t>(length));
        if (hit == nullptr) {
            continue;
        }
        const int left = static_cast<int>(static_cast<const char*>(hit) - text);
        const int half = width / 2;
        // '|': left part left, right part right; '^': towards the middle; '~': both centred.
        const int first_justify = m == 0 ? 0 : (m == 1 ? 2 : 1);
        const int second_justify = m == 0 ? 2 : (m == 1 ? 0 : 1);
        parts[0] = CreditsPart{text, left, x, half, first_justify};
        return 1 + creditsSplitColumns(text + left + 1, length - left - 1, x + half, width - half, second_justify,
                                       parts + 1, max - 1);
    }
    parts[0] = CreditsPart{text, length, x, width, justify};
    return 1;
}
