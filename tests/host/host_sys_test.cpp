#include "host/host_sys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string wrap(const char* text, int columns)
{
    std::vector<char> out(host_message_box_wrap(text, columns, nullptr, 0) + 1);
    host_message_box_wrap(text, columns, out.data(), out.size());
    return out.data();
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The text a message box shows is broken into lines no longer than a line holds, at blanks where
// it can be: a long line made the desktop's box wider than the screen, its text cut at both edges.
TEST(HostMessageBox, LongTextIsWrappedAtBlanksIntoLinesTheBoxHolds)
{
    struct Case {
        const char* text;
        int columns;
        const char* shown;
    };
    const Case cases[] = {
        {"short", 60, "short"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"one two  three", 7, "one two\nthree"},
        // A word longer than a line (a folder's path) is broken inside it.
        {"in /a/very/long/path/name here", 10, "in\n/a/very/lo\nng/path/na\nme here"},
        // The text's own line breaks stay; blanks at a break go.
        {"first line\nsecond   \nthird", 60, "first line\nsecond\nthird"},
        {"", 60, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrap(c.text, c.columns), c.shown) << c.text;
    }

    // The start-up box for a missing data file, with a deep folder: every line within the
    // columns, every word of the text still there in order.
    const std::string text = "The data file data.dat is missing: it was looked for in "
                             "/home/player/games/tarvesh-vornhall/build/game/a-folder-with-a-long-name, the folder "
                             "of the program. The game's fonts, pictures and scripts are in it.";
    const std::string shown = wrap(text.c_str(), kHostMessageBoxColumns);
    std::string joined;
    for (const std::string& line : lines_of(shown)) {
        EXPECT_LE(line.size(), static_cast<size_t>(kHostMessageBoxColumns)) << line;
        EXPECT_FALSE(line.empty());
        joined += line;
    }
    std::string unbroken;
    for (char c : text) {
        if (c != ' ') {
            unbroken += c;
        }
    }
    std::string joined_unbroken;
    for (char c : joined) {
        if (c != ' ') {
            joined_unbroken += c;
        }
    }
    EXPECT_EQ(joined_unbroken, unbroken);
    EXPECT_GE(lines_of(shown).size(), 4u);
}

// A buffer too small gets what fits, terminated, and the return says how long the whole is.
TEST(HostMessageBox, AShortBufferIsFilledAndTerminated)
{
    char out[8];
    EXPECT_EQ(host_message_box_wrap("one two three", 7, out, sizeof out), 13u);
    EXPECT_STREQ(out, "one two");
    EXPECT_EQ(host_message_box_wrap("abc", 7, nullptr, 0), 3u);
}

}  // namespace
