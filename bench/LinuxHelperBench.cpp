// The key service's cost, side by side with the least the same path could
// cost, on pipes and socket pairs standing in for the device nodes:
//   BM_LinuxPassThrough  a key the client does not take: node -> copy, against
//                        a bare read-then-write of the same frame on a thread
//   BM_LinuxAssignedKey  a key of the client's table: node -> service -> client
//                        (filter listener, receiver, VHidev) -> service ->
//                        virtual keyboard, against two bare socket round trips
//   BM_LinuxHelperIdle   the service's CPU time and wake-ups over 2 s with a
//                        client connected and nothing typed
// Each pair is measured alternately in one run; the counters are p50 and p99 in
// microseconds and the p99 ratio.

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <libevdev/libevdev.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "../tests/helper/FakeEvdev.h"
#include "../tests/helper/FakeSessions.h"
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
using Clock = std::chrono::steady_clock;

// If pipe2 fails, both ends are left default-constructed.
struct Pipe {
    UniqueFd read, write;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) read = UniqueFd(fds[0]), write = UniqueFd(fds[1]);
    }
};

// Reads input events until a SYN_REPORT has come.
void AwaitFrame(int fd) {
    input_event e;
    for (;;) {
        // A short read, an error or end of file also ends the wait.
        if (::read(fd, &e, sizeof e) != static_cast<ssize_t>(sizeof e)) return;
        if (e.type == EV_SYN && e.code == SYN_REPORT) return;
    }
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // The index is p times the count, truncated and capped at the last element. With 5000 samples,
    // p 0.99 picks index 4950 and p 0.5 picks 2500 of the sorted copy. An empty vector gives 0.
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void Report(benchmark::State& state, const char* name, const std::vector<double>& ours, const char* bare,
            const std::vector<double>& base) {
    // Gives name_p50_us, name_p99_us, bare_p50_us and bare_p99_us, and p99_ratio of ours over
    // base. A base p99 of 0 gives a ratio of 0 instead of dividing.
    state.counters[std::string(name) + "_p50_us"] = Percentile(ours, 0.5);
    state.counters[std::string(name) + "_p99_us"] = Percentile(ours, 0.99);
    state.counters[std::string(bare) + "_p50_us"] = Percentile(base, 0.5);
    state.counters[std::string(bare) + "_p99_us"] = Percentile(base, 0.99);
    const double b = Percentile(base, 0.99);
    state.counters["p99_ratio"] = b > 0 ? Percentile(ours, 0.99) / b : 0;
}

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// A service on its own thread, over one fixture node, with a listening socket.
struct Service {
    // mkdtemp makes the directory. The socket the service listens on and the client connects to
    // lives inside it.
    std::string dir, socketPath;
    fakeevdev::Node* node = fakeevdev::Make();
    // The service writes passed-through frames to copy and keys it types to keys; pointer takes
    // pointer output. The benchmarks read copy and keys.
    Pipe copy, keys, pointer;
    std::unique_ptr<kbhelper::KeyService> service;
    std::thread thread;
    // The service thread's kernel id, set by the thread itself so Usage can find its /proc entry.
    // It is 0 until the thread starts.
    std::atomic<pid_t> tid{0};

    Service() {
        // mkdtemp fills in the X's in place, so the template must be a writable array.
        char tmpl[] = "/tmp/kbconf-bench-XXXXXX";
        dir = ::mkdtemp(tmpl);
        socketPath = dir + "/helper.sock";
        // SOCK_SEQPACKET keeps message boundaries. The socket is bound and listening before
        // KeyService takes it over, so the client can connect at once.
        UniqueFd listener(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, socketPath.c_str());
        ::bind(listener.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener.Get(), 4);
        kbhelper::KeyServiceOptions o;
        // The path is only reported; openNode ignores it and opens the fixture node.
        o.findNodes = [] { return std::vector<std::string>{"/dev/input/event3"}; };
        o.openNode = [this](const std::string&) { return fakeevdev::Open(node); };
        o.makeCopy = [this](libevdev*) -> std::unique_ptr<kbhelper::EventSink> {
            // Each sink gets a dup, so the service owns and closes its own descriptor while the
            // Pipe's ends stay open for the benchmark.
            return std::make_unique<kbhelper::FdEventSink>(UniqueFd(::dup(copy.write.Get())));
        };
        o.sessions = std::make_shared<helpertest::FakeSessions>();
        service = std::make_unique<kbhelper::KeyService>(
            std::move(listener), std::make_unique<kbhelper::FdEventSink>(UniqueFd(::dup(keys.write.Get()))),
            std::make_unique<kbhelper::FdEventSink>(UniqueFd(::dup(pointer.write.Get()))), o);
        thread = std::thread([this] {
            // tid is stored before Run so it is set as soon as the service loop can run.
            tid = static_cast<pid_t>(::syscall(SYS_gettid));
            service->Run();
        });
    }
    ~Service() {
        // RequestStop lets Run return so join can finish. The service is destroyed only after its
        // thread has ended, then the socket file, the directory and the fixture state are removed.
        service->RequestStop();
        thread.join();
        service.reset();
        ::unlink(socketPath.c_str());
        ::rmdir(dir.c_str());
        fakeevdev::Clear();
    }
    bool WaitGrabbed() {
        // Checks every 2 ms, up to 500 times (about one second).
        for (int i = 0; i < 500 && !node->Grabbed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return node->Grabbed();
    }
};

struct Client {
    std::shared_ptr<platform::linuxfk::HelperConnection> connection;
    platform::linuxfk::HelperFilterBackend filter;
    platform::sim::SimHidBus inner{platform::sim::SimHidBus::Options{false, {}, {}}};
    platform::linuxfk::VirtualKeyboardBackend hid;
    // Members are built in declaration order, so hid exists before vhid takes its address, and
    // filter and table before listener.
    VHidev vhid{&hid};
    KeyAssignmentTable table;
    HidUsbFilter::FilterListener listener{&filter, &table};

    explicit Client(const std::string& path)
        : connection(std::make_shared<platform::linuxfk::HelperConnection>(path)),
          filter(connection),
          hid(inner, connection) {
        vhid.SetLogSink([](const std::string&) {});
        vhid.OpenVirtualKeyboard();
        table.LoadFromBuffer("<record code=\"70068\" play=\"1\"/>");
        listener.AddMonitor(this, &Client::OnKey);
        listener.OpenDevice();
        listener.Restart();
        listener.PushKeyTable();
    }
    ~Client() { listener.Stop(); }
    // An assigned key typing another, as the main window does.
    int32_t OnKey(uint8_t page, uint16_t usage, bool pressed) {
        // Only page 7, usage 0x68 is answered, by injecting page 7, usage 0x05 with the same
        // pressed state. Every key returns 1.
        if (page == 7 && usage == 0x68) vhid.InjectKey(7, 0x05, pressed);
        return 1;
    }
};

// The bare hop: a thread that reads a frame from one pipe and writes it to another.
struct BareRelay {
    // Frames go into in and come back out of out. Only the write end of the stop pipe is kept; its
    // read end moves into the thread.
    Pipe in, out;
    UniqueFd stop;
    std::thread thread;
    BareRelay() {
        Pipe s;
        stop = std::move(s.write);
        // The thread waits on both the input pipe and the stop pipe. Closing the stop pipe's write
        // end makes its read end report a hang-up, which ends the loop.
        thread = std::thread([this, r = std::move(s.read)] {
            input_event ev[8];
            for (;;) {
                pollfd p[2] = {{in.read.Get(), POLLIN, 0}, {r.Get(), POLLIN, 0}};
                if (::poll(p, 2, -1) < 0 || p[1].revents) return;
                // Up to eight events are read at once and exactly the bytes read are written, so a
                // three-event frame passes in one write.
                const ssize_t n = ::read(in.read.Get(), ev, sizeof ev);
                if (n <= 0) return;
                [[maybe_unused]] auto w = ::write(out.write.Get(), ev, static_cast<size_t>(n));
            }
        });
    }
    ~BareRelay() {
        // Closing the stop pipe wakes the poll, so join returns.
        stop.Reset();
        thread.join();
    }
};

void WriteFrame(int fd, uint32_t scan, uint16_t code, int32_t value) {
    // A keyboard frame: MSC_SCAN with the scan code, EV_KEY with the value (1 press, 0 release),
    // then SYN_REPORT. All three go in one write, so AwaitFrame sees the report last.
    input_event ev[3]{};
    ev[0].type = EV_MSC, ev[0].code = MSC_SCAN, ev[0].value = static_cast<int32_t>(scan);
    ev[1].type = EV_KEY, ev[1].code = code, ev[1].value = value;
    ev[2].type = EV_SYN, ev[2].code = SYN_REPORT;
    [[maybe_unused]] auto n = ::write(fd, ev, sizeof ev);
}

void BM_LinuxPassThrough(benchmark::State& state) {
    Service s;
    Client c(s.socketPath);
    BareRelay bare;
    if (!s.WaitGrabbed()) return state.SkipWithError("the service did not grab the fixture node");
    std::vector<double> ours, base;
    int32_t value = 1;
    for (auto _ : state) {
        // The service path and the bare relay are timed back to back with the same frame. The
        // value alternates 1, 0, 1, so presses and releases alternate and the key never stays
        // down.
        auto t0 = Clock::now();
        WriteFrame(s.node->write.Get(), 0x70004, KEY_A, value);
        AwaitFrame(s.copy.read.Get());
        auto t1 = Clock::now();
        WriteFrame(bare.in.write.Get(), 0x70004, KEY_A, value);
        AwaitFrame(bare.out.read.Get());
        auto t2 = Clock::now();
        ours.push_back(Micros(t0, t1));
        base.push_back(Micros(t1, t2));
        value = 1 - value;
    }
    Report(state, "service", ours, "bare", base);
}
// Real time is used because most of each iteration is spent waiting on other threads.
BENCHMARK(BM_LinuxPassThrough)->Iterations(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Two round trips on a socket pair to a thread that echoes.
struct Echo {
    // The benchmark thread uses near and the echo thread uses far.
    UniqueFd near, far;
    std::thread thread;
    Echo() {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds);
        near = UniqueFd(fds[0]);
        far = UniqueFd(fds[1]);
        thread = std::thread([this] {
            uint8_t b[64];
            for (;;) {
                // Each message is sent back as received. recv returning 0, which the shutdown in
                // the destructor causes, ends the thread.
                const ssize_t n = ::recv(far.Get(), b, sizeof b, 0);
                if (n <= 0) return;
                ::send(far.Get(), b, static_cast<size_t>(n), MSG_NOSIGNAL);
            }
        });
    }
    ~Echo() {
        ::shutdown(near.Get(), SHUT_RDWR);
        thread.join();
    }
    void RoundTrip() {
        // One eight-byte message goes out and its echo comes back; each iteration does two of
        // these as the bare cost.
        uint8_t b[64] = {};
        ::send(near.Get(), b, 8, MSG_NOSIGNAL);
        ::recv(near.Get(), b, sizeof b, 0);
    }
};

void BM_LinuxAssignedKey(benchmark::State& state) {
    Service s;
    Client c(s.socketPath);
    Echo echo;
    if (!s.WaitGrabbed()) return state.SkipWithError("the service did not grab the fixture node");
    std::vector<double> ours, base;
    int32_t value = 1;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // The key travels from the fixture node until a whole frame shows on the keys pipe, and is
        // compared with two echo round trips timed right after.
        WriteFrame(s.node->write.Get(), 0x70068, KEY_F13, value);
        AwaitFrame(s.keys.read.Get());  // B typed on the virtual keyboard
        auto t1 = Clock::now();
        echo.RoundTrip();
        echo.RoundTrip();
        auto t2 = Clock::now();
        ours.push_back(Micros(t0, t1));
        base.push_back(Micros(t1, t2));
        value = 1 - value;
    }
    Report(state, "service", ours, "two_round_trips", base);
}
BENCHMARK(BM_LinuxAssignedKey)->Iterations(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);

struct ThreadUsage {
    // CPU time in milliseconds. wakeups counts context switches, voluntary plus involuntary.
    double cpuMs = 0;
    long wakeups = 0;
};

ThreadUsage Usage(pid_t tid) {
    ThreadUsage u;
    const std::string base = "/proc/self/task/" + std::to_string(tid);
    std::ifstream stat(base + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The command name in stat can hold spaces and parentheses, so parsing starts after the last
    // ')'. Skipping ") " makes the first token field 3, and fields 14 and 15 are utime and stime
    // in clock ticks. For example, 25 ticks at 100 per second is 250 ms.
    const auto close = text.rfind(')');
    if (close != std::string::npos) {
        std::istringstream rest(text.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stol(field);
            if (i == 15) stime = std::stol(field);
        }
        u.cpuMs = 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    std::ifstream status(base + "/status");
    for (std::string line; std::getline(status, line);) {
        // The labels are 24 and 27 characters long. stol skips the whitespace between a label and
        // its number.
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wakeups += std::stol(line.substr(24));
        if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) u.wakeups += std::stol(line.substr(27));
    }
    return u;
}

// One two-second sample of the service thread with a client connected and nothing typed. The
// counters are the differences between the two readings.
void BM_LinuxHelperIdle(benchmark::State& state) {
    Service s;
    Client c(s.socketPath);
    if (!s.WaitGrabbed()) return state.SkipWithError("the service did not grab the fixture node");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // settled: the client's key request waits
    ThreadUsage before{}, after{};
    for (auto _ : state) {
        before = Usage(s.tid);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        after = Usage(s.tid);
    }
    state.counters["cpu_ms_per_2s"] = after.cpuMs - before.cpuMs;
    state.counters["wakeups_per_2s"] = static_cast<double>(after.wakeups - before.wakeups);
}
// One iteration is enough because each iteration already lasts two seconds.
BENCHMARK(BM_LinuxHelperIdle)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
