#include "fnkeys/FilterListener.h"

#include <algorithm>

#include "data/KeyAssignmentTable.h"
#include "hid/ThreadIds.h"

namespace HidUsbFilter {

using platform::FilterResult;
namespace filter = platform::filter;

FilterListener::FilterListener(platform::FilterBackend* backend, KeyAssignmentTable* table, platform::Clock& clock)
    : device_(backend), table_(table), clock_(clock) {
    device_.SetOpenNotify(&wake_);
}

FilterListener::~FilterListener() {
    Stop();
    ClearKeyTable();
    {
        std::lock_guard lock(listLock_);
        receivers_.clear();
    }
    device_.Close();
}

size_t FilterListener::Count() const {
    std::lock_guard lock(listLock_);
    return receivers_.size();
}

bool FilterListener::HasReceivers() const { return Count() != 0; }

void FilterListener::OpenDevice() { device_.Open(); }

void FilterListener::Stop() {
    if (!thread_.joinable()) return;
    // The run flag goes first: a reader between its cancel-event reset and its
    // wait then either sees the flag or gets the signal below; a key request
    // answered meanwhile is not asked again, and one already out is cancelled.
    {
        std::lock_guard lock(answerLock_);
        threadId_.store(0);
    }
    device_.CancelAll();
    wake_.Set();
    thread_.join();
    // A request without a waiting thread is answered (cancelled, or its event
    // handed on) before the receivers may go.
    std::unique_lock lock(answerLock_);
    answered_.wait(lock, [this] { return !answering_; });
    answerRefused_ = false;
}

bool FilterListener::Restart() {
    Stop();
    device_.Request(filter::kPrepareFirst, nullptr, 0, nullptr, 0);
    device_.Request(filter::kPrepareSecond, nullptr, 0, nullptr, 0);
    const uint32_t id = threads::NextThreadId();
    threadId_.store(id);  // before the reader can test it
    clock_.ThreadStarting();
    try {
        thread_ = std::thread([this, id] { ReaderMain(id); });
    } catch (...) {
        threadId_.store(0);
        clock_.ThreadEnded();
        return false;
    }
    return true;
}

void FilterListener::SendCaptureRequest() {
    const uint8_t value[4] = {0, 0, 0, 0};
    device_.Request(filter::kCapture, value, sizeof value, nullptr, 0);
}

FilterListener::KeyTable FilterListener::BuildKeyTable(const std::vector<KeyAssignment>& assignments) {
    KeyTable table{};
    size_t n = 0;
    for (const KeyAssignment& a : assignments) {
        if (n == filter::kKeyTableEntries) break;
        const auto code = static_cast<uint32_t>(a.code);
        uint8_t* e = &table[n * 4];
        e[0] = static_cast<uint8_t>(code & 0xFF);
        e[1] = 0;
        e[2] = static_cast<uint8_t>((code >> 16) & 0xFF);
        e[3] = filter::kEntryTaken;
        ++n;
    }
    return table;
}

void FilterListener::PushKeyTable() {
    KeyAssignmentTable& t = table_ ? *table_ : KeyAssignmentTable::Instance();
    const auto snapshot = t.Snapshot();
    const KeyTable bytes = BuildKeyTable(snapshot ? *snapshot : std::vector<KeyAssignment>{});
    device_.Request(filter::kKeyTable, bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, 0);
}

void FilterListener::ClearKeyTable() {
    const uint8_t zeros[filter::kClearTableBytes] = {};
    device_.Request(filter::kKeyTable, zeros, sizeof zeros, nullptr, 0);
}

void FilterListener::Dispatch(const filter::KeyEvent& event) {
    std::lock_guard lock(listLock_);
    for (auto& r : receivers_)
        if (r->OnKeyEvent(event.page, event.usage, event.pressed, event.timeUs) != 0) break;
}

bool FilterListener::Answering() const {
    std::lock_guard lock(answerLock_);
    return answering_;
}

bool FilterListener::AskWithoutWaiting(uint32_t id) {
    std::lock_guard lock(answerLock_);
    if (threadId_.load() != id) return false;
    answering_ = device_.RequestAsync(
        filter::kKeyRequest, filter::kTimedKeyEventBytes,
        [this, id](FilterResult r, const uint8_t* out, size_t len) { OnKeyAnswered(id, r, out, len); });
    return answering_;
}

void FilterListener::OnKeyAnswered(uint32_t id, FilterResult r, const uint8_t* out, size_t outLen) {
    const bool got = r == FilterResult::kCompleted || r == FilterResult::kCompletedAfterPending;
    if (got) Dispatch(filter::DecodeKeyEvent(out, outLen));
    {
        std::lock_guard lock(answerLock_);
        // The next request goes in from here while there is a reason to ask.
        if (got && threadId_.load() == id && HasReceivers() &&
            device_.RequestAsync(
                filter::kKeyRequest, filter::kTimedKeyEventBytes,
                [this, id](FilterResult r2, const uint8_t* o, size_t n) { OnKeyAnswered(id, r2, o, n); }))
            return;
        answering_ = false;
        answerRefused_ = r == FilterResult::kRefused;
    }
    answered_.notify_all();
    wake_.Set();  // the reader takes over
}

void FilterListener::ReaderMain(uint32_t id) {
    threads::SetCurrentThreadId(id);
    while (threadId_.load() == id) {
        // Reset before looking: a receiver, a device or a stop that comes after
        // this point sets it again, one that came before is seen below.
        wake_.Reset();
        if (threadId_.load() != id) break;
        if (Answering()) {
            // Answered on the device's side, which asks again from there.
            clock_.Wait(wake_, platform::Event::kInfinite);
            continue;
        }
        {
            std::unique_lock lock(answerLock_);
            if (answerRefused_) {
                answerRefused_ = false;
                lock.unlock();
                clock_.Wait(wake_, kRetryMs);
                continue;
            }
        }
        if (!HasReceivers() || !device_.IsControlOpen()) {
            // Nothing to ask for: sleep until a receiver, a device or a stop comes.
            clock_.Wait(wake_, platform::Event::kInfinite);
            continue;
        }
        device_.ResetControlCancel();
        if (threadId_.load() != id) break;  // a stop that came before the reset
        if (AskWithoutWaiting(id)) continue;
        // The event with the time the driver stamped on it.
        uint8_t event[filter::kTimedKeyEventBytes] = {};
        const FilterResult r = device_.RequestNoReset(filter::kKeyRequest, nullptr, 0, event, sizeof event);
        if (r == FilterResult::kCompleted || r == FilterResult::kCompletedAfterPending) {
            // An event the driver had ready counts as much as one it waited for.
            Dispatch(filter::DecodeKeyEvent(event, sizeof event));
            continue;
        }
        if (r == FilterResult::kCancelled) continue;
        clock_.Wait(wake_, kRetryMs);
    }
    threads::SetCurrentThreadId(0);
    clock_.ThreadEnded();
}

}  // namespace HidUsbFilter
