/*
 * Turns a page description read from a text file into live controls in the current window and ties
 * each control to an option through getter and setter pointers. Parsing fills one item array, and
 * an item's index is its identity afterwards: it forms the button name, is passed to the button
 * callbacks and is stored as a slider's user data. Opening a page closes the one before, parses,
 * then builds the items in file order. While a page is up, a step call updates the sliders and, if
 * the page has a joystick box, runs the three-point calibration. Closing frees the controls but
 * keeps the item array, which lasts until the next parse or a reset.
 */
#include "game/ui/optionpage.h"

#include "game/base/config.h"
#include "game/base/joystick.h"
#include "game/base/tracked.h"
#include "game/station/scroll.h"
#include "game/ui/mainmenu.h"
#include "game/ui/options.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/db.h"
#include "zwk/win.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kGrowBy = 16;
constexpr int kLineMax = 1024;
constexpr int kFaceWidth = 131;
constexpr int kFaceHeight = 21;
// The prompt area in window pixels. kMessageW is also the row stride of the saved copy, so the
// buffer size and copyMessageArea both depend on it.
constexpr int kMessageX = 132;
constexpr int kMessageY = 204;
constexpr int kMessageW = 280;
constexpr int kMessageH = 14;
// The cross-hair's colour: a bright entry of the interface colours.
constexpr uint8_t kCrossColour = 255;

// The parsed items. The array and the label in each entry come from malloc-family calls and are
// owned here; freeItems releases both.
OptionItem* g_items = nullptr;
int g_count = 0;
int g_capacity = 0;

// What belongs to the open page. The default values are the closed state, and optionPageClose
// returns to it by assigning a fresh PageState, so a new field needs a default that means "nothing
// built".
struct PageState {
    ScrollDevice** sliders = nullptr;
    int sliderCount = 0;
    bool keyconfig = false;
    bool movietest = false;
    bool built = false;
    // Calibration stage: 0 is idle, 1 waits for the upper left corner, 2 for the lower right and 3
    // for the centre.
    int step = 0;
    // Set while a joystick button still has to be let go before another press counts.
    bool latch = false;
    int upperLeft[2] = {0, 0};
    int lowerRight[2] = {0, 0};
    int centre[2] = {0, 0};
    int box[4] = {0, 0, 0, 0};
    int message[4] = {kMessageX, kMessageY, kMessageW, kMessageH};
    uint8_t* saved = nullptr;  // the window's pixels under the message area
} g_page;

// Close an open page before this runs: optionPageClose uses g_count to work out which button names
// to delete.
void freeItems()
{
    for (int i = 0; i < g_count; ++i) {
        std::free(g_items[i].label);
    }
    std::free(g_items);
    g_items = nullptr;
    g_count = 0;
    g_capacity = 0;
}

// Takes over item.label on success; on false the caller still owns it. Growth moves the array by
// realloc, so OptionItem must stay plain data, and pointers or references into g_items do not
// survive a call that grows it.
bool append(const OptionItem& item)
{
    if (g_count == g_capacity) {
        // The result goes to a separate pointer because a failed realloc leaves the old block
        // valid and still owned by g_items.
        void* bigger = std::realloc(g_items, sizeof(OptionItem) * static_cast<size_t>(g_capacity + kGrowBy));
        if (bigger == nullptr) {
            return false;
        }
        g_items = static_cast<OptionItem*>(bigger);
        g_capacity += kGrowBy;
    }
    g_items[g_count++] = item;
    return true;
}

// One whole line however long; the first kLineMax - 1 characters are kept.
bool readLine(DbFile* file, std::string& line)
{
    // False means the file ended before any character was read. An empty line gives true with
    // empty text, and a last line without a newline is still delivered. The excess of a long line
    // is read and dropped, so a line of 2000 characters yields 1023 and the line count stays
    // right.
    line.clear();
    int c = db_fgetc(file);
    if (c < 0) {
        return false;
    }
    for (; c >= 0 && c != '\n'; c = db_fgetc(file)) {
        if (line.size() < kLineMax - 1) {
            line.push_back(static_cast<char>(c));
        }
    }
    return true;
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int kindOf(const std::string& word)
{
    // The index found is returned as the item kind, so the order here must match the numbering of
    // the kItem constants. These ten names are case-sensitive, unlike the two compared below:
    // "button" is unknown and becomes a comment, while "statistic" is accepted.
    static constexpr const char* kExact[] = {"Button",  "Slider",    "Checkbox", "Listbox", "Comment",
                                             "Textinput", "Gfx",     "Anim",     "Keyconfig", "Joyconfig"};
    for (int k = 0; k < 10; ++k) {
        if (word == kExact[k]) {
            return k;
        }
    }
    if (strcasecmp(word.c_str(), "Statistic") == 0) {
        return kItemStatistic;
    }
    if (strcasecmp(word.c_str(), "MovieSoundTest") == 0) {
        return kItemMovieSoundTest;
    }
    debugPrintf("Warning - Invalid type!!!\n");
    return kItemComment;
}

// The fields after the label: blank- or tab-separated words.
std::string nextWord(const std::string& text, size_t& at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    const size_t from = at;
    while (at < text.size() && text[at] != ' ' && text[at] != '\t') {
        ++at;
    }
    // At the end of the text this gives an empty string, which parseLine takes as a missing field.
    // The position must not exceed text.size(), or substr throws.
    return text.substr(from, at - from);
}

// Reads one line of the form: kind "label" x y a b function. For Slider "Volume" 20 40 0 0 name,
// the kind ends at 6, the label runs from 8 to the quote at 14, and the fields are read from 15
// on. A rejected line is logged and adds no item, so later items take lower indexes and with them
// other button names.
void parseLine(const char* fileName, unsigned number, std::string line)
{
    // The cut comes before quotes are looked at, so a # inside a label also ends the line.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) {
        line.erase(hash);
    }
    size_t first = 0;
    while (first < line.size() && blank(line[first])) {
        ++first;
    }
    size_t last = line.size();
    while (last > first && blank(line[last - 1])) {
        --last;
    }
    line = line.substr(first, last - first);
    auto syntax = [&]() { debugPrintf("Syntax error in %s, line %u.\n", fileName, number); };

    size_t end = 0;
    while (end < line.size() && !blank(line[end])) {
        ++end;
    }
    const std::string word = line.substr(0, end);
    // The label starts right after the one separator that ends the kind.
    size_t at = end + 1;
    while (at < line.size() && line[at] == '"') {
        ++at;
    }
    const size_t close = at <= line.size() ? line.find('"', at) : std::string::npos;
    std::string label;
    if (at < line.size()) {
        // Without a closing quote the label takes the rest of the line. No coordinates are left
        // then, and the line is rejected below.
        label = line.substr(at, (close == std::string::npos ? line.size() : close) - at);
        at = close == std::string::npos ? line.size() : close + 1;
        // A label is text: it ends at a stray NUL byte, and one that starts with it is none.
        label.resize(std::strlen(label.c_str()));
    } else {
        // When the kind is the whole line, the position is one past the end. Pulling it back keeps
        // substr in nextWord from throwing.
        at = line.size();
    }
    const std::string x = nextWord(line, at);
    const std::string y = nextWord(line, at);
    if (word.empty() || label.empty() || x.empty() || y.empty()) {
        syntax();
        return;
    }
    OptionItem item{};
    item.kind = kindOf(word);
    item.x = std::atoi(x.c_str());
    item.y = std::atoi(y.c_str());
    // A comment needs only its position. Pictures and animations also need a and b, and the
    // remaining kinds must name a row of the option map as well, even where building the control
    // makes no use of it.
    if (item.kind != kItemComment) {
        const std::string a = nextWord(line, at);
        const std::string b = nextWord(line, at);
        if (a.empty() || b.empty()) {
            syntax();
            return;
        }
        item.a = std::atoi(a.c_str());
        item.b = std::atoi(b.c_str());
        if (item.kind != kItemGfx && item.kind != kItemAnim) {
            const std::string name = nextWord(line, at);
            const int row = optionMapFind(name.c_str());
            if (name.empty() || row < 0) {
                debugPrintf("Error determining function in %s, line %u.\n", fileName, number);
                return;
            }
            const OptionRow& r = optionMap()[row];
            item.get = r.get;
            item.set = r.set;
            item.available = r.available;
            item.maximum = r.maximum;
            item.step = r.step;
        }
    }
    // The item gets its own copy of the label because the local string dies on return. If the copy
    // or the append fails, it is freed here; freeing null does nothing.
    item.label = strdup(label.c_str());
    if (item.label == nullptr || !append(item)) {
        std::free(item.label);
    }
}

// An item without an availability function counts as available.
bool available(const OptionItem& item)
{
    return item.available == nullptr || item.available() != 0;
}

// Item 7 becomes "oebtn07". Building, the checkbox refresh and closing all derive the name from
// the index again, so the item array must not change while a page is open.
void buttonName(char (&name)[24], int item)
{
    std::snprintf(name, sizeof name, "oebtn%02d", item);
}

// Checks only that the starting pixel lies inside the menu art; the caller must check that its
// whole block fits. A non-null result also means menuArtPicture() gave a picture, which callers
// rely on when they read its width and height.
const uint8_t* art(int x, int y, int* pitch)
{
    const Picture* picture = menuArtPicture();
    if (picture == nullptr || picture->pixels == nullptr || x + 1 > picture->width || y + 1 > picture->height) {
        *pitch = 0;
        return nullptr;
    }
    *pitch = picture->pitch;
    return picture->pixels + static_cast<ptrdiff_t>(y) * picture->pitch + x;
}

// Copies art of width x height to the window where the art holds it whole.
void blitArt(int ax, int ay, int width, int height, int x, int y, bool transparent)
{
    const Picture* picture = menuArtPicture();
    int pitch = 0;
    const uint8_t* pixels = art(ax, ay, &pitch);
    if (pixels == nullptr || ax + width > picture->width || ay + height > picture->height) {
        return;
    }
    if (transparent) {
        windowBlitTransparent(pixels, pitch, x, y, width, height);
    } else {
        windowBlit(pixels, pitch, x, y, width, height);
    }
}

void printLeft(const char* text, int x, int y, int width)
{
    windowPrintRect(text, x, y, width, 40, kTextAlignLeft);
}

void setToggle(const char* name, int down)
{
    // A name without a button gives a negative id and is ignored, so callers may pass the name of
    // an item whose button was not built.
    const int id = windowButtonGetId(name);
    if (id >= 0) {
        win_set_button_state(id, down != 0 ? 1 : 0, 1);
    }
}

void silence(const char* name)
{
    const int id = windowButtonGetId(name);
    if (id >= 0) {
        win_set_button_sounds(id, nullptr, nullptr);
    }
}

void buildButton(int i)
{
    const OptionItem& item = g_items[i];
    char name[24];
    buttonName(name, i);
    if (windowButtonAdd(name, item.x, item.y, kFaceWidth, kFaceHeight, 0x21) == 0) {
        return;
    }
    const uint8_t *down = nullptr, *up = nullptr, *hover = nullptr, *plain = nullptr;
    int w = 0, h = 0, pitch = 0;
    menuButtonFaces(&down, &up, &hover, &plain, &w, &h, &pitch);
    // The font is put back at the end, but the text colour and flags stay changed; optionPageOpen
    // resets the colour once the whole page is built.
    const int font = windowGetFont();
    windowSetFont(105);
    windowSetTextFlags(kTextTransparent);
    windowSetTextColor(0.0f, 0.0f, 0.0f);
    if (available(item)) {
        windowButtonSetPictures(name, down, up, nullptr, w, h, pitch);
        windowButtonSetCallback(name, optionButtonCallback, i);
        windowButtonSetText(name, item.label, 8, 1, 8, 1);
        silence(name);
        if (item.get != nullptr) {
            // The scale is shared by the whole option map, so it is set from this item's maximum
            // right before the getter runs. The callbacks do the same before a setter.
            optionMapSetScale(item.maximum);
            setToggle(name, item.get());
        }
    } else {
        // An unavailable button shows the same face pressed or not and gets no callback, so
        // clicking it changes no option.
        windowButtonSetPictures(name, plain, plain, nullptr, w, h, pitch);
        windowButtonSetText(name, item.label, 8, 1, 8, 1);
        silence(name);
    }
    windowSetFont(font);
}

void buildCheckbox(int i)
{
    const OptionItem& item = g_items[i];
    windowSetFont(101);
    if (!available(item)) {
        windowSetTextColor(0.5f, 0.5f, 0.5f);
        printLeft(item.label, item.x + 28, item.y + 4, 400);
        blitArt(62, 92, 22, 22, item.x, item.y, true);
        return;
    }
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    printLeft(item.label, item.x + 28, item.y + 4, 400);
    char name[24];
    buttonName(name, i);
    if (windowButtonAdd(name, item.x, item.y, 22, 22, 0x21) == 0) {
        return;
    }
    int pitch = 0;
    const uint8_t* down = art(38, 92, &pitch);
    const uint8_t* up = art(14, 92, &pitch);
    const Picture* picture = menuArtPicture();
    // Testing down is enough for both faces: up starts further left in the same row. The height of
    // 114 is the row at 92 plus the 22 pixels of a face.
    if (down != nullptr && picture->width >= 62 && picture->height >= 114) {
        windowButtonSetPictures(name, down, up, nullptr, 22, 22, pitch);
    }
    windowButtonSetCallback(name, optionCheckboxCallback, i);
    silence(name);
    if (item.get != nullptr) {
        optionMapSetScale(item.maximum);
        setToggle(name, item.get());
    }
}

void buildSlider(int i)
{
    const OptionItem& item = g_items[i];
    windowSetFont(101);
    if (!available(item)) {
        windowSetTextColor(0.5f, 0.5f, 0.5f);
        printLeft(item.label, item.x, item.y - 18, 400);
        blitArt(0, 400, 180, 24, item.x, item.y, true);
        return;
    }
    blitArt(0, 66, 180, 24, item.x, item.y, false);
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    printLeft(item.label, item.x, item.y - 18, 400);
    ScrollDevice* device = scrollNew();
    if (device == nullptr) {
        return;
    }
    // The scroll box sits one pixel inside the 180 x 24 frame drawn above. optionSliderDraw
    // repaints from art offset by the same pixel, so change both together.
    scrollSetBox(device, item.x + 1, item.y + 1, 178, 22);
    int pitch = 0;
    const uint8_t* thumb = art(0, 92, &pitch);
    const Picture* picture = menuArtPicture();
    scrollSetThumb(device, thumb != nullptr && picture->width >= 12 && picture->height >= 114 ? thumb : nullptr, 12,
                   22, pitch);
    scrollSetFlags(device, kScrollTransparent);
    // The item index travels as the user data, which is how optionSliderMoved finds the option to
    // set.
    scrollSetUserData(device, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    scrollSetCallbacks(device, optionSliderMoved, optionSliderDraw, nullptr);
    optionMapSetScale(item.maximum);
    // A click on the track moves the knob a tenth of the way toward it (a step, where that is more).
    scrollSetRange(device, item.maximum, std::max(item.step, item.maximum / 10));
    int position = item.get != nullptr ? item.get() : 0;
    // std::clamp needs its upper bound to be no lower than its lower one, hence the inner max for
    // a negative maximum.
    position = std::clamp(position, 0, std::max(0, item.maximum));
    // There is room without a check: the array has a slot per item, and an item adds one slider at
    // most.
    g_page.sliders[g_page.sliderCount++] = device;
    scrollSetValue(device, position);
    scrollDraw(device);
}

// Label and value share one rectangle of width a, one aligned left and the other right. The value
// is read once, when the page is built.
void buildStatistic(const OptionItem& item)
{
    windowSetFont(101);
    windowSetTextColor(1.0f, 0.0f, 0.0f);
    windowPrintRect(item.label, item.x, item.y, item.a, 20, kTextAlignLeft);
    if (item.get != nullptr) {
        windowSetTextColor(1.0f, 1.0f, 0.3f);
        windowPrintRect(statGetText(item.get()), item.x, item.y, item.a, 20, kTextAlignRight);
    }
}

// The part of (x, y, w, h) inside the current window; false when nothing is left.
bool clipToWindow(int& x, int& y, int& w, int& h)
{
    // The arguments are changed only when the result is true. In a window 640 wide, x = -10 with w
    // = 50 becomes x = 0 with w = 40.
    const int ww = windowGetWidth();
    const int wh = windowGetHeight();
    const int left = std::max(0, x);
    const int top = std::max(0, y);
    const int right = std::min(ww, x + w);
    const int bottom = std::min(wh, y + h);
    if (right <= left || bottom <= top) {
        return false;
    }
    x = left;
    y = top;
    w = right - left;
    h = bottom - top;
    return true;
}

// Saves or restores the pixels behind the prompts, one byte per pixel. The window's rows are its
// width apart and the copy's are kMessageW apart. Both directions clip alike, so they match as
// long as the window keeps its size.
void copyMessageArea(bool save)
{
    uint8_t* pixels = windowGetBuffer();
    int x = g_page.message[0], y = g_page.message[1], w = g_page.message[2], h = g_page.message[3];
    if (pixels == nullptr || g_page.saved == nullptr || !clipToWindow(x, y, w, h)) {
        return;
    }
    const int pitch = windowGetWidth();
    for (int row = 0; row < h; ++row) {
        uint8_t* window = pixels + static_cast<ptrdiff_t>(y + row) * pitch + x;
        uint8_t* copy = g_page.saved + static_cast<ptrdiff_t>(row) * kMessageW;
        if (save) {
            std::memcpy(copy, window, static_cast<size_t>(w));
        } else {
            std::memcpy(window, copy, static_cast<size_t>(w));
        }
    }
}

void buildJoyconfig(const OptionItem& item)
{
    g_page.box[0] = item.x;
    g_page.box[1] = item.y;
    g_page.box[2] = item.a;
    g_page.box[3] = item.b;
    g_page.step = 0;
    g_page.latch = false;
    // The saved pixels also tell optionPageStep that there is a calibration to run. They are taken
    // once, while the page is being built, so items later in the file must not draw into the
    // message area: the next restore would wipe them out.
    if (g_page.saved == nullptr) {
        g_page.saved = static_cast<uint8_t*>(std::calloc(kMessageW * kMessageH, 1));
        copyMessageArea(true);
    }
}

void crossHair(int x, int y)
{
    uint8_t* pixels = windowGetBuffer();
    if (pixels == nullptr) {
        return;
    }
    const int pitch = windowGetWidth();
    const int* b = g_page.box;
    x = std::clamp(x, 0, 65535);
    y = std::clamp(y, 0, 65535);
    // Maps 0..65535 onto the box with a margin of 5 at either side. In a box 110 wide, 0 gives 5,
    // 32768 gives 55 and 65535 gives 105 from its left edge. The product is 64-bit so that a wide
    // box cannot overflow it.
    const int vx = b[0] + static_cast<int>(static_cast<int64_t>(x) * (b[2] - 10) / 65535) + 5;
    const int hy = b[1] + static_cast<int>(static_cast<int64_t>(y) * (b[3] - 10) / 65535) + 5;
    int cx = b[0], cy = b[1], cw = b[2], ch = b[3];
    if (!clipToWindow(cx, cy, cw, ch)) {
        return;
    }
    if (vx >= cx && vx < cx + cw) {
        for (int row = cy; row < cy + ch; ++row) {
            pixels[static_cast<ptrdiff_t>(row) * pitch + vx] = kCrossColour;
        }
    }
    if (hy >= cy && hy < cy + ch) {
        std::memset(pixels + static_cast<ptrdiff_t>(hy) * pitch + cx, kCrossColour, static_cast<size_t>(cw));
    }
}

void flushBox(int x, int y, int w, int h)
{
    if (clipToWindow(x, y, w, h)) {
        // windowDrawRect is given two corners here, not a corner and a size.
        windowDrawRect(x, y, x + w, y + h);
    }
}

// Runs once per optionPageStep while the saved pixels exist. It repaints the box and cross-hair
// even when idle, and advances the stage by one for a fresh button press.
void stepCalibration()
{
    const int font = windowGetFont();
    windowSetFont(108);
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    int bx = g_page.box[0], by = g_page.box[1], bw = g_page.box[2], bh = g_page.box[3];
    if (clipToWindow(bx, by, bw, bh)) {
        windowFillRect(bx, by, bw, bh, 0.0f, 0.0f, 0.0f);
    }
    if (joystickPresent(0) != 0) {
        int x = 0, y = 0, buttons = 0;
        joystickGetRawPosition(0, &x, &y, &buttons);
        // Puts the background back before printing, or each prompt would be drawn over the last
        // one.
        copyMessageArea(false);
        static constexpr const char* kPrompts[] = {
            nullptr, "Move joystick to upper left corner and press a button.",
            "Move joystick to lower right corner and press a button.",
            "Move joystick to center position and press a button."};
        if (g_page.step >= 1 && g_page.step <= 3) {
            windowPrintRect(kPrompts[g_page.step], g_page.message[0], g_page.message[1], g_page.message[2],
                            g_page.message[3], kTextAlignLeft);
        }
        const bool pressed = (buttons & 0xF0F) != 0;
        if (g_page.step == 0) {
            // Keeping the latch set while idle means a button already held when calibration starts
            // does not record the first corner; it must be released and pressed again.
            g_page.latch = true;
        } else if (!pressed) {
            g_page.latch = false;
        } else if (!g_page.latch) {
            int* record = g_page.step == 1 ? g_page.upperLeft : g_page.step == 2 ? g_page.lowerRight : g_page.centre;
            record[0] = x;
            record[1] = y;
            g_page.latch = true;
            // Stages run 1, 2, 3 and back to 0. The return to 0 is the only point where the points
            // are applied and written, so an interrupted calibration leaves the old setting alone.
            g_page.step = g_page.step == 3 ? 0 : g_page.step + 1;
            if (g_page.step == 0) {
                joystickSetCalibration(0, g_page.upperLeft[0], g_page.upperLeft[1], g_page.lowerRight[0],
                                       g_page.lowerRight[1], g_page.centre[0], g_page.centre[1], 64, 64);
                char line[128];
                // The points are written in the order upper left, lower right, centre. Six ints of
                // up to 11 characters bring the line to 84 at most, well within the buffer.
                std::snprintf(line, sizeof line, "joystick = %d %d %d %d %d %d %d", 0, g_page.upperLeft[0],
                              g_page.upperLeft[1], g_page.lowerRight[0], g_page.lowerRight[1], g_page.centre[0],
                              g_page.centre[1]);
                mainWriteConfig("options.cfg", line);
                // This is the name buttonName gives item 0, so the page file must list the
                // calibration button first for it to pop back up.
                setToggle("oebtn00", 0);
            }
        }
        flushBox(g_page.message[0], g_page.message[1], g_page.message[2], g_page.message[3]);
        crossHair(x, y);
    } else {
        windowSetTextColor(1.0f, 0.0f, 0.0f);
        windowPrintRect("No joystick detected", g_page.box[0], g_page.box[1] + 20, g_page.box[2], g_page.box[3],
                        kTextAlignCentre);
    }
    flushBox(g_page.box[0], g_page.box[1], g_page.box[2], g_page.box[3]);
    windowResetTextColor();
    windowSetFont(font);
}

int pageEnter(const char* file)
{
    // The background is drawn before the page is built so that labels and art land on top of it
    // and buildJoyconfig saves the right pixels. The final windowDraw then shows the result.
    windowDisplay("main.gfx");
    menuScrollDraw();
    optionPageOpen(file);
    windowDraw();
    return 1;
}

}  // namespace

void optionPageParse(const char* fileName)
{
    DbFile* file = trackedDbOpen(fileName, "r", __FILE__, __LINE__);
    if (file == nullptr) {
        debugPrintf("Unable to open %s.\n", fileName);
        return;
    }
    // The old items go only after the file has opened, so a failed open leaves the previous list
    // as it was.
    freeItems();
    std::string line;
    for (unsigned number = 1; readLine(file, line); ++number) {
        parseLine(fileName, number, line);
    }
    trackedDbClose(file);
}

// The pointer stays good until the next parse or reset; closing the page does not invalidate it.
const OptionItem* optionPageItems(int* count)
{
    if (count != nullptr) {
        *count = g_count;
    }
    return g_items;
}

void optionPageOpen(const char* fileName)
{
    optionPageClose();
    optionPageParse(fileName);
    // At least one slot is requested because calloc of zero may return null, and null here means
    // the sliders are skipped.
    g_page.sliders = static_cast<ScrollDevice**>(std::calloc(static_cast<size_t>(std::max(1, g_count)),
                                                             sizeof(ScrollDevice*)));
    // Set before the first control is built, since optionPageClose does nothing without it.
    g_page.built = true;
    const int font = windowGetFont();
    for (int i = 0; i < g_count; ++i) {
        const OptionItem& item = g_items[i];
        switch (item.kind) {
        case kItemButton:
            buildButton(i);
            break;
        case kItemSlider:
            if (g_page.sliders != nullptr) {
                buildSlider(i);
            }
            break;
        case kItemCheckbox:
            buildCheckbox(i);
            break;
        case kItemComment:
            windowSetFont(101);
            windowSetTextColor(1.0f, 1.0f, 1.0f);
            printLeft(item.label, item.x, item.y, 600);
            break;
        case kItemGfx:
            windowBlitFileScaled(item.label, item.x, item.y, item.a, item.b);
            break;
        case kItemKeyconfig:
            // A page gets one key configuration button; further items of this kind are skipped.
            // The flag also tells optionPageClose to remove it.
            if (!g_page.keyconfig) {
                g_page.keyconfig = true;
                keyConfigButtonAdd(item.label, item.x, item.y);
            }
            break;
        case kItemMovieSoundTest:
            if (!g_page.movietest) {
                g_page.movietest = true;
                movieTestButtonAdd(item.label, item.x, item.y);
            }
            break;
        case kItemJoyconfig:
            buildJoyconfig(item);
            break;
        case kItemStatistic:
            buildStatistic(item);
            break;
        // Listbox, Textinput and Anim items are parsed and keep their index but draw nothing.
        default:
            break;
        }
    }
    windowResetTextColor();
    windowSetFont(font);
}

void optionPageStep()
{
    for (int i = 0; i < g_page.sliderCount; ++i) {
        scrollUpdate(g_page.sliders[i]);
    }
    if (g_page.saved != nullptr) {
        stepCalibration();
    }
}

ScrollDevice* optionPageSlider(int n)
{
    return n >= 0 && n < g_page.sliderCount ? g_page.sliders[n] : nullptr;
}

// May be called at any time; a second call returns at once. It must run while g_items still holds
// the items the page was built from, because the button names are counted from them.
void optionPageClose()
{
    if (!g_page.built) {
        return;
    }
    if (g_page.keyconfig) {
        keyConfigButtonRemove();
    }
    if (g_page.movietest) {
        movieTestButtonRemove();
    }
    for (int i = 0; i < g_count; ++i) {
        char name[24];
        buttonName(name, i);
        windowButtonDelete(name);
    }
    for (int i = 0; i < g_page.sliderCount; ++i) {
        scrollFree(g_page.sliders[i]);
    }
    std::free(g_page.sliders);
    std::free(g_page.saved);
    // Clears the freed pointers and also drops a half-finished calibration.
    g_page = PageState{};
}

void optionPageReset()
{
    optionPageClose();
    freeItems();
    // A calibration asked for while no page was open is forgotten too.
    g_page.step = 0;
}

void optionCalibrationStart()
{
    // A request during a running calibration is ignored, so it does not go back to the first
    // corner. Opening a page with a joystick box sets the stage to 0, so the request has to come
    // after that.
    if (g_page.step == 0) {
        g_page.step = 1;
        if (mainMenuIsActive() != 0) {
            setToggle("oebtn00", 1);
        }
    }
}

int optionCalibrationStep()
{
    return g_page.step;
}

// A press sets the option to 1 and a release to 0. Items without a setter and other events are
// ignored.
int optionButtonCallback(int i, int event)
{
    if (i >= 0 && i < g_count && g_items[i].set != nullptr && (event == kEventPress || event == kEventRelease)) {
        optionMapSetScale(g_items[i].maximum);
        g_items[i].set(event == kEventPress ? 1 : 0);
    }
    return 0;
}

int optionCheckboxCallback(int i, int event)
{
    optionButtonCallback(i, event);
    // Rows that exclude one another read 0 now: their boxes follow.
    for (int k = 0; k < g_count; ++k) {
        // Unavailable boxes are drawn as plain art without a button, so there is nothing to update
        // for them.
        if (g_items[k].kind == kItemCheckbox && g_items[k].get != nullptr && available(g_items[k])) {
            char name[24];
            buttonName(name, k);
            optionMapSetScale(g_items[k].maximum);
            setToggle(name, g_items[k].get());
        }
    }
    windowDraw();
    return 0;
}

void optionSliderMoved(int position)
{
    // The callback receives only a position, so the slider it belongs to is taken from the scroll
    // module's current device.
    ScrollDevice* device = scrollGetCurrent();
    if (device == nullptr) {
        return;
    }
    const int i = static_cast<int>(reinterpret_cast<intptr_t>(scrollGetUserData(device)));
    if (i >= 0 && i < g_count && g_items[i].set != nullptr) {
        optionMapSetScale(g_items[i].maximum);
        g_items[i].set(position);
    }
}

void optionSliderDraw(int x, int y, int width, int height)
{
    blitArt(1, 67, width, height, x, y, false);
    ScrollDevice* device = scrollGetCurrent();
    if (device == nullptr || device->count <= 0 || device->position <= 0) {
        return;
    }
    // For a width of 178, position 25 of 100 gives a bar of 44 pixels, rounded down. At the full
    // count the bar spans the whole width.
    const int bar = static_cast<int>(static_cast<int64_t>(width) * device->position / device->count);
    blitArt(0, 168, bar, 6, x, y + 8, false);
}

int optionAudioEnter()
{
    return pageEnter("screens\\audio.oef");
}

int optionVideoEnter()
{
    return pageEnter("screens\\video.oef");
}

int optionGameEnter()
{
    return pageEnter("screens\\game.oef");
}

int optionControlsEnter()
{
    return pageEnter("screens\\controls.oef");
}

int optionAdvancedEnter()
{
    return pageEnter("screens\\advanced.oef");
}

int optionAudioFrame(int code)
{
    // The volume test advances on this page's frames only; the rest is the common page frame.
    optionsVolumeTestStep();
    return optionPageFrame(code);
}

int optionPageFrame(int)
{
    optionPageStep();
    return 0;
}

int optionPageLeave()
{
    optionPageClose();
    return 1;
}
