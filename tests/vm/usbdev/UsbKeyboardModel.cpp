/*
 * Builds what the host sees of the two keyboard models. MakeUsbKeyboardModel picks the interfaces,
 * endpoints, report descriptors and the link from each report id to a simulated interface, then
 * derives the device descriptor and configuration bundle from that list, so the bundle matches the
 * interfaces vector. Report descriptors are joined from fixed byte sequences in which only report
 * ids, vendor page and usage, and report counts vary. The lookup helpers scan linearly and return
 * the first match or null; the device uses them to route every request.
 */
#include "vm/usbdev/UsbKeyboardModel.h"

namespace kbusb {
namespace {

using platform::sim::SimKeyboardModel;

// Vendor id placed in the device descriptor for both models.
constexpr uint16_t kVendor = 0x1A2C;

void Append(Bytes& b, std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); }

// Low byte first, as every multi-byte descriptor field is laid out; bits above 16 are dropped.
uint8_t Lo(unsigned v) { return static_cast<uint8_t>(v & 0xFF); }
uint8_t Hi(unsigned v) { return static_cast<uint8_t>((v >> 8) & 0xFF); }

// 8 input bytes (modifiers, reserved, six key slots) and the 1-byte LED output
// report, the layout the boot protocol fixes, so boot and report protocol
// read the same.
Bytes BootKeyboard() {
    return {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,                    // Generic Desktop, Keyboard, Application
            0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25,  // modifiers E0..E7
            0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,              //   8 x 1 bit, Data Var Abs
            0x95, 0x01, 0x75, 0x08, 0x81, 0x01,                    // reserved byte
            0x95, 0x05, 0x75, 0x01, 0x05, 0x08, 0x19, 0x01, 0x29,  // LEDs 1..5
            0x05, 0x91, 0x02,                                      //   output
            0x95, 0x01, 0x75, 0x03, 0x91, 0x01,                    // LED padding
            0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x26, 0xFF, 0x00,  // six key slots
            0x05, 0x07, 0x19, 0x00, 0x2A, 0xFF, 0x00, 0x81, 0x00,  //   usages 00..FF, Data Array
            0xC0};
}

// The report id is the only byte that varies.
Bytes ConsumerControl(uint8_t id) {
    // One 16-bit usage at a time: 3 bytes with the id.
    return {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, id,   0x15, 0x00, 0x26, 0xFF, 0x03,
            0x19, 0x00, 0x2A, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0};
}

Bytes SystemControl(uint8_t id) {
    // One 8-bit usage of the Generic Desktop page (81 power down, 82 sleep, 83 wake up).
    return {0x05, 0x01, 0x09, 0x80, 0xA1, 0x01, 0x85, id,   0x15, 0x00, 0x26, 0xB7,
            0x00, 0x19, 0x00, 0x29, 0xB7, 0x75, 0x08, 0x95, 0x01, 0x81, 0x00, 0xC0};
}

Bytes RolloverKeyboard(uint8_t id) {
    // Modifiers, then one bit per usage 00..77: 16 bytes with no key limit.
    return {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, id,   0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25,
            0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x19, 0x00, 0x29, 0x77, 0x95, 0x78, 0x81, 0x02, 0xC0};
}

// A vendor collection of bytes; id 0 leaves the id out.
Bytes Vendor(uint16_t page, uint8_t usage, uint8_t id, uint8_t in, uint8_t out, uint8_t feature) {
    Bytes b = {0x06, Lo(page), Hi(page), 0x09, usage, 0xA1, 0x01};
    if (id) Append(b, {0x85, id});
    Append(b, {0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08});
    if (in) Append(b, {0x95, in, 0x09, usage, 0x81, 0x02});
    if (out) Append(b, {0x95, out, 0x09, usage, 0x91, 0x02});
    if (feature) Append(b, {0x95, feature, 0x09, usage, 0xB1, 0x02});
    b.push_back(0xC0);
    return b;
}

// Concatenates in order, so an interface's descriptor holds several top-level collections back to
// back.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Configuration(const std::vector<UsbHidInterface>& interfaces) {
    // Bytes 2 and 3 hold the total length and are filled in only after everything is appended.
    Bytes b = {9,    2, 0, 0, static_cast<uint8_t>(interfaces.size()), UsbKeyboardModel::kConfigurationValue, 0,
               0xA0,  // bus powered, remote wake-up
               50};   // 100 mA
    for (const auto& i : interfaces) {
        // The endpoint count includes the OUT endpoint only when the interface has one.
        const uint8_t endpoints = i.outEndpoint ? 2 : 1;
        Append(b, {9, 4, i.number, 0, endpoints, 3, i.subclass, i.protocol, 0});
        const Bytes hid = UsbKeyboardModel::HidDescriptor(i);
        b.insert(b.end(), hid.begin(), hid.end());
        // Interrupt endpoints polled every millisecond.
        Append(b, {7, 5, static_cast<uint8_t>(0x80 | i.inEndpoint), 3, Lo(i.maxPacket), Hi(i.maxPacket), 1});
        if (i.outEndpoint) Append(b, {7, 5, i.outEndpoint, 3, Lo(i.maxPacket), Hi(i.maxPacket), 1});
    }
    // The total is split low byte first, so a 300-byte bundle gives b[2] 0x2C and b[3] 0x01.
    b[2] = Lo(static_cast<unsigned>(b.size()));
    b[3] = Hi(static_cast<unsigned>(b.size()));
    return b;
}

}  // namespace

// Id 0 matches only collections of an interface without ids.
const UsbCollection* UsbHidInterface::FindReport(uint8_t reportId) const {
    for (const auto& c : collections)
        if (c.reportId == reportId) return &c;
    return nullptr;
}

const UsbHidInterface* UsbKeyboardModel::FindInterface(uint16_t number) const {
    for (const auto& i : interfaces)
        if (i.number == number) return &i;
    return nullptr;
}

const UsbHidInterface* UsbKeyboardModel::FindEndpoint(uint32_t ep, bool in) const {
    // Endpoint 0 never matches, so an interface without an OUT endpoint (outEndpoint 0) is never
    // found for it.
    if (ep == 0) return nullptr;
    for (const auto& i : interfaces)
        if ((in ? i.inEndpoint : i.outEndpoint) == ep) return &i;
    return nullptr;
}

Bytes UsbKeyboardModel::HidDescriptor(const UsbHidInterface& i) {
    const unsigned len = static_cast<unsigned>(i.reportDescriptor.size());
    // Only the last two bytes vary: the report descriptor's length, low byte first.
    return {9, 0x21, 0x11, 0x01, 0, 1, 0x22, Lo(len), Hi(len)};
}

Bytes UsbKeyboardModel::StringDescriptor(uint8_t index) const {
    if (index == 0) return {4, 3, Lo(kLanguage), Hi(kLanguage)};
    // Index n reads strings[n - 1]; an index past the list gives an empty result, which the device
    // answers with a stall.
    if (index > strings.size()) return {};
    const std::string& text = strings[index - 1];  // ASCII
    // The length byte is 2 plus 2 per character, so "kbconf" gives 14. Each ASCII character
    // becomes a character with a zero high byte.
    Bytes b = {static_cast<uint8_t>(2 + 2 * text.size()), 3};
    for (char c : text) Append(b, {static_cast<uint8_t>(c), 0});
    return b;
}

UsbKeyboardModel MakeUsbKeyboardModel(SimKeyboardModel model, uint16_t bcdDevice) {
    UsbKeyboardModel m;
    m.model = model;
    const bool is7080 = model == SimKeyboardModel::k7080;
    const uint16_t product = is7080 ? 0x7080 : 0x7FFF;

    UsbHidInterface boot;
    boot.number = 0;
    boot.subclass = 1;
    boot.protocol = 1;
    boot.inEndpoint = 1;
    boot.maxPacket = 8;
    boot.reportDescriptor = BootKeyboard();
    // The boot interface has no ids and uses simulated interface 0.
    boot.collections = {{0, 0}};
    m.interfaces.push_back(boot);

    UsbHidInterface extra;
    extra.number = 1;
    extra.inEndpoint = 2;
    if (is7080) {
        extra.outEndpoint = 3;
        extra.reportDescriptor = Join({ConsumerControl(1), SystemControl(2), RolloverKeyboard(3),
                                       Vendor(0xFF31, 0x01, 4, 32, 0, 0), Vendor(0xFF31, 0x02, 5, 32, 0, 0),
                                       Vendor(0xFF31, 0x03, 6, 8, 0, 0), Vendor(0xFF32, 0x01, 7, 0, 7, 7)});
        // Ids 1..7 map one to one onto simulated interfaces 1..7. maxPacket keeps its default of
        // 64 for both endpoints.
        for (uint8_t id = 1; id <= 7; ++id) extra.collections.push_back({id, id});
        m.interfaces.push_back(extra);
    } else {
        extra.maxPacket = 8;
        extra.reportDescriptor = Join({ConsumerControl(1), SystemControl(2)});
        // The 0x7FFF keyboard splits its reports: ids 1 and 2 on interface 1 with 8-byte packets,
        // and the id-less configuration collection on interface 2 at simulated interface 3.
        extra.collections = {{1, 1}, {2, 2}};
        m.interfaces.push_back(extra);
        UsbHidInterface config;
        config.number = 2;
        config.inEndpoint = 3;
        config.outEndpoint = 4;
        config.reportDescriptor = Vendor(0xFF33, 0x01, 0, 64, 64, 0);
        config.collections = {{0, 3}};
        m.interfaces.push_back(config);
    }

    m.strings = {"kbconf", is7080 ? "Gaming Keyboard 7080" : "Gaming Keyboard 7FFF",
                 is7080 ? "KB7080-0001" : "KB7FFF-0001"};
    // The three string indexes near the end point into strings in order.
    m.device = {18,
                1,
                0x00,
                0x02,  // USB 2.0
                0,
                0,
                0,
                64,  // class per interface, ep0 64 bytes
                Lo(kVendor),
                Hi(kVendor),
                Lo(product),
                Hi(product),
                Lo(bcdDevice),
                Hi(bcdDevice),
                1,
                2,
                3,
                1};  // strings, one configuration
    // Built after every interface is added, so the bundle covers all of them.
    m.configuration = Configuration(m.interfaces);
    return m;
}

}  // namespace kbusb
