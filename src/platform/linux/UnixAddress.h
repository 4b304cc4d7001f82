#pragma once
// The address of a Unix socket at a path in the file system.

#include <sys/socket.h>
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

}  // namespace platform::linuxhid
