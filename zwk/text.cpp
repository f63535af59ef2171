/*
 * Compares two strings byte by byte through tolower; strings of different length never match.
 */
#include "zwk/text.h"

#include <cctype>

bool textSameNoCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}
