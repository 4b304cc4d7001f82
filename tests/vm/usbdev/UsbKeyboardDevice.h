#pragma once
// One attachment of an emulated keyboard as a USB device: answers the
// kernel's URBs (standard and HID class requests on the control pipe,
// interrupt OUT and IN) and hands every report to the firmware model through
// the emulated bus, so the bus records and logs it exactly as the emulator
// does for the same report.
//
// Interrupt IN submits are held until a key changes the state of their
// interface (USB/IP has no NAK); reports made while no submit waits are kept
// in order, the newest kMaxQueued, each being a whole state. Every unlink is
// answered, and a cancelled submit never is.
//
// Thread-safe: the connection's reader calls Handle, the control side Key;
// the sender is called with the device's lock held, so PDUs leave in the
// order their causes happened.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/HidBackend.h"
#include "platform/sim/SimHidBus.h"
#include "platform/sim/SimKeyboard.h"
#include "platform/sim/SimTraceLog.h"
#include "vm/usbdev/KeyReportState.h"
#include "vm/usbdev/UsbIpProtocol.h"
#include "vm/usbdev/UsbKeyboardModel.h"

namespace kbusb {

class UsbKeyboardDevice {
public:
    static constexpr size_t kMaxQueued = 256;

    using Sender = std::function<bool(const std::vector<uint8_t>& pdu)>;
    using Tracer = std::function<void(const std::string& line)>;

    struct Counters {
        uint64_t submits = 0;
        uint64_t unlinks = 0;
        uint64_t stalls = 0;
    };

    // `log` receives the lines of reports the firmware never saw (an unknown
    // report id); may be null, and so may `trace` (one line per PDU).
    UsbKeyboardDevice(platform::sim::SimHidBus& bus, std::shared_ptr<platform::sim::SimKeyboard> keyboard, Sender send,
                      platform::sim::SimTraceLog* log = nullptr, Tracer trace = nullptr);
    ~UsbKeyboardDevice();
    UsbKeyboardDevice(const UsbKeyboardDevice&) = delete;
    UsbKeyboardDevice& operator=(const UsbKeyboardDevice&) = delete;

    // Opens the firmware's interfaces on the bus; false when the keyboard is
    // not plugged there.
    bool Open();

    // A command as read from the connection, with its OUT data.
    void Handle(const Command& command, const std::vector<uint8_t>& data);
    // A key of the keyboard went down or up.
    void Key(uint16_t page, uint16_t usage, bool down);
    // The connection is gone: held submits are dropped unanswered, reports
    // are no longer queued.
    void Disconnect();

    const UsbKeyboardModel& Model() const { return model_; }
    Counters Count() const;
    size_t PendingIn() const;

private:
    struct Reply {
        int32_t status = 0;
        std::vector<uint8_t> data;  // IN data
    };
    struct Endpoint {
        std::deque<Command> pending;
        std::deque<std::vector<uint8_t>> queued;
    };

    void Control(const Command& c, const std::vector<uint8_t>& data);
    Reply Standard(const SetupPacket& s);
    Reply Class(const SetupPacket& s, const std::vector<uint8_t>& data);
    Reply GetDescriptor(const SetupPacket& s);
    Reply GetReport(const UsbHidInterface& i, uint8_t type, uint8_t id);
    bool SetReport(const UsbHidInterface& i, uint8_t type, uint8_t id, const std::vector<uint8_t>& data);
    // An output report for the interface: data starts with the report id
    // where the interface has ids.
    bool Output(const UsbHidInterface& i, const UsbCollection* c, const std::vector<uint8_t>& data);
    void InterruptIn(const Command& c);
    void InterruptOut(const Command& c, const std::vector<uint8_t>& data);
    void Unlink(const Command& c);
    void Deliver(const InputReport& report);
    void Refused(const UsbHidInterface& i, const char* kind, const std::vector<uint8_t>& bytes);
    void Send(const std::vector<uint8_t>& pdu);
    void Trace(const std::string& line);
    platform::HidHandle* Firmware(const UsbCollection& c);
    uint16_t FirmwareLength(const UsbCollection& c, int kind) const;  // 0 input, 1 output, 2 feature

    platform::sim::SimHidBus& bus_;
    std::shared_ptr<platform::sim::SimKeyboard> keyboard_;
    const UsbKeyboardModel model_;
    Sender send_;
    platform::sim::SimTraceLog* log_;
    Tracer trace_;

    mutable std::mutex mutex_;
    bool connected_ = true;
    std::vector<std::unique_ptr<platform::HidHandle>> firmware_;  // by sim interface
    std::vector<platform::sim::SimInterface> simInterfaces_;
    std::map<uint8_t, Endpoint> in_;  // by interface number
    KeyReportState keys_;
    uint8_t configuration_ = 0;
    bool remoteWakeup_ = false;
    uint8_t protocol_ = 1;  // boot interface: report protocol after reset
    std::map<uint8_t, uint8_t> idle_;
    std::set<uint8_t> halted_;  // endpoint addresses (0x80 = IN)
    Counters counters_;
};

}  // namespace kbusb
