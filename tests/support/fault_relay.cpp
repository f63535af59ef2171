/*
 * Carries TCP connections through a single worker thread that delays and splits their bytes. Each
 * turn of run() polls the sockets, accepts a connection, cuts what it reads into timed pieces, and
 * sends those that are due. The connections belong to that thread alone; the stop flag and the two
 * counters are atomic because other threads use them.
 */
#include "tests/support/fault_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <random>
#include <vector>

namespace faultrelay {
namespace {

using Clock = std::chrono::steady_clock;

// Takes host byte order and converts; port 0 leaves the choice to the system.
sockaddr_in addressOf(uint32_t address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

// One piece of a direction, written on its own once it is due.
struct Piece {
    // Due times in one queue may step backwards. With a delay of 20, ten pieces are due at 20 to
    // 29 ms, and a read 5 ms later starts at 25; it still waits behind the 29, as only the front
    // is examined.
    Clock::time_point due;
    std::vector<uint8_t> bytes;
};

// One relayed connection: the accepted side, the side to the target, and each direction's pieces.
struct Pair {
    int fd[2] = {-1, -1};
    std::deque<Piece> queue[2];  // queue[i]: read from fd[i], written to fd[1 - i]
    bool dead = false;
};

// Descriptors become -1, so a second call closes nothing twice. The dead pair stays in the list,
// keeping the indexes steady.
void closePair(Pair& p)
{
    for (int& fd : p.fd) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    p.dead = true;
}

}  // namespace

// The thread starts only once the socket is listening; on failure there is no thread and listener_
// is -1.
Relay::Relay(uint32_t own, uint32_t target, uint16_t port, int delayMs, unsigned seed)
    : target_(target), port_(port), own_(own), delayMs_(delayMs), seed_(seed)
{
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in a = addressOf(own_, port_);
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 4) != 0) {
        close(listener_);
        listener_ = -1;
        return;
    }
    thread_ = std::thread([this] { run(); });
}

// The worker polls the listener, so it is joined before the socket closes. A relay that failed to
// open has no thread to join.
Relay::~Relay()
{
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listener_ >= 0) {
        close(listener_);
    }
}

void Relay::run()
{
    std::mt19937 random(seed_);
    std::vector<Pair> pairs;
    std::vector<uint8_t> buffer(4096);
    while (!stop_) {
        std::vector<pollfd> fds;
        // Slot 0 is the listener and pair i has slots 1 + 2i and 2 + 2i, so pair 2 uses 5 and 6.
        // Dead pairs keep theirs, since poll skips negative descriptors.
        fds.push_back({listener_, POLLIN, 0});
        for (const Pair& p : pairs) {
            for (int fd : p.fd) {
                fds.push_back({fd, static_cast<short>(p.dead ? 0 : POLLIN), 0});
            }
        }
        // The 5 ms limit lets due pieces go out and stop_ be noticed even when no data arrives.
        poll(fds.data(), fds.size(), 5);
        // Taken before accepting: a pair added this turn has no poll slots yet, so its reads wait
        // for the next one.
        const size_t polled = pairs.size();
        if ((fds[0].revents & POLLIN) != 0) {
            Pair p;
            p.fd[0] = accept(listener_, nullptr, nullptr);
            p.fd[1] = socket(AF_INET, SOCK_STREAM, 0);
            // Binding the outgoing side makes the target see the relay's own address as the
            // caller.
            const sockaddr_in from = addressOf(own_, 0);
            const sockaddr_in to = addressOf(target_, port_);
            const int on = 1;
            if (p.fd[0] >= 0 && bind(p.fd[1], reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
                connect(p.fd[1], reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
                for (int fd : p.fd) {
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    // Set after connect, which therefore blocks until the connection stands or
                    // fails.
                    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
                }
                pairs.push_back(std::move(p));
            } else {
                closePair(p);
            }
        }
        const Clock::time_point now = Clock::now();
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair& p = pairs[i];
            for (int side = 0; side < 2 && i < polled; ++side) {
                if (p.dead || (fds[1 + 2 * i + static_cast<size_t>(side)].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                    continue;
                }
                const ssize_t n = read(p.fd[side], buffer.data(), buffer.size());
                // End of stream or an error on either side closes both, and pieces still queued
                // are dropped.
                if (n <= 0) {
                    closePair(p);
                    continue;
                }
                // Cut at random boundaries; each piece a millisecond after the one before.
                ssize_t done = 0;
                int k = 0;
                while (done < n) {
                    // Sizes run from 1 to 40, limited by what is left. With a delay of 20, 100
                    // bytes might go as 40, 35 and 25, due after 20, 21 and 22 ms.
                    const ssize_t size = std::min<ssize_t>(n - done, 1 + static_cast<ssize_t>(random() % 40));
                    Piece piece{now + std::chrono::milliseconds(delayMs_ + k++), {}};
                    piece.bytes.assign(buffer.begin() + done, buffer.begin() + done + size);
                    p.queue[side].push_back(std::move(piece));
                    done += size;
                }
            }
            for (int side = 0; side < 2 && !p.dead; ++side) {
                std::deque<Piece>& q = p.queue[side];
                while (!q.empty() && q.front().due <= now) {
                    const Piece& piece = q.front();
                    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a
                    // signal that could end the test process.
                    const ssize_t w = send(p.fd[1 - side], piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL);
                    if (w != static_cast<ssize_t>(piece.bytes.size())) {
                        // A full line: the rest of the piece waits for the next turn.
                        if (w > 0) {
                            // If 12 of 30 bytes went, 18 stay at the front, already due. The piece
                            // is counted once, when its last bytes leave.
                            q.front().bytes.erase(q.front().bytes.begin(), q.front().bytes.begin() + w);
                            bytes_ += static_cast<uint64_t>(w);
                        }
                        break;
                    }
                    bytes_ += piece.bytes.size();
                    ++pieces_;
                    q.pop_front();
                }
            }
        }
    }
    for (Pair& p : pairs) {
        closePair(p);
    }
}

}  // namespace faultrelay
