#pragma once
// The device's end of a USB/IP connection: a thread that reads the kernel's
// commands (header, then OUT data) and hands each to a handler, and a locked
// writer for the returns. A malformed PDU, EOF or an error ends the reading;
// the closed callback then runs once on the reader thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/UniqueFd.h"
#include "vm/usbdev/UsbIpProtocol.h"

namespace kbusb {

class UsbIpLink {
public:
    // Larger OUT data than any of our endpoints takes is a broken stream.
    static constexpr int32_t kMaxData = 64 * 1024;

    using Handler = std::function<void(const Command&, const std::vector<uint8_t>& data)>;

    UsbIpLink(platform::linuxhid::UniqueFd fd, Handler handler, std::function<void()> closed);
    ~UsbIpLink();
    UsbIpLink(const UsbIpLink&) = delete;
    UsbIpLink& operator=(const UsbIpLink&) = delete;

    // Writes a whole PDU; false when the connection is gone.
    bool Send(const std::vector<uint8_t>& pdu);
    // Shuts the socket down and waits for the reader (not from its own thread).
    void Stop();
    bool Open() const { return open_.load(); }

private:
    void Read();
    bool ReadFull(uint8_t* p, size_t n);

    platform::linuxhid::UniqueFd fd_;
    Handler handler_;
    std::function<void()> closed_;
    std::mutex writeMutex_;
    std::atomic<bool> open_{true};
    std::thread reader_;
};

}  // namespace kbusb
