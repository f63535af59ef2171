/*
 * Wraps IPv4 sockets and reports their readiness through one callback. Addresses and ports cross
 * this interface in host byte order, and failures leave an errno value in g_errno for
 * host_net_error_text. host_net_select records which events a handle wants; host_net_poll checks
 * those handles without waiting and calls the function set by host_net_set_notify. The callback
 * may select or close handles during a poll, so polling walks a copy and looks up the live entry
 * before delivering. This state is file-level and has no lock, so calls must not overlap across
 * threads.
 */
#include "host/host_net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

struct Selected {
    int handle;
    int mask;
    uint32_t serial;  // tells a handle number apart from a reused one
};

std::vector<Selected> g_selected;
std::vector<pollfd> g_pollfds;
// The copy host_net_poll walks; entry i here belongs to entry i of g_pollfds.
std::vector<Selected> g_polled;
uint32_t g_serial = 0;
HostNetNotify g_notify = nullptr;
void* g_context = nullptr;
bool g_polling = false;
int g_errno = 0;

// Must run straight after the failing call, before another library call can change errno. Success
// and would-block results leave g_errno as it was.
long fail()
{
    g_errno = errno;
    return kHostNetError;
}

sockaddr_in make_address(uint32_t address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

int set_option(int handle, int level, int name, bool on)
{
    const int value = on ? 1 : 0;
    if (setsockopt(handle, level, name, &value, sizeof value) != 0) {
        return static_cast<int>(fail());
    }
    return 0;
}

// The pointer goes into a vector, so it is valid only until an entry is added or removed. Look it
// up again after a callback.
Selected* find_selected(int handle)
{
    for (Selected& s : g_selected) {
        if (s.handle == handle) {
            return &s;
        }
    }
    return nullptr;
}

// Reading SO_ERROR also clears it, so the caller has to keep the result. If the query itself
// fails, its errno stands in for the socket's error.
int socket_error(int handle)
{
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        return errno;
    }
    return error;
}

// The current mask of a polled handle, or -1 when it was dropped or replaced meanwhile.
int current_mask(const Selected& polled)
{
    const Selected* s = find_selected(polled.handle);
    if (s == nullptr || s->serial != polled.serial) {
        return -1;
    }
    return s->mask;
}

// host_net_poll counts a delivery even when no callback is set.
void deliver(int handle, int event, int error)
{
    if (g_notify != nullptr) {
        g_notify(g_context, handle, event, error);
    }
}

}  // namespace

int host_net_socket(int family, int type)
{
    if (family != kHostFamilyIPv4) {
        g_errno = EAFNOSUPPORT;
        return kHostNoSocket;
    }
    const int kind = type == kHostSockStream ? SOCK_STREAM : SOCK_DGRAM;
    const int handle = socket(AF_INET, kind | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        fail();
        return kHostNoSocket;
    }
    return handle;
}

void host_net_close(int handle)
{
    if (handle < 0) {
        return;
    }
    // Dropped from the list before the number is released, since the system may give the same
    // number to the next socket, which would then inherit this mask.
    host_net_select(handle, 0);
    close(handle);
}

// Discards waiting input without blocking, even on a blocking handle. The limit of 64 reads, at
// most 262144 bytes, keeps a fast sender from holding the caller here. An error, the end of the
// stream or an empty datagram ends it early.
void host_net_drain(int handle)
{
    char scrap[4096];
    for (int i = 0; i < 64; ++i) {
        if (recv(handle, scrap, sizeof scrap, MSG_DONTWAIT) <= 0) {
            return;
        }
    }
}

int host_net_set_nonblocking(int handle, bool on)
{
    const int flags = fcntl(handle, F_GETFL, 0);
    if (flags < 0 || fcntl(handle, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) != 0) {
        return static_cast<int>(fail());
    }
    return 0;
}

int host_net_set_reuseaddr(int handle, bool on)
{
    return set_option(handle, SOL_SOCKET, SO_REUSEADDR, on);
}

int host_net_set_broadcast(int handle, bool on)
{
    return set_option(handle, SOL_SOCKET, SO_BROADCAST, on);
}

int host_net_set_nodelay(int handle, bool on)
{
    return set_option(handle, IPPROTO_TCP, TCP_NODELAY, on);
}

int host_net_bind(int handle, uint32_t address, uint16_t port)
{
    const sockaddr_in a = make_address(address, port);
    if (bind(handle, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        return static_cast<int>(fail());
    }
    return 0;
}

int host_net_listen(int handle, int backlog)
{
    if (listen(handle, backlog) != 0) {
        return static_cast<int>(fail());
    }
    return 0;
}

int host_net_accept(int handle, uint32_t* peerAddress, uint16_t* peerPort)
{
    sockaddr_in a{};
    socklen_t size = sizeof a;
    // Linux does not pass the listener's nonblocking flag on to accepted sockets, so it is set
    // here. The peer outputs are written only on success.
    const int accepted = accept4(handle, reinterpret_cast<sockaddr*>(&a), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted < 0) {
        fail();
        return kHostNoSocket;
    }
    *peerAddress = ntohl(a.sin_addr.s_addr);
    *peerPort = ntohs(a.sin_port);
    return accepted;
}

long host_net_connect(int handle, uint32_t address, uint16_t port)
{
    const sockaddr_in a = make_address(address, port);
    if (connect(handle, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
        return 0;
    }
    if (errno == EINPROGRESS || errno == EAGAIN) {
        return kHostNetWouldBlock;
    }
    return fail();
}

// Relies on the handle being nonblocking: otherwise connect itself waits and the timeout has no
// part in it. An immediate success or failure is returned without polling.
long host_net_connect_wait(int handle, uint32_t address, uint16_t port, uint32_t timeoutMs)
{
    const long started = host_net_connect(handle, address, port);
    if (started != kHostNetWouldBlock) {
        return started;
    }
    pollfd p{handle, POLLOUT, 0};
    int ready = 0;
    do {
        ready = poll(&p, 1, static_cast<int>(timeoutMs));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        g_errno = ready == 0 ? ETIMEDOUT : errno;
        return kHostNetError;
    }
    // Readiness alone does not mean connected, as a refused attempt also ends the wait, so the
    // status check decides.
    return host_net_connect_status(handle) == 0 ? 0 : kHostNetError;
}

long host_net_connect_status(int handle)
{
    pollfd p{handle, POLLOUT, 0};
    if (poll(&p, 1, 0) < 0) {
        return fail();
    }
    // poll reports POLLERR and POLLHUP without being asked, and they end a pending attempt just as
    // writability does. None of the three means it is still under way.
    if ((p.revents & (POLLOUT | POLLERR | POLLHUP)) == 0) {
        return kHostNetWouldBlock;
    }
    const int error = socket_error(handle);
    if (error != 0) {
        g_errno = error;
        return kHostNetError;
    }
    return 0;
}

long host_net_send(int handle, const void* data, size_t size)
{
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
    // that would by default end the process. Fewer bytes than asked may be taken, so callers must
    // use the returned count.
    const ssize_t n = send(handle, data, size, MSG_NOSIGNAL);
    if (n >= 0) {
        return static_cast<long>(n);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return kHostNetWouldBlock;
    }
    return fail();
}

// On a stream, 0 for a nonzero size means the peer has finished sending; having no data yet is
// kHostNetWouldBlock. An interrupted call is also reported as would-block, so the caller simply
// tries again.
long host_net_recv(int handle, void* buffer, size_t size)
{
    const ssize_t n = recv(handle, buffer, size, 0);
    if (n >= 0) {
        return static_cast<long>(n);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return kHostNetWouldBlock;
    }
    return fail();
}

long host_net_recvfrom(int handle, void* buffer, size_t size, uint32_t* fromAddress, uint16_t* fromPort)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    // With MSG_TRUNC a datagram's full length is returned even when it did not fit: 600 bytes read
    // into a 512-byte buffer return 600. Callers must compare the result with size before using it
    // as a count of valid bytes.
    const ssize_t n = recvfrom(handle, buffer, size, MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &length);
    if (n >= 0) {
        *fromAddress = ntohl(a.sin_addr.s_addr);
        *fromPort = ntohs(a.sin_port);
        return static_cast<long>(n);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return kHostNetWouldBlock;
    }
    return fail();
}

long host_net_sendto(int handle, const void* data, size_t size, uint32_t address, uint16_t port, bool dontRoute)
{
    const sockaddr_in a = make_address(address, port);
    const ssize_t n = sendto(handle, data, size, MSG_NOSIGNAL | (dontRoute ? MSG_DONTROUTE : 0),
                             reinterpret_cast<const sockaddr*>(&a), sizeof a);
    if (n >= 0) {
        return static_cast<long>(n);
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return kHostNetWouldBlock;
    }
    return fail();
}

bool host_net_resolve(const char* name, uint32_t* address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) {
        // getaddrinfo reports through its own codes rather than errno, so a fixed errno value is
        // stored for the error text.
        g_errno = EHOSTUNREACH;
        return false;
    }
    bool ok = false;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr != nullptr) {
            *address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
            ok = true;
            break;
        }
    }
    freeaddrinfo(found);
    return ok;
}

// Lists IPv4 addresses of interfaces that are up, leaving out loopback. A result of 0 can mean
// none were found or that the query failed.
int host_net_local_addresses(uint32_t* out, int max)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        fail();
        return 0;
    }
    int count = 0;
    for (const ifaddrs* i = list; i != nullptr && count < max; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        if (address != 0) {
            out[count++] = address;
        }
    }
    freeifaddrs(list);
    return count;
}

const char* host_net_error_text()
{
    return std::strerror(g_errno);
}

void host_net_set_notify(HostNetNotify notify, void* context)
{
    g_notify = notify;
    g_context = context;
}

// A mask replaces the earlier one rather than adding to it, and 0 removes the entry. Removal moves
// the last entry into the gap, so list order is not kept.
void host_net_select(int handle, int mask)
{
    if (handle < 0) {
        return;
    }
    Selected* s = find_selected(handle);
    if (mask == 0) {
        if (s != nullptr) {
            *s = g_selected.back();
            g_selected.pop_back();
        }
        return;
    }
    if (s == nullptr) {
        // A fresh serial marks a new registration, while a mask change keeps the old one. If
        // handle 7 is closed and reused during a poll, its old serial no longer matches and stale
        // readiness is not delivered to the new socket.
        g_selected.push_back({handle, mask, ++g_serial});
        return;
    }
    s->mask = mask;
}

int host_net_poll()
{
    // A poll started from within a callback returns 0, because it would overwrite the two arrays
    // the outer loop is still walking.
    if (g_selected.empty() || g_polling) {
        return 0;
    }
    g_polling = true;
    g_polled = g_selected;
    g_pollfds.resize(g_polled.size());
    for (size_t i = 0; i < g_polled.size(); ++i) {
        short events = 0;
        const int mask = g_polled[i].mask;
        if ((mask & (kHostNetRead | kHostNetAccept)) != 0) {
            events |= POLLIN;
        }
        if ((mask & (kHostNetWrite | kHostNetConnect)) != 0) {
            events |= POLLOUT;
        }
        if ((mask & (kHostNetClose | kHostNetRead)) != 0) {
            // Unlike POLLERR and POLLHUP, POLLRDHUP has to be requested. It shows that the peer
            // has shut down its sending side.
            events |= POLLRDHUP;
        }
        g_pollfds[i] = {g_polled[i].handle, events, 0};
    }
    int delivered = 0;
    if (poll(g_pollfds.data(), g_pollfds.size(), 0) > 0) {
        for (size_t i = 0; i < g_polled.size(); ++i) {
            const int ready = g_pollfds[i].revents;
            const int handle = g_polled[i].handle;
            if (ready == 0) {
                continue;
            }
            const bool broken = (ready & (POLLHUP | POLLERR | POLLRDHUP)) != 0;
            // Reread before each kind of event, since the preceding callback may have changed the
            // mask or closed the handle. Testing for above 0 covers both a dropped entry (-1) and
            // an empty mask.
            int mask = current_mask(g_polled[i]);
            if (mask > 0 && (mask & kHostNetConnect) != 0) {
                if ((ready & (POLLOUT | POLLERR | POLLHUP)) != 0) {
                    // Cleared before the callback so that the outcome is reported once and a mask
                    // the callback sets is not altered afterwards. The lookup cannot be null here,
                    // as current_mask has just found the entry.
                    find_selected(handle)->mask &= ~kHostNetConnect;
                    deliver(handle, kHostNetConnect, socket_error(handle));
                    ++delivered;
                }
                // While a connect is awaited other events are held back; whatever is still ready
                // shows up in the next poll.
                continue;
            }
            if (mask > 0 && (mask & kHostNetAccept) != 0 && (ready & POLLIN) != 0) {
                deliver(handle, kHostNetAccept, 0);
                ++delivered;
            }
            mask = current_mask(g_polled[i]);
            if (mask > 0 && (mask & kHostNetRead) != 0 && ((ready & POLLIN) != 0 || broken)) {
                // A close shows as a read of nothing, an error as a failed read.
                deliver(handle, kHostNetRead, 0);
                // With both read and close selected, a broken connection arrives as a read event,
                // and the close branch is not reached.
                ++delivered;
            } else if (mask > 0 && (mask & kHostNetClose) != 0 && broken) {
                deliver(handle, kHostNetClose, socket_error(handle));
                ++delivered;
            }
            mask = current_mask(g_polled[i]);
            // Readiness is not remembered between polls, so this repeats on each poll while the
            // socket stays writable and write remains selected.
            if (mask > 0 && (mask & kHostNetWrite) != 0 && (ready & POLLOUT) != 0) {
                deliver(handle, kHostNetWrite, 0);
                ++delivered;
            }
        }
    }
    g_polling = false;
    return delivered;
}
