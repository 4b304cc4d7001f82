// kbconf-vmprobe: the VM bench's observer and key driver inside the guest.
//
//   kbconf-vmprobe keys NODE...              the keys each event node holds down
//                                            (EVIOCGKEY): "NODE code code ..." a line
//   kbconf-vmprobe grabbed NODE              "grabbed" when another process holds
//                                            the node's grab, else "free"
//   kbconf-vmprobe read [--count N] [--idle MS] [--until CODE] [--ready FILE] NODE...
//                                            key events (press, release) as they come:
//                                            "<µs> <node index> <code> <value>"; ends
//                                            after N of them, after the release of
//                                            CODE, or MS without one
//   kbconf-vmprobe type --control SOCK [--gap-us US] [--hold] PAGE:USAGE...
//                                            a press and a release of each key on the
//                                            device server, one event every US µs on
//                                            an absolute schedule (--hold: presses
//                                            only); prints the input codes it expects
//                                            ("code value" a line)
//   kbconf-vmprobe latency --control SOCK --key PAGE:USAGE [--expect CODE] --count N NODE...
//                                            N presses and releases; for each, the time
//                                            from telling the device server to the
//                                            key event (of CODE, default the key's own
//                                            code) on any of the nodes; prints
//                                            "n p50 p99" in µs (misses: exit 1)
//   kbconf-vmprobe hello SOCKET              connects to kbconf-helper as a process that
//                                            was served before (no first-connection
//                                            flag) and prints the status of its answer
//                                            (4 welcome, 5 busy, 6 not allowed, 7 held
//                                            back by the panic chord, 8 session inactive)
//
// Times are CLOCK_MONOTONIC at the moment the event was read, so the same path
// is measured with and without kbconf in between.

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/linux/HelperProtocol.h"
#include "platform/linux/LinuxKeyCodes.h"
#include "platform/linux/UniqueFd.h"
#include "platform/sim/SimControlClient.h"

namespace {

using platform::linuxhid::UniqueFd;
namespace wire = platform::linuxfk::helperwire;

int64_t NowUs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

void SleepUntilUs(int64_t us) {
    timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

bool ParseUsage(const std::string& text, uint16_t* page, uint16_t* usage) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    char* end = nullptr;
    const unsigned long p = std::strtoul(text.c_str(), &end, 16);
    if (end != text.c_str() + colon) return false;
    const unsigned long u = std::strtoul(text.c_str() + colon + 1, &end, 16);
    if (*end || p > 0xFFFF || u > 0xFFFF) return false;
    *page = static_cast<uint16_t>(p);
    *usage = static_cast<uint16_t>(u);
    return true;
}

std::vector<UniqueFd> OpenNodes(const std::vector<std::string>& paths) {
    std::vector<UniqueFd> fds;
    for (const auto& p : paths) {
        UniqueFd fd(::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!fd.Valid()) {
            std::fprintf(stderr, "kbconf-vmprobe: cannot open %s: %s\n", p.c_str(), std::strerror(errno));
            return {};
        }
        fds.push_back(std::move(fd));
    }
    return fds;
}

// Reads what is queued on one node; key presses and releases go to `onKey`,
// and each time the kernel threw away this reader's queue, `onDropped`.
template <typename F, typename D>
bool Drain(int fd, F onKey, D onDropped) {
    input_event ev[64];
    for (;;) {
        const ssize_t n = ::read(fd, ev, sizeof ev);
        if (n < 0) return errno == EAGAIN || errno == EINTR;
        if (n == 0) return false;
        for (size_t i = 0; i < static_cast<size_t>(n) / sizeof(input_event); ++i) {
            if (ev[i].type == EV_KEY && ev[i].value != 2) onKey(ev[i].code, ev[i].value);
            if (ev[i].type == EV_SYN && ev[i].code == SYN_DROPPED) onDropped();
        }
    }
}

int Keys(const std::vector<std::string>& nodes) {
    int status = 0;
    for (const auto& path : nodes) {
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        unsigned long bits[KEY_CNT / (8 * sizeof(unsigned long)) + 1] = {};
        if (!fd.Valid() || ::ioctl(fd.Get(), EVIOCGKEY(sizeof bits), bits) < 0) {
            std::printf("%s ?\n", path.c_str());
            status = 1;
            continue;
        }
        std::printf("%s", path.c_str());
        for (int code = 0; code < KEY_CNT; ++code)
            if (bits[code / (8 * sizeof(unsigned long))] >> (code % (8 * sizeof(unsigned long))) & 1)
                std::printf(" %d", code);
        std::printf("\n");
    }
    return status;
}

int Grabbed(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) return 2;
    if (::ioctl(fd.Get(), EVIOCGRAB, 1) != 0) {
        std::printf(errno == EBUSY ? "grabbed\n" : "error\n");
        return errno == EBUSY ? 0 : 2;
    }
    ::ioctl(fd.Get(), EVIOCGRAB, 0);
    std::printf("free\n");
    return 0;
}

int Read(const std::vector<std::string>& nodes, long count, int idleMs, int until, const std::string& ready) {
    auto fds = OpenNodes(nodes);
    if (fds.empty()) return 2;
    if (!ready.empty()) {
        // The caller starts typing once the nodes are open.
        if (FILE* f = std::fopen(ready.c_str(), "w")) std::fclose(f);
    }
    std::vector<pollfd> p;
    for (auto& fd : fds) p.push_back({fd.Get(), POLLIN, 0});
    long seen = 0;
    bool done = false;
    std::vector<long> dropped(p.size(), 0);
    while (!done && (count <= 0 || seen < count)) {
        const int r = ::poll(p.data(), p.size(), idleMs);
        if (r == 0) break;
        if (r < 0 && errno != EINTR) return 2;
        const int64_t now = NowUs();
        for (size_t i = 0; i < p.size(); ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const bool alive = Drain(
                p[i].fd,
                [&](uint16_t code, int32_t value) {
                    std::printf("%lld %zu %u %d\n", static_cast<long long>(now), i, code, value);
                    ++seen;
                    if (code == until && value == 0) done = true;
                },
                [&] { ++dropped[i]; });
            if (!alive) p[i].fd = -1;  // the device left
        }
        std::fflush(stdout);
    }
    // A reader too slow for the kernel's queue is told so by SYN_DROPPED: the
    // events lost then are this observer's, not the device's.
    for (size_t i = 0; i < dropped.size(); ++i)
        if (dropped[i])
            std::fprintf(stderr, "kbconf-vmprobe: %s: the kernel dropped this reader's queue %ld times\n",
                         nodes[i].c_str(), dropped[i]);
    return 0;
}

struct Key {
    std::string text;
    uint16_t code = 0;
};

bool ParseKeys(const std::vector<std::string>& args, std::vector<Key>* keys) {
    for (const auto& a : args) {
        uint16_t page = 0, usage = 0;
        Key k{a, 0};
        if (!ParseUsage(a, &page, &usage) || !platform::linuxfk::HidToInputCode(page, usage, &k.code)) {
            std::fprintf(stderr, "kbconf-vmprobe: not a key: %s\n", a.c_str());
            return false;
        }
        keys->push_back(k);
    }
    return true;
}

int Type(const std::string& control, int64_t gapUs, bool hold, const std::vector<Key>& keys) {
    platform::sim::SimControlClient client;
    std::string why;
    if (!client.Connect(control, &why)) {
        std::fprintf(stderr, "kbconf-vmprobe: %s\n", why.c_str());
        return 2;
    }
    // Each key waits for the device to take the one before and then for the
    // gap: when the guest stalls, the keys come late, never in a burst that
    // no keyboard could send.
    size_t sent = 0, ok = 0;
    std::string line;
    int64_t at = NowUs();
    for (const auto& k : keys) {
        for (int value : {1, 0}) {
            if (value == 0 && hold) break;
            SleepUntilUs(at);
            if (!client.SendRaw((value ? "press " : "release ") + k.text + "\n")) return 2;
            ++sent;
            if (client.ReadLine(&line, 10000) && line.rfind("ok", 0) == 0) ++ok;
            at = NowUs() + gapUs;
            std::printf("%u %d\n", k.code, value);
        }
    }
    if (ok != sent) std::fprintf(stderr, "kbconf-vmprobe: %zu of %zu commands taken\n", ok, sent);
    return ok == sent ? 0 : 1;
}

int Latency(const std::string& control, const Key& key, int expect, int count, const std::vector<std::string>& nodes) {
    platform::sim::SimControlClient client;
    std::string why;
    if (!client.Connect(control, &why)) {
        std::fprintf(stderr, "kbconf-vmprobe: %s\n", why.c_str());
        return 2;
    }
    auto fds = OpenNodes(nodes);
    if (fds.empty()) return 2;
    std::vector<pollfd> p;
    for (auto& fd : fds) p.push_back({fd.Get(), POLLIN, 0});
    std::vector<int64_t> delays;
    int misses = 0;
    std::string answer;
    for (int i = 0; i < 2 * count; ++i) {
        const int value = i % 2 == 0 ? 1 : 0;
        const int64_t start = NowUs();
        if (!client.SendRaw((value ? "press " : "release ") + key.text + "\n")) return 2;
        bool got = false;
        while (!got) {
            const int r = ::poll(p.data(), p.size(), 2000);
            if (r <= 0) break;
            const int64_t now = NowUs();
            for (auto& q : p)
                if (q.revents & POLLIN)
                    Drain(
                        q.fd,
                        [&](uint16_t code, int32_t v) {
                            if (!got && code == expect && v == value) {
                                delays.push_back(now - start);
                                got = true;
                            }
                        },
                        [] {});
        }
        if (!got) ++misses;
        if (!client.ReadLine(&answer, 5000) || answer.rfind("ok", 0) != 0) return 2;
        // Keys typed at a person's pace, not back to back.
        SleepUntilUs(NowUs() + 5000);
    }
    std::sort(delays.begin(), delays.end());
    auto at = [&](double q) {
        return delays.empty() ? 0 : delays[std::min(delays.size() - 1, static_cast<size_t>(q * delays.size()))];
    };
    std::printf("%zu %lld %lld\n", delays.size(), static_cast<long long>(at(0.5)), static_cast<long long>(at(0.99)));
    if (misses) std::fprintf(stderr, "kbconf-vmprobe: %d key events never came\n", misses);
    return misses ? 1 : 0;
}

int Hello(const std::string& path) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (!fd.Valid() || path.size() >= sizeof addr.sun_path) return 2;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::printf("unreachable\n");
        return 1;
    }
    const wire::RequestHeader hello{0, wire::kHello, {}, 0, 0};
    [[maybe_unused]] auto sent = ::send(fd.Get(), &hello, sizeof hello, MSG_NOSIGNAL);
    pollfd p{fd.Get(), POLLIN, 0};
    uint8_t reply[8] = {};
    if (::poll(&p, 1, 5000) != 1 || ::recv(fd.Get(), reply, sizeof reply, 0) != sizeof reply) {
        std::printf("silent\n");
        return 1;
    }
    std::printf("%u\n", reply[4]);
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: kbconf-vmprobe keys NODE... | grabbed NODE | read [--count N] [--idle MS] [--until CODE] "
                 "[--ready FILE] "
                 "NODE... | type --control SOCK [--gap-us US] [--hold] PAGE:USAGE... | latency --control SOCK --key "
                 "PAGE:USAGE [--expect CODE] --count N NODE... | hello SOCKET\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    std::vector<std::string> rest;
    std::string control, ready, key;
    long count = 0;
    int idleMs = 3000;
    int until = -1, expect = -1;
    int64_t gapUs = 1000;
    bool hold = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--count" && more) {
            count = std::atol(argv[++i]);
        } else if (a == "--idle" && more) {
            idleMs = std::atoi(argv[++i]);
        } else if (a == "--expect" && more) {
            expect = std::atoi(argv[++i]);
        } else if (a == "--until" && more) {
            until = std::atoi(argv[++i]);
        } else if (a == "--ready" && more) {
            ready = argv[++i];
        } else if (a == "--control" && more) {
            control = argv[++i];
        } else if (a == "--gap-us" && more) {
            gapUs = std::atoll(argv[++i]);
        } else if (a == "--key" && more) {
            key = argv[++i];
        } else if (a == "--hold") {
            hold = true;
        } else {
            rest.push_back(a);
        }
    }
    if (command == "keys" && !rest.empty()) return Keys(rest);
    if (command == "hello" && rest.size() == 1) return Hello(rest[0]);
    if (command == "grabbed" && rest.size() == 1) return Grabbed(rest[0]);
    if (command == "read" && !rest.empty()) return Read(rest, count, idleMs, until, ready);
    if (command == "type" && !control.empty()) {
        std::vector<Key> keys;
        return ParseKeys(rest, &keys) ? Type(control, gapUs, hold, keys) : 2;
    }
    if (command == "latency" && !control.empty() && count > 0 && !rest.empty()) {
        std::vector<Key> keys;
        return ParseKeys({key}, &keys)
                   ? Latency(control, keys[0], expect < 0 ? keys[0].code : expect, static_cast<int>(count), rest)
                   : 2;
    }
    return Usage();
}
