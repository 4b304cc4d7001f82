#include "platform/TerminationSignal.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// In a child, so that this process's own handlers stay as they are: sets the
// given dispositions, installs the handlers and returns a bit per signal that
// ended up with our handler (1 TERM, 2 INT, 4 HUP).
int HandledAfterInstall(bool ignoreInt, bool ignoreHup) {
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, ignoreInt ? SIG_IGN : SIG_DFL);
        signal(SIGHUP, ignoreHup ? SIG_IGN : SIG_DFL);
        if (platform::TerminationSignalFd() < 0) _exit(100);
        int bits = 0, bit = 1;
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction sa {};
            sigaction(sig, nullptr, &sa);
            if (sa.sa_handler != SIG_IGN && sa.sa_handler != SIG_DFL) bits |= bit;
            bit <<= 1;
        }
        _exit(bits);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(TerminationSignal, AnInterruptOrHangUpIgnoredAtStartStaysIgnored) {
    EXPECT_EQ(HandledAfterInstall(false, false), 1 | 2 | 4);
    EXPECT_EQ(HandledAfterInstall(true, false), 1 | 4);  // a background job of a script
    EXPECT_EQ(HandledAfterInstall(true, true), 1);       // nohup ... &
}
