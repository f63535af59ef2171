// What a fuzz target over the engine links in place of the game: the engine's cloak effect and
// the platform library's entry still call a few game modules, which no reader reaches.
#pragma once

struct Resource;
struct Ship;
struct Sound;
struct Viewport;

int gameMain(int, char**)
{
    return 0;
}
int debugPrintf(const char*, ...)
{
    return 0;
}
double timeGetSystemSeconds()
{
    return 0.0;
}
Viewport* mainGet3DView()
{
    return nullptr;
}
Ship* shipGetPlayer()
{
    return nullptr;
}
void shipDecloak(Ship*, int) {}
void resourceDeactivate(Resource*, int) {}
int sfxPlay(Sound**, int, int, int, int, int, int, int)
{
    return 0;
}
Sound* sfxPlayOnObject(const void*, int, int, int)
{
    return nullptr;
}
int netIsMultiplayer()
{
    return 0;
}
int netIsRemoteShip(const Ship*)
{
    return 0;
}
void netSendCloak(const Ship*, int) {}
