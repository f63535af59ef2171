/*
 * Builds a ship's bridge screens from text definition files, lets other code extend and search
 * them, and frees them again. Control runs from shipReadScreenLine, which splits a screen name
 * from a file name, through shipLoadScreenFile to readScreenLine, which picks a reader by the
 * first word of a line. The readers cut the line in place and hand the pieces to the ship...
 * builders, which copy what they keep. Those builders find the screen by name in ship->screenSet,
 * so order matters: the screen comes first, a region before its mode lines, and a hot spot's
 * points before its action. The arrays of a screen grow by realloc, so a pointer to an entry holds
 * only until that array grows again.
 */
#include "game/ship/bridge_screen.h"

#include "game/base/datafile.h"
#include "game/base/tracked.h"
#include "game/ship/bridge_interface.h"
#include "game/ship/ship.h"
#include "game/ship/ship_draw.h"
#include "game/ui/options.h"
#include "game/ui/window.h"
#include "zwk/db.h"
#include "zwk/debug.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <strings.h>

namespace {

// The full-screen option: the ship starts on its "Fullview" screen whatever it selects.
constexpr uint32_t kOptionFullScreen = 0x80u;
constexpr int kLineBytes = 255;

// Grows a C array of the screen records by one cleared entry; null (the array as it was) when
// memory runs out.
template <typename T, typename Count>
T* appendEntry(T*& array, Count& count)
{
    // With a null array and a count of 0 realloc acts as malloc, so the first entry needs no case
    // of its own.
    const size_t bytes = sizeof(T) * (static_cast<size_t>(count) + 1);
    // realloc moves the entries as raw bytes, so T has to be plain data without constructors or
    // self-pointers.
    auto* grown = static_cast<T*>(std::realloc(static_cast<void*>(array), bytes));
    if (grown == nullptr) {
        return nullptr;
    }
    array = grown;
    // The count rises only once the memory is there, so a failure leaves array and count in step.
    T* entry = &array[count++];
    *entry = T{};
    return entry;
}

// Copies at most size - 1 characters; null gives the empty text.
void copyText(char* field, size_t size, const char* text)
{
    if (text == nullptr) {
        text = "";
    }
    // size must be at least 1, because size - 1 would wrap round at 0. The callers pass the sizeof
    // of a record's own text field.
    const size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// A coordinate of the 640 x 480 frame on the screen, in 64 bits: a file's largest numbers are held
// to the int range instead of overflowing.
int scaleTo(int v, int size, int frame)
{
    // Adding frame - 1 rounds a positive fraction up: x = 1 on a screen 1024 wide gives (1 * 1024
    // + 639) / 640 = 2, not 1.
    const int64_t scaled = (static_cast<int64_t>(v) * size + frame - 1) / frame;
    return static_cast<int>(std::clamp<int64_t>(scaled, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int scaleX(int x)
{
    // While the window reports no width the frame width stands in, which makes the factor 1.
    // Callers store the result, so a later change of window size does not reach screens already
    // defined.
    return scaleTo(x, windowScreenWidth() > 0 ? windowScreenWidth() : 640, 640);
}

int scaleY(int y)
{
    return scaleTo(y, windowScreenHeight() > 0 ? windowScreenHeight() : 480, 480);
}

// Takes the first hot spot whose name matches ignoring case. The pointer goes into the screen's
// array and goes stale when shipAddHotSpotPoint adds another spot.
BridgeHotSpot* findHotSpot(BridgeScreen* screen, const char* name)
{
    for (int i = 0; i < screen->hotSpotCount; ++i) {
        if (strcasecmp(screen->hotSpots[i].name, name) == 0) {
            return &screen->hotSpots[i];
        }
    }
    return nullptr;
}

// The resolver gives a screen file's folder (the ship's, from the name's "<folder>_" prefix);
// the file lies in it.
std::string screenFilePath(const char* file)
{
    std::string path = mainResolvePath(file);
    // Only a result that ends in a separator is taken as a folder; anything else, an empty path
    // included, is returned as the resolver gave it.
    if (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
        path += file;
    }
    return path;
}

void freeScreen(BridgeScreen* screen)
{
    // This has to come first: it works through the regions, animations and movie groups that the
    // lines below release.
    shipLeaveScreen(screen);
    for (int i = 0; i < screen->hotSpotCount; ++i) {
        std::free(screen->hotSpots[i].points);
    }
    std::free(screen->hotSpots);
    std::free(screen->view);
    for (int i = 0; i < screen->regionCount; ++i) {
        InterfaceRegion& region = screen->regions[i];
        std::free(region.picture);
        // optionCount is set only after optionNames was allocated, so a count above 0 means the
        // array is there.
        for (int k = 0; k < region.optionCount; ++k) {
            std::free(region.optionNames[k]);
        }
        std::free(static_cast<void*>(region.optionNames));
        std::free(region.options);
        std::free(region.buffer);
    }
    std::free(screen->regions);
    std::free(screen->animations);
    for (int i = 0; i < screen->movieGroupCount; ++i) {
        BridgeMovieGroup& group = screen->movieGroups[i];
        for (int k = 0; k < group.movieCount; ++k) {
            std::free(group.movies[k]);
        }
        std::free(static_cast<void*>(group.movies));
    }
    std::free(screen->movieGroups);
    std::free(screen);
}

// Splits the next word off text at a separator, skipping repeated separators and the spaces
// after it; null when no word is left. The text is cut in place.
char* nextItem(char** text, char separator)
{
    char* at = *text;
    // Runs of separators count as one, so an empty field is not seen: "10,,30" yields 10 and 30,
    // and the later values move up one place. Spaces are dropped before an item but not after it
    // when the separator is a comma.
    while (at != nullptr && (*at == separator || *at == ' ')) {
        ++at;
    }
    if (at == nullptr || *at == '\0') {
        *text = at;
        return nullptr;
    }
    char* end = std::strchr(at, separator);
    // The last item leaves *text on the closing zero, so the next call returns null instead of
    // running past the end.
    if (end != nullptr) {
        *end = '\0';
        *text = end + 1;
    } else {
        *text = at + std::strlen(at);
    }
    return at;
}

// A missing item and one that does not start with a number both read as 0, so short lines still
// give defined values.
int itemNumber(char** text, char separator)
{
    const char* item = nextItem(text, separator);
    return item != nullptr ? std::atoi(item) : 0;
}

// "region name x1,y1,x2,y2,... target pointer argument": the hot spot's points, then its action.
// A point list that ends on an item without its pair ends the line without an action.
void readHotSpot(Ship* ship, const char* screen, char* args)
{
    const char* name = nextItem(&args, ' ');
    // The point list is cut off as one word, so it cannot contain spaces; args then stands at the
    // target.
    char* points = nextItem(&args, ' ');
    if (name == nullptr || points == nullptr) {
        return;
    }
    // "10,20,30,40" takes two passes: 10 and 20 with "30,40" left over, then 30 and 40, where no
    // further comma ends the loop. A trailing comma leaves an empty rest, which also ends the
    // loop, and the action is still read.
    while (*points != '\0') {
        char* comma = std::strchr(points, ',');
        if (comma == nullptr) {
            return;
        }
        *comma = '\0';
        const int x = std::atoi(points);
        points = comma + 1;
        comma = std::strchr(points, ',');
        // atoi stops at the next comma, so the y value needs no cut of its own.
        const int y = std::atoi(points);
        shipAddHotSpotPoint(ship, screen, name, x, y);
        if (comma == nullptr) {
            break;
        }
        points = comma + 1;
    }
    const char* target = nextItem(&args, ' ');
    const char* pointer = nextItem(&args, ' ');
    const int argument = itemNumber(&args, ' ');
    shipSetHotSpotAction(ship, screen, name, target, pointer, argument);
}

// Reads "3d x,y,w,h[,picture]". Each number gets its own statement because every read consumes
// text and C++ does not fix the order in which call arguments are evaluated.
void read3DView(Ship* ship, const char* screen, char* args)
{
    const int x = itemNumber(&args, ',');
    const int y = itemNumber(&args, ',');
    const int w = itemNumber(&args, ',');
    const int h = itemNumber(&args, ',');
    shipSetScreen3DView(ship, screen, nextItem(&args, ','), x, y, w, h);
}

// Matches ignoring case. shipSetBridgeInterface refuses a name that is found here, which keeps
// region names unique within a screen.
InterfaceRegion* findRegion(BridgeScreen* screen, const char* name)
{
    for (int i = 0; i < screen->regionCount; ++i) {
        if (strcasecmp(screen->regions[i].name, name) == 0) {
            return &screen->regions[i];
        }
    }
    return nullptr;
}

// "interface name value x,y,w,h[,picture]"
void readInterface(Ship* ship, const char* screen, char* args)
{
    const char* name = nextItem(&args, ' ');
    const int value = itemNumber(&args, ' ');
    const int x = itemNumber(&args, ',');
    const int y = itemNumber(&args, ',');
    const int w = itemNumber(&args, ',');
    const int h = itemNumber(&args, ',');
    shipSetBridgeInterface(ship, screen, name, value, x, y, w, h, nextItem(&args, ','));
}

// How a mode line reads after the region name: a number (shifted into the packed parameter), an
// ignored word, or nothing; then up to `options` comma-separated option names.
enum class ModeArgs { Number, Ignored, NameOnly };

// One row of the table that drives readModeLine: the keyword, the mode bit it stands for, how the
// word after the region name is read, how far its number is shifted, and how many option names may
// follow.
struct ModeKeyword {
    const char* word;
    uint32_t bit;
    ModeArgs args;
    int shift;
    int options;
};

constexpr ModeKeyword kModeKeywords[] = {
    {"radar", 0x1, ModeArgs::Number, 13, 2},
    {"leftRadar", 0x8000, ModeArgs::Ignored, 0, 1},
    {"playerDamage", 0x4, ModeArgs::Number, 19, 0},
    {"targetDamage", 0x2, ModeArgs::Number, 16, 0},
    {"submenu", 0x8, ModeArgs::Number, 22, 0},
    {"verbalOrders", 0x2000, ModeArgs::Number, 0, 0},
    {"verbalOrdersMenu", 0x4000, ModeArgs::Number, 0, 0},
    {"playerDamageIcon", 0x20000, ModeArgs::Number, 0, 0},
    {"targetDamageIcon", 0x40000, ModeArgs::Number, 0, 0},
    {"hudBorder", 0x400000, ModeArgs::Number, 0, 0},
    {"multiDisplay", 0x2000000, ModeArgs::Number, 0, 0},
    {"hudDialog", 0x4000000, ModeArgs::Number, 0, 0},
    {"hudMessage", 0x1000000, ModeArgs::Number, 0, 0},
    {"gunneryRadar", 0x800000, ModeArgs::Number, 0, 0},
    {"reticleInterface", 0x200000, ModeArgs::Number, 0, 0},
    {"billboard", 0x400, ModeArgs::Number, 0, 0},
    {"pictureInPicture", 0x80000, ModeArgs::Number, 0, 1},
    {"pictureInPictureL", 0x100000, ModeArgs::Number, 0, 1},
    {"impulseInterface", 0x10000, ModeArgs::Ignored, 0, 7},
    {"alert", 0x10, ModeArgs::Ignored, 0, 3},
    {"speed", 0x20, ModeArgs::Ignored, 0, 4},
    {"phaser", 0x40, ModeArgs::NameOnly, 0, 0},
    {"fphaser", 0x80, ModeArgs::NameOnly, 0, 0},
    {"photon", 0x100, ModeArgs::Ignored, 0, 1},
    {"fphoton", 0x200, ModeArgs::Ignored, 0, 1},
    {"numphoton", 0x1000, ModeArgs::NameOnly, 0, 0},
    {"fnumphoton", 0x800, ModeArgs::NameOnly, 0, 0},
};

// Must not be less than the largest options value in kModeKeywords, at present 7 for
// "impulseInterface": readModeLine fills an array of this size and checks only the row's own
// limit.
constexpr int kMostOptions = 7;

// Returns 0 when the keyword is not a mode line.
int readModeLine(Ship* ship, const char* screen, const char* keyword, char* args)
{
    for (const ModeKeyword& k : kModeKeywords) {
        if (strcasecmp(keyword, k.word) != 0) {
            continue;
        }
        const char* name = nextItem(&args, ' ');
        uint32_t parameter = 0;
        if (k.args == ModeArgs::Number) {
            // The shift moves the number to its place in the parameter: for "radar", 2 becomes 2
            // << 13 = 0x4000. The rows with a shift of 0 pass the number as it is.
            parameter = static_cast<uint32_t>(itemNumber(&args, ' ')) << k.shift;
        } else if (k.args == ModeArgs::Ignored) {
            // The word has no use here but must be consumed, or it would become part of the first
            // option name.
            nextItem(&args, ' ');
        }
        const char* options[kMostOptions] = {};
        int count = 0;
        // Fewer names than the row allows are fine; count then says how many were found. The
        // pointers lead into the line buffer, so shipSetInterfaceRegion has to copy the texts.
        while (count < k.options) {
            const char* option = nextItem(&args, ',');
            if (option == nullptr) {
                break;
            }
            options[count++] = option;
        }
        // shipSetInterfaceRegion writes its own debug line when screen or region is unknown; these
        // two modes add one that names the keyword.
        if (shipSetInterfaceRegion(ship, screen, name, parameter, k.bit, count, options) == 0 &&
            (k.bit == 0x1000 || k.bit == 0x800)) {
            debug_print("%s: couldn't install to region %s for screen %s\n", k.word, name != nullptr ? name : "",
                        screen);
        }
        // The result tells that the keyword was recognised, even when the region could not be set.
        return 1;
    }
    return 0;
}

// "bridgeanim group,x,y,movie" makes the movie group when it is new (x and y in window pixels) and
// adds the movie; "addbridgeanim group,movie" adds a movie to a group that exists.
void readMovieLine(Ship* ship, const char* screenName, char* args, bool makes)
{
    BridgeScreen* screen = shipFindScreen(ship, screenName);
    if (screen == nullptr) {
        debug_print("shipSetInterfaceRegion: Couldn't find screen %s\n", screenName);
        return;
    }
    const char* name = nextItem(&args, ',');
    // An "addbridgeanim" line has no coordinates, so its second item is already the movie and must
    // not be read as a number.
    const int x = makes ? itemNumber(&args, ',') : 0;
    const int y = makes ? itemNumber(&args, ',') : 0;
    const char* movie = nextItem(&args, ',');
    if (name == nullptr) {
        name = "";
    }
    BridgeMovieGroup* group = nullptr;
    for (int i = 0; i < screen->movieGroupCount; ++i) {
        // Compares only as many characters as the name field can hold, because copyText cuts a
        // longer name when the group is made. sizeof does not evaluate its operand, so the null
        // group does no harm.
        if (strncasecmp(screen->movieGroups[i].name, name, sizeof group->name - 1) == 0) {
            group = &screen->movieGroups[i];
            break;
        }
    }
    if (group == nullptr && !makes) {
        debug_print("Didn't find bridge anim group %s\n", name);
        return;
    }
    // Reached only by "bridgeanim". When the group already exists, the line's x and y are dropped
    // and just its movie is added.
    if (group == nullptr) {
        group = appendEntry(screen->movieGroups, screen->movieGroupCount);
        if (group == nullptr) {
            return;
        }
        copyText(group->name, sizeof group->name, name);
        group->x = static_cast<int16_t>(x);
        group->y = static_cast<int16_t>(y);
        // -1 stands for no movie playing; the cleared entry would hold 0, a valid index.
        group->playing = -1;
    }
    // A group made by a line without a movie stays in the screen, and "addbridgeanim" lines can
    // fill it later.
    if (movie == nullptr) {
        return;
    }
    auto** grown = static_cast<char**>(
        std::realloc(static_cast<void*>(group->movies), sizeof(char*) * static_cast<size_t>(group->movieCount + 1)));
    if (grown == nullptr) {
        return;
    }
    group->movies = grown;
    // The group owns this copy, since the item lies in the line buffer that the next line
    // overwrites; freeScreen releases it.
    group->movies[group->movieCount++] = strdup(movie);
}

// "anim x,y,w,h name": the rectangle (640 x 480) of a FLIC animation of that name.
void readAnimation(Ship* ship, const char* screen, char* args)
{
    const int x = itemNumber(&args, ',');
    const int y = itemNumber(&args, ',');
    const int w = itemNumber(&args, ',');
    // The height ends at a space, not a comma. In "10,20,30,40 door" a comma read would take "40
    // door" whole and leave no name.
    const int h = itemNumber(&args, ' ');
    shipAddScreenAnimation(ship, screen, nextItem(&args, ' '), x, y, w, h);
}

void readScreenLine(Ship* ship, const char* screen, char* line)
{
    // strcspn returns the text length when there is no line end, so the write then only repeats
    // the closing zero.
    line[std::strcspn(line, "\r\n")] = '\0';
    char* space = std::strchr(line, ' ');
    // Comment lines, empty lines and single words without an argument are dropped here.
    if (line[0] == '#' || space == nullptr) {
        return;
    }
    *space = '\0';
    char* args = space + 1;
    if (strcasecmp(line, "background") == 0) {
        // The whole rest of the line is the picture name, spaces included. The screen exists by
        // now, so this replaces its picture and leaves its regions and hot spots alone.
        shipDefineScreen(ship, screen, args);
    } else if (strcasecmp(line, "region") == 0) {
        readHotSpot(ship, screen, args);
    } else if (strcasecmp(line, "3d") == 0) {
        read3DView(ship, screen, args);
    } else if (strcasecmp(line, "interface") == 0) {
        readInterface(ship, screen, args);
    } else if (strcasecmp(line, "bridgeanim") == 0 || strcasecmp(line, "addbridgeanim") == 0) {
        readMovieLine(ship, screen, args, strcasecmp(line, "bridgeanim") == 0);
    } else if (strcasecmp(line, "anim") == 0) {
        readAnimation(ship, screen, args);
    } else {
        // The result is not used, so a line with an unknown keyword is skipped without a message.
        readModeLine(ship, screen, line, args);
    }
}

}  // namespace

// Answers null for a null ship, name or screen set, and the builders below lean on that instead of
// checking ship and screen name themselves.
BridgeScreen* shipFindScreen(Ship* ship, const char* name)
{
    if (ship == nullptr || name == nullptr || ship->screenSet == nullptr) {
        return nullptr;
    }
    BridgeScreenSet* frame = ship->screenSet;
    for (int i = 0; i < frame->count && frame->screens != nullptr; ++i) {
        auto* screen = static_cast<BridgeScreen*>(frame->screens[i]);
        if (screen != nullptr && strcasecmp(screen->name, name) == 0) {
            return screen;
        }
    }
    return nullptr;
}

BridgeScreen* shipDefineScreen(Ship* ship, const char* name, const char* background)
{
    if (ship == nullptr || name == nullptr || ship->screenSet == nullptr) {
        return nullptr;
    }
    // Done whichever screen is being defined, so redefining the current one starts with its loaded
    // movies and pictures released. A null current is accepted.
    shipLeaveScreen(static_cast<BridgeScreen*>(ship->screenSet->current));
    BridgeScreen* screen = shipFindScreen(ship, name);
    if (screen == nullptr) {
        BridgeScreenSet* frame = ship->screenSet;
        auto** grown = static_cast<void**>(std::realloc(frame->screens, sizeof(void*) * (frame->count + 1)));
        if (grown == nullptr) {
            return nullptr;
        }
        frame->screens = grown;
        screen = static_cast<BridgeScreen*>(std::calloc(1, sizeof(BridgeScreen)));
        frame->screens[frame->count] = screen;
        // The first screen defined becomes the current one. The selection is its index, so it is
        // taken before the count goes up.
        if (frame->current == nullptr) {
            frame->current = screen;
            frame->selection = frame->count;
        }
        ++frame->count;
    }
    // Runs for an existing screen too: name and picture are replaced, while hot spots, regions,
    // animations and movies stay. A null background empties the picture name.
    copyText(screen->name, sizeof screen->name, name);
    copyText(screen->picture, sizeof screen->picture, background);
    return screen;
}

int shipSetScreen3DView(Ship* ship, const char* screenName, const char* picture, int x, int y, int w, int h)
{
    BridgeScreen* screen = shipFindScreen(ship, screenName);
    if (screen == nullptr) {
        return 0;
    }
    // A screen has at most one view, so a second "3d" line overwrites the rectangle and mask of
    // the first.
    if (screen->view == nullptr) {
        screen->view = static_cast<BridgeView*>(std::calloc(1, sizeof(BridgeView)));
    }
    screen->view->x = scaleX(x);
    screen->view->y = scaleY(y);
    screen->view->w = scaleX(w);
    screen->view->h = scaleY(h);
    copyText(screen->view->mask, sizeof screen->view->mask, picture);
    return 1;
}

int shipAddHotSpotPoint(Ship* ship, const char* screenName, const char* spotName, int x, int y)
{
    BridgeScreen* screen = shipFindScreen(ship, screenName);
    if (screen == nullptr || spotName == nullptr) {
        return 0;
    }
    BridgeHotSpot* spot = findHotSpot(screen, spotName);
    // The first point of an unknown name creates the hot spot, so no separate call declares it.
    if (spot == nullptr) {
        auto* grown = static_cast<BridgeHotSpot*>(
            std::realloc(screen->hotSpots, sizeof(BridgeHotSpot) * (screen->hotSpotCount + 1)));
        if (grown == nullptr) {
            return 0;
        }
        screen->hotSpots = grown;
        spot = &screen->hotSpots[screen->hotSpotCount++];
        *spot = BridgeHotSpot{};
        copyText(spot->name, sizeof spot->name, spotName);
    }
    auto* points = static_cast<int16_t*>(std::realloc(spot->points, sizeof(int16_t) * 2 * (spot->pointCount + 1)));
    if (points == nullptr) {
        return 0;
    }
    spot->points = points;
    // Points lie as x, y pairs: the third one, with pointCount at 2, goes to indices 4 and 5. They
    // keep the file's numbers, without the scaling that the 3D view gets.
    spot->points[2 * spot->pointCount] = static_cast<int16_t>(x);
    spot->points[2 * spot->pointCount + 1] = static_cast<int16_t>(y);
    ++spot->pointCount;
    return 1;
}

// Does not create a hot spot, so at least one point must have been added under the name before. A
// later call replaces the action, and a null target or pointer is stored as empty text.
int shipSetHotSpotAction(Ship* ship, const char* screenName, const char* spotName, const char* target,
                         const char* pointer, int pointerArgument)
{
    BridgeScreen* screen = shipFindScreen(ship, screenName);
    BridgeHotSpot* spot = screen != nullptr && spotName != nullptr ? findHotSpot(screen, spotName) : nullptr;
    if (spot == nullptr) {
        return 0;
    }
    copyText(spot->target, sizeof spot->target, target);
    copyText(spot->pointer, sizeof spot->pointer, pointer);
    spot->pointerFrame = pointerArgument;
    return 1;
}

int shipSetBridgeInterface(Ship* ship, const char* screenName, const char* regionName, int value, int x, int y, int w,
                           int h, const char* picture)
{
    BridgeScreen* screen = shipFindScreen(ship, screenName);
    if (screen == nullptr) {
        debug_print("shipSetBridgeInterface: didn't find screen %s\n", screenName != nullptr ? screenName : "");
        return 0;
    }
    if (regionName == nullptr) {
        regionName = "";
    }
    // The first definition of a name wins; a repeated one changes nothing and returns 0.
    if (findRegion(screen, regionName) != nullptr) {
        debug_print("shipSetBridgeInterface: %s already defined\n", regionName);
        return 0;
    }
    InterfaceRegion* added = appendEntry(screen->regions, screen->regionCount);
    if (added == nullptr) {
        return 0;
    }
    InterfaceRegion& region = *added;
    copyText(region.name, sizeof region.name, regionName);
    // Regions keep the coordinates they are given, unlike the view and the animations, which are
    // stored in window pixels.
    region.x = static_cast<int16_t>(x);
    region.y = static_cast<int16_t>(y);
    region.w = static_cast<int16_t>(w);
    region.h = static_cast<int16_t>(h);
    region.picture = picture != nullptr ? strdup(picture) : nullptr;
    region.window = -1;
    // The sizes come from files and scripts: a region without area has no buffer.
    if (w > 0 && h > 0) {
        // One zeroed byte for each position of the region. Both factors are widened before the
        // multiplication, so the product is not held to the int range.
        region.buffer = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(w) * static_cast<size_t>(h), 1));
    }
    region.value = static_cast<int16_t>(value);
    return 1;
}

int shipSetInterfaceRegion(Ship* ship, const char* screenName, const char* regionName, uint32_t parameter,
                           uint32_t mode, int optionCount, const char* const* optionNames)
{
    BridgeScreen* screen = shipFindScreen(ship, screenName);
    if (screen == nullptr) {
        debug_print("shipSetInterfaceRegion: Couldn't find screen %s\n", screenName != nullptr ? screenName : "");
        return 0;
    }
    InterfaceRegion* region = regionName != nullptr ? findRegion(screen, regionName) : nullptr;
    if (region == nullptr) {
        debug_print("shipSetInterfaceRegion: Didn't find region %s in screen %s\n",
                    regionName != nullptr ? regionName : "", screenName);
        return 0;
    }
    region->validModes |= parameter | mode;
    // Option names are taken once, from the first mode line that brings any; later lines for the
    // same region leave them as they are.
    if (region->optionCount == 0 && optionCount > 0 && optionNames != nullptr) {
        region->optionNames = static_cast<char**>(std::calloc(static_cast<size_t>(optionCount), sizeof(char*)));
        if (region->optionNames != nullptr) {
            for (int i = 0; i < optionCount; ++i) {
                region->optionNames[i] = strdup(optionNames[i] != nullptr ? optionNames[i] : "");
            }
            // Set only after the name array exists, so when that allocation fails the count stays
            // 0 and a later mode line can still supply the names.
            region->optionCount = static_cast<int16_t>(optionCount);
            region->options =
                static_cast<InterfaceOption*>(std::calloc(static_cast<size_t>(optionCount), sizeof(InterfaceOption)));
        }
    }
    return 1;
}

int shipAddScreenAnimation(Ship* ship, const char* screenName, const char* name, int x, int y, int w, int h)
{
    BridgeScreen* screen = shipFindScreen(ship, screenName);
    if (screen == nullptr) {
        return 0;
    }
    BridgeAnimation* added = appendEntry(screen->animations, screen->animationCount);
    if (added == nullptr) {
        return 0;
    }
    BridgeAnimation& a = *added;
    // Scaled once, when the line is read, so the rectangle belongs to the window size of that
    // moment.
    a.x = static_cast<int16_t>(scaleX(x));
    a.y = static_cast<int16_t>(scaleY(y));
    a.w = static_cast<int16_t>(scaleX(w));
    a.h = static_cast<int16_t>(scaleY(h));
    copyText(a.name, sizeof a.name, name);
    return 1;
}

// Looks only at the current screen. modes may hold several bits, and a region that shares one of
// them is enough; the earliest defined region wins. The test is on what a region can show, not on
// the mode it is in now.
InterfaceRegion* shipFindInterfaceRegion(Ship* ship, uint32_t modes)
{
    auto* screen =
        ship != nullptr && ship->screenSet != nullptr ? static_cast<BridgeScreen*>(ship->screenSet->current) : nullptr;
    if (screen == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < screen->regionCount; ++i) {
        if ((screen->regions[i].validModes & modes) != 0) {
            return &screen->regions[i];
        }
    }
    return nullptr;
}

void shipLoadScreenFile(Ship* ship, const char* screen, const char* file)
{
    if (ship == nullptr || screen == nullptr || file == nullptr) {
        return;
    }
    // Opened before the screen is defined, so a missing file leaves the ship's screens untouched.
    DbFile* in = trackedDbOpen(screenFilePath(file).c_str(), "r", __FILE__, __LINE__);
    if (in == nullptr) {
        debug_print("Couldn't find screen definition file %s\n", file);
        return;
    }
    // The screen must exist before the first line is read, since the readers look it up by name.
    // Its picture name stays empty until a "background" line sets it. Loading a file into an
    // existing screen adds to that screen's contents instead of starting afresh.
    shipDefineScreen(ship, screen, nullptr);
    char line[kLineBytes];
    while (db_fgets(line, sizeof line, in) != nullptr) {
        readScreenLine(ship, screen, line);
    }
    trackedDbClose(in);
}

void shipSelectFirstScreen(Ship* ship, const char* name)
{
    // The option overrides the name passed in, without falling back to it: if the ship has no
    // "Fullview" screen, nothing is selected and the current screen stays.
    if (optionsFlagIsSet(kOptionFullScreen) != 0) {
        name = "Fullview";
    }
    if (shipFindScreen(ship, name) != nullptr) {
        shipSelectScreen(ship, name);
    }
}

void shipReadScreenLine(Ship* ship, const char* value)
{
    if (value == nullptr) {
        return;
    }
    // "Main: bridge.txt" gives the name "Main" and the file "bridge.txt". Only the first colon
    // splits, so the file part may contain more of them.
    const char* colon = std::strchr(value, ':');
    if (colon == nullptr) {
        debug_print("Screen: no file for screen %s\n", value);
        return;
    }
    char name[32];
    // The name is cut to 31 characters to leave room for the closing zero.
    const size_t n =
        static_cast<size_t>(colon - value) < sizeof name - 1 ? static_cast<size_t>(colon - value) : sizeof name - 1;
    std::memcpy(name, value, n);
    name[n] = '\0';
    const char* file = colon + 1;
    while (*file == ' ') {
        ++file;
    }
    shipLoadScreenFile(ship, name, file);
}

void shipFreeScreens(Ship* ship)
{
    if (ship == nullptr) {
        return;
    }
    // Pushed frames share the list, and the top one holds it as it last grew.
    BridgeScreenSet& frame = ship->ownScreens;
    // Freeing through this one frame releases each shared screen once; going through every frame
    // would free the same pointers again.
    const BridgeScreenSet* top = ship->pushedCount > 0 ? &ship->pushedScreens[ship->pushedCount - 1] : &frame;
    for (int i = 0; i < top->count && top->screens != nullptr; ++i) {
        freeScreen(static_cast<BridgeScreen*>(top->screens[i]));
    }
    std::free(static_cast<void*>(top->screens));
    for (int i = 0; i < ship->pushedCount; ++i) {
        // The pushed frames still hold the freed list, so they are cleared before anyone can reach
        // it through them.
        ship->pushedScreens[i] = BridgeScreenSet{};
    }
    ship->pushedCount = 0;
    // screenSet may have pointed to a pushed frame, so it goes back to the ship's own.
    ship->screenSet = &frame;
    frame.screens = nullptr;
    frame.count = 0;
    // With current null, the next screen defined becomes the current one again, as for a new ship.
    frame.current = nullptr;
    frame.selection = -1;
}
