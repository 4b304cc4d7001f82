/*
 * Serves and sends one-line requests over a Unix stream socket. The server socket is bound with
 * owner-only permissions, and each ServeOne call accepts one connection, reads one newline-ended
 * line within a time limit and writes back what the callback returns. LocalLineRequest is the
 * client side of the same exchange. Both sides use ReadLine, which reads one byte at a time so
 * nothing after the newline is taken from the socket.
 */
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/LocalLineSocket.h"
#include "platform/linux/UniqueFd.h"
#include "platform/linux/UnixAddress.h"

namespace platform {
namespace {

using linuxhid::UniqueFd;
using linuxhid::UnixAddress;
using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at zero, so once the deadline has passed poll returns at once and ReadLine fails.
    return left > 0 ? int(left) : 0;
}

// Reads up to and including the first newline; false on time-out, end of
// stream or a line longer than maxLine.
bool ReadLine(int fd, std::string* line, int timeoutMs, size_t maxLine) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    line->clear();
    // The newline counts toward maxLine, so a line that fills maxLine without one fails.
    while (line->size() < maxLine) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, MsLeft(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        line->push_back(c);
        if (c == '\n') return true;
    }
    return false;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // MSG_NOSIGNAL turns a peer that went away into an error return instead of a SIGPIPE.
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

LocalLineServer::~LocalLineServer() { Close(); }

bool LocalLineServer::Listen(const std::string& path) {
    Close();
    sockaddr_un addr;
    if (!UnixAddress(path, &addr)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    ::unlink(path.c_str());
    const bool bound = linuxhid::BindUnixPath(fd, path, 0600);
    if (!bound || ::listen(fd, 8) != 0) {
        if (bound) ::unlink(path.c_str());
        ::close(fd);
        return false;
    }
    path_ = path;
    fd_ = fd;
    return true;
}

bool LocalLineServer::ServeOne(const std::function<std::string(const std::string&)>& answer, int timeoutMs,
                               size_t maxLine) {
    if (fd_ < 0) return false;
    // The listening socket is non-blocking, so with no pending client this fails at once and
    // ServeOne returns false instead of waiting.
    UniqueFd conn(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
    if (!conn.Valid()) return false;
    std::string line;
    if (!ReadLine(conn.Get(), &line, timeoutMs, maxLine)) return false;
    return WriteAll(conn.Get(), answer(line));
}

void LocalLineServer::Close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
    path_.clear();
}

bool LocalLineRequest(const std::string& path, const std::string& line, std::string* answer, int timeoutMs) {
    sockaddr_un addr;
    if (!UnixAddress(path, &addr)) return false;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return false;
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    std::string got;
    // The answer keeps its newline and may be at most 256 bytes long.
    if (!WriteAll(fd.Get(), line) || !ReadLine(fd.Get(), &got, timeoutMs, 256)) return false;
    if (answer) *answer = got;
    return true;
}

}  // namespace platform
