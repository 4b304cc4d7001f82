// The routing both filter drivers run: the emulated one and kbconf-helper.

#include "platform/KeyRouter.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using platform::FilterResult;
using platform::KeyRouter;
namespace filter = platform::filter;

// One callback from the router: the request it answers, how it was answered, and a copy of the
// output bytes.
struct Answer {
    KeyRouter::RequestId id;
    FilterResult result;
    std::vector<uint8_t> out;
};

// Holds a router whose answer callback appends to answers. A test therefore sees every answer in
// order, whether it came during Control or later from Deliver, Cancel or Closed.
struct Rig {
    std::vector<Answer> answers;
    KeyRouter router{[this](KeyRouter::RequestId id, FilterResult result, const uint8_t* out, size_t len) {
        answers.push_back({id, result, std::vector<uint8_t>(out, out + len)});
    }};
    // Request ids start at 1 and rise by one per Send, so the id just before a returned id belongs
    // to the previous Send.
    KeyRouter::RequestId nextId = 1;
    const int owner = 0;

    // Sends a request; its answer when it came at once.
    std::optional<Answer> Send(uint32_t code, std::vector<uint8_t> in = {}, size_t outLen = 0,
                               KeyRouter::RequestId* id = nullptr) {
        // A new answer during Control means the request was finished at once. No new answer means
        // the router kept it pending.
        const size_t before = answers.size();
        const KeyRouter::RequestId mine = nextId++;
        if (id) *id = mine;
        router.Control(mine, &owner, code, in.empty() ? nullptr : in.data(), in.size(), outLen);
        if (answers.size() == before) return std::nullopt;
        return answers.back();
    }
    // Builds a zero-filled key table of four-byte entries: the usage's low byte, bits 8 to 15 of
    // the code, the page, then the taken flag. For example, 0x70004 becomes 04 00 07 kEntryTaken.
    std::vector<uint8_t> Table(std::vector<uint32_t> codes, size_t bytes = filter::kKeyTableBytes) {
        std::vector<uint8_t> t(bytes, 0);
        for (size_t i = 0; i < codes.size(); ++i) {
            t[i * 4] = static_cast<uint8_t>(codes[i] & 0xFF);
            t[i * 4 + 1] = static_cast<uint8_t>(codes[i] >> 8);
            t[i * 4 + 2] = static_cast<uint8_t>(codes[i] >> 16);
            t[i * 4 + 3] = filter::kEntryTaken;
        }
        return t;
    }
    // Reads what is queued, one key request at a time.
    std::vector<filter::KeyEvent> Drain() {
        std::vector<filter::KeyEvent> got;
        // Stops at the first request that is not completed at once, so a pending request ends the
        // loop instead of spinning.
        while (router.QueuedEvents() != 0) {
            auto a = Send(filter::kKeyRequest, {}, filter::kTimedKeyEventBytes);
            if (!a || a->result != FilterResult::kCompleted) break;
            got.push_back(filter::DecodeKeyEvent(a->out.data(), a->out.size()));
        }
        return got;
    }
    static filter::KeyEvent Ev(uint16_t usage, bool pressed, int64_t us = 0, uint8_t page = 7) {
        return {usage, page, pressed, us};
    }
};

struct Router : ::testing::Test, Rig {};

// Every case goes to the same router in order; an empty expected result means the request must
// stay pending.
TEST_F(Router, RequestsWithTheWrongBuffersAreRefused) {
    const std::vector<uint8_t> zero4(4, 0), one4{1, 0, 0, 0};
    const struct {
        const char* what;
        uint32_t code;
        std::vector<uint8_t> in;
        size_t outLen;
        std::optional<FilterResult> result;  // nullopt: kept pending
    } cases[] = {
        {"first preparation", filter::kPrepareFirst, {}, 0, FilterResult::kCompleted},
        {"first preparation with input", filter::kPrepareFirst, zero4, 0, FilterResult::kRefused},
        {"second preparation with output", filter::kPrepareSecond, {}, 4, FilterResult::kRefused},
        {"capture", filter::kCapture, zero4, 0, FilterResult::kCompleted},
        {"capture of another value", filter::kCapture, one4, 0, FilterResult::kRefused},
        {"capture of 2 bytes", filter::kCapture, {0, 0}, 0, FilterResult::kRefused},
        {"key table", filter::kKeyTable, Table({}), 0, FilterResult::kCompleted},
        {"clearing table", filter::kKeyTable, Table({}, filter::kClearTableBytes), 0, FilterResult::kCompleted},
        {"table of 512 bytes", filter::kKeyTable, Table({}, 512), 0, FilterResult::kRefused},
        {"key request", filter::kKeyRequest, {}, 4, std::nullopt},
        {"timed key request", filter::kKeyRequest, {}, 12, std::nullopt},
        {"key request for 8 bytes", filter::kKeyRequest, {}, 8, FilterResult::kRefused},
        {"key request with input", filter::kKeyRequest, zero4, 4, FilterResult::kRefused},
        {"unknown code", 0x226FFC, {}, 0, FilterResult::kRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = Send(c.code, c.in, c.outLen);
        ASSERT_EQ(a.has_value(), c.result.has_value());
        if (!a) continue;
        EXPECT_EQ(a->result, *c.result);
        EXPECT_TRUE(a->out.empty());
    }
}

TEST_F(Router, TheTableTakesFlaggedEntriesByPageAndTheUsagesLowByte) {
    auto table = Table({0x70004, 0xC00E9, 0x70105});
    // Clearing the flag byte of the third entry makes the router skip it, so only two codes
    // remain.
    table[8 + 3] = 0x01;  // not taken
    Send(filter::kKeyTable, table);
    EXPECT_EQ(router.KeyTable(), (std::vector<uint32_t>{0x70004, 0xC00E9}));
    EXPECT_TRUE(router.Wants(7, 0x04));
    // 0x104 has low byte 0x04, the same as the table entry.
    EXPECT_TRUE(router.Wants(7, 0x104));  // matched on the low byte
    EXPECT_TRUE(router.Wants(0x0C, 0xE9));
    EXPECT_FALSE(router.Wants(7, 0x05));
    EXPECT_FALSE(router.Wants(0x0C, 0x04));
    Send(filter::kKeyTable, Table({}, filter::kClearTableBytes));
    EXPECT_FALSE(router.Wants(7, 0x04));
}

// Route decides at the press and keeps that decision for the release. Key 4 goes to the program
// under the first table, and its release still does under the second. Key 5 was not wanted when
// pressed, so its release goes to the system.
TEST_F(Router, KeysKeepTheirRouteFromPressToRelease) {
    Send(filter::kKeyTable, Table({0x70004}));
    EXPECT_TRUE(router.Route(7, 4, true, 10));
    EXPECT_FALSE(router.Route(7, 5, true, 11));
    Send(filter::kKeyTable, Table({0x70005}));
    EXPECT_TRUE(router.Route(7, 4, false, 12));   // the program saw the press
    EXPECT_FALSE(router.Route(7, 5, false, 13));  // the system did
    // A four-byte zero capture sends every key to the program. The first preparation then ends
    // capture, yet the release of 0x20 follows its press.
    Send(filter::kCapture, {0, 0, 0, 0});
    EXPECT_TRUE(router.Route(7, 0x20, true, 14));
    Send(filter::kPrepareFirst);
    EXPECT_TRUE(router.Route(7, 0x20, false, 15));
    // Only keys routed to the program are queued, each with the time given to Route.
    EXPECT_EQ(Drain(), (std::vector<filter::KeyEvent>{Ev(4, true, 10), Ev(4, false, 12), Ev(0x20, true, 14),
                                                      Ev(0x20, false, 15)}));
}

TEST_F(Router, KeyRequestsReturnTheEventWithItsTimeWhenTheBufferHasRoom) {
    router.Deliver(7, 0x104, true, 0x0102030405060708);
    auto plain = Send(filter::kKeyRequest, {}, filter::kKeyEventBytes);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->result, FilterResult::kCompleted);
    // Plain layout: usage low byte, usage high byte, page, then 1 for pressed, so 0x104 on page 7
    // gives 04 01 07 01.
    EXPECT_EQ(plain->out, (std::vector<uint8_t>{0x04, 0x01, 7, 1}));

    KeyRouter::RequestId id = 0;
    // The plain read left the queue empty, so this timed request is held until the next Deliver
    // answers it.
    EXPECT_FALSE(Send(filter::kKeyRequest, {}, filter::kTimedKeyEventBytes, &id));
    EXPECT_EQ(router.PendingRequests(), 1u);
    router.Deliver(0x0C, 0xE9, false, -5);  // any clock's numbers
    ASSERT_EQ(answers.back().id, id);
    EXPECT_EQ(answers.back().result, FilterResult::kCompletedAfterPending);
    // The timed layout adds the time as eight little-endian bytes in two's complement, so -5 is FB
    // followed by seven FF.
    EXPECT_EQ(answers.back().out,
              (std::vector<uint8_t>{0xE9, 0, 0x0C, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(filter::DecodeKeyEvent(answers.back().out.data(), 12), Ev(0xE9, false, -5, 0x0C));
}

// Every case starts the same way: the table holds one key, capture is on, and one key request is
// pending on an empty queue.
TEST_F(Router, WhatEndsCaptureAndWhatKeepsIt) {
    using Id = KeyRouter::RequestId;
    const struct {
        const char* what;
        void (*act)(Rig&, Id pending);
        bool capturing;
    } cases[] = {
        {"the first preparation", [](Rig& t, Id) { t.Send(filter::kPrepareFirst); }, false},
        {"the second preparation", [](Rig& t, Id) { t.Send(filter::kPrepareSecond); }, true},
        {"a stopping reader", [](Rig& t, Id) { t.router.StopReading(&t.owner); }, false},
        {"a cancel that ends reading", [](Rig& t, Id id) { t.router.Cancel(id, true); }, false},
        {"a cancel of a re-open", [](Rig& t, Id id) { t.router.Cancel(id, false); }, true},
        {"a cancel of an answered request",
         [](Rig& t, Id) {
             KeyRouter::RequestId id = 0;
             t.Send(filter::kKeyRequest, {}, 4, &id);  // queued behind the pending one
             // Deliver answers the older pending request, so the cancel below finds it already
             // answered and capture stays on.
             t.router.Deliver(7, 4, true, 0);
             // Ids rise by one per Send, so id - 1 is the request left pending by the setup.
             t.router.Cancel(id - 1, true);
         },
         true},
        {"a handle that closes", [](Rig& t, Id) { t.router.Closed(&t.owner, false); }, true},
        {"the last handle that closes", [](Rig& t, Id) { t.router.Closed(&t.owner, true); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rig per case keeps one action's effects out of the next.
        Rig t;
        t.Send(filter::kKeyTable, t.Table({0x70004}));
        t.Send(filter::kCapture, {0, 0, 0, 0});
        KeyRouter::RequestId pending = 0;
        t.Send(filter::kKeyRequest, {}, 4, &pending);
        c.act(t, pending);
        EXPECT_EQ(t.router.Capturing(), c.capturing);
        // Whatever ended the pending request answered it once.
        size_t answersForIt = 0;
        for (auto& a : t.answers) answersForIt += a.id == pending;
        EXPECT_LE(answersForIt, 1u);
    }
}

TEST_F(Router, CancelledRequestsAreAnsweredOnceAndTheLastCloseClearsTheTable) {
    const int reader = 1;
    Send(filter::kKeyTable, Table({0x70004}));
    // Two readers each leave a key request pending. Closing one handle cancels only that reader's
    // request and keeps the table.
    router.Control(100, &reader, filter::kKeyRequest, nullptr, 0, 4);
    router.Control(101, &owner, filter::kKeyRequest, nullptr, 0, 4);
    router.Closed(&reader, false);
    // answers[0] is the table's own answer, so the second entry is the first one caused by the
    // close.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].id, 100u);
    EXPECT_EQ(answers[1].result, FilterResult::kCancelled);
    router.Cancel(100, true);  // already answered
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_EQ(router.KeyTable().size(), 1u);
    // Closing the last handle cancels the remaining request and empties the table.
    router.Closed(&owner, true);
    EXPECT_EQ(answers.back().id, 101u);
    EXPECT_EQ(answers.back().result, FilterResult::kCancelled);
    EXPECT_TRUE(router.KeyTable().empty());  // nobody reads: every key is the system's again
}

// A reader that stopped asking must not cost a pressed key its release.
TEST_F(Router, AFullQueueDropsPressesButNeverAReleaseOwedToTheProgram) {
    router.Deliver(7, 4, true, 1);  // A down
    ASSERT_EQ(Drain(), std::vector<filter::KeyEvent>{Ev(4, true, 1)});
    router.Deliver(7, 6, true, 2);  // C down, still queued when the queue fills
    // Alternates press and release of key 5, starting with a press at i = 1, until the queue holds
    // exactly kMaxQueued events.
    for (size_t i = 1; router.QueuedEvents() < KeyRouter::kMaxQueued; ++i) router.Deliver(7, 5, i % 2 == 1, 3);
    router.Deliver(7, 7, true, 4);   // D: no room
    router.Deliver(7, 6, false, 5);  // C's press is queued: its release is owed
    router.Deliver(7, 7, false, 6);  // D's press was dropped: so is its release
    router.Deliver(7, 4, false, 7);  // A's press was read: owed
    // Two over the limit: the releases of C and A, whose presses the program has. D's press and
    // release are both gone.
    EXPECT_EQ(router.QueuedEvents(), KeyRouter::kMaxQueued + 2);
    const auto got = Drain();
    ASSERT_EQ(got.size(), KeyRouter::kMaxQueued + 2);
    EXPECT_EQ(got.front(), Ev(6, true, 2));
    EXPECT_EQ(got[got.size() - 2], Ev(6, false, 5));
    EXPECT_EQ(got.back(), Ev(4, false, 7));
    for (const auto& e : got) EXPECT_NE(e.usage, 7);
    router.Deliver(7, 7, true, 8);  // room again
    EXPECT_EQ(Drain(), std::vector<filter::KeyEvent>{Ev(7, true, 8)});
}

TEST_F(Router, TheSecondPreparationKeepsOnlyTheReleasesOfPressesTheProgramRead) {
    router.Deliver(7, 4, true, 1);  // A down, read
    Drain();
    router.Deliver(7, 5, true, 2);   // B down, stays down
    router.Deliver(7, 6, true, 3);   // C tapped
    router.Deliver(7, 6, false, 4);  //
    router.Deliver(7, 4, false, 5);  // A up: owed
    Send(filter::kPrepareSecond);
    // The second preparation empties the queue except for releases of presses already read. A's
    // release stays, while B's press and C's tap are dropped.
    EXPECT_EQ(router.QueuedEvents(), 1u);
    router.Deliver(7, 5, false, 6);  // B's press was dropped: its release goes too
    router.Deliver(7, 5, true, 7);
    EXPECT_EQ(Drain(), (std::vector<filter::KeyEvent>{Ev(4, false, 5), Ev(5, true, 7)}));
}

TEST_F(Router, PendingKeyRequestsAreBounded) {
    // Each key request on an empty queue stays pending, up to kMaxPending of them.
    for (size_t i = 0; i < KeyRouter::kMaxPending; ++i)
        EXPECT_TRUE(router.Control(nextId++, &owner, filter::kKeyRequest, nullptr, 0, 4));
    EXPECT_TRUE(answers.empty());
    // One more is refused at once: Control returns false and the pending count does not grow.
    EXPECT_FALSE(router.Control(nextId, &owner, filter::kKeyRequest, nullptr, 0, 4));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, nextId);
    EXPECT_EQ(answers[0].result, FilterResult::kRefused);
    EXPECT_EQ(router.PendingRequests(), KeyRouter::kMaxPending);
    // Other requests are answered at once and never count.
    EXPECT_TRUE(router.Control(nextId + 1, &owner, filter::kPrepareFirst, nullptr, 0, 0));
}

// Reset ends capture, empties the table and the queue, and drops pending requests without
// answering them.
TEST_F(Router, ResetForgetsTheProgram) {
    Send(filter::kKeyTable, Table({0x70004}));
    Send(filter::kCapture, {0, 0, 0, 0});
    router.Deliver(7, 4, true, 1);
    router.Reset();
    EXPECT_FALSE(router.Capturing());
    EXPECT_TRUE(router.KeyTable().empty());
    EXPECT_EQ(router.QueuedEvents(), 0u);
    Send(filter::kKeyRequest, {}, 4);
    const size_t before = answers.size();
    router.Reset();
    EXPECT_EQ(router.PendingRequests(), 0u);
    EXPECT_EQ(answers.size(), before);  // nobody is left to answer
}

}  // namespace
