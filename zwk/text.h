// Text helpers of the platform library.
#pragma once

// Whether two names are the same, ignoring the case of letters.
bool textSameNoCase(const char* a, const char* b);
