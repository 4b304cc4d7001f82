/*
 * Holds one descriptor, or -1 for none, and closes it when it is replaced, reset or destroyed; a
 * move leaves the source at -1, so only one owner closes it.
 */
#pragma once
// Owns a file descriptor; closes it on destruction. Move-only.

#include <unistd.h>

#include <utility>

namespace platform::linuxhid {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        // Without this check a self-move would close the descriptor it keeps.
        if (this != &o) {
            Reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

}  // namespace platform::linuxhid
