/*
 * Runs the spoken-order menu, a tree of nine-slot menus walked by digit keys, and draws it as a
 * bar plus a list of lines. Each accepted key adds a digit to the code and a label to the path,
 * then opens a submenu, gives an order or shows a report page. Closing depends on the time of the
 * last key, so verbalMenuUpdate has to run regularly for orders, reports and abandoned submenus to
 * fall back to the top menu. An order can also be run straight from its code, without moving the
 * menu on screen.
 */
#include "game/station/verbal.h"

#include "game/ai/motion/rmotion.h"
#include "game/base/clock.h"
#include "zwk/debug.h"
#include "game/base/driver.h"
#include "game/ship/ship.h"
#include "game/sound/soundfx.h"
#include "game/station/hud_draw.h"
#include "game/station/verbal_menu.h"
#include "game/station/verbal_tree.h"
#include "zwk/font.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kPhaseChoosing = 0;
constexpr int kPhaseOrdered = 1;
constexpr int kPhaseReport = 2;
constexpr uint32_t kBarRegion = 0x2000;
constexpr double kOrderTimeout = 2.0;   // seconds an order's path stays up
constexpr double kChoiceTimeout = 16.0;  // seconds a submenu or report page stays up untouched
constexpr int kVerbalFont = 110;
constexpr int kSpeechVerbalOrder = 4;

// Colour slots of the HUD entry colours the menu texts use.
constexpr int kSlotPlain = 74;
constexpr int kSlotPath = 75;
constexpr int kSlotAlternate = 8;
constexpr int kSlotGreyed = 5;
// First of eight consecutive slots, 31 to 38, that the path cycles through once an order or report
// is chosen.
constexpr int kSlotFlashFirst = 31;
constexpr int kLineHeight = 10;
constexpr int kLabelIndent = 15;

// The menu the next digit picks from. It is null once an order has been given, which keeps the
// path on show while no list is drawn.
Menu* g_current = &verbalTopMenu;
// Nine labels of 31 characters with their " - " separators, and the terminator.
char g_path[9 * (31 + 3) + 1] = "";
// The digits chosen so far read as one decimal number: keys 1, 3, 2 give 132.
int g_code = 0;
int g_phase = kPhaseChoosing;
double g_lastKey = 0.0;  // wall-clock seconds of the last menu key; 0 closes at the next update
int g_speaker = 0;
const char* g_acknowledgement = nullptr;

// Labels are cut at 31 characters, the length g_path is sized for. With `more` set a separator
// follows, so "A" and then "B" read "A - B".
void appendPath(const char* label, bool more)
{
    const size_t used = std::strlen(g_path);
    std::snprintf(g_path + used, sizeof g_path - used, more ? "%.31s - " : "%.31s", label);
}

void closeMenu()
{
    g_current = &verbalTopMenu;
    g_path[0] = '\0';
    g_phase = kPhaseChoosing;
    g_code = 0;
}

void clearAcknowledgement()
{
    g_acknowledgement = nullptr;
    g_speaker = 0;
}

// The pending acknowledgement, spoken by the officer who answers; both are cleared.
void speakAcknowledgement()
{
    if (g_acknowledgement == nullptr) {
        return;
    }
    debug_print("Playing verbal order file %s\n", g_acknowledgement);
    sfxQueueSpeech(kSpeechVerbalOrder, g_speaker, g_acknowledgement, nullptr, nullptr, -1.0f, 0.0f, 0, nullptr, 0);
    clearAcknowledgement();
}

// A submenu or report item chosen by key: its digit and label join the path, its handler
// prepares (or fills) the menu it leads to, which becomes current.
void enterItem(MenuItem& item, int digit, bool more)
{
    g_code = g_code * 10 + digit;
    appendPath(item.label, more);
    if (item.handler != nullptr) {
        item.handler(item.argument);
    }
    // Read after the handler ran: it may point the slot elsewhere.
    g_current = item.submenu;
}

// Menu keys count only while the player's ship exists, is not in collision recovery and has the
// menu bar's region in its interface.
bool keysAccepted()
{
    Ship* player = shipGetPlayer();
    return player != nullptr && IsShipInCollisionRecovery(player) == 0 &&
           shipFindInterfaceRegion(player, kBarRegion) != nullptr;
}

// Draws with the verbal font selected and its height fitting the region; the previous font is
// restored. False when nothing may be drawn.
class VerbalFont {
public:
    explicit VerbalFont(int height) : saved_(font_get_current())
    {
        // Selected before measuring, because font_height is read for the current font. The
        // destructor puts the saved font back on early returns too.
        font_select(hudGetFont());
        fits_ = height >= font_height();
    }
    ~VerbalFont() { font_select(saved_); }
    VerbalFont(const VerbalFont&) = delete;
    VerbalFont& operator=(const VerbalFont&) = delete;
    bool fits() const { return fits_; }

private:
    int saved_;
    bool fits_ = false;
};

int lineSlot(int32_t displayState)
{
    switch (displayState) {
    case 1:
    case 3:
        return kSlotAlternate;
    case kMenuGreyed:
        return kSlotGreyed;
    case kMenuCurrent:
        return kSlotPath;
    default:
        return kSlotPlain;
    }
}

}  // namespace

void verbalMenuKey(int digit)
{
    // Key 10 cancels: a zero key time makes the next verbalMenuUpdate close the menu. It is tested
    // before keysAccepted, so it works even when digits are refused.
    if (digit == 10) {
        g_lastKey = 0.0;
        return;
    }
    if (digit < 1 || digit > 9 || !keysAccepted()) {
        return;
    }
    // After an order or report the next digit starts over, so pressing 3 on a report page picks
    // slot 3 of the top menu.
    if (g_phase != kPhaseChoosing) {
        closeMenu();
    }
    g_lastKey = timeGetSystemSeconds();
    if (g_current == nullptr) {
        return;
    }
    MenuItem& item = g_current->items[digit - 1];
    switch (item.kind) {
    case kMenuSubmenu:
        enterItem(item, digit, true);
        break;
    case kMenuOrder:
        if (item.handler == nullptr) {
            debug_print("No function defined for this leaf.\n");
            return;
        }
        // The code must hold the last digit before verbalOrderAllowed is asked, since it judges
        // the complete code.
        g_code = g_code * 10 + digit;
        appendPath(item.label, false);
        g_phase = kPhaseOrdered;
        // A refused order skips its handler and acknowledgement, and the zero key time closes the
        // menu at the next update.
        if (verbalOrderAllowed(g_code) == 0) {
            g_lastKey = 0.0;
            return;
        }
        item.handler(item.argument);
        g_current = nullptr;
        // Comes after the handler, so a clip or speaker set while it ran is the one used.
        speakAcknowledgement();
        break;
    case kMenuReport:
        enterItem(item, digit, false);
        g_phase = kPhaseReport;
        speakAcknowledgement();
        break;
    default:
        break;
    }
}

// Follows the code through the same tree and runs the handlers on the way, since they may prepare
// the menus below. Acknowledgements are dropped unspoken, and g_code, g_path and g_phase are not
// touched here.
void verbalOrderExecute(int code)
{
    if (code == 0 || mainInSpace() == 0) {
        return;
    }
    debug_print("Executing verbal order %d\n", code);
    int digits[9];
    int count = 0;
    // Digits come off the low end, so 132 is stored as 2, 3, 1 and the walk below goes from the
    // last entry back to the first.
    for (int rest = code; rest != 0 && count < 9; rest /= 10) {
        digits[count++] = rest % 10;
    }
    g_lastKey = 0.0;
    int accumulator = 0;
    Menu* menu = &verbalTopMenu;
    for (int i = count - 1; i >= 0 && menu != nullptr; --i) {
        const int d = digits[i];
        if (d < 1 || d > 9) {
            return;  // a 0 digit names no slot
        }
        MenuItem& item = menu->items[d - 1];
        if (item.kind == kMenuSubmenu || item.kind == kMenuReport) {
            accumulator = accumulator * 10 + d;
            if (item.handler != nullptr) {
                item.handler(item.argument);
            }
            if (item.kind == kMenuReport) {
                clearAcknowledgement();
            }
            menu = item.submenu;
            continue;
        }
        if (item.kind != kMenuOrder || item.handler == nullptr) {
            return;
        }
        accumulator = accumulator * 10 + d;
        if (verbalOrderAllowed(accumulator) == 0) {
            continue;  // vetoed: the next digit, in the same menu
        }
        item.handler(item.argument);
        clearAcknowledgement();
        return;
    }
}

void verbalMenuUpdate()
{
    const double timeout = g_phase == kPhaseOrdered ? kOrderTimeout : kChoiceTimeout;
    // A cleared key time closes at once, however young the wall clock still is.
    if (g_lastKey == 0.0 || timeGetSystemSeconds() > g_lastKey + timeout) {
        closeMenu();
    }
}

// Counts as closed once an order is given, although its path is still drawn until the timeout.
int verbalMenuIsOpen()
{
    return g_current != nullptr && g_current != &verbalTopMenu ? 1 : 0;
}

// Takes effect at the next verbalMenuUpdate; until then the menu and path stay as they are.
void verbalMenuClose()
{
    g_lastKey = 0.0;
}

void verbalMenuDraw(uint8_t*, int x, int y, int width, int height)
{
    const VerbalFont font(height);
    if (!font.fits()) {
        return;
    }
    if (g_current != &verbalTopMenu) {
        int slot = kSlotPath;
        if (g_phase != kPhaseChoosing) {
            // Twenty steps a second over eight slots, a full cycle in 0.4 seconds. At 10.25
            // seconds, 205 modulo 8 is 5, giving slot 36.
            slot = kSlotFlashFirst + static_cast<int>(std::fmod(std::trunc(timeGetSystemSeconds() * 20.0), 8.0));
        }
        hudDrawText(g_path, x, y, slot);
        return;
    }
    const int cell = width / 9;
    int offset = 0;
    for (int i = 0; i < 9; ++i) {
        char text[48];
        std::snprintf(text, sizeof text, "%d. %s", i + 1, verbalTopMenu.items[i].label);
        const int w = font_text_width(text);
        if (w < cell) {
            offset = (cell - w) / 2;
        }
        // Multiplying before dividing spreads the remainder over the columns: at width 500 the
        // ninth starts at 444, where eight cells of 55 would give 440.
        hudDrawText(text, x + (i * width) / 9 + offset, y, kSlotPlain);
    }
}

void verbalMenuDrawLines(uint8_t* buffer, int x, int y, int width, int height)
{
    const VerbalFont font(height);
    if (!font.fits()) {
        return;
    }
    // Cleared before the menu test, so the lines of a closed menu disappear. The buffer must hold
    // width times height bytes.
    if (buffer != nullptr && width > 0 && height > 0) {
        std::memset(buffer, 0, static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    if (g_current == nullptr || g_current == &verbalTopMenu) {
        return;
    }
    int n = 0;
    for (const MenuItem& item : g_current->items) {
        n += item.kind != kMenuEmpty ? 1 : 0;
    }
    for (int i = 1; i <= 9; ++i) {
        const MenuItem& item = g_current->items[i - 1];
        if (item.kind == kMenuEmpty) {
            continue;
        }
        // Stacks the lines against the bottom edge, given that the filled slots run from 1 without
        // gaps. Four items in a height of 100 sit at 60, 70, 80 and 90.
        const int lineY = y + height - kLineHeight * n + kLineHeight * (i - 1);
        const int slot = lineSlot(item.displayState);
        if (item.kind == kMenuText) {
            hudDrawText(item.label, x, lineY, slot);
            continue;
        }
        char number[16];
        std::snprintf(number, sizeof number, "%d. ", i);
        char text[48];
        std::snprintf(text, sizeof text, "%s%s", number, item.label);
        // The number ends at the indent, so labels start in one column whatever the digit's width.
        hudDrawText(text, x + kLabelIndent - font_text_width(number), lineY, slot);
    }
}

Menu* verbalMenuCurrent()
{
    return g_current;
}

const char* verbalMenuPath()
{
    return g_path;
}

int verbalMenuCode()
{
    return g_code;
}

int verbalMenuPhase()
{
    return g_phase;
}

// Also selects the font that both draw functions fetch through hudGetFont, so it belongs before
// the first draw.
void verbalMenuReset()
{
    closeMenu();
    g_lastKey = 0.0;
    clearAcknowledgement();
    hudSetFont(kVerbalFont);
}

void verbalSetSpeaker(int crewPosition)
{
    g_speaker = crewPosition;
}

int verbalGetSpeaker()
{
    return g_speaker;
}

// Keeps the pointer, not a copy: the string must stay valid until it is spoken or cleared.
void verbalSetAcknowledgement(const char* clip)
{
    g_acknowledgement = clip;
}

const char* verbalGetAcknowledgement()
{
    return g_acknowledgement;
}
