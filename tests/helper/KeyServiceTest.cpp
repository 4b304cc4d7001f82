/*
 * Drives a KeyService end to end over a real Unix SOCK_SEQPACKET socket, with fake evdev nodes,
 * pipes standing in for the virtual keyboard, the virtual pointer and each node's copy, a fake
 * session tracker, and a fake millisecond clock. The fixture's Start wires these fakes into
 * KeyServiceOptions and hands the service a bound, listening socket. Each test then steps the
 * service with Pump or RunOnce, talks to it through Client, and reads back what reached the
 * client, the copies and the virtual devices. Start must run before any Connect or Pump, and Pump
 * must run after anything sent to the service before its effects can be checked.
 */
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libevdev/libevdev.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EventPipe.h"
#include "FakeEvdev.h"
#include "FakeSessions.h"
#include "helper/FdEventSink.h"
#include "helper/KeyService.h"
#include "platform/FilterCodes.h"
#include "platform/linux/HelperProtocol.h"

namespace {

using platform::linuxhid::UniqueFd;
namespace wire = platform::linuxfk::helperwire;
using kbhelper::KeyService;

using helpertest::Ev;
using helpertest::kSyn;
using Pipe = helpertest::EventPipe;

// A client speaking the socket protocol directly; `hello` is the last status
// the service gave it (id 0).
struct Client {
    // Owned by the client; a SEQPACKET socket keeps each request and reply as one whole packet, so
    // one send is one message.
    UniqueFd fd;
    // Starts at 0xFF so a test can tell that no status with id 0 has arrived yet.
    uint8_t hello = 0xFF;
    // Ids start at 1 because id 0 is taken by hello status replies, which Take filters on.
    uint32_t nextId = 1;

    // Connects, then sends the hello with the flags in the header's code field. Tests pass 0 for a
    // process that was served before, and the default for a first connection. Nothing is read
    // here; the fixture's Connect pumps the service and then reads the status.
    explicit Client(const std::string& path, uint32_t helloFlags = wire::kHelloFirstConnection) {
        fd = UniqueFd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        EXPECT_EQ(::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        const wire::RequestHeader h{0, wire::kHello, {}, helloFlags, 0};
        ::send(fd.Get(), &h, sizeof h, MSG_NOSIGNAL);
    }
    // Builds one packet from the header followed by the payload. An id of 0 takes the next fresh
    // id; an explicit id lets a cancel name an earlier request. The returned id is what the
    // matching reply carries.
    uint32_t Send(uint8_t kind, uint32_t code, std::vector<uint8_t> in = {}, uint32_t outLen = 0, uint32_t id = 0) {
        if (!id) id = nextId++;
        wire::RequestHeader h{id, kind, {}, code, outLen};
        std::vector<uint8_t> msg(sizeof h);
        std::memcpy(msg.data(), &h, sizeof h);
        msg.insert(msg.end(), in.begin(), in.end());
        EXPECT_EQ(::send(fd.Get(), msg.data(), msg.size(), MSG_NOSIGNAL), static_cast<ssize_t>(msg.size()));
        return id;
    }
    // One answer to a request: its id, its status and any output bytes that followed the header.
    struct Reply {
        uint32_t id;
        uint8_t status;
        std::vector<uint8_t> out;
    };
    // Drains every packet that is ready without blocking. A packet shorter than a header ends the
    // loop, and so does a closed or empty socket (recv returns 0 or -1). Status packets with id 0
    // only update `hello` and are not returned, so the result holds replies to numbered requests
    // only.
    std::vector<Reply> Take() {
        std::vector<Reply> out;
        uint8_t buffer[64];
        for (;;) {
            const ssize_t n = ::recv(fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < static_cast<ssize_t>(sizeof(wire::ReplyHeader))) return out;
            wire::ReplyHeader h;
            std::memcpy(&h, buffer, sizeof h);
            if (h.id == 0) {
                hello = h.status;
                continue;
            }
            out.push_back({h.id, h.status, std::vector<uint8_t>(buffer + sizeof h, buffer + n)});
        }
    }
    // True only when the service has closed its end: pending packets are read and thrown away
    // until recv returns 0. Data still arriving with the socket open, or nothing readable at all,
    // gives false.
    bool Closed() {
        pollfd p{fd.Get(), POLLIN, 0};
        uint8_t b[64];
        while (::poll(&p, 1, 0) == 1) {
            const ssize_t n = ::recv(fd.Get(), b, sizeof b, MSG_DONTWAIT);
            if (n == 0) return true;
            if (n < 0) return false;
        }
        return false;
    }
};

// Builds a 1024-byte key table with 4 bytes per entry, filled in order and zero after the last.
// Byte 0 is the low byte of the code, byte 1 stays 0, byte 2 is the code shifted right by 16 and
// byte 3 is 0x02. For example, 0x70068 gives {0x68, 0x00, 0x07, 0x02}.
std::vector<uint8_t> Table(std::vector<uint32_t> codes) {
    std::vector<uint8_t> t(1024, 0);
    for (size_t i = 0; i < codes.size(); ++i) {
        t[i * 4] = static_cast<uint8_t>(codes[i] & 0xFF);
        t[i * 4 + 2] = static_cast<uint8_t>(codes[i] >> 16);
        t[i * 4 + 3] = 0x02;
    }
    return t;
}

// The 4-byte reply layout checked against key requests: usage low byte, usage high byte, page,
// then 1 or 0 for pressed. For example, KeyEvent(0x68, 7, true) is {0x68, 0x00, 0x07, 0x01}.
std::vector<uint8_t> KeyEvent(uint16_t usage, uint8_t page, bool pressed) {
    return {static_cast<uint8_t>(usage & 0xFF), static_cast<uint8_t>(usage >> 8), page, uint8_t{pressed}};
}

// A 64-byte keyboard record with bytes 0 and 1 set to 0x05 and 1 and one bit per usage from byte 3
// on. Usage u sets bit u % 8 of byte 3 + u / 8. For example, 0x05 sets bit 5 of byte 3, and 0xE1
// (225) sets bit 1 of byte 31.
std::vector<uint8_t> KeyboardRecord(std::vector<uint8_t> usages) {
    std::vector<uint8_t> r(64, 0);
    r[0] = 0x05;
    r[1] = 1;
    for (uint8_t u : usages) r[3 + u / 8] |= static_cast<uint8_t>(1u << (u % 8));
    return r;
}

using platform::filter::kCapture;
using platform::filter::kKeyRequest;
using platform::filter::kKeyTable;

// Each test gets a fresh temporary directory for the socket and one present node at
// /dev/input/event3. Start builds the service from the fields below, so a test sets fields such as
// uinputWorks, seat or keepAlive before calling Start.
struct KeyServiceTest : ::testing::Test {
    std::string dir, socketPath;
    // findNodes returns these paths in map order, and openNode throws for a path that is not here,
    // so a test must add or erase entries before a rescan.
    std::map<std::string, fakeevdev::Node*> present;  // path -> node
    // Filled lazily: makeCopy, Copy and the fixture's other indexing all create an empty pipe for
    // a node on first use.
    std::map<fakeevdev::Node*, Pipe> copies;
    std::map<fakeevdev::Node*, Pipe> copyFeedback;  // what readers of a copy write to it
    // Counts successful makeCopy calls, so a test can show a copy was kept rather than made again.
    int copiesMade = 0;
    // The only time the service sees through `now`; tests move it forward by hand to cross the
    // stall bound.
    int64_t clockMs = 1000;
    // Receive what the service writes to the virtual keyboard and the virtual pointer.
    Pipe keys, pointer;
    std::shared_ptr<helpertest::FakeSessions> sessions = std::make_shared<helpertest::FakeSessions>();
    std::string seat;  // the keyboard's, as udev says (empty: none said)
    std::vector<std::string> notes;
    // When false, makeCopy returns null, so the service gets no copy for any node.
    bool uinputWorks = true;
    std::function<void()> keepAlive;
    std::chrono::milliseconds keepAliveEvery{0};
    std::unique_ptr<KeyService> service;

    // mkdtemp replaces the X's in place, so the template must be a writable array. The socket
    // lives inside the new directory.
    void SetUp() override {
        char tmpl[] = "/tmp/kbconf-helper-test-XXXXXX";
        dir = ::mkdtemp(tmpl);
        socketPath = dir + "/helper.sock";
        present["/dev/input/event3"] = fakeevdev::Make();
    }
    void TearDown() override {
        // The service is destroyed first, while the socket path, the pipes and the fake nodes it
        // holds still exist.
        service.reset();
        ::unlink(socketPath.c_str());
        ::rmdir(dir.c_str());
        // The copy pipes are dropped only after the service has let go of its duplicates of them.
        copies.clear();
        fakeevdev::Clear();
    }
    // Indexing with [] adds a null entry for a path that is not present.
    fakeevdev::Node* Node(const char* path = "/dev/input/event3") { return present[path]; }

    // The service receives a socket that is already bound and listening, so clients can connect as
    // soon as Start returns.
    void Start() {
        UniqueFd listener(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, socketPath.c_str());
        ASSERT_EQ(::bind(listener.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::listen(listener.Get(), 4), 0);
        kbhelper::KeyServiceOptions o;
        // Path discovery and opening both go through `present`, which lets tests plug and unplug
        // nodes without touching /dev.
        o.findNodes = [this] {
            std::vector<std::string> paths;
            for (auto& [path, node] : present) paths.push_back(path);
            return paths;
        };
        o.openNode = [this](const std::string& path) { return fakeevdev::Open(present.at(path)); };
        // The fake node is found from the fd of the libevdev handle the service opened. The sink
        // gets its own duplicate of the copy pipe's write end, plus a non-blocking duplicate of
        // the feedback pipe's read end so the service can poll it for LED writes without blocking.
        o.makeCopy = [this](libevdev* dev) -> std::unique_ptr<kbhelper::EventSink> {
            if (!uinputWorks) return nullptr;
            fakeevdev::Node* node = fakeevdev::ByFd(libevdev_get_fd(dev));
            Pipe& p = copies[node];
            UniqueFd feedback(::dup(copyFeedback[node].read.Get()));
            ::fcntl(feedback.Get(), F_SETFL, O_NONBLOCK);
            ++copiesMade;
            return std::make_unique<kbhelper::FdEventSink>(UniqueFd(::dup(p.write.Get())), std::move(feedback));
        };
        // The fake clock is read at each call, so changes to clockMs take effect on the next Pump.
        o.now = [this] { return clockMs; };
        o.sessions = sessions;
        o.keyboardSeat = [this] { return seat; };
        o.log = [this](const std::string& line) { notes.push_back(line); };
        o.keepAlive = keepAlive;
        o.keepAliveEvery = keepAliveEvery;
        // The keyboard and pointer sinks also write through duplicated fds, so the test keeps the
        // read ends of `keys` and `pointer` after the service closes its copies.
        service = std::make_unique<KeyService>(
            std::move(listener), std::make_unique<kbhelper::FdEventSink>(UniqueFd(::dup(keys.write.Get()))),
            std::make_unique<kbhelper::FdEventSink>(UniqueFd(::dup(pointer.write.Get()))), o);
        ASSERT_TRUE(service->Ok());
    }
    // Lets the service handle everything that is ready.
    void Pump() {
        // Keeps stepping until a round reports nothing handled, so chained work such as a reply
        // that frees a queued key also finishes before the test checks.
        while (service->RunOnce(10) > 0) {
        }
    }
    // Pumps once so the service reads the hello, then calls Take to record the status in `hello`.
    // Any numbered replies taken here are thrown away.
    std::unique_ptr<Client> Connect(uint32_t helloFlags = wire::kHelloFirstConnection) {
        auto c = std::make_unique<Client>(socketPath, helloFlags);
        Pump();
        c->Take();
        return c;
    }
    // Matches a substring of any log line, so a test can check a message without its exact wording
    // around it.
    bool Noted(const std::string& text) const {
        return std::any_of(notes.begin(), notes.end(), [&](auto& n) { return n.find(text) != std::string::npos; });
    }
    // Takes everything the service has written to that node's copy since the last call. Tests also
    // call it just to drain the pipe.
    std::vector<Ev> Copy(const char* path = "/dev/input/event3") { return copies[Node(path)].Take(); }
};

// A key whose scan code is in the table goes only to the client, even when its key code matches a
// key that is not in the table. Every other event, and each pass-through key with its scan and
// report, goes to the copy.
TEST_F(KeyServiceTest, ScanCodesDecideWhatTheClientGetsAndEverythingElseReachesTheCopy) {
    Start();
    auto client = Connect();
    ASSERT_EQ(client->hello, wire::kWelcome);
    ASSERT_TRUE(service->AllGrabbed());
    // G1 (F13) and the non-US key 0x32, whose key code it shares with 0x31.
    client->Send(wire::kControl, kKeyTable, Table({0x70068, 0x70032}));
    // Asks for one key with 4 output bytes. No key is waiting yet, so the service holds the
    // request open, and the key that later arrives completes it with kCompletedAfterPending.
    const uint32_t request = client->Send(wire::kControl, kKeyRequest, {}, 4);
    Pump();
    EXPECT_EQ(client->Take().size(), 1u);  // the table; the key request waits

    fakeevdev::Node* n = Node();
    n->Key(0x70068, KEY_F13, 1);
    n->Key(0, KEY_F13, 2);  // repeat: neither side sees it
    n->Key(0x70068, KEY_F13, 0);
    // 0x70031 is not in the table, so this pair reaches the copy, while 0x70032 further down, with
    // the same key code, is intercepted.
    n->Key(0x70031, KEY_BACKSLASH, 1);
    n->Key(0x70031, KEY_BACKSLASH, 0);
    n->Key(0x70032, KEY_BACKSLASH, 1);
    n->Send(EV_REL, REL_X, 5);
    n->Send(EV_SYN, SYN_REPORT, 0);
    Pump();
    // These two requests are answered at once from keys already queued, in order: F13's release,
    // then the 0x32 press.
    client->Send(wire::kControl, kKeyRequest, {}, 4);
    client->Send(wire::kControl, kKeyRequest, {}, 4);
    Pump();
    auto replies = client->Take();
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].id, request);
    EXPECT_EQ(replies[0].status, wire::kCompletedAfterPending);
    EXPECT_EQ(replies[0].out, KeyEvent(0x68, 7, true));
    EXPECT_EQ(replies[1].out, KeyEvent(0x68, 7, false));
    EXPECT_EQ(replies[2].out, KeyEvent(0x32, 7, true));
    // Each pass-through key arrives on the copy as scan, key, then a report, so the single
    // trailing report also follows REL_X.
    EXPECT_EQ(Copy(), (std::vector<Ev>{{EV_MSC, MSC_SCAN, 0x70031},
                                       {EV_KEY, KEY_BACKSLASH, 1},
                                       kSyn,
                                       {EV_MSC, MSC_SCAN, 0x70031},
                                       {EV_KEY, KEY_BACKSLASH, 0},
                                       kSyn,
                                       {EV_REL, REL_X, 5},
                                       kSyn}));
}

TEST_F(KeyServiceTest, GrabsOnlyAnIdleNodeAndHandsOnWhatWasQueuedAfterTheGrab) {
    // The node starts with Ctrl down before the service starts.
    Node()->SetHeld(KEY_LEFTCTRL, true);  // held when the client comes
    Start();
    auto client = Connect();
    EXPECT_FALSE(Node()->Grabbed());
    Node()->Key(0x700E0, KEY_LEFTCTRL, 0);
    Pump();
    EXPECT_TRUE(Node()->Grabbed());
    EXPECT_TRUE(Copy().empty());  // the system had that release
    // The service switches the node's clock to the monotonic one, which is the clock event stamps
    // are compared against the grab time.
    EXPECT_EQ(Node()->clock, CLOCK_MONOTONIC);

    // Queued when the grab comes: A, stamped before it, reached the system;
    // B, stamped after it, reached nobody else and goes to the copy.
    client.reset();
    Pump();
    ASSERT_FALSE(Node()->Grabbed());
    // Runs right after the grab is taken, so B's events are stamped after it. A's events are
    // written before this Pump and are stamped before the grab.
    Node()->afterGrab = [n = Node()] {
        n->Key(0x70005, KEY_B, 1);
        n->Key(0x70005, KEY_B, 0);
    };
    // Built directly rather than through Connect, so no Pump runs before A is typed and A sits
    // queued when the grab happens.
    client = std::make_unique<Client>(socketPath);
    Node()->Key(0x70004, KEY_A, 1);
    Node()->Key(0x70004, KEY_A, 0);
    Pump();
    EXPECT_TRUE(Node()->Grabbed());
    EXPECT_EQ(Copy(), (std::vector<Ev>{{EV_MSC, MSC_SCAN, 0x70005},
                                       {EV_KEY, KEY_B, 1},
                                       kSyn,
                                       {EV_MSC, MSC_SCAN, 0x70005},
                                       {EV_KEY, KEY_B, 0},
                                       kSyn}));

    // A press the system saw and whose release is still to come: the grab
    // waits for that release, which neither reaches the copy.
    client.reset();
    Pump();
    Node()->afterGrab = nullptr;
    client = std::make_unique<Client>(socketPath);
    // The system sees this press while the node is still ungrabbed, so the grab must wait until
    // C's release has gone by too, or the system would keep C down.
    Node()->Key(0x70006, KEY_C, 1);
    Pump();
    EXPECT_FALSE(Node()->Grabbed());
    Node()->Key(0x70006, KEY_C, 0);
    Pump();
    EXPECT_TRUE(Node()->Grabbed());
    EXPECT_TRUE(Copy().empty());
}

TEST_F(KeyServiceTest, AClientThatGoesLeavesNoKeyPressedAndItsTableIsForgotten) {
    Start();
    auto client = Connect();
    client->Send(wire::kControl, kKeyTable, Table({0x70004}));
    // Mouse record: byte 1 is 2 and byte 2 is 0x01, which the expected output shows as the left
    // button.
    client->Send(wire::kRecord, 0, KeyboardRecord({0x05, 0xE1}));  // B and left shift on the virtual keyboard
    std::vector<uint8_t> mouse(64, 0);
    mouse[0] = 0x05, mouse[1] = 2, mouse[2] = 0x01;
    client->Send(wire::kRecord, 0, mouse);
    Pump();
    Node()->Key(0x70004, KEY_A, 1);  // intercepted, held
    Node()->Key(0x70006, KEY_C, 1);  // passed through, held
    Pump();
    EXPECT_EQ(keys.Take(), (std::vector<Ev>{{EV_KEY, KEY_B, 1}, {EV_KEY, KEY_LEFTSHIFT, 1}, kSyn}));
    EXPECT_EQ(pointer.Take(), (std::vector<Ev>{{EV_KEY, BTN_LEFT, 1}, kSyn}));
    // Drains C's press so that only what the disconnect sends to the copy is left to check.
    Copy();

    client.reset();  // exit, crash or kill -9 look alike here
    Pump();
    EXPECT_FALSE(service->HasClient());
    EXPECT_EQ(keys.Take(), (std::vector<Ev>{{EV_KEY, KEY_B, 0}, {EV_KEY, KEY_LEFTSHIFT, 0}, kSyn}));
    EXPECT_EQ(pointer.Take(), (std::vector<Ev>{{EV_KEY, BTN_LEFT, 0}, kSyn}));
    // Only C's release reaches the copy. The system never saw A's press, so sending A's release
    // would be a stray event.
    EXPECT_EQ(Copy(), (std::vector<Ev>{{EV_KEY, KEY_C, 0}, kSyn}));
    EXPECT_FALSE(Node()->Grabbed());
    EXPECT_EQ(service->NodeCount(), 1u);  // with its copy, for the next client

    // Both keys are released before reconnecting, so the node is idle and the grab happens at
    // once.
    Node()->Key(0x70004, KEY_A, 0);
    Node()->Key(0x70006, KEY_C, 0);
    client = Connect();
    ASSERT_TRUE(service->AllGrabbed());
    Node()->Key(0x70004, KEY_A, 1);  // the old table is gone: A is typed
    Pump();
    EXPECT_EQ(Copy(), (std::vector<Ev>{{EV_MSC, MSC_SCAN, 0x70004}, {EV_KEY, KEY_A, 1}, kSyn}));
    EXPECT_EQ(copiesMade, 1);  // the same copy: the system had it open all along
}

TEST_F(KeyServiceTest, AClientKilledMidMacroLeavesNoKeyPressed) {
    Start();
    // A separate process gives the client its own fd table, so SIGKILL closes its socket the way a
    // real crash would. raise(SIGKILL) never returns, so the child never runs the rest of the
    // test.
    const pid_t child = ::fork();
    if (child == 0) {
        Client c(socketPath);
        pollfd p{c.fd.Get(), POLLIN, 0};
        auto answered = [&](size_t n) {
            std::vector<Client::Reply> all;
            // Waits up to 5 seconds for each batch until n replies have been seen; a timeout or
            // error ends the wait early.
            while (all.size() < n && ::poll(&p, 1, 5000) == 1)
                for (auto& r : c.Take()) all.push_back(r);
        };
        answered(0);
        // Two records in a row: A down, then A and B down. Records get no reply unless refused, so
        // the table request that follows is what the child waits on.
        c.Send(wire::kRecord, 0, KeyboardRecord({0x04}));
        c.Send(wire::kRecord, 0, KeyboardRecord({0x04, 0x05}));
        c.Send(wire::kControl, kKeyTable, Table({}));  // answered once the records before it are typed
        answered(1);
        ::raise(SIGKILL);
    }
    // The parent keeps pumping while the child runs, or the child would wait forever for the reply
    // to its table request.
    ASSERT_GT(child, 0);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) Pump();
    ASSERT_TRUE(WIFSIGNALED(status));
    Pump();
    EXPECT_FALSE(service->HasClient());
    // A and B each go down in their own report. The final report releases both together, so
    // releasing on disconnect works from the last record typed.
    EXPECT_EQ(keys.Take(),
              (std::vector<Ev>{
                  {EV_KEY, KEY_A, 1}, kSyn, {EV_KEY, KEY_B, 1}, kSyn, {EV_KEY, KEY_A, 0}, {EV_KEY, KEY_B, 0}, kSyn}));
}

TEST_F(KeyServiceTest, ARecordIsAnsweredOnlyWhenRefused) {
    Start();
    auto client = Connect();
    client->Send(wire::kRecord, 0, KeyboardRecord({0x04}));
    // All 64 bytes zero, so byte 0 lacks the tag that KeyboardRecord sets, and only this record
    // gets a reply.
    const uint32_t refused = client->Send(wire::kRecord, 0, std::vector<uint8_t>(64, 0));  // no record tag
    Pump();
    auto replies = client->Take();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, refused);
    EXPECT_EQ(replies[0].status, wire::kRefused);
    EXPECT_EQ(keys.Take(), (std::vector<Ev>{{EV_KEY, KEY_A, 1}, kSyn}));
}

TEST_F(KeyServiceTest, OnlyAProcessOfTheLocalSessionAtTheKeyboardsSeatIsLetIn) {
    using helpertest::FakeSessions;
    // Active and local, but owned by a uid other than the test's own.
    auto otherUser = FakeSessions::Local(true);
    otherUser.uid = ::getuid() + 1;
    // Local with an empty seat, then marked remote.
    auto remote = FakeSessions::Local(true, "");
    remote.remote = true;
    // Each case sets the seat udev reports for the keyboard and the session the next connecting
    // process belongs to.
    struct Case {
        const char* name;
        const char* session;  // "": the process has none
        kbhelper::SessionState state;
        const char* keyboardSeat;
        uint8_t expected;
    };
    const Case cases[] = {
        {"a process outside any session (a service, runuser)", "", {}, "", wire::kNotAllowed},
        {"a session that has ended", "2", {}, "", wire::kNotAllowed},
        {"another user's session", "2", otherUser, "", wire::kNotAllowed},
        {"a remote session (ssh)", "2", remote, "", wire::kNotAllowed},
        {"a session at another seat", "2", FakeSessions::Local(true, "seat1"), "", wire::kNotAllowed},
        {"the active session at the keyboard's seat", "2", FakeSessions::Local(true, "seat1"), "seat1", wire::kWelcome},
        {"an inactive session at the seat waits", "2", FakeSessions::Local(false), "", wire::kInactive},
    };
    Start();
    // One service serves every case, so each case must leave no client and no waiting connection
    // behind for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seat = c.keyboardSeat;
        // With an empty session, no state is registered, and the process reports no session at
        // all. Session "2" with an empty state stands for a session that has ended.
        if (*c.session) sessions->Set(c.session, c.state);
        // Tells the fake which session the next connection's process is in.
        sessions->Next(c.session);
        auto client = Connect();
        EXPECT_EQ(client->hello, c.expected);
        // Only kNotAllowed closes the socket. An inactive session's connection stays open, waiting
        // for its session.
        EXPECT_EQ(client->Closed(), c.expected == wire::kNotAllowed);
        EXPECT_EQ(service->HasClient(), c.expected == wire::kWelcome);
        EXPECT_EQ(service->AllGrabbed(), c.expected == wire::kWelcome);  // nothing grabbed for the rest
        client.reset();
        Pump();
        EXPECT_EQ(service->Waiting(), 0u);
    }
    // The first case is logged with the pid of the refused process.
    EXPECT_TRUE(Noted("refused pid " + std::to_string(::getpid()) + ": not in a login session"));
}

TEST_F(KeyServiceTest, ASecondClientWaitsAndIsServedOnceTheFirstGoes) {
    Start();
    auto first = Connect();
    EXPECT_EQ(first->hello, wire::kWelcome);
    // Flags 0, because this is not a first connection; the answer is kBusy and the socket stays
    // open.
    auto second = Connect(0);
    EXPECT_EQ(second->hello, wire::kBusy);
    EXPECT_FALSE(second->Closed());
    first.reset();
    Pump();
    second->Take();
    EXPECT_EQ(second->hello, wire::kWelcome);
    EXPECT_TRUE(service->AllGrabbed());
}

TEST_F(KeyServiceTest, ASessionSwitchLetsTheOldClientGoWithNothingKeptAndServesTheActiveSessionsClient) {
    // Session "2" starts inactive; the first client connects from the default session.
    sessions->Set("2", helpertest::FakeSessions::Local(false));
    Start();
    auto a = Connect();
    ASSERT_EQ(a->hello, wire::kWelcome);
    a->Send(wire::kControl, kKeyTable, Table({0x70004}));
    a->Send(wire::kRecord, 0, KeyboardRecord({0x05}));
    // Capture is turned on so the session switch can be shown to end it.
    a->Send(wire::kControl, kCapture, {0, 0, 0, 0});
    Pump();
    a->Take();
    keys.Take();
    ASSERT_TRUE(service->Capturing());
    // The next connection comes from session "2", which is inactive, so it is told kInactive.
    sessions->Next("2");
    auto b = Connect(0);
    EXPECT_EQ(b->hello, wire::kInactive);

    // The second user's session becomes the active one.
    sessions->Set("1", helpertest::FakeSessions::Local(false));
    // Only after these changes and a Pump does the service move the client: a drops to kInactive
    // and b is welcomed.
    sessions->Set("2", helpertest::FakeSessions::Local(true));
    Pump();
    a->Take();
    b->Take();
    EXPECT_EQ(a->hello, wire::kInactive);
    EXPECT_FALSE(a->Closed());  // it waits for its session
    EXPECT_EQ(b->hello, wire::kWelcome);
    EXPECT_FALSE(service->Capturing());
    EXPECT_EQ(keys.Take(), (std::vector<Ev>{{EV_KEY, KEY_B, 0}, kSyn}));  // what A's client typed is released
    const std::string pid = std::to_string(::getpid());
    EXPECT_TRUE(Noted("capture started (pid " + pid + ")"));
    EXPECT_TRUE(Noted("capture ended (pid " + pid + ")"));
    ASSERT_TRUE(service->AllGrabbed());
    Copy();
    Node()->Key(0x70004, KEY_A, 1);  // in A's table, but A's table went with A
    Node()->Key(0x70004, KEY_A, 0);
    // Sent after a was let go, so it must not be answered even once a becomes active again.
    a->Send(wire::kControl, kKeyRequest, {}, 4);  // on its way when A was let go: nobody answers it
    Pump();
    EXPECT_EQ(Copy(), (std::vector<Ev>{{EV_MSC, MSC_SCAN, 0x70004},
                                       {EV_KEY, KEY_A, 1},
                                       kSyn,
                                       {EV_MSC, MSC_SCAN, 0x70004},
                                       {EV_KEY, KEY_A, 0},
                                       kSyn}));
    EXPECT_TRUE(a->Take().empty());

    // And back: A's client is served again, B's waits.
    sessions->Set("2", helpertest::FakeSessions::Local(false));
    sessions->Set("1", helpertest::FakeSessions::Local(true));
    Pump();
    a->Take();
    b->Take();
    EXPECT_EQ(a->hello, wire::kWelcome);
    EXPECT_EQ(b->hello, wire::kInactive);
    EXPECT_TRUE(service->AllGrabbed());
}

TEST_F(KeyServiceTest, AClientOfTheNewlyActiveSessionTakesOverBeforeLogindIsHeardFrom) {
    Start();
    auto a = Connect();
    // Both changes use false as the last argument. The expectations below show b is welcomed and a
    // made inactive on b's hello alone.
    sessions->Set("1", helpertest::FakeSessions::Local(false), false);
    sessions->Set("2", helpertest::FakeSessions::Local(true), false);
    sessions->Next("2");
    auto b = Connect(0);
    EXPECT_EQ(b->hello, wire::kWelcome);
    a->Take();
    EXPECT_EQ(a->hello, wire::kInactive);
}

TEST_F(KeyServiceTest, AfterThePanicChordNobodyIsServedUntilTheKeyboardComesAgainOrKbconfStartsAgain) {
    Start();
    auto client = Connect();
    // Backspace, Esc and Enter down together form the chord; the same three are released with
    // value 0.
    auto chord = [&](int32_t value) {
        Node()->Key(0x7002A, KEY_BACKSPACE, value);
        Node()->Key(0x70029, KEY_ESC, value);
        Node()->Key(0x70028, KEY_ENTER, value);
        Pump();
    };
    chord(1);
    client->Take();
    EXPECT_EQ(client->hello, wire::kLatched);
    EXPECT_FALSE(client->Closed());
    EXPECT_FALSE(service->HasClient());
    chord(0);
    // Flags 0 do not clear the latch, so this connection too is told kLatched and nothing is
    // grabbed.
    auto again = Connect(0);  // a process that was served before connects again
    EXPECT_EQ(again->hello, wire::kLatched);
    EXPECT_FALSE(Node()->Grabbed());

    // A node that appears at another path leaves the latch in place.
    service->NodeAppeared("/dev/input/event7");  // some other input device
    Pump();
    EXPECT_TRUE(service->Latched());
    service->NodeAppeared("/dev/input/event3");  // the keyboard, plugged in again
    Pump();
    client->Take();
    again->Take();
    // The clients waiting under the latch are served in the order they came: the first one is
    // welcomed and the other is told kBusy.
    EXPECT_EQ(client->hello, wire::kWelcome);  // the first that waited
    EXPECT_EQ(again->hello, wire::kBusy);
    EXPECT_TRUE(service->AllGrabbed());

    chord(1);
    chord(0);
    client->Take();
    ASSERT_EQ(client->hello, wire::kLatched);
    // Only a connection with the first-connection flag clears the latch. The client already
    // waiting gets the welcome, and the new one waits behind it.
    auto fresh = Connect(wire::kHelloFirstConnection);  // kbconf started again
    client->Take();
    EXPECT_FALSE(service->Latched());
    EXPECT_EQ(client->hello, wire::kWelcome);
    EXPECT_EQ(fresh->hello, wire::kBusy);
}

TEST_F(KeyServiceTest, PanicChordEndsEveryGrabAndReleasesEverything) {
    present["/dev/input/event4"] = fakeevdev::Make();
    Start();
    auto client = Connect();
    // Enter is intercepted by the table, yet it still completes the chord, so the chord is checked
    // before keys are routed to the client.
    client->Send(wire::kControl, kKeyTable, Table({0x70028}));  // Enter is taken
    client->Send(wire::kRecord, 0, KeyboardRecord({0x04}));
    Pump();
    keys.Take();
    ASSERT_TRUE(service->AllGrabbed());
    Node()->Key(0x7002A, KEY_BACKSPACE, 1);
    Pump();
    // The chord is spread over two nodes, so each node's held keys count toward it.
    Node("/dev/input/event4")->Key(0x70029, KEY_ESC, 1);
    Pump();
    Node()->Key(0x70028, KEY_ENTER, 1);
    Pump();
    EXPECT_FALSE(Node()->Grabbed());
    EXPECT_FALSE(Node("/dev/input/event4")->Grabbed());
    EXPECT_FALSE(service->HasClient());
    client->Take();
    EXPECT_EQ(client->hello, wire::kLatched);
    EXPECT_EQ(keys.Take(), (std::vector<Ev>{{EV_KEY, KEY_A, 0}, kSyn}));
    const auto copy = Copy();
    ASSERT_GE(copy.size(), 2u);
    // Only the tail is checked: each copy ends by releasing the chord key pressed on that node.
    EXPECT_EQ(std::vector<Ev>(copy.end() - 2, copy.end()), (std::vector<Ev>{{EV_KEY, KEY_BACKSPACE, 0}, kSyn}));
    const auto other = Copy("/dev/input/event4");
    ASSERT_GE(other.size(), 2u);
    EXPECT_EQ(std::vector<Ev>(other.end() - 2, other.end()), (std::vector<Ev>{{EV_KEY, KEY_ESC, 0}, kSyn}));
}

TEST_F(KeyServiceTest, UnplugReleasesWhatTheNodeHeldAndHotPlugFindsTheNewNode) {
    Start();
    auto client = Connect();
    client->Send(wire::kControl, kKeyTable, Table({0x70004}));
    Pump();
    Node()->Key(0x70004, KEY_A, 1);
    Node()->Key(0x70006, KEY_C, 1);
    Pump();
    Copy();
    client->Take();
    // C is held on the copy and A is queued for the client when the node goes.
    fakeevdev::Unplug(Node());
    Pump();
    EXPECT_EQ(service->NodeCount(), 0u);
    EXPECT_EQ(Copy(), (std::vector<Ev>{{EV_KEY, KEY_C, 0}, kSyn}));
    // Two requests: the queued press of A, then a release the service makes up, because A's real
    // release can no longer come.
    client->Send(wire::kControl, kKeyRequest, {}, 4);
    client->Send(wire::kControl, kKeyRequest, {}, 4);
    Pump();
    auto replies = client->Take();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].out, KeyEvent(0x04, 7, true));
    EXPECT_EQ(replies[1].out, KeyEvent(0x04, 7, false));

    present.erase("/dev/input/event3");
    present["/dev/input/event9"] = fakeevdev::Make();  // plugged in again
    // Rescan finds the node at its new path, makes and grabs it, and the client's table still
    // applies to it.
    service->Rescan();
    ASSERT_EQ(service->NodeCount(), 1u);
    EXPECT_TRUE(service->AllGrabbed());
    client->Send(wire::kControl, kKeyRequest, {}, 4);
    Node("/dev/input/event9")->Key(0x70004, KEY_A, 1);
    Pump();
    replies = client->Take();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].out, KeyEvent(0x04, 7, true));
}

TEST_F(KeyServiceTest, DroppedEventsAreMadeGoodFromTheNodesKeyState) {
    Start();
    auto client = Connect();
    Node()->Key(0x70006, KEY_C, 1);
    Pump();
    EXPECT_EQ(Copy(), (std::vector<Ev>{{EV_MSC, MSC_SCAN, 0x70006}, {EV_KEY, KEY_C, 1}, kSyn}));
    // The kernel's buffer overflowed: C's release was lost with it.
    Node()->SetHeld(KEY_C, false);
    // SYN_DROPPED makes the service read the node's real key state. C is no longer held there, so
    // its release goes to the copy before anything else.
    Node()->Send(EV_SYN, SYN_DROPPED, 0);
    Pump();
    const auto copy = Copy();
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy.front(), (Ev{EV_KEY, KEY_C, 0}));
    Node()->Key(0x70004, KEY_A, 1);  // and reading goes on
    Pump();
    EXPECT_EQ(Copy(), (std::vector<Ev>{{EV_MSC, MSC_SCAN, 0x70004}, {EV_KEY, KEY_A, 1}, kSyn}));
}

TEST_F(KeyServiceTest, CaptureTakesEveryKeyUntilTheKeyRequestIsCancelled) {
    Start();
    auto client = Connect();
    // Capture with a 4-byte value of 0 is completed; the same message with value 1 is refused.
    client->Send(wire::kControl, kCapture, {0, 0, 0, 0});
    client->Send(wire::kControl, kCapture, {1, 0, 0, 0});  // refused: only value 0
    const uint32_t pending = client->Send(wire::kControl, kKeyRequest, {}, 4);
    Pump();
    EXPECT_TRUE(service->Capturing());
    Node()->Key(0x70016, KEY_S, 1);
    Pump();
    auto replies = client->Take();
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].status, wire::kCompleted);
    EXPECT_EQ(replies[1].status, wire::kRefused);
    EXPECT_EQ(replies[2].out, KeyEvent(0x16, 7, true));
    EXPECT_TRUE(Copy().empty());

    // Cancelling a request that was already answered changes nothing.
    client->Send(wire::kCancel, 0, {}, 0, pending);
    // The earlier cancel named a request already answered, so capture stays on and this request is
    // the one now pending.
    const uint32_t next = client->Send(wire::kControl, kKeyRequest, {}, 4);
    Pump();
    EXPECT_TRUE(service->Capturing());
    client->Send(wire::kCancel, 0, {}, 0, next);
    Pump();
    replies = client->Take();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, next);
    EXPECT_EQ(replies[0].status, wire::kCancelled);
    EXPECT_FALSE(service->Capturing());
    // S was pressed while capture was on, so its release still goes to the client after capture
    // ends, while T, pressed after, goes to the copy.
    Node()->Key(0x70016, KEY_S, 0);  // its release keeps the route of its press
    Node()->Key(0x70017, KEY_T, 1);
    Pump();
    client->Send(wire::kControl, kKeyRequest, {}, 4);
    Pump();
    replies = client->Take();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].out, KeyEvent(0x16, 7, false));
    EXPECT_EQ(Copy(), (std::vector<Ev>{{EV_MSC, MSC_SCAN, 0x70017}, {EV_KEY, KEY_T, 1}, kSyn}));
}

TEST_F(KeyServiceTest, KeyEventsCarryTheTimeTheKernelStampedOnThem) {
    Start();
    auto client = Connect();
    client->Send(wire::kControl, kKeyTable, Table({0x70004}));
    Pump();
    // Writes raw events with a fixed timestamp straight into the node, bypassing Key, so the test
    // controls the stamp.
    auto stamped = [&](uint16_t type, uint16_t code, int32_t value) {
        input_event e{};
        e.input_event_sec = 12;
        e.input_event_usec = 345678;
        e.type = type;
        e.code = code;
        e.value = value;
        ASSERT_EQ(::write(Node()->write.Get(), &e, sizeof e), static_cast<ssize_t>(sizeof e));
    };
    // The node's key state must show A down, matching the press written below.
    Node()->SetHeld(KEY_A, true);
    stamped(EV_MSC, MSC_SCAN, 0x70004);
    stamped(EV_KEY, KEY_A, 1);
    stamped(EV_SYN, SYN_REPORT, 0);
    Pump();
    // An output length of kTimedKeyEventBytes asks for the timed form of the event instead of the
    // 4-byte one.
    client->Send(wire::kControl, kKeyRequest, {}, platform::filter::kTimedKeyEventBytes);
    Pump();
    auto replies = client->Take();
    ASSERT_EQ(replies.size(), 2u);  // the table, the key
    ASSERT_EQ(replies[1].out.size(), platform::filter::kTimedKeyEventBytes);
    // The stamp becomes microseconds: 12 s and 345678 µs give 12 * 1000000 + 345678 = 12345678.
    EXPECT_EQ(platform::filter::DecodeKeyEvent(replies[1].out.data(), replies[1].out.size()),
              (platform::filter::KeyEvent{4, 7, true, 12345678}));
}

TEST_F(KeyServiceTest, ANodeIsNotGrabbedWithoutItsCopy) {
    uinputWorks = false;  // intercepting without a copy would swallow the keyboard
    Start();
    auto client = Connect();
    EXPECT_EQ(service->NodeCount(), 1u);
    // The node is still counted, but no grab was ever tried on it.
    EXPECT_TRUE(Node()->Grabs().empty());
}

TEST_F(KeyServiceTest, TheLoopTellsTheWatchdogItTurnsWhileKeysKeepItBusy) {
    int pings = 0;
    keepAlive = [&] { ++pings; };
    keepAliveEvery = std::chrono::milliseconds(20);
    Start();
    auto client = Connect();
    // Real time bounds the loop at 10 seconds, so a missing ping fails the test instead of hanging
    // it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pings < 3 && std::chrono::steady_clock::now() < deadline) {
        Node()->Key(0x70004, KEY_A, 1);
        Node()->Key(0x70004, KEY_A, 0);
        // Keys are ready each round, so RunOnce returns without waiting, and pings must come from
        // the loop turning, not from idle time.
        service->RunOnce(1000);
        Copy();
    }
    EXPECT_GE(pings, 3);
}

TEST_F(KeyServiceTest, AClientThatLeavesKeysWaitingIsDroppedWithEverythingReleased) {
    Start();
    auto client = Connect();
    client->Send(wire::kControl, kKeyTable, Table({0x70004}));
    client->Send(wire::kRecord, 0, KeyboardRecord({0x05}));
    Pump();
    keys.Take();
    // Nothing waiting: however long the client is quiet, it stays.
    clockMs += 10 * KeyService::kStallMs;
    Pump();
    ASSERT_TRUE(service->HasClient());

    Node()->Key(0x70006, KEY_C, 1);  // to the copy, held
    Node()->Key(0x70004, KEY_A, 1);  // to the client, which never asks for it
    Pump();
    Copy();
    // One millisecond short of the bound, A has waited too little and the client stays.
    clockMs += KeyService::kStallMs - 1;
    Pump();
    EXPECT_TRUE(service->HasClient());
    // At exactly kStallMs of waiting, the client is dropped.
    clockMs += 1;
    Pump();
    EXPECT_FALSE(service->HasClient());
    EXPECT_TRUE(client->Closed());
    EXPECT_FALSE(Node()->Grabbed());
    EXPECT_EQ(service->TableSize(), 0u);
    EXPECT_EQ(keys.Take(), (std::vector<Ev>{{EV_KEY, KEY_B, 0}, kSyn}));
    EXPECT_EQ(Copy(), (std::vector<Ev>{{EV_KEY, KEY_C, 0}, kSyn}));

    // A client that keeps asking is never counted as stalled.
    Node()->Key(0x70004, KEY_A, 0);
    Node()->Key(0x70006, KEY_C, 0);
    client = Connect();
    client->Send(wire::kControl, kKeyTable, Table({0x70004}));
    Pump();
    for (int i = 0; i < 4; ++i) {  // each key waits three quarters of the bound
        // Presses on even turns and releases on odd ones. Each key waits three quarters of the
        // bound before it is asked for, then the clock moves another three quarters with nothing
        // waiting, which must not count.
        Node()->Key(0x70004, KEY_A, i % 2 == 0);
        Pump();
        clockMs += KeyService::kStallMs * 3 / 4;
        Pump();
        client->Send(wire::kControl, kKeyRequest, {}, 4);
        Pump();
        clockMs += KeyService::kStallMs * 3 / 4;
        Pump();
    }
    EXPECT_TRUE(service->HasClient());
    EXPECT_EQ(client->Take().size(), 5u);  // the table and four keys
}

TEST_F(KeyServiceTest, AFloodingClientIsServedInTurnsWithTheKeyboardAndDroppedBeyondThePendingBound) {
    Start();
    auto client = Connect();
    // Refused at once, each of them: a flood the service must take in turns.
    for (int i = 0; i < 100; ++i) client->Send(wire::kControl, kCapture, {1, 0, 0, 0});
    Node()->Key(0x70004, KEY_A, 1);
    // One round with no wait both passes the key to the copy and handles only kMessagesPerWake of
    // the queued messages.
    service->RunOnce(0);
    EXPECT_EQ(Copy(), (std::vector<Ev>{{EV_MSC, MSC_SCAN, 0x70004}, {EV_KEY, KEY_A, 1}, kSyn}));
    EXPECT_EQ(client->Take().size(), KeyService::kMessagesPerWake);
    Pump();
    EXPECT_EQ(client->Take().size(), 100u - KeyService::kMessagesPerWake);
    EXPECT_TRUE(service->HasClient());

    // Exactly kMaxPending unanswered requests are still allowed.
    for (size_t i = 0; i < KeyService::kMaxPending; ++i) client->Send(wire::kControl, kKeyRequest, {}, 4);
    Pump();
    EXPECT_TRUE(service->HasClient());
    // One more than kMaxPending drops the client. A, pressed during the flood and passed through,
    // is then released on the copy.
    client->Send(wire::kControl, kKeyRequest, {}, 4);
    Pump();
    EXPECT_FALSE(service->HasClient());
    EXPECT_TRUE(client->Closed());
    EXPECT_FALSE(Node()->Grabbed());
    EXPECT_EQ(Copy(), (std::vector<Ev>{{EV_KEY, KEY_A, 0}, kSyn}));
}

TEST_F(KeyServiceTest, LedsSetOnTheCopyAreSetOnTheKeyboard) {
    Start();
    // Writes an LED event into the feedback pipe, standing in for a reader of the copy setting an
    // LED.
    auto led = [&](uint16_t code, int32_t value) {
        input_event e{};
        e.type = EV_LED;
        e.code = code;
        e.value = value;
        // copyFeedback[Node()] is the pipe whose read end makeCopy duplicated for this node's
        // copy.
        ASSERT_EQ(::write(copyFeedback[Node()].write.Get(), &e, sizeof e), static_cast<ssize_t>(sizeof e));
    };
    auto written = [&] {
        std::vector<Ev> out;
        // What the service has written to the node itself, reduced to type, code and value.
        for (const input_event& e : Node()->Written()) out.push_back({e.type, e.code, e.value});
        return out;
    };
    led(LED_CAPSL, 1);  // with no client too: the copy is the console's keyboard
    Pump();
    EXPECT_EQ(written(), (std::vector<Ev>{{EV_LED, LED_CAPSL, 1}, kSyn}));

    auto client = Connect();
    led(LED_CAPSL, 0);
    led(LED_NUML, 1);
    Pump();
    EXPECT_EQ(written(), (std::vector<Ev>{{EV_LED, LED_CAPSL, 0}, kSyn, {EV_LED, LED_NUML, 1}, kSyn}));
    // The node reports the LED it was set to; the copy has it already.
    Node()->Send(EV_LED, LED_NUML, 1);
    Node()->Send(EV_SYN, SYN_REPORT, 0);
    Pump();
    // An LED report from the node is not passed on to the copy.
    EXPECT_TRUE(Copy().empty());

    // Unplugged with an LED write on its way: the node (and its copy) goes
    // first, and the copy's wake-up in the same round finds nothing.
    fakeevdev::Unplug(Node());
    // The LED write is still unread when the Pump that removes the node runs.
    led(LED_CAPSL, 1);
    Pump();
    // The node is removed, and the same round finds the copy's pending LED write with nothing left
    // to deliver it to.
    EXPECT_EQ(service->NodeCount(), 0u);
}

}  // namespace
