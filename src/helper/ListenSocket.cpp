#include "helper/ListenSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "platform/linux/UnixAddress.h"

namespace kbhelper {

using platform::linuxhid::UniqueFd;

UniqueFd ListenAt(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return {};
    // Only the name goes: a link at path is removed, not what it points to.
    ::unlink(path.c_str());
    if (!platform::linuxhid::BindUnixPath(fd.Get(), path, 0666)) return {};
    if (::listen(fd.Get(), 4) != 0) return {};
    return fd;
}

}  // namespace kbhelper
