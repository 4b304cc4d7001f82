/*
 * Serves a line-based command protocol on a Unix stream socket from a background thread. Start
 * checks the target path, binds a listener inside a fresh private folder, sets it to mode 0600,
 * renames it into place, records its device and inode, creates a wake pipe, and then hands the
 * Loop to a thread running Loop::Run. Run polls the pipe, the listener and every client. Receive
 * reads bytes, Lines cuts them into commands for the runner and queues the answers in the client's
 * out buffer, and Send drains that buffer. Stop writes to the pipe, joins the thread and unlinks
 * the socket only if it still has the recorded identity.
 */
#include "platform/sim/SimControlServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/linux/UniqueFd.h"
#include "platform/linux/UnixAddress.h"
#include "platform/sim/SimControlCommands.h"

namespace platform::sim {

using platform::linuxhid::UniqueFd;
using platform::linuxhid::UnixAddress;

namespace {

// Once this many clients are connected, the listener is polled with no events, so further connects
// wait in the kernel backlog of 16 set by listen in Start.
constexpr size_t kMaxClients = 8;
// Bytes of unsent answers allowed per client; Receive drops a client whose out buffer grows past
// this, such as one that keeps sending commands without reading.
constexpr size_t kMaxPendingAnswers = 64 * 1024;

// Reads errno when called, so callers build the text before any other call that could change
// errno; this is why Start captures the message before cleanup.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// True when a server answers on the socket at path.
bool SomeoneListens(const std::string& path) {
    sockaddr_un addr;
    if (!UnixAddress(path, &addr)) return false;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid()) return false;
    // A stale socket file with no listener makes connect fail, so this returns false and Start
    // goes on to replace that file.
    return ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

// in holds received bytes that do not yet end in a newline; out holds answer bytes not yet
// accepted by send.
struct Client {
    UniqueFd fd;
    std::string in;
    std::string out;
    bool skipping = false;  // the rest of an over-long line
    bool ended = false;     // the client shut its side; close once answered
};

}  // namespace

// Owned by the server through loop_ and used only by the server thread until Stop has joined it.
struct SimControlServer::Loop {
    Runner run;
    UniqueFd listener;
    UniqueFd wakeRead;
    UniqueFd wakeWrite;
    // Identity of the socket file placed by Start, compared in Stop before unlinking.
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<Client> clients;

    explicit Loop(Runner runner) : run(std::move(runner)) {}

    void Run();
    void Accept();
    // False when the client is to be dropped.
    bool Receive(Client& c);
    bool Send(Client& c);
    void Lines(Client& c);
};

void SimControlServer::Loop::Run() {
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        // Index 0 is always the wake pipe and index 1 the listener, so client i is found at fds[i
        // + 2] below.
        fds.push_back({wakeRead.Get(), POLLIN, 0});
        // A full house leaves newcomers waiting in the listen queue.
        fds.push_back({listener.Get(), static_cast<short>(clients.size() < kMaxClients ? POLLIN : 0), 0});
        for (auto& c : clients) {
            // An ended client is no longer polled for input but still for POLLOUT while answers
            // remain.
            short events = c.ended ? 0 : POLLIN;
            if (!c.out.empty()) events |= POLLOUT;
            fds.push_back({c.fd.Get(), events, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            // Any poll failure other than EINTR ends the thread; Stop still joins it as usual.
            return;
        }
        // Any event on the wake pipe, which only Stop writes, ends the loop.
        if (fds[0].revents) return;  // Stop
        if (fds[1].revents & POLLIN) Accept();
        // Accept appended at the end; only the clients polled are looked at.
        std::vector<bool> drop(clients.size(), false);
        // Only clients that were in fds this round are visited; clients appended by Accept wait
        // for the next round.
        for (size_t i = 0; i + 2 < fds.size(); ++i) {
            Client& c = clients[i];
            const short r = fds[i + 2].revents;
            // POLLHUP and POLLERR also go to Receive, whose recv then reports the end (0) or the
            // error.
            if (r & (POLLIN | POLLHUP | POLLERR)) drop[i] = !Receive(c);
            if (!drop[i] && !c.out.empty() && (r & POLLOUT)) drop[i] = !Send(c);
            // Receive may have just queued answers; sending at once avoids waiting a whole poll
            // round, and EAGAIN leaves the rest for POLLOUT.
            if (!drop[i] && !c.out.empty()) drop[i] = !Send(c);  // answers of this round
            if (c.ended && c.out.empty()) drop[i] = true;
        }
        // Erasing from the back keeps the indexes of the entries still to be checked valid.
        for (size_t i = drop.size(); i-- > 0;)
            if (drop[i]) clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void SimControlServer::Loop::Accept() {
    // Nonblocking, so Receive and Send never stall the loop; a failed accept is ignored and the
    // next round polls the listener again.
    UniqueFd fd(::accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd.Valid()) return;
    Client c;
    c.fd = std::move(fd);
    clients.push_back(std::move(c));
}

// Reads until the socket would block; true on EAGAIN or an orderly end, false on any other error
// or when answers back up past kMaxPendingAnswers.
bool SimControlServer::Loop::Receive(Client& c) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(c.fd.Get(), buffer, sizeof buffer, 0);
        if (n > 0) {
            c.in.append(buffer, static_cast<size_t>(n));
            Lines(c);
            if (c.out.size() > kMaxPendingAnswers) return false;
            continue;
        }
        if (n == 0) {
            // A last line without its newline still gets its answer.
            if (!c.in.empty() && !c.skipping) c.out += run(c.in) + '\n';
            c.in.clear();
            c.ended = true;
            return true;
        }
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Runs every complete line in order and keeps only the unfinished tail; for in "a\nb\nc" it
// answers a and b and leaves "c". While skipping, the first newline only ends the over-long line.
void SimControlServer::Loop::Lines(Client& c) {
    size_t start = 0;
    for (;;) {
        const size_t nl = c.in.find('\n', start);
        if (nl == std::string::npos) break;
        if (c.skipping)
            c.skipping = false;
        else
            c.out += run(std::string_view(c.in).substr(start, nl - start)) + '\n';
        start = nl + 1;
    }
    c.in.erase(0, start);
    // Longer than any command with its "\r": refuse it now rather than buffer it.
    if (!c.skipping && c.in.size() > SimControlCommands::kMaxLine + 1) {
        c.out += "error: line too long\n";
        c.skipping = true;
    }
    // While skipping nothing is buffered; bytes are dropped until a newline arrives.
    if (c.skipping) c.in.clear();
}

// MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of SIGPIPE, so the client is just
// dropped. True once out is empty or the socket would block.
bool SimControlServer::Loop::Send(Client& c) {
    while (!c.out.empty()) {
        const ssize_t n = ::send(c.fd.Get(), c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

// The commands object is shared, since Start copies runner_ into each new Loop.
SimControlServer::SimControlServer(SimControl& control)
    : runner_([commands = std::make_shared<SimControlCommands>(control)](std::string_view line) {
          return commands->Run(line);
      }) {}

SimControlServer::SimControlServer(Runner runner) : runner_(std::move(runner)) {}

SimControlServer::~SimControlServer() { Stop(); }

bool SimControlServer::StartFromEnvironment(std::string* why) {
    const char* path = std::getenv(kEnvironment);
    if (!path || !*path) return true;
    return Start(path, why);
}

bool SimControlServer::Start(const std::string& path, std::string* why) {
    auto fail = [&](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    if (Running()) return fail("already running on " + path_);
    sockaddr_un target;
    if (!UnixAddress(path, &target)) return fail("socket path empty or too long: " + path);

    struct stat st;
    // lstat does not follow symlinks, so a symlink at path is refused as not a socket.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return fail(path + " exists and is not a socket");
        if (SomeoneListens(path)) return fail("another process listens on " + path);
    }

    // Bound in a private folder beside the target and moved into place, so the
    // socket is never reachable with looser permissions, and a stale one is
    // replaced in one step.
    const size_t slash = path.rfind('/');
    // "." for a bare name, "/" for a file directly under the root; "/tmp/x.sock" gives dir "/tmp"
    // and temp "/tmp/.kbconf-simctl-XXXXXX".
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    // Avoids a leading "//" when dir is the root.
    std::string temp = (dir == "/" ? "" : dir) + "/.kbconf-simctl-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and creates the folder with mode 0700.
    if (!::mkdtemp(temp.data())) return fail(Errno("cannot create a folder beside " + path));
    const std::string staging = temp + "/s";
    auto cleanup = [&] {
        ::unlink(staging.c_str());
        ::rmdir(temp.c_str());
    };
    sockaddr_un addr;
    // The staging path is longer than the target, so it can exceed the sockaddr_un limit even when
    // the target fits.
    if (!UnixAddress(staging, &addr)) {
        cleanup();
        return fail("socket path too long: " + path);
    }

    auto loop = std::make_unique<Loop>(runner_);
    loop->listener = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!loop->listener.Valid()) {
        cleanup();
        return fail(Errno("socket"));
    }
    // chmod comes before listen, and the 0700 folder keeps others out until then.
    if (::bind(loop->listener.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(staging.c_str(), 0600) != 0 || ::listen(loop->listener.Get(), 16) != 0) {
        std::string text = Errno("cannot listen on " + path);
        cleanup();
        return fail(text);
    }
    // rename keeps the device and inode read by lstat and replaces a stale socket at path in one
    // step.
    if (::lstat(staging.c_str(), &st) != 0 || ::rename(staging.c_str(), path.c_str()) != 0) {
        std::string text = Errno("cannot place the socket at " + path);
        cleanup();
        return fail(text);
    }
    ::rmdir(temp.c_str());
    loop->device = st.st_dev;
    loop->inode = st.st_ino;

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::string text = Errno("pipe");
        ::unlink(path.c_str());
        return fail(text);
    }
    loop->wakeRead = UniqueFd(pipeFds[0]);
    loop->wakeWrite = UniqueFd(pipeFds[1]);

    path_ = path;
    loop_ = std::move(loop);
    // The thread uses a raw pointer; loop_ outlives it because Stop joins before resetting loop_.
    thread_ = std::thread([loop = loop_.get()] { loop->Run(); });
    return true;
}

void SimControlServer::Stop() {
    // Not started or already stopped: nothing to do, which lets the destructor call Stop
    // unconditionally.
    if (!thread_.joinable()) return;
    const char byte = 1;
    // Retried only on EINTR; one byte is enough since the loop ends on any readable event.
    while (::write(loop_->wakeWrite.Get(), &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    // Only our own socket: another server may have replaced it meanwhile.
    struct stat st;
    if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == loop_->device && st.st_ino == loop_->inode)
        ::unlink(path_.c_str());
    loop_.reset();
    path_.clear();
}

}  // namespace platform::sim
