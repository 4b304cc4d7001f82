/*
 * Wraps one evdev node through libevdev. It tracks which keys are held, reads events and recovers
 * from kernel drops through libevdev's sync mode, and grabs the node only once a copy device
 * exists and no key is down. The grab hands on only events stamped from the grab onward, and
 * Ungrab, which the destructor also runs, clears the routing state.
 */
#include "helper/InputNode.h"

#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace kbhelper {

InputNode::InputNode(platform::linuxhid::UniqueFd fd, std::string path, libevdev* dev)
    : fd_(std::move(fd)), path_(std::move(path)), dev_(dev) {
    // The kernel stamps with the wall clock unless told otherwise, and that
    // clock can be set back and forth.
    clock_ = libevdev_set_clock_id(dev_, CLOCK_MONOTONIC) == 0 ? CLOCK_MONOTONIC : CLOCK_REALTIME;
    uint8_t bits[KEY_CNT / 8 + 1] = {};
    // Seeds held_ from the kernel's current key bitmap, one bit per code, so keys already down
    // when the node opens count as held.
    if (::ioctl(fd_.Get(), EVIOCGKEY(sizeof bits), bits) >= 0)
        for (size_t i = 0; i < held_.size(); ++i) held_[i] = (bits[i / 8] >> (i % 8)) & 1;
}

InputNode::~InputNode() {
    Ungrab();
    libevdev_free(dev_);
}

std::unique_ptr<InputNode> InputNode::Open(platform::linuxhid::UniqueFd fd, std::string path) {
    if (!fd.Valid()) return nullptr;
    libevdev* dev = nullptr;
    if (libevdev_new_from_fd(fd.Get(), &dev) != 0) return nullptr;
    return std::unique_ptr<InputNode>(new InputNode(std::move(fd), std::move(path), dev));
}

void InputNode::Track(const input_event& ev) {
    // Value 2 is autorepeat, which does not change whether the key is down.
    if (ev.type == EV_KEY && ev.code < held_.size() && ev.value != 2) held_[ev.code] = ev.value != 0;
}

bool InputNode::Read(const Handler& handler) {
    for (;;) {
        input_event ev;
        const int rc = libevdev_next_event(dev_, syncing_ ? LIBEVDEV_READ_FLAG_SYNC : LIBEVDEV_READ_FLAG_NORMAL, &ev);
        // The first SYNC status marks a kernel drop and switches to sync reads; the drop event
        // itself is neither tracked nor handed on.
        if (rc == LIBEVDEV_READ_STATUS_SYNC && !syncing_) {
            syncing_ = true;  // this is the SYN_DROPPED; the resync follows
            ++kernelDrops_;
            continue;
        }
        if (rc == LIBEVDEV_READ_STATUS_SYNC || rc == LIBEVDEV_READ_STATUS_SUCCESS) {
            Track(ev);
            if (handler) handler(ev);
            continue;
        }
        if (rc == -EAGAIN) {
            // -EAGAIN while syncing means the replay is done; normal reading resumes and may still
            // find queued events.
            if (syncing_) {
                syncing_ = false;
                continue;
            }
            return true;
        }
        return false;  // -ENODEV: unplugged
    }
}

bool InputNode::MakeCopyOnce(const MakeCopy& makeCopy) {
    if (!copy_ && makeCopy) copy_ = makeCopy(dev_);
    return copy_ != nullptr;
}

bool InputNode::TryGrab(const Handler& handler) {
    if (grabbed_) return true;
    // Refuses while no copy exists or any key is held; a later call can try again.
    if (!copy_ || held_.any()) return false;
    timespec now{};
    ::clock_gettime(clock_, &now);
    // Event times have microseconds: one in the very microsecond of the grab
    // is handed on (twice typed rather than lost).
    const int64_t grabbedAt = int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
    if (libevdev_grab(dev_, LIBEVDEV_GRAB) != 0) return false;
    grabbed_ = true;
    // Events already queued are drained right after the grab. Those stamped before grabbedAt are
    // only tracked and are not handed on.
    if (!Read([&](const input_event& ev) {
            if (int64_t{ev.input_event_sec} * 1000000 + ev.input_event_usec >= grabbedAt && handler) handler(ev);
        })) {
        // A failed read, such as an unplugged device, releases the grab and reports failure.
        Ungrab();
        return false;
    }
    return true;
}

bool InputNode::HeldFromBeforeTheGrab() const {
    for (size_t code = 0; code < held_.size(); ++code)
        if (held_[code] && !routes.count(static_cast<uint16_t>(code))) return true;
    return false;
}

bool InputNode::Inject(uint16_t type, uint16_t code, int32_t value) {
    input_event ev{};
    ev.type = type;
    ev.code = code;
    ev.value = value;
    return ::write(fd_.Get(), &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev);
}

void InputNode::Ungrab() {
    if (!grabbed_) return;
    libevdev_grab(dev_, LIBEVDEV_UNGRAB);
    grabbed_ = false;
    routes.clear();
    hasScan = frameOpen = false;
}

}  // namespace kbhelper
