/*
 * Exercises letterbox mode: its two bars, the fade over the picture between them, and the title,
 * stardate and dialog texts with the script procedures they call. The mode is global state, so
 * each fixture starts it in SetUp and stops it in TearDown. Time comes from a fake clock, and the
 * text tests advance it and then call letterboxDraw, which returns 1 while a text is up and 0 once
 * none is. Script calls are observed through an opcode that records the codes a listener program
 * hears. The last fixture adds a sound system, because a spoken dialog ends with its speech and
 * not by the clock.
 */
#include "game/station/letterbox.h"

#include "engine/viewport_hud.h"
#include "game/script/interpret.h"
#include "game/base/fontmgr.h"
#include "tests/game/script/script_fixture.h"
#include "tests/game/sound/sfx_fixture.h"
#include "tests/game/station/hud_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace letterbox_test {

namespace {

class Letterbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        testclock::install(1000);
        letterboxStart();
    }
    void TearDown() override
    {
        letterboxStop();
        testclock::uninstall();
    }
    // Alpha of the fade quad now, or -1 without one.
    static float fadeAlpha()
    {
        // The count tells whether there is a fade at all, which alpha alone cannot: a fade at its
        // very start or end has a quad with alpha 0. The quad spans y 80 to 400, the picture
        // between the bars.
        HudPoint quad[4];
        int32_t count = 0;
        float r = 0.0f;
        float g = 0.0f;
        float b = 0.0f;
        float alpha = 0.0f;
        letterboxGetFade(quad, &count, &r, &g, &b, &alpha);
        if (count == 0) {
            EXPECT_EQ(alpha, 0.0f);
            return -1.0f;
        }
        EXPECT_EQ(count, 4);
        EXPECT_EQ(quad[0].y, 80);
        EXPECT_EQ(quad[2].y, 400);
        return alpha;
    }
};

// Bar 1 covers y 0..80 and bar 2 y 400..480 of the 640 x 480 screen. Corner 0 lies on a bar's
// upper edge, corners 2 and 3 on its lower one.
TEST_F(Letterbox, BarsOnlyWhileOn)
{
    HudPoint bar[4];
    int32_t count = 0;
    letterboxGetBar(1, bar, &count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(bar[2].x, 640);
    EXPECT_EQ(bar[2].y, 80);
    letterboxGetBar(2, bar, &count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(bar[0].y, 400);
    EXPECT_EQ(bar[3].y, 480);
    // The count still holds 4 from bar 2, so reading 0 shows that an unknown bar number writes the
    // count too.
    letterboxGetBar(3, bar, &count);
    EXPECT_EQ(count, 0);
    letterboxStop();
    letterboxGetBar(1, bar, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(letterboxIsOn(), 0);
}

// Alpha out is elapsed time over duration, held at 1: 1000 ms of 2 s gives 0.5, and 9000 ms is
// still 1.0. Alpha in is the reverse: 500 ms of 2 s gives 1 - 0.25 = 0.75. Exactly at 2000 ms the
// quad is still there with alpha 0, and one millisecond later it is gone.
TEST_F(Letterbox, FadeOutCoversAndStaysFadeInUncovers)
{
    struct Step {
        uint32_t ms;  // since the fade started
        float alpha;  // -1: no quad
    };
    EXPECT_EQ(fadeAlpha(), -1.0f);
    letterboxFadeOut(2.0, 0.0f, 0.0f, -3.0f);
    for (const Step& s : {Step{0, 0.0f}, Step{1000, 0.5f}, Step{2000, 1.0f}, Step{9000, 1.0f}}) {
        testclock::set(1000 + s.ms);
        EXPECT_NEAR(fadeAlpha(), s.alpha, 1e-4) << "out at " << s.ms;
    }
    // The clock goes back to 1000 before the fade in starts, since its steps are again counted
    // from there.
    testclock::set(1000);
    letterboxFadeIn(2.0, 2.0f, 0.0f, 0.0f);
    for (const Step& s : {Step{0, 1.0f}, Step{500, 0.75f}, Step{2000, 0.0f}, Step{2001, -1.0f}}) {
        testclock::set(1000 + s.ms);
        EXPECT_NEAR(fadeAlpha(), s.alpha, 1e-4) << "in at " << s.ms;
    }
    HudPoint quad[4];
    int32_t count = 0;
    float rgba[4] = {};
    // The fade in is over and has no quad any more, but its colour can still be read: the red of
    // 2.0 comes back as 1.
    letterboxGetFade(quad, &count, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
    EXPECT_EQ(rgba[0], 1.0f) << "colours are clamped";
}

// The clock stands still here, so the end state must be there on the first read: full cover after
// a fade out, no quad after a fade in. A negative duration behaves like zero.
TEST_F(Letterbox, FadeWithoutDurationCompletesAtOnce)
{
    for (double duration : {0.0, -1.0}) {
        letterboxFadeOut(duration, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(fadeAlpha(), 1.0f) << duration;
        letterboxFadeIn(duration, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(fadeAlpha(), -1.0f) << duration;
    }
}

// Nothing is drawn in this test, so the code stays recorded until the next start; the text tests
// below show a draw taking it up.
TEST_F(Letterbox, AbortIsRecordedAndStartClearsIt)
{
    letterboxAbort(2);
    EXPECT_EQ(letterboxGetAbort(), 2);
    letterboxStart();
    EXPECT_EQ(letterboxGetAbort(), 0);
}

}  // namespace

// ---- Texts, aborts and their script procedures ----

namespace {

using hudtest::heardOp;
using hudtest::kHeardOp;
using hudtest::kListener;

// Runs the texts against a scratch screen and a script program, the listener, whose procedure
// records each code it is called with.
class LetterboxText : public script_test::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        testclock::install(1000);
        ASSERT_TRUE(screen.open(testtmp::freshDir("letterbox"), {1, 6, 8}));
        // The opcode is registered before the listener is loaded and run, since the listener's
        // script uses it.
        interpretAddOpcode(kHeardOp, heardOp);
        listener = start(kListener, "listener.int");
        interpret(listener, -1);
        // Drops whatever was recorded while the listener started, so that a test sees only the
        // calls made by letterbox texts.
        hudtest::heard.clear();
        letterboxStart();
    }
    void TearDown() override
    {
        // The mode is stopped while the script system is still up, so no text is left referring to
        // a program after the base fixture has torn down.
        letterboxStop();
        screen.close();
        testclock::uninstall();
        ScriptTest::TearDown();
    }
    // Draws one frame at ms on the fake clock from a clear screen.
    int frameAt(uint32_t ms)
    {
        // The screen is cleared before the draw, so ink found afterwards belongs to this frame
        // alone.
        testclock::set(ms);
        screen.clear();
        return letterboxDraw();
    }

    hudtest::Screen screen;
    ScriptProgram* listener = nullptr;
};

TEST_F(LetterboxText, DialogWithoutSpeechLastsItsDurationThenTellsItsProcedure)
{
    // No sound system here, so a speech name that cannot play leaves the dialog timed.
    for (const char* speech : {static_cast<const char*>(nullptr), "missing"}) {
        // Both rounds set the dialog at 1000 ms, so 2.0 s end at 3000: the frame at 2999 still
        // shows it, the one at 3000 does not. The procedure hears 0 in the frame that ends the
        // dialog, and the later frame at 3100 must not call it again.
        hudtest::heard.clear();
        testclock::set(1000);
        letterboxSetDialog("Hello", speech, 2.0, listener, 1);
        EXPECT_EQ(frameAt(1000), 1);
        EXPECT_GT(screen.inked(120, 410, 170, 424), 0) << "below the bottom bar at x 120";
        EXPECT_EQ(frameAt(2999), 1);
        EXPECT_TRUE(hudtest::heard.empty());
        EXPECT_EQ(frameAt(3000), 0);
        EXPECT_EQ(screen.inked(0, 0, 640, 480), 0);
        EXPECT_EQ(hudtest::heard, std::vector<int>{0});
        EXPECT_EQ(frameAt(3100), 0);
        EXPECT_EQ(hudtest::heard, std::vector<int>{0}) << "told once";
    }
}

// The 46-character text breaks at its blank and leaves 35 on line one. The 45 c's have no blank,
// so the line is cut at 40. The 2000 d's would need 50 lines, but only the four that fit are
// drawn.
TEST_F(LetterboxText, DialogLinesBreakAtBlanksAndStopAboveTheScreenEdge)
{
    using hudtest::kGlyphAdvance;
    struct Case {
        std::string text;
        int firstLineChars;  // characters drawn on line one
        int lines;
    };
    // 40 characters of 10 pixels fill the 400-pixel line; 14-pixel lines below 400 leave room
    // for (460 - 400) / 14 = 4.
    const Case cases[] = {
        {std::string(35, 'a') + " " + std::string(10, 'b'), 35, 2},
        {std::string(45, 'c'), 40, 2},
        {std::string(2000, 'd'), 40, 4},
    };
    for (const Case& c : cases) {
        letterboxSetDialog(c.text.c_str(), nullptr, 5.0, nullptr, 0);
        ASSERT_EQ(frameAt(1000), 1);
        // The right end of line one: 35 characters end at 120 + 350 = 470, so the last cell must
        // have ink and everything right of it none.
        const int x = 120 + kGlyphAdvance * c.firstLineChars;
        EXPECT_GT(screen.inked(x - kGlyphAdvance, 410, x, 424), 0) << c.text.size();
        EXPECT_EQ(screen.inked(x, 410, 640, 424), 0) << c.text.size();
        // The fifth line, y 466 to 480, is checked as well and must stay empty even for the
        // longest text.
        for (int line = 0; line < 5; ++line) {
            const int y = 410 + 14 * line;
            EXPECT_EQ(screen.inked(120, y, 640, std::min(y + 14, 480)) > 0, line < c.lines)
                << c.text.size() << " line " << line;
        }
    }
}

TEST_F(LetterboxText, TitleFadesInAndOutCentred)
{
    struct Step {
        double duration;
        uint32_t ms;  // since it was set
        uint32_t level;
    };
    const Step steps[] = {
        {5.0, 0, 0},
        {5.0, 500, 15},
        {5.0, 2000, 31},
        {5.0, 4500, 15},
        // Too short to come fully in: the fade out has begun at 0.6 s.
        {1.5, 600, 27},
    };
    for (const Step& s : steps) {
        letterboxSetTitle("TITLE", listener, s.duration, 1);
        testclock::set(1000 + s.ms);
        screen.clear();
        ASSERT_EQ(letterboxDraw(), 1);
        const int width = 5 * hudtest::kGlyphAdvance;
        const int x = (640 - width) / 2;
        // Five characters are 50 pixels wide, so the title starts at x 295; the pixel read lies
        // two in and two down from its corner.
        const uint16_t expect = s.level == 0 ? 0 : fontColourRamp(s.level * 0x010101u)[224];
        EXPECT_EQ(screen.pixel(x + 2, 36 + 2), expect) << s.duration << " at " << s.ms;
        EXPECT_EQ(screen.inked(0, 0, x, 480), 0);
        // A title counts from the clock at the moment it is set, so the clock returns to 1000
        // before the next one.
        testclock::set(1000);
    }
}

// The text is set at 1000 ms. Twenty characters at sixteen a second take 1.25 s, so the frame at
// 2250 has them all, and 3.0 s end at 4000. The frame at 3900 has 0.1 s left, inside the closing
// fade.
TEST_F(LetterboxText, StardateTypesSixteenCharactersASecondAndFadesAtTheEnd)
{
    const std::string text(20, '7');
    letterboxSetStardate(text.c_str(), nullptr, 3.0, 0);
    // Reads one fixed pixel inside the given character's cell; all characters are the same glyph,
    // so their values can be compared directly.
    auto brightness = [&](int character) {
        const int x = 8 + hudtest::kGlyphAdvance * character + 2;
        return screen.pixel(x, 400 - 16 + 2) >> 11;  // red, 5 bits
    };
    // 0.5 s: eight typed, then three fading in at 0.75, 0.5, 0.25.
    ASSERT_EQ(frameAt(1500), 1);
    const int full = brightness(0);
    EXPECT_GT(full, 0);
    EXPECT_EQ(brightness(7), full);
    EXPECT_LT(brightness(8), full);
    EXPECT_LT(brightness(9), brightness(8));
    EXPECT_EQ(brightness(11), 0);
    ASSERT_EQ(frameAt(2250), 1);
    EXPECT_EQ(brightness(19), full) << "all typed at 1.25 s";
    ASSERT_EQ(frameAt(3900), 1);
    EXPECT_GT(brightness(0), 0);
    EXPECT_LT(brightness(0), full) << "the last quarter second fades";
    EXPECT_EQ(frameAt(4000), 0);
}

// A shown text takes the abort and ends; the abort callback is called only when no text is up.
// Either way the code is delivered by the next draw, which also resets it to 0.
TEST_F(LetterboxText, AbortsReachTheShownTextOrElseTheAbortCallback)
{
    // Esc during a title: its procedure hears the code, then 0 as it ends, in the same frame.
    letterboxSetTitle("T", listener, 10.0, 1);
    ASSERT_EQ(frameAt(1000), 1);
    letterboxAbort(1);
    EXPECT_EQ(frameAt(1100), 0);
    EXPECT_EQ(hudtest::heard, (std::vector<int>{1, 0}));
    EXPECT_EQ(letterboxGetAbort(), 0);

    // Nothing shown: the abort callback hears it.
    hudtest::heard.clear();
    letterboxSetAbortCallback(listener, 1);
    letterboxAbort(2);
    frameAt(1200);
    EXPECT_EQ(hudtest::heard, std::vector<int>{2});

    // A start clears the abort callback.
    hudtest::heard.clear();
    letterboxStart();
    letterboxAbort(2);
    frameAt(1300);
    EXPECT_TRUE(hudtest::heard.empty());
}

// Both the title and the abort callback refer to the program when it is freed. The first abort
// still ends the title without calling its procedure; the second finds no text and so tries the
// callback. If either reference survived, freed memory would be called.
TEST_F(LetterboxText, FreedProgramIsForgottenNotCalled)
{
    ScriptProgram* doomed = load(kListener, "doomed.int");
    interpret(doomed, -1);
    letterboxSetTitle("T", doomed, 10.0, 1);
    letterboxSetAbortCallback(doomed, 1);
    ASSERT_EQ(frameAt(1000), 1);
    forget(doomed);
    interpretFreeProgram(doomed);
    letterboxAbort(1);
    EXPECT_EQ(frameAt(1100), 0);
    letterboxAbort(2);
    frameAt(1200);
    EXPECT_TRUE(hudtest::heard.empty());
}

// Stops the mode from inside a script procedure, so the texts disappear while letterboxDraw is
// still in the middle of its call.
void stopOp(ScriptProgram*)
{
    letterboxStop();
}

TEST_F(LetterboxText, ProcedureMayEndTheModeFromItsCall)
{
    // As a mission does when its title ends: the procedure stops letterbox mode.
    interpretAddOpcode(0x8250, stopOp);
    ScriptProgram* ender = load(".entry\n halt\n.proc ended 1\n push_base\n op 0x8250\n push 0\n leave\n", "ender.int");
    interpret(ender, -1);
    letterboxSetTitle("T", ender, 1.0, 1);
    // All three texts are overdue at 2500, so whichever procedure runs first stops the mode while
    // the others still wait for their end in the same draw. The draw must not go on with texts
    // that are already gone.
    letterboxSetStardate("S", ender, 1.0, 1);
    letterboxSetDialog("D", nullptr, 1.0, ender, 1);
    ASSERT_EQ(frameAt(1000), 1);
    EXPECT_EQ(frameAt(2500), 0);
    EXPECT_EQ(letterboxIsOn(), 0);
    letterboxStart();
    EXPECT_EQ(frameAt(2600), 0) << "the texts went with the mode";
}

// Starting the mode keeps a text that was set before it, although it clears a pending abort and
// the abort callback. Stopping drops the text without the closing 0 its procedure would otherwise
// hear.
TEST_F(LetterboxText, TextsSetWhileOffWaitForTheModeAndStopFreesThem)
{
    letterboxStop();
    letterboxSetTitle("T", listener, 10.0, 1);
    EXPECT_EQ(frameAt(1000), 0);
    EXPECT_EQ(screen.inked(0, 0, 640, 480), 0);
    letterboxStart();
    EXPECT_EQ(frameAt(1100), 1);
    letterboxStop();
    letterboxStart();
    EXPECT_EQ(frameAt(1200), 0);
    EXPECT_TRUE(hudtest::heard.empty()) << "stopping ends texts silently";
}

}  // namespace

// ---- The dialog's speech ----

namespace {

// Uses the sound fixture, so a speech name can really play: "hail" is found as hail.scd on the
// fixture's fake disk.
class LetterboxSpeech : public sfxtest::SfxFixture {
protected:
    void SetUp() override
    {
        SfxFixture::SetUp();
        testclock::install(1000);
        letterboxStart();
        // A short clip: 200 samples of raw 8-bit sound.
        sfxtest::g_disk["hail.scd"] = std::vector<uint8_t>(200, 100);
    }
    void TearDown() override
    {
        letterboxStop();
        testclock::uninstall();
        SfxFixture::TearDown();
    }
};

// With speech playing, the 0.5 s duration is ignored: five seconds on the clock do not end the
// dialog. Only mixing moves the clip forward, and mix(400) carries it past its end.
TEST_F(LetterboxSpeech, SpokenDialogLastsAsLongAsItsSpeechWhateverItsDuration)
{
    letterboxSetDialog("Hail", "hail", 0.5, nullptr, 0);
    EXPECT_EQ(letterboxDraw(), 1);
    testclock::advance(5000);
    EXPECT_EQ(letterboxDraw(), 1) << "still speaking";
    mix(400);
    EXPECT_EQ(letterboxDraw(), 0) << "the speech has ended";
}

// The clock does not move and the 60 s are far from over, so the dialog can only end because
// setting the title stopped its speech.
TEST_F(LetterboxSpeech, SettingAnotherTextStopsTheSpeech)
{
    letterboxSetDialog("Hail", "hail", 60.0, nullptr, 0);
    EXPECT_EQ(letterboxDraw(), 1);
    // A title that is never shown: only the dialog could draw.
    letterboxSetTitle(nullptr, nullptr, 0.0, 0);
    EXPECT_EQ(letterboxDraw(), 0);
}

}  // namespace

}  // namespace letterbox_test
