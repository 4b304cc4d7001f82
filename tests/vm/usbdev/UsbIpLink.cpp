/*
 * Runs one USB/IP connection. The constructor starts a reader thread that takes each command
 * header and its OUT data off the socket and hands them to the handler, while Send writes returns
 * under a mutex so PDUs from different threads never interleave. The read loop ends on EOF, an
 * error or a bad PDU, then clears open_ and calls closed_. Stop shuts the socket down, which wakes
 * a blocked recv, and joins that thread.
 */
#include "vm/usbdev/UsbIpLink.h"

#include <sys/socket.h>

#include <cerrno>

namespace kbusb {

UsbIpLink::UsbIpLink(platform::linuxhid::UniqueFd fd, Handler handler, std::function<void()> closed)
    : fd_(std::move(fd)), handler_(std::move(handler)), closed_(std::move(closed)) {
    reader_ = std::thread([this] { Read(); });
}

UsbIpLink::~UsbIpLink() { Stop(); }

bool UsbIpLink::ReadFull(uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t got = ::recv(fd_.Get(), p, n, 0);
        if (got > 0) {
            p += got;
            n -= static_cast<size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

void UsbIpLink::Read() {
    Header h;
    std::vector<uint8_t> data;
    for (;;) {
        Command c;
        if (!ReadFull(h.data(), h.size()) || !ParseCommand(h.data(), &c)) break;
        // An oversized OUT length ends the connection before any buffer is resized to it.
        if (c.command == kCmdSubmit && c.direction == kDirOut && c.bufferLength > kMaxData) break;
        data.resize(c.DataLength());
        if (!data.empty() && !ReadFull(data.data(), data.size())) break;
        handler_(c, data);
    }
    open_ = false;
    if (closed_) closed_();
}

bool UsbIpLink::Send(const std::vector<uint8_t>& pdu) {
    std::lock_guard lock(writeMutex_);
    size_t done = 0;
    while (done < pdu.size()) {
        const ssize_t n = ::send(fd_.Get(), pdu.data() + done, pdu.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

void UsbIpLink::Stop() {
    // Joining from the reader thread itself (say, from the closed callback) would deadlock, and a
    // second call finds the thread no longer joinable, so both return at once.
    if (!reader_.joinable() || reader_.get_id() == std::this_thread::get_id()) return;
    ::shutdown(fd_.Get(), SHUT_RDWR);
    reader_.join();
}

}  // namespace kbusb
