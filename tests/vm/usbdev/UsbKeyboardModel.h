#pragma once
// The two keyboards as the USB host sees them: device, configuration, string
// and HID report descriptors, and which collection of the emulated firmware
// each USB interface and report id stands for.
//
//   0x7080: interface 0 boot keyboard (EP1 IN); interface 1 with report ids
//           1..7 = collections 01..07 (EP2 IN, EP3 OUT), 7 the configuration
//           collection with 8-byte output and feature reports.
//   0x7FFF: interface 0 boot keyboard (EP1 IN); interface 1 with report ids
//           1, 2 = collections 01, 02 (EP2 IN); interface 2 without report ids,
//           64-byte input and output reports (EP3 IN, EP4 OUT).
//
// Report lengths are those SimKeyboard gives its interfaces (there the lengths
// count a report-id byte also where the interface has no ids).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/SimKeyboard.h"

namespace kbusb {

using Bytes = std::vector<uint8_t>;

// One top-level collection of a USB interface.
struct UsbCollection {
    uint8_t reportId = 0;     // 0: the interface has no report ids
    size_t simInterface = 0;  // index into SimKeyboard::Interfaces()
};

struct UsbHidInterface {
    uint8_t number = 0;
    uint8_t subclass = 0;     // 1 = boot
    uint8_t protocol = 0;     // 1 = keyboard
    uint8_t inEndpoint = 0;   // endpoint number (without the IN bit)
    uint8_t outEndpoint = 0;  // 0: none
    uint16_t maxPacket = 64;
    Bytes reportDescriptor;
    std::vector<UsbCollection> collections;

    const UsbCollection* FindReport(uint8_t reportId) const;
};

struct UsbKeyboardModel {
    platform::sim::SimKeyboardModel model = platform::sim::SimKeyboardModel::k7080;
    Bytes device;         // 18 bytes
    Bytes configuration;  // the whole bundle, wTotalLength bytes
    std::vector<UsbHidInterface> interfaces;
    std::vector<std::string> strings;  // index 1.. (index 0 is the language list)

    static constexpr uint8_t kConfigurationValue = 1;
    static constexpr uint16_t kLanguage = 0x0409;

    const UsbHidInterface* FindInterface(uint16_t number) const;
    // The interface with this endpoint as IN (in true) or OUT endpoint.
    const UsbHidInterface* FindEndpoint(uint32_t ep, bool in) const;
    // The 9-byte HID descriptor of an interface, as placed in the bundle.
    static Bytes HidDescriptor(const UsbHidInterface& i);
    // String descriptor `index` (0: the language list); empty when there is none.
    Bytes StringDescriptor(uint8_t index) const;
};

// bcdDevice is the release number the firmware gives as its HID attributes.
UsbKeyboardModel MakeUsbKeyboardModel(platform::sim::SimKeyboardModel model, uint16_t bcdDevice);

}  // namespace kbusb
