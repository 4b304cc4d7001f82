// kbconf-helper: the small privileged key service of kbconf on Linux. Started
// by systemd as root (socket activation, or on its own socket when run by
// hand); see KeyService for what it does and for whom.

#include <fcntl.h>
#include <libudev.h>
#include <signal.h>
#include <sys/stat.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "helper/EventNodes.h"
#include "helper/KeyService.h"
#include "helper/ListenSocket.h"
#include "helper/UinputDevice.h"
#include "platform/linux/HelperProtocol.h"

namespace {

using platform::linuxhid::UniqueFd;
namespace wire = platform::linuxfk::helperwire;

kbhelper::KeyService* g_service = nullptr;

void OnSignal(int) {
    if (g_service) g_service->RequestStop();
}

std::vector<std::string> KeyboardNodes() {
    std::vector<std::string> nodes;
    for (uint16_t product : {uint16_t{0x7080}, uint16_t{0x7FFF}})
        for (auto& n : kbhelper::FindEventNodes(0x1A2C, product)) nodes.push_back(n);
    return nodes;
}

// The seat of the keyboard as logind has it: udev's ID_SEAT of its first event
// node (udev gives a node its parent's), empty for seat0.
std::string KeyboardSeat() {
    const auto nodes = KeyboardNodes();
    struct stat st {};
    if (nodes.empty() || ::stat(nodes.front().c_str(), &st) != 0) return {};
    udev* u = udev_new();
    if (!u) return {};
    std::string seat;
    udev_device* dev = udev_device_new_from_devnum(u, 'c', st.st_rdev);
    for (udev_device* d = dev; d && seat.empty(); d = udev_device_get_parent(d))
        if (const char* s = udev_device_get_property_value(d, "ID_SEAT")) seat = s;
    if (dev) udev_device_unref(dev);
    udev_unref(u);
    return seat;
}

UniqueFd Listen(const std::string& path) {
    if (sd_listen_fds(1) == 1) return UniqueFd(SD_LISTEN_FDS_START);
    return kbhelper::ListenAt(path);
}

}  // namespace

int main(int argc, char** argv) {
    std::string socketPath = wire::kSocketPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--socket" && i + 1 < argc) {
            socketPath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: kbconf-helper [--socket PATH]\n");
            return 2;
        }
    }
    UniqueFd listener = Listen(socketPath);
    if (!listener.Valid()) {
        std::fprintf(stderr, "kbconf-helper: cannot listen on %s\n", socketPath.c_str());
        return 1;
    }
    auto keys = kbhelper::UinputDevice::VirtualKeys();
    auto pointer = kbhelper::UinputDevice::VirtualPointer();
    if (!keys || !pointer) {
        std::fprintf(stderr, "kbconf-helper: cannot create the virtual keyboard on /dev/uinput\n");
        return 1;
    }

    kbhelper::KeyServiceOptions options;
    options.findNodes = KeyboardNodes;
    options.openNode = [](const std::string& path) {
        // Written to as well: the LEDs set on its copy (read-only where the
        // service may not write, and the LEDs stay as they are).
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (!fd.Valid()) fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        return fd;
    };
    options.makeCopy = [](libevdev* node) -> std::unique_ptr<kbhelper::EventSink> {
        return kbhelper::UinputDevice::CopyOf(node);
    };
    options.udevMonitor = true;
    options.sessions = kbhelper::LogindSessions();
    options.keyboardSeat = KeyboardSeat;
    options.log = [](const std::string& line) { std::fprintf(stderr, "kbconf-helper: %s\n", line.c_str()); };
    // Under a unit with WatchdogSec=, the loop tells systemd at half the
    // interval that it still turns; a loop that hangs gets the service restarted.
    uint64_t watchdogUs = 0;
    if (sd_watchdog_enabled(0, &watchdogUs) > 0 && watchdogUs >= 2000) {
        options.keepAliveEvery = std::chrono::milliseconds(watchdogUs / 2000);
        options.keepAlive = [] { sd_notify(0, "WATCHDOG=1"); };
    }

    kbhelper::KeyService service(std::move(listener), std::move(keys), std::move(pointer), options);
    if (!service.Ok()) return 1;
    g_service = &service;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    sd_notify(0, "READY=1");
    service.Run();
    g_service = nullptr;
    return 0;
}
