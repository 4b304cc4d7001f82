/*
 * Emulates the key filter driver in process: every Channel opened on the engine shares one Core,
 * whose Control traces or observes each request, applies the refusal and access checks, and hands
 * it to KeyRouter under a fresh id with a Waiter to receive the answer. The router answers through
 * Answered while the mutex is held, either at once or later when OnPhysicalKey routes a key. Keys
 * the router does not take go on to the pass-through sink and the observer. Each change of state
 * notifies `changed`, which is what WaitForPendingKeyRequests waits on.
 */
#include "platform/FilterEngine.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/Event.h"
#include "platform/FilterCodes.h"
#include "platform/Hex.h"
#include "platform/KeyRouter.h"

namespace platform {
namespace {

// A request on its way through the router: where its answer goes.
struct Waiter {
    // Lives on the stack of the Control call that made it; `waiters` only points at it, and the
    // entry is erased before that call returns. `result` stays kRefused unless Answered fills it
    // in.
    uint8_t* out = nullptr;
    size_t outLen = 0;
    Event done{true, false};
    bool answered = false;
    FilterResult result = FilterResult::kRefused;
};

}  // namespace

// Held by shared_ptr so that each open Channel keeps the Core alive for as long as the channel
// exists.
struct FilterEngine::Core {
    explicit Core(Clock& c) : clock(c), start(c.NowMs()) {}

    Clock& clock;
    // Trace times are milliseconds since the Core was constructed.
    const int64_t start;
    std::function<void(const std::string&)> trace;
    KeySink passThrough;

    mutable std::mutex mutex;
    std::condition_variable changed;
    bool installed = true;
    bool refuse = false;
    // Answers come under the lock, at once or from a key on another thread.
    KeyRouter router{[this](KeyRouter::RequestId id, FilterResult result, const uint8_t* out, size_t len) {
        Answered(id, result, out, len);
    }};
    std::map<KeyRouter::RequestId, Waiter*> waiters;
    KeyRouter::RequestId nextId = 1;
    std::shared_ptr<Observer> observer;
    // The number of live Channels; Closing uses it to tell the router when the last one has gone.
    int handles = 0;
    std::function<void()> hook;

    FilterResult Control(const void* channel, uint32_t accessBits, uint32_t code, const uint8_t* in, size_t inLen,
                         uint8_t* out, size_t outLen, Event* cancel);
    void Answered(KeyRouter::RequestId id, FilterResult result, const uint8_t* out, size_t len);
    void CancelAll(const void* channel);
    void Closing(const void* channel);
    void Key(uint16_t page, uint16_t usage, bool pressed);
};

namespace {

class Channel final : public FilterChannel {
public:
    // Turns the open's generic flags into control access bits. For example, a handle opened with
    // kGenericRead alone gets bits 1, so any code whose bits 14-15 include 2 is refused.
    Channel(std::shared_ptr<FilterEngine::Core> core, uint32_t access) : core_(std::move(core)) {
        if (access & kGenericRead) accessBits_ |= kControlAccessRead;
        if (access & kGenericWrite) accessBits_ |= kControlAccessWrite;
        std::lock_guard lock(core_->mutex);
        ++core_->handles;
    }
    ~Channel() override { core_->Closing(this); }
    FilterResult Control(uint32_t code, const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen,
                         Event* cancel) override {
        return core_->Control(this, accessBits_, code, in, inLen, out, outLen, cancel);
    }
    void CancelAll() override { core_->CancelAll(this); }

private:
    std::shared_ptr<FilterEngine::Core> core_;
    uint32_t accessBits_ = 0;
};

}  // namespace

// An id that is no longer in `waiters`, because its Control call has already returned, is ignored.
// At most outLen bytes are copied: a 12-byte timed event sent to a 4-byte buffer keeps only its
// first 4 bytes.
void FilterEngine::Core::Answered(KeyRouter::RequestId id, FilterResult result, const uint8_t* out, size_t len) {
    auto it = waiters.find(id);
    if (it == waiters.end()) return;
    Waiter* w = it->second;
    waiters.erase(it);
    if (out && w->out) std::memcpy(w->out, out, std::min(len, w->outLen));
    w->result = result;
    w->answered = true;
    w->done.Set();
}

FilterResult FilterEngine::Core::Control(const void* channel, uint32_t accessBits, uint32_t code, const uint8_t* in,
                                         size_t inLen, uint8_t* out, size_t outLen, Event* cancel) {
    // The hook is copied under the lock but run without it, so it can call the engine's locked
    // methods without deadlocking. It runs only for key requests, and before tracing.
    if (code == filter::kKeyRequest) {
        std::function<void()> h;
        {
            std::lock_guard hookLock(mutex);
            h = hook;
        }
        if (h) h();
    }
    std::unique_lock lock(mutex);
    const int64_t ms = clock.NowMs() - start;
    auto sink = trace;
    auto watcher = observer;
    // The trace and the observer are copied under the lock and called outside it, so they may call
    // back into the engine.
    if (sink || watcher) {
        // Only an observer or a trace gets a copy of the request; nothing stays.
        const Request request{ms, code, std::vector<uint8_t>(in, in + inLen)};
        lock.unlock();
        if (sink) {
            char head[64];
            // For example, code 0x226044 at 12 ms gives "12 vhidflt -- -- ioctl:226044", followed
            // by the input bytes in hex when there are any.
            std::snprintf(head, sizeof head, "%lld vhidflt -- -- ioctl:%x", static_cast<long long>(ms), code);
            const std::string bytes = HexBytes(request.input);
            sink(bytes.empty() ? std::string(head) : head + (" " + bytes));
        }
        if (watcher) watcher->OnRequest(request);
        lock.lock();
    }
    changed.notify_all();
    // These checks come after tracing, so a refused request still reaches the trace and the
    // observer.
    if (refuse || !installed) return FilterResult::kRefused;
    if ((ControlAccess(code) & ~accessBits) != 0) return FilterResult::kRefused;
    if (outLen != 0 && !out) return FilterResult::kRefused;

    Waiter w;
    w.out = out;
    w.outLen = outLen;
    // Ids start at 1 and only grow, so a late answer for a finished request cannot reach a newer
    // one.
    const KeyRouter::RequestId id = nextId++;
    waiters[id] = &w;
    // May call Answered synchronously, which sets w.answered before this returns.
    router.Control(id, channel, code, in, inLen, outLen);
    if (!w.answered) {
        // A key request the router keeps pending.
        changed.notify_all();
        lock.unlock();
        // Through the clock, so an emulated one sees a reader here as waiting.
        clock.WaitAny({&w.done, cancel}, Event::kInfinite);
        lock.lock();
        // Capture stays: a re-open ends the old handle's request this way, and
        // the reader asks again on the new one at once. An event that came
        // first wins over the cancel.
        if (!w.answered) router.Cancel(id, false);
        changed.notify_all();
    }
    // Answered may already have erased the entry, in which case this does nothing. The entry must
    // be gone before `w` leaves scope.
    waiters.erase(id);
    return w.result;
}

void FilterEngine::Core::Closing(const void* channel) {
    std::lock_guard lock(mutex);
    // The second argument is true only when this was the last open handle.
    router.Closed(channel, --handles == 0);
    changed.notify_all();
}

void FilterEngine::Core::CancelAll(const void* channel) {
    std::lock_guard lock(mutex);
    router.StopReading(channel);
    changed.notify_all();
}

void FilterEngine::Core::Key(uint16_t page, uint16_t usage, bool pressed) {
    // The time is read before the lock is taken, so waiting for the lock does not shift the
    // event's timestamp.
    const int64_t us = clock.NowUs();
    std::unique_lock lock(mutex);
    const bool taken = router.Route(page, usage, pressed, us);
    changed.notify_all();
    // A taken key goes only to the program; every other key passes through.
    if (taken) return;
    auto sink = passThrough;
    auto watcher = observer;
    lock.unlock();
    if (sink) sink(page, usage, pressed);
    if (watcher) watcher->OnPassedThrough({page, usage, pressed});
}

FilterEngine::FilterEngine(Clock& clock) : core_(std::make_shared<Core>(clock)) {}

FilterEngine::~FilterEngine() = default;

void FilterEngine::SetPassThroughSink(KeySink sink) {
    std::lock_guard lock(core_->mutex);
    core_->passThrough = std::move(sink);
}

void FilterEngine::SetObserver(std::shared_ptr<Observer> observer) {
    std::lock_guard lock(core_->mutex);
    core_->observer = std::move(observer);
}

void FilterEngine::SetTraceSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(core_->mutex);
    core_->trace = std::move(sink);
}

std::unique_ptr<FilterChannel> FilterEngine::Open(const std::string& path, uint32_t access, uint32_t,
                                                  uint32_t disposition, uint32_t, uint32_t* error) {
    {
        std::lock_guard lock(core_->mutex);
        // Returns error 2 when the driver is not installed, the path differs or the disposition is
        // not kOpenExisting. The share mode and flags are ignored.
        if (!core_->installed || path != kDevicePath || disposition != kOpenExisting) {
            if (error) *error = 2;
            return nullptr;
        }
    }
    return std::make_unique<Channel>(core_, access);
}

void FilterEngine::SetInstalled(bool installed) {
    std::lock_guard lock(core_->mutex);
    core_->installed = installed;
}

bool FilterEngine::Installed() const {
    std::lock_guard lock(core_->mutex);
    return core_->installed;
}

// While this is set, every request is still traced and observed but returns kRefused.
void FilterEngine::RefuseRequests(bool refuse) {
    std::lock_guard lock(core_->mutex);
    core_->refuse = refuse;
}

void FilterEngine::OnPhysicalKey(uint16_t page, uint16_t usage, bool pressed) { core_->Key(page, usage, pressed); }

std::vector<uint32_t> FilterEngine::KeyTable() const {
    std::lock_guard lock(core_->mutex);
    return core_->router.KeyTable();
}

bool FilterEngine::Capturing() const {
    std::lock_guard lock(core_->mutex);
    return core_->router.Capturing();
}

size_t FilterEngine::PendingKeyRequests() const {
    std::lock_guard lock(core_->mutex);
    return core_->router.PendingRequests();
}

size_t FilterEngine::QueuedEvents() const {
    std::lock_guard lock(core_->mutex);
    return core_->router.QueuedEvents();
}

int FilterEngine::OpenHandles() const {
    std::lock_guard lock(core_->mutex);
    return core_->handles;
}

// Returns true once the router holds at least n pending requests, or false after the timeout. This
// depends on Control notifying before a reader starts to wait.
bool FilterEngine::WaitForPendingKeyRequests(size_t n, int64_t timeoutMs) {
    std::unique_lock lock(core_->mutex);
    return core_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return core_->router.PendingRequests() >= n; });
}

void FilterEngine::SetKeyRequestHook(std::function<void()> hook) {
    std::lock_guard lock(core_->mutex);
    core_->hook = std::move(hook);
}

}  // namespace platform
