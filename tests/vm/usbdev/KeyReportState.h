#pragma once
// The keys held on the emulated keyboard, as the input reports of its USB
// interfaces carry them: keyboard page on the boot interface (six key slots,
// the boot protocol's rollover error beyond six), consumer and system control
// usages on the collections of interface 1.

#include <cstdint>
#include <optional>
#include <vector>

namespace kbusb {

struct InputReport {
    uint8_t interfaceNumber = 0;
    std::vector<uint8_t> bytes;  // with the report id first where the interface has ids
};

class KeyReportState {
public:
    static constexpr uint8_t kConsumerReportId = 1;
    static constexpr uint8_t kSystemReportId = 2;

    // The report that carries the new state, or nothing when the key cannot be
    // reported (another page, a usage out of range) or nothing changed.
    std::optional<InputReport> Key(uint16_t page, uint16_t usage, bool down);
    void Clear();

    std::vector<uint8_t> BootReport() const;
    std::vector<uint8_t> ConsumerReport() const;
    std::vector<uint8_t> SystemReport() const;

private:
    uint8_t modifiers_ = 0;
    std::vector<uint8_t> keys_;       // in the order they went down
    std::vector<uint16_t> consumer_;  // newest last; the newest is reported
    std::vector<uint8_t> system_;
};

}  // namespace kbusb
