// kbconf-vmclient: clients of kbconf-helper that misbehave, and a hand on the
// event nodes, for the VM bench.
//
//   kbconf-vmclient stall [--socket PATH]
//       connects, starts capture and never asks for a key; prints "connected",
//       then "dropped <ms>" (ms since connecting) once the helper closes the
//       connection (exit 1 after 60 s without that)
//   kbconf-vmclient flood [--socket PATH] [--pending] [--seconds N]
//       connects and sends requests from two threads as fast as the socket
//       takes them: cancels of requests it never made (no answer comes), or
//       with --pending key requests that wait for a key; prints "connected",
//       then "dropped <ms> after <n> requests" when the helper closes the
//       connection (exit 1 after N s, default 60, without that)
//   kbconf-vmclient led NODE CODE VALUE
//       writes an EV_LED event (and a SYN_REPORT) to the event node
//   kbconf-vmclient rep NODE [DELAY PERIOD]
//       prints the node's repeat settings "delay period" (EVIOCGREP), after
//       setting them (EVIOCSREP) when given

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/HelperProtocol.h"
#include "platform/linux/UniqueFd.h"
#include "platform/linux/UnixAddress.h"

namespace {

namespace wire = platform::linuxfk::helperwire;
using platform::linuxhid::UniqueFd;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kCapture = 0x226010, kKeyRequest = 0x226044;

int64_t MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

UniqueFd Connect(const std::string& path) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    if (!fd.Valid() || !platform::linuxhid::UnixAddress(path, &addr) ||
        ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::fprintf(stderr, "kbconf-vmclient: cannot connect to %s\n", path.c_str());
        return {};
    }
    // Says hello as kbconf does (not as a fresh start of it), and waits while
    // the service keeps it waiting.
    const wire::RequestHeader hello{0, wire::kHello, {}, 0u, 0};
    if (::send(fd.Get(), &hello, sizeof hello, MSG_NOSIGNAL) != sizeof hello) return {};
    wire::ReplyHeader answer{};
    for (;;) {
        pollfd p{fd.Get(), POLLIN, 0};
        if (::poll(&p, 1, 30000) != 1 || ::recv(fd.Get(), &answer, sizeof answer, 0) != sizeof answer) break;
        if (answer.status == wire::kWelcome) return fd;
        if (answer.status != wire::kBusy && answer.status != wire::kInactive && answer.status != wire::kLatched) break;
    }
    std::fprintf(stderr, "kbconf-vmclient: not welcome (status %d)\n", answer.status);
    return {};
}

bool Send(int fd, uint8_t kind, uint32_t id, uint32_t code, uint32_t outLength, const std::vector<uint8_t>& in = {}) {
    wire::RequestHeader h{id, kind, {}, code, outLength};
    std::vector<uint8_t> msg(sizeof h);
    std::memcpy(msg.data(), &h, sizeof h);
    msg.insert(msg.end(), in.begin(), in.end());
    return ::send(fd, msg.data(), msg.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(msg.size());
}

// Waits until the helper closes the connection (end of stream or an error).
bool WaitClosed(int fd, int64_t timeoutMs) {
    const auto start = Clock::now();
    uint8_t buffer[64];
    while (MsSince(start) < timeoutMs) {
        pollfd p{fd, POLLIN, 200};
        if (::poll(&p, 1, 200) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
    return false;
}

int Stall(const std::string& path) {
    UniqueFd fd = Connect(path);
    if (!fd.Valid()) return 1;
    const auto start = Clock::now();
    if (!Send(fd.Get(), wire::kControl, 1, kCapture, 0, {0, 0, 0, 0})) return 1;
    std::printf("connected\n");
    std::fflush(stdout);
    // The capture's answer stays unread too: only the close matters here.
    if (!WaitClosed(fd.Get(), 60000)) {
        std::printf("still connected\n");
        return 1;
    }
    std::printf("dropped %lld\n", static_cast<long long>(MsSince(start)));
    return 0;
}

int Flood(const std::string& path, bool pending, int seconds) {
    UniqueFd fd = Connect(path);
    if (!fd.Valid()) return 1;
    const auto start = Clock::now();
    std::printf("connected\n");
    std::fflush(stdout);
    std::atomic<bool> closed{false};
    std::atomic<uint32_t> sent{0};
    auto sender = [&] {
        while (!closed.load()) {
            const uint32_t id = ++sent;
            const bool ok = pending ? Send(fd.Get(), wire::kControl, id, kKeyRequest, 4)
                                    : Send(fd.Get(), wire::kCancel, id | 0x80000000u, 0, 0);
            if (!ok) break;
        }
    };
    std::thread a(sender), b(sender);
    const bool dropped = WaitClosed(fd.Get(), int64_t{seconds} * 1000);
    const int64_t ms = MsSince(start);
    closed = true;
    ::shutdown(fd.Get(), SHUT_RDWR);  // wakes a sender blocked on a full socket
    a.join();
    b.join();
    if (!dropped) {
        std::printf("still connected after %u requests\n", sent.load());
        return 1;
    }
    std::printf("dropped %lld after %u requests\n", static_cast<long long>(ms), sent.load());
    return 0;
}

int Led(const std::string& node, int code, int value) {
    UniqueFd fd(::open(node.c_str(), O_WRONLY | O_CLOEXEC));
    input_event ev[2]{};
    ev[0].type = EV_LED;
    ev[0].code = static_cast<uint16_t>(code);
    ev[0].value = value;
    ev[1].type = EV_SYN;
    ev[1].code = SYN_REPORT;
    if (!fd.Valid() || ::write(fd.Get(), ev, sizeof ev) != static_cast<ssize_t>(sizeof ev)) {
        std::perror(node.c_str());
        return 1;
    }
    return 0;
}

int Rep(const std::string& node, const std::vector<std::string>& set) {
    UniqueFd fd(::open(node.c_str(), O_RDONLY | O_CLOEXEC));
    unsigned rep[2] = {};
    if (set.size() == 2) {
        rep[0] = static_cast<unsigned>(std::atoi(set[0].c_str()));
        rep[1] = static_cast<unsigned>(std::atoi(set[1].c_str()));
        if (!fd.Valid() || ::ioctl(fd.Get(), EVIOCSREP, rep) != 0) {
            std::perror(node.c_str());
            return 1;
        }
    }
    if (!fd.Valid() || ::ioctl(fd.Get(), EVIOCGREP, rep) != 0) {
        std::perror(node.c_str());
        return 1;
    }
    std::printf("%u %u\n", rep[0], rep[1]);
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: kbconf-vmclient stall [--socket PATH]\n"
                 "       kbconf-vmclient flood [--socket PATH] [--pending] [--seconds N]\n"
                 "       kbconf-vmclient led NODE CODE VALUE\n"
                 "       kbconf-vmclient rep NODE [DELAY PERIOD]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    std::string path = wire::kSocketPath;
    bool pending = false;
    int seconds = 60;
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--socket" && i + 1 < argc)
            path = argv[++i];
        else if (a == "--pending")
            pending = true;
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else
            rest.push_back(a);
    }
    if (command == "stall" && rest.empty()) return Stall(path);
    if (command == "flood" && rest.empty()) return Flood(path, pending, seconds);
    if (command == "led" && rest.size() == 3)
        return Led(rest[0], std::atoi(rest[1].c_str()), std::atoi(rest[2].c_str()));
    if (command == "rep" && (rest.size() == 1 || rest.size() == 3))
        return Rep(rest[0], std::vector<std::string>(rest.begin() + 1, rest.end()));
    return Usage();
}
