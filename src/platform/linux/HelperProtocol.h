#pragma once
// The messages between kbconf and kbconf-helper on their Unix socket
// (SOCK_SEQPACKET: one message per send, never split or merged). Both ends run
// on the same machine, so numbers are in its byte order.
//
// Client -> helper: a RequestHeader, then the input bytes.
//   kHello:   the first message of a connection, id 0, `code` kHello* flags.
//   kControl: one of the filter driver's control codes (platform/FilterCodes.h),
//             `outLength` the size of the caller's output buffer: for the key
//             request 4 (the KeyEvent) or 12 (the KeyEvent and the time the
//             key happened, microseconds on CLOCK_MONOTONIC, from the kernel's
//             stamp on the input event).
//   kCancel:  cancels the pending request with this id (the key request);
//             capture ends with it, as nobody reads any more. A cancel of a
//             request already answered changes nothing.
//   kRecord:  one 64-byte record of the virtual keyboard.
// Helper -> client: a ReplyHeader, then the output bytes (a key request's
//   event, as many bytes as its `outLength` asked for).
//   Every control and cancel request gets exactly one reply, in the order the
//   helper answers them; a record gets one only when it is refused (kRefused);
//   a key request may be answered long after, and a cancelled one is answered
//   with kCancelled unless its event was already on the way (completion wins).
//   Replies with id 0 say how the helper stands with the connection. The first
//   answers the hello: kWelcome, or kNotAllowed before the helper closes the
//   connection, or kBusy / kInactive / kLatched: the connection is kept, and
//   kWelcome follows once the client can be served. A served client can get
//   kInactive or kLatched later: everything it had (key table, capture,
//   pending requests, keys pressed on the virtual keyboard) is gone, and it
//   waits for kWelcome again.

#include <cstddef>
#include <cstdint>

namespace platform::linuxfk::helperwire {

inline constexpr const char* kSocketPath = "/run/kbconf/helper.sock";

enum Kind : uint8_t { kControl = 1, kCancel = 2, kRecord = 3, kHello = 4 };

// The hello's flags. A process's first connection says so: after the panic
// chord only a new start of kbconf (or the keyboard plugged in again) brings
// the service back, not a reconnect of the process that was let go.
inline constexpr uint32_t kHelloFirstConnection = 1;

enum Status : uint8_t {
    kCompleted = 0,
    kCompletedAfterPending = 1,
    kRefused = 2,
    kCancelled = 3,
    kWelcome = 4,
    kBusy = 5,
    kNotAllowed = 6,  // not a process of the local session at the keyboard's seat
    kLatched = 7,     // the panic chord let the keyboard go; see kHelloFirstConnection
    kInactive = 8,    // the client's session is not the active one at the seat
};

struct RequestHeader {
    uint32_t id;
    uint8_t kind;
    uint8_t reserved[3];
    uint32_t code;
    uint32_t outLength;
};
static_assert(sizeof(RequestHeader) == 16);

struct ReplyHeader {
    uint32_t id;
    uint8_t status;
    uint8_t reserved[3];
};
static_assert(sizeof(ReplyHeader) == 8);

inline constexpr size_t kMaxInput = 1024;  // the key table
inline constexpr size_t kMaxOutput = 12;   // the KeyEvent with its time
inline constexpr size_t kMaxRequest = sizeof(RequestHeader) + kMaxInput;
inline constexpr size_t kMaxReply = sizeof(ReplyHeader) + kMaxOutput;
inline constexpr size_t kRecordSize = 64;

}  // namespace platform::linuxfk::helperwire
