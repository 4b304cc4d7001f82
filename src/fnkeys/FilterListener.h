#pragma once
// Owns the filter driver's device, a reader thread that waits for key events,
// and the receivers those events are handed to, front first, until one
// consumes it. The main window's receiver is added once; the assignment
// dialog's goes in front of it while the dialog is open. Each event comes with
// the time the key happened, as the driver stamped it; a receiver takes it or
// not (the two member forms of AddMonitor).
//
// Where the device can complete the key request without a waiting thread (the
// key service's connection), the thread that learns of a key hands it to the
// receivers and asks for the next one itself, so a key wakes one thread of
// this process instead of two; the reader then only waits for a reason to
// ask (a receiver, the device) and retries after a refusal.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "data/KeyAssignment.h"
#include "fnkeys/FilterDevice.h"
#include "fnkeys/IMonitorProxy.h"
#include "fnkeys/MonitorProxy.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/FilterCodes.h"

class KeyAssignmentTable;

namespace HidUsbFilter {

class FilterListener {
public:
    // Wait after a key request the driver refused, before asking again.
    static constexpr int64_t kRetryMs = 10;

    using KeyTable = std::array<uint8_t, platform::filter::kKeyTableBytes>;

    // Null arguments: the process's filter backend and KeyAssignmentTable::Instance().
    // The reader waits through `clock`, so tests can tell when it is idle; an
    // emulated driver must then wait through the same clock.
    explicit FilterListener(platform::FilterBackend* backend = nullptr, KeyAssignmentTable* table = nullptr,
                            platform::Clock& clock = platform::SteadyClock());
    ~FilterListener();
    FilterListener(const FilterListener&) = delete;
    FilterListener& operator=(const FilterListener&) = delete;

    FilterDevice& Device() { return device_; }

    template <class T>
    void AddMonitor(T* owner, typename MonitorProxy<T>::Member member) {
        Add(owner, member);
    }
    template <class T>
    void AddMonitor(T* owner, typename MonitorProxy<T>::TimedMember member) {
        Add(owner, member);
    }

    template <class T>
    void RemoveMonitor(T* owner, typename MonitorProxy<T>::Member member) {
        Remove(owner, member);
    }
    template <class T>
    void RemoveMonitor(T* owner, typename MonitorProxy<T>::TimedMember member) {
        Remove(owner, member);
    }

    size_t Count() const;

    // Opens the device (again) and lets a reader waiting for one go on.
    void OpenDevice();
    void Stop();
    // Stop, the two preparation requests, a new reader. True when it started.
    bool Restart();
    bool IsRunning() const { return thread_.joinable(); }
    void SendCaptureRequest();
    void PushKeyTable();
    void ClearKeyTable();

    // The driver's key table for a list of assignments, in list order; entries
    // beyond the 256th are not sent.
    static KeyTable BuildKeyTable(const std::vector<KeyAssignment>& assignments);

private:
    template <class T, class M>
    void Add(T* owner, M member) {
        {
            std::lock_guard lock(listLock_);
            for (auto& r : receivers_)
                if (auto* p = dynamic_cast<MonitorProxy<T>*>(r.get()); p && p->Is(owner, member)) return;
            receivers_.push_front(std::make_unique<MonitorProxy<T>>(owner, member));
        }
        wake_.Set();
    }
    template <class T, class M>
    void Remove(T* owner, M member) {
        std::lock_guard lock(listLock_);
        for (auto it = receivers_.begin(); it != receivers_.end(); ++it) {
            if (auto* p = dynamic_cast<MonitorProxy<T>*>(it->get()); p && p->Is(owner, member)) {
                receivers_.erase(it);
                return;
            }
        }
    }

    void ReaderMain(uint32_t id);
    void Dispatch(const platform::filter::KeyEvent& event);
    bool HasReceivers() const;
    // Puts a key request in without waiting for it; false when the device
    // cannot do that (the reader asks and waits itself) or a stop came.
    bool AskWithoutWaiting(uint32_t id);
    void OnKeyAnswered(uint32_t id, platform::FilterResult r, const uint8_t* out, size_t outLen);
    bool Answering() const;

    std::thread thread_;
    mutable std::mutex listLock_;
    std::atomic<uint32_t> threadId_{0};
    FilterDevice device_;
    std::list<std::unique_ptr<IMonitorProxy>> receivers_;  // front first
    KeyAssignmentTable* table_;
    platform::Clock& clock_;
    // Wakes a reader that waits for receivers, a device, or a retry. Manual
    // reset: the reader resets it before it looks at what it waits for.
    platform::Event wake_{true, false};
    // A key request put in without a waiting thread is out. Under answerLock_,
    // which also orders a stop (threadId_ set to 0) against asking again.
    mutable std::mutex answerLock_;
    std::condition_variable answered_;
    bool answering_ = false;
    bool answerRefused_ = false;
};

}  // namespace HidUsbFilter
