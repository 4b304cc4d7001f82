/*
 * Fakes Linux evdev device nodes for tests by replacing ioctl(). Make builds a node on a Unix
 * stream socket pair and keeps it in a global owned list. Open duplicates the node's end as a
 * non-blocking descriptor and records it in an alias map keyed by that descriptor. The exported
 * ioctl looks each descriptor up through ByFd: for a known node, Answer replies from the node's
 * state under its mutex, and any other descriptor goes to the next ioctl in the lookup order.
 * Clear drops every alias and node, which invalidates node pointers.
 */
#include "FakeEvdev.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace fakeevdev {
namespace {

std::mutex g_mutex;
// Keys are descriptors returned by Open; entries are removed only by Clear.
std::map<int, Node*>& Aliases() {
    static std::map<int, Node*> aliases;
    return aliases;
}
std::vector<std::unique_ptr<Node>>& Owned() {
    static std::vector<std::unique_ptr<Node>> owned;
    return owned;
}

// Sets evdev's byte-wise bit numbering and drops bits past the caller's buffer; for example, bit
// 0x2fe goes to byte 95, bit 6, and is skipped when size is 64.
void SetBit(void* buffer, size_t size, unsigned bit) {
    if (bit / 8 < size) static_cast<uint8_t*>(buffer)[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
}

// Returns the byte count for bitmask queries, 0 for other answered requests, or -1 with errno set.
int Answer(Node& n, unsigned long request, void* arg) {
    if (request == EVIOCGRAB) {
        // The grab is handled before the whole-call lock so that afterGrab runs unlocked and can
        // call Send, which takes the same mutex. A release (argument 0) is recorded but does not
        // run afterGrab.
        std::function<void()> after;
        {
            std::lock_guard lock(n.mutex);
            n.grabs.push_back(static_cast<int>(reinterpret_cast<intptr_t>(arg)));
            if (n.grabs.back()) after = n.afterGrab;
        }
        if (after) after();
        return 0;
    }
    std::lock_guard lock(n.mutex);
    if (_IOC_TYPE(request) != 'E') return errno = EINVAL, -1;
    const unsigned nr = _IOC_NR(request);
    const size_t size = _IOC_SIZE(request);
    if (request == EVIOCSCLOCKID) {
        n.clock = *static_cast<int*>(arg);
        return 0;
    }
    // The request number is 0x20 plus the event type, and type 0 asks which event types exist.
    if (nr >= 0x20 && nr < 0x40) {  // EVIOCGBIT(type)
        std::memset(arg, 0, size);
        switch (nr - 0x20) {
        case 0:
            for (unsigned t : {EV_SYN, EV_KEY, EV_MSC, EV_REP}) SetBit(arg, size, t);
            if (n.relative) SetBit(arg, size, EV_REL);
            break;
        case EV_KEY:
            // Reports every key code from 1 to 0x2fe as present.
            for (unsigned k = 1; k < 0x2ff; ++k) SetBit(arg, size, k);
            break;
        case EV_REL:
            if (n.relative)
                for (unsigned r : {REL_X, REL_Y, REL_WHEEL}) SetBit(arg, size, r);
            break;
        case EV_MSC:
            SetBit(arg, size, MSC_SCAN);
            break;
        }
        return static_cast<int>(size);
    }
    // Axis information reads as all zeros for any axis.
    if (nr >= 0x40 && nr < 0x80) {  // EVIOCGABS
        std::memset(arg, 0, size);
        return 0;
    }
    switch (nr) {
    case 0x01:  // EVIOCGVERSION
        *static_cast<int*>(arg) = 0x010001;
        return 0;
    case 0x02: {  // EVIOCGID
        input_id id{BUS_USB, 0x1A2C, 0x7080, 0x0110};
        std::memcpy(arg, &id, sizeof id);
        return 0;
    }
    case 0x03: {  // EVIOCGREP
        // Key repeat delay and period, in that order.
        unsigned rep[2] = {250, 33};
        std::memcpy(arg, rep, sizeof rep);
        return 0;
    }
    case 0x06: {  // EVIOCGNAME
        const char name[] = "fixture keyboard";
        std::memset(arg, 0, size);
        // The name is cut to the buffer size. The count includes the terminator when it fits, so a
        // 256-byte buffer returns 17.
        std::memcpy(arg, name, std::min(size, sizeof name));
        return static_cast<int>(std::min(size, sizeof name));
    }
    case 0x07:  // EVIOCGPHYS
    case 0x08:  // EVIOCGUNIQ
        return errno = ENOENT, -1;
    case 0x18:  // EVIOCGKEY
        std::memset(arg, 0, size);
        for (size_t k = 0; k < n.keys.size(); ++k)
            if (n.keys[k]) SetBit(arg, size, static_cast<unsigned>(k));
        return static_cast<int>(size);
    case 0x09:  // EVIOCGPROP
    case 0x19:  // EVIOCGLED
    case 0x1a:  // EVIOCGSND
    case 0x1b:  // EVIOCGSW
        std::memset(arg, 0, size);
        return static_cast<int>(size);
    default:
        return errno = EINVAL, -1;
    }
}

}  // namespace

// Codes at or past KEY_CNT are ignored.
void Node::SetHeld(uint16_t code, bool held) {
    std::lock_guard lock(mutex);
    if (code < keys.size()) keys[code] = held;
}

std::vector<int> Node::Grabs() const {
    std::lock_guard lock(mutex);
    return grabs;
}

bool Node::Grabbed() const {
    std::lock_guard lock(mutex);
    // The last EVIOCGRAB argument decides the result, and no grabs at all means not grabbed.
    return !grabs.empty() && grabs.back() != 0;
}

void Node::Send(uint16_t type, uint16_t code, int32_t value) {
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    timespec now{};
    // The clock is copied under the lock because EVIOCSCLOCKID may change it from another thread.
    clockid_t clockId = CLOCK_REALTIME;
    {
        std::lock_guard lock(mutex);
        clockId = clock;
    }
    ::clock_gettime(clockId, &now);
    e.input_event_sec = now.tv_sec;
    e.input_event_usec = now.tv_nsec / 1000;
    // Value 2 (autorepeat) leaves the held state as it is, 1 marks the key held and 0 releases it.
    if (type == EV_KEY && value != 2) SetHeld(code, value != 0);
    [[maybe_unused]] auto n = ::write(write.Get(), &e, sizeof e);
}

void Node::Key(uint32_t scan, uint16_t code, int32_t value) {
    // A zero scan code skips the EV_MSC event.
    if (scan) Send(EV_MSC, MSC_SCAN, static_cast<int32_t>(scan));
    Send(EV_KEY, code, value);
    Send(EV_SYN, SYN_REPORT, 0);
}

std::vector<input_event> Node::Written() {
    std::vector<input_event> out;
    input_event e;
    while (::recv(write.Get(), &e, sizeof e, MSG_DONTWAIT) == static_cast<ssize_t>(sizeof e)) out.push_back(e);
    return out;
}

Node* Make() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return nullptr;
    auto node = std::make_unique<Node>();
    node->read = platform::linuxhid::UniqueFd(fds[0]);
    node->write = platform::linuxhid::UniqueFd(fds[1]);
    std::lock_guard lock(g_mutex);
    // The list keeps ownership, so the returned pointer stays valid until Clear.
    Owned().push_back(std::move(node));
    return Owned().back().get();
}

platform::linuxhid::UniqueFd Open(Node* node) {
    // Each Open gets its own descriptor number on the same socket. The later O_NONBLOCK goes on
    // the shared open file description, so it also affects read and every other copy.
    const int fd = ::fcntl(node->read.Get(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return {};
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    std::lock_guard lock(g_mutex);
    Aliases()[fd] = node;
    return platform::linuxhid::UniqueFd(fd);
}

// Once drained, readers of the node's end see end of file.
void Unplug(Node* node) { node->write.Reset(); }

void Clear() {
    std::lock_guard lock(g_mutex);
    Aliases().clear();
    Owned().clear();
}

Node* ByFd(int fd) {
    std::lock_guard lock(g_mutex);
    auto it = Aliases().find(fd);
    return it == Aliases().end() ? nullptr : it->second;
}

}  // namespace fakeevdev

extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    // Every request is read as taking one pointer-sized argument.
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (fakeevdev::Node* node = fakeevdev::ByFd(fd)) return fakeevdev::Answer(*node, request, arg);
    using Real = int (*)(int, unsigned long, ...);
    // Resolved once, on first use.
    static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "ioctl"));
    return real(fd, request, arg);
}
