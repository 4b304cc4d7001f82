/*
 * Renders one recorded report as a single line; mi and col print as two hex digits, or "--" when
 * negative.
 */
#include "platform/sim/SimReport.h"

#include <cstdio>

namespace platform::sim {

std::string SimReport::Format() const {
    auto part = [](int v) -> std::string { return v < 0 ? "--" : HexNumber(static_cast<uint32_t>(v), 2); };
    char head[64];
    std::snprintf(head, sizeof head, "%lld %04x:%04x ", static_cast<long long>(ms), vendorId, productId);
    return head + part(mi) + " " + part(col) + " " + kind + " " + HexBytes(bytes);
}

}  // namespace platform::sim
