/*
 * Reads a console line against a small scan format and counts how far it got. ConsoleScanLine
 * walks both strings together and fills the caller's ConsoleScan slot by slot; comparing its count
 * with ConsoleFormatConversions for the same format shows whether every conversion was read.
 * Nothing is kept between calls.
 */
#include "game/ai/core/aiconsole_internal.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p)) {
        ++p;
    }
    return p;
}

}  // namespace

int ConsoleFormatConversions(const char* format)
{
    int n = 0;
    for (const char* f = format; *f != '\0'; ++f) {
        if (f[0] == '%' && f[1] != '\0') {
            ++n;
            ++f;
        }
    }
    return n;
}

int ConsoleScanLine(const char* line, const char* format, ConsoleScan& out)
{
    out.count = 0;
    const char* p = line;
    // A command word of a format ends where the format has a blank: "tractorfight1" is not the word
    // "tractor" followed by "fight1".
    bool inWord = false;
    for (const char* f = format; *f != '\0'; ++f) {
        if (IsBlank(*f)) {
            if (inWord && *p != '\0' && !IsBlank(*p)) {
                return out.count;
            }
            inWord = false;
            p = SkipBlanks(p);
            continue;
        }
        if (*f != '%') {
            if (*p != *f) {
                return out.count;
            }
            inWord = std::isalnum(static_cast<unsigned char>(*f)) != 0;
            ++p;
            continue;
        }
        inWord = false;
        ++f;
        // A lone "%" at the end of the format stops here too, before the loop could step past the
        // terminator.
        if (out.count == kConsoleValuesMax || (*f != 'd' && *f != 'f' && *f != 's')) {
            return out.count;
        }
        p = SkipBlanks(p);
        if (*p == '\0') {
            return out.count;
        }
        ConsoleValue& value = out.v[out.count];
        value.kind = *f;
        char* end = nullptr;
        if (*f == 'd') {
            errno = 0;
            const long n = std::strtol(p, &end, 10);
            if (end == p) {
                return out.count;
            }
            // Out-of-range numbers saturate instead of wrapping: 3000000000 is stored as
            // 2147483647.
            value.i = n > INT_MAX ? INT_MAX : (n < INT_MIN ? INT_MIN : static_cast<int>(n));
            p = end;
        } else if (*f == 'f') {
            value.f = std::strtof(p, &end);
            if (end == p) {
                return out.count;
            }
            p = end;
        } else {
            int n = 0;
            // The whole word is consumed even when only its first 127 characters are kept, so the
            // next conversion starts after the word and not inside it.
            while (p[n] != '\0' && !IsBlank(p[n])) {
                if (n < kConsoleWordMax - 1) {
                    value.s[n] = p[n];
                }
                ++n;
            }
            value.s[n < kConsoleWordMax - 1 ? n : kConsoleWordMax - 1] = '\0';
            p += n;
        }
        ++out.count;
    }
    return out.count;
}
