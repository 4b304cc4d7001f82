// The application's side against a running key service: the filter listener
// and the virtual keyboard work unchanged above the socket.

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libevdev/libevdev.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "EventPipe.h"
#include "FakeEvdev.h"
#include "FakeSessions.h"
#include "data/KeyAssignmentTable.h"
#include "fnkeys/FilterListener.h"
#include "fnkeys/VHidev.h"
#include "helper/FdEventSink.h"
#include "helper/KeyService.h"
#include "platform/linux/HelperConnection.h"
#include "platform/linux/HelperFilterBackend.h"
#include "platform/linux/VirtualKeyboardBackend.h"
#include "platform/sim/SimHidBus.h"

namespace {

using platform::linuxhid::UniqueFd;
namespace wire = platform::linuxfk::helperwire;

using helpertest::Ev;
using helpertest::kSyn;
using Pipe = helpertest::EventPipe;

struct HelperClient : ::testing::Test {
    std::string dir, socketPath;
    fakeevdev::Node* node = fakeevdev::Make();
    Pipe copy, keys, pointer;
    std::shared_ptr<helpertest::FakeSessions> sessions = std::make_shared<helpertest::FakeSessions>();
    std::unique_ptr<kbhelper::KeyService> service;
    std::thread thread;

    void SetUp() override {
        char tmpl[] = "/tmp/kbconf-helper-client-XXXXXX";
        dir = ::mkdtemp(tmpl);
        socketPath = dir + "/helper.sock";
        UniqueFd listener(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, socketPath.c_str());
        ASSERT_EQ(::bind(listener.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::listen(listener.Get(), 4), 0);
        kbhelper::KeyServiceOptions o;
        o.findNodes = [] { return std::vector<std::string>{"/dev/input/event3"}; };
        o.openNode = [this](const std::string&) { return fakeevdev::Open(node); };
        o.makeCopy = [this](libevdev*) -> std::unique_ptr<kbhelper::EventSink> {
            return std::make_unique<kbhelper::FdEventSink>(UniqueFd(::dup(copy.write.Get())));
        };
        o.sessions = sessions;
        service = std::make_unique<kbhelper::KeyService>(
            std::move(listener), std::make_unique<kbhelper::FdEventSink>(UniqueFd(::dup(keys.write.Get()))),
            std::make_unique<kbhelper::FdEventSink>(UniqueFd(::dup(pointer.write.Get()))), o);
        ASSERT_TRUE(service->Ok());
        thread = std::thread([this] { service->Run(); });
    }
    void TearDown() override {
        service->RequestStop();
        thread.join();
        service.reset();
        ::unlink(socketPath.c_str());
        ::rmdir(dir.c_str());
        fakeevdev::Clear();
    }
    // Waits until the service grabbed the node (it does so once a client is in).
    bool WaitGrabbed() {
        return WaitFor([this] { return node->Grabbed(); });
    }
    template <class F>
    static bool WaitFor(F done) {
        for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }
};

// What the main window does with an assigned key: it types another one.
struct Window {
    VHidev* vhid;
    std::atomic<int> seen{0};
    int32_t OnKey(uint8_t page, uint16_t usage, bool pressed) {
        ++seen;
        if (page == 7 && usage == 0x68 && vhid) vhid->InjectKey(7, 0x05, pressed);  // G1 types B
        return 1;
    }
};

// One kbconf's side of a connection: its filter device and its virtual keyboard.
struct ClientSide {
    std::shared_ptr<platform::linuxfk::HelperConnection> connection;
    platform::linuxfk::HelperFilterBackend filter{connection};
    platform::sim::SimHidBus inner{platform::sim::SimHidBus::Options{false, {}, {}}};
    platform::linuxfk::VirtualKeyboardBackend hid{inner, connection};
    VHidev vhid{&hid};

    explicit ClientSide(std::shared_ptr<platform::linuxfk::HelperConnection> c) : connection(std::move(c)) {
        vhid.SetLogSink([](const std::string&) {});
    }
    explicit ClientSide(const std::string& socketPath)
        : ClientSide(std::make_shared<platform::linuxfk::HelperConnection>(socketPath)) {}
};

TEST_F(HelperClient, AnAssignedKeyIsTypedThroughTheVirtualKeyboardAndTheRestPassesThrough) {
    ClientSide c(socketPath);
    ASSERT_TRUE(c.vhid.OpenVirtualKeyboard());
    ASSERT_TRUE(WaitGrabbed());

    KeyAssignmentTable table;
    table.LoadFromBuffer("<record code=\"70068\" play=\"1\"/>");
    Window window{&c.vhid};
    HidUsbFilter::FilterListener listener(&c.filter, &table);
    listener.AddMonitor(&window, &Window::OnKey);
    listener.OpenDevice();
    ASSERT_TRUE(listener.Restart());
    listener.PushKeyTable();

    node->Key(0x70068, KEY_F13, 1);
    node->Key(0x70068, KEY_F13, 0);
    node->Key(0x70004, KEY_A, 1);
    EXPECT_EQ(keys.Take(4), (std::vector<Ev>{{EV_KEY, KEY_B, 1}, kSyn, {EV_KEY, KEY_B, 0}, kSyn}));
    EXPECT_EQ(copy.Take(3), (std::vector<Ev>{{EV_MSC, MSC_SCAN, 0x70004}, {EV_KEY, KEY_A, 1}, kSyn}));
    EXPECT_EQ(window.seen.load(), 2);
    listener.Stop();  // a pending key request is cancelled and answered
    node->Key(0x70004, KEY_A, 0);
    EXPECT_EQ(copy.Take(3), (std::vector<Ev>{{EV_MSC, MSC_SCAN, 0x70004}, {EV_KEY, KEY_A, 0}, kSyn}));
}

// A key that stops a playing macro waits in its receiver for the macro thread,
// which may be typing right then: typing must not wait for the thread that
// hands out the keys.
TEST_F(HelperClient, AReceiverMayWaitForAThreadThatTypes) {
    ClientSide c(socketPath);
    ASSERT_TRUE(c.vhid.OpenVirtualKeyboard());
    ASSERT_TRUE(WaitGrabbed());

    struct Stopper {
        VHidev* vhid;
        int32_t OnKey(uint8_t, uint16_t, bool pressed) {
            std::thread macro([&] { vhid->InjectKey(7, 0x05, pressed); });
            macro.join();
            return 1;
        }
    } stopper{&c.vhid};
    KeyAssignmentTable table;
    table.LoadFromBuffer("<record code=\"70068\" play=\"1\"/>");
    HidUsbFilter::FilterListener listener(&c.filter, &table);
    listener.AddMonitor(&stopper, &Stopper::OnKey);
    listener.OpenDevice();
    ASSERT_TRUE(listener.Restart());
    listener.PushKeyTable();

    node->Key(0x70068, KEY_F13, 1);
    node->Key(0x70068, KEY_F13, 0);
    EXPECT_EQ(keys.Take(4), (std::vector<Ev>{{EV_KEY, KEY_B, 1}, kSyn, {EV_KEY, KEY_B, 0}, kSyn}));
    listener.Stop();
}

TEST_F(HelperClient, ASecondProcessWaitsAndAClientThatGoesReleasesItsKeys) {
    auto second = std::make_shared<platform::linuxfk::HelperConnection>(socketPath);
    uint8_t status = 0;
    {
        ClientSide first(socketPath);
        ASSERT_TRUE(first.vhid.OpenVirtualKeyboard());
        ASSERT_TRUE(first.vhid.InjectKey(7, 0x04, true));
        EXPECT_EQ(keys.Take(2), (std::vector<Ev>{{EV_KEY, KEY_A, 1}, kSyn}));

        EXPECT_FALSE(second->Connect(&status));
        EXPECT_EQ(status, wire::kBusy);
        EXPECT_TRUE(second->Waiting());
        // The virtual keyboard is there (nothing to install), but not for it yet.
        ClientSide secondSide(second);
        EXPECT_TRUE(secondSide.vhid.OpenVirtualKeyboard());
        EXPECT_FALSE(secondSide.vhid.InjectKey(7, 0x05, true));
    }  // the first client ends with A still down
    EXPECT_EQ(keys.Take(2), (std::vector<Ev>{{EV_KEY, KEY_A, 0}, kSyn}));
    EXPECT_TRUE(WaitFor([&] { return second->Connected(); }));  // the place is free again: it is served
    EXPECT_TRUE(second->Connect(&status));
    EXPECT_EQ(status, wire::kWelcome);
}

// The listener of the main window, with G1 assigned, on a connection of its own.
struct Listening {
    std::shared_ptr<platform::linuxfk::HelperConnection> connection;
    platform::linuxfk::HelperFilterBackend filter{connection};
    KeyAssignmentTable table;
    Window window{nullptr};
    HidUsbFilter::FilterListener listener{&filter, &table};

    explicit Listening(const std::string& socketPath)
        : connection(std::make_shared<platform::linuxfk::HelperConnection>(socketPath)) {
        table.LoadFromBuffer("<record code=\"70068\" play=\"1\"/>");
        listener.AddMonitor(&window, &Window::OnKey);
        listener.OpenDevice();
        listener.Restart();
        listener.PushKeyTable();
    }
};

TEST_F(HelperClient, AfterThePanicChordTheKeyboardStaysFreeUntilKbconfStartsAgain) {
    Listening main(socketPath);
    ASSERT_TRUE(main.connection->Connected());
    ASSERT_TRUE(WaitGrabbed());

    node->Key(0x7002A, KEY_BACKSPACE, 1);
    node->Key(0x70029, KEY_ESC, 1);
    node->Key(0x70028, KEY_ENTER, 1);
    EXPECT_TRUE(WaitFor([&] { return main.connection->Status() == wire::kLatched; }));
    EXPECT_FALSE(node->Grabbed());
    node->Key(0x7002A, KEY_BACKSPACE, 0);
    node->Key(0x70029, KEY_ESC, 0);
    node->Key(0x70028, KEY_ENTER, 0);
    // An enumeration opens the device again: that does not take the keyboard back.
    main.listener.OpenDevice();
    uint8_t status = 0;
    EXPECT_FALSE(main.connection->Connect(&status));
    EXPECT_EQ(status, wire::kLatched);
    EXPECT_FALSE(node->Grabbed());

    // kbconf started again: the hold ends, and the connection that waited is
    // served again, its table with it.
    platform::linuxfk::HelperConnection fresh(socketPath);
    EXPECT_FALSE(fresh.Connect(&status));
    EXPECT_EQ(status, wire::kBusy);
    ASSERT_TRUE(WaitFor([&] { return main.connection->Connected(); }));
    EXPECT_TRUE(node->Grabbed());
    main.listener.PushKeyTable();  // a round trip: the table sent at the welcome is in place
    node->Key(0x70068, KEY_F13, 1);
    EXPECT_TRUE(WaitFor([&] { return main.window.seen.load() == 1; }));
    main.listener.Stop();
}

TEST_F(HelperClient, AClientWhoseSessionIsNotActiveWaitsAndIsServedAgainWhenItIs) {
    sessions->Set("2", helpertest::FakeSessions::Local(false));
    Listening a(socketPath);
    ASSERT_TRUE(WaitGrabbed());
    sessions->Next("2");
    Listening b(socketPath);
    EXPECT_EQ(b.connection->Status(), wire::kInactive);

    // The second user's session becomes active: its kbconf is served.
    sessions->Set("1", helpertest::FakeSessions::Local(false));
    sessions->Set("2", helpertest::FakeSessions::Local(true));
    EXPECT_TRUE(WaitFor([&] { return b.connection->Connected(); }));
    EXPECT_EQ(a.connection->Status(), wire::kInactive);
    ASSERT_TRUE(WaitGrabbed());
    b.listener.PushKeyTable();  // a round trip: the table sent at the welcome is in place
    node->Key(0x70068, KEY_F13, 1);
    node->Key(0x70068, KEY_F13, 0);
    EXPECT_TRUE(WaitFor([&] { return b.window.seen.load() == 2; }));

    // And back: the first one is served again without being opened again.
    sessions->Set("2", helpertest::FakeSessions::Local(false));
    sessions->Set("1", helpertest::FakeSessions::Local(true));
    EXPECT_TRUE(WaitFor([&] { return a.connection->Connected(); }));
    a.listener.PushKeyTable();
    node->Key(0x70068, KEY_F13, 1);
    EXPECT_TRUE(WaitFor([&] { return a.window.seen.load() == 1; }));
    EXPECT_EQ(b.window.seen.load(), 2);
    a.listener.Stop();
    b.listener.Stop();
}

}  // namespace
