/*
 * Sits in front of the emulator's command runner and ties the commands that change the bus to the
 * USB server that attaches the device to the guest kernel. unplug detaches the server and then
 * lets the runner act. plug decides between attaching the same model again and switching models. A
 * successful state answer gets the attach status and traffic counters appended. Every other line
 * goes to the runner unchanged.
 */
#include "vm/usbdev/UsbDevCommands.h"

#include <vector>

namespace kbusb {
namespace {

using platform::sim::SimKeyboardModel;

// Runs of spaces, tabs and carriage returns give no empty words, and a trailing \r never ends up
// inside the last word.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The answer must be "ok" alone or "ok" followed by a space, so a word that only starts with "ok"
// is not a success.
bool IsOk(const std::string& answer) { return answer == "ok" || answer.rfind("ok ", 0) == 0; }

}  // namespace

std::string UsbDevCommands::Run(std::string_view line) {
    const auto words = Words(line);
    const std::string_view command = words.empty() ? std::string_view() : words[0];
    // The runner's answer is returned whatever the detach did; an unplug with extra words goes to
    // the runner without a detach.
    if (command == "unplug" && words.size() == 1) {
        server_.Detach();
        return commands_.Run(line);
    }
    if (command == "plug" && words.size() <= 2) return Plug(line, words.size() == 2 ? words[1] : std::string_view());
    std::string answer = commands_.Run(line);
    // Only a successful state answer is extended; a device that is not attached adds " attached=no
    // port=-", because a negative port prints as "-".
    if (command != "state" || !IsOk(answer)) return answer;

    const auto state = control_.Snapshot();
    const auto usb = server_.GetStatus();
    const auto& l = state.lighting;
    answer += std::string(" attached=") + (usb.attached ? "yes" : "no");
    answer += " port=" + (usb.port >= 0 ? std::to_string(usb.port) : std::string("-"));
    answer += " packets=" + std::to_string(state.packetsSeen);
    answer += " effects=" + std::to_string(l.effectPackets);
    answer += " sides=" + std::to_string(l.sidePackets);
    answer += " queries=" + std::to_string(l.versionQueries);
    answer += " resets=" + std::to_string(l.resets);
    answer += " ignored=" + std::to_string(l.ignored);
    answer += " transfers=" + std::to_string(usb.counters.submits);
    answer += " unlinks=" + std::to_string(usb.counters.unlinks);
    answer += " stalls=" + std::to_string(usb.counters.stalls);
    return answer;
}

std::string UsbDevCommands::Plug(std::string_view line, std::string_view modelText) {
    const auto before = control_.Snapshot();
    // With no model named, the current keyboard's model is kept, or k7080 when there is none.
    SimKeyboardModel wanted = before.hasKeyboard ? before.model : SimKeyboardModel::k7080;
    if (!modelText.empty()) {
        bool present = false;
        // A model that fails to parse or parses as absent goes to the runner, so the error text is
        // the runner's own.
        if (!platform::sim::ParseSimModel(std::string(modelText), &present, &wanted) || !present)
            return commands_.Run(line);  // the emulator's own error
    }
    std::string why;
    if (before.plugged && before.model == wanted) {
        // Plugged on the bus but the kernel let go of it (an error, a detach
        // from the guest's side): attaching again is what plugging means here.
        if (server_.GetStatus().attached) return commands_.Run(line);
        server_.Detach();
        return server_.Attach(&why) ? "ok" : "error: " + why;
    }
    // Switching models: leave the kernel before the keys of the old one are
    // let go on the bus.
    server_.Detach();
    std::string answer = commands_.Run(line);
    if (!IsOk(answer)) return answer;
    // The runner's answer is returned only when attaching also works; otherwise the keyboard stays
    // plugged on the bus and an error comes back.
    return server_.Attach(&why) ? answer : "error: plugged, but not attached: " + why;
}

}  // namespace kbusb
