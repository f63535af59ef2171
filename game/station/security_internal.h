// What the security screen's three files share beyond the module's interface.
#pragma once

// The press of a team's button (1..4): the other team buttons go up, the team's target ship
// becomes the station ship's target while it lives, and the team is selected.
void secuTeamButton(int team);
// Installs the ship delete callback that keeps the teams' targets valid (once).
void secuWatchShips();
// Colours and fonts of the panels.
struct SecuColour {
    float r, g, b;
};
constexpr SecuColour kSecuBrightRed{1.0f, 0.0f, 0.0f};
constexpr SecuColour kSecuDarkRed{0.7f, 0.0f, 0.0f};
constexpr SecuColour kSecuAmber{0.9529412f, 0.7019608f, 0.2f};
constexpr SecuColour kSecuOrange{0.8235294f, 0.2f, 0.0f};
// Text in the box with the font number (not a station size) and colour.
void secuPrint(const char* text, int x, int y, int w, int h, int align, SecuColour colour, int font);
// The station font of a size.
int secuFont(int size);
// A team whose party is gone: free, no marines, no target, location 0.
struct SecurityTeam;
void secuFreeTeam(SecurityTeam& team);
