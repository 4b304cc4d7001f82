#pragma once
// Event nodes for tests: a stream socket pair carries the events (stamped
// with the monotonic clock, as the node is asked to), and the evdev ioctls on
// the node's end (capabilities, key state, grab, clock) are answered here
// instead of by the kernel, so libevdev and the helper run unchanged on it.
// What the helper writes to the node comes out at the test's end. Linking
// this file into a test replaces ioctl() for the descriptors registered below.

#include <linux/input.h>
#include <time.h>

#include <bitset>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/linux/UniqueFd.h"

namespace fakeevdev {

struct Node {
    platform::linuxhid::UniqueFd write;  // the test's end
    platform::linuxhid::UniqueFd read;   // the node's end; Open hands out copies
    // Called (on the grabbing thread) right after each grab, as events that
    // come in just then.
    std::function<void()> afterGrab;
    bool relative = true;  // has REL_X/REL_Y/REL_WHEEL

    // What EVIOCGKEY reports (Send keeps it up to date).
    void SetHeld(uint16_t code, bool held);
    // EVIOCGRAB arguments in order.
    std::vector<int> Grabs() const;
    bool Grabbed() const;

    // One event into the node's queue.
    void Send(uint16_t type, uint16_t code, int32_t value);
    // A key the way the kernel reports it: scan code, key, sync.
    void Key(uint32_t scan, uint16_t code, int32_t value);
    // What was written to the node since the last call.
    std::vector<input_event> Written();

    // The service asks from its own thread in some tests.
    mutable std::mutex mutex;
    std::bitset<KEY_CNT> keys;
    std::vector<int> grabs;
    int clock = CLOCK_REALTIME;  // EVIOCSCLOCKID
};

// A new node, alive until Clear.
Node* Make();
// A descriptor of the node as opening it gives one (non-blocking).
platform::linuxhid::UniqueFd Open(Node* node);
// Unplugged: its readers see the end of the stream.
void Unplug(Node* node);
void Clear();
Node* ByFd(int fd);

}  // namespace fakeevdev
