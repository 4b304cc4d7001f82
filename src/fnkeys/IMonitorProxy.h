#pragma once

#include <cstdint>

namespace HidUsbFilter {

// A receiver of the filter driver's key events.
class IMonitorProxy {
public:
    virtual ~IMonitorProxy() = default;
    // Nonzero when the receiver consumed the event (later receivers do not see
    // it). `timeUs`: when the key happened, microseconds on the monotonic clock
    // (the emulator's clock on the emulated driver).
    virtual int32_t OnKeyEvent(uint8_t usagePage, uint16_t usage, bool pressed, int64_t timeUs) = 0;
};

}  // namespace HidUsbFilter
