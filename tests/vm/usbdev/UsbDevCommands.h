#pragma once
// The control language of kbconf-usbdev: the emulator's (SimControlCommands:
// press, release, unplug, plug [7080|7fff], state), with the USB side kept in
// step. unplug leaves the kernel before the keyboard leaves the bus, so the
// keys it held are not released on the wire (a pulled cable sends nothing);
// plug attaches the keyboard then on the bus, the other model's included.
// state adds the USB side to the emulator's fields:
//
//   ... level=7 attached=yes port=0 packets=5 effects=3 sides=1 queries=1
//   resets=0 ignored=0 transfers=57 unlinks=2 stalls=1
//
// packets: reports the firmware received; effects..ignored: the firmware's
// counters; transfers, unlinks, stalls: URBs of this attachment (or the last).

#include <string>
#include <string_view>

#include "platform/sim/SimControl.h"
#include "platform/sim/SimControlCommands.h"
#include "vm/usbdev/UsbKeyboardServer.h"

namespace kbusb {

class UsbDevCommands {
public:
    UsbDevCommands(platform::sim::SimControl& control, UsbKeyboardServer& server)
        : control_(control), server_(server), commands_(control) {}

    // Called on the control socket's thread, one line at a time.
    std::string Run(std::string_view line);

private:
    std::string Plug(std::string_view line, std::string_view model);

    platform::sim::SimControl& control_;
    UsbKeyboardServer& server_;
    platform::sim::SimControlCommands commands_;
};

}  // namespace kbusb
