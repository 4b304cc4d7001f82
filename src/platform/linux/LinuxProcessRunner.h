#pragma once
// Starting the installer tool on Linux: the command line is split into
// arguments (blanks separate, double quotes group), the program is spawned
// without inherited descriptors, and waited for.

#include <string>
#include <vector>

#include "platform/ProcessRunner.h"

namespace platform::linuxfk {

// How a program that was waited for ended.
struct ProcessOutcome {
    bool started = false;  // spawned at all
    bool exited = false;   // ended by exit (else by a signal)
    int code = 0;          // its exit status, or the signal that ended it
    bool Succeeded() const { return started && exited && code == 0; }
};

class LinuxProcessRunner final : public ProcessRunner {
public:
    // True when the program was started; 127 counts as not started, as that
    // is how the child says the program could not be executed.
    bool RunAndWait(const std::string& program, const std::string& commandLine) override;
    // The same run, with how it ended.
    ProcessOutcome Run(const std::string& program, const std::string& commandLine);
    static std::vector<std::string> SplitCommandLine(const std::string& commandLine);
};

}  // namespace platform::linuxfk
