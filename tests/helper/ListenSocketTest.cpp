/*
 * Checks that ListenAt replaces a symbolic link at the socket path instead of following it. Under
 * a 077 umask the new socket still gets mode 0666, and the caller's umask is left as it was. A
 * SOCK_SEQPACKET client can connect to the result.
 */
#include "helper/ListenSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/UnixAddress.h"

namespace fs = std::filesystem;

namespace {

// lstat reports a link as itself rather than its target, and a missing path gives 0, which fails
// every mode check below.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(ListenAt, TheSocketIsOpenToAllFromTheStartAndALinkIsNotFollowed) {
    // A per-process directory, removed first so that nothing left in it can meet the link or the
    // socket.
    const fs::path dir = fs::temp_directory_path() / ("kbconf-listen-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string path = (dir / "run" / "helper.sock").string();
    const std::string secret = (dir / "secret").string();
    fs::create_directories(dir / "run");
    std::ofstream(secret) << "root's";
    ::chmod(secret.c_str(), 0600);
    // Someone put a link where the socket goes.
    fs::create_symlink(secret, path);

    // The service runs with a strict umask; its socket is for everyone anyway.
    const mode_t before = ::umask(077);
    platform::linuxhid::UniqueFd fd = kbhelper::ListenAt(path);
    // umask returns the mask it replaces, so this one call both restores the caller's mask and
    // proves ListenAt left 077 in place.
    EXPECT_EQ(::umask(before), mode_t{077});
    ASSERT_TRUE(fd.Valid());

    EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
    EXPECT_EQ(ModeOf(path) & 0777, 0666u);
    // The link's target keeps 0600, so setting the socket's mode did not reach the file the link
    // pointed at.
    EXPECT_EQ(ModeOf(secret) & 0777, 0600u);

    platform::linuxhid::UniqueFd client(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un addr;
    ASSERT_TRUE(platform::linuxhid::UnixAddress(path, &addr));
    EXPECT_EQ(::connect(client.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    fs::remove_all(dir);
}

}  // namespace
