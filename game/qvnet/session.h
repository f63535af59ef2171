// The network game session as the rest of the game sees it: whether one exists, its clock, the
// ownership of ships, and the requests of the command line.
#pragma once

#include <cstdint>

struct Ship;

// Start and stop of the network layer (program start-up and shut-down). netStartup: the socket
// layer, then the advertisement and stream ports; false when either fails (the lobby then counts
// the network as unavailable).
bool netStartup();
int netShutdown();
// The network update: sockets, timers, advertisement, deadlines. Run at the frame's pump points.
void netUpdate();
// A network mission starts (the menu's hand-over) or ends.
void netStartGame();
void netEndGame();
// The main menu's multiplayer row: the lobby opens and closes.
int netLobbyEnter();
int netLobbyLeave();
// Game messages that came before the space session existed, dispatched oldest first; the count.
int netProcessDeferred();
// The space session left: game messages wait in the queue again.
void netLeaveSpace();

int netIsMultiplayer();
// A session of this machine alone as the given player (tests and tools): netIsMultiplayer answers
// 1 and netGetPlayerId the id until netEndLocalSession; new network ids carry the player's prefix.
void netStartLocalSession(int playerId);
void netEndLocalSession();
// Non-zero when another machine owns the ship: the top byte of its network id names another player.
// Without a session, and for a ship without an id, the ship is this machine's.
int netIsRemoteShip(const Ship* ship);
// Tells the other players that the ship cloaks (1) or decloaks (0); without a session there is
// nobody to tell.
void netSendCloak(const Ship* ship, int state);
// Tells the other players a script's new name of the ship (message 55); without a session
// there is nobody to tell.
void netSendShipName(const Ship* ship, const char* name);
// The ship's flag words changed (set or cleared the masks): a locally owned ship tells the
// other players (message 41); without a session there is nobody to tell.
void netShipFlagsChanged(const Ship* ship, int set, uint32_t mask1, uint32_t mask2);
// Sends the explosion seed stored in the ship (flag 0: death sequence started, 1: final
// explosion); without a session there is nobody to tell.
void netSendShipSeed(const Ship* ship, int flag);
// Sends a hit on a ship owned by another machine to its owner; without a session there is nobody
// to tell.
void netSendDamage(const Ship* ship, int primary, float amount, int secondary, const Ship* attacker, int type,
                   int mode);
struct Resource;
struct WeaponMount;
// A weapon of a local ship fired (message type 32), and area damage for a ship owned elsewhere
// (message type 38); without a session there is nobody to tell.
void netSendWeaponFired(const Resource* weapon, const Ship* ship, const WeaponMount* mount, const Ship* target);
void netSendBlastDamage(const Ship* ship, const float point[3], float amount, float radius, const Ship* attacker,
                        int type, int flag);
// A ship's target changed: the watcher asks the owner of the ship it now targets (null: none) to
// keep it told of that ship's systems, and tells the owner of the ship it targeted before to stop
// (message type 22). Without a session's peers there is nobody to ask.
void netSetWatch(const Ship* watcher, const Ship* watched);
// A locally owned ship's new galaxy location (message type 42); without a session's peers there
// is nobody to tell.
void netSendGalaxyLocation(const Ship* ship, const int quadrant[3], const int sector[3], const int system[3]);
// A pursuit through warp across machines: the pursuer's destination as location triples, or as
// galactic coordinates sent as triples, to the machine owning the pursuer (message type 43), and
// the pursuit of a warping target to the machine owning the target (message type 44). Without a
// session's peers there is nobody to tell.
void netSendWarpOrder(const Ship* ship, const int quadrant[3], const int sector[3], const int system[3]);
void netSendWarpOrderTo(const Ship* ship, const float coordinates[3]);
void netSendWarpToShip(const Ship* pursuer, const Ship* target);
// The network side of a change of the player's ship (either may be null): the slots the two
// ships fill, a ship owned elsewhere taken over, and the switch told to every player (messages
// 46, 50 and 59). Without a session's peers there is nobody to tell.
void netPlayerShipChanged(const Ship* oldShip, const Ship* newShip);
// The player's ship died: in a network game a locally owned ship gives up its slot so that the
// player may take another ship of the team.
void shipChangeOnPlayerShipDied(Ship* ship);
// Sends the ship's present motion (message type 18); without a session there is nobody to tell.
void netSendShipMotion(const Ship* ship);
class NetPacket;
// Sends a finished game message to every other player; without a session there is nobody.
void netSendToAll(const NetPacket& message);
// Tells the other players the ship's new alert level (0 green, 1 yellow, 2 red); without a
// session there is nobody to tell.
void netSendAlertLevel(const Ship* ship, int level);
struct Object3D;
// Starts the same explosion on the other players' machines (message type 34); nothing is sent
// while no session exists.
void netSendExplosion(Ship* ship, Object3D* attachObject, int netValue, const float* position, const int* quadrant,
                      const int* sector, const int* system, float scale, int withLight, int kind, int soundId);
// 1 when the network game's settings let bases repair ships; 0 without a session.
int netBasesRepair();
// A local ship's system destroyed, with or without its explosion (message type 47).
void netSendResourceDestroyed(const Resource* resource, int explode);
// A local ship's destroyed system repaired (message type 48).
void netSendSystemRepaired(const Resource* system);
// Two ships collided (message type 29, value 0); the others only look the ship up.
void netSendCollision(const Ship* ship, int value);
// A shield facing of a ship owned elsewhere drained by amount (message type 37), and the collapse
// of a facing of a local ship.
void netSendShieldDrain(const Resource* facing, float amount);
void netSendShieldCollapse(const Resource* facing);
// A glow on a local ship's shield mesh (message type 33).
void netSendShieldGlow(const Ship* ship, int polygon, int effect, float amount);
// A hit on the shield of a ship owned elsewhere, the point relative to its model (message type 36).
void netSendShieldHit(const Resource* facing, int type, float amount, int mode, const float point[3],
                      const float direction[3], int polygon, const Ship* attacker, int weak, int silent);
// Told of every addition to the damage statistics in a network game; the statistics stay each
// machine's own, so nothing is sent.
void statsNetHook(int kind, const Ship* attacker, const Ship* defender, double value);
// The deferred game messages dispatched (netProcessDeferred).
int netProcessQueue();
// The network game clock in ms (the host's clock in a game; the local multimedia time while no
// session exists), in seconds, and the seconds since a network time.
uint32_t netGetTime();
double netGetTimeSeconds();
double netSecondsSince(uint32_t time);

// The command line's network start: "-c ADDRESS" joins (without an address the program ends
// with code 1; an address over 255 characters is cut), "-se" hosts, "-n NAME" names the player
// over the options file.
void CommandLineJoinGame(const char* host);
void CommandLineHostGame();
void CommandLineSetPlayerName(const char* name);
int IsPlayerNameFromCommandLine();
int IsNetGameFromCommandLine();
int IsNetGameFromCommandLine2();
int IsHostFromCommandLine();
// The 60 s wait of a command-line join: false on the first call (which starts it), true once more
// than 60000 ms of timeGetTime have passed since.
bool CommandLineWaitTimedOut();
// Ends the program with exit code 0.
void QuitGameNow();
// Tests and tools: what QuitGameNow runs instead of ending the program (null: end it).
void netSetQuitHandler(void (*handler)());
void NetNoOp();
// The options file's and the command line's names: at most 24 characters each. A player name
// from the command line is not replaced by the options file's.
void netSetDefaultPlayerName(const char* name);
void netSetDefaultGameName(const char* name);

// What the command line asked for.
struct NetCommandLine {
    bool join;
    bool host;
    char join_host[256];
    char player_name[25];
    bool name_given;
    uint32_t wait_start;
};
const NetCommandLine& netCommandLineRequests();
void netResetCommandLine();

struct Resource;
class NetPacket;
// A walk over a ship's systems: a destroyed system's name is appended to the message; 0 (go on).
int netWriteDestroyedSystem(Resource* resource, NetPacket* message);
// A ship's network id, then system names up to an empty one: each system of that name on the
// ship is destroyed without an explosion. Nothing for an unknown ship.
void netReadDestroyedSystems(NetPacket& message);

// This machine's player id in the session (0 without one).
int netGetPlayerId();
// Announcing a ship made on this machine: its motion, its child ships and its creation. Without a
// session there is nobody to tell.
void netInitShipMotion(Ship* ship);
void netInitChildShips(Ship* ship);
void netSendShipCreated(Ship* ship);
// The characters that the chat line and the lobby's text inputs take: every one the game's fonts
// draw and a message carries unchanged, the printable ASCII set from the blank to ~. Any other
// code is refused as it is typed, so what the player sees typed is what the others get.
bool textInputCharAllowed(int c);
