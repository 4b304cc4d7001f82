#pragma once
// A Unix stream socket at a path, for short line exchanges between processes of
// one user: one line in, one line out, then the connection ends. The socket file
// is made readable and writable by its owner only.

#include <functional>
#include <string>

namespace platform {

class LocalLineServer {
public:
    LocalLineServer() = default;
    ~LocalLineServer();
    LocalLineServer(const LocalLineServer&) = delete;
    LocalLineServer& operator=(const LocalLineServer&) = delete;

    // Replaces whatever socket file is at path and listens there. The caller
    // makes sure no live process still serves it (a lock held beside it).
    bool Listen(const std::string& path);
    // Readable when a connection waits; -1 when not listening.
    int Fd() const { return fd_; }
    // Takes one waiting connection, reads its line (at most maxLine bytes,
    // within timeoutMs), sends back answer(line) and closes it. False when no
    // connection waited or no whole line came.
    bool ServeOne(const std::function<std::string(const std::string& line)>& answer, int timeoutMs = 500,
                  size_t maxLine = 64);
    // Stops listening and removes the socket file.
    void Close();

private:
    int fd_ = -1;
    std::string path_;
};

// Connects to the socket at path, sends line and reads one answer line (with its
// newline). False when nobody listens there or no answer came within timeoutMs.
bool LocalLineRequest(const std::string& path, const std::string& line, std::string* answer, int timeoutMs);

}  // namespace platform
