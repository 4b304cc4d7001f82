#pragma once
// The key filter driver's control codes and the bytes they carry: the one
// definition for the program that sends them (FilterListener, and
// HelperConnection on its way to kbconf-helper) and for the drivers that
// answer them (the emulated one and kbconf-helper, both through KeyRouter).
//
//   kPrepareFirst   no buffers        ends capture
//   kPrepareSecond  no buffers        drops the queued key events (except the
//                                     releases the program still owes itself)
//   kCapture        4 bytes, value 0  every key goes to the program
//   kKeyTable       1024 or 256 bytes the keys the program takes: 4-byte
//                                     entries (usage low, usage high, page,
//                                     flags); flag 0x02 takes the key, matched
//                                     on the page and the usage's low 8 bits
//   kKeyRequest     output 4 or 12    the next key event; pending until there
//                                     is one
//
// A key event is 4 bytes: usage (low, high), page, flags (bit 0: pressed).
// With a 12-byte output buffer the key request also returns when the key
// happened: 8 more bytes, microseconds on the monotonic clock (the clock of
// the kernel's input events, CLOCK_MONOTONIC, or the emulator's clock), as a
// signed little-endian number.

#include <cstddef>
#include <cstdint>

namespace platform::filter {

inline constexpr uint32_t kPrepareFirst = 0x226008;
inline constexpr uint32_t kPrepareSecond = 0x22600C;
inline constexpr uint32_t kCapture = 0x226010;
inline constexpr uint32_t kKeyRequest = 0x226044;
inline constexpr uint32_t kKeyTable = 0x22A000;

inline constexpr size_t kKeyTableBytes = 1024;
inline constexpr size_t kKeyTableEntries = 256;
inline constexpr size_t kClearTableBytes = 256;
inline constexpr uint8_t kEntryTaken = 0x02;

inline constexpr size_t kKeyEventBytes = 4;
inline constexpr size_t kTimedKeyEventBytes = 12;

struct KeyEvent {
    uint16_t usage = 0;
    uint8_t page = 0;
    bool pressed = false;
    int64_t timeUs = 0;  // when it happened (monotonic)
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Writes the event as a key request returns it into an output buffer of
// `len` bytes (kKeyEventBytes or kTimedKeyEventBytes).
inline void EncodeKeyEvent(const KeyEvent& ev, uint8_t* out, size_t len) {
    out[0] = static_cast<uint8_t>(ev.usage & 0xFF);
    out[1] = static_cast<uint8_t>(ev.usage >> 8);
    out[2] = ev.page;
    out[3] = ev.pressed ? 1 : 0;
    if (len < kTimedKeyEventBytes) return;
    const auto t = static_cast<uint64_t>(ev.timeUs);
    for (size_t i = 0; i < 8; ++i) out[4 + i] = static_cast<uint8_t>(t >> (8 * i));
}

// The event in a key request's output; the time is 0 when `len` has none.
inline KeyEvent DecodeKeyEvent(const uint8_t* in, size_t len) {
    KeyEvent ev;
    ev.usage = static_cast<uint16_t>(in[0] | (in[1] << 8));
    ev.page = in[2];
    ev.pressed = (in[3] & 1) != 0;
    if (len >= kTimedKeyEventBytes) {
        uint64_t t = 0;
        for (size_t i = 0; i < 8; ++i) t |= uint64_t{in[4 + i]} << (8 * i);
        ev.timeUs = static_cast<int64_t>(t);
    }
    return ev;
}

}  // namespace platform::filter
