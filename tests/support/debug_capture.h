// Collects what the debug output receives, for tests that check a routine's error lines:
// debug_set_output(testdebug::capture), clear testdebug::text at the start of each test.
#pragma once

#include <string>

namespace testdebug {

inline std::string text;

inline int capture(const char* line)
{
    text += line;
    return 0;
}

}  // namespace testdebug
