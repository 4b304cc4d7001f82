#pragma once
// Hands a device connection to vhci-hcd through its sysfs folder
// (/sys/devices/platform/vhci_hcd.0): "<port> <sockfd> <devid> <speed>" to
// "attach", the port number to "detach". Free ports are read from "status";
// a full- or low-speed device goes on a port of the USB 2.0 hub ("hs").
// Loads no modules: vhci-hcd must be there.

#include <cstdint>
#include <string>
#include <vector>

namespace kbusb {

inline constexpr uint32_t kSpeedFull = 2;  // enum usb_device_speed

class VhciPort {
public:
    explicit VhciPort(std::string folder) : folder_(std::move(folder)) {}

    // Tries the free hs ports in order until the kernel takes the socket
    // (another process may take a port first). *port gets the port used.
    bool Attach(int sockfd, uint32_t devid, uint32_t speed, int* port, std::string* why = nullptr);
    bool Detach(int port, std::string* why = nullptr);

    // The free ports of the USB 2.0 hub listed in a "status" text.
    static std::vector<int> FreeHsPorts(const std::string& status);

private:
    std::string folder_;
};

}  // namespace kbusb
