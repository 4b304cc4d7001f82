// kbconf-vmrecord: the key-assignment dialog records a macro in real-time mode
// on the linux platform (the keys come from kbconf-helper while it captures),
// from keys that the device server types on the USB keyboard at known gaps.
// Run in the guest as the seat user, with kbconf not running (the helper
// serves one client).
//
//   kbconf-vmrecord UIRES_DIR CONTROL_SOCKET [EVENTS]
//   kbconf-vmrecord --bare EVENT_NODE CONTROL_SOCKET [EVENTS]
//
// Prints "n p50 p99 max": how far each recorded delay is from the gap between
// the key events as they were made, in ms. Exit 1 when not every event was
// recorded. With --bare, the same keys are read from the keyboard's own event
// node instead (kbconf not running, as root): the gaps as they arrive there,
// the baseline of the dialog's figure.

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/AppConfig.h"
#include "assigndlg/MacroRecordDlg.h"
#include "data/KeyAssignmentTable.h"
#include "data/MacroLibrary.h"
#include "fnkeys/FilterListener.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/sim/SimControlClient.h"
#include "ui/SListView.h"
#include "ui/UiApp.h"
#include "widgets/CustomWidgets.h"

namespace {

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5))];
}

// The key script: gaps of 4..40 ms, the same on every run; a key down and up
// in turn. Fills madeUs as each event is sent.
bool Feed(platform::sim::SimControlClient& keyboard, std::vector<int64_t>& madeUs) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> gap(4000, 40000);
    bool ok = true;
    int64_t at = NowUs() + 200000;
    for (size_t i = 0; i < madeUs.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(std::max<int64_t>(0, at - NowUs())));
        char usage[16];
        std::snprintf(usage, sizeof usage, "7:%x", static_cast<unsigned>(4 + (i / 2) % 20));
        madeUs[i] = NowUs();
        ok = keyboard.SendRaw(std::string(i % 2 == 0 ? "press " : "release ") + usage + "\n") && ok;
        at += gap(gen);
    }
    return ok;
}

int Report(const std::vector<double>& delays, const std::vector<int64_t>& madeUs) {
    std::vector<double> errors;
    for (size_t i = 0; i + 1 < std::min(delays.size(), madeUs.size()); ++i)
        errors.push_back(std::abs(delays[i] - double(madeUs[i + 1] - madeUs[i]) / 1000.0));
    std::printf("%zu %.1f %.1f %.1f\n", errors.size(), Percentile(errors, 0.5), Percentile(errors, 0.99),
                Percentile(errors, 1.0));
    if (delays.size() < madeUs.size()) {
        std::fprintf(stderr, "kbconf-vmrecord: %zu of %zu key events came\n", delays.size(), madeUs.size());
        return 1;
    }
    return 0;
}

int Bare(const char* node, platform::sim::SimControlClient& keyboard, int events) {
    const int fd = ::open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 2;
    std::vector<int64_t> madeUs(events), arrivedUs;
    std::thread feeder([&] { Feed(keyboard, madeUs); });
    pollfd p{fd, POLLIN, 0};
    while (arrivedUs.size() < size_t(events) && ::poll(&p, 1, 5000) > 0) {
        input_event ev[16];
        const ssize_t n = ::read(fd, ev, sizeof ev);
        const int64_t now = NowUs();
        for (ssize_t i = 0; i < n / ssize_t(sizeof(input_event)); ++i)
            if (ev[i].type == EV_KEY && ev[i].value != 2) arrivedUs.push_back(now);
    }
    feeder.join();
    ::close(fd);
    // The delay of event i, as the dialog counts it: until event i + 1.
    std::vector<double> delays;
    for (size_t i = 0; i + 1 < arrivedUs.size(); ++i)
        delays.push_back(double(arrivedUs[i + 1] - arrivedUs[i]) / 1000.0);
    if (!arrivedUs.empty()) delays.push_back(0);
    return Report(delays, madeUs);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kbconf-vmrecord UIRES_DIR|--bare EVENT_NODE CONTROL_SOCKET [EVENTS]\n");
        return 2;
    }
    const bool bare = std::string(argv[1]) == "--bare";
    if (bare) {
        ++argv;
        --argc;
    }
    const int events = argc > 3 ? std::max(2, std::atoi(argv[3]) / 2 * 2) : 120;
    if (bare) {
        platform::sim::SimControlClient keyboard;
        std::string why;
        if (!keyboard.Connect(argv[2], &why)) {
            std::fprintf(stderr, "kbconf-vmrecord: %s\n", why.c_str());
            return 2;
        }
        return Bare(argv[1], keyboard, events);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::UiApp uiApp(QString::fromLocal8Bit(argv[1]), true);
    RegisterCustomWidgets(uiApp);
    uiApp.LoadUiDef(QStringLiteral("UIDEF:XML_INIT"));

    std::string why;
    platform::linuxos::LinuxPlatform plat{platform::PlatformOptions{}};
    platform::sim::SimControlClient keyboard;
    if (!keyboard.Connect(argv[2], &why)) {
        std::fprintf(stderr, "kbconf-vmrecord: %s\n", why.c_str());
        return 2;
    }

    KeyAssignmentTable table;
    HidUsbFilter::FilterListener listener(nullptr, &table);
    listener.OpenDevice();
    MacroLibrary library;
    library.LoadFromBuffer("<config mode=\"0\" group=\"0\"/><macro><group name=\"vm\"/></macro>");
    AppConfig config;
    MacroRecordDlg::AssignKeys assign{{4, "A"}};
    MacroRecordDlgServices services;
    services.config = &config;
    MacroRecordDlg dlg(listener, library, assign, services);
    dlg.setAttribute(Qt::WA_DontShowOnScreen);
    dlg.Create();
    dlg.show();
    auto* groups = qobject_cast<ui::SListView*>(dlg.FindChildByName(QStringLiteral("macro_group")));
    auto* record = qobject_cast<QAbstractButton*>(dlg.FindChildByName(QStringLiteral("chk_macro_record")));
    if (!groups || !record) {
        std::fprintf(stderr, "kbconf-vmrecord: the dialog has no macro group list or record button\n");
        return 2;
    }
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(groups->GetRow(0), &press);
    record->click();
    // The capture is on once the helper has taken the request.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!dlg.CaptureRunning() && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 5);

    std::vector<int64_t> madeUs(events);
    std::atomic<bool> done{false}, failed{false};
    std::thread feeder([&] {
        failed = !Feed(keyboard, madeUs);
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((!done || library.Groups()[0].steps.size() < size_t(events)) && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    feeder.join();
    record->click();
    QApplication::processEvents();
    listener.Stop();

    std::vector<double> delays;
    for (const auto& step : library.Groups()[0].steps) delays.push_back(step.delay);
    const int status = Report(delays, madeUs);
    return failed ? 1 : status;
}
