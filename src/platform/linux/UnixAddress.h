#pragma once
// The address of a Unix socket at a path in the file system, and binding to it.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <string>

namespace platform::linuxhid {

// False for an empty path or one too long for the address.
inline bool UnixAddress(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.data(), path.size());
    return true;
}

// Binds fd to a new socket file at path whose permissions are `mode` from the
// moment it appears: the umask is set around bind. A chmod afterwards would go
// by path and follow whatever link someone put there in between. The umask is
// the process's own, so call this before other threads create files.
inline bool BindUnixPath(int fd, const std::string& path, mode_t mode) {
    sockaddr_un addr;
    if (!UnixAddress(path, &addr)) return false;
    const mode_t old = ::umask(static_cast<mode_t>(~mode & 0777));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old);
    return bound;
}

}  // namespace platform::linuxhid
