#pragma once
// The driver installation on Linux. The installer asks for the device console
// tool of its driver folder twice: to remove the old virtual device node and to
// install the package. Here the virtual keyboard belongs to kbconf-helper, so
// both come down to one privileged step, run through pkexec (the user is asked
// once): kbconf-setup stops the helper, makes udev apply the keyboard rule and
// enables and starts the helper's socket. The removal is therefore folded into
// the installation and starts nothing. Any other program runs as it is.
//
// The privileged step counts only when it ends with status 0; otherwise a line
// says which failure it was (pkexec ends with 126 when its dialog was
// dismissed, 127 when it was refused or could not run the step).

#include <functional>
#include <string>

#include "platform/linux/LinuxProcessRunner.h"

namespace platform::linuxfk {

class LinuxSetupRunner final : public ProcessRunner {
public:
    static constexpr const char* kTool = "devcon.exe";
    static constexpr const char* kPkexec = "/usr/bin/pkexec";
    static constexpr const char* kSetup = "/usr/libexec/kbconf/kbconf-setup";

    using Log = std::function<void(const std::string& line)>;

    // The failure lines go to `log`, standard error when it is empty.
    explicit LinuxSetupRunner(std::string pkexec = kPkexec, std::string setup = kSetup, Log log = {})
        : pkexec_(std::move(pkexec)), setup_(std::move(setup)), log_(std::move(log)) {}

    bool RunAndWait(const std::string& program, const std::string& commandLine) override;

    // What went wrong with the privileged step; empty when it succeeded.
    static std::string Failure(const ProcessOutcome& outcome, const std::string& pkexec, const std::string& setup);

private:
    std::string pkexec_;
    std::string setup_;
    Log log_;
    LinuxProcessRunner runner_;
};

}  // namespace platform::linuxfk
