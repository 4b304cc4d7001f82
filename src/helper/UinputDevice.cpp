/*
 * Builds uinput devices through libevdev. The virtual devices start from a blank description that
 * gets a name, ids and the codes wanted; CopyOf starts from the grabbed node's own description, so
 * the copy has every code the node has. Create makes the device with a non-blocking uinput
 * descriptor, and WriteFrame sends a batch of events in one write.
 */
#include "helper/UinputDevice.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <string>

#include "helper/VirtualKeyboard.h"
#include "platform/linux/LinuxKeyCodes.h"

namespace kbhelper {
namespace {

// Owns a blank libevdev description for one factory call; dev is null when libevdev cannot
// allocate one, and each caller checks for that before using it.
struct Description {
    libevdev* dev = libevdev_new();
    ~Description() { libevdev_free(dev); }
};

void Name(libevdev* dev, const char* name) {
    libevdev_set_name(dev, name);
    libevdev_set_id_bustype(dev, BUS_VIRTUAL);
    libevdev_set_id_vendor(dev, 0xDEED);
    libevdev_set_id_product(dev, 0xFEED);
}

}  // namespace

// Because Create opens in managed mode, destroying the uinput device also closes the descriptor
// that libevdev opened on /dev/uinput.
UinputDevice::~UinputDevice() { libevdev_uinput_destroy(device_); }

std::unique_ptr<UinputDevice> UinputDevice::Create(const libevdev* description) {
    libevdev_uinput* device = nullptr;
    if (libevdev_uinput_create_from_device(description, LIBEVDEV_UINPUT_OPEN_MANAGED, &device) != 0) return nullptr;
    // LED writes are read back between keys, never waited for.
    const int fd = libevdev_uinput_get_fd(device);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<UinputDevice>(new UinputDevice(device));
}

std::unique_ptr<UinputDevice> UinputDevice::CopyOf(libevdev* node) {
    const char* name = libevdev_get_name(node);
    const std::string own = name ? name : "";
    // The node's description carries the suffix only while Create copies it, and gets its own name
    // back at once, so the grabbed node keeps its name. A node with no name gives a copy named "
    // (kbconf)".
    libevdev_set_name(node, (own + " (kbconf)").c_str());
    auto copy = Create(node);
    libevdev_set_name(node, own.c_str());
    if (!copy) return nullptr;
    // uinput has no call for the repeat settings; written as events they set
    // them, as EVIOCSREP does on an event node.
    int delay = 0, period = 0;
    // Repeat settings are copied only from a node that has EV_REP and whose values can be read.
    // The closing report makes both values take effect together.
    if (libevdev_has_event_type(node, EV_REP) && libevdev_get_repeat(node, &delay, &period) == 0) {
        copy->Write(EV_REP, REP_DELAY, delay);
        copy->Write(EV_REP, REP_PERIOD, period);
        copy->Write(EV_SYN, SYN_REPORT, 0);
    }
    return copy;
}

int UinputDevice::FeedbackFd() const { return libevdev_uinput_get_fd(device_); }

std::string UinputDevice::DevNode() const {
    const char* node = libevdev_uinput_get_devnode(device_);
    return node ? node : "";
}

std::unique_ptr<UinputDevice> UinputDevice::VirtualKeys() {
    Description d;
    if (!d.dev) return nullptr;
    Name(d.dev, "kbconf virtual keyboard");
    // Each usage below 0x300 on each of the three pages is tried, and only those that
    // HidToInputCode maps to an input code are enabled as keys.
    for (uint16_t page : {uint16_t{0x07}, uint16_t{0x0C}, uint16_t{0x01}})
        for (uint32_t usage = 0; usage < 0x300; ++usage) {
            uint16_t code = 0;
            if (platform::linuxfk::HidToInputCode(page, static_cast<uint16_t>(usage), &code))
                libevdev_enable_event_code(d.dev, EV_KEY, code, nullptr);
        }
    // Held keys repeat as those of any keyboard do.
    libevdev_enable_event_type(d.dev, EV_REP);
    return Create(d.dev);
}

std::unique_ptr<UinputDevice> UinputDevice::VirtualPointer() {
    Description d;
    if (!d.dev) return nullptr;
    Name(d.dev, "kbconf virtual pointer");
    for (uint16_t b : VirtualKeyboard::kButtons) libevdev_enable_event_code(d.dev, EV_KEY, b, nullptr);
    for (uint16_t r : {REL_X, REL_Y, REL_WHEEL}) libevdev_enable_event_code(d.dev, EV_REL, r, nullptr);
    return Create(d.dev);
}

bool UinputDevice::WriteFrame(const input_event* events, size_t count) {
    // uinput takes any number of events per write and stamps them itself.
    const size_t size = count * sizeof(input_event);
    // True only when all count events go out in one write; a short write or an error, including
    // EAGAIN on the non-blocking descriptor, gives false.
    return ::write(libevdev_uinput_get_fd(device_), events, size) == static_cast<ssize_t>(size);
}

}  // namespace kbhelper
