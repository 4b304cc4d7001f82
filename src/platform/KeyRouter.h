#pragma once
// The filter driver's routing, the one piece of it that both drivers run: the
// emulated one (FilterEngine, in process) and kbconf-helper (KeyService, for
// its one client). It decides which keys the program takes, keeps the key
// events waiting for its key requests, and answers the control requests
// (codes and buffers in platform/FilterCodes.h). No I/O, no locking, no
// waiting: the caller serialises the calls and carries the answers, which come
// through the Reply function, at once or (a key request) later.
//
// - The program takes the keys of its table, or every key while it captures.
//   A key is routed at its press; its release follows the press even when the
//   table or capture changed in between, so neither side ever sees a press
//   without its release.
// - Capture ends with kPrepareFirst, when the program stops reading
//   (StopReading, or a cancel that says so), and when its last handle closes.
// - The queue. At most kMaxQueued events wait for a key request; a press that
//   finds the queue full is dropped, and so is the release of that press when
//   it comes. A release of a press the program was handed is never dropped: it
//   is queued even when the queue is full, so the queue holds at most
//   kMaxQueued events plus one release for each key the program holds.
//   kPrepareSecond drops the queued presses with their releases, and keeps the
//   releases the program is owed for presses it has read; the release of a
//   dropped press that is still down is dropped when it comes.
// - At most kMaxPending key requests wait; one more is refused, and Control
//   returns false so the service can drop the client that sent it.
//
// Nothing of a key is kept beyond the queue and the keys that are down.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/FilterCodes.h"
#include "platform/FilterDriver.h"

namespace platform {

class KeyRouter {
public:
    using RequestId = uint64_t;
    // Groups requests (a handle of the emulated driver; the service has one client).
    using Owner = const void*;
    // How request `id` ended: kCompleted (at once), kCompletedAfterPending (a
    // key request that waited), kRefused or kCancelled, with its output bytes
    // (a key event, len 4 or 12) or none.
    using Reply = std::function<void(RequestId id, FilterResult result, const uint8_t* out, size_t len)>;

    static constexpr size_t kMaxQueued = 1024;
    static constexpr size_t kMaxPending = 64;

    explicit KeyRouter(Reply reply) : reply_(std::move(reply)) {}

    // One control request; `outLen` is the size of the caller's output buffer.
    // False only when it is a key request beyond kMaxPending (refused).
    bool Control(RequestId id, Owner owner, uint32_t code, const uint8_t* in, size_t inLen, size_t outLen);
    // Ends the pending request `id` without an event (kCancelled); with
    // `endsCapture` capture ends with it. A request that has been answered
    // already is left alone, and then nothing changes: completion wins.
    void Cancel(RequestId id, bool endsCapture);
    // The owner stops reading: its pending requests are cancelled, capture ends.
    void StopReading(Owner owner);
    // A handle of the owner closed: its pending requests are cancelled; after
    // the last one nobody reads, so capture ends and the key table goes.
    void Closed(Owner owner, bool last);

    // Asked at a key's press: does the program take it?
    bool Wants(uint16_t page, uint16_t usage) const;
    // A transition of a key the program takes: a press Wants agreed to, or
    // the release of such a press. `timeUs`: when it happened (monotonic).
    void Deliver(uint16_t page, uint16_t usage, bool pressed, int64_t timeUs);
    // Wants and Deliver in one, for a caller that lets the router remember
    // each key's route from press to release. True when the program took it;
    // false: it passes through to the system.
    bool Route(uint16_t page, uint16_t usage, bool pressed, int64_t timeUs);

    // The program went away: table, capture, queue, pending requests (not
    // answered) and what it held are forgotten.
    void Reset();

    bool Capturing() const { return capture_; }
    // The keys taken, as (page << 16) | usage, sorted.
    std::vector<uint32_t> KeyTable() const { return {table_.begin(), table_.end()}; }
    size_t TableSize() const { return table_.size(); }
    size_t PendingRequests() const { return pending_.size(); }
    size_t QueuedEvents() const { return queue_.size(); }

private:
    struct Pending {
        RequestId id;
        Owner owner;
        size_t outLen;
    };
    struct Queued {
        filter::KeyEvent event;
        uint32_t key;  // (page << 16) | usage, with the whole page
    };

    void Answer(RequestId id, FilterResult result, const filter::KeyEvent* event, size_t outLen);
    void CancelOwned(Owner owner);
    void DropQueued();

    Reply reply_;
    bool capture_ = false;
    std::set<uint32_t> table_;
    std::deque<Queued> queue_;
    std::deque<Pending> pending_;
    std::map<uint32_t, unsigned> held_;       // presses handed on whose release is owed
    std::map<uint32_t, unsigned> swallowed_;  // presses dropped whose release is still to come
    std::map<uint32_t, bool> routes_;         // for Route: taken at its press
};

}  // namespace platform
