/*
 * Lists, sorted, the event nodes under devRoot whose input devices under sysfsRoot are not virtual
 * and whose vendor and product ids both match.
 */
#include "helper/EventNodes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/Hex.h"

namespace kbhelper {

std::vector<std::string> FindEventNodes(uint16_t vendor, uint16_t product, const std::string& sysfsRoot,
                                        const std::string& devRoot) {
    namespace fs = std::filesystem;
    auto readHex = [](const fs::path& p) -> long {
        std::ifstream in(p);
        std::string text;
        uint32_t value = 0;
        // A file that cannot be read, or whose first word does not parse entirely as hex, gives
        // -1, which no uint16_t id equals, so that device is skipped.
        if (!(in >> text) || platform::ReadHex(text, &value) != text.size()) return -1;
        return static_cast<long>(value);
    };
    std::vector<std::string> nodes;
    std::error_code ec;
    // Passing ec keeps a missing or unreadable class/input directory from throwing; the loop then
    // finds nothing and the result is empty.
    for (const auto& entry : fs::directory_iterator(fs::path(sysfsRoot) / "class" / "input", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("event", 0) != 0) continue;
        // The service's own copies carry the keyboard's ids too; they are
        // virtual devices, and grabbing them would feed the keys back.
        const std::string real = fs::canonical(entry.path(), ec).string();
        if (ec || real.find("/devices/virtual/") != std::string::npos) continue;
        const fs::path id = entry.path() / "device" / "id";
        if (readHex(id / "vendor") == vendor && readHex(id / "product") == product)
            nodes.push_back(devRoot + "/input/" + name);
    }
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

}  // namespace kbhelper
