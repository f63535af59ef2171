/*
 * Turns a name pattern into numbered file names, and those files into the frames of one sprite.
 * mainLoadImageSequence checks the pattern, probes for files until one is missing, creates a
 * sprite for that many frames and then loads them in order. The pattern check is also used by
 * iconLoad and has to come before snprintf sees the pattern.
 */
#include "game/base/imageseq.h"

#include <cstdio>
#include <cstring>

#include "engine/sprite.h"
#include "game/base/bmp.h"
#include "game/base/datafile.h"
#include "zwk/debug.h"
#include "zwk/db.h"

namespace {

constexpr int kNameMax = 260;
constexpr int kMaxFrames = 9999;

bool frameName(char* out, const char* format, int n)
{
    // snprintf returns the length it wanted to write, so a result of kNameMax or more means a cut
    // name, which is refused.
    const int length = std::snprintf(out, kNameMax, format, n);
    return length > 0 && length < kNameMax;
}

bool exists(const char* name)
{
    DbEntry entry{};
    const char* resolved = mainResolvePath(name);
    return resolved != nullptr && resolved[0] != '\0' && db_file_info(resolved, &entry) == 0;
}

}  // namespace

// Patterns come from data files: formatting one must never read an argument that is not there.
bool imageNameFormatIsSafe(const char* format, int minConversions)
{
    if (format == nullptr) {
        return false;
    }
    int conversions = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            continue;
        }
        // Walks over flags, width and precision to the conversion letter. "%03d" passes: 0 is a
        // flag, 3 the width, then d. "%s", "%ld" and "%*d" stop at s, l and * and are refused.
        ++p;
        if (*p == '%') {
            continue;
        }
        // strchr also finds the terminating zero, so the end of the string has to be tested first.
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) {
            ++p;
        }
        while (*p >= '0' && *p <= '9') {
            ++p;
        }
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') {
                ++p;
            }
        }
        if (*p != 'd' && *p != 'i') {
            return false;
        }
        ++conversions;
    }
    return conversions <= 1 && conversions >= minConversions;
}

SpriteAnim* mainLoadImageSequence(const char* format, uint32_t flags, int* outWidth, int* outHeight, float scale)
{
    if (format == nullptr || !imageNameFormatIsSafe(format, 1)) {
        debug_print("mainLoadImageSequence: bad name pattern %s\n", format != nullptr ? format : "(null)");
        return nullptr;
    }
    char name[kNameMax];
    int count = 0;
    // Counted before loading because spriteNew takes the number of frames. With files 1, 2 and 4
    // present the count is 2.
    while (count < kMaxFrames && frameName(name, format, count + 1) && exists(name)) {
        ++count;
    }
    if (count == 0) {
        return nullptr;
    }
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    SpriteAnim* sprite = spriteNew(flags, nullptr, nullptr, origin, count);
    if (sprite == nullptr) {
        return nullptr;
    }
    int width = 0;
    int height = 0;
    for (int n = 1; n <= count; ++n) {
        if (!frameName(name, format, n)) {
            break;
        }
        char alpha[kNameMax];
        const char* alphaName = nullptr;
        const size_t length = std::strlen(name);
        // The alpha picture has the same name with its last three characters replaced:
        // "boom01.bmp" gives "boom01.opa". The four bytes copied include the final zero.
        if ((flags & kSpriteGlow) != 0 && length >= 3) {
            std::memcpy(alpha, name, length - 3);
            std::memcpy(alpha + length - 3, "opa", 4);
            alphaName = alpha;
        }
        int w = 0;
        int h = 0;
        uint16_t* texels = imageLoadWithAlpha(name, alphaName, &w, &h, 0, nullptr);
        if (texels == nullptr) {
            // A frame that fails to load ends the sequence, but the sprite is still returned with
            // the frames before it.
            break;
        }
        spriteAddFrame(sprite, texels, w, h, scale);
        width = w;
        height = h;
    }
    if (outWidth != nullptr) {
        *outWidth = width;
    }
    if (outHeight != nullptr) {
        *outHeight = height;
    }
    return sprite;
}
