#pragma once
// logind as the key service sees it, for tests: sessions and their states set
// by the test, the session of each new connection in turn, and a monitor
// descriptor that becomes readable on each change. Thread-safe: the service
// may run on a thread of its own.

#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "helper/PeerCheck.h"
#include "platform/linux/UniqueFd.h"

namespace helpertest {

class FakeSessions final : public kbhelper::Sessions {
public:
    // Session "1": this user's, local, active at seat0; every process is in it
    // unless Next says otherwise.
    FakeSessions() : monitor_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { Set("1", Local(true)); }

    static kbhelper::SessionState Local(bool active, const char* seat = "seat0") {
        kbhelper::SessionState s;
        s.found = true;
        s.uid = ::getuid();
        s.active = active;
        s.remote = false;
        s.seat = seat;
        return s;
    }

    // The session of the next connection the service asks about ("" none).
    void Next(const std::string& session) {
        std::lock_guard lock(mutex_);
        next_.push_back(session);
    }
    // As logind changes a session; `tell`: the monitor says so.
    void Set(const std::string& session, const kbhelper::SessionState& state, bool tell = true) {
        {
            std::lock_guard lock(mutex_);
            states_[session] = state;
        }
        if (tell) Changed();
    }
    void Changed() {
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(monitor_.Get(), &one, sizeof one);
    }

    std::string SessionOf(pid_t) override {
        std::lock_guard lock(mutex_);
        if (next_.empty()) return "1";
        std::string s = next_.front();
        next_.pop_front();
        return s;
    }
    kbhelper::SessionState StateOf(const std::string& session) override {
        std::lock_guard lock(mutex_);
        auto it = states_.find(session);
        return it == states_.end() ? kbhelper::SessionState{} : it->second;
    }
    int MonitorFd() override { return monitor_.Get(); }
    void Flush() override {
        uint64_t n = 0;
        [[maybe_unused]] auto r = ::read(monitor_.Get(), &n, sizeof n);
    }

private:
    platform::linuxhid::UniqueFd monitor_;
    std::mutex mutex_;
    std::deque<std::string> next_;
    std::map<std::string, kbhelper::SessionState> states_;
};

}  // namespace helpertest
