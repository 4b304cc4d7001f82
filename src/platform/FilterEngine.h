#pragma once
// The key filter driver on the device "\\.\vhidflt", emulated in this process:
// handles with their access bits, installation and a fault that refuses every
// request, the request trace and an observer for tests, and the locking and
// waiting of a driver that several threads call. Every routing decision (key
// table, capture, the queue, pending key requests, cancel, the preparation
// requests) is KeyRouter's, the same code kbconf-helper runs. Key transitions
// come in through OnPhysicalKey, stamped with the engine's clock; the keys the
// program does not take pass through (PassedThrough() is what the system saw;
// the pass-through sink, when set, hands them on).
//
// A key request ended through its cancel event (a re-open of the device) keeps
// capture; CancelAll (a stopping reader) ends it, and so does the close of the
// last handle, which also clears the key table. Requests with buffers the
// router does not take, or on a handle without the access bits the code
// needs, are refused.
//
// The engine keeps no history: what the user types passes through it and is
// gone. Requests go to the trace sink, when set, as
// "<ms> vhidflt -- -- ioctl:<code> <bytes>"; the emulated driver observes
// requests and passed-through keys through an Observer, for tests.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FilterDriver.h"

namespace platform {

class FilterEngine : public FilterBackend {
public:
    static constexpr const char* kDevicePath = "\\\\.\\vhidflt";

    struct Request {
        int64_t ms;
        uint32_t code;
        std::vector<uint8_t> input;
    };

    struct Transition {
        uint16_t page;
        uint16_t usage;
        bool pressed;
        friend bool operator==(const Transition&, const Transition&) = default;
    };

    using KeySink = std::function<void(uint16_t page, uint16_t usage, bool pressed)>;

    // Called without the engine's lock: each request as it arrives (before the
    // driver acts on it), each key that passed through.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void OnRequest(const Request& request) = 0;
        virtual void OnPassedThrough(const Transition& key) = 0;
    };

    explicit FilterEngine(Clock& clock = SteadyClock());
    ~FilterEngine() override;

    // Where keys that are not intercepted go, and where request lines go.
    // Both are called without the engine's lock.
    void SetPassThroughSink(KeySink sink);
    void SetTraceSink(std::function<void(const std::string&)> sink);

    std::unique_ptr<FilterChannel> Open(const std::string& path, uint32_t access, uint32_t share, uint32_t disposition,
                                        uint32_t flags, uint32_t* error) override;

    // Not installed: opens fail with "file not found".
    void SetInstalled(bool installed);
    bool Installed() const;
    // Fault: every request is refused.
    void RefuseRequests(bool refuse);

    // A transition of a physical key.
    void OnPhysicalKey(uint16_t page, uint16_t usage, bool pressed);

    // Intercepted keys as (page << 16) | usage, sorted.
    std::vector<uint32_t> KeyTable() const;
    bool Capturing() const;
    size_t PendingKeyRequests() const;
    size_t QueuedEvents() const;
    int OpenHandles() const;
    // Waits (real time) until at least n key requests are pending.
    bool WaitForPendingKeyRequests(size_t n, int64_t timeoutMs);

    // Called on the requesting thread as each key request arrives, before the
    // driver looks at it. For tests that need to act inside that moment.
    void SetKeyRequestHook(std::function<void()> hook);

    struct Core;

protected:
    void SetObserver(std::shared_ptr<Observer> observer);

private:
    std::shared_ptr<Core> core_;
};

}  // namespace platform
