#pragma once
// kbconf's end of the socket to kbconf-helper: one connection per process,
// shared by the filter device's handles and the virtual keyboard (the helper
// serves one client). A reader thread takes the replies and hands each to the
// request waiting for it, or, for a request put in without a waiting thread
// (the key request), runs its completion right there; a request that is
// cancelled is answered too, so the waiter always knows whether its key event
// arrived after all. Records for the virtual keyboard are written from the
// caller's thread and not waited for: the helper answers only a refused one.
// A lost connection fails what is waiting and every later request; the next
// open of the filter device or the virtual keyboard connects again.
// The helper may keep the connection waiting (another session is active,
// another client is served, the panic chord let the keyboard go) and welcome
// it later, or let a served connection go back to waiting: while it waits,
// requests are refused, except a key request, which waits for the welcome as
// for a key (or until it is cancelled). After each welcome the key table goes
// again. The first hello of this object says it is a new start of the program
// (one object per process), so only that lifts the panic chord's hold.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/FilterDriver.h"
#include "platform/linux/HelperProtocol.h"
#include "platform/linux/UniqueFd.h"
#include "platform/linux/VirtualKeyboardLink.h"

namespace platform::linuxfk {

class HelperConnection final : public VirtualKeyboardLink {
public:
    explicit HelperConnection(std::string socketPath = helperwire::kSocketPath);
    ~HelperConnection() override;
    HelperConnection(const HelperConnection&) = delete;
    HelperConnection& operator=(const HelperConnection&) = delete;

    // Connected afterwards (the helper welcomed us). What the helper answered
    // when it did not (kBusy, kInactive, kLatched: the connection waits;
    // kNotAllowed), or kRefused when nobody answered.
    bool Connect(uint8_t* status = nullptr);
    bool Connected() const;
    // Open and waiting for the helper's welcome.
    bool Waiting() const;
    // What the helper said last (kRefused when it could not be reached, or the
    // connection it served or kept waiting ended).
    uint8_t Status() const;
    // What that means for the user, in a line (empty while welcomed).
    static const char* StatusText(uint8_t status);

    // One control request. When the helper keeps it pending, waits until it
    // completes or `cancel` is signalled; `owner` groups requests for CancelAll.
    FilterResult Control(uint32_t code, const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen, Event* cancel,
                         const void* owner);
    // The same without a waiting thread: `done` runs once on the reader thread
    // (see FilterChannel::ControlAsync). False when not served now: the
    // caller then asks with Control, which waits for the welcome.
    bool ControlAsync(uint32_t code, const uint8_t* in, size_t inLen, size_t outLen, FilterChannel::Completion done,
                      const void* owner);
    // Cancels every request of `owner` that is waiting, from any thread.
    void CancelAll(const void* owner);

    // The helper is there when it answers at all: a second instance of the
    // program (refused while the first is connected), another session or
    // another user, or the panic chord's hold must not set it up again.
    // Records reach it only over a connection of our own.
    bool Present() override;
    bool SendRecord(const uint8_t* record, size_t len) override;

private:
    struct Waiter {
        const void* owner = nullptr;
        Event done{true, false};
        uint8_t status = helperwire::kRefused;
        uint8_t out[helperwire::kMaxOutput] = {};
        size_t outLen = 0;
    };
    struct Answer {
        const void* owner = nullptr;
        FilterChannel::Completion done;
    };
    bool Send(uint32_t id, uint8_t kind, uint32_t code, const uint8_t* in, size_t inLen, size_t outLen);
    uint32_t NextId();  // under mutex_
    uint8_t Call(uint8_t kind, uint32_t code, const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen,
                 Event* cancel, const void* owner);
    void ReaderMain(int fd);
    void Disconnect();
    // With mutex_ held: what the helper said (id 0).
    void OnStatus(uint8_t status);
    // With mutex_ held: fails every request that waits for an answer.
    void FailWaiters();

    const std::string path_;
    std::mutex connectMutex_;  // one connection attempt at a time
    mutable std::mutex mutex_;
    linuxhid::UniqueFd fd_;
    bool welcomed_ = false;
    bool everWelcomed_ = false;
    uint8_t status_ = helperwire::kRefused;
    // Key requests waiting for a welcome.
    std::vector<Waiter*> parked_;
    std::thread reader_;
    uint32_t nextId_ = 1;
    std::map<uint32_t, Waiter*> waiters_;
    std::map<uint32_t, Answer> answers_;  // requests without a waiting thread
    std::vector<Answer> failed_;          // answers failed under mutex_, run by the reader
    std::vector<uint8_t> table_;          // the last key table sent
};

}  // namespace platform::linuxfk
