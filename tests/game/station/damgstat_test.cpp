// The split of a duration into weeks, days, hours, minutes and seconds for the clock readouts.
#include "game/station/damgstat.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

TEST(Damgstat, DurationsSplitIntoWeeksDaysHoursMinutesSeconds)
{
    struct Case {
        double seconds;
        int fields[5];
    };
    const Case cases[] = {
        {86400.0 + 3600.0 + 60.0 + 1.0, {0, 1, 1, 1, 1}},
        {2 * 604800.0 + 6 * 86400.0 + 23 * 3600.0 + 59 * 60.0 + 59.9, {2, 6, 23, 59, 59}},
        {59.999, {0, 0, 0, 0, 59}},
        {0.0, {0, 0, 0, 0, 0}},
        {-5.0, {0, 0, 0, 0, 0}},
        {std::numeric_limits<double>::quiet_NaN(), {0, 0, 0, 0, 0}},
        {std::numeric_limits<double>::infinity(), {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        int f[5] = {-1, -1, -1, -1, -1};
        damgstatSplitDuration(c.seconds, &f[0], &f[1], &f[2], &f[3], &f[4]);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(f[i], c.fields[i]) << c.seconds << " #" << i;
        }
    }
    int secs = -1;
    damgstatSplitDuration(61.0, nullptr, nullptr, nullptr, nullptr, &secs);
    EXPECT_EQ(secs, 1) << "missing outputs are skipped";
}

// The mission clock's one text: whole days (weeks counted in), then two-digit hours, minutes and
// seconds; the magnitude of a negative time; nothing past the buffer's end.
TEST(Damgstat, ClockTextReadsDaysThenHoursMinutesSeconds)
{
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0d 00:00:00"},
        {909.5, "0d 00:15:09"},
        {86400.0 + 6 * 3600.0 + 16 * 60.0 + 44.0, "1d 06:16:44"},
        {-(86400.0 + 6 * 3600.0 + 16 * 60.0 + 44.0), "1d 06:16:44"},
        {2 * 604800.0 + 3 * 86400.0 + 59.0, "17d 00:00:59"},
        {std::numeric_limits<double>::quiet_NaN(), "0d 00:00:00"},
    };
    for (const Case& c : cases) {
        char text[32] = "unwritten";
        damgstatClockText(c.seconds, text, sizeof text);
        EXPECT_EQ(std::string(text), c.text) << c.seconds;
    }
    char small[6] = "xxxxx";
    damgstatClockText(3661.0, small, sizeof small);
    EXPECT_EQ(std::string(small), "0d 01");
}

}  // namespace
