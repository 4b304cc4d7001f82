#include "helper/PeerCheck.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace kbhelper {
namespace {

using platform::linuxhid::UniqueFd;

class Logind final : public Sessions {
public:
    Logind() {
        if (sd_login_monitor_new("session", &monitor_) < 0) monitor_ = nullptr;
    }
    ~Logind() override {
        if (monitor_) sd_login_monitor_unref(monitor_);
    }
    std::string SessionOf(pid_t pid) override {
        char* session = nullptr;
        if (sd_pid_get_session(pid, &session) < 0 || !session) return {};
        std::string name = session;
        std::free(session);
        return name;
    }
    SessionState StateOf(const std::string& session) override {
        SessionState s;
        if (session.empty() || sd_session_get_uid(session.c_str(), &s.uid) < 0) return s;
        char* state = nullptr;
        // A session that is closing (its user logged out) is served no more.
        if (sd_session_get_state(session.c_str(), &state) < 0 || !state) return s;
        const std::string text = state;
        std::free(state);
        if (text == "closing") return s;
        s.found = true;
        s.active = sd_session_is_active(session.c_str()) > 0;
        s.remote = sd_session_is_remote(session.c_str()) != 0;  // unknown counts as remote
        char* seat = nullptr;
        if (sd_session_get_seat(session.c_str(), &seat) >= 0 && seat) {
            s.seat = seat;
            std::free(seat);
        }
        return s;
    }
    int MonitorFd() override { return monitor_ ? sd_login_monitor_get_fd(monitor_) : -1; }
    void Flush() override {
        if (monitor_) sd_login_monitor_flush(monitor_);
    }

private:
    sd_login_monitor* monitor_ = nullptr;
};

}  // namespace

std::unique_ptr<Sessions> LogindSessions() { return std::make_unique<Logind>(); }

bool PeerOf(int fd, Peer* peer) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    peer->pid = cred.pid;
    peer->uid = cred.uid;
    // The kernel's pidfd of the peer is the process that connected, whatever
    // happened since. Without it, a pidfd opened now is that process unless it
    // ended and its pid was given again in the moment since it connected.
    int pidfd = -1;
    len = sizeof pidfd;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &len) == 0 && len == sizeof pidfd && pidfd >= 0)
        peer->pidfd = UniqueFd(pidfd);
    else
        peer->pidfd = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, cred.pid, 0)));
    return true;
}

bool StillRunning(const Peer& peer) {
    if (peer.pidfd.Valid()) {
        // A pidfd becomes readable when its process ends.
        pollfd p{peer.pidfd.Get(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }
    return ::kill(peer.pid, 0) == 0 || errno == EPERM;
}

}  // namespace kbhelper
