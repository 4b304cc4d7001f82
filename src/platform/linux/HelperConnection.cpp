#include "platform/linux/HelperConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/FilterCodes.h"
#include "platform/linux/UnixAddress.h"

namespace platform::linuxfk {

namespace wire = helperwire;
using linuxhid::UniqueFd;
using linuxhid::UnixAddress;

bool Waits(uint8_t status) { return status == wire::kBusy || status == wire::kInactive || status == wire::kLatched; }

HelperConnection::HelperConnection(std::string socketPath) : path_(std::move(socketPath)) {}

HelperConnection::~HelperConnection() { Disconnect(); }

bool HelperConnection::Connected() const {
    std::lock_guard lock(mutex_);
    return fd_.Valid() && welcomed_;
}

bool HelperConnection::Waiting() const {
    std::lock_guard lock(mutex_);
    return fd_.Valid() && !welcomed_;
}

uint8_t HelperConnection::Status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

const char* HelperConnection::StatusText(uint8_t status) {
    switch (status) {
    case wire::kBusy:
        return "the key service serves another kbconf; key assignments are carried out once it is free";
    case wire::kInactive:
        return "the key service serves the session that is active at the keyboard's seat; key assignments are "
               "carried out again when this session is active";
    case wire::kLatched:
        return "Backspace+Escape+Enter let the keyboard go; key assignments are carried out again once the "
               "keyboard is plugged in again or kbconf is started again";
    case wire::kNotAllowed:
        return "the key service serves only the session at the keyboard's seat; key assignments are not carried "
               "out in this one";
    default:
        return "";
    }
}

void HelperConnection::Disconnect() {
    std::thread reader;
    {
        std::lock_guard lock(mutex_);
        if (fd_.Valid()) ::shutdown(fd_.Get(), SHUT_RDWR);
        reader = std::move(reader_);
    }
    if (reader.joinable()) reader.join();
    std::lock_guard lock(mutex_);
    fd_.Reset();
}

bool HelperConnection::Connect(uint8_t* status) {
    std::lock_guard connecting(connectMutex_);
    if (status) *status = wire::kRefused;
    bool first = true;
    {
        std::lock_guard lock(mutex_);
        if (fd_.Valid()) {
            if (status) *status = status_;
            return welcomed_;
        }
        first = !everWelcomed_;
    }
    Disconnect();  // a reader that saw the last connection end
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un addr;
    if (!fd.Valid() || !UnixAddress(path_, &addr)) return false;
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    // A helper that refuses at once may be gone before this arrives; its
    // answer is read all the same.
    const wire::RequestHeader hello{0, wire::kHello, {}, first ? wire::kHelloFirstConnection : 0u, 0};
    [[maybe_unused]] auto sent = ::send(fd.Get(), &hello, sizeof hello, MSG_NOSIGNAL);
    // The helper answers as soon as it runs. systemd starts it on this very
    // connection, and it answers only once its devices exist, which takes
    // seconds on a slow machine; one that stays silent longer is as good as absent.
    pollfd p{fd.Get(), POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return false;
    wire::ReplyHeader answer{};
    if (::recv(fd.Get(), &answer, sizeof answer, 0) != sizeof answer || answer.id != 0) return false;
    if (status) *status = answer.status;
    if (answer.status != wire::kWelcome && !Waits(answer.status)) {
        std::lock_guard lock(mutex_);
        if (answer.status != status_ && *StatusText(answer.status))
            std::fprintf(stderr, "kbconf: %s\n", StatusText(answer.status));
        status_ = answer.status;
        return false;
    }
    std::lock_guard lock(mutex_);
    fd_ = std::move(fd);
    welcomed_ = false;
    reader_ = std::thread([this, f = fd_.Get()] { ReaderMain(f); });
    OnStatus(answer.status);
    return welcomed_;
}

void HelperConnection::OnStatus(uint8_t status) {
    const uint8_t before = status_;
    status_ = status;
    if (status == wire::kWelcome) {
        welcomed_ = everWelcomed_ = true;
        // A welcome starts with an empty table: the keys this process had
        // asked for go again (the device code pushes its table only at start
        // and after a change, not on the keyboard's return).
        if (!table_.empty()) Send(NextId(), wire::kControl, filter::kKeyTable, table_.data(), table_.size(), 0);
        for (Waiter* w : parked_) {
            w->status = wire::kWelcome;
            w->done.Set();
        }
        parked_.clear();
        if (Waits(before)) std::fprintf(stderr, "kbconf: the key service serves this session again\n");
        return;
    }
    // Let go (or not served yet): what was asked is gone with the service.
    welcomed_ = false;
    FailWaiters();
    if (status != before && *StatusText(status)) std::fprintf(stderr, "kbconf: %s\n", StatusText(status));
}

void HelperConnection::FailWaiters() {
    for (auto& [id, w] : waiters_) {
        w->status = wire::kRefused;
        w->done.Set();
    }
    waiters_.clear();
    // Their completions run on the reader once the lock is let go.
    for (auto& [id, a] : answers_) failed_.push_back(std::move(a));
    answers_.clear();
}

namespace {

FilterResult ResultOf(uint8_t status) {
    switch (status) {
    case wire::kCompleted:
        return FilterResult::kCompleted;
    case wire::kCompletedAfterPending:
        return FilterResult::kCompletedAfterPending;
    case wire::kCancelled:
        return FilterResult::kCancelled;
    default:
        return FilterResult::kRefused;
    }
}

}  // namespace

void HelperConnection::ReaderMain(int fd) {
    uint8_t buffer[wire::kMaxReply];
    auto runFailed = [this](std::unique_lock<std::mutex>& lock) {
        std::vector<Answer> failed;
        failed.swap(failed_);
        lock.unlock();
        for (auto& a : failed) a.done(FilterResult::kRefused, nullptr, 0);
    };
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < static_cast<ssize_t>(sizeof(wire::ReplyHeader))) break;
        wire::ReplyHeader h;
        std::memcpy(&h, buffer, sizeof h);
        const size_t outLen = static_cast<size_t>(n) - sizeof h;
        std::unique_lock lock(mutex_);
        if (h.id == 0) {
            OnStatus(h.status);
            runFailed(lock);
            continue;
        }
        if (auto a = answers_.find(h.id); a != answers_.end()) {
            FilterChannel::Completion done = std::move(a->second.done);
            answers_.erase(a);
            lock.unlock();
            // On this thread: the key goes on without waking another one.
            done(ResultOf(h.status), buffer + sizeof h, outLen);
            continue;
        }
        auto it = waiters_.find(h.id);
        if (it == waiters_.end()) continue;  // a refused record: nobody waits for it
        Waiter* w = it->second;
        waiters_.erase(it);
        w->status = h.status;
        w->outLen = outLen;
        std::memcpy(w->out, buffer + sizeof h, w->outLen);
        w->done.Set();
    }
    // The helper went away (or dropped us): nothing that waits will be answered.
    std::unique_lock lock(mutex_);
    FailWaiters();
    for (Waiter* w : parked_) {
        w->status = wire::kRefused;
        w->done.Set();
    }
    parked_.clear();
    welcomed_ = false;
    status_ = wire::kRefused;
    if (fd_.Get() == fd) ::shutdown(fd, SHUT_RDWR);
    fd_.Reset();  // the next use connects again; Disconnect joins this thread
    runFailed(lock);
}

uint32_t HelperConnection::NextId() {
    const uint32_t id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;  // 0 is the helper's own
    return id;
}

bool HelperConnection::Send(uint32_t id, uint8_t kind, uint32_t code, const uint8_t* in, size_t inLen, size_t outLen) {
    uint8_t buffer[wire::kMaxRequest];
    wire::RequestHeader h{id, kind, {}, code, static_cast<uint32_t>(outLen)};
    std::memcpy(buffer, &h, sizeof h);
    if (inLen) std::memcpy(buffer + sizeof h, in, inLen);
    const size_t size = sizeof h + inLen;
    return fd_.Valid() && ::send(fd_.Get(), buffer, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

uint8_t HelperConnection::Call(uint8_t kind, uint32_t code, const uint8_t* in, size_t inLen, uint8_t* out,
                               size_t outLen, Event* cancel, const void* owner) {
    // Only an open (not a request) connects: after the helper dropped us, the
    // keyboard stays free until the device is opened again.
    if (inLen > wire::kMaxInput || outLen > wire::kMaxOutput) return wire::kRefused;
    const bool keyRequest = kind == wire::kControl && code == filter::kKeyRequest && cancel;
    Waiter w;
    w.owner = owner;
    uint32_t id = 0;
    for (;;) {
        Waiter welcome;
        {
            std::lock_guard lock(mutex_);
            // The table holds whenever the helper serves us next.
            if (kind == wire::kControl && code == filter::kKeyTable) table_.assign(in, in + inLen);
            if (!fd_.Valid()) return wire::kRefused;
            if (welcomed_) {
                id = NextId();
                if (!Send(id, kind, code, in, inLen, outLen)) return wire::kRefused;
                waiters_[id] = &w;
                break;
            }
            // Waiting for the welcome: a key request waits with it, as it
            // would for a key; anything else is refused now.
            if (!keyRequest) return wire::kRefused;
            parked_.push_back(&welcome);
        }
        if (Event::WaitAny({&welcome.done, cancel}) != 0) {
            std::lock_guard lock(mutex_);
            parked_.erase(std::remove(parked_.begin(), parked_.end(), &welcome), parked_.end());
            return wire::kCancelled;
        }
        if (welcome.status != wire::kWelcome) return wire::kRefused;  // the connection ended
    }
    if (Event::WaitAny({&w.done, cancel}) != 0) {
        {
            std::lock_guard lock(mutex_);
            if (waiters_.count(id) && !Send(id, wire::kCancel, 0, nullptr, 0, 0)) waiters_.erase(id), w.done.Set();
        }
        // The helper answers a cancelled request as well (or the connection
        // ends, which answers it too).
        w.done.Wait();
    }
    if (out && outLen) std::memcpy(out, w.out, std::min(outLen, w.outLen));
    return w.status;
}

FilterResult HelperConnection::Control(uint32_t code, const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen,
                                       Event* cancel, const void* owner) {
    return ResultOf(Call(wire::kControl, code, in, inLen, out, outLen, cancel, owner));
}

bool HelperConnection::ControlAsync(uint32_t code, const uint8_t* in, size_t inLen, size_t outLen,
                                    FilterChannel::Completion done, const void* owner) {
    if (inLen > wire::kMaxInput || outLen > wire::kMaxOutput || !done) return false;
    std::lock_guard lock(mutex_);
    if (!fd_.Valid() || !welcomed_) return false;
    const uint32_t id = NextId();
    // In the table before it is sent: the reader takes the answer under the lock.
    answers_[id] = Answer{owner, std::move(done)};
    if (Send(id, wire::kControl, code, in, inLen, outLen)) return true;
    answers_.erase(id);
    return false;
}

void HelperConnection::CancelAll(const void* owner) {
    std::lock_guard lock(mutex_);
    for (auto& [id, w] : waiters_)
        if (w->owner == owner) Send(id, wire::kCancel, 0, nullptr, 0, 0);
    for (auto& [id, a] : answers_)
        if (a.owner == owner) Send(id, wire::kCancel, 0, nullptr, 0, 0);
}

bool HelperConnection::Present() {
    uint8_t status = wire::kRefused;
    Connect(&status);
    return status == wire::kWelcome || status == wire::kNotAllowed || Waits(status);
}

bool HelperConnection::SendRecord(const uint8_t* record, size_t len) {
    // Not waited for: the record goes from this thread, and a key's receiver on
    // the reader thread never waits for the reader.
    if (len > wire::kMaxInput) return false;
    std::lock_guard lock(mutex_);
    return welcomed_ && Send(NextId(), wire::kRecord, 0, record, len, 0);
}

}  // namespace platform::linuxfk
