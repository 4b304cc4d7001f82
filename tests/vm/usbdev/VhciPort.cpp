/*
 * Attaches a connected socket to a vhci-hcd port by writing text lines into files of a sysfs
 * folder, and detaches it by port number. Attach reads the whole "status" file, has FreeHsPorts
 * pick the hs-hub rows whose state is free, then writes "<port> <sockfd> <devid> <speed>" to
 * "attach" for each in turn. WriteLine does one open, write and close per line and hands errno
 * back; Say fills the optional reason.
 */
#include "vm/usbdev/VhciPort.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kbusb {
namespace {

constexpr int kPortFree = 4;  // VDEV_ST_NULL

// Success needs the whole text taken by one write; a short write returns false with *error 0.
bool WriteLine(const std::string& path, const std::string& text, int* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    const ssize_t n = ::write(fd, text.data(), text.size());
    *error = n < 0 ? errno : 0;
    ::close(fd);
    return n == static_cast<ssize_t>(text.size());
}

void Say(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

}  // namespace

std::vector<int> VhciPort::FreeHsPorts(const std::string& status) {
    // hub port sta spd dev      sockfd local_busid
    // hs  0000 004 000 00000000 000000 0-0
    std::vector<int> ports;
    std::istringstream in(status);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string hub;
        int port = -1, state = -1;
        // Rows whose first three fields do not parse, such as the header, are skipped; "hs  0000
        // 004 ..." gives port 0 and state 4, so port 0 is listed.
        if (fields >> hub >> port >> state && hub == "hs" && state == kPortFree && port >= 0) ports.push_back(port);
    }
    return ports;
}

bool VhciPort::Attach(int sockfd, uint32_t devid, uint32_t speed, int* port, std::string* why) {
    std::ifstream in(folder_ + "/status");
    if (!in) {
        Say(why, "cannot read " + folder_ + "/status (is vhci-hcd loaded?)");
        return false;
    }
    const std::string status((std::istreambuf_iterator<char>(in)), {});
    const auto free = FreeHsPorts(status);
    if (free.empty()) {
        Say(why, "no free USB 2.0 port on " + folder_);
        return false;
    }
    std::string last;
    for (int p : free) {
        const std::string line = std::to_string(p) + " " + std::to_string(sockfd) + " " + std::to_string(devid) + " " +
                                 std::to_string(speed);
        int error = 0;
        if (WriteLine(folder_ + "/attach", line, &error)) {
            if (port) *port = p;
            return true;
        }
        // Holds the errno text of the latest refusal, reported if no port takes the socket.
        last = std::strerror(error);
        if (error != EBUSY) break;  // only a port taken meanwhile is worth another try
    }
    Say(why, "attach refused: " + last);
    return false;
}

bool VhciPort::Detach(int port, std::string* why) {
    int error = 0;
    if (WriteLine(folder_ + "/detach", std::to_string(port), &error)) return true;
    Say(why, "detach refused: " + std::string(std::strerror(error)));
    return false;
}

}  // namespace kbusb
