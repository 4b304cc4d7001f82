#include "vm/usbdev/UsbKeyboardServer.h"

#include <sys/socket.h>

#include "vm/usbdev/VhciPort.h"

namespace kbusb {

using platform::linuxhid::UniqueFd;

namespace {

// What vhci copies into every command; (bus << 16) | device by convention.
constexpr uint32_t kDevid = (1u << 16) | 2u;

}  // namespace

UsbKeyboardServer::UsbKeyboardServer(platform::sim::SimSetup& setup, platform::sim::SimKeySource& keys, Options options)
    : setup_(setup), keys_(keys), options_(std::move(options)) {
    if (!options_.logPath.empty()) log_ = std::make_unique<platform::sim::SimTraceLog>(options_.logPath);
    if (!options_.tracePath.empty()) trace_ = std::make_unique<platform::sim::SimTraceLog>(options_.tracePath);
    keySink_ = keys_.Attach([this](uint16_t page, uint16_t usage, bool down) { OnKey(page, usage, down); });
}

UsbKeyboardServer::~UsbKeyboardServer() {
    keys_.Detach(keySink_);
    Detach();
}

bool UsbKeyboardServer::Attach(std::string* why) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        if (why) *why = "socketpair failed";
        return false;
    }
    UniqueFd ours(pair[0]);
    UniqueFd theirs(pair[1]);
    {
        std::lock_guard lock(mutex_);
        if (device_) {
            if (why) *why = "already attached";
            return false;
        }
    }
    // The device must answer from the first command on, so it runs before
    // the kernel learns of the socket.
    if (!Start(std::move(ours), -1, why)) return false;
    int port = -1;
    // The kernel keeps its own reference to its end; ours is closed below.
    if (!VhciPort(options_.vhciFolder).Attach(theirs.Get(), kDevid, kSpeedFull, &port, why)) {
        Detach();
        return false;
    }
    std::lock_guard lock(mutex_);
    port_ = port;
    return true;
}

bool UsbKeyboardServer::AttachSocket(UniqueFd fd, std::string* why) {
    {
        std::lock_guard lock(mutex_);
        if (device_) {
            if (why) *why = "already attached";
            return false;
        }
    }
    return Start(std::move(fd), -1, why);
}

bool UsbKeyboardServer::Start(UniqueFd fd, int port, std::string* why) {
    auto keyboard = setup_.keyboard;
    if (!keyboard || !setup_.bus || !setup_.bus->IsPlugged(keyboard.get())) {
        if (why) *why = "no keyboard is plugged";
        return false;
    }
    std::lock_guard lock(mutex_);
    // The link is made after the device and needs it for sending; the device
    // reaches the link through this holder.
    auto holder = std::make_shared<UsbIpLink*>(nullptr);
    auto holderMutex = std::make_shared<std::mutex>();
    platform::sim::SimTraceLog* trace = trace_.get();
    auto device = std::make_shared<UsbKeyboardDevice>(
        *setup_.bus, keyboard,
        [holder, holderMutex](const std::vector<uint8_t>& pdu) {
            std::lock_guard l(*holderMutex);
            return *holder && (*holder)->Send(pdu);
        },
        log_.get(),
        trace ? UsbKeyboardDevice::Tracer([trace](const std::string& line) { trace->Line(line); })
              : UsbKeyboardDevice::Tracer());
    if (!device->Open()) {
        if (why) *why = "the keyboard's interfaces cannot be opened";
        return false;
    }
    std::weak_ptr<UsbKeyboardDevice> weak = device;
    auto link = std::make_unique<UsbIpLink>(
        std::move(fd),
        [weak](const Command& c, const std::vector<uint8_t>& data) {
            if (auto d = weak.lock()) d->Handle(c, data);
        },
        [weak] {
            // The kernel went away (detach, error): nothing more is answered.
            if (auto d = weak.lock()) d->Disconnect();
        });
    {
        std::lock_guard l(*holderMutex);
        *holder = link.get();
    }
    device_ = std::move(device);
    link_ = std::move(link);
    port_ = port;
    return true;
}

void UsbKeyboardServer::Detach() {
    std::lock_guard lock(mutex_);
    DetachLocked();
}

void UsbKeyboardServer::DetachLocked() {
    if (!device_) return;
    if (port_ >= 0) VhciPort(options_.vhciFolder).Detach(port_);
    device_->Disconnect();
    link_->Stop();
    last_ = device_->Count();
    link_.reset();  // after Stop: the sender's holder never sees a dead link
    device_.reset();
    port_ = -1;
}

void UsbKeyboardServer::OnKey(uint16_t page, uint16_t usage, bool down) {
    std::shared_ptr<UsbKeyboardDevice> device;
    {
        std::lock_guard lock(mutex_);
        device = device_;
    }
    if (device) device->Key(page, usage, down);
}

UsbKeyboardServer::Status UsbKeyboardServer::GetStatus() const {
    std::lock_guard lock(mutex_);
    Status s;
    s.attached = device_ && link_ && link_->Open();
    s.port = port_;
    s.counters = device_ ? device_->Count() : last_;
    return s;
}

}  // namespace kbusb
