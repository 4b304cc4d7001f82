#include "platform/LocalLineSocket.h"

#include <poll.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path path = fs::temp_directory_path() / ("kbconf-line-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
};

// The server answers on this thread while a request waits on another.
std::string Ask(platform::LocalLineServer& server, const std::string& path, const std::string& line, bool* served) {
    auto request = std::async(std::launch::async, [&] {
        std::string answer;
        return platform::LocalLineRequest(path, line, &answer, 2000) ? answer : std::string("<none>");
    });
    // As the program does: serve once the listener says a connection waits.
    pollfd p{server.Fd(), POLLIN, 0};
    ::poll(&p, 1, 2000);
    *served = server.ServeOne([](const std::string& l) { return l == "activate\n" ? "ok\n" : std::string(); }, 2000);
    return request.get();
}

}  // namespace

TEST(LocalLineSocket, ReplacesAStaleFileOwnerOnlyAndAnswersOneLine) {
    Folder dir;
    const std::string path = (dir.path / "kbconf.sock").string();
    std::ofstream(path) << "left by a process that died";

    platform::LocalLineServer server;
    ASSERT_TRUE(server.Listen(path));
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    bool served = false;
    EXPECT_EQ(Ask(server, path, "activate\n", &served), "ok\n");
    EXPECT_TRUE(served);
    // Anything else gets no answer line, and a line past the limit is not read.
    EXPECT_EQ(Ask(server, path, "other\n", &served), "<none>");
    EXPECT_EQ(Ask(server, path, std::string(100, 'x') + "\n", &served), "<none>");
    EXPECT_FALSE(served);

    server.Close();
    EXPECT_FALSE(fs::exists(path));
    std::string answer;
    EXPECT_FALSE(platform::LocalLineRequest(path, "activate\n", &answer, 100));
}
