/*
 * Routes key transitions and control requests for the filter driver. A transition goes through
 * Route, which decides at the press and remembers that choice for the release, then Deliver, which
 * hands the event to the oldest pending key request or queues it. A key request takes the front of
 * the queue or waits in pending_. held_ and swallowed_ count presses per key so that releases stay
 * paired with presses across a full queue and DropQueued. Every answer leaves through Answer and
 * reply_.
 */
#include "platform/KeyRouter.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Page in the upper half: page 7, usage 0x04 gives 0x00070004.
uint32_t KeyOf(uint16_t page, uint16_t usage) { return (uint32_t{page} << 16) | usage; }

// Takes one from a key's count; false when there was none.
bool TakeOne(std::map<uint32_t, unsigned>& counts, uint32_t key) {
    auto it = counts.find(key);
    if (it == counts.end()) return false;
    if (--it->second == 0) counts.erase(it);
    return true;
}

}  // namespace

// The event is encoded for the request's own output size (4 or 12 bytes, as Control accepted);
// without an event the reply carries no bytes.
void KeyRouter::Answer(RequestId id, FilterResult result, const filter::KeyEvent* event, size_t outLen) {
    uint8_t out[filter::kTimedKeyEventBytes] = {};
    if (!event) return reply_(id, result, nullptr, 0);
    filter::EncodeKeyEvent(*event, out, outLen);
    reply_(id, result, out, outLen);
}

bool KeyRouter::Control(RequestId id, Owner owner, uint32_t code, const uint8_t* in, size_t inLen, size_t outLen) {
    // Every request except a key request that waits is answered before Control returns; true keeps
    // the client.
    auto done = [&](bool ok) {
        Answer(id, ok ? FilterResult::kCompleted : FilterResult::kRefused, nullptr, 0);
        return true;
    };
    switch (code) {
    case filter::kPrepareFirst:
        if (inLen != 0 || outLen != 0) return done(false);
        capture_ = false;
        return done(true);
    case filter::kPrepareSecond:
        if (inLen != 0 || outLen != 0) return done(false);
        DropQueued();
        return done(true);
    case filter::kCapture: {
        if (inLen != 4 || outLen != 0 || !in) return done(false);
        uint32_t value = 0;
        std::memcpy(&value, in, 4);
        if (value != 0) return done(false);
        capture_ = true;
        return done(true);
    }
    case filter::kKeyTable:
        if ((inLen != filter::kKeyTableBytes && inLen != filter::kClearTableBytes) || outLen != 0 || !in)
            return done(false);
        table_.clear();
        // Each 4-byte entry gives usage in byte 0, page in byte 2 and the taken flag in byte 3;
        // the table is cleared first, so each request replaces it whole.
        for (size_t i = 0; i + 4 <= inLen; i += 4)
            if (in[i + 3] & filter::kEntryTaken) table_.insert(KeyOf(in[i + 2], in[i]));
        return done(true);
    case filter::kKeyRequest:
        if (inLen != 0 || (outLen != filter::kKeyEventBytes && outLen != filter::kTimedKeyEventBytes))
            return done(false);
        // An event that was already queued answers at once, oldest first.
        if (!queue_.empty()) {
            const filter::KeyEvent event = queue_.front().event;
            queue_.pop_front();
            Answer(id, FilterResult::kCompleted, &event, outLen);
            return true;
        }
        // With 64 requests waiting, the 65th is refused and false tells the caller to drop the
        // sender.
        if (pending_.size() >= kMaxPending) {
            done(false);
            return false;
        }
        pending_.push_back({id, owner, outLen});
        return true;
    default:
        return done(false);
    }
}

void KeyRouter::Cancel(RequestId id, bool endsCapture) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.id == id; });
    if (it == pending_.end()) return;  // answered already: completion wins
    pending_.erase(it);
    if (endsCapture) capture_ = false;
    Answer(id, FilterResult::kCancelled, nullptr, 0);
}

void KeyRouter::CancelOwned(Owner owner) {
    std::vector<RequestId> cancelled;
    // Ids are collected and answered only after the loop, so reply_ never runs while pending_ is
    // being walked.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->owner == owner) {
            cancelled.push_back(it->id);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (RequestId id : cancelled) Answer(id, FilterResult::kCancelled, nullptr, 0);
}

void KeyRouter::StopReading(Owner owner) {
    capture_ = false;  // with nobody reading, capturing would swallow the keyboard
    CancelOwned(owner);
}

void KeyRouter::Closed(Owner owner, bool last) {
    if (last) {
        capture_ = false;
        table_.clear();
    }
    CancelOwned(owner);
}

bool KeyRouter::Wants(uint16_t page, uint16_t usage) const {
    // Table keys hold one-byte usages, so the usage is masked: usage 0x104 on page 7 matches entry
    // 0x00070004.
    return capture_ || table_.count(KeyOf(page, usage & 0xFF)) != 0;
}

void KeyRouter::Deliver(uint16_t page, uint16_t usage, bool pressed, int64_t timeUs) {
    const uint32_t key = KeyOf(page, usage);
    // The queue counts as full only when nobody waits, since a pending request takes the event
    // directly.
    const bool full = pending_.empty() && queue_.size() >= kMaxQueued;
    if (pressed) {
        if (full) {
            ++swallowed_[key];  // neither the press nor, later, its release
            return;
        }
        ++held_[key];
    } else if (TakeOne(swallowed_, key)) {
        return;
    } else if (!TakeOne(held_, key) && full) {
        return;  // no press of it was handed on: nothing is owed
    }
    const filter::KeyEvent event{usage, static_cast<uint8_t>(page), pressed, timeUs};
    if (!pending_.empty()) {
        const Pending p = pending_.front();
        pending_.pop_front();
        Answer(p.id, FilterResult::kCompletedAfterPending, &event, p.outLen);
        return;
    }
    queue_.push_back({event, key});
}

bool KeyRouter::Route(uint16_t page, uint16_t usage, bool pressed, int64_t timeUs) {
    const uint32_t key = KeyOf(page, usage);
    bool taken = Wants(page, usage);
    if (pressed) {
        // The route chosen at the press decides the release even if the table or capture changed;
        // a release with no recorded press uses Wants at that moment.
        routes_[key] = taken;
    } else if (auto it = routes_.find(key); it != routes_.end()) {
        taken = it->second;
        routes_.erase(it);
    }
    if (taken) Deliver(page, usage, pressed, timeUs);
    return taken;
}

void KeyRouter::DropQueued() {
    // A restarted reader must not see keys pressed before it existed; but a
    // release whose press the program has read is owed to it, whenever that was.
    std::map<uint32_t, unsigned> dropped;  // presses dropped here, not yet matched
    std::deque<Queued> kept;
    // For a queue [A down, B up, A up] with B held, A down is counted, B up is kept as owed, and A
    // up cancels A down, leaving [B up].
    for (const Queued& q : queue_) {
        if (q.event.pressed) {
            ++dropped[q.key];
        } else if (!TakeOne(dropped, q.key)) {
            kept.push_back(q);
        }
    }
    queue_.swap(kept);
    // The dropped presses of keys still down: their releases go when they come.
    for (const auto& [key, n] : dropped) {
        for (unsigned i = 0; i < n; ++i) TakeOne(held_, key);
        swallowed_[key] += n;
    }
}

// Pending requests are dropped without an answer.
void KeyRouter::Reset() {
    capture_ = false;
    table_.clear();
    queue_.clear();
    pending_.clear();
    held_.clear();
    swallowed_.clear();
    routes_.clear();
}

}  // namespace platform
