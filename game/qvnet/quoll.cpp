/*
 * Keeps the sockets in a linked list headed by the manager and drives them from two sides. Host
 * notifications, delivered by a poll on each message-pump pass, are matched to a socket by handle
 * and passed to its virtual operations, while sockUpdate runs the ticks and reaps the dead. A
 * failure event by default just marks the socket dead, so its memory outlasts the notification
 * that reported it. Groups hold pointers without owning the sockets, and a socket's destructor
 * takes it out of the list and the registered groups. sockStartup comes first and sockShutdown
 * last.
 */
#include "game/qvnet/quoll.h"

#include <cstdlib>
#include <cstring>

#include "host/host_net.h"
#include "host/host_time.h"
#include "host/host_window.h"
#include "zwk/debug.h"
#include "zwk/memory.h"

uint32_t sockNow = 0;

namespace {

uint32_t g_localAddress = 0;
// True once sockSetLocalAddress has chosen an address, so that sockStartup does not replace it
// from the environment.
bool g_localAddressSet = false;

// Capacity for n entries: the next multiple of 8 above n.
int roundedCapacity(int n)
{
    return (n / 8 + 1) * 8;
}

// A failed allocation leaves the array and its capacity as they were, and AddGroup then skips the
// append.
bool growArray(SockGroup**& items, int& capacity, int needed)
{
    if (needed <= capacity) {
        return true;
    }
    const int newCapacity = roundedCapacity(needed);
    auto* grown = static_cast<SockGroup**>(mem_malloc(sizeof(SockGroup*) * static_cast<size_t>(newCapacity)));
    if (grown == nullptr) {
        return false;
    }
    if (items != nullptr) {
        std::memcpy(grown, items, sizeof(SockGroup*) * static_cast<size_t>(capacity));
        mem_free(items);
    }
    items = grown;
    capacity = newCapacity;
    return true;
}

void pumpHook()
{
    host_net_poll();
}

void notify(void* context, int handle, int event, int error)
{
    sockWindowProc(static_cast<SockManager*>(context), handle, event, error);
}

}  // namespace

// --- SockManager ---

void SockManager::AddGroup(SockGroup* group)
{
    if (growArray(groups, groupCapacity, groupCount + 1)) {
        groups[groupCount++] = group;
    }
}

void SockManager::RemoveGroup(SockGroup* group)
{
    for (int i = 0; i < groupCount; ++i) {
        if (groups[i] == group) {
            groups[i] = groups[--groupCount];
            return;
        }
    }
}

void SockManager::RemoveFromGroups(Sock* sock)
{
    for (int i = 0; i < groupCount; ++i) {
        groups[i]->Remove(sock);
    }
}

// --- Sock ---

Sock::Sock(SockManager* manager, int32_t family) : manager_(manager), family_(family)
{
    next_ = manager_->sockets;
    if (next_ != nullptr) {
        next_->prev_ = this;
    }
    manager_->sockets = this;
}

Sock::~Sock()
{
    if (handle_ != -1) {
        // The derived part is already gone here, so the base version releases the handle.
        Sock::Close("destroyed");
    }
    manager_->RemoveFromGroups(this);
    if (prev_ != nullptr) {
        prev_->next_ = next_;
    } else if (manager_->sockets == this) {
        manager_->sockets = next_;
    }
    if (next_ != nullptr) {
        next_->prev_ = prev_;
    }
}

void Sock::Close(const char* /*reason*/)
{
    if (handle_ != -1) {
        host_net_close(handle_);
        handle_ = -1;
        state_ = kSockClosed;
    }
}

// Takes over newHandle and closes a different one held before; dead_ is left as it is.
void Sock::SetSocket(int newHandle)
{
    if (handle_ != -1 && handle_ != newHandle) {
        Close("SetSocket");
    }
    handle_ = newHandle;
    state_ = kSockIdle;
}

void Sock::Reap()
{
    if (reapCallback_ != nullptr) {
        // The callback revives the socket by returning false; its state then follows from whether
        // it still has a handle.
        dead_ = reapCallback_(this);
    }
    if (dead_) {
        delete this;
        return;
    }
    state_ = handle_ != -1 ? kSockIdle : kSockClosed;
}

bool Sock::WantsWrite()
{
    return false;
}

void Sock::OnWrite() {}

// Neither closes nor deletes: the handle stays open until the socket is closed or destroyed. The
// first reason is logged, repeats are silent.
void Sock::MarkDead(const char* reason)
{
    if (!dead_) {
        debug_print("Sock: socket %d dead: %s\n", handle_, reason != nullptr ? reason : "");
    }
    dead_ = true;
    state_ = kSockFailed;
}

void Sock::OnError(const char* reason)
{
    MarkDead(reason);
}

void Sock::OnConnect() {}

void Sock::Tick() {}

void Sock::Kill(const char* reason)
{
    MarkDead(reason);
}

int Sock::Bind(uint16_t port, int type)
{
    if (port == 0) {
        return kSockErrEmptyAddress;
    }
    bool made = false;
    if (handle_ == -1) {
        handle_ = host_net_socket(family_, type);
        if (handle_ == -1) {
            debug_print("Sock::Bind: no socket: %s\n", host_net_error_text());
            state_ = kSockClosed;
            return kSockErrNoSocket;
        }
        made = true;
    }
    state_ = kSockIdle;
    host_net_set_reuseaddr(handle_, true);
    if (host_net_bind(handle_, g_localAddress, port) != 0) {
        debug_print("Sock::Bind: port %u: %s\n", port, host_net_error_text());
        // A handle made by this call is closed again, while one that was there before stays open.
        if (made) {
            Close("failed bind");
        }
        return kSockErrBind;
    }
    state_ = kSockBound;
    return kSockOk;
}

void Sock::SetBlocking(bool on)
{
    if (handle_ != -1) {
        host_net_set_nonblocking(handle_, !on);
    }
}

void Sock::SetBroadcast(bool on)
{
    if (handle_ != -1) {
        host_net_set_broadcast(handle_, on);
    }
}

// --- SockGroup ---

SockGroup::SockGroup(SockManager* manager) : manager_(manager)
{
    manager_->AddGroup(this);
}

SockGroup::~SockGroup()
{
    Clear();
    manager_->RemoveGroup(this);
}

int SockGroup::Add(Sock* sock)
{
    for (int i = 0; i < count_; ++i) {
        if (members_[i] == sock) {
            return i;
        }
    }
    if (count_ == capacity_) {
        Reserve(count_ + 1);
        // Reserve reports nothing, so an unchanged capacity is the sign that memory ran out.
        if (count_ == capacity_) {
            return -1;
        }
    }
    members_[count_] = sock;
    return count_++;
}

void SockGroup::AddAll(const SockGroup& other)
{
    for (int i = 0; i < other.count_; ++i) {
        Add(other.members_[i]);
    }
}

// The last member moves into the gap, so an index returned by Add may name another socket after a
// removal.
void SockGroup::Remove(Sock* sock)
{
    for (int i = 0; i < count_; ++i) {
        if (members_[i] == sock) {
            members_[i] = members_[--count_];
            return;
        }
    }
}

void SockGroup::RemoveAll(const SockGroup& other)
{
    for (int i = 0; i < other.count_; ++i) {
        Remove(other.members_[i]);
    }
}

bool SockGroup::Contains(const Sock* sock) const
{
    for (int i = 0; i < count_; ++i) {
        if (members_[i] == sock) {
            return true;
        }
    }
    return false;
}

void SockGroup::Clear()
{
    mem_free(members_);
    members_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

void SockGroup::KillAll(const char* reason)
{
    for (int i = 0; i < count_; ++i) {
        members_[i]->Kill(reason);
    }
}

void SockGroup::CloseAll(const char* reason)
{
    for (int i = 0; i < count_; ++i) {
        members_[i]->Close(reason);
    }
}

void SockGroup::Reserve(int n)
{
    if (capacity_ >= n) {
        return;
    }
    // Rounds up to a multiple of 8: 1 gives 8, 8 stays 8, 9 gives 16.
    const int newCapacity = (n + 7) / 8 * 8;
    auto* grown = static_cast<Sock**>(mem_malloc(sizeof(Sock*) * static_cast<size_t>(newCapacity)));
    if (grown == nullptr) {
        debug_print("SockGroup::Reserve: out of memory\n");
        return;
    }
    if (members_ != nullptr) {
        std::memcpy(grown, members_, sizeof(Sock*) * static_cast<size_t>(count_));
        mem_free(members_);
    }
    members_ = grown;
    capacity_ = newCapacity;
}

// --- module ---

int sockStartup(SockManager* manager)
{
    if (manager->started) {
        return 0;
    }
    if (!g_localAddressSet) {
        const char* text = std::getenv("VH_NET_ADDRESS");
        uint32_t address = 0;
        if (text != nullptr && sockParseIPv4(text, &address)) {
            g_localAddress = address;
        }
    }
    host_net_set_notify(notify, manager);
    host_set_pump_hook(pumpHook);
    sockNow = host_time_ms();
    manager->started = true;
    return 0;
}

void sockShutdown(SockManager* manager)
{
    // Each group's destructor takes it out of the registry, which ends the loop. Groups go before
    // sockets: with groupCount at 0 the socket destructors no longer look into the freed array.
    // Whatever is still registered here must have come from new.
    while (manager->groupCount > 0) {
        delete manager->groups[manager->groupCount - 1];
    }
    mem_free(manager->groups);
    manager->groups = nullptr;
    manager->groupCapacity = 0;
    while (manager->sockets != nullptr) {
        delete manager->sockets;
    }
    if (manager->started) {
        host_set_pump_hook(nullptr);
        host_net_set_notify(nullptr, nullptr);
        manager->started = false;
    }
    g_localAddressSet = false;
    g_localAddress = 0;
}

void sockUpdate(SockManager* manager)
{
    sockNow = host_time_ms();
    // Every socket ticks once per update even when reaping restarts the walk, so a socket that
    // dies again in its tick cannot keep the walk from ending.
    const uint32_t serial = ++manager->updateSerial;
    Sock* sock = manager->sockets;
    while (sock != nullptr) {
        if (sock->tickSerial_ != serial) {
            sock->tickSerial_ = serial;
            sock->Tick();
        }
        if (sock->IsDead()) {
            sock->Reap();
            // Reap may have deleted the socket, and its callback may have changed the list, so the
            // walk starts over. With A, B, C and B reaped, A is passed without a second tick and C
            // comes next.
            sock = manager->sockets;
        } else {
            sock = sock->Next();
        }
    }
}

int sockPoll()
{
    return host_net_poll();
}

void sockWindowProc(SockManager* manager, int handle, int event, int error)
{
    if (manager == nullptr) {
        return;
    }
    Sock* sock = sockFindByHandle(manager, handle);
    // A handle that no socket owns any more gets its events switched off.
    if (sock == nullptr) {
        host_net_select(handle, 0);
        return;
    }
    switch (event) {
    case kHostNetRead:
    // An incoming connection arrives as a read, so a listening socket has to accept in OnRead.
    case kHostNetAccept:
        sock->OnRead();
        break;
    case kHostNetWrite:
        sock->OnWrite();
        break;
    case kHostNetConnect:
        if (error != 0) {
            sock->OnError("FD_CONNECT fail event");
        } else {
            sock->OnConnect();
        }
        break;
    case kHostNetClose:
        // A closed connection counts as an error; the base OnError marks the socket dead, and the
        // next sockUpdate reaps it.
        sock->OnError("FD_CLOSE event");
        break;
    default:
        break;
    }
}

void sockSelect(int handle, bool wantWrite)
{
    host_net_select(handle, kHostNetRead | kHostNetClose | (wantWrite ? kHostNetWrite : 0));
}

void sockSelectAccept(int handle)
{
    host_net_select(handle, kHostNetAccept);
}

void sockSelectConnect(int handle)
{
    host_net_select(handle, kHostNetConnect | kHostNetClose);
}

// Closed sockets keep the handle -1 in the list, so a search for -1 would find one of them.
Sock* sockFindByHandle(SockManager* manager, int handle)
{
    for (Sock* s = manager->sockets; s != nullptr; s = s->Next()) {
        if (s->Handle() == handle) {
            return s;
        }
    }
    return nullptr;
}

void sockForEachLive(SockManager* manager, void (*visitor)(Sock* sock, void* context), void* context)
{
    Sock* next = nullptr;
    for (Sock* s = manager->sockets; s != nullptr; s = next) {
        // Taken before the call, so the visitor may delete the socket it is given, but not the one
        // after it.
        next = s->Next();
        if (!s->IsDead()) {
            visitor(s, context);
        }
    }
}

bool sockParseIPv4(const char* text, uint32_t* out)
{
    if (text == nullptr) {
        return false;
    }
    uint32_t result = 0;
    const char* p = text;
    for (int part = 0; part < 4; ++part) {
        int digits = 0;
        uint32_t value = 0;
        // Four digits are enough to refuse a part that is too long, and they keep value below
        // 10000, so it cannot overflow.
        while (*p >= '0' && *p <= '9' && digits < 4) {
            value = value * 10 + static_cast<uint32_t>(*p - '0');
            ++digits;
            ++p;
        }
        if (digits == 0 || digits > 3 || value > 255) {
            return false;
        }
        result = result << 8 | value;
        if (part < 3) {
            if (*p != '.') {
                return false;
            }
            ++p;
        }
    }
    if (*p != 0) {
        return false;
    }
    *out = result;
    return true;
}

int sockLocalAddresses(uint32_t* out, int max)
{
    return host_net_local_addresses(out, max);
}

// Applies to binds made from now on, until sockShutdown resets it.
void sockSetLocalAddress(uint32_t address)
{
    g_localAddress = address;
    g_localAddressSet = true;
}

uint32_t sockLocalAddress()
{
    return g_localAddress;
}
