// How true recorded delays are: a scripted stream of key events at known
// intervals on the emulated keyboard, recorded through the key-assignment
// dialog in real-time mode, once with an idle UI and once while the UI thread
// keeps repainting the dialog. Reports the error of each recorded delay against
// the interval between the key events as they were made (p50, p99, max, in ms).
// The dialog takes the time the driver stamped on each key; beside it, in the
// same run, the delays as they come out when each key is stamped on the
// listener's reader thread (reader_*), and on the UI thread (arrival_*).
//
// The feeder reads the clock just before and just after it hands each event
// to the keyboard, and the event happened in between; on a loaded machine the
// feeder can lose the processor in there for a time slice. So the true gap
// between events i and i + 1 lies in [made(i+1) - handed(i), handed(i+1) -
// made(i)], and the error of a delay is how far it is outside that range. The
// stamped path's error against made(i) alone is strict_p99_err_ms.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "app/AppConfig.h"
#include "assigndlg/MacroRecordDlg.h"
#include "data/KeyAssignmentTable.h"
#include "data/MacroLibrary.h"
#include "fnkeys/FilterListener.h"
#include "platform/sim/SimFilterDriver.h"
#include "platform/sim/SimKeySource.h"
#include "ui/PostedMessage.h"
#include "ui/SListView.h"
#include "ui/UiApp.h"
#include "widgets/CustomWidgets.h"

namespace {

void EnsureUi() {
    static int argc = 1;
    static char name[] = "kbconf_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    if (!ui::UiApp::Current()) {
        auto* u = new ui::UiApp(QStringLiteral(KBCONF_UIRES_DIR), true);
        RegisterCustomWidgets(*u);
        u->LoadUiDef(QStringLiteral("UIDEF:XML_INIT"));
    }
}

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// When each key message reaches the dialog on the UI thread: what a delay
// stamped on arrival would have measured, for comparison.
class ArrivalTimes : public QObject {
public:
    std::vector<int64_t> us;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == ui::PostedMessage::EventType()) us.push_back(NowUs());
        return false;
    }
};

// How far `delayMs` is outside [lo, hi] (µs).
double OutsideMs(double delayMs, int64_t loUs, int64_t hiUs) {
    const double lo = double(loUs) / 1000.0, hi = double(hiUs) / 1000.0;
    return delayMs < lo ? lo - delayMs : delayMs > hi ? delayMs - hi : 0.0;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5))];
}

// When the listener's reader thread hands each key event on: a receiver in
// front of the dialog's that passes every event on.
struct ReaderTimes {
    std::mutex mutex;
    std::vector<int64_t> us;
    int32_t OnKey(uint8_t, uint16_t, bool) {
        const int64_t now = NowUs();
        std::lock_guard lock(mutex);
        us.push_back(now);
        return 0;
    }
};

// range(0): 0 idle UI, 1 UI busy repainting.
void BM_RecordingDelayError(benchmark::State& state) {
    EnsureUi();
    const bool busy = state.range(0) != 0;
    constexpr int kEvents = 120;  // 60 taps
    std::vector<double> errors, strictErrors, arrivalErrors, readerErrors;

    for (auto _ : state) {
        platform::sim::SimKeySource keys;
        platform::sim::SimFilterDriver driver(&keys);
        ReaderTimes readers;
        KeyAssignmentTable table;
        HidUsbFilter::FilterListener listener(&driver, &table);
        listener.OpenDevice();
        MacroLibrary library;
        library.LoadFromBuffer("<config mode=\"0\" group=\"0\"/><macro><group name=\"bench\"/></macro>");
        AppConfig config;
        MacroRecordDlg::AssignKeys assign{{4, "A"}};
        MacroRecordDlgServices services;
        services.config = &config;
        MacroRecordDlg dlg(listener, library, assign, services);
        dlg.setAttribute(Qt::WA_DontShowOnScreen);
        dlg.Create();
        dlg.show();
        ArrivalTimes arrivals;
        dlg.installEventFilter(&arrivals);
        listener.AddMonitor(&readers, &ReaderTimes::OnKey);
        auto* groups = qobject_cast<ui::SListView*>(dlg.FindChildByName(QStringLiteral("macro_group")));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(groups->GetRow(0), &press);
        qobject_cast<QAbstractButton*>(dlg.FindChildByName(QStringLiteral("chk_macro_record")))->click();

        // Intervals of 4..40 ms, the same script on every run.
        std::mt19937 gen(7);
        std::uniform_int_distribution<int> gap(4000, 40000);
        std::vector<int64_t> madeUs(kEvents), handedUs(kEvents);
        std::atomic<bool> done{false};
        std::thread feeder([&] {
            using clock = std::chrono::steady_clock;
            auto at = clock::now() + std::chrono::milliseconds(50);
            for (int i = 0; i < kEvents; ++i) {
                std::this_thread::sleep_until(at);
                const uint16_t usage = static_cast<uint16_t>(4 + (i / 2) % 20);
                madeUs[i] = NowUs();
                (i % 2 == 0) ? keys.Press(7, usage) : keys.Release(7, usage);
                handedUs[i] = NowUs();
                at += std::chrono::microseconds(gap(gen));
            }
            done = true;
        });

        // The busy UI: repaint the whole dialog into an image again and again.
        QTimer painter;
        QImage canvas(dlg.size(), QImage::Format_ARGB32_Premultiplied);
        QObject::connect(&painter, &QTimer::timeout, [&] {
            for (int i = 0; i < 3; ++i) dlg.render(&canvas);
        });
        if (busy) painter.start(0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((!done || library.Groups()[0].steps.size() < size_t(kEvents)) &&
               std::chrono::steady_clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        painter.stop();
        feeder.join();
        listener.RemoveMonitor(&readers, &ReaderTimes::OnKey);

        const auto& steps = library.Groups()[0].steps;
        if (steps.size() != size_t(kEvents)) {
            state.SkipWithError("not every key event was recorded");
            return;
        }
        for (int i = 0; i + 1 < kEvents; ++i) {
            const int64_t lo = madeUs[i + 1] - handedUs[i], hi = handedUs[i + 1] - madeUs[i];
            errors.push_back(OutsideMs(steps[i].delay, lo, hi));
            strictErrors.push_back(std::abs(steps[i].delay - double(madeUs[i + 1] - madeUs[i]) / 1000.0));
            // Stamped elsewhere, rounded to whole milliseconds as the dialog does.
            auto delay = [](const std::vector<int64_t>& us, int i) {
                return std::round(double(us[i + 1] - us[i]) / 1000.0);
            };
            if (arrivals.us.size() == size_t(kEvents))
                arrivalErrors.push_back(OutsideMs(delay(arrivals.us, i), lo, hi));
            if (readers.us.size() == size_t(kEvents)) readerErrors.push_back(OutsideMs(delay(readers.us, i), lo, hi));
        }
    }
    state.counters["p50_err_ms"] = Percentile(errors, 0.50);
    state.counters["p99_err_ms"] = Percentile(errors, 0.99);
    state.counters["max_err_ms"] = Percentile(errors, 1.0);
    state.counters["strict_p99_err_ms"] = Percentile(strictErrors, 0.99);
    state.counters["delays"] = double(errors.size());
    state.counters["arrival_p99_err_ms"] = Percentile(arrivalErrors, 0.99);
    state.counters["reader_p50_err_ms"] = Percentile(readerErrors, 0.50);
    state.counters["reader_p99_err_ms"] = Percentile(readerErrors, 0.99);
    state.counters["reader_max_err_ms"] = Percentile(readerErrors, 1.0);
}
BENCHMARK(BM_RecordingDelayError)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
