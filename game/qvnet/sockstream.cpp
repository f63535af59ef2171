/*
 * Implements the stream, listening and datagram sockets over the host_net calls. A stream gets its
 * handle from a connect or from an accept; bytes then arrive through OnRead, which appends them to
 * buffer_ and hands over to OnData. The listener turns a waiting connection into a new SockStream,
 * and the datagram socket passes what it receives to OnDatagram. After a change of state a socket
 * registers again with sockSelect or one of its variants, with the state set first where
 * WantsWrite depends on it.
 */
#include "game/qvnet/sockstream.h"

#include "host/host_net.h"
#include "zwk/debug.h"

namespace {

bool isLoopback(uint32_t address)
{
    return (address >> 24) == 127;
}

}  // namespace

// --- SockStream ---

SockStream::SockStream(SockManager* manager, int32_t family) : Sock(manager, family) {}

// Starts out connected without OnConnect, because Accept has already registered the handle for
// reading.
SockStream::SockStream(SockManager* manager, int32_t family, int acceptedHandle, const NetAddress& peer)
    : Sock(manager, family), peer_(peer)
{
    SetSocket(acceptedHandle);
    state_ = kSockConnected;
}

// Write readiness matters only while a connect is pending, since that is how its completion shows.
bool SockStream::WantsWrite()
{
    return state_ == kSockConnecting;
}

// Called directly by ConnectBlocking, and as the connect notification after ConnectNonBlocking.
// The state must change before sockSelect, as WantsWrite reads it and would otherwise still ask
// for write notifications.
void SockStream::OnConnect()
{
    state_ = kSockConnected;
    // Reading starts with the connection, whether or not anything is sent on it.
    if (handle_ != -1) {
        sockSelect(handle_, WantsWrite());
    }
}

void SockStream::OnRead()
{
    // Bounded: at most a few buffers per notification, the rest at the next poll.
    for (int pass = 0; pass < 4 && !dead_ && handle_ != -1; ++pass) {
        // The buffer is full because OnData has not consumed anything. Returning here also keeps
        // room above zero, so that a result of 0 below can only mean that the peer closed.
        if (held_ >= kSockStreamBufferSize) {
            sockSelect(handle_, WantsWrite());
            return;
        }
        const size_t room = static_cast<size_t>(kSockStreamBufferSize - held_);
        const long n = host_net_recv(handle_, buffer_ + held_, room);
        if (n == kHostNetWouldBlock) {
            return;
        }
        if (n == kHostNetError) {
            debug_print("SockStream::OnRead: %s\n", host_net_error_text());
            OnError("Error on recv");
            return;
        }
        if (n == 0) {
            OnError("closed by peer");
            return;
        }
        held_ += static_cast<int32_t>(n);
        // OnData may close the socket or mark it dead, which is why the loop tests both before it
        // reads again.
        OnData();
        // Fewer bytes than asked for means that nothing more was waiting.
        if (static_cast<size_t>(n) < room) {
            return;
        }
    }
}

// Setting held_ to 0 frees the whole buffer. An override that keeps a partial message must leave
// held_ at the number of bytes kept, since OnRead appends at that position.
void SockStream::OnData()
{
    held_ = 0;
}

// An existing handle is reused. The flag made tells the caller whether the handle is new, so that
// a failed connect closes just the handle it created itself.
int SockStream::PrepareConnect(const NetAddress& address, bool* made)
{
    *made = false;
    if (handle_ == -1) {
        handle_ = host_net_socket(family_, kSockTypeStream);
        if (handle_ == -1) {
            debug_print("SockStream: no socket: %s\n", host_net_error_text());
            state_ = kSockClosed;
            return kSockErrNoSocket;
        }
        *made = true;
        state_ = kSockIdle;
        // Connections leave from this machine's own address, so that peers on a shared
        // computer see who is calling.
        if (sockLocalAddress() != 0) {
            host_net_bind(handle_, sockLocalAddress(), 0);
        }
    }
    peer_ = address;
    return kSockOk;
}

int SockStream::ConnectBlocking(const NetAddress& address)
{
    if (address.IsEmpty()) {
        return kSockErrEmptyAddress;
    }
    bool made = false;
    const int prepared = PrepareConnect(address, &made);
    if (prepared != kSockOk) {
        return prepared;
    }
    // Starts as an error, so an address that is not IPv4 fails without a call to the host.
    long result = kHostNetError;
    if (address.kind == kNetAddressIPv4) {
        result = host_net_connect_wait(handle_, address.ipAddress, address.ipPort, kSockConnectTimeoutMs);
    }
    if (result != 0) {
        debug_print("SockStream::ConnectBlocking: %s\n", host_net_error_text());
        if (made) {
            Close("failed blocking connect");
        }
        return kSockErrConnect;
    }
    OnConnect();
    return kSockOk;
}

int SockStream::ConnectNonBlocking(const NetAddress& address)
{
    if (address.IsEmpty()) {
        return kSockErrEmptyAddress;
    }
    bool made = false;
    const int prepared = PrepareConnect(address, &made);
    if (prepared != kSockOk) {
        return prepared;
    }
    long result = kHostNetError;
    if (address.kind == kNetAddressIPv4) {
        result = host_net_connect(handle_, address.ipAddress, address.ipPort);
    }
    if (result == kHostNetError) {
        debug_print("SockStream::ConnectNonBlocking: %s\n", host_net_error_text());
        if (made) {
            Close("immediate failed nonblocking connect");
        }
        return kSockErrConnect;
    }
    // Even an immediate success is reported through the connect notification.
    state_ = kSockConnecting;
    sockSelectConnect(handle_);
    return kSockOk;
}

// Tries the text as a dotted address first and asks the resolver only if that fails; null or empty
// text ends in kSockErrHostName.
int SockStream::Connect(const char* hostText, uint16_t port, bool blocking)
{
    uint32_t ip = 0;
    if (!sockParseIPv4(hostText, &ip)) {
        if (hostText == nullptr || hostText[0] == 0 || !host_net_resolve(hostText, &ip)) {
            debug_print("SockStream::Connect: cannot resolve \"%s\"\n", hostText != nullptr ? hostText : "");
            return kSockErrHostName;
        }
    }
    NetAddress address;
    address.SetIPv4(ip, port);
    return blocking ? ConnectBlocking(address) : ConnectNonBlocking(address);
}

// The setting is not remembered: without a handle the call has no effect, so it belongs after the
// connect call.
void SockStream::SetNoDelay(bool on)
{
    if (handle_ != -1) {
        host_net_set_nodelay(handle_, on);
    }
}

// --- SockListenStream ---

SockListenStream::SockListenStream(SockManager* manager, int32_t family) : Sock(manager, family) {}

// The order is bind, non-blocking, listen, register. Accept relies on the non-blocking mode to
// return at once when no connection waits.
int SockListenStream::Listen(const NetAddress& address)
{
    const int bound = Bind(address.Port(), kSockTypeStream);
    if (bound != kSockOk) {
        return bound;
    }
    SetBlocking(false);
    local_ = address;
    if (host_net_listen(handle_, kSockListenBacklog) != 0) {
        debug_print("SockListenStream::Listen: %s\n", host_net_error_text());
        Close("failed listen");
        return kSockErrListen;
    }
    state_ = kSockListening;
    sockSelectAccept(handle_);
    return kSockOk;
}

int SockListenStream::Accept(NetAddress* peer)
{
    if (handle_ == -1) {
        return -1;
    }
    uint32_t ip = 0;
    uint16_t port = 0;
    const int accepted = host_net_accept(handle_, &ip, &port);
    if (accepted == kHostNoSocket) {
        return -1;
    }
    peer->Clear();
    peer->SetIPv4(ip, port);
    sockSelect(accepted, false);
    return accepted;
}

// Takes one connection per notification. The new stream gets the listener's manager and family; no
// pointer to it is kept here.
void SockListenStream::OnRead()
{
    NetAddress peer;
    const int accepted = Accept(&peer);
    if (accepted != -1) {
        new SockStream(manager_, family_, accepted, peer);
    }
}

// --- SockDGRAM ---

SockDGRAM::SockDGRAM(SockManager* manager, int32_t family) : Sock(manager, family) {}

int SockDGRAM::Open(uint16_t port)
{
    const int bound = Bind(port, kSockTypeDatagram);
    if (bound != kSockOk) {
        return bound;
    }
    local_.Clear();
    local_.SetKind(family_);
    local_.SetPort(port);
    SetBroadcast(true);
    sockSelect(handle_, false);
    return kSockOk;
}

void SockDGRAM::OnRead()
{
    uint8_t buffer[kSockDatagramBufferSize];
    // Bounded: what is waiting now, at most a few dozen datagrams per notification.
    for (int i = 0; i < 32 && handle_ != -1; ++i) {
        uint32_t ip = 0;
        uint16_t port = 0;
        const long n = host_net_recvfrom(handle_, buffer, sizeof buffer, &ip, &port);
        if (n == kHostNetWouldBlock) {
            return;
        }
        if (n == kHostNetError) {
            debug_print("SockDGRAM::OnRead: %s\n", host_net_error_text());
            return;
        }
        // A datagram longer than the buffer is dropped whole instead of being passed on cut off.
        // It still counts towards the 32 of this notification.
        if (n > kSockDatagramBufferSize) {
            debug_print("SockDGRAM::OnRead: datagram of %ld bytes dropped\n", n);
            continue;
        }
        if (n > 0) {
            NetAddress from;
            from.SetIPv4(ip, port);
            OnDatagram(from, buffer, static_cast<int32_t>(n));
        }
    }
}

void SockDGRAM::OnDatagram(const NetAddress& /*from*/, const uint8_t* /*data*/, int32_t /*length*/) {}

void SockDGRAM::SendTo(const NetAddress& address, const void* data, int32_t length)
{
    if (handle_ == -1 || address.kind != kNetAddressIPv4 || length < 0) {
        return;
    }
    if (host_net_sendto(handle_, data, static_cast<size_t>(length), address.ipAddress, address.ipPort, false) < 0) {
        debug_print("SockDGRAM::SendTo: %s\n", host_net_error_text());
    }
}

void SockDGRAM::Broadcast(const NetAddress& templateAddress, const void* data, int32_t length)
{
    if (handle_ == -1 || templateAddress.kind != kNetAddressIPv4 || length < 0) {
        return;
    }
    NetAddress target = templateAddress;
    target.MakeBroadcast();
    const uint32_t local = sockLocalAddress();
    if (isLoopback(local)) {
        // Machines sharing one computer each have their own loopback address of this /24.
        for (uint32_t host = 1; host <= kSockLoopbackMachines; ++host) {
            host_net_sendto(handle_, data, static_cast<size_t>(length), (local & 0xFFFFFF00u) | host, target.ipPort,
                            true);
        }
        return;
    }
    if (host_net_sendto(handle_, data, static_cast<size_t>(length), target.ipAddress, target.ipPort, true) < 0) {
        debug_print("SockDGRAM::Broadcast: %s\n", host_net_error_text());
    }
}
