#include "helper/KeyService.h"

#include <libudev.h>
#include <linux/input.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/linux/HelperProtocol.h"
#include "platform/linux/LinuxKeyCodes.h"

namespace kbhelper {
namespace {

namespace wire = platform::linuxfk::helperwire;
using platform::linuxhid::UniqueFd;

// The node's clock is the monotonic one: the time each key happened, as the
// client's clock counts it.
int64_t EventTimeUs(const input_event& ev) {
    return static_cast<int64_t>(ev.input_event_sec) * 1000000 + static_cast<int64_t>(ev.input_event_usec);
}

int64_t MonotonicUs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Connections kept waiting at most; beyond, a newcomer is refused as busy.
constexpr size_t kMaxWaiting = 8;

// A reply with id 0: how the service stands with the connection.
bool Tell(int fd, uint8_t status) {
    wire::ReplyHeader h{0, status, {}};
    return ::send(fd, &h, sizeof h, MSG_NOSIGNAL | MSG_DONTWAIT) == sizeof h;
}

// The last word before a connection is closed. What the client sent is read
// first, and nothing more can come: a socket closed with unread messages
// would make the client's reading fail before it got this answer.
void Refuse(int fd, uint8_t status) {
    Tell(fd, status);
    ::shutdown(fd, SHUT_RD);
    uint8_t drain[64];
    while (::recv(fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
    }
}

std::string Pid(const Peer& peer) { return "pid " + std::to_string(peer.pid); }

}  // namespace

struct KeyService::Guest {
    UniqueFd fd;
    Peer peer;
    std::string session;
    bool greeted = false;           // its hello came
    uint8_t told = wire::kWelcome;  // what it was last told (kWelcome: nothing yet)
    uint64_t watch = 0;
};

struct KeyService::Udev {
    udev* u = nullptr;
    udev_monitor* monitor = nullptr;
    ~Udev() {
        if (monitor) udev_monitor_unref(monitor);
        if (u) udev_unref(u);
    }
    int Fd() const { return monitor ? udev_monitor_get_fd(monitor) : -1; }
};

KeyService::KeyService(UniqueFd listener, std::unique_ptr<EventSink> keys, std::unique_ptr<EventSink> pointer,
                       KeyServiceOptions options)
    : options_(std::move(options)),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      listener_(std::move(listener)),
      stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      virtual_(std::move(keys), std::move(pointer)),
      router_([this](uint64_t id, platform::FilterResult result, const uint8_t* out, size_t len) {
          Answer(id, result, out, len);
      }) {
    if (!epoll_.Valid() || !stop_.Valid()) {
        epoll_.Reset();
        return;
    }
    Watch(stop_.Get(), Source::Stop);
    if (listener_.Valid()) Watch(listener_.Get(), Source::Listener);
    if (options_.sessions && options_.sessions->MonitorFd() >= 0)
        Watch(options_.sessions->MonitorFd(), Source::Sessions);
    if (options_.udevMonitor) {
        udev_ = std::make_unique<Udev>();
        udev_->u = udev_new();
        if (udev_->u) udev_->monitor = udev_monitor_new_from_netlink(udev_->u, "udev");
        if (udev_->monitor && udev_monitor_filter_add_match_subsystem_devtype(udev_->monitor, "input", nullptr) >= 0 &&
            udev_monitor_enable_receiving(udev_->monitor) >= 0)
            Watch(udev_->Fd(), Source::Udev);
        else
            udev_.reset();
    }
    Rescan();
    StartKeepAlive();
}

KeyService::~KeyService() { DropClient("service ends"); }

void KeyService::Note(const std::string& text) {
    if (options_.log) options_.log(text);
}

int64_t KeyService::Now() const {
    if (options_.now) return options_.now();
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

uint64_t KeyService::Watch(int fd, Source source, InputNode* node, Guest* guest) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = ++lastWatch_;
    if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, fd, &ev) != 0) return 0;
    watched_[lastWatch_] = {source, node, guest};
    return lastWatch_;
}

void KeyService::Unwatch(int fd, uint64_t& watch) {
    if (!watch) return;
    ::epoll_ctl(epoll_.Get(), EPOLL_CTL_DEL, fd, nullptr);
    watched_.erase(watch);
    watch = 0;
}

void KeyService::RequestStop() {
    const uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(stop_.Get(), &one, sizeof one);
}

bool KeyService::AllGrabbed() const {
    return !nodes_.empty() && std::all_of(nodes_.begin(), nodes_.end(), [](auto& n) { return n->Grabbed(); });
}

int KeyService::WaitMs(int timeoutMs) const {
    int64_t deadline = -1;
    auto sooner = [&](int64_t t) {
        if (deadline < 0 || t < deadline) deadline = t;
    };
    if (stalledSince_ >= 0) sooner(stalledSince_ + kStallMs);
    for (auto& node : nodes_)
        if (!node->copyReady) sooner(node->copyDeadlineMs);
    if (deadline < 0) return timeoutMs;
    const int64_t left = std::max<int64_t>(0, deadline - Now() + 1);
    return timeoutMs < 0 ? static_cast<int>(left) : static_cast<int>(std::min<int64_t>(left, timeoutMs));
}

int KeyService::RunOnce(int timeoutMs) {
    if (stopped_ || !Ok()) return -1;
    if (admitDue_) Admit();
    epoll_event events[16];
    const int n = ::epoll_wait(epoll_.Get(), events, 16, WaitMs(timeoutMs));
    if (n < 0) return errno == EINTR ? 0 : -1;
    for (int i = 0; i < n && !stopped_; ++i) {
        auto it = watched_.find(events[i].data.u64);
        if (it == watched_.end()) continue;  // closed earlier in this batch
        const Watched w = it->second;
        switch (w.source) {
        case Source::Stop:
            stopped_ = true;
            break;
        case Source::Listener:
            Accept();
            break;
        case Source::Client:
            OnClient();
            break;
        case Source::Udev:
            OnUdev();
            break;
        case Source::Node:
            OnNode(*w.node, events[i].events);
            break;
        case Source::Copy:
            OnCopy(*w.node);
            break;
        case Source::Sessions:
            options_.sessions->Flush();
            admitDue_ = true;
            break;
        case Source::Guest:
            OnGuest(*w.guest);
            break;
        case Source::KeepAlive:
            OnKeepAlive();
            break;
        }
        if (panic_) {
            // Not inside a node's Read: the chord ends that node's grab.
            panic_ = false;
            Panic();
        }
        if (dropClient_) DropClient(dropClient_);
        if (admitDue_ && !stopped_) Admit();
    }
    if (!stopped_) OnTimers();
    if (stopped_) {
        DropClient("service ends");
        return -1;
    }
    return n;
}

void KeyService::Run() {
    while (RunOnce(-1) >= 0) {
    }
}

void KeyService::Accept() {
    UniqueFd fd(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd.Valid()) return;
    auto guest = std::make_unique<Guest>();
    guest->fd = std::move(fd);
    std::string why;
    if (!PeerOf(guest->fd.Get(), &guest->peer)) {
        why = "the kernel does not say who it is";
    } else {
        if (options_.sessions) guest->session = options_.sessions->SessionOf(guest->peer.pid);
        // The session was asked for by pid: it is the peer's only if the peer
        // still ran afterwards.
        if (!StillRunning(guest->peer)) guest->session.clear();
        SessionState state;
        why = Unfit(guest->peer.uid, guest->session, &state);
    }
    if (!why.empty()) {
        Refuse(guest->fd.Get(), wire::kNotAllowed);
        Note("refused " + Pid(guest->peer) + ": " + why);
        return;
    }
    if (guests_.size() >= kMaxWaiting) {
        Refuse(guest->fd.Get(), wire::kBusy);
        Note("refused " + Pid(guest->peer) + ": too many connections wait");
        return;
    }
    // Its hello decides the rest.
    guest->watch = Watch(guest->fd.Get(), Source::Guest, nullptr, guest.get());
    guests_.push_back(std::move(guest));
}

void KeyService::RemoveGuest(Guest* guest) {
    Unwatch(guest->fd.Get(), guest->watch);
    guests_.erase(std::find_if(guests_.begin(), guests_.end(), [&](auto& g) { return g.get() == guest; }));
}

void KeyService::OnGuest(Guest& guest) {
    uint8_t buffer[sizeof(wire::RequestHeader) + 1];
    const ssize_t n = ::recv(guest.fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (guest.greeted && n > 0) return;  // sent before it was let go: nobody waits for an answer
    wire::RequestHeader h{};
    if (n == sizeof h) std::memcpy(&h, buffer, sizeof h);
    if (n != sizeof h || h.kind != wire::kHello || h.id != 0) return RemoveGuest(&guest);
    guest.greeted = true;
    if (latched_ && (h.code & wire::kHelloFirstConnection)) {
        latched_ = false;
        Note("the panic chord's hold ends: kbconf started again (" + Pid(guest.peer) + ")");
    }
    admitDue_ = true;
}

std::string KeyService::KeyboardSeat() const {
    std::string seat = options_.keyboardSeat ? options_.keyboardSeat() : std::string();
    return seat.empty() ? "seat0" : seat;
}

std::string KeyService::Unfit(uid_t uid, const std::string& session, SessionState* state) {
    if (session.empty() || !options_.sessions) return "not in a login session";
    *state = options_.sessions->StateOf(session);
    if (!state->found) return "its session " + session + " has ended";
    if (state->uid != uid) return "session " + session + " is another user's";
    if (state->remote) return "session " + session + " is remote";
    const std::string seat = KeyboardSeat();
    if (state->seat != seat) return "session " + session + " is not at " + seat;
    return {};
}

void KeyService::Admit() {
    admitDue_ = false;
    SessionState state;
    if (client_.Valid()) {
        const std::string why = Unfit(clientPeer_.uid, clientSession_, &state);
        if (!why.empty())
            DropClient(why);
        else if (!state.active)
            Demote(wire::kInactive, "session " + clientSession_ + " is no longer active");
    }
    for (size_t i = 0; i < guests_.size();) {
        Guest& g = *guests_[i];
        if (!g.greeted) {
            ++i;
            continue;
        }
        const std::string why = Unfit(g.peer.uid, g.session, &state);
        if (!why.empty()) {
            Refuse(g.fd.Get(), wire::kNotAllowed);
            Note("refused " + Pid(g.peer) + ": " + why);
            RemoveGuest(&g);
            continue;
        }
        const uint8_t status = latched_          ? wire::kLatched
                               : !state.active   ? wire::kInactive
                               : client_.Valid() ? wire::kBusy
                                                 : wire::kWelcome;
        if (status == wire::kWelcome) {
            Welcome(g);
            guests_.erase(guests_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (status != g.told) {
            if (!Tell(g.fd.Get(), status)) {
                RemoveGuest(&g);
                continue;
            }
            g.told = status;
            Note(Pid(g.peer) + " waits: " +
                 (status == wire::kLatched    ? "the panic chord holds the service back"
                  : status == wire::kInactive ? "session " + g.session + " is not active"
                                              : std::string("another client is served")));
        }
        ++i;
    }
}

void KeyService::Welcome(Guest& guest) {
    Unwatch(guest.fd.Get(), guest.watch);
    client_ = std::move(guest.fd);
    clientWatch_ = Watch(client_.Get(), Source::Client);
    stalledSince_ = -1;
    clientPeer_ = std::move(guest.peer);
    clientSession_ = guest.session;
    if (!Tell(client_.Get(), wire::kWelcome)) return DropClient("gone before its welcome");
    Note("client connected: " + Pid(clientPeer_) + ", session " + clientSession_);
    GrabIdle();
}

void KeyService::Reply(uint32_t id, uint8_t status, const uint8_t* out, size_t len) {
    if (!client_.Valid()) return;
    uint8_t buffer[wire::kMaxReply] = {};
    wire::ReplyHeader h{id, status, {}};
    std::memcpy(buffer, &h, sizeof h);
    if (len) std::memcpy(buffer + sizeof h, out, std::min(len, wire::kMaxOutput));
    const size_t size = sizeof h + std::min(len, wire::kMaxOutput);
    // A client that lets its socket fill up would lose key events: it goes.
    if (::send(client_.Get(), buffer, size, MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(size))
        dropClient_ = "client stopped reading";
}

void KeyService::Answer(uint64_t id, platform::FilterResult result, const uint8_t* out, size_t len) {
    using platform::FilterResult;
    uint8_t status = wire::kRefused;
    switch (result) {
    case FilterResult::kCompleted:
        status = wire::kCompleted;
        break;
    case FilterResult::kCompletedAfterPending:
        status = wire::kCompletedAfterPending;
        break;
    case FilterResult::kCancelled:
        status = wire::kCancelled;
        break;
    case FilterResult::kRefused:
        break;
    }
    Reply(static_cast<uint32_t>(id), status, out, len);
}

void KeyService::OnClient() {
    uint8_t buffer[wire::kMaxRequest + 1];
    // The rest waits for the next round (the socket stays readable).
    for (size_t handled = 0; handled < kMessagesPerWake; ++handled) {
        const ssize_t n = ::recv(client_.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n <= 0) return DropClient("client gone");
        wire::RequestHeader h;
        if (static_cast<size_t>(n) < sizeof h || static_cast<size_t>(n) > wire::kMaxRequest)
            return DropClient("malformed request");
        std::memcpy(&h, buffer, sizeof h);
        const uint8_t* in = buffer + sizeof h;
        const size_t inLen = static_cast<size_t>(n) - sizeof h;
        const bool capturing = router_.Capturing();
        switch (h.kind) {
        case wire::kControl:
            // Beyond kMaxPending key requests waiting, the router refuses.
            if (!router_.Control(h.id, nullptr, h.code, in, inLen, h.outLength))
                return DropClient("too many key requests waiting");
            break;
        case wire::kCancel:
            router_.Cancel(h.id, true);  // nobody reads any more
            break;
        case wire::kRecord:
            // Nobody waits for a record: only a refusal is worth a message.
            if (!virtual_.OnRecord(in, inLen)) Reply(h.id, wire::kRefused, nullptr, 0);
            break;
        default:
            return DropClient("malformed request");
        }
        // Which process reads every key, and when; never the keys.
        if (router_.Capturing() != capturing)
            Note((capturing ? "capture ended (" : "capture started (") + Pid(clientPeer_) + ")");
        if (dropClient_ || !client_.Valid()) return;
    }
}

void KeyService::OnTimers() {
    const int64_t now = Now();
    // Keys waiting and nobody asking for them: the client hangs, and with it
    // every key it takes.
    if (client_.Valid() && router_.QueuedEvents() > 0 && router_.PendingRequests() == 0) {
        if (stalledSince_ < 0) stalledSince_ = now;
        if (now - stalledSince_ >= kStallMs) DropClient("client left keys waiting");
    } else {
        stalledSince_ = -1;
    }
    bool ready = false;
    for (auto& node : nodes_)
        if (!node->copyReady && now >= node->copyDeadlineMs) {
            Note("udev did not report the copy of " + node->Path() + " in time");
            node->copyReady = ready = true;
        }
    if (ready) GrabIdle();
}

void KeyService::Rescan() {
    if (!options_.findNodes || !options_.openNode) return;
    for (const std::string& path : options_.findNodes()) {
        if (std::any_of(nodes_.begin(), nodes_.end(), [&](auto& n) { return n->Path() == path; })) continue;
        auto node = InputNode::Open(options_.openNode(path), path);
        if (!node) continue;
        node->watch = Watch(node->Fd(), Source::Node, node.get());
        nodes_.push_back(std::move(node));
        Note("watching " + path);
        Adopt(*nodes_.back());
    }
    GrabIdle();
}

void KeyService::Adopt(InputNode& node) {
    if (node.Copy() || !node.MakeCopyOnce(options_.makeCopy)) return;
    // Without udev (tests) there is nobody to wait for.
    node.copyReady = !udev_;
    node.copyDeadlineMs = Now() + kCopyWaitMs;
    if (node.Copy()->FeedbackFd() >= 0) node.copyWatch = Watch(node.Copy()->FeedbackFd(), Source::Copy, &node);
}

void KeyService::GrabIdle() {
    if (!client_.Valid()) return;
    for (auto& node : nodes_) {
        Adopt(*node);  // again, when there was no copy before
        if (node->Copy() && node->copyReady && !node->Grabbed() && !node->AnyHeld()) Grab(*node);
        if (panic_) return;
    }
}

void KeyService::Grab(InputNode& node) {
    if (!node.TryGrab([&](const input_event& ev) { OnNodeEvent(node, ev); })) return;
    if (!panic_ && node.HeldFromBeforeTheGrab()) {
        // Its release belongs to the system: the grab waits until it is idle.
        ReleaseNode(node);
        node.Ungrab();
    }
}

void KeyService::OnCopy(InputNode& node) {
    input_event events[16];
    for (;;) {
        const ssize_t n = ::read(node.Copy()->FeedbackFd(), events, sizeof events);
        if (n < static_cast<ssize_t>(sizeof(input_event))) return;
        for (size_t i = 0; i < static_cast<size_t>(n) / sizeof(input_event); ++i)
            if (events[i].type == EV_LED) {
                // Caps Lock set on the console or desktop lights on the keyboard.
                node.Inject(EV_LED, events[i].code, events[i].value);
                node.Inject(EV_SYN, SYN_REPORT, 0);
            }
    }
}

void KeyService::NodeAppeared(const std::string& path) {
    if (latched_ && options_.findNodes) {
        const auto nodes = options_.findNodes();
        if (std::find(nodes.begin(), nodes.end(), path) != nodes.end()) {
            latched_ = false;
            admitDue_ = true;
            Note("the panic chord's hold ends: the keyboard was plugged in again (" + path + ")");
        }
    }
    Rescan();
}

void KeyService::OnUdev() {
    udev_device* dev = udev_monitor_receive_device(udev_->monitor);
    if (!dev) return;
    const char* action = udev_device_get_action(dev);
    const char* sysname = udev_device_get_sysname(dev);
    const char* devnode = udev_device_get_devnode(dev);
    // Removals show up on the node itself (it reports ENODEV).
    const bool add = action && sysname && std::strcmp(action, "add") == 0 && std::strncmp(sysname, "event", 5) == 0;
    const std::string name = sysname ? sysname : "";
    const std::string path = add && devnode ? devnode : "";
    udev_device_unref(dev);
    if (!add) return;
    for (auto& node : nodes_) {
        const std::string copy = node->Copy() ? node->Copy()->DevNode() : std::string();
        if (!node->copyReady && copy.size() > name.size() &&
            copy.compare(copy.size() - name.size() - 1, std::string::npos, "/" + name) == 0) {
            node->copyReady = true;  // the system has the copy: the grab may come
            return GrabIdle();
        }
    }
    if (path.empty())
        Rescan();
    else
        NodeAppeared(path);
}

void KeyService::StartKeepAlive() {
    if (!options_.keepAlive || options_.keepAliveEvery.count() <= 0) return;
    keepAlive_ = UniqueFd(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    const auto every = options_.keepAliveEvery;
    itimerspec spec{};
    spec.it_interval.tv_sec = static_cast<time_t>(every.count() / 1000);
    spec.it_interval.tv_nsec = static_cast<long>(every.count() % 1000) * 1000000L;
    spec.it_value = spec.it_interval;
    if (!keepAlive_.Valid() || ::timerfd_settime(keepAlive_.Get(), 0, &spec, nullptr) != 0) {
        keepAlive_.Reset();
        Note("no keep-alive timer: the watchdog will end the service");
        return;
    }
    Watch(keepAlive_.Get(), Source::KeepAlive);
}

void KeyService::OnKeepAlive() {
    uint64_t expirations = 0;
    if (::read(keepAlive_.Get(), &expirations, sizeof expirations) != sizeof expirations) return;
    options_.keepAlive();
}

void KeyService::OnNode(InputNode& node, uint32_t events) {
    bool alive = true;
    const unsigned drops = node.KernelDrops();
    if (events & EPOLLIN) alive = node.Read([&](const input_event& ev) { OnNodeEvent(node, ev); });
    if (node.KernelDrops() != drops) Note("events of " + node.Path() + " dropped by the kernel: read too late");
    if (panic_) return;
    if (alive && !(events & (EPOLLHUP | EPOLLERR))) {
        if (client_.Valid() && node.copyReady && !node.Grabbed() && !node.AnyHeld()) Grab(node);
        return;
    }
    Note("lost " + node.Path());
    ReleaseNode(node);
    Unwatch(node.Fd(), node.watch);
    if (node.Copy()) Unwatch(node.Copy()->FeedbackFd(), node.copyWatch);
    nodes_.erase(std::find_if(nodes_.begin(), nodes_.end(), [&](auto& n) { return n.get() == &node; }));
}

void KeyService::OnNodeEvent(InputNode& node, const input_event& ev) {
    // Without a client (it is just going) a grabbed node's keys all go to the copy.
    if (!node.Grabbed() || panic_) return;
    EventSink* copy = node.Copy();
    if (ev.type == EV_MSC && ev.code == MSC_SCAN) {
        node.scan = static_cast<uint32_t>(ev.value);
        node.hasScan = true;
        return;
    }
    if (ev.type == EV_SYN && ev.code == SYN_REPORT) {
        // A frame whose keys all went to the client leaves nothing to close.
        if (node.frameOpen) copy->Write(ev.type, ev.code, ev.value);
        node.frameOpen = node.hasScan = false;
        return;
    }
    if (ev.type == EV_LED) return;  // the copy's own, set by its readers
    if (ev.type != EV_KEY) {
        copy->Write(ev.type, ev.code, ev.value);
        node.frameOpen = true;
        return;
    }
    if (ev.value == 2) return;  // the copy repeats by itself
    const bool pressed = ev.value != 0;
    InputNode::Route route{false, 0, 0};
    if (pressed) {
        if (ChordHeld()) {
            panic_ = true;
            return;
        }
        uint16_t page = 0, usage = 0;
        if (node.hasScan) {
            page = static_cast<uint16_t>(node.scan >> 16);
            usage = static_cast<uint16_t>(node.scan & 0xFFFF);
        } else if (!platform::linuxfk::InputCodeToHid(ev.code, &page, &usage)) {
            page = usage = 0;
        }
        route = {page != 0 && client_.Valid() && router_.Wants(page, usage), page, usage};
        node.routes[ev.code] = route;
    } else {
        auto it = node.routes.find(ev.code);
        if (it != node.routes.end()) {
            route = it->second;
            node.routes.erase(it);
        }
    }
    if (route.toClient) {
        if (client_.Valid()) router_.Deliver(route.page, route.usage, pressed, EventTimeUs(ev));
    } else {
        if (node.hasScan) copy->Write(EV_MSC, MSC_SCAN, static_cast<int32_t>(node.scan));
        copy->Write(EV_KEY, ev.code, ev.value);
        node.frameOpen = true;
    }
    node.hasScan = false;
}

bool KeyService::ChordHeld() const {
    auto held = [&](uint16_t code) {
        return std::any_of(nodes_.begin(), nodes_.end(), [&](auto& n) { return n->Held(code); });
    };
    return held(KEY_BACKSPACE) && held(KEY_ESC) && held(KEY_ENTER);
}

void KeyService::ReleaseNode(InputNode& node) {
    bool any = false;
    for (auto& [code, route] : node.routes) {
        if (route.toClient) {
            if (client_.Valid()) router_.Deliver(route.page, route.usage, false, MonotonicUs());
        } else if (node.Copy()) {
            node.Copy()->Write(EV_KEY, code, 0);
            any = true;
        }
    }
    if (any) node.Copy()->Write(EV_SYN, SYN_REPORT, 0);
    node.routes.clear();
}

void KeyService::UngrabAll() {
    for (auto& node : nodes_) {
        // What came while grabbed reached nobody else: it goes to the copy
        // before the grab ends (a node gone meanwhile is noticed by OnNode).
        if (node->Grabbed()) node->Read([&](const input_event& ev) { OnNodeEvent(*node, ev); });
        ReleaseNode(*node);
        node->Ungrab();  // the copies stay, for the next client
    }
}

void KeyService::EndService() {
    const bool capturing = router_.Capturing();
    UngrabAll();
    virtual_.ReleaseAll();
    router_.Reset();
    if (capturing) Note("capture ended (" + Pid(clientPeer_) + ")");
}

void KeyService::DropClient(const std::string& why) {
    dropClient_ = nullptr;
    stalledSince_ = -1;
    if (!client_.Valid()) return;
    Note("client dropped (" + Pid(clientPeer_) + "): " + why);
    Unwatch(client_.Get(), clientWatch_);
    client_.Reset();  // first, so nothing more is sent to it
    EndService();
    admitDue_ = true;  // the place is free for one that waits
}

void KeyService::Demote(uint8_t status, const std::string& why) {
    dropClient_ = nullptr;
    stalledSince_ = -1;
    if (!client_.Valid()) return;
    Note("client let go (" + Pid(clientPeer_) + "): " + why);
    auto guest = std::make_unique<Guest>();
    Unwatch(client_.Get(), clientWatch_);
    guest->fd = std::move(client_);  // first, so nothing more is sent to it as a reply
    EndService();
    guest->peer = std::move(clientPeer_);
    guest->session = clientSession_;
    guest->greeted = true;
    guest->told = status;
    if (guests_.size() >= kMaxWaiting || !Tell(guest->fd.Get(), status)) {
        Refuse(guest->fd.Get(), status);
        return;  // and it is closed
    }
    guest->watch = Watch(guest->fd.Get(), Source::Guest, nullptr, guest.get());
    // First in line: the keyboard comes back to it before anyone else.
    guests_.insert(guests_.begin(), std::move(guest));
    admitDue_ = true;
}

void KeyService::Panic() {
    Note(
        "panic chord: every grab ends, every key is released; nobody is served until the keyboard is plugged in "
        "again or kbconf starts again");
    latched_ = true;
    Demote(wire::kLatched, "panic chord");
}

}  // namespace kbhelper
