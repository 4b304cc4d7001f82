#pragma once
// kbconf-helper's work, on one thread that sleeps in epoll until something
// happens: a connection, a client message, a key, a hot plug, a stop.
//
// The keyboard's event nodes are open, each with its copy, for as long as the
// service runs and the node exists. One client at a time: a process of the
// local session that is active at the keyboard's seat, and only while it is
// (logind says, through `sessions`). A connection from such a session that
// cannot be served now (its session is not the active one, another client is
// served, the panic chord let the keyboard go) is kept waiting, and welcomed
// as soon as it can be served; a client whose session stops being active is
// let go (as below) and waits again. Other processes are refused.
//
// While a client is connected the nodes are grabbed when idle; keys it takes
// (its key table, or everything while it captures) go to it as key events,
// the rest to the node's copy. LEDs set on a copy are set on its node. When
// the client goes (or breaks the protocol, or stops reading, or leaves keys
// waiting with no key request for kStallMs, or keeps more than kMaxPending key
// requests waiting), everything it pressed on the virtual keyboard is
// released, held keys are released on the copies, the grabs end and its table
// is forgotten: the keyboard types as if the helper were not there. A client
// is served at most kMessagesPerWake messages at a time, so the keyboard is
// read between them whatever it sends.
//
// Backspace + Escape + Enter held together does the same, whatever the table,
// and nobody is served after it until the keyboard is plugged in again or a
// process says it is a new start of kbconf (the hello's first-connection flag).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "helper/EventSink.h"
#include "helper/InputNode.h"
#include "helper/PeerCheck.h"
#include "helper/VirtualKeyboard.h"
#include "platform/KeyRouter.h"
#include "platform/linux/UniqueFd.h"

struct input_event;

namespace kbhelper {

struct KeyServiceOptions {
    // The keyboards' event nodes, and how to open one (non-blocking).
    std::function<std::vector<std::string>()> findNodes;
    std::function<platform::linuxhid::UniqueFd(const std::string&)> openNode;
    InputNode::MakeCopy makeCopy;
    // Whose sessions may be served; null: nobody's.
    std::shared_ptr<Sessions> sessions;
    // The keyboard's seat (udev's ID_SEAT of its nodes); unset or empty: seat0.
    std::function<std::string()> keyboardSeat;
    // Follow input hot plug through udev (the service does; tests call Rescan).
    bool udevMonitor = false;
    // Where notes on the service's own doings go (never a key).
    std::function<void(const std::string&)> log;
    // Called by the loop every keepAliveEvery (systemd's watchdog learns that
    // the loop still turns); never when that is zero.
    std::function<void()> keepAlive;
    std::chrono::milliseconds keepAliveEvery{0};
    // Milliseconds of a steady clock (default: CLOCK_MONOTONIC).
    std::function<int64_t()> now;
};

class KeyService {
public:
    static constexpr int64_t kStallMs = 2000;
    static constexpr int64_t kCopyWaitMs = 2000;  // for udev to report a new copy
    static constexpr size_t kMessagesPerWake = 32;
    static constexpr size_t kMaxPending = platform::KeyRouter::kMaxPending;

    KeyService(platform::linuxhid::UniqueFd listener, std::unique_ptr<EventSink> keys,
               std::unique_ptr<EventSink> pointer, KeyServiceOptions options);
    ~KeyService();
    KeyService(const KeyService&) = delete;
    KeyService& operator=(const KeyService&) = delete;

    bool Ok() const { return epoll_.Valid(); }
    // Handles one batch of readiness (timeoutMs < 0: waits for it): how many
    // things were ready, -1 once a stop was asked for.
    int RunOnce(int timeoutMs);
    void Run();
    // From any thread or a signal handler.
    void RequestStop();
    // An input device came: open the keyboard's nodes that are new.
    void Rescan();
    // udev added the event node `path`: when it is the keyboard's, the panic
    // chord's hold ends; then Rescan.
    void NodeAppeared(const std::string& path);

    bool HasClient() const { return client_.Valid(); }
    size_t NodeCount() const { return nodes_.size(); }
    bool AllGrabbed() const;
    bool Capturing() const { return router_.Capturing(); }
    size_t TableSize() const { return router_.TableSize(); }
    bool Latched() const { return latched_; }
    // Connections kept waiting (not yet greeted, or not served now).
    size_t Waiting() const { return guests_.size(); }

private:
    enum class Source : uint8_t { Stop, Listener, Client, Udev, Node, Copy, Sessions, Guest, KeepAlive };
    struct Guest;
    struct Watched {
        Source source;
        InputNode* node;
        Guest* guest;
    };
    int64_t Now() const;
    // Registrations are found by a number never used twice, so an event
    // still in the batch of a descriptor closed meanwhile (and its number
    // given to a new one) finds nothing.
    uint64_t Watch(int fd, Source source, InputNode* node = nullptr, Guest* guest = nullptr);
    void Unwatch(int fd, uint64_t& watch);
    int WaitMs(int timeoutMs) const;
    void OnTimers();
    void Accept();
    void OnClient();
    void OnNode(InputNode& node, uint32_t events);
    void OnCopy(InputNode& node);
    void Adopt(InputNode& node);
    void GrabIdle();
    void Grab(InputNode& node);
    void OnNodeEvent(InputNode& node, const input_event& ev);
    void Reply(uint32_t id, uint8_t status, const uint8_t* out, size_t len);
    void Answer(uint64_t id, platform::FilterResult result, const uint8_t* out, size_t len);
    void ReleaseNode(InputNode& node);
    void UngrabAll();
    void DropClient(const std::string& why);
    void Panic();
    void RemoveGuest(Guest* guest);
    void OnGuest(Guest& guest);
    // Decides who is served now, and tells those that wait why.
    void Admit();
    void Welcome(Guest& guest);
    // Lets the client go as DropClient does, but keeps its connection waiting.
    void Demote(uint8_t status, const std::string& why);
    void EndService();
    // Why this process's session may not be served at all (empty: it may, when
    // the session is active; *state tells that).
    std::string Unfit(uid_t uid, const std::string& session, SessionState* state);
    std::string KeyboardSeat() const;
    bool ChordHeld() const;
    void OnUdev();
    void StartKeepAlive();
    void OnKeepAlive();
    void Note(const std::string& text);

    KeyServiceOptions options_;
    platform::linuxhid::UniqueFd epoll_;
    platform::linuxhid::UniqueFd listener_;
    platform::linuxhid::UniqueFd stop_;
    platform::linuxhid::UniqueFd client_;
    platform::linuxhid::UniqueFd keepAlive_;
    uint64_t clientWatch_ = 0;
    std::map<uint64_t, Watched> watched_;
    uint64_t lastWatch_ = 0;
    int64_t stalledSince_ = -1;
    Peer clientPeer_;
    std::string clientSession_;
    std::vector<std::unique_ptr<Guest>> guests_;
    bool latched_ = false;
    bool admitDue_ = false;
    VirtualKeyboard virtual_;
    platform::KeyRouter router_;
    std::vector<std::unique_ptr<InputNode>> nodes_;
    const char* dropClient_ = nullptr;
    bool panic_ = false;
    bool stopped_ = false;
    struct Udev;
    std::unique_ptr<Udev> udev_;
};

}  // namespace kbhelper
