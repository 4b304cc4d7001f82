/*
 * Emulates the keyboard as a USB/IP device. Handle takes each command under the device mutex and
 * routes it: unlinks go to Unlink, endpoint 0 goes to Control for standard, descriptor and HID
 * class requests, and other endpoints go to the interrupt IN or OUT handlers. Every answer leaves
 * through Send, which stays silent once Disconnect clears connected_. Feature and output reports
 * go to the firmware handles that Open creates, indexed by each collection's simInterface. Key
 * turns key changes into whole-state reports via keys_, and Deliver either completes a held IN
 * submit or queues the report.
 */
#include "vm/usbdev/UsbKeyboardDevice.h"

#include <cstdio>

#include "platform/sim/SimReport.h"

namespace kbusb {
namespace {

using platform::sim::SimReport;

// Standard requests.
constexpr uint8_t kGetStatus = 0x00;
constexpr uint8_t kClearFeature = 0x01;
constexpr uint8_t kSetFeature = 0x03;
constexpr uint8_t kSetAddress = 0x05;
constexpr uint8_t kGetDescriptor = 0x06;
constexpr uint8_t kGetConfiguration = 0x08;
constexpr uint8_t kSetConfiguration = 0x09;
constexpr uint8_t kGetInterface = 0x0A;
constexpr uint8_t kSetInterface = 0x0B;
// HID class requests.
constexpr uint8_t kGetReport = 0x01;
constexpr uint8_t kGetIdle = 0x02;
constexpr uint8_t kGetProtocol = 0x03;
constexpr uint8_t kSetReport = 0x09;
constexpr uint8_t kSetIdle = 0x0A;
constexpr uint8_t kSetProtocol = 0x0B;
// Report types on the wire.
constexpr uint8_t kInputReport = 1;
constexpr uint8_t kOutputReport = 2;
constexpr uint8_t kFeatureReport = 3;
// Features.
constexpr uint16_t kEndpointHalt = 0;
constexpr uint16_t kDeviceRemoteWakeup = 1;

// Copies the raw range into a vector so the SimReport formatter can be reused for pointer and
// length pairs.
std::string Hex(const uint8_t* p, size_t n) { return SimReport::Hex(std::vector<uint8_t>(p, p + n)); }

}  // namespace

// model_ is built from keyboard_, so keyboard_ must stay declared before model_ for it to be valid
// when model_ is initialized.
UsbKeyboardDevice::UsbKeyboardDevice(platform::sim::SimHidBus& bus,
                                     std::shared_ptr<platform::sim::SimKeyboard> keyboard, Sender send,
                                     platform::sim::SimTraceLog* log, Tracer trace)
    : bus_(bus),
      keyboard_(std::move(keyboard)),
      model_(MakeUsbKeyboardModel(keyboard_->Model(), keyboard_->Attributes().versionNumber)),
      send_(std::move(send)),
      log_(log),
      trace_(std::move(trace)) {
    // operator[] inserts a default Endpoint for each interface, so in_ has an entry per interface
    // before any submit arrives.
    for (const auto& i : model_.interfaces) in_[i.number];
}

UsbKeyboardDevice::~UsbKeyboardDevice() = default;

bool UsbKeyboardDevice::Open() {
    std::lock_guard lock(mutex_);
    // Paths and handles keep the bus's order; a collection's simInterface is the position of its
    // path here.
    const auto paths = bus_.PathsOf(keyboard_.get());
    if (paths.empty()) return false;
    simInterfaces_ = keyboard_->Interfaces();
    // Reopening replaces every earlier handle; the error code from each open is not looked at.
    firmware_.clear();
    for (const auto& path : paths) {
        uint32_t error = 0;
        firmware_.push_back(bus_.Open(path, platform::kAccessRead | platform::kAccessWrite,
                                      platform::kShareRead | platform::kShareWrite, false, &error));
    }
    return true;
}

platform::HidHandle* UsbKeyboardDevice::Firmware(const UsbCollection& c) {
    // Before Open, or for an index past the opened paths, this is null, and control requests for
    // feature and output reports then stall.
    return c.simInterface < firmware_.size() ? firmware_[c.simInterface].get() : nullptr;
}

// Any kind other than 0 or 1 reads the feature length; 0 is returned when the interface has no
// caps, which GetReport treats as a stall.
uint16_t UsbKeyboardDevice::FirmwareLength(const UsbCollection& c, int kind) const {
    if (c.simInterface >= simInterfaces_.size()) return 0;
    const auto& caps = simInterfaces_[c.simInterface].caps;
    return kind == 0 ? caps.inputReportLength : kind == 1 ? caps.outputReportLength : caps.featureReportLength;
}

UsbKeyboardDevice::Counters UsbKeyboardDevice::Count() const {
    std::lock_guard lock(mutex_);
    return counters_;
}

size_t UsbKeyboardDevice::PendingIn() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    // Counts held submits only, not reports waiting in queued.
    for (const auto& [number, ep] : in_) n += ep.pending.size();
    return n;
}

void UsbKeyboardDevice::Send(const std::vector<uint8_t>& pdu) {
    // The sender's bool result is ignored, so a failed send is not retried.
    if (connected_ && send_) send_(pdu);
}

void UsbKeyboardDevice::Trace(const std::string& line) {
    if (trace_) trace_(line);
}

void UsbKeyboardDevice::Disconnect() {
    std::lock_guard lock(mutex_);
    // Only the member initializer sets connected_ true. After this, Key stops delivering and Send
    // drops every later reply.
    connected_ = false;
    for (auto& [number, ep] : in_) {
        ep.pending.clear();
        ep.queued.clear();
    }
}

void UsbKeyboardDevice::Handle(const Command& c, const std::vector<uint8_t>& data) {
    std::lock_guard lock(mutex_);
    // Unlinks are counted apart from submits, and every other command counts as a submit even when
    // it stalls.
    if (c.command == kCmdUnlink) {
        ++counters_.unlinks;
        Unlink(c);
        return;
    }
    ++counters_.submits;
    // Endpoint 0 always goes to Control whatever the direction bit says.
    if (c.ep == 0)
        Control(c, data);
    else if (c.direction == kDirIn)
        InterruptIn(c);
    else
        InterruptOut(c, data);
}

// ---------------------------------------------------------------------------
// Control pipe

void UsbKeyboardDevice::Control(const Command& c, const std::vector<uint8_t>& data) {
    const SetupPacket s = SetupPacket::FromBytes(c.setup.data());
    Reply r;
    // Type 0 is standard. Type 1 is class and is answered only for recipient 1 (an interface).
    // Class requests to the device or an endpoint, and all vendor requests, stall.
    if (s.Type() == 0)
        r = Standard(s);
    else if (s.Type() == 1 && s.Recipient() == 1)
        r = Class(s, data);
    else
        r.status = kStatusStall;
    if (r.status != 0) ++counters_.stalls;
    // The reply is cut to wLength. For example, a GET_DESCRIPTOR for the configuration with
    // wLength 9 gets only its first 9 bytes.
    if (s.DeviceToHost() && r.data.size() > s.length) r.data.resize(s.length);
    char head[96];
    std::snprintf(head, sizeof head, "submit seq=%u ep=0 setup=", c.seqnum);
    Trace(head + Hex(c.setup.data(), 8) + (data.empty() ? "" : " data=" + Hex(data.data(), data.size())) +
          " -> status=" + std::to_string(r.status) +
          (s.DeviceToHost() ? " reply=" + Hex(r.data.data(), r.data.size()) : ""));
    // A stalled request is still answered, with its status; for OUT data the length answered is
    // all of it.
    Send(RetSubmit(c, r.status, r.data, static_cast<int32_t>(data.size())));
}

UsbKeyboardDevice::Reply UsbKeyboardDevice::Standard(const SetupPacket& s) {
    Reply r;
    const uint8_t recipient = s.Recipient();
    // Endpoint 0 is valid in both directions. Otherwise both the number and the IN bit must match,
    // so 0x81 finds the boot interface but 0x01 does not.
    auto validEndpoint = [&](uint16_t address) {
        const uint8_t number = address & 0x0F;
        if (number == 0) return true;
        return model_.FindEndpoint(number, (address & 0x80) != 0) != nullptr;
    };
    switch (s.request) {
    case kGetDescriptor:
        return GetDescriptor(s);
    case kGetStatus:
        // Device status carries remote wake-up in bit 1, interface status is always zero, and
        // endpoint status carries the halt in bit 0.
        if (recipient == 0)
            r.data = {static_cast<uint8_t>(remoteWakeup_ ? 0x02 : 0x00), 0};
        else if (recipient == 1 && model_.FindInterface(s.index))
            r.data = {0, 0};
        else if (recipient == 2 && validEndpoint(s.index))
            r.data = {static_cast<uint8_t>(halted_.count(static_cast<uint8_t>(s.index)) ? 1 : 0), 0};
        else
            r.status = kStatusStall;
        return r;
    case kClearFeature:
    case kSetFeature: {
        const bool set = s.request == kSetFeature;
        if (recipient == 0 && s.value == kDeviceRemoteWakeup) {
            remoteWakeup_ = set;
        } else if (recipient == 2 && s.value == kEndpointHalt && validEndpoint(s.index)) {
            const uint8_t address = static_cast<uint8_t>(s.index);
            // Endpoint 0 never enters halted_, so SET_FEATURE on it succeeds with no effect.
            if (set && (address & 0x0F) != 0)
                halted_.insert(address);
            else
                halted_.erase(address);
        } else {
            r.status = kStatusStall;
        }
        return r;
    }
    case kSetAddress:  // vhci answers it itself; harmless if it ever comes
        return r;
    case kGetConfiguration:
        // This is 0 until a SET_CONFIGURATION is accepted.
        r.data = {configuration_};
        return r;
    case kSetConfiguration:
        // Only 0 (unconfigured) or the model's single value is accepted; either one clears all
        // halts.
        if (s.value != 0 && s.value != UsbKeyboardModel::kConfigurationValue) {
            r.status = kStatusStall;
        } else {
            configuration_ = static_cast<uint8_t>(s.value);
            halted_.clear();
        }
        return r;
    case kGetInterface:
        // Only alternate setting 0 exists, and it is answered only once configured.
        if (configuration_ && model_.FindInterface(s.index))
            r.data = {0};
        else
            r.status = kStatusStall;
        return r;
    case kSetInterface:
        if (configuration_ && model_.FindInterface(s.index) && s.value == 0) {
            const UsbHidInterface* i = model_.FindInterface(s.index);
            // When the interface has no OUT endpoint, the second erase targets address 0, which is
            // never in halted_.
            halted_.erase(static_cast<uint8_t>(0x80 | i->inEndpoint));
            halted_.erase(i->outEndpoint);
        } else {
            r.status = kStatusStall;
        }
        return r;
    default:
        r.status = kStatusStall;
        return r;
    }
}

UsbKeyboardDevice::Reply UsbKeyboardDevice::GetDescriptor(const SetupPacket& s) {
    Reply r;
    // wValue holds the descriptor type in its high byte and the index in its low byte.
    const uint8_t type = static_cast<uint8_t>(s.value >> 8);
    const uint8_t index = static_cast<uint8_t>(s.value & 0xFF);
    if (s.Recipient() == 0) {
        if (type == 1 && index == 0)
            r.data = model_.device;
        else if (type == 2 && index == 0)
            r.data = model_.configuration;
        else if (type == 3)
            r.data = model_.StringDescriptor(index);
        // Anything else (device qualifier, BOS, other speed): a full-speed
        // USB 2.0 device without them stalls.
    } else if (s.Recipient() == 1) {
        // For an interface recipient, wIndex is the interface number; 0x21 selects the HID
        // descriptor and 0x22 the report descriptor.
        const UsbHidInterface* i = model_.FindInterface(s.index);
        if (i && type == 0x21)
            r.data = UsbKeyboardModel::HidDescriptor(*i);
        else if (i && type == 0x22)
            r.data = i->reportDescriptor;
    }
    // An empty result marks anything not produced above, including an unknown string index, as a
    // stall.
    if (r.data.empty()) r.status = kStatusStall;
    return r;
}

UsbKeyboardDevice::Reply UsbKeyboardDevice::Class(const SetupPacket& s, const std::vector<uint8_t>& data) {
    Reply r;
    // The interface is the low byte of wIndex.
    const UsbHidInterface* i = model_.FindInterface(s.index & 0xFF);
    if (!i) {
        r.status = kStatusStall;
        return r;
    }
    // For report requests, wValue carries the report type in its high byte and the report id in
    // its low byte.
    const uint8_t type = static_cast<uint8_t>(s.value >> 8);
    const uint8_t id = static_cast<uint8_t>(s.value & 0xFF);
    switch (s.request) {
    case kGetReport:
        return GetReport(*i, type, id);
    case kSetReport:
        if (!SetReport(*i, type, id, data)) r.status = kStatusStall;
        return r;
    case kSetIdle:
        // Reports go out on change only; a repeat rate is kept for GET_IDLE.
        idle_[i->number] = static_cast<uint8_t>(s.value >> 8);
        return r;
    case kGetIdle:
        // operator[] yields 0 for an interface that never got SET_IDLE.
        r.data = {idle_[i->number]};
        return r;
    case kSetProtocol:
        // Only a boot interface has the two protocols; its reports read the
        // same in both.
        if (i->subclass == 1 && s.value <= 1)
            protocol_ = static_cast<uint8_t>(s.value);
        else
            r.status = kStatusStall;
        return r;
    case kGetProtocol:
        if (i->subclass == 1)
            r.data = {protocol_};
        else
            r.status = kStatusStall;
        return r;
    default:
        r.status = kStatusStall;
        return r;
    }
}

UsbKeyboardDevice::Reply UsbKeyboardDevice::GetReport(const UsbHidInterface& i, uint8_t type, uint8_t id) {
    Reply r;
    const UsbCollection* c = i.FindReport(id);
    if (!c) {
        // An id the interface does not have is logged for the firmware and stalled.
        Refused(i, type == kFeatureReport ? "get_feature_refused" : "get_report_refused", {id});
        r.status = kStatusStall;
        return r;
    }
    if (type == kInputReport) {
        if (i.number == 0)
            r.data = keys_.BootReport();
        else if (i.number == 1 && id == KeyReportState::kConsumerReportId)
            r.data = keys_.ConsumerReport();
        else if (i.number == 1 && id == KeyReportState::kSystemReportId)
            r.data = keys_.SystemReport();
        else {
            // Collections that this keyboard never reports on: all zero.
            const uint16_t len = FirmwareLength(*c, 0);
            if (len == 0) {
                r.status = kStatusStall;
                return r;
            }
            // With an id, all len bytes are kept and the id comes first; without one, a byte is
            // dropped, so a length of 65 gives 64 zeros.
            r.data.assign(id ? len : len - 1, 0);
            if (id) r.data[0] = id;
        }
        return r;
    }
    // Output and other report types cannot be read back.
    if (type != kFeatureReport) {
        r.status = kStatusStall;
        return r;
    }
    // The firmware's buffer counts the id byte, also where the interface has
    // no ids (then it is 0 and not sent).
    platform::HidHandle* h = Firmware(*c);
    // At least one byte keeps buffer[0] valid when the length is 0 or unknown.
    std::vector<uint8_t> buffer(std::max<size_t>(FirmwareLength(*c, 2), 1), 0);
    buffer[0] = id;
    if (!h || !h->GetFeature(buffer.data(), buffer.size())) {
        r.status = kStatusStall;
        return r;
    }
    // For example, the 0x7080 configuration collection (id 7, 7 feature bytes, length 8) returns
    // all 8 bytes with the id first. Without ids, the leading 0 is stripped.
    r.data.assign(buffer.begin() + (id ? 0 : 1), buffer.end());
    return r;
}

bool UsbKeyboardDevice::SetReport(const UsbHidInterface& i, uint8_t type, uint8_t id,
                                  const std::vector<uint8_t>& data) {
    const UsbCollection* c = i.FindReport(id);
    // c may be null here; Output logs that case as a refusal.
    if (type == kOutputReport) return Output(i, c, data);
    if (type != kFeatureReport) return false;
    std::vector<uint8_t> report = data;
    // A leading 0 gives the firmware the id byte its buffer always expects; the refusal log also
    // shows that byte.
    if (id == 0) report.insert(report.begin(), 0);
    if (!c) {
        Refused(i, "set_feature_refused", report);
        return false;
    }
    platform::HidHandle* h = Firmware(*c);
    return h && h->SetFeature(report.data(), report.size());
}

bool UsbKeyboardDevice::Output(const UsbHidInterface& i, const UsbCollection* c, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> report = data;
    // The 0 is prepended only when the collection has no ids; with ids, the data already starts
    // with the id.
    if (c && c->reportId == 0) report.insert(report.begin(), 0);
    platform::HidHandle* h = c ? Firmware(*c) : nullptr;
    size_t written = 0;
    // A null collection, no handle, an empty report and a failed write are all logged alike. The
    // written count is not checked.
    if (!h || report.empty() || !h->Write(report.data(), report.size(), &written)) {
        Refused(i, "output_refused", report);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Interrupt pipes

void UsbKeyboardDevice::InterruptIn(const Command& c) {
    // An unknown endpoint or a halted one stalls at once instead of being held.
    const UsbHidInterface* i = model_.FindEndpoint(c.ep, true);
    char head[80];
    std::snprintf(head, sizeof head, "submit seq=%u ep=%u in len=%d", c.seqnum, c.ep, c.bufferLength);
    if (!i || halted_.count(static_cast<uint8_t>(0x80 | c.ep))) {
        ++counters_.stalls;
        Trace(std::string(head) + " -> status=" + std::to_string(kStatusStall));
        Send(RetSubmit(c, kStatusStall, {}));
        return;
    }
    Endpoint& ep = in_[i->number];
    // Queued reports go out oldest first, so each submit takes one state change in the order the
    // changes happened.
    if (!ep.queued.empty()) {
        Trace(std::string(head) + " -> report=" + Hex(ep.queued.front().data(), ep.queued.front().size()));
        Send(RetSubmit(c, 0, ep.queued.front()));
        ep.queued.pop_front();
        return;
    }
    Trace(std::string(head) + " -> held");
    // A held submit waits for Deliver or is removed by Unlink.
    ep.pending.push_back(c);
}

void UsbKeyboardDevice::InterruptOut(const Command& c, const std::vector<uint8_t>& data) {
    const UsbHidInterface* i = model_.FindEndpoint(c.ep, false);
    char head[80];
    std::snprintf(head, sizeof head, "submit seq=%u ep=%u out data=", c.seqnum, c.ep);
    if (!i || halted_.count(static_cast<uint8_t>(c.ep))) {
        ++counters_.stalls;
        Trace(head + Hex(data.data(), data.size()) + " -> status=" + std::to_string(kStatusStall));
        Send(RetSubmit(c, kStatusStall, {}));
        return;
    }
    Trace(head + Hex(data.data(), data.size()));
    // The firmware takes what comes on its OUT endpoint; a report it cannot
    // place is recorded and dropped.
    const bool numbered = !i->collections.empty() && i->collections.front().reportId != 0;
    const UsbCollection* target = numbered ? (data.empty() ? nullptr : i->FindReport(data[0])) : i->FindReport(0);
    Output(*i, target, data);
    // Success and the full length are answered even when Output refused the report.
    Send(RetSubmit(c, 0, {}, static_cast<int32_t>(data.size())));
}

void UsbKeyboardDevice::Unlink(const Command& c) {
    int32_t status = 0;
    // Only held IN submits can be cancelled. The first match is removed and answered as unlinked,
    // and it never gets a RetSubmit. A seqnum not found, for example one already completed, is
    // answered with status 0.
    for (auto& [number, ep] : in_) {
        for (auto it = ep.pending.begin(); it != ep.pending.end(); ++it) {
            if (it->seqnum != c.unlinkSeqnum) continue;
            ep.pending.erase(it);
            status = kStatusUnlinked;
            break;
        }
        if (status) break;
    }
    char line[96];
    std::snprintf(line, sizeof line, "unlink seq=%u target=%u -> status=%d", c.seqnum, c.unlinkSeqnum, status);
    Trace(line);
    Send(RetUnlink(c, status));
}

void UsbKeyboardDevice::Key(uint16_t page, uint16_t usage, bool down) {
    std::lock_guard lock(mutex_);
    // An empty result means the key did not change any report. Reports made while disconnected are
    // neither sent nor queued.
    auto report = keys_.Key(page, usage, down);
    if (report && connected_) Deliver(*report);
}

void UsbKeyboardDevice::Deliver(const InputReport& report) {
    Endpoint& ep = in_[report.interfaceNumber];
    // The oldest held submit of that interface completes with this report.
    if (!ep.pending.empty()) {
        const Command c = ep.pending.front();
        ep.pending.pop_front();
        char head[64];
        std::snprintf(head, sizeof head, "complete seq=%u ep=%u report=", c.seqnum, c.ep);
        Trace(head + Hex(report.bytes.data(), report.bytes.size()));
        Send(RetSubmit(c, 0, report.bytes));
        return;
    }
    ep.queued.push_back(report.bytes);
    // Each report is the whole state, so dropping the oldest keeps the last
    // state right.
    while (ep.queued.size() > kMaxQueued) ep.queued.pop_front();
}

void UsbKeyboardDevice::Refused(const UsbHidInterface& i, const char* kind, const std::vector<uint8_t>& bytes) {
    // Without a log, refusals leave no record.
    if (!log_) return;
    SimReport r;
    r.ms = bus_.NowMs();
    const auto a = keyboard_->Attributes();
    r.vendorId = a.vendorId;
    r.productId = a.productId;
    r.mi = i.number;
    // -1 since no collection index is given; mi carries the USB interface number.
    r.col = -1;
    r.kind = kind;
    r.bytes = bytes;
    log_->Line(r.Format());
}

}  // namespace kbusb
