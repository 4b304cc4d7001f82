#pragma once
// Who may talk to the helper: a process whose login session (logind) is
// local, active and on the keyboard's seat, and belongs to the process's own
// user. The process is the peer of the socket as the kernel reports it, held
// by a pidfd where the kernel gives one, so that a pid used again by another
// process is not taken for the peer.

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/linux/UniqueFd.h"

namespace kbhelper {

struct SessionState {
    bool found = false;  // the session exists (not closed, not unknown)
    uid_t uid = 0;
    bool active = false;
    bool remote = true;
    std::string seat;  // empty: the session has no seat
};

// What the service asks about sessions; logind's answers in the service, a
// fixture's in tests.
class Sessions {
public:
    virtual ~Sessions() = default;
    // The login session of a process; empty when it has none.
    virtual std::string SessionOf(pid_t pid) = 0;
    virtual SessionState StateOf(const std::string& session) = 0;
    // Readable when sessions may have changed (-1: never); Flush after that.
    virtual int MonitorFd() = 0;
    virtual void Flush() = 0;
};

// logind's sessions, watched through sd_login_monitor (no monitor when logind
// cannot be watched: every check still asks logind).
std::unique_ptr<Sessions> LogindSessions();

// The peer of a connected Unix socket.
struct Peer {
    pid_t pid = 0;
    uid_t uid = 0;
    // SO_PEERPIDFD (Linux 6.5), else pidfd_open of the reported pid (5.3):
    // invalid where the kernel has neither.
    platform::linuxhid::UniqueFd pidfd;
};
// False when the kernel does not tell.
bool PeerOf(int fd, Peer* peer);
// The peer's process still runs (its pid, asked about just before, was its own).
bool StillRunning(const Peer& peer);

}  // namespace kbhelper
