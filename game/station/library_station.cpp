#include "game/station/library_station.h"

#include "game/base/strings.h"
#include "game/ship/ship.h"
#include "game/ship/ship_services.h"
#include "game/station/columns.h"
#include "game/station/encyclopedia.h"
#include "game/station/engineering_panel.h"
#include "game/station/library.h"
#include "game/station/list.h"
#include "game/station/picture.h"
#include "game/station/scroll.h"
#include "game/station/station.h"
#include "game/ui/window.h"
#include "game/ui/window_draw.h"
#include "game/ui/window_text.h"
#include "zwk/color.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* kLibrary = "MeridianLib";
constexpr int kFont = 108;
constexpr int kTextX = 174, kTextY = 138, kTextW = 208, kTextH = 294;
constexpr int kPicX = 412, kPicY = 100, kPicW = 210, kPicH = 234;
constexpr int kTitleX = 174, kTitleY = 124, kTitleW = 208, kTitleH = 11;

struct Lib {
    Ship* ship = nullptr;
    ListDevice* topics = nullptr;
    ListDevice* crossrefs = nullptr;
    ScrollDevice* bar = nullptr;
    std::vector<std::string> crossrefTexts;
    std::vector<const char*> crossrefItems;
    int shownTopic = -1;
    int shownCrossref = -1;
    bool fromCrossrefs = false;
    std::string topic;
    std::string text;
};
Lib g_lib;

uint8_t white()
{
    return color_index_of_rgb555(0x7FFF);
}

void flush(int x, int y, int w, int h)
{
    windowDrawRect(x, y, x + w, y + h);
}

void print_text(const char* text)
{
    g_lib.text = text;
    windowSetFont(kFont);
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    windowPrintRect(text, kTextX, kTextY, kTextW, kTextH, kTextAlignLeft);
}

void title(const char* text)
{
    g_lib.topic = text;
    windowFillRect(kTitleX, kTitleY, kTitleW, kTitleH, 0.0f, 0.0f, 0.0f);
    windowSetFont(kFont);
    windowSetTextColor(1.0f, 1.0f, 1.0f);
    windowPrintRect(text, kTitleX, kTitleY, kTitleW, kTitleH, kTextAlignLeft);
    flush(kTitleX, kTitleY, kTitleW, kTitleH);
}

void default_picture()
{
    char file[32];
    std::snprintf(file, sizeof file, "%clibl.gfx", shipGetRaceLetter(g_lib.ship));
    windowBlitFileScaled(file, kPicX, kPicY, kPicW, kPicH);
}

// The picture of an image entry, and its 16-bit copy for screens drawn in 16 bits.
bool show_image(const char* name)
{
    Picture p{};
    if (name == nullptr || pictureLoad(name, &p) == nullptr) {
        return false;
    }
    windowBlitScaled(p.pixels, p.width, p.height, kPicX, kPicY, kPicW, kPicH);
    std::vector<uint16_t> table(256);
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<uint16_t>(color_rgb555_of_index(i));
    }
    libraryMakeImage16(p.pixels, table.data(), p.width, p.height);
    pictureFree(&p);
    return true;
}

void fill_crossrefs(const char* topic)
{
    int count = 0;
    char* const* refs = libraryGetCrossrefs(kLibrary, topic, &count);
    g_lib.crossrefTexts.clear();
    for (int i = 0; i < count && refs != nullptr; ++i) {
        g_lib.crossrefTexts.emplace_back(refs[i] != nullptr ? refs[i] : "");
    }
    g_lib.crossrefItems.clear();
    for (const std::string& t : g_lib.crossrefTexts) {
        g_lib.crossrefItems.push_back(t.c_str());
    }
    g_lib.shownCrossref = -1;
    if (g_lib.crossrefs != nullptr) {
        listSetItems(g_lib.crossrefs, g_lib.crossrefItems.data(), static_cast<int>(g_lib.crossrefItems.size()), kFont,
                     0, white(), white());
        listSetTop(g_lib.crossrefs, 0);
    }
}

void on_topic(int index)
{
    libraryShowEntry(kLibraryTopics, index);
}

void on_crossref(int index)
{
    libraryShowEntry(kLibraryCrossrefs, index);
}

// A cross-reference activated: its topic becomes the current one in the topic list.
void on_crossref_activate(int index)
{
    if (index < 0 || index >= static_cast<int>(g_lib.crossrefTexts.size())) {
        return;
    }
    int count = 0;
    const char* const* topics = libraryGetTopics(kLibrary, &count);
    const std::string wanted = g_lib.crossrefTexts[static_cast<size_t>(index)];
    for (int i = 0; i < count; ++i) {
        if (strcasecmp(topics[i], wanted.c_str()) == 0) {
            listSetSelection(g_lib.topics, i);
            g_lib.shownTopic = -1;
            libraryShowEntry(kLibraryTopics, i);
            return;
        }
    }
}

void on_bar(int position)
{
    if (g_lib.topics != nullptr) {
        listSetTop(g_lib.topics, position);
    }
}

void on_topics_scroll(int top)
{
    if (g_lib.bar != nullptr) {
        scrollSetValue(g_lib.bar, top);
    }
}

}  // namespace

void libraryShowEntry(int list, int index)
{
    const bool crossref = list == kLibraryCrossrefs;
    if ((crossref && index == g_lib.shownCrossref && g_lib.fromCrossrefs) ||
        (!crossref && index == g_lib.shownTopic && !g_lib.fromCrossrefs)) {
        return;
    }
    std::string topic;
    if (crossref) {
        if (index < 0 || index >= static_cast<int>(g_lib.crossrefTexts.size())) {
            return;
        }
        topic = g_lib.crossrefTexts[static_cast<size_t>(index)];
    } else {
        int count = 0;
        const char* const* topics = libraryGetTopics(kLibrary, &count);
        if (index < 0 || index >= count) {
            return;
        }
        topic = topics[index];
    }
    windowFillRect(kPicX, kPicY, kPicW, kPicH, 0.0f, 0.0f, 0.0f);
    windowFillRect(kTextX, kTextY, kTextW, kTextH, 0.0f, 0.0f, 0.0f);
    libraryFreeImage16();
    const LibraryEntry* e = libraryGetEntry(kLibrary, topic.c_str());
    if (e == nullptr) {
        print_text("Error - Loading library entry.");
    } else if (e->text == nullptr) {
        print_text("Error - Invalid library text field.");
    } else {
        switch (e->type) {
        case 0:
        case 1:
        case 3:
        case 7:
            // Animations and the model viewer of ships and planets are not shown here: the
            // station's own picture stands in for them.
            print_text(e->text);
            default_picture();
            break;
        case 2:
            print_text("Error - No support for OXB type objects.");
            break;
        case 4:
            if (show_image(e->data)) {
                print_text(e->text);
            } else {
                print_text("Error - Loading picture.");
            }
            break;
        case 5:
            print_text("Error - No support for embedded libraries.");
            break;
        case 8:
            print_text(e->text);
            default_picture();
            break;
        default:
            print_text("Error - Library has an unrecognizable type.");
            break;
        }
    }
    flush(kPicX, kPicY, kPicW, kPicH);
    flush(kTextX, kTextY, kTextW, kTextH);
    title(topic.c_str());
    g_lib.fromCrossrefs = crossref;
    if (crossref) {
        g_lib.shownCrossref = index;
    } else {
        g_lib.shownTopic = index;
        fill_crossrefs(topic.c_str());
    }
}

void libraryStationEnter(Ship* ship)
{
    g_lib = Lib{};
    g_lib.ship = ship;
    stationScreenBegin(ship, kStationLibrary, "lib.gfx");
    const char* heading = stringsGet("oxb_", 54);
    title(heading != nullptr ? heading : "");
    default_picture();
    stationScreenReady();
    g_lib.bar = scrollNew();
    if (g_lib.bar != nullptr) {
        scrollSetBox(g_lib.bar, 131, 138, 13, 117);
        scrollSetFlags(g_lib.bar, kScrollVertical);
        g_lib.bar->position = 0;
        scrollSetCallbacks(g_lib.bar, on_bar, nullptr, nullptr);
    }
    int count = 0;
    const char* const* topics = libraryGetTopics(kLibrary, &count);
    g_lib.topics = listNew();
    if (g_lib.topics != nullptr) {
        listSetBox(g_lib.topics, 18, 128, 110, 142);
        listSetItems(g_lib.topics, topics, count, kFont, 0, white(), color_index_of_rgb555(0x7E00));
        listSetSelectCallback(g_lib.topics, on_topic);
        listSetScrollCallback(g_lib.topics, on_topics_scroll);
        listSetTop(g_lib.topics, 0);
        if (g_lib.bar != nullptr) {
            scrollSetRange(g_lib.bar, std::max(0, count - listFitItems(g_lib.topics)), 1);
        }
    }
    g_lib.crossrefs = listNew();
    if (g_lib.crossrefs != nullptr) {
        listSetBox(g_lib.crossrefs, 18, 314, 126, 118);
        listSetSelectCallback(g_lib.crossrefs, on_crossref);
        listSetActivateCallback(g_lib.crossrefs, on_crossref_activate);
        listSetDoubleClickCallback(g_lib.crossrefs, on_crossref_activate);
    }
}

void libraryStationFrame(int code)
{
    scrollUpdate(g_lib.bar);
    if (g_lib.topics != nullptr) {
        listUpdate(g_lib.topics);
        textRegionKey(g_lib.topics, code, kTextKeyArrows | kTextKeyPages | kTextKeyEnds);
    }
    if (g_lib.crossrefs != nullptr) {
        listUpdate(g_lib.crossrefs);
    }
    if (code == 13) {
        if (g_lib.fromCrossrefs && g_lib.crossrefs != nullptr && listGetSelected(g_lib.crossrefs) >= 0) {
            on_crossref_activate(listGetSelected(g_lib.crossrefs));
        } else if (g_lib.topics != nullptr && listGetSelected(g_lib.topics) >= 0) {
            g_lib.shownTopic = -1;
            libraryShowEntry(kLibraryTopics, listGetSelected(g_lib.topics));
        }
    }
}

void libraryStationLeave()
{
    listFree(g_lib.topics);
    listFree(g_lib.crossrefs);
    scrollFree(g_lib.bar);
    libraryFreeImage16();
    stationScreenEnd();
    g_lib = Lib{};
}

void libraryStation(Ship* ship)
{
    stationRunScreen(ship, libraryStationEnter, libraryStationFrame, libraryStationLeave);
}

LibraryView libraryStationView()
{
    return LibraryView{g_lib.topic.c_str(), g_lib.text.c_str(), static_cast<int>(g_lib.crossrefTexts.size())};
}
