// The socket layer: the socket manager with its list of live sockets and registry of socket
// groups, the socket base class whose virtual operations receive the readiness notifications of
// the host layer, socket groups, reaping of dead sockets once per update, and IPv4 helpers.
// The session owns the one manager; sockets are deleted only by reaping, their owner or
// sockShutdown, never while a notification may still use them.
#pragma once

#include <cstdint>

#include "game/qvnet/netaddress.h"

class Sock;
class SockGroup;

constexpr int32_t kSockFamilyTCP = 1;
constexpr int32_t kSockFamilyIPX = 2;

constexpr int kSockTypeStream = 1;
constexpr int kSockTypeDatagram = 2;

enum SockState : int32_t {
    kSockIdle = 0,
    kSockConnecting = 1,
    kSockConnected = 2,
    kSockListening = 3,
    kSockFailed = 4,
    kSockClosed = 5,
    kSockBound = 6,
};

// Results of the connecting and binding operations.
constexpr int kSockOk = 0;
constexpr int kSockErrNoSocket = 2;
constexpr int kSockErrBind = 3;
constexpr int kSockErrListen = 4;
constexpr int kSockErrEmptyAddress = 5;
constexpr int kSockErrConnect = 6;
constexpr int kSockErrHostName = 7;

// The network clock: milliseconds, taken at the start of every sockUpdate.
extern uint32_t sockNow;

// Decides whether a dead socket is deleted (true) or kept and revived (false).
using SockReapCallback = bool (*)(Sock* sock);

class SockManager {
public:
    SockManager() = default;
    virtual ~SockManager() = default;
    SockManager(const SockManager&) = delete;
    SockManager& operator=(const SockManager&) = delete;

    void AddGroup(SockGroup* group);
    void RemoveGroup(SockGroup* group);
    void RemoveFromGroups(Sock* sock);

    bool started = false;
    Sock* sockets = nullptr;
    SockGroup** groups = nullptr;
    int groupCount = 0;
    int groupCapacity = 0;
    uint32_t updateSerial = 0;
};

class Sock {
public:
    Sock(SockManager* manager, int32_t family);
    virtual ~Sock();
    Sock(const Sock&) = delete;
    Sock& operator=(const Sock&) = delete;

    virtual void Close(const char* reason);
    virtual void SetSocket(int newHandle);
    // Deletes the socket when it stays dead: the caller must not touch it afterwards.
    virtual void Reap();
    virtual void OnRead() = 0;
    virtual bool WantsWrite();
    virtual void OnWrite();
    virtual void OnError(const char* reason);
    virtual void OnConnect();
    virtual void Tick();

    void Kill(const char* reason);
    void SetReapCallback(SockReapCallback callback) { reapCallback_ = callback; }
    // Creates the handle when there is none and binds it to the local address and port.
    int Bind(uint16_t port, int type);
    void SetBlocking(bool on);
    void SetBroadcast(bool on);

    bool IsDead() const { return dead_; }
    int32_t State() const { return state_; }
    int Handle() const { return handle_; }
    int32_t Family() const { return family_; }
    SockManager* Manager() const { return manager_; }
    Sock* Next() const { return next_; }

protected:
    void MarkDead(const char* reason);

    SockManager* manager_;
    Sock* next_ = nullptr;
    Sock* prev_ = nullptr;
    bool dead_ = false;
    SockReapCallback reapCallback_ = nullptr;
    int32_t family_;
    int32_t state_ = kSockIdle;
    int handle_ = -1;

private:
    friend void sockUpdate(SockManager* manager);
    uint32_t tickSerial_ = 0;
};

class SockGroup {
public:
    explicit SockGroup(SockManager* manager);
    virtual ~SockGroup();
    SockGroup(const SockGroup&) = delete;
    SockGroup& operator=(const SockGroup&) = delete;

    // Adds the socket when absent; returns its index either way (-1 when out of memory).
    int Add(Sock* sock);
    void AddAll(const SockGroup& other);
    void Remove(Sock* sock);
    void RemoveAll(const SockGroup& other);
    bool Contains(const Sock* sock) const;
    int Count() const { return count_; }
    Sock* At(int index) const { return members_[index]; }
    // Frees the member array; the members themselves are untouched.
    void Clear();
    void KillAll(const char* reason);
    void CloseAll(const char* reason);
    void Reserve(int n);

protected:
    SockManager* manager_;
    Sock** members_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};

// Starts the layer for this manager: notifications go to it, and the readiness poll runs once per
// message-pump pass. 0 on success (also when already started), 1 on failure.
int sockStartup(SockManager* manager);
// Deletes every group and every socket and stops the notifications.
void sockShutdown(SockManager* manager);
// New sockNow, then every socket's tick; dead sockets are reaped.
void sockUpdate(SockManager* manager);
// One readiness poll: what the message pump calls on every pass. Returns the notifications
// delivered.
int sockPoll();
// The notification receiver: event is one of the host layer's events, error its error code.
void sockWindowProc(SockManager* manager, int handle, int event, int error);

void sockSelect(int handle, bool wantWrite);
void sockSelectAccept(int handle);
void sockSelectConnect(int handle);

Sock* sockFindByHandle(SockManager* manager, int handle);
void sockForEachLive(SockManager* manager, void (*visitor)(Sock* sock, void* context), void* context);

// "a.b.c.d" with one to three digits per part, each at most 255.
bool sockParseIPv4(const char* text, uint32_t* out);
int sockLocalAddresses(uint32_t* out, int max);

// The address every socket binds to (0: any). A loopback address (127.x.y.z) lets several
// machines of a game run on one computer, each on its own address; broadcasts then reach the
// addresses 127.x.y.1 to 127.x.y.15. sockStartup takes it from VH_NET_ADDRESS when that is set.
void sockSetLocalAddress(uint32_t address);
uint32_t sockLocalAddress();
