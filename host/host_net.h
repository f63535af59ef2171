// POSIX sockets for the socket layer: IPv4 stream and datagram sockets, always non-blocking
// except the timed blocking connect, and readiness polled once per message-pump pass and turned
// into socket notifications (read, write, accept, connect, close) for one registered receiver.
// Addresses and ports are in host byte order. IPX does not exist here: asking for it fails.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kHostNoSocket = -1;

// Protocol families and socket types as the socket layer numbers them.
constexpr int kHostFamilyIPv4 = 1;
constexpr int kHostFamilyIPX = 2;
constexpr int kHostSockStream = 1;
constexpr int kHostSockDatagram = 2;

// Results of the transfer calls other than a byte count or handle.
constexpr long kHostNetWouldBlock = -1;
constexpr long kHostNetError = -2;

// Notification events (the masks of host_net_select combine them).
constexpr int kHostNetRead = 1;
constexpr int kHostNetWrite = 2;
constexpr int kHostNetAccept = 8;
constexpr int kHostNetConnect = 16;
constexpr int kHostNetClose = 32;

// Creates a non-blocking socket; kHostNoSocket on failure (always for kHostFamilyIPX).
int host_net_socket(int family, int type);
// Closes the handle and drops its notifications.
void host_net_close(int handle);
// Reads and discards whatever input is waiting, so a following close does not reset the
// connection and lose what was sent last.
void host_net_drain(int handle);
int host_net_set_nonblocking(int handle, bool on);
int host_net_set_reuseaddr(int handle, bool on);
int host_net_set_broadcast(int handle, bool on);
int host_net_set_nodelay(int handle, bool on);
int host_net_bind(int handle, uint32_t address, uint16_t port);
int host_net_listen(int handle, int backlog);
// The accepted handle (non-blocking) or kHostNoSocket.
int host_net_accept(int handle, uint32_t* peerAddress, uint16_t* peerPort);
// Starts a connect: 0 when connected at once, kHostNetWouldBlock while in progress,
// kHostNetError on failure.
long host_net_connect(int handle, uint32_t address, uint16_t port);
// Connects and waits at most timeoutMs; 0 connected, kHostNetError failed or timed out.
long host_net_connect_wait(int handle, uint32_t address, uint16_t port, uint32_t timeoutMs);
// State of a started connect: 0 connected, kHostNetWouldBlock still in progress, kHostNetError.
long host_net_connect_status(int handle);
// Byte counts, 0 from recv meaning the peer closed, or the two results above. Never raises
// SIGPIPE.
long host_net_send(int handle, const void* data, size_t size);
long host_net_recv(int handle, void* buffer, size_t size);
long host_net_recvfrom(int handle, void* buffer, size_t size, uint32_t* fromAddress, uint16_t* fromPort);
long host_net_sendto(int handle, const void* data, size_t size, uint32_t address, uint16_t port, bool dontRoute);
// The first IPv4 address of a host name; false when it does not resolve.
bool host_net_resolve(const char* name, uint32_t* address);
// IPv4 addresses of the interfaces that are up and not loopback; returns the count stored.
int host_net_local_addresses(uint32_t* out, int max);
// The last error of this layer, for debug lines.
const char* host_net_error_text();

// Notifications: host_net_select sets the events a handle wants (0 cancels); host_net_poll checks
// readiness once and calls the receiver for each event that is due. Connect completes once (with
// its error code, 0 on success); the others are reported for as long as they hold.
using HostNetNotify = void (*)(void* context, int handle, int event, int error);
void host_net_set_notify(HostNetNotify notify, void* context);
void host_net_select(int handle, int mask);
// Returns the number of notifications delivered; costs nothing with no handle selected.
int host_net_poll();
