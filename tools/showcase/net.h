// The showcase's network session: hosting or joining a game through the session itself (no lobby
// pages), the 15 slot rows drawn each frame, the session's events logged, a joiner locking its
// slot and leaving at its last frame. A host given a player count starts the game once that many
// joiners locked; in the game each copy flies its own warship round a course, greets the others
// in the chat and draws every ship it holds on a map with the chat lines.
#pragma once

#include <string>

struct NetShowcaseOptions {
    bool host = false;
    std::string address;  // joining: the host's address
    std::string name;
    std::string password;
    int players = 0;           // host: start once this many joiners locked (0 never)
    bool refusePeers = false;  // no peer connections: the host relays
    // The host adds a computer slot escorting each joiner, flown by the joiner's machine; each
    // warship fires at the next player's, the joiner's starting with a tenth of its hull; a
    // joiner that loses its warship takes its escort at the ship change prompt.
    bool fight = false;
};

// Starts hosting or joining; false (with a line on stderr) when the session cannot.
bool showcaseNetStart(const NetShowcaseOptions& options);
// Once per frame: follows the slot table, draws the rows, keeps 60 frames a second.
void showcaseNetTick();
// Whether the host refused this joiner's password (the run then ends, failed).
bool showcaseNetRefused();
// The joiner leaves; the closing line of the run ("net host: ..." or "net join: ...").
void showcaseNetFinish(int frames);
