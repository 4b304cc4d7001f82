#pragma once
// kbconf-helper's work, on one thread that sleeps in epoll until something
// happens: a connection, a client message, a key, a hot plug, a stop.
//
// One client at a time: a process of the local session that is active at the
// keyboard's seat, and only while it is (logind says, through `sessions`). A
// connection from such a session that cannot be served now (its session is
// not the active one, another client is served, the panic chord let the
// keyboard go) is kept waiting, and welcomed as soon as it can be served; a
// client whose session stops being active is let go (as below) and waits
// again. Other processes are refused. While a client is
// connected the keyboard's event nodes are open and grabbed when idle; keys it
// takes (its key table, or everything while it captures) go to it as key
// events, the rest to the node's copy. When the client goes (or breaks the
// protocol, or stops reading), everything it pressed on the virtual keyboard
// is released, held keys are released on the copies, the grabs end and its
// table is forgotten: the keyboard types as if the helper were not there.
// Backspace + Escape + Enter held together does the same, whatever the table,
// and nobody is served after it until the keyboard is plugged in again or a
// process says it is a new start of kbconf (the hello's first-connection flag).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "helper/EventSink.h"
#include "helper/InputNode.h"
#include "helper/KeyRouter.h"
#include "helper/PeerCheck.h"
#include "helper/VirtualKeyboard.h"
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
};

class KeyService {
public:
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
    bool Latched() const { return latched_; }
    // Connections kept waiting (not yet greeted, or not served now).
    size_t Waiting() const { return guests_.size(); }

private:
    void Watch(int fd);
    void Unwatch(int fd);
    void Accept();
    void OnClient();
    void OnNode(InputNode& node, uint32_t events);
    void OnNodeEvent(InputNode& node, const input_event& ev);
    void Reply(uint32_t id, uint8_t status, const uint8_t* out, size_t len);
    void ReleaseNode(InputNode& node);
    void CloseNodes();
    void DropClient(const std::string& why);
    void Panic();
    struct Guest;
    Guest* FindGuest(int fd);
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
    void Note(const std::string& text);

    KeyServiceOptions options_;
    platform::linuxhid::UniqueFd epoll_;
    platform::linuxhid::UniqueFd listener_;
    platform::linuxhid::UniqueFd stop_;
    platform::linuxhid::UniqueFd client_;
    Peer clientPeer_;
    std::string clientSession_;
    std::vector<std::unique_ptr<Guest>> guests_;
    bool latched_ = false;
    bool admitDue_ = false;
    VirtualKeyboard virtual_;
    KeyRouter router_;
    std::vector<std::unique_ptr<InputNode>> nodes_;
    bool dropClient_ = false;
    bool panic_ = false;
    bool stopped_ = false;
    struct Udev;
    std::unique_ptr<Udev> udev_;
};

}  // namespace kbhelper
