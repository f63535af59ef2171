// The lobby's screen controls in a 640 x 480 managed window: pictures written as PCX files, a
// block game font, the mouse fed to the platform buttons, drawing read back from the window.
#include "game/qvnet/scrctrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/poly.h"
#include "game/scene/viewer.h"
#include "game/base/bmp.h"
#include "game/base/config.h"
#include "game/base/fontmgr.h"
#include "game/space/starmap.h"
#include "game/ui/window.h"
#include "host/host_time.h"
#include "tests/engine/poly_fixture.h"
#include "tests/support/ui_screen.h"
#include "tools/aafwrite.h"
#include "zwk/db.h"
#include "zwk/font.h"
#include "zwk/mouse.h"
#include "zwk/win.h"

namespace {

constexpr int kFont = 111;  // the controls' own font; 110 is the labels'
// Glyphs are 9 wide with 1 pixel of spacing, so a text of n characters is 10 n pixels wide; the
// expected positions in the tests are worked out from that.
constexpr int kGlyph = 9;
constexpr int kLine = 14;
constexpr int kAdvance = kGlyph + 1;
// writeFonts makes no file for this number, so a control that uses it has no font to measure or
// draw with.
constexpr int kMissingFont = 115;

// The colours are spaced so that a pixel read back tells which picture or text it came from, even
// through the tolerance of near().
constexpr uint8_t kNormal = 100;
constexpr uint8_t kBackdrop = 30;
constexpr uint8_t kPressedOwn = 150;
constexpr uint8_t kFaceUp = 160;
constexpr uint8_t kFaceDown = 170;
constexpr uint8_t kThumb = 180;
constexpr uint8_t kBarThumb = 190;
constexpr uint8_t kBoxPaper = 60;
constexpr uint8_t kInk = 240;

struct Box {
    int x, y, w, h;
};
// Places in the pressed picture.
constexpr Box kButtonPlace{20, 20, 100, 30};
// A toggle button's two faces are copied from these places, which differ from where the button
// stands; kButtonPlace by contrast is both the button's position and its pressed look.
constexpr Box kUpFace{300, 300, 100, 30};
constexpr Box kDownFace{300, 340, 100, 30};
constexpr Box kThumbPlace{500, 400, 20, 10};
constexpr Box kBarThumbPlace{600, 100, 10, 10};

// The buffer must be 640 wide and the box must lie inside it, as nothing is clipped here.
void fillBox(std::vector<uint8_t>& p, const Box& b, uint8_t c)
{
    for (int y = b.y; y < b.y + b.h; ++y) {
        std::memset(&p[static_cast<size_t>(y) * 640 + b.x], c, static_cast<size_t>(b.w));
    }
}

// Every printable character a solid block; '_' only its bottom row, so the caret shows.
void writeFonts(const std::filesystem::path& dir)
{
    aaf::Font f;
    f.ascent = kLine;
    f.spacing = 1;
    f.spaceWidth = kGlyph;
    // Codes 33 to 126 get a glyph and the space has a width of its own. Codes outside this range
    // stay without one, which the refusal test for typed characters relies on.
    for (int c = 33; c < 127; ++c) {
        f.glyphs[c].width = kGlyph;
        f.glyphs[c].height = kLine;
        f.glyphs[c].levels.assign(kGlyph * kLine, c == '_' ? 0 : 7);
    }
    for (int i = 0; i < kGlyph; ++i) {
        // For '_' these are entries 13 * 9 = 117 to 125, the last of its 14 rows. Letters light
        // their top row too, so a test can tell the caret from them.
        f.glyphs['_'].levels[(kLine - 1) * kGlyph + i] = 7;
    }
    const std::vector<uint8_t> bytes = aaf::encode(f);
    for (int n : {10, 11}) {
        ASSERT_TRUE(aaf::write_file((dir / ("font" + std::to_string(n) + ".aaf")).string(), bytes));
    }
}

// Control callbacks are plain functions without a context argument, so they record into globals,
// which SetUp clears for each test.
std::vector<int> g_clicks;
void onClick(int id)
{
    g_clicks.push_back(id);
}
std::vector<int> g_selections;
// Receives the item index, or -1 when a click takes the selection away.
void onSelect(int index)
{
    g_selections.push_back(index);
}
std::vector<int> g_offsets;
// Checks the range on every call: the lower end is 0 and the upper end is not below it.
void onSlide(int offset, int low, int high)
{
    EXPECT_EQ(low, 0);
    EXPECT_GE(high, 0);
    g_offsets.push_back(offset);
}
int g_continued = 0;
void onClosed()
{
    ++g_continued;
}

class LobbyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testui::start(std::string("lobby_") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        const std::filesystem::path dir = std::filesystem::current_path();
        ASSERT_NE(db_open_database(nullptr, nullptr, (dir.string() + "/").c_str(), 0), nullptr);
        // The fonts have to be on disk before fontInit, and the manager is registered with the
        // font layer before any control asks for a font.
        writeFonts(dir);
        ASSERT_EQ(fontInit(), 0);
        ASSERT_EQ(font_register_manager(fontManager()), 0);
        // The controls ask for .gfx names while writePictures writes .pcx files; the resolver
        // joins the two.
        imageSetPathResolver(testui::gfxAsPcx);
        engineSetFileCallbacks(mainFileOpen, mainFileClose, mainFileRead, mainFileSeek, mainFileWrite, mainFileTell);
        writePictures();
        // Controls make their buttons in the selected window and draw into it, so it must exist
        // before Load and Draw.
        ASSERT_GE(windowCreate("network", 0, 0, 640, 480, 0, 0), 0);
        ASSERT_GE(windowSelect("network"), 0);
        win_show_window(windowGetCurrentId());
        // Parks the pointer in the lower right corner, so a position left by an earlier test
        // cannot press or hover over a control.
        mouse_at(630, 470, 0);
        g_clicks.clear();
        g_selections.clear();
        g_offsets.clear();
        g_continued = 0;
        // The pressed picture comes first, the normal one second. The Draw that follows uses up
        // the pending redraw, so a test starts with nothing marked.
        c().Load("pressed.gfx", "normal.gfx");
        c().Draw();
    }
    void TearDown() override
    {
        // Clear comes while the window and fonts still exist, because it closes an open message
        // box and takes the window buttons away.
        c().Clear();
        // The container is shared by all tests here, so help mode left on would turn the next
        // test's clicks into help requests.
        c().SetHelpMode(0);
        imageSetPathResolver(nullptr);
        engineResetCallbacks();
        fontShutdown();
        testui::stop();
    }

    static ControlContainer& c() { return controlContainer(); }
    static void writePictures()
    {
        std::filesystem::create_directories("mp");
        std::vector<uint8_t> normal(640 * 480, kNormal);
        // Colour 0 is a hole: the backdrop shows through these 10 x 10 pixels, and elsewhere the
        // normal picture covers it.
        fillBox(normal, {0, 0, 10, 10}, 0);
        ASSERT_TRUE(testui::writePcx("normal.pcx", 640, 480, normal));
        // The pressed picture is empty except for the places that controls copy from, so a wrong
        // source position shows up as a missing colour.
        std::vector<uint8_t> pressed(640 * 480, 0);
        fillBox(pressed, kButtonPlace, kPressedOwn);
        fillBox(pressed, kUpFace, kFaceUp);
        fillBox(pressed, kDownFace, kFaceDown);
        fillBox(pressed, kThumbPlace, kThumb);
        fillBox(pressed, kBarThumbPlace, kBarThumb);
        ASSERT_TRUE(testui::writePcx("pressed.pcx", 640, 480, pressed));
        std::vector<uint8_t> box(640 * 480, 0);
        fillBox(box, {120, 100, 400, 250}, kBoxPaper);
        ASSERT_TRUE(testui::writePcx("mp/msgbox.pcx", 640, 480, box));
        ASSERT_TRUE(testui::writePcx("mp/bg.pcx", 640, 480, std::vector<uint8_t>(640 * 480, kBackdrop)));
    }
    // The pointer to a window point with these buttons; the platform buttons react.
    static void mouse_at(int x, int y, int buttons)
    {
        // The mouse feed takes a movement, not a position, so the step is the target minus where
        // the pointer is now.
        int hx = 0;
        int hy = 0;
        mouse_get_position(&hx, &hy);
        mouse_feed_event(x - hx, y - hy, buttons);
        win_check_all_buttons();
    }
    // The platform buttons take one step a pass: leaving one button, then entering the next.
    static void click(int x, int y)
    {
        // The first call and the two extra passes let the buttons settle under the pointer before
        // the press; press and release then happen on the same spot.
        mouse_at(x, y, 0);
        win_check_all_buttons();
        win_check_all_buttons();
        mouse_at(x, y, 1);
        mouse_at(x, y, 0);
    }
    static void redraw()
    {
        // Draw leaves the window alone unless something is marked, so a test that wants a fresh
        // picture marks it first.
        c().MarkForRedraw();
        c().Draw();
    }
    static int px(int x, int y) { return testui::pixel(x, y); }
    // Text goes through the font's remap table, which lands on a grey of nearly the same level.
    static bool near(int pixel, int colour) { return std::abs(pixel / 3 - colour / 3) <= 2; }
    // Compares in steps of three levels with a slack of two. Ink 240 gives 80 and accepts 78 to
    // 82; the selection colour 250 gives 83 and is still told apart.
    static bool at(int x, int y, int colour) { return near(px(x, y), colour); }
    // Pixels of a box that are ink (neither the normal picture nor the backdrop).
    static int inked(int x0, int y0, int w, int h, int ink)
    {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                n += near(px(x, y), ink) ? 1 : 0;
            }
        }
        return n;
    }
    // Labels and message box text are drawn in black. Through near() levels 0 to 8 count as black,
    // which none of the picture colours reach.
    static int blackInk() { return 0; }
};

// --- The container -------------------------------------------------------------------------

class ScreenControls : public LobbyFixture {};

TEST_F(ScreenControls, TheNormalPictureShowsTheBackdropInItsHolesAndRedrawsOnlyWhenMarked)
{
    EXPECT_EQ(px(5, 5), kBackdrop);
    EXPECT_EQ(px(50, 50), kNormal);
    EXPECT_FALSE(c().NeedsRedraw());
    // Writes straight into the window buffer. The mark survives as long as Draw copies nothing
    // there.
    windowGetBuffer()[50 * 640 + 50] = 7;
    c().Draw();
    EXPECT_EQ(px(50, 50), 7) << "nothing to redraw: the window is left alone";
    c().SetImageSource(99, 0, 0);
    c().Draw();
    EXPECT_EQ(px(50, 50), 7) << "an unknown id does nothing";
    redraw();
    EXPECT_EQ(px(50, 50), kNormal);

    // Pictures that do not load leave the page blank rather than failing.
    c().Load("none.gfx", "none.gfx");
    c().Draw();
    // Without a normal picture nothing covers the backdrop, so it shows here as well as in the
    // corner hole.
    EXPECT_EQ(px(50, 50), kBackdrop);
}

TEST_F(ScreenControls, TheMessageBoxTakesTheControlsAwayAndGivesThemBackWhenClicked)
{
    // Window button names are a prefix for the kind of control and its three-digit id: "w001" for
    // button 1, "wt002" for text 2.
    c().AddButton(1, kButtonPlace.x, kButtonPlace.y, kButtonPlace.w, kButtonPlace.h, kButtonPush, onClick);
    c().AddText(2, 200, 20, 100, 20, kFont, kInk, "T");
    c().ShowMessageBox("Title", "one\ntwo", onClosed);
    EXPECT_EQ(windowButtonFind("w001"), nullptr);
    EXPECT_EQ(windowButtonFind("wt002"), nullptr);
    ASSERT_NE(windowButtonFind("ws_messagebox"), nullptr);
    // The container takes the control in at once but holds its window button back until the box
    // closes; otherwise the control could be clicked under the box.
    c().AddButton(3, 400, 20, 50, 20, kButtonPush, onClick);
    EXPECT_EQ(windowButtonFind("w003"), nullptr) << "added while the box is open: no window button yet";
    c().Draw();
    EXPECT_EQ(px(125, 105), kBoxPaper);
    const int ink = blackInk();
    // Title centred in the 380-pixel column on the line 112 + h; lines at 112 + 3h and one h lower.
    const int titleWidth = 5 * kAdvance;
    // The title is 50 wide, so it starts at 133 + (380 - 50) / 2 = 298, on row 126. The pixel to
    // its left must be free of ink.
    EXPECT_TRUE(at(133 + (380 - titleWidth) / 2, 112 + kLine, ink));
    EXPECT_FALSE(at(133 + (380 - titleWidth) / 2 - 1, 112 + kLine, ink));
    EXPECT_TRUE(at(133, 112 + 3 * kLine, ink));
    EXPECT_TRUE(at(133, 112 + 4 * kLine, ink));
    // The two lines stand at rows 154 and 168. There must be no third one at 182, and nothing
    // right of the three letters, where a drawn line break would show.
    EXPECT_EQ(inked(133, 112 + 5 * kLine, 380, kLine, ink), 0);
    EXPECT_EQ(inked(133 + 3 * kAdvance, 112 + 3 * kLine, 20, 2 * kLine, ink), 0);

    // A second box closes the first, whose continuation runs.
    c().ShowMessageBox("Again", "x", onClosed);
    EXPECT_EQ(g_continued, 1);
    EXPECT_TRUE(c().MessageBoxOpen());
    click(300, 240);
    EXPECT_EQ(g_continued, 2);
    EXPECT_FALSE(c().MessageBoxOpen());
    EXPECT_EQ(windowButtonFind("ws_messagebox"), nullptr);
    for (const char* name : {"w001", "wt002", "w003"}) {
        // All three come back, including the button that was added while the box was open.
        EXPECT_NE(windowButtonFind(name), nullptr) << name;
    }
    EXPECT_TRUE(g_clicks.empty()) << "the click closed the box only";
}

TEST_F(ScreenControls, ClearWithTheBoxOpenRunsItsContinuationOnce)
{
    c().AddButton(1, 10, 10, 20, 20, kButtonPush, onClick);
    c().ShowMessageBox("T", "x", onClosed);
    // Clear closes the box the way a click does, so the continuation runs, and it removes the
    // controls too instead of giving them back.
    c().Clear();
    EXPECT_EQ(g_continued, 1);
    EXPECT_EQ(windowButtonFind("ws_messagebox"), nullptr);
    EXPECT_EQ(windowButtonFind("w001"), nullptr);
    EXPECT_EQ(c().FindButton(1), nullptr);
    // With no box open a second Clear has no continuation left to run.
    c().Clear();
    EXPECT_EQ(g_continued, 1);
}

TEST_F(ScreenControls, HelpModeShowsHelpInsteadOfActingAndEndsWithTheBox)
{
    c().AddButton(1, 20, 20, 100, 30, kButtonPush, onClick);
    c().AddButton(2, 200, 20, 100, 30, kButtonToggle, onClick);
    c().SetHelp(kHelpButton, 2, "Toggle", "Switches.");
    c().SetHelp(kHelpButton, 1, "Only a title", nullptr);
    // From here a press on a control asks for its help and neither changes its state nor calls its
    // callback.
    c().SetHelpMode(1);
    click(50, 30);
    EXPECT_FALSE(c().MessageBoxOpen()) << "help without both strings shows nothing";
    EXPECT_TRUE(g_clicks.empty());
    EXPECT_EQ(c().FindButton(1)->on, 0);
    click(250, 30);
    ASSERT_TRUE(c().MessageBoxOpen());
    EXPECT_EQ(c().FindButton(2)->on, 0);
    EXPECT_TRUE(g_clicks.empty());
    // Help mode stays on while its box is shown and ends when the box closes. The first click,
    // which had no help to show, did not end it.
    EXPECT_TRUE(c().HelpMode());
    click(250, 30);
    EXPECT_FALSE(c().MessageBoxOpen());
    EXPECT_FALSE(c().HelpMode()) << "showing help ends help mode";
    // The first click after help mode acts normally, which also shows that neither earlier click
    // reached the callback.
    click(250, 30);
    EXPECT_EQ(g_clicks, std::vector<int>{2});
}

TEST_F(ScreenControls, InputPassesReturnEveryCodeAndAMouseCodeLeavesTheRedrawFlag)
{
    char buffer[16] = "ab";
    EXPECT_EQ(c().HandleInput('x'), 'x') << "no text input: nothing typed";
    c().AddTextInput(1, 100, 100, 200, 20, sizeof buffer, buffer, 0, 0, kFont, kInk);
    // Adding the input marks the page; drawing clears the mark, so the checks below see just what
    // the input codes do.
    c().Draw();
    EXPECT_FALSE(c().NeedsRedraw());
    EXPECT_EQ(c().HandleInput(-2), -2);
    EXPECT_EQ(c().HandleInput(-1), -1);
    EXPECT_EQ(c().HandleInput(400), 400);
    // 200 has no glyph in the fonts, so it leaves the text alone and marks nothing, like the mouse
    // code -2 and the idle code -1.
    EXPECT_EQ(c().HandleInput(200), 200);
    EXPECT_FALSE(c().NeedsRedraw());
    // A typed character changes the text, so this time the page is marked. It goes after "ab"
    // because the cursor starts at the end.
    EXPECT_EQ(c().HandleInput('c'), 'c');
    EXPECT_TRUE(c().NeedsRedraw());
    EXPECT_STREQ(buffer, "abc");
}

// A name typed with # < > & % shows as typed and stays whole; a code no font draws is refused as
// it is typed, the text unchanged.
TEST_F(ScreenControls, ATextInputTakesWhatTheFontsDrawAndRefusesTheRest)
{
    char name[25] = "";
    c().AddTextInput(0, 227, 123, 98, 16, sizeof name, name, 1, 0, kFont, kInk);
    for (const char* typed = "Wen#dy_<&>%"; *typed != '\0'; ++typed) {
        // The cast keeps codes above 127 from turning negative, where they could be mistaken for
        // the mouse or idle codes.
        c().HandleInput(static_cast<unsigned char>(*typed));
    }
    EXPECT_STREQ(name, "Wen#dy_<&>%");
    // writeFonts gives glyphs to 33 to 126, so these four codes lie outside what can be drawn.
    for (int refused : {200, 233, 127, 1}) {
        c().HandleInput(refused);
        EXPECT_STREQ(name, "Wen#dy_<&>%") << refused;
    }
}

// --- Buttons, images, texts, sliders -------------------------------------------------------

class LobbyButtons : public LobbyFixture {};

TEST_F(LobbyButtons, APushButtonClicksOnlyWhenReleasedOverIt)
{
    c().AddButton(1, 20, 20, 100, 30, kButtonPush, onClick);
    // The pointer comes over the button before it is pressed, because entering and pressing are
    // separate steps for the platform button.
    mouse_at(50, 30, 0);
    mouse_at(50, 30, 1);
    EXPECT_EQ(c().FindButton(1)->on, 1);
    redraw();
    EXPECT_EQ(px(25, 25), kPressedOwn) << "pressed: its own place in the pressed picture";
    // Dragging off with the mouse button held turns the control off, and the release outside is
    // not a click.
    mouse_at(300, 300, 1);
    EXPECT_EQ(c().FindButton(1)->on, 0);
    mouse_at(300, 300, 0);
    EXPECT_TRUE(g_clicks.empty());
    redraw();
    EXPECT_EQ(px(25, 25), kNormal);

    click(50, 30);
    EXPECT_EQ(g_clicks, std::vector<int>{1});
    // The release of a button that is already off still clicks.
    ScreenButton::Callback(1, 1);
    // The callback list grows although the button was off before this release: a click hangs on
    // the release event, not on the on state.
    EXPECT_EQ(g_clicks, (std::vector<int>{1, 1}));

    // Without highlight an on button shows no pressed look.
    c().SetButtonState(1, 1);
    // The button stays on; the highlight setting changes just how it is drawn.
    c().SetButtonHighlight(1, 0);
    redraw();
    EXPECT_EQ(px(25, 25), kNormal);
}

TEST_F(LobbyButtons, ToggleFacesPicturesAndAKindThatIgnoresEverything)
{
    c().AddButton(1, 200, 100, 100, 30, kButtonToggle, onClick);
    c().SetButtonFaces(1, kUpFace.x, kUpFace.y, kDownFace.x, kDownFace.y);
    // Kind 2 gets a window button like the others, yet clicks on it are ignored, and in help mode
    // it shows no box although it has help text.
    c().AddButton(2, 200, 200, 100, 30, 2, onClick);
    c().SetHelp(kHelpButton, 2, "T", "x");
    c().AddImage(3, 400, 100, kThumbPlace.w, kThumbPlace.h, kThumbPlace.x, kThumbPlace.y);
    redraw();
    EXPECT_EQ(px(210, 110), kFaceUp);
    EXPECT_EQ(px(405, 105), kThumb);
    click(250, 110);
    EXPECT_EQ(c().FindButton(1)->on, 1);
    EXPECT_EQ(g_clicks, std::vector<int>{1});
    // A plain Draw is enough, as the click has marked the page itself.
    c().Draw();
    EXPECT_EQ(px(210, 110), kFaceDown);
    click(250, 110);
    EXPECT_EQ(c().FindButton(1)->on, 0);

    ASSERT_NE(windowButtonFind("w002"), nullptr);
    click(250, 210);
    c().SetHelpMode(1);
    click(250, 210);
    EXPECT_FALSE(c().MessageBoxOpen());
    // Both recorded clicks belong to the toggle, which calls back when going on and when going
    // off.
    EXPECT_EQ(g_clicks.size(), 2u);
    c().SetHelpMode(0);

    // A picture is centred on its button; an image with source x -1 draws nothing.
    c().SetButtonFaces(1, -1, 0, 0, 0);
    // The picture is 20 x 10 on a button of 100 x 30, so it starts (100 - 20) / 2 = 40 across and
    // (30 - 10) / 2 = 10 down. The source x of -1 above has taken the face away first.
    c().SetButtonPicture(1, kThumbPlace.x, kThumbPlace.y, kThumbPlace.w, kThumbPlace.h);
    c().SetImageSource(3, -1, 0);
    c().Draw();
    EXPECT_EQ(px(200 + 40, 100 + 10), kThumb);
    EXPECT_EQ(px(200 + 39, 100 + 10), kNormal);
    EXPECT_EQ(px(405, 105), kNormal);
}

// A label keeps 10 pixels on each side where it fits so; one that fits only inside the button's
// edges keeps 3, centred; a longer one starts 3 in and is clipped 3 before the right edge.
TEST_F(LobbyButtons, LabelsAreCentredInTheirMarginsOrTheEdgesAndClippedInside)
{
    const int fits = 3 * kAdvance;  // "ABC"
    // The label is 30 wide on a 70-pixel button, which leaves 20 on each side.
    c().AddButton(1, 100, 100, fits + 40, 30, kButtonPush, onClick);
    c().SetButtonLabel(1, "ABC");
    // A label 10 pixels narrower than its button, and one 4 pixels narrower.
    const int wide = 5 * kAdvance;
    // 50 pixels of label on 60 leave 5 on each side: too little for the 10-pixel margins but
    // enough for the 3-pixel edges, so it is centred.
    c().AddButton(2, 100, 200, wide + 10, 30, kButtonPush, onClick);
    c().SetButtonLabel(2, "ABCDE");
    // 50 on 54 would leave 2 on each side, less than the 3 pixels kept, so the label starts at 3
    // and loses its end.
    c().AddButton(3, 100, 300, wide + 4, 30, kButtonPush, onClick);
    c().SetButtonLabel(3, "ABCDE");
    c().Draw();
    const int ink = blackInk();
    // The text is centred in the height and then moved 2 down: 100 + (30 - 14) / 2 + 2 = 110.
    const int row1 = 100 + (30 - kLine) / 2 + 2;
    EXPECT_TRUE(at(100 + 20, row1, ink));
    EXPECT_FALSE(at(100 + 19, row1, ink));
    EXPECT_FALSE(at(100 + 20, row1 - 1, ink));
    const int row2 = 200 + (30 - kLine) / 2 + 2;
    EXPECT_TRUE(at(100 + 5, row2, ink));
    EXPECT_FALSE(at(100 + 4, row2, ink));
    EXPECT_EQ(inked(100 + 5 + wide, 200, 5, 30, ink), 0) << "whole, and nothing beyond it";
    const int row3 = 300 + (30 - kLine) / 2 + 2;
    EXPECT_TRUE(at(100 + 3, row3, ink));
    EXPECT_FALSE(at(100 + 2, row3, ink));
    // The clip is 54 - 6 = 48 wide, so columns 103 to 150 may hold ink and 151 to 153 must not.
    EXPECT_EQ(inked(100 + wide + 1, 300, 3, 30, ink), 0) << "clipped to width - 6";
}

TEST_F(LobbyButtons, StaticTextsAlignAndClipToTheirWidth)
{
    // Alignment 0 starts at the left, 1 ends at the right edge and 2 centres. "AB" is 20 wide, so
    // it begins at 100, 180 and 140.
    c().AddText(1, 100, 100, 100, 20, kFont, kInk, "AB");
    c().AddText(2, 100, 150, 100, 20, kFont, kInk, "AB");
    c().SetTextAlignment(2, 1);
    c().AddText(3, 100, 200, 100, 20, kFont, kInk, "AB");
    c().SetTextAlignment(3, 2);
    // Seven letters need 70 pixels and the control has 35, so the text is cut at column 135, in
    // the middle of a letter.
    c().AddText(4, 100, 250, 35, 20, kFont, kInk, "ABCDEFG");
    c().AddText(5, 100, 300, 100, 20, kFont, kInk, "AB");
    c().SetTextAlignment(5, 7);
    redraw();
    EXPECT_TRUE(at(100, 100, kInk));
    EXPECT_TRUE(at(100 + 100 - 2 * kAdvance, 150, kInk));
    EXPECT_FALSE(at(100 + 100 - 2 * kAdvance - 1, 150, kInk));
    EXPECT_TRUE(at(100 + (100 - 2 * kAdvance) / 2, 200, kInk));
    EXPECT_EQ(inked(135, 250, 100, kLine, kInk), 0);
    EXPECT_EQ(inked(100, 300, 100, kLine, kInk), 0) << "an unknown alignment draws nothing";
    c().SetText(1, "CDEFGH", 0);
    c().Draw();
    EXPECT_TRUE(at(100 + 5 * kAdvance, 100, kInk)) << "colour 0 keeps the colour";
}

TEST_F(LobbyButtons, ASliderThumbMovesAThirdOfTheWayEachPassWithinItsRange)
{
    c().AddSlider(1, 100, 300, 100, 10, kThumbPlace.x, kThumbPlace.y, kThumbPlace.w, kThumbPlace.h, onSlide);
    int low = -1;
    int high = -1;
    c().GetSliderRange(1, &low, &high);
    EXPECT_EQ(low, 0);
    // The thumb's offset runs from 0 to the track width less the thumb width: 100 - 20 = 80.
    EXPECT_EQ(high, 80);
    // Pressed with the pointer 5 right of the thumb's edge, then held 30 right of it.
    mouse_at(105, 305, 0);
    mouse_at(105, 305, 1);
    ASSERT_EQ(c().draggedSlider, c().FindSlider(1));
    mouse_at(130, 305, 1);
    // A pass without a key is what moves a dragged thumb. The pointer is 30 right of the track's
    // start, and each pass covers a third of what remains, rounded down: 30 / 3 = 10, then 10 + 20
    // / 3 = 16, then 16 + 14 / 3 = 20.
    for (int i = 0; i < 3; ++i) {
        c().HandleInput(-1);
    }
    EXPECT_EQ(g_offsets, (std::vector<int>{10, 16, 20}));
    // The pointer is now far beyond the track; the thumb follows it to the end of the range and
    // stops there.
    mouse_at(400, 305, 1);
    for (int i = 0; i < 20; ++i) {
        c().HandleInput(-1);
    }
    EXPECT_EQ(c().FindSlider(1)->offset, 80);
    mouse_at(0, 305, 1);
    for (int i = 0; i < 20; ++i) {
        c().HandleInput(-1);
    }
    EXPECT_EQ(c().FindSlider(1)->offset, 0);
    // Letting go moves it once more and ends the drag.
    mouse_at(130, 305, 0);
    c().HandleInput(-1);
    EXPECT_EQ(c().FindSlider(1)->offset, 10);
    EXPECT_EQ(c().draggedSlider, nullptr);
    // With the drag over, another pass leaves the thumb where it was although the pointer is still
    // at 130.
    c().HandleInput(-1);
    EXPECT_EQ(c().FindSlider(1)->offset, 10);
    redraw();
    EXPECT_EQ(px(110, 300), kThumb);
    EXPECT_EQ(px(109, 300), kNormal);

    const size_t calls = g_offsets.size();
    // 95 is beyond the range of 80. Setting a position neither limits it nor calls the callback,
    // so a caller has to pass a value in range itself.
    c().SetSliderPosition(1, 95);
    EXPECT_EQ(c().FindSlider(1)->offset, 95) << "stored as given";
    EXPECT_EQ(g_offsets.size(), calls);
    // In help mode a slider takes no press.
    c().SetHelpMode(1);
    mouse_at(150, 305, 1);
    mouse_at(150, 305, 0);
    EXPECT_EQ(c().draggedSlider, nullptr);
}

// --- List boxes and scroll bars ------------------------------------------------------------

class LobbyListBox : public LobbyFixture {
protected:
    void fillItems(int n)
    {
        text_.clear();
        for (int i = 0; i < n; ++i) {
            text_.push_back("item" + std::to_string(i));
        }
        // Pointers are taken after all strings are in place, because a growing vector moves its
        // strings and would leave earlier pointers dangling.
        pointers_.clear();
        for (std::string& s : text_) {
            pointers_.push_back(s.data());
        }
        items_ = pointers_.data();
        count_ = n;
    }
    // A box of four lines at (100, 100) with a scroll bar at x 300 (arrows 10 high).
    void addBox(int n, int fromBottom, int font = kFont)
    {
        fillItems(n);
        // The box is given the addresses of items_ and count_, not their values, so a later
        // fillItems changes what it shows without adding it again.
        c().AddListBox(1, 100, 100, 150, 4 * kLine, &items_, &count_, kInk, 250, font, fromBottom, onSelect, nullptr,
                       0, nullptr, 0);
        c().AttachScrollBar(1, 300, 100, 10, 4 * kLine, 10, kBarThumbPlace.x, kBarThumbPlace.y, kBarThumbPlace.w,
                            kBarThumbPlace.h);
    }
    static void up() { click(305, 105); }
    // The bar is 4 * 14 = 56 high, so its lower arrow covers rows 146 to 155 and this click lands
    // on row 151.
    static void down() { click(305, 100 + 4 * kLine - 5); }
    static ScreenListBox& box() { return *c().FindListBox(1); }
    static int shownLines(int colour)
    {
        int lines = 0;
        for (int line = 0; line < 4; ++line) {
            lines |= at(100, 100 + line * kLine, colour) ? 1 << line : 0;
        }
        return lines;
    }

    // Owns the characters that pointers_ refers to, so both are rebuilt together.
    std::vector<std::string> text_;
    std::vector<char*> pointers_;
    char** items_ = nullptr;
    int count_ = 0;
};

TEST_F(LobbyListBox, TopDownScrollsOnePastItsLastPage)
{
    addBox(10, 0);
    EXPECT_EQ(box().visibleLines, 4);
    for (int i = 0; i < 10; ++i) {
        down();
    }
    // The last full page begins at item 6; scrolling may go one further, to 10 - 4 + 1 = 7, and
    // more clicks change nothing.
    EXPECT_EQ(box().top, 7);
    EXPECT_EQ(box().FirstShown(), 7);
    EXPECT_EQ(box().LastShown(), 9);
    redraw();
    EXPECT_EQ(shownLines(kInk), 0b0111) << "items 7..9 and an empty line";
    for (int i = 0; i < 10; ++i) {
        up();
    }
    EXPECT_EQ(box().top, 0);
    c().Draw();
    // At the top the thumb stands one pixel below the upper arrow: 100 + 10 + 1 = 111.
    EXPECT_EQ(box().scrollBar->ThumbY(), 100 + 10 + 1);
}

TEST_F(LobbyListBox, FromTheBottomTheLastItemStandsOnTheLastLine)
{
    addBox(10, 1);
    // Here top counts lines scrolled back from the end. At 0 the last four items show; at its
    // limit of 10 - 4 = 6 the list is at item 0.
    EXPECT_EQ(box().FirstShown(), 6);
    EXPECT_EQ(box().LastShown(), 9);
    c().SetListSelection(1, 9);
    redraw();
    EXPECT_TRUE(at(100, 100 + 3 * kLine, 250)) << "item 9, selected, on the last line";
    EXPECT_TRUE(g_selections.empty()) << "setting the selection calls nothing";
    for (int i = 0; i < 10; ++i) {
        up();
    }
    EXPECT_EQ(box().top, 6);
    EXPECT_EQ(box().FirstShown(), 0);
    // The down arrow lowers top in this mode, as the view moves back toward the end.
    down();
    EXPECT_EQ(box().top, 5);
    // The thumb can travel 56 - 20 - 10 - 2 = 24 pixels, scaled by 1023 / 1024 in whole numbers to
    // 23, so its lowest place is row 134.
    const int bottomThumb = 100 + 10 + 1 + (4 * kLine - 20 - kBarThumbPlace.h - 2) * 1023 / 1024;
    for (int i = 0; i < 10; ++i) {
        down();
    }
    EXPECT_EQ(box().scrollBar->ThumbY(), bottomThumb);
    redraw();
    EXPECT_EQ(px(kBarThumbPlace.x, bottomThumb), kBarThumb) << "the thumb's x is its place on the page too";

    // Few items stand on the first lines; with as many items as lines the thumb sits at the bottom.
    c().Clear();
    c().Load("pressed.gfx", "normal.gfx");
    addBox(2, 1);
    redraw();
    EXPECT_EQ(shownLines(kInk), 0b0011);
    count_ = 4;
    fillItems(4);
    EXPECT_EQ(box().scrollBar->ThumbY(), bottomThumb);
}

TEST_F(LobbyListBox, ClicksSelectDeselectAndSkipDisabledItems)
{
    addBox(3, 0);
    uint8_t flags[3] = {1, 0, 1};
    uint8_t* enabled = flags;
    // Flags are read through a pointer to the caller's array, one byte for an item, and 77 is the
    // colour of items whose flag is 0.
    c().SetEnabledFlags(1, &enabled, 77);
    click(150, 100 + 2);
    EXPECT_EQ(g_selections, std::vector<int>{0});
    click(150, 100 + 2);
    EXPECT_EQ(g_selections, std::vector<int>{0}) << "clicking the selected item again does nothing";
    click(150, 100 + kLine + 2);
    EXPECT_EQ(box().selected, 0) << "disabled";
    click(150, 100 + 3 * kLine + 2);
    EXPECT_EQ(g_selections, (std::vector<int>{0, -1})) << "an empty line deselects";
    redraw();
    EXPECT_TRUE(at(100, 100 + kLine, 77));
}

// A line answers over its whole height as drawn: its top row, its middle and its bottom row.
TEST_F(LobbyListBox, EveryRowOfALineSelectsThatLine)
{
    addBox(3, 0);
    const int emptyLine = 100 + 3 * kLine + kLine / 2;
    for (int line = 0; line < 3; ++line) {
        for (const int row : {0, kLine / 2, kLine - 1}) {
            // Clicks an empty line first. The rows of one line select the same item, so without
            // this a row that does not answer would pass on the selection of the row before.
            click(150, emptyLine);
            ASSERT_EQ(box().selected, -1);
            click(150, 100 + line * kLine + row);
            EXPECT_EQ(box().selected, line) << "line " << line << " row " << row;
        }
    }
}

TEST_F(LobbyListBox, TheThumbDragMovesOneLineAPassTowardThePointer)
{
    addBox(10, 0);
    const int thumb = box().scrollBar->ThumbY();
    mouse_at(305, thumb, 0);
    mouse_at(305, thumb, 1);
    ASSERT_EQ(c().draggedScrollBar, box().scrollBar.get());
    // Row 145 is the last one above the lower arrow. However far the pointer is, a pass moves the
    // list by a single line.
    mouse_at(305, 100 + 4 * kLine - 11, 1);
    c().HandleInput(-1);
    EXPECT_EQ(box().top, 1);
    c().HandleInput(-1);
    EXPECT_EQ(box().top, 2);
    mouse_at(305, 100 + 4 * kLine - 11, 0);
    c().HandleInput(-1);
    EXPECT_EQ(c().draggedScrollBar, nullptr);
    // Read after the release has been handled, because that pass may still move the list; from
    // then on top must stand still.
    const int top = box().top;
    c().HandleInput(-1);
    EXPECT_EQ(box().top, top);

    // A new scroll bar replaces the old one and its window buttons.
    c().AttachScrollBar(1, 400, 100, 10, 40, 10, 0, 0, 0, 0);
    EXPECT_EQ(windowButtonFind("wsb001u")->x, 400);
}

TEST_F(LobbyListBox, WrappingCutsBetweenCharactersIntoAtMostSixteenLines)
{
    addBox(0, 0);
    struct Case {
        std::string text;
        int lines;
    };
    // The first j characters at least as wide as the box: j - 1 = 14 go on a line.
    const Case cases[] = {
        {std::string(14, 'a'), 1},
        {std::string(15, 'a'), 2},
        {std::string(28, 'a'), 2},
        {std::string(30, 'a'), 3},
        {std::string(1000, 'a'), 16},
    };
    for (const Case& t : cases) {
        char** lines = nullptr;
        // The caller owns the result: every line and the array that holds them are released with
        // free.
        const int n = c().WrapText(1, t.text.c_str(), &lines);
        EXPECT_EQ(n, t.lines) << t.text.size();
        std::string joined;
        for (int i = 0; i < n; ++i) {
            if (i + 1 < n) {
                // All lines but the last hold 14 characters. With 1000 characters fifteen lines
                // take 210 and the sixteenth takes the other 790, so no text is lost at the limit.
                EXPECT_EQ(std::strlen(lines[i]), 14u);
            }
            joined += lines[i];
            std::free(lines[i]);
        }
        std::free(lines);
        EXPECT_EQ(joined, t.text);
    }
    char** lines = nullptr;
    // Without a box there is no width to wrap to, and the text comes back whole as one line.
    ASSERT_EQ(c().WrapText(9, "no such box", &lines), 1);
    EXPECT_STREQ(lines[0], "no such box");
    std::free(lines[0]);
    std::free(lines);
}

TEST_F(LobbyListBox, ABoxInAFontThatIsNotLoadedHasNoLines)
{
    addBox(5, 0, kMissingFont);
    // Without a font there is no line height to divide the box by, so it has no lines and no line
    // buttons; drawing and wrapping must still work.
    EXPECT_EQ(box().visibleLines, 0);
    EXPECT_EQ(windowButtonFind("wlb001000"), nullptr);
    redraw();
    char** lines = nullptr;
    const int n = c().WrapText(1, "text", &lines);
    for (int i = 0; i < n; ++i) {
        std::free(lines[i]);
    }
    std::free(lines);
    EXPECT_EQ(n, 1);
}

// --- Text inputs and the ship display ------------------------------------------------------

class LobbyTextInput : public LobbyFixture {
protected:
    static void type(const char* keys)
    {
        for (const char* k = keys; *k != '\0'; ++k) {
            c().HandleInput(static_cast<unsigned char>(*k));
        }
    }
};

TEST_F(LobbyTextInput, AFullBufferDropsItsLastCharacterWhenTypedIntoInTheMiddle)
{
    // Seven characters and the terminator fill the buffer, so one more character can be taken just
    // by dropping one.
    char buffer[8] = "abcdefg";
    c().AddTextInput(1, 100, 100, 200, 20, 8, buffer, 0, 0, kFont, kInk);
    ScreenTextInputControl& t = *c().FindTextInput(1);
    EXPECT_EQ(t.cursor, 7);
    type("x");
    EXPECT_STREQ(buffer, "abcdefg");
    // 327 moves the cursor to the start and 333 one to the right, so the X goes in at index 2.
    // That pushes the g out, and the cursor ends up after the X, at 3.
    c().HandleInput(327);
    c().HandleInput(333);
    c().HandleInput(333);
    type("X");
    EXPECT_STREQ(buffer, "abXcdef");
    EXPECT_EQ(t.cursor, 3);
    c().HandleInput(339);
    EXPECT_STREQ(buffer, "abXdef");
    // 335 moves to the end, where 339 has nothing to remove; 8 removes the character before the
    // cursor and 331 steps left, stopping at 0.
    c().HandleInput(335);
    c().HandleInput(339);
    EXPECT_STREQ(buffer, "abXdef") << "Delete at the end";
    c().HandleInput(327);
    c().HandleInput(8);
    EXPECT_STREQ(buffer, "abXdef") << "Backspace at the start";
    c().HandleInput(331);
    EXPECT_EQ(t.cursor, 0);
    c().HandleInput(335);
    c().HandleInput(8);
    EXPECT_STREQ(buffer, "abXde");
    c().ClearTextInput(1);
    EXPECT_STREQ(buffer, "");
    // Nine characters are typed and seven fit. At the end of a full buffer further ones are
    // ignored, so the text is not shifted.
    type("Hi, you?!");
    EXPECT_STREQ(buffer, "Hi, you");
}

TEST_F(LobbyTextInput, FocusMovesByTabClickAndIsLostOnEnter)
{
    char a[8] = "";
    char b[8] = "";
    char k[8] = "";
    c().AddTextInput(1, 100, 100, 100, 20, 8, a, 0, 0, kFont, kInk);
    c().AddTextInput(2, 100, 150, 100, 20, 8, b, 0, 0, kFont, kInk);
    // The last flag, set for this input alone, makes it keep the focus on Enter; the flag before
    // it, set for input 4 below, takes the focus as the control is added.
    c().AddTextInput(3, 100, 200, 100, 20, 8, k, 0, 1, kFont, kInk);
    EXPECT_EQ(c().Focused(), c().FindTextInput(1)) << "the first takes the focus";
    c().HandleInput(9);
    c().HandleInput(9);
    EXPECT_EQ(c().Focused(), c().FindTextInput(3));
    EXPECT_EQ(c().FindTextInput(1)->focused, 0);
    type("k");
    c().HandleInput(13);
    EXPECT_EQ(c().Focused(), c().FindTextInput(3)) << "keeps its focus";
    c().HandleInput(9);
    EXPECT_EQ(c().Focused(), c().FindTextInput(1)) << "Tab from the last wraps";
    c().HandleInput(13);
    // Enter drops the container's focus but leaves the control's own mark at 1, so it still looks
    // focused while typed keys go nowhere.
    EXPECT_EQ(c().Focused(), nullptr);
    EXPECT_EQ(c().FindTextInput(1)->focused, 1) << "it keeps its look";
    type("lost");
    EXPECT_STREQ(a, "");
    click(150, 160);
    EXPECT_EQ(c().Focused(), c().FindTextInput(2));
    type("b");
    EXPECT_STREQ(b, "b");
    EXPECT_STREQ(k, "k");
    char d[8] = "";
    c().AddTextInput(4, 100, 250, 100, 20, 8, d, 1, 0, kFont, kInk);
    EXPECT_EQ(c().Focused(), c().FindTextInput(4));
    EXPECT_EQ(c().FindTextInput(2)->focused, 0);
}

TEST_F(LobbyTextInput, TheCaretStaysInsideALongText)
{
    // 26 letters need 260 pixels in a control 100 wide, and the cursor starts at their end, so the
    // shown part has to shift for the caret to be visible.
    char buffer[64] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    c().AddTextInput(1, 100, 100, 100, 20, 64, buffer, 0, 0, kFont, kInk);
    redraw();
    // The caret: the glyph's bottom row lit, its top row not.
    auto caretAt = [](int x) { return at(x, 100 + kLine - 1, kInk) && !at(x, 100, kInk); };
    int caret = -1;
    for (int x = 100; x < 200; ++x) {
        if (caretAt(x)) {
            caret = x;
            break;
        }
    }
    ASSERT_NE(caret, -1);
    EXPECT_EQ(inked(200, 100, 40, kLine, kInk), 0) << "clipped to the control";
    EXPECT_TRUE(at(100, 100, kInk)) << "the shown part fills the control from its left";
    // Unfocused it shows no caret, also when it lost the focus by enter before.
    c().HandleInput(13);
    char other[8] = "";
    // The new input takes the focus as it is added, and that clears the look which Enter left on
    // the first one.
    c().AddTextInput(2, 100, 300, 100, 20, 8, other, 1, 0, kFont, kInk);
    c().Draw();
    for (int x = 100; x < 200; ++x) {
        EXPECT_FALSE(caretAt(x)) << x;
    }
}

TEST_F(LobbyTextInput, TheShipDisplayShowsTheSameModelAgainAfterTheMessageBox)
{
    // The fixture does not set up the 3D side, so this test does it and undoes it at its end.
    mathInitTables();
    lightInit();
    polyInit();
    Object3D* cube = polyfixture::makeCube(10.0f);
    // A level that differs from the display's own 0.5 makes it visible whether the old ambient
    // light is put back later.
    lightSetAmbient(0.2f);
    c().SetShipDisplay(1, 300, 200, 160, 120);
    EXPECT_EQ(starmapIsOpen(), 1);
    EXPECT_FLOAT_EQ(starmapGetZoom(), 2.73f);
    c().ShowShip(2, cube);
    EXPECT_EQ(viewerGetCopy(), nullptr) << "another id shows nothing";
    c().ShowShip(1, cube);
    ASSERT_NE(viewerGetCopy(), nullptr);
    EXPECT_NE(cube->flags & 0x40000000u, 0u);
    EXPECT_FLOAT_EQ(lightGetAmbient(), 0.5f);
    c().Draw();

    // With nothing else to redraw the display draws a frame of its own once 32 ms have passed.
    static uint32_t now = 0;
    // The tick source is a plain function pointer, so the clock is a static. Starting at the last
    // frame makes the waiting time exact.
    now = c().ShipDisplay()->LastFrame();
    host_set_tick_source([] { return now; });
    now += 32;
    c().Draw();
    // After exactly 32 ms no frame is drawn, after 33 one is.
    EXPECT_EQ(c().ShipDisplay()->LastFrame(), now - 32);
    now += 1;
    c().Draw();
    EXPECT_EQ(c().ShipDisplay()->LastFrame(), now);
    EXPECT_FALSE(c().NeedsRedraw());
    host_set_tick_source(nullptr);

    c().ShowMessageBox("T", "x", nullptr);
    EXPECT_EQ(viewerGetCopy(), nullptr);
    EXPECT_EQ(starmapIsOpen(), 0);
    EXPECT_FLOAT_EQ(lightGetAmbient(), 0.2f);
    // The viewer's copy and the star map are gone while the box is open, but the display remembers
    // the model, which lets it show the same ship again afterwards.
    EXPECT_EQ(c().ShipDisplay()->model, cube);
    // This point is outside the box picture, which begins at (120, 100), and the click closes the
    // box all the same.
    click(10, 10);
    EXPECT_FALSE(c().MessageBoxOpen());
    EXPECT_NE(viewerGetCopy(), nullptr);
    EXPECT_EQ(starmapIsOpen(), 1);
    EXPECT_EQ(c().ShipDisplay()->model, cube);

    c().Clear();
    EXPECT_EQ(viewerGetCopy(), nullptr);
    EXPECT_EQ(starmapIsOpen(), 0);
    EXPECT_FLOAT_EQ(lightGetAmbient(), 0.2f);
    viewerReset();
    starmapReset();
    // The display just borrows the model, so it is freed here, after Clear has made the display
    // let go of it.
    objFree(cube);
    polyExit();
    lightShutdown();
}

}  // namespace
