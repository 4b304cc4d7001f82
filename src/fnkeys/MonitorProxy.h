/*
 * Adapts a member function of an owner object to IMonitorProxy. Each constructor sets exactly one
 * of the two member pointers, and OnKeyEvent calls the timed one when it is set, otherwise the
 * plain one without the time.
 */
#pragma once

#include "fnkeys/IMonitorProxy.h"

namespace HidUsbFilter {

// Forwards key events to a member function of an owner object, with or
// without the time the key happened.
template <class T>
class MonitorProxy : public IMonitorProxy {
public:
    using Member = int32_t (T::*)(uint8_t usagePage, uint16_t usage, bool pressed);
    using TimedMember = int32_t (T::*)(uint8_t usagePage, uint16_t usage, bool pressed, int64_t timeUs);

    MonitorProxy(T* owner, Member member) : owner_(owner), member_(member) {}
    MonitorProxy(T* owner, TimedMember member) : owner_(owner), timed_(member) {}

    int32_t OnKeyEvent(uint8_t usagePage, uint16_t usage, bool pressed, int64_t timeUs) override {
        if (timed_) return (owner_->*timed_)(usagePage, usage, pressed, timeUs);
        return (owner_->*member_)(usagePage, usage, pressed);
    }

    bool Is(const T* owner, Member member) const { return owner_ == owner && !timed_ && member_ == member; }
    // Each Is overload also requires the other pointer to be null, so a plain and a timed
    // registration for the same owner never match each other.
    bool Is(const T* owner, TimedMember member) const { return owner_ == owner && !member_ && timed_ == member; }

private:
    T* owner_;
    Member member_ = nullptr;
    TimedMember timed_ = nullptr;
};

}  // namespace HidUsbFilter
