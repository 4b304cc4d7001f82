/*
 * Turns a request for the driver folder's device console tool into one pkexec run of the setup
 * step and runs any other program as it is; when that step fails, Failure builds one line saying
 * how, which goes to the log callback or to standard error.
 */
#include "platform/linux/LinuxSetupRunner.h"

#include <cstdio>

namespace platform::linuxfk {

std::string LinuxSetupRunner::Failure(const ProcessOutcome& outcome, const std::string& pkexec,
                                      const std::string& setup) {
    if (outcome.Succeeded()) return {};
    const std::string head = "the key service was not set up: ";
    if (!outcome.started) return head + "cannot start " + pkexec;
    if (!outcome.exited) {
        // A negative code with no exit is what Run reports when waitpid failed, so how pkexec
        // ended is unknown.
        if (outcome.code < 0) return head + "the end of " + pkexec + " went unseen";
        return head + pkexec + " ended by signal " + std::to_string(outcome.code);
    }
    switch (outcome.code) {
    case 126:
        return head + "the authentication dialog was dismissed (pkexec status 126)";
    case 127:
        return head + "not authorised, or pkexec could not run " + setup + " (pkexec status 127)";
    default:
        return head + setup + " failed with status " + std::to_string(outcome.code);
    }
}

bool LinuxSetupRunner::RunAndWait(const std::string& program, const std::string& commandLine) {
    const std::string tool = kTool;
    // Matched by suffix, so the tool is recognised under any folder path.
    const bool isTool =
        program.size() >= tool.size() && program.compare(program.size() - tool.size(), tool.size(), tool) == 0;
    if (!isTool) return runner_.RunAndWait(program, commandLine);
    const auto args = LinuxProcessRunner::SplitCommandLine(commandLine);
    if (!args.empty() && args[0] == "remove") return true;  // part of the installation below
    if (args.empty() || args[0] != "install") return false;
    // SplitCommandLine drops the leading blank, leaving the two arguments setup and install.
    const ProcessOutcome outcome = runner_.Run(pkexec_, " " + setup_ + " install");
    const std::string failure = Failure(outcome, pkexec_, setup_);
    if (failure.empty()) return true;
    if (log_) {
        log_(failure);
    } else {
        std::fprintf(stderr, "kbconf: %s\n", failure.c_str());
        std::fflush(stderr);
    }
    return false;
}

}  // namespace platform::linuxfk
