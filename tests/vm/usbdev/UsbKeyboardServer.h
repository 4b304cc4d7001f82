#pragma once
// The emulated keyboard plugged into a Linux kernel: the keyboard plugged on
// the emulated bus now is attached to vhci-hcd as a USB device, its keys (as
// SimKeySource reports them) become input reports, and what the kernel sends
// reaches the firmware through the bus (and so its log).
//
//   UsbKeyboardServer server(setup, functionKeys.Keys(), {"/sys/devices/platform/vhci_hcd.0"});
//   server.Attach(&why);   // the kernel starts enumerating
//   ...
//   server.Detach();       // as if the cable were pulled

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/linux/UniqueFd.h"
#include "platform/sim/SimKeySource.h"
#include "platform/sim/SimSetup.h"
#include "platform/sim/SimTraceLog.h"
#include "vm/usbdev/UsbIpLink.h"
#include "vm/usbdev/UsbKeyboardDevice.h"

namespace kbusb {

class UsbKeyboardServer {
public:
    struct Options {
        std::string vhciFolder = "/sys/devices/platform/vhci_hcd.0";
        std::string logPath;    // lines of reports the firmware never saw; the bus logs the rest
        std::string tracePath;  // one line per PDU, for looking at what a kernel does
    };

    struct Status {
        bool attached = false;
        int port = -1;  // vhci port, -1 when attached to a plain socket
        UsbKeyboardDevice::Counters counters;
    };

    UsbKeyboardServer(platform::sim::SimSetup& setup, platform::sim::SimKeySource& keys, Options options);
    ~UsbKeyboardServer();
    UsbKeyboardServer(const UsbKeyboardServer&) = delete;
    UsbKeyboardServer& operator=(const UsbKeyboardServer&) = delete;

    // Attaches setup.keyboard (plugged on the bus) to vhci-hcd at full speed.
    bool Attach(std::string* why = nullptr);
    // The same on a connected stream socket whose other end plays the kernel.
    bool AttachSocket(platform::linuxhid::UniqueFd fd, std::string* why = nullptr);
    // Leaves the kernel (no-op when not attached). Keys still held are not
    // released on the wire: a pulled cable sends nothing more.
    void Detach();

    Status GetStatus() const;

private:
    bool Start(platform::linuxhid::UniqueFd fd, int port, std::string* why);
    void DetachLocked();
    void OnKey(uint16_t page, uint16_t usage, bool down);

    platform::sim::SimSetup& setup_;
    platform::sim::SimKeySource& keys_;
    const Options options_;
    int keySink_ = 0;
    std::unique_ptr<platform::sim::SimTraceLog> log_;
    std::unique_ptr<platform::sim::SimTraceLog> trace_;

    mutable std::mutex mutex_;  // guards the members below (not the device's state)
    std::shared_ptr<UsbKeyboardDevice> device_;
    std::unique_ptr<UsbIpLink> link_;
    int port_ = -1;
    // Counters of the last attachment, kept for the state after a detach.
    UsbKeyboardDevice::Counters last_;
};

}  // namespace kbusb
