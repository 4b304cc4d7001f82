/*
 * Tracks which keys are held on the emulated keyboard and turns each change into the input report
 * of the interface that carries that key's page. Key sorts by usage page: keyboard-page keys
 * change the modifier byte or the ordered key list and give an interface 0 boot report, while
 * consumer and desktop usages change their own lists and give an interface 1 report with its
 * report id first. Clear empties every list without making a report.
 */
#include "vm/usbdev/KeyReportState.h"

#include <algorithm>

namespace kbusb {
namespace {

constexpr uint16_t kKeyboardPage = 0x07;
constexpr uint16_t kConsumerPage = 0x0C;
constexpr uint16_t kDesktopPage = 0x01;
constexpr uint16_t kConsumerMax = 0x3FF;  // the descriptor's logical maximum
constexpr uint16_t kSystemMax = 0xB7;

// Adds or removes v; false when nothing changed.
template <typename T>
bool Toggle(std::vector<T>& list, T v, bool down) {
    auto it = std::find(list.begin(), list.end(), v);
    // When down matches whether v is found, the key is already in the wanted state, so a repeated
    // press or a stray release changes nothing and no duplicate enters the list.
    if (down == (it != list.end())) return false;
    if (down)
        list.push_back(v);
    else
        list.erase(it);
    return true;
}

}  // namespace

std::optional<InputReport> KeyReportState::Key(uint16_t page, uint16_t usage, bool down) {
    if (page == kKeyboardPage) {
        if (usage >= 0xE0 && usage <= 0xE7) {
            // E0..E7 become bits 0..7 of the modifier byte; for example 0xE1 sets 0x02.
            const uint8_t bit = static_cast<uint8_t>(1u << (usage - 0xE0));
            const uint8_t next = down ? (modifiers_ | bit) : (modifiers_ & ~bit);
            if (next == modifiers_) return std::nullopt;
            modifiers_ = next;
        } else if (usage < 0x04 || usage > 0xFF || !Toggle(keys_, static_cast<uint8_t>(usage), down)) {
            return std::nullopt;  // 00..03 are not keys but error codes
        }
        return InputReport{0, BootReport()};
    }
    if (page == kConsumerPage) {
        if (usage == 0 || usage > kConsumerMax || !Toggle(consumer_, usage, down)) return std::nullopt;
        return InputReport{1, ConsumerReport()};
    }
    if (page == kDesktopPage) {
        if (usage == 0 || usage > kSystemMax || !Toggle(system_, static_cast<uint8_t>(usage), down))
            return std::nullopt;
        return InputReport{1, SystemReport()};
    }
    return std::nullopt;
}

void KeyReportState::Clear() {
    modifiers_ = 0;
    keys_.clear();
    consumer_.clear();
    system_.clear();
}

std::vector<uint8_t> KeyReportState::BootReport() const {
    std::vector<uint8_t> r(8, 0);
    r[0] = modifiers_;
    // With seven keys held, all six slots read 0x01; keys_ still holds every key, so the real keys
    // come back once one is released.
    if (keys_.size() > 6) {
        std::fill(r.begin() + 2, r.end(), 0x01);  // ErrorRollOver
    } else {
        std::copy(keys_.begin(), keys_.end(), r.begin() + 2);
    }
    return r;
}

std::vector<uint8_t> KeyReportState::ConsumerReport() const {
    // Only the newest held usage is sent, low byte first; releasing it reports the one held
    // before, and an empty list sends 0.
    const uint16_t u = consumer_.empty() ? 0 : consumer_.back();
    return {kConsumerReportId, static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)};
}

std::vector<uint8_t> KeyReportState::SystemReport() const {
    return {kSystemReportId, system_.empty() ? uint8_t{0} : system_.back()};
}

}  // namespace kbusb
