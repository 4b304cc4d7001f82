/*
 * Pulls the vendor, product, interface and collection numbers out of a HID interface path. It
 * scans for each "hid#vid_" and reads the fixed-width fields that follow it, in a set order.
 */
#include "hid/DevicePath.h"

#include "platform/Hex.h"

namespace hid {
namespace {

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// `marker` then `count` alphanumerics at `pos`; advances pos past them.
bool Take(std::string_view s, size_t& pos, std::string_view marker, size_t count, std::string_view* part) {
    // Matching is case-sensitive, and pos moves only on success, so an absent optional field
    // leaves the scan in place for the next one.
    if (s.substr(pos, marker.size()) != marker) return false;
    size_t at = pos + marker.size();
    if (at + count > s.size()) return false;
    for (size_t i = 0; i < count; ++i)
        if (!IsAlnum(s[at + i])) return false;
    *part = s.substr(at, count);
    pos = at + count;
    return true;
}

// The leading hex digits of a part (none: 0).
int32_t ReadHex(std::string_view part) {
    uint32_t value = 0;
    platform::ReadHex(part, &value);
    // A part holds at most four characters, so the value stays within 0xFFFF and the cast keeps it
    // non-negative.
    return static_cast<int32_t>(value);
}

}  // namespace

bool ParseDevicePath(std::string_view path, int32_t* vendor, int32_t* product, int32_t* interfaceNumber,
                     int32_t* collectionNumber) {
    constexpr std::string_view kStart = "hid#vid_";
    for (size_t start = path.find(kStart); start != std::string_view::npos; start = path.find(kStart, start + 1)) {
        size_t pos = start + kStart.size() - 4;  // back onto "vid_"
        std::string_view vid, pid, rev, mi, col;
        // A match without both vid and pid is skipped, and the search resumes one character past
        // its start.
        if (!Take(path, pos, "vid_", 4, &vid) || !Take(path, pos, "&pid_", 4, &pid)) continue;
        Take(path, pos, "&rev_", 4, &rev);
        bool hasMi = Take(path, pos, "&mi_", 2, &mi);
        bool hasCol = Take(path, pos, "&col", 2, &col);
        // Example: "hid#vid_1a2c&pid_7080&mi_01&col02#" gives 0x1A2C, 0x7080, 1 and 2; with no
        // "&mi_" or "&col" both of those come out as -1.
        if (vendor) *vendor = ReadHex(vid);
        if (product) *product = ReadHex(pid);
        if (interfaceNumber) *interfaceNumber = hasMi ? ReadHex(mi) : -1;
        if (collectionNumber) *collectionNumber = hasCol ? ReadHex(col) : -1;
        return true;
    }
    return false;
}

}  // namespace hid
