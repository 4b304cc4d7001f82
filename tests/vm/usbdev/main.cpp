// kbconf-usbdev: the emulated keyboard as a USB device of the Linux kernel it
// runs on (as root, vhci-hcd loaded), driven through a control socket in the
// emulator's language, so kbconf-simctl is its client.
//
//   kbconf-usbdev --model 7080|7fff --control SOCKET [--log FILE] [--trace FILE]
//                 [--vhci /sys/devices/platform/vhci_hcd.0]
//
// --log: every report the firmware receives, one line each, as the emulator
// writes them to $KBCONF_SIM_LOG (the default). --trace: every URB.
// Runs until SIGTERM or SIGINT, then leaves the kernel.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sim/SimControl.h"
#include "platform/sim/SimControlServer.h"
#include "platform/sim/SimFunctionKeys.h"
#include "platform/sim/SimSetup.h"
#include "vm/usbdev/UsbDevCommands.h"
#include "vm/usbdev/UsbKeyboardServer.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: kbconf-usbdev --model 7080|7fff --control SOCKET [--log FILE] [--trace FILE] "
                 "[--vhci FOLDER]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string model, control, log, trace, vhci = "/sys/devices/platform/vhci_hcd.0";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        const std::string v = argv[++i];
        if (a == "--model")
            model = v;
        else if (a == "--control")
            control = v;
        else if (a == "--log")
            log = v;
        else if (a == "--trace")
            trace = v;
        else if (a == "--vhci")
            vhci = v;
        else
            return Usage();
    }
    bool present = false;
    platform::sim::SimKeyboardModel kind = platform::sim::SimKeyboardModel::k7080;
    if (control.empty() || !platform::sim::ParseSimModel(model, &present, &kind) || !present) return Usage();
    if (log.empty()) {
        const char* env = std::getenv("KBCONF_SIM_LOG");
        if (env) log = env;
    }
    // The emulated filter driver below would trace there too; here the real
    // kernel is the filter's world, so only the firmware's reports are logged.
    ::unsetenv("KBCONF_SIM_LOG");

    // Signals are taken by sigwait below, on this thread alone.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    platform::sim::SimHidBus::Options busOptions;
    busOptions.logFromEnvironment = false;
    busOptions.logPath = log;
    platform::sim::SimSetup setup = platform::sim::MakeSimSetup(model, busOptions);
    platform::sim::SimFunctionKeys functionKeys(setup.bus.get(), "installed", platform::SteadyClock(), false);
    platform::sim::SimControl simControl(setup, functionKeys);

    kbusb::UsbKeyboardServer::Options options;
    options.vhciFolder = vhci;
    options.logPath = log;
    options.tracePath = trace;
    kbusb::UsbKeyboardServer server(setup, functionKeys.Keys(), options);
    kbusb::UsbDevCommands commands(simControl, server);

    std::string why;
    if (!server.Attach(&why)) {
        std::fprintf(stderr, "kbconf-usbdev: %s\n", why.c_str());
        return 1;
    }
    platform::sim::SimControlServer controlServer([&commands](std::string_view line) { return commands.Run(line); });
    if (!controlServer.Start(control, &why)) {
        std::fprintf(stderr, "kbconf-usbdev: %s\n", why.c_str());
        server.Detach();
        return 1;
    }
    std::fprintf(stderr, "kbconf-usbdev: 1a2c:%s attached on port %d, control on %s\n",
                 kind == platform::sim::SimKeyboardModel::k7080 ? "7080" : "7fff", server.GetStatus().port,
                 control.c_str());

    int signal = 0;
    sigwait(&stop, &signal);
    controlServer.Stop();
    server.Detach();
    return 0;
}
