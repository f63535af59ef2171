// The library station (station 7): the topics of the encyclopedia "MeridianLib", the chosen
// topic's text with its picture and its cross-references, through which the player jumps on.
#pragma once

struct Ship;

void libraryStation(Ship* ship);
// The lists libraryShowEntry reads from.
enum LibraryListId : int { kLibraryTopics = 0, kLibraryCrossrefs = 1 };
// Shows item index of that list (nothing when it is shown already).
void libraryShowEntry(int list, int index);

// The screen in steps, for the station loop and tests.
void libraryStationEnter(Ship* ship);
void libraryStationFrame(int code);
void libraryStationLeave();
// What it shows: the title line's topic, the text area's text, the cross-references' count, what
// the picture area shows (0 nothing or a picture, 1 an animation, 2 a ship or planet, 3 the star
// map), the display ship, the spin of the model or map, the first topic the list shows and the
// letters typed.
struct LibraryView {
    const char* topic;
    const char* text;
    int crossrefs;
    int shows;
    const Ship* display;
    int spin[2];
    int firstTopic;
    const char* typed;  // the letters typed shown in the title line, empty when it shows a topic
};
LibraryView libraryStationView();
